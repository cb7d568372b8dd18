// zelvo_boot_test.cpp -- the boat racer (ZELVO.ELF) booted first from its own disc, headless on
// the virtual clock: its start-up lines, the title prompt, START into the frame loop under the
// state manager (both loading phases replayed from the image's recorded streams), the pause
// overlay opened there, and the controller-removed screen when pad 0 is
// pulled. The frames go to PNG_DIR (in the build tree) for a person to look at.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/gs/gs_test_util.h"
#include "tests/support/boot_run.h"

namespace
{
namespace fs = std::filesystem;

// Pixels of the rectangle [x0, x1) x [y0, y1) brighter than a dark grey.
size_t CountLit(const fs::path& png, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1)
{
  uint32_t w = 0, h = 0;
  std::vector<uint32_t> px;
  EXPECT_TRUE(gstest::ReadPng(png.string(), w, h, px)) << png;
  size_t n = 0;
  for (uint32_t y = y0; y < y1 && y < h; ++y)
    for (uint32_t x = x0; x < x1 && x < w; ++x)
    {
      const uint32_t p = px[size_t{y} * w + x];
      n += (p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF) > 240;
    }
  return n;
}

TEST(ZelvoBoot, TitlePromptStartPauseOverlayAndControllerRemoved)
{
  const fs::path shots = fs::path(PNG_DIR) / "title";
  fs::remove_all(shots);
  fs::create_directories(shots);
  // START leaves the title prompt; START in attract mode opens the pause overlay and closes it
  // again (and so starts a game); pad 0 pulled brings up the controller-removed screen.
  const std::string script = bootrun::Press(60, "START") + bootrun::Press(150, "START") +
                             bootrun::Press(200, "START") + "240 0 unplug\n";
  const bootrun::Result r =
      bootrun::Run({.disc = "zelvo_game",
                    .script = script,
                    .frames = 300,
                    .env = "CONSOLE_SCREENSHOT_EVERY=20 CONSOLE_SCREENSHOTS=" + shots.string(),
                    .unset = {"CONSOLE_WAV", "CONSOLE_RUN_FIELDS", "CONSOLE_RUN_PROGRAMS"}});
  EXPECT_EQ(r.status, 0) << r.out;
  // Booted first (no launcher, no "-vrv"), with no card: defaults, an empty sealed save.
  bootrun::ExpectInOrder(
      r.out,
      {"Gameloop started.\n", "**QT**:RET = 1\n", "**QT**:bdatavalid:0\n", "**QT**:ret2 = -1\n",
       "**MC**:No memcard, or No speical directory!\n", "g_stGameOptionInfo.vibration : 1\n",
       "g_stGameOptionInfo.pad_config : 0\n", "g_stGameOptionInfo.autosave : 1\n",
       // after the title stage: the words again, then the pause overlay's pictures
       "g_stGameOptionInfo.vibration : 1\n", "g_stGameOptionInfo.autosave : 1\n",
       "console: frame limit of 300 fields reached"});
  EXPECT_EQ(r.out.find("Gameloop exited."), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("outside the table"), std::string::npos) << r.out;
  // Both start-up phases replay from the image's recorded streams, read for read.
  EXPECT_EQ(r.out.find("failed to open lin"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("ran short"), std::string::npos) << r.out;

  // The prompt's title line (top left), the open pause menu's entries (y 110-265) and the
  // removed screen's message (y 120-270) are lit. The START that closes the menu is a start
  // too (free start takes any START in attract mode): the main menu's bright screen follows.
  EXPECT_GT(CountLit(shots / "01-zelvo-000041.png", 80, 20, 260, 60), 300u);
  EXPECT_GT(CountLit(shots / "01-zelvo-000181.png", 230, 110, 400, 265), 2000u);
  EXPECT_LT(CountLit(shots / "01-zelvo-000181.png", 230, 110, 400, 265), 20000u);
  EXPECT_GT(CountLit(shots / "01-zelvo-000221.png", 230, 110, 400, 265), 24000u);
  // Under the menu, attract mode's prompt with free start: "Press START button" and no credit
  // count in the corner.
  EXPECT_GT(CountLit(shots / "01-zelvo-000181.png", 210, 400, 450, 425), 300u);
  EXPECT_LT(CountLit(shots / "01-zelvo-000181.png", 560, 400, 640, 448), 20u);
  EXPECT_GT(CountLit(shots / "01-zelvo-000281.png", 120, 120, 510, 270), 3000u);
}
} // namespace

namespace
{
// From the launcher's boat entry (its first item) into the program, START past the title, the
// pause overlay's EXIT GAME (down to it, YES) and back to the launcher's menu, whose options
// came back whole.
TEST(ZelvoBoot, TheLaunchersBoatEntryAndExitGameBack)
{
  const std::string script = "[hub]\n" + bootrun::Press(30, "CROSS", 6) + "[zelvo]\n" +
                             bootrun::Press(60, "START") + bootrun::Press(120, "START") +
                             bootrun::Press(150, "DOWN") + bootrun::Press(170, "DOWN") +
                             bootrun::Press(190, "DOWN") + bootrun::Press(210, "CROSS") +
                             bootrun::Press(230, "UP") + bootrun::Press(250, "CROSS") + "[hub]\n";
  const bootrun::Result r =
      bootrun::Run({.disc = "zelvo_hub",
                    .script = script,
                    .frames = 520,
                    .unset = {"CONSOLE_WAV", "CONSOLE_RUN_FIELDS", "CONSOLE_RUN_PROGRAMS"}});
  EXPECT_EQ(r.status, 0) << r.out;
  bootrun::ExpectInOrder(r.out,
                         {"hub: menu ready", "launch: cdrom0:\\ZELVO.ELF\n", "Gameloop started.\n",
                          "**QT**:bdatavalid:", "g_stGameOptionInfo.autosave : 1\n",
                          "launch: cdrom0:\\HUB.ELF", "hub: menu ready"});
  EXPECT_EQ(r.out.find("hand-off block damaged"), std::string::npos) << r.out;
}
} // namespace
