// obstruct.cpp -- obstructions (see obstruct.h).
#include "truck/sim/obstruct.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/mtx3.h"
#include "engine/rbody.h"
#include "truck/engine/actsys.h"
#include "truck/engine/flow.h"
#include "truck/engine/gfx.h"
#include "truck/engine/level.h"
#include "truck/engine/mesh3d.h"
#include "truck/engine/objcoll.h"
#include "truck/engine/orient.h"
#include "truck/engine/rbody.h"
#include "truck/engine/syscoll.h"
#include "truck/engine/vec3.h"
#include "truck/engine/worldob.h"
#include "truck/sim/physmath.h"

using physmath::Dot;

namespace
{
// clang-format off
const ObstructType TYPES[OBSTRUCT_TYPES] = {
    {0.06f, 0.9f, {1, -1, 0.3f, -0.3f, 1, -1}, {2, 1, 2},     {4, 0.65f, 4}, {0.03f, 0.03f, 0.03f},  {0.2f, 0.2f, 0.2f}},
    {0.1f,  1.2f, {0.4f, -0.4f, 1, -1, 0.1f, -0.1f}, {3, 1.5f, 3}, {5, 1, 5}, {0.05f, 0.08f, 0.05f}, {0.4f, 0.4f, 0.4f}},
    {0.1f,  0.8f, {0.3f, -0.3f, 1, 0, 0.3f, -0.3f}, {1, 1.5f, 1}, {5, 1, 5},  {0.05f, 0.08f, 0.05f}, {0.4f, 0.4f, 0.4f}},
    {0.2f,  1.0f, {0, 0, 1, 0, 0, 0},   {1.5f, 8, 1.5f}, {1, 1, 1}, {0.08f, 0.001f, 0.08f}, {0.2f, 0.001f, 0.2f}},
    {0.2f,  1.0f, {0, 0, 0, -1, 0, 0},  {1.5f, 8, 1.5f}, {1, 1, 1}, {0.08f, 0.001f, 0.08f}, {0.2f, 0.001f, 0.2f}},
    {0.2f,  1.0f, {0, 0, 1, -1, 0, 0},  {1.5f, 8, 1.5f}, {1, 1, 1}, {0.08f, 0.001f, 0.08f}, {0.2f, 0.001f, 0.2f}},
    {0.06f, 0.8f, {1, -1, 1, -1, 1, -1}, {1, 1, 1},      {2, 2, 2}, {0.03f, 0.03f, 0.03f},  {0.2f, 0.2f, 0.2f}},
};
// clang-format on

constexpr float SLEEP_ALIGN = 0.98f;
// Compared with the y of a ground normal, so they are slope limits: up to 75 degrees from level
// counts as ground, up to 15 as a place to rest.
constexpr float COS_75 = 0.25881904f, COS_15 = 0.9659258f;
// Set by Obstruct_Create, because obstruct_Work steps the body itself.
constexpr uint32_t WOB_NO_INTEGRATE = 0x2000;

// Null when Obstruct_Create refused the object, since obstruct_Init stores its result as it comes.
ObstructData* DataOf(const WorldOb* ob)
{
  return static_cast<ObstructData*>(ob->record.get());
}

ObjColl* RecordOf(const WorldOb* ob)
{
  return static_cast<ObjColl*>(ob->collision.get());
}

// The body's inverse inertia: the mesh's box, scaled by the object and the type's shape.
void InitBody(WorldOb* ob, RigidBody* rb, const ObstructType& t, float mass, float gravity)
{
  float inv[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  if (const auto* mesh = static_cast<const Mesh*>(ob->mesh.get()))
  {
    const MeshBounds& b = mesh->bounds;
    float lo[3], hi[3];
    // A cube round the bounding sphere, used when the mesh has no eight corners to give a closer
    // box.
    for (int k = 0; k < 3; ++k)
      lo[k] = b.centre[k] - b.radius, hi[k] = b.centre[k] + b.radius;
    if (b.cornerCount == 8)
      for (int k = 0; k < 3; ++k)
      {
        lo[k] = hi[k] = b.corners[0][k];
        for (const auto& c : b.corners)
          lo[k] = std::min(lo[k], c[k]), hi[k] = std::max(hi[k], c[k]);
      }
    for (int k = 0; k < 3; ++k)
    {
      const float s = ob->scale * t.inertiaScale[k];
      lo[k] *= s, hi[k] *= s;
    }
    rbody_CalcInertiaTensor(inv, lo, hi, 0.5f * mass, 0.5f * mass);
  }
  // Gravity goes in negated, so 300 arrives as -300; GroundResponse turns the sign back for its
  // friction limit.
  rbody_Init(rb, &ob->orient, inv, 0, mass, -gravity);
}

// The body axis of a face, as the Orient's row, pointing the way the face's factor says.
void FaceAxis(float* out, const WorldOb* ob, int face, float factor)
{
  // Faces come in pairs on one axis: 0 and 1 use the first row, 2 and 3 the second, 4 and 5 the
  // third. Only the factor's sign tells the two apart.
  vec3_Copy(out, ob->orient.rot + 3 * (face / 2));
  if (factor < 0.0f)
    vec3_Scale(out, -1.0f);
}

bool NearlyStill(const RigidBody* rb)
{
  // Both limits are squares: about 0.32 of spin and 2.24 of speed.
  return Dot(rb->AngularVelocity_WS, rb->AngularVelocity_WS) < 0.1f &&
         Dot(rb->LinearVelocity_WS, rb->LinearVelocity_WS) < 5.0f;
}

// Resting on its face, level with the ground: asleep.
bool SettlesOnFace(WorldOb* ob, const ObstructData* d)
{
  // Uses the face GroundResponse last chose. Before that it is face 0 from the cleared memory, and
  // a type with a zero factor there cannot settle until a face is chosen.
  const float factor = d->type->faces[d->face];
  if (factor == 0.0f)
    return false;
  float axis[3];
  FaceAxis(axis, ob, d->face, factor);
  // Within about 11 degrees of the ground's normal.
  return Dot(axis, d->groundNormal) > SLEEP_ALIGN;
}

void GroundResponse(WorldOb* ob, ObstructData* d)
{
  RigidBody* rb = ob->body.get();
  const ObstructType& t = *d->type;
  const float* n = d->groundNormal;
  float* v = rb->LinearVelocity_WS;
  if (v[0] == 0.0f || v[2] == 0.0f)
    v[2] = 1.0f;
  // Three rows make a frame on the ground: sideways, the normal, and the direction of sliding
  // along the surface.
  float* F = d->frame;
  float side[3];
  vec3_Cross(side, n, v);
  const float l2 = Dot(side, side);
  // Motion straight along the normal gives no sideways direction, and dividing by its zero length
  // would spoil the whole frame, so the x axis stands in.
  if (l2 > 0.0f)
    vec3_Scale(side, 1.0f / std::sqrt(l2));
  else
    side[0] = 1.0f, side[1] = side[2] = 0.0f;
  vec3_Copy(F, side);
  vec3_Copy(F + 3, n);
  vec3_Cross(F + 6, side, n);

  float p[3], u[3], uw[3];
  // The contact was kept in the body's own space by obstruct_Collide, so it is turned back with
  // the present orientation.
  orient_LocalToWorld(p, d->contact, &ob->orient);
  rbody_GetPointVelocity(uw, rb, p);
  mtx3_MulVec(u, F, uw);
  // The most that friction can give, falling with the square of the normal's y: a 60 degree slope
  // leaves a quarter of it.
  const float limit = t.friction * rb->Mass * -rb->Gravity * n[1] * n[1];
  // The force that would stop the slide within one frame. The smaller of the two is used so that
  // friction cannot reverse the motion: with mass 10, speed 2 and 30 frames a second this is 600,
  // and a limit of 2400 stays unused.
  const float stop = gameloop_Clock.framesPerSecond * std::fabs(u[2]) * rb->Mass;
  const float f = std::min(limit, stop) * (u[2] > 0.0f ? -1.0f : 1.0f);
  const float force[3] = {f * F[6], f * F[7], f * F[8]};
  rbody_AddForceAtPoint(rb, p, force);

  // A slope of 40 degrees, say, gets friction but no righting.
  if (!(d->flags & OBSTRUCT_RESTING))
    return;
  // Below any possible score, so the first face with a factor is taken even when it points down.
  float best = -2.0f;
  int face = -1;
  for (int i = 0; i < 6; ++i)
  {
    const float factor = t.faces[i];
    if (factor == 0.0f)
      continue;
    float axis[3];
    FaceAxis(axis, ob, i, 1.0f);
    // Weighs how far the face's axis points up by how much the type likes that face. In the first
    // type a first axis at 0.5 scores 0.5 and beats a second axis at 0.87, which with its factor
    // of 0.3 scores only 0.26.
    const float score = factor * axis[1];
    if (score > best)
      best = score, face = i;
  }
  if (face < 0)
    return;
  d->face = static_cast<uint8_t>(face);
  const float factor = t.faces[face];
  const float size = std::fabs(factor);
  float a[3];
  FaceAxis(a, ob, face, factor);
  float c = 1.0f;
  // The chosen face can still point down when the type has few faces. The axis is mirrored upward
  // and the torque raised by as much as one more time: on level ground an axis with y at -0.5
  // gives 1.5.
  if (a[1] < 0.0f)
  {
    a[1] = -a[1];
    c = 1.0f + Dot(n, a);
  }
  float torque[3];
  // The axis about which the face turns toward the normal, its length the sine of the angle
  // between them.
  vec3_Cross(torque, a, n);
  if (c > 1.0f)
    vec3_Scale(torque, c);
  float ft[3], fw[3];
  mtx3_MulVec(ft, F, torque);
  mtx3_MulVec(fw, F, rb->AngularVelocity_WS);
  // Done in the ground frame so that the type can set its spin damping and righting separately for
  // rolling, turning about the normal and tipping sideways.
  for (int k = 0; k < 3; ++k)
    ft[k] = (ft[k] - t.spinDamping * fw[k]) * t.righting[k] * size;
  float T[3];
  mtx3_MulVecTransposed(T, F, ft);
  // The damping depends on whether the body already spins the way the torque turns it or has to be
  // braked first.
  if (Dot(T, rb->AngularVelocity_WS) >= 0.0f)
    vec3_Copy(rb->AngularDamping_BS, t.dampingWith);
  else
    for (int k = 0; k < 3; ++k)
      rb->AngularDamping_BS[k] = t.dampingAgainst[k] * size;
  // The torque that turns the body by T within the frame: the inertia times T over the step.
  const float dt = gameloop_Clock.frameSeconds;
  // A frame without length gets no torque, since the step is divided by below.
  if (!(dt > 0.0f))
    return;
  float applied[3];
  rbody_MulWorldInertiaScaled(applied, rb, T, dt);
  rbody_AddTorque(rb, applied);
}
} // namespace

const ObstructType* obstruct_GetType(int index)
{
  return index >= 0 && index < OBSTRUCT_TYPES ? &TYPES[index] : nullptr;
}

// Makes the data and, if the object has none, a body, both on the level heap. It does not attach
// the data to the object; obstruct_Init does.
ObstructData* Obstruct_Create(WorldOb* ob, int type, float mass, float gravity)
{
  if (type < 0 || type >= OBSTRUCT_TYPES)
  {
    debug_Print("Obstruct_Create: Illegal obstruct type index %d\n", type);
    return nullptr;
  }
  // A body needs a mass and a size: none, or one past all reason, would fill it with
  // infinities.
  const float scale = ob->scale;
  // Negated tests, so that a NaN in either value is refused too.
  if (!(mass > 0.0f && mass <= OBSTRUCT_MAX_MASS) || !(scale > 0.0f && scale <= OBSTRUCT_MAX_SCALE))
  {
    debug_Print("Obstruct_Create: Illegal mass %g or scale %g\n", static_cast<double>(mass),
                static_cast<double>(scale));
    return nullptr;
  }
  void* mark = level_GetMark();
  auto* d = static_cast<ObstructData*>(level_AllocClear(sizeof(ObstructData)));
  RigidBody* rb = ob->body.get();
  if (d != nullptr && rb == nullptr)
    rb = static_cast<RigidBody*>(level_AllocClear(sizeof(RigidBody)));
  if (d == nullptr || rb == nullptr)
  {
    level_Release(mark);
    debug_Print("Obstruct_Create: Not enough memory to init phys data\n");
    return nullptr;
  }
  d->type = &TYPES[type];
  d->ignored = nullptr;
  ob->body = rb;
  if (ob->mesh)
    InitBody(ob, rb, TYPES[type], mass, gravity);
  ob->flags |= WOB_NO_INTEGRATE;
  return d;
}

void obstruct_SetPhysicsInfo(WorldOb* ob, int type, float mass, float gravity)
{
  if (type < 0 || type >= OBSTRUCT_TYPES)
  {
    debug_Print("obstruct_SetPhysicsInfo: Illegal obstruct type index %d\n", type);
    return;
  }
  ObstructData* d = DataOf(ob);
  if (d == nullptr || !ob->body)
    return;
  if (!(mass > 0.0f && mass <= OBSTRUCT_MAX_MASS))
  {
    debug_Print("obstruct_SetPhysicsInfo: Illegal mass %g\n", static_cast<double>(mass));
    return;
  }
  // Changed only after every check has passed, so a refused call leaves the obstruction as it was.
  d->type = &TYPES[type];
  if (ob->mesh)
    InitBody(ob, ob->body.get(), TYPES[type], mass, gravity);
}

void obstruct_Init(WorldOb* ob, R2Instance* instance)
{
  // Only the low byte of the argument is the type: 0x0203 gives type 3.
  ob->record = Obstruct_Create(ob, instance->argument & 0xff, instance->mass, 300.0f);
}

void obstruct_Work(WorldOb* ob)
{
  ObjColl* rec = RecordOf(ob);
  SysColl* sc = rec != nullptr ? rec->sphereRecord.get() : nullptr;
  ObstructData* d = DataOf(ob);
  RigidBody* rb = ob->body.get();
  if (sc == nullptr || d == nullptr || rb == nullptr)
  {
    ob->flags |= WOB_INACTIVE;
    return;
  }
  // Set before the sleep test, so an obstruction that sleeps can still be woken by a hit.
  sc->collide = Ptr32<void>(reinterpret_cast<void*>(&obstruct_Collide));
  if (ob->flags & OBSTRUCT_ASLEEP)
    return;
  // The flags come from obstruct_Collide, from contacts since the last step. They are cleared once
  // used, so each frame needs a fresh contact.
  if (d->flags & OBSTRUCT_GROUND)
  {
    if ((d->flags & OBSTRUCT_RESTING) && NearlyStill(rb) && SettlesOnFace(ob, d))
    {
      obstruct_SetAwake(ob, 0);
      return;
    }
    GroundResponse(ob, d);
    d->flags &= ~(OBSTRUCT_GROUND | OBSTRUCT_RESTING);
  }
  else
    std::memset(rb->AngularDamping_BS, 0, sizeof(rb->AngularDamping_BS));
  float before[3];
  vec3_Copy(before, rb->LinearVelocity_WS);
  rbody_IntegrateStep(rb, gameloop_Clock.frameSeconds);
  worldob_UpdateBounds(ob, 0);
  // What this step alone added to the velocity; obstruct_Collide takes it back out on resting
  // ground.
  vec3_Sub(d->dv, rb->LinearVelocity_WS, before);
}

void obstruct_Start(WorldOb* ob)
{
  ob->update = reinterpret_cast<void*>(&obstruct_Work);
  obstruct_SetAwake(ob, 1);
}

// Returns 1 only when the obstruction was put to sleep. Waking needs just a collision record,
// while sleeping needs a body too, because its motion is stopped.
int obstruct_SetAwake(WorldOb* ob, int awake)
{
  ObjColl* rec = RecordOf(ob);
  if (rec == nullptr || (!awake && !ob->body))
  {
    ob->flags |= WOB_INACTIVE;
    return 0;
  }
  if (awake)
  {
    ob->flags &= ~OBSTRUCT_ASLEEP;
    rec->flags = (rec->flags | OBJCOLL_WORLD) & ~OBJCOLL_DISABLED;
    return 0;
  }
  ob->flags |= OBSTRUCT_ASLEEP;
  // Asleep it no longer meets the world; waking turns that back on.
  rec->flags &= ~OBJCOLL_WORLD;
  rbody_StopMotion(ob->body.get());
  return 1;
}

// Returns the object ignored before, so a caller can put it back later.
WorldOb* obstruct_SetIgnored(WorldOb* ob, WorldOb* ignored)
{
  ObstructData* d = DataOf(ob);
  if (d == nullptr)
    return nullptr;
  WorldOb* before = d->ignored.get();
  d->ignored = ignored;
  return before;
}

int obstruct_Collide(ObjColl* own, ObjColl* other, const float* point, const float* normal,
                     const float*, uint32_t)
{
  WorldOb* ob = own->object.get();
  ObstructData* d = DataOf(ob);
  if (d == nullptr)
    return 0;
  if (other != nullptr)
  {
    // Tells the caller to drop the hit, so the ignored object does not even wake this one.
    if (other->object.get() == d->ignored.get())
      return -1;
    obstruct_SetAwake(ob, 1);
    return 0;
  }
  vec3_Copy(d->groundNormal, normal);
  float rel[3];
  vec3_Sub(rel, point, ob->orient.pos);
  // Kept in body space, because the body may have moved and turned by the time GroundResponse uses
  // it.
  mtx3_MulVec(d->contact, ob->orient.rot, rel);
  if (normal[1] >= COS_75)
    d->flags |= OBSTRUCT_GROUND;
  if (normal[1] >= COS_15)
  {
    d->flags |= OBSTRUCT_RESTING;
    RigidBody* rb = ob->body.get();
    if (rb == nullptr)
      return 0;
    // Taking the step's pull away again, but never more than the speed into the ground: all of
    // it would hand back whatever the body had before the step, so a body that landed with a
    // bounce would keep that bounce every frame, pushed out again each time, never still enough
    // to sleep (and never still on the road for a second race to find it alike).
    float* v = rb->LinearVelocity_WS;
    const float into = Dot(normal, v);
    if (into < 0.0f)
    {
      // Both values are normally negative, so this picks the smaller loss. With 10 added by the
      // step, a body going in at 20 keeps 10 for the bounce, and one going in at 4 stops dead.
      const float along = std::max(into, Dot(normal, d->dv));
      for (int k = 0; k < 3; ++k)
        v[k] -= normal[k] * along;
    }
    // Tested after the step's pull is gone, since that pull alone could exceed the limit for lying
    // still.
    if (NearlyStill(rb) && SettlesOnFace(ob, d))
      obstruct_SetAwake(ob, 0);
  }
  return 0;
}
