// audiomgr.cpp -- STAND-IN of the audio manager's bank clearing (boat/game/audiomgr.cpp) for
// programs without it: the call recorded.
#include "boat/engine/flow.h"
#include "tests/support/boat/sim_log.h"

int audio_ClearBanks(int kind)
{
  boat_fakes::Log("audio_ClearBanks %d", kind);
  return 1;
}
