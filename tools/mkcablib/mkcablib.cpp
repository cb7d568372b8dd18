// mkcablib.cpp -- builds the arcade engine's libraries from a text manifest: for each
// library an "objects.rom" and "textures.rom" pair in OUT/<name>/, and OUT/worlds.rom.
//
//   mkcablib MANIFEST OUT FONT.ttf
//
// Manifest lines (docs/cabinet-data.md gives them in full):
//   library NAME
//   texture NAME W H FORMAT [unit1] PATTERN...   solid C | checker C C N | gradient C C |
//                                                  ring C C | text C C STRING | ncc |
//                                                  strip C... | segments C C DIGIT |
//                                                  cells C C WORD...
//   font NAME PIXELS COLOUR                      a glyph sheet and its table
//   model NAME SHAPE... tex TEXTURE [lit] [range R] [far D2 SHAPE...]
//       shapes: box X Y Z | cylinder R H SIDES | height N SIZE AMPLITUDE | quad W H
//   world NAME
//   node DEPTH MODEL X Y Z [yaw DEGREES] [matrix 9 VALUES] [flags HEX] [param P] [group G]
// Colours are RRGGBB or AARRGGBB in hexadecimal. Everything is deterministic.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tools/mkcablib/cablib.h"

namespace
{
using namespace cablib;

// Parses a text manifest into libraries and worlds held in memory, then lays them out as the
// binary files. Textures are drawn and encoded down to their smallest level while their line is
// parsed, and shapes become vertex and triangle lists at the same point; Objects and Worlds later
// assign offsets and indices. Text and font sheets share one FreeType face, which main opens
// before it reads the manifest. Problems detected along the way end the program through Die, and
// since nothing is written until the whole manifest is parsed, one found in a manifest line leaves
// the output untouched.
[[noreturn]] void Die(const std::string& why)
{
  std::fprintf(stderr, "mkcablib: %s\n", why.c_str());
  std::exit(1);
}

struct Argb
{
  uint8_t a, r, g, b;
};
// The length decides about alpha: FF8000 is opaque orange, while 80FF8000 has alpha 128.
Argb Colour(const std::string& s)
{
  const uint32_t v = uint32_t(std::stoul(s, nullptr, 16));
  return {s.size() > 6 ? uint8_t(v >> 24) : uint8_t(255), uint8_t(v >> 16), uint8_t(v >> 8),
          uint8_t(v)};
}

// A picture and its encoded form. The parsers fill pixels, then Levels derives bytes and, for the
// two YIQ formats, ncc; changing pixels after that has no effect on the output.
struct Texture
{
  std::string name;
  uint32_t w = 0, h = 0;
  int format = 10;
  bool unit1 = false;
  std::vector<Argb> pixels; // the largest level
  std::vector<uint8_t> bytes;
  // Words 0-3 hold the intensities, 4-7 the i rows and 8-11 the q rows; all zero for formats other
  // than 1 and 9.
  uint32_t ncc[12] = {};
};

// One corner as Shape makes it. Here u and v both span 0..256 whatever the texture's proportions;
// Objects scales them when it writes the record.
struct Vertex
{
  float x, y, z, u, v;
  uint8_t intensity;
  float nx, ny, nz;
};
// Indices into the vertices of the same Mesh.
struct Tri
{
  uint16_t a, b, c;
};
struct Mesh
{
  std::vector<Vertex> v;
  std::vector<Tri> t;
  // Distance from the model's origin that covers the vertices, not from the middle of the shape.
  float radius = 0;
};
struct Lod
{
  Mesh mesh;
  // The number given after "far"; it stays 0 for the model's first shape.
  float switch2 = 0;
  bool far = false;
};
struct Model
{
  std::string name;
  // Farthest level first, the model's first shape last.
  std::vector<Lod> lods;
  // A texture's name within the same library; empty for an untextured model.
  std::string texture;
  bool lit = false;
  float range = 100000;
};
// Sizes and sheet positions are single bytes, as in the file's glyph record; a sheet is at most
// 256 wide and high, so positions on it fit.
struct Glyph
{
  uint8_t code, width, x, y, height;
  int8_t left, baseline;
};
struct Font
{
  std::string name, texture;
  std::vector<Glyph> glyphs;
  uint16_t line_height = 0, space = 0;
  uint16_t sheet_w = 0, sheet_h = 0;
};
// Positions in these vectors become the indices stored in the file, so their order matters.
struct Library
{
  std::string name;
  std::vector<Texture> textures;
  std::vector<Model> models;
  std::vector<Font> fonts;
};
struct Node
{
  // The tree is held as a flat list in manifest order. Depth alone expresses parentage, and Worlds
  // turns it into links.
  int depth;
  std::string model;
  float x, y, z, yaw;
  uint32_t flags;
  bool has_matrix;
  float matrix[9];      // row-major, in place of the yaw
  int16_t param, group; // a typed node's, in bytes 72-75
};
struct World
{
  std::string name;
  std::vector<Node> nodes;
};

// Shared by DrawText and ParseFont. The face remembers the last pixel size set, so both set their
// own before loading a character.
FT_Library s_ft;
FT_Face s_face;

// A fixed colour table for the compressed formats: 16 intensities, red and blue offsets.
void NccTable(int16_t y[16], int16_t i[4][3], int16_t q[4][3])
{
  // 17 spreads the sixteen intensities evenly over 0..255, as 15 * 17 = 255.
  for (int k = 0; k < 16; k++)
    y[k] = int16_t(k * 17);
  const int16_t steps[4] = {-96, -32, 32, 96};
  for (int k = 0; k < 4; k++)
  {
    // The i rows push red one way and blue the other, and the q rows do the reverse: a step of 96
    // gives (96, -24, -48) in i and (-48, -24, 96) in q. The steps divide by 4 without remainder.
    i[k][0] = steps[k];
    i[k][1] = int16_t(-steps[k] / 4);
    i[k][2] = int16_t(-steps[k] / 2);
    q[k][0] = int16_t(-steps[k] / 2);
    q[k][1] = int16_t(-steps[k] / 4);
    q[k][2] = steps[k];
  }
}

// Finds the nearest code by trying all 256. The top four bits pick y, the next two i, the last two
// q: code 0xB6 is y 187, i (-32, 8, 16) and q (-16, -8, 32), which decodes to (139, 187, 235).
uint8_t NccEncode(const Argb& c)
{
  int16_t y[16], i[4][3], q[4][3];
  NccTable(y, i, q);
  int best = 0, best_d = 1 << 30;
  for (int code = 0; code < 256; code++)
  {
    const int yy = code >> 4, ii = (code >> 2) & 3, qq = code & 3;
    int d = 0;
    const int want[3] = {c.r, c.g, c.b};
    for (int ch = 0; ch < 3; ch++)
    {
      const int v = std::clamp(y[yy] + i[ii][ch] + q[qq][ch], 0, 255);
      d += (v - want[ch]) * (v - want[ch]);
    }
    // The strict comparison keeps the lowest code when several are equally near.
    if (d < best_d)
    {
      best_d = d;
      best = code;
    }
  }
  return uint8_t(best);
}

// Packs the same table NccEncode searched into the descriptor's twelve words. The two must share
// NccTable, or the codes would stand for other colours.
void Pack(Texture& t)
{
  int16_t y[16], i[4][3], q[4][3];
  NccTable(y, i, q);
  for (int k = 0; k < 4; k++)
    t.ncc[k] = uint32_t(uint8_t(y[4 * k])) | uint32_t(uint8_t(y[4 * k + 1])) << 8 |
               uint32_t(uint8_t(y[4 * k + 2])) << 16 | uint32_t(uint8_t(y[4 * k + 3])) << 24;
  // Three signed offsets in 9 bits each, red highest. Masking keeps the two's complement form: -96
  // becomes 0x1A0.
  auto packed = [](const int16_t rgb[3])
  {
    return (uint32_t(rgb[0]) & 0x1FF) << 18 | (uint32_t(rgb[1]) & 0x1FF) << 9 |
           (uint32_t(rgb[2]) & 0x1FF);
  };
  for (int k = 0; k < 4; k++)
  {
    t.ncc[4 + k] = packed(i[k]);
    t.ncc[8 + k] = packed(q[k]);
  }
}

// Texel bytes of one colour in the texture's format.
void Emit(std::vector<uint8_t>& out, const Argb& c, int format)
{
  // The weights add up to 256, so white stays at 255 after the shift.
  const uint8_t lum = uint8_t((c.r * 77 + c.g * 150 + c.b * 29) >> 8);
  uint16_t v16 = 0;
  // Formats below 8 write their one byte and return; those from 8 up leave the switch for the
  // two-byte write at the end. LevelsBytes counts by the same split, and Objects compares the two.
  switch (format)
  {
  case 0: // 332
    // Keeps the top three bits of red and green and the top two of blue: FF8000 gives 0xE0 | 0x10
    // | 0 = 0xF0.
    out.push_back(uint8_t((c.r & 0xE0) | (c.g >> 3 & 0x1C) | c.b >> 6));
    return;
  case 1: // YIQ 422
    out.push_back(NccEncode(c));
    return;
  case 2: // A8
    out.push_back(c.a);
    return;
  case 3: // I8
    out.push_back(lum);
    return;
  case 4: // AI44
    out.push_back(uint8_t((c.a & 0xF0) | lum >> 4));
    return;
  case 8: // ARGB 8332
    v16 = uint16_t(c.a << 8 | (c.r & 0xE0) | (c.g >> 3 & 0x1C) | c.b >> 6);
    break;
  case 9: // AYIQ 8422
    v16 = uint16_t(c.a << 8 | NccEncode(c));
    break;
  case 10: // 565
    v16 = uint16_t((c.r >> 3) << 11 | (c.g >> 2) << 5 | c.b >> 3);
    break;
  case 11: // 1555
    // One bit of alpha, set from 128 up.
    v16 = uint16_t((c.a >= 128) << 15 | (c.r >> 3) << 10 | (c.g >> 3) << 5 | c.b >> 3);
    break;
  case 12: // 4444
    v16 = uint16_t((c.a >> 4) << 12 | (c.r >> 4) << 8 | (c.g >> 4) << 4 | c.b >> 4);
    break;
  case 13: // AI88
    v16 = uint16_t(c.a << 8 | lum);
    break;
  default:
    // ParseTexture takes the format number as it comes, so an unsupported one is caught here, at
    // the first texel.
    Die("format " + std::to_string(format) + " is not one the board draws");
  }
  // Low byte first, the order Put16 gives on a little-endian host.
  out.push_back(uint8_t(v16));
  out.push_back(uint8_t(v16 >> 8));
}

// The level number whose longer side is the given one: 256 gives 0, 64 gives 2, 1 gives 8. The
// argument is a power of two from 1 to 256.
int LargeLod(uint32_t longer)
{
  int lod = 0;
  while ((256u >> lod) > longer)
    lod++;
  return lod;
}

// Every level from the largest down, each a box filter of the one before.
void Levels(Texture& t)
{
  // Works on a copy, and the loop replaces it with the next smaller level on each turn.
  std::vector<Argb> level = t.pixels;
  uint32_t w = t.w, h = t.h;
  for (;;)
  {
    for (const Argb& c : level)
      Emit(t.bytes, c, t.format);
    if (w == 1 && h == 1)
      break;
    // The shorter side stops at 1 while the longer goes on halving: 8x2, 4x1, 2x1, 1x1.
    // LevelsBytes counts the same sequence.
    const uint32_t nw = std::max(w / 2, 1u), nh = std::max(h / 2, 1u);
    std::vector<Argb> next(nw * nh);
    for (uint32_t y = 0; y < nh; y++)
      for (uint32_t x = 0; x < nw; x++)
      {
        int s[4] = {};
        int n = 0;
        // A side that is already 1 contributes one sample instead of two, so the filter does not
        // read past the level; n then makes the average right for 4 or 2 samples.
        for (uint32_t dy = 0; dy < (h > 1 ? 2u : 1u); dy++)
          for (uint32_t dx = 0; dx < (w > 1 ? 2u : 1u); dx++)
          {
            const Argb& c = level[(y * (h > 1 ? 2 : 1) + dy) * w + x * (w > 1 ? 2 : 1) + dx];
            s[0] += c.a, s[1] += c.r, s[2] += c.g, s[3] += c.b;
            n++;
          }
        next[y * nw + x] = {uint8_t(s[0] / n), uint8_t(s[1] / n), uint8_t(s[2] / n),
                            uint8_t(s[3] / n)};
      }
    level.swap(next);
    w = nw;
    h = nh;
  }
  if (t.format == 1 || t.format == 9)
    Pack(t);
}

// Text drawn with the font into the picture, centred, in `fg` over what is there.
void DrawText(Texture& t, const std::string& text, Argb fg, int pixels)
{
  // The face may still have the size from an earlier font or text, so it is set before measuring.
  FT_Set_Pixel_Sizes(s_face, 0, FT_UInt(pixels));
  // First of two passes: the advances are summed to find where the centred text starts. FreeType
  // counts them in 64ths of a pixel, hence the shift. A character that fails to load adds no width
  // here and is skipped when drawing.
  int width = 0;
  for (char ch : text)
    if (!FT_Load_Char(s_face, FT_ULong(uint8_t(ch)), FT_LOAD_DEFAULT))
      width += int(s_face->glyph->advance.x >> 6);
  // Negative when the text is wider than the picture; the bounds test below then cuts both ends.
  int pen = (int(t.w) - width) / 2;
  // Puts the baseline so that letters about 0.7 of the pixel size tall sit in the middle. For
  // height 64 and size 48 this is (64 + 33) / 2 = 48.
  const int base = (int(t.h) + pixels * 7 / 10) / 2;
  for (char ch : text)
  {
    if (FT_Load_Char(s_face, FT_ULong(uint8_t(ch)), FT_LOAD_RENDER))
      continue;
    const FT_Bitmap& bm = s_face->glyph->bitmap;
    for (unsigned r = 0; r < bm.rows; r++)
      for (unsigned c = 0; c < bm.width; c++)
      {
        const int x = pen + s_face->glyph->bitmap_left + int(c);
        const int y = base - s_face->glyph->bitmap_top + int(r);
        if (x < 0 || y < 0 || x >= int(t.w) || y >= int(t.h))
          continue;
        // Coverage from 0 to 255. Rows are pitch bytes apart, which need not equal the width.
        const uint8_t cov = bm.buffer[r * unsigned(bm.pitch) + c];
        Argb& p = t.pixels[size_t(y) * t.w + size_t(x)];
        auto mix = [cov](uint8_t a, uint8_t b)
        { return uint8_t((a * (255 - cov) + b * cov) / 255); };
        // Colour is blended by coverage, while alpha becomes the larger of the old alpha and the
        // coverage, so text shows over a transparent ground. The alpha of fg plays no part.
        p = {std::max(p.a, cov), mix(p.r, fg.r), mix(p.g, fg.g), mix(p.b, fg.b)};
      }
    pen += int(s_face->glyph->advance.x >> 6);
  }
}

Texture ParseTexture(std::istringstream& in)
{
  Texture t;
  std::string pattern;
  in >> t.name >> t.w >> t.h >> t.format >> pattern;
  // The optional word stands where the pattern would, so when it is found the pattern is read
  // again.
  if (pattern == "unit1")
  {
    t.unit1 = true;
    in >> pattern;
  }
  auto pow2 = [](uint32_t x) { return x && x <= 256 && !(x & (x - 1)); };
  // Zero sides fail the first tests, before the division. 256x32 is just allowed at 8 to 1; 256x16
  // is not.
  if (!pow2(t.w) || !pow2(t.h) || std::max(t.w, t.h) / std::min(t.w, t.h) > 8)
    Die("texture " + t.name + ": sides must be powers of two up to 256, at most 8 to 1");
  t.pixels.assign(t.w * t.h, Argb{255, 0, 0, 0});
  std::string a, b;
  if (pattern == "solid")
  {
    in >> a;
    std::fill(t.pixels.begin(), t.pixels.end(), Colour(a));
  }
  else if (pattern == "checker")
  {
    int cells;
    in >> a >> b >> cells;
    // The number of cells applies to both axes. At width 64 with 8 cells, x = 9 falls in column 1;
    // in row 0 the sum is odd and the second colour is used.
    for (uint32_t y = 0; y < t.h; y++)
      for (uint32_t x = 0; x < t.w; x++)
        t.pixels[y * t.w + x] = ((x * cells / t.w) + (y * cells / t.h)) & 1 ? Colour(b) : Colour(a);
  }
  else if (pattern == "puff")
  {
    // A round cloud: the first colour at the middle, the second from the rim out.
    in >> a >> b;
    const Argb p = Colour(a), q = Colour(b);
    for (uint32_t y = 0; y < t.h; y++)
      for (uint32_t x = 0; x < t.w; x++)
      {
        // The half texel measures from texel centres, which keeps the cloud symmetric.
        const float dx = (float(x) + 0.5f) / float(t.w) - 0.5f,
                    dy = (float(y) + 0.5f) / float(t.h) - 0.5f;
        // 0 at the middle, 1 at half a side from it, and held at 1 in the corners so that the mix
        // stays between the two colours.
        const float f = std::min(1.0f, 2 * std::sqrt(dx * dx + dy * dy));
        auto mix = [f](uint8_t u, uint8_t v)
        { return uint8_t(float(u) + (float(v) - float(u)) * f); };
        t.pixels[y * t.w + x] = {mix(p.a, q.a), mix(p.r, q.r), mix(p.g, q.g), mix(p.b, q.b)};
      }
  }
  else if (pattern == "gradient" || pattern == "ring")
  {
    in >> a >> b;
    const Argb p = Colour(a), q = Colour(b);
    for (uint32_t y = 0; y < t.h; y++)
      for (uint32_t x = 0; x < t.w; x++)
      {
        float f;
        // The gradient runs diagonally: the first colour at the top left, the second at the bottom
        // right, where x + y reaches w + h - 2. The ring swings between the colours with the
        // cosine of the distance from the middle, brought into 0..1.
        if (pattern == "gradient")
          f = float(x + y) / float(t.w + t.h - 2);
        else
        {
          const float dx = (float(x) + 0.5f) / float(t.w) - 0.5f,
                      dy = (float(y) + 0.5f) / float(t.h) - 0.5f;
          f = 0.5f + 0.5f * std::cos(std::sqrt(dx * dx + dy * dy) * 40);
        }
        auto mix = [f](uint8_t u, uint8_t v)
        { return uint8_t(float(u) + (float(v) - float(u)) * f); };
        t.pixels[y * t.w + x] = {mix(p.a, q.a), mix(p.r, q.r), mix(p.g, q.g), mix(p.b, q.b)};
      }
  }
  else if (pattern == "strip")
  {
    // Equal cells side by side, each its colour: a texture of several images.
    std::vector<Argb> cells;
    while (in >> a)
      cells.push_back(Colour(a));
    // With more colours than columns some would get no column at all.
    if (cells.empty() || cells.size() > t.w)
      Die("texture " + t.name + ": a strip needs 1 to W colours");
    // Spreads an uneven division over the cells: three colours at width 256 get columns 0-85,
    // 86-170 and 171-255, leaving no gap.
    for (uint32_t y = 0; y < t.h; y++)
      for (uint32_t x = 0; x < t.w; x++)
        t.pixels[y * t.w + x] = cells[x * cells.size() / t.w];
  }
  else if (pattern == "segments")
  {
    // A digit of seven bars over its ground: the HUD's figures, the same in every size.
    int digit;
    in >> a >> b >> digit;
    // The digit indexes LIT, so it must be checked before the bars are drawn.
    if (digit < 0 || digit > 9)
      Die("texture " + t.name + ": a segments digit is 0 to 9");
    std::fill(t.pixels.begin(), t.pixels.end(), Colour(b));
    // Bars a-g (top, top right, bottom right, bottom, bottom left, top left, middle) lit by
    // digit, as the usual display has them.
    static const uint8_t LIT[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
    const float bar = 0.2f; // a bar's thickness over the width
    struct Box
    {
      float x0, y0, x1, y1; // over the texture's 0..1
    };
    // Heights are fractions of h and widths fractions of w, so the thickness is converted for
    // horizontal bars. In a 32x64 texture 0.2 of the width and 0.1 of the height are both 6.4
    // texels.
    const float l = 0.12f, r = 0.88f, top = 0.06f, mid = 0.5f, bottom = 0.94f,
                th = bar * float(t.w) / float(t.h);
    // The order a to g must match the bits of LIT, since bar k is drawn when bit k is set.
    const Box boxes[7] = {{l, top, r, top + th},
                          {r - bar, top, r, mid},
                          {r - bar, mid, r, bottom},
                          {l, bottom - th, r, bottom},
                          {l, mid, l + bar, bottom},
                          {l, top, l + bar, mid},
                          {l, mid - th / 2, r, mid + th / 2}};
    const Argb ink = Colour(a);
    for (int k = 0; k < 7; k++)
    {
      if (!(LIT[digit] >> k & 1))
        continue;
      const Box& q = boxes[k];
      // The fractions lie between 0.06 and 0.94, so the cut-off texel ranges stay inside the
      // texture. Bars may overlap at the corners; they share one colour.
      for (uint32_t y = uint32_t(q.y0 * float(t.h)); y < uint32_t(q.y1 * float(t.h)); y++)
        for (uint32_t x = uint32_t(q.x0 * float(t.w)); x < uint32_t(q.x1 * float(t.w)); x++)
          t.pixels[y * t.w + x] = ink;
    }
  }
  else if (pattern == "cells")
  {
    // Equal cells side by side, each a word (a texture of several images, as a strip).
    in >> a >> b;
    std::vector<std::string> words;
    std::string w;
    while (in >> w)
      words.push_back(w);
    if (words.empty() || words.size() > t.w)
      Die("texture " + t.name + ": cells need 1 to W words");
    std::fill(t.pixels.begin(), t.pixels.end(), Colour(b));
    // Rounded down, unlike a strip's cells: three words at width 256 get 85 columns apiece, and
    // the last column keeps the ground colour.
    const uint32_t cw = t.w / uint32_t(words.size());
    for (size_t k = 0; k < words.size(); k++)
    {
      // Drawn as a picture of its own, so DrawText centres the word in its cell and clips it there
      // rather than running into the next one.
      Texture cell;
      cell.w = cw;
      cell.h = t.h;
      cell.pixels.assign(size_t(cw) * t.h, Colour(b));
      DrawText(cell, words[k], Colour(a), int(t.h) * 3 / 4);
      for (uint32_t y = 0; y < t.h; y++)
        for (uint32_t x = 0; x < cw; x++)
          t.pixels[y * t.w + uint32_t(k) * cw + x] = cell.pixels[y * cw + x];
    }
  }
  else if (pattern == "text")
  {
    in >> a >> b;
    std::string text;
    // The text is the rest of the line, inner spaces included; the spaces before it are dropped.
    // When there is nothing but spaces the search returns npos and the erase leaves an empty
    // string.
    std::getline(in, text);
    text.erase(0, text.find_first_not_of(' '));
    std::fill(t.pixels.begin(), t.pixels.end(), Colour(b));
    DrawText(t, text, Colour(a), int(t.h) * 3 / 4);
  }
  else
    Die("texture " + t.name + ": no pattern '" + pattern + "'");
  // Must follow the drawing, since it encodes the pixels as they are now.
  Levels(t);
  return t;
}

// A sheet of the printable characters and their table.
void ParseFont(std::istringstream& in, Library& lib)
{
  // Rasterises the sheet and adds both a texture and a font of the same name to the library; the
  // name is how Objects connects them again.
  Font f;
  int pixels;
  std::string colour;
  in >> f.name >> pixels >> colour;
  const Argb fg = Colour(colour);
  Texture t;
  t.name = f.name;
  t.w = 256;
  t.h = pixels > 14 ? 256 : 128;
  t.format = 12;
  // The whole sheet has the text colour with alpha 0, and glyphs change alpha alone. Averaging for
  // the smaller levels then fades the edges without mixing in another colour.
  t.pixels.assign(t.w * t.h, Argb{0, fg.r, fg.g, fg.b});
  FT_Set_Pixel_Sizes(s_face, 0, FT_UInt(pixels));
  f.line_height = uint16_t(pixels + 2);
  // Starts one texel in, and the steps below leave a texel between glyphs, so neighbours do not
  // touch.
  int x = 1, y = 1;
  const int cell = pixels + 3;
  // The printable characters after the space, 33 to 126. The space has no picture and is stored as
  // a width further down.
  for (int code = 33; code < 127; code++)
  {
    if (FT_Load_Char(s_face, FT_ULong(code), FT_LOAD_RENDER))
      continue;
    const FT_Bitmap& bm = s_face->glyph->bitmap;
    const int adv = int(s_face->glyph->advance.x >> 6);
    // The wider of the advance and the ink with its left bearing, so that a glyph reaching past
    // its advance is not cut off by its neighbour.
    const int w = std::max(adv, int(bm.width) + std::max(0, s_face->glyph->bitmap_left));
    if (x + w + 1 > int(t.w))
    {
      x = 1;
      y += cell;
    }
    // The sheet's height is fixed above by the pixel size and does not grow. At 14 pixels a row
    // takes 17 texels, so 128 has room for seven rows, the last at y = 103.
    if (y + cell > int(t.h))
      Die("font " + f.name + ": the characters do not fit the sheet");
    const int base = y + pixels * 8 / 10;
    for (unsigned r = 0; r < bm.rows; r++)
      for (unsigned c = 0; c < bm.width; c++)
      {
        // A negative bearing is treated as 0; otherwise the ink would start in the glyph to the
        // left.
        const int px = x + std::max(0, s_face->glyph->bitmap_left) + int(c);
        const int py = base - s_face->glyph->bitmap_top + int(r);
        if (px < 0 || py < 0 || px >= int(t.w) || py >= int(t.h))
          continue;
        t.pixels[size_t(py) * t.w + size_t(px)].a = bm.buffer[r * unsigned(bm.pitch) + c];
      }
    // The left offset is 0 because the bearing is already part of the picture on the sheet. The
    // baseline is measured from the cell's top, by the same 8/10 used to place the ink.
    f.glyphs.push_back({uint8_t(code), uint8_t(w), uint8_t(x), uint8_t(y), uint8_t(cell - 1),
                        int8_t(0), int8_t(pixels * 8 / 10)});
    x += w + 1;
  }
  FT_Load_Char(s_face, ' ', FT_LOAD_DEFAULT);
  f.space = uint16_t(s_face->glyph->advance.x >> 6);
  Levels(t);
  f.texture = t.name;
  f.sheet_w = uint16_t(t.w);
  f.sheet_h = uint16_t(t.h);
  lib.textures.push_back(t);
  lib.fonts.push_back(f);
}

// A unit box, a cylinder, a height field or a quad, with u, v over the texture's 0..256.
Mesh Shape(std::istringstream& in, const std::string& kind)
{
  Mesh m;
  // Adds four vertices of its own for a face, since neighbouring faces need different normals and
  // texture coordinates at a shared corner. Corner 0 gets (u0, v0) and corner 2 (u1, v1); the
  // triangles are 0-1-2 and 0-2-3, so the order of the corners sets the winding.
  auto quad = [&m](const float p[4][3], const float n[3], float u0, float v0, float u1, float v1)
  {
    const uint16_t b = uint16_t(m.v.size());
    const float uv[4][2] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
    for (int k = 0; k < 4; k++)
      m.v.push_back({p[k][0], p[k][1], p[k][2], uv[k][0], uv[k][1], 0, n[0], n[1], n[2]});
    m.t.push_back({b, uint16_t(b + 1), uint16_t(b + 2)});
    m.t.push_back({b, uint16_t(b + 2), uint16_t(b + 3)});
  };
  if (kind == "box")
  {
    float sx, sy, sz;
    in >> sx >> sy >> sz;
    const float x = sx / 2, y = sy / 2, z = sz / 2;
    const float faces[6][4][3] = {
        {{-x, -y, -z}, {x, -y, -z}, {x, y, -z}, {-x, y, -z}}, // front (towards -z)
        {{x, -y, z}, {-x, -y, z}, {-x, y, z}, {x, y, z}},     // back
        {{-x, -y, z}, {-x, -y, -z}, {-x, y, -z}, {-x, y, z}}, // left
        {{x, -y, -z}, {x, -y, z}, {x, y, z}, {x, y, -z}},     // right
        {{-x, y, -z}, {x, y, -z}, {x, y, z}, {-x, y, z}},     // top
        {{-x, -y, z}, {x, -y, z}, {x, -y, -z}, {-x, -y, -z}}, // bottom
    };
    const float normals[6][3] = {{0, 0, -1}, {0, 0, 1}, {-1, 0, 0},
                                 {1, 0, 0},  {0, 1, 0}, {0, -1, 0}};
    // The faces' first two corners are the lower ones for the sides, so v runs from 256 there to 0
    // at the top and the picture stands upright.
    for (int f = 0; f < 6; f++)
      quad(faces[f], normals[f], 0, 256, 256, 0);
    m.radius = std::sqrt(x * x + y * y + z * z);
  }
  else if (kind == "cylinder")
  {
    float r, h;
    int sides;
    in >> r >> h >> sides;
    // Walls alone, with no caps: four vertices per side, so 509 sides is the most that fits in
    // 2037 vertices. The texture goes once around, beginning at -z.
    for (int s = 0; s < sides; s++)
    {
      const float a0 = float(s) * 2 * float(M_PI) / float(sides),
                  a1 = float(s + 1) * 2 * float(M_PI) / float(sides);
      const float p[4][3] = {{r * std::sin(a0), 0, -r * std::cos(a0)},
                             {r * std::sin(a1), 0, -r * std::cos(a1)},
                             {r * std::sin(a1), h, -r * std::cos(a1)},
                             {r * std::sin(a0), h, -r * std::cos(a0)}};
      // One flat normal per side, taken at the middle of its angle.
      const float am = (a0 + a1) / 2, n[3] = {std::sin(am), 0, -std::cos(am)};
      quad(p, n, 256.0f * float(s) / float(sides), 256, 256.0f * float(s + 1) / float(sides), 0);
    }
    // The origin is the middle of the base, so the top rim is the farthest part.
    m.radius = std::sqrt(r * r + h * h);
  }
  else if (kind == "height")
  {
    int n;
    float size, amp;
    in >> n >> size >> amp;
    // A formula rather than a stored grid, so the slopes at the edges can ask for points one step
    // outside the field.
    auto height = [&](int i, int j)
    { return amp * std::sin(float(i) * 0.9f) * std::cos(float(j) * 0.7f); };
    for (int j = 0; j <= n; j++)
      for (int i = 0; i <= n; i++)
      {
        const float x = size * (float(i) / float(n) - 0.5f),
                    z = size * (float(j) / float(n) - 0.5f);
        // Differences across two cells, one on either side of the point; step below is that same
        // distance, so dx / step is the slope. The normal is (-slope x, 1, -slope z) brought to
        // length 1.
        const float dx = height(i + 1, j) - height(i - 1, j),
                    dz = height(i, j + 1) - height(i, j - 1);
        const float step = 2 * size / float(n);
        float nx = -dx / step, ny = 1, nz = -dz / step;
        const float l = std::sqrt(nx * nx + ny * ny + nz * nz);
        nx /= l, ny /= l, nz /= l;
        // Lower ground gets a higher intensity: height 2 gives 24, height -3 gives 124, and from
        // -6.8 down it stays at 200. The clamp also keeps high ground from going below 0.
        m.v.push_back({x, height(i, j), z, 256.0f * float(i) / float(n),
                       256.0f * float(j) / float(n),
                       uint8_t(std::clamp(64 - height(i, j) * 20, 0.0f, 200.0f)), nx, ny, nz});
      }
    for (int j = 0; j < n; j++)
      for (int i = 0; i < n; i++)
      {
        // The cell's corners: a, then b one step in x, c one row on, d across from a. With n = 2
        // the cell i = 1, j = 1 has a = 4, b = 5, c = 7, d = 8.
        const uint16_t a = uint16_t(j * (n + 1) + i), b = uint16_t(a + 1), c = uint16_t(a + n + 1),
                       d = uint16_t(c + 1);
        m.t.push_back({a, c, d});
        m.t.push_back({a, d, b});
      }
    // Half the field's diagonal is about 0.71 of its size; 0.75 plus the amplitude covers the
    // corners at full height.
    m.radius = size * 0.75f + amp;
  }
  else if (kind == "quad")
  {
    float w, h;
    in >> w >> h;
    const float p[4][3] = {
        {-w / 2, -h / 2, 0}, {w / 2, -h / 2, 0}, {w / 2, h / 2, 0}, {-w / 2, h / 2, 0}};
    const float n[3] = {0, 0, -1};
    quad(p, n, 0, 256, 256, 0);
    m.radius = std::sqrt(w * w + h * h) / 2;
  }
  else
    Die("no shape '" + kind + "'");
  // The writer stores vertex counts and indices in 16 bits, and dumpcablib refuses levels above
  // the same limit. For a height field this allows n up to 44, as 45 * 45 = 2025.
  if (m.v.size() > MAX_VERTS)
    Die("shape " + kind + " has more than 2037 vertices");
  return m;
}

Model ParseModel(std::istringstream& in)
{
  Model m;
  std::string kind;
  in >> m.name >> kind;
  Lod first;
  first.mesh = Shape(in, kind);
  m.lods.push_back(first);
  std::string word;
  // Collected while reading and applied after the last word, so placement may come anywhere on the
  // line and also covers levels named after it.
  float at[3] = {0, 0, 0}, yaw = 0, pitch = 0;
  while (in >> word)
  {
    if (word == "tex")
      in >> m.texture;
    else if (word == "lit")
      m.lit = true;
    else if (word == "range")
      in >> m.range;
    else if (word == "far")
    {
      // Since a new level goes to the front and nothing sorts them, several must be listed from
      // near to far: "far 100 ..." then "far 400 ..." is stored as 400, 100, first shape.
      Lod far;
      in >> far.switch2 >> kind;
      far.mesh = Shape(in, kind);
      far.far = true;
      m.lods.insert(m.lods.begin(), far); // the farther level is tested first
    }
    else if (word == "at")
      in >> at[0] >> at[1] >> at[2];
    else if (word == "yaw")
      in >> yaw;
    else if (word == "pitch")
      in >> pitch;
    else
      Die("model " + m.name + ": no word '" + word + "'");
  }
  // A part laid where it sits on its whole: turned about x (pitch), then y (yaw), then moved.
  const float p = pitch * float(M_PI) / 180, y = yaw * float(M_PI) / 180;
  // Turns a vector in place; results go to temporaries first, because both formulas need the old
  // values. Pitch 90 takes (0, 1, 0) to (0, 0, 1), and yaw 90 then takes that to (1, 0, 0).
  auto turn = [&](float& a, float& b, float& c)
  {
    const float b1 = b * std::cos(p) - c * std::sin(p), c1 = b * std::sin(p) + c * std::cos(p);
    const float a2 = a * std::cos(y) + c1 * std::sin(y), c2 = -a * std::sin(y) + c1 * std::cos(y);
    a = a2, b = b1, c = c2;
  };
  // Turning leaves distances from the origin alone and moving adds at most this length, so adding
  // it keeps the radius large enough.
  const float shift = std::sqrt(at[0] * at[0] + at[1] * at[1] + at[2] * at[2]);
  for (Lod& l : m.lods)
  {
    for (Vertex& v : l.mesh.v)
    {
      turn(v.x, v.y, v.z);
      // Normals are directions: turned with the vertex but not moved.
      turn(v.nx, v.ny, v.nz);
      v.x += at[0], v.y += at[1], v.z += at[2];
    }
    l.mesh.radius += shift;
  }
  return m;
}

// Lays out one library. The fixed part is the header, model records, texture descriptors and the
// three name tables; vertex, triangle, normal and glyph arrays are appended behind it as their
// sizes become known. The texture file is built alongside in texels.
std::vector<uint8_t> Objects(const Library& lib, uint32_t& tex_bytes, std::vector<uint8_t>& texels)
{
  // When two textures share a name, the later one is found.
  std::map<std::string, uint16_t> tex_index;
  for (size_t i = 0; i < lib.textures.size(); i++)
    tex_index[lib.textures[i].name] = uint16_t(i);
  const uint32_t nm = uint32_t(lib.models.size()), nt = uint32_t(lib.textures.size());
  if (nm > MAX_ENTRIES || nt > MAX_ENTRIES)
    Die("library " + lib.name + " has more than 4096 entries");
  std::vector<uint8_t> b(HEADER + nm * MODEL + nt * TEXDESC, 0);
  std::memcpy(b.data(), "CABOBJ", 6);
  // Appends a zeroed block and returns its offset. Offsets are used throughout rather than
  // pointers, because growing b may move its storage; bytes not written later stay 0.
  auto table = [&b](uint32_t size)
  {
    const uint32_t at = uint32_t(b.size());
    b.resize(b.size() + size, 0);
    return at;
  };
  const uint32_t objects = table(nm * OBJENTRY), names = table(nt * TEXNAME);
  const uint32_t fonts = table(uint32_t(lib.fonts.size()) * FONT);
  // An empty table: its offset is a valid place in the file and its count is 0, which the bounds
  // check in dumpcablib accepts.
  Put32(b, 0x4C, uint32_t(b.size()));
  Put32(b, 0x50, 0);
  Put32(b, 0x58, objects);
  Put32(b, 0x5C, names);
  Put32(b, 0x60, nm);
  Put32(b, 0x64, nt);
  Put32(b, 0x40, fonts);
  Put32(b, 0x44, uint32_t(lib.fonts.size()));
  // Names sorted? The look-ups walk the tables in order: the manifest's order is kept.
  for (uint32_t i = 0; i < nm; i++)
  {
    const Model& m = lib.models[i];
    // strncpy pads a short name with zeros and leaves a 16-character one without a terminator;
    // longer names are cut.
    std::strncpy(reinterpret_cast<char*>(&b[objects + i * OBJENTRY]), m.name.c_str(), 16);
    Put32(b, objects + i * OBJENTRY + 16, i);
    const size_t rec = HEADER + i * MODEL;
    PutF(b, rec, m.range);
    float radius = 0;
    // One radius serves the whole model, so it has to cover its largest level.
    for (const Lod& l : m.lods)
      radius = std::max(radius, l.mesh.radius);
    PutF(b, rec + 4, radius);
    Put32(b, rec + 8, uint32_t(m.lods.size()));
    const auto tex = tex_index.find(m.texture);
    if (!m.texture.empty() && tex == tex_index.end())
      Die("model " + m.name + ": no texture " + m.texture);
    // The longer side spans 0..256, the shorter its share of it.
    float su = 1, sv = 1;
    if (tex != tex_index.end())
    {
      const Texture& t = lib.textures[tex->second];
      // Brings 0..256 on both axes to the texture's proportions. For 256x64, su is 1 and sv 0.25,
      // so v = 256 is written as 64.
      su = float(t.w) / float(std::max(t.w, t.h));
      sv = float(t.h) / float(std::max(t.w, t.h));
    }
    for (size_t k = 0; k < m.lods.size() && k < 4; k++)
    {
      const Lod& l = m.lods[k];
      const size_t e = rec + 12 + k * 32;
      PutF(b, e, l.switch2);
      Put32(b, e + 4, (l.far ? 1u : 0u) | (m.lit ? 2u : 0u));
      // Three arrays per level, in this order. Normals run parallel to the vertices, at 12 bytes
      // apiece.
      const uint32_t verts = table(uint32_t(l.mesh.v.size()) * VERTEX);
      const uint32_t tris = table(uint32_t(l.mesh.t.size()) * TRIANGLE);
      const uint32_t norms = table(uint32_t(l.mesh.v.size()) * 12);
      Put32(b, e + 8, verts);
      Put16(b, e + 12, uint16_t(l.mesh.v.size()));
      Put16(b, e + 14, uint16_t(l.mesh.t.size()));
      Put32(b, e + 16, tris);
      Put32(b, e + 20, norms);
      for (size_t j = 0; j < l.mesh.v.size(); j++)
      {
        const Vertex& v = l.mesh.v[j];
        const size_t at = verts + j * VERTEX;
        PutF(b, at, v.x);
        PutF(b, at + 4, v.y);
        PutF(b, at + 8, v.z);
        PutF(b, at + 12, v.u * su);
        PutF(b, at + 16, v.v * sv);
        // Bytes 20 and 21 before it keep their zeros, which dumpcablib reads as no link to another
        // vertex.
        b[at + 22] = v.intensity;
        PutF(b, norms + j * 12, v.nx);
        PutF(b, norms + j * 12 + 4, v.ny);
        PutF(b, norms + j * 12 + 8, v.nz);
      }
      for (size_t j = 0; j < l.mesh.t.size(); j++)
      {
        const size_t at = tris + j * TRIANGLE;
        Put16(b, at, l.mesh.t[j].a);
        Put16(b, at + 2, l.mesh.t[j].b);
        Put16(b, at + 4, l.mesh.t[j].c);
        // The iterator may be dereferenced here because a named texture that was not found has
        // already ended the program.
        Put16(b, at + 6, m.texture.empty() ? 0xFFFF : tex->second);
      }
    }
  }
  // The tag, with room at byte 8 for the total size. The first texture starts at 16, after the
  // padding below.
  texels.assign(12, 0);
  std::memcpy(texels.data(), "CABTEX", 6);
  for (uint32_t i = 0; i < nt; i++)
  {
    const Texture& t = lib.textures[i];
    std::strncpy(reinterpret_cast<char*>(&b[names + i * TEXNAME]), t.name.c_str(), 16);
    Put32(b, names + i * TEXNAME + 16, i);
    const size_t d = HEADER + nm * MODEL + i * TEXDESC;
    const int large = LargeLod(std::max(t.w, t.h));
    b[d] = 8; // to the 1-texel level
    // With level 8 as the smallest, this gives the number of levels: a longer side of 64 has
    // levels 2 to 8, seven in all.
    b[d + 1] = uint8_t(large);
    b[d + 2] = uint8_t(t.format);
    b[d + 3] = t.unit1 ? 0x80 : 0;
    Put16(b, d + 4, uint16_t(t.w));
    Put16(b, d + 6, uint16_t(t.h));
    // Pads before the offset is taken, so texels start at a multiple of 8; the padding is not
    // counted in the texture's size.
    while (texels.size() % 8)
      texels.push_back(0);
    Put32(b, d + 8, uint32_t(texels.size()));
    // Compares what Levels produced with the count the reader uses. A 64x32 texture in format 10
    // has 2048 + 512 + 128 + 32 + 8 + 2 + 1 = 2731 texels, or 5462 bytes.
    if (t.bytes.size() != LevelsBytes(8, large, t.w, t.h, t.format))
      Die("texture " + t.name + ": levels of the wrong size");
    Put32(b, d + 12, uint32_t(t.bytes.size()));
    Put32(b, d + 0x18, 0xFFFFFFFF);
    // Twelve words from 0x20 end at 0x50, exactly the descriptor's 80 bytes.
    for (int k = 0; k < 12; k++)
      Put32(b, d + 0x20 + size_t(k) * 4, t.ncc[k]);
    texels.insert(texels.end(), t.bytes.begin(), t.bytes.end());
  }
  Put32(texels, 8, uint32_t(texels.size()));
  for (size_t i = 0; i < lib.fonts.size(); i++)
  {
    const Font& f = lib.fonts[i];
    const size_t e = fonts + i * FONT;
    std::strncpy(reinterpret_cast<char*>(&b[e]), f.name.c_str(), 16);
    // Always found, since ParseFont added a texture under this name to the same library.
    Put32(b, e + 16, tex_index.at(f.texture));
    Put32(b, e + 20, uint32_t(f.glyphs.size()));
    const uint32_t glyphs = table(uint32_t(f.glyphs.size()) * GLYPH);
    Put32(b, e + 24, glyphs);
    Put16(b, e + 28, f.line_height);
    Put16(b, e + 30, f.space);
    Put16(b, e + 32, f.sheet_w);
    Put16(b, e + 34, f.sheet_h);
    for (size_t g = 0; g < f.glyphs.size(); g++)
    {
      const Glyph& gl = f.glyphs[g];
      const size_t at = glyphs + g * GLYPH;
      b[at] = gl.code;
      b[at + 1] = gl.width;
      // The two signed fields are stored as raw bytes and need a signed read.
      b[at + 2] = uint8_t(gl.left);
      b[at + 3] = uint8_t(gl.baseline);
      b[at + 4] = gl.x;
      b[at + 5] = gl.y;
      b[at + 6] = gl.height;
    }
  }
  // Last, because each table added above made the file longer.
  Put32(b, 8, uint32_t(b.size()));
  tex_bytes = uint32_t(texels.size());
  return b;
}

// Takes its own copy, as it sorts the worlds by name. Table entries hold a start and a name but no
// node count, so a world's nodes must be packed directly behind one another up to the next world's
// start.
std::vector<uint8_t> Worlds(std::vector<World> worlds)
{
  std::sort(worlds.begin(), worlds.end(),
            [](const World& a, const World& b) { return a.name < b.name; });
  std::vector<uint8_t> b(4 + worlds.size() * WORLD_ENTRY, 0);
  Put32(b, 0, uint32_t(worlds.size()));
  for (size_t w = 0; w < worlds.size(); w++)
  {
    const World& world = worlds[w];
    // The start counts from the beginning of the file, whereas the links between nodes count from
    // the world's first node.
    const uint32_t first = uint32_t(b.size());
    Put32(b, 4 + w * WORLD_ENTRY, first);
    std::strncpy(reinterpret_cast<char*>(&b[4 + w * WORLD_ENTRY + 4]), world.name.c_str(), 16);
    b.resize(b.size() + world.nodes.size() * NODE, 0);
    // Each node's next sibling is the next node of its depth before one shallower; its first
    // child the node after it when that one is deeper.
    const size_t n = world.nodes.size();
    for (size_t i = 0; i < n; i++)
    {
      const Node& node = world.nodes[i];
      const size_t at = first + i * NODE;
      // A node refers to its model by name, and the name is not looked up in the libraries here.
      std::strncpy(reinterpret_cast<char*>(&b[at]), node.model.c_str(), 16);
      const float c = std::cos(node.yaw * float(M_PI) / 180),
                  s = std::sin(node.yaw * float(M_PI) / 180);
      // The rows are where the x, y and z axes end up, the same turn that "yaw" makes in a model
      // line. A given matrix replaces it completely, yaw included.
      const float m[9] = {c, 0, -s, 0, 1, 0, s, 0, c};
      for (int k = 0; k < 9; k++)
        PutF(b, at + 16 + size_t(k) * 4, node.has_matrix ? node.matrix[k] : m[k]);
      PutF(b, at + 52, node.x);
      PutF(b, at + 56, node.y);
      PutF(b, at + 60, node.z);
      Put32(b, at + 64, node.flags);
      int16_t next = -1, child = -1;
      // Depths 0, 1, 1, 0 link as follows: node 0 has child 1 and sibling 3, node 1 has sibling 2,
      // and node 2 has none because node 3 is shallower and ends the search.
      for (size_t j = i + 1; j < n && world.nodes[j].depth >= node.depth; j++)
        if (world.nodes[j].depth == node.depth)
        {
          next = int16_t(j);
          break;
        }
      // The child must be exactly one deeper, so depths have to rise one step at a time. Links are
      // signed 16-bit numbers, which limits a world to 32768 nodes.
      if (i + 1 < n && world.nodes[i + 1].depth == node.depth + 1)
        child = int16_t(i + 1);
      // -1 is stored as 0xFFFF and comes back as -1 in a signed read.
      Put16(b, at + 68, uint16_t(next));
      Put16(b, at + 70, uint16_t(child));
      Put16(b, at + 72, uint16_t(node.param));
      Put16(b, at + 74, uint16_t(node.group));
    }
  }
  return b;
}

void Write(const std::string& path, const std::vector<uint8_t>& bytes)
{
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  // Also catches a file that could not be opened, since a failed open leaves the stream in a
  // failed state and the write does nothing.
  if (!out)
    Die("cannot write " + path);
}
} // namespace

int main(int argc, char** argv)
{
  if (argc != 4)
  {
    std::fprintf(stderr, "usage: mkcablib MANIFEST OUT FONT.ttf\n");
    return 2;
  }
  // Before the manifest, because text textures and fonts are rendered while their lines are
  // parsed.
  if (FT_Init_FreeType(&s_ft) || FT_New_Face(s_ft, argv[3], 0, &s_face))
    Die(std::string("cannot read the font ") + argv[3]);
  std::ifstream manifest(argv[1]);
  if (!manifest)
    Die(std::string("cannot read ") + argv[1]);
  std::vector<Library> libs;
  std::vector<World> worlds;
  std::string line;
  int number = 0;
  while (std::getline(manifest, line))
  {
    number++;
    std::istringstream in(line);
    std::string word;
    // Skips blank lines and comments; the count goes up before this, so messages give the true
    // line.
    if (!(in >> word) || word[0] == '#')
      continue;
    if (word == "library")
    {
      // Later texture, font and model lines go to this library until another begins. Worlds stand
      // apart from libraries and may come before the first one.
      libs.emplace_back();
      in >> libs.back().name;
    }
    else if (word == "world")
    {
      worlds.emplace_back();
      in >> worlds.back().name;
    }
    else if (word == "node")
    {
      if (worlds.empty())
        Die("line " + std::to_string(number) + ": a node before its world");
      // Zeroed, so options left out mean yaw 0, no matrix, no flags, param 0 and group 0.
      Node n{};
      in >> n.depth >> n.model >> n.x >> n.y >> n.z;
      std::string opt;
      while (in >> opt)
      {
        if (opt == "yaw")
          in >> n.yaw;
        else if (opt == "matrix")
        {
          n.has_matrix = true;
          for (float& v : n.matrix)
            in >> v;
        }
        else if (opt == "flags")
        {
          std::string hex;
          in >> hex;
          n.flags = uint32_t(std::stoul(hex, nullptr, 16));
        }
        else if (opt == "param")
          in >> n.param;
        else if (opt == "group")
          in >> n.group;
        else
          Die("line " + std::to_string(number) + ": no node option '" + opt + "'");
      }
      worlds.back().nodes.push_back(n);
    }
    else if (libs.empty())
      Die("line " + std::to_string(number) + ": '" + word + "' before any library");
    else if (word == "texture")
      libs.back().textures.push_back(ParseTexture(in));
    else if (word == "font")
      ParseFont(in, libs.back());
    else if (word == "model")
      libs.back().models.push_back(ParseModel(in));
    else
      Die("line " + std::to_string(number) + ": no directive '" + word + "'");
  }
  const std::string out = argv[2];
  // Begins only after the whole manifest has been read.
  for (const Library& lib : libs)
  {
    std::vector<uint8_t> texels;
    uint32_t tex_bytes = 0;
    const std::vector<uint8_t> objects = Objects(lib, tex_bytes, texels);
    const std::string dir = out + "/" + lib.name;
    // With an error code the call does not throw, and a directory that already exists is not an
    // error.
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error)
      Die("cannot make " + dir);
    Write(dir + "/objects.rom", objects);
    Write(dir + "/textures.rom", texels);
  }
  // One file for all libraries, written even without worlds; it then holds just a count of 0.
  Write(out + "/worlds.rom", Worlds(worlds));
  // The face belongs to the library, so it is released first.
  FT_Done_Face(s_face);
  FT_Done_FreeType(s_ft);
  return 0;
}
