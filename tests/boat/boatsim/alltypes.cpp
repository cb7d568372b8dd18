// alltypes.cpp -- the race of every boat type.
#include "tests/boat/boatsim/alltypes.h"

#include "boat/sim/boats.h"
#include "boat/sim/boattypes.h"
#include "boat/sim/racectl.h"
#include "boat/sim/racer.h"

namespace boatsim
{
void AllTypesAssign()
{
  // Stops at the shorter of roster and type list; a racer past the last type keeps its boat.
  for (uint32_t i = 0; i < racerCount && i < BOAT_TYPES; ++i)
  {
    RacerRecord* r = racerList[i];
    r->boat = static_cast<uint16_t>(i);
    racectl_LoadBoatParams(r->boat, &r->droneControl);
  }
}

void AllTypesAdd()
{
  for (uint32_t i = 0; i < racerCount; ++i)
  {
    RacerRecord* r = racerList[i];
    boats_AddRacer(r->boat, BOAT_LOD_HIGH, static_cast<int>(r->slot), r, 0);
  }
}

void AllTypesControls(uint32_t frame)
{
  if (frame < kBoostFrom)
    return;
  const bool on = frame < kBoostUntil;
  for (uint32_t i = 0; i < racerCount; ++i)
  {
    RacerRecord* r = racerList[i];
    // Written on frames 60 and 390 alone, not topped up between; a caller that skips either frame
    // misses that write.
    if (frame == kBoostFrom || frame == kBoostUntil)
      r->pickupSeconds = on ? 5.0f : 0.0f;
    // Overrides the button on each call: held for frames 60 to 389, cleared from 390 on.
    if (on)
      r->controls.buttons |= 2u;
    else
      r->controls.buttons &= ~2u;
  }
}
} // namespace boatsim
