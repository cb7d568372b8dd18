// loadscr_content_test.cpp -- the loading screens drawn by the loading thread into headless
// frames with the generated pictures: the boot screen's logo pulse (alpha 0, 1, 0 over 60
// fields), the scene change's fade and logo, the race screen's 100-field cross-fade into the
// track, boat and hint strips, a missing strip staying black, and the screens that cannot
// start. Each sequence's frames go to PNGs in the build folder.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "boat/game/loadscr_content.h"
#include "car/frontend/pause.h"
#include "car/portglue/loadscr.h"
#include "console/base/settings.h"
#include "console/ee/gs_lib.h"
#include "console/ee/heap.h"
#include "console/ee/kernel.h"
#include "port/d2d_main.h"
#include "port/dmaPkt.h"
#include "port/ps2File.h"
#include "port/ps2Helper.h"
#include "port/ps2LoadEffect.h"
#include "port/ps2pad.h"
#include "tools/mkloadpics/loading_pictures.h"
#include "tests/support/shown_pixel.h"

// Services of the boat racer that its build of the port layer calls; unused here.
void llSetMode(int) {}
void* mem_Alloc(uint32_t size)
{
  return console::ee::HeapAllocAligned(64, size);
}
void pause_SetPaused(int) {}
int pause_IsPaused()
{
  return 0;
}
void pause_OnPause(int) {}
void pause_RestoreAllow() {}

namespace
{
namespace ee = console::ee;
namespace fs = std::filesystem;

fs::path g_root;

using shown_pixel::Rgb;
using shown_pixel::Shown;

void Write(const fs::path& path, const std::vector<uint8_t>& bytes)
{
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

void Png(const std::string& name)
{
  fs::create_directories(FRAMES_DIR);
  EXPECT_TRUE(ee::GsDumpFramePng(std::string(FRAMES_DIR) + "/" + name + ".png"));
}

// Starts the thread afresh (its start clears the command word) and waits for its first frame.
void Restart()
{
  loadEffectStop();
  loadEffectStart();
}

class LoadScreens : public testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    g_root = fs::temp_directory_path() / ("loadscr_" + std::to_string(getpid()));
    for (const loadpics::Picture& p : loadpics::LoadingPictures())
      Write(g_root / "ps2data" / "loading" / (p.name + ".x16"), p.bytes);
    Write(g_root / "cddata" / "vxlogo00.x16", loadpics::LoadingPicture("vxlogo00").bytes);
    console::SetSetting("CONSOLE_CLOCK", "virtual");
    console::SetSetting("CONSOLE_VIDEO", "headless");
    console::SetSetting("CONSOLE_HOST_ROOT", g_root.string());
    ee::InitKernel();
    static char arg0[] = "loadscr", arg1[] = "-hdd";
    static char* argv[] = {arg0, arg1};
    ps2ParseArgs(2, argv);
    ee::GsResetGraph(ee::GS_INTERLACE, ee::GS_NTSC, ee::GS_FIELD);
    ee::ChangeThreadPriority(0, 3);
    loadEffectInit(0, 1, 4096, 0);
    ee::AddIntcHandler(ee::INTC_VBLANK_START, ps2VBlankHandler, 0);
    ee::EnableIntc(ee::INTC_VBLANK_START);
    d2dInitScreen(0);
    d2dInitBuffers16();
    d2dSetOutput(1);
    dmaPktInit();
    ps2FileInit();
    padInit();
  }
  static void TearDownTestSuite()
  {
    loadEffectStop();
    std::error_code ec;
    fs::remove_all(g_root, ec);
  }
  void TearDown() override { loadEffectStop(); }
};

// Fields until the frames drawn reach `elapsed` fields after the pulse start, noting each frame's
// logo alpha (and cross-fade) by elapsed count; PNGs of the counts asked for.
struct Seen
{
  std::map<uint32_t, float> logo, fade;
};
Seen Watch(uint32_t until, const std::string& prefix, std::initializer_list<uint32_t> pngs)
{
  Seen seen;
  for (int guard = 0; guard < 400; ++guard)
  {
    sceGsSyncV(0);
    const LoadscrState& s = loadscr_State;
    const uint32_t e = s.now - s.pulseStart;
    seen.logo[e] = s.logoAlpha;
    seen.fade[e] = s.crossFade;
    for (uint32_t p : pngs)
      if (p == e)
        Png(prefix + "_" + std::to_string(e));
    if (e >= until)
      break;
  }
  return seen;
}

TEST_F(LoadScreens, PulseAlphaTable)
{
  struct Case
  {
    uint32_t start, now;
    float alpha;
  };
  for (const Case& c : {Case{100, 100, 0.0f}, Case{100, 115, 0.5f}, Case{100, 130, 1.0f},
                        Case{100, 145, 0.5f}, Case{100, 159, 1.0f / 30.0f}, Case{100, 160, 0.0f},
                        Case{100, 190, 1.0f}, Case{0xFFFFFFF0u, 14, 1.0f}})
    EXPECT_FLOAT_EQ(loadscr_PulseAlpha(c.now, c.start), c.alpha) << c.now - c.start;
}

TEST_F(LoadScreens, BootScreenPulsesTheLogo)
{
  Restart();
  loadscr_Begin();
  ASSERT_EQ(loadEffectGetCommand(), LOADSCR_BOOT);
  EXPECT_EQ(loadscr_State.logoX, 640 - 160 - 30);
  EXPECT_EQ(loadscr_State.logoY, 448 - 64 - 50);
  const Seen seen = Watch(62, "boot", {1, 15, 30, 45, 60});
  ASSERT_GE(seen.logo.size(), 50u) << "the thread draws a frame every field";
  for (const auto& [e, alpha] : seen.logo)
    EXPECT_FLOAT_EQ(alpha, loadscr_PulseAlpha(e, 0)) << e;
  ASSERT_TRUE(seen.logo.count(30));
  EXPECT_FLOAT_EQ(seen.logo.at(30), 1.0f);
  ASSERT_TRUE(seen.logo.count(60));
  EXPECT_FLOAT_EQ(seen.logo.at(60), 0.0f);
  // The default picture fills the screen (its sky at the top); the logo's diamond is bright
  // at full alpha.
  const Rgb sky = Shown(320, 20);
  EXPECT_GT(sky.b, sky.r);
  Watch(90, "boot", {90});
  const Rgb logo = Shown(loadscr_State.logoX + 80 - 40, loadscr_State.logoY + 32);
  EXPECT_GT(logo.r, 200) << "the logo's colour at alpha 1";
}

TEST_F(LoadScreens, SceneChangeFadesTheFrameThenShowsTheLogo)
{
  Restart();
  loadscr_BeginGame();
  ASSERT_EQ(loadEffectGetCommand(), LOADSCR_GAME);
  // No disc image: the logo from the plain file, a two-frame fade.
  EXPECT_EQ(loadscr_State.fadeLength, 2);
  for (int i = 0; i < 4 && loadscr_State.phase == 0; ++i)
    sceGsSyncV(0);
  EXPECT_EQ(loadscr_State.phase, 1);
  EXPECT_EQ(loadscr_State.logoX, 640 - 160 - 20);
  EXPECT_EQ(loadscr_State.logoY, 448 - 64 - 20);
  const Seen seen = Watch(60, "scene", {1, 30, 60});
  for (const auto& [e, alpha] : seen.logo)
    EXPECT_FLOAT_EQ(alpha, loadscr_PulseAlpha(e, 0)) << e;
  EXPECT_TRUE(seen.logo.count(30));
  EXPECT_EQ(Shown(100, 100).Sum(), 0) << "black around the logo";
}

TEST_F(LoadScreens, RaceScreenCrossFadesIntoTheStrips)
{
  Restart();
  loadscr_Begin();
  Watch(5, "race_before", {});
  Restart();
  loadscr_BeginRace(3, 5, "finish_mid");
  ASSERT_EQ(loadEffectGetCommand(), LOADSCR_RACE);
  const Seen seen = Watch(101, "race", {1, 25, 50, 75, 100});
  ASSERT_GE(seen.fade.size(), 80u);
  for (const auto& [e, fade] : seen.fade)
  {
    EXPECT_FLOAT_EQ(fade, e < 100 ? static_cast<float>(e) / 100.0f : 1.0f) << e;
    EXPECT_FLOAT_EQ(seen.logo.at(e), loadscr_PulseAlpha(e, 0)) << e;
  }
  // The strips stretched by 1.25 across and 1.12 down: the track's fourth light bar at
  // x (3 x 36 + 10) x 1.25, y 50 x 1.12; the boat's water at y (110 + 150) x 1.12; the hint's
  // first line at y (265 + 40) x 1.12.
  EXPECT_GT(Shown(147, 56).Sum(), 600) << "track 3 has four bars";
  EXPECT_LT(Shown(4 * 36 * 5 / 4 + 10, 56).Sum(), 600) << "and no fifth";
  const Rgb water = Shown(20, 291);
  EXPECT_GT(water.b, water.r);
  EXPECT_GT(Shown(320, 341).Sum(), 100);
}

TEST_F(LoadScreens, AMissingStripStaysBlack)
{
  Restart();
  loadscr_BeginRace(3, 40, "no_such_hint");
  ASSERT_EQ(loadEffectGetCommand(), LOADSCR_RACE);
  Watch(101, "race_missing", {100});
  EXPECT_GT(Shown(147, 56).Sum(), 600) << "the track strip is there";
  for (int y : {130, 200, 290, 320, 400, 447})
    EXPECT_EQ(Shown(320, y).Sum(), 0) << "row " << y;
}

TEST_F(LoadScreens, ScreensThatCannotStart)
{
  // Without the press-start picture the boot screen does not start; an unknown command shows
  // nothing.
  const fs::path press = g_root / "ps2data" / "loading" / "pressstart.x16";
  fs::rename(press, g_root / "pressstart.keep");
  Restart();
  loadscr_Begin();
  EXPECT_EQ(loadEffectGetCommand(), 0);
  fs::rename(g_root / "pressstart.keep", press);

  // A logo whose header promises other dimensions than its bytes is refused: no scene change.
  std::vector<uint8_t> bad = loadpics::LoadingPicture("vxlogo00").bytes;
  bad[0] = 161; // width 161: 161 x 64 x 2 disagrees with the byte count
  const fs::path logo = g_root / "cddata" / "vxlogo00.x16";
  Write(logo, bad);
  Restart();
  loadscr_BeginGame();
  EXPECT_EQ(loadEffectGetCommand(), 0);
  Write(logo, loadpics::LoadingPicture("vxlogo00").bytes);

  Restart();
  loadEffectLock();
  loadscr_Content(5, nullptr);
  loadEffectUnlock();
  EXPECT_EQ(loadEffectGetCommand(), 5);
  EXPECT_EQ(loadEffectPicture()->surface, nullptr);
}
} // namespace
