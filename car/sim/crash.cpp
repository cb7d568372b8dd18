// crash.cpp -- crashes, falls, stuck cars and resets turned into respawns (see crash.h).
#include "car/sim/crash.h"

#include <cmath>

#include "car/core/flow.h"
#include "car/core/gs.h"
#include "car/core/input.h"
#include "car/core/mode.h"
#include "car/core/race.h"
#include "car/sim/cardyn.h"
#include "car/sim/cartype.h"
#include "car/sim/collquery.h"
#include "car/sim/drone.h"
#include "car/sim/racer.h"
#include "car/sim/route.h"
#include "car/visuals/stunt.h"

// Decides when a car goes back onto the track and records where it restarts. Crashes, falls, stuck
// or off-line cars and outside requests all end in car_Respawn with mode 2, which stores a
// position and sets a pending flag without moving the car; respawnState then keeps the same car
// from being caught again. Mode 0 instead works out a start placement from the attract node, a
// gate or the route's first node. The periodic checks share timers in the car and racer records,
// where 0 means not running.
int8_t g_noAutoRespawn = 0;
const int16_t g_attractStartNodes[ATTRACT_START_LISTS][6] = {
    {0, 242, 494},      {0, 258, 484, 700},       {0, 250, 520, 740},
    {0, 230, 430, 730}, {0, 200, 430, 600},       {0, 230, 420, 680},
    {0, 250, 480},      {0, 270, 525, 740},       {0, 250, 520, 770},
    {0, 220, 450, 760}, {0, 260, 515, 750, 1030}, {0, 260, 505, 760, 1027}};
// Unused places in the node lists are filled with 0, so these counts must match the lists or the
// cycle would pick node 0 again.
const int8_t g_attractStartCounts[ATTRACT_START_LISTS] = {3, 4, 4, 4, 4, 4, 3, 4, 4, 4, 5, 5};
int16_t g_startNodeCounter[ATTRACT_START_LISTS] = {};
int16_t g_attractStartNode = 0;

namespace
{
constexpr float PI = 3.14159265f;

Vec3 PointOf(const RoutePoint& p)
{
  return {float(p.x), float(p.y), float(p.z)};
}

Vec3 PointOf(const LinePoint& p)
{
  return {float(p.x), float(p.y), float(p.z)};
}

Vec3 Cross(const Vec3& a, const Vec3& b)
{
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The main path's point n, the origin when the path has none or n is outside it.
Vec3 MainPoint(int n)
{
  if (!g_mainPoints || n < 0 || n >= g_mainPointCount)
    return {};
  return PointOf(g_mainPoints[n]);
}

int RouteStart(int route, int slot)
{
  if (route < 0 || route >= ROUTE_MAX)
    return -1;
  return g_routes.routes[route].startNodes[slot];
}

// The point of node n on the path (kind 1: main for -1, else side path; kind 0: line) and the
// point after it, across the path's end.
bool PathPoints(int kind, int path, int node, Vec3* p, Vec3* next)
{
  // A negative path means the main path whatever the kind. Past its last point the main path
  // continues at the loop route's start, a line does the same with its own start node, and a side
  // path continues at the node where it joins.
  const int loop = g_routes.header.loopRoute;
  if (path < 0)
  {
    if (!g_mainPoints || node < 0 || node >= g_mainPointCount)
      return false;
    *p = MainPoint(node);
    *next = node + 1 < g_mainPointCount ? MainPoint(node + 1)
                                        : MainPoint(RouteStart(loop, ROUTE_NODE_MAIN));
    return true;
  }
  if (kind == 0)
  {
    if (path >= ROUTE_LINES)
      return false;
    const RouteLine& line = g_routeLines[path];
    if (!line.points || node < 0 || node >= line.count)
      return false;
    *p = PointOf(line.points[node]);
    int n = node + 1;
    // The loop start can itself lie outside the line; next then equals the point, leaving no
    // direction.
    if (n >= line.count)
      n = RouteStart(loop, ROUTE_NODE_LINE + path);
    *next = n >= 0 && n < line.count ? PointOf(line.points[n]) : *p;
    return true;
  }
  if (!g_branchPaths || path >= g_branchPathCount)
    return false;
  const BranchPath& b = g_branchPaths[path];
  const RoutePoint* points = route_BranchPoints(path);
  if (!points || node < 0 || node >= b.pointCount)
    return false;
  *p = PointOf(points[node]);
  if (node + 1 < b.pointCount)
    *next = PointOf(points[node + 1]);
  else if (b.joinPath < 0)
    *next = MainPoint(b.joinNode);
  else if (b.joinPath < g_branchPathCount && b.joinNode < g_branchPaths[b.joinPath].pointCount)
    *next = PointOf(route_BranchPoints(b.joinPath)[b.joinNode]);
  else
    *next = *p;
  return true;
}

// The car qualifies for the stuck and lost tests: racing normally as far as its respawn goes.
bool Settled(const CarState& car, const CarRacer& r)
{
  // A negative respawnSequence passes, which takes in both -1 and the -2 of a flight that has
  // ended.
  return r.flow.respawnState == 0 && !car.crashed && car.respawnSequence < 0 &&
         car.solidEstablished && !car.respawning;
}

void Respawned(CarState& car, CarRacer& r)
{
  car_Respawn(2, &car);
  // State 2 makes Settled false, so the stuck test does not fire again on the next call.
  r.flow.respawnState = 2;
  r.flow.raceStatus = -1;
  car.stuckSince = 0;
  car.resetGranted = 1;
}

bool Examined(int slot)
{
  const CarState& car = g_cars[slot];
  return car.computerDriven || g_raceSetup[slot].kind == RACE_KIND_HUMAN;
}

// The player's reverse buttons held: the stuck car gets twice the time.
float StuckFactor(int slot)
{
  if (slot >= 4)
    return 1;
  const PlayerControl& pc = g_playerControls[slot];
  const uint32_t reverse = pc.actions[5];
  // Values from AXIS_LEFT to AXIS_PEDALS name an axis and are no button mask, so testing them
  // against held would be meaningless. With a reverse button held, the 6 second limit becomes 12.
  return reverse < AXIS_LEFT || reverse > AXIS_PEDALS ? (pc.held & reverse ? 2.0f : 1.0f) : 1.0f;
}
} // namespace

// Moves respawnState from 0 to 1 at the crash and on to 2 once the delay is over. The respawn
// position is recorded at the crash, not after the delay. Leaving state 2 is not done here.
void car_UpdateCrashState(int slot)
{
  if (slot < 0 || slot >= CAR_SLOTS)
    return;
  CarState& car = g_cars[slot];
  CarRacer& r = g_carRacers[slot];
  switch (r.flow.respawnState)
  {
  case 0:
    if (r.flow.raceStatus <= 0 && car.crashed)
    {
      r.flow.crashEvent = -1;
      car_Respawn(2, &car);
      r.flow.respawnState = 1;
      r.respawnTime = car.carTime;
    }
    break;
  case 1:
    if (car.carTime - r.respawnTime > (g_gameType == 6 ? 2.25f : 3.5f))
      r.flow.respawnState = 2;
    break;
  default:
    break;
  }
}

void car_CheckRespawns()
{
  // For the first 5 seconds the timers are held at 0, so standing on the grid does not count as
  // being stuck.
  if (g_raceTime < 5.0f)
  {
    for (int s = 0; s < CAR_SLOTS; s++)
    {
      g_cars[s].stuckSince = 0;
      g_carRacers[s].noProgressTimer = 0;
      g_carRacers[s].lostHeading = 0;
    }
    return;
  }
  const int racers = g_numRacers < CAR_SLOTS ? g_numRacers : CAR_SLOTS;
  for (int i = 0; i < racers; i++)
  {
    // The loop index is just a position in the car table; the car examined is the one its slot
    // field names.
    const int slot = g_cars[i].slot;
    if (slot < 0 || slot >= CAR_SLOTS || !g_cars[slot].inUse || !Examined(slot))
      continue;
    CarState& car = g_cars[slot];
    CarRacer& r = g_carRacers[slot];
    // A flight that has ended (-2) still runs until the car lands: the racer's position is the
    // fall's until then, and a second fall would leave the car out of the race.
    if (r.position.y < -190.0f && r.flow.raceStatus == 0 && r.flow.respawnState == 0 &&
        car.respawnSequence == -1)
    {
      car.resetGranted = 1;
      if (g_gameType == 4)
      {
        banner_Clear(slot);
        stunt_Cancel(slot);
      }
      if (g_gameType == 6)
        weapon_ResetCar(slot);
      car_Respawn(2, &car);
      r.flow.respawnState = 2;
      r.flow.raceStatus = -1;
      // This also skips the lost test for the players; other cars below the limit still meet the
      // condition on the next call.
      return; // one car falls back a frame
    }
    // In these game types a fall is the sole cause handled here; the stuck and off-line tests do
    // not apply.
    if (g_gameType == 4 || g_gameType == 5 || g_gameType == 6)
      continue;
    if (!(g_gameMode & (MODE_ATTRACT | MODE_RACING)) || g_gameType == 1 || g_noAutoRespawn ||
        g_allHumansFinished || g_raceStopped || r.flow.finished == 1)
      continue;
    if (!Settled(car, r) || car.speedFactor <= 0.1f)
    {
      car.stuckSince = 0;
      continue;
    }
    // ai_StepDrone sets offLine, and such a car is respawned without waiting. Otherwise the car
    // must stay under a speed of 25 for the whole period, as one call at 25 or more clears the
    // timer.
    if (car.offLine)
      Respawned(car, r);
    else if (car.speed >= 25.0f)
      car.stuckSince = 0;
    else if (car.stuckSince == 0)
      car.stuckSince = car.carTime;
    else if (car.carTime - car.stuckSince > 6.0f * StuckFactor(slot))
      Respawned(car, r);
  }
  for (int p = 0; p < g_numPlayers && p < 4; p++)
  {
    const int slot = g_playerControls[p].car;
    if (slot >= CAR_SLOTS)
      continue;
    CarState& car = g_cars[slot];
    CarRacer& r = g_carRacers[slot];
    // Progress beyond the best so far clears the lost state. Without it the timer starts, and
    // after 2 seconds a heading is computed anew on each call.
    if (r.progress > r.bestProgress)
    {
      r.bestProgress = r.progress;
      r.noProgressTimer = 0;
      r.lostHeading = 0;
    }
    else if (!Settled(car, r))
      r.noProgressTimer = r.lostHeading = 0;
    else if (r.noProgressTimer == 0)
      r.noProgressTimer = car.carTime;
    else if (car.carTime - r.noProgressTimer > 2.0f && g_mainPoints)
    {
      int32_t path = r.path, node = r.node;
      // Aiming five nodes ahead gives a direction along the course instead of one to a point the
      // car may be standing on.
      for (int k = 0; k < 5; k++)
        route_NextPathNode(path, node, &path, &node);
      Vec3 target, next;
      if (!PathPoints(1, path, node, &target, &next))
        continue;
      const Vec3 d = {target.x - r.position.x, target.y - r.position.y, target.z - r.position.z};
      Vec3 local;
      math_MatMulVec(&d, &local, &r.orientation);
      // The angle is relative to the car's own orientation: 0 for a target dead ahead, growing in
      // size as it moves to the side and behind.
      r.lostHeading = math_Atan2(local.x, local.z);
    }
  }
}

void car_RequestRespawn(int slot, int keepRacing)
{
  if (g_raceTime < 5.0f || slot < 0 || slot >= CAR_SLOTS)
    return;
  if (g_gameType == 4)
  {
    banner_Clear(slot);
    stunt_Cancel(slot);
  }
  if (g_gameType == 6)
    weapon_ResetCar(slot);
  car_Respawn(2, &g_cars[slot]);
  RacerFlow& f = g_carRacers[slot].flow;
  f.respawnState = 2;
  // The car keeps raceStatus 0 just when both the race option and the caller ask for it.
  f.raceStatus = g_raceOptions.option31 && keepRacing ? 0 : -1;
}

void car_Respawn(int mode, CarState* car)
{
  if (mode == 2)
  {
    // Mode 2 replaces the position but leaves placementOrientation as it was.
    car->placementPosition = car->displaySnapshot[2];
    car->respawnStartTime = car->carTime;
    car->resetPending = 1;
    return;
  }
  if (mode != 0)
    return;
  const int slot = car->slot;
  car->respawnStartTime = 0;
  car->resetPending = 0;
  if (g_gameMode & MODE_ATTRACT)
  {
    // An attract start past the main path's points starts the demo at its first node.
    const int node = g_attractStartNode < g_mainPointCount ? g_attractStartNode : 0;
    car_OrientAlongPath(1, -1, node, &car->placementOrientation);
    int16_t route = 0;
    // The last route in the table that starts at or before the node wins: with starts 0, 300 and
    // 600, node 494 gives route 1. Both route fields must be set before ai_PlaceAtPoint, which
    // searches between their start nodes.
    for (int r = 0; r < g_routes.header.routeCount && r < ROUTE_MAX; r++)
      if (g_routes.routes[r].startNodes[ROUTE_NODE_MAIN] <= node)
        route = static_cast<int16_t>(r);
    car->route = route;
    car->nextRoute = route_NextRoute(route);
    ai_PlaceAtPoint(car, -1, node);
    if (slot >= 0 && slot < CAR_SLOTS)
    {
      // ai_PlaceAtPoint has just chosen the drone's node, so the car is put on its line instead of
      // on the main path.
      const DroneState& d = g_carRacers[slot].drone;
      if (d.line >= 0 && d.line < ROUTE_LINES && g_routeLines[d.line].points && d.node >= 0 &&
          d.node < g_routeLines[d.line].count)
        car->placementPosition = PointOf(g_routeLines[d.line].points[d.node]);
    }
    return;
  }
  if (g_gameType == 4 || g_gameType == 6)
  {
    // Slots 1 and 2 swap gates: slot 1 takes gate 2 and slot 2 takes gate 1.
    const int gate = slot == 0 ? 0 : slot == 1 ? 2 : slot == 2 ? 1 : 3;
    const RouteRecord& rr = g_routes.routes[gate];
    car->placementPosition = {rr.gate[0], rr.gate[1], rr.gate[2]};
    Matrix33& m = car->placementOrientation;
    m = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    // The car faces against the gate's direction, flattened to the ground. A direction of (0, 0,
    // -1) gives forward (0, 0, 1) and side (1, 0, 0), the identity frame.
    Vec3 fwd = {-rr.direction[0], 0, -rr.direction[2]};
    math_VecNormalizeSafe(&fwd);
    const Vec3 up = {m.m[3], m.m[4], m.m[5]};
    Vec3 side = Cross(up, fwd);
    math_VecNormalizeSafe(&side);
    m.m[0] = side.x, m.m[1] = side.y, m.m[2] = side.z;
    m.m[6] = fwd.x, m.m[7] = fwd.y, m.m[8] = fwd.z;
    ai_SyncLineNode(slot);
    return;
  }
  const int node = RouteStart(car->route, ROUTE_NODE_MAIN);
  car->placementPosition = MainPoint(node);
  car_OrientAlongPath(1, -1, node, &car->placementOrientation);
  ai_SyncLineNode(slot);
}

void car_OrientAlongPath(int kind, int path, int node, Matrix33* out)
{
  Vec3 p{}, next{};
  if (!PathPoints(kind, path, node, &p, &next))
    next = {p.x, p.y, p.z + 1};
  // The direction is taken before the ground search, because coll_FindGround may shift p.
  Vec3 d = {next.x - p.x, next.y - p.y, next.z - p.z};
  math_VecNormalizeSafe(&d);
  Vec3 ground;
  if (coll_FindGround(&p, &ground, out))
  {
    // The arcsine covers just the half with z ahead, so directions with negative z are mirrored:
    // (0.6, 0, -0.8) gives 0.64 and then 2.50.
    float yaw = math_Asin(d.x);
    if (d.z < 0)
      yaw = PI - yaw;
    float h = 0;
    math_MatHeading(out, &h);
    math_MatRotateRowsY(out, -std::sin(yaw + h), std::cos(yaw + h));
    return;
  }
  const float s = d.z < 0 ? -d.y : d.y;
  const float c = std::sqrt(d.x * d.x + d.z * d.z);
  *out = {{1, 0, 0, 0, c, -s, 0, s, c}};
  math_MatRotateRowsY(out, -d.x, d.z);
}

int car_IsRacing(int slot)
{
  if (slot < 0 || slot >= CAR_SLOTS)
    return 0;
  return Settled(g_cars[slot], g_carRacers[slot]) ? 1 : 0;
}

void car_UpdateBlink()
{
  for (int s = 0; s < CAR_SLOTS; s++)
  {
    CarState& car = g_cars[s];
    CarRacer& r = g_carRacers[s];
    if (!car.inUse || !r.displayFlag)
      continue;
    if (r.solidEstablished)
    {
      car.effectFlags &= ~8u;
      continue;
    }
    const float e = car.carTime - r.unsolidSince;
    // blink[0] counts calls until the next change and blink[1] holds the phase. The set phase
    // lasts 3 calls during the first 2 seconds, 2 calls until 4 seconds and 1 call after that,
    // while the clear phase lasts a single call, so the blinking speeds up.
    if (--r.blink[0] >= 0)
      continue;
    r.blink[1]++;
    if (r.blink[1] & 1)
    {
      r.blink[0] = 0;
      car.effectFlags &= ~8u;
    }
    else
    {
      const int t = static_cast<int>(e);
      r.blink[0] = static_cast<int8_t>(t <= 1 ? 2 : t <= 3 ? 1 : 0);
      if (r.flow.raceStatus <= 0)
        car.effectFlags |= 8u;
    }
  }
}

// The counter moves before it is used, so the first call picks a list's second entry. Track 2
// backward uses list 8 and starts at node 250.
void track_CycleVariant()
{
  int i = g_trackIndex + (g_trackBackward ? 6 : 0);
  if (i < 0 || i >= ATTRACT_START_LISTS)
    return;
  int n = g_startNodeCounter[i] + 1;
  if (n >= g_attractStartCounts[i])
    n = 0;
  g_startNodeCounter[i] = static_cast<int16_t>(n);
  g_attractStartNode = g_attractStartNodes[i][n];
}

void car_UpdateFirstCarNode()
{
  const Vec3& at = g_carRacers[0].position;
  float best = 1e20f;
  int16_t node = 0;
  // Compares squared distances over the whole main path; without points the node becomes 0.
  for (int n = 0; n < g_mainPointCount && g_mainPoints; n++)
  {
    const Vec3 p = MainPoint(n);
    const float dx = p.x - at.x, dy = p.y - at.y, dz = p.z - at.z;
    const float d = dx * dx + dy * dy + dz * dz;
    if (d < best)
    {
      best = d;
      node = static_cast<int16_t>(n);
    }
  }
  g_cars[0].firstCarNode = node;
}
