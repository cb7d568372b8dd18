// worldob.cpp -- world objects: set-up, the active list, bounds and sector membership, the
// per-frame update with its removals, and attached lights.
#include "boat/engine/worldob.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "boat/engine/flow.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/rbody.h"
#include "boat/engine/sector.h"
#include "boat/engine/sim.h"
#include "boat/engine/tripwire.h"
#include "boat/engine/worldcoll.h"
#include "boat/engine/worldlight.h"

List worldob_Active;
uint32_t worldob_PassCounter;

namespace
{
WorldOb* s_crosser;

bool OnActiveList(const WorldOb* ob)
{
  return ob->link.previous || ob->link.next || worldob_Active.head.get() == &ob->link;
}

// Takes the object out of the world; the caller has checked it is in.
void Remove(WorldOb* ob)
{
  waterspray_RemoveForObject(ob);
  if (ob->coll)
    worldcoll_Free(ob->coll.get());
  if (ob->sounds)
    audio_RemoveObjectSounds(ob->sounds.get());
  tws_Clear(&ob->tws);
  if (OnActiveList(ob))
    list_Remove(&worldob_Active, ob);
  if (ob->mesh)
    worldob_FreeLights(ob);
  ob->flags |= WORLDOB_REMOVED;
}

void Rotate(float* out, const Orient* o, const float* v)
{
  for (int j = 0; j < 3; ++j)
    out[j] = o->rot[j] * v[0] + o->rot[3 + j] * v[1] + o->rot[6 + j] * v[2];
}
} // namespace

void worldob_Init(WorldOb* ob)
{
  ob->flags = 0;
  ob->collisionId = 0;
  ob->obClass = ob->obSubtype = 0;
  ob->mesh = nullptr;
  ob->racer = nullptr;
  ob->body = nullptr;
  ob->coll = nullptr;
  ob->rig = nullptr;
  ob->sounds = nullptr;
  list_Init(&ob->lights, WORLDLIGHT_LINK_OFFSET);
  std::memset(ob->litColor, 0, sizeof(ob->litColor));
  std::memset(ob->samplePoint, 0, sizeof(ob->samplePoint));
  ob->lightNormal[0] = ob->lightNormal[2] = 0.0f;
  ob->lightNormal[1] = 1.0f;
  orient_Identity(&ob->orient);
  ob->scale = 1.0f;
  ob->drawStamp = worldob_PassCounter - 2;
  tws_Init(&ob->tws, ob, TWS_WORLDOB);
  ob->update = nullptr;
  ob->draw = nullptr;
}

void worldob_SetSphere(WorldOb* ob, const void* mesh)
{
  const MeshBounds& b = static_cast<const Mesh3dObject*>(mesh)->bounds;
  std::memcpy(ob->sphere, b.center, sizeof(b.center));
  ob->sphere[3] = b.radius;
}

void worldob_InitWithMesh(WorldOb* ob, void* mesh)
{
  worldob_Init(ob);
  ob->mesh = mesh;
  if (mesh)
    worldob_SetSphere(ob, mesh);
}

void worldob_InitList()
{
  list_Init(&worldob_Active, offsetof(WorldOb, link));
}

int worldob_Add(WorldOb* ob)
{
  list_AddTail(&worldob_Active, ob);
  const int n = worldob_UpdateBounds(ob, 1);
  if (attract_Instancing)
    ob->flags &= ~WORLDOB_SORTED_PASS;
  if (ob->mesh)
    return worldob_CreateLights(ob, ob->mesh.get());
  return n;
}

void worldob_Remove(WorldOb* ob)
{
  Remove(ob);
}

void worldob_RemoveAll()
{
  while (auto* ob = static_cast<WorldOb*>(list_First(&worldob_Active)))
    Remove(ob);
}

int worldob_UpdateBounds(WorldOb* ob, int force)
{
  float c[3];
  orient_LocalToWorldScaled(c, ob->sphere, &ob->orient, ob->scale);
  ob->tws.x = c[0];
  ob->tws.z = c[2];
  ob->tws.radius = ob->scale * ob->sphere[3];
  Sector* old = ob->tws.sector.get();
  if (force)
    tws_ForceUpdate(&ob->tws);
  else
    tws_Update(&ob->tws);
  if (ob->flags & WORLDOB_TRIPWIRES)
  {
    WorldOb* outer = s_crosser;
    s_crosser = ob;
    sector_CrossLinks(old, ob->tws.sector.get(), worldob_TripwireCallback);
    s_crosser = outer;
  }
  return static_cast<int>(ob->tws.links.count);
}

void worldob_TripwireCallback(uint32_t id, int forward)
{
  tripwire_Dispatch(s_crosser, id, forward);
}

void worldob_UpdateAll(uint32_t steps)
{
  auto* ob = static_cast<WorldOb*>(list_First(&worldob_Active));
  while (ob)
  {
    auto* next = static_cast<WorldOb*>(list_Next(&worldob_Active, ob));
    if (!(ob->flags & WORLDOB_FROZEN))
    {
      if (ob->update)
        ob->update.get()(ob);
      // A callback may have taken the object out of the world.
      if (!(ob->flags & WORLDOB_REMOVED) && OnActiveList(ob))
      {
        if (!(ob->flags & WORLDOB_NO_PHYSICS) && ob->body && !(ob->flags & WORLDOB_NO_INTEGRATE))
        {
          if ((ob->flags & WORLDOB_FLOATS) && ob->rig)
            float_UpdateRig(ob);
          rbody_Integrate(ob->body.get(), steps);
          worldob_UpdateBounds(ob, 0);
        }
        const float top = ob->orient.pos[1] + ob->tws.radius + 20.0f;
        if ((ob->flags & WORLDOB_SINKS) && ob->tws.sector &&
            water_GetHeight(ob->tws.sector.get(), ob->orient.pos[0], ob->orient.pos[2]) >= top)
          Remove(ob);
        else if (!(ob->flags & WORLDOB_KEEP_OFF_TRACK) && !ob->tws.sector &&
                 (!ob->tws.last ||
                  water_GetHeight(ob->tws.last.get(), ob->orient.pos[0], ob->orient.pos[2]) >= top))
          Remove(ob);
      }
    }
    ob = next;
  }
}

void worldob_UpdateAttachedLights()
{
  for (auto* ob = static_cast<WorldOb*>(list_First(&worldob_Active)); ob;
       ob = static_cast<WorldOb*>(list_Next(&worldob_Active, ob)))
  {
    if (ob->flags & WORLDOB_FROZEN)
      continue;
    for (auto* l = static_cast<WorldLight*>(list_First(&ob->lights)); l;
         l = static_cast<WorldLight*>(list_Next(&ob->lights, l)))
    {
      if (l->templateFlags & WORLDLIGHT_FOLLOW_POSITION)
        std::memcpy(l->light.position, ob->orient.pos, sizeof(l->light.position));
      else
        orient_LocalToWorldScaled(l->light.position, l->local, &ob->orient, ob->scale);
      if (l->light.type == LIGHT_SPOT)
        Rotate(l->light.direction, &ob->orient, l->local + 3);
      worldlight_UpdateSectors(l);
    }
  }
}

int worldob_CreateLights(WorldOb* ob, const void* mesh)
{
  const auto* m = static_cast<const Mesh3dObject*>(mesh);
  const uint32_t count = m->templateCount;
  const auto* templates = console::ee::HostPtr<const LightTemplate>(m->templates);
  for (uint32_t i = 0; i < count; ++i)
  {
    WorldLight* l = worldlight_Alloc();
    if (!l)
    {
      std::printf("Not enough memory for World Object lights.\n");
      return 0;
    }
    const LightTemplate* t = &templates[i];
    worldlight_Attach(l, ob);
    l->templateFlags = t->flags;
    light_InitFromTemplate(ob, &l->light, t);
    std::memcpy(l->local, t->position, sizeof(t->position));
    std::memcpy(l->local + 3, t->direction, sizeof(t->direction));
    if (t->flags & 0x4)
      l->light.flags |= LIGHT_NO_NORMAL;
    worldob_AddLight(ob, l);
  }
  return 1;
}

void worldob_AddLight(WorldOb* ob, WorldLight* l)
{
  list_AddTail(&ob->lights, l);
}

void worldob_FreeLights(WorldOb* ob)
{
  while (auto* l = static_cast<WorldLight*>(list_RemoveHead(&ob->lights)))
    worldlight_Free(l);
}

void worldob_EnableLights(WorldOb* ob, int on)
{
  for (auto* l = static_cast<WorldLight*>(list_First(&ob->lights)); l;
       l = static_cast<WorldLight*>(list_Next(&ob->lights, l)))
  {
    if (on)
      l->light.flags |= LIGHT_ENABLED;
    else
      l->light.flags &= ~LIGHT_ENABLED;
  }
}
