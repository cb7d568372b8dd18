// gameopt.h -- the car racer's 41 game options: 0-20 the general settings each profile keeps,
// 21-40 the race settings the profile keeps per track; their defaults, the reset that applies
// them, the store into the profiles with the race rules of the game type, and the player
// records' start-up. An option outside its range takes its default wherever it is applied.
#pragma once

#include <cstdint>

constexpr int GAME_OPTION_COUNT = 41;
constexpr int GAME_OPTION_GENERAL = 21; // options 0-20 go into the profiles
constexpr int OPT_MUSIC_VOLUME = 12;    // 0-10, the music at option / 10
constexpr int OPT_EFFECTS_VOLUME = 13;
constexpr int OPT_MUSIC_CHOICE = 14; // 0-17 a stream, 18 the track's own, 19 none
constexpr int OPT_MONO = 15;
constexpr int OPT_LANGUAGE = 16;
constexpr int MUSIC_CHOICE_NONE = 19;

extern int8_t OptionValues[GAME_OPTION_COUNT];
// The race HUD's element switches (1 shown), each at the index of the option that sets it:
// 0-11 and 18 (the large radar "RADAR_LG"); the others stay 0. The game type turns some off:
// the map (0) and the odometer (6) in the stunt arenas, the map, 6 and 11 in the gauntlet and
// the battle arenas, and 5 in the battle arenas.
constexpr int HUD_SWITCHES = 19;
extern uint8_t g_hudSwitch[HUD_SWITCHES];
// Per option its lowest and highest value, as the screens that edit it set it.
extern const int8_t GameOptionRange[GAME_OPTION_COUNT][2];

// The default of option n (the language's is the current language); 0 outside 0-40.
int gameopt_Default(int n);
// Option n as it is applied: its value, or its default when the value is out of its range.
int gameopt_Applied(int n);
// Default button mappings, every option its default, then applied.
void gameopt_ResetAndApply();
// The general options into each human player's profile (not in the attract demo), then the
// race rules of the current game type; a front-end mode leaves the track unmirrored.
void gameopt_StoreToProfiles();
// The four player records without ports, each on its own car; the reset; one player, one view.
void gameopt_InitPlayers();

// What the options call of the modules not in the front end: the profiles' option bytes, the
// current series race's track settings, and the sound's volumes and output.
void profile_SetOption(uint32_t profile, int n, int value);
int profile_GetOption(uint32_t profile, int n);
struct SeriesRaceSettings
{
  int backward, mirror, fog, gravity;
};
SeriesRaceSettings series_CurrentRaceSettings();
// The button-sequence list's shown values, one per entry 0-22 (its screen switches them).
constexpr int HIDDEN_OPTION_ENTRIES = 23;
extern int16_t HiddenOptionValues[HIDDEN_OPTION_ENTRIES];
int series_PlayerProfileIndex();
void sound_SetEffectsVolume(float volume, float seconds);
void sound_SetMonoMode(int mono);
