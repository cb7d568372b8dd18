// physdata_fuzz.cpp -- fuzz target over the entries of a physics data file: the input's first
// four bytes are the entry count, the rest the entries, parsed with the input's size as the
// bound. Afterwards no record's names, sound calls or counter may have changed beyond what the
// entries can do: the names still point at their buffers, and no record counts more changes
// than there were entries.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "boat/engine/obsys.h"
#include "boat/sim/physdata.h"
#include "tests/boat/support/game_standin.h"
#include "tests/support/boat/flow_fakes.h"
#include "tests/support/fuzz_seeds.h"

namespace
{
PhysData g_names[PHYSDATA_RECORDS];

void Put(std::vector<uint8_t>* out, const char* text)
{
  out->insert(out->end(), text, text + std::strlen(text) + 1);
}

void PutFloat(std::vector<uint8_t>* out, const char* keyword, float v)
{
  Put(out, keyword);
  out->push_back(1);
  uint8_t bits[4];
  std::memcpy(bits, &v, 4);
  out->insert(out->end(), bits, bits + 4);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(
      [&]
      {
        std::vector<uint8_t> seed = {4, 0, 0, 0};
        Put(&seed, "SELECT_BOAT");
        seed.push_back(0);
        Put(&seed, "Der Izuriv");
        PutFloat(&seed, "MASS", 12000);
        PutFloat(&seed, "lift", 0.5f);
        PutFloat(&seed, "NOT_A_KEYWORD", 1);
        fuzz_seeds::Write("plain", seed);
        std::vector<uint8_t> other = {3, 0, 0, 0};
        Put(&other, "SELECT_BOAT");
        other.push_back(0);
        Put(&other, "Chaser1");
        Put(&other, "KEEL_FORCE");
        other.push_back(0);
        Put(&other, "text");
        Put(&other, "MASS");
        other.push_back(9);
        fuzz_seeds::Write("errors", other);
      });
  boat_fakes::Init(1u << 20);
  boat_game::Reset();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  physdata_Init();
  std::memcpy(static_cast<void*>(g_names), physdata_Table, sizeof(g_names));
  uint32_t count = 0;
  for (size_t k = 0; k < 4 && k < size; ++k)
    count |= static_cast<uint32_t>(data[k]) << (8 * k);
  const size_t skip = size < 4 ? size : 4;
  // A copy of exactly the input's bytes, so reading past the bound is caught.
  std::vector<uint8_t> entries(data + skip, data + size);
  physdata_ParseFile(entries.data(), count, "PBBCUTTHUP0", static_cast<uint32_t>(entries.size()));
  for (int i = 0; i < physdata_Count; ++i)
  {
    const PhysData& r = physdata_Table[i];
    if (std::memcmp(&r, &g_names[i], 40 - 4) != 0 || r.changeCount < 0 ||
        static_cast<uint32_t>(r.changeCount) > count)
      std::abort();
  }
  return 0;
}
