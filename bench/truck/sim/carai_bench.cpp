// carai_bench.cpp -- the car AI's frame: eleven drones of the generated trucks, with their
// turning tables, and this unit's racer on the demo track's road; each drone's controller
// (carAI_Update: the path search, hint, aim point, the corridor planner, the pace against the
// human and the pack) timed, the racers' own frame (physics and path) between frames not.
// Every 300 frames the trucks are put back on the road (not timed). Real clock.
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
#include "tests/support/truck/carai_standin.h"
#include "truck/sim/carai.h"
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
  // Racer 0 the human on this unit at full throttle, the others drones.
  if (!loaded)
    loaded = truckbench::LoadRace(g_setup, RACERS, false);
  return loaded;
}

// Two rows of six across the road, 20 ft across and 300 ft along, facing along it, then the
// race launch and the green light.
void Place()
{
  carAI_ModuleReset();
  for (int i = 0; i < RACERS; ++i)
    truckbench::PlaceOnGrid(g_setup[i].racer.get(), i, 0.05f, 20.0f);
  carAI_enabled = 1;
  truck_support::CarAI().startFrame = gameloop_Clock.frameCounter;
  carAI_StartRace();
  truck_support::TakeCalls();
  truck_support::TakeDebugLog();
}

void BM_CarAIOfElevenDrones(benchmark::State& state)
{
  if (!Load())
  {
    state.SkipWithError("the demo track or the racers did not load");
    return;
  }
  int frame = 0, tables = 0;
  Place();
  for (const RacerSetupEntry& e : g_setup)
    tables += e.racer->ai.turnTable ? 1 : 0;
  for (auto _ : state)
  {
    for (int i = 1; i < RACERS; ++i)
      carAI_Update(g_setup[i].racer.get());
    state.PauseTiming();
    gameloop_AdvanceFrame(4, 0);
    for (RacerSetupEntry& e : g_setup)
      racer_Update(e.racer.get());
    if (++frame == 300)
    {
      Place();
      frame = 0;
    }
    state.ResumeTiming();
  }
  state.counters["drones with tables"] = tables;
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_CarAIOfElevenDrones)->Unit(benchmark::kMicrosecond);
} // namespace
