// gameloop.cpp -- the game clock and the staged update and draw pair.
#include "boat/game/gameloop.h"

// Keeps the frame clock and two copies of the update and draw pair, staged and active. The frame
// loop copies staged over active at the start of a frame, runs the updates, then takes the switch
// request, which ends the frame before drawing if raised. The two mode setters leave the active
// copy alone, so a mode staged during an update first runs in the next frame.
uint32_t gameloop_FrameCounter = 1;
float gameloop_FrameCounterF = 1.0f;
int32_t gameloop_FramesAdvanced;
uint32_t gameloop_OddFrame = 1;
float gameloop_FrameDelta;
uint32_t gameloop_DrawCounter = 1;
uint32_t gameloop_PauseCounter;
uint32_t gameloop_PauseFlags[2];

uint32_t gameloop_FrameTicks = 2;
float gameloop_TicksPerFrame = 2.0f;
float gameloop_FrameTime = 2.0f * 0.016666668f;
float gameloop_FrameRate = 30.0f;
int32_t gameloop_FrameRateInt = 30;

int32_t gameloop_FramesToRun = 1;
GameLoopTiming gameloop_Timing;

namespace
{
constexpr float SECONDS_PER_TICK = 0.016666668f;
constexpr float DEFAULT_FRAME_VALUE = 1.0f / 30.0f;

GameLoopPair s_active;
GameLoopPair s_staged;
int32_t s_switchRequest;
} // namespace

// ---- the game clock
// ------------------------------------------------------------------------------

void gameloop_AdvanceFrame(int32_t frames)
{
  // While either flag is set, gameloop_FramesAdvanced and gameloop_FrameDelta keep the values of
  // the last real advance; they do not drop to zero.
  if (gameloop_PauseFlags[GAMELOOP_PAUSED] || gameloop_PauseFlags[GAMELOOP_FROZEN])
  {
    gameloop_PauseCounter += static_cast<uint32_t>(frames);
    return;
  }
  const float before = gameloop_FrameCounterF;
  gameloop_FrameCounter += static_cast<uint32_t>(frames);
  // Three frames after a reset give counter 4, draw counter 1 + 2 x 3 = 7, parity 0 and delta 3.0.
  // The factor 2 is fixed and does not follow gameloop_FrameTicks.
  gameloop_DrawCounter += 2u * static_cast<uint32_t>(frames);
  gameloop_FrameCounterF = static_cast<float>(gameloop_FrameCounter);
  gameloop_FramesAdvanced = frames;
  gameloop_OddFrame = gameloop_FrameCounter & 1u;
  gameloop_FrameDelta = gameloop_FrameCounterF - before;
}

void gameloop_AdvanceFrame()
{
  gameloop_AdvanceFrame(1);
}

// The pause flags and the paused count survive this reset.
void gameloop_ResetFrameCounter()
{
  gameloop_FrameCounter = 1;
  gameloop_DrawCounter = 1;
  gameloop_FrameCounterF = 1.0f;
  gameloop_OddFrame = 1;
  gameloop_FramesAdvanced = 0;
  gameloop_FrameDelta = 0.0f;
}

void gameloop_ResetFrameTiming()
{
  gameloop_ResetFrameCounter();
  gameloop_FramesToRun = 1;
  // Only the slot at the cursor is written; the other ring entries keep their times.
  gameloop_Timing.frame[gameloop_Timing.cursor] = DEFAULT_FRAME_VALUE;
}

// ticksPerFrame must be above zero, as the rate is a reciprocal: 3 ticks give 0.05 s and 20 frames
// per second.
void gameloop_SetTickRate(int32_t ticksPerFrame)
{
  gameloop_FrameTicks = static_cast<uint32_t>(ticksPerFrame);
  gameloop_TicksPerFrame = static_cast<float>(ticksPerFrame);
  gameloop_FrameTime = gameloop_TicksPerFrame * SECONDS_PER_TICK;
  gameloop_FrameRate = 1.0f / gameloop_FrameTime;
  // 1 / (2 x 0.016666668) is 29.999998 in floats: the whole frames per second are rounded, so
  // that two ticks a frame read as 30.
  gameloop_FrameRateInt = static_cast<int32_t>(gameloop_FrameRate + 0.5f);
}

// ---- the mode pair -----------------------------------------------------------------------------

void gameloop_SetUpdateMode(GameLoopFn update, int32_t argument)
{
  s_staged.update = update;
  s_staged.updateArgument = argument;
  s_switchRequest = 1;
}

void gameloop_SetDrawMode(GameLoopFn draw, int32_t argument)
{
  s_staged.draw = draw;
  s_staged.drawArgument = argument;
}

void gameloop_RestoreDrawMode()
{
  s_active.draw = s_staged.draw;
}

GameLoopPair gameloop_ActivePair()
{
  return s_active;
}

GameLoopPair gameloop_StagedPair()
{
  return s_staged;
}

int32_t gameloop_SwitchRequested()
{
  return s_switchRequest;
}

void gameloop_ApplyStagedPair()
{
  s_active = s_staged;
}

// Clearing on the read makes one request suppress the drawing of one frame only.
int32_t gameloop_TakeSwitchRequest()
{
  const int32_t request = s_switchRequest;
  s_switchRequest = 0;
  return request;
}

void gameloop_InstallPair(GameLoopFn update, GameLoopFn draw)
{
  // A request left standing would make the next frame skip its drawing.
  s_switchRequest = 0;
  s_active = s_staged = GameLoopPair{update, 0, draw, 0};
}
