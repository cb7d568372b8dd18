// time.h -- the 64-bit time base as high and low words, and its arithmetic.
#pragma once

#include <cstdint>

void time_SetTickRate(float secondsPerTick);
float time_SecondsPerTick();
// Both split the time base and return the whole value.
uint64_t time_Get64(uint32_t* hiOut, uint32_t* loOut);
uint64_t time_Sample64(uint32_t* hiOut, uint32_t* loOut);
// B - A with the borrow; returns the low word.
uint32_t time_Diff64(uint32_t hiA, uint32_t loA, uint32_t hiB, uint32_t loB, uint32_t* hiOut,
                     uint32_t* loOut);
// The low words only: lo = loB - loA, hi all ones when loB < loA; returns the low word.
uint32_t time_Sub64(uint32_t hiA, uint32_t loA, uint32_t hiB, uint32_t loB, uint32_t* hiOut,
                    uint32_t* loOut);
// hi x 2^32 x scale + lo x scale.
float time_ToSeconds(uint32_t hi, uint32_t lo);
