// chasecam.cpp -- the cameras that follow a car from outside: the far and near chases, the rear
// and fixed chases and the wreck camera, over the look-at step and the chase offset they share.
#include <cmath>

#include "car/core/camera.h"
#include "car/core/clock.h"
#include "car/core/race.h"
#include "car/sim/cartype.h"
#include "car/sim/racer.h"

// Places a view's camera outside its car and leaves the result in the work position and
// orientation. The rear, fixed and wreck cameras take an offset from a shared step, ease the old
// position towards focus plus offset and aim back at the focus. That offset step also sets the
// smoothing weight the look-at step reads, so it has to run first. The main chase instead eases
// directions, not positions, and builds its own matrix. Smoothing state persists per view between
// calls, and a racer without a valid view moves no camera.
float g_camSmoothWeight[CAMERA_VIEWS], g_camSmoothFactor[CAMERA_VIEWS];
float g_camDirBlend[CAMERA_VIEWS], g_camUpBlend[CAMERA_VIEWS];
Vec3 g_camSmoothDir[CAMERA_VIEWS], g_camSmoothUp[CAMERA_VIEWS];

namespace
{
int View(const CarRacer* r)
{
  const int v = r->flow.view;
  return v >= 0 && v < CAMERA_VIEWS ? v : -1;
}

const CarState& Car(const CarRacer* r)
{
  // The racer's index in g_carRacers picks its car, so r must point into that array.
  return g_cars[r - g_carRacers];
}

Vec3 Row(const Matrix33& m, int i)
{
  return {m.at(i, 0), m.at(i, 1), m.at(i, 2)};
}

Vec3 Add(Vec3 a, Vec3 b)
{
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}

Vec3 Sub(Vec3 a, Vec3 b)
{
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}

Vec3 Scale(Vec3 a, float k)
{
  return {a.x * k, a.y * k, a.z * k};
}

Vec3 Cross(Vec3 a, Vec3 b)
{
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Clamp01(float x)
{
  return x < 0.0f ? 0.0f : x > 1.0f ? 1.0f : x;
}

// a + (b - a) k normalised, or the fallback when that is shorter than 0.1.
Vec3 Blend(Vec3 a, Vec3 b, float k, Vec3 fallback)
{
  Vec3 m = Add(a, Scale(Sub(b, a), k));
  const float l = math_VecLength(&m);
  // Opposite unit vectors cancel at k = 0.5; the fallback avoids dividing by that near-zero
  // length.
  return l < 0.1f ? fallback : Scale(m, 1.0f / l);
}

void Aim(Camera& c, const Vec3* focus)
{
  const Vec3 d = Sub(*focus, c.workPosition);
  camera_MatrixFromDirection(&d, &c.workOrientation);
}
} // namespace

void camera_LookAt(CarRacer* r, const Vec3* focus, const Matrix33* orientation, const Vec3* offset)
{
  const int v = View(r);
  if (v < 0)
    return;
  if (orientation)
    camera_PlaceBody(r, focus, orientation, true);
  float f = 0.0f;
  if (Car(r).respawnSequence < 0)
  {
    // f is the share of the old position that is kept. Longer frames mean fewer updates, so they
    // keep less: at weight 1 it is 0.6 for one or two frames, 0.45 for three and 0.3 for five.
    // During a respawn f stays 0 and the camera jumps to its target.
    f = 0.6f * g_camSmoothWeight[v];
    if (g_clockFrames == 3)
      f *= 0.75f;
    else if (g_clockFrames == 4)
      f *= 0.6f;
    else if (g_clockFrames == 5)
      f *= 0.5f;
  }
  g_camSmoothFactor[v] = f;
  Camera& c = g_cameras[v];
  const Vec3 target = Add(*focus, *offset);
  c.workPosition = {(1.0f - f) * target.x + f * c.workPosition.x,
                    (1.0f - f) * target.y + f * c.workPosition.y,
                    (1.0f - f) * target.z + f * c.workPosition.z};
  Aim(c, focus);
}

void camera_ChaseOffset(CarRacer* r, Vec3* out, float d, float h)
{
  const int v = View(r);
  const int8_t m = r->cameraMode;
  const Matrix33& M = r->orientation;
  const float s = m == CAMERA_FIXED_CHASE
                      ? 0.0f
                      : std::sqrt(r->velocity.x * r->velocity.x + r->velocity.z * r->velocity.z);
  Vec3 w{};
  if (s <= 100.0f)
  {
    const Vec3 a{0.0f, h, -d};
    if (m == CAMERA_FIXED_CHASE)
      w = a;
    else
      math_MatTMulVec(&a, &w, &M);
    // Keeps the camera above the focus when the car is on its roof.
    w.y = std::fabs(w.y);
  }
  Vec3 t = w;
  if (s > 1.0f)
  {
    if (m == CAMERA_WRECK)
    {
      // The forward speed goes onto the side axis, so a wreck is watched from beside the car.
      const Vec3 u{r->bodyVelocity.z, r->bodyVelocity.y, 0.0f};
      math_MatTMulVec(&u, &t, &M);
    }
    else
    {
      Vec3 vel = r->velocity;
      if (d < 0.0f)
        vel.y = -vel.y;
      Vec3 u;
      math_MatMulVec(&vel, &u, &M);
      // Reversing counts as driving forward, which keeps the camera from swinging round to the
      // other end of the car.
      u.z = std::fabs(u.z);
      math_MatTMulVec(&u, &t, &M);
    }
    t.x = -t.x;
    t.z = -t.z;
    t = Scale(t, d / s);
    // Turns the offset so that h stands at right angles to the line of travel, not straight up. On
    // level ground with d = -20 and h = 8, a is 0 and g is 20, so the height comes to -8 and fabs
    // makes it 8. d must not be 0 here.
    const float a = -t.y;
    const float g = std::sqrt(t.x * t.x + t.z * t.z);
    if (g > 0.001f)
    {
      const float k = (g - a * h / d) / g;
      t.x *= k;
      t.z *= k;
    }
    t.y = std::fabs(a + g * h / d);
    // Between speeds 1 and 100 the standing offset fades into the moving one; at 50.5 each counts
    // half.
    if (s < 100.0f)
      t = Add(w, Scale(Sub(t, w), (s - 1.0f) / 99.0f));
  }
  if (v >= 0)
  {
    if (m == CAMERA_FIXED_CHASE)
      g_camSmoothWeight[v] = 0.0f;
    else if (m == CAMERA_WRECK)
      g_camSmoothWeight[v] = 1.0f - s / 100.0f;
    else
      g_camSmoothWeight[v] = s < 100.0f ? 1.0f - 0.01f * s : 0.0f;
  }
  *out = t;
}

void camera_ModeChase(CarRacer* r, const Vec3* focus)
{
  const int v = View(r);
  if (v < 0)
    return;
  camera_PlaceBody(r, focus, &r->displayOrientation, true);
  float d = g_camChaseDistance[v], h = g_camChaseHeight[v];
  if (r->cameraMode == CAMERA_CHASE_NEAR)
  {
    d -= 6.0f;
    h -= 2.0f;
  }
  const float s = math_VecLength(&r->velocity);
  const float k = s <= 100.0f ? 0.0025f * s : 0.25f;
  // Taken before d is stretched, or the speed factor would count twice. With d = 20, h = 15 and
  // speed 100, L is 25 * 1.25 = 31.25 and d becomes 25; h stays, so the view flattens with speed.
  const float L = std::sqrt(d * d + h * h) * (1.0f + k);
  d *= 1.0f + k;
  float lag = 0.0f;
  // The share of last frame's directions that is kept: 0.8 at rest, 0.5 at speed 70, 0.2 from 140
  // on. A snap lasts for one call, but its directions are still stored for the next one to ease
  // from.
  if (!g_camSnap[v] && g_gameType != 6)
    lag = s < 140.0f ? 0.8f - 0.6f * s / 140.0f : 0.2f;
  g_camSnap[v] = 0;

  const float dt = g_frameSeconds;
  const bool grounded = g_camGroundedWheels[v] >= 3;
  const float comp = g_camGroundCompression[v];
  float& dirBlend = g_camDirBlend[v];
  // 0 follows the line of travel, 1 the car's own tail. Firm ground contact moves it to 1 within a
  // second, a slow car within a tenth; otherwise it drifts back to 0.
  if (grounded && comp > 0.5f)
    dirBlend += dt;
  else if (s < 30.0f)
    dirBlend += 10.0f * dt;
  else
    dirBlend -= dt;
  dirBlend = Clamp01(dirBlend);
  float& upBlend = g_camUpBlend[v];
  // 0 is world up, 1 the car's up. The middle branch joins its neighbours without a jump: the rate
  // is 1 per second at compression 0.5 and 10 at 1.5.
  if (!grounded)
    upBlend -= dt;
  else if (comp > 1.5f)
    upBlend += 10.0f * dt;
  else if (comp > 0.5f)
    upBlend += dt / (0.1f + 0.9f * (1.5f - comp));
  else
    upBlend += dt;
  upBlend = Clamp01(upBlend);

  const Matrix33& M = r->orientation;
  const Vec3 back = Scale(Row(M, 2), -1.0f);
  Vec3 travel = back;
  // Against the velocity is behind the car, except when it reverses on the ground: there the
  // velocity itself already points behind.
  if (dirBlend < 1.0f && s >= 1.0f)
    travel = Scale(r->velocity, (r->bodyVelocity.z < 0.0f && grounded ? 1.0f : -1.0f) / s);
  // Clamp01 yields exactly 0 or 1 at the ends, so these equality tests do hit.
  Vec3 dir = dirBlend == 0.0f   ? travel
             : dirBlend == 1.0f ? back
                                : Blend(travel, back, dirBlend, back);
  if (lag > 0.0f)
    dir = Blend(dir, g_camSmoothDir[v], lag, back);
  g_camSmoothDir[v] = dir;

  const Vec3 carUp = Row(M, 1), worldUp{0.0f, 1.0f, 0.0f};
  Vec3 up = upBlend == 0.0f   ? worldUp
            : upBlend == 1.0f ? carUp
                              : Blend(worldUp, carUp, upBlend, carUp);
  if (lag > 0.0f)
    up = Blend(up, g_camSmoothUp[v], lag, carUp);
  g_camSmoothUp[v] = up;

  const Vec3 o = Add(Scale(dir, d), Scale(up, h));
  Vec3 n;
  math_VecNormalizeTo(&o, &n);
  Camera& c = g_cameras[v];
  // The extra 4 units lie outside the viewing direction, so the camera looks past the focus 4
  // units above it.
  c.workPosition = Add(Add(*focus, Scale(n, L)), Scale(up, 4.0f));
  const Vec3 z = Scale(n, -1.0f);
  Vec3 x = Cross(up, z);
  const float lx = math_VecLength(&x);
  // Looking straight along up leaves no side axis, so a fixed one stands in.
  x = lx < 0.001f ? Vec3{1.0f, 0.0f, 0.0f} : Scale(x, 1.0f / lx);
  const Vec3 y = Cross(z, x);
  const Vec3 rows[3] = {x, y, z};
  for (int i = 0; i < 3; ++i)
  {
    c.workOrientation.at(i, 0) = rows[i].x;
    c.workOrientation.at(i, 1) = rows[i].y;
    c.workOrientation.at(i, 2) = rows[i].z;
  }
}

void camera_RearChase(CarRacer* r, const Vec3* focus)
{
  const int v = View(r);
  if (v < 0)
    return;
  camera_PlaceBody(r, focus, &r->displayOrientation, true);
  Vec3 offset;
  // The negative distance puts the camera ahead of the car, looking back at it.
  camera_ChaseOffset(r, &offset, -g_camChaseDistance[v], g_camChaseHeight[v]);
  camera_LookAt(r, focus, nullptr, &offset);
}

void camera_FixedChase(CarRacer* r, const Vec3* focus)
{
  const int v = View(r);
  if (v < 0)
    return;
  camera_PlaceBody(r, focus, &r->displayOrientation, true);
  Vec3 offset;
  // The racer's mode must be CAMERA_FIXED_CHASE: only that makes the offset ignore the car's
  // heading and speed and turns the lag off.
  camera_ChaseOffset(r, &offset, g_camChaseDistance[v], g_camChaseHeight[v]);
  camera_LookAt(r, focus, nullptr, &offset);
}

void camera_ModeWreck(CarRacer* r, const Vec3* focus, const Matrix33* orientation)
{
  const int v = View(r);
  if (v < 0)
    return;
  camera_PlaceBody(r, focus, orientation, false);
  g_camSmoothFactor[v] = 0.13f;
  Vec3 offset;
  camera_ChaseOffset(r, &offset, 30.0f, 16.0f);
  Camera& c = g_cameras[v];
  const Vec3 target = Add(*focus, offset);
  // Each call closes 13 percent of the gap, whatever the frame length: 100 units become 87, then
  // about 76.
  c.workPosition = Add(Scale(c.workPosition, 0.87f), Scale(target, 0.13f));
  Aim(c, focus);
}
