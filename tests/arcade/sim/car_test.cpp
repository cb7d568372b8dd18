// car_test.cpp -- the vehicle dynamics' edge cases and a car's behaviour on the generated
// oval: it settles at rest on its springs, drives, brakes and turns the way it is steered.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "cabinet/sim/car.h"
#include "cabinet/sim/carcoll.h"
#include "cabinet/sim/simtick.h"
#include "tests/arcade/sim/loop_run.h"
#include "tests/arcade/sim/sim_fixture.h"
#include "tests/support/golden.h"

namespace
{
// A car at rest on the oval's first straight, heading +x, wheels at their rest compression.
sim::Car& PlacedCar(const sim::Road& road, int index = 0, float x = 40, float y = 0)
{
  sim::Car& car = sim::g_cars[index];
  car = sim::Car{};
  car.number = index;
  car.present = car.collide = true;
  car.human = index == 0;
  car.start_quat[0] = 1;
  car.start_pos[0] = x;
  car.start_pos[1] = y;
  car.start_pos[2] = -0.55f;
  car.in.mode = 1;
  car.in.automatic = true;
  car.in.crash_setting = 75;
  sim::car_init(car, road);
  return car;
}

void Drive(sim::Car& car, const sim::Road& road, float seconds)
{
  for (int i = 0; i < int(seconds / 0.005f + 0.5f); i++)
  {
    car.in.idle_hold = sim::idle_hold(car);
    car.dt = 0.005f;
    car.inv_dt = 200;
    sim::car_step(car, road);
  }
}

class CarOnOval : public ::testing::Test
{
protected:
  void SetUp() override
  {
    for (sim::Car& c : sim::g_cars)
      c = sim::Car{};
    ASSERT_TRUE(oval.ok) << oval.why;
  }
  LoadedRoad oval{ReadContent("tracks/oval.rom")};
};

TEST(CarTables, BrakeScaleByWheelSpeed)
{
  struct Case
  {
    float speed, scale;
  };
  // Nothing between -2 and 2, 0.05 a ft/s up to 10, full beyond.
  const Case cases[] = {{1.9f, 0},  {-1.9f, 0}, {5, 0.25f}, {-5, -0.25f},
                        {10, 0.5f}, {10.5f, 1}, {-30, -1},  {2, 0.1f}};
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(sim::brake_scale(c.speed), c.scale) << c.speed;
}

TEST(CarTables, TorqueLookup)
{
  sim::Car car{};
  sim::car_setup(car, 0);
  car.in.mode = 1;
  struct Case
  {
    float rpm, throttle;
    int32_t hold, mode, torque;
  };
  const float to_rad = 1 / 9.549304f;
  // Columns of 1150 rpm, rows of 14/128 throttle; below 0 the engine brakes, below 500 the
  // idle fades in, the limiter's mode drags.
  const Case cases[] = {
      {-1500, 0, 0, 1, 70},
      {-500.5f, 0, 0, 1, 40},
      {-500.5f, 0, 1, 1, 115},
      {250.5f, 0, 0, 1, -37},
      {250.5f, 0, 1, 1, 75},
      {800, 1, 1, 1, 75},
      // Full throttle stops 13/14 of the way from row 8 to row 9.
      {2300.5f, 1, 0, 1, 247},
      {4600.5f, 1, 0, 1, 297},
      {4600.5f, 0, 0, 1, -70},
      {2300.5f, 4 * 14 / 128.0f + 1e-4f, 0, 1, 94},
      {2300.5f, 1, 0, 2, -75},
      {20000, 1, 0, 1, -80},
  };
  for (const Case& c : cases)
  {
    car.in.idle_hold = c.hold;
    car.in.mode = c.mode;
    EXPECT_EQ(sim::torque_lookup(car, sim::TORQUE_MAP, c.rpm * to_rad, c.throttle), c.torque)
        << c.rpm << " " << c.throttle;
  }
  // The sound values: below 2000 rpm from the speed, the second rising with the race time.
  car.in.idle_hold = 0;
  car.time = 30;
  sim::torque_lookup(car, sim::TORQUE_MAP, 1000 * to_rad, 0.5f);
  EXPECT_NEAR(car.engine_sound[0], 1000 * 0.005f - 10, 0.05f);
  EXPECT_NEAR(car.engine_sound[1], 70 + 2.1666667f * 30, 1e-3f);
  EXPECT_NEAR(car.engine_sound[2], 20, 0.1f);
}

TEST(CarTables, FinePositionFoldsPastTen)
{
  sim::Car car{};
  car.coarse[0] = 100;
  car.fine[0] = 10.4f;
  car.fine[1] = 9.9f;
  const float step[3] = {0.1f, 0.05f, 0};
  sim::integrate_position(car, step);
  EXPECT_EQ(car.fine[0], 0);
  EXPECT_NEAR(car.coarse[0], 110.5f, 1e-4f);
  EXPECT_NEAR(car.fine[1], 9.95f, 1e-5f);
  EXPECT_NEAR(car.pos[0], 110.5f, 1e-4f);
}

TEST(CarTables, QuaternionsRoundTripEvenAtAHalfTurn)
{
  // Headings of 0, 90 and 180 degrees, and upside down: the matrix comes back.
  const float c = std::cos(0.3f), s = std::sin(0.3f);
  const float cases[5][3][3] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                                {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
                                {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
                                {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}},
                                {{c, -s, 0}, {s, c, 0}, {0, 0, 1}}};
  for (int k = 0; k < 5; k++)
  {
    float q[4], m[3][3];
    sim::mat_to_quat(cases[k], q);
    sim::quat_to_mat(q, m);
    for (int i = 0; i < 3; i++)
      for (int j = 0; j < 3; j++)
        EXPECT_NEAR(m[i][j], cases[k][i][j], 1e-5f) << k << ": " << i << "," << j;
  }
}

TEST(CarTables, ClassesDifferInTorqueAndGears)
{
  EXPECT_STREQ(sim::car_class(0).name, "BEGINNER");
  EXPECT_STREQ(sim::car_class(7).name, "EXTREME");
  EXPECT_STREQ(sim::car_class(-3).name, "BEGINNER");
  EXPECT_FLOAT_EQ(sim::car_class(2).torque_scale[2], 1.85f);
  EXPECT_FLOAT_EQ(sim::car_class(3).gear_ratio[5], 0.95f);
}

TEST_F(CarOnOval, PlacedCarSitsOnItsSprings)
{
  sim::Car& car = PlacedCar(oval.road);
  // The initialisation's ground search leaves the real contact.
  for (int w = 0; w < 4; w++)
  {
    EXPECT_EQ(car.g.wheel[w].surface, 0) << w;
    EXPECT_GT(car.g.wheel[w].compression, 0) << w;
  }
  Drive(car, oval.road, 3);
  for (int w = 0; w < 4; w++)
    EXPECT_NEAR(car.g.wheel[w].compression, car.rest[w], 0.03f) << w;
  EXPECT_LT(car.speed, 0.5f);
  EXPECT_NEAR(car.pos[0], 40, 0.5f);
  EXPECT_FALSE(car.crashed);
}

TEST_F(CarOnOval, DrivesBrakesAndTurnsAsSteered)
{
  sim::Car& car = PlacedCar(oval.road);
  car.in.gas = 4096;
  Drive(car, oval.road, 3);
  EXPECT_GT(car.g.velocity[0], 40);
  EXPECT_GT(car.pos[0], 80);
  EXPECT_GE(car.gear, 2);
  EXPECT_NEAR(car.pos[1], 0, 2);
  // Braking to a stop.
  car.in.gas = 0;
  car.in.brake = 4096;
  Drive(car, oval.road, 4);
  EXPECT_LT(car.speed, 2);
  // Steering right (+y) from rest at part throttle.
  sim::Car& turning = PlacedCar(oval.road, 1, 40, 0);
  turning.in.gas = 2000;
  turning.in.steer = 1500;
  Drive(turning, oval.road, 2);
  EXPECT_GT(turning.pos[1], 2);
  EXPECT_GT(turning.g.angular[2], 0);
}

TEST_F(CarOnOval, AutomaticShiftsUpAtTheShiftPointOnceASecond)
{
  sim::Car& car = PlacedCar(oval.road);
  car.in.gas = 4096;
  Drive(car, oval.road, 0.5f);
  ASSERT_EQ(car.gear, 1);
  car.last_shift = car.time - 2;
  car.engine_speed = 662.34f;
  Drive(car, oval.road, 0.005f);
  EXPECT_EQ(car.gear, 1);
  car.engine_speed = 662.352f;
  Drive(car, oval.road, 0.005f);
  EXPECT_EQ(car.gear, 2);
  const float shifted = car.time;
  // Held far above the next shift point, it waits out the second.
  while (car.time - shifted < 0.99f)
  {
    car.engine_speed = 900;
    Drive(car, oval.road, 0.005f);
    ASSERT_EQ(car.gear, 2) << car.time - shifted;
  }
  car.engine_speed = 900;
  Drive(car, oval.road, 0.02f);
  EXPECT_EQ(car.gear, 3);
}

TEST_F(CarOnOval, SpeedIsCappedAtAThousand)
{
  sim::Car& car = PlacedCar(oval.road);
  car.crashed = true; // past the crash checks: this is about the cap
  car.g.velocity[0] = 1200;
  Drive(car, oval.road, 0.005f);
  EXPECT_FLOAT_EQ(car.speed, 1000);
  const float* v = car.g.velocity;
  EXPECT_NEAR(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]), 1000, 0.01f);
  EXPECT_GT(v[0], 999);
}

TEST(CarOnLoop, PlacingByAWallDividesByNoZeroStep)
{
  // Section 136's left edge: a body corner within the wall's reach, whose push divides by the
  // step. The board traps on a division by zero (and its handler answers 0 where the host
  // gives infinity), so the placing's search must have a step.
  for (sim::Car& c : sim::g_cars)
    c = sim::Car{};
  LoadedRoad loop(ReadContent("tracks/loop.rom"));
  ASSERT_TRUE(loop.ok) << loop.why;
  const sim::RoadSection& s = loop.road.sections[136];
  sim::Car& car = sim::g_cars[0];
  float m[3][3];
  for (int i = 0; i < 3; i++)
  {
    car.start_pos[i] = s.origin[i] - 15 * s.lateral[i];
    for (int j = 0; j < 3; j++)
      m[i][j] = s.frame[i][j];
  }
  car.start_pos[2] -= 0.55f;
  sim::mat_to_quat(m, car.start_quat);
#if defined(__x86_64__)
  const uint32_t mode = __builtin_ia32_stmxcsr();
  __builtin_ia32_ldmxcsr(mode & ~0x3Fu);
  sim::car_init(car, loop.road);
  EXPECT_EQ(__builtin_ia32_stmxcsr() & 0x4, 0u) << "divide by zero";
  __builtin_ia32_ldmxcsr(mode);
#endif
  bool touching = false;
  for (int w = 0; w < 4; w++)
    touching |= car.g.corner_force[w][0] != 0 || car.g.corner_force[w][1] != 0;
  EXPECT_TRUE(touching); // the fixture still reaches the wall
}

TEST_F(CarOnOval, ANonFiniteStateCountsAsACrash)
{
  // Values gone non-finite pass no comparison: they must trip the checks, not slip by them.
  sim::Car& car = PlacedCar(oval.road);
  car.g.velocity[1] = std::nanf("");
  Drive(car, oval.road, 0.005f);
  EXPECT_TRUE(car.crashed);
  sim::Car& spun = PlacedCar(oval.road, 1);
  spun.g.angular[2] = std::nanf("");
  Drive(spun, oval.road, 0.005f);
  EXPECT_TRUE(spun.crashed);
}

TEST_F(CarOnOval, CarsOnTopOfEachOtherPartAlongY)
{
  sim::Car& a = PlacedCar(oval.road, 2);
  sim::Car& b = PlacedCar(oval.road, 5);
  for (sim::Car* c : {&a, &b})
  {
    c->g.collision_force[0] = c->g.collision_force[1] = c->g.collision_force[2] = 0;
    sim::car_collide(*c, sim::g_cars, sim::CAR_COUNT);
  }
  EXPECT_FLOAT_EQ(b.g.collision_force[1], 100000);
  EXPECT_FLOAT_EQ(a.g.collision_force[1], -100000);
  // A push of 100,000 marks level 1 on the side it points to (y positive: side 1).
  EXPECT_EQ(sim::damage_level(b.damage, 1), 1);
  EXPECT_EQ(sim::damage_level(a.damage, 0), 1);
}

TEST_F(CarOnOval, TheDeveloperSwitchTurnsPushesOffAndCatchUpFull)
{
  sim::Car& a = PlacedCar(oval.road, 2);
  PlacedCar(oval.road, 5);
  sim::g_tick.catch_up = 1.3f;
  struct Case
  {
    uint32_t held;
    float push, fudge;
  };
  const Case cases[] = {{sim::DEBUG_NO_COLLISION, 0, 1.0f},
                        {sim::DEBUG_NO_COLLISION | 0x20000, 0, 1.0f},
                        {0x20000, -100000, 1.3f},
                        {0, -100000, 1.3f}};
  for (const Case& c : cases)
  {
    sim::g_debug_switches = c.held;
    a.g.collision_force[1] = 0;
    sim::car_collide(a, sim::g_cars, sim::CAR_COUNT);
    EXPECT_NEAR(a.g.collision_force[1], c.push, 1) << std::hex << c.held; // turned a little
    a.last_step_ms = 1000;
    sim::step_car(a, oval.road, 1005);
    EXPECT_FLOAT_EQ(a.fudge, c.fudge) << std::hex << c.held;
  }
  sim::g_debug_switches = 0;
  sim::g_tick.catch_up = 1.0f;
}

TEST_F(CarOnOval, FastCarsNeitherPushNorArePushed)
{
  sim::Car& a = PlacedCar(oval.road, 0);
  sim::Car& b = PlacedCar(oval.road, 1, 41, 0.5f);
  b.g.velocity[0] = 301;
  sim::car_collide(a, sim::g_cars, sim::CAR_COUNT);
  EXPECT_EQ(a.g.collision_force[0], 0);
  EXPECT_EQ(a.g.collision_force[1], 0);
  sim::car_collide(b, sim::g_cars, sim::CAR_COUNT);
  EXPECT_EQ(b.g.collision_force[1], 0);
  b.g.velocity[0] = 299;
  sim::car_collide(a, sim::g_cars, sim::CAR_COUNT);
  EXPECT_NE(a.g.collision_force[1], 0);
}

TEST_F(CarOnOval, AGlancingTouchStillPushesEightThousand)
{
  // Side by side, b's right front corner just inside a's box from the left, barely moving.
  sim::Car& a = PlacedCar(oval.road, 0, 40, 0);
  sim::Car& b = PlacedCar(oval.road, 1, 40, -5.9f);
  b.g.velocity[1] = 0.1f;
  sim::car_collide(a, sim::g_cars, sim::CAR_COUNT);
  // a is hit on its left (negative y): pushed toward +y at least 8000, nothing along x where
  // the hitter lies inside the box.
  EXPECT_GE(a.g.collision_force[1], 8000);
  EXPECT_EQ(a.g.collision_force[0], 0);
  sim::car_collide(b, sim::g_cars, sim::CAR_COUNT);
  EXPECT_LE(b.g.collision_force[1], -8000);
}
} // namespace

namespace
{
// Every build (dev, ci, release) computes the same floats; tests/arcade/target runs it on the
// board's processor too.
TEST(CarOnLoop, TenSecondsAtFullThrottle)
{
  LoadedRoad loop(ReadContent("tracks/loop.rom"));
  ASSERT_TRUE(loop.ok) << loop.why;
  std::string csv;
  const int gear = LoopRunCsv(
      loop.road,
      [](const char* text, size_t n, void* user)
      { static_cast<std::string*>(user)->append(text, n); },
      &csv);
  EXPECT_EQ(golden::MatchGoldenText("tests/arcade/sim/golden/loop_full_throttle.csv", csv), "");
  EXPECT_EQ(gear, 4);
}
} // namespace
