// set_fuzz.cpp -- fuzz target over data sets: the input (after a byte that picks the file's
// row: a car, a track, a front-end or a paint-job set) is the set file, read from the host root
// by res_Load and linked. Nothing may be written outside the set's buffer: the heap blocks on
// both sides carry a pattern, and the chain must stay whole.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "car/core/heap.h"
#include "car/core/res.h"
#include "console/base/settings.h"
#include "console/ee/heap.h"
#include "console/ee/memory.h"
#include "tests/support/car/heap_check.h"
#include "tests/support/fuzz_seeds.h"
#include "tools/mkkeshdata/kesh_content.h"

namespace
{
constexpr int ROWS[4] = {RES_FIRST_CAR, RES_FIRST_TRACK, 41, RES_FIRST_PAINT_JOB};
constexpr uint32_t GUARD = 4096;
std::filesystem::path g_folder;

void Fill(void* p, uint8_t v)
{
  std::memset(p, v, GUARD);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(
      [&]
      {
        for (int k = 0; k < 4; ++k)
        {
          const kesh_content::Bytes set = kesh_content::FileBytes(ROWS[k]);
          fuzz_seeds::Write("set" + std::to_string(k), {uint8_t(k)}, set.data(), set.size());
        }
      });
  g_folder = std::filesystem::temp_directory_path() / ("car_set_fuzz_" + std::to_string(getpid()));
  std::filesystem::create_directories(g_folder / "ps2all");
  std::atexit(
      []
      {
        std::error_code ec;
        std::filesystem::remove_all(g_folder, ec);
      });
  console::SetSetting("CONSOLE_HOST_ROOT", g_folder.string());
  console::ee::InitMemory();
  console::ee::InitHeap();
  heap_Init(500, 250);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size < 1 || size > (4u << 20))
    return 0;
  const int row = ROWS[data[0] % 4];
  std::ofstream(g_folder / "ps2all" / g_gameFileTable.name[row], std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  void* below = heap_Alloc(nullptr, GUARD);
  Fill(below, 0xA5);
  const int slot = res_Load(row, 0, 0, 0, nullptr);
  void* above = heap_Alloc(nullptr, GUARD);
  Fill(above, 0x5A);
  if (slot >= 0 && res_IsReady(slot))
  {
    // Reading what the linker bound must stay inside the buffer.
    volatile uint32_t sum = 0;
    for (int i = 0; i < g_modelSets[slot].count; ++i)
      sum = sum + static_cast<uint32_t>(g_modelSets[slot].records[i].lodCount);
    for (int i = 0; i < g_pictureSets[slot].count; ++i)
      sum = sum + g_pictureSets[slot].records[i].width;
  }
  res_LinkSet(slot, 1, 1);
  car_test::AbortIfGuardChanged("set fuzz", below, 0xA5, GUARD, "lower");
  car_test::AbortIfGuardChanged("set fuzz", above, 0x5A, GUARD, "upper");
  res_Unload(slot, 0);
  heap_Free(below);
  heap_Free(above);
  const std::string broken = car_test::CheckHeapChain(g_mainHeap);
  if (!broken.empty())
  {
    std::fprintf(stderr, "set fuzz: %s\n", broken.c_str());
    std::abort();
  }
  return 0;
}
