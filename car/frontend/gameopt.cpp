// gameopt.cpp -- the game options (see gameopt.h).
#include "car/frontend/gameopt.h"

#include "car/core/area.h"
#include "car/core/flow.h"
#include "car/core/input.h"
#include "car/core/mode.h"
#include "car/core/race.h"
#include "car/core/view.h"
#include "car/sim/carcoll.h"
#include "car/sim/cartype.h"
#include "car/sim/crash.h"
#include "car/sim/respawn.h"
#include "car/visuals/msg.h"

namespace
{
// Passed as the seconds of both volume changes in gameopt_ResetAndApply.
constexpr float VOLUME_FADE = 0.05f;
// -1 marks the language, which defaults to the current one.
constexpr int8_t DEFAULTS[GAME_OPTION_COUNT] = {1,  1, 1,  1, 1, 1, 1,  1, 1,  0, 1,  1, 10, 10,
                                                18, 0, -1, 1, 1, 0, 0,  3, 5,  1, 2,  0, 2,  0,
                                                0,  0, 0,  0, 0, 0, 69, 5, 30, 0, 10, 8, 0};
constexpr int ATTRACT_LAPS = 3, ATTRACT_DRONES = 6;

// Narrows an applied option for the byte-sized race variables. The ranges run from -10 to 100, so
// a value inside its range survives the cast unchanged.
int8_t Byte(int n)
{
  return static_cast<int8_t>(gameopt_Applied(n));
}

// The race settings every game type but the attract demo copies as set (23, 24, 26, 27, 29,
// 30, 31), before its own rules change some.
// The options that set a HUD switch.
constexpr int HUD_OPTIONS[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 18};

// The number n indexes both the option and the switch, so it has to stay below HUD_SWITCHES. Any
// nonzero value is stored as 1.
void HudSwitch(int n, int on)
{
  g_hudSwitch[n] = static_cast<uint8_t>(on != 0);
}

// The race variables the button-sequence list switches and each store puts back from its shown
// values: entry 4 the respawn switch, 5 the body-matrix growth, 11 the engine boost (extra
// weight), 12 the car-to-car collision mode, 19 the quick-reset switch. The ghost race runs
// without them.
void HiddenSwitches(bool on)
{
  // With on false the five variables get 0 while HiddenOptionValues keeps what the list shows, so
  // a later call with true brings the switches back.
  auto shown = [on](int entry) { return static_cast<int8_t>(on ? HiddenOptionValues[entry] : 0); };
  g_noAutoRespawn = shown(4);
  g_matrixScaleSwitch = shown(5);
  g_extraWeight = shown(11);
  g_carCrashSwitch = shown(12);
  g_quickResetSwitch = shown(19);
}

// Each setting goes through Byte, so a value out of range is replaced by its default here: option
// 23 at 9 lies outside 0-3 and gives drone level 1. Option 28 becomes a plain 0 or 1 for the
// mirror switch.
void RaceSettingsAsSet()
{
  g_raceOptions.droneLevel = Byte(23);
  g_raceOptions.paceCars = Byte(24);
  g_raceOptions.paceMode = Byte(26);
  g_trackBackward = static_cast<uint8_t>(Byte(27));
  g_fogLevel = Byte(29);
  g_raceOptions.gravity = Byte(30);
  g_raceOptions.option31 = Byte(31);
  g_mirrorTrack = Byte(28) > 0;
}

// The two targets are taken from gameopt_Applied without the narrowing to a byte that the rule and
// the minutes go through.
void StuntSettings()
{
  g_raceOptions.stuntRule = Byte(32);
  g_raceOptions.stuntScoreTarget = gameopt_Applied(34);
  g_raceOptions.stuntMinutes = Byte(35);
  g_raceOptions.stuntCountTarget = gameopt_Applied(36);
}

void BattleSettings()
{
  g_raceOptions.battleRule = Byte(37);
  g_raceOptions.battleTarget = gameopt_Applied(38);
  g_raceOptions.battleMinutes = Byte(39);
}

// Turns the options and the game type into the settings of the coming race. The attract demo takes
// fixed values and returns before any option is read. The other types start from the settings as
// set, and each case then overwrites just what its type fixes, so a setting that a case does not
// name keeps the player's choice.
void RaceRules()
{
  RaceOptions& r = g_raceOptions;
  if (g_gameMode & MODE_ATTRACT)
  {
    r.laps = ATTRACT_LAPS;
    r.drones = ATTRACT_DRONES;
    g_trackBackward = 0;
    g_mirrorTrack = 0;
    g_fogLevel = 0;
    r.gravity = 0;
    r.droneLevel = 1;
    r.paceCars = 2;
    r.paceMode = 2;
    r.option31 = 0;
    return;
  }
  RaceSettingsAsSet();
  // Both switches are set from their options before the cases below turn them off for some types.
  // Set afterwards, they would bring the hidden elements back.
  HudSwitch(6, Byte(6));
  HudSwitch(11, Byte(11));
  switch (g_gameType)
  {
  case 0:
    r.laps = Byte(21);
    // Drones race only with one or two players: with option 22 at 5, two players get five drones
    // and three players get none.
    r.drones = g_numPlayers >= 3 ? 0 : Byte(22);
    break;
  case 1:
    r.laps = 1;
    r.drones = 0;
    r.option31 = 0;
    break;
  case 2: // the ghost race
    r.laps = 3;
    r.drones = 0;
    g_mirrorTrack = 0;
    r.gravity = 0;
    r.droneLevel = 1;
    r.paceCars = 2;
    r.paceMode = 0;
    r.option31 = 0;
    // Undoes the HiddenSwitches(true) that gameopt_StoreToProfiles makes just before it calls
    // RaceRules. Direction and fog are not named in this case and stay as the options set them.
    HiddenSwitches(false);
    break;
  case 3: // the series: the track settings of its current race
  {
    const SeriesRaceSettings s = series_CurrentRaceSettings();
    const int player = series_PlayerProfileIndex();
    // An index outside 0-3 must not reach the four player records, so it selects profile 0
    // instead. Options 24 and 31 are then read from this profile and not from OptionValues.
    const uint32_t profile = player >= 0 && player < 4 ? g_playerControls[player].profile : 0u;
    r.laps = 3;
    r.drones = 5;
    g_trackBackward = static_cast<uint8_t>(s.backward);
    g_mirrorTrack = static_cast<uint8_t>(s.mirror);
    g_fogLevel = static_cast<int8_t>(s.fog);
    r.gravity = static_cast<int8_t>(s.gravity);
    r.droneLevel = 1;
    r.paceCars = static_cast<int8_t>(profile_GetOption(profile, 24));
    r.option31 = static_cast<int8_t>(profile_GetOption(profile, 31));
    r.paceMode = 2;
    break;
  }
  case 4: // the stunt arenas
  case 5: // the gauntlet
  case 6: // the battle arenas
    r.laps = 1;
    r.drones = 0;
    g_trackBackward = 0;
    r.paceCars = 0;
    r.paceMode = 0;
    r.option31 = 0;
    HudSwitch(0, 0);
    HudSwitch(6, 0);
    // Types 4 and 6 keep the fog and gravity that were set from the options; type 5 clears both.
    if (g_gameType == 4)
      StuntSettings();
    else if (g_gameType == 6)
    {
      BattleSettings();
      HudSwitch(5, 0);
    }
    else
    {
      g_fogLevel = 0;
      r.gravity = 0;
    }
    if (g_gameType != 4)
      HudSwitch(11, 0);
    break;
  default:
    break;
  }
}
} // namespace

uint8_t g_hudSwitch[HUD_SWITCHES] = {};
// The same values as DEFAULTS except for the language, which starts at 0 here where DEFAULTS holds
// its -1 marker. gameopt_ResetAndApply replaces it with the current language.
int8_t OptionValues[GAME_OPTION_COUNT] = {1,  1, 1, 1, 1, 1, 1,  1, 1,  0, 1,  1, 10, 10,
                                          18, 0, 0, 1, 1, 0, 0,  3, 5,  1, 2,  0, 2,  0,
                                          0,  0, 0, 0, 0, 0, 69, 5, 30, 0, 10, 8, 0};
const int8_t GameOptionRange[GAME_OPTION_COUNT][2] = {
    {0, 1},  {0, 1},    {0, 1},    {0, 1},  {0, 1},  {0, 1},  {0, 1}, {0, 1},   {0, 1},
    {0, 1},  {0, 1},    {0, 1},    {0, 10}, {0, 10}, {0, 19}, {0, 1}, {0, 5},   {0, 1},
    {0, 1},  {-10, 10}, {-10, 10}, {1, 8},  {0, 5},  {0, 3},  {0, 5}, {0, 1},   {0, 2},
    {0, 1},  {0, 1},    {0, 3},    {0, 4},  {0, 1},  {0, 2},  {0, 1}, {1, 100}, {1, 20},
    {1, 50}, {0, 1},    {5, 50},   {1, 20}, {0, 1}};

int gameopt_Default(int n)
{
  if (n < 0 || n >= GAME_OPTION_COUNT)
    return 0;
  return n == OPT_LANGUAGE ? g_language : DEFAULTS[n];
}

// The stored value itself is not corrected. Both ends of a range are allowed: option 21 accepts 1
// to 8, so 8 is used as it is and 9 gives the default 3.
int gameopt_Applied(int n)
{
  if (n < 0 || n >= GAME_OPTION_COUNT)
    return 0;
  const int v = OptionValues[n];
  return v < GameOptionRange[n][0] || v > GameOptionRange[n][1] ? gameopt_Default(n) : v;
}

void gameopt_ResetAndApply()
{
  // Every player's mapping, whatever the number of players.
  const int8_t players = g_numPlayers;
  // The player count is raised only around this call and put back straight after it.
  g_numPlayers = 4;
  input_DefaultMappings(1);
  g_numPlayers = players;
  // The values are all filled before anything is applied, since the calls below read them back
  // through gameopt_Applied. A volume of 10 then becomes 10 / 10 = 1.0.
  for (int n = 0; n < GAME_OPTION_COUNT; n++)
    OptionValues[n] = static_cast<int8_t>(gameopt_Default(n));
  sound_SetEffectsVolume(static_cast<float>(gameopt_Applied(OPT_EFFECTS_VOLUME)) / 10.0f,
                         VOLUME_FADE);
  sound_SetMusicVolume(static_cast<float>(gameopt_Applied(OPT_MUSIC_VOLUME)) / 10.0f, VOLUME_FADE);
  sound_SetMonoMode(gameopt_Applied(OPT_MONO));
  g_raceOptions.laps = Byte(21);
  g_raceOptions.drones = Byte(22);
  for (int n : HUD_OPTIONS)
    HudSwitch(n, Byte(n));
  RaceSettingsAsSet();
  // After the reset this writes back the language already in use, as that is the option's default.
  g_language = static_cast<int16_t>(gameopt_Applied(OPT_LANGUAGE));
  StuntSettings();
  BattleSettings();
  for (int16_t& shown : HiddenOptionValues)
    shown = 0;
  HiddenSwitches(false);
}

// The profiles receive the raw OptionValues, not the applied ones, and a player whose profile is 0
// is passed over. The switches and race rules are set in the attract demo too.
void gameopt_StoreToProfiles()
{
  if (!(g_gameMode & MODE_ATTRACT))
    for (int p = 0; p < g_numPlayers && p < 4; p++)
      if (g_playerControls[p].profile)
        for (int n = 0; n < GAME_OPTION_GENERAL; n++)
          profile_SetOption(g_playerControls[p].profile, n, OptionValues[n]);
  // Switches 6 and 11 follow the game type's rules.
  for (int n : HUD_OPTIONS)
    if (n != 6 && n != 11)
      HudSwitch(n, Byte(n));
  // Has to come before RaceRules, which clears these switches again for the ghost race.
  HiddenSwitches(true);
  RaceRules();
  if (g_gameMode & MODE_FRONTEND_MASK)
    g_mirrorTrack = 0;
}

void gameopt_InitPlayers()
{
  for (int n = 0; n < 4; n++)
  {
    g_playerControls[n].port = INPUT_NO_PORT;
    g_playerControls[n].car = static_cast<uint8_t>(n);
  }
  // The reset puts back whatever player count it found, so the count of one is set after it.
  gameopt_ResetAndApply();
  g_numViews = 1;
  g_numPlayers = 1;
}
