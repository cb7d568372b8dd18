// truck_font.cpp -- the truck racer's text pictures.
#include "tools/mktruckdata/truck_font.h"

#include <algorithm>
#include <cstring>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace truckfont
{
namespace
{
constexpr int SIZE = 256;
constexpr int LINE = 42;

// The strip's glyphs: character, offset along the strip, width.
struct StripGlyph
{
  unsigned long c;
  int offset, width;
};
constexpr StripGlyph STRIP[] = {
    {'A', 2, 26},   {'B', 30, 24},   {'C', 56, 25},   {'D', 83, 24},   {'E', 109, 17},
    {'F', 128, 18}, {'G', 148, 24},  {'H', 174, 25},  {'I', 200, 10},  {'J', 212, 14},
    {'K', 228, 25}, {'L', 258, 17},  {'M', 277, 32},  {'N', 311, 24},  {'O', 336, 24},
    {'P', 362, 22}, {'Q', 386, 24},  {'R', 412, 23},  {'S', 437, 24},  {'T', 463, 22},
    {'U', 513, 24}, {'V', 540, 27},  {'W', 569, 40},  {'X', 613, 25},  {'Y', 639, 25},
    {'Z', 666, 19}, {'1', 711, 16},  {'2', 728, 23},  {'3', 770, 24},  {'4', 795, 24},
    {'5', 821, 25}, {'6', 847, 25},  {'7', 873, 20},  {'8', 894, 23},  {'9', 919, 25},
    {'0', 686, 23}, {'!', 990, 11},  {'?', 945, 23},  {'+', 1102, 23}, {'-', 1127, 19},
    {':', 1160, 7}, {'\'', 1284, 6}, {'"', 1290, 15}, {'.', 1148, 10}, {'*', 1076, 24},
    {'/', 970, 18}, {'#', 1051, 23}, {'$', 1026, 23}};

struct Canvas
{
  std::vector<uint8_t> ink = std::vector<uint8_t>(SIZE * SIZE, 0);
  void Max(int x, int y, uint8_t v)
  {
    if (x >= 0 && x < SIZE && y >= 0 && y < SIZE)
      ink[static_cast<size_t>(y) * SIZE + x] = std::max(ink[static_cast<size_t>(y) * SIZE + x], v);
  }
};

// Renders c squeezed to at most maxW x maxH pixels into the box (x, y, w, h), centred across,
// on the baseline at row `line` of the box (with onFoot its ink's foot on that row instead).
void Draw(FT_Face face, unsigned long c, int x, int y, int w, int h, int maxW, int maxH, int line,
          Canvas* canvas, bool onFoot = false)
{
  FT_Set_Transform(face, nullptr, nullptr);
  if (FT_Load_Char(face, c, FT_LOAD_RENDER))
    return;
  const int bw = static_cast<int>(face->glyph->bitmap.width);
  const int bh = static_cast<int>(face->glyph->bitmap.rows);
  if (bw > maxW || bh > maxH)
  {
    FT_Matrix m{};
    m.xx = bw > maxW ? 0x10000L * maxW / bw : 0x10000L;
    m.yy = bh > maxH ? 0x10000L * maxH / bh : 0x10000L;
    FT_Set_Transform(face, &m, nullptr);
    if (FT_Load_Char(face, c, FT_LOAD_RENDER))
      return;
  }
  const FT_GlyphSlot s = face->glyph;
  const int gw = static_cast<int>(s->bitmap.width), gh = static_cast<int>(s->bitmap.rows);
  const int left = x + (w - gw) / 2;
  const int top = y + line - (onFoot ? gh : s->bitmap_top);
  for (int r = 0; r < gh; ++r)
    for (int k = 0; k < gw; ++k)
    {
      const int px = left + k, py = top + r;
      if (px < x || px >= x + w || py < y || py >= y + h)
        continue;
      canvas->Max(px, py, s->bitmap.buffer[r * s->bitmap.pitch + k]);
    }
}

bool Open(const std::string& ttf, int pixels, FT_Library* lib, FT_Face* face, std::string* error)
{
  if (FT_Init_FreeType(lib))
  {
    *error = "cannot start FreeType";
    return false;
  }
  if (FT_New_Face(*lib, ttf.c_str(), 0, face))
  {
    *error = "cannot load " + ttf;
    FT_Done_FreeType(*lib);
    return false;
  }
  FT_Set_Pixel_Sizes(*face, 0, static_cast<FT_UInt>(pixels));
  return true;
}

// White where the ink covers at least a third (the texels keep one bit of alpha).
std::vector<uint32_t> White(const Canvas& canvas)
{
  std::vector<uint32_t> out(SIZE * SIZE, 0);
  for (size_t i = 0; i < out.size(); ++i)
    if (canvas.ink[i] >= 85)
      out[i] = 0xFFFFFFFFu;
  return out;
}
} // namespace

std::vector<uint32_t> TextFont(bool accents, const std::string& ttf, std::string* error)
{
  FT_Library lib;
  FT_Face face;
  if (!Open(ttf, 44, &lib, &face, error))
    return {};
  Canvas canvas;
  for (const StripGlyph& g : STRIP)
  {
    const int x = g.offset % SIZE, y = (g.offset / SIZE) * LINE;
    // Capitals fill the line below its top sixth, where an accent goes.
    Draw(face, g.c, x, y, g.width, LINE, g.width - 2, 34, 38, &canvas);
  }
  if (accents)
  {
    // Umlaut, grave, circumflex and acute, in the top rows of their cells.
    const unsigned long marks[4] = {0xA8, 0x60, 0x2C6, 0xB4};
    const int columns[4] = {150, 84, 116, 55};
    for (int a = 0; a < 4; ++a)
      Draw(face, marks[a], columns[a], 213, 24, 7, 18, 6, 7, &canvas, true);
  }
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  return White(canvas);
}

std::vector<uint8_t> RawFont(const std::vector<uint32_t>& picture)
{
  std::vector<uint8_t> out(static_cast<size_t>(SIZE) * SIZE * 4, 0);
  for (size_t i = 0; i < picture.size() && i < static_cast<size_t>(SIZE) * SIZE; ++i)
  {
    const uint32_t p = picture[i];
    const uint32_t r = (p & 0xFF) >> 3, g = ((p >> 8) & 0xFF) >> 3, b = ((p >> 16) & 0xFF) >> 3;
    const uint32_t a = (p >> 24) >= 128 ? 1 : 0;
    const auto v = static_cast<uint16_t>(r | g << 5 | b << 10 | a << 15);
    out[4 * i] = static_cast<uint8_t>(v);
    out[4 * i + 1] = static_cast<uint8_t>(v >> 8);
  }
  return out;
}

std::vector<uint32_t> MarqueeFont(const std::string& ttf, std::string* error)
{
  FT_Library lib;
  FT_Face face;
  if (!Open(ttf, 30, &lib, &face, error))
    return {};
  Canvas canvas;
  // Each cell's ink keeps off its top and bottom rows, which the texture coordinates of the
  // cells above and below touch.
  const auto cell = [&](int c, const char* text, int line = 0)
  {
    const int x = 32 * (c % 8), y = 32 * (c / 8);
    const int n = static_cast<int>(std::strlen(text));
    const int each = 30 / n;
    for (int i = 0; i < n; ++i)
      Draw(face, static_cast<unsigned char>(text[i]), x + 1 + i * each, y + 1, each, 30, each,
           n == 1 ? 24 : 14,
           line     ? line
           : n == 1 ? 26
                    : 20,
           &canvas);
  };
  char one[2] = {};
  for (int c = 0; c < 26; ++c)
    one[0] = static_cast<char>('A' + c), cell(c, one);
  for (int c = 0; c < 10; ++c)
    one[0] = static_cast<char>('0' + c), cell(26 + c, one);
  // The rank marks ('a', 'b', 'd', 'c') and the initials' end and delete marks ('e', 'f').
  cell(36, "ST");
  cell(37, "ND");
  cell(38, "RD");
  cell(39, "TH");
  const char punct[] = "!.:&\"/,-*+$?#";
  for (int i = 0; punct[i]; ++i)
    one[0] = punct[i], cell(40 + i, one);
  cell(53, "END");
  cell(54, "DEL");
  cell(55, "_", 22);
  cell(56, "'");
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  return White(canvas);
}

std::vector<uint32_t> StatusBox()
{
  std::vector<uint32_t> out(SIZE * SIZE);
  for (int y = 0; y < SIZE; ++y)
    for (int x = 0; x < SIZE; ++x)
    {
      const int edge = std::min(std::min(x, y), std::min(SIZE - 1 - x, SIZE - 1 - y));
      out[static_cast<size_t>(y) * SIZE + x] =
          edge < 6 ? 0xFFD0B090u
                   : 0xB0000000u | static_cast<uint32_t>(0x30 + y / 16) << 16 | 0x1810u;
    }
  return out;
}
} // namespace truckfont
