// cab_text.h -- reads the arcade image's text layer back from a presented frame: every cell of
// the 64 x 48 grid at its fixed place, taken as the character of our own font whose whole
// drawn pattern the cell shows in the layer's exact colours: its ink pixels one colour that no
// other pixel of the cell has, its shadow pixels the layer's dark grey and its edge pixels the
// colour the layer derives from the ink. Over the 3D world a lone pixel of the scenery could
// otherwise pass for the ink of a small glyph. Cells of other glyphs (marks, blocks, the big
// font) read as blanks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cabinet/video/cab_font.h"

namespace cabtext
{
// The frame's 8-bit channels of a 5-bit colour word, and back.
inline uint32_t Rgb(uint32_t c555)
{
  auto ch = [](uint32_t v) { return (v << 3) | (v >> 2); };
  return ch(c555 >> 10 & 31) << 16 | ch(c555 >> 5 & 31) << 8 | ch(c555 & 31);
}
inline uint32_t Word(uint32_t rgb)
{
  return (rgb >> 19 & 31) << 10 | (rgb >> 11 & 31) << 5 | (rgb >> 3 & 31);
}
// A cell's shadow colour, and its edge colour from its ink (cabinet/video/txt.cpp's palette).
constexpr uint32_t SHADOW = 0x1CE7;
inline uint32_t Edge(uint32_t ink)
{
  return Rgb(((Word(ink) & 0xFBDE) >> 1) + 0x0C63);
}

// Whether the cell at (column, row) shows glyph `glyph`.
inline bool Shows(const std::vector<uint32_t>& pixels, uint32_t w, int column, int row,
                  const uint16_t* glyph)
{
  auto at = [&](int x, int y)
  { return pixels[size_t(8 * row + y) * w + size_t(8 * column + x)] & 0xFFFFFF; };
  auto value = [&](int x, int y) { return (glyph[y] >> (2 * x)) & 3; };
  bool have = false;
  uint32_t ink = 0;
  for (int y = 0; y < 8 && !have; y++)
    for (int x = 0; x < 8 && !have; x++)
      if (value(x, y) == 3)
      {
        ink = at(x, y);
        have = true;
      }
  if (!have)
    return false;
  const uint32_t want[4] = {0, Rgb(SHADOW), Edge(ink), ink};
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 8; x++)
    {
      const uint32_t v = value(x, y), p = at(x, y);
      if (v == 0 ? p == ink : p != want[v])
        return false;
    }
  return true;
}

// pixels: w x h RGBA words, the top line first (as golden::ReadPng gives them).
inline char Cell(const std::vector<uint32_t>& pixels, uint32_t w, int column, int row)
{
  for (int c = 0x21; c < 0x7F; c++)
    if (Shows(pixels, w, column, row, g_cab_font[c + CAB_GLYPH_CHAR_OFFSET]))
      return char(c);
  return ' ';
}

// The 48 rows, trailing blanks removed.
inline std::vector<std::string> Rows(const std::vector<uint32_t>& pixels, uint32_t w, uint32_t h)
{
  std::vector<std::string> rows;
  if (w < 512 || h < 384 || pixels.size() < size_t(w) * h)
    return rows;
  for (int row = 0; row < 48; row++)
  {
    std::string line;
    for (int column = 0; column < 64; column++)
      line += Cell(pixels, w, column, row);
    line.erase(line.find_last_not_of(' ') + 1);
    rows.push_back(line);
  }
  return rows;
}

// The rows as one text, a line each.
inline std::string Screen(const std::vector<uint32_t>& pixels, uint32_t w, uint32_t h)
{
  std::string text;
  for (const std::string& row : Rows(pixels, w, h))
    text += row + "\n";
  return text;
}
} // namespace cabtext
