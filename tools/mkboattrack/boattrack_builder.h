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
  // Of the sector leaving the line: its light (Course::lights), its terrain meshes (parts of
  // Course::terrain) and its mirror plane (0: none); of both edges on the line: their fog
  // (Course::fogs).
  int light = -1;
  int meshFirst = 0, meshCount = 0;
  float mirror = 0;
  int fog = -1;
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
  std::vector<r2build::TrackLightDef> lights;
  std::vector<r2build::TrackFog> fogs;
  std::vector<r2build::TrackLightTemplate> templates; // the terrain mesh's lights
  std::vector<std::array<uint32_t, 19>> effects;      // 76-byte effect records as words
  // Sectors a sector sees behind and ahead of it along the course (-1: every sector).
  int visibleBehind = -1, visibleAhead = -1;
};

// The game's limits a course must keep; Check names the first one it breaks.
struct Limits
{
  int sectors = 300;     // the sector search follows at most 300 links
  int visible = 100;     // the water drawing and its chains hold 100 sectors of a view
  int waterfalls = 25;   // waterfall records and waterfall edges with a waterfall object
  int effects = 35;      // steam plume slots
  int cameraPoints = 20; // camera point slots (subtypes 1..20)
  int craft = 10;        // physics-driven craft on the radar
  int lateDraws = 10;    // objects drawn after the world
  int identifier = 11;   // characters of an object's collision identifier
};
// An empty string, or what the course breaks with the limit named ("track X: 310 sectors, at
// most 300 (...)").
std::string CheckLimits(const Course& course, const Limits& limits = Limits());
// The same for the world file's reader of a built entry: fewer than 16384 references and
// under 8 MB of data, else the reader leaves the entry out.
std::string CheckEntryLimits(const r2build::Entry& entry);

// A track object of class cls and subtype sub at (x, y, z) turned by yaw, drawn with mesh.
r2build::TrackObject Object(uint16_t cls, uint16_t sub, const std::string& mesh, float x, float y,
                            float z, uint16_t yaw = 0);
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
