// fixmath_test.cpp -- the integer angle tables against their formulas and the fixed-point
// helpers' edge cases.
#include <gtest/gtest.h>

#include <cmath>

#include "cabinet/fixmath/fixmath.h"

namespace
{
TEST(FixMath, TablesFollowTheirFormulas)
{
  const int16_t* sine = fx::sine_table();
  const int16_t* asine = fx::asine_table();
  const uint16_t* atan = fx::atan_table();
  for (int i = 0; i <= 256; i++)
  {
    EXPECT_EQ(sine[i], std::lround(16384 * std::sin(i * M_PI / 2 / 256))) << i;
    EXPECT_EQ(asine[i], std::lround(std::asin(-1 + 2.0 * i / 256) * 32768 / M_PI)) << i;
    EXPECT_EQ(atan[i], std::lround(0x2000 * (4 / M_PI) * std::atan(i / 256.0))) << i;
  }
  EXPECT_EQ(sine[256], 16384);
  EXPECT_EQ(asine[0], -16384);
  EXPECT_EQ(asine[256], 16384);
  EXPECT_EQ(atan[256], 8192);
}

TEST(FixMath, ShortAndLongSines)
{
  struct Case
  {
    uint16_t angle;
    int16_t sine;
  };
  // The quadrant ends, and between entries: 0x0020 is half-way from entry 0 (0) to entry 1.
  const Case cases[] = {{0x0000, 0},     {0x4000, 16384}, {0x8000, 0},      {0xC000, -16384},
                        {0x2000, 11585}, {0x6000, 11585}, {0xA000, -11585}, {0xE000, -11585},
                        {0x0020, 50},    {0x3FFF, 16384}};
  for (const Case& c : cases)
  {
    EXPECT_EQ(fx::sin16(c.angle), c.sine) << std::hex << c.angle;
    // The long angle with the same top 16 bits lands on the same value.
    EXPECT_EQ(fx::sin32(uint32_t(c.angle) << 16), c.sine) << std::hex << c.angle;
  }
  // Within one turn the interpolation stays within one step of the true sine.
  for (uint32_t a = 0; a < 0x10000; a += 37)
  {
    const double want = 16384 * std::sin(a * 2 * M_PI / 65536);
    EXPECT_NEAR(fx::sin16(uint16_t(a)), want, 2.0) << a;
    EXPECT_NEAR(fx::cos16(uint16_t(a)), 16384 * std::cos(a * 2 * M_PI / 65536), 2.0) << a;
  }
  int16_t s, c;
  fx::sincos16(0x4000, s, c);
  EXPECT_EQ(s, 16384);
  EXPECT_EQ(c, 0);
  EXPECT_EQ(fx::cos32(0), 16384);
  EXPECT_EQ(fx::acos32(0), 16384);      // entry 0, -16384, negated
  EXPECT_EQ(fx::acos32(128u << 22), 0); // entry 128: asin(0)
}

TEST(FixMath, Arctangents)
{
  EXPECT_EQ(fx::atan2u(0, 0), 0);
  EXPECT_EQ(fx::atan2u(100, 0), 0);
  EXPECT_EQ(fx::atan2u(0, 100), 0x4000);
  EXPECT_EQ(fx::atan2u(100, 100), 0x2000);
  EXPECT_EQ(fx::atan_ratio(0x8000), 0x2000);
  EXPECT_EQ(fx::atan_ratio(0xFFFF), 0x2000);
  EXPECT_EQ(fx::atan2u_long(100, 100), 0x20000000u);
  EXPECT_EQ(fx::atan_ratio_long(-1), 0x20000000u);
  EXPECT_EQ(fx::atan_ratio_long(0), 0u);
  // The signed form puts each quadrant's result in place.
  struct Case
  {
    int16_t x, y;
    uint16_t angle;
  };
  const Case cases[] = {{100, 100, 0x2000},  {-100, 100, 0x6000}, {-100, -100, 0xA000},
                        {100, -100, 0xE000}, {-50, 0, 0x8000},    {0, -50, 0xC000}};
  for (const Case& c : cases)
    EXPECT_EQ(fx::atan2s(c.x, c.y), c.angle) << c.x << "," << c.y;
  for (int y = 0; y < 1000; y += 13)
  {
    const double want = std::atan2(y, 999) * 32768 / M_PI;
    EXPECT_NEAR(fx::atan2u(999, uint16_t(y)), want, 2.0) << y;
  }
}

TEST(FixMath, MultipliesAndRoot)
{
  EXPECT_EQ(fx::mul14(16384, 16384), 16384);
  EXPECT_EQ(fx::mul14(-16384, 8192), -8192);
  EXPECT_EQ(fx::mul14(-32768, -32768), 65536); // needs more than 16 bits, and 32 for the x4
  EXPECT_EQ(fx::muldiv(10, 20, 0), 0);
  EXPECT_EQ(fx::muldiv(1000, 1000, 3), 333333);
  EXPECT_EQ(fx::muldiv(-7, 1, 2), -3);                // truncated toward zero
  EXPECT_EQ(fx::mul30(1 << 30, 1 << 30), 1073483712); // 1.074e9, not 2^30, is the scale
  EXPECT_EQ(fx::mul30(0x7FFFFFFF, 0x7FFFFFFF), INT32_MAX);
  EXPECT_EQ(fx::isqrt(0xFFFFFFFFu), 65535u);
  EXPECT_EQ(fx::isqrt(0xFFFE0001u), 65535u);
  EXPECT_EQ(fx::isqrt(0xFFFE0000u), 65534u);
  EXPECT_EQ(fx::isqrt(0), 0u);
  EXPECT_EQ(fx::isqrt(99), 9u);
}

TEST(FixMath, RotationsAndProducts)
{
  // A quarter turn about z takes row 0 (x) to y and row 1 (y) to -x.
  fx::Mat14 m = {{16384, 0, 0}, {0, 16384, 0}, {0, 0, 16384}};
  fx::rot14_z(m, 16384, 0);
  const fx::Mat14 z = {{0, 16384, 0}, {-16384, 0, 0}, {0, 0, 16384}};
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 3; c++)
      EXPECT_EQ(m[r][c], z[r][c]) << r << c;
  fx::rot14_x(m, 16384, 0);
  EXPECT_EQ(m[0][1], 0);
  EXPECT_EQ(m[0][2], 16384);
  fx::rot14_y(m, 0, 16384); // no turn
  EXPECT_EQ(m[0][2], 16384);

  fx::Mat30 w;
  fx::widen14(m, w);
  EXPECT_EQ(w[0][2], 16384 << 16);
  fx::Mat30 id = {{1 << 30, 0, 0}, {0, 1 << 30, 0}, {0, 0, 1 << 30}};
  fx::rot30_z(id, 1 << 30, 0);
  EXPECT_EQ(id[0][0], 0);
  EXPECT_EQ(id[0][1], 1073483712);
  const int32_t v[3] = {1 << 30, 0, 0};
  int32_t out[3];
  const fx::Mat30 swap = {{0, 1 << 30, 0}, {1 << 30, 0, 0}, {0, 0, 1 << 30}};
  fx::vec30_mat(v, swap, out);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 1073483712);

  const float fv[3] = {1, 2, 3};
  const float fm[3][3] = {{1, 0, 0}, {0, 0, 1}, {1, 1, 1}};
  float fo[3];
  fx::vecf_mat(fv, fm, fo);
  EXPECT_EQ(fo[0], 1);
  EXPECT_EQ(fo[1], 3);
  EXPECT_EQ(fo[2], 6);

  char from[5] = "abcd", to[5] = {};
  fx::bytecopy(from, to, 4);
  EXPECT_STREQ(to, "abcd");
}
} // namespace
