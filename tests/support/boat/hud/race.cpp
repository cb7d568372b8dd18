// race.cpp -- STAND-IN of the race flow's calls (boat/game/race.cpp) the HUD makes, for the
// HUD's tests: each recorded.
#include "tests/support/boat/hud_standins.h"
#include "tests/support/call_log.h"

namespace
{
const test_support::CallLog Record{&hud_standin::Log()};
} // namespace

void race_ClearPathTracking()
{
  Record("race_ClearPathTracking");
}

void race_SetCameraView(int player)
{
  Record("race_SetCameraView %d", player);
}
