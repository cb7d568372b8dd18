// world_fuzz.cpp -- fuzz target over the truck racer's world file and its entries' files: the
// input is laid out as a header, a directory at 2 MB and records (counts, offsets, references
// and sizes as given, a patched name where a byte asks for one); every entry's own file is its
// record's bytes, cut where the input ends. The reader opens the file and the object system
// loads every entry, the record reader every "D" object. Nothing may be written outside the
// level heap, whose neighbours are guarded. Files come from memory here (fuzz_files.cpp), so
// a run costs no disc and no driver.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/ee/heap.h"
#include "console/ee/memory.h"
#include "tests/support/fuzz_seeds.h"
#include "tests/support/truck/truck_log.h"
#include "tests/support/truck/truck_main.h"
#include "tests/truck/engine/fuzz_files.h"
#include "tools/mktruckdata/truck_world.h"
#include "truck/engine/level.h"
#include "truck/engine/levelheap.h"
#include "truck/engine/obsys.h"
#include "truck/engine/r2.h"
#include "truck/engine/record.h"
#include "truck/engine/sys.h"

namespace
{
constexpr uint32_t HEAP = 2u << 20;
constexpr uint32_t GUARD = 4096;
constexpr uint8_t GUARD_BYTE = 0xC5;
constexpr uint32_t DIRECTORY = 0x200000;
uint8_t* g_block = nullptr;

uint32_t Get32(const uint8_t* p)
{
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

void Put32(uint8_t* p, uint32_t v)
{
  std::memcpy(p, &v, 4);
}

// Byte 0 flags (bit 0 keep the header as given, bit 1 offsets as given), byte 1 the entry
// count, then 136 header bytes when bit 0 is set, 76 bytes per entry, then the records.
void Lay(const uint8_t* data, size_t size)
{
  const uint8_t flags = size > 0 ? data[0] : 0;
  const uint32_t count = size > 1 ? data[1] % 40 : 0;
  size_t at = 2;
  std::vector<uint8_t> file(DIRECTORY + 76 * count, 0);
  std::memcpy(file.data(), R2_SIGNATURE, sizeof(R2_SIGNATURE));
  Put32(&file[20], 136);
  if (flags & 1)
  {
    const size_t n = std::min<size_t>(136, size > at ? size - at : 0);
    std::memcpy(file.data(), data + at, n);
    at += n;
  }
  Put32(&file[44], count);
  const size_t n = std::min<size_t>(76 * count, size > at ? size - at : 0);
  if (n)
    std::memcpy(&file[DIRECTORY], data + at, n);
  at += n;
  file.insert(file.end(), data + std::min(at, size), data + size);
  const uint32_t recordsAt = DIRECTORY + 76 * count;
  const uint32_t span = static_cast<uint32_t>(file.size() - recordsAt) + 1;
  fuzz_files::Clear();
  for (uint32_t i = 0; i < count; ++i)
  {
    uint8_t* e = &file[DIRECTORY + 76 * i];
    if (!(flags & 2))
    {
      Put32(e, recordsAt + ((Get32(e) % span) & ~3u));
      Put32(e + 4, (Get32(e + 4) % 8192) & ~3u);
      Put32(e + 8, Get32(e + 8) % 32);
      for (int k = 12; k < 23; ++k)
        e[k] = static_cast<uint8_t>(32 + e[k] % 64);
      // A byte of the name's spare room picks a patched entry's name now and then.
      if (e[23] < R2_PATCHED_ENTRIES)
        std::memcpy(e + 12, r2_PatchedName(e[23]), 11);
    }
    char name[12] = {};
    std::memcpy(name, e + 12, 11);
    const uint32_t offset = Get32(e);
    const uint64_t whole =
        uint64_t(Get32(e + 4)) + r2_PatchedBytes(name) + 20 + 16ull * (Get32(e + 8) % 16384);
    std::vector<uint8_t> own;
    if (offset < file.size())
      own.assign(file.begin() + offset, file.begin() + static_cast<size_t>(std::min<uint64_t>(
                                                           file.size(), offset + whole)));
    const bool texture = name[0] == 'T' || name[0] == 'M' || name[0] == 't' || name[0] == 'm';
    fuzz_files::Put(std::string(texture ? R2_TEXTURE_FOLDER : R2_PIECE_FOLDER) + name, own);
  }
  fuzz_files::Put("gd3.r2", file);
}

uint8_t* Heap()
{
  if (!g_block)
  {
    console::ee::InitMemory();
    console::ee::InitHeap();
    g_block = static_cast<uint8_t*>(console::ee::HeapAllocAligned(64, HEAP + 2 * GUARD));
  }
  std::memset(g_block, GUARD_BYTE, GUARD);
  std::memset(g_block + GUARD + HEAP, GUARD_BYTE, GUARD);
  return g_block + GUARD;
}

void CheckGuards()
{
  for (uint32_t i = 0; i < GUARD; ++i)
    if (g_block[i] != GUARD_BYTE || g_block[GUARD + HEAP + i] != GUARD_BYTE)
      std::abort();
}

// Four destinations, each with room for any string an object of the heap can hold.
constexpr uint32_t RECORD_BYTES = HEAP + 4096;
uint8_t g_records[4 * RECORD_BYTES];
void* NextRecord(void* d)
{
  uint8_t* next = static_cast<uint8_t*>(d) + RECORD_BYTES;
  return next < g_records + sizeof(g_records) ? next : nullptr;
}

void WriteSeeds()
{
  std::vector<mkgdf::Input> files;
  std::string error;
  const std::vector<truckworld::Entry> world = truckworld::DemoWorld(nullptr);
  truckworld::Files(world, &files, &error);
  const std::vector<uint8_t>& r2 = files[0].bytes;
  const uint32_t count = static_cast<uint32_t>(world.size());
  std::vector<uint8_t> in = {3, static_cast<uint8_t>(count)};
  in.insert(in.end(), r2.begin(), r2.begin() + 136);
  in.insert(in.end(), r2.begin() + DIRECTORY, r2.end());
  fuzz_seeds::Write("demo_world", in.data(), in.size());
  in[0] = 0; // the same bytes with offsets, sizes and names made to fit
  fuzz_seeds::Write("demo_world_fitted", in.data(), in.size());
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  Lay(data, size);
  truck_support::InitMeshMemory();
  const truck_support::MainBlocks blocks = truck_support::AllocateMainBlocks(64, 64);
  sys_Shutdown();
  if (!sys_Init(Heap(), HEAP, blocks.samples, blocks.sampleBytes))
    std::abort();
  if (r2_Open("gd3.r2") == 0)
  {
    const RecordField table[] = {{"NAME", 0, RECORD_KEY_FLAG, 64, 0},
                                 {"VALUE", 1, 1, {}, 64},
                                 {"VEC", 4, 2, {}, 72},
                                 {"TEXT", 0, 0, 128, 128},
                                 {}};
    for (int32_t i = 0; R2IndexRecord* rec = r2_EntryAt(i); ++i)
    {
      char name[12];
      r2_EntryName(name, rec);
      const ObjectMark mark = obsys_GetMark();
      obsys_Load(name);
      if (name[0] == 'D')
      {
        for (uint32_t r = 0; r < 4; ++r)
          std::memset(g_records + r * RECORD_BYTES, 0, 256);
        record_Load(name, table, g_records, NextRecord);
      }
      if (i % 3 == 2)
        obsys_Release(mark);
      CheckGuards();
    }
  }
  sys_Shutdown();
  CheckGuards();
  truck_support::TakeDebugLog();
  truck_support::TakeCalls();
  return 0;
}
