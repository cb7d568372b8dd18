// quat.cpp -- quaternion operations.
#include "boat/engine/quat.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "boat/engine/math.h"

namespace
{
// Builds the quaternion of a turn by aa[3] radians about the axis aa[0..2]. The axis is used as
// given, so it must be unit length for a unit result.
void AxisAngleQuat(float* r, const float* aa)
{
  // The shift halves the angle, since a quaternion holds the sine and cosine of half the turn; the
  // mask wraps negative angles, so -1 becomes 0xFFFF.
  const int32_t h = (static_cast<int32_t>(0.5f + MATH_RAD_TO_ANGLE * aa[3]) >> 1) & 0xFFFF;
  const float s = math_Sin(h), c = math_Cos(h);
  r[0] = aa[0] * s;
  r[1] = aa[1] * s;
  r[2] = aa[2] * s;
  r[3] = c;
}
} // namespace

float* quat_Identity(float* q)
{
  q[0] = q[1] = q[2] = 0;
  q[3] = 1;
  return q;
}

float* quat_Zero(float* q)
{
  q[0] = q[1] = q[2] = q[3] = 0;
  return q;
}

float* quat_Copy(float* dst, const float* src)
{
  std::memcpy(dst, src, sizeof(float) * 4);
  return dst;
}

float* quat_Mul(float* out, const float* a, const float* b)
{
  // All four parts are computed before any is stored, so out may be a or b.
  const float w = a[3] * b[3] - (a[0] * b[0] + a[1] * b[1] + a[2] * b[2]);
  const float x = a[1] * b[2] - a[2] * b[1] + a[3] * b[0] + b[3] * a[0];
  const float y = a[2] * b[0] - a[0] * b[2] + a[3] * b[1] + b[3] * a[1];
  const float z = a[0] * b[1] - a[1] * b[0] + a[3] * b[2] + b[3] * a[2];
  out[0] = x;
  out[1] = y;
  out[2] = z;
  out[3] = w;
  return out;
}

float* quat_Normalize(float* q)
{
  const float len = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
  // A length near zero has no usable direction, so it yields the identity instead of a division by
  // almost nothing.
  if (len <= 1e-15f)
    return quat_Identity(q);
  for (int i = 0; i < 4; ++i)
    q[i] /= len;
  return q;
}

// Expects a pure rotation, nine floats row by row, in the row-vector convention; scale would
// corrupt the result.
float* quat_FromMtx3(float* q, const float* m)
{
  auto M = [m](int i, int j) { return m[3 * i + j]; };
  const float T = M(0, 0) + M(1, 1) + M(2, 2);
  float x, y, z, w;
  if (!(T < 0))
  {
    // With T at least 0, S is at least 1, so the division is well conditioned. The identity gives
    // T = 3, S = 2, w = 1.
    const float S = std::sqrt(1 + T);
    w = S / 2;
    const float k = 0.5f / S;
    x = k * (M(1, 2) - M(2, 1));
    y = k * (M(2, 0) - M(0, 2));
    z = k * (M(0, 1) - M(1, 0));
  }
  else
  {
    // Solves for the component with the largest diagonal entry first, keeping S away from zero. A
    // half turn about x, diagonal (1, -1, -1), gives S = 2, x = 1, w = 0.
    int i = 0;
    if (M(1, 1) > M(0, 0))
      i = 1;
    if (M(2, 2) > M(i, i))
      i = 2;
    if (i == 0)
    {
      const float S = std::sqrt(1 + M(0, 0) - (M(1, 1) + M(2, 2)));
      x = S / 2;
      const float k = 0.5f / S;
      y = k * (M(1, 0) + M(0, 1));
      z = k * (M(0, 2) + M(2, 0));
      w = k * (M(1, 2) - M(2, 1));
    }
    else if (i == 1)
    {
      const float S = std::sqrt(1 + M(1, 1) - (M(2, 2) + M(0, 0)));
      y = S / 2;
      const float k = 0.5f / S;
      z = k * (M(2, 1) + M(1, 2));
      x = k * (M(1, 0) + M(0, 1));
      w = k * (M(2, 0) - M(0, 2));
    }
    else
    {
      const float S = std::sqrt(1 + M(2, 2) - (M(0, 0) + M(1, 1)));
      z = S / 2;
      const float k = 0.5f / S;
      x = k * (M(0, 2) + M(2, 0));
      y = k * (M(2, 1) + M(1, 2));
      w = k * (M(0, 1) - M(1, 0));
    }
  }
  q[0] = x;
  q[1] = y;
  q[2] = z;
  q[3] = w;
  return q;
}

float* quat_AxisAngleRotate(float* q, const float* aa)
{
  float r[4], out[4];
  AxisAngleQuat(r, aa);
  // r stands on the left, so the new turn applies after the one already in q.
  quat_Mul(out, r, q);
  return quat_Copy(q, out);
}

float* quat_AxisAngleRotateTo(float* out, const float* q, const float* aa)
{
  float r[4];
  AxisAngleQuat(r, aa);
  return quat_Mul(out, r, q);
}

float* quat_Slerp(float* out, const float* a, const float* b, float t)
{
  float c = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
  float sign = 1;
  if (c < 0)
  {
    // q and -q are the same rotation; flipping b's sign takes the shorter arc.
    sign = -1;
    c = -c;
  }
  float k0, k1;
  // Nearly equal inputs would divide by a tiny sine, so they blend linearly, without
  // renormalizing. This also catches c rounded above 1, which would make the square root's
  // argument negative.
  if (1 - c <= 0.0001f)
  {
    k0 = 1 - t;
    k1 = t;
  }
  else
  {
    const float sn = std::sqrt(1 - c * c);
    const auto theta = static_cast<float>(math_Atan2(sn, c));
    // At c = 0 and t = 0.5 both weights are sin 45° = 0.707.
    k0 = math_Sin(static_cast<int32_t>(theta - theta * t) & 0xFFFF) / sn;
    k1 = math_Sin(static_cast<int32_t>(theta * t) & 0xFFFF) / sn;
  }
  for (int i = 0; i < 4; ++i)
    out[i] = k0 * a[i] + k1 * sign * b[i];
  return out;
}
