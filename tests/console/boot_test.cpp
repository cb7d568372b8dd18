// boot_test.cpp -- booting the probe disc: thread and vertical blanks, program switch with
// arguments and graphics memory, from a folder disc and an ISO image; bad discs and paths.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <string>

#include "tests/support/boot_run.h"

namespace
{
namespace fs = std::filesystem;

using CommandResult = bootrun::Result;

// Runs a shell command with a fresh graphics-memory file and card folder, on the virtual clock.
CommandResult RunCommand(const std::string& cmd)
{
  // A named local, so that it lives until the command has finished; a temporary inside the
  // expression below would not make that plain. Its assignment has to stand before cmd, because
  // the shell passes on only variables set ahead of the program's name.
  const bootrun::ScratchCards cards;
  return bootrun::RunCommand(bootrun::Env({}) + cards.Assignment() + cmd);
}

// Both paths are macros that the build has to define.
const std::string s_console = CONSOLE_BIN;
const std::string s_discs = DISCS_DIR;

// Looks for pieces of the output, so other lines may stand between them. Together they follow the
// whole chain: probe1 starts, is woken by vertical blanks and switches to probe2, which reports
// its arguments and its picture.
void ExpectProbeRun(const CommandResult& r)
{
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("probe1: started as cdrom0:\\PROBE1.ELF;1"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("probe1: woken 10 times by vertical blanks, field 10"), std::string::npos)
      << r.out;
  // One search string over five lines, so they must come in this order with nothing between them.
  // The argument with a space and the empty one would show up any splitting, joining or dropping
  // on the way; argc counts the program's own path too.
  EXPECT_NE(r.out.find("probe2: argc=4\n"
                       "probe2: argv[0]=\"cdrom0:\\PROBE2.ELF;1\"\n"
                       "probe2: argv[1]=\"-alpha\"\n"
                       "probe2: argv[2]=\"beta gamma\"\n"
                       "probe2: argv[3]=\"\"\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("probe2: pattern ok (0 bad pixels)"), std::string::npos) << r.out;
}
} // namespace

TEST(Boot, FolderDisc)
{
  ExpectProbeRun(RunCommand(s_console + " boot " + s_discs + "/probe"));
}

TEST(Boot, IsoImage)
{
  // The image is optional at build time, so its absence skips the test instead of failing it.
  if (!fs::exists(s_discs + "/probe.iso"))
    GTEST_SKIP() << "no ISO image (xorriso missing at build time)";
  ExpectProbeRun(RunCommand(s_console + " boot " + s_discs + "/probe.iso"));
}

TEST(Boot, MissingProgramIsReportedToTheCaller)
{
  // What follows the disc is handed to the booted program. The failed start returns -1 to probe1,
  // which carries on and still starts probe2, as the second check shows.
  const CommandResult r = RunCommand(s_console + " boot " + s_discs + "/probe -missing");
  EXPECT_NE(r.out.find("probe1: missing program reported -1"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("probe2: pattern ok"), std::string::npos) << r.out;
}

// A program that stops goes back to the one that named itself as the place to return to, which
// learns why; the run then ends as that program ends.
TEST(Boot, StoppedProgramGoesBackToItsStarter)
{
  const CommandResult r = RunCommand(s_console + " boot " + s_discs + "/probe -stop");
  EXPECT_NE(r.out.find("probe2: argv[1]=\"-stop\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("probe1: back after a stop: probe2 was told to stop"), std::string::npos)
      << r.out;
  EXPECT_EQ(r.status, 0) << r.out;
}

TEST(Boot, BadDiscsGiveClearErrors)
{
  // The process id keeps test processes running at the same time out of each other's folders.
  const fs::path dir = fs::temp_directory_path() / ("boot-test-" + std::to_string(getpid()));
  fs::create_directories(dir / "nocnf");
  fs::create_directories(dir / "badcnf");
  // The key is BOOT, not BOOT2, and unprintable bytes follow, so the file is there but holds no
  // line that can be used.
  std::ofstream(dir / "badcnf" / "SYSTEM.CNF") << "BOOT = nothing useful\n\x01\x02";
  fs::create_directories(dir / "noprog");
  // This line is well formed; only the program it names is not on the disc, so the failure comes
  // later, at the start.
  std::ofstream(dir / "noprog" / "SYSTEM.CNF") << "BOOT2 = cdrom0:\\GONE.ELF;1\n";
  // At 40000 bytes the file reaches past byte 32768, where an ISO 9660 image has its first volume
  // descriptor, so it fails on its contents and not for being too short.
  std::ofstream(dir / "bad.iso") << std::string(40000, 'x');
  struct Case
  {
    std::string disc, message;
  } cases[] = {
      {(dir / "nocnf").string(), "has no usable SYSTEM.CNF"},
      {(dir / "badcnf").string(), "has no \"BOOT2 = cdrom0:\\NAME;1\" line"},
      {(dir / "noprog").string(), "cannot start cdrom0:\\GONE.ELF;1"},
      {(dir / "bad.iso").string(), "cannot open disc"},
      {(dir / "does-not-exist").string(), "cannot open disc"},
  };
  for (const Case& c : cases)
  {
    const CommandResult r = RunCommand(s_console + " boot " + c.disc);
    EXPECT_NE(r.status, 0) << c.disc;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.disc << ": " << r.out;
  }
  fs::remove_all(dir);
}

TEST(Boot, CommandLineAsPcUsersExpectIt)
{
  // The disc alone boots it, as `boot DISC` does; options go before the disc.
  ExpectProbeRun(RunCommand(s_console + " " + s_discs + "/probe"));
  // The 2 has to be taken as the value of --scale, or it would be read as the command or the disc.
  ExpectProbeRun(RunCommand(s_console + " --fullscreen --scale 2 boot " + s_discs + "/probe"));
  const CommandResult version = RunCommand(s_console + " --version");
  EXPECT_EQ(version.status, 0);
  // Searching backwards from position 0 can match only at the start, so this tests a prefix.
  EXPECT_EQ(version.out.rfind("console ", 0), 0u) << version.out;
  struct Case
  {
    std::string args, message;
  } cases[] = {
      {"--fulscreen " + s_discs + "/probe", "console: unknown option \"--fulscreen\""},
      {"", "console: no DISC given"},
      {"boot", "console: no DISC given"},
      {"--scale 0 " + s_discs + "/probe", "--scale needs a whole number from 1 to 8, not \"0\""},
      {"--scale 2x " + s_discs + "/probe", "not \"2x\""},
      {"--scale", "--scale needs a whole number from 1 to 8"},
  };
  for (const Case& c : cases)
  {
    const CommandResult r = RunCommand(s_console + " " + c.args);
    // The status is the raw wait status, so the exit code has to be unpacked. Demanding exactly 2
    // keeps a refused command line apart from a crash or a failed boot.
    EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 2) << c.args << ": " << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.args << ": " << r.out;
    EXPECT_NE(r.out.find("usage: console"), std::string::npos) << c.args;
    EXPECT_EQ(r.out.find("probe1:"), std::string::npos) << c.args << ": nothing booted";
  }
}
