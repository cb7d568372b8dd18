// statemgr_test.cpp -- the state manager over its stand-ins: the start by the link's state, the
// boot-up faults, attract mode to the front end, every front-end stage and its transitions (the
// tick count and the frame-counter bit), the back button (the boat choice releasing everything
// to fresh marks) and a whole game round trip through the seed, the race and back.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "boat/engine/obsys.h"
#include "boat/engine/timer.h"
#include "boat/engine/track.h"
#include "boat/game/controls.h"
#include "boat/game/gameloop.h"
#include "boat/game/nvram.h"
#include "tests/support/boat/standins_audio.h"
#include "boat/game/link.h"
#include "tests/support/boat/standins_race.h"
#include "tests/support/boat/standins_screens.h"
#include "boat/game/statemgr.h"
#include "boat/sim/racectl.h"
#include "port/ps2Helper.h"
#include "tests/boat/engine/r2_fixture.h"
#include "tests/boat/game/statemgr_fixture.h"
#include "tests/support/boat/sim_fakes.h"

namespace
{
using statemgr_fixture::BACK;
using statemgr_fixture::START;

bool Has(const std::vector<std::string>& log, const std::string& line)
{
  return std::find(log.begin(), log.end(), line) != log.end();
}

class StateMgr : public statemgr_fixture::Flow
{
protected:
  void ResetMore() override { boat_fakes::ResetSim(); }
};

TEST_F(StateMgr, StartFollowsTheLink)
{
  // Link off (the default): attract mode and not one link message, even over a network. Link
  // on: the console has no transport, so the link fault with code 1; over a network the boot-up
  // says hello.
  struct
  {
    uint32_t linkOff;
    bool network;
    int32_t mode;
    int16_t fault;
    std::vector<std::string> sent;
  } const table[] = {{1, true, STATEMGR_ATTRACT, 0, {}},
                     {0, false, STATEMGR_LINKERROR, STATEMGR_FAULT_NO_LINK, {}},
                     {0, true, LINK_BOOTUP, 0, {"send 0 0 0"}}};
  for (const auto& row : table)
  {
    SetUp();
    game_Adjustments[1] = row.linkOff;
    if (row.network)
      netcomm_SetNetwork(&statemgr_fixture::Wire());
    Start();
    EXPECT_EQ(statemgr_GameState, row.mode) << row.linkOff;
    EXPECT_EQ(statemgr_Vars.fault, row.fault) << row.linkOff;
    EXPECT_EQ(statemgr_fixture::Wire().lines, row.sent) << row.linkOff;
    TearDown();
  }
  // The banks in their order, each failure reported and start-up going on.
  SetUp();
  standin_audio::SetBankResult(24, 0);
  testing::internal::CaptureStdout();
  statemgr_Init();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.find("BANK"), out.rfind("BANK")) << out;
  EXPECT_TRUE(out.starts_with("STATEMGR: ERROR, COULD NOT LOAD THE COMMON BANK\n")) << out;
  EXPECT_EQ(statemgr_GameState, STATEMGR_ATTRACT);
  const auto& audio = standin_audio::Log();
  EXPECT_EQ(std::vector<std::string>(audio.begin(), audio.begin() + 4),
            (std::vector<std::string>{"audio_StopAll", "audio_LoadBank 22", "audio_LoadBank 24",
                                      "audio_LoadBank 23"}));
}

TEST_F(StateMgr, BootUpFaultsAndTimeOut)
{
  // A failed start-up check ends in the link fault named by its own bit.
  struct
  {
    uint32_t status;
    int16_t fault;
  } const table[] = {{0x0c, STATEMGR_FAULT_PROGRAM},
                     {0x14, STATEMGR_FAULT_UNIT_NUMBER},
                     {0x44, STATEMGR_FAULT_WORLD_FILE},
                     {0x4c, STATEMGR_FAULT_PROGRAM_WORLD},
                     {0x5c, STATEMGR_FAULT_PROGRAM_WORLD}};
  for (const auto& row : table)
  {
    SetUp();
    testing::internal::CaptureStdout();
    statemgr_Init();
    statemgr_SwitchMode(LINK_BOOTUP);
    testing::internal::GetCapturedStdout();
    Frame();
    EXPECT_EQ(statemgr_GameState, LINK_BOOTUP);
    netlink_Module().status = row.status;
    Frame();
    EXPECT_EQ(statemgr_GameState, STATEMGR_LINKERROR) << row.status;
    EXPECT_EQ(statemgr_Vars.fault, row.fault) << row.status;
    TearDown();
  }

  // Without a fault: three HEREIAM (the switch's and two on odd frames), three ONLINE from
  // 241 ticks on, attract mode after 260 ticks.
  SetUp();
  netcomm_SetNetwork(&statemgr_fixture::Wire());
  game_Adjustments[1] = 0;
  testing::internal::CaptureStdout();
  statemgr_Init();
  ASSERT_EQ(statemgr_GameState, LINK_BOOTUP);
  int frames = 0;
  while (statemgr_GameState == LINK_BOOTUP && frames < 200)
  {
    Frame();
    ++frames;
  }
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(statemgr_GameState, STATEMGR_ATTRACT);
  EXPECT_NE(out.find("STATEMGR: Times up, switching to ATTRACT mode!\n"), std::string::npos);
  EXPECT_EQ(frames, 130) << "260 ticks at two a frame";
  const auto& sent = statemgr_fixture::Wire().lines;
  EXPECT_EQ(std::count(sent.begin(), sent.end(), "send 0 0 0"), 3);
  EXPECT_EQ(std::count(sent.begin(), sent.end(), "send 2 0 0"), 3);
  EXPECT_TRUE(Has(sent, "send 4 0 0")) << "attract after boot-up announces itself";
}

TEST_F(StateMgr, AttractHoldsItsTimerWhilePausedAndStartOpensTheOptions)
{
  Start();
  Frame();
  Frame();
  const uint32_t before = timer_GetElapsed(statemgr_Vars.timer);
  gameloop_PauseFlags[GAMELOOP_PAUSED] = 1;
  for (int i = 0; i < 10; ++i)
    Frame(START);
  EXPECT_EQ(statemgr_GameState, STATEMGR_ATTRACT) << "a paused START starts nothing";
  gameloop_PauseFlags[GAMELOOP_PAUSED] = 0;
  Frame();
  EXPECT_EQ(timer_GetElapsed(statemgr_Vars.timer), before + 2) << "paused frames not counted";

  // The stages follow each other by their length.
  standin_screens::Log().clear();
  Wait(600);
  Frame();
  EXPECT_TRUE(Has(standin_screens::Log(), "attract_StartStage 1"));

  standin_audio::Log().clear();
  Frame(START);
  EXPECT_EQ(statemgr_GameState, STATEMGR_FRONTEND);
  EXPECT_EQ(menu_GetScreen(), FRONTEND_CHOOSE_OPTION) << "from attract: the option choice";
  EXPECT_EQ(nvram_GameKind(), 1);
  EXPECT_FALSE(statemgr_Vars.creditsShown);
  const auto& audio = standin_audio::Log();
  EXPECT_TRUE(Has(audio, "audio_Call 353 225 0 5 110"));
  EXPECT_TRUE(Has(audio, "audio_FadeOutId 353 0.50"));
  EXPECT_FALSE(Has(audio, "audio_FadeOutId 350 1.25")) << "sound 350 is not faded";
}

TEST_F(StateMgr, TransitionsWaitForTheTicksAndTheCounterBit)
{
  // The option chosen: 120 ticks and a frame whose counter has bit 1 clear. Reached on a frame
  // with the bit set, the transition waits one frame more. Four alignments of the choice give
  // both kinds of frame.
  Start();
  Frame(START);
  bool waited = false, atOnce = false;
  for (int shift = 0; shift < 4; ++shift)
  {
    for (int i = 0; i < shift; ++i)
      Frame();
    Frame(START);
    ASSERT_EQ(menu_GetScreen(), FRONTEND_OPTION_CHOSEN);
    Wait(120);
    // Every frame from there on whose counter has bit 1 set waits; the first with it clear
    // goes on.
    int extra = 0;
    for (;;)
    {
      const uint32_t counter = gameloop_FrameCounter;
      Frame();
      if (menu_GetScreen() != FRONTEND_OPTION_CHOSEN)
      {
        EXPECT_EQ(counter & 2u, 0u);
        break;
      }
      EXPECT_NE(counter & 2u, 0u);
      ASSERT_LT(++extra, 3);
    }
    EXPECT_EQ(menu_GetScreen(), FRONTEND_CHOOSE_TRACK);
    (extra ? waited : atOnce) = true;
    // Back to the options for the next alignment.
    Frame(BACK);
    ASSERT_EQ(menu_GetScreen(), FRONTEND_CHOOSE_OPTION);
  }
  EXPECT_TRUE(waited && atOnce);

  // The volume screen left: 120 ticks and counter bit 1 set.
  standin_menu::SetChoice(FRONTEND_CHOOSE_OPTION, 3);
  Frame(START);
  Wait(120);
  while (menu_GetScreen() == FRONTEND_OPTION_CHOSEN)
    Frame();
  ASSERT_EQ(menu_GetScreen(), FRONTEND_VOLUME);
  Frame(START);
  ASSERT_EQ(menu_GetScreen(), FRONTEND_VOLUME_LEFT);
  Wait(120);
  int extra = 0;
  for (;;)
  {
    const uint32_t counter = gameloop_FrameCounter;
    Frame();
    if (menu_GetScreen() != FRONTEND_VOLUME_LEFT)
    {
      EXPECT_NE(counter & 2u, 0u);
      break;
    }
    EXPECT_EQ(counter & 2u, 0u);
    ASSERT_LT(++extra, 3);
  }
  EXPECT_EQ(menu_GetScreen(), FRONTEND_CHOOSE_OPTION);
}

TEST_F(StateMgr, BackWhileChoosingABoatReleasesToFreshMarks)
{
  ToBoatChoice();
  // What the boat scene loaded: both ends of the level heap moved.
  void* high = levelheap_GetEnd(1);
  void* low = levelheap_GetEnd(0);
  ASSERT_EQ(statemgr_Vars.levelMark, high);
  ASSERT_NE(level_Alloc(4096), nullptr);
  ASSERT_NE(obsys_AllocLow(8192), nullptr);
  ASSERT_NE(levelheap_GetEnd(1), high);
  ASSERT_NE(levelheap_GetEnd(0), low);

  standin_screens::Log().clear();
  standin_audio::Log().clear();
  Frame(BACK);
  EXPECT_EQ(statemgr_GameState, STATEMGR_FRONTEND);
  EXPECT_EQ(menu_GetScreen(), FRONTEND_CHOOSE_TRACK);
  EXPECT_EQ(levelheap_GetEnd(1), high);
  EXPECT_EQ(levelheap_GetEnd(0), low);
  EXPECT_EQ(statemgr_Vars.levelMark, levelheap_GetEnd(1)) << "fresh marks after the reload";
  const auto& screens = standin_screens::Log();
  for (const char* line : {"menu_ExitScene", "hiscore_UnloadScene", "attract_Reset",
                           "menu_EnterTrackSelect 0", "menu_SetScreen 0"})
    EXPECT_TRUE(Has(screens, line)) << line;
  EXPECT_TRUE(Has(standin_audio::Log(), "audio_StopAllVoices"));
  EXPECT_TRUE(Has(standin_audio::Log(), "audio_Call 360 255 127 14 104"));

  // The track choice still works from there.
  Frame(START);
  EXPECT_EQ(menu_GetScreen(), FRONTEND_TRACK_CHOSEN);
}

TEST_F(StateMgr, BackButtonByStage)
{
  ToTrackChoice();
  Frame(BACK);
  EXPECT_EQ(menu_GetScreen(), FRONTEND_CHOOSE_OPTION) << "track choice -> options";
  Frame(BACK);
  EXPECT_EQ(statemgr_GameState, STATEMGR_ATTRACT) << "options -> attract";
  EXPECT_TRUE(statemgr_Vars.creditsShown);

  // Not while paused; nothing on a transition stage.
  Frame(START);
  gameloop_PauseFlags[GAMELOOP_PAUSED] = 1;
  Frame(BACK);
  gameloop_PauseFlags[GAMELOOP_PAUSED] = 0;
  EXPECT_EQ(statemgr_GameState, STATEMGR_FRONTEND);
  Frame(START);
  ASSERT_EQ(menu_GetScreen(), FRONTEND_OPTION_CHOSEN);
  Frame(BACK);
  EXPECT_EQ(menu_GetScreen(), FRONTEND_OPTION_CHOSEN);
}

TEST_F(StateMgr, AGameRoundTrip)
{
  // Track 4, boat 4, the seed opens the track's stream, the race runs its frames and hands
  // back to attract mode; the race counted in the statistics.
  ToBoatChoice();
  Frame(START);
  ASSERT_EQ(menu_GetScreen(), FRONTEND_BOAT_CHOSEN);
  testing::internal::CaptureStdout();
  Wait(85);
  Frame();
  EXPECT_EQ(statemgr_GameState, STATEMGR_GAMESEED);
  EXPECT_EQ(statemgr_Vars.choosingPlayer, 0);
  Frame();
  EXPECT_EQ(statemgr_GameState, STATEMGR_RACE);
  for (int i = 0; i < 90; ++i)
    race_Update(0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("STATEMGR: Switching to STATEMGR_GAMESEED mode!\n"), std::string::npos);
  EXPECT_NE(out.find("STATEMGR: Switching to STATEMGR_RACE mode!\n"), std::string::npos);
  EXPECT_EQ(statemgr_GameState, STATEMGR_ATTRACT);
  EXPECT_EQ(statemgr_Vars.extraFlag, 1) << "a finished race";
  EXPECT_TRUE(Has(standin_race::Log(), "statemgr_SetupGame 4 4"));
  EXPECT_EQ(standin_race::Races(), 1);
  EXPECT_EQ(nvram_LiveStatistics[0], 1u);
  EXPECT_EQ(nvram_LiveStatistics[3], 1u) << "started from attract mode";
}

TEST_F(StateMgr, OnlyAFinishedFirstPlaceGoesIntoTheWinHistoriesAsAWin)
{
  // The race over hands the local result to race control's win histories: each race adds one
  // sample to the overall history and the track's, a win only when the player finished first.
  struct Case
  {
    uint32_t place;
    int finishes;
    bool won;
    const char* what;
  };
  const Case cases[] = {
      {1, 1, true, "finished first"},
      {5, 1, false, "finished fifth"},
      {1, 0, false, "leading when the time ran out"},
      {0, 0, false, "a damaged race: never placed"},
      {17, 1, false, "a damaged race: a place past the sixteen"},
      {0xFFFFFFFFu, 1, false, "a damaged race: a wrapped place"},
  };
  racectl_StartupPacing();
  const MovingAverage& overall = racectl_State.overallWins;
  const MovingAverage& track = racectl_State.trackWins[4];
  race_State.track = 4; // as the race's start sets it
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    standin_race::SetResult(c.place, c.finishes);
    const int before = overall.count;
    const float wins = overall.sum, trackWins = track.sum;
    ToBoatChoice();
    Frame(START);
    testing::internal::CaptureStdout();
    Wait(85);
    Frame();
    Frame();
    ASSERT_EQ(statemgr_GameState, STATEMGR_RACE);
    for (int i = 0; i < 90; ++i)
      race_Update(0);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(statemgr_GameState, STATEMGR_ATTRACT);
    EXPECT_EQ(overall.count, before + 1);
    EXPECT_EQ(overall.sum, wins + (c.won ? 1.0f : 0.0f));
    EXPECT_EQ(track.sum, trackWins + (c.won ? 1.0f : 0.0f)) << "track 4's own history";
  }
}
} // namespace

namespace
{
TEST_F(StateMgr, LinkWaitUntilTheUnitIsBack)
{
  Start();
  Frame();
  OpenLink();
  statemgr_fixture::Wire().lines.clear();
  netlink_Module().status |= NETLINK_UNIT_DROPPED;
  Frame();
  ASSERT_EQ(statemgr_GameState, STATEMGR_LINKWAIT);
  EXPECT_EQ(gameloop_FrameCounter, 71u) << "set to 70, then the frame advanced";
  EXPECT_EQ(nvram_LiveStatistics[34], 1u) << "the mode's entries counted";
  // A wait message on every frame whose counter is a multiple of 75, and no game starts.
  for (int i = 0; i < 79; ++i) // counters 71 to 149
    Frame(START);
  EXPECT_EQ(statemgr_GameState, STATEMGR_LINKWAIT);
  EXPECT_EQ(statemgr_fixture::Wire().lines, (std::vector<std::string>{"send 16 0 0"}));
  netlink_Module().status &= ~NETLINK_UNIT_DROPPED;
  Frame();
  EXPECT_EQ(statemgr_GameState, STATEMGR_ATTRACT);
  EXPECT_TRUE(Has(statemgr_fixture::Wire().lines, "send 17 0 0"));
  EXPECT_EQ(statemgr_Vars.chosenTrack, -1);
}

TEST_F(StateMgr, HighScoresFromTheMenuGoBackToTheOptions)
{
  // Entered from the option choice (not from a race); the menu's own loading phase runs the
  // loading-screen thread, which this test does not start, so the mode is entered directly.
  Start();
  Frame(START);
  statemgr_Vars.hiscoreFromRace = 0;
  testing::internal::CaptureStdout();
  statemgr_SwitchMode(STATEMGR_HISCORE);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "STATEMGR: Switching to STATEMGR_HISCORE mode!\n");
  Frame();
  EXPECT_TRUE(Has(standin_screens::Log(), "hiscore_Enter 0 0 0"));
  // Paused, the stage stands still and the back button does nothing.
  gameloop_PauseFlags[GAMELOOP_PAUSED] = 1;
  Frame(BACK);
  EXPECT_EQ(statemgr_GameState, STATEMGR_HISCORE);
  gameloop_PauseFlags[GAMELOOP_PAUSED] = 0;
  standin_screens::Log().clear();
  standin_audio::Log().clear();
  Frame(BACK);
  EXPECT_EQ(statemgr_GameState, STATEMGR_FRONTEND);
  EXPECT_EQ(menu_GetScreen(), FRONTEND_CHOOSE_OPTION);
  EXPECT_TRUE(Has(standin_screens::Log(), "hiscore_UnloadScene"));
  EXPECT_TRUE(Has(standin_audio::Log(), "audio_StopAllVoices")) << "not from a race: all stop";
}
} // namespace
