// phystrail.cpp -- the wheels' pass once a frame after the physics: trails (skid marks, dirt
// tracks, the flame trail while boosting) laid through the skid-mark strips, the surface's
// particles and mud (physmud.cpp), and the upkeep of a wall contact's scrape.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/list.h"
#include "truck/engine/objcoll.h"
#include "truck/engine/puddle.h"
#include "truck/engine/worldob.h"
#include "truck/sim/physcoll.h"
#include "truck/sim/physics.h"
#include "truck/sim/physmath.h"
#include "truck/sim/surface.h"

using physmath::Dot;
using physmath::FromFrame;
using physmath::ToFrame;

namespace
{
constexpr uint32_t CONTACT_ANY = WHEEL_CONTACT | WHEEL_SECONDARY;

// Gates particles and mud in physics_WheelSurfaceEffects; the trails do not look at it.
int s_effectsOn = 1;

bool Front(const PhysWheel& w)
{
  return (w.flags & WHEEL_FRONT) != 0;
}

// The step clears its found-ground flag after its last wheel pass, so a pass once a frame after
// it would never see it: ground under any wheel counts as found.
bool FoundGround(const PhysTruck* truck)
{
  return (truck->flags & PT_FOUND_GROUND) || truck->groundMask != 0;
}

Ptr32<SkidStrip>* TrailSlot(PhysWheel& w)
{
  // The slot is declared with another type in the wheel, so it is reinterpreted to let
  // skid_AddPoint take it as a strip pointer. The check fails the build if the two sizes part.
  static_assert(sizeof(w.trailEmitter) == sizeof(Ptr32<SkidStrip>));
  return reinterpret_cast<Ptr32<SkidStrip>*>(&w.trailEmitter);
}

const SkidPoint* LastPoint(const PhysWheel& w)
{
  auto* strip = static_cast<SkidStrip*>(w.trailEmitter.get());
  return strip ? static_cast<const SkidPoint*>(list_GetTail(&strip->points)) : nullptr;
}
} // namespace

void physics_SetSurfaceEffects(int on)
{
  s_effectsOn = on;
}

// Keeps a trail point on the water as the puddle's height changes. physics_UpdateFlameTrail
// installs it as the point's callback, with the puddle's 32-bit address in datum. Just the height
// moves; x and z stay where the wheel left them.
void physics_PuddleParticleFollow(SkidPoint* point)
{
  auto* puddle = Ptr32<Puddle>(point->datum).get();
  if (puddle == nullptr)
    return;
  float p[3] = {point->position[0], point->position[1], point->position[2]};
  puddle_GetHeight(puddle, p);
  // The same lift as physics_UpdateFlameTrail gives a new point along the contact normal.
  point->position[1] = p[1] + 0.3333f;
  point->dirty = 1;
}

// Lays at most one trail point for a wheel. It relies on contactSpeed and trailDirContact, which
// physics_UpdateWheelEffects must have set for this frame, and on w.puddle having been cleared
// there.
void physics_UpdateFlameTrail(int wheel, PhysTruck* truck)
{
  PhysWheel& w = truck->wheels[wheel];
  if (!(w.flags & WHEEL_CONTACT))
  {
    if (w.trailCounter < 7)
      ++w.trailCounter;
  }
  else
    w.trailCounter = 0;
  if (!(truck->flags & PT_TRAILS) || !(w.flags & CONTACT_ANY))
    return;
  const SurfaceType* s = w.surface.get();
  const bool splash = s && (s->flags & SURF_SPLASH);
  float at[3];
  for (int i = 0; i < 3; ++i)
    at[i] = w.contactPoint[i] + 0.3333f * w.contactNormal[i];
  Puddle* puddle = nullptr;
  if (splash)
  {
    float p[3] = {at[0], at[1], at[2]};
    puddle = puddle_FindAtPoint(p, &truck->truckOb->membership);
    w.puddle = puddle;
  }
  // A squared distance. The starting 1.21 is above the limit of 1.0, so a wheel with no earlier
  // point lays one at once; otherwise it must have moved more than one foot from the last.
  float d = 1.21f;
  if (const SkidPoint* last = LastPoint(w))
  {
    d = 0.0f;
    for (int i = 0; i < 3; ++i)
      d += (w.contactPoint[i] - last->position[i]) * (w.contactPoint[i] - last->position[i]);
  }
  if (d <= 1.0f)
    return;
  float a = 0.0f;
  bool flame = false;
  // Flames need a minimum speed and are ruled out in a puddle. They then come either from a
  // booster patch under the wheel or from nitro or a running sbTicks with ground found.
  if (physics_FlameFrames() > 0 && (truck->flags & PT_EFFECTS) && truck->speedFraction >= 0.1f &&
      !(splash && puddle))
  {
    if (s && s->boosterPatch != 0.0f && !(s->flags & 0x200))
      flame = true;
    else if (FoundGround(truck) && (truck->nitroActive || truck->sbTicks != 0))
      flame = true;
    if (flame)
      a = 1.0f;
  }
  if (!flame)
  {
    if (w.latSlip > 0.15f)
    {
      // Maps side slip from 0.15 to 1 onto 0 to 1 and squares it, so light slides mark faintly:
      // 0.575 gives 0.5 and then 0.25.
      const float u = std::clamp(1.1764705f * (w.latSlip - 0.15f), 0.0f, 1.0f);
      a = u * u;
    }
    if (w.longSlip > 0.1f)
    {
      // Wheelspin rises the other way, fast at first: a slip of 0.55 gives u = 0.5 and a strength
      // of 0.75. The strongest cause wins, because the terms are joined by max and not added.
      const float u = 1.1111112f * (w.longSlip - 0.1f);
      a = std::max(a, std::clamp(2.0f * u - u * u, 0.0f, 1.0f));
    }
    else if (w.longSlip < -0.1f && truck->horizontalSpeed > 0.1f)
      a = std::max(a, std::clamp(1.1111112f * (-w.longSlip - 0.1f), 0.0f, 1.0f) *
                          truck->speedFraction);
    if (splash && w.contactSpeed > 2.9333334f)
      a = std::max(a, truck->speedFraction);
  }
  auto* strip = static_cast<SkidStrip*>(w.trailEmitter.get());
  SkidStyle* style = flame ? physics_FlameTrail() : surface_GetSkidDesc(w.surfaceNumber);
  // Too faint a mark, or a surface without a style, closes the strip, so the next mark does not
  // join up with this one across the gap.
  if (a < 0.075f || style == nullptr)
  {
    if (strip != nullptr)
      skid_EndStrip(strip);
    return;
  }
  const float width = flame ? 1.4f * w.skidWidth : w.skidWidth;
  // The style's producerValue is the floor that the strength is raised from: 0.25 with a floor of
  // 0.4 gives 0.25 + 0.75 * 0.4 = 0.55.
  const float alpha = a + (1.0f - a) * style->producerValue;
  // The direction of travel turned a quarter about the contact normal, which gives the way the
  // strip is wide. Travel along (0, 0, 1) gives (1, 0, 0).
  const float across[3] = {w.trailDirContact[2], 0.0f, -w.trailDirContact[0]};
  float side[3];
  FromFrame(side, w.contactFrame, across);
  SkidPoint* p = skid_NewPoint(style, at, side, w.contactNormal, alpha, width);
  if (p == nullptr)
  {
    if (strip != nullptr)
      skid_EndStrip(strip);
    return;
  }
  if (puddle != nullptr)
  {
    p->callback = reinterpret_cast<void*>(&physics_PuddleParticleFollow);
    p->datum = Ptr32<Puddle>(puddle).addr();
  }
  skid_AddPoint(strip, TrailSlot(w), truck->truckOb->membership.sector.get(), p,
                FoundGround(truck) ? 16 : 8);
}

void physics_WheelSurfaceEffects(PhysTruck* truck, int wheel)
{
  PhysWheel& w = truck->wheels[wheel];
  if (!s_effectsOn || !(truck->flags & PT_EFFECTS))
    return;
  // A wheel that has just left the ground goes on making effects until its tenth step in the air.
  if (!(w.flags & WHEEL_CONTACT) && w.airTicks >= 10)
    return;
  const SurfaceType* s = w.surface.get();
  const uint32_t sf = s ? s->flags : 0;
  // A set of causes handed to the particle spawner. A side slide sets 4 and excludes 1 and 2,
  // while a spinning rear wheel can add 8 to either. With no cause neither mud nor particles are
  // made.
  uint32_t k = 0;
  if (w.latSlip > 0.15f)
    k = 4;
  else
  {
    if ((truck->flags & 0x3400) || (w.flags & WHEEL_LANDED) ||
        ((sf & SURF_SPLASH) && w.contactSpeed > 14.666667f) ||
        ((sf & 0x2) && w.contactSpeed > 146.66667f))
      k |= 1;
    if ((w.longSlip < -0.1f || (w.flags & WHEEL_LOCKED)) && w.contactSpeed > 4.4f)
      k |= 2;
  }
  if (w.longSlip > 0.1f && !Front(w))
    k |= 8;
  if (k == 0)
    return;
  physics_AddWheelMud(truck, wheel);
  surface_SpawnParticles(truck, wheel, k);
}

// The once-a-frame pass. Attachment points and wheel spheres are brought up to date first, then
// contact speed and trail direction are set for a wheel before its trail and particles, which read
// them.
void physics_UpdateWheelEffects(PhysTruck* truck)
{
  const auto* coll = static_cast<const ObjColl*>(truck->gameColl.get());
  if (coll && (coll->hits & (OBJCOLL_HIT_WORLD | OBJCOLL_HIT_OBJECT)))
  {
    // A collision may have moved the truck since the last step, so the wheel points are worked out
    // again before the ground search uses them.
    for (PhysWheel& w : truck->wheels)
      physics_WorldAttach(w.worldAttach, truck, &w);
    const float* pos = truck->body.OrientRef->pos;
    const float before[3] = {pos[0], pos[1], pos[2]};
    physics_FindGround(truck);
    // pos points at the live position while before is a copy, so this sees whether the ground
    // search shifted the truck. If it did, the points just computed are out of date.
    if (pos[0] != before[0] || pos[1] != before[1] || pos[2] != before[2])
      for (PhysWheel& w : truck->wheels)
        physics_WorldAttach(w.worldAttach, truck, &w);
  }
  physics_UpdateWheelSpheres(truck);
  // The afterglow starts to run down only after sbTicks has reached zero. Both are counted before
  // the wheels, so the flame test sees the lowered value.
  if (truck->sbTicks != 0)
    --truck->sbTicks;
  else if (truck->sbAfterglow != 0)
    --truck->sbAfterglow;
  for (int i = 0; i < 4; ++i)
  {
    PhysWheel& w = truck->wheels[i];
    // The motion is the last sub-step's; as a speed it is per second.
    const float side = 30.0f * w.contactMotion[0], forward = 30.0f * w.contactMotion[2];
    const float length = std::sqrt(side * side + forward * forward);
    // Below one foot per second the wheel's own motion gives no dependable direction, and dividing
    // by its length could fail at zero. The truck's direction of travel is taken instead.
    if (length < 1.0f)
    {
      w.contactSpeed = 0.0f;
      w.trailDirWorld[0] = truck->velocityDir[0];
      w.trailDirWorld[1] = 0.0f;
      w.trailDirWorld[2] = truck->velocityDir[1];
      ToFrame(w.trailDirContact, w.contactFrame, w.trailDirWorld);
    }
    else
    {
      w.contactSpeed = length;
      w.trailDirContact[0] = side / length;
      w.trailDirContact[1] = 0.0f;
      w.trailDirContact[2] = forward / length;
      FromFrame(w.trailDirWorld, w.contactFrame, w.trailDirContact);
    }
    // The trail pass sets this only on a splashing surface, so a puddle from an earlier frame has
    // to be cleared here.
    w.puddle = nullptr;
    physics_UpdateFlameTrail(i, truck);
    physics_WheelSurfaceEffects(truck, i);
    // Cleared after the effects have read it, so a landing flagged in a step since the last frame
    // is seen once.
    w.flags &= ~WHEEL_LANDED;
  }
  physics_UpdateImpactEffect(truck);
}
