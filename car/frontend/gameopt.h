// gameopt.h -- the car racer's 41 game options: 0-20 the general settings each profile keeps,
// 21-40 the race settings the profile keeps per track; their defaults.
#pragma once

#include <cstdint>

constexpr int GAME_OPTION_COUNT = 41;
constexpr int OPT_MUSIC_VOLUME = 12; // 0-10, the music at option / 10
constexpr int OPT_EFFECTS_VOLUME = 13;
constexpr int OPT_MUSIC_CHOICE = 14; // 0-17 a stream, 18 the track's own, 19 none
constexpr int OPT_LANGUAGE = 16;
constexpr int MUSIC_CHOICE_NONE = 19;

extern int8_t OptionValues[GAME_OPTION_COUNT];

// The default of option n (the language's is the current language); 0 outside 0-40.
int gameopt_Default(int n);
