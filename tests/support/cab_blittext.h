// cab_blittext.h -- finds a text that the arcade image's screens draw as font blits (one blit a
// character from a font's sheet) in a presented frame. The font comes from the library that
// mkcablib wrote (its glyph table and its 4444 sheet); a text is found where every fully
// opaque texel of its characters shows one colour and most of the clear texels around them
// show another. The text layer's reader (cab_text.h) does not see these.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/mkcablib/cablib.h"

namespace cabblit
{
struct Glyph
{
  int width = 0, left = 0, baseline = 0, x = 0, y = 0, height = 0;
  bool have = false;
};

struct Font
{
  Glyph glyph[128];
  int space = 0, line = 0, sheet_w = 0, sheet_h = 0;
  std::vector<uint8_t> alpha; // the sheet's alpha, 0-15 a texel
  bool ok = false;
};

inline std::vector<uint8_t> ReadAll(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The font `name` from the library in `dir` (its "objects.rom" and "textures.rom").
inline Font Load(const std::string& dir, const std::string& name)
{
  using cablib::U16;
  using cablib::U32;
  Font f;
  const std::vector<uint8_t> b = ReadAll(dir + "/objects.rom"), t = ReadAll(dir + "/textures.rom");
  if (b.size() < cablib::HEADER || t.empty())
    return f;
  const uint32_t nm = U32(b, 0x60), fonts = U32(b, 0x40), nf = U32(b, 0x44);
  for (uint32_t i = 0; i < nf; i++)
  {
    const size_t e = fonts + size_t(i) * cablib::FONT;
    if (e + cablib::FONT > b.size() ||
        std::string(reinterpret_cast<const char*>(&b[e]),
                    strnlen(reinterpret_cast<const char*>(&b[e]), 16)) != name)
      continue;
    const uint32_t sheet = U32(b, e + 16), glyphs = U32(b, e + 20), at = U32(b, e + 24);
    f.line = U16(b, e + 28);
    f.space = U16(b, e + 30);
    f.sheet_w = U16(b, e + 32);
    f.sheet_h = U16(b, e + 34);
    const size_t d = cablib::HEADER + size_t(nm) * cablib::MODEL + size_t(sheet) * cablib::TEXDESC;
    if (d + cablib::TEXDESC > b.size() || b[d + 2] != 12)
      return f;
    const size_t texels = U32(b, d + 8);
    const size_t n = size_t(f.sheet_w) * size_t(f.sheet_h);
    if (texels + 2 * n > t.size() || at + size_t(glyphs) * cablib::GLYPH > b.size())
      return f;
    f.alpha.resize(n);
    for (size_t k = 0; k < n; k++)
      f.alpha[k] = uint8_t(t[texels + 2 * k + 1] >> 4);
    for (uint32_t g = 0; g < glyphs; g++)
    {
      const size_t r = at + size_t(g) * cablib::GLYPH;
      if (b[r] >= 128)
        continue;
      Glyph& gl = f.glyph[b[r]];
      gl = {b[r + 1], int8_t(b[r + 2]), int8_t(b[r + 3]), b[r + 4], b[r + 5], b[r + 6], true};
    }
    f.ok = true;
    return f;
  }
  return f;
}

// One line of `text` laid out as the engine's printing does at `scale`, the pen at (0, 0) on
// the baseline: the pixels that must show the ink (solid) and those that must not (clear). A
// pixel counts only when every texel that a filtered sample there could take agrees.
struct Mask
{
  struct Dot
  {
    int x, y;
  };
  std::vector<Dot> solid, clear;
  int left = 0, top = 0, right = 0, bottom = 0;
};

inline int Round(float v)
{
  return v < 0 ? -int(-v + 0.5f) : int(v + 0.5f);
}

inline Mask Lay(const Font& f, const std::string& text, float scale = 1.0f)
{
  Mask m;
  float pen = 0;
  bool first = true;
  // The texels a sample at pixel p of n over `texels` could take: one at a texel's centre, the
  // two around it elsewhere.
  auto span = [](int p, int n, int texels, int& a, int& b)
  {
    const float u = (float(p) + 0.5f) * float(texels) / float(n) - 0.5f;
    a = int(u < 0 ? -1.0f : u);
    b = float(a) == u ? a : a + 1;
    a = a < 0 ? 0 : a;
    b = b >= texels ? texels - 1 : b;
  };
  for (const char ch : text)
  {
    const unsigned c = uint8_t(ch);
    if (c == ' ')
    {
      pen += float(f.space) * scale;
      continue;
    }
    if (c >= 128 || !f.glyph[c].have)
      continue;
    const Glyph& g = f.glyph[c];
    const int x0 = Round(pen + float(g.left) * scale), y0 = Round(-float(g.baseline) * scale);
    const int w = Round(float(g.width) * scale), h = Round(float(g.height) * scale);
    auto alpha = [&](int tx, int ty)
    {
      const int sx = g.x + tx, sy = g.y + ty;
      return sx < f.sheet_w && sy < f.sheet_h ? f.alpha[size_t(sy) * size_t(f.sheet_w) + size_t(sx)]
                                              : uint8_t(0);
    };
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++)
      {
        int xa, xb, ya, yb;
        span(x, w, g.width, xa, xb);
        span(y, h, g.height, ya, yb);
        const uint8_t a[4] = {alpha(xa, ya), alpha(xb, ya), alpha(xa, yb), alpha(xb, yb)};
        if (a[0] == 15 && a[1] == 15 && a[2] == 15 && a[3] == 15)
          m.solid.push_back({x0 + x, y0 + y});
        else if ((a[0] | a[1] | a[2] | a[3]) == 0)
          m.clear.push_back({x0 + x, y0 + y});
      }
    if (first || x0 < m.left)
      m.left = x0;
    if (first || y0 < m.top)
      m.top = y0;
    if (first || x0 + w > m.right)
      m.right = x0 + w;
    if (first || y0 + h > m.bottom)
      m.bottom = y0 + h;
    first = false;
    pen += float(g.width) * scale;
  }
  return m;
}

struct Found
{
  int x = -1, y = -1; // the pen: the text's start on its baseline
  uint32_t colour = 0;
  explicit operator bool() const { return x >= 0; }
};

// Where the picture (w x h RGBA words, red in the low byte, the top line first) shows `text`
// in font `f` at `scale`, the first from the top.
inline Found Find(const std::vector<uint32_t>& pixels, uint32_t w, uint32_t h, const Font& f,
                  const std::string& text, float scale = 1.0f)
{
  Found found;
  const Mask m = Lay(f, text, scale);
  if (!f.ok || m.solid.empty() || pixels.size() < size_t(w) * h)
    return found;
  auto near = [](uint32_t a, uint32_t b, int tol)
  {
    for (int s = 0; s < 24; s += 8)
      if (std::abs(int(a >> s & 0xFF) - int(b >> s & 0xFF)) > tol)
        return false;
    return true;
  };
  for (int py = -m.top; py + m.bottom <= int(h); py++)
    for (int px = -m.left; px + m.right <= int(w); px++)
    {
      auto at = [&](const Mask::Dot& d) { return pixels[size_t(py + d.y) * w + size_t(px + d.x)]; };
      const uint32_t ink = at(m.solid[0]);
      bool same = true;
      for (const Mask::Dot& d : m.solid)
        if (!near(at(d), ink, 12))
        {
          same = false;
          break;
        }
      if (!same)
        continue;
      size_t other = 0;
      for (const Mask::Dot& d : m.clear)
        other += !near(at(d), ink, 40);
      // Most of the clear texels show something else: not a patch of the ink's colour.
      if (other * 4 >= m.clear.size() * 3)
        return {px, py, ink & 0xFFFFFF};
    }
  return found;
}
} // namespace cabblit
