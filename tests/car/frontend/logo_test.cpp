// logo_test.cpp -- the maker's logo over the generated menu set: the first showing after
// start-up prepares the card slots once and stays its three seconds whatever is pressed, then
// asks for the boot step; a later showing ends at the first START, CROSS or TRIANGLE (or its
// three seconds) and asks for the intro; the start-up's clear makes the next logo a first one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "car/core/clock.h"
#include "car/core/gs.h"
#include "car/core/input.h"
#include "car/core/inst.h"
#include "car/core/mode.h"
#include "car/core/res.h"
#include "car/frontend/logo.h"
#include "car/probe/standins/standins.h"
#include "car/visuals/sprite.h"
#include "tests/car/frontend/menu_set.h"
#include "tests/support/car/port_disc.h"
#include "tools/mkkeshdata/kesh_content.h"

namespace
{

class Logo : public ::testing::Test
{
protected:
  static void SetUpTestSuite() { menu_set::StartDisc(); }
  void SetUp() override
  {
    menu_set::Load();
    frontend_ResetOnceFlags();
    g_gameMode = g_gameModeNext = MODE_LOGO;
    g_frameCounter = 1000;
    standins::Calls().clear();
  }
  void TearDown() override { res_UnloadAll(); }
  // Frames of the logo, each with these buttons newly pressed, until it asks for another mode;
  // the frames it took.
  static int RunUntilLeft(uint32_t pressed, int most = 400)
  {
    int frames = 0;
    while (g_gameModeNext == MODE_LOGO && frames < most)
    {
      g_menuPressed = pressed;
      logo_Run();
      g_frameCounter++;
      frames++;
    }
    g_menuPressed = 0;
    return frames;
  }
  static int CardCalls()
  {
    int n = 0;
    for (const std::string& c : standins::Calls())
      n += c == "pak_Init" || c == "pak_Refresh:1,0";
    return n;
  }
};

TEST_F(Logo, TheFirstShowingIgnoresEveryButtonForItsThreeSecondsThenGoesToTheBootStep)
{
  g_menuPressed = 0;
  logo_Run();
  ASSERT_TRUE(LogoGroup);
  EXPECT_STREQ(LogoGroup->name, "CORVALE");
  ASSERT_TRUE(LogoGroup->picture);
  EXPECT_EQ(LogoGroup->srcBottom, 176);
  EXPECT_EQ(LogoGroup->srcRight, 511);
  g_frameCounter++;
  // It leaves on the frame 3 s (180 frames) after the one that built it.
  EXPECT_EQ(RunUntilLeft(BTN_START | BTN_CROSS | BTN_TRIANGLE), 180);
  EXPECT_EQ(g_gameModeNext, MODE_BOOT);
  EXPECT_FALSE(LogoGroup);
  EXPECT_EQ(LogoBuilt, 0);
  EXPECT_EQ(LogoShownBefore, 1);
  EXPECT_EQ(CardCalls(), 2) << "the card slots once";
}

TEST_F(Logo, ALaterShowingEndsAtTheFirstOfItsButtonsOrItsThreeSeconds)
{
  RunUntilLeft(0);
  struct Case
  {
    uint32_t pressed;
    int frames;
  };
  const Case cases[] = {{BTN_START, 1},
                        {BTN_CROSS, 1},
                        {BTN_TRIANGLE, 1},
                        {BTN_SQUARE, 181},
                        {BTN_CIRCLE | BTN_UP, 181},
                        {0, 181}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.pressed);
    g_gameModeNext = MODE_LOGO;
    EXPECT_EQ(RunUntilLeft(c.pressed), c.frames);
    EXPECT_EQ(g_gameModeNext, MODE_INTRO);
    EXPECT_FALSE(LogoGroup);
  }
  EXPECT_EQ(CardCalls(), 2) << "still only the first time";
  // After a start-up the next logo is a first one again.
  frontend_ResetOnceFlags();
  g_gameModeNext = MODE_LOGO;
  EXPECT_EQ(RunUntilLeft(BTN_CROSS), 181);
  EXPECT_EQ(g_gameModeNext, MODE_BOOT);
  EXPECT_EQ(CardCalls(), 4);
}
} // namespace
