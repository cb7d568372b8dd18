// worldcoll.cpp -- the world collision pass.
#include "boat/engine/worldcoll.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "boat/engine/flow.h"
#include "boat/engine/rbody.h"
#include "boat/engine/sector.h"
#include "boat/engine/sim.h"
#include "boat/engine/worldob.h"

// Finds and answers each frame's contacts, first object against object, then object against world.
// worldcoll_Update notes the starting position and velocity of the records taking part, PairSearch
// fills a fixed array of pairs, Responses hands them to the game's callback, and WorldPass tests
// objects with bodies against the world. frameMove links the phases: it holds the starting
// position until WorldPass turns it into the distance moved since. A record goes through Alloc,
// Setup and Activate in that order, because Setup clears everything, the list link included.
List worldcoll_Active;
uint32_t worldcoll_PairStamp;

namespace
{
WorldCollFilter s_filter;
WorldCollObjectResponse s_objects;
WorldCollWorldResponse s_world;
// The record under test in WorldPass. worldcoll_PointMotion is passed only a point, so it learns
// here whose motion to report.
WorldColl* s_current;
// This frame's pass keeps to the objects in view of the camera's sector: active-area mode with
// a camera record (none yet: nothing to tell the area by, so everything takes part).
bool s_areaLimited;
WorldCollPair s_pairs[WORLDCOLL_PAIRS_MAX];
uint32_t s_pairCount;

bool Usable(const WorldColl* rec, uint32_t mode)
{
  const WorldOb* ob = rec->owner.get();
  if ((ob->flags & 1) || (rec->flags & WORLDCOLL_OFF) || !(rec->flags & mode))
    return false;
  return !s_areaLimited || (ob->flags & WORLDOB_IN_VIEW);
}

// With a body the velocity depends on the point p; without one, the record's single velocity
// stands for all its points.
void VelocityAt(const WorldColl* rec, const float* p, float* out)
{
  if (const RigidBody* body = rec->owner->body.get())
    rbody_GetPointVelocity(out, body, p);
  else
    std::memcpy(out, rec->velocity, 3 * sizeof(float));
}

// Blanks both sides of the pairs from index from onward that name ob, so Responses passes over
// them. The entries stay in the array and in the count.
void Withdraw(uint32_t from, const WorldOb* ob)
{
  for (uint32_t k = from; k < s_pairCount; ++k)
    if (s_pairs[k].a.get() == ob || s_pairs[k].b.get() == ob)
      s_pairs[k].a = s_pairs[k].b = nullptr;
}

void MarkInView()
{
  // Old marks go first, or an object that left the camera's sectors would keep taking part.
  for (auto* rec = static_cast<WorldColl*>(list_First(&worldcoll_Active)); rec;
       rec = static_cast<WorldColl*>(list_Next(&worldcoll_Active, rec)))
    rec->owner->flags &= ~WORLDOB_IN_VIEW;
  const uint32_t* camera = camera_Current;
  const uint32_t count = camera[25];
  const uint32_t* sectors = console::ee::HostPtr<uint32_t>(camera[24]);
  for (uint32_t i = 0; i < count; ++i)
  {
    Sector* s = sector_ListEntry(sectors[i]);
    if (!s || !s->cache)
      continue;
    List* objects = &s->cache->objects;
    for (auto* l = static_cast<TwsLink*>(list_First(objects)); l;
         l = static_cast<TwsLink*>(list_Next(objects, l)))
      static_cast<WorldOb*>(l->record->owner.get())->flags |= WORLDOB_IN_VIEW;
  }
}

// Walks each usable record's sectors for partners. pairFrame marks records that have had their
// turn as a, so A-B is not found again as B-A. pairStamp marks partners already met in this turn:
// if A and B share two sectors, the second meeting finds A's stamp on B and skips it.
void PairSearch(uint32_t frame)
{
  for (auto* a = static_cast<WorldColl*>(list_First(&worldcoll_Active)); a;
       a = static_cast<WorldColl*>(list_Next(&worldcoll_Active, a)))
  {
    if (!Usable(a, WORLDCOLL_OBJECTS))
      continue;
    const uint32_t stamp = ++worldcoll_PairStamp;
    a->pairFrame = frame;
    WorldOb* obA = a->owner.get();
    for (auto* touch = static_cast<TwsLink*>(list_First(&obA->tws.links)); touch;
         touch = static_cast<TwsLink*>(list_Next(&obA->tws.links, touch)))
    {
      List* objects = &touch->sector->cache->objects;
      for (auto* l = static_cast<TwsLink*>(list_First(objects)); l;
           l = static_cast<TwsLink*>(list_Next(objects, l)))
      {
        WorldOb* obB = static_cast<WorldOb*>(l->record->owner.get());
        WorldColl* b = obB->coll.get();
        if (!b || b == a || b->pairFrame == frame || b->pairStamp == stamp ||
            !Usable(b, WORLDCOLL_OBJECTS))
          continue;
        // Stamped before the filter and distance tests, so a rejected partner is not tested again
        // through another shared sector.
        b->pairStamp = stamp;
        if (!s_filter(a, b))
          continue;
        const float dx = obA->tws.x - obB->tws.x, dz = obA->tws.z - obB->tws.z;
        const float rr = obA->tws.radius + obB->tws.radius;
        // A cheap circle test in x and z, done before any spheres are transformed. Radii 3 and 2
        // at distance 5 give 25 < 25, so merely touching does not count.
        if (!(dx * dx + dz * dz < rr * rr))
          continue;
        if (a->spheresFrame != frame)
          worldcoll_UpdateSpheres(a);
        if (b->spheresFrame != frame)
          worldcoll_UpdateSpheres(b);
        WorldCollPair p;
        if (!worldcoll_SpheresOverlap(a, b, p.point, p.normal, p.halfPush))
          continue;
        // A full array drops only the new pair; those already stored still get their responses.
        if (s_pairCount == WORLDCOLL_PAIRS_MAX)
        {
          std::printf("worldcoll: Maximum collisions per frame exceded!\n");
          continue;
        }
        p.a = obA;
        p.b = obB;
        s_pairs[s_pairCount++] = p;
      }
    }
  }
}

void Responses()
{
  for (uint32_t k = 0; k < s_pairCount; ++k)
  {
    WorldCollPair& p = s_pairs[k];
    if (!p.a || !p.b)
      continue;
    // Both pointers are taken before the callback because Withdraw blanks p in place; obB can then
    // still be removed after obA.
    WorldOb* obA = p.a.get();
    WorldOb* obB = p.b.get();
    WorldColl* a = obA->coll.get();
    WorldColl* b = obB->coll.get();
    // An earlier response in this loop may have detached a record or changed its modes, so the
    // checks made in PairSearch are repeated.
    if (!a || !b || !Usable(a, WORLDCOLL_OBJECTS) || !Usable(b, WORLDCOLL_OBJECTS))
    {
      Withdraw(k, obA);
      continue;
    }
    const int r = s_objects(a, b, p.point, p.normal, p.halfPush);
    if (r & 1)
    {
      worldob_Remove(obA);
      Withdraw(k, obA);
    }
    if (r & 2)
    {
      worldob_Remove(obB);
      Withdraw(k, obB);
    }
  }
  for (uint32_t k = 0; k < s_pairCount; ++k)
  {
    const WorldCollPair& p = s_pairs[k];
    if (!p.a || !p.b)
      continue;
    for (WorldOb* ob : {p.a.get(), p.b.get()})
    {
      const WorldColl* rec = ob->coll.get();
      // frameMove is still the starting position here, so this picks out objects the responses
      // moved. Height is ignored, as in the x and z test of PairSearch.
      if (rec && (ob->orient.pos[0] != rec->frameMove[0] || ob->orient.pos[2] != rec->frameMove[2]))
        worldob_UpdateBounds(ob, 0);
    }
  }
}

void WorldPass(uint32_t frame)
{
  auto* rec = static_cast<WorldColl*>(list_First(&worldcoll_Active));
  while (rec)
  {
    // Fetched before the test because the response may remove the object and unlink its record.
    auto* next = static_cast<WorldColl*>(list_Next(&worldcoll_Active, rec));
    WorldOb* ob = rec->owner.get();
    RigidBody* body = ob->body.get();
    if (body && Usable(rec, WORLDCOLL_WORLD))
    {
      for (int i = 0; i < 3; ++i)
        rec->frameMove[i] = ob->orient.pos[i] - rec->frameMove[i];
      s_current = rec;
      // World spheres are used only if they were brought up to date this frame, which PairSearch
      // does just for pairs that pass its circle test. Otherwise the local spheres go in, with 0
      // as the flag.
      const bool fresh = rec->spheresFrame == frame && rec->worldSpheres;
      if (coll_ObjectVsWorld(ob, body->LinearVelocity_WS,
                             fresh ? rec->worldSpheres.get() : rec->localSpheres.get(),
                             fresh ? 1 : 0, worldcoll_PointMotion))
      {
        rec->frameState |= 1;
        float push[3];
        int surface;
        if (const CollPoly* poly = coll_BestHit.poly.get())
        {
          for (int i = 0; i < 3; ++i)
            push[i] = -coll_BestHit.depth * poly->normal[i];
          surface = poly->surface;
        }
        else
        {
          std::memcpy(push, coll_BestHit.push, sizeof(push));
          surface = coll_BestHit.surface;
        }
        if (push[0] != 0.0f || push[1] != 0.0f || push[2] != 0.0f)
        {
          const float x = ob->orient.pos[0], z = ob->orient.pos[2];
          // The response gets a copy, so its argument does not change if the shared coll_BestHit
          // is written again meanwhile.
          const CollHit hit = coll_BestHit;
          const int r = s_world(rec, &hit, push, surface);
          if (r & 3)
            worldob_Remove(ob);
          else if (ob->orient.pos[0] != x || ob->orient.pos[2] != z)
            worldob_UpdateBounds(ob, 0);
        }
      }
      s_current = nullptr;
    }
    rec = next;
  }
}
} // namespace

// With the callbacks null, worldcoll_Update only keeps positions and velocities until
// worldcoll_Init supplies them.
int worldcoll_InitList()
{
  worldcoll_Reset();
  s_filter = nullptr;
  s_objects = nullptr;
  s_world = nullptr;
  return 1;
}

// Leaves the callbacks in place. The stamp restarts at 1 and is raised before use, so it differs
// from the 0 of a newly set up record.
void worldcoll_Reset()
{
  list_Init(&worldcoll_Active, offsetof(WorldColl, link));
  s_current = nullptr;
  worldcoll_PairStamp = 1;
  s_pairCount = 0;
}

void worldcoll_Init(WorldCollFilter filter, WorldCollObjectResponse objects,
                    WorldCollWorldResponse world, const uint8_t* surfaces, uint32_t size)
{
  s_filter = filter;
  s_objects = objects;
  s_world = world;
  coll_SetSurfaceTable(surfaces, size);
}

WorldColl* worldcoll_Alloc()
{
  if (levelheap_BytesFree() < sizeof(WorldColl))
  {
    std::printf("worldcoll_Alloc(): Out of memory.\n");
    return nullptr;
  }
  return static_cast<WorldColl*>(levelheap_Alloc(sizeof(WorldColl), 1));
}

void worldcoll_Setup(WorldColl* rec, WorldOb* owner, CollSphereList* spheres, uint32_t flags,
                     GameColl* game)
{
  std::memset(static_cast<void*>(rec), 0, sizeof(*rec));
  rec->owner = owner;
  rec->localSpheres = spheres;
  rec->flags = flags;
  rec->game = game;
  // Any frame but the current one will do: a record made in mid-frame must not look as if its
  // spheres were ready or its turn in PairSearch were over.
  rec->spheresFrame = rec->pairFrame = gameloop_FrameCounter - 1;
  const uint32_t count = spheres ? spheres->count : 0;
  // The list header and its spheres share one block, 16 bytes a sphere, so 3 spheres add 48. The
  // sum is 64-bit so that a huge count cannot wrap round and pass the check.
  const uint64_t bytes = sizeof(CollSphereList) + uint64_t(count) * 16;
  if (bytes > levelheap_BytesFree())
  {
    std::printf("worldcoll_Setup(): Out of memory for %u world spheres; the object does not "
                "collide.\n",
                count);
    rec->flags |= WORLDCOLL_OFF;
    return;
  }
  auto* world = static_cast<CollSphereList*>(levelheap_Alloc(static_cast<uint32_t>(bytes), 1));
  world->count = count;
  world->spheres = reinterpret_cast<float*>(world + 1);
  std::memset(static_cast<void*>(world + 1), 0, count * 16);
  rec->worldSpheres = world;
}

void worldcoll_Activate(WorldColl* rec)
{
  rec->owner->coll = rec;
  list_AddTail(&worldcoll_Active, rec);
}

void worldcoll_Free(WorldColl* rec)
{
  rec->owner->coll = nullptr;
  // A lone list member has neither neighbour, so the head is compared too. A record that was set
  // up but never activated fails all three tests and is not unlinked.
  if (rec->link.previous || rec->link.next || worldcoll_Active.head.get() == &rec->link)
    list_Remove(&worldcoll_Active, rec);
  if (s_current == rec)
    s_current = nullptr;
}

// A zero argument leaves that mode as it was rather than clearing it. WORLDCOLL_OFF is lifted
// whenever either mode ends up set.
void worldcoll_SetModes(WorldColl* rec, int world, int objects)
{
  if (!rec)
    return;
  if (world)
    rec->flags |= WORLDCOLL_WORLD;
  if (objects)
    rec->flags |= WORLDCOLL_OBJECTS;
  if (rec->flags & (WORLDCOLL_WORLD | WORLDCOLL_OBJECTS))
    rec->flags &= ~WORLDCOLL_OFF;
}

void worldcoll_ClearModes(WorldColl* rec, int world, int objects)
{
  if (!rec)
    return;
  if (world)
    rec->flags &= ~WORLDCOLL_WORLD;
  if (objects)
    rec->flags &= ~WORLDCOLL_OBJECTS;
  if (!(rec->flags & (WORLDCOLL_WORLD | WORLDCOLL_OBJECTS)))
    rec->flags |= WORLDCOLL_OFF;
}

void worldcoll_UpdateSpheres(WorldColl* rec)
{
  // Stamped even when a sphere list is null, so PairSearch does not call again this frame.
  rec->spheresFrame = gameloop_FrameCounter;
  CollSphereList* world = rec->worldSpheres.get();
  const CollSphereList* local = rec->localSpheres.get();
  if (!world || !local)
    return;
  const WorldOb* ob = rec->owner.get();
  for (uint32_t i = 0; i < world->count; ++i)
  {
    const float* s = local->spheres.get() + 4 * i;
    float* w = world->spheres.get() + 4 * i;
    if (ob->scale == 1.0f)
    {
      orient_LocalToWorld(w + 1, s + 1, &ob->orient);
      w[0] = s[0];
    }
    else
    {
      orient_LocalToWorldScaled(w + 1, s + 1, &ob->orient, ob->scale);
      // Each sphere is four floats, radius then centre, and both follow the object's scale: radius
      // 2 at scale 0.5 becomes 1.
      w[0] = s[0] * ob->scale;
    }
  }
}

// Picks one contact out of all sphere pairs. The normal points from b to a, so halfPush is a's
// share of the separation. When no sphere pair qualifies, 0 is returned with the outputs
// unwritten.
int worldcoll_SpheresOverlap(WorldColl* a, WorldColl* b, float* point, float* normal,
                             float* halfPush)
{
  const CollSphereList* sa = a->worldSpheres.get();
  const CollSphereList* sb = b->worldSpheres.get();
  if (!sa || !sb)
    return 0;
  const bool flat = (a->flags | b->flags) & WORLDCOLL_FLAT;
  bool found = false;
  float bestOverlap = 0.0f, bestD[3] = {}, bestR = 0.0f, bestRB = 0.0f;
  const float* bestCB = nullptr;
  for (uint32_t j = 0; j < sb->count; ++j)
  {
    const float* cb = sb->spheres.get() + 4 * j;
    float vb[3];
    VelocityAt(b, cb + 1, vb);
    for (uint32_t i = 0; i < sa->count; ++i)
    {
      const float* ca = sa->spheres.get() + 4 * i;
      // A flat flag on either record drops the height difference, which also keeps the normal and
      // push horizontal.
      float d[3] = {ca[1] - cb[1], flat ? 0.0f : ca[2] - cb[2], ca[3] - cb[3]};
      const float r = ca[0] + cb[0];
      const float d2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
      if (!(d2 < r * r))
        continue;
      float va[3];
      VelocityAt(a, ca + 1, va);
      // d runs from b to a. With d = (2, 0, 0), a moving at (1, 0, 0) and b at rest, the sum is -2
      // and the pair is skipped; equal velocities give 0 and still count.
      if (d[0] * (vb[0] - va[0]) + d[1] * (vb[1] - va[1]) + d[2] * (vb[2] - va[2]) < 0.0f)
        continue; // moving apart
      // Ranks by squares, not by depth: radii summing to 10 at distance 9 score 19, while a sum of
      // 2 at distance 1 scores 3, though both are 1 deep.
      const float overlap = r * r - d2;
      if (!found || overlap > bestOverlap)
      {
        found = true;
        bestOverlap = overlap;
        std::memcpy(bestD, d, sizeof(d));
        bestR = r;
        bestRB = cb[0];
        bestCB = cb + 1;
      }
    }
  }
  if (!found)
    return 0;
  const float dist = std::sqrt(bestD[0] * bestD[0] + bestD[1] * bestD[1] + bestD[2] * bestD[2]);
  // Coincident centres give no direction to push in, so no contact is reported.
  if (!(dist > 0.0f))
    return 0;
  const float h = (bestR - dist) * 0.5f;
  for (int i = 0; i < 3; ++i)
  {
    normal[i] = bestD[i] / dist;
    // The point lies midway through the overlap. With b of radius 2 at x = 0 and a of radius 1 at
    // x = 2.5, h is 0.25 and the point is at x = 1.75, between the surfaces at 1.5 and 2.
    point[i] = bestCB[i] + normal[i] * (bestRB - h);
    halfPush[i] = normal[i] * h;
  }
  return halfPush[0] != 0.0f || halfPush[1] != 0.0f || halfPush[2] != 0.0f;
}

void worldcoll_PointMotion(float* out, const float* p)
{
  out[0] = out[1] = out[2] = 0.0f;
  if (!s_current)
    return;
  if (const RigidBody* body = s_current->owner->body.get())
    rbody_GetPointVelocity(out, body, p);
  // Gives a distance for the frame, not a speed: velocity 10 over 0.02 plus a shift of 0.05 makes
  // 0.25.
  for (int i = 0; i < 3; ++i)
    out[i] = out[i] * gameloop_FrameTime + s_current->frameMove[i];
}

void worldcoll_Update()
{
  const uint32_t frame = gameloop_FrameCounter;
  s_pairCount = 0;
  s_areaLimited = race_ActiveAreaMode && camera_Current;
  if (s_areaLimited)
    MarkInView();
  for (auto* rec = static_cast<WorldColl*>(list_First(&worldcoll_Active)); rec;
       rec = static_cast<WorldColl*>(list_Next(&worldcoll_Active, rec)))
  {
    WorldOb* ob = rec->owner.get();
    if (s_areaLimited && !(ob->flags & WORLDOB_IN_VIEW))
      continue;
    rec->frameState &= ~1u;
    std::memcpy(rec->frameMove, ob->orient.pos, sizeof(rec->frameMove));
    if (const RigidBody* body = ob->body.get())
      std::memcpy(rec->velocity, body->LinearVelocity_WS, sizeof(rec->velocity));
    else if (rec->hasPrev)
      for (int i = 0; i < 3; ++i)
        rec->velocity[i] = (ob->orient.pos[i] - rec->prevPos[i]) * gameloop_FrameRate;
    else
      std::memset(rec->velocity, 0, sizeof(rec->velocity));
    std::memcpy(rec->prevPos, ob->orient.pos, sizeof(rec->prevPos));
    rec->hasPrev = 1;
  }
  if (s_filter && s_objects)
  {
    PairSearch(frame);
    Responses();
  }
  if (s_world)
    WorldPass(frame);
}

// The array is reused by the next worldcoll_Update. Entries withdrawn during the responses are
// still counted, with both objects null, so callers must check for that.
const WorldCollPair* worldcoll_Pairs(uint32_t* count)
{
  *count = s_pairCount;
  return s_pairs;
}
