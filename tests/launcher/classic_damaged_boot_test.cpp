// classic_damaged_boot_test.cpp -- the demo disc's four classic boards started from the
// launcher on a damaged program archive (cut to its first 4 KB, or all zeros): each stops with a
// message naming the archive and comes back to the launcher's menu with the reason shown; none runs
// empty, none crashes. And each started over a damaged classic save: the launcher sets it aside,
// and the game starts on its defaults with the notice.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "tests/support/boot_run.h"
#include "tests/support/classic_save.h"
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

const Board BOARDS[] = {
    {"PLOVZEK", "plovzek", 4, "PLOV.SR", "plov.sr"},
    {"SCORVALE", "scorvale", 5, "SCORVALE.SR", "scorvale.sr"},
    {"TARNVELO", "tarnvelo", 6, "TARN.SR", "tarn.sr"},
    {"KELVRIN", "kelvrin", 7, "KELVRIN.SR", "kelvrin.sr"},
};

// The launcher's input script: down to the board's item, CROSS.
std::string LaunchScript(const Board& b)
{
  std::string script = "[hub]\n";
  for (int i = 0; i < b.item; ++i)
    script += Press(20 + 12 * i, "DOWN", 6);
  return script + Press(30 + 12 * b.item, "CROSS", 6);
}

TEST(ClassicDamaged, EachBoardStopsOnADamagedArchiveAndTheLauncherTakesOver)
{
  struct Damage
  {
    const char* what;
    bool zero; // all zeros, else cut to its first 4 KB (the programs' entries cut or gone)
  };
  const Damage damages[] = {{"cut to 4 KB", false}, {"all zeros", true}};
  // The boards boot side by side, so that the table ends within a minute on a loaded machine.
  std::vector<std::future<void>> boots;
  for (const Board& b : BOARDS)
    boots.push_back(std::async(
        std::launch::async,
        [&damages, &b]
        {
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
            const std::string script = LaunchScript(b) + "[" + b.section + "]\n" +
                                       Press(95, "START") + Press(200, "START");
            const bootrun::Result r =
                bootrun::Run({.disc = disc.Name(),
                              .script = script,
                              .frames = 500,
                              .unset = {"CONSOLE_WAV", "CONSOLE_RUN_FIELDS", "CONSOLE_RUN_PROGRAMS",
                                        "CONSOLE_INPUT_SCRIPT", "CONSOLE_RETURN_PROGRAM"}});
            ASSERT_TRUE(WIFEXITED(r.status)) << r.out;
            EXPECT_EQ(WEXITSTATUS(r.status), 0) << r.out;
            bootrun::ExpectInOrder(r.out,
                                   {std::string("launch: cdrom0:\\") + b.program + ".ELF",
                                    "stopped:", "hub: The game stopped:", "hub: menu ready"});
            const size_t stop = r.out.find("stopped:");
            const std::string reason =
                stop == std::string::npos ? "" : r.out.substr(stop, r.out.find('\n', stop) - stop);
            EXPECT_NE(reason.find(b.named), std::string::npos) << reason << "\n" << r.out;
            EXPECT_EQ(r.out.find("AddressSanitizer"), std::string::npos);
            EXPECT_EQ(r.out.find("runtime error"), std::string::npos);
          }
        }));
  for (std::future<void>& boot : boots)
    boot.get();
}

// A classic save of random bytes, sealed and passed on, stopped every classic game at every
// start: the launcher keeps it as "qtgames.bad" and hands the game an unsealed block instead.
TEST(ClassicDamaged, EachBoardStartsOnDefaultsOverADamagedSave)
{
  namespace fs = std::filesystem;
  std::mt19937 random(77);
  std::string damaged(classicsave::FILE_SIZE, '\0');
  for (char& c : damaged)
    c = static_cast<char>(random());
  const auto bytes = [](const fs::path& p)
  {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  for (const Board& b : BOARDS)
  {
    SCOPED_TRACE(b.program);
    const fs::path cards =
        fs::temp_directory_path() / ("classic-damaged-" + std::to_string(getpid()) + "-cards");
    const fs::path title = cards / "slot1" / "BASLUS-37580";
    fs::remove_all(cards);
    fs::create_directories(title);
    std::ofstream(title / "qtgames.sav", std::ios::binary) << damaged;
    const bootrun::Result r =
        bootrun::Run({.disc = "demo",
                      // CROSS takes the notice away.
                      .script = LaunchScript(b) + "[" + b.section + "]\n" + Press(60, "CROSS"),
                      .frames = 300,
                      .env = "CONSOLE_MEMCARD_DIR=" + cards.string(),
                      .unset = {"CONSOLE_WAV", "CONSOLE_RUN_FIELDS", "CONSOLE_RUN_PROGRAMS",
                                "CONSOLE_INPUT_SCRIPT", "CONSOLE_RETURN_PROGRAM"}});
    ASSERT_TRUE(WIFEXITED(r.status)) << r.out;
    bootrun::ExpectInOrder(
        r.out,
        {std::string("launch: cdrom0:\\") + b.program + ".ELF",
         "The classic games' save \"qtgames.sav\" is damaged: set aside as \"qtgames.bad\"",
         "cross-launch block not valid: settings and scores lost", "COMPLETED INITIALIZATION"});
    EXPECT_EQ(r.out.find("Bad controller setup number"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("stopped:"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("AddressSanitizer"), std::string::npos);
    EXPECT_EQ(r.out.find("runtime error"), std::string::npos);
    EXPECT_EQ(bytes(title / "qtgames.bad"), damaged) << "the damaged save is kept as it was";
    fs::remove_all(cards);
  }
}
} // namespace
