// numbered_tracks.h -- the generated courses raced as tracks 1 and 3, laid out where the
// simulation's fixed tables put things on those tracks: track 1 a long loop from a basin at
// water level 0 down a long flume (one small fall) to a deep channel and a lake 235 below and
// back up a long rise, with the fish schools' five loops under its water, a low sun ahead of the
// start, a storm switched on past the start (and off again before the finish), lightning arcs and
// lanterns; track 3 a loop at 180 below with the two schools' loops in its wide straight, ambient
// craft of all eight kinds waiting beside the racing line and a circling craft on two circler
// records.
#pragma once

#include <string>
#include <vector>

#include "tools/mkboattrack/boattrack_builder.h"
#include "tools/mkr2/r2_builder.h"

namespace numbered
{
constexpr const char* TRACK1_NAME = "HTRACK_1___";
constexpr const char* TRACK3_NAME = "HTRACK_3___";
// The course of track 1 or 3.
boattrack::Course Track(int number);
// The track entry and the meshes its objects name that the other generated assets do not hold
// (the lightning bolt of two parts, the lantern). The sun marker, the lantern glow, the fish
// and the ambient craft come from the assets tool's environment and ambient entries.
std::vector<r2build::Entry> Entries(int number);
} // namespace numbered
