// race_bench.cpp -- the simulation as a race runs it, over the generated craft (40 test points
// each) on the generated loop course with half-foot swells: the physics step of eight racing
// boats with every test point tested, and a whole race frame of a full field of a human and
// fifteen drones (race control, controls, physics with the race's settings and the detail
// limit, finish line, path and places with far flags and pacing, cameras). The race is started
// again when it ends.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "boat/sim/physboat.h"
#include "boat/sim/physstep.h"
#include "console/base/settings.h"
#include "tests/boat/boatsim/race.h"

namespace
{
void StartRace(int racers, int reduced, int humans = 0)
{
  console::SetSetting("CONSOLE_HOST_ROOT", BOATSIM_WORLD_DIR);
  boatsim::Options o;
  o.racers = racers;
  o.humans = humans;
  o.script = "0 0.1 1\n"; // the human: full throttle, a little right
  o.laps = 99;
  std::string error;
  if (!boatsim::Start(o, &error))
  {
    std::fprintf(stderr, "race_bench: %s\n", error.c_str());
    std::abort();
  }
  phys_State.reducedPoints = reduced;
  // Under way before the clock runs.
  for (int f = 0; f < 120; ++f)
    boatsim::Frame();
}

void BM_PhysUpdateAll8BoatsEveryPoint(benchmark::State& state)
{
  StartRace(8, 0);
  int n = 0;
  for (auto _ : state)
  {
    phys_UpdateAll();
    // Every 30 steps a whole race frame, untimed, keeps the drones steering round the course.
    if (++n % 30 == 0)
    {
      state.PauseTiming();
      boatsim::Frame();
      if (boatsim::FrameCount() > 6000)
        StartRace(8, 0);
      state.ResumeTiming();
    }
  }
  state.counters["boat_steps"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 8, benchmark::Counter::kIsRate);
}

void BM_RaceFrame16Racers(benchmark::State& state)
{
  StartRace(16, 1, 1);
  for (auto _ : state)
  {
    boatsim::Frame();
    if (boatsim::FrameCount() > 6000)
    {
      state.PauseTiming();
      StartRace(16, 1, 1);
      state.ResumeTiming();
    }
  }
  state.counters["frames"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PhysUpdateAll8BoatsEveryPoint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RaceFrame16Racers)->Unit(benchmark::kMicrosecond);
} // namespace
