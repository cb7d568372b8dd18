// caraiwreck.cpp -- damage and wrecks: the collision code's hooks (a hit a player is in deals
// damage, sheds parts and may wreck the truck), the wreck prepared per racer, the countdown that
// puffs smoke and puts a drone's wreck in its place, and the puff that stays on the wreck.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "truck/engine/flow.h"
#include "truck/engine/mesh3d.h"
#include "truck/engine/obsys.h"
#include "truck/engine/particle.h"
#include "truck/engine/worldob.h"
#include "truck/sim/arena.h"
#include "truck/sim/camera.h"
#include "truck/sim/carai.h"
#include "truck/sim/carai_calls.h"
#include "truck/sim/debris.h"
#include "truck/sim/gamecoll.h"
#include "truck/sim/obstruct.h"
#include "truck/sim/physcoll.h"
#include "truck/sim/physdata.h"
#include "truck/sim/physics.h"
#include "truck/sim/racer.h"
#include "truck/sim/racer_calls.h"
#include "truck/sim/trucks.h"

namespace
{
constexpr uint32_t WRECK_SOUNDS[4] = {0xce545f14u, 0xbb1cc00eu, 0xa6458a58u, 0x52aa9c9cu};
constexpr uint32_t WRECK_PUFF_SOUND = 0x7376dfabu;
constexpr uint32_t WRECK_PUFF_TYPE = 81;
constexpr uint32_t SOUND_CATEGORY_WRECK = 6;
constexpr int WRECK_PLACED_AT = 30;
constexpr int MAX_WRECKS = 3;

// The length of the velocity difference, so a turn counts as well as a loss of speed: from (30, 0,
// 0) to (0, 0, 40) the change is 50, not 10.
float Change(const float* before, const float* now)
{
  const float d[3] = {before[0] - now[0], before[1] - now[1], before[2] - now[2]};
  return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

bool IsPlayer(const RacerRecord* r)
{
  return (r->flags & CARAI_PLAYER_MASK) != 0;
}

void PlayWreckSound(uint32_t id, const float* position)
{
  // The category goes in before the spawn, and the defaults are reset after it so that the
  // category does not carry over to the next sound.
  sound_SetCategory(SOUND_CATEGORY_WRECK);
  sound_Spawn(id, 255, 128, 240, 1, position);
  sound_ResetSpawnDefaults();
}

Mesh* MeshOf(const WorldOb* ob)
{
  return static_cast<Mesh*>(ob->mesh.get());
}

// The point of the sphere round c of radius r that faces the camera's eye.
void FacingPoint(const float* c, float r, float* out)
{
  const float* eye = camera_State.eye;
  float d[3] = {eye[0] - c[0], eye[1] - c[1], eye[2] - c[2]};
  // The offset to the eye is rescaled to length r. With c at the origin, the eye at (0, 0, 10) and
  // r of 2, k is 0.2 and the point is (0, 0, 2).
  const float l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  // An eye at the centre has no side facing it: the centre itself.
  const float k = l > 0.0f ? r / l : 0.0f;
  for (int i = 0; i < 3; ++i)
    out[i] = c[i] + k * d[i];
}

float TruckRadius(const RacerRecord* racer)
{
  const Mesh* m = MeshOf(racer->truck.get());
  return m != nullptr ? m->bounds.radius : 0.0f;
}

void WreckPuff(RacerRecord* racer)
{
  PlayWreckSound(WRECK_PUFF_SOUND, nullptr);
  ParticleType* type = particle_FindType(WRECK_PUFF_TYPE);
  if (type == nullptr)
    return;
  const float r = TruckRadius(racer);
  float at[3];
  FacingPoint(racer->truck->orient.pos, r, at);
  particle_SetDefaults();
  // Read after the defaults are set and before the emit; the particle then gets one frame less
  // than the template's life.
  const int16_t life = particle_Template.life;
  Particle* p = particle_Emit(type, at, nullptr);
  if (p == nullptr)
    return;
  p->flags = PF_ADDITIVE;
  p->life = static_cast<int16_t>(life - 1);
  p->size = 1.75f * r;
  p->sizeDelta = 0.1f;
  p->alpha = 255.0f;
  // The racer travels as a 32-bit address that the callback turns back into a pointer, so the
  // record must outlive the particle.
  p->userData = Ptr32<RacerRecord>(racer).addr();
  p->workHook = reinterpret_cast<void*>(&carAI_WreckPuffCallback);
}

// The d a hit of change dv deals to `victim`, its parts shed and its wreck; 0 when it takes none.
float Damage(RacerRecord* victim, RacerRecord* hitter, float dv)
{
  CarAIState& ai = victim->ai;
  // Any nonzero countdown refuses damage: a positive one is a wreck under way, -1 a drone whose
  // wreck is already placed. The result -1 lets the caller tell a refused hit from one with no
  // velocity change, which returns 0.
  if (!IsPlayer(hitter) || (IsPlayer(victim) && !carAI_humanDamage) || ai.wreckCountdown != 0)
    return -1.0f;
  // A change of 1600 fills the whole scale in one hit, and 400 adds 0.25.
  const float d = std::min(1.0f, dv * 0.000625f);
  ai.damage += d;
  const float k = IsPlayer(victim) ? 0.002f : 0.005f;
  const float severity = k * dv;
  // The first test grows easier as damage adds up, and this hit is already included: a drone at
  // 0.5 sheds a part from a change of about 134. The second needs no earlier damage: above 500 for
  // a player, above 200 for a drone.
  if (ai.damage * k * dv * 3.0f >= 1.0f || severity > 1.0f)
    debris_Burst(1, victim);
  if (ai.damage > 1.0f)
  {
    // The limit counts drones only, so a player with a prepared wreck mesh can be wrecked whatever
    // the count.
    const bool mayWreck = ai.wreck.mesh && (IsPlayer(victim) || carAI_numWrecked < MAX_WRECKS ||
                                            carAI_unlimitedWrecks);
    // 0.4 is a change above 200 for a player and above 80 for a drone. A weaker hit leaves the
    // damage held at 1, so the next hit that adds anything comes back to this test.
    if (severity > 0.4f && mayWreck)
    {
      PlayWreckSound(WRECK_SOUNDS[carAI_wreckSoundIndex], victim->truck->orient.pos);
      carAI_wreckSoundIndex = (carAI_wreckSoundIndex + 1) & 3;
      physcoll_LaunchTruck(victim->physics.get(), hitter->physics.get());
      debris_Burst(1, victim);
      debris_Burst(1, victim);
      ai.damage = 0.0f;
      ai.wreckCountdown = 1;
      if (!IsPlayer(victim))
        ++carAI_numWrecked;
    }
    else
      ai.damage = 1.0f;
  }
  return d;
}
} // namespace

void carAI_PrepareWreck(RacerRecord* racer)
{
  CarAIState& ai = racer->ai;
  if (racer->truckType >= TRUCKS_COUNT)
    return;
  char name[16] = {};
  std::memcpy(name, trucks_Info[racer->truckType].bodyMesh, 12);
  // Characters 9 and 10 are replaced below, so the name must reach that far. With colour 'R',
  // "ABCDEFGHIJK" would become "ABCDEFGHIDR".
  if (std::strlen(name) < 11)
    return;
  name[9] = 'D';
  name[10] = static_cast<char>(racer->colourChar);
  Mesh* mesh = obsys_Exists(name) ? static_cast<Mesh*>(obsys_Load(name)) : nullptr;
  if (mesh == nullptr)
    return;
  worldob_InitWithMesh(&ai.wreck, mesh);
  // Only a racer without the human flag has its wreck put into the world, so only that one needs
  // an obstruction and a collision record.
  if (!(racer->flags & RACER_HUMAN))
  {
    const PhysTruck* t = racer->physics.get();
    const float mass = t != nullptr && t->data ? t->data->MASS[0] : 0.0f;
    ObstructData* data = Obstruct_Create(&ai.wreck, 3, mass, 300.0f);
    ai.wreck.record = data;
    SysColl* sc = data != nullptr ? gamecoll_InitById(28, &ai.wreck, 0) : nullptr;
    if (sc == nullptr)
    {
      // Damage wrecks a truck only if this mesh is set, so clearing it keeps a drone from starting
      // a countdown towards a wreck that cannot collide.
      ai.wreck.mesh = nullptr;
      return;
    }
  }
  // Out of every contact until it is placed.
  if (auto* rec = static_cast<ObjColl*>(ai.wreck.collision.get()))
    rec->flags |= OBJCOLL_DISABLED;
}

void carAI_OnTruckHit(RacerRecord* a, RacerRecord* b, const float* va, const float* vb,
                      int aApproaching, int bApproaching, float aWeight, float bWeight)
{
  // Both changes are measured before Damage runs, since a wreck launches the truck through its
  // physics and would spoil the second reading.
  float da = Change(va, a->physics->body.LinearVelocity_WS);
  float db = Change(vb, b->physics->body.LinearVelocity_WS);
  feedback_TruckHit(a, b, da, db);
  if (!IsPlayer(a) && !IsPlayer(b))
    return;
  announce_TruckCollision(a, b, va, vb, aApproaching, bApproaching, bApproaching ? -da : da,
                          aApproaching ? -db : db);
  // The hitting truck takes half.
  if (aApproaching && !bApproaching)
    da *= 0.5f;
  else if (bApproaching && !aApproaching)
    db *= 0.5f;
  // If only a was approaching and both changes were 800, a takes 400, which is 0.25 damage, and b
  // the full 800, which is 0.5.
  const float dA = Damage(a, b, da);
  // Damage refuses a truck whose countdown is running, so a countdown of 1 after an accepted hit
  // means that this very hit wrecked it.
  if (dA >= 0.0f)
    racer_DerbyHit(b, a->ai.wreckCountdown == 1 ? 1 : 0, a, dA * aWeight);
  const float dB = Damage(b, a, db);
  if (dB >= 0.0f)
    racer_DerbyHit(a, b->ai.wreckCountdown == 1 ? 1 : 0, b, dB * bWeight);
}

void carAI_OnObjectHit(RacerRecord* racer, void* object, const float* truckVelocity,
                       const float* objectVelocity)
{
  if (!(racer->flags & RACER_HUMAN))
    return;
  auto* ob = static_cast<WorldOb*>(object);
  const float d = Change(truckVelocity, racer->physics->body.LinearVelocity_WS);
  // An object without a body reports a change of 0.
  const RigidBody* body = ob != nullptr ? ob->body.get() : nullptr;
  const float dO = body != nullptr ? Change(objectVelocity, body->LinearVelocity_WS) : 0.0f;
  feedback_ObjectHit(racer, ob, d, dO);
}

void carAI_AdjustImpactScales(ObjColl*, ObjColl*, const float*, const float*, const float*, float*,
                              float*)
{
}

void carAI_UpdateHumanWreck(RacerRecord* racer)
{
  CarAIState& ai = racer->ai;
  if (ai.wreckCountdown <= 0)
    return;
  // The equality gives one puff, on the 29th update after the wreck, while the count itself runs
  // on.
  if (++ai.wreckCountdown == WRECK_PLACED_AT)
    WreckPuff(racer);
}

void carAI_UpdateDroneWreck(RacerRecord* racer)
{
  CarAIState& ai = racer->ai;
  // The count advances only while positive, so the -1 set below stays put and the wreck is placed
  // once.
  if (ai.wreckCountdown <= 0 || ++ai.wreckCountdown < WRECK_PLACED_AT)
    return;
  WreckPuff(racer);
  ai.wreckCountdown = -1;
  WorldOb* truck = racer->truck.get();
  WorldOb* wreck = &ai.wreck;
  // Pose, velocity and sector are taken from the truck before racer_Park, which therefore has to
  // come last.
  wreck->orient = truck->orient;
  physcoll_ThrowBody(racer->physics.get(), wreck);
  wreck->membership.sector = truck->membership.sector;
  obstruct_Start(wreck);
  worldob_Add(wreck, nullptr);
  racer_Park(racer);
}

uint32_t carAI_WreckPuffCallback(Particle* p)
{
  const auto* racer = Ptr32<RacerRecord>(p->userData).get();
  if (racer == nullptr)
    return 0;
  const bool player = IsPlayer(racer);
  // A player's puff follows the truck itself, a drone's the wreck that took its place. The point
  // is worked out again on each call, so the puff keeps to the camera's side as the view moves.
  const WorldOb* around = player ? racer->truck.get() : &racer->ai.wreck;
  const float r = TruckRadius(racer);
  float at[3];
  FacingPoint(around->orient.pos, r, at);
  std::memcpy(p->orient.pos, at, sizeof(at));
  return 0;
}
