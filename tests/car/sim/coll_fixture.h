// coll_fixture.h -- collision files for the tests: built by the track tool from polygons, or
// laid out byte by byte from tables, then mapped as the track's live collision data.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "car/sim/colldata.h"
#include "tools/mkcartrack/coll_builder.h"

namespace collfix
{
using Bytes = std::vector<uint8_t>;

// Maps a file (kept by the caller) the way the track loader and the areas do; true when it was
// taken.
inline bool Map(Bytes& file)
{
  g_collisionData = file.data();
  g_collisionBytes = static_cast<uint32_t>(file.size());
  coll_MapData();
  return g_collHeader != nullptr;
}

// A file from its tables, in the file's order.
struct Tables
{
  std::vector<CollSection> sections;
  std::vector<CollNode> nodes;
  std::vector<CollPolygon> polygons;
  std::vector<CollPoint> points;
  std::vector<CollObjectPose> poses;
  Bytes pointLists;
  Bytes leafLists;
};

template <typename T> void Append(Bytes& b, const std::vector<T>& v)
{
  const auto* p = reinterpret_cast<const uint8_t*>(v.data());
  b.insert(b.end(), p, p + v.size() * sizeof(T));
}

inline Bytes Assemble(const Tables& t)
{
  CollHeader h{};
  h.sectionCount = uint16_t(t.sections.size());
  h.nodeCount = uint16_t(t.nodes.size());
  h.polygonCount = uint16_t(t.polygons.size());
  h.pointCount = uint16_t(t.points.size());
  h.poseCount = uint16_t(t.poses.size());
  h.pointListBytes = uint16_t(t.pointLists.size());
  Bytes b(sizeof h);
  std::memcpy(b.data(), &h, sizeof h);
  Append(b, t.sections);
  Append(b, t.nodes);
  Append(b, t.polygons);
  Append(b, t.points);
  Append(b, t.poses);
  b.insert(b.end(), t.pointLists.begin(), t.pointLists.end());
  b.insert(b.end(), t.leafLists.begin(), t.leafLists.end());
  return b;
}

// A flat square polygon facing up at height y, corners (x0, z0) and (x1, z1).
inline cartrack::CollPoly Floor(float x0, float z0, float x1, float z1, float y, uint16_t flags = 0)
{
  cartrack::CollPoly p;
  p.points = {{x0, y, z0}, {x1, y, z0}, {x1, y, z1}, {x0, y, z1}};
  p.normal = {0, 1, 0};
  p.flags = flags;
  return p;
}

// A wall across x = x at z0..z1, height 0..h, facing -x.
inline cartrack::CollPoly WallX(float x, float z0, float z1, float h)
{
  cartrack::CollPoly p;
  p.points = {{x, 0, z0}, {x, 0, z1}, {x, h, z1}, {x, h, z0}};
  p.normal = {-1, 0, 0};
  return p;
}

// A world mapped as the live collision data, kept for the test's length.
class World
{
public:
  explicit World(const cartrack::CollWorld& w)
  {
    std::string why;
    m_file = cartrack::BuildCollision(w, &why);
    EXPECT_FALSE(m_file.empty()) << why;
    EXPECT_TRUE(Map(m_file));
  }
  const CollPolygon* Poly(int i) const { return &g_collPolygons[i]; }

private:
  Bytes m_file;
};

inline cartrack::CollWorld Of(std::vector<cartrack::CollPoly> polygons)
{
  cartrack::CollWorld w;
  w.polygons = std::move(polygons);
  return w;
}
} // namespace collfix
