// Scorvale_Video.cpp -- the top-down racer's picture, rebuilt from RAM every frame: two
// palettes, the 42 x 30 tile playfield below and 32 motion objects above.
#include <cstring>

#include "console/base/fuzz_mark.h"
#include "framework/source/layer.h"
#include "voruzid/Scorvale_Unit/include/Scorvale_Unit.h"

namespace
{
// Colour word to red, green, blue: each 5-bit channel gains the shared intensity bit 15 as
// its low bit, then widens to 8 bits.
void ConvertPalette(const Scorvale_Unit& unit, uint32_t base, uint8_t* out, bool objects)
{
  for (uint32_t i = 0; i < 128; ++i)
  {
    const uint32_t word = static_cast<uint32_t>(unit.RamWord(base + 4 * i)) >> 8 << 8 |
                          unit.RamWord(base + 4 * i + 2) >> 8;
    const uint32_t intensity = word >> 15;
    const uint32_t channels[3] = {(word >> 10) & 31, (word >> 5) & 31, word & 31};
    for (int c = 0; c < 3; ++c)
    {
      const uint32_t c6 = channels[c] << 1 | intensity;
      out[4 * i + c] = static_cast<uint8_t>(c6 << 2 | c6 >> 4);
    }
    out[4 * i + 3] = objects && (i & 15) == 0 ? 0 : 0xFF;
  }
}

// The per-pixel work of a tile and of an object's row: their branches follow pixels, not the
// picture's structure.
// A tile row is eight pixels at once: each byte's low nibble inverted, the colour above it.
FUZZ_NO_HOOKS void ScorvaleTilePixels(uint8_t* dst, int pitch, const uint8_t* src, uint8_t colour)
{
  constexpr uint64_t kLow = 0x0F0F0F0F0F0F0F0Full;
  const uint64_t high = colour * 0x0101010101010101ull;
  for (int y = 0; y < 8; ++y, dst += pitch)
  {
    uint64_t row = 0;
    if (src != nullptr)
    {
      std::memcpy(&row, src + y * 8, 8);
      row = ((row ^ kLow) & kLow) | high;
    }
    std::memcpy(dst, &row, 8);
  }
}

// One 16-pixel row of an object at x: clipped to the screen, colour 0 transparent, and without
// priority behind a playfield pixel with bit 3 set or an object pixel at least as high.
FUZZ_NO_HOOKS void ScorvaleObjectPixels(uint8_t* dst, const uint8_t* under, const uint8_t* src,
                                        int x, uint8_t colour, bool priority)
{
  for (int tx = 0; tx < 16; ++tx)
  {
    const int sx = x + tx;
    if (sx < 0 || sx >= Scorvale_Unit::kScreenWidth)
      continue;
    const uint8_t p = static_cast<uint8_t>((src[tx] ^ 15) & 15);
    if (p == 0)
      continue;
    if (!priority && ((under[sx] & 8) != 0 || (dst[sx] & 15) >= p))
      continue;
    dst[sx] = static_cast<uint8_t>(p | colour);
  }
}
} // namespace

void Scorvale_Unit::Render(Layer* playfield, Layer* objects)
{
  if (m_pRam == nullptr || playfield == nullptr || objects == nullptr)
    return;
  if (playfield->m_pPalette != nullptr)
    ConvertPalette(*this, 0xFFC000, playfield->m_pPalette, false);
  playfield->m_bChanged = 1;
  uint8_t* pf = playfield->GetBuffer();
  const int pfPitch = playfield->m_nPitch;
  if (pf == nullptr)
    return;
  for (int row = 0; row < 30; ++row)
    for (int col = 0; col < 42; ++col)
    {
      const uint32_t entry = 0xFFE000 + static_cast<uint32_t>(row * 64 + col) * 2;
      const uint8_t b0 = RamByte(entry), b1 = RamByte(entry + 1);
      uint32_t tile = static_cast<uint32_t>(b0 & 0x1F) << 8 | b1;
      if (tile & 0x1000)
        tile += s_nTileBank << 12;
      const uint8_t colour = static_cast<uint8_t>((b0 & 0xE0) >> 1);
      // A tile past the loaded graphics draws nothing: its cell is cleared.
      const bool present = (tile + 1) * 64 <= m_nPlayfieldGfxSize;
      const uint8_t* src = present ? m_pPlayfieldGfx + tile * 64 : nullptr;
      ScorvaleTilePixels(pf + row * 8 * pfPitch + col * 8, pfPitch, src, colour);
    }

  if (objects->m_pPalette != nullptr)
    ConvertPalette(*this, 0xFFC200, objects->m_pPalette, true);
  objects->m_bChanged = 1;
  uint8_t* mo = objects->GetBuffer();
  const int moPitch = objects->m_nPitch;
  if (mo == nullptr)
    return;
  for (int y = 0; y < kScreenHeight; ++y)
    std::memset(mo + y * moPitch, 0, kScreenWidth);
  for (uint32_t i = 0; i < 32; ++i)
  {
    const uint32_t code = RamWord(0xFFF000 + 4 * i) & 0xFFF;
    const uint32_t second = RamWord(0xFFF080 + 4 * i);
    const uint32_t third = RamWord(0xFFF180 + 4 * i);
    const int h = static_cast<int>(second & 15) + 1;
    int x = static_cast<int>((third >> 7) & 0x1FF);
    if (x >= 353)
      x -= 512;
    int y = static_cast<int>((~second >> 7) & 0x1FF);
    if (y >= 249)
      y -= 512;
    const int top = y - 8 * h;
    const uint8_t colour = static_cast<uint8_t>((third & 7) << 4);
    const bool priority = (third & 8) != 0;
    for (int t = 0; t < h; ++t)
    {
      const uint32_t tile = code + static_cast<uint32_t>(t);
      if ((tile + 1) * 128 > m_nSpriteGfxSize)
        continue; // past the loaded graphics: nothing drawn
      const uint8_t* src = m_pSpriteGfx + tile * 128;
      for (int ty = 0; ty < 8; ++ty)
      {
        const int sy = top + 8 * t + ty;
        if (sy < 0 || sy >= kScreenHeight)
          continue;
        ScorvaleObjectPixels(mo + sy * moPitch, pf + sy * pfPitch, src + ty * 16, x, colour,
                             priority);
      }
    }
  }
}
