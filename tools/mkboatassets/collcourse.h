// collcourse.h -- the collision course: a looped oval whose rims, ramps and objects give every
// kind of contact the boats' collision responses tell apart. Graded walls of classes 1-4 and a
// silent class-99 wall on the first straight's outer rim, ordinary walls (12) elsewhere; ten
// ramps of classes 20-29 along the back straight's rims; on the first straight the 16 booster
// pickup subtypes in four rows of four (weight 2: computer racers touch them), then three buoys
// (plain, a launcher for humans, a launcher for computer boats), two floating junk rafts (loose,
// held fast) and a breakaway piling. The spots say where each surface is, for the tests that drive
// boats into them.
#pragma once

#include <vector>

#include "tools/mkboattrack/boattrack_builder.h"
#include "tools/mkr2/r2_builder.h"

namespace boatassets
{
// A point on the middle of a surface of the given class, its front-side normal and its sector.
struct CourseSpot
{
  int collisionClass;
  float point[3];
  float normal[3];
  int sector;
};

constexpr const char* COLLISION_COURSE = "HCOLLCOURSE";
// The objects' meshes: a buoy, a junk raft and a piling, each a closed shape with one
// collision sphere.
constexpr const char* COURSE_BUOY_MESH = "GHWCOURBUH0";
constexpr const char* COURSE_RAFT_MESH = "GHWCOURRAH0";
constexpr const char* COURSE_PILING_MESH = "GHWCOURPIH0";

boattrack::Course CollisionCourse();
// One spot per class: 1-4, 12, 99 on walls, 20-29 on ramps.
std::vector<CourseSpot> CollisionCourseSpots();
// The objects' three meshes and the course's 'H' entry (the pickups' meshes are the race's,
// RaceEffectEntries).
std::vector<r2build::Entry> CollisionCourseEntries();
} // namespace boatassets
