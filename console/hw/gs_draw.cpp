// gs_draw.cpp -- the GS rasteriser: points, lines, triangles and sprites through the pixel
// pipeline (texture with CLUT and filtering, fog, alpha test, depth test, destination alpha
// test, blending, dithering, colour clamp, write masks), with fast paths for flat fills.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <type_traits>
#include <utility>
#include <vector>

#include "console/base/fuzz_mark.h"
#include "console/base/log.h"
#include "console/hw/gs.h"
#include "console/hw/gs_pool.h"
#include "console/hw/gs_row16.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace console::hw::gs
{
namespace
{
// Everything the pixel pipeline needs, resolved once per primitive.
struct Setup
{
  GsMemory* mem;
  // Where texels are read: `mem`, or for a waiting triangle a copy of the texture that a
  // transfer overwrote after it came (see KeepBatchTextures).
  const GsMemory* tmem;
  const uint32_t* clut;
  // Frame buffer.
  uint32_t fpsm, fbp, fbw, fbmsk;
  bool f16, f24;
  const uint16_t (*ftable16)[64];
  // Depth buffer.
  bool zread, zwrite;
  uint32_t ztst, zpsm, zbp, zbw, zmax;
  // Tests.
  bool ate, date, datm;
  uint32_t atst, aref, afail;
  // Blending and output.
  bool abe, pabe, colclamp, fba, dither;
  uint32_t ba, bb, bc, bd, fix;
  int dm[4][4];
  // Fog.
  bool fge;
  int fogcol[3];
  // Texture.
  bool tme, tcc, fst, bilinear_mag, bilinear_min, need_lod, lcm;
  uint32_t tpsm, tbp, tbw, tfx, tw, th, twlog, thlog, csa_base;
  uint32_t wms, wmt, minu, maxu, minv, maxv;
  float lod_k;
  int lod_l;
  bool aem;
  uint32_t ta0, ta1;
  bool clut32;
  // Scissor (window pixels, inclusive).
  int sx0, sx1, sy0, sy1;
};

// A float coordinate as an int, saturated (and NaN as 0): programs may send any bits.
inline int SafeInt(double v)
{
  if (!(v == v))
    return 0;
  return static_cast<int>(std::clamp(v, -67108864.0, 67108864.0));
}
// floor(v) as an int, saturated: without SSE4.1 std::floor is a library call per pixel.
inline int SafeFloor(double v)
{
  if (!(v == v))
    return 0;
  v = std::clamp(v, -67108864.0, 67108864.0);
  const int i = static_cast<int>(v);
  return v < i ? i - 1 : i;
}
inline int64_t SafeFixed(double v)
{
  if (!(v == v))
    return 0;
  // floor without the library call (no SSE4.1 here): exact for the clamped range.
  v = std::clamp(v, -1099511627776.0, 1099511627776.0);
  const int64_t i = static_cast<int64_t>(v);
  return v < static_cast<double>(i) ? i - 1 : i;
}

// A 16.16 fixed-point colour as a channel value 0-255.
inline uint32_t Channel(int64_t v)
{
  return static_cast<uint32_t>(std::clamp<int64_t>(v >> 16, 0, 255));
}

inline uint32_t Expand16(uint32_t raw, const Setup& s)
{
  const uint32_t r = (raw & 0x1F) << 3, g = ((raw >> 5) & 0x1F) << 3, b = ((raw >> 10) & 0x1F) << 3;
  uint32_t a;
  if (raw & 0x8000)
    a = s.ta1;
  else
    a = (s.aem && (raw & 0x7FFF) == 0) ? 0 : s.ta0;
  return r | (g << 8) | (b << 16) | (a << 24);
}

#ifdef __SSE2__
// Expand16 for four texels (one per 32-bit lane).
struct Expand16Lanes
{
  explicit Expand16Lanes(const Setup& s)
      : ta0(_mm_set1_epi32(static_cast<int>(s.ta0 << 24))),
        ta1(_mm_set1_epi32(static_cast<int>(s.ta1 << 24))), aem(_mm_set1_epi32(s.aem ? -1 : 0))
  {
  }
  __m128i operator()(__m128i raw) const
  {
    const __m128i top = _mm_set1_epi32(0x8000);
    const __m128i high = _mm_cmpeq_epi32(_mm_and_si128(raw, top), top);
    const __m128i clear = _mm_and_si128(
        _mm_cmpeq_epi32(_mm_and_si128(raw, _mm_set1_epi32(0x7FFF)), _mm_setzero_si128()), aem);
    const __m128i a = _mm_or_si128(_mm_and_si128(high, ta1),
                                   _mm_andnot_si128(high, _mm_andnot_si128(clear, ta0)));
    return _mm_or_si128(Rgb16(raw), a);
  }
  __m128i ta0, ta1, aem;
};
#endif

// One texel as RGBA (alpha already the texture's, before TCC).
inline uint32_t Texel(const Setup& s, uint32_t x, uint32_t y)
{
  const GsMemory& m = *s.tmem;
  switch (s.tpsm)
  {
  case PSMCT32:
    return m.Words()[GsMemory::Addr32(x, y, s.tbp, s.tbw)];
  case PSMZ32:
    return m.Words()[GsMemory::AddrZ32(x, y, s.tbp, s.tbw)];
  case PSMCT24:
  case PSMZ24:
  {
    const uint32_t rgb = m.ReadPixel(s.tpsm, x, y, s.tbp, s.tbw);
    return rgb | ((s.aem && rgb == 0) ? 0 : s.ta0 << 24);
  }
  case PSMCT16:
  case PSMCT16S:
  case PSMZ16:
  case PSMZ16S:
    return Expand16(m.ReadPixel(s.tpsm, x, y, s.tbp, s.tbw), s);
  default: // indexed
  {
    const uint32_t index = m.ReadPixel(s.tpsm, x, y, s.tbp, s.tbw);
    const uint32_t entry = s.clut[(s.csa_base + index) & 511];
    return s.clut32 ? entry : Expand16(entry & 0xFFFF, s);
  }
  }
}

// RGBA to four 16-bit lanes of a 64-bit word, and back (lanes masked to 8 bits).
inline uint64_t Lanes(uint32_t v)
{
  uint64_t x = v;
  x = (x | (x << 16)) & 0x0000FFFF0000FFFFull;
  return (x | (x << 8)) & 0x00FF00FF00FF00FFull;
}
inline uint32_t Unlanes(uint64_t x)
{
  x &= 0x00FF00FF00FF00FFull;
  x = (x | (x >> 8)) & 0x0000FFFF0000FFFFull;
  return static_cast<uint32_t>(x | (x >> 16));
}

inline int Wrap(int c, uint32_t mode, uint32_t size, uint32_t minv, uint32_t maxv)
{
  switch (mode)
  {
  case 0:
    return c & static_cast<int>(size - 1);
  case 1:
    return std::clamp(c, 0, static_cast<int>(size) - 1);
  case 2:
    // MIN first, then MAX: a region whose MIN is past its MAX gives MAX, as the lanes do.
    return std::min(std::max(c, static_cast<int>(minv)), static_cast<int>(maxv));
  default:
    return static_cast<int>((static_cast<uint32_t>(c) & minv) | maxv);
  }
}

// Texture colour at texel coordinates u, v in 1/16 texel units.
inline uint32_t Sample(const Setup& s, int u, int v, bool bilinear)
{
  u = std::clamp(u, -(1 << 26), 1 << 26);
  v = std::clamp(v, -(1 << 26), 1 << 26);
  if (!bilinear)
    return Texel(s, Wrap(u >> 4, s.wms, s.tw, s.minu, s.maxu),
                 Wrap(v >> 4, s.wmt, s.th, s.minv, s.maxv));
  const int uu = u - 8, vv = v - 8;
  const int u0 = uu >> 4, v0 = vv >> 4;
  const int fu = uu & 15, fv = vv & 15;
  const int x0 = Wrap(u0, s.wms, s.tw, s.minu, s.maxu),
            x1 = Wrap(u0 + 1, s.wms, s.tw, s.minu, s.maxu);
  const int y0 = Wrap(v0, s.wmt, s.th, s.minv, s.maxv),
            y1 = Wrap(v0 + 1, s.wmt, s.th, s.minv, s.maxv);
  const uint32_t c00 = Texel(s, x0, y0), c10 = Texel(s, x1, y0);
  const uint32_t c01 = Texel(s, x0, y1), c11 = Texel(s, x1, y1);
  // Four channels at once in 16-bit lanes (each stays below 2^16).
  const uint64_t wu = static_cast<uint64_t>(fu), wv = static_cast<uint64_t>(fv);
  const uint64_t top = Lanes(c00) * (16 - wu) + Lanes(c10) * wu;
  const uint64_t bottom = Lanes(c01) * (16 - wu) + Lanes(c11) * wu;
  return Unlanes((top * (16 - wv) + bottom * wv) >> 8);
}

inline uint32_t FrameAddr32(const Setup& s, int x, int y)
{
  return GsMemory::Addr32(static_cast<uint32_t>(x) & 2047, static_cast<uint32_t>(y) & 2047, s.fbp,
                          s.fbw);
}

inline uint32_t ReadFrame(const Setup& s, int x, int y)
{
  if (s.f16)
  {
    const uint32_t raw =
        s.mem->Halves()[GsMemory::Addr16(s.ftable16, x & 2047, y & 2047, s.fbp, s.fbw)];
    const uint32_t r = (raw & 0x1F) << 3, g = ((raw >> 5) & 0x1F) << 3,
                   b = ((raw >> 10) & 0x1F) << 3;
    return r | (g << 8) | (b << 16) | ((raw & 0x8000) ? 0x80000000u : 0);
  }
  const uint32_t v = s.mem->Words()[FrameAddr32(s, x, y)];
  return s.f24 ? (v & 0xFFFFFF) | 0x80000000u : v;
}

inline void WriteFrame(const Setup& s, int x, int y, uint32_t rgba, uint32_t mask)
{
  if (s.f16)
  {
    uint16_t& p = s.mem->Halves()[GsMemory::Addr16(s.ftable16, x & 2047, y & 2047, s.fbp, s.fbw)];
    const uint32_t v = ((rgba >> 3) & 0x1F) | (((rgba >> 11) & 0x1F) << 5) |
                       (((rgba >> 19) & 0x1F) << 10) | ((rgba >> 31) << 15);
    const uint32_t m = ((mask >> 3) & 0x1F) | (((mask >> 11) & 0x1F) << 5) |
                       (((mask >> 19) & 0x1F) << 10) | ((mask >> 31) << 15);
    p = static_cast<uint16_t>((p & m) | (v & ~m));
    return;
  }
  uint32_t& p = s.mem->Words()[FrameAddr32(s, x, y)];
  if (s.f24)
    mask |= 0xFF000000u;
  p = (p & mask) | (rgba & ~mask);
}

inline uint32_t ReadZ(const Setup& s, int x, int y)
{
  if (s.zpsm == PSMZ24 || s.zpsm == PSMZ32)
  {
    const uint32_t v = s.mem->Words()[GsMemory::AddrZ32(x & 2047, y & 2047, s.zbp, s.zbw)];
    return s.zpsm == PSMZ24 ? v & 0xFFFFFF : v;
  }
  return s.mem->ReadPixel(s.zpsm, x & 2047, y & 2047, s.zbp, s.zbw);
}

inline void WriteZ(const Setup& s, int x, int y, uint32_t z)
{
  if (s.zpsm == PSMZ24 || s.zpsm == PSMZ32)
  {
    uint32_t& p = s.mem->Words()[GsMemory::AddrZ32(x & 2047, y & 2047, s.zbp, s.zbw)];
    p = s.zpsm == PSMZ24 ? (p & 0xFF000000u) | (z & 0xFFFFFF) : z;
    return;
  }
  s.mem->WritePixel(s.zpsm, x & 2047, y & 2047, s.zbp, s.zbw, z);
}

// Source colour and alpha of a fragment after texturing and fog.
struct Fragment
{
  int x, y;
  uint32_t z;
  int r, g, b, a;
  uint8_t fog;
};

// Takes the fragment by reference: passed by value, its freshly stored fields would be reloaded
// as one vector, which stalls store forwarding in the hot loops.
inline __attribute__((always_inline)) void ShadePixel(const Setup& s, const Fragment& f)
{
  uint32_t fz = f.z;
  if (f.x < s.sx0 || f.x > s.sx1 || f.y < s.sy0 || f.y > s.sy1)
    return;
  // Alpha test.
  bool write_fb = true, write_z = s.zwrite, rgb_only = false;
  if (s.ate)
  {
    bool pass;
    switch (s.atst)
    {
    case 0:
      pass = false;
      break;
    case 1:
      pass = true;
      break;
    case 2:
      pass = static_cast<uint32_t>(f.a) < s.aref;
      break;
    case 3:
      pass = static_cast<uint32_t>(f.a) <= s.aref;
      break;
    case 4:
      pass = static_cast<uint32_t>(f.a) == s.aref;
      break;
    case 5:
      pass = static_cast<uint32_t>(f.a) >= s.aref;
      break;
    case 6:
      pass = static_cast<uint32_t>(f.a) > s.aref;
      break;
    default:
      pass = static_cast<uint32_t>(f.a) != s.aref;
      break;
    }
    if (!pass)
    {
      switch (s.afail)
      {
      case 0:
        return;
      case 1:
        write_z = false;
        break;
      case 2:
        write_fb = false;
        break;
      default:
        write_z = false;
        rgb_only = true;
        break;
      }
    }
  }
  // Depth test.
  if (s.zread)
  {
    const uint32_t z = std::min(fz, s.zmax);
    if (s.ztst == 0)
      return;
    if (s.ztst >= 2)
    {
      const uint32_t old = ReadZ(s, f.x, f.y);
      if (s.ztst == 2 ? z < old : z <= old)
        return;
    }
    fz = z;
  }
  uint32_t dest = 0;
  bool have_dest = false;
  // Destination alpha test.
  if (s.date && !s.f24)
  {
    dest = ReadFrame(s, f.x, f.y);
    have_dest = true;
    if (((dest >> 31) & 1) != static_cast<uint32_t>(s.datm))
      return;
  }
  if (write_z)
    WriteZ(s, f.x, f.y, std::min(fz, s.zmax));
  if (!write_fb)
    return;
  int r = f.r, g = f.g, b = f.b;
  if (s.abe && (!s.pabe || (f.a & 0x80)))
  {
    if (!have_dest)
      dest = ReadFrame(s, f.x, f.y);
    const int cd[3] = {static_cast<int>(dest & 0xFF), static_cast<int>((dest >> 8) & 0xFF),
                       static_cast<int>((dest >> 16) & 0xFF)};
    const int cs[3] = {r, g, b};
    const int c = s.bc == 0   ? f.a
                  : s.bc == 1 ? static_cast<int>(dest >> 24)
                              : static_cast<int>(s.fix);
    int out[3];
    for (int i = 0; i < 3; i++)
    {
      const int av = s.ba == 0 ? cs[i] : s.ba == 1 ? cd[i] : 0;
      const int bv = s.bb == 0 ? cs[i] : s.bb == 1 ? cd[i] : 0;
      const int dv = s.bd == 0 ? cs[i] : s.bd == 1 ? cd[i] : 0;
      out[i] = (((av - bv) * c) >> 7) + dv;
    }
    r = out[0];
    g = out[1];
    b = out[2];
  }
  if (s.dither)
  {
    const int d = s.dm[f.y & 3][f.x & 3];
    r += d;
    g += d;
    b += d;
  }
  if (s.colclamp)
  {
    r = std::clamp(r, 0, 255);
    g = std::clamp(g, 0, 255);
    b = std::clamp(b, 0, 255);
  }
  else
  {
    r &= 0xFF;
    g &= 0xFF;
    b &= 0xFF;
  }
  uint32_t a = static_cast<uint32_t>(f.a) & 0xFF;
  if (s.fba)
    a |= 0x80;
  const uint32_t rgba = static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) |
                        (static_cast<uint32_t>(b) << 16) | (a << 24);
  WriteFrame(s, f.x, f.y, rgba, s.fbmsk | (rgb_only ? 0xFF000000u : 0));
}

// Texture function and fog applied to vertex colour (r, g, b, a) and texel t.
inline void Combine(const Setup& s, uint32_t t, int& r, int& g, int& b, int& a)
{
  const int tr = t & 0xFF, tg = (t >> 8) & 0xFF, tb = (t >> 16) & 0xFF, ta = t >> 24;
  switch (s.tfx)
  {
  case 0: // modulate
    r = std::min(255, (tr * r) >> 7);
    g = std::min(255, (tg * g) >> 7);
    b = std::min(255, (tb * b) >> 7);
    if (s.tcc)
      a = std::min(255, (ta * a) >> 7);
    break;
  case 1: // decal
    r = tr;
    g = tg;
    b = tb;
    if (s.tcc)
      a = ta;
    break;
  default: // highlight, highlight2
    r = std::min(255, ((tr * r) >> 7) + a);
    g = std::min(255, ((tg * g) >> 7) + a);
    b = std::min(255, ((tb * b) >> 7) + a);
    if (s.tcc)
      a = s.tfx == 2 ? std::min(255, ta + a) : ta;
    break;
  }
}

inline void ApplyFog(const Setup& s, int& r, int& g, int& b, int fog)
{
  r = (fog * r + (255 - fog) * s.fogcol[0]) >> 8;
  g = (fog * g + (255 - fog) * s.fogcol[1]) >> 8;
  b = (fog * b + (255 - fog) * s.fogcol[2]) >> 8;
}

// Whether minification applies for a fragment with perspective q.
inline bool UseBilinear(const Setup& s, float q)
{
  if (!s.need_lod)
    return s.bilinear_mag;
  float lod = s.lod_k;
  if (!s.lcm)
    lod += std::log2(1.0f / std::max(std::fabs(q), 1e-30f)) * static_cast<float>(1 << s.lod_l);
  return lod <= 0 ? s.bilinear_mag : s.bilinear_min;
}

// Linear attribute plane: value = c + dx * (x - x0) + dy * (y - y0), in window pixels.
struct Plane
{
  double c = 0, dx = 0, dy = 0;
  double At(double x, double y) const { return c + dx * x + dy * y; }
};

// What every attribute plane of a triangle shares: the vertices relative to the first, in
// pixels, and the determinant.
struct PlaneBasis
{
  double x0, y0, x1, y1, x2, y2, det;
};

PlaneBasis MakeBasis(const Vertex* v)
{
  PlaneBasis b;
  b.x0 = v[0].x / 16.0;
  b.y0 = v[0].y / 16.0;
  b.x1 = v[1].x / 16.0 - b.x0;
  b.y1 = v[1].y / 16.0 - b.y0;
  b.x2 = v[2].x / 16.0 - b.x0;
  b.y2 = v[2].y / 16.0 - b.y0;
  b.det = b.x1 * b.y2 - b.x2 * b.y1;
  return b;
}

inline Plane MakePlane(const PlaneBasis& b, double v0, double v1, double v2)
{
  Plane p;
  if (b.det == 0)
  {
    p.c = v0;
    return p;
  }
  const double d1 = v1 - v0, d2 = v2 - v0;
  p.dx = (d1 * b.y2 - d2 * b.y1) / b.det;
  p.dy = (b.x1 * d2 - b.x2 * d1) / b.det;
  p.c = v0 - p.dx * b.x0 - p.dy * b.y0;
  return p;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Primitive set-up
// ---------------------------------------------------------------------------------------------
namespace
{
struct Attr
{
  bool iip, tme, fge, abe, fst;
  int ctxt;
};
} // namespace

static void BuildSetup(Setup& s, GsMemory& mem, const uint32_t* clut, const Context& c,
                       const Attr& at, const TexaReg& texa, const FogcolReg& fogcol,
                       const DimxReg& dimx, bool dthe, bool colclamp, bool pabe)
{
  s.mem = &mem;
  s.tmem = &mem;
  s.clut = clut;
  s.fpsm = c.frame.PSM();
  s.fbp = c.frame.FBP() * 32;
  s.fbw = c.frame.FBW();
  s.fbmsk = c.frame.FBMSK();
  s.f16 = s.fpsm == PSMCT16 || s.fpsm == PSMCT16S;
  s.f24 = s.fpsm == PSMCT24;
  s.ftable16 = s.fpsm == PSMCT16S ? Swizzle().ct16s : Swizzle().ct16;
  if (s.fpsm != PSMCT32 && !s.f16 && !s.f24)
  {
    WarnOnce("GS: frame format 0x%x is drawn as PSMCT32", s.fpsm);
    s.fpsm = PSMCT32;
  }
  const TestReg& t = c.test;
  s.ate = t.ATE();
  s.atst = t.ATST();
  s.aref = t.AREF();
  s.afail = t.AFAIL();
  s.date = t.DATE();
  s.datm = t.DATM();
  // Without the depth test the depth buffer is still written unless masked.
  s.zpsm = 0x30 | c.zbuf.PSM();
  s.zbp = c.zbuf.ZBP() * 32;
  s.zbw = s.fbw;
  s.zmax = s.zpsm == PSMZ32 ? 0xFFFFFFFFu : s.zpsm == PSMZ24 ? 0xFFFFFF : 0xFFFF;
  s.ztst = t.ZTE() ? t.ZTST() : 1;
  s.zread = true;
  s.zwrite = !c.zbuf.ZMSK();
  if (s.zpsm != PSMZ32 && s.zpsm != PSMZ24 && s.zpsm != PSMZ16 && s.zpsm != PSMZ16S)
  {
    WarnOnce("GS: depth format 0x%x is not one; depth is neither tested nor written", s.zpsm);
    s.ztst = 1;
    s.zwrite = false;
  }
  s.abe = at.abe;
  s.pabe = pabe;
  s.ba = c.alpha.A();
  s.bb = c.alpha.B();
  s.bc = c.alpha.C();
  s.bd = c.alpha.D();
  s.fix = c.alpha.FIX();
  s.colclamp = colclamp;
  s.fba = c.fba.FBA();
  s.dither = dthe && s.f16;
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 4; x++)
    {
      const int raw = static_cast<int>((dimx.hex >> (16 * y + 4 * x)) & 7);
      s.dm[y][x] = raw >= 4 ? raw - 8 : raw;
    }
  s.fge = at.fge;
  s.fogcol[0] = static_cast<int>(fogcol.FCR());
  s.fogcol[1] = static_cast<int>(fogcol.FCG());
  s.fogcol[2] = static_cast<int>(fogcol.FCB());
  s.tme = at.tme;
  s.fst = at.fst;
  const Tex0Reg& tx = c.tex0;
  s.tpsm = tx.PSM();
  s.tbp = tx.TBP0();
  s.tbw = tx.TBW();
  s.twlog = std::min<uint32_t>(tx.TW(), 10);
  s.thlog = std::min<uint32_t>(tx.TH(), 10);
  s.tw = 1u << s.twlog;
  s.th = 1u << s.thlog;
  s.tcc = tx.TCC();
  s.tfx = tx.TFX();
  s.clut32 = tx.CPSM() == PSMCT32;
  const bool eight = s.tpsm == PSMT8 || s.tpsm == PSMT8H;
  s.csa_base = eight ? 0 : (tx.CSA() & (s.clut32 ? 15 : 31)) * 16;
  s.wms = c.clamp.WMS();
  s.wmt = c.clamp.WMT();
  s.minu = c.clamp.MINU();
  s.maxu = c.clamp.MAXU();
  s.minv = c.clamp.MINV();
  s.maxv = c.clamp.MAXV();
  s.bilinear_mag = c.tex1.MMAG();
  const uint32_t mmin = c.tex1.MMIN();
  s.bilinear_min = mmin == 1 || mmin == 3 || mmin == 5;
  s.need_lod = s.bilinear_mag != s.bilinear_min;
  s.lcm = c.tex1.LCM();
  s.lod_l = static_cast<int>(c.tex1.L());
  const int k = static_cast<int>(c.tex1.K());
  s.lod_k = static_cast<float>(k >= 2048 ? k - 4096 : k) / 16.0f;
  if (c.tex1.MXL() && s.tme)
    WarnOnce("GS: mipmap levels are not sampled; level 0 is used");
  s.aem = texa.AEM();
  s.ta0 = texa.TA0();
  s.ta1 = texa.TA1();
  if (s.tme && !GetPsmInfo(s.tpsm).valid)
  {
    WarnOnce("GS: texture format 0x%x is not one; the primitive is drawn untextured", s.tpsm);
    s.tme = false;
  }
  s.sx0 = static_cast<int>(c.scissor.SCAX0());
  s.sx1 = static_cast<int>(c.scissor.SCAX1());
  s.sy0 = static_cast<int>(c.scissor.SCAY0());
  s.sy1 = static_cast<int>(c.scissor.SCAY1());
}

// Rows [y0, y1] may be drawn by different threads only when no row can see another row's
// pixels: the frame rows map to distinct memory, and neither the texture nor the depth buffer
// shares memory with them (a program may read the frame it draws into). Indexed textures band
// only where the caller copied the CLUT first (`palette_copied`).
namespace
{
// Bytes of graphics memory (not wrapped) that rows [r0, r1] of a buffer lie in, whole pages.
struct Range
{
  uint64_t lo, hi;
};
Range RowsRange(uint32_t bp, uint32_t bw, uint32_t psm, int r0, int r1)
{
  const PsmInfo info = GetPsmInfo(psm);
  const uint64_t across = info.page_w == 128 ? (bw + 1) / 2 : bw;
  const uint64_t base = uint64_t{bp} * BLOCK_BYTES;
  return Range{base + static_cast<uint64_t>(r0 / info.page_h) * across * PAGE_BYTES,
               base + static_cast<uint64_t>(r1 / info.page_h + 1) * std::max<uint64_t>(across, 1) *
                          PAGE_BYTES};
}
bool Overlap(Range a, Range b)
{
  return a.lo < b.hi && b.lo < a.hi;
}
} // namespace

static bool CanBand(const Setup& s, int y0, int y1, bool palette_copied = false)
{
  if (s.fbw == 0 || y0 < 0 || y1 >= 2048)
    return false;
  auto rows_range = RowsRange;
  auto overlap = Overlap;
  const Range frame = rows_range(s.fbp, s.fbw, s.fpsm, y0, y1);
  if (frame.hi > LOCAL_MEMORY_SIZE)
    return false;
  if (s.tme)
  {
    const Range tex =
        rows_range(s.tbp, std::max<uint32_t>(s.tbw, 1), s.tpsm, 0, static_cast<int>(s.th) - 1);
    if (tex.hi > LOCAL_MEMORY_SIZE || overlap(frame, tex))
      return false;
    if (!palette_copied && (s.tpsm == PSMT8 || s.tpsm == PSMT4 || s.tpsm == PSMT8H ||
                            s.tpsm == PSMT4HL || s.tpsm == PSMT4HH))
      return false;
  }
  if (s.ztst >= 2 || s.zwrite)
  {
    const Range z = rows_range(s.zbp, s.zbw, s.zpsm, y0, y1);
    if (z.hi > LOCAL_MEMORY_SIZE || overlap(frame, z))
      return false;
  }
  return true;
}

// A fill is "flat" when every pixel gets the same value whatever is in the frame buffer.
static bool IsFlatFill(const Setup& s, bool blend_gives_source = false)
{
  const bool no_alpha_effect = !s.ate || s.atst == 1;
  const bool no_depth = (s.ztst == 1 && !s.zwrite);
  return !s.tme && (!s.abe || blend_gives_source) && !s.fge && no_alpha_effect && no_depth &&
         !s.date && !s.dither && !s.f16 && s.colclamp;
}

// (Cs - Cd) x 128 >> 7 + Cd is Cs whatever the frame holds, and so is a pixel PABE leaves
// unblended: a fill drawn through it writes its own colour (the loading screens' black ground).
static bool BlendGivesSource(const Setup& s, uint32_t source_alpha)
{
  const uint32_t k = s.bc == 0 ? source_alpha : s.bc == 2 ? s.fix : 0;
  return s.ba == 0 && s.bb == 1 && s.bd == 1 && s.bc != 1 && k == 128;
}

// Fills [x0, x1] x [y0, y1] (window pixels, already scissored) of a 32/24-bit frame.
FUZZ_NO_HOOKS static void FlatFillRect(const Setup& s, int x0, int y0, int x1, int y1,
                                       uint32_t rgba)
{
  uint32_t* words = s.mem->Words();
  const uint32_t mask = s.fbmsk | (s.f24 ? 0xFF000000u : 0);
  const SwizzleTables& sw = Swizzle();
  // Blocks entirely inside go as 64 contiguous words; edges pixel by pixel.
  const int bx0 = (x0 + 7) >> 3, bx1 = (x1 + 1) >> 3; // whole blocks [bx0, bx1)
  const int by0 = (y0 + 7) >> 3, by1 = (y1 + 1) >> 3;
  const bool any_blocks = bx0 < bx1 && by0 < by1 && x1 < 2048 && y1 < 2048;
  auto pixel = [&](int x, int y)
  {
    uint32_t& p = words[FrameAddr32(s, x, y)];
    p = (p & mask) | (rgba & ~mask);
  };
  for (int y = y0; y <= y1; y++)
  {
    const bool in_block_rows = any_blocks && y >= by0 * 8 && y < by1 * 8;
    if (!in_block_rows)
    {
      for (int x = x0; x <= x1; x++)
        pixel(x, y);
      continue;
    }
    for (int x = x0; x < bx0 * 8; x++)
      pixel(x, y);
    for (int x = bx1 * 8; x <= x1; x++)
      pixel(x, y);
  }
  if (!any_blocks)
    return;
  for (int by = by0; by < by1; by++)
  {
    const uint32_t y = static_cast<uint32_t>(by) * 8;
    for (int bx = bx0; bx < bx1; bx++)
    {
      const uint32_t x = static_cast<uint32_t>(bx) * 8;
      const uint32_t base =
          (s.fbp * 64 + ((y >> 5) * s.fbw + (x >> 6)) * 2048 + sw.ct32[y & 31][x & 63]) & 0xFFFFF;
      uint32_t* blk = words + (base & ~63u);
      if (mask == 0)
        std::fill(blk, blk + 64, rgba);
      else
        for (int i = 0; i < 64; i++)
          blk[i] = (blk[i] & mask) | (rgba & ~mask);
    }
  }
}

// Fills [x0, x1] x [y0, y1] of a buffer of 32-bit words (`table` its page layout: ct32 or z32)
// or 16-bit halves (ct16, ct16s, z16, z16s) with `value`, keeping the bits of `keep`: whole
// blocks as runs of memory, the edges pixel by pixel.
FUZZ_NO_HOOKS static void FillRect(GsMemory& mem, bool wide, const uint16_t* table, uint32_t bp,
                                   uint32_t bw, int x0, int y0, int x1, int y1, uint32_t value,
                                   uint32_t keep)
{
  // A block is 8 x 8 words or 16 x 8 halves, 64 or 128 elements in a row of memory.
  const int bw_px = wide ? 8 : 16, bh_px = 8;
  const uint32_t block_elems = 64 * (wide ? 1 : 2);
  const int page_h = wide ? 32 : 64;
  const uint32_t page_elems = wide ? 2048 : 4096, wrap = wide ? 0xFFFFF : 0x1FFFFF;
  uint32_t* words = mem.Words();
  uint16_t* halves = mem.Halves();
  auto addr = [&](uint32_t x, uint32_t y)
  {
    const uint32_t page = (y / page_h) * bw + (x >> 6);
    return (bp * (wide ? 64 : 128) + page * page_elems + table[(y % page_h) * 64 + (x & 63)]) &
           wrap;
  };
  auto put = [&](uint32_t a)
  {
    if (wide)
      words[a] = (words[a] & keep) | (value & ~keep);
    else
      halves[a] = static_cast<uint16_t>((halves[a] & keep) | (value & ~keep));
  };
  const int bx0 = (x0 + bw_px - 1) / bw_px, bx1 = (x1 + 1) / bw_px; // whole blocks [bx0, bx1)
  const int by0 = (y0 + bh_px - 1) / bh_px, by1 = (y1 + 1) / bh_px;
  const bool any_blocks = bx0 < bx1 && by0 < by1;
  for (int y = y0; y <= y1; y++)
  {
    const bool in_block_rows = any_blocks && y >= by0 * bh_px && y < by1 * bh_px;
    const int edge0 = in_block_rows ? bx0 * bw_px : x1 + 1,
              edge1 = in_block_rows ? bx1 * bw_px : x1 + 1;
    for (int x = x0; x < edge0; x++)
      put(addr(static_cast<uint32_t>(x), static_cast<uint32_t>(y)));
    for (int x = edge1; x <= x1; x++)
      put(addr(static_cast<uint32_t>(x), static_cast<uint32_t>(y)));
  }
  if (!any_blocks)
    return;
  const uint32_t fill16 = (value & 0xFFFF) | (value << 16);
  for (int by = by0; by < by1; by++)
    for (int bx = bx0; bx < bx1; bx++)
    {
      const uint32_t base =
          addr(static_cast<uint32_t>(bx * bw_px), static_cast<uint32_t>(by * bh_px)) &
          ~(block_elems - 1);
      uint32_t* blk = words + (wide ? base : base / 2);
      const uint32_t v = wide ? value : fill16;
      const uint32_t k = wide ? keep : ((keep & 0xFFFF) | (keep << 16));
      if (k == 0)
        std::fill(blk, blk + 64, v);
      else
        for (int i = 0; i < 64; i++)
          blk[i] = (blk[i] & k) | (v & ~k);
    }
}

// A sprite that writes one colour and one depth to every pixel whatever was there: a clear.
// Both buffers go a block at a time when they do not share memory.
static bool ClearSprite(const Setup& s, int cx0, int cy0, int cx1, int cy1, const Vertex& c)
{
  const bool no_alpha_effect = !s.ate || s.atst == 1;
  if (s.tme || s.abe || s.fge || !no_alpha_effect || s.ztst != 1 || !s.zwrite || s.date ||
      s.dither || !s.colclamp || s.fbw == 0 || cx1 >= 2048 || cy1 >= 2048)
    return false;
  // Rows past the buffer's width wrap into the next row of pages, where the block order would
  // differ from the pixel-at-a-time order only if the buffers met; they must not meet at all.
  const Range frame = RowsRange(s.fbp, s.fbw, s.fpsm, cy0, cy1),
              z = RowsRange(s.zbp, s.zbw, s.zpsm, cy0, cy1);
  if (Overlap(frame, z) || frame.hi > LOCAL_MEMORY_SIZE || z.hi > LOCAL_MEMORY_SIZE)
    return false;
  const SwizzleTables& sw = Swizzle();
  const bool z32 = s.zpsm == PSMZ32 || s.zpsm == PSMZ24;
  const uint16_t* ztable = s.zpsm == PSMZ32 || s.zpsm == PSMZ24 ? &sw.z32[0][0]
                           : s.zpsm == PSMZ16S                  ? &sw.z16s[0][0]
                                                                : &sw.z16[0][0];
  FillRect(*s.mem, z32, ztable, s.zbp, s.zbw, cx0, cy0, cx1, cy1, std::min(c.z, s.zmax),
           s.zpsm == PSMZ24 ? 0xFF000000u : 0);
  const uint32_t rgba =
      c.r | (c.g << 8) | (c.b << 16) | (static_cast<uint32_t>(c.a | (s.fba ? 0x80 : 0)) << 24);
  if (s.f16)
  {
    const uint32_t v = ((rgba >> 3) & 0x1F) | (((rgba >> 11) & 0x1F) << 5) |
                       (((rgba >> 19) & 0x1F) << 10) | ((rgba >> 31) << 15);
    const uint32_t m = ((s.fbmsk >> 3) & 0x1F) | (((s.fbmsk >> 11) & 0x1F) << 5) |
                       (((s.fbmsk >> 19) & 0x1F) << 10) | ((s.fbmsk >> 31) << 15);
    FillRect(*s.mem, false, &s.ftable16[0][0], s.fbp, s.fbw, cx0, cy0, cx1, cy1, v, m);
  }
  else
    FillRect(*s.mem, true, &sw.ct32[0][0], s.fbp, s.fbw, cx0, cy0, cx1, cy1, rgba,
             s.fbmsk | (s.f24 ? 0xFF000000u : 0));
  return true;
}

#ifdef __SSE2__
namespace
{
// One row of a one-texel-per-pixel bilinear sprite, decal (or modulate by 128), blended source
// over destination or not at all: `column[j]` holds texel column j's colour already blended
// between the two texel rows (16-bit lanes, at most 255 x 16), `dest` the frame pixels. With
// POINT the row's texels are `texels[j]` as they are: a point-sampled row, or a bilinear one whose
// weights for the next column and row are both zero, where the blend gives the texel back exactly.
// Integer for integer what the scalar path computes: (Cs - Cd) A >> 7 splits into
// (Cs - Cd) (A >> 7) + ((Cs - Cd) (A & 127) >> 7), which stays inside 16-bit lanes.
struct LayerRowSetup
{
  uint32_t fu; // horizontal weight of the next column, 0-15
  bool tcc, blend, pabe;
  uint32_t va, fba; // vertex alpha (without TCC); 0x80000000 with FBA
};

// How far ahead (pixels) rows that go through swizzled frame or picture lines ask for them.
constexpr size_t LAYER_AHEAD = 128;

#if defined(__x86_64__) || defined(__i386__)
#define GS_AVX2 __attribute__((target("avx2")))

bool HaveAvx2()
{
  static const bool have = __builtin_cpu_supports("avx2");
  return have;
}

// LayerRow's pairs four pixels at a time from pixel i (x0 + i even) while four remain; the same
// integer steps in twice the lanes. Returns the first pixel not done.
template <bool POINT>
__attribute__((target("avx2"))) size_t
LayerRowAvx2(const LayerRowSetup& k, const uint16_t* column, const uint32_t* texels,
             uint32_t* words, uint32_t fb, const uint16_t* frt, uint32_t x0, size_t i, size_t n)
{
  const __m256i w0 = _mm256_set1_epi16(static_cast<short>(16 - k.fu)),
                w1 = _mm256_set1_epi16(static_cast<short>(k.fu));
  const __m256i alpha_lane = _mm256_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0);
  const __m256i seven_bits = _mm256_set1_epi16(127);
  const __m256i va = _mm256_set1_epi16(static_cast<short>(k.va));
  const __m256i top_bit = _mm256_set1_epi16(0x80);
  const __m128i fba = _mm_set1_epi32(static_cast<int>(k.fba));
  // Locals, not reads through `k` after every store: the loop splits on them.
  const bool tcc = k.tcc, blend = k.blend, pabe = k.pabe;
  auto addr = [&](size_t at)
  {
    const uint32_t x = x0 + static_cast<uint32_t>(at);
    return reinterpret_cast<__m128i*>(words + ((fb + (x >> 6) * 2048 + frt[x & 63]) & 0xFFFFF));
  };
  // The row's first lines at once, the rest LAYER_AHEAD pixels ahead of the stores.
  for (size_t j = i; j < std::min(n, i + LAYER_AHEAD); j += 8)
    _mm_prefetch(reinterpret_cast<const char*>(addr(j)), _MM_HINT_T0);
  // Pixels j .. j + 3 from their pairs' words p0 and p1.
  auto four = [&](size_t j, __m128i* p0, __m128i* p1) GS_AVX2
  {
    __m256i t;
    if constexpr (POINT)
      t = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(texels + j)));
    else
    {
      const __m256i c0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(column + 4 * j));
      const __m256i c1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(column + 4 * j + 4));
      t = _mm256_srli_epi16(
          _mm256_add_epi16(_mm256_mullo_epi16(c0, w0), _mm256_mullo_epi16(c1, w1)), 8);
    }
    const __m256i a = tcc ? _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(t, 0xFF), 0xFF) : va;
    __m256i out =
        _mm256_or_si256(_mm256_andnot_si256(alpha_lane, t), _mm256_and_si256(alpha_lane, a));
    if (blend)
    {
      const __m256i d =
          _mm256_cvtepu8_epi16(_mm_unpacklo_epi64(_mm_loadl_epi64(p0), _mm_loadl_epi64(p1)));
      const __m256i diff = _mm256_sub_epi16(t, d);
      const __m256i whole = _mm256_and_si256(diff, _mm256_cmpgt_epi16(a, seven_bits));
      const __m256i part =
          _mm256_srai_epi16(_mm256_mullo_epi16(diff, _mm256_and_si256(a, seven_bits)), 7);
      __m256i mixed = _mm256_add_epi16(_mm256_add_epi16(d, whole), part);
      mixed =
          _mm256_or_si256(_mm256_andnot_si256(alpha_lane, mixed), _mm256_and_si256(alpha_lane, a));
      if (pabe)
      {
        const __m256i on = _mm256_cmpeq_epi16(_mm256_and_si256(a, top_bit), top_bit);
        mixed = _mm256_or_si256(_mm256_and_si256(on, mixed), _mm256_andnot_si256(on, out));
      }
      out = mixed;
    }
    // Pixels 0-1 in the low 128 bits, 2-3 in the high.
    const __m128i packed = _mm_or_si128(
        _mm_packus_epi16(_mm256_castsi256_si128(out), _mm256_extracti128_si256(out, 1)), fba);
    _mm_storel_epi64(p0, packed);
    _mm_storel_epi64(p1, _mm_unpackhi_epi64(packed, packed));
  };
  while (i + 4 <= n)
  {
    // The frame's lines lie in swizzled order, which no hardware prefetcher follows: a row's
    // line (eight pixels, shared with the next row) is asked for LAYER_AHEAD pixels early.
    if (((x0 + i) & 7) < 4 && i + LAYER_AHEAD < n)
      _mm_prefetch(reinterpret_cast<const char*>(addr(i + LAYER_AHEAD)), _MM_HINT_T0);
    __m128i* const p = addr(i);
    if (((x0 + i) & 7) == 0 && i + 8 <= n)
    {
      // A whole line's row: its pixel pairs lie 16 bytes apart, so one address serves all four.
      four(i, p, p + 1);
      four(i + 4, p + 2, p + 3);
      i += 8;
    }
    else
    {
      four(i, p, addr(i + 2));
      i += 4;
    }
  }
  return i;
}

// For texel row y & 15 of a 16 x 16 8-bit block, the byte shuffles that pick the row's sixteen
// texels out of the four 16-byte chunks of its 64-byte column (0x80 where a chunk holds none).
struct Row8Shuffles
{
  alignas(16) uint8_t mask[16][4][16];
};
const Row8Shuffles& Row8ShuffleTable()
{
  static const Row8Shuffles table = []
  {
    Row8Shuffles t{};
    const SwizzleTables& sw = Swizzle();
    for (uint32_t y = 0; y < 16; y++)
    {
      const uint32_t column = sw.t8[y][0] & ~63u;
      for (uint32_t c = 0; c < 4; c++)
        for (uint32_t x = 0; x < 16; x++)
        {
          const uint32_t at = sw.t8[y][x] - column;
          t.mask[y][c][x] = static_cast<uint8_t>((at >> 4) == c ? (at & 15) : 0x80);
        }
    }
    return t;
  }();
  return table;
}

// Sixteen texels of one block row through the CLUT, the indices by shuffles of the row's column.
__attribute__((target("avx2"))) void BlockRow8Avx2(const uint8_t* column, const uint8_t (*mask)[16],
                                                   const uint32_t* palette, uint32_t* out)
{
  __m128i index = _mm_setzero_si128();
  for (int c = 0; c < 4; c++)
    index = _mm_or_si128(
        index, _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(column + 16 * c)),
                                _mm_load_si128(reinterpret_cast<const __m128i*>(mask[c]))));
  alignas(16) uint8_t texel[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(texel), index);
  for (int i = 0; i < 16; i++)
    out[i] = palette[texel[i]];
}
#endif

// Frame pixels x0 .. x0 + n - 1 of one 32-bit frame row (`fb` and `frt` its base and swizzle
// row); an even pixel and the next are adjacent words, so pairs load and store as one.
template <bool POINT>
FUZZ_NO_HOOKS void LayerRow(const LayerRowSetup& k, const uint16_t* column, const uint32_t* texels,
                            uint32_t* words, uint32_t fb, const uint16_t* frt, uint32_t x0,
                            size_t n)
{
  const __m128i zero = _mm_setzero_si128();
  const __m128i w0 = _mm_set1_epi16(static_cast<short>(16 - k.fu)),
                w1 = _mm_set1_epi16(static_cast<short>(k.fu));
  const __m128i alpha_lane = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
  const __m128i seven_bits = _mm_set1_epi16(127);
  const __m128i va = _mm_set1_epi16(static_cast<short>(k.va));
  const __m128i top_bit = _mm_set1_epi16(0x80);
  const __m128i fba = _mm_set1_epi32(static_cast<int>(k.fba));
  // Pixels i and i + 1 over destination pixels `dest` (low 64 bits).
  auto two = [&](size_t i, __m128i dest) -> __m128i
  {
    __m128i t;
    if constexpr (POINT)
      t = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(texels + i)), zero);
    else
    {
      const __m128i c0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(column + 4 * i));
      const __m128i c1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(column + 4 * i + 4));
      t = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(c0, w0), _mm_mullo_epi16(c1, w1)), 8);
    }
    // Alpha of each pixel in all four of its lanes.
    __m128i a = k.tcc ? _mm_shufflehi_epi16(_mm_shufflelo_epi16(t, 0xFF), 0xFF) : va;
    __m128i out = _mm_or_si128(_mm_andnot_si128(alpha_lane, t), _mm_and_si128(alpha_lane, a));
    if (k.blend)
    {
      const __m128i d = _mm_unpacklo_epi8(dest, zero);
      const __m128i diff = _mm_sub_epi16(t, d);
      const __m128i whole = _mm_and_si128(diff, _mm_cmpgt_epi16(a, seven_bits)); // A >= 128
      const __m128i part = _mm_srai_epi16(_mm_mullo_epi16(diff, _mm_and_si128(a, seven_bits)), 7);
      __m128i mixed = _mm_add_epi16(_mm_add_epi16(d, whole), part);
      // Lanes past 255 or below 0 clamp in the pack below; the alpha lane is the source's.
      mixed = _mm_or_si128(_mm_andnot_si128(alpha_lane, mixed), _mm_and_si128(alpha_lane, a));
      if (k.pabe)
      {
        const __m128i on = _mm_cmpeq_epi16(_mm_and_si128(a, top_bit), top_bit);
        mixed = _mm_or_si128(_mm_and_si128(on, mixed), _mm_andnot_si128(on, out));
      }
      out = mixed;
    }
    return _mm_or_si128(_mm_packus_epi16(out, out), fba);
  };
  auto addr = [&](size_t i)
  {
    const uint32_t x = x0 + static_cast<uint32_t>(i);
    return words + ((fb + (x >> 6) * 2048 + frt[x & 63]) & 0xFFFFF);
  };
  // A single pixel: its pair's second half reads one column past the row (the caller's buffer
  // holds it) and is dropped.
  auto one = [&](size_t i)
  {
    uint32_t* p = addr(i);
    *p = static_cast<uint32_t>(_mm_cvtsi128_si32(two(i, _mm_cvtsi32_si128(static_cast<int>(*p)))));
  };
  size_t i = 0;
  if (n && (x0 & 1))
    one(i++);
#if defined(__x86_64__) || defined(__i386__)
  if (HaveAvx2())
    i = LayerRowAvx2<POINT>(k, column, texels, words, fb, frt, x0, i, n);
#endif
  for (; i + 2 <= n; i += 2)
  {
    auto* p = reinterpret_cast<__m128i*>(addr(i));
    _mm_storel_epi64(p, two(i, k.blend ? _mm_loadl_epi64(p) : zero));
  }
  if (i < n)
    one(i);
}
} // namespace
#endif

#ifdef __SSE2__
namespace
{
// One row of a scaled bilinear layer: the columns 0 .. ncols - 1 of texel rows r0 and r1 blended
// with weights 16 - fv and fv into `vcol` (16-bit lanes), then pixel i from columns index[i] and
// index[i] + 1 with the weights w0 and w1 (four lanes a pixel), to 8-bit texels in `out`. The
// same integer sums as the pixel pipeline's filter, in another order (no lane carries).
#if defined(__x86_64__) || defined(__i386__)
// The same in 256-bit registers: four columns, then four pixels, a step.
__attribute__((target("avx2"))) void ScaledLayerTexelsAvx2(const uint32_t* r0, const uint32_t* r1,
                                                           uint32_t fv, size_t ncols,
                                                           const int32_t* index, const uint16_t* w0,
                                                           const uint16_t* w1, uint16_t* vcol,
                                                           uint32_t* out, size_t n)
{
  const __m256i wv0 = _mm256_set1_epi16(static_cast<short>(16 - fv)),
                wv1 = _mm256_set1_epi16(static_cast<short>(fv));
  size_t j = 0;
  for (; j + 4 <= ncols; j += 4)
  {
    const __m256i a =
        _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + j)));
    const __m256i b =
        _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + j)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(vcol + 4 * j),
                        _mm256_add_epi16(_mm256_mullo_epi16(a, wv0), _mm256_mullo_epi16(b, wv1)));
  }
  for (; j < ncols; j++)
  {
    const __m128i a = _mm_cvtepu8_epi16(_mm_cvtsi32_si128(static_cast<int>(r0[j])));
    const __m128i b = _mm_cvtepu8_epi16(_mm_cvtsi32_si128(static_cast<int>(r1[j])));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(vcol + 4 * j),
                     _mm_add_epi16(_mm_mullo_epi16(a, _mm256_castsi256_si128(wv0)),
                                   _mm_mullo_epi16(b, _mm256_castsi256_si128(wv1))));
  }
  size_t i = 0;
  for (; i + 4 <= n; i += 4)
  {
    // Columns k and k + 1 of pixels i, i + 2 (lanes 0, 1) and i + 1, i + 3.
    const __m256i x = _mm256_inserti128_si256(
        _mm256_castsi128_si256(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(vcol + 4 * index[i]))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(vcol + 4 * index[i + 2])), 1);
    const __m256i y = _mm256_inserti128_si256(
        _mm256_castsi128_si256(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(vcol + 4 * index[i + 1]))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(vcol + 4 * index[i + 3])), 1);
    const __m256i left = _mm256_unpacklo_epi64(x, y), right = _mm256_unpackhi_epi64(x, y);
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w0 + 4 * i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w1 + 4 * i));
    const __m256i t = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(left, a), _mm256_mullo_epi16(right, b)), 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                     _mm_packus_epi16(_mm256_castsi256_si128(t), _mm256_extracti128_si256(t, 1)));
  }
  for (; i < n; i += 2)
  {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(vcol + 4 * index[i]));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(vcol + 4 * index[i + 1]));
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w0 + 4 * i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w1 + 4 * i));
    const __m128i t = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi64(x, y), a),
                                                   _mm_mullo_epi16(_mm_unpackhi_epi64(x, y), b)),
                                     8);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(t, t));
  }
}
#endif

void ScaledLayerTexels(const uint32_t* r0, const uint32_t* r1, uint32_t fv, size_t ncols,
                       const int32_t* index, const uint16_t* w0, const uint16_t* w1, uint16_t* vcol,
                       uint32_t* out, size_t n)
{
#if defined(__x86_64__) || defined(__i386__)
  if (HaveAvx2())
    return ScaledLayerTexelsAvx2(r0, r1, fv, ncols, index, w0, w1, vcol, out, n);
#endif
  const __m128i zero = _mm_setzero_si128();
  const __m128i wv0 = _mm_set1_epi16(static_cast<short>(16 - fv)),
                wv1 = _mm_set1_epi16(static_cast<short>(fv));
  for (size_t j = 0; j < ncols; j += 2)
  {
    const __m128i a =
        _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r0 + j)), zero);
    const __m128i b =
        _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r1 + j)), zero);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(vcol + 4 * j),
                     _mm_add_epi16(_mm_mullo_epi16(a, wv0), _mm_mullo_epi16(b, wv1)));
  }
  for (size_t i = 0; i < n; i += 2)
  {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(vcol + 4 * index[i]));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(vcol + 4 * index[i + 1]));
    const __m128i left = _mm_unpacklo_epi64(x, y), right = _mm_unpackhi_epi64(x, y);
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w0 + 4 * i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w1 + 4 * i));
    const __m128i t =
        _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(left, a), _mm_mullo_epi16(right, b)), 8);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(t, t));
  }
}
} // namespace
#endif

// The texture of `s` lies apart from frame rows [y0, y1] and inside memory.
static bool TextureApart(const Setup& s, int y0, int y1)
{
  if (s.fbw == 0 || y0 < 0 || y1 >= 2048)
    return false;
  const Range frame = RowsRange(s.fbp, s.fbw, s.fpsm, y0, y1);
  const Range tex =
      RowsRange(s.tbp, std::max<uint32_t>(s.tbw, 1), s.tpsm, 0, static_cast<int>(s.th) - 1);
  return frame.hi <= LOCAL_MEMORY_SIZE && tex.hi <= LOCAL_MEMORY_SIZE && !Overlap(frame, tex);
}

// Textured sprites from a 32/24/16-bit or 8/4-bit indexed texture into a 32-bit frame with no
// depth, tests, fog, dither or mask: the common blit, done with row tables and packed channel
// arithmetic. Indexed textures look their texels up in the CLUT expanded to 32-bit colours once.
template <uint32_t TPSM>
FUZZ_NO_HOOKS static void FastTexturedRows(const Setup& s, const Vertex& c, int cx0, int cy0,
                                           int cx1, int cy1, int64_t u0, int64_t du, int64_t v0,
                                           int64_t dv, bool bilinear, RowPool& pool)
{
  const SwizzleTables& sw = Swizzle();
  uint32_t* words = s.mem->Words();
  const uint8_t* bytes = s.mem->Bytes();
  [[maybe_unused]] const uint32_t tmask = 0xFFFFF;
  const int tw = static_cast<int>(s.tw), th = static_cast<int>(s.th);
  auto wrap_u = [&](int x) { return s.wms == 0 ? (x & (tw - 1)) : std::clamp(x, 0, tw - 1); };
  // Along v a region clamp too (a layer shorter than its texture keeps to the rows it sent);
  // the caller takes it only inside the texture.
  auto wrap_v = [&](int y)
  {
    return s.wmt == 0   ? (y & (th - 1))
           : s.wmt == 1 ? std::clamp(y, 0, th - 1)
                        : std::clamp(y, static_cast<int>(s.minv), static_cast<int>(s.maxv));
  };
  constexpr bool INDEXED = TPSM == PSMT8 || TPSM == PSMT4;
  constexpr bool SIXTEEN = TPSM == PSMCT16 || TPSM == PSMCT16S;
  const uint16_t* halves = s.mem->Halves();
  uint32_t palette[INDEXED ? (TPSM == PSMT8 ? 256 : 16) : 1];
  if constexpr (INDEXED)
    for (uint32_t i = 0; i < std::size(palette); i++)
    {
      const uint32_t entry = s.clut[(s.csa_base + i) & 511];
      palette[i] = s.clut32 ? entry : Expand16(entry & 0xFFFF, s);
    }
  auto fix_alpha = [&](uint32_t t) -> uint32_t
  {
    if constexpr (TPSM != PSMCT24)
      return t;
    const uint32_t rgb = t & 0xFFFFFF;
    return rgb | ((s.aem && rgb == 0) ? 0 : s.ta0 << 24);
  };
  // One texture row: the part of every texel address that depends only on y.
  struct TexRow
  {
    const uint16_t* table;
    uint32_t base;
  };
  const uint32_t half_pages = (s.tbw + 1) >> 1; // 8/4-bit pages are 128 pixels wide
  auto tex_row = [&](int ty) -> TexRow
  {
    const uint32_t y = static_cast<uint32_t>(ty);
    if constexpr (TPSM == PSMT8)
      return {sw.t8[y & 63], s.tbp * 256 + (y >> 6) * half_pages * 8192};
    else if constexpr (TPSM == PSMT4)
      return {sw.t4[y & 127], s.tbp * 512 + (y >> 7) * half_pages * 16384};
    else if constexpr (SIXTEEN)
      return {TPSM == PSMCT16 ? sw.ct16[y & 63] : sw.ct16s[y & 63],
              s.tbp * 128 + (y >> 6) * s.tbw * 4096};
    else
      return {sw.ct32[y & 31], s.tbp * 64 + (y >> 5) * s.tbw * 2048};
  };
  auto fetch = [&](const TexRow& row, uint32_t tx) -> uint32_t
  {
    if constexpr (TPSM == PSMT8)
      return palette[bytes[(row.base + (tx >> 7) * 8192 + row.table[tx & 127]) & 0x3FFFFF]];
    else if constexpr (TPSM == PSMT4)
    {
      const uint32_t a = (row.base + (tx >> 7) * 16384 + row.table[tx & 127]) & 0x7FFFFF;
      return palette[(bytes[a >> 1] >> ((a & 1) * 4)) & 0xF];
    }
    else if constexpr (SIXTEEN)
      return Expand16(halves[(row.base + (tx >> 6) * 4096 + row.table[tx & 63]) & 0x1FFFFF], s);
    else
      return fix_alpha(words[(row.base + (tx >> 6) * 2048 + row.table[tx & 63]) & tmask]);
  };
  // Channels spread to 16-bit lanes of a 64-bit word.
  auto spread = [](uint32_t v) -> uint64_t
  {
    uint64_t x = v;
    x = (x | (x << 16)) & 0x0000FFFF0000FFFFull;
    x = (x | (x << 8)) & 0x00FF00FF00FF00FFull;
    return x;
  };
  auto pack = [](uint64_t x) -> uint32_t
  {
    x &= 0x00FF00FF00FF00FFull;
    x = (x | (x >> 8)) & 0x0000FFFF0000FFFFull;
    x = (x | (x >> 16)) & 0x00000000FFFFFFFFull;
    return static_cast<uint32_t>(x);
  };
  const bool modulate = s.tfx == 0;
  const bool identity = c.r == 128 && c.g == 128 && c.b == 128;
  const int vr = c.r, vg = c.g, vb = c.b, va = c.a;
  const uint32_t fba = s.fba ? 0x80000000u : 0;
  const bool source_over = s.ba == 0 && s.bb == 1 && s.bc == 0 && s.bd == 1;
  // A sprite's depth is its second vertex's for every pixel: tested and written pixel by pixel
  // (the 2D layers of some programs draw with a depth test).
  const bool depth_test = s.zread && s.ztst >= 2, depth = depth_test || s.zwrite;
  const uint32_t z = std::min(c.z, s.zmax);
  // One texel per pixel along x with no clamping of u: pixel i blends texel columns k + i and
  // k + i + 1 with the same weight, so each column's vertical blend is made once per row. The
  // sum of the four weighted texels is the same integer either way (lanes never carry).
  const int64_t u_last = u0 + du * (cx1 - cx0);
  // Point-sampled, such a sprite reads texel columns k + i alike.
  const bool one_to_one =
      du == (int64_t{16} << 16) && u0 >> 16 >= -(1 << 26) && u_last >> 16 <= (1 << 26);
  const bool columns = bilinear && one_to_one;
#ifdef __SSE2__
  // The layer case: decal (or modulate by 128) and plain source-over blending or none.
  const bool layer_case =
      !depth && (s.tfx == 1 || (identity && (!s.tcc || va == 128))) && (!s.abe || source_over);
  // A scaled layer: the texel columns and horizontal weights of each pixel are the same on every
  // row, so they are worked out once; a row then blends each needed column between its two
  // texel rows once and each pixel between its two columns. Rows take their texels before they
  // write, so the texture must lie apart from the frame.
  const size_t npix = static_cast<size_t>(cx1 - cx0 + 1);
  bool scaled = false;
  int scaled_first = 0;
  size_t scaled_ncols = 0;
  thread_local std::vector<int32_t> index_store;
  thread_local std::vector<uint16_t> weight_store[2];
  int32_t* scaled_index = nullptr;
  uint16_t *scaled_w0 = nullptr, *scaled_w1 = nullptr;
  if (layer_case && !one_to_one && TextureApart(s, cy0, cy1))
  {
    if (index_store.size() < npix + 1)
      index_store.resize(npix + 1);
    scaled_index = index_store.data();
    int lo = INT32_MAX, hi = INT32_MIN;
    int64_t uu = u0;
    for (size_t i = 0; i < npix; i++, uu += du)
    {
      const int u = static_cast<int>(std::clamp<int64_t>(uu >> 16, -(1 << 26), 1 << 26));
      const int col = (bilinear ? u - 8 : u) >> 4;
      scaled_index[i] = col;
      lo = std::min(lo, col);
      hi = std::max(hi, col);
    }
    scaled_ncols = static_cast<size_t>(static_cast<int64_t>(hi) - lo + 2);
    if (scaled_ncols <= 4 * npix + 64)
    {
      scaled = true;
      scaled_first = lo;
      if (bilinear)
      {
        for (auto& w : weight_store)
          if (w.size() < 4 * (npix + 1))
            w.resize(4 * (npix + 1));
        scaled_w0 = weight_store[0].data();
        scaled_w1 = weight_store[1].data();
        // The odd last pixel's partner weighs nothing.
        for (size_t l = 0; l < 4; l++)
          scaled_w0[4 * npix + l] = scaled_w1[4 * npix + l] = 0;
      }
      uu = u0;
      for (size_t i = 0; i < npix; i++, uu += du)
      {
        scaled_index[i] -= lo;
        const int u = static_cast<int>(std::clamp<int64_t>(uu >> 16, -(1 << 26), 1 << 26));
        for (size_t l = 0; bilinear && l < 4; l++)
        {
          scaled_w0[4 * i + l] = static_cast<uint16_t>(16 - ((u - 8) & 15));
          scaled_w1[4 * i + l] = static_cast<uint16_t>((u - 8) & 15);
        }
      }
      // The odd last pixel's partner repeats it.
      scaled_index[npix] = scaled_index[npix - 1];
    }
  }
  const bool vector_row = layer_case && (one_to_one || scaled);
#else
  constexpr bool vector_row = false;
#endif
#ifdef __SSE2__
  const LayerRowSetup layer{static_cast<uint32_t>((static_cast<int>(u0 >> 16) - 8) & 15),
                            s.tcc,
                            s.abe,
                            s.pabe,
                            static_cast<uint32_t>(va),
                            fba};
#endif
  auto rows = [&](int ya, int yb, unsigned)
  {
    std::vector<uint64_t> column(columns && !vector_row ? static_cast<size_t>(cx1 - cx0 + 2) : 0);
#ifdef __SSE2__
    // Texel rows as colours, two kept so the next frame row reuses one, and the columns blended
    // between them.
    const size_t ncols = !vector_row ? 0
                         : scaled    ? scaled_ncols
                                     : static_cast<size_t>(cx1 - cx0 + 2);
    // Each thread's buffers outlive the sprite: a layer's text is many small sprites.
    thread_local std::vector<uint32_t> texel_store[2], scaled_store;
    thread_local std::vector<uint16_t> vcol_store;
    auto room = [](auto& v, size_t n)
    {
      if (v.size() < n)
        v.resize(n);
      return v.data();
    };
    uint32_t* texels[2] = {room(texel_store[0], ncols + 1), room(texel_store[1], ncols + 1)};
    int texel_row[2] = {-1, -1};
    uint16_t* vcol = room(vcol_store, 4 * ncols + 8);
    uint32_t* scaled_texels = room(scaled_store, scaled ? npix + 2 : 0);
    // Blended source over the frame with the texture's alpha, a pixel whose texels all have alpha
    // 0 keeps the frame's colour and takes alpha 0, whatever their colours: rows filtered only
    // from such texel rows (a sprite layer's empty rows) take zeros for texels, unfiltered.
    const bool clear_rows = scaled && s.abe && s.tcc && !s.pabe;
    bool texel_clear[2] = {false, false};
    thread_local std::vector<uint32_t> zero_store;
    if (clear_rows && zero_store.size() < npix + 2)
      zero_store.assign(npix + 2, 0);
#endif
    int64_t vv = v0 + dv * (ya - cy0);
    for (int y = ya; y < yb; y++, vv += dv)
    {
#ifdef __SSE2__
      if (vector_row)
      {
        const int v = static_cast<int>(std::clamp<int64_t>(vv >> 16, -(1 << 26), 1 << 26));
        const int t = bilinear ? v - 8 : v;
        const int ty0 = wrap_v(t >> 4), ty1 = wrap_v((t >> 4) + 1);
        const uint32_t fv = static_cast<uint32_t>(t & 15);
        const int first =
            scaled ? scaled_first : (static_cast<int>(u0 >> 16) - (bilinear ? 8 : 0)) >> 4;
        auto find = [&](int ty) { return texel_row[0] == ty ? 0 : texel_row[1] == ty ? 1 : -1; };
        auto fill = [&](int slot, int ty)
        {
          const TexRow row = tex_row(ty);
          uint32_t* out = texels[slot];
          // Columns inside the texture need no wrapping; the edge columns do.
          const int64_t inside0 =
              std::clamp<int64_t>(-static_cast<int64_t>(first), 0, static_cast<int64_t>(ncols));
          const int64_t inside1 = std::clamp<int64_t>(tw - static_cast<int64_t>(first), inside0,
                                                      static_cast<int64_t>(ncols));
          for (int64_t j = 0; j < inside0; j++)
            out[j] = fetch(row, static_cast<uint32_t>(wrap_u(first + static_cast<int>(j))));
          if constexpr (TPSM == PSMT8)
          {
            // A 128-texel page at a time: one base, then a table step and a CLUT look-up a texel.
            int64_t j = inside0;
            while (j < inside1)
            {
              const uint32_t tx = static_cast<uint32_t>(first + j);
              const uint32_t page = row.base + (tx >> 7) * 8192;
              const int64_t end = std::min<int64_t>(inside1, j + (128 - (tx & 127)));
              uint32_t k = tx & 127;
              if (page + 8192 <= 0x400000)
              {
                const uint8_t* src = bytes + page;
#if defined(__x86_64__) || defined(__i386__)
                // Whole block rows sixteen texels at a time, straight from their column.
                if (HaveAvx2() && end - j >= 16)
                {
                  for (; j < end && (k & 15); j++, k++)
                    out[j] = palette[src[row.table[k]]];
                  const uint8_t(*mask)[16] = Row8ShuffleTable().mask[ty & 15];
                  for (; j + 16 <= end; j += 16, k += 16)
                    BlockRow8Avx2(src + (row.table[k] & ~63u), mask, palette, out + j);
                }
#endif
                for (; j < end; j++, k++)
                  out[j] = palette[src[row.table[k]]];
              }
              else
                for (; j < end; j++, k++)
                  out[j] = palette[bytes[(page + row.table[k]) & 0x3FFFFF]];
            }
          }
          else if constexpr (SIXTEEN)
          {
            // Whole block rows sixteen texels at a time (a classic board's picture is such a
            // texture, read every field).
            int64_t j = inside0;
            for (; j < inside1 && ((first + j) & 15); j++)
              out[j] = fetch(row, static_cast<uint32_t>(first + j));
            const Expand16Lanes expand(s);
            for (; j + 16 <= inside1; j += 16)
            {
              const uint32_t tx = static_cast<uint32_t>(first + j);
              Row16Expand(halves + ((row.base + (tx >> 6) * 4096 + row.table[tx & 63]) & 0x1FFFFF),
                          out + j, expand);
            }
            for (; j < inside1; j++)
              out[j] = fetch(row, static_cast<uint32_t>(first + j));
          }
          else
            for (int64_t j = inside0; j < inside1; j++)
              out[j] = fetch(row, static_cast<uint32_t>(first + j));
          for (int64_t j = inside1; j < static_cast<int64_t>(ncols); j++)
            out[j] = fetch(row, static_cast<uint32_t>(wrap_u(first + static_cast<int>(j))));
          texel_row[slot] = ty;
          if (clear_rows)
          {
            uint32_t alpha = 0;
            for (size_t j = 0; j < ncols; j++)
              alpha |= out[j];
            texel_clear[slot] = (alpha >> 24) == 0;
          }
        };
        const uint16_t* dest_row_table = sw.ct32[y & 31];
        const uint32_t fb_row = s.fbp * 64 + (static_cast<uint32_t>(y) >> 5) * s.fbw * 2048;
        int k0 = find(ty0);
        if (scaled)
        {
          int k1 = bilinear ? find(ty1) : -1;
          if (k0 < 0)
          {
            k0 = k1 == 0 ? 1 : 0;
            fill(k0, ty0);
          }
          uint32_t* out = scaled_texels;
          const int32_t* index = scaled_index;
          if (bilinear && k1 < 0)
          {
            k1 = k0 ^ 1;
            fill(k1, ty1);
          }
          if (clear_rows && texel_clear[k0] && (!bilinear || texel_clear[k1]))
            out = zero_store.data();
          else if (!bilinear)
          {
            const uint32_t* r0 = texels[k0];
            for (size_t i = 0; i < npix; i++)
              out[i] = r0[index[i]];
          }
          else
          {
            ScaledLayerTexels(texels[k0], texels[k1], fv, ncols, index, scaled_w0, scaled_w1, vcol,
                              out, npix);
          }
          LayerRow<true>(layer, nullptr, out, words, fb_row, dest_row_table,
                         static_cast<uint32_t>(cx0), npix);
          continue;
        }
        // Both weights zero (or no filtering): only texel row ty0, each texel as it is.
        if (!bilinear || (layer.fu == 0 && fv == 0))
        {
          if (k0 < 0)
          {
            k0 = texel_row[0] == ty0 - 1 ? 1 : 0;
            fill(k0, ty0);
          }
          LayerRow<true>(layer, nullptr, texels[k0], words, fb_row, dest_row_table,
                         static_cast<uint32_t>(cx0), static_cast<size_t>(cx1 - cx0 + 1));
          continue;
        }
        int k1 = find(ty1);
        if (k0 < 0)
        {
          k0 = k1 == 0 ? 1 : 0;
          fill(k0, ty0);
        }
        if (k1 < 0)
        {
          k1 = k0 ^ 1;
          fill(k1, ty1);
        }
        const __m128i zero = _mm_setzero_si128();
        const __m128i wv0 = _mm_set1_epi16(static_cast<short>(16 - fv)),
                      wv1 = _mm_set1_epi16(static_cast<short>(fv));
        const uint32_t* r0 = texels[k0];
        const uint32_t* r1 = texels[k1];
        for (size_t j = 0; j < ncols; j += 2)
        {
          const __m128i a =
              _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r0 + j)), zero);
          const __m128i b =
              _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r1 + j)), zero);
          _mm_storeu_si128(reinterpret_cast<__m128i*>(vcol + 4 * j),
                           _mm_add_epi16(_mm_mullo_epi16(a, wv0), _mm_mullo_epi16(b, wv1)));
        }
        LayerRow<false>(layer, vcol, nullptr, words, fb_row, dest_row_table,
                        static_cast<uint32_t>(cx0), static_cast<size_t>(cx1 - cx0 + 1));
        continue;
      }
#endif
      const int v = static_cast<int>(std::clamp<int64_t>(vv >> 16, -(1 << 26), 1 << 26));
      int ty0, ty1, fv = 0;
      if (bilinear)
      {
        const int t = v - 8;
        ty0 = wrap_v(t >> 4);
        ty1 = wrap_v((t >> 4) + 1);
        fv = t & 15;
      }
      else
        ty0 = ty1 = wrap_v(v >> 4);
      const TexRow row0 = tex_row(ty0), row1 = tex_row(ty1);
      const uint16_t* frt = sw.ct32[y & 31];
      const uint32_t fb = s.fbp * 64 + (static_cast<uint32_t>(y) >> 5) * s.fbw * 2048;
      const int q_first = static_cast<int>(u0 >> 16) - 8;
      const uint64_t column_fu = static_cast<uint64_t>(q_first & 15);
      if (columns)
        for (size_t j = 0; j < column.size(); j++)
        {
          const uint32_t tx = static_cast<uint32_t>(wrap_u((q_first >> 4) + static_cast<int>(j)));
          column[j] = spread(fetch(row0, tx)) * (16 - static_cast<uint64_t>(fv)) +
                      spread(fetch(row1, tx)) * static_cast<uint64_t>(fv);
        }
      int64_t uu = u0;
      for (int x = cx0; x <= cx1; x++, uu += du)
      {
        if (depth)
        {
          if (depth_test && (s.ztst == 2 ? z < ReadZ(s, x, y) : z <= ReadZ(s, x, y)))
            continue;
          if (s.zwrite)
            WriteZ(s, x, y, z);
        }
        const int u = static_cast<int>(std::clamp<int64_t>(uu >> 16, -(1 << 26), 1 << 26));
        uint32_t t;
        if (columns)
        {
          const size_t i = static_cast<size_t>(x - cx0);
          t = pack((column[i] * (16 - column_fu) + column[i + 1] * column_fu) >> 8);
        }
        else if (bilinear)
        {
          const int q = u - 8;
          const uint32_t tx0 = static_cast<uint32_t>(wrap_u(q >> 4));
          const uint32_t tx1 = static_cast<uint32_t>(wrap_u((q >> 4) + 1));
          const uint64_t fu = static_cast<uint64_t>(q & 15);
          const uint64_t c00 = spread(fetch(row0, tx0)), c10 = spread(fetch(row0, tx1));
          const uint64_t c01 = spread(fetch(row1, tx0)), c11 = spread(fetch(row1, tx1));
          const uint64_t top = c00 * (16 - fu) + c10 * fu, bottom = c01 * (16 - fu) + c11 * fu;
          t = pack((top * (16 - static_cast<uint64_t>(fv)) + bottom * static_cast<uint64_t>(fv)) >>
                   8);
        }
        else
          t = fetch(row0, static_cast<uint32_t>(wrap_u(u >> 4)));
        int r = t & 0xFF, g = (t >> 8) & 0xFF, b = (t >> 16) & 0xFF,
            a = s.tcc ? static_cast<int>(t >> 24) : va;
        if (modulate)
        {
          if (!identity)
          {
            r = std::min(255, (r * vr) >> 7);
            g = std::min(255, (g * vg) >> 7);
            b = std::min(255, (b * vb) >> 7);
          }
          if (s.tcc)
            a = std::min(255, (a * va) >> 7);
        }
        uint32_t& p = words[(fb + (static_cast<uint32_t>(x) >> 6) * 2048 + frt[x & 63]) & 0xFFFFF];
        if (source_over && s.abe && a <= 128 && (!s.pabe || (a & 0x80)))
        {
          // (Cs - Cd) As / 128 + Cd == (Cs As + Cd (128 - As)) / 128 for As <= 128: three
          // channels in 16-bit lanes, no clamp needed.
          const uint64_t cs = spread(static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) |
                                     (static_cast<uint32_t>(b) << 16));
          const uint64_t mixed = (cs * static_cast<uint64_t>(a) +
                                  spread(p & 0xFFFFFF) * static_cast<uint64_t>(128 - a)) >>
                                 7;
          p = (pack(mixed) & 0xFFFFFF) | (static_cast<uint32_t>(a) << 24) | fba;
          continue;
        }
        if (s.abe && (!s.pabe || (a & 0x80)))
        {
          const uint32_t d = p;
          const int cd[3] = {static_cast<int>(d & 0xFF), static_cast<int>((d >> 8) & 0xFF),
                             static_cast<int>((d >> 16) & 0xFF)};
          const int cs[3] = {r, g, b};
          const int k = s.bc == 0   ? a
                        : s.bc == 1 ? static_cast<int>(d >> 24)
                                    : static_cast<int>(s.fix);
          int o[3];
          for (int i = 0; i < 3; i++)
          {
            const int av = s.ba == 0 ? cs[i] : s.ba == 1 ? cd[i] : 0;
            const int bv = s.bb == 0 ? cs[i] : s.bb == 1 ? cd[i] : 0;
            const int dv2 = s.bd == 0 ? cs[i] : s.bd == 1 ? cd[i] : 0;
            o[i] = std::clamp((((av - bv) * k) >> 7) + dv2, 0, 255);
          }
          r = o[0];
          g = o[1];
          b = o[2];
        }
        p = static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) |
            (static_cast<uint32_t>(b) << 16) | ((static_cast<uint32_t>(a) << 24) | fba);
      }
    }
  };
  // Large sprites go in bands of rows on the pool; rows do not touch each other's pixels, and
  // the palette was copied before any band starts.
  if (static_cast<int64_t>(cx1 - cx0 + 1) * (cy1 - cy0 + 1) >= 16384 &&
      CanBand(s, cy0, cy1, INDEXED))
    pool.Run(cy0, cy1 + 1, rows);
  else
    rows(cy0, cy1 + 1, 0);
}

static bool FastTexturedSprite(const Setup& s, const Vertex& c, int cx0, int cy0, int cx1, int cy1,
                               int64_t u0, int64_t du, int64_t v0, int64_t dv, bool bilinear,
                               RowPool& pool)
{
  const bool eligible = s.tme && s.fpsm == PSMCT32 && !s.f16 && !s.f24 &&
                        !(s.zread && s.ztst == 0) && (!s.ate || s.atst == 1) && !s.date && !s.fge &&
                        !s.dither && s.fbmsk == 0 && s.colclamp && s.tfx <= 1 && s.wms <= 1 &&
                        (s.wmt <= 1 || (s.wmt == 2 && s.minv <= s.maxv && s.maxv < s.th)) &&
                        cx1 < 2048 && cy1 < 2048;
  if (!eligible)
    return false;
  // The depth buffer is written before the pixel's texel is read and its colour stored: it must
  // share no memory with either, or the order against the per-pixel path would show.
  if ((s.zread && s.ztst >= 2) || s.zwrite)
  {
    const Range z = RowsRange(s.zbp, s.zbw, s.zpsm, cy0, cy1);
    const Range frame = RowsRange(s.fbp, s.fbw, s.fpsm, cy0, cy1);
    const Range tex =
        RowsRange(s.tbp, std::max<uint32_t>(s.tbw, 1), s.tpsm, 0, static_cast<int>(s.th) - 1);
    if (s.zbw == 0 || z.hi > LOCAL_MEMORY_SIZE || Overlap(z, frame) || Overlap(z, tex))
      return false;
  }
  switch (s.tpsm)
  {
  case PSMCT32:
    FastTexturedRows<PSMCT32>(s, c, cx0, cy0, cx1, cy1, u0, du, v0, dv, bilinear, pool);
    return true;
  case PSMCT24:
    FastTexturedRows<PSMCT24>(s, c, cx0, cy0, cx1, cy1, u0, du, v0, dv, bilinear, pool);
    return true;
  case PSMT8:
    FastTexturedRows<PSMT8>(s, c, cx0, cy0, cx1, cy1, u0, du, v0, dv, bilinear, pool);
    return true;
  case PSMT4:
    FastTexturedRows<PSMT4>(s, c, cx0, cy0, cx1, cy1, u0, du, v0, dv, bilinear, pool);
    return true;
  case PSMCT16:
    FastTexturedRows<PSMCT16>(s, c, cx0, cy0, cx1, cy1, u0, du, v0, dv, bilinear, pool);
    return true;
  case PSMCT16S:
    FastTexturedRows<PSMCT16S>(s, c, cx0, cy0, cx1, cy1, u0, du, v0, dv, bilinear, pool);
    return true;
  default:
    return false;
  }
}

// Textured sprites from a 32-bit texture into a 16-bit frame, one texel per pixel on whole
// texels (point sampled, or bilinear on texel centres, where every neighbour's weight is zero),
// decal, with no blending, tests, depth, fog or mask: the copy of a 32-bit draw buffer into a
// 16-bit display, dithered or not. The texels must lie inside the texture, so no wrapping.
// 16-bit textures go the same way a pixel at a time: 2D layers' copies between 16-bit pictures.
FUZZ_NO_HOOKS static bool FastSprite16(const Setup& s, const Vertex& c, int cx0, int cy0, int cx1,
                                       int cy1, int64_t u0, int64_t du, int64_t v0, int64_t dv,
                                       bool bilinear, RowPool& pool)
{
  const bool tex16 = s.tpsm == PSMCT16 || s.tpsm == PSMCT16S;
  const bool eligible = s.tme && s.f16 && (s.tpsm == PSMCT32 || tex16) && s.tfx == 1 && !s.abe &&
                        !s.zwrite && (!s.zread || s.ztst == 1) && (!s.ate || s.atst == 1) &&
                        !s.date && !s.fge && s.fbmsk == 0 && s.wms <= 1 && s.wmt <= 1 &&
                        cx1 < 2048 && cy1 < 2048 && du == (int64_t{16} << 16) &&
                        dv == (int64_t{16} << 16);
  if (!eligible)
    return false;
  const int64_t ub = (u0 >> 16) - (bilinear ? 8 : 0), vb = (v0 >> 16) - (bilinear ? 8 : 0);
  if (bilinear && ((ub & 15) || (vb & 15)))
    return false;
  const int64_t tx0 = ub >> 4, ty0 = vb >> 4;
  if (tx0 < 0 || ty0 < 0 || tx0 + (cx1 - cx0) >= s.tw || ty0 + (cy1 - cy0) >= s.th)
    return false;
  const SwizzleTables& sw = Swizzle();
  const uint32_t* words = s.mem->Words();
  uint16_t* halves = s.mem->Halves();
  const uint32_t fba = s.fba ? 0x80 : 0;
  // Texture and frame apart (rows may run in any order and a row is read before it is
  // written), the frame 16-bit and each 16-pixel group's texels starting a 32-bit block's row.
  const bool apart = CanBand(s, cy0, cy1);
  const bool whole_blocks =
      apart && (s.fpsm == PSMCT16 || s.fpsm == PSMCT16S) && ((tx0 - cx0) & 7) == 0;
  auto rows = [&](int ya, int yb, unsigned)
  {
    for (int y = ya; y < yb; y++)
    {
      const uint32_t ty = static_cast<uint32_t>(ty0 + (y - cy0));
      const uint16_t* trow = !tex16              ? sw.ct32[ty & 31]
                             : s.tpsm == PSMCT16 ? sw.ct16[ty & 63]
                                                 : sw.ct16s[ty & 63];
      const uint32_t tbase =
          !tex16 ? s.tbp * 64 + (ty >> 5) * s.tbw * 2048 : s.tbp * 128 + (ty >> 6) * s.tbw * 4096;
      const uint16_t* frow = s.ftable16[y & 63];
      const uint32_t fbase = s.fbp * 128 + (static_cast<uint32_t>(y) >> 6) * s.fbw * 4096;
      const int* dm = s.dm[y & 3];
      int x = cx0;
      auto pixel = [&](int px)
      {
        const uint32_t tx = static_cast<uint32_t>(tx0 + (px - cx0));
        const uint32_t t =
            tex16 ? Expand16(halves[(tbase + (tx >> 6) * 4096 + trow[tx & 63]) & 0x1FFFFF], s)
                  : words[(tbase + (tx >> 6) * 2048 + trow[tx & 63]) & 0xFFFFF];
        int r = t & 0xFF, g = (t >> 8) & 0xFF, b = (t >> 16) & 0xFF;
        const uint32_t a = ((s.tcc ? t >> 24 : static_cast<uint32_t>(c.a)) & 0xFF) | fba;
        if (s.dither)
        {
          const int d = dm[px & 3];
          r += d;
          g += d;
          b += d;
        }
        if (s.colclamp)
        {
          r = std::clamp(r, 0, 255);
          g = std::clamp(g, 0, 255);
          b = std::clamp(b, 0, 255);
        }
        else
        {
          r &= 0xFF;
          g &= 0xFF;
          b &= 0xFF;
        }
        const uint32_t x_u = static_cast<uint32_t>(px);
        halves[(fbase + (x_u >> 6) * 4096 + frow[x_u & 63]) & 0x1FFFFF] =
            static_cast<uint16_t>((r >> 3) | ((g >> 3) << 5) | ((b >> 3) << 10) | ((a >> 7) << 15));
      };
#ifdef __SSE2__
      if (!tex16)
      {
        // Four pixels from a multiple of four: the dither pattern's period, so its offsets sit in
        // fixed lanes; saturating byte adds clamp as the pixel does.
        for (; x <= cx1 && (x & 3); x++)
          pixel(x);
        alignas(16) uint8_t plus[16] = {}, minus[16] = {};
        for (int k = 0; k < 4; k++)
          for (int ch = 0; ch < 3; ch++)
          {
            const int d = s.dither ? dm[k] : 0;
            plus[k * 4 + ch] = static_cast<uint8_t>(d > 0 ? d : 0);
            minus[k * 4 + ch] = static_cast<uint8_t>(d < 0 ? -d : 0);
          }
        const __m128i d_plus = _mm_load_si128(reinterpret_cast<const __m128i*>(plus));
        const __m128i d_minus = _mm_load_si128(reinterpret_cast<const __m128i*>(minus));
        const __m128i keep = _mm_set1_epi32(s.tcc ? -1 : 0x00FFFFFF);
        const __m128i alpha = _mm_set1_epi32(
            static_cast<int>(((s.tcc ? 0u : static_cast<uint32_t>(c.a) & 0xFF) | fba) << 24));
        // Four texels to four 16-bit pixels, one per 32-bit lane.
        auto convert = [&](__m128i t)
        {
          __m128i v = _mm_or_si128(_mm_and_si128(t, keep), alpha);
          if (s.colclamp)
            v = _mm_subs_epu8(_mm_adds_epu8(v, d_plus), d_minus);
          else
            v = _mm_sub_epi8(_mm_add_epi8(v, d_plus), d_minus);
          return _mm_or_si128(
              _mm_or_si128(_mm_and_si128(_mm_srli_epi32(v, 3), _mm_set1_epi32(0x1F)),
                           _mm_and_si128(_mm_srli_epi32(v, 6), _mm_set1_epi32(0x3E0))),
              _mm_or_si128(_mm_and_si128(_mm_srli_epi32(v, 9), _mm_set1_epi32(0x7C00)),
                           _mm_and_si128(_mm_srli_epi32(v, 16), _mm_set1_epi32(0x8000))));
        };
        auto quad = [&](int at)
        {
          alignas(16) uint32_t t[4];
          for (int k = 0; k < 4; k++)
          {
            const uint32_t tx = static_cast<uint32_t>(tx0 + (at + k - cx0));
            t[k] = words[(tbase + (tx >> 6) * 2048 + trow[tx & 63]) & 0xFFFFF];
          }
          _mm_store_si128(reinterpret_cast<__m128i*>(t),
                          convert(_mm_load_si128(reinterpret_cast<const __m128i*>(t))));
          for (int k = 0; k < 4; k++)
          {
            const uint32_t x_u = static_cast<uint32_t>(at + k);
            halves[(fbase + (x_u >> 6) * 4096 + frow[x_u & 63]) & 0x1FFFFF] =
                static_cast<uint16_t>(t[k]);
          }
        };
        if (whole_blocks)
        {
          // A 16-bit block's row at a time (16 pixels from a multiple of 16) from two 32-bit
          // blocks' rows. In a 32-bit block's row the texels pair up in words 0-1, 4-5, 8-9 and
          // 12-13; in a 16-bit block's row pixels x and x + 8 share a word, and the words of
          // pixels 0-1, 2-3, 4-5 and 6-7 are pairs four words apart.
          for (; x + 3 <= cx1 && (x & 15); x += 4)
            quad(x);
          const __m128i lo16 = _mm_set1_epi32(0xFFFF);
          for (; x + 15 <= cx1; x += 16)
          {
            __m128i o[4];
            for (int half = 0; half < 2; half++)
            {
              const uint32_t tx = static_cast<uint32_t>(tx0 + (x + 8 * half - cx0));
              // The picture's lines in swizzled order, LAYER_AHEAD texels early.
              if (x + LAYER_AHEAD <= static_cast<size_t>(cx1))
              {
                const uint32_t ax = tx + LAYER_AHEAD;
                _mm_prefetch(reinterpret_cast<const char*>(
                                 words + ((tbase + (ax >> 6) * 2048 + trow[ax & 63]) & 0xFFFFF)),
                             _MM_HINT_T0);
              }
              const uint32_t* w = words + ((tbase + (tx >> 6) * 2048 + trow[tx & 63]) & 0xFFFFF);
              auto pair = [&](int at)
              { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(w + at)); };
              o[half * 2] = convert(_mm_unpacklo_epi64(pair(0), pair(4)));
              o[half * 2 + 1] = convert(_mm_unpacklo_epi64(pair(8), pair(12)));
            }
            // Pixels 0-7 and 8-15 as halfwords (each lane is below 2^16), then interleaved.
            auto narrow = [&](__m128i a, __m128i b)
            {
              return _mm_packs_epi32(
                  _mm_srai_epi32(_mm_slli_epi32(_mm_and_si128(a, lo16), 16), 16),
                  _mm_srai_epi32(_mm_slli_epi32(_mm_and_si128(b, lo16), 16), 16));
            };
            const __m128i left = narrow(o[0], o[1]), right = narrow(o[2], o[3]);
            const __m128i first = _mm_unpacklo_epi16(left, right),
                          second = _mm_unpackhi_epi16(left, right);
            const uint32_t x_u = static_cast<uint32_t>(x);
            uint16_t* h = halves + ((fbase + (x_u >> 6) * 4096 + frow[x_u & 63]) & 0x1FFFFF);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(h), first);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(h + 8), _mm_srli_si128(first, 8));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(h + 16), second);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(h + 24), _mm_srli_si128(second, 8));
          }
        }
        for (; x + 3 <= cx1; x += 4)
          quad(x);
      }
#endif
      for (; x <= cx1; x++)
        pixel(x);
    }
  };
  if (static_cast<int64_t>(cx1 - cx0 + 1) * (cy1 - cy0 + 1) >= 16384 && apart)
    pool.Run(cy0, cy1 + 1, rows);
  else
    rows(cy0, cy1 + 1, 0);
  return true;
}

void Gs::DrawPrimitive(const Vertex* v)
{
  const uint32_t prim = m_prim.PRIM();
  if (prim != PRIM_TRIANGLE && prim != PRIM_TRIANGLE_STRIP && prim != PRIM_TRIANGLE_FAN)
    FlushTriangles();
  switch (prim)
  {
  case PRIM_POINT:
    DrawPoint(v[0]);
    break;
  case PRIM_LINE:
  case PRIM_LINE_STRIP:
    DrawLine(v[0], v[1]);
    break;
  case PRIM_TRIANGLE:
  case PRIM_TRIANGLE_STRIP:
  case PRIM_TRIANGLE_FAN:
    DrawTriangle(v[0], v[1], v[2]);
    break;
  case PRIM_SPRITE:
    DrawSprite(v[0], v[1]);
    break;
  default:
    break;
  }
}

namespace
{
Attr Attributes(const PrimReg& prim, const PrmodeReg& prmode, bool ac)
{
  Attr a;
  const uint64_t bits = ac ? prim.hex : prmode.hex;
  a.iip = (bits >> 3) & 1;
  a.tme = (bits >> 4) & 1;
  a.fge = (bits >> 5) & 1;
  a.abe = (bits >> 6) & 1;
  a.fst = (bits >> 8) & 1;
  a.ctxt = (bits >> 9) & 1;
  if ((bits >> 7) & 1)
    WarnOnce("GS: antialiasing (AA1) is not drawn; primitives are drawn aliased");
  return a;
}
} // namespace

void Gs::DrawSprite(const Vertex& a, const Vertex& b)
{
  const Attr at = Attributes(m_prim, m_prmode, m_prmodecont.AC());
  Setup s;
  BuildSetup(s, m_mem, m_clut, m_ctx[at.ctxt], at, m_texa, m_fogcol, m_dimx, m_dthe.DTHE(),
             m_colclamp.CLAMP(), m_pabe.PABE());
  const Vertex* lo_x = a.x <= b.x ? &a : &b;
  const Vertex* hi_x = a.x <= b.x ? &b : &a;
  const Vertex* lo_y = a.y <= b.y ? &a : &b;
  const Vertex* hi_y = a.y <= b.y ? &b : &a;
  // Pixels whose top-left corner lies in [x0, x1) x [y0, y1).
  int px0 = (lo_x->x + 15) >> 4, px1 = ((hi_x->x + 15) >> 4) - 1;
  int py0 = (lo_y->y + 15) >> 4, py1 = ((hi_y->y + 15) >> 4) - 1;
  const int cx0 = std::max(px0, s.sx0), cx1 = std::min(px1, s.sx1);
  const int cy0 = std::max(py0, s.sy0), cy1 = std::min(py1, s.sy1);
  if (cx0 > cx1 || cy0 > cy1)
    return;
  m_pixels_drawn += static_cast<uint64_t>(cx1 - cx0 + 1) * (cy1 - cy0 + 1);
  const Vertex& c = b; // sprites take colour, depth and fog from the second vertex
  if ((IsFlatFill(s) || (m_fast_sprites && IsFlatFill(s, BlendGivesSource(s, c.a)))) &&
      (s.fpsm == PSMCT32 || s.f24))
  {
    const uint32_t rgba =
        c.r | (c.g << 8) | (c.b << 16) | (static_cast<uint32_t>(c.a | (s.fba ? 0x80 : 0)) << 24);
    FlatFillRect(s, cx0, cy0, cx1, cy1, rgba);
    return;
  }
  if (m_fast_sprites && ClearSprite(s, cx0, cy0, cx1, cy1, c))
    return;
  // Texture coordinates along each axis, in 1/16 texel, with 16 more fraction bits.
  int64_t u0 = 0, du = 0, v0 = 0, dv = 0;
  float qv = 1.0f;
  if (s.tme)
  {
    double ua, ub, va, vb;
    if (s.fst)
    {
      ua = a.u;
      ub = b.u;
      va = a.v;
      vb = b.v;
    }
    else
    {
      ua = a.s / (a.q ? a.q : 1.0f) * s.tw * 16.0;
      ub = b.s / (b.q ? b.q : 1.0f) * s.tw * 16.0;
      va = a.t / (a.q ? a.q : 1.0f) * s.th * 16.0;
      vb = b.t / (b.q ? b.q : 1.0f) * s.th * 16.0;
      qv = b.q;
    }
    // Coordinates belong to the vertices, not to the sorted corners.
    const double dxs = (b.x - a.x) / 16.0, dys = (b.y - a.y) / 16.0;
    const double dudx = dxs != 0 ? (ub - ua) / dxs : 0, dvdy = dys != 0 ? (vb - va) / dys : 0;
    const double start_u = ua + dudx * (cx0 - a.x / 16.0);
    const double start_v = va + dvdy * (cy0 - a.y / 16.0);
    u0 = SafeFixed(start_u * 65536.0);
    du = SafeFixed(dudx * 65536.0);
    v0 = SafeFixed(start_v * 65536.0);
    dv = SafeFixed(dvdy * 65536.0);
  }
  const bool bilinear = s.tme && UseBilinear(s, qv);
  if (m_fast_sprites &&
      (FastTexturedSprite(s, c, cx0, cy0, cx1, cy1, u0, du, v0, dv, bilinear, Pool()) ||
       FastSprite16(s, c, cx0, cy0, cx1, cy1, u0, du, v0, dv, bilinear, Pool())))
    return;
  int64_t vv = v0;
  for (int y = cy0; y <= cy1; y++, vv += dv)
  {
    int64_t uu = u0;
    for (int x = cx0; x <= cx1; x++, uu += du)
    {
      Fragment f{x, y, c.z, c.r, c.g, c.b, c.a, c.fog};
      if (s.tme)
      {
        const uint32_t t =
            Sample(s, static_cast<int>(std::clamp<int64_t>(uu >> 16, -(1 << 26), 1 << 26)),
                   static_cast<int>(std::clamp<int64_t>(vv >> 16, -(1 << 26), 1 << 26)), bilinear);
        Combine(s, t, f.r, f.g, f.b, f.a);
      }
      if (s.fge)
        ApplyFog(s, f.r, f.g, f.b, f.fog);
      ShadePixel(s, f);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Triangles
// ---------------------------------------------------------------------------------------------
namespace
{
// One triangle edge: a*x + b*y + c >= bias inside (x, y in 12.4), with the reciprocal of 16 a
// for a first guess at where a row crosses it.
struct TriEdge
{
  int64_t a, b, c, bias;
  double inv16a;
};

// What every row of a triangle needs: clipped bounds, edges and attribute planes.
struct TriGeom
{
  int px0, px1, py0, py1;
  TriEdge e[3];
  bool gouraud;
  Plane pr, pg, pb, pa, pz, pf, ps, pt, pq;
  int64_t dr, dg, db, da, dfg;
  uint8_t r, g, b, a, fog; // the last vertex's, for flat shading
};

// Clipped bounds and edges; false when the triangle covers no pixel of the scissor. The edges'
// reciprocals are left to the caller when `reciprocals` is false.
bool TriBounds(const Setup& s, const Vertex* v, TriGeom& g, bool reciprocals = true)
{
  // Edge functions in 12.4 fixed point, oriented so the inside is positive.
  const int64_t area = static_cast<int64_t>(v[1].x - v[0].x) * (v[2].y - v[0].y) -
                       static_cast<int64_t>(v[2].x - v[0].x) * (v[1].y - v[0].y);
  if (area == 0)
    return false;
  const int sign = area > 0 ? 1 : -1;
  const int minx = std::min({v[0].x, v[1].x, v[2].x}), maxx = std::max({v[0].x, v[1].x, v[2].x});
  const int miny = std::min({v[0].y, v[1].y, v[2].y}), maxy = std::max({v[0].y, v[1].y, v[2].y});
  g.px0 = std::max((minx + 15) >> 4, s.sx0);
  g.px1 = std::min((maxx - 1) >> 4, s.sx1);
  g.py0 = std::max((miny + 15) >> 4, s.sy0);
  g.py1 = std::min((maxy - 1) >> 4, s.sy1);
  if (g.px0 > g.px1 || g.py0 > g.py1)
    return false;
  for (int i = 0; i < 3; i++)
  {
    const Vertex& p = v[i];
    const Vertex& q = v[(i + 1) % 3];
    TriEdge& e = g.e[i];
    e.a = static_cast<int64_t>(p.y - q.y) * sign;
    e.b = static_cast<int64_t>(q.x - p.x) * sign;
    e.c = (static_cast<int64_t>(p.x) * q.y - static_cast<int64_t>(q.x) * p.y) * sign;
    // Top-left rule: pixels exactly on a top or left edge are inside, on others outside.
    const bool top_left = e.a > 0 || (e.a == 0 && e.b > 0);
    e.bias = top_left ? 0 : 1;
    if (reciprocals)
      e.inv16a = e.a != 0 ? 1.0 / (16.0 * static_cast<double>(e.a)) : 0;
  }
  return true;
}

void TriPlanes(const Setup& s, const Vertex* v, bool iip, TriGeom& g)
{
  const PlaneBasis basis = MakeBasis(v);
  auto plane = [&](auto get) { return MakePlane(basis, get(v[0]), get(v[1]), get(v[2])); };
  g.gouraud = iip;
  g.pz = plane([](const Vertex& x) { return static_cast<double>(x.z); });
  g.pr = g.pg = g.pb = g.pa = g.pf = g.ps = g.pt = g.pq = Plane{};
  if (iip)
  {
    g.pr = plane([](const Vertex& x) { return static_cast<double>(x.r); });
    g.pg = plane([](const Vertex& x) { return static_cast<double>(x.g); });
    g.pb = plane([](const Vertex& x) { return static_cast<double>(x.b); });
    g.pa = plane([](const Vertex& x) { return static_cast<double>(x.a); });
  }
  if (s.fge)
    g.pf = plane([](const Vertex& x) { return static_cast<double>(x.fog); });
  if (s.tme)
  {
    if (s.fst)
    {
      g.ps = plane([](const Vertex& x) { return static_cast<double>(x.u); });
      g.pt = plane([](const Vertex& x) { return static_cast<double>(x.v); });
    }
    else
    {
      g.ps = plane([](const Vertex& x) { return static_cast<double>(x.s); });
      g.pt = plane([](const Vertex& x) { return static_cast<double>(x.t); });
      g.pq = plane([](const Vertex& x) { return static_cast<double>(x.q); });
    }
  }
  g.dr = SafeFixed(g.pr.dx * 65536.0);
  g.dg = SafeFixed(g.pg.dx * 65536.0);
  g.db = SafeFixed(g.pb.dx * 65536.0);
  g.da = SafeFixed(g.pa.dx * 65536.0);
  g.dfg = SafeFixed(g.pf.dx * 65536.0);
  g.r = v[2].r;
  g.g = v[2].g;
  g.b = v[2].b;
  g.a = v[2].a;
  g.fog = v[2].fog;
}

// The pixels of row y inside all three edges, within [px0, px1]: the first guess from the
// reciprocal (truncated), then the exact integer test moves it by the odd pixel.
inline bool RowSpan(const TriGeom& g, int y, int& xl, int& xr)
{
  xl = g.px0;
  xr = g.px1;
  const int64_t fy = static_cast<int64_t>(y) * 16;
  for (const TriEdge& e : g.e)
  {
    const int64_t rowc = e.b * fy + e.c; // value at x = 0
    auto inside = [&](int64_t x) { return e.a * 16 * x + rowc >= e.bias; };
    if (e.a > 0)
    {
      // The first x with 16 a x >= bias - rowc.
      const double guess = static_cast<double>(e.bias - rowc) * e.inv16a;
      int64_t x = static_cast<int64_t>(
          std::clamp(guess, static_cast<double>(xl), static_cast<double>(xr) + 1));
      while (x > xl && inside(x - 1))
        x--;
      while (x <= xr && !inside(x))
        x++;
      xl = static_cast<int>(x);
    }
    else if (e.a < 0)
    {
      // The last x with 16 a x >= bias - rowc (a negative).
      const double guess = static_cast<double>(e.bias - rowc) * e.inv16a;
      int64_t x = static_cast<int64_t>(
          std::clamp(guess, static_cast<double>(xl) - 1, static_cast<double>(xr)));
      while (x < xr && inside(x + 1))
        x++;
      while (x >= xl && !inside(x))
        x--;
      xr = static_cast<int>(x);
    }
    else if (rowc < e.bias)
      return false;
    if (xl > xr)
      return false;
  }
  return true;
}

// A row through the general pixel pipeline.
FUZZ_NO_HOOKS void GeneralSpan(const Setup& s, const TriGeom& g, int y, int xl, int xr)
{
  const bool tex_fixed_lod = s.tme && !s.need_lod;
  const double tex_w16 = s.tw * 16.0, tex_h16 = s.th * 16.0;
  // Attributes at the span's first pixel, then stepped along it.
  const double fx0 = xl, fyd = y;
  // Colours and fog step in 16.16 fixed point, the same in every path.
  double z = g.pz.At(fx0, fyd), ss = 0, tt = 0, qq = 1;
  int64_t r = 0, gr = 0, bl = 0, al = 0, fg = 0;
  if (g.gouraud)
  {
    r = SafeFixed(g.pr.At(fx0, fyd) * 65536.0);
    gr = SafeFixed(g.pg.At(fx0, fyd) * 65536.0);
    bl = SafeFixed(g.pb.At(fx0, fyd) * 65536.0);
    al = SafeFixed(g.pa.At(fx0, fyd) * 65536.0);
  }
  if (s.fge)
    fg = SafeFixed(g.pf.At(fx0, fyd) * 65536.0);
  if (s.tme)
  {
    ss = g.ps.At(fx0, fyd);
    tt = g.pt.At(fx0, fyd);
    if (!s.fst)
      qq = g.pq.At(fx0, fyd);
  }
  for (int x = xl; x <= xr; x++, z += g.pz.dx, r += g.dr, gr += g.dg, bl += g.db, al += g.da,
           fg += g.dfg, ss += g.ps.dx, tt += g.pt.dx, qq += g.pq.dx)
  {
    Fragment f;
    f.x = x;
    f.y = y;
    f.z = z <= 0 ? 0 : z >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(z);
    if (g.gouraud)
    {
      f.r = static_cast<int>(Channel(r));
      f.g = static_cast<int>(Channel(gr));
      f.b = static_cast<int>(Channel(bl));
      f.a = static_cast<int>(Channel(al));
    }
    else
    {
      f.r = g.r;
      f.g = g.g;
      f.b = g.b;
      f.a = g.a;
    }
    f.fog = s.fge ? static_cast<uint8_t>(Channel(fg)) : g.fog;
    if (s.tme)
    {
      int u, vv;
      float q = 1.0f;
      if (s.fst)
      {
        u = SafeFloor(ss);
        vv = SafeFloor(tt);
      }
      else
      {
        q = static_cast<float>(qq);
        const double iq = 1.0 / (qq != 0 ? qq : 1e-30);
        u = SafeFloor(ss * iq * tex_w16);
        vv = SafeFloor(tt * iq * tex_h16);
      }
      const bool bil = tex_fixed_lod ? s.bilinear_mag : UseBilinear(s, q);
      Combine(s, Sample(s, u, vv, bil), f.r, f.g, f.b, f.a);
    }
    if (s.fge)
      ApplyFog(s, f.r, f.g, f.b, f.fog);
    ShadePixel(s, f);
  }
}

// Flat and Gouraud fills with nothing else to do go straight to a 32/24-bit frame.
FUZZ_NO_HOOKS void FillSpan(const Setup& s, const TriGeom& g, int y, int xl, int xr)
{
  uint32_t* words = s.mem->Words();
  const uint32_t yy = static_cast<uint32_t>(y) & 2047;
  const uint16_t* rt = Swizzle().ct32[yy & 31];
  const uint32_t base = s.fbp * 64 + (yy >> 5) * s.fbw * 2048;
  const uint32_t mask = s.fbmsk | (s.f24 ? 0xFF000000u : 0);
  const uint32_t fba_bit = s.fba ? 0x80 : 0;
  if (!g.gouraud)
  {
    const uint32_t rgba =
        g.r | (g.g << 8) | (g.b << 16) | (static_cast<uint32_t>(g.a | fba_bit) << 24);
    for (int x = xl; x <= xr; x++)
    {
      const uint32_t xx = static_cast<uint32_t>(x) & 2047;
      uint32_t& p = words[(base + (xx >> 6) * 2048 + rt[xx & 63]) & 0xFFFFF];
      p = (p & mask) | (rgba & ~mask);
    }
    return;
  }
  const double fx0 = xl, fyd = y;
  int64_t r = SafeFixed(g.pr.At(fx0, fyd) * 65536.0), gr = SafeFixed(g.pg.At(fx0, fyd) * 65536.0);
  int64_t bl = SafeFixed(g.pb.At(fx0, fyd) * 65536.0), al = SafeFixed(g.pa.At(fx0, fyd) * 65536.0);
  for (int x = xl; x <= xr; x++, r += g.dr, gr += g.dg, bl += g.db, al += g.da)
  {
    const uint32_t xx = static_cast<uint32_t>(x) & 2047;
    const uint32_t rgba =
        Channel(r) | (Channel(gr) << 8) | (Channel(bl) << 16) | ((Channel(al) | fba_bit) << 24);
    uint32_t& p = words[(base + (xx >> 6) * 2048 + rt[xx & 63]) & 0xFFFFF];
    p = (p & mask) | (rgba & ~mask);
  }
}

// Texture formats the specialised rows read directly.
enum TexKind : int
{
  TEX_NONE,
  TEX_CT32,
  TEX_CT24,
  TEX_CT16,
  TEX_T8,
  TEX_T4,
};

// Per-primitive constants of the specialised rows.
struct FastTex
{
  const SwizzleTables* sw;
  const uint16_t (*t16)[64]; // ct16 or ct16s
  uint32_t palette[256];     // the CLUT as colours, from CSA on
  bool layer = false;        // what follows the texture is the sprite layer rows' (LayerRow)
  // Whether the queued rows ask for texel lines ahead of their loads: a texture that fits in
  // the first-level cache stays there, and the requests would cost more than they save.
  bool texel_ahead = true;
  // A small texture that repeats or clamps each way as its texels' bilinear footprints (see
  // BuildFootprints), or nullptr; `footprints_ahead` when they do not fit in the first-level
  // cache.
  const uint32_t* footprints = nullptr;
  bool footprints_ahead = false;
};

// One texture row: the part of a texel's address that depends only on y, and its swizzle row.
struct FastTexRow
{
  uint32_t base;
  const uint16_t* table;
};

template <int TEX>
inline __attribute__((always_inline)) FastTexRow FastRow(const Setup& s, const FastTex& k,
                                                         uint32_t y)
{
  if constexpr (TEX == TEX_CT32 || TEX == TEX_CT24)
    return {s.tbp * 64 + (y >> 5) * s.tbw * 2048, k.sw->ct32[y & 31]};
  else if constexpr (TEX == TEX_CT16)
    return {s.tbp * 128 + (y >> 6) * s.tbw * 4096, k.t16[y & 63]};
  else if constexpr (TEX == TEX_T8)
    return {s.tbp * 256 + (y >> 6) * ((s.tbw + 1) >> 1) * 8192, k.sw->t8[y & 63]};
  else
    return {s.tbp * 512 + (y >> 7) * ((s.tbw + 1) >> 1) * 16384, k.sw->t4[y & 127]};
}

// Texel x of a row, as the address functions of gs_memory.h wrap it.
template <int TEX>
inline __attribute__((always_inline)) uint32_t FastTexelAt(const Setup& s, const FastTex& k,
                                                           const FastTexRow& row, uint32_t x)
{
  const GsMemory& m = *s.tmem;
  if constexpr (TEX == TEX_CT32 || TEX == TEX_CT24)
  {
    const uint32_t w = m.Words()[(row.base + (x >> 6) * 2048 + row.table[x & 63]) & 0xFFFFF];
    if constexpr (TEX == TEX_CT32)
      return w;
    const uint32_t rgb = w & 0xFFFFFF;
    return rgb | ((s.aem && rgb == 0) ? 0 : s.ta0 << 24);
  }
  else if constexpr (TEX == TEX_CT16)
    return Expand16(m.Halves()[(row.base + (x >> 6) * 4096 + row.table[x & 63]) & 0x1FFFFF], s);
  else if constexpr (TEX == TEX_T8)
    return k.palette[m.Bytes()[(row.base + (x >> 7) * 8192 + row.table[x & 127]) & 0x3FFFFF]];
  else
  {
    const uint32_t a = (row.base + (x >> 7) * 16384 + row.table[x & 127]) & 0x7FFFFF;
    return k.palette[(m.Bytes()[a >> 1] >> ((a & 1) * 4)) & 0xF];
  }
}

// The largest texture kept as footprints (texels): its footprints stay in the second-level
// cache.
constexpr uint32_t FOOTPRINT_TEXELS = 4096;
// The bounding boxes' pixels a texel of footprints must serve before they are made.
constexpr uint64_t FOOTPRINT_AREA = 2;

// A footprint table's entries along one way: a repeat has one per texel, a clamp one more, as
// its first entry pairs texel 0 with itself.
inline uint32_t FootprintsAlong(uint32_t size, uint32_t wrap)
{
  return wrap == 1 ? size + 1 : size;
}

// A small texture that repeats or clamps each way as each texel's bilinear footprint, four
// words at 4 (y W + x), W the entries across: the texel, its right neighbour, the one below
// and the one below right, as the wrap modes take them, and read as the rows read them. Along
// a repeat, entry x is texel x and x + 1 wrapped; along a clamp, texel x - 1 and x, each
// clamped to the texture, so a pixel's entry is its first texel plus one, clamped to 0 .. size.
template <int TEX> void BuildFootprints(const Setup& s, const FastTex& k, uint32_t* out)
{
  uint32_t texels[FOOTPRINT_TEXELS];
  const uint32_t tw = s.tw, th = s.th;
  for (uint32_t y = 0; y < th; y++)
  {
    const FastTexRow row = FastRow<TEX>(s, k, y);
    for (uint32_t x = 0; x < tw; x++)
      texels[y * tw + x] = FastTexelAt<TEX>(s, k, row, x);
  }
  auto pair = [](uint32_t i, uint32_t size, uint32_t wrap, uint32_t& a, uint32_t& b)
  {
    if (wrap == 1)
    {
      a = i == 0 ? 0 : i - 1;
      b = std::min(i, size - 1);
    }
    else
    {
      a = i;
      b = (i + 1) & (size - 1);
    }
  };
  const uint32_t across = FootprintsAlong(tw, s.wms), down = FootprintsAlong(th, s.wmt);
  for (uint32_t y = 0; y < down; y++)
  {
    uint32_t y0, y1;
    pair(y, th, s.wmt, y0, y1);
    const uint32_t* const top = texels + y0 * tw;
    const uint32_t* const bottom = texels + y1 * tw;
    for (uint32_t x = 0; x < across; x++, out += 4)
    {
      uint32_t x0, x1;
      pair(x, tw, s.wms, x0, x1);
      out[0] = top[x0];
      out[1] = top[x1];
      out[2] = bottom[x0];
      out[3] = bottom[x1];
    }
  }
}

#ifdef __SSE2__
// The four bilinear weights (16 - fu)(16 - fv), fu (16 - fv), (16 - fu) fv, fu fv for each
// fraction pair, as lanes for the texel pairs (top: c00 c10, bottom: c01 c11).
struct BilinearWeights
{
  __m128i top[256], bottom[256];
};
const BilinearWeights& Weights()
{
  static const BilinearWeights table = []
  {
    BilinearWeights w;
    for (int fv = 0; fv < 16; fv++)
      for (int fu = 0; fu < 16; fu++)
      {
        const short a = static_cast<short>((16 - fu) * (16 - fv)),
                    b = static_cast<short>(fu * (16 - fv));
        const short c = static_cast<short>((16 - fu) * fv), d = static_cast<short>(fu * fv);
        w.top[fv * 16 + fu] = _mm_set_epi16(b, b, b, b, a, a, a, a);
        w.bottom[fv * 16 + fu] = _mm_set_epi16(d, d, d, d, c, c, c, c);
      }
    return w;
  }();
  return table;
}
#endif

#ifdef __SSE2__
// Sample() for one format, as four 16-bit lanes (R, G, B, A, each 0-255).
template <int TEX, bool BIL>
inline __attribute__((always_inline)) __m128i FastSample(const Setup& s, const FastTex& k,
                                                         const BilinearWeights& w, int u, int v)
{
  u = std::clamp(u, -(1 << 26), 1 << 26);
  v = std::clamp(v, -(1 << 26), 1 << 26);
  const __m128i zero = _mm_setzero_si128();
  if constexpr (!BIL)
  {
    const FastTexRow row =
        FastRow<TEX>(s, k, static_cast<uint32_t>(Wrap(v >> 4, s.wmt, s.th, s.minv, s.maxv)));
    const uint32_t t = FastTexelAt<TEX>(
        s, k, row, static_cast<uint32_t>(Wrap(u >> 4, s.wms, s.tw, s.minu, s.maxu)));
    return _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(t)), zero);
  }
  else
  {
    const int uu = u - 8, vv = v - 8;
    const int u0 = uu >> 4, v0 = vv >> 4;
    const int fu = uu & 15, fv = vv & 15;
    const uint32_t x0 = static_cast<uint32_t>(Wrap(u0, s.wms, s.tw, s.minu, s.maxu));
    const uint32_t x1 = static_cast<uint32_t>(Wrap(u0 + 1, s.wms, s.tw, s.minu, s.maxu));
    const FastTexRow r0 =
        FastRow<TEX>(s, k, static_cast<uint32_t>(Wrap(v0, s.wmt, s.th, s.minv, s.maxv)));
    const FastTexRow r1 =
        FastRow<TEX>(s, k, static_cast<uint32_t>(Wrap(v0 + 1, s.wmt, s.th, s.minv, s.maxv)));
    const uint32_t c00 = FastTexelAt<TEX>(s, k, r0, x0), c10 = FastTexelAt<TEX>(s, k, r0, x1);
    const uint32_t c01 = FastTexelAt<TEX>(s, k, r1, x0), c11 = FastTexelAt<TEX>(s, k, r1, x1);
    // Sample()'s integer sum c00 (16 - fu)(16 - fv) + c10 fu (16 - fv) + c01 (16 - fu) fv +
    // c11 fu fv, each product and the sum below 2^16.
    const __m128i texels = _mm_set_epi32(static_cast<int>(c11), static_cast<int>(c01),
                                         static_cast<int>(c10), static_cast<int>(c00));
    const int f = fv * 16 + fu;
    const __m128i sum =
        _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(texels, zero), w.top[f]),
                      _mm_mullo_epi16(_mm_unpackhi_epi8(texels, zero), w.bottom[f]));
    return _mm_srli_epi16(_mm_add_epi16(sum, _mm_srli_si128(sum, 8)), 8);
  }
}

// Combine() in lanes: texture colour t with vertex colour c (R, G, B, A in lanes 0-3).
inline __attribute__((always_inline)) __m128i CombineLanes(const Setup& s, __m128i t, __m128i c)
{
  const __m128i alpha_lane = _mm_set_epi16(0, 0, 0, 0, -1, 0, 0, 0);
  const __m128i max = _mm_set1_epi16(255);
  __m128i rgb, a;
  switch (s.tfx)
  {
  case 0: // modulate: products below 2^16, shifted as unsigned
  {
    const __m128i m = _mm_min_epi16(_mm_srli_epi16(_mm_mullo_epi16(t, c), 7), max);
    rgb = m;
    a = s.tcc ? m : c;
    break;
  }
  case 1: // decal
    rgb = t;
    a = s.tcc ? t : c;
    break;
  default: // highlight, highlight2: plus the vertex alpha
  {
    const __m128i va = _mm_shufflelo_epi16(c, 0xFF);
    rgb = _mm_min_epi16(_mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(t, c), 7), va), max);
    a = !s.tcc ? c : s.tfx == 2 ? _mm_min_epi16(_mm_add_epi16(t, c), max) : t;
    break;
  }
  }
  return _mm_or_si128(_mm_andnot_si128(alpha_lane, rgb), _mm_and_si128(alpha_lane, a));
}

// The end of one pixel of the fast rows once its colour c (four 16-bit lanes) is known: the
// alpha test and its fail mode, the depth write, blending and the masked frame write.
__attribute__((always_inline)) inline void
FinishFastPixel(const Setup& s, __m128i c, uint32_t* words, uint16_t* halves, bool z32, uint32_t za,
                uint32_t fz, uint32_t fbase, uint32_t xx, const uint16_t* frt, uint32_t fmask,
                uint32_t fba)
{
  const __m128i zero = _mm_setzero_si128();
  const __m128i low_bytes = _mm_set1_epi16(0xFF);
  const uint32_t ca = static_cast<uint32_t>(_mm_extract_epi16(c, 3));
  bool write_fb = true, write_z = s.zwrite, rgb_only = false;
  if (s.ate)
  {
    bool pass;
    switch (s.atst)
    {
    case 0:
      pass = false;
      break;
    case 1:
      pass = true;
      break;
    case 2:
      pass = ca < s.aref;
      break;
    case 3:
      pass = ca <= s.aref;
      break;
    case 4:
      pass = ca == s.aref;
      break;
    case 5:
      pass = ca >= s.aref;
      break;
    case 6:
      pass = ca > s.aref;
      break;
    default:
      pass = ca != s.aref;
      break;
    }
    if (!pass)
    {
      switch (s.afail)
      {
      case 0:
        return;
      case 1:
        write_z = false;
        break;
      case 2:
        write_fb = false;
        break;
      default:
        write_z = false;
        rgb_only = true;
        break;
      }
    }
  }
  if (write_z)
  {
    if (z32)
      words[za] = s.zpsm == PSMZ24 ? (words[za] & 0xFF000000u) | (fz & 0xFFFFFF) : fz;
    else
      halves[za] = static_cast<uint16_t>(fz);
  }
  if (!write_fb)
    return;
  uint32_t& p = words[(fbase + (xx >> 6) * 2048 + frt[xx & 63]) & 0xFFFFF];
  if (s.abe && (!s.pabe || (ca & 0x80)))
  {
    // ((A - B) C >> 7) + D per channel, C = 128 h + l: h (A - B) + ((A - B) l >> 7), which
    // stays inside 16-bit lanes; the pack clamps to 0-255.
    const uint32_t dest = s.f24 ? (p & 0xFFFFFF) | 0x80000000u : p;
    const __m128i d = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(dest)), zero);
    const __m128i av = s.ba == 0 ? c : s.ba == 1 ? d : zero;
    const __m128i bv = s.bb == 0 ? c : s.bb == 1 ? d : zero;
    const __m128i dv = s.bd == 0 ? c : s.bd == 1 ? d : zero;
    const uint32_t cf = s.bc == 0 ? ca : s.bc == 1 ? dest >> 24 : s.fix;
    const __m128i diff = _mm_sub_epi16(av, bv);
    const __m128i whole = cf >= 128 ? diff : zero;
    const __m128i part =
        _mm_srai_epi16(_mm_mullo_epi16(diff, _mm_set1_epi16(static_cast<short>(cf & 127))), 7);
    c = _mm_add_epi16(_mm_add_epi16(whole, part), dv);
    if (!s.colclamp)
      c = _mm_and_si128(c, low_bytes);
  }
  const uint32_t rgb =
      static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(c, zero))) & 0xFFFFFF;
  const uint32_t rgba = rgb | (((ca & 0xFF) | fba) << 24);
  const uint32_t mask = fmask | (rgb_only ? 0xFF000000u : 0);
  p = (p & mask) | (rgba & ~mask);
}

// A row of a textured (or plain), depth-tested, alpha-tested, blended triangle into a 32/24-bit
// frame: the general pipeline's integer steps for one texture format and filter, with the
// depth test first so hidden pixels fetch no texels (the outcome is the same: a pixel is kept
// only when both tests pass, and neither test writes). Texture filter, texture function and
// blend work on the four channels of a pixel at once.
template <int TEX, bool BIL, bool FST>
FUZZ_NO_HOOKS uint64_t FastRows(const Setup& shared, const FastTex& k, const TriGeom& g, int ya,
                                int yb)
{
  // A copy the frame and depth stores cannot alias, so its fields stay in registers.
  const Setup s = shared;
  const SwizzleTables& sw = *k.sw;
  uint32_t* const words = s.mem->Words();
  uint16_t* const halves = s.mem->Halves();
  const bool z32 = s.zpsm == PSMZ32 || s.zpsm == PSMZ24;
  const uint32_t zlow = s.zpsm == PSMZ24 ? 0xFFFFFF : 0xFFFFFFFFu;
  const bool ztest = s.ztst >= 2, zgequal = s.ztst == 2;
  const uint32_t fmask = s.fbmsk | (s.f24 ? 0xFF000000u : 0);
  const double tex_w16 = s.tw * 16.0, tex_h16 = s.th * 16.0;
  const uint32_t fba = s.fba ? 0x80 : 0;
  const BilinearWeights& weights = Weights();
  uint64_t pixels = 0;
  for (int y = ya; y < yb; y++)
  {
    int xl, xr;
    if (!RowSpan(g, y, xl, xr))
      continue;
    pixels += static_cast<uint64_t>(xr - xl + 1);
    const uint32_t yy = static_cast<uint32_t>(y);
    const uint16_t* frt = sw.ct32[yy & 31];
    const uint32_t fbase = s.fbp * 64 + (yy >> 5) * s.fbw * 2048;
    const uint16_t* zrt = z32 ? sw.z32[yy & 31] : (s.zpsm == PSMZ16S ? sw.z16s : sw.z16)[yy & 63];
    const uint32_t zbase =
        z32 ? s.zbp * 64 + (yy >> 5) * s.zbw * 2048 : s.zbp * 128 + (yy >> 6) * s.zbw * 4096;
    const double fx0 = xl, fyd = y;
    double z = g.pz.At(fx0, fyd), ss = 0, tt = 0, qq = 1;
    int64_t r = 0, gr = 0, bl = 0, al = 0;
    if (g.gouraud)
    {
      r = SafeFixed(g.pr.At(fx0, fyd) * 65536.0);
      gr = SafeFixed(g.pg.At(fx0, fyd) * 65536.0);
      bl = SafeFixed(g.pb.At(fx0, fyd) * 65536.0);
      al = SafeFixed(g.pa.At(fx0, fyd) * 65536.0);
    }
    if constexpr (TEX != TEX_NONE)
    {
      ss = g.ps.At(fx0, fyd);
      tt = g.pt.At(fx0, fyd);
      if constexpr (!FST)
        qq = g.pq.At(fx0, fyd);
    }
    const __m128i flat = _mm_set_epi16(0, 0, 0, 0, g.a, g.b, g.g, g.r);
    for (int x = xl; x <= xr; x++, z += g.pz.dx, r += g.dr, gr += g.dg, bl += g.db, al += g.da,
             ss += g.ps.dx, tt += g.pt.dx, qq += g.pq.dx)
    {
      const uint32_t xx = static_cast<uint32_t>(x);
      uint32_t fz = z <= 0 ? 0 : z >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(z);
      fz = std::min(fz, s.zmax);
      const uint32_t za = z32 ? (zbase + (xx >> 6) * 2048 + zrt[xx & 63]) & 0xFFFFF
                              : (zbase + (xx >> 6) * 4096 + zrt[xx & 63]) & 0x1FFFFF;
      if (ztest)
      {
        const uint32_t old = z32 ? words[za] & zlow : halves[za];
        if (zgequal ? fz < old : fz <= old)
          continue;
      }
      __m128i c =
          g.gouraud ? _mm_set_epi16(0, 0, 0, 0, static_cast<short>(Channel(al)),
                                    static_cast<short>(Channel(bl)),
                                    static_cast<short>(Channel(gr)), static_cast<short>(Channel(r)))
                    : flat;
      if constexpr (TEX != TEX_NONE)
      {
        int u, v;
        if constexpr (FST)
        {
          u = SafeFloor(ss);
          v = SafeFloor(tt);
        }
        else
        {
          const double iq = 1.0 / (qq != 0 ? qq : 1e-30);
          u = SafeFloor(ss * iq * tex_w16);
          v = SafeFloor(tt * iq * tex_h16);
        }
        c = CombineLanes(s, FastSample<TEX, BIL>(s, k, weights, u, v), c);
      }
      FinishFastPixel(s, c, words, halves, z32, za, fz, fbase, xx, frt, fmask, fba);
    }
  }
  return pixels;
}
#endif

#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
// The same rows with AVX2, four pixels at a time from the depth test to the frame: depth test,
// perspective division, floor and wrap (the same IEEE operations on each lane as the general
// pipeline), texel fetches, filter, texture function, alpha test and blend with each pixel's
// four channels in 16-bit lanes; the pixels that passed are stored one by one. Only for states
// whose frame, depth buffer and texture share no memory (`bandable`), as a step reads before
// it writes.

// A function's own copy of the state (so stores to graphics memory do not make it reload the
// fields), in vector moves: the string copy the compiler picks for a block this size costs as
// much as the rows of a small triangle's band.
// (Spelled out, as the compiler turns a loop of them back into the string copy.)
template <size_t... I>
GS_AVX2 inline void CopyBlocks(char* dst, const char* src, std::index_sequence<I...>)
{
  ((_mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 32 * I),
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 32 * I)))),
   ...);
}
GS_AVX2 inline Setup LocalSetup(const Setup& from)
{
  Setup to;
  constexpr size_t BLOCKS = sizeof(Setup) / 32, WHOLE = BLOCKS * 32;
  const char* const src = reinterpret_cast<const char*>(&from);
  char* const dst = reinterpret_cast<char*>(&to);
  CopyBlocks(dst, src, std::make_index_sequence<BLOCKS>());
  std::memcpy(dst + WHOLE, src + WHOLE, sizeof(Setup) - WHOLE);
  return to;
}

// Lanes of 32 bits, four or eight, for the texel fetch both widths share.
GS_AVX2 inline __m128i Splat(__m128i, int v)
{
  return _mm_set1_epi32(v);
}
GS_AVX2 inline __m256i Splat(__m256i, int v)
{
  return _mm256_set1_epi32(v);
}
GS_AVX2 inline __m128i And(__m128i a, __m128i b)
{
  return _mm_and_si128(a, b);
}
GS_AVX2 inline __m256i And(__m256i a, __m256i b)
{
  return _mm256_and_si256(a, b);
}
GS_AVX2 inline __m128i AndNot(__m128i a, __m128i b)
{
  return _mm_andnot_si128(a, b);
}
GS_AVX2 inline __m256i AndNot(__m256i a, __m256i b)
{
  return _mm256_andnot_si256(a, b);
}
GS_AVX2 inline __m128i Or(__m128i a, __m128i b)
{
  return _mm_or_si128(a, b);
}
GS_AVX2 inline __m256i Or(__m256i a, __m256i b)
{
  return _mm256_or_si256(a, b);
}
GS_AVX2 inline __m128i Add(__m128i a, __m128i b)
{
  return _mm_add_epi32(a, b);
}
GS_AVX2 inline __m256i Add(__m256i a, __m256i b)
{
  return _mm256_add_epi32(a, b);
}
GS_AVX2 inline __m128i Mul(__m128i a, __m128i b)
{
  return _mm_mullo_epi32(a, b);
}
GS_AVX2 inline __m256i Mul(__m256i a, __m256i b)
{
  return _mm256_mullo_epi32(a, b);
}
GS_AVX2 inline __m128i Srlv(__m128i a, __m128i b)
{
  return _mm_srlv_epi32(a, b);
}
GS_AVX2 inline __m256i Srlv(__m256i a, __m256i b)
{
  return _mm256_srlv_epi32(a, b);
}
GS_AVX2 inline __m128i Eq(__m128i a, __m128i b)
{
  return _mm_cmpeq_epi32(a, b);
}
GS_AVX2 inline __m256i Eq(__m256i a, __m256i b)
{
  return _mm256_cmpeq_epi32(a, b);
}
GS_AVX2 inline __m128i Select(__m128i a, __m128i b, __m128i m)
{
  return _mm_blendv_epi8(a, b, m);
}
GS_AVX2 inline __m256i Select(__m256i a, __m256i b, __m256i m)
{
  return _mm256_blendv_epi8(a, b, m);
}
template <int N> GS_AVX2 inline __m128i Shl(__m128i a)
{
  return _mm_slli_epi32(a, N);
}
template <int N> GS_AVX2 inline __m256i Shl(__m256i a)
{
  return _mm256_slli_epi32(a, N);
}
template <int N> GS_AVX2 inline __m128i Shr(__m128i a)
{
  return _mm_srli_epi32(a, N);
}
template <int N> GS_AVX2 inline __m256i Shr(__m256i a)
{
  return _mm256_srli_epi32(a, N);
}
// Loads of the elements at four or eight indices, zero-extended to 32 bits. Scalar loads
// put together in a register: gather instructions cost several times as much on the processors
// this runs on.
template <typename T> GS_AVX2 inline __m128i Fetch(const T* base, __m128i i)
{
  const uint64_t lo = static_cast<uint64_t>(_mm_cvtsi128_si64(i)),
                 hi = static_cast<uint64_t>(_mm_extract_epi64(i, 1));
  __m128i r = _mm_cvtsi32_si128(static_cast<int>(base[static_cast<uint32_t>(lo)]));
  r = _mm_insert_epi32(r, static_cast<int>(base[lo >> 32]), 1);
  r = _mm_insert_epi32(r, static_cast<int>(base[static_cast<uint32_t>(hi)]), 2);
  return _mm_insert_epi32(r, static_cast<int>(base[hi >> 32]), 3);
}
template <typename T> GS_AVX2 inline __m256i Fetch(const T* base, __m256i i)
{
  return _mm256_set_m128i(Fetch(base, _mm256_extracti128_si256(i, 1)),
                          Fetch(base, _mm256_castsi256_si128(i)));
}

// The texels at wrapped texel coordinates (x, y) per lane as RGBA, as FastTexelAt reads them:
// the same address arithmetic, wrapped at the end of memory.
template <int TEX, typename V>
GS_AVX2 inline V TexelLanes(const Setup& s, const FastTex& k, V x, V y)
{
  constexpr bool INDEXED = TEX == TEX_T8 || TEX == TEX_T4;
  constexpr int ROW_SHIFT = TEX == TEX_T4 ? 7 : (TEX == TEX_CT16 || TEX == TEX_T8) ? 6 : 5;
  constexpr int COL_SHIFT = INDEXED ? 7 : 6;
  constexpr int PAGE_SHIFT = TEX == TEX_T4 ? 14 : TEX == TEX_T8 ? 13 : TEX == TEX_CT16 ? 12 : 11;
  constexpr int UNIT_SHIFT = TEX == TEX_T4 ? 9 : TEX == TEX_T8 ? 8 : TEX == TEX_CT16 ? 7 : 6;
  constexpr uint32_t ADDR_MASK = (1u << (14 + UNIT_SHIFT)) - 1;
  const GsMemory& m = *s.tmem;
  const uint32_t across = INDEXED ? (s.tbw + 1) >> 1 : s.tbw;
  const uint16_t* table = TEX == TEX_T4     ? k.sw->t4[0]
                          : TEX == TEX_T8   ? k.sw->t8[0]
                          : TEX == TEX_CT16 ? k.t16[0]
                                            : k.sw->ct32[0];
  const V index = Or(Shl<COL_SHIFT>(And(y, Splat(y, (1 << ROW_SHIFT) - 1))),
                     And(x, Splat(x, (1 << COL_SHIFT) - 1)));
  const V entry = Fetch(table, index);
  const V addr =
      And(Add(Add(Splat(x, static_cast<int>(s.tbp << UNIT_SHIFT)),
                  Mul(Shr<ROW_SHIFT>(y), Splat(y, static_cast<int>(across << PAGE_SHIFT)))),
              Add(Shl<PAGE_SHIFT>(Shr<COL_SHIFT>(x)), entry)),
          Splat(x, static_cast<int>(ADDR_MASK)));
  const V zero = Splat(x, 0), aem = Splat(x, s.aem ? -1 : 0),
          ta0 = Splat(x, static_cast<int>(s.ta0 << 24));
  if constexpr (TEX == TEX_CT32)
    return Fetch(m.Words(), addr);
  else if constexpr (TEX == TEX_CT24)
  {
    const V rgb = And(Fetch(m.Words(), addr), Splat(x, 0xFFFFFF));
    return Or(rgb, AndNot(And(Eq(rgb, zero), aem), ta0));
  }
  else if constexpr (TEX == TEX_CT16)
  {
    const V raw = Fetch(m.Halves(), addr);
    const V rgb = Or(Or(Shl<3>(And(raw, Splat(x, 0x1F))), Shl<6>(And(raw, Splat(x, 0x3E0)))),
                     Shl<9>(And(raw, Splat(x, 0x7C00))));
    const V low = AndNot(And(Eq(And(raw, Splat(x, 0x7FFF)), zero), aem), ta0);
    const V high = Splat(x, 0x8000);
    return Or(rgb, Select(low, Splat(x, static_cast<int>(s.ta1 << 24)), Eq(And(raw, high), high)));
  }
  else if constexpr (TEX == TEX_T8)
    return Fetch(k.palette, Fetch(m.Bytes(), addr));
  else
    return Fetch(
        k.palette,
        And(Srlv(Fetch(m.Bytes(), Shr<1>(addr)), Shl<2>(And(addr, Splat(x, 1)))), Splat(x, 0xF)));
}

// A 32-bit texture's words by arithmetic instead of the swizzle table: a page's table entry is
// the x part of the coordinate's bits xor the y part (disjoint bits, so also their sum), each
// its bits spread in order; the low four bits of each go through a byte shuffle, the fifth and
// up by a shift (the x bits from the sixth on with the page column above them). The table's
// low sixteen entries along each axis hold the shuffles.
struct Spread32
{
  __m256i x, y;
};
const Spread32& Spreads32()
{
  static const Spread32 spread = []
  {
    const SwizzleTables& sw = Swizzle();
    alignas(32) uint8_t x[32], y[32];
    for (int i = 0; i < 32; i++)
    {
      x[i] = static_cast<uint8_t>(sw.ct32[0][i & 15]);
      y[i] = static_cast<uint8_t>(sw.ct32[i & 15][0]);
    }
    Spread32 s;
    std::memcpy(&s.x, x, 32);
    std::memcpy(&s.y, y, 32);
    return s;
  }();
  return spread;
}

// The x part of a 32-bit texel's word in its page row: the table entry's with the page column
// from bit 11 up (x bit 4 is word bit 8, x bits 5 and up are word bits 10 and up).
GS_AVX2 inline __m256i Columns32Lanes(const Spread32& sp, __m256i x)
{
  const __m256i low = _mm256_shuffle_epi8(sp.x, _mm256_and_si256(x, _mm256_set1_epi32(15)));
  return _mm256_or_si256(
      _mm256_or_si256(low, _mm256_slli_epi32(_mm256_and_si256(x, _mm256_set1_epi32(16)), 4)),
      _mm256_slli_epi32(_mm256_and_si256(x, _mm256_set1_epi32(~31)), 5));
}

GS_AVX2 inline __m128i Columns32Lanes(const Spread32& sp, __m128i x)
{
  const __m128i low =
      _mm_shuffle_epi8(_mm256_castsi256_si128(sp.x), _mm_and_si128(x, _mm_set1_epi32(15)));
  return _mm_or_si128(_mm_or_si128(low, _mm_slli_epi32(_mm_and_si128(x, _mm_set1_epi32(16)), 4)),
                      _mm_slli_epi32(_mm_and_si128(x, _mm_set1_epi32(~31)), 5));
}

// The y part of a 32-bit word in its page (the table's first column; y bit 4 is word bit 9).
GS_AVX2 inline __m128i Rows32Part(const Spread32& sp, __m128i y)
{
  const __m128i low =
      _mm_shuffle_epi8(_mm256_castsi256_si128(sp.y), _mm_and_si128(y, _mm_set1_epi32(15)));
  return _mm_or_si128(low, _mm_slli_epi32(_mm_and_si128(y, _mm_set1_epi32(16)), 5));
}

// The y part with the texture's start and its page row (y bit 4 is word bit 9).
GS_AVX2 inline __m256i Rows32Lanes(const Setup& s, const Spread32& sp, __m256i y)
{
  const __m256i low = _mm256_shuffle_epi8(sp.y, _mm256_and_si256(y, _mm256_set1_epi32(15)));
  const __m256i part =
      _mm256_or_si256(low, _mm256_slli_epi32(_mm256_and_si256(y, _mm256_set1_epi32(16)), 5));
  const __m256i page =
      _mm256_mullo_epi32(_mm256_srli_epi32(y, 5), _mm256_set1_epi32(static_cast<int>(s.tbw << 11)));
  return _mm256_add_epi32(_mm256_add_epi32(part, page),
                          _mm256_set1_epi32(static_cast<int>(s.tbp << 6)));
}

// Loads of the elements at eight indices held in memory (see Fetch).
template <typename T> GS_AVX2 inline __m256i FetchAt(const T* base, const uint32_t* i)
{
  __m128i lo = _mm_cvtsi32_si128(static_cast<int>(base[i[0]]));
  __m128i hi = _mm_cvtsi32_si128(static_cast<int>(base[i[4]]));
  lo = _mm_insert_epi32(lo, static_cast<int>(base[i[1]]), 1);
  hi = _mm_insert_epi32(hi, static_cast<int>(base[i[5]]), 1);
  lo = _mm_insert_epi32(lo, static_cast<int>(base[i[2]]), 2);
  hi = _mm_insert_epi32(hi, static_cast<int>(base[i[6]]), 2);
  lo = _mm_insert_epi32(lo, static_cast<int>(base[i[3]]), 3);
  hi = _mm_insert_epi32(hi, static_cast<int>(base[i[7]]), 3);
  return _mm256_set_m128i(hi, lo);
}

GS_AVX2 inline __m128i FetchAt4(const uint32_t* base, const uint32_t* i)
{
  __m128i r = _mm_cvtsi32_si128(static_cast<int>(base[i[0]]));
  r = _mm_insert_epi32(r, static_cast<int>(base[i[1]]), 1);
  r = _mm_insert_epi32(r, static_cast<int>(base[i[2]]), 2);
  return _mm_insert_epi32(r, static_cast<int>(base[i[3]]), 3);
}

// The texels at the words of a 32-bit texture (as TexelLanes reads them).
template <int TEX> GS_AVX2 inline __m256i Words32At(const Setup& s, const uint32_t* addr)
{
  const __m256i w = FetchAt(s.tmem->Words(), addr);
  if constexpr (TEX == TEX_CT32)
    return w;
  const __m256i rgb = _mm256_and_si256(w, _mm256_set1_epi32(0xFFFFFF));
  const __m256i aem = _mm256_set1_epi32(s.aem ? -1 : 0),
                ta0 = _mm256_set1_epi32(static_cast<int>(s.ta0 << 24));
  return _mm256_or_si256(
      rgb, _mm256_andnot_si256(
               _mm256_and_si256(_mm256_cmpeq_epi32(rgb, _mm256_setzero_si256()), aem), ta0));
}

template <bool FST> GS_AVX2 inline __m128i FloorLanes(__m256d v)
{
  // SafeFloor: NaN as 0, saturated at 2^26.
  v = _mm256_and_pd(v, _mm256_cmp_pd(v, v, _CMP_ORD_Q));
  v = _mm256_min_pd(_mm256_max_pd(v, _mm256_set1_pd(-67108864.0)), _mm256_set1_pd(67108864.0));
  return _mm256_cvttpd_epi32(_mm256_floor_pd(v));
}

// Wrap() for one mode as min(max((c & keep) | set, lo), hi): repeat keeps size - 1, clamp
// bounds to the texture, region clamp to [min, max] (max when min > max, as the SSE2 rows
// do), region repeat keeps min and sets max.
struct WrapMode
{
  __m128i keep, set, lo, hi;
};
GS_AVX2 inline WrapMode MakeWrap(uint32_t mode, uint32_t size, uint32_t minv, uint32_t maxv)
{
  auto v = [](int64_t x) { return _mm_set1_epi32(static_cast<int>(x)); };
  switch (mode)
  {
  case 0:
    return {v(size - 1), v(0), v(INT32_MIN), v(INT32_MAX)};
  case 1:
    return {v(-1), v(0), v(0), v(static_cast<int64_t>(size) - 1)};
  case 2:
    return {v(-1), v(0), v(minv), v(maxv)};
  default:
    return {v(minv), v(maxv), v(INT32_MIN), v(INT32_MAX)};
  }
}
GS_AVX2 inline __m128i WrapLanes(__m128i c, const WrapMode& w)
{
  return _mm_min_epi32(_mm_max_epi32(_mm_or_si128(_mm_and_si128(c, w.keep), w.set), w.lo), w.hi);
}

// The texel pairs c0 c1 of four pixels (each eight bytes: c0 of the four, then c1) with their
// bytes interleaved, so one multiply-add per pair gives c0 (16 - f) + c1 f per channel.
GS_AVX2 inline __m256i PairBytes(__m256i pairs)
{
  const __m256i x = _mm256_permute4x64_epi64(pairs, 0xD8);
  return _mm256_unpacklo_epi8(x, _mm256_srli_si256(x, 8));
}

// Four pixels' 16-bit channel lanes as their RGBA words, saturated to 0-255.
GS_AVX2 inline __m128i PackPixels(__m256i c)
{
  return _mm256_castsi256_si128(
      _mm256_permute4x64_epi64(_mm256_packus_epi16(c, _mm256_setzero_si256()), 0x08));
}

// Each pixel's alpha lane copied to its four lanes.
GS_AVX2 inline __m256i AlphaEverywhere(__m256i c)
{
  return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(c, 0xFF), 0xFF);
}

// One bit per pixel from a 16-bit lane mask: the pixel's alpha lane.
GS_AVX2 inline unsigned AlphaBits(__m256i m)
{
  const unsigned b = static_cast<unsigned>(_mm256_movemask_epi8(m));
  return ((b >> 7) & 1) | ((b >> 14) & 2) | ((b >> 21) & 4) | ((b >> 28) & 8);
}

// A 32-bit weight per pixel spread over its four 16-bit lanes.
GS_AVX2 inline __m256i SpreadWeight(__m128i w)
{
  return _mm256_permutevar8x32_epi32(_mm256_castsi128_si256(_mm_or_si128(w, _mm_slli_epi32(w, 16))),
                                     _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3));
}

// Whether 16 a x + rowc >= bias per lane; exact, as every value is an integer below 2^36.
GS_AVX2 inline __m256d InsideLanes(__m256d a16, __m256d rowc, __m256d bias, __m256d x)
{
  return _mm256_cmp_pd(_mm256_add_pd(_mm256_mul_pd(a16, x), rowc), bias, _CMP_GE_OQ);
}

// RowSpan for rows y .. y + 3 (one per lane, those from yb on empty): each row's first pixel
// and width (0 for none). Each edge's bound is the exact integer one, guessed from the
// reciprocal and corrected by the same integer test, so the spans are RowSpan's.
GS_AVX2 inline void RowSpans(const TriGeom& g, int y, int yb, __m128i& first, __m128i& width)
{
  const __m128i rows = _mm_add_epi32(_mm_set1_epi32(y), _mm_setr_epi32(0, 1, 2, 3));
  const __m256d fy = _mm256_mul_pd(_mm256_cvtepi32_pd(rows), _mm256_set1_pd(16.0));
  const __m256d one = _mm256_set1_pd(1.0);
  __m256d xl = _mm256_set1_pd(g.px0), xr = _mm256_set1_pd(g.px1);
  __m256d none =
      _mm256_castsi256_pd(_mm256_cvtepi32_epi64(_mm_cmpgt_epi32(rows, _mm_set1_epi32(yb - 1))));
  for (const TriEdge& e : g.e)
  {
    const __m256d rowc = _mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(static_cast<double>(e.b)), fy),
                                       _mm256_set1_pd(static_cast<double>(e.c)));
    const __m256d a16 = _mm256_set1_pd(16.0 * static_cast<double>(e.a)),
                  bias = _mm256_set1_pd(static_cast<double>(e.bias));
    // The first guess from the reciprocal; the exact test below moves it by the odd pixel.
    const __m256d inv = _mm256_set1_pd(e.inv16a);
    if (e.a > 0)
    {
      // The first x inside, within [xl, xr + 1].
      const __m256d hi = _mm256_add_pd(xr, one);
      __m256d x = _mm256_ceil_pd(_mm256_mul_pd(_mm256_sub_pd(bias, rowc), inv));
      x = _mm256_min_pd(_mm256_max_pd(x, xl), hi);
      for (;;)
      {
        const __m256d down = _mm256_and_pd(_mm256_cmp_pd(x, xl, _CMP_GT_OQ),
                                           InsideLanes(a16, rowc, bias, _mm256_sub_pd(x, one)));
        const __m256d up =
            _mm256_andnot_pd(InsideLanes(a16, rowc, bias, x), _mm256_cmp_pd(x, hi, _CMP_LT_OQ));
        if (_mm256_testz_pd(_mm256_or_pd(down, up), _mm256_or_pd(down, up)))
          break;
        x = _mm256_add_pd(_mm256_sub_pd(x, _mm256_and_pd(down, one)), _mm256_and_pd(up, one));
      }
      xl = x;
    }
    else if (e.a < 0)
    {
      // The last x inside, within [xl - 1, xr].
      const __m256d lo = _mm256_sub_pd(xl, one);
      __m256d x = _mm256_floor_pd(_mm256_mul_pd(_mm256_sub_pd(bias, rowc), inv));
      x = _mm256_min_pd(_mm256_max_pd(x, lo), xr);
      for (;;)
      {
        const __m256d up = _mm256_and_pd(_mm256_cmp_pd(x, xr, _CMP_LT_OQ),
                                         InsideLanes(a16, rowc, bias, _mm256_add_pd(x, one)));
        const __m256d down =
            _mm256_andnot_pd(InsideLanes(a16, rowc, bias, x), _mm256_cmp_pd(x, lo, _CMP_GT_OQ));
        if (_mm256_testz_pd(_mm256_or_pd(down, up), _mm256_or_pd(down, up)))
          break;
        x = _mm256_add_pd(_mm256_sub_pd(x, _mm256_and_pd(down, one)), _mm256_and_pd(up, one));
      }
      xr = x;
    }
    else
      none = _mm256_or_pd(none, _mm256_cmp_pd(rowc, bias, _CMP_LT_OQ));
  }
  const __m128i l = _mm256_cvttpd_epi32(xl), r = _mm256_cvttpd_epi32(xr);
  const __m128i w =
      _mm_max_epi32(_mm_add_epi32(_mm_sub_epi32(r, l), _mm_set1_epi32(1)), _mm_setzero_si128());
  first = l;
  const __m128i empty = _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(
      _mm256_castpd_si256(none), _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6)));
  width = _mm_andnot_si128(empty, w);
}

// Plane::At for four rows at once: the same operations in the same order.
GS_AVX2 inline __m256d PlaneAt(const Plane& p, __m256d x, __m256d y)
{
  return _mm256_add_pd(_mm256_add_pd(_mm256_set1_pd(p.c), _mm256_mul_pd(_mm256_set1_pd(p.dx), x)),
                       _mm256_mul_pd(_mm256_set1_pd(p.dy), y));
}

// SafeFixed(v * 65536) per lane, as a double (an integer below 2^41).
GS_AVX2 inline __m256d FixedLanes(__m256d v)
{
  v = _mm256_mul_pd(v, _mm256_set1_pd(65536.0));
  v = _mm256_and_pd(v, _mm256_cmp_pd(v, v, _CMP_ORD_Q));
  return _mm256_floor_pd(_mm256_min_pd(_mm256_max_pd(v, _mm256_set1_pd(-1099511627776.0)),
                                       _mm256_set1_pd(1099511627776.0)));
}

// The x bits of a 32-bit page's word (with the page column's from bit 11 up), and the part
// of the depth layout's block flip that falls on them.
// Also whether a 32-bit depth page's first column is the frame's xor one word (`zrows`, the
// block flip with its part on the x bits taken out), so a row's depth part needs no table.
struct ColumnCount
{
  uint32_t bits, zflip, zrows;
  bool zrows_known;
};
const ColumnCount& Columns32()
{
  static const ColumnCount count = []
  {
    const SwizzleTables& sw = Swizzle();
    uint32_t bits = 0;
    for (int x = 0; x < 64; x++)
      bits |= sw.ct32[0][x];
    const uint32_t zflip = static_cast<uint32_t>(sw.z32[0][0]) & bits;
    bool known = true;
    for (int y = 0; y < 32; y++)
      known = known && (sw.z32[y][0] ^ sw.ct32[y][0]) == sw.z32[0][0];
    return ColumnCount{bits | ~0x7FFu, zflip, static_cast<uint32_t>(sw.z32[0][0]) ^ zflip, known};
  }();
  return count;
}

// Pixels that passed the depth test, waiting to be shaded: each one's texture coordinates,
// vertex colour, frame and depth addresses and depth word. The rows' steps add the lanes that
// passed, packed, so shading takes four pixels at a time however many lanes of a step were
// inside the triangle and in front. Pixels of one triangle are all different, so the order in
// which they are shaded changes nothing. Long enough that the shading's own set-up (the state's
// copy, its constants) is spread over a few rows of a large triangle: a queue of 64 drew a
// racer's water a few hundredths slower. It takes about 11 KB of the stack, and the shading's
// staged texels 10 KB more.
constexpr int QUEUE = 256;
struct PixelQueue
{
  // A step finds the queue with fewer than QUEUE pixels and adds up to four; shading pads
  // the last group with up to three.
  alignas(32) double s[QUEUE + 8], t[QUEUE + 8], q[QUEUE + 8];
  alignas(16) uint32_t colour[QUEUE + 8], fa[QUEUE + 8], za[QUEUE + 8], znew[QUEUE + 8];
  // With fog, each pixel's fog value 0-255.
  alignas(16) uint32_t fog[QUEUE + 8];
  int n = 0;
  // A triangle whose Q has no slope gives every pixel the same Q (adding a zero step leaves a
  // double as it is): its reciprocal is taken once, `q` is not queued.
  bool flat_q = false;
  __m256d flat_iq;
  // Whether every queued pixel's texel coordinates (sixteenths) are finite and inside +-2^25,
  // so that their floor needs neither SafeFloor's NaN test nor its clamp.
  bool bounded = false;
};

// For each 4-bit lane mask, the byte order (32-bit lanes) and the 32-bit order (64-bit lanes)
// that move the lanes set to the front, and how many are set.
struct PackOrders
{
  alignas(16) uint8_t bytes[16][16];
  alignas(32) int32_t pairs[16][8];
  int count[16];
};
const PackOrders& Packs()
{
  static const PackOrders orders = []
  {
    PackOrders o{};
    for (int m = 0; m < 16; m++)
    {
      int n = 0;
      for (int l = 0; l < 4; l++)
        if ((m >> l) & 1)
        {
          for (int b = 0; b < 4; b++)
            o.bytes[m][n * 4 + b] = static_cast<uint8_t>(l * 4 + b);
          o.pairs[m][n * 2] = l * 2;
          o.pairs[m][n * 2 + 1] = l * 2 + 1;
          n++;
        }
      for (int l = n; l < 4; l++)
      {
        for (int b = 0; b < 4; b++)
          o.bytes[m][l * 4 + b] = static_cast<uint8_t>(b);
        o.pairs[m][l * 2] = 0;
        o.pairs[m][l * 2 + 1] = 1;
      }
      o.count[m] = n;
    }
    return o;
  }();
  return orders;
}

GS_AVX2 inline __m256d PackLanes(__m256d v, __m256i order)
{
  return _mm256_castsi256_pd(_mm256_permutevar8x32_epi32(_mm256_castpd_si256(v), order));
}

// 1/Q as the general pipeline takes it, a Q of zero as 1e-30.
GS_AVX2 inline __m256d ReciprocalQ(__m256d qq)
{
  const __m256d q = _mm256_blendv_pd(qq, _mm256_set1_pd(1e-30),
                                     _mm256_cmp_pd(qq, _mm256_setzero_pd(), _CMP_EQ_OQ));
  return _mm256_div_pd(_mm256_set1_pd(1.0), q);
}

// Whether a triangle's texel coordinates (S / Q and T / Q in sixteenths of a texel) are finite
// and inside +-2^25 at every pixel of its bounds, `iq` bounding |1 / Q| there. |c + dx x + dy y|
// is at most |c| + |dx| X + |dy| Y over the bounds; a row's running sums (at most 2^12 steps) and
// the products stray from the exact values by a relative 2^-40 or so, far inside the factor of
// two between 2^25 and SafeFloor's 2^26. A NaN or infinity anywhere fails the test.
bool CoordinatesBounded(const TriGeom& g, double iq, uint32_t tw, uint32_t th)
{
  const double x =
      std::max(std::abs(static_cast<double>(g.px0)), std::abs(static_cast<double>(g.px1)) + 1.0);
  const double y =
      std::max(std::abs(static_cast<double>(g.py0)), std::abs(static_cast<double>(g.py1))) + 4.0;
  auto reach = [&](const Plane& p, uint32_t size)
  {
    return (std::abs(p.c) + std::abs(p.dx) * x + std::abs(p.dy) * y) * std::abs(iq) * (16.0 * size);
  };
  constexpr double LIMIT = 33554432.0; // 2^25
  return reach(g.ps, tw) < LIMIT && reach(g.pt, th) < LIMIT;
}

// A bound of |1 / Q| over a triangle's bounds whose Q plane has a slope, or infinity when Q may
// come near zero there: Q is linear, so its least and greatest values are at the corners, and
// a running sum strays from them by far less than 2^-30 of |c| + |dx| X + |dy| Y.
double ReciprocalQBound(const TriGeom& g)
{
  const Plane& p = g.pq;
  const double x0 = g.px0, x1 = g.px1 + 1.0, y0 = g.py0, y1 = g.py1 + 4.0;
  const double corners[4] = {p.At(x0, y0), p.At(x1, y0), p.At(x0, y1), p.At(x1, y1)};
  double lo = corners[0], hi = corners[0];
  for (double c : corners)
  {
    lo = std::min(lo, c);
    hi = std::max(hi, c);
  }
  const double slack = (std::abs(p.c) + std::abs(p.dx) * std::max(std::abs(x0), std::abs(x1)) +
                        std::abs(p.dy) * std::max(std::abs(y0), std::abs(y1))) *
                       0x1p-30;
  const double least = lo - slack > 0 ? lo - slack : hi + slack < 0 ? -(hi + slack) : 0;
  // A NaN bound leaves `least` 0, as does a Q that reaches zero.
  return least > 0 ? 1.0 / least : std::numeric_limits<double>::infinity();
}

// The unwrapped texel coordinates (sixteenths) of queued pixels i .. i + 3.
template <bool FST>
GS_AVX2 inline void TexelCoords(const PixelQueue& queue, int i, __m256d tw16, __m256d th16,
                                __m128i& u, __m128i& v)
{
  const __m256d ss = _mm256_load_pd(queue.s + i), tt = _mm256_load_pd(queue.t + i);
  if constexpr (FST)
  {
    u = FloorLanes<FST>(ss);
    v = FloorLanes<FST>(tt);
  }
  else
  {
    const __m256d iq = queue.flat_q ? queue.flat_iq : ReciprocalQ(_mm256_load_pd(queue.q + i));
    const __m256d su = _mm256_mul_pd(_mm256_mul_pd(ss, iq), tw16),
                  tv = _mm256_mul_pd(_mm256_mul_pd(tt, iq), th16);
    if (queue.bounded)
    {
      u = _mm256_cvttpd_epi32(_mm256_floor_pd(su));
      v = _mm256_cvttpd_epi32(_mm256_floor_pd(tv));
    }
    else
    {
      u = FloorLanes<FST>(su);
      v = FloorLanes<FST>(tv);
    }
  }
}

// Four pixels' bilinear texel columns and rows, wrapped, and their weights: wu as each pixel's
// (16 - fu, fu) byte pair, wv0 and wv1 as 16 - fv and fv, spread over the channel lanes.
struct BilinearTexels
{
  __m128i x0, x1, y0, y1;
  __m256i wu, wv0, wv1;
};
// With REPEAT both ways, a wrap is the mask alone (the other bounds pass every value).
template <bool REPEAT = false>
GS_AVX2 inline BilinearTexels BilinearLanes(__m128i u, __m128i v, const WrapMode& wrap_u,
                                            const WrapMode& wrap_v)
{
  const __m128i uu = _mm_sub_epi32(u, _mm_set1_epi32(8)), vv = _mm_sub_epi32(v, _mm_set1_epi32(8));
  const __m128i u0 = _mm_srai_epi32(uu, 4), v0 = _mm_srai_epi32(vv, 4), one = _mm_set1_epi32(1);
  BilinearTexels b;
  if constexpr (REPEAT)
  {
    b.x0 = _mm_and_si128(u0, wrap_u.keep);
    b.x1 = _mm_and_si128(_mm_add_epi32(u0, one), wrap_u.keep);
    b.y0 = _mm_and_si128(v0, wrap_v.keep);
    b.y1 = _mm_and_si128(_mm_add_epi32(v0, one), wrap_v.keep);
  }
  else
  {
    b.x0 = WrapLanes(u0, wrap_u);
    b.x1 = WrapLanes(_mm_add_epi32(u0, one), wrap_u);
    b.y0 = WrapLanes(v0, wrap_v);
    b.y1 = WrapLanes(_mm_add_epi32(v0, one), wrap_v);
  }
  const __m128i fifteen = _mm_set1_epi32(15), sixteen = _mm_set1_epi32(16);
  const __m128i fu = _mm_and_si128(uu, fifteen), fv = _mm_and_si128(vv, fifteen);
  const __m128i gu = _mm_sub_epi32(sixteen, fu), gv = _mm_sub_epi32(sixteen, fv);
  b.wu = SpreadWeight(_mm_or_si128(gu, _mm_slli_epi32(fu, 8)));
  b.wv0 = SpreadWeight(gv);
  b.wv1 = SpreadWeight(fv);
  return b;
}

// Sample()'s integer sum c00 (16 - fu)(16 - fv) + c10 fu (16 - fv) + c01 (16 - fu) fv + c11 fu fv
// for four pixels (top: c00 c10, bottom: c01 c11), as (16 - fv)(c00 (16 - fu) + c10 fu) +
// fv (c01 (16 - fu) + c11 fu): the same integer, every step below 2^16.
GS_AVX2 inline __m256i FilterLanes(__m256i top, __m256i bottom, __m256i wu, __m256i wv0,
                                   __m256i wv1)
{
  const __m256i across_top = _mm256_maddubs_epi16(PairBytes(top), wu);
  const __m256i across_bottom = _mm256_maddubs_epi16(PairBytes(bottom), wu);
  return _mm256_srli_epi16(
      _mm256_add_epi16(_mm256_mullo_epi16(across_top, wv0), _mm256_mullo_epi16(across_bottom, wv1)),
      8);
}

// The queue's pixels from texture fetch to the frame, four at a time. OVER: source-over
// blending onto a 32-bit frame with nothing else after the texture (no alpha test, frame mask,
// PABE), which a racer's textures draw most, with those tests left out.
template <int TEX, bool BIL, bool FST, bool OVER>
FUZZ_NO_HOOKS GS_AVX2 __attribute__((noinline)) void ShadeQueue(const Setup& shared,
                                                                const FastTex& k, PixelQueue& queue)
{
  const Setup s = LocalSetup(shared);
  uint32_t* const words = s.mem->Words();
  uint16_t* const halves = s.mem->Halves();
  const bool z32 = s.zpsm == PSMZ32 || s.zpsm == PSMZ24;
  // Whether the queued depth word is what a 32-bit write stores (the test read the word).
  const bool znew_known = s.zpsm == PSMZ32 || (z32 && s.ztst >= 2);
  const __m256d tw16 = _mm256_set1_pd(s.tw * 16.0), th16 = _mm256_set1_pd(s.th * 16.0);
  const uint32_t fmask = s.fbmsk | (s.f24 ? 0xFF000000u : 0);
  const bool need_dest = OVER || s.abe || fmask != 0 || (s.ate && s.afail == 3);
  const bool source_over = OVER || (s.ba == 0 && s.bb == 1 && s.bc == 0 && s.bd == 1);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i alpha_lanes = _mm256_set1_epi64x(static_cast<int64_t>(0xFFFF000000000000ull));
  const __m256i max255 = _mm256_set1_epi16(255), low7 = _mm256_set1_epi16(127);
  const __m256i aref = _mm256_set1_epi16(static_cast<short>(s.aref));
  const __m256i fog_colour =
      _mm256_set_epi16(0, static_cast<short>(s.fogcol[2]), static_cast<short>(s.fogcol[1]),
                       static_cast<short>(s.fogcol[0]), 0, static_cast<short>(s.fogcol[2]),
                       static_cast<short>(s.fogcol[1]), static_cast<short>(s.fogcol[0]), 0,
                       static_cast<short>(s.fogcol[2]), static_cast<short>(s.fogcol[1]),
                       static_cast<short>(s.fogcol[0]), 0, static_cast<short>(s.fogcol[2]),
                       static_cast<short>(s.fogcol[1]), static_cast<short>(s.fogcol[0]));
  const __m128i fba = _mm_set1_epi32(s.fba ? static_cast<int>(0x80000000u) : 0);
  const __m128i bits = _mm_setr_epi32(1, 2, 4, 8);
  const WrapMode wrap_u = MakeWrap(s.wms, s.tw, s.minu, s.maxu),
                 wrap_v = MakeWrap(s.wmt, s.th, s.minv, s.maxv);
  [[maybe_unused]] const Spread32& spread = Spreads32();
  const int n = queue.n;
  // The last group's unused lanes address memory that exists.
  for (int i = n; i < n + 4; i++)
  {
    queue.s[i] = queue.t[i] = 0;
    queue.q[i] = 1;
    queue.colour[i] = queue.fa[i] = queue.za[i] = queue.znew[i] = queue.fog[i] = 0;
  }
  // 32-bit bilinear texels: every group's addresses and weights first, so a group's loads do
  // not wait behind the division and address arithmetic they depend on, and the loads of
  // several groups are in flight at once.
  constexpr bool STAGED = BIL && (TEX == TEX_CT32 || TEX == TEX_CT24);
  struct Staged
  {
    alignas(32) uint32_t top[8], bottom[8];
    __m256i wu, wv0, wv1;
  };
  Staged staged[STAGED ? QUEUE / 4 + 2 : 1];
  auto stage = [&](auto repeat) GS_AVX2
  {
    for (int i = 0; i < n; i += 4)
    {
      __m128i u, v;
      TexelCoords<FST>(queue, i, tw16, th16, u, v);
      const BilinearTexels b = BilinearLanes<decltype(repeat)::value>(u, v, wrap_u, wrap_v);
      const __m256i cols = Columns32Lanes(spread, _mm256_set_m128i(b.x1, b.x0));
      const __m256i rows = Rows32Lanes(s, spread, _mm256_set_m128i(b.y1, b.y0));
      const __m256i wrap = _mm256_set1_epi32(0xFFFFF);
      Staged& f = staged[i / 4];
      _mm256_store_si256(
          reinterpret_cast<__m256i*>(f.top),
          _mm256_and_si256(_mm256_add_epi32(cols, _mm256_permute2x128_si256(rows, rows, 0x00)),
                           wrap));
      _mm256_store_si256(
          reinterpret_cast<__m256i*>(f.bottom),
          _mm256_and_si256(_mm256_add_epi32(cols, _mm256_permute2x128_si256(rows, rows, 0x11)),
                           wrap));
      f.wu = b.wu;
      f.wv0 = b.wv0;
      f.wv1 = b.wv1;
      // The lines of each footprint's corners are asked for now, the loads come a few groups on.
      for (int l = 0; l < 4 && k.texel_ahead; l++)
      {
        _mm_prefetch(reinterpret_cast<const char*>(s.tmem->Words() + f.top[l]), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(s.tmem->Words() + f.bottom[l + 4]), _MM_HINT_T0);
      }
    }
  };
  // With the footprints of a texture a pixel's four texels are one load, at the footprint of
  // its top-left texel (`top` holds its index). BilinearLanes<true> leaves a clamped way's
  // first texel as it is (its mask keeps every bit), which the entry's clamp then takes.
  const __m128i* const footprints = reinterpret_cast<const __m128i*>(k.footprints);
  const bool clamp_u = s.wms == 1, clamp_v = s.wmt == 1;
  const __m128i across = _mm_set1_epi32(static_cast<int>(FootprintsAlong(s.tw, s.wms)));
  auto entry = [](__m128i first, bool clamp, uint32_t size) GS_AVX2
  {
    return clamp ? _mm_min_epi32(
                       _mm_max_epi32(_mm_add_epi32(first, _mm_set1_epi32(1)), _mm_setzero_si128()),
                       _mm_set1_epi32(static_cast<int>(size)))
                 : first;
  };
  auto stage_footprints = [&]() GS_AVX2
  {
    for (int i = 0; i < n; i += 4)
    {
      __m128i u, v;
      TexelCoords<FST>(queue, i, tw16, th16, u, v);
      const BilinearTexels b = BilinearLanes<true>(u, v, wrap_u, wrap_v);
      Staged& f = staged[i / 4];
      const __m128i x = entry(b.x0, clamp_u, s.tw), y = entry(b.y0, clamp_v, s.th);
      _mm_store_si128(reinterpret_cast<__m128i*>(f.top),
                      _mm_add_epi32(clamp_u ? _mm_mullo_epi32(y, across)
                                            : _mm_slli_epi32(y, static_cast<int>(s.twlog)),
                                    x));
      f.wu = b.wu;
      f.wv0 = b.wv0;
      f.wv1 = b.wv1;
      for (int l = 0; l < 4 && k.footprints_ahead; l++)
        _mm_prefetch(reinterpret_cast<const char*>(footprints + f.top[l]), _MM_HINT_T0);
    }
  };
  // A footprint's bytes as the top pair's channels interleaved (c00 c10 per channel), then the
  // bottom pair's.
  const __m256i footprint_order =
      _mm256_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15, 0, 4, 1, 5, 2, 6, 3, 7,
                       8, 12, 9, 13, 10, 14, 11, 15);
  if constexpr (STAGED)
  {
    if (footprints)
      stage_footprints();
    else if (s.wms == 0 && s.wmt == 0)
      stage(std::true_type());
    else
      stage(std::false_type());
  }
  for (int i = 0; i < n; i += 4)
  {
    const unsigned pass = n - i >= 4 ? 15u : (1u << (n - i)) - 1;
    __m256i c =
        _mm256_cvtepu8_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(queue.colour + i)));
    if constexpr (TEX != TEX_NONE)
    {
      __m256i t;
      if constexpr (STAGED)
      {
        const Staged& f = staged[i / 4];
        if (footprints)
        {
          // Pixels 0 and 2, 1 and 3: the unpacks put the four top pairs in order, then the
          // four bottom ones.
          const __m256i a =
              _mm256_shuffle_epi8(_mm256_set_m128i(_mm_loadu_si128(footprints + f.top[2]),
                                                   _mm_loadu_si128(footprints + f.top[0])),
                                  footprint_order);
          const __m256i b =
              _mm256_shuffle_epi8(_mm256_set_m128i(_mm_loadu_si128(footprints + f.top[3]),
                                                   _mm_loadu_si128(footprints + f.top[1])),
                                  footprint_order);
          const __m256i across_top = _mm256_maddubs_epi16(_mm256_unpacklo_epi64(a, b), f.wu);
          const __m256i across_bottom = _mm256_maddubs_epi16(_mm256_unpackhi_epi64(a, b), f.wu);
          t = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(across_top, f.wv0),
                                                 _mm256_mullo_epi16(across_bottom, f.wv1)),
                                8);
        }
        else
          t = FilterLanes(Words32At<TEX>(s, f.top), Words32At<TEX>(s, f.bottom), f.wu, f.wv0,
                          f.wv1);
      }
      else if constexpr (BIL)
      {
        __m128i u, v;
        TexelCoords<FST>(queue, i, tw16, th16, u, v);
        const BilinearTexels b = BilinearLanes(u, v, wrap_u, wrap_v);
        const __m256i xs = _mm256_set_m128i(b.x1, b.x0);
        // c00 c10 for the four pixels, then c01 c11.
        const __m256i top = TexelLanes<TEX>(s, k, xs, _mm256_set_m128i(b.y0, b.y0));
        const __m256i bottom = TexelLanes<TEX>(s, k, xs, _mm256_set_m128i(b.y1, b.y1));
        t = FilterLanes(top, bottom, b.wu, b.wv0, b.wv1);
      }
      else
      {
        __m128i u, v;
        TexelCoords<FST>(queue, i, tw16, th16, u, v);
        const __m128i x0 = WrapLanes(_mm_srai_epi32(u, 4), wrap_u);
        const __m128i y0 = WrapLanes(_mm_srai_epi32(v, 4), wrap_v);
        t = _mm256_cvtepu8_epi16(TexelLanes<TEX>(s, k, x0, y0));
      }
      // Combine(): the texture function.
      __m256i rgb, a;
      switch (s.tfx)
      {
      case 0:
      {
        const __m256i m = _mm256_min_epi16(_mm256_srli_epi16(_mm256_mullo_epi16(t, c), 7), max255);
        rgb = m;
        a = s.tcc ? m : c;
        break;
      }
      case 1:
        rgb = t;
        a = s.tcc ? t : c;
        break;
      default:
        rgb = _mm256_min_epi16(
            _mm256_add_epi16(_mm256_srli_epi16(_mm256_mullo_epi16(t, c), 7), AlphaEverywhere(c)),
            max255);
        a = !s.tcc ? c : s.tfx == 2 ? _mm256_min_epi16(_mm256_add_epi16(t, c), max255) : t;
        break;
      }
      c = _mm256_or_si256(_mm256_andnot_si256(alpha_lanes, rgb), _mm256_and_si256(alpha_lanes, a));
    }
    if (s.fge)
    {
      // ApplyFog(): (f c + (255 - f) fog colour) >> 8 on the colour channels, at most 255 x 255
      // before the shift, inside unsigned 16-bit lanes; alpha as it was.
      const __m256i f =
          SpreadWeight(_mm_load_si128(reinterpret_cast<const __m128i*>(queue.fog + i)));
      const __m256i fogged = _mm256_srli_epi16(
          _mm256_add_epi16(_mm256_mullo_epi16(c, f),
                           _mm256_mullo_epi16(fog_colour, _mm256_sub_epi16(max255, f))),
          8);
      c = _mm256_or_si256(_mm256_andnot_si256(alpha_lanes, fogged),
                          _mm256_and_si256(alpha_lanes, c));
    }
    // The alpha test and what a failing pixel still writes.
    unsigned zbits = s.zwrite ? pass : 0, fbits = pass, rgb_only = 0;
    if (!OVER && s.ate)
    {
      unsigned ok;
      switch (s.atst)
      {
      case 0:
        ok = 0;
        break;
      case 1:
        ok = 15;
        break;
      case 2:
        ok = AlphaBits(_mm256_cmpgt_epi16(aref, c));
        break;
      case 3:
        ok = ~AlphaBits(_mm256_cmpgt_epi16(c, aref)) & 15;
        break;
      case 4:
        ok = AlphaBits(_mm256_cmpeq_epi16(c, aref));
        break;
      case 5:
        ok = ~AlphaBits(_mm256_cmpgt_epi16(aref, c)) & 15;
        break;
      case 6:
        ok = AlphaBits(_mm256_cmpgt_epi16(c, aref));
        break;
      default:
        ok = ~AlphaBits(_mm256_cmpeq_epi16(c, aref)) & 15;
        break;
      }
      const unsigned fail = pass & ~ok;
      switch (s.afail)
      {
      case 0:
        zbits &= ~fail;
        fbits &= ~fail;
        break;
      case 1:
        zbits &= ~fail;
        break;
      case 2:
        fbits &= ~fail;
        break;
      default:
        zbits &= ~fail;
        rgb_only = fail;
        break;
      }
    }
    // Stores of the pixels that pass, without a branch per pixel: the others write a
    // scratch word.
    const uint32_t* const lz = queue.znew + i;
    const uint32_t* const lza = queue.za + i;
    const uint32_t* const lfa = queue.fa + i;
    alignas(16) uint32_t lout[4];
    uint32_t scratch[2];
    uint16_t scratch16;
    if (zbits == 15 && z32 && znew_known)
      for (int l = 0; l < 4; l++)
        words[lza[l]] = lz[l];
    else if (zbits)
    {
      for (int l = 0; l < 4; l++)
      {
        const bool on = (zbits >> l) & 1;
        if (z32 && znew_known)
          *(on ? &words[lza[l]] : &scratch[0]) = lz[l];
        else if (z32)
        {
          uint32_t* const p = on ? &words[lza[l]] : &scratch[0];
          *p = (*p & 0xFF000000u) | (lz[l] & 0xFFFFFF);
        }
        else
        {
          uint16_t* const p = on ? &halves[lza[l]] : &scratch16;
          *p = static_cast<uint16_t>(lz[l]);
        }
      }
    }
    if (!fbits)
      continue;
    const __m128i dest = need_dest ? FetchAt4(words, lfa) : _mm_setzero_si128();
    const __m128i own = PackPixels(c);
    __m128i rgba = own;
    if (OVER || s.abe)
    {
      // ((A - B) C >> 7) + D per channel, C = 128 h + l: h (A - B) + ((A - B) l >> 7), which
      // stays inside 16-bit lanes; the pack clamps to 0-255.
      const __m256i d = _mm256_cvtepu8_epi16(
          !OVER && s.f24 ? _mm_or_si128(_mm_and_si128(dest, _mm_set1_epi32(0xFFFFFF)),
                                        _mm_set1_epi32(static_cast<int>(0x80000000u)))
                         : dest);
      __m256i diff, cf, dv;
      if (source_over)
      {
        diff = _mm256_sub_epi16(c, d);
        cf = AlphaEverywhere(c);
        dv = d;
      }
      else
      {
        const __m256i av = s.ba == 0 ? c : s.ba == 1 ? d : zero;
        const __m256i bv = s.bb == 0 ? c : s.bb == 1 ? d : zero;
        dv = s.bd == 0 ? c : s.bd == 1 ? d : zero;
        cf = s.bc == 0   ? AlphaEverywhere(c)
             : s.bc == 1 ? AlphaEverywhere(d)
                         : _mm256_set1_epi16(static_cast<short>(s.fix));
        diff = _mm256_sub_epi16(av, bv);
      }
      const __m256i whole = _mm256_and_si256(_mm256_cmpgt_epi16(cf, low7), diff);
      const __m256i part =
          _mm256_srai_epi16(_mm256_mullo_epi16(diff, _mm256_and_si256(cf, low7)), 7);
      __m256i mixed = _mm256_add_epi16(_mm256_add_epi16(whole, part), dv);
      if (!s.colclamp)
        mixed = _mm256_and_si256(mixed, max255);
      if (!OVER && s.pabe)
        mixed = _mm256_blendv_epi8(c, mixed, _mm256_cmpgt_epi16(AlphaEverywhere(c), low7));
      rgba = PackPixels(mixed);
    }
    // The colour's own alpha (not the blended one) and FBA.
    rgba = _mm_or_si128(
        _mm_or_si128(_mm_and_si128(rgba, _mm_set1_epi32(0xFFFFFF)),
                     _mm_and_si128(own, _mm_set1_epi32(static_cast<int>(0xFF000000u)))),
        fba);
    __m128i mask = _mm_set1_epi32(static_cast<int>(fmask));
    if (rgb_only)
    {
      const __m128i sel = _mm_set1_epi32(static_cast<int>(rgb_only));
      mask = _mm_or_si128(mask, _mm_and_si128(_mm_cmpeq_epi32(_mm_and_si128(sel, bits), bits),
                                              _mm_set1_epi32(static_cast<int>(0xFF000000u))));
    }
    const __m128i out =
        OVER ? rgba : _mm_or_si128(_mm_and_si128(dest, mask), _mm_andnot_si128(mask, rgba));
    _mm_store_si128(reinterpret_cast<__m128i*>(lout), out);
    if (fbits == 15)
      for (int l = 0; l < 4; l++)
        words[lfa[l]] = lout[l];
    else
      for (int l = 0; l < 4; l++)
        *((fbits >> l) & 1 ? &words[lfa[l]] : &scratch[1]) = lout[l];
  }
}

// How far ahead along a row (pixels) the queued rows ask for frame and depth lines.
constexpr int AHEAD = 24;

// Depth modes the queued rows are made for: any (read from the set-up), or a 32 or 24-bit
// depth buffer tested GEQUAL without writes, ALWAYS with writes or GEQUAL with writes, the
// modes a racer's worlds draw most.
constexpr int DEPTH_ANY = 0, DEPTH_GEQUAL = 1, DEPTH_ALWAYS_WRITE = 2, DEPTH_GEQUAL_WRITE = 3;

template <int TEX, bool BIL, bool FST, int DEPTH = DEPTH_ANY>
FUZZ_NO_HOOKS GS_AVX2 uint64_t QueueRowsAvx2(const Setup& shared, const FastTex& k,
                                             const TriGeom& g, int ya, int yb)
{
  const Setup s = LocalSetup(shared);
  const SwizzleTables& sw = *k.sw;
  uint32_t* const words = s.mem->Words();
  uint16_t* const halves = s.mem->Halves();
  // A depth mode named at compile time leaves its tests out of the steps.
  const bool z32 = DEPTH != DEPTH_ANY || s.zpsm == PSMZ32 || s.zpsm == PSMZ24;
  const uint32_t ztst = DEPTH == DEPTH_ANY ? s.ztst : DEPTH == DEPTH_ALWAYS_WRITE ? 1u : 2u;
  const bool zwrite = DEPTH == DEPTH_ANY ? s.zwrite : DEPTH != DEPTH_GEQUAL;
  const uint16_t* const ztable = z32 ? sw.z32[0] : s.zpsm == PSMZ16S ? sw.z16s[0] : sw.z16[0];
  const ColumnCount& count = Columns32();
  const __m128i across_bits = _mm_set1_epi32(static_cast<int>(count.bits)),
                not_across = _mm_set1_epi32(static_cast<int>(~count.bits));
  const __m128i zflip = _mm_set1_epi32(static_cast<int>(count.zflip)), one32 = _mm_set1_epi32(1);
  const __m128i zrows = _mm_set1_epi32(static_cast<int>(count.zrows));
  const __m128i zlow = _mm_set1_epi32(s.zpsm == PSMZ24 ? 0xFFFFFF : -1);
  const __m128i zmax = _mm_set1_epi32(static_cast<int>(s.zmax));
  const __m128i sign = _mm_set1_epi32(static_cast<int>(0x80000000u));
  const __m128i lane = _mm_setr_epi32(0, 1, 2, 3);
  const __m128i zwrap = _mm_set1_epi32(z32 ? 0xFFFFF : 0x1FFFFF);
  const __m128i low6 = _mm_set1_epi32(63);
  const __m256i zero = _mm256_setzero_si256();
  const __m128i flat = _mm_set1_epi32(
      static_cast<int>(g.r | (g.g << 8) | (g.b << 16) | (static_cast<uint32_t>(g.a) << 24)));
  const PackOrders& packs = Packs();
  const Spread32& spread = Spreads32();
  const bool over = s.abe && s.ba == 0 && s.bb == 1 && s.bc == 0 && s.bd == 1 && !s.pabe &&
                    !s.f24 && !s.ate && s.fbmsk == 0;
  const auto shade = over ? ShadeQueue<TEX, BIL, FST, true> : ShadeQueue<TEX, BIL, FST, false>;
  PixelQueue queue;
  if constexpr (TEX != TEX_NONE && !FST)
  {
    if (g.pq.dx == 0 && g.pq.dy == 0)
    {
      // Every lane's Q is the plane's at any pixel.
      queue.flat_q = true;
      queue.flat_iq = ReciprocalQ(PlaneAt(g.pq, _mm256_setzero_pd(), _mm256_setzero_pd()));
      queue.bounded = CoordinatesBounded(g, _mm256_cvtsd_f64(queue.flat_iq), s.tw, s.th);
    }
    else
      queue.bounded = CoordinatesBounded(g, ReciprocalQBound(g), s.tw, s.th);
  }
  // Kept out of the queue, which the steps' stores may alias.
  const bool flat_q = queue.flat_q;
  int queued = 0;
  uint64_t pixels = 0;
  // Four rows at a time, one per lane: lane l takes the pixels of row y + l from its left end,
  // so each lane's sums are the general pipeline's for its row.
  for (int y = ya; y < yb; y += 4)
  {
    __m128i xl, width;
    RowSpans(g, y, yb, xl, width);
    alignas(16) int32_t lw[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lw), width);
    pixels += static_cast<uint64_t>(lw[0]) + static_cast<uint64_t>(lw[1]) +
              static_cast<uint64_t>(lw[2]) + static_cast<uint64_t>(lw[3]);
    const int steps = std::max(std::max(lw[0], lw[1]), std::max(lw[2], lw[3]));
    if (steps == 0)
      continue;
    const __m128i row = _mm_add_epi32(_mm_set1_epi32(y), lane);
    const __m128i fbase = _mm_add_epi32(
        _mm_set1_epi32(static_cast<int>(s.fbp * 64)),
        _mm_mullo_epi32(_mm_srli_epi32(row, 5), _mm_set1_epi32(static_cast<int>(s.fbw * 2048))));
    // A 32-bit layout's word in its page is the x part of its table entry xor the y part
    // (gs_memory.cpp), and the x part, with the page's column above it, counts up by one pixel
    // as a carry through its own bits: `across` holds it for each lane's pixel; the frame's and
    // a 32-bit depth buffer's row parts come from the tables' first column.
    __m128i across = Columns32Lanes(spread, xl);
    const __m128i frow_y = Rows32Part(spread, row);
    const __m128i fline = _mm_add_epi32(fbase, frow_y);
    const __m128i zline32 =
        count.zrows_known
            ? _mm_xor_si128(frow_y, zrows)
            : _mm_xor_si128(
                  Fetch(sw.z32[0], _mm_slli_epi32(_mm_and_si128(row, _mm_set1_epi32(31)), 6)),
                  zflip);
    const __m128i zbase =
        z32 ? _mm_add_epi32(_mm_set1_epi32(static_cast<int>(s.zbp * 64)),
                            _mm_mullo_epi32(_mm_srli_epi32(row, 5),
                                            _mm_set1_epi32(static_cast<int>(s.zbw * 2048))))
            : _mm_add_epi32(_mm_set1_epi32(static_cast<int>(s.zbp * 128)),
                            _mm_mullo_epi32(_mm_srli_epi32(row, 6),
                                            _mm_set1_epi32(static_cast<int>(s.zbw * 4096))));
    const __m128i zrow = _mm_slli_epi32(_mm_and_si128(row, _mm_set1_epi32(z32 ? 31 : 63)), 6);
    {
      // The lines of each row's first and last pixel, frame and 32-bit depth, asked for before
      // the steps need them: a row of a small triangle rarely reaches a third.
      const __m128i end = Columns32Lanes(
          spread,
          _mm_add_epi32(xl, _mm_max_epi32(_mm_sub_epi32(width, one32), _mm_setzero_si128())));
      const __m128i words20 = _mm_set1_epi32(0xFFFFF);
      alignas(16) uint32_t at[4][4];
      _mm_store_si128(reinterpret_cast<__m128i*>(at[0]),
                      _mm_and_si128(_mm_add_epi32(fline, across), words20));
      _mm_store_si128(reinterpret_cast<__m128i*>(at[1]),
                      _mm_and_si128(_mm_add_epi32(fline, end), words20));
      int lists = 2;
      if (z32 && (ztst >= 2 || zwrite))
      {
        const __m128i zl = _mm_add_epi32(zbase, zline32);
        _mm_store_si128(reinterpret_cast<__m128i*>(at[2]),
                        _mm_and_si128(_mm_add_epi32(zl, _mm_xor_si128(across, zflip)), zwrap));
        _mm_store_si128(reinterpret_cast<__m128i*>(at[3]),
                        _mm_and_si128(_mm_add_epi32(zl, _mm_xor_si128(end, zflip)), zwrap));
        lists = 4;
      }
      for (int list = 0; list < lists; list++)
        for (int l = 0; l < 4; l++)
          _mm_prefetch(reinterpret_cast<const char*>(words + at[list][l]), _MM_HINT_T0);
    }
    const __m256d fx = _mm256_cvtepi32_pd(xl), fy = _mm256_cvtepi32_pd(row);
    __m256d z = PlaneAt(g.pz, fx, fy), ss = _mm256_setzero_pd(), tt = _mm256_setzero_pd(),
            qq = _mm256_set1_pd(1.0);
    if constexpr (TEX != TEX_NONE)
    {
      ss = PlaneAt(g.ps, fx, fy);
      tt = PlaneAt(g.pt, fx, fy);
      if constexpr (!FST)
        qq = PlaneAt(g.pq, fx, fy);
    }
    const __m256d dz = _mm256_set1_pd(g.pz.dx), ds = _mm256_set1_pd(g.ps.dx),
                  dt = _mm256_set1_pd(g.pt.dx), dq = _mm256_set1_pd(g.pq.dx);
    // Gouraud colours in 16.16 as 32-bit lanes (R and G, B and A), exact while both ends of
    // every row fit in 32 bits, as every pixel between does; otherwise per pixel in 64 bits.
    bool lanes32 = true;
    __m256i rg = zero, ba = zero, drg = zero, dba = zero;
    alignas(32) double c0[4][4];
    if (g.gouraud)
    {
      const __m256d last = _mm256_cvtepi32_pd(
          _mm_max_epi32(_mm_sub_epi32(width, _mm_set1_epi32(1)), _mm_setzero_si128()));
      const Plane* planes[4] = {&g.pr, &g.pg, &g.pb, &g.pa};
      const int64_t steps64[4] = {g.dr, g.dg, g.db, g.da};
      __m256d starts[4];
      for (int c = 0; c < 4; c++)
      {
        starts[c] = FixedLanes(PlaneAt(*planes[c], fx, fy));
        // The last pixel's value, exact in a double (below 2^53).
        const __m256d end = _mm256_add_pd(
            starts[c], _mm256_mul_pd(last, _mm256_set1_pd(static_cast<double>(steps64[c]))));
        const __m256d lo = _mm256_set1_pd(-2147483648.0), hi = _mm256_set1_pd(2147483647.0);
        const __m256d out = _mm256_or_pd(
            _mm256_or_pd(_mm256_cmp_pd(starts[c], lo, _CMP_LT_OQ),
                         _mm256_cmp_pd(starts[c], hi, _CMP_GT_OQ)),
            _mm256_or_pd(_mm256_cmp_pd(end, lo, _CMP_LT_OQ), _mm256_cmp_pd(end, hi, _CMP_GT_OQ)));
        if (_mm256_movemask_pd(out))
          lanes32 = false;
        _mm256_store_pd(c0[c], starts[c]);
      }
      if (lanes32)
      {
        auto low = [](int64_t v) { return static_cast<int>(static_cast<uint32_t>(v)); };
        rg = _mm256_set_m128i(_mm256_cvttpd_epi32(starts[1]), _mm256_cvttpd_epi32(starts[0]));
        ba = _mm256_set_m128i(_mm256_cvttpd_epi32(starts[3]), _mm256_cvttpd_epi32(starts[2]));
        drg = _mm256_set_m128i(_mm_set1_epi32(low(g.dg)), _mm_set1_epi32(low(g.dr)));
        dba = _mm256_set_m128i(_mm_set1_epi32(low(g.da)), _mm_set1_epi32(low(g.db)));
      }
    }
    // Fog in 16.16 as 32-bit lanes on the same terms as the colours, else per pixel in 64 bits.
    bool fog32 = true;
    __m128i fogl = _mm_setzero_si128();
    const __m128i dfog = _mm_set1_epi32(static_cast<int>(static_cast<uint32_t>(g.dfg)));
    alignas(32) double f0[4];
    if (s.fge)
    {
      const __m256d start = FixedLanes(PlaneAt(g.pf, fx, fy));
      const __m256d end = _mm256_add_pd(
          start, _mm256_mul_pd(_mm256_cvtepi32_pd(_mm_max_epi32(
                                   _mm_sub_epi32(width, _mm_set1_epi32(1)), _mm_setzero_si128())),
                               _mm256_set1_pd(static_cast<double>(g.dfg))));
      const __m256d lo = _mm256_set1_pd(-2147483648.0), hi = _mm256_set1_pd(2147483647.0);
      const __m256d out = _mm256_or_pd(
          _mm256_or_pd(_mm256_cmp_pd(start, lo, _CMP_LT_OQ), _mm256_cmp_pd(start, hi, _CMP_GT_OQ)),
          _mm256_or_pd(_mm256_cmp_pd(end, lo, _CMP_LT_OQ), _mm256_cmp_pd(end, hi, _CMP_GT_OQ)));
      fog32 = !_mm256_movemask_pd(out);
      fogl = _mm256_cvttpd_epi32(start);
      _mm256_store_pd(f0, start);
    }
    for (int step = 0; step < steps; step++, z = _mm256_add_pd(z, dz), ss = _mm256_add_pd(ss, ds),
             tt = _mm256_add_pd(tt, dt), qq = _mm256_add_pd(qq, dq), rg = _mm256_add_epi32(rg, drg),
             ba = _mm256_add_epi32(ba, dba), fogl = _mm_add_epi32(fogl, dfog),
             across = _mm_and_si128(_mm_add_epi32(_mm_or_si128(across, not_across), one32),
                                    across_bits))
    {
      // A frame or 32-bit depth line holds eight pixels of a row: at each line's start the
      // lines AHEAD pixels on are asked for, which the row's steps reach a few lines later.
      if ((step & 7) == 0 && step + AHEAD < steps)
      {
        const __m128i ahead =
            Columns32Lanes(spread, _mm_add_epi32(xl, _mm_set1_epi32(step + AHEAD)));
        alignas(16) uint32_t at[2][4];
        _mm_store_si128(reinterpret_cast<__m128i*>(at[0]),
                        _mm_and_si128(_mm_add_epi32(fline, ahead), _mm_set1_epi32(0xFFFFF)));
        int lists = 1;
        if (z32 && (ztst >= 2 || zwrite))
        {
          _mm_store_si128(reinterpret_cast<__m128i*>(at[1]),
                          _mm_and_si128(_mm_add_epi32(_mm_add_epi32(zbase, zline32),
                                                      _mm_xor_si128(ahead, zflip)),
                                        zwrap));
          lists = 2;
        }
        // Rows y and y + 1 (y even) lie in the same lines and their steps run close together:
        // one of the two asks for both.
        for (int list = 0; list < lists; list++)
          for (int l = 0; l < 4; l += (y & 1) ? 1 : 2)
            _mm_prefetch(reinterpret_cast<const char*>(words + at[list][l]), _MM_HINT_T0);
      }
      unsigned pass = static_cast<unsigned>(
          _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(width, _mm_set1_epi32(step)))));
      // z <= 0 gives 0, z >= 2^32 - 1 gives 2^32 - 1, else its integer part (floor, as z > 0).
      const __m256d zd = _mm256_floor_pd(
          _mm256_min_pd(_mm256_max_pd(z, _mm256_setzero_pd()), _mm256_set1_pd(4294967295.0)));
      __m128i fz =
          _mm_add_epi32(_mm256_cvttpd_epi32(_mm256_sub_pd(zd, _mm256_set1_pd(2147483648.0))), sign);
      fz = _mm_min_epu32(fz, zmax);
      __m128i za;
      if (z32)
        za = _mm_and_si128(
            _mm_add_epi32(_mm_add_epi32(zbase, zline32), _mm_xor_si128(across, zflip)), zwrap);
      else if (ztst >= 2 || zwrite)
      {
        const __m128i x = _mm_add_epi32(xl, _mm_set1_epi32(step));
        const __m128i ztab = Fetch(ztable, _mm_or_si128(zrow, _mm_and_si128(x, low6)));
        za = _mm_and_si128(
            _mm_add_epi32(_mm_add_epi32(zbase, _mm_slli_epi32(_mm_srli_epi32(x, 6), 12)), ztab),
            zwrap);
      }
      else
        za = _mm_setzero_si128();
      // What a 32-bit depth write stores: the new depth under the word's kept top byte.
      __m128i znew = fz;
      bool znew_known = s.zpsm == PSMZ32;
      if (ztst >= 2)
      {
        // A lane past its row's end reads the first live lane's word instead of its own: its
        // row may be another band's, which another thread draws meanwhile.
        alignas(16) uint32_t at[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(at), za);
        __m128i zfetch = za;
        if (pass != 15)
        {
          const uint32_t first = at[__builtin_ctz(pass)];
          for (int l = 0; l < 4; l++)
            at[l] = (pass >> l) & 1 ? at[l] : first;
          zfetch = _mm_load_si128(reinterpret_cast<const __m128i*>(at));
        }
        __m128i old;
        if (z32)
        {
          const __m128i word = FetchAt4(words, at);
          old = _mm_and_si128(word, zlow);
          if (!znew_known)
          {
            znew = _mm_or_si128(_mm_andnot_si128(zlow, word), fz);
            znew_known = true;
          }
        }
        else
          old = Fetch(halves, zfetch);
        // GEQUAL: the new depth is the larger (unsigned); GREATER: the old one is not.
        if (ztst == 2)
          pass &= static_cast<unsigned>(
              _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_max_epu32(fz, old), fz))));
        else
          pass &= ~static_cast<unsigned>(
              _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_max_epu32(old, fz), old))));
      }
      if (!pass)
        continue;
      // The vertex colour as RGBA words.
      __m128i c = flat;
      if (g.gouraud)
      {
        if (lanes32)
        {
          // Each channel's integer part clamped to 0-255 by two saturating packs (the 16-bit
          // saturation keeps the sign and order, so the byte one clamps as Channel does):
          // R0-3 B0-3 in the low half, G0-3 A0-3 in the high one, then interleaved.
          const __m256i packed = _mm256_packus_epi16(
              _mm256_packs_epi32(_mm256_srai_epi32(rg, 16), _mm256_srai_epi32(ba, 16)), zero);
          const __m128i pairs = _mm_unpacklo_epi8(_mm256_castsi256_si128(packed),
                                                  _mm256_extracti128_si256(packed, 1));
          c = _mm_unpacklo_epi16(pairs, _mm_srli_si128(pairs, 8));
        }
        else
        {
          alignas(16) uint32_t col[4];
          for (int l = 0; l < 4; l++)
            col[l] = Channel(static_cast<int64_t>(c0[0][l]) + step * g.dr) |
                     (Channel(static_cast<int64_t>(c0[1][l]) + step * g.dg) << 8) |
                     (Channel(static_cast<int64_t>(c0[2][l]) + step * g.db) << 16) |
                     (Channel(static_cast<int64_t>(c0[3][l]) + step * g.da) << 24);
          c = _mm_load_si128(reinterpret_cast<const __m128i*>(col));
        }
      }
      // The lanes that passed join the queue, packed.
      const __m128i fa = _mm_and_si128(_mm_add_epi32(fline, across), _mm_set1_epi32(0xFFFFF));
      const __m128i order = _mm_load_si128(reinterpret_cast<const __m128i*>(packs.bytes[pass]));
      const int at = queued;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(queue.colour + at), _mm_shuffle_epi8(c, order));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(queue.fa + at), _mm_shuffle_epi8(fa, order));
      if (s.fge)
      {
        __m128i fv;
        if (fog32)
          fv = _mm_min_epi32(_mm_max_epi32(_mm_srai_epi32(fogl, 16), _mm_setzero_si128()),
                             _mm_set1_epi32(255));
        else
        {
          alignas(16) uint32_t fl[4];
          for (int l = 0; l < 4; l++)
            fl[l] = Channel(static_cast<int64_t>(f0[l]) + step * g.dfg);
          fv = _mm_load_si128(reinterpret_cast<const __m128i*>(fl));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(queue.fog + at), _mm_shuffle_epi8(fv, order));
      }
      // Shading reads the depth address and word only to write them.
      if (zwrite)
      {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(queue.za + at), _mm_shuffle_epi8(za, order));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(queue.znew + at),
                         _mm_shuffle_epi8(znew, order));
      }
      if constexpr (TEX != TEX_NONE)
      {
        const __m256i pairs =
            _mm256_load_si256(reinterpret_cast<const __m256i*>(packs.pairs[pass]));
        _mm256_storeu_pd(queue.s + at, PackLanes(ss, pairs));
        _mm256_storeu_pd(queue.t + at, PackLanes(tt, pairs));
        if constexpr (!FST)
          if (!flat_q)
            _mm256_storeu_pd(queue.q + at, PackLanes(qq, pairs));
      }
      queued = at + packs.count[pass];
      if (queued >= QUEUE)
      {
        queue.n = queued;
        shade(s, k, queue);
        queued = 0;
      }
    }
  }
  queue.n = queued;
  if (queued)
    shade(s, k, queue);
  return pixels;
}

// Rows of a triangle that samples one texture row along each of its rows (T and Q, or V, the
// same at every x: a picture or a layer sent as triangles), in the sprite layer rows' state (a
// 32-bit frame, decal or modulate by 128, source-over blending or none, nothing else after the
// texture). Each row's vertical coordinate is the general pipeline's at its first pixel, which
// every pixel repeats (adding a zero step leaves a double as it is); the horizontal ones are the
// general pipeline's running sums, four rows at a time, one per lane. A row's texel rows are
// fetched once over the columns it reaches (shared by the rows of a block of four), blended
// between them once per column, each pixel between its two columns (the filter's integer, in
// another order), and the row goes through the sprite layer row. Rows in another state (a
// Gouraud colour that is not the layer's, texels far apart) take the queued rows.
constexpr int LAYER_SLOTS = 8;

// Lane l to at[l * stride].
GS_AVX2 inline void PutLanes(int32_t* at, size_t stride, __m128i v)
{
  at[0] = _mm_cvtsi128_si32(v);
  at[stride] = _mm_extract_epi32(v, 1);
  at[2 * stride] = _mm_extract_epi32(v, 2);
  at[3 * stride] = _mm_extract_epi32(v, 3);
}

// The general pipeline's texel coordinate (1/16 texels) from S (or U), 1/Q and the size.
template <bool FST>
GS_AVX2 inline __m128i TexelCoordinate(__m256d s, bool unit_q, __m256d iq, __m256d size16)
{
  if constexpr (FST)
    return FloorLanes<FST>(s);
  return FloorLanes<FST>(unit_q ? _mm256_mul_pd(s, size16)
                                : _mm256_mul_pd(_mm256_mul_pd(s, iq), size16));
}

// The blended columns at lanes a and a + 1 (low half) and b and b + 1 (high half).
GS_AVX2 inline __m256i TwoColumns(const uint16_t* vcol, uint32_t a, uint32_t b)
{
  return _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(vcol + a))),
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(vcol + b)), 1);
}

// Four steps of four lanes: lane l's to at[l * stride], four in a row.
GS_AVX2 inline void PutRows(int32_t* at, size_t stride, __m128i a, __m128i b, __m128i c, __m128i d)
{
  const __m128i ab0 = _mm_unpacklo_epi32(a, b), ab1 = _mm_unpackhi_epi32(a, b);
  const __m128i cd0 = _mm_unpacklo_epi32(c, d), cd1 = _mm_unpackhi_epi32(c, d);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm_unpacklo_epi64(ab0, cd0));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(at + stride), _mm_unpackhi_epi64(ab0, cd0));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(at + 2 * stride), _mm_unpacklo_epi64(ab1, cd1));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(at + 3 * stride), _mm_unpackhi_epi64(ab1, cd1));
}

GS_AVX2 inline bool FiniteLanes(__m256d x)
{
  const __m256d magnitude = _mm256_andnot_pd(_mm256_set1_pd(-0.0), x);
  return _mm256_movemask_pd(_mm256_cmp_pd(magnitude, _mm256_set1_pd(1e300), _CMP_LT_OQ)) == 15;
}
struct LayerTexelRow
{
  int ty = 0, lo = 0, n = -1; // texel row, first column (unwrapped), count; n < 0: empty
  std::vector<uint32_t> texels;
};

template <int TEX, bool BIL, bool FST>
GS_AVX2 uint64_t LayerRowsAvx2(const Setup& shared, const FastTex& k, const TriGeom& g, int ya,
                               int yb)
{
  const Setup s = LocalSetup(shared);
  uint32_t* const words = s.mem->Words();
  const SwizzleTables& sw = *k.sw;
  const __m256d tw16 = _mm256_set1_pd(s.tw * 16.0), th16 = _mm256_set1_pd(s.th * 16.0);
  const __m256d ds = _mm256_set1_pd(g.ps.dx);
  const __m128i lane = _mm_setr_epi32(0, 1, 2, 3);
  const size_t stride = static_cast<size_t>(g.px1 - g.px0 + 1) + 8;
  thread_local std::vector<int32_t> u_store;
  thread_local std::vector<uint32_t> out_store;
  thread_local std::vector<uint16_t> vcol_store;
  thread_local LayerTexelRow cache[LAYER_SLOTS];
  if (u_store.size() < 4 * stride)
    u_store.resize(4 * stride);
  if (out_store.size() < stride)
    out_store.resize(stride);
  for (LayerTexelRow& c : cache)
    c.n = -1;
  int next_slot = 0;
  thread_local std::vector<int32_t> shared_store;
  int shared_n = 0;
  uint64_t shared_s = 0, shared_q = 0;
  bool shared_monotone = false;
  uint32_t* const out = out_store.data();
  const uint32_t fba = s.fba ? 0x80000000u : 0;
  auto wrap_u = [&](int x) { return static_cast<uint32_t>(Wrap(x, s.wms, s.tw, s.minu, s.maxu)); };
  auto wrap_v = [&](int y) { return static_cast<uint32_t>(Wrap(y, s.wmt, s.th, s.minv, s.maxv)); };
  // Texel row ty at unwrapped columns [lo, lo + n), from the cache or fetched over the block's
  // columns [blo, blo + bn).
  auto texel_row = [&](int ty, int lo, int n, int blo, int bn) -> const uint32_t*
  {
    for (LayerTexelRow& c : cache)
      if (c.n >= 0 && c.ty == ty && c.lo <= lo && lo + n <= c.lo + c.n)
        return c.texels.data() + (lo - c.lo);
    LayerTexelRow& c = cache[next_slot];
    next_slot = (next_slot + 1) % LAYER_SLOTS;
    if (c.texels.size() < static_cast<size_t>(bn) + 4)
      c.texels.resize(static_cast<size_t>(bn) + 4);
    const FastTexRow row = FastRow<TEX>(s, k, static_cast<uint32_t>(ty));
    uint32_t* t = c.texels.data();
    // Columns inside the texture are their own in the repeat and clamp modes.
    int j0 = 0, j1 = 0;
    if (s.wms <= 1)
    {
      j0 = std::clamp(-blo, 0, bn);
      j1 = std::clamp(static_cast<int>(s.tw) - blo, j0, bn);
    }
    for (int j = 0; j < j0; j++)
      t[j] = FastTexelAt<TEX>(s, k, row, wrap_u(blo + j));
    int j = j0;
    if constexpr (TEX == TEX_T8)
    {
      // Whole 16-texel block rows straight from their column, where the row's page lies
      // inside memory.
      const uint8_t* const bytes = s.tmem->Bytes();
      const uint8_t(*const mask)[16] = Row8ShuffleTable().mask[ty & 15];
      for (; j < j1 && ((blo + j) & 15); j++)
        t[j] = FastTexelAt<TEX>(s, k, row, static_cast<uint32_t>(blo + j));
      for (; j + 16 <= j1; j += 16)
      {
        const uint32_t x = static_cast<uint32_t>(blo + j);
        const uint32_t page = row.base + (x >> 7) * 8192;
        if (page + 8192 > LOCAL_MEMORY_SIZE)
          break;
        BlockRow8Avx2(bytes + page + (row.table[x & 127] & ~63u), mask, k.palette, t + j);
      }
    }
    for (; j < j1; j++)
      t[j] = FastTexelAt<TEX>(s, k, row, static_cast<uint32_t>(blo + j));
    for (; j < bn; j++)
      t[j] = FastTexelAt<TEX>(s, k, row, wrap_u(blo + j));
    c.ty = ty;
    c.lo = blo;
    c.n = bn;
    return t + (lo - blo);
  };
  uint64_t pixels = 0;
  for (int y = ya; y < yb; y += 4)
  {
    __m128i xl, width;
    RowSpans(g, y, yb, xl, width);
    alignas(16) int32_t lw[4], lx[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lw), width);
    _mm_store_si128(reinterpret_cast<__m128i*>(lx), xl);
    const int steps = std::max(std::max(lw[0], lw[1]), std::max(lw[2], lw[3]));
    if (steps == 0)
      continue;
    const __m128i row = _mm_add_epi32(_mm_set1_epi32(y), lane);
    const __m256d fx = _mm256_cvtepi32_pd(xl), fy = _mm256_cvtepi32_pd(row);
    __m256d ss = PlaneAt(g.ps, fx, fy), iq = _mm256_set1_pd(1.0);
    __m128i v;
    if constexpr (FST)
      v = FloorLanes<FST>(PlaneAt(g.pt, fx, fy));
    else
    {
      const __m256d qq = PlaneAt(g.pq, fx, fy);
      const __m256d q = _mm256_blendv_pd(qq, _mm256_set1_pd(1e-30),
                                         _mm256_cmp_pd(qq, _mm256_setzero_pd(), _CMP_EQ_OQ));
      iq = _mm256_div_pd(_mm256_set1_pd(1.0), q);
      v = FloorLanes<FST>(_mm256_mul_pd(_mm256_mul_pd(PlaneAt(g.pt, fx, fy), iq), th16));
    }
    // Each row's horizontal coordinates. Rows that start from the same sum with the same 1/Q
    // (an upright left edge) have the same ones: those of the last such block serve again.
    int32_t* const u = u_store.data();
    const int32_t* lanes[4] = {u, u + stride, u + 2 * stride, u + 3 * stride};
    const __m256d ss0 = ss;
    const __m256i sbits = _mm256_castpd_si256(ss0), qbits = _mm256_castpd_si256(iq);
    const bool alike = _mm256_movemask_epi8(_mm256_and_si256(
                           _mm256_cmpeq_epi64(sbits, _mm256_permute4x64_epi64(sbits, 0)),
                           _mm256_cmpeq_epi64(qbits, _mm256_permute4x64_epi64(qbits, 0)))) == -1;
    const uint64_t s_first = static_cast<uint64_t>(_mm256_extract_epi64(sbits, 0));
    const uint64_t q_first = static_cast<uint64_t>(_mm256_extract_epi64(qbits, 0));
    bool monotone;
    if (alike && shared_n >= steps && shared_s == s_first && shared_q == q_first)
    {
      for (const int32_t*& p : lanes)
        p = shared_store.data();
      monotone = shared_monotone;
    }
    else
    {
      // A factor of exactly 1 leaves every sum as it is.
      const bool unit =
          FST || _mm256_movemask_pd(_mm256_cmp_pd(iq, _mm256_set1_pd(1.0), _CMP_EQ_OQ)) == 15;
      int step = 0;
      for (; step + 4 <= steps; step += 4)
      {
        const __m128i a = TexelCoordinate<FST>(ss, unit, iq, tw16);
        ss = _mm256_add_pd(ss, ds);
        const __m128i b = TexelCoordinate<FST>(ss, unit, iq, tw16);
        ss = _mm256_add_pd(ss, ds);
        const __m128i c = TexelCoordinate<FST>(ss, unit, iq, tw16);
        ss = _mm256_add_pd(ss, ds);
        const __m128i d = TexelCoordinate<FST>(ss, unit, iq, tw16);
        ss = _mm256_add_pd(ss, ds);
        PutRows(u + step, stride, a, b, c, d);
      }
      for (; step < steps; step++, ss = _mm256_add_pd(ss, ds))
        PutLanes(u + step, stride, TexelCoordinate<FST>(ss, unit, iq, tw16));
      // The columns they reach: with the sums finite from the first step to the last (and the
      // factor finite), every step moves them the same way, so the ends bound them; otherwise
      // each pixel's.
      monotone = FiniteLanes(ss0) && FiniteLanes(ss) && FiniteLanes(ds) && FiniteLanes(iq);
      if (alike)
      {
        if (shared_store.size() < stride)
          shared_store.resize(stride);
        std::copy(u, u + steps, shared_store.data());
        shared_n = steps;
        shared_s = s_first;
        shared_q = q_first;
        shared_monotone = monotone;
      }
    }
    alignas(16) int32_t llo[4], lhi[4], lv[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lv), v);
    for (int l = 0; l < 4; l++)
    {
      const int w = lw[l];
      if (w == 0)
        continue;
      const int32_t* const ul = lanes[l];
      auto col = [](int32_t x) { return (BIL ? x - 8 : x) >> 4; };
      if (monotone)
      {
        llo[l] = std::min(col(ul[0]), col(ul[w - 1]));
        lhi[l] = std::max(col(ul[0]), col(ul[w - 1]));
      }
      else
      {
        llo[l] = INT32_MAX;
        lhi[l] = INT32_MIN;
        for (int i = 0; i < w; i++)
        {
          llo[l] = std::min(llo[l], col(ul[i]));
          lhi[l] = std::max(lhi[l], col(ul[i]));
        }
      }
    }
    // Which rows go this way, and the columns of the block.
    bool layer[4];
    LayerRowSetup setup[4];
    int blo = INT32_MAX, bhi = INT32_MIN;
    for (int l = 0; l < 4; l++)
    {
      layer[l] = false;
      const int w = lw[l];
      if (w == 0)
        continue;
      const int64_t ncols = static_cast<int64_t>(lhi[l]) - llo[l] + (BIL ? 2 : 1);
      int r = g.r, gg = g.g, b = g.b, a = g.a;
      if (g.gouraud)
      {
        const double x0 = lx[l], yy = y + l;
        r = static_cast<int>(Channel(SafeFixed(g.pr.At(x0, yy) * 65536.0)));
        gg = static_cast<int>(Channel(SafeFixed(g.pg.At(x0, yy) * 65536.0)));
        b = static_cast<int>(Channel(SafeFixed(g.pb.At(x0, yy) * 65536.0)));
        a = static_cast<int>(Channel(SafeFixed(g.pa.At(x0, yy) * 65536.0)));
      }
      const bool identity = r == 128 && gg == 128 && b == 128;
      if (ncols > 4 * static_cast<int64_t>(w) + 64 ||
          !(s.tfx == 1 || (identity && (!s.tcc || a == 128))))
        continue;
      layer[l] = true;
      setup[l] = LayerRowSetup{0, s.tcc, s.abe, s.pabe, static_cast<uint32_t>(a), fba};
      blo = std::min(blo, llo[l]);
      bhi = std::max(bhi, lhi[l] + (BIL ? 1 : 0));
    }
    for (int l = 0; l < 4; l++)
    {
      const int w = lw[l];
      if (w == 0)
        continue;
      if (!layer[l])
      {
        pixels += QueueRowsAvx2<TEX, BIL, FST>(s, k, g, y + l, y + l + 1);
        continue;
      }
      pixels += static_cast<uint64_t>(w);
      const int32_t* const ul = lanes[l];
      const int clo = llo[l];
      const int ncols = lhi[l] - clo + (BIL ? 2 : 1);
      const int bn = bhi - blo + 1;
      const int tv = BIL ? lv[l] - 8 : lv[l];
      const int ty0 = static_cast<int>(wrap_v(tv >> 4));
      const uint32_t* const r0 = texel_row(ty0, clo, ncols, blo, bn);
      if constexpr (BIL)
      {
        const int ty1 = static_cast<int>(wrap_v((tv >> 4) + 1));
        const uint32_t* const r1 = texel_row(ty1, clo, ncols, blo, bn);
        const uint32_t fv = static_cast<uint32_t>(tv & 15);
        if (vcol_store.size() < 4 * static_cast<size_t>(ncols) + 16)
          vcol_store.resize(4 * static_cast<size_t>(ncols) + 16);
        uint16_t* const vcol = vcol_store.data();
        // Each column between the two texel rows, then each pixel between its two columns.
        const __m256i wv0 = _mm256_set1_epi16(static_cast<short>(16 - fv)),
                      wv1 = _mm256_set1_epi16(static_cast<short>(fv));
        int j = 0;
        for (; j + 4 <= ncols; j += 4)
        {
          const __m256i a =
              _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + j)));
          const __m256i b =
              _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + j)));
          _mm256_storeu_si256(
              reinterpret_cast<__m256i*>(vcol + 4 * j),
              _mm256_add_epi16(_mm256_mullo_epi16(a, wv0), _mm256_mullo_epi16(b, wv1)));
        }
        for (; j < ncols; j++)
        {
          const __m128i a = _mm_cvtepu8_epi16(_mm_cvtsi32_si128(static_cast<int>(r0[j])));
          const __m128i b = _mm_cvtepu8_epi16(_mm_cvtsi32_si128(static_cast<int>(r1[j])));
          _mm_storel_epi64(reinterpret_cast<__m128i*>(vcol + 4 * j),
                           _mm_add_epi16(_mm_mullo_epi16(a, _mm256_castsi256_si128(wv0)),
                                         _mm_mullo_epi16(b, _mm256_castsi256_si128(wv1))));
        }
        const __m256i eight = _mm256_set1_epi32(8), fifteen = _mm256_set1_epi32(15);
        const __m256i first = _mm256_set1_epi32(clo), last = _mm256_set1_epi32(ncols - 2);
        // Eight pixels a step; lanes past the row's end read a column inside the row's and are
        // not written to the frame.
        for (int i = 0; i < w; i += 8)
        {
          const __m256i uu =
              _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(ul + i)), eight);
          const __m256i c =
              _mm256_min_epi32(_mm256_max_epi32(_mm256_sub_epi32(_mm256_srai_epi32(uu, 4), first),
                                                _mm256_setzero_si256()),
                               last);
          const __m256i fu = _mm256_and_si256(uu, fifteen);
          alignas(32) uint32_t at[8];
          _mm256_store_si256(reinterpret_cast<__m256i*>(at), _mm256_slli_epi32(c, 2));
          // Columns k and k + 1 of pixels i, i + 2 (x) and i + 1, i + 3 (z), then of i + 4 ...
          const __m256i x0 = TwoColumns(vcol, at[0], at[2]), z0 = TwoColumns(vcol, at[1], at[3]);
          const __m256i x1 = TwoColumns(vcol, at[4], at[6]), z1 = TwoColumns(vcol, at[5], at[7]);
          const __m256i left0 = _mm256_unpacklo_epi64(x0, z0),
                        right0 = _mm256_unpackhi_epi64(x0, z0);
          const __m256i left1 = _mm256_unpacklo_epi64(x1, z1),
                        right1 = _mm256_unpackhi_epi64(x1, z1);
          // left (16 - fu) + right fu as 16 left + (right - left) fu: the same integer (below
          // 2^16) in lanes that wrap.
          const __m256i t0 = _mm256_srli_epi16(
              _mm256_add_epi16(_mm256_slli_epi16(left0, 4),
                               _mm256_mullo_epi16(_mm256_sub_epi16(right0, left0),
                                                  SpreadWeight(_mm256_castsi256_si128(fu)))),
              8);
          const __m256i t1 = _mm256_srli_epi16(
              _mm256_add_epi16(_mm256_slli_epi16(left1, 4),
                               _mm256_mullo_epi16(_mm256_sub_epi16(right1, left1),
                                                  SpreadWeight(_mm256_extracti128_si256(fu, 1)))),
              8);
          // Pack gives pixels i, i + 1, i + 4, i + 5 | i + 2, i + 3, i + 6, i + 7.
          _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                              _mm256_permute4x64_epi64(_mm256_packus_epi16(t0, t1), 0xD8));
        }
      }
      else
        for (int i = 0; i < w; i++)
          out[i] = r0[(ul[i] >> 4) - clo];
      const int yy = y + l;
      LayerRow<true>(setup[l], nullptr, out, words,
                     s.fbp * 64 + (static_cast<uint32_t>(yy) >> 5) * s.fbw * 2048, sw.ct32[yy & 31],
                     static_cast<uint32_t>(lx[l]), static_cast<size_t>(w));
    }
  }
  return pixels;
}

// TriPlanes (and TriBounds' edge reciprocals) four planes to an instruction: the same operations
// in the same order on each, so the same doubles, and four divisions where there were sixteen.
GS_AVX2 void TriPlanesAvx2(const Setup& s, const Vertex* v, bool iip, TriGeom& g)
{
  const PlaneBasis b = MakeBasis(v);
  const __m256d a16 =
      _mm256_setr_pd(16.0 * static_cast<double>(g.e[0].a), 16.0 * static_cast<double>(g.e[1].a),
                     16.0 * static_cast<double>(g.e[2].a), 1.0);
  alignas(32) double inv[4];
  _mm256_store_pd(inv, _mm256_div_pd(_mm256_set1_pd(1.0), a16));
  for (int i = 0; i < 3; i++)
    g.e[i].inv16a = g.e[i].a != 0 ? inv[i] : 0;
  // Lanes: z, s (or u), t (or v), q; r, g, b, a.
  auto values = [&](const Vertex& x, double(&out)[8])
  {
    out[0] = static_cast<double>(x.z);
    out[1] = s.fst ? static_cast<double>(x.u) : static_cast<double>(x.s);
    out[2] = s.fst ? static_cast<double>(x.v) : static_cast<double>(x.t);
    out[3] = static_cast<double>(x.q);
    out[4] = static_cast<double>(x.r);
    out[5] = static_cast<double>(x.g);
    out[6] = static_cast<double>(x.b);
    out[7] = static_cast<double>(x.a);
  };
  alignas(32) double w[3][8];
  for (int i = 0; i < 3; i++)
    values(v[i], w[i]);
  alignas(32) double c[8], dx[8] = {}, dy[8] = {};
  if (b.det == 0)
    std::memcpy(c, w[0], sizeof c);
  else
  {
    const __m256d det = _mm256_set1_pd(b.det), x1 = _mm256_set1_pd(b.x1), y1 = _mm256_set1_pd(b.y1);
    const __m256d x2 = _mm256_set1_pd(b.x2), y2 = _mm256_set1_pd(b.y2), x0 = _mm256_set1_pd(b.x0),
                  y0 = _mm256_set1_pd(b.y0);
    for (int h = 0; h < 8; h += 4)
    {
      const __m256d v0 = _mm256_load_pd(w[0] + h);
      const __m256d d1 = _mm256_sub_pd(_mm256_load_pd(w[1] + h), v0),
                    d2 = _mm256_sub_pd(_mm256_load_pd(w[2] + h), v0);
      const __m256d px =
          _mm256_div_pd(_mm256_sub_pd(_mm256_mul_pd(d1, y2), _mm256_mul_pd(d2, y1)), det);
      const __m256d py =
          _mm256_div_pd(_mm256_sub_pd(_mm256_mul_pd(x1, d2), _mm256_mul_pd(x2, d1)), det);
      _mm256_store_pd(dx + h, px);
      _mm256_store_pd(dy + h, py);
      _mm256_store_pd(
          c + h, _mm256_sub_pd(_mm256_sub_pd(v0, _mm256_mul_pd(px, x0)), _mm256_mul_pd(py, y0)));
    }
  }
  auto plane = [&](int i) { return Plane{c[i], dx[i], dy[i]}; };
  g.gouraud = iip;
  g.pz = plane(0);
  g.pr = g.pg = g.pb = g.pa = g.pf = g.ps = g.pt = g.pq = Plane{};
  if (iip)
  {
    g.pr = plane(4);
    g.pg = plane(5);
    g.pb = plane(6);
    g.pa = plane(7);
  }
  if (s.fge)
    g.pf = MakePlane(b, static_cast<double>(v[0].fog), static_cast<double>(v[1].fog),
                     static_cast<double>(v[2].fog));
  if (s.tme)
  {
    g.ps = plane(1);
    g.pt = plane(2);
    if (!s.fst)
      g.pq = plane(3);
  }
  g.dr = SafeFixed(g.pr.dx * 65536.0);
  g.dg = SafeFixed(g.pg.dx * 65536.0);
  g.db = SafeFixed(g.pb.dx * 65536.0);
  g.da = SafeFixed(g.pa.dx * 65536.0);
  g.dfg = SafeFixed(g.pf.dx * 65536.0);
  g.r = v[2].r;
  g.g = v[2].g;
  g.b = v[2].b;
  g.a = v[2].a;
  g.fog = v[2].fog;
}

template <int TEX, bool BIL, bool FST>
GS_AVX2 uint64_t FastRowsAvx2(const Setup& s, const FastTex& k, const TriGeom& g, int ya, int yb)
{
  if constexpr (TEX != TEX_NONE)
    if (k.layer && g.pt.dx == 0 && (FST || g.pq.dx == 0) &&
        (!g.gouraud || (g.dr == 0 && g.dg == 0 && g.db == 0 && g.da == 0)) && g.px1 - g.px0 >= 7)
      return LayerRowsAvx2<TEX, BIL, FST>(s, k, g, ya, yb);
  if (s.zpsm == PSMZ32 || s.zpsm == PSMZ24)
  {
    if (s.ztst == 2)
      return s.zwrite ? QueueRowsAvx2<TEX, BIL, FST, DEPTH_GEQUAL_WRITE>(s, k, g, ya, yb)
                      : QueueRowsAvx2<TEX, BIL, FST, DEPTH_GEQUAL>(s, k, g, ya, yb);
    if (s.ztst == 1 && s.zwrite)
      return QueueRowsAvx2<TEX, BIL, FST, DEPTH_ALWAYS_WRITE>(s, k, g, ya, yb);
  }
  return QueueRowsAvx2<TEX, BIL, FST>(s, k, g, ya, yb);
}
#endif

using SpanFn = uint64_t (*)(const Setup&, const FastTex&, const TriGeom&, int, int);

#ifdef __SSE2__
template <int TEX> SpanFn PickSpan(bool bil, bool fst, bool avx2)
{
#if defined(__x86_64__) || defined(__i386__)
  if (avx2 && HaveAvx2())
  {
    if (bil)
      return fst ? FastRowsAvx2<TEX, true, true> : FastRowsAvx2<TEX, true, false>;
    return fst ? FastRowsAvx2<TEX, false, true> : FastRowsAvx2<TEX, false, false>;
  }
#endif
  if (bil)
    return fst ? FastRows<TEX, true, true> : FastRows<TEX, true, false>;
  return fst ? FastRows<TEX, false, true> : FastRows<TEX, false, false>;
}
#endif

// The specialised row for a set-up, or nullptr where only the general pipeline draws it. The
// AVX2 rows (`avx2`) need a frame, depth buffer and texture that share no memory.
SpanFn ChooseSpan(const Setup& s, bool avx2)
{
#ifndef __SSE2__
  (void)s;
  (void)avx2;
  return nullptr;
#else
  if ((s.date && !s.f24) || s.dither || s.f16 || s.ztst == 0 || s.fbw == 0 || s.sx1 >= 2048 ||
      s.sy1 >= 2048 || s.sx0 < 0 || s.sy0 < 0)
    return nullptr;
#if defined(__x86_64__) || defined(__i386__)
  // Fog only in the AVX2 queued rows.
  if (s.fge && !(avx2 && HaveAvx2()))
    return nullptr;
#else
  if (s.fge)
    return nullptr;
#endif
  if (!s.tme)
    return PickSpan<TEX_NONE>(false, false, avx2);
  if (s.need_lod)
    return nullptr;
  const bool bil = s.bilinear_mag, fst = s.fst;
  switch (s.tpsm)
  {
  case PSMCT32:
    return PickSpan<TEX_CT32>(bil, fst, avx2);
  case PSMCT24:
    return PickSpan<TEX_CT24>(bil, fst, avx2);
  case PSMCT16:
  case PSMCT16S:
    return PickSpan<TEX_CT16>(bil, fst, avx2);
  case PSMT8:
    return PickSpan<TEX_T8>(bil, fst, avx2);
  case PSMT4:
    return PickSpan<TEX_T4>(bil, fst, avx2);
  default:
    return nullptr;
  }
#endif
}

// A triangle's drawing state, shared by the triangles that follow it with the same registers.
struct TriState
{
  Setup s;
  FastTex tex;
  SpanFn span = nullptr; // nullptr: the general pipeline
  bool fill = false;     // a flat or Gouraud fill with nothing else to do
  bool iip = false;
  bool bandable = false; // rows may be drawn on different threads
  // Whether the rows can take the texture as footprints (the AVX2 bilinear rows of a small
  // 32 or 24-bit texture that repeats or clamps each way), and the bounding boxes' pixels of the
  // state's triangles, to judge whether making them pays.
  bool footprints = false;
  uint64_t area = 0;
  Range writes{0, 0}, reads{0, 0};
};

void MakeTriState(TriState& t, bool fast, bool avx2, bool iip)
{
  const Setup& s = t.s;
  t.iip = iip;
  t.fill = IsFlatFill(s) && (s.fpsm == PSMCT32 || s.f24);
  t.tex.sw = &Swizzle();
  t.tex.t16 = s.tpsm == PSMCT16S ? Swizzle().ct16s : Swizzle().ct16;
  if (s.tme)
    for (uint32_t i = 0; i < 256; i++)
    {
      const uint32_t entry = s.clut[(s.csa_base + i) & 511];
      t.tex.palette[i] = s.clut32 ? entry : Expand16(entry & 0xFFFF, s);
    }
  // Rows of a frame narrower than the scissor wrap into other rows' pages.
  t.bandable = s.sx0 >= 0 && s.sy0 >= 0 && s.sx1 < static_cast<int>(s.fbw * 64) && s.sy1 < 2048 &&
               CanBand(s, s.sy0, s.sy1, true);
  if (t.bandable)
  {
    const Range frame = RowsRange(s.fbp, s.fbw, s.fpsm, s.sy0, s.sy1);
    t.writes = frame;
    if (s.ztst >= 2 || s.zwrite)
    {
      const Range z = RowsRange(s.zbp, s.zbw, s.zpsm, s.sy0, s.sy1);
      t.writes = {std::min(frame.lo, z.lo), std::max(frame.hi, z.hi)};
    }
    if (s.tme)
    {
      // Every texel the wrap modes can reach: region modes go past the texture's size, and a
      // texture wider than its buffer runs into the pages after its rows.
      auto reach = [](uint32_t mode, uint32_t size, uint32_t lo, uint32_t hi)
      {
        return mode == 2   ? std::max(size - 1, std::max(lo, hi))
               : mode == 3 ? std::max(size - 1, lo | hi)
                           : size - 1;
      };
      const uint32_t max_u = reach(s.wms, s.tw, s.minu, s.maxu),
                     max_v = reach(s.wmt, s.th, s.minv, s.maxv);
      const PsmInfo info = GetPsmInfo(s.tpsm);
      t.reads = RowsRange(s.tbp, std::max<uint32_t>(s.tbw, 1), s.tpsm, 0, static_cast<int>(max_v));
      t.reads.hi += (max_u / info.page_w + 1) * uint64_t{PAGE_BYTES};
      if (t.reads.hi > LOCAL_MEMORY_SIZE || Overlap(t.reads, t.writes))
        t.bandable = false;
    }
  }
  const bool source_over = s.ba == 0 && s.bb == 1 && s.bc == 0 && s.bd == 1;
  t.tex.texel_ahead = static_cast<uint64_t>(s.tw) * s.th * GetPsmInfo(s.tpsm).bpp / 8 > 16384;
  t.tex.layer = s.tme && s.fpsm == PSMCT32 && !s.f16 && !s.f24 && s.ztst == 1 && !s.zwrite &&
                (!s.ate || s.atst == 1) && !s.date && !s.fge && !s.dither && s.fbmsk == 0 &&
                s.colclamp && s.tfx <= 1 && (!s.abe || source_over);
  t.span = fast && !t.fill ? ChooseSpan(s, avx2 && t.bandable) : nullptr;
#if defined(__x86_64__) || defined(__i386__)
  t.footprints = t.span && avx2 && t.bandable && HaveAvx2() && s.tme &&
                 (s.tpsm == PSMCT32 || s.tpsm == PSMCT24) && s.bilinear_mag && s.wms <= 1 &&
                 s.wmt <= 1 && s.tw * s.th <= FOOTPRINT_TEXELS;
#endif
}

// Rows [ya, yb) of a triangle; returns the pixels covered.
FUZZ_NO_HOOKS uint64_t TriangleRows(const TriState& t, const Vertex* v, int ya, int yb)
{
  TriGeom g;
#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
  // The fast rows only: the general pipeline keeps the planes' scalar set-up, which the
  // comparison tests hold the fast rows to.
  if (t.span && HaveAvx2())
  {
    if (!TriBounds(t.s, v, g, false))
      return 0;
    TriPlanesAvx2(t.s, v, t.iip, g);
  }
  else
#endif
  {
    if (!TriBounds(t.s, v, g))
      return 0;
    TriPlanes(t.s, v, t.iip, g);
  }
  ya = std::max(ya, g.py0);
  yb = std::min(yb, g.py1 + 1);
  if (t.span)
    return t.span(t.s, t.tex, g, ya, yb);
  uint64_t pixels = 0;
  for (int y = ya; y < yb; y++)
  {
    int xl, xr;
    if (!RowSpan(g, y, xl, xr))
      continue;
    pixels += static_cast<uint64_t>(xr - xl + 1);
    if (t.fill)
      FillSpan(t.s, g, y, xl, xr);
    else
      GeneralSpan(t.s, g, y, xl, xr);
  }
  return pixels;
}

// A perspective-textured triangle whose Q is zero, negative or not a number at a vertex has no
// place in front of the eye: S/Q and T/Q are meaningless there, and it is not drawn.
bool QUsable(const Setup& s, const Vertex& a, const Vertex& b, const Vertex& c)
{
  if (!s.tme || s.fst)
    return true;
  auto ok = [](float q) { return q > 0 && q <= 3.4e38f; };
  return ok(a.q) && ok(b.q) && ok(c.q);
}
} // namespace

namespace
{
constexpr size_t PART_TRIANGLES = 1024;
// Bounds on the texture copies one batch keeps (KeepBatchTextures); past them it is drawn.
constexpr size_t MAX_COPIES = 64;
constexpr uint64_t MAX_COPY_BYTES = uint64_t{1} << 20, MAX_COPIES_BYTES = uint64_t{16} << 20;
} // namespace

struct Gs::TriangleBatch
{
  struct Tri
  {
    Vertex v[3];
    uint32_t state;
    int16_t py0, py1;
  };
  std::vector<TriState> states;
  std::vector<Tri> tris;
  uint64_t state_gen = ~0ull;
  uint64_t attr_bits = ~0ull;
  bool fast = true;
  int y0 = 0, y1 = -1;
  uint64_t area = 0; // bounding-box pixels, to judge whether bands pay
  Range writes{0, 0}, reads{0, 0};
  // The buffers every state of the batch draws into.
  uint32_t fbp = 0, fbw = 0, fpsm = 0, zbp = 0, zpsm = 0;

  bool depth = false; // whether a state of the batch reads or writes the depth buffer

  // What transfers overwrote of textures that states of the batch (or of its running part) read:
  // bytes [lo, hi) of graphics memory as they were. Kept across batches for their buffers.
  struct TextureCopy
  {
    std::vector<uint8_t> bytes;
    uint64_t lo = 0, hi = 0;
    std::unique_ptr<GsMemory> view;
  };
  std::vector<std::unique_ptr<TextureCopy>> copies;
  size_t copies_used = 0;
  uint64_t copied_bytes = 0;

  // Graphics memory brought into the cache a few lines at a time: the frame and depth rows the
  // next band draws, while this band's triangles draw.
  struct Ahead
  {
    const uint8_t* at[2] = {nullptr, nullptr};
    const uint8_t* end[2] = {nullptr, nullptr};
    void Step()
    {
      for (int b = 0; b < 2; b++)
        for (int i = 0; i < 4 && at[b] < end[b]; i++, at[b] += 64)
          __builtin_prefetch(at[b], 0, 2);
    }
  };

  // Footprints made for the states being drawn (BuildFootprints), kept from draw to draw for
  // their buffers: one per texture the states read, made when its states' triangles cover
  // enough pixels to pay for it.
  struct FootprintTable
  {
    const GsMemory* tmem = nullptr;
    uint32_t tbp = 0, tbw = 0, tpsm = 0, tw = 0, th = 0, ta0 = 0, wms = 0, wmt = 0;
    bool aem = false;
    uint64_t area = 0;
    std::vector<uint32_t> words;
    bool Reads(const Setup& s) const
    {
      return tmem == s.tmem && tbp == s.tbp && tbw == s.tbw && tpsm == s.tpsm && tw == s.tw &&
             th == s.th && ta0 == s.ta0 && aem == s.aem && wms == s.wms && wmt == s.wmt;
    }
  };
  std::vector<FootprintTable> footprint_tables;

  void MakeFootprints(std::vector<TriState>& list)
  {
    size_t used = 0;
    for (TriState& t : list)
    {
      t.tex.footprints = nullptr;
      if (!t.footprints)
        continue;
      size_t j = 0;
      while (j < used && !footprint_tables[j].Reads(t.s))
        j++;
      if (j == used)
      {
        if (used == footprint_tables.size())
          footprint_tables.emplace_back();
        FootprintTable& f = footprint_tables[used++];
        f.tmem = t.s.tmem;
        f.tbp = t.s.tbp;
        f.tbw = t.s.tbw;
        f.tpsm = t.s.tpsm;
        f.tw = t.s.tw;
        f.th = t.s.th;
        f.ta0 = t.s.ta0;
        f.aem = t.s.aem;
        f.wms = t.s.wms;
        f.wmt = t.s.wmt;
        f.area = 0;
        f.words.clear();
      }
      footprint_tables[j].area += t.area;
    }
    if (used == 0)
      return;
    for (TriState& t : list)
    {
      if (!t.footprints)
        continue;
      size_t j = 0;
      while (!footprint_tables[j].Reads(t.s))
        j++;
      FootprintTable& f = footprint_tables[j];
      // Making them costs about what drawing a pixel saves, a texel.
      const uint64_t texels = uint64_t{FootprintsAlong(f.tw, f.wms)} * FootprintsAlong(f.th, f.wmt);
      if (f.area < FOOTPRINT_AREA * texels)
        continue;
      if (f.words.empty())
      {
        f.words.resize(4 * texels);
        if (f.tpsm == PSMCT32)
          BuildFootprints<TEX_CT32>(t.s, t.tex, f.words.data());
        else
          BuildFootprints<TEX_CT24>(t.s, t.tex, f.words.data());
      }
      t.tex.footprints = f.words.data();
      t.tex.footprints_ahead = 16 * texels > 16384;
    }
  }

  // Each triangle's first and last row (low and high 16 bits), beside `tris`: a band finds its
  // triangles in this short array without a branch per triangle, and asks for the records of
  // the next few it draws while it draws one.
  std::vector<uint32_t> spans;

  // The triangles of rows [ya, yb), in order.
  static uint64_t Rows(const std::vector<TriState>& states, const std::vector<Tri>& tris,
                       const std::vector<uint32_t>& spans, int ya, int yb, Ahead* ahead = nullptr)
  {
    constexpr size_t CHUNK = 256, LEAD = 4;
    uint32_t hits[CHUNK + LEAD];
    uint64_t pixels = 0;
    const size_t n = spans.size();
    for (size_t i = 0; i < n;)
    {
      size_t found = 0;
      for (; i < n && found < CHUNK; i++)
      {
        const uint32_t span = spans[i];
        hits[found] = static_cast<uint32_t>(i);
        found += static_cast<int>(span >> 16) >= ya && static_cast<int>(span & 0xFFFF) < yb;
      }
      for (size_t k = found; k < found + LEAD; k++)
        hits[k] = hits[found > 0 ? found - 1 : 0];
      for (size_t k = 0; k < found; k++)
      {
        const char* const next = reinterpret_cast<const char*>(&tris[hits[k + LEAD]]);
        __builtin_prefetch(next);
        __builtin_prefetch(next + 64);
        if (ahead)
          ahead->Step();
        const Tri& t = tris[hits[k]];
        pixels += TriangleRows(states[t.state], t.v, ya, yb);
      }
    }
    return pixels;
  }

  // The first triangles of a long batch, drawn by the workers while the caller goes on with the
  // packet; the rest of the batch waits until they are done (FinishPart), so every pixel still
  // sees the primitives in order. Nothing else touches graphics memory in the meantime: every
  // other user of it draws the batch first.
  struct Part
  {
    std::vector<TriState> states;
    std::vector<Tri> tris;
    std::vector<uint32_t> spans;
    int y0 = 0, y1 = -1;
    std::atomic<uint64_t> drawn{0};
    std::function<void(int, int, unsigned)> job;
    bool running = false;
  } part;

  void StartPart(RowPool& pool)
  {
    std::swap(part.tris, tris);
    std::swap(part.spans, spans);
    std::swap(part.states, states);
    part.y0 = y0;
    part.y1 = y1;
    part.drawn = 0;
    part.running = true;
    MakeFootprints(part.states);
    if (!part.job)
      part.job = [this](int ya, int yb, unsigned)
      { part.drawn += Rows(part.states, part.tris, part.spans, ya, yb); };
    tris.clear();
    spans.clear();
    states.clear();
    state_gen = ~0ull;
    depth = false;
    area = 0;
    y0 = 0;
    y1 = -1;
    pool.Start(part.y0, part.y1 + 1, part.job);
  }

  // The pixels the part drew.
  uint64_t FinishPart(RowPool& pool)
  {
    if (!part.running)
      return 0;
    pool.Finish();
    part.running = false;
    return part.drawn;
  }
};

void Gs::TriangleBatchDeleter::operator()(TriangleBatch* b) const
{
  delete b;
}

void Gs::SetFastTriangles(bool on)
{
  std::lock_guard lock(m_lock);
  FlushTriangles();
  m_fast_triangles = on;
  m_state_gen++;
}

void Gs::SetAvx2Triangles(bool on)
{
  std::lock_guard lock(m_lock);
  FlushTriangles();
  m_avx2_triangles = on;
  m_state_gen++;
}

void Gs::FlushTriangles()
{
  if (!m_batch)
    return;
  TriangleBatch& b = *m_batch;
  m_pixels_drawn += b.FinishPart(Pool());
  if (b.tris.empty())
  {
    b.copies_used = 0;
    b.copied_bytes = 0;
    return;
  }
  b.MakeFootprints(b.states);
  std::atomic<uint64_t> drawn{0};
  auto rows = [&](int ya, int yb, unsigned)
  { drawn += TriangleBatch::Rows(b.states, b.tris, b.spans, ya, yb); };
  // Each row belongs to one piece, and a piece draws the batch's triangles in order, so every
  // pixel sees the primitives in the order they came.
  if (b.area >= 16384 && b.y1 > b.y0 && Pool().RunsBeside())
    Pool().Run(b.y0, b.y1 + 1, rows);
  else
  {
    // One page row of frame and depth at a time stays in cache, where the triangles in their
    // order would sweep both buffers over and over; the next one is fetched meanwhile.
    const uint8_t* const memory = m_mem.Bytes();
    for (int y = b.y0; y <= b.y1; y = (y + 32) & ~31)
    {
      const int yb = std::min((y + 32) & ~31, b.y1 + 1);
      TriangleBatch::Ahead ahead;
      if (yb <= b.y1)
      {
        const int next = std::min(yb + 31, b.y1);
        const Range ranges[2] = {RowsRange(b.fbp, b.fbw, b.fpsm, yb, next),
                                 b.depth ? RowsRange(b.zbp, b.fbw, b.zpsm, yb, next) : Range{0, 0}};
        for (int i = 0; i < 2; i++)
        {
          const uint64_t hi = std::min<uint64_t>(ranges[i].hi, LOCAL_MEMORY_SIZE);
          ahead.at[i] = memory + std::min(ranges[i].lo, hi);
          ahead.end[i] = memory + hi;
        }
      }
      drawn += TriangleBatch::Rows(b.states, b.tris, b.spans, y, yb, &ahead);
    }
  }
  m_pixels_drawn += drawn;
  b.tris.clear();
  b.spans.clear();
  b.states.clear();
  b.state_gen = ~0ull;
  b.depth = false;
  b.area = 0;
  b.y0 = 0;
  b.y1 = -1;
  b.copies_used = 0;
  b.copied_bytes = 0;
}

bool Gs::KeepBatchTextures(uint64_t lo, uint64_t hi)
{
  if (!m_batch)
    return true;
  TriangleBatch& b = *m_batch;
  // A running part reads memory and shares the pool with the transfer: it finishes first.
  m_pixels_drawn += b.FinishPart(Pool());
  if (b.tris.empty())
    return true;
  const Range dest{lo, hi};
  if (Overlap(dest, b.writes))
    return false;
  if (!Overlap(dest, b.reads))
    return true;
  // Programs reuse a texture's place for the next one while triangles of the first still wait:
  // those states read a copy of what was there, and the batch goes on growing. Every copy made
  // here is of memory as it is now, so a state whose texels one of them holds may share it.
  const size_t first_new = b.copies_used;
  Range reads{0, 0};
  for (TriState& t : b.states)
  {
    if (!t.s.tme || t.s.tmem != &m_mem)
      continue;
    if (!Overlap(t.reads, dest))
    {
      reads = reads.hi == 0 ? t.reads
                            : Range{std::min(reads.lo, t.reads.lo), std::max(reads.hi, t.reads.hi)};
      continue;
    }
    const GsMemory* view = nullptr;
    for (size_t i = first_new; i < b.copies_used && !view; i++)
      if (b.copies[i]->lo <= t.reads.lo && t.reads.hi <= b.copies[i]->hi)
        view = b.copies[i]->view.get();
    if (!view)
    {
      const uint64_t size = t.reads.hi - t.reads.lo;
      // States already pointed at copies read the same bytes there as here: drawing now is right.
      if (b.copies_used == MAX_COPIES || size > MAX_COPY_BYTES ||
          b.copied_bytes + size > MAX_COPIES_BYTES)
        return false;
      if (b.copies_used == b.copies.size())
        b.copies.push_back(std::make_unique<TriangleBatch::TextureCopy>());
      TriangleBatch::TextureCopy& c = *b.copies[b.copies_used++];
      c.bytes.assign(m_mem.Bytes() + t.reads.lo, m_mem.Bytes() + t.reads.hi);
      c.lo = t.reads.lo;
      c.hi = t.reads.hi;
      c.view = std::make_unique<GsMemory>(c.bytes.data(), c.lo);
      b.copied_bytes += size;
      view = c.view.get();
    }
    t.s.tmem = view;
  }
  b.reads = reads;
  // The next triangle gets a state of its own, which reads memory as the transfer leaves it.
  b.state_gen = ~0ull;
  return true;
}

void Gs::DrawTriangle(const Vertex& a, const Vertex& b, const Vertex& c)
{
  if (!m_batch)
    m_batch.reset(new TriangleBatch);
  TriangleBatch& batch = *m_batch;
  const uint64_t attr_bits = m_prmodecont.AC() ? m_prim.hex | (uint64_t{1} << 62) : m_prmode.hex;
  // A new state when a register changed since the batch's last one.
  if (batch.states.empty() || batch.state_gen != m_state_gen || batch.attr_bits != attr_bits)
  {
    const Attr at = Attributes(m_prim, m_prmode, m_prmodecont.AC());
    TriState t;
    BuildSetup(t.s, m_mem, m_clut, m_ctx[at.ctxt], at, m_texa, m_fogcol, m_dimx, m_dthe.DTHE(),
               m_colclamp.CLAMP(), m_pabe.PABE());
    MakeTriState(t, m_fast_triangles, m_avx2_triangles, at.iip);
    // It joins the batch when its rows can be banded with the batch's: the same buffers, and
    // nothing it reads written by another state of the batch, or the other way round.
    const Setup& s = t.s;
    const bool joins =
        t.bandable && m_fast_triangles &&
        (batch.tris.empty() ||
         (s.fbp == batch.fbp && s.fbw == batch.fbw && s.fpsm == batch.fpsm && s.zbp == batch.zbp &&
          s.zpsm == batch.zpsm && !Overlap(t.writes, batch.reads) &&
          !Overlap(t.reads, batch.writes) && batch.tris.size() < (1u << 20)));
    if (!joins)
      FlushTriangles();
    if (!t.bandable || !m_fast_triangles)
    {
      // Drawn at once, on this thread.
      const Vertex v[3] = {a, b, c};
      if (QUsable(t.s, a, b, c))
      {
        m_pixels_drawn += TriangleRows(t, v, t.s.sy0, t.s.sy1 + 1);
        m_triangles_drawn++;
      }
      return;
    }
    if (batch.tris.empty())
    {
      batch.fbp = s.fbp;
      batch.fbw = s.fbw;
      batch.fpsm = s.fpsm;
      batch.zbp = s.zbp;
      batch.zpsm = s.zpsm;
      batch.writes = t.writes;
      batch.reads = t.reads;
    }
    else
    {
      batch.writes = {std::min(batch.writes.lo, t.writes.lo),
                      std::max(batch.writes.hi, t.writes.hi)};
      if (s.tme)
        batch.reads = batch.reads.hi == 0 ? t.reads
                                          : Range{std::min(batch.reads.lo, t.reads.lo),
                                                  std::max(batch.reads.hi, t.reads.hi)};
    }
    batch.depth |= s.ztst >= 2 || s.zwrite;
    batch.states.push_back(t);
    batch.state_gen = m_state_gen;
    batch.attr_bits = attr_bits;
  }
  const uint32_t state = static_cast<uint32_t>(batch.states.size() - 1);
  const TriState& t = batch.states[state];
  if (!QUsable(t.s, a, b, c))
    return;
  const int miny = std::min({a.y, b.y, c.y}), maxy = std::max({a.y, b.y, c.y});
  const int minx = std::min({a.x, b.x, c.x}), maxx = std::max({a.x, b.x, c.x});
  const int py0 = std::max((miny + 15) >> 4, t.s.sy0), py1 = std::min((maxy - 1) >> 4, t.s.sy1);
  const int px0 = std::max((minx + 15) >> 4, t.s.sx0), px1 = std::min((maxx - 1) >> 4, t.s.sx1);
  if (py0 > py1 || px0 > px1)
    return;
  batch.tris.push_back({{a, b, c}, state, static_cast<int16_t>(py0), static_cast<int16_t>(py1)});
  m_triangles_drawn++;
  batch.spans.push_back(static_cast<uint32_t>(py0) | (static_cast<uint32_t>(py1) << 16));
  batch.y0 = batch.y1 < batch.y0 ? py0 : std::min(batch.y0, py0);
  batch.y1 = std::max(batch.y1, py1);
  const uint64_t area = static_cast<uint64_t>(px1 - px0 + 1) * static_cast<uint64_t>(py1 - py0 + 1);
  batch.area += area;
  batch.states[state].area += area;
  // A long batch goes to the workers a part at a time while the packet goes on.
  if (batch.tris.size() >= PART_TRIANGLES && batch.area >= 16384 && batch.y1 > batch.y0 &&
      Pool().RunsBeside())
  {
    m_pixels_drawn += batch.FinishPart(Pool());
    batch.StartPart(Pool());
  }
}

void Gs::DrawLine(const Vertex& a, const Vertex& b)
{
  const Attr at = Attributes(m_prim, m_prmode, m_prmodecont.AC());
  Setup s;
  BuildSetup(s, m_mem, m_clut, m_ctx[at.ctxt], at, m_texa, m_fogcol, m_dimx, m_dthe.DTHE(),
             m_colclamp.CLAMP(), m_pabe.PABE());
  const int dx = b.x - a.x, dy = b.y - a.y;
  const int steps = (std::max(std::abs(dx), std::abs(dy)) + 8) >> 4;
  for (int i = 0; i < steps; i++)
  {
    const double t = steps ? static_cast<double>(i) / steps : 0;
    Fragment f;
    f.x = (a.x + static_cast<int>(std::lround(dx * t)) + 8) >> 4;
    f.y = (a.y + static_cast<int>(std::lround(dy * t)) + 8) >> 4;
    f.z = static_cast<uint32_t>(a.z + (static_cast<double>(b.z) - a.z) * t);
    const Vertex& c = at.iip ? a : b;
    auto lerp = [&](int p, int q) { return at.iip ? static_cast<int>(p + (q - p) * t) : q; };
    f.r = lerp(c.r, b.r);
    f.g = lerp(c.g, b.g);
    f.b = lerp(c.b, b.b);
    f.a = lerp(c.a, b.a);
    f.fog = static_cast<uint8_t>(SafeInt(a.fog + (b.fog - a.fog) * t));
    if (s.tme)
    {
      int u, v;
      if (s.fst)
      {
        u = static_cast<int>(a.u + (static_cast<double>(b.u) - a.u) * t);
        v = static_cast<int>(a.v + (static_cast<double>(b.v) - a.v) * t);
      }
      else
      {
        const double q = a.q + (b.q - a.q) * t;
        u = SafeInt((a.s + (b.s - a.s) * t) / (q ? q : 1e-30) * s.tw * 16);
        v = SafeInt((a.t + (b.t - a.t) * t) / (q ? q : 1e-30) * s.th * 16);
      }
      Combine(s, Sample(s, u, v, s.bilinear_mag), f.r, f.g, f.b, f.a);
    }
    if (s.fge)
      ApplyFog(s, f.r, f.g, f.b, f.fog);
    m_pixels_drawn++;
    ShadePixel(s, f);
  }
}

void Gs::DrawPoint(const Vertex& a)
{
  const Attr at = Attributes(m_prim, m_prmode, m_prmodecont.AC());
  Setup s;
  BuildSetup(s, m_mem, m_clut, m_ctx[at.ctxt], at, m_texa, m_fogcol, m_dimx, m_dthe.DTHE(),
             m_colclamp.CLAMP(), m_pabe.PABE());
  Fragment f{(a.x + 8) >> 4, (a.y + 8) >> 4, a.z, a.r, a.g, a.b, a.a, a.fog};
  if (s.tme)
  {
    int u = static_cast<int>(a.u), v = static_cast<int>(a.v);
    if (!s.fst)
    {
      const float q = a.q ? a.q : 1.0f;
      u = SafeInt(static_cast<double>(a.s) / q * s.tw * 16);
      v = SafeInt(static_cast<double>(a.t) / q * s.th * 16);
    }
    Combine(s, Sample(s, u, v, s.bilinear_mag), f.r, f.g, f.b, f.a);
  }
  if (s.fge)
    ApplyFog(s, f.r, f.g, f.b, f.fog);
  m_pixels_drawn++;
  ShadePixel(s, f);
}
} // namespace console::hw::gs
