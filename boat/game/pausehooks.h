// pausehooks.h -- the boat racer's side of the port programs' pause overlay: whether it may
// open, the game's paused and race-frozen flags (both stop the game clock), and what pausing,
// resuming and the exit question do to sound, vibration and pads by mode.
#pragma once

#include <cstdint>

// Remembers the current pause-allowed value and sets a new one.
void pause_Allow(int flag);
// Back to the value remembered by the last pause_Allow.
void pause_RestoreAllow();
int pause_IsAllowed();

// The game's paused flag (gameloop_PauseFlags[GAMELOOP_PAUSED]).
void pause_SetPaused(int paused);
int pause_IsPaused();
// The race-frozen flag (gameloop_PauseFlags[GAMELOOP_FROZEN]), set while the exit question is
// open.
int pause_IsFrozen();

// Pausing (1) or resuming (0); acts only in attract mode, the race and the high-score stage.
// Pausing: the voice and music streams paused, both pads' vibration stopped, both pads in the
// menu configuration. Resuming (unless the race is frozen): the streams resumed and, unless the
// pads are under menu control (any mode but the race), the race configuration back.
void pause_OnPause(int pausing);
// The exit question opens (1: sound muted, music paused, vibration stopped, race frozen, menu
// configuration) or closes (0: music resumed, sound back unless keepMuted, race configuration,
// frozen cleared).
void pause_OnExitConfirm(int open, int keepMuted);

// 1 while a race runs (the overlay offers EXIT RACE only then).
int pause_RaceRunning();
// Controllers the game needs now: 2 in a two-player game, else 1.
int pause_PadsNeeded();

// The overlay's sounds (PauseSound: opening, selection, back, cursor) and the game ids they play;
// -1 for no such sound.
void pause_PlaySound(int sound);
int pause_SoundGameId(int sound);
