// d2d_main.cpp -- stand-in of the 2D display layer, drawn through GIF packets on the GS.
#include "port/standin/d2d_main.h"

#include <algorithm>
#include <bit>

#include "console/ee/dma.h"
#include "console/ee/gs_lib.h"

namespace
{
namespace ee = console::ee;
namespace gs = console::hw::gs;

constexpr int PAGES = 512;
constexpr int CLEAR_ROWS = 16;

struct ScreenMode
{
  int width, height, offsetX, offsetY, magnification;
};
ScreenMode s_mode = {640, 448, 0, 0, 4};

D2dSurface s_display;
D2dSurface s_draw;
int s_vramBase = 0;
int s_vramNext = 0;

// 1024 x 16 32-bit zeros: one band of the clear.
alignas(64) uint8_t s_zeros[1024 * CLEAR_ROWS * 4];

// The A+D packet being built.
alignas(64) uint64_t s_packet[2 * 64];
int s_count = 0;

void Ad(uint8_t reg, uint64_t value)
{
  s_packet[2 + 2 * s_count] = value;
  s_packet[3 + 2 * s_count] = reg;
  s_count++;
}

void Send()
{
  gs::GifTagLo lo;
  lo.hex = 0;
  lo.hex = static_cast<uint64_t>(s_count) | 1ull << 15 | 1ull << 60;
  s_packet[0] = lo.hex;
  s_packet[1] = gs::GIF_REG_AD;
  sceGsSyncPath(0, 0);
  ee::DmaSendNormal(ee::DMA_GIF, s_packet, static_cast<uint32_t>(s_count + 1));
  ee::DmaWait(ee::DMA_GIF);
  s_count = 0;
}

int BufferWidth(int width)
{
  return std::max(1, (width + 63) / 64);
}

int SizeCode(int size)
{
  return std::bit_width(static_cast<unsigned>(std::max(size, 1) - 1));
}

int PagesOf(int width, int height, int format)
{
  const int pageHeight = format == gs::PSMCT32 ? 32 : 64;
  return BufferWidth(width) * ((height + pageHeight - 1) / pageHeight);
}

uint64_t Xy(float x, float y)
{
  const auto fx = static_cast<uint64_t>(std::clamp(x, 0.0f, 4095.0f) * 16.0f);
  const auto fy = static_cast<uint64_t>(std::clamp(y, 0.0f, 4095.0f) * 16.0f);
  return fx | fy << 16;
}

uint64_t Rgba(int r, int g, int b, float alpha)
{
  const auto a = static_cast<uint64_t>(std::clamp(alpha, 0.0f, 1.0f) * 128.0f);
  return static_cast<uint64_t>(r & 0xFF) | static_cast<uint64_t>(g & 0xFF) << 8 |
         static_cast<uint64_t>(b & 0xFF) << 16 | a << 24 | 0x3F800000ull << 32;
}

// Drawing into dest: frame, no depth, scissor to the surface, source-over blending.
void Target(const D2dSurface* dest)
{
  Ad(gs::GS_FRAME_1, static_cast<uint64_t>(dest->basePage) |
                         static_cast<uint64_t>(BufferWidth(dest->width)) << 16 |
                         static_cast<uint64_t>(dest->format) << 24);
  Ad(gs::GS_ZBUF_1, 1ull << 32);
  Ad(gs::GS_TEST_1, 1ull << 16 | 1ull << 17);
  Ad(gs::GS_XYOFFSET_1, 0);
  Ad(gs::GS_SCISSOR_1, static_cast<uint64_t>(dest->width - 1) << 16 |
                           static_cast<uint64_t>(dest->height - 1) << 48);
  Ad(gs::GS_ALPHA_1, 0x44); // (Cs - Cd) x As + Cd
}
} // namespace

void d2dInitScreen(int pal)
{
  s_mode = pal ? ScreenMode{512, 512, 20, 20, 5} : ScreenMode{640, 448, 0, 0, 4};
  s_display = {0, s_mode.width, s_mode.height, gs::PSMCT32, 0};
  s_draw = {PagesOf(s_mode.width, s_mode.height, gs::PSMCT32), s_mode.width, s_mode.height,
            gs::PSMCT32, 0};
  s_vramBase = s_draw.basePage + PagesOf(s_draw.width, s_draw.height, gs::PSMCT32);
  s_vramNext = s_vramBase;
  d2dSetDisplay(&s_display);
}

void d2dSetOutput(int on)
{
  ee::GsPrivWrite(gs::GS_PRIV_BASE + gs::GS_PMODE, on ? 0x7F63 : 0x7F60);
}

void d2dClearVram()
{
  ee::GsImageTransfer transfer;
  for (int y = 0; y < 512; y += CLEAR_ROWS)
  {
    sceGsSyncPath(0, 0);
    sceGsSetDefLoadImage(&transfer, 0, 1024 / 64, gs::PSMCT32, 0,
                         static_cast<short>(y), 1024, CLEAR_ROWS);
    sceGsExecLoadImage(&transfer, s_zeros);
  }
  sceGsSyncPath(0, 0);
}

void d2dSetDisplay(const D2dSurface* surface)
{
  const uint64_t dispfb = static_cast<uint64_t>(surface->basePage) |
                          static_cast<uint64_t>(BufferWidth(surface->width)) << 9 |
                          static_cast<uint64_t>(surface->format) << 15;
  const int mag = s_mode.magnification;
  const uint64_t display = static_cast<uint64_t>(636 + s_mode.offsetX * mag) |
                           static_cast<uint64_t>(50 + s_mode.offsetY) << 12 |
                           static_cast<uint64_t>(mag - 1) << 23 |
                           static_cast<uint64_t>(surface->width * mag - 1) << 32 |
                           static_cast<uint64_t>(surface->height - 1) << 44;
  ee::GsPrivWrite(gs::GS_PRIV_BASE + gs::GS_DISPFB1, dispfb);
  ee::GsPrivWrite(gs::GS_PRIV_BASE + gs::GS_DISPFB2, dispfb);
  ee::GsPrivWrite(gs::GS_PRIV_BASE + gs::GS_DISPLAY1, display);
  ee::GsPrivWrite(gs::GS_PRIV_BASE + gs::GS_DISPLAY2, display);
  ee::GsPrivWrite(gs::GS_PRIV_BASE + gs::GS_PMODE, 0x7F23);
}

D2dSurface* d2dGetDisplaySurface()
{
  return &s_display;
}

D2dSurface* d2dGetDrawSurface()
{
  return &s_draw;
}

int d2dAllocSurface(D2dSurface* surface, int width, int height, int depth, int alpha)
{
  const int format = depth == 16 ? gs::PSMCT16S : gs::PSMCT32;
  const int pages = PagesOf(width, height, format);
  if (s_vramNext + pages > PAGES)
    return 0;
  *surface = {s_vramNext, width, height, format, alpha};
  s_vramNext += pages;
  return 1;
}

void d2dResetVram()
{
  s_vramNext = s_vramBase;
}

void d2dUploadImage(const D2dSurface* surface, const void* pixels, int bytesPerPixel)
{
  if (surface->format != gs::PSMCT16S || bytesPerPixel != 2)
    return;
  ee::GsImageTransfer transfer;
  sceGsSyncPath(0, 0);
  sceGsSetDefLoadImage(&transfer, static_cast<short>(surface->basePage * 32),
                       static_cast<short>(BufferWidth(surface->width)), gs::PSMCT16S, 0, 0,
                       static_cast<short>(surface->width), static_cast<short>(surface->height));
  sceGsExecLoadImage(&transfer, pixels);
  sceGsSyncPath(0, 0);
}

namespace
{
void DrawTextured(const D2dSurface* dest, float x, float y, float w, float h,
                  const D2dSurface* source, float sx, float sy, float sw, float sh, float alpha,
                  bool blend)
{
  Target(dest);
  Ad(gs::GS_TEXFLUSH, 0);
  // A 16-bit picture's bit 15 selects its alpha: 0 transparent, 1 opaque; without an alpha
  // channel every pixel is opaque.
  Ad(gs::GS_TEXA, source->alpha ? 0x80ull << 32 : (0x80ull << 32 | 0x80));
  Ad(gs::GS_TEX0_1, static_cast<uint64_t>(source->basePage * 32) |
                        static_cast<uint64_t>(BufferWidth(source->width)) << 14 |
                        static_cast<uint64_t>(source->format) << 20 |
                        static_cast<uint64_t>(SizeCode(source->width)) << 26 |
                        static_cast<uint64_t>(SizeCode(source->height)) << 30 | 1ull << 34);
  Ad(gs::GS_TEX1_1, 0);
  Ad(gs::GS_CLAMP_1, 5);
  // A sprite, textured, with UV coordinates; blended unless it is a copy.
  Ad(gs::GS_PRIM, 6 | 1 << 4 | (blend ? 1 << 6 : 0) | 1 << 8);
  Ad(gs::GS_RGBAQ, Rgba(128, 128, 128, alpha));
  Ad(gs::GS_UV, Xy(sx, sy));
  Ad(gs::GS_XYZ2, Xy(x, y));
  Ad(gs::GS_UV, Xy(sx + sw, sy + sh));
  Ad(gs::GS_XYZ2, Xy(x + w, y + h));
  Send();
}
} // namespace

void d2dDrawSprite(const D2dSurface* dest, float x, float y, float w, float h,
                   const D2dSurface* source, float sx, float sy, float sw, float sh, float alpha)
{
  DrawTextured(dest, x, y, w, h, source, sx, sy, sw, sh, alpha, true);
}

void d2dDrawRect(const D2dSurface* dest, float x, float y, float w, float h, int red, int green,
                 int blue, float alpha)
{
  Target(dest);
  Ad(gs::GS_PRIM, 6 | 1 << 6); // sprite, blended
  Ad(gs::GS_RGBAQ, Rgba(red, green, blue, alpha));
  Ad(gs::GS_XYZ2, Xy(x, y));
  Ad(gs::GS_XYZ2, Xy(x + w, y + h));
  Send();
}

void d2dPresent(int vsync)
{
  if (vsync)
    sceGsSyncV(0);
  DrawTextured(&s_display, 0, 0, static_cast<float>(s_display.width),
               static_cast<float>(s_display.height), &s_draw, 0, 0,
               static_cast<float>(s_draw.width), static_cast<float>(s_draw.height), 1.0f, false);
}
