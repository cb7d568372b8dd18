// SimDspModelMath.cpp -- the vehicle model's orientation records and its vector, matrix, Q14 and
// trigonometric helpers, with their rounding: float products stay float, "double" steps widen
// and round once, integer results truncate toward zero (saturating).
#include <cmath>
#include <cstring>
#include <limits>

#include "voruzid/Tarnvelo_Unit/include/SimDspModel.h"

// The rotation in both forms, words in Q14 (16384 is 1.0) and floats, with the countdown to the
// next orthonormalisation. The two forms must be kept in agreement by whoever changes one of them.
const SimDspMatrix g_simDspIdentity = {
    {16384, 0, 0, 0, 16384, 0, 0, 0, 16384}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, 250};

// A plain cast of NaN or an out-of-range double to an integer is undefined in C++, so those cases
// are settled first: NaN gives 0, the rest saturates.
int32_t SimDspTrunc32(double x)
{
  if (!(x == x))
    return 0;
  if (x >= 2147483647.0)
    return std::numeric_limits<int32_t>::max();
  if (x <= -2147483648.0)
    return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(x);
}

int64_t SimDspTrunc64(double x)
{
  if (!(x == x))
    return 0;
  // The bound is 2^63, as the largest 64-bit integer has no exact double; equality must saturate
  // too.
  if (x >= 9.2233720368547758e18)
    return std::numeric_limits<int64_t>::max();
  if (x <= -9.2233720368547758e18)
    return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(x);
}

namespace
{
constexpr double Q14_SCALE = 1.0 / 16384.0;
// Saturates at 32 bits but then keeps the low 16, so a value must lie within -32768..32767 to
// survive: 40000 would come out as -25536. In Q14 that allows from -2 to just under 2.
int16_t Word(double x)
{
  return static_cast<int16_t>(SimDspTrunc32(x));
}
} // namespace

void SimDspScale(float s, const float a[3], float out[3])
{
  for (int i = 0; i < 3; i++)
    out[i] = a[i] * s;
}
void SimDspAdd(const float a[3], const float b[3], float out[3])
{
  for (int i = 0; i < 3; i++)
    out[i] = a[i] + b[i];
}
void SimDspSub(const float a[3], const float b[3], float out[3])
{
  for (int i = 0; i < 3; i++)
    out[i] = a[i] - b[i];
}
// Subtracts as unsigned so that a difference past 32 bits wraps instead of being undefined signed
// overflow.
void SimDspSub32(const int32_t a[3], const int32_t b[3], int32_t out[3])
{
  for (int i = 0; i < 3; i++)
    out[i] = static_cast<int32_t>(static_cast<uint32_t>(a[i]) - static_cast<uint32_t>(b[i]));
}
void SimDspCross(const float a[3], const float b[3], float out[3])
{
  // The three results are held back until all are computed, so out may be a or b.
  const float x = a[1] * b[2] - a[2] * b[1];
  const float y = a[2] * b[0] - a[0] * b[2];
  const float z = a[0] * b[1] - a[1] * b[0];
  out[0] = x;
  out[1] = y;
  out[2] = z;
}
void SimDspCopy(const float a[3], float out[3])
{
  std::memmove(out, a, 3 * sizeof(float));
}
float SimDspLength(const float a[3])
{
  return SimDspSqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
}
float SimDspInvLength(const float a[3])
{
  return SimDspInvSqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
}
// A zero vector stays zero, because SimDspInvSqrt returns 0 for 0 instead of infinity.
void SimDspNormalise(const float a[3], float out[3])
{
  SimDspScale(SimDspInvLength(a), a, out);
}

// Multiplies by the rows of m, which takes a body vector to world axes where the model uses it;
// SimDspMulMatT uses the columns and is the inverse as long as m stays orthonormal. Both go
// through a temporary, so out may be a.
void SimDspMulMat(const float a[3], float out[3], const float m[9])
{
  float r[3];
  for (int i = 0; i < 3; i++)
    r[i] = a[0] * m[3 * i] + a[1] * m[3 * i + 1] + a[2] * m[3 * i + 2];
  SimDspCopy(r, out);
}
void SimDspMulMatT(const float a[3], float out[3], const float m[9])
{
  float r[3];
  for (int i = 0; i < 3; i++)
    r[i] = a[0] * m[i] + a[1] * m[3 + i] + a[2] * m[6 + i];
  SimDspCopy(r, out);
}

namespace
{
// a . (words m[k0], m[k0 + step], m[k0 + 2 step]) in float, scaled by 2^-14 in double.
int32_t Dot16(const float a[3], const int16_t m[9], int k0, int step)
{
  // Step 1 walks a row and step 3 a column, which is how one routine serves both the plain and the
  // transposed products. The sum is formed in float, so integers beyond 2^24 lose their low bits.
  const float d = a[0] * static_cast<float>(m[k0]) + a[1] * static_cast<float>(m[k0 + step]) +
                  a[2] * static_cast<float>(m[k0 + 2 * step]);
  return SimDspTrunc32(static_cast<double>(d) * Q14_SCALE);
}
} // namespace

void SimDspMulMat16(const int32_t a[3], int32_t out[3], const int16_t m[9])
{
  const float f[3] = {static_cast<float>(a[0]), static_cast<float>(a[1]), static_cast<float>(a[2])};
  int32_t r[3];
  for (int i = 0; i < 3; i++)
    r[i] = Dot16(f, m, 3 * i, 1);
  std::memcpy(out, r, sizeof r);
}
void SimDspMulMat16T(const int32_t a[3], int32_t out[3], const int16_t m[9])
{
  const float f[3] = {static_cast<float>(a[0]), static_cast<float>(a[1]), static_cast<float>(a[2])};
  int32_t r[3];
  for (int i = 0; i < 3; i++)
    r[i] = Dot16(f, m, i, 3);
  std::memcpy(out, r, sizeof r);
}
void SimDspMulMat16x16T(const int16_t a[3], int16_t out[3], const int16_t m[9])
{
  const float f[3] = {static_cast<float>(a[0]), static_cast<float>(a[1]), static_cast<float>(a[2])};
  int16_t r[3];
  for (int i = 0; i < 3; i++)
    r[i] = static_cast<int16_t>(Dot16(f, m, i, 3));
  std::memcpy(out, r, sizeof r);
}

void SimDspMatrixToFloat(SimDspMatrix* m)
{
  for (int k = 0; k < 9; k++)
    m->f[k] = static_cast<float>(m->w[k] * Q14_SCALE);
}
// Truncates toward zero, so an entry just below 1.0 becomes 16383. Such small losses are part of
// why SimDspRotateBody renews the matrix at intervals.
void SimDspMatrixToFixed(SimDspMatrix* m)
{
  for (int k = 0; k < 9; k++)
    m->w[k] = Word(static_cast<double>(m->f[k]) * 16384.0);
}
void SimDspCopyMatrix16(const int16_t src[9], int16_t dst[9])
{
  std::memmove(dst, src, 9 * sizeof(int16_t));
}

// The product of two Q14 numbers is Q28, so it is scaled back by 2^-14: 16384 * 16384 becomes
// 16384 again.
void SimDspCross16(const int16_t a[3], const int16_t b[3], int16_t out[3])
{
  const float ax = a[0], ay = a[1], az = a[2], bx = b[0], by = b[1], bz = b[2];
  const float x = ay * bz - az * by, y = az * bx - ax * bz, z = ax * by - ay * bx;
  out[0] = Word(x * Q14_SCALE);
  out[1] = Word(y * Q14_SCALE);
  out[2] = Word(z * Q14_SCALE);
}
float SimDspInvLength16(const int16_t a[3])
{
  const float x = a[0], y = a[1], z = a[2];
  return SimDspInvSqrt(x * x + y * y + z * z);
}
// Scales to length 16384, which is 1.0 in Q14. (3, 4, 0) has inverse length 0.2, so the factor is
// 3276.8 and the result (9830, 13107, 0). A zero vector stays zero.
void SimDspNormalise16(const int16_t a[3], int16_t out[3])
{
  const float s = SimDspInvLength16(a) * 16384.0f;
  int16_t r[3];
  for (int i = 0; i < 3; i++)
    r[i] = Word(static_cast<float>(a[i]) * s);
  std::memcpy(out, r, sizeof r);
}
void SimDspNormalise2D16(int16_t* x, int16_t* y)
{
  const float fx = *x, fy = *y;
  const double s = static_cast<double>(SimDspInvSqrt(fx * fx + fy * fy)) * 16384.0;
  *x = Word(fx * s);
  *y = Word(fy * s);
}
// w1 is the weight of a and w2 the sum of both weights, not the weight of b. With w1 = 30 and w2 =
// 40, a counts for three quarters. A zero w2 gives a zero matrix, and the blend is not normalised
// again.
void SimDspLerpMatrix16(const int16_t a[9], float w1, float w2, const int16_t b[9], int16_t out[9])
{
  const float inv = w2 == 0.0f ? 0.0f : 1.0f / w2;
  for (int k = 0; k < 9; k++)
    out[k] = Word((static_cast<float>(a[k]) * w1 + static_cast<float>(b[k]) * (w2 - w1)) * inv);
}
void SimDspLerpVec32(const int32_t a[3], float w1, float w2, const int32_t b[3], int32_t out[3])
{
  const float inv = w2 == 0.0f ? 0.0f : 1.0f / w2;
  for (int k = 0; k < 3; k++)
    out[k] =
        SimDspTrunc32((static_cast<float>(a[k]) * w1 + static_cast<float>(b[k]) * (w2 - w1)) * inv);
}
// Produces the pair the two blends expect. For a = -300 and b = 100 the weights are 300 of 400, so
// the first operand of the blend gets the share belonging to the distance from the second.
void SimDspEdgeWeights(int32_t a, int32_t b, float* w1, float* w2)
{
  const float fa = std::fabs(static_cast<float>(a)), fb = std::fabs(static_cast<float>(b));
  *w1 = fa;
  *w2 = fa + fb;
}
// a and b point at the first row of two columns; the stride of 3 steps down them. Both entries are
// read before either is written.
void SimDspRotatePair16(float s, float c, int16_t* a, int16_t* b)
{
  for (int r = 0; r < 3; r++)
  {
    const float fa = a[3 * r], fb = b[3 * r];
    a[3 * r] = Word(fa * c + fb * s);
    b[3 * r] = Word(fb * c - fa * s);
  }
}
void SimDspRotateColumns16(int32_t sw, int32_t cw, int16_t m[9])
{
  // The sine is negated, as in SimDspRotateY, because the columns are passed as 0 and 2.
  const float s = static_cast<float>(-static_cast<double>(sw) * Q14_SCALE);
  const float c = static_cast<float>(static_cast<double>(cw) * Q14_SCALE);
  SimDspRotatePair16(s, c, m + 0, m + 2);
}

float SimDspSqrt(float x)
{
  return static_cast<float>(std::sqrt(static_cast<double>(x)));
}
float SimDspInvSqrt(float x)
{
  if (x == 0.0f)
    return 0.0f;
  return static_cast<float>(1.0 / std::sqrt(static_cast<double>(x)));
}
float SimDspAtan2(float y, float x)
{
  return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
}
// Cosine is even, so the sign is dropped, and whole turns are removed. The value then comes from a
// sine: up to pi as sin(pi/2 - x), beyond it as sin(x - 3 pi/2), which keeps the argument within a
// quarter turn of zero.
float SimDspCos(float x)
{
  x = std::fabs(x);
  if (static_cast<double>(x) > 6.283185308)
    x = static_cast<float>(x - std::trunc(x / 6.283185308) * 6.283185308);
  if (static_cast<double>(x) <= 3.141592654)
    return static_cast<float>(std::sin(1.570796327 - x));
  return static_cast<float>(std::sin(x - 4.712388981));
}
float SimDspSin(float x)
{
  return SimDspCos(static_cast<float>(1.570796327 - x));
}
void SimDspSinCosOfAtan2(float y, float x, float* s, float* c)
{
  const float t = SimDspAtan2(y, x);
  *s = SimDspSin(t);
  *c = SimDspCos(t);
}
// Angles here count 65536 units to a full turn, so 16384 is a quarter turn; the result is in Q14.
int32_t SimDspSin16(int32_t a)
{
  return SimDspTrunc32(SimDspSin(static_cast<float>(a * 9.58737992553711e-05)) * 16384.0);
}
int32_t SimDspCos16(int32_t a)
{
  return SimDspTrunc32(SimDspCos(static_cast<float>(a * 9.58737992553711e-05)) * 16384.0);
}

void SimDspRotatePair(float s, float c, float* a, float* b)
{
  for (int r = 0; r < 3; r++)
  {
    const float fa = a[3 * r], fb = b[3 * r];
    a[3 * r] = fa * c + fb * s;
    b[3 * r] = fb * c - fa * s;
  }
}
void SimDspRotateX(float s, float c, SimDspMatrix* m)
{
  SimDspRotatePair(s, c, m->f + 1, m->f + 2);
}
void SimDspRotateY(float s, float c, SimDspMatrix* m)
{
  SimDspRotatePair(-s, c, m->f + 0, m->f + 2);
}
void SimDspRotateZ(float s, float c, SimDspMatrix* m)
{
  SimDspRotatePair(s, c, m->f + 0, m->f + 1);
}

namespace
{
// Far past a turn a float angle's sine (the cosine of 1.5707963 - a) and cosine are no longer of
// the same angle, and a rotation by the pair grows the matrix a little each time: such an angle
// (a spin no car reaches) is reduced to one turn first.
float Turn(float a)
{
  if (a > 65536.0f || a < -65536.0f)
    return static_cast<float>(std::fmod(static_cast<double>(a), 6.283185307179586));
  return a;
}
} // namespace

// Turns the matrix by small angles about z, then y, then x. The order is part of the result, since
// rotations do not commute. A zero angle is skipped, which leaves those columns free of rounding.
void SimDspRotateBody(const float angles[3], SimDspMatrix* m)
{
  const float z = Turn(angles[2]), y = Turn(angles[1]), x = Turn(angles[0]);
  if (angles[2] != 0.0f)
    SimDspRotateZ(SimDspSin(z), SimDspCos(z), m);
  if (angles[1] != 0.0f)
    SimDspRotateY(SimDspSin(y), SimDspCos(y), m);
  if (angles[0] != 0.0f)
    SimDspRotateX(SimDspSin(x), SimDspCos(x), m);
  SimDspMatrixToFixed(m);
  // A new matrix starts at 250 and each call takes one off, so the call after the counter reaches
  // 0 renews it. The renewal works on the words, so they are written before it and the floats are
  // rebuilt from them afterwards.
  if (m->countdown <= 0)
  {
    m->countdown = 250;
    SimDspOrthonormalise(m);
    SimDspMatrixToFloat(m);
  }
  else
    m->countdown--;
}

// Row 2 is rebuilt as row 0 x row 1, then row 1 as row 2 x row 0, then row 0 from those two. Row 0
// thus keeps its direction and row 1 absorbs the error. The cross products shorten slightly, hence
// the normalising at the end.
void SimDspOrthonormalise(SimDspMatrix* m)
{
  int16_t n[9];
  SimDspCross16(m->w + 0, m->w + 3, n + 6);
  SimDspCross16(n + 6, m->w + 0, n + 3);
  SimDspCross16(n + 3, n + 6, n + 0);
  for (int r = 0; r < 3; r++)
    SimDspNormalise16(n + 3 * r, n + 3 * r);
  SimDspCopyMatrix16(n, m->w);
}

// Angles are in units of 65536 to a turn. Going through SimDspRotateBody also fills the words and
// uses one count, so the countdown stands at 249 afterwards.
void SimDspInitOrientation(int32_t a, int32_t b, int32_t c, SimDspMatrix* m)
{
  *m = g_simDspIdentity;
  const float angles[3] = {static_cast<float>(a * 9.58737992553711e-05),
                           static_cast<float>(b * 9.58737992553711e-05),
                           static_cast<float>(c * 9.58737992553711e-05)};
  SimDspRotateBody(angles, m);
}
