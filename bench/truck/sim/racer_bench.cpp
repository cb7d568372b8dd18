// racer_bench.cpp -- the racers' frame: twelve racers of the generated trucks made from a set-up
// on the demo track's road, each racer_Update with its controller (the link's full throttle),
// the physics step at its worst (four sub-steps), the path, lap and stuck tests; and the frame's
// collision pass of the twelve in their pack against each other, the road and the walls. Every
// 15 frames the trucks are put back on the start of the road (not timed). Real clock.
#include <benchmark/benchmark.h>

#include "bench/truck/sim/race_world.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/truck/racer_standin.h"
#include "tests/support/truck/truck_disc.h"
#include "tests/support/truck/truck_log.h"
#include "tests/support/truck/truck_main.h"
#include "tests/support/truck/truck_track.h"
#include "tools/mktruckdata/truck_world.h"
#include "tools/mktrucktrack/track_builder.h"
#include "truck/engine/gfx.h"
#include "truck/engine/mesh3d.h"
#include "truck/engine/objcoll.h"
#include "truck/engine/obsys.h"
#include "truck/engine/r2.h"
#include "truck/engine/rbody.h"
#include "truck/engine/shadow.h"
#include "truck/engine/tws.h"
#include "truck/engine/worldcoll.h"
#include "truck/engine/worldob.h"
#include "truck/sim/gamecoll.h"
#include "truck/sim/physdata.h"
#include "truck/sim/racer.h"
#include "truck/sim/surface.h"
#include "truck/sim/truckanim.h"

namespace
{
constexpr int RACERS = 12;
RacerSetupEntry g_setup[RACERS];

bool Load()
{
  static bool loaded = false;
  // Racer 0 the human on this unit, the others drones driven here by the same link record.
  if (!loaded)
    loaded = truckbench::LoadRace(g_setup, RACERS, true);
  return loaded;
}

// Two rows of six across the road a third of the way round, facing along it, then the green
// light: by default 20 ft across and 300 ft along, packed 11 ft across and 25 ft along.
void Place(bool packed = false)
{
  for (int i = 0; i < RACERS; ++i)
    truckbench::PlaceOnGrid(g_setup[i].racer.get(), i, packed ? 0.0042f : 0.05f,
                            packed ? 11.0f : 20.0f);
  truck_support::TakeCalls();
}

void BM_UpdateTwelveRacers(benchmark::State& state)
{
  if (!Load())
  {
    state.SkipWithError("the demo track or the racers did not load");
    return;
  }
  int frame = 0;
  int64_t onPath = 0;
  Place();
  for (auto _ : state)
  {
    gameloop_AdvanceFrame(4, 0); // four sub-steps
    for (RacerSetupEntry& e : g_setup)
    {
      racer_Update(e.racer.get());
      physics_UpdateWheelEffects(e.racer->physics.get());
    }
    state.PauseTiming();
    for (const RacerSetupEntry& e : g_setup)
      onPath += (e.racer->flags & RACER_ON_PATH) != 0;
    if (++frame == 15)
    {
      Place();
      frame = 0;
    }
    state.ResumeTiming();
  }
  state.counters["on the path"] =
      static_cast<double>(onPath) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_UpdateTwelveRacers)->Unit(benchmark::kMicrosecond);

// The collision pass alone (objcoll_Update with the game's handlers) after the racers' update.
void BM_CollideTwelveRacers(benchmark::State& state)
{
  if (!Load())
  {
    state.SkipWithError("the demo track or the racers did not load");
    return;
  }
  gamecoll_SetHandlers();
  int frame = 0;
  int64_t hits = 0;
  Place(true);
  for (auto _ : state)
  {
    state.PauseTiming();
    gameloop_AdvanceFrame(4, 0);
    for (RacerSetupEntry& e : g_setup)
    {
      racer_Update(e.racer.get());
      physics_UpdateWheelEffects(e.racer->physics.get());
    }
    state.ResumeTiming();
    objcoll_Update();
    state.PauseTiming();
    for (const RacerSetupEntry& e : g_setup)
      hits += static_cast<const ObjColl*>(e.racer->physics->gameColl.get())->hits != 0;
    truck_support::TakeCalls();
    if (++frame == 15)
    {
      Place(true);
      frame = 0;
    }
    state.ResumeTiming();
  }
  state.counters["trucks hit"] =
      static_cast<double>(hits) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_CollideTwelveRacers)->Unit(benchmark::kMicrosecond);
} // namespace
