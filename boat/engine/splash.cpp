// splash.cpp -- splash slots, their particles on the water and their shape.
#include "boat/engine/splash.h"

#include <cstring>

#include "boat/engine/gfx.h"
#include "boat/engine/glide.h"
#include "boat/engine/mstack.h"
#include "boat/engine/rand.h"
#include "boat/engine/rstate.h"
#include "boat/engine/sim.h"
#include "boat/engine/tmu.h"

// Runs short water splashes, each drawn as an upright quad. splash_Load makes the one emitter, and
// until it succeeds splash_Spawn does nothing. splash_Spawn pairs a free slot with a new particle
// whose owner points at that slot. splash_Update then advances the slot's frame count and retires
// slot and particle together, while splash_Draw uses the same count to look up the quad's shape.
SplashSlot splash_Slots[SPLASH_SLOTS];
Emitter* splash_Emitter;

const float splash_Width[SPLASH_FRAMES] = {0.3f, 0.35f, 0.4f,  0.45f, 0.5f,  0.55f, 0.6f, 0.65f,
                                           0.7f, 0.75f, 0.8f,  0.85f, 0.9f,  0.95f, 1.0f, 1.05f,
                                           0.2f, 0.28f, 0.36f, 0.44f, 0.52f, 0.6f};
const float splash_Height[SPLASH_FRAMES] = {0.25f, 0.35f, 0.5f,  0.8f,  1.15f, 1.55f, 1.75f, 1.73f,
                                            1.65f, 1.55f, 1.45f, 1.3f,  1.15f, 0.75f, 0.4f,  0.15f,
                                            0.15f, 0.25f, 0.4f,  0.45f, 0.3f,  0.15f};

void splash_Load()
{
  splash_Emitter = particle_CreateEmitter(splash_Update, splash_Draw, 2, PARTICLE_UPRIGHT,
                                          "T_FSPLA_B20", 1, 1, 1.0f, 1.0f);
  if (!splash_Emitter)
    return;
  // Corners 0 and 2 are the bottom edge; their height stays 0 and splash_Draw rewrites only their
  // x.
  splash_Emitter->templ[0].y = 0.0f;
  splash_Emitter->templ[2].y = 0.0f;
}

void splash_Spawn(const void* water, float size, float height, float x, float z)
{
  if (!splash_Emitter)
    return;
  SplashSlot* slot = nullptr;
  for (SplashSlot& s : splash_Slots)
    if (!s.inUse)
    {
      slot = &s;
      break;
    }
  if (!slot)
    return;
  const float y = water_GetHeight(static_cast<const Sector*>(water), x, z);
  Particle* p = particle_Emit(splash_Emitter, x, y, z);
  if (!p)
    return;
  // The slot is claimed only once the particle exists, so a failed emit leaves it free.
  p->owner = slot;
  p->brightness = 0.75f;
  *slot = {1, 0, size, height};
}

void splash_Update(Emitter* e)
{
  for (auto* g = static_cast<EmitterGroup*>(list_First(&e->groups)); g;
       g = static_cast<EmitterGroup*>(list_Next(&e->groups, g)))
    for (auto* p = static_cast<Particle*>(list_First(&g->particles)); p;
         p = static_cast<Particle*>(list_Next(&g->particles, p)))
    {
      auto* slot = static_cast<SplashSlot*>(p->owner.get());
      if (!slot)
      {
        p->flags |= PARTICLE_DEAD;
        continue;
      }
      // An update that finds age 0 leaves the count alone, so shape entry 0 gets its turn.
      if (p->age)
        ++slot->frames;
      if (slot->frames >= SPLASH_FRAMES)
      {
        // The owner is cleared along with the slot, so the dead particle cannot touch a splash
        // that takes the slot next.
        slot->inUse = 0;
        p->owner = nullptr;
        p->flags |= PARTICLE_DEAD;
        continue;
      }
      // Counts 0 to 15 lower alpha by 0.04 each, 0.64 in all; from count 16 it is held at 1.
      if (slot->frames >= SPLASH_SECOND_PHASE)
        p->alpha = 1.0f;
      else
        p->alpha -= 0.04f;
      p->y = water_GetHeight(g->sector.get(), p->x, p->z) - 1.0f;
      ++p->age;
    }
}

void splash_Draw(EmitterGroup* g)
{
  Emitter* e = g->emitter.get();
  const int depth = gfx_SetDepthMode(2);
  rstate_Push();
  rstate_Reset();
  rstate_SetAlphaTestRef(0);
  grDitherMode(1);
  rstate_SetColorCombine(3, 1, 1, 1, 0);
  rstate_SetAlphaCombine(3, 1, 1, 1, 0);
  tex_Bind(e->texture.get());
  tex_SetClamp(e->texture.get(), 1, 1);
  for (auto* p = static_cast<Particle*>(list_First(&g->particles)); p;
       p = static_cast<Particle*>(list_Next(&g->particles, p)))
  {
    const auto* slot = static_cast<const SplashSlot*>(p->owner.get());
    if (!slot)
      continue;
    const uint32_t f = slot->frames < SPLASH_FRAMES ? slot->frames : SPLASH_FRAMES - 1;
    const float w = (f < SPLASH_SECOND_PHASE ? 0.6f : 0.35f) * slot->size;
    // The template belongs to the emitter, so each particle writes its corners just before its own
    // draw. At count 6 with size and height 2, leaving out the random part, both half-widths are
    // 1.2 and the top is at 3.5.
    e->templ[0].x = w;
    e->templ[2].x = -w;
    const float t = splash_Width[f] * (slot->size + 0.25f * rand_Float());
    e->templ[1].x = t;
    e->templ[3].x = -t;
    const float h = splash_Height[f] * (slot->height + 0.25f * rand_Float());
    e->templ[1].y = h;
    e->templ[3].y = h;
    e->depthOffset = 0.0f;
    particle_PushMatrix(p, g);
    particle_DrawQuad(e, p, 1);
    mstack_Pop();
  }
  grDitherMode(2);
  rstate_Pop(1);
  gfx_SetDepthMode(depth);
}

void splash_Reset()
{
  std::memset(splash_Slots, 0, sizeof(splash_Slots));
  splash_Emitter = nullptr;
}

int splash_Init()
{
  splash_Reset();
  return 1;
}
