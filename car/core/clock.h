// clock.h -- the game clock over the count of displayed frames, the one countdown timer, the
// wall clock in milliseconds, the ten per-frame hooks and the race's time-up check.
#pragma once

#include <cstdint>

// g_frameCounter, g_ticksPerSecond and g_secondsPerTick live with the frame flip (gs.h).
extern bool g_clockStarted;
extern uint32_t g_clockLastFrame;
extern int32_t g_clockFrames; // frames since the previous clock_Update, at most 5
extern float g_frameSeconds;
extern uint32_t g_timerStartFrame;
extern uint32_t g_timerEndFrame;
extern float g_timerElapsed;
extern bool g_clockPaused;
extern int16_t g_timerSecondsLeft; // whole seconds left, rounded up (raceaudio_CheckTimeUp)

// Zeroes the frame counter on the first call; every call restarts the frame marks.
void clock_Init();
// Once per game frame: frames and seconds since the last call; moves a paused timer's marks.
void clock_Update();
void clock_Pause();
void clock_Resume();
// Starts the one countdown timer (replacing any other) for seconds of frames.
void clock_TimerStart(float seconds);
// Moves the timer's end mark by seconds of frames.
void clock_TimerAdd(float seconds);
// True once the frame counter has reached the end mark.
bool clock_TimerExpired();
// Seconds left on the timer; negative once it has run out.
float clock_TimerRemaining();
// Wall time since start-up in milliseconds, independent of frames.
int32_t clock_Milliseconds();
// Puts hook into the first free of the ten slots; ignored when all are taken.
void hook_Add(void (*hook)());
// Calls every filled slot, slot 0 first; once per frame after the pads are read.
void hook_RunAll();
// The start countdown's check: the seconds left; requests the race start (bit 20) at 0.
void raceaudio_CheckTimeUp();
