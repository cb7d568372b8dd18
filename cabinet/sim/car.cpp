// car.cpp -- the vehicle dynamics' tables, set-up and step.
#include "cabinet/sim/car.h"

#include "cabinet/libc/cab_math.h"
#include "cabinet/sim/carcoll.h"

namespace sim
{
Car g_cars[CAR_COUNT];
uint32_t g_debug_switches;

// Rows go with throttle, one per 14/128 of full travel, and columns with engine speed, one per
// map_step (1150 rpm). Negative cells are engine braking. torque_lookup also reads [0][0] as the
// idle torque and [0][11] as the torque on an engine turning backwards, so changing those two
// cells alters more than their own corner of the table.
const int16_t TORQUE_MAP[10][12] = {
    {75, -10, -30, -50, -70, -80, -80, -80, -80, -80, -80, -80},
    {75, 100, 1, -12, -29, -41, -49, -60, -71, -76, -78, -80},
    {75, 150, 32, 26, 12, -2, -18, -40, -62, -71, -76, -80},
    {75, 150, 63, 63, 53, 37, 13, -20, -53, -67, -73, -80},
    {75, 150, 94, 101, 94, 76, 44, 0, -44, -62, -71, -80},
    {75, 175, 126, 139, 136, 114, 76, 20, -36, -58, -69, -80},
    {75, 175, 157, 177, 177, 153, 107, 40, -27, -53, -67, -80},
    {75, 175, 188, 214, 218, 192, 138, 60, -18, -49, -64, -80},
    {75, 177, 219, 252, 259, 231, 169, 80, -9, -44, -62, -80},
    {75, 200, 250, 290, 300, 270, 200, 100, 0, -40, -60, -80},
};

// Read instead of TORQUE_MAP when both rear wheels are on SURF_LOOSE above speed 40. The peak is
// 150 against 300, and engine braking levels off near -40 instead of -80.
const int16_t TORQUE_MAP_LOOSE[10][12] = {
    {75, -10, -30, -30, -40, -40, -40, -40, -40, -40, -40, -40},
    {75, 100, 1, -12, -29, -41, -40, -40, -40, -40, -40, -40},
    {75, 150, 60, 26, 12, -2, -18, -40, -40, -40, -40, -40},
    {75, 150, 94, 63, 53, 37, 13, -10, -40, -40, -40, -40},
    {75, 150, 94, 101, 94, 76, 44, 0, -40, -40, -40, -40},
    {75, 150, 94, 101, 94, 76, 44, 0, -40, -40, -40, -40},
    {75, 150, 94, 101, 150, 76, 44, 0, -40, -40, -40, -40},
    {75, 150, 150, 150, 150, 76, 44, 0, -40, -40, -40, -40},
    {75, 150, 150, 150, 150, 76, 44, 0, -40, -40, -40, -40},
    {75, 150, 150, 150, 150, 76, 44, 0, -40, -40, -40, -40},
};

namespace
{
constexpr float RAD_TO_RPM = 9.549304f;
// Feet per second to miles per hour, 3600 / 5280, so lengths in this code are in feet.
constexpr float MPH = 0.6818182f;
constexpr float WHEELBASE_HALF = 3.925f;

constexpr Tire TireOf(float a, float mu)
{
  Tire t{};
  t.radius = 1.0f;
  t.lat_stiffness = 4080;
  t.lat_damping = 200;
  t.a = a;
  t.mu = mu;
  t.inv_inertia = 0.1f;
  return t;
}

// The four classes share everything set here except the three torque scales and the ratios of
// second to fourth gear. Spring, damper and anti-roll rates are negative because they give a force
// against the compression; Load and car_setup both rely on that sign.
constexpr CarClass ClassOf(const char* name, float s1, float s2, float s3, float g2, float g3,
                           float g4)
{
  CarClass c{};
  c.name = name;
  c.mass = 109.472f;
  c.inertia[0] = 1000, c.inertia[1] = 1527, c.inertia[2] = 1636;
  c.spring[0] = c.spring[1] = -3600, c.spring[2] = c.spring[3] = -4200;
  c.anti_roll[0] = c.anti_roll[1] = -1000;
  c.bump[0] = c.bump[1] = -880, c.bump[2] = c.bump[3] = -1100;
  c.rebound[0] = c.rebound[1] = -480, c.rebound[2] = c.rebound[3] = -550;
  c.steer_ratio = 16;
  c.feedback_strength = 4;
  c.feedback_limit[0] = 16, c.feedback_limit[1] = 32, c.feedback_limit[2] = 256;
  c.drag_coeff = 0.0087f;
  c.drag_const = 75;
  c.tire[0] = c.tire[1] = TireOf(16000, 2.6f);
  c.tire[2] = c.tire[3] = TireOf(32000, 2.8f);
  const float mounts[4][3] = {{WHEELBASE_HALF, 2.75f, 0.8f},
                              {WHEELBASE_HALF, -2.75f, 0.8f},
                              {-WHEELBASE_HALF, 2.75f, 0.75f},
                              {-WHEELBASE_HALF, -2.75f, 0.75f}};
  for (int w = 0; w < 4; w++)
    for (int i = 0; i < 3; i++)
      c.mount[w][i] = mounts[w][i];
  c.brake_balance = 1.0f;
  c.engine_inertia = 0.4f;
  c.final_drive = 3.3f;
  c.clutch_capacity = 600;
  c.unused = -1.95f;
  c.torque_scale[0] = s1, c.torque_scale[1] = s2, c.torque_scale[2] = s3;
  c.torque_scale2 = 1.3f;
  // Indexed by gear + 1: reverse at 0, neutral at 1, first at 2. The negative reverse ratio turns
  // the sign of both the transmission speed and the wheel torque.
  c.gear_ratio[0] = -3.1f, c.gear_ratio[1] = 0, c.gear_ratio[2] = 3.1f;
  c.gear_ratio[3] = g2, c.gear_ratio[4] = g3, c.gear_ratio[5] = g4;
  c.map[0] = TORQUE_MAP;
  c.map[1] = TORQUE_MAP_LOOSE;
  c.map_step = 1150;
  c.gears = 4;
  // Shift speeds are in radians per second: 662.352 is 6325 rpm and 429.351 is 4100 rpm.
  c.up_shift = 662.352f;
  c.down_shift = 429.351f;
  return c;
}

const CarClass s_classes[4] = {
    ClassOf("BEGINNER", 1.8f, 1.8f, 1.8f, 1.78f, 1.29f, 0.99f),
    ClassOf("ADVANCED", 1.803f, 1.806f, 1.825f, 1.78f, 1.28f, 0.98f),
    ClassOf("EXPERT", 1.805f, 1.812f, 1.85f, 1.77f, 1.27f, 0.97f),
    ClassOf("EXTREME", 1.81f, 1.85f, 1.9f, 1.75f, 1.25f, 0.95f),
};

float Clamp(float v, float lo, float hi)
{
  return v < lo ? lo : v > hi ? hi : v;
}

float Abs(float v)
{
  return v < 0 ? -v : v;
}

// Truncates toward zero like a cast, but saturates, because a C++ cast of an out-of-range float is
// undefined. 2147483520 is the largest float below 2^31. The negated test also catches NaN, which
// becomes 0.
int32_t TruncI(float x)
{
  if (!(x > -2147483520.0f))
    return x != x ? 0 : INT32_MIN;
  if (x >= 2147483520.0f)
    return INT32_MAX;
  return int32_t(x);
}

void Cross(const float a[3], const float b[3], float out[3])
{
  // Computed into locals first, so out may be the same array as a or b.
  const float x = a[1] * b[2] - a[2] * b[1], y = a[2] * b[0] - a[0] * b[2],
              z = a[0] * b[1] - a[1] * b[0];
  out[0] = x, out[1] = y, out[2] = z;
}

// The tire's cornering and longitudinal terms from a, mu and its static load.
void Derive(Tire& t)
{
  // The floor of 1 keeps the divisions by N finite for a wheel with no static load.
  const float N = t.static_load > 1 ? t.static_load : 1;
  // Load compares a with a_used and derives again when a has changed.
  t.a_used = t.a;
  t.mu_used = t.mu;
  t.slip_limit = 3 * t.mu * N / t.a;
  t.a_n = t.a / N;
  // The coefficients make the cubic in TireForces reach the friction limit without a jump: at slip
  // 3 * mu / a_n its three terms are 3 mu, -3 mu and mu, which sum to mu.
  t.b2 = t.a_n * t.a_n / (3 * t.mu);
  t.c3 = t.a_n * t.a_n * t.a_n / (27 * t.mu * t.mu);
  t.b2x2 = 2 * t.b2;
  t.c3x3 = 3 * t.c3;
  t.k = 2.08f / (t.mu / 2);
  t.k2 = t.k * t.k / 3.4f;
  t.k3 = t.k * t.k * t.k / 46.3f;
  t.constant = 18181.818f;
}

void OrientFromQuat(Car& car)
{
  quat_to_mat(car.quat, car.g.orient);
}

void QuatFromOrient(Car& car)
{
  mat_to_quat(car.g.orient, car.quat);
}

// Columns 0 and 2 normalised, column 1 = column 2 x column 0, column 0 again = 1 x 2.
void Orthonormalise(float m[3][3])
{
  float x[3] = {m[0][0], m[1][0], m[2][0]}, z[3] = {m[0][2], m[1][2], m[2][2]}, y[3];
  float* const both[2] = {x, z};
  for (float* v : both)
  {
    const float l2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    // A column too short to scale is left as it is, which avoids dividing by zero.
    if (l2 > 1e-10f)
    {
      const float inv = 1.0f / libc::sqrtf(l2);
      v[0] *= inv, v[1] *= inv, v[2] *= inv;
    }
  }
  Cross(z, x, y);
  const float l2 = y[0] * y[0] + y[1] * y[1] + y[2] * y[2];
  if (l2 > 1e-10f)
  {
    const float inv = 1.0f / libc::sqrtf(l2);
    y[0] *= inv, y[1] *= inv, y[2] *= inv;
  }
  // Column 2 is the one rebuilt here, from columns 0 and 1. Column 0 keeps its direction and any
  // skew between the axes ends up in column 2.
  Cross(x, y, z);
  for (int i = 0; i < 3; i++)
    m[i][0] = x[i], m[i][1] = y[i], m[i][2] = z[i];
}

// Fixed-point copy of the orientation with 16384 as 1.0. It has to be refreshed after every change
// of the matrix, as Integrate and car_init do.
void Orient16(Car& car)
{
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++)
      car.orient16[i][j] = int16_t(TruncI(car.g.orient[i][j] * 16384.0f));
}

// World positions of the wheel contacts and body corners, from pos and orient, so both must be up
// to date first. Body z points down, so subtracting carried moves the contact point up toward the
// body.
void Points(Car& car)
{
  for (int w = 0; w < 4; w++)
  {
    const float off[3] = {car.mount[w][0], car.mount[w][1],
                          car.mount[w][2] - car.g.wheel[w].carried};
    float world[3];
    ToWorld(car.g.orient, off, world);
    for (int i = 0; i < 3; i++)
      car.g.contact[w][i] = car.pos[i] + world[i];
    ToWorld(car.g.orient, car.g.corner_off[w], world);
    for (int i = 0; i < 3; i++)
      car.g.corner[w][i] = car.pos[i] + world[i];
  }
}

// Step 1: the controls.
void TakeControls(Car& car)
{
  const Controls& in = car.in;
  // Controls are scaled with 4096 as full travel. The lock is 540 / 16 = 33.75 degrees, or 0.589
  // radians, so a steer of 2048 turns the front wheels by about 0.295.
  car.steer = car.steer_lock * (float(in.steer) / 4096.0f);
  car.clutch = float(in.clutch) / 4096.0f;
  car.throttle = float(in.gas) / 4096.0f;
  float brake = float(in.brake) / 4096.0f;
  if (car.finished || car.stopping)
  {
    // Closes the gap to full braking at a rate of 2 per second, starting from car.brake of the
    // previous step, so car.brake must not be overwritten before this line. After half a second
    // 37% of the gap is left.
    brake = 1 - (1 - car.brake) * libc::expf(-2.0f * car.dt);
    car.throttle = 0;
    car.clutch = 1.0f;
  }
  // The exponential approach above would come ever closer to 1 without settling on it.
  if (brake > 0.99f)
    brake = 1.0f;
  car.brake = brake;
  // The automatic box keeps its own gear; the shifter's is taken over.
  car.automatic = in.automatic;
  // An out-of-range shifter value becomes neutral. This also keeps gear + 1 inside the six entries
  // of gear_ratio.
  if (!car.automatic)
    car.gear = in.gear < -1 || in.gear > 4 ? 0 : in.gear;
  if (car.demo)
  {
    car.gear = 0;
    car.throttle = car.brake = 1.0f;
  }
  car.crash_limit = 100.0f * float(in.crash_setting);
  // The minus sign and the signed brake_scale make the torque oppose the wheel's rotation in both
  // directions.
  for (int w = 0; w < 4; w++)
    car.brake_torque[w] =
        -car.max_brake[w] * car.brake * brake_scale(car.tire[w].spin * car.tire[w].radius);
}

// Step 2: the crash checks and the road feel.
void CrashChecks(Car& car)
{
  const float* v = car.g.velocity;
  // Written so that a value gone non-finite counts as beyond its limit.
  const float vsum = v[0] + v[1] + v[2];
  if (!(vsum >= -400 && vsum <= 400))
    car.crashed = true;
  // Low-pass weight with a time constant of 0.02 s. At a step of 0.0025 it is 0.125; from 0.01
  // upward it stays at one half.
  const float w = car.dt * 50 < 0.5f ? car.dt * 50 : 0.5f;
  car.crash_filter = (1 - w) * car.crash_filter + w * (car.force[0] + car.force[1] + car.force[2]);
  // True only for NaN, which would otherwise remain in the filter for good.
  if (car.crash_filter != car.crash_filter)
    car.crash_filter = 0;
  // A crash setting of 0 gives a limit of 0, which switches this check off.
  if (car.crash_limit > 0 &&
      (car.crash_filter > car.crash_limit || car.crash_filter < -car.crash_limit))
  {
    car.crashed = true;
    car.crash_filter = 0;
  }
  if (!(Abs(car.g.angular[2]) <= 10))
    car.crashed = true;
  bool airborne = false;
  for (int i = 0; i < 4; i++)
    airborne |= car.g.wheel[i].surface == SURF_NO_CONTACT;
  const float zaxis[3] = {car.g.orient[0][2], car.g.orient[1][2], car.g.orient[2][2]};
  const float(*gf)[3] = car.g.wheel[0].ground;
  // Cosine between the car's z axis and the ground normal under wheel 0. Below -0.7071 the car is
  // tilted by more than 135 degrees, and it counts as overturned only when no wheel reports
  // SURF_NO_CONTACT.
  const float up = zaxis[0] * gf[0][2] + zaxis[1] * gf[1][2] + zaxis[2] * gf[2][2];
  if (up < -0.7071f && !airborne)
  {
    car.crashed = true;
    car.crash_level = 3;
  }
  const float(*cf)[3] = car.g.corner_force;
  // Corners 0 and 3, and 1 and 2, are diagonal pairs. Force on both ends of a diagonal raises the
  // level by one per step up to 2, but ends in a crash only below speed 100.
  if ((cf[0][2] != 0 && cf[3][2] != 0) || (cf[1][2] != 0 && cf[2][2] != 0))
  {
    if (car.crash_level < 2)
      car.crash_level++;
    if (car.speed < 100)
      car.crashed = true;
  }
  if (car.human)
  {
    static const int16_t feel[16] = {0,   64, 448, 0,   192, 128, 0,   64,
                                     320, 0,  384, 448, 256, 192, 320, 0};
    int level = 0, pattern = 0;
    // A wheel sets its bit only when it raises the level, so the order of the wheels matters.
    // Carried values 1.4 then 1.0 give level 2 with pattern 1, which reads 64; 1.0 then 1.4 give
    // level 2 with pattern 3, which reads 0.
    for (int i = 0; i < 4; i++)
    {
      const float c = car.g.wheel[i].carried;
      if (c > 1.8f && level < 3)
        level = 3, pattern |= 1 << i;
      else if (c > 1.3f && level < 2)
        level = 2, pattern |= 1 << i;
      else if (c > 0.9f && level == 0)
        level = 1, pattern |= 1 << i;
    }
    car.road_level = level;
    car.road_feel = feel[pattern];
  }
}

// Step 3: the gearbox, the engine and the clutch.
void Drivetrain(Car& car)
{
  const CarClass& cc = car_class(car.class_index);
  const float wheel_speed = (car.tire[2].spin + car.tire[3].spin) * 0.5f;
  if (car.automatic)
  {
    // Shift points drop to three quarters with the throttle closed, so the up-shift moves from
    // 6325 to about 4744 rpm.
    const float scale = (car.throttle + 3) / 4;
    const float up = cc.up_shift * scale, down = cc.down_shift * scale;
    // At least one second between shifts, which keeps the box from hunting. car_setup sets
    // last_shift to -1000 so that the first shift need not wait.
    const bool may = car.time - car.last_shift >= 1.0f;
    if (car.gear == 0)
    {
      // From neutral, takes the lowest gear that keeps the engine below the up-shift speed at the
      // present wheel speed, or top gear if none does. A standing car gets first.
      car.gear = cc.gears;
      for (int g = 1; g <= cc.gears; g++)
        if (wheel_speed * cc.gear_ratio[g + 1] * cc.final_drive < up)
        {
          car.gear = g;
          break;
        }
      car.last_shift = car.time;
    }
    else if (may && car.gear > 0 && car.gear < cc.gears && car.engine_speed >= up)
    {
      car.gear++;
      car.last_shift = car.time;
    }
    else if (may && car.gear > 1 && car.engine_speed < down)
    {
      car.gear--;
      car.last_shift = car.time;
    }
  }
  car.ratio = cc.gear_ratio[car.gear + 1] * cc.final_drive;
  float torque;
  if (car.g.wheel[2].surface == SURF_LOOSE && car.g.wheel[3].surface == SURF_LOOSE &&
      car.speed > 40)
    torque =
        float(torque_lookup(car, cc.map[1], car.engine_speed, car.throttle)) * cc.torque_scale2;
  else
    torque = float(torque_lookup(car, cc.map[0], car.engine_speed, car.throttle)) *
             cc.torque_scale[car.gear <= 1   ? 0
                             : car.gear == 2 ? 1
                                             : 2];
  if (car.automatic && car.gear != cc.gears)
    torque *= 0.925f;
  car.engine_torque = torque;
  // The speed the engine would have with a locked clutch.
  const float trans = wheel_speed * car.ratio;
  float capacity;
  if (car.automatic)
  {
    // An engine more than 100 rpm (10.47 rad/s) below the transmission gets the full clutch, which
    // gives engine braking.
    if (car.engine_speed < trans - 10.471967f)
      capacity = cc.clutch_capacity;
    else
    {
      // Acts like a slipping start clutch: with the car at rest it is open below 1500 rpm, holds
      // half its capacity (300) at 2250 and all of it from 3000. Subtracting a quarter of the
      // transmission speed makes it bite later as the wheels turn faster.
      const float x = car.engine_speed - 0.25f * trans;
      capacity = x < 157.0795f  ? 0
                 : x < 314.159f ? (x - 157.0795f) * 0.006366203f * cc.clutch_capacity
                                : cc.clutch_capacity;
    }
  }
  else
    capacity = car.clutch < 0      ? cc.clutch_capacity
               : car.clutch > 0.8f ? 0
                                   : (0.8f - car.clutch) * 1.25f * cc.clutch_capacity;
  const float inv_inertia = 1.0f / cc.engine_inertia;
  // Without a path to the wheels, only the engine's own torque changes its speed.
  if (car.gear == 0 || car.ratio == 0)
  {
    car.clutch_torque = 0;
    car.engine_speed += torque * inv_inertia * car.dt;
  }
  else
  {
    // The torque that brings the engine to the transmission's speed in this step: within the
    // capacity the clutch holds.
    const float lock = torque - (trans - car.engine_speed) * cc.engine_inertia * car.inv_dt;
    if (lock <= capacity && lock >= -capacity)
    {
      car.clutch_torque = lock;
      car.engine_speed = trans;
    }
    else
    {
      car.clutch_torque = lock > 0 ? capacity : -capacity;
      car.engine_speed += (torque - car.clutch_torque) * car.dt * inv_inertia;
    }
  }
  const float drive = car.clutch_torque * car.ratio;
  // Brake torque is assigned first because the drive torque below is added to it.
  for (int w = 0; w < 4; w++)
    car.tire[w].torque = car.brake_torque[w];
  const float l2 = car.wheel_force[2][2], l3 = car.wheel_force[3][2];
  // Vertical wheel forces are negative under load. The limit of -500 also keeps the divisor away
  // from zero. Loads of -600 and -200 share the drive as 3/4 and 1/4, and a wheel without load
  // gets nothing.
  if (cc.split_by_load && l2 + l3 <= -500)
  {
    if (l2 >= 0)
      car.tire[3].torque += drive;
    else if (l3 >= 0)
      car.tire[2].torque += drive;
    else
    {
      car.tire[2].torque += drive * l2 / (l2 + l3);
      car.tire[3].torque += drive * l3 / (l2 + l3);
    }
  }
  else
  {
    car.tire[2].torque += drive * 0.5f;
    car.tire[3].torque += drive * 0.5f;
  }
}

// Step 4b: the wheel frame in 16-bit values and the mount point's velocity in it.
void WheelFrame(Car& car, int w)
{
  int16_t m[3][3] = {{16384, 0, 0}, {0, 16384, 0}, {0, 0, 16384}};
  if (w < 2)
  {
    // The angle goes through 65536 units per turn (10430.378 per radian), where the cast to 16
    // bits wraps it into half a turn either way. Only the front wheels steer.
    const int32_t units = TruncI(car.steer * 10430.378f);
    const float angle = float(int16_t(units)) * (6.2831853f / 65536.0f);
    const int16_t s = int16_t(TruncI(16384.0f * libc::sinf(angle)));
    const int16_t c = int16_t(TruncI(16384.0f * libc::cosf(angle)));
    m[0][0] = c, m[0][1] = int16_t(-s), m[1][0] = s, m[1][1] = c;
  }
  // The ground normal in the body frame, in the x-z plane.
  const int16_t(*g16)[3] = car.g.wheel[w].ground16;
  const float nw[3] = {float(g16[0][2]), float(g16[1][2]), float(g16[2][2])};
  float nb[3];
  ToBody(car.g.orient, nw, nb);
  // The sideways part of the normal is left out, so the frame pitches with the slope but does not
  // roll with it. On level ground under a level car s is 0 and k is 16384, and the matrix stays as
  // it was.
  float len = libc::sqrtf(nb[0] * nb[0] + nb[2] * nb[2]);
  if (len < 0.0001f)
    len = 0.0001f;
  const float s = nb[0] * 16384.0f / len, k = nb[2] * 16384.0f / len;
  for (int r = 0; r < 3; r++)
  {
    const float a = float(m[r][0]), b = float(m[r][2]);
    m[r][0] = int16_t(TruncI((a * k - b * s) / 16384.0f));
    m[r][2] = int16_t(TruncI((b * k + a * s) / 16384.0f));
  }
  float(*f)[3] = car.wheel_frame[w];
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++)
    {
      car.wheel_frame16[w][i][j] = m[i][j];
      f[i][j] = float(m[i][j]) / 16384.0f;
    }
  float v[3];
  // Velocity of the mount point in body axes: the car's own plus angular velocity cross arm. The
  // frame then resolves it into rolling, side and vertical speed.
  Cross(car.g.angular, car.mount[w], v);
  for (int i = 0; i < 3; i++)
    v[i] += car.g.velocity[i];
  ToBody(f, v, car.wheel_vel[w]);
}

// Step 4c: the wheel's load; the vertical force is its negative.
float Load(Car& car, int w)
{
  Tire& t = car.tire[w];
  if (t.a != t.a_used)
    Derive(t);
  const float c = car.g.wheel[w].compression;
  // Written this way so that a NaN compression also gives no load.
  if (!(c > 0))
    return 0;
  const CarClass& cc = car_class(car.class_index);
  // Flipping the low bit pairs 0 with 1 and 2 with 3; the shift gives axle 0 or 1.
  const int other = w ^ 1, axle = w >> 1;
  const float co = car.g.wheel[other].compression;
  // The more compressed wheel gains load and its partner loses it. In front, compressions of 0.3
  // and 0.1 with no vertical speed give 1080 from the spring plus 200 from the bar, 1280 in all.
  const float r = co > 0 ? (c - co) * cc.anti_roll[axle] : 0;
  const float v = car.wheel_vel[w][2];
  const float d = v > 0 ? cc.bump[w] : cc.rebound[w];
  const float L = -(c * cc.spring[w] + r + d * v);
  // A suspension can push the wheel down but the ground cannot pull it, so a negative load becomes
  // 0.
  return L < 0 ? 0 : L;
}

// Step 4d: the tire's forces in the wheel frame from its speeds and load.
void TireForces(Car& car, int w, float load)
{
  Tire& t = car.tire[w];
  // Grip stops growing once the load passes the car's whole weight, although the full load still
  // pushes the body up below.
  const float N = load < car.g.weight ? load : car.g.weight;
  const float vx = car.wheel_vel[w][0], vy = car.wheel_vel[w][1];
  // Lateral: the cubic of the slip inside its limit, the friction beyond; the slip relaxes
  // toward its new value over the step.
  float fy = 0;
  if (N > 0)
  {
    // The floor of 5 keeps the slip finite when the car is nearly at rest.
    const float ax = Abs(vx) > 5 ? Abs(vx) : 5;
    const float slip = vy / ax;
    if (car.dt < 0.5f)
    {
      // Share of the gap closed in this step; at speed 100 and a step of 0.0025 it is 0.2625. The
      // cap at 1 stops the deflection from overshooting.
      float f = (ax + 5) * car.dt;
      if (f > 1)
        f = 1;
      t.deflection += (slip - t.deflection) * f;
    }
    const float s = t.deflection;
    const float limit = 3 * t.mu / t.a_n;
    if (s > limit || s < -limit)
      fy = s > 0 ? -t.mu * N : t.mu * N;
    else
      fy = -(t.a_n * s - t.b2 * s * Abs(s) + t.c3 * s * s * s) * N;
  }
  else
    t.deflection = 0;
  // Longitudinal: rolling with grip while the torque stays inside the friction left by the
  // lateral force; beyond it the wheel spins or slides at the friction limit.
  const float limit2 = t.mu * N * t.mu * N - fy * fy;
  const float fmax = limit2 > 0 ? libc::sqrtf(limit2) : 0;
  const float roll = vx / t.radius;
  float fx;
  if (N <= 0)
  {
    t.state = TIRE_AIR;
    t.spin += t.torque * t.inv_inertia * car.dt;
    fx = 0;
  }
  else
  {
    const float grip = t.torque / t.radius;
    const bool slipping = t.state == TIRE_SPIN || t.state == TIRE_SLIDE;
    // While gripping, the wheel turns at road speed and passes its torque straight to the ground.
    if (!slipping && grip <= fmax && grip >= -fmax)
    {
      t.state = TIRE_GRIP;
      t.spin = roll;
      fx = grip;
    }
    else
    {
      const float rel = t.spin - roll;
      // A wheel faster than the road pushes the car forward and a slower one holds it back. At
      // equal speed the torque decides the sign.
      fx = rel > 0 ? fmax : rel < 0 ? -fmax : (grip > 0 ? fmax : -fmax);
      t.state = fx > 0 ? TIRE_SPIN : TIRE_SLIDE;
      const float next = t.spin + (t.torque - fx * t.radius) * t.inv_inertia * car.dt;
      // Back to rolling when the spin comes back through the road's speed.
      if ((next - roll) * rel <= 0)
      {
        t.spin = roll;
        t.state = TIRE_GRIP;
        fx = grip < -fmax ? -fmax : grip > fmax ? fmax : grip;
      }
      else
        t.spin = next;
    }
  }
  t.fx = fx;
  t.fy = fy;
  const float fw[3] = {fx, fy, -load};
  // The matrix here is the wheel frame, so the result is in body axes, not world axes. Forces and
  // Drivetrain read wheel_force as such.
  ToWorld(car.wheel_frame[w], fw, car.wheel_force[w]);
}

// Sums forces and moments in body axes and advances velocity and angular velocity. Position and
// orientation are left to Integrate, which must follow.
void Forces(Car& car)
{
  const CarClass& cc = car_class(car.class_index);
  if (cc.rear_mean)
  {
    const float mean = (car.wheel_force[2][0] + car.wheel_force[3][0]) * 0.5f;
    car.wheel_force[2][0] = car.wheel_force[3][0] = mean;
  }
  const float vx = car.g.velocity[0];
  float drag[3] = {0, 0, 0};
  // Constant part plus a part with the square of the speed, against the direction of travel.
  // Forward at 100 this is -(75 + 30 + 87) = -192.
  drag[0] = vx > 0 ? -(car.drag_const + 30 + car.drag_coeff * vx * vx)
                   : car.drag_const - 30 + car.drag_coeff * vx * vx;
  if (car.g.wheel[2].surface == SURF_LOOSE && car.g.wheel[3].surface == SURF_LOOSE)
    drag[0] += -10 * vx;
  // In mode 2 a constant pull of 1500 against the motion replaces the drag. The speed test keeps
  // the division well defined.
  if (car.in.mode == 2 && car.speed > 1)
    for (int i = 0; i < 3; i++)
      drag[i] = -1500 * car.g.velocity[i] / car.speed;
  float F[3], M[3] = {0, 0, 0};
  ToBody(car.g.orient, car.gravity_world, car.gravity_body);
  for (int i = 0; i < 3; i++)
  {
    F[i] = car.gravity_body[i] + drag[i] + car.g.collision_force[i];
    for (int w = 0; w < 4; w++)
      F[i] += car.wheel_force[w][i] + car.g.corner_force[w][i];
  }
  for (int w = 0; w < 4; w++)
  {
    // Wheel forces act at the compressed wheel height, corner forces at height 0 of the body.
    const float arm[3] = {car.mount[w][0], car.mount[w][1],
                          car.mount[w][2] - car.g.wheel[w].compression};
    float m[3];
    Cross(arm, car.wheel_force[w], m);
    const float carm[3] = {car.mount[w][0], car.mount[w][1], 0};
    float n[3];
    Cross(carm, car.g.corner_force[w], n);
    for (int i = 0; i < 3; i++)
      M[i] += m[i] + n[i];
  }
  // The yaw assist.
  const float vy = car.g.velocity[1], wz = car.g.angular[2];
  // An upright car creeping backward with a front corner pushed back gets a strong turn to the
  // steered side.
  if (car.speed < 5 && vx < 0 && car.g.orient[2][2] > 0 &&
      (car.g.corner_force[0][0] < 0 || car.g.corner_force[1][0] < 0))
    M[2] += car.steer > 0 ? 90000.0f : -90000.0f;
  else if (car.driven_here)
    M[2] += wz * vy < 0 ? 100 * vy : 0;
  else if (wz * vy < 0 && car.speed >= 0.1f)
  {
    static const float K[4] = {1200, 600, 100, 0};
    // r is 0 when moving straight ahead, 1 when sliding sideways and 2 when going backward. The
    // throttle blends from r to the fourth power up to r: for r = 0.5, from 0.0625 to 0.5. The
    // factor falls with the class, down to none for EXTREME.
    const float r = 1 - vx / car.speed, r4 = r * r * r * r;
    const float mag = (r4 + (r - r4) * car.throttle) * car.speed * K[car.class_index & 3];
    M[2] += vy > 0 ? mag : -mag;
  }
  for (int i = 0; i < 3; i++)
  {
    car.force[i] = F[i];
    car.moment[i] = M[i];
    car.accel[i] = F[i] * car.inv_mass;
    car.g.velocity[i] += car.accel[i] * car.dt;
  }
  float speed =
      libc::sqrtf(car.g.velocity[0] * car.g.velocity[0] + car.g.velocity[1] * car.g.velocity[1] +
                  car.g.velocity[2] * car.g.velocity[2]);
  // All three components shrink together, so the limit of 1000 keeps the direction.
  if (speed > 1000)
  {
    const float k = 1000 / speed;
    for (float& v : car.g.velocity)
      v *= k;
    speed = 1000;
  }
  car.speed = speed;
  for (int i = 0; i < 3; i++)
    car.g.angular[i] += M[i] * car.inv_inertia[i] * car.dt;
}

// Step 7: position, orientation, contact and corner points.
void Integrate(Car& car)
{
  float vw[3];
  // Taken with the old orientation, before the turn below. The same world velocity is brought back
  // into the turned axes afterwards, which accounts for the body axes rotating under it.
  ToWorld(car.g.orient, car.g.velocity, vw);
  const float step[3] = {vw[0] * car.dt, vw[1] * car.dt, vw[2] * car.dt};
  integrate_position(car, step);
  // The orientation turned by the angular velocity in the body's axes.
  const float* w = car.g.angular;
  const float ax = w[0] * car.dt, ay = w[1] * car.dt, az = w[2] * car.dt;
  // First-order rotation, multiplied from the right because the angular velocity is in body axes.
  // It is not an exact rotation, so the product has to be orthonormalised or it would drift from
  // step to step.
  const float r[3][3] = {{1, -az, ay}, {az, 1, -ax}, {-ay, ax, 1}};
  float m[3][3];
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++)
      m[i][j] = car.g.orient[i][0] * r[0][j] + car.g.orient[i][1] * r[1][j] +
                car.g.orient[i][2] * r[2][j];
  Orthonormalise(m);
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++)
      car.g.orient[i][j] = m[i][j];
  ToBody(car.g.orient, vw, car.g.velocity);
  Orient16(car);
  QuatFromOrient(car);
  Points(car);
  car.time += car.dt;
}

// Step 8: the three values for the wheel's motor.
void Feedback(Car& car)
{
  const CarClass& cc = car_class(car.class_index);
  const float fz = car.wheel_force[0][2] + car.wheel_force[1][2];
  // Nothing on the front wheels to feel, so only a light centring remains. This also covers
  // car_init's state before any wheel has carried load.
  if (fz == 0)
  {
    car.feedback_torque = car.feedback_friction = 0;
    car.feedback_centring = 32;
    return;
  }
  const float fy = car.wheel_force[0][1] + car.wheel_force[1][1];
  const float fx = car.wheel_force[0][0] + car.wheel_force[1][0];
  int32_t torque = TruncI(car.feedback_gain * (fy - car.steer * fx));
  if (car.crashed || car.time < 0.5f)
  {
    // After a crash and in the first half second the torque is held to 4096 and then cut to 30%,
    // at most 1228.
    torque = torque < -4096 ? -4096 : torque > 4096 ? 4096 : torque;
    torque = TruncI(float(torque) * 0.3f);
  }
  car.feedback_torque = int16_t(torque < -32768 ? -32768 : torque > 32767 ? 32767 : torque);
  const int32_t n = TruncI(Abs(car.g.velocity[0]));
  const int32_t friction = cc.feedback_limit[0];
  // Friction rises in proportion to speed up to 88 ft/s, which is 60 mph: a limit of 16 gives 8 at
  // 44.
  car.feedback_friction = int16_t(n < 88 ? n * friction / 88 : friction);
  int32_t m = TruncI(2.5f * (car.tire[0].spin + car.tire[1].spin));
  m = m < 0 ? -m : m;
  const int32_t rest = cc.feedback_limit[2], moving = cc.feedback_limit[1];
  // Centring eases from 256 at rest to 32 once m reaches 100; at 50 it is 256 - 224 * 50 / 100 =
  // 144.
  car.feedback_centring = int16_t(m < 100 ? rest - (rest - moving) * m / 100 : moving);
}

void Outputs(Car& car)
{
  // Taken from the rear wheels, not the body, so wheelspin shows on the speedometer.
  car.mph =
      (car.tire[2].spin * car.tire[2].radius + car.tire[3].spin * car.tire[3].radius) * 0.5f * MPH;
  car.rpm = car.engine_speed * RAD_TO_RPM * 0.9f;
  // launch goes from 0 to 1 when a manual car is given throttle with the engine below 600 rpm, and
  // to 3 once that ends. At 3, which car_setup also sets, it does not trigger again.
  const bool launch = !car.automatic && car.throttle > 0.5f && Abs(car.rpm) < 600;
  if (launch && car.launch == 0)
    car.launch = 1;
  else if (!launch && car.launch != 0)
    car.launch = 3;
  // Gravity is already in accel, so a car at rest on its springs reads 0, not 1. The sign makes an
  // upward push positive.
  const float g = -car.accel[2] / GRAVITY;
  if (g > car.g_max)
    car.g_max = g;
  if (g < car.g_min)
    car.g_min = g;
}
} // namespace

// out must not be the same array as v, since each component reads all of v.
void ToWorld(const float m[3][3], const float v[3], float out[3])
{
  for (int i = 0; i < 3; i++)
    out[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
}

// Multiplies by the transpose, which undoes ToWorld only while m is a pure rotation. The same
// aliasing rule holds.
void ToBody(const float m[3][3], const float w[3], float out[3])
{
  for (int j = 0; j < 3; j++)
    out[j] = w[0] * m[0][j] + w[1] * m[1][j] + w[2] * m[2][j];
}

// Takes q as w, x, y, z and expects unit length; it does not normalise.
void quat_to_mat(const float q[4], float m[3][3])
{
  const float w = q[0], x = q[1], y = q[2], z = q[3];
  m[0][0] = 1 - 2 * (y * y + z * z), m[0][1] = 2 * (x * y - w * z), m[0][2] = 2 * (x * z + w * y);
  m[1][0] = 2 * (x * y + w * z), m[1][1] = 1 - 2 * (x * x + z * z), m[1][2] = 2 * (y * z - w * x);
  m[2][0] = 2 * (x * z - w * y), m[2][1] = 2 * (y * z + w * x), m[2][2] = 1 - 2 * (x * x + y * y);
}

// By the largest of the four squares, so a half turn is as exact as a small one.
void mat_to_quat(const float m[3][3], float q[4])
{
  const float tr = m[0][0] + m[1][1] + m[2][2];
  // In each branch s is four times the largest component, so the divisions stay well away from
  // zero. For the identity the trace is 3, s is 4 and q comes out as 1, 0, 0, 0.
  if (tr > 0)
  {
    const float s = libc::sqrtf(tr + 1) * 2;
    q[0] = 0.25f * s, q[1] = (m[2][1] - m[1][2]) / s, q[2] = (m[0][2] - m[2][0]) / s,
    q[3] = (m[1][0] - m[0][1]) / s;
  }
  else if (m[0][0] > m[1][1] && m[0][0] > m[2][2])
  {
    const float s = libc::sqrtf(1 + m[0][0] - m[1][1] - m[2][2]) * 2;
    q[0] = (m[2][1] - m[1][2]) / s, q[1] = 0.25f * s, q[2] = (m[0][1] + m[1][0]) / s,
    q[3] = (m[0][2] + m[2][0]) / s;
  }
  else if (m[1][1] > m[2][2])
  {
    const float s = libc::sqrtf(1 + m[1][1] - m[0][0] - m[2][2]) * 2;
    q[0] = (m[0][2] - m[2][0]) / s, q[1] = (m[0][1] + m[1][0]) / s, q[2] = 0.25f * s,
    q[3] = (m[1][2] + m[2][1]) / s;
  }
  else
  {
    const float s = libc::sqrtf(1 + m[2][2] - m[0][0] - m[1][1]) * 2;
    q[0] = (m[1][0] - m[0][1]) / s, q[1] = (m[0][2] + m[2][0]) / s, q[2] = (m[1][2] + m[2][1]) / s,
    q[3] = 0.25f * s;
  }
}

const CarClass& car_class(int index)
{
  // Accepts every index: negatives give the first class and larger ones wrap, so 5 gives class 1.
  return s_classes[index < 0 ? 0 : index % 4];
}

// Zero below 2, so brakes do not push a stopped car back and forth, then from 0.1 at 2 to 0.5 at
// 10, and full beyond. The sign follows the speed.
float brake_scale(float wheel_speed)
{
  if (wheel_speed > -2 && wheel_speed < 2)
    return 0;
  if (wheel_speed <= 10 && wheel_speed >= -10)
    return wheel_speed * 0.05f;
  return wheel_speed > 0 ? 1.0f : -1.0f;
}

// Returns the torque before class scaling and also writes engine_sound, so calling it is not free
// of side effects. The early returns handle an engine that is reversed, barely turning or not
// allowed to pull; only the rest interpolates in the map.
int32_t torque_lookup(Car& car, const int16_t map[10][12], float engine_speed, float throttle)
{
  const CarClass& cc = car_class(car.class_index);
  const int32_t rpm = TruncI(engine_speed * RAD_TO_RPM);
  const int32_t t = TruncI(throttle * 128);
  const int32_t idle = map[0][0];
  const bool hold = car.in.idle_hold != 0;
  // The engine's sound values.
  if (rpm < 2000)
  {
    car.engine_sound[0] = float(rpm) * 0.005f - 10;
    car.engine_sound[2] = float(rpm) * 0.02f;
  }
  else
  {
    car.engine_sound[0] = 10.0f;
    car.engine_sound[2] = 40.0f;
  }
  if (hold)
    car.engine_sound[0] = -50.0f;
  if (rpm < 0)
    car.engine_sound[2] = 0;
  if (rpm >= 500)
    car.engine_sound[1] = car.time < 60 ? 70 + 2.1666667f * car.time : 200.0f;
  if (rpm < -1000)
    return 70;
  // A backward-turning engine is pushed toward zero: at -500 rpm, -80 * -500 / 1000 gives 40.
  if (rpm < 0)
    return int16_t(map[0][11] * rpm / 1000 + (hold ? idle : 0));
  if (rpm < 500)
    return hold ? idle : int16_t(-idle * rpm / 500);
  if (car.in.mode != 1)
    return int16_t(-idle);
  if (hold && rpm < 1000)
    return idle;
  const int32_t step = cc.map_step;
  int32_t c = rpm / step, fc = rpm % step;
  // The last cell ends at column 11, so the index c + 1 stays in the table at any engine speed.
  if (c > 10)
    c = 10, fc = step - 1;
  // Full throttle is 128, row 9, which is clamped to 13/14 of the way from row 8 to row 9. At 4600
  // rpm that is 259 + 41 * 13 / 14 = 297.
  int32_t r = t / 14, fr = t % 14;
  if (r > 8)
    r = 8, fr = 13;
  if (r < 0)
    r = 0, fr = 0;
  // Dividing by step - 1 makes the last rpm of a cell land exactly on the next column.
  const int32_t lo = int16_t(map[r][c] + (map[r][c + 1] - map[r][c]) * fc / (step - 1));
  const int32_t hi = int16_t(map[r + 1][c] + (map[r + 1][c + 1] - map[r + 1][c]) * fc / (step - 1));
  return int16_t(lo + (hi - lo) * fr / 14);
}

void integrate_position(Car& car, const float step[3])
{
  // Small steps gather in fine, because adding them straight to a large coordinate loses them to
  // rounding: near 30000 a float moves in steps of about 0.002. Past 10 either way the sum moves
  // into coarse.
  for (int i = 0; i < 3; i++)
  {
    car.fine[i] += step[i];
    if (car.fine[i] > 10.0f || car.fine[i] < -10.0f)
    {
      car.coarse[i] += car.fine[i];
      car.fine[i] = 0;
    }
    car.pos[i] = car.coarse[i] + car.fine[i];
  }
}

int32_t idle_hold(const Car& car)
{
  return car.engine_speed * RAD_TO_RPM < 1000 ? 1 : 0;
}

float step_time(Car& car, uint32_t now_ms, float catch_up)
{
  // The unsigned difference stays right when the millisecond counter wraps.
  float dt = float(now_ms - car.last_step_ms) * 0.001f;
  car.last_step_ms = now_ms;
  // The limits apply to real time, before the scaling, so dt itself may leave the range of 0.001
  // to 0.1. Each unit of boost adds about 6.7%.
  dt = Clamp(dt, 0.001f, 0.1f);
  car.fudge = catch_up * car.base_fudge * (1 + 0.06667f * float(car.g.wheel[0].boost));
  dt *= car.fudge;
  car.dt = dt;
  car.inv_dt = 1.0f / dt;
  return dt;
}

// Copies the class into the car and resets its motion. The model must be set beforehand, since the
// corner offsets and radius come from it. A non-zero base_fudge is kept.
void car_setup(Car& car, int class_index)
{
  const CarClass& cc = car_class(class_index);
  car.class_index = class_index < 0 ? 0 : class_index % 4;
  car.g.mass = cc.mass;
  car.inv_mass = 1.0f / cc.mass;
  car.g.weight = cc.mass * GRAVITY;
  for (int i = 0; i < 3; i++)
    car.inv_inertia[i] = 1.0f / cc.inertia[i];
  car.drag_coeff = cc.drag_coeff;
  car.drag_const = cc.drag_const;
  const float wheelbase = cc.mount[0][0] - cc.mount[2][0];
  for (int w = 0; w < 4; w++)
  {
    for (int i = 0; i < 3; i++)
      car.mount[w][i] = cc.mount[w][i];
    car.tire[w] = cc.tire[w];
    // Each axle carries weight in proportion to the distance of the other one. With mounts at
    // 3.925 both ways, every wheel gets a quarter of the weight. Derive needs this load, so it
    // comes after.
    const float other = w < 2 ? -cc.mount[2][0] : cc.mount[0][0];
    car.tire[w].static_load = car.g.weight * other / wheelbase * 0.5f;
    Derive(car.tire[w]);
    // The compression at which the spring alone holds the static load.
    car.rest[w] = -car.tire[w].static_load / cc.spring[w];
  }
  for (int w = 0; w < 2; w++)
    car.max_brake[w] = cc.mass * GRAVITY * cc.tire[w].mu * 1.1f * 0.5f;
  // The balance of 1.0 set in ClassOf makes the last factor 0, which leaves all braking to the
  // front wheels.
  for (int w = 2; w < 4; w++)
    car.max_brake[w] =
        cc.mass * GRAVITY * cc.tire[w].mu * 1.1f * 0.5f * (1 - cc.brake_balance) / cc.brake_balance;
  car.steer_lock = 540.0f / cc.steer_ratio * (float(libc::PI) / 180.0f);
  car.feedback_scale = 614.4f;
  // The rear mount lies at a negative x, so the gain is negative.
  car.feedback_gain =
      cc.feedback_strength * car.feedback_scale / ((cc.mount[2][0] / wheelbase) * car.g.weight);
  corner_offsets(car.model, car.g.corner_off);
  car.radius = bounding_radius(car.model);
  car.dt = 0.0025f;
  car.inv_dt = 400.0f;
  // The ground search of placing divides by the step: the board would trap on a zero.
  car.g.dt = car.dt;
  car.g.inv_dt = car.inv_dt;
  car.brake_temp[0] = car.brake_temp[1] = 50.0f;
  car.sound_base[0] = 3.0f, car.sound_base[1] = 70.0f, car.sound_base[2] = 8.0f;
  car.crash_base = 7500.0f;
  car.launch = 3;
  for (int i = 0; i < 3; i++)
  {
    car.g.velocity[i] = car.g.angular[i] = car.accel[i] = car.force[i] = car.moment[i] = 0;
    for (int j = 0; j < 3; j++)
      car.g.orient[i][j] = i == j ? 1.0f : 0.0f;
  }
  car.gravity_world[0] = car.gravity_world[1] = 0;
  car.gravity_world[2] = cc.mass * GRAVITY;
  car.engine_speed = car.engine_torque = car.clutch_torque = car.ratio = 0;
  car.gear = 0;
  car.last_shift = -1000;
  car.speed = car.mph = car.rpm = 0;
  car.crashed = false;
  car.crash_level = 0;
  car.crash_filter = 0;
  car.time = car.time_airborne = 0;
  if (car.base_fudge == 0)
    car.base_fudge = 1.0f;
  car.fudge = 1.0f;
  car.g_max = car.g_min = 0;
  car.damage = 0;
  car_clear_collision(car);
}

// Places the car at its start. car_setup comes first because it resets the orientation to the
// identity, which the start quaternion then replaces.
void car_init(Car& car, const Road& road)
{
  car_setup(car, car.class_index);
  car.rec = Recovery{};
  car.rec.state = RESET_NONE;
  car.snap = Snapshot{};
  car.rec.point = -1;
  for (int i = 0; i < 4; i++)
    car.quat[i] = car.start_quat[i];
  OrientFromQuat(car);
  float off[3];
  // The start offset is given in the car's own axes, so it turns with the start orientation.
  ToWorld(car.g.orient, car.start_off, off);
  for (int i = 0; i < 3; i++)
  {
    car.coarse[i] = car.pos[i] = car.start_pos[i] + off[i];
    car.fine[i] = 0;
  }
  for (int w = 0; w < 4; w++)
  {
    WheelContact& c = car.g.wheel[w];
    // Contacts are cleared before Points, which reads carried, and Points runs before road_ground
    // so that the search starts from the new position.
    c = WheelContact{};
    c.surface = c.code = SURF_NO_CONTACT;
    c.node = 0;
    for (int i = 0; i < 3; i++)
      car.g.corner_force[w][i] = 0;
  }
  Orient16(car);
  Points(car);
  road_ground(road, car.g);
  Integrate(car);
  Outputs(car);
}

// One step of car.dt, which must be set beforehand by car_setup or step_time. The order matters:
// wheel torques come before tire forces, ground contact before loads, and forces before
// integration.
void car_step(Car& car, const Road& road)
{
  car.g.dt = car.dt;
  car.g.inv_dt = car.inv_dt;
  TakeControls(car);
  CrashChecks(car);
  Drivetrain(car);
  road_ground(road, car.g);
  car_collide(car, g_cars, CAR_COUNT);
  bool airborne = false;
  for (int w = 0; w < 4; w++)
  {
    WheelFrame(car, w);
    // Load is evaluated first, after WheelFrame has refreshed wheel_vel for this wheel.
    TireForces(car, w, Load(car, w));
    airborne |= car.g.wheel[w].surface == SURF_NO_CONTACT;
  }
  if (airborne)
    car.time_airborne = car.time;
  // Backward force on the front wheels fades with the throttle: half at half throttle, none at
  // full. It has to happen between TireForces and Forces to count, and Feedback sees the reduced
  // values too.
  for (int w = 0; w < 2; w++)
    if (car.wheel_force[w][0] < 0)
      car.wheel_force[w][0] *= 1 - car.throttle;
  Forces(car);
  Integrate(car);
  if (car.human)
    Feedback(car);
  Outputs(car);
}
} // namespace sim
