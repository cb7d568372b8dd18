// cab_math_test.cpp -- the image's maths library against the host's, in the host's rounding
// and in the board's (toward zero, denormals flushed), and its argument errors.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "cabinet/libc/cab_math.h"

namespace
{
// Compares the libc maths functions with the host's over a table of arguments, then checks what
// they return and report for arguments they refuse. Each row pairs two functions of one argument
// with inputs for both; ExpectClose walks one row. The first test walks the whole table twice, the
// second time with the SSE control register changed, and then restores it. Two-argument functions
// have their own pairs. The error test installs a hook that records into s_reported, and clears it
// at the end.
struct Fn
{
  const char* name;
  double (*ours)(double);
  double (*host)(double);
  // Keep these inside the function's domain: outside it the host gives NaN or an infinity where
  // ours gives 0, and EXPECT_NEAR would fail.
  std::vector<double> args;
};

// Arguments across each function's range, its reduction boundaries and its ends.
const std::vector<double> ANGLES = {0,          1e-9,       0.1,        0.5,        0.7853981,
                                    0.7853982,  1,          1.5707963,  1.5707964,  2,
                                    3.14159265, 3.14159266, 4.71238898, 6.28318530, 10,
                                    -0.3,       -2.5,       -100.25,    1000.5,     123456.789};

std::vector<Fn> Functions()
{
  // floor's 4503599627370497 is 2^52 + 1, where doubles have no fraction bits left, so it must
  // come back unchanged.
  return {
      {"sin", libc::sin, ::sin, ANGLES},
      {"cos", libc::cos, ::cos, ANGLES},
      {"tan", libc::tan, ::tan, {0, 0.1, 0.7, 1.2, -1.4, 3, 100}},
      {"atan",
       libc::atan,
       ::atan,
       {0, 1e-6, 0.2, 0.2679, 0.27, 0.99, 1, 1.01, 3.7, -12, 1e10, -1e300}},
      {"asin", libc::asin, ::asin, {0, 0.2, 0.5, 0.51, 0.9, 0.999999, 1, -0.75, -1}},
      {"acos", libc::acos, ::acos, {0, 0.2, 0.5, 0.9, 0.999999, 1, -0.75, -0.999999, -1}},
      {"exp", libc::exp, ::exp, {0, 1e-8, 0.3466, 1, -1, 10, -20, 88.7, 700, -700}},
      {"log", libc::log, ::log, {1, 1.4142, 1.4143, 2, 0.5, 10, 1e-300, 1e300, 0.999999, 7.25}},
      {"log10", libc::log10, ::log10, {1, 10, 1000, 0.01, 3}},
      {"sqrt", libc::sqrt, ::sqrt, {0, 1, 2, 0.25, 1e-300, 1e300, 4294967295.0}},
      {"floor",
       libc::floor,
       ::floor,
       {0, 0.5, -0.5, 1, -1, 2.75, -2.75, 4503599627370497.0, 1e300}},
      {"ceil", libc::ceil, ::ceil, {0, 0.5, -0.5, 1, -1, 2.75, -2.75, 1048576.5}},
  };
}

void ExpectClose(const Fn& f, const std::string& mode)
{
  for (double x : f.args)
  {
    const double want = f.host(x), got = f.ours(x);
    // A few units in the last place, or absolute near a zero of the function.
    const double tolerance = std::max(std::fabs(want) * 8e-16, 4e-16);
    // The two bounds meet at |want| = 0.5: exp(10), about 22026, may differ by 1.8e-11, sin(0) by
    // 4e-16.
    EXPECT_NEAR(got, want, tolerance) << f.name << "(" << x << ") " << mode;
  }
}

TEST(CabMath, AgreesWithTheHostInBothRoundingModes)
{
  for (const Fn& f : Functions())
    ExpectClose(f, "to nearest");
  const unsigned saved = __builtin_ia32_stmxcsr();
  __builtin_ia32_ldmxcsr(0x1F80 | 0x6000 | 0x8040); // toward zero, flush and treat as zero
  for (const Fn& f : Functions())
    ExpectClose(f, "toward zero");
  // The register belongs to the thread, so without this the tests that follow would run in the
  // board's mode.
  __builtin_ia32_ldmxcsr(saved);
}

TEST(CabMath, TwoArgumentForms)
{
  // Each pair is y, then x. The last one's quotient, 1e600, overflows a double, yet the angle is
  // still pi/2.
  const double pairs[][2] = {{1, 1}, {1, -1}, {-1, -1},  {-1, 1},   {0, 1},    {0, -1},
                             {1, 0}, {-1, 0}, {3, 1e-9}, {1e-9, 3}, {-2.5, 7}, {1e300, 1e-300}};
  for (const auto& p : pairs)
    EXPECT_NEAR(libc::atan2(p[0], p[1]), ::atan2(p[0], p[1]), 1e-15)
        << "atan2(" << p[0] << ", " << p[1] << ")";
  const double powers[][2] = {{2, 10},         {2, -2}, {-2, 3}, {-2, 4},  {9, 0.5},    {10, -300},
                              {1.0001, 10000}, {0, 2},  {7, 0},  {-8, 65}, {0.5, 100.5}};
  for (const auto& p : powers)
  {
    const double want = ::pow(p[0], p[1]);
    // The tolerance is purely relative, so pow(0, 2) must be exactly 0.
    EXPECT_NEAR(libc::pow(p[0], p[1]), want, std::fabs(want) * 1e-13)
        << "pow(" << p[0] << ", " << p[1] << ")";
  }
  EXPECT_DOUBLE_EQ(libc::fmod(7.5, 2), 1.5);
  EXPECT_DOUBLE_EQ(libc::fmod(-7.5, 2), -1.5);
  // The quotient, about 3.3e19, does not fit 64 bits, yet the remainder is exact: 1.
  EXPECT_DOUBLE_EQ(libc::fmod(1e20, 3), ::fmod(1e20, 3));
  EXPECT_FLOAT_EQ(libc::sqrtf(2.0f), ::sqrtf(2.0f));
}

struct Reported
{
  std::string function;
  double arg;
  libc::MathErr kind;
  int count = 0;
};
Reported s_reported;

TEST(CabMath, ArgumentErrorsGoToTheHookAndGiveZero)
{
  libc::math_set_hook(
      [](const char* function, double arg, libc::MathErr kind) {
        // The old count is read before the assignment replaces the record, so it runs on across
        // cases.
        s_reported = {function, arg, kind, s_reported.count + 1};
      });
  struct Case
  {
    std::function<double()> call;
    const char* function;
    double arg;
    libc::MathErr kind;
  };
  const Case cases[] = {
      {[] { return libc::sqrt(-1); }, "sqrt", -1, libc::MATH_DOMAIN},
      {[] { return libc::log(0); }, "log", 0, libc::MATH_SING},
      {[] { return libc::log(-2); }, "log", -2, libc::MATH_DOMAIN},
      {[] { return libc::log10(0); }, "log10", 0, libc::MATH_SING},
      {[] { return libc::asin(1.5); }, "asin", 1.5, libc::MATH_DOMAIN},
      {[] { return libc::acos(-1.0000001); }, "acos", -1.0000001, libc::MATH_DOMAIN},
      {[] { return libc::pow(-2, 0.5); }, "pow", -2, libc::MATH_DOMAIN},
      {[] { return libc::pow(0, -1); }, "pow", 0, libc::MATH_SING},
      {[] { return libc::atan2(0, 0); }, "atan2", 0, libc::MATH_DOMAIN},
      {[] { return libc::fmod(1, 0); }, "fmod", 1, libc::MATH_DOMAIN},
  };
  for (const Case& c : cases)
  {
    const int before = s_reported.count;
    EXPECT_EQ(c.call(), 0.0) << c.function;
    EXPECT_EQ(s_reported.count, before + 1) << c.function;
    EXPECT_EQ(s_reported.function, c.function);
    // Two-argument functions report their first argument: pow(-2, 0.5) gives -2 and fmod(1, 0)
    // gives 1.
    EXPECT_EQ(s_reported.arg, c.arg) << c.function;
    EXPECT_EQ(s_reported.kind, c.kind) << c.function;
  }
  // Inside the domain nothing is reported.
  const int before = s_reported.count;
  libc::sqrt(0);
  libc::asin(-1);
  // A negative base is in the domain when the exponent is whole.
  libc::pow(-2, 2);
  // A denormal, but above zero, so not the singularity that log(0) reports.
  libc::log(1e-310);
  EXPECT_EQ(s_reported.count, before);
  libc::math_set_hook(nullptr);
  // With no hook set, the error still gives 0.
  EXPECT_EQ(libc::sqrt(-4), 0.0);
}
} // namespace
