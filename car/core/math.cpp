// math.cpp -- the rational approximations and the vector, matrix and quaternion operations.
#include "car/core/math.h"

#include <cmath>
#include <cstdlib>

namespace
{
// Supplies trigonometric approximations, vector, matrix and quaternion operations, and clamped
// float-to-integer conversions. Arc sine and arc cosine share one routine, the arc tangents reduce
// their argument before calling AtanKernel, and the matrix rotate functions end in RotatePair on
// two rows or two columns. Angles are in radians and a matrix is nine floats, row by row. Results
// depend on the arguments alone, except in math_RandFloat, which draws from std::rand.
constexpr float PI = 3.14159265358979f;
constexpr float HALF_PI = 1.57079632679490f;
constexpr float QUARTER_PI = 0.78539816339745f;
// Each entry is half an offset and is added twice: ASIN_A[1] gives pi/4 + pi/4 = pi/2, and
// ASIN_B[0] gives pi.
constexpr float ASIN_A[2] = {0.0f, QUARTER_PI};
constexpr float ASIN_B[2] = {HALF_PI, QUARTER_PI};

// Takes the square of z and returns atan(z) / z, so callers multiply by z again; at 0 it is
// exactly 1.
float AtanKernel(float u)
{
  const float num =
      896.78595f + u * (1780.4064f + u * (1153.0293f + u * (268.42548f + 16.15364f * u)));
  const float den =
      896.78595f + u * (2079.335f + u * (1666.7838f + u * (536.2654f + u * (58.95697f + u))));
  return num / den;
}

// The arc tangent of a non-negative argument.
float AtanPositive(float x)
{
  // The limits are tan(pi/8) and tan(3pi/8), which keep the kernel's z within about 0.414 either
  // way. For x = 10, z is 0.1 and the result is pi/2 - 0.0997 = 1.4711.
  if (x < 0.41421357f)
    return x * AtanKernel(x * x);
  if (x <= 2.4142137f)
  {
    const float z = (x - 1.0f) / (x + 1.0f);
    return QUARTER_PI + z * AtanKernel(z * z);
  }
  const float z = 1.0f / x;
  return HALF_PI - z * AtanKernel(z * z);
}

void RotatePair(float* a, float* b, int stride, float s, float c, float sign)
{
  // a <- c a - sign s b, b <- c b + sign s a, three components `stride` apart
  for (int k = 0; k < 3; ++k)
  {
    // Both old values are read first, because the second result needs the `a` that the first one
    // overwrites. Stride 1 walks a row, 3 a column.
    const float va = a[k * stride];
    const float vb = b[k * stride];
    a[k * stride] = c * va - sign * s * vb;
    b[k * stride] = c * vb + sign * s * va;
  }
}

float* Row(Matrix33* m, int i)
{
  return &m->m[3 * i];
}

float* Col(Matrix33* m, int j)
{
  return &m->m[j];
}

bool InDeadBand(float angle, float band)
{
  return angle >= -band && angle <= band;
}

void Scale(Vec3* v, float k)
{
  v->x *= k;
  v->y *= k;
  v->z *= k;
}

// Treats values as a ring of length 2: 1.3 becomes -0.7. One step is enough only for inputs from
// -3 to 3.
float Wrap(float v)
{
  if (v > 1.0f)
    return v - 2.0f;
  if (v < -1.0f)
    return v + 2.0f;
  return v;
}
} // namespace

float math_Asin(float x)
{
  return math_AsinAcos(0, x);
}

float math_Acos(float x)
{
  return math_AsinAcos(1, x);
}

// Flag 0 gives the arc sine, any other value the arc cosine. Inputs beyond 1 or -1 count as the
// limit itself, so a rounding overshoot such as 1.0001 yields an angle and not NaN.
float math_AsinAcos(int flag, float x)
{
  float y = std::fabs(x);
  int i = flag ? 1 : 0;
  float core;
  if (y < 2.3e-10f)
    core = y;
  else if (y >= 1.0f)
    core = HALF_PI;
  else
  {
    float g;
    if (y > 0.5f)
    {
      // Above 0.5 it uses asin(y) = pi/2 - 2 asin(sqrt((1 - y) / 2)), and flipping i brings in
      // that pi/2. For 0.8, g is 0.1 and core is -0.6435: the arc sine is 1.5708 - 0.6435 =
      // 0.9273, the arc cosine 0.6435.
      i = 1 - i;
      g = (0.5f + (0.5f - y)) / 2.0f;
      y = -2.0f * std::sqrt(g);
    }
    else
      g = y * y;
    const float p =
        -27.368494f + g * (57.20823f + g * (-39.68886f + g * (10.152522f - 0.69674575f * g)));
    const float q = -164.21097f +
                    g * (417.14432f + g * (-381.86304f + g * (150.95271f + g * (-23.823858f + g))));
    core = y + y * (g * p / q);
  }
  if (flag == 0)
  {
    const float r = (core + ASIN_A[i]) + ASIN_A[i];
    return x < 0 ? -r : r;
  }
  if (x < 0)
    return (ASIN_B[i] + core) + ASIN_B[i];
  return (ASIN_A[i] - core) + ASIN_A[i];
}

float math_Atan(float x)
{
  return x <= 0 ? -AtanPositive(-x) : AtanPositive(x);
}

float math_Atan2(float y, float x)
{
  // True when x is zero or too small to alter y, so the division below is never reached with x =
  // 0. Both arguments zero give 0.
  if (y + x == y)
  {
    if (y == 0)
      return 0.0f;
    return y > 0 ? HALF_PI : -HALF_PI;
  }
  // The quotient loses the quadrant, so pi restores it: (y, x) = (-1, -1) gives pi/4 - pi =
  // -3pi/4, and (1, -1) gives pi - pi/4 = 3pi/4.
  if (x < 0)
  {
    if (y < 0)
      return math_Atan(y / x) - PI;
    return PI - math_Atan(-y / x);
  }
  return math_Atan(y / x);
}

float math_Tan(float x)
{
  if (std::fabs(x) > 6746520064.0f)
    return 0.0f;
  // The factor is 2/pi; n becomes the nearest whole number of quarter turns.
  const float scaled = x * 0.63661975f;
  float n = std::trunc(scaled);
  const float frac = scaled - n;
  if (std::fabs(frac) >= 0.5f)
    n += x < 0 ? -1.0f : 1.0f;
  // x and pi/2 are each split in two, so that subtracting n quarter turns loses little precision.
  const float x1 = std::trunc(x);
  const float x2 = x - x1;
  const float f = (x1 - n * 1.57080078125f) + x2 - n * (-4.454455e-6f);
  float num, den;
  if (std::fabs(f) < 2.33e-10f)
  {
    num = f;
    den = 1.0f;
  }
  else
  {
    const float g = f * f;
    num = f + f * g * (-0.1333835f + g * (0.0034248878f - 1.7861707e-5f * g));
    den =
        1.0f + g * (-0.46671683f + g * (0.025663832f + g * (-0.00031181533f + 4.9819437e-7f * g)));
  }
  // After an odd number of quarter turns the tangent is -1/tan(f). For x = 2, n is 1, f is 0.4292
  // and the result is -1/0.4577 = -2.185.
  const bool odd = std::fmod(n, 2.0f) != 0.0f;
  return odd ? den / -num : num / den;
}

// For a positive x the result runs from 0 up to but not including x, in 32768 steps.
float math_RandFloat(float x)
{
  return x * static_cast<float>(std::rand() & 0x7fff) / 32768.0f;
}

float math_Length2D(float a, float b)
{
  return std::sqrt(a * a + b * b);
}

int math_True()
{
  return 1;
}

float math_VecLength(const Vec3* v)
{
  return std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z);
}

// The squared length is floored at 0.0001, so the result never exceeds 100. In math_VecNormalizeTo
// a zero vector therefore stays zero, and one of length 0.001 comes out at 0.1.
float math_VecInvLength(const Vec3* v)
{
  const float d = v->x * v->x + v->y * v->y + v->z * v->z;
  return 1.0f / std::sqrt(d > 0.0001f ? d : 0.0001f);
}

// A vector of length 0.00001 or less is left untouched and answers 0, so check the result before
// relying on unit length.
float math_VecNormalize(Vec3* v)
{
  const float len = math_VecLength(v);
  if (len <= 0.00001f)
    return 0.0f;
  Scale(v, 1.0f / len);
  return len;
}

void math_VecNormalizeTo(const Vec3* v, Vec3* out)
{
  const float k = math_VecInvLength(v);
  out->x = v->x * k;
  out->y = v->y * k;
  out->z = v->z * k;
}

// Unlike math_VecNormalize, a zero vector becomes the x axis; the 0 returned still tells the
// caller.
float math_VecNormalizeSafe(Vec3* v)
{
  const float len = math_VecLength(v);
  if (len == 0.0f)
  {
    *v = {1.0f, 0.0f, 0.0f};
    return 0.0f;
  }
  Scale(v, 1.0f / len);
  return len;
}

float math_Vec2NormalizeSafe(float* v)
{
  const float len = math_Length2D(v[0], v[1]);
  if (len == 0.0f)
  {
    v[0] = 1.0f;
    v[1] = 0.0f;
    return 0.0f;
  }
  const float k = 1.0f / len;
  v[0] *= k;
  v[1] *= k;
  return len;
}

void math_MatMulVec(const Vec3* v, Vec3* out, const Matrix33* m)
{
  // Copied first, so `out` may be the same vector as `v`.
  const float x = v->x, y = v->y, z = v->z;
  out->x = m->at(0, 0) * x + m->at(0, 1) * y + m->at(0, 2) * z;
  out->y = m->at(1, 0) * x + m->at(1, 1) * y + m->at(1, 2) * z;
  out->z = m->at(2, 0) * x + m->at(2, 1) * y + m->at(2, 2) * z;
}

// Multiplies by the transpose, which for a pure rotation undoes math_MatMulVec.
void math_MatTMulVec(const Vec3* v, Vec3* out, const Matrix33* m)
{
  const float x = v->x, y = v->y, z = v->z;
  out->x = m->at(0, 0) * x + m->at(1, 0) * y + m->at(2, 0) * z;
  out->y = m->at(0, 1) * x + m->at(1, 1) * y + m->at(2, 1) * z;
  out->z = m->at(0, 2) * x + m->at(1, 2) * y + m->at(2, 2) * z;
}

// Same as negating y and z of the input, multiplying by the transpose, then negating y and z of
// the result.
void math_MatTMulVecFlipYZ(const Vec3* v, Vec3* out, const Matrix33* m)
{
  const float x = v->x, y = v->y, z = v->z;
  out->x = m->at(0, 0) * x - m->at(1, 0) * y - m->at(2, 0) * z;
  out->y = -m->at(0, 1) * x + m->at(1, 1) * y + m->at(2, 1) * z;
  out->z = -m->at(0, 2) * x + m->at(1, 2) * y + m->at(2, 2) * z;
}

// The product is b times a: applied to a vector, `a` acts first. `out` must be neither input,
// since entries are written while others are still to be read.
void math_MatMul(const Matrix33* a, const Matrix33* b, Matrix33* out)
{
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      out->at(i, j) =
          b->at(i, 0) * a->at(0, j) + b->at(i, 1) * a->at(1, j) + b->at(i, 2) * a->at(2, j);
}

void math_MatTranspose(Matrix33* m)
{
  // Only pairs above the diagonal are visited; a full pass would swap each pair back.
  for (int i = 0; i < 3; ++i)
    for (int j = i + 1; j < 3; ++j)
    {
      const float t = m->at(i, j);
      m->at(i, j) = m->at(j, i);
      m->at(j, i) = t;
    }
}

void math_MatCopy(const Matrix33* src, Matrix33* dst)
{
  *dst = *src;
}

void math_MatScale(const Matrix33* src, Matrix33* dst, float s)
{
  for (int k = 0; k < 9; ++k)
    dst->m[k] = s * src->m[k];
}

void math_MatScaleRows(const Matrix33* src, Matrix33* dst, float s0, float s1, float s2)
{
  const float s[3] = {s0, s1, s2};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      dst->at(i, j) = s[i] * src->at(i, j);
}

void math_MatRotateRowsZ(Matrix33* m, float s, float c)
{
  RotatePair(Row(m, 0), Row(m, 1), 1, s, c, 1.0f);
}

void math_MatRotateRowsX(Matrix33* m, float s, float c)
{
  RotatePair(Row(m, 1), Row(m, 2), 1, s, c, 1.0f);
}

void math_MatRotateRowsY(Matrix33* m, float s, float c)
{
  RotatePair(Row(m, 2), Row(m, 0), 1, s, c, 1.0f);
}

void math_MatPreRotateZ(Matrix33* m, float angle)
{
  if (!InDeadBand(angle, 0.0001f))
    math_MatRotateRowsZ(m, std::sin(angle), std::cos(angle));
}

void math_MatPreRotateX(Matrix33* m, float angle)
{
  if (!InDeadBand(angle, 0.0001f))
    math_MatRotateRowsX(m, std::sin(angle), std::cos(angle));
}

void math_MatPreRotateY(Matrix33* m, float angle)
{
  if (!InDeadBand(angle, 0.0001f))
    math_MatRotateRowsY(m, std::sin(angle), std::cos(angle));
}

// The dead band here is ten times that of the row versions: an angle of 0.0005 turns the matrix in
// math_MatPreRotateZ but changes nothing here.
void math_MatPostRotateZ(Matrix33* m, float angle)
{
  if (!InDeadBand(angle, 0.001f))
    RotatePair(Col(m, 0), Col(m, 1), 3, std::sin(angle), std::cos(angle), 1.0f);
}

void math_MatPostRotateX(Matrix33* m, float angle)
{
  if (!InDeadBand(angle, 0.001f))
    RotatePair(Col(m, 1), Col(m, 2), 3, std::sin(angle), std::cos(angle), 1.0f);
}

void math_MatPostRotateY(Matrix33* m, float angle)
{
  // Sign -1 on columns 0 and 2 equals sign 1 on columns 2 and 0, the cyclic order the other axes
  // follow.
  if (!InDeadBand(angle, 0.001f))
    RotatePair(Col(m, 0), Col(m, 2), 3, std::sin(angle), std::cos(angle), -1.0f);
}

// The order matters: y acts first, then x, then z. From the identity it gives the matrix
// math_EulerToMat writes out directly, apart from angles inside the dead band.
void math_MatRotateEuler(const Vec3* angles, Matrix33* m)
{
  math_MatPreRotateY(m, angles->y);
  math_MatPreRotateX(m, angles->x);
  math_MatPreRotateZ(m, angles->z);
}

void math_EulerToMat(Matrix33* m, const Vec3* angles)
{
  const float cx = std::cos(angles->x), sx = std::sin(angles->x);
  const float cy = std::cos(angles->y), sy = std::sin(angles->y);
  const float cz = std::cos(angles->z), sz = std::sin(angles->z);
  m->at(0, 0) = cy * cz - sy * sx * sz;
  m->at(0, 1) = -cx * sz;
  m->at(0, 2) = sy * cz + cy * sx * sz;
  m->at(1, 0) = cy * sz + sy * sx * cz;
  m->at(1, 1) = cx * cz;
  m->at(1, 2) = sy * sz - cy * sx * cz;
  m->at(2, 0) = -sy * cx;
  m->at(2, 1) = sx;
  m->at(2, 2) = cy * cx;
}

void math_MatHeading(const Matrix33* m, float* out)
{
  // Both entries carry the factor cos(x), so at a quarter turn about x they vanish and the heading
  // has to come from row 0.
  if (std::fabs(m->at(2, 0)) < 1e-6f && std::fabs(m->at(2, 2)) < 1e-6f)
    *out = math_Atan2(m->at(0, 2), m->at(0, 0));
  else
    *out = math_Atan2(-m->at(2, 0), m->at(2, 2));
}

void math_QuatToMat(Matrix33* m, const Quat* q, int unit)
{
  float s = 2.0f;
  if (!unit)
  {
    const float n = q->x * q->x + q->y * q->y + q->z * q->z + q->w * q->w;
    // Dividing by the squared length allows for a non-unit quaternion; an all-zero one gets s = 0
    // and yields the identity.
    s = n > 0 ? 2.0f / n : 0.0f;
  }
  const float xx = q->x * q->x * s, yy = q->y * q->y * s, zz = q->z * q->z * s;
  const float xy = q->x * q->y * s, xz = q->x * q->z * s, yz = q->y * q->z * s;
  const float wx = q->w * q->x * s, wy = q->w * q->y * s, wz = q->w * q->z * s;
  // The signs match the textbook matrix for (x, -y, z, w), so do not mix this with code that uses
  // the usual form.
  m->at(0, 0) = 1.0f - (yy + zz);
  m->at(0, 1) = -(xy + wz);
  m->at(0, 2) = xz - wy;
  m->at(1, 0) = wz - xy;
  m->at(1, 1) = 1.0f - (xx + zz);
  m->at(1, 2) = -(yz + wx);
  m->at(2, 0) = xz + wy;
  m->at(2, 1) = wx - yz;
  m->at(2, 2) = 1.0f - (xx + yy);
}

void math_QuatSlerp(const Quat* q0, const Quat* q1, Quat* out, float t)
{
  if (t < 0.001f)
  {
    *out = *q0;
    return;
  }
  if (t > 0.999f)
  {
    *out = *q1;
    return;
  }
  float d = 0.999f * (q0->x * q1->x + q0->y * q1->y + q0->z * q1->z + q0->w * q1->w);
  Quat r = *q1;
  // A quaternion and its negative are the same rotation; negating here takes the shorter way
  // round.
  if (d < 0)
  {
    r = {-q1->x, -q1->y, -q1->z, -q1->w};
    d = -d;
  }
  const float a[4] = {q0->x, q0->y, q0->z, q0->w};
  float b[4] = {r.x, r.y, r.z, r.w};
  // Close quaternions make sin(theta) small and the division imprecise, so from 0.98 on the
  // components are blended linearly.
  if (d < 0.98f)
  {
    const float theta = math_Acos(d);
    const float k = 1.0f / std::sin(theta);
    const float k0 = k * std::sin((1.0f - t) * theta);
    const float k1 = k * std::sin(t * theta);
    for (int i = 0; i < 4; ++i)
      b[i] = k0 * a[i] + k1 * b[i];
  }
  else
  {
    for (int i = 0; i < 4; ++i)
      b[i] = Wrap(a[i] + t * Wrap(b[i] - a[i]));
  }
  *out = {b[0], b[1], b[2], b[3]};
}

// NaN gives 0 and the range is clamped before the cast, because converting an out-of-range float
// is undefined in C++. Fractions drop towards zero: -1.9 becomes -1.
int16_t math_ToI16(float v)
{
  if (!(v == v))
    return 0;
  if (v <= -32768.0f)
    return -32768;
  if (v >= 32767.0f)
    return 32767;
  return static_cast<int16_t>(v);
}

uint32_t math_ToU32(float v)
{
  if (!(v == v) || v <= 0.0f)
    return 0;
  // The limit is 2 to the 32nd, the first float too large for the result type.
  if (v >= 4294967296.0f)
    return 0xFFFFFFFFu;
  return static_cast<uint32_t>(v);
}
