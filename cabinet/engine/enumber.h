// enumber.h -- the engine's numbers: the fast distance estimate and the random numbers.
#pragma once

#include <cstdint>

namespace eng
{
// About sqrt(a^2 + b^2): the larger magnitude plus the smaller times a factor chosen by their
// ratio in eighths (0.064 up to 1/8 ... 0.414 above 7/8); either below 1e-6 gives the other.
float estimate(float a, float b);

// 0..n-1 (0 when n < 1), each call one step of the minimal-standard generator (48271 modulo
// 2^31 - 1).
int32_t random_int(int32_t n);
void random_seed(uint32_t seed);
uint32_t random_state();
// x times the C library's random value (15 bits) / 32767.
float random_float(float x);
} // namespace eng
