// pathmap.cpp -- mapping and moving points over the route network (see pathmap.h).
#include "car/sim/pathmap.h"

// Moves points over a network of one main path, which loops, and side paths that leave and join
// other paths. Distances here are counts of nodes, not lengths. path_Search does the mapping: it
// walks back to where the chain left the main path and forward to where it returns, then uses
// path_StepBack to stand at the same proportion of the stretch between. The paths it has been
// through are kept in g_pathSearchChain, and path_Find clears g_pathVisited before it starts a
// search.
int32_t g_pathSearchChain[ROUTE_MAX_BRANCHES + 2];

namespace
{
// Joins and leaves can form circles: walks along them end after this many paths.
constexpr int MAX_DEPTH = ROUTE_MAX_BRANCHES + 1;

// An index that is negative or past the last branch counts as the main path throughout.
bool Side(int32_t p)
{
  return p >= 0 && p < g_branchPathCount;
}
bool Marked(int32_t p)
{
  return Side(p) && g_branchPaths[p].type != 0;
}
int32_t Points(int32_t p)
{
  return Side(p) ? g_branchPaths[p].pointCount : g_mainPointCount;
}
int32_t LoopStart(int slot)
{
  return g_routes.routes[g_routes.header.loopRoute].startNodes[slot];
}
int32_t MainLoopStart()
{
  return LoopStart(ROUTE_NODE_MAIN);
}
// Node n on a looping path of count nodes that starts again at loop.
int32_t Wrap(int32_t n, int32_t count, int32_t loop)
{
  // Only nodes from loop on repeat: with 100 nodes looping to 20, node 105 becomes 25, and 190
  // becomes 20 + 90 % 80 = 30.
  const int32_t lap = count - loop;
  if (n < count || lap <= 0)
    return n;
  return loop + (n - count) % lap;
}
} // namespace

// Adds to the caller's count, so that must be set beforehand. Node 5 of a path that leaves another
// at its node 12, which leaves the main path at 40, adds 5 + 12 = 17 and gives main node 40. On
// failure the count may already have grown.
int path_BackToMain(int32_t path, int32_t node, int32_t* mainNode, int32_t* count, int32_t depth)
{
  if (!route_IsPathUsable(path, depth))
    return 0;
  if (!Side(path))
  {
    *mainNode = node;
    return 1;
  }
  *count += node;
  const int32_t q = g_branchPaths[path].leavePath, m = g_branchPaths[path].leaveNode;
  if (!route_IsPathUsable(q, depth + 1))
    return 0;
  // One call deals with two paths, this one and its parent, hence the depth going up by two.
  if (Side(q))
  {
    *count += m;
    return path_BackToMain(g_branchPaths[q].leavePath, g_branchPaths[q].leaveNode, mainNode, count,
                           depth + 2);
  }
  *mainNode = m;
  return 1;
}

// The mirror of path_BackToMain: it adds the nodes left to each path's end, 4 from node 6 of 10.
// With stopAtMarked it may end on a side path of non-zero type, so callers must look at the path
// it returns.
int path_ForwardToMain(int32_t path, int32_t node, int32_t* pathOut, int32_t* nodeOut,
                       int32_t* count, int32_t stopAtMarked, int32_t depth)
{
  if (!route_IsPathUsable(path, depth))
    return 0;
  if (!Side(path) || (stopAtMarked && Marked(path)))
  {
    *pathOut = path;
    *nodeOut = node;
    return 1;
  }
  *count += Points(path) - node;
  const int32_t q = g_branchPaths[path].joinPath, m = g_branchPaths[path].joinNode;
  if (!route_IsPathUsable(q, depth + 1))
    return 0;
  if (Side(q) && !(stopAtMarked && Marked(q)))
  {
    *count += Points(q) - m;
    return path_ForwardToMain(g_branchPaths[q].joinPath, g_branchPaths[q].joinNode, pathOut,
                              nodeOut, count, stopAtMarked, depth + 2);
  }
  *pathOut = q;
  *nodeOut = m;
  return 1;
}

void path_StepBack(int32_t path, int32_t node, int32_t steps, int32_t* pathOut, int32_t* nodeOut)
{
  // While the steps reach past a side path's start, the walk goes on from where that path leaves:
  // 10 steps back from node 3 of a path leaving the main path at 50 end at 43.
  for (int depth = 0; Side(path) && node < steps && depth < MAX_DEPTH; depth++)
  {
    steps -= node;
    node = g_branchPaths[path].leaveNode;
    path = g_branchPaths[path].leavePath;
  }
  int32_t m = node - steps;
  if (!Side(path))
  {
    const int32_t loop = MainLoopStart(), lap = g_mainPointCount - loop;
    if (node >= loop)
    {
      // Stepping back over the loop start adds whole laps, rounded up: with 100 nodes looping to
      // 20, 10 back from node 25 is 15, which becomes 95. A point before the loop stops at 0
      // instead.
      if (m < loop && lap > 0)
        m += ((loop - m + lap - 1) / lap) * lap;
    }
    else if (m < 0)
      m = 0;
  }
  else if (m < 0)
    m = 0; // a circle of side paths walked to its end
  *pathOut = Side(path) ? path : -1;
  *nodeOut = m;
}

// Kind 0 takes x as a line; other kinds take it as a path, followed through its joins until the
// route's start lies ahead on it or the main path is reached.
int32_t path_NodesToRoute(int32_t kind, int32_t x, int32_t node, int32_t route)
{
  const RouteRecord& r = g_routes.routes[route];
  int32_t total = 0;
  for (int depth = 0; kind != 0 && Side(x); depth++)
  {
    const int32_t s = r.startNodes[ROUTE_NODE_BRANCH + x];
    if (s >= 0 && node <= s)
      return total + s - node;
    if (depth == MAX_DEPTH)
      return total; // a circle of side paths the route never starts on
    total += Points(x) - node;
    node = g_branchPaths[x].joinNode;
    x = g_branchPaths[x].joinPath;
  }
  const int slot = kind == 0 ? ROUTE_NODE_LINE + x : ROUTE_NODE_MAIN;
  const int32_t s = r.startNodes[slot];
  const int32_t count = kind == 0 ? g_routeLines[x].count : g_mainPointCount;
  if (node <= s)
    return total + s - node;
  // The start is behind, so count to the end and round: from node 90 of 100, looping to 20, a
  // start at 30 is 30 + 10 - 20 = 20 nodes on. Routes before the loop route have no loop start
  // taken off.
  return total + s + (count - node) - (route >= g_routes.header.loopRoute ? LoopStart(slot) : 0);
}

void path_Advance(int32_t kind, int32_t x, int32_t node, int32_t steps, int32_t* pathOut,
                  int32_t* nodeOut)
{
  for (int depth = 0; kind != 0 && Side(x) && depth < MAX_DEPTH; depth++)
  {
    if (node + steps < Points(x))
    {
      *pathOut = x;
      *nodeOut = node + steps;
      return;
    }
    // Steps left at the end of a side path carry on from its join node: 5 steps from node 8 of 10
    // leave 3.
    steps = node + steps - Points(x);
    node = g_branchPaths[x].joinNode;
    x = g_branchPaths[x].joinPath;
  }
  if (kind != 0 && Side(x))
  {
    *pathOut = x;
    *nodeOut = Points(x) - 1;
    return;
  }
  const int slot = kind == 0 ? ROUTE_NODE_LINE + x : ROUTE_NODE_MAIN;
  const int32_t count = kind == 0 ? g_routeLines[x].count : g_mainPointCount;
  *pathOut = kind == 0 ? x : -1;
  *nodeOut = Wrap(node + steps, count, LoopStart(slot));
}

int path_Find(int32_t path, int32_t node, int32_t* pathOut, int32_t* nodeOut, int32_t stopAtMarked)
{
  if (stopAtMarked && Marked(path))
  {
    *pathOut = path;
    *nodeOut = node;
    return 1;
  }
  // The helpers' chains start at depth 1: nothing of an earlier search stands below them.
  for (int32_t& p : g_pathVisited)
    p = -2;
  return path_Search(path, node, pathOut, nodeOut, stopAtMarked, 0);
}

int path_Search(int32_t path, int32_t node, int32_t* pathOut, int32_t* nodeOut,
                int32_t stopAtMarked, int32_t depth)
{
  // Set first, so a search that fails before mapping anything hands back the point it was given.
  if (depth == 0)
  {
    *pathOut = path;
    *nodeOut = node;
  }
  if (depth < 0 || depth >= MAX_DEPTH)
    return 0;
  // A path already in the chain means the mapping is going in a circle.
  for (int d = 0; d < depth; d++)
    if (g_pathSearchChain[d] == path)
      return 0;
  g_pathSearchChain[depth] = path;
  const int32_t main = g_mainPointCount, loop = MainLoopStart();
  if (Side(path) && g_branchPaths[path].leavePath == g_branchPaths[path].joinPath)
  {
    const BranchPath& b = g_branchPaths[path];
    const int32_t a = b.leaveNode, e = b.joinNode, k = b.pointCount;
    if (k <= 0)
      return 0;
    int32_t n;
    // Leaving and joining the same path, the point is placed by plain proportion: node 10 of 20
    // between nodes 10 and 19 gives 10 + 10 * 10 / 20 = 15.
    if (a < e)
      n = a + ((e - a + 1) * node) / k;
    else
    {
      if (Side(b.leavePath))
        return 0;
      // The stretch crosses the end of the lap: leaving at 90 of 100 and joining at 25 with the
      // loop at 20 spans 15, so node 6 of 8 gives 90 + 16 * 6 / 8 = 102, which becomes 22.
      const int32_t span = main - a + (e - loop);
      n = a + ((span + 1) * node) / k;
      if (n >= main)
        n = loop + (n - main);
    }
    const int32_t q = b.leavePath;
    *pathOut = Side(q) ? q : -1;
    *nodeOut = n;
    if (!Side(q) || (stopAtMarked && Marked(q)))
      return 1;
    return path_Search(q, n, pathOut, nodeOut, stopAtMarked, depth + 1);
  }
  // Back to where the chain leaves the main path, forward to where it comes back.
  int32_t a = 0, l = node;
  if (Side(path))
  {
    a = node;
    if (!path_BackToMain(g_branchPaths[path].leavePath, g_branchPaths[path].leaveNode, &l, &a, 1))
      return 0;
  }
  int32_t fp = path, fn = node, b = 0;
  if (Side(path) && !(stopAtMarked && Marked(path)))
  {
    b = Points(path) - node;
    if (!path_ForwardToMain(g_branchPaths[path].joinPath, g_branchPaths[path].joinNode, &fp, &fn,
                            &b, stopAtMarked, 1))
      return 0;
  }
  int32_t c = 0, r = fn;
  // The forward walk stopped on a marked side path, so the stretch also includes the nodes from
  // the main path up to that point.
  if (Side(fp))
  {
    c = fn;
    if (!path_BackToMain(g_branchPaths[fp].leavePath, g_branchPaths[fp].leaveNode, &r, &c, 1))
      return 0;
  }
  // The main-path stretch between the two, the shorter way round the lap.
  if (r < l)
  {
    // With 100 nodes looping to 20, l at 90 and r at 30, forward is 20 and backward 60, so c grows
    // by 20. Were backward shorter, it would go to a, the nodes behind the point.
    const int32_t forward = main - l + r - loop, backward = l - r;
    if (backward < forward)
      a += backward;
    else
      c += forward;
  }
  else if (main - r + l < r - l)
    a += l + main - r;
  else
    c += r - l;
  // Of t nodes, a lie behind the point and b ahead, and the same share of c is kept. With a 6, b 2
  // and c 40, steps is 40 - 240 / 8 = 10, so a chain joining at node 90 maps to 80.
  const int32_t t = b + a;
  // A point with no nodes either side (t 0) stands where it maps.
  const int32_t steps = t ? c - (a * c) / t : c;
  path_StepBack(Side(fp) ? fp : -1, fn, steps, pathOut, nodeOut);
  return 1;
}
