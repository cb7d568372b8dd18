// attract_content.h -- the boat racer's attract scripts for its data image, the same bytes on
// every build: six demo-race scripts ("D2WDEMOSRH0" ... "D3WDEMOSRH1") that cut between boat
// shots, show the view button and end on the stage track's high-score table, and the credits
// roll's fly-through ("DWWCREDSRH0") that starts the roll.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/mkr2/r2_builder.h"

namespace zelvoattract
{
struct Line
{
  const char* keyword;
  float delay;
  std::vector<float> params;
};

// A script object's bytes: u16 line count, an unread u16, then each line (line number, delay,
// 12 keyword bytes, parameter count, parameters).
r2build::Bytes ScriptBytes(const std::vector<Line>& lines);
// Script index 0..6's lines.
std::vector<Line> ScriptLines(int index);
// The seven script objects.
std::vector<r2build::Entry> Entries();
} // namespace zelvoattract
