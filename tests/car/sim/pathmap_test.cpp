// pathmap_test.cpp -- points mapped over the route network: the main path to itself, a side
// path in proportion between its leave and join nodes (node 5 of 10 from 100 to 120 is 110),
// through the lap's wrap, a chain stopped at a marked path, a circle of side paths, a chain that
// joins another side path; and nodes counted and moved along the paths.
#include <gtest/gtest.h>

#include <vector>

#include "car/core/race.h"
#include "car/core/track.h"
#include "car/sim/pathmap.h"
#include "tests/car/sim/route_block.h"

namespace
{
using route_block::Block;
using route_block::Bytes;
using route_block::Side;

constexpr int B = 0, W = 1, M = 2, A = 3, C1 = 4, C2 = 5, X = 6;

std::vector<RoutePoint> Row(int x0, int dx, int n, int z)
{
  std::vector<RoutePoint> p;
  for (int i = 0; i < n; i++)
    p.push_back({int16_t(x0 + dx * i), 0, int16_t(z)});
  return p;
}

class PathMap : public testing::Test
{
protected:
  void SetUp() override
  {
    g_raceRestart = 0;
    std::vector<RoutePoint> main = Row(0, 100, 150, 0);
    // B leaves the main path at node 100 and joins it at 120; W leaves at 140 and comes back
    // past the start at node 5; M, marked, runs from 30 to 40 with A leaving and joining it;
    // C1 and C2 leave and join each other; X leaves at 60 and joins B at its node 5.
    std::vector<RoutePoint> b;
    for (int i = 0; i < 10; i++)
      b.push_back({int16_t(10000 + i * 2000 / 9), 0, 30});
    std::vector<RoutePoint> w = Row(14000, 100, 9, -40);
    w.push_back({500, 0, -40});
    const std::vector<Side> sides = {
        {0, b},
        {0, w},
        {1, Row(3000, 250, 5, 60)},
        {0, {{3250, 0, 75}, {3500, 0, 80}, {3750, 0, 75}}},
        {0, {{1050, 0, 1000}, {1075, 0, 990}, {1100, 0, 1000}}},
        {0, {{1000, 0, 1010}, {1050, 0, 1010}, {1100, 0, 1010}, {1150, 0, 1020}}},
        {0, {{6000, 0, -30}, {7000, 0, -30}, {8000, 0, -30}, {9000, 0, -30}, {11111, 0, 40}}}};
    m_block = Block({{50, 0, 1, 0, 10000, 1 | 4}, {7050, 0, 1, 0, 10000, 0}}, main, sides);
    ASSERT_EQ(route_CheckData(m_block.data(), uint32_t(m_block.size())), nullptr);
    g_routeData = m_block.data();
    route_NewBlock();
    route_Reset();
    route_Load();
    ASSERT_EQ(g_routes.routes[0].startNodes[ROUTE_NODE_MAIN], 1);
    ASSERT_EQ(g_routes.routes[1].startNodes[ROUTE_NODE_MAIN], 71);
  }
  Bytes m_block;
};

// The links the mapping relies on, as the load made them.
TEST_F(PathMap, TheNetwork)
{
  struct Link
  {
    int path, leavePath, leaveNode, joinPath, joinNode;
  };
  for (const Link& l :
       {Link{B, -1, 100, -1, 120}, Link{W, -1, 140, -1, 5}, Link{M, -1, 30, -1, 40},
        Link{A, M, 1, M, 3}, Link{C1, C2, 1, C2, 2}, Link{C2, C1, 0, C1, 2}, Link{X, -1, 60, B, 5}})
  {
    const BranchPath& p = g_branchPaths[l.path];
    EXPECT_EQ(p.leavePath, l.leavePath) << l.path;
    EXPECT_EQ(p.leaveNode, l.leaveNode) << l.path;
    EXPECT_EQ(p.joinPath, l.joinPath) << l.path;
    EXPECT_EQ(p.joinNode, l.joinNode) << l.path;
  }
}

TEST_F(PathMap, Mapping)
{
  struct Case
  {
    const char* what;
    int path, node, stop;
    int result, outPath, outNode;
  };
  for (const Case& c : {
           Case{"a main point", -1, 77, 0, 1, -1, 77},
           Case{"node 5 of 10 from 100 to 120", B, 5, 0, 1, -1, 110},
           Case{"B's first node", B, 0, 0, 1, -1, 100},
           Case{"through the wrap", W, 8, 0, 1, -1, 3}, // 140 + 15 x 8 / 10 = 152: 1 + 2
           Case{"before the wrap", W, 2, 0, 1, -1, 143},
           Case{"a marked path, stopping", M, 2, 1, 1, M, 2},
           Case{"a marked path, not stopping", M, 2, 0, 1, -1, 34},
           Case{"a chain stopped at its marked path", A, 1, 1, 1, M, 2},
           Case{"the same chain to the main path", A, 1, 0, 1, -1, 34},
           Case{"a circle of side paths", C1, 0, 0, 0, 0, 0},
           Case{"joining another side path, first node", X, 0, 0, 1, -1, 60},
           Case{"joining another side path, last node", X, 4, 0, 1, -1, 84},
       })
  {
    int32_t path = 99, node = 99;
    EXPECT_EQ(path_Find(c.path, c.node, &path, &node, c.stop), c.result) << c.what;
    if (!c.result)
      continue;
    EXPECT_EQ(path, c.outPath) << c.what;
    EXPECT_EQ(node, c.outNode) << c.what;
  }
}

TEST_F(PathMap, CountingAndMoving)
{
  struct Case
  {
    const char* what;
    int kind, x, node, steps;
    int outPath, outNode;
  };
  for (const Case& c : {Case{"main, across the end", 1, -1, 148, 5, -1, 4},
                        Case{"B into its join", 1, B, 8, 4, -1, 122},
                        Case{"X into B", 1, X, 3, 4, B, 7}, Case{"a line", 0, 2, 10, 5, 2, 15}})
  {
    int32_t path = 99, node = 99;
    path_Advance(c.kind, c.x, c.node, c.steps, &path, &node);
    EXPECT_EQ(path, c.outPath) << c.what;
    EXPECT_EQ(node, c.outNode) << c.what;
  }
  int32_t path = 99, node = 99;
  path_StepBack(B, 2, 5, &path, &node);
  EXPECT_EQ(path, -1);
  EXPECT_EQ(node, 97) << "back past B's start onto the main path";
  path_StepBack(-1, 3, 5, &path, &node);
  EXPECT_EQ(node, 147) << "back across the start line";
  EXPECT_EQ(path_NodesToRoute(1, -1, 60, 1), 11);
  EXPECT_EQ(path_NodesToRoute(1, -1, 140, 0), 1 + 10 - 1) << "round to the loop's start";
  EXPECT_EQ(path_NodesToRoute(1, B, 4, 1), 6 + (71 + 150 - 120 - 1))
      << "B's rest, then from its join round to route 1";
}
} // namespace
