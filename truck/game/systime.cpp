// systime.cpp -- the 64-bit time base helpers.
#include "truck/game/systime.h"

#include "port/ps2Helper.h"

// Reads the 64-bit time base and turns its counts into seconds, in steps of 65536 counts.
uint64_t time_Read64()
{
  return sys_GetTimeBase64();
}

float time_ToSeconds(uint64_t count)
{
  const auto x = static_cast<uint32_t>(count >> 16);
  const float fx = static_cast<float>(x);
  // One step is 4295/19660800 s, about 0.0002185.
  return 14.0f * fx / 65536.0f + 95.0f * fx / 19660800.0f;
}
