// d2d_main.cpp -- the 2D layer: frame buffers, display programming, output switch and the blit.
#include "port/d2d_main.h"

#include <cstdio>
#include <cstdlib>

#include "console/ee/dma.h"
#include "console/ee/gs_lib.h"
#include "console/ee/kernel.h"
#include "console/hw/gs_regs.h"
#include "port/d2d_mem.h"
#include "port/ps2Helper.h"

namespace
{
namespace ee = console::ee;
namespace gs = console::hw::gs;

void D2dAssert(bool ok, int line)
{
  d2dCheck(ok, "d2d_main", line);
}

struct ScreenMode
{
  int width = 640;
  int height = 448;
  int offset = 0;
  int magnification = 4;
};

ScreenMode s_mode;
D2dSurface s_display;
D2dSurface s_draw;

// Room for a DMA cnt tag, the GIF tag, twenty A+D settings and the end tag.
constexpr int PACKET_QWC = 24;
alignas(64) uint64_t s_packet[PACKET_QWC * 2];

class BlitPacket
{
public:
  BlitPacket() : m_q(s_packet + 4) {}
  void Ad(uint8_t reg, uint64_t value)
  {
    m_q[0] = value;
    m_q[1] = reg;
    m_q += 2;
  }
  // Closes the GIF tag and the cnt tag, appends the end tag, sends and waits for the GS.
  void Send()
  {
    const uint64_t n = static_cast<uint64_t>(m_q - (s_packet + 4)) / 2;
    s_packet[0] = (n + 1) | uint64_t{ee::TAG_CNT} << 28;
    s_packet[1] = 0;
    s_packet[2] = n | 0x8000 | uint64_t{1} << 60;
    s_packet[3] = gs::GIF_REG_AD;
    m_q[0] = uint64_t{ee::TAG_END} << 28;
    m_q[1] = 0;
    FlushCache(0);
    ee::DmaSendChain(ee::DMA_GIF, s_packet);
    sceGsSyncPath(0, 0);
  }

private:
  uint64_t* m_q;
};

int Log2Ceil(int size)
{
  int e = 0;
  while ((1 << e) < size)
    e++;
  return e;
}

// Positions may fall between pixels (zooms); the GS takes them in 12.4 fixed point.
uint64_t Xyz(float x, float y)
{
  const uint64_t gx =
      static_cast<uint64_t>(static_cast<int>((2048 - s_mode.width / 2 + x) * 16)) & 0xFFFF;
  const uint64_t gy =
      static_cast<uint64_t>(static_cast<int>((2048 - s_mode.height / 2 + y) * 16)) & 0xFFFF;
  return gx | gy << 16 | uint64_t{0xFFFF} << 32;
}

uint64_t Uv(float u, float v)
{
  const auto fixed = [](float f)
  { return static_cast<uint64_t>(static_cast<int>(f * 16) + 8) & 0x3FFF; };
  return fixed(u) | fixed(v) << 16;
}

void SetFrameBuffers(int draw_depth, int draw_height)
{
  const int next = d2dInitSurface(&s_display, 0, s_mode.width, s_mode.height, 16);
  d2dSetVramBase(d2dInitSurface(&s_draw, next, s_mode.width, draw_height, draw_depth));
}
} // namespace

void d2dInitScreen(int pal)
{
  s_mode = pal ? ScreenMode{512, 512, 20, 5} : ScreenMode{640, 448, 0, 4};
  d2dInitBuffersDefault();
}

void d2dInitBuffersDefault()
{
  const int next = d2dInitSurface(&s_display, 0, 640, 448, 16);
  d2dSetVramBase(d2dInitSurface(&s_draw, next, 640, 480, 16));
  d2dInitSurface(&s_display, 0, s_mode.width, s_mode.height, 16);
  d2dSetDisplay(&s_display);
}

void d2dInitBuffers16()
{
  SetFrameBuffers(32, s_mode.height);
  d2dSetDisplay(&s_display);
}

#if PORT_PROGRAM == PORT_PROGRAM_KESH
void d2dInitBuffers16(int drawDepth)
{
  SetFrameBuffers(drawDepth, s_mode.height);
  d2dSetDisplay(&s_display);
}
#endif

void d2dInitBuffers32()
{
  const int next = d2dInitSurface(&s_display, 0, s_mode.width, s_mode.height, 32);
  d2dSetVramBase(d2dInitSurface(&s_draw, next, s_mode.width, s_mode.height, 32));
  d2dSetDisplay(&s_display);
}

void d2dSetDisplay(const D2dSurface* surface)
{
  const uint64_t dispfb = static_cast<uint64_t>(surface->base) |
                          static_cast<uint64_t>(surface->bufferWidth) << 9 |
                          static_cast<uint64_t>(surface->format) << 15;
  ee::GsPrivWrite(gs::GS_PRIV_BASE + gs::GS_DISPFB1, dispfb);
  ee::GsPrivWrite(gs::GS_PRIV_BASE + gs::GS_DISPFB2, dispfb);
  ee::GsPrivWrite(gs::GS_PRIV_BASE + gs::GS_PMODE, 0x7F23);
  const int mag = s_mode.magnification;
  auto display = [&](int y)
  {
    return static_cast<uint64_t>(636 + s_mode.offset) | static_cast<uint64_t>(y) << 12 |
           static_cast<uint64_t>(mag - 1) << 23 |
           static_cast<uint64_t>(surface->width * mag - 1) << 32 |
           static_cast<uint64_t>(surface->height - 1) << 44;
  };
  ee::GsPrivWrite(gs::GS_PRIV_BASE + gs::GS_DISPLAY2, display(50 + s_mode.offset));
  ee::GsPrivWrite(gs::GS_PRIV_BASE + gs::GS_DISPLAY1, display(51 + s_mode.offset));
  ee::GsPrivWrite(gs::GS_PRIV_BASE + gs::GS_EXTWRITE, 0);
  ee::GsPrivWrite(gs::GS_PRIV_BASE + gs::GS_BGCOLOR, 0);
  ee::GsPrivWrite(gs::GS_PRIV_BASE + gs::GS_SMODE2, 1);
}

void d2dSetOutput(int on)
{
  ee::GsPrivWrite(gs::GS_PRIV_BASE + gs::GS_PMODE, on ? 0x7F63 : 0x7F60);
}

void d2dEnableOutput(int on)
{
  d2dSetOutput(on);
}

D2dSurface* d2dGetDisplaySurface()
{
  return &s_display;
}

D2dSurface* d2dGetDrawSurface()
{
  return &s_draw;
}

int d2dScreenWidth()
{
  return s_mode.width;
}

int d2dScreenHeight()
{
  return s_mode.height;
}

void d2dDrawSprite(const D2dSurface* dest, float x, float y, float w, float h,
                   const D2dSurface* source, float sx, float sy, float sw, float sh,
                   const D2dDrawParams* params)
{
  D2dAssert((reinterpret_cast<uintptr_t>(s_packet) & 63) == 0, __LINE__);
  const bool textured = params->textured && source;
  const bool blend = params->blend != 0;
  BlitPacket p;
  // 1-5. Destination, depth, window origin, scissor, tests off.
  p.Ad(gs::GS_FRAME_1, static_cast<uint64_t>(dest->base) |
                           static_cast<uint64_t>(dest->bufferWidth) << 16 |
                           static_cast<uint64_t>(dest->format) << 24);
  p.Ad(gs::GS_ZBUF_1, uint64_t{gs::PSMZ24} << 24 | uint64_t{1} << 32);
  p.Ad(gs::GS_XYOFFSET_1, static_cast<uint64_t>((4096 - s_mode.width) / 2 * 16) |
                              static_cast<uint64_t>((4096 - s_mode.height) / 2 * 16) << 32);
  p.Ad(gs::GS_SCISSOR_1, static_cast<uint64_t>(dest->width - 1) << 16 |
                             static_cast<uint64_t>(dest->height - 1) << 48);
  p.Ad(gs::GS_TEST_1, 0x20002);
  // 6. Clamp to the source, or the destination when flat.
  const D2dSurface* clamp_to = textured ? source : dest;
  p.Ad(gs::GS_CLAMP_1, 5 | static_cast<uint64_t>(clamp_to->width - 1) << 14 |
                           static_cast<uint64_t>(clamp_to->height - 1) << 34);
  // 7. Dither a 32-bit source into a 16-bit destination.
  if (source && dest->depth == 16 && source->depth == 32)
  {
    p.Ad(gs::GS_DTHE, 1);
    p.Ad(gs::GS_DIMX, 0x51620635ull | 0x73402417ull << 32);
  }
  else
  {
    p.Ad(gs::GS_DTHE, 0);
  }
  // 8-10.
  p.Ad(gs::GS_ALPHA_1, 0x44);
  p.Ad(gs::GS_TEXA, uint64_t{0x80} << 32);
  p.Ad(gs::GS_TEX1_1, 0x60);
  // 11.
  if (textured)
    p.Ad(gs::GS_TEX0_1, static_cast<uint64_t>(source->base) * 32 |
                            static_cast<uint64_t>(source->bufferWidth) << 14 |
                            static_cast<uint64_t>(source->format) << 20 |
                            static_cast<uint64_t>(Log2Ceil(source->width)) << 26 |
                            static_cast<uint64_t>(Log2Ceil(source->height)) << 30 |
                            static_cast<uint64_t>(params->useSourceAlpha ? 1 : 0) << 34 |
                            static_cast<uint64_t>(blend ? 0 : 1) << 35);
  // 12-14.
  p.Ad(gs::GS_PRMODECONT, 1);
  p.Ad(gs::GS_COLCLAMP, 1);
  p.Ad(gs::GS_PRIM, 6 | (textured ? 0x10 : 0) | (blend ? 0x40 : 0) | 0x100);
  const bool colour = params->useColour != 0;
  p.Ad(gs::GS_RGBAQ, static_cast<uint64_t>(colour ? params->red & 0xFF : 128) |
                         static_cast<uint64_t>(colour ? params->green & 0xFF : 128) << 8 |
                         static_cast<uint64_t>(colour ? params->blue & 0xFF : 128) << 16 |
                         static_cast<uint64_t>(params->alpha & 0xFF) << 24);
  // 15, 16. Texel centres and the two corners.
  p.Ad(gs::GS_UV, textured ? Uv(sx, sy) : Uv(x, y));
  p.Ad(gs::GS_XYZ2, Xyz(x, y));
  p.Ad(gs::GS_UV, textured ? Uv(sx + sw, sy + sh) : Uv(x + w, y + h));
  p.Ad(gs::GS_XYZ2, Xyz(x + w, y + h));
  p.Send();
}

void d2dFillRect(const D2dSurface* dest, float x, float y, float w, float h, int red, int green,
                 int blue, float alpha)
{
  const D2dDrawParams params{red, green, blue, static_cast<int32_t>(128 * alpha), 0, 1, 0, 1};
  d2dDrawSprite(dest, x, y, w, h, nullptr, 0, 0, 0, 0, &params);
}

void d2dFillDrawRect(float x, float y, float w, float h, int red, int green, int blue, float alpha)
{
  d2dFillRect(&s_draw, x, y, w, h, red, green, blue, alpha);
}

void d2dDrawSubRectAlpha(const D2dSurface* source, float sx, float sy, float sw, float sh, float x,
                         float y, float w, float h, float alpha)
{
  const D2dDrawParams params{
      128, 128, 128, static_cast<int32_t>(128 * alpha), 1, 1, source->alpha ? 1 : 0, 0};
  d2dDrawSprite(&s_draw, x, y, w, h, source, sx, sy, sw, sh, &params);
}

void d2dDrawAlpha(const D2dSurface* source, float x, float y, float w, float h, float alpha)
{
  d2dDrawSubRectAlpha(source, 0, 0, source->width, source->height, x, y, w, h, alpha);
}

void d2dDraw(const D2dSurface* dest, const D2dSurface* source, float sx, float sy, float sw,
             float sh)
{
  const D2dDrawParams params{128, 128, 128, 128, 1, 0, 0, 0};
  d2dDrawSprite(dest, 0, 0, dest->width, dest->height, source, sx, sy, sw, sh, &params);
}

void d2dPresent(int waitVSync)
{
  if (waitVSync)
    sceGsSyncV(0);
  d2dDraw(&s_display, &s_draw, 0, 0, s_draw.width, s_draw.height);
}

bool d2dPresentArea(int x, int y, int w, int h)
{
  if (s_draw.width != s_display.width || s_draw.height != s_display.height)
    return false;
  // Texel centres step 16 a pixel from the rectangle's corner, as they do from the screen's.
  const D2dDrawParams params{128, 128, 128, 128, 1, 0, 0, 0};
  const auto fx = static_cast<float>(x), fy = static_cast<float>(y);
  const auto fw = static_cast<float>(w), fh = static_cast<float>(h);
  d2dDrawSprite(&s_display, fx, fy, fw, fh, &s_draw, fx, fy, fw, fh, &params);
  return true;
}

void d2dCheck(bool ok, const char* module, int line)
{
#ifdef NDEBUG
  (void)ok;
  (void)module;
  (void)line;
#else
  if (ok)
    return;
  std::printf("d2dAssert Failed: %s[%d]\n", module, line);
  char why[96];
  std::snprintf(why, sizeof why, "a check of %s failed (line %d)", module, line);
  ps2Stop(why);
#endif
}
