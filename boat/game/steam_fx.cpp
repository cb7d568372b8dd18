// steam_fx.cpp -- the plume callbacks the steam emitters install: a slot's particles fade, move,
// grow and spin; new ones come from its line or ring at its rate; the two draws differ only in
// how the colour is combined.
#include <cmath>
#include <cstdint>

#include "boat/engine/gfx.h"
#include "boat/engine/glide.h"
#include "boat/engine/math.h"
#include "boat/engine/mstack.h"
#include "boat/engine/particle.h"
#include "boat/engine/rand.h"
#include "boat/engine/rstate.h"
#include "boat/engine/steam.h"
#include "boat/engine/tmu.h"

namespace
{
// Worked on a copy and stored whole: the sanitizer builds check the particle's address once
// instead of at every field, and every plume particle ages every frame.
void Age(const SteamSlot& s, Particle* to)
{
  Particle p = *to;
  p.alpha *= s.alphaFactor;
  if (!(p.alpha > 0.02f))
  {
    p.flags |= PARTICLE_DEAD;
    *to = p;
    return;
  }
  p.x += p.vx;
  p.y += p.vy;
  p.z += p.vz;
  if (s.velocityFactor != 1.0f)
  {
    p.vx *= s.velocityFactor;
    p.vy *= s.velocityFactor;
    p.vz *= s.velocityFactor;
  }
  if (s.scaleFactor != 1.0f)
  {
    p.scaleX *= s.scaleFactor;
    p.scaleY *= s.scaleFactor;
  }
  p.angle = static_cast<int32_t>(static_cast<uint32_t>(p.angle) + static_cast<uint32_t>(s.spin));
  ++p.age;
  *to = p;
}

void Draw(EmitterGroup* g, int colour)
{
  Emitter* e = g->emitter.get();
  const int depth = gfx_SetDepthMode(2);
  rstate_Push();
  rstate_Reset();
  rstate_SetAlphaTestRef(0);
  grDitherMode(1);
  if (colour)
    rstate_SetColorCombine(3, 1, 1, 1, 0);
  else
    rstate_SetColorCombine(1, 0, 1, 2, 0);
  rstate_SetAlphaCombine(3, 1, 1, 1, 0);
  // Bound repeating in both directions (not clamped).
  tex_Bind(e->texture.get());
  tex_SetClamp(e->texture.get(), 1, 1);
  for (auto* p = static_cast<Particle*>(list_First(&g->particles)); p;
       p = static_cast<Particle*>(list_Next(&g->particles, p)))
  {
    particle_PushMatrix(p, g);
    particle_DrawQuad(e, p, 1);
    mstack_Pop();
  }
  grDitherMode(2);
  rstate_Pop(1);
  gfx_SetDepthMode(depth);
}
} // namespace

void steam_Update(Emitter* e)
{
  auto* s = static_cast<SteamSlot*>(e->owner.get());
  for (auto* g = static_cast<EmitterGroup*>(list_First(&e->groups)); g;
       g = static_cast<EmitterGroup*>(list_Next(&e->groups, g)))
    for (auto* p = static_cast<Particle*>(list_First(&g->particles)); p;
         p = static_cast<Particle*>(list_Next(&g->particles, p)))
      Age(*s, p);
  if (s->flags & STEAM_DISABLED)
    return;
  const SteamType& t = *s->type;
  s->phase += s->rate;
  while (s->phase > 1.0f)
  {
    if (!(s->flags & (STEAM_LINE | STEAM_RING)))
      return; // neither a line nor a ring: nothing to emit from
    const float r1 = rand_Float();
    Particle* p;
    float r2;
    if (s->flags & STEAM_LINE)
    {
      p = particle_Emit(e, s->position[0] + s->extent[0] * r1, s->position[1] + s->extent[1] * r1,
                        s->position[2] + s->extent[2] * r1);
      if (!p)
        return;
      r2 = rand_Float();
      const float speed = t.speedBase + r2 * t.speedSpread;
      p->vx = s->direction[0] * speed;
      p->vy = s->direction[1] * speed;
      p->vz = s->direction[2] * speed;
    }
    else
    {
      const int32_t a = static_cast<int32_t>(std::trunc(65535.0f * r1)) & 0xFFFF;
      const float R = s->extent[0];
      p = particle_Emit(e, s->position[0] + R * math_Sin(a), s->position[1],
                        s->position[2] + R * math_Cos(a));
      if (!p)
        return;
      r2 = rand_Float();
      const float k = r2 * t.speedSpread;
      p->vx = math_Sin(a) * (t.speedBase + k);
      p->vy = s->direction[1] + r2 * k;
      p->vz = math_Cos(a) * (t.speedBase + k);
    }
    p->owner = s;
    p->brightness = s->brightnessBase + r2 * s->brightnessRange;
    p->scaleX = p->scaleY = 1.0f + r2 * t.scaleSpread;
    p->alpha = std::fmin(1.0f, t.alphaBase + r2 * t.alphaSpread);
    p->angle = static_cast<int32_t>(std::trunc(r2 * static_cast<float>(t.spinSpread)));
    s->phase -= 1.0f;
  }
}

void steam_Draw(EmitterGroup* g)
{
  Draw(g, 1);
}

void steam_DrawAlt(EmitterGroup* g)
{
  Draw(g, 0);
}
