// remote_test.cpp -- the followed cars through the in-process loopback: a driven car's
// packets checked, applied and reckoned on; a bad packet dropped; the wheels blended; the
// freeze after 2 s; a drone driven here not taken.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "cabinet/sim/car.h"
#include "cabinet/sim/remote.h"

namespace
{
sim::RemoteCar s_loop[sim::CAR_COUNT];

void Loopback(const uint8_t* packet, size_t n)
{
  char why[64];
  sim::remote_receive(s_loop, sim::CAR_COUNT, packet, n, nullptr, why, sizeof why);
}

// Car 2 moving along x at `speed` ft/s from x = 0.
sim::Car Moving(float speed)
{
  sim::Car car{};
  car.number = 2;
  car.rec.state = sim::RESET_NONE;
  for (int i = 0; i < 3; i++)
    car.g.orient[i][i] = 1;
  car.g.velocity[0] = speed;
  car.fudge = 1;
  return car;
}

class RemoteTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    for (sim::RemoteCar& r : s_loop)
      r = sim::RemoteCar{};
  }
};

TEST_F(RemoteTest, TheLoopbackFollowsADrivenCarWithinItsDrift)
{
  sim::Car car = Moving(100);
  sim::Snapshot snap{};
  float worst = 0;
  int sent = 0;
  for (uint32_t now = 5; now <= 3000; now += 5)
  {
    // A straight run, then a turn of the velocity at 1.5 s: the drift sends a packet.
    if (now == 1500)
      car.g.velocity[1] = 30;
    for (int i = 0; i < 2; i++)
      car.pos[i] += car.g.velocity[i] * 0.005f;
    const uint32_t before = snap.sent;
    sim::snapshot_after_step(car, snap, now, false, Loopback);
    sent += int(snap.sent - before);
    sim::remote_tick(s_loop[2], now);
    if (now > 5)
    {
      const float dx = s_loop[2].pos[0] - car.pos[0], dy = s_loop[2].pos[1] - car.pos[1];
      worst = std::fmax(worst, std::sqrt(dx * dx + dy * dy));
    }
  }
  EXPECT_LE(worst, 0.25f + 0.2f); // the drift allowed, and one tick's way at the turn
  EXPECT_GE(sent, 15);            // at least every 201 ms
  EXPECT_LE(sent, 40);
  EXPECT_NEAR(s_loop[2].speed, std::sqrt(100.0f * 100 + 30 * 30), 0.01f);
  EXPECT_FALSE(s_loop[2].frozen);
}

TEST_F(RemoteTest, ABadPacketIsDroppedAndTheLastStateCarriesOn)
{
  sim::Car car = Moving(50);
  uint8_t packet[sim::CARSTATE_BYTES];
  sim::carstate_pack(car, 1000, packet);
  Loopback(packet, sizeof packet);
  sim::remote_tick(s_loop[2], 1000);
  // A time fudge of 2.5 is refused: nothing of it reaches the car.
  car.pos[0] = 500;
  car.fudge = 2.5f;
  sim::carstate_pack(car, 1100, packet);
  char why[64] = "";
  EXPECT_EQ(
      sim::remote_receive(s_loop, sim::CAR_COUNT, packet, sizeof packet, nullptr, why, sizeof why),
      -2);
  EXPECT_STREQ(why, "Bad timeFudge[0] caught (     2.5)");
  sim::remote_tick(s_loop[2], 1200);
  EXPECT_NEAR(s_loop[2].pos[0], 50 * 0.2f, 1e-4f); // reckoned on from the first
  EXPECT_EQ(s_loop[2].dropped, 1u);
  // Nothing for over 2 s: frozen where twice its velocity takes it, standing.
  sim::remote_tick(s_loop[2], 3001);
  EXPECT_TRUE(s_loop[2].frozen);
  EXPECT_NEAR(s_loop[2].pos[0], 100.0f, 1e-4f);
  EXPECT_EQ(s_loop[2].vel[0], 0.0f);
  EXPECT_EQ(s_loop[2].speed, 0.0f);
  EXPECT_EQ(s_loop[2].settle, sim::FROZEN_SETTLE);
  sim::remote_tick(s_loop[2], 3500);
  EXPECT_NEAR(s_loop[2].pos[0], 100.0f, 1e-4f);
}

TEST_F(RemoteTest, TheWheelsBlendOverThirtyTicksAfterTheFirstPacket)
{
  sim::Car car = Moving(0);
  car.g.wheel[1].compression = 1;
  car.gear = 3;
  uint8_t packet[sim::CARSTATE_BYTES];
  sim::carstate_pack(car, 100, packet);
  Loopback(packet, sizeof packet);
  sim::remote_tick(s_loop[2], 100);
  EXPECT_EQ(s_loop[2].wheel[1], 1.0f); // the first directly
  EXPECT_EQ(s_loop[2].gear, 3);
  car.g.wheel[1].compression = 4;
  sim::carstate_pack(car, 200, packet);
  Loopback(packet, sizeof packet);
  for (int k = 0; k < 15; k++)
    sim::remote_tick(s_loop[2], 200 + 5 * uint32_t(k));
  EXPECT_NEAR(s_loop[2].wheel[1], 2.5f, 1e-5f);
  for (int k = 15; k < 40; k++)
    sim::remote_tick(s_loop[2], 200 + 5 * uint32_t(k));
  EXPECT_NEAR(s_loop[2].wheel[1], 4.0f, 1e-5f);
  // A drone driven here is not taken from the link.
  bool here[sim::CAR_COUNT] = {};
  here[2] = true;
  car.g.wheel[1].compression = 9;
  sim::carstate_pack(car, 400, packet);
  char why[64];
  EXPECT_EQ(
      sim::remote_receive(s_loop, sim::CAR_COUNT, packet, sizeof packet, here, why, sizeof why), 0);
  EXPECT_FALSE(s_loop[2].fresh);
}
} // namespace
