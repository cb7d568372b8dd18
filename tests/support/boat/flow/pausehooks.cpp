// pausehooks.cpp -- STAND-IN of the pause permission (boat/game/pausehooks.cpp) for programs
// without the pause hooks: the HUD allows and forbids the pause, and no pause comes.
#include "boat/game/pausehooks.h"

void pause_Allow(int) {}
