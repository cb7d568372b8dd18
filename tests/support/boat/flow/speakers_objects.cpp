// speakers_objects.cpp -- STAND-IN of the world objects' sounds (boat/game/speakers_objects.cpp)
// for programs without them: each call recorded.
#include "boat/engine/flow.h"
#include "boat/engine/sim.h"
#include "tests/support/boat/sim_log.h"

void audio_AttachObjectSound(WorldOb* ob, int argument)
{
  boat_fakes::Log("audio_AttachObjectSound ob %d %d", boat_fakes::Number(ob), argument);
}

void audio_RemoveObjectSounds(void* sounds)
{
  (void)sounds;
  boat_fakes::Log("audio_RemoveObjectSounds");
}
