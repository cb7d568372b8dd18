// camera.cpp -- the camera records, their resets and publish step, the race-start set-up, the
// director once a race frame and the per-view step that runs a view's mode.
#include "car/core/camera.h"

#include <initializer_list>

#include "car/core/clock.h"
#include "car/core/flow.h"
#include "car/core/inst.h"
#include "car/core/input.h"
#include "car/core/mode.h"
#include "car/core/race.h"
#include "car/core/view.h"
#include "car/sim/cartype.h"
#include "car/sim/collquery.h"
#include "car/sim/crash.h"
#include "car/sim/racer.h"
#include "car/sim/racetime.h"

// Picks a camera mode for each view once a frame, runs it, and leaves the resulting pose in
// g_cameras, from which camera_Publish derives the render pose. In attract mode timed random shots
// choose the mode; otherwise the player's button does. Most modes compute a work pose that is
// copied to the visible one and in some cases clipped against the world. A camera names its car by
// carSlot and the car names its view by flow.view, so both links must change together. A wreck
// sets the chosen mode aside until camera_EndWreck restores it.
Camera g_cameras[CAMERA_VIEWS];
float g_camChaseDistance[CAMERA_VIEWS], g_camChaseHeight[CAMERA_VIEWS];
uint8_t g_camSnap[CAMERA_VIEWS];
Vec3 g_camShake[CAMERA_VIEWS];
float g_camShotStart[CAMERA_VIEWS], g_camShotLength[CAMERA_VIEWS];
int8_t g_camGroundedWheels[CAMERA_VIEWS];
float g_camGroundCompression[CAMERA_VIEWS];
// 0 leaves bodies unscaled; 1 to 3 pick the entry of g_carBodyScales one below.
int8_t g_carBodyScaleSwitch = 0;
const float g_carBodyScales[3] = {0.6f, 1.2f, 1.5f};

namespace
{
bool Attract()
{
  return (g_gameMode & MODE_ATTRACT) != 0;
}

bool ValidView(int v)
{
  return v >= 0 && v < CAMERA_VIEWS;
}

// Expects a valid view. Null means the camera's slot lies outside the racer array, and callers
// skip that view.
CarRacer* ViewRacer(int v)
{
  const int s = g_cameras[v].carSlot;
  return s < CAR_SLOTS ? &g_carRacers[s] : nullptr;
}

int RacerSlot(const CarRacer* r)
{
  return static_cast<int>(r - g_carRacers);
}

// Leaves both mode fields at the far chase, so a caller that wants another mode must set it
// afterwards.
void ChaseDefaults(CarRacer* r, int v)
{
  g_camChaseDistance[v] = Attract() ? 20.0f : 16.0f;
  g_camChaseHeight[v] = Attract() ? 7.0f : 3.0f;
  g_camSnap[v] = 1;
  r->cameraMode = r->savedCameraMode = CAMERA_CHASE_FAR;
}

void CopyWork(Camera& c)
{
  c.orientation = c.workOrientation;
  c.position = c.workPosition;
}

void Identity(Matrix33* m)
{
  *m = Matrix33{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
}

// Game type 2: the second port's held bit 2 with a press of bit 4 moves view 0 to the next car.
// The car left behind has no view.
void CycleCars()
{
  if (g_gameType != 2 || !(g_portHeld[1] & 2) || !(g_portPressed[1] & 4) || g_numRacers <= 0)
    return;
  int c = g_cameras[0].carSlot;
  if (c < CAR_SLOTS)
    g_carRacers[c].flow.view = -1;
  // Keeps the search inside the racer array even if g_numRacers is larger.
  const int field = g_numRacers < CAR_SLOTS ? g_numRacers : CAR_SLOTS;
  // Bounded by the field: with no car in use the view stays where it was.
  for (int tries = 0; tries < field; ++tries)
  {
    // Wraps within the field: with four cars and c at 3, the search tries 0, 1, 2 and then 3
    // again.
    c = c + 1 >= field ? 0 : c + 1;
    if (g_cars[c].inUse || g_carRacers[c].flow.view >= 0)
      break;
  }
  if (c >= field)
    c = 0;
  g_carRacers[c].flow.view = 0;
  g_cameras[0].carSlot = static_cast<uint8_t>(c);
}

int8_t AttractShot(CarRacer* r, int v, int8_t m)
{
  // The current shot stays while its time runs, during a wreck, and in the timer's last three
  // seconds. A race clock set back below the shot's start ends the shot early.
  if ((g_raceTime - g_camShotStart[v] <= g_camShotLength[v] && g_raceTime >= g_camShotStart[v]) ||
      m == CAMERA_WRECK || clock_TimerRemaining() <= 3.0f)
    return m;
  g_camShotStart[v] = g_raceTime;
  g_camShotLength[v] = 2.5f + math_RandFloat(1.0f);
  const int k = static_cast<int>(math_RandFloat(11.0f));
  switch (k)
  {
  case 0:
    return CAMERA_BUMPER;
  case 1:
    g_camShake[v] = {};
    return CAMERA_IN_CAR;
  case 2:
    // A chase view already running is kept by both this case and the next; they differ only when
    // coming from another mode.
    return m == CAMERA_CHASE_NEAR ? m : int8_t{CAMERA_CHASE_FAR};
  case 3:
    return m == CAMERA_CHASE_FAR ? m : int8_t{CAMERA_CHASE_NEAR};
  case 4:
    // This also writes the far chase into the racer, which camera_UpdateAll then replaces with the
    // mode returned here.
    ChaseDefaults(r, v);
    return CAMERA_REAR_CHASE;
  default:
    // Draws of 5 and above land here, with a fixed three seconds replacing the random length.
    camera_PlaceTrackside(r);
    g_camShotLength[v] = 3.0f;
    return CAMERA_TRACKSIDE;
  }
}

int8_t PlayerChoice(CarRacer* r, int v, int8_t m)
{
  const PlayerControl& p = g_playerControls[v];
  // The finish orbit overrides the view button but not a wreck, which lasts until camera_EndWreck.
  if (p.car < CAR_SLOTS && g_finishOrbitState[p.car] != 0 && m != CAMERA_WRECK)
    return CAMERA_FINISH_ORBIT;
  if (m == CAMERA_WRECK || !(p.pressed & p.actions[8]))
    return m;
  // The button steps through modes 0 to 3: 1 goes to 2, 3 goes back to 0, and any mode outside
  // that range also restarts at 0.
  const int8_t next = static_cast<int8_t>(m + 1 >= 4 || m < 0 ? 0 : m + 1);
  if (p.profile)
    profile_SetCameraView(p.profile, static_cast<uint8_t>(next));
  if (next == CAMERA_IN_CAR)
    g_camShake[v] = {};
  if (next == CAMERA_CHASE_FAR || next == CAMERA_CHASE_NEAR)
  {
    ChaseDefaults(r, v);
    // Restarts the far chase just above the car instead of from wherever the last mode left the
    // work position.
    if (next == CAMERA_CHASE_FAR)
      g_cameras[v].workPosition = {r->position.x, r->position.y + 1.0f, r->position.z};
  }
  return next;
}

// A wheel counts as grounded below height 4. The mean travel needs at least three such wheels:
// 0.2, 0.3 and 0.4 give 0.3, while two wheels give 0.
void GroundStatistics(const CarState& car, int v)
{
  int count = 0;
  float sum = 0.0f;
  for (int w = 0; w < 4; ++w)
    if (car.wheelHeight[w] < 4.0f)
    {
      count++;
      sum += car.travel[w];
    }
  g_camGroundedWheels[v] = static_cast<int8_t>(count);
  g_camGroundCompression[v] = count >= 3 ? sum / static_cast<float>(count) : 0.0f;
}

// The cars no camera places: every computer car's body at its display pose, unscaled.
void BodyPass()
{
  for (int s = 0; s < CAR_SLOTS; ++s)
  {
    const CarState& car = g_cars[s];
    const CarRacer& r = g_carRacers[s];
    if (!car.inUse || car.driverKind == CAR_DRIVER_HUMAN || r.bodyInstance < 0 || car.respawning)
      continue;
    // The same 0.25 lift that camera_UpdateView gives its focus point.
    const Vec3 at{r.position.x, r.position.y + 0.25f, r.position.z};
    inst_SetTransform(static_cast<int16_t>(r.bodyInstance), &at, &r.displayOrientation);
  }
}
} // namespace

void camera_PlaceBody(const CarRacer* r, const Vec3* point, const Matrix33* orientation,
                      bool scaled)
{
  if (r->bodyInstance < 0)
    return;
  // Scaling works on a copy, so the caller's orientation stays a pure rotation.
  Matrix33 m = *orientation;
  // Column 1 holds the vertical part of each body axis, so the scale stretches the car in world
  // height only. Switch value 2 multiplies it by 1.2.
  if (scaled && g_carBodyScaleSwitch > 0 && g_carBodyScaleSwitch <= 3)
    for (int i = 0; i < 3; ++i)
      m.at(i, 1) *= g_carBodyScales[g_carBodyScaleSwitch - 1];
  inst_SetTransform(static_cast<int16_t>(r->bodyInstance), point, &m);
}

void camera_ResetOne(int16_t mask)
{
  // The lowest set bit wins, so mask 6 resets view 1. A mask with none of the low three bits, 0
  // included, resets view 3.
  const int v = (mask & 1) ? 0 : (mask & 2) ? 1 : (mask & 4) ? 2 : 3;
  Camera& c = g_cameras[v];
  c.carSlot = static_cast<uint8_t>(v);
  c.position = {};
  Identity(&c.orientation);
  c.roadJolt = 0.0f;
}

// Publishing at the end makes the render poses match the reset, and also runs the HUD and
// countdown updates.
void camera_ResetAll()
{
  for (int16_t mask : {1, 2, 4, 8})
    camera_ResetOne(mask);
  camera_Publish();
}

void camera_ResetAndPublish()
{
  camera_ResetAll();
}

void camera_Publish()
{
  for (int v = 0; v < g_numViews && v < CAMERA_VIEWS; ++v)
  {
    Camera& c = g_cameras[v];
    c.renderPosition = c.position;
    c.renderOrientation = c.orientation;
    // Flips the sign of the four terms that tie x to y and z, which mirrors the rotation across
    // the x axis and leaves it a rotation. The source is always c.orientation, so publishing twice
    // does not flip it back.
    c.renderOrientation.at(0, 1) = -c.orientation.at(0, 1);
    c.renderOrientation.at(0, 2) = -c.orientation.at(0, 2);
    c.renderOrientation.at(1, 0) = -c.orientation.at(1, 0);
    c.renderOrientation.at(2, 0) = -c.orientation.at(2, 0);
    if (!g_inRaceMenuState)
      sky_Follow(static_cast<int16_t>(v));
  }
  hud_Update();
  countdown_Update(g_timerSecondsLeft > 0 ? 1 : 0);
}

void camera_ClearShake(int16_t view)
{
  if (ValidView(view))
    g_camShake[view] = {};
}

void camera_RaceInit()
{
  for (int v = 0; v < g_numViews && v < CAMERA_VIEWS; ++v)
  {
    CarRacer* r = ViewRacer(v);
    if (!r)
      continue;
    // camera_UpdateView finds its camera through this field and does nothing for a car whose view
    // is not valid.
    r->flow.view = static_cast<int8_t>(v);
    // Must precede the mode assignments below, since it would overwrite them. The saved mode stays
    // at the far chase.
    ChaseDefaults(r, v);
    if (Attract())
    {
      r->cameraMode = CAMERA_TRACKSIDE;
      camera_PlaceTrackside(r);
      g_camShotStart[v] = g_raceTime;
      g_camShotLength[v] = 3.0f;
      continue;
    }
    r->cameraMode = CAMERA_START_FLY_IN;
    const Matrix33& o = r->orientation;
    // Starts the fly-in 80 along the car's third axis, 20 along its first and 5 up. A car at the
    // origin with an identity orientation gives (20, 5, 80).
    const Vec3 p{r->position.x + 80.0f * o.at(2, 0) + 20.0f * o.at(0, 0), r->position.y + 5.0f,
                 r->position.z + 80.0f * o.at(2, 2) + 20.0f * o.at(0, 2)};
    camera_ModeIntro(0, r, &p, nullptr);
  }
  // An orbit state left from the last race would make PlayerChoice switch to the finish orbit at
  // once.
  for (int8_t& s : g_finishOrbitState)
    s = 0;
}

void camera_BeginWreck(int view)
{
  if (!ValidView(view))
    return;
  CarRacer* r = ViewRacer(view);
  if (!r)
    return;
  // Begin and end must come in pairs: the saved field holds a single mode, and a second begin
  // would replace it with CAMERA_WRECK.
  r->savedCameraMode = r->cameraMode;
  r->cameraMode = CAMERA_WRECK;
  // The wreck camera starts from the visible, possibly clipped position, so the picture does not
  // jump.
  g_cameras[view].workPosition = g_cameras[view].position;
}

void camera_EndWreck(int view)
{
  if (!ValidView(view))
    return;
  if (CarRacer* r = ViewRacer(view))
    r->cameraMode = r->savedCameraMode;
  camera_ClearShake(static_cast<int16_t>(view));
}

void camera_UpdateAll()
{
  // Runs before the views, so a newly chosen car is followed in this same frame.
  CycleCars();
  for (int v = 0; v < g_numViews && v < CAMERA_VIEWS; ++v)
  {
    CarRacer* r = ViewRacer(v);
    if (!r)
      continue;
    const int8_t m = r->cameraMode;
    const int8_t next = Attract() ? AttractShot(r, v, m) : PlayerChoice(r, v, m);
    // Compared with the field rather than m, because choosing a shot may have changed it. If a
    // rear chase is drawn again, ChaseDefaults has set the far chase, and a test against m would
    // leave it there.
    if (next != r->cameraMode)
      r->cameraMode = r->savedCameraMode = next;
    camera_UpdateView(r);
    GroundStatistics(g_cars[RacerSlot(r)], v);
  }
  car_UpdateBlink();
  BodyPass();
}

void camera_UpdateView(CarRacer* r)
{
  const int v = r->flow.view;
  if (!ValidView(v))
    return;
  const int slot = RacerSlot(r);
  const CarState& car = g_cars[slot];
  bool lookBack = false;
  if (!Attract() && slot < 4)
  {
    const PlayerControl& p = g_playerControls[slot];
    lookBack = (p.held & p.actions[9]) != 0;
  }
  Camera& c = g_cameras[v];
  // An unknown mode leaves the camera here, with its previous orientation.
  c.position = {r->position.x, r->position.y + 0.25f, r->position.z};
  // Kept as a copy because CopyWork overwrites c.position while the clip still needs the point
  // beside the car.
  const Vec3 focus = c.position;
  switch (r->cameraMode)
  {
  case CAMERA_BUMPER:
    camera_Bumper(r, &focus, lookBack);
    break;
  case CAMERA_IN_CAR:
    camera_InCar(r, lookBack);
    break;
  case CAMERA_CHASE_FAR:
  case CAMERA_CHASE_NEAR:
    if (lookBack)
    {
      // The rear chase runs with its own mode set, then the chosen one returns, so releasing the
      // button brings back the same view.
      const int8_t kept = r->cameraMode;
      r->cameraMode = CAMERA_REAR_CHASE;
      camera_RearChase(r, &focus);
      r->cameraMode = kept;
    }
    else
      camera_ModeChase(r, &focus);
    // Clipping moves only the visible position; the work position keeps its unclipped value for
    // the next frame.
    CopyWork(c);
    // No clipping while a respawn sequence is running.
    if (car.respawnSequence < 0)
      coll_CameraClip(&c.position, &focus);
    break;
  case CAMERA_WRECK:
    camera_ModeWreck(r, &focus, &r->displayOrientation);
    CopyWork(c);
    coll_CameraClip(&c.position, &r->position);
    break;
  case CAMERA_FINISH_ORBIT:
    camera_FinishOrbit(r, &focus);
    CopyWork(c);
    break;
  case CAMERA_TRACKSIDE:
    camera_ModeTrackside(2, r, &focus, &r->displayOrientation);
    CopyWork(c);
    break;
  case CAMERA_START_FLY_IN:
    camera_ModeIntro(2, r, &focus, &r->displayOrientation);
    CopyWork(c);
    break;
  case CAMERA_FIXED_CHASE:
    camera_FixedChase(r, &focus);
    CopyWork(c);
    break;
  case CAMERA_PATH_FOLLOW:
    camera_ModePath(2, r, &focus, &r->displayOrientation);
    CopyWork(c);
    break;
  case CAMERA_REAR_CHASE:
    camera_RearChase(r, &focus);
    CopyWork(c);
    coll_CameraClip(&c.position, &focus);
    break;
  default:
    break;
  }
}

void camera_MatrixFromDirection(const Vec3* d, Matrix33* m)
{
  Vec3 z;
  math_VecNormalizeTo(d, &z);
  Vec3 x{d->z, 0.0f, -d->x};
  // Looking straight up or down leaves no horizontal part to build x from, so the world x axis
  // stands in. The test uses the unscaled d, so a very short vector falls back too.
  if (math_VecLength(&x) <= 0.01f)
    x = {1.0f, 0.0f, 0.0f};
  else
    math_VecNormalize(&x);
  const Vec3 y{z.y * x.z - z.z * x.y, z.z * x.x - z.x * x.z, z.x * x.y - z.y * x.x};
  // Recomputed from y and z because the fallback x need not be at right angles to z. For d = (0,
  // 0, 1) the rows come out as the identity.
  x = {y.y * z.z - y.z * z.y, y.z * z.x - y.x * z.z, y.x * z.y - y.y * z.x};
  const Vec3 rows[3] = {x, y, z};
  for (int i = 0; i < 3; ++i)
  {
    m->at(i, 0) = rows[i].x;
    m->at(i, 1) = rows[i].y;
    m->at(i, 2) = rows[i].z;
  }
}

// An invalid view gives the origin here, whereas camera_GetViewCamera falls back to view 0.
void camera_GetViewPosition(int view, Vec3* out)
{
  *out = ValidView(view) ? g_cameras[view].position : Vec3{};
}

void camera_GetViewCamera(int view, CameraMatrix* out)
{
  if (!ValidView(view))
    view = 0;
  out->rotation = g_cameras[view].orientation;
  out->position = g_cameras[view].position;
}
