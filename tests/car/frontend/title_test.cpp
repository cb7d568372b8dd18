// title_test.cpp -- the title menu over the generated menu set: the player count against the
// controllers counted up to the first missing port (RIGHT and LEFT cycling, unplugging lowering
// it at once, LEFT and RIGHT off slot 0 doing nothing), the slots offered and the cursor's
// wrap, each slot's mode, the hidden slot once the sequence is seen, the first frame's kit
// (plates scaled and placed, the player-count plate and cursor beside plate 0), the menu music
// and the return path.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "car/core/clock.h"
#include "car/core/input.h"
#include "car/core/inst.h"
#include "car/core/mode.h"
#include "car/core/race.h"
#include "car/core/res.h"
#include "car/core/view.h"
#include "car/frontend/gameopt.h"
#include "car/frontend/screens.h"
#include "car/frontend/title.h"
#include "car/probe/standins/standins.h"
#include "tests/car/frontend/menu_set.h"
#include "tests/support/car/sound_asks.h"

namespace
{
constexpr float DT = 1.0f / 60.0f;
constexpr float K = 1.03f;

class Title : public ::testing::Test
{
protected:
  static void SetUpTestSuite() { menu_set::StartDisc(); }
  void SetUp() override
  {
    menu_set::Load();
    g_gameMode = g_gameModeNext = MODE_TITLE;
    g_gameModeMark = 1;
    g_numPlayers = 1;
    g_numViews = 1;
    g_frameSeconds = DT;
    TitleEntry = 0;
    TitleSequenceSeen = 0;
    OptionValues[OPT_MUSIC_CHOICE] = 18;
    Plug({1, 1, 0, 0});
    input_ClearMasks();
    standins::Calls().clear();
    soundasks::Reset();
  }
  void TearDown() override
  {
    if (TitleBuilt)
    {
      TitleEntry = 0;
      Frame(BTN_CROSS);
    }
    res_UnloadAll();
    g_numPlayers = 1;
    Plug({1, 0, 0, 0});
  }
  static void Plug(std::initializer_list<int> present)
  {
    int p = 0;
    for (int v : present)
      g_padInput[p++].connected = static_cast<int8_t>(v);
  }
  static void Frame(uint32_t pressed = 0)
  {
    g_menuPressed = pressed;
    title_Run();
    g_menuPressed = 0;
  }
  static int Calls(const std::string& call)
  {
    int n = 0;
    for (const std::string& c : standins::Calls())
      n += c == call;
    return n;
  }
};

TEST_F(Title, ThePlayerCountCyclesOverTheControllersUpToTheFirstMissingPort)
{
  struct Case
  {
    std::initializer_list<int> present;
    uint32_t press;
    std::initializer_list<int> counts; // after each press
  };
  const Case cases[] = {
      {{1, 1, 0, 0}, BTN_RIGHT, {2, 1, 2}},    {{1, 1, 0, 0}, BTN_LEFT, {2, 1, 2}},
      {{1, 1, 0, 1}, BTN_RIGHT, {2, 1}}, // port 3 alone does not count
      {{1, 1, 1, 1}, BTN_RIGHT, {2, 3, 4, 1}}, {{1, 1, 1, 1}, BTN_LEFT, {4, 3, 2, 1, 4}},
      {{0, 0, 0, 0}, BTN_RIGHT, {1, 1}},       {{0, 0, 0, 0}, BTN_LEFT, {1, 1}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << "press " << c.press << ", present " << c.present.size());
    Plug(c.present);
    g_numPlayers = 1;
    Frame();
    for (int want : c.counts)
    {
      Frame(c.press);
      EXPECT_EQ(g_numPlayers, want);
    }
  }
  EXPECT_EQ(g_gameModeNext, MODE_TITLE);
}

TEST_F(Title, UnpluggingLowersTheCountAtOnceAndLeftOrRightOffSlotZeroDoNothing)
{
  Plug({1, 1, 1, 0});
  Frame();
  Frame(BTN_RIGHT);
  Frame(BTN_RIGHT);
  ASSERT_EQ(g_numPlayers, 3);
  Plug({1, 0, 1, 0});
  Frame();
  EXPECT_EQ(g_numPlayers, 1);
  EXPECT_EQ(TitleConnected, 1);
  Plug({1, 1, 1, 1});
  Frame(BTN_DOWN);
  ASSERT_EQ(TitleEntry, 1);
  standins::Calls().clear();
  for (uint32_t press : {BTN_RIGHT, BTN_LEFT})
  {
    Frame(press);
    EXPECT_EQ(g_numPlayers, 1);
  }
  EXPECT_TRUE(standins::Calls().empty()) << "not even a sound";
}

TEST_F(Title, TheCursorWrapsOverTheOfferedSlotsAndEachSlotOpensItsScreen)
{
  Frame();
  // Slots 0-4; 5 and 7-9 are never offered, 6 only after the sequence.
  const int down[] = {1, 2, 3, 4, 0};
  for (int want : down)
  {
    Frame(BTN_DOWN);
    EXPECT_EQ(TitleEntry, want);
  }
  Frame(BTN_UP);
  EXPECT_EQ(TitleEntry, 4) << "from 0 up to the last offered";
  TitleSequenceSeen = 1;
  Frame(BTN_DOWN);
  EXPECT_EQ(TitleEntry, 6) << "the hidden slot after slot 4";
  Frame(BTN_DOWN);
  EXPECT_EQ(TitleEntry, 0);
  struct Case
  {
    int slot;
    uint32_t mode;
  };
  const Case cases[] = {{0, MODE_PROFILES}, {1, 0x2000}, {2, 0x200},
                        {3, 0x800},         {4, 0x1000}, {6, MODE_BTNSEQ}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.slot);
    g_gameModeNext = MODE_TITLE;
    Frame();
    TitleEntry = c.slot;
    Frame(BTN_CROSS);
    EXPECT_EQ(g_gameModeNext, c.mode);
    EXPECT_EQ(TitleBuilt, 0);
    EXPECT_EQ(TitleKit.live, 0);
    EXPECT_EQ(BgGroup, nullptr) << "the background is freed";
  }
}

TEST_F(Title, TheFirstFramePlacesThePlatesAndThePlayerCountBesideSlotZero)
{
  Frame(BTN_CROSS); // the press that opened the screen is not seen
  ASSERT_EQ(TitleBuilt, 1);
  EXPECT_EQ(g_gameModeNext, MODE_TITLE);
  EXPECT_EQ(Calls("btnseq_Reset:23"), 1);
  EXPECT_EQ(soundasks::MusicStream(), 19);
  for (int r = 0; r < TITLE_RECORDS; r++)
    EXPECT_GE(TitleButtons[r].instance, 0) << r;
  // Rows from 105 down by 40 k, hidden slots taking none; each plate scaled by k.
  const int rowOf[] = {0, 1, 2, 3, 4};
  for (int slot : rowOf)
  {
    SCOPED_TRACE(slot);
    const MenuButton3D& b = TitleButtons[slot];
    EXPECT_FLOAT_EQ(b.xf.position.y, 105.0f - 40.0f * K * static_cast<float>(slot));
    EXPECT_FLOAT_EQ(b.xf.position.z, 300.0f);
    const float* m = b.xf.orientation.m;
    EXPECT_NEAR(std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]), K, 1e-5f);
  }
  EXPECT_FLOAT_EQ(TitleButtons[0].angle, BUTTON_PI);
  EXPECT_FLOAT_EQ(TitleButtons[1].angle, 0.08726646f);
  // The count plate: plate 0's place moved right 160 k, then 1.02 times as a whole.
  const MenuButton3D& count = TitleButtons[TITLE_COUNT_PLATE];
  EXPECT_FLOAT_EQ(count.angle, BUTTON_PI);
  EXPECT_FLOAT_EQ(count.xf.position.x, 160.0f * K * 1.02f);
  EXPECT_FLOAT_EQ(count.xf.position.y, 105.0f * 1.02f);
  EXPECT_FLOAT_EQ(count.xf.position.z, 300.0f * 1.02f);
  // The row cursor beside slot 0, the count cursor at the current count.
  const MenuButton3D& cursor = TitleButtons[TITLE_CURSOR];
  EXPECT_FLOAT_EQ(cursor.xf.position.x, -60.0f * K);
  EXPECT_FLOAT_EQ(cursor.xf.position.y, 105.0f * 0.75f);
  EXPECT_FLOAT_EQ(cursor.xf.position.z, 225.0f);
  const MenuButton3D& counter = TitleButtons[TITLE_COUNT_CURSOR];
  EXPECT_FLOAT_EQ(counter.xf.position.x, (72.0f + 22.5f) * K);
  EXPECT_FLOAT_EQ(counter.xf.position.y, 105.0f * 0.75f);
  // It glides to the next number with the cursors' speed rule: 22.5 k at 180 k a second.
  Frame(BTN_RIGHT);
  EXPECT_NEAR(counter.xf.position.x, (72.0f + 22.5f) * K + 180.0f * K * DT, 1e-3f);
  for (int f = 0; f < 20; f++)
    Frame();
  EXPECT_FLOAT_EQ(counter.xf.position.x, (72.0f + 45.0f) * K);
}

TEST_F(Title, TheMenuMusicUnlessTheMusicIsOffAndTheReturnPath)
{
  struct Case
  {
    uint32_t mark;
    int choice; // option 14
    bool music;
    uint32_t next;
  };
  const Case cases[] = {
      {MODE_CARSEL, 18, true, MODE_PROFILES},
      {MODE_MAINMENU, 0, true, MODE_PROFILES},
      {MODE_CARSEL, 19, false, MODE_PROFILES},
      {0x40000, 18, false, MODE_PROFILES},
      {0x400000, 18, false, MODE_PROFILES},
      {MODE_TITLE, 18, true, MODE_TITLE},
      {1, 19, false, MODE_TITLE},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.mark << " with option 14 at " << c.choice);
    standins::Calls().clear();
    soundasks::Reset();
    g_gameModeMark = c.mark;
    g_gameModeNext = MODE_TITLE;
    OptionValues[OPT_MUSIC_CHOICE] = static_cast<int8_t>(c.choice);
    Frame();
    EXPECT_EQ(soundasks::MusicStream(), c.music ? 19 : -1);
    EXPECT_EQ(soundasks::MusicFade(1.0f, 0.05f), c.music);
    EXPECT_EQ(g_gameModeNext, c.next);
    EXPECT_EQ(TitleBuilt, c.next == MODE_TITLE);
    if (c.next == MODE_TITLE)
    {
      EXPECT_EQ(g_gameModeMark, 1u);
      Frame(BTN_CROSS);
    }
  }
}
} // namespace
