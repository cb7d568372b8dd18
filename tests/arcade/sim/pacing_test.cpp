// pacing_test.cpp -- the drones' pacing: the start's string-out, escorts (a second one on
// track 0), the targets' rules by their cases, the overrides and the smoothing.
#include <gtest/gtest.h>

#include <initializer_list>

#include "cabinet/sim/pacing.h"

namespace
{
// A field on a straight along x: each car by (human, distance), placed by distance.
sim::PaceInput Field(std::initializer_list<std::pair<bool, float>> cars, int32_t track = 1)
{
  sim::PaceInput in{};
  in.track = track;
  in.race_ms = 60000;
  for (const auto& [human, distance] : cars)
  {
    sim::PaceCar& c = in.car[in.count++];
    c.present = true;
    c.human = human;
    c.driven_here = !human;
    c.distance = distance;
    c.pos[0] = distance;
  }
  for (int32_t i = 0; i < in.count; i++)
    for (int32_t j = 0; j < in.count; j++)
      if (in.car[j].distance > in.car[i].distance ||
          (in.car[j].distance == in.car[i].distance && j < i))
        in.car[i].place++;
  return in;
}

struct Factors
{
  float a0, a_low, b0, b_high;
};
// The four bases for a car at `place` of `cars` escorting a human at `human_place`.
Factors Bases(int32_t place, int32_t cars, int32_t human_place)
{
  const float p = cars > 1 ? float(place) / float(cars - 1) : 0;
  const float h = float(human_place) / 7;
  return {(1 - 0.04f * h) - p * (0.02f + 0.03f * h), 0.9f - p * (0.1f + 0.5f * h),
          1 - p * (0.02f + 0.04f * h), (1.1f - 0.1f * h) - p * (0.05f + 0.1f * h)};
}

TEST(PacingTest, TheLineIsHeldBeyondItsEnds)
{
  struct Case
  {
    float x0, y0, x1, y1, x, want;
  };
  const Case cases[] = {
      {60, 1, 200, 0.5f, 100, 1 - 0.5f * 40 / 140},
      {60, 1, 200, 0.5f, 0, 1},
      {60, 1, 200, 0.5f, 900, 0.5f},
      {-150, 1, -300, 2, -400, 2}, // a falling x: held at y1 past x1
      {-150, 1, -300, 2, -100, 1},
      {5, 1, 5.0005f, 3, 0, 2}, // nearly one x: the mean
  };
  for (const Case& c : cases)
    EXPECT_NEAR(sim::pace_line(c.x0, c.y0, c.x1, c.y1, c.x), c.want, 1e-5f) << c.x;
}

TEST(PacingTest, TheStartStringsOutTheDrones)
{
  sim::PaceInput in = Field({{false, 400}, {false, 300}, {true, 250}, {false, 200}, {false, 100}});
  in.race_ms = 4999;
  sim::PaceState s;
  sim::pace_reset(s);
  sim::pace_step(in, s);
  const int32_t drones[] = {0, 1, 3, 4};
  const float b[] = {1.04f, 1.02f, 1.0f, 0.98f};
  for (int k = 0; k < 4; k++)
  {
    EXPECT_NEAR(s.b[drones[k]], b[k], 1e-6f) << k;
    EXPECT_EQ(s.a[drones[k]], 1.0f);
    EXPECT_EQ(s.drone_rank[drones[k]], k);
  }
  // From 5000 ms the rules take over, smoothed.
  in.race_ms = 5000;
  sim::pace_step(in, s);
  EXPECT_NE(s.case_of[0], -1);
  EXPECT_NEAR(s.b[4], 0.98f - 0.01f, 1e-6f); // last, near the car ahead: towards its base
}

TEST(PacingTest, EscortsAreTheNearerNeighbourAndASecondOnTrackZero)
{
  // One human among three drones: every drone stores the human's place; the drone just ahead
  // (10) is nearer than the one just behind (30).
  for (int32_t track : {1, 0})
  {
    SCOPED_TRACE(track);
    sim::PaceInput in = Field({{false, 500}, {false, 210}, {true, 200}, {false, 170}}, track);
    sim::PaceState s;
    sim::pace_reset(s);
    sim::pace_step(in, s);
    for (int32_t d : {0, 1, 3})
      EXPECT_EQ(s.escort_place[d], 2);
    EXPECT_EQ(s.escort[0], 0); // not next to the human
    EXPECT_EQ(s.escort[1], 2);
    EXPECT_EQ(s.escort[3], track == 0 ? 2 : 3);
    EXPECT_EQ(s.mark[2], track == 0 ? 2 : 1);
  }
  // Two humans within 70 of each other escort nobody.
  sim::PaceInput in = Field({{false, 300}, {true, 250}, {true, 200}, {false, 150}});
  sim::PaceState s;
  sim::pace_reset(s);
  sim::pace_step(in, s);
  EXPECT_EQ(s.escort[0], 0);
  EXPECT_EQ(s.escort[3], 3);
}

TEST(PacingTest, TargetsByTheRules)
{
  struct Case
  {
    const char* name;
    sim::PaceInput in;
    int32_t drone, rule;
    float a, b; // the targets; NaN for "the base"
  };
  // Bases for the cases below.
  const Factors lead = Bases(0, 2, 1), two = Bases(1, 2, 0);
  const Factors ahead4 = Bases(0, 4, 2); // a drone first, the human third
  const Case cases[] = {
      // One human, one drone: the drone 100 ahead of its human slows towards A_low.
      {"escort 100 ahead", Field({{false, 300}, {true, 200}}), 0, 2,
       lead.a0 + (lead.a_low - lead.a0) * 40 / 140, lead.b0},
      // 400 behind: B_high raised by 1.2.
      {"escort 400 behind", Field({{true, 600}, {false, 200}}), 1, 1, two.a0, two.b_high * 1.2f},
      {"escort 100 behind", Field({{true, 300}, {false, 200}}), 1, 1, two.a0,
       two.b_high + (two.b0 - two.b_high) * 200 / 240},
      // Far ahead of everybody with no escort to give: the leader eases off.
      {"leader 350 ahead", Field({{false, 1000}, {false, 650}, {true, 640}, {false, 630}}), 0, 4,
       ahead4.a0 + (ahead4.a_low - ahead4.a0) * 150 / 300, ahead4.b0},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    sim::PaceState s;
    sim::pace_reset(s);
    sim::pace_step(c.in, s);
    EXPECT_EQ(s.case_of[c.drone], c.rule);
    EXPECT_NEAR(s.a_target[c.drone], c.a, 1e-5f);
    EXPECT_NEAR(s.b_target[c.drone], c.b, 1e-5f);
  }
}

TEST(PacingTest, OverridesFreeGameAndOneCar)
{
  // Out of time the time factor goes back to its base.
  sim::PaceInput in = Field({{true, 600}, {false, 200}});
  in.out_of_time = true;
  sim::PaceState s;
  sim::pace_reset(s);
  sim::pace_step(in, s);
  EXPECT_NEAR(s.b_target[1], Bases(1, 2, 0).b0, 1e-6f);
  // On the final lap a drone ahead of the last human runs at its bases.
  in = Field({{false, 600}, {true, 200}});
  in.final_lap = true;
  sim::pace_reset(s);
  sim::pace_step(in, s);
  EXPECT_NEAR(s.a_target[0], Bases(0, 2, 1).a0, 1e-6f);
  // Free game for the winner: the best placed drone runs at the table's pace.
  in = Field({{false, 600}, {true, 200}}, 2);
  in.free_game = true;
  in.free_difficulty = 3;
  sim::pace_reset(s);
  sim::pace_step(in, s);
  EXPECT_EQ(s.case_of[0], 0);
  EXPECT_FLOAT_EQ(s.b_target[0], 1.03f);
  EXPECT_EQ(s.a_target[0], 1.0f);
  // First and 900 ahead of the second: it holds back towards 0.5 by the line.
  in = Field({{false, 1100}, {true, 200}}, 2);
  in.free_game = true;
  sim::pace_reset(s);
  sim::pace_step(in, s);
  EXPECT_NEAR(s.a_target[0], 1.0f - 0.5f * 600 / 800, 1e-5f);
  // One car alone: its place is no fraction of a field.
  in = Field({{false, 100}});
  sim::pace_reset(s);
  sim::pace_step(in, s);
  EXPECT_EQ(s.case_of[0], 3);
  EXPECT_TRUE(s.a_target[0] == s.a_target[0] && s.b_target[0] == s.b_target[0]);
  EXPECT_NEAR(s.b_target[0], 1.1f, 1e-6f);
  // A demo and the developer switch hold A at 1.
  in = Field({{true, 600}, {false, 200}});
  in.demo = true;
  sim::pace_reset(s);
  s.a[1] = 0.7f;
  sim::pace_step(in, s);
  EXPECT_EQ(s.a[1], 1.0f);
}

TEST(PacingTest, AJumpOfTheTargetTakesFiftyFrames)
{
  sim::PaceInput in = Field({{false, 1100}, {true, 200}}, 2);
  in.free_game = true;
  sim::PaceState s;
  sim::pace_reset(s);
  in.car[0].distance = 200 + 1500; // A* 1.0
  sim::pace_step(in, s);
  ASSERT_EQ(s.a[0], 1.0f);
  in.car[0].distance = 200 + 700; // A* 0.5
  int frames = 0;
  while (s.a[0] != 0.5f && frames < 100)
  {
    sim::pace_step(in, s);
    frames++;
  }
  EXPECT_EQ(frames, 50);
}
} // namespace
