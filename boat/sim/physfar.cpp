// physfar.cpp -- the far-boat simple step: a computer boat far from every human hovers on the
// flat water and moves kinematically, its heading turned by the steering and its velocity (in
// feet per frame) pushed by the throttle and damped, instead of the full rigid-body step.
#include <cmath>

#include "boat/engine/math.h"
#include "boat/engine/orient.h"
#include "boat/engine/rbody.h"
#include "boat/engine/sector.h"
#include "boat/engine/worldob.h"
#include "boat/sim/chasecam.h"
#include "boat/sim/game.h"
#include "boat/sim/path.h"
#include "boat/sim/physboat.h"
#include "boat/sim/physstep.h"
#include "boat/sim/water.h"

namespace
{
constexpr float TURN_HEIGHT = 7.5f; // no turning this far above the water
constexpr float TURN_HEIGHT_INV = 0.13333334f;
constexpr float DAMPING = 0.94f;         // per frame
constexpr float PER_SECOND = 20.454544f; // per-frame speed to the per-second speed value
constexpr float MAX_SINK = 10.0f;
constexpr int32_t TURN_RATE = 500;
constexpr float SHADOW_OPACITY = 0.75f;

int32_t AngleOf(float v)
{
  // Truncated toward zero; outside the int range (or NaN) no angle.
  if (!(std::fabs(v) < 2.0e9f))
    return 0;
  return static_cast<int32_t>(v);
}
} // namespace

void phys_StepSimple(PhysBoat* boat, float steer, float throttle)
{
  WorldOb* ob = boat->worldOb.get();
  RigidBody* rb = boat->body.get();
  Orient* o = &ob->orient;
  float* p = o->pos;
  const float fx = o->rot[6], fz = o->rot[8];
  float nfx = fx, nfz = fz;

  if (race_State.phase < 3)
    boat->yaw = math_Atan2(fx, fz);
  else
  {
    Sector* sector = boat->path.worldSector.get();
    const float h = p[1] - water_GetFlatHeight(sector, p[0], p[2]);
    float turn = steer;
    if (h > TURN_HEIGHT)
      turn = 0.0f;
    else if (h > 0.0f)
      turn = steer * (1.0f - h * TURN_HEIGHT_INV);
    const int32_t a = AngleOf(500.0f * turn) & 0xffff;
    float sa = 0.0f, ca = 1.0f;
    math_SinCos(a, &sa, &ca);
    nfx = fx * ca + fz * sa;
    nfz = fz * ca - fx * sa;
    boat->yaw = math_Atan2(nfx, nfz);

    float t = throttle;
    if (boat->speedAdjust < 0.0f)
      t *= std::fmin(1.0f, 1.3f + boat->speedAdjust);
    const float accel = t > 0.0f ? 1.5f * t : 0.0f;
    float* vel = rb->LinearVelocity_WS;
    vel[0] = (vel[0] + accel * nfx) * DAMPING;
    vel[2] = (vel[2] + accel * nfz) * DAMPING;
    p[0] += vel[0];
    p[2] += vel[2];
    const float speed = std::sqrt(vel[0] * vel[0] + vel[2] * vel[2]) * PER_SECOND;

    if (Sector* found = sector_Find(sector, p[0], p[2]))
      boat->path.worldSector = sector = found;

    const float hover = water_GetFlatHeight(sector, p[0], p[2]) + 0.01f * speed;
    if (p[1] < hover + 0.1f)
    {
      p[1] += (hover - p[1]) * 0.25f;
      vel[1] = 0.0f;
    }
    else
    {
      vel[1] -= 0.125f;
      p[1] += vel[1];
    }
    if (p[1] < hover - MAX_SINK)
      p[1] = hover - MAX_SINK;

    const int32_t pitch = speed > 0.0f ? AngleOf(-2.0f * speed) : 0;
    orient_SetEuler(o, boat->yaw + AngleOf(1000.0f * steer), pitch,
                    AngleOf(-40.0f * steer * speed));
  }

  boat->viewState.forwardX = nfx;
  boat->viewState.forwardZ = nfz;

  if (ShadowSlot* shadow = boat->shadow.get())
  {
    shadow->opacity = SHADOW_OPACITY;
    shadow->yaw = boat->yaw;
    shadow->pitch = shadow->roll = 0;
    shadow->visible = (ob->flags & (WORLDOB_FROZEN | WORLDOB_HIDDEN)) ? 0u : 1u;
  }

  chasecam_UpdateBoatState(boat);
  phys_UpdateSector(boat);
  PathSector* found = nullptr;
  float centre[3];
  orient_LocalToWorldScaled(centre, ob->sphere, o, ob->scale);
  if (path_FindSector(&found, centre[0], centre[2], boat->path.sector.get()) && found)
    path_InitTracker(found, centre, &boat->path);
}
