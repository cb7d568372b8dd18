// rand.cpp -- the four generators.
#include "truck/engine/rand.h"

namespace
{
// a and b are the last two terms of the product sequence; c holds a 16-bit value with its carry in
// the upper half.
struct Mwc
{
  uint32_t a, b, c, product;
};

uint32_t s_lcg = 0;
Mwc s_ai = {3, 1, 1, 0};
Mwc s_game = {0, 0, 0, 0};

float UnitOf(uint32_t x)
{
  // The top 20 bits over 2^20 fit a float exactly, so the result lies in [0, 1) and cannot round
  // up to 1.
  return static_cast<float>(x >> 12) * (1.0f / 1048576.0f);
}

float SignedOf(uint32_t x)
{
  // The signed shift keeps the sign: 0x80000000 gives -1, and the largest result stays just under
  // 1.
  return static_cast<float>(static_cast<int32_t>(x) >> 12) * (1.0f / 524288.0f);
}

uint32_t BelowOf(uint32_t n, uint32_t x)
{
  // Only the low 16 bits of x count. With n = 6 and 0x8000 the result is 3; n above 65537 can wrap
  // the product.
  return (n * (x & 0xFFFF)) >> 16;
}

uint32_t Step15(uint32_t s)
{
  return static_cast<uint32_t>((uint64_t(s) * 214013u + 2531011u) >> 16) & 0x7FFF;
}

uint32_t MwcNext(Mwc& g)
{
  const uint32_t a = g.b;
  const uint32_t b = g.a * g.b;
  const uint32_t c = 30903u * (g.c & 0xFFFF) + (g.c >> 16);
  g.a = a;
  g.b = b;
  g.c = c;
  g.product = b + c;
  return g.product;
}

void MwcSeed(Mwc& g, uint32_t s)
{
  // a and b come out odd, so their products stay odd and never collapse to 0. Seed 0 gives 3, 1,
  // 1, the values s_ai starts with.
  g.a = 8 * s + 3;
  g.b = 2 * s + 1;
  g.c = s | 1;
}

int32_t RangeOf(int32_t low, int32_t high, float f)
{
  // The + 1 makes high reachable: 1 to 6 with f = 0.5 gives 1 + 3 = 4.
  return low + static_cast<int32_t>(static_cast<float>(high - low + 1) * f);
}
} // namespace

uint32_t rand_FastState = 0;

uint32_t rand_Next()
{
  rand_FastState = 5 * rand_FastState + 1;
  return rand_FastState;
}

float rand_Float()
{
  return UnitOf(rand_Next());
}

float rand_SignedFloat()
{
  return SignedOf(rand_Next());
}

uint32_t rand_Below(uint32_t n)
{
  return BelowOf(n, rand_Next());
}

int32_t rand_Range(int32_t low, int32_t high)
{
  return RangeOf(low, high, rand_Float());
}

uint32_t rand_LcgNext()
{
  const uint32_t p = Step15(s_lcg);
  const uint32_t q = Step15(p);
  const uint32_t r = Step15(q);
  s_lcg = r;
  // Only the low two bits of q survive the shift, filling bits 30 and 31 above p and r.
  return (q << 30) | (p << 15) | r;
}

uint32_t rand_LcgInt(uint32_t n)
{
  return BelowOf(n, rand_LcgNext());
}

float rand_LcgFloat()
{
  return UnitOf(rand_LcgNext());
}

float rand_LcgSignedFloat()
{
  return SignedOf(rand_LcgNext());
}

uint32_t rand_LcgSetSeed(uint32_t s)
{
  const uint32_t old = s_lcg;
  s_lcg = s;
  return old;
}

uint32_t rand_AINext()
{
  return MwcNext(s_ai);
}

float rand_AIFloat()
{
  return UnitOf(rand_AINext());
}

void rand_AISeed(uint32_t s)
{
  MwcSeed(s_ai, s);
}

uint32_t rand_GameNext()
{
  return MwcNext(s_game);
}

float rand_GameFloat()
{
  return UnitOf(rand_GameNext());
}

void rand_GameSeed(uint32_t s)
{
  MwcSeed(s_game, s);
}

int32_t rand_GameIntRange(int32_t low, int32_t high)
{
  return RangeOf(low, high, rand_GameFloat());
}

int rand_Seed()
{
  // The seeds are constants, so each call restarts the same four sequences.
  rand_AISeed(0x789abcde);
  rand_FastState = 0x789abcde;
  s_lcg = 0x789abcde;
  rand_GameSeed(0x7abefefe);
  return 1;
}
