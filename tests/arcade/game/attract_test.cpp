// attract_test.cpp -- the attract sequence stepped by table: the page order and durations, the
// cycle counter's skips, MUSIC held and let go, the movies' frames; the credit message's
// figures, the blinking and the winner's colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "cabinet/game/game.h"
#include "cabinet/game/gattract.h"
#include "cabinet/game/gcheck.h"
#include "cabinet/game/gload.h"

namespace
{
using namespace game;
using Shown = std::vector<std::pair<int32_t, int32_t>>; // page, seconds

// Frames of 16 ms from the start-up's page 11 (8 s) at clock `from`, the state timer kept by
// the sequencer's answers; MUSIC held over [press, release) when given. The pages shown in
// turn with their durations.
Shown Pages(int32_t from, int32_t frames, bool tournament = false, int32_t press = -1,
            int32_t release = -1)
{
  Attract a{};
  a.page = PAGE_MOVIE4;
  a.cycle = 4;
  int32_t deadline = from + 8000;
  Shown shown = {{a.page, 8}};
  bool held = false;
  for (int32_t f = 0; f < frames; f++)
  {
    const int32_t now = from + 16 * f;
    const bool hold = f >= press && f < release;
    const uint32_t level = hold ? uint32_t(BTN_MUSIC) : 0u;
    const uint32_t edge = hold && !held ? uint32_t(BTN_MUSIC) : 0u;
    held = hold;
    const int32_t before = a.page;
    const int32_t d = attract_sequence(a, now, level, edge, now >= deadline, tournament);
    if (d >= 0)
      deadline = now + d;
    if (a.page != before)
      shown.push_back({a.page, d / 1000});
  }
  return shown;
}

TEST(AttractSequence, PagesRunInOrderForTheirDurationsAndTheRareOnesEveryFifthPass)
{
  // Three passes: the first wrap makes the counter 5, so the first full pass shows 7, 9 and
  // 12; the next does not.
  const Shown shown = Pages(0, 40000);
  const Shown want = {{11, 8}, {13, 8}, {14, 6}, {15, 8}, {16, 35}, {1, 20},  {2, 10},  {3, 20},
                      {4, 20}, {5, 20}, {6, 20}, {7, 8},  {8, 6},   {9, 3},   {10, 35}, {11, 10},
                      {12, 5}, {13, 8}, {14, 6}, {15, 8}, {16, 35}, {1, 20},  {2, 10},  {3, 20},
                      {4, 20}, {5, 20}, {6, 20}, {8, 6},  {10, 35}, {11, 10}, {13, 8}};
  ASSERT_GE(shown.size(), want.size());
  for (size_t k = 0; k < want.size(); k++)
    EXPECT_EQ(shown[k], want[k]) << k;
  // In tournament mode the "WINRACE" page is never shown.
  for (const auto& p : Pages(0, 40000, true))
    EXPECT_NE(p.first, 15);
}

TEST(AttractSequence, LongAfterPowerUpMovieFourIsMostlySkipped)
{
  int shown = 0, passes = 0;
  for (int k = 0; k < 40; k++)
  {
    uint8_t cycle = 1;
    passes++;
    shown += attract_next_page(10, cycle, 2000000000, false) == 11;
  }
  EXPECT_LE(shown, 2) << passes;
  uint8_t cycle = 1;
  EXPECT_EQ(attract_next_page(10, cycle, 900000, false), 11) << "never above the clock";
}

TEST(AttractSequence, MusicHeldFreezesThePageAndLetGoAfterTwoSecondsJumpsToMovieFour)
{
  // Held from frame 1100 (some 17.6 s in: page 14) for 18 s: nothing moves on while held.
  const Shown held = Pages(0, 2200, false, 1100, 2250);
  EXPECT_EQ(held.back().first, 14);
  // Let go, it jumps to page 11 with the counter cleared: page 12 follows it.
  const Shown after = Pages(0, 3500, false, 1100, 2250);
  const auto jump = std::find(after.begin() + 1, after.end(), std::make_pair(11, 10));
  ASSERT_NE(jump, after.end());
  ASSERT_NE(jump + 1, after.end());
  EXPECT_EQ((jump + 1)->first, 12);
  // A short hold (under two seconds) only keeps the page while it lasts.
  const Shown tap = Pages(0, 1200, false, 1100, 1150);
  EXPECT_EQ(tap.back().first, 14);
  for (const auto& p : Pages(0, 1600, false, 1100, 1150))
    EXPECT_NE(p, std::make_pair(11, 10));
}

TEST(AttractMovie, AMovieThatDoesNotLoopEndsItsPageAfterItsLastFrame)
{
  struct Case
  {
    int32_t movie;
    bool loop;
  } cases[] = {{1, false}, {4, false}, {2, true}};
  for (const Case& c : cases)
  {
    g_attract = Attract{};
    g_attract.movie = c.movie;
    g_attract.loop = c.loop;
    g_attract.frame = -1;
    int32_t now = 1000, shown = 0;
    // 44 ms a frame: at 16 ms a frame one in three moves it on.
    for (int32_t f = 0; f < 3 * 200 && movie_step(now); f++, now += 16)
      shown = g_attract.frame + 1 > shown ? g_attract.frame + 1 : shown;
    if (c.loop)
      EXPECT_LT(g_attract.frame, g_movies[c.movie].frames) << c.movie;
    else
    {
      EXPECT_EQ(shown, g_movies[c.movie].frames) << c.movie;
      EXPECT_LT(now, 1000 + 16 * 3 * (g_movies[c.movie].frames + 1)) << c.movie;
    }
  }
  g_attract = Attract{};
}

TEST(CreditMessage, FiguresByPriceAndMoneyIn)
{
  struct Case
  {
    int32_t credits, partial, cost;
    const char* text;
  } cases[] = {
      {0, 0, 3, "CREDITS 0/3"},   {2, 1, 3, "CREDITS 2 1/3"},     {2, 0, 3, "CREDITS 2"},
      {12, 0, 3, "CREDITS 9"},    {0, 0, 0, "FREEPLAY"},          {4, 2, 0, "FREEPLAY"},
      {0, 4, 12, "CREDITS 4/12"}, {1, 11, 12, "CREDITS 1 11/12"},
  };
  for (const Case& c : cases)
  {
    char out[32];
    credit_text(credit_elements(c.credits, c.partial, c.cost), out, sizeof out);
    EXPECT_STREQ(out, c.text) << c.credits << " " << c.partial << " " << c.cost;
  }
  // The tens digit of the coins only from ten.
  EXPECT_FALSE(credit_elements(0, 4, 12).shown[2]);
  EXPECT_TRUE(credit_elements(0, 11, 12).shown[2]);
  // The blinking: rising over 512 ms, then falling.
  EXPECT_EQ(credit_blink(0), 0);
  EXPECT_EQ(credit_blink(510), 255);
  EXPECT_EQ(credit_blink(512), 255);
  EXPECT_EQ(credit_blink(1022), 0);
}

TEST(ResultsScreen, TheWinnerIsTheFirstHumanCarNamedByItsColour)
{
  EXPECT_STREQ(car_colour_name(0), "RED");
  EXPECT_STREQ(car_colour_name(8), "WHITE");
  EXPECT_STREQ(car_colour_name(9), "????");
  EXPECT_STREQ(car_colour_name(-1), "????");
  g_race_car_count = 4;
  for (int i = 0; i < 4; i++)
  {
    g_car_slots[i] = CarSlot{int8_t(i == 1 || i == 3 ? CAR_HUMAN : CAR_DRONE), 0, 0};
    g_cars[i] = RaceCar{};
    g_cars[i].place = uint8_t(3 - i);
  }
  EXPECT_EQ(race_winner(), 3) << "the drone in front is not the winner";
  g_car_slots[3].kind = CAR_DRONE;
  EXPECT_EQ(race_winner(), 1);
  g_car_slots[1].kind = CAR_DRONE;
  EXPECT_EQ(race_winner(), -1);
  g_race_car_count = 0;
}
} // namespace
