// sim_fuzz.h -- what the simulation's fuzz targets share: an input turned into a data object's
// record stream over a field table, and a world of such objects opened from memory
// (tests/truck/engine/fuzz_files) with the engine started over it.
//
// The input is a run of items: a byte whose low two bits 0 start a record ("NO_KEY"), else the
// next byte picks a field of the table; with bit 7 set the item takes the kind after the
// field's (a mismatch); then the field's values as four input bytes each, or a string of up to
// seven bytes: the reader copies strings whole, so they stay within the shortest field. The
// stream is cut where the input ends, or a few bytes earlier, and padded to whole words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/ee/heap.h"
#include "console/ee/memory.h"
#include "tests/support/truck/truck_log.h"
#include "tests/support/truck/truck_main.h"
#include "tests/truck/engine/fuzz_files.h"
#include "tools/mktruckdata/truck_world.h"
#include "truck/engine/r2.h"
#include "truck/engine/record.h"
#include "truck/engine/sys.h"

namespace sim_fuzz
{
inline std::vector<uint8_t> Stream(const uint8_t* data, size_t size, const RecordField* table)
{
  int fields = 0;
  while (table[fields].name[0])
    ++fields;
  static const int VALUES[7] = {0, 1, 1, 2, 3, 9, 16};
  std::vector<uint8_t> items;
  uint32_t count = 0;
  size_t at = 0;
  auto token = [&items](const char* s) { items.insert(items.end(), s, s + std::strlen(s) + 1); };
  while (at + 1 < size)
  {
    const uint8_t op = data[at++];
    ++count;
    if ((op & 3) == 0)
    {
      token("BEGIN_RECORD");
      items.push_back(0);
      token("NO_KEY");
      continue;
    }
    const RecordField& f = table[data[at++] % fields];
    const uint8_t kind = (op & 0x80) ? static_cast<uint8_t>((f.kind + 1) % 7) : f.kind;
    token(f.name);
    items.push_back(kind);
    if (kind == 0)
    {
      const size_t n = at < size ? data[at] % 8 : 0;
      for (size_t i = 1; i <= n && at + i < size; ++i)
        items.push_back(data[at + i] ? data[at + i] : 'a');
      items.push_back(0);
      at += n + 1;
    }
    else
    {
      const size_t n = 4u * VALUES[kind];
      for (size_t i = 0; i < n; ++i)
        items.push_back(at + i < size ? data[at + i] : 0);
      at += n;
    }
  }
  std::vector<uint8_t> object(8, 0);
  std::memcpy(&object[4], &count, 4);
  object.insert(object.end(), items.begin(), items.end());
  // An item cut off by the input's end, then whole words as world-file objects are.
  size_t keep = object.size();
  if (size > 0 && (data[0] & 0x40) && keep > 16)
    keep -= data[size - 1] % 8;
  std::vector<uint8_t> out(object.begin(), object.begin() + static_cast<std::ptrdiff_t>(keep));
  while (out.size() % 4)
    out.push_back(0);
  return out;
}

// The engine started over a world of these objects (and these further files, the textures'
// pictures), "gd3.r2" opened.
inline void Open(const std::vector<truckworld::Entry>& entries,
                 std::vector<mkgdf::Input> files = {})
{
  std::string error;
  if (!truckworld::Files(entries, &files, &error))
  {
    std::fprintf(stderr, "sim_fuzz: %s\n", error.c_str());
    std::abort();
  }
  fuzz_files::Clear();
  for (mkgdf::Input& f : files)
    fuzz_files::Put(f.name, std::move(f.bytes));
  static uint8_t* heap = nullptr;
  constexpr uint32_t HEAP = 4u << 20;
  if (!heap)
  {
    console::ee::InitMemory();
    console::ee::InitHeap();
    heap = static_cast<uint8_t*>(console::ee::HeapAllocAligned(64, HEAP));
  }
  truck_support::InitMeshMemory();
  const truck_support::MainBlocks blocks = truck_support::AllocateMainBlocks(64, 64);
  sys_Shutdown();
  if (!sys_Init(heap, HEAP, blocks.samples, blocks.sampleBytes) || r2_Open("gd3.r2") != 0)
  {
    std::fprintf(stderr, "sim_fuzz: the world did not open: %s\n",
                 truck_support::TakeDebugLog().c_str());
    std::abort();
  }
  truck_support::TakeDebugLog();
  truck_support::TakeCalls();
}
} // namespace sim_fuzz
