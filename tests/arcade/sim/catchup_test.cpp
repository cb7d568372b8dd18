// catchup_test.cpp -- the catch-up factor: trailing humans by distance, the handicap, the reset.
#include <gtest/gtest.h>

#include "cabinet/sim/catchup.h"

namespace
{
TEST(CatchupTest, TrailingHumansTendToOnePlusTheirShare)
{
  struct Case
  {
    int32_t track;
    float behind, want;
  };
  const Case cases[] = {
      {0, 400, 1.3f},  {0, 800, 1.3f}, {0, 200, 1.15f}, {1, 400, 1.1f},
      {1, 1600, 1.2f}, {3, 800, 1.1f}, {7, 800, 1.1f}, // past the table: its last row
      {0, 0, 1.0f},
  };
  for (const Case& c : cases)
  {
    // The leader, the trailing human, a drone beside the trailing one.
    const sim::CatchupCar cars[3] = {
        {true, true, true, 1000}, {true, true, false, 1000 - c.behind}, {true, false, true, 0}};
    float factor[3] = {1, 1, 1};
    for (int frame = 0; frame < 600; frame++)
      sim::catchup_step(c.track, cars, 3, factor);
    EXPECT_NEAR(factor[1], c.want, 1e-4f) << c.track << " " << c.behind;
    EXPECT_NEAR(factor[0], 1.0f, 1e-6f); // the leader
    EXPECT_EQ(factor[2], 1.0f);          // drones are not caught up
  }
  // One frame moves 3% of the way.
  const sim::CatchupCar two[2] = {{true, true, true, 400}, {true, true, false, 0}};
  float factor[2] = {1, 1};
  sim::catchup_step(0, two, 2, factor);
  EXPECT_NEAR(factor[1], 1.009f, 1e-6f);
}

TEST(CatchupTest, OffTheCarsSimulatedHereTakeTheHandicap)
{
  // The local car, a remote human, a drone driven here, a drone of another cabinet.
  const sim::CatchupCar cars[4] = {{true, true, true, 0},
                                   {true, true, false, 0},
                                   {true, false, true, 0},
                                   {true, false, false, 0}};
  float factor[4] = {0.9f, 0.9f, 0.9f, 0.9f};
  sim::catchup_handicap(0, cars, 4, factor);
  const float want[4] = {1.05f, 0.9f, 1.05f, 0.9f};
  for (int c = 0; c < 4; c++)
    EXPECT_NEAR(factor[c], want[c], 1e-6f) << c;
  sim::catchup_handicap(2, cars, 4, factor);
  EXPECT_NEAR(factor[0], 1.005f, 1e-6f);
  sim::catchup_reset(cars, 4, factor);
  const float reset[4] = {1, 0.9f, 1, 0.9f};
  for (int c = 0; c < 4; c++)
    EXPECT_FLOAT_EQ(factor[c], reset[c]) << c;
}
} // namespace
