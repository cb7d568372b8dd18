// gs.cpp -- GS start-up, set-up packets, frame protocol and pacing.
#include "car/core/gs.h"

#include "car/core/pkt.h"
#include "car/core/services.h"
#include "car/core/tex.h"
#include "car/core/view.h"
#include "console/base/lifecycle.h"
#include "console/ee/gs_lib.h"
#include "console/ee/kernel.h"
#include "console/hw/gs_regs.h"
#include "port/d2d_main.h"
#include "port/dmaPkt.h"
#include "port/ps2Helper.h"
#include "port/ps2LoadEffect.h"

namespace gs = console::hw::gs;

GsDrawEnv g_gsDrawEnv;
uint64_t g_vblankTarget = 0;
int32_t g_frameRateMode = 3;
int32_t g_displayCount = 0;
uint32_t g_vuFogColor = 0;
// The game clock (its own module) reads these; the frame flip and the frame-rate mode set them.
int32_t g_frameCounter = 0;
int32_t g_ticksPerSecond = 60;
float g_secondsPerTick = 1.0f / 60.0f;

namespace
{
constexpr uint64_t PSMZ24 = 0x31;
constexpr uint64_t TEST_GEQUAL = 0x50000;
constexpr uint64_t TEST_ALWAYS = 0x30000;

uint64_t FrameReg()
{
  const GsDrawEnv& e = g_gsDrawEnv;
  return static_cast<uint64_t>(e.page1) | static_cast<uint64_t>(e.bufferWidth) << 16 |
         static_cast<uint64_t>(e.frameFormat) << 24;
}

uint64_t ZbufReg()
{
  return static_cast<uint64_t>(g_gsDrawEnv.depthPage) | PSMZ24 << 24;
}

uint64_t Scissor(int x0, int x1, int y0, int y1)
{
  return static_cast<uint64_t>(x0 & 0x7FF) | static_cast<uint64_t>(x1 & 0x7FF) << 16 |
         static_cast<uint64_t>(y0 & 0x7FF) << 32 | static_cast<uint64_t>(y1 & 0x7FF) << 48;
}

uint64_t Offset(int cx, int cy)
{
  return static_cast<uint64_t>(((2048 - cx) * 16) & 0xFFFF) |
         static_cast<uint64_t>(((2048 - cy) * 16) & 0xFFFF) << 32;
}

// The register list of the frame and view set-ups; only the scissor, offset and fog differ.
void WriteSetup(uint32_t vif0, uint64_t scissor, uint64_t offset, uint64_t fog)
{
  GsPacket p(vif0);
  p.Ad(gs::GS_FRAME_1, FrameReg());
  p.Ad(gs::GS_SCISSOR_1, scissor);
  p.Ad(gs::GS_XYOFFSET_1, offset);
  p.Ad(gs::GS_PRMODECONT, 1);
  p.Ad(gs::GS_COLCLAMP, 1);
  p.Ad(gs::GS_ZBUF_1, ZbufReg());
  p.Ad(gs::GS_TEST_1, TEST_GEQUAL);
  p.Ad(gs::GS_FBA_1, 0);
  p.Ad(gs::GS_TEXA, uint64_t{0xFF} << 32);
  p.Ad(gs::GS_DIMX, 0);
  p.Ad(gs::GS_DTHE, 0);
  p.Ad(gs::GS_CLAMP_1, 0);
  p.Ad(gs::GS_FOGCOL, fog);
  if (p.Close())
    tex_ForgetStates(); // TEST_1, ZBUF_1 and CLAMP_1 were rewritten behind the texture states
}
} // namespace

uint32_t gs_CoordX(int x)
{
  return static_cast<uint32_t>((ps2ScaleX(x) + 2048) * 16);
}

uint32_t gs_CoordY(int y)
{
  return static_cast<uint32_t>((ps2ScaleY(y) + 2048) * 16);
}

void gs_InitDrawEnv(int width, int height)
{
  GsDrawEnv& e = g_gsDrawEnv;
  e.width = width;
  e.height = height;
  e.bufferWidth = (width + 63) / 64;
  const int pages = e.bufferWidth * ((height + 31) / 32);
  e.page0 = 0;
  e.page1 = pages / 2;
  const int depth = GSettings.bLinearSave; // the car racer's colour depth setting
  e.frameFormat = depth == 16 ? 0x0A : depth == 24 ? 1 : 0;
  e.depthPage = e.page1 + (depth == 16 ? pages / 2 : pages);
  e.depthFormat = static_cast<int32_t>(PSMZ24);
  console::ee::GsResetPath();
  sceDmaReset(1);
}

void gs_Init()
{
  d2dSetOutput(0);
  console::ee::GsResetPath();
  sceGsSyncV(0);
  d2dClearVram();
  sceGsSyncV(0);
  GsResetGraph(console::ee::GS_INTERLACE,
               GSettings.bPal ? console::ee::GS_PAL : console::ee::GS_NTSC, console::ee::GS_FRAME);
  console::ee::GsPrivWrite(gs::GS_PRIV_BASE + gs::GS_SMODE2, 1);
  gs_InitDrawEnv(GSettings.width, GSettings.height);
  loadEffectInit(GSettings.bCd, 1, 4096);
  d2dInitBuffers16(GSettings.bLinearSave);
  d2dClearVram();
  tex_ForgetStates();
  d2dSetOutput(1);
}

void gs_StartFrameBuffers()
{
  pkt_AllocBuffers();
}

void gs_WriteFrameClear()
{
  const int w = g_gsDrawEnv.width, h = g_gsDrawEnv.height;
  GsPacket p(0);
  p.Ad(gs::GS_FRAME_1, FrameReg());
  p.Ad(gs::GS_TEST_1, TEST_ALWAYS);
  p.Ad(gs::GS_ZBUF_1, ZbufReg());
  // A flat sprite over the screen: black, depth 0.
  p.Tag(1 | uint64_t{1} << 15 | uint64_t{1} << 46 | uint64_t{6} << 47 | uint64_t{3} << 60, 0x441);
  p.Quad(0, 0);
  // Packed XYZF2: X in bits 0-15, Y in 32-47, Z above the high word's four fraction bits.
  p.Quad(static_cast<uint64_t>((2048 - w / 2) * 16) | static_cast<uint64_t>((2048 - h / 2) * 16)
                                                          << 32,
         0);
  p.Quad(static_cast<uint64_t>((2048 + w / 2) * 16) | static_cast<uint64_t>((2048 + h / 2) * 16)
                                                          << 32,
         0);
  p.BeginAd();
  p.Ad(gs::GS_TEST_1, TEST_GEQUAL);
  if (p.Close())
    tex_ForgetStates();
}

void gs_WriteFrameSetup()
{
  const int w = g_gsDrawEnv.width, h = g_gsDrawEnv.height;
  WriteSetup(0, Scissor(0, w - 1, 0, h - 1), Offset(w / 2, h / 2), 0xFFFFFF);
}

void gs_WriteViewSetup(const Viewport* view)
{
  int w = static_cast<int>(view->width), h = static_cast<int>(view->height);
  int cx = static_cast<int>(view->centreX), cy = static_cast<int>(view->centreY);
  if (GSettings.bPal)
  {
    w = w * 512 / 640;
    cx = cx * 512 / 640;
    h = h * 512 / 448;
    cy = cy * 512 / 448;
  }
  const int x0 = cx - w / 2, y0 = cy - h / 2;
  const int W = g_gsDrawEnv.width;
  const int x1 = g_numViews < 3 ? x0 + W - 1 : x0 + w - 1;
  WriteSetup(0x10000000, Scissor(x0, x1, y0, y0 + h - 1), Offset(cx, cy), g_vuFogColor);
}

void gs_FlipFrame()
{
  if (sceGsSyncPath(0, 0) != 0)
    console::StopProgram("gs: the transfer path does not become idle");
  g_displayCount++;
  while (g_vblankCount < g_vblankTarget)
    sceGsSyncV(0);
  g_vblankTarget = g_vblankCount + (g_frameRateMode == 3 ? 1 : 2);
  g_frameCounter++;
  FlushCache(0);
  screensize_Present(0);
  // The screen copy draws with its own texture and states: the next texture is set up afresh
  // (its image stays where it was sent).
  g_texLast = nullptr;
  tex_ForgetStates();
}

void gs_SetFrameRate(int fps)
{
  g_ticksPerSecond = fps;
  g_secondsPerTick = 1.0f / static_cast<float>(fps);
  g_frameRateMode = fps == 30 ? 0 : fps == 40 ? 1 : fps == 45 ? 2 : 3;
}

int gs_GetFrameRateMode()
{
  return g_frameRateMode;
}

void gs_SyncPath()
{
  if (sceGsSyncPath(0, 0) != 0)
    console::StopProgram("gs: the transfer path does not become idle");
}

int gs_IsHalfHeight()
{
  return 0;
}

void gs_UnloadHook() {}
void gs_RaceDrawHook(int) {}
void gs_RaceEndHook() {}

void gs_PresentFrame()
{
  draw2d_BeginFrame();
  gs_WriteFrameSetup();
  pause_DrawOverlay();
  cam_DebugPrint();
  pkt_Close();
  // A frame larger than a buffer has shown the previous one already, before its first part.
  if (pkt_FrameFlipped())
    gs_SyncPath();
  else
    gs_FlipFrame();
  pkt_Kick();
}

void gs_StartFrame()
{
  pkt_Open();
  gs_WriteFrameClear();
  draw2d_EndFrame();
  font_ResetState();
}
