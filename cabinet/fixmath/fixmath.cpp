// fixmath.cpp -- the integer angle tables and fixed-point helpers.
#include "cabinet/fixmath/fixmath.h"

#include "cabinet/libc/cab_math.h"

namespace fx
{
namespace
{
// Looks up sines and inverse functions in three tables of 256 steps, and multiplies, rotates and
// transforms fixed-point values. Build fills the tables once, and each function that reads them
// calls it first. An angle or ratio is split into an index and a remainder, the remainder blends
// two neighbouring entries, and symmetry supplies the other quadrants. The integer matrix code
// rests on mul14 and mul30.
int16_t s_sine[257];
int16_t s_asine[257];
uint16_t s_atan[257];
bool s_built = false;

double RoundHalfAway(double x)
{
  return x < 0 ? -libc::floor(-x + 0.5) : libc::floor(x + 0.5);
}

void Build()
{
  if (s_built)
    return;
  for (int i = 0; i <= 256; i++)
  {
    s_sine[i] = int16_t(RoundHalfAway(16384.0 * libc::sin(double(i) * (libc::PI / 2) / 256.0)));
    s_asine[i] =
        int16_t(RoundHalfAway(libc::asin(-1.0 + 2.0 * double(i) / 256.0) * 32768.0 / libc::PI));
    s_atan[i] = uint16_t(RoundHalfAway(8192.0 * (4.0 / libc::PI) * libc::atan(double(i) / 256.0)));
  }
  s_built = true;
}

// A float's integer part, held to the int32 range (the conversion's own result past it
// differs between the two builds' processors).
int32_t TruncSat(float x)
{
  // Written negated so that NaN lands here too and comes back as 0.
  if (!(x > -2147483648.0f))
    return x != x ? 0 : INT32_MIN;
  if (x >= 2147483648.0f)
    return INT32_MAX;
  return int32_t(x);
}

// Between two entries: the difference times f / one, rounded toward zero.
int32_t Lerp(int32_t a, int32_t b, int32_t f, int32_t one)
{
  return a + (b - a) * f / one;
}
} // namespace

void tables_init()
{
  Build();
}
const int16_t* sine_table()
{
  Build();
  return s_sine;
}
const int16_t* asine_table()
{
  Build();
  return s_asine;
}
const uint16_t* atan_table()
{
  Build();
  return s_atan;
}

// The shift rounds down, so -1 times 1 gives -1. -32768 squared gives 65536, more than an int16
// holds.
int32_t mul14(int16_t a, int16_t b)
{
  // (a b 4) >> 16 without the 32-bit overflow of -32768 squared times 4.
  return (int32_t(a) * int32_t(b)) >> 14;
}

// The divisor is a little above 2^30, so 1.0 times 1.0 comes out about 0.02 percent under 1.0.
int32_t mul30(int32_t a, int32_t b)
{
  return TruncSat(float(a) * float(b) / 1.074e9f);
}

int32_t muldiv(int32_t a, int32_t b, int32_t c)
{
  if (c == 0)
    return 0;
  return TruncSat(float(a) * float(b) / float(c));
}

uint32_t isqrt(uint32_t n)
{
  // In double: a float rounds 0xFFFFFFFF up to 2^32, whose root is 65536.
  return uint32_t(libc::sqrt(double(n)));
}

int16_t sin16(uint16_t angle)
{
  Build();
  // Bit 0 of the quadrant mirrors the angle, bit 1 negates the result.
  const int quadrant = angle >> 14;
  int32_t x = angle & 0x3FFF;
  if (quadrant & 1)
    x = 0x4000 - x;
  // A mirrored 0x4000 gives index 256 with f 0, and the missing entry 257 must then stay unread.
  // Angle 32 lies halfway between entries 0 and 101 and gives 50.
  const int32_t i = x >> 6, f = x & 63;
  const int32_t v = f ? Lerp(s_sine[i], s_sine[i + 1], f, 64) : s_sine[i];
  return int16_t(quadrant & 2 ? -v : v);
}

int16_t cos16(uint16_t angle)
{
  return sin16(uint16_t(angle + 0x4000));
}

void sincos16(uint16_t angle, int16_t& s, int16_t& c)
{
  s = sin16(angle);
  c = cos16(angle);
}

int16_t sin32(uint32_t angle)
{
  Build();
  const uint32_t quadrant = angle >> 30;
  uint32_t x = angle & 0x3FFFFFFF;
  if (quadrant & 1)
    x = 0x40000000 - x;
  const uint32_t i = x >> 22;
  const int32_t f = int32_t(x & 0x3FFFFF);
  int32_t v = s_sine[i];
  if (f)
    v += muldiv(s_sine[i + 1] - s_sine[i], f, 0x400000);
  return int16_t(quadrant & 2 ? -v : v);
}

int16_t cos32(uint32_t angle)
{
  return sin32(angle + 0x40000000u);
}

int16_t acos32(uint32_t value)
{
  Build();
  // The mask keeps the index at 255 or less, so i + 1 always exists. Value 0 gives 0x4000,
  // 0x20000000 gives 0.
  const uint32_t i = (value >> 22) & 0xFF;
  const int32_t f = int32_t(value & 0x3FFFFF);
  const int32_t v = s_asine[i] + muldiv(s_asine[i + 1] - s_asine[i], f, 0x400000);
  return int16_t(-v);
}

uint16_t atan_ratio(uint32_t ratio)
{
  Build();
  ratio &= 0xFFFF;
  // A ratio of 1.0 would need entry 257, so 45 degrees is returned directly. Below it, 0x4000
  // reads entry 128 and gives 4836.
  if (ratio & 0x8000)
    return 0x2000;
  const int32_t i = int32_t(ratio >> 7), f = int32_t(ratio & 127);
  return uint16_t(Lerp(s_atan[i], s_atan[i + 1], f, 128));
}

uint16_t atan2u(uint16_t x, uint16_t y)
{
  if (x == 0 && y == 0)
    return 0;
  // Dividing the smaller by the larger keeps the ratio at 1.0 or less and the divisor above 0: (1,
  // 2) gives 0x4000 - 4836 = 11548.
  if (y < x)
    return atan_ratio((uint32_t(y) << 15) / x);
  return uint16_t(0x4000 - atan_ratio((uint32_t(x) << 15) / y));
}

uint16_t atan2s(int16_t x, int16_t y)
{
  // Negated in 32 bits, so -32768 becomes 32768. For (-1, -1) the angle goes 0x2000, 0x6000,
  // 0xA000.
  const uint16_t ax = uint16_t(x < 0 ? -int32_t(x) : x), ay = uint16_t(y < 0 ? -int32_t(y) : y);
  uint16_t a = atan2u(ax, ay);
  if (x < 0)
    a = uint16_t(0x8000 - a);
  if (y < 0)
    a = uint16_t(-a);
  return a;
}

uint32_t atan2u_long(uint16_t x, uint16_t y)
{
  return uint32_t(atan2u(x, y)) << 16;
}

uint32_t atan_ratio_long(int32_t ratio)
{
  Build();
  if (ratio < 0)
    return 0x20000000;
  const int32_t i = (ratio >> 23) & 0xFF, f = (ratio >> 16) & 0x7F;
  return uint32_t(Lerp(s_atan[i], s_atan[i + 1], f, 128)) << 16;
}

namespace
{
// The two elements (p, q) of each row: p' = p c - q s, q' = q c + p s.
void Rot14(Mat14 m, int p, int q, int16_t s, int16_t c)
{
  for (int r = 0; r < 3; r++)
  {
    // Both old values are taken before either is overwritten. Sine 1.0 with cosine 0 turns (p, q)
    // into (-q, p).
    const int16_t a = m[r][p], b = m[r][q];
    m[r][p] = int16_t(mul14(a, c) - mul14(b, s));
    m[r][q] = int16_t(mul14(b, c) + mul14(a, s));
  }
}
void Rot30(Mat30 m, int p, int q, int32_t s, int32_t c)
{
  for (int r = 0; r < 3; r++)
  {
    const int32_t a = m[r][p], b = m[r][q];
    // Unsigned, so a result past the int32 range wraps; signed overflow would be undefined.
    m[r][p] = int32_t(uint32_t(mul30(a, c)) - uint32_t(mul30(b, s)));
    m[r][q] = int32_t(uint32_t(mul30(b, c)) + uint32_t(mul30(a, s)));
  }
}
} // namespace

void rot14_x(Mat14 m, int16_t s, int16_t c)
{
  Rot14(m, 1, 2, s, c);
}
void rot14_y(Mat14 m, int16_t s, int16_t c)
{
  // The pair is 2, 0 and not 0, 2: swapping them would reverse the turn.
  Rot14(m, 2, 0, s, c);
}
void rot14_z(Mat14 m, int16_t s, int16_t c)
{
  Rot14(m, 0, 1, s, c);
}
void rot30_x(Mat30 m, int32_t s, int32_t c)
{
  Rot30(m, 1, 2, s, c);
}
void rot30_y(Mat30 m, int32_t s, int32_t c)
{
  Rot30(m, 2, 0, s, c);
}
void rot30_z(Mat30 m, int32_t s, int32_t c)
{
  Rot30(m, 0, 1, s, c);
}

void widen14(const Mat14 in, Mat30 out)
{
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 3; c++)
      out[r][c] = int32_t(uint32_t(int32_t(in[r][c])) << 16);
}

void vec30_mat(const int32_t v[3], const Mat30 m, int32_t out[3])
{
  // The temporary lets out be the same array as v.
  int32_t t[3];
  for (int i = 0; i < 3; i++)
    t[i] = int32_t(uint32_t(mul30(v[0], m[0][i])) + uint32_t(mul30(v[1], m[1][i])) +
                   uint32_t(mul30(v[2], m[2][i])));
  for (int i = 0; i < 3; i++)
    out[i] = t[i];
}

void vecf_mat(const float v[3], const float m[3][3], float out[3])
{
  float t[3];
  // Uses the rows of m, where vec30_mat uses its columns.
  for (int i = 0; i < 3; i++)
    t[i] = v[0] * m[i][0] + v[1] * m[i][1] + v[2] * m[i][2];
  for (int i = 0; i < 3; i++)
    out[i] = t[i];
}

void bytecopy(const void* from, void* to, uint32_t count)
{
  const uint8_t* s = static_cast<const uint8_t*>(from);
  uint8_t* d = static_cast<uint8_t*>(to);
  // Copies upward, so overlapping ranges come out right only when to is not above from.
  for (uint32_t i = 0; i < count; i++)
    d[i] = s[i];
}
} // namespace fx
