// mtx3.cpp -- the truck racer's 3 x 3 builders.
#include "truck/engine/mtx3.h"

#include <cmath>
#include <cstring>

#include "truck/engine/math.h"
#include "truck/engine/vec3.h"

namespace
{
// Fills or corrects nine-float rotation matrices from three angles, one angle, or one or two
// direction vectors. The direction builders share a pattern: one axis is given, a cross product
// with a helper vector yields the second, and a cross product of those two yields the third.
// mtx3_FromAxes and mtx3_FromDirectionZUp copy the given direction unscaled, so their result is
// orthonormal only for a unit direction. No state is kept between calls.
float Dot(const float* a, const float* b)
{
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Normalises in place; a zero vector stays zero.
void NormalizeOrZero(float* v)
{
  const float l2 = Dot(v, v);
  if (l2 == 0.0f)
    return;
  const float inv = 1.0f / math_Sqrt(l2);
  vec3_Scale(v, inv);
}
} // namespace

float* mtx3_FromEuler(float* out, int32_t a, int32_t b, int32_t c)
{
  const float sa = math_Sin(a), ca = math_Cos(a);
  const float sb = math_Sin(b), cb = math_Cos(b);
  const float sc = math_Sin(c), cc = math_Cos(c);
  // For row vectors this is the turn c about z, then b about x, then a about y, multiplied out.
  // With b = c = 0 it equals mtx3_RotationY(a), with a = c = 0 mtx3_RotationX(b).
  const float m[9] = {ca * cc + sb * sc * sa,
                      cb * sc,
                      sb * sc * ca - sa * cc,
                      sb * cc * sa - ca * sc,
                      cb * cc,
                      sb * cc * ca + sa * sc,
                      sa * cb,
                      -sb,
                      ca * cb};
  std::memcpy(out, m, sizeof(m));
  return out;
}

float* mtx3_RotationY(float* out, int32_t a)
{
  mtx3_Identity(out);
  out[0] = out[8] = math_Cos(a);
  out[2] = -math_Sin(a);
  out[6] = math_Sin(a);
  return out;
}

float* mtx3_RotationX(float* out, int32_t a)
{
  mtx3_Identity(out);
  out[4] = out[8] = math_Cos(a);
  out[5] = math_Sin(a);
  out[7] = -math_Sin(a);
  return out;
}

float* mtx3_AddTo(float* m, const float* n)
{
  for (int i = 0; i < 9; ++i)
    m[i] += n[i];
  return m;
}

float* mtx3_FromAxes(float* out, const float* direction, const float* up, const float* fallback)
{
  float r0[3];
  vec3_Cross(r0, up, direction);
  vec3_NormalizeOr(r0, fallback[0], fallback[1], fallback[2]);
  vec3_Copy(out + 6, direction);
  vec3_Copy(out, r0);
  vec3_Cross(out + 3, direction, r0);
  return out;
}

float* mtx3_FromDirectionZUp(float* out, const float* direction)
{
  static constexpr float Z[3] = {0, 0, 1};
  vec3_Copy(out + 3, direction);
  // The direction must not be parallel to z, where this cross product vanishes. (0, 1, 0) gives
  // row 0 (1, 0, 0) and row 2 (0, 0, 1), the identity.
  vec3_Normalize(vec3_Cross(out, direction, Z));
  vec3_Cross(out + 6, out, direction);
  return out;
}

float* mtx3_LookAlong(float* out, const float* direction)
{
  static constexpr float X[3] = {1, 0, 0}, Y[3] = {0, 1, 0};
  float* r0 = out;
  float* r1 = out + 3;
  float* r2 = out + 6;
  vec3_NormalizeTo(r2, direction);
  // Within about 11 degrees of vertical Y x r2 is too short for a steady row 0, so X takes over:
  // straight up gives r1 = (0, 0, -1) and r0 = (1, 0, 0).
  if (std::fabs(r2[1]) <= 0.98f)
  {
    vec3_Normalize(vec3_Cross(r0, Y, r2));
    vec3_Cross(r1, r2, r0);
  }
  else
  {
    vec3_Normalize(vec3_Cross(r1, r2, X));
    vec3_Cross(r0, r1, r2);
  }
  return out;
}

float* mtx3_FromAxisY(float* out, float* axis, const float* reference)
{
  static constexpr float X[3] = {1, 0, 0}, Z[3] = {0, 0, 1};
  vec3_NormalizeOr(axis, 0, 1, 0);
  const float* ref = reference;
  // Nearly parallel, the cross product is no direction: take the world axis farther from it.
  if (std::fabs(Dot(axis, reference)) > 0.9659f)
    ref = std::fabs(axis[0]) < 0.5f ? X : Z;
  float c0[3], c2[3];
  vec3_Normalize(vec3_Cross(c0, axis, ref));
  vec3_Cross(c2, c0, axis);
  for (int i = 0; i < 3; ++i)
  {
    out[3 * i] = c0[i];
    out[3 * i + 1] = axis[i];
    out[3 * i + 2] = c2[i];
  }
  return out;
}

float* mtx3_Orthonormalize(float* m)
{
  float r0[3], r1[3], r2[3];
  std::memcpy(r0, m, sizeof(r0));
  std::memcpy(r1, m + 3, sizeof(r1));
  std::memcpy(r2, m + 6, sizeof(r2));
  const float d00 = Dot(r0, r0), d11 = Dot(r1, r1);
  // A zero row has no direction to project on; its coefficient becomes 0 instead of a division by
  // zero.
  const float p10 = d00 != 0.0f ? Dot(r1, r0) / d00 : 0.0f;
  const float p20 = d00 != 0.0f ? Dot(r2, r0) / d00 : 0.0f;
  const float p21 = d11 != 0.0f ? Dot(r2, r1) / d11 : 0.0f;
  for (int i = 0; i < 3; ++i)
  {
    m[3 + i] = r1[i] - p10 * r0[i];
    m[6 + i] = r2[i] - p20 * r0[i] - p21 * r1[i];
  }
  for (int row = 0; row < 3; ++row)
    NormalizeOrZero(m + 3 * row);
  return m;
}
