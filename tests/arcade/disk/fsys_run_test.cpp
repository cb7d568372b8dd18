// fsys_run_test.cpp -- the `cabinet` program under `board`, headless on the virtual clock, on
// copies of the test volume: the self-test mounts it and goes on to its menu; a volume it
// cannot mount keeps its error on screen; the disk tests' drive test and file-system check on
// whole and damaged volumes and failing sectors (checked by text and golden pictures).
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/board_run.h"
#include "tests/support/cab_shot.h"
#include "tests/support/golden.h"

namespace
{
namespace fs = std::filesystem;

using cabshot::Has;
using cabshot::Presses;
using cabshot::Shot;

// The image on a copy of `volume` for `retraces`, with a battery RAM of factory settings.
Shot Boot(const std::string& volume, int retraces, const std::string& script = "",
          const std::string& env = "")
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
  r.script = script;
  r.env = "BOARD_BRAM=" + bram + " " + env;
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

// STATISTICS is one step up from the main menu's first entry; REVERSE (CIRCLE) turns to the
// system errors, which list only the counters that are set.
const std::string TO_ERRORS = Presses(400, {"TRIANGLE", "CROSS"}) + cabshot::Press(440, "CIRCLE");

TEST(FsysRun, DamagedCopiesArePassedOverAndTheAlternateIsCounted)
{
  struct Case
  {
    const char* volume;
    bool alternate; // "FSYS: USED ALT FILE" counted
  } cases[] = {
      {"fsys_home0", true},    // the first home block's sum is wrong: the second is taken
      {"fsys_header0", false}, // a header's first copy has the wrong magic: its second is
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.volume);
    const Shot s = Boot(c.volume, 480, TO_ERRORS);
    EXPECT_FALSE(Has(s, "Error mounting")) << s.text;
    EXPECT_TRUE(Has(s, "For histograms, Press REVERSE")) << s.text << s.run.out;
    EXPECT_EQ(Has(s, "FSYS: USED ALT FILE"), c.alternate) << s.text;
    if (c.alternate)
    {
      EXPECT_TRUE(std::regex_search(s.text, std::regex("FSYS: USED ALT FILE *: *1\\b"))) << s.text;
    }
  }
}

void ExpectGolden(const Shot& s, const std::string& name)
{
  EXPECT_EQ(golden::MatchGoldenPng("tests/arcade/disk/golden/" + name + ".png", s.w, s.h, s.pixels,
                                   {.alpha = false}),
            "")
      << s.text;
}

// DISK TEST is five steps up from the main menu's first entry; its menu opens on the drive test.
constexpr int MENU = 400;
const std::string TO_DRIVE_TEST = Presses(MENU, {"R3", "R3", "R3", "R3", "R3", "CROSS", "CROSS"});
const std::string TO_CHECK =
    Presses(MENU, {"R3", "R3", "R3", "R3", "R3", "CROSS", "TRIANGLE", "CROSS"});
constexpr int CHECKED = MENU + 80 + 3 * 84 + 60; // a frame for each copy of the 83 files

// The first sector of `path`'s copy `copy` on `volume`, from dumpcabvol's listing.
std::string CopySector(const std::string& volume, const std::string& path, int copy)
{
  const boardrun::Result r =
      boardrun::RunCommand(std::string(DUMPCABVOL) + " " + DISCS + "/" + volume + ".img");
  const std::regex line("  " + path + "\n(?:.*\n){" + std::to_string(copy) + "}.*copy " +
                        std::to_string(copy) + ": header \\d+, extents (\\d+)\\+");
  std::smatch m;
  EXPECT_TRUE(std::regex_search(r.out, m, line)) << r.out;
  return m.size() > 1 ? m[1].str() : "0";
}

TEST(DiskTests, TheDriveTestListsABadSectorOnceAPassAndGoesOn)
{
  const Shot s = Boot("fsystest", MENU + 120, TO_DRIVE_TEST,
                      "BOARD_TRACE=disk BOARD_DISK_FAULTS=uncorrectable=1005");
  for (const char* text :
       {"Hard Drive Connected: Yes", "BOARD DISK", "Logical sectors available: 2048",
        "Last error: HDIO error, Uncorrectable read error", "List of bad sectors:", "1005",
        "Uncorrectables:", "Tests completed:"})
    EXPECT_TRUE(Has(s, text)) << text << "\n" << s.text;
  ExpectGolden(s, "drive_test");
  // Each pass strikes the sector once: the next read starts past it.
  const std::string& out = s.run.out;
  EXPECT_NE(out.find("fault uncorrectable at LBA 1005 (2 so far)"), std::string::npos) << out;
}

TEST(DiskTests, AFullBadSectorListStillLetsThePassEnd)
{
  // 200 bad sectors: the list holds 132 of them; the rest are stepped over unlisted.
  const Shot s =
      Boot("fsystest", MENU + 600, TO_DRIVE_TEST, "BOARD_DISK_FAULTS=uncorrectable=1000-1199");
  EXPECT_TRUE(Has(s, "Tests completed: 1 ")) << s.text;
  EXPECT_TRUE(Has(s, "1128    1129    1130    1131\n")) << s.text;
}

TEST(DiskTests, ACleanVolumeIsAOk)
{
  const Shot s = Boot("fsystest", CHECKED, TO_CHECK);
  EXPECT_TRUE(Has(s, "Filesystem is A-OK")) << s.text << s.run.out;
  EXPECT_FALSE(Has(s, "errors")) << s.text;
  ExpectGolden(s, "fsck_ok");
}

TEST(DiskTests, ABadCopyWithAGoodOneLeavesTheVolumeUsable)
{
  const std::string bad = CopySector("fsystest", "/f1000", 1);
  EXPECT_EQ(bad, "528");
  const Shot s =
      Boot("fsystest", CHECKED + 200, TO_CHECK, "BOARD_DISK_FAULTS=uncorrectable=" + bad);
  for (const char* text :
       {"Uncorrectable disk errors:        1", "The errors listed can be corrected by s/w.",
        "The filesystem is unhealthy but remains usable"})
    EXPECT_TRUE(Has(s, text)) << text << "\n" << s.text;
  EXPECT_FALSE(Has(s, "File checksum errors")) << s.text;
}

TEST(DiskTests, ACorrectedReadIsCountedAndLeavesTheVolumeOk)
{
  const std::string sector = CopySector("fsystest", "/f1000", 0);
  const std::string fault = "BOARD_DISK_FAULTS=correctable=" + sector;
  const Shot check = Boot("fsystest", CHECKED, TO_CHECK, fault);
  for (const char* text : {"Correctable disk read errors:     1",
                           "The errors listed will be corrected by h/w.", "Filesystem is OK"})
    EXPECT_TRUE(Has(check, text)) << text << "\n" << check.text;
  for (const char* none : {"A-OK", "Uncorrectable", "unhealthy"})
    EXPECT_FALSE(Has(check, none)) << none << "\n" << check.text;
  // The drive test counts it too, and lists nothing.
  const Shot drive = Boot("fsystest", MENU + 120, TO_DRIVE_TEST, fault);
  EXPECT_TRUE(Has(drive, "Correctables:")) << drive.text;
  for (const char* none : {"Last error:", "List of bad sectors:", "Uncorrectables:"})
    EXPECT_FALSE(Has(drive, none)) << none << "\n" << drive.text;
}

TEST(DiskTests, AWrongSumInEveryCopyIsACorruptFile)
{
  const Shot s = Boot("fsys_sum", CHECKED + 3 * 200, TO_CHECK);
  for (const char* text :
       {"File checksum errors:             3", "The errors listed cannot be corrected.",
        "   1 file is corrupt. The game might not work."})
    EXPECT_TRUE(Has(s, text)) << text << "\n" << s.text;
  ExpectGolden(s, "fsck_corrupt");
}

TEST(DiskTests, AbortAnswersEachErrorAtOnceAndReverseAbandonsTheCheck)
{
  // Unanswered, each of the three errors holds the check for three seconds.
  const int early = CHECKED + 60;
  const Shot waiting = Boot("fsys_sum", early, TO_CHECK);
  EXPECT_TRUE(Has(waiting, "Checksum error on file.")) << waiting.text;
  EXPECT_TRUE(Has(waiting, "To continue, Press ABORT")) << waiting.text;
  EXPECT_FALSE(Has(waiting, "file is corrupt")) << waiting.text;
  std::vector<std::string> aborts(40, "CROSS");
  const Shot answered = Boot("fsys_sum", early, TO_CHECK + Presses(MENU + 70, aborts));
  EXPECT_TRUE(Has(answered, "   1 file is corrupt. The game might not work.")) << answered.text;
  EXPECT_FALSE(Has(answered, "To continue, Press ABORT")) << answered.text;
  // REVERSE at that prompt gives no verdict and no wait: the menu is back at once.
  const Shot abandoned = Boot("fsys_sum", early + 30, TO_CHECK + Presses(early, {"CIRCLE"}));
  for (const char* text : {"FILESYSTEM CHECK", "To run test, Press ABORT"})
    EXPECT_TRUE(Has(abandoned, text)) << text << "\n" << abandoned.text;
  for (const char* none : {"corrupt", "cannot be corrected", "Checking file:"})
    EXPECT_FALSE(Has(abandoned, none)) << none << "\n" << abandoned.text;
}

TEST(DiskTests, AChecksumListOfTheWholeBufferIsNotLoaded)
{
  const Shot s = Boot("fsys_biglist", MENU + 120, TO_CHECK);
  EXPECT_TRUE(Has(s, "Not enough memory to hold checksum file.")) << s.text;
  EXPECT_TRUE(Has(s, "Checking file:")) << s.text;
}
} // namespace
