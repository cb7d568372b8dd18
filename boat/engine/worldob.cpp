// worldob.cpp -- world objects: set-up, the active list, bounds and sector membership, the
// per-frame update with its removals, and attached lights.
#include "boat/engine/worldob.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "boat/engine/flow.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/mstack.h"
#include "boat/engine/orient.h"
#include "boat/engine/rbody.h"
#include "boat/engine/sector.h"
#include "boat/engine/sim.h"
#include "boat/engine/tripwire.h"
#include "boat/engine/worldcoll.h"
#include "boat/engine/worldlight.h"
#include "boat/engine/xform.h"

// Carries world objects from set-up through update and drawing to removal. worldob_Add lists an
// object, files it in sectors and makes its lights; worldob_UpdateAll then moves the listed
// objects and takes out those that sank or left the track. Visible drawing does not walk the
// active list: it visits the objects filed in the camera sector's visible sectors, so bounds must
// be up to date before a draw. An object can be filed in several sectors, and its pass stamp keeps
// it from being drawn twice.
List worldob_Active;
uint32_t worldob_PassCounter;

namespace
{
WorldOb* s_crosser;

// An object alone on the list has no neighbours, so the head comparison is what finds it.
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
  // Tells worldob_UpdateAll that a callback removed the object. worldob_Add does not clear the
  // flag, so an object goes through worldob_Init before it is added again.
  ob->flags |= WORLDOB_REMOVED;
}

// Weighted sum of the object's three axes: v = (0, 0, 1) gives rot[6..8]. Position and scale stay
// out, because a direction must neither shift nor grow.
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
  // Set behind the counter so that the equality test in Wanted does not take a new object for one
  // already drawn. At counter 0 the unsigned subtraction wraps to 0xFFFFFFFE, which works as well.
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

// Without a mesh the sphere is left unset; the caller has to fill it before worldob_Add, whose
// bounds update reads it.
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

// The result has two meanings: with a mesh, 1 or 0 for whether its lights could be made; without
// one, the number of sectors touched. A 0 does not undo the add, and the object stays listed.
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
  // Starts again from the head each time, since Remove has just unlinked the object it was given.
  while (auto* ob = static_cast<WorldOb*>(list_First(&worldob_Active)))
    Remove(ob);
}

int worldob_UpdateBounds(WorldOb* ob, int force)
{
  float c[3];
  orient_LocalToWorldScaled(c, ob->sphere, &ob->orient, ob->scale);
  // Sector filing is flat, so the centre's height is dropped. The radius follows the scale: local
  // radius 3 at scale 2 gives 6.
  ob->tws.x = c[0];
  ob->tws.z = c[2];
  ob->tws.radius = ob->scale * ob->sphere[3];
  // Read before the update replaces it; the crossing test below needs both the sector left and the
  // one entered.
  Sector* old = ob->tws.sector.get();
  if (force)
    tws_ForceUpdate(&ob->tws);
  else
    tws_Update(&ob->tws);
  if (ob->flags & WORLDOB_TRIPWIRES)
  {
    // The callback receives just an id, so the crossing object travels in s_crosser. Saving the
    // outer value keeps it right if a tripwire's handler moves another object and so re-enters
    // this function.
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
    // Fetched before the callback and the removal tests, either of which can unlink ob.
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
          // Floating comes before integration, and the bounds after it, so that the removal tests
          // below see the sector of the new position.
          if ((ob->flags & WORLDOB_FLOATS) && ob->rig)
            float_UpdateRig(ob);
          rbody_Integrate(ob->body.get(), steps);
          worldob_UpdateBounds(ob, 0);
        }
        // Water must stand 20 units above the top of the bounding sphere before the object goes:
        // at height 5 with radius 3, the surface has to reach 28.
        const float top = ob->orient.pos[1] + ob->tws.radius + 20.0f;
        // Inside a sector, an object flagged to sink is tested against that sector's water.
        // Outside the sectors the last known sector's water decides, and an object that has no
        // last sector goes at once, unless WORLDOB_KEEP_OFF_TRACK holds it.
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

// Places lights from the owners' present orientation, so a call made before the frame's
// worldob_UpdateAll leaves them where the objects were.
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
      // Only a spot light has its direction turned with the owner. The others keep the one they
      // have.
      if (l->light.type == LIGHT_SPOT)
        Rotate(l->light.direction, &ob->orient, l->local + 3);
      worldlight_UpdateSectors(l);
    }
  }
}

// When the pool runs dry the lights made so far stay attached and working, and the result is 0.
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
    // The local placement is kept apart from the light's world position, so each frame's placement
    // starts from the template's values and rounding errors do not pile up.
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
  // Unlinked before it is freed, because worldlight_Free puts the same link on the free list.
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

// ---- drawing ------------------------------------------------------------------------------------

namespace
{
// Shared by the draws: worldob_InitDraw fills the fixed entries, and each draw rewrites just the
// few that vary, so nothing else may alter them.
Xform s_turn;
Xform s_waterMirror;

// One entry of the sorted pass's array: the object (0 once drawn) and its depth.
struct SortEntry
{
  console::ee::Ptr32<WorldOb> ob;
  float depth;
};
static_assert(sizeof(SortEntry) == 8);

// Valid only during a sorted pass of worldob_DrawVisible. Outside it the room is 0, so
// worldob_QueueSorted refuses the object.
SortEntry* s_sort;
uint32_t s_sortCount, s_sortRoom, s_sortLeftOut;

// The filter shared by the drawing and the queueing: true when the object is drawn this pass.
bool Wanted(const WorldOb* ob, int ordinary, int flagged)
{
  const uint32_t f = ob->flags;
  if (ob->drawStamp == worldob_CurrentPass() || (f & WORLDOB_FROZEN))
    return false;
  if (!(f & WORLDOB_SORTED_PASS) && !ordinary)
    return false;
  if ((f & WORLDOB_SORTED_PASS) && !flagged)
    return false;
  // A hidden object that samples light still passes, since worldob_DrawTransformed works out its
  // lit colour even though it draws no mesh.
  return !((f & WORLDOB_HIDDEN) && !(f & WORLDOB_SAMPLE_LIGHT));
}

// An object filed in several visible sectors is visited once for each, so the visitor has to
// filter repeats by the draw stamp.
template <typename Visit> void ForEachListed(Sector* camera, Visit visit)
{
  const uint32_t* list = camera->visible.get();
  const uint32_t n = list ? camera->visibleCount : 0;
  for (uint32_t i = 0; i < n; ++i)
  {
    const SectorCache* c = sector_ListEntry(list[i])->cache.get();
    if (!c)
      continue;
    for (auto* l = static_cast<const TwsLink*>(list_First(&c->objects)); l;
         l = static_cast<const TwsLink*>(list_Next(&c->objects, l)))
    {
      const TwsRecord* r = l->record.get();
      if (r && r->owner)
        visit(static_cast<WorldOb*>(r->owner.get()));
    }
  }
}

// Colour and lights of the object's place (the drawing's steps 2 and 3).
void LightForPlace(WorldOb* ob)
{
  if (game_TrackNumber != 11)
    worldob_AddSectorLights(ob);
  // Outside the sectors the colour is set to white, or the object would inherit whatever colour
  // was current.
  if (Sector* s = ob->tws.sector.get())
    sector_LightObject(s, game_TrackNumber == 11, ob->tws.x, ob->tws.z);
  else
    mesh3d_SetColor(1.0f, 1.0f, 1.0f, 1.0f);
}

void DrawMeshOrCallback(WorldOb* ob)
{
  if (ob->draw)
    ob->draw.get()(ob);
  else if (ob->mesh)
    mesh3d_DrawObjectLODs(static_cast<Mesh3dObject*>(ob->mesh.get()), 15, 1);
}
} // namespace

uint32_t worldob_CurrentPass()
{
  return gameloop_PauseFlags[0] || gameloop_PauseFlags[1] ? gameloop_PauseCounter
                                                          : gameloop_DrawCounter;
}

int worldob_InitDraw()
{
  xform_Identity(&s_turn);
  s_turn.kind = XFORM_ROTATION;
  xform_MirrorY(&s_waterMirror);
  // xform_MirrorY marks its result as a rotation; worldob_DrawLit adds a translation, so the kind
  // has to be the general one.
  s_waterMirror.kind = XFORM_GENERAL;
  s_sort = nullptr;
  s_sortCount = s_sortRoom = 0;
  return 1;
}

void worldob_Draw(WorldOb* ob, int ordinary, int flagged)
{
  if (!Wanted(ob, ordinary, flagged))
    return;
  ob->drawStamp = worldob_PassCounter = worldob_CurrentPass();
  worldob_DrawLit(ob);
}

int worldob_QueueSorted(WorldOb* ob, int ordinary, int flagged)
{
  if (!Wanted(ob, ordinary, flagged))
    return 1;
  if (s_sortCount >= s_sortRoom)
  {
    // Counts visits, not objects: a refused object stays unstamped and is met again in its other
    // sectors. Staying unstamped also lets the unsorted sweep draw it later.
    ++s_sortLeftOut;
    return 0;
  }
  ob->drawStamp = worldob_PassCounter = worldob_CurrentPass();
  const Xform* v = &mstack_View[0]; // the current view
  const float* p = ob->orient.pos;
  s_sort[s_sortCount].ob = ob;
  // The third view coordinate of the object's position. worldob_DrawVisible takes the largest
  // value as the farthest.
  s_sort[s_sortCount].depth = v->trans[2] + v->mtx[2] * p[0] + v->mtx[5] * p[1] + v->mtx[8] * p[2];
  ++s_sortCount;
  return 1;
}

void worldob_DrawVisible(Sector* camera, int ordinary, int flagged, int sorted)
{
  if (!camera)
    return;
  if (!sorted)
  {
    ForEachListed(camera, [&](WorldOb* ob) { worldob_Draw(ob, ordinary, flagged); });
    return;
  }
  // Borrows the free level heap for the length of the pass: 4096 free bytes give room for 512
  // entries. Draw callbacks run before it is handed back, so they must not count on level-heap
  // space.
  void* mark = levelheap_GetEnd(1);
  s_sortRoom = levelheap_BytesFree() / sizeof(SortEntry);
  s_sort = static_cast<SortEntry*>(levelheap_Alloc(s_sortRoom * sizeof(SortEntry), 1));
  s_sortCount = 0;
  s_sortLeftOut = 0;
  ForEachListed(camera, [&](WorldOb* ob) { worldob_QueueSorted(ob, ordinary, flagged); });
  // Each round scans for the greatest depth left and empties that slot: depths 5, 12, 9 are drawn
  // as 12, 9, 5, and of equal depths the first queued goes first. The time grows with the square
  // of the count.
  for (uint32_t left = s_sortCount; left; --left)
  {
    uint32_t best = 0;
    bool found = false;
    for (uint32_t i = 0; i < s_sortCount; ++i)
      if (s_sort[i].ob && (!found || s_sort[i].depth > s_sort[best].depth))
      {
        best = i;
        found = true;
      }
    WorldOb* ob = s_sort[best].ob.get();
    s_sort[best].ob = nullptr;
    worldob_DrawLit(ob);
  }
  levelheap_SetEnd(mark, 1);
  s_sort = nullptr;
  s_sortCount = s_sortRoom = 0;
  if (s_sortLeftOut)
  {
    // What the free level heap could not hold is drawn after the sorted ones, unsorted.
    std::printf("WARNING: %u objects of the sorted pass do not fit the level heap; drawn "
                "unsorted.\n",
                s_sortLeftOut);
    ForEachListed(camera, [&](WorldOb* ob) { worldob_Draw(ob, ordinary, flagged); });
  }
}

void worldob_DrawLit(WorldOb* ob)
{
  uint32_t color[9];
  // LightForPlace changes the colour and adds lights, so both states are saved here and restored
  // at the end; otherwise one object's lights would carry over to the next.
  mesh3d_SaveColorState(color);
  const uint32_t range = mesh3d_GetLightRange();
  LightForPlace(ob);
  worldob_DrawTransformed(ob);
  Sector* s = ob->tws.sector.get();
  if (!(ob->flags & WORLDOB_HIDDEN) && (ob->flags & WORLDOB_MIRRORED) && s)
  {
    const float h = sector_GetSurfaceHeight(s, ob->tws.x, ob->tws.z);
    // Mirrors height y to 2h - y: with water at 3, a point at 5 lands at 1. A mirror undoes
    // itself, so the inverse takes the same offset.
    s_waterMirror.trans[1] = s_waterMirror.invTrans[1] = 2.0f * h;
    const int depth = mstack_Depth;
    mstack_Push(&s_waterMirror);
    const bool flat = s->cache && s->cache->slope == 0.0f;
    if (flat)
      mesh3d_SetRipple(1, h);
    worldob_DrawTransformed(ob);
    if (flat)
      mesh3d_SetRipple(0, 0.0f);
    if (mstack_Depth > depth)
      mstack_PopN(mstack_Depth - depth);
  }
  mesh3d_SetLightRange(range);
  mesh3d_RestoreColorState(color);
}

void worldob_DrawTransformed(WorldOb* ob)
{
  // The number of pushes depends on scale and facing, so the stack is popped back to this depth
  // and not by a fixed count.
  const int depth = mstack_Depth;
  Xform xf;
  mstack_Push(orient_ToXform(&xf, &ob->orient));
  if (ob->scale != 1.0f)
    mstack_Push(xform_UniformScale(&xf, ob->scale));
  if (ob->flags & WORLDOB_FACE_CAMERA)
  {
    // The camera's place in the object's own space, read after the pushes above. For x = 3, z = 4
    // the length is 5, a = 0.8 and b = 0.6, and the local z axis turns to (0.6, 0, 0.8), towards
    // the camera. With the camera straight above or below, the length is 0 and no turn is made.
    const float x = mstack_ViewTop->invTrans[0], z = mstack_ViewTop->invTrans[2];
    const float len = std::sqrt(x * x + z * z);
    if (len != 0.0f)
    {
      const float a = z / len, b = x / len;
      s_turn.mtx[0] = a, s_turn.mtx[2] = -b, s_turn.mtx[6] = b, s_turn.mtx[8] = a;
      s_turn.invMtx[0] = a, s_turn.invMtx[2] = b, s_turn.invMtx[6] = -b, s_turn.invMtx[8] = a;
      mstack_Push(&s_turn);
    }
  }
  if (ob->flags & WORLDOB_SAMPLE_LIGHT)
    mesh3d_LightPoint(ob->samplePoint, ob->lightNormal, ob->litColor, 0);
  if (!(ob->flags & WORLDOB_HIDDEN))
  {
    const int32_t noPoints = worldob_NoPointLights;
    if (sector_AreaFlag)
      worldob_NoPointLights = 1;
    DrawMeshOrCallback(ob);
    worldob_NoPointLights = noPoints;
  }
  if (mstack_Depth > depth)
    mstack_PopN(mstack_Depth - depth);
}

// The object's links lead to the sectors it touches, and each sector's cache to the lights filed
// there. A light the object itself carries is passed over unless its template says it lights its
// owner.
void worldob_AddSectorLights(WorldOb* ob)
{
  for (auto* t = static_cast<const TwsLink*>(list_First(&ob->tws.links)); t;
       t = static_cast<const TwsLink*>(list_Next(&ob->tws.links, t)))
  {
    const Sector* s = t->sector.get();
    const SectorCache* c = s ? s->cache.get() : nullptr;
    if (!c)
      continue;
    for (auto* l = static_cast<const TwsLink*>(list_First(&c->lights)); l;
         l = static_cast<const TwsLink*>(list_Next(&c->lights, l)))
    {
      const TwsRecord* r = l->record.get();
      auto* w = r ? static_cast<WorldLight*>(r->owner.get()) : nullptr;
      if (!w)
        continue;
      if (w->owner.get() == ob && !(w->templateFlags & WORLDLIGHT_LIGHTS_OWNER))
        continue;
      if ((ob->flags & WORLDOB_DIRECTIONAL_ONLY) && w->light.type != LIGHT_DIRECTIONAL &&
          w->light.type != LIGHT_HIGHLIGHT)
        continue;
      mesh3d_AddLight(&w->light);
    }
  }
}

// Uses the same lighting as worldob_DrawLit but pushes no transform and makes no mirror image. A
// draw callback runs here too, in build-only mode.
void worldob_PrebuildOne(WorldOb* ob)
{
  uint32_t color[9];
  mesh3d_SaveColorState(color);
  const uint32_t range = mesh3d_GetLightRange();
  LightForPlace(ob);
  const uint32_t buildOnly = mesh3d_SetBuildOnly(1);
  DrawMeshOrCallback(ob);
  mesh3d_SetBuildOnly(buildOnly);
  mesh3d_SetLightRange(range);
  mesh3d_RestoreColorState(color);
}

void worldob_PrebuildAll()
{
  const uint32_t pass = worldob_PassCounter = worldob_CurrentPass();
  for (auto* ob = static_cast<WorldOb*>(list_First(&worldob_Active)); ob;
       ob = static_cast<WorldOb*>(list_Next(&worldob_Active, ob)))
  {
    // Stamped as if drawn, so worldob_DrawVisible passes these objects over until the pass counter
    // moves on.
    ob->drawStamp = pass;
    worldob_PrebuildOne(ob);
  }
}
