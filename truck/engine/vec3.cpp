// vec3.cpp -- three-float vectors and their zero fallbacks.
#include "truck/engine/vec3.h"

#include <cmath>

#include "truck/engine/math.h"

namespace
{
// Three-float vector arithmetic on caller-owned arrays, where most functions return the output
// pointer so that calls can be nested. Results are mostly written through vec3_Set, and the
// normalizing functions share Unit, differing in their fallback direction and in what they return
// when it is used.
float Dot(const float* v)
{
  return v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
}

// out = in / |in|, or the fallback (and false) for a zero vector or an all-zero result.
bool Unit(float* out, const float* in, float fx, float fy, float fz)
{
  const float d = Dot(in);
  // Tests the squared length, so a tiny vector whose squares underflow to 0 counts as zero and
  // never reaches the division.
  if (d == 0.0f)
  {
    vec3_Set(out, fx, fy, fz);
    return false;
  }
  const float r = 1.0f / math_Sqrt(d);
  vec3_ScaleTo(out, in, r);
  // If the squared length overflows to infinity, r can come out as 0 and wipe out every component.
  if (out[0] == 0.0f && out[1] == 0.0f && out[2] == 0.0f)
  {
    vec3_Set(out, fx, fy, fz);
    return false;
  }
  return true;
}
} // namespace

// The components arrive by value, already computed, so callers such as vec3_Cross may use an input
// array as the output.
float* vec3_Set(float* v, float x, float y, float z)
{
  v[0] = x;
  v[1] = y;
  v[2] = z;
  return v;
}

float* vec3_Copy(float* dst, const float* src)
{
  return vec3_Set(dst, src[0], src[1], src[2]);
}

float* vec3_Zero(float* v)
{
  return vec3_Set(v, 0, 0, 0);
}

float* vec3_Add(float* out, const float* a, const float* b)
{
  return vec3_Set(out, a[0] + b[0], a[1] + b[1], a[2] + b[2]);
}

float* vec3_Sub(float* out, const float* a, const float* b)
{
  return vec3_Set(out, a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

float* vec3_AddTo(float* a, const float* b)
{
  return vec3_Add(a, a, b);
}

float* vec3_SubFrom(float* a, const float* b)
{
  return vec3_Sub(a, a, b);
}

float* vec3_Scale(float* v, float s)
{
  return vec3_ScaleTo(v, v, s);
}

float* vec3_ScaleTo(float* out, const float* in, float s)
{
  return vec3_Set(out, in[0] * s, in[1] * s, in[2] * s);
}

float* vec3_ScaleXYZ(float* v, float sx, float sy, float sz)
{
  return vec3_Set(v, v[0] * sx, v[1] * sy, v[2] * sz);
}

float* vec3_Negate(float* v)
{
  return vec3_NegateTo(v, v);
}

float* vec3_NegateTo(float* out, const float* in)
{
  return vec3_Set(out, -in[0], -in[1], -in[2]);
}

float* vec3_Abs(float* v)
{
  return vec3_Set(v, std::fabs(v[0]), std::fabs(v[1]), std::fabs(v[2]));
}

float vec3_Length(const float* v)
{
  return math_Sqrt(Dot(v));
}

float vec3_Distance(const float* a, const float* b)
{
  float d[3];
  return vec3_Length(vec3_Sub(d, a, b));
}

// (1,0,0) and (0,1,0) give (0,0,1); swapping the inputs flips the sign.
float* vec3_Cross(float* out, const float* a, const float* b)
{
  return vec3_Set(out, a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                  a[0] * b[1] - a[1] * b[0]);
}

// Parallel or zero inputs have a zero cross product and so give (1, 0, 0).
float* vec3_CrossNormalized(float* out, const float* a, const float* b)
{
  return vec3_Normalize(vec3_Cross(out, a, b));
}

// Exact comparison: 0 and -0 are equal, and a NaN makes the answer 0.
int vec3_Equal(const float* a, const float* b)
{
  return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

int vec3_NearlyEqual(const float* a, const float* b, float tol)
{
  for (int i = 0; i < 3; ++i)
    if (!(std::fabs(a[i] - b[i]) < tol))
      return 0;
  return 1;
}

float* vec3_Normalize(float* v)
{
  return vec3_NormalizeTo(v, v);
}

float vec3_NormalizeLength(float* v)
{
  // Measured first, because Unit overwrites v. On the fallback the answer is 1, the length of the
  // (1, 0, 0) now in v.
  const float l = vec3_Length(v);
  return Unit(v, v, 1, 0, 0) ? l : 1.0f;
}

float* vec3_NormalizeTo(float* out, const float* in)
{
  Unit(out, in, 1, 0, 0);
  return out;
}

float vec3_NormalizeToLength(float* out, const float* in)
{
  const float l = vec3_Length(in);
  // Unlike vec3_NormalizeLength this answers 0 on the fallback, so the caller can tell that in had
  // no direction.
  return Unit(out, in, 1, 0, 0) ? l : 0.0f;
}

// A zero vector becomes (0, 1, 0) here, not (1, 0, 0).
float* vec3_NormalizeToUp(float* out, const float* in)
{
  Unit(out, in, 0, 1, 0);
  return out;
}

float* vec3_NormalizeOr(float* v, float x, float y, float z)
{
  Unit(v, v, x, y, z);
  return v;
}

float* vec3_NormalizeToOr(float* out, const float* in, float x, float y, float z)
{
  Unit(out, in, x, y, z);
  return out;
}
