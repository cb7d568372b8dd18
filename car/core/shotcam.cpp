// shotcam.cpp -- the cameras that do not chase: the bumper and in-car views, the orbit round a
// finished car, the attract demo's trackside shots from the tracks' spot lists, the fly-in that
// opens a race and the camera that travels along the car's route line.
#include <cmath>
#include <initializer_list>

#include "car/core/camera.h"
#include "car/core/clock.h"
#include "car/core/input.h"
#include "car/core/mode.h"
#include "car/core/race.h"
#include "car/sim/collquery.h"
#include "car/sim/cartype.h"
#include "car/sim/racer.h"
#include "car/sim/racetime.h"
#include "car/sim/route.h"

// Turns a racer's position, orientation and timers into an eye point for the view it is shown in,
// with the state kept in arrays indexed by view. The bumper and in-car cameras write g_cameras
// directly, while the others compute an offset from the looked-at point and hand it to
// camera_LookAt. The trackside, intro and path cameras need a set-up call first (phase 0, or also
// 1 for trackside) that stores their starting state; calls with another phase then move the camera
// from it. A racer without a view leaves all this state untouched.
uint8_t g_camTracksideZoom[CAMERA_VIEWS];
Vec3 g_camTracksideSpot[CAMERA_VIEWS];
// 0 flies to a point behind the car, 1 flies to the chase position, and 2 makes the next call hand
// over.
int16_t g_camIntroStage[CAMERA_VIEWS];
float g_camIntroTimer[CAMERA_VIEWS];
Vec3 g_camIntroStart[CAMERA_VIEWS];
// g_camPathIndex holds the number of the route line, not a node on it.
int16_t g_camPathNode[CAMERA_VIEWS], g_camPathIndex[CAMERA_VIEWS];
int16_t g_camPathStartNode[CAMERA_VIEWS];
// The travelled distance counts whole segments already passed; the part of a segment still under
// way is worked out again on each call.
float g_camPathStartTime[CAMERA_VIEWS], g_camPathTravelled[CAMERA_VIEWS];
// Seconds, indexed by intro stage.
const float g_camIntroDurations[2] = {1.4f, 1.0f};

namespace
{

// Gives -1 for a racer that no view shows, so callers must test the result before indexing the
// per-view arrays.
int View(const CarRacer* r)
{
  const int v = r->flow.view;
  return v >= 0 && v < CAMERA_VIEWS ? v : -1;
}

// The racer must be an element of g_carRacers, since the index comes from the pointer difference
// and is then used on g_cars.
int Slot(const CarRacer* r)
{
  return static_cast<int>(r - g_carRacers);
}

Vec3 Add(Vec3 a, Vec3 b)
{
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}

Vec3 Sub(Vec3 a, Vec3 b)
{
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}

// Half a turn about the camera's own up axis: rows 0 and 2 reversed.
void TurnBack(Matrix33* m)
{
  for (int i : {0, 2})
    for (int j = 0; j < 3; ++j)
      m->at(i, j) = -m->at(i, j);
}

// Must hold before LinePointAt or NextNode is called, because both index g_routeLines without a
// check and fall back to point 0.
bool LineValid(int line)
{
  return line >= 0 && line < ROUTE_LINES && g_routeLines[line].count > 0 &&
         g_routeLines[line].points;
}

Vec3 LinePointAt(int line, int node)
{
  const RouteLine& l = g_routeLines[line];
  const LinePoint& p = l.points[node >= 0 && node < l.count ? node : 0];
  return {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)};
}

// A successor outside the line becomes node 0, so a walk never runs off the end and its callers
// have to bound it themselves.
int16_t NextNode(int16_t node, int line)
{
  const int16_t n = route_NextNode(node, static_cast<int16_t>(line));
  return n >= 0 && n < g_routeLines[line].count ? n : 0;
}

// The human player driving car slot s, or null.
const PlayerControl* Driver(int s)
{
  if (g_cars[s].driverKind != CAR_DRIVER_HUMAN)
    return nullptr;
  for (int p = 0; p < g_numPlayers && p < 4; ++p)
    if (g_playerControls[p].car == s)
      return &g_playerControls[p];
  return nullptr;
}

// Consumes one axis of the car's force peaks (0 x, 2 z): their clamped sum, scaled.
float TakePeaks(CarState& car, int axis)
{
  // Stepping from x by the axis number relies on x, y and z lying next to each other as floats.
  float* v[4] = {&car.externalForceMax.x + axis, &car.externalForceMin.x + axis,
                 &car.cornerForceMax.x + axis, &car.cornerForceMin.x + axis};
  // Maxima are capped from above and minima from below. With both maxima over 100000 and both
  // minima 0, the result is 0.00002 * 200000 = 4.
  const float hi0 = std::fmin(*v[0], 100000.0f), lo0 = std::fmax(*v[1], -100000.0f);
  const float hi1 = std::fmin(*v[2], 100000.0f), lo1 = std::fmax(*v[3], -100000.0f);
  // Clearing after the read makes each peak count once, so a second call finds zeros until new
  // forces are recorded.
  for (float* p : v)
    *p = 0.0f;
  return 0.00002f * (hi0 + lo0 + hi1 + lo1);
}
} // namespace

void camera_Bumper(CarRacer* r, const Vec3* focus, bool lookBack)
{
  const int v = View(r);
  if (v < 0)
    return;
  camera_PlaceBody(r, focus, &r->displayOrientation, true);
  const CarState& car = g_cars[Slot(r)];
  // Mean travel above 0.3 lifts the eye: 0.5 and 0.7 give e = 0.3 and a height of 1.5. The negated
  // test also turns a NaN into 0.
  float e = 0.5f * (car.displayTravel[0] + car.displayTravel[1]) - 0.3f;
  if (!(e > 0.0f))
    e = 0.0f;
  // Looking back negates z here and row 2 in TurnBack; the two cancel, so the eye stays at the
  // same spot and just faces the other way.
  const Vec3 a{0.0f, 1.2f + e, lookBack ? -4.0f : 4.0f};
  Camera& c = g_cameras[v];
  c.orientation = r->orientation;
  if (lookBack)
    TurnBack(&c.orientation);
  Vec3 o;
  math_MatTMulVec(&a, &o, &c.orientation);
  c.position = Add(*focus, o);
}

void camera_InCar(CarRacer* r, bool lookBack)
{
  const int v = View(r);
  if (v < 0)
    return;
  CarState& car = g_cars[Slot(r)];
  Camera& c = g_cameras[v];
  const float qx = TakePeaks(car, 0), qz = TakePeaks(car, 2);
  Vec3& shake = g_camShake[v];
  // Keeps 85 per cent of the old shake and adds 15 per cent of the new force, so a steady force is
  // approached gradually: from rest, 4 gives 0.6 on the first call.
  shake.x = 0.85f * shake.x + 0.14999998f * qx;
  shake.z = 0.85f * shake.z + 0.14999998f * qz;
  shake.y = 0.35f * shake.y - c.roadJolt;
  // A road jolt makes shake.y negative and so raises the eye: from rest, a jolt of 0.1 gives a
  // height of 3.3.
  const Vec3 a{-0.55f - shake.x, 3.2f - shake.y, -shake.z};
  c.orientation = r->displayOrientation;
  if (lookBack)
    TurnBack(&c.orientation);
  Vec3 o;
  math_MatTMulVec(&a, &o, &c.orientation);
  // The eye keeps only 30 per cent of a downward offset (an upside-down car).
  if (o.y < 0.0f)
    c.position.y -= 0.7f * o.y;
  // c.position must already hold the car's point on entry, as nothing here sets it. The body is
  // placed from that point before the eye offset is added.
  camera_PlaceBody(r, &c.position, &c.orientation, true);
  // With o.y = -2 the height was raised by 1.4 above, so adding o leaves the eye 0.6 lower.
  c.position = Add(c.position, o);
}

void camera_FinishOrbit(CarRacer* r, const Vec3* focus)
{
  const int v = View(r);
  if (v < 0)
    return;
  const int s = Slot(r);
  // State 1 lasts ten seconds of race time. State 2 then keeps the stored time, which freezes the
  // angle below.
  if (g_finishOrbitState[s] == 1 && g_finishOrbitTime[s] + 10.0f < g_raceTime)
  {
    g_finishOrbitTime[s] = g_raceTime;
    g_finishOrbitState[s] = 2;
  }
  const float t = g_finishOrbitState[s] == 2 ? g_finishOrbitTime[s] : g_raceTime;
  // The remainder makes one turn every 6 seconds and keeps the angle small: t = 7.5 gives 1500, a
  // quarter turn, so the eye is at about (0, 10, 15).
  const uint32_t n = math_ToU32(1000.0f * t);
  const float angle = 6.283185f * static_cast<float>(n % 6000) * 0.00016666666f;
  const Vec3 a{15.0f * std::cos(angle), 10.0f, 15.0f * std::sin(angle)};
  g_camSmoothWeight[v] = 0.0f;
  camera_LookAt(r, focus, &r->displayOrientation, &a);
}

void camera_ModeTrackside(int16_t phase, CarRacer* r, const Vec3* point,
                          const Matrix33* orientation)
{
  const int v = View(r);
  if (v < 0)
    return;
  if (phase == 0 || phase == 1)
  {
    // The set-up phase itself is the zoom flag. The orientation is not read on this path, so it
    // may be null.
    g_camTracksideZoom[v] = static_cast<uint8_t>(phase);
    g_camTracksideSpot[v] = *point;
    return;
  }
  Vec3 o = Sub(g_camTracksideSpot[v], *point);
  g_camSmoothWeight[v] = 0.0f;
  if (g_camTracksideZoom[v])
  {
    const float l = math_VecLength(&o);
    if (l != 0.0f)
    {
      // Keeps the direction but shortens long distances: 50 becomes 20 and 400 becomes 75. A zero
      // length has no direction and is left alone.
      const float k = (20.0f + 0.15714286f * (l - 50.0f)) / l;
      o = {o.x * k, o.y * k, o.z * k};
    }
  }
  camera_LookAt(r, point, orientation, &o);
}

void camera_PlaceTrackside(CarRacer* r)
{
  const int line = r->drone.line;
  Vec3 p = r->position;
  if (LineValid(line))
  {
    // Looks further ahead at speed: a speedometer reading of 400 gives 6 + 5 = 11 nodes.
    const int n = (r->speedometer >> 6) + 5;
    int16_t node = r->drone.node;
    for (int i = 0; i < n; ++i)
      node = NextNode(node, line);
    p = LinePointAt(line, node);
  }
  if (g_trackIndex >= 0 && g_trackIndex < 6)
  {
    const TracksideSpotList& list = g_tracksideSpots[g_trackIndex];
    // The end spot closes the list; the table's length bounds one without it.
    for (int i = 0; i < list.count && list.spots[i].position.y != TRACKSIDE_SPOT_END; ++i)
    {
      const TracksideSpot& spot = list.spots[i];
      const float dx = spot.position.x - p.x, dz = spot.position.z - p.z;
      // Height is ignored, and the first spot within 200 in table order is taken, not the nearest
      // one.
      if (std::sqrt(dx * dx + dz * dz) <= 200.0f)
      {
        camera_ModeTrackside((spot.zoom & 0xff) ? 1 : 0, r, &spot.position, nullptr);
        return;
      }
    }
  }
  // No listed spot is near, so a spot is made at least 7 above the line point and passed through
  // the collision clip before it is stored.
  Vec3 e{p.x, p.y + 7.0f + math_RandFloat(5.0f), p.z};
  coll_CameraClip(&e, &p);
  camera_ModeTrackside(0, r, &e, nullptr);
}

void camera_ModeIntro(int16_t phase, CarRacer* r, const Vec3* point, const Matrix33* orientation)
{
  const int v = View(r);
  if (v < 0)
    return;
  Camera& c = g_cameras[v];
  if (phase == 0)
  {
    g_camIntroStart[v] = c.workPosition = *point;
    g_camIntroStage[v] = 0;
    g_camIntroTimer[v] = 0.0f;
    return;
  }
  const int stage = g_camIntroStage[v];
  if (stage == 0 || stage == 1)
  {
    Vec3 target;
    if (stage == 0)
    {
      const Matrix33& m = r->orientation;
      // Row 2 is the car's forward axis, so this lies 40 behind it and 5 above. It is recomputed
      // on each call and follows a moving car.
      target = {r->position.x - 40.0f * m.at(2, 0), r->position.y + 5.0f,
                r->position.z - 40.0f * m.at(2, 2)};
    }
    else
    {
      Vec3 offset;
      camera_ChaseOffset(r, &offset, g_camChaseDistance[v], g_camChaseHeight[v]);
      target = Add(*point, offset);
    }
    const float duration = g_camIntroDurations[stage];
    // The timer advances after use, so k runs from 0 to just under 1; 0.7 s into stage 0 gives
    // 0.5.
    const float k = g_camIntroTimer[v] / duration;
    const Vec3& s = g_camIntroStart[v];
    const Vec3 e{s.x + (target.x - s.x) * k, s.y + (target.y - s.y) * k,
                 s.z + (target.z - s.z) * k};
    g_camSmoothWeight[v] = 0.0f;
    const Vec3 offset = Sub(e, *point);
    camera_LookAt(r, point, orientation, &offset);
    // Must come before the copy into g_camIntroStart below, so that stage 1 starts from the raised
    // point.
    c.workPosition.y += 4.0f;
    g_camIntroTimer[v] += g_frameSeconds;
    if (g_camIntroTimer[v] >= duration)
    {
      g_camIntroTimer[v] = 0.0f;
      g_camIntroStage[v] = static_cast<int16_t>(stage + 1);
      g_camIntroStart[v] = c.workPosition;
    }
    return;
  }
  // The hand-over to the player's stored view.
  const bool attract = (g_gameMode & MODE_ATTRACT) != 0;
  g_camChaseDistance[v] = attract ? 20.0f : 16.0f;
  g_camChaseHeight[v] = attract ? 7.0f : 3.0f;
  g_camSnap[v] = 1;
  int8_t mode = CAMERA_CHASE_FAR;
  if (!attract)
    if (const PlayerControl* p = Driver(Slot(r)); p && p->profile)
    {
      const uint8_t stored = profile_GetCameraView(p->profile);
      // A stored view beyond the last known one falls back to the far chase camera.
      mode = static_cast<int8_t>(stored <= CAMERA_CHASE_NEAR ? stored : uint8_t{CAMERA_CHASE_FAR});
    }
  r->cameraMode = r->savedCameraMode = mode;
  // The in-car shake is filtered from its previous value, so it has to start from rest.
  if (mode == CAMERA_IN_CAR)
    g_camShake[v] = {};
}

void camera_ModePath(int16_t phase, CarRacer* r, const Vec3* point, const Matrix33* orientation)
{
  const int v = View(r);
  if (v < 0)
    return;
  if (phase == 0)
  {
    // In the set-up phase point->x carries a node number, not a coordinate.
    g_camPathNode[v] = g_camPathStartNode[v] = math_ToI16(point->x);
    g_camPathIndex[v] = r->drone.line;
    g_camPathStartTime[v] = g_raceTime;
    g_camPathTravelled[v] = 0.0f;
    return;
  }
  const int line = g_camPathIndex[v];
  if (!LineValid(line))
    return;
  // A race clock behind the stored start would make the elapsed time negative, so counting
  // restarts from 0.
  if (g_raceTime < g_camPathStartTime[v])
    g_camPathStartTime[v] = 0.0f;
  // Distance due so far less the segments already passed. A reading of 240 gives 100 + 88 = 188 a
  // second; after 2 s with 350 travelled, 26 remain. Slowing down can make it negative.
  float budget = (100.0f + 1.4666667f * static_cast<float>(r->speedometer >> 2)) *
                     (g_raceTime - g_camPathStartTime[v]) -
                 g_camPathTravelled[v];
  int16_t node = g_camPathNode[v];
  Vec3 e = LinePointAt(line, node);
  // A lap of the line bounds the walk (a line of one point never moves on).
  for (int i = 0; i <= g_routeLines[line].count; ++i)
  {
    const int16_t next = NextNode(node, line);
    const Vec3 a = LinePointAt(line, node);
    const Vec3 s = Sub(LinePointAt(line, next), a);
    const float l = math_VecLength(&s);
    if (l <= budget)
    {
      // A segment that fits is passed for good: the node and the travelled distance are stored,
      // and the walk goes on with the rest.
      budget -= l;
      g_camPathTravelled[v] += l;
      g_camPathNode[v] = node = next;
      e = LinePointAt(line, node);
      continue;
    }
    // A zero-length segment behind the target (a negative budget) keeps the node's point.
    e = l > 0.0f ? Add(a, {s.x * budget / l, s.y * budget / l, s.z * budget / l}) : a;
    break;
  }
  e.y += 10.0f;
  g_camSmoothWeight[v] = 0.0f;
  const Vec3 offset = Sub(e, *point);
  camera_LookAt(r, point, orientation, &offset);
}
