// racerand_test.cpp -- the race's synchronised draw, moving averages, drone level and the two
// players' boats.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "boat/engine/rand.h"
#include "boat/game/race.h"
#include "boat/sim/game.h"

namespace
{
RaceSyncInputs Inputs()
{
  RaceSyncInputs in{};
  in.pos[0] = 1234.5f;
  in.pos[1] = 3.25f;
  in.pos[2] = -876.125f;
  in.hull[0] = 0.6f;
  in.hull[1] = 0.0f;
  in.hull[2] = 0.8f;
  in.steer = -0.25f;
  in.throttle = 1.0f;
  in.droneLevel = 0.5f;
  in.frameCount = 412.0f;
  in.frameSeconds = 1.0f / 60.0f;
  return in;
}
} // namespace

TEST(RaceRandom, TableHoldsEveryEighthDraw)
{
  rand_Seed();
  float expected[3];
  for (float& e : expected)
  {
    e = rand_Float();
    for (int i = 1; i < 8; ++i)
      rand_Float();
  }
  rand_Seed();
  EXPECT_EQ(race_InitRandomTable(), 1);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(race_RandomTable()[i], expected[i]);
}

TEST(RaceRandom, EqualInputsDrawTheSameEntry)
{
  // Two machines with the same racer state, clock and arguments: the same entry. Any one input
  // changed moves the hash (these inputs land elsewhere).
  const RaceSyncInputs a = Inputs();
  RaceSyncInputs b = Inputs();
  EXPECT_EQ(race_SyncRandomIndex(a, 5, 7), race_SyncRandomIndex(b, 5, 7));
  int moved = 0;
  for (uint32_t k = 0; k < 8; ++k)
    moved += race_SyncRandomIndex(a, 5, k) != race_SyncRandomIndex(a, 5, 7);
  EXPECT_GE(moved, 5);
  b.frameCount += 1.0f;
  EXPECT_NE(race_SyncRandomIndex(a, 5, 7), race_SyncRandomIndex(b, 5, 7));
}

TEST(RaceRandom, NonFiniteHashesUseTheFirstEntryAndEveryIndexFitsTheTable)
{
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case
  {
    float* field;
    float value;
  };
  RaceSyncInputs in = Inputs();
  const Case cases[] = {{&in.pos[0], inf}, {&in.pos[2], -inf},    {&in.hull[1], nan},
                        {&in.steer, nan},  {&in.frameCount, inf}, {&in.pos[1], 3e38f}};
  for (const Case& c : cases)
  {
    in = Inputs();
    *c.field = c.value;
    EXPECT_EQ(race_SyncRandomIndex(in, 1, 2), 0) << c.field - &in.pos[0];
  }
  in = Inputs();
  for (int i = 0; i < 20000; ++i)
  {
    in.pos[0] = static_cast<float>(i) * 7.31f - 5000.0f;
    in.frameCount = static_cast<float>(i);
    const int index = race_SyncRandomIndex(in, i % 9, static_cast<uint32_t>(i));
    ASSERT_GE(index, 0);
    ASSERT_LT(index, RACE_RANDOM_VALUES);
  }
}

TEST(RaceRandom, DroneLevelClampsToZeroToOne)
{
  const struct
  {
    float in, out;
  } cases[] = {{0.25f, 0.25f}, {-1.0f, 0.0f}, {7.0f, 1.0f}, {std::nanf(""), 0.0f}, {1.0f, 1.0f}};
  for (const auto& c : cases)
  {
    race_SetDroneLevel(c.in);
    EXPECT_EQ(race_GetDroneLevel(), c.out) << c.in;
  }
}

TEST(MovingAverage, FourSamplesOfOneToFive)
{
  // Sample storage in the program's static image, as the filter keeps 32-bit addresses.
  static float samples[4];
  MovingAverage avg;
  movavg_Init(&avg, samples, 4);
  const float expected[] = {1.0f, 1.5f, 2.0f, 2.5f, 3.5f};
  for (int i = 0; i < 5; ++i)
    EXPECT_FLOAT_EQ(movavg_Add(&avg, static_cast<float>(i + 1)), expected[i]) << i;
  EXPECT_FLOAT_EQ(movavg_Get(&avg), 3.5f);
  EXPECT_EQ(avg.count, 4);
  EXPECT_EQ(avg.next, 1);

  // Saved and bound to another buffer holding the same samples, it goes on alike.
  uint8_t state[20];
  movavg_SaveState(&avg, state);
  static float copy[4];
  std::memcpy(copy, samples, sizeof(copy));
  MovingAverage other;
  movavg_BindState(&other, state, copy);
  EXPECT_FLOAT_EQ(movavg_Add(&other, 10.0f), movavg_Add(&avg, 10.0f));
}

TEST(MovingAverage, BitsShareOfOnes)
{
  static uint8_t bits[2];
  MovingAverage avg;
  movavg_Init(&avg, reinterpret_cast<float*>(bits), 10);
  const int in[] = {1, 0, 1, 1, 0, 0, 0, 0, 0, 1, 0, 0};
  const float expected[] = {1.0f,     0.5f,   2 / 3.0f, 0.75f, 0.6f, 0.5f,
                            3 / 7.0f, 0.375f, 1 / 3.0f, 0.4f,  0.3f, 0.3f};
  for (int i = 0; i < 12; ++i)
    EXPECT_FLOAT_EQ(movavg_AddBit(&avg, in[i]), expected[i]) << i;
  // Bit i of byte i / 8: samples 10 and 11 replaced samples 0 and 1.
  EXPECT_EQ(bits[0], 0x0Cu);
  EXPECT_EQ(bits[1], 0x02u);
}

TEST(TwoPlayerBoats, SharedBoatsTakeTheNextFreeNumber)
{
  const struct
  {
    uint16_t in[3];
    int count;
    uint16_t out[3];
  } cases[] = {
      {{5, 5, 0}, 2, {5, 6, 0}},
      {{12, 12, 0}, 2, {12, 0, 0}}, // past the last boat: the first, never 13
      {{3, 4, 3}, 3, {3, 4, 5}},    // past a boat in use
      {{12, 0, 12}, 3, {12, 0, 1}},
      {{2, 7, 0}, 2, {2, 7, 0}},
  };
  for (const auto& c : cases)
  {
    uint16_t boats[3] = {c.in[0], c.in[1], c.in[2]};
    race_SeparateBoats(boats, c.count);
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(boats[i], c.out[i]) << c.in[0] << " " << c.in[1] << " " << c.in[2];
  }
  // Sixteen racers on thirteen boats: it ends, and every number stays a boat.
  uint16_t all[16] = {};
  race_SeparateBoats(all, 16);
  for (int i = 0; i < 13; ++i)
    EXPECT_EQ(all[i], i);
  for (uint16_t b : all)
    EXPECT_LT(b, RACE_BOAT_TYPES);
}
