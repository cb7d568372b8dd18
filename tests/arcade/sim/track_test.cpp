// track_test.cpp -- the generated tracks' road data: every record kind the reader handles,
// and a wheel anywhere on the road finds it at the surface, flat or curved.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "cabinet/sim/road.h"
#include "tests/arcade/sim/sim_fixture.h"

namespace
{
// Tallies what each prepared track holds, then checks the tallies. A failed load ends the whole
// test, since ASSERT returns from it, so the second track is not reached if the first does not
// load.
TEST(Tracks, HoldEveryRecordKind)
{
  for (const char* name : {"tracks/loop.rom", "tracks/oval.rom"})
  {
    LoadedRoad r(ReadContent(name));
    ASSERT_TRUE(r.ok) << name << ": " << r.why;
    std::set<int> surfaces, corners;
    int curved = 0, boost = 0;
    for (int32_t i = 0; i < r.road.poly_count; i++)
    {
      const sim::RoadPoly& p = r.road.polys[i];
      surfaces.insert(p.flags & sim::POLY_SURFACE);
      // A polygon's vlist indexes its entry in the shared list, whose first word is the corner
      // count: 3 or 4.
      corners.insert(r.road.vlist[p.vlist]);
      curved += (p.flags & sim::POLY_CURVED) != 0;
      boost += (p.flags & sim::POLY_BOOST) != 0;
    }
    // A node's child is told apart by sign: 0 is empty, negative a polygon list, positive another
    // node.
    int empty = 0, lists = 0, inner = 0;
    for (int32_t i = 0; i < r.road.node_count; i++)
      for (int32_t c : r.road.nodes[i].child)
        (c == 0 ? empty : c < 0 ? lists : inner)++;
    EXPECT_TRUE(surfaces.count(0) && surfaces.count(5)) << name;
    EXPECT_EQ(corners, (std::set<int>{3, 4})) << name;
    EXPECT_GT(curved, 0) << name;
    EXPECT_GT(curved, r.road.poly_count / 10) << name;
    EXPECT_GT(empty, 0) << name;
    EXPECT_GT(lists, 0) << name;
    EXPECT_GT(inner, 0) << name;
    EXPECT_EQ(r.road.path_loop, 0) << name;
    EXPECT_EQ(r.road.path_end, r.road.section_count - 1) << name;
    // Only this track is held to an exact set of surfaces and to having boost polygons; the other
    // need only include surfaces 0 and 5.
    if (std::string(name) == "tracks/loop.rom")
    {
      EXPECT_EQ(surfaces, (std::set<int>{0, 1, 2, 5}));
      EXPECT_GT(boost, 0);
    }
  }
}

TEST(Tracks, AWheelOnTheRoadFindsItsSurface)
{
  LoadedRoad r(ReadContent("tracks/loop.rom"));
  ASSERT_TRUE(r.ok) << r.why;
  int tested = 0;
  for (int32_t i = 0; i < r.road.section_count; i++)
  {
    const sim::RoadSection& a = r.road.sections[i];
    // The modulo pairs the last section with the first, closing the lap.
    const sim::RoadSection& b = r.road.sections[(i + 1) % r.road.section_count];
    if (std::fabs(a.origin[2] - b.origin[2]) > 1)
      continue; // the jump's drop
    for (float t : {0.1f, 0.5f, 0.9f})
      for (float u : {0.05f, 0.3f, 0.5f, 0.7f, 0.95f})
      {
        // All four wheels get the same point, so wheel 0 can speak for them.
        sim::GroundCar car{};
        for (int k = 0; k < 3; k++)
          car.orient[k][k] = 1;
        car.dt = 0.0025f;
        // Must stay the reciprocal of dt: 1 / 0.0025 = 400.
        car.inv_dt = 400;
        car.weight = 3220;
        car.mass = 100;
        for (int w = 0; w < 4; w++)
          for (int k = 0; k < 3; k++)
          {
            // u runs across the road with 0.5 at the centre: u = 0.05 lies 0.45 of the width to
            // the side lateral points away from.
            const float ra = a.origin[k] + (u - 0.5f) * a.width * a.lateral[k];
            const float rb = b.origin[k] + (u - 0.5f) * b.width * b.lateral[k];
            // 0.5 ft into the road.
            car.contact[w][k] = (1 - t) * ra + t * rb + (k == 2 ? 0.5f : 0);
            // z grows downwards, so subtracting 10 puts the corner 10 ft above its contact point.
            car.corner[w][k] = car.contact[w][k] - (k == 2 ? 10 : 0);
          }
        sim::road_ground(r.road, car);
        const sim::WheelContact& c = car.wheel[0];
        ASSERT_NE(c.code, sim::SURF_NO_CONTACT) << i << " " << t << " " << u;
        ASSERT_NE(c.code, 1) << i << " " << t << " " << u;
        // The bumps rise up to 0.25 ft above the section's plane.
        EXPECT_NEAR(c.offset[2], 0.5f, 0.3f) << i << " " << t << " " << u;
        EXPECT_LT(c.road_a, 9) << i;      // the stretch
        EXPECT_GT(a.path_value, 30) << i; // the path's speed
        // The ground frame's normal points down.
        EXPECT_GT(c.ground[2][2], 0.9f) << i;
        tested++;
      }
  }
  // Each section kept gives 3 x 5 = 15 samples, so at least 67 must survive the skip above;
  // otherwise the loop could pass having tested little.
  EXPECT_GT(tested, 1000);
}
} // namespace
