// KelvrinLauncherTest.cpp -- both off-road games from the demo disc's launcher, on the virtual
// clock: the base game (auto-save switched on in its front end) runs a race whose score enters
// its table, EXIT GAME saves and returns to the menu; the track pack's entry starts the other
// variant with its own picture and board, and its EXIT GAME saves the block it was handed: the
// card then holds the base game's new score once, beside the track pack's own defaults.
#include <gtest/gtest.h>

#include <unistd.h>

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

// The launcher's menu: down to item `item`, CROSS; then the section of the off-road program.
std::string ToItem(int item)
{
  std::string s = "[hub]\n";
  for (int i = 0; i < item; ++i)
    s += Press(20 + 12 * i, "DOWN", 6);
  return s + Press(30 + 12 * item, "CROSS", 6) + "[kelvrin]\n";
}

// Pause, EXIT GAME, YES: while a race holds the player.
std::string Leave(int field)
{
  return Press(field, "START") + Press(field + 15, "DOWN") + Press(field + 25, "DOWN") +
         Press(field + 35, "DOWN") + Press(field + 45, "CROSS") + Press(field + 65, "DOWN") +
         Press(field + 75, "CROSS");
}

int Count(const std::string& text, const std::string& what)
{
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    ++n;
  return n;
}

TEST(KelvrinLauncher, BothEntriesStartTheirGameAndTheBaseGamesScoreCrossesTheHandOff)
{
  const fs::path dir = fs::temp_directory_path() / ("kelvrin-launcher-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  // Item 7: the front end's main menu (SQUARE), auto-save (item 5) to ON, back, START. A race
  // on START with the pedal and the wheel, run until the computer's cars finish it (a minute
  // and its countdown); its score entered with three pedal presses; after it a second race,
  // left through the pause menu.
  std::string s = ToItem(7) + Press(95, "SQUARE");
  for (int i = 0; i < 5; ++i)
    s += Press(110 + 10 * i, "DOWN");
  s += Press(165, "CROSS") + Press(180, "UP") + Press(195, "CROSS") + Press(210, "TRIANGLE") +
       Press(240, "START");
  s += Press(330, "START") + "340 0 press R1\n" + Press(360, "RIGHT", 40) + "440 0 release R1\n";
  for (int i = 0; i < 3; ++i)
    s += Press(4300 + 20 * i, "R1");
  s += Press(4420, "START") + Leave(4450);
  // Item 8: the track pack; a race begun and left.
  s += ToItem(8) + Press(95, "START") + Press(150, "START") + Leave(180);
  const fs::path shots = dir / "shots";
  const bootrun::Result r =
      bootrun::Run({.disc = "demo",
                    .script = s,
                    .frames = 5250,
                    .env = "CONSOLE_SCREENSHOT_EVERY=100 CONSOLE_SCREENSHOTS=" + shots.string() +
                           " CONSOLE_MEMCARD_DIR=" + (dir / "mc").string(),
                    .unset = {"CONSOLE_WAV", "CONSOLE_RUN_FIELDS", "CONSOLE_RUN_PROGRAMS"}});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.find("ASSERTION FAILED"), std::string::npos) << r.out;
  bootrun::ExpectInOrder(r.out, {"Requested GameName:kelvrin\n", "Loaded resfile:kelvrin.sr\n",
                                 "Create File: /BASLUS-37580/qtgames.sav\n",
                                 "Launching cdrom0:\\HUB.ELF;1", "hub: menu ready",
                                 "Requested GameName:kelvrint\n", "Loaded resfile:kelvrint.sr\n",
                                 "Create File: /BASLUS-37580/qtgames.sav\n",
                                 "Launching cdrom0:\\HUB.ELF;1", "hub: menu ready"});
  // Each entry showed its own variant: most pixels differ between the two games' races.
  uint32_t w1 = 0, h1 = 0, w2 = 0, h2 = 0;
  std::vector<uint32_t> base, track;
  ASSERT_TRUE(gstest::ReadPng((shots / "02-kelvrin-000401.png").string(), w1, h1, base));
  ASSERT_TRUE(gstest::ReadPng((shots / "04-kelvrin-000201.png").string(), w2, h2, track));
  ASSERT_EQ(base.size(), track.size());
  size_t differ = 0;
  for (size_t i = 0; i < base.size(); ++i)
    differ += (base[i] & 0xFFFFFF) != (track[i] & 0xFFFFFF);
  EXPECT_GT(differ, base.size() / 2);
  // The card, last written by the track pack: the base game's race ("YOU") once, in its own
  // board, and the track pack's ten defaults ("KVT") without the base game's initials.
  std::ifstream card(dir / "mc/slot1/BASLUS-37580/qtgames.sav", std::ios::binary);
  const std::string saved((std::istreambuf_iterator<char>(card)), std::istreambuf_iterator<char>());
  EXPECT_EQ(Count(saved, "YOU"), 1);
  EXPECT_EQ(Count(saved, "KVT"), 10);
  EXPECT_EQ(Count(saved, "KEL"), 10);
  EXPECT_EQ(Count(saved, "ACE"), 0);
  fs::remove_all(dir);
}
} // namespace
