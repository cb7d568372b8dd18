// route_test.cpp -- the route network on small blocks laid out here and on the track tool's
// path sets: marked routes, walking the lines across the loop, distances along the main path,
// joins and their ties, gates without a crossing, a cycle of side paths, the conversion done
// once, and the blocks the reader refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "car/core/race.h"
#include "car/core/track.h"
#include "car/sim/route.h"
#include "tests/car/sim/route_block.h"
#include "tools/mkcartrack/route_builder.h"

namespace
{
using route_block::Block;
using route_block::Bytes;
using route_block::Gate;
using route_block::Side;

// Ten main points 100 apart along x; gates across x = 50 and x = 450.
std::vector<RoutePoint> Straight()
{
  std::vector<RoutePoint> p;
  for (int i = 0; i < 10; i++)
    p.push_back({int16_t(100 * i), 0, 0});
  return p;
}

class Routes : public testing::Test
{
protected:
  void SetUp() override { g_raceRestart = 0; }
  void Load(Bytes block)
  {
    m_block = std::move(block);
    ASSERT_EQ(route_CheckData(m_block.data(), uint32_t(m_block.size())), nullptr);
    g_routeData = m_block.data();
    route_NewBlock();
    route_Reset();
    route_Load();
  }
  Bytes m_block;
};

// Flags marking no route give route 0 for the start, the loop and the second marked route.
TEST_F(Routes, UnmarkedRoutesAreRouteZero)
{
  Load(Block({{50, 0, 1, 0, 10000, 0}, {450, 0, 1, 0, 10000, 0}}, Straight()));
  EXPECT_EQ(g_routes.header.startRoute, 0);
  EXPECT_EQ(g_routes.header.loopRoute, 0);
  EXPECT_EQ(g_routes.header.secondRoute, 0);
  EXPECT_EQ(g_routes.routes[0].startNodes[ROUTE_NODE_MAIN], 1);
  EXPECT_EQ(g_routes.routes[1].startNodes[ROUTE_NODE_MAIN], 5);
  EXPECT_EQ(route_NextRoute(1), 0);
  // 100 ft at 30 mph is 2.27 s a segment: route 0 runs from node 1 to 5, route 1 wraps.
  EXPECT_EQ(g_routes.routes[0].firstAllowance, 9);
  EXPECT_FLOAT_EQ(g_routes.routes[0].length, 400);
  // Route 1 runs from node 5 to the end and on from the last point to route 0's start.
  EXPECT_FLOAT_EQ(g_routes.routes[1].length, 400 + 800);
  EXPECT_FLOAT_EQ(g_lapLength, 1600);
  EXPECT_EQ(g_routes.routes[1].firstAllowance, 27);
  // The start time: route 0's first allowance + 10, and a thirtieth of the lap's allowances.
  EXPECT_EQ(g_routes.header.startTime, 9 + 10 + 36 / 30);
  EXPECT_EQ(g_routes.routes[0].secondAllowance, 9 + 36 / 30);
}

// Lines wrap at their last node to the loop route's start; backward from there gives the last
// node; with a loop route other than 0, backward from node 0 stays at 0.
TEST_F(Routes, WalkingTheLinesAcrossTheLoop)
{
  for (uint16_t loopFlags : {0, 4})
  {
    Load(Block({{50, 0, 1, 0, 10000, 1}, {450, 0, 1, 0, 10000, loopFlags}}, Straight()));
    const int16_t loopStart = loopFlags ? 5 : 1;
    for (int16_t line = 0; line < 4; line++)
    {
      EXPECT_EQ(route_NextNode(9, line), loopStart) << loopFlags;
      EXPECT_EQ(route_NextNode(3, line), 4);
      EXPECT_EQ(route_PrevNode(loopStart, line), 9) << loopFlags;
      EXPECT_EQ(route_PrevNode(0, line), loopFlags ? 0 : 9) << loopFlags;
      EXPECT_EQ(route_PrevNode(7, line), 6);
    }
    int32_t path = 0, node = 0;
    route_NextPathNode(-1, 9, &path, &node);
    EXPECT_EQ(path, -1);
    EXPECT_EQ(node, loopStart);
  }
}

// To an earlier node below the loop route's start: -1; at or after it: through the end of the
// main path and the loop route's start.
TEST_F(Routes, MainDistanceAcrossTheLoop)
{
  Load(Block({{50, 0, 1, 0, 10000, 1}, {450, 0, 1, 0, 10000, 4}}, Straight()));
  EXPECT_FLOAT_EQ(route_MainDistance(2, 6), 400);
  EXPECT_FLOAT_EQ(route_MainDistance(7, 3), -1.0f);
  EXPECT_FLOAT_EQ(route_MainDistance(8, 6), 100 + 400 + 100);
  EXPECT_FLOAT_EQ(route_MainDistance(8, 5), 500);
  EXPECT_FLOAT_EQ(g_leadInLength, 400) << "route 0 lies before the loop";
}

// A side path whose nearest main point and nearest other side-path point are equally far joins
// the main path; a gate with no two successive points on opposite sides within its capture gives
// the nearest main point, but -1 on a side path.
TEST_F(Routes, JoinTiesAndGatesWithoutACrossing)
{
  const Side shortcut{1, {{0, 0, 50}, {150, 0, 50}, {300, 0, 60}, {400, 0, 20}}};
  const Side lane{1, {{0, 0, 100}, {300, 0, 100}, {320, 0, 200}}};
  Load(Block({{50, 0, 1, 0, 100000, 1}, {450, 0, 1, 0, 1, 0}}, Straight(), {shortcut, lane}));
  const BranchPath& p = g_branchPaths[0];
  EXPECT_EQ(p.leavePath, -1) << "main (0, 0, 0) and lane (0, 0, 100) are both 50 away";
  EXPECT_EQ(p.leaveNode, 0);
  EXPECT_EQ(p.joinPath, -1);
  EXPECT_EQ(p.joinNode, 4);
  EXPECT_EQ(g_routes.routes[0].startNodes[ROUTE_NODE_BRANCH + 0], 1);
  EXPECT_EQ(p.startRoute, 0);
  // Route 1's gate reaches no point: the nearest main point (400 and 500 tie: the first), and
  // no node on either side path.
  EXPECT_EQ(g_routes.routes[1].startNodes[ROUTE_NODE_MAIN], 4);
  EXPECT_EQ(g_routes.routes[1].startNodes[ROUTE_NODE_BRANCH + 0], -1);
  EXPECT_EQ(g_routes.routes[1].startNodes[ROUTE_NODE_BRANCH + 1], -1);
  EXPECT_EQ(g_routes.routes[1].startNodes[ROUTE_NODE_BRANCH + 5], -1) << "no such side path";
}

// A main path across the whole 16-bit range: a side path at one end finds the main points there,
// though the far end's squared distance is past what an int holds.
TEST_F(Routes, JoinsAcrossTheWholeCoordinateRange)
{
  std::vector<RoutePoint> wide;
  for (int i = 0; i <= 8; i++)
    wide.push_back({int16_t(-32000 + 8000 * i), 0, 0});
  const Side edge{1, {{31990, 0, 50}, {31000, 0, 40}, {24100, 0, 30}}};
  Load(Block({{-31000, 0, 1, 0, 100000, 1}, {0, 0, 1, 0, 100000, 0}}, wide, {edge}));
  const BranchPath& p = g_branchPaths[0];
  EXPECT_EQ(p.leavePath, -1);
  EXPECT_EQ(p.leaveNode, 8) << "(32000, 0, 0) is the nearest to the side path's start";
  EXPECT_EQ(p.joinPath, -1);
  EXPECT_EQ(p.joinNode, 7);
}

// Two side paths that leave from each other's points: the route search answers "not found".
TEST_F(Routes, SidePathsLeavingEachOtherAreNotFound)
{
  const Side a{0, {{1100, 0, 1090}, {1000, 0, 1100}, {1000, 0, 1200}}};
  const Side b{0, {{1010, 0, 1100}, {1100, 0, 1100}, {1200, 0, 1100}}};
  const Side pit{2, {{0, 0, -300}, {100, 0, -300}}};
  Load(Block({{50, 0, 1, 0, 10000, 1}, {450, 0, 1, 0, 10000, 0}}, Straight(), {a, b, pit}));
  EXPECT_EQ(g_branchPaths[0].leavePath, 1);
  EXPECT_EQ(g_branchPaths[0].leaveNode, 1);
  EXPECT_EQ(g_branchPaths[1].leavePath, 0);
  EXPECT_EQ(g_branchPaths[1].leaveNode, 1);
  int32_t route = 99;
  EXPECT_EQ(route_FindRouteOfNode(0, 2, &route, 0), 0);
  EXPECT_EQ(route, 99);
  EXPECT_EQ(g_branchPaths[0].startRoute, -1);
  EXPECT_EQ(g_branchPaths[1].startRoute, -1);
  // The free-standing path: only route 0 starts on it, at node 0; its joins are fixed.
  EXPECT_EQ(g_branchPaths[2].leavePath, -1);
  EXPECT_EQ(g_branchPaths[2].joinNode, 1);
  EXPECT_EQ(g_routes.routes[0].startNodes[ROUTE_NODE_BRANCH + 2], 0);
  EXPECT_EQ(g_routes.routes[1].startNodes[ROUTE_NODE_BRANCH + 2], -1);
  // The main path's bounds ignore the type-0 and type-2 side paths.
  EXPECT_EQ(g_routeBounds[3], 900);
  EXPECT_EQ(g_routeBounds[5], 0);
}

// The block is converted where it lies once: a second load of the same set, as after a restart
// or when a kept set is shared with the next race, reads it as converted.
TEST_F(Routes, ConvertedOnce)
{
  Load(Block({{50, 0, 1, 0, 10000, 1}, {450, 0, 1, 0, 10000, 0}}, Straight()));
  const Bytes converted = m_block;
  for (uint8_t restart : {0, 1})
  {
    g_raceRestart = restart;
    route_Reset();
    route_Load();
    EXPECT_EQ(m_block, converted) << int(restart);
    EXPECT_EQ(g_mainPoints[3].x, 300);
    EXPECT_EQ(g_routes.routes[1].startNodes[ROUTE_NODE_MAIN], 5);
    EXPECT_EQ(g_routes.routes[0].firstAllowance, 9);
  }
}

// Blocks that do not hold together are refused before anything walks them.
TEST_F(Routes, RefusedBlocks)
{
  const Bytes good = Block({{50, 0, 1, 0, 10000, 1}, {450, 0, 1, 0, 10000, 0}}, Straight(),
                           {{1, {{0, 0, 50}, {100, 0, 50}}}});
  ASSERT_EQ(route_CheckData(good.data(), uint32_t(good.size())), nullptr);
  const size_t path = 812, total = path + 16 + 16, points = total + 2 + 6 * 12;
  struct Case
  {
    const char* what;
    size_t at;
    std::vector<uint8_t> bytes;
    size_t size;
  };
  for (const Case& c : {
           Case{"11 routes", 8, {0, 11}, 0},
           Case{"no routes", 8, {0, 0}, 0},
           Case{"16 side paths", path + 8, {16}, 0},
           Case{"a main path of no points", path, {0, 0}, 0},
           Case{"a total that does not add up", total, {0, 13}, 0},
           Case{"a side path of no points", path + 16 + 10, {0, 0}, 0},
           Case{"a line-0 speed of 0", points + 8 + 6, {0}, 0},
           Case{"a line of no points", points, {0, 0}, 0},
           Case{"cut short in the lines", 0, {}, good.size() - 1},
           Case{"cut short in the points", 0, {}, total + 10},
           Case{"cut short in the tables", 0, {}, 820},
       })
  {
    Bytes b = good;
    for (size_t i = 0; i < c.bytes.size(); i++)
      b[c.at + i] = c.bytes[i];
    const uint32_t size = uint32_t(c.size ? c.size : b.size());
    EXPECT_NE(route_CheckData(b.data(), size), nullptr) << c.what;
  }
}

// Every path set the track tool writes loads: its gates cut the road, the lap is the course's
// length, the short cut leaves and rejoins the main path in route 0, the free-standing path
// stands alone, and every route has an allowance.
TEST_F(Routes, GeneratedPathSets)
{
  for (int set = 0; set < 19 + 6; set++)
  {
    const int track = set < 19 ? set : set - 19;
    Load(cartrack::BuildRoutes(track, set >= 19));
    const int routes = cartrack::RouteCount(track);
    ASSERT_EQ(g_routes.header.routeCount, routes) << set;
    EXPECT_EQ(g_routes.header.startRoute, 0);
    EXPECT_EQ(g_routes.header.loopRoute, 0);
    EXPECT_EQ(g_routes.header.secondRoute, routes / 2);
    for (int r = 1; r < routes; r++)
      EXPECT_GT(g_routes.routes[r].startNodes[ROUTE_NODE_MAIN],
                g_routes.routes[r - 1].startNodes[ROUTE_NODE_MAIN])
          << set << " route " << r;
    for (int r = 0; r < routes; r++)
    {
      EXPECT_GT(g_routes.routes[r].firstAllowance, 0) << set << " route " << r;
      EXPECT_GT(g_routes.routes[r].length, 0) << set << " route " << r;
    }
    EXPECT_GT(g_lapLength, 1200) << set;
    EXPECT_GT(g_routes.header.startTime, 10);
    EXPECT_LE(m_block.size(), set == 18 ? 1218u : 65537u) << "its row's reserve";
    if (set == 18)
    {
      EXPECT_EQ(g_branchPathCount, 0) << "the obstacle course's small row";
      continue;
    }
    ASSERT_EQ(g_branchPathCount, 3);
    EXPECT_EQ(g_branchPaths[0].leavePath, -1) << set;
    EXPECT_EQ(g_branchPaths[0].joinPath, -1) << set;
    EXPECT_GT(g_branchPaths[0].joinNode, g_branchPaths[0].leaveNode) << set;
    EXPECT_EQ(g_branchPaths[0].startRoute, 0) << set;
    EXPECT_EQ(g_branchPaths[2].leavePath, -1);
    EXPECT_EQ(g_branchPaths[2].leaveNode, 0);
    EXPECT_EQ(g_branchPaths[2].joinNode, 1);
    // Two line points a main point on the rings, one every two on the race tracks' courses.
    EXPECT_EQ(2 * g_routeLines[0].count, g_mainPointCount * (track < 6 ? 1 : 4)) << set;
  }
}
} // namespace
