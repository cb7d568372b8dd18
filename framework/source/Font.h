// Font.h -- the bitmap font: glyph rectangles in an 8-bit paletted image, a line height and a
// palette of coverage colours, all kept in place in the font data it was given.
#pragma once

#include <cstddef>
#include <cstdint>

struct FontGlyph
{
  uint16_t x, y, width, height;
};
static_assert(sizeof(FontGlyph) == 8);

// The byte-order note of the font data, read in the machine's order.
constexpr uint32_t ORDER_OK = 0x12345678;
constexpr uint32_t SWAP_REQUIRED = 0x78563412;
constexpr uint32_t FONT_INITIALISED = 0x11223344;
constexpr int FONT_IMAGE_WIDTH = 256;

// Offsets in the font data for a palette of n colours.
constexpr size_t FontGlyphOffset(uint32_t n)
{
  return 12 + 4 * size_t{n};
}
constexpr size_t FontImageOffset(uint32_t n)
{
  return (FontGlyphOffset(n) + 2048 + 4 + 15) / 16 * 16;
}

class Font
{
public:
  Font() = default;
  // Validates the data (size bytes, writable, 16-byte aligned for the image) and prepares it in
  // place: byte order, the space's width, palette clamping. False when the data is refused.
  bool Init(uint8_t* data, size_t size);
  virtual void Prepare() {}

  FontGlyph* m_pGlyphs = nullptr;
  int32_t m_nRows = 0;
  uint8_t* m_pImage = nullptr;
  int32_t m_nColours = 0;
  uint8_t* m_pPalette = nullptr;
  int32_t m_nLineHeight = 0;

protected:
  ~Font() = default;
};
