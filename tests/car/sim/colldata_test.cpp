// colldata_test.cpp -- the collision file's cell lookup, packed lists, fixed point and object
// edits on small files laid out byte by byte; the files the check refuses; the generated tracks'
// files mapped whole.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "car/sim/colldata.h"
#include "tests/car/sim/coll_fixture.h"
#include "tools/mkcartrack/coll_builder.h"

namespace
{
using collfix::Bytes;

// Zeroing first leaves the four quadrants as leaves with word 0, which reads as empty until a test
// fills them in. Parent -1 marks the root. The upper bounds are exclusive: a node over 0..8 does
// not hold x = 8.
CollNode Node(int16_t parent, int16_t x0, int16_t x1, int16_t z0, int16_t z1)
{
  CollNode n{};
  n.parent = parent;
  n.xmin = x0;
  n.xmax = x1;
  n.zmin = z0;
  n.zmax = z1;
  return n;
}

// The last member packs the fractions of the coordinates, so 0 puts the point on whole units.
CollPoint At(int16_t x, int16_t y, int16_t z)
{
  return {x, y, z, 0};
}

// One root over [0, 16) x [0, 16): quadrant 0 holds polygons 0 and 1 (a run), the rest are
// empty. Polygon 0 has four points (one run from point 0), polygon 1 three single entries.
collfix::Tables Small()
{
  collfix::Tables t;
  t.nodes = {Node(-1, 0, 16, 0, 16)};
  // Without a child bit the word is a byte offset into leafLists. The list starts at 1 because a
  // word of 0 would read as an empty quadrant, so byte 0 of leafLists is padding.
  t.nodes[0].word[0] = 1;
  CollPolygon p{};
  // The point count sits here, 4 now and 3 for the next polygon, and the check holds the point
  // list against it.
  p.surface = 4;
  // 16384 is 1.0 in the packed frame, so these three entries make the unit matrix.
  p.frame[0] = p.frame[4] = p.frame[8] = 16384;
  p.pointList = 0;
  t.polygons.push_back(p);
  p.surface = 3;
  p.pointList = 5;
  t.polygons.push_back(p);
  t.points = {At(1, 0, 9),  At(4, 0, 0), At(4, 0, 4), At(0, 0, 4),
              At(2, 0, 10), At(3, 0, 0), At(0, 0, 3)};
  // Point indices take two bytes, high byte first. A byte 0xE0 + n after one adds the next n
  // points: 0x0000 then 0xE3 gives 0, 1, 2, 3. Two bytes of section index close a list, so polygon
  // 1's starts at byte 5.
  t.pointLists = {0x00, 0x00, 0xE3, 0x00, 0x00, 0x00, 0x04, 0x00, 0x05, 0x00, 0x06, 0x00, 0x00};
  // After the padding comes the number of polygons, not of bytes. In the pair that follows, the
  // top three bits say how many more polygons continue the run: 0x20 >> 5 = 1, so index 0 yields 0
  // and 1.
  t.leafLists = {0x00, 0x02, 0x20, 0x00};
  return t;
}

TEST(CollCells, QuadrantsAndTheirHalfOpenEdges)
{
  struct Case
  {
    int16_t x0, x1, z0, z1;
    int x, z, quadrant;
  };
  // Quadrants 0 and 1 are the left and right of the half with larger z, 2 and 3 the left and right
  // of the other half.
  const Case cases[] = {
      {0, 16, 0, 16, 8, 8, 1},                          // midX goes right, midZ to the upper half
      {0, 16, 0, 16, 7, 7, 2},                          // one less: left and lower
      {0, 16, 0, 16, 8, 7, 3}, {-5, 0, 0, 4, -3, 2, 0}, // midX of -5..0 is -2: -3 lies left
      {-5, 0, 0, 4, -2, 2, 1},                          // and -2 right
      {0, 4, -5, 0, 0, -2, 0},                          // the same rounding toward zero for midZ
      {0, 4, -5, 0, 0, -3, 2},
  };
  for (const Case& c : cases)
  {
    const CollNode n = Node(-1, c.x0, c.x1, c.z0, c.z1);
    EXPECT_EQ(coll_Quadrant(&n, c.x, c.z), c.quadrant)
        << c.x0 << ".." << c.x1 << " " << c.x << "," << c.z;
  }
}

TEST(CollCells, ClimbAndDescent)
{
  collfix::Tables t = Small();
  // Quadrant 0 of the root is node 1, [0, 8) x [8, 16); its quadrant 3 is node 2, whose
  // quadrant 0 has its child bit but word 0.
  t.nodes[0].quadrants = 1;
  // Same value as in Small, but with the child bit set it is now a node index instead of a list
  // offset.
  t.nodes[0].word[0] = 1;
  t.nodes.push_back(Node(0, 0, 8, 8, 16));
  t.nodes[1].quadrants = 1 << 3;
  t.nodes[1].word[3] = 2;
  t.nodes.push_back(Node(1, 4, 8, 8, 12));
  t.nodes[2].quadrants = 1;
  Bytes file = collfix::Assemble(t);
  ASSERT_TRUE(collfix::Map(file));
  int q = -1;
  // x = 8 is node 1's xmax: it climbs to the root and belongs to the right half.
  EXPECT_EQ(coll_FindCell(&g_collNodes[1], 8, 12, &q), &g_collNodes[0]);
  // An empty leaf still counts as a cell: the root's quadrant 1 has word 0, yet the node and
  // quadrant come back.
  EXPECT_EQ(q, 1);
  EXPECT_EQ(coll_FindCell(nullptr, 1, 12, &q), &g_collNodes[1]);
  EXPECT_EQ(q, 0);
  // Node 1 splits at (4, 12), so (5, 9) goes to its quadrant 3, node 2. That splits at (6, 10),
  // which puts the point left and low, in quadrant 2, a leaf.
  EXPECT_EQ(coll_FindCell(nullptr, 5, 9, &q), &g_collNodes[2]);
  EXPECT_EQ(q, 2);
  EXPECT_EQ(coll_FindCell(nullptr, 5, 11, &q), nullptr) << "a child bit with word 0";
  EXPECT_EQ(coll_FindCell(nullptr, 16, 3, &q), nullptr) << "outside the root";
  EXPECT_EQ(coll_FindCell(&g_collNodes[2], -1, 3, &q), nullptr);
}

TEST(CollCells, LeafListsInReverseWithThePreferredFirst)
{
  collfix::Tables t = Small();
  // Copies of polygon 0 make indices up to 10 valid, since the check refuses a list that names a
  // polygon past the table.
  t.polygons.resize(11, t.polygons[0]);
  // Quadrant 0: 5, 6, 7 and 10. Quadrant 1: word 0 with bit 5 set, the list at 0x10000.
  t.leafLists = {0x00, 0x04, 0x40, 0x05, 0x00, 0x0A};
  // Padding up to 0x10000 places the next list just beyond what a 16-bit word can address.
  t.leafLists.resize(0x10000, 0);
  t.leafLists.insert(t.leafLists.end(), {0x03, 0x40, 0x05});
  t.nodes[0].word[0] = 1;
  t.nodes[0].word[1] = 0;
  // Bit 4 + q supplies the 17th offset bit of quadrant q. For quadrant 1 it turns word 0 into
  // 0x10000; quadrant 2 has word 0 without it and stays empty.
  t.nodes[0].quadrants = 1 << 5;
  Bytes file = collfix::Assemble(t);
  ASSERT_TRUE(collfix::Map(file));
  struct Case
  {
    int quadrant;
    uint16_t preferred;
    std::vector<uint16_t> order;
  };
  // A preferred polygon found in the cell moves to the front and the others keep their reversed
  // order. One that is absent, such as 9, changes nothing.
  const Case cases[] = {{0, COLL_NO_PREFERRED, {10, 7, 6, 5}},
                        {0, 6, {6, 10, 7, 5}},
                        {0, 5, {5, 10, 7, 6}},
                        {0, 9, {10, 7, 6, 5}},
                        {1, COLL_NO_PREFERRED, {7, 6, 5}},
                        {2, COLL_NO_PREFERRED, {}}};
  for (const Case& c : cases)
  {
    uint16_t out[COLL_CELL_MAX];
    const int n = coll_CellCandidates(&g_collNodes[0], c.quadrant, c.preferred, out);
    EXPECT_EQ(std::vector<uint16_t>(out, out + n), c.order) << c.quadrant << " " << c.preferred;
  }
}

TEST(CollPolygons, PointRunsSingleEntriesAndTheSectionIndex)
{
  collfix::Tables t = Small();
  t.points.resize(20);
  for (int i = 0; i < 20; i++)
    t.points[size_t(i)] = At(int16_t(i), int16_t(100 + i), 0);
  // The list appended below names section 2, so three sections must exist for the file to pass the
  // check.
  t.sections.resize(3);
  t.polygons[0].pointList = uint16_t(t.pointLists.size());
  t.polygons[0].flags = COLL_SMOOTH;
  t.pointLists.insert(t.pointLists.end(), {0x00, 0x10, 0xE3, 0x00, 0x02});
  Bytes file = collfix::Assemble(t);
  ASSERT_TRUE(collfix::Map(file));
  struct Case
  {
    int polygon;
    std::vector<float> xs;
    uint16_t section;
  };
  const Case cases[] = {{0, {16, 17, 18, 19}, 2}, {1, {4, 5, 6}, 0}};
  for (const Case& c : cases)
  {
    Vec3 pts[COLL_MAX_POINTS];
    Matrix33 frame;
    // A value no case expects, so a decode that leaves the section unwritten fails.
    uint16_t section = 99;
    ASSERT_EQ(coll_DecodePolygon(&g_collPolygons[c.polygon], pts, &frame, &section),
              int(c.xs.size()));
    for (size_t i = 0; i < c.xs.size(); i++)
    {
      EXPECT_EQ(pts[i].x, c.xs[i]);
      EXPECT_EQ(pts[i].y, c.xs[i] + 100);
    }
    EXPECT_EQ(section, c.section);
    EXPECT_EQ(frame.m[0], 1.0f);
    EXPECT_EQ(frame.m[1], 0.0f);
  }
}

TEST(CollPoints, FixedPointBothWays)
{
  // A coordinate is the whole part plus fraction / 32, and the fraction is never negative: -0.5 is
  // -1 + 16/32.
  EXPECT_EQ(coll_DecodeCoord(-1, 16), -0.5f);
  EXPECT_EQ(coll_DecodeCoord(2, 1), 2.03125f);
  struct Case
  {
    float v;
    bool round;
    int16_t whole;
    int fraction;
  };
  // Without rounding, the 1/32 steps are cut toward zero: -0.02 is -0.64 of a step and becomes 0,
  // while rounding gives -1 step, stored as -1 and 31. Rounding may also carry into the whole
  // part: 1.99 is 63.68 steps, so 64, stored as 2 and 0.
  const Case cases[] = {{-0.5f, false, -1, 16},       {-0.5f, true, -1, 16}, {1.99f, false, 1, 31},
                        {1.99f, true, 2, 0},          {-0.02f, false, 0, 0}, {-0.02f, true, -1, 31},
                        {-1000.25f, false, -1001, 24}};
  for (const Case& c : cases)
  {
    CollPoint p;
    const Vec3 v = {c.v, 0, c.v};
    coll_EncodePoint(&v, &p, c.round);
    EXPECT_EQ(p.x, c.whole) << c.v << (c.round ? " rounded" : "");
    EXPECT_EQ(p.fractions >> 10 & 31, c.fraction) << c.v;
    EXPECT_EQ(p.z, c.whole);
    EXPECT_EQ(p.fractions & 31, c.fraction);
  }
}

TEST(CollObjects, DisableResetRotateTranslate)
{
  collfix::Tables t = Small();
  t.polygons[1].flags = COLL_SMOOTH | COLL_TUBE | 0x0350;
  // Polygon 1 is now smooth and tube, and its list names section 0, which has to exist or the file
  // is refused.
  t.sections.resize(1);
  CollObjectPose pose{};
  pose.objectId = 7;
  pose.polygon = 1;
  pose.frame[0] = pose.frame[4] = pose.frame[8] = 16384;
  // Point 4 is the first point of polygon 1; the reset puts it back at the origin given here.
  pose.originPoint = 4;
  pose.origin = At(2, 0, 10);
  t.poses = {pose};
  Bytes file = collfix::Assemble(t);
  ASSERT_TRUE(collfix::Map(file));
  coll_DisableObjectPolygons(8);
  EXPECT_EQ(g_collPolygons[1].flags, COLL_SMOOTH | COLL_TUBE | 0x0350) << "another object";
  coll_DisableObjectPolygons(7);
  EXPECT_EQ(g_collPolygons[1].flags, COLL_IGNORED) << "smooth, tube and surface bits gone too";

  // A quarter turn about y at the pivot (2, 0, 8), then a move that rounds.
  Matrix33 turn = {{0, 0, -1, 0, 1, 0, 1, 0, 0}}, unit = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
  const Vec3 pivot = {2, 0, 8};
  // The point lies 2 along z from the pivot and the turn carries that onto x, so (2, 0, 10)
  // becomes (4, 0, 8).
  coll_RotateObjectPolygons(7, &pivot, &turn, &unit);
  Vec3 o;
  coll_DecodePoint(&g_collPoints[4], &o);
  EXPECT_FLOAT_EQ(o.x, 4.0f);
  EXPECT_FLOAT_EQ(o.z, 8.0f);
  EXPECT_EQ(g_collPolygons[1].frame[2], -16384);
  const Vec3 move = {0.01f, 0, -0.02f};
  coll_TranslateObjectPoints(7, &move);
  // Each call rounds the stored point again, so small moves do not add up: one move of 0.02 would
  // be 0.64 of a step and shift x by 1/32, while two of 0.01 leave it alone.
  coll_TranslateObjectPoints(7, &move);
  coll_DecodePoint(&g_collPoints[4], &o);
  EXPECT_EQ(o.x, 4.0f) << "0.32 of a step is rounded away each time";
  EXPECT_EQ(o.z, 8.0f - 2.0f / 32.0f) << "0.64 of a step rounds to a whole one each time";

  coll_ResetObjectPolygons(7);
  coll_DecodePoint(&g_collPoints[4], &o);
  EXPECT_EQ(o.x, 2.0f);
  EXPECT_EQ(o.z, 10.0f);
  EXPECT_EQ(g_collPolygons[1].frame[2], 0);
  EXPECT_EQ(g_collPolygons[1].flags, COLL_IGNORED) << "the reset restores frame and origin only";
}

// Each case breaks one table of a good file; the check names it and nothing is mapped.
TEST(CollCheck, BrokenFilesAreRefused)
{
  struct Case
  {
    const char* what;
    std::function<void(collfix::Tables&)> breakIt;
    size_t cut; // bytes taken off the file's end
  };
  // Among the one-line cases, 0xFF asks for 31 more points than the first and 0xE4 for 5 in a
  // polygon of 4. Byte 10 is the low half of polygon 1's last index, and 7 is one past the final
  // point. A list starting at 12 has a single byte left.
  const Case cases[] = {
      {"past its end", [](collfix::Tables&) {}, 5},
      {"parent",
       [](collfix::Tables& t)
       {
         // Nodes 1 and 2 name each other as parent, so a climb between them would never reach the
         // root.
         t.nodes.push_back(Node(2, 0, 8, 8, 16));
         t.nodes.push_back(Node(1, 0, 8, 8, 16));
       },
       0},
      {"parent", [](collfix::Tables& t) { t.nodes.push_back(Node(5, 0, 8, 8, 16)); }, 0},
      {"root", [](collfix::Tables& t) { t.nodes[0].parent = 0; }, 0},
      {"child",
       [](collfix::Tables& t)
       {
         // Quadrant 1 claims node 1 as its child, but the table holds the root alone.
         t.nodes[0].quadrants = 2;
         t.nodes[0].word[1] = 1;
       },
       0},
      {"36",
       [](collfix::Tables& t)
       {
         // With 40 polygons the indices 0 to 36 all exist, which leaves the count of 37 as the
         // thing refused: four runs of 8 and one of 5.
         t.polygons.resize(40, t.polygons[0]);
         t.leafLists = {0, 37, 0xE0, 0, 0xE0, 8, 0xE0, 16, 0xE0, 24, 0x80, 32};
       },
       0},
      {"leaf run",
       [](collfix::Tables& t) {
         // The list announces 2 polygons, but 0x40 makes a run of 3.
         t.leafLists = {0, 2, 0x40, 0};
       },
       0},
      {"leaf list names a polygon",
       [](collfix::Tables& t) {
         // The run covers polygons 1 and 2, and the table ends at 1.
         t.leafLists = {0, 2, 0x20, 1};
       },
       0},
      {"leaf list lies outside", [](collfix::Tables& t) { t.nodes[0].word[2] = 40; }, 0},
      {"point run", [](collfix::Tables& t) { t.pointLists[2] = 0xFF; }, 0},
      {"point run", [](collfix::Tables& t) { t.pointLists[2] = 0xE4; }, 0},
      {"point outside", [](collfix::Tables& t) { t.pointLists[10] = 7; }, 0},
      {"fewer than three", [](collfix::Tables& t) { t.polygons[1].surface = 2; }, 0},
      {"point list runs past", [](collfix::Tables& t) { t.polygons[1].pointList = 12; }, 0},
      {"section", [](collfix::Tables& t) { t.polygons[1].flags = COLL_TUBE; }, 0},
      {"pose",
       [](collfix::Tables& t)
       {
         CollObjectPose pose{};
         pose.polygon = 2;
         t.poses = {pose};
       },
       0},
  };
  for (const Case& c : cases)
  {
    collfix::Tables t = Small();
    c.breakIt(t);
    Bytes file = collfix::Assemble(t);
    file.resize(file.size() - c.cut);
    const char* why = coll_CheckData(file.data(), uint32_t(file.size()));
    ASSERT_NE(why, nullptr) << c.what;
    // Matching the message ties the refusal to the rule under test, so a file rejected for some
    // other reason fails here.
    EXPECT_NE(std::string(why).find(c.what), std::string::npos) << c.what << ": " << why;
    EXPECT_FALSE(collfix::Map(file)) << c.what;
    int q;
    // In the unbroken file this point falls in the root's quadrant 0, so a null cell shows that
    // nothing stayed mapped.
    EXPECT_EQ(coll_FindCell(nullptr, 1, 12, &q), nullptr) << "an empty world";
  }
  // The control: the unchanged tables pass, so the refusals above come from the edits and the cut.
  Bytes good = collfix::Assemble(Small());
  EXPECT_EQ(coll_CheckData(good.data(), uint32_t(good.size())), nullptr);
  EXPECT_NE(coll_CheckData(good.data(), 15), nullptr);
}

// Every track's generated road set is taken whole, holds each record kind the reader handles,
// and its road lies under the ring of areas.
TEST(CollTracks, GeneratedRoadSetsMapWhole)
{
  for (int track = 0; track < 19; track++)
  {
    std::string why;
    Bytes file = cartrack::BuildCollision(cartrack::TrackCollision(track), &why);
    ASSERT_FALSE(file.empty()) << track << ": " << why;
    // The checks below read through g_collHeader, so a failed mapping has to end the test here.
    ASSERT_TRUE(collfix::Map(file)) << track;
    EXPECT_GT(g_collHeader->sectionCount, 0);
    EXPECT_GT(g_collPoseCount, 0);
    EXPECT_GT(g_collLeafBytes, 0x10000u) << "offsets with the 17th bit";
    bool farCell = false, fullCell = false;
    for (int i = 0; i < g_collHeader->nodeCount; i++)
      for (int q = 0; q < 4; q++)
      {
        const CollNode& n = g_collNodes[i];
        // The child bit must be clear, because the 17th bit belongs to list offsets and a child's
        // word is a node index.
        farCell |= !(n.quadrants >> q & 1) && (n.quadrants >> (4 + q) & 1);
        uint16_t out[COLL_CELL_MAX];
        // A run's three-bit count stops at 8 polygons, so more than 8 takes a list of several
        // runs.
        fullCell |= coll_CellCandidates(&n, q, COLL_NO_PREFERRED, out) > 8;
      }
    EXPECT_TRUE(farCell && fullCell) << track;
    // One bit per polygon class seen, tested below against the classes each track must contain.
    int classes = 0;
    for (int i = 0; i < g_collHeader->polygonCount; i++)
      classes |= 1 << (g_collPolygons[i].flags & COLL_CLASS);
    for (int cls : {0, 3, 4, 5, 6, 7, 15})
      EXPECT_TRUE(classes >> cls & 1) << track << " class " << cls;
    // Down onto the road where its centre line starts.
    const cartrack::P3 start = cartrack::CourseAt(track, 0, 0);
    int q;
    // The lookup takes whole units, so the start point's fractions are dropped.
    const CollNode* cell = coll_FindCell(nullptr, int16_t(start[0]), int16_t(start[2]), &q);
    ASSERT_NE(cell, nullptr);
    uint16_t out[COLL_CELL_MAX];
    EXPECT_GT(coll_CellCandidates(cell, q, COLL_NO_PREFERRED, out), 0);
  }
}
} // namespace
