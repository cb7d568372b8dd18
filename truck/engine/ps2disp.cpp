// ps2disp.cpp -- the truck racer's GS frame (see ps2disp.h).
#include "truck/engine/ps2disp.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "car/portglue/screensize.h"
#include "console/ee/dma.h"
#include "console/ee/fileio.h"
#include "console/ee/gs_lib.h"
#include "console/ee/heap.h"
#include "console/ee/kernel.h"
#include "console/ee/vif.h"
#include "console/hw/gs_regs.h"
#include "port/d2d_main.h"
#include "port/d2d_mem.h"
#include "port/dmaPkt.h"
#include "port/ps2Helper.h"
#include "port/ps2LoadEffect.h"
#include "port/texture.h"
#include "truck/engine/flow.h"
#include "truck/engine/fog.h"
#include "truck/engine/ps2draw.h"
#include "truck/engine/view.h"
#include "truck/engine/vu1prog.h"

// Runs the GS side of the frame: it lays out video memory, opens the packet with the drawing
// registers and cleared buffers, and paces the flip by the field count. ps2disp_Init opens the
// first frame; ps2disp_EndFrame then closes a packet, flips, sends it and opens the next. Register
// writes go through the shared g_gsPktPtr and need an open packet, while buffer addresses come
// from ps2disp_State.
Ps2DispState ps2disp_State{640, 448, 10, 140, 70, 210, 0, 0, 0, 1, 0, 320, 224, 0, 0};

namespace
{
namespace ee = console::ee;
namespace gs = console::hw::gs;

constexpr uint64_t TEST_GEQUAL = 0x50000;
constexpr uint64_t TEST_ALWAYS = 0x30000;
constexpr uint64_t FOG_GREY = 0xE1E1E1;
constexpr int SHOT_WIDTH = 640;
constexpr int SHOT_BAND = 16;
constexpr int SHOT_BANDS = 28;
constexpr uint32_t VIF_UNPACK_PROJECTION = 0x6C000000 | TVU_PROJECTION_QWC << 16 | TVU_PROJECTION;
constexpr uint64_t DMA_TAG_CNT = 0x10000000;

Ps2DispState& S()
{
  return ps2disp_State;
}

void Ad(uint64_t reg, uint64_t value)
{
  gsPktWriteAD(g_gsPktPtr, reg, value);
  g_gsPktPtr += 16;
}

uint64_t FrameReg()
{
  return static_cast<uint64_t>(S().drawPage) | static_cast<uint64_t>(S().fbw) << 16 |
         uint64_t{gs::PSMCT32} << 24;
}

uint64_t ZbufReg()
{
  return static_cast<uint64_t>(S().depthPage) | uint64_t{gs::PSMZ24} << 24;
}

void WaitFields(int n)
{
  for (int i = 0; i < n; ++i)
    sceGsSyncV(0);
}

// The fog ramps once a frame, then the requests shift.
void StepFog()
{
  Ps2Fog& f = ps2draw_Fog;
  // A fiftieth of the fog range per frame: with nearD 100 and farD 600 the on ramp gains 10 a
  // step, and drops to -1, meaning idle, once it reaches 500.
  const float step = (f.farD - f.nearD) / 50.0f;
  if (f.onRamp > 0.0f)
  {
    f.onRamp += step;
    if (f.onRamp >= f.farD - f.nearD)
      f.onRamp = -1.0f;
  }
  // Catches a request that has lapsed. One made for a single frame is in pending at the first
  // step, previous at the second and secondPrevious at the third, where the off ramp starts from
  // |k|.
  if (f.secondPrevious && !f.previous)
  {
    f.offRamp = std::fabs(f.k);
    f.onRamp = -1.0f;
  }
  else if (f.pending)
    f.offRamp = -1.0f;
  if (f.offRamp > 0.0f)
  {
    f.offRamp += 0.1f;
    if (f.offRamp > 50.0f)
      f.offRamp = -1.0f;
  }
  f.secondPrevious = f.previous;
  f.previous = f.pending;
}
} // namespace

void ps2disp_SetBuffers(int width, int height)
{
  Ps2DispState& s = S();
  s.width = width;
  s.height = height;
  s.fbw = width / 64;
  // 640 x 448 gives 10 x 14 = 140 pages. The draw buffer starts at page 70, behind the 16-bit
  // picture that the screenshot reads from page 0, and the depth buffer follows its 140 pages at
  // 210.
  s.pages = ((width + 63) / 64) * ((height + 31) / 32);
  s.drawPage = s.pages / 2;
  s.depthPage = s.pages / 2 + s.pages;
  sceDmaReset(1);
  ee::GsPrivWrite(gs::GS_PRIV_BASE + gs::GS_SMODE2, 1);
}

void ps2disp_Init()
{
  d2dEnableOutput(0);
  ee::GsResetPath();
  sceGsSyncV(0);
  d2dClearVram();
  sceGsSyncV(0);
  ee::GsResetGraph(ee::GS_INTERLACE, GSettings.bPal ? ee::GS_PAL : ee::GS_NTSC, ee::GS_FIELD);
  ps2disp_SetBuffers(GSettings.width > 0 ? GSettings.width : 640,
                     GSettings.height > 0 ? GSettings.height : 448);
  loadEffectInit(GSettings.bCd, 1, 4096, GSettings.bPal);
  d2dInitBuffers16();
  d2dClearVram();
  d2dEnableOutput(1);
  dmaPktInit();
  ee::WriteHwReg(ee::VIF1_ERR, 6);
  ps2disp_FrameStart();
  ps2CheatRegister("ud", ps2disp_RequestScreenshot);
}

void ps2disp_SetDrawEnv(int height, int top)
{
  const uint64_t w = static_cast<uint64_t>(S().width);
  const uint64_t y0 = static_cast<uint64_t>(top), y1 = static_cast<uint64_t>(top + height - 1);
  gsPktOpen();
  gsPktOpenGifTag();
  Ad(gs::GS_FRAME_1, FrameReg());
  Ad(gs::GS_SCISSOR_1, (w - 1) << 16 | y0 << 32 | y1 << 48);
  Ad(gs::GS_XYOFFSET_1,
     (2048 - w / 2) * 16 | static_cast<uint64_t>(2048 - (top + height / 2)) * 16 << 32);
  Ad(gs::GS_PRMODECONT, 1);
  Ad(gs::GS_COLCLAMP, 1);
  Ad(gs::GS_ZBUF_1, ZbufReg());
  Ad(gs::GS_TEST_1, TEST_GEQUAL);
  Ad(gs::GS_PABE, 0);
  Ad(gs::GS_TEXA, 0xFF00008000ull);
  Ad(gs::GS_FBA_1, 0);
  Ad(gs::GS_DTHE, 0);
  Ad(gs::GS_CLAMP_1, 0);
  gsPktCloseGifTag();
  gsPktClose();
}

void ps2disp_UploadProjection()
{
  auto* q = static_cast<uint32_t*>(dmaPktAlloc(1 + TVU_PROJECTION_QWC));
  if (!q)
    return;
  const GfxProjection& p = gfx_Projection;
  // Each value that is not positive falls back on its own to the one for a 640 x 448 screen.
  const float focal = p.focal > 0.0f ? p.focal : 320.0f;
  const float hw = p.halfScreenWidthF > 0.0f ? p.halfScreenWidthF : 320.0f;
  const float hh = p.halfScreenHeightF > 0.0f ? p.halfScreenHeightF : 224.0f;
  const float data[8] = {focal, focal, TVU_NEAR, 0.0f, hw, hh, 0.0f, 0.0f};
  q[0] = static_cast<uint32_t>(DMA_TAG_CNT) | TVU_PROJECTION_QWC;
  q[1] = 0;
  q[2] = 0;
  q[3] = VIF_UNPACK_PROJECTION;
  std::memcpy(q + 4, data, sizeof(data));
}

void ps2disp_ClearDepth()
{
  const Ps2DispState& s = S();
  const uint64_t w = static_cast<uint64_t>(s.width), h = static_cast<uint64_t>(s.height);
  gsPktOpen();
  gsPktOpenGifTag();
  // Every colour bit masked: the sprite writes the cleared depth alone.
  Ad(gs::GS_FRAME_1, FrameReg() | uint64_t{0xFFFFFFFFu} << 32);
  // The sprite's depth is 0, which the usual test would reject wherever something nearer was
  // drawn. Once cleared to 0, the buffer lets any first pixel pass greater-or-equal.
  Ad(gs::GS_TEST_1, TEST_ALWAYS);
  Ad(gs::GS_PRIM, 6);
  Ad(gs::GS_RGBAQ, 0);
  Ad(gs::GS_XYZ2, ((2048 - w / 2) << 4) | ((2048 - h / 2) << 4) << 16);
  Ad(gs::GS_XYZ2, ((2048 + w / 2) << 4) | ((2048 + h / 2) << 4) << 16);
  Ad(gs::GS_TEST_1, TEST_GEQUAL);
  Ad(gs::GS_FRAME_1, FrameReg());
  gsPktCloseGifTag();
  gsPktClose();
}

void ps2disp_FrameStart()
{
  const Ps2DispState& s = S();
  fog_PublishColor();
  // The draw registers open every frame's packet: the flip's present in between uses the GS.
  ps2disp_SetDrawEnv(448, 0);
  ps2disp_UploadProjection();
  const uint64_t w = static_cast<uint64_t>(s.width), h = static_cast<uint64_t>(s.height);
  gsPktOpen();
  gsPktOpenGifTag();
  Ad(gs::GS_FRAME_1, FrameReg());
  Ad(gs::GS_TEST_1, TEST_ALWAYS);
  Ad(gs::GS_ZBUF_1, ZbufReg());
  Ad(gs::GS_PRIM, 6);
  Ad(gs::GS_RGBAQ, 0);
  Ad(gs::GS_XYZ2, ((2048 - w / 2) << 4) | ((2048 - h / 2) << 4) << 16);
  Ad(gs::GS_XYZ2, ((2048 + w / 2) << 4) | ((2048 + h / 2) << 4) << 16);
  Ad(gs::GS_TEST_1, TEST_GEQUAL);
  // Must run before pending is cleared below, because it copies pending into the history that
  // detects a lapsed request. The clearing means fog has to be requested again for every frame.
  StepFog();
  Ps2Fog& f = ps2draw_Fog;
  if (f.pending || f.onRamp > 0.0f || f.offRamp > 0.0f)
  {
    Ad(gs::GS_FOGCOL, FOG_GREY);
    f.pending = 0;
  }
  gsPktCloseGifTag();
  gsPktClose();
}

void ps2disp_SunProbe()
{
  Ps2DispState& s = S();
  const int x = std::clamp(s.sunX, 8, s.width - 9);
  // sunY counts up from the bottom, so it is flipped here. The clamps keep the 16 x 16 block on
  // the screen; a sun outside is tested at the nearest edge.
  const int y = std::clamp(s.height - s.sunY, 8, s.height - 9);
  alignas(64) static uint32_t block[16 * 16];
  ee::GsImageTransfer t;
  ee::GsSetDefStoreImage(&t, s.depthPage * 32, s.fbw, gs::PSMZ32, x - 8, y - 8, 16, 16);
  sceGsExecStoreImage(&t, block);
  int count = 0;
  // Every second pixel both ways gives 64 samples. Depth below 2 is as good as the cleared 0, so
  // nothing covers the sun there, and 10 such samples make it visible.
  for (int row = 0; row < 16; row += 2)
    for (int col = 0; col < 16; col += 2)
      count += (block[row * 16 + col] & 0xFFFFFF) < 2 ? 1 : 0;
  s.sunVisible = count >= 10 ? 1 : 0;
}

void ps2disp_DrawFade()
{
  fade_Draw(1);
}

void ps2disp_Flip()
{
  Ps2DispState& s = S();
  if (sceGsSyncPath(0, 0) != 0)
  {
    std::printf("gs sync path error!\n");
    sceDmaReset(1);
    ee::WriteHwReg(ee::VIF1_FBRST, 2);
  }
  ps2disp_SunProbe();
  ++s.frameCounter;
  s.field ^= 1;
  while (ps2GetFrameCount() < s.vblankTarget)
  {
    sceGsSyncV(0);
    s.interval = 1;
  }
  // With interval 1 a flip at count 100 sets the target 102, and one arriving at 101 waits a
  // field. One arriving late at 103 does not wait and sets 105, so lost time is not made up.
  s.vblankTarget = ps2GetFrameCount() + 1 + static_cast<uint64_t>(s.interval);
  FlushCache(0);
  ps2disp_DrawFade();
  if (!GSettings.bCd && s.shotRequested)
  {
    s.shotRequested = 0;
    ps2disp_SaveScreenshot();
  }
}

void ps2disp_RequestScreenshot()
{
  S().shotRequested = 1;
}

void ps2disp_SaveScreenshot()
{
  Ps2DispState& s = S();
  WaitFields(2);
  sceGsSyncPath(0, 0);
  char name[64];
  // A name that opens for reading is taken, so the number moves on until an open fails.
  for (;;)
  {
    std::snprintf(name, sizeof(name), "host0:image%03u.raw", s.shotNumber);
    const int probe = ee::FioOpen(name, ee::FIO_RDONLY);
    if (probe < 0)
      break;
    ee::FioClose(probe);
    ++s.shotNumber;
  }
  const int fd = ee::FioOpen(name, ee::FIO_WRONLY | ee::FIO_CREAT | ee::FIO_TRUNC);
  ++s.shotNumber;
  auto* band = static_cast<uint16_t*>(ee::HeapAllocAligned(64, SHOT_WIDTH * SHOT_BAND * 2));
  auto* rgb = static_cast<uint8_t*>(ee::HeapAllocAligned(64, SHOT_WIDTH * SHOT_BAND * 3));
  if (band && rgb)
    for (int b = 0; b < SHOT_BANDS; ++b)
    {
      // Reading 16 lines at a time keeps the buffers small; 28 bands make up the 448 lines.
      ee::GsImageTransfer t;
      ee::GsSetDefStoreImage(&t, 0, SHOT_WIDTH / 64, gs::PSMCT16S, 0, b * SHOT_BAND, SHOT_WIDTH,
                             SHOT_BAND);
      sceGsExecStoreImage(&t, band);
      for (int i = 0; i < SHOT_WIDTH * SHOT_BAND; ++i)
      {
        const uint16_t p = band[i];
        // Five bits per channel move up to eight, so a full 31 becomes 248.
        rgb[3 * i] = static_cast<uint8_t>((p & 31) << 3);
        rgb[3 * i + 1] = static_cast<uint8_t>(((p >> 5) & 31) << 3);
        rgb[3 * i + 2] = static_cast<uint8_t>(((p >> 10) & 31) << 3);
      }
      if (fd >= 0)
        ee::FioWrite(fd, rgb, SHOT_WIDTH * SHOT_BAND * 3);
    }
  if (rgb)
    ee::HeapFree(rgb);
  if (band)
    ee::HeapFree(band);
  if (fd >= 0)
    ee::FioClose(fd);
  WaitFields(2);
}

void ps2disp_ForgetBoundTexture()
{
  texForgetBound();
}

void ps2disp_SyncPath()
{
  sceGsSyncPath(0, 0);
}

void ps2disp_EndFrame()
{
  dmaPktEnd();
  // Flipping before the kick lets it wait for the frame sent earlier and probe its depth, which
  // the new packet will clear as it starts.
  ps2disp_Flip();
  dmaPktKick();
  dmaPktBegin();
  ps2disp_FrameStart();
  ps2disp_ForgetBoundTexture();
}

namespace
{
void HandOver(int mode)
{
  loadEffectWaitIdle();
  loadEffectLock();
  // Static, so its address stays valid after this returns.
  static const int one = 1;
  loadEffectSetScreen(mode, &one);
  loadEffectUnlock();
}
} // namespace

void loadEffectBeginLoading()
{
  HandOver(1);
}

void loadEffectBeginBoot()
{
  HandOver(8);
}
