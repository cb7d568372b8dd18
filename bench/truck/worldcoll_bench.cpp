// worldcoll_bench.cpp -- the truck racer's collision queries on the demo track's grid: a
// sphere swept a step at a time round the road, the ground found under it, and a world
// object's set of six spheres against the polygons about it (each a rate of queries). Real
// clock; the track is the generator's demo loop.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "tests/support/truck/truck_log.h"
#include "tests/support/truck/truck_track.h"
#include "tools/mktrucktrack/track_builder.h"
#include "truck/engine/levelheap.h"
#include "truck/engine/sector.h"
#include "truck/engine/worldcoll.h"
#include "truck/engine/worldob.h"

namespace
{
uint8_t g_heap[8 << 20]; // static image: 32-bit addresses
WorldOb g_ob;
CollSphere g_spheres[6];
CollSphereSet g_set;

bool Load()
{
  static bool loaded = false;
  if (loaded)
    return true;
  levelheap_Init(g_heap, sizeof(g_heap), 0);
  loaded = truck_support::LoadTrack(mktrucktrack::Build(mktrucktrack::DemoLoop())) != nullptr;
  truck_support::TakeDebugLog();
  worldcoll_ModuleReset();
  worldcoll_SetMaxClass(3);
  worldob_Init(&g_ob);
  g_ob.localSphere[3] = 6.0f;
  for (int i = 0; i < 6; ++i)
    g_spheres[i] = {0, 0, 1.5f, {i % 2 ? 2.0f : -2.0f, 1.5f, 3.0f * static_cast<float>(i / 2 - 1)}};
  g_set.count = 6;
  g_set.spheres = g_spheres;
  return loaded;
}

// A lap of the road in 20,000 steps of about 1.9 ft, a third of the way across it.
std::vector<float> Lap()
{
  std::vector<float> xz;
  for (int i = 0; i < 20000; ++i)
  {
    const float a = 2.0f * 3.14159265f * static_cast<float>(i) / 20000.0f;
    xz.push_back(6020.0f * std::cos(a));
    xz.push_back(6020.0f * std::sin(a));
  }
  return xz;
}

void BM_SweepSphere(benchmark::State& state)
{
  if (!Load())
  {
    state.SkipWithError("the demo track did not load");
    return;
  }
  const std::vector<float> xz = Lap();
  size_t i = 2;
  for (auto _ : state)
  {
    worldcoll_ClearHits();
    const float p[3] = {xz[i], 1.0f, xz[i + 1]};
    const float d[3] = {xz[i] - xz[i - 2], -0.1f, xz[i + 1] - xz[i - 1]};
    benchmark::DoNotOptimize(worldcoll_SweepSphere(p, d, nullptr, 1.2f));
    i = i + 2 < xz.size() ? i + 2 : 2;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_SweepSphere);

void BM_FindGroundHeight(benchmark::State& state)
{
  if (!Load())
  {
    state.SkipWithError("the demo track did not load");
    return;
  }
  const std::vector<float> xz = Lap();
  size_t i = 0;
  for (auto _ : state)
  {
    float p[3] = {xz[i], 20.0f, xz[i + 1]};
    benchmark::DoNotOptimize(worldcoll_FindGroundHeight(p, 1.0f));
    i = (i + 2) % xz.size();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_FindGroundHeight);

void BM_CollideObjectSixSpheres(benchmark::State& state)
{
  if (!Load())
  {
    state.SkipWithError("the demo track did not load");
    return;
  }
  const std::vector<float> xz = Lap();
  size_t i = 0;
  const float motion[3] = {0, -0.1f, 0};
  for (auto _ : state)
  {
    worldcoll_ClearHits();
    g_ob.orient.pos[0] = xz[i];
    g_ob.orient.pos[1] = 1.0f;
    g_ob.orient.pos[2] = xz[i + 1];
    benchmark::DoNotOptimize(worldcoll_CollideObject(&g_ob, motion, &g_set, 0, nullptr));
    i = (i + 2) % xz.size();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_CollideObjectSixSpheres);
} // namespace
