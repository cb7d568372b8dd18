// util.h -- the byte copy both 3D racers run.
#pragma once

#include <cstdint>

// As 32-bit words when n, dst and src are all multiples of 4, else byte by byte; returns dst.
void* util_MemCpy(void* dst, const void* src, uint32_t n);
