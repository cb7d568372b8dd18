// mtx3.cpp -- the 3 x 3 products, inverse and angle reads both 3D racers run.
#include "engine/mtx3.h"

#include <cstring>

#include "engine/math.h"

namespace
{
// Plain product p = x y, row-major.
void Product(float* p, const float* x, const float* y)
{
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      p[3 * i + j] = x[3 * i] * y[j] + x[3 * i + 1] * y[3 + j] + x[3 * i + 2] * y[6 + j];
}

void Transpose(float* t, const float* m)
{
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      t[3 * j + i] = m[3 * i + j];
}

int32_t Signed(int32_t a)
{
  return a >= 32768 ? a - 65536 : a;
}

} // namespace

float* mtx3_Identity(float* m)
{
  static constexpr float I[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  std::memcpy(m, I, sizeof(I));
  return m;
}

float* mtx3_MulVec(float* out, const float* m, const float* v)
{
  for (int i = 0; i < 3; ++i)
    out[i] = m[3 * i] * v[0] + m[3 * i + 1] * v[1] + m[3 * i + 2] * v[2];
  return out;
}

float* mtx3_MulVecTransposed(float* out, const float* m, const float* v)
{
  for (int i = 0; i < 3; ++i)
    out[i] = m[i] * v[0] + m[3 + i] * v[1] + m[6 + i] * v[2];
  return out;
}

float* mtx3_Mul(float* out, const float* a, const float* b)
{
  Product(out, b, a);
  return out;
}

float* mtx3_MulTransposedB(float* out, const float* a, const float* b)
{
  float at[9];
  Transpose(at, a);
  Product(out, b, at);
  return out;
}

float* mtx3_TransposedMul(float* out, const float* a, const float* b)
{
  float bt[9];
  Transpose(bt, b);
  Product(out, bt, a);
  return out;
}

float* mtx3_Invert(float* out, const float* m)
{
  const float c00 = m[4] * m[8] - m[5] * m[7];
  const float c01 = m[5] * m[6] - m[3] * m[8];
  const float c02 = m[3] * m[7] - m[4] * m[6];
  const float det = m[0] * c00 + m[1] * c01 + m[2] * c02;
  const float r = 1.0f / det;
  out[0] = c00 * r;
  out[1] = (m[2] * m[7] - m[1] * m[8]) * r;
  out[2] = (m[1] * m[5] - m[2] * m[4]) * r;
  out[3] = c01 * r;
  out[4] = (m[0] * m[8] - m[2] * m[6]) * r;
  out[5] = (m[2] * m[3] - m[0] * m[5]) * r;
  out[6] = c02 * r;
  out[7] = (m[1] * m[6] - m[0] * m[7]) * r;
  out[8] = (m[0] * m[4] - m[1] * m[3]) * r;
  return out;
}

int32_t mtx3_GetYaw(const float* m)
{
  return math_Atan2(m[6], m[8]);
}

int32_t mtx3_GetRoll(const float* m)
{
  return Signed(math_Atan2(m[1], m[4]));
}

int32_t mtx3_GetPitch(const float* m)
{
  return Signed(math_Atan2(-m[7], m[4]));
}
