// gcamera.cpp -- the race cameras (see gcamera.h).
#include "cabinet/game/gcamera.h"

#include "cabinet/coin/coin.h"
#include "cabinet/engine/emath.h"
#include "cabinet/engine/enumber.h"
#include "cabinet/engine/eobj.h"
#include "cabinet/game/game.h"
#include "cabinet/game/gcheck.h"
#include "cabinet/game/glater.h"
#include "cabinet/game/gplace.h"
#include "cabinet/kernel/cab_exc.h"
#include "cabinet/libc/cab_math.h"

namespace game
{
// Each frame camera_step settles the mode, from DemoCut in a demo or the VIEW buttons in a race,
// places the eye and axes in g_camera for that mode and hands both to the engine. Modes that
// follow a moving or fixed target ease towards it and then turn to the car, so the position has to
// be final before the axes are built. The blends, holds and frame counts carried between frames
// live in g_camera, which camera_reset and camera_start prepare. The select rooms' camera keeps
// its own station and frame count and goes straight to the engine without touching g_camera.
Camera g_camera;
Camera g_demo_camera;
const float g_fov_list[FOV_COUNT] = {90, 75, 60, 45, 30, 10, 175, 150, 120, 110};

namespace
{
constexpr uint32_t DEBUG_WORLD_AXES = 0x20000 | 0x40000, DEBUG_FRONT = 0x100000;
constexpr uint32_t DEBUG_FOV = 0x200000;
constexpr int32_t LAMP_VIEW1 = 0x80, LAMP_VIEW2 = 0x40, LAMP_VIEW3 = 0x20;
constexpr int32_t CUT_MS = 3000, CUT_LONGER_MS = 2000;
constexpr int32_t SIDE_HOLD_MS = 5000, ZOOM_DELAY_MS = 1000, ORBIT_MS = 6000;
constexpr int FLY_FIRST = 30, FLY_SECOND = 10;

float Len(const float v[3])
{
  return float(libc::sqrt(double(v[0] * v[0] + v[1] * v[1] + v[2] * v[2])));
}

// The engine's cubic blend from a to b by t (0-1): flat at both ends.
void Blend(const float a[3], const float b[3], float t, float out[3])
{
  // The weight is t²(3 - 2t): t = 0.25 gives 0.156, t = 0.5 gives 0.5. Nothing clamps t, so
  // callers keep it within 0-1.
  const float s = t * t * (3 - 2 * t);
  for (int i = 0; i < 3; i++)
    out[i] = a[i] + (b[i] - a[i]) * s;
}

// v turned by the car's axes into the world.
void Turn(const float v[3], const float m[3][3], float out[3])
{
  // The rows of m are the car's right, up and forward axes, so v counts units along each. The
  // reverse, world to car, is a dot product with each row, as follow_place does.
  for (int i = 0; i < 3; i++)
    out[i] = v[0] * m[0][i] + v[1] * m[1][i] + v[2] * m[2][i];
}

// Leaves out y, the up axis. follow_place also uses it for the level length of an offset.
float HorizontalSpeed(const float v[3])
{
  return float(libc::sqrt(double(v[0] * v[0] + v[2] * v[2])));
}

// A road point `ahead` points on from the car's, `up` above the path.
void PathPoint(int32_t from, int32_t ahead, float up, float out[3], int32_t* index)
{
  const sim::Road& road = g_race_road;
  if (road.section_count == 0)
  {
    // A road without sections gives a point `up` above the origin, so callers still get a usable
    // target.
    out[0] = out[2] = 0;
    out[1] = up;
    *index = 0;
    return;
  }
  // An index outside the road starts from the path's first point instead of reading past the
  // sections.
  int32_t at = from < road.section_count && from >= 0 ? from : road.path_start;
  for (int32_t k = 0; k < ahead; k++)
    at = road_step(road, at, g_track.direction);
  road_point(road, at, out);
  out[1] += up;
  *index = at;
}

void Lamps(int32_t on)
{
  // The first call passes the complement of the other two views' bits: for view 1 (0x80) that is
  // ~0x60. The second passes the wanted lamp's own bit.
  lamp_set(~((LAMP_VIEW1 | LAMP_VIEW2 | LAMP_VIEW3) & ~on));
  lamp_set(on);
}

void View(int view, const CameraCar& car)
{
  Camera& c = g_camera;
  if (view == 1)
  {
    c.mode = CAM_INCAR;
    Lamps(LAMP_VIEW1);
  }
  else if (view == 2)
  {
    c.mode = CAM_BUMPER;
    // The bumper view filters its shake over frames, so values left from an earlier use would jolt
    // the first picture.
    c.shake[0] = c.shake[1] = c.shake_v = 0;
    Lamps(LAMP_VIEW2);
  }
  else
  {
    // In a demo already in one of the two demo follow modes, view 3 keeps that mode; otherwise it
    // means the chase.
    if (!(g_demo && (c.mode == CAM_DEMO_CHASE || c.mode == CAM_DEMO_FRONT)))
      c.mode = CAM_CHASE;
    Lamps(LAMP_VIEW3);
    for (int i = 0; i < 3; i++)
      c.pos[i] = car.pos[i];
    c.pos[1] += 1.0f;
    c.chase_d = 16;
    c.chase_h = 6;
  }
  c.last_view = uint8_t(view);
}

void DemoCut(const CameraCar& car, int32_t now)
{
  Camera& c = g_camera;
  if (now < c.next_cut_ms)
    return;
  c.next_cut_ms = now + CUT_MS;
  const int pick = int(eng::random_float(11.0f));
  int32_t index = 0;
  switch (pick)
  {
  case 1:
  case 2:
  case 3:
    View(pick, car);
    break;
  case 4:
    c.mode = CAM_ORBIT;
    c.next_cut_ms += CUT_LONGER_MS;
    break;
  case 5:
    camera_reset();
    View(3, car);
    c.mode = CAM_DEMO_CHASE;
    break;
  case 6:
    c.mode = CAM_PATH;
    PathPoint(car.road_point, 20, 10, c.fixed, &c.path_point);
    c.path_frames = 0;
    break;
  case 7:
    camera_reset();
    View(3, car);
    c.mode = CAM_DEMO_FRONT;
    break;
  default:
    // Every pick but 1 to 7 lands here, which makes the roadside the commonest cut. It stands 20
    // path points ahead of the car and is held 5000 ms, 3000 from above and 2000 more.
    c.mode = CAM_ROADSIDE;
    PathPoint(car.road_point, 20, 2 + eng::random_float(18.0f), c.fixed, &index);
    c.next_cut_ms += CUT_LONGER_MS;
    break;
  }
}

void Zoom(int32_t now)
{
  Camera& c = g_camera;
  const bool held = g_buttons.level & BTN_VIEW3;
  if (!held || !g_options.cheats)
  {
    c.zoom_held = false;
    return;
  }
  // The press time and starting distance are taken once per press. Taking them each frame would
  // feed the zoomed distance back into zoom_distance and keep the hold time at zero.
  if (!c.zoom_held)
  {
    c.zoom_held = true;
    c.zoom_press_ms = now;
    c.zoom_start = c.chase_d;
  }
  const int32_t for_ms = now - c.zoom_press_ms;
  if (for_ms <= ZOOM_DELAY_MS)
    return;
  c.chase_d = zoom_distance(for_ms, c.zoom_start);
  c.chase_h = c.chase_d - 10;
}

// The chase view: behind and above the car, leaning with it while it holds the road.
void Chase(const CameraCar& car, float dt)
{
  Camera& c = g_camera;
  constexpr float D = 16, H = 6;
  const float v = Len(car.velocity);
  // The distance grows with speed up to an eighth more at 100: the square root of 16² + 6² is
  // 17.1, which becomes 19.2.
  const float k = v > 100 ? 0.125f : v * 0.00125f;
  const float l = float(libc::sqrt(double(D * D + H * H))) * (1 + k);
  float grip = 0;
  int on = 0;
  for (float w : car.contact)
    if (w > 0)
    {
      grip += w;
      on++;
    }
  // Divides by all four wheels, not by those touching, so a lifted wheel lowers the grip. Contacts
  // of 1, 1, 0, 0 give 0.5, which is not above the limit, and from a speed of 20 b1 then falls.
  grip /= 4;
  // Both blends move by the frame's seconds and are clamped to 0-1, so a full change takes one
  // second at any frame rate. b1 leads from the direction of travel (0) to the car's own axes (1),
  // b2 from the world's up to the car's up.
  c.b1 += (v < 20 || grip > 0.5f) ? dt : -dt;
  c.b2 += on >= 3 ? dt : -dt;
  c.b1 = c.b1 < 0 ? 0 : c.b1 > 1 ? 1 : c.b1;
  c.b2 = c.b2 < 0 ? 0 : c.b2 > 1 ? 1 : c.b2;
  float up[3];
  for (int i = 0; i < 3; i++)
    up[i] = (i == 1 ? 1 - c.b2 : 0) + car.orient[1][i] * c.b2;
  eng::normalise_safe(up);
  float o1[3], o[3];
  for (int i = 0; i < 3; i++)
    o1[i] = -D * car.orient[2][i] + H * car.orient[1][i];
  if (c.b1 >= 1)
    for (int i = 0; i < 3; i++)
      o[i] = o1[i];
  else
  {
    float o2[3];
    // Below a speed of 1 the direction of travel means nothing and dividing by v could divide by
    // zero, so the car's axes serve for both ends of the blend.
    if (v < 1)
      for (int i = 0; i < 3; i++)
        o2[i] = o1[i];
    else
    {
      for (int i = 0; i < 3; i++)
        o2[i] = -D * car.velocity[i] / v + H * up[i];
      eng::normalise_safe(o2);
      for (float& x : o2)
        x *= l;
    }
    Blend(o2, o1, c.b1, o);
  }
  const float len = Len(o);
  if (len <= 0)
    return;
  float look[3];
  for (int i = 0; i < 3; i++)
  {
    // Blending two directions shortens the offset between them, so it is scaled back to length l
    // here.
    c.pos[i] = car.pos[i] + l * o[i] / len;
    look[i] = -o[i];
  }
  camera_basis(look, up, c.m);
}

// Looks from the camera at the car.
void LookAtCar(const CameraCar& car)
{
  Camera& c = g_camera;
  const float d[3] = {car.pos[0] - c.pos[0], car.pos[1] - c.pos[1], car.pos[2] - c.pos[2]};
  camera_basis(d, nullptr, c.m);
}

// Keeps a share of the old position each frame: 60% for a standing car, none at a closeness of 0.
// While reset_state is not negative the share is 0, so the camera jumps with the car instead of
// trailing across the map.
void Smooth(const CameraCar& car, const float target[3], float closeness)
{
  Camera& c = g_camera;
  const float s = car.reset_state < 0 ? 0.6f * closeness : 0;
  for (int i = 0; i < 3; i++)
    c.pos[i] = c.pos[i] * s + target[i] * (1 - s);
}

// Falls evenly with level speed: 1 standing, 0.5 at 40, 0 from 80 on.
float Closeness(const CameraCar& car)
{
  const float v = HorizontalSpeed(car.velocity);
  return v < 80 ? 1 - v / 80 : 0;
}
} // namespace

uint8_t camera_mode_used(uint8_t mode)
{
  return mode >= CAM_INCAR && mode <= CAM_DEMO_FRONT ? mode : uint8_t(CAM_CHASE);
}

void camera_basis(const float dir[3], const float* up, float m[3][3])
{
  float f[3] = {dir[0], dir[1], dir[2]};
  eng::normalise_safe(f);
  float r[3];
  if (up)
    eng::cross(up, f, r);
  else
  {
    // This is the cross product of (0, 1, 0) with f, written out.
    r[0] = f[2];
    r[1] = 0;
    r[2] = -f[0];
  }
  // Looking almost along the up vector leaves no usable right axis, so the world's x stands in.
  if (Len(r) <= 0.1f)
  {
    r[0] = 1;
    r[1] = r[2] = 0;
  }
  eng::normalise_safe(r);
  float u[3];
  eng::cross(f, r, u);
  eng::normalise_safe(u);
  eng::cross(u, f, r);
  for (int i = 0; i < 3; i++)
  {
    m[0][i] = r[i];
    m[1][i] = u[i];
    m[2][i] = f[i];
  }
}

float zoom_distance(int32_t held_ms, float start)
{
  // A 30-step count every 1800 ms, begun at the step matching the starting distance, so the zoom
  // sets off without a jump. The distance runs from 14 up to 43 and back: held 2800 ms from 16, v
  // is 32, one cycle with 2 left, giving 43 - 2 = 41.
  const int32_t v = int32_t(float(held_ms - ZOOM_DELAY_MS) * 30 / 1800 + (start - 14));
  const int32_t cycles = v / 30, r = v - 30 * cycles;
  return float(cycles % 2 == 0 ? 14 + r : 14 + 29 - r);
}

// Blends a placement fixed to the car's axes, used when slow, with one along its travel, used from
// 80 on. A negative d places the camera in front. d must not be 0, since the travel part divides
// by it. mode8 counts the speed as 0, which gives the fixed placement and a closeness of 1.
void follow_place(const CameraCar& car, float d, float h, bool mode8, bool use_motion2,
                  float out[3], float* closeness)
{
  Camera& c = g_camera;
  const bool world_axes = (g_debug.level & DEBUG_WORLD_AXES) == DEBUG_WORLD_AXES;
  float v = HorizontalSpeed(use_motion2 ? car.motion2 : car.velocity);
  if (mode8 || world_axes)
    v = 0;
  const float local_slow[3] = {0, h, -d};
  float slow[3];
  if (world_axes)
    for (int i = 0; i < 3; i++)
      slow[i] = local_slow[i];
  else
    Turn(local_slow, car.orient, slow);
  // A car on its roof would put the offset below it; the sign change keeps the camera above.
  if (slow[1] < 0)
    slow[1] = -slow[1];
  *closeness = world_axes ? 0 : v < 80 ? 1 - v / 80 : 0;
  // Besides choosing the slow placement, this keeps v away from zero for the division below.
  if (v <= 1)
  {
    for (int i = 0; i < 3; i++)
      out[i] = slow[i];
    return;
  }
  float vel[3];
  for (int i = 0; i < 3; i++)
    vel[i] = use_motion2 ? car.motion2[i] : car.velocity[i];
  if (d < 0)
    vel[1] = -vel[1];
  float local[3];
  for (int i = 0; i < 3; i++)
    local[i] = eng::dot(vel, car.orient[i]);
  // The camera keeps to one side unless the car has swung across lately.
  const int32_t now = game_clock();
  if (v < 20)
    c.side_hold_ms = -1;
  const float side = local[0];
  // A sideways speed that changes by more than 5 between frames lets the camera swing to either
  // side for SIDE_HOLD_MS. Otherwise the sideways part is made positive, so small slides do not
  // flip the camera across.
  if (side - c.last_side > 5 || c.last_side - side > 5)
    c.side_hold_ms = now;
  c.last_side = side;
  if (c.side_hold_ms >= 0 && now - c.side_hold_ms >= SIDE_HOLD_MS)
    c.side_hold_ms = -1;
  if (c.side_hold_ms < 0 && local[0] < 0)
    local[0] = -local[0];
  float travel[3];
  Turn(local, car.orient, travel);
  for (float& x : travel)
    x = -x * d / v;
  const float hl = HorizontalSpeed(travel);
  if (hl > 0.001f)
  {
    // Tilts the travel offset up by the slope h / d. Level travel with d = 16 and h = 6 stays 16
    // out and rises 6; with d = -16 the rise comes out as -6 and is turned to 6.
    const float nh = hl - travel[1] * h / d;
    const float ny = hl * h / d + travel[1];
    travel[0] *= nh / hl;
    travel[2] *= nh / hl;
    travel[1] = ny < 0 ? -ny : ny;
  }
  if (v >= 80)
    for (int i = 0; i < 3; i++)
      out[i] = travel[i];
  else
    Blend(slow, travel, (v - 1) / 79, out);
}

void camera_reset()
{
  Camera& c = g_camera;
  // The chosen field of view outlives the reset, so fov_step goes on from the same entry.
  const int32_t fov = c.fov_index;
  c = Camera{};
  c.fov_index = fov;
  c.mode = CAM_CHASE;
  c.last_view = 3;
  c.chase_d = g_demo ? 30 : 16;
  c.chase_h = g_demo ? 18 : 6;
  c.side_hold_ms = -1;
  c.last_ms = game_clock();
  c.next_cut_ms = c.last_ms;
  c.m[0][0] = c.m[1][1] = c.m[2][2] = 1;
}

void camera_default()
{
  // Only the engine's view changes; g_camera keeps its mode and position.
  const float origin[3] = {0, 0, 0};
  const float m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  eng::view_set_camera(origin, m, 1);
}

void camera_start(const CameraCar& car)
{
  camera_reset();
  Camera& c = g_camera;
  c.mode = CAM_FLYIN;
  int32_t index = 0;
  PathPoint(car.road_point, 4, 5, c.fixed, &index);
  for (int i = 0; i < 3; i++)
    c.pos[i] = c.fixed[i];
  c.fly_frame = 0;
  LookAtCar(car);
}

void camera_step(const CameraCar& car)
{
  Camera& c = g_camera;
  const int32_t now = game_clock();
  const float dt = float(now - c.last_ms) / 1000;
  c.last_ms = now;
  c.mode = camera_mode_used(c.mode);

  // The far view ignores the VIEW buttons. During the fly-in a press ends it, since View replaces
  // the mode.
  if (g_demo)
    DemoCut(car, now);
  else if (c.mode != CAM_FAR)
  {
    for (int view = 1; view <= 3; view++)
      if (g_buttons.edge & (BTN_VIEW1 << (view - 1)))
        View(view, car);
  }
  Zoom(now);
  if (g_debug.level & DEBUG_VIEW_HOLD && g_debug.edge & DEBUG_VIEW_NEXT)
    g_debug_car = next_car_in_place(g_debug_car);

  float off[3], target[3], closeness = 0;
  switch (c.mode)
  {
  case CAM_INCAR:
  {
    float h = (car.compression[0] + car.compression[1]) / 2 - 0.3f;
    // Only whole units of compression count, so small suspension movements leave the view still.
    // Compressions of 1.8 and 1.0 average 1.4, less 0.3 is 1.1, cut to 1: the eye sits 2.172 up.
    h = float(int32_t(h));
    if (h < 0)
      h = 0;
    const float local[3] = {0, h + 1.172f, 3.906f};
    Turn(local, car.orient, off);
    for (int i = 0; i < 3; i++)
      c.pos[i] = car.pos[i] + off[i];
    eng::mat_copy(car.orient, c.m);
    break;
  }
  case CAM_BUMPER:
  {
    for (int axis = 0; axis < 2; axis++)
    {
      float sum = 0;
      // Each accumulator is limited to ±100000 so that one hard hit cannot throw the view. Four at
      // the limit add up to 400000, which the filter approaches as a shake of 8.
      for (float f : car.force[axis])
        sum += f < -100000 ? -100000 : f > 100000 ? 100000 : f;
      c.shake[axis] = 0.85f * c.shake[axis] + 0.15f * sum * 0.00002f;
    }
    float lift = -0.003f * car.vertical_velocity;
    if (lift < -0.003f)
      lift = -0.003f;
    c.shake_v = 0.35f * c.shake_v + 0.65f * lift - 0.04f * car.road_shake;
    const float local[3] = {-c.shake[1], 3 + c.shake_v, -c.shake[0]};
    Turn(local, car.orient, off);
    // When the car is tipped over, the offset points down; shortening it keeps the eye close to
    // the car's own height.
    if (off[1] < 0)
      off[1] *= 0.3f;
    for (int i = 0; i < 3; i++)
      c.pos[i] = car.pos[i] + off[i];
    eng::mat_copy(car.orient, c.m);
    break;
  }
  case CAM_FAR:
    follow_place(car, 30, 8, false, true, off, &closeness);
    for (int i = 0; i < 3; i++)
      c.pos[i] = 0.87f * c.pos[i] + 0.13f * (car.pos[i] + off[i]);
    LookAtCar(car);
    break;
  case CAM_ORBIT:
  {
    // The angle comes from the clock, one turn in 6000 ms, so a cut to the orbit can start
    // anywhere on the circle.
    const float a = float(now % ORBIT_MS) / ORBIT_MS * 2 * 3.14159265f;
    target[0] = car.pos[0] + 30 * libc::sinf(a);
    target[1] = car.pos[1] + 20;
    target[2] = car.pos[2] + 30 * libc::cosf(a);
    Smooth(car, target, Closeness(car));
    LookAtCar(car);
    break;
  }
  case CAM_ROADSIDE:
    Smooth(car, c.fixed, Closeness(car));
    LookAtCar(car);
    break;
  case CAM_FLYIN:
  {
    // Two legs towards the chase position: above and beside it, then onto it.
    follow_place(car, c.chase_d, c.chase_h, false, false, off, &closeness);
    float chase[3];
    for (int i = 0; i < 3; i++)
      chase[i] = car.pos[i] + off[i];
    float leg[3];
    int left;
    if (c.fly_frame < FLY_FIRST)
    {
      for (int i = 0; i < 3; i++)
        leg[i] = chase[i] + 30 * car.orient[0][i] + (i == 1 ? 30 : 0);
      left = FLY_FIRST - c.fly_frame;
    }
    else
    {
      for (int i = 0; i < 3; i++)
        leg[i] = chase[i];
      left = FLY_FIRST + FLY_SECOND - c.fly_frame;
    }
    // Dividing what is left by the frames left spreads each leg evenly and still lands on a target
    // that moves with the car. On a leg's last frame `left` is 1 and the whole remainder is taken.
    for (int i = 0; i < 3; i++)
      target[i] = c.pos[i] + (leg[i] - c.pos[i]) / float(left);
    Smooth(car, target, Closeness(car));
    LookAtCar(car);
    if (++c.fly_frame >= FLY_FIRST + FLY_SECOND)
    {
      float pos[3];
      for (int i = 0; i < 3; i++)
        pos[i] = c.pos[i];
      camera_reset();
      for (int i = 0; i < 3; i++)
        c.pos[i] = pos[i];
    }
    break;
  }
  case CAM_DEMO_CHASE:
  case CAM_DEMO_FRONT:
  {
    const bool front = c.mode == CAM_DEMO_FRONT || (g_debug.level & DEBUG_FRONT);
    follow_place(car, front ? -c.chase_d : c.chase_d, c.chase_h, c.mode == CAM_DEMO_CHASE, false,
                 off, &closeness);
    for (int i = 0; i < 3; i++)
      target[i] = car.pos[i] + off[i];
    Smooth(car, target, closeness);
    LookAtCar(car);
    break;
  }
  case CAM_PATH:
    // The target moves one road point on every second frame, whatever the car's speed.
    if (++c.path_frames >= 2)
    {
      c.path_frames = 0;
      int32_t index = 0;
      PathPoint(c.path_point, 1, 10, c.fixed, &index);
      c.path_point = index;
    }
    Smooth(car, c.fixed, Closeness(car));
    LookAtCar(car);
    break;
  default:
    Chase(car, dt);
    break;
  }
  eng::view_set_camera(c.pos, c.m, 1);
  if (g_demo)
  {
    // The credit display reads it from its interrupt.
    const uint32_t level = CabIntLevelSet(CAB_LEVEL_OFF);
    // The copy takes many writes, so interrupts stay off around it; the display would otherwise
    // mix two frames' cameras. The former level is put back afterwards.
    g_demo_camera = c;
    CabIntLevelSet(level);
  }
  hud_markers_place();
}

namespace
{
struct Station
{
  float eye[3], look[3];
};
const Station STATIONS[3] = {
    {{14.14f, 9.14f, 17.46f}, {16.78f, 9.59f, 22.03f}},
    {{-37.87f, 16.5f, -22.15f}, {0.58f, -13.7f, 0.53f}},
    {{-16.36f, 10.92f, 14.93f}, {-37.8f, 1.86f, 24.07f}},
};
int32_t s_station = 0;
int32_t s_move_frames = -1; // frames into a move, -1 none
} // namespace

void select_camera_reset()
{
  s_station = 0;
  s_move_frames = -1;
}

void select_camera_step(bool move_request)
{
  // A request during a move is dropped, not queued.
  if (move_request && s_move_frames < 0)
    s_move_frames = 0;
  const Station& from = STATIONS[s_station];
  const Station& to = STATIONS[(s_station + 1) % 3];
  float t = 0;
  if (s_move_frames >= 0)
  {
    s_move_frames++;
    // Twenty frames of 0.05 make a move. The count rises first, so the frame of the request
    // already shows t = 0.05.
    t = 0.05f * float(s_move_frames);
  }
  float eye[3], dir[3];
  for (int i = 0; i < 3; i++)
  {
    eye[i] = from.eye[i] + (to.eye[i] - from.eye[i]) * t;
    const float look = from.look[i] + (to.look[i] - from.look[i]) * t;
    dir[i] = look - eye[i];
  }
  // This frame is already placed at t = 1, the next station's own view, so changing the station
  // now makes no jump. select_camera_station reports the new station only from here on.
  if (s_move_frames >= 20)
  {
    s_station = (s_station + 1) % 3;
    s_move_frames = -1;
  }
  float m[3][3];
  camera_basis(dir, nullptr, m);
  eng::view_set_camera(eye, m, 1);
}

int32_t select_camera_station()
{
  return s_station;
}

void fov_step()
{
  if (!(g_debug.edge & DEBUG_FOV))
    return;
  Camera& c = g_camera;
  // Wraps after the tenth entry; from entry 0 (90) the first press gives 75.
  c.fov_index = (c.fov_index + 1) % FOV_COUNT;
  eng::view_set_fov(0, g_fov_list[c.fov_index]);
}
} // namespace game
