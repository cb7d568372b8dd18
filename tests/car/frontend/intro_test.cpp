// intro_test.cpp -- the intro over the generated menu set: the movie step once per start-up
// (the port server's tick switched on after it), then the splash page with its pictures, which
// START or CROSS leaves for the title with player 0 alone on port 0 (even on the frame its 30 s
// run out) and its 30 s leave for the attract demo; a later intro shows the page at once; the
// return path passes through without building anything.
#include <gtest/gtest.h>

#include <vector>

#include "car/core/clock.h"
#include "car/core/gs.h"
#include "car/core/input.h"
#include "car/core/mode.h"
#include "car/core/res.h"
#include "car/frontend/intro.h"
#include "car/frontend/logo.h"
#include "car/probe/standins/standins.h"
#include "car/visuals/sprite.h"
#include "port/ps2Helper.h"
#include "port/rpc_ee.h"
#include "tests/car/frontend/menu_set.h"
#include "tests/port/rpc/fake_server.h"
#include "tests/support/car/sound_asks.h"

namespace
{
class Intro : public ::testing::Test
{
protected:
  static void SetUpTestSuite() { menu_set::StartDisc(); }
  void SetUp() override
  {
    menu_set::Load();
    frontend_ResetOnceFlags();
    IntroBuilt = 0;
    IntroGroup = nullptr;
    g_gameMode = g_gameModeNext = MODE_INTRO;
    g_gameModeMark = 1;
    g_frameCounter = 1000;
    for (int n = 0; n < 4; n++)
      g_playerControls[n].port = uint8_t(n);
    standins::Calls().clear();
    fake_server::ClearLog();
  }
  void TearDown() override
  {
    if (IntroGroup)
      ui_DestroyGroup(IntroGroup);
    IntroGroup = nullptr;
    IntroBuilt = 0;
    res_UnloadAll();
  }
  // One frame of the intro with these buttons newly pressed.
  static void Frame(uint32_t pressed = 0)
  {
    g_menuPressed = pressed;
    intro_Run();
    g_frameCounter++;
    g_menuPressed = 0;
  }
  static size_t TickOns() { return fake_server::Commands(RPC_CMD_TICK_ON).size(); }
};

TEST_F(Intro, TheMovieStepComesOncePerStartUpBeforeTheSplashPage)
{
  Frame();
  EXPECT_EQ(IntroMovieCount, 2);
  EXPECT_EQ(TickOns(), 1u) << "the port server's tick goes on after the movie";
  EXPECT_FALSE(IntroBuilt) << "the movie's frame builds nothing else";
  Frame();
  ASSERT_TRUE(IntroGroup);
  EXPECT_STREQ(IntroGroup->name, "KESH_SPLASH_A");
  ASSERT_TRUE(IntroGroup->picture);
  ASSERT_TRUE(IntroGroup->next);
  EXPECT_STREQ(IntroGroup->next->name, "KESH_SPLASH_B");
  EXPECT_EQ(IntroGroup->next->x, 255);
  EXPECT_EQ(TickOns(), 1u);
  Frame(BTN_CROSS);
  EXPECT_EQ(g_gameModeNext, MODE_TITLE);
  // Back from the title (or an attract cycle): the page at once, no movie.
  g_gameModeNext = MODE_INTRO;
  Frame();
  EXPECT_TRUE(IntroBuilt);
  EXPECT_EQ(TickOns(), 1u);
  // A start-up plays it again.
  Frame(BTN_START);
  frontend_ResetOnceFlags();
  g_gameModeNext = MODE_INTRO;
  Frame();
  EXPECT_FALSE(IntroBuilt);
  EXPECT_EQ(TickOns(), 2u);
}

TEST_F(Intro, WithSoundOffTheMovieIsSkippedButItsStepStays)
{
  GSettings.bNoSound = 1;
  Frame();
  GSettings.bNoSound = 0;
  EXPECT_EQ(IntroMovieCount, 2);
  EXPECT_EQ(TickOns(), 1u);
  Frame();
  EXPECT_TRUE(IntroBuilt);
}

TEST_F(Intro, StartOrCrossLeaveForTheTitleWithPlayerZeroAloneOnPortZero)
{
  IntroMovieCount = 2;
  struct Case
  {
    uint32_t pressed;
    float waited; // seconds on the page before the press
    uint32_t next;
  };
  const Case cases[] = {{BTN_START, 0.0f, MODE_TITLE},
                        {BTN_CROSS, 5.0f, MODE_TITLE},
                        // the press wins on the frame the 30 s run out
                        {BTN_CROSS, 30.0f, MODE_TITLE},
                        {BTN_TRIANGLE | BTN_SQUARE | BTN_CIRCLE, 1.0f, MODE_INTRO},
                        {0, 30.0f, MODE_ATTRACT}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.pressed << " after " << c.waited << " s");
    g_gameModeNext = MODE_INTRO;
    for (int n = 0; n < 4; n++)
      g_playerControls[n].port = uint8_t(n);
    standins::Calls().clear();
    soundasks::StartWithoutBanks();
    Frame(BTN_START); // the press that ended the movie is cleared by the page's first frame
    ASSERT_TRUE(IntroBuilt);
    EXPECT_EQ(g_gameModeNext, MODE_INTRO);
    g_frameCounter += int32_t(c.waited * 60.0f) - 1;
    Frame(c.pressed);
    EXPECT_EQ(g_gameModeNext, c.next);
    if (c.next == MODE_INTRO)
    {
      EXPECT_TRUE(IntroGroup);
      ui_DestroyGroup(IntroGroup);
      IntroGroup = nullptr;
      IntroBuilt = 0;
      continue;
    }
    EXPECT_FALSE(IntroGroup);
    EXPECT_FALSE(IntroBuilt);
    const bool title = c.next == MODE_TITLE;
    EXPECT_EQ(soundasks::LiveCues(), title ? std::vector<int>{52} : std::vector<int>{});
    EXPECT_EQ(g_playerControls[0].port, 0);
    for (int n = 1; n < 4; n++)
      EXPECT_EQ(g_playerControls[n].port, title ? INPUT_NO_PORT : n);
  }
}

TEST_F(Intro, TheReturnPathPassesOnToTheTitleBuildingNothing)
{
  for (uint32_t mark : {MODE_TITLE, MODE_MAINMENU, MODE_RACESETUP, MODE_CARSEL})
  {
    SCOPED_TRACE(mark);
    frontend_ResetOnceFlags();
    g_gameModeMark = mark;
    g_gameModeNext = MODE_INTRO;
    Frame(BTN_CROSS);
    EXPECT_EQ(g_gameModeNext, MODE_TITLE);
    EXPECT_EQ(g_gameModeMark, mark);
    EXPECT_EQ(IntroMovieCount, 0) << "not even the movie";
    EXPECT_FALSE(IntroBuilt);
  }
  // Marked itself: the mark is taken and the intro runs.
  g_gameModeMark = MODE_INTRO;
  g_gameModeNext = MODE_INTRO;
  Frame();
  EXPECT_EQ(g_gameModeMark, 1u);
  EXPECT_EQ(IntroMovieCount, 2);
}
} // namespace
