// boot_test.cpp -- the polygon driving program on the console from a disc with its ROM set and
// the front end's archives: START on the title page loads the game, START and CROSS start a
// race, the pad steers the car left and then right (two pictures) in the view from the car on
// the road loop, on grass between trees with another car ahead, the race's sounds reach the WAV
// with the engine's pitch rising with the gas, and the pause menu's EXIT GAME leaves for the
// launcher. And from the launcher's polygon-game entry: a lap driven by a fixed script becomes the
// best lap, kept on the card and shown at the next start.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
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

// Upward zero crossings a second of the left channel between two times: the pitch of a tone.
double CrossingsPerSecond(const std::string& wav, double from, double to)
{
  const size_t data = wav.find("data");
  if (data == std::string::npos)
    return -1;
  int crossings = 0, last = 0;
  for (size_t i = static_cast<size_t>(from * 48000); i < static_cast<size_t>(to * 48000); i++)
  {
    const size_t at = data + 8 + 4 * i;
    if (at + 2 > wav.size())
      return -1;
    const int v = static_cast<int16_t>(static_cast<uint8_t>(wav[at]) |
                                       (static_cast<uint8_t>(wav[at + 1]) << 8));
    crossings += last < 0 && v >= 0;
    last = v;
  }
  return crossings / (to - from);
}

// Mean column of the car's red in a shot, or -1 without any.
double CarColumn(const fs::path& png)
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
      const uint32_t r = p & 0xFF, g = (p >> 8) & 0xFF, b = (p >> 16) & 0xFF;
      if (r > 180 && g < 80 && b < 80)
      {
        sum += x;
        n++;
      }
    }
  return n > 100 ? sum / n : -1;
}

// Pixels of a shot within 12 of a colour in each channel.
int CountNear(const fs::path& png, int r, int g, int b)
{
  uint32_t w = 0, h = 0;
  std::vector<uint32_t> px;
  if (!gstest::ReadPng(png.string(), w, h, px))
    return -1;
  int n = 0;
  for (uint32_t p : px)
    n += std::abs(static_cast<int>(p & 0xFF) - r) <= 12 &&
         std::abs(static_cast<int>((p >> 8) & 0xFF) - g) <= 12 &&
         std::abs(static_cast<int>((p >> 16) & 0xFF) - b) <= 12;
  return n;
}

TEST(TarnveloBoot, FrontEndRaceSteeringSoundAndLeaving)
{
  const fs::path dir = fs::temp_directory_path() / ("tarnvelo-boot-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::string script = Press(300, "START") + Press(420, "START") + Press(460, "CROSS");
  script +=
      "470 0 press R1\n" + Press(480, "LEFT", 80) + Press(570, "RIGHT", 80) + "660 0 release R1\n";
  // Leaving in the race, while the game has its player: pause, EXIT GAME, YES.
  script += Press(670, "START") + Press(700, "DOWN") + Press(710, "DOWN") + Press(720, "DOWN") +
            Press(730, "CROSS") + Press(760, "DOWN") + Press(770, "CROSS");
  const bootrun::Result r = bootrun::Run(
      {.disc = "tarnvelo",
       .script = script,
       .frames = 850,
       .env = "CONSOLE_SCREENSHOT_EVERY=20 CONSOLE_SCREENSHOTS=" + (dir / "shots").string(),
       .wav = (dir / "out.wav").string()});
  EXPECT_EQ(r.out.find("ASSERTION FAILED"), std::string::npos) << r.out;
  bootrun::ExpectInOrder(r.out, {"Loaded resfile:tarn.sr\n", "Launching cdrom0:\\HUB.ELF;1"});
  // Left, then right: the car follows.
  const double left = CarColumn(ShotBetween(dir / "shots", "tarnvelo", 540, 560));
  const double right = CarColumn(ShotBetween(dir / "shots", "tarnvelo", 630, 650));
  EXPECT_GE(left, 0);
  EXPECT_GT(right, left + 200) << left << " " << right;
  // The view from the car: the road loop's two greys under the horizon.
  const fs::path race = ShotBetween(dir / "shots", "tarnvelo", 540, 560);
  EXPECT_GT(CountNear(race, 90, 90, 100) + CountNear(race, 120, 120, 130), 2000);
  // On grass, with trees beside the road (trunks); at the start another car ahead (its cabin).
  const int grass = CountNear(race, 40, 170, 60), trunks = CountNear(race, 120, 60, 10);
  const int cabin = CountNear(ShotBetween(dir / "shots", "tarnvelo", 470, 490), 30, 120, 200);
  std::printf("grass %d, trunks %d, cabin %d pixels\n", grass, trunks, cabin);
  EXPECT_GT(grass, 5000);
  EXPECT_GT(trunks, 1000);
  EXPECT_GT(cabin, 100);
  // The race's start and engine sounds: tones in the WAV once it runs; the engine's pitch rises
  // with its rpm while the gas is held.
  std::ifstream in(dir / "out.wav", std::ios::binary);
  const std::string wav((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_GT(bootrun::LoudestLeft(wav, 7.5, 13.0), 1000);
  const double early = CrossingsPerSecond(wav, 8.6, 9.0),
               late = CrossingsPerSecond(wav, 10.6, 11.0);
  std::printf("engine pitch %.0f then %.0f crossings a second\n", early, late);
  EXPECT_GT(late, early * 1.1) << early << " " << late;
  fs::remove_all(dir);
}

// The launcher's polygon-game entry, then START on the title page and START again: a race from
// field 423 of the program's run.
std::string LaunchAndStart()
{
  std::string s = "[hub]\n";
  for (int j = 0, f = 40; j < 6; j++, f += 20)
    s += Press(f, "DOWN", 8);
  s += Press(160, "CROSS", 8);
  return s + "[tarnvelo]\n" + Press(300, "START") + Press(420, "START");
}

// The race from field `from` as a script: the gas every other field (about a quarter of its
// travel: the car rolls at about 15 mph) and the stick a little to the right (208 past the pad's
// dead zone), which at that speed holds the car on the loop's bend.
std::string Drive(int from, int to)
{
  std::string s = std::to_string(from) + " 0 stick left 222 128\n";
  for (int f = from; f < to; f += 2)
    s += std::to_string(f) + " 0 press R1\n" + std::to_string(f + 1) + " 0 release R1\n";
  return s;
}

// A lap driven by the script beats the default best (50.00 s); leaving through the pause menu
// saves the scores to the card (autosave on), and the game started again from the launcher shows
// the new best in its race's panel. The card holds a classic save from the start: only then
// does the launcher pass the classic programs its block. The launcher's checks hold for it but it
// bears no game's signature, so the game takes it as damaged and the exit answers the overwrite
// question with YES.
TEST(TarnveloBoot, ALapFromTheLauncherIsTheBestAtTheNextStart)
{
  const fs::path dir = fs::temp_directory_path() / ("tarnvelo-best-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "mc" / "slot1" / "BASLUS-37580");
  {
    std::ofstream save(dir / "mc" / "slot1" / "BASLUS-37580" / "qtgames.sav", std::ios::binary);
    save << classicsave::Make();
  }
  // The lap ends near field 2795; then START begins another race, whose pause menu leaves.
  std::string script = LaunchAndStart() + Drive(470, 2840) + "2840 0 stick left 128 128\n";
  script += Press(2860, "START") + Press(2900, "START") + Press(2930, "DOWN") +
            Press(2940, "DOWN") + Press(2950, "DOWN") + Press(2960, "CROSS") + Press(2990, "DOWN") +
            Press(3000, "CROSS") + Press(3060, "DOWN") + Press(3080, "CROSS");
  script += LaunchAndStart() + Drive(470, 560);
  const bootrun::Result r = bootrun::Run(
      {.disc = "demo",
       .script = script,
       .frames = 4050,
       .env = "CONSOLE_SCREENSHOT_EVERY=20 CONSOLE_MEMCARD_DIR=" + (dir / "mc").string() +
              " CONSOLE_SCREENSHOTS=" + (dir / "shots").string(),
       .unset = {"CONSOLE_RUN_FIELDS", "CONSOLE_RUN_PROGRAMS", "CONSOLE_WAV"}});
  EXPECT_EQ(r.out.find("ASSERTION FAILED"), std::string::npos) << r.out;
  bootrun::ExpectInOrder(r.out,
                         {"launch: cdrom0:\\TARNVELO.ELF\n", "save before launch: autosave:1\n",
                          "Launching cdrom0:\\HUB.ELF;1", "launch: cdrom0:\\TARNVELO.ELF\n",
                          "Arg3:-clb\n", "LoadAfterLaunch() = 0x"});
  uint32_t w0 = 0, h0 = 0, w1 = 0, h1 = 0;
  std::vector<uint32_t> first, second;
  ASSERT_TRUE(gstest::ReadPng((dir / "shots" / "02-tarnvelo-000541.png").string(), w0, h0, first));
  ASSERT_TRUE(gstest::ReadPng((dir / "shots" / "04-tarnvelo-000541.png").string(), w1, h1, second));
  ASSERT_EQ(w0, w1);
  ASSERT_EQ(h0, h1);
  // The same field of both starts' races: the pictures differ in the best lap's line only.
  int inLine = 0, elsewhere = 0;
  for (uint32_t y = 0; y < h0; y++)
    for (uint32_t x = 0; x < w0; x++)
      if (first[y * w0 + x] != second[y * w0 + x])
        (y >= 414 && y < 432 ? inLine : elsewhere)++;
  EXPECT_GT(inLine, 20);
  EXPECT_EQ(elsewhere, 0);
  fs::remove_all(dir);
}
} // namespace
