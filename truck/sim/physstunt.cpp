// physstunt.cpp -- the truck's stunts and recovery aids: launches onto the path ahead in a
// ballistic arc while the truck flips or rolls, rolls along the track, the spin-around of a truck
// facing backwards, the recovery yaw after wall hits and the boost surfaces.
#include <algorithm>
#include <cmath>

#include "engine/mtx3.h"
#include "engine/quat.h"
#include "truck/engine/flow.h"
#include "truck/engine/gfx.h"
#include "truck/engine/path.h"
#include "truck/engine/quat.h"
#include "truck/engine/vec3.h"
#include "truck/engine/worldcoll.h"
#include "truck/engine/worldob.h"
#include "truck/sim/physdata.h"
#include "truck/sim/physics.h"
#include "truck/sim/physmath.h"

using physmath::Dot;
using physmath::FromFrame;
using physmath::Sign;
using physmath::ToFrame;
using physmath::Whole;

namespace
{
constexpr float PI = 3.14159265f;
constexpr float TWO_PI = 6.2831853f;
// The length of one physics step in seconds. Rates given per second are divided by 30 before they
// go into launchRates, which holds radians per step.
constexpr float STEP = 1.0f / 30.0f;
// Feet per second in one mile per hour, 5280 / 3600. The bare speed limits further down are round
// figures in these units: 88 is 60 mph, 117.33334 is 80, 146.66667 is 100, 183.33334 is 125, 220
// is 150 and 293.33334 is 200.
constexpr float MPH = 1.4666667f;
constexpr uint32_t PT_FLYING = 0x400;
constexpr uint32_t PT_ROLL = 0x1000;
constexpr uint32_t PT_SPIN_AROUND = 0x4000;
constexpr uint32_t PATH_NO_SPIN_AROUND = 0x80000;
constexpr uint32_t PATH_LEFT_CLOSED = 0x20000;
constexpr uint32_t PATH_RIGHT_CLOSED = 0x40000;

// The launch's working angles and the roll's side target, in the record's spare launch words.
float& FlipAngle(PhysTruck* t)
{
  return t->launchSpare[0];
}
float& RollAngle(PhysTruck* t)
{
  return t->launchSpare[1];
}
float& SideTarget(PhysTruck* t)
{
  // BeginLaunch clears the two angles but leaves this word, which physics_StartRoll sets and
  // physics_AimAlongPath switches from side to side.
  return t->launchSpare[2];
}

const float* Rot(const PhysTruck* truck)
{
  // Nine floats holding three axes in a row: the side at 0, up at 3 and forward at 6.
  return truck->truckOb->orient.rot;
}

float* Position(PhysTruck* truck)
{
  return truck->truckOb->orient.pos;
}

bool Touching(const PhysTruck* truck)
{
  return (truck->groundMask | truck->secondaryMask) != 0;
}

// The yaw rate about the ground normal while a wheel touches, else about the world's up.
float YawRate(const PhysTruck* truck)
{
  const float* w = truck->body.AngularVelocity_WS;
  return Touching(truck) ? Dot(truck->groundFrame + 3, w) : w[1];
}

float* YawAxis(float* out, const PhysTruck* truck)
{
  // This must choose by the same test as YawRate, because physics_UpdateStunt measures the error
  // about that axis and applies the correction about this one.
  if (Touching(truck))
    return vec3_Copy(out, truck->groundFrame + 3);
  out[0] = 0.0f, out[1] = 1.0f, out[2] = 0.0f;
  return out;
}

// The velocity change v (world) within a step as a torque.
void TurnWithin(PhysTruck* truck, const float* v)
{
  float torque[3];
  rbody_MulWorldInertiaScaled(torque, &truck->body, v, STEP);
  rbody_AddTorque(&truck->body, torque);
}

// A path point (x, z) `distance` ahead at lateral fraction t; its sector, or null off the path.
PathSector* PointAhead(float* out2, PhysTruck* truck, float distance, float t)
{
  // A local copy, so the truck's own sector is kept whatever the call writes through the pointer.
  // Without a sector out2 stays unwritten, and callers have to check the path before they read it.
  PathSector* s = truck->pathSector.get();
  if (!s)
    return nullptr;
  path_GetPointAhead(out2, &s, truck->along, distance, t);
  return s;
}

float GroundClearance(const PhysTruck* truck)
{
  // Wheels 0 and 2 stand for the front and the rear axle; the larger need of the two decides.
  const PhysWheel* w = truck->wheels;
  return std::max(w[0].radius - w[0].restHeight - w[0].travelMax,
                  w[2].radius - w[2].restHeight - w[2].travelMax);
}

// The launch's target point ahead on the path (its ground plus the wheels' clearance) and the
// path's direction there (x, 0, z), unit. False without a path.
bool LaunchTarget(PhysTruck* truck, float distance, float lateral, float* target, float* dir)
{
  float p[2];
  PathSector* s = PointAhead(p, truck, distance, lateral);
  // The test is on the truck's own sector and not on s, since a null s still has a fallback below:
  // the direction is then the truck's current pathDir.
  if (!truck->pathSector.get())
    return false;
  target[0] = p[0], target[1] = Position(truck)[1], target[2] = p[1];
  float ground[3] = {p[0], Position(truck)[1], p[1]};
  // The search starts from the truck's own height and the found height is read back from
  // ground[1]. If nothing is found the target keeps the truck's height, so the flight is planned
  // as a level one.
  if (worldcoll_FindGroundHeight(ground, truck->truckOb->localSphere[3]))
    target[1] = ground[1] + GroundClearance(truck);
  float d[2] = {truck->pathDir[0], truck->pathDir[1]};
  if (s)
    pathsector_GetDirection(d, s, pathsector_GetFraction(s, p[0], p[1]));
  // A direction of zero length becomes +z, which keeps the division defined and dir a unit vector.
  const float l = std::sqrt(d[0] * d[0] + d[1] * d[1]);
  if (l > 0.0f)
    dir[0] = d[0] / l, dir[1] = 0.0f, dir[2] = d[1] / l;
  else
    dir[0] = 0.0f, dir[1] = 0.0f, dir[2] = 1.0f;
  return true;
}

// What every launch shares: the start, the flip axis, the flags and the flight in steps.
void BeginLaunch(PhysTruck* truck, const float* dir, float flipRate, float rollRate,
                 int16_t countdown)
{
  RigidBody* rb = &truck->body;
  vec3_Copy(truck->launchDir, dir);
  // The attitude at take-off. physics_UpdateLaunch turns this stored quaternion by the whole angle
  // so far, so it must not change during the flight; the same goes for the side axis stored next,
  // about which the truck flips.
  quat_Copy(truck->launchQuats[0], rb->Quat_WS);
  const float* side = Rot(truck);
  truck->launchQuats[1][0] = side[0], truck->launchQuats[1][1] = side[1];
  truck->launchQuats[1][2] = side[2], truck->launchQuats[1][3] = 0.0f;
  truck->launchRates[0] = flipRate, truck->launchRates[1] = rollRate;
  FlipAngle(truck) = RollAngle(truck) = 0.0f;
  // While the launch lasts physics_UpdateLaunch writes the body's quaternion directly, so the body
  // carries the no-rotation flag.
  rb->Flags |= RB_NO_ROTATION;
  truck->flags |= PT_LAUNCH;
  truck->stuntCountdown = countdown;
}

float TicksPerSecond()
{
  return gameloop_Clock.framesPerSecond;
}

float Levelling(const PhysTruck* truck)
{
  // A full turn is 65536 units, so a pitch of 8192 becomes 0.785 radians and the result is -0.125
  // turns. Callers add it to a number of flips or use it as the whole flip.
  const float pitch = static_cast<float>(mtx3_GetPitch(Rot(truck))) * (TWO_PI / 65536.0f);
  return -pitch / TWO_PI;
}

// The horizontal velocity along the unit direction to the target, at `speed`, and the vertical.
void AimAt(PhysTruck* truck, const float* target, float speed, float vertical)
{
  float* v = truck->body.LinearVelocity_WS;
  const float* p = Position(truck);
  float dx = target[0] - p[0], dz = target[2] - p[2];
  // With the target straight above or below, dx and dz are both zero, the division is skipped and
  // the truck gets vertical speed alone.
  const float l = std::sqrt(dx * dx + dz * dz);
  if (l > 0.0f)
    dx /= l, dz /= l;
  v[0] = dx * speed, v[1] = vertical, v[2] = dz * speed;
}

// What PlanFlight hands to the launches: the landing point, the path's direction there and the
// flight time in seconds. The values may be used only after it has returned true.
struct Flight
{
  float target[3], dir[3], t;
};

// The distance ahead from the flight time over level ground, then the time to the target's
// height, at least `least`. False when there is no path or no flight.
bool PlanFlight(PhysTruck* truck, float speed, float s, float least, float lateral, Flight& f)
{
  const float y = Position(truck)[1];
  // The distance depends on the time and the time on the ground height at that distance, so the
  // level flight gives a first estimate that fixes the point. A refused gravity gives 0 here and
  // ends the plan.
  const float level = physics_FlightTime(truck, s, y, y);
  if (!(level > 0.0f))
    return false;
  if (!LaunchTarget(truck, speed * level, lateral, f.target, f.dir))
    return false;
  // The lower bound also protects the callers, which divide a full turn by f.t to get their rates.
  f.t = std::max(least, physics_FlightTime(truck, s, y, f.target[1]));
  return f.t > 0.0f;
}

float HorizontalSpeed(const PhysTruck* truck)
{
  const float* v = truck->body.LinearVelocity_WS;
  return std::sqrt(v[0] * v[0] + v[2] * v[2]);
}

// The falling part of the vertical velocity, with the given weight, plus the speed; else the
// speed scaled by that weight.
float SpinLift(const PhysTruck* truck, float speed, float weight)
{
  // With speed 120 and weight 0.75, a truck falling at 40 gets 120 - 30 = 90, and one that is
  // level or rising gets 0.75 * 120 = 90.
  const float vy = truck->body.LinearVelocity_WS[1];
  return vy < 0.0f ? speed + weight * vy : weight * speed;
}
} // namespace

float physics_FlightTime(PhysTruck* truck, float v, float start, float end)
{
  const float g = truck->data->GRAVITY_FPS[0];
  if (!(g > 0.0f))
  {
    // The time divides by it: a flight under no gravity never comes down.
    debug_Print("Physics: launch refused, GRAVITY_FPS is %g\n", static_cast<double>(g));
    return 0.0f;
  }
  // The same 1.4 is applied to the weight by physics_AirbornePass while PT_LAUNCH is set. The two
  // must agree, or the truck comes down earlier or later than planned.
  const float a = 1.4f * g;
  const float d = 2.0f * a * (start - end) + v * v;
  // The later root of start + v * t - a * t * t / 2 = end, the moment the truck falls through the
  // end height. With g = 32, a = 44.8, and a level flight at v = 117.33 takes 2 * 117.33 / 44.8 =
  // 5.24 seconds. An end height out of reach makes d negative; it is cut to 0 and the result is
  // the time to the top, v / a = 2.62 seconds.
  return (v + std::sqrt(std::max(0.0f, d))) / a;
}

// The one launch whose horizontal velocity is worked back from the flight time, as distance over
// f.t, and whose countdown spans the whole flight. The others keep a given speed and count down
// from 10.
void physics_LaunchToPath(PhysTruck* truck, float flips, float rolls)
{
  if (truck->flags & PT_NO_AIDS)
    return;
  const float speed = HorizontalSpeed(truck);
  const float s = std::clamp(0.75f * speed, 117.33334f, 220.0f);
  Flight f;
  if (!PlanFlight(truck, speed, s, 0.5f, 0.5f, f))
    return;
  float* v = truck->body.LinearVelocity_WS;
  const float* p = Position(truck);
  // Above about 195.6 feet per second the horizontal part is cut by a quarter, so a fast truck
  // covers three quarters of the way to the target.
  const float scale = 0.75f * speed > 146.66667f ? 0.75f : 1.0f;
  v[0] = scale * (f.target[0] - p[0]) / f.t;
  v[1] = s;
  v[2] = scale * (f.target[2] - p[2]) / f.t;
  // Radians per step for one turn over the flight: 2 seconds are 60 steps of 0.105. Multiplying by
  // the number of flips or rolls finishes them as the flight ends.
  const float rate = (TWO_PI / f.t) / 30.0f;
  BeginLaunch(truck, f.dir, rate * flips, rate * rolls,
              static_cast<int16_t>(Whole(f.t * TicksPerSecond(), 0, 32767)));
}

// The wanted rates are turned into whole turns for the planned flight and then back into a rate,
// so the spin ends with the flight and not partway round. The truck's pitch enters the flip count
// before it is made whole.
void physics_LaunchToPathSpin(PhysTruck* truck, float flipsPerSecond, float rollsPerSecond)
{
  if (truck->flags & PT_NO_AIDS)
    return;
  const float speed = HorizontalSpeed(truck);
  const float s = std::clamp(SpinLift(truck, speed, 0.75f), 117.33334f, 293.33334f);
  Flight f;
  if (!PlanFlight(truck, speed, s, 0.33f, 0.5f, f))
    return;
  AimAt(truck, f.target, speed, s);
  const float rate = (TWO_PI / f.t) / 30.0f;
  const float flips =
      static_cast<float>(Whole(flipsPerSecond * f.t + Levelling(truck), -1000, 1000));
  const float rolls = static_cast<float>(Whole(rollsPerSecond * f.t, -1000, 1000));
  BeginLaunch(truck, f.dir, rate * flips, rate * rolls, 10);
}

// Flips are made whole as in physics_LaunchToPathSpin, but the roll rate is used as given, in
// turns per second, and may end at any angle. The lift has a lower floor, 60 mph, and weighs the
// fall by 0.65.
void physics_LaunchToPathTwist(PhysTruck* truck, float flipsPerSecond, float rollRate)
{
  if (truck->flags & PT_NO_AIDS)
    return;
  const float speed = HorizontalSpeed(truck);
  const float s = std::clamp(SpinLift(truck, speed, 0.65f), 88.0f, 293.33334f);
  Flight f;
  if (!PlanFlight(truck, speed, s, 0.33f, 0.5f, f))
    return;
  AimAt(truck, f.target, speed, s);
  const float rate = (TWO_PI / f.t) / 30.0f;
  const float flips =
      static_cast<float>(Whole(flipsPerSecond * f.t + Levelling(truck), -1000, 1000));
  BeginLaunch(truck, f.dir, rate * flips, TWO_PI / 30.0f * rollRate, 10);
}

int physics_LaunchToPathHigh(PhysTruck* truck, float rollsPerSecond, float launchSpeed)
{
  if (truck->flags & PT_NO_AIDS)
    return 0;
  const float s = std::clamp(launchSpeed, 183.33334f, 293.33334f);
  const float speed = std::max(146.66667f, 0.75f * HorizontalSpeed(truck));
  // The target lies on the other side of the path: from across = 0.3 the truck is thrown toward
  // 0.9, from 0.7 toward 0.1.
  const float lateral = truck->across < 0.5f ? 0.9f : 0.1f;
  Flight f;
  if (!PlanFlight(truck, speed, s, 0.33f, lateral, f))
    return 0;
  AimAt(truck, f.target, speed, s);
  const float n =
      static_cast<float>(Whole(0.9999f + TWO_PI / 30.0f * rollsPerSecond * f.t, -1000, 1000));
  // The flip here does no full turns; it spreads the levelling angle evenly over the flight while
  // the roll makes its n turns.
  BeginLaunch(truck, f.dir, (TWO_PI / f.t) / 30.0f * Levelling(truck), TWO_PI / 30.0f * n / f.t,
              10);
  truck->flags |= PT_HIGH_LAUNCH;
  return 1;
}

// Advances the launch by one step, since launchRates are per step. The attitude is rebuilt from
// the take-off quaternion and the summed angles, so rounding errors in the quaternion do not pile
// up.
void physics_UpdateLaunch(PhysTruck* truck)
{
  FlipAngle(truck) += truck->launchRates[0];
  RollAngle(truck) += truck->launchRates[1];
  const float flip[4] = {truck->launchQuats[1][0], truck->launchQuats[1][1],
                         truck->launchQuats[1][2], FlipAngle(truck)};
  float* q = truck->body.Quat_WS;
  quat_AxisAngleRotateTo(q, truck->launchQuats[0], flip);
  if (truck->launchRates[1] != 0.0f)
  {
    float roll[4];
    // The roll axis is the forward axis after the flip, so the flip has to be applied first; with
    // the order swapped the truck would roll about a line it no longer points along.
    quat_GetZAxis(roll, q);
    roll[3] = RollAngle(truck);
    quat_AxisAngleRotate(q, roll);
  }
}

void physics_AimAlongPath(PhysTruck* truck, float blend)
{
  float goal;
  // The truck weaves: it heads for 0.1 until it is under 0.35, then for 0.9 until it is over 0.65.
  // Switching before the goal is reached keeps it off the edges. The new side counts from the next
  // call, as goal still takes the old one.
  if (SideTarget(truck) < 0.5f)
  {
    if (truck->across < 0.35f)
      SideTarget(truck) = 0.9f;
    goal = 0.1f;
  }
  else
  {
    if (truck->across > 0.65f)
      SideTarget(truck) = 0.1f;
    goal = 0.9f;
  }
  float p[2];
  PointAhead(p, truck, 200.0f, goal);
  if (!truck->pathSector.get())
    return;
  const float* pos = Position(truck);
  float dx = p[0] - pos[0], dz = p[1] - pos[2];
  const float l = std::sqrt(dx * dx + dz * dz);
  if (!(l > 0.0f))
    return;
  // The velocity aimed for has the speed stored when the roll began, so the weave changes
  // direction without draining speed. A blend of 1 sets it at once, 0.15 closes 15 percent of the
  // gap per call, and the vertical part is left alone.
  dx *= truck->rollSpeed / l, dz *= truck->rollSpeed / l;
  float* v = truck->body.LinearVelocity_WS;
  v[0] += blend * (dx - v[0]);
  v[2] += blend * (dz - v[2]);
}

void physics_StartRoll(PhysTruck* truck, float turns, float seconds)
{
  // The sign of the turns follows the side the truck is sent to. SideTarget and rollSpeed must
  // both be set before the call to physics_AimAlongPath at the end, which reads them.
  if (truck->across < 0.5f)
    SideTarget(truck) = 0.9f, turns = -turns;
  else
    SideTarget(truck) = 0.1f;
  truck->rollRate = seconds > 0.0f ? turns * TWO_PI / seconds : 0.0f;
  truck->rollSpeed = HorizontalSpeed(truck);
  truck->rollsLeft = static_cast<uint8_t>(Whole(0.5f + std::fabs(turns), 0, 255));
  // Zero means the truck has not yet faced backwards in the current turn; physics_UpdateStunt
  // counts a turn only after it has.
  truck->rollActive = 0;
  truck->flags |= PT_ROLL;
  truck->stuntCountdown = static_cast<int16_t>(Whole(seconds * TicksPerSecond(), 0, 32767));
  truck->body.LinearVelocity_WS[1] = 0.0f;
  physics_AimAlongPath(truck, 1.0f);
}

float physics_PathSideOpen(PhysTruck* truck)
{
  const PathSector* s = truck->pathSector.get();
  if (!s)
    return 1.0f;
  const float* v = truck->velocityDir;
  const float* p = truck->pathDir;
  // Tells which side the truck is drifting to. With the path along (0, 1) and the motion along (1,
  // 0) it is -1, and the left flag and across > 0.6 decide. The condition before the question mark
  // is the whole "or", so either reason gives 0.
  const float cross = v[1] * p[0] - v[0] * p[1];
  if (cross < 0.0f)
    return (s->flags & PATH_LEFT_CLOSED) || truck->across > 0.6f ? 0.0f : 1.0f;
  if (cross > 0.0f)
    return (s->flags & PATH_RIGHT_CLOSED) || truck->across < 0.4f ? 0.0f : 1.0f;
  return 1.0f;
}

// Runs a roll or a spin-around in progress, else watches for a truck facing backwards. The result
// is 0 only while the truck faces against the path with no stunt or launch under way.
int physics_UpdateStunt(PhysTruck* truck)
{
  truck->pathSideFactor = 0.67f * truck->pathSideFactor + 0.33f * physics_PathSideOpen(truck);
  const float dot = truck->heading[0] * truck->pathDir[0] + truck->heading[1] * truck->pathDir[1];
  const bool roll = truck->flags & PT_ROLL;
  if (truck->flags & (PT_ROLL | PT_SPIN_AROUND))
  {
    const float rate = truck->rollRate;
    float e = rate - YawRate(truck);
    if (std::fabs(e) < 0.01f)
      e = 0.0f;
    // The yaw rate moves by at most a quarter of the goal per call: toward 6 radians per second it
    // gains no more than 1.5 at a time. This keeps the spin-up from being a jerk.
    e = std::clamp(e, -0.25f * std::fabs(rate), 0.25f * std::fabs(rate));
    float axis[3], impulse[3];
    YawAxis(axis, truck);
    vec3_Scale(axis, e);
    rbody_MulWorldInertia(impulse, &truck->body, axis);
    rbody_AddAngularImpulse(&truck->body, impulse);
    if (roll)
      physics_AimAlongPath(truck, 0.15f);
    // A turn is counted in two stages: the heading must first pass 135 degrees from the path,
    // which sets rollActive, and then come back within 30 degrees. The wide gap between the limits
    // stops one pass from counting twice.
    if (truck->rollActive)
    {
      const bool last = truck->rollsLeft < 2;
      // The last turn of a roll slows by a tenth per call until its rate is 4 or less: 6, 5.4,
      // 4.86, 4.37, 3.94.
      if (roll && last && std::fabs(truck->rollRate) > 4.0f)
        truck->rollRate *= 0.9f;
      float limit = 0.8660254f;
      const float steer = truck->steerAngle * (TWO_PI / 65536.0f);
      // Steering with the spin ends the last turn sooner. At 30 degrees of steer the limit falls
      // from 0.866 to 0.108, about 84 degrees off the path instead of 30.
      if (last && Sign(truck->rollRate) == Sign(steer) && steer != 0.0f)
        limit -= 1.5155444f * std::fabs(std::sin(steer));
      if (dot <= limit)
        return 1;
      // The last turn of a roll is not counted while no wheel touches, so the roll stays in force
      // until the truck is down.
      if (!(roll && !(truck->groundMask | truck->secondaryMask) && last))
      {
        if (truck->rollsLeft > 0)
          --truck->rollsLeft;
        truck->rollActive = 0;
      }
    }
    else
    {
      if (dot < -0.70710677f)
        truck->rollActive = 1;
      if (dot <= 0.8660254f)
        return 1;
    }
    if (truck->rollsLeft == 0)
    {
      if (roll && truck->stuntCountdown > 0)
        return 1;
      truck->flags &= ~(PT_ROLL | PT_SPIN_AROUND);
      truck->rollProgress = 0.0f;
    }
    return 1;
  }
  if (truck->flags & (PT_LAUNCH | PT_FLYING | 0x10000000))
    return 1;
  if (dot < 0.0f)
  {
    const PathSector* s = truck->pathSector.get();
    if (dot < -0.4f && !(s && (s->flags & PATH_NO_SPIN_AROUND)))
    {
      // Six calls in a row facing more than about 114 degrees away start the spin. It begins with
      // rollActive set because the truck already faces backwards, and it keeps the way the truck
      // is yawing.
      if (++truck->rolloverTicks == 6)
      {
        truck->flags |= PT_SPIN_AROUND;
        truck->rollsLeft = 1;
        truck->rollActive = 1;
        truck->rollRate = YawRate(truck) < 0.0f ? -6.0f : 6.0f;
      }
    }
    else
      truck->rolloverTicks = 0;
    // The factor is 1 / (1 + 0.8660254), so the term runs from 0 at 30 degrees off the path to 1
    // when facing straight back. A quarter of it is blended in per call.
    truck->rollProgress = 0.75f * truck->rollProgress + 0.25f * 0.5358984f * (0.8660254f - dot);
    return 0;
  }
  truck->rollProgress = 0.0f;
  truck->rolloverTicks = 0;
  return 1;
}

void physics_UpdateSpinRecovery(PhysTruck* truck)
{
  float& r = truck->recoverySpin;
  if (r == 0.0f)
    return;
  float spin[3];
  ToFrame(spin, Rot(truck), truck->body.AngularVelocity_WS);
  // The push is dropped once the truck already yaws the same way faster than half a turn per
  // second.
  if (Sign(spin[1]) == Sign(r) && std::fabs(spin[1]) > PI)
  {
    r = 0.0f;
    return;
  }
  if (truck->across > 0.1f && truck->across < 0.9f)
  {
    r = 0.0f;
    return;
  }
  float axis[3];
  ToFrame(axis, Rot(truck), truck->wallNormal);
  // The wall's normal has a forward part, so the wall is behind the truck and no turn away from it
  // is needed.
  if (axis[2] > 0.0f)
  {
    r = 0.0f;
    return;
  }
  float up[3];
  vec3_Copy(up, Rot(truck) + 3);
  vec3_Scale(up, r);
  TurnWithin(truck, up);
  const float step = std::fabs(truck->spinStep);
  // The remaining spin shrinks by a fixed step and stops at zero without changing sign.
  r = r > 0.0f ? std::max(0.0f, r - step) : std::min(0.0f, r + step);
  if (!Touching(truck))
    r = 0.0f;
}

void physics_ApplySurfaceBoost(PhysTruck* truck)
{
  const TruckPhysData* d = truck->data.get();
  float* v = truck->body.LinearVelocity_WS;
  if (truck->boostPush > 0.0f)
  {
    const float k = (truck->flags & PT_BOOST_TOP) ? 1.0f : std::max(0.2f, truck->netThrottle);
    float top = MPH * physics_GetBaseTopSpeedMph(truck);
    if (truck->catchUp != 0.0f)
    {
      const float q = d->OP_BOOST_SCALE_DOWN[0] * truck->catchUp;
      // Blends from the full top speed toward catchUpRatio of it: with q = 0.5 and a ratio of 0.8
      // the factor is 0.9.
      top *= 1.0f - q + q * truck->catchUpRatio;
    }
    const PhysControls* c = truck->controls.get();
    // The gear is held within 1 and PHYS_GEARS - 1 before the lookup, and missing controls count
    // as gear 1.
    const int gear = c ? std::clamp<int>(c->gear, 1, PHYS_GEARS - 1) : 1;
    const float cap = top * physics_GearFraction(d, gear) + k * truck->boostSpeed;
    const float old = std::sqrt(v[0] * v[0] + v[2] * v[2]);
    const float grown = 1.0f + k * truck->boostPush;
    // The boost multiplies the speed, or lifts it just to the cap. A truck already above the cap
    // is not slowed.
    if (old * grown <= cap)
      v[0] *= grown, v[2] *= grown;
    else if (old < cap && old > 0.0f)
      v[0] *= cap / old, v[2] *= cap / old;
  }
  const float g = d->BOOST_GUIDE_EFFECT[0];
  if ((truck->boostKind == 1 || truck->boostKind == 2) && g != 0.0f)
  {
    // Turn toward the sector's direction, never past it.
    const float units = g * (truck->boostKind == 1 ? 500.0f : 1000.0f);
    const float turn = units * (TWO_PI / 65536.0f);
    const float* p = truck->sectorDir;
    const float a = std::atan2(v[0], v[2]), b = std::atan2(p[0], p[1]);
    float gap = b - a;
    // Wraps the gap to half a turn either way, so the turn takes the shorter side: 3.5 becomes
    // -2.78.
    gap -= TWO_PI * std::floor((gap + PI) / TWO_PI);
    if (std::fabs(gap) >= std::fabs(turn) && std::sqrt(v[0] * v[0] + v[2] * v[2]) > 0.0f)
    {
      const float by = gap < 0.0f ? -std::fabs(turn) : std::fabs(turn);
      const float c = std::cos(by), s = std::sin(by);
      // Both old components are saved first, since the second line would otherwise read the x
      // already turned.
      const float x = v[0], z = v[2];
      v[0] = c * x + s * z;
      v[2] = -s * x + c * z;
    }
  }
}
