// phystyre.cpp -- the tyre model of the step: each wheel's share of the weight and of the slope,
// the drive, brake, rolling and cornering terms made one friction force under a friction-circle
// limit, the wheels' spin and slip, and the slide redirect.
#include <algorithm>
#include <cmath>

#include "engine/mtx3.h"
#include "truck/engine/math.h"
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
constexpr uint32_t CONTACT_ANY = WHEEL_CONTACT | WHEEL_SECONDARY;
constexpr uint32_t SLIDE_BITS = 0x2f;

bool Wall(const SurfaceType* s)
{
  return s && (s->flags & (SURF_WALL | SURF_WALL_SILENT));
}

float Field(const SurfaceType* s, float SurfaceType::*f, float none)
{
  // A wheel with no surface gets the neutral value given by the caller, such as 1 for friction and
  // 0 for drag.
  return s ? s->*f : none;
}

float Recip(int n)
{
  return n > 0 ? 1.0f / static_cast<float>(n) : 0.0f;
}

void Flag(PhysTruck* truck, uint32_t bit)
{
  // The friction limit is worked out for the truck as a whole, so the flag goes to the four wheels
  // alike, also to one in the air.
  for (PhysWheel& w : truck->wheels)
    w.flags |= bit;
}

// The smaller of two opposing parts goes into the larger.
void Cancel(float& q, float& s)
{
  if (q * s >= 0.0f)
    return;
  // The sum stays the same: -300 against 100 becomes -200 and 0.
  if (std::fabs(q) < std::fabs(s))
    s += q, q = 0.0f;
  else
    q += s, s = 0.0f;
}

float Decay(float v, float keep, float below)
{
  v *= keep;
  // The snap to zero ends the tail: with keep 0.2 and a limit of 0.01, 0.5 goes to 0.1, 0.02 and
  // then 0.
  return std::fabs(v) < below ? 0.0f : v;
}
} // namespace

// Builds three unit axes in the order side, normal, forward, with forward being the frame's own
// heading laid into the contact plane. The normal is copied as it comes, so it must already be a
// unit vector.
void physics_BuildContactFrame(float* out, const float* frame, const float* normal)
{
  vec3_Copy(out + 3, normal);
  float side[3];
  vec3_Cross(side, normal, frame + 6);
  // The heading runs almost along the normal, as when the nose points straight at the surface, and
  // its cross product is too short to trust. The frame's side axis then gives the forward
  // direction.
  if (Dot(side, side) <= 0.001f)
  {
    float f[3];
    vec3_Cross(f, frame, normal);
    vec3_NormalizeTo(out + 6, f);
    vec3_Cross(out, normal, out + 6);
    return;
  }
  vec3_NormalizeTo(out, side);
  vec3_Cross(out + 6, out, normal);
}

// Moves the spin by ground friction first and by drive or brake second. Both come in as forces at
// the tread, and a turns a force into a change of spin for one step.
void physics_UpdateWheelSpin(PhysWheel* w, PhysTruck*, float target, float friction)
{
  const float a = (1.0f / 30.0f) / (w->radius * w->tyreMass);
  if (friction != 0.0f)
  {
    const float e = target / w->radius - w->spin;
    // Friction pulls the spin toward that of a wheel rolling at the target speed and stops there,
    // however large it is. A target of 0 therefore slows the wheel to rest.
    const float step = std::min(std::fabs(friction * a), std::fabs(e));
    w->spin += e < 0.0f ? -step : step;
  }
  float t = w->driveTorque * a;
  if (w->flags & WHEEL_BRAKING)
  {
    // Braking only ever stops the wheel.
    t = -Sign(w->spin) * std::fabs(t);
    if (std::fabs(t) > std::fabs(w->spin))
      t = -w->spin;
    w->spin += t;
    if (std::fabs(w->spin) < 0.001f)
      w->spin = 0.0f;
  }
  else
    w->spin += t;
  // These flags carry over to the next step, where physics_ApplyTyreForces uses them to hold a
  // resting wheel against side pull and to scale the drag of a locked one.
  if (w->spin != 0.0f)
    w->flags &= ~(WHEEL_NOT_SPINNING | WHEEL_LOCKED);
  else
    w->flags |= WHEEL_NOT_SPINNING | ((w->flags & WHEEL_BRAKING) ? WHEEL_LOCKED : 0u);
}

void physics_AirbornePass(PhysTruck* truck, PhysStepTerms& k)
{
  const TruckPhysData* d = truck->data.get();
  RigidBody* rb = &truck->body;
  // The launch factor must match the 1.4 in physics_FlightTime, which planned the flight.
  const float gf = (truck->flags & (PT_LAUNCH | 0x400)) ? 1.4f : truck->gravityScale;
  for (int i = 0; i < 4; ++i)
  {
    PhysWheel& w = truck->wheels[i];
    w.flags &= ~SLIDE_BITS;
    w.latSlip = 0.0f;
    w.longSlip = Decay(w.longSlip, 0.2f, 0.01f);
    w.slipTarget = 0.0f;
    w.slipMemory = Decay(w.slipMemory, 1.0f - w.slipReturn, 0.001f);
    // The weight is applied as four wheel loads; forces without a point add no turning.
    const float down[3] = {0.0f, -truck->workingLoads[i] * gf, 0.0f};
    rbody_AddForce(rb, down);
    // The rear wheels' drive term of the tyre pass (E without the road's pull).
    w.driveTorque = i >= 2 ? k.plainDrive - k.brake : -k.brake;
    if (k.drive < k.brake)
      w.flags |= WHEEL_BRAKING;
    physics_UpdateWheelSpin(&w, truck, 0.0f, 0.1f * truck->weight);
    ++w.airTicks;
  }
  const float hs = truck->horizontalSpeed;
  if (!(hs > 1.0f))
    return;
  const float on = d->AIR_DRAG_RAMP_ON[0], off = d->AIR_DRAG_RAMP_OFF[0];
  const float t = static_cast<float>(truck->airTicks);
  float ramp;
  // Drag grows with the square of the time aloft and then fades the same way. With on = 10 and off
  // = 20 it is 0.25 at tick 5, full at 10, 0.25 again at 20 and gone from 30. An on of zero skips
  // the first branch, so nothing is divided by it.
  if (t < on)
    ramp = (t / on) * (t / on);
  else if (t < std::floor(on + off) && off > 0.0f)
  {
    const float u = 1.0f - (t - on) / off;
    ramp = u * u;
  }
  else
    return;
  // hs is in here and the velocity is multiplied in below, so drag grows with the square of the
  // speed. The vertical part stays zero, which leaves the fall alone.
  const float c =
      -(d->AIR_DRAG[0] + truck->catchUp * d->OP_AIR_DRAG[0]) * 0.0001f * rb->Mass * ramp * hs;
  const float drag[3] = {c * k.velocity[0], 0.0f, c * k.velocity[2]};
  rbody_AddForce(rb, drag);
}

// Works in three stages: a loop splits the weight at each wheel and sums motion and pull, a middle
// part turns the sums into one ground force under the friction limit, and a last loop updates spin
// and slip. The middle part leaves drive2, brake2, overFront and overRear in k for the last loop.
void physics_ApplyTyreForces(PhysTruck* truck, PhysStepTerms& k)
{
  const TruckPhysData* d = truck->data.get();
  RigidBody* rb = &truck->body;
  const float mass = rb->Mass, g = truck->gravity, W = truck->weight;
  const float* rot = truck->truckOb->orient.rot;
  const float gf = k.gravityFactor;
  float frontGrip = 0.0f, rearGrip = 0.0f, drag = 0.0f, slideDrag = 0.0f, bank = 0.0f;
  float slope[3] = {}, stop[3] = {}, motion[3] = {};
  uint16_t airBefore[4];
  // Gravity's parts are applied at the centre, so they do not turn the truck.
  const float centre[3] = {rb->OrientRef->pos[0], rb->OrientRef->pos[1], rb->OrientRef->pos[2]};
  for (int i = 0; i < 4; ++i)
  {
    PhysWheel& w = truck->wheels[i];
    // The contact branch resets airTicks, and the last loop still needs the time aloft for its
    // landing friction.
    airBefore[i] = w.airTicks;
    w.flags &= ~SLIDE_BITS;
    if (k.drive < k.brake)
      w.flags |= WHEEL_BRAKING;
    if (!(w.flags & CONTACT_ANY))
    {
      const float f[3] = {0.0f, -truck->workingLoads[i] * gf, 0.0f};
      rbody_AddForceAtPoint(rb, centre, f);
      ++w.airTicks;
      continue;
    }
    const bool front = i < 2;
    const SurfaceType* s = w.surface.get();
    float* cf = w.contactFrame;
    // The front wheels take the steered frame, so their forward and side parts follow the steering
    // and not the body.
    physics_BuildContactFrame(cf, front ? truck->frontFrame : rot, w.contactNormal);
    float wv[3];
    ToFrame(wv, cf, k.velocity);
    const float slip = Field(s, &SurfaceType::slipFriction, 1.0f);
    const float peak = Field(s, &SurfaceType::peakFriction, 1.0f);
    const float threshold = d->TIRE_SLIP_THRESHOLD[0];
    // Grip fades from peak to slipping friction as slip is remembered. With a threshold of 0.2 and
    // a memory of 0.05 it is three quarters peak and one quarter slip. A zero threshold goes
    // straight to the slip value without a division.
    if (w.slipMemory < threshold)
    {
      const float u = w.slipMemory / threshold;
      w.grip = slip * u + peak * (1.0f - u);
    }
    else
      w.grip = slip;
    (front ? frontGrip : rearGrip) += w.grip;
    w.surfaceDrag =
        Field(s, &SurfaceType::resistance, 0.0f) * ((w.flags & WHEEL_LOCKED) ? slip : 1.0f);
    drag += w.surfaceDrag;
    slideDrag += Field(s, &SurfaceType::slideDrag, 0.0f);
    // Counts the sideways tilt only when it matches the way of steering.
    w.bank = std::max(0.0f, k.steering > 0.0f ? -cf[1] : cf[1]);
    bank += w.bank;
    const bool wall = Wall(s);
    float F = -(truck->workingLoads[i] + w.tyreMass * g);
    if (wall)
      F *= 4.0f;
    if (truck->flags & PT_LAUNCH)
      F *= 1.4f;
    // The y parts of the three contact axes split the downward load into side, normal and forward.
    // On a climb of 30 degrees cf[7] is 0.5, so half the load pulls the truck back, as F is
    // negative.
    float L = cf[1] * F, N = cf[4] * F, G = cf[7] * F;
    const float down[3] = {0.0f, cf[4] * N * gf, 0.0f};
    rbody_AddForceAtPoint(rb, centre, down);
    if (!wall)
    {
      // A wheel at rest takes no side pull: a parked truck does not creep.
      if (w.flags & WHEEL_NOT_SPINNING)
        L = 0.0f;
      else
      {
        // The largest side pull is what would give this wheel's share of the mass its own forward
        // speed in one step, so a slow wheel hardly drifts down a side slope.
        const float cap = 30.0f * mass * w.shareTotal * std::fabs(wv[2]);
        L = std::clamp(L, -cap, cap);
      }
      const float t = k.netThrottle;
      const float up = 1.0f - d->UP_SLOPE_SCALE[0];
      // Throttle eases the uphill pull, in full from a quarter upward. With UP_SLOPE_SCALE at 0.4
      // the factor is 0.6 there and 0.8 at half that throttle.
      if (G < 0.0f)
        G *= t >= 0.25f ? up : (1.0f - 4.0f * t) + 4.0f * t * up;
      else if (G > 0.0f && wv[2] > 0.0f && truck->driveBalance > 0.0f)
      {
        const float b = truck->driveBalance;
        G *= b >= 0.25f ? 0.4f : (1.0f - 4.0f * b) + 0.4f * 4.0f * b;
      }
    }
    if (s && (s->flags & SURF_SPLASH) && !truck->nitroActive && w.splashTicks >= 16)
      G -= 3.0f * truck->speedFraction * w.surfaceDrag * truck->topSpeed * w.shareTotal * mass;
    // The weight's normal part went in above; only a wall's hold adds more along the normal.
    float normalPart = 0.0f;
    if (wall)
    {
      // A wall holds the truck hardest when its up axis lies along the wall's normal; the square
      // makes the hold fall off quickly as it leans.
      const float c = Dot(w.contactNormal, rot + 3);
      normalPart += 350.0f * c * c * mass;
    }
    float part[3] = {L, normalPart, G}, world[3];
    vec3_AddTo(slope, FromFrame(world, cf, part));
    // A rear wheel that is rolling backwards without a brake also has its forward motion resisted;
    // for the others just the side motion counts here.
    const bool rearFree = !front && !(w.flags & WHEEL_BRAKING) && wv[2] < 0.0f;
    const float stopPart[3] = {wv[0], 0.0f, rearFree ? wv[2] : 0.0f};
    vec3_AddTo(stop, FromFrame(world, cf, stopPart));
    const float motionPart[3] = {wv[0], 0.0f, wv[2]};
    vec3_AddTo(motion, FromFrame(world, cf, motionPart));
    if (w.airTicks)
      w.flags |= WHEEL_LANDED;
    w.airTicks = 0;
  }
  const uint32_t m = k.mask;
  // Bits 0 and 1 of the mask are the front wheels, bits 2 and 3 the rear.
  int nf = 0, nr = 0;
  for (int i = 0; i < 4; ++i)
    if (m & (1u << i))
      ++(i < 2 ? nf : nr);
  const int n = nf + nr;
  // Cleared before the test, so that when the ground force is left out the last loop sees no
  // excess.
  k.overFront = k.overRear = 0.0f;
  if ((truck->flags & PT_RELEASED) && !(truck->flags & PT_STUNTS) && n > 0)
  {
    frontGrip *= Recip(nf), rearGrip *= Recip(nr);
    const float inv = Recip(n);
    const float b = bank * inv, r = slideDrag * inv;
    float grip = (frontGrip * static_cast<float>(nf) + rearGrip * static_cast<float>(nr)) * inv;
    truck->surfaceDrag = drag * inv;
    const float* gfm = truck->groundFrame;
    float A[3], M[3], S[3];
    // Thirty times the mass turns the average velocity into the force that would stop it within
    // one step, which makes it comparable with the pulls in S.
    ToFrame(A, gfm, stop), vec3_Scale(A, 30.0f * mass * inv);
    ToFrame(M, gfm, motion), vec3_Scale(M, 30.0f * mass * inv);
    ToFrame(S, gfm, slope);
    float E = k.plainDrive - k.brake, R = -k.brake;
    const float vf = k.groundVelocity[2];
    if (S[2] != 0.0f && Sign(S[2]) == Sign(vf))
    {
      // The slope's pull along the way also loads the drive or the brake it goes with.
      if (Sign(E) == Sign(S[2]))
        E += S[2];
      if (Sign(R) == Sign(S[2]))
        R += S[2];
    }
    // p is the part of the cornering demand put in directly with the pull. The rest, Cr, has to
    // pass the friction limit below.
    const float p = std::min(1.0f, truck->frontWeight * d->POWERSLIDE_TURN_FACTOR[0] + b);
    const float C = truck->corneringDemand * mass;
    S[0] += p * C;
    const float Cr = (1.0f - p) * C;
    float T = (m & 12) ? k.drive : 0.0f;
    float along = -0.06f * W, sideways = (r + 0.06f) * W;
    float K = std::fabs(A[0]);
    // The motion and the pull together tell which way the truck is going or about to go, and the
    // friction terms are turned against that.
    const float ms = M[0] + S[0], mf = M[2] + S[2];
    if (mf < 0.0f)
    {
      R = -R, along = -along;
      if (T < 0.0f)
        T = -T;
    }
    if (ms > 0.0f)
      K = -K, sideways = -sideways;
    // Friction takes no more than the motion and pull it answers: at rest it is nothing.
    const float sideNeed = std::fabs(K) + std::fabs(sideways);
    // Example: a need of 400 against a motion of 300 is scaled by 0.75 to just 300. Without this,
    // friction would push a nearly still truck back the other way. A need of zero does not get in,
    // so there is no division by it.
    if (std::fabs(ms) < sideNeed)
    {
      const float q = std::fabs(ms) / sideNeed;
      K *= q, sideways *= q;
    }
    S[0] += sideways;
    const float negT = T < 0.0f ? T : 0.0f;
    const float alongNeed = std::fabs(R + along + negT);
    if (std::fabs(mf) < alongNeed)
    {
      const float q = std::fabs(mf) / alongNeed;
      R *= q, along *= q;
      if (T < 0.0f)
        T *= q;
    }
    S[2] += along;
    const float TL = truck->tractionLoad;
    const float fb = frontGrip * TL, rb2 = rearGrip * TL;
    const float fl = R - (k.brake > 0.0f ? 0.15f * A[2] : 0.0f);
    // What the front tyres are asked for, side and along together. A demand of 1.3 times their
    // grip gives overFront = 0.3, which becomes the slip target of the front wheels; the rear is
    // treated alike.
    const float df = std::sqrt((K + Cr) * (K + Cr) + fl * fl);
    if (df > fb && fb > 0.0f)
      k.overFront = std::clamp(df / fb - 1.0f, 0.0f, 1.0f);
    const float rl = R + T - 0.15f * A[2];
    const float dr = std::sqrt(K * K + rl * rl);
    if (dr > rb2 && rb2 > 0.0f)
      k.overRear = std::clamp(dr / rb2 - 1.0f, 0.0f, 1.0f);
    const float cap = std::fabs(truck->slideDecay * truck->tractionScale * TL * grip);
    K = std::clamp(K, -cap, cap);
    const float total = std::fabs(K) + std::fabs(R) + std::fabs(Cr) + std::fabs(T);
    // The shared grip is weighted by which axle carries which term: cornering counts the front,
    // drive the rear, and the rest the average.
    if (total > 0.001f)
      grip = ((std::fabs(K) + std::fabs(R)) * grip + std::fabs(Cr) * frontGrip +
              std::fabs(T) * rearGrip) /
             total;
    // The circle limits what the tyres carry before it meets the slope's pull: cancelled first,
    // a brake holding against a slope would be exempt and hold on ice as on tarmac.
    float Q[3] = {K + Cr, 0.0f, R + T};
    const float budget = TL * truck->tractionScale * grip;
    const float q2 = Q[0] * Q[0] + Q[2] * Q[2];
    const float blend = truck->slideBlend;
    // slideBlend softens the limit. With a demand of 5000 and a budget of 4000, a blend of 0 cuts
    // the force to 0.8 of it, 0.5 to about 0.906, and 1 leaves it whole.
    const float limit2 = blend * q2 + (1.0f - blend) * budget * budget;
    if (limit2 < q2)
    {
      const float kk = std::sqrt(limit2 / q2), s = truck->latSlipFraction;
      const float sideF = std::min(1.0f, kk * (1.0f - s + s * d->POWERSLIDE_X_TRACTION[0]) *
                                             (1.0f + b * d->BANK_TRACTION_BONUS[0]));
      if (sideF < 1.0f)
        Q[0] *= sideF, Flag(truck, WHEEL_SLIDE_SIDE);
      const float alongF = std::min(1.0f, kk * (1.0f - s + s * d->POWERSLIDE_TRACTION[0]));
      // The drive is cut as well, because the last loop uses k.drive for the front wheels' torque.
      if (alongF < 1.0f)
        Q[2] *= alongF, Flag(truck, WHEEL_SLIDE_ALONG), k.drive *= alongF;
    }
    Cancel(Q[0], S[0]);
    Cancel(Q[2], S[2]);
    float ground[3] = {S[0] + Q[0], S[1], S[2] + Q[2]}, world[3];
    FromFrame(world, gfm, ground);
    rbody_AddForce(rb, world);
    // Taken after the slope has been cancelled, so it holds what is left of the tyres' own forward
    // force.
    truck->longAccel = Q[2];
    vec3_Copy(truck->groundForce, world);
    k.drive2 = E;
    k.brake2 = R;
  }
  else
  {
    k.drive2 = k.plainDrive - k.brake;
    k.brake2 = -k.brake;
  }
  // Spin and slip of each wheel under the ground force's terms.
  for (int i = 0; i < 4; ++i)
  {
    PhysWheel& w = truck->wheels[i];
    const bool contact = (w.flags & CONTACT_ANY) != 0;
    const bool front = i < 2;
    if (front)
      w.driveTorque =
          k.brake2 + (contact ? k.drive * math_Cos(static_cast<int32_t>(truck->steerAngle)) : 0.0f);
    else
      w.driveTorque = k.drive2 - (contact ? 0.06f * W : 0.0f);
    if (!contact)
    {
      w.slipTarget = 0.0f;
      w.longSlip = Decay(w.longSlip, 0.2f, 0.01f);
      w.latSlip = 0.0f;
      w.slipMemory = Decay(w.slipMemory, 1.0f - w.slipReturn, 0.001f);
      physics_UpdateWheelSpin(&w, truck, 0.0f, 0.1f * W);
      continue;
    }
    float v[3], cv[3];
    rbody_GetPointVelocity(v, rb, w.worldAttach);
    ToFrame(cv, w.contactFrame, v);
    float ratio = 0.0f;
    const float fs = std::fabs(truck->forwardSpeed);
    if (fs > 1.0f)
    {
      // Slip is the tread's speed against the truck's: a spin of 30 at radius 1.5 over a speed of
      // 40 gives 0.125. Below, a braking wheel may only lag and a free one only run ahead. At one
      // foot per second or less it stays 0, as the division would blow up.
      ratio = w.spin * w.radius / fs - 1.0f;
      ratio = (w.flags & WHEEL_BRAKING) ? std::clamp(ratio, -1.0f, 0.0f)
                                        : std::clamp(ratio, 0.0f, 1.0f);
    }
    w.slipTarget = front ? k.overFront : k.overRear;
    // The memory follows the target at two rates, slipReturn on the way down and slipDecay on the
    // way up, so grip can be lost and regained at different speeds.
    if (w.slipTarget < w.slipMemory)
    {
      w.slipMemory = w.slipReturn * w.slipTarget + (1.0f - w.slipReturn) * w.slipMemory;
      if (w.slipMemory < 0.05f)
        w.slipMemory = 0.0f;
    }
    else
      w.slipMemory = w.slipDecay * w.slipTarget + (1.0f - w.slipDecay) * w.slipMemory;
    // Slip is reported only while the axle's demand exceeds its grip. Otherwise it dies away, even
    // if the wheel's speed does not quite match the ground's.
    if (w.slipTarget != 0.0f)
    {
      const float hs = truck->horizontalSpeed;
      float lat = hs > 1.0f ? std::min(1.0f, std::fabs(cv[0]) / hs) : 0.0f;
      w.latSlip = lat < 0.01f ? 0.0f : lat;
      w.longSlip = std::fabs(ratio) < 0.01f ? 0.0f : ratio;
      if (w.longSlip < 0.0f)
        w.flags |= WHEEL_SKIDDING;
      else if (w.longSlip > 0.0f && !front)
        w.flags |= WHEEL_SPINNING;
    }
    else
    {
      w.longSlip = Decay(w.longSlip, 0.2f, 0.01f);
      w.latSlip = 0.0f;
    }
    float friction = W * Field(w.surface.get(), &SurfaceType::peakFriction, 1.0f);
    if (!(w.flags & WHEEL_WAS_CONTACT))
    {
      // A landing wheel is brought up to ground speed harder the longer it was in the air, up to
      // 2.5 times after 15 steps. Six steps give a = 0.4 and a factor of 1.6.
      const float a = std::min(1.0f, static_cast<float>(airBefore[i]) / 15.0f);
      friction *= 2.5f * a + (1.0f - a);
    }
    float moved[3], cm[3];
    // The attachment point's travel since the step before, so times 30 it is a speed. The copy in
    // contactMotion is what physics_UpdateWheelEffects later reads for trails and particles.
    vec3_Sub(moved, w.worldAttach, w.prevWorldAttach);
    ToFrame(cm, w.contactFrame, moved);
    vec3_Copy(w.contactMotion, cm);
    physics_UpdateWheelSpin(&w, truck, 30.0f * cm[2], friction);
  }
}

// Turns part of the sideways velocity into forward velocity for each wheel in contact. It writes
// the body's velocity directly, with no force, so it acts at once.
void physics_SlideRedirect(PhysTruck* truck)
{
  if (truck->flags & PT_STUNTS)
    return;
  const TruckPhysData* d = truck->data.get();
  RigidBody* rb = &truck->body;
  // Rises quickly with the throttle: half throttle already gives 0.75 of the way from
  // SLIDE_REDIRECT to THROTTLE_SLIDE_REDIR.
  const float v = truck->netThrottle, q = 2.0f * v - v * v;
  float redirect = (q * d->THROTTLE_SLIDE_REDIR[0] + (1.0f - q) * d->SLIDE_REDIRECT[0] +
                    truck->catchUp * d->OP_SLIDE_REDIRECT[0]) *
                   truck->recoveryRamp;
  const float* rot = truck->truckOb->orient.rot;
  const float body = Dot(rot, rb->LinearVelocity_WS);
  const float steer = Dot(truck->frontFrame, rb->LinearVelocity_WS);
  const float ratio = body != 0.0f ? steer / body : 0.0f;
  // The body and the steered wheels slide to opposite sides, so nothing is redirected unless bit 0
  // of kickMode is set. The ratio is then negative and the sideways part grows instead.
  if (Sign(body) != Sign(steer))
    redirect = (truck->kickMode & 1) ? redirect * ratio : 0.0f;
  else if (std::fabs(ratio) < 1.0f)
    redirect *= ratio;
  // The wheels work one after another on the same velocity, so the effect builds up with the
  // number in contact.
  for (PhysWheel& w : truck->wheels)
  {
    if (!(w.flags & CONTACT_ANY))
      continue;
    float f[3];
    ToFrame(f, w.contactFrame, rb->LinearVelocity_WS);
    const float before = f[0] * f[0] + f[2] * f[2];
    const float r = redirect * f[0];
    f[2] += std::fabs(r);
    f[0] -= r;
    const float after = f[0] * f[0] + f[2] * f[2];
    // Sideways speed turns into forward speed, never into more speed.
    if (after > before && after > 0.0f)
    {
      // Example: side 10 and forward 30 with redirect 0.2 become 8 and 32, whose squares sum to
      // 1088 against 1000. Both are scaled by 0.959 to restore the old speed; the part along the
      // normal is not touched.
      const float s = std::sqrt(before / after);
      f[0] *= s, f[2] *= s;
    }
    FromFrame(rb->LinearVelocity_WS, w.contactFrame, f);
  }
}
