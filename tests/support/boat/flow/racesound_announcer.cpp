// racesound_announcer.cpp -- STAND-IN of the announcer's tripwire
// (boat/game/racesound_announcer.cpp) for programs without it: each crossing recorded.
#include "boat/engine/sim.h"
#include "tests/support/boat/sim_log.h"

using boat_fakes::Log;
using boat_fakes::Number;

void audio_OnAnnouncerTripwire(WorldOb* ob, int argument, int forward)
{
  Log("audio_OnAnnouncerTripwire ob %d arg %d %s", Number(ob), argument,
      forward ? "forwards" : "backwards");
}
