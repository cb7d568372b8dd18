// spray_bench.cpp -- the water spray's frame at its limits: all 100 emitters in use with 30
// points each (ten boats of ten outlines), every point under flat water, the boats running at
// 60 mph and weaving so that every second frame each point releases, into a pool kept full (200
// particles in flight). One iteration is one frame's waterspray_Update: the particles moved,
// then every emitter run (on the emission frames, 3000 releases against the full pool); the
// emission frames and the frames between are also timed apart.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

#include "boat/engine/flow.h"
#include "boat/engine/sector.h"
#include "boat/engine/worldob.h"
#include "boat/sim/water.h"
#include "boat/sim/waterspray.h"
#include "tests/boat/support/game_standin.h"
#include "tests/support/boat/track_fixture.h"
#include "tools/mkr2/r2_track.h"

namespace
{
constexpr int BOATS = 10;
constexpr float STEP = 88.0f / 30.0f; // 60 mph in feet a frame
WorldOb* g_boats[BOATS];
uint32_t g_frame = 0;

// One long flat sector (x -2000 to 2000, z 0 to 40000) that lists itself.
void SetUp()
{
  boat_fakes::Init(8u << 20);
  boat_fakes::ResetSim();
  boat_game::Reset();
  sector_Init();
  water_Init();
  waterspray_Startup();
  r2build::Track t;
  for (int i = 0; i < 2; ++i)
  {
    r2build::TrackEdge e;
    e.x = -2000.0f;
    e.z = 40000.0f * static_cast<float>(i);
    e.dx = 4000.0f;
    e.dz = 0.0f;
    t.edges.push_back(e);
  }
  r2build::TrackSector s;
  s.nearEdge = 0;
  s.farEdge = 1;
  s.visible = {0};
  t.sectors.push_back(s);
  TrackRecord* track = boat_fakes::PlaceTrack(r2build::TrackEntry("HSPRAYBENCH", t));
  sector_LoadCache(track, 0);
  waterspray_Init(0);
  const float eye[3] = {0.0f, 30.0f, -100.0f};
  waterspray_SetEye(eye);
  // Each boat: ten V outlines round its bow, 150 ft of arc (30 points at 5 ft) a little under
  // the water, half of them sloping back on the left, half on the right.
  for (int b = 0; b < BOATS; ++b)
  {
    auto* ob = static_cast<WorldOb*>(level_AllocClear(sizeof(WorldOb)));
    worldob_Init(ob);
    ob->orient.pos[0] = -900.0f + 200.0f * static_cast<float>(b);
    ob->orient.pos[2] = 100.0f;
    ob->sphere[3] = 8.0f;
    ob->tws.sector = sector_Find(nullptr, ob->orient.pos[0], ob->orient.pos[2]);
    g_boats[b] = ob;
    for (int o = 0; o < 10; ++o)
    {
      const float side = o < 5 ? -1.0f : 1.0f;
      const float x = side * (2.0f + static_cast<float>(o % 5));
      // Outward normals: the left outline runs back from the bow, the right one towards it.
      const float outline[] = {x, -1.0f, 75.0f, x + side * 103.0f, -1.0f, -28.0f};
      if (side < 0.0f)
        waterspray_AddEmitter(0, nullptr, ob, 2, outline, nullptr, nullptr);
      else
      {
        const float back[] = {outline[3], outline[4], outline[5],
                              outline[0], outline[1], outline[2]};
        waterspray_AddEmitter(0, nullptr, ob, 2, back, nullptr, nullptr);
      }
    }
  }
}

void Step()
{
  ++g_frame;
  const float weave = 0.8f * std::sin(0.05f * static_cast<float>(g_frame));
  for (WorldOb* ob : g_boats)
  {
    ob->orient.pos[2] += STEP;
    ob->orient.pos[0] += weave;
    if (ob->orient.pos[2] > 39000.0f)
      ob->orient.pos[2] = 100.0f;
  }
  ++gameloop_FrameCounter;
}

void BM_SprayUpdateFullPool(benchmark::State& state)
{
  SetUp();
  // Until the pool is full and the emitters are in step.
  for (int f = 0; f < 60; ++f)
  {
    Step();
    waterspray_Update();
  }
  uint64_t live = 0;
  for (auto _ : state)
  {
    Step();
    waterspray_Update();
    live += waterspray_Live();
  }
  state.counters["live"] = static_cast<double>(live) / static_cast<double>(state.iterations());
  uint32_t points = 0;
  for (int i = 0; i < WATERSPRAY_EMITTERS; ++i)
    points += waterspray_Emitter(i)->inUse ? waterspray_Emitter(i)->pointCount : 0;
  state.counters["points"] = points;
}
BENCHMARK(BM_SprayUpdateFullPool)->Unit(benchmark::kMicrosecond);

// Every emitter releases on the same frames: one frame of each pair timed (argument 0 the
// emission frames, 1 the frames between), the other run untimed.
void BM_SprayUpdateFullPoolEveryOtherFrame(benchmark::State& state)
{
  SetUp();
  for (int f = 0; f < 60; ++f)
  {
    Step();
    waterspray_Update();
  }
  // Which frame of the pair releases: the one after which a full emitter's phase is 1.
  const SprayEmitter* e = waterspray_Emitter(0);
  const bool emitsNext = e->phase == 0 && e->countdown == 1;
  const bool timeFirst = (state.range(0) == 0) == emitsNext;
  for (auto _ : state)
  {
    if (!timeFirst)
      state.PauseTiming();
    Step();
    waterspray_Update();
    if (!timeFirst)
      state.ResumeTiming();
    else
      state.PauseTiming();
    Step();
    waterspray_Update();
    if (timeFirst)
      state.ResumeTiming();
  }
  state.SetLabel(state.range(0) == 0 ? "emission frames" : "frames between");
}
BENCHMARK(BM_SprayUpdateFullPoolEveryOtherFrame)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(2000)
    ->Unit(benchmark::kMicrosecond);
} // namespace
