// gameloop.h -- the boat racer's frame loop: the game clock that the engine, the simulation and
// the game's modules read directly, the staged update and draw pair, the title stage and the
// endless frame loop, and the development overlays.
#pragma once

#include <cstdint>

// A mode's update or draw function; the argument is the one staged with it.
using GameLoopFn = void (*)(int32_t argument);

// ---- game clock --------------------------------------------------------------------------------
// Stands still while the game is paused or frozen (gameloop_PauseFlags); every displayed frame
// advances it once, every extra update pass the link asks for once more.

extern uint32_t gameloop_FrameCounter;  // 1 after a reset
extern float gameloop_FrameCounterF;    // the counter as a float
extern int32_t gameloop_FramesAdvanced; // frames the last advance moved
extern uint32_t gameloop_OddFrame;      // counter bit 0
extern float gameloop_FrameDelta;       // the float counter's last step
extern uint32_t gameloop_DrawCounter;   // ticks: two a frame, 1 after a reset
extern uint32_t gameloop_PauseCounter;  // frames spent paused or frozen
// [GAMELOOP_PAUSED]: the game's paused flag (pause overlay, title stage); [GAMELOOP_FROZEN]: the
// race is frozen while the exit confirmation is open. Either one stops the clock.
constexpr int GAMELOOP_PAUSED = 0;
constexpr int GAMELOOP_FROZEN = 1;
extern uint32_t gameloop_PauseFlags[2];

// The frame's length: ticks of 1/60 s per frame (int and float), seconds (ticks / 60) and
// frames per second (float and truncated). The program runs 2 ticks a frame: 1/30 s, 30 fps.
extern uint32_t gameloop_FrameTicks;
extern float gameloop_TicksPerFrame;
extern float gameloop_FrameTime;
extern float gameloop_FrameRate;
extern int32_t gameloop_FrameRateInt;

// Advances the clock by frames (not while paused or frozen: then only the paused count grows).
void gameloop_AdvanceFrame(int32_t frames);
// One frame (the simulation's name).
void gameloop_AdvanceFrame();
// Counter, ticks and float 1, parity 1, nothing advanced.
void gameloop_ResetFrameCounter();
// The counter reset, one update pass per frame and a frame value of 1/30 s.
void gameloop_ResetFrameTiming();
// Ticks per frame, and from them the frame seconds and frames per second.
void gameloop_SetTickRate(int32_t ticksPerFrame);

// ---- the mode pair -----------------------------------------------------------------------------

// Stages the next update function and raises the switch request: the frame in which it was
// staged ends after its updates, drawing and presenting nothing.
void gameloop_SetUpdateMode(GameLoopFn update, int32_t argument);
// Stages the next draw function (no switch request).
void gameloop_SetDrawMode(GameLoopFn draw, int32_t argument);
// Makes the staged draw function the active one at once (the active argument stays).
void gameloop_RestoreDrawMode();

// The pair as it stands, for the modes' own checks and the tests.
struct GameLoopPair
{
  GameLoopFn update;
  int32_t updateArgument;
  GameLoopFn draw;
  int32_t drawArgument;
};
GameLoopPair gameloop_ActivePair();
GameLoopPair gameloop_StagedPair();
int32_t gameloop_SwitchRequested();
// The frame's start: the staged pair becomes the active pair.
void gameloop_ApplyStagedPair();
// The switch request, cleared as it is taken.
int32_t gameloop_TakeSwitchRequest();
// Installs update and draw as both the active and the staged pair, all arguments 0, and clears
// the switch request.
void gameloop_InstallPair(GameLoopFn update, GameLoopFn draw);

// ---- frame timing ------------------------------------------------------------------------------

// Update passes the coming frame makes: 1 after every drawn frame; the link receive may ask for
// more so that linked machines stay in step.
extern int32_t gameloop_FramesToRun;

constexpr int GAMELOOP_RING = 50;
// Seconds of the platform clock per frame: its start, link receive, update passes, drawing, and
// the clock at the frame's end; the last 50 frames each, at the shared cursor.
struct GameLoopTiming
{
  float frameStart[GAMELOOP_RING];
  float link[GAMELOOP_RING];
  float update[GAMELOOP_RING];
  float draw[GAMELOOP_RING];
  float frame[GAMELOOP_RING];
  int32_t cursor; // 0..49
};
extern GameLoopTiming gameloop_Timing;

// ---- the loop ----------------------------------------------------------------------------------

// Start-up table row 0: the clock reset, the rings cleared, the state manager's update and draw
// as both the active and the staged pair.
int gameloop_Init();
// The title stage, then frames until an exit request: 0 when start-up failed or the loop ended,
// 1 on an exit request.
int gameloop_Run();
// One pass of the frame loop (the pad check, the staged pair made active, link, updates,
// controls, audio; then, unless an update was staged, the pause overlay, draw, present and
// the clock). 1 when the controls asked to leave.
int gameloop_RunFrame();

// Presents the frame through the drawing layer.
void gameloop_SwapBuffers();
// The drawing layer's eight per-frame state resets, in a fixed order.
void gameloop_ResetGrStates();
// Development overlays, drawn while operator adjustment 49 is set: the mesh renderer's two
// per-frame counts as bars, and the stacked frame timing of the last ten frames.
void gameloop_FrameOverlay();
void gameloop_TimingOverlay();
