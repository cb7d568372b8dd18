// world_load_bench.cpp -- loading 2,000 entries of 10 KB (20 MB) by name through the object
// system, read from their own files in the archive klvrn serves from a folder disc, against
// plain eeGdfRead of the same files in the same run. Wall time on the real clock: the work is
// spread over both processors' threads. The goal: the load at 0.8 of the plain reads' rate or
// better.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "console/ee/heap.h"
#include "port/bgm_rpc_ee.h"
#include "tests/support/truck/truck_disc.h"
#include "tests/support/truck/truck_main.h"
#include "tools/mktruckdata/truck_world.h"
#include "truck/engine/obsys.h"
#include "truck/engine/r2.h"

namespace
{
constexpr int ENTRIES = 2000;
constexpr uint32_t ENTRY_BYTES = 10240;
constexpr int PER_MARK = 500; // what the level heap holds at once

std::string Name(int i)
{
  char name[12];
  std::snprintf(name, sizeof(name), "GBENCH%05d", i);
  return name;
}

uint64_t g_bytes = 0;

bool Start()
{
  static int started = -1;
  if (started >= 0)
    return started == 1;
  std::vector<truckworld::Entry> world = truckworld::DemoWorld(nullptr);
  for (int i = 0; i < ENTRIES; ++i)
    world.push_back(truckworld::DataEntry(Name(i), ENTRY_BYTES,
                                          {{"", 8}, {"TROAD_DIRAA", 12}, {"GTRUCK_LOD1", 16}},
                                          static_cast<uint32_t>(i), static_cast<uint32_t>(i)));
  std::vector<mkgdf::Input> files;
  std::string error;
  started = 0;
  if (!truckworld::Files(world, &files, &error) || !truck_support::BootArchive("bench", files) ||
      truck_support::StartEngine() != 1 || r2_Open("gd3.r2") != 0)
    return false;
  for (int i = 0; i < ENTRIES; ++i)
    g_bytes += ENTRY_BYTES + 20 + 16 * 3;
  started = 1;
  return true;
}

void BM_ObsysLoad2000Entries(benchmark::State& state)
{
  if (!Start())
  {
    state.SkipWithError("the archive did not mount");
    return;
  }
  obsys_Load("GTRUCK_LOD1"); // the shared references, loaded once
  obsys_Load("TROAD_DIRAA");
  const ObjectMark low = obsys_GetMark(), mesh = obsys_GetMeshMark();
  for (auto _ : state)
  {
    for (int i = 0; i < ENTRIES; ++i)
    {
      if (!obsys_Load(Name(i).c_str()))
      {
        state.SkipWithError("a load failed");
        return;
      }
      if (i % PER_MARK == PER_MARK - 1)
      {
        obsys_Release(low);
        obsys_ReleaseMeshMem(mesh);
      }
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(g_bytes * state.iterations()));
}
BENCHMARK(BM_ObsysLoad2000Entries)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_PlainGdfRead2000Files(benchmark::State& state)
{
  if (!Start())
  {
    state.SkipWithError("the archive did not mount");
    return;
  }
  auto* buffer = static_cast<uint8_t*>(console::ee::HeapAllocAligned(64, 16384));
  for (auto _ : state)
    for (int i = 0; i < ENTRIES; ++i)
    {
      const int32_t h = eeGdfOpen(("cdrom0:r2piece\\" + Name(i)).c_str(), 1);
      eeGdfRead(h, buffer, static_cast<int32_t>(ENTRY_BYTES + 20 + 48), 0x20);
      eeGdfClose(h);
    }
  state.SetBytesProcessed(static_cast<int64_t>(g_bytes * state.iterations()));
  console::ee::HeapFree(buffer);
}
BENCHMARK(BM_PlainGdfRead2000Files)->UseRealTime()->Unit(benchmark::kMillisecond);
} // namespace
