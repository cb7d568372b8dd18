// race_world.cpp -- STAND-IN of the race world's track number (boat/game/race_world.cpp) for
// programs without it (boat_fakes::ResetCounters clears it).
#include "boat/engine/flow.h"

int32_t game_TrackNumber;
