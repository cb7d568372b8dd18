// GspView.cpp -- the graphics program's trigonometry, its view parameters and horizon, and the
// sheared column copy that draws the horizon's strips.
#include "voruzid/ClassicBoard/include/GspView.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "voruzid/ClassicBoard/include/Board.h"
#include "voruzid/ClassicBoard/include/Gsp.h"
#include "voruzid/ClassicBoard/include/GspDraw.h"

namespace
{
int32_t& B(int r)
{
  return reinterpret_cast<int32_t*>(BoardGspBFile())[r];
}

// 257 entries rather than 256, so that interpolation in the last interval can still read entry i +
// 1.
template <typename F> std::array<int16_t, 257> Table(F f)
{
  std::array<int16_t, 257> t{};
  for (int i = 0; i < 257; i++)
    t[i] = static_cast<int16_t>(std::lround(f(i)));
  return t;
}
// 256 steps cover a quarter turn, with 16384 standing for 1.0.
const std::array<int16_t, 257>& Sine()
{
  static const auto t = Table([](int i) { return std::sin(i * M_PI / 512.0) * 16384.0; });
  return t;
}
// Entry 256 is the arctangent of 1, which is 8192 or 0x2000, an eighth of a turn.
const std::array<int16_t, 257>& Atan()
{
  static const auto t = Table([](int i) { return std::atan(i / 256.0) * 32768.0 / M_PI; });
  return t;
}

// Quarter sine for 0..0x4000.
int32_t QuarterSine(uint32_t a)
{
  const auto& t = Sine();
  // From 0x4000 on, entry i + 1 would lie past the table, so the peak is returned directly.
  if (a >= 0x4000)
    return t[256];
  // The upper bits pick the entry and the lower six interpolate: 0x2000 gives entry 128 with no
  // remainder, 11585.
  const uint32_t i = a >> 6, f = a & 63;
  return t[i] + (t[i + 1] - t[i]) * static_cast<int32_t>(f) / 64;
}

// Arctangent of a ratio (32768 = 1.0) in units of 0x2000 an eighth of a turn.
int32_t AtanRatio(int64_t r)
{
  if (r >= 0x8000)
    return 0x2000;
  const auto& t = Atan();
  const int64_t i = r >> 7, f = r & 127;
  return static_cast<int32_t>(t[i] + (t[i + 1] - t[i]) * f / 128);
}
// The first quadrant, p and q not negative.
int32_t AtanQuadrant(int64_t p, int64_t q)
{
  // The angle of (p, q) measured from the p axis. Dividing the smaller by the larger keeps the
  // ratio within the table and the divisor above zero. For p = 1, q = 2 the ratio 0.5 gives 4836,
  // and 0x4000 - 4836 = 11548, about 63 degrees.
  if (p == 0 && q == 0)
    return 0;
  if (q < p)
    return AtanRatio(q * 32768 / p);
  return 0x4000 - AtanRatio(p * 32768 / q);
}

int32_t V(const uint8_t* block, int k)
{
  return static_cast<int16_t>(block[k] | block[k + 1] << 8);
}
uint32_t V32(const uint8_t* block, int k)
{
  // The top byte is widened to unsigned before its shift, so a set bit 7 cannot overflow a signed
  // int.
  return static_cast<uint32_t>(block[k] | block[k + 1] << 8 | block[k + 2] << 16) |
         static_cast<uint32_t>(block[k + 3]) << 24;
}
} // namespace

const int16_t* GspSineTable()
{
  return Sine().data();
}
const int16_t* GspAtanTable()
{
  return Atan().data();
}

// Folds each quadrant back onto the quarter table. 65536 units make a turn and higher bits are
// dropped, so callers may pass sums that have wrapped.
int16_t GspSin(uint32_t angle)
{
  const uint32_t a = angle & 0xFFFF;
  switch (a & 0xC000)
  {
  case 0x0000:
    return static_cast<int16_t>(QuarterSine(a));
  case 0x4000:
    return static_cast<int16_t>(QuarterSine(0x8000 - a));
  case 0x8000:
    return static_cast<int16_t>(-QuarterSine(a - 0x8000));
  default:
    return static_cast<int16_t>(-QuarterSine(0x10000 - a));
  }
}

int16_t GspCos(uint32_t angle)
{
  return GspSin(angle + 0x4000);
}

// Full-circle angle of (x, y), 65536 units a turn: (0, -1) gives 0xC000, and (0, 0) gives 0. The
// 64-bit copies let even the lowest 32-bit value be negated.
uint16_t GspAtan2(int32_t x, int32_t y)
{
  const int64_t px = x, py = y;
  int32_t r = 0;
  if (px >= 0 && py >= 0)
    r = AtanQuadrant(px, py);
  else if (px >= 0)
    r = -AtanQuadrant(px, -py);
  else if (py >= 0)
    r = 0x8000 - AtanQuadrant(-px, py);
  else
    r = AtanQuadrant(-px, -py) + 0x8000;
  return static_cast<uint16_t>(r);
}

// Takes the whole block from the cursor and stores each word low byte first, the order in which V,
// V32 and the panel's Param read it.
void GspLoadViewBlock(GspCursor& cursor)
{
  for (size_t i = 0; i < sizeof g_gsp.viewBlock; i += 2)
  {
    const uint16_t w = cursor.Read16();
    g_gsp.viewBlock[i] = static_cast<uint8_t>(w);
    g_gsp.viewBlock[i + 1] = static_cast<uint8_t>(w >> 8);
  }
}

// Returns 1 with both points set, or 0 with them untouched. With 16384 as 1.0, words 0 and 0x10 at
// 16384 and the others zero give p0.x = 512 and p1.x = -512. The products outgrow 32 bits.
int GspVectorLength(GspPoint& p0, GspPoint& p1, const uint8_t* block)
{
  const int64_t v0 = V(block, 0), v2 = V(block, 2), v4 = V(block, 4), vc = V(block, 0x0C),
                ve = V(block, 0x0E), v10 = V(block, 0x10);
  if (vc == 0 && v10 == 0)
    return 0;
  const int64_t l = (v10 * v10 + v4 * v4) / 16384;
  // l is a squared length, so anything under one half is rejected, which also keeps the divisions
  // by l away from zero.
  if (l < 8192)
    return 0;
  const int64_t c4 = l * v4 / 16384, c10 = l * v10 / 16384;
  const int64_t a1 = v10 - c4, a2 = v4 + c10, b1 = v10 + c4, b2 = v4 - c10;
  p0.x = static_cast<int32_t>((a1 * vc + a2 * v0) / 16384 * 512 / l);
  p0.y = static_cast<int32_t>((a1 * ve + a2 * v2) / 16384 * 512 / l);
  p1.x = static_cast<int32_t>((b1 * vc + b2 * v0) / 16384 * 512 / l);
  p1.y = static_cast<int32_t>((b1 * ve + b2 * v2) / 16384 * 512 / l);
  return 1;
}

// Derives the frame's outputs from the view block, so GspLoadViewBlock must run first. A
// horizonMiddle of -1 tells GspDrawHorizon to draw no strips.
void GspSetViewParams()
{
  const uint8_t* v = g_gsp.viewBlock;
  GspViewOutputs& o = g_gsp.view;
  o.flags = static_cast<uint16_t>(V(v, 0x28));
  o.background = static_cast<uint16_t>(V(v, 0x2C));
  o.listWords[0] = static_cast<uint16_t>(V(v, 0x2A));
  o.listWords[1] = static_cast<uint16_t>(V(v, 0x1C));
  o.panelOffsetSource = static_cast<uint16_t>(std::clamp(V(v, 0x16), -255, 114));
  o.panelParamSource = static_cast<uint16_t>(V(v, 0x18));
  GspPoint p0{}, p1{};
  if (!GspVectorLength(p0, p1, v))
  {
    o.background = static_cast<uint16_t>(V(v, 0x0A) < 0 ? V(v, 0x2E) : V(v, 0x2C));
    o.horizonMiddle = -1;
    o.horizonPending = 0;
    return;
  }
  const int64_t d = static_cast<int64_t>(p0.x) - p1.x;
  // Also keeps the slope's divisor positive.
  if (d < 400)
  {
    o.horizonMiddle = -1;
    return;
  }
  // The rise over 256 columns. Points (512, 64) and (-512, -64) give d = 1024, q = 32 and mid = 0,
  // hence heights 226 and 290 around a middle of 256.
  const int64_t q = (static_cast<int64_t>(p0.y) - p1.y) * 256 / d;
  const int64_t mid = (static_cast<int64_t>(p0.y) + p1.y) >> 1;
  o.horizonMiddle = static_cast<int32_t>(256 - mid);
  o.height1 = static_cast<int32_t>(258 - mid - q);
  o.height2 = static_cast<int32_t>(258 - mid + q);
  o.angle = GspAtan2(V(v, 0x10), V(v, 4));
  // A turn maps to 3584 = 7 x 512, one span per strip: angle 0x4000 gives phase 2688.
  o.phase = static_cast<int32_t>((static_cast<uint32_t>(-o.angle) & 0xFFFF) * 896 >> 14);
  if (V(v, 8) < 0 || std::abs(static_cast<int64_t>(o.height1) - o.height2) > 256)
    o.horizonMiddle = -1;
  o.horizonPending = 0;
}

void GspDrawHorizon()
{
  GspViewOutputs& o = g_gsp.view;
  const int k = o.phase >> 9;
  // The range check on k keeps the address lookup to the seven strips.
  if (o.horizonMiddle != -1 && k >= 0 && k < 7)
  {
    const auto strip = [&](int n, int x)
    {
      const uint32_t address = V32(g_gsp.viewBlock, 0xA8 + 4 * n);
      GspCursor c = GspRamCursor(address);
      const int w = c.Read16();
      GspDrawStrip(address, x, o.height2 - w, o.height1 - w);
    };
    // Phase 2688 puts strip 5 at x = 128 and strip 6 at x = -384, which fills the columns to its
    // left. Strip 0 follows strip 6.
    strip(k, o.phase - 512 * k);
    strip(k + 1 == 7 ? 0 : k + 1, o.phase - 512 * (k + 1));
  }
  o.horizonMiddleCopy = static_cast<int16_t>(o.horizonMiddle);
  o.phaseCopy = o.phase;
}

// Spreads the strip's h columns over the rows from a to b, one row a step, so the picture slants.
// For h = 512, a = 290 and b = 226 there are 65 steps of about 7.9 columns.
void GspDrawStrip(uint32_t address, int x, int a, int b)
{
  if (address == 0)
    return;
  GspCursor c = GspRamCursor(address);
  const int w = c.Read16(), h = c.Read16();
  if (w == 0 || h == 0 || w > 1024 || h > 1024)
    return;
  const int64_t n = std::abs(static_cast<int64_t>(b) - a) + 1;
  const int count = static_cast<int>(std::min<int64_t>(n, 0x10000));
  GspSelectByteView();
  B(GSP_SPTCH) = h * 8;
  GspBlitShearedColumns(count, static_cast<int32_t>(static_cast<uint32_t>(x) << 16),
                        static_cast<int32_t>((static_cast<int64_t>(h) << 16) / n), x, w,
                        address + 0x60, static_cast<int32_t>(static_cast<uint32_t>(a) << 16),
                        b >= a ? 0x10000 : -0x10000);
  GspSelectBitView();
}

// Multiplies the current pitch, so each call needs a GspSelectBitView before the next one; two in
// a row would scale it by 64.
void GspSelectByteView()
{
  g_gsp.io[GSP_PSIZE] = 8;
  B(GSP_DPTCH) = static_cast<int32_t>(static_cast<uint32_t>(B(GSP_DPTCH)) * 8);
}

// Rows are 16-bit: more than 0x10000 steps would only go over the same rows again.
void GspBlitShearedColumns(int count, int32_t x, int32_t step, int column, int height,
                           uint32_t source, int32_t y, int32_t direction)
{
  count = std::clamp(count, 1, 0x10000);
  uint32_t ux = static_cast<uint32_t>(x), uy = static_cast<uint32_t>(y);
  for (int i = 0; i < count; i++)
  {
    // The fraction stays in ux, so pieces join without gaps: a step of 7.9 columns from 0 ends at
    // 7, then 15.
    ux += static_cast<uint32_t>(step);
    const int xnew = static_cast<int32_t>(ux) >> 16;
    // Pieces that end left of column 0 or start at 512 or beyond are not drawn.
    if (xnew >= 0 && column < 512)
    {
      B(GSP_DYDX) = static_cast<int32_t>(static_cast<uint32_t>(height) << 16 |
                                         (static_cast<uint32_t>(xnew - column) & 0xFFFF));
      B(GSP_DADDR) =
          static_cast<int32_t>((uy & 0xFFFF0000u) | (static_cast<uint32_t>(column) & 0xFFFF));
      B(GSP_SADDR) = static_cast<int32_t>(source);
      GspPixBlt(0);
    }
    uy += static_cast<uint32_t>(direction);
    // Advances for undrawn pieces too, so the source stays in step with the column.
    source += static_cast<uint32_t>(xnew - column) * 8u;
    column = xnew;
  }
}

// Sets the pitch to the fixed 0x200 of GspSetupDrawEnv instead of restoring the earlier value.
void GspSelectBitView()
{
  g_gsp.io[GSP_PSIZE] = 1;
  B(GSP_DPTCH) = 0x200;
}
