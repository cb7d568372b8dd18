// raster.cpp -- triangle coverage, the parameters' planes, the texture units, the colour and
// alpha combine, the alpha test, depth, fog and blending.
#include "board/video/raster.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>
#if defined(__SSE__)
#include <xmmintrin.h>
#else
#include <cfenv>
#endif

#include "board/video/chip_regs.h"

namespace board
{
namespace
{
// 8-bit colour with alpha, each channel 0-255 (int, so the combine may go out of range first).
struct Rgba
{
  int r = 0, g = 0, b = 0, a = 0;
};

int Clamp255(int v)
{
  return v < 0 ? 0 : v > 255 ? 255 : v;
}

int Clamp255f(float v)
{
  // NaN and anything below 0 give 0.
  return v >= 255.0f ? 255 : v > 0.0f ? int(v) : 0;
}

// The chip's arithmetic is its own, whichever thread draws: the caller's floating-point mode
// (the board's image runs toward zero, flushing denormals) does not change its pixels, and the
// flags its sums raise do not reach the caller's checks.
class ChipFpMode
{
public:
#if defined(__SSE__)
  ChipFpMode() : m_saved(_mm_getcsr())
  {
    if (m_saved != DEFAULT)
      _mm_setcsr(DEFAULT);
  }
  ~ChipFpMode()
  {
    _mm_setcsr(m_saved);
  }

private:
  static constexpr unsigned DEFAULT = 0x1F80; // to nearest, every trap masked, no flags
  unsigned m_saved;
#else
  ChipFpMode()
  {
    std::fegetenv(&m_saved);
    std::fesetenv(FE_DFL_ENV);
  }
  ~ChipFpMode()
  {
    std::fesetenv(&m_saved);
  }

private:
  std::fenv_t m_saved;
#endif
  ChipFpMode(const ChipFpMode&) = delete;
  ChipFpMode& operator=(const ChipFpMode&) = delete;
};

int64_t FloorDiv(int64_t a, int64_t b) // b > 0
{
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// One combine unit's fields, as both the texture units and the colour path lay them out.
struct Combine
{
  bool zero_other, sub_local;
  uint32_t mselect;
  bool reverse, add_local, add_alpha, invert;
};

Combine DecodeCombine(uint32_t bits)
{
  return {(bits & 1) != 0,    (bits & 2) != 0,    bits >> 2 & 7,      (bits & 0x20) != 0,
          (bits & 0x40) != 0, (bits & 0x80) != 0, (bits & 0x100) != 0};
}

bool SameCombine(const Combine& a, const Combine& b)
{
  return a.zero_other == b.zero_other && a.sub_local == b.sub_local && a.mselect == b.mselect &&
         a.reverse == b.reverse && a.add_local == b.add_local && a.add_alpha == b.add_alpha &&
         a.invert == b.invert;
}

// Nothing of the other input, the local added: the local value as it is.
bool GivesLocal(const Combine& c)
{
  return c.zero_other && !c.sub_local && c.add_local && !c.invert;
}

// other x factor (+ local): the factor 0-255 taken as (factor + 1) / 256, as the hardware does.
int Apply(const Combine& c, int other, int local, int local_alpha, int factor)
{
  int v = c.zero_other ? 0 : other;
  if (c.sub_local)
    v -= local;
  if (!c.reverse)
    factor ^= 0xFF;
  v = (v * (factor + 1)) >> 8;
  if (c.add_local)
    v += local;
  else if (c.add_alpha)
    v += local_alpha;
  v = Clamp255(v);
  return c.invert ? v ^ 0xFF : v;
}

uint32_t Expand3(uint32_t v)
{
  return v << 5 | v << 2 | v >> 1;
}
uint32_t Expand4(uint32_t v)
{
  return v << 4 | v;
}
uint32_t Expand5(uint32_t v)
{
  return v << 3 | v >> 2;
}
uint32_t Expand6(uint32_t v)
{
  return v << 2 | v >> 4;
}

constexpr uint32_t TEX_MASK = TEX_UNIT_BYTES - 1;

// The formats the units draw (the rest give a flat colour).
enum TexFormat : uint32_t
{
  FMT_RGB332 = 0,
  FMT_YIQ422 = 1,
  FMT_A8 = 2,
  FMT_I8 = 3,
  FMT_AI44 = 4,
  FMT_ARGB8332 = 8,
  FMT_AYIQ8422 = 9,
  FMT_RGB565 = 10,
  FMT_ARGB1555 = 11,
  FMT_ARGB4444 = 12,
  FMT_AI88 = 13,
};

bool FormatDrawn(uint32_t f)
{
  return f <= FMT_AI44 || (f >= FMT_ARGB8332 && f <= FMT_AI88);
}

// A texture unit's state decoded for drawing.
struct Unit
{
  const uint8_t* mem = nullptr; // the unit's 4 MB
  const uint64_t* spread565 = nullptr;
  const TexUnitState::Ncc* ncc = nullptr;
  uint32_t format = 0, bpp = 1, bpp_shift = 0;
  bool drawn = true, perspective = false, min_bilinear = false, mag_bilinear = false;
  bool clamp_s = false, clamp_t = false;
  float lod_min = 0, lod_max = 8, lod_bias = 0;
  int min_quarters = 0, max_quarters = 32, bias_quarters = 0; // the same, in quarters
  bool lod_in_combine = false; // its combine reads the level of detail itself
  bool s_wider = true;
  uint32_t aspect = 0; // log2 of the long side over the short
  uint32_t base = 0;   // byte address of level 0 (the 256 texel level)
  // Each level's size in texels and its byte address; levels 0-8 (256 to 1 texels).
  struct Level
  {
    uint32_t w, h, address;
    float scale;      // texels of the level per texel of the 256 scale
    uint32_t w_shift; // log2 w
  };
  std::array<Level, 9> levels{};
  Combine color, alpha;
  int detail_max = 0, detail_scale = 0, detail_bias = 0;
  bool only565 = false;     // drawn, 5-6-5 and bilinear at every level
  bool needs_other = false; // its combine reads the unit upstream
  bool decal = false;       // its combine gives its own texel as it is
};

// A texel as 0xAARRGGBB.
constexpr uint32_t Pack(uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
  return a << 24 | r << 16 | g << 8 | b;
}
constexpr uint32_t FLAT_PACKED = Pack(255, 0, 255, 255);

// The texels at `addr[0..n)` as 0xAARRGGBB, in place (the format looked at once).
template <int N> [[gnu::always_inline]] inline void Texels(const Unit& u, uint32_t (&t)[N])
{
  const uint8_t* m = u.mem;
  if (u.bpp == 1)
    for (uint32_t& v : t)
      v = m[v & TEX_MASK];
  else
    for (uint32_t& v : t)
    {
      // Little-endian texels, even addresses: the two bytes as one load.
      uint16_t texel;
      std::memcpy(&texel, m + (v & TEX_MASK & ~1u), sizeof texel);
      v = texel;
    }
  auto ncc = [&](uint32_t v, uint32_t alpha)
  {
    const TexUnitState::Ncc& n = *u.ncc;
    const int y = n.y[v >> 4];
    const auto& i = n.i[v >> 2 & 3];
    const auto& q = n.q[v & 3];
    return Pack(uint32_t(Clamp255(y + i[0] + q[0])), uint32_t(Clamp255(y + i[1] + q[1])),
                uint32_t(Clamp255(y + i[2] + q[2])), alpha);
  };
  switch (u.format)
  {
  case FMT_RGB332:
    for (uint32_t& v : t)
      v = Pack(Expand3(v >> 5 & 7), Expand3(v >> 2 & 7), (v & 3) * 0x55, 255);
    break;
  case FMT_YIQ422:
    for (uint32_t& v : t)
      v = ncc(v, 255);
    break;
  case FMT_A8:
    for (uint32_t& v : t)
      v *= 0x01010101u;
    break;
  case FMT_I8:
    for (uint32_t& v : t)
      v = 0xFF000000u | v * 0x010101u;
    break;
  case FMT_AI44:
    for (uint32_t& v : t)
      v = Expand4(v >> 4) << 24 | Expand4(v & 15) * 0x010101u;
    break;
  case FMT_ARGB8332:
    for (uint32_t& v : t)
      v = Pack(Expand3(v >> 5 & 7), Expand3(v >> 2 & 7), (v & 3) * 0x55, v >> 8);
    break;
  case FMT_AYIQ8422:
    for (uint32_t& v : t)
      v = ncc(v & 0xFF, v >> 8);
    break;
  case FMT_RGB565:
    for (uint32_t& v : t)
      v = Pack(Expand5(v >> 11), Expand6(v >> 5 & 63), Expand5(v & 31), 255);
    break;
  case FMT_ARGB1555:
    for (uint32_t& v : t)
      v = Pack(Expand5(v >> 10 & 31), Expand5(v >> 5 & 31), Expand5(v & 31), v & 0x8000 ? 255 : 0);
    break;
  case FMT_ARGB4444:
    for (uint32_t& v : t)
      v = Pack(Expand4(v >> 8 & 15), Expand4(v >> 4 & 15), Expand4(v & 15), Expand4(v >> 12));
    break;
  case FMT_AI88:
    for (uint32_t& v : t)
      v = (v >> 8) << 24 | (v & 0xFF) * 0x010101u;
    break;
  default:
    for (uint32_t& v : t)
      v = FLAT_PACKED;
    break;
  }
}

// 0xAARRGGBB with each channel in 16 bits of its own.
constexpr uint64_t Spread(uint32_t c)
{
  const uint64_t t = uint64_t(c & 0xFFFF) | uint64_t(c >> 16) << 32;
  return (t | t << 8) & 0x00FF00FF00FF00FFull;
}

// Every 5-6-5 texel spread: the format the engine's textures mostly use, looked up whole.
const uint64_t* Spread565()
{
  static const std::vector<uint64_t> table = []
  {
    std::vector<uint64_t> t(65536);
    for (uint32_t v = 0; v < t.size(); ++v)
      t[v] = Spread(Pack(Expand5(v >> 11), Expand6(v >> 5 & 63), Expand5(v & 31), 255));
    return t;
  }();
  return table.data();
}

Rgba Unpack(uint32_t c)
{
  return {int(c >> 16 & 0xFF), int(c >> 8 & 0xFF), int(c & 0xFF), int(c >> 24)};
}

Unit DecodeUnit(const TexUnitState& s, const uint8_t* mem)
{
  Unit u;
  u.mem = mem;
  u.format = s.mode >> 8 & 0xF;
  u.drawn = FormatDrawn(u.format);
  u.bpp = u.format >= 8 ? 2 : 1;
  u.bpp_shift = u.bpp - 1;
  u.ncc = &s.ncc[s.mode >> 5 & 1];
  u.perspective = s.mode & 1;
  u.min_bilinear = s.mode & 2;
  u.mag_bilinear = s.mode & 4;
  u.clamp_s = s.mode & 0x40;
  u.clamp_t = s.mode & 0x80;
  u.spread565 = Spread565();
  u.only565 = u.drawn && u.format == FMT_RGB565 && u.min_bilinear && u.mag_bilinear;
  u.color = DecodeCombine(s.mode >> 12 & 0x1FF);
  u.alpha = DecodeCombine(s.mode >> 21 & 0x1FF);
  u.needs_other =
      !u.color.zero_other || !u.alpha.zero_other || u.color.mselect == 2 || u.alpha.mselect == 2;
  u.decal = GivesLocal(u.color) && GivesLocal(u.alpha);
  u.lod_in_combine = !u.decal && (u.color.mselect == 4 || u.color.mselect == 5 ||
                                  u.alpha.mselect == 4 || u.alpha.mselect == 5);
  // Levels in quarters; a range outside the chip's 0-8 is clamped.
  u.lod_min = std::min(float(s.lod & 0x3F) / 4, 8.0f);
  u.lod_max = std::min(float(s.lod >> 6 & 0x3F) / 4, 8.0f);
  if (u.lod_max < u.lod_min)
    u.lod_max = u.lod_min;
  u.lod_bias = float(int32_t(s.lod << 14) >> 26) / 4; // bits 12-17, signed
  u.min_quarters = int(std::min(s.lod & 0x3F, 32u));
  u.max_quarters = std::max(int(std::min(s.lod >> 6 & 0x3F, 32u)), u.min_quarters);
  u.bias_quarters = int32_t(s.lod << 14) >> 26;
  u.s_wider = s.lod & (1u << 20);
  u.aspect = s.lod >> 21 & 3;
  u.base = (s.base & 0x7FFFF) * 8;
  uint32_t offset = 0;
  for (uint32_t n = 0; n < u.levels.size(); ++n)
  {
    const uint32_t longer = std::max(256u >> n, 1u), shorter = std::max(longer >> u.aspect, 1u);
    const uint32_t w = u.s_wider ? longer : shorter;
    u.levels[n] = {w, u.s_wider ? shorter : longer, u.base + offset, float(longer) / 256.0f,
                   uint32_t(std::countr_zero(w))};
    offset += longer * shorter * u.bpp;
  }
  u.detail_max = int(s.detail & 0xFF);
  u.detail_bias = int32_t(s.detail << 18) >> 26; // bits 8-13, signed
  u.detail_scale = int(s.detail >> 14 & 7);
  return u;
}

// The level a unit reads and its filter, for a level of detail `lod_raw` before the unit's bias
// and clamps; `lod` is what the clamps leave of it.
struct Pick
{
  uint32_t level;
  bool bilinear;
  float lod;
};
Pick PickLevel(const Unit& u, float lod_raw)
{
  const float lod = std::clamp(lod_raw + u.lod_bias, u.lod_min, u.lod_max);
  return {uint32_t(lod), lod_raw + u.lod_bias <= u.lod_min ? u.mag_bilinear : u.min_bilinear, lod};
}

// The quarters' edges in a float's mantissa, 2^23 (2^(j/4) - 1) for j = 0-4; the top 8 bits of
// a mantissa give its quarter, or 4 where one of those bins has an edge near (within a margin
// far wider than log2f's error and the bias's rounding).
constexpr int32_t QUARTER_EDGES[5] = {0, 1587184, 3474675, 5719293, 1 << 23};
constexpr int32_t QUARTER_MARGIN = 2048;
constexpr std::array<uint8_t, 256> QUARTER_BINS = []
{
  std::array<uint8_t, 256> bins{};
  for (int32_t b = 0; b < 256; ++b)
  {
    const int32_t lo = b << 15, hi = (b + 1) << 15;
    int j = 0;
    while (j < 3 && lo >= QUARTER_EDGES[j + 1])
      j++;
    const bool near =
        lo - QUARTER_EDGES[j] < QUARTER_MARGIN || QUARTER_EDGES[j + 1] - hi <= QUARTER_MARGIN;
    bins[size_t(b)] = uint8_t(near ? 4 : j);
  }
  return bins;
}();
// For each bin, the first bin of the run of bins of its quarter, and the run's length.
struct QuarterRun
{
  uint8_t first, count;
};
constexpr std::array<QuarterRun, 256> QUARTER_RUNS = []
{
  std::array<QuarterRun, 256> runs{};
  for (int b = 0; b < 256;)
  {
    int e = b;
    while (e + 1 < 256 && QUARTER_BINS[size_t(e + 1)] == QUARTER_BINS[size_t(b)])
      e++;
    for (int k = b; k <= e; ++k)
      runs[size_t(k)] = {uint8_t(b), uint8_t(e - b + 1)};
    b = e + 1;
  }
  return runs;
}();

// The level and filter for `rho` texel steps a pixel, from its float's fields rather than
// log2f: the bias and clamps are whole quarters, so only the quarter log2(rho) falls in matters.
// Mantissas near a quarter's edge and odd exponents take the exact path.
[[gnu::always_inline]] inline Pick PickLevelFast(const Unit& u, float rho)
{
  uint32_t bits;
  std::memcpy(&bits, &rho, sizeof bits);
  const int e = int(bits >> 23) - 127; // rho > 0 here, so the sign bit is clear
  const uint32_t m = bits & 0x7FFFFF;
  int j = QUARTER_BINS[m >> 15];
  if (j == 4)
  {
    j = int(m >= uint32_t(QUARTER_EDGES[1])) + int(m >= uint32_t(QUARTER_EDGES[2])) +
        int(m >= uint32_t(QUARTER_EDGES[3]));
    if (int32_t(m) - QUARTER_EDGES[j] < QUARTER_MARGIN ||
        QUARTER_EDGES[j + 1] - int32_t(m) <= QUARTER_MARGIN)
      j = 4;
  }
  if (j == 4 || e < -60 || e > 60 || !(rho > 0.0f) || !std::isfinite(rho)) [[unlikely]]
    return PickLevel(u, rho > 0.0f && std::isfinite(rho) ? std::log2(rho) : 0.0f);
  const int quarter = 4 * e + j + u.bias_quarters;
  if (quarter < u.min_quarters)
    return {uint32_t(u.min_quarters) >> 2, u.mag_bilinear, 0};
  if (quarter >= u.max_quarters)
    return {uint32_t(u.max_quarters) >> 2, u.min_bilinear, 0};
  return {uint32_t(quarter) >> 2, u.min_bilinear, 0};
}

// The last pick, and the bit patterns of rho certain to give it: those of its exponent whose
// mantissa's top 8 bits lie in its run of bins of one quarter, where PickLevelFast reads
// nothing else.
struct PickCache
{
  uint32_t from = 0, size = 0;
  Pick pick{};
};
[[gnu::always_inline]] inline Pick PickLevelCached(const Unit& u, float rho, PickCache& cache)
{
  uint32_t bits;
  std::memcpy(&bits, &rho, sizeof bits);
  if (bits - cache.from < cache.size) [[likely]]
    return cache.pick;
  cache.pick = PickLevelFast(u, rho);
  // The sign and exponent: positive, in the fast path's range.
  const uint32_t biased = bits >> 23, bin = bits >> 15 & 0xFF;
  if (biased >= 127 - 60 && biased <= 127 + 60 && QUARTER_BINS[bin] != 4)
  {
    cache.from = (bits & 0xFF800000u) | uint32_t(QUARTER_RUNS[bin].first) << 15;
    cache.size = uint32_t(QUARTER_RUNS[bin].count) << 15;
  }
  else
    cache.size = 0;
  return cache.pick;
}

// One texture unit's texel for texture coordinates (s, t) on the 256-texel scale, from the
// level picked, spread: blue, green, red and alpha in 16-bit lanes from the bottom. Only565
// for a unit known to read 5-6-5 texels.
template <bool Only565 = false>
[[gnu::always_inline]] inline uint64_t SampleSpreadAt(const Unit& u, const Unit::Level& lv,
                                                      bool bilinear, float s, float t)
{
  if (!Only565 && !u.drawn)
    return Spread(FLAT_PACKED);
  const uint32_t w = lv.w, h = lv.h;
  const float scale = lv.scale;
  auto coord = [](int32_t i, uint32_t size, bool clamp) -> uint32_t
  {
    if (clamp)
      return uint32_t(std::clamp<int32_t>(i, 0, int32_t(size) - 1));
    return uint32_t(i) & (size - 1);
  };
  auto at = [&](uint32_t x, uint32_t y)
  { return lv.address + ((y << lv.w_shift | x) << u.bpp_shift); };
  float fs = s * scale, ft = t * scale;
  // Coordinates far outside any texture wrap to the same texels (and stay finite).
  if (!(std::fabs(fs) < 65536.0f))
    fs = std::isfinite(fs) ? std::fmod(fs, 65536.0f) : 0.0f;
  if (!(std::fabs(ft) < 65536.0f))
    ft = std::isfinite(ft) ? std::fmod(ft, 65536.0f) : 0.0f;
  // Floors of values well within 32 bits.
  auto floor = [](float v)
  {
    const int32_t i = int32_t(v);
    return i - int32_t(float(i) > v);
  };
  if (!Only565 && !bilinear)
  {
    uint32_t one[1] = {at(coord(floor(fs), w, u.clamp_s), coord(floor(ft), h, u.clamp_t))};
    Texels(u, one);
    return Spread(one[0]);
  }
  fs -= 0.5f;
  ft -= 0.5f;
  // The texel is floor(v) and the weight of the next (v - floor(v)) x 256, truncated: both exact
  // in floats, so they are the whole and eighth bits of floor(v x 256). That product is a
  // multiple of 2^-17 below 2^25 (v - 0.5 is exact wherever it is small), so 2^25 added in a
  // double is exact and leaves it positive: its truncation is the floor.
  auto floor256 = [](float v) { return int32_t(double(v) * 256.0 + 0x1p25) - int32_t(1 << 25); };
  const int32_t xf = floor256(fs), yf = floor256(ft);
  const int32_t xi = xf >> 8, yi = yf >> 8;
  const uint32_t fx = uint32_t(xf & 0xFF), fy = uint32_t(yf & 0xFF);
  // Two rows' and two columns' byte offsets, added.
  const uint32_t shift = Only565 ? 1 : u.bpp_shift;
  const uint32_t x0 = coord(xi, w, u.clamp_s) << shift, x1 = coord(xi + 1, w, u.clamp_s) << shift;
  const uint32_t y0 = lv.address + (coord(yi, h, u.clamp_t) << (lv.w_shift + shift));
  const uint32_t y1 = lv.address + (coord(yi + 1, h, u.clamp_t) << (lv.w_shift + shift));
  uint32_t four[4] = {y0 + x0, y0 + x1, y1 + x0, y1 + x1};
  // Four channels of a texel in 16-bit lanes (blue, green, red, alpha from the bottom): a row's
  // two texels weighted by 256 in all are at most 255 x 256 a lane, so they mix in one multiply
  // each; the columns' weights need 32-bit lanes, two channels a word.
  uint64_t spread[4];
  if (Only565 || u.format == FMT_RGB565)
  {
    const uint64_t* table = u.spread565;
    for (int k = 0; k < 4; ++k)
    {
      uint16_t texel;
      std::memcpy(&texel, u.mem + (four[k] & TEX_MASK & ~1u), sizeof texel);
      spread[k] = table[texel];
    }
  }
  else
  {
    Texels(u, four);
    for (int k = 0; k < 4; ++k)
      spread[k] = Spread(four[k]);
  }
  const uint64_t top = spread[0] * (256 - fx) + spread[1] * fx;
  const uint64_t bottom = spread[2] * (256 - fx) + spread[3] * fx;
  constexpr uint64_t WIDE = 0x0000FFFF0000FFFFull, LANES = 0x000000FF000000FFull;
  // Blue and red, then green and alpha.
  const uint64_t br = ((top & WIDE) * (256 - fy) + (bottom & WIDE) * fy) >> 16 & LANES;
  const uint64_t ga = ((top >> 16 & WIDE) * (256 - fy) + (bottom >> 16 & WIDE) * fy) >> 16 & LANES;
  return br | ga << 16;
}

[[gnu::always_inline]] inline uint64_t SampleSpread(const Unit& u, float s, float t,
                                                    const Pick& pick)
{
  return SampleSpreadAt(u, u.levels[pick.level], pick.bilinear, s, t);
}

[[gnu::always_inline]] inline Rgba Sample(const Unit& u, float s, float t, const Pick& pick)
{
  const uint64_t texel = SampleSpread(u, s, t, pick);
  return {int(texel >> 32 & 0xFF), int(texel >> 16 & 0xFF), int(texel & 0xFF), int(texel >> 48)};
}

// A frame-buffer pixel's colour, each 5-bit channel widened to 8, spread as a texel is.
uint64_t Spread555(uint16_t c)
{
  const uint64_t x = uint64_t(c & 0x1F) | uint64_t(c & 0x3E0) << 11 | uint64_t(c & 0x7C00) << 22;
  return (x << 3 | x >> 2) & 0x000000FF00FF00FFull;
}

// A unit's output: its texel combined with the unit upstream's.
Rgba CombineUnit(const Unit& u, const Rgba& local, const Rgba& other, float lod)
{
  if (u.decal)
    return local;
  auto factor = [&](const Combine& c, int channel_local) -> int
  {
    switch (c.mselect)
    {
    case 1:
      return channel_local;
    case 2:
      return other.a;
    case 3:
      return local.a;
    case 4:
    {
      const int f = int(std::floor((float(u.detail_bias) - lod) * float(1 << u.detail_scale)));
      return std::clamp(f, 0, u.detail_max);
    }
    case 5:
      return int((lod - std::floor(lod)) * 255);
    default:
      return 0;
    }
  };
  Rgba out;
  out.r = Apply(u.color, other.r, local.r, local.a, factor(u.color, local.r));
  out.g = Apply(u.color, other.g, local.g, local.a, factor(u.color, local.g));
  out.b = Apply(u.color, other.b, local.b, local.a, factor(u.color, local.b));
  out.a = Apply(u.alpha, other.a, local.a, local.a, factor(u.alpha, local.a));
  return out;
}

// The function's bits pass less (1), equal (2) and greater (4).
bool Compare(uint32_t function, uint32_t value, uint32_t ref)
{
  const uint32_t relation = value < ref ? 1u : value == ref ? 2u : 4u;
  return (function & relation) != 0;
}

// A blend factor (0-255, taken as (f + 1) / 256 except 0) for one channel.
int BlendFactor(uint32_t f, bool dest, int src_c, int src_a, int dst_c, int dst_a, int prefog_c)
{
  switch (f)
  {
  case 0:
    return -1; // zero
  case 1:
    return src_a;
  case 2:
    return dest ? src_c : dst_c;
  case 3:
    return dst_a;
  case 4:
    return 255;
  case 5:
    return 255 - src_a;
  case 6:
    return 255 - (dest ? src_c : dst_c);
  case 7:
    return 255 - dst_a;
  case 15:
    return dest ? prefog_c : std::min(src_a, 255 - dst_a);
  default:
    return -1;
  }
}

int Scale(int v, int f)
{
  return f < 0 ? 0 : (v * (f + 1)) >> 8;
}

struct TexCoord
{
  float s, t, rho;
};

struct PlaneAt
{
  float v, dx;
};
PlaneAt At(const Plane& p, float dx_from_a, float dy_from_a)
{
  return {p.start + p.dx * dx_from_a + p.dy * dy_from_a, p.dx};
}

// Unit n's coordinates on the 256-texel scale at pixel i of a span whose planes start at ps, pt
// and ptw, and the texels of that scale a pixel steps over.
[[gnu::always_inline]] inline TexCoord CoordsAt(const Triangle& tri, const Unit& u, uint32_t n,
                                                const PlaneAt& ps, const PlaneAt& pt,
                                                const PlaneAt& ptw, float i)
{
  float s = ps.v + ps.dx * i, t = pt.v + pt.dx * i;
  const float q = ptw.v + ptw.dx * i;
  float ds_dx = tri.s[n].dx, dt_dx = tri.t[n].dx, ds_dy = tri.s[n].dy, dt_dy = tri.t[n].dy;
  if (u.perspective && q != 0.0f)
  {
    const float rq = 1.0f / q;
    s *= rq;
    t *= rq;
    const float arq = std::fabs(rq);
    if (arq < std::numeric_limits<float>::infinity() && arq > 0.0f) [[likely]]
    {
      // Rounding is monotonic, so the largest product by |rq| is |rq| times the largest.
      const float rho =
          std::max({std::fabs(ds_dx - s * tri.tw[n].dx), std::fabs(dt_dx - t * tri.tw[n].dx),
                    std::fabs(ds_dy - s * tri.tw[n].dy), std::fabs(dt_dy - t * tri.tw[n].dy)}) *
          arq;
      return {s, t, rho};
    }
    ds_dx = (ds_dx - s * tri.tw[n].dx) * rq;
    dt_dx = (dt_dx - t * tri.tw[n].dx) * rq;
    ds_dy = (ds_dy - s * tri.tw[n].dy) * rq;
    dt_dy = (dt_dy - t * tri.tw[n].dy) * rq;
  }
  return {s, t, std::max({std::fabs(ds_dx), std::fabs(dt_dx), std::fabs(ds_dy), std::fabs(dt_dy)})};
}

// The w-buffer's code of a 1/w above 0 and finite, from its bits. With 1/w = q 2^-e, q in
// (0.5, 1], the exponent e and the fraction (1 - q) x 8192 are read from the float's fields: with
// mantissa m and biased exponent x that is e = 126 - x, fraction 4096 - ceil(m / 2048), which for
// m = 0 (q = 1) is the next octave's start: one sum for both. Past 16 octaves (denormals too) it
// saturates; 1/w of 1 or more gives 0 or less, so 0.
[[gnu::always_inline]] inline uint32_t WDepthOfBits(uint32_t bits)
{
  const int32_t code =
      (127 - int32_t(bits >> 23)) * 4096 - int32_t(((bits & 0x7FFFFF) + 2047) >> 11);
  return uint32_t(std::clamp(code, 0, 0xFFFF));
}
} // namespace

uint32_t WDepth(float oow)
{
  if (!(oow < 1.0f))
    return 0; // w of 1 or nearer (NaN too: never drawn anyway)
  if (!(oow > 0.0f))
    return 0xFFFF;
  uint32_t bits;
  std::memcpy(&bits, &oow, sizeof bits);
  return WDepthOfBits(bits);
}

float FogIndexToW(int i)
{
  return float(std::ldexp(1.0, 3 + (i >> 2)) / double(8 - (i & 3)));
}

uint64_t TrianglePixels(const Triangle& tri)
{
  const int64_t area2 = int64_t(tri.x[1] - tri.x[0]) * (tri.y[2] - tri.y[0]) -
                        int64_t(tri.x[2] - tri.x[0]) * (tri.y[1] - tri.y[0]);
  return uint64_t(area2 < 0 ? -area2 : area2) / 512; // 1/16 pixel units, halved
}

uint32_t UndrawnFormat(const RasterState& st)
{
  if (!(st.color_path & (1u << 27)))
    return ~0u;
  // Asked for every triangle: the mode's few fields rather than the whole unit.
  const uint32_t mode0 = st.tmu[0].mode, format0 = mode0 >> 8 & 0xF;
  if (!FormatDrawn(format0))
    return format0;
  const Combine color = DecodeCombine(mode0 >> 12 & 0x1FF),
                alpha = DecodeCombine(mode0 >> 21 & 0x1FF);
  const bool needs_other =
      !color.zero_other || !alpha.zero_other || color.mselect == 2 || alpha.mselect == 2;
  const uint32_t format1 = st.tmu[1].mode >> 8 & 0xF;
  return needs_other && !FormatDrawn(format1) ? format1 : ~0u;
}

namespace
{
// The pipeline's fields, decoded once for the triangles drawn in one state.
struct Pipeline
{
  const RasterState* st;
  uint32_t rgb_select, a_select, a_local_select;
  bool local_color0, local_override;
  Combine ccolor, calpha;
  bool texturing, iterated_rgb;
  bool wbuffer, depth_test, rgb_writes, depth_writes, depth_bias;
  uint32_t depth_func;
  int bias;
  bool alpha_test, blend, over;
  uint32_t alpha_func, alpha_ref, rgb_src, rgb_dst;
  bool fog, fog_add, fog_mult, fog_alpha;
  Rgba c0, c1, fogc;
  Unit units[TEX_UNITS];
  bool use_unit1;
  int64_t clip_x0, clip_x1, clip_y0, clip_y1;
};

void Decode(Pipeline& p, const RasterState& st, const uint8_t* texels)
{
  p.st = &st;
  const uint32_t cp = st.color_path, fbz = st.fbz_mode, am = st.alpha_mode, fm = st.fog_mode;
  p.rgb_select = cp & 3;
  p.a_select = cp >> 2 & 3;
  p.local_color0 = cp & 0x10;
  p.local_override = cp & 0x80;
  p.a_local_select = cp >> 5 & 3;
  p.ccolor = DecodeCombine(cp >> 8 & 0x1FF);
  p.calpha = DecodeCombine(cp >> 17 & 0x1FF);
  p.texturing = cp & (1u << 27);
  // The iterated colour is read as the other input, or as the local one the combine uses.
  p.iterated_rgb =
      p.rgb_select == 0 || ((!p.local_color0 || p.local_override) &&
                            (p.ccolor.sub_local || p.ccolor.add_local || p.ccolor.mselect == 1));
  p.wbuffer = fbz & 0x8;
  p.depth_test = fbz & 0x10;
  p.rgb_writes = fbz & 0x200;
  p.depth_writes = fbz & 0x400;
  p.depth_bias = fbz & 0x10000;
  p.depth_func = fbz >> 5 & 7;
  p.bias = int16_t(st.za_color & 0xFFFF);
  p.alpha_test = am & 1;
  p.blend = am & 0x10;
  p.alpha_func = am >> 1 & 7;
  p.alpha_ref = am >> 24;
  p.rgb_src = am >> 8 & 0xF;
  p.rgb_dst = am >> 12 & 0xF;
  p.over = p.rgb_src == 1 && p.rgb_dst == 5;
  p.fog = fm & 1;
  p.fog_add = fm & 2;
  p.fog_mult = fm & 4;
  p.fog_alpha = fm & 8;
  p.c0 = Unpack(st.color0);
  p.c1 = Unpack(st.color1);
  p.fogc = Unpack(st.fog_color & 0xFFFFFF);
  p.use_unit1 = false;
  if (p.texturing)
  {
    for (uint32_t n = 0; n < TEX_UNITS; ++n)
      p.units[n] = DecodeUnit(st.tmu[n], texels + size_t(n) * TEX_UNIT_BYTES);
    p.use_unit1 = p.units[0].needs_other;
  }
  p.clip_x0 = st.clip_x >> 16 & 0x3FF;
  p.clip_x1 = st.clip_x & 0x3FF;
  p.clip_y0 = st.clip_y >> 16 & 0x3FF;
  p.clip_y1 = st.clip_y & 0x3FF;
}

// How much fog a pixel takes: its iterated alpha, or the table's between the w-depth's entries.
[[gnu::always_inline]] inline int FogFactor(const Pipeline& P, const RasterState& st, int alpha,
                                            uint32_t wdepth)
{
  if (P.fog_alpha)
    return alpha;
  const uint32_t index = wdepth >> 10, frac = wdepth >> 2 & 0xFF;
  const int f0 = st.fog[index], f1 = st.fog[std::min(index + 1, 63u)];
  return f0 + (((f1 - f0) * int(frac)) >> 8);
}

// The last level the plain pixel drew at, that level, and the pick's cache.
struct LevelNow
{
  uint32_t level;
  Unit::Level lv;
  PickCache cache;
};

// The plain pixel, the views' own: one unit giving its texel, the engine's colour path, source
// alpha over one minus it; three channels at a time in 16-bit lanes. No sum can pass 255:
// s (a + 1) / 256 + d (256 - a) / 256 is below 256 for s, d <= 255. With Fog, the fog of
// factor `fog` between the colour path and the blend, a channel at a time (its sums may go
// below 0). Whether it is written.
template <bool Fog = false>
[[gnu::always_inline]] inline bool PlainPixel(const Pipeline& P, const Unit& u, const TexCoord& tc,
                                              int shade, uint32_t depth, uint16_t& color,
                                              uint16_t& depth_word, LevelNow& now, int fog = 0)
{
  // The level is mostly the last pixel's: its texels are fetched without waiting for the
  // level's own sums, which only have to agree.
  const Pick pick = PickLevelCached(u, tc.rho, now.cache);
  if (pick.level != now.level) [[unlikely]]
  {
    now.level = pick.level;
    now.lv = u.levels[pick.level];
  }
  const uint64_t texel = u.only565 ? SampleSpreadAt<true>(u, now.lv, true, tc.s, tc.t)
                                   : SampleSpreadAt(u, now.lv, pick.bilinear, tc.s, tc.t);
  constexpr uint64_t RGB = 0x000000FF00FF00FFull;
  uint64_t c = texel * uint64_t(256 - shade) >> 8 & RGB;
  const int alpha = P.c1.a * (int(texel >> 48) + 1) >> 8;
  if (P.alpha_test && !Compare(P.alpha_func, uint32_t(alpha), P.alpha_ref))
    return false;
  if constexpr (Fog)
  {
    auto fogged = [&](int channel, int fc)
    {
      int v = fc - (P.fog_add ? 0 : channel);
      v = (v * (fog + 1)) >> 8;
      if (!P.fog_mult)
        v += channel;
      return uint64_t(Clamp255(v));
    };
    c = fogged(int(c >> 32 & 0xFF), P.fogc.r) << 32 | fogged(int(c >> 16 & 0xFF), P.fogc.g) << 16 |
        fogged(int(c & 0xFF), P.fogc.b);
  }
  const uint64_t o =
      (c * uint64_t(alpha + 1) >> 8 & RGB) + (Spread555(color) * uint64_t(256 - alpha) >> 8 & RGB);
  if (P.rgb_writes)
    color = uint16_t((o >> 35 & 0x1F) << 10 | (o >> 19 & 0x1F) << 5 | (o >> 3 & 0x1F));
  if (P.depth_writes)
    depth_word = uint16_t(depth);
  return true;
}

// Draws with the texture units used (0, unit 0, both), the blending (0 none, 1 source alpha
// over one minus it, 2 any factors) and the colour path (the engine's, or any) fixed for the
// compiler; the rest of the state is read as it is.
// Views for the views' own state as well: the plain pixel, a w-buffer tested.
template <int Units, int Blend, bool EnginePath, bool Views = false>
uint64_t Draw(const Triangle& tri, const Pipeline& p, const RasterMemory& mem, uint32_t line0,
              uint32_t line1)
{
  // Lines and columns the triangle may touch, within the clip window, the band and memory.
  const int64_t min_y = std::min({tri.y[0], tri.y[1], tri.y[2]});
  const int64_t max_y = std::max({tri.y[0], tri.y[1], tri.y[2]});
  const int64_t y_from = std::max({FloorDiv(min_y, 16), p.clip_y0, int64_t(line0)});
  const int64_t y_to =
      std::min({FloorDiv(max_y, 16) + 1, p.clip_y1, int64_t(line1), int64_t(FB_LINES)});
  if (y_from >= y_to)
    return 0; // most triangles outside a band leave here
  const int64_t min_x = std::min({tri.x[0], tri.x[1], tri.x[2]});
  const int64_t max_x = std::max({tri.x[0], tri.x[1], tri.x[2]});
  const int64_t x_from = std::max(FloorDiv(min_x, 16), p.clip_x0);
  const int64_t x_to = std::min({FloorDiv(max_x, 16) + 1, p.clip_x1, int64_t(FB_WIDTH)});
  if (x_from >= x_to)
    return 0;

  // Edges, oriented so the inside is positive.
  int64_t vx[3] = {tri.x[0], tri.x[1], tri.x[2]}, vy[3] = {tri.y[0], tri.y[1], tri.y[2]};
  const int64_t area2 = (vx[1] - vx[0]) * (vy[2] - vy[0]) - (vx[2] - vx[0]) * (vy[1] - vy[0]);
  if (area2 == 0)
    return 0;
  if (area2 < 0)
  {
    std::swap(vx[1], vx[2]);
    std::swap(vy[1], vy[2]);
  }
  // Each edge's E(x) = dx (cy - py) - dy (16 x + 8 - px) - threshold >= 0 on the line whose
  // centre is cy, written c - k x. The bound it puts on x, floor(c / |k|), is stepped from
  // line to line by whole quotient and remainder, with no division.
  struct Edge
  {
    int64_t c, step; // c on the current line, and what a line adds to it
    int64_t m;       // |k|; 0 for a level edge
    int64_t q, r, step_q, step_r;
    bool upper; // k > 0: the edge bounds x from above
  } edges[3];
  const int64_t cy0 = y_from * 16 + 8;
  for (int i = 0; i < 3; ++i)
  {
    const int j = (i + 1) % 3;
    Edge& e = edges[i];
    const int64_t dx = vx[j] - vx[i], dy = vy[j] - vy[i];
    // Of two triangles sharing an edge, exactly one sees it this way round: it draws the
    // pixels centred on it.
    const int64_t threshold = (dy > 0 || (dy == 0 && dx < 0)) ? 0 : 1;
    e.c = dx * (cy0 - vy[i]) - dy * (8 - vx[i]) - threshold;
    e.step = 16 * dx;
    const int64_t k = 16 * dy;
    e.upper = k > 0;
    e.m = k < 0 ? -k : k;
    if (e.m != 0)
    {
      e.q = FloorDiv(e.c, e.m);
      e.r = e.c - e.q * e.m;
      e.step_q = FloorDiv(e.step, e.m);
      e.step_r = e.step - e.step_q * e.m;
    }
  }

  const Pipeline& P = p;
  const RasterState& st = *p.st;
  const Unit* units = p.units;
  constexpr bool texturing = Units > 0, use_unit1 = Units > 1;
  const bool wbuffer = Views || P.wbuffer, depth_test = Views || P.depth_test;
  const bool depth_bias = P.depth_bias, fog = !Views && P.fog;
  const bool plain = Views || (texturing && units[0].decal && !fog);
  const bool plain_fog = !Views && texturing && units[0].decal && fog;
  uint64_t written = 0;
  LevelNow level{0, units[0].levels[0], {}};            // the plain pixel's last level
  const int32_t views_bias = P.depth_bias ? P.bias : 0; // 0 adds nothing the clamp changes
  const uint32_t views_func = P.depth_func;
  for (int64_t y = y_from; y < y_to; ++y)
  {
    // The span of pixel centres inside all three edges on this line.
    int64_t lo = x_from, hi = x_to - 1;
    for (Edge& e : edges)
    {
      if (e.m == 0)
      {
        if (e.c < 0)
          lo = hi + 1;
        e.c += e.step;
        continue;
      }
      if (e.upper)
        hi = std::min(hi, e.q);
      else
        lo = std::max(lo, -e.q); // x >= c / k, k < 0: ceil
      e.q += e.step_q;
      e.r += e.step_r;
      if (e.r >= e.m)
      {
        e.r -= e.m;
        e.q++;
      }
    }
    if (lo > hi)
      continue;

    const float fy = float(y) + 0.5f - tri.ay, fx0 = float(lo) + 0.5f - tri.ax;
    uint16_t* cline = mem.color + size_t(y) * FB_WIDTH;
    uint16_t* dline = mem.depth + size_t(y) * FB_WIDTH;
    // The next line's pixels are a stride away, past what the cache fetches ahead by itself.
    if (y + 1 < y_to)
    {
      __builtin_prefetch(cline + FB_WIDTH + lo, 1);
      __builtin_prefetch(cline + FB_WIDTH + hi, 1);
      __builtin_prefetch(dline + FB_WIDTH + lo, 1);
      __builtin_prefetch(dline + FB_WIDTH + hi, 1);
    }
    if constexpr (Views)
    {
      // The views' own loop: 1/w's range, the w-buffer's code and its bias in integers on 1/w's
      // fields, the test, then the plain pixel.
      const PlaneAt pw = At(tri.w, fx0, fy), pa = At(tri.a, fx0, fy);
      const PlaneAt ps = At(tri.s[0], fx0, fy), pt = At(tri.t[0], fx0, fy);
      const PlaneAt ptw = At(tri.tw[0], fx0, fy);
      float i = 0.0f;
      for (int64_t x = lo; x <= hi; ++x, i += 1.0f)
      {
        const float oow = pw.v + pw.dx * i;
        uint32_t bits;
        std::memcpy(&bits, &oow, sizeof bits);
        if (bits - 1u >= 0x7F7FFFFFu)
          continue; // 1/w not above 0 and finite: nothing is drawn
        const int32_t code = int32_t(WDepthOfBits(bits));
        const uint32_t depth = uint32_t(std::clamp(code + views_bias, 0, 0xFFFF));
        if (!Compare(views_func, depth, dline[x]))
          continue;
        written += PlainPixel(P, units[0], CoordsAt(tri, units[0], 0, ps, pt, ptw, i),
                              Clamp255f(pa.v + pa.dx * i), depth, cline[x], dline[x], level);
      }
      continue;
    }
    // Only the planes the state reads.
    PlaneAt pr{}, pg{}, pb{}, pz{};
    if (P.iterated_rgb)
    {
      pr = At(tri.r, fx0, fy);
      pg = At(tri.g, fx0, fy);
      pb = At(tri.b, fx0, fy);
    }
    const PlaneAt pa = At(tri.a, fx0, fy), pw = At(tri.w, fx0, fy);
    if (!wbuffer)
      pz = At(tri.z, fx0, fy);
    PlaneAt ps[TEX_UNITS]{}, pt[TEX_UNITS]{}, ptw[TEX_UNITS]{};
    if (texturing)
      for (uint32_t n = 0; n < (use_unit1 ? 2u : 1u); ++n)
      {
        ps[n] = At(tri.s[n], fx0, fy);
        pt[n] = At(tri.t[n], fx0, fy);
        ptw[n] = At(tri.tw[n], fx0, fy);
      }
    auto coords = [&](uint32_t n, float i)
    { return CoordsAt(tri, units[n], n, ps[n], pt[n], ptw[n], i); };
    float i = 0.0f; // x - lo, counted in floats (exact: spans are short)
    for (int64_t x = lo; x <= hi; ++x, i += 1.0f)
    {
      const float oow = pw.v + pw.dx * i;
      if (!(oow > 0.0f && oow < std::numeric_limits<float>::infinity()))
        continue; // 1/w of 0 (or behind the eye, or not finite): nothing is drawn
      // Depth.
      const uint32_t wdepth = wbuffer || (fog && !P.fog_alpha) ? WDepth(oow) : 0;
      int64_t depth;
      if (wbuffer)
        depth = wdepth;
      else
      {
        const float zf = pz.v + pz.dx * i;
        depth = zf >= 65535.0f ? 65535 : zf > 0.0f ? int64_t(zf) : 0;
      }
      if (depth_bias)
        depth = std::clamp<int64_t>(depth + P.bias, 0, 0xFFFF);
      if (depth_test && !Compare(P.depth_func, uint32_t(depth), dline[x]))
        continue;

      // Iterated colour.
      Rgba it{0, 0, 0, Clamp255f(pa.v + pa.dx * i)};
      if (P.iterated_rgb)
      {
        it.r = Clamp255f(pr.v + pr.dx * i);
        it.g = Clamp255f(pg.v + pg.dx * i);
        it.b = Clamp255f(pb.v + pb.dx * i);
      }
      if constexpr (Units == 1 && Blend == 1 && EnginePath)
      {
        if (plain)
        {
          written += PlainPixel(P, units[0], coords(0, i), it.a, uint32_t(depth), cline[x],
                                dline[x], level);
          continue;
        }
        if (plain_fog)
        {
          written += PlainPixel<true>(P, units[0], coords(0, i), it.a, uint32_t(depth), cline[x],
                                      dline[x], level, FogFactor(P, st, it.a, wdepth));
          continue;
        }
      }
      // Texture: unit 1 feeds unit 0, which feeds the colour path.
      Rgba tex;
      if (texturing)
      {
        Rgba upstream;
        for (int n = use_unit1 ? 1 : 0; n >= 0; --n)
        {
          const Unit& u = units[n];
          const auto [s, t, rho] = coords(uint32_t(n), i);
          // 256 texel steps of the scale are one texel of the largest level.
          const Pick pick =
              u.lod_in_combine
                  ? PickLevel(u, rho > 0.0f && std::isfinite(rho) ? std::log2(rho) : 0.0f)
                  : PickLevelFast(u, rho);
          const Rgba local = Sample(u, s, t, pick);
          upstream = u.decal ? local : CombineUnit(u, local, upstream, pick.lod);
        }
        tex = upstream;
      }

      // The colour path.
      Rgba out;
      if constexpr (EnginePath)
      {
        // The texture darkened by the iterated alpha (the shade); the constant alpha scaled by
        // the texture's.
        const int keep = 256 - it.a;
        out = {tex.r * keep >> 8, tex.g * keep >> 8, tex.b * keep >> 8, P.c1.a * (tex.a + 1) >> 8};
      }
      else
      {
        const Rgba other{P.rgb_select == 0   ? it.r
                         : P.rgb_select == 1 ? tex.r
                                             : P.c1.r,
                         P.rgb_select == 0   ? it.g
                         : P.rgb_select == 1 ? tex.g
                                             : P.c1.g,
                         P.rgb_select == 0   ? it.b
                         : P.rgb_select == 1 ? tex.b
                                             : P.c1.b,
                         P.a_select == 0   ? it.a
                         : P.a_select == 1 ? tex.a
                                           : P.c1.a};
        const bool pick_c0 = P.local_override ? (tex.a & 0x80) != 0 : P.local_color0;
        const Rgba& clocal = pick_c0 ? P.c0 : it;
        const int alocal = P.a_local_select == 0   ? it.a
                           : P.a_local_select == 1 ? P.c0.a
                                                   : int(std::min<int64_t>(depth >> 8, 255));
        auto cfactor = [&](int channel_local, int channel_tex) -> int
        {
          switch (P.ccolor.mselect)
          {
          case 1:
            return channel_local;
          case 2:
            return other.a;
          case 3:
            return alocal;
          case 4:
            return tex.a;
          case 5:
            return channel_tex;
          default:
            return 0;
          }
        };
        out.r = Apply(P.ccolor, other.r, clocal.r, alocal, cfactor(clocal.r, tex.r));
        out.g = Apply(P.ccolor, other.g, clocal.g, alocal, cfactor(clocal.g, tex.g));
        out.b = Apply(P.ccolor, other.b, clocal.b, alocal, cfactor(clocal.b, tex.b));
        const int afactor = P.calpha.mselect == 1 || P.calpha.mselect == 3 ? alocal
                            : P.calpha.mselect == 2                        ? other.a
                            : P.calpha.mselect == 4                        ? tex.a
                                                                           : 0;
        out.a = Apply(P.calpha, other.a, alocal, alocal, afactor);
      }

      if (P.alpha_test && !Compare(P.alpha_func, uint32_t(out.a), P.alpha_ref))
        continue;

      const Rgba prefog = out;
      if (fog)
      {
        const int f = FogFactor(P, st, it.a, wdepth);
        auto fogged = [&](int c, int fc)
        {
          int v = fc - (P.fog_add ? 0 : c);
          v = (v * (f + 1)) >> 8;
          if (!P.fog_mult)
            v += c;
          return Clamp255(v);
        };
        out.r = fogged(out.r, P.fogc.r);
        out.g = fogged(out.g, P.fogc.g);
        out.b = fogged(out.b, P.fogc.b);
      }

      const uint16_t dst = cline[x];
      if constexpr (Blend != 0)
      {
        // No alpha plane beside the depth buffer: destination alpha reads as full.
        const int dr = int(Expand5(dst >> 10 & 31)), dg = int(Expand5(dst >> 5 & 31));
        const int db = int(Expand5(dst & 31)), da = 255;
        if constexpr (Blend == 1)
        {
          // The engine's source alpha over one minus it, as the factors below give it.
          const int fs = out.a + 1, fd = 256 - out.a;
          out.r = Clamp255((out.r * fs >> 8) + (dr * fd >> 8));
          out.g = Clamp255((out.g * fs >> 8) + (dg * fd >> 8));
          out.b = Clamp255((out.b * fs >> 8) + (db * fd >> 8));
        }
        else
        {
          auto mix = [&](int s, int d, int pf)
          {
            return Clamp255(Scale(s, BlendFactor(P.rgb_src, false, s, out.a, d, da, pf)) +
                            Scale(d, BlendFactor(P.rgb_dst, true, s, out.a, d, da, pf)));
          };
          out.r = mix(out.r, dr, prefog.r);
          out.g = mix(out.g, dg, prefog.g);
          out.b = mix(out.b, db, prefog.b);
        }
      }
      if (P.rgb_writes)
        cline[x] =
            uint16_t(uint32_t(out.r) >> 3 << 10 | uint32_t(out.g) >> 3 << 5 | uint32_t(out.b) >> 3);
      if (P.depth_writes)
        dline[x] = uint16_t(depth);
      written++;
    }
  }
  return written;
}
} // namespace

uint64_t DrawTriangle(const Triangle& tri, const RasterState& state, const RasterMemory& mem,
                      uint32_t line0, uint32_t line1)
{
  return DrawTriangles(&tri, 1, state, mem, line0, line1);
}

uint64_t DrawTriangles(const Triangle* tris, size_t count, const RasterState& state,
                       const RasterMemory& mem, uint32_t line0, uint32_t line1)
{
  const ChipFpMode fp_mode;
  Pipeline p;
  Decode(p, state, mem.texels);
  const int units = !p.texturing ? 0 : p.use_unit1 ? 2 : 1;
  const int blend = !p.blend ? 0 : p.over ? 1 : 2;
  // The engine's own colour path: the texture times one minus the iterated alpha, and the
  // constant alpha times the texture's.
  const bool engine = p.texturing && p.rgb_select == 1 && p.a_select == 2 &&
                      p.a_local_select == 0 &&
                      SameCombine(p.ccolor, {false, false, 3, false, false, false, false}) &&
                      SameCombine(p.calpha, {false, false, 4, true, false, false, false});
  using Fn =
      uint64_t (*)(const Triangle&, const Pipeline&, const RasterMemory&, uint32_t, uint32_t);
  static constexpr Fn table[3][3][2] = {
      {{Draw<0, 0, false>, Draw<0, 0, false>},
       {Draw<0, 1, false>, Draw<0, 1, false>},
       {Draw<0, 2, false>, Draw<0, 2, false>}},
      {{Draw<1, 0, false>, Draw<1, 0, true>},
       {Draw<1, 1, false>, Draw<1, 1, true>},
       {Draw<1, 2, false>, Draw<1, 2, true>}},
      {{Draw<2, 0, false>, Draw<2, 0, true>},
       {Draw<2, 1, false>, Draw<2, 1, true>},
       {Draw<2, 2, false>, Draw<2, 2, true>}},
  };
  const bool views =
      units == 1 && blend == 1 && engine && p.units[0].decal && !p.fog && p.wbuffer && p.depth_test;
  const Fn draw = views ? Draw<1, 1, true, true> : table[units][blend][engine ? 1 : 0];
  uint64_t written = 0;
  for (size_t n = 0; n < count; ++n)
    written += draw(tris[n], p, mem, line0, line1);
  return written;
}
} // namespace board
