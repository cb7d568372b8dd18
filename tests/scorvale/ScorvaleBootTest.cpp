// ScorvaleBootTest.cpp -- the top-down racer from the demo disc's launcher, on the virtual
// clock: its front end, START begins a race (golden tests/scorvale/golden/race_start.png), the
// car follows the wheel and the road the pedal, the race's tones reach the WAV, the race's score
// enters the table, the pause menu's EXIT GAME saves it to the card ("qtgames.sav") and returns
// to the menu, and the next start shows it as the best score (golden best_score.png).
// UPDATE_GOLDEN=1 rewrites the pictures (run from the project root).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/gs/gs_test_util.h"
#include "tests/support/boot_run.h"

namespace
{
namespace fs = std::filesystem;

using bootrun::Press;

// The launcher's menu: down to the top-down racer's item, CROSS.
std::string ToTheRacer()
{
  std::string s = "[hub]\n";
  for (int i = 0; i < 5; ++i)
    s += Press(20 + 12 * i, "DOWN", 6);
  return s + Press(82, "CROSS", 6) + "[scorvale]\n";
}

struct Picture
{
  uint32_t width = 0, height = 0;
  std::vector<uint32_t> pixels;
};

Picture Read(const fs::path& png)
{
  Picture p;
  if (fs::exists(png))
    gstest::ReadPng(png.string(), p.width, p.height, p.pixels);
  return p;
}

// The racer's shot of a field in its first or second run (the second and fourth programs).
Picture Shot(const fs::path& dir, int run, int field)
{
  char name[64];
  std::snprintf(name, sizeof name, "%02d-scorvale-%06d.png", run == 1 ? 2 : 4, field);
  return Read(dir / name);
}

// Mean column of the car's red (the object palette's reds: the kerbs' red carries some green),
// -1 without.
double CarColumn(const Picture& p)
{
  double sum = 0;
  int n = 0;
  for (uint32_t y = 0; y < p.height; ++y)
    for (uint32_t x = 0; x < p.width; ++x)
    {
      const uint32_t c = p.pixels[y * p.width + x];
      const uint32_t r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
      if (r > 100 && g < 40 && b < 40)
      {
        sum += x;
        ++n;
      }
    }
  return n > 50 ? sum / n : -1;
}

void ExpectGolden(const Picture& p, const std::string& golden)
{
  ASSERT_GT(p.width, 0u) << golden;
  EXPECT_EQ(gstest::MatchGoldenPng(golden, p.width, p.height, p.pixels, {.alpha = false}), "");
}

// The 0.1 s stretches of the WAV's left channel (48 kHz, 16-bit stereo) that carry a tone of
// about `hertz` (by zero crossings) louder than `level`.
int ToneStretches(const fs::path& path, int hertz, int level)
{
  std::ifstream in(path, std::ios::binary);
  const std::string wav((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t data = wav.find("data");
  if (data == std::string::npos)
    return 0;
  std::vector<int> left;
  for (size_t at = data + 8; at + 4 <= wav.size(); at += 4)
    left.push_back(static_cast<int16_t>(static_cast<uint8_t>(wav[at]) |
                                        static_cast<uint8_t>(wav[at + 1]) << 8));
  int stretches = 0;
  for (size_t from = 0; from + 4800 <= left.size(); from += 4800)
  {
    int crossings = 0, loudest = 0;
    for (size_t i = from + 1; i < from + 4800; ++i)
    {
      crossings += (left[i - 1] < 0) != (left[i] < 0);
      loudest = std::max(loudest, std::abs(left[i]));
    }
    // Two crossings a period: a tone of f Hz crosses f / 5 times in 0.1 s.
    stretches += loudest > level && std::abs(crossings * 5 - hertz) <= hertz / 100;
  }
  return stretches;
}

TEST(ScorvaleBoot, ARaceFromTheLauncherIsScoredSavedAndShownAtTheNextStart)
{
  const fs::path dir = fs::temp_directory_path() / ("scorvale-boot-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  // First run: on the front end's title SQUARE opens the main menu, auto-save is switched on
  // (item 5, UP to ON), TRIANGLE back to the title, START loads the game.
  std::string s = ToTheRacer() + Press(95, "SQUARE");
  for (int i = 0; i < 5; ++i)
    s += Press(110 + 10 * i, "DOWN");
  s += Press(165, "CROSS") + Press(180, "UP") + Press(195, "CROSS") + Press(210, "TRIANGLE") +
       Press(240, "START");
  // START joins and begins the race (a minute); the pedal held, the wheel left, then right,
  // then back to the middle of the road.
  s += Press(350, "START") + "360 0 press R1\n" + Press(380, "LEFT", 20) + Press(425, "RIGHT", 40) +
       Press(490, "LEFT", 20) + "3900 0 release R1\n";
  // The race over, the continue notice is closed (TRIANGLE); the game over's ten seconds run
  // out and its score goes into the table. START begins another race, which is left: pause,
  // EXIT GAME, YES.
  s += Press(4000, "TRIANGLE") + Press(4660, "START") + Press(4720, "START") + Press(4735, "DOWN") +
       Press(4745, "DOWN") + Press(4755, "DOWN") + Press(4765, "CROSS") + Press(4785, "DOWN") +
       Press(4795, "CROSS");
  // Second run: START on the title; the attract shows the table's best.
  s += ToTheRacer() + Press(95, "START");
  const fs::path shots = dir / "shots";
  const bootrun::Result r =
      bootrun::Run({.disc = "demo",
                    .script = s,
                    .frames = 5230,
                    .env = "CONSOLE_SCREENSHOT_EVERY=30 CONSOLE_SCREENSHOTS=" + shots.string() +
                           " CONSOLE_MEMCARD_DIR=" + (dir / "mc").string(),
                    .wav = (dir / "out.wav").string(),
                    .unset = {"CONSOLE_RUN_FIELDS", "CONSOLE_RUN_PROGRAMS"}});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.find("ASSERTION FAILED"), std::string::npos) << r.out;
  bootrun::ExpectInOrder(r.out, {"launch: cdrom0:\\SCORVALE.ELF\n", "Loaded resfile:scorvale.sr\n",
                                 "Create File: /BASLUS-37580/qtgames.sav\n",
                                 "Launching cdrom0:\\HUB.ELF;1", "hub: menu ready",
                                 "launch: cdrom0:\\SCORVALE.ELF\n", "Loaded resfile:scorvale.sr\n",
                                 "frame limit of 5230 fields reached"});

  // The race's first frames, then the car after the wheel left and after it right.
  ExpectGolden(Shot(shots, 1, 361), "tests/scorvale/golden/race_start.png");
  const double left = CarColumn(Shot(shots, 1, 421));
  const double right = CarColumn(Shot(shots, 1, 481));
  const double start = CarColumn(Shot(shots, 1, 361));
  EXPECT_GT(start, 0);
  EXPECT_LT(left, start - 60) << start << " " << left;
  EXPECT_GT(right, start + 60) << start << " " << right;
  // The engine's tone (call 40: 1,000 Hz, every 64 frames of the race) reached the WAV.
  EXPECT_GE(ToneStretches(dir / "out.wav", 1000, 2000), 4);
  // The card holds the race's score with its initials, a new entry above the table's best.
  std::ifstream card(dir / "mc/slot1/BASLUS-37580/qtgames.sav", std::ios::binary);
  const std::string saved((std::istreambuf_iterator<char>(card)), std::istreambuf_iterator<char>());
  EXPECT_NE(saved.find("CAR"), std::string::npos);
  bool newBest = false;
  for (size_t at = 0; at + 4 <= saved.size(); at += 4)
  {
    uint32_t word = 0;
    std::memcpy(&word, saved.data() + at, 4);
    newBest |=
        (word & 0x80000000u) != 0 && (word & 0x3FFFFFFFu) > 500 && (word & 0x3FFFFFFFu) < 100000;
  }
  EXPECT_TRUE(newBest) << "no new score in the card's file";
  // The next start shows that score as the table's best.
  ExpectGolden(Shot(shots, 2, 121), "tests/scorvale/golden/best_score.png");
  fs::remove_all(dir);
}
} // namespace
