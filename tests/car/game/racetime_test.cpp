// racetime_test.cpp -- the race timing on track 0's generated route network (four routes, the
// second marked route 2): the start line crossed at the start counts no lap, a lap counts once
// the second marked route was entered, reversing back through the gate just crossed counts
// nothing, equal finish times keep slot order, the cars still racing are ranked by progress
// behind the finishers, and the time limits.
#include <gtest/gtest.h>

#include <vector>

#include "car/core/clock.h"
#include "car/core/flow.h"
#include "car/core/gs.h"
#include "car/core/mode.h"
#include "car/core/race.h"
#include "car/core/track.h"
#include "car/sim/cardyn.h"
#include "car/sim/cartype.h"
#include "car/sim/racer.h"
#include "car/sim/racesim.h"
#include "car/sim/racetime.h"
#include "car/sim/route.h"
#include "tools/mkcartrack/route_builder.h"

namespace
{
class RaceTime : public testing::Test
{
protected:
  void SetUp() override
  {
    m_routes = cartrack::BuildRoutes(0, false);
    g_routeData = m_routes.data();
    route_NewBlock();
    route_Reset();
    route_Load();
    g_gameMode = MODE_RACING;
    g_gameType = 0;
    g_numPlayers = 1;
    g_raceOptions = {};
    g_raceOptions.laps = 3;
    g_raceOptions.drones = 3;
    game_InitRaceField();
    for (int s = 0; s < CAR_SLOTS; s++)
    {
      g_cars[s] = {};
      g_carRacers[s] = {};
      g_cars[s].slot = static_cast<int16_t>(s);
      g_cars[s].inUse = s < 4;
      g_cars[s].driverKind = s == 0 ? CAR_DRIVER_HUMAN : CAR_DRIVER_COMPUTER;
      g_cars[s].respawnSequence = -1;
      g_cars[s].nextRoute = 1;
    }
  }
  void TearDown() override
  {
    g_gameMode = MODE_MAINMENU;
    g_routeData = nullptr;
  }
  // Car c `ahead` ft past route r's gate along its direction, a frame later.
  static void At(int c, int r, float ahead)
  {
    const RouteRecord& g = g_routes.routes[r];
    g_carRacers[c].position = {g.gate[0] + ahead * g.direction[0], g.gate[1],
                               g.gate[2] + ahead * g.direction[2]};
    g_cars[c].carTime += 1.0f / 60;
    race_UpdateProgress();
  }
  std::vector<uint8_t> m_routes;
};

TEST_F(RaceTime, ALapCountsOnlyAfterTheSecondMarkedRoute)
{
  CarState& car = g_cars[1];
  ASSERT_EQ(g_routes.header.startRoute, 0);
  ASSERT_EQ(g_routes.header.secondRoute, 2);
  car.route = 3;
  car.nextRoute = 0;
  race_PassGate(&car, 1.0f); // the start line at the start
  EXPECT_EQ(car.route, 0);
  EXPECT_EQ(car.lapsCompleted, 0);
  for (int r : {1, 2, 3})
  {
    race_PassGate(&car, 2.0f);
    EXPECT_EQ(car.route, r);
  }
  race_PassGate(&car, 90.0f);
  EXPECT_EQ(car.lapsCompleted, 1);
  EXPECT_EQ(car.nextRoute, 1);
}

// Through gate 1 forward moves the car into route 1; back through it counts nothing (the next
// gate is already 2's); forward again does not pass it twice.
TEST_F(RaceTime, ReversingBackThroughTheGateJustCrossedCountsNothing)
{
  CarState& car = g_cars[2];
  car.route = 0;
  car.nextRoute = 1;
  At(2, 1, -3);
  At(2, 1, 3);
  EXPECT_EQ(car.route, 1);
  EXPECT_EQ(car.nextRoute, 2);
  At(2, 1, -3);
  At(2, 1, 3);
  EXPECT_EQ(car.route, 1);
  // Round a gate outside its capture distance: no crossing.
  car.route = 0;
  car.nextRoute = 1;
  car.gateSide = -1;
  const RouteRecord& g = g_routes.routes[1];
  const float side[2] = {-g.direction[2], g.direction[0]};
  for (float ahead : {-3.0f, 3.0f})
  {
    g_carRacers[2].position = {g.gate[0] + ahead * g.direction[0] + 60 * side[0], g.gate[1],
                               g.gate[2] + ahead * g.direction[2] + 60 * side[1]};
    race_UpdateProgress();
  }
  EXPECT_EQ(car.route, 0);
}

// Finishers hold the first places (equal times in slot order), the cars still racing follow by
// progress.
TEST_F(RaceTime, FinishersFirstInTimeOrderThenTheRestByProgress)
{
  g_carRacers[0].progress = 100;
  g_carRacers[1].progress = 300;
  g_carRacers[2].progress = 200;
  g_carRacers[3].progress = 50;
  race_FinishCar(3, 100.0f);
  race_FinishCar(2, 100.0f);
  const std::vector<int> want = {3, 2, 0, 1}; // slots 0-3
  for (int s = 0; s < 4; s++)
    EXPECT_EQ(g_carRacers[s].racePosition, want[size_t(s)]) << s;
}

// The last human to finish cuts the race timer to one second. In the ghost race only the player
// counts: a ghost car (human-driven, slot 1) finishing first cuts nothing; in other types every
// human does.
TEST_F(RaceTime, TheLastHumansFinishCutsTheTimer)
{
  struct Case
  {
    int type;
    int first, second;  // finishing order
    bool cutAfterFirst; // the timer at one second after the first finish
  };
  for (const Case& c : {Case{2, 1, 0, false}, Case{2, 0, 1, true}, Case{0, 1, 0, false}})
  {
    g_gameType = c.type;
    g_numPlayers = 2;
    g_allHumansFinished = 0;
    for (int s : {0, 1})
    {
      g_cars[s].driverKind = CAR_DRIVER_HUMAN;
      g_carRacers[s].flow.finished = 0;
    }
    clock_TimerStart(30.0f);
    race_FinishCar(c.first, 60.0f);
    EXPECT_EQ(g_allHumansFinished, c.cutAfterFirst ? 1 : 0) << c.type << " " << c.first;
    EXPECT_NEAR(clock_TimerRemaining(), c.cutAfterFirst ? 1.0f : 30.0f, 1e-4f) << c.type;
    race_FinishCar(c.second, 61.0f);
    EXPECT_EQ(g_allHumansFinished, 1) << c.type << " " << c.second;
    EXPECT_NEAR(clock_TimerRemaining(), 1.0f, 1e-4f) << c.type;
  }
  g_gameType = 0;
  g_numPlayers = 1;
  g_allHumansFinished = 0;
}

TEST_F(RaceTime, TheTimeLimits)
{
  struct Case
  {
    int type, track;
    float limit;
  };
  for (const Case& c : {Case{2, 3, 390}, Case{2, 0, 225}, Case{2, 6, 600}, Case{0, 3, 600}})
  {
    g_gameType = c.type;
    g_trackIndex = c.track;
    EXPECT_EQ(race_GetTimeLimit(), c.limit) << c.type << " " << c.track;
  }
  g_trackIndex = 0;
  g_gameType = 0;
}
} // namespace
