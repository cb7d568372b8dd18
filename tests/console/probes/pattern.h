// pattern.h -- the probes' test pattern: an 8-bit 256 x 320 image in the hand-off block.
#pragma once

#include "console/hw/gs_memory.h"

namespace probe
{
constexpr uint32_t HANDOFF_BLOCK = 0x3EC000 / 256; // block address of byte 0x3EC000
constexpr uint32_t HANDOFF_WIDTH = 256 / 64;       // buffer width in 64-pixel units
constexpr uint32_t PSMT8 = 0x13;

inline uint32_t PatternAt(uint32_t x, uint32_t y)
{
  return (x * 7 + y * 13 + (x ^ y)) & 0xFF;
}

inline void WritePattern(console::hw::gs::GsMemory& gs)
{
  for (uint32_t y = 0; y < 320; y++)
    for (uint32_t x = 0; x < 256; x++)
      gs.WritePixel(PSMT8, x, y, HANDOFF_BLOCK, HANDOFF_WIDTH, PatternAt(x, y));
}

inline int CheckPattern(const console::hw::gs::GsMemory& gs)
{
  int bad = 0;
  for (uint32_t y = 0; y < 320; y++)
    for (uint32_t x = 0; x < 256; x++)
      bad += gs.ReadPixel(PSMT8, x, y, HANDOFF_BLOCK, HANDOFF_WIDTH) != PatternAt(x, y);
  return bad;
}
} // namespace probe
