// kesh_fonts.cpp -- the sixteen fonts drawn with FreeType from the fonts found at configure time:
// each font's texture set (one page picture per glyph page, white lettering whose alpha is the
// coverage) and its glyph file (header, 12-byte glyphs whose boxes match the pages, N x N
// kerning).
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <map>
#include <stdexcept>

#include "tools/mkkeshdata/kesh_content.h"

namespace kesh_content
{
namespace
{
// The values index FACE_FILES, so both lists must keep the same order.
enum Face
{
  SANS,
  BOLD,
  MONO,
  SERIF
};
const char* const FACE_FILES[4] = {KESH_FONT_SANS, KESH_FONT_BOLD, KESH_FONT_MONO, KESH_FONT_SERIF};

struct FontSpec
{
  const char* name;
  Face face;
  int pixels; // the size FreeType renders at, screen pixels
  const char* characters;
  bool monospace, kerning;
  int charGap, lineGap;
};
const char* const ALL = nullptr; // printable ASCII and the two letters of the language names
const char* const DIGITS = "0123456789:.,-+/%x";
// The position in this table is the font number that callers pass, so reordering rows changes
// which texture set and glyph file a font gets.
const FontSpec FONTS[FONT_FILE_COUNT] = {
    {"debug", MONO, 14, ALL, true, false, 0, 2},
    {"digitlg", BOLD, 40, DIGITS, true, false, 1, 0},
    {"digitmd", BOLD, 28, DIGITS, true, false, 1, 0},
    {"digitsm", BOLD, 18, DIGITS, true, false, 1, 0},
    {"digitxl", BOLD, 56, DIGITS, true, false, 1, 0},
    {"hudlg", BOLD, 30, ALL, false, true, 1, 2},
    {"hudmd", BOLD, 24, ALL, false, true, 1, 2},
    {"hudsm", BOLD, 16, ALL, false, true, 1, 2},
    {"hudxl", BOLD, 38, ALL, false, true, 1, 2},
    {"hudxxl", BOLD, 48, ALL, false, true, 1, 2},
    {"menulg", SANS, 30, ALL, false, true, 0, 4},
    {"menumd", SANS, 24, ALL, false, true, 0, 4},
    {"menusm", SANS, 18, ALL, false, true, 0, 2},
    {"menutitle", BOLD, 40, ALL, false, true, 1, 4},
    {"pak", SANS, 20, ALL, false, false, 0, 2},
    {"test", SERIF, 26, ALL, false, true, 2, 4},
};

// One glyph's cell before it is placed on a page; ink is stored row by row from the top of the
// line, so every cell of a font has the same height.
struct RenderedGlyph
{
  uint8_t code;
  int width;                // cell width: the advance, at least the ink's
  std::vector<uint8_t> ink; // width x line coverage
};

// All that is derived from one font. ascent, descent, space and cell are in pixels, cell being the
// widest glyph's width; page is the side of the square pages, whose texels carry alpha in the top
// byte.
struct Rendered
{
  int ascent, descent, space, cell, page;
  std::vector<RenderedGlyph> glyphs; // by code
  std::vector<uint8_t> kerning;      // N x N, row the glyph drawn, column the glyph before
  std::vector<std::vector<uint32_t>> pages;
  std::vector<uint8_t> file;
};

// The sorted order fixes each glyph's index, which the records and both axes of the kerning table
// share. Space is left out, since only its advance is needed and the header carries that.
std::vector<uint8_t> Codes(const FontSpec& spec)
{
  std::vector<uint8_t> codes;
  if (spec.characters)
    for (const char* c = spec.characters; *c; c++)
      codes.push_back(static_cast<uint8_t>(*c));
  else
  {
    for (int c = 33; c < 127; c++)
      codes.push_back(static_cast<uint8_t>(c));
    codes.push_back(0x82); // C with cedilla
    codes.push_back(0x84); // N with tilde
  }
  std::sort(codes.begin(), codes.end());
  return codes;
}

unsigned long Unicode(uint8_t code)
{
  return code == 0x82 ? 0xC7 : code == 0x84 ? 0xD1 : code;
}

// Works in two stages: with the face open it gathers metrics, ink and kerning, then it lays the
// ink out on pages and writes the file from what was gathered. Throws if the face cannot be opened
// or sized.
Rendered Render(int font)
{
  const FontSpec& spec = FONTS[font];
  FT_Library library;
  FT_Face face;
  // FreeType calls return nonzero on failure, and the chain stops at the first one. A width of 0
  // makes FreeType use the height for both.
  if (FT_Init_FreeType(&library) || FT_New_Face(library, FACE_FILES[spec.face], 0, &face) ||
      FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(spec.pixels)))
    throw std::runtime_error(std::string("cannot render with ") + FACE_FILES[spec.face]);
  Rendered r{};
  // FreeType metrics are in 1/64 pixel, hence the shifts by 6. The descender is negative below the
  // baseline, so it is negated to make ascent + descent the line height.
  r.ascent = static_cast<int>(face->size->metrics.ascender >> 6);
  r.descent = static_cast<int>(-(face->size->metrics.descender >> 6));
  const int line = r.ascent + r.descent;
  FT_Load_Char(face, ' ', FT_LOAD_DEFAULT);
  r.space = static_cast<int>(face->glyph->advance.x >> 6);
  const std::vector<uint8_t> codes = Codes(spec);
  std::vector<FT_UInt> indices;
  for (uint8_t code : codes)
  {
    // Kept parallel to codes, because the kerning loop needs the face's own glyph indices after
    // the slot has moved on.
    indices.push_back(FT_Get_Char_Index(face, Unicode(code)));
    FT_Load_Char(face, Unicode(code), FT_LOAD_RENDER);
    const FT_GlyphSlot g = face->glyph;
    RenderedGlyph out;
    out.code = code;
    // Ink may reach past the advance: with an advance of 10, a left offset of 1 and a bitmap 11
    // wide, the cell is 12. The 1 keeps a glyph without advance or ink from having an empty cell.
    out.width = std::max({1, static_cast<int>(g->advance.x >> 6),
                          g->bitmap_left + static_cast<int>(g->bitmap.width)});
    out.ink.assign(static_cast<size_t>(out.width * line), 0);
    for (unsigned j = 0; j < g->bitmap.rows; j++)
      for (unsigned i = 0; i < g->bitmap.width; i++)
      {
        const int x = g->bitmap_left + static_cast<int>(i);
        // bitmap_top counts up from the baseline, which lies ascent rows below the cell's top:
        // ascent 28 and top 22 start the ink at row 6.
        const int y = r.ascent - g->bitmap_top + static_cast<int>(j);
        // Ink left of the origin or outside the line's height is cut off here; otherwise it would
        // land in a neighbouring row or outside the buffer.
        if (x >= 0 && x < out.width && y >= 0 && y < line)
          out.ink[static_cast<size_t>(y * out.width + x)] =
              g->bitmap.buffer[j * static_cast<unsigned>(g->bitmap.pitch) + i];
      }
    r.cell = std::max(r.cell, out.width);
    r.glyphs.push_back(std::move(out));
  }
  const size_t n = r.glyphs.size();
  if (spec.kerning)
  {
    r.kerning.assign(n * n, 0);
    bool any = false;
    for (size_t row = 0; row < n; row++)
      for (size_t column = 0; column < n; column++)
      {
        FT_Vector delta{};
        // The left glyph is the column and the right one the row. Only pairs that move closer are
        // stored, as a positive number of pixels: a delta of -128 becomes 2.
        if (FT_Get_Kerning(face, indices[column], indices[row], FT_KERNING_DEFAULT, &delta) == 0 &&
            delta.x < 0)
        {
          r.kerning[row * n + column] = static_cast<uint8_t>(std::min<long>(255, -delta.x >> 6));
          any = any || r.kerning[row * n + column] != 0;
        }
      }
    if (!any)
    {
      // The face has no kerning table of its own: the classic pairs of capitals.
      const char* const pairs[] = {"AV", "VA", "AW", "WA", "AT", "TA", "AY", "YA", "LT",
                                   "LV", "LY", "To", "Te", "Ta", "Yo", "Vo", "P.", "T."};
      const auto at = [&](char c) -> long
      {
        const auto it = std::find(codes.begin(), codes.end(), static_cast<uint8_t>(c));
        return it == codes.end() ? -1 : it - codes.begin();
      };
      // Each pair reads left then right, so "AV" goes to row V, column A. The amount is a tenth of
      // the pixel size, at least 1: 48 gives 4, 16 gives 1.
      for (const char* p : pairs)
        if (at(p[0]) > 0 && at(p[1]) > 0)
          r.kerning[static_cast<size_t>(at(p[1])) * n + static_cast<size_t>(at(p[0]))] =
              static_cast<uint8_t>(std::max(1, spec.pixels / 10));
    }
  }
  // The face must stay open until kerning has been read; the rest uses only r.
  FT_Done_Face(face);
  FT_Done_FreeType(library);

  // Pages: rows of glyph cells, each box starting one texel before its ink (drawing reads the
  // box from x0 + 1, y0 + 1), with a blank texel between cells.
  r.page = line > 30 ? 256 : 128;
  std::vector<uint8_t> records;
  int px = 1, py = 1;
  r.pages.emplace_back(static_cast<size_t>(r.page * r.page), 0x00FFFFFFu);
  for (const RenderedGlyph& g : r.glyphs)
  {
    if (px + g.width > r.page)
    {
      px = 1;
      py += line + 1;
    }
    // Tested after the row wrap, which may have moved py. With a line of 30 on a 128 page, rows
    // start at 1, 32, 63 and 94; the next, at 125, opens a new page.
    if (py + line > r.page)
    {
      r.pages.emplace_back(static_cast<size_t>(r.page * r.page), 0x00FFFFFFu);
      px = py = 1;
    }
    // Taken only after a page may have been added, as growing the vector would invalidate an
    // earlier reference.
    std::vector<uint32_t>& page = r.pages.back();
    for (int y = 0; y < line; y++)
      for (int x = 0; x < g.width; x++)
        page[static_cast<size_t>((py + y) * r.page + px + x)] =
            0x00FFFFFFu | uint32_t{g.ink[static_cast<size_t>(y * g.width + x)]} << 24;
    // The far corner is also one texel before the last ink: px 1 and width 10 give x0 0 and x1 9
    // for ink in texels 1 to 10. On a 256 page the corners stay at or below 254, so they fit a
    // byte.
    const uint8_t record[12] = {0,
                                0,
                                0,
                                0,
                                g.code,
                                static_cast<uint8_t>(r.pages.size() - 1),
                                static_cast<uint8_t>(px - 1),
                                static_cast<uint8_t>(py - 1),
                                static_cast<uint8_t>(px + g.width - 2),
                                static_cast<uint8_t>(py + line - 2),
                                0,
                                0};
    records.insert(records.end(), record, record + 12);
    px += g.width + 1;
  }
  const uint8_t header[16] = {'K',
                              'F',
                              static_cast<uint8_t>(r.ascent),
                              static_cast<uint8_t>(r.descent),
                              static_cast<uint8_t>(spec.lineGap),
                              0,
                              static_cast<uint8_t>(r.cell),
                              static_cast<uint8_t>(r.space),
                              static_cast<uint8_t>(spec.charGap),
                              static_cast<uint8_t>(spec.monospace),
                              static_cast<uint8_t>(spec.kerning),
                              static_cast<uint8_t>(r.pages.size()),
                              static_cast<uint8_t>(n),
                              0,
                              0,
                              0};
  // Header, records, then kerning, which is empty for fonts without it. With 96 glyphs that makes
  // 16 + 1152 + 9216 = 10384 bytes, or 1168 without kerning.
  r.file.assign(header, header + 16);
  r.file.insert(r.file.end(), records.begin(), records.end());
  r.file.insert(r.file.end(), r.kerning.begin(), r.kerning.end());
  return r;
}

// Rendering once per font and run.
const Rendered& Font(int font)
{
  // Map entries do not move when others are added, so returned references stay valid for the whole
  // run.
  static std::map<int, Rendered> cache;
  auto it = cache.find(font);
  if (it == cache.end())
    it = cache.emplace(font, Render(font)).first;
  return it->second;
}

// Shared by the set and the textures so that their names agree, as in "hudlg_p00". The buffer
// holds 15 characters; "menutitle_p00" takes 13.
std::string PageName(int font, size_t page)
{
  char name[16];
  std::snprintf(name, sizeof name, "%s_p%02zu", FONTS[font].name, page);
  return name;
}
} // namespace

Bytes FontGlyphFile(int font)
{
  return Font(font).file;
}

carset::Set FontTextureSet(int font)
{
  const Rendered& r = Font(font);
  carset::Set s;
  for (size_t p = 0; p < r.pages.size(); p++)
    s.pictures.push_back(
        {PageName(font, p), static_cast<uint16_t>(r.page), static_cast<uint16_t>(r.page), 1});
  return s;
}

// Gives the pages in the same order, names and sizes as FontTextureSet, copying the pixels so the
// cached pages stay intact.
std::vector<carset::Texture> FontTextures(int font)
{
  const Rendered& r = Font(font);
  std::vector<carset::Texture> textures;
  for (size_t p = 0; p < r.pages.size(); p++)
  {
    carset::Texture t;
    t.name = PageName(font, p);
    t.width = t.height = static_cast<uint32_t>(r.page);
    t.translucent = true;
    t.pixels = r.pages[p];
    textures.push_back(std::move(t));
  }
  return textures;
}
} // namespace kesh_content
