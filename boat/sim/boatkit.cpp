// boatkit.cpp -- the boat modules' shared drawing, light, particle and flash pieces.
#include "boat/sim/boatkit.h"

#include <cmath>
#include <cstdio>

#include "boat/engine/flow.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/mstack.h"
#include "boat/engine/obsys.h"
#include "boat/engine/orient.h"
#include "boat/engine/rand.h"
#include "boat/engine/tmu.h"
#include "boat/engine/worldob.h"
#include "boat/sim/boats.h"
#include "boat/sim/boattypes.h"
#include "boat/sim/missbehave.h"
#include "boat/sim/racer.h"
#include "console/ee/memory.h"

namespace ee = console::ee;

namespace boatkit
{
namespace
{
// The particle's update: it is finished at its first update.
int ParticleDone(PoolParticle*)
{
  return 1;
}
// The particle record's word that holds the owning racer's address.
constexpr int kOwnerWord = 15;
} // namespace

// loadStatus stays 0 until Finish sets it to 3, and DrawFrame::OpenHull draws no hull while it is
// 0. When the allocation fails the fields set here are left alone.
void* Begin(RacerRecord* racer, int kind, uint32_t bytes, const char* upperName)
{
  void* state = boats_AllocState(racer, bytes, upperName);
  if (!state)
    return nullptr;
  racer->lodKind = static_cast<int16_t>(kind);
  racer->boatObject = nullptr;
  racer->loadStatus = 0;
  return state;
}

// Changes the mesh's first material, so everything drawn with this mesh afterwards shows the
// texture until the next call. A null texture clears it; a mesh without materials is ignored.
void SetTexture(void* mesh, void* texture)
{
  auto* m = static_cast<Mesh3dObject*>(mesh);
  if (!m || !m->materials || m->materialCount == 0)
    return;
  ee::HostPtr<MaterialDesc>(m->materials)->texture = texture ? ee::AddrOf(texture) : 0;
}

void Draw(void* mesh)
{
  if (mesh)
    mesh3d_DrawObject(static_cast<Mesh3dObject*>(mesh), 15, 1);
}

void DrawAt(void* mesh, const Xform* xf)
{
  mstack_Push(xf);
  Draw(mesh);
  mstack_Pop();
}

// Leaves one transform on the stack for the caller to pop.
void PushBillboardZ()
{
  Xform xf;
  xform_Identity(&xf);
  xform_BillboardZ(&xf);
  mstack_Push(&xf);
}

// Returns the flicker index brought into 0-3; pass that to DrawFire, which uses it unchecked. Only
// the upper ends are tested here, so fireCount and flicker must not be negative.
int SetFireTextures(FlameMeshes* m, void* const* textures, int textureCount, int fireCount,
                    int flicker)
{
  void* texture = textures[fireCount < textureCount ? fireCount : 0];
  const int f = flicker < 4 ? flicker : 0;
  if (fireCount < 7)
    SetTexture(m->ignition, texture);
  else
  {
    SetTexture(m->high, texture);
    SetTexture(m->flameA[f], texture);
    SetTexture(m->flameB[f], texture);
  }
  mesh3d_SetColor(1.0f, 1.0f, 1.0f, 1.0f);
  return f;
}

// `billboarded` says that the caller has already pushed a billboard, so none is pushed or popped
// here. The textures must have been set by SetFireTextures with the same fireCount, as both choose
// between ignition and flames at 7.
void DrawFire(const FlameMeshes& m, const RacerRecord* racer, int fireCount, int f, float alpha,
              bool billboarded)
{
  if (fireCount < 7)
  {
    if (!billboarded)
      PushBillboardZ();
    mesh3d_SetAlpha(alpha);
    Draw(m.ignition);
    if (!billboarded)
      mstack_Pop();
    return;
  }
  mesh3d_SetAlpha(0.7f + 0.3f * rand_Float());
  Draw(m.glow);
  mesh3d_SetAlpha(alpha);
  if (racer->lodKind == BOAT_LOD_PLAYER)
  {
    Draw(m.flameB[f]);
    Draw(m.core);
    Draw(m.flameA[f]);
    return;
  }
  if (!billboarded)
    PushBillboardZ();
  Draw(m.high);
  if (!billboarded)
    mstack_Pop();
}

void PushBillboardY()
{
  Xform xf;
  xform_Identity(&xf);
  xform_BillboardY(&xf);
  mstack_Push(&xf);
}

size_t FreeTexture()
{
  return static_cast<size_t>(tmu_BytesFree(0)) + tmu_BytesFree(1);
}

// obsys_LoadList gives -1 when everything was loaded; the result is turned into 1 for success and
// 0 for failure.
int LoadList(const ObsysLoadPair* list, const char* message)
{
  if (obsys_LoadList(list) == -1)
    return 1;
  std::printf("%s", message);
  return 0;
}

// With flames "GBFBANS" the first flame is "GBFBANS_AH1" and the core "GBFBANS_AH0": the flame
// numbers start at 1 because 0 is the core. A name too long for its buffer is cut off.
FlameNames::FlameNames(const char* flames, const char* parts)
{
  for (int i = 0; i < 4; ++i)
  {
    std::snprintf(flameA[i], sizeof(flameA[i]), "%s_AH%d", flames, i + 1);
    std::snprintf(flameB[i], sizeof(flameB[i]), "%s_BH%d", flames, i + 1);
  }
  std::snprintf(core, sizeof(core), "%s_AH0", flames);
  std::snprintf(high, sizeof(high), "%s_CH1", flames);
  std::snprintf(booster, sizeof(booster), "%sBUP1", parts);
  std::snprintf(ignition, sizeof(ignition), "%sFLP5", parts);
  std::snprintf(glow, sizeof(glow), "%sFLPA", parts);
}

// The slots point into `m` and `textures`, which must live until the load is done. A caller can
// null a slot afterwards to leave that mesh out of the list.
FlameSlots SlotsOf(FlameMeshes* m, void** textures, int textureCount,
                   const char* (*textureName)(int))
{
  FlameSlots s;
  s.booster = &m->booster;
  s.flameA = m->flameA;
  s.flameB = m->flameB;
  s.ignition = &m->ignition;
  s.core = &m->core;
  s.glow = &m->glow;
  s.high = &m->high;
  s.textures = textures;
  s.textureCount = textureCount;
  s.textureName = textureName;
  return s;
}

// A null slot leaves out its entry or its whole group. With every slot set this writes 13 entries
// plus textureCount, starting at *k; the caller provides the room and the end of the list.
void AddFlameLoads(const FlameNames& n, const FlameSlots& slots, ObsysLoadPair* list, int* k)
{
  auto add = [&](void** slot, const char* name)
  {
    if (slot)
      list[(*k)++] = {slot, name};
  };
  add(slots.booster, n.booster);
  for (int i = 0; slots.flameA && i < 4; ++i)
    add(&slots.flameA[i], n.flameA[i]);
  for (int i = 0; slots.flameB && i < 4; ++i)
    add(&slots.flameB[i], n.flameB[i]);
  add(slots.ignition, n.ignition);
  add(slots.core, n.core);
  add(slots.glow, n.glow);
  add(slots.high, n.high);
  for (int i = 0; slots.textures && i < slots.textureCount; ++i)
    add(&slots.textures[i], slots.textureName(i));
}

void AddNineStateFireLoads(const FlameNames& names, FlameMeshes* meshes, void** textures,
                           ObsysLoadPair* list, int* k)
{
  AddFlameLoads(names,
                SlotsOf(meshes, textures, MISSBEHAVE_FIRE_TEXTURES, missbehave_FireTextureName),
                list, k);
}

// `before` must be a FreeTexture() reading taken before the boat's first load. Call this last,
// because loadStatus 3 lets the boat be drawn.
void Finish(RacerRecord* racer, int kind, size_t before, const char* name)
{
  const size_t after = FreeTexture();
  if (after != before)
    std::printf("%s's %s used %d bytes of texture space\n", name, boatLodNames[kind],
                static_cast<int>(before - after));
  racer->loadStatus = 3;
}

void InitTemplate(PoolParticle* t, PoolDraw draw)
{
  t->flags = POOL_SKIP_UPDATE;
  t->word1 = 3;
  t->f[3] = 1.0f;
  t->f[4] = 1.0f;
  t->update = ParticleDone;
  t->draw = draw;
}

// Position and owner are written into the template before particle_Alloc takes it, so one template
// can serve several racers in turn. The owner's address goes into a fixed word counted from
// `flags`, where OwnerOf reads it back; a change to the record's layout affects both.
void Spawn(PoolParticle* t, RacerRecord* racer)
{
  WorldOb* ob = racer->worldOb.get();
  if (!ob)
    return;
  t->x = ob->orient.pos[0];
  t->y = ob->orient.pos[1];
  t->z = ob->orient.pos[2];
  (&t->flags)[kOwnerWord] = ee::AddrOf(racer);
  particle_Alloc(t, 0);
}

RacerRecord* OwnerOf(const PoolParticle* particle)
{
  return particle ? ee::HostPtr<RacerRecord>((&particle->flags)[kOwnerWord]) : nullptr;
}

// The light is attached at its place on the boat but starts disabled; SetFireLight can switch it
// on later. Without a world object nothing is set up.
void InitEngineLight(WorldLight* wl, WorldOb* ob, int colorMode, float x, float y, float z,
                     float range)
{
  if (!ob)
    return;
  worldlight_Attach(wl, ob);
  light_InitPoint(&wl->light, 0.0f, 0.0f, 0.0f, range, 0.0f);
  light_SetIntensity(&wl->light, 1.0f);
  light_SetColorMode(&wl->light, colorMode);
  wl->local[0] = x;
  wl->local[1] = y;
  wl->local[2] = z;
  worldob_AddLight(ob, wl);
  light_Enable(&wl->light, 0);
}

// Doubles the current colour for the hull, or replaces it with a flashing grey while the hull is
// charged. Without usePhase the phase counts as 0, so such boats flash in step. Needs a matching
// Close.
void DrawFrame::Open(const RacerRecord* racer, int32_t phase, bool usePhase)
{
  mesh3d_SaveColorState(saved);
  float r, g, b, intensity;
  mesh3d_GetColor(&r, &g, &b, &intensity);
  mesh3d_SetColor(2.0f * r, 2.0f * g, 2.0f * b, 1.0f);
  flash = racer && racer->loadStatus != 0 && (racer->physBoat.status & BOAT_HULL_CHARGED) != 0;
  w = mesh3d_GetColorW();
  if (flash)
  {
    const float v = boattypes_FlashGrey(gameloop_FrameCounter, usePhase ? phase : 0);
    mesh3d_SetColor(v, v, v, 1.0f);
    mesh3d_SetColorW(w);
  }
}

// True means the frame is still open: the caller draws the hull and calls Close. On false it is
// closed already, with a drone's hull drawn here and nothing drawn for a boat that is not loaded.
// Unlike Open, this needs a racer.
bool DrawFrame::OpenHull(const RacerRecord* racer, uint32_t hull, int32_t phase, bool usePhase)
{
  Open(racer, phase, usePhase);
  const bool loaded = racer->loadStatus != 0 && hull;
  if (loaded && racer->lodKind != BOAT_LOD_DRONE)
    return true;
  if (loaded)
    mesh3d_DrawObjectLODs(console::ee::HostPtr<Mesh3dObject>(hull), 15, 1);
  Close();
  return false;
}

void DrawFrame::Close()
{
  if (flash)
    mesh3d_SetColorW(w);
  mesh3d_RestoreColorState(saved);
}

// Pushes the boat's transform, so effects are drawn in boat space. Close undoes the light range,
// the colour state and the transform; anything pushed in between must be popped first.
void EffectsFrame::Open(const WorldOb* ob)
{
  Xform boat;
  orient_ToXform(&boat, &ob->orient);
  mstack_Push(&boat);
  mesh3d_SaveColorState(saved);
  range = mesh3d_GetLightRange();
  mesh3d_NextLightRange();
}

void EffectsFrame::Close()
{
  mesh3d_SetLightRange(range);
  mesh3d_RestoreColorState(saved);
  mstack_Pop();
}

// (3, 4) becomes (0.6, 0.8). A zero vector has no direction and becomes (0, 1), which avoids a
// division by zero.
void Normalise2(float* v)
{
  const float l = std::sqrt(v[0] * v[0] + v[1] * v[1]);
  if (l > 0.0f)
  {
    v[0] /= l;
    v[1] /= l;
  }
  else
  {
    v[0] = 0.0f;
    v[1] = 1.0f;
  }
}

int FireButton(const RacerRecord* racer)
{
  return (racer->controls.buttons & 2u) && racer->finishTime == 0.0f ? 1 : 0;
}

// Other kinds are skipped, so their WorldLight need not be set up.
void SetFireLight(const RacerRecord* racer, WorldLight* wl, float intensity, int on)
{
  if (racer->lodKind != BOAT_LOD_PLAYER)
    return;
  light_SetIntensity(&wl->light, on ? intensity : 0.0f);
  light_Enable(&wl->light, on ? 1 : 0);
}
} // namespace boatkit

namespace boatkit
{
// Stops at the first null name and leaves the later entries of `hulls` as they were; they must be
// 0 beforehand, since the hull draws take 0 as "none". On failure, hulls already loaded stay in
// the array.
int LoadHulls(const char* const names[3], int kind, uint32_t hulls[3], RacerRecord* racer,
              const BoatHullBounds* bounds, void* collision, const char* message)
{
  for (int i = 0; i < 3 && names[i]; ++i)
  {
    void* hull = obsys_Load(names[i]);
    if (!hull)
    {
      racer->boatObject = nullptr;
      std::printf("%s", message);
      return 0;
    }
    hulls[i] = ee::AddrOf(hull);
  }
  racer->boatObject = ee::HostPtr<void>(hulls[0]);
  if (kind != BOAT_LOD_PLAYER)
    boattypes_GiveHullData(racer->boatObject.get(), bounds, collision);
  return 1;
}

// Returns the detail level drawn, or -1 when there was no hull or no level to draw.
int DrawHighHull(const uint32_t hulls[3], int boosterState)
{
  const uint32_t h = boosterState == 0 || !hulls[1] ? hulls[0] : hulls[1];
  if (!h)
    return -1;
  int level = 0;
  Mesh3dObject* pick = mesh3d_SelectLOD(ee::HostPtr<Mesh3dObject>(h), &level);
  if (!pick)
    return -1;
  mesh3d_DrawObject(pick, 15, 1);
  return level;
}

void DrawPlayerHull(const uint32_t hulls[3], int boosterState)
{
  // Hull 0 is for the booster off, 1 for deployed and 2 for the moving states 1 and 3. A boat
  // without the chosen hull shows hull 0.
  const int i = boosterState == 0 ? 0 : boosterState == 2 ? 1 : 2;
  const uint32_t h = hulls[i] ? hulls[i] : hulls[0];
  if (h)
    Draw(ee::HostPtr<void>(h));
}

// Overwrites the shared colour slot 17 with a scaled copy of `slot`, so call it before each draw
// that relies on it.
void SetGlow(int slot, float factor)
{
  for (int c = 0; c < 3; ++c)
    light_ColorSlots[17][c] = light_ColorSlots[slot][c] * factor;
}
} // namespace boatkit
