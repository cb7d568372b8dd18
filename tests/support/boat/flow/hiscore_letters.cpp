// hiscore_letters.cpp -- STAND-IN of the high-score entry's reset (boat/game/hiscore_letters.cpp)
// for programs without it: the call recorded.
#include "boat/engine/flow.h"
#include "tests/support/boat/sim_log.h"

void hiscore_ResetState()
{
  boat_fakes::Log("hiscore_ResetState");
}
