// rand.h -- the game's one random number generator. Every helper advances the same state, so
// the order of calls across the whole game is part of its behaviour.
#pragma once

#include <cstdint>

extern uint32_t rand_State;

// State = 0x789ABCDE; start-up table entry, returns 1.
int rand_Seed();
uint32_t rand_Next();
// [0, 1 - 2^-20] from the top 20 bits of the state.
float rand_Float();
int rand_Chance(float p);
// trunc((hi - lo + 1) x rand_Float) + lo.
int32_t rand_Range(int32_t lo, int32_t hi);
// [0, n) for 0 < n <= 65536.
uint32_t rand_Below(uint32_t n);
