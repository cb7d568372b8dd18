// gameloop.h -- the main loop: one game frame in a fixed order, the process lists run at their
// places, the controller-removed screen and the pause menu over the frame.
#pragma once

#include <cstdint>

extern int Gameloop_bMusicOn;
extern int Gameloop_bExit;
// Set while the draw list runs.
extern int Gameloop_bDrawing;

// The controller check's suppression (the pause menu's exit sets it).
extern int Pad_bCheckSuppressed;

// Exit flag and frame words cleared, the engine's frame timing at two ticks a frame, the mode
// sound banks; 1.
int gameloop_ModuleInit();
void gameloop_LoadModeSounds();
// The sample loader's phase word: 1 while the mode banks load, 2 after.
int gameloop_SoundPhase();
// Frames until the exit flag; frames == 0 runs until it is set.
void gameloop_Run();
// One frame of the loop; 0 when the exit flag ended it early.
int gameloop_Frame();

// The racers' blink table: {racer, level, step} per entry.
struct RacerBlink
{
  void* racer;
  int level;
  int step;
};
constexpr int RACER_BLINKS = 12;
extern RacerBlink Gameloop_aRacerBlink[RACER_BLINKS];
void gameloop_StepRacerBlinks();

// The controller-removed screen over the frame: the panel, "CONTROLLER REMOVED" and its lines;
// the driver's paused sounds held.
void gameloop_DrawRemovedScreen();
// The controller-removed screen's lines for the edition and the multitap (ending with null).
const char* const* gameloop_RemovedLines(int european, int multitap, const float** ys);
