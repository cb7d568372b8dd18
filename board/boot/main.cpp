// main.cpp -- the `board` program: makes the arcade board's memories and starts an image on
// it.
//
//   board [--fullscreen] [--scale N] IMAGE [DISK]   run IMAGE, the image's host build
//   board [...] --target IMAGE [DISK]               run IMAGE, the board's own, on its processor
//   board --help | --version
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "board/boot/target.h"
#include "board/bus/ram.h"
#include "board/ide/ide_drive.h"
#include "board/host/board_settings.h"
#include "board/uart/uart.h"
#include "console/base/settings.h"

namespace
{
const char USAGE[] = "usage: board [--fullscreen] [--scale N] [--target] IMAGE [DISK]\n"
                     "       board --help | --version\n";

// The console's settings a board run uses.
const char* const CONSOLE_SETTINGS[] = {
    "CONSOLE_VIDEO",        "CONSOLE_AUDIO",        "CONSOLE_CLOCK",
    "CONSOLE_FRAME_LIMIT",  "CONSOLE_SCREENSHOTS",  "CONSOLE_SCREENSHOT_EVERY",
    "CONSOLE_WAV",          "CONSOLE_INPUT_SCRIPT", "CONSOLE_FULLSCREEN",
    "CONSOLE_WINDOW_SCALE", "CONSOLE_KEYMAP"};

void Usage()
{
  std::string settings;
  for (const char* name : CONSOLE_SETTINGS)
  {
    // The setting itself, not the others its name begins.
    const std::string lines = console::SettingsHelp(name);
    settings += lines.substr(0, lines.find('\n') + 1);
  }
  settings += console::SettingsHelp("BOARD_");
  std::printf("%s\n"
              "Runs IMAGE, the arcade image's host build, on the arcade board: 8 MB of RAM, its\n"
              "battery RAM and devices, with DISK as its hard disk. A reset starts IMAGE again on\n"
              "the same RAM.\n\n"
              "  --fullscreen   start the window full screen (CONSOLE_FULLSCREEN; F11 toggles)\n"
              "  --scale N      window of N times 640x480, N from 1 to 8 (CONSOLE_WINDOW_SCALE)\n"
              "  --target       IMAGE is the board's own (cabinet.bin): boot it on the board's\n"
              "                 processor from the reset vector, with IMAGE in the boot ROM and\n"
              "                 the flash\n\n"
              "Settings (environment variables):\n%s",
              USAGE, settings.c_str());
}

int UsageError(const std::string& what)
{
  std::fprintf(stderr, "board: %s\n%s(board --help lists the settings)\n", what.c_str(), USAGE);
  return 2;
}

// The board's own image (its boot ROM format: the magic at offset 8) cannot run here.
bool IsTargetImage(const char* path)
{
  const int fd = open(path, O_RDONLY);
  if (fd < 0)
    return false;
  uint8_t head[12] = {};
  const bool whole = read(fd, head, sizeof head) == sizeof head;
  close(fd);
  const uint32_t magic = uint32_t(head[8]) | uint32_t(head[9]) << 8 | uint32_t(head[10]) << 16 |
                         uint32_t(head[11]) << 24;
  return whole && magic == 0xFEEDFACE;
}

int Run(const char* image, const char* disk, bool target)
{
  if (target != IsTargetImage(image))
  {
    std::fprintf(stderr,
                 target ? "board: %s is not the board's own image (0xFEEDFACE at offset 8)\n"
                        : "board: %s is the board's own image (0xFEEDFACE at offset 8): run it "
                          "with --target\n",
                 image);
    return 2;
  }
  if (!target && access(image, X_OK) != 0)
  {
    std::fprintf(stderr, "board: cannot run %s: %s\n", image, std::strerror(errno));
    return 2;
  }
  std::string error;
  console::ClearSetting("BOARD_DISK");
  if (disk)
  {
    uint64_t sectors = 0;
    const int fd = board::OpenDiskImage(disk, sectors, error);
    if (fd < 0)
    {
      std::fprintf(stderr, "board: %s\n", error.c_str());
      return 2;
    }
    close(fd);
    console::SetSetting("BOARD_DISK", disk);
  }
  const int bram = board::OpenBramFd(error);
  if (bram < 0)
  {
    std::fprintf(stderr, "board: %s\n", error.c_str());
    return 2;
  }
  const int ram = board::CreateRamFd();
  if (ram < 0)
  {
    std::fprintf(stderr, "board: cannot make the board's RAM\n");
    return 1;
  }
  // The serial port's terminal and output outlive the image's resets.
  console::ClearSetting("BOARD_UART_FD");
  console::ClearSetting("BOARD_UART_OUT_FD");
  if (console::GetSetting("BOARD_UART") == "pty")
  {
    std::string name;
    const int pty = board::OpenUartPty(name);
    if (pty < 0)
    {
      std::fprintf(stderr, "board: %s\n", name.c_str());
      return 1;
    }
    std::fprintf(stderr, "board: serial port on %s\n", name.c_str());
    console::SetSetting("BOARD_UART_FD", std::to_string(pty));
  }
  if (const std::string out = console::GetSetting("BOARD_UART_OUT"); !out.empty())
  {
    const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
    {
      std::fprintf(stderr, "board: cannot write the serial output %s: %s\n", out.c_str(),
                   std::strerror(errno));
      return 2;
    }
    console::SetSetting("BOARD_UART_OUT_FD", std::to_string(fd));
  }
  console::SetSetting("BOARD_RAM_FD", std::to_string(ram));
  console::SetSetting("BOARD_BRAM_FD", std::to_string(bram));
  // A run starts here: its images count retraces, frames and script sections from nothing.
  for (const char* name : {"CONSOLE_RUN_FIELDS", "CONSOLE_RUN_PROGRAMS", "CONSOLE_SCRIPT_NEXT",
                           "CONSOLE_WAV_CONTINUE", "BOARD_ERROR_EPC"})
    console::ClearSetting(name);
  if (target)
    return board::RunTarget(image);
  char* argv[] = {const_cast<char*>(image), const_cast<char*>(disk), nullptr};
  execv(image, argv);
  std::fprintf(stderr, "board: cannot start %s: %s\n", image, std::strerror(errno));
  return 1;
}
} // namespace

int main(int argc, char** argv)
{
  board::RegisterBoardSettings();
  int i = 1;
  bool target = false;
  for (; i < argc && argv[i][0] == '-'; i++)
  {
    const std::string option = argv[i];
    if (option == "--target")
    {
      target = true;
      continue;
    }
    if (option == "--help" || option == "-h")
    {
      Usage();
      return 0;
    }
    if (option == "--version")
    {
      std::printf("board %s\n", BOARD_VERSION);
      return 0;
    }
    std::string error;
    if (const int taken = console::TakeWindowOption(argc, argv, i, error))
    {
      if (taken < 0)
        return UsageError(error);
      continue;
    }
    return UsageError("unknown option \"" + option + "\"");
  }
  console::RefuseBadSettings("board");
  if (i >= argc)
    return UsageError("no IMAGE given");
  if (argc - i > 2)
    return UsageError("too many arguments: IMAGE [DISK]");
  return Run(argv[i], i + 1 < argc ? argv[i + 1] : nullptr, target);
}
