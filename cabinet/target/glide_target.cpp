// glide_target.cpp -- what the board's own image gives the graphics library's calls
// (board/glide/glide_regs.cpp): the frame buffer's write window and a power function (the
// image has no maths library).
#include "board/glide/glide_build.h"
#include "cabinet/kernel/cab_word.h"

namespace
{
constexpr uint32_t LFB = 0xA8400000;

double Exp2(double x)
{
  int k = int(x);
  if (x < double(k))
    k--;
  const double f = (x - double(k)) * 0.6931471805599453;
  double term = 1, sum = 1;
  for (int n = 1; n < 16; n++)
  {
    term *= f / double(n);
    sum += term;
  }
  for (; k > 0; k--)
    sum *= 2;
  for (; k < 0; k++)
    sum *= 0.5;
  return sum;
}

double Log2(double x)
{
  int e = 0;
  while (x >= 2)
  {
    x *= 0.5;
    e++;
  }
  while (x < 1)
  {
    x *= 2;
    e--;
  }
  // ln(x) = 2 atanh((x - 1) / (x + 1)) for x in [1, 2).
  const double t = (x - 1) / (x + 1), t2 = t * t;
  double term = t, sum = 0;
  for (int n = 1; n < 40; n += 2)
  {
    sum += term / double(n);
    term *= t2;
  }
  return double(e) + 2 * sum * 1.4426950408889634;
}
} // namespace

// The chip's window writes the buffer the lock's mode register selects.
void* GlideLfbAddress(bool)
{
  return CabAt<void>(LFB);
}

void GlideWrite(uint32_t offset, uint32_t value)
{
  *CabAt<volatile uint32_t>(0xA8000000 + offset) = value;
}

double GlidePow(double x, double y)
{
  return x > 0 ? Exp2(Log2(x) * y) : 0;
}
