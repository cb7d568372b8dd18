// `board --target`: the board's own image booted on the board's processor shows what its host
// build shows, screen for screen; the boot's delays only put it later.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/board_run.h"
#include "tests/support/cab_shot.h"
#include "tests/support/golden.h"

namespace
{
namespace fs = std::filesystem;

// The mips preset's: the self-test with no game, and with one that faults at once.
const char TARGET_IMAGE[] = "build/mips/cabinet/target/cabinet.bin";
const char CRASH_IMAGE[] = "build/mips/cabinet/target/cabinet_crash.bin";
const char FPTRAP_IMAGE[] = "build/mips/cabinet/target/cabinet_fptrap.bin";
// The race game built for the board.
const char GAME_IMAGE[] = "build/mips/cabinet/target/cabinet_game.bin";

// A battery RAM whose settings start a linked game after the self-test's wheel check (the
// game options' Tournament Setup, bits 0-1, off: on, attract holds the set-up page).
std::string GameBram(const std::string& name)
{
  const std::string bram =
      testing::TempDir() + "board-target-" + name + "-" + std::to_string(getpid()) + ".bram";
  const auto made = boardrun::RunCommand(std::string(MKCABBRAM) + " " + bram +
                                         " --counter 1=0x82 --counter 0x15=0x44"
                                         " --counter 0x17=0x20011C24");
  EXPECT_EQ(made.status, 0) << made.out;
  return bram;
}

// The self-test menu's first line tells when it was entered: the boot's delays, which the
// host build has no part of, make that later on the processor.
constexpr uint32_t CLOCK_LINE_TOP = 16, CLOCK_LINE_ROWS = 8;

// The run's PNG frames in order, each screen once however many fields it stayed.
std::vector<std::vector<uint32_t>> Screens(const fs::path& dir)
{
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename() != "last.png")
      files.push_back(e.path());
  std::sort(files.begin(), files.end());
  std::vector<std::vector<uint32_t>> screens;
  for (const fs::path& f : files)
  {
    uint32_t w = 0, h = 0;
    std::vector<uint32_t> pixels;
    EXPECT_TRUE(golden::ReadPng(f.string(), w, h, pixels)) << f;
    if (h >= CLOCK_LINE_TOP + CLOCK_LINE_ROWS)
      std::fill_n(pixels.begin() + CLOCK_LINE_TOP * w, CLOCK_LINE_ROWS * w, 0);
    if (screens.empty() || screens.back() != pixels)
      screens.push_back(std::move(pixels));
  }
  return screens;
}

TEST(BoardTarget, BootsToTheSelfTestScreenForScreenAsTheHostBuild)
{
  if (!fs::exists(TARGET_IMAGE))
    GTEST_SKIP() << TARGET_IMAGE << " is missing: build the mips preset first (./test.sh does)";
  const fs::path dir = fs::temp_directory_path() / ("board-target-" + std::to_string(getpid()));
  fs::remove_all(dir);
  const std::string shots = " CONSOLE_SCREENSHOT_EVERY=1 CONSOLE_SCREENSHOTS=";
  const auto host = boardrun::Start({CABINET_HOST, "", "", 640, shots + (dir / "host").string()});
  ASSERT_EQ(host.status, 0) << host.out;
  const auto target = boardrun::Start(
      {std::string("--target ") + TARGET_IMAGE, "", "", 640, shots + (dir / "target").string()});
  ASSERT_EQ(target.status, 0) << target.out;
  EXPECT_EQ(target.out.find("reset"), std::string::npos) << target.out;
  const auto want = Screens(dir / "host"), got = Screens(dir / "target");
  // The host build's: the start-up's screens, the battery RAM's defaults, the menu.
  ASSERT_GE(want.size(), 3u);
  EXPECT_TRUE(want == got) << want.size() << " screens from the host build, " << got.size()
                           << " on the processor (frames in " << dir << ")";
  if (want == got)
    fs::remove_all(dir);
}

// A fresh copy of the game disk (the drive writes it in place) in `dir`.
std::string GameDisk(const fs::path& dir)
{
  fs::create_directories(dir);
  const fs::path disk = dir / "disk.img";
  fs::copy_file(std::string(DISCS) + "/cabinet_game.img", disk,
                fs::copy_options::overwrite_existing);
  return disk.string();
}

std::string Press(int at, const char* button, int frames = 6)
{
  return std::to_string(at) + " 0 press " + button + "\n" + std::to_string(at + frames) +
         " 0 release " + button + "\n";
}

// The game's power-up, its battery RAM's defaults and attract's first pages, before those
// whose frames follow the clock (the movies, the demo race behind a page): the processor's
// instructions drive its clock and the host build's accesses drive the other, so their
// pictures part there.
TEST(BoardTarget, TheRaceGameStartsAndShowsItsAttractPagesScreenForScreenAsTheHostBuild)
{
  if (!fs::exists(GAME_IMAGE))
    GTEST_SKIP() << GAME_IMAGE << " is missing: build the mips preset first (./test.sh does)";
  const fs::path dir =
      fs::temp_directory_path() / ("board-target-game-" + std::to_string(getpid()));
  fs::remove_all(dir);
  const std::string shots = "CONSOLE_SCREENSHOT_EVERY=1 CONSOLE_SCREENSHOTS=";
  const auto host = boardrun::Start(
      {CABINET_GAME, GameDisk(dir / "h"), "", 1000,
       "BOARD_BRAM=" + (dir / "h.bram").string() + " " + shots + (dir / "host").string()});
  ASSERT_EQ(host.status, 0) << host.out;
  // The processor's boot comes first: some 60 fields.
  const auto target = boardrun::Start(
      {std::string("--target ") + GAME_IMAGE, GameDisk(dir / "t"), "", 1150,
       "BOARD_BRAM=" + (dir / "t.bram").string() + " " + shots + (dir / "target").string()});
  ASSERT_EQ(target.status, 0) << target.out;
  EXPECT_EQ(target.out.find("reset"), std::string::npos) << target.out;
  const auto want = Screens(dir / "host");
  auto got = Screens(dir / "target");
  // The start-up, the battery RAM set to its defaults, the wheel check, attract's first pages.
  ASSERT_GE(want.size(), 6u);
  ASSERT_GE(got.size(), want.size());
  got.resize(want.size());
  EXPECT_TRUE(want == got) << want.size() << " screens from the host build differ from the "
                           << "processor's (frames in " << dir << ")";
  if (want == got)
    fs::remove_all(dir);
}

// A coin's worth of credits, the start, the track, car and gearbox chosen, the countdown and the
// race on the gas, all on the processor: the sound processor's commands and the lamps in the
// order the host build's game gives them.
TEST(BoardTarget, TheRaceGameIsPlayedFromACoinToTheRaceOnTheProcessor)
{
  if (!fs::exists(GAME_IMAGE))
    GTEST_SKIP() << GAME_IMAGE << " is missing: build the mips preset first (./test.sh does)";
  const fs::path dir =
      fs::temp_directory_path() / ("board-target-race-" + std::to_string(getpid()));
  fs::remove_all(dir);
  // After the wheel check (some 880 fields on the processor), as the host build's run test
  // starts its game at 900.
  constexpr int GAME = 1000;
  const std::string script =
      Press(GAME, "SELECT") + Press(GAME + 20, "SELECT") + Press(GAME + 40, "SELECT") +
      std::to_string(GAME + 90) + " 0 stick left 0 128\n" + Press(GAME + 100, "SQUARE") +
      Press(GAME + 230, "UP") + Press(GAME + 330, "UP") + Press(GAME + 500, "UP") +
      std::to_string(GAME + 510) + " 0 stick left 128 128\n" + Press(GAME + 600, "UP", 1900);
  // The race's load takes some 1,500 fields on the processor (about 170 in the host build,
  // whose board time moves only with device accesses): the frames it draws meanwhile are the
  // processor's work, and each leaves the load less of its time.
  const auto run = boardrun::Start(
      {std::string("--target ") + GAME_IMAGE, GameDisk(dir), script, GAME + 2500,
       "BOARD_BRAM=" + (dir / "cab.bram").string() + " BOARD_TRACE=sound,latches,reset"});
  fs::remove_all(dir);
  ASSERT_EQ(run.status, 0) << run.out;
  // The attract tune and its MUSIC lamp, three coins and the credit, the start's stop of the
  // music, the countdown's numerals with their lights, the go and the race's tune, the engine.
  boardrun::ExpectInOrder(run.out,
                          {"command 0x8001", "latch 4 = 0x10", "command 0x8090", "command 0x8091",
                           "command 0x8090", "command 0x8000", "command 0x80d3", "command 0x8092",
                           "latch 4 = 0x20", "command 0x8093", "latch 4 = 0x40", "command 0x8094",
                           "latch 4 = 0x80", "command 0x8095", "command 0x8052", "command 0x8031"});
  // No watchdog or other reset of the board.
  EXPECT_EQ(run.out.find("reset ("), std::string::npos) << run.out;
}

TEST(BoardTarget, ABusErrorReachesTheCrashRecordAndTheRebootKeepsIt)
{
  if (!fs::exists(CRASH_IMAGE))
    GTEST_SKIP() << CRASH_IMAGE << " is missing: build the mips preset first (./test.sh does)";
  const std::string bram = GameBram("crash");
  // The game's read of 0xB5000000 is a bus error; the fatal end stops restarting the
  // watchdog, whose reset boots the image again through its flash loader, which keeps the
  // record.
  cabshot::Shot s =
      cabshot::Take({std::string("--target ") + CRASH_IMAGE, "", "", 1000,
                     "BOARD_BRAM=" + bram + " BOARD_TRACE=reset"},
                    fs::temp_directory_path() / ("board-target-crash-" + std::to_string(getpid())));
  std::remove(bram.c_str());
  EXPECT_NE(s.run.out.find("reset (watchdog)"), std::string::npos) << s.run.out;
  EXPECT_TRUE(cabshot::Has(s, "Bus error on D fetch")) << s.text;
  EXPECT_TRUE(cabshot::Has(s, "BadVAddr=B5000000")) << s.text;
  // The faulting load's address is the game's own code in the image's RAM.
  const size_t pc = s.text.find("PC=");
  ASSERT_NE(pc, std::string::npos) << s.text;
  const unsigned long address = std::stoul(s.text.substr(pc + 3, 8), nullptr, 16);
  EXPECT_GE(address, 0x80010000ul) << s.text;
  EXPECT_LT(address, 0x80800000ul) << s.text;
  EXPECT_TRUE(cabshot::Has(s, "CAUSE=0000001C")) << s.text;
  EXPECT_TRUE(cabshot::Has(s, "THREE TAPS AND YOU'RE OUT")) << s.text;
}

TEST(BoardTarget, AFloatingPointTrapInADelaySlotResumesAtTheBranchTarget)
{
  if (!fs::exists(FPTRAP_IMAGE))
    GTEST_SKIP() << FPTRAP_IMAGE << " is missing: build the mips preset first (./test.sh does)";
  const std::string bram = GameBram("fptrap");
  const cabshot::Shot s = cabshot::Take(
      {std::string("--target ") + FPTRAP_IMAGE, "", "", 700, "BOARD_BRAM=" + bram},
      fs::temp_directory_path() / ("board-target-fptrap-" + std::to_string(getpid())));
  std::remove(bram.c_str());
  EXPECT_TRUE(cabshot::Has(s, "FP TRAP RESUMED AT TARGET")) << s.text;
  EXPECT_TRUE(cabshot::Has(s, "QUOTIENT ZERO")) << s.text;
}
} // namespace
