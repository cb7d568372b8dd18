// controls.cpp -- STAND-IN of the controls (boat/game/controls.cpp) for programs without them:
// player 0, and the unlock read recorded.
#include "boat/engine/flow.h"
#include "tests/support/boat/sim_log.h"

int32_t controls_CurrentPlayer;

int controls_ReadPadUnlock()
{
  boat_fakes::Log("controls_ReadPadUnlock");
  return 1;
}
