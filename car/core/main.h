// main.h -- the car racer's spine: start-up, the endless frame loop with its one-time start-up
// screen, and the per-frame driver with the helpers for loops of their own.
#pragma once

#include <cstdint>

#include "port/handoff.h"

extern uint32_t g_optionsLoaded;
extern uint32_t g_saveDataValid;
extern uint8_t g_inRaceMenuArmed;
extern uint32_t g_inRaceMenuArmed32; // the pause code's copy
extern uint32_t g_padsMissing;
extern uint32_t g_pausedForPads;
extern uint8_t g_videoRate60;
extern GameOptionInfo g_gameOptionTable[HANDOFF_OPTION_RECORDS];
extern GameOptionInfo& g_stGameOptionInfo; // the car racer's own record (index 1)
// The game's settings the start-up takes from its option record.
extern uint32_t g_padConfig;
extern uint32_t g_autosave;
// The command line, which the console start-up reads again.
extern int g_argc;
extern char** g_argv;

// Start-up in order: console and renderer, profiles, display objects, fonts, files, sound,
// button maps, players, clock.
void game_Init();
// The one-time start-up screen, then one displayed frame per pass, for ever.
void game_MainLoop();
// The once-only part of the main loop (the start prompt and the option menu); for tests.
void game_StartupScreen();
// One displayed frame of the main loop (frame rate, packet buffer, game_Frame passes, present).
void game_LoopFrame();
// One pass of the frame driver: 1 when the frame was ended, 0 when a mode change is pending.
int game_Frame();
void game_EndFrame(int runCallbacks, int runAttachments);
void game_IdleFrame();
void game_ResetDisplay();
void clock_SetVideoRate(int rate60);
void game_DebugHook();
void game_DrawOverlayHook();
