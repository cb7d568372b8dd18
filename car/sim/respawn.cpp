// respawn.cpp -- placing, resetting and flying a car back onto the track (see respawn.h).
#include "car/sim/respawn.h"

#include <cmath>
#include <cstdlib>
#include <initializer_list>

#include "car/core/clock.h"
#include "car/core/flow.h"
#include "car/core/gs.h"
#include "car/core/mode.h"
#include "car/core/race.h"
#include "car/sim/cardyn.h"
#include "car/sim/cartype.h"
#include "car/sim/collquery.h"
#include "car/sim/colldata.h"
#include "car/sim/crash.h"
#include "car/sim/drone.h"
#include "car/sim/pathmap.h"
#include "car/sim/racer.h"
#include "car/sim/racesim.h"
#include "car/sim/racetime.h"
#include "car/sim/route.h"

// Puts a car on its starting place, or carries it from where it stopped to a point on the track.
// car_ResetPhysics chooses the target and opens the flight, car_StepRespawn moves the car along
// it, and car_FinishRespawn sets it down and gives it its landing speed. They hand over through
// respawnSequence: -1 is idle, 0 a flight just opened, higher values count its steps, and -2 means
// arrived. The flight time is one value shared by the cars, so a new flight also changes it for
// those already in the air.
float g_respawnFlightTime = 0.01f;
Vec3 g_respawnApex[CAR_SLOTS];
int8_t g_quickResetSwitch = 0;
float g_quickResetTime[4] = {};
// Rows of two cars 17 apart, each row 20 further back and the middle one shifted by 8.5.
const Vec3 g_gridOffsets[CAR_SLOTS] = {{0, 0, 0},      {17, 0, 0},  {-8.5f, 0, -20},
                                       {8.5f, 0, -20}, {0, 0, -40}, {17, 0, -40}};

namespace
{
constexpr uint32_t WRECK_FLAG = 0x10;
constexpr uint16_t NO_QUICK_RESET = 0x2000;

Vec3 Sub(const Vec3& a, const Vec3& b)
{
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}

float Dist2(const Vec3& a, const Vec3& b)
{
  const Vec3 d = Sub(a, b);
  return d.x * d.x + d.y * d.y + d.z * d.z;
}

template <typename P> Vec3 At(const P& p)
{
  return {float(p.x), float(p.y), float(p.z)};
}

bool Human(const CarState* car)
{
  return car->slot >= 0 && car->slot < CAR_SLOTS && g_raceSetup[car->slot].kind == RACE_KIND_HUMAN;
}

// Returns -1 for a route out of range, so callers take a negative node as none. The second index
// is not checked.
int16_t Start(int route, int which)
{
  return route >= 0 && route < ROUTE_MAX ? g_routes.routes[route].startNodes[which] : -1;
}

// The point of node n of a path: kind 1 the main path (-1) or a side path, kind 0 a line.
bool PointOn(int kind, int path, int node, Vec3* out)
{
  if (kind == 0)
  {
    if (path < 0 || path >= ROUTE_LINES || !g_routeLines[path].points || node < 0 ||
        node >= g_routeLines[path].count)
      return false;
    *out = At(g_routeLines[path].points[node]);
    return true;
  }
  if (path < 0)
  {
    if (!g_mainPoints || node < 0 || node >= g_mainPointCount)
      return false;
    *out = At(g_mainPoints[node]);
    return true;
  }
  if (!g_branchPaths || path >= g_branchPathCount || node < 0 ||
      node >= g_branchPaths[path].pointCount)
    return false;
  *out = At(route_BranchPoints(path)[node]);
  return true;
}

// The nearest main-path point to p with lo <= node < hi.
int NearestMain(const Vec3& p, int lo, int hi, float* best)
{
  // An empty range gives node 0 with a best of 1e20, so the distance tells a real hit from none.
  int node = 0;
  *best = 1e20f;
  for (int n = lo < 0 ? 0 : lo; n < hi && n < g_mainPointCount; n++)
  {
    const float d = Dist2(At(g_mainPoints[n]), p);
    if (d < *best)
    {
      *best = d;
      node = n;
    }
  }
  return node;
}

void CutToMainSection(const CarState* car, int32_t* node)
{
  const int start = Start(car->route, ROUTE_NODE_MAIN);
  // When the next route has a lower number the lap wraps, and the section runs to the end of the
  // point list instead of to the next gate's node.
  const int end =
      car->nextRoute < car->route ? g_mainPointCount : Start(car->nextRoute, ROUTE_NODE_MAIN);
  if (*node >= start && *node < end)
    return;
  float best;
  *node = NearestMain(car->placementPosition, start, end, &best);
}

// Every wheel turning with the car at speed v along its forward axis.
void Roll(CarState* car, float v)
{
  car->velocity.z = v;
  for (int i = 0; i < 4; i++)
  {
    car->wheelVelocity[i].z = v;
    // Spin is speed over radius, 44 / 1.1 = 40 for example; a wheel without a radius gets 0
    // instead of a division by zero.
    car->wheels[i].spin = car->wheels[i].radius > 0 ? v / car->wheels[i].radius : 0;
  }
}

void SetupKeepingVelocity(CarState* car)
{
  // Saved around car_Setup so that the flight begins with the speed the car had, which
  // car_StepRespawn then fades for human cars.
  const Vec3 v = car->worldVelocity;
  car_Setup(car);
  car->worldVelocity = v;
}
} // namespace

// Writes the quaternion as w, x, y, z without normalising it. The branch is chosen by the signs of
// the diagonal so that the component built from the diagonal stays well away from zero. The
// identity gives (4, 0, 0, 0) and a half turn about y gives (0, 0, 4, 0).
void car_MatrixToQuat(const Matrix33* mat, float* q)
{
  const auto m = [&](int r, int c) { return mat->m[3 * r + c]; };
  if (m(0, 0) < 0)
  {
    if (m(1, 1) - m(2, 2) < 0)
    {
      q[0] = m(1, 0) - m(0, 1), q[1] = m(0, 2) + m(2, 0), q[2] = m(2, 1) + m(1, 2);
      q[3] = m(2, 2) + 1 - m(0, 0) - m(1, 1);
    }
    else
    {
      q[0] = m(0, 2) - m(2, 0), q[1] = m(1, 0) + m(0, 1), q[2] = 1 - m(0, 0) + m(1, 1) - m(2, 2);
      q[3] = m(2, 1) + m(1, 2);
    }
  }
  else if (m(1, 1) + m(2, 2) < 0)
  {
    q[0] = m(2, 1) - m(1, 2), q[1] = 1 + m(0, 0) - m(1, 1) - m(2, 2), q[2] = m(1, 0) + m(0, 1);
    q[3] = m(0, 2) + m(2, 0);
  }
  else
  {
    q[0] = 1 + m(0, 0) + m(1, 1) + m(2, 2), q[1] = m(2, 1) - m(1, 2), q[2] = m(0, 2) - m(2, 0);
    q[3] = m(1, 0) - m(0, 1);
  }
}

void car_QuatToMatrix(const float* q, Matrix33* m)
{
  const float a = q[0], b = q[1], c = q[2], d = q[3];
  const float sum = a * a + b * b + c * c + d * d;
  // Dividing by the squared length accepts quaternions of any length but zero, which both
  // car_MatrixToQuat and the blend in car_StepRespawn rely on. An all-zero one gives a zero
  // matrix.
  const float k = sum > 0 ? 1.0f / sum : 0.0f;
  m->m[0] = k * (a * a + b * b - c * c - d * d);
  m->m[1] = 2 * k * (b * c - a * d);
  m->m[2] = 2 * k * (b * d + a * c);
  m->m[3] = 2 * k * (b * c + a * d);
  m->m[4] = k * (a * a - b * b + c * c - d * d);
  m->m[5] = 2 * k * (c * d - a * b);
  m->m[6] = 2 * k * (b * d - a * c);
  m->m[7] = 2 * k * (c * d + a * b);
  m->m[8] = k * (a * a - b * b - c * c + d * d);
}

void car_LerpFloats(const float* a, const float* b, int16_t n, float* out, float k0, float k1,
                    float t)
{
  // The fraction is not clamped, so t outside k0 to k1 extrapolates; equal keys give a unchanged.
  // With keys 2 and 4, t = 3 lands halfway.
  const float s = k1 == k0 ? 0.0f : (t - k0) / (k1 - k0);
  for (int i = 0; i < n; i++)
    out[i] = a[i] + s * (b[i] - a[i]);
}

void car_FindRespawnNode(CarState* car, int32_t* path, int32_t* node)
{
  *path = -1;
  *node = 0;
  if (!g_mainPoints || !g_mainPointCount)
    return;
  if (g_gameType == 6)
  {
    // Game type 6 looks for the main-path point whose nearest other player is furthest away. The
    // scan starts at a random point and keeps the first of equals, so with no other player the
    // random point itself wins.
    const int r = static_cast<int>(math_RandFloat(float(g_mainPointCount)));
    float bestM = 0;
    for (int k = 0; k < g_mainPointCount; k++)
    {
      const int n = (r + k) % g_mainPointCount;
      const Vec3 p = At(g_mainPoints[n]);
      float m = 1e20f;
      for (int s = 0; s < g_numPlayers && s < CAR_SLOTS; s++)
      {
        if (s == car->slot)
          continue;
        const CarState& o = g_cars[s];
        // A player in the middle of a respawn counts at the landing point, which keeps two cars
        // from choosing the same spot.
        const Vec3& q = o.respawnSequence >= 0 ? o.respawnTarget : o.position;
        const float dx = p.x - q.x, dz = p.z - q.z;
        m = std::fmin(m, dx * dx + dz * dz);
      }
      if (m > bestM)
      {
        bestM = m;
        *node = n;
      }
    }
    return;
  }
  if (g_gameType == 5)
  {
    *node = car->firstCarNode;
    return;
  }
  const Vec3& p = car->placementPosition;
  float best;
  *node = NearestMain(p, 0, g_mainPointCount, &best);
  // Distances are squared, so side paths are searched when the main path is more than 40 away.
  if (g_gameType != 4 && best > 1600.0f)
  {
    int bestPath = -1, bestNode = 0;
    for (int b = 0; b < g_branchPathCount && g_branchPaths; b++)
    {
      const int type = g_branchPaths[b].type;
      if ((g_gameType == 1 && type == 0) || (g_gameType != 1 && type == 2))
        continue;
      const RoutePoint* pts = route_BranchPoints(b);
      for (int n = 0; n < g_branchPaths[b].pointCount; n++)
      {
        const float d = Dist2(At(pts[n]), p);
        if (d < best)
        {
          best = d;
          bestPath = b;
          bestNode = n;
        }
      }
    }
    if (bestPath >= 0)
    {
      *path = bestPath;
      *node = bestNode;
      const BranchPath& b = g_branchPaths[bestPath];
      if (b.type == 0)
      {
        // A hit on a type 0 path is replaced by what path_Find returns, if it finds anything. A
        // path of -1 from there means the main path and goes on to CutToMainSection.
        int32_t mp = -1, mn = 0;
        if (path_Find(*path, *node, &mp, &mn, 1))
          *path = mp, *node = mn;
      }
      if (*path >= 0 && g_branchPaths[*path].type != 2)
      {
        const int a = Start(car->route, ROUTE_NODE_BRANCH + *path);
        const int e = Start(car->nextRoute, ROUTE_NODE_BRANCH + *path);
        const BranchPath& sb = g_branchPaths[*path];
        // With nodes for both gates on this path, a node outside them is searched again between
        // them. With the first alone, the node is raised to it. With neither, a path that starts
        // from another route is given up for the main path.
        if (a >= 0 && e >= 0)
        {
          if (*node < a || *node > e)
          {
            const RoutePoint* pts = route_BranchPoints(*path);
            float nb = 1e20f;
            for (int n = a; n <= e && n < sb.pointCount; n++)
            {
              const float d = Dist2(At(pts[n]), p);
              if (d < nb)
                nb = d, *node = n;
            }
          }
        }
        else if (a >= 0)
        {
          if (*node < a)
            *node = a;
        }
        else if (e < 0 && sb.startRoute != car->route)
        {
          *path = -1;
          *node = -1;
        }
      }
    }
  }
  if (*path < 0)
    CutToMainSection(car, node);
}

void car_FindLineRespawnNode(CarState* car, int32_t* line, int32_t* node)
{
  const int slot = car->slot;
  const int l = slot >= 0 && slot < CAR_SLOTS ? g_carRacers[slot].drone.line : 0;
  *line = l >= 0 && l < ROUTE_LINES ? l : 0;
  *node = 0;
  const RouteLine& rl = g_routeLines[*line];
  if (!rl.points || !rl.count)
    return;
  const int start = Start(car->route, ROUTE_NODE_LINE + *line);
  // On the wrap from the last route to the first, the search runs to the end of the line.
  const int end =
      car->route <= car->nextRoute ? Start(car->nextRoute, ROUTE_NODE_LINE + *line) : rl.count;
  float best = 1e20f;
  for (int n = start < 0 ? 0 : start; n < end && n < rl.count; n++)
  {
    const float d = Dist2(At(rl.points[n]), car->placementPosition);
    if (d < best)
      best = d, *node = n;
  }
  ai_PlaceOnLine(car, *node);
}

// With respawnStartTime at 0 the car is placed and enabled at once. Otherwise it is reset on the
// spot or sent to a point further along, and both of these end by opening a flight that
// car_StepRespawn and car_FinishRespawn must complete. Under option31 such a reset needs
// resetGranted, which is used up here.
void car_ResetPhysics(CarState* car)
{
  if (g_raceOptions.option31 && car->respawnStartTime != 0 && !car->resetGranted)
    return;
  const int slot = car->slot;
  car->resetGranted = 0;
  const bool human = Human(car);
  bool quick = false;
  if (human && slot < 4)
  {
    float& last = g_quickResetTime[slot];
    // A stamp later than the car's clock is left from before the clock restarted and would block
    // quick resets until the clock caught up.
    if (last > car->carTime)
      last = 0;
    quick = !car->surfaceResetBlock && g_quickResetSwitch && car->carTime > last + 2.0f &&
            !g_raceOptions.option31;
    // Stamped before the ground is checked, so a quick reset refused below also starts the
    // two-second wait.
    if (quick)
      last = car->carTime;
  }
  car->surfaceResetBlock = 0;
  if (car->respawnStartTime == 0)
  {
    car->posePosition = car->placementPosition;
    car->poseOrientation = car->placementOrientation;
    const bool grid = car->gridSlot >= 0 && car->gridSlot < CAR_SLOTS && g_gameType != 4 &&
                      g_gameType != 5 && g_gameType != 6;
    car->gridOffset = grid ? g_gridOffsets[car->gridSlot] : Vec3{};
    car->respawnSequence = -1;
    car_Setup(car);
    if (g_gameMode & MODE_ATTRACT)
    {
      const int l = slot >= 0 && slot < CAR_SLOTS ? g_carRacers[slot].drone.line : 0;
      const int n = Start(car->route, ROUTE_NODE_LINE + (l >= 0 && l < ROUTE_LINES ? l : 0));
      const RouteLine& rl = g_routeLines[l >= 0 && l < ROUTE_LINES ? l : 0];
      const int speed = rl.points && n >= 0 && n < rl.count ? rl.points[n].speed : 0;
      // Half the line's speed after scaling, with the fraction cut off: a point speed of 61 gives
      // 89.47 / 2, stored as 44.
      car->landingSpeed = static_cast<int32_t>(1.4666667f * float(speed) / 2.0f);
      Roll(car, float(car->landingSpeed));
    }
    race_EnableCar(slot);
    return;
  }
  bool flying = true;
  if (quick)
  {
    car->respawnTarget = car->position;
    car->landingSpeed = 0;
    float h = 0;
    math_MatHeading(&car->displayOrientation, &h);
    h = -h;
    Vec3 ground;
    const CollPolygon* poly =
        coll_FindGround(&car->respawnTarget, &ground, &car->placementOrientation);
    // Ground with this flag refuses the reset on the spot, and the car takes the flight below
    // instead.
    if (poly && (poly->flags & NO_QUICK_RESET))
      quick = false;
    else
    {
      if (poly)
      {
        float h2 = 0;
        math_MatHeading(&car->placementOrientation, &h2);
        math_MatRotateRowsY(&car->placementOrientation, -std::sin(h + h2), std::cos(h + h2));
      }
      else
      {
        car->placementOrientation = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
        math_MatRotateRowsY(&car->placementOrientation, -std::sin(h), std::cos(h));
      }
      // flightStartTime is not renewed on this path. Unless an earlier flight began within
      // g_respawnFlightTime, the next car_StepRespawn finds the time used up and ends the flight
      // in that one step.
      car->respawnTarget.y += 10;
      car->effectFlags &= ~WRECK_FLAG;
      car->crashed = 0;
      flying = false;
    }
  }
  if (flying)
  {
    CarRacer* racer = slot >= 0 && slot < CAR_SLOTS ? &g_carRacers[slot] : nullptr;
    // Must be read before solidEstablished is cleared below. It scales how far along the track the
    // car is put, so one that was still solid lands further on.
    const float k = racer && racer->solidEstablished ? 1.1f : 0.8f;
    car->solid = car->solidEstablished = 0;
    if (racer)
    {
      racer->solid = racer->solidEstablished = 0;
      // Stamping the time here keeps race_SyncRacers from stamping it again, since that acts on a
      // zero.
      racer->unsolidSince = car->carTime;
      racer->blink[0] = racer->blink[1] = -1;
    }
    car->respawning = 1;
    int32_t path = -1, node = 0;
    bool placed = false;
    if (human)
    {
      car_FindRespawnNode(car, &path, &node);
      // On a type 2 path the car is set down at rest on the node found, with no advance and no
      // gate passed.
      if (path >= 0 && g_branchPaths[path].type == 2)
      {
        Vec3 p{};
        PointOn(1, path, node, &p);
        car->respawnTarget = {p.x, p.y + 3, p.z};
        car->landingSpeed = 0;
        car_OrientAlongPath(1, path, node, &car->placementOrientation);
        car->effectFlags &= ~WRECK_FLAG;
        car->crashed = 0;
        placed = true;
      }
    }
    else
      car_FindLineRespawnNode(car, &path, &node);
    if (!placed)
    {
      car->flightStartTime = car->carTime;
      g_respawnFlightTime = (g_gameType <= 3 || g_gameType == 5) ? 0.01f : 1.5f;
      const float elapsed = car->flightStartTime - car->respawnStartTime + g_respawnFlightTime;
      int32_t landing;
      if (g_gameType == 1 || g_gameType == 4 || g_gameType == 5 || g_gameType == 6 ||
          g_quickResetSwitch)
        landing = 0;
      else if (car->landingSpeed < 0)
        landing = 1;
      else
      {
        int speed = 0;
        if (human)
        {
          Vec3 p{};
          PointOn(1, path, node, &p);
          const int n = ai_NearestLineNode(0, &p);
          if (g_routeLines[0].points && n >= 0 && n < g_routeLines[0].count)
            speed = g_routeLines[0].points[n].speed;
        }
        else if (g_routeLines[path].points && node < g_routeLines[path].count)
          speed = g_routeLines[path].points[node].speed;
        // The speed is capped at 146: a point speed of 120 scales to 176 and is cut.
        landing = static_cast<int32_t>(1.4666667f * float(speed));
        if (float(landing) > 146.6667f)
          landing = 146;
      }
      car->landingSpeed = landing;
      // Moves the landing point on for the time lost: speed 88, k 0.8 and 5 seconds give 352 / 20,
      // so 17 nodes. A landing speed of 0 leaves the car at the node found.
      int32_t advance = static_cast<int32_t>(float(landing) * k * elapsed / 20.0f);
      const int kind = human ? 1 : 0;
      if (car->nextRoute == g_routes.header.startRoute &&
          car->lapsCompleted == g_raceOptions.laps - 1 && g_gameType != 1 && g_gameType != 4 &&
          g_gameType != 5 && g_gameType != 6)
      {
        // On the way to the last finish the advance is held to half the nodes left, so with 10 to
        // go it is at most 5 and the reset does not carry the car over the line.
        const int32_t d = path_NodesToRoute(kind, path, node, car->nextRoute);
        if (d / 2 < advance)
          advance = d / 2;
      }
      int32_t newPath = path, newNode = node;
      path_Advance(kind, path, node, advance, &newPath, &newNode);
      Vec3 p{};
      PointOn(kind, newPath, newNode, &p);
      car->respawnTarget = {p.x, p.y + 3, p.z};
      if (g_gameType != 1 && g_gameType != 4 && g_gameType != 6)
      {
        const int which = kind == 0     ? ROUTE_NODE_LINE + newPath
                          : newPath < 0 ? ROUTE_NODE_MAIN
                                        : ROUTE_NODE_BRANCH + newPath;
        // race_UpdateProgress ignores cars in flight, so a gate jumped over is counted here. On a
        // wrap, a landing node below the current route's start means the gate is behind: with the
        // last route starting at node 900, landing at node 12 passes it.
        const int sr = Start(car->route, which), sn = Start(car->nextRoute, which);
        bool pass;
        if (kind == 1 && newPath >= 0)
          pass = sn >= 0 && newNode >= sn;
        else
          pass = (car->nextRoute < car->route && newNode < sr) ||
                 (car->route < car->nextRoute && newNode >= sn);
        if (pass && !clock_TimerExpired())
          race_PassGate(car, car->carTime);
      }
      if (g_gameType == 0 || g_gameType == 2 || g_gameType == 3)
        car->landingSpeed = 58;
      car_OrientAlongPath(kind, newPath, newNode, &car->placementOrientation);
    }
  }
  // The flight starts, from where the car is.
  car->gridOffset = {};
  car_MatrixToQuat(&car->orientation, car->startAttitude);
  car_MatrixToQuat(&car->placementOrientation, car->targetAttitude);
  float plus = 0, minus = 0;
  for (int i = 0; i < 4; i++)
  {
    plus += std::fabs(car->startAttitude[i] + car->targetAttitude[i]);
    minus += std::fabs(car->startAttitude[i] - car->targetAttitude[i]);
  }
  // A quaternion and its negative are the same rotation, so the nearer sign is taken to turn the
  // short way. From (1, 0, 0, 0) to (-1, 0, 0, 0) the sums are 0 and 2, and the target is negated.
  if (plus < minus)
    for (float& c : car->targetAttitude)
      c = -c;
  car->respawnSequence = 0;
  car->poseOrientation = car->displayOrientation;
  // The flight starts from the displayed position, so the car does not jump on screen;
  // car_StepRespawn reads it back as S.
  car->posePosition = car->displaySnapshot[2];
  SetupKeepingVelocity(car);
  for (int i = 0; i < 4; i++)
  {
    car->travel[i] = 0;
    // The scrape flags in race_SyncRacers follow this force, so a stale value would keep them up.
    car->cornerForce[i].x = 0;
    car->surfaceMaterial[i] = 0;
    if (slot >= 0 && slot < CAR_SLOTS)
      g_carRacers[slot].wheelSurfaces[i] = 0;
  }
  car->rolledOver = car->bumpLevel = car->bumpLevelHeard = 0;
  if (slot >= 0 && slot < CAR_SLOTS)
    g_carRacers[slot].flow.crashEvent = 1;
}

// Flies two legs, from the start to a raised midpoint and from there to the target. It does not
// test for an idle car: called at -1 it would count up to 0 and look like a new flight.
void car_StepRespawn(CarState* car)
{
  const int slot = car->slot;
  if (slot < 0 || slot >= CAR_SLOTS)
    return;
  const float T = g_respawnFlightTime;
  Vec3& A = g_respawnApex[slot];
  const Vec3 S = car->posePosition, E = car->respawnTarget;
  if (car->respawnSequence == 0)
  {
    const Vec3 d = Sub(E, S);
    A = {S.x + 0.5f * d.x, S.y + 0.5f * d.y, S.z + 0.5f * d.z};
    // The midpoint is raised by an eighth of the distance, at most 100: a flight of 400 rises 50,
    // and one beyond 800 stays at 100. It is kept per slot because later steps need it.
    A.y += std::fmin(100.0f, math_VecLength(&d) / 8.0f);
    car->effectFlags &= ~8u;
  }
  car->respawnSequence++;
  const float t = car->carTime - car->flightStartTime;
  if (t <= T)
  {
    car->effectFlags &= ~WRECK_FLAG;
    if (t < T / 2)
    {
      const float u = 2 * t * t / T;
      // Works out to 4 * t * t / (T * T), a start from rest that reaches 1 at half time: a quarter
      // of the way through the flight, s is 0.25. The attitude turns on this leg alone.
      const float s = u / (T / 2);
      car->position = {S.x + s * (A.x - S.x), S.y + s * (A.y - S.y), S.z + s * (A.z - S.z)};
      float q[4];
      for (int i = 0; i < 4; i++)
        q[i] = car->startAttitude[i] + s * (car->targetAttitude[i] - car->startAttitude[i]);
      car_QuatToMatrix(q, &car->orientation);
      if (g_matrixScaleSwitch)
        car_NormalizeScaled(car);
      if (Human(car))
      {
        // Equals 1 - s. It multiplies the speed left by the previous step, so the fading builds up
        // from step to step.
        const float f = 1 - 2 * u / T;
        for (float* c : {&car->worldVelocity.x, &car->worldVelocity.y, &car->worldVelocity.z})
        {
          *c *= f;
          if (std::fabs(*c) < 0.01f)
            *c = 0;
        }
      }
    }
    else
    {
      const float s = (t - T / 2) / (T - T / 2);
      car->position = {A.x + s * (E.x - A.x), A.y + s * (E.y - A.y), A.z + s * (E.z - A.z)};
    }
  }
  // A first step that already lies past T skips both legs and ends here, which the flight time of
  // 0.01 makes common.
  if (t > T)
  {
    car->effectFlags &= ~WRECK_FLAG;
    car->respawnSequence = -2;
    if (car->driverKind == CAR_DRIVER_HUMAN || car->computerDriven)
      car->respawning = 0;
  }
}

void car_FinishRespawn(CarState* car)
{
  // Acts on an arrived car alone, so calling it at other times does nothing.
  if (car->respawnSequence != -2)
    return;
  car->simEnabled = 0;
  car->respawnSequence = -1;
  car->resetPending = 0;
  car->posePosition = car->respawnTarget;
  // Takes the exact target pose, whatever point the last step reached.
  car->poseOrientation = car->placementOrientation;
  car_Setup(car);
  const float v = float(car->landingSpeed);
  // A landing speed of 43 gives first gear, and 44 or the fixed 58 gives second.
  const int16_t gear = v < 44 ? 1 : 2;
  car->gearInput = static_cast<int8_t>(gear);
  car->requestedGear = car->gear = gear;
  // Follows car_Setup so that set-up cannot undo the rolling speed, and comes before the car is
  // enabled.
  Roll(car, v);
  race_EnableCar(car->slot);
}
