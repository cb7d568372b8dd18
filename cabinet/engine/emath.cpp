// emath.cpp -- the engine's maths.
#include "cabinet/engine/emath.h"

#include "cabinet/engine/enumber.h"
#include "cabinet/libc/cab_math.h"

namespace eng
{
namespace
{
// Vectors are treated as rows throughout, so v goes through a product as v x m, and mat_mul(a, b)
// applies a first and then b. The vector and matrix products work in temporaries before writing,
// which lets an output be one of the inputs. Nothing is kept between calls. The integer routines
// use 14 fraction bits, 16384 standing for 1. Finite, used by the clean-up routines, relies on NaN
// differing from itself and on infinity minus infinity being NaN.
bool Finite(float x)
{
  return x == x && x - x == 0;
}

// Rows p and q of m turned by angle: p' = c p + s q, q' = c q - s p.
void RotRows(Mat m, int p, int q, float angle)
{
  // Turns of 0.001 radian or less are dropped, so many tiny steps do not add up to a turn.
  if (libc::fabsf(angle) <= 0.001f)
    return;
  const float s = libc::sinf(angle), c = libc::cosf(angle);
  for (int i = 0; i < 3; i++)
  {
    // Both old values are taken first, since each new row needs the other's old one.
    const float a = m[p][i], b = m[q][i];
    m[p][i] = c * a + s * b;
    m[q][i] = c * b - s * a;
  }
}

Quat QuatMul(const Quat& a, const Quat& b)
{
  return {
      a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z, a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
      a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x, a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w};
}
} // namespace

float dot(const Vec a, const Vec b)
{
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
float dot_row1(const Vec v, const Mat m)
{
  return dot(v, m[1]);
}
float dot_row2(const Vec v, const Mat m)
{
  return dot(v, m[2]);
}

void vec_mat(const Vec v, const Mat m, Vec out)
{
  float t[3];
  for (int i = 0; i < 3; i++)
    t[i] = v[0] * m[0][i] + v[1] * m[1][i] + v[2] * m[2][i];
  for (int i = 0; i < 3; i++)
    out[i] = t[i];
}

void vec_frame(const Vec v, const Frame& f, Vec out)
{
  vec_mat(v, f.m, out);
  for (int i = 0; i < 3; i++)
    out[i] += f.p[i];
}

void mat_mul(const Mat a, const Mat b, Mat out)
{
  float t[3][3];
  for (int r = 0; r < 3; r++)
    vec_mat(a[r], b, t[r]);
  mat_copy(t, out);
}

void frame_mul(const Frame& a, const Frame& b, Frame& out)
{
  // The origin is worked out before out is written, because out may be a or b.
  float p[3];
  vec_frame(a.p, b, p);
  mat_mul(a.m, b.m, out.m);
  for (int i = 0; i < 3; i++)
    out.p[i] = p[i];
}

void mat_copy(const Mat from, Mat to)
{
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 3; c++)
      to[r][c] = from[r][c];
}

void mat_identity(Mat m)
{
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 3; c++)
      m[r][c] = r == c ? 1.0f : 0.0f;
}

void mat_rot_x(Mat m, float angle)
{
  RotRows(m, 1, 2, angle);
}
void mat_rot_y(Mat m, float angle)
{
  // The order 2, 0 keeps the cycle of axes and so the sign: a quarter turn of the identity makes
  // row 2 (1, 0, 0) and row 0 (0, 0, -1).
  RotRows(m, 2, 0, angle);
}
void mat_rot_z(Mat m, float angle)
{
  RotRows(m, 0, 1, angle);
}

void mat_euler(Mat m, float x, float y, float z)
{
  // Whatever m held is lost. Each turn mixes the rows left by the one before, so the order y, x, z
  // matters and must agree with quat_euler.
  mat_identity(m);
  if (y != 0)
    mat_rot_y(m, y);
  if (x != 0)
    mat_rot_x(m, x);
  if (z != 0)
    mat_rot_z(m, z);
}

Quat quat_euler(float x, float y, float z)
{
  auto Tiny = [](float a) { return libc::fabsf(a) < 1e-7f ? 0.0f : a; };
  x = Tiny(x);
  y = Tiny(y);
  z = Tiny(z);
  // The rows of the matrix are the turned axes: the turn is qy qx qz.
  const Quat qx{libc::cosf(x / 2), libc::sinf(x / 2), 0, 0};
  const Quat qy{libc::cosf(y / 2), 0, libc::sinf(y / 2), 0};
  const Quat qz{libc::cosf(z / 2), 0, 0, libc::sinf(z / 2)};
  return QuatMul(QuatMul(qy, qx), qz);
}

void normalise_fast(Vec v)
{
  // The length is approximated by estimate, so the result is only about 1 long. A zero vector is
  // left as it is.
  float length = estimate(estimate(v[0], v[2]), v[1]);
  const float k = length > 0 ? 1.0f / length : 1.0f;
  for (int i = 0; i < 3; i++)
    v[i] *= k;
}

void normalise_safe(Vec v)
{
  float squared = 0;
  // Tiny components are left out of the length but still scaled: (0.0005, 3, 4) has length 5 and
  // becomes (0.0001, 0.6, 0.8). If none counts, v is unchanged.
  for (int i = 0; i < 3; i++)
    if (Finite(v[i]) && libc::fabsf(v[i]) > 0.001f)
      squared += v[i] * v[i];
  if (!Finite(squared) || squared <= 1e-10f)
    return;
  const float k = 1.0f / libc::sqrtf(squared);
  for (int i = 0; i < 3; i++)
    v[i] *= k;
}

void cross(const Vec a, const Vec b, Vec out)
{
  const float t[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                      a[0] * b[1] - a[1] * b[0]};
  for (int i = 0; i < 3; i++)
    out[i] = t[i];
}

void orthonormalise(Mat m)
{
  normalise_safe(m[0]);
  normalise_safe(m[2]);
  // Row 1 is rebuilt from the other two, its old value unused; the order 2, 0 gives a right-handed
  // set.
  cross(m[2], m[0], m[1]);
}

float sanitise(float x)
{
  // This must come first: NaN fails every comparison below and would pass through. Infinities
  // become 0, not the limit of 1e6.
  if (!Finite(x))
    return 0;
  if (x > 1e6f)
    return 1e6f;
  if (x < -1e6f)
    return -1e6f;
  if (libc::fabsf(x) < 0.0001f)
    return 0;
  return x;
}

float triple(const Vec a, const Vec b, const Vec c)
{
  float t[3];
  cross(b, c, t);
  return dot(a, t);
}

int32_t q14_length(const int16_t v[3])
{
  // Doubles, because three squares of 32768 add up to more than 32 bits signed can hold.
  const double x = v[0], y = v[1], z = v[2];
  return int32_t(libc::sqrt(x * x + y * y + z * z));
}

void q14_normalise(int16_t v[3])
{
  const int32_t length = q14_length(v);
  if (length == 0)
    return;
  // (3, 4, 0) has length 5 and becomes (9830, 13107, 0), the fractions cut off.
  for (int i = 0; i < 3; i++)
    v[i] = int16_t(int32_t(v[i]) * 16384 / length);
}

void q14_cross(const int16_t a[3], const int16_t b[3], int16_t out[3])
{
  // A product of two such numbers has 28 fraction bits; the shift brings it back to 14.
  const int32_t t[3] = {
      (int32_t(a[1]) * b[2] - int32_t(a[2]) * b[1]) >> 14,
      (int32_t(a[2]) * b[0] - int32_t(a[0]) * b[2]) >> 14,
      (int32_t(a[0]) * b[1] - int32_t(a[1]) * b[0]) >> 14,
  };
  for (int i = 0; i < 3; i++)
    out[i] = int16_t(t[i]);
}

void heading_pitch(const Vec v, float& heading, float& pitch)
{
  heading = libc::atan2f(v[0], v[2]);
  pitch = libc::atan2f(v[1], estimate(v[0], v[2]));
}

void axes_fwd(const Vec v, Vec out)
{
  // axes_back undoes this: (1, 2, 3) becomes (2, -3, 1) and returns as (1, 2, 3).
  const float t[3] = {v[1], -v[2], v[0]};
  for (int i = 0; i < 3; i++)
    out[i] = t[i];
}
void axes_fwd(Vec v)
{
  axes_fwd(v, v);
}
void axes_back(const Vec v, Vec out)
{
  const float t[3] = {v[2], v[0], -v[1]};
  for (int i = 0; i < 3; i++)
    out[i] = t[i];
}
void axes_back(Vec v)
{
  axes_back(v, v);
}

void axes_fwd_mat(const Mat m, Mat out)
{
  // Rows and columns are both reordered, so turning a converted vector by this matrix equals
  // converting the turned vector.
  const float t[3][3] = {
      {m[1][1], -m[1][2], m[1][0]}, {-m[2][1], m[2][2], -m[2][0]}, {m[0][1], -m[0][2], m[0][0]}};
  mat_copy(t, out);
}

void axes_back_mat(const Mat m, Mat out)
{
  const float t[3][3] = {
      {m[2][2], m[2][0], -m[2][1]}, {m[0][2], m[0][0], -m[0][1]}, {-m[1][2], -m[1][0], m[1][1]}};
  mat_copy(t, out);
}

int32_t mul14_sum(int16_t a, int16_t b, int16_t c, int16_t d)
{
  // (a b + c d) 4 >> 16 as >> 14: the sum of two products of -32768 needs 32 bits already.
  const uint32_t sum = uint32_t(int32_t(a) * b) + uint32_t(int32_t(c) * d);
  return int32_t(sum) >> 14;
}

int32_t scale14(int16_t a, int32_t b)
{
  // The float keeps 24 significant bits, so a large b loses its lowest ones.
  return int32_t(float(a) / 16384.0f * float(b));
}

int32_t idiv(int32_t a, int32_t b)
{
  // INT32_MIN / -1 does not fit in 32 bits, so a is returned; dividing by 0 gives 0.
  if (b == 0 || (b == -1 && a == INT32_MIN))
    return b == 0 ? 0 : a;
  return a / b;
}

uint32_t udiv16(uint32_t a, uint16_t b)
{
  return b ? a / b : 0;
}

void copy_m16(const int16_t from[3][3], int16_t to[3][3])
{
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 3; c++)
      to[r][c] = from[r][c];
}

void copy_m32(const int32_t from[3][3], int32_t to[3][3])
{
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 3; c++)
      to[r][c] = from[r][c];
}

uint32_t swap_halves(uint32_t w)
{
  return (w << 16) | (w >> 16);
}
} // namespace eng
