// step_bench.cpp -- the boat physics step as a race runs it: eight boats of 144 test points each
// on the generated loop course's waves, stepped by phys_UpdateAll under full throttle with some
// steering, every point tested (the reduced-points setting off) and again with it on. The
// boats are put back on the start line every 30 frames so that they stay on the water.
#include <benchmark/benchmark.h>

#include <cstring>

#include "boat/engine/flow.h"
#include "boat/engine/list.h"
#include "boat/engine/math.h"
#include "boat/engine/obsys.h"
#include "boat/engine/orient.h"
#include "boat/engine/rbody.h"
#include "boat/engine/sector.h"
#include "boat/engine/track.h"
#include "boat/engine/worldob.h"
#include "boat/sim/path.h"
#include "boat/sim/physboat.h"
#include "boat/sim/physdata.h"
#include "boat/sim/physstep.h"
#include "boat/sim/water.h"
#include "tests/boat/support/boats_standin.h"
#include "tests/boat/support/game_standin.h"
#include "tests/support/boat/flow_fakes.h"
#include "tests/support/boat/place_track.h"
#include "tools/mkboattrack/boattrack_builder.h"

namespace
{
constexpr int BOATS = 8;
constexpr int GRID = 12;
PhysBoat* g_boats[BOATS];
Orient g_start[BOATS];
bool g_ready = false;

void SetUp()
{
  if (g_ready)
    return;
  g_ready = true;
  boat_fakes::Init(16u << 20);
  boat_game::Reset();
  boat_boats::Reset();
  sector_Init();
  boat_game::RunStartup();
  water_Init();
  path_Startup();
  const boattrack::Course course = boattrack::LoopCourse();
  race_State.looped = 1;
  race_State.laps = 3;
  race_State.phase = 4;
  sector_LoadCache(boat_fakes::PlaceTrack(boattrack::TrackEntry(course)), 0);
  path_SetUpTrack();
  auto* data = static_cast<PhysData*>(level_AllocClear(sizeof(PhysData)));
  physdata_MakeDefaultRecord(data, 0);
  float x0, z0, x1, z1;
  boattrack::BandCentre(course, 2, &x0, &z0);
  boattrack::BandCentre(course, 3, &x1, &z1);
  for (int b = 0; b < BOATS; ++b)
  {
    auto* ob = static_cast<WorldOb*>(level_AllocClear(sizeof(WorldOb)));
    auto* rb = static_cast<RigidBody*>(level_AllocClear(sizeof(RigidBody)));
    auto* boat = static_cast<PhysBoat*>(level_AllocClear(sizeof(PhysBoat)));
    auto* pts = static_cast<float*>(level_AllocClear(GRID * GRID * 3 * sizeof(float)));
    for (int i = 0; i < GRID * GRID; ++i)
    {
      pts[3 * i] = -3.0f + 6.0f * static_cast<float>(i % GRID) / (GRID - 1);
      pts[3 * i + 1] = -1.0f;
      pts[3 * i + 2] = -8.0f + 16.0f * static_cast<float>(i / GRID) / (GRID - 1);
    }
    worldob_Init(ob);
    ob->scale = 1.0f;
    orient_SetRotationY(&ob->orient, math_Atan2(x1 - x0, z1 - z0));
    ob->orient.pos[0] = x0 + 12.0f * static_cast<float>(b % 4) - 18.0f;
    ob->orient.pos[2] = z0 + 20.0f * static_cast<float>(b / 4);
    ob->body = rb;
    const float lo[3] = {-3, -1, -8}, hi[3] = {3, 1, 8};
    float inv[9];
    rbody_CalcInertiaTensor(inv, lo, hi, 2 * data->MASS * 0.6f, 2 * data->MASS * 0.4f);
    rbody_Init(rb, &ob->orient, inv, 0, data->MASS, 0.0f);
    boat->body = rb;
    boat->worldOb = ob;
    boat->data = data;
    boat->dataChangeCount = data->changeCount;
    boat->hullPoints = pts;
    boat->hullPointCount = GRID * GRID;
    boat->hullPointWeight = 1.0f / (GRID * GRID);
    boat->useKind = 1;
    boat->controlFlags = PHYS_CTRL_COMPUTER;
    boat->motorVolume = boat->forwardLevel = boat->gravityScale = 1.0f;
    boat->capsizeTimer = 60;
    phys_UpdateSector(boat);
    PathSector* ps = nullptr;
    if (path_FindSector(&ps, ob->orient.pos[0], ob->orient.pos[2], nullptr))
      path_InitTracker(ps, ob->orient.pos, &boat->path);
    list_AddTail(&phys_State.list, boat);
    g_boats[b] = boat;
    g_start[b] = ob->orient;
  }
}

void PutBack()
{
  for (int b = 0; b < BOATS; ++b)
    phys_PlaceBoat(g_boats[b], &g_start[b]);
}

void Run(benchmark::State& state, int reduced)
{
  SetUp();
  phys_State.reducedPoints = reduced;
  PutBack();
  int frame = 0;
  for (auto _ : state)
  {
    for (int b = 0; b < BOATS; ++b)
    {
      g_boats[b]->throttle = 1.0f;
      g_boats[b]->steer = (frame & 16) ? 0.3f : -0.3f;
    }
    phys_UpdateAll();
    phys_UpdateEngineSound();
    gameloop_FrameCounter++;
    if (++frame % 30 == 0)
      PutBack();
  }
  state.counters["boat_steps"] = benchmark::Counter(static_cast<double>(state.iterations()) * BOATS,
                                                    benchmark::Counter::kIsRate);
}

void BM_PhysUpdateAll8Boats(benchmark::State& state)
{
  Run(state, 0);
}
void BM_PhysUpdateAll8BoatsReducedPoints(benchmark::State& state)
{
  Run(state, 1);
}
BENCHMARK(BM_PhysUpdateAll8Boats);
BENCHMARK(BM_PhysUpdateAll8BoatsReducedPoints);
} // namespace
