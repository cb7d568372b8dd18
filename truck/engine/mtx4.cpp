// mtx4.cpp -- 4 x 4 matrices.
#include "truck/engine/mtx4.h"

#include <cstring>

#include "truck/engine/math.h"

namespace
{
// row i' = ca row i + sa row j (sign as given), row j' = cb row j + sb row i.
void Turn(float* m, int i, int j, float ci, float si, float cj, float sj)
{
  float ri[3], rj[3];
  std::memcpy(ri, m + 4 * i, sizeof(ri));
  std::memcpy(rj, m + 4 * j, sizeof(rj));
  for (int k = 0; k < 3; ++k)
  {
    m[4 * i + k] = ci * ri[k] + si * rj[k];
    m[4 * j + k] = cj * rj[k] + sj * ri[k];
  }
}
} // namespace

float* mtx4_Identity(float* m)
{
  for (int i = 0; i < 16; ++i)
    m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
  return m;
}

float* mtx4_RotateX(float* m, int32_t a)
{
  const float s = math_Sin(a), c = math_Cos(a);
  Turn(m, 1, 2, c, s, c, -s);
  return m;
}

float* mtx4_RotateY(float* m, int32_t a)
{
  const float s = math_Sin(a), c = math_Cos(a);
  Turn(m, 0, 2, c, -s, c, s);
  return m;
}

float* mtx4_RotateZ(float* m, int32_t a)
{
  const float s = math_Sin(a), c = math_Cos(a);
  Turn(m, 0, 1, c, s, c, -s);
  return m;
}

float* mtx4_MulDirTo(float* out, const float* m, const float* v)
{
  for (int c = 0; c < 3; ++c)
    out[c] = m[c] * v[0] + m[4 + c] * v[1] + m[8 + c] * v[2];
  return out;
}

float* mtx4_MulPointTo(float* out, const float* m, const float* v)
{
  mtx4_MulDirTo(out, m, v);
  for (int c = 0; c < 3; ++c)
    out[c] += m[12 + c];
  return out;
}

float* mtx4_MulDir(float* v, const float* m)
{
  const float in[3] = {v[0], v[1], v[2]};
  return mtx4_MulDirTo(v, m, in);
}

float* mtx4_MulPoint(float* v, const float* m)
{
  const float in[3] = {v[0], v[1], v[2]};
  return mtx4_MulPointTo(v, m, in);
}

float* mtx4_TransposeRotation(float* out, const float* m)
{
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      out[4 * r + c] = m[4 * c + r];
  return out;
}

// The rotation composes in the translation's order (a, then b), so a point through out lands
// where a then b put it.
float* mtx4_Mul(float* out, const float* a, const float* b)
{
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      out[4 * r + c] = a[4 * r] * b[c] + a[4 * r + 1] * b[4 + c] + a[4 * r + 2] * b[8 + c];
  for (int c = 0; c < 3; ++c)
    out[12 + c] = b[12 + c] + a[12] * b[c] + a[13] * b[4 + c] + a[14] * b[8 + c];
  out[3] = out[7] = out[11] = 0.0f;
  out[15] = 1.0f;
  return out;
}
