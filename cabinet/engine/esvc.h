// esvc.h -- the engine's services: the game's memory arena and the game clock.
#pragma once

#include <cstdint>

namespace eng
{
// The arena: from `base` up to the stack top (0x807FFFFC) less `reserve`.
void arena_setup(uint32_t base, uint32_t reserve);
// Rounded up to 8 bytes; reaching the arena's size stops with "AllocMem: failed (%d) bytes".
void* AllocMem(uint32_t bytes);
uint32_t arena_free_address();
uint32_t arena_free_bytes();
uint32_t arena_size();
void arena_reset();
void arena_mark();
void arena_release();
// Reads the file into the free arena (its free size the limit) and keeps what was read:
// its address, or null with *size 0 when it cannot be read.
void* arena_load_file(const char* dir, const char* name, uint32_t* size);

constexpr float CLOCK_JUMP = 0.06666667f; // one fifteenth of a second
// time 0.001, previous 0; a 1000 us kernel timer that re-arms itself.
void clock_start();
void clock_stop();
// One expiry: the cycles since the last tick at 2 / the CPU's frequency added to the time,
// except that a step above CLOCK_JUMP is dropped; every 16th tick the system's service.
void clock_tick(uint32_t count);
float game_time();
float game_spf();
uint32_t game_ms();
uint32_t clock_ticks();
// Spins (through CabIdle) until the time moves, at most 20,000 polls.
void WaitOnTimer();
// Once a frame: waits for the time to move, then the frame time (SPF) and the milliseconds.
void TimerCalc(bool show);
bool clock_long_run();
} // namespace eng
