// board_run.h -- runs an image under the `board` program for the tests: headless, on the
// virtual clock, with an optional input script, battery RAM file and extra environment. The
// test target defines BOARD_BIN.
#pragma once

#include <gtest/gtest.h>

#include "tests/support/run_command.h"

#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace boardrun
{
using runcmd::ExpectInOrder;
using runcmd::Result;
using runcmd::RunCommand;

// What a board run varies.
struct Run
{
  std::string image;  // the image's host build
  std::string disk;   // DISK argument; empty: none
  std::string script; // input script text; empty: none
  int retraces = 600; // CONSOLE_FRAME_LIMIT
  std::string env;    // extra assignments, "VAR=value ..."
};

inline Result Start(const Run& r)
{
  namespace fs = std::filesystem;
  static std::atomic<int> s_serial{0};
  std::string env = "env -u BOARD_RAM_FD -u BOARD_BRAM_FD -u BOARD_ERROR_EPC -u BOARD_TRACE "
                    "-u BOARD_FAULTS -u BOARD_BRAM CONSOLE_CLOCK=virtual CONSOLE_VIDEO=headless "
                    "CONSOLE_AUDIO=headless CONSOLE_FRAME_LIMIT=" +
                    std::to_string(r.retraces) + " ";
  fs::path script;
  if (!r.script.empty())
  {
    script = fs::temp_directory_path() /
             ("board-run-" + std::to_string(getpid()) + "-" + std::to_string(s_serial++) + ".txt");
    std::ofstream(script) << r.script;
    env += "CONSOLE_INPUT_SCRIPT=" + script.string() + " ";
  }
  if (!r.env.empty())
    env += r.env + " ";
  Result result =
      RunCommand(env + BOARD_BIN + " " + r.image + (r.disk.empty() ? "" : " " + r.disk));
  if (!script.empty())
    fs::remove(script);
  return result;
}
} // namespace boardrun
