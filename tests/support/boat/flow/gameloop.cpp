// gameloop.cpp -- STAND-IN of the game loop's clock and pause flags (boat/game/gameloop.cpp) for
// programs without it: 60 frames a second, one tick a frame (boat_fakes::ResetSim and
// boat_fakes::ResetCounters set them).
#include "boat/engine/collpart.h"
#include "boat/engine/flow.h"

uint32_t gameloop_FrameCounter;
float gameloop_FrameTime = 1.0f / 60.0f;
float gameloop_FrameRate = 60.0f;
float gameloop_TicksPerFrame = 1.0f;
uint32_t gameloop_DrawCounter;
uint32_t gameloop_PauseCounter;
uint32_t gameloop_PauseFlags[2];
