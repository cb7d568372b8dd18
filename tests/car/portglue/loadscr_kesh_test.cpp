// loadscr_kesh_test.cpp -- the car racer's loading pages on the console's GS, from the host's
// files (no disk image): the start-up page over its launch picture with the logo's 60-field
// blink, shown only when the start picture loads; the in-game page with its logo from "cddata";
// the page's end with the thread; and a starter that gives up on a page that never ends.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "car/portglue/loadscr.h"
#include "console/base/settings.h"
#include "console/ee/gs_lib.h"
#include "console/ee/kernel.h"
#include "port/d2d_main.h"
#include "port/ps2Helper.h"
#include "port/ps2LoadEffect.h"
#include "tests/support/scratch.h"
#include "tests/support/shown_pixel.h"
#include "tools/mkloadpics/loading_pictures.h"

namespace
{
namespace ee = console::ee;
namespace fs = std::filesystem;

fs::path g_root;

void WritePicture(const std::string& relative, int w, int h, int r, int g, int b, uint8_t flags)
{
  const std::vector<uint16_t> pixels(size_t(w) * size_t(h), loadpics::Pixel(r, g, b));
  const std::vector<uint8_t> bytes = loadpics::X16(w, h, flags, pixels);
  fs::create_directories((g_root / relative).parent_path());
  std::ofstream(g_root / relative, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

void Frames(int n)
{
  for (int i = 0; i < n; ++i)
    sceGsSyncV(0);
}

// The logo's middle: 160 x 64, 30 pixels in from the bottom right corner.
shown_pixel::Rgb Logo()
{
  return shown_pixel::Shown(640 - 30 - 80, 448 - 30 - 32);
}

class KeshLoadPage : public testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    g_root = scratch::Path("loadscr-kesh");
    console::SetSetting("CONSOLE_CLOCK", "virtual");
    console::SetSetting("CONSOLE_VIDEO", "headless");
    console::SetSetting("CONSOLE_HOST_ROOT", g_root.string());
    ee::InitKernel();
    static char arg0[] = "kesh", arg1[] = "-hdd";
    static char* argv[] = {arg0, arg1};
    ps2ParseArgs(2, argv);
    ee::GsResetGraph(ee::GS_INTERLACE, ee::GS_NTSC, ee::GS_FIELD);
    ee::ChangeThreadPriority(0, 3);
    loadEffectInit(0, 1, 4096);
    d2dInitBuffers16(32);
    ee::AddIntcHandler(ee::INTC_VBLANK_START, ps2VBlankHandler, 0);
    ee::EnableIntc(ee::INTC_VBLANK_START);
    d2dSetOutput(1);
  }
  // The launch picture red, the logo white, the start picture and the plain-file logo there.
  void SetUp() override
  {
    WritePicture("ps2data/kesh_launch.x16", 640, 448, 255, 0, 0, 0);
    WritePicture("ps2data/vxlogo00.x16", 160, 64, 255, 255, 255, 1);
    WritePicture("ps2data/pressstart.x16", 256, 32, 0, 0, 255, 0);
    WritePicture("cddata/vxlogo00.x16", 160, 64, 255, 255, 255, 1);
    // The display blue, so that a page that is not shown leaves it so.
    const D2dDrawParams blue{0, 0, 255, 128, 0, 0, 0, 1};
    d2dDrawSprite(d2dGetDisplaySurface(), 0, 0, 640, 448, nullptr, 0, 0, 0, 0, &blue);
  }
  void TearDown() override { loadEffectStop(); }
};

// The start-up page: the launch picture fills the screen, the logo fades in over 30 fields and
// out over the next 30.
TEST_F(KeshLoadPage, TheStartUpPageBlinksItsLogoOverTheLaunchPicture)
{
  loadEffectStart();
  loadscr_Begin();
  ASSERT_EQ(loadEffectGetCommand(), LOADSCR_BOOT);
  EXPECT_EQ(loadscr_IsActive(), 0) << "only the in-game page is active";
  std::vector<int> logo; // the logo's brightness at fields 2, 30 and 58 of the page
  int at = 0;
  for (int field : {2, 30, 58})
  {
    Frames(field - at);
    at = field;
    logo.push_back(Logo().Sum());
  }
  const shown_pixel::Rgb corner = shown_pixel::Shown(10, 10);
  EXPECT_GT(corner.r, 200);
  EXPECT_LT(corner.b, 40);
  EXPECT_LT(logo[0], 400) << "alpha near 0: the launch picture's red";
  EXPECT_GT(logo[1], 650) << "alpha near 1: white";
  EXPECT_LT(logo[2], 400) << "alpha near 0 again";
  loadEffectStop();
  EXPECT_EQ(loadEffectGetCommand(), 0) << "the page ends with its thread";
  EXPECT_EQ(loadscr_IsIdle(), 1);
}

// A page whose deciding picture does not load is not shown: the display keeps its picture.
TEST_F(KeshLoadPage, APageWhosePictureIsMissingIsNotShown)
{
  struct Case
  {
    const char* missing;
    int page;
    int command; // after the set-up
  };
  const Case cases[] = {
      {"ps2data/pressstart.x16", LOADSCR_BOOT, 0},             // never drawn, yet it decides
      {"ps2data/kesh_launch.x16", LOADSCR_BOOT, LOADSCR_BOOT}, // over the display's copy
      {"cddata/vxlogo00.x16", LOADSCR_GAME, 0},
      {"ps2data/vxlogo00.x16", LOADSCR_GAME, LOADSCR_GAME}, // without the image: "cddata"
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.missing);
    SetUp();
    fs::remove(g_root / c.missing);
    loadEffectStart();
    if (c.page == LOADSCR_BOOT)
      loadscr_Begin();
    else
      loadscr_BeginGame();
    EXPECT_EQ(loadEffectGetCommand(), c.command);
    EXPECT_EQ(loadscr_IsActive(), c.command == LOADSCR_GAME ? 1 : 0);
    Frames(3);
    if (c.command == 0)
    {
      EXPECT_GT(shown_pixel::Shown(10, 10).b, 200) << "the display keeps its picture";
    }
    loadEffectStop();
  }
}

// A starter waits for the page before it to end, but not for ever: after 600 fields it goes on
// without its page.
TEST_F(KeshLoadPage, AStarterGivesUpOnAPageThatNeverEnds)
{
  loadEffectStart();
  loadscr_BeginGame();
  ASSERT_EQ(loadscr_IsActive(), 1);
  const uint64_t before = ps2GetFrameCount();
  testing::internal::CaptureStdout();
  loadscr_BeginGame();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_GE(ps2GetFrameCount() - before, 600u);
  EXPECT_LT(ps2GetFrameCount() - before, 620u);
  EXPECT_NE(out.find("loadscr: page 1 still up after 600 fields; page 1 not shown"),
            std::string::npos)
      << out;
  EXPECT_EQ(loadscr_IsActive(), 1);
}
} // namespace
