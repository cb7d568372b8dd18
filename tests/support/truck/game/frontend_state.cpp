// frontend_state.cpp -- the front end's screen state, as the tests set it.
#include "tests/support/truck/game/frontend_state.h"

#include "truck/game/later.h"

namespace
{
int s_state = -1;
} // namespace

namespace truck_support
{
void SetFrontEndScreenState(int state)
{
  s_state = state;
}
} // namespace truck_support

int wrapper_ScreenState()
{
  return s_state;
}
