// coll_bench.cpp -- a race frame of sixteen drones racing in a pack with the collision pass and
// the boats' responses (race control, controls, the physics step of all sixteen, the collision
// pass, finish line, path and places, cameras), over the generated craft on the generated loop
// course. The clock runs only over the frames where the pack is bunched from the start (85 to
// 150, about three boat contacts a frame); the race is started again after them, untimed.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "console/base/settings.h"
#include "tests/boat/boatsim/race.h"

namespace
{
constexpr uint32_t PACK_FROM = 85, PACK_TO = 150;

void StartPack()
{
  console::SetSetting("CONSOLE_HOST_ROOT", BOATSIM_WORLD_DIR);
  boatsim::Options o;
  o.racers = 16;
  o.laps = 99;
  o.collisions = true;
  std::string error;
  if (!boatsim::Start(o, &error))
  {
    std::fprintf(stderr, "coll_bench: %s\n", error.c_str());
    std::abort();
  }
  while (boatsim::FrameCount() < PACK_FROM)
    boatsim::Frame();
}

void BM_PackFrame16BoatsWithCollisions(benchmark::State& state)
{
  StartPack();
  uint64_t contacts = 0;
  uint32_t before = boatsim::GetChecks().boatContacts;
  for (auto _ : state)
  {
    boatsim::Frame();
    if (boatsim::FrameCount() >= PACK_TO)
    {
      state.PauseTiming();
      contacts += boatsim::GetChecks().boatContacts - before;
      StartPack();
      before = boatsim::GetChecks().boatContacts;
      state.ResumeTiming();
    }
  }
  contacts += boatsim::GetChecks().boatContacts - before;
  state.counters["contacts_per_frame"] =
      static_cast<double>(contacts) / static_cast<double>(state.iterations());
  state.counters["frames"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PackFrame16BoatsWithCollisions)->Unit(benchmark::kMicrosecond);
} // namespace
