// quat.cpp -- quaternion products, normalisation, interpolation and conversions.
#include "truck/engine/quat.h"

#include <cstdint>

#include "truck/engine/math.h"

// All four parts become 0, w included, so this is not the identity rotation.
float* quat_Zero(float* q)
{
  q[0] = q[1] = q[2] = q[3] = 0.0f;
  return q;
}

float* quat_Copy(float* dst, const float* src)
{
  for (int i = 0; i < 4; ++i)
    dst[i] = src[i];
  return dst;
}

float* quat_Mul(float* out, const float* a, const float* b)
{
  // w is written first and the other three lines still read a[3] and b[3], which is why out may
  // not overlap an input.
  out[3] = a[3] * b[3] - (a[0] * b[0] + a[1] * b[1] + a[2] * b[2]);
  out[0] = (a[1] * b[2] - a[2] * b[1]) + a[3] * b[0] + b[3] * a[0];
  out[1] = (a[2] * b[0] - a[0] * b[2]) + a[3] * b[1] + b[3] * a[1];
  out[2] = (a[0] * b[1] - a[1] * b[0]) + a[3] * b[2] + b[3] * a[2];
  return out;
}

float* quat_Normalize(float* q)
{
  const float l = math_Sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
  if (l <= 1e-15f)
  {
    q[0] = q[1] = q[2] = 0.0f;
    q[3] = 1.0f;
    return q;
  }
  const float r = 1.0f / l;
  for (int i = 0; i < 4; ++i)
    q[i] *= r;
  return q;
}

float* quat_Lerp(float* out, const float* a, const float* b, float t)
{
  const float dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
  // Since q and -q are the same rotation, b is flipped to the nearer side: from w = 1 to w = -1 at
  // t = 0.25, w is 0.75 + 0.25 = 1.
  const float s = dot < 0 ? -t : t;
  for (int i = 0; i < 4; ++i)
    out[i] = (1.0f - t) * a[i] + s * b[i];
  return out;
}

float* quat_FromAxisAngle(float* out, const float* aa)
{
  // Rounded to whole angle units, then halved because a quaternion holds the half angle; 1001
  // units give 500.
  const int32_t h = static_cast<int32_t>(0.5f + MATH_RAD_TO_ANGLE * aa[3]) >> 1;
  const float s = math_Sin(h);
  out[0] = aa[0] * s;
  out[1] = aa[1] * s;
  out[2] = aa[2] * s;
  out[3] = math_Cos(h);
  return out;
}

float* quat_AxisAngleRotate(float* q, const float* aa)
{
  float r[4], out[4];
  quat_FromAxisAngle(r, aa);
  // The product goes to a local because q is also an input.
  quat_Mul(out, r, q);
  return quat_Copy(q, out);
}

float* quat_AxisAngleRotateTo(float* out, const float* q, const float* aa)
{
  float r[4];
  quat_FromAxisAngle(r, aa);
  // Written straight into out, so out must not be q.
  return quat_Mul(out, r, q);
}

float* quat_FromMtx3(float* out, const float* m)
{
  // Expects a pure rotation. The identity has trace 3, so s = 2, w = 1 and the rest are 0.
  const float trace = m[0] + m[4] + m[8];
  if (trace >= 0)
  {
    const float s = math_Sqrt(1 + trace);
    out[3] = 0.5f * s;
    const float f = 0.5f / s;
    out[0] = f * (m[5] - m[7]);
    out[1] = f * (m[6] - m[2]);
    out[2] = f * (m[1] - m[3]);
    return out;
  }
  // With a negative trace w is small, so the largest diagonal element picks the part to solve
  // first, keeping the divisor s above 1. A half turn about x has diagonal 1, -1, -1, giving s = 2
  // and x = 1.
  int i = 0;
  if (m[4] > m[0])
    i = 1;
  if (m[8] > m[4 * i])
    i = 2;
  if (i == 0)
  {
    const float s = math_Sqrt(1 + m[0] - (m[4] + m[8]));
    out[0] = 0.5f * s;
    const float f = 0.5f / s;
    out[1] = f * (m[3] + m[1]);
    out[2] = f * (m[2] + m[6]);
    out[3] = f * (m[5] - m[7]);
  }
  else if (i == 1)
  {
    const float s = math_Sqrt(1 + m[4] - (m[8] + m[0]));
    out[1] = 0.5f * s;
    const float f = 0.5f / s;
    out[2] = f * (m[7] + m[5]);
    out[0] = f * (m[3] + m[1]);
    out[3] = f * (m[6] - m[2]);
  }
  else
  {
    const float s = math_Sqrt(1 + m[8] - (m[0] + m[4]));
    out[2] = 0.5f * s;
    const float f = 0.5f / s;
    out[0] = f * (m[2] + m[6]);
    out[1] = f * (m[7] + m[5]);
    out[3] = f * (m[1] - m[3]);
  }
  return out;
}
