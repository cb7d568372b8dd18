// cab_arith.cpp -- the compiler's helpers for 64-bit integers in 32-bit code: division,
// remainder and the conversions to and from double. Debian's libgcc for this target is built
// for a later instruction set with position-independent calls, so the image carries its own,
// in 32-bit instructions only (the test programs run them on a 32-bit emulated processor).
#include <cstdint>

extern "C" uint64_t __udivdi3(uint64_t a, uint64_t b);
extern "C" uint64_t __umoddi3(uint64_t a, uint64_t b);
extern "C" double __floatundidf(uint64_t a);
extern "C" uint64_t __fixunsdfdi(double d);
extern "C" int64_t __divdi3(int64_t a, int64_t b);
extern "C" int64_t __moddi3(int64_t a, int64_t b);
extern "C" double __floatdidf(int64_t a);
extern "C" int64_t __fixdfdi(double d);

namespace
{
// a / b and a % b by long division in 32-bit steps (what the compiler emits for 64-bit shifts
// and compares needs no helper): a quotient that fits 32 bits takes one divide.
void DivideU64(uint64_t a, uint64_t b, uint64_t& quotient, uint64_t& remainder)
{
  if ((a >> 32) == 0 && (b >> 32) == 0)
  {
    quotient = uint32_t(a) / uint32_t(b);
    remainder = uint32_t(a) % uint32_t(b);
    return;
  }
  if (b >> 63)
  {
    // The shifted remainder below would pass 64 bits: the quotient is 0 or 1.
    quotient = a >= b;
    remainder = a >= b ? a - b : a;
    return;
  }
  uint64_t q = 0, r = 0;
  for (int bit = 63; bit >= 0; bit--)
  {
    r = r << 1 | ((a >> bit) & 1);
    if (r >= b)
    {
      r -= b;
      q |= uint64_t(1) << bit;
    }
  }
  quotient = q;
  remainder = r;
}

uint64_t Magnitude(int64_t v)
{
  return v < 0 ? 0 - uint64_t(v) : uint64_t(v);
}
} // namespace

uint64_t __udivdi3(uint64_t a, uint64_t b)
{
  uint64_t q, r;
  DivideU64(a, b, q, r);
  return q;
}

uint64_t __umoddi3(uint64_t a, uint64_t b)
{
  uint64_t q, r;
  DivideU64(a, b, q, r);
  return r;
}

// Each half is exact as a double; their sum is rounded once, so the result is the nearest.
double __floatundidf(uint64_t a)
{
  return double(uint32_t(a >> 32)) * 4294967296.0 + double(uint32_t(a));
}

// Toward zero; negative values give 0 and values past the range the largest, as the
// hardware's conversions saturate.
uint64_t __fixunsdfdi(double d)
{
  if (!(d > 0))
    return 0;
  if (d >= 18446744073709551616.0)
    return ~uint64_t(0);
  const uint32_t hi = uint32_t(d * (1.0 / 4294967296.0));
  const uint32_t lo = uint32_t(d - double(hi) * 4294967296.0);
  return uint64_t(hi) << 32 | lo;
}

// The signed forms on the magnitudes: the quotient toward zero, the remainder with the
// dividend's sign, as C's operators give them.
int64_t __divdi3(int64_t a, int64_t b)
{
  uint64_t q, r;
  DivideU64(Magnitude(a), Magnitude(b), q, r);
  return (a < 0) != (b < 0) ? int64_t(0 - q) : int64_t(q);
}

int64_t __moddi3(int64_t a, int64_t b)
{
  uint64_t q, r;
  DivideU64(Magnitude(a), Magnitude(b), q, r);
  return a < 0 ? int64_t(0 - r) : int64_t(r);
}

double __floatdidf(int64_t a)
{
  const double m = __floatundidf(Magnitude(a));
  return a < 0 ? -m : m;
}

// Toward zero, saturating as the unsigned form does; NaN gives 0.
int64_t __fixdfdi(double d)
{
  if (d != d)
    return 0;
  if (d >= 9223372036854775808.0)
    return INT64_MAX;
  if (d <= -9223372036854775808.0)
    return INT64_MIN;
  return d < 0 ? int64_t(0 - __fixunsdfdi(-d)) : int64_t(__fixunsdfdi(d));
}
