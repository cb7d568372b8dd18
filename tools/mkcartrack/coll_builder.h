// coll_builder.h -- builds a car racer track's road set, its collision file: polygons given in
// world coordinates are framed and packed (point runs, or one point an entry), a quadtree is
// split over them until no cell lists more than a handful, and the leaf lists are laid out so
// that the later half need the offsets' 17th bit.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/mkcartrack/course.h"
#include "tools/mkcartrack/track_builder.h"

namespace cartrack
{
struct CollPoly
{
  std::vector<P3> points; // convex and planar, 3 to 15, either winding
  P3 normal;              // the front side
  uint16_t flags = 0;     // class, surface kind and value, smooth and tube bits
  uint16_t surface = 0;   // bits above the point count
  uint16_t section = 0;
  bool runs = true;  // the point list as one run, else one point an entry
  int objectId = -1; // a rest pose for this object's collision id
};

struct CollWorld
{
  std::vector<CollPoly> polygons;
  std::vector<std::array<float, 33>> sections;
};

// The file, or an empty one with the reason in *why (a cell that cannot be split below 36
// polygons, a table past its 16-bit limits).
Bytes BuildCollision(const CollWorld& world, std::string* why = nullptr);
// Track t's road and walls along its course, with event strips of classes 3, 4 and 7,
// surfaces of classes 5, 6 and 15, gate polygons posed for track object 1, a closed chain of
// sections under a smooth stretch, on the race tracks a dead end and a gap in the outer wall
// (features.h), and the contact course inside the ring.
CollWorld TrackCollision(int track);
Bytes BuildRoad(int track);
// The contact course at the origin (inside the rings, clear of the race tracks' roads): a floor of
// tiles at y 0 over +-COURSE_HALF (one of class 4), walls at x = COURSE_WALL_X (z -16 ..
// COURSE_WALL_Z) and z = COURSE_WALL_Z (x 8 .. COURSE_WALL_X) facing in, a ramp over x -40..-24
// from z -8 up to a ledge 4 high at z -24..-40, a step 1 high over x -16..0, z -24..-40, and a roof
// at COURSE_ROOF_Y over x 16..32, z -24..-40.
constexpr float COURSE_HALF = 48, COURSE_TILE = 16;
constexpr float COURSE_WALL_X = 40, COURSE_WALL_Z = 40, COURSE_ROOF_Y = 10;
constexpr float COURSE_CRASH_TILE[2] = {0, 16}; // its low x and z corner
void AddContactCourse(CollWorld* w);
// The road's half-width, shared with the areas.
constexpr float ROAD_HALF_WIDTH = 20.0f;
// The event strips run from here to the road's outer edge.
constexpr float STRIP_INNER_EDGE = 12.0f;
} // namespace cartrack
