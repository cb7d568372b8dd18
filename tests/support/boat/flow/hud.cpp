// hud.cpp -- STAND-IN of the HUD's race phase and clocks (boat/game/hud.cpp) for programs
// without it (boat_fakes::ResetTrackFlow clears the clocks).
#include <cstdint>

#include "boat/engine/flow.h"

// The simulation reads the phase (boat/sim/game.h declares it over its racer record).
extern int32_t hudRacePhase;

int32_t hudRacePhase;
float hud_TimeLeft;
float hud_TimeElapsed;
