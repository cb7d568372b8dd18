// attract.cpp -- STAND-IN of the attract mode's instancing flag (boat/game/attract.cpp) for
// programs without it (boat_fakes::ResetSim clears it).
#include "boat/engine/flow.h"

int32_t attract_Instancing;
