// worldob.cpp -- world objects: the active list and pool, the update, bounds and the draw.
#include "truck/engine/worldob.h"

#include <cmath>
#include <cstring>

#include "engine/mesh3d.h"
#include "truck/engine/actsys.h"
#include "truck/engine/blockpool.h"
#include "truck/engine/flow.h"
#include "truck/engine/math.h"
#include "truck/engine/mstack.h"
#include "truck/engine/mtx3.h"
#include "truck/engine/rbody.h"
#include "truck/engine/sector.h"
#include "truck/engine/mesh3d.h"
#include "truck/engine/objcoll.h"
#include "truck/engine/orient.h"
#include "truck/engine/render_calls.h"
#include "truck/engine/wavegen.h"
#include "truck/engine/worldlight.h"
#include "truck/engine/xform.h"

// Linked through activeLink, so an object can be on it once at most.
List worldob_Active;

namespace
{
BlockPool* s_pool = nullptr;
WorldObTripwireHandler s_handler = nullptr;
// The object whose move is being checked. The connection callback carries no object, so
// ObjectTripwire takes it from here; worldob_CheckTripwires sets it before each walk.
WorldOb* s_reporting = nullptr;
Xform s_turn;
Xform s_mirror;

constexpr uint32_t ACTIVE_LINK = offsetof(WorldOb, activeLink);
constexpr uint32_t LIGHT_LINK = WORLDLIGHT_LINK;

void ObjectTripwire(SectorConnection* connection, int forward)
{
  if (s_handler != nullptr)
    s_handler(s_reporting, connection, forward);
}

template <typename Fn> Fn Callback(const Ptr32<void>& p)
{
  return reinterpret_cast<Fn>(p.get());
}
} // namespace

int worldob_InitList()
{
  list_Init(&worldob_Active, ACTIVE_LINK);
  s_pool = blockpool_Create(WORLDOB_RECORD_BYTES, WORLDOB_POOL, 1);
  if (s_pool == nullptr)
  {
    debug_Print(">>> No room for the World Object pool\n");
    return 0;
  }
  return 1;
}

WorldOb* worldob_Alloc()
{
  if (s_pool == nullptr)
    return nullptr;
  auto* record = static_cast<uint8_t*>(blockpool_Alloc(s_pool));
  // Each record starts with a header that callers never see: they get the address just past it,
  // and worldob_Free steps back by the same amount.
  return record != nullptr ? reinterpret_cast<WorldOb*>(record + WORLDOB_HEADER_BYTES) : nullptr;
}

// Takes only pointers from worldob_Alloc. It unlinks nothing, so an active object must go through
// worldob_Remove first.
void worldob_Free(WorldOb* ob)
{
  blockpool_Free(s_pool, reinterpret_cast<uint8_t*>(ob) - WORLDOB_HEADER_BYTES);
}

void worldob_Init(WorldOb* ob)
{
  *ob = WorldOb{};
  // The lists are set up after the clearing above, which would wipe their link offsets.
  list_Init(&ob->lights, LIGHT_LINK);
  list_Init(&ob->sparks, 0);
  ob->planeNormal[1] = 1.0f;
  mtx3_Identity(ob->orient.rot);
  ob->scale = 1.0f;
  tws_Init(&ob->membership, ob, TWS_OBJECT);
  // Any value but the current counter would do: worldob_Draw skips an object whose stamp equals
  // it, and a new object must still be drawable this frame.
  ob->frameStamp = frame_GetCounter() - 1;
}

void worldob_InitWithMesh(WorldOb* ob, Mesh* mesh)
{
  worldob_Init(ob);
  ob->mesh = mesh;
  if (mesh != nullptr)
  {
    // Centre and radius in the mesh's own space; worldob_UpdateBounds places them in the world.
    // Without a mesh they stay zero, and the object is filed as a point at its position.
    std::memcpy(ob->localSphere, mesh->bounds.centre, 12);
    ob->localSphere[3] = mesh->bounds.radius;
  }
}

void worldob_Add(WorldOb* ob, Sector* sector)
{
  list_AddTail(&worldob_Active, ob);
  // Set before the bounds update, which reads it as the sector the object comes from. With null
  // the record keeps the sector it already holds.
  if (sector != nullptr)
    ob->membership.sector = sector;
  // Forced, so the object is filed even if its record looks unchanged.
  worldob_UpdateBounds(ob, 1);
  if (ob->mesh)
    worldob_CreateLights(ob, static_cast<const Mesh*>(ob->mesh.get()));
}

// Takes the object out of play but leaves its memory alone; worldob_Free is a separate step. The
// lights return to their pool here, so pointers to them end with this call.
void worldob_Remove(WorldOb* ob)
{
  if (ob->collision)
  {
    objcoll_Release(ob->collision.get());
    ob->collision = nullptr;
  }
  tws_Clear(&ob->membership);
  list_Remove(&worldob_Active, ob);
  worldob_FreeLights(ob);
}

void worldob_RemoveAll()
{
  void* n = list_First(&worldob_Active);
  while (n != nullptr)
  {
    // Fetched before the removal, which takes n out of the list.
    void* next = list_Next(&worldob_Active, n);
    worldob_Remove(static_cast<WorldOb*>(n));
    n = next;
  }
}

// Places the local sphere in the world, refiles the object and answers how many sectors it is
// linked to. With no rotation, position x 10, scale 2, local centre x 1 and radius 3, the world
// centre x is 10 + 1 * 2 = 12 and the radius 6.
uint32_t worldob_UpdateBounds(WorldOb* ob, int force)
{
  const float* m = ob->orient.rot;
  const float s = ob->scale;
  const float* c = ob->localSphere;
  TwsRecord& rec = ob->membership;
  for (int j = 0; j < 3; ++j)
    rec.centre[j] = ob->orient.pos[j] + m[j] * c[0] * s + m[3 + j] * c[1] * s + m[6 + j] * c[2] * s;
  rec.radius = c[3] * s;
  // Read before the refiling, which may change it; the tripwire check needs both ends of the move.
  Sector* before = rec.sector.get();
  if (force)
    tws_ForceUpdate(&rec);
  else
    tws_Update(&rec);
  if (ob->flags & WOB_TRIPWIRES)
    worldob_CheckTripwires(ob, before, rec.sector.get());
  return rec.links.count;
}

void worldob_UpdateAll(uint32_t frames)
{
  void* n = list_First(&worldob_Active);
  while (n != nullptr)
  {
    // Fetched first: the update may remove the object.
    void* next = list_Next(&worldob_Active, n);
    auto* ob = static_cast<WorldOb*>(n);
    if ((ob->flags & (WOB_INACTIVE | WOB_SKIP_UPDATE)) == 0)
    {
      if (ob->update)
        Callback<WorldObUpdate>(ob->update)(ob);
      // Tested after the callback, so a flag or body it changes counts in this same pass. An
      // object without a body, or at rest, gets no bounds update here; code that moves one has to
      // call worldob_UpdateBounds itself.
      if ((ob->flags & WOB_CALLBACK_ONLY) == 0 && ob->body && (ob->flags & WOB_AT_REST) == 0)
      {
        rbody_Integrate(ob->body.get(), frames);
        worldob_UpdateBounds(ob, 0);
      }
    }
    n = next;
  }
}

// Carries the lights along with their owners. It has to run after the objects have moved, or the
// lights are filed where the owners were before.
void worldob_UpdateAttachedLights()
{
  for (void* n = list_First(&worldob_Active); n != nullptr; n = list_Next(&worldob_Active, n))
  {
    auto* ob = static_cast<WorldOb*>(n);
    if (ob->flags & WOB_INACTIVE)
      continue;
    const float* m = ob->orient.rot;
    for (void* l = list_First(&ob->lights); l != nullptr; l = list_Next(&ob->lights, l))
    {
      auto* light = static_cast<WorldLight*>(l);
      const float* o = light->localOffset;
      for (int j = 0; j < 3; ++j)
        light->position[j] =
            (light->flags & WORLDLIGHT_AT_ORIGIN)
                ? ob->orient.pos[j]
                : ob->orient.pos[j] + (m[j] * o[0] + m[3 + j] * o[1] + m[6 + j] * o[2]) * ob->scale;
      // A direction is only rotated: adding the position or the scale would change its meaning or
      // length. Other types keep the direction they have.
      if (light->type == WORLDLIGHT_TYPE_FOLLOWS)
      {
        const float* d = light->localDirection;
        for (int j = 0; j < 3; ++j)
          light->direction[j] = m[j] * d[0] + m[3 + j] * d[1] + m[6 + j] * d[2];
      }
      worldlight_UpdateSectors(light);
    }
  }
}

// Offers the mesh renderer the lights of every sector the object touches, going from each sector's
// link to the membership record and from there to the light that owns it.
void worldob_AddSectorLights(WorldOb* ob)
{
  for (void* n = list_First(&ob->membership.links); n != nullptr;
       n = list_Next(&ob->membership.links, n))
  {
    Sector* s = static_cast<TwsLink*>(n)->sector.get();
    List* lights = &s->cache->lists[SECTOR_LIST_LIGHTS];
    for (void* k = list_First(lights); k != nullptr; k = list_Next(lights, k))
    {
      auto* light = static_cast<WorldLight*>(static_cast<TwsLink*>(k)->record->owner.get());
      // An object's own lights skip it unless flagged to light their owner; a light that is
      // switched off is skipped for every object.
      if ((light->owner.get() == ob && (light->flags & WORLDLIGHT_LIGHTS_OWNER) == 0) ||
          (light->flags & WORLDLIGHT_OFF))
        continue;
      mesh3d_AddDynamicLight(light);
    }
  }
}

// Sets up the light for one object for as long as this value lives. The window is read before any
// light is added, so the destructor can put it back and drop the lights added here.
WorldObLighting::WorldObLighting(WorldOb* ob) : window(mesh3d_GetLightWindow())
{
  mesh3d_SaveColorState(colour);
  worldob_AddSectorLights(ob);
  if (Sector* s = ob->membership.sector.get())
    sector_LightObject(s, 0, ob->membership.centre[0], ob->membership.centre[2]);
  else
  {
    // Without a sector there is no lighting to sample, so the object is drawn in plain white at
    // full alpha.
    mesh3d_SetColor(1, 1, 1, 1);
    mesh3d_SetAlpha(1);
  }
}

WorldObLighting::~WorldObLighting()
{
  mesh3d_RestoreColorState(colour);
  mesh3d_SetLightWindow(window);
}

void worldob_Draw(WorldOb* ob)
{
  // A hidden object with WOB_PLANE still goes on, because worldob_DrawPlaced has its surface plane
  // to set even when the mesh is not drawn.
  if ((ob->flags & WOB_INACTIVE) || ((ob->flags & WOB_HIDDEN) && !(ob->flags & WOB_PLANE)))
    return;
  const uint32_t frame = frame_GetCounter();
  // Draws an object once a frame, however often it is reached.
  if (ob->frameStamp == frame)
    return;
  ob->frameStamp = frame;
  // Must stay a named variable: its destructor restores the colour and light window after the
  // draw.
  WorldObLighting lit(ob);
  worldob_DrawPlaced(ob);
}

// Draws with the transform the caller has pushed. It neither tests the flags nor touches the frame
// stamp, so it can draw the same object again within a frame.
void worldob_DrawPrime(WorldOb* ob)
{
  WorldObLighting lit(ob);
  worldob_DrawMesh(ob);
}

void worldob_DrawMesh(WorldOb* ob)
{
  // A draw callback replaces the mesh draw entirely.
  if (ob->draw)
    Callback<WorldObDraw>(ob->draw)(ob);
  else if (ob->mesh)
    mesh3d_DrawLod(ob->mesh.get(), 15, 1, ob->flags & WOB_MESH_FLAG);
}

void worldob_DrawPlaced(WorldOb* ob)
{
  Xform placed, scale;
  orient_ToXform(&placed, &ob->orient);
  mstack_Push(&placed);
  // Counts the placement and the optional scale for the final pop; the camera turn is popped
  // separately, earlier.
  int pushed = 1;
  if (ob->scale != 1.0f)
  {
    mstack_Push(xform_UniformScale(&scale, ob->scale));
    ++pushed;
  }
  bool turned = false;
  if (ob->flags & WOB_FACES_CAMERA)
  {
    // Taken after the pushes, so it is relative to the object as placed. Height is ignored, which
    // keeps the object upright. For x 3 and z 4, l is 5, s 0.6 and c 0.8, and the matrix's last
    // row (0.6, 0, 0.8) turns the z axis that way.
    const float x = mstack_ViewTop->invTrans[0], z = mstack_ViewTop->invTrans[2];
    const float l = math_Sqrt(x * x + z * z);
    // Directly above or below there is no direction to face, and the division would fail; the
    // object keeps its own heading.
    if (l != 0.0f)
    {
      const float c = z / l, s = x / l;
      const float m[9] = {c, 0, -s, 0, 1, 0, s, 0, c};
      xform_Identity(&s_turn);
      std::memcpy(s_turn.mtx, m, sizeof(m));
      // The inverse of a rotation is its transpose.
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
          s_turn.invMtx[3 * i + j] = m[3 * j + i];
      s_turn.kind = XFORM_ROTATION;
      mstack_Push(&s_turn);
      turned = true;
    }
  }
  if (ob->flags & WOB_PLANE)
    mesh3d_SetSurfacePlane(ob->planePoint, ob->planeNormal, ob->planeData);
  if ((ob->flags & WOB_HIDDEN) == 0)
  {
    // Its level of detail is chosen with the placement pushed, as the draw chooses it.
    if (const auto* instance = static_cast<const R2Instance*>(ob->instance.get());
        instance != nullptr && instance->wave)
      wave_AnimateObject(static_cast<WaveRecord*>(instance->wave.get()), ob);
    worldob_DrawMesh(ob);
    // After the draw, which moves an animated part's emitters in the object's space.
    emitter_UpdatePositions(ob);
  }
  // Popped before the light sprites, which are placed by the object's own orientation and not by
  // the turn to the camera.
  if (turned)
    mstack_Pop();
  if ((ob->flags & WOB_NO_SPRITES) == 0 && ob->mesh)
    mesh3d_DrawLightSprites(ob->mesh.get());
  mstack_PopN(pushed);
}

void emitter_UpdatePositions(WorldOb* ob)
{
  const auto* instance = static_cast<const R2Instance*>(ob->instance.get());
  InstanceEmitters* list = instance != nullptr ? instance->emitters.get() : nullptr;
  if (list == nullptr || list->count == 0)
    return;
  for (uint32_t i = 0; i < list->count; ++i)
  {
    InstanceEmitter& e = list->records[i];
    orient_LocalToWorldScaled(e.world, e.local, &ob->orient, ob->scale);
  }
  sound_UpdateEmitters(list->records, list->count);
}

void worldob_CheckTripwires(WorldOb* ob, Sector* from, Sector* to)
{
  s_reporting = ob;
  world_CheckTripwires(from, to, ObjectTripwire);
}

// Answers the first match in attachment order, or null; ids are not checked for duplicates.
WorldLight* worldob_FindLight(WorldOb* ob, uint32_t id)
{
  for (void* l = list_First(&ob->lights); l != nullptr; l = list_Next(&ob->lights, l))
    if (static_cast<WorldLight*>(l)->id == id)
      return static_cast<WorldLight*>(l);
  return nullptr;
}

// The light must be on no other list: the same link serves the free list and the owner's list.
void worldob_AttachLight(WorldOb* ob, WorldLight* light)
{
  worldlight_Attach(light, ob);
  list_AddTail(&ob->lights, light);
}

static_assert(sizeof(LightDef) == MESH_LIGHT_DEF_BYTES);

// Makes one pooled light per definition of the mesh. When the pool runs out it answers 0 and keeps
// the lights already attached, which worldob_FreeLights later returns. World positions are not set
// here; worldob_UpdateAttachedLights works them out from the offsets.
int worldob_CreateLights(WorldOb* ob, const Mesh* mesh)
{
  // A refused mesh's light table may lie anywhere.
  if (mesh3d_IsRefused(mesh))
    return 1;
  const LightDef* defs = mesh->lights.get();
  for (uint32_t i = 0; i < mesh->lightCount; ++i)
  {
    WorldLight* light = worldlight_Alloc();
    if (light == nullptr)
    {
      debug_Print("Not enough memory for World Object lights.\n");
      return 0;
    }
    const LightDef& d = defs[i];
    worldlight_Attach(light, ob);
    worldlight_SetFromDef(light, d);
    if (light->flags & WORLDLIGHT_GLOW)
      ob->flags |= WOB_GLOWS;
    for (int k = 0; k < 3; ++k)
    {
      light->localOffset[k] = d.position[k];
      light->localDirection[k] = d.direction[k];
    }
    // Called once the offsets are in place but before the light joins the owner's list.
    if (worldlight_CreateHook)
      worldlight_CreateHook(light, &d);
    list_AddTail(&ob->lights, light);
  }
  return 1;
}

void worldob_FreeLights(WorldOb* ob)
{
  // Takes the head each time, as freeing a light reuses its link for the free list and a walk
  // could not go on from it.
  while (void* l = list_First(&ob->lights))
  {
    list_Remove(&ob->lights, l);
    worldlight_Free(static_cast<WorldLight*>(l));
  }
}

void worldob_SetTripwireHandler(WorldObTripwireHandler handler)
{
  s_handler = handler;
}

// Empties the active list without releasing the objects on it, and leaves the pool to
// worldob_InitList.
int worldob_ModuleInit()
{
  xform_Identity(&s_turn);
  xform_MirrorY(&s_mirror);
  s_handler = nullptr;
  list_Init(&worldob_Active, ACTIVE_LINK);
  return 1;
}
