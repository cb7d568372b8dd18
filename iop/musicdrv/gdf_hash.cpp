// gdf_hash.cpp -- path normalisation and the directory name hash of packed archives.
#include "iop/musicdrv/gdf_format.h"

namespace musicdrv
{
void cdfNormalizePath(char* path)
{
  for (size_t i = 0; path[i]; ++i)
  {
    if (path[i] >= 'A' && path[i] <= 'Z')
      path[i] = static_cast<char>(path[i] - 'A' + 'a');
    else if (path[i] == '/' && i > 0)
      path[i] = '\\';
  }
}

uint32_t gdfHashName(const char* path)
{
  // Characters count as signed bytes; each half is kept modulo 65,536.
  const auto* s = reinterpret_cast<const signed char*>(path);
  uint16_t high = 0;
  uint16_t separators = 0;
  size_t last = 0;
  int first = s[0];
  size_t i = 1;
  if (s[0])
    for (; s[i]; ++i)
    {
      if (s[i] != '\\')
        continue;
      ++separators;
      high = static_cast<uint16_t>(high + separators * (first + s[i - 1]));
      first = s[i + 1];
      last = i;
    }
  uint16_t low = 0;
  for (size_t k = last; k == last || s[k - 1]; ++k)
    low = static_cast<uint16_t>(low + static_cast<uint16_t>((k - last) * s[k]));
  const uint16_t top = separators ? static_cast<uint16_t>(high + separators * 4096) : 0;
  return (static_cast<uint32_t>(top) << 16) | low;
}
} // namespace musicdrv
