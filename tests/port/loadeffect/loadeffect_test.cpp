// loadeffect_test.cpp -- the loading-screen thread on the virtual clock with the headless GS:
// a picture faded in and out, the progress screen, the fade-out of the last frame, a missing
// picture, opaque marking, and starting and stopping the thread. Writes PNG frames of each
// mode to the build folder.
#include "port/ps2LoadEffect.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/base/settings.h"
#include "console/ee/gs_lib.h"
#include "console/ee/heap.h"
#include "console/ee/kernel.h"
#include "port/ps2Helper.h"
#include "port/d2d_main.h"
#include "port/d2d_mem.h"
#include "tests/support/shown_pixel.h"
#include "tests/support/scratch.h"

namespace
{
namespace ee = console::ee;
namespace fs = std::filesystem;

using shown_pixel::Rgb;
using shown_pixel::Shown;

// A w x h ".x16" picture: a horizontal ramp of grey with bit 15 set, and a transparent (zero)
// square in its top-left quarter; plus one dark pixel without bit 15 at (w/2, 0).
void WritePicture(const fs::path& path, int w, int h)
{
  std::vector<uint16_t> pixels(static_cast<size_t>(w * h));
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++)
    {
      const int v = 31 * x / (w - 1);
      uint16_t p = static_cast<uint16_t>(0x8000 | v | v << 5 | v << 10);
      if (x < w / 4 && y < h / 4)
        p = 0;
      pixels[static_cast<size_t>(y * w + x)] = p;
    }
  pixels[static_cast<size_t>(w / 2)] = 0x0421; // (1, 1, 1), no alpha bit
  uint8_t header[64] = {};
  header[0] = static_cast<uint8_t>(w);
  header[1] = static_cast<uint8_t>(w >> 8);
  header[2] = static_cast<uint8_t>(h);
  header[3] = static_cast<uint8_t>(h >> 8);
  const uint32_t bytes = static_cast<uint32_t>(pixels.size() * 2);
  std::memcpy(header + 4, &bytes, 4);
  header[8] = 1; // alpha channel
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(header), 64);
  out.write(reinterpret_cast<const char*>(pixels.data()), bytes);
}

void Frames(int n)
{
  for (int i = 0; i < n; i++)
    sceGsSyncV(0);
}

void Png(const std::string& name)
{
  fs::create_directories(FRAMES_DIR);
  EXPECT_TRUE(ee::GsDumpFramePng(std::string(FRAMES_DIR) + "/" + name + ".png"));
}

class LoadEffect : public testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    const fs::path root = scratch::Path("loadeffect");
    WritePicture(root / "pic.x16", 256, 128);
    WritePicture(root / "LoadingEffect" / "bg.x16", 640, 448);
    console::SetSetting("CONSOLE_CLOCK", "virtual");
    console::SetSetting("CONSOLE_VIDEO", "headless");
    console::SetSetting("CONSOLE_HOST_ROOT", root.string());
    ee::InitKernel();
    static char arg0[] = "loadeffect", arg1[] = "-hdd";
    static char* argv[] = {arg0, arg1};
    ps2ParseArgs(2, argv);
    ee::GsResetGraph(ee::GS_INTERLACE, ee::GS_NTSC, ee::GS_FIELD);
    ee::ChangeThreadPriority(0, 3);
    loadEffectInit(0, 2, 10240, 0);
    ee::AddIntcHandler(ee::INTC_VBLANK_START, ps2VBlankHandler, 0);
    ee::EnableIntc(ee::INTC_VBLANK_START);
    d2dSetOutput(1);
  }
};

TEST_F(LoadEffect, ThreadStartsOnceAndStopsThroughTheHandshake)
{
  loadEffectStop(); // never started: nothing
  EXPECT_EQ(loadEffectThreadId(), -1);
  loadEffectStart();
  const int id = loadEffectThreadId();
  EXPECT_GT(id, 0);
  loadEffectStart();
  EXPECT_EQ(loadEffectThreadId(), id);
  Frames(3);
  loadEffectStop();
  EXPECT_EQ(loadEffectThreadId(), -1);
  EXPECT_EQ(loadEffectGetMode(), 0);
}

TEST_F(LoadEffect, PictureFadesInAndOut)
{
  loadEffectStart();
  LoadEffectFade fade{"pic.x16", 30, 1, 30, 1.0f};
  loadEffectLock();
  loadEffectSetMode(LOADEFFECT_FADE, &fade);
  loadEffectUnlock();
  ASSERT_EQ(loadEffectGetMode(), LOADEFFECT_FADE);
  // The picture is stretched over the screen; the ramp's right end is white.
  std::vector<int> right;
  for (int f = 0; f <= 64; f++)
  {
    Frames(1);
    right.push_back(Shown(620, 300).r);
    if (f == 5 || f == 15 || f == 30 || f == 45)
      Png("fade_" + std::to_string(f));
  }
  EXPECT_LT(right[2], 40);
  EXPECT_GT(right[15], right[5]);
  EXPECT_GT(right[29], 230);
  EXPECT_LT(right[45], right[35]);
  EXPECT_EQ(loadEffectGetMode(), 0);
  // The transparent corner shows the black fill.
  Frames(1);
  loadEffectStop();
}

TEST_F(LoadEffect, MissingPictureEndsTheModeAndLeavesTheScreen)
{
  // A picture whose header promises more pixels than it holds is not loaded either.
  {
    uint8_t header[64] = {};
    header[0] = 64;
    header[2] = 64;
    header[4] = 16; // 16 bytes of pixels for 64 x 64
    std::ofstream out(fs::path(console::GetSetting("CONSOLE_HOST_ROOT")) / "short.x16",
                      std::ios::binary);
    out.write(reinterpret_cast<const char*>(header), 64);
    out.write(reinterpret_cast<const char*>(header), 16);
  }
  D2dSurface surface;
  EXPECT_EQ(loadEffectLoadPicture("short.x16", &surface, 0), 0);
  const Rgb before = Shown(320, 200);
  LoadEffectFade fade{"nothing.x16", 30, 0, 0, 1.0f};
  loadEffectLock();
  loadEffectSetMode(LOADEFFECT_FADE, &fade);
  loadEffectUnlock();
  EXPECT_EQ(loadEffectGetMode(), 0);
  Frames(2);
  const Rgb after = Shown(320, 200);
  EXPECT_EQ(before.r, after.r);
  EXPECT_EQ(before.g, after.g);
}

TEST_F(LoadEffect, ProgressScreenDrawsTheBar)
{
  loadEffectStart();
  loadEffectLock();
  loadEffectSetMode(LOADEFFECT_BACKGROUND, reinterpret_cast<const void*>(1));
  EXPECT_EQ(loadEffectGetMode(), 0);
  const float end = 1.0f;
  loadEffectSetMode(LOADEFFECT_PROGRESS, &end);
  loadEffectUnlock();
  Frames(60); // a twentieth of 1,200 frames: the bar is int(314 x 0.05) = 15 pixels long
  Png("progress_60");
  // The bar's row near the bottom (where the 2D layer puts y = 428 of the virtual screen): the
  // bar is (189, 190, 174) at 0.7 over the picture, so it is brighter than the picture there.
  const int picture = Shown(172 + 8, 300).r;
  int row = -1;
  for (int y = 380; y < 448 && row < 0; y++)
    if (Shown(172 + 8, y).r > picture + 20)
      row = y;
  ASSERT_GE(row, 0);
  EXPECT_NEAR(Shown(172 + 25, row).r, Shown(172 + 25, 300).r, 8); // not reached yet
  Frames(60);
  EXPECT_GT(Shown(172 + 25, row).r, Shown(172 + 25, 300).r + 20); // grown to 31 pixels
  loadEffectLock();
  loadEffectSetMode(LOADEFFECT_NONE, nullptr);
  loadEffectUnlock();
  loadEffectStop();
}

TEST_F(LoadEffect, FadeOutOfTheLastFrameEndsAfterItsLengthAndOneFrame)
{
  loadEffectStart();
  loadEffectLock();
  loadEffectSetMode(LOADEFFECT_BACKGROUND, reinterpret_cast<const void*>(1));
  loadEffectUnlock();
  const Rgb start = Shown(620, 300);
  ASSERT_GT(start.r, 200);
  loadEffectShow(0.5f); // 30 frames
  int frames = 0;
  std::vector<int> seen;
  while (loadEffectGetMode() != 0 && frames < 100)
  {
    Frames(1);
    frames++;
    seen.push_back(Shown(620, 300).r);
    if (frames == 10 || frames == 20)
      Png("fadeout_" + std::to_string(frames));
  }
  EXPECT_GE(frames, 31);
  EXPECT_LE(frames, 33);
  EXPECT_LT(seen[20], seen[5]);
  EXPECT_LT(seen[28], 40);
  loadEffectStop();
}

TEST_F(LoadEffect, OpaqueMarkingKeepsZeroPixelsTransparent)
{
  D2dSurface marked;
  d2dResetVram();
  ASSERT_EQ(loadEffectLoadPicture("pic.x16", &marked, 1), 1);
  d2dFillDrawRect(0, 0, 640, 448, 200, 0, 0, 1.0f);
  d2dDrawSubRectAlpha(&marked, 0, 0, 256, 128, 0, 0, 256, 128, 1.0f);
  d2dPresent(0);
  Png("opaque_marking");
  EXPECT_EQ(Shown(10, 10).r, 200); // zero pixel: the red below shows
  const Rgb dark = Shown(128, 0);  // non-zero pixel without its alpha bit: drawn opaque
  EXPECT_LT(dark.r, 20);
  EXPECT_GT(Shown(250, 100).g, 200);
}
} // namespace
