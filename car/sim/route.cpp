// route.cpp -- the track's route network (see route.h).
#include "car/sim/route.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "car/core/math.h"
#include "car/core/race.h"
#include "car/core/track.h"

// Turns the track's big-endian route block into native tables and answers questions about routes,
// paths and lines from them. route_Reset copies the first tables into g_routes and converts the
// copy; route_Load then converts the rest inside the block, points the globals into it and derives
// start nodes, links, bounds and times. Reset has to come before load, because the derived data is
// read from and written to g_routes. The path and line pointers refer to the block itself, so it
// must stay in memory while they are used. The remaining functions step along nodes, wrapping at
// the loop route's start.
void* g_routeData = nullptr;
uint8_t* g_routeConvertedMark = nullptr;
RouteTable g_routes;
RoutePoint* g_mainPoints = nullptr;
uint16_t g_mainPointCount = 0;
BranchPath* g_branchPaths = nullptr;
uint8_t g_branchPathCount = 0;
uint16_t g_routePointTotal = 0;
RouteLine g_routeLines[ROUTE_LINES];
int16_t g_routeBounds[6];
float g_lapLength = 0, g_leadInLength = 0;
int32_t g_pathVisited[ROUTE_MAX_BRANCHES + 1];

namespace
{
constexpr uint32_t TABLE_BYTES = sizeof(RouteTable);
// The header before the side path records: main point count at byte 0, side path count at byte 8.
constexpr uint32_t PATH_HEADER = 16;
// First point of each side path, filled by route_Load; entries from g_branchPathCount on are not
// valid.
const RoutePoint* s_branchPoints[ROUTE_MAX_BRANCHES];
uint8_t s_looseConverted = 0;

uint16_t Be16(const uint8_t* p)
{
  return static_cast<uint16_t>(p[0] << 8 | p[1]);
}
uint32_t Be32(const uint8_t* p)
{
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
// Works in place through bytes, so the address needs no alignment. On a little-endian machine a
// second call would undo the first.
void Swap16(void* at)
{
  auto* p = static_cast<uint8_t*>(at);
  const uint16_t v = Be16(p);
  std::memcpy(p, &v, 2);
}
void Swap32(void* at)
{
  auto* p = static_cast<uint8_t*>(at);
  const uint32_t v = Be32(p);
  std::memcpy(p, &v, 4);
}

// The block's conversion mark: its data-set slot's, or this module's for a block of no slot.
uint8_t* ConvertedMark()
{
  return g_routeConvertedMark ? g_routeConvertedMark : &s_looseConverted;
}

RouteHeader& Header()
{
  return g_routes.header;
}
RouteRecord& Route(int r)
{
  return g_routes.routes[r];
}
int LoopRoute()
{
  return Header().loopRoute;
}

float Dist2(float dx, float dz)
{
  return dx * dx + dz * dz;
}

// Which side of the gate a point lies on, and its squared distance in x and z.
void GateSide(const RouteRecord& r, int x, int z, float* d, int* side)
{
  // The side is the sign of the offset's dot product with the gate direction; a point exactly on
  // the gate counts as 1. With the gate at the origin and direction (1, 0, 0), the point x = -5, z
  // = 0 gives side -1 and squared distance 25.
  const float ox = float(x) - r.gate[0], oz = float(z) - r.gate[2];
  *d = Dist2(ox, oz);
  *side = ox * r.direction[0] + oz * r.direction[2] < 0 ? -1 : 1;
}

// Finds the node where a closed run of points passes the gate: the first one on the other side
// from its predecessor, both within capture. Without such a pair it falls back to the nearest
// point, so a non-empty run always gives a valid node. An empty one gives 0.
template <typename P> int16_t CrossingOrNearest(const RouteRecord& r, const P* points, int count)
{
  if (count <= 0)
    return 0;
  float nearest = 0, prevD = 0;
  int best = -1, prevSide = 0;
  const float capture = float(r.capture);
  // One step more than there are points, so the pair from the last point back to the first is
  // tested too: with 4 points, i = 4 compares node 0 with node 3.
  for (int i = 0; i <= count; i++)
  {
    const int n = i % count;
    float d;
    int side;
    GateSide(r, points[n].x, points[n].z, &d, &side);
    if (best < 0 || d < nearest)
    {
      nearest = d;
      best = n;
    }
    // Both points must be within capture, as the gate's plane has no end and the track may cross
    // it far from the gate. The capture value is already squared, so no root is taken.
    if (i > 0 && d <= capture && prevD <= capture && side != prevSide)
      return static_cast<int16_t>(n);
    prevD = d;
    prevSide = side;
  }
  return static_cast<int16_t>(best);
}

float SegmentTime(int n)
{
  const RouteLine& line = g_routeLines[0];
  const LinePoint& a = line.points[n];
  const LinePoint& b = line.points[route_NextNode(static_cast<int16_t>(n), 0)];
  const float dx = float(b.x - a.x), dy = float(b.y - a.y), dz = float(b.z - a.z);
  // The block's check keeps every speed at 1 or more.
  return std::sqrt(dx * dx + dy * dy + dz * dz) / (1.4666667f * float(a.speed));
}

int16_t RouteTime(int r)
{
  const int last = g_routeLines[0].count - 1;
  const int s = Route(r).startNodes[ROUTE_NODE_LINE];
  const int e = Route(route_NextRoute(static_cast<int16_t>(r))).startNodes[ROUTE_NODE_LINE];
  // When the next route starts at or before this one, the section runs to the end of the line, and
  // the last segment closes it. With s = 10 and e = 14 segments 10 to 13 are added; with s = 90, e
  // = 5 and last = 99, segments 90 to 99.
  const int end = e > s ? e - 1 : last;
  float t = 0;
  for (int n = s; n < end; n++)
    t += SegmentTime(n);
  t += SegmentTime(end);
  return math_ToI16(t);
}
} // namespace

// Must see the block before route_Load has converted it, since it reads big-endian. Each offset is
// compared with the size before anything is read there, and the walk follows the same layout as
// route_Load.
const char* route_CheckData(const uint8_t* block, uint32_t size)
{
  if (!block || size < TABLE_BYTES + PATH_HEADER)
    return "shorter than its tables";
  const int routes = static_cast<int16_t>(Be16(block + 8));
  if (routes < 1 || routes > ROUTE_MAX)
    return "route count outside 1-10";
  const uint8_t* path = block + TABLE_BYTES;
  const uint32_t main = Be16(path);
  const uint32_t branches = path[8];
  if (branches > ROUTE_MAX_BRANCHES)
    return "more than 15 side paths";
  if (main == 0)
    return "a main path without points";
  // With at most 15 side paths this offset is at most 812 + 16 + 240 = 1068, so it cannot
  // overflow.
  uint32_t at = TABLE_BYTES + PATH_HEADER + 16 * branches;
  if (at + 2 > size)
    return "side paths past the block";
  uint32_t sum = main;
  for (uint32_t b = 0; b < branches; b++)
  {
    const uint8_t* rec = block + TABLE_BYTES + PATH_HEADER + 16 * b;
    const uint32_t n = Be16(rec + 10);
    if (n == 0)
      return "a side path without points";
    if (rec[0] > 2)
      return "a side path of an unknown type";
    sum += n;
  }
  const uint32_t total = Be16(block + at);
  // The sum is kept in 32 bits, so paths with more than 65535 points together can never match the
  // 16-bit total.
  if (total != sum)
    return "point total does not add up";
  at += 2 + 6 * total;
  if (at > size)
    return "points past the block";
  for (int l = 0; l < ROUTE_LINES; l++)
  {
    if (at + 8 > size)
      return "lines past the block";
    const uint32_t n = Be16(block + at);
    if (n == 0)
      return "a line without points";
    at += 8;
    if (at + 8 * n > size)
      return "lines past the block";
    if (l == 0)
      for (uint32_t i = 0; i < n; i++)
        if (block[at + 8 * i + 6] < 1)
          return "a line-0 speed below 1";
    at += 8 * n;
  }
  return nullptr;
}

// Clearing the slot's mark makes ConvertedMark fall back to this module's own, which is cleared
// too, so the next route_Load converts.
void route_NewBlock()
{
  g_routeConvertedMark = nullptr;
  s_looseConverted = 0;
}

void route_Reset()
{
  // The block's own copy stays big-endian, which is why this can run again for every reset without
  // a conversion mark.
  std::memcpy(&g_routes, g_routeData, TABLE_BYTES);
  RouteHeader& h = Header();
  Swap16(&h.routeCount);
  // -1 stands for not found yet. Whatever the block holds in these fields is dropped, and the
  // route flags decide instead.
  h.loopRoute = h.startRoute = h.secondRoute = -1;
  h.startTime = 90;
  const int count = h.routeCount < 0 ? 0 : h.routeCount > ROUTE_MAX ? ROUTE_MAX : h.routeCount;
  h.routeCount = static_cast<int16_t>(count);
  for (int r = 0; r < count; r++)
  {
    RouteRecord& rec = Route(r);
    for (int i = 0; i < 3; i++)
    {
      Swap32(&rec.gate[i]);
      Swap32(&rec.direction[i]);
    }
    Swap32(&rec.capture);
    Swap16(&rec.flags);
    // The first route carrying a flag wins; later ones with the same flag are ignored.
    if ((rec.flags & 1) && h.startRoute < 0)
      h.startRoute = static_cast<int16_t>(r);
    if ((rec.flags & 4) && h.loopRoute < 0)
      h.loopRoute = static_cast<int16_t>(r);
    if ((rec.flags & 2) && h.secondRoute < 0)
      h.secondRoute = static_cast<int16_t>(r);
    for (int16_t& n : rec.startNodes)
      n = 0;
    // Provisional values: route_ComputeTimes overwrites them for the routes its walks reach.
    rec.firstAllowance = rec.secondAllowance = 45;
  }
  // A mark that no route carries falls to route 0, so the three can be used as indices without a
  // check.
  for (int16_t* marked : {&h.startRoute, &h.loopRoute, &h.secondRoute})
    if (*marked < 0)
      *marked = 0;
}

void route_Load()
{
  auto* block = static_cast<uint8_t*>(g_routeData) + TABLE_BYTES;
  uint8_t* mark = ConvertedMark();
  // The conversion works in place and would turn a converted block back: only the first load
  // after the set was read converts, whether or not the race restarts.
  const bool convert = !*mark;
  // Each count has to be converted before it is read, because the offsets of everything behind it
  // depend on it.
  if (convert)
    Swap16(block);
  std::memcpy(&g_mainPointCount, block, 2);
  g_branchPathCount = block[8];
  uint8_t* at = block + PATH_HEADER;
  g_branchPaths = g_branchPathCount ? reinterpret_cast<BranchPath*>(at) : nullptr;
  // Only the three 16-bit fields leaveNode, joinNode and pointCount are swapped; the others are
  // single bytes, or the unused firstPoint.
  for (int b = 0; b < g_branchPathCount; b++)
    if (convert)
    {
      Swap16(at + 16 * b + 2);
      Swap16(at + 16 * b + 6);
      Swap16(at + 16 * b + 10);
    }
  at += 16 * g_branchPathCount;
  if (convert)
    Swap16(at);
  std::memcpy(&g_routePointTotal, at, 2);
  at += 2;
  g_mainPoints = reinterpret_cast<RoutePoint*>(at);
  if (convert)
    for (int i = 0; i < 3 * g_routePointTotal; i++)
      Swap16(at + 2 * i);
  // All points lie in one array, the main path's first and then each side path's in order. With
  // 100 main points and side paths of 20 and 30, the side paths begin at points 100 and 120.
  const RoutePoint* next = g_mainPoints + g_mainPointCount;
  for (int b = 0; b < g_branchPathCount; b++)
  {
    s_branchPoints[b] = next;
    next += g_branchPaths[b].pointCount;
  }
  at += 6 * g_routePointTotal;
  // Each line is an 8-byte header starting with its count, then 8 bytes a point. Only x, y and z
  // are swapped, as speed and mode are single bytes.
  for (RouteLine& line : g_routeLines)
  {
    if (convert)
      Swap16(at);
    std::memcpy(&line.count, at, 2);
    at += 8;
    line.points = reinterpret_cast<const LinePoint*>(at);
    if (convert)
      for (int i = 0; i < line.count; i++)
        for (int c = 0; c < 3; c++)
          Swap16(at + 8 * i + 2 * c);
    at += 8 * line.count;
  }
  *mark = 1;
  if (g_raceRestart)
    route_ComputeTimes();
  // The order matters: linking looks up routes through the start nodes, and the times are summed
  // between the line start nodes.
  route_ComputeStartNodes(-1);
  route_LinkBranches();
  route_ComputeBounds();
  route_ComputeTimes();
}

const RoutePoint* route_BranchPoints(int branch)
{
  return branch >= 0 && branch < g_branchPathCount ? s_branchPoints[branch] : nullptr;
}

// After the last route comes the loop route, not route 0: with 6 routes and loop route 2, route 5
// is followed by 2. Routes before the loop route are thus passed once.
int16_t route_NextRoute(int16_t route)
{
  return route + 1 < Header().routeCount ? static_cast<int16_t>(route + 1)
                                         : static_cast<int16_t>(LoopRoute());
}

int16_t route_NextNode(int16_t node, int16_t line)
{
  if (node >= g_routeLines[line].count - 1)
    return Route(LoopRoute()).startNodes[ROUTE_NODE_LINE + line];
  return static_cast<int16_t>(node + 1);
}

// Goes back round the loop: its start node is preceded by the line's last node, even when a
// lead-in runs into it. If the loop route is not route 0, node 0 has nothing before it and returns
// itself.
int16_t route_PrevNode(int16_t node, int16_t line)
{
  const int16_t loopStart = Route(LoopRoute()).startNodes[ROUTE_NODE_LINE + line];
  if (node == 0 && LoopRoute() != 0)
    return 0;
  if (node == loopStart || node == 0)
    return static_cast<int16_t>(g_routeLines[line].count - 1);
  return static_cast<int16_t>(node - 1);
}

// The end of the main path continues at the loop route's start, the end of a side path at its join
// point, so the path can change with the step. pathOut may be null, nodeOut may not. Join data is
// valid only after route_LinkBranches.
void route_NextPathNode(int32_t path, int32_t node, int32_t* pathOut, int32_t* nodeOut)
{
  int32_t p = path, n = node + 1;
  if (path < 0)
  {
    if (n >= g_mainPointCount)
      n = Route(LoopRoute()).startNodes[ROUTE_NODE_MAIN];
  }
  else if (n >= g_branchPaths[path].pointCount)
  {
    p = g_branchPaths[path].joinPath;
    n = g_branchPaths[path].joinNode;
  }
  if (pathOut)
    *pathOut = p;
  *nodeOut = n;
}

// Length in x and z of the walk forward from one main node to another, wrapping at the loop start.
// Equal nodes give 0, not a full lap.
float route_MainDistance(int32_t from, int32_t to)
{
  const int32_t loopStart = Route(LoopRoute()).startNodes[ROUTE_NODE_MAIN];
  // A target behind the start and before the loop is never reached again. With the loop starting
  // at node 20, going from 50 to 10 gives -1, while 50 to 30 runs over the end and on from 20.
  if (to < from && to < loopStart)
    return -1.0f;
  float sum = 0;
  int32_t n = from;
  // Every node at most once: a node outside the path ends the walk.
  for (int steps = 0; n != to && steps <= g_mainPointCount; steps++)
  {
    if (n < 0 || n >= g_mainPointCount)
      break;
    const int32_t next = n + 1 < g_mainPointCount ? n + 1 : loopStart;
    const RoutePoint& a = g_mainPoints[n];
    const RoutePoint& b = g_mainPoints[next];
    sum += std::sqrt(Dist2(float(b.x - a.x), float(b.z - a.z)));
    n = next;
  }
  return sum;
}

// Tests whether a search may enter a path and, if so, records it at this depth. Entries below
// depth are the chain so far, so callers must start at 0 and go up by one; meeting a path already
// in the chain refuses it.
int route_IsPathUsable(int32_t path, int32_t depth)
{
  if (path >= 0 && path < g_branchPathCount)
  {
    const BranchPath& b = g_branchPaths[path];
    const auto typeZero = [](int p)
    { return p >= 0 && p < g_branchPathCount && !g_branchPaths[p].type; };
    // A side path of type 1 or 2 is refused if it leaves from or joins a side path of type 0.
    if (b.type != 0 && (typeZero(b.leavePath) || typeZero(b.joinPath)))
      return 0;
  }
  // The main path closes no circle: it is always usable and never recorded, so that a walk
  // that comes back to it is not taken for a loop.
  if (path < 0)
    return 1;
  // Keeps the index inside g_pathVisited, which has 16 entries.
  if (depth < 0 || depth > ROUTE_MAX_BRANCHES)
    return 0;
  for (int d = 0; d < depth; d++)
    if (g_pathVisited[d] == path)
      return 0;
  g_pathVisited[depth] = path;
  return 1;
}

// Finds the route section a node belongs to. Returns 0 and leaves *route unset when no usable
// chain leads to an answer.
int route_FindRouteOfNode(int32_t path, int32_t node, int32_t* route, int32_t depth)
{
  const int count = Header().routeCount;
  if (path < 0)
  {
    int r = 1;
    // Expects main start nodes to rise with the route number, stopping at the first one past the
    // node. With starts 0, 40 and 90, node 50 is on route 1.
    while (r < count && Route(r).startNodes[ROUTE_NODE_MAIN] <= node)
      r++;
    *route = r - 1 > 0 ? r - 1 : 0;
    return 1;
  }
  if (path >= g_branchPathCount || !route_IsPathUsable(path, depth))
    return 0;
  // On a side path the gate passed last at or before the node decides. Slots of -1 mean the
  // route's gate does not cross this path.
  int best = -1, bestNode = -1;
  for (int r = 0; r < count; r++)
  {
    const int s = Route(r).startNodes[ROUTE_NODE_BRANCH + path];
    if (s >= 0 && s <= node && s > bestNode)
    {
      best = r;
      bestNode = s;
    }
  }
  if (best >= 0)
  {
    *route = best;
    return 1;
  }
  const BranchPath& b = g_branchPaths[path];
  // No gate lies before the node on this path, so the route is that of the point where the path
  // leaves its parent. The recursion ends on the main path or when a path repeats.
  return route_FindRouteOfNode(b.leavePath, b.leaveNode, route, depth + 1);
}

int16_t route_FindNearestNode(int16_t route)
{
  return CrossingOrNearest(Route(route), g_mainPoints, g_mainPointCount);
}

int16_t route_FindLineNode(int16_t route, int16_t line)
{
  return CrossingOrNearest(Route(route), g_routeLines[line].points, g_routeLines[line].count);
}

// Unlike the main path and the lines, a side path need not pass the gate, so there is no nearest
// point to fall back on: no crossing gives -1.
int16_t route_FindBranchNode(int16_t route, int16_t branch)
{
  if (branch < 0 || branch >= g_branchPathCount)
    return -1;
  const BranchPath& b = g_branchPaths[branch];
  if (b.type == 2)
    return route == 0 ? 0 : -1;
  const RouteRecord& r = Route(route);
  const RoutePoint* points = s_branchPoints[branch];
  const float capture = float(r.capture);
  int reference = 0;
  for (int n = 0; n < b.pointCount; n++)
  {
    float d;
    int side;
    GateSide(r, points[n].x, points[n].z, &d, &side);
    if (d > capture)
      continue;
    // The first point within capture sets the side to compare with, and 0 means none yet. Points
    // outside capture are skipped, so the two sides need not be neighbours: node 3 at -1, node 4
    // outside and node 5 at 1 give 5.
    if (!reference)
      reference = side;
    else if (side != reference)
      return static_cast<int16_t>(n);
  }
  return -1;
}

void route_ComputeStartNodes(int16_t which)
{
  for (int r = 0; r < Header().routeCount; r++)
  {
    RouteRecord& rec = Route(r);
    const auto route = static_cast<int16_t>(r);
    if (which <= 0)
    {
      rec.startNodes[ROUTE_NODE_MAIN] = route_FindNearestNode(route);
      // A full run also fills the slots of side paths the track lacks, which get -1.
      const int branches = which < 0 ? ROUTE_MAX_BRANCHES : g_branchPathCount;
      for (int b = 0; b < branches; b++)
        rec.startNodes[ROUTE_NODE_BRANCH + b] =
            route_FindBranchNode(route, static_cast<int16_t>(b));
    }
    for (int l = 0; l < ROUTE_LINES; l++)
      if (which < 0 || which == l + 1)
        rec.startNodes[ROUTE_NODE_LINE + l] = route_FindLineNode(route, static_cast<int16_t>(l));
  }
  route_ComputeLengths();
}

void route_ComputeLengths()
{
  const RouteHeader& h = Header();
  g_leadInLength = g_lapLength = 0;
  for (int r = 0; r < h.routeCount; r++)
  {
    RouteRecord& rec = Route(r);
    rec.length = route_MainDistance(rec.startNodes[ROUTE_NODE_MAIN],
                                    Route(route_NextRoute(static_cast<int16_t>(r))).startNodes[0]);
    // Counts the routes before the start route; when that is route 0, every route is added
    // instead. With 5 routes and both start and loop at 1, the lead-in is route 0 and the lap is
    // routes 1 to 4.
    if (r < h.startRoute || h.startRoute == 0)
      g_leadInLength += rec.length;
    if (r >= h.loopRoute)
      g_lapLength += rec.length;
  }
}

// Finds the point nearest in three dimensions on the main path or another side path. The main path
// is tried first and only a smaller distance replaces the best, so it wins ties.
void route_FindJoin(int32_t branch, int32_t atStart, const RoutePoint* point, int32_t* path,
                    int32_t* node)
{
  // Above any possible result: three full 16-bit differences squared add up to about 1.3e10.
  float best = 1e20f;
  const auto consider = [&](const RoutePoint& p, int32_t onPath, int32_t at)
  {
    // Squared in float: two 16-bit coordinates a full range apart overflow an int.
    const float dx = float(p.x - point->x), dy = float(p.y - point->y), dz = float(p.z - point->z);
    const float d = dx * dx + dy * dy + dz * dz;
    if (d < best)
    {
      best = d;
      *path = onPath;
      *node = at;
    }
  };
  *path = -1;
  *node = 0;
  for (int i = 0; i < g_mainPointCount; i++)
    consider(g_mainPoints[i], -1, i);
  const int last = g_branchPaths[branch].pointCount - 1;
  for (int j = 0; j < g_branchPathCount; j++)
  {
    if (j == branch)
      continue;
    const BranchPath& other = g_branchPaths[j];
    // Skips an earlier side path whose matching end already hangs on this very end. Otherwise path
    // 0 could leave from path 1 and path 1 from path 0, with neither leading to the main path.
    // Only lower numbers are tested, as later ones are not linked yet.
    if (j < branch && (atStart ? other.leavePath == branch && other.leaveNode == 0
                               : other.joinPath == branch && other.joinNode == last))
      continue;
    for (int i = 0; i < other.pointCount; i++)
      consider(s_branchPoints[j][i], j, i);
  }
}

void route_LinkBranches()
{
  for (int b = 0; b < g_branchPathCount; b++)
  {
    BranchPath& p = g_branchPaths[b];
    if (p.type == 2)
    {
      p.leavePath = -1;
      p.leaveNode = 0;
      p.joinPath = -1;
      p.joinNode = 1;
      continue;
    }
    int32_t path, node;
    route_FindJoin(b, 1, &s_branchPoints[b][0], &path, &node);
    p.leavePath = static_cast<int8_t>(path);
    p.leaveNode = static_cast<uint16_t>(node);
    route_FindJoin(b, 0, &s_branchPoints[b][p.pointCount - 1], &path, &node);
    p.joinPath = static_cast<int8_t>(path);
    p.joinNode = static_cast<uint16_t>(node);
  }
  // A second pass, because the route search follows leave points through other side paths, which
  // must all be linked by then.
  for (int b = 0; b < g_branchPathCount; b++)
  {
    BranchPath& p = g_branchPaths[b];
    if (p.type == 2)
      continue;
    int32_t route;
    p.startRoute = static_cast<int8_t>(route_FindRouteOfNode(b, 0, &route, 0) ? route : -1);
  }
}

void route_ComputeBounds()
{
  // Starts with minimum above maximum, so that the first point sets both.
  for (int i = 0; i < 3; i++)
  {
    g_routeBounds[i] = 32767;
    g_routeBounds[3 + i] = -32767;
  }
  const auto widen = [](const RoutePoint& p)
  {
    const int16_t v[3] = {p.x, p.y, p.z};
    for (int i = 0; i < 3; i++)
    {
      if (v[i] < g_routeBounds[i])
        g_routeBounds[i] = v[i];
      if (v[i] > g_routeBounds[3 + i])
        g_routeBounds[3 + i] = v[i];
    }
  };
  for (int i = 0; i < g_mainPointCount; i++)
    widen(g_mainPoints[i]);
  for (int b = 0; b < g_branchPathCount; b++)
    if (g_branchPaths[b].type == 1)
      for (int i = 0; i < g_branchPaths[b].pointCount; i++)
        widen(s_branchPoints[b][i]);
}

// Fills both allowances by walking the routes twice: the first pass starts at the second marked
// route and writes firstAllowance, the other starts at the start route and writes secondAllowance.
void route_ComputeTimes()
{
  RouteHeader& h = Header();
  const int count = h.routeCount;
  for (int pass = 0; pass < 2; pass++)
  {
    int r = pass == 0 ? h.secondRoute : h.startRoute;
    // A first pass that begins elsewhere must meet the start route twice to cover the routes
    // before its own beginning. With routes 0 to 3 looping, start 0 and second 2, it visits 2, 3,
    // 0, 1, 2, 3 and then stops.
    const int returns = pass == 0 && h.secondRoute != 0 ? 2 : 1;
    int seen = 0;
    // A start route outside the loop is never come back to: the walk ends after every route.
    for (int steps = 0; steps < 2 * count + 2; steps++)
    {
      const int16_t t = RouteTime(r);
      if (pass == 0)
        Route(r).firstAllowance = t;
      else
        Route(r).secondAllowance = t;
      r = route_NextRoute(static_cast<int16_t>(r));
      if (r == h.startRoute && ++seen == returns)
        break;
    }
  }
  h.startTime = static_cast<int16_t>(Route(0).firstAllowance + 10);
  int lap = 0;
  int r = h.startRoute;
  for (int steps = 0; steps <= count; steps++)
  {
    lap += Route(r).secondAllowance;
    r = route_NextRoute(static_cast<int16_t>(r));
    if (r == h.startRoute)
      break;
  }
  // Adds a thirtieth of the lap's allowance in whole seconds: a lap of 95 gives 3. The start route
  // gets the same extra only after the sum is taken, so it does not count itself.
  h.startTime = static_cast<int16_t>(h.startTime + lap / 30);
  Route(h.startRoute).secondAllowance =
      static_cast<int16_t>(Route(h.startRoute).secondAllowance + lap / 30);
}
