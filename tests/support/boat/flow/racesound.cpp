// racesound.cpp -- STAND-IN of the race sounds' zone tripwires (boat/game/racesound.cpp) for
// programs without them: each crossing recorded.
#include "boat/engine/sim.h"
#include "tests/support/boat/sim_log.h"

using boat_fakes::Log;
using boat_fakes::Number;

void audio_OnZoneTripwireA(WorldOb* ob, int argument, int forward)
{
  Log("audio_OnZoneTripwireA ob %d arg %d %s", Number(ob), argument,
      forward ? "forwards" : "backwards");
}
void audio_OnZoneTripwireB(WorldOb* ob, int argument, int forward)
{
  Log("audio_OnZoneTripwireB ob %d arg %d %s", Number(ob), argument,
      forward ? "forwards" : "backwards");
}
void audio_OnSoundTripwire(WorldOb* ob, int argument, int forward)
{
  Log("audio_OnSoundTripwire ob %d arg %d %s", Number(ob), argument,
      forward ? "forwards" : "backwards");
}
