// watchdog.h -- the time-out stack around file operations. Nothing counts the counter up or
// acts on the time-out; the values are kept for the game's own code.
#pragma once

#include <cstdint>

constexpr int WATCHDOG_DEPTH = 100;

// Saves the current time-out (when fewer than 100 are saved), makes value current, clears the
// counter.
void watchdog_PushTimeout(uint32_t value);
// Restores the last saved time-out, clears the counter.
void watchdog_PopTimeout();
// Makes value current, clears the counter, returns the previous time-out.
uint32_t watchdog_SetTimeout(uint32_t value);
uint32_t watchdog_GetTimeout();
int watchdog_Depth();
