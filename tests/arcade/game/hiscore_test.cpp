// hiscore_test.cpp -- the high-score tables in the battery RAM: validation at start-up, the
// rank and the insertion with the EEPROM's top ten, the names' cleaning and censor, the
// decision after a race, the name entry on the wheel, the race time texts and a table page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "cabinet/game/game.h"
#include "cabinet/game/gcheck.h"
#include "cabinet/game/ghiscore.h"
#include "cabinet/game/gsound.h"
#include "cabinet/kernel/cab_word.h"
#include "cabinet/nvram/ee.h"
#include "cabinet/sound/snd.h"
#include "tests/arcade/kernel/cab_fixture.h"
#include "tests/arcade/kernel/cab_start.h"

namespace
{
using namespace game;

class HiScoreTables : public CabKernel
{
protected:
  void SetUp() override
  {
    CabKernel::SetUp();
    // The decision's sounds go out on a running link (a stop waits for the port to empty).
    CabVecSet(CAB_VEC_FRAME_WAIT, CabFrameByCount);
    InterruptsOn();
    ASSERT_NE(snd_reset(1), -1);
    gsnd_start();
    ee_init();
    g_options = Options{};
    g_options.censor = 1;
    for (int t = 0; t < 4; t++)
      g_options.operator_laps[t] = g_options.laps[t] = 2;
    g_demo = 0;
    g_tournament = {};
    g_cars[LOCAL_CAR] = RaceCar{};
  }

  // Track `t`'s battery RAM: entry i written as given.
  static void Store(int t, int i, const HsEntry& e)
  {
    uint8_t b[HS_ENTRY_BYTES];
    hs_pack(e, b);
    for (int k = 0; k < HS_ENTRY_BYTES; k++)
    {
      cab_io_w32(CAB_BRAM_UNLOCK, 0);
      cab_io_w8(HS_BRAM_BASE + uint32_t(t) * HS_BRAM_STRIDE + 4 * uint32_t(i * 16 + k), b[k]);
    }
  }
  static HsEntry Entry(uint32_t time, const char* name)
  {
    HsEntry e{};
    e.time = time;
    std::memcpy(e.name, name, std::min(std::strlen(name), size_t(HS_NAME)));
    return e;
  }
  // A stored table 60.0 s, 61.0 s, ... by rank, each named "Pn".
  static void StoreAscending(int t)
  {
    for (int i = 0; i < HS_ENTRIES; i++)
      Store(t, i, Entry(60000 + 1000 * uint32_t(i), ("P" + std::to_string(i)).c_str()));
  }
  static std::string Name(int t, int i)
  {
    return std::string(g_hiscores.table[t][i].name, strnlen(g_hiscores.table[t][i].name, 9));
  }
};

TEST_F(HiScoreTables, ABlankBatteryRamLoadsAsDefaultsAndThoseSurviveAPowerUp)
{
  hiscore_load();
  for (int t = 0; t < HS_TRACKS; t++)
    for (int i = 0; i < HS_ENTRIES; i++)
    {
      ASSERT_EQ(g_hiscores.table[t][i].time, HS_DEFAULT_MS) << t << " " << i;
      ASSERT_FALSE(Name(t, i).empty());
    }
  const std::string first = Name(2, 0);
  hiscore_load();
  EXPECT_EQ(Name(2, 0), first) << "the defaults were written back";
}

TEST_F(HiScoreTables, DamagedEntriesMoveOutAndDefaultsFillTheBottom)
{
  struct Case
  {
    const char* what;
    int at;
    uint32_t time;
  } cases[] = {
      {"below a minute", 5, 59999},
      {"above ten minutes", 5, 600001},
      {"above the next", 5, 70000},
      {"the first", 0, 59999},
  };
  for (const Case& c : cases)
  {
    StoreAscending(1);
    Store(1, c.at, Entry(c.time, "BAD"));
    hiscore_load();
    for (int i = 0; i < HS_ENTRIES - 1; i++)
    {
      const uint32_t want = 60000 + 1000 * uint32_t(i < c.at ? i : i + 1);
      ASSERT_EQ(g_hiscores.table[1][i].time, want) << c.what << " " << i;
    }
    EXPECT_EQ(g_hiscores.table[1][99].time, HS_DEFAULT_MS) << c.what;
    EXPECT_NE(Name(1, 99), "BAD") << c.what;
  }
  // What moves up is held against the kept entry before it: 65 s after 80 s goes too.
  StoreAscending(0);
  Store(0, 3, Entry(80000, "HIGH"));
  Store(0, 4, Entry(62000, "LOW"));
  hiscore_load();
  for (int i = 0; i + 1 < HS_ENTRIES; i++)
    ASSERT_LE(g_hiscores.table[0][i].time, g_hiscores.table[0][i + 1].time) << i;
}

TEST_F(HiScoreTables, AStoredNameIsCutAtItsNinthByteAndForeignCharactersBlanked)
{
  StoreAscending(3);
  HsEntry e = Entry(60000, "");
  std::memcpy(e.name,
              "AB\x01"
              "CDEFGH",
              9); // nine bytes, no end
  e.name[8] = 'Z';
  Store(3, 0, e);
  Store(3, 1, Entry(61000, "lower"));
  hiscore_load();
  EXPECT_EQ(Name(3, 0), "AB CDEFG");
  EXPECT_EQ(g_hiscores.table[3][0].name[8], 0);
  EXPECT_EQ(Name(3, 1), "     ");
}

TEST_F(HiScoreTables, AnEqualTimeRanksBeforeTheStoredOne)
{
  StoreAscending(0);
  hiscore_load();
  struct Case
  {
    uint32_t time;
    int32_t rank;
  } cases[] = {{0, -1}, {1, 0}, {60000, 0}, {60001, 1}, {75000, 15}, {159000, 99}, {159001, -1}};
  for (const Case& c : cases)
    EXPECT_EQ(hiscore_rank(c.time, 0), c.rank) << c.time;
  EXPECT_EQ(hiscore_rank(70000, 4), -1);
}

TEST_F(HiScoreTables, InsertShiftsTheTableMarksItAndWritesItsTopTen)
{
  StoreAscending(2);
  hiscore_load();
  g_hiscores.last_track = 2;
  g_hiscores.last_rank = 7;
  ASSERT_TRUE(hiscore_insert("NEW", 63500, 2, 1, 3, 0x13));
  EXPECT_EQ(Name(2, 4), "NEW");
  EXPECT_EQ(g_hiscores.table[2][4].car, 3);
  EXPECT_EQ(Name(2, 5), "P4");
  EXPECT_EQ(Name(2, 99), "P98") << "the 100th dropped out";
  EXPECT_EQ(g_hiscores.fresh[2][4], 1);
  EXPECT_EQ(g_hiscores.last_rank, 8) << "the highlight moved down with its entry";
  // The same entry again: nothing.
  EXPECT_FALSE(hiscore_insert("NEW", 63500, 2, 1, 3, 0x13));
  EXPECT_EQ(Name(2, 5), "P4");
  ASSERT_TRUE(hiscore_insert("QUIET", 60500, 2, 1, 0, 0, HS_NO_MARK));
  EXPECT_EQ(g_hiscores.fresh[2][1], 0);
  // The EEPROM's table: the name's first four characters, the time's text.
  const uint8_t* top = ee_table_entry(2, 2, nullptr, nullptr);
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(top), 4), std::string("P1\0\0", 4));
  EXPECT_STREQ(reinterpret_cast<const char*>(top + 4), "1:01.00");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(ee_table_entry(2, 1, nullptr, nullptr)), 4),
            "QUIE");
  // And the battery RAM: the next power-up reads it back, unmarked.
  hiscore_load();
  EXPECT_EQ(Name(2, 5), "NEW");
  EXPECT_EQ(g_hiscores.fresh[2][5], 0);
}

TEST_F(HiScoreTables, TheCensorOverwritesWordsThroughRepeatsAndBlanks)
{
  struct Case
  {
    const char* name;
    const char* censored; // nullptr: unchanged
  } cases[] = {
      {"SHIT", "!!!!"},         {"SSHIIT", "!!!!!!"}, {"XS H I T", "X!!!!!!!"},
      {"DAMNDAMN", "!!!!!!!!"}, {"SHOT", nullptr},    {"ACE", nullptr},
      {"ARSE.FAG", "!!!!.!!!"}, {"TI TS", "!!!!!"},   {"STIH", nullptr},
  };
  for (const Case& c : cases)
  {
    char n[HS_NAME] = {};
    std::strncpy(n, c.name, HS_NAME - 1);
    EXPECT_EQ(hs_censor(n), c.censored != nullptr) << c.name;
    EXPECT_STREQ(n, c.censored ? c.censored : c.name) << c.name;
  }
  // The option decides whether an inserted name is censored.
  StoreAscending(1);
  hiscore_load();
  for (int on : {1, 0})
  {
    g_options.censor = on;
    ASSERT_TRUE(hiscore_insert("CRAP", 58000 + 1000 * uint32_t(on), 1, 1, 0, 0));
    EXPECT_EQ(Name(1, 0), on ? "!!!!" : "CRAP") << on;
  }
}

TEST_F(HiScoreTables, TheDecisionArmsNameEntryEntersGizmoOrGivesNothing)
{
  StoreAscending(0);
  hiscore_load();
  ee_set(REC_HS_GAMES, 0);
  ee_set(REC_HS_MISSES, 0);
  struct Case
  {
    const char* what;
    uint8_t result;
    uint32_t time;
    int16_t demo;
    bool quick;
    bool pending;
    int32_t gizmo_rank; // -1 none inserted
    int32_t games, misses;
  } cases[] = {
      {"top ten", 1, 61500, 0, false, true, -1, 1, 0},
      {"eleventh", 1, 70500, 0, false, false, 11, 2, 1},
      {"too slow", 1, 600000, 0, false, false, -1, 3, 1},
      {"beyond the hundredth", 1, 590000, 0, false, false, -1, 4, 2},
      {"not finished", 0xFF, 0, 0, false, false, -1, 4, 2},
      {"a demo", 1, 61500, 1, false, false, -1, 4, 2},
      {"a Quick tournament", 1, 61500, 0, true, false, -1, 4, 2},
  };
  for (const Case& c : cases)
  {
    g_cars[LOCAL_CAR].result = c.result;
    g_cars[LOCAL_CAR].finish_ms = c.time;
    g_demo = c.demo;
    g_tournament = {c.quick, c.quick, {}};
    hiscore_offer(0);
    EXPECT_EQ(g_name_entry.pending, c.pending) << c.what;
    if (c.gizmo_rank >= 0)
    {
      EXPECT_EQ(Name(0, c.gizmo_rank), "GIZMO") << c.what;
      EXPECT_EQ(g_hiscores.last_rank, c.gizmo_rank) << c.what;
    }
    EXPECT_EQ(ee_get(REC_HS_GAMES), c.games) << c.what;
    EXPECT_EQ(ee_get(REC_HS_MISSES), c.misses) << c.what;
    // A real game shows the raced track's table next (or the entry first).
    EXPECT_EQ(g_hiscores.page_track, c.demo || c.pending ? -1 : 0) << c.what;
    g_hiscores.page_track = -1;
  }
  g_tournament = {};
  g_demo = 0;
}

class NameEntryWheel : public HiScoreTables
{
protected:
  void SetUp() override
  {
    HiScoreTables::SetUp();
    StoreAscending(1);
    hiscore_load();
    g_name_entry = NameEntry{};
    g_name_entry.pending = true;
    g_name_entry.track = 1;
    g_name_entry.time = 62500;
    name_entry_start();
    timer_set(20000);
    s_now = 1000;
  }
  // A frame with the wheel at 13-detent `d` (and its 2-detent half), selecting or not.
  static bool Frame(int32_t d, bool select = false, bool abort = false)
  {
    NameInput in{};
    in.detent13 = d;
    in.detent2 = d > 6 ? 1 : 0;
    // Hard over at either end.
    in.wheel = d == 0 ? -2048 : d == 12 ? 2047 : int32_t(-2048 + 315 * d + 157);
    in.select = select;
    in.abort = abort;
    in.now = s_now;
    s_now += 16;
    return name_entry_step(in);
  }
  // Turns the wheel from the centre to detent d and back, picking there.
  static void Pick(int32_t d)
  {
    Frame(d);
    Frame(d, true);
    Frame(6);
  }
  static inline int32_t s_now = 0;
};

TEST_F(NameEntryWheel, DetentsMoveTheCursorAndTheEndsRunIt)
{
  // From "M" (12) at detent 6 (5 after the minus one): one detent right is "N".
  Frame(7);
  EXPECT_EQ(g_name_entry.cursor, 13);
  Frame(10);
  EXPECT_EQ(g_name_entry.cursor, 16);
  // The left end: a step in, then a run of 50 ms steps with the wheel hard over.
  Frame(0);
  const int32_t in = g_name_entry.cursor;
  for (int k = 0; k < 40; k++)
    Frame(0);
  EXPECT_EQ(g_name_entry.cursor, 0) << "clamped at A";
  EXPECT_LT(in, 16);
  EXPECT_EQ(g_name_entry.repeat_ms, 50);
  // Selecting while it runs picks nothing; the first detent out keeps "A".
  Frame(0, true);
  EXPECT_EQ(g_name_entry.length, 0);
  Frame(2, true);
  EXPECT_STREQ(g_name_entry.name, "A");
  // The window of nine follows a character a frame.
  EXPECT_LE(g_name_entry.first, g_name_entry.cursor + 8);
}

TEST_F(NameEntryWheel, ANinthCharacterCannotBeTypedAndTheEndInsertsTheName)
{
  // Eight characters: "N" eight times, each extending the page's timer while six last.
  for (int k = 0; k < 8; k++)
  {
    timer_set(2000);
    Frame(7);
    Frame(7, true);
    Frame(6);
    EXPECT_EQ(timer_remaining() > 10000, k < 6) << k;
  }
  ASSERT_STREQ(g_name_entry.name, "NNNNNNNN");
  // Full: the wheel reaches only "{" and "}"; left is "{", which deletes.
  for (int d : {0, 3, 6})
  {
    Frame(d);
    EXPECT_EQ(g_name_entry.cursor, HS_CHARSET - 2) << d;
  }
  Frame(3, true);
  EXPECT_STREQ(g_name_entry.name, "NNNNNNN");
  // Seven: the strip again, from "{" where the cursor stood; right to the end is "}".
  Frame(12);
  EXPECT_EQ(g_name_entry.cursor, HS_CHARSET - 1);
  EXPECT_FALSE(Frame(12, true)) << "nothing is picked while the cursor runs";
  Frame(10);
  EXPECT_TRUE(Frame(10, true)) << "} ends";
  EXPECT_FALSE(g_name_entry.pending);
  EXPECT_EQ(std::string(g_hiscores.table[1][3].name), "NNNNNNN");
  EXPECT_EQ(g_hiscores.last_rank, 3);
  EXPECT_EQ(g_hiscores.page_track, 1);
}

TEST_F(NameEntryWheel, AbortOrTheTimerEndsTheEntryWithWhatWasTyped)
{
  Frame(6, true); // "M"
  EXPECT_TRUE(Frame(6, false, true));
  EXPECT_EQ(std::string(g_hiscores.table[1][3].name), "M");
  g_name_entry.pending = true;
  g_name_entry.time = 61200;
  name_entry_start();
  NameInput late{};
  late.detent13 = 6;
  late.nearly_done = true;
  EXPECT_TRUE(name_entry_step(late));
  EXPECT_EQ(g_hiscores.table[1][2].time, 61200u);
  EXPECT_EQ(std::string(g_hiscores.table[1][2].name), "");
}

TEST(RaceTimeText, FormsAndTheirLimits)
{
  struct Case
  {
    int32_t ms;
    char form;
    const char* text;
  } cases[] = {
      {83456, 'f', "01:23.45"}, {5999999, 'f', "99:59.99"}, {6000000, 'f', "99:59.99"},
      {83456, 'h', "1:23.45"},  {599999, 'h', "9:59.99"},   {600000, 'h', "9:99.99"},
      {-5, 'h', "0:00.00"},     {83456, 'c', "083"},        {1500000, 'c', "999"},
      {83456, 's', "1:23"},     {683456, 's', "1:23"},      {-1, 's', "0:00"},
  };
  for (const Case& c : cases)
  {
    char out[16];
    const int n = race_time_text(c.ms, out, sizeof out, c.form);
    EXPECT_STREQ(out, c.text) << c.ms << " " << c.form;
    EXPECT_EQ(n, int(std::strlen(c.text)));
  }
  // Digits for the HUD: a race above 9:59.99 wraps its minute; a negative time is 0.
  uint8_t d[5];
  ASSERT_EQ(race_time_digits(612340, d, 'h'), 5);
  EXPECT_EQ(std::string(d, d + 5), std::string("\x00\x01\x02\x03\x04", 5));
  ASSERT_EQ(race_time_digits(-3000, d, 'c'), 3);
  EXPECT_EQ(std::string(d, d + 3), std::string("\0\0\0", 3));
  ASSERT_EQ(race_time_digits(1234567, d, 'c'), 3);
  EXPECT_EQ(std::string(d, d + 3), std::string("\x09\x09\x09", 3));
}

TEST_F(HiScoreTables, ATablePageShowsTheTopTenAndAWindowAroundTheNewEntry)
{
  StoreAscending(2);
  hiscore_load();
  HsPage page;
  hiscore_rows(2, page);
  EXPECT_STREQ(page.left[0].text, "P0       1:00.00");
  EXPECT_STREQ(page.right[0].text, "11 1:10.00");
  EXPECT_STREQ(page.right[8].text, "19 1:18.00");
  // An entry at rank 40 (0-based 39): the right column from four above it, flashing.
  ASSERT_TRUE(hiscore_insert("MID", 98500, 2, 1, 0, 0));
  g_hiscores.last_track = 2;
  g_hiscores.last_rank = 39;
  hiscore_rows(2, page);
  EXPECT_EQ(page.right[0].rank, 35);
  EXPECT_EQ(page.right[4].look, 2);
  EXPECT_STREQ(page.right[4].text, "40 1:38.50");
  // Near the bottom the window stops at the 100th; a time that did not qualify shows "??"
  // below it.
  g_hiscores.last_rank = 98;
  hiscore_rows(2, page);
  EXPECT_EQ(page.right[0].rank, 91);
  EXPECT_EQ(page.right[8].rank, 99);
  g_hiscores.last_rank = HS_NO_RANK;
  g_hiscores.last_time = 601000;
  hiscore_rows(2, page);
  EXPECT_EQ(page.right[7].rank, 99);
  EXPECT_STREQ(page.right[8].text, "?? 9:99.99");
  g_hiscores.last_track = 1;
  g_hiscores.last_rank = HS_NO_RANK;
  hiscore_rows(2, page);
  EXPECT_EQ(page.right[0].rank, 10) << "no window without a highlighted entry";
}
} // namespace
