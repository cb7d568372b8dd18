// nileslab.cpp -- the slab, the circling light, the camera follower and the flicker.
#include "boat/sim/nileslab.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "boat/engine/flow.h"
#include "boat/engine/light.h"
#include "boat/engine/math.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/obsys.h"
#include "boat/engine/orient.h"
#include "boat/engine/rand.h"
#include "boat/engine/sector.h"
#include "boat/engine/splash.h"
#include "boat/engine/steam.h"
#include "boat/engine/worldlight.h"
#include "boat/engine/worldob.h"
#include "boat/sim/chasecam.h"
#include "boat/sim/niletraps.h"
#include "boat/sim/racer.h"
#include "boat/sim/water.h"

NileSlab* nile_Slab;
NileLight* nile_Light;
WorldOb* nile_Follower;
int32_t nile_Flicker;
BrickPool nile_Bricks;
NileFlow nile_FlowState;

namespace
{
constexpr int32_t SLAB_SHUT = -4004;
constexpr int32_t SLAB_OPEN = 546;
float s_targetA[3], s_targetB[3];

float Horizontal(const WorldOb* ob)
{
  const WorldOb* boat = nile_ViewedBoat();
  if (!boat)
    return 1e30f;
  const float dx = boat->orient.pos[0] - ob->orient.pos[0];
  const float dz = boat->orient.pos[2] - ob->orient.pos[2];
  return std::sqrt(dx * dx + dz * dz);
}

void Toward(float* c, const float* to, float share)
{
  for (int i = 0; i < 3; ++i)
    c[i] += share * (to[i] - c[i]);
}

void Steam(NileSlab* s, bool on)
{
  if ((s->steamOn != 0) == on)
    return;
  s->steamOn = on;
  steam_EnableGroup(on, 159);
  steam_EnableGroup(on, 160);
}

void PlaceSlab(NileSlab* s)
{
  Steam(s, s->angle2 > -3003);
  orient_SetEuler(&s->ob->orient, s->angle1, s->angle2, 0);
  worldob_UpdateBounds(s->ob, 1);
}

float Pulse(float base)
{
  const float sn = math_Sin(static_cast<int32_t>(gameloop_FrameCounter * 1024u));
  return std::fmin(1.0f, base + 0.3f * sn * sn * sn);
}

void ColorSlots(const float* a, const float* b)
{
  nile_SetSlotRgb(17, a);
  nile_SetSlotRgb(18, b);
}
} // namespace

void nile_SlotRgb(float* rgb, int slot)
{
  for (int i = 0; i < 3; ++i)
    rgb[i] = light_ColorSlots[slot][2 - i];
}

void nile_SetSlotRgb(int slot, const float* rgb)
{
  for (int i = 0; i < 3; ++i)
    light_ColorSlots[slot][2 - i] = rgb[i];
}

int nile_CreateSlab(WorldOb* ob, int)
{
  auto* s = static_cast<NileSlab*>(level_AllocClear(sizeof(NileSlab)));
  if (!s)
    return 0;
  s->angle2 = SLAB_SHUT;
  s->steamOn = 1;
  s->step = 64;
  s->ob = ob;
  ob->racer = reinterpret_cast<RacerRecord*>(s);
  ob->update = nile_UpdateSlab;
  ob->draw = nile_DrawSlab;
  brick_InitPool();
  orient_SetEuler(&ob->orient, 0, SLAB_SHUT, 0);
  nile_Slab = s;
  return 0;
}

void nile_DrawSlab(WorldOb* ob)
{
  auto* s = reinterpret_cast<NileSlab*>(ob->racer.get());
  auto* mesh = static_cast<Mesh3dObject*>(ob->mesh.get());
  if (!s || !mesh)
    return;
  const uint32_t second = mesh3d_SetSecondColor(1.0f, 1.0f, 1.0f, s->brightness);
  ColorSlots(s->c1, s->c2);
  mesh3d_DrawObjectLODs(mesh, 15, 1);
  mesh3d_SetSecondColorPacked(second);
}

void nile_UpdateSlab(WorldOb* ob)
{
  auto* s = reinterpret_cast<NileSlab*>(ob->racer.get());
  const float dt = gameloop_FrameTime;
  switch (s->state)
  {
  case 0:
    if (s->steamOn)
    {
      steam_EnableGroup(0, 159);
      steam_EnableGroup(0, 160);
      s->steamOn = 0;
    }
    return;
  case 1:
    if (Horizontal(ob) <= 2000.0f)
    {
      s->state = 2;
      s->brightness = 1.0f;
    }
    return;
  case 2:
    if (s->angle2 == SLAB_SHUT && Horizontal(ob) > 2400.0f)
      return;
    s->angle2 += static_cast<int32_t>(151.66667f);
    Toward(s->c1, s_targetA, 0.15f);
    Toward(s->c2, s_targetB, 0.15f);
    if (s->angle2 >= SLAB_OPEN)
    {
      s->angle2 = SLAB_OPEN;
      s->pause = 1.0f;
      s->state = 3;
      s->timer = 0.0f;
      s->step = 64;
      s->brightness =
          std::fmin(1.0f, 0.5f * (1.8f + 0.3f * std::pow(math_Sin(static_cast<int32_t>(
                                                             gameloop_FrameCounter * 1024u)),
                                                         3.0f)));
      std::memcpy(s->c1, s_targetA, sizeof(s->c1));
      std::memcpy(s->c2, s_targetB, sizeof(s->c2));
      nile_AddSpeaker(ob->orient.pos, 241, 7, 1.0f, 4000.0f, 0.1f);
    }
    break;
  case 3:
  {
    s->brightness = Pulse(0.8f);
    ++s->step;
    s->angle1 = static_cast<int32_t>(546.0f * math_Sin(s->step * 256 + 16384));
    if (s->pause > 0.0f)
      s->pause = std::fmax(0.0f, s->pause - dt);
    else
    {
      s->timer += dt;
      if (s->timer < 1.7f)
      {
        float k = 0.7f * (1.6f - s->timer);
        k = std::fmin(1.0f, std::fmax(0.0f, k * k * k));
        s->angle2 = SLAB_SHUT + static_cast<int32_t>(4550.0f * k);
        if (s->angle2 <= SLAB_SHUT)
        {
          s->pause = 0.55f + 0.95f * rand_Float();
          s->timer = 1.7f;
        }
      }
      else
      {
        const float q = 0.5f * (s->timer - 1.7f);
        s->angle2 = SLAB_OPEN - static_cast<int32_t>(4550.0f * (1.0f - q * q));
        if (s->angle2 >= SLAB_OPEN)
        {
          s->angle2 = SLAB_OPEN;
          s->pause = 0.15f + 0.475f * rand_Float();
          s->timer = 0.0f;
        }
      }
    }
    const bool odd = gameloop_FrameCounter & 1u;
    float c3[3], c13[3];
    nile_SlotRgb(c3, 3);
    nile_SlotRgb(c13, 13);
    Toward(s->c1, odd ? c3 : c13, 0.25f);
    Toward(s->c2, odd ? c13 : c3, 0.25f);
    static const float kFall[3] = {17950.0f, 0.0f, 13645.0f};
    brick_Spawn(kFall, odd ? 2 : 1, ob->tws.sector.get(), 500.0f, -2065.0f, odd ? 9.0f : 11.0f,
                odd ? 1.08f : 1.15f);
    break;
  }
  default:
    return;
  }
  PlaceSlab(s);
}

void nile_OnSlabTripwire(WorldOb*, int, int)
{
  NileSlab* s = nile_Slab;
  if (!s)
    return;
  const bool arm = s->state == 0;
  s->brightness = s->timer = s->pause = 0.0f;
  s->angle1 = 0;
  s->angle2 = SLAB_SHUT;
  s->step = 64;
  std::memset(s->c1, 0, sizeof(s->c1));
  std::memset(s->c2, 0, sizeof(s->c2));
  Steam(s, false);
  s->state = arm ? 1 : 0;
  if (arm)
  {
    nile_SlotRgb(s->c1, 8);
    nile_SlotRgb(s->c2, 6);
  }
  orient_SetEuler(&s->ob->orient, s->angle1, s->angle2, 0);
  worldob_UpdateBounds(s->ob, 1);
}

int nile_CreateLight(WorldOb* ob, int)
{
  auto* l = static_cast<NileLight*>(level_AllocClear(sizeof(NileLight)));
  if (!l)
    return 1;
  l->ob = ob;
  const float* p = ob->orient.pos;
  const float* forward = ob->orient.rot + 6;
  for (int i = 0; i < 3; ++i)
    l->home[i] = p[i] - 350.0f * forward[i];
  l->home[1] -= 80.0f;
  l->light = worldlight_Alloc();
  if (l->light)
  {
    Light* light = &l->light->light;
    worldlight_Attach(l->light, sector_TerrainMesh);
    light_InitSpot(light, l->home[0], l->home[1], l->home[2], l->home[0] - p[0], l->home[1] - p[1],
                   l->home[2] - p[2], 2000.0f, 1.0f);
    light_SetIntensity(light, 1.0f);
    light_SetColor(light, 1.0f, 0.4f, 0.4f);
    light_Enable(light, 0);
    worldlight_UpdateSectors(l->light);
  }
  else
    std::printf("WARNING: Nile couldn't get a free WorldLt.\n");
  brick_InitPool();
  ob->racer = reinterpret_cast<RacerRecord*>(l);
  ob->update = nile_UpdateLight;
  ob->draw = nile_DrawLight;
  ob->flags &= ~WORLDOB_HIDDEN;
  nile_Light = l;
  return 0;
}

void nile_DrawLight(WorldOb* ob)
{
  auto* l = reinterpret_cast<NileLight*>(ob->racer.get());
  auto* mesh = static_cast<Mesh3dObject*>(ob->mesh.get());
  if (!l || !mesh)
    return;
  const uint32_t second = mesh3d_SetSecondColor(1.0f, 1.0f, 1.0f, l->drawBrightness);
  mesh3d_DrawObjectLODs(mesh, 15, 1);
  mesh3d_SetSecondColorPacked(second);
}

void nile_UpdateLight(WorldOb* ob)
{
  auto* l = reinterpret_cast<NileLight*>(ob->racer.get());
  switch (l->state)
  {
  case 0:
    return;
  case 1:
    if (Horizontal(ob) <= 1700.0f)
    {
      l->state = 2;
      l->level = 1.0f;
      nile_SlotRgb(l->cA, 7);
      l->drawBrightness = 0.0f;
    }
    break;
  case 2:
    if (l->level > 0.0f)
    {
      l->level = std::fmax(0.0f, l->level - 1.0f / 22.0f);
      nile_SlotRgb(l->cA, 7);
      for (float& c : l->cA)
        c *= l->level;
    }
    if (l->level <= 0.0f)
    {
      l->state = 3;
      std::memset(l->cA, 0, sizeof(l->cA));
      std::memset(l->cB, 0, sizeof(l->cB));
      if (l->light)
      {
        light_Enable(&l->light->light, 1);
        light_SetIntensity(&l->light->light, 0.0f);
      }
      l->step = 0;
    }
    break;
  case 3:
    l->level = std::fmin(1.0f, l->level + 1.0f / 22.0f);
    l->drawBrightness = 1.0f;
    l->cB[0] = l->cB[1] = l->cB[2] = l->level;
    if (l->level >= 1.0f)
    {
      l->state = 4;
      l->startFrame = gameloop_FrameCounter;
      l->drawBrightness = 1.0f;
      if (l->light)
      {
        light_SetIntensity(&l->light->light, 0.01f);
        light_Enable(&l->light->light, 1);
      }
      l->step = 0;
    }
    break;
  case 4:
  {
    ++l->step;
    if (l->light)
    {
      Light* light = &l->light->light;
      light_SetIntensity(light, std::fmin(1.0f, light->intensity + 1.0f / 22.0f));
      const int32_t a = l->step * 2048;
      const float x = l->home[0] + 500.0f * math_Sin(a), y = l->home[1] + 500.0f * math_Cos(a);
      const float z = l->home[2];
      light_SetPosition(light, x, y, z);
      const float* p = ob->orient.pos;
      light_SetDirection(light, x - p[0], y - p[1], z - p[2]);
      worldlight_UpdateSectors(l->light);
    }
    const float g =
        0.75f +
        0.25f * math_Cos(static_cast<int32_t>((gameloop_FrameCounter - l->startFrame) * 1024u));
    l->level = g;
    l->cB[0] = l->cB[1] = l->cB[2] = g;
    static const float kFall[3] = {17975.0f, 0.0f, 1200.0f};
    brick_Spawn(kFall, 1, ob->tws.sector.get(), 400.0f, -650.0f, 7.0f, 1.1f);
    break;
  }
  default:
    return;
  }
  ColorSlots(l->cA, l->cB);
}

void nile_OnLightTripwire(WorldOb*, int, int)
{
  NileLight* l = nile_Light;
  if (!l)
    return;
  const bool arm = l->state == 0;
  l->state = arm ? 1 : 0;
  l->step = 0;
  std::memset(l->cA, 0, sizeof(l->cA));
  std::memset(l->cB, 0, sizeof(l->cB));
  if (arm)
    nile_SlotRgb(l->cA, 7);
  else if (l->light)
    light_Enable(&l->light->light, 0);
}

int nile_CreateFollower(WorldOb* ob, int)
{
  nile_Follower = ob;
  ob->flags |= WORLDOB_FROZEN;
  ob->update = nile_UpdateFollower;
  return 0;
}

void nile_UpdateFollower(WorldOb* ob)
{
  float x = 0.0f, y = 0.0f, z = 0.0f;
  chasecam_GetPosition(&x, &y, &z);
  ob->orient.pos[0] = x;
  ob->orient.pos[2] = z;
  orient_SetEuler(&ob->orient, static_cast<int32_t>(gameloop_FrameCounter * 128u), 0, 0);
  worldob_UpdateBounds(ob, 1);
}

void nile_OnFollowerTripwire(WorldOb* crosser, int argument, int forward)
{
  const RacerRecord* r =
      crosser ? reinterpret_cast<const RacerRecord*>(crosser->racer.get()) : nullptr;
  if (!nile_Follower || !r || !(r->flags & RACER_FLAG_LOCAL))
    return;
  const bool on = (argument == 0) == (forward != 0);
  if (on)
    nile_Follower->flags &= ~WORLDOB_FROZEN;
  else
    nile_Follower->flags |= WORLDOB_FROZEN;
}

void nile_OnFlickerTripwire(WorldOb*, int, int)
{
  nile_Flicker = !nile_Flicker;
  std::memset(light_ColorSlots[17], 0, 3 * sizeof(float));
  std::memset(light_ColorSlots[18], 0, 3 * sizeof(float));
}

void nile_UpdateFlicker()
{
  if (!nile_Flicker)
    return;
  const float v = gameloop_FrameCounter % 7u == 0 ? 0.5f : 0.0f;
  for (int i = 0; i < 3; ++i)
    light_ColorSlots[17][i] = light_ColorSlots[18][i] = v;
}

void brick_InitPool()
{
  BrickPool& pool = nile_Bricks;
  if (pool.setUp)
    return;
  pool.setUp = 1;
  void* heap = level_GetMark();
  const ObjectMark objects = obsys_GetMark();
  void* meshes[2] = {obsys_Load("GNXBRIC_AH0"), obsys_Load("GNXBRIC_AH1")};
  auto* bricks = meshes[0] && meshes[1]
                     ? static_cast<WorldOb*>(level_AllocClear(sizeof(WorldOb) * NILE_BRICKS))
                     : nullptr;
  auto* states = bricks
                     ? static_cast<BrickState*>(level_AllocClear(sizeof(BrickState) * NILE_BRICKS))
                     : nullptr;
  if (!states)
  {
    obsys_Release(objects);
    level_Release(heap);
    return;
  }
  for (int k = 0; k < NILE_BRICKS; ++k)
  {
    WorldOb* b = &bricks[k];
    worldob_InitWithMesh(b, meshes[k & 1]);
    b->flags |= WORLDOB_REMOVED | WORLDOB_SINKS;
    b->racer = reinterpret_cast<RacerRecord*>(&states[k]);
    b->update = brick_Update;
  }
  pool.bricks = bricks;
  pool.states = states;
}

int brick_Spawn(const float* c, int count, Sector*, float radius, float yOffset, float splashSize,
                float splashRatio)
{
  BrickPool& pool = nile_Bricks;
  if (!pool.bricks)
    return 0;
  int spawned = 0;
  for (int k = 0; k < NILE_BRICKS && spawned < count; ++k)
  {
    WorldOb* b = &pool.bricks[k];
    if (!(b->flags & WORLDOB_REMOVED))
      continue;
    b->flags &= ~WORLDOB_REMOVED;
    BrickState& st = pool.states[k];
    const float r1 = rand_Float(), r2 = rand_Float(), r3 = rand_Float();
    const auto a = static_cast<int32_t>(65535.0f * r1);
    const float d = (0.1f + 0.9f * r2) * radius;
    b->orient.pos[0] = c[0] + d * math_Sin(a);
    b->orient.pos[1] = c[1] + yOffset;
    b->orient.pos[2] = c[2] + d * math_Cos(a);
    b->scale = 0.25f + 3.0f * r3;
    st.velocity[0] = 6.0f * (r2 - 0.5f);
    st.velocity[1] = -4.0f * r1;
    st.velocity[2] = 6.0f * (0.5f - r3);
    st.angles[0] = static_cast<int16_t>(12345.0f * (r1 + r2));
    st.angles[1] = static_cast<int16_t>(9876.0f * (r1 + r3));
    st.angles[2] = static_cast<int16_t>(7412.0f * (r2 + r3));
    st.spins[0] = static_cast<int16_t>(500.0f + 2345.0f * r3);
    st.spins[1] = static_cast<int16_t>(500.0f + 2345.0f * r2);
    st.spins[2] = static_cast<int16_t>(500.0f + 2345.0f * r1);
    const int which = r1 <= 0.5f ? 0 : 1;
    st.angles[which] = static_cast<int16_t>(-st.angles[which]);
    st.spins[which] = static_cast<int16_t>(-st.spins[which]);
    st.splashed = 0;
    st.splashSize = splashSize;
    st.splashRatio = splashRatio;
    orient_SetEuler(&b->orient, st.angles[0], st.angles[1], st.angles[2]);
    worldob_Add(b);
    ++spawned;
  }
  return spawned;
}

void brick_Update(WorldOb* b)
{
  auto* st = reinterpret_cast<BrickState*>(b->racer.get());
  st->velocity[1] -= 1.0666667f;
  for (int i = 0; i < 3; ++i)
  {
    b->orient.pos[i] += st->velocity[i];
    st->angles[i] = static_cast<int16_t>(st->angles[i] + st->spins[i]);
  }
  Sector* sector = b->tws.sector.get();
  if (!st->splashed && sector &&
      water_GetHeight(sector, b->orient.pos[0], b->orient.pos[2]) > b->orient.pos[1])
  {
    st->splashed = 1;
    const float size = st->splashSize * b->scale;
    splash_Spawn(sector, size, size * st->splashRatio, b->orient.pos[0], b->orient.pos[2]);
  }
  orient_SetEuler(&b->orient, st->angles[0], st->angles[1], st->angles[2]);
  worldob_UpdateBounds(b, 0);
}

void nile_InitFlow(Mesh3dObject* mesh)
{
  NileFlow& f = nile_FlowState;
  f = NileFlow{};
  f.mesh = mesh;
  if (!mesh)
    return;
  f.materials[0] = mesh3d_FindMaterial(mesh, 788);
  f.materials[1] = mesh3d_FindMaterial(mesh, 789);
}

void nile_UpdateFlow()
{
  NileFlow& f = nile_FlowState;
  if (!f.mesh)
    return;
  const float v = 0.45f + 0.55f * math_Cos(static_cast<int32_t>(gameloop_FrameCounter * 512u));
  const float step = v >= 0.0f ? -16.0f * 1.5f * v : -16.0f * 400.0f * v * v * v;
  for (int i = 0; i < 2; ++i)
  {
    if (!f.materials[i])
      continue;
    if (f.offsets[i] < -2048.0f)
    {
      mesh3d_ScrollTexture(f.mesh, f.materials[i], 2048.0f, 0.0f);
      f.offsets[i] += 2048.0f;
    }
    f.offsets[i] += step;
    mesh3d_ScrollTexture(f.mesh, f.materials[i], step, 0.0f);
  }
}

void nileslab_Reset()
{
  nile_Bricks = BrickPool{};
  nile_FlowState = NileFlow{};
  nile_Slab = nullptr;
  nile_Light = nullptr;
  nile_Follower = nullptr;
  nile_Flicker = 0;
  const float a[3] = {0.0f, 0.007843f, 0.4f}, b[3] = {0.007843f, 0.019608f, 0.470588f};
  std::memcpy(s_targetA, a, sizeof(a));
  std::memcpy(s_targetB, b, sizeof(b));
}
