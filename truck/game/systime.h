// systime.h -- the 64-bit time base: the vertical-blank handler's base plus the cycle counter,
// and its seconds (a 300 MHz counter).
#pragma once

#include <cstdint>

uint64_t time_Read64();
float time_ToSeconds(uint64_t count);
