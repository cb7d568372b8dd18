// link_racehost.cpp -- the program's link host in the race: the racers' controls, this
// machine's motion snapshot of a racer and the out-of-sync message.
#include "boat/game/link.h"
#include "boat/game/link_host.h"

#include <cstring>

#include "boat/engine/rbody.h"
#include "boat/game/controls.h"
#include "boat/game/hud.h"
#include "boat/sim/racer.h"

namespace
{
// Returns null for a number outside the link's units, and callers then leave the racers untouched.
RacerRecord* RacerOf(int unit)
{
  return unit >= 0 && unit < NETLINK_UNITS ? &racer_Table[unit] : nullptr;
}

// Leaves all twelve floats zero when the racer has no body or the body has no orientation. Orient
// must fit in those 48 bytes.
void OrientOf(const RacerRecord& r, float out[12])
{
  std::memset(out, 0, 12 * sizeof(float));
  const RigidBody* body = r.physBoat.body.get();
  if (body && body->OrientRef)
    std::memcpy(out, body->OrientRef.get(), sizeof(Orient));
}
} // namespace

void linkhost_LocalRacerControls(uint8_t out[28])
{
  std::memset(out, 0, 28);
  // The remainder keeps the index below RACER_COUNT.
  std::memcpy(out, &racer_Table[localSlot % RACER_COUNT].controls, sizeof(Controls));
}

void linkhost_SetRacerControls(int unit, const uint8_t controls[28])
{
  if (RacerRecord* r = RacerOf(unit))
    std::memcpy(&r->controls, controls, sizeof(Controls));
}

void linkhost_ClearRacerControls(int unit)
{
  if (RacerRecord* r = RacerOf(unit))
    controls_Clear(&r->controls);
}

void linkhost_CopyPlayer0ToLocal()
{
  // Only a human racer takes the pad's controls: outside a race the slot may hold a demo boat.
  RacerRecord& local = racer_Table[localSlot % RACER_COUNT];
  if (local.flags & RACER_FLAG_HUMAN)
    controls_CopyPlayer0(&local.controls);
}

void linkhost_Snapshot(int unit, NetlinkSnapshot* out)
{
  NetlinkSnapshot& s = *out;
  // Cleared first, so an invalid unit or a racer without a body gives zeros, not stale values.
  s = NetlinkSnapshot{};
  const RacerRecord* r = RacerOf(unit);
  if (!r)
    return;
  if (const RigidBody* body = r->physBoat.body.get())
  {
    const auto* bytes = reinterpret_cast<const uint8_t*>(body);
    auto* motion = reinterpret_cast<uint8_t*>(&s.motion);
    // Copies bytes 0 to 51 and 88 to 207 to the same offsets and leaves 52 to 87 zero. RigidBody
    // and the motion struct must therefore keep matching layouts in those ranges; moving a field
    // in one breaks the other.
    std::memcpy(motion, bytes, 52);
    std::memcpy(motion + 88, bytes + 88, 120);
  }
  OrientOf(*r, s.orient);
  // The leader's position and hull direction go into the snapshot whichever unit was asked for.
  const RacerRecord& first = racer_Table[leaderSlot % RACER_COUNT];
  float firstOrient[12];
  OrientOf(first, firstOrient);
  std::memcpy(s.firstPos, firstOrient, sizeof(s.firstPos));
  if (first.boatXform)
    std::memcpy(s.firstHullDir, first.boatXform.get(), sizeof(s.firstHullDir));
  // Covers every racer slot, not only linked units.
  for (int i = 0; i < RACER_COUNT; ++i)
    s.racerFlags[i] = racer_Table[i].flags;
}

void linkhost_ShowOutOfSync(int unit)
{
  hud_ShowOutOfSync(unit);
}
