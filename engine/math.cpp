// math.cpp -- the arc-tangent table and the angle helpers both 3D racers run.
#include "engine/math.h"

#include <cmath>

namespace
{
struct AtanTable
{
  float atan[MATH_ATAN_ENTRIES];

  AtanTable()
  {
    constexpr double TWO_PI = 6.283185307179586476925286766559;
    for (int i = 0; i < MATH_ATAN_ENTRIES; ++i)
      atan[i] = static_cast<float>(std::nearbyint(std::atan(i / 128.0) * 65536.0 / TWO_PI));
  }
};

const AtanTable& GetAtanTable()
{
  static const AtanTable table;
  return table;
}

struct Octant
{
  float sign;
  int32_t base;
};
constexpr Octant OCTANTS[8] = {{1, 0},      {-1, 16384}, {-1, 32768}, {1, 16384},
                               {-1, 65536}, {1, 49152},  {1, 32768},  {-1, 49152}};
} // namespace

const float* const math_AtanTable = GetAtanTable().atan;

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
  const auto D = static_cast<int16_t>(
      static_cast<uint16_t>(static_cast<uint32_t>(b) - static_cast<uint32_t>(a)));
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
