// waterdraw_bench.cpp -- one view's water at the drawing's limits: 100 sectors in the visible
// range, each 1200 long over the same ground (15 rows each, so the rows stop at 255 and the
// triangles at 499), waves of swell and chop on every row of 8 or more vertices, 8 spot lights
// over the water filed in every sector, the packet built into its buffer and drawn. A second case
// adds ten waterfalls, their sheets drawn in the second pass (the mist needs a loaded texture,
// which this back end stand-in has none of). The view is a chase camera's along the course.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "boat/engine/flow.h"
#include "boat/engine/gfx.h"
#include "boat/engine/light.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/obsys.h"
#include "boat/engine/ps2mesh.h"
#include "boat/engine/sector.h"
#include "boat/engine/view.h"
#include "boat/engine/worldlight.h"
#include "boat/sim/water.h"
#include "boat/sim/waterdraw.h"
#include "boat/sim/waterfall.h"
#include "console/ee/heap.h"
#include "tests/boat/support/game_standin.h"
#include "tests/support/boat/track_fixture.h"
#include "tools/mkr2/r2_track.h"

namespace
{
constexpr int SECTORS = 100;
constexpr uint32_t MESH_BYTES = 4u << 20;
uint8_t* s_mesh;

void Load(bool waterfalls)
{
  boat_fakes::Init(8u << 20);
  boat_fakes::ResetSim();
  boat_game::Reset();
  if (!s_mesh)
    s_mesh = static_cast<uint8_t*>(console::ee::HeapAllocAligned(64, MESH_BYTES));
  meshmem_Init(s_mesh, MESH_BYTES);
  obsys_Init();
  mesh3d_ResetLightRange();
  gfx_Projection.farZ = 1.0e6f;
  sector_Init();
  water_Init();
  waterfall_Startup();
  r2build::Track t;
  for (int i = 0; i <= SECTORS; ++i)
  {
    r2build::TrackEdge e;
    e.x = -150;
    e.z = (i & 1) ? 1200.0f : 0.0f;
    e.dx = 300;
    e.dz = 0;
    t.edges.push_back(e);
  }
  for (int i = 0; i < SECTORS; ++i)
  {
    r2build::TrackSector s;
    s.nearEdge = i;
    s.farEdge = i + 1;
    for (int k = 0; k < SECTORS; ++k)
      s.visible.push_back(k);
    t.sectors.push_back(s);
  }
  for (int i = 0; i + 1 < SECTORS; ++i)
    t.links.push_back({i, i + 1, {}});
  TrackRecord* track = boat_fakes::PlaceTrack(r2build::TrackEntry("HWATERBENCH", t));
  if (!track)
  {
    std::fprintf(stderr, "waterdraw_bench: the track does not fit\n");
    std::abort();
  }
  for (int e = 0; e <= SECTORS; ++e)
  {
    auto* w = reinterpret_cast<uint32_t*>(&track->edges.get()[e]);
    w[4] = (e & 1) ? 3 : 4; // swell and chop: waves of different kinds at the two ends
    const float scale = 1.0f;
    std::memcpy(&w[10], &scale, 4);
  }
  for (int i = 0; i < SECTORS; ++i)
  {
    auto* w = reinterpret_cast<float*>(&track->sectors.get()[i]);
    w[2] = 0.5f;
    w[3] = 0.6f;
  }
  std::printf("waterdraw_bench: ");
  if (sector_LoadCache(track, 0) != 1)
    std::abort();
  for (int k = 0; k < 8; ++k)
  {
    WorldLight* l = worldlight_Alloc();
    light_InitSpot(&l->light, -120.0f + 34.0f * static_cast<float>(k), 40, 100.0f + 50.0f * k, 0, 1,
                   0, 150, 1);
    light_SetColor(&l->light, 1, 0.8f, 0.5f);
    worldlight_Attach(l, nullptr);
    worldlight_UpdateSectors(l);
  }
  if (waterfalls)
    for (int i = 0; i < SECTORS; i += 10)
    {
      const float lip[3] = {0, 0, 600}, dir[3] = {0, -0.3f, 1};
      waterfall_Add(lip, dir, 0, 200, 60);
    }
  water_AllowReflections(1);
  water_SetReflections(1);
  gameloop_FrameCounter = 1;
  // The view of a chase camera 20 above the water at the near edge, looking along the course.
  gfx_SetProjection(16384, 2000.0f);
  static View view;
  const float eye[3] = {0, 20, 10}, target[3] = {0, 0, 200};
  view_SetLookAt(&view, eye, target);
  view_Build(&view);
  view_Set(&view);
}

void Run(benchmark::State& state, bool waterfalls)
{
  Load(waterfalls);
  const uint32_t list[1] = {console::ee::AddrOf(&sector_Sectors[0])};
  water_DrawSectorList(list, 1, &sector_Sectors[0]);
  for (auto _ : state)
  {
    ++gameloop_FrameCounter;
    gameloop_DrawCounter += 2;
    water_DrawVisible(0, 0, &sector_Sectors[0]);
    waterfall_DrawVisible();
    benchmark::DoNotOptimize(water_DrawnFrame().packet);
  }
  const WaterFrame& f = water_DrawnFrame();
  state.counters["sectors"] = f.rangeCount;
  state.counters["rows"] = f.rowCount;
  state.counters["vertices"] = f.vertexCount;
  state.counters["triangles"] = f.triangleCount;
  state.counters["spots"] = mesh3d_PreparedCount(LIGHT_SPOT);
}

void BM_WaterAtItsLimits(benchmark::State& state)
{
  Run(state, false);
}
BENCHMARK(BM_WaterAtItsLimits)->Unit(benchmark::kMicrosecond);

void BM_WaterAtItsLimitsWithTenWaterfalls(benchmark::State& state)
{
  Run(state, true);
}
BENCHMARK(BM_WaterAtItsLimitsWithTenWaterfalls)->Unit(benchmark::kMicrosecond);
} // namespace
