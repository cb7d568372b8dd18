// boattrack_builder.h -- boat racer tracks for tests, the fuzz target, the benchmark and the
// demo: a course given as a centreline of cross lines becomes a track 'H' entry (through the
// engine's track builder) with its sectors' water fields, starts, the path (sectors, edges,
// branch lists for one fork, the finish line of a loop) and circler records; the two courses
// the simulation's tests drive; and an SVG top view.
//
// The track record's free words carry the path: 87 path sector count, 88 the path sectors, 89
// path edge count, 90 the path edges, 91 the finish-line record (five floats) or 0, 92 circler
// count, 93 the circler records. Branch lists follow them in the entry.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/mkr2/r2_builder.h"
#include "tools/mkr2/r2_track.h"

namespace boattrack
{
// One cross line of the course.
struct CrossLine
{
  float x = 0, z = 0; // centre
  float width = 200;
  float heightIn = 0;     // the water arriving at the line
  float heightOut = 0;    // the water leaving it (lower: a waterfall edge)
  int32_t waterType = 0;  // of the sector leaving the line
  uint32_t pathFlags = 0; // of the path sector leaving the line (0x10000, 0x20000, 0x40000)
  // Of the edge arriving at the line (the end edge of the sector before): bit 0 no waterfall
  // object, bits 1-2 the waterfall's kind (no mist, wide).
  uint32_t waterfallFlags = 0;
  std::array<uint32_t, 4> tripwires{}; // ids of the link that crosses this line
};

struct Course
{
  std::string name = "HCOURSE____";
  std::vector<CrossLine> lines;
  bool loop = false;              // the last line closes onto the first
  int forkFrom = -1, forkTo = -1; // path sectors forkFrom .. forkTo - 1 split into two halves
  uint8_t forkMasks[2] = {1, 6};
  std::vector<std::array<float, 6>> circlers; // pattern, scaleX, scaleZ, centreX, centreZ, angle
  float amplitude = 0.5f;
  // Collision polygons (each listed in sector polySector[i]) and track objects.
  std::vector<std::array<float, 3>> vertices;
  std::vector<r2build::TrackPoly> polys;
  std::vector<int> polySector;
  std::vector<r2build::TrackObject> objects;
  r2build::Mesh terrain; // the scenery mesh (none without parts)
  // Waterfalls standing free of the water's edges (the track's 44-byte waterfall records).
  struct WaterfallRecord
  {
    float lip[3];
    float direction[3];
    float width, height;
    uint32_t flags;
  };
  std::vector<WaterfallRecord> waterfalls;
};

// The 'H' entry of a course.
r2build::Entry TrackEntry(const Course& course);
// Banks of collision class `surface` along both rims and, with a fork, round its island (from
// 20 under the lower water height of each line to 40 over the higher), their fronts towards the
// water, each in its sector.
void AddBanks(Course* course, uint8_t surface);
// The looped course: straights, a hairpin, an S-bend, a fork round an island and a flume down
// with a flume back up (38 lines), banked (class 12) along its rims and round the island.
Course LoopCourse();
// The point-to-point course: a straight with a waterfall edge, a sector without the stuck test
// and one that is no recovery sector (16 lines).
Course SprintCourse();
// A top view: water sectors, path sectors (branches, flags), the racing band's centres.
std::string Svg(const Course& course);
// The racing band centre of line i on the full path edge (band from 10% to 90%).
void BandCentre(const Course& course, int i, float* x, float* z);
} // namespace boattrack
