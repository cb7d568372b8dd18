// disp_test.cpp -- the display back end on the headless GS: the buffer layout, the present's
// field pacing, the depth probe (its clamping at the edges and its ten-sample threshold), the
// host screenshots and their free names, and golden pictures of the view strips and of a kept
// frame with a pasted picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "boat/engine/flow.h"
#include "boat/game/ps2disp.h"
#include "boat/sim/flare.h"
#include "console/ee/dma.h"
#include "console/ee/gs_lib.h"
#include "console/ee/heap.h"
#include "console/ee/kernel.h"
#include "console/hw/gs_regs.h"
#include "port/d2d_main.h"
#include "port/dmaPkt.h"
#include "port/ps2Helper.h"
#include "tests/boat/engine/backend_fixture.h"

namespace
{
namespace ee = console::ee;
namespace gsr = console::hw::gs;
namespace fs = std::filesystem;

void Start(bool pal = false)
{
  backtest::Reset(pal);
  static bool handler = false;
  if (!handler)
  {
    ee::AddIntcHandler(ee::INTC_VBLANK_START, ps2VBlankHandler, 0);
    ee::EnableIntc(ee::INTC_VBLANK_START);
    handler = true;
  }
  ps2disp_SetupBuffers(GSettings.width, GSettings.height);
  GSettings.bCd = 1;
  flare_State.sunX = flare_State.sunY = 0;
}

// One engine frame: the packet closed and presented, sent, the next begun with its clear.
void Swap(bool keepPicture = false)
{
  dmaPktEnd();
  ps2disp_Flip();
  dmaPktKick();
  dmaPktBegin();
  if (keepPicture)
    ps2disp_BeginFrameKeepPicture();
  else
    ps2disp_BeginFrame();
  ee::DmaWait(ee::DMA_VIF1);
}

// A flat sprite in the current strip, in pixels from the strip's centre.
void Sprite(int x0, int y0, int x1, int y1, uint32_t rgba, uint32_t z = 100)
{
  auto ad = [](uint64_t reg, uint64_t value)
  {
    gsPktWriteAD(g_gsPktPtr, reg, value);
    g_gsPktPtr += 16;
  };
  auto xyz = [](int x, int y, uint32_t depth)
  {
    return static_cast<uint64_t>((2048 + x) * 16) | static_cast<uint64_t>((2048 + y) * 16) << 16 |
           static_cast<uint64_t>(depth) << 32;
  };
  gsPktOpen();
  gsPktOpenGifTag();
  ad(gsr::GS_PRIM, 6);
  ad(gsr::GS_RGBAQ, rgba);
  ad(gsr::GS_XYZ2, xyz(x0, y0, z));
  ad(gsr::GS_XYZ2, xyz(x1, y1, z));
  gsPktCloseGifTag();
  gsPktClose();
}

// The depth buffer filled from a function of the pixel (32-bit words, low 24 bits the depth).
void FillDepth(uint32_t (*depth)(int x, int y))
{
  const int w = GSettings.width, h = GSettings.height;
  std::vector<uint32_t> z(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      z[static_cast<size_t>(y) * w + x] = depth(x, y);
  auto* aligned = static_cast<uint32_t*>(ee::HeapAllocAligned(64, z.size() * 4));
  std::copy(z.begin(), z.end(), aligned);
  ee::GsImageTransfer t;
  sceGsSetDefLoadImage(&t, static_cast<short>(gsPktDepthPage() * 32),
                       static_cast<short>(ps2disp_Layout().fbw), gsr::PSMZ32, 0, 0,
                       static_cast<short>(w), static_cast<short>(h));
  sceGsExecLoadImage(&t, aligned);
  sceGsSyncPath(0, 0);
  ee::HeapFree(aligned);
}

TEST(DispLayout, PagesOfTheBuffers)
{
  struct Case
  {
    int w, h, fbw, pages, frame1, depth;
  };
  for (const Case& c : {Case{640, 448, 10, 140, 70, 210}, Case{512, 512, 8, 128, 64, 192},
                        Case{500, 300, 8, 80, 40, 120}, Case{64, 32, 1, 1, 0, 1}})
  {
    const Ps2DispLayout l = ps2disp_ComputeLayout(c.w, c.h);
    EXPECT_EQ(l.fbw, c.fbw) << c.w << "x" << c.h;
    EXPECT_EQ(l.pages, c.pages) << c.w << "x" << c.h;
    EXPECT_EQ(l.frame0, 0);
    EXPECT_EQ(l.frame1, c.frame1) << c.w << "x" << c.h;
    EXPECT_EQ(l.depth, c.depth) << c.w << "x" << c.h;
  }
}

TEST(DispPresent, EveryFrameLastsAtLeastTwoFields)
{
  Start();
  // Fields the game spends before each present, and the fields that present then waits.
  struct Case
  {
    const char* what;
    std::vector<int> busy, waited;
  };
  const Case cases[] = {
      {"presents back to back", {0, 0, 0, 0}, {0, 2, 2, 2}},
      {"one field of work", {1, 1, 1}, {0, 1, 1}},
      {"slow frames wait nothing", {3, 2, 5}, {0, 0, 0}},
      {"a slow frame then a fast one", {0, 4, 0}, {0, 0, 2}},
  };
  for (const Case& c : cases)
  {
    // Between cases a long pause: the next present does not wait.
    for (int i = 0; i < 4; ++i)
      sceGsSyncV(0);
    for (size_t i = 0; i < c.busy.size(); ++i)
    {
      for (int f = 0; f < c.busy[i]; ++f)
        sceGsSyncV(0);
      const uint64_t before = ps2GetFrameCount();
      const uint32_t frames = ps2disp_FrameCounter();
      const int buffer = ps2disp_BufferIndex();
      Swap();
      EXPECT_EQ(static_cast<int>(ps2GetFrameCount() - before), c.waited[i])
          << c.what << ", present " << i;
      EXPECT_EQ(ps2disp_FrameCounter(), frames + 1);
      EXPECT_EQ(ps2disp_BufferIndex(), buffer ^ 1);
      EXPECT_EQ(ps2disp_VBlankTarget(), ps2GetFrameCount() + 2);
    }
  }
  EXPECT_EQ(ps2disp_ExtraFields(), 1);
}

TEST(DispProbe, CornerKeptInsideTheScreen)
{
  struct Case
  {
    int w, h, px, py, x, y;
  };
  for (const Case& c : {Case{640, 448, 0, 0, 312, 216}, Case{640, 448, -400, 0, 0, 216},
                        Case{640, 448, 400, 0, 623, 216}, Case{640, 448, 0, 300, 312, 0},
                        Case{640, 448, 0, -300, 312, 431}, Case{640, 448, -312, 216, 0, 0},
                        Case{640, 448, -311, 215, 1, 1}, Case{640, 448, 311, -215, 623, 431},
                        Case{512, 512, 10000, -10000, 495, 495}, Case{512, 512, -256, 256, 0, 0}})
  {
    int x = -1, y = -1;
    ps2disp_ProbeCorner(c.px, c.py, c.w, c.h, &x, &y);
    EXPECT_EQ(x, c.x) << c.w << "x" << c.h << " at " << c.px << "," << c.py;
    EXPECT_EQ(y, c.y) << c.w << "x" << c.h << " at " << c.px << "," << c.py;
    EXPECT_GE(x, 0);
    EXPECT_LE(x + 16, c.w);
    EXPECT_LE(y + 16, c.h);
  }
}

TEST(DispProbe, TenClearSamplesMakeTheSunVisible)
{
  Start();
  // Drawn (depth 5000) left of column 320, clear right of it; the top rows clear.
  FillDepth([](int x, int y) { return x >= 320 || y < 100 ? 1u : 5000u | 0xFF000000u; });
  struct Case
  {
    const char* what;
    int sunX, sunY, visible;
  };
  // The block at sun x covers columns x + 312 .. x + 327, sampled at every second one.
  const Case cases[] = {
      {"inside the drawn half", -100, 0, 0},
      {"inside the clear half", 100, 0, 1},
      {"one clear column of samples (8)", -6, 0, 0},
      {"two clear columns (16)", -4, 0, 1},
      {"far off the left edge, clamped", -5000, 0, 0},
      {"far off the top edge, clamped into the clear rows", -100, 5000, 1},
  };
  for (const Case& c : cases)
  {
    flare_State.sunX = c.sunX;
    flare_State.sunY = c.sunY;
    flare_Visible = -1;
    ps2disp_ProbeDepth();
    EXPECT_EQ(flare_Visible, c.visible) << c.what;
  }
}

TEST(DispScreenshot, NextFreeNameAndSize)
{
  Start();
  const fs::path root = std::getenv("CONSOLE_HOST_ROOT");
  for (int i = 0; i < 5; ++i)
    std::ofstream(root / ("image00" + std::to_string(i) + ".raw")) << "taken";
  // From the disc a request is kept, not acted on.
  ps2disp_RequestScreenshot();
  Swap();
  EXPECT_FALSE(fs::exists(root / "image005.raw"));
  EXPECT_EQ(ps2disp_ScreenshotRequested(), 1);

  // The draw surface (the frame just cleared) filled with one colour the file must hold as R, G, B.
  const D2dSurface* draw = d2dGetDrawSurface();
  std::vector<uint32_t> fill(640 * 448, 0x80306090u);
  auto* aligned = static_cast<uint32_t*>(ee::HeapAllocAligned(64, fill.size() * 4));
  std::copy(fill.begin(), fill.end(), aligned);
  ee::GsImageTransfer t;
  sceGsSetDefLoadImage(&t, static_cast<short>(draw->base * 32), 10, gsr::PSMCT32, 0, 0, 640, 448);
  sceGsExecLoadImage(&t, aligned);
  sceGsSyncPath(0, 0);
  ee::HeapFree(aligned);

  GSettings.bCd = 0;
  Swap();
  EXPECT_EQ(ps2disp_ScreenshotRequested(), 0);
  ASSERT_TRUE(fs::exists(root / "image005.raw"));
  EXPECT_EQ(fs::file_size(root / "image005.raw"), 860160u);
  EXPECT_EQ(ps2disp_ScreenshotNumber(), 6u);
  std::ifstream in(root / "image005.raw", std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  ASSERT_EQ(bytes.size(), 860160u);
  for (size_t at : {size_t{0}, size_t{860160 - 3}, size_t{30720 * 14 + 300}})
  {
    EXPECT_EQ(static_cast<uint8_t>(bytes[at]), 0x90) << at;
    EXPECT_EQ(static_cast<uint8_t>(bytes[at + 1]), 0x60) << at;
    EXPECT_EQ(static_cast<uint8_t>(bytes[at + 2]), 0x30) << at;
  }
  // The number goes on; a file put in the way meanwhile is stepped over.
  std::ofstream(root / "image006.raw") << "taken";
  ps2disp_RequestScreenshot();
  Swap();
  EXPECT_TRUE(fs::exists(root / "image007.raw"));
  EXPECT_EQ(fs::file_size(root / "image006.raw"), 5u);
  EXPECT_EQ(ps2disp_ScreenshotNumber(), 8u);
  GSettings.bCd = 1;
}

TEST(DispPicture, ViewStripsOfATwoPlayerFrame)
{
  Start();
  const int h = GSettings.height;
  // Each strip's sprite reaches past the strip: the scissor keeps it inside.
  ps2disp_SetViewStrip(h / 2, 0);
  Sprite(-150, -160, 100, 60, 0x800000C0u);
  ps2disp_SetViewStrip(h / 2, h / 2);
  Sprite(-100, -60, 150, 160, 0x8000C000u);
  ps2disp_SetViewStrip(h, 0);
  Sprite(-20, -20, 20, 20, 0x80C0C0C0u);
  Swap();
  uint32_t w = 0, fh = 0;
  const std::vector<uint32_t> pixels = backtest::Frame(&w, &fh);
  EXPECT_EQ(backtest::MatchGolden("disp_view_strips", w, fh, pixels), "");
}

TEST(DispPicture, KeptFrameWithAPastedPicture)
{
  Start();
  const int w = GSettings.width, h = GSettings.height;
  std::vector<uint32_t> picture(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      picture[static_cast<size_t>(y) * w + x] = 0x80000000u | static_cast<uint32_t>(x * 255 / w) |
                                                static_cast<uint32_t>(y * 255 / h) << 8;
  Sprite(-300, -200, 300, 200, 0x80404040u);
  // The picture goes in when the next frame begins; that frame keeps it and draws over it.
  dmaPktEnd();
  ps2disp_Flip();
  ps2disp_UploadPicture(0, picture.data());
  dmaPktKick();
  dmaPktBegin();
  ps2disp_BeginFrameKeepPicture();
  Sprite(-40, -40, 40, 40, 0x80FFFFFFu);
  Swap();
  uint32_t fw = 0, fh = 0;
  const std::vector<uint32_t> pixels = backtest::Frame(&fw, &fh);
  // The pasted picture's corners survive the kept frame.
  EXPECT_EQ(pixels[0] & 0xFFFFFF, picture[0] & 0xFFFFFF);
  EXPECT_EQ(pixels[pixels.size() - 1] & 0xFFFFFF, picture.back() & 0xFFFFFF);
  EXPECT_EQ(backtest::MatchGolden("disp_kept_frame", fw, fh, pixels), "");
}
} // namespace
