// gstats_test.cpp -- the game's statistics: the block's stored layout, the race-time bucket,
// the clock's slot, a game's record, the viewer's chord, the pages' text, and the recording
// phases on the game states with the block in battery RAM.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "cabinet/clock/clock.h"
#include "cabinet/game/game.h"
#include "cabinet/game/gcheck.h"
#include "cabinet/game/gcredit.h"
#include "cabinet/game/gload.h"
#include "cabinet/game/gstats.h"
#include "cabinet/kernel/cab_word.h"
#include "cabinet/nvram/ee.h"
#include "cabinet/selftest/st_stats.h"
#include "tests/arcade/kernel/cab_fixture.h"

namespace
{
using namespace game;

// Packs a block with marks at its first word, in the hour table and at its very last word, checks
// the bytes at those places, then unpacks it and compares the whole.
TEST(GameStatsBlock, WordsAreStoredHighByteFirstAtTheirPlaces)
{
  // One word of play seconds and 24 hours by 7 weekdays come first: 1 + 168 = 169 words.
  static_assert(offsetof(GsBlock, track) == 169 * 4);
  static_assert(offsetof(GsTrack, cars) == 13 * 4);
  static_assert(offsetof(GsTrack, race_time) == 37 * 4);
  GsBlock b{};
  b.play_seconds = 0x01020304;
  b.when[2][3] = 0xA0B0C0D0;
  // The last car column of the last bucket of the last track, so its bytes must end the block
  // exactly.
  b.track[2].race_time[31][5] = 0x11223344;
  std::vector<uint8_t> bytes(GS_BLOCK_BYTES);
  gstats_pack(b, bytes.data());
  EXPECT_EQ(bytes[0], 0x01);
  EXPECT_EQ(bytes[3], 0x04);
  // Hour 2, weekday 3 is entry 2 * 7 + 3 = 17, after the 4 bytes of play seconds: byte 72.
  EXPECT_EQ(bytes[4 + 4 * (2 * 7 + 3)], 0xA0);
  EXPECT_EQ(bytes[GS_BLOCK_BYTES - 4], 0x11);
  EXPECT_EQ(bytes[GS_BLOCK_BYTES - 1], 0x44);
  GsBlock back;
  // The 0xEE fill makes any word that unpacking fails to write show up in the comparison.
  std::memset(&back, 0xEE, sizeof back);
  gstats_unpack(bytes.data(), back);
  EXPECT_EQ(std::memcmp(&back, &b, sizeof b), 0);
}

TEST(GameStatsBlock, RaceTimesFallInFifteenSecondBucketsUpToTheLast)
{
  // The steps lie half a second before each multiple of 15 s, as if the time were first rounded to
  // the second: 14499 ms is in bucket 0, 14500 in bucket 1. The largest value guards against a
  // rounding sum that wraps round to bucket 0.
  const struct
  {
    uint32_t ms;
    int bucket;
  } cases[] = {{0, 0},       {14499, 0},   {14500, 1},          {45000, 3},       {464499, 30},
               {464500, 31}, {480000, 31}, {8 * 60000 + 1, 31}, {0xFFFFFFFFu, 31}};
  for (const auto& c : cases)
    EXPECT_EQ(gstats_bucket(c.ms), c.bucket) << c.ms;
}

TEST(GameStatsBlock, TheClocksHourIsBcdAndAnythingOutsideCountsLast)
{
  // The clock's days run from 1 and the slots from 0, so day 7 gives 6. A bad hour goes to 23 and
  // a bad day to 6, each on its own: day 3 still gives 2 beside hour 0x1A.
  const struct
  {
    uint8_t hour, day;
    int want_hour, want_day;
  } cases[] = {
      {0x00, 1, 0, 0},  {0x09, 2, 9, 1},  {0x10, 6, 10, 5},
      {0x23, 7, 23, 6}, {0x24, 3, 23, 2}, // past the day's hours
      {0x1A, 3, 23, 2},                   // no BCD number
      {0x13, 0, 13, 6},                   // day 0 has no weekday
  };
  for (const auto& c : cases)
  {
    ClockRecord r{};
    r.bytes[2] = c.hour;
    r.bytes[3] = c.day;
    // -9 is no valid slot, so an output left unwritten fails the check.
    int hour = -9, day = -9;
    gstats_clock_slot(r, &hour, &day);
    EXPECT_EQ(hour, c.want_hour) << int(c.hour);
    EXPECT_EQ(day, c.want_day) << int(c.day);
  }
}

// A manual, unfinished, unlinked game at 13:00 on weekday 5, with every field not set here zero.
// The hour and weekday are what the record test and the time-by-day page look for.
GsGame Game(int32_t track, int32_t car, uint32_t race_ms)
{
  GsGame g{};
  g.track = track;
  g.car = car;
  g.ms[GS_TRACK_SELECT] = 3400;
  g.ms[GS_CAR_SELECT] = 1499;
  g.ms[GS_RACE] = race_ms;
  g.hour = 13;
  g.weekday = 5;
  g.catchup = true;
  return g;
}

TEST(GameStatsRecord, AGameCountsInItsTrackCarBucketAndHour)
{
  GsBlock b{};
  GsGame g = Game(1, 2, 45000);
  g.finished = g.hiscore = g.automatic = true;
  g.force = 2;
  gstats_record(b, g);
  // The 3400 and 1499 ms selections must count as 3 and 1 whole seconds, and the 45 s race falls
  // in bucket 3 under car column 2.
  const GsTrack& t = b.track[1];
  EXPECT_EQ(b.play_seconds, 45u);
  EXPECT_EQ(b.when[13][5], 1u);
  EXPECT_EQ(t.games, 1u);
  EXPECT_EQ(t.seconds[GS_TRACK_SELECT], 3u);
  EXPECT_EQ(t.seconds[GS_CAR_SELECT], 1u);
  EXPECT_EQ(t.seconds[GS_RACE], 45u);
  // Each of the three flags set above adds one to its counter, while linked, left false, adds
  // nothing.
  EXPECT_EQ(t.finishes + t.hiscores + t.automatic, 3u);
  EXPECT_EQ(t.linked, 0u);
  EXPECT_EQ(t.cars[2], 1u);
  EXPECT_EQ(t.race_time[3][2], 1u);
  EXPECT_EQ(t.options[GS_DRONES_ON], 1u);
  EXPECT_EQ(t.options[GS_FORCE_FULL], 1u);
  EXPECT_EQ(t.options[GS_CATCHUP_ON], 1u);
  EXPECT_EQ(b.track[0].games + b.track[2].games, 0u);
}

TEST(GameStatsRecord, ModelsPastTheColumnsAndTracksPastTheRecordsCountInTheLast)
{
  // There are six car columns and three tracks, so cars 6 and 7 go to column 5 and tracks 3 and 7
  // to track 2. Car 5 and track 2 are in range and stay put.
  const struct
  {
    int32_t track, car;
    int want_track, want_car;
  } cases[] = {{0, 5, 0, 5}, {2, 6, 2, 5}, {3, 7, 2, 5}, {7, 0, 2, 0}};
  for (const auto& c : cases)
  {
    GsBlock b{};
    gstats_record(b, Game(c.track, c.car, 8 * 60000));
    EXPECT_EQ(b.track[c.want_track].cars[c.want_car], 1u) << c.track << " " << c.car;
    // Eight minutes: the last bucket.
    EXPECT_EQ(b.track[c.want_track].race_time[31][c.want_car], 1u) << c.track << " " << c.car;
  }
}

TEST(GameStatsViewer, TheChordOpensOnlyInItsOrderAndTimes)
{
  constexpr uint32_t M = BTN_MUSIC, V1 = BTN_VIEW1, V2 = BTN_VIEW2, V3 = BTN_VIEW3;
  // One stretch of the input: the buttons held from this time, in milliseconds, until the next
  // entry.
  struct Hold
  {
    int32_t at;
    uint32_t held;
  };
  // MUSIC must be held alone for over a second, then VIEW1, VIEW2 and VIEW3 join it in that order
  // with no long gap. The last case fails first, with only 660 ms of MUSIC, and must open on the
  // second try after everything is let go.
  const struct
  {
    const char* name;
    std::vector<Hold> holds;
    bool opens;
  } cases[] = {
      {"in order", {{0, M}, {1100, M | V1}, {1500, M | V1 | V2}, {1900, M | V1 | V2 | V3}}, true},
      {"MUSIC under a second",
       {{0, M}, {900, M | V1}, {1500, M | V1 | V2}, {1900, M | V1 | V2 | V3}},
       false},
      {"a gap over a second",
       {{0, M}, {1100, M | V1}, {2200, M | V1 | V2}, {2300, M | V1 | V2 | V3}},
       false},
      {"VIEW2 before VIEW1",
       {{0, M}, {1100, M | V2}, {1500, M | V1 | V2}, {1900, M | V1 | V2 | V3}},
       false},
      {"MUSIC let go", {{0, M}, {1100, M | V1}, {1200, V1}, {1500, M | V1 | V2}}, false},
      {"all at once", {{0, M | V1 | V2 | V3}, {1500, M | V1 | V2 | V3}}, false},
      {"too soon, then in order",
       {{0, M},
        {660, M | V1},
        {830, M | V1 | V2},
        {1000, M | V1 | V2 | V3},
        {1160, 0},
        {1660, M},
        {2830, M | V1},
        {3000, M | V1 | V2},
        {3160, M | V1 | V2 | V3}},
       true},
  };
  for (const auto& c : cases)
  {
    // The chord's progress is carried from step to step, so each case needs a fresh one.
    GsChord chord{};
    bool opened = false;
    // Each hold lasts until the next one, stepped every 16 ms.
    for (size_t k = 0; k < c.holds.size() && !opened; k++)
    {
      // The last hold has no successor and gets a single step, so the chord must open on the very
      // frame its last button appears.
      const int32_t until = k + 1 < c.holds.size() ? c.holds[k + 1].at : c.holds[k].at + 1;
      for (int32_t t = c.holds[k].at; t < until && !opened; t += 16)
        opened = gstats_chord(chord, c.holds[k].held, t);
    }
    EXPECT_EQ(opened, c.opens) << c.name;
  }
}

// Each row becomes a string up to its terminator, and only the rows the page reports are kept. The
// hour and day default to 0 for pages where the test does not look at them.
std::vector<std::string> Page(const GsBlock& b, int group, int page, int hour = 0, int day = 0)
{
  char rows[GS_PAGE_ROWS][GS_ROW_BYTES];
  const int n = gstats_page_text(b, group, page, hour, day, rows);
  return std::vector<std::string>(rows, rows + n);
}

// The match is exact, spaces included, so it also pins the column widths.
bool HasRow(const std::vector<std::string>& rows, const std::string& want)
{
  for (const std::string& r : rows)
    if (r == want)
      return true;
  return false;
}

// Used for failure messages, to show the whole page when a row is missing.
std::string All(const std::vector<std::string>& rows)
{
  std::string s;
  for (const std::string& r : rows)
    s += r + "\n";
  return s;
}

TEST(GameStatsPages, EveryPageHasItsHeadingsAndFitsTheScreenWhateverTheCounts)
{
  // All bits set makes every counter 4294967295, the widest number a column can get; the empty
  // block tries the shares and averages with no games to divide by.
  GsBlock full;
  std::memset(&full, 0xFF, sizeof full);
  GsBlock empty{};
  // Group 0 covers all tracks and groups 1 to 3 one track each, so group 2 page 0 is headed TRACK
  // 2.
  const struct
  {
    int group, page;
    const char* title;
  } pages[] = {{0, 0, "ALL TRACKS - HISTOGRAM"}, {0, 1, "TIMExDAY HISTOGRAM"},
               {0, 2, "COMMON - SELECT STATS"},  {0, 3, "SELECT OPTION STATS"},
               {2, 0, "TRACK 2 - HISTOGRAM"},    {3, 1, "TRACK 3 NUMBERS"}};
  for (const GsBlock* b : {&full, &empty})
    for (const auto& p : pages)
    {
      const std::vector<std::string> rows = Page(*b, p.group, p.page);
      // This has to stop the test, because rows 0 to 3 are indexed next.
      ASSERT_GE(rows.size(), 4u);
      EXPECT_EQ(rows[0], "GAME STATISTICS");
      EXPECT_EQ(rows[2], "PRESS ABORT TO EXIT");
      EXPECT_EQ(rows[3], p.title);
      EXPECT_LE(rows.size(), size_t(GS_PAGE_ROWS));
    }
}

TEST(GameStatsPages, CountsSharesAndAveragesOfRecordedGames)
{
  GsBlock b{};
  gstats_record(b, Game(0, 0, 45000));
  // Car 7 is past the columns and shows up as Car6 on the pages below.
  GsGame slow = Game(0, 7, 900000);
  slow.automatic = true;
  gstats_record(b, slow);
  // Both games on track 1: a 45 s race in 0:45-1:00 and a 15-minute one in the last bucket.
  const std::vector<std::string> common = Page(b, 0, 0);
  // The columns are the three tracks, their total, and the share of all games: one of two is 50%.
  // The selection page puts the total first instead.
  EXPECT_TRUE(HasRow(common, "0:45-1:00      1      0      0      1   50%")) << All(common);
  EXPECT_TRUE(HasRow(common, "7:45-8:00      1      0      0      1   50%")) << All(common);
  EXPECT_TRUE(HasRow(common, "0:00-0:15      0      0      0      0    0%")) << All(common);
  const std::vector<std::string> select = Page(b, 0, 2);
  EXPECT_TRUE(HasRow(select, "Total Games Played           2      2      0      0")) << All(select);
  EXPECT_TRUE(HasRow(select, "Car Select: Car6             1      1      0      0")) << All(select);
  // The game without the automatic flag counts as manual.
  EXPECT_TRUE(HasRow(select, "Trans. Select: Manual        1      1      0      0")) << All(select);
  // (45 + 900) / 2; a track without games divides by 1.
  EXPECT_TRUE(HasRow(select, "Avg. Race Time    (sec)  472.5  472.5    0.0    0.0")) << All(select);
  const std::vector<std::string> options = Page(b, 0, 3);
  EXPECT_TRUE(HasRow(options, "#Track1         2(100%)")) << All(options);
  EXPECT_TRUE(HasRow(options, "#Auto           1(50%)")) << All(options);
  const std::vector<std::string> hours = Page(b, 0, 1);
  // Weekday 5 is the sixth column, and both games fall in it.
  EXPECT_TRUE(HasRow(hours, "13:00-14:00    0    0    0    0    0    2    0  100%")) << All(hours);
  const std::vector<std::string> numbers = Page(b, 1, 1, 9, 4);
  EXPECT_TRUE(HasRow(numbers, "DAY:4  HOUR:9")) << All(numbers);
  const std::vector<std::string> track = Page(b, 1, 0);
  // A single track's page has the six car columns in place of the tracks, so car 7's game stands
  // in the sixth.
  EXPECT_TRUE(HasRow(track, "7:45-8:00     0     0     0     0     0     1   50%")) << All(track);
}

// The recording on the game states, on a board with the kernel started.
class GameStatsRecording : public CabKernel
{
protected:
  // The order matters at the end: the counters in the EE are reset before gstats_start, which
  // looks at New Games to choose between reading the block and clearing it. Credits, cars and
  // slots are globals that would otherwise carry over from an earlier test. The local car is model
  // 6, one past the columns.
  void SetUp() override
  {
    CabKernel::SetUp();
    CabVecSet(CAB_VEC_FRAME_WAIT, CabFrameByCount);
    InterruptsOn();
    ee_init();
    stat_reset();
    g_credits = Credits{};
    g_cars[LOCAL_CAR] = RaceCar{};
    for (CarSlot& s : g_car_slots)
      s = CarSlot{CAR_DRONE, 0, 0};
    g_car_slots[LOCAL_CAR] = CarSlot{CAR_HUMAN, 6, 8};
    gstats_start();
  }
  // Sets the state directly and runs only the statistics hook, one call for each entry, so no
  // timers or buttons are involved. A state listed twice stands for a second frame spent in it.
  void Through(std::initializer_list<int32_t> states)
  {
    for (int32_t s : states)
    {
      g_state = s;
      gstats_state_hook();
    }
  }
};

TEST_F(GameStatsRecording, AGameAbandonedBeforeGameOverIsNotRecorded)
{
  EXPECT_EQ(gstats_phase(), 1);
  Through({ATTRACT, TRKSEL, CARSEL});
  EXPECT_EQ(gstats_phase(), 0x7B);
  // Back to attract before the race: nothing is recorded, and the next start counts afresh.
  Through({ATTRACT});
  EXPECT_EQ(gstats_phase(), 1);
  EXPECT_EQ(g_gstats.track[0].games, 0u);
  // PLAYGAME and GAMEOVER are repeated to show that staying in a state does not record the game
  // again.
  Through({TRKSEL, CARSEL, PREPLAY, COUNTDOWN, PLAYGAME, PLAYGAME, ENDGAME, GAMEOVER, GAMEOVER});
  EXPECT_EQ(gstats_phase(), 0);
  EXPECT_EQ(g_gstats.track[0].games, 1u);
  EXPECT_EQ(g_gstats.track[0].cars[5], 1u) << "model 6 counts in the last column";
  EXPECT_EQ(ee_get(STAT_TOTAL_GAMES), 1);
  EXPECT_EQ(ee_get(STAT_NEW_GAMES), 1);
  // The block went to the battery RAM: a new start reads it back.
  g_gstats = GsBlock{};
  // The copy in memory was emptied just before, so the count can only have come from the battery
  // RAM.
  gstats_start();
  EXPECT_EQ(g_gstats.track[0].games, 1u);
  // With the New Games counter cleared the block starts empty.
  ee_set(STAT_NEW_GAMES, 0);
  // The block in battery RAM still holds the game here; the zero counter alone makes start-up drop
  // it.
  gstats_start();
  EXPECT_EQ(g_gstats.track[0].games, 0u);
}

TEST_F(GameStatsRecording, AFreeGameAndAContinueReportTheirKinds)
{
  // Each kind of game adds to its own counter; the one for continued games is the entry after New
  // Games.
  const struct
  {
    uint8_t free_used, continued;
    int counter;
  } cases[] = {{1, 0, STAT_EARNED_GAMES}, {0, 1, STAT_NEW_GAMES + 1}, {0, 0, STAT_NEW_GAMES}};
  for (const auto& c : cases)
  {
    // The counters keep adding up across the cases, so each is compared with its value just
    // before.
    const int32_t before = ee_get(c.counter);
    g_credits.free_used = c.free_used;
    g_credits.continued = c.continued;
    // ATTRACT comes first so that the recording starts over after the previous case's GAMEOVER.
    // COUNTDOWN and ENDGAME are left out, and the game must be counted without them.
    Through({ATTRACT, TRKSEL, CARSEL, PREPLAY, PLAYGAME, GAMEOVER});
    EXPECT_EQ(ee_get(c.counter), before + 1) << c.counter;
  }
}
} // namespace
