// objcheck.h -- the reading of an object set's ".odi" and the check of a ".odi"/".odd" pair,
// apart from the loader so that the data tools refuse what the game refuses.
#pragma once

#include <cstdint>

// The .odi's sections, at their offsets once the counts are known.
struct ObjIndex
{
  uint32_t n = 0, m = 0, t = 0;
  const uint8_t* meshCounts = nullptr;
  const uint8_t* meshSizes = nullptr;
  const uint8_t* names = nullptr;
  const uint8_t* textures = nullptr;
  const uint8_t* textureNames = nullptr;
};
// 0 when the index holds its counts' sections, else the reason.
const char* obj_ParseIndex(const uint8_t* odi, uint32_t bytes, ObjIndex& x);
