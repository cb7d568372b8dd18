// cab_text.h -- reads the arcade image's text layer back from a presented frame: every cell of
// the 64 x 48 grid at its fixed place, taken as the character of our own font whose foreground
// pixels are exactly the cell's pixels of one colour. Cells of other glyphs (marks, blocks,
// the big font) read as blanks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cabinet/video/cab_font.h"

namespace cabtext
{
// pixels: w x h RGBA words, the top line first (as golden::ReadPng gives them).
inline char Cell(const std::vector<uint32_t>& pixels, uint32_t w, int column, int row)
{
  for (int c = 0x21; c < 0x7F; c++)
  {
    const uint16_t* glyph = g_cab_font[c + CAB_GLYPH_CHAR_OFFSET];
    uint32_t colour = 0;
    bool have = false, ok = true;
    for (int pass = 0; pass < 2 && ok; pass++)
      for (int y = 0; y < 8 && ok; y++)
        for (int x = 0; x < 8 && ok; x++)
        {
          const uint32_t p = pixels[size_t(8 * row + y) * w + size_t(8 * column + x)] & 0xFFFFFF;
          const bool ink = ((glyph[y] >> (2 * x)) & 3) == 3;
          if (pass == 0 && ink)
          {
            if (!have)
              colour = p;
            have = true;
            ok = p == colour;
          }
          else if (pass == 1 && !ink)
            ok = p != colour;
        }
    if (ok && have)
      return char(c);
  }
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
