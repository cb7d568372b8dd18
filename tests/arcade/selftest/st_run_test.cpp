// st_run_test.cpp -- the `cabinet` program under `board`, headless on the virtual clock: the
// self-test's screens as the operator sees them, checked by their text (read back from the
// picture) and against golden pictures in tests/arcade/selftest/golden.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/board_run.h"
#include "tests/support/cab_text.h"
#include "tests/support/golden.h"

namespace
{
namespace fs = std::filesystem;

struct Shot
{
  boardrun::Result run;
  uint32_t w = 0, h = 0;
  std::vector<uint32_t> pixels;
  std::string text;
};

// A BRAM file with the factory settings (the defaults' wait is not part of most runs).
std::string SetUpBram(const std::string& name, const std::string& counters = "")
{
  const std::string bram =
      testing::TempDir() + "st-" + name + "-" + std::to_string(getpid()) + ".bram";
  const boardrun::Result made = boardrun::RunCommand(
      std::string(MKCABBRAM) + " " + bram +
      " --counter 1=0x82 --counter 0x15=0x44 --counter 0x17=0x20011C26 " + counters);
  EXPECT_EQ(made.status, 0) << made.out;
  return bram;
}

// Runs the image for `retraces` and reads its last picture back.
Shot Boot(const std::string& name, int retraces, const std::string& script, const std::string& env,
          const std::string& image = CABINET_BIN)
{
  const fs::path dir =
      fs::path(testing::TempDir()) / ("st-run-" + name + "-" + std::to_string(getpid()));
  fs::remove_all(dir);
  boardrun::Run r;
  r.image = image;
  r.retraces = retraces;
  r.script = script;
  r.env = "CONSOLE_SCREENSHOTS=" + dir.string() + " " + env;
  Shot s;
  s.run = boardrun::Start(r);
  EXPECT_TRUE(golden::ReadPng((dir / "last.png").string(), s.w, s.h, s.pixels)) << s.run.out;
  s.text = cabtext::Screen(s.pixels, s.w, s.h);
  fs::remove_all(dir);
  return s;
}

void ExpectGolden(const Shot& s, const std::string& name)
{
  EXPECT_EQ(golden::MatchGoldenPng("tests/arcade/selftest/golden/" + name + ".png", s.w, s.h,
                                   s.pixels, {.alpha = false}),
            "")
      << s.text;
}

bool Has(const Shot& s, const std::string& text)
{
  return s.text.find(text) != std::string::npos;
}

// A press held for four retraces (the debouncer wants two that agree).
std::string Press(int frame, const std::string& button, int port = 0)
{
  return std::to_string(frame) + " " + std::to_string(port) + " press " + button + "\n" +
         std::to_string(frame + 4) + " " + std::to_string(port) + " release " + button + "\n";
}

// Presses one after another, eight retraces apart, from `frame`.
std::string Presses(int frame, const std::vector<std::string>& buttons)
{
  std::string s;
  for (const std::string& b : buttons)
  {
    s += Press(frame, b);
    frame += 8;
  }
  return s;
}

// Where the main menu is up on a battery RAM with its settings.
constexpr int MENU = 300;

TEST(SelfTest, BlankBatteryRamGetsItsDefaultsThenTheMenu)
{
  const Shot defaults = Boot("defaults", 120, "", "");
  EXPECT_TRUE(Has(defaults, "SETTING BRAM DEFAULT VALUES")) << defaults.text;
  ExpectGolden(defaults, "defaults");
  const Shot menu = Boot("menu", 600, "", "");
  EXPECT_TRUE(Has(menu, "ADJUST VOLUME")) << menu.text;
  EXPECT_TRUE(Has(menu, "EXIT TO GAME")) << menu.text;
  EXPECT_TRUE(Has(menu, "Entered:")) << menu.text;
  EXPECT_TRUE(Has(menu, "To run test, Press ABORT")) << menu.text;
  // Hidden entries stay hidden without the unlock.
  EXPECT_FALSE(Has(menu, "DEBUG OPTIONS")) << menu.text;
  EXPECT_FALSE(Has(menu, "SCOPE LOOPS")) << menu.text;
  ExpectGolden(menu, "menu");
}

TEST(SelfTest, UnlockHeldThroughTheStartShowsTheHiddenEntries)
{
  const std::string bram = SetUpBram("unlock");
  // VIEW1 and VIEW3 (SQUARE and L3) from power-up; "OK, I HEARD YOU" asks to let go.
  const std::string hold = "0 0 press SQUARE L3\n";
  const Shot heard = Boot("heard", 150, hold, "BOARD_BRAM=" + bram);
  EXPECT_TRUE(Has(heard, "OK, I HEARD YOU")) << heard.text;
  const Shot unlocked =
      Boot("unlocked", MENU, hold + "160 0 release SQUARE L3\n", "BOARD_BRAM=" + bram);
  EXPECT_TRUE(Has(unlocked, "DEBUG OPTIONS")) << unlocked.text;
  EXPECT_TRUE(Has(unlocked, "SCOPE LOOPS")) << unlocked.text;
  ExpectGolden(unlocked, "menu-unlocked");
  // Held past the 181 frames: no unlock.
  const Shot late =
      Boot("late", MENU + 200, hold + "400 0 release SQUARE L3\n", "BOARD_BRAM=" + bram);
  EXPECT_FALSE(Has(late, "DEBUG OPTIONS")) << late.text;
  std::remove(bram.c_str());
}

TEST(SelfTest, HiddenEntriesAreNotCountedByTheCursor)
{
  const std::string bram = SetUpBram("cursor");
  // Two steps from ADJUST VOLUME pass STATISTICS and reach GAME OPTIONS: DEBUG OPTIONS, between
  // them, is skipped.
  const Shot s = Boot("cursor", MENU + 60, Presses(MENU - 40, {"TRIANGLE", "TRIANGLE", "CROSS"}),
                      "BOARD_BRAM=" + bram);
  EXPECT_TRUE(Has(s, "Tournament Setup:")) << s.text;
  EXPECT_TRUE(Has(s, "To SAVE setting and exit, Press REVERSE")) << s.text;
  std::remove(bram.c_str());
}

TEST(SelfTest, OptionEditorOnThePricingTable)
{
  const std::string bram = SetUpBram("pricing");
  // COIN OPTIONS, then its PRICING OPTIONS; the cursor to "Start game cost:" and one step on.
  const Shot s = Boot("pricing", MENU + 120,
                      Presses(MENU - 40, {"TRIANGLE", "TRIANGLE", "TRIANGLE", "TRIANGLE", "CROSS",
                                          "TRIANGLE", "CROSS", "TRIANGLE", "L3"}),
                      "BOARD_BRAM=" + bram);
  EXPECT_TRUE(Has(s, "Free Play:")) << s.text;
  EXPECT_TRUE(Has(s, "Start game cost:\n     4 Coins")) << s.text;
  EXPECT_TRUE(Has(s, "Bonus for quantity buy-in:\n     None")) << s.text;
  ExpectGolden(s, "pricing");
  std::remove(bram.c_str());
}

TEST(SelfTest, CrashReportAfterAFault)
{
  const std::string bram = SetUpBram("crash");
  // The game faults at once; the watchdog resets the board and the start reports it.
  const Shot s = Boot("crash", 300, "", "BOARD_BRAM=" + bram, ST_CRASH_GAME);
  EXPECT_TRUE(Has(s, "Bus error on D fetch")) << s.text;
  EXPECT_TRUE(Has(s, "PC=")) << s.text;
  EXPECT_TRUE(Has(s, "BadVAddr=B5000000")) << s.text;
  EXPECT_TRUE(Has(s, "ra=")) << s.text;
  EXPECT_TRUE(Has(s, "THREE TAPS AND YOU'RE OUT")) << s.text;
  ExpectGolden(s, "crash");
  // Three taps of ABORT in the report (the second program's section of the script) clear the
  // record and reboot.
  const Shot tapped =
      Boot("tapped", 360,
           "[st_crash_game]\n[st_crash_game]\n" + Presses(150, {"CROSS", "CROSS", "CROSS"}),
           "BOARD_BRAM=" + bram + " BOARD_TRACE=reset", ST_CRASH_GAME);
  EXPECT_NE(tapped.run.out.find("reset (requested)"), std::string::npos) << tapped.run.out;
  EXPECT_FALSE(Has(tapped, "THREE TAPS")) << tapped.text;
  std::remove(bram.c_str());
}

TEST(SelfTest, StuckLanesKeepTheDatabaseErrorsLoop)
{
  const Shot s = Boot("database", 400, "",
                      "BOARD_FAULTS=bram-stuck=20:0xFF,bram-stuck=21:0xFF,bram-stuck=123:0xFF,"
                      "bram-stuck=124:0xFF");
  EXPECT_TRUE(Has(s, "DATABASE ERRORS")) << s.text;
  EXPECT_FALSE(Has(s, "ADJUST VOLUME")) << s.text;
  ExpectGolden(s, "database-errors");
}
} // namespace
