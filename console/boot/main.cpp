// main.cpp -- the `console` program: boots a disc the way the console does.
//
//   console [OPTION...] [boot] DISC [ARG...]   read DISC's SYSTEM.CNF and start its BOOT2 program
//   console --help | --version
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "console/base/settings.h"
#include "console/boot/system_cnf.h"
#include "console/ee/kernel.h"
#include "console/hw/disc.h"
#include "console/hw/gs_memory.h"

namespace
{
// Turns the command line into settings and a disc, then hands the process to the program the disc
// names. main takes the options, checks the settings and passes the remaining words to Boot, which
// opens the disc, finds the boot path in SYSTEM.CNF, prepares the state the started programs share
// and calls LoadExecPS2. Usage mistakes end with status 2 and boot failures with 1.
const char USAGE[] = "usage: console [--fullscreen] [--scale N] [boot] DISC [ARG...]\n"
                     "       console --help | --version\n";

void Usage(FILE* out)
{
  std::fprintf(
      out,
      "%s\n"
      "Boots DISC (a folder or an ISO 9660 image): reads its SYSTEM.CNF and starts the\n"
      "program its BOOT2 line names, with the given arguments.\n\n"
      "  --fullscreen   start the window full screen (CONSOLE_FULLSCREEN; F11 toggles)\n"
      "  --scale N      window of N times 640x480, N from 1 to 8 (CONSOLE_WINDOW_SCALE)\n\n"
      "Settings (environment variables):\n%s",
      USAGE, console::SettingsHelp().c_str());
}

int UsageError(const std::string& what)
{
  std::fprintf(stderr, "console: %s\n%s(console --help lists the settings)\n", what.c_str(), USAGE);
  return 2;
}

int Boot(const std::string& disc_arg, int argc, char** argv)
{
  std::error_code ec;
  // Made absolute because the path is stored in CONSOLE_DISC below, where a relative one would
  // depend on the reader's working directory.
  const std::string disc_path = std::filesystem::absolute(disc_arg, ec).string();
  std::string error;
  std::shared_ptr<console::hw::Disc> disc = console::hw::Disc::Open(disc_path, &error);
  if (!disc)
  {
    std::fprintf(stderr, "console: cannot open disc %s: %s\n", disc_arg.c_str(), error.c_str());
    return 1;
  }
  const auto cnf = disc->Find("SYSTEM.CNF");
  if (!cnf || cnf->size == 0 || cnf->size > 4096)
  {
    std::fprintf(stderr, "console: %s has no usable SYSTEM.CNF\n", disc_arg.c_str());
    return 1;
  }
  // Whole sectors are read, so the size is rounded up to 2048: 300 bytes take one sector, 4096
  // take two. The resize after the read cuts the padding off before parsing.
  std::string text((cnf->size + 2047) / 2048 * 2048, '\0');
  if (disc->ReadSectors(cnf->lsn, (cnf->size + 2047) / 2048, text.data()) != 0)
  {
    std::fprintf(stderr, "console: cannot read SYSTEM.CNF of %s\n", disc_arg.c_str());
    return 1;
  }
  text.resize(cnf->size);
  const std::string boot = console::ParseBoot2(text);
  if (boot.rfind("cdrom0:", 0) != 0 && boot.rfind("cdrom:", 0) != 0)
  {
    std::fprintf(stderr, "console: SYSTEM.CNF of %s has no \"BOOT2 = cdrom0:\\NAME;1\" line\n",
                 disc_arg.c_str());
    return 1;
  }
  console::SetSetting("CONSOLE_DISC", disc_path);
  // A run starts here: its programs count fields, frames and script sections from nothing.
  for (const char* name : {"CONSOLE_RUN_FIELDS", "CONSOLE_RUN_PROGRAMS", "CONSOLE_SCRIPT_NEXT"})
    console::ClearSetting(name);
  console::hw::SetCurrentDisc(disc);
  // Graphics memory outlives each program: one file for the whole boot.
  if (console::hw::gs::SharedMemoryFile().empty())
    return 1;
  // Coming back from this call means the program did not start.
  LoadExecPS2(boot.c_str(), argc, argv);
  std::fprintf(stderr, "console: cannot start %s from %s\n", boot.c_str(), disc_arg.c_str());
  return 1;
}
} // namespace

int main(int argc, char** argv)
{
  int i = 1;
  for (; i < argc && argv[i][0] == '-'; i++)
  {
    const std::string option = argv[i];
    if (option == "--help" || option == "-h")
    {
      Usage(stdout);
      return 0;
    }
    if (option == "--version")
    {
      std::printf("console %s\n", CONSOLE_VERSION);
      return 0;
    }
    std::string error;
    // Both 1 and -1 enter this branch; 0 falls through to the unknown-option error.
    if (const int taken = console::TakeWindowOption(argc, argv, i, error))
    {
      if (taken < 0)
        return UsageError(error);
      continue;
    }
    return UsageError("unknown option \"" + option + "\"");
  }
  // Runs after the options, so --help works despite a bad setting and --scale can replace a bad
  // CONSOLE_WINDOW_SCALE.
  console::RefuseBadSettings();
  if (i < argc && std::strcmp(argv[i], "boot") == 0)
    i++;
  if (i >= argc)
    return UsageError("no DISC given");
  // For "console --scale 2 boot game a b", i is 4 and argc 7, so two arguments are passed,
  // starting at "a".
  return Boot(argv[i], argc - i - 1, argv + i + 1);
}
