// physstep.cpp -- physics_Step: one displayed frame of a truck in sub-steps of 1/30 s; the
// controls become steering, drive and braking, the wheel, tyre and engine models run, the arcade
// aids keep the truck drivable and the rigid body is integrated.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/mtx3.h"
#include "truck/engine/gfx.h"
#include "truck/engine/math.h"
#include "truck/engine/path.h"
#include "truck/engine/vec3.h"
#include "truck/engine/worldob.h"
#include "truck/sim/physdata.h"
#include "truck/sim/physics.h"
#include "truck/sim/physmath.h"
#include "truck/sim/surface.h"

using physmath::Dot;
using physmath::FromFrame;
using physmath::Sign;
using physmath::ToFrame;

namespace
{
// Feet per second in one mile per hour, 5280 / 3600, so the data's mph figures must pass through
// it before they meet a velocity. LandingAndSplash uses its inverse, 0.6818182.
constexpr float MPH = 1.4666667f;
// Angle units per radian when a full turn is 65536 units: 65536 / (2 pi). math_SinCos takes angles
// in these units.
constexpr float RADIAN_UNITS = 10430.378f;
constexpr float STEP = 1.0f / 30.0f;
constexpr uint32_t CONTACT_ANY = WHEEL_CONTACT | WHEEL_SECONDARY;
constexpr uint32_t PT_FLYING = 0x400;
constexpr uint32_t PT_SPIN = 0x1000;

// Counts bits 0 to 3, one per wheel, and ignores higher bits: 13 (binary 1101) gives 3.
int Count(uint32_t m)
{
  int n = 0;
  for (int i = 0; i < 4; ++i)
    n += (m >> i) & 1;
  return n;
}

// A dead zone around zero. The comparison is strict, so a value exactly at the limit is kept.
float Small(float v, float below)
{
  return std::fabs(v) < below ? 0.0f : v;
}

// The torque that changes the angular velocity by `change` (ground frame) within a step.
void TurnBy(PhysTruck* truck, const float* change)
{
  // The change goes in as torque, so AngularVelocity_WS still holds the old spin until
  // rbody_Integrate runs at the end of the sub-step. Several calls in one step therefore add up,
  // and code that reads the spin between them does not see the earlier ones.
  float w[3], t[3];
  FromFrame(w, truck->groundFrame, change);
  rbody_MulWorldInertiaScaled(t, &truck->body, w, STEP);
  rbody_AddTorque(&truck->body, t);
}

// Fills steering, throttle and brake from the controls, with zeros when there are none, shapes
// them by the truck's data and removes tiny values. It runs first in the sub-step because the
// drive, steering and engine work from these shaped values.
void Controls(PhysTruck* truck, float& s, float& t, float& b)
{
  const TruckPhysData* d = truck->data.get();
  const PhysControls* c = truck->controls.get();
  s = c ? c->steering : 0.0f;
  t = c ? c->throttle : 0.0f;
  b = c ? c->brake : 0.0f;
  // Mixes a square curve, its sign kept, with a straight line, so full lock stays at 1 while small
  // inputs are softened. With cs = 0.5 a steer of 0.5 becomes 0.125 + 0.25 = 0.375.
  const float cs = d->CUBIC_STEER[0];
  if (!(truck->flags & PT_RAW_STEER) && cs != 0.0f)
    s = cs * s * std::fabs(s) + (1.0f - cs) * s;
  if (s > -0.001f && s < 0.001f)
    s = 0.0f;
  if (truck->kickMode & 1)
    t = 1.0f;
  if (t < 0.001f)
    t = 0.0f;
  // The same idea with a cube, which keeps the sign by itself: with cb = 0.5 a brake of 0.5
  // becomes 0.0625 + 0.25 = 0.3125.
  const float cb = d->CUBIC_BRAKE_BIAS[0];
  if (cb != 0.0f)
    b = cb * b * b * b + (1.0f - cb) * b;
  if (b < 0.001f)
    b = 0.0f;
  // Braking cancels throttle but cannot turn it negative. The brake keeps its full value in b and
  // acts separately.
  truck->netThrottle = std::max(0.0f, t - b);
}

// Derives the step's speed figures from v, the world velocity measured from the change of
// position, and gv, the body's velocity in the ground frame. The top speed has to come first,
// since speedFraction is a share of it.
void Speeds(PhysTruck* truck, const float* v, const float* gv)
{
  const float* rot = truck->truckOb->orient.rot;
  truck->topSpeed = MPH * physics_GetTopSpeedMph(truck, 1);
  truck->invTopSpeed = truck->topSpeed > 0.0f ? 1.0f / truck->topSpeed : 0.0f;
  const float hs = std::sqrt(v[0] * v[0] + v[2] * v[2]);
  truck->horizontalSpeed = hs;
  truck->speedFraction = std::min(1.0f, hs * truck->invTopSpeed);
  float lat = 0.0f;
  // The share of the motion that goes sideways, taken while a rear wheel touches and the truck is
  // really moving. The two speeds come from different sources, so the ratio can pass 1 and is
  // capped.
  if ((truck->groundMask & 12) && hs > 1.0f)
  {
    lat = std::min(1.0f, std::fabs(gv[0]) / hs);
    if (lat < 0.01f)
      lat = 0.0f;
  }
  truck->latSlipFraction = lat;
  // With the nose within 15 degrees of vertical (0.9659258 is the cosine of 15 degrees) or the
  // truck on its roof, the flattened forward axis is a poor guide, so the last good heading stays
  // in use.
  if (std::fabs(rot[7]) < 0.9659258f && rot[4] > 0.0f)
  {
    const float l = std::sqrt(rot[6] * rot[6] + rot[8] * rot[8]);
    if (l > 0.0f)
      truck->heading[0] = rot[6] / l, truck->heading[1] = rot[8] / l;
  }
  // Signed: negative when the truck rolls backwards, which also flips the yaw that YawAids asks
  // for.
  truck->forwardSpeed = truck->heading[0] * v[0] + truck->heading[1] * v[2];
  truck->absForwardSpeed = std::fabs(truck->forwardSpeed);
  // At a standstill the last direction is kept rather than dividing by zero.
  if (hs > 0.0f)
    truck->velocityDir[0] = v[0] / hs, truck->velocityDir[1] = v[2] / hs;
}

// Moves weightDist towards the last step's acceleration plus a fixed rear offset, with separate
// rates and per-step limits for each way. From 0.5 towards 0.7 at a rate of 0.25 it moves 0.05, if
// the limit allows. Larger values mean less weight in front.
void WeightShift(PhysTruck* truck)
{
  const TruckPhysData* d = truck->data.get();
  float delta = truck->longAccel + d->STEER_MASS_SHIFT_REAR[0] - truck->weightDist;
  if (truck->engineBrakeCopy && truck->longAccel < 0.0f)
    delta -= d->DNSHIFT_WTSHIFT_SCALE[0];
  if (delta < 0.0f)
    delta = std::max(delta * d->STEER_FRONT_SHIFT[0], -d->STEER_DECEL_MAX[0]);
  else
    delta = std::min(delta * d->STEER_REAR_SHIFT[0], d->STEER_ACCEL_MAX[0]);
  truck->weightDist = std::clamp(truck->weightDist + delta, 0.0f, 1.0f);
  // Used up here. GroundForceTorque writes a new value later in the same sub-step, for the next
  // one.
  truck->longAccel = 0.0f;
}

void SteeringGeometry(PhysTruck* truck, float s)
{
  const TruckPhysData* d = truck->data.get();
  // No extra front weight from 0.5 upwards, rising to 1 at 0: a weightDist of 0.25 gives 0.5.
  const float f = 2.0f * std::max(0.0f, 0.5f - truck->weightDist);
  truck->frontWeight = f;
  // Blends the turning radius from LOW_TURN_RAD at rest to HIGH_TURN_RAD at top speed. Front
  // weight scales how much the speed counts, by POWERSLIDE_SPEED_SCALE.
  const float k = (1.0f - f + f * d->POWERSLIDE_SPEED_SCALE[0]) * truck->speedFraction;
  const float radius = k * d->HIGH_TURN_RAD[0] + (1.0f - k) * d->LOW_TURN_RAD[0];
  truck->curvature = radius != 0.0f ? s / radius : 0.0f;
  // Wheelbase times curvature is the steer angle in radians for small angles. A wheelbase of 10
  // and a curvature of 0.02 give 0.2 rad, or 2086 units. The cuts that SubStep and YawAids make to
  // curvature later do not reach this angle or the front frame.
  const float units = truck->wheelbase * truck->curvature * RADIAN_UNITS + 0.5f;
  // Whole units: 0.5 added, then truncated, as the steering's angle is kept.
  truck->steerAngle = static_cast<float>(physmath::Whole(units, -(1 << 24), 1 << 24));
  float sn, c;
  math_SinCos(static_cast<int32_t>(truck->steerAngle), &sn, &c);
  float* r = truck->steerRotation;
  r[0] = c, r[1] = 0.0f, r[2] = -sn;
  r[3] = 0.0f, r[4] = 1.0f, r[5] = 0.0f;
  r[6] = sn, r[7] = 0.0f, r[8] = c;
  // The front wheels' axes: the body's side and forward turned about its up.
  const float* rot = truck->truckOb->orient.rot;
  float* ff = truck->frontFrame;
  for (int k3 = 0; k3 < 3; ++k3)
  {
    ff[k3] = c * rot[k3] - sn * rot[6 + k3];
    ff[3 + k3] = rot[3 + k3];
    ff[6 + k3] = sn * rot[k3] + c * rot[6 + k3];
  }
  // Has to follow the front frame, whose forward axis it reads as the steered heading.
  truck->pathSteerFactor = physics_PathSteerFactor(truck, s);
}

// While nitro or sbTicks is running, raises traction and pushes the truck along its nose. SubStep
// must set tractionScale to 1 beforehand, since this multiplies it.
void Nitro(PhysTruck* truck)
{
  const TruckPhysData* d = truck->data.get();
  if (!truck->nitroActive && !truck->sbTicks)
    return;
  RigidBody* rb = &truck->body;
  const float mass = rb->Mass;
  const float* fwd = truck->truckOb->orient.rot + 6;
  truck->tractionScale *= d->NITRO_TRACTION_BONUS[0];
  // Past the gear's top speed the push ends, but the traction bonus above has already been given.
  if (!(truck->absForwardSpeed < truck->gearTopSpeed))
    return;
  const int gear = truck->controls ? truck->controls->gear : 0;
  float force[3] = {0.0f, 0.0f, 0.0f};
  if (gear)
  {
    // A pull in proportion to the shortfall from a speed somewhat under the top, so it fades out
    // on the way there. With a top speed of 150, a bonus of 30 mph, a peak share of 0.5 and a gear
    // fraction of 1, the target is 150 - 22 = 128.
    const float target = truck->topSpeed - MPH * d->NITRO_BONUS_MPH[0] *
                                               (1.0f - d->NITRO_PEAK_PCT[0]) *
                                               physics_GearFraction(d, gear);
    if (truck->horizontalSpeed < target)
      vec3_ScaleTo(force, fwd,
                   mass * d->NITRO_PEAK_ACCEL_PCT[0] * (target - truck->horizontalSpeed));
  }
  for (int k = 0; k < 3; ++k)
    force[k] += d->NITRO_THRUSTER_FORCE[0] * mass * fwd[k];
  // In the air the lift depends on attitude: level gives the sum 1, nose up at 45 degrees about
  // 1.41, and lying level on the roof -1, which pushes down.
  if (!truck->groundMask)
    force[1] += 0.5f * d->NITRO_LIFT_FORCE[0] * mass * (fwd[1] + truck->truckOb->orient.rot[4]);
  rbody_AddForce(rb, force);
  // Recorded here as well, so that GroundForceTorque counts the push in its weight-shift torque
  // and longAccel.
  vec3_AddTo(truck->groundForce, force);
}

void TipBack(PhysTruck* truck, uint32_t m, const float* gv)
{
  // Bit i stands for wheel i: 0 and 1 are the front pair, 2 and 3 the rear, 1 and 2 the +x side, 0
  // and 3 the -x side. The aid works with one or two wheels down, the state in which a truck may
  // be tipping over.
  const int n = Count(truck->groundMask);
  if (n < 1 || n > 2)
    return;
  RigidBody* rb = &truck->body;
  const float* rot = truck->truckOb->orient.rot;
  const float W = truck->weight;
  float F = -W;
  if (rb->LinearVelocity_WS[1] < 0.0f)
    F += rb->Mass * rb->LinearVelocity_WS[1];
  // The eighth power of the cosine between body up and ground normal keeps the aid weak near
  // upright: a cosine of 0.9 leaves 1 - 0.43 = 0.57 of the force. Exactly upright leaves zero, and
  // the block below is skipped.
  const float c = std::max(0.0f, Dot(rot + 3, truck->groundNormal));
  float c8 = c * c;
  c8 *= c8, c8 *= c8;
  F *= 1.0f - c8;
  const uint32_t g = truck->groundMask;
  if (F < 0.0f)
  {
    // Once there is any tilt, at least a quarter of the weight acts, however small the factor
    // above.
    F = std::min(F, -0.25f * W);
    // An axle or a side wholly off the ground is turned back down, by a torque of the force times
    // the wheelbase or the mean track. F is negative, which sets the signs. Two wheels on a
    // diagonal leave neither an axle nor a side empty, so they get no torque.
    if ((g & 3) == 0)
    {
      const float t[3] = {-F * (truck->frontAxleZ - truck->rearAxleZ), 0.0f, 0.0f};
      rbody_AddTorqueLocal(rb, t);
    }
    else if ((g & 12) == 0)
    {
      const float t[3] = {-F * (truck->rearAxleZ - truck->frontAxleZ), 0.0f, 0.0f};
      rbody_AddTorqueLocal(rb, t);
    }
    const float track = 0.5f * (truck->frontTrack + truck->rearTrack);
    if ((g & 6) == 0) // only the -x side
    {
      const float t[3] = {0.0f, 0.0f, F * track};
      rbody_AddTorqueLocal(rb, t);
    }
    else if ((g & 9) == 0)
    {
      const float t[3] = {0.0f, 0.0f, -F * track};
      rbody_AddTorqueLocal(rb, t);
    }
  }
  (void)gv;
  // From here secondary contacts count too: with three wheels held in either way the sideways and
  // lengthwise push is left out.
  if (Count(m) >= 3)
    return;
  float u[3];
  ToFrame(u, truck->groundFrame, rot + 3);
  // The push follows 2u - u * u, mirrored for negative u: steep at first and flat at u = 1, where
  // it reaches twice the weight. A lean of 0.5 gives 0.75, or 1.5 times the weight.
  float push[3] = {0.0f, 0.0f, 0.0f};
  if ((g & 3) == 0 && u[2] > 0.0f)
    push[2] = 2.0f * W * (2.0f * u[2] - u[2] * u[2]);
  else if ((g & 12) == 0 && u[2] < 0.0f)
    push[2] = 2.0f * W * (2.0f * u[2] + u[2] * u[2]);
  if ((g & 6) == 0 && u[0] > 0.0f)
    push[0] = 2.0f * W * (2.0f * u[0] - u[0] * u[0]);
  else if ((g & 9) == 0 && u[0] < 0.0f)
    push[0] = 2.0f * W * (2.0f * u[0] + u[0] * u[0]);
  float world[3];
  FromFrame(world, truck->groundFrame, push);
  rbody_AddForce(rb, world);
}

// The mean slip friction of the surfaces under two wheels, where a wheel without a surface counts
// as 1. YawAids passes the front pair as well as the rear.
float RearSlipFriction(const PhysTruck* truck, int a, int b)
{
  const SurfaceType* s0 = truck->wheels[a].surface.get();
  const SurfaceType* s1 = truck->wheels[b].surface.get();
  return 0.5f * ((s0 ? s0->slipFriction : 1.0f) + (s1 ? s1->slipFriction : 1.0f));
}

// Damps the yaw, scales the steering during slides and then adds the yaw the steering asks for. It
// runs after SubStep has set curvature and corneringDemand, and before the tyre pass, because it
// changes both.
void YawAids(PhysTruck* truck, float s, const float* gv, uint32_t m)
{
  const TruckPhysData* d = truck->data.get();
  float q = 0.0f;
  int n = 0;
  for (const PhysWheel& w : truck->wheels)
    if (w.flags & CONTACT_ANY)
      q += w.bank, ++n;
  q = n ? q / static_cast<float>(n) : 0.0f;
  const float sf = truck->speedFraction;
  // Full banking or a standstill gives 1, and speed on flat ground brings it towards SLIDE_DECAY.
  // The ramp grows by 1/60 per sub-step, so from zero it needs two seconds to let the whole value
  // through.
  truck->slideDecay = (q + (1.0f - q) * (1.0f - sf + sf * d->SLIDE_DECAY[0])) * truck->recoveryRamp;
  truck->recoveryRamp = std::min(1.0f, truck->recoveryRamp + 1.0f / 60.0f);
  const bool spinning = truck->recoverySpin != 0.0f;
  // Steering towards the side the truck is sliding to, which is counter-steer. Slides of 0.5 or
  // less do not count, nor does a truck in a recovery spin.
  const bool opposite = truck->curvature * gv[0] > 0.0f && std::fabs(gv[0]) > 0.5f && !spinning;
  const bool rear = (m & 12) != 0;
  if (!(truck->flags & PT_STUNTS))
  {
    float w[3];
    ToFrame(w, truck->groundFrame, truck->body.AngularVelocity_WS);
    const float yaw = w[1];
    float y;
    if (opposite || !rear)
    {
      // Closes part of the gap to 1 each step: 5 percent with the wheel straight, 40 percent at
      // full lock. At full lock 0.5 becomes 0.4 + 0.6 * 0.5 = 0.7.
      const float a = std::fabs(s), r = 0.4f * a + 0.05f * (1.0f - a);
      truck->yawFriction = r + (1.0f - r) * truck->yawFriction;
      y = truck->yawFriction;
    }
    else
    {
      const float g = RearSlipFriction(truck, 2, 3);
      // Rear wheels that slip on a low-friction surface pull the target from 1 towards
      // STEER_YAW_FRICTION. The easing rate goes with the square of the steering, so with no
      // steering yawFriction stays where it is.
      const float qq =
          0.5f * (truck->wheels[2].slipMemory + truck->wheels[3].slipMemory) * (1.0f - g * g);
      const float target = 1.0f - qq + qq * d->STEER_YAW_FRICTION[0];
      const float k = s * s * d->POWERSLIDE_YAW_FRICTION[0];
      truck->yawFriction = (1.0f - k) * truck->yawFriction + k * target;
      y = truck->yawFriction;
    }
    // Counter-steering with the yaw against the slide: the cornering demand is dropped and this
    // step uses its own friction, while the stored yawFriction is left alone.
    if (Sign(yaw) != Sign(gv[0]) && opposite && rear)
    {
      const float g = RearSlipFriction(truck, 2, 3);
      truck->corneringDemand = 0.0f;
      y = g * g * d->STEER_YAW_FRICTION[0];
    }
    // A recovery spin keeps at least 80 percent of a yaw that goes its way, and a yaw against it
    // is stopped within the step.
    if (spinning)
      y = Sign(yaw) == Sign(truck->recoverySpin) ? std::min(y, 0.2f) : 1.0f;
    const float change[3] = {0.0f, -y * yaw, 0.0f};
    TurnBy(truck, change);
  }
  if (truck->latSlipFraction != 0.0f)
  {
    if (opposite)
    {
      const float p = 0.5f * (truck->wheels[0].slipMemory + truck->wheels[1].slipMemory) *
                      (1.0f - RearSlipFriction(truck, 0, 1));
      // The sharper the slide, the less steering is let through: a lateral share of 0.5 with no
      // front slip gives 0.25. Outside counter-steer the value recovers a quarter of the gap each
      // step, and the snap at 0.98 ends the approach.
      const float l = 1.0f - truck->latSlipFraction;
      truck->slipRecovery = l * l * (1.0f - p);
    }
    else
    {
      truck->slipRecovery = 0.25f + 0.75f * truck->slipRecovery;
      if (truck->slipRecovery >= 0.98f)
        truck->slipRecovery = 1.0f;
    }
  }
  if (truck->slipRecovery < 1.0f)
    truck->curvature *= truck->slipRecovery + (1.0f - truck->slipRecovery) * d->COUNTER_STEER[0];
  if ((truck->flags & PT_RELEASED) && !(truck->flags & PT_STUNTS))
  {
    // Speed times curvature is the yaw rate of driving that circle: 60 ft/s at 0.01 gives 0.6
    // rad/s. With the friction torque above, the yaw becomes (1 - y) * yaw + target, so y = 1
    // lands on the target while a smaller y lets the yaw build beyond it.
    float target = truck->forwardSpeed * truck->curvature;
    // With neither front wheel in contact the steering turns the truck by a reduced share, three
    // times larger during a kick but at most 1.
    if (!(m & 3))
    {
      float k = d->STEER_IN_AIR_SCALE[0];
      if (truck->kickMode & 1)
        k = std::min(1.0f, 3.0f * k);
      target *= k;
    }
    const float change[3] = {0.0f, target, 0.0f};
    TurnBy(truck, change);
  }
}

// Turns the force gathered in groundForce over the step into a weight-shift torque and the
// longAccel that WeightShift reads next step. Whatever adds to groundForce has to run before it,
// since it empties the sum.
void GroundForceTorque(PhysTruck* truck)
{
  const TruckPhysData* d = truck->data.get();
  RigidBody* rb = &truck->body;
  const float* rot = truck->truckOb->orient.rot;
  float b[3];
  mtx3_MulVec(b, rot, truck->groundForce);
  for (int k = 0; k < 3; ++k)
  {
    // Limits are per body axis and grow with mass. The absolute value keeps the clamp's bounds in
    // order, which std::clamp requires, even for a negative data value.
    const float l = d->WTSHIFT_MAX_FORCE[k] * rb->Mass;
    b[k] = std::clamp(b[k], -std::fabs(l), std::fabs(l));
  }
  mtx3_MulVecTransposed(truck->groundForce, rot, b);
  float arm[3], t[3];
  vec3_ScaleTo(arm, truck->groundNormal, -d->MASS_Y_OFFSET[0]);
  vec3_Cross(t, arm, truck->groundForce);
  rbody_AddTorque(rb, t);
  vec3_Zero(truck->groundForce);
  // In units of gravity: a force of 1600 on a mass of 100 under a gravity of 32 gives 0.5. Values
  // under 0.01 count as no acceleration.
  const float a = truck->gravity != 0.0f ? b[2] / rb->Mass / truck->gravity : 0.0f;
  truck->longAccel = Small(a, 0.01f);
}

// Holds the nose-up pitch of a kick while a rear wheel is on the ground. It edits the torque sum
// directly, so it must come after the other torques of the step, Stabilize's included, and before
// rbody_Integrate.
void KickUpkeep(PhysTruck* truck)
{
  // One fifteenth per sub-step, so a timer that starts at zero runs for about half a second.
  truck->kickTimer += 0.0666667f;
  if (truck->groundMask & 12)
  {
    RigidBody* rb = &truck->body;
    float v[3];
    ToFrame(v, truck->groundFrame, rb->LinearVelocity_WS);
    if (v[1] > 0.0f)
      v[1] = 0.0f;
    FromFrame(rb->LinearVelocity_WS, truck->groundFrame, v);
    // Drops the pitching torque gathered so far and leaves roll and yaw. The TurnBy below must
    // stay after this, or its own torque would be wiped too.
    float t[3], l[3];
    ToFrame(t, truck->groundFrame, rb->TorqueSum_WS);
    t[0] = 0.0f;
    FromFrame(rb->TorqueSum_WS, truck->groundFrame, t);
    const float c = Dot(truck->truckOb->orient.rot + 3, truck->groundNormal);
    ToFrame(l, truck->groundFrame, rb->AngularMomentum_WS);
    // Tilted 30 degrees or more from the ground, the truck stops pitching. Below that nose-down
    // spin is removed and a nose-up turn added, which fades with the tilt: u runs from 1 when
    // level to 0 at 30 degrees, so halfway it adds 0.125 of the full 0.75 rad/s.
    if (c <= 0.8660254f)
      l[0] = 0.0f;
    else
    {
      if (l[0] > 0.0f)
        l[0] = 0.0f;
      const float u = 7.464101f * (c - 0.8660254f);
      const float change[3] = {-0.75f * u * u * u, 0.0f, 0.0f};
      TurnBy(truck, change);
    }
    FromFrame(rb->AngularMomentum_WS, truck->groundFrame, l);
  }
  if (truck->kickTimer >= 1.0f)
    physics_EndKick(truck);
}

} // namespace

// Rewards or punishes a landing by how well the truck's up axis in its last airborne step matches
// the ground it meets. SubStep calls it after at least 16 steps in the air.
void physics_SmoothLanding(PhysTruck* truck)
{
  const TruckPhysData* d = truck->data.get();
  RigidBody* rb = &truck->body;
  // FindGround may have changed the normal since the step began, so the frame is built again.
  physics_BuildContactFrame(truck->groundFrame, truck->truckOb->orient.rot, truck->groundNormal);
  float v[3];
  ToFrame(v, truck->groundFrame, rb->LinearVelocity_WS);
  const float c = Dot(truck->groundNormal, truck->lastAirUp), cs = d->SMOOTH_LANDING_COS[0];
  if (c <= cs)
  {
    // Poor match: r runs from 0 at the limit to -1. The truck loses forward speed and is driven
    // into the ground by five times as much. A limit of 0.8 and a match of 0.4 give -0.5.
    const float r = cs != 0.0f ? std::clamp((c - cs) / cs, -1.0f, 0.0f) : -1.0f;
    const float loss = r * MPH * d->SMOOTH_LANDING_LOSS[0];
    v[2] += loss;
    v[1] += 5.0f * loss;
  }
  else
  {
    // Good match: a limit of 0.8 and a match of 0.9 give half the gain. Five times the gain is
    // taken off the vertical speed, which stops at zero and cannot turn into a bounce.
    const float r = (c - cs) / (1.0f - cs);
    const float gain = r * MPH * d->SMOOTH_LANDING_GAIN[0];
    const float toward = 5.0f * gain;
    v[1] = v[1] > 0.0f ? std::max(0.0f, v[1] - toward) : std::min(0.0f, v[1] + toward);
    v[2] += gain;
  }
  FromFrame(rb->LinearVelocity_WS, truck->groundFrame, v);
}

// True for three or four wheels, or two on a diagonal (masks 5 and 10). Two on one axle or side
// give 0.
int physics_BodyDamperOn(uint32_t groundMask)
{
  const int n = Count(groundMask);
  return n >= 3 || (n == 2 && (groundMask == 5 || groundMask == 10));
}

namespace
{
// Runs after FindGround, measures how hard each wheel has just landed, throws landing mud and
// tracks splashes.
void LandingAndSplash(PhysTruck* truck)
{
  const TruckPhysData* d = truck->data.get();
  bool splash = false;
  for (PhysWheel& w : truck->wheels)
  {
    // The attachment points are refreshed before a velocity is taken at them. The flag is cleared
    // after the loop, so that all four wheels get this.
    if (truck->flags & PT_FOUND_GROUND)
      physics_WorldAttach(w.worldAttach, truck, &w);
    if ((w.flags & CONTACT_ANY) && !(w.flags & WHEEL_WAS_CONTACT))
    {
      float v[3];
      rbody_GetPointVelocity(v, &truck->body, w.worldAttach);
      const float top = d->TOP_SPEED_MPH[0];
      // The speed into the ground, in mph, as a share of top speed: 22 ft/s is 15 mph, or 0.15
      // with a top of 100. It must be set before physics_AddLandingMud, which reads it, and it
      // stays until the wheel lifts.
      w.landingStrength =
          top != 0.0f ? std::clamp(-Dot(v, w.contactNormal) * 0.6818182f / top, 0.0f, 1.0f) : 0.0f;
      // The tyre pass met this wheel in the air, so its air ticks still count the flight.
      if (w.airTicks >= 6)
        physics_AddLandingMud(truck, w.index);
    }
    else if (!(w.flags & CONTACT_ANY))
      w.landingStrength = 0.0f;
    const SurfaceType* s = w.surface.get();
    if ((w.flags & CONTACT_ANY) && s && (s->flags & SURF_SPLASH))
      w.splashTicks = 0, splash = true;
    else if (w.splashTicks < 0xFFFF)
      ++w.splashTicks;
  }
  truck->flags &= ~PT_FOUND_GROUND;
  physics_UpdateWheelMeshHeights(truck);
  if (splash)
  {
    // The count of dry steps has to reach 16 before a new splash is reported. A splash after 10
    // dry steps reports nothing and leaves the count at 10, so six more dry steps are enough.
    if (truck->splashTicks >= 16)
      truck->flags |= PT_SPLASH;
    if (truck->splashTicks >= 16)
      truck->splashTicks = 0;
  }
  else if (truck->splashTicks < 0xFFFF)
    ++truck->splashTicks;
}

// One step of 1/30 s. Forces and torques are gathered first, rbody_Integrate applies them, and
// then the ground is found again, so the contact masks used up to that point come from the step
// before.
void SubStep(PhysTruck* truck)
{
  const TruckPhysData* d = truck->data.get();
  RigidBody* rb = &truck->body;
  WorldOb* ob = truck->truckOb.get();
  const float* rot = ob->orient.rot;
  const float mass = rb->Mass;
  PhysStepTerms k{};
  float s, t, b;
  Controls(truck, s, t, b);
  k.steering = s, k.netThrottle = truck->netThrottle;
  // 2. Frames.
  physics_BuildContactFrame(truck->groundFrame, rot, truck->groundNormal);
  const float tps = gameloop_Clock.framesPerSecond;
  for (int i = 0; i < 3; ++i)
    k.velocity[i] = (ob->orient.pos[i] - rb->PrevPosition[i]) * tps;
  ToFrame(k.groundVelocity, truck->groundFrame, rb->LinearVelocity_WS);
  const float rest = rbody_RestThreshold();
  // Creep below the engine's rest threshold reads as standing still. The part along the normal is
  // left as it is.
  if (k.groundVelocity[0] * k.groundVelocity[0] <= rest)
    k.groundVelocity[0] = 0.0f;
  if (k.groundVelocity[2] * k.groundVelocity[2] <= rest)
    k.groundVelocity[2] = 0.0f;
  // 3. Contact counts.
  const uint32_t m = truck->groundMask | truck->secondaryMask;
  k.mask = m;
  k.count = Count(m);
  const int touching = Count(truck->groundMask);
  const bool bodyDamper = physics_BodyDamperOn(truck->groundMask);
  // 4. Gravity.
  float g;
  // A launched or flying truck falls at a fixed 1.4 times gravity, without its gravityScale or the
  // catch-up pull, which otherwise applies in the air.
  if (truck->flags & (PT_LAUNCH | PT_FLYING))
    g = 1.4f * d->GRAVITY_FPS[0];
  else
  {
    g = d->GRAVITY_FPS[0] * truck->gravityScale;
    if (truck->airTicks >= 1)
      g += truck->catchUp * d->OP_GRAVITY[0];
  }
  truck->gravity = g;
  truck->weight = mass * g;
  k.gravityFactor = (truck->flags & (PT_LAUNCH | PT_FLYING)) ? 1.4f : truck->gravityScale;
  // 5. Speeds.
  Speeds(truck, k.velocity, k.groundVelocity);
  truck->tractionLoad = truck->weight + mass * truck->speedFraction * d->SPEED_TRACTION[0];
  // 6. Path.
  truck->engineBrakeCopy = truck->flags & PT_ENGINE_BRAKE;
  physics_TrackPath(truck);
  if (!truck->nitroActive)
  {
    // Refilled in every step with nitro off, so that nitro begins with a full window.
    truck->nitroWindow =
        static_cast<uint16_t>(physmath::Whole(d->NITRO_HEAVYHIT_TICKS[0], 0, 0xFFFF));
    truck->flags &= ~PT_NITRO_WINDOW_OVER;
  }
  const PathSector* ps = truck->pathSector.get();
  const float across =
      ps ? pathsector_GetLimitFraction(ps, ob->orient.pos[0], ob->orient.pos[2]) : 0.5f;
  truck->across = across;
  // 1 in the middle of the road and 0 at either edge: 0.25 and 0.75 both give 0.5. Without a
  // sector the truck counts as centred.
  truck->centredness = across < 0.5f ? 2.0f * across : 2.0f - 2.0f * across;
  // Smooths the turn ahead by taking 70 percent of the new reading: a jump from 0 to 1 reads 0.7,
  // then 0.91.
  truck->pathTurnAhead = 0.3f * truck->pathTurnAhead + 0.7f * physics_PathTurn(truck);
  // 7, 8.
  WeightShift(truck);
  SteeringGeometry(truck, s);
  // 9. Drive and brake.
  const int gear = truck->controls ? truck->controls->gear : 0;
  truck->gearTopSpeed = physics_GearFraction(d, gear) * truck->topSpeed;
  // The drive on the body sees the truck's own speed; the engine's torque on the rear wheels
  // sees their spin (read the other way round, a wheel the torque spins ahead of the road revs
  // the body's drive to its limiter and a truck cannot pull away).
  float drive = 0.0f, plain = 0.0f;
  physics_GetDriveForce(truck, gear, &drive, DRIVE_CLEAR_ENGINE_BRAKE | DRIVE_FORWARD_SPEED,
                        truck->netThrottle);
  physics_GetDriveForce(truck, gear, &plain, 0, truck->netThrottle);
  k.drive = drive * mass;
  k.plainDrive = plain * mass;
  const float brake = b * d->BRAKE_FORCE[0];
  k.brake = brake * mass;
  // 10.
  if (truck->groundMask & 3)
  {
    // Steering effect comes back over five steps after the front wheels touch and drains at the
    // same rate in the air, which avoids a jerk on landing.
    truck->frontGripRamp = std::min(1.0f, truck->frontGripRamp + 0.2f);
    truck->curvature *= truck->frontGripRamp;
    // Speed squared times curvature is the sideways acceleration of the turn: 60 ft/s at 0.01
    // gives 36.
    truck->corneringDemand = truck->curvature * truck->forwardSpeed * truck->forwardSpeed;
  }
  else
  {
    truck->frontGripRamp = std::max(0.0f, truck->frontGripRamp - 0.2f);
    truck->corneringDemand = 0.0f;
  }
  // 11. Per unit mass, as the drive scale is.
  if (gear)
  {
    // Braking is capped at what would stop the truck in one step of 1/30 s, so at 0.5 ft/s it
    // counts for at most 15. k.brake keeps the uncapped force.
    const float bb = std::min(30.0f * truck->absForwardSpeed, brake);
    truck->driveBalance = std::clamp(truck->invDriveScale * (drive - bb), -1.0f, 1.0f);
  }
  else
    truck->driveBalance = 0.0f;
  truck->frontSteerLoad = (truck->groundMask & 3) ? s * truck->speedFraction : 0.0f;
  // 12, 13.
  truck->tractionScale = 1.0f;
  Nitro(truck);
  if (truck->catchUp != 0.0f)
  {
    const float q = truck->catchUp * truck->pathSideFactor;
    truck->tractionScale *= 1.0f - q + q * d->OP_TRACTION[0];
  }
  // 14.
  physics_SpreadWheelLoads(truck, m);
  physics_ApplyWheelDampers(truck);
  if (bodyDamper)
    physics_ApplyBodyDamper(truck, touching);
  physics_UpdateSuspension(truck, g, truck->driveBalance);
  // 15-17.
  TipBack(truck, m, k.groundVelocity);
  YawAids(truck, s, k.groundVelocity, m);
  // 18, 19.
  if (m)
    physics_ApplyTyreForces(truck, k);
  else
    physics_AirbornePass(truck, k);
  // 20.
  GroundForceTorque(truck);
  // 21, 22.
  physics_UpdateSpinRecovery(truck);
  physics_Stabilize(truck);
  physics_ApplySurfaceBoost(truck);
  if (truck->flags & PT_LAUNCH)
    physics_UpdateLaunch(truck);
  if (truck->kickMode & 1)
    KickUpkeep(truck);
  // 24.
  rbody_Integrate(rb, 1);
  rb->LinearVelocity_WS[1] = std::clamp(rb->LinearVelocity_WS[1], -953.33337f, 953.33337f);
  worldob_UpdateBounds(ob, 0);
  // Once a step, for every wheel: the slide redirect reads neither point, and the next tyre pass
  // spins a wheel by its move between them (refreshed twice, none would spin).
  for (PhysWheel& w : truck->wheels)
  {
    vec3_Copy(w.prevWorldAttach, w.worldAttach);
    physics_WorldAttach(w.worldAttach, truck, &w);
  }
  // 25.
  physics_SlideRedirect(truck);
  // 26.
  if (!truck->gravityTouched && truck->gravityReturn != 0.0f)
  {
    // Drifts back to normal gravity and settles when it reaches or crosses 1: from 0.95 a step of
    // 0.1 gives 1.05, the signs differ, and it is set to exactly 1.
    const float before = truck->gravityScale;
    truck->gravityScale += truck->gravityReturn;
    if ((before - 1.0f) * (truck->gravityScale - 1.0f) <= 0.0f)
      truck->gravityScale = 1.0f, truck->gravityReturn = 0.0f;
  }
  // 27.
  physics_FindGround(truck);
  // 28.
  if (!truck->groundMask)
  {
    ++truck->airTicks;
    // rot points at the live orientation, so this is the attitude after the move. The last copy
    // before touchdown is what physics_SmoothLanding compares.
    vec3_Copy(truck->lastAirUp, rot + 3);
  }
  else
  {
    // Has to read the air ticks before they are reset below.
    if (truck->airTicks >= 16)
      physics_SmoothLanding(truck);
    if ((truck->flags & PT_LAUNCH) && truck->stuntCountdown < 1)
    {
      truck->flags &= ~PT_LAUNCH;
      rb->Flags &= ~RB_NO_ROTATION;
    }
    truck->airTicks = 0;
  }
  // 29.
  LandingAndSplash(truck);
  // 30.
  PhysWheel* w = truck->wheels;
  // Couples the rear wheels: the faster loses three quarters of dv and the slower gains a quarter.
  // Spins of 40 and 20 with a coupling of 0.5 give dv = 10 and end at 32.5 and 22.5.
  const float dv = (w[2].spin - w[3].spin) * d->VISCUOUS_COUPLING[0];
  if (dv < 0.0f)
    w[2].spin -= 0.25f * dv, w[3].spin += 0.75f * dv;
  else
    w[2].spin -= 0.75f * dv, w[3].spin += 0.25f * dv;
  // 31.
  float target = truck->heldBoost + (truck->nitroActive ? d->NITRO_BONUS_MPH[0] : 0.0f);
  // A higher boost applies at once, but a lower one waits until the truck is below its top speed,
  // so the end of a boost does not cut the limit under a truck still running at it.
  if (target > truck->appliedBoost || truck->horizontalSpeed < truck->topSpeed)
    truck->appliedBoost = target;
  // 32.
  physics_UpdateEngine(truck, t);
  // 33. Before the release a truck only settles.
  if (!(truck->flags & PT_RELEASED))
    rb->LinearVelocity_WS[0] = rb->LinearVelocity_WS[2] = 0.0f;
}
} // namespace

// Turns the truck's up axis towards the ground normal and sets roll and pitch damping. The
// upside-down flag and the fading of old damping happen even during a launch or flight, when the
// rest is skipped.
void physics_Stabilize(PhysTruck* truck)
{
  const TruckPhysData* d = truck->data.get();
  RigidBody* rb = &truck->body;
  const float* rot = truck->truckOb->orient.rot;
  const float* up = rot + 3;
  if (Dot(up, truck->groundNormal) < 0.05f)
    truck->flags |= PT_UPSIDE_DOWN;
  else
    truck->flags &= ~PT_UPSIDE_DOWN;
  // The damping set below holds for about one step, then fades.
  for (int i : {0, 2})
  {
    rb->AngularDamping_BS[i] *= 0.25f;
    if (rb->AngularDamping_BS[i] < 0.001f)
      rb->AngularDamping_BS[i] = 0.0f;
  }
  if (truck->flags & (PT_LAUNCH | PT_FLYING))
    return;
  float target[3];
  ToFrame(target, rot, truck->groundNormal);
  const auto* words = static_cast<const uint32_t*>(truck->gameColl.get());
  const bool held = words && (words[1] & 1);
  if (!(truck->groundMask | truck->secondaryMask) && !held)
  {
    // In the air the nose drops off the throttle and lifts on it.
    const float t = std::min(1.0f, truck->netThrottle + (truck->nitroActive ? 0.75f : 0.0f));
    // 182 units are about one degree, so the data angles act as degrees. No throttle gives the
    // full NOSE_DIVE_ANGLE, half throttle gives none, and full throttle the full FLY_PITCH_ANGLE
    // the other way.
    const float units = 182.0f * (1.0f - 2.0f * t);
    const float a =
        units * (units <= 0.0f ? d->FLY_PITCH_ANGLE[0] : d->NOSE_DIVE_ANGLE[0]) / RADIAN_UNITS;
    const float c = std::cos(a), sn = std::sin(a);
    const float y = target[1], z = target[2];
    target[1] = c * y - sn * z;
    target[2] = sn * y + c * z;
  }
  // Body up (0, 1, 0) crossed with the target.
  float axis[3] = {target[2], 0.0f, -target[0]};
  if (up[1] < 0.0f)
  {
    // The cross product shrinks towards zero as the truck comes to lie flat on its roof, where the
    // most help is needed, so it is brought to full length first. Exactly flat gives no direction
    // at all, and a roll is chosen.
    const float len = std::sqrt(axis[0] * axis[0] + axis[2] * axis[2]);
    if (len > 0.0f)
      axis[0] /= len, axis[2] /= len;
    else
      axis[0] = 0.0f, axis[2] = -1.0f;
    axis[0] *= d->TURN_OVER_SCALE[0], axis[2] *= d->TURN_OVER_SCALE[0];
  }
  for (int i = 0; i < 3; ++i)
    axis[i] *= d->STABALIZER[i];
  float w[3], torque[3];
  FromFrame(w, rot, axis);
  rbody_MulWorldInertiaScaled(torque, rb, w, STEP);
  rbody_AddTorque(rb, torque);
  // With the up axis at a right angle to the target or beyond, no new damping is set and the old
  // keeps fading.
  const float c = target[1];
  if (c <= 0.0f)
    return;
  // The share of wheels down blends from the MAX damping in the air to the MIN on all four. The
  // fade is 1 minus the fourth power of the alignment: none when aligned, 0.59 at 0.8.
  const float f = 0.25f * static_cast<float>(Count(truck->groundMask));
  const float c2 = c * c, fade = 1.0f - c2 * c2;
  float spin[3];
  ToFrame(spin, rot, rb->AngularVelocity_WS);
  if (spin[2] * up[1] >= 0.0f)
    rb->AngularDamping_BS[2] =
        ((1.0f - f) * d->STABALIZER_ROLL_MAX[0] + f * d->STABALIZER_ROLL_MIN[0]) * fade;
  // Pitch is damped while the nose moves further from level: with the nose up, rot[7] is positive
  // and a nose-up spin is negative.
  if (spin[0] * rot[7] <= 0.0f)
    rb->AngularDamping_BS[0] =
        ((1.0f - f) * d->STABALIZER_PITCH_MAX[0] + f * d->STABALIZER_PITCH_MIN[0]) * fade;
}

// Keeps the four wheel spheres at the wheels' attachment height plus a fifth of their radius. A
// list with fewer than four spheres is left alone, as the index of the last four would fall before
// its start.
void physics_UpdateWheelMeshHeights(PhysTruck* truck)
{
  // The game-collision record's sixth word: its sphere list, the last four at the wheels.
  const auto* words = static_cast<const uint32_t*>(truck->gameColl.get());
  if (!words)
    return;
  auto* list = console::ee::HostPtr<PhysSphereList>(words[5]);
  if (!list || list->count < 4 || !list->spheres.get())
    return;
  PhysSphere* s = list->spheres.get() + (list->count - 4);
  for (int i = 0; i < 4; ++i)
    s[i].centre[1] = truck->wheels[i].attach[1] + 0.2f * s[i].radius;
}

void physics_Step(PhysTruck* truck)
{
  // Cleared once per displayed frame, so a splash raised in any of its sub-steps is still visible
  // after the call.
  truck->flags &= ~PT_SPLASH;
  // Counts displayed frames, not sub-steps.
  if (truck->stuntCountdown > 0)
    --truck->stuntCountdown;
  if (truck->flags & PT_NO_AIDS)
    physics_EndKick(truck);
  const FrameClock& c = gameloop_Clock;
  // Elapsed time in sub-steps, fraction dropped: 2.7 runs two and less than 1 runs none. The cap
  // of four keeps a long frame from piling up work.
  const float ticks = 30.0f * c.frameSeconds * static_cast<float>(c.framesThisStep);
  int n = ticks >= 1.0f ? static_cast<int>(std::min(ticks, 4.0f)) : 0;
  for (int i = 0; i < n; ++i)
    SubStep(truck);
}

namespace
{
// The truck the branch choosers measure, while they are installed.
float s_chooserAt[2];

// The arm whose entry edge (its far edge going forward, its near edge going back) the truck
// projects onto within the edge's width, the one nearest the edge's middle; arm 0 when none.
int ChooseArm(const PathSectorList* list, bool forward)
{
  // Arm 0 is also the answer for an empty list, so the callers get an index in every case.
  int best = 0;
  float nearest = 1.0f;
  for (int i = 0; i < list->count; ++i)
  {
    const PathSector* s = list->arms.get()[i].get();
    const PathPoint* e = s ? (forward ? s->farEdge.get() : s->nearEdge.get()) : nullptr;
    if (!e || !(e->width > 0.0f))
      continue;
    // Where the truck falls along the edge, 0 at its start and 1 at its far end. Edges without
    // width were skipped above, which keeps this division valid.
    const float t =
        ((s_chooserAt[0] - e->x) * e->dirX + (s_chooserAt[1] - e->z) * e->dirZ) / e->width;
    if (t < 0.0f || t > 1.0f)
      continue;
    // An accepted arm is at most 0.5 from the middle, so the starting value of 1 lets the first
    // one win. On a tie the earlier arm stays.
    if (std::fabs(t - 0.5f) < nearest)
      nearest = std::fabs(t - 0.5f), best = i;
  }
  return best;
}

int ChooseNext(PathSectorList* list, PathSector*, void*)
{
  return ChooseArm(list, true);
}

int ChoosePrev(PathSectorList* list, PathSector*, void*)
{
  return ChooseArm(list, false);
}

// The choosers in place for one query from the truck's place, the earlier ones put back after.
struct Choosers
{
  // The position is stored before the choosers go in, since they read it from the shared
  // s_chooserAt. The object must stay alive for the whole path query.
  explicit Choosers(const PhysTruck* truck)
  {
    s_chooserAt[0] = truck->truckOb->orient.pos[0];
    s_chooserAt[1] = truck->truckOb->orient.pos[2];
    next = path_SetNextChooser(ChooseNext);
    prev = path_SetPrevChooser(ChoosePrev);
  }
  ~Choosers()
  {
    path_SetNextChooser(next);
    path_SetPrevChooser(prev);
  }
  PathChooser next, prev;
};

// A sector's way of travel (x, z): from its far edge's middle to its near edge's.
void SectorDirection(float* out, PathSector* s)
{
  float a[2], b[2];
  pathsector_GetFarEdgePoint(a, s, 0.5f);
  pathsector_GetNearEdgePoint(b, s, 0.5f);
  const float dx = b[0] - a[0], dz = b[1] - a[1];
  const float l = std::sqrt(dx * dx + dz * dz);
  // When both middles coincide, out is not written and keeps its earlier direction.
  if (l > 0.0f)
    out[0] = dx / l, out[1] = dz / l;
}

// The sine of the angle between two unit directions in (x, z). Swapping the arguments flips the
// sign, so callers must keep the order.
float Cross(const float* x, const float* p)
{
  return x[1] * p[0] - x[0] * p[1];
}

float Dot2(const float* a, const float* b)
{
  return a[0] * b[0] + a[1] * b[1];
}
} // namespace

// Works out the road's direction at the truck, blended across sector joints so that it does not
// jump there. Without a sector the old values stay.
void physics_TrackPath(PhysTruck* truck)
{
  PathSector* s = truck->pathSector.get();
  if (!s)
    return;
  if (truck->flags & PT_PATH_CHANGED)
  {
    SectorDirection(truck->sectorDir, s);
    truck->flags &= ~PT_PATH_CHANGED;
  }
  // Near its entry the sector's way blends with the one before it, near its exit with the one
  // after, evenly at the edges.
  const Choosers choosers(truck);
  const float along = truck->along;
  PathSector* other = nullptr;
  float u;
  const float* dir;
  if (along <= 0.5f)
  {
    truck->flags &= ~PT_PAST_MIDDLE;
    pathsector_GetPrev(&other, s, nullptr);
    // The neighbour's direction is worked out again when the neighbour changes, for instance when
    // the chooser picks another arm at a fork. A missing neighbour is stored as well, so that one
    // found later counts as a change.
    if (other != truck->prevPathSector.get())
    {
      truck->prevPathSector = other;
      if (other)
        SectorDirection(truck->prevSectorDir, other);
    }
    // 0 in the sector's middle and 0.5 at its edge: at along = 0.1 the result is 60 percent own
    // direction and 40 percent the previous one's.
    u = 0.5f - along, dir = truck->prevSectorDir;
  }
  else
  {
    truck->flags |= PT_PAST_MIDDLE;
    pathsector_GetNext(&other, s, nullptr);
    if (other != truck->nextPathSector.get())
    {
      truck->nextPathSector = other;
      if (other)
        SectorDirection(truck->nextSectorDir, other);
    }
    u = along - 0.5f, dir = truck->nextSectorDir;
  }
  if (!other)
    dir = truck->sectorDir;
  const float x = (1.0f - u) * truck->sectorDir[0] + u * dir[0];
  const float z = (1.0f - u) * truck->sectorDir[1] + u * dir[1];
  const float l = std::sqrt(x * x + z * z);
  // Opposite directions can cancel out at an edge, and then the last pathDir is kept.
  if (l > 0.0f)
    truck->pathDir[0] = x / l, truck->pathDir[1] = z / l;
}

// Returns how sharply the road turns ahead, from -1 to 1, and 0 without a sector.
float physics_PathTurn(PhysTruck* truck)
{
  PathSector* s = truck->pathSector.get();
  if (!s)
    return 0.0f;
  const Choosers choosers(truck);
  float narrowest;
  const float a = std::clamp(
      path_GetTurnAhead(&narrowest, s, truck->along, 0.0f, 500.0f) / 16384.0f, -1.0f, 1.0f);
  // Lifts gentle turns and keeps sign and ends: 0.5 becomes 0.75, -0.5 becomes -0.75 and 1 stays
  // 1.
  return 2.0f * a - a * std::fabs(a);
}

// Returns 0 to 1: how far the steered heading and the motion both lead off the road on the truck's
// side of it. In the air or without a sector it is 0.
float physics_PathSteerFactor(PhysTruck* truck, float steer)
{
  if (!truck->pathSector.get() || truck->airTicks)
    return 0.0f;
  // The heading turned by the steer angle: the front wheels' forward axis.
  float h[2] = {truck->frontFrame[6], truck->frontFrame[8]};
  const float hl = std::sqrt(Dot2(h, h));
  if (hl > 0.0f)
    h[0] /= hl, h[1] /= hl;
  const float* p = truck->sectorDir;
  const float* v = truck->velocityDir;
  // Which way the road's edge lies decides which steering and headings lead off it.
  const float side = truck->across < 0.5f ? 1.0f : -1.0f;
  // Steering to this side by more than 0.05 gives 0, whatever the heading.
  if (side * steer > 0.05f)
    return 0.0f;
  const float ch = side * Cross(h, p), cv = side * Cross(v, p);
  if (ch < 0.0f || cv < 0.0f)
    return 0.0f;
  // Facing or moving back along the sector counts as 1, since the sine would shrink again past a
  // right angle. Otherwise the sines multiply: 0.5 and 0.2 give 0.1.
  const float f1 = Dot2(h, p) < 0.0f ? 1.0f : ch;
  const float f2 = Dot2(v, p) < 0.0f ? 1.0f : cv;
  return f1 * f2;
}
