// location.cpp -- cars located on the route network, and their progress (see location.h).
#include "car/sim/location.h"

#include <cmath>

#include "car/core/flow.h"
#include "car/core/race.h"
#include "car/sim/cartype.h"
#include "car/sim/crash.h"
#include "car/sim/pathmap.h"
#include "car/sim/racer.h"
#include "car/sim/racesim.h"
#include "car/sim/route.h"

namespace
{
// Finds the route point nearest to each racing car and turns it into a distance along the main
// path. Locate looks round the car's last place first and widens the search only while the best
// squared distance stays too large, with Try keeping the nearest point so far. A point on a branch
// is then mapped to the main path by path_Search, and progress adds up laps, route sections and
// the way into the current section. The main node found is where the next call starts looking, and
// the car's route, next route and lap count must be up to date beforehand.
struct Best
{
  float d = 1e30f;
  int path = -1, node = 0;
};

// The distance stays squared, so the limits in Locate of 2500, 10000 and 40000 mean 50, 100 and
// 200 units.
float Dist2(const RoutePoint& p, const float* at)
{
  const float dx = float(p.x) - at[0], dy = float(p.y) - at[1], dz = float(p.z) - at[2];
  return dx * dx + dy * dy + dz * dz;
}

// A negative path means the main path. Nodes outside the path are skipped, so callers may run past
// its end, and on a tie the earlier point stays.
void Try(Best* b, int path, int node, const float* at)
{
  const RoutePoint* points = path < 0 ? g_mainPoints : route_BranchPoints(path);
  const int count = path < 0 ? g_mainPointCount : g_branchPaths[path].pointCount;
  if (!points || node < 0 || node >= count)
    return;
  const float d = Dist2(points[node], at);
  if (d < b->d)
  {
    b->d = d;
    b->path = path;
    b->node = node;
  }
}

// Five main points from node on, across the loop.
void NearMain(Best* b, int node, const float* at)
{
  int32_t p = -1, n = node;
  for (int k = 0; k < 5; k++)
  {
    Try(b, -1, n, at);
    route_NextPathNode(p, n, &p, &n);
    if (p >= 0)
      break;
  }
}

int16_t Start(int route)
{
  return route >= 0 && route < ROUTE_MAX ? g_routes.routes[route].startNodes[ROUTE_NODE_MAIN] : 0;
}

// The end (exclusive) of the car's route section on the main path.
int SectionEnd(const CarState& car)
{
  // A next route with a lower number starts further back on the main path, so the section then
  // runs to the path's last point.
  return car.nextRoute < car.route ? g_mainPointCount : Start(car.nextRoute);
}

float Length(int route)
{
  return route >= 0 && route < ROUTE_MAX ? g_routes.routes[route].length : 0;
}

void Locate(int slot)
{
  CarState& car = g_cars[slot];
  CarRacer& r = g_carRacers[slot];
  if (!car_IsRacing(slot) || r.flow.finished == 1)
    return;
  const float at[3] = {std::trunc(car.position.x), std::trunc(car.position.y),
                       std::trunc(car.position.z)};
  Best b;
  NearMain(&b, r.mainNode, at);
  if (b.d > 10000)
  {
    // No main point within 100 units: try round the car's last node as well, which may lie on a
    // branch or apart from the main node.
    if (r.path < 0)
    {
      if (r.node != r.mainNode)
        NearMain(&b, r.node, at);
    }
    else if (r.path < g_branchPathCount)
      for (int n = r.node; n <= r.node + 5 && n < g_branchPaths[r.path].pointCount; n++)
        Try(&b, r.path, n, at);
  }
  // Beyond 200 units the car has jumped. The wide searches take the first point that is close
  // enough instead of the nearest, in order: the car's own section, the branches, the whole main
  // path.
  if (b.d > 40000)
  {
    bool done = false;
    for (int n = Start(car.route); n < SectionEnd(car) && n < g_mainPointCount; n++)
    {
      Try(&b, -1, n, at);
      if (b.d <= 10000)
      {
        done = true;
        break;
      }
    }
    for (int p = 0; !done && p < g_branchPathCount; p++)
    {
      if (g_branchPaths[p].type == 2)
        continue;
      for (int n = 0; n < g_branchPaths[p].pointCount && !done; n++)
      {
        Try(&b, p, n, at);
        done = b.d <= 2500;
      }
    }
    for (int k = 0; !done && k < g_mainPointCount; k++)
    {
      Try(&b, -1, (r.mainNode + k) % g_mainPointCount, at);
      done = b.d <= 10000;
    }
  }
  r.path = static_cast<int16_t>(b.path);
  r.node = static_cast<int16_t>(b.node);
  // Too far from every point tried: path and node are updated, but the main node and progress keep
  // their last values.
  if (b.d > 40000)
    return;
  int32_t main = b.node;
  if (b.path >= 0)
  {
    int32_t mp = -1, mn = 0;
    main = path_Search(b.path, b.node, &mp, &mn, 0, 0) ? mn : b.node;
  }
  // A node outside the car's current section is refused, so a nearby stretch of another section
  // can't make progress jump.
  if (main < Start(car.route) || main >= SectionEnd(car))
    return;
  r.mainNode = static_cast<int16_t>(main);
  float along = 0;
  if (b.path < 0)
  {
    const RoutePoint& p = g_mainPoints[main];
    const RoutePoint& q = g_mainPoints[main + 1 < g_mainPointCount ? main + 1 : 0];
    float ux = float(q.x - p.x), uz = float(q.z - p.z);
    const float len = std::sqrt(ux * ux + uz * uz);
    // Projects the car on the segment to the next node, in x and z: from (0, 0) to (30, 40) a car
    // at (15, 20) is (450 + 800) / 50 = 25 units along. Behind the node the value is negative.
    if (len > 0)
      along = ((at[0] - float(p.x)) * ux + (at[2] - float(p.z)) * uz) / len;
  }
  const RouteHeader& h = g_routes.header;
  float progress = 0;
  const int count = h.routeCount < ROUTE_MAX ? h.routeCount : ROUTE_MAX;
  if (car.lapsCompleted < 1)
    for (int k = 0; k < car.route && k < count; k++)
      progress += Length(k);
  else
  {
    // After the first lap, the lead-in and the full laps are added whole, and sections count from
    // the start route.
    progress = g_leadInLength + float(car.lapsCompleted - 1) * g_lapLength;
    if (car.route >= h.startRoute)
      for (int k = h.startRoute; k < car.route; k++)
        progress += Length(k);
    else
    {
      // Past the last route the lap goes on at the loop route: with 8 routes, start route 6, loop
      // route 1 and the car on route 3, sections 6, 7, 1 and 2 are added.
      for (int k = h.startRoute; k < count; k++)
        progress += Length(k);
      for (int k = h.loopRoute; k < car.route; k++)
        progress += Length(k);
    }
  }
  r.progress = progress + route_MainDistance(Start(car.route), main) + along;
}
} // namespace

void race_LocateCars()
{
  // Locate takes remainders by the main point count, so it must not run with a count of zero.
  if (!g_mainPoints || !g_mainPointCount)
    return;
  for (int s = 0; s < g_numRacers && s < CAR_SLOTS; s++)
    if (g_cars[s].inUse)
      Locate(s);
}
