// util.h -- the byte copy and the vector units' float conversion both 3D racers run.
#pragma once

#include <cstdint>

// As 32-bit words when n, dst and src are all multiples of 4, else byte by byte; returns dst.
void* util_MemCpy(void* dst, const void* src, uint32_t n);
// Truncation toward zero that saturates as the vector units' conversion does (NaN gives 0):
// both microprograms and the truck's Glide layer convert through it.
int32_t util_FloatToInt(float f);
