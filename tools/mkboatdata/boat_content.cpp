// boat_content.cpp -- the effect particles and the five fonts of the demo image.
#include "tools/mkboatdata/boat_content.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>

#include "tools/mktps/picture_writer.h"

namespace boatdemo
{
namespace
{
using r2build::Entry;

// ---- effects ----------------------------------------------------------------------------------

uint32_t Mix(uint32_t x, uint32_t y, uint32_t seed)
{
  uint32_t h = (x + 1) * 2654435761u ^ (y + 7) * 2246822519u ^ seed * 3266489917u;
  h ^= h >> 15;
  h *= 2246822519u;
  return h ^ (h >> 13);
}

// Smooth 0..1 noise over cells of 8 pixels of a 32-pixel picture.
float Lumps(float x, float y, uint32_t seed)
{
  const int cx = static_cast<int>(x / 8), cy = static_cast<int>(y / 8);
  const float fx = x / 8 - static_cast<float>(cx), fy = y / 8 - static_cast<float>(cy);
  auto v = [&](int a, int b)
  {
    return static_cast<float>(
               Mix(static_cast<uint32_t>(a & 3), static_cast<uint32_t>(b & 3), seed) & 0xFFFF) /
           65535.0f;
  };
  const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  const float top = v(cx, cy) + (v(cx + 1, cy) - v(cx, cy)) * sx;
  const float bottom = v(cx, cy + 1) + (v(cx + 1, cy + 1) - v(cx, cy + 1)) * sx;
  return top + (bottom - top) * sy;
}

uint8_t Unit(float v)
{
  return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

using Rgba = std::array<float, 4>;

// A 32 x 32 picture from a function of the pixel's centre in -1..1 (y downwards).
Entry Picture(const char* name, const std::function<Rgba(float, float, float, float)>& pixel)
{
  r2build::Texture t;
  t.width = t.height = 32;
  t.pixels.resize(32 * 32 * 4);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
    {
      const Rgba c =
          pixel((static_cast<float>(x) + 0.5f) / 16 - 1, (static_cast<float>(y) + 0.5f) / 16 - 1,
                static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
      for (int k = 0; k < 4; ++k)
        t.pixels[static_cast<size_t>(y * 32 + x) * 4 + static_cast<size_t>(k)] =
            Unit(c[static_cast<size_t>(k)]);
    }
  Entry e;
  e.name = name;
  e.data = r2build::TextureData(t);
  return e;
}

float Puff(float u, float v, float px, float py, uint32_t seed)
{
  const float r = std::sqrt(u * u + v * v) + 0.35f * (Lumps(px, py, seed) - 0.5f);
  const float a = std::clamp(1.0f - r, 0.0f, 1.0f);
  return a * a * (3 - 2 * a);
}

// Thin rays from the centre: n of them, each |width| wide, fading out by length.
float Rays(float u, float v, int n, float width, float length, float turn)
{
  const float r = std::sqrt(u * u + v * v);
  if (r >= length)
    return 0.0f;
  const float a = std::atan2(v, u) + turn;
  const float sector = 6.2831853f / static_cast<float>(n);
  const float off = std::fabs(std::remainder(a, sector)) * r; // distance from the nearest ray
  return std::clamp(1.0f - off / width, 0.0f, 1.0f) * (1.0f - r / length);
}
} // namespace

std::vector<Entry> EffectTextures()
{
  std::vector<Entry> v;
  // A second steam puff, lumpier than the first.
  v.push_back(Picture("T_XSTEA_A02",
                      [](float u, float w, float x, float y) {
                        return Rgba{1, 1, 1, 0.9f * Puff(u, w, x, y, 21)};
                      }));
  v.push_back(Picture("T_FSMOKPA20",
                      [](float u, float w, float x, float y)
                      {
                        const float g = 0.35f + 0.25f * Lumps(x, y, 22);
                        return Rgba{g, g, g, 0.8f * Puff(u, w, x, y, 23)};
                      }));
  // A flame: a drop pointing up, white at its root, yellow then red outwards.
  v.push_back(Picture("T_FFIREPA20",
                      [](float u, float w, float x, float y)
                      {
                        const float k = w < 0 ? 1.0f + 1.6f * -w : 1.0f; // narrower towards the tip
                        const float r =
                            std::sqrt(u * k * u * k + w * w) + 0.25f * (Lumps(x, y, 24) - 0.5f);
                        const float a = std::clamp(1.0f - r, 0.0f, 1.0f);
                        return Rgba{1, std::clamp(0.3f + a * 1.2f, 0.0f, 1.0f),
                                    std::clamp(a * 2 - 1, 0.0f, 1.0f), std::sqrt(a)};
                      }));
  // Collision spray: a soft puff with a bright core.
  v.push_back(Picture("TBFCOLLPA20",
                      [](float u, float w, float x, float y)
                      {
                        const float core =
                            std::clamp(1.0f - 3.0f * std::sqrt(u * u + w * w), 0.0f, 1.0f);
                        return Rgba{1, 1, 1, std::max(0.7f * Puff(u, w, x, y, 25), core)};
                      }));
  // Ice: six shards, pale blue.
  v.push_back(Picture("T_FICE_PA00",
                      [](float u, float w, float, float)
                      {
                        const float a = std::max(Rays(u, w, 6, 0.12f, 0.95f, 0.3f),
                                                 Rays(u, w, 6, 0.05f, 0.55f, 0.82f));
                        return Rgba{0.75f + 0.25f * a, 0.9f + 0.1f * a, 1, a};
                      }));
  // A spark: a hot point with four long and four short rays, on a soft streak down its middle
  // (the sparks stretch it into thin quads along their flight).
  v.push_back(Picture("T_FSPAR_A00",
                      [](float u, float w, float, float)
                      {
                        const float r = std::sqrt(u * u + w * w);
                        const float streak = std::clamp(1.0f - std::fabs(u) / 0.35f, 0.0f, 1.0f) *
                                             std::sqrt(std::clamp(1.0f - std::fabs(w), 0.0f, 1.0f));
                        const float a = std::max({std::clamp(1.0f - 5.0f * r, 0.0f, 1.0f), streak,
                                                  Rays(u, w, 4, 0.07f, 1.0f, 0.0f),
                                                  Rays(u, w, 4, 0.05f, 0.5f, 0.785f)});
                        return Rgba{1, 0.9f, 0.5f + 0.5f * a, a};
                      }));
  return v;
}

// ---- fonts ------------------------------------------------------------------------------------

namespace
{
struct Code
{
  uint32_t code, width;
};
// The glyph tables the text drawing uses (fonts 3 and 4 share the last), as codes: bits 0-7
// column, 8-15 row, 16 up texture.
const Code kTables[4][51] = {
    {
        // font 0
        {0x00000, 17}, {0x00011, 17}, {0x00022, 17}, {0x00033, 17}, {0x00044, 15}, {0x00053, 15},
        {0x00062, 18}, {0x00074, 17}, {0x00085, 8},  {0x0008D, 17}, {0x0009E, 18}, {0x000B0, 15},
        {0x000BF, 23}, {0x000D6, 20}, {0x000EA, 19}, {0x00100, 17}, {0x00111, 17}, {0x00122, 17},
        {0x00133, 17}, {0x00144, 17}, {0x00155, 17}, {0x00166, 17}, {0x00177, 21}, {0x0018C, 17},
        {0x0019D, 17}, {0x001AE, 17}, {0x001BF, 10}, {0x001C9, 17}, {0x001DA, 17}, {0x001EB, 19},
        {0x00200, 17}, {0x00211, 17}, {0x00222, 17}, {0x00233, 17}, {0x00244, 17}, {0x00255, 17},
        {0x00266, 9},  {0x0026F, 17}, {0x00280, 16}, {0x00290, 13}, {0x0029D, 7},  {0x002A4, 7},
        {0x002AB, 13}, {0x002B8, 7},  {0x002BF, 10}, {0x002C9, 17}, {0x002DA, 13}, {0x002E7, 15},
        {0x002F6, 10}, {0x002F6, 10}, {0x002F6, 10},
    },
    {
        // font 1
        {0x00000, 12}, {0x0000C, 12}, {0x00018, 12}, {0x00024, 12}, {0x00030, 10}, {0x0003A, 10},
        {0x00044, 12}, {0x00050, 12}, {0x0005C, 6},  {0x00062, 10}, {0x0006C, 11}, {0x00077, 10},
        {0x00081, 16}, {0x00091, 12}, {0x0009D, 12}, {0x000A9, 12}, {0x000B5, 12}, {0x000C1, 12},
        {0x000CD, 12}, {0x000D9, 12}, {0x000E5, 12}, {0x000F1, 12}, {0x00100, 16}, {0x00110, 12},
        {0x0011C, 12}, {0x00128, 12}, {0x00134, 8},  {0x0013C, 11}, {0x00147, 11}, {0x00152, 14},
        {0x00160, 12}, {0x0016C, 12}, {0x00178, 11}, {0x00183, 12}, {0x0018F, 12}, {0x0019B, 12},
        {0x001A7, 7},  {0x001AE, 11}, {0x001B9, 12}, {0x001C5, 8},  {0x001CD, 5},  {0x001D2, 5},
        {0x001D7, 9},  {0x001E0, 5},  {0x001E5, 12}, {0x001F1, 12}, {0x00204, 11}, {0x0020B, 10},
        {0x00215, 8},  {0x0021D, 8},  {0x00225, 8},
    },
    {
        // font 2
        {0x00000, 30}, {0x0001F, 28}, {0x0003C, 24}, {0x00055, 29}, {0x00073, 21}, {0x00089, 21},
        {0x0009F, 29}, {0x000BD, 27}, {0x000D9, 12}, {0x000E6, 19}, {0x00100, 29}, {0x0011E, 20},
        {0x00133, 37}, {0x00159, 30}, {0x00178, 32}, {0x00199, 27}, {0x001B5, 32}, {0x001D6, 28},
        {0x00200, 23}, {0x00218, 24}, {0x00231, 27}, {0x0024D, 30}, {0x0026C, 44}, {0x00299, 29},
        {0x002B7, 29}, {0x002D5, 25}, {0x00300, 21}, {0x00316, 28}, {0x00333, 29}, {0x00351, 30},
        {0x00370, 29}, {0x0038E, 29}, {0x003AC, 24}, {0x003C5, 29}, {0x003E3, 28}, {0x00400, 30},
        {0x0041F, 13}, {0x0042D, 21}, {0x00443, 30}, {0x00462, 22}, {0x00479, 13}, {0x00487, 9},
        {0x00491, 19}, {0x004A5, 10}, {0x004B0, 24}, {0x004B0, 24}, {0x004B0, 24}, {0x004B0, 24},
        {0x004B0, 24}, {0x004B0, 24}, {0x004B0, 24},
    },
    {
        // font 3 and 4
        {0x00000, 40}, {0x00029, 41}, {0x00053, 36}, {0x00078, 37}, {0x0009E, 34}, {0x000C1, 37},
        {0x00100, 40}, {0x00129, 41}, {0x00153, 16}, {0x00164, 33}, {0x00186, 45}, {0x001B4, 33},
        {0x00200, 51}, {0x00234, 45}, {0x00262, 39}, {0x0028A, 39}, {0x002B2, 43}, {0x00300, 39},
        {0x00328, 37}, {0x0034E, 39}, {0x00376, 42}, {0x003A1, 45}, {0x00400, 62}, {0x0043F, 48},
        {0x00470, 47}, {0x004A0, 39}, {0x004C8, 21}, {0x10000, 41}, {0x1002A, 41}, {0x10054, 44},
        {0x10081, 42}, {0x100AC, 43}, {0x100D8, 39}, {0x10100, 41}, {0x1012A, 42}, {0x10155, 42},
        {0x10180, 16}, {0x10191, 41}, {0x101BB, 40}, {0x101E4, 19}, {0x10200, 16}, {0x10211, 10},
        {0x1021C, 22}, {0x10233, 16}, {0x10244, 22}, {0x10244, 22}, {0x10244, 22}, {0x10244, 22},
        {0x10244, 22}, {0x10244, 22}, {0x10244, 22},
    },
};
constexpr int kLine[5] = {26, 16, 50, 50, 50};
constexpr int kRows[5] = {128, 64, 256, 256, 256};
constexpr int kPixels[5] = {22, 14, 36, 44, 44};
const char* const kNames[5][2] = {{"T_TFONTLG90", nullptr},
                                  {"T_TFONTSM10", nullptr},
                                  {"THWHUDTLA20", nullptr},
                                  {"THWHUDTLA21", "THWHUDTLA22"},
                                  {"THWHUDTLA51", "THWHUDTLA52"}};
// Loading font 4 moves the shared table's last two glyphs to these columns of its row.
constexpr uint32_t kFont4Columns[2] = {90, 112};
const char kPunctuation[] = "!?+-:'\".*/#$()";

uint32_t CodeOf(int font, int glyph)
{
  uint32_t code = kTables[std::min(font, 3)][glyph].code;
  if (font == 4 && glyph >= 49)
    code = (code & ~0xFFu) | kFont4Columns[glyph - 49];
  return code;
}

// The character glyph g draws (0 for the blank).
unsigned long CharOf(int g)
{
  if (g < 26)
    return static_cast<unsigned long>('A' + g);
  if (g < 35)
    return static_cast<unsigned long>('1' + g - 26);
  if (g == 35)
    return '0';
  if (g < 50)
    return static_cast<unsigned char>(kPunctuation[g - 36]);
  return 0;
}

// Renders c into cell, centred across, on a baseline near the cell's foot, turned over, clipped.
void Draw(FT_Face face, unsigned long c, const GlyphCell& cell, int line,
          std::vector<uint8_t>& rgba)
{
  if (!c || FT_Load_Char(face, c, FT_LOAD_RENDER))
    return;
  const FT_GlyphSlot s = face->glyph;
  const int left = cell.x + (cell.w - static_cast<int>(s->bitmap.width)) / 2;
  const int baseline = line * 4 / 5;
  for (unsigned y = 0; y < s->bitmap.rows; ++y)
    for (unsigned x = 0; x < s->bitmap.width; ++x)
    {
      const int gx = left + static_cast<int>(x);
      const int gy = baseline - s->bitmap_top + static_cast<int>(y); // from the cell's top
      if (gx < cell.x || gx >= cell.x + cell.w || gy < 0 || gy >= cell.h)
        continue;
      const int row = cell.y + cell.h - 1 - gy;
      uint8_t* p =
          &rgba[(static_cast<size_t>(row) * FONT_TEXTURE_WIDTH + static_cast<size_t>(gx)) * 4];
      p[3] = std::max(p[3], s->bitmap.buffer[y * static_cast<unsigned>(s->bitmap.pitch) + x]);
    }
}
// Font 0's colours and the stored precision of a format 12 or 11 texture: format 12 runs each
// glyph from white at its top to gold at its foot, darkened where the ink thins at the edges,
// in 4 bits a channel; format 11 keeps 5 bits a colour and a whole or no alpha.
void Quantise(int font, uint32_t format, uint32_t rows, std::vector<uint8_t>& rgba)
{
  const int line = kLine[font];
  for (uint32_t y = 0; y < rows; ++y)
    for (uint32_t x = 0; x < FONT_TEXTURE_WIDTH; ++x)
    {
      uint8_t* p = &rgba[(static_cast<size_t>(y) * FONT_TEXTURE_WIDTH + x) * 4];
      if (format == 12)
      {
        // The glyphs lie turned over: the row's depth from its line's top, 0 to 1.
        const float down = static_cast<float>((rows - y) % static_cast<uint32_t>(line)) /
                           static_cast<float>(line - 1);
        const float edge = 0.55f + 0.45f * std::min(1.0f, p[3] / 200.0f);
        const float gold[3] = {255, 200, 90};
        for (int k = 0; k < 3; ++k)
        {
          const float v = edge * (255.0f + down * (gold[k] - 255.0f));
          p[k] = static_cast<uint8_t>((static_cast<int>(v) >> 4) * 17);
        }
        p[3] = static_cast<uint8_t>((p[3] >> 4) * 17);
      }
      else
      {
        for (int k = 0; k < 3; ++k)
          p[k] = static_cast<uint8_t>((p[k] & 0xF8) | p[k] >> 5);
        p[3] = p[3] >= 112 ? 255 : 0;
      }
    }
}
} // namespace

int FontTextureFormat(int font)
{
  return font == 0 ? 12 : (font == 1 ? 11 : 13);
}

int FontTextureRows(int font)
{
  return kRows[font];
}

int FontLineHeight(int font)
{
  return kLine[font];
}

GlyphCell FontCell(int font, int glyph)
{
  const uint32_t code = CodeOf(font, glyph);
  const int row = static_cast<int>((code >> 8) & 0xFF), line = kLine[font];
  // The drawing samples columns [x, x + width - 1] and t rows up from the texture's height.
  return GlyphCell{static_cast<int>(code >> 16), static_cast<int>(code & 0xFF),
                   kRows[font] - (row + 1) * line + 1,
                   static_cast<int>(kTables[std::min(font, 3)][glyph].width) - 1, line - 1};
}

std::vector<Entry> FontTextures(const std::string& ttfRegular, const std::string& ttfBold,
                                std::string* error)
{
  FT_Library lib;
  if (FT_Init_FreeType(&lib))
  {
    *error = "cannot start FreeType";
    return {};
  }
  std::vector<Entry> out;
  for (int f = 0; f < 5 && error->empty(); ++f)
  {
    const std::string& file = f < 2 ? ttfRegular : ttfBold;
    FT_Face face;
    if (FT_New_Face(lib, file.c_str(), 0, &face))
    {
      *error = "cannot load " + file;
      break;
    }
    FT_Set_Pixel_Sizes(face, 0, kPixels[f]);
    for (int t = 0; t < 2 && kNames[f][t]; ++t)
    {
      r2build::Texture tex;
      tex.format = static_cast<uint32_t>(FontTextureFormat(f));
      tex.width = FONT_TEXTURE_WIDTH;
      tex.height = static_cast<uint32_t>(kRows[f]);
      tex.pixels.assign(static_cast<size_t>(tex.width) * tex.height * 4, 255);
      for (size_t i = 3; i < tex.pixels.size(); i += 4)
        tex.pixels[i] = 0;
      uint32_t drawn[51];
      int n = 0;
      for (int g = 0; g < 51; ++g)
      {
        const GlyphCell cell = FontCell(f, g);
        const uint32_t code = CodeOf(f, g);
        // Glyphs sharing a cell show the first of them; those sharing the blank's stay blank.
        bool seen = cell.texture != t || g == 50 || code == kTables[std::min(f, 3)][50].code;
        for (int i = 0; i < n && !seen; ++i)
          seen = drawn[i] == code;
        if (seen)
          continue;
        drawn[n++] = code;
        Draw(face, CharOf(g), cell, kLine[f], tex.pixels);
      }
      // Fonts 3 and 4 share the table, so font 3 finds the glyph font 4 moved as well.
      if (f == 3 && t == FontCell(4, 49).texture)
        Draw(face, CharOf(49), FontCell(4, 49), kLine[f], tex.pixels);
      if (tex.format != 13)
        Quantise(f, tex.format, tex.height, tex.pixels);
      Entry e;
      e.name = kNames[f][t];
      e.data = r2build::TextureData(tex);
      out.push_back(std::move(e));
    }
    FT_Done_Face(face);
  }
  FT_Done_FreeType(lib);
  if (!error->empty())
    out.clear();
  return out;
}

std::vector<std::pair<std::string, r2build::Bytes>>
TranslucentTps(const std::vector<Entry>& entries, std::string* error)
{
  std::vector<std::string> names;
  for (const Entry& e : EffectTextures())
    names.push_back(e.name);
  for (const auto& pair : kNames)
    for (const char* n : pair)
      if (n)
        names.push_back(n);
  // The splash and steam discs and the collision flash of the world file, soft-edged like the
  // effects.
  for (const char* n : {"T_XSTEA_A01", "T_FSPLA_A20", "T_FSPLA_B20", "TBFCOLLFLH0"})
    names.push_back(n);
  // The racers' round markers, clear around their discs.
  for (const char* n :
       {"THWPLAYIDH1", "THWPLAYIDH2", "THWPLAYIDH3", "THWPLAYIDH4", "THWCPU_IDH1", "THWCHASIDH0"})
    names.push_back(n);
  // The boats' water shadows ("T" + the hull's letters + "SH00"): a soft disc in their alpha.
  auto shadow = [](const std::string& n)
  { return n.size() == 11 && n[0] == 'T' && n.compare(7, 4, "SH00") == 0; };
  // The boats' fire, exhaust, engine-flame, glow and fan-blur frames: see-through colour on the
  // meshes that carry them.
  auto fire = [](const std::string& n)
  {
    for (const char* stem :
         {"TBFEXHABO2", "TBFFIREBO2", "TBBEXHABU5", "TBFENGIFL2", "TBFRADH", "TBFMISSBO1"})
      if (n.rfind(stem, 0) == 0)
        return true;
    return false;
  };
  // Each water set's waterfall sheet, edges and mist ("T<letter>TWATR_W.."): the sheet and the
  // mist take their alpha from the texture.
  auto waterfall = [](const std::string& n)
  { return n.size() == 11 && n[0] == 'T' && n.compare(2, 7, "TWATR_W") == 0; };
  std::vector<std::pair<std::string, r2build::Bytes>> out;
  for (const Entry& e : entries)
  {
    if ((std::find(names.begin(), names.end(), e.name) == names.end() && !shadow(e.name) &&
         !fire(e.name) && !waterfall(e.name)) ||
        e.data.size() < 36)
      continue;
    auto get = [&](size_t at)
    {
      return e.data[at] | e.data[at + 1] << 8 | e.data[at + 2] << 16 |
             static_cast<uint32_t>(e.data[at + 3]) << 24;
    };
    pictools::Picture pic;
    pic.width = get(16);
    pic.height = get(20);
    const size_t first = 36 + 4 * static_cast<size_t>(get(4));
    if (get(8) != 4 || first + size_t{4} * pic.width * pic.height > e.data.size())
    {
      *error = e.name + ": not a 32-bit picture";
      return {};
    }
    for (size_t i = 0; i < size_t{pic.width} * pic.height; ++i)
      pic.pixels.push_back(get(first + 4 * i));
    r2build::Bytes tps;
    if (!pictools::MakeTps(pic, false, false, true, &tps, error))
      return {};
    out.emplace_back(e.name + ".tps", std::move(tps));
  }
  return out;
}
} // namespace boatdemo
