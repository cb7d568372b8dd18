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

// A loop's lap line gives its first laps the first bonuses.
constexpr TrackDefaultRow TRACK_DEFAULTS[TRACK_DEFAULT_TRACKS] = {
    {{26, 70, 65, 60, 55, 50, 45, 40, 35, 30}, {8, 18, 27, 22, 19}},
    {{30, 51, 49, 47, 45, 43, 41, 39, 37, 35}, {20, 25, 30, 25, 25}},
    {{15, 86, 80, 74, 68, 62, 56, 50, 44, 38}, {16, 25, 29, 32, 25}},
    {{32, 58, 55, 53, 50, 47, 44, 41, 38, 35}, {15, 24, 23, 16, 19}},
    {{26, 47, 46, 45, 44, 43, 42, 41, 40, 39}, {10, 34, 17, 27, 25}},
    {{22, 92, 86, 84, 80, 76, 72, 68, 64, 60}, {28, 77, 22, 42, 33}},
    {{12, 72, 67, 62, 57, 52, 47, 42, 37, 32}, {20, 22, 16, 26, 25}},
    {{28, 45, 43, 41, 39, 37, 35, 33, 31, 29}, {15, 17, 22, 30, 25}},
    {{55, 88, 84, 80, 76, 72, 68, 64, 60, 56}, {19, 17, 17, 21, 0}},
    {{40, 37, 35, 33, 30, 28, 26, 24, 22, 20}, {25, 25, 25, 25, 25}},
    {{55, 75, 70, 65, 60, 55, 50, 45, 40, 35}, {40, 25, 25, 0, 0}},
    {{42, 61, 59, 57, 55, 53, 51, 49, 47, 45}, {41, 40, 0, 0, 0}},
    {{43, 59, 56, 53, 50, 47, 44, 41, 38, 35}, {42, 42, 0, 0, 0}},
};
