// recover_test.cpp -- the crash recovery's flight on the generated oval, the stuck check,
// the shifter and the pedal words.
#include <gtest/gtest.h>

#include <cmath>

#include "cabinet/sim/car.h"
#include "cabinet/sim/recover.h"
#include "tests/arcade/sim/sim_fixture.h"

namespace
{
class Recovery : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(oval.ok) << oval.why;
    car = sim::Car{};
    car.human = true;
    car.present = true;
    car.start_quat[0] = 1;
    car.start_pos[0] = 40;
    car.start_pos[2] = -0.55f;
    car.in.mode = 1;
    car.in.crash_setting = sim::CRASH_SETTING;
    sim::car_init(car, oval.road);
  }
  LoadedRoad oval{ReadContent("tracks/oval.rom")};
  sim::Car car{};
};

TEST(RecoveryTables, EaseInReachesTheMiddleAtHalfTime)
{
  EXPECT_FLOAT_EQ(sim::flight_ease(750), 750);
  EXPECT_FLOAT_EQ(sim::flight_ease(0), 0);
  EXPECT_FLOAT_EQ(sim::flight_ease(375), 187.5f);
}

TEST(RecoveryTables, ShifterGears)
{
  struct Case
  {
    uint32_t sw;
    bool automatic, demo;
    int32_t gear;
  };
  // The lowest gear bit wins; the no-gear bit over any; automatic and demo report 4.
  const Case cases[] = {
      {0x100 | 0x400, false, false, 1},         {0x800, false, false, 4}, {0, false, false, 0},
      {0x200000 | 0x200, false, false, 0xFFFF}, {0x200, true, false, 4},  {0, false, true, 4}};
  for (const Case& c : cases)
    EXPECT_EQ(sim::shifter_gear(c.sw, c.automatic, c.demo), c.gear) << std::hex << c.sw;
  EXPECT_EQ(sim::switches_pressed(0x300, 0x100), 0x200u);
}

TEST(RecoveryTables, PedalAndAnalogWords)
{
  EXPECT_EQ(sim::pedal_scale(0x18, 0x18, 0xE8), 0);
  EXPECT_EQ(sim::pedal_scale(0xE8, 0x18, 0xE8), 4096);
  EXPECT_EQ(sim::pedal_scale(0x80, 0x18, 0xE8), (0x80 - 0x18) * 4096 / (0xE8 - 0x18));
  EXPECT_EQ(sim::pedal_scale(0x05, 0x18, 0xE8), 0);
  EXPECT_EQ(sim::analog_normalise(0x1234), 0x12340000u);
  EXPECT_EQ(sim::analog_normalise(0x8000) & ~0x7FFF0000u, 0u);
}

TEST_F(Recovery, ACrashAtSpeedIsRecordedAtAHundred)
{
  car.speed = 150;
  car.crashed = true;
  sim::recover_start(car, oval.road, 10000);
  EXPECT_TRUE(sim::recover_step(car, oval.road, 10000));
  EXPECT_FLOAT_EQ(car.rec.crash_speed, 100);
  EXPECT_TRUE(car.rec.status & sim::STATUS_CRASHED);
  EXPECT_TRUE(car.rec.outputs & sim::OUT_RESETTING);
}

TEST_F(Recovery, TheFlightEasesInThenLandsOnThePath)
{
  // Knocked off the road to one side and tipped over.
  car.pos[1] = 60;
  car.pos[2] = -20;
  car.quat[0] = 0, car.quat[1] = 1; // upside down
  car.crashed = true;
  sim::recover_start(car, oval.road, 20000);
  const float target[3] = {car.rec.target_pos[0], car.rec.target_pos[1], car.rec.target_pos[2]};
  ASSERT_GE(car.rec.point, 0);
  // Ahead of the nearest point by what the path's speed covers in 1.5 s.
  EXPECT_GT(target[0], 40 + 100);
  EXPECT_NEAR(target[2], float(oval.road.sections[car.rec.point].path_pos[2]) / 40 - 2, 1e-4f);
  sim::recover_step(car, oval.road, 20000);
  const float from[3] = {car.rec.from_pos[0], car.rec.from_pos[1], car.rec.from_pos[2]};
  sim::recover_step(car, oval.road, 20750);
  for (int i = 0; i < 3; i++)
    EXPECT_NEAR(car.pos[i], (from[i] + target[i]) / 2, 1e-3f) << i;
  EXPECT_TRUE(sim::recover_step(car, oval.road, 21499));
  EXPECT_FALSE(sim::recover_step(car, oval.road, 21500));
  EXPECT_EQ(car.rec.state, sim::RESET_NONE);
  EXPECT_FALSE(car.crashed);
  for (int i = 0; i < 3; i++)
    EXPECT_FLOAT_EQ(car.pos[i], target[i]) << i;
  EXPECT_FLOAT_EQ(car.g.velocity[0], car.rec.target_speed);
  EXPECT_FLOAT_EQ(car.rec.target_speed, 0.8f * 150);
  EXPECT_FALSE(car.rec.outputs & sim::OUT_RESETTING);
  EXPECT_TRUE(car.rec.camera_jump); // the player's car: the camera cuts to it
  // Upright again, and it lands on its wheels without crashing again (the straight's end,
  // which it does not steer round, comes later).
  EXPECT_GT(car.g.orient[2][2], 0.99f);
  for (int i = 0; i < 80; i++)
  {
    car.dt = 0.005f;
    car.inv_dt = 200;
    sim::car_step(car, oval.road);
  }
  for (int w = 0; w < 4; w++)
    EXPECT_NE(car.g.wheel[w].surface, sim::SURF_NO_CONTACT) << w;
  EXPECT_GT(car.g.velocity[0], 60);
  EXPECT_FALSE(car.crashed);
  // It blinks for five seconds, a frame at a time: the first second's code 0x21.
  uint8_t code = 0;
  for (int frame = 0; frame < 30; frame++)
    code |= sim::blink_step(car, 21500 + 16 * frame);
  EXPECT_EQ(code, 0x21);
  EXPECT_EQ(sim::blink_step(car, 21500 + 5000), 0);
}

TEST_F(Recovery, ACarGoneNonFiniteFliesFromItsTarget)
{
  car.pos[0] = std::nanf("");
  car.quat[2] = INFINITY;
  car.g.velocity[1] = std::nanf("");
  car.crashed = true;
  sim::recover_start(car, oval.road, 30000);
  for (uint32_t t : {30000u, 30100u, 30800u})
  {
    EXPECT_TRUE(sim::recover_step(car, oval.road, t));
    for (int i = 0; i < 3; i++)
    {
      EXPECT_FLOAT_EQ(car.pos[i], car.rec.target_pos[i]) << t << " " << i;
      EXPECT_TRUE(std::isfinite(car.g.velocity[i])) << t << " " << i;
      for (int w = 0; w < 4; w++)
        EXPECT_TRUE(std::isfinite(car.g.contact[w][i])) << t << " wheel " << w;
    }
  }
  EXPECT_FALSE(sim::recover_step(car, oval.road, 31500));
  EXPECT_FALSE(car.crashed);
}

TEST_F(Recovery, TheWalkAheadStopsAtThePathsEnd)
{
  const sim::RoadSection& last = oval.road.sections[oval.road.path_end];
  car.pos[0] = last.origin[0];
  car.pos[1] = last.origin[1];
  car.rec.crash_ms = 0;
  sim::recover_choose(car, oval.road, 60000); // a minute covers many laps
  EXPECT_EQ(car.rec.point, oval.road.path_end);
}

TEST_F(Recovery, StuckCarsResetByTheTracksSetting)
{
  struct Case
  {
    int setting;
    uint32_t sw;
    uint32_t after_ms; // the reset, 0 never
  };
  const Case cases[] = {{0, 0, 3000},
                        {1, 0, 6000},
                        {2, 0, 9000},
                        {1, sim::SW_STUCK_LONGER, 9000},
                        {2, sim::SW_STUCK_LONGER, 0}};
  for (const Case& c : cases)
  {
    SetUp();
    car.g.velocity[0] = 5; // creeping forward with the gas down, on the road
    car.speed = 5;
    car.throttle = 1;
    uint32_t reset = 0;
    for (uint32_t t = 1000; t < 20000 && !reset; t += 20)
      if (sim::stuck_check(car, oval.road, t, c.setting, c.sw, true))
        reset = t - 1000;
    if (c.after_ms == 0)
      EXPECT_EQ(reset, 0u) << c.setting;
    else
      EXPECT_NEAR(double(reset), c.after_ms, 20) << c.setting;
  }
}

TEST_F(Recovery, OnlyACarDrivenForwardCountsAsStuck)
{
  // Slow on the road for 20 s: the gas down in a forward gear is stuck (pinned at a wall, or
  // crawling); rolling on the idle's creep, or backing up, is not.
  struct Case
  {
    const char* what;
    float throttle, speed;
    int32_t gear;
    bool reset;
  };
  const Case cases[] = {{"pinned, the gas down", 1, 0, 1, true},
                        {"the idle's creep", 0, 13, 1, false},
                        {"the gas barely touched", 0.05f, 5, 1, false},
                        {"backing up", 1, 5, -1, false},
                        {"fast", 1, 40, 3, false}};
  for (const Case& c : cases)
  {
    SetUp();
    car.throttle = c.throttle;
    car.speed = car.g.velocity[0] = c.speed;
    car.gear = c.gear;
    bool reset = false;
    for (uint32_t t = 1000; t < 21000 && !reset; t += 20)
      reset = sim::stuck_check(car, oval.road, t, 0, 0, true);
    EXPECT_EQ(reset, c.reset) << c.what;
  }
}

TEST_F(Recovery, ACarOffTheRoadIsPutBackAfterThreeSeconds)
{
  // Each case: the wheels off the road (over the void in the air, or on the floor below the
  // world) from 1000 ms, back over the road for a moment at `back_ms` (0 never); the reset
  // expected that long after the wheels left (0 never).
  enum Off
  {
    AIR,
    FLOOR
  };
  struct Case
  {
    const char* what;
    Off off;
    uint32_t back_ms;
    bool finished, running;
    uint32_t after_ms;
  };
  const Case cases[] = {
      {"on the floor", FLOOR, 0, false, true, 3000},
      {"in the air", AIR, 0, false, true, 3000},
      {"a jump's flight, then off again", AIR, 2000, false, true, 5020},
      {"finished", FLOOR, 0, true, true, 0},
      {"the race over", FLOOR, 0, false, false, 0},
  };
  for (const Case& c : cases)
  {
    SetUp();
    const sim::WheelContact road[4] = {car.g.wheel[0], car.g.wheel[1], car.g.wheel[2],
                                       car.g.wheel[3]};
    car.finished = c.finished;
    car.g.velocity[0] = car.speed = 90; // fast enough never to count as stuck
    uint32_t reset = 0;
    for (uint32_t t = 1000; t < 20000 && !reset; t += 20)
    {
      for (int w = 0; w < 4; w++)
      {
        car.g.wheel[w] = road[w];
        if (c.back_ms && t == 1000 + c.back_ms)
          continue;
        if (c.off == AIR)
          car.g.wheel[w].surface = car.g.wheel[w].code = sim::SURF_NO_CONTACT;
        else
        {
          car.g.wheel[w].surface = sim::SURF_LOOSE;
          car.g.wheel[w].code = 1;
        }
      }
      if (sim::stuck_check(car, oval.road, t, 0, 0, c.running))
        reset = t - 1000;
    }
    if (c.after_ms == 0)
    {
      EXPECT_EQ(reset, 0u) << c.what;
      continue;
    }
    EXPECT_NEAR(double(reset), c.after_ms, 20) << c.what;
    EXPECT_EQ(car.rec.state, 0) << c.what << ": the flight back has begun";
  }
}

TEST_F(Recovery, WithoutACheckpointTheCarFliesBackToItsGridSlot)
{
  car.rec.segment = {10, 40};
  car.pos[0] = oval.road.sections[20].origin[0];
  car.pos[1] = oval.road.sections[20].origin[1];
  car.crashed = true;
  sim::recover_start(car, oval.road, 20000);
  EXPECT_TRUE(car.rec.to_grid);
  sim::recover_step(car, oval.road, 20000);
  EXPECT_FALSE(sim::recover_step(car, oval.road, 21500));
  const float grid[3] = {40, 0, -0.55f};
  for (int i = 0; i < 3; i++)
    EXPECT_FLOAT_EQ(car.pos[i], grid[i]) << i;
  EXPECT_EQ(car.g.velocity[0], 0);
  // One checkpoint passed: the path of its segment again.
  car.rec.checkpoints = 1;
  sim::recover_choose(car, oval.road, 30000);
  EXPECT_FALSE(car.rec.to_grid);
  EXPECT_GE(car.rec.point, 10);
}

TEST_F(Recovery, BeforeTheFirstCheckpointOnlyACarStillOnTheGridGoesBackToItsSlot)
{
  // The segment's sections 10-40, the grid reaching 5 past its first: a car at section 13 is
  // on it, one at 20 has left it and is put on the path ahead, moving.
  struct Case
  {
    int32_t at, grid_sections;
    bool to_grid;
  };
  const Case cases[] = {{13, 5, true}, {20, 5, false}, {20, 0, true}, {35, 30, true}};
  for (const Case& c : cases)
  {
    SetUp();
    car.rec.segment = {10, 40};
    car.rec.grid_sections = c.grid_sections;
    for (int i = 0; i < 3; i++)
      car.pos[i] = float(oval.road.sections[c.at].path_pos[i]) / 40;
    sim::recover_start(car, oval.road, 20000);
    EXPECT_EQ(car.rec.to_grid, c.to_grid) << c.at << " " << c.grid_sections;
    if (!c.to_grid)
    {
      EXPECT_GT(car.rec.point, c.at) << c.at;
      EXPECT_GT(car.rec.target_speed, 0) << c.at;
    }
  }
}

// The path's distance from section a to b, as the walk adds it up.
float PathFeet(const sim::Road& road, int32_t a, int32_t b)
{
  float d = 0;
  for (int32_t i = a; i < b; i++)
  {
    float d2 = 0;
    for (int k = 0; k < 3; k++)
    {
      const float e = float(road.sections[i + 1].path_pos[k] - road.sections[i].path_pos[k]) / 40;
      d2 += e * e;
    }
    d += std::sqrt(d2);
  }
  return d;
}

TEST_F(Recovery, InTheLastSegmentTheResetPointStaysShortOfTheNextCheckpoint)
{
  struct Case
  {
    sim::PathSegment segment;
    bool last;
    int32_t limit; // the checkpoint the point stays halfway to, -1 none
  };
  const Case cases[] = {
      {{10, 40}, true, 41},
      {{10, 40}, false, -1},
      {{-5, 3}, true, -1}, // outside the path: none, and the whole path
  };
  for (const Case& c : cases)
  {
    SetUp();
    car.rec.segment = c.segment;
    car.rec.checkpoints = 1;
    car.rec.last_segment = c.last;
    car.pos[0] = oval.road.sections[12].origin[0];
    car.pos[1] = oval.road.sections[12].origin[1];
    car.rec.crash_ms = 0;
    sim::recover_choose(car, oval.road, 60000); // a minute would take it laps on
    const int32_t point = car.rec.point;
    ASSERT_GE(point, 0);
    if (c.limit < 0)
    {
      EXPECT_EQ(point, oval.road.path_end) << c.segment.first;
      continue;
    }
    const float half = PathFeet(oval.road, 12, c.limit) / 2;
    EXPECT_GE(PathFeet(oval.road, 12, point), half);
    EXPECT_LT(PathFeet(oval.road, 12, point - 1), half);
  }
}

TEST_F(Recovery, AgainstThePathThePlayerSeesTheArrowADroneIsReset)
{
  struct Case
  {
    bool human;
    bool arrow, reset; // after 500 ms
  };
  const Case cases[] = {{true, true, false}, {false, false, true}};
  for (const Case& c : cases)
  {
    SetUp();
    car.human = c.human;
    car.g.velocity[0] = -20; // backing along the straight, against the path
    car.speed = 20;
    bool reset = false, early = false;
    for (uint32_t t = 1000; t <= 1600 && !reset; t += 20)
    {
      reset = sim::stuck_check(car, oval.road, t, 0, 0, true);
      early |= t < 1500 && (reset || car.rec.arrow_shown);
    }
    EXPECT_FALSE(early) << c.human;
    EXPECT_EQ(reset, c.reset) << c.human;
    EXPECT_EQ(car.rec.arrow_shown, c.arrow) << c.human;
    if (c.arrow)
    {
      EXPECT_LT(std::fabs(car.rec.arrow), 0.3f); // down the straight, the way the path runs
    }
  }
}
} // namespace
