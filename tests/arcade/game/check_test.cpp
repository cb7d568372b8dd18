// check_test.cpp -- the race clock: laps, the bonuses' scaling, the shared time extension,
// detection and the finish's five seconds.
#include <gtest/gtest.h>

#include "cabinet/game/game.h"
#include "cabinet/game/gcheck.h"

namespace
{
using namespace game;

// A lap of three checkpoints, the finish first: 1 s and 0.5 s each, the finish 2 s and 1 s.
TrackData Small(float start_ms, float extra_ms)
{
  TrackData t{};
  for (int d = 0; d < 8; d++)
  {
    t.record.start_ms[d] = start_ms;
    t.record.extra_ms[d] = extra_ms;
  }
  t.record.last_before_finish = 2;
  const float x[3] = {0, 100, 200};
  for (int16_t k = 0; k < 3; k++)
  {
    Checkpoint& c = t.checks[k];
    c.pos[0] = x[k];
    c.orient[2][0] = 1; // the way through: +x
    c.radius_sq = 400;
    c.field = k;
    c.bonus_first = k ? 1000 : 2000;
    c.bonus_later = k ? 500 : 1000;
  }
  t.checks[3].field = -1;
  return t;
}

TEST(RaceClock, TrackFourRunsOneLapMore)
{
  struct Case
  {
    int32_t track, option, tournament, laps;
  } cases[] = {{0, 2, 0, 2},
               {2, 3, 0, 3},
               {3, 2, 0, 3},
               {3, 1, 0, 2},
               // A tournament's laps replace the option when it sets them; track 4 still
               // runs one more.
               {0, 2, 5, 5},
               {3, 2, 5, 6},
               {1, 3, -1, 3}};
  for (const Case& c : cases)
    EXPECT_EQ(race_laps(c.track, c.option, c.tournament), c.laps)
        << c.track << " " << c.option << " " << c.tournament;
}

TEST(RaceClock, BonusesScaleToTheTargetWhichNeverGoesBelowZero)
{
  // Two laps pass 1 + 1 + 2 + 0.5 + 0.5 + 1 = 6 s of bonuses, 5 s without the last finish.
  struct Case
  {
    float start_ms, extra_ms;
    uint32_t target;
    float cp1_first, finish_later;
  } cases[] = {
      {3000, 2000, 5000, 1000, 1000}, // the target is what is awarded: unchanged
      {1000, 1000, 6000, 1200, 1200},
      {10000, 0, 0, 0, 0}, // below zero: no time to give, not a wrapped huge one
  };
  for (const Case& c : cases)
  {
    TrackData t = Small(c.start_ms, c.extra_ms);
    EXPECT_EQ(bonus_scale(t.record, t.checks, 3, 2, 0), c.target) << c.start_ms;
    EXPECT_FLOAT_EQ(t.checks[1].bonus_first, c.cp1_first) << c.start_ms;
    EXPECT_FLOAT_EQ(t.checks[0].bonus_later, c.finish_later) << c.start_ms;
  }
}

TEST(RaceClock, NothingToAwardLeavesTheBonusesUnscaled)
{
  // One lap whose only bonus is the finish line's, never given: nothing to divide by.
  TrackData t = Small(0, 0);
  t.checks[1].bonus_first = t.checks[2].bonus_first = 0;
  EXPECT_EQ(bonus_scale(t.record, t.checks, 3, 1, 0), 2000u);
  EXPECT_FLOAT_EQ(t.checks[0].bonus_first, 2000);
  EXPECT_FLOAT_EQ(t.checks[1].bonus_later, 500);
}

TEST(RaceClock, TwoHumansAtOneCheckpointGiveItsBonusOnce)
{
  // Start less extra = the last finish bonus: the scale is 1.
  race_setup(Small(1000, 0), 0, 2, 0);
  timer_set(10000);
  RaceCar cars[2] = {g_cars[0], g_cars[0]};
  cars[0].next = cars[1].next = 2;
  EXPECT_EQ(time_extend(cars, 2), 1000u);
  EXPECT_EQ(time_extend(cars, 2), 0u);
  EXPECT_EQ(timer_remaining(), 11000);
  // Time owed is paid first.
  g_race.owed = 300;
  cars[1].next = 0;
  EXPECT_EQ(time_extend(cars, 2), 700u);
  EXPECT_EQ(g_race.owed, 0u);
  // A car no human drives pushes nothing.
  cars[0].human = cars[1].human = false;
  cars[0].next = cars[1].next = 1;
  cars[0].laps = cars[1].laps = 1;
  EXPECT_EQ(time_extend(cars, 2), 0u);
}

TEST(RaceClock, TheLastFinishLineBonusIsNeverGiven)
{
  race_setup(Small(1000, 0), 0, 2, 0);
  timer_set(10000);
  RaceCar home = g_cars[0];
  home.laps = 2;
  home.next = 1;
  // Every bonus of both laps but the last line's 1 s.
  EXPECT_EQ(time_extend(&home, 1), 5000u);
  EXPECT_EQ(g_race.bonus_total, 5000u);
  home.laps = 3;
  EXPECT_EQ(time_extend(&home, 1), 0u);
}

TEST(RaceClock, DetectionWantsTheCarPastTheLineWithinItsRadius)
{
  struct Case
  {
    float x, z;
    bool passed;
  } cases[] = {{101, 0, true}, {99, 0, false}, {101, 19, true}, {101, 21, false}};
  for (const Case& c : cases)
  {
    race_setup(Small(1000, 0), 0, 2, 0);
    const float pos[1][3] = {{c.x, 0, c.z}};
    check_frame(pos);
    EXPECT_EQ(g_cars[0].next, c.passed ? 2 : 1) << c.x << " " << c.z;
  }
}

TEST(RaceClock, AfterTheFirstFinishAtMostFiveSecondsRemain)
{
  struct Case
  {
    int32_t left, after;
  } cases[] = {{20000, 5000}, {5000, 5000}, {3000, 3000}};
  for (const Case& c : cases)
  {
    race_setup(Small(1000, 0), 0, 2, 0);
    timer_set(c.left);
    g_cars[0].laps = 1;
    g_cars[0].next = 0;
    g_race.cursor_lap = 1; // the extension has paid up to the last line
    g_race.cursor_cp = 0;
    const float pos[1][3] = {{1, 0, 0}};
    check_frame(pos);
    EXPECT_TRUE(check_local_finished()) << c.left;
    EXPECT_EQ(timer_remaining(), c.after) << c.left;
  }
  // One lap short is no finish.
  race_setup(Small(1000, 0), 0, 2, 0);
  timer_set(20000);
  g_cars[0].next = 0;
  const float pos[1][3] = {{1, 0, 0}};
  check_frame(pos);
  EXPECT_FALSE(check_local_finished());
  EXPECT_EQ(g_cars[0].laps, 1);
}
TEST(RaceClock, OnlyTheCarsDrivenHereAreDetected)
{
  race_setup(Small(1000, 0), 0, 2, 0, nullptr, 3);
  timer_set(20000);
  g_cars[1].driven_here = true; // a drone this cabinet owns; car 2 is another cabinet's
  const float pos[3][3] = {{0, 0, 0}, {101, 0, 0}, {101, 0, 0}};
  check_frame(pos);
  EXPECT_EQ(g_cars[0].next, 1);
  EXPECT_EQ(g_cars[1].next, 2);
  EXPECT_EQ(g_cars[2].next, 1);
  // The viewed car's lap time is the local one's alone: a drone's pass leaves it.
  EXPECT_EQ(g_race.last_lap_ms, 0);
  // A drone home first takes nothing off the humans' time.
  g_cars[1].laps = 1;
  g_cars[1].next = 0;
  const float home[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}};
  check_frame(home);
  EXPECT_EQ(g_cars[1].result, 1);
  EXPECT_EQ(g_cars[1].place, 0);
  EXPECT_GT(timer_remaining(), 5000);
}

TEST(RaceClock, TheFinalLapRunsFromTheLastCheckpointToTheLine)
{
  race_setup(Small(1000, 0), 0, 2, 0);
  timer_set(20000);
  struct Step
  {
    float x;
    bool final_lap;
    uint8_t laps;
  } steps[] = {{101, false, 0}, {201, false, 0}, {1, false, 1},
               {101, false, 1}, {201, true, 1},  {1, false, 2}};
  for (const Step& k : steps)
  {
    const float pos[1][3] = {{k.x, 0, 0}};
    check_frame(pos);
    EXPECT_EQ(g_cars[0].final_lap, k.final_lap) << k.x << " lap " << int(k.laps);
    EXPECT_EQ(g_cars[0].laps, k.laps) << k.x;
  }
  EXPECT_TRUE(check_local_finished());
}

TEST(RaceClock, TheDevelopersCheckpointEndsTheRaceForEverybody)
{
  race_setup(Small(1000, 0), 0, 2, 0, nullptr, 2);
  timer_set(20000);
  checkpoint_pass(0, true);
  EXPECT_EQ(g_cars[0].next, 2) << "the car passes its checkpoint";
  EXPECT_EQ(g_cars[0].result, 0xFF);
  EXPECT_EQ(g_cars[1].result, 0xFF);
  EXPECT_EQ(timer_remaining(), 600000);
  // Nobody is detected any more.
  const float pos[2][3] = {{201, 0, 0}, {101, 0, 0}};
  check_frame(pos);
  EXPECT_EQ(g_cars[0].next, 2);
  // In a demo the key only moves the car on.
  race_setup(Small(1000, 0), 0, 2, 0);
  timer_set(20000);
  g_demo = 1;
  checkpoint_pass(0, true);
  g_demo = 0;
  EXPECT_EQ(g_cars[0].next, 2);
  EXPECT_EQ(g_cars[0].result, 0);
  EXPECT_EQ(timer_remaining(), 20000);
}

TEST(RaceClock, TheNextCarToViewFollowsThePlacesAndWraps)
{
  race_setup(Small(1000, 0), 0, 2, 0, nullptr, 3);
  g_cars[0].place = 2;
  g_cars[1].place = 0;
  g_cars[2].place = 1;
  struct Case
  {
    int32_t from, next;
  } cases[] = {{0, 1}, {1, 2}, {2, 0}, {7, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(next_car_in_place(c.from), c.next) << c.from;
}
TEST(RaceClock, ATournamentSetsTheLapsAndItsHumansAllFinish)
{
  // Its laps for track 1 replace the option; track 2 keeps its own.
  g_tournament = {true, false, {5, 0, 0, 0}};
  race_setup(Small(1000, 0), 0, 2, 0);
  EXPECT_EQ(g_race.record.laps, 5);
  race_setup(Small(1000, 0), 1, 2, 0);
  EXPECT_EQ(g_race.record.laps, 2);
  // Two humans: the first home leaves the other all his time; the last home ends it in 1 s.
  struct Case
  {
    bool quick;
    int32_t after_first, after_last;
  } cases[] = {{false, 20000, 1000}, {true, 5000, 1000}};
  for (const Case& c : cases)
  {
    g_tournament = {true, c.quick, {}};
    race_setup(Small(1000, 0), 0, 2, 0, nullptr, 2);
    g_cars[1].human = true;
    timer_set(20000);
    race_finish_event(0, 1000, 0);
    EXPECT_EQ(timer_remaining(), c.after_first) << c.quick;
    EXPECT_FALSE(g_race.end_lock);
    race_finish_event(1, 2000, 0);
    EXPECT_TRUE(g_race.end_lock);
    EXPECT_EQ(timer_remaining(), c.after_last) << c.quick;
    EXPECT_EQ(g_cars[0].place, 0);
    EXPECT_EQ(g_cars[1].place, 1);
  }
  g_tournament = {};
}
} // namespace
