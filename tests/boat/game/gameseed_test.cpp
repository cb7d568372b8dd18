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
#include "car/portglue/loadscr.h"
#include "console/base/settings.h"
#include "console/ee/gs_lib.h"
#include "console/ee/kernel.h"
#include "port/ps2Helper.h"
#include "port/ps2LoadEffect.h"
#include "tests/boat/engine/r2_fixture.h"
#include "tests/boat/game/statemgr_fixture.h"

namespace
{
using statemgr_fixture::BACK;
using statemgr_fixture::START;

// The loading screens the seed set up: command, track, boat and hint.
struct ScreenSetUp
{
  int command;
  int track = -1, boat = -1;
  std::string hint;
};
std::vector<ScreenSetUp> g_screens;
} // namespace

void loadscr_Content(int command, const void* parameters)
{
  ScreenSetUp s{command};
  if (command == LOADSCR_RACE && parameters)
  {
    const auto* p = static_cast<const LoadscrRaceParams*>(parameters);
    s.track = p->track;
    s.boat = p->boat;
    s.hint = p->hint ? p->hint : "";
  }
  g_screens.push_back(s);
}

namespace
{
class GameSeedFlow : public statemgr_fixture::Flow
{
protected:
  // The loading thread the seed starts, as the program's start-up sets it up.
  static void SetUpTestSuite()
  {
    console::SetSetting("CONSOLE_CLOCK", "virtual");
    console::SetSetting("CONSOLE_VIDEO", "headless");
    console::ee::InitKernel();
    console::ee::GsResetGraph(console::ee::GS_INTERLACE, console::ee::GS_NTSC,
                              console::ee::GS_FIELD);
    console::ee::ChangeThreadPriority(0, 3);
    loadEffectInit(0, 1, 4096, 0);
  }
  void ResetMore() override
  {
    g_screens.clear();
  }
  void TearDown() override
  {
    standin_link::SetGroup(1, nullptr);
    Flow::TearDown();
    loadEffectStop();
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
  // Alone the loading thread shows the race screen of the merged track, our boat and the hint
  // of the progress groups (none finished yet); the race switch stops the thread.
  ASSERT_EQ(g_screens.size(), 1u);
  EXPECT_EQ(g_screens[0].command, LOADSCR_RACE);
  EXPECT_EQ(g_screens[0].track, 4);
  EXPECT_EQ(g_screens[0].boat, 4);
  EXPECT_EQ(g_screens[0].hint, "finish_easy");
  EXPECT_EQ(loadscr_IsIdle(), 1);
  // The group-size message, then our seed; no go wait alone.
  const auto& sent = standin_link::Log();
  EXPECT_NE(std::find(sent.begin(), sent.end(), "send 12 2 0"), sent.end());
  EXPECT_NE(std::find(sent.begin(), sent.end(), "send 13 2 0"), sent.end());
  EXPECT_EQ(out.find("gave no go"), std::string::npos);
}

// The loading thread runs above the main thread: the stop needs no vertical blank to pass.
TEST_F(GameSeedFlow, TheLoadingThreadStopsWithinTheField)
{
  loadEffectStart();
  Wait(2);
  const uint64_t field = console::ee::VBlankCount();
  loadEffectStop();
  EXPECT_EQ(console::ee::VBlankCount(), field);
  EXPECT_EQ(loadscr_IsIdle(), 1);
}

// A group of three over a test transport: units 1 and 2 join us (unit 0); unit 1 gives its go,
// unit 2 never does.
void UnitOneGoes()
{
  if (!(netlink_Seeds.goMask & 0x2))
  {
    netlink_Seeds.goMask |= 0x2;
    ++netlink_Seeds.goCount;
  }
}

GameSeed OtherSeed(int32_t track, int32_t boat)
{
  GameSeed s = netlink_Seeds.seeds[0];
  s.track = track;
  s.boat = boat;
  return s;
}

TEST_F(GameSeedFlow, ThreeUnitsWaitForEachOtherAndRaceTheMergedSetUp)
{
  ASSERT_EQ(netlink_State.unit & 3, 0);
  standin_link::SetGroup(3, UnitOneGoes);
  ToBoatChoice();
  Frame(START);
  testing::internal::CaptureStdout();
  Wait(85);
  auto sent = [](const char* line) {
    const auto& log = standin_link::Log();
    return std::count(log.begin(), log.end(), line);
  };
  // Our group size is out, but no seed until the others' sizes arrive. (Each frame here costs
  // the loading thread's screen: the waits are kept short.)
  for (int i = 0; i < 20; ++i)
    Frame();
  EXPECT_EQ(statemgr_GameState, STATEMGR_GAMESEED);
  EXPECT_GE(sent("send 12 2 0"), 1);
  EXPECT_EQ(sent("send 13 2 0"), 0);
  EXPECT_EQ(netlink_Seeds.groupSizeMask, 0x1);
  netlink_Seeds.groupSizeMask |= 0x6;
  netlink_Seeds.groupSizeCount += 2;
  // Our seed goes out; the race waits for theirs (resent at call 4).
  for (int i = 0; i < 6; ++i)
    Frame();
  EXPECT_EQ(statemgr_GameState, STATEMGR_GAMESEED);
  EXPECT_EQ(sent("send 13 2 0"), 2);
  EXPECT_EQ(netlink_Seeds.mask, 0x1);
  // Their seeds: unit 1 chose track 10 (before every other track), unit 2 track 1.
  for (int u : {1, 2})
  {
    netlink_Seeds.seeds[u] = OtherSeed(u == 1 ? 10 : 1, u == 1 ? 6 : 7);
    netlink_Seeds.arrived[u] = 1;
    netlink_Seeds.mask = static_cast<uint16_t>(netlink_Seeds.mask | (1u << u));
  }
  for (int i = 0; i < 10 && statemgr_GameState != STATEMGR_RACE; ++i)
    Frame();
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_EQ(statemgr_GameState, STATEMGR_RACE) << out;
  EXPECT_EQ(statemgr_Merged.track, 10);
  ASSERT_EQ(statemgr_Merged.racerCount, 3);
  EXPECT_EQ(statemgr_Merged.racers[1].key, 1 + 4 * 6);
  EXPECT_EQ(statemgr_Merged.racers[2].key, 2 + 4 * 7);
  ASSERT_EQ(g_screens.size(), 1u);
  EXPECT_EQ(g_screens[0].track, 10);
  EXPECT_EQ(g_screens[0].boat, 4);
  // The go wait is bounded: unit 2 stayed silent, the race goes on with the rest.
  EXPECT_EQ(netlink_Seeds.goMask, 0x3);
  EXPECT_NE(out.find("STATEMGR: 1 of 3 units gave no go, racing without them\n"), std::string::npos)
      << out;
  EXPECT_GE(sent("send 14 2 2"), 2);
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
