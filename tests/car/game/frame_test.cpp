// frame_test.cpp -- the frame driver's passes: a mode requested by the race state machine ends
// the pass without the scene, the next pass applies it; an open in-race menu holds the race; a
// controller never seen hides the views after it from the removal check.
#include <gtest/gtest.h>

#include <string>

#include "car/core/flow.h"
#include "car/core/input.h"
#include "car/core/main.h"
#include "car/core/mode.h"
#include "car/core/race.h"
#include "car/core/view.h"
#include "car/probe/standins/standins.h"
#include "port/ps2pad.h"

namespace
{
class CarFrame : public ::testing::Test
{
protected:
  void SetUp() override
  {
    standins::Calls().clear();
    g_inRaceMenuState = 0;
    g_inRaceMenuArmed = 0;
    g_raceOver = 0;
    // No pad library here: the pause overlay's controller watch would see every port missing.
    padq_SetPortCheck(0);
  }
  void TearDown() override
  {
    g_inRaceMenuState = 0;
    padq_SetPortCheck(1);
  }
};

TEST_F(CarFrame, ARequestOfTheRaceStateMachineEndsThePassAndTheNextAppliesIt)
{
  g_gameMode = g_gameModeNext = MODE_RACE_START;
  EXPECT_EQ(game_Frame(), 0) << "bit 20 asks for the race: only the views are drawn";
  EXPECT_EQ(g_gameModeNext, MODE_RACING);
  EXPECT_EQ(standins::Calls().back(), "music_PlayForTrack");
  EXPECT_EQ(game_Frame(), 1);
  EXPECT_EQ(g_gameMode, MODE_RACING);
}

TEST_F(CarFrame, AnOpenInRaceMenuHoldsTheRaceStateMachine)
{
  g_gameMode = g_gameModeNext = MODE_RACING;
  g_inRaceMenuArmed = 1;
  g_inRaceMenuState = 3;
  g_raceOver = 1; // the machine would end the race
  EXPECT_EQ(game_Frame(), 1);
  EXPECT_EQ(g_gameModeNext, MODE_RACING) << "the state machine did not run";
  g_inRaceMenuState = 0;
  EXPECT_EQ(game_Frame(), 0) << "closed: the machine runs and ends the race";
  EXPECT_EQ(g_gameModeNext, MODE_RACE_FINISHED);
}

TEST_F(CarFrame, TheFirstCountdownFrameArmsTheInRaceMenuForTheNext)
{
  g_gameMode = g_gameModeNext = MODE_RACE_COUNTDOWN;
  g_raceRestart = 1; // the countdown's work is skipped: no time-up request
  EXPECT_EQ(game_Frame(), 1);
  EXPECT_EQ(g_inRaceMenuArmed, 1) << "armed at the end of its first frame";
  g_gameMode = g_gameModeNext = 0x200; // the options screen (its stand-in draws nothing)
  game_Frame();
  EXPECT_EQ(g_inRaceMenuArmed, 0);
  g_raceRestart = 0;
}

TEST(CarControllers, AViewNeverConnectedHidesTheRemovalOfTheNext)
{
  g_gameMode = g_gameModeNext = MODE_RACING;
  g_numViews = 2;
  g_padInput[0].connected = 0;
  g_padInput[1].connected = 0;
  g_viewPadSeen[0] = 0;
  g_viewPadSeen[1] = 1; // view 2's controller was there and is pulled out
  game_CheckControllers();
  EXPECT_EQ(g_viewPadSeen[1], 1) << "not examined: no removal screen";
  g_padInput[0].connected = 1;
  g_padInput[1].connected = 1;
  game_CheckControllers();
  EXPECT_EQ(g_viewPadSeen[0], 1);
  g_numViews = 1;
  g_gameMode = g_gameModeNext = MODE_MAINMENU;
}
} // namespace
