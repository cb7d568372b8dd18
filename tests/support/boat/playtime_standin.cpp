// playtime_standin.cpp -- STAND-IN of the bookkeeping's race-time clock (boat/game/nvram_time.cpp)
// for the tests of the bookkeeping image and the coins, which run without the engine's timers:
// a race adds no race time.
#include "boat/game/nvram.h"

void nvram_AddRaceTime() {}
