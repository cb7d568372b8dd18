// menu.cpp -- STAND-IN of the menus' player count and unlock (boat/game/menu.cpp) for programs
// without them: the unlocks counted (track_fakes.h).
#include "boat/engine/flow.h"
#include "tests/support/boat/flow_knobs.h"

int32_t game_TwoPlayer;

void menu_UnlockAllEntries()
{
  ++boat_fakes::knobs::menuUnlocks;
}
