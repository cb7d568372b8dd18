// board_fuzz_map.cpp -- any map text (BOARD_MAP's file) over the default pad map: every binding
// left is a control of the cabinet on port 0 or 1 and one pad button, no more lines are bad than
// the text has, and the text read again over its own result gives the same map.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "board/devices/controls.h"
#include "tests/support/fuzz_seeds.h"

using board::Binding;
using board::Control;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(
      []
      {
        const std::string map = "# a wheel on the second pad\nSTEER_LEFT 1 LEFT\n"
                                "steer_right 1 right\nGAS 1 R2 # pedal\nBRAKE 1 L2\n"
                                "COIN1 0 SELECT\nDIAG15 0 L3\nWARP 0 UP\nVIEW1 2 UP\n";
        fuzz_seeds::Write("map", map.data(), map.size());
      });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<Binding> map = board::DefaultBoardMap();
  const int bad = board::ApplyBoardMap(text, "fuzz.map", map);
  const size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
  if (bad < 0 || static_cast<size_t>(bad) > lines)
    std::abort();
  for (const Binding& b : map)
    if (b.port > 1 || !std::has_single_bit(b.button) || b.control >= Control::Count)
      std::abort();
  // The same file read again over its own result changes nothing: a control it names has only
  // the file's buttons, whatever it had before.
  std::vector<Binding> again = map;
  if (board::ApplyBoardMap(text, "fuzz.map", again) != bad)
    std::abort();
  const auto key = [](const Binding& b)
  { return uint32_t(b.control) << 24 | uint32_t(b.port) << 16 | b.button; };
  const auto order = [&](const Binding& a, const Binding& b) { return key(a) < key(b); };
  std::sort(map.begin(), map.end(), order);
  std::sort(again.begin(), again.end(), order);
  if (!std::equal(map.begin(), map.end(), again.begin(), again.end(),
                  [&](const Binding& a, const Binding& b) { return key(a) == key(b); }))
    std::abort();
  return 0;
}
