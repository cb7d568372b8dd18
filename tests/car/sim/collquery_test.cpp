// collquery_test.cpp -- the world queries on small generated worlds: segment hits with their
// margin, shortening and cell walk, the camera clip, the ground search's probes, the
// smooth and tube surface frames, and the race tracks' generated roads.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "car/sim/collquery.h"
#include "tests/car/sim/coll_fixture.h"
#include "tools/mkcartrack/coll_builder.h"
#include "tools/mkcartrack/features.h"

namespace
{
using cartrack::CollPoly;
using cartrack::CollWorld;
using collfix::Floor;
using collfix::Of;
using collfix::WallX;
using collfix::World;

TEST(CollSegment, FrontSideOnlyEndOnThePlaneAndTheMargin)
{
  const World w(Of({Floor(0, 0, 10, 10, 0)}));
  struct Case
  {
    Vec3 start, end;
    float radius;
    bool hit;
    int result; // of the polygon test
  };
  const Case cases[] = {
      {{5, 5, 5}, {5, -5, 5}, 0.5f, true, 1},
      {{5, -1, 5}, {5, 5, 5}, 0.5f, false, 0},         // from behind, across the plane
      {{5, 5, 5}, {5, 0, 5}, 0.5f, true, 1},           // ends on the plane
      {{5, 5, 5}, {5, 0.01f, 5}, 0.5f, false, 0},      // ends short of it
      {{10.4f, 5, 5}, {10.4f, -5, 5}, 0.5f, true, -1}, // 0.4 outside, within the margin
      {{10.5f, 5, 5}, {10.5f, -5, 5}, 0.5f, false, 0},
      {{10.4f, 5, 5}, {10.4f, -5, 5}, 0.0f, false, 0},
  };
  for (const Case& c : cases)
  {
    Vec3 end = c.end, hit, offset;
    Matrix33 frame = {}, f;
    uint16_t section;
    EXPECT_EQ(coll_TestPolygonSegment(w.Poly(0), &c.start, &c.end, &hit, &offset, &f,
                                      c.radius * c.radius, 0, &section),
              c.result)
        << c.start.x << "," << c.start.y;
    const CollPolygon* p = coll_QuerySegment(&c.start, &end, &frame, c.radius, 0, 0xFFFF);
    EXPECT_EQ(p != nullptr, c.hit) << c.start.x << "," << c.start.y;
    if (c.hit)
    {
      EXPECT_FLOAT_EQ(end.x, c.start.x);
      EXPECT_NEAR(end.y, 0.0f, 1e-5f);
      EXPECT_FLOAT_EQ(frame.m[4], 1.0f) << "the surface frame's normal row";
    }
    else
      EXPECT_EQ(end.y, c.end.y) << "the end stays where it was";
  }
  // Strict: the margin counts for nothing.
  const Vec3 s = {10.4f, 5, 5}, e = {10.4f, -5, 5};
  Vec3 hit, offset;
  Matrix33 f;
  uint16_t section;
  EXPECT_EQ(coll_TestPolygonSegment(w.Poly(0), &s, &e, &hit, &offset, &f, 0.25f, 1, &section), 0);
}

TEST(CollSegment, FirstCrossingAcrossCellsAndThroughACorner)
{
  // The upper floor spans the root's quadrants 0 and 1 (x = 0 between them), a lower one lies
  // in quadrant 1 only; a floor in quadrant 2 is reached through the corner (0, 0).
  const World w(Of({Floor(-10, 5, 10, 15, 0), Floor(1, 5, 10, 15, -5), Floor(-20, -20, -1, -1, -2),
                    Floor(-20, 40, -10, 50, 0, 6)}));
  struct Case
  {
    Vec3 start, end;
    int skipped;
    int polygon; // -1: none
    Vec3 hit;
  };
  const Case cases[] = {
      // The crossing at x = 0 lies in the second cell: the first one passes the floor by.
      {{-5, 10, 10}, {5, -10, 10}, 0xFFFF, 0, {0, 0, 10}},
      // Down through both floors in one cell: the nearer crossing, whatever the order tested.
      {{5, 10, 10}, {5, -10, 10}, 0xFFFF, 0, {5, 0, 10}},
      {{5, -1, 10}, {5, -10, 10}, 0xFFFF, 1, {5, -5, 10}},
      // Out of quadrant 1 exactly through its corner into the diagonal neighbour.
      {{10, 10, 10}, {-10, -10, -10}, 0xFFFF, 2, {-2, -2, -2}},
      // A class the caller skips.
      {{-15, 5, 45}, {-15, -5, 45}, 6, -1, {}},
      {{-15, 5, 45}, {-15, -5, 45}, 0xFFFF, 3, {-15, 0, 45}},
      // Started outside the root; ended outside it with nothing on the way.
      {{-70, 5, 10}, {5, -10, 10}, 0xFFFF, -1, {}},
      {{30, 5, 30}, {90, 5, 90}, 0xFFFF, -1, {}},
  };
  for (const Case& c : cases)
  {
    Vec3 end = c.end;
    Matrix33 frame;
    const CollPolygon* p = coll_QuerySegment(&c.start, &end, &frame, 0.5f, 0, c.skipped);
    ASSERT_EQ(p ? int(p - g_collPolygons) : -1, c.polygon) << c.start.x << "," << c.start.z;
    if (p)
    {
      EXPECT_NEAR(end.x, c.hit.x, 1e-4f);
      EXPECT_NEAR(end.y, c.hit.y, 1e-4f);
      EXPECT_NEAR(end.z, c.hit.z, 1e-4f);
    }
  }
}

TEST(CollCamera, ClipsAtAWallButNotThroughGlassOrEmptySpace)
{
  CollPoly glass = WallX(5, 20, 30, 10);
  glass.flags = 6;
  const World w(Of({WallX(5, -10, 10, 10), glass}));
  struct Case
  {
    Vec3 focus, eye, after;
  };
  const Case cases[] = {
      {{0, 3, 0}, {10, 3, 0}, {4.75f, 3, 0}},
      {{0, 3, 0}, {4, 3, 0}, {4, 3, 0}},      // no wall between
      {{0, 3, 25}, {10, 3, 25}, {10, 3, 25}}, // class 6 is seen through
      {{6, 3, 0}, {10, 3, 0}, {10, 3, 0}},    // from behind the wall
  };
  for (const Case& c : cases)
  {
    Vec3 eye = c.eye;
    EXPECT_EQ(coll_CameraClip(&eye, &c.focus), 0);
    EXPECT_NEAR(eye.x, c.after.x, 1e-4f) << c.focus.x << "," << c.focus.z;
    EXPECT_NEAR(eye.y, c.after.y, 1e-4f);
    EXPECT_NEAR(eye.z, c.after.z, 1e-4f);
  }
}

TEST(CollGround, HeightWindowNearestPlaneAndTheProbes)
{
  const World w(Of({Floor(-10, 5.5f, 10, 20, 0), Floor(-10, 5.5f, 10, 20, -30),
                    Floor(20, 0, 30, 10, 0, 5), Floor(-30, -30, -20, -20, 0)}));
  struct Case
  {
    Vec3 point;
    int polygon;
    Vec3 probe, ground;
  };
  const Case cases[] = {
      {{1, 3, 10}, 0, {1, 3, 10}, {1, 0, 10}},
      {{1, -10, 10}, 0, {1, -10, 10}, {1, 0, 10}},   // 10 under the road: found
      {{1, -19, 10}, 1, {1, -19, 10}, {1, -30, 10}}, // the nearer plane: 11 above the lower
      {{1, -26, 10}, 1, {1, -26, 10}, {1, -30, 10}},
      // 300 above the road: not found; the point is left at the last probe, p - (0, 0, 1).
      {{-25, 300, -25}, -1, {-25, 300, -26}, {}},
      {{-25, -20, -25}, -1, {-25, -20, -26}, {}}, // -20 itself is out
      {{25, 3, 5}, -1, {25, 3, 4}, {}},           // class 5 is skipped
      // Only the third probe, p + (0, 0, 1), lies over the road; the point is left there.
      {{0.5f, 5, 4.8f}, 0, {0.5f, 5, 5.8f}, {0.5f, 0, 5.8f}},
      {{11.2f, 5, 2}, -1, {11.2f, 5, 1}, {}},
      // The last probe, 0.05 past the edge: within the ground test's 0.1.
      {{1, -10, 21.05f}, 0, {1, -10, 20.05f}, {1, 0, 20.05f}},
  };
  for (const Case& c : cases)
  {
    Vec3 p = c.point, ground = {};
    Matrix33 frame;
    const CollPolygon* poly = coll_FindGround(&p, &ground, &frame);
    ASSERT_EQ(poly ? int(poly - g_collPolygons) : -1, c.polygon) << c.point.x << "," << c.point.y;
    EXPECT_NEAR(p.x, c.probe.x, 1e-5f);
    EXPECT_NEAR(p.z, c.probe.z, 1e-5f);
    if (poly)
    {
      EXPECT_NEAR(ground.x, c.ground.x, 1e-4f);
      EXPECT_NEAR(ground.y, c.ground.y, 1e-4f);
      EXPECT_NEAR(ground.z, c.ground.z, 1e-4f);
    }
  }
}

TEST(CollGround, PointBelowTestsSecondPointOnClassFiveAndSix)
{
  const World w(Of({Floor(0, 0, 10, 10, 0, 5), Floor(0, 0, 10, 10, 0, 0)}));
  struct Case
  {
    int polygon;
    float y, second;
    int result;
  };
  const Case cases[] = {
      {0, 1, 4, 1},          // above the lowered ceiling
      {0, 1, 0.5f, 0},       // not above it
      {1, 1, 0.5f, 1},       // other classes ignore it
      {0, -0.5f, -0.06f, 0}, // above the ceiling but lower than -0.050000012
      {0, -0.5f, -0.05f, 1},
  };
  for (const Case& c : cases)
  {
    const Vec3 p = {5, c.y, 5}, second = {5, c.second, 5};
    Vec3 local;
    float ceiling = 250;
    uint16_t section;
    Matrix33 frame;
    EXPECT_EQ(coll_TestPolygonBelow(w.Poly(c.polygon), &p, &second, &local, &ceiling, &section,
                                    &frame, -20),
              c.result)
        << c.polygon << " " << c.y << " " << c.second;
    EXPECT_FLOAT_EQ(ceiling, c.y) << "lowered to the point's height either way";
  }
}

// Two sections of a straight 40-wide road along +z, 30 long; the first's profile bulges.
CollWorld Road(float tangent)
{
  CollWorld w;
  for (int i = 0; i < 2; i++)
  {
    std::array<float, 33> s{};
    s[2] = 30.0f * float(i);
    s[3] = s[7] = s[11] = 1; // frame: the unit rows
    s[12] = 1;               // lateral
    s[17] = s[20] = 1;       // forward at both edges
    s[21] = 40;
    s[22] = 30;
    s[25] = -20;
    s[27] = 20;
    s[29] = s[30] = i == 0 ? tangent : 0.0f;
    w.sections.push_back(s);
  }
  CollPoly road = Floor(-20, 0, 20, 30, 0, COLL_SMOOTH);
  w.polygons = {road};
  return w;
}

TEST(CollSurfaces, SmoothFrameAcrossAndAlong)
{
  struct Case
  {
    float tangent;
    Vec3 point;
    float height;
  };
  const Case cases[] = {
      {0, {0, 3, 0}, 3}, // centre line at the start edge: the section's origin
      {0, {10, 2, 15}, 2},
      {0.1f, {0, 3, 0}, 3},        // the profile's ends stay at 0
      {0.1f, {10, 2, 15}, 2.375f}, // mid-way the cubic lowers the surface by 0.0125 x 30
  };
  for (const Case& c : cases)
  {
    const World w(Road(c.tangent));
    Vec3 out;
    Matrix33 frame;
    coll_SmoothSurfaceFrame(0, &c.point, &out, &frame);
    EXPECT_NEAR(out.y, c.height, 1e-5f) << c.tangent << " " << c.point.x;
    EXPECT_NEAR(out.x, 0, 1e-5f);
    EXPECT_NEAR(frame.m[4], 1, 1e-6f) << "up is forward x lateral";
  }
  // Through the ground search: the frame comes from the sections, the height from the plane.
  const World w(Road(0.1f));
  Vec3 p = {10, 2, 15}, ground;
  Matrix33 frame;
  ASSERT_NE(coll_FindGround(&p, &ground, &frame), nullptr);
  EXPECT_NEAR(ground.y, 0.0f, 1e-5f) << "the plane's height, along the sections' normal";
}

// A tube section: a flat band of half-width 2 and walls of radius 10 around an axis 10 above
// the origin.
CollWorld Tube()
{
  CollWorld w;
  for (int i = 0; i < 2; i++)
  {
    std::array<float, 33> s{};
    s[2] = 30.0f * float(i);
    s[3] = s[7] = s[11] = 1;
    s[21] = 14.5f;
    s[22] = 2;
    s[24] = 30;
    w.sections.push_back(s);
  }
  w.polygons = {Floor(-2, 0, 2, 30, 0, COLL_TUBE)};
  return w;
}

TEST(CollSurfaces, TubeFloorRoofWallAndAxis)
{
  const World w(Tube());
  struct Case
  {
    Vec3 point;
    float height;
    float upX, upY; // the frame's normal row
  };
  const Case cases[] = {
      {{1, 3, 5}, 3, 0, 1},            // over the floor
      {{1, 17, 5}, 3, 0, -1},          // under the roof: facing down
      {{8, 10, 5}, 4, -1, 0},          // 6 from the axis beside the band: turned to the wall
      {{2.005f, 10, 5}, 9.995f, 0, 1}, // on the axis: A - D, the frame unturned
  };
  for (const Case& c : cases)
  {
    Vec3 out = {0, 123, 0};
    Matrix33 frame;
    coll_TubeSurfaceFrame(0, &c.point, &out, &frame, 250);
    EXPECT_NEAR(out.y, c.height, 1e-4f) << c.point.x << "," << c.point.y;
    EXPECT_NEAR(frame.m[3], c.upX, 1e-5f) << c.point.x << "," << c.point.y;
    EXPECT_NEAR(frame.m[4], c.upY, 1e-5f) << c.point.x << "," << c.point.y;
  }
}
} // namespace

// Track 0's generated road: its banked smooth stretch and its tube, through the queries.
TEST(CollTracks, TrackZeroBanksItsSmoothStretchAndRunsATube)
{
  const World w(cartrack::TrackCollision(0));
  // Both lie on the level start straight, at the road's height y0.
  const float segments = float(cartrack::TrackCourse(0).size());
  const float y0 = cartrack::CourseAt(0, 0, 0)[1];
  const auto at = [&](float segment, float across, float y) -> Vec3
  {
    const cartrack::P3 p = cartrack::CourseAt(0, segment / segments, across, y);
    return {p[0], p[1], p[2]};
  };
  const auto outward = [&](const Matrix33& f, float segment)
  {
    const Vec3 o = at(segment, 1, 0), c = at(segment, 0, 0);
    return f.m[3] * (o.x - c.x) + f.m[5] * (o.z - c.z);
  };
  // On the bank, 10 out from the centre line: the ground lies on the banked plane, found along
  // the sections' normal, which leans inward by 8 degrees.
  Vec3 p = at(12.5f, 10, 10), ground;
  Matrix33 frame;
  const CollPolygon* road = coll_FindGround(&p, &ground, &frame);
  ASSERT_NE(road, nullptr);
  EXPECT_TRUE(road->flags & COLL_SMOOTH);
  Vec3 pts[COLL_MAX_POINTS], onPlane;
  Matrix33 plane;
  uint16_t section;
  coll_DecodePolygon(road, pts, &plane, &section);
  const Vec3 d = {ground.x - pts[0].x, ground.y - pts[0].y, ground.z - pts[0].z};
  math_MatMulVec(&d, &onPlane, &plane);
  EXPECT_NEAR(onPlane.y, 0, 0.01f);
  EXPECT_GT(ground.y, y0 + 10 * std::tan(0.13962634f)) << "raised toward the outer edge";
  EXPECT_NEAR(frame.m[4], std::cos(0.13962634f), 1e-3f);
  EXPECT_NEAR(outward(frame, 12.5f), -std::sin(0.13962634f), 1e-3f);
  // In the tube: its floor under the axis, its roof above, its wall beside.
  p = at(31.5f, 0, 3);
  const CollPolygon* floor = coll_FindGround(&p, &ground, &frame);
  ASSERT_NE(floor, nullptr);
  EXPECT_TRUE(floor->flags & COLL_TUBE);
  EXPECT_NEAR(ground.y, y0, 1e-3f);
  const Vec3 start = at(31.5f, 0, 3);
  Vec3 end = at(31.5f, 0, 30);
  ASSERT_NE(coll_QuerySegment(&start, &end, &frame, 0.5f, 1, 0xFFFF), nullptr);
  EXPECT_NEAR(end.y, y0 + 16, 1e-3f);
  EXPECT_NEAR(frame.m[4], -1, 1e-3f) << "the roof's frame faces down";
  const Vec3 middle = at(31.5f, 0, 8);
  end = at(31.5f, 30, 8);
  ASSERT_NE(coll_QuerySegment(&middle, &end, &frame, 0.5f, 1, 0xFFFF), nullptr);
  EXPECT_NEAR(std::hypot(end.x - middle.x, end.z - middle.z), 20, 0.5f)
      << "on the chord between two sections";
  EXPECT_NEAR(outward(frame, 31.5f), -1, 1e-2f) << "turned to face the axis";
}

// Every race track's two ways off its road: through the outer wall into the dead end's bay,
// floored level with the road and walled across its ends and back, and through the wall's gap
// over nothing. A stretch between them keeps its wall.
TEST(CollTracks, TheRaceTracksOpenOntoADeadEndAndAGapOverNothing)
{
  using cartrack::DEAD_END_DEPTH, cartrack::DEAD_END_SEGMENT, cartrack::GAP_SEGMENT;
  for (int track = 0; track < 6; track++)
  {
    SCOPED_TRACE(track);
    const World w(cartrack::TrackCollision(track));
    const float segments = float(cartrack::TrackCourse(track).size());
    const auto at = [&](float segment, float across, float y) -> Vec3
    {
      const cartrack::P3 p = cartrack::CourseAt(track, segment / segments, across, y);
      return {p[0], p[1], p[2]};
    };
    Matrix33 frame;
    // Straight out across the road, 2 ft up: how far from the centre line the first wall stands.
    const auto wallOut = [&](float segment) -> float
    {
      const Vec3 start = at(segment, 0, 2);
      Vec3 end = at(segment, 100, 2);
      if (!coll_QuerySegment(&start, &end, &frame, 0.5f, 1, 0xFFFF))
        return -1;
      return std::hypot(end.x - start.x, end.z - start.z);
    };
    const float bay = float(DEAD_END_SEGMENT) + 1, gap = float(GAP_SEGMENT) + 1;
    EXPECT_NEAR(wallOut(bay), DEAD_END_DEPTH - 0.5f, 1.0f) << "the bay's back wall";
    EXPECT_EQ(wallOut(gap), -1) << "no wall at the gap";
    EXPECT_NEAR(wallOut(52), cartrack::ROAD_HALF_WIDTH - 0.5f, 1.0f) << "the road's own wall";
    // The bay's floor lies level with the road's edge (and slopes as the road does); past the
    // gap's edge nothing a car could stand on (track 0's next wall shows its face there).
    Vec3 p = at(bay, 50, 5), ground;
    ASSERT_NE(coll_FindGround(&p, &ground, &frame), nullptr);
    EXPECT_NEAR(ground.y, at(bay, 50, 0).y, 0.05f);
    EXPECT_NEAR(frame.m[4], 1, 1e-2f);
    for (const float out : {30.0f, 40.0f, 60.0f})
    {
      p = at(gap, out, 5);
      EXPECT_FALSE(coll_FindGround(&p, &ground, &frame) && frame.m[4] > 0.5f) << out;
    }
    // Along the bay, 45 ft out: its far end wall stops a car driving on inside it.
    const Vec3 start = at(bay - 0.5f, 45, 2);
    Vec3 end = at(bay + 3, 45, 2);
    ASSERT_NE(coll_QuerySegment(&start, &end, &frame, 0.5f, 1, 0xFFFF), nullptr);
    const Vec3 wall = at(float(DEAD_END_SEGMENT + cartrack::FEATURE_SEGMENTS), 45, 2);
    EXPECT_NEAR(std::hypot(end.x - wall.x, end.z - wall.z), 0.5f, 1.0f);
  }
}
