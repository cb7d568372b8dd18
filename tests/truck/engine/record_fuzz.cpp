// record_fuzz.cpp -- fuzz target over record streams: the input's first word is the item
// count, the rest the items; parsed with a keyed table and without one into destinations with
// room for any string the input holds. The parse must stay inside the input.
#include <cstdint>
#include <cstring>
#include <vector>

#include "tools/mkrecord/record_text.h"
#include "tests/support/fuzz_seeds.h"
#include "truck/engine/record.h"

namespace
{
std::vector<uint8_t> g_records;
size_t g_stride = 0;

void* Next(void* d)
{
  uint8_t* next = static_cast<uint8_t*>(d) + g_stride;
  return next < g_records.data() + g_records.size() ? next : nullptr;
}

void WriteSeeds()
{
  const char* texts[] = {"BEGIN_RECORD NO_KEY\nVALUE one 70000\nVEC vec3 1 -1 2\n"
                         "BEGIN_RECORD NO_KEY\nTEXT str two words\nM mtx4 1 2 3 4 5 6 7 8 9 "
                         "10 11 12 13 14 15 16\n",
                         "BEGIN_RECORD B\nNAME str B\nVALUE one 1.5\nBEGIN_RECORD A\n"
                         "NAME str A\nPAIR two 1 2\n"};
  int i = 0;
  for (const char* t : texts)
  {
    std::string error;
    const mkrecord::Bytes b = mkrecord::Parse(t, &error);
    fuzz_seeds::Write("stream" + std::to_string(i++), b.data() + 4, b.size() - 4);
  }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size < 4)
    return 0;
  int32_t count;
  std::memcpy(&count, data, 4);
  // Exactly the input's bytes, so that a read past them is caught.
  const std::vector<uint8_t> items(data + 4, data + size);
  const RecordField table[] = {{"NAME", 0, RECORD_KEY_FLAG, 16, 0},
                               {"VALUE", 1, 1, {}, 16},
                               {"VEC", 4, 2, {}, 20},
                               {"PAIR", 3, 3, {}, 28},
                               {"TEXT", 0, 0, 32, 32},
                               {}};
  g_stride = 64 + items.size();
  g_records.assign(4 * g_stride, 0);
  const uint8_t* end = items.data() + items.size();
  record_Parse(items.data(), end, count % 4096, table, g_records.data(), Next);
  g_records.assign(4 * g_stride, 0);
  record_Parse(items.data(), end, count % 4096, table, g_records.data(), nullptr);
  record_Parse(items.data(), end, count % 4096, nullptr, nullptr, nullptr);
  return 0;
}
