// probe_boot_test.cpp -- the engine probe (ZELVO.ELF) booted on the console, headless on the
// virtual clock: from the launcher of its hub disc (the boat entry starts it, START brings the
// menu back with the options it was given), and booted first from its own disc, flying round the
// demo loop. The frames go to PNG_DIR (in the build tree) for a person to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/gs/gs_test_util.h"
#include "tests/support/boot_run.h"

namespace
{
namespace fs = std::filesystem;

using bootrun::Press;

// A fresh folder for one test's frames under the build tree.
fs::path FrameFolder(const std::string& name)
{
  const fs::path dir = fs::path(PNG_DIR) / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

std::vector<fs::path> Frames(const fs::path& dir, const std::string& program)
{
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().find("-" + program + "-") != std::string::npos)
      out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

// Pixels of the rectangle [x0, x1) x [y0, y1) brighter than a dark grey.
size_t CountLit(const std::vector<uint32_t>& px, uint32_t w, uint32_t x0, uint32_t y0, uint32_t x1,
                uint32_t y1)
{
  size_t n = 0;
  for (uint32_t y = y0; y < y1; ++y)
    for (uint32_t x = x0; x < x1; ++x)
    {
      const uint32_t p = px[size_t{y} * w + x];
      n += (p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF) > 240;
    }
  return n;
}

size_t CountDistinct(std::vector<uint32_t> px)
{
  std::sort(px.begin(), px.end());
  return static_cast<size_t>(std::unique(px.begin(), px.end()) - px.begin());
}

// The field a frame's name ends in ("02-zelvo-000041.png" is 41).
int FieldOf(const fs::path& p)
{
  const std::string stem = p.stem().string();
  return std::stoi(stem.substr(stem.rfind('-') + 1));
}

// Every frame the probe drew after its first (from field 12): the lit world, no empty screen.
void ExpectWorldInEveryFrame(const std::vector<fs::path>& frames)
{
  for (const fs::path& f : frames)
  {
    if (FieldOf(f) < 12)
      continue;
    SCOPED_TRACE(f.string());
    uint32_t w = 0, h = 0;
    std::vector<uint32_t> px;
    ASSERT_TRUE(gstest::ReadPng(f.string(), w, h, px));
    EXPECT_GT(CountDistinct(px), 200u);
  }
}

std::vector<uint32_t> Picture(const fs::path& dir, const std::string& name, uint32_t* w)
{
  uint32_t h = 0;
  std::vector<uint32_t> px;
  EXPECT_TRUE(gstest::ReadPng((dir / name).string(), *w, h, px)) << name;
  return px;
}

// The probe's own fields: a splash at 10 and a hull flash at 30 ahead of the start, then
// forwards and right to the first buoy on the right (sparks), back off, START.
const char* const FLIGHT = "10 0 press CROSS\n14 0 release CROSS\n30 0 press SQUARE\n"
                           "34 0 release SQUARE\n60 0 press UP RIGHT\n94 0 release RIGHT\n"
                           "134 0 release UP\n134 0 press DOWN\n146 0 release DOWN\n"
                           "170 0 press START\n174 0 release START\n";

TEST(BoatProbeBoot, TheLaunchersBoatEntryStartsTheProbeAndStartComesBack)
{
  const fs::path shots = FrameFolder("launcher");
  // The menu's first item is the boat racer.
  const std::string s = "[hub]\n" + Press(30, "CROSS", 6) + "[zelvo]\n" + FLIGHT + "[hub]\n";
  const bootrun::Result r =
      bootrun::Run({.disc = "probe_hub",
                    .script = s,
                    .frames = 330,
                    .env = "CONSOLE_SCREENSHOT_EVERY=4 CONSOLE_SCREENSHOTS=" + shots.string(),
                    .unset = {"CONSOLE_WAV", "CONSOLE_RUN_FIELDS", "CONSOLE_RUN_PROGRAMS"}});
  EXPECT_EQ(r.status, 0) << r.out;
  bootrun::ExpectInOrder(
      r.out,
      {"hub: menu ready", "launch: cdrom0:\\ZELVO.ELF\n",
       "zelvo: options vibration=1 pad_config=0 autosave=1\n", "zelvo: start-up  0 obsys_Init 1\n",
       "zelvo: start-up 13 mesh3d_Init 1\n", "zelvo: start-up 22 hiscore_LoadTables 1\n",
       "zelvo: start-up 23 fog_LoadStoredWord 1\n", "Loaded track 'HLTLOSATRH0'",
       "zelvo: flying from sector 1", "zelvo: splash at field", "zelvo: hull flash at field",
       "zelvo: first sparks at field", " 0 late; 1 splashes, 1 hull flashes, ",
       "zelvo: back to the launcher: cdrom0:\\HUB.ELF \"\" \"-ll\" \"\" \"-nologo\"\n",
       "hub: menu ready"});
  EXPECT_EQ(r.out.find("This game is not on the disc."), std::string::npos);
  EXPECT_EQ(r.out.find("hand-off block damaged"), std::string::npos);
  EXPECT_EQ(r.out.find("hand-off save not intact"), std::string::npos);
  EXPECT_EQ(r.out.find("Unhandled"), std::string::npos);
  EXPECT_EQ(r.out.find(">>> "), std::string::npos);

  const std::vector<fs::path> frames = Frames(shots, "zelvo");
  ASSERT_GE(frames.size(), 40u);
  ExpectWorldInEveryFrame(frames);
  // Ahead over the black water: nothing before the splash, its disc and the hull flash after.
  uint32_t w = 0;
  const std::vector<uint32_t> before = Picture(shots, "02-zelvo-000009.png", &w);
  const std::vector<uint32_t> after = Picture(shots, "02-zelvo-000037.png", &w);
  ASSERT_EQ(w, 640u);
  EXPECT_LT(CountLit(before, w, 260, 175, 380, 230), 20u);
  EXPECT_GT(CountLit(after, w, 260, 175, 380, 230), 300u);
  // The text: the title's white line at the top.
  EXPECT_GT(CountLit(after, w, 130, 30, 510, 55), 500u);
  // The launcher's menu came back after the probe.
  EXPECT_FALSE(Frames(shots, "hub").empty());
}

TEST(BoatProbeBoot, BootedFromItsOwnDiscItFliesRoundTheDemoLoop)
{
  const fs::path shots = FrameFolder("flythrough");
  // Forwards round the loop, which turns left: a short LEFT every 20 fields.
  std::string s = "20 0 press UP\n";
  for (int f = 30; f < 230; f += 20)
    s += Press(f, "LEFT", 2);
  const bootrun::Result r =
      bootrun::Run({.disc = "zelvo",
                    .script = s,
                    .frames = 240,
                    .env = "CONSOLE_SCREENSHOT_EVERY=8 CONSOLE_SCREENSHOTS=" + shots.string()});
  EXPECT_NE(r.out.find("console: frame limit of 240 fields reached"), std::string::npos) << r.out;
  bootrun::ExpectInOrder(r.out, {"zelvo: options vibration=1 pad_config=0 autosave=1\n",
                                 "Loaded track 'HLTLOSATRH0'", "zelvo: flying from sector 1"});
  EXPECT_EQ(r.out.find(">>> "), std::string::npos);
  const std::vector<fs::path> frames = Frames(shots, "zelvo");
  ASSERT_GE(frames.size(), 25u);
  ExpectWorldInEveryFrame(frames);
}
} // namespace
