// math.cpp -- the quarter-wave sine and the scalar helpers.
#include "truck/engine/math.h"

#include <cmath>
#include <limits>

namespace
{
// Angles are looked up in a quarter-wave sine table built once on first use, with the fold into
// one quarter, the sign and the blend between neighbouring entries worked out around each read.
// Cosine is the same lookup a quarter turn on. The other helpers keep no state.
struct QuarterSine
{
  float v[MATH_QUARTER_ENTRIES];
  QuarterSine()
  {
    constexpr double PI = 3.14159265358979323846264338327950288;
    for (int k = 0; k < MATH_QUARTER_ENTRIES; ++k)
      v[k] = static_cast<float>(std::sin(k * PI / 8192.0));
    v[MATH_QUARTER_ENTRIES - 1] = 1.0f;
  }
};

const QuarterSine& Table()
{
  static const QuarterSine table;
  return table;
}

constexpr float FIRST_WEIGHT[4] = {1.0f, 0.75f, 0.5f, 0.25f};
constexpr float SECOND_WEIGHT[4] = {0.0f, 0.25f, 0.5f, 0.75f};

// A quarter-step index read forwards or backwards in its quarter wave, negative in the second
// half turn.
float Entry(int32_t i)
{
  // Index 5000 has bit 12 set, so k = 904 is mirrored to 3192; index 4096 gives k = 0 and reads
  // entry 4096, which is why the table needs its extra last entry.
  int32_t k = i & 0xFFF;
  if (i & 0x1000)
    k = 4096 - k;
  const float v = Table().v[k];
  return (i & 0x2000) ? -v : v;
}
} // namespace

const float* const math_QuarterSine = Table().v;

float math_Sqrt(float x)
{
  return std::sqrt(x);
}

float math_Sin(int32_t a)
{
  // The shift rounds down, so negative angles work: -1 gives i = -1 and r = 3, a quarter of entry
  // -1 plus three quarters of entry 0.
  const int32_t i = a >> 2;
  const int r = a & 3;
  return Entry(i) * FIRST_WEIGHT[r] + Entry(i + 1) * SECOND_WEIGHT[r];
}

int32_t math_PhaseAngle(float a)
{
  if (!std::isfinite(a))
    return 0;
  return static_cast<int32_t>(std::fmod(a, 65536.0f)) & 0xffff;
}

float math_Cos(int32_t a)
{
  return math_Sin(a + 16384);
}

float math_SinStoreCos(int32_t a, float* cosOut)
{
  *cosOut = math_Cos(a);
  return math_Sin(a);
}

void math_SinCos(int32_t a, float* sinOut, float* cosOut)
{
  if (sinOut)
    *sinOut = math_Sin(a);
  if (cosOut)
    *cosOut = math_Cos(a);
}

float math_TableLerp(const float* table, int n, float u)
{
  if (u <= 0)
    return table[0];
  const int i = static_cast<int>(u);
  if (i < n - 1)
  {
    const float f = u - static_cast<float>(i);
    return table[i] * (1.0f - f) + table[i + 1] * f;
  }
  return table[n - 1];
}

float math_MinValue(const float* values, int n, int* indexOut)
{
  float best = std::numeric_limits<float>::max();
  int index = -1;
  for (int i = 0; i < n; ++i)
    if (values[i] < best)
    {
      best = values[i];
      index = i;
    }
  if (indexOut)
    *indexOut = index;
  return best;
}
