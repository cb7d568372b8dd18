// drone.cpp -- the computer drivers (see drone.h).
#include "car/sim/drone.h"

#include <cmath>
#include <cstdlib>

#include "car/core/flow.h"
#include "car/core/race.h"
#include "car/core/track.h"
#include "car/sim/cartype.h"
#include "car/sim/racer.h"
#include "car/sim/racesim.h"
#include "car/sim/route.h"
#include "car/visuals/text.h"

// Drives the computer cars along prepared lines and turns the result into throttle, brake and
// steering. For each step, ai_StepDrone measures the car against its line, takes a target speed
// and a point ahead from it, bends that aim around traffic and converts both into control inputs.
// The stages pass their results through DroneState, so their order matters. Pedal values and
// steering vectors are kept per slot between steps, while the turn to choose a new line is shared
// by the drones. The remaining functions reset drones or place them on a line.
float g_droneSteer[CAR_SLOTS], g_droneThrottle[CAR_SLOTS], g_droneBrake[CAR_SLOTS];
// A zero vector in g_droneSteerState means there is no history to smooth against.
Vec3 g_droneSteerState[CAR_SLOTS], g_droneSteerPrev[CAR_SLOTS];
float g_lineChoiceTime = 0;
// Index into g_otherCarList of the drone whose turn it is to choose a line; -1 lets the first one
// that asks go ahead.
int16_t g_lineChoiceCursor = -1;
int32_t g_nextDroneLine = 0;
const float DRONE_FALL_FACTORS[4] = {0.8f, 1.0f, 1.25f, 1.5f};
const float DRONE_MIN_SPEEDS[4] = {75.0f, 90.0f, 135.0f, 180.0f};

namespace
{
// Scales the speeds stored in line points to the unit of worldVelocity: 60 becomes 88.
constexpr float MPH = 1.4666667f;

int Level()
{
  const int l = g_raceOptions.droneLevel;
  return l < 0 ? 0 : l > 3 ? 3 : l;
}

// Null also covers a line without points, so a caller with a result may rely on at least one
// point.
const RouteLine* LineOf(int line)
{
  if (line < 0 || line >= ROUTE_LINES || !g_routeLines[line].points || !g_routeLines[line].count)
    return nullptr;
  return &g_routeLines[line];
}

Vec3 At(const LinePoint& p)
{
  return {float(p.x), float(p.y), float(p.z)};
}

// The line index is not checked here and must already be valid; a route out of range gives 0.
int16_t StartOn(int route, int line)
{
  return route >= 0 && route < ROUTE_MAX ? g_routes.routes[route].startNodes[ROUTE_NODE_LINE + line]
                                         : 0;
}

// Node n of the line kept inside it (a wrap past the end goes to the loop route's start).
int Wrap(const RouteLine& l, int n)
{
  if (n >= l.count)
  {
    // The line's index comes from its address, so l must be an element of g_routeLines. With 100
    // nodes and a loop start of 10, node 103 becomes 13 and node -3 becomes 97. What is still
    // outside after one wrap becomes 0.
    const int loop = StartOn(g_routes.header.loopRoute, int(&l - g_routeLines));
    n = loop + (n - l.count);
  }
  if (n < 0)
    n += l.count;
  return n < 0 || n >= l.count ? 0 : n;
}

float Dist2(const Vec3& a, const Vec3& b)
{
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz;
}

// The drone's node after a placement: node timer and marker reset, 20 along.
void Place(DroneState& d, int node)
{
  d.node = static_cast<int16_t>(node);
  d.nodeTime = g_raceTime;
  d.marker = -1;
  d.along = 20.0f;
  d.lateral = 0.0f;
}
} // namespace

void ai_ResetForTrack()
{
  if (g_routeData)
    route_Load();
  for (int s = 0; s < CAR_SLOTS; s++)
    g_droneSteer[s] = g_droneBrake[s] = g_droneThrottle[s] = 0;
  // Starting the clock now delays the first line choice by half a second.
  g_lineChoiceTime = g_raceTime;
  g_lineChoiceCursor = -1;
}

void ai_ResetCar(CarState* car, CarRacer* racer)
{
  DroneState& d = racer->drone;
  d.node = 0;
  d.along = d.lateral = 0;
  d.nodeTime = g_raceTime;
  d.marker = -1;
  if (car->driverKind == CAR_DRIVER_COMPUTER)
  {
    d.line = d.preferredLine = static_cast<int16_t>(g_nextDroneLine);
    g_nextDroneLine = (g_nextDroneLine + 1) % ROUTE_LINES;
  }
  else
    d.line = d.preferredLine = 0;
  if (g_routes.header.secondRoute == 0)
    car->secondRoutePassed = 1;
  racer->path = -1;
  racer->node = racer->mainNode = 0;
}

// Finds the node of another line nearest to the position without scanning that whole line. The
// search is centred on where the node should be, judging by how far apart the two lines number the
// route's start.
int16_t ai_FindLineNode(const Vec3* position, int16_t line, int16_t node, int16_t route,
                        int16_t other)
{
  const RouteLine* o = LineOf(other);
  if (!o || line < 0 || line >= ROUTE_LINES)
    return 0;
  const int s = StartOn(route, other) - StartOn(route, line);
  const int next = route_NextRoute(route);
  const int e = next > route ? StartOn(next, other) - StartOn(next, line)
                             : int(o->count) - int(g_routeLines[line].count);
  // The numbering gap changes from s to e along the route, so the window is that change to either
  // side, at least 5. With s = 4, e = 10 and node 150 it covers nodes 148 to 160.
  int w = std::abs(e - s);
  if (w < 5)
    w = 5;
  int n = Wrap(*o, node + s - w);
  float best = 1e30f;
  int16_t found = static_cast<int16_t>(n);
  for (int k = 0; k < 2 * w + 1; k++)
  {
    const float d = Dist2(At(o->points[n]), *position);
    if (d < best)
    {
      best = d;
      found = static_cast<int16_t>(n);
    }
    n = Wrap(*o, n + 1);
  }
  return found;
}

void ai_TrackLine(CarState* car, DroneState* d, int allowChange)
{
  if (d->marker >= 0)
  {
    d->nodeTime = g_raceTime;
    d->marker = -1;
  }
  const RouteLine* line = LineOf(d->line);
  if (!line)
    return;
  // At most one drone chooses per half second while the list has drones to pass the turn to. The
  // cursor moves on before the scoring, so it already names the next drone.
  if (allowChange && g_raceTime - g_lineChoiceTime > 0.5f &&
      (g_lineChoiceCursor < 0 ||
       (g_lineChoiceCursor < g_otherCarCount && g_otherCarList[g_lineChoiceCursor] == car->slot)))
  {
    for (int k = 0; k < g_otherCarCount; k++)
    {
      g_lineChoiceCursor = static_cast<int16_t>((g_lineChoiceCursor + 1) % g_otherCarCount);
      if (g_cars[g_otherCarList[g_lineChoiceCursor]].computerDriven)
        break;
    }
    g_lineChoiceTime = g_raceTime;
    float bestScore = 0;
    int bestLine = -1, bestNode = 0;
    const Vec3& v = car->worldVelocity;
    const float v2 = v.x * v.x + v.y * v.y + v.z * v.z;
    for (int L = 0; L < ROUTE_LINES; L++)
    {
      const RouteLine* l = LineOf(L);
      if (!l)
        continue;
      const int n =
          ai_FindLineNode(&car->position, d->line, d->node, car->route, static_cast<int16_t>(L));
      const Vec3 P = At(l->points[n]), Q = At(l->points[route_NextNode(int16_t(n), int16_t(L))]);
      float score = 0;
      const float px = car->position.x - P.x, pz = car->position.z - P.z;
      const float sx = Q.x - P.x, sz = Q.z - P.z;
      const float slen = std::sqrt(sx * sx + sz * sz);
      // The sideways distance counts just within 20 units of the node, and earns up to 1 point: 4
      // units off gives 0.6.
      if (px * px + pz * pz < 400.0f && slen > 0.01f)
      {
        const float dist = std::fabs(px * sz - pz * sx) / slen;
        if (dist < 10)
          score += 1 - 0.1f * dist;
      }
      const float ls = MPH * float(l->points[n].speed);
      // The speed match is worth up to 0.5. At speed 100 against a line speed of 88, e is about
      // 47.5 and the score about 0.18.
      const float e = std::sqrt(std::fabs(v2 - ls * ls));
      if (e < 73.33334f)
        score += 0.5f * (1 - e / 73.33334f);
      // A full point for the assigned line draws a drone back to it unless another line fits
      // clearly better.
      if (L == d->preferredLine)
        score += 1.0f;
      // Below a speed of 50 the heading says little, so the line gets the full point; above it,
      // the score runs from 0 for driving against the line to 1 for driving along it.
      const float h2 = v.x * v.x + v.z * v.z;
      if (h2 < 2500.0f)
        score += 1.0f;
      else if (slen > 0)
        score += 0.5f * (1 + (v.x * sx + v.z * sz) / (std::sqrt(h2) * slen));
      if (score > bestScore)
      {
        bestScore = score;
        bestLine = L;
        bestNode = n;
      }
    }
    if (bestLine >= 0 && bestLine != d->line)
    {
      d->line = static_cast<int16_t>(bestLine);
      d->node = static_cast<int16_t>(bestNode);
      d->nodeTime = g_raceTime;
      d->marker = -1;
      line = LineOf(d->line);
    }
  }
  // Must come before the node is used as an index below; ai_LineSpeed and ai_LookAhead rely on it
  // too.
  if (d->node < 0 || d->node >= line->count)
    d->node = 0;
  const int16_t next = route_NextNode(d->node, d->line);
  const Vec3 P = At(line->points[d->node]), Q = At(line->points[next]);
  const Vec3 R = At(line->points[route_NextNode(next, d->line)]);
  float ux = Q.x - P.x, uz = Q.z - P.z;
  const float len = std::sqrt(ux * ux + uz * uz);
  d->segmentLength = len;
  // If two nodes coincide, the direction stays zero, and along, lateral and bend come out as 0.
  if (len > 0)
    ux /= len, uz /= len;
  const float rx = car->position.x - P.x, rz = car->position.z - P.z;
  d->along = rx * ux + rz * uz;
  // Signed distance from the segment in the ground plane: with the line running along +z, a car 3
  // to the +x side and 7 ahead of the node has lateral 3 and along 7.
  d->lateral = rx * uz - rz * ux;
  const float bx = R.x - P.x, bz = R.z - P.z;
  d->bend = bx * uz - bz * ux;
}

void ai_LineSpeed(DroneState* d)
{
  const RouteLine* line = LineOf(d->line);
  if (!line)
  {
    d->targetSpeed = 0;
    return;
  }
  float t = d->segmentLength > 0 ? d->along / d->segmentLength : 0;
  t = t < 0 ? 0 : t > 1 ? 1 : t;
  const float a = float(line->points[d->node].speed);
  const float b = float(line->points[route_NextNode(d->node, d->line)].speed);
  float target = MPH * (a + t * (b - a));
  const float lat = std::fabs(d->lateral);
  // Being off the line costs speed, slowly at first: 40 units leave 0.95, 80 units leave 0.8, and
  // beyond that the factor drops to 0.2. The floor of 28 below keeps the car moving even so.
  const float factor = lat < 0.1f ? 1.0f : lat <= 80 ? 1 - 3.125e-5f * lat * lat : 0.2f;
  target *= factor;
  d->targetSpeed = target < 28.0f ? 28.0f : target;
}

void ai_LookAhead(CarState* car, DroneState* d)
{
  const RouteLine* line = LineOf(d->line);
  if (!line)
    return;
  (void)car;
  int16_t n = d->node, m = route_NextNode(n, d->line);
  // Distance still to go after the current segment, for a point 80 ahead. At 30 along a segment of
  // 50 that is 60; a next segment of 40 leaves 20, and one of 70 then leaves -50, so the point
  // lies 20 into it.
  float remaining = 80.0f + d->along - d->segmentLength;
  // The count limit ends the walk even when the segments add up to no length.
  for (int k = 0; remaining > 0 && k < line->count; k++)
  {
    n = m;
    m = route_NextNode(n, d->line);
    const Vec3 a = At(line->points[n]), b = At(line->points[m]);
    remaining -= std::sqrt(Dist2(a, b));
  }
  const Vec3 a = At(line->points[n]), b = At(line->points[m]);
  const float L = std::sqrt(Dist2(a, b));
  float f;
  if (L < 1e-5f)
  {
    text_PrintAt(80, 160, 5, reinterpret_cast<const uint8_t*>("Corrupt Zezavev Data"));
    f = 1.0f;
  }
  else
  {
    f = (L + remaining) / L;
    f = f < 0 ? 0 : f > 1 ? 1 : f;
  }
  d->steerTarget = {a.x + f * (b.x - a.x), a.y + f * (b.y - a.y), a.z + f * (b.z - a.z)};
}

// Replaces steerTarget, a world point from ai_LookAhead, with a vector in the car's frame, x to
// the side and z ahead. It must therefore run once per look-ahead, since a second run would read
// the vector as a point.
void ai_Steer(int16_t slot)
{
  CarState& car = g_cars[slot];
  DroneState& d = g_carRacers[slot].drone;
  const RouteLine* line = LineOf(d.line);
  const Vec3 to = {d.steerTarget.x - car.position.x, d.steerTarget.y - car.position.y,
                   d.steerTarget.z - car.position.z};
  Vec3 r;
  math_MatMulVec(&to, &r, &car.orientation);
  const float nodeSpeed = line ? MPH * float(line->points[d.node].speed) : 0;
  if (car.tickRate == 0 || car.speed < 0.1f)
  {
    d.steerTarget = {0, r.y, r.z};
    d.targetSpeed = 100.0f;
    g_droneSteerState[slot] = {};
    return;
  }
  // Below half the line's speed the aim is pulled towards straight ahead and more speed is asked
  // for. Like the cases around it, this drops the history, so smoothing starts afresh later.
  if (car.speed < 0.5f * nodeSpeed)
  {
    r.x *= 0.2f;
    d.targetSpeed = 1.5f * nodeSpeed;
    d.steerTarget = r;
    g_droneSteerState[slot] = {};
    return;
  }
  // A target more than about 27 degrees to the side is steered at directly, with no smoothing or
  // avoidance.
  if (r.z < std::fabs(2 * r.x))
  {
    d.steerTarget = r;
    g_droneSteerState[slot] = {};
    return;
  }
  const float rl = math_VecLength(&r);
  // A target on the car itself has no direction: the move is straight ahead.
  const float scale = rl > 1e-6f ? car.speed * car.stepLength / rl : 0;
  Vec3 V = {r.x * scale, r.y * scale, r.z * scale};
  if (rl <= 1e-6f)
    V = {0, 0, car.speed * car.stepLength};
  // W keeps the aim before traffic changes it; the line modes below compare it with the previous
  // step's.
  Vec3 W = V;
  float f = 1.0f;
  for (int s = 0; s < CAR_SLOTS; s++)
  {
    if (s == slot || !g_cars[s].inUse)
      continue;
    const Vec3 o = {g_cars[s].position.x - car.position.x, g_cars[s].position.y - car.position.y,
                    g_cars[s].position.z - car.position.z};
    Vec3 local;
    math_MatMulVec(&o, &local, &car.orientation);
    if (local.x * local.x + local.z * local.z > 300.0f * 300.0f)
      continue;
    if (local.z >= 0 && std::fabs(local.x) <= 8.0f)
    {
      // f sinks from 1 at 100 ahead to 0.9 at 20: a car 60 ahead gives 0.95. The closest
      // restriction wins.
      const float g = local.z < 20 ? 0.9f : local.z < 100 ? 1 - 0.00125f * (100 - local.z) : 1.0f;
      f = std::fmin(f, g);
    }
  }
  tobj_LimitDroneSpeed(&car, &f);
  // Traffic ahead shifts the aim against its own side by 8 * (1 - f), which is 0.8 at f = 0.9.
  if (4.0f + std::fabs(V.x) < std::fabs(V.z))
    V.x += V.x < 0 ? 8 * (1 - f) : -8 * (1 - f);
  else if (f < 0.9f)
    V.x = V.x >= 0 ? -4 * (1 - f) : 4 * (1 - f);
  const Vec3 prev = g_droneSteerState[slot], prevW = g_droneSteerPrev[slot];
  const int m = line ? static_cast<int8_t>(line->points[d.node].mode) : 0;
  // The first step with no history goes straight, since there is nothing yet to blend with or
  // subtract.
  if (prev.x == 0 && prev.z == 0)
  {
    V.x = 0;
    d.targetSpeed *= 1 - 0.3f * (1 - f);
  }
  else if (m == 5 || car.respawnSequence >= 0)
    V.x *= 0.4f;
  else if (m == 2)
  {
    V = W;
    d.targetSpeed *= 1 - 0.3f * (1 - f);
  }
  else if (m == 1)
  {
    // Strong smoothing: a wanted 2 after a previous 1 gives 1.15.
    V.x = 0.15f * W.x + 0.85f * prev.x;
    d.targetSpeed *= 1 - 0.1f * (1 - f);
  }
  else if (m == 3)
  {
    V.x = W.x - prevW.x;
    // Keeps the old reference, so while mode 3 lasts the aim is measured from the step before it
    // began.
    W = prevW;
  }
  else if (m == 4)
    V.x = W.x - prevW.x;
  else
    V.x = 0.5f * V.x + 0.5f * prev.x;
  d.steerTarget = V;
  g_droneSteerState[slot] = V;
  g_droneSteerPrev[slot] = W;
}

void ai_ControlSpeed(CarState* car, float target)
{
  const int slot = car->slot;
  if (Level() <= 1 && (car->wheels[0].regime == 40 || car->wheels[1].regime == 40))
  {
    g_droneThrottle[slot] = g_droneBrake[slot] = 0;
    car->throttleInput = car->brakeInput = 0;
    return;
  }
  const Vec3& v = car->worldVelocity;
  float error = 1.05f * target - std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (error < 0)
    error *= 0.5f;
  float& throttle = g_droneThrottle[slot];
  float& brake = g_droneBrake[slot];
  // The throttle is accumulated from step to step, and what falls below -0.75 feeds the brake, so
  // the limits may be applied only afterwards. From 0 with target 100 and speed 125, the error is
  // -20, halved to -10; the throttle reaches -1.83 and the brake 0.27.
  throttle += 0.183f * error;
  if (throttle < -0.75f)
    brake -= (0.75f + throttle) / 4;
  else
    brake = 0;
  throttle = throttle < 0 ? 0 : throttle > 1 ? 1 : throttle;
  brake = brake < 0 ? 0 : brake > 1 ? 1 : brake;
  car->throttleInput = throttle;
  car->brakeInput = brake;
}

void ai_StepDrone(int slot)
{
  if (slot < 0 || slot >= CAR_SLOTS)
    return;
  CarState& car = g_cars[slot];
  DroneState& d = g_carRacers[slot].drone;
  const RouteLine* line = LineOf(d.line);
  if (!line)
  {
    // No line to follow: the brake held.
    car.throttleInput = 0;
    car.brakeInput = 1;
    return;
  }
  ai_TrackLine(&car, &d, 1);
  // ai_TrackLine may have moved the drone to another line, so the pointer is fetched again.
  line = LineOf(d.line);
  if (d.along >= d.segmentLength)
  {
    // One node per step at most; the second ai_TrackLine call measures against the new segment,
    // with line changes off so the choice is not repeated.
    d.node = route_NextNode(d.node, d.line);
    d.nodeTime = g_raceTime;
    ai_TrackLine(&car, &d, 0);
  }
  else if (d.along < 0)
  {
    d.node = route_PrevNode(d.node, d.line);
    ai_TrackLine(&car, &d, 0);
  }
  ai_LineSpeed(&d);
  ai_LookAhead(&car, &d);
  ai_Steer(static_cast<int16_t>(slot));
  float speed = d.targetSpeed;
  if (car.worldVelocity.y < 0)
    speed *= DRONE_FALL_FACTORS[Level()];
  else if (speed < DRONE_MIN_SPEEDS[Level()])
    speed = DRONE_MIN_SPEEDS[Level()];
  speed *= car.speedFactor;
  ai_ControlSpeed(&car, speed);
  const float steer = ai_SteeringFrom(&d.steerTarget, car.stepLength);
  g_droneSteer[slot] = steer;
  car.steerInput = steer;
  // More than a second without reaching a new node counts from node 11 on, which spares a drone
  // still near the line's start. car_CheckRespawns acts on this flag.
  car.offLine = static_cast<int16_t>((g_raceTime - d.nodeTime > 1.0f && d.node >= 11) ||
                                     std::fabs(d.along) > 100.0f || std::fabs(d.lateral) > 100.0f);
  car.clutchInput = 0;
  car.gearInput = 1;
  (void)line;
}

// Maps the vector to a steering value: straight ahead is an angle of pi/2 and gives 0, while a
// scaled x equal to z is pi/4 and gives 0.5.
float ai_SteeringFrom(const Vec3* vector, float stepLength)
{
  const float x = vector->x * 108.4337f * stepLength;
  float angle = math_Atan2(vector->z, x);
  angle = angle < 0 ? 0 : angle;
  return 1 - 0.6366197f * angle;
}

int16_t ai_NearestLineNode(int line, const Vec3* point)
{
  const RouteLine* l = LineOf(line);
  if (!l)
    return 0;
  float best = 1e30f;
  int16_t node = 0;
  for (int n = 0; n < l->count; n++)
  {
    const float d = Dist2(At(l->points[n]), *point);
    if (d < best)
    {
      best = d;
      node = static_cast<int16_t>(n);
    }
  }
  return node;
}

void ai_PlaceOnLine(CarState* car, int node)
{
  if (car->slot >= 0 && car->slot < CAR_SLOTS)
    Place(g_carRacers[car->slot].drone, node);
}

void ai_PlaceAtPoint(CarState* car, int path, int node)
{
  if (car->slot < 0 || car->slot >= CAR_SLOTS)
    return;
  DroneState& d = g_carRacers[car->slot].drone;
  const RouteLine* l = LineOf(d.line);
  if (!l)
    return;
  Vec3 p{};
  if (path < 0)
  {
    if (g_mainPoints && node >= 0 && node < g_mainPointCount)
      p = {float(g_mainPoints[node].x), float(g_mainPoints[node].y), float(g_mainPoints[node].z)};
  }
  else if (g_branchPaths && path < g_branchPathCount && node >= 0 &&
           node < g_branchPaths[path].pointCount)
  {
    const RoutePoint& q = route_BranchPoints(path)[node];
    p = {float(q.x), float(q.y), float(q.z)};
  }
  // The search runs from the start of the car's route to that of its next one, so both fields must
  // be set beforehand. Should the two starts be equal, the whole line is searched.
  const int start = StartOn(car->route, d.line), end = StartOn(car->nextRoute, d.line);
  float best = 1e30f;
  int found = start;
  int n = start;
  for (int k = 0; k < l->count; k++)
  {
    const float dd = Dist2(At(l->points[n]), p);
    if (dd < best)
    {
      best = dd;
      found = n;
    }
    n = Wrap(*l, n + 1);
    if (n == end)
      break;
  }
  // Takes the node after the nearest one, so a nearest node 40 normally places the drone at 41.
  Place(d, route_NextNode(static_cast<int16_t>(found), d.line));
}

void ai_SyncLineNode(int slot)
{
  if (slot < 0 || slot >= CAR_SLOTS)
    return;
  DroneState& d = g_carRacers[slot].drone;
  // The next ai_TrackLine call sees the marker, restarts the node timer and clears it; the node
  // itself is not changed here.
  if (d.line >= 0 && d.line < ROUTE_LINES)
    d.marker = StartOn(g_cars[slot].route, d.line);
}
