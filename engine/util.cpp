// util.cpp -- the byte copy and the vector units' float conversion both 3D racers run.
#include "engine/util.h"

#include <cstdint>

// Copies memory by words or bytes, and converts floats to integers with NaN and out-of-range
// values settled before the cast.
void* util_MemCpy(void* dst, const void* src, uint32_t n)
{
  const auto d = reinterpret_cast<uintptr_t>(dst);
  const auto s = reinterpret_cast<uintptr_t>(src);
  if (((n | d | s) & 3) == 0)
  {
    auto* dw = static_cast<uint32_t*>(dst);
    const auto* sw = static_cast<const uint32_t*>(src);
    for (uint32_t i = 0; i < n / 4; ++i)
      dw[i] = sw[i];
  }
  else
  {
    auto* db = static_cast<uint8_t*>(dst);
    const auto* sb = static_cast<const uint8_t*>(src);
    for (uint32_t i = 0; i < n; ++i)
      db[i] = sb[i];
  }
  return dst;
}

int32_t util_FloatToInt(float f)
{
  if (!(f == f))
    return 0;
  // 2147483520 is the largest float below 2 to the 31st; above it the cast would be undefined.
  if (f >= 2147483520.0f)
    return 2147483647;
  if (f <= -2147483648.0f)
    return -2147483647 - 1;
  return static_cast<int32_t>(f);
}
