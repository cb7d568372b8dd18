// circling.cpp -- circling craft on the track's circling patterns.
#include "boat/sim/circling.h"

#include <cmath>

#include "boat/engine/math.h"
#include "boat/engine/obsys.h"
#include "boat/engine/orient.h"
#include "boat/engine/sector.h"
#include "boat/engine/worldob.h"
#include "boat/sim/racectl.h"
#include "boat/sim/water.h"

// Sails simple craft along a track pattern. circling_Create places the object on the nearest
// circler and installs the handlers; from then on each circling_Update picks the next pattern
// point when the craft is near the current one, steers towards it and lets circling_Move change
// velocity, height and attitude. The record in ob->rig carries target, velocity and steer from
// frame to frame, while the orientation itself holds the heading.
uint32_t circling_Created, circling_Steps;

namespace
{
constexpr float NEAR_TARGET = 200.0f;
constexpr float STEER_STEP = 0.05f;
constexpr float PUSH = 1.5f;
// Speed levels off where push and drag balance: a throttle of 0.2 pushes 0.3 a frame, giving 0.3 *
// 0.94 / 0.06 = 4.7 units a frame.
constexpr float DRAG = 0.94f;
constexpr float MPH_PER_FOOT_FRAME = 20.454544f;
constexpr float RIDE_PER_MPH = 0.02f;
constexpr float SETTLE = 0.25f;
constexpr float FALL = 0.125f;
constexpr float DEEPEST = 10.0f;

void NextTarget(CirclingCraft* c)
{
  float p[2];
  uint32_t index = 0;
  path_GetCirclePoint(p, &index, c->pointIndex, c->circler.get());
  c->target[0] = p[0];
  c->target[1] = p[1];
  c->pointIndex = index;
}
} // namespace

float circling_Throttle(int subtype)
{
  static const float kThrottle[7] = {0.2f, 0.05f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f};
  return subtype >= 1 && subtype <= 6 ? kThrottle[subtype] : 0.2f;
}

CirclingCraft* circling_Get(WorldOb* ob)
{
  // The update handler doubles as the type tag that makes the cast of rig valid; an object whose
  // handler is replaced is no longer recognised.
  return ob && ob->rig && ob->update.get() == circling_Update
             ? static_cast<CirclingCraft*>(ob->rig.get())
             : nullptr;
}

int circling_Create(WorldOb* ob, int)
{
  auto* c = static_cast<CirclingCraft*>(level_AllocClear(sizeof(CirclingCraft)));
  if (!c)
    return 0;
  uint32_t count = 0;
  const PathCircler* circlers = path_TrackCirclers(&count);
  const PathCircler* circler =
      circlers && count
          ? path_FindNearestCircler(circlers, count, ob->orient.pos[0], ob->orient.pos[2])
          : nullptr;
  if (!circler)
    return 0;
  c->circler = circler;
  float p[2];
  uint32_t index = 0;
  path_GetCirclePointAt(p, &index, circler);
  c->pointIndex = index;
  ob->orient.pos[0] = p[0];
  ob->orient.pos[2] = p[1];
  ob->orient.pos[1] = water_GetHeight(sector_Find(ob->tws.sector.get(), p[0], p[1]), p[0], p[1]);
  // Reads circler and pointIndex, so it runs after both are set.
  NextTarget(c);
  c->throttle = circling_Throttle(ob->obSubtype);
  if (ob->mesh)
  {
    char name[32] = {};
    if (obsys_GetName(ob->mesh.get(), name))
      physcraft_LoadParts(&c->parts, name, ob);
  }
  // The behaviour record: the rig word, which only floating objects read.
  ob->flags &= ~uint32_t(WORLDOB_FLOATS);
  // Installed last, so the early returns above leave the object without these handlers.
  ob->rig = c;
  ob->update = circling_Update;
  ob->draw = circling_Draw;
  ++circling_Created;
  return 0;
}

void circling_Update(WorldOb* ob)
{
  CirclingCraft* c = circling_Get(ob);
  if (!c)
    return;
  ++circling_Steps;
  const float dx = ob->orient.pos[0] - c->target[0], dz = ob->orient.pos[2] - c->target[1];
  if (std::sqrt(dx * dx + dz * dz) < NEAR_TARGET)
    NextTarget(c);
  const float point[3] = {c->target[0], 0.0f, c->target[1]};
  // At 0.05 a frame, going from straight to full steer takes 20 frames.
  c->steer = math_StepToward(racectl_GetTurnTowards(ob, point), c->steer, STEER_STEP);
  circling_Move(ob, c->velocity, c->steer, c->throttle);
  physcraft_StepParts(&c->parts);
  worldob_UpdateBounds(ob, 0);
}

void circling_Move(WorldOb* ob, float* velocity, float steer, float throttle)
{
  const int32_t heading = math_Atan2(ob->orient.rot[6], ob->orient.rot[8]) & 0xFFFF;
  const float push = throttle > 0.0f ? PUSH * throttle : 0.0f;
  float* pos = ob->orient.pos;
  velocity[0] = (velocity[0] + push * ob->orient.rot[6]) * DRAG;
  velocity[2] = (velocity[2] + push * ob->orient.rot[8]) * DRAG;
  pos[0] += velocity[0];
  pos[2] += velocity[2];
  const float speed =
      MPH_PER_FOOT_FRAME * std::sqrt(velocity[0] * velocity[0] + velocity[2] * velocity[2]);
  Sector* sector = sector_Find(ob->tws.sector.get(), pos[0], pos[2]);
  const float water = water_GetHeight(sector, pos[0], pos[2]);
  const float surface = water + RIDE_PER_MPH * speed;
  // Near or below the riding height the craft closes a quarter of the gap and loses its vertical
  // speed; higher up it falls, gaining 0.125 a frame. At speed 100 it rides 2 above the water.
  if (pos[1] < surface + 0.1f)
  {
    pos[1] += SETTLE * (surface - pos[1]);
    velocity[1] = 0.0f;
  }
  else
  {
    velocity[1] -= FALL;
    pos[1] += velocity[1];
  }
  if (pos[1] < surface - DEEPEST)
    pos[1] = surface - DEEPEST;
  // The turn is added to the heading read back from rot, so full steer adds 1000 units a frame,
  // about 66 frames for a circle.
  orient_SetEuler(&ob->orient, heading + static_cast<int32_t>(1000.0f * steer),
                  static_cast<int32_t>(-14.0f * speed),
                  static_cast<int32_t>(-40.0f * steer * speed));
}

void circling_Draw(WorldOb* ob)
{
  if (CirclingCraft* c = circling_Get(ob))
    physcraft_DrawParts(static_cast<Mesh3dObject*>(ob->mesh.get()), &c->parts);
}

int circlecraft_OnObject(WorldOb* ob, int instance)
{
  return circling_Create(ob, instance);
}
