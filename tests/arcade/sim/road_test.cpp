// road_test.cpp -- the road data's checks and the ground search, on small fixtures written by
// the track tool's writer and on the generated tracks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cabinet/sim/road.h"
#include "tests/arcade/sim/sim_fixture.h"
#include "tools/mkcabtrack/roadwrite.h"

namespace
{
using cabtrack::Poly;
using cabtrack::RoadFile;
using cabtrack::V3;

// A square of road 40 ft a side, flat at z = 0, as two triangles sharing the diagonal from
// (0, 0) to (40, 40); the first listed is the one below the diagonal.
RoadFile TwoTriangles(bool swapped)
{
  RoadFile f;
  Poly a, b;
  a.corners = {{0, 0, 0}, {40, 0, 0}, {40, 40, 0}};
  a.flags = 0 | 2 << 4;
  a.code_a = 1;
  b.corners = {{0, 0, 0}, {40, 40, 0}, {0, 40, 0}};
  b.flags = 2 | 4 << 4;
  b.code_a = 2;
  f.polys = swapped ? std::vector<Poly>{b, a} : std::vector<Poly>{a, b};
  f.leaf_max = 100;
  return f;
}

sim::GroundCar CarAt(const V3 wheel, const V3 corner = {0, 0, -100})
{
  sim::GroundCar car{};
  for (int i = 0; i < 3; i++)
    car.orient[i][i] = 1;
  car.mass = 100;
  car.weight = 3220;
  car.dt = 0.0025f;
  car.inv_dt = 400;
  for (int w = 0; w < 4; w++)
  {
    // Wheels and corners other than 0 far above the road: no contact.
    const V3 p = w == 0 ? wheel : V3{20, 20, -50};
    const V3 q = w == 0 ? corner : V3{20, 20, -50};
    car.contact[w][0] = float(p.x), car.contact[w][1] = float(p.y), car.contact[w][2] = float(p.z);
    car.corner[w][0] = float(q.x), car.corner[w][1] = float(q.y), car.corner[w][2] = float(q.z);
  }
  return car;
}

TEST(RoadSearch, ASharedEdgeIsInsideBothAndTheFirstListedWins)
{
  for (bool swapped : {false, true})
  {
    LoadedRoad road(cabtrack::write_road(TwoTriangles(swapped)));
    ASSERT_TRUE(road.ok) << road.why;
    // On the diagonal, and at its two ends.
    for (V3 p : {V3{20, 20, 0.5}, V3{10, 10, 0}, V3{39.9, 39.9, 1}})
    {
      sim::GroundCar car = CarAt(p);
      sim::road_ground(road.road, car);
      EXPECT_EQ(car.wheel[0].road_a, swapped ? 2 : 1) << p.x;
      EXPECT_EQ(car.wheel[0].surface, swapped ? 2 : 0) << p.x;
    }
    // Off the diagonal each triangle has its own side.
    sim::GroundCar car = CarAt({30, 5, 0.5});
    sim::road_ground(road.road, car);
    EXPECT_EQ(car.wheel[0].road_a, 1);
    car = CarAt({5, 30, 0.5});
    sim::road_ground(road.road, car);
    EXPECT_EQ(car.wheel[0].road_a, 2);
  }
}

TEST(RoadSearch, ReachBelowThePlaneAndTheNoRoadContact)
{
  LoadedRoad road(cabtrack::write_road(TwoTriangles(false)));
  ASSERT_TRUE(road.ok) << road.why;
  struct Case
  {
    V3 p;
    int32_t surface;
    uint16_t code;
    float offset_z;
  };
  // z down: 2.9 ft below (depth 116) is found, 3 ft (depth 120) is not, and the wheel then
  // stands 197 ft above the floor of no road, without contact; 201 ft down it stands on it.
  const Case cases[] = {
      {{30, 5, 2.9}, 0, 2, 2.9f},     {{30, 5, 3.0}, 6, 6, 3.0f - 200.0f},
      {{30, 5, 0.25}, 0, 2, 0.25f},   {{30, 5, -0.25}, 6, 6, -0.25f},
      {{500, 500, 0}, 6, 6, -200.0f}, {{500, 500, 201}, 1, 1, 1.0f},
  };
  for (const Case& c : cases)
  {
    sim::GroundCar car = CarAt(c.p);
    sim::road_ground(road.road, car);
    const sim::WheelContact& w = car.wheel[0];
    EXPECT_NEAR(w.offset[2], c.offset_z, 1e-4f) << c.p.x << "," << c.p.z;
    EXPECT_EQ(w.code, c.code) << c.p.x << "," << c.p.z;
    EXPECT_EQ(w.surface, c.surface) << c.p.x << "," << c.p.z;
  }
}

TEST(RoadSearch, CompressionClampsAndCarriesAndItsRateIsUnclamped)
{
  LoadedRoad road(cabtrack::write_road(TwoTriangles(false)));
  ASSERT_TRUE(road.ok);
  sim::GroundCar car = CarAt({30, 5, 1.5});
  car.inv_dt = 100;
  car.wheel[0].carried = 2.5f;
  car.wheel[0].neg_c = -3.9f;
  sim::road_ground(road.road, car);
  const sim::WheelContact& w = car.wheel[0];
  EXPECT_FLOAT_EQ(w.compression, 3.0f);
  EXPECT_FLOAT_EQ(w.carried, 3.0f);
  EXPECT_FLOAT_EQ(w.neg_c, -4.0f);
  // (-4.0 - -3.9) / 0.01: the clamped value would give +40.
  EXPECT_NEAR(w.rate, -10.0f, 1e-3f);
  EXPECT_EQ(w.surface, 0);
  // The carried 3.0 goes into the next step: at the surface the compression stays 3.0.
  car.contact[0][2] = 0;
  sim::road_ground(road.road, car);
  EXPECT_FLOAT_EQ(car.wheel[0].compression, 3.0f);
  // A rate beyond 40 ft/s is clamped.
  car.wheel[0].carried = 0;
  car.contact[0][2] = -2.0f;
  sim::road_ground(road.road, car);
  EXPECT_FLOAT_EQ(car.wheel[0].rate, 40.0f);
  EXPECT_EQ(car.wheel[0].surface, sim::SURF_NO_CONTACT);
}

TEST(RoadCorners, ContactForceByHeightAboveTheRoad)
{
  LoadedRoad road(cabtrack::write_road(TwoTriangles(false)));
  ASSERT_TRUE(road.ok);
  struct Case
  {
    double z; // ft, down
    bool contact;
    float normal, friction; // in weights
  };
  // 0.2 ft above (depth -8): a quarter of the weight up, 0.05 x 1.5 weights of friction
  // against the slide; 0.3 ft above (depth -12) nothing. Below the surface the normal law is
  // (-4 d - v) x mass / (4 dt).
  const Case cases[] = {{-0.2, true, -0.25f, -0.075f},
                        {-0.3, false, 0, 0},
                        {-0.225, true, -0.25f, -0.0375f},
                        {0.1, true, -0.4f * 100 / 0.0025f / 3220 / 4, -0.525f}};
  for (const Case& c : cases)
  {
    sim::GroundCar car = CarAt({20, 20, -50}, {30, 5, c.z});
    car.velocity[0] = 10; // sliding forward
    sim::road_ground(road.road, car);
    const float* f = car.corner_force[0];
    if (!c.contact)
    {
      EXPECT_EQ(f[0], 0) << c.z;
      EXPECT_EQ(f[2], 0) << c.z;
      continue;
    }
    EXPECT_NEAR(f[2] / car.weight, c.normal, 1e-4f) << c.z;
    EXPECT_NEAR(f[0] / car.weight, c.friction, 1e-4f) << c.z;
    EXPECT_NEAR(f[1], 0, 1e-3f) << c.z;
  }
}

TEST(RoadCorners, AWallPushesOutAndNeverPulls)
{
  // A wall across x = 10, its normal +x into it, from z 1 down to -4.
  RoadFile f;
  Poly road;
  road.corners = {{0, -20, 0}, {20, -20, 0}, {20, 20, 0}, {0, 20, 0}};
  Poly wall;
  wall.corners = {{10, -20, 1}, {10, 20, 1}, {10, 20, -4}, {10, -20, -4}};
  wall.into = {1, 0, 0};
  wall.flags = sim::SURF_WALL;
  f.polys = {road, wall};
  f.leaf_max = 100;
  LoadedRoad r(cabtrack::write_road(f));
  ASSERT_TRUE(r.ok) << r.why;
  struct Case
  {
    double x, vx;
    float fx;
  };
  const float mass = 100, dt = 0.0025f;
  const Case cases[] = {
      // 0.1 ft in, still: -16000 x 0.35.
      {10.1, 0, -16000 * 0.35f},
      // Moving away fast enough: the spring-damper would pull, so nothing.
      {10.1, -5, 0},
      // Beyond 0.25 ft in: the velocity law, -0.5 (v + 1) m / dt.
      {10.5, 2, -0.5f * 3 * mass / dt},
  };
  for (const Case& c : cases)
  {
    sim::GroundCar car = CarAt({20, 20, -50}, {c.x, 0, -1});
    car.velocity[0] = float(c.vx);
    sim::road_ground(r.road, car);
    EXPECT_NEAR(car.corner_force[0][0], c.fx, std::fabs(c.fx) * 1e-4f + 1e-3f) << c.x;
  }
}

TEST(RoadSearch, TheRememberedNodeFindsWhatTheRootFinds)
{
  LoadedRoad road(ReadContent("tracks/loop.rom"));
  ASSERT_TRUE(road.ok) << road.why;
  // A wheel wandering over the whole track and beyond, searched from where its last search
  // ended and from the root.
  int32_t node = 0, found = 0;
  uint32_t seed = 12345;
  for (int i = 0; i < 20000; i++)
  {
    seed = seed * 1103515245 + 12345;
    const int32_t p[3] = {int32_t((seed >> 8) % 36000) - 8000, int32_t((seed >> 3) % 24000) + 28000,
                          int32_t(seed % 200) - 150};
    const int32_t from_root = sim::road_find_cell(road.road, p, 0);
    node = sim::road_find_cell(road.road, p, node);
    int32_t d1 = 0, d2 = 0;
    const int32_t w1 = sim::road_choose(road.road, from_root, p, &d1);
    const int32_t w2 = sim::road_choose(road.road, node, p, &d2);
    ASSERT_EQ(w1, w2) << i;
    found += w1 >= 0;
  }
  EXPECT_GT(found, 1000);
}

TEST(RoadPrepare, RefusesWhatPointsOutsideItsTables)
{
  const std::vector<uint8_t> good = cabtrack::write_road(TwoTriangles(false));
  auto At = [&](std::vector<uint8_t>& b, size_t off, int32_t v) { std::memcpy(&b[off], &v, 4); };
  const size_t nodes = 64, polys = 64 + 36 * size_t(Count(good, 0));
  std::vector<std::pair<std::string, std::vector<uint8_t>>> bad;
  auto Add = [&](const char* name, auto change)
  {
    std::vector<uint8_t> b = good;
    change(b);
    bad.emplace_back(name, b);
  };
  Add("shorter than its header", [](auto& b) { b.resize(40); });
  Add("a negative count", [&](auto& b) { At(b, 12, -1); });
  Add("the header's counts pass the file's end", [&](auto& b) { At(b, 8, 1000); });
  Add("no tree", [&](auto& b) { At(b, 4, 0); });
  Add("a node's parent past the nodes", [&](auto& b) { At(b, nodes, 7); });
  Add("a child past the nodes", [&](auto& b) { At(b, nodes + 20, 5); });
  Add("a polygon list past its table", [&](auto& b) { At(b, nodes + 20, -500); });
  Add("a polygon's corners past the vertex lists", [&](auto& b) { At(b, polys + 24, 9999); });
  Add("a corner past the vertices",
      [&](auto& b)
      {
        const size_t vl = b.size() - 8; // the last polygon's list: n, origin, two corners
        b[vl + 5] = 0xFF;
      });
  Add("a curved polygon's section past the sections",
      [&](auto& b) { b[polys + 1] |= sim::POLY_CURVED >> 8; });
  for (auto& [name, bytes] : bad)
  {
    LoadedRoad r(bytes);
    EXPECT_FALSE(r.ok) << name;
    EXPECT_NE(std::string(r.why).find(name), std::string::npos) << name << ": " << r.why;
    // A refused road is empty: every search finds no road.
    EXPECT_EQ(r.road.node_count, 0) << name;
  }
  LoadedRoad ok(good);
  EXPECT_TRUE(ok.ok) << ok.why;
}

TEST(RoadSearch, ACycleInTheTreeEndsTheWalk)
{
  // A node that is its own parent and its own child in every quadrant passes the checks.
  RoadFile f = TwoTriangles(false);
  f.leaf_max = 0; // split down: node 1 exists
  std::vector<uint8_t> bytes = cabtrack::write_road(f);
  ASSERT_GT(Count(bytes, 0), 1);
  for (int q = 0; q < 4; q++)
    std::memcpy(&bytes[64 + 36 + 20 + 4 * q], "\x01\0\0\0", 4);
  std::memcpy(&bytes[64 + 36], "\x01\0\0\0", 4);
  LoadedRoad r(bytes);
  ASSERT_TRUE(r.ok) << r.why;
  const int32_t p[3] = {800, 200, 0};
  const int32_t node = sim::road_find_cell(r.road, p, 1);
  int32_t depth = 0;
  EXPECT_EQ(sim::road_choose(r.road, node, p, &depth), -1);
  sim::GroundCar car = CarAt({20, 5, 0});
  car.wheel[0].node = 1;
  sim::road_ground(r.road, car);
  EXPECT_EQ(car.wheel[0].code, sim::SURF_NO_CONTACT);
}

TEST(RoadCorners, ModelsAndTheirBoundingRadius)
{
  struct Case
  {
    int model;
    float radius;
  };
  // The longer of front and rear: model 1's rear 7, model 7's front 6.25.
  const Case cases[] = {{0, std::sqrt(6.5f * 6.5f + 13)},
                        {1, std::sqrt(49.0f + 13)},
                        {7, std::sqrt(6.25f * 6.25f + 13)}};
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(sim::bounding_radius(c.model), c.radius) << c.model;
  float off[4][3];
  sim::corner_offsets(5, off);
  const float want[4][3] = {{6.25f, 3, -2}, {6.25f, -3, -2}, {-6.75f, 3, -2}, {-6.75f, -3, -2}};
  for (int c = 0; c < 4; c++)
    for (int i = 0; i < 3; i++)
      EXPECT_EQ(off[c][i], want[c][i]) << c << "," << i;
}

TEST(RoadSections, TheNearestAcrossTheGroundInItsRange)
{
  // Sections 1 and 2 lie level with each other apart from their heights: the first wins.
  sim::RoadSection sections[4]{};
  const float origins[4][3] = {{0, 0, 0}, {10, 0, -50}, {10, 0, 50}, {0, 20, 0}};
  for (int i = 0; i < 4; i++)
    for (int k = 0; k < 3; k++)
      sections[i].origin[k] = origins[i][k];
  sim::Road road{};
  road.sections = sections;
  road.section_count = 4;
  struct Case
  {
    float x, y;
    int32_t first, last, nearest;
  };
  const Case cases[] = {
      {9, 1, 0, 3, 1},    // the first of equals, heights aside
      {9, 1, 2, 3, 2},    // only the range counts
      {0, 19, -5, 99, 3}, // a range past the table is cut to it
      {0, 0, 3, 2, -1},   // an empty range
  };
  for (const Case& c : cases)
  {
    const float pos[3] = {c.x, c.y, -1000};
    EXPECT_EQ(sim::road_nearest_section(road, pos, c.first, c.last), c.nearest)
        << c.x << "," << c.y << " in " << c.first << ".." << c.last;
  }
  const float pos[3] = {0, 0, 0};
  EXPECT_EQ(sim::road_nearest_section(sim::Road{}, pos, 0, 10), -1);
}
} // namespace
