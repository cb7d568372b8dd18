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
#include "tests/boat/support/loop_race.h"

namespace
{
constexpr int BOATS = 8;
PhysBoat* g_boats[BOATS];
Orient g_start[BOATS];
bool g_ready = false;

void SetUp()
{
  if (g_ready)
    return;
  g_ready = true;
  boat_boats::StartLoopRace(BOATS, g_boats, g_start);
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
