// sector.cpp -- track sectors: the set-up of a loaded track (checked before anything is built),
// the cache records, point and circle queries, heights and normals, connections and crossings,
// light merging and the sector-touch membership of records.
#include "boat/engine/sector.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "boat/engine/coll.h"
#include "boat/engine/flow.h"
#include "boat/engine/fog.h"
#include "boat/engine/gfx.h"
#include "boat/engine/light.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/mstack.h"
#include "boat/engine/particle.h"
#include "boat/engine/obsys.h"
#include "boat/engine/ps2mesh.h"
#include "boat/engine/sim.h"
#include "boat/engine/worldcoll.h"
#include "boat/engine/worldlight.h"
#include "boat/engine/worldob.h"
#include "boat/engine/xform.h"
#include "console/base/fuzz_mark.h"

using console::ee::AddrOf;
using console::ee::HostPtr;

// Checks a loaded track, builds one cache record per sector and answers the game's questions about
// position, height, connection and lighting from those records. sector_LoadCache must succeed
// before the queries are used, because they reach the geometry through each sector's cache
// pointer. Searches over the links share one stamp counter: raising it makes the marks left in the
// caches by earlier searches out of date without clearing them. sector_RenderWorld bakes the
// sectors once per load, then draws the camera sector's visible list in passes, saving and
// restoring the light range around the lights of each sector.
TrackRecord* sector_Track;
Sector* sector_Sectors;
uint32_t sector_Count;
SectorCache* sector_Caches;
void* sector_TerrainMesh;
int sector_Baked;
int32_t sector_PatchCode;

namespace
{
// Number of the current search. A sector counts as visited when its entered or tested mark equals
// this value.
uint32_t s_stamp;
float s_fade;
FogSettings s_scratchFog;
Xform s_mirror;
// Links of the last connection search, in travel order. The next search overwrites them.
const SectorLink* s_path[SECTOR_PATH_MAX];
uint32_t s_pathCount;
TripwireCallback s_callback;

SectorCache* CacheOf(const Sector* s)
{
  return s->cache.get();
}

FUZZ_NO_HOOKS void Corner(const SectorEdge* edge, float t, float* out)
{
  // Finds a point along an edge: with x 10, dx 4 and t 0.5 the result is x 12.
  out[0] = edge->x + edge->dx * t;
  out[1] = edge->z + edge->dz * t;
}

// Edge vectors and unit normals (E.z, -E.x) of a four-corner outline.
FUZZ_NO_HOOKS void Normals(const float* c, float* e, float* n)
{
  for (int i = 0; i < 4; ++i)
  {
    const int j = (i + 1) % 4;
    e[2 * i] = c[2 * j] - c[2 * i];
    e[2 * i + 1] = c[2 * j + 1] - c[2 * i + 1];
    // An edge vector of (0, 2) has length 2 and gives the normal (1, 0).
    const float len = std::sqrt(e[2 * i] * e[2 * i] + e[2 * i + 1] * e[2 * i + 1]);
    if (len > 0.0f)
    {
      n[2 * i] = e[2 * i + 1] / len;
      n[2 * i + 1] = -e[2 * i] / len;
    }
    else
    {
      // A zero-length edge has no direction, so it gets a fixed unit normal instead of a division
      // by zero.
      n[2 * i] = 0.0f;
      n[2 * i + 1] = 1.0f;
    }
  }
}

// ---- the track check ---------------------------------------------------------------------

struct Span
{
  uint32_t base;
  uint32_t size;
  // [addr, addr + bytes) inside the entry, 4-byte aligned relative to it.
  bool Holds(uint32_t addr, uint64_t bytes) const
  {
    // The sum is made in 64 bits so a huge count cannot wrap round. With base 0x1000 and size
    // 0x100, 16 bytes at 0x10F0 end exactly at the limit and pass, while 16 at 0x10F4 do not.
    return addr >= base && (addr - base) % 4 == 0 && uint64_t(addr - base) + bytes <= size;
  }
  // addr is record i of an array of count records of size bytes at array.
  bool HoldsHalves(uint32_t addr, uint64_t count) const
  {
    // The same test for an array of 16-bit items, which need only 2-byte alignment.
    return addr >= base && (addr - base) % 2 == 0 && uint64_t(addr - base) + 2 * count <= size;
  }
  static bool IsRecord(uint32_t addr, uint32_t array, uint32_t count, uint32_t size)
  {
    // The address must fall on a record boundary as well as inside the array. For three records of
    // 0x40 bytes at 0x1000, 0x1080 is record 2 and passes, 0x10C0 would be record 3 and fails, and
    // 0x1090 lies inside a record and fails.
    return addr >= array && (addr - array) % size == 0 && (addr - array) / size < count;
  }
};

bool Refuse(const char* what, uint32_t index)
{
  std::printf(">>> Track refused: %s %u does not name a record of the track.\n", what, index);
  return false;
}

bool CheckTrack(const TrackRecord* t, const Span& span)
{
  // Must come first, since the counts read below are themselves fields of the record.
  if (span.size < sizeof(TrackRecord))
  {
    std::printf(">>> Track refused: its record of %u bytes is shorter than %u.\n", span.size,
                static_cast<uint32_t>(sizeof(TrackRecord)));
    return false;
  }
  if (t->startCount > TRACK_STARTS_MAX)
  {
    std::printf(">>> Track refused: %u starts (at most %u).\n", t->startCount, TRACK_STARTS_MAX);
    return false;
  }
  // The three arrays are proved to fit before their elements are read, and the loops below then
  // check the addresses held in those elements.
  const uint32_t sectors = t->sectors.addr(), edges = t->edges.addr(), links = t->links.addr();
  if ((t->sectorCount && !span.Holds(sectors, uint64_t(t->sectorCount) * sizeof(Sector))) ||
      (t->edgeCount && !span.Holds(edges, uint64_t(t->edgeCount) * sizeof(SectorEdge))) ||
      (t->linkCount && !span.Holds(links, uint64_t(t->linkCount) * sizeof(SectorLink))))
  {
    std::printf(">>> Track refused: %u sectors, %u edges, %u links do not fit its record.\n",
                t->sectorCount, t->edgeCount, t->linkCount);
    return false;
  }
  for (uint32_t i = 0; i < t->edgeCount; ++i)
  {
    const SectorEdge& e = t->edges.get()[i];
    // Fog is optional, so only an edge that names one is checked.
    if (e.fog && !span.Holds(e.fog.addr(), sizeof(FogSettings)))
      return Refuse("the fog of edge", i);
  }
  for (uint32_t i = 0; i < t->linkCount; ++i)
  {
    const SectorLink& l = t->links.get()[i];
    if (!Span::IsRecord(l.a.addr(), sectors, t->sectorCount, sizeof(Sector)) ||
        !Span::IsRecord(l.b.addr(), sectors, t->sectorCount, sizeof(Sector)))
      return Refuse("a sector of link", i);
  }
  for (uint32_t i = 0; i < t->sectorCount; ++i)
  {
    const Sector& s = t->sectors.get()[i];
    // Both edges are required: BuildCache and Heights follow them without a null test.
    if (!Span::IsRecord(s.nearEdge.addr(), edges, t->edgeCount, sizeof(SectorEdge)) ||
        !Span::IsRecord(s.farEdge.addr(), edges, t->edgeCount, sizeof(SectorEdge)))
      return Refuse("an edge of sector", i);
    if (s.visibleCount && !span.Holds(s.visible.addr(), uint64_t(s.visibleCount) * 4))
      return Refuse("the visible list of sector", i);
    // Entries carry mark bits beside the sector address, so the marks are masked off before the
    // address is judged.
    for (uint32_t k = 0; k < s.visibleCount; ++k)
      if (!Span::IsRecord(s.visible.get()[k] & ~SECTOR_LIST_MARKS, sectors, t->sectorCount,
                          sizeof(Sector)))
        return Refuse("a visible-list entry of sector", i);
    const uint32_t counts[2] = {s.arriveCount, s.leaveCount};
    // Arriving and leaving lists have the same form, an array of 4-byte link addresses, so one
    // loop checks both.
    const uint32_t arrays[2] = {s.arrive.addr(), s.leave.addr()};
    for (int d = 0; d < 2; ++d)
    {
      if (counts[d] && !span.Holds(arrays[d], uint64_t(counts[d]) * 4))
        return Refuse("the link list of sector", i);
      for (uint32_t k = 0; k < counts[d]; ++k)
        if (!Span::IsRecord(HostPtr<uint32_t>(arrays[d])[k], links, t->linkCount,
                            sizeof(SectorLink)))
          return Refuse("a link of sector", i);
    }
    // The light address matters only when the count is not zero, which is also how DefOf and
    // SameLight read it.
    if (s.lightCount && !span.Holds(s.light.addr(), sizeof(SectorLightDef)))
      return Refuse("the light setting of sector", i);
  }
  return true;
}

// The collision polygons are checked apart: a track with broken ones keeps its sectors and
// loses its collision.
bool CheckCollision(const TrackRecord* t, const Span& span)
{
  if (!t->collPolyCount && !t->sectorPolys)
    return true;
  // Span tests alignment relative to the record's start, so the absolute address is checked here.
  if (t->collPolys.addr() % 4 != 0)
  {
    std::printf(">>> Track's collision polygons at 0x%08x are not 4-byte aligned: no collision "
                "with the track.\n",
                t->collPolys.addr());
    return false;
  }
  const char* broken = nullptr;
  // Sector lists name polygons by 16-bit index, which sets the limit of 0xFFFF. Vertices take 12
  // bytes each.
  if (t->collPolyCount > 0xFFFF ||
      !span.Holds(t->collPolys.addr(), uint64_t(t->collPolyCount) * sizeof(CollPoly)) ||
      !span.Holds(t->collVertices.addr(), uint64_t(t->collVertexCount) * 12))
    broken = "arrays";
  for (uint32_t i = 0; !broken && i < t->collPolyCount; ++i)
    for (uint16_t v : t->collPolys.get()[i].vert)
      if (v >= t->collVertexCount)
        broken = "vertex indices";
  if (!broken && t->sectorPolys)
  {
    if (!span.Holds(t->sectorPolys.addr(), uint64_t(t->sectorCount) * sizeof(SectorPolyList)))
      broken = "sector lists";
    for (uint32_t i = 0; !broken && i < t->sectorCount; ++i)
    {
      const SectorPolyList& l = t->sectorPolys.get()[i];
      if (l.count > 0xFFFF || (l.count && !span.HoldsHalves(l.polys.addr(), l.count)))
        broken = "sector lists";
      // The list's extent is checked first, and an earlier failure ends the loop through broken
      // before anything more is read.
      for (uint32_t k = 0; !broken && k < l.count; ++k)
        if (l.polys.get()[k] >= t->collPolyCount)
          broken = "sector lists";
    }
  }
  if (broken)
  {
    std::printf(">>> Track's collision polygon %s do not fit its record: no collision with the "
                "track.\n",
                broken);
    return false;
  }
  return true;
}

void BuildCache(uint32_t i, bool collision)
{
  Sector* s = &sector_Sectors[i];
  SectorCache* c = &sector_Caches[i];
  // Zeroed marks mean never visited, because a search raises the stamp above 0 before using it.
  std::memset(static_cast<void*>(c), 0, sizeof(*c));
  const SectorEdge* nearEdge = s->nearEdge.get();
  const SectorEdge* farEdge = s->farEdge.get();
  // Corners run round the sector as near, far, far, near. Side 1 therefore lies along the far edge
  // and side 3 along the near edge, which sector_GetFraction relies on.
  Corner(nearEdge, s->outer[0], &c->outer[0]);
  Corner(farEdge, s->outer[2], &c->outer[2]);
  Corner(farEdge, s->outer[3], &c->outer[4]);
  Corner(nearEdge, s->outer[1], &c->outer[6]);
  float outerE[8];
  Normals(c->outer, outerE, c->outerN);
  // The same order for the inner outline, the one used by the point and circle tests.
  Corner(nearEdge, s->outline[0], &c->c[0]);
  Corner(farEdge, s->outline[2], &c->c[2]);
  Corner(farEdge, s->outline[3], &c->c[4]);
  Corner(nearEdge, s->outline[1], &c->c[6]);
  Normals(c->c, c->e, c->n);
  float centre[2];
  // The circle is stored as centre x, centre z, radius, and gives sector_SphereTouches a quick way
  // to reject.
  gfx_EnclosingCircle2D(4, c->c, &c->circle[2], centre);
  c->circle[0] = centre[0];
  c->circle[1] = centre[1];
  list_Init(&c->objects, 0);
  list_Init(&c->lights, 0);
  list_Init(&c->waterfalls, 0);
  list_Init(&c->particles, 28);
  // Without usable collision data the polygon count stays 0 from the clearing above.
  if (collision && sector_Track->sectorPolys)
  {
    const SectorPolyList& l = sector_Track->sectorPolys.get()[i];
    c->polyCount = l.count;
    c->polys = l.polys;
  }
  // CacheOf works for this sector only from here on.
  s->cache = c;
}

void Heights(Sector* s)
{
  SectorCache* c = CacheOf(s);
  const SectorEdge* nearEdge = s->nearEdge.get();
  const SectorEdge* farEdge = s->farEdge.get();
  // A near edge marked flat takes the far height, which makes the whole sector level. Near 2 and
  // far 5 give base 2 and slope 3, or base 5 and slope 0 when flat.
  c->base = nearEdge->flat == 1 ? farEdge->height : nearEdge->height;
  c->farHeight = farEdge->height;
  c->slope = c->farHeight - c->base;
}

bool SameColor(const Sector* a, const Sector* b)
{
  // The match is exact. When it holds, sector_ApplyColor uses the first setting alone and ignores
  // the fraction.
  return a->colorSource == b->colorSource && a->colorIntensity == b->colorIntensity &&
         a->color[0] == b->color[0] && a->color[1] == b->color[1] && a->color[2] == b->color[2];
}

bool SameLight(const Sector* a, const Sector* b)
{
  // A zero count or a null address both mean no light, and two sectors without light count as the
  // same.
  const bool ha = a->lightCount && a->light, hb = b->lightCount && b->light;
  if (!ha && !hb)
    return true;
  if (!ha || !hb)
    return false;
  const SectorLightDef* x = a->light.get();
  const SectorLightDef* y = b->light.get();
  return x->colorSource == y->colorSource && x->intensity == y->intensity &&
         std::memcmp(x->color, y->color, sizeof(x->color)) == 0 &&
         std::memcmp(x->direction, y->direction, sizeof(x->direction)) == 0;
}

Sector* Neighbour(const SectorLink* l, int forward)
{
  // Links run from A to B, so going forward leads to B and going back leads to A.
  return forward ? l->b.get() : l->a.get();
}

// Depth-first search that appends each link it follows to s_path. A caller must raise s_stamp and
// empty the path first. The path means something only when the result is true, because a failed
// search can leave links behind.
bool Search(Sector* s, Sector* to, int forward)
{
  CacheOf(s)->entered = s_stamp;
  for (;;)
  {
    const uint32_t n = forward ? s->leaveCount : s->arriveCount;
    const auto* links = forward ? s->leave.get() : s->arrive.get();
    // Single-exit stretches are walked in this loop, so the recursion grows only at forks.
    if (n == 1)
    {
      // One way on: follow it without a new branch.
      const SectorLink* l = links[0].get();
      Sector* next = Neighbour(l, forward);
      if (s_pathCount >= SECTOR_PATH_MAX)
        return false;
      // The target is let through even when already entered, so a search from a sector to itself
      // can succeed by going round a loop.
      if (next != to && CacheOf(next)->entered == s_stamp)
        return false;
      s_path[s_pathCount++] = l;
      if (next == to)
        return true;
      CacheOf(next)->entered = s_stamp;
      s = next;
      continue;
    }
    for (uint32_t k = 0; k < n; ++k)
    {
      const SectorLink* l = links[k].get();
      Sector* next = Neighbour(l, forward);
      if (next != to && CacheOf(next)->entered == s_stamp)
        continue;
      if (s_pathCount >= SECTOR_PATH_MAX)
        return false;
      // Remembers the length of the path at the fork, so the links of a failed branch can be cut
      // off again. Sectors entered in that branch stay marked and are not tried twice.
      const uint32_t mark = s_pathCount;
      s_path[s_pathCount++] = l;
      if (next == to || Search(next, to, forward))
        return true;
      s_pathCount = mark;
    }
    return false;
  }
}

void Fire(const SectorLink* l, int forward)
{
  // Zero marks an unused tripwire slot. The handler also receives the direction of travel.
  for (uint32_t id : l->tripwire)
    if (id)
      s_callback(id, forward);
}

// The single link from old to new in one direction, as the crossing test looks for it.
const SectorLink* DirectLink(Sector* from, Sector* to, int forward)
{
  // Forwards: from's leaving links to `to`, then to's arriving links from `from`; backwards the
  // arriving links of from whose A is to, then to's leaving links whose B is from.
  const uint32_t nFrom = forward ? from->leaveCount : from->arriveCount;
  const auto* lFrom = forward ? from->leave.get() : from->arrive.get();
  const uint32_t nTo = forward ? to->arriveCount : to->leaveCount;
  const auto* lTo = forward ? to->arrive.get() : to->leave.get();
  auto fromEnd = [&](const SectorLink* l) { return Neighbour(l, forward) == to; };
  auto toEnd = [&](const SectorLink* l) { return Neighbour(l, !forward) == from; };
  // When one side has a single link, that link alone decides the answer and the remaining lists
  // are not read.
  if (nFrom == 1)
    return fromEnd(lFrom[0].get()) ? lFrom[0].get() : nullptr;
  if (nTo == 1)
    return toEnd(lTo[0].get()) ? lTo[0].get() : nullptr;
  for (uint32_t k = 0; k < nFrom; ++k)
    if (fromEnd(lFrom[k].get()))
      return lFrom[k].get();
  for (uint32_t k = 0; k < nTo; ++k)
    if (toEnd(lTo[k].get()))
      return lTo[k].get();
  return nullptr;
}

int AddTouching(TwsRecord* r)
{
  // Appends to the record's links, so callers clear them first with tws_Clear.
  for (uint32_t i = 0; i < sector_Count; ++i)
    if (sector_SphereTouches(&sector_Sectors[i], r->x, r->z, r->radius))
      tws_AddIntersection(r, &sector_Sectors[i]);
  return static_cast<int>(r->links.count);
}
} // namespace

int32_t sector_PatchCodeFor(int32_t track, uint32_t index)
{
  static const struct
  {
    int32_t track;
    uint32_t sector;
    int32_t code;
  } patches[] = {{4, 50, 1},  {8, 139, 2}, {8, 43, 3},  {5, 207, 4}, {5, 204, 5},
                 {5, 205, 6}, {5, 206, 7}, {6, 113, 8}, {5, 245, 9}};
  // Track 5, sector 207 gives code 4, which PatchMeshes acts on during the bake. A pair not in the
  // table gives 0, no patch.
  for (const auto& p : patches)
    if (p.track == track && p.sector == index)
      return p.code;
  return 0;
}

int sector_Init()
{
  // Only forgets the track pointers. The scratch fog and mirror prepared below are altered in
  // place by the drawing code.
  sector_Track = nullptr;
  sector_Sectors = nullptr;
  sector_Count = 0;
  sector_Caches = nullptr;
  sector_TerrainMesh = nullptr;
  s_fade = 0.0f;
  fog_ClearSettings(&s_scratchFog);
  xform_MirrorY(&s_mirror);
  // General kind: a rotation-kind product would drop the mirror's height translation.
  s_mirror.kind = XFORM_GENERAL;
  return 1;
}

int sector_LoadCache(TrackRecord* track, int waterArgument)
{
  // The object's header lies directly before the record, and the low 24 bits of kindSize give the
  // size: 0x12000400 means 0x400, or 1024 bytes.
  const auto* header = reinterpret_cast<const LoadedObjectHeader*>(track) - 1;
  const Span span{AddrOf(track), header->kindSize & 0x00FFFFFF};
  // This check and the heap check run before any global changes, so a refused track leaves the
  // previous state as it was.
  if (!CheckTrack(track, span))
    return 0;
  const uint64_t bytes = uint64_t(track->sectorCount) * sizeof(SectorCache);
  // The product is kept in 64 bits for this comparison and narrowed only for the allocation.
  if (bytes > levelheap_BytesFree())
  {
    std::printf(">>> Track refused: no room in the level heap for its %u-byte sector cache.\n",
                static_cast<uint32_t>(bytes));
    return 0;
  }
  // A failure here does not stop the load: the sectors still work, and coll_SetTrack is given
  // null.
  const bool collision = CheckCollision(track, span);
  fog_Enable(0);
  sector_Track = track;
  sector_TerrainMesh = reinterpret_cast<uint8_t*>(track) + TRACK_MESH_OFFSET;
  sector_Sectors = track->sectors.get();
  sector_Count = track->sectorCount;
  sector_Caches = static_cast<SectorCache*>(levelheap_Alloc(static_cast<uint32_t>(bytes), 1));
  std::printf("Allocated %i bytes for sector cache.\n", static_cast<int>(bytes));
  for (uint32_t i = 0; i < sector_Count; ++i)
    BuildCache(i, collision);
  // From here the steps read the caches through the sectors, so the loop above has to finish for
  // all of them first. Heights and sector_MergeLights both depend on it.
  sector_ComputeBounds();
  for (uint32_t i = 0; i < sector_Count; ++i)
    Heights(&sector_Sectors[i]);
  sector_MergeLights();
  // Matches the zeroed marks in the new caches. A stamp kept from an earlier track would also
  // work, but one that met 0 again would not.
  s_stamp = 0;
  coll_SetTrack(collision ? track : nullptr);
  tws_InitPool();
  worldlight_InitPool();
  worldob_InitList();
  water_BuildNet(waterArgument);
  worldcoll_Reset();
  sector_CreateTerrainLights();
  // Makes the next sector_RenderWorld bake the new track's sectors.
  sector_Baked = 0;
  return 1;
}

void sector_UnloadCache()
{
  // The modules that hold sector data are emptied while the track pointers still stand, and the
  // pointers are cleared afterwards. The cache memory is not released here, only forgotten.
  water_Unload();
  waterfall_UnloadAll();
  worldob_RemoveAll();
  worldlight_ResetPool();
  tws_ResetPool();
  waterspray_Reset();
  sector_Track = nullptr;
  sector_Sectors = nullptr;
  sector_Count = 0;
  sector_Caches = nullptr;
  sector_TerrainMesh = nullptr;
  coll_SetTrack(nullptr);
  fog_Enable(0);
}

FUZZ_NO_HOOKS int sector_PointInside(const Sector* s, float x, float z)
{
  const SectorCache* c = CacheOf(s);
  // Uses the inner outline with its unscaled edge vectors, not the outer one.
  return gfx_PointInQuad2D(c->c, c->e, x, z);
}

FUZZ_NO_HOOKS Sector* sector_FindNear(int depth, Sector* s, float x, float z)
{
  // Searches up to depth links away, leaving links before arriving ones. The caller must raise
  // s_stamp first. Null does not prove the point is outside the track, so the callers in this
  // module follow it with a scan of the sector array.
  SectorCache* c = CacheOf(s);
  c->entered = s_stamp;
  // Tested is kept apart from entered so sector_Find can mark its hint as already tested and still
  // have the search start from it.
  if (c->tested != s_stamp)
  {
    c->tested = s_stamp;
    if (sector_PointInside(s, x, z))
      return s;
  }
  if (depth == 0)
    return nullptr;
  for (int forward = 1; forward >= 0; --forward)
  {
    const uint32_t n = forward ? s->leaveCount : s->arriveCount;
    const auto* links = forward ? s->leave.get() : s->arrive.get();
    for (uint32_t k = 0; k < n; ++k)
    {
      Sector* next = Neighbour(links[k].get(), forward);
      if (CacheOf(next)->entered == s_stamp)
        continue;
      if (Sector* hit = sector_FindNear(depth - 1, next, x, z))
        return hit;
    }
  }
  return nullptr;
}

FUZZ_NO_HOOKS Sector* sector_Find(Sector* hint, float x, float z)
{
  // Most points are still in their hint (a particle, an object between frames): the search
  // would test it first and return it, so test it without starting one.
  if (hint && sector_PointInside(hint, x, z))
    return hint;
  ++s_stamp;
  if (hint)
  {
    // The hint failed the test above, so the search passes through it to its neighbours without
    // testing it again.
    CacheOf(hint)->tested = s_stamp;
    if (Sector* s = sector_FindNear(6, hint, x, z))
      return s;
  }
  // The search has tested the sectors it reached and found the point in none of them.
  for (uint32_t i = 0; i < sector_Count; ++i)
    if (CacheOf(&sector_Sectors[i])->tested != s_stamp &&
        sector_PointInside(&sector_Sectors[i], x, z))
      return &sector_Sectors[i];
  return nullptr;
}

FUZZ_NO_HOOKS int sector_SphereTouches(const Sector* s, float x, float z, float r)
{
  const SectorCache* c = CacheOf(s);
  const float dx = x - c->circle[0], dz = z - c->circle[1];
  if (std::sqrt(dx * dx + dz * dz) > c->circle[2] + r)
    return 0;
  // Corner 1 lies on sides 0 and 1, corner 3 on sides 2 and 3, so two corners serve as reference
  // points for all four sides.
  static const int base[4] = {1, 1, 3, 3};
  for (int k = 0; k < 4; ++k)
  {
    const float* p = &c->c[2 * base[k]];
    // Signed distance from the side, positive inwards. With radius 2, a centre 1.5 outside still
    // touches and one 2.5 outside does not.
    const float d = (x - p[0]) * c->n[2 * k] + (z - p[1]) * c->n[2 * k + 1];
    if (d < -r)
      return 0;
  }
  return 1;
}

float sector_GetFraction(const Sector* s, float x, float z)
{
  const SectorCache* c = CacheOf(s);
  // Distances inwards from the near side and from the far side. A point 3 from the near side and 1
  // from the far side gives 3 / 4 = 0.75, so 0 is the near edge and 1 the far edge.
  const float d3 = (x - c->c[0]) * c->n[6] + (z - c->c[1]) * c->n[7];
  const float d1 = (x - c->c[2]) * c->n[2] + (z - c->c[3]) * c->n[3];
  const float sum = d3 + d1;
  // Avoids dividing by a sum that is practically zero, and treats such a point as lying on the
  // near edge.
  if (sum >= -1e-13f && sum <= 1e-13f)
    return 0.0f;
  const float f = d3 / sum;
  // Points beyond either end are held to 0 or 1, so heights and blends do not run past the values
  // at the edges.
  return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
}

float sector_GetSurfaceHeight(const Sector* s, float x, float z)
{
  const SectorCache* c = CacheOf(s);
  if (c->slope == 0.0f)
    return c->base;
  // With base 2 and slope 3, halfway along gives 3.5.
  return c->base + c->slope * sector_GetFraction(s, x, z);
}

float* sector_GetSurfaceNormal(float* out, const Sector* s, float x, float z)
{
  // A missing sector is looked up by position. If none holds the point, or the sector is level,
  // the answer is straight up.
  if (!s)
    s = sector_Find(nullptr, x, z);
  out[0] = 0.0f;
  out[1] = 1.0f;
  out[2] = 0.0f;
  if (!s || CacheOf(s)->slope == 0.0f)
    return out;
  // Samples the height at three points 0.5 away, 120 degrees apart, and takes the normal of the
  // triangle they form. Water rising by 1 per unit of z gives (0, 0.65, -0.65), about (0, 0.71,
  // -0.71) once scaled to unit length.
  const float h0 = water_GetHeight(s, x, z + 0.5f);
  const float h1 = water_GetHeight(s, x + 0.4330127f, z - 0.25f);
  const float h2 = water_GetHeight(s, x - 0.4330127f, z - 0.25f);
  const float n[3] = {0.75f * (h2 - h1), 0.6495190f, 0.4330127f * ((h2 - h0) + (h1 - h0))};
  const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  for (int i = 0; i < 3; ++i)
    out[i] = n[i] / len;
  return out;
}

int sector_IsConnected(Sector* from, Sector* to, int forward)
{
  // Stamp and path are reset before the null test, so a refused call leaves an empty path rather
  // than the last one.
  ++s_stamp;
  s_pathCount = 0;
  if (!from || !to)
    return 0;
  return Search(from, to, forward) ? 1 : 0;
}

const SectorLink* const* sector_Path(uint32_t* count)
{
  *count = s_pathCount;
  return s_path;
}

SectorEdge* sector_FindTripwireEdge(uint32_t id)
{
  // Id 0 is the mark of an unused slot and would match the wrong links.
  if (!sector_Track || !id)
    return nullptr;
  for (uint32_t i = 0; i < sector_Track->linkCount; ++i)
  {
    const SectorLink& l = sector_Track->links.get()[i];
    // The crossing line is the far edge of the link's A sector, or the near edge of B when the
    // link has no A.
    for (uint32_t t : l.tripwire)
      if (t == id)
        return l.a ? l.a->farEdge.get() : l.b->nearEdge.get();
  }
  return nullptr;
}

void sector_CrossLinks(Sector* from, Sector* to, TripwireCallback callback)
{
  if (from == to || !from || !to)
    return;
  s_callback = callback;
  // A direct link is tried both ways, forward first, before any longer route. The first one found
  // fires its tripwires and ends the call.
  for (int forward = 1; forward >= 0; --forward)
    if (const SectorLink* l = DirectLink(from, to, forward))
    {
      Fire(l, forward);
      return;
    }
  // For a move that skipped sectors, the links along the route found are fired in order, again for
  // one direction only.
  for (int forward = 1; forward >= 0; --forward)
    if (sector_IsConnected(from, to, forward))
    {
      // The handlers may search again; fire from a copy of the path.
      const SectorLink* path[SECTOR_PATH_MAX];
      const uint32_t n = s_pathCount;
      std::memcpy(path, s_path, n * sizeof(path[0]));
      for (uint32_t k = 0; k < n; ++k)
        Fire(path[k], forward);
      return;
    }
}

void sector_MergeLights()
{
  for (uint32_t i = 0; i < sector_Count; ++i)
  {
    Sector* s = &sector_Sectors[i];
    SectorCache* c = CacheOf(s);
    // The partner is the B sector of the first leaving link. A sector with no way out is paired
    // with itself, so both comparisons hold and nothing is blended.
    const Sector* next = s->leaveCount ? s->leave.get()[0]->b.get() : s;
    // These point into the sector records and are later read as ColorSetting and LightSetting,
    // whose fields must keep the order used there.
    c->colorA = &s->colorSource;
    c->colorB = &next->colorSource;
    c->lightA = &s->lightCount;
    c->lightB = &next->lightCount;
    c->sameColor = SameColor(s, next);
    c->sameLight = SameLight(s, next);
  }
}

void sector_SetFade(float value)
{
  // Takes effect when sector_BakeOne or sector_RenderWorld next passes it on through SetFades.
  s_fade = value;
}

float sector_GetFade()
{
  return s_fade;
}

int sector_UpdateMembership(TwsRecord* r, Sector* hint)
{
  const float x = r->x, z = r->z;
  // The candidates go from likeliest to costliest: the present sector, the hint, direct
  // neighbours, sectors already touched, a linked search, then the whole array.
  Sector* s = r->sector.get();
  Sector* found = nullptr;
  if (!s)
  {
    for (uint32_t i = 0; i < sector_Count && !found; ++i)
      if (sector_PointInside(&sector_Sectors[i], x, z))
        found = &sector_Sectors[i];
  }
  else if (sector_PointInside(s, x, z))
    found = s;
  else if (hint && sector_PointInside(hint, x, z))
    found = hint;
  else
  {
    for (uint32_t k = 0; k < s->leaveCount && !found; ++k)
      if (Sector* b = s->leave.get()[k]->b.get(); sector_PointInside(b, x, z))
        found = b;
    for (uint32_t k = 0; k < s->arriveCount && !found; ++k)
      if (Sector* a = s->arrive.get()[k]->a.get(); sector_PointInside(a, x, z))
        found = a;
    // The old links are still needed here, so they are not cleared until a sector has been
    // settled.
    for (auto* l = static_cast<TwsLink*>(list_First(&r->links)); l && !found;
         l = static_cast<TwsLink*>(list_Next(&r->links, l)))
      if (sector_PointInside(l->sector.get(), x, z))
        found = l->sector.get();
    if (!found)
    {
      ++s_stamp;
      found = sector_FindNear(6, s, x, z);
    }
    for (uint32_t i = 0; i < sector_Count && !found; ++i)
      if (sector_PointInside(&sector_Sectors[i], x, z))
        found = &sector_Sectors[i];
  }
  r->sector = found;
  if (found)
  {
    tws_Clear(r);
    // Only sectors on the visible list are tested for touching, which is cheaper than testing the
    // whole track.
    for (uint32_t k = 0; k < found->visibleCount; ++k)
    {
      Sector* v = sector_ListEntry(found->visible.get()[k]);
      if (sector_SphereTouches(v, x, z, r->radius))
        tws_AddIntersection(r, v);
    }
    // When nothing on the visible list touches, control falls through to a test against all
    // sectors.
    if (r->links.count)
      return static_cast<int>(r->links.count);
    r->sector = sector_Find(r->sector.get(), x, z);
  }
  else
    r->sector = sector_Find(nullptr, x, z);
  tws_Clear(r);
  return AddTouching(r);
}

int sector_UpdateWaterMembership(TwsRecord* r)
{
  Sector* found = nullptr;
  // Takes no hint and tests touching against all sectors instead of one visible list.
  if (r->sector)
  {
    ++s_stamp;
    found = sector_FindNear(6, r->sector.get(), r->x, r->z);
  }
  for (uint32_t i = 0; i < sector_Count && !found; ++i)
    if (sector_PointInside(&sector_Sectors[i], r->x, r->z))
      found = &sector_Sectors[i];
  r->sector = found;
  tws_Clear(r);
  return AddTouching(r);
}

// ---- sector drawing, lighting and fog ----------------------------------------------------------

Sector* sector_ViewSector;
// Visible list of the camera sector, set by sector_RenderWorld. Entries carry mark bits and have
// to be read through sector_ListEntry.
const uint32_t* sector_ViewList;
uint32_t sector_ViewCount;
int32_t sector_AreaFlag;

namespace
{
// A sector's colour setting (words 41-45) and light setting (words 48-49).
struct ColorSetting
{
  uint32_t source;
  float intensity;
  float color[3]; // blue, green, red
};
struct LightSetting
{
  // Zero means no light, whatever def holds.
  uint32_t count;
  console::ee::Ptr32<SectorLightDef> def;
};

Light s_scratchLight;
// The one-sector list the bake hands the water drawing (kept in main memory).
uint32_t s_bakeList[1];

const SectorLightDef* DefOf(console::ee::Ptr32<const void> setting)
{
  const auto* l = static_cast<const LightSetting*>(setting.get());
  return l && l->count ? l->def.get() : nullptr;
}

WorldLight* LightOf(const TwsLink* link)
{
  // The owner is cast without a check, so only links taken from a sector's lights list may be
  // passed in.
  const TwsRecord* r = link->record.get();
  return r ? static_cast<WorldLight*>(r->owner.get()) : nullptr;
}

// Adds the lights filed in the sector to the current range; with `own` false the terrain's own
// lights stay out unless they light their owner too.
void AddLights(const Sector* s, bool own)
{
  const SectorCache* c = CacheOf(s);
  for (auto* l = static_cast<const TwsLink*>(list_First(&c->lights)); l;
       l = static_cast<const TwsLink*>(list_Next(&c->lights, l)))
  {
    WorldLight* w = LightOf(l);
    if (!w)
      continue;
    // Terrain passes leave out lights the terrain itself owns, unless flagged to light their
    // owner. The particle pass asks for them all.
    if (!own && w->owner.get() == sector_TerrainMesh &&
        !(w->templateFlags & WORLDLIGHT_LIGHTS_OWNER))
      continue;
    mesh3d_AddLight(&w->light);
  }
}

MeshRecord* MeshesOf(const Sector* s)
{
  // Null for a sector without meshes, which the loops over the meshes test for.
  return s->meshCount ? HostPtr<MeshRecord>(s->meshes) : nullptr;
}

void DrawTerrain(const Sector* s)
{
  MeshRecord* meshes = MeshesOf(s);
  auto* terrain = static_cast<Mesh3dObject*>(sector_TerrainMesh);
  for (uint32_t i = 0; meshes && i < s->meshCount; ++i)
    mesh3d_DrawMeshCulled(terrain, &meshes[i], 15, 1);
}

void FlushPass()
{
  // Translucent surfaces come last because they blend with what has already been drawn.
  ps2mesh_FlushStaging();
  ps2mesh_FlushOpaque();
  ps2mesh_FlushTranslucent();
}

void SetFades(float value)
{
  // The meshes, water and waterfalls each keep their own copy of the fade, so the three are set
  // together.
  mesh3d_SetColorW(value);
  water_SetFade(value);
  waterfall_SetFade(value);
}

// Colour source 0 of mesh `to` becomes its own colour, taken from mesh `from`'s colour 0.
void OwnColorFrom(MeshRecord* meshes, int to, int from)
{
  meshes[to].colorSources[0] = 1;
  std::memcpy(meshes[to].ownColors[0], meshes[from].ownColors[0], sizeof(float[3]));
}

// Patch codes 4 to 7 change the sector's mesh records before its bake.
void PatchMeshes(const Sector* s)
{
  const int32_t code = sector_PatchCode;
  if (code < 4 || code > 7)
    return;
  // The patches index meshes up to 5 and assume this layout, so a sector with another count is
  // reported and left alone.
  if (s->meshCount != 6)
  {
    std::printf(">>> Sector %u carries patch code %d but has %u terrain meshes, not 6; not "
                "patched.\n",
                sector_Index(s), code, s->meshCount);
    return;
  }
  MeshRecord* m = MeshesOf(s);
  switch (code)
  {
  case 4:
    OwnColorFrom(m, 0, 1);
    break;
  case 5:
    OwnColorFrom(m, 4, 5);
    break;
  case 6:
    OwnColorFrom(m, 1, 2);
    break;
  default:
    // Code 7: meshes 0 and 1 both take the colour of mesh 2.
    OwnColorFrom(m, 0, 2);
    OwnColorFrom(m, 1, 2);
    break;
  }
}
} // namespace

void sector_ApplyColor(const SectorCache* c, float f)
{
  const auto* a = static_cast<const ColorSetting*>(c->colorA.get());
  const auto* b = static_cast<const ColorSetting*>(c->colorB.get());
  float bgr[3];
  // With equal settings f is not used, so sector_LightObject may pass its -1 marker.
  if (c->sameColor)
  {
    if (a->intensity == 0.0f)
    {
      mesh3d_SetColor(0.0f, 0.0f, 0.0f, 0.0f);
      return;
    }
    light_GetScaledColor(bgr, static_cast<int>(a->source), a->color, a->intensity);
  }
  else
  {
    if (a->intensity == 0.0f && b->intensity == 0.0f)
    {
      mesh3d_SetColor(0.0f, 0.0f, 0.0f, 0.0f);
      return;
    }
    float own[3], next[3];
    // Each colour is weighted by position. At f 0.25, intensities 0.8 and 0.4 become 0.6 and 0.1
    // before the two are added.
    light_GetScaledColor(own, static_cast<int>(a->source), a->color, a->intensity * (1.0f - f));
    light_GetScaledColor(next, static_cast<int>(b->source), b->color, b->intensity * f);
    for (int i = 0; i < 3; ++i)
      bgr[i] = own[i] + next[i];
  }
  // Settings are stored blue first, so the order is turned round here and in the light calls.
  mesh3d_SetColor(bgr[2], bgr[1], bgr[0], 1.0f);
}

int sector_ApplyLights(const SectorCache* c, float f)
{
  const SectorLightDef* a = DefOf(c->lightA);
  const SectorLightDef* b = DefOf(c->lightB);
  Light* l = &s_scratchLight;
  if (c->sameLight)
  {
    // Equal settings with no first light mean that neither sector has one.
    if (!a)
      return 0;
    float bgr[3];
    light_GetScaledColor(bgr, a->colorSource, a->color, a->intensity);
    light_InitDirectional(l, a->direction[0], a->direction[1], a->direction[2]);
    light_SetColor(l, bgr[2], bgr[1], bgr[0]);
    if (a->flags & 0x4)
      l->flags |= LIGHT_NO_NORMAL;
    mesh3d_AddLight(l);
    return 1;
  }
  if (!a && !b)
    return 0;
  float dir[3] = {0, 0, 0}, bgr[3] = {0, 0, 0};
  bool noNormal = false;
  // A sector without a light adds nothing, so the other's light fades along the sector. If only
  // the next sector has one, f 0.25 gives it a quarter of its intensity.
  const struct
  {
    const SectorLightDef* def;
    float weight;
  } parts[2] = {{a, 1.0f - f}, {b, f}};
  for (const auto& p : parts)
  {
    if (!p.def)
      continue;
    float c3[3];
    light_GetScaledColor(c3, p.def->colorSource, p.def->color, p.def->intensity * p.weight);
    for (int i = 0; i < 3; ++i)
    {
      bgr[i] += c3[i];
      dir[i] += p.def->direction[i] * p.weight;
    }
    // The flag on either light is enough to make the blended light ignore normals.
    noNormal |= (p.def->flags & 0x4) != 0;
  }
  light_InitDirectional(l, dir[0], dir[1], dir[2]);
  light_SetColor(l, bgr[2], bgr[1], bgr[0]);
  if (noNormal)
    l->flags |= LIGHT_NO_NORMAL;
  mesh3d_AddLight(l);
  return 1;
}

void sector_LightObject(const Sector* s, int noLights, float x, float z)
{
  const SectorCache* c = CacheOf(s);
  // -1 means not computed yet. It cannot be a real fraction, as those lie from 0 to 1, so the work
  // is put off until a blend needs it.
  float f = c->sameColor ? -1.0f : sector_GetFraction(s, x, z);
  sector_ApplyColor(c, f);
  if (noLights)
    return;
  if (!c->sameLight && f == -1.0f)
    f = sector_GetFraction(s, x, z);
  sector_ApplyLights(c, f);
}

void sector_LightWaterSpray(const Sector* s, const float* point, float* out)
{
  // Works in a fresh light range and puts the caller's back at the end, so the lights gathered for
  // this point do not reach later drawing.
  const uint32_t range = mesh3d_GetLightRange();
  mesh3d_NextLightRange();
  sector_LightObject(s, 0, point[0], point[2]);
  const SectorCache* c = CacheOf(s);
  for (auto* l = static_cast<const TwsLink*>(list_First(&c->lights)); l;
       l = static_cast<const TwsLink*>(list_Next(&c->lights, l)))
  {
    WorldLight* w = LightOf(l);
    if (!w)
      continue;
    // Distance is measured on the ground plane only, so a light's height above the point does not
    // matter.
    const float dx = w->light.position[0] - point[0], dz = w->light.position[2] - point[2];
    if (std::sqrt(dx * dx + dz * dz) < w->light.range)
      mesh3d_AddLight(&w->light);
  }
  mesh3d_LightPointNoNormal(point, out);
  mesh3d_SetLightRange(range);
}

int sector_ApplyFog(const Sector* s, float x, float z)
{
  if (!s)
  {
    fog_Enable(0);
    return 0;
  }
  const SectorEdge* nearEdge = s->nearEdge.get();
  const SectorEdge* farEdge = s->farEdge.get();
  const FogSettings* nearFog = nearEdge ? nearEdge->fog.get() : nullptr;
  const FogSettings* farFog = farEdge ? farEdge->fog.get() : nullptr;
  // The result tells the caller that a fogged edge carries flag 0x8. An edge without fog cannot
  // set it.
  const int flagged = (nearFog && (nearEdge->flags & 0x8)) || (farFog && (farEdge->flags & 0x8));
  if (!nearFog && !farFog)
  {
    fog_Enable(0);
    return flagged;
  }
  fog_Enable(1);
  const float f = sector_GetFraction(s, x, z);
  if (nearFog && farFog)
    fog_Blend(nearFog, farFog, 0, f);
  else
  {
    // One fogged edge: the fog fades in from clear at the other edge, in its own colour.
    const FogSettings* fogged = farFog ? farFog : nearFog;
    // Only the table is cleared. Giving both ends the same colour keeps the tint steady while the
    // density changes.
    std::memset(s_scratchFog.table, 0, sizeof s_scratchFog.table);
    s_scratchFog.red = fogged->red;
    s_scratchFog.green = fogged->green;
    s_scratchFog.blue = fogged->blue;
    if (farFog)
      fog_Blend(&s_scratchFog, farFog, 0, f);
    else
      fog_Blend(nearFog, &s_scratchFog, 0, f);
  }
  return flagged;
}

void sector_BakeOne(Sector* s)
{
  SetFades(s_fade);
  const uint32_t range = mesh3d_GetLightRange();
  AddLights(s, false);
  // Must come before the bake, which reads the colours changed here.
  PatchMeshes(s);
  MeshRecord* meshes = MeshesOf(s);
  auto* terrain = static_cast<Mesh3dObject*>(sector_TerrainMesh);
  for (uint32_t i = 0; meshes && i < s->meshCount; ++i)
    mesh3d_BakeSectorMesh(terrain, &meshes[i]);
  mesh3d_SetLightRange(range);
  worldob_PrebuildAll();
  // The water drawing takes a list of sector addresses, so this sector is passed as a list of one.
  s_bakeList[0] = AddrOf(s);
  water_DrawSectorList(s_bakeList, 1, s);
}

void sector_BakeAll()
{
  camera_ApplyView();
  for (uint32_t i = 0; i < sector_Count; ++i)
  {
    // PatchMeshes reads the code from this global, and clearing it after each sector keeps a patch
    // from reaching a later bake.
    sector_PatchCode = sector_PatchCodeFor(game_TrackNumber, i);
    sector_BakeOne(&sector_Sectors[i]);
    sector_PatchCode = 0;
  }
}

void sector_RenderWorld(Sector* camera)
{
  // 1.
  if (!sector_Baked && sector_Track)
  {
    sector_BakeAll();
    sector_Baked = 1;
  }
  // 2.
  if (!camera)
  {
    // With no camera sector the view is emptied and nothing is drawn, though the bake above has
    // already been done.
    sector_ViewSector = nullptr;
    sector_ViewList = nullptr;
    sector_ViewCount = 0;
    return;
  }
  // 3.
  const float savedW = mesh3d_GetColorW(), savedWater = water_GetFade(),
              savedWaterfall = waterfall_GetFade();
  SetFades(s_fade);
  sector_ViewSector = camera;
  sector_ViewList = camera->visible.get();
  // A missing list counts as empty, so the loops below do nothing.
  sector_ViewCount = sector_ViewList ? camera->visibleCount : 0;
  const uint32_t index = sector_Index(camera);
  // Set only on track 5, for sectors 30 to 63 inclusive.
  sector_AreaFlag = game_TrackNumber == 5 && index >= 30 && index <= 63;
  const uint32_t* list = sector_ViewList;
  const uint32_t n = sector_ViewCount;
  // 4. Terrain.
  bool mirrored = false;
  for (uint32_t i = 0; i < n; ++i)
  {
    const Sector* s = sector_ListEntry(list[i]);
    // Going back to the saved range after each sector keeps its lights off the next one's terrain.
    const uint32_t range = mesh3d_GetLightRange();
    AddLights(s, false);
    if (!hiscore_TerrainOff)
      DrawTerrain(s);
    mesh3d_SetLightRange(range);
    // Remembers whether any visible sector reflects, so the second pass can be skipped when none
    // does.
    mirrored |= s->mirror != 0.0f;
  }
  // 5. Mirror images in the water.
  if (mirrored)
    for (uint32_t i = 0; i < n; ++i)
    {
      const Sector* s = sector_ListEntry(list[i]);
      if (s->mirror == 0.0f)
        continue;
      const SectorCache* c = CacheOf(s);
      // The ripple takes a single water height, so it is used only where the sector is level.
      if (c->slope == 0.0f)
        mesh3d_SetRipple(1, c->base);
      const uint32_t range = mesh3d_GetLightRange();
      AddLights(s, false);
      // Reflects heights about the water: with base 3, a point at 5 lands at 6 - 5 = 1. A mirror
      // is its own inverse, so both translations are equal.
      s_mirror.trans[1] = s_mirror.invTrans[1] = 2.0f * c->base;
      mstack_Push(&s_mirror);
      if (!hiscore_TerrainOff)
        DrawTerrain(s);
      mstack_Pop();
      mesh3d_SetLightRange(range);
      mesh3d_SetRipple(0, 0.0f);
    }
  // 6. Ordinary objects.
  worldob_DrawVisible(camera, 1, 0, 0);
  // Sends out the terrain, its reflections and the ordinary objects before the water is drawn over
  // them.
  FlushPass();
  // 7. Water.
  water_DrawVisible(camera->waterList, camera->waterCount, camera);
  // 8. Objects drawn far to near.
  worldob_DrawVisible(camera, 0, 1, 1);
  FlushPass();
  // 9. Particles, lit as the middle of their sector.
  for (uint32_t i = 0; i < n; ++i)
  {
    Sector* s = sector_ListEntry(list[i]);
    SectorCache* c = CacheOf(s);
    const uint32_t range = mesh3d_GetLightRange();
    uint32_t color[9];
    // sector_ApplyColor replaces the colour state for this sector's particles, so the old state is
    // saved here and put back below.
    mesh3d_SaveColorState(color);
    AddLights(s, true);
    sector_ApplyColor(c, 0.5f);
    sector_ApplyLights(c, 0.5f);
    particle_DrawPass(1, s);
    particle_DrawPass(0, s);
    if (c->particles.count)
      particle_DrawSectorGroups(&c->particles);
    mesh3d_RestoreColorState(color);
    mesh3d_SetLightRange(range);
  }
  FlushPass();
  // 10. During a race the drawing ends here.
  if (race_Running)
    return;
  waterfall_DrawVisible();
  waterspray_Draw(list, n);
  // 11.
  mesh3d_SetColorW(savedW);
  water_SetFade(savedWater);
  waterfall_SetFade(savedWaterfall);
  FlushPass();
}
