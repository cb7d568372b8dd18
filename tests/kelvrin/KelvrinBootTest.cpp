// KelvrinBootTest.cpp -- the off-road program booted from a disc with each game's name: it
// loads that game's archive, runs its frames on the console and shows the board's picture.
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

#include "tests/gs/gs_test_util.h"
#include "tests/support/boot_run.h"

namespace
{
namespace fs = std::filesystem;

TEST(KelvrinBoot, EachGameNameRunsItsGameOnTheConsole)
{
  for (const char* game : {"kelvrin", "kelvrint"})
  {
    SCOPED_TRACE(game);
    const fs::path shots =
        fs::temp_directory_path() / ("kelvrin-boot-" + std::to_string(getpid()) + "-" + game);
    fs::remove_all(shots);
    const bootrun::Result r = bootrun::Run(
        {.disc = "kelvrin",
         .args = std::string("-game ") + game,
         .frames = 60,
         .env = "CONSOLE_SCREENSHOTS=" + shots.string() + " CONSOLE_SCREENSHOT_EVERY=1000"});
    EXPECT_EQ(r.status, 0) << r.out;
    bootrun::ExpectInOrder(r.out, {std::string("Requested GameName:") + game + "\n",
                                   std::string("Loaded resfile:") + game + ".sr\n"});
    EXPECT_EQ(r.out.find("ASSERTION FAILED"), std::string::npos) << r.out;
    // The last frame shows the playfield: many colours, not a cleared screen.
    uint32_t w = 0, h = 0;
    std::vector<uint32_t> px;
    ASSERT_TRUE(gstest::ReadPng((shots / "last.png").string(), w, h, px));
    std::set<uint32_t> colours(px.begin(), px.end());
    EXPECT_GT(colours.size(), 40u);
    fs::remove_all(shots);
  }
}
} // namespace
