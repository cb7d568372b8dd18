// hiscore.cpp -- STAND-IN of the high-score stage's terrain switch (boat/game/hiscore.cpp) for
// programs without it (boat_fakes::ResetSim clears it).
#include "boat/engine/flow.h"

int32_t hiscore_TerrainOff;
