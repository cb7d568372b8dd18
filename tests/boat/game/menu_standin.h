// menu_standin.h -- the front-end menus as the state manager's own tests see them: nothing is
// loaded or drawn; each screen keeps the number the state manager reads, START (or CROSS) newly
// pressed confirms the screen's choice, and RIGHT and LEFT step the track and boat choices.
// Calls are recorded in the screens' stand-in log (standin_screens::Log).
#pragma once

#include "boat/game/menu.h"
#include "boat/game/settings.h"

namespace standin_menu
{
// Inactive, the choices at their defaults (track 4, boat 4, option 1, volume 2), one player.
void Reset();
// The choice a confirmation on a screen gives.
void SetChoice(int screen, int value);
} // namespace standin_menu
