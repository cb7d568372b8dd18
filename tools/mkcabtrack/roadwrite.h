// roadwrite.h -- writes the arcade simulation's road data ("roaddat.rom") from polygons in
// feet: each polygon's frame and corner coordinates in the order the edge test needs, the
// quadtree with polygon lists in its leaves, the sections kept as given.
#pragma once

#include <cstdint>
#include <vector>

#include "cabinet/sim/road.h"

namespace cabtrack
{
struct V3
{
  double x, y, z;
};

struct Poly
{
  std::vector<V3> corners; // feet, world; corner 0 is the origin
  V3 into{0, 0, 1};        // the side the normal points to: down into the road, or into a wall
  uint16_t flags = 0;      // surface, surface code, boost, curved
  uint16_t code_a = 0, code_b = 0;
  int section = -1; // for a curved polygon
};

struct RoadFile
{
  std::vector<Poly> polys;
  std::vector<sim::RoadSection> sections;
  uint16_t path_start = 0, path_end = 0, path_loop = 0;
  int leaf_max = 8;    // polygons a leaf may hold before it is split
  double margin = 2.0; // ft: a polygon is listed in every cell within this of it
};

std::vector<uint8_t> write_road(const RoadFile& file);
} // namespace cabtrack
