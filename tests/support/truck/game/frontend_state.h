// frontend_state.h -- the front end's screen state as the game text items read it, until the
// front end lands: set by the tests.
#pragma once

namespace truck_support
{
void SetFrontEndScreenState(int state);
} // namespace truck_support
