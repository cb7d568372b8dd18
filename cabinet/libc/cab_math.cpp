// cab_math.cpp -- the maths library. Reductions are done in two parts of the constant so
// that the polynomials see an accurate remainder; the polynomials are the usual minimax and
// series forms. Integer parts are taken from the bits, never by adding 2^52 (which depends
// on the rounding mode), and no 64-bit integer arithmetic is used (the board's image has no
// helpers for most of it).
#include "cabinet/libc/cab_math.h"

#include <cstdint>

namespace libc
{
namespace
{
MathErrHook s_hook = nullptr;

double Error(const char* function, double arg, MathErr kind)
{
  if (s_hook)
    s_hook(function, arg, kind);
  return 0;
}

struct Words
{
  uint32_t lo, hi;
};
Words Split(double x)
{
  Words w;
  __builtin_memcpy(&w, &x, sizeof w);
  return w;
}
double Join(uint32_t hi, uint32_t lo)
{
  const Words w{lo, hi};
  double x;
  __builtin_memcpy(&x, &w, sizeof x);
  return x;
}
bool IsNan(double x)
{
  return x != x;
}
bool IsInf(double x)
{
  return x - x != x - x && !IsNan(x);
}

// 2^k for k in -1022..1023.
double Pow2(int k)
{
  return Join(uint32_t(k + 1023) << 20, 0);
}

// x = m 2^e with m in [1, 2) for a positive normal x.
double Frexp(double x, int& e)
{
  const Words w = Split(x);
  e = int((w.hi >> 20) & 0x7FF) - 1023;
  return Join((w.hi & 0x000FFFFF) | 0x3FF00000, w.lo);
}

constexpr double PIO2_HI = 1.57079632673412561417e+00; // the first 33 bits of pi/2
constexpr double PIO2_LO = 6.07710050650619224932e-11;
constexpr double PIO2 = 1.57079632679489661923;
constexpr double PIO6 = 0.52359877559829887308;
constexpr double INV_PIO2 = 6.36619772367581382433e-01;
constexpr double LN2_HI = 6.93147180369123816490e-01;
constexpr double LN2_LO = 1.90821492927058770002e-10;
constexpr double INV_LN2 = 1.44269504088896338700e+00;
constexpr double SQRT3 = 1.73205080756887729353;

// sin and cos of |r| <= pi/4.
double KernelSin(double r)
{
  const double z = r * r;
  return r +
         r * z *
             (-1.66666666666666324348e-01 +
              z * (8.33333333332248946124e-03 +
                   z * (-1.98412698298579493134e-04 +
                        z * (2.75573137070700676789e-06 +
                             z * (-2.50507602534068634195e-08 + z * 1.58969099521155010221e-10)))));
}
double KernelCos(double r)
{
  const double z = r * r;
  return 1.0 - 0.5 * z +
         z * z *
             (4.16666666666666019037e-02 +
              z * (-1.38888888888741095749e-03 +
                   z * (2.48015872894767294178e-05 +
                        z * (-2.75573143513906633035e-07 +
                             z * (2.08757232129817482790e-09 + z * -1.13596475577881948265e-11)))));
}

// x = k pi/2 + r, |r| <= about pi/4; k modulo 4. Beyond 2^30 the remainder loses its meaning
// (the game never turns that far), but it stays finite.
int Reduce(double x, double& r)
{
  double kf = x * INV_PIO2;
  kf = kf < 0 ? trunc(kf - 0.5) : trunc(kf + 0.5);
  if (fabs(kf) < 1073741824.0)
  {
    r = (x - kf * PIO2_HI) - kf * PIO2_LO;
    return int(kf) & 3;
  }
  r = fmod(x, 4 * PIO2);
  return Reduce(r, r);
}

// atan of 0 <= t <= 1.
double KernelAtan(double t)
{
  double base = 0;
  if (t > 0.26794919243112270647) // tan(pi/12)
  {
    t = (t * SQRT3 - 1) / (SQRT3 + t);
    base = PIO6;
  }
  // The odd series: |t| <= tan(pi/12) makes each term 14 times smaller than the last.
  const double z = t * t;
  double sum = 0;
  for (int n = 29; n >= 3; n -= 2)
    sum = (n % 4 == 1 ? 1.0 : -1.0) / double(n) + z * sum;
  return base + (t + t * z * sum);
}
} // namespace

void math_set_hook(MathErrHook hook)
{
  s_hook = hook;
}

double fabs(double x)
{
  const Words w = Split(x);
  return Join(w.hi & 0x7FFFFFFF, w.lo);
}

double trunc(double x)
{
  Words w = Split(x);
  const int e = int((w.hi >> 20) & 0x7FF) - 1023;
  if (e < 0)
    return Join(w.hi & 0x80000000, 0);
  if (e >= 52)
    return x;
  if (e < 20)
    return Join(w.hi & ~(0x000FFFFFu >> e), 0);
  return Join(w.hi, w.lo & ~(0xFFFFFFFFu >> (e - 20)));
}

double floor(double x)
{
  const double t = trunc(x);
  return x < 0 && t != x ? t - 1 : t;
}

double ceil(double x)
{
  const double t = trunc(x);
  return x > 0 && t != x ? t + 1 : t;
}

double fmod(double x, double y)
{
  if (y == 0 || IsInf(x) || IsNan(x) || IsNan(y))
    return Error("fmod", x, MATH_DOMAIN);
  if (IsInf(y))
    return x;
  const double ay = fabs(y);
  double r = fabs(x);
  // Long division by ay shifted: each step exact, so any ratio ends exact.
  while (r >= ay)
  {
    double d = ay;
    while (d * 2 <= r && !IsInf(d * 2))
      d *= 2;
    r -= d;
  }
  return x < 0 ? -r : r;
}

double sqrt(double x)
{
  if (x < 0)
    return Error("sqrt", x, MATH_DOMAIN);
  return __builtin_sqrt(x);
}

double sin(double x)
{
  if (IsNan(x) || IsInf(x))
    return Error("sin", x, MATH_DOMAIN);
  double r;
  switch (Reduce(x, r))
  {
  case 0:
    return KernelSin(r);
  case 1:
    return KernelCos(r);
  case 2:
    return -KernelSin(r);
  default:
    return -KernelCos(r);
  }
}

double cos(double x)
{
  if (IsNan(x) || IsInf(x))
    return Error("cos", x, MATH_DOMAIN);
  double r;
  switch (Reduce(x, r))
  {
  case 0:
    return KernelCos(r);
  case 1:
    return -KernelSin(r);
  case 2:
    return -KernelCos(r);
  default:
    return KernelSin(r);
  }
}

double tan(double x)
{
  if (IsNan(x) || IsInf(x))
    return Error("tan", x, MATH_DOMAIN);
  double r;
  const int k = Reduce(x, r);
  const double s = KernelSin(r), c = KernelCos(r);
  if (k & 1)
    return s == 0 ? Error("tan", x, MATH_SING) : -c / s;
  return s / c;
}

double atan(double x)
{
  if (IsNan(x))
    return Error("atan", x, MATH_DOMAIN);
  const double a = fabs(x);
  double r;
  if (IsInf(x))
    r = PIO2;
  else if (a > 1)
    r = PIO2 - KernelAtan(1 / a);
  else
    r = KernelAtan(a);
  return x < 0 ? -r : r;
}

double atan2(double y, double x)
{
  if (IsNan(x) || IsNan(y))
    return Error("atan2", y, MATH_DOMAIN);
  if (x == 0 && y == 0)
    return Error("atan2", y, MATH_DOMAIN);
  const double ax = fabs(x), ay = fabs(y);
  double r;
  if (ay <= ax)
    r = KernelAtan(IsInf(ay) ? 1 : ay / ax);
  else
    r = PIO2 - KernelAtan(IsInf(ax) ? 1 : ax / ay);
  if (x < 0)
    r = 2 * PIO2 - r;
  return y < 0 ? -r : r;
}

double asin(double x)
{
  const double a = fabs(x);
  if (!(a <= 1))
    return Error("asin", x, MATH_DOMAIN);
  double r;
  if (a == 1)
    r = PIO2;
  else if (a > 0.5)
    // Near 1 the root of (1 - a)(1 + a) keeps its digits where 1 - a^2 would not.
    r = PIO2 - 2 * KernelAtan(sqrt((1 - a) / (1 + a)));
  else
    r = atan(a / sqrt((1 - a) * (1 + a)));
  return x < 0 ? -r : r;
}

double acos(double x)
{
  if (!(fabs(x) <= 1))
    return Error("acos", x, MATH_DOMAIN);
  if (x == -1)
    return 2 * PIO2;
  // acos(x) = 2 atan(sqrt((1 - x) / (1 + x))), accurate at both ends.
  return 2 * atan(sqrt((1 - x) / (1 + x)));
}

double exp(double x)
{
  if (IsNan(x))
    return Error("exp", x, MATH_DOMAIN);
  if (x > 709.782712893383973096)
    return Join(0x7FF00000, 0); // beyond the largest double
  if (x < -745.13321910194110842)
    return 0;
  double kf = x * INV_LN2;
  kf = kf < 0 ? trunc(kf - 0.5) : trunc(kf + 0.5);
  const int k = int(kf);
  const double r = (x - kf * LN2_HI) - kf * LN2_LO;
  // |r| <= ln2 / 2: fourteen terms of the series.
  double sum = 1;
  for (int n = 14; n >= 1; n--)
    sum = 1 + r * sum / double(n);
  // 2^k in two steps where it leaves the normal range.
  if (k > 1023)
    return sum * Pow2(1023) * Pow2(k - 1023);
  if (k < -1022)
    return sum * Pow2(-1022) * Pow2(k + 1022 < -1022 ? -1022 : k + 1022);
  return sum * Pow2(k);
}

double log(double x)
{
  if (IsNan(x) || x < 0)
    return Error("log", x, MATH_DOMAIN);
  if (x == 0)
    return Error("log", x, MATH_SING);
  if (IsInf(x))
    return x;
  int e;
  double m;
  if (x < 2.2250738585072014e-308) // subnormal: bring into the normal range first
  {
    m = Frexp(x * 18014398509481984.0, e); // 2^54
    e -= 54;
  }
  else
    m = Frexp(x, e);
  if (m > 1.41421356237309504880)
  {
    m *= 0.5;
    e++;
  }
  // log(m) = 2 atanh(f) with f = (m - 1) / (m + 1), |f| <= 0.1716.
  const double f = (m - 1) / (m + 1), z = f * f;
  double sum = 0;
  for (int n = 25; n >= 3; n -= 2)
    sum = 1.0 / double(n) + z * sum;
  const double ed = double(e);
  return ed * LN2_HI + (2 * (f + f * z * sum) + ed * LN2_LO);
}

double log10(double x)
{
  if (IsNan(x) || x < 0)
    return Error("log10", x, MATH_DOMAIN);
  if (x == 0)
    return Error("log10", x, MATH_SING);
  return log(x) * 0.43429448190325182765;
}

double pow(double x, double y)
{
  if (y == 0 || x == 1)
    return 1;
  if (IsNan(x) || IsNan(y))
    return Error("pow", x, MATH_DOMAIN);
  const bool integer = trunc(y) == y;
  if (x == 0)
    return y > 0 ? 0 : Error("pow", x, MATH_SING);
  if (x < 0 && !integer)
    return Error("pow", x, MATH_DOMAIN);
  // A small integer power by squaring: exact where the product is.
  if (integer && fabs(y) <= 64)
  {
    int n = int(fabs(y));
    double base = x, result = 1;
    for (; n; n >>= 1, base *= base)
      if (n & 1)
        result *= base;
    return y < 0 ? 1 / result : result;
  }
  const double r = exp(y * log(fabs(x)));
  const bool odd = integer && fabs(y) < 9007199254740992.0 && fmod(y, 2) != 0;
  return x < 0 && odd ? -r : r;
}

float fabsf(float x)
{
  return x < 0 ? -x : x;
}
float sqrtf(float x)
{
  if (x < 0)
    return float(Error("sqrt", x, MATH_DOMAIN));
  return __builtin_sqrtf(x);
}
float sinf(float x)
{
  return float(sin(x));
}
float cosf(float x)
{
  return float(cos(x));
}
float tanf(float x)
{
  return float(tan(x));
}
float asinf(float x)
{
  return float(asin(x));
}
float acosf(float x)
{
  return float(acos(x));
}
float atanf(float x)
{
  return float(atan(x));
}
float atan2f(float y, float x)
{
  return float(atan2(y, x));
}
float expf(float x)
{
  return float(exp(x));
}
float logf(float x)
{
  return float(log(x));
}
float powf(float x, float y)
{
  return float(pow(x, y));
}
float floorf(float x)
{
  return float(floor(x));
}
} // namespace libc
