// coll_bench.cpp -- a race frame of sixteen drones racing in a pack with the collision pass and
// the boats' responses (race control, controls, the physics step of all sixteen, the collision
// pass, finish line, path and places, cameras), over the generated craft on the generated loop
// course. The clock runs only over the frames where the pack is bunched from the start (85 to
// 150, about three boat contacts a frame); the race is started again after them, untimed.
// Then the attract demo's sixteen on the collision course, over the frames where the pack runs
// through the pickups in contact every frame (the pickups taken, the objects and walls hit).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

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

// The collision course's pack: the window of consecutive frames, each with a boat contact, in
// which the most pickups are taken, found by one untimed run of the race.
struct Window
{
  uint32_t from = 0, to = 0;
};

void StartCoursePack(uint32_t until)
{
  console::SetSetting("CONSOLE_HOST_ROOT", BOATSIM_WORLD_DIR);
  boatsim::Options o;
  o.racers = 16;
  o.laps = 99;
  o.course = "HCOLLCOURSE";
  std::string error;
  if (!boatsim::Start(o, &error))
  {
    std::fprintf(stderr, "coll_bench: %s\n", error.c_str());
    std::abort();
  }
  while (boatsim::FrameCount() < until)
    boatsim::Frame();
}

Window FindContactWindow()
{
  constexpr uint32_t SCAN = 600;
  StartCoursePack(0);
  std::vector<uint32_t> contacts, pickups;
  uint32_t c0 = 0, p0 = 0;
  while (boatsim::FrameCount() < SCAN)
  {
    boatsim::Frame();
    const boatsim::Checks& c = boatsim::GetChecks();
    contacts.push_back(c.boatContacts - c0);
    pickups.push_back(c.pickupsTaken - p0);
    c0 = c.boatContacts;
    p0 = c.pickupsTaken;
  }
  Window best;
  uint32_t bestPickups = 0;
  for (uint32_t i = 0; i < SCAN;)
  {
    if (!contacts[i])
    {
      ++i;
      continue;
    }
    uint32_t j = i, taken = 0;
    while (j < SCAN && contacts[j])
      taken += pickups[j++];
    if (taken > bestPickups || (taken == bestPickups && j - i > best.to - best.from))
    {
      bestPickups = taken;
      best = {i + 1, j + 1}; // frames counted after they ran
    }
    i = j;
  }
  return best;
}

void BM_PackFrame16BoatsThroughThePickups(benchmark::State& state)
{
  static const Window w = FindContactWindow();
  if (w.to <= w.from)
  {
    state.SkipWithError("no frames with contacts");
    return;
  }
  StartCoursePack(w.from - 1);
  boatsim::Checks before = boatsim::GetChecks();
  uint64_t contacts = 0, pickups = 0;
  for (auto _ : state)
  {
    boatsim::Frame();
    if (boatsim::FrameCount() >= w.to)
    {
      state.PauseTiming();
      contacts += boatsim::GetChecks().boatContacts - before.boatContacts;
      pickups += boatsim::GetChecks().pickupsTaken - before.pickupsTaken;
      StartCoursePack(w.from - 1);
      before = boatsim::GetChecks();
      state.ResumeTiming();
    }
  }
  contacts += boatsim::GetChecks().boatContacts - before.boatContacts;
  pickups += boatsim::GetChecks().pickupsTaken - before.pickupsTaken;
  const double n = static_cast<double>(state.iterations());
  state.counters["contacts_per_frame"] = static_cast<double>(contacts) / n;
  state.counters["pickups_per_frame"] = static_cast<double>(pickups) / n;
  state.counters["window_from"] = w.from;
  state.counters["window_to"] = w.to;
}
BENCHMARK(BM_PackFrame16BoatsThroughThePickups)->Unit(benchmark::kMicrosecond);
} // namespace
