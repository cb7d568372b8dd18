// lava.cpp -- the lava vent, its stones and its two drop emitters.
#include "boat/sim/lava.h"

#include <cmath>

#include "boat/engine/flow.h"
#include "boat/engine/gfx.h"
#include "boat/engine/glide.h"
#include "boat/engine/math.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/mstack.h"
#include "boat/engine/obsys.h"
#include "boat/engine/orient.h"
#include "boat/engine/rstate.h"
#include "boat/engine/sim.h"
#include "boat/engine/splash.h"
#include "boat/engine/tmu.h"
#include "boat/engine/xform.h"
#include "boat/sim/game.h"

// Runs an erupting vent as a world object whose racer field really points to a LavaVent. Creation
// builds the vent, a pool of frozen stones and two drop emitters. The vent's update then thaws
// stones at intervals, and each one flies under its own update until it meets the water and
// freezes again. The emitters' drops start from lava_Centre, which is shared and holds the
// position of the latest vent created. Index k means the same stone in stones, states and
// lava_Landing.
const float lava_Landing[LAVA_STONES][2] = {
    {5048.8f, 19773.3f}, {5200.4f, 21110.2f}, {5217.0f, 19966.1f}, {4756.5f, 20774.8f},
    {4582.4f, 19904.7f}, {4661.6f, 20421.8f}, {5082.1f, 20659.7f}, {5347.1f, 20056.3f},
    {5692.6f, 20217.7f}, {5972.7f, 20249.0f}, {5014.5f, 21169.0f}, {4859.6f, 20385.9f},
    {5408.0f, 20208.2f}, {4853.2f, 19732.7f}, {5938.5f, 21024.5f}, {4701.8f, 19981.5f},
    {5647.6f, 20269.3f}, {4941.8f, 19821.5f}, {4936.6f, 20381.5f}, {4513.3f, 20147.8f},
};
float lava_Centre[3];

namespace
{
constexpr float DROP_GRAVITY = 1.0666667f;

LavaVent* VentOf(WorldOb* ob)
{
  return reinterpret_cast<LavaVent*>(ob->racer.get());
}

Sector* SectorOf(WorldOb* ob)
{
  return ob->tws.sector.get();
}

// A failed allocation costs the vent this emitter and nothing else; the emitter is freed again if
// its state cannot be had.
void CreateEmitter(const char* texture, int32_t base)
{
  Emitter* e = particle_CreateEmitter(lava_UpdateEmitter, lava_DrawEmitter, 0, 2, texture, 0, 1,
                                      25.0f, 25.0f);
  if (!e)
    return;
  auto* s = static_cast<LavaEmitterState*>(level_AllocClear(sizeof(LavaEmitterState)));
  if (!s)
  {
    particle_FreeEmitter(e);
    return;
  }
  // Starting at 4 lets the very first update burst when its random value is above 0.84.
  s->burstCounter = 4;
  s->base = base;
  e->owner = s;
}
} // namespace

int lava_Create(WorldOb* ob, int)
{
  // Both marks are taken before anything is loaded, so a failure gives back heap and objects
  // together; ob is written only after both steps succeed.
  void* heap = level_GetMark();
  const ObjectMark objects = obsys_GetMark();
  auto* v = static_cast<LavaVent*>(level_AllocClear(sizeof(LavaVent)));
  void* mesh = v ? obsys_Load("GJXROCK_1H0") : nullptr;
  if (!v || !mesh)
  {
    obsys_Release(objects);
    level_Release(heap);
    return 0;
  }
  v->stoneMesh = mesh;
  ob->racer = reinterpret_cast<RacerRecord*>(v);
  ob->update = lava_UpdateVent;
  ob->draw = lava_DrawVent;
  lava_Centre[0] = ob->orient.pos[0];
  lava_Centre[1] = ob->orient.pos[1];
  lava_Centre[2] = ob->orient.pos[2];
  for (int k = 0; k < LAVA_STONES; ++k)
  {
    WorldOb* s = &v->stones[k];
    worldob_InitWithMesh(s, mesh);
    s->update = lava_UpdateStone;
    s->racer = reinterpret_cast<RacerRecord*>(&v->states[k]);
    // Frozen means the slot is free. A stone enters the world only when lava_LaunchStones clears
    // the flag and adds it.
    s->flags |= WORLDOB_FROZEN | WORLDOB_FACE_CAMERA;
  }
  CreateEmitter("TJFLAVARO20", 94);
  CreateEmitter("TJFLAVARO21", 188);
  return 0;
}

void lava_UpdateVent(WorldOb* ob)
{
  LavaVent* v = VentOf(ob);
  // The counter runs from 0 to 12 and the call that finds 12 launches, so launches are 13 updates
  // apart.
  if (v->launchCounter >= LAVA_LAUNCH_EVERY)
  {
    v->launchCounter = 0;
    lava_LaunchStones(ob, v, 1);
  }
  else
    ++v->launchCounter;
  if (auto* mesh = static_cast<Mesh3dObject*>(ob->mesh.get()))
    mesh3d_ScrollTexture(mesh, mesh3d_FindMaterial(mesh, 0), 0.0f, -30.0f);
  // A step of 17500 in a 65536-unit turn gives a cycle of about 3.7 frames; the mask keeps the
  // wrapped product within one turn.
  v->shake = 2.15f * math_Sin(static_cast<int32_t>((gameloop_FrameCounter * 17500u) & 0xFFFF));
}

void lava_DrawVent(WorldOb* ob)
{
  LavaVent* v = VentOf(ob);
  auto* mesh = static_cast<Mesh3dObject*>(ob->mesh.get());
  if (!mesh)
    return;
  Xform xf;
  // The shake moves only the drawing matrix; the object's own position stays put.
  xform_Translation(&xf, v->shake, 0.0f, v->shake);
  mstack_Push(&xf);
  mesh3d_DrawObjectLODs(mesh, 15, 1);
  mstack_Pop();
}

float lava_FlightTime(float v, float h, float y0)
{
  // With v = 20 and the water level with the vent, d = 400 and the time is 18 x 40 / 32 = 22.5.
  // With the water 10 higher, d would be -240, is held at 0, and the time is 11.25.
  float d = v * v - 64.0f * h + 64.0f * y0;
  if (!(d > 0.0f))
    d = 0.0f;
  return 18.0f * (v + std::sqrt(d)) / 32.0f;
}

int lava_LaunchStones(WorldOb* ob, LavaVent* vent, int n)
{
  // The search starts at a random slot and wraps round once, so a slot is tried at most once per
  // call and fewer than n stones may go.
  const int k0 = static_cast<int>(19.0f * race_SyncRandom(1, 3));
  int launched = 0;
  int k = k0;
  do
  {
    if (launched >= n)
      break;
    WorldOb* s = &vent->stones[k];
    if (s->flags & WORLDOB_FROZEN)
    {
      LavaStone& st = vent->states[k];
      s->flags &= ~WORLDOB_FROZEN;
      // One value sets start angle, speed, size and spin together: r = 0.5 gives speed 19.5, scale
      // 2.75 and no spin, r = 1 gives 21.75, 4.125 and 7500.
      const float r = race_SyncRandom(1, k);
      const auto a = static_cast<int32_t>(65535.0f * r);
      s->orient.pos[0] = lava_Centre[0] + 13.0f * math_Sin(a);
      s->orient.pos[1] = lava_Centre[1];
      s->orient.pos[2] = lava_Centre[2] + 13.0f * math_Cos(a);
      worldob_Add(s);
      const float h = water_GetHeight(SectorOf(ob), lava_Landing[k][0], lava_Landing[k][1]);
      const float v = 17.25f + 4.5f * r;
      const float t = lava_FlightTime(v, h, lava_Centre[1]);
      // The divisor stays above zero, since v is positive and the root is not negative.
      st.velocity[0] = (lava_Landing[k][0] - s->orient.pos[0]) / t;
      st.velocity[1] = v;
      st.velocity[2] = (lava_Landing[k][1] - s->orient.pos[2]) / t;
      s->scale = 2.75f * (0.5f + r);
      st.spinSpeed = static_cast<int32_t>(7500.0f * 2.0f * (r - 0.5f));
      st.spinAngle = 0;
      ++launched;
    }
    k = k == LAVA_STONES - 1 ? 0 : k + 1;
  } while (k != k0);
  return launched;
}

void lava_UpdateStone(WorldOb* s)
{
  auto* st = reinterpret_cast<LavaStone*>(s->racer.get());
  for (int i = 0; i < 3; ++i)
    s->orient.pos[i] += st->velocity[i];
  const float water = water_GetHeight(s->tws.sector.get(), s->orient.pos[0], s->orient.pos[2]);
  // The stone flies on until it is more than 10 units under the surface, and only then splashes.
  if (water - 10.0f <= s->orient.pos[1])
  {
    st->velocity[1] -= DROP_GRAVITY;
    st->spinAngle += st->spinSpeed;
    orient_SetRotationZ(&s->orient, st->spinAngle);
    worldob_UpdateBounds(s, 0);
    return;
  }
  // Freezing hands the slot back to lava_LaunchStones, which sets velocity, spin and scale afresh.
  s->flags |= WORLDOB_FROZEN;
  const float size = 8.5f * s->scale;
  splash_Spawn(s->tws.sector.get(), size, 1.35f * size, s->orient.pos[0], s->orient.pos[2]);
  worldob_Remove(s);
}

int lava_BurstSize(int32_t* counter, float q)
{
  // The limit follows this call's q, not the last one's: at a count of 6, q = 0.9 bursts with 9
  // drops while q = 0.5 only counts on. At 9 either branch bursts.
  const int32_t limit = q <= 0.84f ? 9 : 4;
  if (*counter >= limit)
  {
    *counter = 0;
    return q <= 0.84f ? 2 : 9;
  }
  ++*counter;
  return 0;
}

void lava_UpdateEmitter(Emitter* e)
{
  auto* s = static_cast<LavaEmitterState*>(e->owner.get());
  if (s)
  {
    const int n = lava_BurstSize(&s->burstCounter, race_SyncRandom(2, 99));
    for (int j = 0; j < n; ++j)
    {
      // With at most 9 drops, base 94 reads values 94-102 and 163-171, and base 188 reads 188-196
      // and 257-265, so the emitters' drops share none.
      const auto a = static_cast<int32_t>(65535.0f * race_SyncRandom(2, s->base + j));
      const float sa = math_Sin(a), ca = math_Cos(a);
      Particle* p = particle_Emit(e, lava_Centre[0] + 27.25f * sa, lava_Centre[1],
                                  lava_Centre[2] + 27.25f * ca);
      if (!p)
        break;
      const float r = race_SyncRandom(2, s->base + j + 69);
      p->scaleX = p->scaleY = 0.35f + 0.3f * r;
      p->vx = 2.85f * sa;
      p->vy = 15.0f + 10.0f * r;
      p->vz = 2.85f * ca;
    }
  }
  // Drops emitted above are moved in this same call.
  for (auto* g = static_cast<EmitterGroup*>(list_First(&e->groups)); g;
       g = static_cast<EmitterGroup*>(list_Next(&e->groups, g)))
    for (auto* p = static_cast<Particle*>(list_First(&g->particles)); p;
         p = static_cast<Particle*>(list_Next(&g->particles, p)))
    {
      p->x += p->vx;
      p->y += p->vy;
      p->z += p->vz;
      // From an alpha of 1 a drop takes 249 frames to fall below 0.05, unless it meets the water
      // first.
      p->alpha *= 0.988f;
      if (p->alpha < 0.05f)
      {
        p->flags |= PARTICLE_DEAD;
        continue;
      }
      p->vy -= DROP_GRAVITY;
      if (++p->age >= 8)
      {
        // From its eighth frame a drop grows faster in height than in width, so it stretches.
        p->scaleX *= 1.009f;
        p->scaleY *= 1.017f;
      }
      if (!(p->y > water_GetHeight(g->sector.get(), p->x, p->z)))
        p->flags |= PARTICLE_DEAD;
    }
}

void lava_DrawEmitter(EmitterGroup* g)
{
  Emitter* e = g->emitter.get();
  const int depth = gfx_SetDepthMode(2);
  rstate_Push();
  rstate_Reset();
  rstate_SetAlphaTestRef(0);
  grDitherMode(1);
  rstate_SetColorCombine(3, 8, 1, 1, 0);
  rstate_SetAlphaCombine(3, 1, 1, 1, 0);
  tex_Bind(e->texture.get());
  tex_SetClamp(e->texture.get(), 1, 1);
  for (auto* p = static_cast<Particle*>(list_First(&g->particles)); p;
       p = static_cast<Particle*>(list_Next(&g->particles, p)))
  {
    particle_PushMatrix(p, g);
    particle_DrawQuad(e, p, 1);
    mstack_Pop();
  }
  // Dithering is set straight on Glide, so it is put back by hand beside rstate_Pop.
  grDitherMode(2);
  rstate_Pop(1);
  gfx_SetDepthMode(depth);
}
