// playtime_test.cpp -- the bookkeeping's play and race time on the engine timers: the totals
// from the stored image plus the time since start-up, the race time added at each race end,
// one linked game per set-up, and the timers given back at shut-down.
#include <gtest/gtest.h>

#include "boat/engine/timer.h"
#include "boat/game/llstream.h"
#include "boat/game/nvram.h"
#include "port/ps2Helper.h"

// The port layer's argument parser and the engine's file reader are linked for the timers'
// clock; their linear-load calls are not taken here.
void llSetMode(int) {}
void llEndShortReplay(int32_t, int32_t) {}

namespace
{
void Blanks(int n)
{
  for (int i = 0; i < n; ++i)
    ps2VBlankHandler(0);
  timer_Sample();
}

uint32_t Saved(int word)
{
  return nvram_Image()[NVRAM_STATS_AT + 1 + word];
}

TEST(PlayTime, TotalsRaceTimeAndLinkedGames)
{
  timer_Init();
  timer_Sample();
  nvram_Boot();
  // Totals an earlier session left in the image.
  nvram_LoadStatistics(nvram_LiveStatistics);
  nvram_LiveStatistics[NVRAM_STAT_PLAY_TOTAL] = 1000;
  nvram_LiveStatistics[NVRAM_STAT_RACE_TOTAL] = 400;
  nvram_LiveStatistics[NVRAM_STAT_PLAY_SINCE_START] = 77;
  nvram_Save();

  ASSERT_EQ(nvram_Init(), 1);
  EXPECT_EQ(nvram_LiveStatistics[NVRAM_STAT_PLAY_SINCE_START], 0u) << "cleared at start-up";
  Blanks(10);
  nvram_UpdatePlayTimeAndSave();
  EXPECT_EQ(Saved(NVRAM_STAT_PLAY_SINCE_START), 10u);
  EXPECT_EQ(Saved(NVRAM_STAT_PLAY_TOTAL), 1010u);
  EXPECT_EQ(Saved(NVRAM_STAT_RACE_TOTAL), 400u);

  // Two races: each adds its own time from its set-up.
  nvram_StartRaceTimer();
  Blanks(6);
  nvram_RecordRaceStats(1, 0, 0, 1, 0, 1);
  EXPECT_EQ(nvram_LiveStatistics[NVRAM_STAT_RACE_SINCE_START], 6u);
  Blanks(50); // the results and the menus: play time, not race time
  nvram_StartRaceTimer();
  Blanks(4);
  nvram_RecordRaceStats(1, 0, 0, 1, 0, 1);
  EXPECT_EQ(nvram_LiveStatistics[NVRAM_STAT_RACE_SINCE_START], 10u);
  EXPECT_EQ(nvram_LiveStatistics[NVRAM_STAT_RACE_TOTAL], 410u);
  EXPECT_EQ(nvram_LiveStatistics[NVRAM_STAT_PLAY_TOTAL], 1070u);

  // One linked game a set-up, however often it is reported.
  const uint32_t linked = nvram_LiveStatistics[NVRAM_STAT_LINKED_GAMES];
  nvram_CountLinkedGame();
  nvram_CountLinkedGame();
  EXPECT_EQ(nvram_LiveStatistics[NVRAM_STAT_LINKED_GAMES], linked + 1);
  nvram_StartRaceTimer();
  nvram_CountLinkedGame();
  EXPECT_EQ(nvram_LiveStatistics[NVRAM_STAT_LINKED_GAMES], linked + 2);

  // Shut-down brings the totals up to date and gives both timers back.
  Blanks(3);
  nvram_Shutdown();
  EXPECT_EQ(nvram_LiveStatistics[NVRAM_STAT_PLAY_TOTAL], 1073u);
  int slots = 0;
  while (timer_Alloc() >= 0)
    ++slots;
  EXPECT_EQ(slots, TIMER_SLOTS);
}
} // namespace
