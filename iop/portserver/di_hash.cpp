// di_hash.cpp -- the disk image's two-part name hash.
#include "iop/portserver/di_hash.h"

#include "iop/portserver/di_format.h"

uint32_t diHashName(const char* name, uint32_t length)
{
  // Unsigned arithmetic wraps as the 32-bit sums do; the results are read back as signed.
  uint32_t h1 = 0;
  uint32_t h2 = 0;
  for (uint32_t i = 0; i < length; ++i)
  {
    const auto c = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(name[i])));
    h1 += c;
    h2 = h2 * 2 + c;
  }
  const int32_t row = static_cast<int32_t>(h1) % static_cast<int32_t>(DI_HASH_ROWS);
  const int32_t column = static_cast<int32_t>(h2) % static_cast<int32_t>(DI_HASH_COLUMNS);
  const auto abs_row = static_cast<uint32_t>(row < 0 ? -row : row);
  const auto abs_column = static_cast<uint32_t>(column < 0 ? -column : column);
  return abs_row * DI_HASH_COLUMNS + abs_column;
}
