// rand.cpp -- the linear congruential generator shared by the whole game.
#include "boat/engine/rand.h"

// A single state stepped by s = 5s + 1 modulo 2^32 feeds every helper; the step passes through all
// 2^32 values before repeating.
uint32_t rand_State = 0x789ABCDE;

namespace
{
uint32_t Advance()
{
  rand_State = 5u * rand_State + 1u;
  return rand_State;
}
} // namespace

int rand_Seed()
{
  rand_State = 0x789ABCDE;
  return 1;
}

uint32_t rand_Next()
{
  return Advance();
}

float rand_Float()
{
  return static_cast<float>(Advance() >> 12) * 9.5367431640625e-7f;
}

int rand_Chance(float p)
{
  return rand_Float() < p ? 1 : 0;
}

// Both ends included: lo 1, hi 6 and a draw of 0.5 give trunc(3.0) + 1 = 4.
int32_t rand_Range(int32_t lo, int32_t hi)
{
  return static_cast<int32_t>(static_cast<float>(hi - lo + 1) * rand_Float()) + lo;
}

uint32_t rand_Below(uint32_t n)
{
  return ((Advance() & 0xFFFFu) * n) >> 16;
}
