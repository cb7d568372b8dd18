// rbody.cpp -- the box inertia tensor both 3D racers run.
#include "engine/rbody.h"

#include "engine/mtx3.h"

// Builds the symmetric inertia tensor from the box's second moments and hands it to mtx3_Invert,
// whose result it returns.
float* rbody_CalcInertiaTensor(float* out, const float* lo, const float* hi, float m0, float m1)
{
  const float x1 = lo[0], y1 = lo[1], z1 = lo[2];
  const float x2 = hi[0], y2 = hi[1], z2 = hi[2];
  const float M = m1 - m0, S = m1 + m0;
  // S / 2 is the total mass, the bracket over 3 the mean square of x: 0..1 with m0 = m1 = 3 gives
  // 1.
  const float X = (S / 6) * (x1 * x1 + x1 * x2 + x2 * x2);
  const float Y = (S / 6) * (y1 * y1 + y1 * y2 + y2 * y2);
  const float Z =
      z1 * z1 * (M / 12 + m0 / 3) + z1 * z2 * (M / 6 + m0 / 3) + z2 * z2 * (M / 4 + m0 / 3);
  const float Pxy = -(S / 8) * (x1 + x2) * (y1 + y2);
  const float g = -(1.0f / 12) * (2 * z2 * M + z1 * M + 3 * z1 * m0 + 3 * z2 * m0);
  const float Pxz = g * (x1 + x2);
  const float Pyz = g * (y1 + y2);
  const float t[9] = {Y + Z, Pxy, Pxz, Pxy, X + Z, Pyz, Pxz, Pyz, X + Y};
  return mtx3_Invert(out, t);
}
