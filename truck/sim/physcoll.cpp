// physcoll.cpp -- a truck against the world's polygons (see physcoll.h).
#include "truck/sim/physcoll.h"

#include <algorithm>
#include <cmath>

#include "engine/mtx3.h"
#include "truck/engine/vec3.h"
#include "truck/engine/flow.h"
#include "truck/engine/mesh3d.h"
#include "truck/engine/rand.h"
#include "truck/engine/rbody.h"
#include "truck/engine/spark.h"
#include "truck/engine/syscoll.h"
#include "truck/engine/worldob.h"
#include "truck/sim/physdata.h"
#include "truck/sim/physics.h"
#include "truck/sim/physmath.h"
#include "truck/sim/racer.h"
#include "truck/sim/deform.h"
#include "truck/sim/racer_calls.h"
#include "truck/sim/surface.h"
#include "truck/sim/trucks.h"

using physmath::Dot;
using physmath::FromFrame;
using physmath::ToFrame;

namespace
{
// Resolves a truck's contact with a world polygon. physcoll_TruckHitsPolygon sends the contact
// down a wall or a ground path by the surface's flags; both try the hazard reaction, change the
// body's motion and end by moving the truck along the separation, unless a flip hazard took over.
// The wall path leaves its timer, contact count, surface, body-space point and scrape sound in the
// truck. physics_UpdateImpactEffect ages that state between hits and clears it, so it has to run
// each frame. The three hooks are shared by all trucks and do nothing while null.
constexpr float MPH_TO_FPS = 1.4666667f;
// In ft/s: 60 mph x 1.4666667 = 88.
constexpr float HAZARD_MIN_CRASH = 88.0f;
// Two bits, and both are needed: the test compares the masked flags with the whole mask.
constexpr uint32_t SPARKS_ON = 0x81000000;
// Two bits, of which either is enough: it is tested for nonzero.
constexpr uint32_t PT_THROWN_OR_LAUNCH = 0x2400;
constexpr uint32_t PT_ROLLING = 0x1000;

PhysWallHook s_wallHook = nullptr;
PhysTruckObjectHook s_objectHook = nullptr;
PhysTruckTruckHook s_truckHook = nullptr;

// The playing scrape's sound id, in the wall block's first spare word.
uint32_t& ScrapeId(PhysTruck* t)
{
  // Stopping the sound leaves the id as it was, so it means something only while scrapeSound is
  // set.
  return t->wallWords[0];
}

// In ft/s: a tuned 100 mph gives 146.67. Callers that divide by it test for zero first.
float TopSpeed(const PhysTruck* t)
{
  return MPH_TO_FPS * t->data->TOP_SPEED_MPH[0];
}

const float* Rot(const PhysTruck* t)
{
  return t->truckOb->orient.rot;
}

float Clamp(float v, float lo, float hi)
{
  return std::min(hi, std::max(lo, v));
}

// A whole byte of sound level: the loudest scrape stays the loudest.
int Level(float v)
{
  return physmath::Whole(v, 0, 255);
}

// The deltas' low bytes are signed: volume 200 with delta 0xCE (-50) at half speed gives 200 - 25
// = 175.
void ScrapeLevels(const PhysTruck* t, const SurfaceType* s, int* volume, int* pitch)
{
  const float n = t->speedFraction;
  *volume = Level(static_cast<float>(s->scrape.volume) +
                  static_cast<float>(static_cast<int8_t>(s->scrape.deltaVolume & 0xff)) * n);
  *pitch = Level(static_cast<float>(s->scrape.pitch) +
                 static_cast<float>(static_cast<int8_t>(s->scrape.deltaPitch & 0xff)) * n);
}

// Returns true when the hit ends here (a flipping hazard that reacted).
bool Hazard(PhysTruck* t, SurfaceType* s, bool* reacted)
{
  *reacted = false;
  if (!(s->flags & (SURF_SPEED_HAZARD | SURF_FLIP_HAZARD)))
    return false;
  // Written into the shared surface type, so the raised minimum stays for later hits by any truck.
  // A flip hazard without the speed flag keeps its own minimum.
  if ((s->flags & SURF_SPEED_HAZARD) && s->minCrashSpeed < HAZARD_MIN_CRASH)
    s->minCrashSpeed = HAZARD_MIN_CRASH;
  // A speed exactly at the minimum does not react.
  if (!(t->horizontalSpeed > s->minCrashSpeed))
    return false;
  physcoll_HazardReaction(t, s);
  *reacted = true;
  // A speed hazard alone reports reacted but returns false, so the hit goes on to its impulse and
  // push out.
  return (s->flags & SURF_FLIP_HAZARD) != 0;
}

// The bounds are worked out after the move, or they would still describe the old place.
void MoveOut(PhysTruck* t, const float* separation)
{
  WorldOb* ob = t->truckOb.get();
  for (int k = 0; k < 3; ++k)
    ob->orient.pos[k] += separation[k];
  worldob_UpdateBounds(ob, 0);
}

// The truck's game-collision type, through its object-collision record.
const CollDescriptor* TypeOf(const PhysTruck* t)
{
  // Null when either link is missing; the restitution and friction readers then use 0.1 and 0.2.
  const auto* rec = static_cast<const ObjColl*>(t->gameColl.get());
  const SysColl* sc = rec != nullptr ? rec->sphereRecord.get() : nullptr;
  return sc != nullptr ? &sc->descriptor : nullptr;
}

float WorldRestitution(const PhysTruck* t)
{
  const CollDescriptor* d = TypeOf(t);
  return d != nullptr ? d->restitution : 0.1f;
}

float WorldFriction(const PhysTruck* t)
{
  const CollDescriptor* d = TypeOf(t);
  return d != nullptr ? d->friction : 0.2f;
}

// The mask is global to the sound system, so each caller puts PHYSCOLL_ROUTING back right after
// its spawn, before it looks at the result.
void Routed(const RacerRecord* racer)
{
  sound_SetRoutingMask(rsound_RoutingMask(racer));
}

void ImpactSound(RacerRecord* racer, const SurfaceType* s, float severity, const float* point)
{
  int chosen = -1;
  // Takes the last entry of the leading run whose threshold lies below the severity, so thresholds
  // must ascend. With 0.1, 0.3, 0.6, 0.9 a severity of 0.5 picks entry 1, and 0.05 is silent.
  for (int i = 0; i < 4 && s->impacts[i].argument < severity; ++i)
    chosen = i;
  if (chosen < 0)
    return;
  const SurfaceImpactSound& e = s->impacts[chosen];
  // A hole in the table is reported and stays silent; no softer entry takes its place.
  if (e.id == 0)
  {
    debug_Print("Physcoll_HitWall: Surface %s has missing impact sound %d\n", s->name, chosen);
    return;
  }
  Routed(racer);
  physcoll_PlayImpactSound(e.id, e.volume, e.pitch, e.priority, point,
                           (racer->flags & RACER_LOCAL) != 0);
  sound_SetRoutingMask(PHYSCOLL_ROUTING);
}

void Scrape(RacerRecord* racer, PhysTruck* t, SurfaceType* s, const float* point)
{
  // Comes before the test for id 0, so sliding onto a surface without a scrape also ends the old
  // one.
  if (t->scrapeSound && ScrapeId(t) != s->scrape.id)
    physcoll_StopScrapeSound(t);
  if (s->scrape.id == 0)
    return;
  // Marked before the spawn: if that fails, the sparks still run and the next contact tries the
  // sound again.
  t->scraping = 1;
  t->wallTimer = 4;
  if (t->scrapeSound)
    return;
  int volume, pitch;
  ScrapeLevels(t, s, &volume, &pitch);
  Routed(racer);
  void* sound = sound_Spawn(s->scrape.id, volume, pitch, s->scrape.priority, 0, point);
  sound_SetRoutingMask(PHYSCOLL_ROUTING);
  if (sound == nullptr)
    return;
  t->scrapeSound = sound;
  ScrapeId(t) = s->scrape.id;
  // The owner lets physcoll_ScrapeSoundDone find the truck and drop its pointer to this sound.
  sound_SetOwner(sound, t, &physcoll_ScrapeSoundDone);
}

void PlainImpulse(PhysTruck* t, const float* point, const float* normal, int noLift, float e,
                  float a)
{
  rbody_CollideStatic(&t->body, point, normal, 0, noLift, e, a);
}
} // namespace

int physcoll_ModuleInit()
{
  physcoll_ModuleReset();
  return 1;
}

void physcoll_ModuleReset()
{
  s_wallHook = nullptr, s_objectHook = nullptr, s_truckHook = nullptr;
}

void physcoll_SetTruckObjectHook(PhysTruckObjectHook hook)
{
  s_objectHook = hook;
}

void physcoll_SetWallHitHook(PhysWallHook hook)
{
  s_wallHook = hook;
}

void physcoll_SetTruckTruckHook(PhysTruckTruckHook hook)
{
  s_truckHook = hook;
}

void physcoll_CallTruckObjectHook(RacerRecord* racer, void* object, const float* truckVelocity,
                                  const float* objectVelocity)
{
  if (s_objectHook != nullptr)
    s_objectHook(racer, object, truckVelocity, objectVelocity);
}

void physcoll_CallTruckTruckHook(RacerRecord* a, RacerRecord* b, const float* va, const float* vb,
                                 int aApproaching, int bApproaching, float aWeight, float bWeight)
{
  if (s_truckHook != nullptr)
    s_truckHook(a, b, va, vb, aApproaching, bApproaching, aWeight, bWeight);
}

int physcoll_TruckHitsPolygon(RacerRecord* racer, const float* point, const float* separation,
                              const float* normal, uint32_t surface)
{
  // An index without a type falls back to type 0. Without that one too the contact is ignored: no
  // impulse and no push out.
  SurfaceType* s = surface_GetType(static_cast<int>(surface));
  if (s == nullptr)
    s = surface_GetType(0);
  if (s == nullptr)
    return 0;
  if (s->flags & (SURF_WALL | SURF_WALL_SILENT))
    return Physcoll_HitWall(racer, point, separation, normal, s);
  return physcoll_HitGround(racer, point, separation, normal, s);
}

// Records the contact in body axes, dents the mesh, makes the noise or sparks, then tries the
// hazard, the impulse, the hook and the push out. The steps before the push out rely on the
// truck's position and rotation being those of the contact.
int Physcoll_HitWall(RacerRecord* racer, const float* point, const float* separation,
                     const float* normal, SurfaceType* s)
{
  PhysTruck* t = racer->physics.get();
  RigidBody* rb = &t->body;
  const float* rot = Rot(t);
  const float T = TopSpeed(t);
  vec3_Copy(t->wallNormal, normal);
  float bodyNormal[3];
  ToFrame(bodyNormal, rot, normal);
  float v[3];
  rbody_GetPointVelocity(v, rb, point);
  // The speed along the normal as a share of top speed: 44 ft/s against a top of 146.67 gives 0.3.
  // A top speed of 0 counts as the full 1.
  const float severity = T > 0.0f ? std::min(1.0f, std::fabs(Dot(v, normal)) / T) : 1.0f;
  t->wallSurface = s;
  float rel[3], bodyPoint[3];
  vec3_Sub(rel, point, t->truckOb->orient.pos);
  ToFrame(bodyPoint, rot, rel);
  // Kept in body axes so the point stays on the same spot of the truck while it moves and turns;
  // the sparks and the scrape turn it back to world axes.
  vec3_Copy(t->wallPoint, bodyPoint);
  float bodySeparation[3];
  ToFrame(bodySeparation, rot, separation);
  const float length = std::sqrt(Dot(bodySeparation, bodySeparation));
  // A zero separation stays a zero vector instead of dividing by zero.
  if (length > 0.0f)
    vec3_Scale(bodySeparation, 1.0f / length);
  physcoll_Deform(static_cast<Mesh*>(t->truckOb->mesh.get()), racer->deformation.get(),
                  t->wallPoint, bodySeparation, severity * t->data->WALL_IMPACT_DAMAGE[0]);
  // The cosine between the normal and the truck's forward axis: negative when the nose points into
  // the wall.
  const float f = Dot(normal, rot + 6);
  if (!(s->flags & SURF_WALL_SILENT))
  {
    t->wallTimer = 4;
    // The first contact plays the impact, the second and third throw sparks, and from the fourth
    // on it is a scrape. The count starts again when physics_UpdateImpactEffect lets the timer run
    // out.
    ++t->wallContacts;
    if (t->wallContacts == 1)
      ImpactSound(racer, s, severity, point);
    else if (t->wallContacts <= 3)
      physcoll_WallSparks(t, v);
    else
      Scrape(racer, t, s, point);
  }
  bool reacted = false;
  // A flip hazard that reacted leaves here, without the impulse, the hook or the push out.
  if (Hazard(t, s, &reacted))
    return 0;
  float before[3];
  // Taken after the hazard, so the hook gets the velocity from before the impulse, with whatever
  // the reaction did to it.
  vec3_Copy(before, rb->LinearVelocity_WS);
  // A stunting truck that is thrown or launched, or rolling in the air, gets a fixed bounce of 0.5
  // without friction and no turn along the wall. One whose stunt this very hit started does not
  // count.
  const bool glancingOnly =
      !reacted && (t->flags & PT_STUNTS) &&
      ((t->flags & PT_THROWN_OR_LAUNCH) || ((t->flags & PT_ROLLING) && t->airTicks > 0));
  if (glancingOnly)
    PlainImpulse(t, point, normal, 0, 0.5f, 0.0f);
  else
  {
    // Alternates from hit to hit: a value below 0.5 becomes 0.9, any other 0.1.
    if (!reacted && (t->flags & PT_STUNTS))
      t->launchSpare[2] = t->launchSpare[2] < 0.5f ? 0.9f : 0.1f;
    float e = WorldRestitution(t), a = WorldFriction(t);
    const int noLift = (s->flags & SURF_WALL_LIFTS) ? 0 : 1;
    // Negative when the steering and the normal's sideways part have opposite signs. Steering 0.4
    // against -0.5 gives -0.2, and with a tuning of 1 that lifts a restitution of 0.1 to 0.3.
    const float into = t->steerRotation[0] * bodyNormal[0];
    if (into < 0.0f)
    {
      e = std::min(1.0f, e - into * t->data->WALL_INTO_LINEAR[0]);
      a = std::min(1.0f, a - into * t->data->WALL_INTO_ANGULAR[0]);
    }
    // Above -0.09 the nose is less than about 5 degrees into the wall, or points away from it, and
    // a plain collision will do.
    if (f > PHYSCOLL_INTO_WALL)
      rbody_CollideStatic(rb, point, normal, 0, noLift, e, a);
    else
    {
      // Worked out before physcoll_WallTurn adds its angular impulse, so the added turn does not
      // enter it; applied afterwards without friction.
      const float j = rbody_CalcStaticImpulse(rb, point, normal, 0);
      physcoll_WallTurn(t, normal);
      rbody_ApplyStaticImpulse(rb, point, normal, noLift, j, e, 0.0f);
    }
  }
  physcoll_ClampBodySpeeds(rb);
  if (s_wallHook != nullptr)
    s_wallHook(racer, point, normal, before);
  MoveOut(t, separation);
  return 0;
}

int physcoll_HitGround(RacerRecord* racer, const float* point, const float* separation,
                       const float* normal, SurfaceType* s)
{
  PhysTruck* t = racer->physics.get();
  RigidBody* rb = &t->body;
  // The thump comes first, so it is heard even when a flip hazard ends the hit below.
  physcoll_PlayBodyThump(racer, point, normal);
  bool reacted = false;
  if (Hazard(t, s, &reacted))
    return 0;
  const float* rot = Rot(t);
  // Read after the hazard, so flags its reaction changed choose the branch.
  const bool stunt = (t->flags & PT_STUNTS) != 0;
  // A normal's y above 0.5 is a surface less than 60 degrees from level.
  if ((t->flags & PT_UPSIDE_DOWN) && normal[1] > 0.5f)
  {
    // On its roof: thrown back onto its wheels along the path, by the shorter way round.
    constexpr float TURNS = 1.0f / 65536.0f;
    // Facing along the path the truck is rolled upright, facing against it flipped. The 16-bit
    // angle read as signed gives the shorter way: 0x6000 becomes -0.375 turns, 0xA000 becomes
    // +0.375.
    const float ahead = t->sectorDir[0] * rot[6] + t->sectorDir[1] * rot[8];
    float flips = 0.0f, rolls = 0.0f;
    if (ahead > 0.0f)
      rolls = -static_cast<float>(static_cast<int16_t>(mtx3_GetRoll(rot))) * TURNS;
    else
      flips = -static_cast<float>(static_cast<int16_t>(mtx3_GetPitch(rot))) * TURNS;
    physics_LaunchToPath(t, flips, rolls);
  }
  else if (stunt)
  {
    // A stunt without either flag gets no impulse here, just the clamp and the push out.
    if (t->flags & PT_THROWN_OR_LAUNCH)
      PlainImpulse(t, point, normal, 0, WorldRestitution(t), WorldFriction(t));
  }
  else
  {
    const float vy = rb->LinearVelocity_WS[1];
    if (vy < 0.0f)
    {
      float r[3], c[3], body[3];
      vec3_Sub(r, point, t->truckOb->orient.pos);
      // Points up, as vy is negative here: the momentum that would stop the fall. Its moment about
      // the centre tips the truck toward lying flat on the surface.
      const float down[3] = {0.0f, -vy * rb->Mass, 0.0f};
      vec3_Cross(c, r, down);
      ToFrame(body, rot, c);
      // On a tilted truck the moment has a part about the body's own up axis; without this a
      // landing would also yaw it.
      body[1] = 0.0f;
      FromFrame(c, rot, body);
      vec3_Scale(c, rb->StepTime);
      rbody_AddAngularImpulse(rb, c);
    }
    PlainImpulse(t, point, normal, 0, WorldRestitution(t), WorldFriction(t));
  }
  // The flags are read again, so a change made by the launch above counts.
  if (t->flags & PT_STUNTS)
    physcoll_ClampBodySpeeds(rb);
  MoveOut(t, separation);
  return 0;
}

void* physcoll_PlayImpactSound(uint32_t id, int volume, int pitch, int priority,
                               const float* position, int ownPlayer)
{
  if (id == 0)
    return nullptr;
  if (ownPlayer)
  {
    // At least 254 for the own player, and 255 stays 255; others drop to 250 from 251 up. An asked
    // 252 thus becomes 254 or 250, and another truck's sound never reaches the own player's rank.
    if (priority < 254)
      priority = 254;
  }
  else if (priority >= 251)
    priority = 250;
  return sound_Spawn(id, volume, pitch, priority, 1, position);
}

void physcoll_PlayBodyThump(RacerRecord* racer, const float* point, const float* normal)
{
  PhysTruck* t = racer->physics.get();
  if (racer->truckType >= TRUCKS_COUNT)
    return;
  const TruckSoundCategory* categories = trucks_Info[racer->truckType].soundCategories.get();
  if (categories == nullptr)
    return;
  const TruckSoundCategory& c = categories[3];
  const TSTableEntry* e = c.entries.get();
  if (c.count == 0 || e == nullptr)
    return;
  // By the size of the contact's speed along the normal: the harder the thump, the later the
  // entry (the signed speed would give every truck moving into the ground the first).
  float v[3];
  rbody_GetPointVelocity(v, &t->body, point);
  const float u = std::fabs(Dot(v, normal));
  const float top = TopSpeed(t);
  uint32_t i = 0;
  // Stops at the last entry, and a soft touch still plays entry 0. With top speed 146.67 and
  // arguments 0.1 and 0.3, 30 ft/s passes 14.67 but not 44 and plays entry 1.
  while (i + 1 < c.count && top * e[i].argument < u)
    ++i;
  Routed(racer);
  physcoll_PlayImpactSound(e[i].sampleId, e[i].volume, e[i].pitch, e[i].priority, point,
                           (racer->flags & RACER_LOCAL) != 0);
  sound_SetRoutingMask(PHYSCOLL_ROUTING);
}

// At half of top speed a flip hazard launches with 1.5 x 0.5 = 0.75; a speed hazard starts a roll
// with 1.5 x 0.25 = 0.375 and 0.15 + 0.8 x 0.35 = 0.43.
void physcoll_HazardReaction(PhysTruck* truck, const SurfaceType* surface)
{
  const float n = truck->speedFraction;
  if (surface->flags & SURF_FLIP_HAZARD)
    physics_LaunchToPathSpin(truck, 1.5f * n, 0.0f);
  else
    physics_StartRoll(truck, 1.5f * n * n, Clamp(0.15f + 0.8f * (n - 0.15f), 0.1f, 0.9f));
}

void physcoll_Deform(Mesh* mesh, void* deformation, const float* point, const float* direction,
                     float amount)
{
  if (deformation == nullptr || mesh == nullptr)
    return;
  deform_Apply(mesh, deformation, point, direction, amount);
  // The next level of detail takes the same dent, so it does not vanish when the meshes change
  // over.
  if (Mesh* detail = mesh->nextLod.get())
    deform_Apply(detail, deformation, point, direction, amount);
}

void physcoll_ClampBodySpeeds(RigidBody* rb)
{
  float* v = rb->LinearVelocity_WS;
  const float v2 = Dot(v, v);
  if (v2 > PHYSCOLL_MAX_SPEED * PHYSCOLL_MAX_SPEED)
    vec3_Scale(v, PHYSCOLL_MAX_SPEED / std::sqrt(v2));
  float* w = rb->AngularVelocity_WS;
  // The spin is derived from the momentum, which is what angular impulses change. To limit it the
  // momentum is scaled and the spin derived again, so the two keep agreeing: 10 rad/s halves both.
  mtx3_MulVec(w, rb->InvInertia_WS, rb->AngularMomentum_WS);
  const float w2 = Dot(w, w);
  if (w2 > PHYSCOLL_MAX_SPIN * PHYSCOLL_MAX_SPIN)
  {
    vec3_Scale(rb->AngularMomentum_WS, PHYSCOLL_MAX_SPIN / std::sqrt(w2));
    mtx3_MulVec(w, rb->InvInertia_WS, rb->AngularMomentum_WS);
  }
}

void physcoll_WallTurn(PhysTruck* truck, const float* n)
{
  const float* rot = Rot(truck);
  const bool nearSide = truck->across < 0.5f;
  // The horizontal direction along the wall, reversed between the two halves of the road.
  const float tangent[3] = {nearSide ? -n[2] : n[2], 0.0f, nearSide ? n[0] : -n[0]};
  float b[3];
  ToFrame(b, rot, tangent);
  float y;
  // Facing against that direction asks for the full turn at once. Otherwise the turn grows with
  // the angle and flattens out: a sideways part of 0.5 gives 0.75, and 1 gives 1.
  if (b[2] < 0.0f)
    y = b[0] < 0.0f ? -1.0f : 1.0f;
  else
    y = 2.0f * b[0] - b[0] * std::fabs(b[0]);
  // The bend ahead strengthens the turn on one side and weakens it on the other: 0.5 gives 1.5 on
  // the near side, and 0.5 raised to 0.8 on the far side.
  const float m =
      Clamp(nearSide ? 1.0f + truck->pathTurnAhead : 1.0f - truck->pathTurnAhead, 0.8f, 2.0f);
  y *= truck->data->WALL_TURN_STRENGTH[0] * m;
  float spin[3];
  ToFrame(spin, rot, truck->body.AngularVelocity_WS);
  const float w = spin[1];
  // Already turning that way faster than half a turn a second: no more is added.
  if ((w < 0.0f) == (y < 0.0f) && std::fabs(w) > 3.14159265f)
    return;
  if (truck->groundMask != 0 || truck->secondaryMask != 0)
    truck->recoverySpin = y, truck->spinStep = y / 6.0f;
  const float body[3] = {0.0f, y, 0.0f};
  float world[3], impulse[3];
  FromFrame(world, rot, body);
  // y is a change of yaw rate; multiplying by the inertia makes it the momentum that yields that
  // rate whatever the truck's inertia.
  rbody_MulWorldInertia(impulse, &truck->body, world);
  rbody_AddAngularImpulse(&truck->body, impulse);
}

void physcoll_WallSparks(PhysTruck* truck, const float* velocity)
{
  if ((truck->flags & SPARKS_ON) != SPARKS_ON || !(truck->speedFraction > 0.05f))
    return;
  const float* rot = Rot(truck);
  float v[3];
  if (velocity != nullptr)
    vec3_Copy(v, velocity);
  else
    rbody_GetLocalPointVelocity(v, &truck->body, truck->wallPoint);
  // Pulled 5 % toward the truck's centre. The origin handed on is an offset from the truck in
  // world axes, not a position.
  float scaled[3] = {0.95f * truck->wallPoint[0], 0.95f * truck->wallPoint[1],
                     0.95f * truck->wallPoint[2]};
  float origin[3], b[3];
  FromFrame(origin, rot, scaled);
  const float* n = truck->wallNormal;
  ToFrame(b, rot, n);
  const float T = TopSpeed(truck);
  // The signed speed along the wall as a share of top speed; the sign chooses which way the sparks
  // fly. A q of -0.5 gives a k of -80.
  const float q = T > 0.0f ? Clamp((v[2] * n[0] - v[0] * n[2]) / T, -1.0f, 1.0f) : 0.0f;
  float k = 30.0f + 100.0f * std::fabs(q);
  if (q < 0.0f)
    k = -k;
  float sv[3] = {k * b[2], 15.0f, -k * b[0]};
  const float h2 = sv[0] * sv[0] + sv[2] * sv[2];
  // A normal leaning up or down leaves little level speed, so it is boosted: a level share of 0.5
  // gives a factor of 1.5. The test above 0 keeps the division valid for a vertical normal.
  if (h2 > 0.0f && h2 < 0.75f * k * k)
  {
    const float s = 0.75f * k * k / h2;
    sv[0] *= s, sv[2] *= s;
  }
  const float bodyAccel[3] = {0.0f, 0.0f, 2.0f * b[2]};
  float accel[3];
  FromFrame(accel, rot, bodyAccel);
  accel[1] -= 40.0f;
  const int c = static_cast<int>(10.0f + 10.0f * std::fabs(q));
  const auto life = static_cast<int16_t>(rand_Range(c, c + 10));
  spark_Emit(truck->truckOb.get(), origin, sv, accel, nullptr, life, 0, 0.4f, 0.0f, 9.0f, 3.0f);
}

void physcoll_StopScrapeSound(PhysTruck* truck)
{
  void* sound = truck->scrapeSound.get();
  if (sound == nullptr)
    return;
  if (sound_FadeVolume(sound, 0, 30))
  {
    // Ended by the fade: an endless scrape left at volume 0 would hold its sound for good.
    if (SoundModifier* m = sound_FindModifier(sound, 0))
      m->flags |= 1;
    // The fading sound outlives the link, so it must not report back to a truck that may have
    // started another scrape.
    sound_SetOwner(sound, nullptr, nullptr);
  }
  else
    sound_Stop(sound);
  truck->scrapeSound = nullptr;
}

void physcoll_ScrapeSoundDone(void* sound)
{
  auto* owner = static_cast<PhysTruck*>(sound_GetOwner(sound));
  // Compared first, so the end of an older sound cannot drop the pointer to a newer one.
  if (owner != nullptr && owner->scrapeSound.get() == sound)
    owner->scrapeSound = nullptr;
}

void physics_UpdateImpactEffect(PhysTruck* truck)
{
  if (truck->wallTimer == 0)
    return;
  // A contact sets the timer to 4, so sparks and scrape carry on for three updates without a new
  // one and the fourth ends the contact.
  --truck->wallTimer;
  const SurfaceType* s = truck->wallSurface.get();
  if (truck->wallTimer > 0)
  {
    if (truck->scraping && s != nullptr)
    {
      physcoll_WallSparks(truck, nullptr);
      if (void* sound = truck->scrapeSound.get())
      {
        int volume, pitch;
        ScrapeLevels(truck, s, &volume, &pitch);
        float at[3];
        // The stored body-space point is brought back to the world, so the sound travels with the
        // truck.
        FromFrame(at, Rot(truck), truck->wallPoint);
        vec3_Add(at, at, truck->truckOb->orient.pos);
        sound_SetVolumePitch(sound, volume, pitch, at);
      }
    }
    return;
  }
  truck->wallSurface = nullptr;
  // From zero, the next hit counts as a first one and plays its impact sound again.
  truck->wallContacts = 0;
  truck->scraping = 0;
  physcoll_StopScrapeSound(truck);
}
