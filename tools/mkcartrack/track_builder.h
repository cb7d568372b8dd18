// track_builder.h -- builds a car racer track's worlds set: a chunk container whose WHDR chunk
// holds the area index (a count and 20-byte entries sorted by name, each the offset of a tree's
// root node) and whose node arrays (104-byte nodes, links as indices into the array) are the
// visual-area trees; GDAT and GTLD carry the track objects' (empty) blocks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cartrack
{
using Bytes = std::vector<uint8_t>;

struct Node
{
  std::string name; // the model instantiated; up to 15 characters
  float x = 0, y = 0, z = 0;
  float boxMin[3] = {-15, 0, -15};
  float boxMax[3] = {15, 40, 15};
  uint32_t flags = 0;
  int16_t next = -1, child = -1;
  uint8_t light = 0;   // the light-table entry of a top-level area
  uint8_t covered = 0; // 1: a tunnel
  uint8_t roof = 0;    // how far (ft) a tunnel's roof reaches past the box
};

// The tree of track t: its top-level areas first (a chain in order), then their children.
std::vector<Node> TrackTree(int track);
// The number of top-level areas of track t's tree.
int TopLevelAreas(int track);
// The tree's name ("TRACK1" .. "OBSTACLE1").
std::string TreeName(int track);
// The worlds set of track t, padded with zeros to at least minBytes.
Bytes BuildWorlds(int track, uint32_t minBytes = 0);
// The same from any trees (name, nodes), for tests: the index is sorted by name.
Bytes BuildWorldsFrom(const std::vector<std::pair<std::string, std::vector<Node>>>& trees,
                      uint32_t minBytes = 0);
// A top view of track t's areas as SVG.
std::string Svg(int track);
} // namespace cartrack
