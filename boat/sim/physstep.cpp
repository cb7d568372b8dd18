// physstep.cpp -- one frame of a craft's physics: frame set-up and controls, the water on the
// hull, propulsion, steering, hop, gravity and stabilisers, recovery, spin and integration. The
// steps run in a fixed order and share one PhysStepValues record; forces accumulate into the
// body, which is integrated once at the end.
#include "boat/sim/physstep.h"

#include <cmath>

#include "boat/engine/flow.h"
#include "boat/engine/gamecoll.h"
#include "boat/engine/list.h"
#include "boat/engine/math.h"
#include "boat/engine/mtx3.h"
#include "boat/engine/orient.h"
#include "boat/engine/quat.h"
#include "boat/engine/rbody.h"
#include "boat/engine/sector.h"
#include "boat/engine/worldcoll.h"
#include "boat/engine/worldob.h"
#include "boat/sim/chasecam.h"
#include "boat/sim/game.h"
#include "boat/sim/path.h"
#include "boat/sim/physboat.h"
#include "boat/sim/physcoll.h"
#include "boat/sim/physdata.h"
#include "boat/sim/water.h"

namespace
{
constexpr float MPH_TO_FTS = 1.4666667f;
constexpr float FTS_TO_MPH = 0.6818182f;
// CTRL_FAR_CHANGED is a one-time mark: EntryAndFarNear converts the boat on the next step and
// clears it.
constexpr uint32_t CTRL_FAR = 0x800;
constexpr uint32_t CTRL_FAR_CHANGED = 0x2000;
constexpr uint32_t ST_DRY = 0x2, ST_WET = 0x4, ST_HALF_WET = 0x8, ST_ALL_WET = 0x10;
constexpr uint32_t ST_BOOSTING = 0x40, ST_COASTING = 0x800, ST_CHARGED = 0x1000;
// Unlike the two lines above, these bits survive physstep_Controls and stay until something clears
// them.
constexpr uint32_t ST_REORIENT = 0x2000, ST_RECOVERED = 0x8000;

int FramesPerSecond()
{
  return static_cast<int>(gameloop_FrameRate + 0.5f);
}

int32_t Signed16(int32_t a)
{
  // Folds an angle into -32768..32767, so 65535 becomes -1 and small tilts either way lie round
  // zero.
  a &= 0xffff;
  return a >= 32768 ? a - 65536 : a;
}

// Elements 0-2 are the body's right-hand x axis in world space, 3-5 its up axis and 6-8 its
// forward axis. Hence r[4] is 1 upright and negative upside down, and r[7] is positive with the
// nose up.
const float* Rot(const PhysBoat* boat)
{
  return boat->body->OrientRef->rot;
}

// Water height under a world point, with the step's offset; false without a sector.
bool WaterAt(const PhysBoat* boat, const float* w, float* height, Sector** sectorOut = nullptr)
{
  // Looks outward from the boat's own sector. The offset added below is the one physstep_Derived
  // sets for this boat, so the hull steps must come after it. On failure neither output is
  // written.
  Sector* s = sector_Find(boat->path.worldSector.get(), w[0], w[2]);
  if (!s)
    return false;
  *height = phys_State.waterOffset + water_GetHeight(s, w[0], w[2]);
  if (sectorOut)
    *sectorOut = s;
  return true;
}

bool BodyPointWet(const PhysBoat* boat, float x, float y, float z)
{
  const float p[3] = {x, y, z};
  float w[3], h;
  orient_LocalToWorld(w, p, boat->body->OrientRef.get());
  return WaterAt(boat, w, &h) && h - w[1] > 0.0f;
}

// The water surface normal from three heights round the point.
void SurfaceNormal(float* n, const Sector* s, float x, float z)
{
  // The three samples form an equilateral triangle 0.5 ft from the point, and the normal is the
  // cross product of two of its sides. Its y part is a positive constant, so the length cannot be
  // zero and the normal points up; flat water gives 0, 1, 0.
  const float h0 = water_GetHeight(s, x, z + 0.5f);
  const float h1 = water_GetHeight(s, x + 0.4330127f, z - 0.25f);
  const float h2 = water_GetHeight(s, x - 0.4330127f, z - 0.25f);
  n[0] = 0.75f * ((h2 - h0) - (h1 - h0));
  n[1] = 0.6495190f;
  n[2] = 0.4330127f * ((h2 - h0) + (h1 - h0));
  const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  n[0] /= len;
  n[1] /= len;
  n[2] /= len;
}

float Limited(float f, float limit)
{
  // A limit of -1 means unlimited. Only the upper side is cut.
  return limit != -1.0f && f > limit ? limit : f;
}

// Records where the turn begins and sets its pace. For 1 second at 60 frames, time advances by
// 1/60 a step; the first 0.67, about 40 frames, turns the boat (state 1), and the rest returns the
// steering (state 2).
void StartRecovery(PhysBoat* boat, float seconds)
{
  RigidBody* rb = boat->body.get();
  quat_Copy(boat->recoverStartRot, rb->Quat_WS);
  boat->recoverVel[0] = rb->LinearVelocity_WS[0];
  boat->recoverVel[1] = rb->LinearVelocity_WS[2];
  boat->recoverSpeed = std::sqrt(boat->recoverVel[0] * boat->recoverVel[0] +
                                 boat->recoverVel[1] * boat->recoverVel[1]);
  const float frames = static_cast<float>(FramesPerSecond()) * seconds;
  boat->recoverRate = 1.0f / frames;
  boat->recoverFrames = frames * 0.67f;
  boat->recoverTime = boat->recoverSettle = 0.0f;
  boat->recoverState = 1;
}

// ---- 1-8: entry, far or near, power, data, controls, start zone, booster, derived values ----

// The boat's game collision record, for the far/near switch (none: nothing to switch).
GameColl* GameCollOf(const PhysBoat* boat)
{
  const WorldOb* ob = boat->worldOb.get();
  const WorldColl* coll = ob ? ob->coll.get() : nullptr;
  return coll ? coll->game.get() : nullptr;
}

// False when the step ends here (skipped, no sector, or a far boat stepped simply).
bool EntryAndFarNear(PhysBoat* boat)
{
  // Leaves before anything is touched, so a skipped boat keeps its state as it was.
  if (boat->controlFlags & PHYS_CTRL_SKIP)
    return false;
  if (boat->path.sector && boat->startDistance != 0.0f)
  {
    const float d = boat->startDistance - boat->path.distanceToGo;
    // A boat still behind its starting point counts as at 0.
    boat->distanceSinceStart = d < 0.0f ? 0.0f : d;
  }
  if (!boat->path.worldSector)
    return false;
  RigidBody* rb = boat->body.get();
  float* vel = rb->LinearVelocity_WS;
  if (boat->controlFlags & CTRL_FAR)
  {
    if (boat->controlFlags & CTRL_FAR_CHANGED)
    {
      // The full step's running states mean nothing to the simple one, so they are dropped once,
      // at the switch.
      boat->motionState = boat->spinCause = 0;
      boat->status = 0;
      const float mph = std::sqrt(vel[0] * vel[0] + vel[2] * vel[2]) * FTS_TO_MPH;
      boat->planing = mph >= boat->data->DRAG_ONPLANE_MPH ? 1 : 0;
      boat->capsizeTimer = 2 * FramesPerSecond();
      boat->startThrottleClass = boat->startCheckPending = 0;
      boat->hopState = boat->hopFrames = 0;
      // From feet per second to feet per frame: 120 ft/s at 60 frames becomes 2. The mark is
      // cleared below, or the next step would scale it again.
      for (int i = 0; i < 3; ++i)
        vel[i] *= gameloop_FrameTime;
      boat->controlFlags &= ~CTRL_FAR_CHANGED;
      // The simple step moves the boat in feet a frame with no collision answer of its own:
      // its contacts are off until it is near again, so no response pushes it in the wrong
      // units.
      gamecoll_ClearModes(GameCollOf(boat), 1, 1);
    }
    phys_StepSimple(boat, boat->steer, boat->throttle);
    return false;
  }
  if (boat->controlFlags & CTRL_FAR_CHANGED)
  {
    // Becoming near turns the velocity back into feet per second, and the full step starts with no
    // rotation.
    for (int i = 0; i < 3; ++i)
    {
      rb->AngularMomentum_WS[i] = rb->AngularVelocity_WS[i] = 0.0f;
      vel[i] *= gameloop_FrameRate;
    }
    boat->controlFlags &= ~CTRL_FAR_CHANGED;
    gamecoll_SetModes(GameCollOf(boat), 1, 1);
  }
  return true;
}

void PowerAndData(PhysBoat* boat, PhysStepValues& v)
{
  const PhysData* d = boat->data.get();
  const float a = boat->speedAdjust;
  // A positive speedAdjust adds up to 160 mph per unit and scales power: 0.25 gives 40 mph more,
  // 1.5 times the power and, for useKind 0, stabiliser blends of 0.5.
  if (a > 0.0f)
  {
    v.motorTop = d->POWER_TOP_MPH + 160.0f * a;
    v.boosterTop = d->POWER_BOOSTER_TOP_MPH + 160.0f * a;
    v.motorPower = d->POWER_MOTOR * (1.0f + 2.0f * a);
    v.boosterPower = d->POWER_BOOSTER * (1.0f + 2.0f * a);
    if (boat->useKind == 0)
      boat->pitchStabilizerBlend = boat->rollStabilizerBlend = std::fmin(1.0f, 2.0f * a);
  }
  else
  {
    v.motorTop = d->POWER_TOP_MPH;
    v.boosterTop = d->POWER_BOOSTER_TOP_MPH;
    v.motorPower = d->POWER_MOTOR;
    v.boosterPower = d->POWER_BOOSTER;
    if (boat->useKind == 0)
      boat->pitchStabilizerBlend = boat->rollStabilizerBlend = 0.0f;
  }
  // The mass is worked out again only after the data has changed, not on every step.
  if (d->changeCount != boat->dataChangeCount)
  {
    boat->dataChangeCount = d->changeCount;
    phys_RefreshMass(boat);
  }
  physstep_RefreshBoosterSound(boat);
}
} // namespace

// Turns the raw inputs into v.s, v.t and v.b, which the later steps obey. The boat's own steer and
// throttle stay as they were, because some code still needs what the driver really asks for.
void physstep_Controls(PhysBoat* boat, PhysStepValues& v)
{
  RigidBody* rb = boat->body.get();
  v.s = boat->steer;
  v.t = boat->throttle;
  v.b = boat->boostRequest;
  // recoverSettle climbs from 0 to 1 in this state, so steering returns gradually after a
  // recovery.
  if (boat->recoverState == 2)
    v.s *= boat->recoverSettle;
  if (boat->boosterState != 2)
    v.b = 0;
  const uint32_t c = boat->controlFlags;
  if (c & (0x20u | 0x40u))
  {
    v.s = v.t = 0.0f;
    v.b = 0;
  }
  // A held boat is frozen horizontally but can still bob. Engine load uses the raw throttle in
  // this case, so the engine can rev while v.t is 0. The else branch lifts the freeze on the first
  // step without the flag.
  if (c & PHYS_CTRL_HELD)
  {
    v.s = v.t = 0.0f;
    v.b = 0;
    rb->Flags |= RB_FREEZE_X | RB_FREEZE_Z;
  }
  else
  {
    rb->Flags &= ~(RB_FREEZE_X | RB_FREEZE_Z);
    const float e = boat->data->STEER_EXPONENTIAL;
    // Mixes a cube into the steering for finer control near the centre while full lock stays full:
    // with e = 0.5, 0.5 becomes 0.0625 + 0.25 = 0.3125 and 1 stays 1.
    if (!(c & PHYS_CTRL_COMPUTER) && e != 0.0f)
      v.s = e * v.s * v.s * v.s + (1.0f - e) * v.s;
  }
  // Only the power goes; steering still works while the boat runs out.
  if (c & PHYS_CTRL_OUT_OF_TIME)
  {
    v.t = 0.0f;
    v.b = 0;
  }
  // Must come before the mask below, since landing detection compares this copy with the new wet
  // bit.
  boat->prevStatus = boat->status;
  boat->status &= ~(0x2u | 0x4u | 0x8u | 0x10u | 0x20u | 0x40u | 0x800u | 0x1000u);

  // 6. No reverse in the start zone.
  if (boat->noReverseDistance != 0.0f)
  {
    // Reverse is cancelled and the boat marked as coasting only inside the zone. Leaving it zeroes
    // noReverseDistance, so drifting back does not bring the rule back.
    if (boat->distanceSinceStart <= boat->noReverseDistance)
    {
      if (boat->throttle <= 0.1f)
      {
        if (v.t < 0.0f)
          v.t = 0.0f;
        boat->status |= ST_COASTING;
      }
    }
    else
      boat->noReverseDistance = 0.0f;
  }
  // 7. Booster count.
  if (!v.b)
    boat->boosterFrames = 0;
  else
  {
    boat->status |= ST_BOOSTING;
    // A spin starts the charge over even while boost is held.
    if (boat->motionState == 2)
      boat->boosterFrames = 0;
    else
    {
      // With 1.5 seconds at 60 frames the hull is charged on the 90th boosted frame. The count
      // stops at the limit, and letting go of the boost resets it.
      const auto limit = static_cast<uint32_t>(
          std::fmax(0.0f, boat->data->COLL_MIGHTYHULL_CHARGE_SECS * gameloop_FrameRate));
      if (boat->boosterFrames < limit)
        ++boat->boosterFrames;
      if (boat->boosterFrames >= limit)
        boat->status |= ST_CHARGED;
    }
  }
}

// Reads the motion before this step adds any force, so the steps that follow work from one
// consistent snapshot. It needs the top speeds from PowerAndData.
void physstep_Derived(PhysBoat* boat, PhysStepValues& v)
{
  const PhysData* d = boat->data.get();
  RigidBody* rb = boat->body.get();
  const float* r = Rot(boat);
  const float* w = rb->AngularVelocity_WS;
  // The dot product with each body axis brings the rotation rate from world into body space.
  for (int i = 0; i < 3; ++i)
    v.wb[i] = r[3 * i] * w[0] + r[3 * i + 1] * w[1] + r[3 * i + 2] * w[2];
  boat->laneBonus = 0.0f;
  v.boosterTopLane = v.boosterTop + d->POWER_CENTER_LANE_ADD_MPH;
  v.motorTopLane = v.motorTop + d->POWER_CENTER_LANE_ADD_MPH;
  for (int i = 0; i < 3; ++i)
    v.v[i] = rb->LinearVelocity_WS[i];
  v.speed = std::sqrt(v.v[0] * v.v[0] + v.v[1] * v.v[1] + v.v[2] * v.v[2]);
  v.invSpeed = v.speed > 0.0f ? 1.0f / v.speed : 0.0f;
  // The nose direction flattened onto the water plane. With the boat standing on end it has no
  // length, and +z is used instead.
  const float hl = std::sqrt(r[6] * r[6] + r[8] * r[8]);
  if (hl > 0.0f)
  {
    v.heading[0] = r[6] / hl;
    v.heading[1] = r[8] / hl;
  }
  else
  {
    v.heading[0] = 0.0f;
    v.heading[1] = 1.0f;
  }
  v.horizSpeed = std::sqrt(v.v[0] * v.v[0] + v.v[2] * v.v[2]);
  // Unlike the heading, the travel direction is zero at rest, so products with it vanish.
  if (v.horizSpeed > 0.0f)
  {
    v.travel[0] = v.v[0] / v.horizSpeed;
    v.travel[1] = v.v[2] / v.horizSpeed;
  }
  else
    v.travel[0] = v.travel[1] = 0.0f;
  boat->speedMph = v.horizSpeed * FTS_TO_MPH;
  // A top speed of zero gives a ratio of 1 instead of a division by zero.
  v.speedRatio = v.motorTopLane > 0.0f ? std::fmin(1.0f, boat->speedMph / v.motorTopLane) : 1.0f;
  v.fwdSpeed = r[6] * v.v[0] + r[7] * v.v[1] + r[8] * v.v[2];
  const float topFts = v.motorTopLane * MPH_TO_FTS;
  v.fwdRatio = topFts > 0.0f ? std::fmin(1.0f, std::fabs(v.fwdSpeed) / topFts) : 1.0f;
  // Two thresholds stop flicker: with 30 mph in the data the boat planes above 36 and drops off
  // below 24, and in between it keeps its state.
  if (boat->speedMph > 1.2f * d->DRAG_ONPLANE_MPH)
    boat->planing = 1;
  else if (boat->speedMph < 0.8f * d->DRAG_ONPLANE_MPH)
    boat->planing = 0;
  v.planeFactor = boat->planing ? 1.0f : 0.0f;
  boat->roll = Signed16(math_Atan2(r[1], r[4]));
  // Nose up gives a negative pitch.
  boat->pitch = Signed16(math_Atan2(-r[7], r[4]));
  boat->yaw = math_Atan2(r[6], r[8]) & 0xffff;
  // Rounding can push r[7] just past 1, and the fmax keeps the root real.
  boat->forwardLevel = std::sqrt(std::fmax(0.0f, 1.0f - r[7] * r[7]));
  float k = 1.0f;
  const float m = d->APPLY_POINT_LIFT_MULTIPLIER;
  // Pulls the heights at which forces act towards the centre as the nose rises. At 45 degrees up
  // (-8192) with a multiplier of 0.4, k = 1 - 0.5 * 0.4 = 0.8. The coordinates used for the wet
  // tests are not affected.
  if (m != 0.0f && boat->pitch >= -16383 && boat->pitch <= -1)
    k = 1.0f - (static_cast<float>(-boat->pitch) / 16384.0f) * m;
  v.propApplyY = d->PROP_APPLY_Y * k;
  v.rudderApplyY = d->RUDDER_APPLY_Y * k;
  v.keelApplyY = d->KEEL_APPLY_Y * k;
  const float a = boat->speedAdjust;
  const float ext = 1.0f + d->HELPER_EXTENSION_PERCENTAGE * 0.01f;
  // Moves the wet-test points out by a share of the extension: 20 percent at a speedAdjust of 0.5
  // multiplies the height by 1.1.
  auto extend = [&](float c) { return a != 0.0f ? (1.0f - a) * c + a * c * ext : c; };
  v.propCoordY = extend(d->PROP_COORD_Y);
  v.rudderCoordY = extend(d->RUDDER_COORD_Y);
  v.keelCoordY = extend(d->KEEL_COORD_Y);
  if (PathSector* ps = boat->path.sector.get())
  {
    path_GetDirectionAt(ps, boat->path.fraction, v.track);
    v.trackDot = v.track[0] * v.heading[0] + v.track[1] * v.heading[1];
  }
  else
  {
    v.track[0] = 1.0f;
    v.track[1] = 0.0f;
    v.trackDot = 0.0f;
  }
  // Shared state that belongs to the boat now being stepped; the next boat overwrites it. The
  // water seems higher to a faster boat, within the two limits.
  phys_State.waterOffset = math_Clamp(d->LIFT * v.horizSpeed, d->LIFT_MIN, d->LIFT_MAX);
  // Roll and pitch friction start from zero. The stabilisers set them again only when the boat is
  // tilting further, so old friction never lingers.
  rb->AngularFriction_BS[0] = 0.0f;
  rb->AngularFriction_BS[1] = d->FRICTION_ANGULAR_YAW;
  rb->AngularFriction_BS[2] = 0.0f;
}

// ---- 9-13: the water on the hull --------------------------------------------------------------

void physstep_HullPoints(PhysBoat* boat, PhysStepValues& v)
{
  const PhysData* d = boat->data.get();
  RigidBody* rb = boat->body.get();
  const Orient* o = rb->OrientRef.get();
  const float* up = o->rot + 3;
  // In the reduced mode useKind 0 tests every second point and the others every fourth; kf then
  // multiplies buoyancy and vertical drag to make up for the points left out.
  const uint32_t k = phys_State.reducedPoints ? (boat->useKind == 0 ? 2u : 4u) : 1u;
  const auto kf = static_cast<float>(k);
  const float* points = boat->hullPoints.get();
  int wet = 0;
  float depthSum = 0.0f;
  for (uint32_t i = 0; i < boat->hullPointCount / k; ++i)
  {
    const float* p = points + 3 * (i * k);
    float w[3], h;
    orient_LocalToWorld(w, p, o);
    Sector* s = nullptr;
    if (!WaterAt(boat, w, &h, &s))
      continue;
    float depth = h - w[1];
    if (!(depth > 0.0f))
      continue;
    float n[3];
    SurfaceNormal(n, s, w[0], w[2]);
    ++wet;
    // Turns the vertical depth into the distance square to the surface, which is shorter on a
    // slope.
    depth *= n[1];
    if (depth > 0.0f)
      depthSum += depth;
    // A spinning boat gets no water force, but its wet points are still counted, since the end of
    // the spin depends on touching water.
    if (boat->motionState == 2)
      continue;
    // Buoyancy.
    const float dc = math_Clamp(depth, d->BUOYANCY_DEPTH_MIN, d->BUOYANCY_DEPTH_MAX);
    if (dc > 0.0f)
    {
      // Grows with depth to the power 1.5: depth 4 gives 8 times the force of depth 1. It acts
      // along the surface normal, so a slope also pushes the hull sideways.
      const float f = d->BUOYANCY * dc * std::sqrt(dc) * kf;
      const float force[3] = {n[0] * f, n[1] * f, n[2] * f};
      rbody_AddForceAtPoint(rb, w, force);
    }
    // Vertical drag.
    float pv[3];
    rbody_GetLocalPointVelocity(pv, rb, p);
    const float vn = pv[0] * n[0] + pv[1] * n[1] + pv[2] * n[2];
    // Entering the water is resisted by the square of the speed and leaving it in proportion to
    // the speed. The second part is dropped while a hop is pushing, or it would hold the hull
    // down.
    if (vn < 0.0f)
    {
      const float f =
          math_Clamp(d->DRAG_DOWN * vn * vn * kf, d->DRAG_DOWN_MIN * kf, d->DRAG_DOWN_MAX * kf);
      const float force[3] = {0.0f, f * n[1], 0.0f};
      rbody_AddForceAtPoint(rb, w, force);
    }
    else if (boat->hopFrames == 0)
    {
      const float f = math_Clamp(vn * d->DRAG_UP * kf, d->DRAG_UP_MIN * kf, d->DRAG_UP_MAX * kf);
      const float force[3] = {0.0f, -f * n[1], 0.0f};
      rbody_AddForceAtPoint(rb, w, force);
    }
    // Upright drag.
    const float c = std::fabs(up[0] * n[0] + up[1] * n[1] + up[2] * n[2]);
    // Zero when level with the surface, upright or inverted, and 1 when lying on a side.
    float x = 1.0f - c;
    const float z = d->DRAG_UPRIGHT_DEADZONE;
    if (x > z)
    {
      // Stretches what lies beyond the dead zone back to 0..1 so the drag starts smoothly: with z
      // = 0.2, 0.6 becomes 0.5.
      if (z != 0.0f)
        x = (x - z) / (1.0f - z);
      float f = x * d->DRAG_UPRIGHT * std::sqrt(pv[0] * pv[0] + pv[2] * pv[2]);
      f = Limited(f, d->DRAG_UPRIGHT_MAX);
      float lv[3];
      rbody_GetLocalPointVelocityLocal(lv, rb, p);
      // Points against the point's own up or down motion, in body space.
      const float force[3] = {0.0f, lv[1] < 0.0f ? f : -f, 0.0f};
      rbody_AddLocalForceAtLocalPoint(rb, p, force);
    }
  }
  v.wetCount = wet;
  v.wetFraction = static_cast<float>(wet) * boat->hullPointWeight;
  v.avgDepth = depthSum * boat->hullPointWeight;
}

void physstep_Contact(PhysBoat* boat, const PhysStepValues& v)
{
  const int wet = v.wetCount;
  const auto count = static_cast<int>(boat->hullPointCount);
  // These bits were cleared by physstep_Controls, so they describe this step alone. With 10
  // points, 5 wet ones are enough for ST_HALF_WET.
  if (wet == 0)
    boat->status |= ST_DRY;
  else
  {
    boat->status |= ST_WET;
    if (2 * wet >= count)
      boat->status |= ST_HALF_WET;
    if (wet == count)
      boat->status |= ST_ALL_WET;
  }
  // An up axis within about 72 degrees of vertical refills the timer. Tilted further it counts
  // down, so a short roll does not count as a capsize; a spin never does.
  if (Rot(boat)[4] >= 0.3f || boat->motionState == 2)
    boat->capsizeTimer = phys_State.capsizeDelay;
  else
  {
    if (boat->capsizeTimer > 0)
      --boat->capsizeTimer;
    if (boat->capsizeTimer <= 0)
    {
      boat->capsizeTimer = 0;
      boat->status |= PHYS_STATUS_CAPSIZED;
    }
  }
  // Any touch of water ends the lasting collision mark.
  if (boat->status & ST_WET)
    boat->status &= ~PHYS_STATUS_COLLIDED;
}

namespace
{
void DeepWaterAndAir(PhysBoat* boat, const PhysStepValues& v)
{
  RigidBody* rb = boat->body.get();
  const float* pos = rb->OrientRef->pos;
  float h = 0.0f;
  Sector* s = boat->path.worldSector.get();
  // Depth of the body's origin, not of the hull; with no sector the water counts as lying at
  // height 0.
  const float depth =
      (s ? phys_State.waterOffset + water_GetHeight(s, pos[0], pos[2]) : h) - pos[1];
  if (depth > boat->data->STABILIZER_SUB_DEPTH && rb->LinearVelocity_WS[1] < 0.0f)
  {
    // Stops a boat from diving on: past the sub depth the sinking turns into a slight rise, and
    // the rotation ends.
    rb->LinearVelocity_WS[1] = 0.1f;
    for (int i = 0; i < 3; ++i)
      rb->AngularVelocity_WS[i] = rb->AngularMomentum_WS[i] = 0.0f;
  }
  else if (v.avgDepth == 0.0f && depth < -50.0f && v.fwdSpeed > 0.0f && boat->motionState != 1 &&
           boat->motionState != 2 && (v.b == 0 || v.t >= 0.0f))
    boat->motionState = 1;
  // Flight (state 1) begins with a dry hull more than 50 ft above the water while moving forward.
  // It ends on water contact, loss of forward speed or a collision, tested in the same step.
  if (boat->motionState == 1 &&
      (v.avgDepth > 0.0f || v.fwdSpeed <= 0.0f || (boat->status & PHYS_STATUS_COLLIDED_NOW)))
    boat->motionState = 0;
}

void PlaneDragAndCurrent(PhysBoat* boat, const PhysStepValues& v)
{
  if (boat->motionState == 2 || v.wetFraction == 0.0f)
    return;
  const PhysData* d = boat->data.get();
  RigidBody* rb = boat->body.get();
  float lat, fwd, back;
  // Upright, the planing flag chooses the coefficients. Upside down, the off-plane ones apply in
  // proportion to how much of the hull is wet.
  if (Rot(boat)[4] >= 0.0f)
  {
    const float pf = v.planeFactor;
    lat = pf * d->DRAG_ONPLANE_LATERAL + (1.0f - pf) * d->DRAG_OFFPLANE_LATERAL;
    fwd = pf * d->DRAG_ONPLANE_FORWARD + (1.0f - pf) * d->DRAG_OFFPLANE_FORWARD;
    back = pf * d->DRAG_ONPLANE_BACKWARD + (1.0f - pf) * d->DRAG_OFFPLANE_BACKWARD;
  }
  else
  {
    lat = v.wetFraction * d->DRAG_OFFPLANE_LATERAL;
    fwd = v.wetFraction * d->DRAG_OFFPLANE_FORWARD;
    back = v.wetFraction * d->DRAG_OFFPLANE_BACKWARD;
  }
  const float centre[3] = {0.0f, 0.0f, 0.0f};
  float vl[3];
  rbody_GetLocalPointVelocityLocal(vl, rb, centre);
  float f = vl[0] * lat;
  // The limit holds both ways, since f carries the sign of the sideslip; -1 turns it off.
  if (d->DRAG_LATERAL_MAX != -1.0f)
    f = math_Clamp(f, -d->DRAG_LATERAL_MAX, d->DRAG_LATERAL_MAX);
  const float side[3] = {-f, 0.0f, 0.0f};
  rbody_AddForceLocal(rb, side);
  if (vl[2] > 0.0f)
  {
    const float force[3] = {0.0f, 0.0f, -Limited(vl[2] * fwd, d->DRAG_FORWARD_MAX)};
    rbody_AddForceLocal(rb, force);
  }
  else if (vl[2] < 0.0f)
  {
    const float force[3] = {0.0f, 0.0f, Limited(-vl[2] * back, d->DRAG_BACKWARD_MAX)};
    rbody_AddForceLocal(rb, force);
  }
  // The water current.
  const float* pos = rb->OrientRef->pos;
  Sector* s = sector_Find(boat->path.worldSector.get(), pos[0], pos[2]);
  if (s)
  {
    float u[3];
    const float m = water_GetCurrent(u, s, pos[0], pos[2]);
    // The current pushes harder the more of the hull is in the water.
    const float f2 = d->EDDY_STRENGTH * v.wetFraction * m;
    const float force[3] = {u[0] * f2, u[1] * f2, u[2] * f2};
    rbody_AddForce(rb, force);
  }
}

// ---- 14-22: propulsion, steering, hop, gravity, stabilisers, engine load -----------------------

void Propeller(PhysBoat* boat, const PhysStepValues& v)
{
  if (boat->motionState == 2)
    return;
  const PhysData* d = boat->data.get();
  RigidBody* rb = boat->body.get();
  // The usual drive needs the propeller in the water. Only a dry boat that has just hit something
  // takes the weaker push at the end.
  if ((boat->status & (PHYS_STATUS_COLLIDED_NOW | ST_DRY)) != (PHYS_STATUS_COLLIDED_NOW | ST_DRY))
  {
    if (!BodyPointWet(boat, 0.0f, v.propCoordY, d->PROP_COORD_Z))
      return;
    const float a[3] = {0.0f, v.propApplyY, d->PROP_APPLY_Z};
    float vl[3];
    rbody_GetLocalPointVelocityLocal(vl, rb, a);
    const float cutoff = (v.b ? v.boosterTop : v.motorTop) * MPH_TO_FTS;
    // Above top speed thrust stops in both directions, reverse included. While boosting, the
    // booster's top speed applies to the motor too.
    const float f = v.horizSpeed > cutoff ? 0.0f : v.t;
    if (f == 0.0f)
      return;
    float lim = f > 0.0f ? d->POWER_MOTOR_LIMIT_FORWARD : d->POWER_MOTOR_LIMIT_BACKWARD;
    // Constant power: force is power over speed, and the limit caps it near rest. With a limit of
    // 20, a boat at 50 ft/s divides by 50 and one at 10 by 20. Thrust against the motion keeps the
    // plain limit, so braking stays strong at speed.
    if (f * v.fwdSpeed >= 0.0f)
      lim = std::fmax(lim, std::fabs(vl[2]));
    if (!(lim > 0.0f))
      return; // a limit of 0 at rest would divide by zero: no thrust term
    const float force[3] = {0.0f, 0.0f, v.motorPower * f / lim};
    rbody_AddLocalForceAtLocalPoint(rb, a, force);
    return;
  }
  // Lets a boat stranded on something drive off. The bound is a quarter of top speed in ft/s: 100
  // mph gives 36.7.
  if (v.speed <= 0.3666667f * v.motorTop && Rot(boat)[4] > 0.6f)
  {
    float f = v.t * v.motorPower * 0.3f;
    // Divided by speed only above 1 mph, so the force stays finite at rest.
    if (v.speed > MPH_TO_FTS)
      f /= v.speed;
    const float force[3] = {v.heading[0] * f, 0.0f, v.heading[1] * f};
    rbody_AddForce(rb, force);
  }
}

void Rudder(PhysBoat* boat, const PhysStepValues& v)
{
  if (boat->motionState == 2)
    return;
  const PhysData* d = boat->data.get();
  RigidBody* rb = boat->body.get();
  if (!BodyPointWet(boat, 0.0f, v.rudderCoordY, d->RUDDER_COORD_Z))
    return;
  // Going backwards, the rudder turns the boat the other way.
  const float s = v.fwdSpeed < 0.0f ? -v.s : v.s;
  const float mix =
      v.speedRatio * d->RUDDER_FORCE_HIGH + (1.0f - v.speedRatio) * d->RUDDER_FORCE_LOW;
  const float k = 3.5e-6f * v.horizSpeed * s * mix;
  const float* up = Rot(boat) + 3;
  // The yaw inertia about the up axis: the target k is an angular velocity, so q x k is the
  // angular momentum the torque steers toward. (The body's tensor is handed over as its
  // inverse at set-up; the inertia itself is the body's Inertia_BS.)
  const float* ii = rb->Inertia_BS + 3;
  const float q = ii[0] * up[0] + ii[1] * up[1] + ii[2] * up[2];
  // The torque makes up the difference between the wanted and present angular momentum. With the
  // rudder centred the target is zero, so the same line also stops an old turn.
  float tau = q * k - rb->AngularMomentum_WS[1];
  const float g = d->TRACK_GUIDE_AMOUNT;
  if (g != 0.0f && (boat->controlFlags & PHYS_CTRL_GUIDE) && boat->path.sector &&
      v.trackDot >= 0.0f)
  {
    const float w = (1.0f - g) + g * v.trackDot;
    const float side = v.track[1] * v.heading[0] - v.track[0] * v.heading[1];
    // True for torque that turns the boat away from the track; turning towards it keeps its full
    // strength.
    if (side * tau >= 0.0f)
    {
      // The eighth power leaves an aligned boat free and bites quickly: g = 0.5 with trackDot 0.8
      // gives w = 0.9 and leaves about 0.43 of the torque.
      const float w2 = w * w, w4 = w2 * w2;
      tau *= w4 * w4;
    }
  }
  if (d->RUDDER_APPLY_Z == 0.0f)
  {
    const float torque[3] = {0.0f, tau, 0.0f};
    rbody_AddTorque(rb, torque);
  }
  else
  {
    const float p[3] = {0.0f, v.rudderApplyY, d->RUDDER_APPLY_Z};
    // A sideways force on the lever arm gives the same yaw torque: 600 at z = -10 needs -60.
    // Applied off the centre height, it leans the boat as well.
    const float force[3] = {tau / d->RUDDER_APPLY_Z, 0.0f, 0.0f};
    rbody_AddLocalForceAtLocalPoint(rb, p, force);
  }
  // Leans the hull into powered turns, only while the roll is under 22.5 degrees either way.
  if (d->TURN_ROLL_FORCE != 0.0f && boat->roll > -4096 && boat->roll < 4096)
  {
    const float torque[3] = {0.0f, 0.0f, -d->TURN_ROLL_FORCE * v.s * v.t};
    rbody_AddTorqueLocal(rb, torque);
  }
}

void Keel(PhysBoat* boat, const PhysStepValues& v)
{
  if (boat->motionState == 2)
    return;
  const PhysData* d = boat->data.get();
  RigidBody* rb = boat->body.get();
  if (!BodyPointWet(boat, 0.0f, v.keelCoordY, 0.0f))
    return;
  const float a[3] = {0.0f, v.keelApplyY, 0.0f};
  float vl[3];
  rbody_GetLocalPointVelocityLocal(vl, rb, a);
  const float side[3] = {-d->KEEL_FORCE * vl[0], 0.0f, 0.0f};
  rbody_AddLocalForceAtLocalPoint(rb, a, side);
  // The magnitude is used, so sideslip to either side feeds the same drive and part of the lost
  // sideways motion carries the boat through the turn.
  const float f = Limited(std::fabs(side[0]), d->LATERAL_TO_FORWARD_FORCE_LIMIT);
  const float drive[3] = {0.0f, 0.0f, f * d->LATERAL_TO_FORWARD_FORCE};
  rbody_AddForceLocal(rb, drive);
}
} // namespace

// Follows a sequence: full throttle, a quick pull into reverse, then boost while still in reverse.
// Each stage has a time window, and a wrong input returns to state 0. State 4 is the launch; it
// also suspends the booster thrust and changes the roll friction elsewhere.
void physstep_Hop(PhysBoat* boat, const PhysStepValues& v)
{
  RigidBody* rb = boat->body.get();
  const PhysData* d = boat->data.get();
  if (boat->motionState == 2 || (boat->controlFlags & PHYS_CTRL_NO_HOP))
  {
    boat->hopState = 0;
    boat->hopFrames = 0;
    return;
  }
  const uint32_t now = gameloop_FrameCounter;
  // Unsigned subtraction stays right even when the frame counter wraps.
  const uint32_t age = now - boat->hopStamp;
  const float* r = Rot(boat);
  switch (boat->hopState)
  {
  case 0:
    if (v.b == 0 && v.t >= 0.8f)
    {
      boat->hopState = 1;
      // A stamp of 0 means the throttle has not yet come down; state 1 fills it on the first frame
      // below 0.8.
      boat->hopStamp = 0;
    }
    break;
  case 1:
    if (v.t < 0.8f && boat->hopStamp == 0)
      boat->hopStamp = now;
    if (v.b)
      boat->hopState = 0;
    else if (v.t < 0.0f)
    {
      const uint32_t a = now - boat->hopStamp;
      if (a <= 10)
      {
        // A faster pull hops higher: 0 frames gives the full force, 5 gives 0.75 and 10 gives 0.5.
        // Later than that the attempt is dropped.
        const float x = 0.5f + 0.5f * (1.0f - static_cast<float>(a) / 10.0f);
        boat->hopForce = x * d->MASS * d->HOVER_FORCE * 5e-5f;
        boat->hopStamp = now;
        boat->hopState = 2;
      }
      else
        boat->hopState = 0;
    }
    break;
  case 2:
    if (v.t >= 0.0f || age > 29)
      boat->hopState = 0;
    else if (v.b)
    {
      boat->hopStamp = now;
      boat->hopState = 3;
    }
    break;
  case 3:
    // Up to 15 frames are allowed for the boat to be fast enough, upright enough and in the water.
    if (v.t >= 0.0f || !v.b || age > 15)
      boat->hopState = 0;
    else if (v.fwdRatio >= 0.4f && r[4] >= 0.2f && (boat->status & ST_WET))
    {
      boat->hopState = 4;
      boat->hopFrames = 4;
      // Removes any bobbing, so the launch does not depend on where the wave was.
      rb->LinearVelocity_WS[1] = 0.0f;
    }
    break;
  case 4:
    // The push lasts four frames, but the state stays until the controls are released, so holding
    // them does not hop again.
    if (v.t > 0.0f || !v.b || r[4] < 0.2f)
      boat->hopState = 0;
    else if (boat->hopFrames != 0)
    {
      --boat->hopFrames;
      if (r[7] <= d->HOVER_PITCH_LIMIT)
      {
        // Raises the nose less the higher it already is: r[7] = 0.3 leaves 0.7 of the torque, and
        // past the pitch limit none.
        const float m = r[7] < 0.0f ? 1.0f : 1.0f - r[7];
        const float torque[3] = {-d->HOVER_TORQUE * m, 0.0f, 0.0f};
        rbody_AddTorqueLocal(rb, torque);
      }
      const float force[3] = {0.0f, boat->hopForce, 0.0f};
      rbody_AddForce(rb, force);
    }
    break;
  default:
    boat->hopState = 0;
    break;
  }
  // Leaving the launch early must also clear the frames, as physstep_HullPoints leaves out its
  // downward pull while they are non-zero.
  if (boat->hopState != 4)
    boat->hopFrames = 0;
}

namespace
{
void BoosterYawGravityStabilisers(PhysBoat* boat, PhysStepValues& v)
{
  const PhysData* d = boat->data.get();
  RigidBody* rb = boat->body.get();
  const float* r = Rot(boat);
  // 18. Booster thrust, wet or dry.
  if (boat->motionState != 2 && !(boat->controlFlags & PHYS_CTRL_NO_BOOST) && boat->hopState != 4 &&
      v.b && v.fwdSpeed < v.boosterTopLane * MPH_TO_FTS)
  {
    float lim = d->POWER_BOOSTER_LIMIT;
    // Constant power again: above the limit, force falls as forward speed rises. forwardLevel
    // weakens it as the nose tilts; at 60 degrees half is left.
    if (v.fwdSpeed >= 0.0f && v.fwdSpeed > lim)
      lim = v.fwdSpeed;
    if (lim > 0.0f) // a limit of 0 at rest: no thrust term rather than a division by zero
    {
      const float force[3] = {0.0f, 0.0f, v.boosterPower * boat->forwardLevel / lim};
      rbody_AddForceLocal(rb, force);
    }
  }
  // 19. Airborne yaw.
  if (boat->motionState != 2 && ((boat->status & PHYS_STATUS_COLLIDED_NOW) ||
                                 (boat->motionState == 1 && !(boat->controlFlags & 0x8u))))
  {
    const float wy = rb->AngularVelocity_WS[1];
    float lim = d->FLY_YAW_LIMITER;
    // Turning further the way the boat already yaws gets weaker with the rate, while
    // countersteering keeps the plain limiter and so its full torque.
    if (v.s * wy >= 0.0f && std::fabs(wy) > lim)
      lim = std::fabs(wy);
    if (lim != 0.0f) // a limiter of 0 while not turning: no term
    {
      const float torque[3] = {0.0f, v.speedRatio * v.s * d->FLY_YAW_TORQUE / lim, 0.0f};
      rbody_AddTorque(rb, torque);
    }
  }
  // 20. Gravity.
  if (boat->status & ST_WET)
    boat->gravityScale = 1.0f;
  // A gravityScale of 0 still leaves half of the gravity; touching water restores the whole.
  const float g[3] = {0.0f, -d->MASS * d->GRAVITY_MAX * (0.5f + 0.5f * boat->gravityScale), 0.0f};
  rbody_AddForce(rb, g);
  // 21. Stabilisers.
  if (r[4] > 0.0f)
  {
    // The friction acts only when rotation moves away from level and grows with the tilt, so the
    // boat is free to right itself. Roll and pitch each mix their dry and wet values by the wet
    // fraction, then shift towards 1 by the blend.
    const float wf = v.wetFraction;
    if (boat->hopState == 4)
      rb->AngularFriction_BS[2] = 1.0f;
    else if (v.wb[2] * r[1] >= 0.0f)
    {
      const float rb2 = boat->rollStabilizerBlend;
      rb->AngularFriction_BS[2] = (rb2 + (1.0f - rb2) * ((1.0f - wf) * d->STABILIZER_ROLL_MIN +
                                                         wf * d->STABILIZER_ROLL_MAX)) *
                                  std::fabs(r[1]);
    }
    if (v.wb[0] * r[7] <= 0.0f)
    {
      const float pb = boat->pitchStabilizerBlend;
      rb->AngularFriction_BS[0] = (pb + (1.0f - pb) * ((1.0f - wf) * d->STABILIZER_PITCH_MIN +
                                                       wf * d->STABILIZER_PITCH_MAX)) *
                                  std::fabs(r[7]);
    }
  }
  // 22. Engine load.
  const float a =
      (boat->controlFlags & PHYS_CTRL_HELD) ? std::fabs(boat->throttle) : std::fabs(v.t);
  v.propWet = BodyPointWet(boat, 0.0f, d->SOUND_PROP_Y, d->SOUND_PROP_Z) ? 1 : 0;
  float load = boat->engineLoad;
  if (v.propWet)
  {
    const float cap = v.b ? 1.0f : d->SOUND_MOTOR_NO_BOOST_CAP;
    const float target = (1.0f - d->SOUND_MOTOR_WATER_DAMP) * (a + v.fwdRatio * cap) * 0.5f;
    // Load climbs by 6 percent of the gap and drops by 20, so the engine labours up and falls off
    // quickly. Out of the water it follows the throttle at the quick rate in both directions.
    load += (target - load) * (target > load ? 0.06f : 0.2f);
  }
  else
    load += (a - load) * 0.2f;
  boat->engineLoad = load < 0.0f ? 0.0f : load;
}

void Shadow(PhysBoat* boat, const PhysStepValues& v)
{
  ShadowSlot* slot = boat->shadow.get();
  if (!slot)
    return;
  const PhysData* d = boat->data.get();
  const float x = (v.avgDepth > d->SHADOW_DISABLE_DEPTH || d->SHADOW_DISABLE_DEPTH == 0.0f)
                      ? 1.0f
                      : v.avgDepth / d->SHADOW_DISABLE_DEPTH;
  // A hull clear of the water has the full shadow, and it fades as the hull sinks: with a disable
  // depth of 2, a depth of 0.5 leaves three quarters. A disable depth of 0 means no shadow at all.
  slot->opacity = (1.0f - x) * d->SHADOW_MAX_OPAQUENESS;
  slot->yaw = boat->yaw;
  slot->pitch = boat->pitch;
  slot->roll = boat->roll;
  // Drawn only for a boat that is neither frozen nor hidden.
  slot->visible = (boat->worldOb->flags & (WORLDOB_FROZEN | WORLDOB_HIDDEN)) ? 0u : 1u;
}
} // namespace

// ---- 28-34: spin end, stuck recovery, travel heading, history, integration --------------------

void physstep_SpinEndAndStuck(PhysBoat* boat, const PhysStepValues& v)
{
  const PhysData* d = boat->data.get();
  if (boat->motionState == 2)
  {
    // A spin ends only after its last frame has passed and the hull is wet, so an airborne boat
    // goes on spinning.
    if ((boat->status & ST_WET) && boat->spinEndFrame < gameloop_FrameCounter)
      physcoll_EndSpin(boat, 0);
  }
  else if (boat->status & ST_WET)
  {
    boat->viewState.flags &= ~2u;
    if (boat->status & ST_REORIENT)
    {
      // The mark waits for water contact; it is cleared even if no recovery starts.
      boat->status &= ~ST_REORIENT;
      if ((boat->controlFlags & PHYS_CTRL_RECOVER_FORWARD) && boat->recoverState == 0)
        StartRecovery(boat, 1.0f);
    }
  }
  // Timers restart when there is no track to compare with or when another state already controls
  // the boat.
  if (!boat->path.sector || boat->motionState == 2 || boat->recoverState != 0 ||
      (boat->status & ST_REORIENT))
  {
    boat->forwardStuckTime = boat->reverseStuckTime = 0.0f;
    return;
  }
  const float dt = gameloop_FrameTime;
  if (!(boat->controlFlags & PHYS_CTRL_RECOVER_FORWARD) || d->FORWARD_DRIVE_RECOVERY_SECS < 0.0f ||
      v.trackDot <= 0.0f || boat->speedMph >= 100.0f)
    boat->forwardStuckTime = 0.0f;
  else
  {
    boat->forwardStuckTime += dt;
    // Time alone is not enough: the boat must have faced down the track below 100 mph for long
    // enough and then hit something. The timer stays past its limit until that hit. A negative
    // setting turns this off.
    if (boat->forwardStuckTime > d->FORWARD_DRIVE_RECOVERY_SECS &&
        (boat->status & PHYS_STATUS_COLLIDED_NOW))
    {
      boat->forwardStuckTime = 0.0f;
      if (boat->recoverState == 0)
        StartRecovery(boat, 1.0f);
    }
  }
  if (!(boat->controlFlags & PHYS_CTRL_RECOVER_REVERSE) || d->REVERSE_DRIVE_RECOVERY_SECS < 0.0f ||
      v.trackDot > 0.0f)
    boat->reverseStuckTime = 0.0f;
  else
  {
    // Facing across or against the track needs no collision or low speed, and the turn back gets
    // 1.5 seconds instead of 1.
    boat->reverseStuckTime += dt;
    if (boat->reverseStuckTime > d->REVERSE_DRIVE_RECOVERY_SECS)
    {
      boat->reverseStuckTime = 0.0f;
      if (boat->recoverState == 0)
        StartRecovery(boat, 1.5f);
    }
  }
}

void physstep_TravelHeading(PhysBoat* boat, const PhysStepValues& v)
{
  const float hs = v.horizSpeed;
  float x = v.heading[0], z = v.heading[1];
  if (hs >= 15.0f)
  {
    const float m = boat->data->CAMERA_HEADING_TO_VEL_MIX;
    float f;
    if (hs <= 37.5f)
    {
      const float u = (hs - 15.0f) / 22.5f;
      // This curve and the next one meet at half the mix at 37.5 ft/s with equal slope, so the
      // view direction eases from the nose to the path of travel between 15 and 60 ft/s without a
      // jerk.
      f = m * 0.5f * u * u;
    }
    else if (hs <= 60.0f)
    {
      const float u = (60.0f - hs) / 22.5f;
      f = m * (1.0f - 0.5f * u * u);
    }
    else
      f = m;
    x += f * (v.travel[0] - x);
    z += f * (v.travel[1] - z);
  }
  const float len = std::sqrt(x * x + z * z);
  if (len > 0.0f)
  {
    boat->viewState.forwardX = x / len;
    boat->viewState.forwardZ = z / len;
  }
  else
  {
    boat->viewState.forwardX = 0.0f;
    boat->viewState.forwardZ = 1.0f;
  }
}

void physstep_CollisionHistory(PhysBoat* boat)
{
  // Bit 31 is about to be shifted out, so its hit leaves the count first. That keeps the count
  // equal to the set bits of the last 32 steps.
  if ((boat->collisionHistory & 0x80000000u) && boat->collisionCount > 0)
    --boat->collisionCount;
  boat->collisionHistory <<= 1;
  if (boat->status & PHYS_STATUS_COLLIDED_NOW)
  {
    boat->collisionHistory |= 1u;
    ++boat->collisionCount;
  }
  // Share of those 32 steps with a collision: 8 hits give 0.25.
  boat->collisionRate =
      boat->collisionCount ? static_cast<float>(boat->collisionCount) * 0.03125f : 0.0f;
}

void phys_GetPathHeading(PhysBoat* boat, float out[2])
{
  const PathSector* ps = boat->path.sector.get();
  float d0[2] = {0.0f, 1.0f}, d1[2];
  if (ps)
    path_GetSectorDirection(ps, d0);
  const PathSector* next = ps ? path_GetNextSector(ps, 0x100) : nullptr;
  if (next)
    path_GetSectorDirection(next, d1);
  else
  {
    d1[0] = d0[0];
    d1[1] = d0[1];
  }
  // For unit directions this is the sine of the bend; its sign tells which way the track turns.
  const float c = d0[1] * d1[0] - d0[0] * d1[1];
  const float frac = boat->path.fraction;
  float t;
  if (std::fabs(c) < 0.342f)
    t = frac;
  else
  {
    // A sharp bend, beyond about 20 degrees, starts turning later. The point depends on the
    // sideways position, so inside and outside lines differ: with w = 0.5 the blend begins at half
    // the sector, and a fraction of 0.75 gives t = 0.5. The cap at 0.75 keeps the divisor from
    // reaching zero.
    float w = c >= 0.0f ? boat->path.lateral : 1.0f - boat->path.lateral;
    if (w > 0.75f)
      w = 0.75f;
    t = frac > w ? (frac - w) / (1.0f - w) : 0.0f;
  }
  float x = d0[0] + t * (d1[0] - d0[0]);
  float z = d0[1] + t * (d1[1] - d0[1]);
  const float len = std::sqrt(x * x + z * z);
  if (len > 0.0f)
  {
    x /= len;
    z /= len;
  }
  else
  {
    x = 0.0f;
    z = 1.0f;
  }
  out[0] = x;
  out[1] = z;
}

// Advances one step of what StartRecovery set up: state 1 swings the boat onto the track heading,
// and state 2 only returns the steering.
void phys_StepRecovery(PhysBoat* boat)
{
  RigidBody* rb = boat->body.get();
  boat->recoverTime += boat->recoverRate;
  auto settle = [&]
  {
    if (boat->recoverTime > 1.0f)
    {
      boat->status |= ST_RECOVERED;
      boat->recoverState = 0;
      boat->recoverTime = boat->recoverSettle = boat->recoverRate = 0.0f;
    }
    else
      boat->recoverSettle = (boat->recoverTime - 0.67f) * 3.0303032f;
  };
  if (boat->recoverState == 2)
  {
    settle();
    return;
  }
  if (boat->recoverState != 1)
    return;
  if (boat->recoverTime > 0.67f)
  {
    boat->recoverState = 2;
    // The turn was made by writing the orientation directly, so rotation left in the body would
    // swing it away again.
    for (int i = 0; i < 3; ++i)
      rb->AngularMomentum_WS[i] = rb->AngularVelocity_WS[i] = 0.0f;
    settle();
    return;
  }
  boat->recoverSettle = 0.0f;
  if (!boat->path.sector)
    return;
  const float e = 1.0f - boat->recoverTime * 1.4925373f;
  // Quick at first, then easing out: halfway through the turn, e = 0.5 and g = 0.75.
  const float g = 1.0f - e * e;
  float p[2];
  phys_GetPathHeading(boat, p);
  float* m = phys_State.recoverTarget;
  // Only the horizontal parts of the side and forward axes are written. The other five elements
  // must already be those of an upright matrix.
  m[0] = p[1];
  m[2] = -p[0];
  m[6] = p[0];
  m[8] = p[1];
  float target[4];
  quat_FromMtx3(target, m);
  quat_Normalize(target);
  // Closes a growing share of the remaining angle. With 40 frames it starts near 1/41, is about
  // 1/11 at g = 0.75 and nears 1 at the end, so the target is reached on time.
  const float u = 1.0f / (1.0f + boat->recoverFrames * (1.0f - g));
  float q[4];
  quat_Slerp(q, rb->Quat_WS, target, u);
  quat_Normalize(q);
  quat_Copy(rb->Quat_WS, q);
  // The matrix and the quaternion describe the same orientation and must be written together.
  quat_ToMtx3(rb->OrientRef->rot, q);
  // Swings the velocity from its direction at entry to the track's at the same speed; the vertical
  // part is left alone.
  rb->LinearVelocity_WS[0] =
      boat->recoverVel[0] + g * (p[0] * boat->recoverSpeed - boat->recoverVel[0]);
  rb->LinearVelocity_WS[2] =
      boat->recoverVel[1] + g * (p[1] * boat->recoverSpeed - boat->recoverVel[1]);
}

namespace
{
void Integrate(PhysBoat* boat)
{
  RigidBody* rb = boat->body.get();
  if (boat->motionState == 2)
  {
    float saved[9];
    // Kept to work out spinDelta, the change in orientation over this step.
    mtx3_Copy(saved, rb->OrientRef->rot);
    // The fourth element is the angle turned so far, advanced by a fixed amount per step.
    boat->spinAxisA[3] += boat->spinRateA;
    boat->spinAxisB[3] += boat->spinRateB;
    float qa[4], q[4];
    quat_Identity(qa);
    quat_AxisAngleRotate(qa, boat->spinAxisA);
    // Rebuilt from the base orientation with the whole angles, so rounding does not build up over
    // a long spin. Axis B is the z axis after the first turn and must be fetched again each time.
    quat_Mul(q, qa, boat->spinBase);
    quat_GetZAxis(boat->spinAxisB, q);
    quat_AxisAngleRotate(q, boat->spinAxisB);
    quat_Normalize(q);
    quat_Copy(rb->Quat_WS, q);
    quat_ToMtx3(rb->OrientRef->rot, q);
    rbody_Integrate(rb, 1);
    for (int i = 0; i < 9; ++i)
      boat->spinDelta[i] = rb->OrientRef->rot[i] - saved[i];
    return;
  }
  // Recovery writes orientation and velocity, so it has to come before they are integrated.
  if (boat->recoverState != 0)
    phys_StepRecovery(boat);
  rbody_Integrate(rb, 1);
}
} // namespace

// The order matters. Controls and derived values come first, then the hull test whose wet counts
// and bits the forces need. Engine load sets v.propWet for the force feedback, the spin's end is
// decided before the integration branches on it, and the sector update follows the move.
void phys_StepBoat(PhysBoat* boat)
{
  if (!EntryAndFarNear(boat))
    return;
  // Zeroed for each boat, so nothing carries over from the one before.
  PhysStepValues v{};
  PowerAndData(boat, v);
  physstep_Controls(boat, v);
  physstep_Derived(boat, v);
  physstep_HullPoints(boat, v);
  physstep_Contact(boat, v);
  DeepWaterAndAir(boat, v);
  PlaneDragAndCurrent(boat, v);
  Propeller(boat, v);
  Rudder(boat, v);
  Keel(boat, v);
  physstep_Hop(boat, v);
  BoosterYawGravityStabilisers(boat, v);
  physstep_EngineSound(boat, v);
  physstep_NearestBoat(boat);
  physstep_VibrationAndLandings(boat, v);
  physstep_MotorVolume(boat, v);
  Shadow(boat, v);
  physstep_SpinEndAndStuck(boat, v);
  physstep_ForceFeedback(boat, v);
  physstep_TravelHeading(boat, v);
  chasecam_UpdateBoatState(boat);
  physstep_CollisionHistory(boat);
  Integrate(boat);
  phys_UpdateSector(boat);
}

void phys_UpdateAll()
{
  for (void* n = list_First(&phys_State.list); n; n = list_Next(&phys_State.list, n))
  {
    auto* boat = static_cast<PhysBoat*>(n);
    phys_StepBoat(boat);
    // Cleared after the step, so a collision reported earlier is seen by exactly one full step.
    boat->status &= ~PHYS_STATUS_COLLIDED_NOW;
  }
}
