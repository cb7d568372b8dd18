// temple_track.h -- the temple course (track 5): a descending channel carrying every trap,
// the reacting scenery and the finale figure of class 16, a storm with its tripwires and
// objects, the tripwires 190-206 and the finale stretch marked by 198 and 199, a scenery mesh
// with the two flowing materials, and every mesh and animation those objects load.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "tools/mkboattrack/boattrack_builder.h"
#include "tools/mkr2/r2_builder.h"

namespace temple
{
constexpr const char* TRACK_NAME = "HTEMPLE5___";
constexpr int TRACK_NUMBER = 5;
// The cross lines: 46, 1200 wide and 1000 apart along z, at x 17975 to z 14000, then drifting
// to 20430.
constexpr int LINES = 46;
constexpr float LINE_SPACING = 1000.0f;
// Lines whose links carry the finale stretch's marks: the stretch is the sectors between.
constexpr int STRETCH_FROM_LINE = 38;
constexpr int STRETCH_TO_LINE = 43;

// The course centre's x and the water's height at z.
float CentreX(float z);
float WaterHeight(float z);
// The course with its objects and tripwires.
boattrack::Course Course();
// The tripwire ids of line i (up to four, 0 for none).
std::array<uint32_t, 4> LineTripwires(int line);
// The world file's entries: the track, then the meshes, the limbs' animation and the
// lantern's glow.
std::vector<r2build::Entry> Entries();
// The finale's portal data as the fuzz target reads it: a sector count n (1..60), then for
// each link i (the link into sector i) four 16-bit little-endian tripwire ids, sector i's
// onward link (its index modulo n; 255: none) and a branch flag (bit 0: a second onward link).
// The seeds: the course's links with the stretch, without its end mark, closed into a ring,
// and with a branch inside the stretch.
std::vector<std::vector<uint8_t>> PortalSeeds();
} // namespace temple
