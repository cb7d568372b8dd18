// carcontact.cpp -- body box and wheel contacts with the track.
#include "car/sim/carcontact.h"

#include <cmath>

#include "car/core/flow.h"
#include "car/core/race.h"
#include "car/sim/collquery.h"

namespace
{
// Tests a car's body box and wheels against the track polygons near them. For the body,
// coll_CarBodyContact gathers candidates from the cells under the four corners,
// coll_CarBodyTestPolygon keeps one pending contact in a record, and coll_CarResolveContact moves
// the car out and adds a force at the touching corner. coll_WheelGroundContact finds the nearest
// ground under one wheel and writes its frame and surface data to the car. Both paths raise the
// surface events. The corner and wheel points must match the current pose on entry, and
// cornerForce must be cleared beforehand, as car_UpdateWorldContact does.
constexpr int CELLS = 4;
constexpr int CANDIDATES = CELLS * COLL_CELL_MAX;
// Points 0-3 are the car's corners in ring order and 4-7 the same corners extruded. The ring and
// the four uprights are tested; the extruded ring is not.
constexpr int EDGES[8][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
constexpr uint16_t SPECIAL_SURFACE = 0x30;

Vec3 Sub(const Vec3& a, const Vec3& b)
{
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}

Vec3 Add(const Vec3& a, const Vec3& b)
{
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}

Vec3 Scale(const Vec3& a, float s)
{
  return {a.x * s, a.y * s, a.z * s};
}

float Dot(const Vec3& a, const Vec3& b)
{
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vec3 Cross(const Vec3& a, const Vec3& b)
{
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

const Vec3& Row(const Matrix33& m, int i)
{
  // Relies on Vec3 being three consecutive floats, like a row of the matrix.
  return *reinterpret_cast<const Vec3*>(&m.m[3 * i]);
}

int ClassOf(const CollPolygon* p)
{
  return p->flags & COLL_CLASS;
}

// The events wait while the racer respawns or is out of the race, and while a flight runs.
bool EventsOn(const CarState* car)
{
  const RacerFlow* racer = race_Racer(car->slot);
  return racer && racer->respawnState == 0 && racer->raceStatus == 0 && car->respawnSequence == -1;
}

void Respawn(CarState* car)
{
  car->surfaceResetBlock = 1;
  car_RequestRespawn(car->slot, 1);
}

// Classes 4 and 7 of a touched surface; class 3 answers true (the body gets no contact from it).
// Class 3's sound plays for a human or ghost only when the body touches, for every car when a
// wheel does.
bool SurfaceEvent(CarState* car, int cls, bool wheel)
{
  if (cls != 3 && cls != 4 && cls != 7)
    return false;
  // The return value below does not depend on this test, so class 3 gives the body no contact even
  // while events are held back.
  if (EventsOn(car))
  {
    if (cls == 4)
    {
      hud_NotifyCoinMode(static_cast<int8_t>(car->slot), static_cast<int8_t>(car->slot), -1);
      car->crashed = 1;
    }
    else
    {
      Respawn(car);
      const bool human =
          car->slot >= 0 && car->slot < 6 && g_raceSetup[car->slot].kind == RACE_KIND_HUMAN;
      if (cls == 3 && (wheel || human))
        raceaudio_Play(0x56, 0, 1, 2);
    }
  }
  return cls == 3;
}

float Cross2(float ax, float az, float bx, float bz)
{
  return ax * bz - az * bx;
}

// The outline edge e (A -> B) of a decoded polygon: origin -> point 1 (on the x axis), point 1 ->
// point 2, ..., point n - 1 -> origin.
void OutlineEdge(const Vec3* pts, int n, int e, float* ax, float* az, float* bx, float* bz)
{
  // pts[0] holds the polygon's world origin, not a local point, so the outline's start is written
  // as zero here and at the closing edge.
  if (e == 0)
  {
    *ax = *az = 0;
    *bx = pts[1].x;
    *bz = 0;
    return;
  }
  const Vec3& a = pts[e];
  *ax = e == 1 ? pts[1].x : a.x;
  *az = e == 1 ? 0 : a.z;
  if (e == n - 1)
    *bx = *bz = 0;
  else
  {
    *bx = pts[e + 1].x;
    *bz = pts[e + 1].z;
  }
}
} // namespace

void carcoll_ResetCarState(CarState* car)
{
  car->externalForce = {};
  car->cornerForceMax = car->cornerForceMin = {};
  car->externalForceMax = car->externalForceMin = {};
  for (int i = 0; i < 4; i++)
  {
    car->cornerForce[i] = {};
    // The body test also starts its corner lookups from these caches, but only the wheel test
    // updates them.
    car->cellCache[i] = g_collNodes;
  }
}

// Looks for the box edge that reaches deepest through the polygon and merges it with the pending
// contact. The record may be empty or hold another polygon; on return it holds at most one
// unresolved contact.
void coll_CarBodyTestPolygon(CarState* car, const CollPolygon* polygon, CarContactRecord* record)
{
  Vec3 pts[COLL_MAX_POINTS];
  Matrix33 frame;
  uint16_t section;
  const int n = coll_DecodePolygon(polygon, pts, &frame, &section);
  const Vec3 origin = pts[0];
  const int cls = ClassOf(polygon);
  const Vec3 carUp = Row(car->orientation, 1);
  // How far the box extends along the car's up axis: 3 down for ledges and panes, 4.5 down for
  // polygons facing more than about 135 degrees away from the car's up, and 0.5 down for the rest.
  const float extrusion = coll_IsLedgeOrPane(polygon)           ? -3.0f
                          : Dot(Row(frame, 1), carUp) < -0.707f ? -4.5f
                                                                : -0.5f;
  Vec3 box[8];
  Vec3 up;
  math_MatMulVec(&carUp, &up, &frame);
  for (int p = 0; p < 4; p++)
  {
    const Vec3 d = Sub(car->cornerPoint[CAR_BOX_CORNER[p]], origin);
    math_MatMulVec(&d, &box[p], &frame);
    box[p + 4] = Add(box[p], Scale(up, extrusion));
  }

  float best = 0;
  int bestPoint = -1, bestEdge = 0;
  for (int e = 0; e < 8; e++)
  {
    const Vec3 &a = box[EDGES[e][0]], &b = box[EDGES[e][1]];
    const float ya = a.y, yb = b.y;
    // Both ends on one side, or an end exactly on the plane, is no crossing.
    if (ya * yb >= 0)
      continue;
    const float dy = yb - ya;
    // t is where the edge meets the plane, counted from a. With ya = 1 and yb = -3, t is 0.25, the
    // part below is 0.75 and the depth comes to 0.75 * 4 = 3.
    const float t = std::fabs(ya / dy);
    const float xx = a.x + t * (b.x - a.x), xz = a.z + t * (b.z - a.z);
    float frac = dy > 0 ? t : 1 - t;
    // Points along the edge towards its lower end, at full edge length, so that s below is
    // measured in the same fractions as frac.
    const float dx = dy > 0 ? a.x - b.x : b.x - a.x, dz = dy > 0 ? a.z - b.z : b.z - a.z;
    bool inside = true;
    for (int k = 0; k < n && inside; k++)
    {
      float ax, az, bx, bz;
      OutlineEdge(pts, n, k, &ax, &az, &bx, &bz);
      // The crossing must be on the same side of each outline edge, which works because the test
      // treats the outline as convex.
      inside = Cross2(bx - ax, bz - az, xx - ax, xz - az) >= 0;
    }
    if (!inside)
      continue;
    // The part under the polygon ends where the edge leaves the outline.
    for (int k = 0; k < n; k++)
    {
      float ax, az, bx, bz;
      OutlineEdge(pts, n, k, &ax, &az, &bx, &bz);
      const float den = Cross2(bx - ax, bz - az, dx, dz);
      if (den == 0)
        continue;
      // Solves for the point where the part below passes over the outline edge; a nearer one
      // shortens frac and so the depth.
      const float s = -Cross2(bx - ax, bz - az, xx - ax, xz - az) / den;
      if (s > 0 && s < frac)
        frac = s;
    }
    // Raised once a crossing is certain, before depth or motion are weighed, so an event does not
    // need a contact to result. Class 3 abandons the polygon.
    if (SurfaceEvent(car, cls, false))
      return;
    const float depth = std::fabs(frac * dy);
    if (depth <= best)
      continue;
    // Picks the end nearer the plane: heights 1 and -3 give a ratio of 0.33 and choose the first.
    const int p = -ya / yb < 1 ? EDGES[e][0] : EDGES[e][1];
    const int k = CAR_BOX_CORNER[p];
    const Vec3 moved = Sub(car->cornerPoint[k], car->previousCornerPoint[k]);
    // Counts only if the corner has moved against the normal since the last step, so a car already
    // leaving the surface is not caught again.
    if (Dot(Row(frame, 1), moved) < 0)
    {
      best = depth;
      bestPoint = p;
      bestEdge = e;
    }
  }
  if (bestPoint < 0)
    return;
  const CarContactRecord found = {polygon, frame, static_cast<int16_t>(bestPoint),
                                  static_cast<int16_t>(bestEdge), best};
  if (!record->polygon)
  {
    *record = found;
    return;
  }
  // Two contacts compete: the shallower is resolved at once and the deeper tested again from
  // the moved car.
  if (record->depth < best)
  {
    // Resolving moves the corner points, so the retest sees the new pose. The record is emptied
    // first, which sends the inner call down the empty branch and ends the recursion after one
    // level.
    coll_CarResolveContact(car, record);
    *record = {};
    coll_CarBodyTestPolygon(car, polygon, record);
  }
  else
  {
    const CollPolygon* old = record->polygon;
    *record = found;
    coll_CarResolveContact(car, record);
    *record = {};
    coll_CarBodyTestPolygon(car, old, record);
  }
}

// Pushes the car out by the contact's depth, then adds a force at the corner that opposes its
// velocity in the polygon's frame.
void coll_CarResolveContact(CarState* car, CarContactRecord* record)
{
  const Vec3 n = Row(record->frame, 1);
  const int k = CAR_BOX_CORNER[record->corner & 7];
  // carcoll_ResolveCorner reads this countdown to spare a human car that has just touched the
  // track.
  car->contactCountdown = 50;
  const Vec3 push = Scale(n, record->depth);
  // Position, display position, corners and wheels move together; a point left behind would make
  // the following tests use a different pose.
  car->position = Add(car->position, push);
  car->displaySnapshot[2] = Add(car->displaySnapshot[2], push);
  for (int i = 0; i < 4; i++)
  {
    car->cornerPoint[i] = Add(car->cornerPoint[i], push);
    car->wheelPoint[i] = Add(car->wheelPoint[i], push);
  }
  // Velocity of the corner itself, linear plus the part from the car's spin, in body axes.
  const Vec3 vc = Add(car->velocity, Cross(car->bodyCorner[k], car->angularVelocity));
  Vec3 world, v;
  math_MatTMulVec(&vc, &world, &car->orientation);
  math_MatMulVec(&world, &v, &record->frame);
  car->effectFlags |= CAR_FX_WALL;

  const bool ledge = coll_IsLedgeOrPane(record->polygon);
  const bool soft = ledge || (record->polygon->flags & COLL_TUBE);
  const float K = 20000.0f / car->mass;
  // Sliding friction along the surface, far weaker on ledges, panes and tubes. The tick rate turns
  // a change of speed into a force for one step.
  const float gain = (soft ? 0.0009f : 0.015f) * K * car->tickRate;
  const float c = car->driverKind == CAR_DRIVER_COMPUTER ? 0.1f : 0.2f;
  // Ranges from 0.05 when the car's length runs along the wall to 0.25 nose-on, or 0.15 for a
  // computer driver.
  const float restitution = 0.05f + c * std::fabs(Dot(Row(car->orientation, 2), n));
  const Vec3 impulse = {-v.x * gain, restitution * car->tickRate * (-v.y * K), -v.z * gain};
  Vec3 jw, jb;
  math_MatTMulVec(&impulse, &jw, &record->frame);
  math_MatMulVec(&jw, &jb, &car->orientation);
  // wheelContact is still the previous step's here. The lengthwise part goes to externalForce,
  // which gives no torque, and the vertical part is dropped.
  if (ledge && car->wheelContact[k] == CAR_OFF_GROUND && std::fabs(jb.z) < 4000.0f &&
      std::fabs(jb.y) < 4000.0f)
  {
    car->externalForce.z += jb.z;
    car->cornerForce[k].x += jb.x;
    return;
  }
  car->cornerForce[k] = Add(car->cornerForce[k], jb);
}

void coll_CarBodyContact(CarState* car)
{
  CarContactRecord record = {};
  CollNode* cells[CELLS];
  int quadrants[CELLS];
  int cellCount = 0;
  for (int i = 0; i < 4; i++)
  {
    int q = 0;
    CollNode* cell = coll_FindCell(car->cellCache[i], coll_CellCoord(car->cornerPoint[i].x),
                                   coll_CellCoord(car->cornerPoint[i].z), &q);
    if (!cell)
      continue;
    bool seen = false;
    for (int k = 0; k < cellCount; k++)
      seen = seen || (cells[k] == cell && quadrants[k] == q);
    // Corners in the same cell and quadrant would list the same candidates again.
    if (seen)
      continue;
    cells[cellCount] = cell;
    quadrants[cellCount++] = q;
  }
  uint16_t candidates[CANDIDATES];
  int count = 0;
  for (int k = 0; k < cellCount; k++)
    count += coll_CellCandidates(cells[k], quadrants[k], 0, candidates + count);

  for (int i = 0; i < count; i++)
  {
    CollPolygon* poly = &g_collPolygons[candidates[i]];
    // The visited mark stops a polygon listed by two cells from being tested twice. Tubes wait for
    // the loop below.
    if (poly == record.polygon || (poly->flags & (COLL_VISITED | COLL_TUBE)) ||
        ClassOf(poly) == COLL_IGNORED)
      continue;
    coll_CarBodyTestPolygon(car, poly, &record);
    poly->flags |= COLL_VISITED;
  }
  if (car->contactCountdown > 0)
    car->contactCountdown--;
  if (record.polygon)
    coll_CarResolveContact(car, &record);

  for (int i = 0; i < count; i++)
  {
    CollPolygon* poly = &g_collPolygons[candidates[i]];
    // The marks live in the shared polygon data, so they must be cleared or the next car would
    // skip these polygons.
    poly->flags &= static_cast<uint16_t>(~COLL_VISITED);
    if (!(poly->flags & COLL_TUBE))
      continue;
    for (int p = 0; p < 4; p++)
    {
      const int k = CAR_BOX_CORNER[p];
      float h = 250.0f;
      Vec3 local;
      uint16_t section;
      if (!coll_TestPolygonBelow(poly, &car->cornerPoint[k], &car->previousCornerPoint[k], &local,
                                 &h, &section, &record.frame, -5.0f))
        continue;
      coll_TubeSurfaceFrame(section, &car->cornerPoint[k], &local, &record.frame, 0.0f);
      const float height = local.y;
      const Vec3 moved = Sub(car->cornerPoint[k], car->previousCornerPoint[k]);
      // A corner up to 5 below the tube's surface and moving into it is resolved at once, so the
      // next corner is tested from the moved car.
      if (height >= -5.0f && height < 0 && Dot(Row(record.frame, 1), moved) < 0)
      {
        record.polygon = poly;
        record.corner = record.edge = static_cast<int16_t>(p);
        record.depth = -height;
        coll_CarResolveContact(car, &record);
      }
    }
  }
  // Stored after the pushes, so that the next step's motion test does not take a push for
  // movement.
  for (int i = 0; i < 4; i++)
    car->previousCornerPoint[i] = car->cornerPoint[i];
}

void coll_WheelGroundContact(CarState* car, const Vec3* point, Vec3* local, int32_t* classOut,
                             Matrix33* frame, int wheel)
{
  int q = 0;
  CollNode* cell =
      coll_FindCell(car->cellCache[wheel], coll_CellCoord(point->x), coll_CellCoord(point->z), &q);
  uint16_t candidates[COLL_CELL_MAX];
  int count = 0;
  if (cell)
  {
    car->cellCache[wheel] = cell;
    count = coll_CellCandidates(cell, q, car->groundPolygon[wheel], candidates);
  }
  float best = 250.0f;
  const CollPolygon* found = nullptr;
  uint16_t foundSection = 0;
  for (int i = 0; i < count; i++)
  {
    const CollPolygon* poly = &g_collPolygons[candidates[i]];
    if (!coll_CarriesWheels(poly))
      continue;
    // Starting from the best height so far means that only nearer ground can replace it; ground
    // more than 5 above the wheel is refused.
    float h = best;
    Vec3 l;
    Matrix33 f;
    uint16_t section;
    if (coll_TestPolygonBelow(poly, point, nullptr, &l, &h, &section, &f, -5.0f) && h > -5.0f &&
        h < best)
    {
      best = h;
      found = poly;
      foundSection = section;
      *local = l;
      *frame = f;
      car->groundPolygon[wheel] = candidates[i];
    }
  }
  if (found)
  {
    // Later wheels overwrite earlier ones, so one record serves the whole car.
    if (local->y < 1.0f && (found->surface & SPECIAL_SURFACE))
      car->surfaceRecord = found;
    if (found->flags & COLL_TUBE)
    {
      coll_TubeSurfaceFrame(foundSection, point, local, frame, 250.0f);
      if (local->y < -5.0f)
        found = nullptr;
    }
    else if (found->flags & COLL_SMOOTH)
      coll_SmoothSurfaceFrame(foundSection, point, local, frame);
  }
  if (!found)
  {
    *classOut = 0;
    car->wheelContactType[wheel] = 0;
    car->surfaceTerm[wheel] = 0;
    car->surfaceMaterial[wheel] = 0;
    *local = {point->x, point->y + 200.0f, point->z};
    *frame = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    return;
  }
  const uint16_t flags = found->flags;
  *classOut = flags & COLL_CLASS;
  car->wheelContactType[wheel] = flags >> 4 & 15;
  const int term = flags >> 8 & 15;
  // Bits 8-11 hold the size and bit 15 the sign: flags of 0x8523 give a contact type of 2 and a
  // term of -5.
  car->surfaceTerm[wheel] = static_cast<int16_t>(flags & 0x8000 ? -term : term);
  // Special surfaces keep the low 11 bits; the upper five are the number that
  // car_ApplySurfaceMotion reads from the polygon.
  car->surfaceMaterial[wheel] =
      found->surface & SPECIAL_SURFACE ? found->surface & 0x7FF : found->surface;
  // The answer is ignored, so class 3 still carries the wheel although it gives the body no
  // contact.
  if (local->y < 0.25f)
    SurfaceEvent(car, *classOut, true);
}
