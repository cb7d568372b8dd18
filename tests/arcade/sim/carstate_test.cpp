// carstate_test.cpp -- when a car's snapshot is due, how often it is sent, and the car-state
// packet's layout and the check of a received one.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "cabinet/sim/car.h"
#include "cabinet/sim/carstate.h"
#include "tests/arcade/sim/sim_fixture.h"

namespace
{
class CarState : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(oval.ok) << oval.why;
    car = sim::Car{};
    car.number = 3;
    car.present = true;
    car.start_quat[0] = 1;
    car.start_pos[0] = 40;
    car.start_pos[2] = -0.55f;
    car.in.mode = 1;
    sim::car_init(car, oval.road);
  }
  LoadedRoad oval{ReadContent("tracks/oval.rom")};
  sim::Car car{};
};

TEST_F(CarState, ADueSnapshotByTimeAndByDriftFromItsDeadReckoning)
{
  struct Case
  {
    const char* what;
    uint32_t since_ms;
    float sent_speed, moved; // the speed the last packet told, the feet the car went since
    bool resetting, due;
  };
  const Case cases[] = {
      {"200 ms, standing", 200, 0, 0, false, false},
      {"201 ms, standing", 201, 0, 0, false, true},
      {"0.24 ft off", 100, 0, 0.24f, false, false},
      {"0.26 ft off", 100, 0, 0.26f, false, true},
      {"where its speed took it", 100, 10, 1.0f, false, false},
      {"resetting", 500, 0, 5, true, false},
  };
  for (const Case& c : cases)
  {
    sim::Snapshot last{};
    last.sent_once = true;
    last.sent_ms = 10000;
    last.fudge = 1;
    for (int i = 0; i < 3; i++)
      last.pos[i] = car.pos[i];
    last.vel[0] = c.sent_speed;
    sim::Car moved = car;
    moved.pos[0] += c.moved;
    moved.rec.state = c.resetting ? 3 : sim::RESET_NONE;
    EXPECT_EQ(sim::snapshot_due(moved, last, 10000 + c.since_ms), c.due) << c.what;
  }
  EXPECT_TRUE(sim::snapshot_due(car, sim::Snapshot{}, 0)) << "never sent";
}

std::vector<uint32_t> s_sent_at;
uint32_t s_now;
void Record(const uint8_t*, size_t n)
{
  EXPECT_EQ(n, sim::CARSTATE_BYTES);
  s_sent_at.push_back(s_now);
}

// The times a car is sent at over `ms`, a step every 5 ms, moving `speed` ft/s along x.
std::vector<uint32_t> SendTimes(sim::Car car, float speed, bool countdown, uint32_t ms)
{
  s_sent_at.clear();
  sim::Snapshot last{};
  for (s_now = 1000; s_now < 1000 + ms; s_now += 5)
  {
    car.pos[0] += speed * 0.005f;
    sim::snapshot_after_step(car, last, s_now, countdown, Record);
  }
  EXPECT_EQ(last.sent + last.skipped, ms / 5);
  return s_sent_at;
}

TEST_F(CarState, AStandingCarSendsEvery201MsAndTheCountdownHoldsBackTheRest)
{
  // Standing: the second packet only after 201 ms.
  EXPECT_EQ(SendTimes(car, 0, false, 500), (std::vector<uint32_t>{1000, 1205, 1410}));
  // Told to move at 0 while it moves at 100 ft/s: off by 0.25 ft within a few steps.
  const std::vector<uint32_t> racing = SendTimes(car, 100, false, 100);
  ASSERT_GE(racing.size(), 2u);
  EXPECT_LE(racing[1] - racing[0], 15u);
  // In the countdown the same car goes at most every 125 ms.
  EXPECT_EQ(SendTimes(car, 100, true, 300), (std::vector<uint32_t>{1000, 1125, 1250}));
}

TEST_F(CarState, ThePacketReadsBackAndABadFieldDropsIt)
{
  car.gear = 2;
  car.fudge = 1.2f;
  car.rec.checkpoints = 4;
  uint8_t packet[sim::CARSTATE_BYTES];
  sim::carstate_pack(car, 123456, packet);
  sim::CarState got{};
  char why[64] = "";
  ASSERT_EQ(sim::carstate_check(packet, got, why, sizeof why), 0) << why;
  EXPECT_EQ(got.node, 0x45);
  EXPECT_EQ(got.number, 3);
  for (int i = 0; i < 3; i++)
    EXPECT_EQ(got.pos[i], car.pos[i]) << i;
  EXPECT_FLOAT_EQ(got.quat[0] * got.quat[0] + got.quat[3] * got.quat[3], 1);
  EXPECT_EQ(got.time_ms, 123456u);
  EXPECT_FLOAT_EQ(got.fudge, 1.2f);
  EXPECT_EQ(got.packed >> 4 & 7, 2u);
  EXPECT_EQ(got.packed >> 19 & 7, uint32_t(car.g.wheel[0].code & 7));
  EXPECT_EQ(got.checkpoint, 4);
  // Checkpoint 17 goes out whole, not as 1.
  {
    sim::Car late = car;
    late.rec.checkpoints = 17;
    uint8_t p17[sim::CARSTATE_BYTES];
    sim::carstate_pack(late, 123456, p17);
    EXPECT_EQ(p17[176], 17);
  }

  struct Case
  {
    size_t offset;
    float value; // written as a float, or as a byte below 200 past offset 175
    const char* message;
  };
  const Case cases[] = {
      {116, 2.5f, "Bad timeFudge[0] caught (     2.5)"},
      {116, 0.05f, "Bad timeFudge[0] caught (    0.05)"},
      {56, 7.0f, "Bad quat[2] caught (       7)"},
      {28, std::nanf(""), "Bad pos[1] caught (     nan)"},
      {176, 20, "Bad checkpt[0] caught (      20)"},
      {177, 41, "Bad lap[0] caught (      41)"},
  };
  // A track has up to 20 checkpoints: a car past 16-19 is taken.
  for (uint8_t k : {15, 16, 19})
  {
    uint8_t late[sim::CARSTATE_BYTES];
    std::memcpy(late, packet, sizeof late);
    late[176] = k;
    EXPECT_EQ(sim::carstate_check(late, got, why, sizeof why), 0) << why;
    EXPECT_EQ(got.checkpoint, k);
  }
  for (const Case& c : cases)
  {
    uint8_t bad[sim::CARSTATE_BYTES];
    std::memcpy(bad, packet, sizeof bad);
    if (c.offset >= 176)
      bad[c.offset] = uint8_t(c.value);
    else
      std::memcpy(bad + c.offset, &c.value, 4);
    EXPECT_EQ(sim::carstate_check(bad, got, why, sizeof why), -2) << c.message;
    EXPECT_STREQ(why, c.message);
  }
}
} // namespace
