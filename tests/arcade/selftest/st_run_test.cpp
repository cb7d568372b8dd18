// st_run_test.cpp -- the `cabinet` program under `board`, headless on the virtual clock: the
// self-test's screens as the operator sees them, checked by their text (read back from the
// picture) and against golden pictures in tests/arcade/selftest/golden.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/board_run.h"
#include "tests/support/cab_shot.h"
#include "tests/support/cab_text.h"
#include "tests/support/golden.h"

namespace
{
namespace fs = std::filesystem;

using cabshot::Has;
using cabshot::Press;
using cabshot::Presses;
using cabshot::Shot;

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
  boardrun::Run r;
  r.image = image;
  r.retraces = retraces;
  r.script = script;
  r.env = env;
  return cabshot::Take(r, fs::path(testing::TempDir()) /
                              ("st-run-" + name + "-" + std::to_string(getpid())));
}

void ExpectGolden(const Shot& s, const std::string& name)
{
  EXPECT_EQ(golden::MatchGoldenPng("tests/arcade/selftest/golden/" + name + ".png", s.w, s.h,
                                   s.pixels, {.alpha = false}),
            "")
      << s.text;
}

// Where the main menu is up on a battery RAM with its settings.
constexpr int MENU = 300;
// The wheel check before a linked game: two pushes of 180 frames.
constexpr int WHEEL_CHECK = 360;

TEST(SelfTest, BlankBatteryRamGetsItsDefaultsThenTheMenu)
{
  const Shot defaults = Boot("defaults", 120, "", "");
  EXPECT_TRUE(Has(defaults, "SETTING BRAM DEFAULT VALUES")) << defaults.text;
  ExpectGolden(defaults, "defaults");
  const Shot menu = Boot("menu", 600, "", "");
  EXPECT_TRUE(Has(menu, "ADJUST VOLUME")) << menu.text;
  EXPECT_TRUE(Has(menu, "EXIT TO GAME")) << menu.text;
  // The date line from the board controller's clock (2000-01-01 on the virtual clock).
  EXPECT_TRUE(Has(menu, "Entered:  Sat Jan 01, 2000 00:00:")) << menu.text;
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

TEST(SelfTest, AnEditedOptionShowsInTheSetUpTextsOfBothBuffers)
{
  const std::string bram = SetUpBram("setup");
  const Shot before = Boot("setup-before", MENU, "", "BOARD_BRAM=" + bram);
  EXPECT_TRUE(Has(before, "GAME 2011010111   DIFF -")) << before.text;
  // GAME OPTIONS, Tournament Setup one step on (past its empty choice to Off), REVERSE saves it:
  // the menu is drawn again with the cursor back on ADJUST VOLUME. Two retraces in a row show both
  // buffers; each run saves into a battery RAM of its own.
  const std::string script = Presses(MENU - 40, {"TRIANGLE", "TRIANGLE", "CROSS", "L3", "CIRCLE"});
  std::vector<Shot> shots;
  for (int i = 0; i < 2; i++)
  {
    const std::string own = SetUpBram("setup-" + std::to_string(i));
    shots.push_back(Boot("setup-" + std::to_string(i), MENU + 60 + i, script, "BOARD_BRAM=" + own));
    std::remove(own.c_str());
  }
  EXPECT_TRUE(Has(shots[0], "GAME 0011010111   DIFF -")) << shots[0].text;
  EXPECT_EQ(shots[0].text, shots[1].text);
  EXPECT_EQ(shots[0].pixels, shots[1].pixels);
  std::remove(bram.c_str());
}

// NETWORK TESTS, four entries up from the menu's first.
const std::vector<std::string> TO_NETWORK = {"R3", "R3", "R3", "R3", "CROSS"};

TEST(SelfTest, NetworkTestsPassLocallyAndWaitForOtherCabinets)
{
  const std::string bram = SetUpBram("net");
  const Shot alone = Boot("net", MENU + 60, Presses(MENU - 60, TO_NETWORK), "BOARD_BRAM=" + bram);
  EXPECT_TRUE(Has(alone, "Testing local: PASSED")) << alone.text;
  EXPECT_TRUE(Has(alone, "Testing cable: OK")) << alone.text;
  EXPECT_TRUE(Has(alone, "Testing link: WAITING")) << alone.text;
  EXPECT_TRUE(Has(alone, "To return to menu, Press REVERSE")) << alone.text;
  // Unplugged: the loopback still passes inside the chip; the cable is unknown.
  const Shot off = Boot("net-off", MENU + 60, Presses(MENU - 60, TO_NETWORK),
                        "BOARD_NET=off BOARD_BRAM=" + bram);
  EXPECT_TRUE(Has(off, "Testing local: PASSED")) << off.text;
  EXPECT_TRUE(Has(off, "Testing cable: ??")) << off.text;
  std::vector<std::string> and_back = TO_NETWORK;
  and_back.push_back("CIRCLE");
  const Shot back = Boot("net-back", MENU + 80, Presses(MENU - 60, and_back), "BOARD_BRAM=" + bram);
  EXPECT_TRUE(Has(back, "EXIT TO GAME")) << back.text;
  std::remove(bram.c_str());
}

TEST(SelfTest, NetworkTestsFindTheOtherCabinetsOnTheSegment)
{
  // On the real clock, so that all three run at once; ports of this test process's own. Each
  // stays on the screen for seven seconds, so that a cabinet started late is still found.
  const std::string port = std::to_string(20000 + (getpid() % 4000) * 8);
  std::string brams[3];
  for (int id = 0; id < 3; id++)
    brams[id] = SetUpBram("net-link" + std::to_string(id));
  Shot shots[3];
  std::thread cabinets[3];
  for (int id = 0; id < 3; id++)
    cabinets[id] = std::thread(
        [&, id]
        {
          shots[id] =
              Boot("net-link" + std::to_string(id), MENU + 420, Presses(MENU - 60, TO_NETWORK),
                   "CONSOLE_CLOCK=real BOARD_NET_PEERS=0-2 BOARD_NET_PORT=" + port +
                       " BOARD_NET_ID=" + std::to_string(id) + " BOARD_BRAM=" + brams[id]);
        });
  for (std::thread& t : cabinets)
    t.join();
  for (int id = 0; id < 3; id++)
  {
    const Shot& s = shots[id];
    EXPECT_TRUE(Has(s, "Testing link: FOUND 2 GAME")) << s.text;
    for (int other = 0; other < 3; other++)
      EXPECT_EQ(Has(s, "SERIAL:  CABINET 0000" + std::to_string(other) + " -- GAME"), other != id)
          << other << "\n"
          << s.text;
    EXPECT_TRUE(Has(s, "TRANSMITTED:")) << s.text;
    EXPECT_TRUE(Has(s, "RECEIVED:")) << s.text;
    std::remove(brams[id].c_str());
  }
}

TEST(SelfTest, SetClockSavesWithReverseAndRestoresWithAbort)
{
  const std::string bram = SetUpBram("clock");
  // SET CLOCK, three entries up from the first; then the year's units up one, the cursor on to
  // the month's tens and that up one: 2001, November.
  const std::string edit =
      Presses(MENU - 60, {"R3", "R3", "R3", "CROSS"}) + Presses(MENU, {"R3", "L3", "R3"});
  const Shot screen = Boot("clock", MENU + 40, edit, "BOARD_BRAM=" + bram);
  for (const char* field : {"Year:     01", "Month:    11", "Date:     01", "Day:       6",
                            "Hour:     00", "Minute:   00", "Second:   0"})
    EXPECT_TRUE(Has(screen, field)) << field << "\n" << screen.text;
  EXPECT_TRUE(Has(screen, "To SAVE setting and exit, Press REVERSE")) << screen.text;
  EXPECT_TRUE(Has(screen, "To RESTORE old Setting, Press ABORT")) << screen.text;
  ExpectGolden(screen, "set-clock");
  // REVERSE writes the fields; the controller names the weekday from the date. ABORT leaves
  // the clock running on from 2000.
  const Shot saved =
      Boot("clock-saved", MENU + 140, edit + Press(MENU + 30, "CIRCLE"), "BOARD_BRAM=" + bram);
  EXPECT_TRUE(Has(saved, "Entered:  Thu Nov 01, 2001 00:00:")) << saved.text;
  const Shot kept =
      Boot("clock-kept", MENU + 140, edit + Press(MENU + 30, "CROSS"), "BOARD_BRAM=" + bram);
  EXPECT_TRUE(Has(kept, "Entered:  Sat Jan 01, 2000 00:00:")) << kept.text;
  EXPECT_TRUE(Has(kept, "EXIT TO GAME")) << kept.text;
  // A controller that never answers: the screen says so and still edits.
  const Shot mute =
      Boot("clock-mute", MENU + 100, edit, "BOARD_BRAM=" + bram + " BOARD_FAULTS=clock-mute");
  EXPECT_TRUE(Has(mute, "Failed to read clock!")) << mute.text;
  EXPECT_TRUE(Has(mute, "Month:    10")) << mute.text;
  std::remove(bram.c_str());
}

// The battery RAM dump monitor on the serial port, the far end played by BOARD_UART files.
TEST(SelfTest, SerialMonitorDumpsTheBatteryRam)
{
  const std::string bram = SetUpBram("serial");
  const std::string in = testing::TempDir() + "st-serial-" + std::to_string(getpid()) + ".in";
  const std::string out = testing::TempDir() + "st-serial-" + std::to_string(getpid()) + ".out";
  std::ofstream(in) << "150 0 1F\n"
                       "200 +e\n"
                       "220 zz\n"
                       "240 -E\n"
                       "260 7FF0 20000\n"
                       "300 0123456789ABCDEFG\n";
  const Shot s = Boot("serial", 360, "",
                      "BOARD_BRAM=" + bram + " BOARD_UART_IN=" + in + " BOARD_UART_OUT=" + out);
  EXPECT_TRUE(Has(s, "EXIT TO GAME")) << s.text; // the menu runs on meanwhile
  std::ifstream file(out, std::ios::binary);
  const std::string sent((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::ifstream bram_file(bram, std::ios::binary);
  const std::string lanes((std::istreambuf_iterator<char>(bram_file)),
                          std::istreambuf_iterator<char>());
  ASSERT_GE(lanes.size(), 0x8000u);
  auto hex = [&](size_t from, size_t n)
  {
    std::string h;
    char pair[3];
    for (size_t i = from; i < from + n; i++)
    {
      std::snprintf(pair, sizeof pair, "%02X", uint8_t(lanes[i]));
      h += pair;
    }
    return h;
  };
  // "0 1F": its answer, one record of bytes 0-31 (71 characters after the '%', type 6,
  // address "10"), and the termination record, whose LF the port sends after a CR.
  const std::string dump = "Dumping 00000000-0000001F\r\n";
  const size_t at = sent.find(dump);
  ASSERT_NE(at, std::string::npos) << sent;
  const std::string record = sent.substr(at + dump.size(), 74);
  EXPECT_EQ(record.substr(0, 4), "%476") << record;
  EXPECT_EQ(record.substr(6), "10" + hex(0, 32) + "\r\n") << record;
  EXPECT_EQ(sent.substr(at + dump.size() + 74, 11), "%0781010\r\n\r");
  // With the echo on, a line is echoed and its answer follows a CR LF; without the reply the
  // records come alone, and 0x20000 ends at the battery RAM's last byte.
  EXPECT_NE(sent.find("zz\r\nSyntax error\r\n"), std::string::npos) << sent;
  const std::string last = "7FF0 20000%2A6";
  const size_t tail = sent.find(last);
  ASSERT_NE(tail, std::string::npos) << sent;
  EXPECT_EQ(sent.substr(tail + last.size() + 2, 5 + 32 + 2), "47FF0" + hex(0x7FF0, 16) + "\r\n");
  EXPECT_EQ(sent.find("Dumping 00007FF0"), std::string::npos);
  // Past 15 characters the line takes no more: a bell each.
  EXPECT_NE(sent.find("0123456789ABCDE\a\a"), std::string::npos) << sent;
  std::remove(in.c_str());
  std::remove(out.c_str());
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
  // After the wheel check the game faults at once; the watchdog resets the board and the start
  // reports it.
  Shot s = Boot("crash", 300 + WHEEL_CHECK, "", "BOARD_BRAM=" + bram, ST_CRASH_GAME);
  EXPECT_TRUE(Has(s, "Bus error on D fetch")) << s.text;
  EXPECT_TRUE(Has(s, "PC=")) << s.text;
  EXPECT_TRUE(Has(s, "BadVAddr=B5000000")) << s.text;
  EXPECT_TRUE(Has(s, "ra=")) << s.text;
  EXPECT_TRUE(Has(s, "THREE TAPS AND YOU'RE OUT")) << s.text;
  // The host build's code addresses (PC and ra) are left out of the picture's comparison.
  cabshot::Blank(s, "PC=");
  cabshot::Blank(s, "ra=");
  ExpectGolden(s, "crash");
  // Three taps of ABORT in the report (the second program's section of the script) clear the
  // record and reboot.
  const Shot tapped =
      Boot("tapped", 360 + 2 * WHEEL_CHECK,
           "[st_crash_game]\n[st_crash_game]\n" + Presses(150, {"CROSS", "CROSS", "CROSS"}),
           "BOARD_BRAM=" + bram + " BOARD_TRACE=reset", ST_CRASH_GAME);
  EXPECT_NE(tapped.run.out.find("reset (requested)"), std::string::npos) << tapped.run.out;
  EXPECT_FALSE(Has(tapped, "THREE TAPS")) << tapped.text;
  std::remove(bram.c_str());
}

TEST(SelfTest, WheelCheckPassesFreeAndFailsHeld)
{
  const std::string bram = SetUpBram("wheel");
  const Shot testing = Boot("testing", 150, "", "BOARD_BRAM=" + bram, ST_CRASH_GAME);
  EXPECT_TRUE(Has(testing, "TESTING STEERING WHEEL")) << testing.text;
  EXPECT_TRUE(Has(testing, "PRESS ABORT TO SKIP TESTS")) << testing.text;
  // The player's stick holds the wheel: 100 counts between the two pushes.
  const Shot held = Boot("held", 500, "0 0 stick left 78 128\n200 0 stick left 178 128\n",
                         "BOARD_BRAM=" + bram, ST_CRASH_GAME);
  EXPECT_TRUE(Has(held, "STEERING WHEEL NOT RESPONDING")) << held.text;
  EXPECT_TRUE(Has(held, "PRESS ABORT TO CONTINUE")) << held.text;
  // Free, the motor turns it: the check passes and the game runs (and faults).
  const Shot free =
      Boot("free", 500, "", "BOARD_BRAM=" + bram + " BOARD_TRACE=latches", ST_CRASH_GAME);
  EXPECT_FALSE(Has(free, "NOT RESPONDING")) << free.text;
  boardrun::ExpectInOrder(free.run.out, {"latch 0 = 0x18", "latch 0 = 0xe8", "latch 0 = 0x00"});
  std::remove(bram.c_str());
}

TEST(SelfTest, CoinsByScriptInTheMechSetup)
{
  // Mech 1 worth 2 coins; a drop held 2 frames (8 samples) and one of 50 (200). A drop of one
  // frame is four samples or five, by where the ticks fall against the retrace (a tick that
  // comes due while the frame's work masks it is taken after the retrace): the samples' edges
  // are st_table_test's.
  const std::string bram = SetUpBram("coins", "--counter 0x16=2");
  const std::string to_mech = Presses(MENU - 40, {"TRIANGLE", "TRIANGLE", "TRIANGLE", "TRIANGLE",
                                                  "CROSS", "TRIANGLE", "TRIANGLE", "CROSS"});
  auto hold = [](int frame, int frames)
  {
    return std::to_string(frame) + " 0 press SELECT\n" + std::to_string(frame + frames) +
           " 0 release SELECT\n";
  };
  const Shot s = Boot("coins", MENU + 300, to_mech + hold(MENU + 80, 2) + hold(MENU + 120, 50),
                      "BOARD_BRAM=" + bram + " BOARD_TRACE=meter,latches");
  EXPECT_TRUE(Has(s, "Activate mech to test. Current status:")) << s.text;
  EXPECT_TRUE(Has(s, "Mech 1 - x1")) << s.text;
  // One pulse worth two coins: two meter pulses, 8 services (16 frames) on and 8 off each.
  const std::string& out = s.run.out;
  const size_t first = out.find("coin meter 1"), second = out.find("coin meter 2");
  ASSERT_NE(first, std::string::npos) << out;
  ASSERT_NE(second, std::string::npos) << out;
  EXPECT_EQ(out.find("coin meter 3"), std::string::npos) << out;
  auto retrace = [&](size_t at)
  {
    const size_t r = out.rfind("retrace ", at);
    return std::stoi(out.substr(r + 8));
  };
  // Ticks are aligned to each frame, so four samples a frame give or take one.
  EXPECT_NEAR(retrace(second) - retrace(first), 32, 2) << out;
  std::remove(bram.c_str());
}

TEST(SelfTest, ControlsTestShowsSwitchesAndSweepsTheForce)
{
  const std::string bram = SetUpBram("controls");
  // CONTROLS TEST is the sixth entry; ABORT then held from pass 40 for 140 passes.
  const std::string to_controls =
      Presses(MENU - 60, {"TRIANGLE", "TRIANGLE", "TRIANGLE", "TRIANGLE", "TRIANGLE", "CROSS"});
  const int start = MENU - 60 + 48;
  const Shot s =
      Boot("controls", start + 320,
           to_controls + std::to_string(start + 40) + " 0 press CROSS\n" +
               std::to_string(start + 60) + " 0 press UP\n" + std::to_string(start + 100) +
               " 0 release UP\n" + "0 1 plug\n" + std::to_string(start + 50) + " 1 press UP\n",
           "BOARD_BRAM=" + bram + " BOARD_TRACE=latches,lamps");
  EXPECT_TRUE(Has(s, "To test wheel force, Press ABORT")) << s.text;
  EXPECT_TRUE(Has(s, "FORCE TEST")) << s.text;
  EXPECT_TRUE(Has(s, "TRACK1")) << s.text;
  EXPECT_TRUE(Has(s, "Wheel")) << s.text;
  // The gas went through its travel: its prompt is gone, the brake's stays.
  EXPECT_FALSE(Has(s, "PRESS GAS TO CALIBRATE")) << s.text;
  EXPECT_TRUE(Has(s, "PRESS BRAKE TO CALIBRATE")) << s.text;
  ExpectGolden(s, "controls");
  // ABORT's lamp lights through latch 4 while it is held; the sweep reaches 0x7F, turns, and
  // passes 0 on its way down.
  boardrun::ExpectInOrder(s.run.out,
                          {"latch 4 = 0x08", "cabinet lamps 0x008", "latch 0 = 0x01",
                           "latch 0 = 0x7f", "latch 0 = 0x7e", "latch 0 = 0x00", "latch 0 = 0xff"});
  std::remove(bram.c_str());
}

TEST(SelfTest, PurityLeftRestoresTheGamma)
{
  const std::string bram = SetUpBram("purity");
  // MONITOR TESTS, PURITY (its third entry), then REVERSE out of it.
  // MUSIC twice from the first entry wraps round to MONITOR TESTS.
  const std::vector<std::string> to_purity = {"R3", "R3", "CROSS", "TRIANGLE", "TRIANGLE", "CROSS"};
  const Shot in = Boot("purity", MENU + 100, Presses(MENU - 60, to_purity), "BOARD_BRAM=" + bram);
  EXPECT_TRUE(Has(in, "Red")) << in.text;
  EXPECT_TRUE(Has(in, "To change color, Press ABORT")) << in.text;
  std::vector<std::string> out = to_purity;
  out.push_back("CIRCLE");
  const Shot left = Boot("purity-left", MENU + 160, Presses(MENU - 60, out), "BOARD_BRAM=" + bram);
  EXPECT_TRUE(Has(left, "PURITY")) << left.text;
  // The shadow's dark grey (7 of 31 in every channel) through gamma 1.4, 1.19, 1.4.
  bool found = false;
  for (uint32_t p : left.pixels)
  {
    const int r = p & 0xFF, g = p >> 8 & 0xFF, b = p >> 16 & 0xFF;
    if (r == b && r > 70 && g < r && g > 60)
      found = true;
  }
  EXPECT_TRUE(found);
  ExpectGolden(in, "purity");
  std::remove(bram.c_str());
}

TEST(SelfTest, TestSwitchRebootOpensTheSelfTestAfterItsRelease)
{
  const std::string bram = SetUpBram("switch");
  // During the wheel check before the game: the test switch (START) held for 40 frames, then
  // let go; the next start opens the menu, not the game.
  const Shot s = Boot("switch", 420, "[st_crash_game]\n100 0 press START\n140 0 release START\n",
                      "BOARD_BRAM=" + bram + " BOARD_TRACE=reset", ST_CRASH_GAME);
  EXPECT_NE(s.run.out.find("reset (requested)"), std::string::npos) << s.run.out;
  EXPECT_TRUE(Has(s, "ARCADE BOARD - GAME CRASH")) << s.text;
  EXPECT_TRUE(Has(s, "EXIT TO GAME")) << s.text;
  std::remove(bram.c_str());
}

TEST(SelfTest, CrashReasonIsReadNoFurtherThanTheEndOfRam)
{
  const std::string bram = SetUpBram("reason");
  // The record's reason is 40 letters up to the last byte of RAM, with no NUL: the report
  // shows them and reads nothing past RAM (the host would fault there).
  const Shot s = Boot("reason", 300 + WHEEL_CHECK, "", "BOARD_BRAM=" + bram, ST_REASON_GAME);
  EXPECT_EQ(s.run.status, 0) << s.run.out;
  EXPECT_TRUE(Has(s, "\nABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMN\n")) << s.text;
  EXPECT_TRUE(Has(s, "PC=80012340")) << s.text;
  EXPECT_TRUE(Has(s, "THREE TAPS AND YOU'RE OUT")) << s.text;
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

// ABORT (CROSS) held from `from` to `to`, with `press` pressed meanwhile at `at`.
std::string HoldWith(int from, int to, int at, const std::string& press)
{
  return std::to_string(from) + " 0 press CROSS\n" + Press(at, press) + std::to_string(to) +
         " 0 release CROSS\n";
}

// STATISTICS, one step down from ADJUST VOLUME; REVERSE (CIRCLE) goes on to the next page.
constexpr int STATS = MENU + 20;
const std::string TO_STATS = Presses(MENU - 40, {"TRIANGLE", "CROSS"});
const std::string STATS_COUNTERS = "--counter 8=90 --counter 9=30 --counter 2=7 --counter 3=5 "
                                   "--counter 10=15 --counter 12=5 --counter 13=20 ";

TEST(Statistics, ThePageShowsTheCountersAndWhatFollowsFromThem)
{
  const std::string bram = SetUpBram("stats", STATS_COUNTERS + "--counter 18=76");
  const Shot s = Boot("stats", STATS + 20, TO_STATS, "BOARD_BRAM=" + bram);
  for (const char* text :
       {"Play Mins     :          30", "Idle Mins     :          90", "Percentage Play: 25",
        "Total Coins : 12", "AVG TIME/COIN : 2:30", "Earned Ratio   : 25%", "EEPROM ERROR",
        "For more stats, Press REVERSE", "To clear these counters, Hold ABORT and press REVERSE"})
    EXPECT_TRUE(Has(s, text)) << text << "\n" << s.text;
  ExpectGolden(s, "statistics");
  // No games, no coins, 75 read errors: no ratio, no time per coin, no warning.
  const std::string quiet = SetUpBram("stats-quiet", "--counter 18=75");
  const Shot q = Boot("stats-quiet", STATS + 20, TO_STATS, "BOARD_BRAM=" + quiet);
  EXPECT_TRUE(Has(q, "Percentage Play: 0")) << q.text;
  for (const char* none : {"Earned Ratio", "AVG TIME/COIN", "EEPROM ERROR"})
    EXPECT_FALSE(Has(q, none)) << none << "\n" << q.text;
  std::remove(bram.c_str());
  std::remove(quiet.c_str());
}

TEST(Statistics, AbortHeldWithReverseClearsThePagesCounters)
{
  const std::string bram = SetUpBram("stats-clear", STATS_COUNTERS + "--counter 25=3");
  const Shot s =
      Boot("stats-clear", STATS + 60, TO_STATS + HoldWith(STATS, STATS + 20, STATS + 8, "CIRCLE"),
           "BOARD_BRAM=" + bram);
  EXPECT_TRUE(Has(s, "STATISTICS") || Has(s, "Percentage Play")) << s.text;
  EXPECT_TRUE(Has(s, "Percentage Play: 0")) << s.text;
  EXPECT_TRUE(Has(s, "Total Coins : 0")) << s.text;
  // REVERSE alone goes on to the errors, which the clear left alone.
  const Shot errors = Boot("stats-after", STATS + 100,
                           TO_STATS + HoldWith(STATS, STATS + 20, STATS + 8, "CIRCLE") +
                               Press(STATS + 60, "CIRCLE"),
                           "BOARD_BRAM=" + bram);
  EXPECT_TRUE(Has(errors, "WATCH DOG RESETS")) << errors.text;
  // The same combination there zeroes the error counters and stays on their page.
  const Shot cleared = Boot("errors-cleared", STATS + 140,
                            TO_STATS + Press(STATS + 10, "CIRCLE") +
                                HoldWith(STATS + 40, STATS + 60, STATS + 48, "CIRCLE"),
                            "BOARD_BRAM=" + bram);
  EXPECT_FALSE(Has(cleared, "WATCH DOG RESETS")) << cleared.text;
  EXPECT_TRUE(Has(cleared, "For histograms, Press REVERSE")) << cleared.text;
  std::remove(bram.c_str());
}

TEST(Statistics, TheErrorPageListsOnlyCountersThatAreSet)
{
  const std::string bram =
      SetUpBram("errors", "--counter 25=3 --counter 43=1 --counter 55=2 --counter 59=12");
  const Shot s =
      Boot("errors", STATS + 40, TO_STATS + Press(STATS + 10, "CIRCLE"), "BOARD_BRAM=" + bram);
  for (const char* text : {"WATCH DOG RESETS", "DIVIDE BY ZERO", "DISK: UNCORR DATA",
                           "FSYS: USED ALT FILE", "For histograms, Press REVERSE"})
    EXPECT_TRUE(Has(s, text)) << text << "\n" << s.text;
  for (const char* none : {"SYSCALLS", "MURL RESETS", "DISK: CORRECTABLE"})
    EXPECT_FALSE(Has(s, none)) << none << "\n" << s.text;
  ExpectGolden(s, "system_errors");
  std::remove(bram.c_str());
}

// The histogram menu after the two pages; ABORT shows the highlighted histogram.
constexpr int HISTOGRAMS = STATS + 40;
const std::string TO_HISTOGRAMS =
    TO_STATS + Press(STATS + 10, "CIRCLE") + Press(STATS + 25, "CIRCLE");

TEST(Statistics, AHistogramPageHasItsBarsMedianAndTotal)
{
  const std::string bram = SetUpBram(
      "hist", "--hist 0:0=6 --hist 0:1=3 --hist 0:5=12 --hist 0:19=1 --hist 3:2=4 --hist 3:11=1");
  const Shot menu = Boot("hist-menu", HISTOGRAMS + 10, TO_HISTOGRAMS, "BOARD_BRAM=" + bram);
  for (const char* text : {"New Game Times (seconds)", "Car Selected:", "Track Selected:",
                           "CLEAR ALL HISTOGRAMS", "For more histograms Press REVERSE"})
    EXPECT_TRUE(Has(menu, text)) << text << "\n" << menu.text;
  const Shot s = Boot("hist", HISTOGRAMS + 30, TO_HISTOGRAMS + Press(HISTOGRAMS + 10, "CROSS"),
                      "BOARD_BRAM=" + bram);
  for (const char* text : {"0-29", "6  27%", "30-59", "150-179", "12  54%", "570+", "1   4%",
                           "MEDIAN:  150-179", "TOTAL:   22"})
    EXPECT_TRUE(Has(s, text)) << text << "\n" << s.text;
  ExpectGolden(s, "histogram");
  // Named bins by their labels; the second histogram has no counts: empty bars and 0%.
  const Shot cars =
      Boot("hist-cars", HISTOGRAMS + 50,
           TO_HISTOGRAMS + Presses(HISTOGRAMS + 10, {"TRIANGLE", "TRIANGLE", "TRIANGLE", "CROSS"}),
           "BOARD_BRAM=" + bram);
  EXPECT_TRUE(Has(cars, "Car Selected:")) << cars.text;
  EXPECT_TRUE(Has(cars, "3           4  80%")) << cars.text;
  EXPECT_TRUE(Has(cars, "12           1  20%")) << cars.text;
  const Shot empty =
      Boot("hist-empty", HISTOGRAMS + 30,
           TO_HISTOGRAMS + Presses(HISTOGRAMS + 10, {"TRIANGLE", "CROSS"}), "BOARD_BRAM=" + bram);
  EXPECT_TRUE(Has(empty, "Continued Game Times")) << empty.text;
  EXPECT_TRUE(Has(empty, "0   0%")) << empty.text;
  EXPECT_TRUE(Has(empty, "MEDIAN:  -")) << empty.text;
  ExpectGolden(empty, "histogram_empty");
  std::remove(bram.c_str());
}

TEST(Statistics, ClearingAllHistogramsWaitsOutItsCountdown)
{
  const std::string bram = SetUpBram("hist-clear", "--hist 0:5=12 --hist 4:2=9");
  // MUSIC (R3) from the first entry wraps to CLEAR ALL; ABORT chooses it, then is held.
  const std::string choose = TO_HISTOGRAMS + Presses(HISTOGRAMS + 10, {"R3", "CROSS"});
  const int held = HISTOGRAMS + 40;
  const std::string hold = choose + std::to_string(held) + " 0 press CROSS\n";
  const Shot counting = Boot("hist-counting", held + 120, hold, "BOARD_BRAM=" + bram);
  for (const char* text : {"Press and hold ABORT", "YOU HAVE", "SECONDS TO CHANGE YOUR MIND"})
    EXPECT_TRUE(Has(counting, text)) << text << "\n" << counting.text;
  // Let go within the five seconds: nothing is cleared. The menu comes back on CLEAR ALL, and
  // VIEW2 (TRIANGLE) wraps to the first histogram.
  const int show = held + 200;
  const std::string page = Presses(show, {"TRIANGLE", "CROSS"});
  const Shot kept =
      Boot("hist-kept", show + 30, hold + std::to_string(held + 120) + " 0 release CROSS\n" + page,
           "BOARD_BRAM=" + bram);
  EXPECT_TRUE(Has(kept, "TOTAL:   12")) << kept.text;
  // Held to the end.
  const int end = held + 330;
  const Shot cleared =
      Boot("hist-cleared", end, hold + std::to_string(end - 10) + " 0 release CROSS\n",
           "BOARD_BRAM=" + bram);
  EXPECT_TRUE(Has(cleared, "CLEARING ALL")) << cleared.text;
  EXPECT_FALSE(Has(cleared, "BOTCHED")) << cleared.text;
  const Shot after = Boot("hist-after", end + 130,
                          hold + std::to_string(end - 10) + " 0 release CROSS\n" +
                              Presses(end + 90, {"TRIANGLE", "CROSS"}),
                          "BOARD_BRAM=" + bram);
  EXPECT_TRUE(Has(after, "TOTAL:   0")) << after.text;
  std::remove(bram.c_str());
}

// MEMORY TESTS, six steps down from ADJUST VOLUME (seven with the hidden entries shown).
const std::vector<std::string> TO_MEMORY = {"TRIANGLE", "TRIANGLE", "TRIANGLE", "TRIANGLE",
                                            "TRIANGLE", "TRIANGLE", "CROSS"};
// VIEW1 and VIEW3 held through the start unlock the hidden entries.
const std::string UNLOCK = "0 0 press SQUARE L3\n160 0 release SQUARE L3\n";
std::string ToMemoryUnlocked(const std::vector<std::string>& then)
{
  std::vector<std::string> keys = {"TRIANGLE"};
  keys.insert(keys.end(), TO_MEMORY.begin(), TO_MEMORY.end());
  keys.insert(keys.end(), then.begin(), then.end());
  return UNLOCK + Presses(MENU - 60, keys);
}
std::vector<uint8_t> Bytes(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST(MemoryTests, TheQuickWorkingRamTestAndTheRomTestPass)
{
  const std::string bram = SetUpBram("ram");
  std::vector<std::string> quick = TO_MEMORY;
  quick.push_back("CROSS");
  const Shot s = Boot("ram", MENU + 60, Presses(MENU - 40, quick), "BOARD_BRAM=" + bram);
  for (const char* text : {"Testing 80000800-807EFFFF", "NO ERRORS", "TEST COUNT: 1",
                           "ERROR COUNT: 0", "To return to menu, Press REVERSE"})
    EXPECT_TRUE(Has(s, text)) << text << "\n" << s.text;
  ExpectGolden(s, "memory_quick");
  // MUSIC (R3) from the first entry wraps to the ROM test: the build's list is empty.
  std::vector<std::string> rom = TO_MEMORY;
  rom.insert(rom.end(), {"R3", "CROSS"});
  const Shot r = Boot("rom", MENU + 60, Presses(MENU - 40, rom), "BOARD_BRAM=" + bram);
  for (const char* text : {"0    1    2    3", "HH   HL   LH   LL", "ALL ROMS are OK",
                           "To STOP test LOOP, Press ABORT"})
    EXPECT_TRUE(Has(r, text)) << text << "\n" << r.text;
  std::remove(bram.c_str());
}

// The count after "TEST COUNT:" on the screen, or -1.
long TestCount(const Shot& s)
{
  const size_t at = s.text.find("TEST COUNT:");
  return at == std::string::npos ? -1 : std::strtol(s.text.c_str() + at + 11, nullptr, 10);
}

TEST(MemoryTests, AbortHeldThroughTheChoiceLoopsTheTestUntilReverse)
{
  const std::string bram = SetUpBram("ram-loop");
  // The quick test chosen with ABORT (CROSS) kept down past the half second that asks.
  const int chosen = MENU - 40 + 8 * int(TO_MEMORY.size());
  const std::string hold = Presses(MENU - 40, TO_MEMORY) + std::to_string(chosen) +
                           " 0 press CROSS\n" + std::to_string(chosen + 40) + " 0 release CROSS\n";
  const Shot looping = Boot("ram-looping", chosen + 70, hold, "BOARD_BRAM=" + bram);
  for (const char* text : {"(LOOPING)", "To STOP test LOOP, Press REVERSE"})
    EXPECT_TRUE(Has(looping, text)) << text << "\n" << looping.text;
  EXPECT_GT(TestCount(looping), 5) << looping.text;
  // REVERSE ends the loop on its results, whose help now leads back to the menu.
  const Shot stopped =
      Boot("ram-stopped", chosen + 100, hold + Press(chosen + 70, "CIRCLE"), "BOARD_BRAM=" + bram);
  for (const char* text : {"NO ERRORS", "ERROR COUNT: 0", "To return to menu, Press REVERSE"})
    EXPECT_TRUE(Has(stopped, text)) << text << "\n" << stopped.text;
  EXPECT_FALSE(Has(stopped, "To STOP test LOOP")) << stopped.text;
  EXPECT_GE(TestCount(stopped), TestCount(looping)) << stopped.text;
  std::remove(bram.c_str());
}

// The battery RAM test is the third entry; its countdown runs while ABORT stays held.
constexpr int BRAM_TEST = MENU + 60;
const std::string TO_BRAM_TEST = ToMemoryUnlocked({"TRIANGLE", "TRIANGLE", "CROSS"});

TEST(MemoryTests, LettingGoDuringTheCountdownLeavesTheBatteryRamAlone)
{
  const std::string bram = SetUpBram("bram-cancel");
  const Shot warn = Boot("bram-warn", BRAM_TEST + 10, TO_BRAM_TEST, "BOARD_BRAM=" + bram);
  for (const char* text : {"THIS TEST COMPLETELY ERASES THE BRAM",
                           "ARE YOU SURE YOU WANT TO DO THIS?", "If so, Press and hold ABORT"})
    EXPECT_TRUE(Has(warn, text)) << text << "\n" << warn.text;
  const std::vector<uint8_t> before = Bytes(bram);
  const std::string hold = std::to_string(BRAM_TEST + 10) + " 0 press CROSS\n" +
                           std::to_string(BRAM_TEST + 130) + " 0 release CROSS\n";
  const Shot counting =
      Boot("bram-count", BRAM_TEST + 100, TO_BRAM_TEST + hold, "BOARD_BRAM=" + bram);
  EXPECT_TRUE(Has(counting, "Time to change your mind:  4")) << counting.text;
  const Shot cancelled =
      Boot("bram-cancel", BRAM_TEST + 160, TO_BRAM_TEST + hold, "BOARD_BRAM=" + bram);
  EXPECT_TRUE(Has(cancelled, "TEST CANCELLED")) << cancelled.text;
  EXPECT_TRUE(Bytes(bram) == before);
  std::remove(bram.c_str());
}

TEST(MemoryTests, AWalkOfAHealthyBatteryRamPassesAndTheNextStartSetsItsDefaults)
{
  const std::string bram = SetUpBram("bram-walk", "--counter 13=20");
  const std::string hold = std::to_string(BRAM_TEST + 10) + " 0 press CROSS\n" +
                           std::to_string(BRAM_TEST + 340) + " 0 release CROSS\n";
  const Shot s = Boot("bram-walk", BRAM_TEST + 700, TO_BRAM_TEST + hold, "BOARD_BRAM=" + bram);
  for (const char* text : {"NO ERRORS", "ERROR COUNT: 0"})
    EXPECT_TRUE(Has(s, text)) << text << "\n" << s.text;
  EXPECT_FALSE(Has(s, "Failed during:")) << s.text;
  // The walk took the records with it: the next start finds none.
  const Shot next = Boot("bram-next", 120, "", "BOARD_BRAM=" + bram);
  EXPECT_TRUE(Has(next, "SETTING BRAM DEFAULT VALUES")) << next.text;
  std::remove(bram.c_str());
}

TEST(MemoryTests, AStuckLaneFailsTheBatteryRamWalkAtItsPhase)
{
  const std::string bram = SetUpBram("bram-stuck");
  const std::string hold = std::to_string(BRAM_TEST + 10) + " 0 press CROSS\n" +
                           std::to_string(BRAM_TEST + 340) + " 0 release CROSS\n";
  const Shot s = Boot("bram-stuck", BRAM_TEST + 420, TO_BRAM_TEST + hold,
                      "BOARD_BRAM=" + bram + " BOARD_FAULTS=bram-stuck=0x100");
  for (const char* text : {"Failed during:", "Fill all of memory with 1's", "ADDRESS : B6100400",
                           "EXPECTED: 000000FF", "GOT     : 00000000", "ERROR COUNT:"})
    EXPECT_TRUE(Has(s, text)) << text << "\n" << s.text;
  ExpectGolden(s, "bram_failed");
  std::remove(bram.c_str());
}

TEST(MemoryTests, ACustomBatteryRamBaseKeepsToItsLane)
{
  const std::string bram = SetUpBram("custom");
  // The fourth entry; MUSIC (R3) adds one to the base's units digit: the base moves to the next
  // lane, and the length is cut at the battery RAM's end.
  const Shot s = Boot("custom", MENU + 80,
                      ToMemoryUnlocked({"TRIANGLE", "TRIANGLE", "TRIANGLE", "CROSS", "R3"}),
                      "BOARD_BRAM=" + bram);
  for (const char* text : {"Base Address:  B6100004", "Length (Bytes) 0001FFFC",
                           "IGNORE (MASK)  FFFFFF00", "To run test, Press ABORT"})
    EXPECT_TRUE(Has(s, text)) << text << "\n" << s.text;
  std::remove(bram.c_str());
}

TEST(MemoryTests, TheDumpAndTheScopeLoopsAreReachedFromTheMenu)
{
  const std::string bram = SetUpBram("dump");
  const Shot dump = Boot("dump", MENU + 100,
                         ToMemoryUnlocked({"TRIANGLE", "TRIANGLE", "TRIANGLE", "TRIANGLE",
                                           "TRIANGLE", "CROSS", "CROSS"}),
                         "BOARD_BRAM=" + bram);
  for (const char* text : {"Addr", "+0 +1 +2 +3 +4 +5 +6 +7", "80000000", "FEEDFACE"})
    EXPECT_TRUE(Has(dump, text)) << text << "\n" << dump.text;
  // A base off the items' alignment is taken down to it: no item is read across its width.
  const Shot odd = Boot("dump-odd", MENU + 110,
                        ToMemoryUnlocked({"TRIANGLE", "TRIANGLE", "TRIANGLE", "TRIANGLE",
                                          "TRIANGLE", "CROSS", "R3", "CROSS"}),
                        "BOARD_BRAM=" + bram);
  EXPECT_TRUE(Has(odd, "+0 +1 +2 +3 +4 +5 +6 +7")) << odd.text << odd.run.out;
  EXPECT_TRUE(Has(odd, "80000000")) << odd.text;
  EXPECT_FALSE(Has(odd, "80000001")) << odd.text;
  // An autoincrement of 1 moves by a whole item: VIEW3 (L3) pages on to 80000004.
  std::vector<std::string> step = {"TRIANGLE", "TRIANGLE", "TRIANGLE",
                                   "TRIANGLE", "TRIANGLE", "CROSS"};
  step.insert(step.end(), 8, "L3");
  step.insert(step.end(), {"R3", "CROSS", "L3"});
  const Shot stepped = Boot("dump-step", MENU + 200, ToMemoryUnlocked(step), "BOARD_BRAM=" + bram);
  EXPECT_TRUE(Has(stepped, "80000004")) << stepped.text;
  EXPECT_TRUE(Has(stepped, "8000000C")) << stepped.text;
  EXPECT_FALSE(Has(stepped, "80000001")) << stepped.text;
  // SCOPE LOOPS, six up in the unlocked menu: ABORT starts the loop, REVERSE stops it.
  const Shot scope = Boot(
      "scope", MENU + 60,
      UNLOCK + Presses(MENU - 60, {"R3", "R3", "R3", "R3", "R3", "R3", "CROSS", "CROSS", "CIRCLE"}),
      "BOARD_BRAM=" + bram);
  for (const char* text : {"Address:    B6000000", "LONG", "READ", "PASSES:"})
    EXPECT_TRUE(Has(scope, text)) << text << "\n" << scope.text;
  std::remove(bram.c_str());
}
} // namespace
