// math.cpp -- angle tables and scalar helpers.
#include "boat/engine/math.h"

#include <cmath>

#include "boat/engine/flow.h"

namespace
{
struct Tables
{
  float sine[MATH_SIN_ENTRIES];

  Tables()
  {
    // Built from the first quadrant so that the axis entries are exact (sin 0, 1, 0, -1).
    constexpr double TWO_PI = 6.283185307179586476925286766559;
    for (int i = 0; i < MATH_SIN_ENTRIES; ++i)
    {
      const int q = (i >> 14) & 3;
      const int r = i & 0x3FFF;
      // Odd quadrants run backwards through the first one. Entry 49152 has q 3 and r 0, so k is
      // 16384, the sine is 1 and the stored value is exactly -1.
      const int k = (q & 1) ? 16384 - r : r;
      const double v = std::sin(TWO_PI * k / 65536.0);
      sine[i] = static_cast<float>(q >= 2 ? -v : v);
    }
  }
};

const Tables& GetTables()
{
  // Filled on the first call, so the initialiser of math_SinTable below gets a complete table.
  static const Tables tables;
  return tables;
}

constexpr float CYCLE4[4] = {0, 1, 0, -1};
} // namespace

const float* const math_SinTable = GetTables().sine;

void math_SinCos(int32_t a, float* sinOut, float* cosOut)
{
  if (sinOut)
    *sinOut = math_Sin(a);
  if (cosOut)
    *cosOut = math_Cos(a);
}

float math_Clamp(float v, float lo, float hi)
{
  if (!(v <= hi))
    return hi;
  if (v < lo)
    return lo;
  return v;
}

float math_SoftLimit100(float x)
{
  return x <= 100.0f ? x : 100.0f + (x - 100.0f) * 0.5f;
}

float math_StepToward(float target, float current, float step)
{
  // Within one step the target itself is returned, so repeated calls settle on it instead of
  // swinging around it.
  if (std::fabs(target - current) <= step)
    return target;
  if (target < current)
    return current - step;
  if (target > current)
    return current + step;
  return current;
}

float math_RampValue(const Ramp* ramp, float t)
{
  const float s = ramp->forward ? ramp->value0 : ramp->value1;
  const float e = ramp->forward ? ramp->value1 : ramp->value0;
  if (t <= ramp->timeStart)
    return s;
  // A ramp whose two times are equal ends here or above, so the division below never sees a zero
  // span.
  if (!(t < ramp->timeEnd))
    return e;
  const float f = (t - ramp->timeStart) / (ramp->timeEnd - ramp->timeStart);
  return f * e + (1.0f - f) * s;
}

void math_SecondsToMinSecHund(int32_t* minOut, int32_t* secOut, int32_t* hundOut, float seconds)
{
  // Fractions are cut, not rounded: 75.5 seconds give 7550, which splits into 1 minute, 15 seconds
  // and 50 hundredths.
  int32_t h = static_cast<int32_t>(100.0f * seconds);
  const int32_t minutes = h / 6000;
  h -= minutes * 6000;
  const int32_t secs = h / 100;
  h -= secs * 100;
  *minOut = minutes;
  *secOut = secs;
  *hundOut = h;
}

float math_FrameCycle4()
{
  return CYCLE4[gameloop_FrameCounter & 3];
}
