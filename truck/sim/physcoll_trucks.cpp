// physcoll_trucks.cpp -- a truck's collision sphere against another truck's or a general
// object's, and the launches the car AI's wrecks use (see physcoll.h).
#include <algorithm>
#include <cmath>

#include "engine/math.h"
#include "engine/mtx3.h"
#include "truck/engine/actsys.h"
#include "truck/engine/math.h"
#include "truck/engine/objcoll.h"
#include "truck/engine/path.h"
#include "truck/engine/rand.h"
#include "truck/engine/rbody.h"
#include "truck/engine/render_calls.h"
#include "truck/engine/spark.h"
#include "truck/engine/vec3.h"
#include "truck/engine/worldob.h"
#include "truck/sim/arena.h"
#include "truck/sim/carai.h"
#include "truck/sim/gamecoll.h"
#include "truck/sim/physcoll.h"
#include "truck/sim/physdata.h"
#include "truck/sim/physics.h"
#include "truck/sim/physmath.h"
#include "truck/sim/racer.h"
#include "truck/sim/racer_calls.h"
#include "truck/sim/trucks.h"

using physmath::Dot;
using physmath::FromFrame;
using physmath::ToFrame;

namespace
{
// Resolves a truck's contact with another truck or a loose object, and throws wrecks and their
// bodies. The pair handlers put the records in a fixed order, reversing normal and separation when
// they swap, and pass them to one of three resolvers. A resolver exchanges impulses through the
// rigid bodies and moves the two apart; the two fuller ones also play the knock and report to a
// hook the velocities from before the hit. Each truck remembers the last truck it touched and
// when, which keeps a lasting contact quiet. physcoll_LaunchTruck must come before
// physcoll_ThrowBody, which reads the launch speed and spin it leaves.
constexpr float MPH_TO_FPS = 1.4666667f;
constexpr float TWO_PI = 6.2831855f;
constexpr uint32_t PT_THROWN = 0x400;
constexpr uint32_t SPARKS_ON = 0x81000000;
// One of the two bits of SPARKS_ON, used alone to choose which truck the sparks belong to.
constexpr uint32_t SPARK_TRUCK = 0x80000000;
constexpr uint32_t RACER_PLAYER_TRUCK = RACER_HUMAN | RACER_CONVERTED;
// 70 mph, squared in ft/s: a closing speed above it ploughs through a flagged object.
constexpr float PLOUGH_SPEED2 = 10540.445f;
// The plough bits are matched against the kind of racer that hits the object; the kick-up applies
// to both kinds.
constexpr uint16_t OBJ_PLOUGH_HUMAN = 0x2, OBJ_PLOUGH_DRONE = 0x4, OBJ_KICK_UP = 0x8;
constexpr uint32_t CRASH_SOUNDS[6] = {0xce545f14, 0x19c037f9, 0xbb1cc00e,
                                      0xa6458a58, 0x52aa9c9c, 0xbed0ac52};
constexpr uint32_t HITTER_SOUND = 0xf189849e;
constexpr uint32_t OWN_PLAYER_ROUTING = 0xfff7fffc;

// The owner is cast unchecked, so the record must be a truck's.
RacerRecord* RacerOf(const ObjColl* rec)
{
  return static_cast<RacerRecord*>(rec->object->owner.get());
}

// A record without a sphere weighs 1, and below has no flags, so its object is neither ploughed
// through nor kicked up.
float Weight(const ObjColl* rec)
{
  const SysColl* sc = rec->sphereRecord.get();
  return sc != nullptr ? sc->descriptor.response : 1.0f;
}

uint16_t ObjectFlags(const ObjColl* rec)
{
  const SysColl* sc = rec->sphereRecord.get();
  return sc != nullptr ? sc->descriptor.flags : 0;
}

// The share is signed: the second object of a pair passes a negative one to go the other way.
void Move(WorldOb* ob, const float* q, float share)
{
  for (int k = 0; k < 3; ++k)
    ob->orient.pos[k] += share * q[k];
  worldob_UpdateBounds(ob, 0);
}

float Horizontal(const float* v)
{
  return std::sqrt(v[0] * v[0] + v[2] * v[2]);
}

const float* Pos(const PhysTruck* t)
{
  return t->truckOb->orient.pos;
}

// Works component by component, so out may be v itself, as Sparks uses it.
void Negated(float* out, const float* v)
{
  out[0] = -v[0], out[1] = -v[1], out[2] = -v[2];
}

// The world vector in the truck's body axes.
void Body(float* out, const PhysTruck* t, const float* v)
{
  ToFrame(out, t->truckOb->orient.rot, v);
}

// Two straight lines that meet at 0.9 for c = 0; halfway to straight ahead, c = 0.5 gives 0.7.
float FacingFactor(float c)
{
  return c >= 0.0f ? 0.9f - 0.4f * c : 0.9f + 0.2f * c;
}

// A's velocity across B's direction of travel, as a share of A's top speed: how square the
// side hit is, which B's wheels take as lost grip.
void SideHit(PhysTruck* a, PhysTruck* b, float invTopA, float e, float* bonusB, float* scaleB,
             float* scaleA)
{
  const float* v = a->body.LinearVelocity_WS;
  // Both vectors are taken on the ground plane. A crossing squarely at half its top speed gives q
  // = 0.5; driving in line with B gives 0.
  const float q =
      std::min(1.0f, std::fabs(v[2] * b->velocityDir[0] - v[0] * b->velocityDir[1]) * invTopA);
  // The larger value is kept, so a light touch does not wipe out the slip of a harder hit.
  for (PhysWheel& w : b->wheels)
    w.slipMemory = std::max(w.slipMemory, q);
  // Rises fast and levels off: q = 0.5 gives 0.75, which adds 0.375 to B's damage bonus and 0.3375
  // to its sideways scale, and cuts A's scale along its travel to 85 %.
  const float g = 2.0f * q - q * q;
  *bonusB += 0.5f * g;
  scaleB[0] += 0.45f * g;
  scaleA[2] *= 1.0f - 0.2f * g;
  b->recoveryRamp = std::min(b->recoveryRamp, 1.0f - 0.9f * e);
}

// |F^T S| componentwise: the hit frame's scales in world axes.
void WorldScales(float* out, const float* frame, const float* scales)
{
  // For travel along +x the side row is -z, so world x takes the along scale and world z the side
  // scale. The absolute value removes the sign the row's direction brings in.
  for (int k = 0; k < 3; ++k)
    out[k] = std::fabs(frame[k] * scales[0] + frame[3 + k] * scales[1] + frame[6 + k] * scales[2]);
}

void Sparks(PhysTruck* a, PhysTruck* b, const float* point, const float* normal, float e)
{
  const bool sIsA = (a->flags & SPARK_TRUCK) != 0;
  PhysTruck* s = sIsA ? a : b;
  float n[3];
  Body(n, s, normal);
  // The normal points toward A; reversed for B, it points from the other truck toward s in either
  // case.
  if (!sIsA)
    Negated(n, n);
  float origin[3];
  vec3_Sub(origin, point, Pos(s));
  const float* va = a->body.LinearVelocity_WS;
  const float* vb = b->body.LinearVelocity_WS;
  const float* vs = s->body.LinearVelocity_WS;
  // The mean of the two velocities less the truck's own is half the relative velocity, so the
  // sparks drift toward the other truck's motion.
  const float rel[3] = {0.5f * (va[0] + vb[0]) - vs[0], 15.0f + 40.0f * e,
                        0.5f * (va[2] + vb[2]) - vs[2]};
  float v[3];
  Body(v, s, rel);
  const float g = 12.0f + 32.0f * e;
  const float side[3] = {-0.75f * g * n[2], 0.0f, 0.75f * g * n[0]};
  vec3_Add(v, v, side);
  const float bodyAccel[3] = {0.0f, 0.0f, -8.0f};
  float accel[3];
  FromFrame(accel, s->truckOb->orient.rot, bodyAccel);
  accel[1] -= 35.0f;
  const int c = static_cast<int>(15.0f + 15.0f * e);
  for (int shower = 0; shower < 2; ++shower)
  {
    const auto life = static_cast<int16_t>(rand_Range(c, c + 10));
    spark_Emit(s->truckOb.get(), origin, v, accel, nullptr, life, 0, 0.8f, 0.0f, 6.0f, 2.0f);
    // Takes the sideways part off twice, which mirrors it: the two showers fly apart to either
    // side of the contact.
    v[0] -= 2.0f * side[0], v[2] -= 2.0f * side[2];
  }
}

// The rammer R knocks the other truck K over; false when the launch did not start.
bool KnockOver(RacerRecord* r, RacerRecord* k)
{
  PhysTruck* tr = r->physics.get();
  PhysTruck* tk = k->physics.get();
  // The launch is tried first. If it does not start there are no sounds, no knockedBy and no
  // points.
  if (!physics_LaunchToPathHigh(tk, 1.0f + tk->speedFraction,
                                0.9f * Horizontal(tr->body.LinearVelocity_WS)))
    return false;
  physcoll_PlayCrashSound(k, (r->flags & RACER_LOCAL) != 0);
  physcoll_PlayHitterSound(r);
  tk->knockedBy = r;
  // Hits are counted in this mode alone, and the points go to a local rammer.
  if (race_ModeByte() == 1)
  {
    ++r->hitCount;
    if (r->flags & RACER_LOCAL)
      race_AddPoints(200);
  }
  return true;
}

int LastTruckHitSilences(const PhysTruck* t, const RacerRecord* other, uint32_t frame)
{
  // Silent for the same truck up to three frames after the last contact: touched at frame 100, a
  // hit at 103 is quiet and one at 104 sounds. Each contact renews the frame, so trucks leaning on
  // each other stay quiet.
  return t->lastTruckRacer == other->slot && !(t->lastTruckFrame + 3 < frame);
}

void Remember(PhysTruck* t, const RacerRecord* other, uint32_t frame)
{
  t->lastTruckFrame = frame;
  t->lastTruckRacer = other->slot;
}

// The entry of the truck's category 3 that the relative speed reaches; -1 without entries.
int TruckTruckEntry(const RacerRecord* racer, float r2, const TSTableEntry** table)
{
  *table = nullptr;
  if (racer->truckType >= TRUCKS_COUNT)
    return -1;
  const TruckSoundCategory* categories = trucks_Info[racer->truckType].soundCategories.get();
  if (categories == nullptr)
    return -1;
  const TruckSoundCategory& c = categories[3];
  const TSTableEntry* e = c.entries.get();
  if (c.count == 0 || e == nullptr)
    return -1;
  const float top = racer->physics->topSpeed;
  uint32_t i = 0;
  // The thresholds are squared to compare with the squared speed: top speed 150 and argument 0.2
  // give 900, which 40 ft/s (1600) passes. The last entry takes whatever is faster.
  while (i + 1 < c.count && (top * e[i].argument) * (top * e[i].argument) < r2)
    ++i;
  *table = e;
  return static_cast<int>(i);
}
} // namespace

int physcoll_PlayerHitsPlayer(ObjColl* a, ObjColl* b, const float* point, const float* normal,
                              const float* separation)
{
  float wa = 1.0f, wb = 1.0f;
  // Called before the collision, while both bodies still have the velocities they met with.
  carAI_AdjustImpactScales(a, b, point, normal, separation, &wa, &wb);
  return physcoll_TrucksCollide(a, b, point, normal, separation);
}

int physcoll_PlayerHitsDrone(ObjColl* a, ObjColl* b, const float* point, const float* normal,
                             const float* separation)
{
  return physcoll_PlayerHitsPlayer(a, b, point, normal, separation);
}

int physcoll_DroneHitsPlayer(ObjColl* a, ObjColl* b, const float* point, const float* normal,
                             const float* separation)
{
  float n[3], q[3];
  // Normal and separation are reversed together with the swap; reversing one alone would push the
  // trucks into each other or pull them together.
  Negated(n, normal);
  Negated(q, separation);
  return physcoll_PlayerHitsPlayer(b, a, point, n, q);
}

int physcoll_DroneHitsDrone(ObjColl* a, ObjColl* b, const float* point, const float* normal,
                            const float* separation)
{
  return physcoll_TrucksCollideSimple(a, b, point, normal, separation);
}

int physcoll_ObjectHitsTruck(ObjColl* a, ObjColl* b, const float* point, const float* normal,
                             const float* separation)
{
  float n[3], q[3];
  // The roles swap, so both vectors must turn round to keep pointing at the new A, the truck.
  Negated(n, normal);
  Negated(q, separation);
  return physcoll_TruckHitsObject(b, a, point, n, q);
}

namespace
{
// A truck's knock against an object: by the speed into it as a fraction of the top speed, the
// soft range up to the split, the hard range above it.
void PlayObjectKnock(RacerRecord* racer, const GamecollHitEntry* e, const float* point,
                     const float* normal)
{
  const PhysTruck* t = racer->physics.get();
  const float* v = t->body.LinearVelocity_WS;
  const float top = MPH_TO_FPS * t->data->TOP_SPEED_MPH[0];
  // The normal points from the object to the truck, so driving into it gives a negative value.
  // Dividing by -top makes that positive, and moving away clamps to 0.
  const float along = normal[0] * v[0] + normal[1] * v[1] + normal[2] * v[2];
  const float s = top > 0.0f ? std::clamp(along / -top, 0.0f, 1.0f) : 0.0f;
  const float p = e[1].split;
  const bool soft = s <= p;
  // With a split of 0.4, a speed of 0.2 lies halfway between entries 0 and 1, and 0.7 halfway
  // between 2 and 3. The hard branch needs s above p with s at most 1, so its divisor stays above
  // 0.
  const float f = soft ? (p > 0.0f ? s / p : 0.0f) : (s - p) / (1.0f - p);
  const GamecollHitEntry& lo = e[soft ? 0 : 2];
  const GamecollHitEntry& hi = e[soft ? 1 : 3];
  auto mix = [f](uint8_t a, uint8_t b) {
    return static_cast<int>((1.0f - f) * static_cast<float>(a) + f * static_cast<float>(b)) & 0xFF;
  };
  sound_SetRoutingMask(rsound_RoutingMask(racer));
  // The levels are blended but the sound id is not: it comes from the lower entry of the range, 0
  // or 2.
  physcoll_PlayImpactSound(lo.id, mix(lo.volume, hi.volume), mix(lo.pitch, hi.pitch),
                           mix(lo.priority, hi.priority), point, (racer->flags & RACER_LOCAL) != 0);
  sound_SetRoutingMask(PHYSCOLL_ROUTING);
}
} // namespace

// Handles objects with and without a rigid body. Without one there is no impulse, the mass counts
// as 0, and the object takes the whole push while the truck stays put.
int physcoll_TruckHitsObject(ObjColl* truckRec, ObjColl* objectRec, const float* point,
                             const float* normal, const float* separation)
{
  RacerRecord* racer = RacerOf(truckRec);
  PhysTruck* t = racer->physics.get();
  WorldOb* ob = objectRec->object.get();
  RigidBody* body = ob->body.get();
  if (const SysColl* sc = objectRec->sphereRecord.get())
    if (const GamecollSoundSet* set = gamecoll_SoundSet(sc->descriptor.id))
      PlayObjectKnock(racer, set->truck, point, normal);
  t->lastObjectFrame = frame_GetCounter();
  t->lastObjectClass = ob->instance ? ob->classType : -1;
  float keptTruck[3], keptObject[3] = {0, 0, 0};
  // Kept from before the impulse: they restore a truck that ploughs through, decide whether it
  // does, and go to the hook.
  vec3_Copy(keptTruck, t->body.LinearVelocity_WS);
  if (body != nullptr)
    vec3_Copy(keptObject, body->LinearVelocity_WS);
  const float weight = Weight(objectRec);
  if (body != nullptr)
    rbody_CollideTwoWay(&t->body, body, point, normal, 1, 1.0f, Weight(truckRec), weight);
  const uint16_t flags = ObjectFlags(objectRec);
  if ((flags & OBJ_KICK_UP) && body != nullptr)
  {
    // Comes on top of the collision's own impulse. At 100 ft/s and weight 1 the object gains 130
    // along the truck's way and 30 upward; the upward part stops at 140.
    const float k = t->horizontalSpeed * weight;
    body->LinearVelocity_WS[0] += 1.3f * k * t->velocityDir[0];
    body->LinearVelocity_WS[1] += std::min(0.3f * k, 140.0f);
    body->LinearVelocity_WS[2] += 1.3f * k * t->velocityDir[1];
  }
  const float mt = t->body.Mass, mo = body != nullptr ? body->Mass : 0.0f;
  // The lighter one moves more: a truck of 3000 against an object of 1000 gets 0.5 and the object
  // 1.5. The two shares add up to 2.
  const float share = mo + mt > 0.0f ? 2.0f * mo / (mo + mt) : 0.0f;
  float w = share;
  if (t->flags & PT_NITRO_WINDOW_OVER)
  {
    // In this state the truck drives on as if nothing was hit, and the object is moved by twice
    // the separation.
    vec3_Copy(t->body.LinearVelocity_WS, keptTruck);
    w = 0.0f;
  }
  else if (((flags & OBJ_PLOUGH_HUMAN) && (racer->flags & RACER_HUMAN)) ||
           ((flags & OBJ_PLOUGH_DRONE) && !(racer->flags & RACER_HUMAN)))
  {
    float d[3];
    vec3_Sub(d, keptTruck, keptObject);
    // Measured from the velocities before the impulse, which has already slowed the truck by now.
    if (Dot(d, d) > PLOUGH_SPEED2)
    {
      vec3_Copy(t->body.LinearVelocity_WS, keptTruck);
      // The truck gets its speed back and takes a twist by its speed instead. Its share of the
      // push stays.
      physics_LaunchToPathTwist(t, 0.0f, 1.5f * t->speedFraction);
    }
  }
  if (t->flags & PT_STUNTS)
    physcoll_ClampBodySpeeds(&t->body);
  Move(t->truckOb.get(), separation, w);
  Move(ob, separation, -(2.0f - w));
  physcoll_CallTruckObjectHook(racer, ob, keptTruck, keptObject);
  return 0;
}

int physcoll_TrucksCollideSimple(ObjColl* a, ObjColl* b, const float* point, const float* normal,
                                 const float* separation)
{
  RacerRecord* ra = RacerOf(a);
  RacerRecord* rb = RacerOf(b);
  PhysTruck* ta = ra->physics.get();
  PhysTruck* tb = rb->physics.get();
  const uint32_t frame = frame_GetCounter();
  Remember(ta, rb, frame);
  Remember(tb, ra, frame);
  rbody_CollideTwoWay(&ta->body, &tb->body, point, normal, 0, 1.0f, Weight(a), Weight(b));
  // Both are clamped whatever their flags, while the full collision clamps just the trucks that
  // are stunting.
  physcoll_ClampBodySpeeds(&ta->body);
  physcoll_ClampBodySpeeds(&tb->body);
  Move(ta->truckOb.get(), separation, 1.0f);
  Move(tb->truckOb.get(), separation, -1.0f);
  return 0;
}

// The order matters: sound and closing tests use the state the trucks met in, dents come before
// the impulse, and ramming, thrown trucks and clamping then correct the velocities it gave. The
// push apart, the hook and the handing over of flag or bomb come last.
int physcoll_TrucksCollide(ObjColl* a, ObjColl* b, const float* point, const float* normal,
                           const float* separation)
{
  RacerRecord* ra = RacerOf(a);
  RacerRecord* rb = RacerOf(b);
  PhysTruck* ta = ra->physics.get();
  PhysTruck* tb = rb->physics.get();
  RigidBody* ba = &ta->body;
  RigidBody* bb = &tb->body;
  const bool aRams = (ra->flags & RACER_PLAYER_TRUCK) && (ta->flags & PT_NITRO_WINDOW_OVER);
  const bool bRams = (rb->flags & RACER_PLAYER_TRUCK) && (tb->flags & PT_NITRO_WINDOW_OVER);
  // Read before KnockOver can change the flags, so the restore near the end covers trucks already
  // flying when they met.
  const bool aThrown = (ta->flags & PT_THROWN) != 0, bThrown = (tb->flags & PT_THROWN) != 0;
  float pa[3], pb[3];
  // The shared point shifted by the separation either way gives each truck its own contact point,
  // for its velocity and its dent.
  vec3_Sub(pa, point, separation);
  vec3_Add(pb, point, separation);
  const uint32_t frame = frame_GetCounter();
  // Must come before the two Remember calls, which would make each contact look like a repeat.
  if (!LastTruckHitSilences(ta, rb, frame) && !LastTruckHitSilences(tb, ra, frame))
    physcoll_PlayTruckTruckSound(ra, pa, rb, pb, point);
  Remember(ta, rb, frame);
  Remember(tb, ra, frame);
  const float invTa = 1.0f / (MPH_TO_FPS * ta->data->TOP_SPEED_MPH[0]);
  const float invTb = 1.0f / (MPH_TO_FPS * tb->data->TOP_SPEED_MPH[0]);
  float keptA[3], keptB[3];
  vec3_Copy(keptA, ba->LinearVelocity_WS);
  vec3_Copy(keptB, bb->LinearVelocity_WS);

  // Who is closing on whom, on the ground plane: before this frame's step, and now.
  const float* posA = Pos(ta);
  const float* posB = Pos(tb);
  // From B to A, so A closes in when its movement has a negative product with it and B when its
  // movement has a positive one. With A 10 behind B, A moving 3 forward gives -30 and closes in; B
  // moving 1 forward gives -10 and is getting away.
  const float d1[3] = {ba->PrevPosition[0] - bb->PrevPosition[0], 0.0f,
                       ba->PrevPosition[2] - bb->PrevPosition[2]};
  const float da[3] = {posA[0] - ba->PrevPosition[0], 0.0f, posA[2] - ba->PrevPosition[2]};
  const float db[3] = {posB[0] - bb->PrevPosition[0], 0.0f, posB[2] - bb->PrevPosition[2]};
  const float d2[3] = {posA[0] - posB[0], 0.0f, posA[2] - posB[2]};
  const bool aApproach1 = Dot(d1, da) < 0.0f;
  const bool bApproach1 = Dot(d1, db) > 0.0f;
  // Closing either before the step or now is enough for ramming and the flag. The side hit and the
  // hook go by the earlier position alone, as the trucks may have passed each other's centre
  // since.
  const bool aApproaching = Dot(d2, da) < 0.0f || aApproach1;
  const bool bApproaching = Dot(d2, db) > 0.0f || bApproach1;

  float va[3], vb[3], v[3];
  rbody_GetPointVelocity(va, ba, pa);
  rbody_GetPointVelocity(vb, bb, pb);
  vec3_Sub(v, va, vb);
  // The squared relative speed over the product of the top speeds, at most 1. The curve below
  // lifts the middle: s = 0.25 gives e = 0.4375.
  const float s = std::min(1.0f, Dot(v, v) * invTa * invTb);
  const float e = 2.0f * s - s * s;
  float bonusA = 1.0f, bonusB = 1.0f;

  float ka, kb;
  physcoll_FacingFactors(ra, rb, &ka, &kb);

  float fa[9], fb[9];
  // The ground frame's middle row serves as up, and its first row as the side for a truck with no
  // velocity across that up.
  physcoll_BuildHitFrame(fa, ba->LinearVelocity_WS, ta->groundFrame + 3, ta->groundFrame);
  physcoll_BuildHitFrame(fb, bb->LinearVelocity_WS, tb->groundFrame + 3, tb->groundFrame);
  float sa[3] = {ka, 0.65f * ka, ka}, sb[3] = {kb, 0.65f * kb, kb};
  // Changes the scales of both trucks, so it has to come before they are turned into world axes.
  // Both calls run when the trucks close in on each other.
  if (aApproach1)
    SideHit(ta, tb, invTa, e, &bonusB, sb, sa);
  if (bApproach1)
    SideHit(tb, ta, invTb, e, &bonusA, sa, sb);
  float wsa[3], wsb[3];
  WorldScales(wsa, fa, sa);
  WorldScales(wsb, fb, sb);

  float local[3], dir[3], rel[3];
  // A ramming truck takes no dent itself.
  if (rb->deformation && !bRams)
  {
    vec3_Sub(rel, pb, posB);
    Body(local, tb, rel);
    float n[3];
    // The dent goes inward: against the normal for B, along it for A.
    Negated(n, normal);
    Body(dir, tb, n);
    physcoll_Deform(static_cast<Mesh*>(tb->truckOb->mesh.get()), rb->deformation.get(), local, dir,
                    tb->data->CAR_IMPACT_DAMAGE[0] * bonusB * e);
  }
  if (ra->deformation && !aRams)
  {
    vec3_Sub(rel, pa, posA);
    Body(local, ta, rel);
    Body(dir, ta, normal);
    physcoll_Deform(static_cast<Mesh*>(ta->truckOb->mesh.get()), ra->deformation.get(), local, dir,
                    ta->data->CAR_IMPACT_DAMAGE[0] * bonusA * e);
  }

  rbody_CollideTwoWayScaled(ba, bb, point, normal, wsa, wsb, 1, 1.0f, ka, kb);

  // Either truck having both bits is enough, but a touch with e at 0.03 or less throws none.
  if (((ta->flags & SPARKS_ON) == SPARKS_ON || (tb->flags & SPARKS_ON) == SPARKS_ON) && e > 0.03f)
    Sparks(ta, tb, point, normal, e);

  float wa = 2.0f * ba->Mass / (ba->Mass + bb->Mass);
  float wb = 2.0f - wa;
  // Two rammers cancel out and get the ordinary knock.
  if (!(aRams && bRams))
  {
    if (aRams && aApproaching)
    {
      // Velocities go back to those before the impulse, so the launch is measured by the rammer's
      // full speed. This and the shares below hold even if the launch does not start: the rammer
      // stays put and the other truck moves by the separation once.
      vec3_Copy(ba->LinearVelocity_WS, keptA);
      vec3_Copy(bb->LinearVelocity_WS, keptB);
      KnockOver(ra, rb);
      wa = 0.0f, wb = 1.0f;
    }
    if (bRams && bApproaching)
    {
      vec3_Copy(ba->LinearVelocity_WS, keptA);
      vec3_Copy(bb->LinearVelocity_WS, keptB);
      KnockOver(rb, ra);
      wb = 0.0f, wa = 1.0f;
    }
  }
  if (ta->flags & PT_STUNTS)
    physcoll_ClampBodySpeeds(ba);
  if (tb->flags & PT_STUNTS)
    physcoll_ClampBodySpeeds(bb);
  // A truck that was already flying keeps its path: the knock does not change its linear velocity.
  if (aThrown)
    vec3_Copy(ba->LinearVelocity_WS, keptA);
  if (bThrown)
    vec3_Copy(bb->LinearVelocity_WS, keptB);
  Move(ta->truckOb.get(), separation, wa);
  Move(tb->truckOb.get(), separation, -wb);
  physcoll_CallTruckTruckHook(ra, rb, keptA, keptB, aApproach1, bApproach1, bonusA, bonusB);

  // Flag and bomb pass between player trucks alone. A taking B's flag or giving up its own bomb is
  // tried first, and the reverse is tried if nothing moved, so one contact does not hand things
  // back. The flag needs the taker to be closing in; the bomb does not.
  if ((ra->flags & RACER_PLAYER_TRUCK) && (rb->flags & RACER_PLAYER_TRUCK))
  {
    int moved = 0;
    if ((rb->flags & RACER_FLAG_CARRIER) && aApproaching)
      moved = racer_TakeFlag(rb, ra, 1);
    else if (ra->flags & RACER_BOMB_CARRIER)
      moved = racer_PassBomb(rb, ra);
    if (!moved)
    {
      if ((ra->flags & RACER_FLAG_CARRIER) && bApproaching)
        racer_TakeFlag(ra, rb, 1);
      else if (rb->flags & RACER_BOMB_CARRIER)
        racer_PassBomb(ra, rb);
    }
  }
  return 0;
}

void physcoll_FacingFactors(const RacerRecord* a, const RacerRecord* b, float* ka, float* kb)
{
  const PhysTruck* ta = a->physics.get();
  const PhysTruck* tb = b->physics.get();
  float toB[3];
  vec3_Sub(toB, Pos(tb), Pos(ta));
  *ka = FacingFactor(math_Cos(physcoll_GetRelativeAngle(ta->pathDir, toB)));
  *kb = FacingFactor(math_Cos(physcoll_GetRelativeAngle(tb->pathDir, toB) + 32768));
  if ((a->flags & RACER_HUMAN) && ta->nitroActive)
    *ka *= 0.85f, *kb *= 1.1764706f;
  if ((b->flags & RACER_HUMAN) && tb->nitroActive)
    *kb *= 0.85f, *ka *= 1.1764706f;
}

void* physcoll_PlayTruckTruckSound(RacerRecord* a, const float* pa, RacerRecord* b, const float* pb,
                                   const float* position)
{
  float va[3], vb[3], v[3];
  rbody_GetPointVelocity(va, &a->physics->body, pa);
  rbody_GetPointVelocity(vb, &b->physics->body, pb);
  vec3_Sub(v, va, vb);
  const float r2 = Dot(v, v);
  const TSTableEntry *ea, *eb;
  const int ia = TruckTruckEntry(a, r2, &ea);
  const int ib = TruckTruckEntry(b, r2, &eb);
  if (ia < 0 && ib < 0)
    return nullptr;
  // The higher entry wins and a tie goes to A. A truck without entries has -1 and loses to any
  // real entry, so its null table is not read.
  const TSTableEntry& e = ib > ia ? eb[ib] : ea[ia];
  // The sound goes out under both racers' masks joined, and ranks as the own player's if either
  // truck is local.
  sound_SetRoutingMask(rsound_RoutingMask(a) | rsound_RoutingMask(b));
  void* sound = physcoll_PlayImpactSound(e.sampleId, e.volume, e.pitch, e.priority, position,
                                         ((a->flags | b->flags) & RACER_LOCAL) != 0);
  sound_SetRoutingMask(PHYSCOLL_ROUTING);
  return sound;
}

void physcoll_PlayHitterSound(RacerRecord* racer)
{
  WorldOb* ob = racer->truck.get();
  sound_SetRoutingMask(rsound_RoutingMask(racer));
  void* sound = sound_Spawn(HITTER_SOUND, 230, 128, 250, 1, ob->orient.pos);
  sound_SetRoutingMask(PHYSCOLL_ROUTING);
  if (sound == nullptr)
    return;
  sound_SetFlags(sound, 0x821);
  sound_SetReferenceDistance(sound, 0.9f * ob->localSphere[3]);
}

void physcoll_FollowOwner(void* sound)
{
  // Without an owner the sound stays where it last was.
  if (auto* racer = static_cast<RacerRecord*>(sound_GetOwner(sound)))
    sound_SetPosition(sound, racer->truck->orient.pos);
}

void physcoll_PlayCrashSound(RacerRecord* racer, int hitterOwn)
{
  WorldOb* ob = racer->truck.get();
  sound_SetCategory(5);
  sound_SetRoutingMask(hitterOwn ? OWN_PLAYER_ROUTING : rsound_RoutingMask(racer));
  const uint32_t id = CRASH_SOUNDS[rand_LcgInt(6)];
  // Category and routing are global, so both are put back before the result is tested; a failed
  // spawn must not leave them changed for later sounds.
  void* sound = sound_Spawn(id, 255, 128, 250, 1, ob->orient.pos);
  sound_SetCategory(2);
  sound_SetRoutingMask(PHYSCOLL_ROUTING);
  if (sound == nullptr)
    return;
  // Near the own player the flags are added to those the sound has; otherwise they are replaced.
  if (hitterOwn || (racer->flags & RACER_LOCAL))
    sound_SetFlags(sound, sound_GetFlags(sound) | 0x2038);
  else
    sound_SetFlags(sound, 0x831);
  // physcoll_FollowOwner finds the truck through this owner, so the callback depends on it.
  sound_SetOwner(sound, racer, nullptr);
  sound_SetPositionCallback(sound, &physcoll_FollowOwner);
  sound_SetReferenceDistance(sound, 1.1f * ob->localSphere[3]);
}

void physcoll_BuildHitFrame(float* m, const float* v, const float* up, const float* side)
{
  float s[3];
  vec3_Cross(s, up, v);
  const float l2 = Dot(s, s);
  // A zero cross product means v is zero or runs along up. The given side is then copied unscaled,
  // so it should have unit length.
  if (l2 > 0.0f)
    vec3_Scale(s, 1.0f / std::sqrt(l2));
  else
    vec3_Copy(s, side);
  vec3_Copy(m, s);
  vec3_Copy(m + 3, up);
  // Crossing back gives the part of v's direction that lies across up, so the rows stay
  // perpendicular even when v climbs or falls.
  vec3_Cross(m + 6, s, up);
}

int32_t physcoll_GetRelativeAngle(const float* h, const float* d)
{
  // The cross and dot products on the ground plane; d's y is ignored and neither vector needs unit
  // length. The mask wraps negative angles: a quarter turn back, -0x4000, becomes 0xC000.
  return math_Atan2(h[1] * d[0] - h[0] * d[2], h[0] * d[0] + h[1] * d[2]) & 0xffff;
}

void physcoll_GetLaunchDirection(PhysTruck* truck, float* out, float vy, float vh)
{
  const float y = Pos(truck)[1];
  // Start and landing height are the same, so this is the flight over level ground.
  const float t = physics_FlightTime(truck, vy, y, y);
  // Aims at 65 % of the flight's distance and counts at least 0.6 s: 300 ft/s for 1 s looks 195 ft
  // ahead.
  const float d = 0.65f * vh * std::max(t, 0.6f);
  PathSector* sector = truck->pathSector.get();
  // Starts at the truck itself, so without a sector the direction comes out as zero and
  // LaunchVelocity falls back to the heading. The sector pointer is a local copy, so the path
  // search does not change the truck's.
  float p[3] = {Pos(truck)[0], y, Pos(truck)[2]};
  if (sector != nullptr)
    path_GetPointAhead(p, &sector, truck->along, d, 0.5f);
  out[0] = p[0] - Pos(truck)[0];
  out[1] = p[2] - Pos(truck)[2];
}

namespace
{
// The launch's horizontal velocity: h along the way to the path ahead (the truck's heading
// when the path gives no way).
void LaunchVelocity(float* v, PhysTruck* truck, float vy, float h)
{
  float d[2];
  physcoll_GetLaunchDirection(truck, d, vy, h);
  float l = std::sqrt(d[0] * d[0] + d[1] * d[1]);
  // The length is set to 1 with the heading, which therefore has to be a unit vector for the speed
  // to come out as h.
  if (!(l > 0.0f))
    d[0] = truck->heading[0], d[1] = truck->heading[1], l = 1.0f;
  v[0] = h * d[0] / l, v[1] = vy, v[2] = h * d[1] / l;
}
} // namespace

void physcoll_LaunchTruck(PhysTruck* truck, PhysTruck* hitter)
{
  const float r1 = rand_LcgSignedFloat(), r2 = rand_LcgSignedFloat();
  const float r3 = rand_LcgSignedFloat(), r4 = rand_LcgSignedFloat();
  // 250 mph give or take 25, plus the hitter's level speed, capped.
  const float S = std::min(PHYSCOLL_MAX_SPEED, 366.66669f + 36.666668f * r1 +
                                                   Horizontal(hitter->body.LinearVelocity_WS));
  const float a = 0.35f + 0.05f * r2;
  // With a = 0.35 and S = 400 the truck rises at 140 and travels at about 383 ft/s.
  const float h = (1.0f - a * a * a) * S;
  // physcoll_ThrowBody bases the body's speed on this.
  truck->lastLaunchSpeed = h;
  LaunchVelocity(truck->body.LinearVelocity_WS, truck, a * S, h);
  float x = 0.3f + 0.1f * r3, z = 0.45f + 0.15f * r4;
  // The sign comes from the random value and the size never nears zero (0.2 to 0.4 for x, 0.3 to
  // 0.6 for z), so a thrown truck is always given a tumble.
  if (r3 < 0.0f)
    x = -x;
  if (r4 < 0.0f)
    z = -z;
  const float spin[3] = {TWO_PI * x, 0.0f, TWO_PI * z};
  float impulse[3];
  // The spin is turned into momentum and added to what the truck already has.
  rbody_MulWorldInertia(impulse, &truck->body, spin);
  rbody_AddAngularImpulse(&truck->body, impulse);
  truck->flags |= PT_THROWN;
  physcoll_ClampBodySpeeds(&truck->body);
}

void physcoll_ThrowBody(PhysTruck* truck, WorldOb* ob)
{
  // An object without a rigid body is not thrown, but the truck's thrown flag is still cleared at
  // the end.
  if (RigidBody* body = ob->body.get())
  {
    const float r1 = rand_LcgSignedFloat(), r2 = rand_LcgSignedFloat();
    // 40 mph give or take 16, plus 0.4 of the truck's launch speed: after a launch at 383 ft/s
    // about 212 on average, so the body falls behind the truck.
    const float S = 58.666668f + 23.466667f * r1 + 0.4f * truck->lastLaunchSpeed;
    const float a = 0.45f + 0.1f * r2;
    const float h = (1.0f - a * a * a * a) * S;
    LaunchVelocity(body->LinearVelocity_WS, truck, a * S, h);
    const RigidBody& from = truck->body;
    // Spin, momentum, orientation and previous state are copied as a set; leaving one out would
    // have the body's first step start from values that disagree.
    vec3_Copy(body->AngularVelocity_WS, from.AngularVelocity_WS);
    vec3_Copy(body->AngularMomentum_WS, from.AngularMomentum_WS);
    std::copy(from.Quat_WS, from.Quat_WS + 4, body->Quat_WS);
    body->OrientCache = from.OrientCache;
    vec3_Copy(body->PrevPosition, from.PrevPosition);
    vec3_Copy(body->PrevAngularVelocity_WS, from.PrevAngularVelocity_WS);
    ob->orient = truck->truckOb->orient;
    // The body must be free to rotate, or the spin it has just taken over would not show.
    body->Flags &= ~RB_NO_ROTATION;
    physcoll_ClampBodySpeeds(&truck->body);
  }
  truck->flags &= ~PT_THROWN;
}
