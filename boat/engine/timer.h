// timer.h -- ten frame timers on the port layer's vertical-blank count. Values are unsigned
// 32-bit frame counts; differences wrap.
#pragma once

#include <cstdint>

constexpr int TIMER_SLOTS = 10;

// now = 0, every slot free; start-up, returns 1.
int timer_Init();
// now = the frame count; once per frame from the main loop.
void timer_Sample();
// The lowest free slot, marked in use; -1 when all ten are taken.
int timer_Alloc();
void timer_Free(int slot);
// Elapsed time of an allocated slot becomes value; a free slot prints an error, no change.
void timer_Set(int slot, uint32_t value);
uint32_t timer_GetElapsed(int slot);
// start += amount, but never past now (holds a timer through a pause).
void timer_Adjust(uint32_t amount, int slot);
float timer_GetSeconds();
void timer_Update();
