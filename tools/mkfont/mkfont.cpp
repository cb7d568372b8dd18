// mkfont.cpp -- authors the framework's built-in font from a TrueType font: renders printable
// ASCII and the registered sign with FreeType, draws the controller symbols, packs the glyphs
// into a 256-pixel-wide 8-bit image and writes the font data as a C++ source file.
//
//   mkfont FONT.ttf OUT.cpp [OUT.bin]
//
// The data: "TONF", the byte-order note, 236 palette colours (entry 0 transparent, then
// coverage levels of one light grey, then the symbol colours), 256 glyph rectangles, the line
// height (36), the image rows, and the image at the next 16-byte boundary.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace
{
constexpr int COLOURS = 236;
constexpr int COVERAGE_LEVELS = 227; // entries 1..227
constexpr int LINE = 36;
constexpr int BASELINE = 28;
// Sized so that the pages' fixed text positions (25 to 40 units apart, columns beside the menu)
// leave room between texts.
constexpr int PIXEL_SIZE = 21;
constexpr int IMAGE_WIDTH = 256;
// The GS samples the font image as a 256 x 256 texture: glyphs below row 256 would not draw.
constexpr int IMAGE_ROWS_DRAWN = 256;
// Symbols: a SYMBOL x SYMBOL box standing on the text's baseline, a little below it like the
// descenders, with one blank column either side.
constexpr int SYMBOL = 20;
constexpr int SYMBOL_TOP = BASELINE - 16;
// Symbol colours: cross blue, circle red, triangle green, square pink, then white shapes.
constexpr uint8_t SYMBOL_RGB[8][3] = {{120, 160, 235}, {235, 90, 90},   {90, 215, 160},
                                      {230, 130, 200}, {235, 235, 235}, {200, 200, 200},
                                      {160, 160, 160}, {60, 60, 60}};
constexpr int SYMBOL_BASE = COVERAGE_LEVELS + 1;

struct Glyph
{
  int width = 0;
  std::vector<uint8_t> pixels; // width x LINE palette indices
};

uint8_t Coverage(int c)
{
  return c <= 0 ? 0 : static_cast<uint8_t>(1 + (std::min(c, 255) * (COVERAGE_LEVELS - 1)) / 255);
}

Glyph Render(FT_Face face, unsigned long code)
{
  Glyph g;
  if (FT_Load_Char(face, code, FT_LOAD_RENDER))
    return g;
  const FT_GlyphSlot s = face->glyph;
  const int advance = static_cast<int>(s->advance.x >> 6);
  // Printing adds one column after every glyph, so the glyph keeps one column less than its
  // advance (never less than its ink).
  g.width = std::max(
      2, std::min(29, std::max(advance - 1, s->bitmap_left + static_cast<int>(s->bitmap.width))));
  g.pixels.assign(static_cast<size_t>(g.width) * LINE, 0);
  for (unsigned y = 0; y < s->bitmap.rows; y++)
    for (unsigned x = 0; x < s->bitmap.width; x++)
    {
      const int px = s->bitmap_left + static_cast<int>(x);
      const int py = BASELINE - s->bitmap_top + static_cast<int>(y);
      if (px < 0 || px >= g.width || py < 0 || py >= LINE)
        continue;
      g.pixels[static_cast<size_t>(py) * g.width + px] =
          Coverage(s->bitmap.buffer[y * static_cast<unsigned>(s->bitmap.pitch) + x]);
    }
  return g;
}

// A symbol drawn by a coverage function over a SYMBOL x SYMBOL box (4x4 supersampled).
Glyph Symbol(int colour, const std::function<bool(float, float)>& inside, const char* label,
             FT_Face face)
{
  Glyph g;
  g.width = SYMBOL + 2;
  g.pixels.assign(static_cast<size_t>(g.width) * LINE, 0);
  for (int y = 0; y < SYMBOL; y++)
    for (int x = 0; x < SYMBOL; x++)
    {
      int hits = 0;
      for (int sy = 0; sy < 4; sy++)
        for (int sx = 0; sx < 4; sx++)
          hits += inside((static_cast<float>(x) + (sx + 0.5f) / 4) / SYMBOL * 2 - 1,
                         (static_cast<float>(y) + (sy + 0.5f) / 4) / SYMBOL * 2 - 1);
      if (hits > 7)
        g.pixels[static_cast<size_t>(y + SYMBOL_TOP) * g.width + x + 1] =
            static_cast<uint8_t>(SYMBOL_BASE + colour);
    }
  if (label)
  {
    // A small dark label centred in the shape.
    FT_Set_Pixel_Sizes(face, 0, 9);
    int total = 0;
    for (const char* p = label; *p; p++)
      if (!FT_Load_Char(face, static_cast<unsigned char>(*p), FT_LOAD_DEFAULT))
        total += static_cast<int>(face->glyph->advance.x >> 6);
    int pen = 1 + (SYMBOL - total) / 2;
    for (const char* p = label; *p; p++)
    {
      if (FT_Load_Char(face, static_cast<unsigned char>(*p), FT_LOAD_RENDER))
        continue;
      const FT_GlyphSlot s = face->glyph;
      for (unsigned y = 0; y < s->bitmap.rows; y++)
        for (unsigned x = 0; x < s->bitmap.width; x++)
        {
          const int px = pen + s->bitmap_left + static_cast<int>(x);
          const int py = SYMBOL_TOP + SYMBOL * 7 / 10 - s->bitmap_top + static_cast<int>(y);
          if (px >= 0 && px < g.width && py >= 0 && py < LINE &&
              s->bitmap.buffer[y * static_cast<unsigned>(s->bitmap.pitch) + x] > 100)
            g.pixels[static_cast<size_t>(py) * g.width + px] =
                static_cast<uint8_t>(SYMBOL_BASE + 7);
        }
      pen += static_cast<int>(s->advance.x >> 6);
    }
    FT_Set_Pixel_Sizes(face, 0, PIXEL_SIZE);
  }
  return g;
}

bool Ring(float x, float y, float r0, float r1)
{
  const float d = std::sqrt(x * x + y * y);
  return d >= r0 && d <= r1;
}
} // namespace

int main(int argc, char** argv)
{
  if (argc < 3)
  {
    std::fprintf(stderr, "usage: mkfont FONT.ttf OUT.cpp [OUT.bin]\n");
    return 2;
  }
  FT_Library lib;
  FT_Face face;
  if (FT_Init_FreeType(&lib) || FT_New_Face(lib, argv[1], 0, &face))
  {
    std::fprintf(stderr, "mkfont: cannot load %s\n", argv[1]);
    return 1;
  }
  FT_Set_Pixel_Sizes(face, 0, PIXEL_SIZE);

  std::vector<Glyph> glyphs(256);
  for (int c = 0x21; c <= 0x7E; c++)
    glyphs[c] = Render(face, static_cast<unsigned long>(c));
  glyphs[0x7F] = Render(face, 0xAE); // registered sign
  const auto box = [](float x, float y) { return std::fabs(x) < 0.92f && std::fabs(y) < 0.62f; };
  const auto round_box = [](float x, float y) { return x * x * 0.8f + y * y * 2.2f < 1.0f; };
  glyphs[0x80] = Symbol(
      0,
      [](float x, float y)
      {
        return (std::fabs(x - y) < 0.22f || std::fabs(x + y) < 0.22f) && std::fabs(x) < 0.75f &&
               std::fabs(y) < 0.75f;
      },
      nullptr, face);
  glyphs[0x81] = Symbol(
      1, [](float x, float y) { return Ring(x, y, 0.52f, 0.82f); }, nullptr, face);
  glyphs[0x82] = Symbol(
      2,
      [](float x, float y)
      {
        const bool outer = y < 0.72f && y > -0.85f + 1.8f * std::fabs(x);
        const bool inner = y < 0.44f && y > -0.3f + 1.8f * std::fabs(x);
        return outer && !inner;
      },
      nullptr, face);
  glyphs[0x83] = Symbol(
      3,
      [](float x, float y)
      {
        const float m = std::max(std::fabs(x), std::fabs(y));
        return m < 0.75f && m > 0.48f;
      },
      nullptr, face);
  glyphs[0x84] = Symbol(4, box, "L1", face);
  glyphs[0x85] = Symbol(4, box, "R1", face);
  glyphs[0x86] = Symbol(4, box, "L2", face);
  glyphs[0x87] = Symbol(4, box, "R2", face);
  glyphs[0x88] = Symbol(5, round_box, "ST", face);
  glyphs[0x89] = Symbol(5, round_box, "SE", face);
  glyphs[0x8A] = Symbol(
      4,
      [](float x, float y)
      {
        return (std::fabs(x) < 0.3f && std::fabs(y) < 0.9f) ||
               (std::fabs(y) < 0.3f && std::fabs(x) < 0.9f);
      },
      nullptr, face);
  glyphs[0x8B] = Symbol(
      6, [](float x, float y) { return Ring(x, y, 0.0f, 0.85f); }, "L", face);
  glyphs[0x8C] = Symbol(
      6, [](float x, float y) { return Ring(x, y, 0.0f, 0.85f); }, "R", face);

  // Pack the glyphs row by row with one blank column between them.
  struct Rect
  {
    uint16_t x, y, w, h;
  };
  std::vector<Rect> rects(256, Rect{0, 0, 0, 0});
  int x = 0, y = 0;
  for (int c = 0; c < 256; c++)
  {
    if (!glyphs[c].width)
      continue;
    if (x + glyphs[c].width > IMAGE_WIDTH)
    {
      x = 0;
      y += LINE;
    }
    rects[c] = {static_cast<uint16_t>(x), static_cast<uint16_t>(y),
                static_cast<uint16_t>(glyphs[c].width), static_cast<uint16_t>(LINE)};
    x += glyphs[c].width + 1;
  }
  const int rows = y + LINE;
  if (rows > IMAGE_ROWS_DRAWN)
  {
    std::fprintf(stderr, "mkfont: the glyphs need %d image rows; only %d are drawn\n", rows,
                 IMAGE_ROWS_DRAWN);
    return 1;
  }
  std::vector<uint8_t> image(static_cast<size_t>(rows) * IMAGE_WIDTH, 0);
  for (int c = 0; c < 256; c++)
    for (int gy = 0; gy < rects[c].h; gy++)
      for (int gx = 0; gx < rects[c].w; gx++)
        image[static_cast<size_t>(rects[c].y + gy) * IMAGE_WIDTH + rects[c].x + gx] =
            glyphs[c].pixels[static_cast<size_t>(gy) * glyphs[c].width + gx];

  std::vector<uint8_t> data;
  auto put32 = [&](uint32_t v)
  {
    for (int i = 0; i < 4; i++)
      data.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  auto put16 = [&](uint32_t v)
  {
    for (int i = 0; i < 2; i++)
      data.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  data.insert(data.end(), {'T', 'O', 'N', 'F'});
  put32(0x12345678);
  put32(COLOURS);
  const uint8_t transparent[4] = {235, 235, 235, 0};
  data.insert(data.end(), transparent, transparent + 4);
  for (int i = 1; i <= COVERAGE_LEVELS; i++)
    data.insert(data.end(), {235, 235, 235, static_cast<uint8_t>((i * 255) / COVERAGE_LEVELS)});
  for (const auto& rgb : SYMBOL_RGB)
    data.insert(data.end(), {rgb[0], rgb[1], rgb[2], 255});
  for (const Rect& r : rects)
  {
    put16(r.x);
    put16(r.y);
    put16(r.w);
    put16(r.h);
  }
  put16(LINE);
  put16(static_cast<uint32_t>(rows));
  data.resize((data.size() + 15) / 16 * 16, 0);
  data.insert(data.end(), image.begin(), image.end());

  std::ofstream out(argv[2], std::ios::trunc);
  out << "// Generated by tools/mkfont from " << std::strrchr(argv[1], '/') + 1
      << "; do not edit.\n"
      << "#include \"framework/source/ps2/builtin_font.h\"\n\n"
      << "alignas(16) uint8_t g_builtinFontData[] = {";
  for (size_t i = 0; i < data.size(); i++)
    out << (i % 24 ? "" : "\n  ") << static_cast<unsigned>(data[i]) << ",";
  out << "\n};\nconst size_t g_builtinFontSize = sizeof g_builtinFontData;\n";
  if (argc > 3)
    std::ofstream(argv[3], std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()),
               static_cast<std::streamsize>(data.size()));
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  return out ? 0 : 1;
}
