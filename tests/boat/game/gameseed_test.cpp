// gameseed_test.cpp -- the game seed alone (a group of one), the set-up it gives the race, the
// race over to the high-score stage or attract mode, and the high-score stage to the front end.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "boat/engine/obsys.h"
#include "boat/engine/timer.h"
#include "boat/engine/track.h"
#include "boat/game/controls.h"
#include "boat/game/gameloop.h"
#include "boat/game/gameseed.h"
#include "boat/game/hud.h"
#include "boat/game/llstream.h"
#include "boat/game/nvram.h"
#include "boat/game/race.h"
#include "tests/support/boat/standins_audio.h"
#include "boat/game/link.h"
#include "tests/support/boat/standins_race.h"
#include "tests/support/boat/standins_screens.h"
#include "boat/game/statemgr.h"
#include "boat/sim/racer.h"
#include "car/portglue/loadscr.h"
#include "console/base/settings.h"
#include "console/ee/gs_lib.h"
#include "console/ee/kernel.h"
#include "port/ps2Helper.h"
#include "port/ps2LinearLoad.h"
#include "port/ps2LoadEffect.h"
#include "tests/boat/engine/r2_fixture.h"
#include "tests/boat/game/link_testnet.h"
#include "tests/boat/game/menu_standin.h"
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
  void ResetMore() override { g_screens.clear(); }
  void TearDown() override
  {
    Flow::TearDown();
    netlink_Current().host = nullptr;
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
  EXPECT_EQ(netlink_Seeds.mask, 1u << (netlink_Module().unit & 3));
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
  // Our own group size and go; no go wait alone, and nothing sent (the link is off).
  EXPECT_EQ(netlink_Seeds.groupSizeCount, 1);
  EXPECT_EQ(netlink_Seeds.goCount, 1);
  EXPECT_EQ(out.find("gave no go"), std::string::npos);
  EXPECT_EQ(out.find("NETLINK: Sent"), std::string::npos);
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

// The game's host on a clock of its own that each idle pass of a wait advances by a tick.
class ProgramHost final : public NetlinkHost
{
public:
  NetlinkHost& g = netlink_GameHost();
  int32_t Mode() override { return g.Mode(); }
  uint32_t Adjustment(int i) override { return g.Adjustment(i); }
  SeedTable& Seeds() override { return g.Seeds(); }
  uint32_t CheckA() override { return 0x10001; }
  uint32_t CheckB() override { return 0xabcd; }
  void FillSeed(GameSeed* seed) override { g.FillSeed(seed); }
  void Player0Controls(uint8_t out[28]) override { g.Player0Controls(out); }
  void LocalRacerControls(uint8_t out[28]) override { g.LocalRacerControls(out); }
  void SetRacerControls(int u, const uint8_t c[28]) override { g.SetRacerControls(u, c); }
  void ClearRacerControls(int u) override { g.ClearRacerControls(u); }
  void CopyPlayer0ToLocal() override { g.CopyPlayer0ToLocal(); }
  void Snapshot(int u, NetlinkSnapshot* out) override { g.Snapshot(u, out); }
  void ShowOutOfSync(int u) override { g.ShowOutOfSync(u); }
  void CountSyncReport() override { g.CountSyncReport(); }
  void CountDrop() override { g.CountDrop(); }
  void Print(const char* line) override { g.Print(line); }
  uint32_t Ticks() override { return ticks; }
  void Idle() override { ++ticks; }
  uint32_t ticks = 1000;
};

// A group of three over the test network: units 1 and 2 join us (unit 0); unit 1 gives its go,
// unit 2 never does.
TEST_F(GameSeedFlow, ThreeUnitsWaitForEachOtherAndRaceTheMergedSetUp)
{
  ASSERT_EQ(game_Adjustments[0] & 3, 0u);
  link_testnet::Hub hub;
  ProgramHost programHost;
  // The program's machine leaves the hub before the hub and the host go.
  struct Detach
  {
    ~Detach()
    {
      netlink_Current().host = nullptr;
      netcomm_SetNetwork(nullptr);
    }
  } detach;
  ToBoatChoice();
  link_testnet::Unit& us = hub.AddProgram();
  us.context.host = &programHost;
  link_testnet::Unit& one = hub.Add(1);
  link_testnet::Unit& two = hub.Add(2);
  hub.Boot();
  game_Adjustments[1] = 0;
  testing::internal::CaptureStdout();
  netlink_Init();
  for (size_t i = 0; i < 3; ++i)
    hub.With(hub[i], [] { return netlink_Send(NETLINK_HEREIAM, 0, 0); });
  hub.Pump();
  for (size_t i = 0; i < 3; ++i)
    hub.With(hub[i], [] { return netlink_Send(NETLINK_ONLINE, 0, 0); });
  hub.Pump();
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(netlink_GetLinkCount(), 3);
  // Unit 1 chose track 10 (before every other track) and boat 6, unit 2 track 1 and boat 7.
  for (link_testnet::Unit* u : {&one, &two})
  {
    u->host.mode = STATEMGR_GAMESEED;
    u->host.ourSeed.track = u == &one ? 10 : 1;
    u->host.ourSeed.boat = u == &one ? 6 : 7;
    hub.With(*u,
             []
             {
               netlink_ResetGroup(0);
               netlink_PrepareGameSeed();
               netlink_LockGroup(0);
               return 0;
             });
  }
  auto frame = [&]
  {
    Frame();
    hub.Pump();
  };

  Frame(START);
  testing::internal::CaptureStdout();
  Wait(85);
  for (int i = 0; i < 3 && statemgr_GameState != STATEMGR_GAMESEED; ++i)
    frame();
  ASSERT_EQ(statemgr_GameState, STATEMGR_GAMESEED);
  frame();
  // They leave their selection too: everyone takes everyone into the group, then locks it.
  for (link_testnet::Unit* u : {&one, &two})
    hub.With(*u, [] { return netlink_Send(NETLINK_SELECT_BOAT, 0, 0); });
  hub.Pump();
  EXPECT_EQ(netlink_GetGroupCount(), 3);
  for (link_testnet::Unit* u : {&one, &two})
    hub.With(*u,
             []
             {
               SeedTable& t = netlink_Current().host->Seeds();
               t.groupSizeMask = static_cast<uint16_t>(t.groupSizeMask | netlink_GetOurMask());
               ++t.groupSizeCount;
               netlink_LockGroup(1);
               netlink_ElectMaster();
               return 0;
             });
  // Our group size goes out after half a second; theirs answer it, and our seed follows.
  for (int i = 0; i < 40 && netlink_Seeds.mask != 0x1; ++i)
    frame();
  EXPECT_EQ(netlink_Seeds.groupSizeMask, 0x7);
  EXPECT_EQ(netlink_Seeds.mask, 0x1);
  EXPECT_EQ(statemgr_GameState, STATEMGR_GAMESEED) << "the race waits for their seeds";
  for (int i = 0; i < 6; ++i)
    frame();
  EXPECT_EQ(statemgr_GameState, STATEMGR_GAMESEED);
  // Their seeds and unit 1's go.
  for (link_testnet::Unit* u : {&one, &two})
    hub.With(*u, [] { return netlink_SendGameSeed(); });
  hub.With(one,
           []
           {
             SeedTable& t = netlink_Current().host->Seeds();
             t.goMask = static_cast<uint16_t>(t.goMask | netlink_GetOurMask());
             ++t.goCount;
             return netlink_Send(NETLINK_GAMESEED_GO, 2, 2);
           });
  for (int i = 0; i < 10 && statemgr_GameState != STATEMGR_RACE; ++i)
    frame();
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_EQ(statemgr_GameState, STATEMGR_RACE) << out;
  EXPECT_EQ(statemgr_Merged.track, 10);
  ASSERT_EQ(statemgr_Merged.racerCount, 3);
  EXPECT_EQ(statemgr_Merged.racers[1].key, 1 + 4 * 6);
  EXPECT_EQ(statemgr_Merged.racers[2].key, 2 + 4 * 7);
  EXPECT_EQ(racer_Table[1].boat, 6);
  EXPECT_EQ(racer_Table[2].boat, 7);
  ASSERT_EQ(g_screens.size(), 1u);
  EXPECT_EQ(g_screens[0].track, 10);
  EXPECT_EQ(g_screens[0].boat, 4);
  // The go wait is bounded: unit 2 stayed silent, the race goes on with the rest.
  EXPECT_EQ(netlink_Seeds.goMask, 0x3);
  EXPECT_NE(out.find("NETLINK: Recd GAMESEED_GO from unit 1, count = "), std::string::npos);
  EXPECT_NE(out.find("STATEMGR: 1 of 3 units gave no go, racing without them\n"), std::string::npos)
      << out;
  EXPECT_GE(hub.Sent(NETLINK_GAMESEED_GO, 0), 2) << "resent every 301 ticks";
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
// The high-score scene loads as its mode is entered, inside the stream its caller recorded for it:
// "menu_hiscore.lin" from the option choice (opened and closed around the mode switch) and
// "end_race_hiscore.lin" after a qualifying race.
TEST_F(GameSeedFlow, TheHighScoreSceneLoadsInsideItsOwnStream)
{
  namespace fs = std::filesystem;
  const fs::path host = fs::temp_directory_path() / ("gameseed-lins-" + std::to_string(getpid()));
  fs::create_directories(host);
  console::SetSetting("CONSOLE_HOST_ROOT", host.string());
  llSetMode(1);
  auto recordedInto = [](const char* stream)
  {
    const std::string line = std::string("hiscore_Enter recorded into ") + stream;
    const auto& log = standin_screens::Log();
    return std::find(log.begin(), log.end(), line) != log.end();
  };

  Start();
  Frame(START);
  ASSERT_EQ(menu_GetScreen(), FRONTEND_CHOOSE_OPTION);
  standin_menu::SetChoice(FRONTEND_CHOOSE_OPTION, 0);
  Frame(START);
  Wait(120);
  testing::internal::CaptureStdout();
  for (int i = 0; i < 4 && statemgr_GameState != STATEMGR_HISCORE; ++i)
    Frame();
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(statemgr_GameState, STATEMGR_HISCORE);
  EXPECT_TRUE(recordedInto("menu_hiscore.lin"));
  EXPECT_FALSE(llIsRecording()) << "the stream ends with the mode switch";
  EXPECT_TRUE(fs::exists(host / "menu_hiscore.lin"));
  statemgr_Shutdown();
  SetUp();

  standin_race::SetQualified(1);
  ToRace();
  ASSERT_EQ(statemgr_GameState, STATEMGR_RACE);
  testing::internal::CaptureStdout();
  for (int i = 0; i < 90 && statemgr_GameState == STATEMGR_RACE; ++i)
    race_Update(0);
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(statemgr_GameState, STATEMGR_HISCORE);
  EXPECT_TRUE(recordedInto("end_race_hiscore.lin"));

  llClose();
  llSetMode(0);
  console::SetSetting("CONSOLE_HOST_ROOT", ".");
  fs::remove_all(host);
}
} // namespace
