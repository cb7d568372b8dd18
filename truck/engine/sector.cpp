// sector.cpp -- the track's sectors: checking and fixing up the track object, the cache, the
// searches.
#include "truck/engine/sector.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "truck/engine/flow.h"
#include "truck/engine/level.h"
#include "truck/engine/math.h"
#include "truck/engine/render_calls.h"
#include "truck/engine/tws.h"
#include "truck/engine/worldlight.h"
#include "truck/engine/worldob.h"

using console::ee::AddrOf;

Sector* sector_Array = nullptr;
uint32_t sector_Count = 0;
SectorCache* sector_Cache = nullptr;
uint8_t* sector_Track = nullptr;
Ptr32<void>* sector_ParticleTypes = nullptr;
uint32_t sector_ParticleTypeCount = 0;
uint32_t sector_VisitStamp = 0;
SectorConnection* sector_Path[SECTOR_PATH_MAX];
int32_t sector_PathLength = 0;

namespace
{
uint8_t* s_world = nullptr;
uint32_t s_instanceCount = 0, s_waterfallCount = 0;
uint8_t* s_instances = nullptr;
uint8_t* s_waterfalls = nullptr;

uint32_t Word(const uint8_t* base, uint32_t at)
{
  uint32_t w;
  std::memcpy(&w, base + at, 4);
  return w;
}

// The walk over a track object's records: every offset must name bytes inside the object, a
// reference to a sector, edge or connection must name one of its table's records. The first
// pass only checks; the second turns the offsets into addresses.
class TrackWalk
{
public:
  TrackWalk(uint8_t* base, uint32_t size, bool fix) : m_base(base), m_size(size), m_fix(fix) {}

  bool Ok() const { return m_ok; }

  // A block of count records of stride bytes at the offset in word; 0 is none (count 0 only).
  template <typename T> T* Block(Ptr32<T>& word, uint32_t count, uint32_t stride, const char* what)
  {
    const uint32_t at = Raw(word);
    if (!m_ok)
      return nullptr;
    if (at == 0)
    {
      if (count != 0)
        Fail(what, at);
      return nullptr;
    }
    const uint64_t end = static_cast<uint64_t>(at) + static_cast<uint64_t>(count) * stride;
    if (at % 4 != 0 || end > m_size)
    {
      Fail(what, at);
      return nullptr;
    }
    return Place(word, at);
  }

  // A reference to one record of a table at tableAt with count records of stride bytes.
  template <typename T>
  T* Member(Ptr32<T>& word, uint32_t tableAt, uint32_t count, uint32_t stride, const char* what)
  {
    const uint32_t at = Raw(word);
    if (!m_ok)
      return nullptr;
    if (at < tableAt || (at - tableAt) % stride != 0 || (at - tableAt) / stride >= count)
    {
      Fail(what, at);
      return nullptr;
    }
    return Place(word, at);
  }

  uint8_t* Base() const { return m_base; }

  void Fail(const char* what, uint32_t at)
  {
    if (m_ok)
      debug_Print(">>> Track refused: %s at offset %u outside the track object (%u bytes)\n", what,
                  at, m_size);
    m_ok = false;
  }

private:
  template <typename T> uint32_t Raw(const Ptr32<T>& word) const
  {
    // Fixed words hold addresses: the second pass reads the offsets the first one checked.
    return word.addr();
  }

  template <typename T> T* Place(Ptr32<T>& word, uint32_t at)
  {
    T* p = reinterpret_cast<T*>(m_base + at);
    if (m_fix)
      word = Ptr32<T>(p);
    return p;
  }

  uint8_t* m_base;
  uint32_t m_size;
  bool m_fix;
  bool m_ok = true;
};

template <typename T> Ptr32<T>& WordAt(uint8_t* base, uint32_t at)
{
  return *reinterpret_cast<Ptr32<T>*>(base + at);
}

bool WalkTrack(uint8_t* base, uint32_t size, bool fix)
{
  TrackWalk walk(base, size, fix);
  if (size < TRACK_HEADER_BYTES)
  {
    walk.Fail("the header", size);
    return false;
  }
  const uint32_t sectors = Word(base, TRACK_SECTOR_COUNT);
  const uint32_t edges = Word(base, TRACK_EDGE_COUNT);
  const uint32_t connections = Word(base, TRACK_CONNECTION_COUNT);
  const uint32_t sectorAt = Word(base, TRACK_SECTORS);
  const uint32_t edgeAt = Word(base, TRACK_EDGES);
  const uint32_t connectionAt = Word(base, TRACK_CONNECTIONS);
  if (sectors == 0)
    walk.Fail("a track without sectors", sectorAt);
  auto* sector =
      walk.Block(WordAt<Sector>(base, TRACK_SECTORS), sectors, sizeof(Sector), "sectors");
  auto* edge =
      walk.Block(WordAt<SectorEdge>(base, TRACK_EDGES), edges, sizeof(SectorEdge), "edges");
  auto* connection = walk.Block(WordAt<SectorConnection>(base, TRACK_CONNECTIONS), connections,
                                sizeof(SectorConnection), "connections");
  walk.Block(WordAt<uint8_t>(base, TRACK_INSTANCES), Word(base, TRACK_INSTANCE_COUNT),
             TRACK_INSTANCE_BYTES, "instances");
  walk.Block(WordAt<uint8_t>(base, TRACK_WATERFALLS), Word(base, TRACK_WATERFALL_COUNT),
             TRACK_WATERFALL_BYTES, "waterfalls");
  walk.Block(WordAt<uint8_t>(base, TRACK_PARTICLE_TYPES), Word(base, TRACK_PARTICLE_TYPE_COUNT),
             TRACK_PARTICLE_TYPE_BYTES, "particle types");
  uint8_t* world = base + TRACK_WORLD;
  walk.Block(WordAt<uint8_t>(world, WORLD_TERRAIN_LIGHTS), Word(world, WORLD_TERRAIN_LIGHT_COUNT),
             TRACK_LIGHT_DEF_BYTES, "terrain lights");
  const uint32_t spheres = Word(world, WORLD_SPHERE_COUNT);
  walk.Block(WordAt<uint8_t>(world, WORLD_SPHERES), spheres, TRACK_SPHERE_BYTES, "spheres");
  if (!walk.Ok())
    return false;

  for (uint32_t i = 0; i < edges; ++i)
    walk.Block(edge[i].fog, edge[i].fog.addr() != 0 ? 1 : 0, 4, "an edge's fog");
  for (uint32_t i = 0; i < connections && walk.Ok(); ++i)
  {
    SectorConnection& c = connection[i];
    walk.Member(c.from, sectorAt, sectors, sizeof(Sector), "a connection's from-sector");
    walk.Member(c.to, sectorAt, sectors, sizeof(Sector), "a connection's to-sector");
    if (c.tripwires.addr() == 0)
      continue;
    TripwireData* t = walk.Block(c.tripwires, 1, 4, "tripwires");
    if (t != nullptr)
    {
      // Its entries follow the count.
      Ptr32<uint8_t> entries(c.tripwires.addr() + (fix ? 0u : 4u));
      if (!fix)
        walk.Block(entries, t->count, TRACK_TRIPWIRE_BYTES, "tripwire entries");
    }
  }
  for (uint32_t i = 0; i < sectors && walk.Ok(); ++i)
  {
    Sector& s = sector[i];
    walk.Member(s.nearEdge, edgeAt, edges, sizeof(SectorEdge), "a sector's near edge");
    walk.Member(s.farEdge, edgeAt, edges, sizeof(SectorEdge), "a sector's far edge");
    walk.Block(s.meshes, s.meshCount, TRACK_MESH_BYTES, "sector meshes");
    for (Ptr32<Ptr32<Sector>>* list : {&s.forwardList, &s.backwardList})
    {
      const uint32_t n = list == &s.forwardList ? s.forwardCount : s.backwardCount;
      Ptr32<Sector>* entries = walk.Block(*list, n, 4, "a visible list");
      for (uint32_t k = 0; entries != nullptr && k < n; ++k)
        walk.Member(entries[k], sectorAt, sectors, sizeof(Sector), "a visible-list entry");
    }
    for (int side = 0; side < 2; ++side)
    {
      auto& list = side == 0 ? s.prev : s.next;
      const uint32_t n = side == 0 ? s.prevCount : s.nextCount;
      Ptr32<SectorConnection>* entries = walk.Block(list, n, 4, "a connection list");
      for (uint32_t k = 0; entries != nullptr && k < n; ++k)
        walk.Member(entries[k], connectionAt, connections, sizeof(SectorConnection),
                    "a connection-list entry");
    }
    if (s.lightPresent != 0)
      walk.Block(s.light, 1, sizeof(LightDef), "a sector light");
    uint16_t* index = walk.Block(s.spheres, s.sphereCount, 2, "sphere indices");
    for (uint32_t k = 0; index != nullptr && k < s.sphereCount; ++k)
      if (index[k] >= spheres)
        walk.Fail("a sphere index", index[k]);
    walk.Block(s.figures, s.figureCount, TRACK_FIGURE_BYTES, "figure instances");
    walk.Block(s.glows, s.glowCount, TRACK_GLOW_BYTES, "glows");
    walk.Block(s.emitters, s.emitterCount, 4, "particle emitters");
    walk.Block(s.sounds, s.soundCount, TRACK_SOUND_EMITTER_BYTES, "sound emitters");
    walk.Block(s.sprites, s.spriteCount, 4, "light sprites");
    if (fix)
      s.cache = nullptr;
  }
  return walk.Ok();
}

void EdgePoint(float* out, const SectorEdge* e, float t)
{
  out[0] = e->x + t * e->sideX;
  out[1] = e->z + t * e->sideZ;
}

void Normalize2(float* v, float x, float z)
{
  const float l2 = x * x + z * z;
  if (l2 == 0.0f)
  {
    v[0] = 0.0f;
    v[1] = 1.0f;
    return;
  }
  const float l = math_Sqrt(l2);
  v[0] = x / l;
  v[1] = z / l;
}

void Corners(float (*out)[2], const Sector& s, const float* nearT, const float* farT)
{
  EdgePoint(out[0], s.nearEdge.get(), nearT[0]);
  EdgePoint(out[1], s.farEdge.get(), farT[0]);
  EdgePoint(out[2], s.farEdge.get(), farT[1]);
  EdgePoint(out[3], s.nearEdge.get(), nearT[1]);
}

float Dist2(const float* a, const float* b)
{
  const float dx = a[0] - b[0], dz = a[1] - b[1];
  return dx * dx + dz * dz;
}

void BoundingCircle(SectorCache& c)
{
  int a = 0, b = 1;
  float best = -1.0f;
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j)
      if (Dist2(c.inner[i], c.inner[j]) > best)
      {
        best = Dist2(c.inner[i], c.inner[j]);
        a = i;
        b = j;
      }
  c.centre[0] = 0.5f * (c.inner[a][0] + c.inner[b][0]);
  c.centre[1] = 0.5f * (c.inner[a][1] + c.inner[b][1]);
  float r2 = 0.25f * best;
  for (int i = 0; i < 4; ++i)
    if (Dist2(c.inner[i], c.centre) > r2)
      r2 = Dist2(c.inner[i], c.centre);
  c.radius = math_Sqrt(r2);
}

void BuildCache(Sector& s, SectorCache& c)
{
  Corners(c.outer, s, s.outerNear, s.outerFar);
  for (int k = 0; k < 4; ++k)
  {
    const float* p = c.outer[k];
    const float* q = c.outer[(k + 1) % 4];
    Normalize2(c.outerNormals[k], q[1] - p[1], p[0] - q[0]);
  }
  Corners(c.inner, s, s.innerNear, s.innerFar);
  for (int k = 0; k < 4; ++k)
  {
    c.edges[k][0] = c.inner[(k + 1) % 4][0] - c.inner[k][0];
    c.edges[k][1] = c.inner[(k + 1) % 4][1] - c.inner[k][1];
    Normalize2(c.normals[k], c.edges[k][1], -c.edges[k][0]);
  }
  BoundingCircle(c);
  c.visitStamp = c.testStamp = 0;
  for (int l = 0; l < SECTOR_LISTS; ++l)
    list_Init(&c.lists[l], 0);
  s.cache = &c;
}

bool SameColour(const SectorColour* a, const SectorColour* b)
{
  return a->kind == b->kind && a->intensity == b->intensity &&
         std::memcmp(a->colour, b->colour, sizeof(a->colour)) == 0;
}

bool SameLight(const Sector* a, const Sector* b)
{
  if (a->lightPresent == 0 || b->lightPresent == 0)
    return a->lightPresent == 0 && b->lightPresent == 0;
  const LightDef* p = a->light.get();
  const LightDef* q = b->light.get();
  return p->kind == q->kind && p->intensity == q->intensity &&
         std::memcmp(p->colour, q->colour, sizeof(p->colour)) == 0 &&
         std::memcmp(p->direction, q->direction, sizeof(p->direction)) == 0;
}

void MergeLights()
{
  for (uint32_t i = 0; i < sector_Count; ++i)
  {
    Sector& s = sector_Array[i];
    SectorCache& c = *s.cache;
    const Sector* far = s.nextCount > 0 ? s.next[0]->to.get() : &s;
    c.colour = const_cast<SectorColour*>(&s.ambient);
    c.farColour = const_cast<SectorColour*>(&far->ambient);
    c.light = &s.lightPresent;
    c.farLight = const_cast<uint32_t*>(&far->lightPresent);
    c.coloursEqual = SameColour(&s.ambient, &far->ambient) ? 1 : 0;
    c.lightsEqual = SameLight(&s, far) ? 1 : 0;
  }
}

void ComputeDistances()
{
  for (uint32_t i = 0; i < sector_Count; ++i)
  {
    Sector& s = sector_Array[i];
    SectorCache& c = *s.cache;
    c.farDistance = s.farEdge->distance;
    c.nearDistance = s.nearEdge->kind == 1 ? c.farDistance : s.nearEdge->distance;
    c.length = c.farDistance - c.nearDistance;
  }
}

void ClampVisibleLists()
{
  for (uint32_t i = 0; i < sector_Count; ++i)
  {
    Sector& s = sector_Array[i];
    for (uint32_t* n : {&s.forwardCount, &s.backwardCount})
      if (*n > SECTOR_VISIBLE_MAX)
      {
        debug_Print("Sector %u: visible list of %u clamped to %d\n", i, *n, SECTOR_VISIBLE_MAX);
        *n = SECTOR_VISIBLE_MAX;
      }
  }
}

void Forget()
{
  sector_Track = nullptr;
  s_world = nullptr;
  sector_Array = nullptr;
  sector_Count = 0;
  sector_Cache = nullptr;
  sector_ParticleTypes = nullptr;
  sector_ParticleTypeCount = 0;
  s_instances = s_waterfalls = nullptr;
  s_instanceCount = s_waterfallCount = 0;
}

bool Visit(Sector* s)
{
  if (s->cache->visitStamp == sector_VisitStamp)
    return false;
  s->cache->visitStamp = sector_VisitStamp;
  return true;
}
} // namespace

int sector_LoadCache(void* track, uint32_t trackBytes)
{
  uint8_t* base = static_cast<uint8_t*>(track);
  if (!WalkTrack(base, trackBytes, false))
    return 0;
  void* mark = level_GetMark();
  const uint32_t sectors = Word(base, TRACK_SECTOR_COUNT);
  const uint32_t types = Word(base, TRACK_PARTICLE_TYPE_COUNT);
  const uint64_t cacheBytes = static_cast<uint64_t>(sizeof(SectorCache)) * sectors;
  if (cacheBytes + 4ull * types > level_BytesFree())
  {
    debug_Print(">>> Track refused: %llu bytes of sector cache do not fit the level heap\n",
                static_cast<unsigned long long>(cacheBytes));
    return 0;
  }
  WalkTrack(base, trackBytes, true);
  sector_Track = base;
  s_world = base + TRACK_WORLD;
  sector_Count = sectors;
  sector_Array = WordAt<Sector>(base, TRACK_SECTORS).get();
  s_instanceCount = Word(base, TRACK_INSTANCE_COUNT);
  s_instances = WordAt<uint8_t>(base, TRACK_INSTANCES).get();
  s_waterfallCount = Word(base, TRACK_WATERFALL_COUNT);
  s_waterfalls = WordAt<uint8_t>(base, TRACK_WATERFALLS).get();
  ClampVisibleLists();

  uint8_t* typeRecords = WordAt<uint8_t>(base, TRACK_PARTICLE_TYPES).get();
  sector_ParticleTypes = types ? static_cast<Ptr32<void>*>(level_Alloc(4 * types)) : nullptr;
  sector_ParticleTypeCount = sector_ParticleTypes != nullptr ? types : 0;
  for (uint32_t i = 0; i < sector_ParticleTypeCount; ++i)
    sector_ParticleTypes[i] = typeRecords + i * TRACK_PARTICLE_TYPE_BYTES;

  sector_Cache = static_cast<SectorCache*>(level_Alloc(static_cast<uint32_t>(cacheBytes)));
  if (sector_Cache == nullptr)
  {
    level_Release(mark);
    Forget();
    return 0;
  }
  debug_Print("Allocated %i bytes for sector cache.\n", static_cast<int>(cacheBytes));
  sector_BuildData();
  if (!tws_InitPool() || !worldlight_InitPool() || !worldob_InitList())
  {
    debug_Print(">>> Track refused: its pools do not fit the level heap\n");
    level_Release(mark);
    Forget();
    return 0;
  }
  sector_CreateTerrainLights();
  return 1;
}

void sector_CreateTerrainLights()
{
  const uint32_t n = Word(s_world, WORLD_TERRAIN_LIGHT_COUNT);
  const LightDef* defs = WordAt<LightDef>(s_world, WORLD_TERRAIN_LIGHTS).get();
  for (uint32_t i = 0; i < n; ++i)
  {
    if (level_BytesFree() < sizeof(WorldLight))
    {
      debug_Print("Not enough memory for terrain light objects.\n");
      return;
    }
    auto* light = static_cast<WorldLight*>(level_AllocClear(sizeof(WorldLight)));
    const LightDef& d = defs[i];
    worldlight_Attach(light, s_world);
    worldlight_SetFromDef(light, d);
    for (int k = 0; k < 3; ++k)
    {
      light->position[k] = d.position[k];
      light->direction[k] = d.direction[k];
    }
    if (worldlight_CreateHook)
      worldlight_CreateHook(light, &d);
    worldlight_UpdateSectors(light);
  }
}

void sector_UnloadCache()
{
  if (sector_Track == nullptr)
    return;
  worldob_RemoveAll();
  worldlight_ResetPool();
  tws_ResetPool();
  Forget();
}

int sector_Init()
{
  Forget();
  sector_VisitStamp = 0;
  return 1;
}

void sector_BuildData()
{
  for (uint32_t i = 0; i < sector_Count; ++i)
  {
    sector_Cache[i] = SectorCache{};
    BuildCache(sector_Array[i], sector_Cache[i]);
  }
  ComputeDistances();
  MergeLights();
  sector_VisitStamp = 0;
  debug_Print("%d bytes remaining after Sector Data build\n", static_cast<int>(level_BytesFree()));
}

int sector_ContainsPoint(const Sector* sector, float x, float z)
{
  const SectorCache& c = *sector->cache;
  int negative = 0;
  for (int k = 0; k < 4; ++k)
  {
    const float* p = c.inner[k];
    const float* q = c.inner[(k + 1) % 4];
    const float cross = (q[1] - p[1]) * (x - q[0]) - (q[0] - p[0]) * (z - q[1]);
    if (cross < 0.0f)
      ++negative;
  }
  return negative == 0 || negative == 4 ? 1 : 0;
}

int sector_SphereTouches(const Sector* sector, float x, float z, float r)
{
  const SectorCache& c = *sector->cache;
  const float dx = x - c.centre[0], dz = z - c.centre[1];
  if (dx * dx + dz * dz > (c.radius + r) * (c.radius + r))
    return 0;
  for (int k = 0; k < 4; ++k)
  {
    const float* corner = k < 2 ? c.inner[1] : c.inner[3];
    const float d = c.normals[k][0] * (x - corner[0]) + c.normals[k][1] * (z - corner[1]);
    if (d < -r)
      return 0;
  }
  return 1;
}

uint32_t sector_NewVisitStamp()
{
  return ++sector_VisitStamp;
}

Sector* sector_FindNear(int32_t depth, Sector* s, float x, float z)
{
  SectorCache& c = *s->cache;
  c.visitStamp = sector_VisitStamp;
  if (c.testStamp != sector_VisitStamp)
  {
    c.testStamp = sector_VisitStamp;
    if (sector_ContainsPoint(s, x, z))
      return s;
  }
  if (depth == 0)
    return nullptr;
  for (uint32_t i = 0; i < s->prevCount; ++i)
  {
    Sector* other = s->prev[i]->from.get();
    if (other->cache->visitStamp != sector_VisitStamp)
      if (Sector* hit = sector_FindNear(depth - 1, other, x, z))
        return hit;
  }
  for (uint32_t i = 0; i < s->nextCount; ++i)
  {
    Sector* other = s->next[i]->to.get();
    if (other->cache->visitStamp != sector_VisitStamp)
      if (Sector* hit = sector_FindNear(depth - 1, other, x, z))
        return hit;
  }
  return nullptr;
}

Sector* sector_Find(Sector* hint, float x, float z)
{
  sector_NewVisitStamp();
  if (hint != nullptr)
    if (Sector* hit = sector_FindNear(6, hint, x, z))
      return hit;
  for (uint32_t i = 0; i < sector_Count; ++i)
    if (sector_ContainsPoint(&sector_Array[i], x, z))
      return &sector_Array[i];
  return nullptr;
}

int sector_IsConnected(Sector* target, Sector* from, int32_t depth)
{
  from->cache->visitStamp = sector_VisitStamp;
  if (from == target)
    return 1;
  if (depth <= 0)
    return 0;
  for (uint32_t i = 0; i < from->nextCount; ++i)
    if (Visit(from->next[i]->to.get()) &&
        sector_IsConnected(target, from->next[i]->to.get(), depth - 1))
      return 1;
  for (uint32_t i = 0; i < from->prevCount; ++i)
    if (Visit(from->prev[i]->from.get()) &&
        sector_IsConnected(target, from->prev[i]->from.get(), depth - 1))
      return 1;
  return 0;
}

void sector_ResetPath()
{
  sector_PathLength = 0;
}

int sector_FindPath(Sector* from, Sector* to, int forward, int32_t depth)
{
  from->cache->visitStamp = sector_VisitStamp;
  if (from == to)
    return 1;
  if (depth <= 0)
    return 0;
  // Only steps in the searched direction: a walk back through previous connections would
  // answer a forward search with a path of no recorded connections, and a skip against the
  // track would then fire nothing.
  {
    const bool next = forward != 0;
    const uint32_t n = next ? from->nextCount : from->prevCount;
    for (uint32_t i = 0; i < n; ++i)
    {
      SectorConnection* c = next ? from->next[i].get() : from->prev[i].get();
      Sector* other = next ? c->to.get() : c->from.get();
      if (!Visit(other))
        continue;
      const int32_t before = sector_PathLength;
      // The buffer holds SECTOR_PATH_MAX; a longer path is no path the caller fires.
      if (sector_PathLength < SECTOR_PATH_MAX)
        sector_Path[sector_PathLength++] = c;
      if (sector_FindPath(other, to, forward, depth - 1))
        return 1;
      sector_PathLength = before;
    }
  }
  return 0;
}

int32_t sector_IndexOf(const Sector* sector)
{
  if (sector == nullptr || sector_Array == nullptr || sector < sector_Array ||
      sector >= sector_Array + sector_Count)
    return -1;
  return static_cast<int32_t>(sector - sector_Array);
}

uint32_t sector_VisibleCount(const Sector* sector)
{
  return sector->forwardCount;
}
