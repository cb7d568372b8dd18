// cabvol_format.cpp -- the volume format's word helpers and home-block places.
#include "tools/cabvol/cabvol_format.h"

namespace cabvol
{
uint32_t Get32(const uint8_t* p)
{
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void Put32(uint8_t* p, uint32_t v)
{
  for (int i = 0; i < 4; i++)
    p[i] = uint8_t(v >> (8 * i));
}

uint32_t Get24(const uint8_t* p)
{
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
}

uint64_t HomeBlockLba(uint64_t sectors, int k)
{
  const uint64_t s = sectors - sectors % 3;
  // Rounding to 256 and adding 1 keeps these on sectors a scan from 1 in steps of 256 meets: 10000
  // sectors give 1, 3329 and 6657.
  return (s * uint64_t(k) / 3) / 256 * 256 + 1;
}

uint32_t WordSum(const uint8_t* bytes, size_t n, uint32_t sum)
{
  size_t i = 0;
  for (; i + 4 <= n; i += 4)
    sum += Get32(bytes + i);
  if (i < n)
  {
    // Zeroed so that a short tail is padded: bytes 01 02 03 04 05 sum to 0x04030201 + 0x05 =
    // 0x04030206.
    uint8_t last[4] = {};
    for (size_t k = 0; i + k < n; k++)
      last[k] = bytes[i + k];
    sum += Get32(last);
  }
  return sum;
}
} // namespace cabvol
