// world_run_test.cpp -- the race game (`cabinet_game`) under `board` on the game disk: the
// track's world with its trackside objects as a race drives through them, against goldens.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/board_run.h"
#include "tests/support/cab_shot.h"

namespace
{
namespace fs = std::filesystem;

// After the power-up wheel check on a blank battery RAM.
constexpr int GAME = 900;

std::string Press(int at, const char* button, int frames = 6)
{
  return std::to_string(at) + " 0 press " + button + "\n" + std::to_string(at + frames) +
         " 0 release " + button + "\n";
}

// Three coins, the start, the first track, car and the automatic, then the gas held: the race
// starts some 740 retraces after the first coin.
std::string RaceWithTheGasHeld()
{
  return Press(GAME, "SELECT") + Press(GAME + 20, "SELECT") + Press(GAME + 40, "SELECT") +
         std::to_string(GAME + 90) + " 0 stick left 0 128\n" + Press(GAME + 100, "SQUARE") +
         Press(GAME + 230, "UP") + Press(GAME + 330, "UP") + Press(GAME + 500, "UP") +
         std::to_string(GAME + 510) + " 0 stick left 128 128\n" + Press(GAME + 600, "UP", 3000);
}

cabshot::Shot Picture(const std::string& name, int retraces)
{
  const fs::path dir =
      fs::path(testing::TempDir()) / ("world-" + name + "-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string disk = (dir / "disk.img").string();
  fs::copy_file(std::string(DISCS) + "/cabinet_game.img", disk);
  boardrun::Run r;
  r.image = GAME_BIN;
  r.disk = disk;
  r.retraces = retraces;
  r.script = RaceWithTheGasHeld();
  r.env = "BOARD_BRAM=" + (dir / "cab.bram").string();
  cabshot::Shot shot = cabshot::Take(r, dir / "shots");
  fs::remove_all(dir);
  return shot;
}

TEST(RaceWorld, TheCarKnocksAConeFlyingAndDrivesAtTheWindowsAcrossTheLooseStretch)
{
  // Some 1.5 s in: the cones across the first straight, the middle one knocked over and
  // flying; some 7.7 s in, the three panes across the loose stretch just ahead.
  struct Case
  {
    const char* name;
    int retraces;
  } cases[] = {{"cones", GAME + 841}, {"windows", GAME + 1204}};
  for (const Case& c : cases)
  {
    const cabshot::Shot shot = Picture(c.name, c.retraces);
    EXPECT_EQ(
        golden::MatchGoldenPng(std::string("tests/arcade/game/golden/race_") + c.name + ".png",
                               shot.w, shot.h, shot.pixels, {.alpha = false}),
        "")
        << c.name << "\n"
        << shot.text;
  }
}
} // namespace
