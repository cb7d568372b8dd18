// mode_test.cpp -- the mode word: requests, the leave and enter chains, the front end's fog,
// and the card check's cancel (bit 28), which nothing else would leave.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "car/core/mode.h"
#include "car/core/race.h"
#include "car/core/view.h"
#include "car/probe/standins/standins.h"

namespace
{
// Paints both views' fog with a marker: red as given, then 1, 2 and 3 for the other components. A
// test that later finds 77 in fogColor[0] knows that no entry has repainted the fog since.
void SetFogColour(int red)
{
  for (int v = 0; v < 2; v++)
    view_SetFog(0, 0, red, 1, 2, 3, v);
}

class CarMode : public ::testing::Test
{
protected:
  void SetUp() override
  {
    standins::Calls().clear();
    SetFogColour(77);
  }
};

TEST_F(CarMode, TheFirstChangeLeavesAllOnesAndTheStartUpRequestsTheLogo)
{
  g_gameMode = 0xFFFFFFFF;
  g_gameModeNext = MODE_STARTUP;
  // Three players are set so that the 1 checked below must come from the start-up's entry.
  g_numPlayers = 3;
  mode_Apply();
  EXPECT_EQ(g_gameMode, MODE_STARTUP);
  EXPECT_EQ(g_gameModeNext, MODE_LOGO) << "the start-up's entry asks for the logo itself";
  EXPECT_EQ(g_numPlayers, 1);
  // The whole call list is compared, so a second bank load, or one made while leaving the old
  // mode, would fail here too.
  EXPECT_EQ(standins::Calls(), std::vector<std::string>{"bank:common.kat,1"});
}

TEST_F(CarMode, TheLastRequestOfAFrameWinsAndTheSameModeChangesNothing)
{
  g_gameMode = MODE_MAINMENU;
  mode_Request(MODE_RACESETUP);
  // The second request overwrites the first, which leaves the next mode equal to the current one,
  // so the apply has no change to carry out.
  mode_Request(MODE_MAINMENU);
  EXPECT_EQ(g_gameModeNext, MODE_MAINMENU);
  mode_Apply();
  EXPECT_EQ(g_viewports[0].fogColor[0], 77) << "no entry ran";
}

TEST_F(CarMode, BitsOutsideTheEntryChainGetOnlyTheFrontEndFog)
{
  // The frontEnd flag selects the expected fog: true means repainted, with red 0 and fourth
  // component 255; false means the marker stays, with 77 and 3.
  const struct
  {
    uint32_t mode;
    bool frontEnd;
  } cases[] = {{0x200, true},
               {0x400, true},
               {0x800, true},
               {0x1000, true},
               {0x2000, true},
               {MODE_BTNSEQ, true},
               {MODE_CARDCHECK, true},
               {MODE_RACE_LOADING, false},
               {MODE_RACE_START, false},
               {MODE_RACE_COUNTDOWN, false},
               {MODE_RACING, false},
               {MODE_HISCORE, false}};
  for (const auto& c : cases)
  {
    // A front-end case leaves red at 0, so the marker must be painted again before each case or
    // the race modes at the end of the table would fail.
    SetFogColour(77);
    standins::Calls().clear();
    g_gameMode = MODE_MAINMENU;
    mode_Request(c.mode);
    mode_Apply();
    EXPECT_EQ(g_gameMode, c.mode);
    EXPECT_EQ(g_gameModeNext, c.mode) << std::hex << c.mode << ": nothing else requested";
    EXPECT_TRUE(standins::Calls().empty()) << std::hex << c.mode;
    EXPECT_EQ(g_viewports[0].fogColor[0], c.frontEnd ? 0 : 77) << std::hex << c.mode;
    EXPECT_EQ(g_viewports[1].fogColor[3], c.frontEnd ? 255 : 3) << std::hex << c.mode;
  }
}

TEST_F(CarMode, TheCardChecksCancelGoesOnToTheIntro)
{
  g_gameMode = MODE_CARDCHECK;
  mode_Request(MODE_CARDCHECK_LEFT);
  mode_Apply();
  EXPECT_EQ(g_gameMode, MODE_CARDCHECK_LEFT);
  EXPECT_EQ(g_gameModeNext, MODE_INTRO) << "bit 28 has no handler: its entry moves on";
}

TEST_F(CarMode, AReturnToTheMarkEndsTheReturn)
{
  g_gameMode = MODE_RACE_END;
  // The mark equals the mode requested below; reaching it is what clears the pending flag.
  g_gameModeMark = MODE_MAINMENU;
  g_modeReturnPending = 1;
  mode_Request(MODE_MAINMENU);
  mode_Apply();
  EXPECT_EQ(g_modeReturnPending, 0u);
  // SetUp resets only the call list and the fog, so other globals changed by a test are put back
  // by hand.
  g_gameModeMark = MODE_STARTUP;
}

TEST_F(CarMode, ARaceRequestNamesItsSoundBanksByGameTypeAndTrack)
{
  // Banks are listed in load order, since the vectors are compared element by element. Track index
  // 2 gives track3.kat: the name counts from one, the index from zero.
  const struct
  {
    int gameType, track;
    std::vector<std::string> banks;
  } cases[] = {
      {0,
       2,
       {"bank:gamecommon.kat,0", "bank:engines.kat,0", "bank:track3.kat,0", "bank:race.kat,0"}},
      {1, 0, {"bank:gamecommon.kat,0", "bank:engines.kat,0", "bank:race.kat,0"}},
      {4, 2, {"bank:gamecommon.kat,0", "bank:engines.kat,0"}},
      {6, 2, {"bank:gamecommon.kat,0", "bank:engines.kat,0", "bank:battle.kat,0"}}};
  for (const auto& c : cases)
  {
    standins::Calls().clear();
    g_gameType = c.gameType;
    g_trackIndex = c.track;
    // The previous case left the mode changed; without going back to the menu the next request
    // could match the current mode and load nothing.
    g_gameMode = MODE_MAINMENU;
    mode_Request(MODE_RACE_REQUESTED);
    mode_Apply();
    EXPECT_EQ(standins::Calls(), c.banks) << c.gameType;
  }
  // Game type 6 and track 2 still stand from the last case, which loaded three banks, so the empty
  // list below is due to the restart flag or the mode being left.
  g_raceRestart = 1;
  standins::Calls().clear();
  g_gameMode = MODE_RACE_END;
  mode_Request(MODE_RACE_REQUESTED);
  mode_Apply();
  EXPECT_TRUE(standins::Calls().empty()) << "a restart keeps what is loaded";
  g_raceRestart = 0;
  g_gameType = 0;
  g_trackIndex = 0;
}
} // namespace
