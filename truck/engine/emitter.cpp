// emitter.cpp -- particle emitters: live ones from the pool updated by the particle driver, and
// the track's sector emitters updated while their sector is drawn (see particle.h).
#include <cstring>

#include "engine/mtx3.h"
#include "truck/engine/math.h"
#include "truck/engine/mtx3.h"
#include "truck/engine/particle.h"
#include "truck/engine/rand.h"
#include "truck/engine/vec3.h"
#include "truck/engine/view.h"

// Runs particle emitters, deciding when each one emits and building its particles.
// particle_ResetEmitters must come first, since it sets up the live and free lists.
// particle_UpdateEmitters walks the live list and kills emitters whose update returns bit 0, while
// particle_UpdateEmitterArray updates a plain array and ignores that result. An emitter's callback
// serves three calls: a new particle, the per-update call and the kill.
List particle_Emitters;
int particle_EmitterUpdate = 0;

namespace
{
ParticleEmitter s_pool[PARTICLE_EMITTERS];
List s_free;

constexpr uint32_t LINK = offsetof(ParticleEmitter, link);
// Set while the callback is asked about a kill, so it can tell that call from the others.
constexpr uint16_t ES_DYING = 0x1;
constexpr uint16_t ES_POOLED = 0x2;

EmitterFn CallbackOf(const ParticleEmitter* e)
{
  return reinterpret_cast<EmitterFn>(e->callback.get());
}

// x (0.25 + 0.75 r).
float Randomly(float v)
{
  return v * (0.25f + 0.75f * rand_Float());
}

// A float cut to a 16-bit count, held inside its range first (a huge or NaN rate is no count).
int16_t Countdown(float rate)
{
  // Written as a negated test because a NaN fails every comparison and so ends up here too.
  if (!(rate > 0.0f))
    return 0;
  return static_cast<int16_t>(rate < 32767.0f ? rate : 32767.0f);
}

uint32_t Count(const ParticleEmitter* e)
{
  if (e->flags & EF_RANDOM_COUNT)
    return static_cast<uint32_t>(static_cast<float>(e->count) * rand_Float());
  return e->count;
}
} // namespace

void particle_ResetEmitters()
{
  list_Init(&particle_Emitters, LINK);
  list_Init(&s_free, LINK);
  for (ParticleEmitter& e : s_pool)
  {
    e = ParticleEmitter{};
    list_AddTail(&s_free, &e);
  }
}

// From the pool, e is only a template and the copy goes live. Otherwise e itself is linked, so it
// must outlive its time on the list. Returns null when the pool is empty.
ParticleEmitter* particle_AddEmitter(ParticleEmitter* e, int fromPool)
{
  ParticleEmitter* live = e;
  if (fromPool)
  {
    live = static_cast<ParticleEmitter*>(list_RemoveTail(&s_free));
    if (live == nullptr)
      return nullptr;
    *live = *e;
    live->state = ES_POOLED;
  }
  else
    live->state = 0;
  // The copy also brought over the template's link words.
  live->link = ListLink{};
  list_AddTail(&particle_Emitters, live);
  live->emitted = 0;
  live->countdown = Countdown(live->rate);
  return live;
}

uint32_t particle_KillEmitter(ParticleEmitter* e)
{
  list_Remove(&particle_Emitters, e);
  if (EmitterFn cb = CallbackOf(e))
  {
    e->state |= ES_DYING;
    // Bit 0 clear refuses the kill: the emitter goes back on the live list and 0 is returned.
    if (!(cb(e) & 1))
    {
      e->state &= static_cast<uint16_t>(~ES_DYING);
      list_AddTail(&particle_Emitters, e);
      return 0;
    }
  }
  // Only pooled emitters return to the free list; the others stay with their owner.
  if (e->state & ES_POOLED)
    list_AddTail(&s_free, e);
  return 1;
}

void particle_UpdateEmitters()
{
  void* next = nullptr;
  for (void* q = list_First(&particle_Emitters); q != nullptr; q = next)
  {
    // Read before the update, because a kill unlinks the emitter and may put it on the free list
    // through the same link.
    next = list_Next(&particle_Emitters, q);
    auto* e = static_cast<ParticleEmitter*>(q);
    if (particle_UpdateEmitter(e) & 1)
      particle_KillEmitter(e);
  }
}

void particle_UpdateEmitterArray(ParticleEmitter* array, int n)
{
  for (int i = 0; i < n; ++i)
    particle_UpdateEmitter(&array[i]);
}

uint32_t particle_UpdateEmitter(ParticleEmitter* e)
{
  // An emitter out of view stops completely: countdown, movement and life all wait until it is
  // seen again.
  if (!(e->flags & EF_ALWAYS) && view_SphereVisible(e->position, 100.0f) == -1)
    return 0;
  uint32_t n = 0;
  if (e->flags & EF_RANDOM)
  {
    // Here rate is a threshold: with even random numbers from 0 to 1, 0.9 emits on about one
    // update in ten. In countdown mode a rate of 3 waits three updates and emits on the fourth.
    if (rand_Float() > e->rate)
      n = Count(e);
  }
  else if (e->countdown > 0)
    --e->countdown;
  else
  {
    n = Count(e);
    e->countdown = Countdown(e->rate);
  }
  uint32_t result = 0;
  for (uint32_t i = 0; i < n; ++i)
  {
    result = particle_EmitFromEmitter(e);
    if (result & 1)
      break;
  }
  if (e->flags & EF_FALLS)
    e->velocity[1] -= e->gravity;
  for (int i = 0; i < 3; ++i)
    e->position[i] += e->velocity[i];
  // Life has two meanings: time left, reduced by the frame step, or the number of particles after
  // which the emitter ends.
  if ((e->flags & EF_ENDS) && (e->flags & EF_ENDS_BY_LIFE))
  {
    e->life = static_cast<int16_t>(e->life - static_cast<int16_t>(particle_FrameStep));
    if (e->life <= 0)
      result |= 1;
  }
  else if ((e->flags & EF_ENDS) && e->emitted >= static_cast<uint16_t>(e->life))
    result |= 1;
  // Without a callback the per-update call is not made.
  if (EmitterFn cb = CallbackOf(e); cb != nullptr && (e->flags & EF_ALWAYS))
  {
    // Lets the callback tell this call from the one made for each new particle.
    particle_EmitterUpdate = 1;
    result |= cb(e);
    particle_EmitterUpdate = 0;
  }
  return result;
}

uint32_t particle_EmitFromEmitter(ParticleEmitter* e)
{
  // Built in the static image: the emitter's current-particle word holds its address.
  static Particle s_building;
  Particle& p = s_building;
  p = Particle{};
  // Set before the callback runs, so that it can reach and change the particle being built.
  e->current = &p;
  const ParticleType* t = e->type.get();
  p.type = e->type;
  p.flags = (e->flags & EF_OWN_FLAGS) ? e->particleFlags : (t != nullptr ? t->defaultFlags : 0);
  p.life = e->particleLife;
  // Between a quarter of the life and all of it: 100 gives 25 plus up to 75.
  if (e->flags & EF_RANDOM_LIFE)
    p.life = static_cast<int16_t>(
        (e->particleLife >> 2) +
        static_cast<int32_t>(static_cast<float>(e->particleLife) * 0.75f * rand_Float()));
  if (e->flags & EF_RANDOM_START_FRAME)
  {
    const int count = t != nullptr ? t->frameCount : 0;
    // With 8 frames a random 0.5 gives frame 3; results below 0 become 0.
    const auto f = static_cast<int>(static_cast<float>(count) * rand_Float() - 1.0f);
    p.frame = static_cast<int16_t>(f < 0 ? 0 : f);
  }
  p.frameDelay = e->frameDelay;
  if (e->flags & EF_RANDOM_DELAY_SPEED)
    p.frameDelay = static_cast<int16_t>(static_cast<float>(e->frameDelay) * rand_Float());
  const bool sizes = e->flags & EF_RANDOM_SIZES, alphas = e->flags & EF_RANDOM_ALPHA;
  p.size = sizes ? Randomly(e->size) : e->size;
  p.sizeDelta = sizes ? Randomly(e->sizeDelta) : e->sizeDelta;
  p.scale = sizes ? Randomly(e->scale) : e->scale;
  p.scaleDelta = sizes ? Randomly(e->scaleDelta) : e->scaleDelta;
  p.alpha = alphas ? Randomly(e->alpha) : e->alpha;
  p.alphaDelta = alphas ? Randomly(e->alphaDelta) : e->alphaDelta;
  p.spin = (e->flags & EF_RANDOM_SPIN) ? Randomly(e->spin) : e->spin;
  p.parent = (e->flags & EF_FOLLOW) ? e->parent.get() : nullptr;
  p.workHook = e->workHook, p.drawHook = e->drawHook, p.collideHook = e->collideHook;
  mtx3_Identity(p.orient.rot);
  std::memcpy(p.orient.pos, e->position, 12);
  std::memcpy(p.prevPosition, e->position, 12);
  xform_Identity(&p.xform);
  std::memcpy(p.xform.trans, e->position, 12);
  // A direction in a cone about +y, turned onto the emitter's axis.
  const float half = e->spread * 32767.0f;
  // Pitch is centred on zero. Taking yaw's 65535 as a full turn, a spread of 1 tilts up to about
  // 90 degrees either way and 0.5 up to about 45.
  const auto pitch = static_cast<int32_t>(half * rand_Float() - 0.5f * half);
  const auto yaw = static_cast<int32_t>(65535.0f * rand_Float());
  const float sp = math_Sin(pitch);
  const float d[3] = {sp * math_Cos(yaw), math_Cos(pitch), sp * math_Sin(yaw)};
  float m[9];
  static const float Z[3] = {0, 0, 1};
  mtx3_FromAxisY(m, e->direction, Z);
  mtx3_MulVec(p.velocity, m, d);
  const float speed = (e->flags & EF_RANDOM_DELAY_SPEED) ? Randomly(e->speed) : e->speed;
  for (float& v : p.velocity)
    v *= speed;
  if (p.flags & PF_SPIN3D)
  {
    float axis[3];
    if (e->flags & EF_RANDOM_AXIS)
    {
      const auto a = static_cast<int32_t>(static_cast<uint16_t>(65535.0f * rand_Float()));
      const auto b = static_cast<int32_t>(static_cast<uint16_t>(65535.0f * rand_Float()));
      axis[0] = math_Sin(a) * math_Cos(b);
      axis[1] = math_Cos(a);
      axis[2] = math_Sin(a) * math_Sin(b);
    }
    else if (e->flags & EF_ROLLING)
    {
      // A horizontal axis at right angles to the motion: velocity (1, 0, 0) gives (0, 0, -1).
      const float across[3] = {p.velocity[2], 0.0f, -p.velocity[0]};
      vec3_NormalizeTo(axis, across);
    }
    else
      std::memcpy(axis, e->spinAxis, 12);
    for (int i = 0; i < 3; ++i)
      p.angularVelocity[i] = axis[i] * p.spin;
  }
  uint32_t r = 0;
  if (EmitterFn cb = CallbackOf(e))
  {
    r = cb(e);
    // Bit 0 from the callback discards the particle before it is added or counted, and ends the
    // burst.
    if (r & 1)
    {
      e->current = nullptr;
      return r;
    }
  }
  // A null result sets bit 0, which stops the burst and makes particle_UpdateEmitters try to kill
  // the emitter.
  Particle* live = particle_Add(&p, 1);
  if (live == nullptr)
    r |= 1;
  e->current = live;
  ++e->emitted;
  return r;
}
