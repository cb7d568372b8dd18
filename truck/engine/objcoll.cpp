// objcoll.cpp -- object collision spheres and records, and the per-frame pass (see objcoll.h).
#include "truck/engine/objcoll.h"

#include <cmath>
#include <cstring>

#include "truck/engine/blockpool.h"
#include "truck/engine/flow.h"
#include "truck/engine/gfx.h"
#include "truck/engine/level.h"
#include "truck/engine/math.h"
#include "truck/engine/orient.h"
#include "truck/engine/rbody.h"
#include "truck/engine/render_calls.h"
#include "truck/engine/sector.h"
#include "truck/engine/syscoll.h"
#include "truck/engine/tws.h"
#include "truck/engine/worldob.h"

// Finds where objects modelled as sets of spheres touch one another, static spheres and world
// polygons, and passes the contacts to the hooks in syscoll_Hooks. objcoll_Update drives it in a
// fixed order: velocities from the movement since the last pass, object pairs, world tests, then
// the positions for the next pass. World-space spheres are made on first need in level-heap memory
// taken after a mark, so their pointers are good only until the pass releases that mark. A record
// is allocated, tied to its object by objcoll_Setup and then put on this list by objcoll_Activate,
// in that order.
List objcoll_Active;

namespace
{
// Null between objcoll_ModuleInit and objcoll_InitList; objcoll_Alloc then takes even pool
// requests from the level heap.
BlockPool* s_records = nullptr;
// Number of the current A's turn in Pairs. A cleared record holds pairPass 0, which cannot match
// since the first turn already counts up to 2.
uint32_t s_pass = 1;
// The record whose world test is running. StepAt is called back with no record argument and reads
// it from here, so it must be set before WorldPolygons runs.
ObjColl* s_underTest = nullptr;

constexpr uint32_t ACTIVE_LINK = offsetof(ObjColl, activeLink);
static_assert(ACTIVE_LINK == 72);

// Nothing checks Fn against the stored function: the caller must name the very type that was
// passed to Address or documented on the field.
template <typename Fn> Fn Callback(const Ptr32<void>& p)
{
  return reinterpret_cast<Fn>(p.get());
}

template <typename Fn> Ptr32<void> Address(Fn fn)
{
  return Ptr32<void>(reinterpret_cast<void*>(fn));
}

float Dot(const float* a, const float* b)
{
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// tickRate counts sixtieths of a second per pass: 2 gives 30 passes a second. A rate of 0 is
// answered as 60 to avoid dividing by zero.
float TicksPerSecond()
{
  return gameloop_Clock.tickRate != 0 ? 60.0f / static_cast<float>(gameloop_Clock.tickRate) : 60.0f;
}

// At tickRate 2 this is 1/30, the inverse of TicksPerSecond; at 0 the step is zero.
float SecondsPerTick()
{
  return static_cast<float>(gameloop_Clock.tickRate) / 60.0f;
}

bool Enabled(const ObjColl* r)
{
  return !(r->flags & OBJCOLL_DISABLED);
}

// A null object counts as inactive. Pairs and the world tests use the object without a null check
// of their own and rely on this answer.
bool ObjectActive(const ObjColl* r)
{
  const WorldOb* ob = r->object.get();
  return ob != nullptr && !(ob->flags & WOB_INACTIVE);
}

// This pass's world spheres, made once; false when the level heap has no room.
bool WorldSpheres(ObjColl* r)
{
  // Spheres made earlier in the pass are reused as they are, also after a handler has pushed the
  // object.
  if (r->world)
    return true;
  const CollSphereSet* local = r->local.get();
  const uint32_t count = local != nullptr ? local->count : 0;
  auto* world = static_cast<CollSphere*>(level_Alloc(count * sizeof(CollSphere)));
  // An empty set may get a null block without that being a failure; the record then simply has no
  // spheres to test.
  if (world == nullptr && count != 0)
    return false;
  r->world = world;
  if (r->transform)
    Callback<ObjCollTransform>(r->transform)(r->object.get(), local, world);
  r->transformFrame = frame_GetCounter();
  return true;
}

// The body's position, else the end of the last pass; before a first pass has ended there is
// none, and the object's position stands in (a direction from the origin means nothing).
const float* Position(const ObjColl* r)
{
  const WorldOb* ob = r->object.get();
  if (ob != nullptr && ob->body)
    return ob->body->OrientRef->pos;
  if (!r->previousValid && ob != nullptr)
    return ob->orient.pos;
  return r->previous;
}

// The per-sphere scoring of the pair and static-sphere tests: over B's spheres (outer) and A's
// (inner) along the unit direction d, the pair with the greatest positive score.
struct Best
{
  // Starting at 0 admits only positive scores, and a stays -1 until a pair is accepted, which is
  // how the callers tell a miss.
  float score = 0.0f;
  int a = -1, b = -1;
  // Sum of the radii and squared distance of the winning pair, kept so that Contact can work out
  // the overlap.
  float s = 0.0f, q = 0.0f;
};

// Along d, which points from B to A, p tells how far A's sphere lies on its own side. Radii 1 and
// 1 with A's centre 1.5 along d give p = 1.5, q = 2.25 and score 4 - 2.25 = 1.75. With A's centre
// at -0.5, already past B's, p = -0.5, q = 0 and the score is 2.5 * 2.5 = 6.25, so the deeper pair
// wins.
void Score(Best& best, int ia, const CollSphere& a, int ib, const CollSphere& b, const float* d,
           bool flat)
{
  float delta[3];
  for (int k = 0; k < 3; ++k)
    delta[k] = a.centre[k] - b.centre[k];
  if (flat)
    delta[1] = 0.0f;
  float p = Dot(delta, d);
  const float s = a.radius + b.radius;
  if (!(p < s))
    return;
  float q;
  // Once the centres have passed each other, the part along d is taken out and only the sideways
  // distance counts. A sphere that went deep through the other is thus still a hit.
  if (p < 0.0f)
  {
    float r[3];
    for (int k = 0; k < 3; ++k)
      r[k] = delta[k] - p * d[k];
    q = Dot(r, r);
  }
  else
  {
    q = Dot(delta, delta);
    p = 0.0f;
  }
  if (!(q < s * s))
    return;
  const float pen = p != 0.0f ? (s - p) * (s - p) : s * s;
  const float score = pen - q;
  if (score > best.score)
    best = {score, ia, ib, s, q};
}

void Direction(float* d, const float* a, const float* b, bool flat)
{
  for (int k = 0; k < 3; ++k)
    d[k] = a[k] - b[k];
  if (flat)
    d[1] = 0.0f;
  const float l2 = Dot(d, d);
  // Coincident points have no direction; a fixed unit vector keeps the later projection and push
  // well defined.
  if (l2 == 0.0f)
  {
    d[0] = d[1] = 0.0f;
    d[2] = -1.0f;
    return;
  }
  const float l = math_Sqrt(l2);
  for (int k = 0; k < 3; ++k)
    d[k] /= l;
}

void Contact(const Best& best, const CollSphere& b, const float* d, float* point, float* push)
{
  const float overlap = 0.5f * (best.s - math_Sqrt(best.q));
  for (int k = 0; k < 3; ++k)
  {
    point[k] = b.centre[k] + d[k] * (b.radius - overlap);
    push[k] = d[k] * overlap;
  }
}

// The velocity of a point of the record under world test, as the step the query sweeps.
void StepAt(float* out, const float* centre, uint32_t)
{
  const ObjColl* r = s_underTest;
  const WorldOb* ob = r->object.get();
  if (ob != nullptr && ob->body)
  {
    rbody_GetPointVelocity(out, ob->body.get(), centre);
    // This factor and the one below cancel for a non-zero tickRate (30 and 1/30 at rate 2), so a
    // body's point velocity serves directly as the step. The record's own velocity is per second
    // and needs only the second factor.
    for (int k = 0; k < 3; ++k)
      out[k] *= TicksPerSecond();
  }
  else
    std::memcpy(out, r->velocity, 12);
  for (int k = 0; k < 3; ++k)
    out[k] *= SecondsPerTick();
}

// Moves the object by push, as its body's position word.
void Displace(WorldOb* ob, const float* push)
{
  for (int k = 0; k < 3; ++k)
    ob->orient.pos[k] += push[k];
  worldob_UpdateBounds(ob, 0);
}

ObjColl* RecordOf(const WorldOb* ob)
{
  return static_cast<ObjColl*>(ob->collision.get());
}

// A's tests against the static spheres of a sector; true when its object was removed.
bool StaticSpheres(ObjColl* a, Sector* sector)
{
  const uint8_t* world = sector_Track != nullptr ? sector_Track + TRACK_WORLD : nullptr;
  if (world == nullptr || sector->sphereCount == 0)
    return false;
  uint32_t tableAt;
  // The track data holds the sphere table as a 32-bit address at a byte offset; it is copied out
  // and turned into a host pointer before use.
  std::memcpy(&tableAt, world + WORLD_SPHERES, 4);
  const auto* table = console::ee::HostPtr<const float>(tableAt);
  const uint16_t* index = sector->spheres.get();
  WorldOb* ob = a->object.get();
  const TwsRecord& bound = ob->membership;
  const CollSphereSet* local = a->local.get();
  for (uint32_t i = 0; i < sector->sphereCount; ++i)
  {
    // Four floats a sphere: centre x, y, z, then radius.
    const float* s = table + 4 * index[i];
    float dc[3];
    for (int k = 0; k < 3; ++k)
      dc[k] = bound.centre[k] - s[k];
    // Rejects by the object's single bounding sphere before its own spheres are scored one by one.
    const float reach = bound.radius + s[3];
    if (!(Dot(dc, dc) < reach * reach))
      continue;
    float d[3];
    Direction(d, Position(a), s, false);
    // Wrapped as a one-sphere B, the table entry can go through the same Score and Contact as an
    // object pair.
    CollSphere fixed{0, 0, s[3], {s[0], s[1], s[2]}};
    Best best;
    for (uint32_t j = 0; local != nullptr && j < local->count; ++j)
      Score(best, static_cast<int>(j), a->world.get()[j], 0, fixed, d, false);
    if (best.a < 0)
      continue;
    CollHit hit{};
    float push[3];
    Contact(best, fixed, d, hit.point, push);
    std::memcpy(hit.push, push, 12);
    // The tag is one byte, so it names A's sphere correctly for indexes up to 255.
    hit.tag = static_cast<uint8_t>(best.a);
    if (push[0] == 0.0f && push[1] == 0.0f && push[2] == 0.0f)
      continue;
    // Our static spheres carry no surface: 0.
    a->hits |= OBJCOLL_HIT_WORLD;
    if (syscoll_Hooks.worldHit(a, &hit, push, d, 0) & 3)
    {
      // After the removal neither the object nor its record may be touched; the true result makes
      // objcoll_Update skip the remaining sectors and the polygon test.
      worldob_Remove(ob);
      return true;
    }
  }
  return false;
}

// A against the world's polygons; true when its object was removed.
bool WorldPolygons(ObjColl* a)
{
  WorldOb* ob = a->object.get();
  const CollSphereSet* local = a->local.get();
  // The count is shortened from the end, so spheres flagged COLL_SPHERE_NO_WORLD must stand last
  // in the set: of 6 spheres with 2 excluded, the first 4 are tested.
  CollSphereSet set{(local != nullptr ? local->count : 0) - a->excluded, a->world};
  if (local == nullptr || local->count <= a->excluded)
    return false;
  float motion[3];
  for (int k = 0; k < 3; ++k)
    motion[k] = a->velocity[k] * SecondsPerTick();
  worldcoll_ClearHits();
  if (!worldcoll_CollideObject(ob, motion, &set, 1, StepAt) || worldcoll_Nearest == nullptr)
    return false;
  a->hits |= OBJCOLL_HIT_WORLD;
  const CollHit& hit = *worldcoll_Nearest;
  const CollPolygon* polygon = hit.polygon.get();
  float push[3], normal[3];
  if (polygon != nullptr)
  {
    std::memcpy(normal, polygon->n, 12);
    // Without a crossing the push runs along the polygon normal by the negated penetration: -0.2
    // moves the object 0.2 along n. A crossing contact brings its own push.
    if (hit.crossing == 0)
      for (int k = 0; k < 3; ++k)
        push[k] = polygon->n[k] * -hit.penetration;
    else
      std::memcpy(push, hit.push, 12);
  }
  else
  {
    std::memcpy(push, hit.push, 12);
    const float origin[3] = {0, 0, 0};
    Direction(normal, push, origin, false);
  }
  const uint32_t surface = polygon != nullptr ? polygon->cls : hit.cls;
  if (push[0] == 0.0f && push[1] == 0.0f && push[2] == 0.0f)
    return false;
  if (syscoll_Hooks.worldHit(a, &hit, push, normal, surface) & 3)
  {
    worldob_Remove(ob);
    return true;
  }
  return false;
}

// A's pairs through the sectors its object touches.
void Pairs(ObjColl* a, ObjColl** nextA)
{
  // An object can be filed in several of A's sectors. The fresh number, stamped into B's pairPass,
  // lets A try it once in this turn.
  ++s_pass;
  const uint32_t frame = frame_GetCounter();
  // Marks A's turn as taken. Later records skip it as their B, so a pair met on A's turn is not
  // tried again the other way round.
  a->firstFrame = frame;
  WorldOb* obA = a->object.get();
  List* links = &obA->membership.links;
  for (void* l = list_First(links); l != nullptr;)
  {
    // Fetched before the inner walk, because handlers may change the lists; the filed objects are
    // walked the same way.
    void* nextLink = list_Next(links, l);
    Sector* sector = static_cast<TwsLink*>(l)->sector.get();
    List* filed = &sector->cache->lists[SECTOR_LIST_OBJECTS];
    for (void* m = list_First(filed); m != nullptr;)
    {
      void* nextFiled = list_Next(filed, m);
      auto* obB = static_cast<WorldOb*>(static_cast<TwsLink*>(m)->record->owner.get());
      m = nextFiled;
      if (obB == nullptr || (obB->flags & WOB_INACTIVE))
        continue;
      ObjColl* b = RecordOf(obB);
      if (b == nullptr || !Enabled(b) || b == a || b->firstFrame == frame ||
          b->pairPass == s_pass || !(b->flags & OBJCOLL_OBJECTS))
        continue;
      b->pairPass = s_pass;
      if (!syscoll_Hooks.pairFilter(a, b))
        continue;
      const TwsRecord& ra = obA->membership;
      const TwsRecord& rb = obB->membership;
      // A coarse test in x and z alone; differences in height are left to the sphere test.
      const float dx = ra.centre[0] - rb.centre[0], dz = ra.centre[2] - rb.centre[2];
      const float reach = ra.radius + rb.radius;
      if (!(dx * dx + dz * dz < reach * reach))
        continue;
      // Spheres are built only for pairs that passed the bounds. When the level heap is full the
      // pair is skipped for this pass.
      if (!WorldSpheres(a) || !WorldSpheres(b))
        continue;
      float point[3], normal[3], push[3];
      if (!objcoll_TestSpheres(a, b, point, normal, push))
        continue;
      a->hits |= OBJCOLL_HIT_OBJECT;
      b->hits |= OBJCOLL_HIT_OBJECT;
      const int result = syscoll_Hooks.pairHit(a, b, point, normal, push);
      // Removing B takes its links out of every sector list: the next link fetched is another
      // object's.
      if (result & 2)
      {
        // The caller has already fetched A's successor. If that is B, it must move on while B is
        // still linked, or the caller's walk would continue from a removed record.
        if (*nextA == b)
          *nextA = static_cast<ObjColl*>(list_Next(&objcoll_Active, b));
        worldob_Remove(obB);
      }
      if (result & 1)
      {
        worldob_Remove(obA);
        // A's sector links went with its object, so neither walk can go on. With result 3, B has
        // been removed first.
        return;
      }
    }
    l = nextLink;
  }
}
} // namespace

int objcoll_InitList()
{
  list_Init(&objcoll_Active, ACTIVE_LINK);
  s_underTest = nullptr;
  s_pass = 1;
  s_records = blockpool_Create(sizeof(ObjColl), OBJCOLL_POOL, 1);
  return 1;
}

// An exhausted pool answers null and does not fall back to the level heap. OBJCOLL_POOLED records
// the origin, so that objcoll_Free returns only pool blocks to the pool; reused blocks are cleared
// first.
ObjColl* objcoll_Alloc(int fromPool)
{
  ObjColl* r;
  if (fromPool && s_records != nullptr)
  {
    r = static_cast<ObjColl*>(blockpool_Alloc(s_records));
    if (r == nullptr)
      return nullptr;
    *r = ObjColl{};
    r->flags = OBJCOLL_POOLED;
    return r;
  }
  return static_cast<ObjColl*>(level_AllocClearChecked(sizeof(ObjColl)));
}

void objcoll_Free(ObjColl* rec)
{
  if (rec == nullptr)
    return;
  // The record must leave the active list before its block goes back to the pool, or the list
  // would run through reused memory. Level-heap records are unlinked here and nothing more.
  if (rec->flags & OBJCOLL_ACTIVE)
  {
    list_Remove(&objcoll_Active, rec);
    rec->flags &= ~OBJCOLL_ACTIVE;
  }
  if ((rec->flags & OBJCOLL_POOLED) && s_records != nullptr)
    blockpool_Free(s_records, rec);
}

// The record must not be on the list already, as no check is made for a second link.
void objcoll_Activate(ObjColl* rec)
{
  list_AddTail(&objcoll_Active, rec);
  rec->flags |= OBJCOLL_ACTIVE;
}

void objcoll_Setup(ObjColl* rec, WorldOb* ob, CollSphereSet* spheres, ObjCollTransform transform,
                   uint32_t flags, SysColl* sphereRecord)
{
  rec->object = ob;
  ob->collision = rec;
  rec->transform = Address(transform != nullptr ? transform : objcoll_DefaultTransform);
  rec->sphereRecord = sphereRecord;
  rec->local = spheres;
  // Replaces every flag except OBJCOLL_POOLED, including OBJCOLL_ACTIVE. Setup must therefore come
  // before objcoll_Activate; on a listed record it would make objcoll_Free leave the link in
  // place.
  rec->flags = flags | (rec->flags & OBJCOLL_POOLED);
  rec->hits = 0;
  std::memset(rec->previous, 0, sizeof(rec->previous));
  std::memset(rec->velocity, 0, sizeof(rec->velocity));
  rec->previousValid = 0;
  rec->excluded = 0;
  for (uint32_t i = 0; spheres != nullptr && i < spheres->count; ++i)
    if (spheres->spheres.get()[i].flags & COLL_SPHERE_NO_WORLD)
      ++rec->excluded;
  rec->world = nullptr;
  rec->transformFrame = frame_GetCounter() - 1;
  // Last frame's number, so that a record set up in the middle of a frame does not look as if it
  // had taken its turn.
  rec->firstFrame = frame_GetCounter() - 1;
  uint32_t word = 0;
  if (ob->mesh)
    std::memcpy(&word, static_cast<const uint8_t*>(ob->mesh.get()) + 0xc4, 4);
  // OBJCOLL_BIT4 survives only for a mesh whose word at byte 0xc4 is non-zero; no mesh counts as
  // zero.
  if (word == 0)
    rec->flags &= ~OBJCOLL_BIT4;
}

void objcoll_Release(void* record)
{
  auto* rec = static_cast<ObjColl*>(record);
  if (rec->sphereRecord)
    syscoll_Free(rec->sphereRecord.get());
  else
    objcoll_Free(rec);
}

void objcoll_RemoveAll()
{
  // Takes the head again each round, since releasing a record normally unlinks it and a saved
  // successor could be gone too.
  while (auto* rec = static_cast<ObjColl*>(list_First(&objcoll_Active)))
  {
    // Cleared only if the object still refers to this record, so a newer record on the same object
    // is kept.
    if (WorldOb* ob = rec->object.get(); ob != nullptr && ob->collision.get() == rec)
      ob->collision = nullptr;
    objcoll_Release(rec);
    // A record that would not leave the list (a release that kept it) must not stop the walk.
    if (list_First(&objcoll_Active) == rec)
      list_Remove(&objcoll_Active, rec);
  }
}

// Unlike objcoll_InitList this makes no pool, so that call must follow before records can come
// from one.
int objcoll_ModuleInit()
{
  list_Init(&objcoll_Active, ACTIVE_LINK);
  s_records = nullptr;
  s_underTest = nullptr;
  s_pass = 1;
  return 1;
}

void objcoll_DefaultTransform(WorldOb* ob, const CollSphereSet* local, CollSphere* world)
{
  const float scale = ob->scale;
  for (uint32_t i = 0; local != nullptr && i < local->count; ++i)
  {
    CollSphere& l = local->spheres.get()[i];
    CollSphere& w = world[i];
    if (scale != 1.0f)
      orient_LocalToWorldScaled(w.centre, l.centre, &ob->orient, scale);
    else
      orient_LocalToWorld(w.centre, l.centre, &ob->orient);
    w.radius = scale != 1.0f ? l.radius * scale : l.radius;
    // Hit marks on the local spheres last until the next transform, which clears them here. The
    // world copy takes its flags afterwards and so starts unmarked.
    l.flags &= static_cast<uint16_t>(~COLL_SPHERE_HIT);
    w.flags = l.flags;
    w.index = l.index;
  }
}

// Both records need their world spheres made first. On a hit, normal points from B to A and push
// is A's half of the separation; on false the three outputs are left unwritten.
bool objcoll_TestSpheres(ObjColl* a, ObjColl* b, float* point, float* normal, float* push)
{
  // One flat record is enough to flatten the test for both: y is ignored and spheres meet like
  // circles.
  const bool flat = ((a->flags | b->flags) & OBJCOLL_FLAT) != 0;
  float d[3];
  Direction(d, Position(a), Position(b), flat);
  const CollSphereSet* la = a->local.get();
  const CollSphereSet* lb = b->local.get();
  if (la == nullptr || lb == nullptr)
    return false;
  CollSphere* wa = a->world.get();
  CollSphere* wb = b->world.get();
  Best best;
  for (uint32_t j = 0; j < lb->count; ++j)
    for (uint32_t i = 0; i < la->count; ++i)
      Score(best, static_cast<int>(i), wa[i], static_cast<int>(j), wb[j], d, flat);
  if (best.a < 0)
    return false;
  Contact(best, wb[best.b], d, point, push);
  std::memcpy(normal, d, 12);
  wa[best.a].flags |= COLL_SPHERE_HIT;
  wb[best.b].flags |= COLL_SPHERE_HIT;
  // Marked on the local set as well, because the world copies vanish at the end of the pass.
  la->spheres.get()[best.a].flags |= COLL_SPHERE_HIT;
  lb->spheres.get()[best.b].flags |= COLL_SPHERE_HIT;
  return true;
}

int objcoll_DefaultPairFilter(ObjColl* a, ObjColl* b)
{
  SysColl* sa = a->sphereRecord.get();
  SysColl* sb = b->sphereRecord.get();
  if (sa == nullptr || sb == nullptr)
    return 0;
  // The two levels must add up to at least 6: 3 and 3 pass, 3 and 2 do not.
  if (!(sa->descriptor.level + sb->descriptor.level > 5))
    return 0;
  if (sa->filter && !Callback<ObjCollFilter>(sa->filter)(sa, sb))
    return 0;
  if (sb->filter && !Callback<ObjCollFilter>(sb->filter)(sb, sa))
    return 0;
  return 1;
}

int objcoll_DefaultPairHit(ObjColl* a, ObjColl* b, const float* point, const float* normal,
                           const float* push)
{
  SysColl* sa = a->sphereRecord.get();
  SysColl* sb = b->sphereRecord.get();
  // The sphere records are used without a null check here; the default pair filter has turned away
  // records lacking one, and a replacement filter must do the same. A's -1 also keeps B's callback
  // from running.
  if (sa->collide && Callback<ObjCollCollide>(sa->collide)(a, b, point, normal, push,
                                                           sa->descriptor.collideArg) == -1)
    return 0;
  // B's callback sees the contact from its own side, so both vectors are reversed.
  const float nn[3] = {-normal[0], -normal[1], -normal[2]};
  const float np[3] = {-push[0], -push[1], -push[2]};
  if (sb->collide &&
      Callback<ObjCollCollide>(sb->collide)(b, a, point, nn, np, sb->descriptor.collideArg) == -1)
    return 0;
  const uint32_t ca = sa->descriptor.pairClass, cb = sb->descriptor.pairClass;
  // A handler registered for the two classes replaces the default response below, and its result
  // decides about removal.
  if (ObjCollPairHit handler = syscoll_PairHandler(ca, cb))
    return handler(a, b, point, normal, push);
  WorldOb* obA = a->object.get();
  WorldOb* obB = b->object.get();
  obA->flags &= ~WOB_AT_REST;
  obB->flags &= ~WOB_AT_REST;
  // Impulses need a body on both sides, but the objects are pushed apart either way.
  if (obA->body && obB->body)
    rbody_CollideTwoWay(obA->body.get(), obB->body.get(), point, normal, 1, 1.0f,
                        sa->descriptor.response, sb->descriptor.response);
  Displace(obA, push);
  Displace(obB, np);
  return 0;
}

int objcoll_DefaultWorldHit(ObjColl* a, const CollHit* hit, const float* push, const float* normal,
                            uint32_t surface)
{
  SysColl* sa = a->sphereRecord.get();
  // The callback gets null for the other object and the surface in place of the descriptor's
  // collideArg.
  if (sa != nullptr && sa->collide &&
      Callback<ObjCollCollide>(sa->collide)(a, nullptr, hit->point, normal, push, surface) == -1)
    return 0;
  WorldOb* ob = a->object.get();
  if (ob->body && sa != nullptr)
    rbody_CollideStatic(ob->body.get(), hit->point, normal, 1, 0, sa->descriptor.restitution,
                        sa->descriptor.friction);
  Displace(ob, push);
  return 0;
}

void objcoll_Update()
{
  // Everything taken from the level heap during the pass is given back at once by the release at
  // the end.
  void* mark = level_GetMark();
  sound_SpawnPriority = 2;
  worldcoll_SetOneHitPerPolygon(1);
  worldcoll_SetCrossingContacts(1);
  worldcoll_SetClassFilter(nullptr, 0);
  for (void* n = list_First(&objcoll_Active); n != nullptr; n = list_Next(&objcoll_Active, n))
  {
    auto* r = static_cast<ObjColl*>(n);
    // The flag is not cleared again in this pass or later ones; objcoll_Setup, given flags without
    // it, brings the record back.
    if (!r->sphereRecord)
      r->flags |= OBJCOLL_DISABLED;
    if (!Enabled(r))
      continue;
    // Hits stay readable between passes and are reset here.
    r->hits = 0;
    r->world = nullptr;
    const WorldOb* ob = r->object.get();
    if (r->previousValid && ob != nullptr)
      for (int k = 0; k < 3; ++k)
        r->velocity[k] = (ob->orient.pos[k] - r->previous[k]) * TicksPerSecond();
    else
      std::memset(r->velocity, 0, sizeof(r->velocity));
  }
  if (syscoll_Hooks.pairFilter != nullptr && syscoll_Hooks.pairHit != nullptr)
  {
    auto* a = static_cast<ObjColl*>(list_First(&objcoll_Active));
    while (a != nullptr)
    {
      // Pairs may remove A or this successor; it is passed by address so that Pairs can advance
      // it.
      auto* next = static_cast<ObjColl*>(list_Next(&objcoll_Active, a));
      if (Enabled(a) && (a->flags & OBJCOLL_OBJECTS) && ObjectActive(a))
        Pairs(a, &next);
      a = next;
    }
  }
  if (syscoll_Hooks.worldHit != nullptr)
  {
    auto* a = static_cast<ObjColl*>(list_First(&objcoll_Active));
    while (a != nullptr)
    {
      auto* next = static_cast<ObjColl*>(list_Next(&objcoll_Active, a));
      if (Enabled(a) && (a->flags & OBJCOLL_WORLD) && ObjectActive(a))
      {
        s_underTest = a;
        if (WorldSpheres(a))
        {
          WorldOb* ob = a->object.get();
          bool removed = false;
          List* links = &ob->membership.links;
          for (void* l = list_First(links); l != nullptr && !removed;)
          {
            void* nextLink = list_Next(links, l);
            removed = StaticSpheres(a, static_cast<TwsLink*>(l)->sector.get());
            l = nextLink;
          }
          // Polygons come last, and only while the object still exists.
          if (!removed)
            WorldPolygons(a);
        }
      }
      a = next;
    }
    s_underTest = nullptr;
  }
  for (void* n = list_First(&objcoll_Active); n != nullptr; n = list_Next(&objcoll_Active, n))
  {
    auto* r = static_cast<ObjColl*>(n);
    if (const WorldOb* ob = r->object.get())
    {
      // Stored after the pushes, so the next pass's velocity does not include this pass's
      // corrections.
      std::memcpy(r->previous, ob->orient.pos, 12);
      r->previousValid = 1;
    }
    // The world spheres go with the mark.
    r->world = nullptr;
  }
  level_Release(mark);
  worldcoll_SetCrossingContacts(0);
  worldcoll_SetOneHitPerPolygon(0);
  sound_ResetSpawnDefaults();
}
