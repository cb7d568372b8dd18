// loadscr.h -- starting the loading screens that the loading-screen thread draws while the game
// loads: the start-up screen and the in-game screen. Their pictures come from the game's
// loading-screen content (loadscr_Content), which the thread draws under its lock.
#pragma once

// The content commands the starters ask for.
constexpr int LOADSCR_GAME = 1;
constexpr int LOADSCR_RACE = 3;
constexpr int LOADSCR_BOOT = 8;

#include <cstdint>

// The race screen's parameters.
struct LoadscrRaceParams
{
  int32_t track;
  int32_t boat;
  const char* hint; // picture name without folder and extension ("finish_easy" ...)
};

// Defined by the game's loading-screen content: sets up command's pictures (called under the
// loading-screen lock; the command word then holds command, or 0 when nothing can be shown).
void loadscr_Content(int command, const void* parameters);

// Waits (a vertical blank at a time) until the command word is 0, then sets up the start-up
// screen under the lock. After 600 fields it gives up with a line and shows nothing. Called once by
// the start-up, after loadEffectStart.
void loadscr_Begin();
// The same for the in-game screen; used at the start of a load from the game (a front-end
// scene, an attract stage, the end of a race), after loadEffectStart.
void loadscr_BeginGame();
// The same for the race screen of the track, the boat and the hint picture (the race set-up).
void loadscr_BeginRace(int track, int boat, const char* hint);
// 1 while the in-game screen is up.
int loadscr_IsActive();
// 1 when no loading-screen thread exists (the game's own packet transfers may run).
int loadscr_IsIdle();
