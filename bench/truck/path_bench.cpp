// path_bench.cpp -- the truck racer's track path on the demo track: the sector under a point
// moving round the road a step at a time, each search hinted by the last one found (the probe
// and the racers search so), and the same without a hint. Real clock; the track is the
// generator's demo loop with its branch, merge and bridging sector.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "tests/support/truck/truck_log.h"
#include "tests/support/truck/truck_track.h"
#include "tools/mktrucktrack/track_builder.h"
#include "truck/engine/levelheap.h"
#include "truck/engine/path.h"
#include "truck/engine/sector.h"

namespace
{
uint8_t g_heap[8 << 20]; // static image: 32-bit addresses

bool Load()
{
  static bool loaded = false;
  if (loaded)
    return true;
  levelheap_Init(g_heap, sizeof(g_heap), 0);
  loaded = truck_support::LoadTrack(mktrucktrack::Build(mktrucktrack::DemoLoop())) != nullptr &&
           path_GetFirstSector(0) != nullptr;
  truck_support::TakeDebugLog();
  return loaded;
}

// A lap of the road in 20,000 steps of about 1.9 ft, across its middle.
std::vector<float> Lap()
{
  std::vector<float> xz;
  for (int i = 0; i < 20000; ++i)
  {
    const float a = 2.0f * 3.14159265f * static_cast<float>(i) / 20000.0f;
    xz.push_back(6030.0f * std::cos(a));
    xz.push_back(6030.0f * std::sin(a));
  }
  return xz;
}

void BM_FindSectorWithHint(benchmark::State& state)
{
  if (!Load())
  {
    state.SkipWithError("the demo track's path did not set up");
    return;
  }
  const std::vector<float> xz = Lap();
  PathSector* hint = nullptr;
  size_t i = 0;
  for (auto _ : state)
  {
    benchmark::DoNotOptimize(path_FindSector(&hint, &xz[i], hint, 0));
    i = (i + 2) % xz.size();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_FindSectorWithHint);

void BM_FindSectorWithoutHint(benchmark::State& state)
{
  if (!Load())
  {
    state.SkipWithError("the demo track's path did not set up");
    return;
  }
  const std::vector<float> xz = Lap();
  PathSector* found = nullptr;
  size_t i = 0;
  for (auto _ : state)
  {
    benchmark::DoNotOptimize(path_FindSector(&found, &xz[i], nullptr, 0));
    i = (i + 2) % xz.size();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_FindSectorWithoutHint);
} // namespace
