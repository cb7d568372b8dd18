// stunt_test.cpp -- stunt detection and scoring: combos scored by their kinds, variety, wing time
// and bonuses (the first stunt of a race included); flips credited in the air and on landing, long
// jumps by the second, two-wheel driving by the 0.15 s, a crash cancelling, a respawn resetting,
// the wait once the target is reached, and players outside the four records.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "car/core/clock.h"
#include "car/core/flow.h"
#include "car/core/input.h"
#include "car/core/race.h"
#include "car/sim/cartype.h"
#include "car/sim/racer.h"
#include "car/visuals/stunt.h"

namespace
{
constexpr float PI = 3.14159265f;

class Stunts : public ::testing::Test
{
protected:
  void SetUp() override
  {
    g_numPlayers = 1;
    g_playerControls[0].car = 0;
    g_cars[0] = {};
    g_carRacers[0] = {};
    g_cars[0].respawnSequence = -1;
    g_stuntTargetReached = 0;
    g_raceTime = 10.0f;
    stunt_Init();
    Wheels(0xF);
  }
  void TearDown() override { g_stuntTargetReached = 0; }
  // Wheels on the ground by bit (bit w: wheel w down), the others 3 ft up.
  static void Wheels(int down)
  {
    for (int w = 0; w < 4; ++w)
    {
      const bool on = (down >> w) & 1;
      g_cars[0].wheelContact[w] = on ? 0 : CAR_OFF_GROUND;
      g_cars[0].wheelHeight[w] = on ? 0.0f : 3.0f;
    }
  }
  // n frames of dt seconds each turning the car by rotation a frame.
  static void Frames(int n, float dt, Vec3 rotation = {})
  {
    g_frameSeconds = dt;
    for (int i = 0; i < n; ++i)
    {
      g_raceTime += dt;
      g_carRacers[0].rotationSum = rotation;
      stunt_Update();
    }
  }
  static const StuntScore& Score() { return g_stuntScores[0]; }
  static int Count(int kind) { return Score().comboCounts[kind] + Score().totalCounts[kind]; }
};
} // namespace

TEST_F(Stunts, ACombosPointsAreItsStuntsTimesItsMultiplier)
{
  const struct
  {
    const char* what;
    std::vector<int> kinds;
    float wingTime;
    int points, before, comboType, bonusKind; // before: the multiplier before the end's bonuses
  } cases[] = {
      {"a flip alone: 5 x (1 + 25)", {STUNT_FLIP_BACK}, 0.0f, 130, 1, 13, 0},
      {"a roll alone", {STUNT_ROLL_RIGHT}, 0.0f, 130, 1, 12, 0},
      {"a spin alone: 5 x 16", {STUNT_SPIN}, 0.0f, 80, 1, 11, 0},
      {"two flips and a long jump: 15 x (1 + 1 + 25)",
       {STUNT_FLIP_FORWARD, STUNT_FLIP_FORWARD, STUNT_LONG_JUMP},
       0.5f,
       405,
       2,
       13,
       0},
      {"a flip with 1.5 s of wings: 5 x (1 + 2)", {STUNT_FLIP_BACK}, 1.5f, 15, 1, 0, 2},
      {"three kinds: 13 x (1 + 2 + 7 + 10)",
       {STUNT_LONG_JUMP, STUNT_SIDE_WHEELS, STUNT_BACK_WHEELS},
       0.0f,
       260,
       3,
       3,
       1},
      {"three kinds, 2 s of wings: 13 x (1 + 2 + 2 + 10)",
       {STUNT_LONG_JUMP, STUNT_SIDE_WHEELS, STUNT_BACK_WHEELS},
       2.0f,
       195,
       3,
       3,
       2},
      {"three kinds, 4 s of wings: no wing bonus",
       {STUNT_LONG_JUMP, STUNT_SIDE_WHEELS, STUNT_BACK_WHEELS},
       4.0f,
       169,
       3,
       3,
       0},
      {"two-wheel driving alone: no bonus, multiplier 1",
       {STUNT_BACK_WHEELS, STUNT_BACK_WHEELS},
       0.0f,
       10,
       1,
       0,
       0},
      {"four kinds: 18 x (1 + 3 + 7 + 20)",
       {STUNT_TUMBLE, STUNT_LONG_JUMP, STUNT_FRONT_WHEELS, STUNT_SIDE_WHEELS},
       0.0f,
       496,
       4,
       4,
       1},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    stunt_Init();
    g_stuntScores[0].totalScore = 1000;
    for (int k : c.kinds)
      stunt_Record(0, k);
    g_stuntScores[0].wingTime = c.wingTime;
    stunt_Record(0, STUNT_COMBO_END);
    EXPECT_EQ(Score().lastCombo, c.points);
    EXPECT_EQ(Score().totalScore, 1000 + c.points);
    EXPECT_EQ(Score().bestCombo, c.points);
    EXPECT_EQ(Score().multiplierBeforeEnd, c.before);
    EXPECT_EQ(Score().lastComboType, c.comboType);
    EXPECT_EQ(Score().lastBonusKind, c.bonusKind);
    EXPECT_EQ(Score().ended, 1);
    // The next combo starts from nothing.
    EXPECT_EQ(Score().multiplier, 1);
    EXPECT_EQ(Score().comboPoints, 0);
    EXPECT_EQ(Score().comboLength, 0);
    EXPECT_EQ(g_stuntTrackers[0].flags, STUNT_IDLE);
  }
}

TEST_F(Stunts, ACancelledComboScoresNothingAndOutsidePlayersHaveNoRecords)
{
  stunt_Record(0, STUNT_FLIP_BACK);
  g_stuntTrackers[0].flags |= STUNT_AIRBORNE;
  stunt_Cancel(0);
  EXPECT_EQ(Score().cancelled, 1);
  EXPECT_EQ(Score().ended, 1) << "the running combo ended";
  EXPECT_EQ(Score().totalScore, 0);
  EXPECT_EQ(Score().totalCounts[STUNT_FLIP_BACK], 0) << "not counted either";
  EXPECT_EQ(g_stuntTrackers[0].flags, STUNT_IDLE);
  // While the mark stands, a further combo scores nothing too.
  stunt_Record(0, STUNT_SPIN);
  stunt_Record(0, STUNT_COMBO_END);
  EXPECT_EQ(Score().totalScore, 0);
  // Kind 10 is no stunt; players beyond the four records are ignored.
  stunt_Init();
  stunt_Record(0, 10);
  EXPECT_EQ(Score().newEvent, 0);
  const StuntScore before = g_stuntScores[3];
  for (int p : {-1, 4, 5})
  {
    stunt_Record(p, STUNT_FLIP_BACK);
    stunt_Cancel(p);
  }
  EXPECT_EQ(g_stuntScores[3].newEvent, before.newEvent);
}

TEST_F(Stunts, AFlipInTheAirIsCreditedOnceAndScoresASecondAfterTheLanding)
{
  Wheels(0);
  // 0.1 rad a frame about the flip axis, the others within their tolerance.
  Frames(28, 1.0f / 60, {0.1f, 0.005f, -0.005f});
  EXPECT_EQ(Count(STUNT_FLIP_FORWARD), 1);
  EXPECT_EQ(Count(STUNT_FLIP_BACK), 0);
  Frames(5, 1.0f / 60);
  Wheels(0xF);
  Frames(1, 1.0f / 60);
  const float landed = g_raceTime;
  while (Score().totalScore == 0 && g_raceTime < landed + 2.0f)
    Frames(1, 1.0f / 60);
  EXPECT_EQ(Score().totalScore, 130);
  EXPECT_GT(g_raceTime - landed, 1.0f);
  EXPECT_LT(g_raceTime - landed, 1.04f);
  EXPECT_EQ(Score().totalCounts[STUNT_FLIP_FORWARD], 1);
}

TEST_F(Stunts, ALandingCreditsMostOfAHalfTurnButNotHalfOfOne)
{
  const struct
  {
    float turn; // of pi, turned backwards before landing
    int flips;
  } cases[] = {{0.6f, 1}, {0.5f, 0}, {0.56f, 1}, {0.54f, 0}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.turn);
    stunt_Init();
    Wheels(0);
    Frames(20, 1.0f / 60, {-c.turn * PI / 20.0f, 0.0f, 0.0f});
    EXPECT_EQ(Count(STUNT_FLIP_BACK), 0) << "still in the air: not yet";
    Wheels(0xF);
    Frames(1, 1.0f / 60);
    EXPECT_EQ(Count(STUNT_FLIP_BACK), c.flips);
    Frames(70, 1.0f / 60);
  }
}

TEST_F(Stunts, ALongJumpCountsEachWholeSecondPastFive)
{
  const struct
  {
    int quarterSeconds;
    int jumps;
  } cases[] = {{30, 3}, {20, 0}, {21, 1}, {24, 1}, {25, 2}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.quarterSeconds);
    stunt_Init();
    Wheels(0);
    Frames(1, 0.25f);
    Frames(c.quarterSeconds - 1, 0.25f);
    Wheels(0x1);
    Frames(1, 0.25f);
    EXPECT_EQ(Count(STUNT_LONG_JUMP), c.jumps);
  }
}

TEST_F(Stunts, TwoWheelDrivingCountsEachStartedTenthAndAHalfPastAQuarterSecond)
{
  const struct
  {
    const char* what;
    int down;         // the two wheels on the ground
    int eighths;      // of a second on them
    int kind, events; // what is recorded when the car is back on four wheels
  } cases[] = {
      {"a wheelie of 0.5 s", 0xC, 4, STUNT_BACK_WHEELS, 2},
      {"a wheelie of 0.25 s", 0xC, 2, STUNT_BACK_WHEELS, 0},
      {"a stoppie of 0.75 s", 0x3, 6, STUNT_FRONT_WHEELS, 4},
      {"on the left pair for 0.5 s", 0x5, 4, STUNT_SIDE_WHEELS, 2},
      {"on the right pair for 1 s", 0xA, 8, STUNT_SIDE_WHEELS, 5},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    stunt_Init();
    Wheels(c.down);
    Frames(1, 0.125f);
    Frames(c.eighths - 1, 0.125f);
    Wheels(0xF);
    Frames(1, 0.125f);
    for (int k = 0; k < STUNT_KINDS; ++k)
      EXPECT_EQ(Count(k), k == c.kind ? c.events : 0) << k;
  }
}

TEST_F(Stunts, ACrashOrARespawnStopsTheTrackerAndTheJumpBitIsClearedEachFrame)
{
  Wheels(0);
  Frames(10, 1.0f / 60, {0.1f, 0.0f, 0.0f});
  ASSERT_TRUE(g_stuntTrackers[0].flags & STUNT_FLIPPING);
  g_cars[0].respawnSequence = 0;
  Frames(1, 1.0f / 60, {0.1f, 0.0f, 0.0f});
  EXPECT_EQ(g_stuntTrackers[0].flags, STUNT_IDLE);
  // Put back: nothing starts while the car is respawning.
  g_cars[0].respawnSequence = -1;
  g_cars[0].respawning = 1;
  Frames(40, 1.0f / 60, {0.1f, 0.0f, 0.0f});
  EXPECT_EQ(g_stuntTrackers[0].flags & STUNT_IN_PROGRESS, 0u);
  EXPECT_EQ(Count(STUNT_FLIP_FORWARD), 0);
  g_cars[0].respawning = 0;
  g_carRacers[0].effectFlags = 0x100000 | 0x1;
  Frames(1, 1.0f / 60);
  EXPECT_EQ(g_carRacers[0].effectFlags, 0x1u);
}

TEST_F(Stunts, OnceTheTargetIsReachedTheRaceWaitsForTheLastCombo)
{
  g_stuntTargetReached = 1;
  Wheels(0);
  Frames(200, 1.0f / 60);
  EXPECT_EQ(g_stuntWaitOver, 0) << "in the air all along";
  Wheels(0xF);
  Frames(161, 1.0f / 60);
  EXPECT_EQ(g_stuntWaitOver, 0);
  Frames(2, 1.0f / 60);
  EXPECT_EQ(g_stuntWaitOver, 1);
}

TEST_F(Stunts, TheRacesFirstStuntStartsACombo)
{
  // The records start with no stunt before, so that kind 0 first counts as a change of kind.
  stunt_Record(0, STUNT_FLIP_BACK);
  EXPECT_EQ(Score().comboLength, 1);
  Frames(1, 1.0f / 60);
  EXPECT_EQ(Score().totalScore, 130) << "back on its wheels: the combo ends";
}
