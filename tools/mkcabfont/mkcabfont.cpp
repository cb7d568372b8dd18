// mkcabfont.cpp -- draws the arcade image's text-layer font from a TrueType font with FreeType
// and writes it as a C++ source the image compiles.
//
//   mkcabfont FONT.ttf OUT.cpp
//
// The font: 1024 glyphs of 8 x 8 pixels, 2 bits a pixel (0 background, 1 the dark shadow, 2
// the half-bright edge, 3 the foreground), one 16-bit word a pixel row with the leftmost pixel
// in bits 0-1, the top row first. Character c is glyph c + 6 (the blank is glyph 0, drawn as
// nothing); glyphs 0x117-0x11E are bars 1-8 columns wide (0x11E the full block); the big font's
// quarters follow from glyph 0x140, and its table gives each character's four quarters.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
constexpr int GLYPHS = 1024;
constexpr int CHAR_OFFSET = 6;
constexpr int BAR_BASE = 0x116; // bar of n columns: glyph BAR_BASE + n
constexpr int BIG_BASE = 0x140; // the big font's quarters; table offsets count from here
constexpr int NORMAL_PIXELS = 15, NORMAL_BASELINE = 6;
constexpr int BIG_PIXELS = 30, BIG_BASELINE = 13;
// The big font covers what screen titles use; the rest falls back to the normal glyphs.
constexpr const char* BIG_CHARS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!?.:-'/";

using Glyph = std::array<uint16_t, 8>;

// A w x h picture of pixel values 0-3 of `code`, drawn at twice the size and reduced two by two
// (crisper at eight pixels than the font's own hinting), ink centred when `centre`.
std::vector<uint8_t> Render(FT_Face face, unsigned long code, int w, int h, int baseline,
                            bool centre)
{
  std::vector<uint8_t> px(size_t(w) * h, 0);
  if (FT_Load_Char(face, code, FT_LOAD_RENDER))
    return px;
  const FT_GlyphSlot s = face->glyph;
  const int bw = int(s->bitmap.width), bh = int(s->bitmap.rows);
  const int W = 2 * w, H = 2 * h;
  std::vector<int> cov(size_t(W) * H, 0);
  const int left = centre ? (W - 2 - bw) / 2 : s->bitmap_left;
  for (int y = 0; y < bh; y++)
    for (int x = 0; x < bw; x++)
    {
      const int X = left + x, Y = 2 * baseline - s->bitmap_top + y;
      if (X >= 0 && X < W && Y >= 0 && Y < H)
        cov[size_t(Y) * W + X] = s->bitmap.buffer[y * s->bitmap.pitch + x];
    }
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w - 1; x++)
    {
      const int sum = cov[size_t(2 * y) * W + 2 * x] + cov[size_t(2 * y) * W + 2 * x + 1] +
                      cov[size_t(2 * y + 1) * W + 2 * x] + cov[size_t(2 * y + 1) * W + 2 * x + 1];
      px[size_t(y) * w + x] = sum >= 4 * 110 ? 3 : sum >= 4 * 60 ? 2 : 0;
    }
  // The shadow one pixel down and right keeps the text readable over any picture.
  for (int y = h - 1; y > 0; y--)
    for (int x = w - 1; x > 0; x--)
      if (!px[size_t(y) * w + x] && px[size_t(y - 1) * w + x - 1] == 3)
        px[size_t(y) * w + x] = 1;
  return px;
}

Glyph Cell(const std::vector<uint8_t>& px, int w, int x0, int y0)
{
  Glyph g{};
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 8; x++)
      g[size_t(y)] |= uint16_t(px[size_t(y0 + y) * w + x0 + x] << (2 * x));
  return g;
}

// The foreground pixels: what tells a character from another.
Glyph Ink(const Glyph& g)
{
  Glyph ink{};
  for (size_t r = 0; r < 8; r++)
    for (int x = 0; x < 8; x++)
      if (((g[r] >> (2 * x)) & 3) == 3)
        ink[r] = uint16_t(ink[r] | 1 << x);
  return ink;
}

bool Empty(const Glyph& g)
{
  return std::all_of(g.begin(), g.end(), [](uint16_t r) { return r == 0; });
}
} // namespace

int main(int argc, char** argv)
{
  if (argc != 3)
  {
    std::fprintf(stderr, "usage: mkcabfont FONT.ttf OUT.cpp\n");
    return 2;
  }
  FT_Library lib;
  FT_Face face;
  if (FT_Init_FreeType(&lib) || FT_New_Face(lib, argv[1], 0, &face))
  {
    std::fprintf(stderr, "mkcabfont: cannot read %s\n", argv[1]);
    return 1;
  }
  std::vector<Glyph> font(GLYPHS, Glyph{});
  FT_Set_Pixel_Sizes(face, 0, NORMAL_PIXELS);
  for (int c = 0x21; c < 0x7F; c++)
    font[size_t(c + CHAR_OFFSET)] = Cell(Render(face, c, 8, 8, NORMAL_BASELINE, true), 8, 0, 0);
  // Eight pixels blur a few letters into each other; the text is read back from pictures, so
  // every character keeps a shape of its own: the i's dot stands apart, the I has serifs.
  Glyph& i = font[size_t('i' + CHAR_OFFSET)];
  i[1] = 0;
  Glyph& I = font[size_t('I' + CHAR_OFFSET)];
  for (int row : {0, 5})
  {
    uint16_t& r = I[size_t(row)];
    for (int x = 1; x < 7; x++)
      if (((r >> (2 * x)) & 3) == 3)
      {
        r = uint16_t(r | 3 << (2 * (x - 1)) | 3 << (2 * (x + 1)));
        break;
      }
  }
  for (int a = 0x21; a < 0x7F; a++)
    for (int b = a + 1; b < 0x7F; b++)
      if (Ink(font[size_t(a + CHAR_OFFSET)]) == Ink(font[size_t(b + CHAR_OFFSET)]))
      {
        std::fprintf(stderr, "mkcabfont: '%c' and '%c' are drawn alike\n", a, b);
        return 1;
      }
  for (int n = 1; n <= 8; n++)
  {
    Glyph g{};
    for (int y = 1; y < 7; y++)
      for (int x = 0; x < n; x++)
        g[size_t(y)] |= uint16_t((y == 1 || y == 6 || x == n - 1 ? 2 : 3) << (2 * x));
    font[size_t(BAR_BASE + n)] = g;
  }
  // The full block fills the whole cell: it marks and frames as well as ending a bar.
  font[size_t(BAR_BASE + 8)].fill(0xFFFF);

  // Big characters: 16 x 16 pictures cut into quarters (8 x 16 for the narrow ones).
  std::vector<std::array<uint8_t, 4>> big(128, {0, 0, 0, 0});
  FT_Set_Pixel_Sizes(face, 0, BIG_PIXELS);
  int next = BIG_BASE;
  for (const char* p = BIG_CHARS; *p; p++)
  {
    FT_Load_Char(face, uint8_t(*p), FT_LOAD_DEFAULT);
    const bool narrow = (face->glyph->metrics.width >> 6) <= 6;
    const int w = narrow ? 8 : 16;
    const std::vector<uint8_t> px = Render(face, uint8_t(*p), w, 16, BIG_BASELINE, true);
    std::array<uint8_t, 4>& e = big[size_t(uint8_t(*p))];
    const int quarters = narrow ? 2 : 4;
    for (int q = 0; q < quarters; q++)
    {
      font[size_t(next)] = Cell(px, w, (q / 2) * 8, (q % 2) * 8);
      e[size_t(q)] = uint8_t(next - BIG_BASE + 1);
      next++;
    }
  }

  FILE* out = std::fopen(argv[2], "w");
  if (!out)
  {
    std::fprintf(stderr, "mkcabfont: cannot write %s\n", argv[2]);
    return 1;
  }
  std::fprintf(out, "// Made by tools/mkcabfont from %s: do not edit.\n",
               std::string(argv[1]).substr(std::string(argv[1]).rfind('/') + 1).c_str());
  std::fprintf(out, "#include \"cabinet/video/cab_font.h\"\n\n");
  std::fprintf(out, "const uint16_t g_cab_font[CAB_FONT_GLYPHS][8] = {\n");
  for (int g = 0; g < GLYPHS; g++)
  {
    if (Empty(font[size_t(g)]))
    {
      std::fprintf(out, "    {},\n");
      continue;
    }
    std::fprintf(out, "    {");
    for (int r = 0; r < 8; r++)
      std::fprintf(out, "0x%04X%s", font[size_t(g)][size_t(r)], r < 7 ? ", " : "");
    std::fprintf(out, "}, // 0x%03X\n", g);
  }
  std::fprintf(out, "};\n\nconst CabBigGlyph g_cab_big_font[128] = {\n");
  for (int c = 0; c < 128; c++)
  {
    const auto& e = big[size_t(c)];
    std::fprintf(out, "    {%u, %u, %u, %u},\n", e[0], e[1], e[2], e[3]);
  }
  std::fprintf(out, "};\n");
  std::fclose(out);
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  return 0;
}
