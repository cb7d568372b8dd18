// cab_run_test.cpp -- the kernel under `board`: the test image's cases on the virtual clock,
// across the board's resets.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/board_run.h"

namespace
{
// A blank battery RAM holds the first run in the start's database-error wait for 3 s.
boardrun::Result RunCase(const std::string& name, int retraces)
{
  boardrun::Run r;
  r.image = CAB_TEST_IMAGE;
  r.retraces = retraces;
  // The image's Game compares this name with its cases; a name it has no branch for falls through
  // to its idle loop.
  r.env = "CABTEST_CASE=" + name;
  return boardrun::Start(r);
}

// The faulting run prints nothing itself. Game counts its runs in memory that outlives the reset,
// so the second run finds a nonzero count and prints the crash record.
TEST(CabinetRun, BusErrorLeavesItsNameAcrossTheReset)
{
  const boardrun::Result r = RunCase("buserror", 600);
  EXPECT_NE(r.out.find("record: count 1 reason \"Bus error on D fetch\" pc set"), std::string::npos)
      << r.out;
}

TEST(CabinetRun, BreakReachesTheDispatcherWithItsCode)
{
  const boardrun::Result r = RunCase("break", 600);
  EXPECT_NE(r.out.find("record: count 1 reason \"Breakpoint\" pc set"), std::string::npos) << r.out;
}

TEST(CabinetRun, FloatingPointTrapsStopOnlyWhenAsked)
{
  boardrun::Run r;
  r.image = CAB_TEST_IMAGE;
  r.retraces = 600;
  // One string carries both variables, separated by a space.
  r.env = "CABTEST_CASE=fpdivide BOARD_FP_TRAPS=on";
  const boardrun::Result trapped = boardrun::Start(r);
  EXPECT_NE(trapped.out.find("record: count 1 reason \"FP Divide by zero\" pc set"),
            std::string::npos)
      << trapped.out;
  // Without traps the division doesn't stop the game: the same run waits a frame for the host's
  // flag to be seen, then prints its counter.
  const boardrun::Result counted = RunCase("fpdivide", 600);
  EXPECT_NE(counted.out.find("divide by zero counted 1"), std::string::npos) << counted.out;
}

// Game has no branch for "watchdog": it goes straight to the idle loop, which never feeds the
// watchdog.
TEST(CabinetRun, UnfedWatchdogGivesMinus41)
{
  const boardrun::Result r = RunCase("watchdog", 600);
  EXPECT_NE(r.out.find("record: count -41 reason \"\" pc set"), std::string::npos) << r.out;
}

TEST(CabinetRun, RebootGivesMinus42)
{
  const boardrun::Result r = RunCase("reboot", 600);
  EXPECT_NE(r.out.find("record: count -42 reason \"\" pc clear"), std::string::npos) << r.out;
}

// Game writes count 5 and status 0x08 into the record, then idles until the watchdog resets the
// board. Count 0, not 5 or -41, shows that the record was cleared.
TEST(CabinetRun, RecordFailingTheBootCheckIsCleared)
{
  const boardrun::Result r = RunCase("badrecord", 600);
  EXPECT_NE(r.out.find("record: count 0 reason \"\" pc clear"), std::string::npos) << r.out;
}

TEST(CabinetRun, BatteryRamFromTheToolIsReadAndCorrected)
{
  const std::string bram = testing::TempDir() + "cab-run-" + std::to_string(getpid()) + ".bram";
  const boardrun::Result made =
      boardrun::RunCommand(std::string(MKCABBRAM) + " " + bram +
                           " --counter 1=0x123456 --counter 0x17=5 --damage 40:0x5A");
  ASSERT_EQ(made.status, 0) << made.out;
  boardrun::Run r;
  r.image = CAB_TEST_IMAGE;
  // A written battery RAM avoids the 3 s database-error wait, so far fewer retraces do than in the
  // other cases.
  r.retraces = 120;
  r.env = "CABTEST_CASE=records BOARD_BRAM=" + bram;
  const boardrun::Result run = boardrun::Start(r);
  std::remove(bram.c_str());
  // Copy B is clean and taken; copy A's damaged lane is rewritten.
  EXPECT_NE(run.out.find("records: counter 1 0x123456, counter 0x17 0x5, corrected 1, "
                         "uncorrectable 0"),
            std::string::npos)
      << run.out;
}

TEST(CabinetRun, TimerTestPrintsInOrderAtItsTimes)
{
  // The last timer is due about 7.3 s after the start; 900 retraces, some 15 s, also cover the 3 s
  // wait.
  const boardrun::Result r = RunCase("timers", 900);
  // The listing: due times as (sum of deltas >> 20) and the low 20 bits, in order.
  boardrun::ExpectInOrder(
      r.out, {"list 1:    1.0", "list 2:    3.0", "list 3:    5.0", "list 4:    7.0", "listed 4"});
  const std::regex line(R"(row (\d): (\w+) at (\d+) us)");
  std::vector<std::string> names;
  const std::string& out = r.out;
  for (std::sregex_iterator it(out.begin(), out.end(), line), end; it != end; ++it)
  {
    const int row = std::stoi((*it)[1]);
    names.push_back((*it)[2]);
    // Row 1 is due at 1 x 1048576 us, row 4 at 7 x 1048576 = 7340032 us.
    const double due = double(0x100000) * (2 * row - 1);
    // Timers move at the tick, sixteen a frame.
    EXPECT_NEAR(std::stod((*it)[3]), due, 2200) << (*it)[0];
  }
  // The loop checks nothing if no line matches, so this also catches missing rows.
  EXPECT_EQ(names, (std::vector<std::string>{"FIRST", "SECOND", "THIRD", "FOURTH"})) << out;
}
} // namespace
