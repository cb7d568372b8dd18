// field_bench.cpp -- one race frame of a whole field on the real clock: a human (on an idle pad)
// and five computer cars on track 0's generated ring with its route network, built and placed as
// the race's set-up does: the tick (the computer drivers, every car's vehicle step, the respawn
// bookkeeping), the racer synchronisation, the cars located with the gates timed and the field
// ranked, the pace balancing and the standings' pacing, and the respawn checks. The field is built
// afresh every 90 s of race time, before the drones finish, outside the timing.
#include <benchmark/benchmark.h>

#include <vector>

#include "car/core/flow.h"
#include "car/core/gs.h"
#include "car/core/mode.h"
#include "car/core/race.h"
#include "car/core/track.h"
#include "car/sim/cartype.h"
#include "car/sim/colldata.h"
#include "car/sim/crash.h"
#include "car/sim/drone.h"
#include "car/sim/racer.h"
#include "car/sim/racesim.h"
#include "car/sim/route.h"
#include "car/sim/standings.h"
#include "tools/mkcartrack/coll_builder.h"
#include "tools/mkcartrack/route_builder.h"

namespace
{
struct Field
{
  std::vector<uint8_t> road = cartrack::BuildRoad(0);
  std::vector<uint8_t> routes = cartrack::BuildRoutes(0, false);
  Field()
  {
    g_collisionData = road.data();
    g_collisionBytes = static_cast<uint32_t>(road.size());
    coll_MapData();
    g_routeData = routes.data();
    route_NewBlock();
    route_Reset();
    ai_ResetForTrack();
    g_gravity = 32.2f;
    g_secondsPerTick = 1.0f / 60;
  }
  void Build()
  {
    g_gameMode = MODE_RACING;
    g_gameType = 0;
    g_numPlayers = 1;
    g_raceOptions = {};
    g_raceOptions.drones = 5;
    g_raceOptions.laps = 3;
    game_InitRaceField();
    race_InitCars();
    race_BuildField();
    for (int s = 0; s < RACE_SLOTS; s++)
      race_StartCar(0, s);
    race_SetTick(0);
    g_raceRunning = 1;
  }
  static void Frame()
  {
    race_Tick();
    race_PostStep();
    race_UpdateProgress();
    stand_Frame();
    car_CheckRespawns();
  }
};

void BM_FieldFrame(benchmark::State& state)
{
  static Field field;
  field.Build();
  for (auto _ : state)
  {
    if (g_raceTick >= 90 * 60)
    {
      state.PauseTiming();
      field.Build();
      state.ResumeTiming();
    }
    Field::Frame();
  }
  int racing = 0;
  for (int s = 0; s < CAR_SLOTS; s++)
    racing += g_cars[s].inUse && g_carRacers[s].flow.raceStatus == 0;
  state.counters["cars_racing"] = racing;
}
BENCHMARK(BM_FieldFrame)->Unit(benchmark::kMillisecond)->MinTime(3.0);
} // namespace
