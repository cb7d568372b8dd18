// fsys_run_test.cpp -- the `cabinet` program under `board`, headless on the virtual clock, on
// copies of the test volume: the self-test mounts it and goes on to its menu; a volume it
// cannot mount keeps its error on screen (checked by text and a golden picture).
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/board_run.h"
#include "tests/support/cab_shot.h"
#include "tests/support/golden.h"

namespace
{
namespace fs = std::filesystem;

using cabshot::Shot;

// The image on a copy of `volume` for `retraces`, with a battery RAM of factory settings.
Shot Boot(const std::string& volume, int retraces)
{
  const std::string tag = volume + "-" + std::to_string(getpid());
  const fs::path dir = fs::path(testing::TempDir()) / ("fsys-run-" + tag);
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string disk = (dir / "disk.img").string(), bram = (dir / "cab.bram").string();
  fs::copy_file(std::string(DISCS) + "/" + volume + ".img", disk);
  EXPECT_EQ(boardrun::RunCommand(std::string(MKCABBRAM) + " " + bram).status, 0);
  boardrun::Run r;
  r.image = CABINET_BIN;
  r.disk = disk;
  r.retraces = retraces;
  r.env = "BOARD_BRAM=" + bram;
  const Shot s = cabshot::Take(r, dir / "shots");
  fs::remove_all(dir);
  return s;
}

TEST(FsysRun, TheSelfTestMountsItsVolumeAndGoesOnToTheMenu)
{
  const Shot s = Boot("fsystest", 400);
  EXPECT_NE(s.text.find("ADJUST VOLUME"), std::string::npos) << s.text << s.run.out;
  EXPECT_EQ(s.text.find("Error mounting"), std::string::npos) << s.text;
}

TEST(FsysRun, AVolumeThatCannotMountKeepsItsErrorOnScreen)
{
  const Shot s = Boot("fsys_headers", 400);
  EXPECT_NE(s.text.find("Error mounting filesystem"), std::string::npos) << s.text << s.run.out;
  EXPECT_NE(s.text.find("MOUNT error, file header read error"), std::string::npos) << s.text;
  EXPECT_EQ(golden::MatchGoldenPng("tests/arcade/disk/golden/mount_error.png", s.w, s.h, s.pixels,
                                   {.alpha = false}),
            "")
      << s.text;
}
} // namespace
