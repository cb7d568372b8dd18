// particle.cpp -- particle records, types, the pools and the per-frame driver (see particle.h).
#include "truck/engine/particle.h"

#include <cstring>

#include "truck/engine/flow.h"
#include "truck/engine/gfx.h"
#include "truck/engine/mesh3d.h"
#include "truck/engine/mstack.h"
#include "truck/engine/rand.h"
#include "truck/engine/sector.h"
#include "truck/engine/worldob.h"
#include "truck/engine/xform.h"
#include "truck/engine/xlucent.h"

// Owns particle records from emission to death and steps the live ones once per update.
// particle_Emit copies the template and particle_Add links the record on particle_Active, either a
// pool record or the caller's own. particle_UpdateAll runs Step on a snapshot of that list and
// passes the records that ask to die to particle_Kill, which hands pool records back.
// particle_ModuleReset has to run first, since it builds the free lists and the template. Card
// vertices come from a separate pool, lent by particle_AllocSlot until particle_FreeFrameSlots
// takes them all back.
List particle_Active;
uint32_t particle_FrameStep = 1;
float particle_FrameArea = 0.0f;
Particle particle_Template;
int16_t particle_StateIndex = -1;

const ParticleFnEntry particle_CardDrawTable[PARTICLE_CARD_DRAWS] = {
    {"Generic draw card function", particle_DrawCard},
    {"Streamlined dust draw func", particle_DrawDustCard},
    {"Generic draw + full rotate", particle_DrawRotatedCard},
    {"Gen draw, Y rot, Bot, NonU", particle_DrawStandingCard}};
const ParticleFnEntry particle_MeshDrawTable[PARTICLE_MESH_DRAWS] = {
    {"Generic draw mesh function", particle_DrawMesh}};
const ParticleFnEntry particle_WorkTable[PARTICLE_WORKS] = {
    {"Generic work function", particle_GenericWork},
    {"Streamlined dust work", particle_DustWork},
    {"Streamlined smoke work", particle_SmokeWork}};
const ParticleFnEntry particle_CollideTable[PARTICLE_COLLIDES] = {
    {"Generic collide function", particle_GenericCollide}};

namespace
{
// The pools live in the static image: records are reached by 32-bit addresses.
Particle s_pool[PARTICLE_POOL];
List s_free;

// The link comes first, so the free list uses offset 0; particle_Kill steps back from the address
// of ob to find this record.
struct PooledOb
{
  ListLink link;
  WorldOb ob;
};
PooledOb s_obs[PARTICLE_WORLDOBS];
List s_freeObs;

struct Slot
{
  ListLink link;
  ClipVertex vertex;
};
Slot s_slots[PARTICLE_SLOTS];
List s_freeSlots;
// The first s_frameCount entries are the slots lent out since the last particle_FreeFrameSlots.
Slot* s_frameSlots[PARTICLE_SLOTS];
uint16_t s_frameCount = 0;

bool s_ready = false;
RenderState s_state;
// Stands in as the collision mesh, with radius 1, when the type names none that can be used.
Mesh s_placeholder;
MeshPart s_placeholderPart;
// The particles past the driver's snapshot wait; said once a frame.
uint32_t s_overflowFrame = ~0u;

constexpr uint32_t LINK = offsetof(Particle, link);

template <typename Fn> Fn Callback(const Ptr32<void>& p)
{
  return reinterpret_cast<Fn>(p.get());
}

bool Valid(int16_t index, int count)
{
  return index >= 0 && index < count;
}

// The work function of the type's index, else the particle's hook, else none.
ParticleFn WorkOf(const Particle* p)
{
  const ParticleType* t = p->type.get();
  if (t != nullptr && Valid(t->work, PARTICLE_WORKS))
    return particle_WorkTable[t->work].fn;
  return Callback<ParticleFn>(p->workHook);
}

// Leftover ticks are dropped when the timer restarts: with a delay of 3 and a step of 2 the timer
// reads 2, then 4, so the frame changes every 4 ticks.
void Animate(Particle* p, const ParticleType* t, bool* killed)
{
  p->frameTimer = static_cast<int16_t>(p->frameTimer + static_cast<int16_t>(particle_FrameStep));
  if (p->frameTimer < p->frameDelay)
    return;
  p->frameTimer = 0;
  const int count = t != nullptr ? t->frameCount : 0;
  if (p->flags & PF_RANDOM_FRAME)
  {
    // Truncated toward zero: frame 0 twice as likely, the last frame never.
    const auto f = static_cast<int>(static_cast<float>(count) * rand_Float() - 1.0f);
    // The clamp catches the -1 that a frame count of 0 gives.
    p->frame = static_cast<int16_t>(f < 0 ? 0 : f);
  }
  else if (p->flags & PF_PING_PONG)
  {
    // Both end frames show twice: with 3 frames the run is 0, 1, 2, 2, 1, 0, 0, 1.
    if (p->state & PS_BACKWARDS)
    {
      if (--p->frame < 0)
      {
        p->frame = 0;
        p->state &= static_cast<uint16_t>(~PS_BACKWARDS);
      }
    }
    else if (++p->frame >= count)
    {
      if (p->flags & PF_PING_PONG_DIES)
      {
        *killed = true;
        return;
      }
      p->frame = static_cast<int16_t>(count > 0 ? count - 1 : 0);
      p->state |= PS_BACKWARDS;
    }
  }
  else if (++p->frame >= count)
    p->frame = 0;
}

// Collide, work, draw, life and animation of one particle; true when it is to be killed.
bool Step(Particle* p)
{
  // The first stage that asks for death ends the step, so a particle killed by its collision is
  // neither worked nor drawn.
  const ParticleType* t = p->type.get();
  if (t != nullptr && Valid(t->collide, PARTICLE_COLLIDES) &&
      (particle_CollideTable[t->collide].fn(p) & 1))
    return true;
  if (ParticleFn work = WorkOf(p); work != nullptr && (work(p) & 1))
    return true;
  // The draw hook sits inside this test too, so a type without frames never reaches it.
  if (t != nullptr && t->frameCount != 0)
  {
    if (Valid(t->meshDraw, PARTICLE_MESH_DRAWS) && particle_FrameMesh(p) != nullptr &&
        (particle_MeshDrawTable[t->meshDraw].fn(p) & 1))
      return true;
    if (Valid(t->cardDraw, PARTICLE_CARD_DRAWS) && particle_FrameTexture(p) != nullptr &&
        (particle_CardDrawTable[t->cardDraw].fn(p) & 1))
      return true;
    if (ParticleFn draw = Callback<ParticleFn>(p->drawHook); draw != nullptr && (draw(p) & 1))
      return true;
  }
  // Life is counted after the draw and 0 still lives: a life of 30 at step 1 is drawn 31 times,
  // the last time in the step that takes it to -1.
  if (p->life != PARTICLE_ENDLESS)
  {
    p->life = static_cast<int16_t>(p->life - static_cast<int16_t>(particle_FrameStep));
    if (p->life < 0)
      return true;
  }
  bool killed = false;
  // Animation comes last, so the draws above used the frame chosen in the previous step.
  Animate(p, t, &killed);
  return killed;
}
} // namespace

int particle_Init()
{
  particle_ModuleReset();
  s_ready = true;
  return 1;
}

void particle_ModuleReset()
{
  // Cleared before particle_SetDefaults runs below, which therefore leaves the template with no
  // type and no gravity.
  sector_ParticleTypes = nullptr;
  sector_ParticleTypeCount = 0;
  list_Init(&s_free, LINK);
  list_Init(&particle_Active, LINK);
  for (Particle& p : s_pool)
  {
    p = Particle{};
    list_AddTail(&s_free, &p);
  }
  list_Init(&s_freeSlots, 0);
  for (Slot& s : s_slots)
    list_AddTail(&s_freeSlots, &s);
  // Every slot has just been linked as free; a count left over here would make the
  // particle_FreeFrameSlots call below link some of them twice.
  s_frameCount = 0;
  list_Init(&s_freeObs, 0);
  for (PooledOb& o : s_obs)
    list_AddTail(&s_freeObs, &o);
  particle_ResetEmitters();
  particle_ResetSprites();
  // Colour and alpha: the texture scaled by the iterated vertex value.
  s_state = RenderState{};
  s_state.blendSrc = 1;
  s_state.blendDst = 5;
  const uint32_t combine[5] = {3, 1, 0, 1, 0};
  std::memcpy(s_state.alphaCombine, combine, sizeof(combine));
  s_state.alphaControlsLighting = 1;
  std::memcpy(s_state.colorCombine, combine, sizeof(combine));
  // Begin in particledraw.cpp puts this index into the translucent context for each card.
  particle_StateIndex = xlucent_RegisterState(&s_state);
  s_placeholder = Mesh{};
  s_placeholderPart = MeshPart{};
  s_placeholder.partCount = 1;
  s_placeholder.parts = &s_placeholderPart;
  s_placeholderPart.bounds.radius = 1.0f;
  s_placeholder.bounds.radius = 1.0f;
  particle_SetDefaults();
  particle_EmitterUpdate = 0;
  particle_FreeFrameSlots();
}

// A linear search that skips null entries; if two types share an id, the earlier one is returned.
ParticleType* particle_FindType(uint32_t id)
{
  if (!s_ready || sector_ParticleTypes == nullptr)
    return nullptr;
  for (uint32_t i = 0; i < sector_ParticleTypeCount; ++i)
  {
    auto* t = static_cast<ParticleType*>(sector_ParticleTypes[i].get());
    if (t != nullptr && t->id == id)
      return t;
  }
  return nullptr;
}

void particle_SetDefaults()
{
  Particle& d = particle_Template;
  d = Particle{};
  ParticleType* first = sector_ParticleTypes != nullptr && sector_ParticleTypeCount != 0
                            ? static_cast<ParticleType*>(sector_ParticleTypes[0].get())
                            : nullptr;
  // Emission replaces both values taken from the first type: particle_Emit sets the type and
  // particle_Add the gravity.
  d.type = first;
  d.flags = PF_GRAVITY | PF_ADDITIVE;
  d.life = 30;
  d.frameDelay = 3;
  d.size = 1.0f, d.sizeDelta = 0.1f;
  d.scale = 1.0f, d.scaleDelta = 0.1f;
  d.alpha = 255.0f, d.alphaDelta = -2.0f;
  d.gravity = first != nullptr ? first->gravity : 0.0f;
}

Particle* particle_Emit(ParticleType* type, const float pos[3], const float vel[3])
{
  if (type == nullptr)
    return nullptr;
  // Whatever is not set below, such as flags, life, sizes, parent and hooks, comes from the
  // template as it stands at this moment.
  Particle p = particle_Template;
  p.type = type;
  static const float IDENTITY[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  std::memcpy(p.orient.rot, IDENTITY, sizeof(IDENTITY));
  std::memcpy(p.orient.pos, pos, 12);
  // Its world position until its first work step: where the collide step sweeps from.
  xform_TranslationVec(&p.xform, pos);
  std::memcpy(p.prevPosition, pos, 12);
  if (vel != nullptr)
    std::memcpy(p.velocity, vel, 12);
  else
    std::memset(p.velocity, 0, 12);
  return particle_Add(&p, 1);
}

// With fromPool the record is copied and the copy's address returned, or null when the pool is
// empty. Otherwise p itself is linked, so the caller must keep it in place until it has been
// killed.
Particle* particle_Add(Particle* p, int fromPool)
{
  Particle* live = p;
  if (fromPool)
  {
    live = static_cast<Particle*>(list_RemoveTail(&s_free));
    if (live == nullptr)
      return nullptr;
    *live = *p;
    live->state = PS_POOLED;
  }
  else
    live->state = 0;
  // The copy may carry another record's link and world object; keeping the latter would make
  // particle_Kill free an object this particle does not own.
  live->link = ListLink{};
  live->worldOb = nullptr;
  const ParticleType* t = live->type.get();
  // PF_OBJECTS covers two bits and either one asks for a world object. With all 4 in use the
  // particle still goes live, but loses both bits.
  if (live->flags & PF_OBJECTS)
  {
    auto* o = static_cast<PooledOb*>(list_RemoveTail(&s_freeObs));
    if (o == nullptr)
    {
      debug_Print("Particle: Unable to allocate WorldOb for object-to-object collision");
      live->flags &= ~PF_OBJECTS;
    }
    else
    {
      Mesh* mesh = &s_placeholder;
      if (t != nullptr && t->meshes.get() != nullptr && t->collisionMesh >= 0 &&
          t->collisionMesh < static_cast<int>(t->frameCount))
        if (Mesh* m = t->meshes.get()[t->collisionMesh].get())
          mesh = m;
      worldob_InitWithMesh(&o->ob, mesh);
      o->ob.owner = live;
      live->worldOb = &o->ob;
    }
  }
  // These fields are overwritten even if the caller filled them in, so a starting angle has to be
  // set on the returned record.
  live->screenArea = 0.0f;
  live->angle = 0;
  live->gravity = t != nullptr ? t->gravity : 0.0f;
  // New particles go to the head, so a snapshot holds the newest first.
  list_AddHead(&particle_Active, live);
  return live;
}

// Asks the work function for consent: it runs with PS_DYING set and bit 0 of its result allows the
// death. Returns 1 when the particle is gone and 0 when it stays live. The particle must be on
// particle_Active when this is called.
uint32_t particle_Kill(Particle* p)
{
  p->state |= PS_DYING;
  list_Remove(&particle_Active, p);
  const ParticleFn work = WorkOf(p);
  const uint32_t r = work != nullptr ? work(p) : 0;
  if (!(r & 1))
  {
    // Refused (a type without a work function and no hook refuses every time).
    p->state &= static_cast<uint16_t>(~PS_DYING);
    list_AddTail(&particle_Active, p);
    return 0;
  }
  p->state |= PS_DEAD;
  if (WorldOb* ob = p->worldOb.get())
  {
    auto* o = reinterpret_cast<PooledOb*>(reinterpret_cast<uint8_t*>(ob) - offsetof(PooledOb, ob));
    list_AddTail(&s_freeObs, o);
    p->worldOb = nullptr;
  }
  if (p->state & PS_POOLED)
    list_AddTail(&s_free, p);
  return 1;
}

void particle_UpdateAll()
{
  // Set ahead of the early return, so the step is current even when nothing is drawn.
  particle_FrameStep = gameloop_Clock.framesThisStep;
  if (!s_ready || mstack_Depth <= 0 || mstack_ViewTop == nullptr)
    return;
  particle_UpdateSprites();
  particle_UpdateEmitters();
  // Steps may add and kill particles, which would upset a walk along the live list; one added
  // during the loop below is left out of this snapshot.
  static Particle* snapshot[PARTICLE_SNAPSHOT];
  int n = 0;
  for (void* q = list_First(&particle_Active); q != nullptr; q = list_Next(&particle_Active, q))
  {
    // The pool's 1024 records cannot fill the 2048 entries by themselves; it takes records owned
    // by callers as well.
    if (n == PARTICLE_SNAPSHOT)
    {
      if (s_overflowFrame != gameloop_Clock.frameCounter)
        debug_Print("Particle: more than %d live, the rest wait a frame\n", PARTICLE_SNAPSHOT);
      s_overflowFrame = gameloop_Clock.frameCounter;
      break;
    }
    snapshot[n++] = static_cast<Particle*>(q);
  }
  for (int i = 0; i < n; ++i)
  {
    Particle* p = snapshot[i];
    // An earlier particle's step may have killed this one after the snapshot was taken.
    if (p->state & PS_DEAD)
      continue;
    if (Step(p))
      particle_Kill(p);
  }
  // Reset after the last draw, so the next update charges its cards from zero.
  particle_FrameArea = 0.0f;
}

// Returns null once all 1536 slots are lent, which is enough for 384 quads. A slot cannot be given
// back singly.
ClipVertex* particle_AllocSlot()
{
  auto* s = static_cast<Slot*>(list_First(&s_freeSlots));
  if (s == nullptr)
    return nullptr;
  list_Remove(&s_freeSlots, s);
  s_frameSlots[s_frameCount++] = s;
  return &s->vertex;
}

void particle_FreeFrameSlots()
{
  for (uint16_t i = 0; i < s_frameCount; ++i)
    list_AddTail(&s_freeSlots, s_frameSlots[i]);
  s_frameCount = 0;
}

// Returning the whole excess makes the caller take it off the total again; a negative result would
// kill the particle.
int particle_OverBudget(int excess, Particle*)
{
  return excess;
}

// Step also uses this as its test for drawing a card, so a null table entry skips the draw
// function.
TmuTexture* particle_FrameTexture(const Particle* p)
{
  const ParticleType* t = p->type.get();
  if (t == nullptr || t->textures.get() == nullptr || p->frame < 0 || p->frame >= t->frameCount)
    return nullptr;
  return t->textures.get()[p->frame].get();
}

Mesh* particle_FrameMesh(const Particle* p)
{
  const ParticleType* t = p->type.get();
  if (t == nullptr || t->meshes.get() == nullptr || p->frame < 0 || p->frame >= t->frameCount)
    return nullptr;
  return t->meshes.get()[p->frame].get();
}

int particle_FreeCount()
{
  return static_cast<int>(s_free.count);
}

int particle_SlotsUsed()
{
  return s_frameCount;
}
