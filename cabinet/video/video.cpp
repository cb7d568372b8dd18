// video.cpp -- the graphics chip's reset and PCI window, the library's open at the one mode,
// the screen clear and the frame wait's drawing, swap and clear.
#include "cabinet/video/video.h"

#include "board/glide/glide.h"
#include "cabinet/kernel/cab_boot.h"
#include "cabinet/kernel/cab_exc.h"
#include "cabinet/kernel/cab_video.h"
#include "cabinet/kernel/cab_word.h"
#include "cabinet/video/txt.h"

namespace
{
constexpr uint32_t PCI_ADDRESS = 0xAC000CF8, PCI_DATA = 0xAC000CFC;
constexpr uint32_t CHIP_VENDOR = 0x121A;
constexpr uint32_t PCI_COMMAND = 1, PCI_BAR0 = 4;
constexpr uint32_t CHIP_BASE = 0x08000000;
constexpr uint32_t BOARD_GFX_ENABLE = 0x8;
constexpr uint32_t BUSY = 0x80;
constexpr uint32_t STATUS_SHOWN = 0x400;
constexpr int IDLE_POLLS = 200000;

bool s_open = false;
bool s_ready = false;

uint32_t PciRead(uint32_t device, uint32_t reg)
{
  cab_io_w32(PCI_ADDRESS, 0x80000000 | device << 11 | reg << 2);
  return cab_io_r32(PCI_DATA);
}

void PciWrite(uint32_t device, uint32_t reg, uint32_t value)
{
  cab_io_w32(PCI_ADDRESS, 0x80000000 | device << 11 | reg << 2);
  cab_io_w32(PCI_DATA, value);
}

void PciSetup()
{
  uint32_t device = 6;
  while (device <= 11 && (PciRead(device, 0) & 0xFFFF) != CHIP_VENDOR)
    device++;
  if (device > 11)
    CabFatal("gfx_reset: no graphics chip on the PCI bus");
  PciWrite(device, PCI_BAR0, 0xFFFFFFFF);
  PciRead(device, PCI_BAR0);
  PciWrite(device, PCI_BAR0, CHIP_BASE);
  const uint32_t command = PciRead(device, PCI_COMMAND);
  (void)command;
  PciWrite(device, PCI_COMMAND, 2);
  PciWrite(device, PCI_BAR0, CHIP_BASE);
  CabDelay(1000);
  PciWrite(device, PCI_COMMAND, 2);
  CabDelay(1000);
  PciWrite(device, PCI_BAR0, CHIP_BASE);
}

// The frame wait's work by the frame mode: the text over the picture, the swap, the clear.
// A clear asked for with a swap waits until the swap has been shown, so it clears the buffer
// the next frame is drawn in rather than the one about to be seen.
bool s_clear_after_swap = false;

// What each colour buffer (by the chip's index) holds from the frame wait in mode 7: cleared,
// then given the text layer of a generation. A screen whose text has not changed then needs
// neither the clear nor the text: the buffer already holds what they would draw. Any drawing
// of others (a lock, a clear, a reset) forgets both, as does a frame in another mode.
struct Held
{
  bool valid;
  bool blank;    // cleared and not drawn since
  uint32_t text; // the text layer's generation drawn
};
Held s_held[2];
uint32_t s_others = 0, s_others_seen = 0;

int BackIndex()
{
  return cab_io_r32(CAB_VIDEO_STATUS) & STATUS_SHOWN ? 0 : 1;
}

void ForgetOnOthers()
{
  if (s_others == s_others_seen)
    return;
  s_others_seen = s_others;
  s_held[0].valid = s_held[1].valid = false;
}

void DrawText(uint32_t mode)
{
  if (mode != 7)
  {
    s_held[0].valid = s_held[1].valid = false;
    txt_draw(TXT_DRAW_FIFO_WAIT);
    s_others_seen = s_others;
    return;
  }
  Held& h = s_held[BackIndex()];
  const uint32_t text = txt_generation();
  if (h.valid && !h.blank && h.text == text)
    return;
  if (h.valid && !h.blank)
    grBufferClear(0, 0, 0); // the clear the swap left undone
  txt_draw(TXT_DRAW_FIFO_WAIT);
  s_others_seen = s_others;
  h.blank = false;
  h.text = text;
}

void FrameGfx(uint32_t mode, uint32_t interval)
{
  ForgetOnOthers();
  if (mode != 7)
    s_held[0].valid = s_held[1].valid = false;
  if ((mode & 1) && txt_overlay_mode())
    DrawText(mode);
  if (mode & 2)
    grBufferSwap(int(interval));
  if (mode & 4)
  {
    if (mode & 2)
      s_clear_after_swap = true;
    else
      grBufferClear(0, 0, 0);
  }
}

void Swapped()
{
  if (!s_clear_after_swap)
    return;
  s_clear_after_swap = false;
  ForgetOnOthers();
  Held& h = s_held[BackIndex()];
  // A buffer holding the current text is left for the next frame to find as it is.
  if (h.valid && !h.blank && h.text == txt_generation())
    return;
  grBufferClear(0, 0, 0);
  h.valid = true;
  h.blank = true;
}
} // namespace

void gfx_reset()
{
  s_others++;
  if (s_open)
  {
    grGlideShutdown();
    s_open = false;
  }
  const uint32_t level = CabIntLevelSet(CAB_LEVEL_OFF);
  CabRegClear(CAB_BOARD_RESET, BOARD_GFX_ENABLE);
  CabDelay(500);
  CabRegSet(CAB_BOARD_RESET, BOARD_GFX_ENABLE);
  PciSetup();
  cab_io_w32(CAB_VSYNC_ACK, 0);
  CabIntLevelSet(level);
}

void gfx_direct()
{
  guColorCombineFunction(GR_COLORCOMBINE_ITRGB);
  grTexCombineFunction(GR_TMU0, GR_TEXTURECOMBINE_ZERO);
}

void gfx_rect(int x0, int y0, int x1, int y1, uint32_t border, uint32_t fill)
{
  auto clamp = [](int v, int hi) { return v < 0 ? 0 : v > hi ? hi : v; };
  if (x0 > x1)
  {
    const int t = x0;
    x0 = x1;
    x1 = t;
  }
  if (y0 > y1)
  {
    const int t = y0;
    y0 = y1;
    y1 = t;
  }
  x0 = clamp(x0, 511);
  x1 = clamp(x1, 511);
  y0 = clamp(y0, 1023);
  y1 = clamp(y1, 1023);
  gfx_direct();
  uint32_t stride;
  uint16_t* lfb = gfx_lock(&stride);
  if (!lfb)
    return;
  const uint16_t b = uint16_t(border & 0x7FFF), f = uint16_t(fill & 0x7FFF);
  for (int y = y0; y <= y1; y++)
  {
    uint16_t* line = lfb + size_t(y) * stride;
    const bool edge = y == y0 || y == y1;
    for (int x = x0; x <= x1; x++)
      line[x] = edge || x == x0 || x == x1 ? b : f;
  }
  gfx_unlock();
}

uint16_t* gfx_lock(uint32_t* stride)
{
  GrLfbInfo info;
  if (!grLfbLock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_555, GR_ORIGIN_LOWER_LEFT,
                 FXFALSE, &info))
    return nullptr;
  s_others++;
  *stride = info.strideInBytes / 2;
  return static_cast<uint16_t*>(info.lfbPtr);
}

void gfx_unlock()
{
  grLfbUnlock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER);
  s_others++;
}

void gfx_wait_idle()
{
  for (int polls = IDLE_POLLS; (cab_io_r32(CAB_VIDEO_STATUS) & BUSY) && polls > 0; polls--)
    CabIdle();
}

void video_clear()
{
  s_others++;
  txt_clear();
  grBufferClear(0, 0, 0);
  grBufferSwap(1);
  gfx_wait_idle();
  grBufferClear(0, 0, 0);
  gfx_wait_idle();
}

void video_init()
{
  s_ready = false;
  gfx_reset();
  GrHwConfiguration hw;
  if (!grSstQueryHardware(&hw))
    CabFatal("main: grSstQueryHardware failed!");
  grSstSelect(0);
  if (!grSstOpen(GR_RESOLUTION_512x384, GR_REFRESH_60Hz, GR_COLORFORMAT_ARGB, GR_ORIGIN_LOWER_LEFT,
                 GR_SMOOTHING_ENABLE, 2))
    CabFatal("main: grSstOpen failed!");
  s_open = true;
  gfx_direct();
  // Nothing drawn here tests depth: the screen's clears leave the depth buffer alone (the
  // game sets its own depth state).
  grDepthMask(FXFALSE);
  txt_fifo_low_reset();
  CabFrameDivSet(1);
  txt_clear();
  txt_overlay(2);
  video_clear();
  txt_palettes_default();
  CabFrameGfxSet(FrameGfx, Swapped);
  CabVideoTimingInit();
  s_ready = true;
  CabFrameWait(10);
}

bool video_ready()
{
  return s_ready;
}
