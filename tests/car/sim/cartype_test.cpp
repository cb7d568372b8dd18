// cartype_test.cpp -- the car set-up from the type tables: masses and weights by the weight
// byte, the extra-weight switch, body boxes, static wheel loads, grip and assists, the matrix
// scale switch, the pose placement, and configuration bytes out of their ranges.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "car/core/race.h"
#include "car/sim/cartype.h"
#include "tests/support/car/sim_fakes.h"

namespace
{
CarState Configured(int type, int weight = 2, int grip = 0, int handling = 0)
{
  CarState car{};
  car.carType = static_cast<uint8_t>(type);
  car.weightChoice = static_cast<uint8_t>(weight);
  car.gripChoice = static_cast<uint8_t>(grip);
  car.tuneChoice = static_cast<uint8_t>(handling);
  car.driverKind = CAR_DRIVER_COMPUTER;
  car.poseOrientation = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
  return car;
}

float RowLength(const Matrix33& m, int r)
{
  const float* p = &m.m[3 * r];
  return std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
}

TEST(CarType, MassWeightInertiaAndCrashForceByTheWeightByte)
{
  struct Case
  {
    int weightByte, extra;
    float mass, weight, yaw, crash;
  };
  const Case cases[] = {
      {2, 0, 102.48446f, 3300, 2200, 390000},
      {0, 0, 90.06f, 2900, 1800, 350000},
      {5, 0, 121.12f, 3900, 2800, 450000},
      {2, 2, 102.48446f + 62.1118f, 5300, 2200, 390000},
  };
  g_gravity = 32.2f;
  for (const Case& c : cases)
  {
    g_extraWeight = static_cast<int8_t>(c.extra);
    CarState car = Configured(0, c.weightByte);
    car_SetupType(&car);
    EXPECT_NEAR(car.mass, c.mass, 0.005f) << c.weightByte << " " << c.extra;
    EXPECT_NEAR(car.weight, c.weight, 0.2f) << c.weightByte << " " << c.extra;
    EXPECT_FLOAT_EQ(car.yawInertia, c.yaw);
    EXPECT_FLOAT_EQ(car.crashForce, c.crash);
    EXPECT_EQ(car.gravityForce.y, -car.weight);
  }
  g_extraWeight = 0;
}

TEST(CarType, BodyBoxWheelLoadsGripAndAssists)
{
  g_gravity = 32.2f;
  CarState big = Configured(10);
  car_SetupType(&big);
  EXPECT_NEAR(big.boundingRadius, 10.93f, 0.005f);
  EXPECT_EQ(big.bodyCorner[3].x, -3.5f);
  EXPECT_EQ(big.bodyCorner[3].z, -9.75f);

  // Record A: wheelbase 7.85, so each wheel carries a quarter of 3300 lb; the rear ones too.
  CarState a = Configured(0);
  car_SetupType(&a);
  EXPECT_FLOAT_EQ(a.wheelbase, 7.85f);
  for (int i = 0; i < 4; i++)
  {
    const CarWheel& w = a.wheels[i];
    EXPECT_NEAR(w.staticLoad, 825, 0.05f) << i;
    EXPECT_NEAR(w.loadStiffness, w.corneringStiffness / w.staticLoad, 1e-4f) << i;
    EXPECT_NEAR(w.slipLimit, 3 * w.friction / w.loadStiffness, 1e-6f) << i;
    EXPECT_NEAR(w.cubicB3, 3 * w.cubicB, 1e-9f) << i;
    EXPECT_NEAR(a.brakeCapacity[i], a.weight * w.friction * 0.3f, 0.01f) << i;
  }
  EXPECT_EQ(a.wheels[0].corneringStiffness, 16000);
  EXPECT_EQ(a.wheels[3].corneringStiffness, 32000);
  // Record F's axles are unequal: the nearer axle carries more.
  EXPECT_GT(big.wheels[0].staticLoad, big.wheels[2].staticLoad);

  struct Grip
  {
    int grip;
    float offset, factor;
  };
  for (const Grip& g : {Grip{3, 0.5f, 1.0f}, Grip{2, -0.5f, 0.8f}, Grip{4, 0.75f, 1.0f}})
  {
    CarState car = Configured(0, 2, g.grip);
    car_SetupType(&car);
    EXPECT_EQ(car.rearLooseGripTune, g.offset) << g.grip;
    EXPECT_EQ(car.rearGrip, g.factor) << g.grip;
  }

  struct Assist
  {
    int type;
    float assist;
  };
  for (const Assist& s :
       {Assist{10, 0.25f}, Assist{5, 0.2f}, Assist{9, 0.2f}, Assist{0, 0.15f}, Assist{12, 0.15f}})
  {
    CarState car = Configured(s.type);
    car_SetupType(&car);
    EXPECT_NEAR(car.steerAssist, s.assist, 1e-6f) << s.type;
  }
}

TEST(CarType, SetupStateAndThePosePlacement)
{
  g_gravity = 32.2f;
  sim_fakes::Reset();
  sim_fakes::Racer(0).respawnState = 3;
  CarState car = Configured(0);
  car.crashed = 1;
  car.velocity = {0, 0, 30};
  car.posePosition = {100, 5, -40};
  // A quarter turn about y: forward is world +x.
  car.poseOrientation = {{0, 0, -1, 0, 1, 0, 1, 0, 0}};
  car.gridOffset = {0, 0, -12}; // a grid place behind
  car_SetupType(&car);
  EXPECT_EQ(car.velocity.z, 0);
  EXPECT_EQ(car.wheels[2].spin, 0);
  EXPECT_EQ(car.tickLength, 0.0025f);
  EXPECT_EQ(car.wheelBrakeTorque[0], 0);
  EXPECT_EQ(car.wheelBrakeTorque[3], 50);
  EXPECT_EQ(car.launchState, 3);
  EXPECT_EQ(car.crashed, 0);
  EXPECT_EQ(sim_fakes::Racer(0).respawnState, 0);
  EXPECT_NEAR(car.maxSteerAngle, 0.5890486f, 1e-6f);
  EXPECT_FLOAT_EQ(car.position.x, 88);
  EXPECT_FLOAT_EQ(car.position.z, -40);
  EXPECT_EQ(car.tickSnapshot[2].x, car.position.x);
  EXPECT_EQ(car.displaySnapshot[2].x, car.position.x);
  // Wheel 0 (front, +x side) ends ahead in +x and on the car's side axis (-z).
  EXPECT_NEAR(car.wheelPoint[0].x, 88 + 3.925f, 1e-4f);
  EXPECT_NEAR(car.wheelPoint[0].z, -40 - 2.75f, 1e-4f);
  EXPECT_NEAR(car.cornerPoint[3].x, 88 - 5.25f, 1e-4f);
  EXPECT_NEAR(car.cornerPoint[3].y, 5 + 3.5f, 1e-4f);
  for (int i = 0; i < 4; i++)
  {
    EXPECT_EQ(car.wheelContact[i], CAR_OFF_GROUND);
    EXPECT_EQ(car.wheelContactType[i], CAR_OFF_GROUND);
    EXPECT_EQ(car.previousCornerPoint[i].x, car.cornerPoint[i].x);
  }

  // Wheels spin with the forward speed the parameters find.
  car.velocity = {0, 0, 30};
  car_LoadTypeParams(&car);
  EXPECT_FLOAT_EQ(car.wheels[1].spin, 30);

  g_matrixScaleSwitch = 1;
  car_SetupType(&car);
  for (int r = 0; r < 3; r++)
    EXPECT_NEAR(RowLength(car.orientation, r), 1.00025f, 1e-6f) << r;
  car.poseOrientation = {{0.6f, 0, 0.8f, 0, 1, 0, -0.8f, 0, 0.6f}};
  car_PlacePose(&car);
  for (int r = 0; r < 3; r++)
    EXPECT_NEAR(RowLength(car.orientation, r), 1.00025f, 1e-6f) << r;
  EXPECT_EQ(car.displayOrientation.m[0], 0.6f);
  g_matrixScaleSwitch = 0;
}

// The bytes come from profiles and ghosts on the card: one out of range is taken as 0 with a
// message, and a human in a slot without a selection row takes the computer's.
TEST(CarType, ConfigurationBytesOutOfRange)
{
  g_gravity = 32.2f;
  struct Case
  {
    int type, gearbox, handling, engine, grip, weight;
    const char* message;
  };
  const Case cases[] = {
      {13, 0, 0, 0, 0, 2, "car type byte 13"}, {0, 8, 0, 0, 0, 2, "gearbox byte 8"},
      {0, 0, 3, 0, 0, 2, "handling byte 3"},   {0, 0, 0, 9, 0, 2, "engine byte 9"},
      {0, 0, 0, 0, 5, 2, "grip byte 5"},       {0, 0, 0, 0, 0, 255, "weight byte 255"},
  };
  for (const Case& c : cases)
  {
    CarState car = Configured(c.type, c.weight, c.grip, c.handling);
    car.gearboxChoice = static_cast<uint8_t>(c.gearbox);
    car.driveLevel = static_cast<uint8_t>(c.engine);
    car.slot = 3;
    testing::internal::CaptureStdout();
    car_SetupType(&car);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(std::string(">>> car 3: ") + c.message + " out of range, 0 taken"),
              std::string::npos)
        << out;
    EXPECT_LT(car.carType, CAR_TYPES);
    EXPECT_LT(car.gearboxChoice, 8);
    EXPECT_LT(car.tuneChoice, 3);
    EXPECT_LT(car.driveLevel, 9);
    EXPECT_LT(car.gripChoice, 5);
    EXPECT_LT(car.weightChoice, 6);
    EXPECT_TRUE(std::isfinite(car.mass) && car.mass > 80) << c.message;
  }
  for (int slot : {0, 3, 4, 5})
  {
    CarState car = Configured(0);
    car.driverKind = CAR_DRIVER_HUMAN;
    car.slot = static_cast<int16_t>(slot);
    car_SetupType(&car);
    EXPECT_EQ(car.airControlGain, 30) << slot;
  }
}
} // namespace
