// physcoll.cpp -- the collision responses of the boats: contact set-up, the world and pair
// callbacks, graded walls and the ramp guide, the human boat's responses, the impulse solver,
// breakaway debris, the camera-shake request, the flash slots and the end of a launch spin.
#include "boat/sim/physcoll.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "boat/engine/coll.h"
#include "boat/engine/collpart.h"
#include "boat/engine/flow.h"
#include "boat/engine/gamecoll.h"
#include "boat/engine/math.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/mtx3.h"
#include "boat/engine/obsys.h"
#include "boat/engine/quat.h"
#include "boat/engine/rbody.h"
#include "boat/engine/worldcoll.h"
#include "boat/engine/worldob.h"
#include "boat/sim/chasecam.h"
#include "boat/sim/game.h"
#include "boat/sim/physboat.h"
#include "boat/sim/physdata.h"
#include "boat/sim/physstep.h"

// Turns a detected contact into velocity changes, position pushes, sounds, particles and camera
// shake. Both entry callbacks begin by filling the two shared contacts and physcoll_State, and the
// response functions mostly take no arguments but read self, other, point and impact from there,
// so a response is meaningful only after a set-up and until the next one overwrites it. The pair
// callback sends a hit with a human boat down its own path, which picks a bump, launch or knock by
// the other side's kind and the charge bit. Spins, loose debris and flash slots outlast the
// contact and are kept in the craft, the object and a fixed array.
PhysContact physcoll_Contacts[2];
PhysCollState physcoll_State;
PhysFlash physcoll_Flashes[PHYSCOLL_FLASHES];
void* physcoll_FlashMesh = nullptr;

namespace
{
// Feet per second to miles per hour, 3600 / 5280; 220 ft/s gives 150 mph.
constexpr float MPH = 0.6818182f;
constexpr float PI = 3.14159265f;
constexpr uint32_t BODY_ROTATION_FROZEN = 0x8;
constexpr uint32_t ST_WET = 0x4, ST_CHARGED = 0x1000, ST_REORIENT = 0x2000;
constexpr uint32_t FLAG_NO_KNOCKOFF = 0x4, FLAG_HEAVY = 0x8;
const char* const FLASH_MESH = "GBFCOLLFLH0";

float Dot(const float* a, const float* b)
{
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void Cross(float* out, const float* a, const float* b)
{
  // The results wait in locals so that out may be the same array as a or b.
  const float x = a[1] * b[2] - a[2] * b[1];
  const float y = a[2] * b[0] - a[0] * b[2];
  const float z = a[0] * b[1] - a[1] * b[0];
  out[0] = x;
  out[1] = y;
  out[2] = z;
}

// R^T C R for a rotation whose rows are the body axes.
void ToWorld(float* out, const float* c, const float* rot)
{
  // First C R, then R^T times that: a world vector is taken into body axes, through the tensor and
  // back out. out must not be the same array as rot, which is still read while out is written.
  float cr[9];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      cr[3 * i + j] = c[3 * i] * rot[j] + c[3 * i + 1] * rot[3 + j] + c[3 * i + 2] * rot[6 + j];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      out[3 * i + j] = rot[i] * cr[j] + rot[3 + i] * cr[3 + j] + rot[6 + i] * cr[6 + j];
}

void MulVec(float* out, const float* m, const float* v)
{
  const float x = m[0] * v[0] + m[1] * v[1] + m[2] * v[2];
  const float y = m[3] * v[0] + m[4] * v[1] + m[5] * v[2];
  const float z = m[6] * v[0] + m[7] * v[1] + m[8] * v[2];
  out[0] = x;
  out[1] = y;
  out[2] = z;
}

// position points into the WorldOb itself, so this shifts the real object and not a copy. The two
// contacts carry opposite pushes, so positive factors on both sides drive them apart.
void Move(PhysContact* c, float factor)
{
  if (!c->position)
    return;
  for (int i = 0; i < 3; ++i)
    c->position[i] += factor * c->push[i];
}

bool IsHuman(const PhysContact* c)
{
  return c->kind == COLL_RACER && c->racerClass == 1;
}

// False for contacts without a physics record, so callers may go on to read physBoat once this
// holds.
bool Spinning(const PhysContact* c)
{
  return c->physBoat && c->physBoat->motionState == 2;
}

uint32_t AddressOf(const WorldColl* rec)
{
  return rec ? console::ee::AddrOf(rec) : 0u;
}

// True while a craft is in the spin that this very collider started. spinCause keeps the
// collider's 32-bit address, and the callers use the match to let a launched craft leave the
// object it still touches without ending its spin.
bool LaunchedBy(const PhysContact* c, const PhysContact* by)
{
  return Spinning(c) && static_cast<uint32_t>(c->physBoat->spinCause) == AddressOf(by->collider);
}

void EndSpinOf(PhysContact* c)
{
  if (Spinning(c))
    physcoll_EndSpin(c->physBoat, 1);
}

WorldOb* ObOf(const PhysContact* c)
{
  return c->worldOb;
}

// Builds one side of a contact from its collision record. Everything is cleared first, so a record
// without game data keeps kind 0 and a null physBoat, and one without a WorldOb has no position to
// push. normal and push are kept as pointers and must outlive the contact's use.
void FillContact(PhysContact* c, WorldColl* rec, const float* normal, float* push,
                 const float* point, float impact)
{
  std::memset(c, 0, sizeof(*c));
  c->collider = rec;
  c->gameColl = rec->game.get();
  if (c->gameColl)
  {
    c->kind = static_cast<int32_t>(c->gameColl->ident.type);
    c->racerClass = static_cast<int32_t>(c->gameColl->ident.racerKind);
    c->physBoat = static_cast<PhysBoat*>(c->gameColl->racerSub.get());
  }
  c->worldOb = rec->owner.get();
  c->body = c->worldOb ? c->worldOb->body.get() : nullptr;
  c->position = c->worldOb ? c->worldOb->orient.pos : nullptr;
  c->push = push;
  c->normal = normal;
  c->speed = std::sqrt(Dot(rec->velocity, rec->velocity)) * MPH;
  c->hitCode = 1;
  c->impact = impact;
  if (WorldOb* ob = c->worldOb)
  {
    float local[3];
    orient_WorldToLocal(local, point, &ob->orient);
    // Dividing by the scale brings the point back to the unscaled size of the mesh, which the
    // shake compares with the hull's bounds. A scale of 0 is left out to avoid dividing by it.
    if (ob->scale != 1.0f && ob->scale != 0.0f)
      for (float& v : local)
        v /= ob->scale;
    std::memcpy(c->localPoint, local, sizeof(local));
    // The first row of rot is the body's x axis, so the sign of the impact tells which side the
    // normal leans to: 0.6 becomes -0.6 when the normal points against that axis.
    if (Dot(normal, ob->orient.rot) < 0.0f)
      c->impact = -impact;
  }
}

// Storage that the push and normal pointers of the two contacts refer to; each set-up overwrites
// it.
float s_push[2][3];
float s_normals[2][3];

void Notify(const PhysContact* c)
{
  if (c->physBoat)
    phys_NotifyCollision(c->physBoat, 0, c->hitCode, c->impact);
}

float* ContactPoint()
{
  return physcoll_State.point;
}

// The human boat's ordinary bump of another boat: impulse, push shares, shake, sound, particles.
void BumpBoat(PhysContact* self, PhysContact* other, float otherInertiaFactor, float selfWeight,
              float selfShare, float otherShare)
{
  self->hitCode = 1;
  other->hitCode = 1;
  PhysBoat* s = self->physBoat;
  PhysBoat* o = other->physBoat;
  if (s && o && self->body && other->body)
  {
    // Scaling the inverse inertia makes the other boat turn more easily without changing its mass:
    // a factor of 5 gives five times the turn for the same angular impulse.
    float oi[9];
    for (int i = 0; i < 9; ++i)
      oi[i] = o->collInvInertia[i] * otherInertiaFactor;
    physcoll_ImpulseTwoBodies(self->body, other->body, s->collInvInertia, oi, ContactPoint(),
                              self->normal, s->collInvMass, o->collInvMass, 0.0f, selfWeight, 1.0f);
  }
  // The shares set how far the overlap is undone. 0.375 and 0.625 add up to one push length
  // between the boats, while 1 and 1 part them by two.
  Move(self, selfShare);
  Move(other, otherShare);
  physcoll_RequestShake(self, 1.0f);
}

// Self rams a floating object or buoy with the mighty-hull charge.
void KnockObject(PhysContact* self, PhysContact* other)
{
  // Only the object is moved out of the overlap, by twice the push; the ramming boat keeps its
  // position. Sound and particles are started here as well, so callers return straight after this.
  self->hitCode = 3;
  other->hitCode = 4;
  if (self->body && other->body)
    rbody_CollideOneWay(self->body, other->body, ContactPoint(), self->normal, 0.0f, 3.0f);
  Move(other, 2.0f);
  physcoll_StartFlash(self);
  physcoll_RequestShake(self, 7.0f);
  audio_BoatHitBoat(self->gameColl, other->gameColl, -1.0f);
  collpart_SpawnBoatBoat(ObOf(self), ObOf(other), ContactPoint(), other->normal,
                         other->gameColl ? other->gameColl->ident.surface : 0, -1.0f);
}

bool Charged(const PhysContact* c)
{
  return c->physBoat && (c->physBoat->status & ST_CHARGED);
}

bool Knockable(const PhysContact* c)
{
  // An object without a game record has no bit to forbid it and counts as knockable.
  return !c->gameColl || !(c->gameColl->ident.instanceBits & FLAG_NO_KNOCKOFF);
}

// An object's bump with its own mass and inertia.
void BumpObject(PhysContact* self, PhysContact* other)
{
  self->hitCode = 1;
  other->hitCode = 1;
  PhysBoat* s = self->physBoat;
  if (s && self->body && other->body)
  {
    // Self answers with its collision mass and inertia, but the object has no physics record to
    // supply those, so its rigid body's own values are used.
    RigidBody* ob = other->body;
    physcoll_ImpulseTwoBodies(self->body, ob, s->collInvInertia, ob->InvInertia_BS, ContactPoint(),
                              self->normal, s->collInvMass, ob->InvMass, 0.0f, 1.0f, 1.0f);
  }
  Move(self, 1.0f);
  Move(other, 1.0f);
  physcoll_RequestShake(self, 1.0f);
}
} // namespace

// ---- contacts -----------------------------------------------------------------------------------

void physcoll_SetupContacts(WorldColl* first, WorldColl* second, const float* firstNormal,
                            const float* secondNormal, const float* point, const float* push)
{
  PhysCollState& st = physcoll_State;
  std::memcpy(st.point, point, sizeof(st.point));
  for (int i = 0; i < 3; ++i)
  {
    st.negPush[i] = -push[i];
    s_push[0][i] = push[i];
    s_push[1][i] = -push[i];
    // The normals are copied because the contacts point at them after this call; a world hit has
    // no second normal to read.
    s_normals[0][i] = firstNormal[i];
    if (second)
      s_normals[1][i] = secondNormal[i];
  }
  // Each velocity is projected on its own side's normal and the two are added, which for opposite
  // normals is the relative speed along the contact line. 110 ft/s is 75 mph and gives an impact
  // of 0.5; from 150 mph up it stays at 1.
  float closing = Dot(first->velocity, firstNormal);
  if (second)
    closing += Dot(second->velocity, secondNormal);
  closing = std::fabs(closing * MPH);
  const float impact = std::fmin(1.0f, closing / 150.0f);
  st.impact = std::isnan(impact) ? 0.0f : impact;
  FillContact(&physcoll_Contacts[0], first, s_normals[0], s_push[0], point, st.impact);
  if (second)
    FillContact(&physcoll_Contacts[1], second, s_normals[1], s_push[1], point, st.impact);
  else
    std::memset(&physcoll_Contacts[1], 0, sizeof(PhysContact));
  st.first = &physcoll_Contacts[0];
  st.self = &physcoll_Contacts[0];
  st.other = &physcoll_Contacts[1];
  // Cleared for each contact; they are set again only when two human boats meet and just one is
  // charged.
  st.attacker = st.victim = nullptr;
}

// ---- the world callback -------------------------------------------------------------------------

int phys_CollideWorldObject(WorldColl* racer, const float* normal, const CollHit* hit)
{
  static const float ZERO[3] = {0.0f, 0.0f, 0.0f};
  // The surface class picks the response: 1 to 4 lower gravity and may guide the boat, 20 to 29
  // are the launch classes, and 99 makes no hit sound and, without a launch, no notice or shake.
  // The push passed to the set-up is zero, so Move would shift nothing here.
  const int cls = hit->surface;
  physcoll_SetupContacts(racer, nullptr, normal, nullptr, hit->point, ZERO);
  PhysContact* self = &physcoll_Contacts[0];
  PhysBoat* boat = self->physBoat;
  const bool launchClass = cls >= 20 && cls <= 29;
  if (boat && boat->motionState == 2)
  {
    // A spin without a collider as its cause, still touching a launch surface, is left to run with
    // no response at all. Any other world hit ends the spin before the rest is worked out.
    if (boat->spinCause == 0 && launchClass)
      return 0;
    physcoll_EndSpin(boat, 1);
  }
  if (boat)
  {
    if (cls >= 1 && cls <= 4)
    {
      // The floors for classes 1 to 4 are 0.75, 0.5, 0.25 and 0. At 60 frames a second each
      // contact takes off 0.033, so class 1 gets from 1 to 0.75 in eight contacts. A scale already
      // below the floor is not raised, and touching a class outside 1 to 4 sets it back to 1.
      const float floor = 0.75f - 0.25f * static_cast<float>(cls - 1);
      if (boat->gravityScale > floor)
      {
        // Within a rounding step of the floor counts as there, so that 1/(2 x frame time)
        // contacts reach it.
        const float next = boat->gravityScale - 2.0f * gameloop_FrameTime;
        boat->gravityScale = next < floor + 1.0e-5f ? floor : next;
      }
      RigidBody* body = self->body;
      // A boat without the wet bit gains 3 percent on all three velocity components, and this
      // compounds with each contact.
      if (body && !(boat->status & ST_WET))
        for (float& v : body->LinearVelocity_WS)
          v *= 1.03f;
      const PhysData* data = boat->data.get();
      if (body && IsHuman(self) && data && data->COLL_RAMP_GUIDE_EFFECT != 0.0f)
      {
        float* v = body->LinearVelocity_WS;
        // This is the vertical part of normal x velocity, so its sign tells on which side of the
        // normal's horizontal direction the boat is heading. For a positive guide effect the
        // angle's sign is chosen to turn the heading towards that direction; rotating leaves the
        // horizontal speed unchanged.
        const float c = normal[2] * v[0] - normal[0] * v[2];
        const float turn = 500.0f * data->COLL_RAMP_GUIDE_EFFECT;
        const float a = c >= 0.0f ? -turn : turn;
        int32_t angle = 0;
        // Converting a float outside the int32 range is undefined, so an oversized or NaN angle
        // stays 0 and turns nothing.
        if (std::fabs(a) < 2.0e9f)
          angle = static_cast<int32_t>(a);
        float sn, cs;
        math_SinCos(angle, &sn, &cs);
        const float vx = v[0] * cs + v[2] * sn;
        const float vz = v[2] * cs - v[0] * sn;
        const float c2 = normal[2] * vx - normal[0] * vz;
        // The turn is kept only if it does not swing past the normal. With normal (0, 0, 1) and
        // velocity x 10, z 100, a turn of 3 degrees leaves x at about 4.8 and is kept; 10 degrees
        // would make it about -7.5 and is dropped whole.
        if ((c >= 0.0f && c2 >= 0.0f) || (c < 0.0f && c2 < 0.0f))
        {
          v[0] = vx;
          v[2] = vz;
        }
      }
    }
    else
      boat->gravityScale = 1.0f;
  }
  if (cls != 99 && IsHuman(self))
  {
    // Two volume ramps meet at 0.4. A light hit rises from 0.5 to 1 (impact 0.2 gives 0.75); a
    // hard one starts again at 0.5 and reaches 1 at full impact (0.7 gives 0.75), except that
    // launch surfaces always play at 1.
    const float i = physcoll_State.impact;
    if (i < 0.4f)
      audio_BoatHitObject(self->gameColl, cls, 1, 0.5f + 1.25f * i);
    else
    {
      const float u = (i - 0.4f) * 1.6666666f;
      audio_BoatHitObject(self->gameColl, cls, 0, launchClass ? 1.0f : 0.5f + 0.5f * u);
    }
  }
  const float neg[3] = {-normal[0], -normal[1], -normal[2]};
  collpart_SpawnBoatHit(self->worldOb, hit->point, neg, static_cast<uint32_t>(cls),
                        physcoll_State.impact);
  if (!boat)
    return 1;
  // The launch attempt comes after the spin and gravity steps above. Without a launch the hit is
  // reported with code 1 and the result is 1; a launch reports code 2, shakes three times as hard
  // and returns 0.
  if (!physcoll_LaunchOffRamp(cls))
  {
    if (cls != 99)
    {
      phys_NotifyCollision(boat, 1, 1, self->impact);
      physcoll_RequestShake(self, 1.0f);
    }
    return 1;
  }
  phys_NotifyCollision(boat, 1, 2, self->impact);
  physcoll_RequestShake(self, 3.0f);
  return 0;
}

// ---- the pair callback --------------------------------------------------------------------------

int phys_CollideBoats(WorldColl* first, WorldColl* second, const float* firstNormal,
                      const float* secondNormal, const float* point, const float* push)
{
  physcoll_SetupContacts(first, second, firstNormal, secondNormal, point, push);
  PhysCollState& st = physcoll_State;
  PhysContact* a = &physcoll_Contacts[0];
  PhysContact* b = &physcoll_Contacts[1];
  // A human on either side becomes self, so the human responses need not care about the order of
  // the pair. With two humans the first one is self.
  if (IsHuman(a))
  {
    st.self = a;
    st.other = b;
    physcoll_HumanHit();
    return 0;
  }
  if (IsHuman(b))
  {
    st.self = b;
    st.other = a;
    physcoll_HumanHit();
    return 0;
  }
  if (b->kind == COLL_BREAKAWAY)
  {
    physcoll_BreakLoose(b, a);
    audio_BoatHitBoat(a->gameColl, b->gameColl, 1.0f);
    return 0;
  }
  // A hit ends a running spin unless the partner is the object that launched it.
  if (Spinning(a) && !LaunchedBy(a, b))
    physcoll_EndSpin(a->physBoat, 1);
  if (b->kind == COLL_RACER && Spinning(b) && !LaunchedBy(b, a))
    physcoll_EndSpin(b->physBoat, 1);
  int launched = 0;
  // Racers of class 2 may be launched by buoys as well as floating objects, whereas a human is
  // only launched by floating ones. A launch replaces both the impulse and the pushes below.
  if (a->kind == COLL_RACER && a->racerClass == 2 &&
      (b->kind == COLL_BUOY || b->kind == COLL_FLOATING))
    launched = physcoll_LaunchDroneOffObject();
  if (!launched)
  {
    if (a->body && b->body)
      rbody_CollideTwoWay(a->body, b->body, st.point, b->normal, 0.0f);
    Move(a, 1.0f);
    Move(b, 1.0f);
  }
  audio_BoatHitBoat(a->gameColl, b->gameColl, 1.0f);
  const uint32_t effect = b->gameColl ? b->gameColl->ident.surface : 0;
  if (a->kind == COLL_RACER)
    collpart_SpawnHull(ObOf(a), ObOf(b), st.point, b->normal, effect, st.impact);
  else
    collpart_SpawnBoatBoat(ObOf(a), ObOf(b), st.point, b->normal, effect, st.impact);
  return 0;
}

// ---- human responses ----------------------------------------------------------------------------

void physcoll_HumanHit()
{
  // Needs self to be the human contact. If either boat is still in the spin the other gave it, the
  // pair is left alone, without sound or notice.
  PhysContact* self = physcoll_State.self;
  PhysContact* other = physcoll_State.other;
  if (LaunchedBy(self, other))
    return;
  switch (other->kind)
  {
  case COLL_RACER:
    if (LaunchedBy(other, self))
      return;
    EndSpinOf(self);
    EndSpinOf(other);
    physcoll_HumanHitsBoat();
    break;
  case COLL_BREAKAWAY:
    // The boat gets no impulse and no push, and its spin, if it has one, goes on: it drives
    // through while the object flies off. Its hit code is set to 0 for the notice below.
    physcoll_BreakLoose(other, self);
    physcoll_RequestShake(self, 0.5f);
    self->hitCode = 0;
    other->hitCode = 1;
    audio_BoatHitBoat(self->gameColl, other->gameColl, 1.0f);
    collpart_SpawnBoatBoat(ObOf(self), ObOf(other), physcoll_State.point, other->normal,
                           other->gameColl ? other->gameColl->ident.surface : 0,
                           physcoll_State.impact);
    break;
  case COLL_FLOATING:
    EndSpinOf(self);
    physcoll_HumanHitsFloating();
    break;
  case COLL_BUOY:
    EndSpinOf(self);
    physcoll_HumanHitsBuoy();
    break;
  default:
    break;
  }
  // The notices come last because the handlers above choose the hit codes they pass on.
  Notify(self);
  if (other->kind == COLL_RACER)
    Notify(other);
}

void physcoll_HumanHitsBoat()
{
  PhysCollState& st = physcoll_State;
  PhysContact* self = st.self;
  PhysContact* other = st.other;
  const uint32_t effect = other->gameColl ? other->gameColl->ident.surface : 0;
  switch (other->racerClass)
  {
  case 3:
  case 2:
    // A charged boat knocks the other off and skips the ordinary bump. Otherwise the other boat
    // takes the larger part: it turns five times as easily, while self answers with weight 0.75
    // and moves 0.375 of the push.
    if (Charged(self) && Knockable(other))
    {
      if (other->racerClass == 3)
        physcoll_KnockOffAmbientBoat();
      else
        physcoll_KnockOffDrone();
      return;
    }
    BumpBoat(self, other, 5.0f, 0.75f, 0.375f, 0.625f);
    if (other->racerClass == 3)
      physcraft_OnHit(other->worldOb, 0, self->gameColl ? self->gameColl->racerRec.get() : nullptr);
    audio_HullHit(self->gameColl, other->gameColl, 1.0f);
    collpart_SpawnHull(ObOf(self), ObOf(other), st.point, other->normal, effect, st.impact);
    return;
  case 1:
    // Equal charge cancels out: both charged or neither charged gives an even bump. Only when one
    // alone is charged is there an attacker and a victim, and they must be stored before the
    // knock-off, which takes no arguments.
    if (Charged(self) == Charged(other))
    {
      BumpBoat(self, other, 1.0f, 1.0f, 1.0f, 1.0f);
      audio_HullHit(self->gameColl, other->gameColl, 1.0f);
      collpart_SpawnHull(ObOf(self), ObOf(other), st.point, other->normal, effect, st.impact);
      return;
    }
    st.attacker = Charged(self) ? self : other;
    st.victim = Charged(self) ? other : self;
    physcoll_KnockOffPlayer();
    return;
  default:
    return;
  }
}

void physcoll_HumanHitsFloating()
{
  PhysCollState& st = physcoll_State;
  PhysContact* self = st.self;
  PhysContact* other = st.other;
  if (Charged(self) && Knockable(other))
  {
    KnockObject(self, other);
    return;
  }
  // A launch takes the place of the bump, so no impulse or push is applied; sound and particles
  // follow either way.
  if (physcoll_LaunchOffObject())
  {
    self->hitCode = 2;
    other->hitCode = 1;
  }
  else
    BumpObject(self, other);
  audio_BoatHitBoat(self->gameColl, other->gameColl, 1.0f);
  collpart_SpawnBoatBoat(ObOf(self), ObOf(other), st.point, other->normal,
                         other->gameColl ? other->gameColl->ident.surface : 0, st.impact);
}

void physcoll_HumanHitsBuoy()
{
  PhysCollState& st = physcoll_State;
  PhysContact* self = st.self;
  PhysContact* other = st.other;
  if (Charged(self) && Knockable(other))
  {
    KnockObject(self, other);
    return;
  }
  BumpObject(self, other);
  audio_BoatHitBoat(self->gameColl, other->gameColl, 1.0f);
  collpart_SpawnBoatBoat(ObOf(self), ObOf(other), st.point, other->normal,
                         other->gameColl ? other->gameColl->ident.surface : 0, st.impact);
}

// ---- impulse solver -----------------------------------------------------------------------------

void physcoll_ImpulseTwoBodies(RigidBody* a, RigidBody* b, const float* invInertiaA,
                               const float* invInertiaB, const float* point, const float* normal,
                               float invMassA, float invMassB, float restitution, float weightA,
                               float weightB)
{
  const float* rotA = a->OrientRef->rot;
  const float* rotB = b->OrientRef->rot;
  float va[3], vb[3], ra[3], rb[3];
  // Velocities are taken at the contact point, so the spin of each body counts in the closing
  // speed, and both are read before anything is changed.
  rbody_GetPointVelocity(va, a, point);
  rbody_GetPointVelocity(vb, b, point);
  for (int i = 0; i < 3; ++i)
  {
    ra[i] = point[i] - a->OrientRef->pos[i];
    rb[i] = point[i] - b->OrientRef->pos[i];
  }
  float ka[9], kb[9], ia[9], ib[9];
  // Two sets of tensors are needed: the inverse ones passed in decide how far each body turns, and
  // the bodies' own inertia converts the new angular velocity to momentum at the end.
  ToWorld(ka, invInertiaA, rotA);
  ToWorld(kb, invInertiaB, rotB);
  ToWorld(ia, a->Inertia_BS, rotA);
  ToWorld(ib, b->Inertia_BS, rotB);
  float t[3], u[3], sum[3];
  Cross(t, ra, normal);
  MulVec(u, ka, t);
  Cross(sum, u, ra);
  Cross(t, rb, normal);
  MulVec(u, kb, t);
  Cross(t, u, rb);
  for (int i = 0; i < 3; ++i)
    sum[i] = weightA * sum[i] + weightB * t[i];
  // The weights scale each side's mass and turning terms here and again where the impulse is
  // applied, so they shift the response without losing any. For a central hit closing at 20 with
  // both inverse masses 1, weights of 1 give j = 10 and a change of 10 each; weight 0.75 on a
  // gives j = 11.43 and changes of 8.57 and 11.43, again 20 together.
  const float den = weightA * invMassA + weightB * invMassB + Dot(normal, sum);
  const float vrel[3] = {va[0] - vb[0], va[1] - vb[1], va[2] - vb[2]};
  // Restitution 0 just stops the approach along the normal; 1 would reverse it at the same speed.
  const float num = (-1.0f - restitution) * Dot(vrel, normal);
  // A contact without mass or inertia on either side takes no impulse.
  if (den == 0.0f || !std::isfinite(den) || !std::isfinite(num))
    return;
  const float j = num / den;
  for (int i = 0; i < 3; ++i)
  {
    a->LinearVelocity_WS[i] += weightA * j * invMassA * normal[i];
    b->LinearVelocity_WS[i] -= weightB * j * invMassB * normal[i];
  }
  const float jn[3] = {j * normal[0], j * normal[1], j * normal[2]};
  const float njn[3] = {-jn[0], -jn[1], -jn[2]};
  float w[3];
  Cross(t, ra, jn);
  MulVec(u, ka, t);
  // AngularVelocity_WS is only read; the new spin is stored as momentum alone.
  for (int i = 0; i < 3; ++i)
    w[i] = a->AngularVelocity_WS[i] + weightA * u[i];
  MulVec(a->AngularMomentum_WS, ia, w);
  Cross(t, rb, njn);
  MulVec(u, kb, t);
  for (int i = 0; i < 3; ++i)
    w[i] = b->AngularVelocity_WS[i] + weightB * u[i];
  MulVec(b->AngularMomentum_WS, ib, w);
}

// ---- breakaway objects --------------------------------------------------------------------------

namespace
{
// The flight of a knocked-loose object, in the spare words of its game collision record.
struct Debris
{
  float velocity[3];
  float quat[4];
  float axis[3];
  float spin; // radians a frame
};
// The fields overlay the raw words of GameColl::rest, so a field added here must be matched by a
// change of that array's size.
static_assert(sizeof(Debris) == sizeof(GameColl::rest));

Debris* DebrisOf(GameColl* gc)
{
  return reinterpret_cast<Debris*>(gc->rest);
}
} // namespace

// Hands the object over to physcoll_UpdateDebris and fills the whole Debris record that it reads.
// An object without a WorldOb or game record stays as it is.
void physcoll_BreakLoose(PhysContact* object, PhysContact* boat)
{
  WorldOb* ob = object->worldOb;
  GameColl* gc = object->gameColl;
  if (!ob || !gc)
    return;
  ob->update = physcoll_UpdateDebris;
  worldcoll_SetModes(object->collider, 1, 1);
  ob->flags |= 0x800u | 0x200u;
  Debris* d = DebrisOf(gc);
  const bool heavy = (gc->ident.instanceBits & FLAG_HEAVY) != 0;
  const float factor = heavy ? 3.0f : 1.1f;
  // A boat without a rigid body lends the velocity of its collision record instead. Only x and z
  // are taken from it; the upward speed is fixed. Against the fall of 100 per second squared in
  // the update, 90 peaks at about 40 after 0.9 seconds and 200 at about 200 after 2 seconds.
  const float* bv = boat->body ? boat->body->LinearVelocity_WS : boat->collider->velocity;
  d->velocity[0] = factor * bv[0];
  d->velocity[1] = heavy ? 200.0f : 90.0f;
  d->velocity[2] = factor * bv[2];
  float rel[3];
  for (int i = 0; i < 3; ++i)
    rel[i] = physcoll_State.point[i] - ob->orient.pos[i];
  float axis[3];
  // The object tumbles about the line square to both the lever arm and the boat's normal. A push
  // straight through its centre gives a zero vector, and the x axis then stands in so that nothing
  // is divided by zero.
  Cross(axis, rel, boat->normal);
  const float len = std::sqrt(Dot(axis, axis));
  if (len > 0.0f && std::isfinite(len))
    for (int i = 0; i < 3; ++i)
      d->axis[i] = axis[i] / len;
  else
  {
    d->axis[0] = 1.0f;
    d->axis[1] = d->axis[2] = 0.0f;
  }
  // The boat's speed is in mph: 150 gives one turn a second, 300 and above give two. The frame
  // time is multiplied in once here, so the update applies the spin unscaled.
  d->spin = 4.0f * PI * std::fmin(1.0f, boat->speed / 300.0f) * gameloop_FrameTime;
  // Starting from the present orientation keeps the object from jumping on its first debris frame.
  quat_FromMtx3(d->quat, ob->orient.rot);
}

void physcoll_UpdateDebris(WorldOb* ob)
{
  WorldColl* rec = ob->coll.get();
  GameColl* gc = rec ? rec->game.get() : nullptr;
  if (!gc)
    return;
  Debris* d = DebrisOf(gc);
  const float aa[4] = {d->axis[0], d->axis[1], d->axis[2], d->spin};
  quat_AxisAngleRotate(d->quat, aa);
  quat_ToMtx3(ob->orient.rot, d->quat);
  for (int i = 0; i < 3; ++i)
    ob->orient.pos[i] += d->velocity[i] * gameloop_FrameTime;
  // Gravity is applied after the move, so a frame travels with the velocity it began with. The
  // bounds are refreshed last because both rotation and position have changed.
  d->velocity[1] -= 100.0f * gameloop_FrameTime;
  worldob_UpdateBounds(ob, 1);
}

// ---- camera shake -------------------------------------------------------------------------------

void physcoll_RequestShake(const PhysContact* contact, float strength)
{
  // Only the boat the chase camera follows can shake it, and a request made while another is
  // pending is dropped, however strong it is.
  PhysBoat* boat = contact->physBoat;
  if (!boat || boat != chasecam_GetBoat() || chasecam_IsShakePending(&boat->viewState))
    return;
  float lo[2] = {0.0f, 0.0f}, hi[2] = {0.0f, 0.0f};
  if (const Mesh3dObject* hull = boat->hullMesh.get())
  {
    const MeshBounds& b = hull->bounds;
    // At most eight corners are read, whatever count the mesh gives. Without a hull mesh the box
    // stays at zero and the shares below come out as 0.
    const uint32_t n = b.cornerCount < 8 ? b.cornerCount : 8;
    for (uint32_t i = 0; i < n; ++i)
      for (int k = 0; k < 2; ++k)
      {
        lo[k] = i == 0 ? b.corners[i][k] : std::fmin(lo[k], b.corners[i][k]);
        hi[k] = i == 0 ? b.corners[i][k] : std::fmax(hi[k], b.corners[i][k]);
      }
  }
  float s[2];
  for (int k = 0; k < 2; ++k)
  {
    // The hit point is clamped to the hull's box and becomes a share of the half it lies in, with
    // the sign opposite to the side hit. With a box from -4 to 4, a point at 3 gives -0.75 and one
    // at -2 gives 0.5.
    const float p = std::fmin(hi[k], std::fmax(lo[k], contact->localPoint[k]));
    // A flat box side gives no share on that axis.
    if (p >= 0.0f)
      s[k] = hi[k] != 0.0f ? -p / hi[k] : 0.0f;
    else
      s[k] = lo[k] != 0.0f ? p / lo[k] : 0.0f;
  }
  // With impact 0.5, strength 1 and an x share of -0.75 the shake is -3.75 across; the vertical
  // factor is half as large.
  const float i = physcoll_State.impact * strength;
  chasecam_PostShake(&boat->viewState, s[0] * 10.0f * i, s[1] * 5.0f * i);
}

// ---- the flash's slots --------------------------------------------------------------------------

int physcoll_Startup()
{
  std::memset(physcoll_Flashes, 0, sizeof(physcoll_Flashes));
  physcoll_FlashMesh = nullptr;
  return 1;
}

void physcoll_Load()
{
  // A failed load leaves the pointer null, and physcoll_StartFlash then does nothing.
  physcoll_FlashMesh = obsys_Load(FLASH_MESH);
  if (!physcoll_FlashMesh)
    std::printf("physcoll: Could not load '%s'.\n", FLASH_MESH);
}

void physcoll_Reset()
{
  // The slots hold pointers to their owners, so they are emptied before those of a former race
  // could be used again.
  std::memset(physcoll_Flashes, 0, sizeof(physcoll_Flashes));
  // The race start loads the mesh just before this; only a mesh whose object memory has gone
  // with its level is dropped.
  if (physcoll_FlashMesh && obsys_FindLoaded(FLASH_MESH) != physcoll_FlashMesh)
    physcoll_FlashMesh = nullptr;
}

void physcoll_StartFlash(const PhysContact* contact)
{
  if (!physcoll_FlashMesh || !contact || !contact->worldOb)
    return;
  // Takes the first free slot; when all are busy the flash is simply left out. The point is stored
  // in the owner's local space together with the owner.
  for (PhysFlash& f : physcoll_Flashes)
  {
    if (f.active)
      continue;
    f.active = 1;
    std::memcpy(f.localPosition, contact->localPoint, sizeof(f.localPosition));
    f.owner = contact->worldOb;
    f.angle = 0;
    f.size = 15.0f;
    f.endFrame = gameloop_FrameCounter + 2;
    return;
  }
}

// ---- end of a spin ------------------------------------------------------------------------------

void physcoll_EndSpin(PhysBoat* boat, int reorient)
{
  // Does nothing unless the craft is spinning, so callers need not check first. A spinning craft
  // must have its rigid body here.
  if (boat->motionState != 2)
    return;
  RigidBody* body = boat->body.get();
  boat->motionState = 0;
  boat->spinEndFrame = 0;
  boat->spinCause = 0;
  body->Flags &= ~BODY_ROTATION_FROZEN;
  float m[9];
  // The frozen spin turned the craft by spinDelta, so the body needs an angular velocity to carry
  // on with. It is read from three off-diagonal elements and scaled by half the frame rate: an
  // element of 0.1 at 60 frames a second gives 3.
  mtx3_TransposedMul(m, boat->spinDelta, body->OrientRef->rot);
  const float half = 0.5f * gameloop_FrameRate;
  body->AngularVelocity_WS[0] = half * m[5];
  body->AngularVelocity_WS[1] = half * m[6];
  body->AngularVelocity_WS[2] = half * m[1];
  // The angular velocity was written directly, so the momentum has to be brought into line with
  // it.
  rbody_UpdateAngularMomentum(body);
  if (reorient)
    boat->status |= ST_REORIENT;
}
