// cab_text.h -- reads the arcade image's text layer back from a presented frame: every cell of
// the 64 x 48 grid at its fixed place, taken as the character of our own font whose whole
// drawn pattern the cell shows: its ink pixels one colour that no other pixel of the cell has,
// its shadow pixels one colour and its edge pixels another (the layer writes all three from
// the cell's palette, through the chip's gamma). Over the 3D world a lone pixel of the scenery
// could otherwise pass for the ink of a small glyph. Cells of other glyphs (marks, blocks, the
// big font) read as blanks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cabinet/video/cab_font.h"

namespace cabtext
{
// Whether the cell at (column, row) shows glyph `glyph`.
inline bool Shows(const std::vector<uint32_t>& pixels, uint32_t w, int column, int row,
                  const uint16_t* glyph)
{
  auto at = [&](int x, int y)
  { return pixels[size_t(8 * row + y) * w + size_t(8 * column + x)] & 0xFFFFFF; };
  // The colour of each of the glyph's values 1-3, once seen.
  uint32_t colour[4] = {};
  bool have[4] = {};
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 8; x++)
    {
      const int v = (glyph[y] >> (2 * x)) & 3;
      if (v == 0)
        continue;
      const uint32_t p = at(x, y);
      if (have[v] && colour[v] != p)
        return false;
      colour[v] = p;
      have[v] = true;
    }
  if (!have[3] || (have[1] && colour[1] == colour[3]) ||
      (have[2] && (colour[2] == colour[3] || (have[1] && colour[2] == colour[1]))))
    return false;
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 8; x++)
      if (((glyph[y] >> (2 * x)) & 3) == 0 && at(x, y) == colour[3])
        return false;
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
