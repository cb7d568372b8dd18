// Font.cpp -- font data checked against its length, byte-swapped when written the other way,
// then prepared in place.
#include "framework/source/Font.h"

#include <cstring>

#include "framework/source/fwassert.h"

namespace
{
constexpr const char* SOURCE = "framework/source/Font";

uint32_t Load32(const uint8_t* p)
{
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
uint16_t Load16(const uint8_t* p)
{
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
void Store32(uint8_t* p, uint32_t v)
{
  std::memcpy(p, &v, 4);
}
void Store16(uint8_t* p, uint16_t v)
{
  std::memcpy(p, &v, 2);
}
} // namespace

bool Font::Init(uint8_t* data, size_t size)
{
  FW_CHECK(data != nullptr, "NULL data given to Font", SOURCE, 0);
  if (!data || size < 12)
    return false;
  FW_CHECK(data[0] == 'T' && data[1] == 'O' && data[2] == 'N' && data[3] == 'F',
           "Invalid font data - bad magic number.", SOURCE, 0);
  if (std::memcmp(data, "TONF", 4) != 0)
    return false;
  const uint32_t note = Load32(data + 4);
  if (note == FONT_INITIALISED)
    return true;
  FW_CHECK(note == SWAP_REQUIRED || note == ORDER_OK,
           "Cannot initialize font data; byte order not understood.", SOURCE, 0);
  if (note != SWAP_REQUIRED && note != ORDER_OK)
    return false;
  const bool swap = note == SWAP_REQUIRED;
  uint32_t n = Load32(data + 8);
  if (swap)
    n = __builtin_bswap32(n);
  // The palette of at most 256 colours, the glyph table and the two sizes must fit, then the
  // image of 256-pixel rows at the next 16-byte boundary.
  if (n > 256 || size < FontImageOffset(n))
    return false;
  const size_t glyphs = FontGlyphOffset(n);
  uint16_t line = Load16(data + glyphs + 2048);
  uint16_t rows = Load16(data + glyphs + 2050);
  if (swap)
  {
    line = __builtin_bswap16(line);
    rows = __builtin_bswap16(rows);
  }
  const size_t image = FontImageOffset(n);
  if (size - image < size_t{rows} * FONT_IMAGE_WIDTH)
    return false;
  // Every glyph rectangle must lie inside the image.
  for (int i = 0; i < 256; i++)
  {
    uint16_t g[4];
    for (int k = 0; k < 4; k++)
    {
      g[k] = Load16(data + glyphs + 8 * i + 2 * k);
      if (swap)
        g[k] = __builtin_bswap16(g[k]);
    }
    if (g[2] && (g[0] + g[2] > FONT_IMAGE_WIDTH || g[1] + g[3] > rows))
      return false;
  }
  // Accepted: write the machine's order in place.
  if (swap)
  {
    Store32(data + 8, n);
    for (int i = 0; i < 1024; i++)
      Store16(data + glyphs + 2 * i, __builtin_bswap16(Load16(data + glyphs + 2 * i)));
    Store16(data + glyphs + 2048, line);
    Store16(data + glyphs + 2050, rows);
  }
  m_nColours = static_cast<int32_t>(n);
  m_pPalette = data + 12;
  m_pGlyphs = reinterpret_cast<FontGlyph*>(data + glyphs);
  if (m_pGlyphs[' '].width == 0)
    m_pGlyphs[' '].width = static_cast<uint16_t>(m_pGlyphs['M'].width >> 1);
  m_nLineHeight = line;
  m_nRows = rows;
  m_pImage = data + image;
  Prepare();
  Store32(data + 4, FONT_INITIALISED);
  for (uint32_t i = 0; i < n; i++)
    for (int c = 0; c < 3; c++)
    {
      uint8_t& v = m_pPalette[4 * i + c];
      if (v >= 236)
        v = 235;
      else if (v < 15)
        v = 15;
    }
  return true;
}
