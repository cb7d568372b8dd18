// drone_test.cpp -- the drones' controls: the speed rules, the pedals and the steering by
// table, a car ahead and the hints through the whole control step, the set choice by the
// weights, and drones driving the generated loop on its generated sets.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "cabinet/sim/drone.h"
#include "cabinet/sim/simtick.h"
#include "tests/arcade/sim/sim_fixture.h"

namespace
{
// A straight set along x, a point every 10 ft at `speed`.
struct Straight
{
  std::vector<uint32_t> words = std::vector<uint32_t>(sim::MP_AREA_BYTES / 4, 0);
  sim::Maxpaths mp{};

  explicit Straight(float speed = 100, int32_t hint = sim::HINT_STAY_ON)
  {
    uint8_t* area = reinterpret_cast<uint8_t*>(words.data());
    sim::mp_attach(mp, area, sim::MP_AREA_BYTES);
    for (int i = 0; i < 2; i++)
    {
      sim::MpSet& s = *mp.set[i];
      s.h = {200, 1, uint8_t(i ? 8 : 10), 0, 0, 199, 200, {}};
      for (int k = 0; k < 200; k++)
        s.p[k] = {float(k) * 10, float(i) * 12, 0, speed, hint, {int16_t(k), int16_t(k)}};
    }
    sim::mp_list_active(mp);
  }
};

void World(sim::Maxpaths& mp)
{
  sim::DroneWorld& w = sim::g_drone_world;
  w = sim::DroneWorld{};
  w.mp = &mp;
  w.speed_scale = 1;
  w.look_ahead = 50;
  for (bool& a : w.active)
    a = true;
}

// Car `n` standing or moving along x at `pos`, heading +x.
sim::Car& Place(int n, float x, float y, float speed)
{
  sim::Car& c = sim::g_cars[n];
  c = sim::Car{};
  c.number = n;
  c.present = true;
  c.rec.state = sim::RESET_NONE;
  for (int i = 0; i < 3; i++)
    c.g.orient[i][i] = 1;
  c.pos[0] = x;
  c.pos[1] = y;
  c.g.velocity[0] = speed;
  c.speed = speed;
  c.dt = speed > 0 ? 0.005f : 0;
  return c;
}

TEST(DroneTest, TargetSpeedByTheLineAndTheWayOff)
{
  Straight line(100);
  struct Case
  {
    float lateral, scale, want;
  };
  const Case cases[] = {
      {0.0f, 1, 100}, {0.05f, 1, 100}, {40, 1, 95},       {-40, 1, 95},
      {80, 1, 80},    {200, 1, 80},    {40, 0.5f, 47.5f}, {0, 0.2f, 28}, // raised to the floor
      {80, 0.3f, 28},
  };
  for (const Case& c : cases)
  {
    sim::DronePath p{};
    p.index = 3;
    p.seg_len = 10;
    p.along = 5;
    p.lateral = c.lateral;
    EXPECT_NEAR(sim::drone_target_speed(*line.mp.set[0], p, c.scale), c.want, 0.001f)
        << c.lateral << " x" << c.scale;
  }
  // Between two points' speeds by the way along.
  line.mp.set[0]->p[4].speed = 60;
  sim::DronePath p{};
  p.index = 3;
  p.seg_len = 10;
  p.along = 7.5f;
  EXPECT_NEAR(sim::drone_target_speed(*line.mp.set[0], p, 1), 70, 0.001f);
}

TEST(DroneTest, PedalsFollowTheSpeedError)
{
  struct Case
  {
    int32_t throttle, brake;
    float target, speed;
    bool locked;
    int32_t want_throttle, want_brake;
  };
  const Case cases[] = {
      {0, 0, 100, 0, false, 4096, 0},           // far below: full throttle
      {1000, 0, 40, 40, false, 1000 + 1500, 0}, // 5% over the target
      {2000, 500, 10, 20, false, 0, 0},         // 9.5 over, halved: -3562 from 2000, no brake
      {0, 0, 0, 20, false, 0, 1125},            // -20 halved, -7500: a quarter past -3000
      {3000, 3000, 100, 0, true, 0, 0},         // the front tyres locked: both released
  };
  for (const Case& c : cases)
  {
    sim::DroneCtl ctl{};
    ctl.throttle = c.throttle;
    ctl.brake = c.brake;
    sim::Controls in{};
    sim::drone_pedals(ctl, c.target, c.speed, c.locked, in);
    // 1.05 is not exact in a float: the product may truncate one lower.
    EXPECT_NEAR(in.gas, c.want_throttle, 1) << c.target << " " << c.speed;
    EXPECT_EQ(in.brake, c.want_brake) << c.target << " " << c.speed;
    EXPECT_EQ(ctl.throttle, in.gas);
  }
}

TEST(DroneTest, SteeringSpansTheLockByTheAngleToTheTarget)
{
  EXPECT_EQ(sim::drone_steering(50, 0), 0);
  EXPECT_GT(sim::drone_steering(50, 5), 0); // to the right
  EXPECT_LT(sim::drone_steering(50, -5), 0);
  EXPECT_EQ(sim::drone_steering(0, 10), 4096);
  EXPECT_LE(sim::drone_steering(0, -10), -4095); // pi x 2607.6: the lock
  // Behind: the full lock to its side.
  EXPECT_EQ(sim::drone_steering(-10, 1), 4096);
  EXPECT_LE(sim::drone_steering(-10, -1), -4095);
  EXPECT_EQ(sim::drone_steering(std::nanf(""), 1), 0);
}

TEST(DroneTest, ACarAheadSlowsTheDrone)
{
  struct Case
  {
    float along, across, want;
  };
  const Case cases[] = {
      {10, 5, 0.9f}, {19.9f, -8, 0.9f}, {60, 0, 1 - 40 / 799.9998f},
      {100, 0, 1},   {10, 9, 1},        {-5, 0, 1},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(sim::drone_follow_factor(c.along, c.across), c.want, 1e-6f)
        << c.along << " " << c.across;
  // Through the whole step: a car 10 ahead and 5 across on a point of hint 2 takes 0.9 with
  // the hint's weight 0.3 (0.97 of the speed); on hint 1 with 0.1 (0.99).
  for (int32_t hint : {sim::HINT_STAY_ON, sim::HINT_GET_ON})
  {
    Straight line(100, hint);
    World(line.mp);
    int16_t set[8] = {};
    sim::drone_race_start(sim::g_drone_world, set, 0);
    sim::g_drone_ctl[1].lat_stored = true;
    sim::Car& me = Place(1, 305, 0, 100);
    for (int k = 0; k < 2; k++)
    {
      // First alone, then with a car ahead.
      if (k == 1)
        Place(2, 315, 5, 100);
      else
        sim::g_cars[2] = sim::Car{};
      sim::drone_controls(me, 10);
      ASSERT_EQ(sim::g_drone_ctl[1].last_case, 4);
    }
    const float alone = sim::g_drone_path[1].target_speed;
    const float factor = hint == sim::HINT_STAY_ON ? 0.97f : 0.99f;
    // The pedals' error shows the target speed the step took: 1.05 x target - 100.
    sim::DroneCtl probe{};
    sim::Controls in{};
    sim::drone_pedals(probe, alone * factor, 100, false, in);
    sim::Car& again = Place(1, 305, 0, 100);
    Place(2, 315, 5, 100);
    sim::g_drone_ctl[1] = sim::DroneCtl{};
    sim::g_drone_ctl[1].lat_stored = true;
    sim::drone_controls(again, 20);
    EXPECT_EQ(again.in.gas, in.gas) << hint;
    sim::g_cars[2] = sim::Car{};
  }
}

TEST(DroneTest, DronesOffCoast)
{
  Straight line;
  World(line.mp);
  sim::drone_race_start(sim::g_drone_world, nullptr, 0);
  sim::Car& c = Place(3, 0, 20, 0);
  sim::drone_controls(c, 5);
  EXPECT_GT(c.in.gas, 0);
  EXPECT_NE(c.in.steer, 0); // 20 ft off: it turns back
  sim::g_drone_world.off = true;
  sim::drone_controls(c, 10);
  EXPECT_EQ(c.in.gas, 0);
  EXPECT_EQ(c.in.brake, 0);
  EXPECT_EQ(c.in.steer, 0);
  // With no line to follow (an empty base set) it coasts too.
  sim::g_drone_world.off = false;
  line.mp.set[0]->h.count = 1;
  sim::drone_controls(c, 15);
  EXPECT_EQ(c.in.gas, 0);
}

TEST(DroneTest, TrackPositionAdvancesWrapsAndFlagsTheWrongWay)
{
  Straight line;
  World(line.mp);
  sim::drone_race_start(sim::g_drone_world, nullptr, 0);
  sim::DronePath& p = sim::g_drone_path[1];
  const float at[3] = {25, 3, 0};
  sim::drone_track_position(*line.mp.set[0], p, at, 100);
  EXPECT_EQ(p.index, 2);
  EXPECT_FLOAT_EQ(p.along, 5);
  EXPECT_FLOAT_EQ(p.lateral, 3);
  EXPECT_EQ(p.advance_ms, 100u);
  // Behind its point: back one.
  const float back[3] = {18, -2, 0};
  sim::drone_track_position(*line.mp.set[0], p, back, 200);
  EXPECT_EQ(p.index, 1);
  EXPECT_FLOAT_EQ(p.along, 8);
  EXPECT_FLOAT_EQ(p.lateral, -2);
  EXPECT_EQ(p.advance_ms, 100u);
  sim::drone_race_start(sim::g_drone_world, nullptr, 0);
  // The wrong way: standing on a point past 10 for over a second, or far off the line.
  sim::Car& c = Place(1, 150, 0, 50);
  for (uint32_t t : {1000u, 1001u, 1002u}) // a few points a step: onto point 15 at 1001
    sim::drone_controls(c, t);
  EXPECT_EQ(sim::g_drone_path[1].index, 15);
  sim::drone_controls(c, 2001);
  EXPECT_FALSE(sim::g_drone_ctl[1].wrong_way);
  sim::drone_controls(c, 2002);
  EXPECT_TRUE(sim::g_drone_ctl[1].wrong_way);
  // Below point 11 (the grid) standing is no fault.
  sim::Car& grid = Place(3, 50, 0, 0);
  for (uint32_t t : {1000u, 5000u})
    sim::drone_controls(grid, t);
  EXPECT_FALSE(sim::g_drone_ctl[3].wrong_way);
  sim::Car& off = Place(2, 150, 130, 50);
  sim::drone_controls(off, 2001);
  EXPECT_TRUE(sim::g_drone_ctl[2].wrong_way);
}

TEST(DroneTest, TheSetChoiceTakesTurnsAndFollowsTheWeights)
{
  Straight line;
  World(line.mp);
  sim::DroneWorld& w = sim::g_drone_world;
  w.drone_count = 2;
  w.drones[0] = 1;
  w.drones[1] = 2;
  // Both drones weigh their own set alone.
  for (auto& track : line.mp.weights.w)
    for (sim::DroneWeights& d : track)
      d = {0, 0, 0, 1, 0, 0};
  const int16_t set[8] = {0, 1, 0};
  sim::drone_race_start(w, set, 0);
  sim::g_drone_path[1].set = 0; // drone 1 on the base set, its own is set 1
  sim::Car& one = Place(1, 100, 0, 60);
  sim::Car& two = Place(2, 100, 12, 60);
  sim::drone_controls(one, 400); // within 500 ms of the start: no choice
  EXPECT_EQ(sim::g_drone_path[1].set, 0);
  sim::drone_controls(one, 600);
  EXPECT_EQ(sim::g_drone_path[1].set, 1);
  EXPECT_EQ(w.turn, 0);
  // Drone 2 chooses only on its turn, 500 ms on.
  sim::g_drone_path[2].default_set = 1;
  sim::drone_controls(two, 800);
  EXPECT_EQ(sim::g_drone_path[2].set, 0);
  sim::drone_controls(one, 1200);
  EXPECT_EQ(w.turn, 1);
  sim::drone_controls(two, 1800);
  EXPECT_EQ(sim::g_drone_path[2].set, 1);
  // Under the developer switch the turn runs but nothing changes.
  w.switches = sim::DRONE_ALL_SETS;
  sim::g_drone_path[2].default_set = 0;
  sim::drone_controls(two, 3000);
  sim::drone_controls(one, 4000);
  sim::drone_controls(two, 5000);
  EXPECT_EQ(sim::g_drone_path[2].set, 1);
}

TEST(DroneTest, ALinkOutsideItsSetIsNone)
{
  Straight line;
  World(line.mp);
  sim::DroneWorld& w = sim::g_drone_world;
  w.drone_count = 1;
  w.drones[0] = 1;
  for (auto& track : line.mp.weights.w)
    for (sim::DroneWeights& d : track)
      d = {0, 0, 0, 1, 0, 0};
  const int16_t set[8] = {0, 1};
  sim::drone_race_start(w, set, 0);
  sim::g_drone_path[1].set = 0;
  sim::MpSet& other = *line.mp.set[1];
  // Set 1's entry for base point 10 names its point 500, past its 200: it cannot be chosen.
  other.p[10].link[0] = 500;
  sim::Car& c = Place(1, 105, 0, 60);
  sim::drone_controls(c, 100); // before the first choice: onto point 10
  sim::drone_controls(c, 200);
  ASSERT_EQ(sim::g_drone_path[1].index, 10);
  sim::drone_controls(c, 600);
  EXPECT_EQ(sim::g_drone_path[1].set, 0);
  // A pending jump through such a link goes to the base set's point instead.
  other.p[12].link[0] = -7;
  sim::g_drone_path[1].set = 1;
  sim::g_drone_path[1].pending = 12;
  w.turn_ms = 600; // no set choice this step
  sim::drone_controls(c, 700);
  EXPECT_EQ(sim::g_drone_path[1].set, 0);
  EXPECT_EQ(sim::g_drone_path[1].pending, -1);
  // A good link is taken.
  other.p[10].link[0] = 10;
  sim::g_drone_path[1].set = 0;
  sim::drone_controls(c, 1300);
  EXPECT_EQ(sim::g_drone_path[1].set, 1);
}

TEST(DroneTest, TheTestSelectionMovesThePlayersCarOntoTheSetTheSwitchesName)
{
  Straight line;
  World(line.mp);
  sim::DroneWorld& w = sim::g_drone_world;
  w.player = 0;
  const int16_t set[8] = {0, 0};
  const uint32_t set1 = 0x40000000, hold = sim::DRONE_TEST_HOLD, pick = sim::DRONE_TEST_PICK;
  const struct
  {
    int car;
    uint32_t before, now;
    int16_t link; // set 1's entry for base point 10
    int16_t want_set;
  } cases[] = {
      {0, hold | set1, hold | pick | set1, 10, 1}, // the player's car, a new press
      {1, hold | set1, hold | pick | set1, 10, 0}, // another drone
      {0, pick | set1, hold | pick | set1, 10, 0}, // held already: no new press
      {0, set1, pick | set1, 10, 0},               // without the hold
      {0, hold | set1, hold | pick | set1, -1, 0}, // the set has no matching point
      {0, hold, hold | pick, 10, 0},               // set 0: where it is
  };
  for (const auto& c : cases)
  {
    line.mp.set[1]->p[10].link[0] = c.link;
    sim::drone_race_start(w, set, 0);
    sim::Car& car = Place(c.car, 105, 0, 60);
    w.switches = 0;
    sim::drone_controls(car, 100);
    sim::drone_controls(car, 200);
    ASSERT_EQ(sim::g_drone_path[c.car].index, 10);
    w.turn_ms = 1000; // no set choice in these steps
    w.switches = c.before;
    sim::drone_controls(car, 300);
    w.switches = c.now;
    sim::drone_controls(car, 400);
    EXPECT_EQ(sim::g_drone_path[c.car].set, c.want_set)
        << c.car << " " << c.before << " " << c.link;
  }
  w.switches = 0;
}

// Drones on the generated loop and its sets, stepped by the simulation tick: every one goes
// round without standing or leaving the line for long.
TEST(DroneTest, SevenDronesLapTheGeneratedLoop)
{
  LoadedRoad loop(ReadContent("tracks/loop.rom"));
  ASSERT_TRUE(loop.ok) << loop.why;
  const std::vector<uint8_t> file = ReadContent("tracks/loop_dpath.rom");
  const std::vector<uint8_t> weights = ReadContent("tracks/loop_temp0.rom");
  std::vector<uint32_t> area(sim::MP_AREA_BYTES / 4);
  std::memcpy(area.data(), file.data(), file.size());
  sim::Maxpaths& mp = sim::g_mp;
  sim::mp_attach(mp, reinterpret_cast<uint8_t*>(area.data()), uint32_t(file.size()));
  ASSERT_TRUE(sim::mp_link(mp));
  sim::mp_weights_take(mp, weights.data(), uint32_t(weights.size()));
  World(mp);
  sim::DroneWorld& w = sim::g_drone_world;
  int32_t drones[7];
  for (int k = 0; k < 7; k++)
    drones[k] = w.drones[k] = k + 1;
  w.drone_count = 7;
  int16_t set[8] = {};
  sim::mp_assign(mp, drones, 7, false, set);
  sim::drone_race_start(w, set, 0);
  const sim::MpSet& base = *mp.set[0];
  for (sim::Car& c : sim::g_cars)
    c = sim::Car{};
  for (int k = 0; k < 7; k++)
  {
    sim::Car& c = sim::g_cars[k + 1];
    c.number = k + 1;
    c.present = c.collide = true;
    c.driven_here = true;
    c.base_fudge = 1;
    c.start_quat[0] = 1;
    // On the grid behind the line's start, two abreast.
    c.start_pos[0] = base.p[0].x - 20.0f * float(k / 2 + 1);
    c.start_pos[1] = base.p[0].y + (k & 1 ? 6.0f : -6.0f);
    c.start_pos[2] = base.p[0].z - 0.55f;
    sim::car_init(c, loop.road);
  }
  sim::g_tick = sim::TickSetup{-1, {}, 7, 0, 1.0f, true, sim::drone_controls, false, nullptr};
  for (int k = 0; k < 7; k++)
    sim::g_tick.drones[k] = k + 1;
  sim::g_tick_state = {};
  int32_t laps[8] = {}, last[8] = {}, wrong_ms[8] = {}, worst_wrong[8] = {}, resets[8] = {};
  const int32_t n = base.h.count;
  for (uint32_t now = 5; now <= 90000; now += 5)
  {
    sim::sim_tick(loop.road, now, sim::Controls{});
    if (now % 20)
      continue;
    for (int k = 1; k < 8; k++)
    {
      const sim::DronePath& p = sim::g_drone_path[k];
      const int32_t b = mp.set[p.set]->p[p.index].link[1];
      if (b >= 0)
      {
        if (b < last[k] - n / 2)
          laps[k]++;
        last[k] = b;
      }
      wrong_ms[k] = sim::g_drone_ctl[k].wrong_way ? wrong_ms[k] + 20 : 0;
      // The race resets a drone the wrong way, as the stuck check does.
      sim::Car& car = sim::g_cars[k];
      if (sim::g_drone_ctl[k].wrong_way && car.rec.state == sim::RESET_NONE)
      {
        sim::recover_request(car);
        resets[k]++;
      }
      worst_wrong[k] = std::max(worst_wrong[k], wrong_ms[k]);
    }
  }
  for (int k = 1; k < 8; k++)
  {
    EXPECT_GE(laps[k], 2) << "drone " << k << " at " << last[k];
    EXPECT_LT(worst_wrong[k], 3000) << "drone " << k;
    EXPECT_LE(resets[k], 2) << "drone " << k;
  }
}
} // namespace
