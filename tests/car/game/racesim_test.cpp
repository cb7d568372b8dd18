// racesim_test.cpp -- the race's ticks over the probe's neighbours: which cars a tick steps and
// with what step (every car every tick with three computer cars, two a tick with four), the
// clock before the start, a finishing computer car leaving the order without the next one
// skipped, the slices never outnumbering the computer cars, the clutch of a human's car, pace
// balancing and a reset car made solid again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "car/core/flow.h"
#include "car/core/gs.h"
#include "car/core/mode.h"
#include "car/core/race.h"
#include "car/core/input.h"
#include "car/probe/standins/standins.h"
#include "car/sim/cardyn.h"
#include "car/sim/cartype.h"
#include "car/sim/ghostrec.h"
#include "car/sim/racer.h"
#include "car/sim/racesim.h"
#include "car/sim/racetime.h"

namespace
{
class RaceSim : public testing::Test
{
protected:
  // A human in slot 0 and `drones` computer cars after it; their physics off, so that only the
  // stepping's bookkeeping runs.
  void Field(int drones, int humans = 1)
  {
    g_secondsPerTick = 1.0f / 60;
    g_gameMode = MODE_RACING;
    g_gameType = 0;
    g_raceOver = 0;
    g_raceRunning = 1;
    for (int s = 0; s < CAR_SLOTS; s++)
    {
      g_cars[s] = {};
      g_carRacers[s] = {};
      g_raceSetup[s] = {};
      CarState& car = g_cars[s];
      car.slot = static_cast<int16_t>(s);
      car.respawnSequence = -1;
      car.paceFactor = car.timeScaleFactor = 1;
      car.solid = car.solidEstablished = 1;
      if (s >= humans + drones)
      {
        g_raceSetup[s].kind = RACE_KIND_EMPTY;
        continue;
      }
      car.inUse = 1;
      const bool human = s < humans;
      car.driverKind = human ? CAR_DRIVER_HUMAN : CAR_DRIVER_COMPUTER;
      car.computerDriven = !human;
      g_raceSetup[s].kind = human ? RACE_KIND_HUMAN : RACE_KIND_COMPUTER;
    }
    race_BuildCarLists();
    race_SetTick(0);
  }
};

// One human and three computer cars: all four every tick. One human and four: the computer cars
// two a tick, each every second tick with twice the step.
TEST_F(RaceSim, WhoIsSteppedEachTick)
{
  Field(3);
  for (int t = 1; t <= 4; t++)
  {
    race_Tick();
    for (int s = 0; s < 4; s++)
    {
      EXPECT_EQ(g_cars[s].tick, t) << s;
      EXPECT_FLOAT_EQ(g_cars[s].stepLength, 1.0f / 60) << s;
    }
  }
  Field(4);
  for (int t = 1; t <= 6; t++)
  {
    race_Tick();
    EXPECT_EQ(g_cars[0].tick, t);
    int stepped = 0;
    for (int s = 1; s <= 4; s++)
      stepped += g_cars[s].tick == t;
    EXPECT_EQ(stepped, 2) << t;
    for (int s = 1; s <= 4 && t > 2; s++)
    {
      if (g_cars[s].tick == t)
      {
        EXPECT_FLOAT_EQ(g_cars[s].stepLength, 2.0f / 60) << t << " " << s;
      }
    }
  }
}

// A stopped car keeps its clock but takes no more physics, and its wheel effects are cleared.
TEST_F(RaceSim, AStoppedCar)
{
  Field(3);
  g_cars[2].simEnabled = 1;
  g_cars[2].wheelEffectLevel[1] = 0.5f;
  race_StopCar(2);
  EXPECT_EQ(g_cars[2].simEnabled, 0);
  EXPECT_EQ(g_cars[2].wheelEffectLevel[1], 0);
  race_Tick();
  EXPECT_EQ(g_cars[2].tick, 1);
}

// A paused race takes no ticks, its clock and cars standing; resumed, it goes on from there.
TEST_F(RaceSim, PauseAndResume)
{
  Field(3);
  race_Tick();
  race_Pause();
  EXPECT_EQ(g_raceRunning, 0);
  for (int t = 0; t < 5; t++)
    race_Tick();
  EXPECT_EQ(g_raceTick, 1);
  EXPECT_EQ(g_cars[0].tick, 1);
  EXPECT_EQ(g_cars[3].tick, 1);
  race_Resume();
  race_Tick();
  EXPECT_EQ(g_raceTick, 2);
  EXPECT_EQ(g_cars[0].tick, 2);
  EXPECT_EQ(g_cars[3].tick, 2);
  EXPECT_FLOAT_EQ(g_cars[3].carTime, 2.0f / 60);
}

TEST_F(RaceSim, TheClockBeforeTheStart)
{
  Field(3);
  race_SetTick(180);
  EXPECT_EQ(g_raceTick, -180);
  EXPECT_FLOAT_EQ(g_raceTime, -3.0f);
  EXPECT_EQ(g_cars[2].tick, -180);
  EXPECT_FLOAT_EQ(g_cars[2].carTime, -3.0f);
}

// Game type 2: the ghost car (slot 1, the second on the human list) steps as its recording's
// rate asks. Recorded at 0.02 s a tick and played at 60 ticks a second it skips one tick in six;
// recorded at 1/60 s and played at 50 it steps twice in one tick of five; either way its clock
// keeps the race's and each step takes the next recorded tick.
TEST_F(RaceSim, AGhostCarKeepsItsRecordedRate)
{
  struct Case
  {
    float raceStep, recorded;
    int ticks, steps;
  };
  for (const Case& c : {Case{1.0f / 60, 0.02f, 6, 5}, Case{0.02f, 1.0f / 60, 5, 6}})
  {
    Field(0, 2);
    g_gameType = 2;
    g_secondsPerTick = c.raceStep;
    g_numPlayers = 0; // no pad read
    GhostHeader header{};
    header.mode = 1;
    header.secondsPerTick = c.recorded;
    header.count = 20;
    std::vector<uint8_t> ticks(3 * header.count, 0x01); // neutral, no steering, no pedals
    GhostEntry ghost{ticks.data(), &header};
    g_ghostSlots[1] = &ghost;
    g_cars[1].stepLength = c.recorded;
    race_SetTick(0);
    for (int t = 0; t < c.ticks; t++)
      race_Tick();
    g_ghostSlots[1] = nullptr;
    EXPECT_EQ(g_cars[0].tick, c.ticks) << "the player steps every tick";
    EXPECT_EQ(g_cars[1].tick, c.steps) << c.recorded;
    EXPECT_EQ(header.index, uint32_t(c.steps)) << c.recorded;
    EXPECT_FLOAT_EQ(g_cars[1].stepLength, c.recorded);
    EXPECT_NEAR(g_cars[1].carTime, g_raceTime, 1e-6f) << c.recorded;
  }
  g_gameType = 0;
  g_secondsPerTick = 1.0f / 60;
  g_numPlayers = 1;
}

// A computer car that finishes leaves the order in the tick it is stepped, and the one after it
// is stepped in its place; the slices never step a car twice, however the row lags behind.
TEST_F(RaceSim, AFinishingComputerCarLeavesTheOrder)
{
  Field(5);
  race_Tick();
  race_Tick();
  // The next slice starts at the cursor: finish that car.
  const int next = g_droneOrder[g_droneCursor];
  const int after = g_droneOrder[(g_droneCursor + 1) % g_droneOrderCount];
  g_carRacers[next].flow.raceStatus = 1;
  race_Tick();
  EXPECT_EQ(g_carRacers[next].flow.raceStatus, 2);
  EXPECT_EQ(g_droneOrderCount, 4);
  EXPECT_EQ(g_cars[after].tick, g_raceTick) << "stepped in the same tick";
  for (int s = 1; s <= 5; s++)
    EXPECT_NE(g_droneOrder[std::min(s - 1, g_droneOrderCount - 1)], next);
  // Three more finish at once: one computer car is left, stepped once a tick.
  for (int i = 0; i < g_droneOrderCount - 1; i++)
    g_carRacers[g_droneOrder[i]].flow.raceStatus = 1;
  for (int t = 0; t < 6; t++)
  {
    const int32_t before = g_raceTick;
    race_Tick();
    for (int s = 1; s <= 5; s++)
    {
      if (g_carRacers[s].flow.raceStatus < 2)
      {
        EXPECT_GT(g_cars[s].stepLength, 0) << "tick " << before + 1 << " car " << s;
      }
    }
  }
  EXPECT_EQ(g_droneOrderCount, 1);
}

TEST_F(RaceSim, ClutchOfAHumansCar)
{
  struct Case
  {
    int16_t rpm;
    float throttle, brake, clutch;
  };
  for (const Case& c : {Case{900, 0, 0, 1}, Case{900, 0.5f, 0, 0}, Case{3000, 0, 0.5f, 0},
                        Case{3000, 0, 0.9f, 1}, Case{-4500, 0, 0.9f, 0.5f}, Case{5000, 0, 0.9f, 0}})
  {
    CarState car{};
    car.displayRpm = c.rpm;
    car.throttleInput = c.throttle;
    car.brakeInput = c.brake;
    race_UpdateClutch(&car);
    EXPECT_FLOAT_EQ(car.clutchInput, c.clutch) << c.rpm << " " << c.brake;
  }
}

// Mode 2: a human 750 behind the leading human moves toward 1.05, one 3000 behind toward 1.1;
// mode 1 toward 0.975 and 0.95; the leader stays at 1.0.
TEST_F(RaceSim, PaceBalancing)
{
  for (int8_t mode : {2, 1})
  {
    Field(0, 3);
    g_numPlayers = 3;
    g_paceMode = mode;
    g_carRacers[0].progress = 5000;
    g_carRacers[1].progress = 4250;
    g_carRacers[2].progress = 2000;
    for (int i = 0; i < 600; i++)
      race_BalancePace();
    EXPECT_NEAR(g_cars[0].paceFactor, 1.0f, 1e-5f);
    EXPECT_NEAR(g_cars[1].paceFactor, mode == 2 ? 1.05f : 0.975f, 1e-4f);
    EXPECT_NEAR(g_cars[2].paceFactor, mode == 2 ? 1.1f : 0.95f, 1e-4f);
  }
  // One player, balancing only the humans: off, every car at 1.0.
  g_numPlayers = 1;
  race_BalancePace();
  EXPECT_EQ(g_cars[2].paceFactor, 1.0f);
  g_paceMode = 0;
}

// A car made non-solid by a reset is solid again 5.0 s later in a race, 0.6 s later in game
// types 5 and 6.
TEST_F(RaceSim, SolidAgain)
{
  for (int type : {0, 5, 6})
  {
    Field(3);
    g_gameType = type;
    CarState& car = g_cars[2];
    car.solid = car.solidEstablished = 0;
    g_carRacers[2].unsolidSince = 0;
    float solidAt = -1;
    for (int t = 0; t < 400 && solidAt < 0; t++)
    {
      race_Tick();
      if (car.solidEstablished)
        solidAt = car.carTime;
    }
    const float want = type == 0 ? 5.0f : 0.6f;
    EXPECT_NEAR(solidAt, want, 1.5f / 60) << type;
  }
  g_gameType = 0;
}
// A human's reset request after the start's grace is granted: the same step restarts the car
// into its respawn flight, no longer solid. It is refused while a respawn runs, in the first
// five seconds, for a racer not racing, after the race has ended and, with option 31, at 10 ft/s
// or more.
TEST_F(RaceSim, AGrantedResetStartsTheRespawnFlight)
{
  struct Case
  {
    const char* what;
    int16_t respawn;
    int ticksBefore; // before the start
    int8_t raceStatus, raceOver, option31;
    float speed;
    bool granted;
  };
  for (const Case& c : {
           Case{"granted", -1, -400, 0, 0, 0, 30, true},
           Case{"respawning", 0, -400, 0, 0, 0, 0, false},
           Case{"in the grace", -1, 0, 0, 0, 0, 0, false},
           Case{"not racing", -1, -400, 1, 0, 0, 0, false},
           Case{"race over", -1, -400, 0, 1, 0, 0, false},
           Case{"option 31 slow", -1, -400, 0, 0, 1, 9.9f, true},
           Case{"option 31 at 10", -1, -400, 0, 0, 1, 10, false},
       })
  {
    Field(3);
    g_numPlayers = 0; // the request stands as set, no pad read over it
    race_SetTick(c.ticksBefore);
    CarState& car = g_cars[0];
    car.posePosition = {10, 2, 30};
    car.poseOrientation = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    car.weightChoice = 2;
    car_Setup(&car);
    car.simEnabled = 1;
    car.respawnSequence = c.respawn;
    car.speed = c.speed;
    g_carRacers[0].flow.raceStatus = c.raceStatus;
    g_raceOver = c.raceOver;
    g_raceOptions.option31 = c.option31;
    car_Input(0)->resetRequest = 1;
    race_Tick();
    EXPECT_EQ(car.solidEstablished, c.granted ? 0 : 1) << c.what;
    EXPECT_EQ(car.respawning, c.granted ? 1 : 0) << c.what;
    if (c.granted)
    {
      EXPECT_EQ(g_carRacers[0].flow.respawnState, 0) << c.what << ": placed, the request is done";
      EXPECT_GE(car.respawnSequence, 0) << c.what << ": flying";
    }
    car_Input(0)->resetRequest = 0;
  }
  g_raceOptions.option31 = 0;
  g_raceOver = 0;
  g_numPlayers = 1;
}

// With option 31 a restart asked for a racing car leaves it where it is and retires it at its
// car time: it finishes behind a car that really finished later.
TEST_F(RaceSim, ARestartUnderOption31RetiresTheCar)
{
  Field(3);
  g_numRacers = 4;
  g_raceOptions.laps = 3;
  g_cars[1].lapsCompleted = 3;
  race_FinishCar(1, 200);
  g_raceOptions.option31 = 1;
  CarState& car = g_cars[2];
  car.position = {50, 1, 70};
  car.carTime = 120;
  car.lapsCompleted = 1;
  race_StartCar(2, 2);
  const CarRacer& r = g_carRacers[2];
  EXPECT_EQ(car.position.x, 50);
  EXPECT_EQ(car.position.z, 70);
  EXPECT_EQ(r.flow.raceStatus, 1);
  EXPECT_EQ(r.flow.finished, 1);
  EXPECT_EQ(r.finishTime, 120);
  EXPECT_EQ(g_carRacers[1].racePosition, 0);
  EXPECT_GT(r.racePosition, g_carRacers[1].racePosition);
  // Without the option the same request places the car again.
  Field(3);
  g_raceOptions.option31 = 0;
  g_cars[2].lapsCompleted = 1;
  g_carRacers[2].flow.raceStatus = 0;
  race_StartCar(2, 2);
  EXPECT_EQ(g_carRacers[2].flow.raceStatus, 0);
  EXPECT_EQ(g_carRacers[2].flow.finished, 0);
}
} // namespace
