// gfx.cpp -- the 2D polygon and segment tests both 3D racers run.
#include "engine/gfx.h"

#include <cmath>

#include "console/base/fuzz_mark.h"

namespace
{
bool InRange(float v, float f)
{
  return f > 0 ? (v >= 0 && v <= f) : (v >= f && v <= 0);
}
} // namespace

FUZZ_NO_HOOKS int gfx_PointInPolygon2D(int n, const float* p, float px, float py)
{
  // Inside only when every edge puts the point on the same side (a run of negative edges
  // followed by positive ones is not enough).
  int negative = 0;
  for (int i = 0; i < n; ++i)
  {
    const float* a = p + 2 * i;
    const float* b = p + 2 * ((i + 1) % n);
    const float c = (b[1] - a[1]) * (px - b[0]) - (b[0] - a[0]) * (py - b[1]);
    negative += c < 0;
  }
  return negative == 0 || negative == n;
}

int gfx_SegmentsIntersect2D(const float* p1, const float* p2, const float* p3, const float* p4,
                            float* meet)
{
  const float ax = p2[0] - p1[0], ay = p2[1] - p1[1];
  const float bx = p3[0] - p4[0], by = p3[1] - p4[1];
  for (int axis = 0; axis < 2; ++axis)
  {
    const float lo1 = std::fmin(p1[axis], p2[axis]), hi1 = std::fmax(p1[axis], p2[axis]);
    const float lo2 = std::fmin(p3[axis], p4[axis]), hi2 = std::fmax(p3[axis], p4[axis]);
    if (hi1 < lo2 || hi2 < lo1)
      return 1;
  }
  const float cx = p1[0] - p3[0], cy = p1[1] - p3[1];
  const float f = ay * bx - ax * by;
  const float d = by * cx - bx * cy;
  if (!InRange(d, f))
    return 1;
  const float e = ax * cy - ay * cx;
  if (!InRange(e, f))
    return 1;
  if (std::fabs(f) <= 1e-15f)
    return 2;
  if (meet)
  {
    const float t = d / f;
    meet[0] = p1[0] + t * ax;
    meet[1] = p1[1] + t * ay;
  }
  return 0;
}
