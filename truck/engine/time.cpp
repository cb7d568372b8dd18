// time.cpp -- 64-bit time-base arithmetic.
#include "truck/engine/time.h"

#include "port/ps2Helper.h"

namespace
{
// Reads the 64-bit time base as two words, subtracts such pairs and turns them into seconds by the
// scales time_SetTickRate stores, which are zero until it is called.
float s_secondsPerTick = 0.0f;
float s_secondsPerHigh = 0.0f;

uint64_t Split(uint32_t* hiOut, uint32_t* loOut)
{
  const uint64_t t = sys_GetTimeBase64();
  *hiOut = static_cast<uint32_t>(t >> 32);
  *loOut = static_cast<uint32_t>(t);
  return t;
}
} // namespace

void time_SetTickRate(float secondsPerTick)
{
  s_secondsPerTick = secondsPerTick;
  s_secondsPerHigh = secondsPerTick * 4294967296.0f;
}

float time_SecondsPerTick()
{
  return s_secondsPerTick;
}

uint64_t time_Get64(uint32_t* hiOut, uint32_t* loOut)
{
  return Split(hiOut, loOut);
}

uint64_t time_Sample64(uint32_t* hiOut, uint32_t* loOut)
{
  return Split(hiOut, loOut);
}

uint32_t time_Diff64(uint32_t hiA, uint32_t loA, uint32_t hiB, uint32_t loB, uint32_t* hiOut,
                     uint32_t* loOut)
{
  uint32_t hi = hiB - hiA;
  // The borrow: from 0:0xFFFFFFFF to 1:1, hi goes from 1 to 0 and lo is 2.
  if (loA > loB)
    --hi;
  *hiOut = hi;
  *loOut = loB - loA;
  return *loOut;
}

// Low words 5 and 3 give lo 0xFFFFFFFE and hi all ones, which is -2 as a signed 64-bit value.
uint32_t time_Sub64(uint32_t, uint32_t loA, uint32_t, uint32_t loB, uint32_t* hiOut,
                    uint32_t* loOut)
{
  *loOut = loB - loA;
  *hiOut = loB < loA ? 0xFFFFFFFFu : 0;
  return *loOut;
}

float time_ToSeconds(uint32_t hi, uint32_t lo)
{
  return static_cast<float>(hi) * s_secondsPerHigh + static_cast<float>(lo) * s_secondsPerTick;
}
