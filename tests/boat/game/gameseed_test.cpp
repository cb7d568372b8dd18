// gameseed_test.cpp -- the game seed alone (a group of one), the set-up it gives the race, the
// race over to the high-score stage or attract mode, and the high-score stage to the front end.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "boat/engine/obsys.h"
#include "boat/engine/timer.h"
#include "boat/engine/track.h"
#include "boat/game/controls.h"
#include "boat/game/gameloop.h"
#include "boat/game/gameseed.h"
#include "boat/game/hud.h"
#include "boat/game/nvram.h"
#include "boat/game/race.h"
#include "boat/game/standins_audio.h"
#include "boat/game/standins_link.h"
#include "boat/game/standins_race.h"
#include "boat/game/standins_screens.h"
#include "boat/game/statemgr.h"
#include "boat/sim/racer.h"
#include "port/ps2Helper.h"
#include "tests/boat/engine/r2_fixture.h"

namespace
{
constexpr uint32_t START = 0x2; // one of the two start buttons (game button mask 0x12)
constexpr uint32_t BACK = CONTROLS_BACK;

class GameSeedFlow : public testing::Test
{
protected:
  void SetUp() override
  {
    r2test::Reset();
    timer_Init();
    timer_Sample();
    obsys_Init();
    track_InitMarks();
    nvram_Boot();
    nvram_GetAdjustments(game_Adjustments);
    nvram_LoadStatistics(nvram_LiveStatistics);
    gameloop_ResetFrameTiming();
    gameloop_PauseFlags[0] = gameloop_PauseFlags[1] = 0;
    netlink_ModuleInit();
    standin_audio::Reset();
    standin_screens::Reset();
    standin_race::Reset();
    controls_Latched[0] = ControlsLatched{};
    controls_Players[0] = Controls{};
    statemgr_ModuleInit();
  }

  void TearDown() override
  {
    statemgr_Shutdown();
  }

  // One frame as the loop runs it: two vertical blanks, the timers sampled, the update and draw,
  // the clock advanced. pressed: the game buttons newly pressed by player 0 this frame.
  void Frame(uint32_t pressed = 0)
  {
    ps2VBlankHandler(0);
    ps2VBlankHandler(0);
    timer_Sample();
    controls_Latched[0].pressed = pressed;
    statemgr_Update(0);
    statemgr_Draw(0);
    controls_Latched[0].pressed = 0;
    gameloop_AdvanceFrame(1);
  }

  // Frames until the next frame's update sees the state manager's timer at ticks or more.
  void Wait(uint32_t ticks)
  {
    while (timer_GetElapsed(statemgr_Vars.timer) + 2 < ticks)
      Frame();
  }

  void Start()
  {
    testing::internal::CaptureStdout();
    statemgr_Init();
    testing::internal::GetCapturedStdout();
  }

  // From attract mode into the front end's option choice, then the race option to the track
  // choice.
  void ToTrackChoice()
  {
    Start();
    Frame(START);
    ASSERT_EQ(statemgr_GameState, STATEMGR_FRONTEND);
    ASSERT_EQ(menu_GetScreen(), FRONTEND_CHOOSE_OPTION);
    Frame(START);
    ASSERT_EQ(menu_GetScreen(), FRONTEND_OPTION_CHOSEN);
    Wait(120);
    while (menu_GetScreen() == FRONTEND_OPTION_CHOSEN)
      Frame();
    ASSERT_EQ(menu_GetScreen(), FRONTEND_CHOOSE_TRACK);
  }

  void ToBoatChoice()
  {
    ToTrackChoice();
    Frame(START);
    ASSERT_EQ(menu_GetScreen(), FRONTEND_TRACK_CHOSEN);
    Wait(120);
    Frame();
    ASSERT_EQ(menu_GetScreen(), FRONTEND_CHOOSE_BOAT);
  }

  // From the boat choice into the seed, until the race runs.
  std::string ToRace()
  {
    ToBoatChoice();
    Frame(START);
    testing::internal::CaptureStdout();
    Wait(85);
    for (int i = 0; i < 200 && statemgr_GameState != STATEMGR_RACE; ++i)
      Frame();
    return testing::internal::GetCapturedStdout();
  }
};

TEST_F(GameSeedFlow, AloneTheSeedIsOursAndTheRaceStarts)
{
  const std::string out = ToRace();
  ASSERT_EQ(statemgr_GameState, STATEMGR_RACE);
  const size_t seed = out.find("STATEMGR: Switching to STATEMGR_GAMESEED mode!\n");
  const size_t race = out.find("STATEMGR: Switching to STATEMGR_RACE mode!\n");
  ASSERT_NE(seed, std::string::npos);
  ASSERT_NE(race, std::string::npos);
  EXPECT_LT(seed, race);
  EXPECT_EQ(standin_race::Races(), 1);
  // A group of one: the merged set-up is our seed (track 4, boat 4), one human, 15 drones.
  EXPECT_EQ(netlink_Seeds.mask, 1u << (netlink_State.unit & 3));
  EXPECT_EQ(statemgr_Merged.track, 4);
  ASSERT_EQ(statemgr_Merged.racerCount, 1);
  EXPECT_EQ(statemgr_Merged.racers[0].boat, 4);
  EXPECT_EQ(humanCount, 1u);
  EXPECT_EQ(droneCount, 15u);
  EXPECT_EQ(racerCount, 16u);
  EXPECT_EQ(racer_Table[0].boat, 4);
  // The group-size message, then our seed; no go wait alone.
  const auto& sent = standin_link::Log();
  EXPECT_NE(std::find(sent.begin(), sent.end(), "send 12 2 0"), sent.end());
  EXPECT_NE(std::find(sent.begin(), sent.end(), "send 13 2 0"), sent.end());
  EXPECT_EQ(out.find("gave no go"), std::string::npos);
}

TEST_F(GameSeedFlow, ResultOneGoesToTheHighScoresAndTwoToAttract)
{
  for (int qualified : {1, 0})
  {
    SCOPED_TRACE(qualified);
    standin_race::SetQualified(qualified);
    ToRace();
    ASSERT_EQ(statemgr_GameState, STATEMGR_RACE);
    testing::internal::CaptureStdout();
    for (int i = 0; i < 90; ++i)
      race_Update(0);
    testing::internal::GetCapturedStdout();
    if (!qualified)
    {
      EXPECT_EQ(statemgr_GameState, STATEMGR_ATTRACT);
      continue;
    }
    ASSERT_EQ(statemgr_GameState, STATEMGR_HISCORE);
    EXPECT_EQ(statemgr_Vars.hiscoreFromRace, 1);
    // The stage runs to the table, then START goes to the front end.
    for (int i = 0; i < 5; ++i)
      Frame();
    Frame(START);
    EXPECT_EQ(statemgr_GameState, STATEMGR_FRONTEND);
    EXPECT_EQ(statemgr_Vars.cameFromAttract, 0);
    statemgr_Shutdown();
    SetUp();
  }
}
} // namespace
