// gameopt_test.cpp -- the game options: the defaults and the edges of the table, the reset's
// volumes and race copies, the store's race rules for every game type and the attract demo,
// the profiles it writes, the front end's mirror clear, an option outside its range applied as
// its default, and the player records' start-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "car/core/area.h"
#include "car/core/input.h"
#include "car/core/mode.h"
#include "car/core/race.h"
#include "car/core/view.h"
#include "car/frontend/gameopt.h"
#include "car/probe/standins/standins.h"
#include "car/sim/carcoll.h"
#include "car/sim/cartype.h"
#include "car/sim/crash.h"
#include "car/sim/respawn.h"
#include "car/visuals/msg.h"
#include "tests/support/car/sound_asks.h"

namespace
{
class GameOptions : public ::testing::Test
{
protected:
  void SetUp() override
  {
    g_gameMode = MODE_RACE_REQUESTED;
    g_gameType = 0;
    g_numPlayers = 1;
    for (PlayerControl& c : g_playerControls)
      c.profile = 0;
    gameopt_ResetAndApply();
    standins::Calls().clear();
  }
  void TearDown() override
  {
    for (PlayerControl& c : g_playerControls)
      c.profile = 0;
    g_numPlayers = 1;
    g_gameType = 0;
    gameopt_ResetAndApply();
    soundasks::Reset();
  }
  static int Calls(const std::string& prefix)
  {
    int n = 0;
    for (const std::string& c : standins::Calls())
      n += c.rfind(prefix, 0) == 0;
    return n;
  }
};

TEST_F(GameOptions, DefaultsAndTheTablesEdges)
{
  EXPECT_EQ(gameopt_Default(41), 0);
  EXPECT_EQ(gameopt_Default(-1), 0);
  const int expected[GAME_OPTION_COUNT] = {1,  1, 1, 1, 1, 1, 1,  1, 1,  0, 1,  1, 10, 10,
                                           18, 0, 0, 1, 1, 0, 0,  3, 5,  1, 2,  0, 2,  0,
                                           0,  0, 0, 0, 0, 0, 69, 5, 30, 0, 10, 8, 0};
  for (int n = 0; n < GAME_OPTION_COUNT; n++)
  {
    if (n != OPT_LANGUAGE)
    {
      EXPECT_EQ(gameopt_Default(n), expected[n]) << n;
    }
  }
  g_language = 3;
  EXPECT_EQ(gameopt_Default(OPT_LANGUAGE), 3) << "the current language";
  g_language = 0;
}

TEST_F(GameOptions, TheResetSetsFullVolumesStereoAndTheRaceCopies)
{
  OptionValues[12] = 2;
  OptionValues[21] = 8;
  OptionValues[28] = 1;
  gameopt_ResetAndApply();
  EXPECT_EQ(OptionValues[12], 10);
  EXPECT_TRUE(soundasks::MusicFade(1.0f, 0.05f));
  EXPECT_TRUE(soundasks::EffectsFade(1.0f, 0.05f));
  EXPECT_EQ(soundasks::MonoAsked(), 0);
  EXPECT_EQ(g_raceOptions.laps, 3);
  EXPECT_EQ(g_raceOptions.drones, 5);
  EXPECT_EQ(g_mirrorTrack, 0);
  EXPECT_EQ(g_raceOptions.stuntScoreTarget, 69);
  EXPECT_EQ(g_raceOptions.battleTarget, 10);
  EXPECT_EQ(g_raceOptions.battleMinutes, 8);
}

// Options set away from their defaults, so that each rule shows whether it copies or forces.
void SetAwayFromDefaults()
{
  OptionValues[21] = 7; // laps
  OptionValues[22] = 4; // drones
  OptionValues[23] = 3; // drone level
  OptionValues[24] = 5; // pace cars
  OptionValues[26] = 1; // pace mode
  OptionValues[27] = 1; // backward
  OptionValues[28] = 1; // mirror
  OptionValues[29] = 2; // fog
  OptionValues[30] = 3; // gravity
  OptionValues[31] = 1;
  OptionValues[32] = 2;  // stunt rule
  OptionValues[34] = 40; // stunt points
  OptionValues[35] = 7;  // stunt minutes
  OptionValues[36] = 12; // stunt items
  OptionValues[37] = 1;  // battle rule
  OptionValues[38] = 25; // battle score
  OptionValues[39] = 3;  // battle minutes
}

TEST_F(GameOptions, TheRaceRulesOfEachGameTypeAndTheAttractDemo)
{
  struct Rules
  {
    const char* what;
    uint32_t mode;
    int type, players;
    int laps, drones, level, pace, paceMode, backward, mirror, fog, gravity, o31;
  };
  const Rules cases[] = {
      {"race", MODE_RACE_REQUESTED, 0, 1, 7, 4, 3, 5, 1, 1, 1, 2, 3, 1},
      {"race, three players", MODE_RACE_REQUESTED, 0, 3, 7, 0, 3, 5, 1, 1, 1, 2, 3, 1},
      {"sprint", MODE_RACE_REQUESTED, 1, 1, 1, 0, 3, 5, 1, 1, 1, 2, 3, 0},
      {"ghost race", MODE_RACE_REQUESTED, 2, 1, 3, 0, 1, 2, 0, 1, 0, 2, 0, 0},
      {"series", MODE_RACE_REQUESTED, 3, 1, 3, 5, 1, 2, 2, 0, 0, 0, 0, 0},
      {"stunt", MODE_RACE_REQUESTED, 4, 1, 1, 0, 3, 0, 0, 0, 1, 2, 3, 0},
      {"gauntlet", MODE_RACE_REQUESTED, 5, 1, 1, 0, 3, 0, 0, 0, 1, 0, 0, 0},
      {"battle", MODE_RACE_REQUESTED, 6, 2, 1, 0, 3, 0, 0, 0, 1, 2, 3, 0},
      {"attract", MODE_ATTRACT, 0, 1, 3, 6, 1, 2, 2, 0, 0, 0, 0, 0},
  };
  for (const Rules& c : cases)
  {
    SCOPED_TRACE(c.what);
    SetAwayFromDefaults();
    g_gameMode = c.mode;
    g_gameType = c.type;
    g_numPlayers = static_cast<int8_t>(c.players);
    gameopt_StoreToProfiles();
    const RaceOptions& r = g_raceOptions;
    EXPECT_EQ(r.laps, c.laps);
    EXPECT_EQ(r.drones, c.drones);
    EXPECT_EQ(r.droneLevel, c.level);
    EXPECT_EQ(r.paceCars, c.pace);
    EXPECT_EQ(r.paceMode, c.paceMode);
    EXPECT_EQ(g_trackBackward, c.backward);
    EXPECT_EQ(g_mirrorTrack, c.mirror);
    EXPECT_EQ(g_fogLevel, c.fog);
    EXPECT_EQ(r.gravity, c.gravity);
    EXPECT_EQ(r.option31, c.o31);
  }
  // The stunt and battle settings come with their game types.
  SetAwayFromDefaults();
  g_gameMode = MODE_RACE_REQUESTED;
  g_gameType = 4;
  gameopt_StoreToProfiles();
  EXPECT_EQ(g_raceOptions.stuntRule, 2);
  EXPECT_EQ(g_raceOptions.stuntScoreTarget, 40);
  EXPECT_EQ(g_raceOptions.stuntMinutes, 7);
  EXPECT_EQ(g_raceOptions.stuntCountTarget, 12);
  g_gameType = 6;
  gameopt_StoreToProfiles();
  EXPECT_EQ(g_raceOptions.battleRule, 1);
  EXPECT_EQ(g_raceOptions.battleTarget, 25);
  EXPECT_EQ(g_raceOptions.battleMinutes, 3);
}

TEST_F(GameOptions, TheHudSwitchesFollowTheirOptionsAndTheGameTypesRules)
{
  // Every switch option on (9 is off by default), then each game type's store: the switches
  // it turns off, the rest as their options say.
  struct Case
  {
    int type;
    std::vector<int> off;
  };
  const Case cases[] = {
      {0, {}}, {1, {}}, {2, {}}, {3, {}}, {4, {0, 6}}, {5, {0, 6, 11}}, {6, {0, 5, 6, 11}},
      {0, {}}};
  const int switches[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 18};
  for (int n : switches)
    OptionValues[n] = 1;
  for (const Case& c : cases)
  {
    g_gameType = c.type;
    gameopt_StoreToProfiles();
    for (int n : switches)
    {
      const bool off = std::find(c.off.begin(), c.off.end(), n) != c.off.end();
      EXPECT_EQ(g_hudSwitch[n], off ? 0 : 1) << "type " << c.type << " switch " << n;
    }
  }
  // The large radar's option off; one out of its range shows its element (the default).
  OptionValues[18] = 0;
  OptionValues[3] = 9;
  gameopt_StoreToProfiles();
  EXPECT_EQ(g_hudSwitch[18], 0);
  EXPECT_EQ(g_hudSwitch[3], 1);
  // The reset takes every switch from the defaults: all on but 9.
  gameopt_ResetAndApply();
  for (int n : switches)
    EXPECT_EQ(g_hudSwitch[n], n == 9 ? 0 : 1) << n;
}

TEST_F(GameOptions, TheHiddenSwitchesComeBackFromTheirShownValuesButNotInTheGhostRace)
{
  HiddenOptionValues[4] = 1;
  HiddenOptionValues[5] = 1;
  HiddenOptionValues[11] = 2;
  HiddenOptionValues[12] = 2;
  HiddenOptionValues[19] = 1;
  HiddenOptionValues[3] = 1; // the shown value is the option itself: no variable behind it
  gameopt_StoreToProfiles();
  EXPECT_EQ(g_noAutoRespawn, 1);
  EXPECT_EQ(g_matrixScaleSwitch, 1);
  EXPECT_EQ(g_extraWeight, 2);
  EXPECT_EQ(g_carCrashSwitch, 2);
  EXPECT_EQ(g_quickResetSwitch, 1);
  // The ghost race runs without them, and the shown values stay for the next race.
  g_gameType = 2;
  gameopt_StoreToProfiles();
  EXPECT_EQ(g_noAutoRespawn + g_matrixScaleSwitch + g_extraWeight + g_carCrashSwitch +
                g_quickResetSwitch,
            0);
  EXPECT_EQ(HiddenOptionValues[11], 2);
  g_gameType = 0;
  gameopt_StoreToProfiles();
  EXPECT_EQ(g_extraWeight, 2);
  // The reset clears the shown values and the variables.
  gameopt_ResetAndApply();
  for (int16_t shown : HiddenOptionValues)
    EXPECT_EQ(shown, 0);
  EXPECT_EQ(g_extraWeight, 0);
  EXPECT_EQ(g_carCrashSwitch, 0);
}

TEST_F(GameOptions, TheGeneralOptionsGoIntoEachHumansProfileButNotInTheAttractDemo)
{
  g_numPlayers = 2;
  g_playerControls[0].profile = 0x1000;
  g_playerControls[2].profile = 0x3000; // not playing
  gameopt_StoreToProfiles();
  EXPECT_EQ(Calls("profile_SetOption:1000,"), GAME_OPTION_GENERAL);
  EXPECT_EQ(Calls("profile_SetOption:1000,14,18"), 1);
  EXPECT_EQ(Calls("profile_SetOption:3000,"), 0);
  standins::Calls().clear();
  g_gameMode = MODE_ATTRACT;
  gameopt_StoreToProfiles();
  EXPECT_EQ(Calls("profile_SetOption:"), 0);
}

TEST_F(GameOptions, AFrontEndScreenIsNeverMirrored)
{
  OptionValues[28] = 1;
  for (uint32_t mode : {MODE_TITLE, MODE_RACESETUP, MODE_CARSEL, MODE_RACE_REQUESTED})
  {
    SCOPED_TRACE(mode);
    g_gameMode = mode;
    gameopt_StoreToProfiles();
    EXPECT_EQ(g_mirrorTrack, mode == MODE_RACE_REQUESTED ? 1 : 0);
  }
}

TEST_F(GameOptions, AnOptionOutsideItsRangeIsAppliedAsItsDefault)
{
  struct Case
  {
    int n, value, applied;
  };
  const Case cases[] = {{14, 20, 18}, {14, -1, 18}, {16, 6, 0},    {21, 9, 3},  {21, 0, 3},
                        {22, 6, 5},   {19, 11, 0},  {20, -11, 0},  {38, 4, 10}, {34, 101, 69},
                        {21, 8, 8},   {22, 0, 0},   {19, -10, -10}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << "option " << c.n << " at " << c.value);
    OptionValues[c.n] = static_cast<int8_t>(c.value);
    EXPECT_EQ(gameopt_Applied(c.n), c.applied);
    OptionValues[c.n] = static_cast<int8_t>(gameopt_Default(c.n));
  }
  // Where the race takes them.
  OptionValues[21] = 100;
  OptionValues[22] = -3;
  gameopt_StoreToProfiles();
  EXPECT_EQ(g_raceOptions.laps, 3);
  EXPECT_EQ(g_raceOptions.drones, 5);
}

TEST_F(GameOptions, ThePlayersStartWithoutPortsOnTheirOwnCars)
{
  g_numPlayers = 3;
  g_numViews = 2;
  for (PlayerControl& c : g_playerControls)
    c.port = 0;
  OptionValues[13] = 4;
  gameopt_InitPlayers();
  for (int n = 0; n < 4; n++)
  {
    EXPECT_EQ(g_playerControls[n].port, INPUT_NO_PORT) << n;
    EXPECT_EQ(g_playerControls[n].car, n) << n;
  }
  EXPECT_EQ(OptionValues[13], 10);
  EXPECT_EQ(g_numPlayers, 1);
  EXPECT_EQ(g_numViews, 1);
}
} // namespace
