// game_test.cpp -- the game's timer arithmetic, its option records and tables, its state names.
#include <gtest/gtest.h>

#include "cabinet/game/game.h"
#include "cabinet/nvram/ee.h"
#include "cabinet/selftest/st.h"
#include "tests/arcade/kernel/cab_fixture.h"

namespace
{
using namespace game;

// The table walks up to the floor and past it: a 4499 us cost leaves 501, 4500 leaves exactly 500,
// and 90000, many times the 5000 period, must still give 500 and not go negative.
TEST(GameSimTimer, DelayIsThePeriodLessTheTickNeverBelowTheMinimum)
{
  // Count runs at half the 100 MHz clock: 50 cycles a microsecond.
  struct Case
  {
    uint32_t cost_us, delay;
  } cases[] = {{0, 5000},   {1000, 4000}, {4499, 501}, {4500, 500},
               {4600, 500}, {5000, 500},  {90000, 500}};
  // Costs are listed in microseconds and passed in cycles, so 4499 goes in as 224950. The expected
  // delays are microseconds again.
  for (const Case& c : cases)
    EXPECT_EQ(game_sim_delay(c.cost_us * 50, 100000000), c.delay) << c.cost_us;
  // A cost whose microseconds overflow 32 bits is still the minimum, not a wrapped delay.
  EXPECT_EQ(game_sim_delay(0xFFFFFFFFu, 100000000), 500u);
}

TEST(GameOptions, TablesAreSoundAndTheirDefaultsDecodeAsTheOperatorExpects)
{
  // These are ASSERTs because the decoded defaults below mean nothing if either table is unsound.
  ASSERT_EQ(st_option_check(g_game_options_table), 0);
  ASSERT_EQ(st_option_check(g_race_options_table), 0);
  const uint32_t g = st_option_defaults(g_game_options_table);
  const uint32_t r = st_option_defaults(g_race_options_table);
  EXPECT_EQ(g & 0xC0000000u, 0u) << "defaults are neither blank nor a clear";
  const Options o = game_options_decode(g, r);
  EXPECT_EQ(o.tournament_setup, 0);
  EXPECT_TRUE(o.attract_effects);
  EXPECT_TRUE(o.attract_music);
  EXPECT_EQ(o.car_colour, 0);
  EXPECT_TRUE(o.damage && o.markers && o.shifter);
  EXPECT_FALSE(o.cheats);
  EXPECT_EQ(o.wheel_force, 1);
  EXPECT_FALSE(o.free_game);
  EXPECT_EQ(o.free_game_difficulty, 2);
  // One entry for each of the four tracks, as decoded: a lap count of 3 is held in the record as
  // 2.
  const int difficulty[4] = {3, 4, 5, 5}, laps[4] = {2, 2, 2, 3};
  for (int t = 0; t < 4; t++)
  {
    EXPECT_EQ(o.difficulty[t], difficulty[t]) << t;
    EXPECT_EQ(o.laps[t], laps[t]) << t;
    // Straight after a decode the operator's copies equal the working values.
    EXPECT_EQ(o.operator_difficulty[t], difficulty[t]);
    EXPECT_EQ(o.operator_laps[t], laps[t]);
  }
}

TEST(GameOptions, AudioInAttractSplitsIntoEffectsAndMusic)
{
  // The setting is two bits at bit 3: 0 is silent, 1 effects only, 2 both, 3 music only. Music
  // without effects is the top code, so neither bit alone stands for one of the two sounds.
  const bool effects[4] = {false, true, true, false}, music[4] = {false, false, true, true};
  for (uint32_t a = 0; a < 4; a++)
  {
    const Options o = game_options_decode(a << 3, 0);
    EXPECT_EQ(o.attract_effects, effects[a]) << a;
    EXPECT_EQ(o.attract_music, music[a]) << a;
  }
  // Laps are stored less one; every field at its top.
  const Options top = game_options_decode(0, 0x01FFFFFF);
  // 0x01FFFFFF fills bits 0 to 24, which takes in the last track's laps at bits 23 and 24: a
  // stored 3 reads as 4 laps.
  for (int t = 0; t < 4; t++)
  {
    EXPECT_EQ(top.laps[t], 4);
    EXPECT_EQ(top.difficulty[t], 7);
  }
}

using GameRecords = CabKernel;

TEST_F(GameRecords, BlankRecordsTakeTheirDefaultsAndKeepThem)
{
  ee_init();
  // Two different blank patterns, both with bit 31 set; each must be replaced by its own table's
  // defaults.
  ee_set(23, 0x80000000u);
  ee_set(24, 0xFFFFFFFFu);
  Options o{};
  EXPECT_FALSE(game_options_read(o));
  // The defaults must be written back to the record, not just decoded into the caller's options.
  EXPECT_EQ(uint32_t(ee_get(23)), st_option_defaults(g_game_options_table));
  EXPECT_EQ(uint32_t(ee_get(24)), st_option_defaults(g_race_options_table));
  EXPECT_EQ(o.laps[3], 3);
  EXPECT_TRUE(o.damage);
  // A record the operator set is taken as it is.
  ee_set(24, 0x3u << 23 | 7u << 4);
  game_options_read(o);
  // The 3 at bit 23 is the last track's laps less one, and the 7 at bit 4 is the first track's
  // difficulty.
  EXPECT_EQ(o.laps[3], 4);
  EXPECT_EQ(o.difficulty[0], 7);
  EXPECT_EQ(uint32_t(ee_get(24)), 0x3u << 23 | 7u << 4);
}

TEST_F(GameRecords, ClearHighScoresNowClearsItself)
{
  ee_init();
  // Bit 30 is the clear request. It is added to valid defaults so that the record is not taken for
  // a blank one, and only that bit may differ afterwards.
  const uint32_t set = st_option_defaults(g_game_options_table) | 0x40000000u;
  ee_set(23, set);
  Options o{};
  // The return value reports the request once: the read that sees the bit also stores the record
  // without it.
  EXPECT_TRUE(game_options_read(o));
  EXPECT_EQ(uint32_t(ee_get(23)), set & ~0x40000000u);
  EXPECT_FALSE(game_options_read(o)) << "cleared again at the next power-up";
}

TEST(GameStates, NamesAndOutOfRange)
{
  EXPECT_STREQ(game_state_name(ATTRACT), "ATTRACT");
  EXPECT_STREQ(game_state_name(COUNTDOWN), "COUNTDOWN");
  EXPECT_STREQ(game_state_name(PREPLAY2), "PREPLAY2");
  EXPECT_STREQ(game_state_name(10), "????");
  EXPECT_STREQ(game_state_name(-1), "????");
}
using GameFlow = CabKernel;

TEST_F(GameFlow, ATournamentsResultsIgnoreAbortAndMusicHeldHurriesThem)
{
  struct Case
  {
    bool tournament;
    uint32_t held;
    int32_t state_after; // one frame on, from 30 s left
    int32_t left_after;
  } cases[] = {
      {false, BTN_ABORT, HISCORE, 0},
      {false, BTN_MUSIC, GAMEOVER, 30000},
      {true, BTN_ABORT, GAMEOVER, 30000},
      {true, BTN_MUSIC, GAMEOVER, 29000},
  };
  // State, timer and buttons are set afresh for each row, since a step may change the state and
  // the time left.
  for (const Case& c : cases)
  {
    g_tournament = {c.tournament, false, {}};
    g_state = GAMEOVER;
    timer_set(30000);
    g_buttons = {c.held, 0, 0};
    game_state_step();
    EXPECT_EQ(g_state, c.state_after) << c.tournament << " " << c.held;
    // Once the state has moved on to HISCORE the time left is not compared, so the 0 in that row
    // is only a filler.
    if (g_state == GAMEOVER)
    {
      EXPECT_EQ(timer_remaining(), c.left_after) << c.tournament << " " << c.held;
    }
  }
  // MUSIC held takes a second a frame while more than 2 s remain.
  g_tournament = {true, false, {}};
  g_state = GAMEOVER;
  timer_set(4500);
  g_buttons = {BTN_MUSIC, 0, 0};
  // At 2500 a second still comes off; at 1500 the limit of 2 s is passed and the second step there
  // leaves the timer alone.
  for (int32_t want : {3500, 2500, 1500, 1500})
  {
    game_state_step();
    EXPECT_EQ(timer_remaining(), want);
  }
  // These globals outlive the test, so the tournament and the held button are dropped for whatever
  // runs next.
  g_tournament = {};
  g_buttons = {};
}
} // namespace
