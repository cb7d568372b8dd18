// queries_bench.cpp -- the path sector search with the tracker's hint and the water height with
// its waves, along a loop: 24 path sectors round a ring (radius 400 to 800) and the engine's
// six-sector ring track with moving ripples, chop and swell on its edges. The points go round
// at radius 600 in steps of a tenth of a degree, as a boat's centre does from frame to frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "boat/engine/flow.h"
#include "boat/engine/sector.h"
#include "boat/sim/path.h"
#include "boat/sim/water.h"
#include "tests/boat/support/game_standin.h"
#include "tests/support/boat/track_fixture.h"
#include "tools/mkr2/r2_track.h"

namespace
{
constexpr int PATH_SECTORS = 24;
constexpr int POINTS = 3600;
PathEdge g_edges[PATH_SECTORS];
PathSector g_sectors[PATH_SECTORS];
float g_points[POINTS][2];
bool g_ready = false;

void SetUp()
{
  if (g_ready)
    return;
  g_ready = true;
  boat_fakes::Init(8u << 20);
  boat_fakes::ResetSim();
  boat_game::Reset();
  sector_Init();
  water_Init();
  race_State.looped = 1;
  race_State.laps = 3;
  for (int k = 0; k < PATH_SECTORS; ++k)
  {
    const float a = 6.2831853f * static_cast<float>(k) / PATH_SECTORS;
    PathEdge& e = g_edges[k];
    e = PathEdge{};
    e.acrossX = std::cos(a);
    e.acrossZ = std::sin(a);
    e.x = 400.0f * e.acrossX;
    e.z = 400.0f * e.acrossZ;
    e.width = 400.0f;
    e.bandOffset = 50.0f;
    e.bandWidth = 300.0f;
    e.channelWidth = 400.0f;
  }
  for (int k = 0; k < PATH_SECTORS; ++k)
  {
    g_sectors[k] = PathSector{};
    g_sectors[k].entry = &g_edges[k];
    g_sectors[k].exit = &g_edges[(k + 1) % PATH_SECTORS];
    if (k > 0)
      g_sectors[k].prev = console::ee::AddrOf(&g_sectors[k - 1]);
    if (k + 1 < PATH_SECTORS)
      g_sectors[k].next = console::ee::AddrOf(&g_sectors[k + 1]);
  }
  const float finish[5] = {g_edges[0].x, g_edges[0].z, g_edges[0].acrossX, g_edges[0].acrossZ, 400};
  path_ComputeHeadings(g_edges, PATH_SECTORS);
  path_FindTrackEnd(g_sectors, PATH_SECTORS, finish);
  TrackRecord* track =
      boat_fakes::PlaceTrack(r2build::TrackEntry("HRING______", r2build::LoopTrack()));
  const int32_t types[6] = {0, 3, 4, 0, 2, 4};
  for (int e = 0; e < 6; ++e)
  {
    auto* w = reinterpret_cast<uint32_t*>(&track->edges.get()[e]);
    std::memcpy(&w[4], &types[e], 4);
    const float scale = 0.01f;
    std::memcpy(&w[10], &scale, 4);
    const int32_t orientation = e;
    std::memcpy(&w[11], &orientation, 4);
  }
  for (uint32_t s = 0; s < track->sectorCount; ++s)
  {
    const float amplitude = 1.0f, opacity = 0.5f;
    auto* w = reinterpret_cast<uint32_t*>(&track->sectors.get()[s]);
    std::memcpy(&w[2], &amplitude, 4);
    std::memcpy(&w[3], &opacity, 4);
  }
  sector_LoadCache(track, 0);
  for (int i = 0; i < POINTS; ++i)
  {
    const float a = 6.2831853f * static_cast<float>(i) / POINTS;
    g_points[i][0] = 600.0f * std::cos(a);
    g_points[i][1] = 600.0f * std::sin(a);
  }
}

void BM_PathFindSectorWithHint(benchmark::State& state)
{
  SetUp();
  PathSector* hint = &g_sectors[0];
  int i = 0, found = 0;
  for (auto _ : state)
  {
    PathSector* s = nullptr;
    if (path_FindSector(&s, g_points[i][0], g_points[i][1], hint))
    {
      hint = s;
      ++found;
    }
    i = (i + 1) % POINTS;
    benchmark::DoNotOptimize(hint);
  }
  state.counters["found"] = static_cast<double>(found) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PathFindSectorWithHint);

void BM_WaterGetHeightAlongTheLoop(benchmark::State& state)
{
  SetUp();
  // The sector of each point, as the hull points' boat knows it.
  static std::vector<Sector*> sectors;
  if (sectors.empty())
  {
    Sector* hint = nullptr;
    for (int i = 0; i < POINTS; ++i)
      sectors.push_back(hint = sector_Find(hint, g_points[i][0], g_points[i][1]));
  }
  int i = 0;
  uint32_t frame = 1;
  float sum = 0.0f;
  for (auto _ : state)
  {
    // Sixteen hull points a boat a frame: a new frame every sixteen queries.
    if ((i & 15) == 0)
      gameloop_FrameCounter = ++frame;
    sum += water_GetHeight(sectors[static_cast<size_t>(i)], g_points[i][0], g_points[i][1]);
    i = (i + 1) % POINTS;
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WaterGetHeightAlongTheLoop);
} // namespace
