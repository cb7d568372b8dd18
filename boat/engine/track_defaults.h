// track_defaults.h -- the built-in race-time blocks' leading values: each track's row 0 (the
// start time, then the level curve) and its five checkpoint bonuses, in seconds. The data image's
// courses are laid out by them (a good run reaches each checkpoint inside its allowance), so
// the content tools read the same table.
#pragma once

constexpr int TRACK_DEFAULT_TRACKS = 13;

struct TrackDefaultRow
{
  float row0[10];
  float bonus[5];
};

// Track 0's row is the reference; the others follow their courses' lengths. A loop's lap line
// gives its first laps the first bonuses.
constexpr TrackDefaultRow TRACK_DEFAULTS[TRACK_DEFAULT_TRACKS] = {
    {{26, 70, 65, 60, 55, 50, 45, 40, 35, 30}, {8, 18, 27, 22, 19}},
    {{30, 51, 49, 47, 45, 43, 41, 39, 37, 35}, {20, 25, 30, 25, 25}},
    {{19, 108, 100, 93, 85, 78, 70, 63, 55, 48}, {20, 31, 36, 40, 31}},
    {{32, 58, 55, 53, 50, 47, 44, 41, 38, 35}, {15, 24, 23, 16, 19}},
    {{26, 47, 46, 45, 44, 43, 42, 41, 40, 39}, {10, 34, 17, 27, 25}},
    {{22, 92, 86, 84, 80, 76, 72, 68, 64, 60}, {28, 77, 22, 42, 33}},
    {{15, 89, 82, 76, 70, 64, 58, 52, 46, 39}, {25, 27, 20, 32, 31}},
    {{38, 60, 58, 55, 52, 50, 47, 44, 42, 39}, {20, 23, 29, 40, 34}},
    {{88, 141, 134, 128, 122, 115, 109, 102, 96, 90}, {30, 27, 27, 34, 0}},
    {{50, 46, 44, 41, 38, 35, 33, 30, 28, 25}, {31, 31, 31, 31, 31}},
    {{55, 75, 70, 65, 60, 55, 50, 45, 40, 35}, {40, 25, 25, 0, 0}},
    {{68, 99, 96, 92, 89, 86, 83, 79, 76, 73}, {66, 65, 0, 0, 0}},
    {{78, 107, 102, 96, 91, 86, 80, 75, 69, 64}, {76, 76, 0, 0, 0}},
};
