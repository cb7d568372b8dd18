// buttons_test.cpp -- the 3D menu buttons and the main menu over the generated menu set: the
// cursor's speed rule, the plates' turn and first-frame snap, the labels' look by angle; the
// main menu's kit (instances, decorations, rows closing up, freeing), its offers by players and
// unlock, the cursor's steps, its choices and the return path.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "car/core/clock.h"
#include "car/core/input.h"
#include "car/core/inst.h"
#include "car/core/mode.h"
#include "car/core/model.h"
#include "car/core/race.h"
#include "car/core/res.h"
#include "car/core/view.h"
#include "car/frontend/buttons.h"
#include "car/frontend/mainmenu.h"
#include "car/frontend/screens.h"
#include "car/probe/standins/standins.h"
#include "car/visuals/sprite.h"
#include "tests/car/frontend/menu_set.h"
#include "tests/support/car/port_disc.h"
#include "tools/mkkeshdata/kesh_content.h"

namespace
{
constexpr float DT = 1.0f / 60.0f;
constexpr float REST = 0.17453292f;

TEST(ButtonKit, TheCursorStartsAtSixTimesItsDistanceWithinItsLimitsAndKeepsItToTheEnd)
{
  struct Case
  {
    float distance, k;
    float speed; // on the first frame of the move
  };
  const Case cases[] = {
      {100.0f, 1.0f, 540.0f}, // 600, limited
      {20.0f, 1.0f, 180.0f},  // 120, raised
      {60.0f, 1.0f, 360.0f},  {100.0f, 1.03f, 540.0f * 1.03f}, {20.0f, 0.85f, 180.0f * 0.85f},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.distance);
    float speed = 180.0f * c.k, y = 0.0f;
    y = buttons_CursorGlide(y, c.distance, speed, c.k, DT);
    EXPECT_FLOAT_EQ(speed, c.speed);
    EXPECT_NEAR(y, c.speed * DT, 1e-4f);
    int frames = 1;
    while (y != c.distance && frames < 200)
    {
      y = buttons_CursorGlide(y, c.distance, speed, c.k, DT);
      frames++;
      if (y != c.distance)
      {
        EXPECT_FLOAT_EQ(speed, c.speed) << "never lower during the move, frame " << frames;
      }
    }
    EXPECT_EQ(frames, static_cast<int>(std::ceil(c.distance / (c.speed * DT) - 1e-3f)));
    EXPECT_FLOAT_EQ(speed, 180.0f * c.k) << "back to the lowest on arrival";
  }
  // Downwards the same way.
  float speed = 180.0f;
  EXPECT_NEAR(buttons_CursorGlide(100.0f, 0.0f, speed, 1.0f, DT), 91.0f, 1e-4f);
  EXPECT_FLOAT_EQ(speed, 540.0f);
}

TEST(ButtonKit, APlateTurnsHalfACircleInAQuarterSecondAndSnapsOnTheFirstFrame)
{
  // Selected from rest: (pi - rest) / (4 pi) s, 14.2 frames of a 60th.
  float a = REST;
  int frames = 0;
  while (a < BUTTON_PI && frames < 100)
  {
    a = buttons_Turn(a, true, REST, DT, false);
    frames++;
  }
  EXPECT_EQ(a, BUTTON_PI);
  EXPECT_EQ(frames, 15);
  // And back at the same rate, ending on the rest angle.
  frames = 0;
  while (a > REST && frames < 100)
  {
    a = buttons_Turn(a, false, REST, DT, false);
    frames++;
  }
  EXPECT_EQ(a, REST);
  EXPECT_EQ(frames, 15);
  // The first frame snaps either way.
  EXPECT_EQ(buttons_Turn(REST, true, REST, DT, true), BUTTON_PI);
  EXPECT_EQ(buttons_Turn(2.0f, false, REST, DT, true), REST);
  EXPECT_EQ(buttons_Turn(0.0f, false, REST, DT, true), REST) << "below rest comes up to it";
}

TEST(ButtonKit, ALabelHidesEdgeOnFadesNearItAndPulsesFromTheBack)
{
  struct Case
  {
    float degrees;
    bool drawn;
    int alpha, preset;
  };
  const Case cases[] = {{0, true, 255, 1},       {10, true, 255, 1},       {20, true, 255, 1},
                        {20.5f, true, 128, 1},   {40, true, 128, 1},       {40.5f, false, 128, 1},
                        {90, false, 128, 22},    {139.5f, false, 128, 22}, {140, true, 128, 22},
                        {159.5f, true, 128, 22}, {160, true, 255, 22},     {180, true, 255, 22}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.degrees);
    // Away from the edges the angle in radians; at them the constants themselves.
    const float a = c.degrees == 20    ? 0.34906584f
                    : c.degrees == 40  ? 0.6981317f
                    : c.degrees == 140 ? 2.443461f
                    : c.degrees == 160 ? 2.7925267f
                                       : c.degrees * BUTTON_PI / 180.0f;
    const ButtonLabelLook look = buttons_LabelLook(a);
    EXPECT_EQ(look.drawn, c.drawn);
    EXPECT_EQ(look.alpha, c.alpha);
    EXPECT_EQ(look.preset, c.preset);
  }
}

std::string PictureOn(const MenuButton3D& r)
{
  if (r.instance < 0)
    return "";
  const PictureRecord* p = g_instances[r.instance].lodPicture[0].get();
  return p ? std::string(p->name, strnlen(p->name, RES_NAME_SIZE)) : "";
}

class MainMenu : public ::testing::Test
{
protected:
  static void SetUpTestSuite() { menu_set::StartDisc(); }
  void SetUp() override
  {
    menu_set::Load();
    g_gameMode = g_gameModeNext = MODE_MAINMENU;
    g_gameModeMark = MODE_STARTUP;
    g_numPlayers = 1;
    g_numViews = 1;
    g_frameSeconds = DT;
    standins::ProfileGameType() = 0;
    standins::TrackUnlocked() = false;
    input_ClearMasks();
  }
  void TearDown() override
  {
    if (MainMenuBuilt)
    {
      g_menuPressed = BTN_TRIANGLE;
      mainmenu_Run();
    }
    res_UnloadAll();
    g_numPlayers = 1;
  }
  // One frame with these buttons newly pressed.
  static void Frame(uint32_t pressed = 0)
  {
    g_menuPressed = pressed;
    mainmenu_Run();
    g_menuPressed = 0;
  }
};

TEST_F(MainMenu, TheFirstFrameBuildsEveryRecordAndPlacesEachAtItsTarget)
{
  g_menuPressed = BTN_CROSS; // the press that opened the screen
  mainmenu_Run();
  EXPECT_EQ(MainMenuBuilt, 1);
  EXPECT_EQ(g_gameModeNext, MODE_MAINMENU) << "the opening press is not seen again";
  ASSERT_EQ(MainMenuKit.live, 1);
  EXPECT_EQ(MainMenuKit.firstFrame, 0);
  for (int i = 0; i < MAINMENU_RECORDS; i++)
  {
    SCOPED_TRACE(i);
    const MenuButton3D& r = MainMenuButtons[i];
    ASSERT_GE(r.instance, 0);
    const bool plate = r.model < 2;
    EXPECT_EQ(g_instances[r.instance].flags & BUTTON_PLATE_FLAGS, plate ? BUTTON_PLATE_FLAGS : 0u);
    EXPECT_EQ(g_instances[r.instance].transform.get(), &MainMenuButtons[i].xf);
  }
  // Entry 0 already shows its back; the others rest; rows 40 apart from 100 at depth 300.
  EXPECT_EQ(MainMenuButtons[0].angle, BUTTON_PI);
  EXPECT_EQ(PictureOn(MainMenuButtons[0]), "BUTTON_SELECT");
  for (int i = 1; i < 5; i++)
  {
    EXPECT_EQ(MainMenuButtons[i].angle, REST) << i;
    EXPECT_EQ(PictureOn(MainMenuButtons[i]), "BUTTON") << i;
    EXPECT_EQ(MainMenuButtons[i].xf.position.y, 100.0f - 40.0f * static_cast<float>(i)) << i;
    EXPECT_EQ(MainMenuButtons[i].xf.position.z, 300.0f) << i;
  }
  // The cursor beside the row, nearer the viewer, its height by the depths' ratio.
  const MenuButton3D& c = MainMenuButtons[7];
  EXPECT_FLOAT_EQ(c.xf.position.x, -80.0f);
  EXPECT_FLOAT_EQ(c.xf.position.y, 100.0f * 225.0f / 300.0f);
  EXPECT_FLOAT_EQ(c.xf.position.z, 225.0f);
  EXPECT_EQ(PictureOn(c), "CURSOR");
  // The decorations: signs at half size turned to face the viewer, the header plate.
  struct Fixed
  {
    int record;
    Vec3 pos;
    float scale;
    const char* picture;
  };
  const Fixed fixed[] = {{8, {75.1f, 55.2f, 100}, 0.5f, "A1"},
                         {9, {87.1f, 55.2f, 100}, 1.0f, ""},
                         {10, {-75.1f, 55.2f, 100}, 0.5f, "B1"},
                         {11, {-87.1f, 55.2f, 100}, 1.0f, ""},
                         {12, {0, 115, 200}, 1.0f, "BUTTON"}};
  for (const Fixed& f : fixed)
  {
    SCOPED_TRACE(f.record);
    const Transform& t = MainMenuButtons[f.record].xf;
    EXPECT_FLOAT_EQ(t.position.x, f.pos.x);
    EXPECT_FLOAT_EQ(t.position.y, f.pos.y);
    EXPECT_FLOAT_EQ(t.position.z, f.pos.z);
    // Each row keeps its length: a turn, then the scale.
    for (int row = 0; row < 3; row++)
    {
      const float len = std::sqrt(t.orientation.at(row, 0) * t.orientation.at(row, 0) +
                                  t.orientation.at(row, 1) * t.orientation.at(row, 1) +
                                  t.orientation.at(row, 2) * t.orientation.at(row, 2));
      EXPECT_NEAR(len, f.scale, 1e-5f) << row;
    }
    EXPECT_EQ(PictureOn(MainMenuButtons[f.record]), f.picture);
  }
}

TEST_F(MainMenu, TheOffersFollowThePlayersAndTheUnlockAndTheCursorSkipsTheRest)
{
  struct Case
  {
    int players;
    bool unlocked;
    std::vector<int> down; // entries from 0 on, DOWN each frame, until 0 again
  };
  const Case cases[] = {{1, false, {0, 1, 2, 3, 4, 0}},
                        {1, true, {0, 1, 2, 3, 4, 5, 0}},
                        {2, false, {0, 1, 4, 6, 0}},
                        {2, true, {0, 1, 4, 6, 0}},
                        {4, false, {0, 1, 4, 6, 0}}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.players * 10 + c.unlocked);
    g_numPlayers = static_cast<int8_t>(c.players);
    standins::TrackUnlocked() = c.unlocked;
    Frame();
    std::vector<int> seen = {MainMenuEntry};
    for (size_t k = 1; k < c.down.size(); k++)
    {
      Frame(BTN_DOWN);
      seen.push_back(MainMenuEntry);
    }
    EXPECT_EQ(seen, c.down);
    // UP from 0 wraps to the last offered one.
    Frame(BTN_UP);
    EXPECT_EQ(MainMenuEntry, c.down[c.down.size() - 2]);
    Frame(BTN_TRIANGLE);
    EXPECT_EQ(MainMenuBuilt, 0);
  }
}

TEST_F(MainMenu, AHiddenRowFreesItsPlaceAndTheRowsBelowSlideUp)
{
  standins::TrackUnlocked() = true;
  Frame();
  EXPECT_FLOAT_EQ(MainMenuButtons[6].xf.position.y, 100.0f - 40.0f * 6);
  // The unlock is gone: entry 5 hides and entry 6 (hidden too) takes no place; with two players
  // entries 2, 3 and 5 hide and entry 4 slides from row 4 to row 2 at 180 a second.
  g_numPlayers = 2;
  standins::TrackUnlocked() = false;
  Frame();
  EXPECT_NEAR(MainMenuButtons[4].xf.position.y, -60.0f + 3.0f, 1e-4f);
  int frames = 1;
  while (MainMenuButtons[4].xf.position.y < 20.0f && frames < 100)
  {
    Frame();
    frames++;
  }
  EXPECT_EQ(frames, 27) << "80 units at 3 a frame";
  EXPECT_EQ(MainMenuButtons[4].xf.position.y, 20.0f);
  const uint32_t hidden = 0x80000000u; // in every view
  EXPECT_NE(g_instances[MainMenuButtons[2].instance].flags & hidden, 0u);
  EXPECT_EQ(g_instances[MainMenuButtons[4].instance].flags & hidden, 0u);
}

TEST_F(MainMenu, AStoredGameTypeIsTheStartUnlessItIsNotOffered)
{
  struct Case
  {
    int stored, players, start;
  };
  const Case cases[] = {{4, 1, 4}, {1, 2, 1}, {6, 2, 6}, {6, 1, 0}, {7, 1, 0}, {-1, 1, 0}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.stored);
    standins::ProfileGameType() = c.stored;
    g_numPlayers = static_cast<int8_t>(c.players);
    Frame();
    EXPECT_EQ(MainMenuEntry, c.start);
    Frame(BTN_TRIANGLE);
  }
}

TEST_F(MainMenu, ChoicesFreeTheScreenAndRequestTheirModes)
{
  struct Case
  {
    int downs;
    uint32_t press;
    uint32_t mode;
    int gameType;
  };
  const Case cases[] = {{0, BTN_CROSS, MODE_RACESETUP, 0},
                        {3, BTN_CROSS, MODE_SERIES, 3},
                        {4, BTN_CROSS, MODE_RACESETUP, 4},
                        {2, BTN_TRIANGLE, MODE_PROFILES, -1}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.downs);
    g_gameType = -1;
    Frame();
    for (int k = 0; k < c.downs; k++)
      Frame(BTN_DOWN);
    // Confirm before back, back before the directions.
    Frame(c.press | BTN_DOWN | (c.press == BTN_CROSS ? BTN_TRIANGLE : 0));
    EXPECT_EQ(g_gameModeNext, c.mode);
    EXPECT_EQ(g_gameType, c.gameType);
    EXPECT_EQ(MainMenuBuilt, 0);
    EXPECT_EQ(MainMenuKit.live, 0);
    for (const MenuButton3D& r : MainMenuButtons)
      EXPECT_EQ(r.instance, -1);
    EXPECT_FALSE(BgGroup);
    EXPECT_FALSE(BgQuadLabel[0]);
    g_gameModeNext = MODE_MAINMENU;
  }
}

TEST_F(MainMenu, OnTheReturnPathItPassesOnWithoutBuilding)
{
  const struct
  {
    uint32_t mark, next;
  } cases[] = {{MODE_RACESETUP, MODE_RACESETUP},
               {MODE_CARSEL, MODE_RACESETUP},
               {MODE_SERIES, MODE_SERIES},
               {MODE_RACE_REQUESTED, MODE_RACESETUP}};
  for (const auto& c : cases)
  {
    g_gameModeMark = c.mark;
    g_gameModeNext = MODE_MAINMENU;
    Frame();
    EXPECT_EQ(g_gameModeNext, c.next) << c.mark;
    EXPECT_EQ(MainMenuBuilt, 0);
    EXPECT_EQ(MainMenuButtons[0].instance, -1);
  }
  // Marked itself: the mark is cleared and the screen is built.
  g_gameModeMark = MODE_MAINMENU;
  g_gameModeNext = MODE_MAINMENU;
  Frame();
  EXPECT_EQ(g_gameModeMark, MODE_STARTUP);
  EXPECT_EQ(MainMenuBuilt, 1);
}

TEST_F(MainMenu, AFullInstanceTableLeavesRecordsWithoutInstancesAndNothingBreaks)
{
  while (inst_Add(0, nullptr, -1, 0) >= 0)
  {
  }
  Frame();
  for (const MenuButton3D& r : MainMenuButtons)
    EXPECT_EQ(r.instance, -1);
  Frame(BTN_DOWN);
  EXPECT_EQ(MainMenuEntry, 1);
  Frame(BTN_CROSS);
  EXPECT_EQ(g_gameModeNext, MODE_RACESETUP);
}
} // namespace
