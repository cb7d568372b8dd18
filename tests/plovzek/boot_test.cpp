// boot_test.cpp -- the tube racer from the demo disc through the launcher's tube racer entry:
// the front end's START loads the game, CROSS starts a race, the pad's LEFT and RIGHT steer
// through the tube (two pictures, the far tube on the other side), the race's start call
// reaches the WAV, and the pause menu's EXIT GAME leaves for the launcher.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/gs/gs_test_util.h"
#include "tests/support/boot_run.h"
#include "tests/support/classic_save.h"

namespace
{
namespace fs = std::filesystem;

using bootrun::Press;
using bootrun::ShotBetween;

// Mean column of the far tube's dark blue (20, 30, 100) in a shot, or -1 without it.
double FarTubeColumn(const fs::path& png)
{
  uint32_t w = 0, h = 0;
  std::vector<uint32_t> px;
  if (!gstest::ReadPng(png.string(), w, h, px))
    return -1;
  double sum = 0;
  int n = 0;
  for (uint32_t y = 0; y < h; y++)
    for (uint32_t x = 0; x < w; x++)
    {
      const uint32_t p = px[y * w + x];
      const int r = p & 0xFF, g = (p >> 8) & 0xFF, b = (p >> 16) & 0xFF;
      if (std::abs(r - 20) <= 8 && std::abs(g - 30) <= 8 && std::abs(b - 100) <= 8)
      {
        sum += x;
        n++;
      }
    }
  return n > 200 ? sum / n : -1;
}

TEST(PlovzekBoot, LauncherEntryFrontEndRaceSteeringSoundAndLeaving)
{
  const fs::path dir = fs::temp_directory_path() / ("plovzek-boot-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  // The launcher: down to item 4, the tube racer.
  std::string script = "[hub]\n";
  for (int j = 0, f = 40; j < 4; j++, f += 20)
    script += Press(f, "DOWN", 8);
  script += Press(130, "CROSS", 8);
  script += "[plovzek]\n" + Press(300, "START") + Press(420, "START") + Press(460, "CROSS");
  script += Press(480, "LEFT", 80) + Press(570, "RIGHT", 120);
  script += Press(700, "START") + Press(730, "DOWN") + Press(740, "DOWN") + Press(750, "DOWN") +
            Press(760, "CROSS") + Press(790, "DOWN") + Press(800, "CROSS");
  const bootrun::Result r = bootrun::Run(
      {.disc = "demo",
       .script = script,
       .frames = 1150,
       .env = "CONSOLE_SCREENSHOT_EVERY=20 CONSOLE_SCREENSHOTS=" + (dir / "shots").string(),
       .wav = (dir / "out.wav").string(),
       .unset = {"CONSOLE_RUN_FIELDS", "CONSOLE_RUN_PROGRAMS"}});
  EXPECT_EQ(r.out.find("ASSERTION FAILED"), std::string::npos) << r.out;
  bootrun::ExpectInOrder(r.out, {"launch: cdrom0:\\PLOVZEK.ELF\n", "Loaded resfile:plov.sr\n",
                                 "Launching cdrom0:\\HUB.ELF;1"});
  // Left, then right: the far tube moves across.
  const double left = FarTubeColumn(ShotBetween(dir / "shots", "plovzek", 540, 560));
  const double right = FarTubeColumn(ShotBetween(dir / "shots", "plovzek", 670, 690));
  EXPECT_GT(left, 0) << r.out;
  EXPECT_GT(right, 0);
  EXPECT_GT(left, right + 30) << left << " " << right;
  // The race's start call: its tone in the WAV once the race runs.
  std::ifstream in(dir / "out.wav", std::ios::binary);
  const std::string wav((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_GT(bootrun::LoudestLeft(wav, 0.0, 1150 / 60.0), 1000);
  fs::remove_all(dir);
}

// A race run to its end beats board 0's best; EXIT GAME while the result shows saves the scores
// to the card (autosave on), and the tube racer started again from the launcher shows the new
// best in its attract. The card holds a classic save from the start: only then does the launcher
// pass the classic programs its block (with the options' autosave). The launcher's checks hold
// for it but it bears no game's signature, so the game takes it as damaged and the exit answers
// the overwrite question with YES.
TEST(PlovzekBoot, NewBestSurvivesTheLauncherAndTheNextStart)
{
  const fs::path dir = fs::temp_directory_path() / ("plovzek-best-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "mc" / "slot1" / "BASLUS-37580");
  {
    std::ofstream save(dir / "mc" / "slot1" / "BASLUS-37580" / "qtgames.sav", std::ios::binary);
    save << classicsave::Make();
  }
  std::string launch = "[hub]\n";
  for (int j = 0, f = 40; j < 4; j++, f += 20)
    launch += Press(f, "DOWN", 8);
  launch += Press(130, "CROSS", 8);
  std::string script =
      launch + "[plovzek]\n" + Press(300, "START") + Press(420, "START") + Press(460, "CROSS");
  script += Press(4100, "START") + Press(4130, "DOWN") + Press(4140, "DOWN") + Press(4150, "DOWN") +
            Press(4160, "CROSS") + Press(4190, "DOWN") + Press(4200, "CROSS") +
            Press(4260, "DOWN") + Press(4280, "CROSS");
  script += launch + "[plovzek]\n" + Press(300, "START");
  const bootrun::Result r = bootrun::Run(
      {.disc = "demo",
       .script = script,
       .frames = 5300,
       .env = "CONSOLE_SCREENSHOT_EVERY=50 CONSOLE_MEMCARD_DIR=" + (dir / "mc").string() +
              " CONSOLE_SCREENSHOTS=" + (dir / "shots").string(),
       .unset = {"CONSOLE_RUN_FIELDS", "CONSOLE_RUN_PROGRAMS", "CONSOLE_WAV"}});
  EXPECT_EQ(r.out.find("ASSERTION FAILED"), std::string::npos) << r.out;
  bootrun::ExpectInOrder(r.out,
                         {"launch: cdrom0:\\PLOVZEK.ELF\n", "save before launch: autosave:1\n",
                          "Launching cdrom0:\\HUB.ELF;1", "launch: cdrom0:\\PLOVZEK.ELF\n",
                          "Arg3:-clb\n", "LoadAfterLaunch() = 0x"});
  // The same attract field of both starts: the pictures differ in the best score's line only.
  uint32_t w0 = 0, h0 = 0, w1 = 0, h1 = 0;
  std::vector<uint32_t> first, second;
  ASSERT_TRUE(gstest::ReadPng((dir / "shots" / "02-plovzek-000401.png").string(), w0, h0, first));
  ASSERT_TRUE(gstest::ReadPng((dir / "shots" / "04-plovzek-000401.png").string(), w1, h1, second));
  ASSERT_EQ(w0, w1);
  ASSERT_EQ(h0, h1);
  int inLine = 0, elsewhere = 0;
  for (uint32_t y = 0; y < h0; y++)
    for (uint32_t x = 0; x < w0; x++)
      if (first[y * w0 + x] != second[y * w0 + x])
        (y >= 355 && y < 390 ? inLine : elsewhere)++;
  EXPECT_GT(inLine, 20);
  EXPECT_EQ(elsewhere, 0);
  fs::remove_all(dir);
}
} // namespace
