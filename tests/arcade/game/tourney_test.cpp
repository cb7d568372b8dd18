// tourney_test.cpp -- the tournament's set-up: the stored record's checks and defaults across a
// reload, the set-up event's fields, the page's menu by its buttons (lap steps, the cabinet
// cursor, Exit), the forced choices of the selects and the start action's conditions.
#include <gtest/gtest.h>

#include <cstring>

#include "board/bus/ram.h"
#include "cabinet/game/game.h"
#include "cabinet/game/gcredit.h"
#include "cabinet/game/glinkev.h"
#include "cabinet/game/gselect.h"
#include "cabinet/game/gsound.h"
#include "cabinet/game/gtourney.h"
#include "cabinet/kernel/cab_exc.h"
#include "cabinet/nvram/ee.h"
#include "cabinet/sound/snd.h"
#include "tests/arcade/kernel/cab_fixture.h"
#include "tests/arcade/kernel/cab_start.h"

namespace
{
using namespace game;

constexpr int ROW_CABINETS = 1, ROW_TRACK = 3, ROW_CAR = 4, ROW_LAPS = 6, ROW_EXIT = 11;

class Tourney : public CabKernel
{
protected:
  void SetUp() override
  {
    CabKernel::SetUp();
    ee_init();
    g_options = Options{};
    for (int t = 0; t < 4; t++)
      g_options.operator_laps[t] = t == 3 ? 3 : 2;
    g_link.live_mask = 0;
    g_credits = Credits{};
    g_tourney_pending_join = g_tourney_join_screen = 0;
    tourney_init_page();
  }
  void TearDown() override
  {
    tourney_defaults(gTourney);
    tourney_refresh();
    g_tournament = {};
    g_link.live_mask = 0;
    CabKernel::TearDown();
  }
  // The stored record's bytes, straight from the battery RAM's lanes.
  static TourneyRecord Stored()
  {
    TourneyRecord r;
    uint8_t bytes[sizeof r];
    for (size_t i = 0; i < sizeof r; i++)
      bytes[i] = board::MapBram()[TOURNEY_BRAM + i];
    std::memcpy(&r, bytes, sizeof r);
    return r;
  }
  static void Store(const TourneyRecord& r)
  {
    std::memcpy(board::MapBram() + TOURNEY_BRAM, &r, sizeof r);
  }
  static TourneyRecord Valid()
  {
    TourneyRecord r;
    tourney_defaults(r);
    r.marker = TOURNEY_MARKER;
    r.cabinet_mask = 0x05;
    r.join_mode = JOIN_REMOTE;
    r.laps[1] = 7;
    r.track = 2;
    r.car = 6;
    return r;
  }
  // The cursor moved to `row` (from row 0), then the buttons of `edges` one a frame.
  static void Row(int row)
  {
    while (g_tourney_menu.row < row)
      tourney_menu_step(BTN_VIEW2);
    while (g_tourney_menu.row > row)
      tourney_menu_step(BTN_MUSIC);
  }
  static void Choose(int row, int choice)
  {
    Row(row);
    while (g_tourney_menu.choice[row] < choice)
      tourney_menu_step(BTN_VIEW3);
    while (g_tourney_menu.choice[row] > choice)
      tourney_menu_step(BTN_VIEW1);
  }
};

TEST_F(Tourney, ABlankOrDamagedRecordIsReplacedByDefaultsThatPutNoCabinetInTheTournament)
{
  // The fixture's blank battery RAM was set up with the defaults and saved.
  TourneyRecord r = Stored();
  EXPECT_TRUE(tourney_valid(r));
  EXPECT_EQ(r.cabinet_mask, 0u);
  EXPECT_EQ(r.track, -1);
  EXPECT_EQ(r.car, -1);
  EXPECT_FALSE(tournament_mode());

  struct Case
  {
    const char* what;
    void (*damage)(TourneyRecord&);
  } cases[] = {
      {"marker", [](TourneyRecord& t) { t.marker = 0xDEADBEEE; }},
      {"join mode 3", [](TourneyRecord& t) { t.join_mode = 3; }},
      {"mask 0x100", [](TourneyRecord& t) { t.cabinet_mask = 0x100; }},
      {"laps 31", [](TourneyRecord& t) { t.laps[3] = 31; }},
      {"laps -1", [](TourneyRecord& t) { t.laps[0] = -1; }},
      {"track 4", [](TourneyRecord& t) { t.track = 4; }},
      {"car 8", [](TourneyRecord& t) { t.car = 8; }},
      {"shifter 2", [](TourneyRecord& t) { t.shifter = 2; }},
      {"drones -2", [](TourneyRecord& t) { t.drones = -2; }},
      {"catch-up 2", [](TourneyRecord& t) { t.catch_up = 2; }},
  };
  for (const Case& c : cases)
  {
    TourneyRecord bad = Valid();
    c.damage(bad);
    Store(bad);
    tourney_load_menu();
    r = Stored();
    EXPECT_TRUE(tourney_valid(r)) << c.what;
    EXPECT_EQ(r.cabinet_mask, 0u) << c.what << ": the whole set-up goes";
    EXPECT_EQ(r.join_mode, JOIN_ANY) << c.what;
  }
  // A sound record stays as it is, and the menu shows it.
  Store(Valid());
  tourney_load_menu();
  EXPECT_EQ(Stored().cabinet_mask, 0x05u);
  EXPECT_EQ(g_tourney_menu.choice[ROW_TRACK], 2);
  EXPECT_EQ(g_tourney_menu.choice[ROW_CAR], 7);
  EXPECT_EQ(g_tourney_menu.choice[ROW_LAPS + 1], 3) << "laps of its own show as \"+1\"";
  EXPECT_EQ(g_tourney_menu.choice[ROW_LAPS], 0) << "the track's own show as \"Norm\"";
  EXPECT_TRUE(g_tourney_menu.member[0] && g_tourney_menu.member[2] && !g_tourney_menu.member[1]);
  EXPECT_TRUE(tournament_mode(0));
  EXPECT_FALSE(tournament_mode(1));
}

TEST_F(Tourney, AnAppliedSetUpTakesOutOfRangeValuesAsNoneOrClampsThemAndSurvivesAReload)
{
  struct Case
  {
    uint32_t flags;
    int32_t laps[3];
    int8_t track, car, shifter, drones, catch_up;
    uint8_t coin, join;
    uint32_t mask;
    int16_t stored_laps[4];
  } cases[] = {
      // Every field set: track 2, car 5, manual, drones off, catch-up on, Quick, free play.
      {1u | 2u << 1 | 2u << 3 | 5u << 6 | 0u << 10 | 0u << 12 | 1u << 14 | 0x06u << 16,
       {3, 0, 12},
       2,
       5,
       0,
       0,
       1,
       1,
       2,
       0x06,
       {3, 0, 12, 0}},
      // "Remote" (7), Any (15), Norm (3) and the menu's largest fields.
      {7u << 3 | 15u << 6 | 3u << 10 | 3u << 12 | 3u << 14 | 0xFFu << 16,
       {30, 30, 30},
       -1,
       -1,
       -1,
       -1,
       -1,
       0,
       0,
       0xFF,
       {30, 30, 30, 0}},
      // Track 4 and car 8 name nothing the record allows; 99 laps is more than it keeps; a
      // join mode of 3 is no mode.
      {3u << 1 | 4u << 3 | 8u << 6 | 2u << 10 | 0x01u << 16,
       {99, 31, 0},
       -1,
       -1,
       -1,
       0,
       0,
       0,
       0,
       0x01,
       {30, 30, 0, 0}},
  };
  for (const Case& c : cases)
  {
    tourney_apply(c.flags, c.laps, 3);
    // What the next power-up reads.
    tourney_load_menu();
    const TourneyRecord r = Stored();
    ASSERT_TRUE(tourney_valid(r)) << std::hex << c.flags;
    EXPECT_EQ(r.track, c.track) << std::hex << c.flags;
    EXPECT_EQ(r.car, c.car) << std::hex << c.flags;
    EXPECT_EQ(r.shifter, c.shifter);
    EXPECT_EQ(r.drones, c.drones);
    EXPECT_EQ(r.catch_up, c.catch_up);
    EXPECT_EQ(r.coin_mode, c.coin);
    EXPECT_EQ(r.join_mode, c.join);
    EXPECT_EQ(r.cabinet_mask, c.mask);
    for (int t = 0; t < 4; t++)
      EXPECT_EQ(r.laps[t], c.stored_laps[t]) << t;
  }
}

TEST_F(Tourney, ACabinetOutsideTheMaskStoresTheSetUpButIsNotInTheTournament)
{
  // This cabinet is slot 0 (the link not started); the set-up names slots 1 and 2.
  const int32_t laps[3] = {5, 0, 0};
  tourney_apply(0x06u << 16 | 2u << 1, laps, 3);
  EXPECT_EQ(Stored().cabinet_mask, 0x06u);
  EXPECT_FALSE(tournament_mode());
  EXPECT_FALSE(g_tournament.on);
  EXPECT_EQ(g_tournament.laps[0], 5);
  tourney_set_member(0, true);
  EXPECT_TRUE(g_tournament.on);
  EXPECT_TRUE(g_tournament.quick);
  EXPECT_EQ(tournament_laps(0), 5);
}

TEST_F(Tourney, LapStepsStartFromTheNormalLapsAndStayBetweenOneAndThirty)
{
  // Track 1's normal laps are 2 (the fixture's option).
  struct Case
  {
    int32_t from;
    int step; // 0 "Norm", 1 "-5", 2 "-1", 3 "+1", 4 "+5"
    int32_t to;
  } cases[] = {
      {0, 3, 3},   {0, 4, 7},   {0, 2, 1},  {3, 1, 1}, {1, 2, 1},  {28, 4, 30},
      {30, 3, 30}, {29, 3, 30}, {12, 0, 2}, {0, 0, 2}, {10, 1, 5},
  };
  for (const Case& c : cases)
  {
    g_tourney_menu.laps[0] = c.from;
    Choose(ROW_LAPS, c.step);
    tourney_menu_step(BTN_ABORT);
    EXPECT_EQ(g_tourney_menu.laps[0], c.to) << c.from << " step " << c.step;
  }
  EXPECT_EQ(g_tourney_menu.laps[1], 0) << "only the cursor's track moves";
}

TEST_F(Tourney, SavingRemoteStoresNoTrackEndsTheSetUpAndTheMenuShowsRemoteAgain)
{
  ee_set(23, uint32_t(ee_get(23)) | 1u);
  g_options.tournament_setup = 1;
  Choose(ROW_TRACK, 3);
  Choose(ROW_CABINETS, 0);
  tourney_menu_step(BTN_ABORT); // slot 0 joins
  Choose(ROW_CAR, 0);
  Choose(ROW_EXIT, 2);
  const uint32_t word = tourney_flags_word(g_tourney_menu);
  EXPECT_EQ(word >> 3 & 7, 7u) << "Remote goes as no forced track";
  EXPECT_EQ(word >> 6 & 15, 15u) << "Any car";
  EXPECT_EQ(word >> 10 & 3, 3u);
  EXPECT_EQ(word >> 16, 0x01u);
  EXPECT_FALSE(tourney_menu_step(BTN_ABORT)) << "Save ends the set-up";
  EXPECT_EQ(ee_get(23) & 3, 0) << "the option goes off";
  EXPECT_EQ(g_options.tournament_setup, 0);
  EXPECT_EQ(Stored().track, -1);
  EXPECT_TRUE(tournament_mode());
  tourney_init_page();
  EXPECT_EQ(g_tourney_menu.choice[ROW_TRACK], 3);
  EXPECT_EQ(g_tourney_menu.row, 0);
}

TEST_F(Tourney, RestoreGoesBackToTheStoredRecordAndCancelKeepsIt)
{
  Choose(ROW_TRACK, 1);
  Choose(ROW_EXIT, 1);
  EXPECT_TRUE(tourney_menu_step(BTN_ABORT)) << "Restore stays on the page";
  EXPECT_EQ(g_tourney_menu.choice[ROW_TRACK], 3) << "the stored record has no track";
  EXPECT_EQ(g_tourney_menu.row, ROW_EXIT);
  Choose(ROW_TRACK, 0);
  Choose(ROW_EXIT, 0);
  EXPECT_FALSE(tourney_menu_step(BTN_ABORT));
  EXPECT_EQ(Stored().track, -1) << "Cancel stores nothing";
}

TEST_F(Tourney, TheCabinetCursorSkipsSlotsThatAreNotLive)
{
  Row(ROW_CABINETS);
  ASSERT_EQ(g_tourney_menu.choice[ROW_CABINETS], 0);
  // No live slot beside it: it stays.
  tourney_menu_step(BTN_VIEW3);
  EXPECT_EQ(g_tourney_menu.choice[ROW_CABINETS], 0);
  g_link.live_mask = 0x01 | 0x08 | 0x40;
  tourney_menu_step(BTN_VIEW3);
  EXPECT_EQ(g_tourney_menu.choice[ROW_CABINETS], 3);
  tourney_menu_step(BTN_VIEW3);
  EXPECT_EQ(g_tourney_menu.choice[ROW_CABINETS], 6);
  tourney_menu_step(BTN_VIEW3);
  EXPECT_EQ(g_tourney_menu.choice[ROW_CABINETS], 6);
  tourney_menu_step(BTN_ABORT);
  EXPECT_TRUE(g_tourney_menu.member[6]);
  tourney_menu_step(BTN_ABORT);
  EXPECT_FALSE(g_tourney_menu.member[6]);
  tourney_menu_step(BTN_VIEW1);
  tourney_menu_step(BTN_VIEW1);
  EXPECT_EQ(g_tourney_menu.choice[ROW_CABINETS], 0);
  // The cursor rows end at 0 and 11.
  tourney_menu_step(BTN_MUSIC);
  tourney_menu_step(BTN_MUSIC);
  EXPECT_EQ(g_tourney_menu.row, 0);
  for (int i = 0; i < 14; i++)
    tourney_menu_step(BTN_VIEW2);
  EXPECT_EQ(g_tourney_menu.row, ROW_EXIT);
  tourney_menu_step(BTN_VIEW3);
  tourney_menu_step(BTN_VIEW3);
  tourney_menu_step(BTN_VIEW3);
  EXPECT_EQ(g_tourney_menu.choice[ROW_EXIT], 2);
}

TEST_F(Tourney, FreePlayStartsWithoutCoinsAndARemoteStartWaitsForItsMessage)
{
  TourneyRecord r = Valid();
  r.cabinet_mask = 0x01;
  r.coin_mode = 1;
  r.join_mode = JOIN_ANY;
  Store(r);
  tourney_load_menu();
  ASSERT_TRUE(g_tournament.on);
  g_buttons = {};
  EXPECT_TRUE(start_possible()) << "no coins in";
  EXPECT_TRUE(start_action(true));

  gTourney.join_mode = JOIN_REMOTE;
  tourney_refresh();
  EXPECT_FALSE(start_action(true)) << "no start message, no join page";
  g_tourney_pending_join = 1;
  EXPECT_TRUE(start_action(true));
  g_tourney_pending_join = 0;
  g_tourney_join_screen = 1;
  EXPECT_TRUE(start_action(true));

  // Quick needs no input once the message came.
  g_tourney_join_screen = 0;
  gTourney.join_mode = JOIN_QUICK;
  tourney_refresh();
  EXPECT_FALSE(start_action(false));
  g_tourney_pending_join = 1;
  EXPECT_TRUE(start_action(false));
}

TEST_F(Tourney, TheSelectsTakeTheTournamentsForcedChoices)
{
  TourneyRecord r = Valid(); // slots 0 and 2, track 2, car 6
  r.join_mode = JOIN_QUICK;
  r.drones = 0;
  r.catch_up = 0;
  r.shifter = 0;
  Store(r);
  tourney_load_menu();
  ASSERT_TRUE(g_tournament.on);
  g_select = Select{};
  g_select.first = true;
  g_state = TRKSEL;
  SelectInput in{};
  in.wheel4 = 1;
  in.shifter = true;
  EXPECT_EQ(track_select_frame(in), -1);
  EXPECT_EQ(g_select.track, 2) << "the wheel does not choose";
  EXPECT_EQ(g_timer_duration, 5000) << "a Quick tournament's track panel";
  EXPECT_EQ(g_select.drones, 0);
  EXPECT_EQ(g_select.catch_up, 0);
  // The lock comes a second in without the gas; alone, the car select follows.
  int32_t t = -1;
  for (in.now = 20; in.now < 4000 && t < 0; in.now += 20)
    t = track_select_frame(in);
  ASSERT_EQ(t, 2);
  ASSERT_EQ(g_state, CARSEL);
  const int32_t start = in.now;
  for (; in.now < start + 320; in.now += 20)
    car_select_frame(in);
  EXPECT_FALSE(g_select.chosen) << "not before 334 ms";
  for (; in.now < start + 400; in.now += 20)
    car_select_frame(in);
  EXPECT_TRUE(g_select.chosen);
  EXPECT_EQ(g_select.shown, 6);
  EXPECT_EQ(g_select.car, 2);
  EXPECT_EQ(g_select.flags & (SLOT_D | SLOT_X | SLOT_K), 0);
  car_select_frame(in);
  EXPECT_TRUE(g_select.locked) << "the forced shifter confirms at once";
  EXPECT_EQ(g_select.transmission, 0) << "manual with the Shifter option on";

  // Without a track of its own the start message's is taken.
  gTourney.track = -1;
  g_tourney_start_track = 1;
  g_select = Select{};
  g_select.first = true;
  g_state = TRKSEL;
  in.now = 0;
  track_select_frame(in);
  EXPECT_EQ(g_select.track, 1);
}

// The track select's sounds of the other cabinets choosing this track (their B or T flag) and
// of one track locked by all the others.
class JoinedSounds : public CabKernel
{
protected:
  void SetUp() override
  {
    CabKernel::SetUp();
    CabVecSet(CAB_VEC_FRAME_WAIT, CabFrameByCount);
    InterruptsOn();
    ASSERT_NE(snd_reset(1), -1);
    gsnd_start();
    ASSERT_TRUE(gsnd_link_up());
    CabIntLevelSet(CAB_LEVEL_OFF);
    g_tournament = {};
    g_select = Select{};
    g_select.first = true;
    g_state = TRKSEL;
    Take();
  }
  void TearDown() override
  {
    g_link.live_mask = 0;
    for (LinkSlot& o : g_link_slots)
      o = LinkSlot{};
    CabKernel::TearDown();
  }
  static std::vector<uint16_t> Take()
  {
    const SndState* s = snd_state();
    std::vector<uint16_t> w;
    for (uint8_t i = s_read; i != s->tx_write; i = uint8_t((i + 1) & (SND_RING - 1)))
      if (s->tx[i] >= 0x80C2 && s->tx[i] <= 0x80DF)
        w.push_back(s->tx[i]);
    s_read = s->tx_write;
    return w;
  }
  static void Other(uint32_t slot, uint8_t track, uint8_t flags)
  {
    g_link.live_mask |= 1u << slot;
    g_link_slots[slot].track = track;
    g_link_slots[slot].flags = flags;
  }
  static inline uint8_t s_read = 0;
};

TEST_F(JoinedSounds, EachCabinetMoreOrFewerOnTheTrackIsHeardAndALockedTrackAnnounced)
{
  SelectInput in{};
  in.wheel4 = 1;
  track_select_frame(in); // the first frame resets the link's records
  Take();
  // Two others on track 1 (one choosing, one locked), one on track 2: 0x80C3 and 0x80C4.
  Other(3, 1, SLOT_B);
  Other(5, 1, SLOT_T);
  Other(6, 2, SLOT_B);
  in.now = 20;
  track_select_frame(in);
  EXPECT_EQ(Take(), (std::vector<uint16_t>{0x80C3, 0x80C4}));
  // One leaves it: 0x80D1 - 2.
  Other(3, 2, SLOT_B);
  in.now = 40;
  track_select_frame(in);
  EXPECT_EQ(Take(), (std::vector<uint16_t>{0x80CF}));
  // Five seconds in: the only cabinet that locked a track locked track 1 (0x80DC + 1).
  in.now = 5000;
  in.edge = 0;
  g_timer_duration = 16000;
  track_select_frame(in);
  EXPECT_EQ(Take(), (std::vector<uint16_t>{0x80DD}));
  // Another locks track 2: no one track, no announcement.
  Other(6, 2, SLOT_T);
  in.now = 10000;
  track_select_frame(in);
  EXPECT_EQ(Take(), (std::vector<uint16_t>{}));
}
} // namespace
