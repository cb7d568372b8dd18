// classic_damaged_boot_test.cpp -- the demo disc's four classic boards started from the
// launcher on a damaged program archive (cut to its first 4 KB, or all zeros): each stops with a
// message naming the archive and comes back to the launcher's menu with the reason shown; none runs
// empty, none crashes.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/boot_run.h"
#include "tests/support/disc_copy.h"

namespace
{
namespace fs = std::filesystem;

using bootrun::Press;

struct Board
{
  const char* program; // the launcher's item launches cdrom0:\PROGRAM.ELF
  const char* section; // its part of the input script
  int item;            // its place in the launcher's menu
  const char* archive; // under CLASSIC/
  const char* named;   // the archive's name in the stop's message
};

TEST(ClassicDamaged, EachBoardStopsOnADamagedArchiveAndTheLauncherTakesOver)
{
  const Board boards[] = {
      {"PLOVZEK", "plovzek", 4, "PLOV.SR", "plov.sr"},
      {"SCORVALE", "scorvale", 5, "SCORVALE.SR", "scorvale.sr"},
      {"TARNVELO", "tarnvelo", 6, "TARN.SR", "tarn.sr"},
      {"KELVRIN", "kelvrin", 7, "KELVRIN.SR", "kelvrin.sr"},
  };
  struct Damage
  {
    const char* what;
    bool zero; // all zeros, else cut to its first 4 KB (the programs' entries cut or gone)
  };
  const Damage damages[] = {{"cut to 4 KB", false}, {"all zeros", true}};
  for (const Board& b : boards)
    for (const Damage& d : damages)
    {
      SCOPED_TRACE(std::string(b.program) + ", " + b.archive + " " + d.what);
      const bootrun::DiscCopy disc("demo");
      const std::string file = std::string("CLASSIC/") + b.archive;
      if (d.zero)
        disc.Zero(file);
      else
        disc.Cut(file, 4096);
      // The launcher's item, then the game's front end: START on its title (the game loads).
      std::string script = "[hub]\n";
      for (int i = 0; i < b.item; ++i)
        script += Press(20 + 12 * i, "DOWN", 6);
      script += Press(30 + 12 * b.item, "CROSS", 6) + "[" + b.section + "]\n" + Press(95, "START") +
                Press(200, "START");
      const bootrun::Result r =
          bootrun::Run({.disc = disc.Name(),
                        .script = script,
                        .frames = 500,
                        .unset = {"CONSOLE_WAV", "CONSOLE_RUN_FIELDS", "CONSOLE_RUN_PROGRAMS",
                                  "CONSOLE_INPUT_SCRIPT", "CONSOLE_RETURN_PROGRAM"}});
      ASSERT_TRUE(WIFEXITED(r.status)) << r.out;
      EXPECT_EQ(WEXITSTATUS(r.status), 0) << r.out;
      bootrun::ExpectInOrder(r.out, {std::string("launch: cdrom0:\\") + b.program + ".ELF",
                                     "stopped:", "hub: The game stopped:", "hub: menu ready"});
      const size_t stop = r.out.find("stopped:");
      const std::string reason =
          stop == std::string::npos ? "" : r.out.substr(stop, r.out.find('\n', stop) - stop);
      EXPECT_NE(reason.find(b.named), std::string::npos) << reason << "\n" << r.out;
      EXPECT_EQ(r.out.find("AddressSanitizer"), std::string::npos);
      EXPECT_EQ(r.out.find("runtime error"), std::string::npos);
    }
}
} // namespace
