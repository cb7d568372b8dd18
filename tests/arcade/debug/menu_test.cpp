// menu_test.cpp -- the developers' menus: opening, stepping with wrap, entering and leaving
// sub-menus, back at the root, bad menus, the switch bits kept from the game; the race
// game's tree walked by its labels; the maxpath editor's set operations, its modes and
// weights; fly mode carrying the car.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "cabinet/debug/dedit.h"
#include "cabinet/debug/dfly.h"
#include "cabinet/debug/dmenu.h"
#include "cabinet/debug/dtree.h"
#include "cabinet/game/game.h"
#include "cabinet/sim/car.h"
#include "cabinet/sim/maxpath.h"
#include "cabinet/sim/recover.h"
#include "cabinet/video/cab_font.h"
#include "cabinet/video/txt.h"

namespace
{
using namespace game;

std::string Row(int row)
{
  std::string s;
  for (int c = 0; c < TXT_COLUMNS; c++)
  {
    const int glyph = txt_cell(c, row) & 0x3FF;
    s += glyph == 0 || !txt_shown(c, row) ? ' ' : char(glyph - CAB_GLYPH_CHAR_OFFSET);
  }
  return s.substr(0, s.find_last_not_of(' ') + 1);
}

// One frame with `buttons` and `debug` held (edges from the last frame's).
void Frame(uint32_t buttons, uint32_t debug, const MenuEntry* root)
{
  g_buttons.edge = buttons & ~g_buttons.level;
  g_buttons.trail = g_buttons.level & ~buttons;
  g_buttons.level = buttons;
  g_debug.edge = debug & ~g_debug.level;
  g_debug.trail = g_debug.level & ~debug;
  g_debug.level = debug;
  menu_step(1, root);
}

// A press of `buttons` with the menu switch held: one frame down, one up.
void Press(uint32_t buttons, const MenuEntry* root)
{
  Frame(buttons, MENU_HOLD, root);
  Frame(0, MENU_HOLD, root);
}

std::vector<std::string> s_calls;
void Header(int32_t mode)
{
  s_calls.push_back("header " + std::to_string(mode));
}
void Alpha(int32_t mode)
{
  s_calls.push_back("alpha " + std::to_string(mode));
}
void Beta(int32_t mode)
{
  s_calls.push_back("beta " + std::to_string(mode));
}

const MenuEntry EMPTY[] = {{"Empty", nullptr, nullptr, nullptr},
                           {nullptr, nullptr, nullptr, nullptr}};
const MenuEntry SUB[] = {{"Sub", nullptr, Header, nullptr},
                         {"Beta", "beta help", Beta, nullptr},
                         {nullptr, nullptr, nullptr, nullptr}};
const MenuEntry ROOT[] = {{"Root", nullptr, nullptr, nullptr},
                          {"Alpha", "alpha help", Alpha, nullptr},
                          {"Into", "into help", nullptr, SUB},
                          {"Bad", "bad help", nullptr, EMPTY},
                          {nullptr, nullptr, nullptr, nullptr}};

class Menus : public ::testing::Test
{
protected:
  void SetUp() override
  {
    txt_clear();
    g_buttons = g_debug = Switches{};
    menu_step(0, ROOT);
    s_calls.clear();
  }
  static void Open(const MenuEntry* root = ROOT)
  {
    Frame(0, MENU_HOLD, root);
    Frame(0, MENU_HOLD | MENU_OPEN, root);
    Frame(0, MENU_HOLD, root);
  }
};

TEST_F(Menus, OpenOnlyWithTheSwitchHeldAndStepWithWrap)
{
  Frame(0, MENU_OPEN, ROOT);
  EXPECT_FALSE(g_menu.open) << "the open press alone";
  Frame(0, 0, ROOT);
  Open();
  ASSERT_TRUE(g_menu.open);
  EXPECT_EQ(Row(MENU_TITLE_ROW), "  Root");
  // Labels from column 2, each a column after the previous one's end.
  EXPECT_EQ(Row(MENU_LABEL_ROW), "  Alpha Into Bad");
  EXPECT_EQ(Row(MENU_HELP_ROW), "  alpha help");
  const struct
  {
    uint32_t button;
    int32_t selected;
  } steps[] = {{MENU_PREV, 3}, {MENU_NEXT, 1}, {MENU_NEXT, 2}, {MENU_NEXT, 3}, {MENU_NEXT, 1}};
  for (const auto& s : steps)
  {
    Press(s.button, ROOT);
    EXPECT_EQ(g_menu.selected, s.selected) << s.button;
  }
  // Letting the menu switch go closes the menus and their rows.
  Frame(0, 0, ROOT);
  EXPECT_FALSE(g_menu.open);
  EXPECT_EQ(Row(MENU_TITLE_ROW), "");
  EXPECT_EQ(Row(MENU_LABEL_ROW), "");
}

TEST_F(Menus, ChooseEntersAndBackLeavesAtTheRootBackRunsTheSelectedAction)
{
  Open();
  // Back at the root runs the selected entry's action; so does choosing it.
  Press(MENU_BACK & 0xFF, ROOT);
  Press(0x40000, ROOT); // the other choose bit
  EXPECT_EQ(s_calls, (std::vector<std::string>{"alpha 0", "alpha 0"}));
  s_calls.clear();
  Press(MENU_NEXT, ROOT);
  Press(0x2, ROOT);
  EXPECT_EQ(Row(MENU_TITLE_ROW), "  Sub");
  EXPECT_EQ(g_menu.depth, 1);
  ASSERT_FALSE(s_calls.empty());
  EXPECT_EQ(s_calls[0], "header 0") << "the header is told of the entry first";
  EXPECT_EQ(s_calls.back(), "header 2") << "and called every frame";
  Press(0x2, ROOT);
  EXPECT_NE(std::find(s_calls.begin(), s_calls.end(), "beta 0"), s_calls.end());
  // Back returns to the parent with its entry still selected.
  Press(0x200000, ROOT);
  EXPECT_EQ(g_menu.depth, 0);
  EXPECT_EQ(Row(MENU_TITLE_ROW), "  Root");
  EXPECT_EQ(g_menu.selected, 2);
}

TEST_F(Menus, TheBitsTheMenusUseAreKeptFromTheGame)
{
  Open();
  Frame(MENU_NEXT | 0x10, MENU_HOLD, ROOT);
  EXPECT_EQ(g_buttons.edge, 0x10u) << "TRACK1 is not the menus'";
  EXPECT_EQ(g_buttons.level, MENU_NEXT | 0x10) << "levels stay, so no press is made up later";
}

TEST_F(Menus, BadMenusCloseWithTheirMessage)
{
  Open(EMPTY);
  EXPECT_FALSE(g_menu.open);
  EXPECT_EQ(Row(MENU_TITLE_ROW), "  Bad menu data!  No biscuit!");
  Frame(0, 0, ROOT);
  Open();
  Press(MENU_PREV, ROOT);
  Press(0x2, ROOT);
  EXPECT_FALSE(g_menu.open);
  EXPECT_EQ(Row(MENU_TITLE_ROW), "  Bad menu data!");
}

// ---- the game's tree ----

alignas(8) uint8_t s_area[sim::MP_AREA_BYTES];

sim::MpSet& Set(int k)
{
  return *reinterpret_cast<sim::MpSet*>(s_area + k * sim::MP_SET_BYTES);
}

// Set k with `n` points 20 ft apart along x at height 3, speed 50 + i, hint 0.
void Fill(int k, int32_t n)
{
  sim::MpSet& s = Set(k);
  std::memset(&s, 0, sizeof s);
  s.h.count = n;
  s.h.active = 1;
  s.h.loop_start = 0;
  s.h.loop_end = int16_t(n - 1);
  s.h.loop_length = int16_t(n);
  for (int32_t i = 0; i < n; i++)
    s.p[i] = sim::MpPoint{float(i) * 20, 0, 3, float(50 + i), 0, {-1, -1}};
}

class Tree : public Menus
{
protected:
  void SetUp() override
  {
    Menus::SetUp();
    dtree_start();
    g_state = PLAYGAME;
    std::memset(s_area, 0, sizeof s_area);
    Fill(0, 100);
    sim::mp_attach(sim::g_mp, s_area, sim::MP_AREA_BYTES);
  }
  // Selects the entry labelled `label` on the current menu and chooses it.
  static void Choose(const std::string& label)
  {
    for (int k = 0; k < MENU_ENTRIES && g_menu.menu[g_menu.selected].label != label; k++)
      Press(MENU_NEXT, g_main_menu);
    ASSERT_EQ(g_menu.menu[g_menu.selected].label, label);
    Press(0x2, g_main_menu);
  }
};

TEST_F(Tree, TheEditorIsReachedByItsLabelsAndItsPageFollowsTheCursor)
{
  Open(g_main_menu);
  EXPECT_EQ(Row(MENU_LABEL_ROW), "  Check points Path points Max Path");
  Choose("Max Path");
  EXPECT_EQ(Row(MENU_TITLE_ROW), "  Max Path menu");
  EXPECT_EQ(Row(15), "  Current set=0   Num points=100");
  EXPECT_EQ(Row(16).substr(0, 30), "   0 (    0.0    -3.0     0.0)");
  Choose("Edit_path");
  EXPECT_EQ(Row(MENU_LABEL_ROW), "  Fwrd Bkwd Curv Line Move MrkA MrkB Copy Ins Del Cancl More");
  Choose("Fwrd");
  Press(0x2, g_main_menu);
  EXPECT_EQ(g_editor.point, 2);
  EXPECT_EQ(Row(15), "  Editing set: 0     Priority: 0");
  EXPECT_EQ(Row(21), "  Current point/speed/hint  = 0002   52.00  Within width");
  Choose("MrkB");
  Choose("More");
  EXPECT_EQ(Row(MENU_TITLE_ROW), "  Edit hint data menu / Select mpath set");
  Choose("Hints");
  Choose("Multi");
  Choose("Stay_on");
  for (int i = 0; i <= 2; i++)
    EXPECT_EQ(Set(0).p[i].hint, sim::HINT_STAY_ON) << i;
  EXPECT_EQ(Set(0).p[3].hint, sim::HINT_WITHIN_WIDTH);
  EXPECT_EQ(Row(17), "  Current hint: Stay on maxpath");
}

TEST_F(Tree, OutsideARaceTheSetsAreLeftAlone)
{
  // After a race the arena holds the next load over the sets: none is shown or edited.
  g_state = ATTRACT;
  Open(g_main_menu);
  Choose("Max Path");
  EXPECT_EQ(Row(15), "  No maxpath data");
  Choose("Edit_path");
  Choose("More");
  Choose("Priority");
  Choose("Inc_Priority");
  EXPECT_EQ(Row(EDIT_MESSAGE_ROW), "  No maxpath data");
  EXPECT_EQ(Set(0).h.priority, 0);
}

TEST_F(Tree, SetsAreDeactivatedActivatedAndPrioritisedWithTheirMessages)
{
  Fill(3, 10);
  sim::mp_attach(sim::g_mp, s_area, sim::MP_AREA_BYTES);
  Open(g_main_menu);
  Choose("Max Path");
  Choose("Edit_path");
  Choose("More");
  Choose("De-act");
  EXPECT_EQ(Row(EDIT_MESSAGE_ROW), "  Can't De-activate set 0");
  Choose("MP_set");
  Choose("Set 3");
  EXPECT_EQ(g_editor.set, 3);
  Press(MENU_BACK & 0xFF, g_main_menu);
  Choose("De-act");
  EXPECT_EQ(Row(EDIT_MESSAGE_ROW), "  Set 3 De-activated");
  EXPECT_EQ(Set(3).h.active, 0);
  EXPECT_EQ(g_editor.set, 0) << "back on the base set";
  Choose("Activ");
  Choose("Set 2");
  EXPECT_EQ(Row(EDIT_MESSAGE_ROW), "  Set 2 not valid");
  Choose("Set 3");
  EXPECT_EQ(Row(EDIT_MESSAGE_ROW), "  Set 3 activated");
  EXPECT_EQ(Set(3).h.active, 1);
  Press(MENU_BACK & 0xFF, g_main_menu);
  Choose("Priority");
  Choose("Dec_Priority");
  EXPECT_EQ(Set(0).h.priority, 10) << "below 0 comes 10";
}

// ---- the editor's operations ----

TEST(Editor, RangesAreTakenInOrderAndRefusedOutsideTheSet)
{
  const struct
  {
    const char* what;
    int32_t a, b, at;
    bool ok;
    int32_t count;
    int32_t moved_from; // the old index now at `check`, -1 no check
    int32_t check;
  } cases[] = {
      {"del 10..12", 10, 12, 0, true, 97, 13, 10},
      {"del 12..10", 12, 10, 0, true, 97, 13, 10},
      {"del to the last", 95, 99, 0, true, 95, 94, 94},
      {"del past the end", 98, 100, 0, false, 100, 98, 98},
      {"del below 0", -1, 3, 0, false, 100, 0, 0},
      {"ins 5..6 at 20", 6, 5, 20, true, 102, 5, 20},
      {"ins at the end", 0, 1, 100, true, 102, 1, 101},
      {"ins past the end", 0, 1, 101, false, 100, 0, 0},
      {"ins of itself", 10, 14, 12, true, 105, 11, 13},
      {"copy 0..2 at 50", 2, 0, 50, true, 100, 1, 51},
      {"copy past the end", 0, 9, 95, true, 105, 9, 104},
  };
  for (const auto& c : cases)
  {
    Fill(0, 100);
    sim::MpSet& s = Set(0);
    const std::string w = c.what;
    const bool ok = w.rfind("del", 0) == 0   ? edit_delete(s, c.a, c.b)
                    : w.rfind("ins", 0) == 0 ? edit_insert(s, c.a, c.b, c.at)
                                             : edit_copy(s, c.a, c.b, c.at);
    EXPECT_EQ(ok, c.ok) << c.what;
    EXPECT_EQ(s.h.count, c.count) << c.what;
    EXPECT_EQ(s.p[c.check].x, float(c.moved_from) * 20) << c.what;
  }
  // Inserting a range into itself keeps the points before and after it in order.
  Fill(0, 100);
  ASSERT_TRUE(edit_insert(Set(0), 10, 14, 12));
  const float want[] = {10, 11, 10, 11, 12, 13, 14, 12, 13, 14, 15};
  for (int i = 0; i < 11; i++)
    EXPECT_EQ(Set(0).p[10 + i].x, want[i] * 20) << i;
  // No room: a full set takes no insert.
  Fill(0, sim::MP_MAX_POINTS);
  EXPECT_FALSE(edit_insert(Set(0), 0, 0, 5));
  EXPECT_FALSE(edit_copy(Set(0), 0, 9, sim::MP_MAX_POINTS - 5));
}

TEST(Editor, LineLoopHintsAndPriority)
{
  Fill(0, 100);
  sim::MpSet& s = Set(0);
  s.p[8].y = 40;
  s.p[3].z = 9;
  // Markers next to each other: nothing between them.
  const sim::MpSet before = s;
  EXPECT_TRUE(edit_line(s, 5, 6));
  EXPECT_EQ(std::memcmp(&before, &s, sizeof s), 0);
  EXPECT_TRUE(edit_line(s, 8, 0));
  EXPECT_FLOAT_EQ(s.p[2].y, 10);
  EXPECT_FLOAT_EQ(s.p[2].x, 40);
  EXPECT_EQ(s.p[3].z, 9) << "z kept";
  EXPECT_FALSE(edit_line(s, 90, 100));
  EXPECT_TRUE(edit_loop(s, 40, 10));
  EXPECT_EQ(s.h.loop_start, 10);
  EXPECT_EQ(s.h.loop_end, 40);
  EXPECT_EQ(s.h.loop_length, 31);
  EXPECT_TRUE(edit_hint_range(s, 7, 4, sim::HINT_EASE_ON));
  EXPECT_EQ(s.p[4].hint, sim::HINT_EASE_ON);
  EXPECT_EQ(s.p[8].hint, 0);
  EXPECT_FALSE(edit_hint_range(s, 7, 100, sim::HINT_GET_ON));
  EXPECT_EQ(s.p[99].hint, 0);
  const struct
  {
    int from, step, to;
  } prio[] = {{0, -1, 10}, {10, 1, 0}, {4, 1, 5}, {4, -1, 3}};
  for (const auto& p : prio)
  {
    s.h.priority = uint8_t(p.from);
    edit_priority(s, p.step);
    EXPECT_EQ(s.h.priority, p.to) << p.from << " " << p.step;
  }
}

TEST(Editor, MoveShiftsTheMarkedPointsAcrossThePathAndCancelPutsThemBack)
{
  Fill(0, 100);
  sim::MpSet& s = Set(0);
  static MpEditor e;
  e = MpEditor{};
  e.mark_a = 30;
  e.mark_b = 20;
  ASSERT_TRUE(edit_mode_toggle(e, s, EDIT_MOVE));
  EXPECT_FALSE(edit_mode_toggle(e, s, EDIT_CURVE)) << "one mode at a time";
  // Half a second of a quarter of the gas: 400 x 0.5 x 0.25 = 50 ft across the path (+y).
  edit_mode_frame(e, s, 0.5f, 1024, 0, 0, 0);
  EXPECT_FLOAT_EQ(s.p[20].y, 50);
  EXPECT_FLOAT_EQ(s.p[30].y, 50);
  EXPECT_EQ(s.p[31].y, 0);
  // Full gas is tripled, and the gear multiplies it.
  edit_mode_frame(e, s, 0.1f, 4095, 0, 0, 2);
  EXPECT_NEAR(s.p[25].y, 50 + 400 * 0.1 * 4095 / 4096.0 * 3 * 2, 1e-2);
  edit_cancel(e, s);
  EXPECT_EQ(e.mode, EDIT_NONE);
  EXPECT_EQ(s.p[25].y, 0);
  // A curve leaves its ends and lifts its middle the most.
  ASSERT_TRUE(edit_mode_toggle(e, s, EDIT_CURVE));
  edit_mode_frame(e, s, 0.5f, 1024, 0, 0, 0);
  EXPECT_NEAR(s.p[20].y, 0, 1e-3);
  EXPECT_NEAR(s.p[30].y, 0, 1e-3);
  EXPECT_FLOAT_EQ(s.p[25].y, 50);
  EXPECT_GT(s.p[25].y, s.p[22].y);
  ASSERT_TRUE(edit_mode_toggle(e, s, EDIT_CURVE));
  EXPECT_EQ(e.mode, EDIT_NONE);
  EXPECT_FLOAT_EQ(s.p[25].y, 50) << "leaving keeps the change";
}

TEST(Editor, WeightEdits)
{
  const struct
  {
    int how, dir;
    float want;
  } cases[] = {{0, 1, 2.5f}, {0, -1, 0.5f}, {1, 1, 1.6f}, {1, 0, 1.5f}, {2, 1, 0}, {3, -1, 1}};
  for (const auto& c : cases)
  {
    sim::DroneWeights w{1, 1, 1.5f, 1, 1, 1};
    edit_weight(w, 2, c.how, c.dir);
    EXPECT_FLOAT_EQ(w.speed, c.want) << c.how << " " << c.dir;
    EXPECT_EQ(w.distance, 1) << "only the weight selected";
  }
}

// ---- fly mode ----

TEST(Fly, TheCarIsCarriedAlongItsHeadingAndPutBackOnTheRoadWhenLeft)
{
  txt_clear();
  static sim::Car car;
  car = sim::Car{};
  for (int i = 0; i < 3; i++)
    car.g.orient[i][i] = 1;
  car.pos[0] = 100; // the engine's z
  car.pos[1] = 10;  // x
  car.pos[2] = -5;  // -y
  car.rec.state = sim::RESET_NONE;
  fly_step(0, car, 1000, 0, 0, 0, 0);
  EXPECT_EQ(Row(FLY_ROW), "                            FLY MODE");
  EXPECT_EQ(car.rec.state, 0);
  EXPECT_FLOAT_EQ(g_fly.pos[1], 5);
  // 100 ms of half gas: 400 x 0.1 x 0.5 = 20 ft ahead (the simulation's x), shifter 1 up 1 ft.
  fly_step(2, car, 1100, 0, 2048, 0, 0x100);
  EXPECT_FLOAT_EQ(car.pos[0], 120);
  EXPECT_FLOAT_EQ(car.pos[2], -6);
  // The wheel within 4 of the centre does not turn; past it, the heading turns right.
  fly_step(2, car, 1200, 4, 0, 0, 0);
  EXPECT_FLOAT_EQ(car.g.orient[0][0], 1);
  fly_step(2, car, 1300, 2048, 0, 0, 0);
  EXPECT_NEAR(car.g.orient[1][0], std::sin(0.1 * 6.283 * 0.5), 1e-4);
  // The brake backs it (past level 8 only).
  const float x = car.pos[0];
  fly_step(2, car, 1400, 0, 0, 8, 0);
  EXPECT_FLOAT_EQ(car.pos[0], x);
  fly_step(5, car, 1500, 0, 0, 0, 0);
  EXPECT_EQ(Row(FLY_ROW), "");
  EXPECT_EQ(car.rec.state, sim::RESET_REQUESTED);
  EXPECT_FALSE(g_fly.on);
  EXPECT_FLOAT_EQ(car.pos[0], x) << "left where it flew";
}
} // namespace
