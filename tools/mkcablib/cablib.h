// cablib.h -- the arcade engine's library files as the host tools write and read them:
// "objects.rom", "textures.rom" and "worlds.rom" (docs/cabinet-data.md). The image's own
// view of them is cabinet/engine/elib.h; both follow the document.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace cablib
{
constexpr uint32_t HEADER = 0x68, MODEL = 140, TEXDESC = 80, OBJENTRY = 24, TEXNAME = 20;
constexpr uint32_t ATTACH = 16, VERTEX = 24, TRIANGLE = 8, FONT = 36, GLYPH = 8, NODE = 76;
constexpr uint32_t WORLD_ENTRY = 20, MAX_ENTRIES = 4096, MAX_VERTS = 2037;

inline uint32_t U32(const std::vector<uint8_t>& b, size_t at)
{
  uint32_t v = 0;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
inline uint16_t U16(const std::vector<uint8_t>& b, size_t at)
{
  uint16_t v = 0;
  std::memcpy(&v, b.data() + at, 2);
  return v;
}
inline float F32(const std::vector<uint8_t>& b, size_t at)
{
  float v = 0;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
inline void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
  std::memcpy(b.data() + at, &v, 4);
}
inline void PutF(std::vector<uint8_t>& b, size_t at, float v)
{
  std::memcpy(b.data() + at, &v, 4);
}
inline void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v)
{
  std::memcpy(b.data() + at, &v, 2);
}

// Bytes a texture's levels take, as the board's texture calls count them: the longer side
// 256 >> lod, the shorter at least 1.
inline uint32_t LevelsBytes(int small_lod, int large_lod, uint32_t w, uint32_t h, int format)
{
  const uint32_t per = format >= 8 ? 2 : 1;
  uint32_t bytes = 0;
  for (int n = large_lod; n <= small_lod; n++)
  {
    const uint32_t ww = w >> (n - large_lod), hh = h >> (n - large_lod);
    bytes += (ww ? ww : 1) * (hh ? hh : 1) * per;
  }
  return bytes;
}
} // namespace cablib
