// smoke.cpp -- damage smoke: the points as particles that emit their puffs, their phases, the
// puffs' reach, the wreck's flame.
#include "truck/sim/smoke.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "truck/engine/flow.h"
#include "truck/engine/gfx.h"
#include "truck/engine/level.h"
#include "truck/engine/orient.h"
#include "truck/engine/particle.h"
#include "truck/engine/rand.h"
#include "truck/engine/rbody.h"
#include "truck/engine/worldob.h"
#include "truck/engine/xform.h"
#include "truck/sim/camera.h"
#include "truck/sim/carai.h"
#include "truck/sim/physics.h"
#include "truck/sim/racer.h"
#include "truck/sim/racer_calls.h"

// Damage smoke runs on particles told apart by their work hooks: unseen points, the puffs they
// emit and a flame on the wreck. smoke_Reset builds the point table and has to run before
// smoke_InitRacer, which makes an endless particle and a SmokeState for each of a racer's points.
// smoke_Update then chooses a point's phase from the racer's damage and may emit a puff, and
// smoke_Motion holds that puff near its point. Puffs share their point's SmokeState, so the grey
// level moves on with puffs emitted, not with frames.
const SmokeKind smoke_Kinds[SMOKE_KINDS] = {
    {17, 20, 1.6f, 0.05f, 4.2f, 0.23f, 200, -3.5f, 2, 0.007f, 1, 80, {0.5f, 0.5f, 0.5f}},
    {17, 20, 0.8f, 0.4f, 7, 0.25f, 200, -3.5f, 2, -0.1f, 2, 130, {0.5f, 0.5f, 0.5f}},
    {17, 20, 1.6f, 0.15f, 1.9f, 1.1f, 190, -4.5f, 2, -0.05f, 1.5f, 110, {0, 0, 0}},
    {17, 20, 0.6f, 0.3f, 6.5f, 0.25f, 180, -3.5f, 2, 0.01f, 0, 90, {0.5f, 0.5f, 0.5f}},
    {17, 20, 15, 0.1f, 2.7f, 0.45f, 200, -3.5f, 2, -0.7f, 1, 122.5f, {0.5f, 0.5f, 0.5f}},
    {17, 20, 0.6f, 0.3f, 6, 0.27f, 180, -3.5f, 2, -0.1f, 0, 90, {0.5f, 0.5f, 0.5f}},
    {17, 20, 1, 0.1f, 6, 0.25f, 200, -3.5f, 2, -0.3f, 1, 122.5f, {0.5f, 0.5f, 0.5f}},
    {17, 20, 1.6f, 0.15f, 1.9f, 0.5f, 190, -3.5f, 2, -0.05f, 1.5f, 115, {0, 0, 0}},
};

namespace
{
constexpr uint32_t PUFF_FLAGS = PF_COLOR | PF_GRAVITY;
// Distance enters squared, so a puff 750 from the eye gets a quarter of the distance effect and
// one at 1500 or beyond gets all of it.
constexpr float FAR = 1500.0f;

// Both arrays are zero until smoke_Reset fills them; with a count of 0 PointOf finds no point and
// smoke_InitRacer makes none.
SmokePoint s_points[SMOKE_TRUCK_TYPES][3];
int s_counts[SMOKE_TRUCK_TYPES];

// Our trucks' points, in the truck's frame (+z forward): low at the front, on the engine and, on
// the wreck, black; a little higher and longer the bigger the type's mast mount.
void BuildTable()
{
  // Type 6, for example, has k = 2: its front point is kind 1 at height 4 and 16 forward, its
  // engine point kind 3 at height 10, its wreck point kind 2 at height 8.
  for (int t = 0; t < SMOKE_TRUCK_TYPES; ++t)
  {
    const float k = static_cast<float>(t % 4);
    SmokePoint front{};
    front.kind = (t % 3 == 0) ? 1 : (t % 3 == 1) ? 4 : 6;
    front.mode = 2;
    front.position[1] = 3.0f + 0.5f * k, front.position[2] = 14.0f + k;
    // This direction has length 1 (0.36 + 0.64), so it leaves the kind's speed unscaled.
    front.direction[1] = 0.6f, front.direction[2] = 0.8f;
    // The range test is strict, so the smallest normal float as the low end lets slight damage
    // smoke while exactly 0 does not.
    front.low = FLT_MIN, front.high = 1.4f;
    front.rule[0] = 8192.0f;
    front.limits[0] = -2.0f, front.limits[1] = 60.0f, front.limits[2] = -40.0f;
    front.limits[3] = 40.0f;
    SmokePoint engine{};
    engine.kind = (t % 2 == 0) ? 3 : 5;
    engine.mode = 3;
    engine.position[1] = 8.0f + k, engine.position[2] = 8.0f;
    engine.direction[1] = 1.0f;
    engine.pivot[1] = 6.0f, engine.pivot[2] = -4.0f;
    engine.low = 0.4f, engine.high = 1.5f;
    engine.rule[0] = 20.0f, engine.rule[1] = 0.9f, engine.rule[2] = 2.0f;
    // The wreck's low and high stay 0, so EmitPuff paints its puffs black for any damage above 0.
    SmokePoint wreck{};
    wreck.kind = (t % 2 == 0) ? 2 : 7;
    wreck.mode = -2;
    wreck.position[1] = 6.0f + k;
    wreck.direction[1] = 1.0f;
    wreck.limits[0] = -2.0f, wreck.limits[1] = 200.0f, wreck.limits[2] = -60.0f;
    wreck.limits[3] = 60.0f;
    int n = 0;
    // Truck type 1 has no front point.
    if (t != 1)
      s_points[t][n++] = front;
    s_points[t][n++] = engine;
    s_points[t][n++] = wreck;
    s_counts[t] = n;
  }
}

// Valid for points and puffs only: a flame's userData holds its point's Particle instead.
SmokeState* StateOf(const Particle* p)
{
  return Ptr32<SmokeState>(p->userData).get();
}

// Null when the racer is gone or its type has no such point; callers may use the racer without a
// check once this succeeds.
const SmokePoint* PointOf(const SmokeState* s)
{
  const RacerRecord* r = s->racer.get();
  if (r == nullptr || r->truckType >= SMOKE_TRUCK_TYPES || s->point >= s_counts[r->truckType])
    return nullptr;
  return &s_points[r->truckType][s->point];
}

// The frame the point rides on, and its rigid body when it has one.
const Orient* FrameOf(RacerRecord* r, const SmokePoint* pt, const RigidBody** body)
{
  // The sign of the mode picks the carrier: the truck with its physics body, or the wreck, whose
  // body may be null, which EmitPuff checks for.
  WorldOb* ob = pt->mode >= 0 ? r->truck.get() : &r->ai.wreck;
  *body = pt->mode >= 0 ? &r->physics->body : ob->body.get();
  return &ob->orient;
}

void Rotate(float* out, const float* v, const Orient* o)
{
  const float* m = o->rot;
  for (int i = 0; i < 3; ++i)
    out[i] = m[3 * i] * v[0] + m[3 * i + 1] * v[1] + m[3 * i + 2] * v[2];
}

float Dist2(const float* a, const float* b)
{
  const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
  return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
}

bool Smokes(const RacerRecord* r)
{
  // This unit's truck never; a player's only in the derby.
  if (r->flags & RACER_LOCAL)
    return false;
  if ((r->flags & CARAI_PLAYER_MASK) && race_ModeByte() != 1)
    return false;
  return r->truckType < SMOKE_TRUCK_TYPES;
}

// Moves v towards the target by the size of step without overshooting. With colour 0.5 and a step
// of a third of it, grey goes 0, 0.167, 0.333, 0.5.
void Step(float& v, float target, float step)
{
  if (v < target)
    v = std::min(target, v + std::fabs(step));
  else if (v > target)
    v = std::max(target, v - std::fabs(step));
}

// The particles' life counts ticks, several a frame.
int Ticks()
{
  // At least 1, because smoke_Motion divides by it.
  return std::max<int>(1, static_cast<int>(gameloop_Clock.tickRate));
}

void EmitPuff(Particle* point, SmokeState* s, const SmokePoint* pt, const RigidBody* body,
              const Orient* frame)
{
  const SmokeKind& kind = smoke_Kinds[pt->kind];
  // A chance of 20 lets about 31 percent of the calls through.
  if (static_cast<int>(rand_Below(64)) >= kind.chance)
    return;
  float at[3];
  std::memcpy(at, point->orient.pos, sizeof(at));
  const float dt = gameloop_Clock.frameSeconds;
  if (body != nullptr)
    for (int i = 0; i < 3; ++i)
      at[i] += 0.15f * body->LinearVelocity_WS[i] * dt;
  float dir[3];
  Rotate(dir, pt->direction, frame);
  float vel[3];
  for (int i = 0; i < 3; ++i)
    vel[i] = (dir[i] + kind.spread * rand_SignedFloat()) * kind.speed;
  particle_SetDefaults();
  Particle* puff = particle_Emit(point->type.get(), at, vel);
  if (puff == nullptr)
    return;
  // At distance 750 k is 0.25, which adds 3.75 to the size and takes 31.25 off the alpha, so
  // distant smoke is larger and fainter.
  const float k = std::min(Dist2(camera_State.eye, at), FAR * FAR) / (FAR * FAR);
  puff->flags = PUFF_FLAGS;
  puff->life = static_cast<int16_t>(SMOKE_PUFF_LIFE * Ticks());
  puff->frameDelay = static_cast<int16_t>(kind.frameDelay);
  puff->size = kind.size + 15.0f * k;
  puff->sizeDelta = kind.sizeDelta;
  puff->alpha = std::max(17.0f, kind.alpha - 125.0f * k);
  puff->alphaDelta = -kind.alphaFall;
  // Gravity is given per second squared; two factors of the frame time turn it into a change per
  // frame.
  puff->gravity = kind.gravity * dt * dt;
  const float d = s->racer->ai.damage;
  float c[3] = {0, 0, 0};
  // Up to the low end the puff takes the kind's own colour, inside the range the phase's moving
  // grey, and from the high end on it stays black.
  if (d <= pt->low)
    std::memcpy(c, kind.colour, sizeof(c));
  else if (d < pt->high)
  {
    Step(s->grey, s->target, s->step);
    c[0] = c[1] = c[2] = s->grey;
  }
  std::memcpy(puff->color, c, sizeof(c));
  puff->userData = point->userData;
  puff->workHook = reinterpret_cast<void*>(&smoke_Motion);
}

void Flame(Particle* point)
{
  ParticleType* type = particle_FindType(SMOKE_FLAME_TYPE);
  if (type == nullptr)
    return;
  particle_SetDefaults();
  Particle* f = particle_Emit(type, point->orient.pos, nullptr);
  if (f == nullptr)
    return;
  f->flags = PF_ADDITIVE;
  f->angle = 32768;
  f->alpha = 255.0f, f->alphaDelta = 0.0f;
  f->size = 10.0f, f->sizeDelta = 0.0f;
  f->life = PARTICLE_ENDLESS;
  f->gravity = 0.0f;
  f->userData = Ptr32<Particle>(point).addr();
  f->workHook = reinterpret_cast<void*>(&smoke_FlameKeeper);
  // Run once by hand so that the flame has its place over the point at once.
  smoke_FlameKeeper(f);
}

// The damage phases of a point not wrecked.
void Phases(SmokeState* s, const SmokePoint* pt, float d)
{
  // A new highest damage cuts the current phase short: the count of -1 reaches 0 in the increment
  // below, so a smoking phase starts in this same call.
  if (d > s->highest)
    s->highest = d, s->countdown = -1;
  const float span = pt->high - pt->low, x = d - pt->low;
  const bool upper = x >= 0.5f * span;
  const float colour = smoke_Kinds[pt->kind].colour[0];
  if (s->countdown >= 0)
  {
    // A positive count has run out. In the lower half of the range a silent gap follows; in the
    // upper half smoke goes on, rising from black to the kind's grey.
    if (--s->countdown > 0)
      return;
    s->countdown = static_cast<int16_t>(smoke_NextPhase(true, x, span, rand_LcgFloat()));
    s->active = upper ? 1 : 0;
    s->grey = 0.0f;
    s->target = upper ? colour : 0.0f;
    s->step = upper ? colour / 3.0f : 0.0f;
  }
  else if (++s->countdown == 0)
  {
    // A negative count has come up to 0, and smoke always follows: steady grey in the lower half,
    // sinking to black within three puffs in the upper half.
    s->countdown = static_cast<int16_t>(smoke_NextPhase(false, x, span, rand_LcgFloat()));
    s->active = 1;
    s->grey = colour;
    s->target = upper ? 0.0f : colour;
    s->step = upper ? colour / 3.0f : 0.0f;
  }
}

bool IsSmoke(const Particle* p)
{
  const void* h = p->workHook.get();
  return h == reinterpret_cast<void*>(&smoke_Update) ||
         h == reinterpret_cast<void*>(&smoke_Motion) ||
         h == reinterpret_cast<void*>(&smoke_FlameKeeper);
}
} // namespace

// True gives the negative phase, false the positive one, and neither is shorter than 7 frames, so
// the count never starts at 0. With r = 0.5 and x a quarter of the span the results are -67 and
// 22; at three quarters they are -67 and 67.
int smoke_NextPhase(bool afterSmoking, float x, float span, float r)
{
  const float q = span > 0.0f ? x / span : 0.0f;
  const bool upper = q >= 0.5f;
  if (afterSmoking)
    return -static_cast<int>(7.0f + 243.0f * r * (upper ? 2.0f - 2.0f * q : 1.0f - 2.0f * q));
  return static_cast<int>(7.0f + 243.0f * r * (upper ? 2.0f * q - 1.0f : 0.5f * q));
}

void smoke_Reset()
{
  BuildTable();
  for (void* n = list_First(&particle_Active); n != nullptr;)
  {
    auto* p = static_cast<Particle*>(n);
    // The next node is fetched first, so the walk never reads the link of a particle already
    // killed.
    n = list_Next(&particle_Active, n);
    if (IsSmoke(p))
      particle_Kill(p);
  }
}

const SmokePoint* smoke_Points(int truckType, int* count)
{
  if (truckType < 0 || truckType >= SMOKE_TRUCK_TYPES)
  {
    *count = 0;
    return nullptr;
  }
  *count = s_counts[truckType];
  return s_points[truckType];
}

int smoke_InitRacer(RacerRecord* racer)
{
  if (racer->truckType >= SMOKE_TRUCK_TYPES)
    return 0;
  ParticleType* type = particle_FindType(SMOKE_POINT_TYPE);
  if (type == nullptr)
  {
    debug_Print("\nError:  Couldn't load particle ID 82!");
    return -1;
  }
  for (int i = 0; i < s_counts[racer->truckType]; ++i)
  {
    // The cleared state starts inactive with a highest damage of 0, so the first damage in range
    // opens a smoking phase. A failed allocation leaves the racer with fewer points but still
    // returns 0.
    auto* s = static_cast<SmokeState*>(level_AllocClear(sizeof(SmokeState)));
    if (s == nullptr)
      break;
    s->racer = racer;
    s->point = static_cast<uint8_t>(i);
    particle_SetDefaults();
    Particle* p = particle_Emit(type, racer->truck->orient.pos, nullptr);
    if (p == nullptr)
      break;
    // The point itself is never seen: only its puffs are.
    p->flags = 0;
    p->life = PARTICLE_ENDLESS;
    p->size = p->sizeDelta = p->alpha = p->alphaDelta = 0.0f;
    p->gravity = 0.0f;
    p->userData = Ptr32<SmokeState>(s).addr();
    p->workHook = reinterpret_cast<void*>(&smoke_Update);
  }
  racer->ai.damage = 0.0f;
  return 0;
}

uint32_t smoke_Update(Particle* p)
{
  if (p->state & PS_DYING)
    return 1;
  p->velocity[0] = p->velocity[1] = p->velocity[2] = 0.0f;
  p->size = 0.0f, p->alpha = 0.0f;
  SmokeState* s = StateOf(p);
  const SmokePoint* pt = s != nullptr ? PointOf(s) : nullptr;
  if (pt == nullptr)
    return 0;
  RacerRecord* r = s->racer.get();
  if (!Smokes(r))
    return 0;
  const RigidBody* body = nullptr;
  const Orient* frame = FrameOf(r, pt, &body);
  // Only an active point follows its frame; an idle one keeps its last place.
  if (s->active)
  {
    orient_LocalToWorld(p->orient.pos, pt->position, frame);
    xform_TranslationVec(&p->xform, p->orient.pos);
  }
  const float d = r->ai.damage;
  switch (r->ai.wreckCountdown)
  {
  case 0:
    // An undamaged truck puts its wreck point out too, which lets a later wreck light a new flame
    // below.
    if (d == 0.0f)
      s->active = 0;
    if (pt->mode < 0 || !(pt->low < d && d < pt->high))
      return 0;
    Phases(s, pt, d);
    break;
  case -1:
    if (pt->mode >= 0)
      break;
    // The wreck point's first pass at -1 places it and lights the flame. The next pass moves the
    // countdown to -2, after which the point just keeps puffing.
    if (!s->active)
    {
      s->active = 1;
      orient_LocalToWorld(p->orient.pos, pt->position, frame);
      xform_TranslationVec(&p->xform, p->orient.pos);
      Flame(p);
    }
    else
      r->ai.wreckCountdown = -2;
    break;
  default:
    break;
  }
  if (s->active)
    EmitPuff(p, s, pt, body, frame);
  return 0;
}

uint32_t smoke_Motion(Particle* p)
{
  if (p->state & PS_DYING)
    return 1;
  const SmokeState* s = StateOf(p);
  const SmokePoint* pt = s != nullptr ? PointOf(s) : nullptr;
  if (pt == nullptr)
    return 0;
  RacerRecord* r = s->racer.get();
  const RigidBody* body = nullptr;
  const Orient* frame = FrameOf(r, pt, &body);
  const SmokeKind& kind = smoke_Kinds[pt->kind];
  // Life was stored in ticks, so this is the frames left. Reach grows with age: halfway, at n =
  // 18, a kind with reach 130 allows 65.
  const float n = static_cast<float>(p->life) / static_cast<float>(Ticks());
  const float life = SMOKE_PUFF_LIFE;
  float reach = std::max(kind.minReach, (life - n) / life * kind.reach);
  float centre[3];
  if (pt->mode == 3 || pt->mode == -3)
  {
    float local[3];
    for (int i = 0; i < 3; ++i)
      local[i] = pt->position[i] + pt->pivot[i];
    orient_LocalToWorld(centre, local, frame);
    // For the engine points the scale is 0.9 squared, or 0.81, and the reach never falls below 20.
    reach = std::max(pt->rule[0], reach * std::pow(pt->rule[1], pt->rule[2]));
  }
  else
    orient_LocalToWorld(centre, pt->position, frame);
  float* at = p->orient.pos;
  const float d2 = Dist2(at, centre);
  // A puff outside the sphere is drawn back along its line to the centre; one at distance 20 with
  // a reach of 10 is halved to 10.
  if (d2 > reach * reach)
  {
    const float k = reach / std::sqrt(d2);
    for (int i = 0; i < 3; ++i)
      at[i] = centre[i] + (at[i] - centre[i]) * k;
  }
  if (pt->mode == 2 || pt->mode == -2)
  {
    // Between the point's limit planes: a band of height over the point and of side offsets.
    at[1] = std::clamp(at[1], centre[1] + pt->limits[0], centre[1] + pt->limits[1]);
    at[0] = std::clamp(at[0], centre[0] + pt->limits[2], centre[0] + pt->limits[3]);
  }
  return 0;
}

uint32_t smoke_FlameKeeper(Particle* p)
{
  if (p->state & PS_DYING)
    return 1;
  const Particle* owner = Ptr32<Particle>(p->userData).get();
  // The flame is endless, so it is the death of its point that ends it.
  if (owner == nullptr || (owner->state & PS_DEAD))
    return 1;
  for (int i = 0; i < 3; ++i)
    p->orient.pos[i] = owner->orient.pos[i];
  p->orient.pos[1] += 5.0f;
  xform_TranslationVec(&p->xform, p->orient.pos);
  return 0;
}

namespace
{
int Count(ParticleFn hook)
{
  int n = 0;
  for (void* q = list_First(&particle_Active); q != nullptr; q = list_Next(&particle_Active, q))
    if (static_cast<Particle*>(q)->workHook.get() == reinterpret_cast<void*>(hook))
      ++n;
  return n;
}
} // namespace

int smoke_PuffCount()
{
  return Count(&smoke_Motion);
}

int smoke_FlameCount()
{
  return Count(&smoke_FlameKeeper);
}
