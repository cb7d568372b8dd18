// vec2.cpp -- ground-plane vectors.
#include "truck/engine/vec2.h"

#include "truck/engine/math.h"

// Plain arithmetic on (x, z) pairs held in caller-owned arrays. The normalizing functions all end
// in vec2_NormalizeOr, which holds the zero fallback, and the in-place forms pass the same array
// as input and output.
float* vec2_Set(float* v, float x, float z)
{
  v[0] = x;
  v[1] = z;
  return v;
}

float* vec2_Scale(float* v, float s)
{
  v[0] *= s;
  v[1] *= s;
  return v;
}

float* vec2_ScaleTo(float* out, const float* in, float s)
{
  out[0] = in[0] * s;
  out[1] = in[1] * s;
  return out;
}

float* vec2_SubFrom(float* a, const float* b)
{
  a[0] -= b[0];
  a[1] -= b[1];
  return a;
}

float* vec2_Sub(float* out, const float* a, const float* b)
{
  out[0] = a[0] - b[0];
  out[1] = a[1] - b[1];
  return out;
}

float vec2_Length(const float* v)
{
  return math_Sqrt(v[0] * v[0] + v[1] * v[1]);
}

float vec2_Distance(const float* a, const float* b)
{
  const float d[2] = {a[0] - b[0], a[1] - b[1]};
  return vec2_Length(d);
}

float* vec2_Normalize(float* v)
{
  return vec2_NormalizeTo(v, v);
}

float* vec2_NormalizeTo(float* out, const float* in)
{
  return vec2_NormalizeOr(out, in, 0.0f, 1.0f);
}

float* vec2_NormalizeOr(float* out, const float* in, float x, float z)
{
  const float l = vec2_Length(in);
  // Also taken for tiny inputs whose squares underflow, such as 1e-30.
  if (l == 0.0f)
    return vec2_Set(out, x, z);
  const float r = 1.0f / l;
  out[0] = in[0] * r;
  out[1] = in[1] * r;
  // A huge input can have an infinite length; r is then 0 and finite components vanish, so the
  // fallback is needed here too.
  if (out[0] == 0.0f && out[1] == 0.0f)
    return vec2_Set(out, x, z);
  return out;
}

float* vec2_Rotate(float* v, int32_t a)
{
  return vec2_RotateTo(v, v, a);
}

float* vec2_RotateTo(float* out, const float* in, int32_t a)
{
  const float s = math_Sin(a), c = math_Cos(a);
  // Both inputs are read before any write, because vec2_Rotate passes v as in and out.
  const float x = in[0], z = in[1];
  out[0] = x * c + z * s;
  out[1] = z * c - x * s;
  return out;
}

// Compares every pair, so the cost grows with the square of n. Point 0 is read even when there are
// no pairs, so n must be at least 1; a single point gives radius 0.
void vec2_BoundingCircle(int n, const float* p, float* radiusOut, float* centreOut)
{
  float best = -1.0f;
  int bi = 0, bj = 0;
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j)
    {
      const float dx = p[2 * i] - p[2 * j], dz = p[2 * i + 1] - p[2 * j + 1];
      const float d2 = dx * dx + dz * dz;
      if (d2 > best)
      {
        best = d2;
        bi = i;
        bj = j;
      }
    }
  const float cx = (p[2 * bi] + p[2 * bj]) * 0.5f, cz = (p[2 * bi + 1] + p[2 * bj + 1]) * 0.5f;
  // best is the squared diameter, so a quarter of it is the squared radius: 6 apart gives 36, then
  // 9, radius 3.
  float r2 = best > 0 ? best / 4 : 0.0f;
  for (int i = 0; i < n; ++i)
  {
    const float dx = p[2 * i] - cx, dz = p[2 * i + 1] - cz;
    const float d2 = dx * dx + dz * dz;
    // For (0,0), (4,0), (2,3) the centre is (2,0) and r2 starts at 4; the third point raises it to
    // 9, radius 3.
    if (d2 > r2)
      r2 = d2;
  }
  *radiusOut = math_Sqrt(r2);
  centreOut[0] = cx;
  centreOut[1] = cz;
}
