// cab_shot.h -- an arcade image run under `board` (tests/support/board_run.h) with its last
// picture read back, and its text layer from it, for the suites that check screens.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/board_run.h"
#include "tests/support/cab_text.h"
#include "tests/support/golden.h"

namespace cabshot
{
struct Shot
{
  boardrun::Result run;
  uint32_t w = 0, h = 0;
  std::vector<uint32_t> pixels;
  std::string text;
};

// Runs `r` with its pictures in `shots` (made afresh, removed afterwards).
inline Shot Take(boardrun::Run r, const std::filesystem::path& shots)
{
  std::filesystem::remove_all(shots);
  r.env = "CONSOLE_SCREENSHOTS=" + shots.string() + " " + r.env;
  Shot s;
  s.run = boardrun::Start(r);
  EXPECT_TRUE(golden::ReadPng((shots / "last.png").string(), s.w, s.h, s.pixels)) << s.run.out;
  s.text = cabtext::Screen(s.pixels, s.w, s.h);
  std::filesystem::remove_all(shots);
  return s;
}

// Blanks the text rows holding `text`: values that move with the code's layout.
inline void Blank(Shot& s, const std::string& text)
{
  const std::vector<std::string> rows = cabtext::Rows(s.pixels, s.w, s.h);
  for (size_t r = 0; r < rows.size(); r++)
    if (rows[r].find(text) != std::string::npos)
      for (uint32_t y = uint32_t(8 * r); y < 8 * r + 8; y++)
        for (uint32_t x = 0; x < s.w; x++)
          s.pixels[size_t(y) * s.w + x] = 0xFF000000;
}

inline bool Has(const Shot& s, const std::string& text)
{
  return s.text.find(text) != std::string::npos;
}

// Input-script lines: a press held for four retraces (the debouncer wants two that agree), and
// presses one after another, eight retraces apart, from `frame`.
inline std::string Press(int frame, const std::string& button, int port = 0)
{
  return std::to_string(frame) + " " + std::to_string(port) + " press " + button + "\n" +
         std::to_string(frame + 4) + " " + std::to_string(port) + " release " + button + "\n";
}
inline std::string Presses(int frame, const std::vector<std::string>& buttons)
{
  std::string s;
  for (const std::string& b : buttons)
  {
    s += Press(frame, b);
    frame += 8;
  }
  return s;
}
} // namespace cabshot
