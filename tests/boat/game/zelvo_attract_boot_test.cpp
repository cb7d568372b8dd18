// zelvo_attract_boot_test.cpp -- the boat racer booted from its own disc, headless on the virtual
// clock, left alone in attract mode: the title's still picture, then the first scripted demo race
// of eight computer boats; the whole cycle on to the credits roll over its fly-through of the
// course, each demo race drawing the lens flare on the way (PNG frames in PNG_DIR).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/gs/gs_test_util.h"
#include "tests/support/boot_run.h"

namespace
{
namespace fs = std::filesystem;

struct Box
{
  uint32_t x0, y0, x1, y1;
};

// Pixels of a box brighter than a dark grey, and of the overlays' gold lettering.
struct Count
{
  size_t lit = 0, gold = 0;
};
Count CountPixels(const fs::path& png, Box b)
{
  Count c;
  uint32_t w = 0, h = 0;
  std::vector<uint32_t> px;
  EXPECT_TRUE(gstest::ReadPng(png.string(), w, h, px)) << png;
  for (uint32_t y = b.y0; y < b.y1 && y < h; ++y)
    for (uint32_t x = b.x0; x < b.x1 && x < w; ++x)
    {
      const uint32_t p = px[size_t{y} * w + x];
      const uint32_t r = p & 0xFF, g = (p >> 8) & 0xFF, bl = (p >> 16) & 0xFF;
      c.lit += r + g + bl > 240;
      c.gold += r > 200 && g > 160 && bl < 90;
    }
  return c;
}

fs::path Shot(const fs::path& dir, int field)
{
  char name[32];
  std::snprintf(name, sizeof name, "01-zelvo-%06d.png", field);
  return dir / name;
}

// The stages made current, with the field each began at.
std::vector<std::pair<int, long>> Stages(const std::string& out)
{
  std::vector<std::pair<int, long>> stages;
  const std::string mark = "ATTRACT: stage ";
  for (size_t at = out.find(mark); at != std::string::npos; at = out.find(mark, at + 1))
  {
    int stage = -1;
    unsigned ticks = 0;
    long field = -1;
    if (std::sscanf(out.c_str() + at, "ATTRACT: stage %d for %u ticks at field %ld", &stage, &ticks,
                    &field) == 3)
      stages.emplace_back(stage, field);
  }
  return stages;
}

// What each demo race's world ran, from the counts the stage prints at its end.
struct DemoCounts
{
  unsigned frames = 0, flareLooks = 0, flareDrawn = 0, sprayUpdates = 0, sprayDraws = 0,
           waterfallDraws = 0, eyeUnderWater = 0;
};
std::vector<DemoCounts> DemoWorlds(const std::string& out)
{
  std::vector<DemoCounts> demos;
  const std::string mark = "ATTRACT: frames ";
  for (size_t at = out.find(mark); at != std::string::npos; at = out.find(mark, at + 1))
  {
    DemoCounts d;
    const size_t flare = out.find("; flare ", at), spray = out.find("; spray ", at),
                 falls = out.find("; waterfall draws ", at),
                 eye = out.find("; eye under water ", at);
    if (std::sscanf(out.c_str() + at, "ATTRACT: frames %u:", &d.frames) == 1 &&
        flare != std::string::npos &&
        std::sscanf(out.c_str() + flare, "; flare %u looks %u drawn", &d.flareLooks,
                    &d.flareDrawn) == 2 &&
        spray != std::string::npos &&
        std::sscanf(out.c_str() + spray, "; spray %u updates %u draws", &d.sprayUpdates,
                    &d.sprayDraws) == 2 &&
        falls != std::string::npos &&
        std::sscanf(out.c_str() + falls, "; waterfall draws %u", &d.waterfallDraws) == 1 &&
        eye != std::string::npos &&
        std::sscanf(out.c_str() + eye, "; eye under water %u views", &d.eyeUnderWater) == 1)
      demos.push_back(d);
  }
  return demos;
}

void ExpectCleanAttract(const std::string& out)
{
  for (const char* fault : {"no track object", "ATTRACT SCRIPT", "UNKNOWN COMMAND", "runtime error",
                            "Gameloop exited.", "WARNING: Water textures could not be loaded.",
                            // every phase of the cycle replays its recorded stream
                            "failed to open lin", "ran short"})
    EXPECT_EQ(out.find(fault), std::string::npos) << fault << "\n" << out;
}
} // namespace

TEST(ZelvoAttract, TheTitleStillThenAScriptedDemoRace)
{
  const fs::path shots = fs::path(PNG_DIR) / "attract";
  fs::remove_all(shots);
  fs::create_directories(shots);
  // START leaves the title prompt; nothing more is pressed.
  const bootrun::Result r =
      bootrun::Run({.disc = "zelvo_game",
                    .script = bootrun::Press(60, "START"),
                    .frames = 2560,
                    .env = "CONSOLE_SCREENSHOT_EVERY=40 CONSOLE_SCREENSHOTS=" + shots.string(),
                    .unset = {"CONSOLE_WAV", "CONSOLE_RUN_FIELDS", "CONSOLE_RUN_PROGRAMS"}});
  EXPECT_EQ(r.status, 0) << r.out;
  ExpectCleanAttract(r.out);
  const auto stages = Stages(r.out);
  ASSERT_EQ(stages.size(), 2u) << r.out;
  EXPECT_EQ(stages[0].first, 0);
  EXPECT_EQ(stages[1].first, 5) << "the first demo race follows the title";

  // The still: the picture whole (its lettering lit), no debug screen.
  EXPECT_EQ(r.out.find("Static screen here."), std::string::npos);
  EXPECT_GT(CountPixels(Shot(shots, 1001), {64, 24, 576, 424}).lit, 25000u);
  // The demo race (one script tick a game frame, two fields): the world drawn from the script's
  // camera, not the debug screen.
  const int demo = static_cast<int>(stages[1].second);
  const int during = demo + 2 * 300 - (demo + 2 * 300 - 1) % 40;
  EXPECT_GT(CountPixels(Shot(shots, during), {0, 0, 640, 448}).lit, 100000u) << during;
}

namespace
{
// Pixels of the course's water: blue over red and green, unlike the roll's green and white text.
size_t WaterPixels(const fs::path& png, Box b)
{
  size_t n = 0;
  uint32_t w = 0, h = 0;
  std::vector<uint32_t> px;
  EXPECT_TRUE(gstest::ReadPng(png.string(), w, h, px)) << png;
  for (uint32_t y = b.y0; y < b.y1 && y < h; ++y)
    for (uint32_t x = b.x0; x < b.x1 && x < w; ++x)
    {
      const uint32_t p = px[size_t{y} * w + x];
      const int r = static_cast<int>(p & 0xFF), g = static_cast<int>((p >> 8) & 0xFF),
                bl = static_cast<int>((p >> 16) & 0xFF);
      n += bl > 60 && bl > r + 30 && bl >= g;
    }
  return n;
}
} // namespace

TEST(ZelvoAttract, TheCreditsRollFliesOverTheCourse)
{
  const fs::path shots = fs::path(PNG_DIR) / "attract_credits";
  fs::remove_all(shots);
  fs::create_directories(shots);
  // The whole cycle up to the credits roll (stage 9), left alone after the title's START.
  const bootrun::Result r =
      bootrun::Run({.disc = "zelvo_game",
                    .script = bootrun::Press(60, "START"),
                    .frames = 25300,
                    .env = "CONSOLE_SCREENSHOT_EVERY=100 CONSOLE_SCREENSHOTS=" + shots.string(),
                    .unset = {"CONSOLE_WAV", "CONSOLE_RUN_FIELDS", "CONSOLE_RUN_PROGRAMS"}});
  EXPECT_EQ(r.status, 0) << r.out;
  ExpectCleanAttract(r.out);
  const auto stages = Stages(r.out);
  ASSERT_FALSE(stages.empty());
  ASSERT_EQ(stages.back().first, 9) << r.out;
  const int roll = static_cast<int>(stages.back().second);
  // The four demo races before the roll: each frame drawn looks for the lens flare, and each
  // course's sun, low and far ahead, shows it for part of the race; the world drawing ends each
  // view with the waterfalls and the spray it steps every frame.
  const std::vector<DemoCounts> demos = DemoWorlds(r.out);
  ASSERT_EQ(demos.size(), 4u) << r.out;
  for (const DemoCounts& d : demos)
  {
    EXPECT_GT(d.frames, 1000u);
    EXPECT_NEAR(d.flareLooks, d.frames, 1.0);
    EXPECT_GT(d.flareDrawn, 0u);
    EXPECT_EQ(d.sprayUpdates, d.frames);
    EXPECT_NEAR(d.sprayDraws, d.frames, 1.0);
    EXPECT_NEAR(d.waterfallDraws, d.frames, 1.0);
    // No shot looks from under the waves, the in-boat view's riding a trough among them.
    EXPECT_EQ(d.eyeUnderWater, 0u);
  }
  // Each of the script's shots (a new one every 450 ticks, 900 fields) sees the course's water
  // in the lower half of the screen, with no sky above it: the roll has none.
  for (int at : {600, 1500, 2400, 3300, 4200, 5100})
  {
    const int field = roll + at - (roll + at - 1) % 100;
    const fs::path shot = Shot(shots, field);
    EXPECT_GT(WaterPixels(shot, {0, 224, 640, 448}), 15000u) << shot;
    EXPECT_LT(WaterPixels(shot, {0, 0, 640, 100}), 2000u) << shot;
  }
  for (const auto& e : fs::directory_iterator(shots))
    if (e.path().filename() != Shot(shots, roll + 1500 - (roll + 1500 - 1) % 100).filename())
      fs::remove(e.path());
}
