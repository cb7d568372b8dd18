// standin_gameloop_run.cpp -- STAND-IN of the frame loop's drawing-state reset
// (boat/game/gameloop_run.cpp) for programs without it: the resets counted.
#include "boat/engine/flow.h"
#include "tests/support/boat/flow_fakes.h"

namespace
{
uint32_t s_resets;
} // namespace

uint32_t boat_fakes::GrResets()
{
  return s_resets;
}

void gameloop_ResetGrStates()
{
  ++s_resets;
}
