// ps2disp.cpp -- the display back end (see ps2disp.h).
#include "boat/game/ps2disp.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "boat/engine/flow.h"
#include "boat/engine/gfx.h"
#include "boat/engine/glide.h"
#include "boat/engine/mem.h"
#include "boat/sim/flare.h"
#include "car/portglue/screensize.h"
#include "console/ee/dma.h"
#include "console/ee/fileio.h"
#include "console/ee/gs_lib.h"
#include "console/ee/vif.h"
#include "console/hw/gs_regs.h"
#include "port/d2d_main.h"
#include "port/d2d_mem.h"
#include "port/dmaPkt.h"
#include "port/ps2Helper.h"
#include "port/ps2LoadEffect.h"

namespace
{
namespace ee = console::ee;
namespace gsr = console::hw::gs;

constexpr int SHOT_WIDTH = 640;
constexpr int SHOT_ROWS = 448;
constexpr int SHOT_BAND = 16;
constexpr uint32_t SHOT_PACKED_BYTES = 573440;
constexpr uint32_t SHOT_READ_BYTES = 860160;

struct State
{
  int width = 640, height = 448;
  Ps2DispLayout layout = ps2disp_ComputeLayout(640, 448);
  uint32_t frameCounter = 0;
  int bufferIndex = 0;
  uint64_t vblankTarget = 0;
  int extra = 0;
  uint32_t shotNumber = 0;
  int shotRequested = 0;
  // The engine's keep-frame picture: put in when the next frame begins, after the packet sent
  // meanwhile has drawn (the stand-in GS runs each packet as it is sent).
  uint32_t* picture = nullptr;
  bool picturePending = false;
  // The library's double-buffer environment (half-height buffers, depth greater, clear on).
  ee::GsDBuff dbuff{};
  float refreshRate = 60.0f;
};
State s;

void Ad(uint64_t reg, uint64_t value)
{
  gsPktWriteAD(g_gsPktPtr, reg, value);
  g_gsPktPtr += 16;
}

uint64_t FrameReg(bool maskAll)
{
  return static_cast<uint64_t>(gsPktDrawPage()) | static_cast<uint64_t>(s.layout.fbw) << 16 |
         uint64_t{gsr::PSMCT32} << 24 | (maskAll ? 0xFFFFFFFFull << 32 : 0);
}

uint64_t ZbufReg()
{
  return static_cast<uint64_t>(gsPktDepthPage()) | uint64_t{gsr::PSMZ24} << 24;
}

// The clear sprite over the whole screen at depth 0 with the depth test passing always;
// maskColour keeps the colour (only the depth is cleared).
void QueueClear(bool maskColour)
{
  const uint64_t w = static_cast<uint64_t>(s.width), h = static_cast<uint64_t>(s.height);
  gsPktOpen();
  gsPktOpenGifTag();
  Ad(gsr::GS_FRAME_1, FrameReg(maskColour));
  Ad(gsr::GS_TEST_1, 0x30000);
  Ad(gsr::GS_ZBUF_1, ZbufReg());
  Ad(gsr::GS_PRIM, 6);
  Ad(gsr::GS_RGBAQ, 0);
  Ad(gsr::GS_XYZ2, ((2048 - w / 2) << 4) | ((2048 - h / 2) << 4) << 16);
  Ad(gsr::GS_XYZ2, ((2048 + w / 2) << 4) | ((2048 + h / 2) << 4) << 16);
  Ad(gsr::GS_TEST_1, 0x50000);
  Ad(gsr::GS_FRAME_1, FrameReg(false));
  gsPktCloseGifTag();
  gsPktClose();
}

void ProgramDisplay()
{
  // The stand-in GS runs each packet as it is sent, so a frame is whole in the buffer the
  // packet prologue draws into: both read circuits show that one.
  ee::GsDispEnv env;
  ee::GsSetDefDispEnv(&env, gsr::PSMCT32, s.width, s.height, gsPktDrawPage());
  ee::GsPutDispEnv(&env);
}

// A frame of the engine: the prologue, the clear (or the depth clear) and the full-screen strip
// with the engine's blend default.
void BeginFrame(bool keepPicture)
{
  if (s.picturePending)
  {
    ee::DmaWait(ee::DMA_VIF1);
    ps2disp_PastePicture(s.picture);
    s.picturePending = false;
  }
  gsPktBeginFrame(0);
  if (keepPicture)
    ps2disp_ClearDepth();
  else
    ps2disp_ClearScreen();
  ps2disp_SetViewStrip(s.height, 0);
  gsPktOpen();
  gsPktOpenGifTag();
  Ad(gsr::GS_ALPHA_1, 0x44 | 0x7Full << 32);
  gsPktCloseGifTag();
  gsPktClose();
}

void WaitFields(int n)
{
  for (int i = 0; i < n; ++i)
    sceGsSyncV(0);
}
} // namespace

Ps2DispLayout ps2disp_ComputeLayout(int width, int height)
{
  Ps2DispLayout l{};
  l.fbw = (width + 63) / 64;
  l.pages = l.fbw * ((height + 31) / 32);
  l.frame0 = 0;
  l.frame1 = l.pages / 2;
  l.depth = l.pages / 2 + l.pages;
  return l;
}

int ps2disp_Init()
{
  // 1-2. Output off, the path reset, graphics memory cleared; the GS for the region.
  d2dSetOutput(0);
  ee::GsResetPath();
  sceGsSyncV(0);
  d2dClearVram();
  sceGsSyncV(0);
  ee::GsResetGraph(ee::GS_INTERLACE, GSettings.bPal ? ee::GS_PAL : ee::GS_NTSC, ee::GS_FIELD);
  // 3. The double-buffer environment; the clears' Q is 1.0.
  ee::GsSetDefDBuff(&s.dbuff, gsr::PSMCT32, GSettings.width, GSettings.height / 2, ee::GS_ZGREATER,
                    gsr::PSMZ24, true);
  constexpr uint64_t Q_ONE = uint64_t{0x3F800000} << 32;
  s.dbuff.clear0.rgbaq.value = (s.dbuff.clear0.rgbaq.value & 0xFFFFFFFFull) | Q_ONE;
  s.dbuff.clear1.rgbaq.value = (s.dbuff.clear1.rgbaq.value & 0xFFFFFFFFull) | Q_ONE;
  // 4-5. Buffers and display circuits, the loading effect, the 2D surfaces, output on.
  ps2disp_SetupBuffers(GSettings.width, GSettings.height);
  loadEffectInit(GSettings.bCd, 1, 4096, GSettings.bPal);
  d2dInitBuffers16();
  d2dClearVram();
  d2dSetOutput(1);
  // 6. The packet buffers, and the first frame's packet opened with the clear (the colour is
  // written too, as nothing is on the screen yet). The buffers are set up here, before the
  // first packet, so that nothing is queued into a buffer that does not exist yet.
  dmaPktInit();
  ee::WriteHwReg(ee::VIF1_ERR, 6);
  BeginFrame(false);
  // 7. The screenshot key combination.
  ps2CheatRegister("ud", ps2disp_RequestScreenshot);
  return 1;
}

void disp_SetRefreshRate(float hertz)
{
  s.refreshRate = hertz;
}

float disp_RefreshRate()
{
  return s.refreshRate;
}

void ps2disp_SetupBuffers(int width, int height)
{
  s.width = width;
  s.height = height;
  s.layout = ps2disp_ComputeLayout(width, height);
  ee::GsPrivWrite(gsr::GS_PRIV_BASE + gsr::GS_SMODE2, 1);
  sceDmaReset(1);
  ProgramDisplay();
}

void ps2disp_Present()
{
  if (sceGsSyncPath(0, 0) != 0)
  {
    std::printf("gs sync path error!\n");
    ee::GsResetPath();
    sceDmaReset(1);
    ee::WriteHwReg(ee::VIF1_FBRST, 2);
  }
  ps2disp_ProbeDepth();
  ++s.frameCounter;
  s.bufferIndex ^= 1;
  while (ps2GetFrameCount() < s.vblankTarget)
    sceGsSyncV(0);
  // From the first present on every frame lasts at least two fields.
  s.extra = 1;
  s.vblankTarget = ps2GetFrameCount() + 1 + static_cast<uint64_t>(s.extra);
  ProgramDisplay();
  fade_Draw(0);
  if (!GSettings.bCd && s.shotRequested)
  {
    s.shotRequested = 0;
    ps2disp_SaveScreenshot();
  }
}

void ps2disp_ClearScreen()
{
  QueueClear(false);
}

void ps2disp_ClearDepth()
{
  QueueClear(true);
}

void ps2disp_SetViewStrip(int height, int top)
{
  const uint64_t w = static_cast<uint64_t>(s.width);
  const uint64_t y0 = static_cast<uint64_t>(top), y1 = static_cast<uint64_t>(top + height - 1);
  const uint64_t ox = (2048 - w / 2) * 16;
  const uint64_t oy = static_cast<uint64_t>(2048 - (top + height / 2)) * 16;
  gsPktOpen();
  gsPktOpenGifTag();
  Ad(gsr::GS_FRAME_1, FrameReg(false));
  Ad(gsr::GS_SCISSOR_1, (w - 1) << 16 | y0 << 32 | y1 << 48);
  Ad(gsr::GS_XYOFFSET_1, ox | oy << 32);
  Ad(gsr::GS_PRMODECONT, 1);
  Ad(gsr::GS_COLCLAMP, 1);
  Ad(gsr::GS_ZBUF_1, ZbufReg());
  Ad(gsr::GS_TEST_1, 0x50000);
  Ad(gsr::GS_PABE, 0);
  Ad(gsr::GS_TEXA, 0 | 1ull << 15 | 255ull << 32);
  Ad(gsr::GS_FBA_1, 0);
  Ad(gsr::GS_DTHE, 0);
  Ad(gsr::GS_CLAMP_1, 0);
  gsPktCloseGifTag();
  gsPktClose();
}

void ps2disp_PastePicture(const uint32_t* pixels)
{
  if (!pixels)
    return;
  int y = 0;
  for (int band : {128, 128, 128, s.height - 384})
  {
    if (band <= 0)
      break;
    sceGsSyncPath(0, 0);
    ee::GsImageTransfer t;
    sceGsSetDefLoadImage(&t, static_cast<short>(gsPktDrawPage() * 32),
                         static_cast<short>(s.layout.fbw), gsr::PSMCT32, 0, static_cast<short>(y),
                         static_cast<short>(s.width), static_cast<short>(band));
    sceGsExecLoadImage(&t, pixels + static_cast<size_t>(y) * static_cast<size_t>(s.width));
    y += band;
  }
  sceGsSyncPath(0, 0);
}

void ps2disp_ProbeCorner(int probeX, int probeY, int width, int height, int* x, int* y)
{
  const int cx = std::clamp(probeX + width / 2, 8, width - 9);
  const int cy = std::clamp(height / 2 - probeY, 8, height - 9);
  *x = cx - 8;
  *y = cy - 8;
}

void ps2disp_ProbeDepth()
{
  int x, y;
  ps2disp_ProbeCorner(flare_State.sunX, flare_State.sunY, s.width, s.height, &x, &y);
  alignas(64) static uint32_t block[16 * 16];
  ee::GsImageTransfer t;
  ee::GsSetDefStoreImage(&t, gsPktDepthPage() * 32, s.layout.fbw, gsr::PSMZ32, x, y, 16, 16);
  sceGsExecStoreImage(&t, block);
  int clear = 0;
  for (int row = 0; row < 16; row += 2)
    for (int col = 0; col < 16; col += 2)
      clear += (block[row * 16 + col] & 0xFFFFFF) < 2 ? 1 : 0;
  flare_Visible = clear >= 10 ? 1 : 0;
}

void ps2disp_SyncPath()
{
  sceGsSyncPath(0, 0);
}

void ps2disp_RequestScreenshot()
{
  s.shotRequested = 1;
}

void ps2disp_SaveScreenshot()
{
  WaitFields(2);
  sceGsSyncPath(0, 0);
  char name[64];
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
  auto* packed = static_cast<uint8_t*>(mem_Alloc(SHOT_PACKED_BYTES));
  auto* read = static_cast<uint32_t*>(mem_Alloc(SHOT_READ_BYTES));
  const D2dSurface* draw = d2dGetDrawSurface();
  if (packed && read)
  {
    for (int band = 0; band < SHOT_ROWS / SHOT_BAND; ++band)
    {
      ee::GsImageTransfer t;
      ee::GsSetDefStoreImage(&t, draw->base * 32, SHOT_WIDTH / 64, gsr::PSMCT32, 0,
                             band * SHOT_BAND, SHOT_WIDTH, SHOT_BAND);
      sceGsExecStoreImage(&t, read);
      for (int i = 0; i < SHOT_WIDTH * SHOT_BAND; ++i)
        std::memcpy(packed + i * 3, &read[i], 3);
      if (fd >= 0)
        ee::FioWrite(fd, packed, SHOT_WIDTH * SHOT_BAND * 3);
    }
  }
  if (read)
    mem_Free(read);
  if (packed)
    mem_Free(packed);
  if (fd >= 0)
    ee::FioClose(fd);
  WaitFields(2);
}

uint32_t ps2disp_FrameCounter()
{
  return s.frameCounter;
}
int ps2disp_BufferIndex()
{
  return s.bufferIndex;
}
uint64_t ps2disp_VBlankTarget()
{
  return s.vblankTarget;
}
int ps2disp_ExtraFields()
{
  return s.extra;
}
uint32_t ps2disp_ScreenshotNumber()
{
  return s.shotNumber;
}
int ps2disp_ScreenshotRequested()
{
  return s.shotRequested;
}
const Ps2DispLayout& ps2disp_Layout()
{
  return s.layout;
}

// ---- what the engine's frame present calls (boat/engine/flow.h) ------------------------------

int ps2disp_WaitDrawing()
{
  ee::DmaWait(ee::DMA_VIF1);
  return sceGsSyncPath(0, 0);
}

void ps2disp_Flip()
{
  ps2disp_Present();
}

void ps2disp_UploadPicture(int, const uint32_t* pixels)
{
  const size_t n = static_cast<size_t>(s.width) * static_cast<size_t>(s.height);
  if (!s.picture)
    s.picture = static_cast<uint32_t*>(mem_Alloc(1024 * 512 * 4));
  if (!s.picture)
    return;
  std::memcpy(s.picture, pixels, n * 4);
  s.picturePending = true;
}

void ps2disp_BeginFrame()
{
  BeginFrame(false);
}

void ps2disp_BeginFrameKeepPicture()
{
  BeginFrame(true);
}
