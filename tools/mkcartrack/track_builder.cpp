// track_builder.cpp -- generated worlds sets.
#include "tools/mkcartrack/track_builder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "tools/mkcartrack/course.h"

namespace cartrack
{
namespace
{
constexpr size_t NODE_BYTES = 104;
constexpr size_t ENTRY_BYTES = 20;
constexpr int SCENERY_MODELS = 24; // the scene set's "SCENERY0".."SCENERY23" models

const char* const TREE_NAMES[] = {"TRACK1", "TRACK2", "TRACK3", "TRACK4",   "TRACK5",
                                  "TRACK6", "DM1",    "DM2",    "DM3",      "DM4",
                                  "DM5",    "DM6",    "DM7",    "DM8",      "STUNT1",
                                  "STUNT2", "STUNT3", "STUNT4", "OBSTACLE1"};
// Tracks whose visibility masks address their areas' scenery; the others share small layouts.
constexpr int TOP_LEVEL[19] = {117, 117, 117, 121, 103, 122, 6, 6, 6, 6,
                               14,  6,   6,   6,   5,   5,   5, 5, 25};

void Put32(Bytes& b, size_t at, uint32_t v)
{
  std::memcpy(b.data() + at, &v, 4);
}

void PutF(Bytes& b, size_t at, float v)
{
  std::memcpy(b.data() + at, &v, 4);
}

void Put16(Bytes& b, size_t at, int16_t v)
{
  std::memcpy(b.data() + at, &v, 2);
}

size_t Align16(Bytes& b)
{
  b.resize((b.size() + 15) & ~size_t{15}, 0);
  return b.size();
}

uint32_t Id(const char (&s)[5])
{
  return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 |
         uint32_t(uint8_t(s[2])) << 8 | uint32_t(uint8_t(s[3]));
}

std::string Scenery(int i)
{
  char name[16];
  std::snprintf(name, sizeof name, "SCENERY%d", i % SCENERY_MODELS);
  return name;
}
} // namespace

int TopLevelAreas(int track)
{
  return track >= 0 && track < 19 ? TOP_LEVEL[track] : 0;
}

std::string TreeName(int track)
{
  return track >= 0 && track < 19 ? TREE_NAMES[track] : "";
}

std::vector<Node> TrackTree(int track)
{
  // The areas lie along the road in chain order; every seventh has a child ornament. On the
  // rings they run 60 ft outside the road's, past its 20-ft half width and the largest
  // scenery's 16, so that the scenery stands beside the road and leaves the grid and the cars
  // on it in view; on the race tracks they stand 60 ft either side in turn, at the road's
  // height.
  const int n = TopLevelAreas(track);
  const float radius = 8.0f * float(n) + 260.0f;
  std::vector<Node> nodes;
  for (int a = 0; a < n; a++)
  {
    Node node;
    node.name = Scenery(a + track);
    if (CourseIsRing(track))
    {
      const float angle = 6.2831853f * float(a) / float(n);
      node.x = radius * std::cos(angle);
      node.z = radius * std::sin(angle);
    }
    else
    {
      const P3 p = CourseAt(track, float(a) / float(n), a % 2 ? -60.0f : 60.0f);
      node.x = p[0];
      node.y = p[1];
      node.z = p[2];
    }
    // Grey lamps of every level, every fourth a coloured one; the areas that see none of the
    // scenery are tunnels, their roofs reaching over the road beside them.
    node.light = a % 4 == 3 ? uint8_t(9 + (a / 4) % 17) : uint8_t(2 + a % 7);
    if (a % 29 == 28)
    {
      node.covered = 1;
      node.roof = 80;
      node.light = 1;
    }
    node.next = a + 1 < n ? int16_t(a + 1) : int16_t(-1);
    nodes.push_back(node);
  }
  for (int a = 0; a < n; a += 7)
  {
    Node child;
    child.name = Scenery(a + 5);
    child.y = 10.0f;
    nodes[a].child = int16_t(nodes.size());
    nodes.push_back(child);
  }
  return nodes;
}

Bytes BuildWorldsFrom(const std::vector<std::pair<std::string, std::vector<Node>>>& given,
                      uint32_t minBytes)
{
  auto trees = given;
  std::sort(trees.begin(), trees.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  Bytes b(8, 0);
  std::vector<size_t> roots;
  for (const auto& [name, nodes] : trees)
  {
    const size_t at = Align16(b);
    roots.push_back(at);
    b.resize(at + NODE_BYTES * nodes.size(), 0);
    for (size_t i = 0; i < nodes.size(); i++)
    {
      const Node& n = nodes[i];
      const size_t rec = at + NODE_BYTES * i;
      std::memcpy(b.data() + rec, n.name.data(), std::min<size_t>(n.name.size(), 16));
      for (int k = 0; k < 3; k++) // a unit orientation
        PutF(b, rec + 16 + 16 * size_t(k), 1.0f);
      PutF(b, rec + 52, n.x);
      PutF(b, rec + 56, n.y);
      PutF(b, rec + 60, n.z);
      Put32(b, rec + 64, n.flags);
      Put16(b, rec + 68, n.next);
      Put16(b, rec + 70, n.child);
      b[rec + 72] = n.light;
      b[rec + 73] = n.covered;
      b[rec + 74] = n.roof;
      for (int k = 0; k < 3; k++)
      {
        PutF(b, rec + 80 + 4 * size_t(k), n.boxMin[k]);
        PutF(b, rec + 92 + 4 * size_t(k), n.boxMax[k]);
      }
    }
  }
  const size_t whdr = Align16(b);
  b.resize(whdr + 4 + ENTRY_BYTES * trees.size(), 0);
  Put32(b, whdr, uint32_t(trees.size()));
  for (size_t t = 0; t < trees.size(); t++)
  {
    const size_t rec = whdr + 4 + ENTRY_BYTES * t;
    Put32(b, rec, uint32_t(roots[t]));
    std::memcpy(b.data() + rec + 4, trees[t].first.data(),
                std::min<size_t>(trees[t].first.size(), 15));
  }
  const uint32_t whdrBytes = uint32_t(b.size() - whdr);
  const size_t gdat = Align16(b);
  b.resize(gdat + 16, 0);
  const size_t gtld = Align16(b);
  b.resize(gtld + 16, 0);
  if (b.size() + 48 < minBytes)
    b.resize(minBytes - 48, 0);
  // The chunks' counts are byte counts.
  const size_t index = Align16(b);
  const uint32_t chunks[3][3] = {{Id("WHDR"), uint32_t(whdr), whdrBytes},
                                 {Id("GDAT"), uint32_t(gdat), 16},
                                 {Id("GTLD"), uint32_t(gtld), 16}};
  b.resize(index + 12 * 3, 0);
  for (size_t i = 0; i < 3; i++)
    for (size_t k = 0; k < 3; k++)
      Put32(b, index + 12 * i + 4 * k, chunks[i][k]);
  Put32(b, 0, uint32_t(index));
  Put32(b, 4, 3);
  return b;
}

Bytes BuildWorlds(int track, uint32_t minBytes)
{
  return BuildWorldsFrom({{TreeName(track), TrackTree(track)}}, minBytes);
}

std::string Svg(int track)
{
  const std::vector<Node> nodes = TrackTree(track);
  float extent = 100.0f;
  for (const Node& n : nodes)
    extent = std::max({extent, std::fabs(n.x) + 20.0f, std::fabs(n.z) + 20.0f});
  char line[256];
  std::snprintf(line, sizeof line,
                "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"%g %g %g %g\">\n", -extent,
                -extent, 2 * extent, 2 * extent);
  std::string svg = line;
  const int top = TopLevelAreas(track);
  for (int a = 0; a < top; a++)
  {
    const Node& n = nodes[size_t(a)];
    std::snprintf(
        line, sizeof line,
        "<rect x=\"%g\" y=\"%g\" width=\"%g\" height=\"%g\" fill=\"none\" stroke=\"black\"/>"
        "<text x=\"%g\" y=\"%g\" font-size=\"8\">%d</text>\n",
        n.x + n.boxMin[0], n.z + n.boxMin[2], n.boxMax[0] - n.boxMin[0], n.boxMax[2] - n.boxMin[2],
        n.x - 6, n.z + 3, a);
    svg += line;
  }
  return svg + "</svg>\n";
}
} // namespace cartrack
