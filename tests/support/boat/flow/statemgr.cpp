// statemgr.cpp -- STAND-IN of the state manager's game state (boat/game/statemgr.cpp) for
// programs without it (boat_fakes::ResetSim sets it).
#include "boat/engine/flow.h"

int32_t statemgr_GameState;
