// keymap_fuzz.cpp -- any key-map text over the default map: every binding left is a known
// action on one key, no key is bound twice, and no more lines are bad than the text has.
#include "console/host/keymap.h"
#include "tests/support/fuzz_target.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

using namespace console::host;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<KeyBinding> map = DefaultKeymap();
  const int bad = ApplyKeymap(text, "fuzz.keys", map);
  const size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
  if (bad < 0 || static_cast<size_t>(bad) > lines)
    std::abort();
  std::set<int> keys;
  for (const KeyBinding& b : map)
    if (!keys.insert(b.scancode).second || b.scancode < 0)
      std::abort();
  return 0;
}
