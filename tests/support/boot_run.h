// boot_run.h -- runs `console boot` for the boot tests: headless, on the virtual clock, with a
// fresh graphics memory and card folder, an optional input script, WAV file and extra
// environment; and the check that lines appear in order. The test target defines CONSOLE_BIN
// and DISCS_DIR.
#pragma once

#include <gtest/gtest.h>

#include "tests/support/run_command.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace bootrun
{
using runcmd::ExpectInOrder;
using runcmd::Result;
using runcmd::RunCommand;

// What a boot test varies.
struct Boot
{
  std::string disc;               // folder or image under DISCS_DIR
  std::string args;               // boot arguments, as shell words
  std::string script;             // input script text; empty: none
  int frames = 600;               // CONSOLE_FRAME_LIMIT
  std::string env;                // extra assignments, "VAR=value ..."
  std::string wav;                // CONSOLE_WAV path; empty: none
  std::vector<std::string> unset; // variables cleared besides CONSOLE_GS_FILE
};

// The environment every boot runs in, then the caller's unset variables and assignments
// (env takes its -u options before any assignment).
inline std::string Env(const Boot& b)
{
  std::string env = "env -u CONSOLE_GS_FILE ";
  for (const std::string& name : b.unset)
    env += "-u " + name + " ";
  env += "CONSOLE_CLOCK=virtual CONSOLE_VIDEO=headless CONSOLE_AUDIO=headless "
         "CONSOLE_FRAME_LIMIT=" +
         std::to_string(b.frames) + " ";
  if (!b.env.empty())
    env += b.env + " ";
  if (!b.wav.empty())
    env += "CONSOLE_WAV=" + b.wav + " ";
  return env;
}

// A card folder of one run's own, removed with the object: boots running side by side never
// share cards, nor leave any in the working folder.
class ScratchCards
{
public:
  ScratchCards()
  {
    static std::atomic<int> s_serial{0};
    m_path = std::filesystem::temp_directory_path() /
             ("boot-run-" + std::to_string(getpid()) + "-cards-" + std::to_string(s_serial++));
  }
  ~ScratchCards()
  {
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
  }
  ScratchCards(const ScratchCards&) = delete;
  ScratchCards& operator=(const ScratchCards&) = delete;
  // "CONSOLE_MEMCARD_DIR=... ", to append to an environment.
  std::string Assignment() const { return "CONSOLE_MEMCARD_DIR=" + m_path.string() + " "; }

private:
  std::filesystem::path m_path;
};

// A boot whose environment names no card folder gets a scratch one.
inline Result Run(const Boot& b)
{
  namespace fs = std::filesystem;
  static std::atomic<int> s_serial{0};
  std::string env = Env(b);
  fs::path script;
  if (!b.script.empty())
  {
    script = fs::temp_directory_path() /
             ("boot-run-" + std::to_string(getpid()) + "-" + std::to_string(s_serial++) + ".txt");
    std::ofstream(script) << b.script;
    env += "CONSOLE_INPUT_SCRIPT=" + script.string() + " ";
  }
  const ScratchCards cards;
  if (b.env.find("CONSOLE_MEMCARD_DIR=") == std::string::npos)
    env += cards.Assignment();
  Result r = RunCommand(env + CONSOLE_BIN + " boot " + DISCS_DIR + "/" + b.disc +
                        (b.args.empty() ? "" : " " + b.args));
  if (!script.empty())
    fs::remove(script);
  return r;
}

// An input-script press of `button` on pad 0 at `field`, released `held` fields later.
inline std::string Press(int field, const char* button, int held = 4)
{
  return std::to_string(field) + " 0 press " + button + "\n" + std::to_string(field + held) +
         " 0 release " + button + "\n";
}

// An input script's lines that take pad 0 out from the first field and plug it in at `field`.
inline std::string PlugLate(int field)
{
  return "0 0 unplug\n" + std::to_string(field) + " 0 plug\n";
}

// The screenshot of `program`'s latest field in [from, to] among a run's PNG frames
// ("NN-program-FIELD.png"); an empty path when there is none.
inline std::filesystem::path ShotBetween(const std::filesystem::path& dir,
                                         const std::string& program, int from, int to)
{
  std::filesystem::path best;
  int bestField = -1;
  for (const auto& e : std::filesystem::directory_iterator(dir))
  {
    const std::string name = e.path().stem().string();
    const size_t dash = name.rfind('-');
    if (dash == std::string::npos || name.find(program) == std::string::npos)
      continue;
    const int field = std::atoi(name.c_str() + dash + 1);
    if (field >= from && field <= to && field > bestField)
    {
      bestField = field;
      best = e.path();
    }
  }
  return best;
}

// The loudest left sample between two times (seconds) of a 48 kHz stereo 16-bit WAV file's
// bytes; -1 without a data chunk.
inline int LoudestLeft(const std::string& wav, double from, double to)
{
  const size_t data = wav.find("data");
  if (data == std::string::npos)
    return -1;
  int loudest = 0;
  for (size_t i = static_cast<size_t>(from * 48000); i < static_cast<size_t>(to * 48000); i++)
  {
    const size_t at = data + 8 + 4 * i;
    if (at + 2 > wav.size())
      break;
    const auto s = static_cast<int16_t>(static_cast<uint8_t>(wav[at]) |
                                        (static_cast<uint8_t>(wav[at + 1]) << 8));
    loudest = std::max(loudest, std::abs(static_cast<int>(s)));
  }
  return loudest;
}
} // namespace bootrun
