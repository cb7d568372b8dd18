// standings_test.cpp -- the computer cars' pacing: the shaping values at catch-up level 5, the
// start phase's time scales, humans close together left unpaired, a computer car taken by one
// human only, the 0.01 ramp, and the clamped line.
#include <gtest/gtest.h>

#include "car/core/mode.h"
#include "car/core/race.h"
#include "car/sim/cardyn.h"
#include "car/sim/cartype.h"
#include "car/sim/racer.h"
#include "car/sim/racetime.h"
#include "car/sim/standings.h"

namespace
{
class Standings : public testing::Test
{
protected:
  // Cars 0..humans-1 human, the rest computer, race positions in slot order, 100 units apart
  // along x and in progress.
  void Field(int humans, int cars)
  {
    g_gameMode = MODE_RACING;
    g_gameType = 0;
    g_raceOptions = {};
    g_raceEnding = 0;
    g_allHumansFinished = 0;
    g_lastLapFlag = 0;
    g_numRacers = static_cast<int8_t>(cars);
    for (int s = 0; s < CAR_SLOTS; s++)
    {
      g_cars[s] = {};
      g_carRacers[s] = {};
      if (s >= cars)
        continue;
      g_cars[s].inUse = 1;
      g_cars[s].slot = static_cast<int16_t>(s);
      const bool human = s < humans;
      g_cars[s].driverKind = human ? CAR_DRIVER_HUMAN : CAR_DRIVER_COMPUTER;
      g_cars[s].computerDriven = !human;
      g_cars[s].speedFactor = g_cars[s].timeScaleFactor = 1.0f;
      g_carRacers[s].racePosition = static_cast<uint8_t>(s);
      g_carRacers[s].position = {-100.0f * float(s), 0, 0};
      g_carRacers[s].progress = 1000.0f - 100.0f * float(s);
    }
  }
  void TearDown() override { g_gameMode = MODE_MAINMENU; }
};

TEST_F(Standings, TheStartPhaseStaggersTheComputerCarsClocks)
{
  Field(1, 4);
  g_carRacers[0].racePosition = 3; // the human last
  for (int s = 1; s < 4; s++)
    g_carRacers[s].racePosition = static_cast<uint8_t>(s - 1);
  g_raceTime = 2.0f;
  stand_Update();
  EXPECT_FLOAT_EQ(g_cars[1].timeScaleFactor, 1.02f);
  EXPECT_FLOAT_EQ(g_cars[2].timeScaleFactor, 1.0f);
  EXPECT_FLOAT_EQ(g_cars[3].timeScaleFactor, 0.98f);
  EXPECT_EQ(g_carRacers[3].dronePlace, 2);
}

// Level 5: a leader far ahead is slowed toward C = 0.9, 0.01 a frame; the last car far behind
// gets a faster clock toward A = 1.1; a factor at 0.95 reaches 1.0 in five frames.
TEST_F(Standings, AtLevelFiveTheTargetsAreTheBareValues)
{
  Field(0, 3);
  g_raceOptions.paceCars = 5;
  g_raceTime = 10.0f;
  g_carRacers[0].progress = 2000; // 600 ahead of the second
  g_carRacers[1].progress = 1400;
  g_carRacers[2].progress = 1000; // 400 behind
  for (int f = 0; f < 20; f++)
    stand_Update();
  EXPECT_NEAR(g_cars[0].speedFactor, 0.9f, 1e-5f);
  EXPECT_NEAR(g_cars[0].timeScaleFactor, 1.0f, 1e-5f);
  EXPECT_NEAR(g_cars[2].timeScaleFactor, 1.1f, 1e-5f);
  EXPECT_NEAR(g_cars[2].speedFactor, 1.0f, 1e-5f);
  g_carRacers[0].progress = 1400; // level with the second: speed target D = 1.0
  g_cars[0].speedFactor = 0.95f;
  for (int f = 1; f <= 5; f++)
  {
    stand_Update();
    EXPECT_EQ(g_cars[0].speedFactor >= 1.0f - 1e-6f, f == 5) << f;
  }
}

// Two humans within 70 units take no computer car; a lone human takes the nearer neighbour, and
// a computer car is taken by one human only.
TEST_F(Standings, PairingWithHumans)
{
  Field(2, 4);
  g_raceTime = 10.0f;
  g_carRacers[1].position = {-50, 0, 0}; // humans 0 and 1 within 70
  stand_Update();
  for (int s = 2; s < 4; s++)
    EXPECT_EQ(g_cars[s].pairedCar, s) << s;
  Field(2, 5);
  g_raceTime = 10.0f;
  // Race order: human 0, computer 2, human 1, computer 3, computer 4.
  g_carRacers[2].racePosition = 1;
  g_carRacers[1].racePosition = 2;
  g_carRacers[2].position = {-150, 0, 0};
  g_carRacers[1].position = {-200, 0, 0};
  stand_Update();
  EXPECT_EQ(g_cars[2].pairedCar, 0) << "behind human 0, taken by him";
  EXPECT_EQ(g_cars[3].pairedCar, 1) << "already taken: human 1 takes the one behind";
}

TEST_F(Standings, TheClampedLine)
{
  EXPECT_FLOAT_EQ(stand_InterpClamped(200, 60, 0.8f, 1.0f, 300), 0.8f);
  EXPECT_FLOAT_EQ(stand_InterpClamped(200, 60, 0.8f, 1.0f, 130), 0.9f);
  EXPECT_FLOAT_EQ(stand_InterpClamped(200, 60, 0.8f, 1.0f, 10), 1.0f);
  for (float x : {5.0f, 5.0002f, 5.0005f})
    EXPECT_FLOAT_EQ(stand_InterpClamped(5, 5.0005f, 1, 3, x), 2.0f) << x;
}
} // namespace
