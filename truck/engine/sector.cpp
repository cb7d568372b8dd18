// sector.cpp -- the track's sectors: checking and fixing up the track object, the cache, the
// searches.
#include "truck/engine/sector.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "engine/mesh3d.h"
#include "truck/engine/figure.h"
#include "truck/engine/flow.h"
#include "truck/engine/fog.h"
#include "truck/engine/gfx.h"
#include "truck/engine/level.h"
#include "truck/engine/light.h"
#include "truck/engine/math.h"
#include "truck/engine/mesh3d.h"
#include "truck/engine/mstack.h"
#include "truck/engine/objcoll.h"
#include "truck/engine/obsys.h"
#include "truck/engine/particle.h"
#include "truck/engine/path.h"
#include "truck/engine/spark.h"
#include "truck/engine/ps2draw.h"
#include "truck/engine/actsys.h"
#include "truck/engine/puddle.h"
#include "truck/engine/wavegen.h"
#include "truck/engine/waterfall.h"
#include "truck/engine/render_calls.h"
#include "truck/engine/shadow.h"
#include "truck/engine/skid.h"
#include "truck/engine/tmu.h"
#include "truck/engine/tws.h"
#include "truck/engine/worldcoll.h"
#include "truck/engine/worldlight.h"
#include "truck/engine/worldob.h"
#include "truck/engine/xlucent.h"

using console::ee::AddrOf;

// The table points into the loaded track object, while sector_Cache is a separate block on the
// level heap with one record for each sector at the same index. Both are null and the count is 0
// when no track is loaded.
Sector* sector_Array = nullptr;
uint32_t sector_Count = 0;
SectorCache* sector_Cache = nullptr;
uint8_t* sector_Track = nullptr;
Ptr32<void>* sector_ParticleTypes = nullptr;
uint32_t sector_ParticleTypeCount = 0;
// A sector counts as visited when its cache's visitStamp equals this number, so raising the number
// clears all marks at once. After sector_BuildData both are 0, so every sector looks visited until
// sector_NewVisitStamp has been called.
uint32_t sector_VisitStamp = 0;
// The connections of the path being searched, in order from the start sector. Only the first
// sector_PathLength entries mean anything.
SectorConnection* sector_Path[SECTOR_PATH_MAX];
int32_t sector_PathLength = 0;

namespace
{
uint8_t* s_world = nullptr;
uint32_t s_instanceCount = 0, s_waterfallCount = 0;
uint8_t* s_instances = nullptr;
uint8_t* s_waterfalls = nullptr;

// Reads a copy of a raw word of the object. memcpy keeps the read free of alignment and aliasing
// assumptions, and the copy stays an offset even after the fixing pass has turned the word itself
// into an address.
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
  // Only the checking pass needs the level heap; in the fixing pass m_mark and m_claimed stay null
  // and the constructor does nothing more.
  TrackWalk(uint8_t* base, uint32_t size, bool fix) : m_base(base), m_size(size), m_fix(fix)
  {
    // The check marks every word it will turn: a word two records claim (tables laid over one
    // another) would be turned twice, the second time from an address.
    if (fix)
      return;
    m_mark = level_GetMark();
    // One bit for each 4-byte word, rounded up to whole 32-bit words. An object of 1000 bytes has
    // 250 words, so (250 + 31) / 32 = 8 words, or 32 bytes.
    const uint32_t bytes = (size / 4 + 31) / 32 * 4;
    if (level_BytesFree() >= bytes)
      m_claimed = static_cast<uint32_t*>(level_AllocClearChecked(bytes));
    if (!m_claimed)
      Refuse("no room to check its words");
  }
  // Gives the bit table back when the walk ends, so the level heap is as it was before the check
  // and sector_LoadCache can take its own mark and measure the free bytes afterwards.
  ~TrackWalk()
  {
    if (m_mark)
      level_Release(m_mark);
  }
  TrackWalk(const TrackWalk&) = delete;
  TrackWalk& operator=(const TrackWalk&) = delete;

  // Once this is false it stays false: Block and Member then return null, and later failures print
  // nothing. Callers can therefore run on through several calls and test once, as long as they
  // test the pointers they use.
  bool Ok() const { return m_ok; }

  // A block of count records of stride bytes at the offset in word; 0 is none (count 0 only).
  template <typename T> T* Block(Ptr32<T>& word, uint32_t count, uint32_t stride, const char* what)
  {
    // In both passes the word still holds an offset here, since Place rewrites it only at the end.
    // That is why a word may go through Block or Member only once in the fixing pass.
    const uint32_t at = Raw(word);
    if (!m_ok)
      return nullptr;
    if (at == 0)
    {
      if (count != 0)
        Fail(what, at);
      return nullptr;
    }
    // Summed in 64 bits so that a huge count can't wrap. With at = 16, count = 0x40000000 and
    // stride 4 the end is 0x100000010 and is refused, where a 32-bit sum would give 16 and pass.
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
    // The order matters: the first test keeps the unsigned subtraction from wrapping. For a table
    // at 100 with 3 records of 40 bytes, 100, 140 and 180 pass, 150 falls between records, and 220
    // gives index 3 and is refused.
    if (at < tableAt || (at - tableAt) % stride != 0 || (at - tableAt) / stride >= count)
    {
      Fail(what, at);
      return nullptr;
    }
    return Place(word, at);
  }

  uint8_t* Base() const { return m_base; }

  // An index into a table of `limit` records.
  void Index(const char* what, uint32_t index, uint32_t limit)
  {
    // Testing m_ok here keeps the message to the first failure, though the index itself is
    // compared on every call.
    if (index >= limit && m_ok)
    {
      debug_Print(">>> Track refused: %s %u past its table of %u\n", what, index, limit);
      m_ok = false;
    }
  }

  // A record that names something it may not.
  void Refuse(const char* what)
  {
    if (m_ok)
      debug_Print(">>> Track refused: %s\n", what);
    m_ok = false;
  }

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
    // The place is that of the word being turned, not of what it names. A word outside the object,
    // such as the local one WalkTrack uses for tripwire entries, has no bit in the table, and the
    // range test below skips it.
    const auto place = reinterpret_cast<uintptr_t>(&word) - reinterpret_cast<uintptr_t>(m_base);
    if (m_claimed && place < m_size)
    {
      uint32_t& bits = m_claimed[place / 4 / 32];
      const uint32_t bit = 1u << (place / 4 % 32);
      if (bits & bit)
        Refuse("a word that two records share");
      bits |= bit;
    }
    // The pointer is real in both passes, so the checking pass can read the records it has just
    // checked while their words still hold offsets.
    T* p = reinterpret_cast<T*>(m_base + at);
    if (m_fix)
      word = Ptr32<T>(p);
    return p;
  }

  uint8_t* m_base;
  uint32_t m_size;
  bool m_fix;
  bool m_ok = true;
  void* m_mark = nullptr;
  uint32_t* m_claimed = nullptr; // a bit a word, in the check only
};

// Gives the word in place, not a copy as Word does, because Block must be able to overwrite it in
// the fixing pass.
template <typename T> Ptr32<T>& WordAt(uint8_t* base, uint32_t at)
{
  return *reinterpret_cast<Ptr32<T>*>(base + at);
}

// A particle type's frame tables: frameCount words each, inside the object; every texture an
// entry of the texture manager, every mesh an object the object system placed and prepared.
void WalkParticleType(TrackWalk& walk, ParticleType& t)
{
  const uint32_t frames = t.frameCount;
  // A type may lack a table even when frameCount isn't 0. Without this test Block would refuse the
  // track for a count without an offset.
  if (t.textures.addr() != 0)
    if (auto* tex = walk.Block(t.textures, frames, 4, "a particle type's textures"))
      for (uint32_t k = 0; k < frames; ++k)
        if (tex[k].addr() != 0 && !tex_IsEntry(tex[k].get()))
          walk.Refuse("a particle type's frame names no texture");
  if (t.meshes.addr() != 0)
    if (auto* mesh = walk.Block(t.meshes, frames, 4, "a particle type's meshes"))
      for (uint32_t k = 0; k < frames; ++k)
        if (mesh[k].addr() != 0 &&
            (!obsys_IsPlaced(mesh[k].get()) || !mesh3d_IsPrepared(mesh[k].get())))
          walk.Refuse("a particle type's frame names no prepared mesh");
}

// The collision grid (our words): the polygons' vertex indices and each cell's list of polygon
// indices must name records of their tables.
void WalkGrid(TrackWalk& walk, uint8_t* base, bool fix)
{
  const uint32_t vertices = Word(base, TRACK_COLL_VERTEX_COUNT);
  const uint32_t polygons = Word(base, TRACK_COLL_POLYGON_COUNT);
  const uint64_t cells =
      static_cast<uint64_t>(Word(base, TRACK_COLL_CELLS_X)) * Word(base, TRACK_COLL_CELLS_Z);
  // The product is limited so that it fits 32 bits again, also after it is multiplied by the
  // record size. The cast in the Block call below relies on this.
  if (cells > 0xffffffffu / sizeof(CollCell))
  {
    walk.Fail("collision cells", Word(base, TRACK_COLL_CELLS));
    return;
  }
  walk.Block(WordAt<float>(base, TRACK_COLL_VERTICES), vertices, 12, "collision vertices");
  CollPolygon* polygon = walk.Block(WordAt<CollPolygon>(base, TRACK_COLL_POLYGONS), polygons,
                                    sizeof(CollPolygon), "collision polygons");
  CollCell* cell = walk.Block(WordAt<CollCell>(base, TRACK_COLL_CELLS),
                              static_cast<uint32_t>(cells), sizeof(CollCell), "collision cells");
  if (!walk.Ok())
    return;
  // Indices aren't turned into addresses, so checking them once is enough and the fixing pass
  // skips it. The cells' list offsets further down do have to be visited in both passes.
  for (uint32_t i = 0; polygon != nullptr && i < polygons && !fix; ++i)
    for (uint16_t v : polygon[i].v)
      walk.Index("a collision polygon's vertex", v, vertices);
  for (uint32_t i = 0; cell != nullptr && i < cells && walk.Ok(); ++i)
  {
    const uint16_t* index =
        walk.Block(cell[i].polygons, cell[i].count, 2, "a collision cell's polygon list");
    for (uint32_t k = 0; index != nullptr && k < cell[i].count && !fix; ++k)
      walk.Index("a collision cell's polygon", index[k], polygons);
  }
}

// The path network (our words): every sector's edges name path points, its links name sectors
// or (with the list flags) sector lists, and every arm of a list names a sector.
void WalkPath(TrackWalk& walk, uint8_t* base)
{
  // The three table offsets are read before the Block calls below, which replace them with
  // addresses in the fixing pass. Every Member call here measures against these saved values.
  const uint32_t points = Word(base, TRACK_PATH_POINT_COUNT);
  const uint32_t sectors = Word(base, TRACK_PATH_SECTOR_COUNT);
  const uint32_t lists = Word(base, TRACK_PATH_LIST_COUNT);
  const uint32_t pointAt = Word(base, TRACK_PATH_POINTS);
  const uint32_t sectorAt = Word(base, TRACK_PATH_SECTORS);
  const uint32_t listAt = Word(base, TRACK_PATH_LISTS);
  walk.Block(WordAt<PathPoint>(base, TRACK_PATH_POINTS), points, sizeof(PathPoint), "path points");
  auto* sector = walk.Block(WordAt<PathSector>(base, TRACK_PATH_SECTORS), sectors,
                            sizeof(PathSector), "path sectors");
  auto* list = walk.Block(WordAt<PathSectorList>(base, TRACK_PATH_LISTS), lists,
                          sizeof(PathSectorList), "path sector lists");
  // Checks one link against the table that its flag selects. The field is a plain integer, so it
  // is viewed as a Ptr32 to go through Member. A link of 0 means there is no neighbour and stays
  // 0.
  auto link = [&](uint32_t& word, bool isList, const char* what)
  {
    if (word == 0)
      return;
    auto& w = reinterpret_cast<Ptr32<void>&>(word);
    if (isList)
      walk.Member(w, listAt, lists, sizeof(PathSectorList), what);
    else
      walk.Member(w, sectorAt, sectors, sizeof(PathSector), what);
  };
  for (uint32_t i = 0; sector != nullptr && i < sectors && walk.Ok(); ++i)
  {
    PathSector& s = sector[i];
    walk.Member(s.nearEdge, pointAt, points, sizeof(PathPoint), "a path sector's near edge");
    walk.Member(s.farEdge, pointAt, points, sizeof(PathPoint), "a path sector's far edge");
    link(s.pPrev, (s.flags & PATH_PREV_LIST) != 0, "a path sector's previous link");
    link(s.pNext, (s.flags & PATH_NEXT_LIST) != 0, "a path sector's next link");
  }
  for (uint32_t i = 0; list != nullptr && i < lists && walk.Ok(); ++i)
  {
    PathSectorList& l = list[i];
    // The count is signed in the record; a negative one is refused before the cast below can make
    // it a huge unsigned number.
    if (l.count < 0)
      walk.Fail("a path sector list's count", listAt + i * sizeof(PathSectorList));
    auto* arms = walk.Block(l.arms, static_cast<uint32_t>(l.count), 4, "a path sector list's arms");
    for (int32_t k = 0; arms != nullptr && k < l.count && walk.Ok(); ++k)
      walk.Member(arms[k], sectorAt, sectors, sizeof(PathSector), "a path sector list's arm");
  }
}

// Runs twice over the same data, first with fix false and then with fix true, and takes the same
// way both times. The second run relies on the first having passed. It can't be repeated on the
// same object, because the words then hold addresses.
bool WalkTrack(uint8_t* base, uint32_t size, bool fix)
{
  TrackWalk walk(base, size, fix);
  // This has to come first, because the Word calls below read the header without a bounds check of
  // their own.
  if (size < TRACK_HEADER_BYTES)
  {
    walk.Fail("the header", size);
    return false;
  }
  const uint32_t sectors = Word(base, TRACK_SECTOR_COUNT);
  const uint32_t edges = Word(base, TRACK_EDGE_COUNT);
  const uint32_t connections = Word(base, TRACK_CONNECTION_COUNT);
  // Saved as offsets for the Member calls much further down. Reading them there would give
  // addresses in the fixing pass, and every reference would then seem to lie outside its table.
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
  const uint32_t instanceCount = Word(base, TRACK_INSTANCE_COUNT);
  auto* instances = walk.Block(WordAt<R2Instance>(base, TRACK_INSTANCES), instanceCount,
                               TRACK_INSTANCE_BYTES, "instances");
  // An instance's wave record (puddles, wave surfaces) is an offset like the rest, 0 for none.
  for (uint32_t i = 0; instances != nullptr && i < instanceCount && walk.Ok(); ++i)
  {
    if (instances[i].wave.addr() != 0)
      walk.Block(instances[i].wave, 1, sizeof(WaveRecord), "an instance's wave record");
    // Its sound emitters: a count, then the records, all inside the object.
    if (const uint32_t at = instances[i].emitters.addr(); at != 0)
    {
      uint16_t count = 0;
      if (at % 4 == 0 && at <= size - 4)
        std::memcpy(&count, base + at, 2);
      walk.Block(instances[i].emitters, 1, 4 + TRACK_SOUND_EMITTER_BYTES * count,
                 "an instance's sound emitters");
    }
  }
  walk.Block(WordAt<uint8_t>(base, TRACK_WATERFALLS), Word(base, TRACK_WATERFALL_COUNT),
             TRACK_WATERFALL_BYTES, "waterfalls");
  const uint32_t typeAt = Word(base, TRACK_PARTICLE_TYPES);
  const uint32_t typeCount = Word(base, TRACK_PARTICLE_TYPE_COUNT);
  auto* types = walk.Block(WordAt<ParticleType>(base, TRACK_PARTICLE_TYPES), typeCount,
                           TRACK_PARTICLE_TYPE_BYTES, "particle types");
  for (uint32_t i = 0; types != nullptr && i < typeCount; ++i)
    WalkParticleType(walk, types[i]);
  uint8_t* world = base + TRACK_WORLD;
  walk.Block(WordAt<uint8_t>(world, WORLD_TERRAIN_LIGHTS), Word(world, WORLD_TERRAIN_LIGHT_COUNT),
             TRACK_LIGHT_DEF_BYTES, "terrain lights");
  const uint32_t spheres = Word(world, WORLD_SPHERE_COUNT);
  walk.Block(WordAt<uint8_t>(world, WORLD_SPHERES), spheres, TRACK_SPHERE_BYTES, "spheres");
  // The terrain: the world record's mesh tables; its parts are the sectors' meshes. The
  // renderer checks the indices and materials when it prepares the mesh.
  auto* terrain = reinterpret_cast<Mesh*>(world);
  // The parts' offset is kept for the check that each sector's meshes lie in this table; the next
  // line turns the word in the fixing pass.
  const uint32_t partAt = terrain->parts.addr();
  auto* parts = walk.Block(terrain->parts, terrain->partCount, sizeof(MeshPart), "terrain parts");
  walk.Block(terrain->groups, terrain->groupCount, sizeof(MeshGroup), "terrain groups");
  walk.Block(terrain->triangles, terrain->triangleCount, sizeof(MeshTriangle), "terrain triangles");
  walk.Block(terrain->materials, terrain->materialCount, sizeof(Material), "terrain materials");
  walk.Block(terrain->positions, terrain->positionCount, sizeof(PositionRecord),
             "terrain positions");
  walk.Block(terrain->coords, terrain->coordCount, 8, "terrain coordinates");
  walk.Block(terrain->vertices, terrain->vertexCount, sizeof(VertexRecord), "terrain vertices");
  walk.Block(terrain->normals, terrain->normalCount, 12, "terrain normals");
  if (fix)
    terrain->nextLod = nullptr; // the terrain has no other levels
  // The groups' own words are reached only through the parts, not through the group table above.
  // Two parts that name the same group would claim its words twice, and the checking pass refuses
  // that.
  for (uint32_t p = 0; parts != nullptr && p < terrain->partCount && walk.Ok(); ++p)
  {
    MeshGroup* groups =
        walk.Block(parts[p].groups, parts[p].groupCount, sizeof(MeshGroup), "a terrain group");
    for (uint32_t g = 0; groups != nullptr && g < parts[p].groupCount; ++g)
    {
      walk.Block(groups[g].triangles, groups[g].triangleCount, sizeof(MeshTriangle),
                 "a terrain group's triangles");
      walk.Block(groups[g].material, 1, sizeof(Material), "a terrain material");
    }
  }
  // The walks below and the edge loop use raw counts and table pointers, so they must not start
  // after a failure, when those pointers may be null.
  if (!walk.Ok())
    return false;
  WalkGrid(walk, base, fix);
  if (!walk.Ok())
    return false;
  WalkPath(walk, base);
  if (!walk.Ok())
    return false;

  // An edge without fog passes a count of 0, which Block accepts together with an offset of 0.
  for (uint32_t i = 0; i < edges; ++i)
    walk.Block(edge[i].fog, edge[i].fog.addr() != 0 ? 1 : 0, sizeof(FogSettings), "an edge's fog");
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
    // A sector's meshes are terrain parts, which the renderer has checked.
    const uint32_t meshAt = s.meshes.addr();
    // The whole run must fit, not just its first mesh. With 10 parts, a run that starts at index 8
    // may have 2 meshes (8 + 2 = 10) but not 3. It is done in the checking pass only, as the word
    // is an address afterwards.
    if (s.meshCount != 0 && !fix &&
        (meshAt < partAt || (meshAt - partAt) % sizeof(MeshPart) != 0 ||
         (meshAt - partAt) / sizeof(MeshPart) + s.meshCount > terrain->partCount))
      walk.Fail("sector meshes outside the terrain's parts", meshAt);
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
    // Without the present flag the light word is neither checked nor turned into an address, so it
    // must not be followed. SameLight and LightOf both test the flag first.
    if (s.lightPresent != 0)
      walk.Block(s.light, 1, sizeof(LightDef), "a sector light");
    uint16_t* index = walk.Block(s.spheres, s.sphereCount, 2, "sphere indices");
    for (uint32_t k = 0; index != nullptr && k < s.sphereCount; ++k)
      if (index[k] >= spheres)
        walk.Fail("a sphere index", index[k]);
    walk.Block(s.figures, s.figureCount, TRACK_FIGURE_BYTES, "figure instances");
    walk.Block(s.glows, s.glowCount, TRACK_GLOW_BYTES, "glows");
    auto* emitters = reinterpret_cast<ParticleEmitter*>(
        walk.Block(s.emitters, s.emitterCount, sizeof(ParticleEmitter), "particle emitters"));
    for (uint32_t k = 0; emitters != nullptr && k < s.emitterCount; ++k)
    {
      ParticleEmitter& e = emitters[k];
      walk.Member(e.type, typeAt, typeCount, TRACK_PARTICLE_TYPE_BYTES,
                  "an emitter's particle type");
      if (fix)
      {
        // The words the game fills at run time: track data names no code and no records.
        e.callback = nullptr, e.parent = nullptr, e.current = nullptr;
        e.workHook = nullptr, e.drawHook = nullptr, e.collideHook = nullptr;
        e.ownerData = 0, e.state = 0, e.countdown = 0, e.emitted = 0;
        e.link = ListLink{};
      }
    }
    walk.Block(s.sounds, s.soundCount, TRACK_SOUND_EMITTER_BYTES, "sound emitters");
    walk.Block(s.sprites, s.spriteCount, sizeof(LightGlow), "light sprites");
    // BuildCache sets the real address later; until then a sector has no cache, and the searches
    // and draws can't be used on it.
    if (fix)
      s.cache = nullptr;
  }
  return walk.Ok();
}

// The parameter counts lengths of the edge's side vector from its base point. With x = 10, sideX =
// -1 and t = 4 the point's x is 6.
void EdgePoint(float* out, const SectorEdge* e, float t)
{
  out[0] = e->x + t * e->sideX;
  out[1] = e->z + t * e->sideZ;
}

// A zero vector becomes (0, 1) instead of a division by zero, so two corners that fall together
// still give a normal of length 1.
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

// The order is near, far, far, near, around the outline. Side 1 therefore lies on the far edge and
// side 3 on the near edge, with sides 0 and 2 between them. sector_GetFraction and
// sector_SphereTouches depend on this order.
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

// Takes the two corners farthest apart as the diameter, then widens the radius, without moving the
// centre, until the other corners lie inside as well. A square of side 10 has a squared diagonal
// of 200, so r2 is 50 and the radius about 7.07.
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
  // A quarter of the squared distance is the square of half the distance.
  float r2 = 0.25f * best;
  for (int i = 0; i < 4; ++i)
    if (Dist2(c.inner[i], c.centre) > r2)
      r2 = Dist2(c.inner[i], c.centre);
  c.radius = math_Sqrt(r2);
}

// Works out the geometry that the searches use and ties the record to its sector. The edge records
// must already be reachable through addresses, so this can run only after the fixing pass.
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
    // For corners (-5,0), (-5,10), (5,10), (5,0) side 0 is (0,10) and its normal (1,0), side 1 is
    // (10,0) and its normal (0,-1). The normals point into the sector, which the tests by signed
    // distance rely on.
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
    // The far end's lighting is that of the sector behind the first next connection. A sector
    // without one is paired with itself, so both equal flags become 1 and its lighting stays
    // constant over its length.
    const Sector* far = s.nextCount > 0 ? s.next[0]->to.get() : &s;
    c.colour = const_cast<SectorColour*>(&s.ambient);
    c.farColour = const_cast<SectorColour*>(&far->ambient);
    // This points at the flag, not at the light. LightOf reads the light's address from the word
    // after the flag, so light has to stay directly behind lightPresent in Sector.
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
    // The far distance must be set first, because a near edge of kind 1 takes it over. The length
    // is then 0.
    c.nearDistance = s.nearEdge->kind == 1 ? c.farDistance : s.nearEdge->distance;
    c.length = c.farDistance - c.nearDistance;
  }
}

// sector_Entered, sector_Left and s_marks have SECTOR_VISIBLE_MAX entries, and
// sector_UpdateVisibleChanges fills them without a test. This clamp is what keeps it inside them.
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

// Drops the pointers and counts without freeing anything. The blocks go when the caller releases
// the level heap.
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

void ForgetVisible();

// Marks a sector and tells whether this search is the first to reach it, so that loops in the
// track don't send a search round for ever.
bool Visit(Sector* s)
{
  if (s->cache->visitStamp == sector_VisitStamp)
    return false;
  s->cache->visitStamp = sector_VisitStamp;
  return true;
}
} // namespace

// Returns 1 when the track is ready and 0 when it is refused. The check and the size test come
// before anything is changed, so a refusal up to there leaves the object's words as offsets. A
// later failure releases the heap to the mark and clears the globals.
int sector_LoadCache(void* track, uint32_t trackBytes)
{
  uint8_t* base = static_cast<uint8_t*>(track);
  if (!WalkTrack(base, trackBytes, false))
    return 0;
  // Taken after the check has given back its bit table. Everything allocated from here on goes in
  // one release if the load fails.
  void* mark = level_GetMark();
  const uint32_t sectors = Word(base, TRACK_SECTOR_COUNT);
  const uint32_t types = Word(base, TRACK_PARTICLE_TYPE_COUNT);
  // Held in 64 bits, so that a large sector count can't wrap to a small size that would seem to
  // fit. The test below also counts 4 bytes for each particle type's table word.
  const uint64_t cacheBytes = static_cast<uint64_t>(sizeof(SectorCache)) * sectors;
  if (cacheBytes + 4ull * types > level_BytesFree())
  {
    debug_Print(">>> Track refused: %llu bytes of sector cache do not fit the level heap\n",
                static_cast<unsigned long long>(cacheBytes));
    return 0;
  }
  WalkTrack(base, trackBytes, true);
  // Its packets are built by the first frame's prime pass. A refused terrain draws nothing.
  const int prebuild = mesh3d_NoPrebuild;
  mesh3d_NoPrebuild = 1;
  mesh3d_PrepareMesh(base + TRACK_WORLD, base, trackBytes);
  mesh3d_NoPrebuild = prebuild;
  sector_Track = base;
  s_world = base + TRACK_WORLD;
  sector_Count = sectors;
  sector_Array = WordAt<Sector>(base, TRACK_SECTORS).get();
  s_instanceCount = Word(base, TRACK_INSTANCE_COUNT);
  s_instances = WordAt<uint8_t>(base, TRACK_INSTANCES).get();
  s_waterfallCount = Word(base, TRACK_WATERFALL_COUNT);
  s_waterfalls = WordAt<uint8_t>(base, TRACK_WATERFALLS).get();
  // Must come after sector_Array and sector_Count are set, since it works through them, and before
  // the first frame compares visible lists.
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
  // The remembered list points into the track that was drawn before. It has to go before the first
  // frame, or that frame would compare its sectors with records of the old object.
  ForgetVisible();
  return 1;
}

// Makes one dynamic light from each terrain light definition, with the terrain as its owner. It
// needs s_world and the light pool, so sector_LoadCache calls it after both exist.
void sector_CreateTerrainLights()
{
  const uint32_t n = Word(s_world, WORLD_TERRAIN_LIGHT_COUNT);
  const LightDef* defs = WordAt<LightDef>(s_world, WORLD_TERRAIN_LIGHTS).get();
  for (uint32_t i = 0; i < n; ++i)
  {
    // Running out of room keeps the lights made so far and does not fail the load.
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
    // Called last, when the light has its position and direction and the hook has had its turn.
    worldlight_UpdateSectors(light);
  }
}

// Does nothing without a track, so a second call is harmless. The removals come before Forget,
// while the sector table and its lists can still be reached. The level heap is not released here.
void sector_UnloadCache()
{
  if (sector_Track == nullptr)
    return;
  waterfall_RemoveAll();
  worldob_RemoveAll();
  // The records without an object (none hold the level heap's blocks past this).
  objcoll_RemoveAll();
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

// Clears and rebuilds every cache record. The per-sector loop has to finish first, because the two
// steps after it reach the records through each sector's cache pointer. The lists in the records
// become empty, so nothing may be linked to a sector when this runs.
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

// The point is inside when it lies on the same side of all four edges; accepting 0 or 4 negatives
// makes the answer independent of which way round the corners run. It tests the inner outline in x
// and z only, so height plays no part.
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

// The bounding circle rejects distant spheres cheaply, then each side is tested by signed
// distance. A sphere near a corner can pass all four sides without reaching the sector, so 1 means
// it may touch, while 0 is certain.
int sector_SphereTouches(const Sector* sector, float x, float z, float r)
{
  const SectorCache& c = *sector->cache;
  const float dx = x - c.centre[0], dz = z - c.centre[1];
  if (dx * dx + dz * dz > (c.radius + r) * (c.radius + r))
    return 0;
  for (int k = 0; k < 4; ++k)
  {
    // Corner 1 lies on sides 0 and 1, and corner 3 on sides 2 and 3, so these two give a point on
    // every side.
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

// Searches depth-first over previous, then next connections, at most depth steps away. It uses the
// current stamp and does not take a new one, so the caller must do that before a fresh search.
Sector* sector_FindNear(int32_t depth, Sector* s, float x, float z)
{
  SectorCache& c = *s->cache;
  c.visitStamp = sector_VisitStamp;
  // The second stamp keeps a sector from being tested twice for the same point when a caller
  // starts several searches under one stamp; the neighbours are still walked.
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

// Tries the hint's surroundings first, which is quick for something that moved a little since the
// last call. The near search stops after six steps and can come back empty, so the whole table is
// scanned before null is returned.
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

// Follows connections in both directions. The caller must take a new stamp first, or sectors
// marked by an earlier search are passed over. A sector is connected to itself, even at depth 0.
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

// Appends to sector_Path, so the caller needs sector_ResetPath as well as a new stamp before a
// fresh search. When both sectors are the same it returns 1 and adds no connection.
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
      // The length is kept so that a dead end can be undone. If A leads to B and C, and only C
      // reaches the goal, the step to B is dropped and the step to C takes its place in the
      // buffer.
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

// Gives -1 for null, for a pointer outside the table and when no track is loaded.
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

// ---- the world draw ----

Ptr32<Sector>* sector_Visible = nullptr;
uint32_t sector_VisibleNow = 0;
// Filled anew by each sector_UpdateVisibleChanges call and used up by sector_ProcessVisibleChanges
// right after it.
Sector* sector_Entered[SECTOR_VISIBLE_MAX];
Sector* sector_Left[SECTOR_VISIBLE_MAX];
uint32_t sector_EnteredCount = 0, sector_LeftCount = 0;
// The fog blend's current value, which follows its target in small steps from call to call and so
// has to last between frames.
float sector_FogK = 1.0f;
// While this is set, the next sector_RenderWorld with a track draws every sector once before the
// normal frame. It is set again whenever a frame is asked for without a track.
int sector_PrimePending = 1;

namespace
{
Sector* s_cameraSector = nullptr;
// Last frame's visible list itself, not a copy: it points into the track object and is good only
// as long as that is loaded.
Ptr32<Sector>* s_lastList = nullptr;
uint32_t s_lastCount = 0;
// Entry k belongs to slot k of last frame's list, not to a sector number. It holds the change
// frame in which that slot's sector was last found in the new list.
uint32_t s_marks[SECTOR_VISIBLE_MAX];
uint32_t s_changeFrame = 0;
float s_worldW = 0.0f;
float s_waterFade = 0.0f;
uint8_t s_waterFadeByte = 0;
Light s_sectorLight;
FogSettings s_scratchFog;

Mesh* WorldMesh()
{
  return reinterpret_cast<Mesh*>(s_world);
}

MeshPart* SectorMeshes(const Sector& s)
{
  return static_cast<MeshPart*>(s.meshes.get());
}

// The light-option bits of a definition's flag byte (4, 8, 32) as the light's (2, 4, 16).
uint8_t OptionBits(uint8_t flags)
{
  return static_cast<uint8_t>(((flags & 0x04) ? 0x02 : 0) | ((flags & 0x08) ? 0x04 : 0) |
                              ((flags & 0x20) ? 0x10 : 0));
}

// Reads two neighbouring words, the present flag and then the light's address, and gives null when
// the flag is 0.
const LightDef* LightOf(const Ptr32<uint32_t>& reference)
{
  const uint32_t* r = reference.get();
  if (r == nullptr || r[0] == 0)
    return nullptr;
  return reinterpret_cast<const Ptr32<LightDef>*>(r + 1)->get();
}

// The next link is fetched before f runs, so f may remove and free the link it is given, as
// sector_UpdateSparks does. It must not remove the one after it.
template <typename F> void EachLinked(List* list, F&& f)
{
  void* n = list_First(list);
  while (n != nullptr)
  {
    void* next = list_Next(list, n);
    f(n);
    n = next;
  }
}

// The owner carries no type, so the cast is right only for links from the SECTOR_LIST_OBJECTS
// list. The light and waterfall lists hold the same kind of link but have to be cast to their own
// types.
WorldOb* ObjectOf(void* link)
{
  return static_cast<WorldOb*>(static_cast<TwsLink*>(link)->record->owner.get());
}

void DrawGlows(Sector& s, bool prime)
{
  auto* glows = static_cast<SectorGlow*>(s.glows.get());
  for (uint32_t i = 0; i < s.glowCount; ++i)
  {
    SectorGlow& g = glows[i];
    auto* glow = reinterpret_cast<LightGlow*>(g.glow);
    // The scaling below is written into the shared record, so alpha is put back after each draw;
    // otherwise the glow would fade further every frame. The fade is restored only in the prime
    // pass, while a normal frame leaves its new value in the record.
    const float alpha = glow->alpha, fade = g.fade;
    const float owner = g.ownerFactor;
    if (g.flags & 1)
    {
      float v[3];
      gfx_WorldToView(v, glow->position);
      // The mean of the three view-space components, scaled by the glow's factor. At k = 0.5 a
      // normal frame sets the fade to 1 - 0.25 = 0.75, while the prime pass multiplies by 0.5.
      const float k = (v[0] + v[1] + v[2]) / 3.0f * g.distanceFactor;
      if (prime)
      {
        g.fade *= 1.0f - k;
        glow->alpha *= (1.0f - k) * owner;
      }
      else
      {
        g.fade = 1.0f - k * k;
        glow->alpha *= g.fade * owner;
      }
    }
    light_DrawGlows(glow, 1);
    glow->alpha = alpha;
    if (prime)
      g.fade = fade;
  }
}

void Flush()
{
  ps2draw_SwapBatch();
  ps2draw_FlushBins();
  ps2draw_FlushDeferred();
}

// Colour state and light window around a sector's own lighting.
struct Lit
{
  uint32_t colour[9];
  uint32_t window;
  Lit() : window(mesh3d_GetLightWindow()) { mesh3d_SaveColorState(colour); }
  ~Lit()
  {
    mesh3d_RestoreColorState(colour);
    mesh3d_SetLightWindow(window);
  }
};
} // namespace

namespace
{
void ForgetVisible()
{
  s_lastList = nullptr;
  s_lastCount = 0;
  std::memset(s_marks, 0, sizeof(s_marks));
  s_changeFrame = 0;
  s_cameraSector = nullptr;
  sector_VisibleNow = 0;
}
} // namespace

void* sector_World()
{
  return s_world;
}

void world_SetColorW(float w)
{
  s_worldW = w;
}

// The fade is kept both as a float and as a byte for 0 to 1, cut down and not rounded: 0.5 gives
// 127 and 1.0 gives 255.
void waterfall_SetFade(float f)
{
  s_waterFade = f;
  s_waterFadeByte = static_cast<uint8_t>(static_cast<int>(255.0f * f));
}

float waterfall_GetFade()
{
  return s_waterFade;
}

uint8_t waterfall_GetFadeByte()
{
  return s_waterFadeByte;
}

// The share of the way from the near side to the far side, from the distances to both. In a sector
// whose near side is at z = 0 and far side at z = 10, a point at z = 2.5 has a = 2.5 and b = 7.5,
// so the result is 0.25.
float sector_GetFraction(const Sector* sector, float x, float z)
{
  const SectorCache& c = *sector->cache;
  const float a = (x - c.inner[0][0]) * c.normals[3][0] + (z - c.inner[0][1]) * c.normals[3][1];
  const float b = (x - c.inner[1][0]) * c.normals[1][0] + (z - c.inner[1][1]) * c.normals[1][1];
  const float sum = a + b;
  // When the two distances cancel out there is nothing to divide by, and the near end is taken.
  if (sum > -1e-13f && sum < 1e-13f)
    return 0.0f;
  const float f = a / sum;
  return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
}

// Sets the ambient colour for a point at share f of the sector. When both ends are equal f is not
// used, so any value may be passed. An intensity of 0 gives black with alpha 0, for the blend only
// when both ends are 0.
void sector_ApplyColor(const SectorCache* cache, float f)
{
  const SectorColour* near = cache->colour.get();
  const SectorColour* far = cache->farColour.get();
  float out[3] = {0, 0, 0};
  if (cache->coloursEqual)
  {
    if (near->intensity == 0.0f)
    {
      mesh3d_SetColor(0, 0, 0, 1.0f);
      mesh3d_SetAlpha(0.0f);
      return;
    }
    light_GetScaledColor(out, static_cast<int>(near->kind), near->colour, near->intensity);
  }
  else
  {
    if (near->intensity == 0.0f && far->intensity == 0.0f)
    {
      mesh3d_SetColor(0, 0, 0, 1.0f);
      mesh3d_SetAlpha(0.0f);
      return;
    }
    float a[3], b[3];
    // Each end is scaled to a finished colour before the sum, so the ends may be of different
    // kinds. With f = 0.25, intensities of 0.8 and 0.4 go in as 0.6 and 0.1.
    light_GetScaledColor(a, static_cast<int>(near->kind), near->colour,
                         near->intensity * (1.0f - f));
    light_GetScaledColor(b, static_cast<int>(far->kind), far->colour, far->intensity * f);
    for (int i = 0; i < 3; ++i)
      out[i] = a[i] + b[i];
  }
  // Blue first, as every colour of the lighting.
  mesh3d_SetColor(out[2], out[1], out[0], 1.0f);
  mesh3d_SetAlpha(1.0f);
}

// Adds one directional light for the sector and returns 0 if there is none to add. Each call
// refills the same static Light, so it overwrites what the previous call left there.
int sector_ApplyLights(const SectorCache* cache, float f)
{
  const LightDef* near = LightOf(cache->light);
  const LightDef* far = LightOf(cache->farLight);
  Light* l = &s_sectorLight;
  float colour[3] = {0, 0, 0}, dir[3] = {0, 0, 0};
  uint8_t options = 0;
  if (cache->lightsEqual)
  {
    if (near == nullptr)
      return 0;
    light_GetScaledColor(colour, near->kind, near->colour, near->intensity);
    std::memcpy(dir, near->direction, sizeof(dir));
    options = OptionBits(near->flags);
  }
  else
  {
    if (near == nullptr && far == nullptr)
      return 0;
    for (int end = 0; end < 2; ++end)
    {
      const LightDef* d = end == 0 ? near : far;
      // An end without a light adds nothing, so the other end's light fades out towards it by its
      // weight alone.
      if (d == nullptr)
        continue;
      const float w = end == 0 ? 1.0f - f : f;
      float c[3];
      light_GetScaledColor(c, d->kind, d->colour, d->intensity * w);
      for (int i = 0; i < 3; ++i)
      {
        colour[i] += c[i];
        dir[i] += w * d->direction[i];
      }
      // Options can't be blended, so a bit set at either end holds for the whole blend, whatever
      // the weights.
      options |= OptionBits(d->flags);
    }
  }
  light_InitDirectional(l, dir[0], dir[1], dir[2]);
  light_SetColor(l, colour[2], colour[1], colour[0]);
  l->flags |= options;
  mesh3d_AddLight(l);
  return 1;
}

void sector_LightObject(Sector* sector, int noLights, float x, float z)
{
  const SectorCache* c = sector->cache.get();
  // Here -1 means not worked out yet; sector_GetFraction gives only 0 to 1, so the two can't be
  // confused. The fraction is computed at most once, and not at all when it isn't needed.
  float f = -1.0f;
  if (!c->coloursEqual)
    f = sector_GetFraction(sector, x, z);
  sector_ApplyColor(c, f);
  if (noLights)
    return;
  if (!c->lightsEqual && f == -1.0f)
    f = sector_GetFraction(sector, x, z);
  sector_ApplyLights(c, f);
}

// Adds the sector's dynamic lights for one target. A null target gets every light that is switched
// on, as the skid marks do. Otherwise a light is left out for its own owner, and one marked
// WORLDLIGHT_NOT_TERRAIN for the terrain; WORLDLIGHT_LIGHTS_OWNER lifts both limits.
void sector_AddLightsToMesh(Sector* sector, const void* target)
{
  EachLinked(&sector->cache->lists[SECTOR_LIST_LIGHTS],
             [&](void* link)
             {
               auto* light =
                   static_cast<WorldLight*>(static_cast<TwsLink*>(link)->record->owner.get());
               if (light->flags & WORLDLIGHT_OFF)
                 return;
               if (target != nullptr && !(light->flags & WORLDLIGHT_LIGHTS_OWNER))
               {
                 if (light->owner.get() == target)
                   return;
                 if (target == s_world && (light->flags & WORLDLIGHT_NOT_TERRAIN))
                   return;
               }
               mesh3d_AddDynamicLight(light);
             });
}

void sector_DrawObjects(Sector* sector)
{
  EachLinked(&sector->cache->lists[SECTOR_LIST_OBJECTS],
             [](void* link)
             {
               WorldOb* ob = ObjectOf(link);
               if (!(ob->flags & WOB_LATE))
                 worldob_Draw(ob);
             });
}

// Takes exactly the objects that sector_DrawObjects leaves out, so a late object is drawn after
// the waterfalls of its sector.
void sector_DrawLateObjects(Sector* sector)
{
  EachLinked(&sector->cache->lists[SECTOR_LIST_OBJECTS],
             [](void* link)
             {
               WorldOb* ob = ObjectOf(link);
               if (ob->flags & WOB_LATE)
                 worldob_Draw(ob);
             });
}

void sector_DrawWaterfalls(Sector* sector)
{
  EachLinked(&sector->cache->lists[SECTOR_LIST_WATERFALLS],
             [&](void* link)
             {
               waterfall_DrawInSector(
                   static_cast<Waterfall*>(static_cast<TwsLink*>(link)->record->owner.get()));
             });
}

void sector_FreeSparks(Sector* sector)
{
  List* sparks = &sector->cache->lists[SECTOR_LIST_SPARKS];
  // The head is read again on each turn because it has just been removed. A spark is unlinked
  // before it is freed, since the list's links go through it.
  while (void* s = list_First(sparks))
  {
    list_Remove(sparks, s);
    spark_Free(s);
  }
}

void sector_UpdateSparks(Sector* sector)
{
  // The flag comes from pass 1 of the same frame. A culled sector loses its sparks at once, and
  // they don't come back when it is seen again.
  if (sector->flags & SECTOR_CULLED)
  {
    sector_FreeSparks(sector);
    return;
  }
  List* sparks = &sector->cache->lists[SECTOR_LIST_SPARKS];
  EachLinked(sparks,
             [&](void* s)
             {
               // A non-zero result ends the spark: it is unlinked and then freed.
               if (spark_Update(s))
               {
                 list_Remove(sparks, s);
                 spark_Free(s);
               }
             });
}

void sector_UpdateObjectSparks(Sector* sector)
{
  const uint32_t frame = frame_GetCounter();
  EachLinked(&sector->cache->lists[SECTOR_LIST_OBJECTS],
             [&](void* link)
             {
               WorldOb* ob = ObjectOf(link);
               // Only objects stamped with the current frame have their sparks updated. The others
               // keep theirs unchanged.
               if (ob->frameStamp == frame)
                 EachLinked(&ob->sparks, [](void* s) { spark_Update(s); });
             });
}

// Compares the new list with last frame's and fills the entered and left arrays. For a last list
// A, B, C and a new list B, D, B marks slot 1, D is entered, and A and C, whose slots stay
// unmarked, have left. The count must be at most SECTOR_VISIBLE_MAX.
void sector_UpdateVisibleChanges(Ptr32<Sector>* list, uint32_t n)
{
  sector_EnteredCount = sector_LeftCount = 0;
  // The marks start cleared: the first frame's counter is never 0.
  ++s_changeFrame;
  // After the counter wraps, old marks could match a new number by chance, so they are cleared and
  // counting starts again at 1.
  if (s_changeFrame == 0)
  {
    std::memset(s_marks, 0, sizeof(s_marks));
    s_changeFrame = 1;
  }
  if (s_lastList != nullptr)
  {
    for (uint32_t i = 0; i < n; ++i)
    {
      Sector* s = list[i].get();
      uint32_t k = 0;
      while (k < s_lastCount && s_lastList[k].get() != s)
        ++k;
      if (k < s_lastCount)
        s_marks[k] = s_changeFrame;
      else
        sector_Entered[sector_EnteredCount++] = s;
    }
    for (uint32_t k = 0; k < s_lastCount; ++k)
      if (s_marks[k] != s_changeFrame)
        sector_Left[sector_LeftCount++] = s_lastList[k].get();
  }
  else
    for (uint32_t i = 0; i < n; ++i)
      sector_Entered[sector_EnteredCount++] = list[i].get();
  s_lastList = list;
  s_lastCount = n;
}

// Must follow sector_UpdateVisibleChanges in the same frame. Sectors that left give up their
// sounds, skid marks and sparks, while in those that entered a bit is set in each sound emitter's
// record.
void sector_ProcessVisibleChanges()
{
  for (uint32_t i = 0; i < sector_LeftCount; ++i)
  {
    Sector* s = sector_Left[i];
    sound_StopEmitters(s->sounds.get(), s->soundCount);
    skid_ReleaseSector(s);
    sector_FreeSparks(s);
  }
  for (uint32_t i = 0; i < sector_EnteredCount; ++i)
  {
    Sector* s = sector_Entered[i];
    auto* sounds = static_cast<uint8_t*>(s->sounds.get());
    for (uint32_t k = 0; k < s->soundCount; ++k)
    {
      uint32_t w;
      std::memcpy(&w, sounds + TRACK_SOUND_EMITTER_BYTES * k + 0xb4, 4);
      // Only this bit is set; the word's other bits are kept. The copies in and out avoid assuming
      // how the raw record is aligned.
      w |= 4;
      std::memcpy(sounds + TRACK_SOUND_EMITTER_BYTES * k + 0xb4, &w, 4);
    }
  }
}

// Sets the fog for a point in the sector from its two edges and returns 1 if an edge that has fog
// also carries flag 8. A null sector turns fog off and leaves sector_FogK where it is.
int sector_UpdateFog(Sector* sector, float x, float z)
{
  if (sector == nullptr)
  {
    fog_Enable(0);
    return 0;
  }
  const float f = sector_GetFraction(sector, x, z);
  // The target is 0 in the middle of the sector and 1 at either end: f = 0.9 gives 0.8. The value
  // moves 0.04 a call, so it needs about 25 calls from 1 to 0 and hides jumps when the sector
  // changes.
  const float t = 2.0f * std::fabs(0.5f - f);
  if (sector_FogK < t)
    sector_FogK += 0.04f;
  else if (sector_FogK > t)
    sector_FogK -= 0.04f;
  ps2draw_Fog.k = sector_FogK;
  const SectorEdge* ne = sector->nearEdge.get();
  const SectorEdge* fe = sector->farEdge.get();
  const auto* nearFog = static_cast<const FogSettings*>(ne->fog.get());
  const auto* farFog = static_cast<const FogSettings*>(fe->fog.get());
  if (nearFog == nullptr && farFog == nullptr)
  {
    fog_Enable(0);
    return 0;
  }
  fog_Enable(1);
  if (nearFog == nullptr)
  {
    // Only the far edge: its colour, its table coming in from nothing.
    s_scratchFog = FogSettings{};
    s_scratchFog.red = farFog->red, s_scratchFog.green = farFog->green;
    s_scratchFog.blue = farFog->blue;
    fog_Blend(&s_scratchFog, farFog, 0, f);
  }
  else if (farFog == nullptr)
  {
    // The mirror of the case above: the near edge's fog fades into an empty table of the same
    // colour, so only the amount changes and not the hue.
    s_scratchFog = FogSettings{};
    s_scratchFog.red = nearFog->red, s_scratchFog.green = nearFog->green;
    s_scratchFog.blue = nearFog->blue;
    fog_Blend(nearFog, &s_scratchFog, 0, f);
  }
  else
    fog_Blend(nearFog, farFog, 0, f);
  return (nearFog != nullptr && (ne->flags & 8)) || (farFog != nullptr && (fe->flags & 8)) ? 1 : 0;
}

// The prime pass's draw of one sector, with no culling and no regard to the camera. The colour
// weight, waterfall fade and light window it changes are put back at the end.
void sector_DrawWhole(Sector* sector)
{
  if (sector == nullptr)
    return;
  Mesh* world = WorldMesh();
  const float w = mesh3d_GetColorW(), fade = s_waterFade;
  mesh3d_SetColorW(s_worldW);
  waterfall_SetFade(s_worldW);
  {
    const uint32_t window = mesh3d_GetLightWindow();
    sector_AddLightsToMesh(sector, world);
    MeshPart* meshes = SectorMeshes(*sector);
    for (uint32_t i = 0; i < sector->meshCount; ++i)
    {
      ps2draw_ResetBatches();
      ps2draw_ResetDeferred();
      mesh3d_DrawSectorMesh(world, &meshes[i]);
    }
    if (sector->figureCount)
      figure_DrawInstances(sector->figureCount,
                           static_cast<const FigureInstance*>(sector->figures.get()));
    DrawGlows(*sector, true);
    mesh3d_SetLightWindow(window);
  }
  {
    // The prime draws every object once for each sector, untransformed, for its packets: under
    // the packet-build pass, so a card or generic animation does not step once a sector (a
    // once-only card would have run out before it is first seen).
    const int building = camera_BuildPass;
    camera_BuildPass = 1;
    for (void* n = list_First(&worldob_Active); n != nullptr; n = list_Next(&worldob_Active, n))
      worldob_DrawPrime(static_cast<WorldOb*>(n));
    camera_BuildPass = building;
  }
  {
    const uint32_t window = mesh3d_GetLightWindow();
    sector_AddLightsToMesh(sector, world);
    sector_DrawWaterfalls(sector);
    particle_UpdateEmitterArray(static_cast<ParticleEmitter*>(sector->emitters.get()),
                                static_cast<int>(sector->emitterCount));
    sound_UpdateEmitters(sector->sounds.get(), sector->soundCount);
    light_DrawSprites(static_cast<LightGlow*>(sector->sprites.get()), sector->spriteCount);
    mesh3d_SetLightWindow(window);
  }
  waterfall_DrawMistPass();
  mesh3d_SetColorW(w);
  waterfall_SetFade(fade);
}

void sector_DrawAllOnce()
{
  for (uint32_t i = 0; i < sector_Count; ++i)
    sector_DrawWhole(&sector_Array[i]);
}

// Draws one frame of the world from the camera's sector, pass by pass over the visible sectors, so
// that what lies on or over the terrain comes after all of it. The colour weight and waterfall
// fade are saved at the start and restored at the end.
void sector_RenderWorld(Sector* cameraSector)
{
  if (sector_Track == nullptr)
  {
    sector_PrimePending = 1;
    s_cameraSector = nullptr;
    sector_VisibleNow = 0;
    return;
  }
  // Comes before the test for a camera sector, so the prime is done on the first frame with a
  // track, even if the camera is outside every sector.
  if (sector_PrimePending)
  {
    mesh3d_DrawAllLevels = 1;
    sector_DrawAllOnce();
    mesh3d_DrawAllLevels = 0;
    sector_PrimePending = 0;
  }
  if (cameraSector == nullptr)
  {
    s_cameraSector = nullptr;
    sector_VisibleNow = 0;
    return;
  }
  Mesh* world = WorldMesh();
  const float w = mesh3d_GetColorW(), fade = s_waterFade;
  mesh3d_SetColorW(s_worldW);
  waterfall_SetFade(s_worldW);
  figure_Update(nullptr);

  s_cameraSector = cameraSector;
  // The camera's forward axis in world space: the view's third column.
  const float* m = mstack_View[0].mtx;
  // Only the x and z parts count, as the sector's direction is flat. With a forward of (0, 1) and
  // m[8] = -0.7 the result is -0.7, and the camera looks back along the sector.
  const float along = cameraSector->forward[0] * m[2] + cameraSector->forward[1] * m[8];
  // A sector without a backward list uses the forward list even when the camera looks back. A
  // product of exactly 0 also counts as forward.
  const bool backward = cameraSector->backwardCount != 0 && along < 0.0f;
  sector_Visible = backward ? cameraSector->backwardList.get() : cameraSector->forwardList.get();
  // The forward count is the default and is replaced for the backward list. Count and list have to
  // be changed together, or the loops would run past the shorter one.
  sector_VisibleNow = sector_VisibleCount(cameraSector);
  if (backward)
    sector_VisibleNow = cameraSector->backwardCount;
  sector_UpdateVisibleChanges(sector_Visible, sector_VisibleNow);
  sector_ProcessVisibleChanges();

  auto each = [&](auto&& f)
  {
    for (uint32_t i = 0; i < sector_VisibleNow; ++i)
      f(*sector_Visible[i]);
  };
  // Pass 1: terrain, emitters, figures and glows.
  each(
      [&](Sector& s)
      {
        s.flags &= ~SECTOR_CULLED;
        const uint32_t window = mesh3d_GetLightWindow();
        sector_AddLightsToMesh(&s, world);
        MeshPart* meshes = SectorMeshes(s);
        uint32_t culled = 0;
        for (uint32_t i = 0; i < s.meshCount; ++i)
          if (mesh3d_DrawSectorMeshCulled(world, &meshes[i], 15, nullptr) == -1 && i != 4)
            ++culled;
        // The flag holds for the rest of this frame: pass 2 skips the sector's skid marks and pass
        // 5 frees its sparks, while objects and waterfalls are drawn regardless. A sector without
        // meshes has 0 of 0 culled and so gets the flag.
        if (culled == s.meshCount)
          s.flags |= SECTOR_CULLED;
        particle_UpdateEmitterArray(static_cast<ParticleEmitter*>(s.emitters.get()),
                                    static_cast<int>(s.emitterCount));
        light_DrawSprites(static_cast<LightGlow*>(s.sprites.get()), s.spriteCount);
        sound_UpdateEmitters(s.sounds.get(), s.soundCount);
        if (s.figureCount)
        {
          Lit lit;
          // Figures are lit as if at the middle of the sector, with both ends weighing one half.
          // The skid marks below do the same.
          sector_ApplyColor(s.cache.get(), 0.5f);
          sector_ApplyLights(s.cache.get(), 0.5f);
          figure_DrawInstances(s.figureCount, static_cast<const FigureInstance*>(s.figures.get()));
        }
        DrawGlows(s, false);
        mesh3d_SetLightWindow(window);
      });
  Flush();
  // The shadows the receiving meshes collected, after the meshes they lie on.
  shadow_FlushBuffers(1, -1);
  skid_BeginDraw();
  // Pass 2: skid marks in the sectors' colour and light.
  each(
      [&](Sector& s)
      {
        if (s.flags & SECTOR_CULLED)
          return;
        Lit lit;
        sector_ApplyColor(s.cache.get(), 0.5f);
        sector_ApplyLights(s.cache.get(), 0.5f);
        sector_AddLightsToMesh(&s, nullptr);
        EachLinked(&s.cache->lists[SECTOR_LIST_SKIDS],
                   [](void* strip) { skid_DrawStrip(static_cast<SkidStrip*>(strip)); });
      });
  skid_EndDraw();
  xlucent_Draw();
  xlucent_Reset();
  // Pass 3: world objects; pass 4: waterfalls, late objects and puddles.
  each([](Sector& s) { sector_DrawObjects(&s); });
  // Empties the batches of the ordinary objects before the waterfalls, late objects and puddles
  // are drawn over them.
  Flush();
  each(
      [](Sector& s)
      {
        sector_DrawWaterfalls(&s);
        sector_DrawLateObjects(&s);
        // The call returns the mode that was set before, which is put back after the puddles so
        // the next sector's waterfalls and objects aren't drawn in the puddles' mode.
        const int depth = gfx_SetDepthMode(2);
        EachLinked(&s.cache->lists[SECTOR_LIST_PUDDLES],
                   [](void* link) { puddle_Draw(static_cast<PuddleLink*>(link)->puddle.get()); });
        gfx_SetDepthMode(depth);
      });
  // Pass 5: sparks.
  spark_BeginDraw();
  each(
      [](Sector& s)
      {
        sector_UpdateSparks(&s);
        sector_UpdateObjectSparks(&s);
      });
  spark_EndDraw();
  Flush();
  waterfall_DrawMistPass();
  mesh3d_SetColorW(w);
  waterfall_SetFade(fade);
}
