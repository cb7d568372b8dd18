// hud_test.cpp -- the race HUD's lifetime and the plates' rules: the split frame by view count,
// no instruments in the coin-mode game types nor any display in the attract demo, building once,
// what freeing keeps, the lap-time state and its count once a frame, the coins' spin, and which
// plates stay for a view count.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "car/core/clock.h"
#include "car/core/flow.h"
#include "car/core/gs.h"
#include "car/core/input.h"
#include "car/core/mode.h"
#include "car/core/race.h"
#include "car/core/view.h"
#include "car/frontend/gameopt.h"
#include "car/sim/cartype.h"
#include "car/sim/racer.h"
#include "car/visuals/hud.h"
#include "car/visuals/sprite.h"

namespace
{
// Builds the HUD for a chosen mode, game type and view count, then checks the node list, the split
// frame and the lap timers it leaves in g_hud. Each test starts from a one-view race with all HUD
// switches on, changes what it needs and only then calls hud_Build, because the build reads those
// globals. Plate behaviour is decided later, when ui_RunCallbacks or a node's own draw function
// runs.
class Hud : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // Both frees come before g_hud is cleared, since they need the node pointers it still holds
    // from an earlier test.
    hud_Free();
    hud_FreeSplitFrame();
    ui_ResetSprites();
    g_hud = {};
    g_gameMode = MODE_RACING;
    g_gameType = 0;
    g_numViews = 1;
    g_numPlayers = 1;
    g_inRaceMenuState = 0;
    for (int p = 0; p < 4; p++)
    {
      g_playerControls[p].car = static_cast<uint8_t>(p);
      g_carRacers[p] = {};
    }
    for (uint8_t& s : g_hudSwitch)
      s = 1;
  }
  void TearDown() override
  {
    hud_Free();
    hud_FreeSplitFrame();
    g_numViews = 1;
  }
  // The built element node drawn with this picture and argument, or none.
  static SpriteNode* Plate(const char* name, uint32_t arg)
  {
    // The custom-drawn marker is compared as a pointer, and it and null names are ruled out before
    // std::string reads the name as text.
    for (SpriteNode* n = g_hud.elements; n; n = n->next)
      if (n->name && n->name != UI_CUSTOM_DRAWN && std::string(n->name) == name &&
          n->callbackArg == arg)
        return n;
    return nullptr;
  }
};

TEST_F(Hud, TheSplitFrameStandsBetweenTwoOrThreeViewsOnly)
{
  struct Case
  {
    int views;
    bool frame;
    int x, y;
  };
  for (const Case& c :
       {Case{1, false, 0, 0}, Case{2, true, 240, 0}, Case{3, true, 160, 112}, Case{4, false, 0, 0}})
  {
    // The fixture's own SetUp runs once per test, so each case repeats it; the view count is set
    // afterwards because SetUp puts it back to 1.
    SetUp();
    g_numViews = static_cast<int16_t>(c.views);
    hud_Build();
    ASSERT_EQ(g_hud.splitFrame != nullptr, c.frame) << c.views;
    EXPECT_NE(g_hud.elements, nullptr) << c.views;
    if (c.frame)
    {
      EXPECT_EQ(g_hud.splitFrame->x, c.x) << c.views;
      EXPECT_EQ(g_hud.splitFrame->y, c.y) << c.views;
    }
    hud_Free();
    hud_FreeSplitFrame();
  }
}

TEST_F(Hud, CoinModesAndTheAttractDemoBuildNoInstruments)
{
  struct Case
  {
    uint32_t mode;
    int type;
    bool elements, frame;
  };
  // Type 5 keeps its instruments while 4 and 6 lose them, so the rule is not a simple range. The
  // last two modes drop the split frame too, despite two views.
  for (const Case& c : {Case{MODE_RACING, 4, false, true}, Case{MODE_RACING, 6, false, true},
                        Case{MODE_RACING, 5, true, true}, Case{MODE_RACING | 0x8, 0, false, false},
                        Case{0x2000000, 0, false, false}})
  {
    SetUp();
    g_gameMode = c.mode;
    g_gameType = c.type;
    g_numViews = 2;
    hud_Build();
    EXPECT_EQ(g_hud.elements != nullptr, c.elements) << c.mode << " " << c.type;
    EXPECT_EQ(g_hud.splitFrame != nullptr, c.frame) << c.mode << " " << c.type;
    // The built flag is set even when no element was made, so it can't be used to tell whether
    // instruments exist.
    EXPECT_TRUE(g_hud.built);
    hud_Free();
    hud_FreeSplitFrame();
  }
}

TEST_F(Hud, BuildingAgainChangesNothingAndFreeingKeepsTheSplitFrame)
{
  g_numViews = 2;
  hud_Build();
  SpriteNode* const elements = g_hud.elements;
  const int nodes = g_spriteNodeCount;
  hud_ShowLapTime(0, 40.0f);
  hud_Build();
  EXPECT_EQ(g_hud.elements, elements);
  EXPECT_EQ(g_spriteNodeCount, nodes);
  EXPECT_FLOAT_EQ(g_hud.lapShowTimer[0], 6.0f) << "a second build reset the lap state";

  SpriteNode* const frame = g_hud.splitFrame;
  hud_Free();
  EXPECT_FALSE(g_hud.built);
  EXPECT_EQ(g_hud.elements, nullptr);
  EXPECT_EQ(g_hud.splitFrame, frame);
  // The one node left is the split frame, so hud_Free has released all the instrument nodes.
  EXPECT_EQ(g_spriteNodeCount, 1);
  hud_FreeSplitFrame();
  EXPECT_EQ(g_hud.splitFrame, nullptr);
  EXPECT_EQ(g_spriteNodeCount, 0);
  hud_Free(); // nothing left to free
  hud_FreeSplitFrame();
}

TEST_F(Hud, EachLapShowsItsOwnTimeForSixSeconds)
{
  hud_Build();
  hud_ShowLapTime(1, 62.5f);
  EXPECT_FLOAT_EQ(g_hud.lapTime[1], 62.5f) << "the first lap is the race time at the line";
  EXPECT_FLOAT_EQ(g_hud.lapShowTimer[1], 6.0f);
  hud_ShowLapTime(1, 120.25f);
  // The argument is the total race time, so the lap is the difference from the previous split:
  // 120.25 - 62.5 = 57.75.
  EXPECT_FLOAT_EQ(g_hud.lapTime[1], 57.75f);
  EXPECT_FLOAT_EQ(g_hud.lastSplit[1], 120.25f);
  EXPECT_FLOAT_EQ(g_hud.lapShowTimer[0], 0.0f);
  // Racer numbers outside the four players are ignored.
  hud_ShowLapTime(-1, 5.0f);
  hud_ShowLapTime(4, 5.0f);
  EXPECT_FLOAT_EQ(g_hud.lapTime[1], 57.75f);
}

TEST_F(Hud, TheCoinsSpinHalfATurnASecondUnlessTheRaceIsHeld)
{
  hud_Build();
  g_frameSeconds = 0.5f;
  hud_Update();
  // Half a turn a second is pi radians a second, so a 0.5 s frame adds pi / 2.
  EXPECT_NEAR(g_hud.coinAngle, 3.1415927f / 2, 1e-5);
  g_inRaceMenuState = 1;
  hud_Update();
  EXPECT_NEAR(g_hud.coinAngle, 3.1415927f / 2, 1e-5);
  // The menu hold is lifted so that only the mode can stop the angle in the last step.
  g_inRaceMenuState = 0;
  g_gameMode = MODE_ATTRACT; // no race running: the driver does nothing
  hud_Update();
  EXPECT_NEAR(g_hud.coinAngle, 3.1415927f / 2, 1e-5);
}

TEST_F(Hud, APlateStaysOnlyForItsViewCountAndView)
{
  struct Case
  {
    const char* name;
    uint32_t arg;
    int views;
    bool kept;
  };
  // In these cases a high digit of 1 stays with one view only and a high digit of 2 needs several.
  // The low digit must then be below the view count: 0x22 goes with two views but stays with
  // three.
  const Case cases[] = {
      {"SPEEDBG", 0x10, 1, true},   {"SPEEDBG", 0x10, 2, false},  {"SPEEDBG2", 0x20, 1, false},
      {"SPEEDBG2", 0x21, 2, true},  {"SPEEDBG2", 0x22, 2, false}, {"SPEEDBG2", 0x23, 4, true},
      {"ELAPSEBG", 0x10, 3, false}, {"ELAPSEBG2", 0x22, 3, true}, {"ELAPSEBG", 1, 1, true},
      {"ELAPSEBG2", 2, 1, false},   {"ELAPSEBG2", 2, 4, true},
  };
  for (const Case& c : cases)
  {
    SetUp();
    g_numViews = static_cast<int16_t>(c.views);
    g_numPlayers = static_cast<int8_t>(c.views);
    hud_Build();
    SpriteNode* node = Plate(c.name, c.arg);
    // Even a plate that will be dropped exists after the build; its callback makes the choice, and
    // dropping it clears the callback and hides the node.
    ASSERT_NE(node, nullptr) << c.name << " " << c.arg;
    ui_RunCallbacks();
    ui_RunCallbacks();
    EXPECT_EQ(node->callback != nullptr, c.kept) << c.name << " " << c.arg << " " << c.views;
    if (!c.kept)
    {
      EXPECT_EQ(node->hidden, 1) << c.name << " " << c.arg;
    }
    hud_Free();
    hud_FreeSplitFrame();
  }
}

TEST_F(Hud, TheLapTimePlateFadesOverItsLastThreeSeconds)
{
  hud_Build();
  SpriteNode* plate = Plate("ELAPSEBG", 0x10);
  ASSERT_NE(plate, nullptr);
  hud_ShowLapTime(0, 30.0f);
  ui_RunCallbacks();
  EXPECT_EQ(plate->hidden, 0);
  EXPECT_EQ(plate->alpha, 192);
  g_hud.lapShowTimer[0] = 1.5f;
  ui_RunCallbacks();
  // Alpha is full at 192 until three seconds remain, then falls in proportion: 1.5 / 3 * 192 = 96.
  EXPECT_EQ(plate->alpha, 96);
  g_hud.lapShowTimer[0] = 0.0f;
  ui_RunCallbacks();
  EXPECT_EQ(plate->hidden, 1);
  // A finished racer's lap time goes at once.
  g_hud.lapShowTimer[0] = 4.0f;
  // With 4 seconds left the plate would still be at full alpha, so the finished flag alone hides
  // it.
  g_carRacers[0].flow.finished = 1;
  ui_RunCallbacks();
  EXPECT_EQ(plate->hidden, 1);
}

TEST_F(Hud, TheLapTimeCountsDownOnceAFrameWhateverTheViewPasses)
{
  g_numViews = 2;
  g_numPlayers = 2;
  hud_Build();
  SpriteNode* plate = Plate("ELAPSEBG2", 0x23);
  ASSERT_NE(plate, nullptr);
  SpriteNode* digits = plate->next; // the lap time's custom-drawn node follows its plates
  ASSERT_NE(digits, nullptr);
  ASSERT_NE(digits->draw, nullptr);
  hud_ShowLapTime(0, 30.0f);
  hud_ShowLapTime(1, 31.0f);
  g_frameSeconds = 0.5f;
  g_frameCounter = 100;
  for (int pass = 0; pass < 2; pass++)
    digits->draw(digits);
  // Two draws within frame 100 take off one 0.5 s step, 6.0 to 5.5, and this single node counts
  // down both racers' timers.
  EXPECT_FLOAT_EQ(g_hud.lapShowTimer[0], 5.5f);
  EXPECT_FLOAT_EQ(g_hud.lapShowTimer[1], 5.5f);
  g_frameCounter = 101;
  digits->draw(digits);
  EXPECT_FLOAT_EQ(g_hud.lapShowTimer[0], 5.0f);
  // Held by the in-race menu, it does not count.
  g_inRaceMenuState = 1;
  // The frame number moves on so that the menu flag, not a repeated frame, is what stops the
  // count.
  g_frameCounter = 102;
  digits->draw(digits);
  EXPECT_FLOAT_EQ(g_hud.lapShowTimer[0], 5.0f);
}

TEST_F(Hud, SetHiddenAnswersTheFlag)
{
  hud_Build();
  SpriteNode* plate = Plate("SPEEDBG", 0x10);
  ASSERT_NE(plate, nullptr);
  // The return value is checked for both settings, so a constant answer would fail.
  EXPECT_EQ(hud_SetHidden(plate, 1), 1);
  EXPECT_EQ(plate->hidden, 1);
  EXPECT_EQ(hud_SetHidden(plate, 0), 0);
  EXPECT_EQ(plate->hidden, 0);
}
} // namespace
