// enumber.cpp -- the distance estimate and the random numbers.
#include "cabinet/engine/enumber.h"

#include "cabinet/libc/cab_libc.h"

namespace eng
{
namespace
{
uint32_t s_random = 1;

float Abs(float x)
{
  return x < 0 ? -x : x;
}
} // namespace

float estimate(float a, float b)
{
  a = Abs(a);
  b = Abs(b);
  if (a < 0.000001f)
    return b;
  if (b < 0.000001f)
    return a;
  const float big = a > b ? a : b, small = a > b ? b : a;
  const float ratio = small / big;
  static const float FACTOR[8] = {0.064f, 0.124f, 0.181f, 0.236f, 0.287f, 0.333f, 0.376f, 0.414f};
  int k = 0;
  while (k < 7 && ratio > float(k + 1) / 8.0f)
    k++;
  return big + small * FACTOR[k];
}

int32_t random_int(int32_t n)
{
  // state x 48271 mod (2^31 - 1) in 32-bit arithmetic: the products of the state's 16-bit
  // halves, with what lies past bit 31 folded back in (2^31 is 1 modulo the prime).
  const uint32_t lo = 48271u * (s_random & 0xFFFF);
  const uint32_t hi = 48271u * (s_random >> 16);
  uint32_t x = ((hi & 0x7FFF) << 16) + (lo & 0x7FFFFFFF);
  x = (x & 0x7FFFFFFF) + (x >> 31) + (hi >> 15) + (lo >> 31);
  x = (x & 0x7FFFFFFF) + (x >> 31);
  if (x >= 0x7FFFFFFF)
    x -= 0x7FFFFFFF;
  s_random = x;
  if (n < 1)
    return 0;
  return int32_t(s_random % uint32_t(n));
}

void random_seed(uint32_t seed)
{
  seed %= 0x7FFFFFFF;
  s_random = seed ? seed : 1;
}

uint32_t random_state()
{
  return s_random;
}

float random_float(float x)
{
  return x * float(libc::rand() & 0x7FFF) / 32767.0f;
}
} // namespace eng
