// racesync_test.cpp -- the racer records filled once a frame: the body's lean within its class's
// limits, the wheel effects' entry thresholds, levels and decay, the majority surface, the
// effect and solidity copies, and a car out of the race left alone.
#include <gtest/gtest.h>

#include <cmath>

#include "car/core/race.h"
#include "car/sim/cartype.h"
#include "car/sim/racer.h"
#include "tests/support/car/sim_fakes.h"

namespace
{
const Matrix33 IDENTITY = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};

CarState& Car(uint8_t type = 0)
{
  g_gravity = 32.2f;
  CarState& car = g_cars[0];
  car = {};
  car.carType = type;
  car.weightChoice = 2;
  car.respawnSequence = -1;
  car.poseOrientation = IDENTITY;
  car_SetupType(&car);
  car.inUse = 1;
  car.stepTimeScale = 1;
  car.displayOrientation = IDENTITY;
  car.solid = car.solidEstablished = 1;
  for (uint16_t& t : car.wheelContactType)
    t = 0;
  return car;
}

class RaceSync : public testing::Test
{
protected:
  void SetUp() override
  {
    sim_fakes::Reset();
    for (CarState& c : g_cars)
      c = {};
    g_gameType = 0;
    g_raceOver = 0;
    g_raceTime = 0;
    for (RaceSetupEntry& e : g_raceSetup)
      e = {};
    g_raceSetup[0].kind = RACE_KIND_HUMAN;
  }
};

// The lean settles at its class's limits and never passes them; class 2 (type 0) never leans.
TEST_F(RaceSync, BodyLeanWithinItsClass)
{
  struct Case
  {
    uint8_t type;
    float side, along;
    float roll, pitch;
  };
  for (const Case& c : {Case{10, 1e6f, 1e6f, -0.06f, 0.07f}, Case{10, -1e6f, -1e6f, 0.06f, -0.04f},
                        Case{10, 4500, 2750, -0.03f, 0.035f}, Case{10, 1000, 0, 0, 0},
                        Case{9, -1e6f, 1e6f, 0.03f, 0.04f}, Case{0, 1e6f, 1e6f, 0, 0}})
  {
    SetUp();
    CarState& car = Car(c.type);
    for (Vec3& f : car.wheelForce)
      f = {c.side / 4, 0, c.along / 4};
    float most = 0;
    for (int frame = 0; frame < 60; frame++)
    {
      race_SyncRacers();
      most = std::fmax(most, std::fabs(g_carRacers[0].bodyRoll));
    }
    EXPECT_NEAR(g_carRacers[0].bodyRoll, c.roll, 1e-5f) << int(c.type) << " " << c.side;
    EXPECT_NEAR(g_carRacers[0].bodyPitch, c.pitch, 1e-5f) << int(c.type) << " " << c.along;
    EXPECT_LE(most, std::fabs(c.roll) + 1e-6f);
    // The displayed orientation carries the lean; the plain one does not.
    EXPECT_EQ(g_carRacers[0].orientation.at(1, 1), 1.0f);
  }
}

// With the handling scale 1.8 (3.0 in battle) channels 0, 1 and 3 enter only above their last
// threshold, at level 1.0; channel 2 enters from 1440 (2400 in battle) at about 0.91.
TEST_F(RaceSync, WheelEffectEntryAndLevels)
{
  struct Case
  {
    int gameType;
    int channel;
    float force;
    float level;
  };
  for (const Case& c :
       {Case{0, 0, 2699, 0}, Case{0, 0, 2700, 1.0f}, Case{0, 1, 2700, 1.0f}, Case{0, 3, 4319, 0},
        Case{0, 3, 4320, 1.0f}, Case{0, 2, 1439, 0}, Case{0, 2, 1440, 0.91428f},
        Case{6, 2, 2399, 0}, Case{6, 2, 2400, 1.0f}, Case{6, 0, 4500, 1.0f}})
  {
    SetUp();
    g_gameType = c.gameType;
    CarState& car = Car();
    CarWheel* w = car.wheels;
    switch (c.channel)
    {
    case 0:
      w[1].lateralForce = c.force;
      break;
    case 1:
      w[2].lateralForce = -c.force;
      break;
    case 2:
      w[0].longitudinalForce = c.force;
      break;
    default:
      w[2].longitudinalForce = c.force / 2;
      w[3].longitudinalForce = -c.force / 2;
    }
    race_UpdateWheelEffects(0);
    EXPECT_NEAR(car.wheelEffectLevel[c.channel], c.level, 1e-4f)
        << c.gameType << " channel " << c.channel << " at " << c.force;
  }
}

// A level of 1.0 falls by 0.125 a frame below the entry threshold, its first flag held while it
// is above 0.625; the eighth frame brings it to 0. A loose rear wheel clears all.
TEST_F(RaceSync, WheelEffectDecay)
{
  CarState& car = Car();
  car.wheels[1].lateralForce = 3000;
  race_UpdateWheelEffects(0);
  EXPECT_EQ(car.wheelEffectLevel[0], 1.0f);
  EXPECT_EQ(car.effectFlags & 0x20202, 0x20202u);
  car.wheels[1].lateralForce = 0;
  for (int frame = 1; frame <= 8; frame++)
  {
    race_UpdateWheelEffects(0);
    EXPECT_FLOAT_EQ(car.wheelEffectLevel[0], 1.0f - 0.125f * float(frame)) << frame;
    EXPECT_EQ((car.effectFlags & 0x202) != 0, frame <= 3) << frame;
  }
  car.wheels[1].lateralForce = 3000;
  race_UpdateWheelEffects(0);
  car.wheelContactType[2] = CAR_OFF_GROUND;
  race_UpdateWheelEffects(0);
  EXPECT_EQ(car.wheelEffectLevel[0], 0);
  EXPECT_EQ(car.effectFlags & 0x20202, 0u);
}

// Four wheels on four surfaces: wheel 3's is the majority; two alike win over the rest. The
// racer's surface class is its bit 8.
TEST_F(RaceSync, MajoritySurface)
{
  struct Case
  {
    uint16_t surfaces[4];
    uint8_t surfaceClass;
  };
  for (const Case& c : {Case{{1, 2, 3, 0x103}, 1}, Case{{0x100, 0x100, 5, 6}, 1},
                        Case{{0x100, 5, 6, 5}, 0}, Case{{0x100, 0x100, 0x100, 0x100}, 1}})
  {
    SetUp();
    CarState& car = Car();
    for (int i = 0; i < 4; i++)
      car.surfaceMaterial[i] = c.surfaces[i];
    race_SyncRacers();
    EXPECT_EQ(g_carRacers[0].flow.surfaceClass, c.surfaceClass) << c.surfaces[0];
    EXPECT_EQ(g_carRacers[0].wheelSurfaces[3], c.surfaces[3]);
  }
}

// The wall bit is a one-frame event; a car made non-solid starts its unsolid time and blinking;
// a car out of the race is no longer copied.
TEST_F(RaceSync, CopiesAndACarOutOfTheRace)
{
  CarState& car = Car();
  car.effectFlags = CAR_FX_WALL;
  car.solid = car.solidEstablished = 0;
  car.carTime = 12.5f;
  car.tick = 750;
  race_SyncRacers();
  CarRacer& r = g_carRacers[0];
  EXPECT_EQ(r.effectFlags & CAR_FX_WALL, CAR_FX_WALL);
  EXPECT_EQ(car.effectFlags & CAR_FX_WALL, 0u);
  EXPECT_EQ(r.unsolidSince, 12.5f);
  EXPECT_EQ(r.blink[0], -1);
  EXPECT_EQ(r.tick, 750);
  car.solid = car.solidEstablished = 1;
  race_SyncRacers();
  EXPECT_EQ(r.unsolidSince, 0.0f);
  EXPECT_EQ(r.effectFlags & 0x8, 0x8u) << "just solid again";
  race_SyncRacers();
  EXPECT_EQ(r.effectFlags & 0x8, 0u);

  r.flow.raceStatus = 2;
  car.tick = 900;
  race_SyncRacers();
  EXPECT_EQ(r.tick, 750) << "kept its last copy";
}
} // namespace
