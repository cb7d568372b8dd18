// math.cpp -- angle tables and scalar helpers.
#include "boat/engine/math.h"

#include <cmath>

#include "boat/engine/flow.h"

namespace
{
struct Tables
{
  float sine[MATH_SIN_ENTRIES];
  float atan[MATH_ATAN_ENTRIES];

  Tables()
  {
    // Built from the first quadrant so that the axis entries are exact (sin 0, 1, 0, -1).
    constexpr double TWO_PI = 6.283185307179586476925286766559;
    for (int i = 0; i < MATH_SIN_ENTRIES; ++i)
    {
      const int q = (i >> 14) & 3;
      const int r = i & 0x3FFF;
      const int k = (q & 1) ? 16384 - r : r;
      const double v = std::sin(TWO_PI * k / 65536.0);
      sine[i] = static_cast<float>(q >= 2 ? -v : v);
    }
    for (int i = 0; i < MATH_ATAN_ENTRIES; ++i)
      atan[i] = static_cast<float>(std::nearbyint(std::atan(i / 128.0) * 65536.0 / TWO_PI));
  }
};

const Tables& GetTables()
{
  static const Tables tables;
  return tables;
}

struct Octant
{
  float sign;
  int32_t base;
};
constexpr Octant OCTANTS[8] = {{1, 0},      {-1, 16384}, {-1, 32768}, {1, 16384},
                               {-1, 65536}, {1, 49152},  {1, 32768},  {-1, 49152}};
constexpr float CYCLE4[4] = {0, 1, 0, -1};
} // namespace

const float* const math_SinTable = GetTables().sine;
const float* const math_AtanTable = GetTables().atan;

void math_SinCos(int32_t a, float* sinOut, float* cosOut)
{
  if (sinOut)
    *sinOut = math_Sin(a);
  if (cosOut)
    *cosOut = math_Cos(a);
}

int32_t math_Atan2(float y, float x)
{
  int code = 0;
  if (x < 0)
  {
    code += 2;
    x = -x;
  }
  if (y < 0)
  {
    code += 4;
    y = -y;
  }
  if (y > x)
  {
    code += 1;
    const float t = x;
    x = y;
    y = t;
  }
  if (x == 0)
    return 0;
  const float* table = math_AtanTable;
  const float f = 128.0f * (y / x);
  float v;
  if (!(f > 0))
    v = table[0];
  else
  {
    const int i = static_cast<int>(f);
    if (i >= 128)
      v = table[128];
    else
    {
      const float frac = f - static_cast<float>(i);
      v = (1.0f - frac) * table[i] + frac * table[i + 1];
    }
  }
  return static_cast<int32_t>(v * OCTANTS[code].sign) + OCTANTS[code].base;
}

int32_t math_LerpAngle(int32_t a, int32_t b, float t)
{
  const auto A = static_cast<int16_t>(static_cast<uint16_t>(a));
  const auto D = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(b) -
                                                            static_cast<uint32_t>(a)));
  const float v = static_cast<float>(A) + static_cast<float>(D) * t;
  // Only a t far outside 0..1 (a degenerate path: a sector of almost no length) goes past a
  // turn. Such an angle is kept modulo a turn, as callers mask it, rather than converted out of
  // the integer's range; one that is no number stays at a.
  if (!std::isfinite(v))
    return A;
  if (std::fabs(v) >= 65536.0f)
    return static_cast<int32_t>(std::fmod(v, 65536.0f));
  return static_cast<int32_t>(v);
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
  if (!(t < ramp->timeEnd))
    return e;
  const float f = (t - ramp->timeStart) / (ramp->timeEnd - ramp->timeStart);
  return f * e + (1.0f - f) * s;
}

void math_SecondsToMinSecHund(int32_t* minOut, int32_t* secOut, int32_t* hundOut, float seconds)
{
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
