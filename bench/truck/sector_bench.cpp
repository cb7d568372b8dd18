// sector_bench.cpp -- the truck racer's sector searches on the loop fixture: sector_Find with
// the last sector as hint and tws_Update of things moving round the loop (each a rate of
// calls), and one frame's membership of 150 moving objects and 200 moving lights. Real clock;
// goals: 2 million calls a second each, the frame under 0.3 ms.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "tests/support/truck/truck_log.h"
#include "tests/support/truck/truck_track.h"
#include "tools/mktrucktrack/track_builder.h"
#include "truck/engine/levelheap.h"
#include "truck/engine/sector.h"
#include "truck/engine/tws.h"

namespace
{
uint8_t g_heap[1 << 20]; // static image: 32-bit addresses
TwsRecord g_objects[150];
TwsRecord g_lights[200];
int g_owner;

bool Load()
{
  static bool loaded = false;
  if (loaded)
    return true;
  levelheap_Init(g_heap, sizeof(g_heap), 0);
  loaded = truck_support::LoadTrack(mktrucktrack::Build(mktrucktrack::LoopFixture())) != nullptr;
  truck_support::TakeDebugLog();
  truck_support::TakeCalls();
  return loaded;
}

// Positions round the ring, 1,000 steps a lap, on the lanes' middles.
std::vector<float> RingPoints(float across)
{
  std::vector<float> xz;
  for (int i = 0; i < 1000; ++i)
  {
    const float a = 2.0f * 3.14159265f * static_cast<float>(i) / 1000.0f;
    xz.push_back((100.0f + across) * std::cos(a));
    xz.push_back((100.0f + across) * std::sin(a));
  }
  return xz;
}

void BM_SectorFindHinted(benchmark::State& state)
{
  if (!Load())
  {
    state.SkipWithError("the loop fixture did not load");
    return;
  }
  const std::vector<float> xz = RingPoints(5.0f);
  Sector* hint = nullptr;
  size_t i = 0;
  for (auto _ : state)
  {
    hint = sector_Find(hint, xz[i], xz[i + 1]);
    benchmark::DoNotOptimize(hint);
    i = (i + 2) % xz.size();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_SectorFindHinted);

void BM_TwsUpdateMoving(benchmark::State& state)
{
  if (!Load())
  {
    state.SkipWithError("the loop fixture did not load");
    return;
  }
  const std::vector<float> xz = RingPoints(8.0f);
  TwsRecord& rec = g_objects[0];
  tws_Init(&rec, &g_owner, TWS_OBJECT);
  rec.radius = 3.0f;
  size_t i = 0;
  for (auto _ : state)
  {
    rec.centre[0] = xz[i];
    rec.centre[2] = xz[i + 1];
    benchmark::DoNotOptimize(tws_Update(&rec));
    i = (i + 2) % xz.size();
  }
  tws_Clear(&rec);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_TwsUpdateMoving);

void BM_FrameOf150ObjectsAnd200Lights(benchmark::State& state)
{
  if (!Load())
  {
    state.SkipWithError("the loop fixture did not load");
    return;
  }
  const std::vector<float> xz = RingPoints(10.0f);
  const size_t points = xz.size() / 2;
  for (size_t k = 0; k < 150; ++k)
  {
    tws_Init(&g_objects[k], &g_owner, TWS_OBJECT);
    g_objects[k].radius = 2.0f;
  }
  for (size_t k = 0; k < 200; ++k)
  {
    tws_Init(&g_lights[k], &g_owner, TWS_LIGHT);
    g_lights[k].radius = 6.0f;
  }
  size_t frame = 0;
  for (auto _ : state)
  {
    // Every object and light moves each frame, a step of a 1,000-step lap.
    for (size_t k = 0; k < 150; ++k)
    {
      const size_t p = (k * 7 + frame) % points;
      g_objects[k].centre[0] = xz[2 * p];
      g_objects[k].centre[2] = xz[2 * p + 1];
      Sector* before = g_objects[k].sector.get();
      tws_Update(&g_objects[k]);
      world_CheckTripwires(before, g_objects[k].sector.get(), truck_support::tripwire_Dispatch);
    }
    for (size_t k = 0; k < 200; ++k)
    {
      const size_t p = (k * 5 + frame) % points;
      g_lights[k].centre[0] = xz[2 * p];
      g_lights[k].centre[2] = xz[2 * p + 1];
      tws_Update(&g_lights[k]);
    }
    truck_support::TakeTripwires();
    ++frame;
  }
  for (TwsRecord& r : g_objects)
    tws_Clear(&r);
  for (TwsRecord& r : g_lights)
    tws_Clear(&r);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_FrameOf150ObjectsAnd200Lights)->Unit(benchmark::kMicrosecond);
} // namespace
