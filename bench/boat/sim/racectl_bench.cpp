// racectl_bench.cpp -- race control's share of a race frame for a full field on the generated
// loop course: one human and fifteen drones moving along the course, every drone driven (turn
// and lane look-ahead, steering, throttle), then the far flags, the detail limit and the pacing
// (schedules, shadows, catch-up) the place update runs with a human.
#include <benchmark/benchmark.h>

#include <cstring>

#include "boat/engine/flow.h"
#include "boat/engine/rbody.h"
#include "boat/engine/sector.h"
#include "boat/engine/worldob.h"
#include "boat/sim/path.h"
#include "boat/sim/physboat.h"
#include "boat/sim/racectl.h"
#include "boat/sim/racer.h"
#include "boat/sim/water.h"
#include "tests/boat/support/boats_standin.h"
#include "tests/boat/support/game_standin.h"
#include "tests/support/boat/flow_fakes.h"
#include "tests/support/boat/place_track.h"
#include "tools/mkboattrack/boattrack_builder.h"

namespace
{
boattrack::Course s_course;

void StartOnLoop()
{
  boat_fakes::Init(8u << 20);
  boat_game::Reset();
  boat_boats::Reset();
  sector_Init();
  boat_game::RunStartup();
  water_Init();
  path_Startup();
  s_course = boattrack::LoopCourse();
  race_State.looped = 1;
  race_State.laps = 3;
  race_State.phase = 4;
  sector_LoadCache(boat_fakes::PlaceTrack(boattrack::TrackEntry(s_course)), 0);
  path_SetUpTrack();
  boat_game::SetupGame({2});
  boat_game::StartRace();
  // Every boat on the band centre between two lines, spread round the lap.
  const int lines = static_cast<int>(s_course.lines.size());
  for (uint32_t i = 0; i < racerCount; ++i)
  {
    RacerRecord* r = racerList[i];
    WorldOb* ob = r->worldOb.get();
    float x0, z0, x1, z1;
    const int line = (static_cast<int>(i) * 2) % (lines - 1);
    boattrack::BandCentre(s_course, line, &x0, &z0);
    boattrack::BandCentre(s_course, line + 1, &x1, &z1);
    ob->orient.pos[0] = 0.5f * (x0 + x1);
    ob->orient.pos[2] = 0.5f * (z0 + z1);
    PathSector* s = nullptr;
    if (path_FindSector(&s, ob->orient.pos[0], ob->orient.pos[2], nullptr) && s)
      path_InitTracker(s, ob->orient.pos, &r->physBoat.path);
    r->physBoat.body = ob->body;
    ob->body->LinearVelocity_WS[0] = 0.1f * (x1 - x0);
    ob->body->LinearVelocity_WS[2] = 0.1f * (z1 - z0);
  }
}

void BM_RaceControl16Racers(benchmark::State& state)
{
  StartOnLoop();
  leadingHumanSlot = 0;
  int driven = 0;
  for (uint32_t i = 0; i < racerCount; ++i)
    driven += !(racerList[i]->flags & RACER_FLAG_HUMAN) && racerList[i]->physBoat.path.sector;
  for (auto _ : state)
  {
    racectl_UpdateAll();
    racectl_UpdateFarFlags();
    racectl_LimitDroneDetail();
    racectl_UpdatePacing();
    race_State.clock += 1.0f / 30.0f;
    ++gameloop_FrameCounter;
    benchmark::ClobberMemory();
  }
  state.counters["drones_driven"] = driven;
  state.counters["frames"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK(BM_RaceControl16Racers)->Unit(benchmark::kMicrosecond);
