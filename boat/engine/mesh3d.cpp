// mesh3d.cpp -- mesh objects, mesh drawing with levels of detail, dynamic lighting of meshes
// and mesh objects drawn as screen sprites.
#include "boat/engine/mesh3d.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "boat/engine/flow.h"
#include "boat/engine/gfx.h"
#include "boat/engine/glide.h"
#include "boat/engine/light.h"
#include "boat/engine/math.h"
#include "boat/engine/mstack.h"
#include "boat/engine/ps2draw.h"
#include "boat/engine/rstate.h"
#include "boat/engine/sector.h"
#include "boat/engine/tmu.h"
#include "boat/engine/view.h"
#include "console/base/fuzz_mark.h"
#include "console/ee/memory.h"
#include "port/texture.h"

namespace ee = console::ee;

// The renderer's lights for the object block being filled (read by ps2mesh_BeginObject).
float mesh3d_Ambient[4] = {1.0f, 1.0f, 1.0f, 1.0f};
// HandLights refills these lists for each material entry that is drawn. Only the entries below the
// two counts are current; those beyond them may be left over from an earlier mesh.
int32_t mesh3d_DirLightCount;
MeshDirLight mesh3d_DirLights[4];
int32_t mesh3d_PointLightCount;
MeshPointLight mesh3d_PointLights[4];
int32_t worldob_NoPointLights;

// Red, green, blue, alpha, while the lights and the ambient colour keep blue first; ColorConstant
// turns the order round.
MeshColorConstant mesh3d_ColorConstant;
// Entry 0 is one-sided and entry 1 carries MAT_TWO_SIDED. Any number of objects may point at them,
// so the set-up code never edits them through a material word.
MaterialDesc mesh3d_DefaultMaterials[2];
// When this is set and returns non-zero, the set-up routine returns 1 at once: the object is
// neither checked nor recorded as set up.
int (*mesh3d_SetupHook)(const char* what, const char* name);

namespace
{
// ---- module state -------------------------------------------------------------------------------

Light* s_slots[MESH3D_LIGHT_SLOTS];
// The lights in force are s_slots[s_first] up to s_first + s_count. Ranges lie one behind the
// other, so an outer range keeps its slots while an inner one is filled behind it.
uint32_t s_first, s_count;
uint32_t s_quietUntil;

// The limit holds per light type. A light that finds its list full is not stored, though
// s_preparedTotal still counts it, so loops must run to the per-type counts and not to the total.
constexpr int kPreparedMax = 52;
Light* s_prepared[4][kPreparedMax];
int s_preparedCount[4];
int s_preparedTotal;
// Coordinates the preparation and the lighting work in: the mesh drawing notes its object's
// flag, the point lighting takes the caller's.
bool s_worldCoords;

constexpr float kDark = 0.004f;
// Dot products at or below this count as facing away. A vector that passes such a test has a
// length above zero, which is what makes the later divisions by its length valid.
constexpr float kEps = 0.00001f;

// Further drawing state.
float s_second[3]; // blue, green, red on 0-255
uint32_t s_secondPacked;
float s_colorW;
uint32_t s_renderMode;
uint32_t s_ripple;
float s_rippleAmplitude;
// While this is non-zero the object drawing calls only build missing packets and draw nothing.
uint32_t s_buildOnly;
uint32_t s_caching;
// The depth bias found when a mesh starts drawing. s_biased tells whether a material has raised it
// since, so the bias is written only when it changes and is put back at the end.
int32_t s_savedBias;
bool s_biased;
// While this is non-zero mesh3d_SetupLODs leaves the packets unbuilt; they then come from
// mesh3d_BuildPackets or from the first draw.
int s_deferPackets;

// Per-material drawing state.
struct MaterialState
{
  // The flags below are a working copy. DecodeMaterial and mesh3d_LightPoint clear bits in it
  // without changing the material record that desc points to.
  const MaterialDesc* desc;
  uint16_t flags;
  TmuTexture* texture;
  float shininess, specular, product;
  uint32_t packedColor;
} s_mat;

// Counters of the frame overlay.
uint32_t s_statFrame, s_statGeneration, s_statMeshes, s_statMaterials;

// What mesh3d_FindMaterial remembers.
struct
{
  const Mesh3dObject* object;
  uint32_t id;
  int mesh, entry;
} s_found;

// The point lighting's one-mesh object and mesh, radius 1 about the point.
alignas(16) Mesh3dObject s_dummyObject;
alignas(16) MeshRecord s_dummyMesh;

// Sprite colour state.
struct
{
  // alpha is on 0-255 as the screen vertices take it, while red, green, blue and untexturedAlpha
  // are factors that get multiplied by 255 when a colour is packed.
  uint32_t packed;
  float alpha;
  float red, green, blue;
  float untexturedAlpha;
  uint32_t word;
} s_sprite;

void* s_caches;

// ---- small helpers ----------------------------------------------------------------------------

float Pow(float c, int n)
{
  float r = 1.0f;
  for (int i = 0; i < n; ++i)
    r *= c;
  return r;
}

float Clamp01(float v)
{
  // A NaN fails both comparisons and comes out as 0.
  return v > 1.0f ? 1.0f : (v > 0.0f ? v : 0.0f);
}

float Dot(const float* a, const float* b)
{
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void Normalise(float* v)
{
  // A zero vector becomes the x axis instead of being divided by zero, so callers always get a
  // direction but cannot tell from it that there was none.
  const float l = std::sqrt(Dot(v, v));
  if (l > 0.0f)
    v[0] /= l, v[1] /= l, v[2] /= l;
  else
    v[0] = 1.0f, v[1] = 0.0f, v[2] = 0.0f;
}

// The 3 x 3 part (column form) applied to a vector.
void Rotate(float* out, const float* m, const float* v)
{
  // out is written while v is still being read, so the two must not be the same array.
  for (int r = 0; r < 3; ++r)
    out[r] = m[r] * v[0] + m[3 + r] * v[1] + m[6 + r] * v[2];
}

void Forward(float* out, const Xform* x, const float* p)
{
  Rotate(out, x->mtx, p);
  for (int k = 0; k < 3; ++k)
    out[k] += x->trans[k];
}

void Inverse(float* out, const Xform* x, const float* p)
{
  // Uses the inverse stored in the transform and computes nothing, so invMtx and invTrans have to
  // match mtx and trans.
  Rotate(out, x->invMtx, p);
  for (int k = 0; k < 3; ++k)
    out[k] += x->invTrans[k];
}

template <typename T> T* At(uint32_t addr)
{
  // Records link to one another by 32-bit addresses and not by host pointers, so each step from
  // one record to the next goes through this conversion.
  return ee::HostPtr<T>(addr);
}

void ClearPrepared()
{
  // Only the counts are reset. The old pointers stay in s_prepared and must not be read beyond the
  // counts.
  for (int& c : s_preparedCount)
    c = 0;
  s_preparedTotal = 0;
}

// The colour of source value n (own colour k for 1, animated slot n for 2..30), or null.
const float* SourceColor(const MeshRecord* m, int k)
{
  const uint32_t s = m->colorSources[k];
  if (s == 1)
    return m->ownColors[k];
  if (s >= 2 && s < LIGHT_COLOR_SLOTS)
    return light_ColorSlots[s];
  return nullptr;
}

// ---- the set-up record of checked objects ---------------------------------------------------
// Levels of detail are followed only into objects that went through a set-up, so a link that
// names some other object of the file never draws it as a mesh. Keyed by address; the
// signature covers the counts and array words, which nothing changes after set-up.

constexpr uint32_t kSetUpSlots = 8192;
// An address of 0 marks a free slot. Lookups probe from the hashed slot to the first free one, so
// zeroing a single entry would hide those stored behind it; entries are dropped only by rebuilding
// or clearing the whole table.
struct SetUpEntry
{
  uint32_t addr;
  uint32_t signature;
};
SetUpEntry s_setUp[kSetUpSlots];
uint32_t s_setUpCount;

uint32_t Signature(const Mesh3dObject* o)
{
  // An FNV-1a style hash taken a word at a time over words 1 to 18. Word 0 is left out, so a
  // change there keeps the signature, and the final | 1 keeps it from being 0.
  const auto* w = reinterpret_cast<const uint32_t*>(o);
  uint32_t h = 2166136261u;
  for (int i = 1; i <= 18; ++i)
    h = (h ^ w[i]) * 16777619u;
  return h | 1;
}

uint32_t SlotOf(uint32_t addr)
{
  // The product wraps at 32 bits on purpose: multiplying by a large odd number spreads addresses
  // that lie close together over the table.
  return (addr >> 3) * 2654435761u % kSetUpSlots;
}

void ForgetFreed()
{
  // Entries lying in the level heap's free span belong to released objects.
  const uint32_t lo = ee::AddrOf(levelheap_GetEnd(0)), hi = ee::AddrOf(levelheap_GetEnd(1));
  // Survivors are copied out, the table is cleared and they are inserted again, because their
  // probe positions depended on the entries that are now gone.
  SetUpEntry kept[kSetUpSlots];
  uint32_t n = 0;
  for (const SetUpEntry& e : s_setUp)
    if (e.addr && !(e.addr >= lo && e.addr < hi))
      kept[n++] = e;
  std::memset(s_setUp, 0, sizeof s_setUp);
  s_setUpCount = 0;
  // At most 4096 of the 8192 slots are refilled, which leaves free slots for every probe to stop
  // at. An entry beyond that is forgotten, and its object then reads as not set up.
  for (uint32_t i = 0; i < n && s_setUpCount < kSetUpSlots / 2; ++i)
  {
    uint32_t s = SlotOf(kept[i].addr);
    while (s_setUp[s].addr)
      s = (s + 1) % kSetUpSlots;
    s_setUp[s] = kept[i];
    ++s_setUpCount;
  }
}

void RecordSetUp(const Mesh3dObject* o)
{
  const uint32_t addr = ee::AddrOf(o);
  uint32_t s = SlotOf(addr);
  for (uint32_t probe = 0; probe < kSetUpSlots && s_setUp[s].addr; ++probe)
  {
    // The address is already known, for example because a new object was loaded where an old one
    // lay. The fresh signature replaces the old one and the count stays.
    if (s_setUp[s].addr == addr)
    {
      s_setUp[s].signature = Signature(o);
      return;
    }
    s = (s + 1) % kSetUpSlots;
  }
  // The purge starts at 6144 entries, three quarters of the table, so the probe loops always meet
  // a free slot.
  if (s_setUpCount >= kSetUpSlots * 3 / 4)
  {
    ForgetFreed();
    if (s_setUpCount >= kSetUpSlots * 3 / 4)
    {
      std::memset(s_setUp, 0, sizeof s_setUp);
      s_setUpCount = 0;
    }
    // The purge has moved entries, so the slot found earlier means nothing now and the probe
    // starts again.
    s = SlotOf(addr);
    while (s_setUp[s].addr)
      s = (s + 1) % kSetUpSlots;
  }
  s_setUp[s] = {addr, Signature(o)};
  ++s_setUpCount;
}

// ---- structural checks ------------------------------------------------------------------------

struct DataSpan
{
  // Kept in 64 bits so that a start address plus a count times a record size cannot wrap round and
  // look as if it were inside.
  uint64_t base, end;
  bool Holds(uint32_t addr, uint64_t bytes) const
  {
    return addr >= base && addr + bytes <= end && (addr & 3) == 0;
  }
  // Records of recordSize from an array word up to the end of the data.
  uint64_t Records(uint32_t array, uint32_t recordSize) const
  {
    // An array word that is zero, unaligned or outside the data yields 0 records, so every index
    // into it is refused by the ordinary range comparison.
    if (!array || array < base || array >= end || (array & 3))
      return 0;
    return (end - array) / recordSize;
  }
};

bool IsTexture(uint32_t addr)
{
  const TmuTexture* first = tex_At(0);
  if (!first || !addr)
    return false;
  // Only the exact start of a record counts: the offset from the first texture has to be a whole
  // multiple of the record size and its index below the table's count.
  const uint64_t base = ee::AddrOf(first);
  if (addr < base || (addr - base) % sizeof(TmuTexture))
    return false;
  return (addr - base) / sizeof(TmuTexture) < tex_Count();
}

bool IsDefaultMaterial(uint32_t addr)
{
  return addr == ee::AddrOf(&mesh3d_DefaultMaterials[0]) ||
         addr == ee::AddrOf(&mesh3d_DefaultMaterials[1]);
}

// A material the file's words may name: inside the data with a texture word that is a record of
// the texture table or 0 (anything else reads as a missing texture), or a default material.
bool CheckMaterial(const DataSpan& d, uint32_t addr, uint64_t pairs, bool* wrote)
{
  if (IsDefaultMaterial(addr))
    return true;
  if (!d.Holds(addr, sizeof(MaterialDesc)))
    return false;
  MaterialDesc* m = At<MaterialDesc>(addr);
  // Clearing the word also sets *wrote. Another record may share these bytes, so CheckObject has
  // to run one more pass over everything.
  if (m->texture && !IsTexture(m->texture))
    m->texture = 0, *wrote = true;
  // The pair range matters only for a material that will have its pairs scaled. The sum is made in
  // 64 bits, so a huge firstPair cannot wrap back below the limit.
  if ((m->flags & MAT_TEXTURED) && m->texture && m->pairCount &&
      uint64_t(m->firstPair) + m->pairCount > pairs)
    return false;
  return true;
}

// One past the largest vertex, colour record and texture pair index the corners of a run of
// triangles name (0 for no triangles). A set-up walks every corner of a mesh: the walks are
// plain arithmetic, which the fuzz build leaves without coverage hooks; the checks on their
// results are the callers'.
struct CornerEnds
{
  uint64_t vertices = 0, colors = 0, pairs = 0;
};

// The largest ends over every entry of an object's meshes, with the normals', as its check found
// them: the written-records check reads the same corners after a check pass that wrote nothing.
struct ObjectCornerEnds
{
  uint64_t vertices = 0, colors = 0, pairs = 0, normals = 0;
};

// The larger of two counts, by value: std::max takes references, and under the address
// sanitizer the walks' running counts then lived in checked stack memory rather than registers.
constexpr uint32_t Larger(uint32_t a, uint32_t b)
{
  return a > b ? a : b;
}

FUZZ_NO_HOOKS CornerEnds CornerIndexEnds(const MeshTriangle* tris, uint32_t count)
{
  // Ends are gathered instead of largest indices, so 0 can stand for no corners and an end
  // compares directly with a record count. An index of 65535 gives 65536, since the addition is
  // done in 32 bits.
  uint32_t vertices = 0, colors = 0, pairs = 0;
  for (uint32_t t = 0; t < count; ++t)
    for (const auto& c : tris[t].corners)
    {
      vertices = Larger(vertices, c[0] + 1u);
      colors = Larger(colors, c[1] + 1u);
      pairs = Larger(pairs, c[2] + 1u);
    }
  return {vertices, colors, pairs};
}

// One past the largest normal index of the colour records the corners name; every corner's
// colour index must lie inside `records`.
FUZZ_NO_HOOKS uint64_t CornerNormalEnd(const MeshTriangle* tris, uint32_t count,
                                       const VertexColorRecord* records)
{
  uint32_t normals = 0;
  for (uint32_t t = 0; t < count; ++t)
    for (const auto& c : tris[t].corners)
      normals = Larger(normals, records[c[1]].normal + 1u);
  return normals;
}

// Refuses (no entries) a world-layout mesh whose arrays or indices leave the data; the ends its
// corners reach go into `seen`.
bool CheckWorldMesh(const Mesh3dObject* o, MeshRecord* m, const DataSpan& d, bool* wrote,
                    ObjectCornerEnds* seen)
{
  if (m->bounds.cornerCount > 8)
    return false;
  // A mesh without entries passes before its array word is looked at; the loops over entries never
  // follow that word.
  if (!m->entryCount)
    return true;
  if (!d.Holds(m->entries, uint64_t(m->entryCount) * sizeof(MeshMaterialEntry)))
    return false;
  const uint64_t vertices = d.Records(o->vertices, sizeof(MeshVertex));
  const uint64_t pairs = d.Records(o->texCoords, 8);
  // Without a pair array a textured material takes a default material instead.
  const uint64_t pairLimit = o->texCoords ? pairs : UINT64_MAX;
  const uint64_t colors = d.Records(o->colorRecords, sizeof(VertexColorRecord));
  const uint64_t normals = d.Records(o->normals, sizeof(MeshNormal));
  auto* entries = At<MeshMaterialEntry>(m->entries);
  for (uint32_t e = 0; e < m->entryCount; ++e)
  {
    const MeshMaterialEntry& me = entries[e];
    if (!CheckMaterial(d, me.material, pairLimit, wrote))
      return false;
    if (!me.triangleCount)
      continue;
    if (!d.Holds(me.triangles, uint64_t(me.triangleCount) * sizeof(MeshTriangle)))
      return false;
    const auto* tris = At<MeshTriangle>(me.triangles);
    // The colour end must be compared with its array before the normals are walked, because
    // CornerNormalEnd reads the colour record of every corner.
    const CornerEnds ends = CornerIndexEnds(tris, me.triangleCount);
    if (ends.vertices > vertices || ends.colors > colors)
      return false;
    if (o->texCoords && ends.pairs > pairs)
      return false;
    // Every colour index is inside its array now.
    const uint64_t normalEnd =
        CornerNormalEnd(tris, me.triangleCount, At<VertexColorRecord>(o->colorRecords));
    if (normalEnd > normals)
      return false;
    // Entries that passed before a later one is refused stay in these maxima. That does no harm: a
    // refusal forces another pass, and each pass starts from zero.
    seen->vertices = std::max(seen->vertices, ends.vertices);
    seen->colors = std::max(seen->colors, ends.colors);
    seen->pairs = std::max(seen->pairs, ends.pairs);
    seen->normals = std::max(seen->normals, normalEnd);
  }
  return true;
}

bool CheckSceneMesh(const Mesh3dObject* o, SceneMeshRecord* m, const DataSpan& d, bool* wrote)
{
  if (!m->entryCount)
    return true;
  if (!d.Holds(m->entries, uint64_t(m->entryCount) * sizeof(SceneMaterialEntry)))
    return false;
  const uint64_t vertices = d.Records(o->vertices, sizeof(SceneVertex));
  const uint64_t pairs = d.Records(o->texCoords, 8);
  const uint64_t pairLimit = o->texCoords ? pairs : UINT64_MAX;
  auto* entries = At<SceneMaterialEntry>(m->entries);
  for (uint32_t e = 0; e < m->entryCount; ++e)
  {
    const SceneMaterialEntry& me = entries[e];
    if (!CheckMaterial(d, me.material, pairLimit, wrote))
      return false;
    if (!me.triangleCount)
      continue;
    if (!d.Holds(me.triangles, uint64_t(me.triangleCount) * sizeof(SceneTriangle)))
      return false;
    // Only the vertex and pair indices of a corner are checked here; there are no colour or normal
    // ends to gather, since WrittenRecordsApart runs for the world layout alone.
    const auto* tris = At<SceneTriangle>(me.triangles);
    for (uint32_t t = 0; t < me.triangleCount; ++t)
      for (const auto& c : tris[t].corners)
        if (c[0] >= vertices || (o->texCoords && c[2] >= pairs))
          return false;
  }
  return true;
}

// Records of a world-layout object that its set-up and drawing write (mesh records, entry
// arrays, materials, the texture pairs they scale) overlap nothing else of the object: a write
// there would change a word or index already checked. Read-only records may share bytes.
// `corners`: the ends the corners of the object's entries reach.
struct WrittenSpan
{
  uint64_t begin, end;
  bool written;
};

// The spans by their start. The fuzz build leaves the sort without coverage hooks: its
// comparisons follow only the order the records lie in, which the overlap scan after it reads
// with its hooks.
FUZZ_NO_HOOKS void SortWrittenSpans(std::vector<WrittenSpan>& spans)
{
  std::sort(spans.begin(), spans.end(),
            [](const WrittenSpan& a, const WrittenSpan& b) { return a.begin < b.begin; });
}

bool WrittenRecordsApart(const Mesh3dObject* o, const ObjectCornerEnds& corners)
{
  using Span = WrittenSpan;
  std::vector<Span> spans;
  auto add = [&](uint32_t at, uint64_t bytes, bool written)
  {
    // An empty array adds no span, as its address word may hold anything and would otherwise
    // produce a false overlap.
    if (bytes)
      spans.push_back({at, at + bytes, written});
  };
  const uint64_t materialsEnd =
      uint64_t(o->materials) + uint64_t(o->materialCount) * sizeof(MaterialDesc);
  add(o->meshes, uint64_t(o->meshCount) * sizeof(MeshRecord), true);
  add(o->materials, materialsEnd - o->materials, true);
  add(o->templates, uint64_t(o->templateCount) * 64, false);
  if (o->pointTable)
  {
    add(o->pointTable, 8, false);
    add(At<PointTable>(o->pointTable)->records, uint64_t(At<PointTable>(o->pointTable)->count) * 16,
        false);
  }
  // The set-up scales the pairs named by the materials and not by the corners, so the written
  // stretch is the larger of what the two reach.
  uint64_t pairs = o->texCoords ? corners.pairs : 0;
  std::vector<uint32_t> materials;
  for (uint32_t i = 0; i < o->meshCount; ++i)
  {
    const MeshRecord* m = At<MeshRecord>(o->meshes) + i;
    if (!m->entryCount)
      continue;
    add(m->entries, uint64_t(m->entryCount) * sizeof(MeshMaterialEntry), true);
    for (uint32_t e = 0; e < m->entryCount; ++e)
    {
      const MeshMaterialEntry& me = At<MeshMaterialEntry>(m->entries)[e];
      if (!IsDefaultMaterial(me.material))
      {
        materials.push_back(me.material);
        const MaterialDesc* md = At<MaterialDesc>(me.material);
        if ((md->flags & MAT_TEXTURED) && md->texture && o->texCoords)
          pairs = std::max<uint64_t>(pairs, uint64_t(md->firstPair) + md->pairCount);
      }
      add(me.triangles, uint64_t(me.triangleCount) * sizeof(MeshTriangle), false);
    }
  }
  // Several entries may share one material. Without removing the duplicates it would count as a
  // written record overlapping itself, and a valid object would be refused.
  std::sort(materials.begin(), materials.end());
  materials.erase(std::unique(materials.begin(), materials.end()), materials.end());
  // A material on a record boundary of the object's own array is already covered by that array's
  // span. One that lies in the array but off a boundary gets its own span and is then found as an
  // overlap.
  for (uint32_t at : materials)
    if (!(at >= o->materials && at < materialsEnd &&
          (at - o->materials) % sizeof(MaterialDesc) == 0))
      add(at, sizeof(MaterialDesc), true);
  add(o->vertices, corners.vertices * sizeof(MeshVertex), false);
  add(o->colorRecords, corners.colors * sizeof(VertexColorRecord), false);
  add(o->normals, corners.normals * sizeof(MeshNormal), false);
  add(o->texCoords, pairs * 8, true);
  SortWrittenSpans(spans);
  // Sorted by start: a span overlaps an earlier one when it starts before the furthest end so
  // far; it matters when either of the two is written.
  uint64_t end = 0, writtenEnd = 0;
  // With a written span 0-100 and read-only spans 100-200 and 150-250 the scan passes, since the
  // two that overlap are only read. A written span starting at 240 fails, because 240 lies below
  // the furthest end of 250.
  for (const Span& sp : spans)
  {
    if (sp.begin < writtenEnd || (sp.written && sp.begin < end))
      return false;
    end = std::max(end, sp.end);
    if (sp.written)
      writtenEnd = std::max(writtenEnd, sp.end);
  }
  return true;
}

// Every count and array of the object against its data; what breaks is refused with a message
// so that nothing reads past the object. false when the header itself does not fit. The arrays
// must lie past the header, which holds every array word and count: a refusal writes zeros into
// the records, and a record laid over the header would clear a word already checked.
bool CheckObject(Mesh3dObject* o, const char* name, uint32_t size, bool scene)
{
  const uint32_t base = ee::AddrOf(o);
  if (size < sizeof(Mesh3dObject) || !ee::Translate(base, size))
  {
    std::printf(">>> Mesh object %s is too short for its header; not drawn.\n", name);
    // Enough of the header is there to clear the mesh count, so code that loops over the meshes
    // finds none.
    if (size >= 8 && ee::Translate(base, 8))
      o->meshCount = 0;
    return false;
  }
  const DataSpan d{uint64_t(base) + sizeof(Mesh3dObject), uint64_t(base) + size};
  const uint32_t meshSize = scene ? sizeof(SceneMeshRecord) : sizeof(MeshRecord);
  if (o->meshCount && !d.Holds(o->meshes, uint64_t(o->meshCount) * meshSize))
  {
    std::printf(">>> Mesh object %s: its %u meshes leave its data; not drawn.\n", name,
                o->meshCount);
    o->meshCount = 0;
  }
  if (!scene)
  {
    if (o->materialCount &&
        !d.Holds(o->materials, uint64_t(o->materialCount) * sizeof(MaterialDesc)))
    {
      std::printf(">>> Mesh object %s: its %u materials leave its data.\n", name, o->materialCount);
      o->materialCount = 0;
    }
    if (o->templateCount && !d.Holds(o->templates, uint64_t(o->templateCount) * 64))
    {
      std::printf(">>> Mesh object %s: its %u light templates leave its data.\n", name,
                  o->templateCount);
      o->templateCount = 0;
    }
    // The order of the conditions matters: the table's own 8 bytes must be inside the data before
    // its count and records word are read. An empty table is accepted without looking at where its
    // records lie.
    if (o->pointTable && !(d.Holds(o->pointTable, 8) &&
                           (At<PointTable>(o->pointTable)->count == 0 ||
                            d.Holds(At<PointTable>(o->pointTable)->records,
                                    uint64_t(At<PointTable>(o->pointTable)->count) * 16))))
    {
      std::printf(">>> Mesh object %s: its point table leaves its data.\n", name);
      o->pointTable = 0;
    }
    if (o->bounds.cornerCount > 8)
    {
      std::printf(">>> Mesh object %s: %u corners, 8 kept.\n", name, o->bounds.cornerCount);
      o->bounds.cornerCount = 8;
    }
  }
  // Records may overlap one another, so a refusal or a cleared texture word can change a
  // record already passed: check again until a pass writes nothing. Every write clears a word
  // (or lowers a corner count), so passes are few; an object still changing after many is
  // refused whole.
  constexpr int kMaxPasses = 16;
  ObjectCornerEnds corners; // the last pass's
  for (int pass = 0;; ++pass)
  {
    // Reset on each pass so that the ends belong to the pass that wrote nothing, when all the
    // checks held at the same time.
    corners = {};
    if (pass == kMaxPasses)
    {
      std::printf(">>> Mesh object %s: its meshes overlap and do not settle; not drawn.\n", name);
      o->meshCount = 0;
      break;
    }
    bool wrote = false;
    for (uint32_t i = 0; i < o->meshCount; ++i)
    {
      bool ok;
      if (scene)
      {
        auto* m = At<SceneMeshRecord>(o->meshes) + i;
        ok = CheckSceneMesh(o, m, d, &wrote);
        if (!ok)
          m->entryCount = 0;
      }
      else
      {
        auto* m = At<MeshRecord>(o->meshes) + i;
        ok = CheckWorldMesh(o, m, d, &wrote, &corners);
        // With no entries left, the set-up, build and draw loops pass over this mesh, while its
        // neighbours in the object stay usable.
        if (!ok)
          m->entryCount = 0, m->bounds.cornerCount = 0;
      }
      if (!ok)
      {
        wrote = true;
        std::printf(">>> Mesh %u of object %s has an index or array outside its data; not drawn.\n",
                    i, name);
      }
    }
    if (!wrote)
      break;
  }
  // This has to follow the passes above, since it walks the mesh, entry and material arrays
  // without testing their bounds again.
  if (!scene && !WrittenRecordsApart(o, corners))
  {
    std::printf(">>> Mesh object %s: records it writes overlap others; not drawn.\n", name);
    o->meshCount = 0, o->materialCount = 0, o->templateCount = 0, o->pointTable = 0;
  }
  return true;
}

// ---- material check ---------------------------------------------------------------------------

constexpr float kAspectU[7] = {256, 256, 256, 256, 128, 64, 32};
constexpr float kAspectV[7] = {32, 64, 128, 256, 256, 256, 256};

void CheckEntryMaterial(const Mesh3dObject* o, uint32_t* materialWord, bool scale)
{
  // The default materials are shared between objects, so nothing may be changed in them here.
  if (IsDefaultMaterial(*materialWord))
    return;
  MaterialDesc* m = At<MaterialDesc>(*materialWord);
  if (!(m->flags & MAT_TEXTURED))
    return;
  if (!m->texture)
  {
    // A textured material without a texture becomes a flat one. Colours are stored blue, green,
    // red, alpha, so this is opaque red and easy to spot on screen.
    m->flags &= uint16_t(~MAT_TEXTURED);
    m->color[0] = 0.0f, m->color[1] = 0.0f, m->color[2] = 1.0f, m->color[3] = 1.0f;
    return;
  }
  // Textured but without usable pairs: the entry's own word is pointed at a default material, so
  // the material record keeps its contents for anything else that names it.
  if (!m->pairCount || !o->texCoords)
  {
    *materialWord = ee::AddrOf(&mesh3d_DefaultMaterials[(m->flags & MAT_TWO_SIDED) ? 1 : 0]);
    return;
  }
  if (m->flags & MAT_PAIRS_CHECKED)
    return;
  // Materials can be shared by several entries, and this flag makes the scaling happen once. A
  // second run would turn a pair of 0.5, already scaled to 128, into 32768.
  m->flags |= MAT_PAIRS_CHECKED;
  const TmuTexture* t = At<TmuTexture>(m->texture);
  // The aspect is held to 0-6 to index the scale tables. Aspect 1 gives 256 by 64 units and aspect
  // 5 gives 64 by 256, so the longer side always spans 256.
  const int aspect = t->info.aspect < 0 ? 0 : (t->info.aspect > 6 ? 6 : t->info.aspect);
  float* pair = At<float>(o->texCoords) + 2 * m->firstPair;
  bool outU = false, outV = false;
  for (uint32_t i = 0; i < m->pairCount; ++i, pair += 2)
  {
    // The test comes before the scaling because it works on fractions of the texture: a pair
    // outside 0 to 1 on an axis means that the texture has to repeat there.
    outU |= pair[0] < 0.0f || pair[0] > 1.0f;
    outV |= pair[1] < 0.0f || pair[1] > 1.0f;
    if (scale)
      pair[0] *= kAspectU[aspect], pair[1] *= kAspectV[aspect];
  }
  // The repeat bits read from the file are thrown away and set again from what the pairs need.
  m->flags &= uint16_t(~(MAT_REPEAT_U | MAT_REPEAT_V));
  if (outU)
    m->flags |= MAT_REPEAT_U;
  if (outV)
    m->flags |= MAT_REPEAT_V;
}

// A next-level word that can name an object: inside main memory, where loaded objects live,
// and word-aligned (a link out of junk data may be odd; following it would be an address
// error). A link into the program's own image is no object either: following it would read,
// and for a looping chain clear, the program's own data.
bool LinkUsable(uint32_t next)
{
  return next && (next & 3u) == 0 && ee::IsRamRange(next, sizeof(Mesh3dObject));
}

// Follows next-level words while they lead into memory (at most limit steps); the count.
uint32_t ChainLength(const Mesh3dObject* o, uint32_t limit)
{
  uint32_t n = 0;
  // A chain that loops never runs out, so the limit ends the walk; a result equal to the limit is
  // what the caller takes as endless.
  while (n < limit && LinkUsable(o->next))
  {
    o = At<Mesh3dObject>(o->next);
    ++n;
  }
  return n;
}

MeshRecord* MeshAt(const Mesh3dObject* o, uint32_t i)
{
  return At<MeshRecord>(o->meshes) + i;
}

MeshMaterialEntry* EntriesOf(const MeshRecord* m)
{
  return At<MeshMaterialEntry>(m->entries);
}

// The packets of the mesh's entries that have none, in mesh memory; the mesh's weights take the
// vertices' averages when the whole mesh is built.
void BuildMissing(const Mesh3dObject* o, MeshRecord* m)
{
  if (!m->entryCount)
    return;
  MeshMaterialEntry* entries = EntriesOf(m);
  uint32_t missing = 0;
  // Entries without triangles never get a packet, so they must not count as missing or each call
  // would try to build again.
  for (uint32_t e = 0; e < m->entryCount; ++e)
    missing += entries[e].packet == 0 && entries[e].triangleCount != 0;
  if (!missing)
    return;
  const Ps2MeshGeometry g{At<uint8_t>(o->vertices), At<float>(o->texCoords),
                          At<uint8_t>(o->colorRecords), At<float>(o->normals)};
  const int mode = ps2mesh_AllocMode;
  // The allocation mode is a global that other packet builders read too, so it is set only around
  // these calls and put back afterwards.
  ps2mesh_AllocMode = 1;
  bool all = true;
  for (uint32_t e = 0; e < m->entryCount; ++e)
    all &= entries[e].packet == 0;
  // Only a build of all the entries together yields averages for the whole mesh. Building single
  // entries would replace m->weights with the averages of a part, so those go into a throwaway
  // array.
  if (all)
    ps2mesh_BuildPackets(g, entries, m->entryCount, m->weights);
  else
    for (uint32_t e = 0; e < m->entryCount; ++e)
      if (!entries[e].packet && entries[e].triangleCount)
      {
        float unused[4];
        ps2mesh_BuildPackets(g, &entries[e], 1, unused);
      }
  ps2mesh_AllocMode = mode;
}

// ---- dynamic lighting helpers -------------------------------------------------------------------

// (1/range²)(range² - k |d|²), for a light in range.
float Attenuation(const Light* l, float d2)
{
  // With range 10 and falloff 1 a light at distance 5 gives (100 - 25) / 100 = 0.75. With falloff
  // 2 it reaches -0.28 at distance 8, so callers have to test the sign or the size.
  return l->objectInvRange2 * (l->objectRange2 - l->falloff * d2);
}

// A light fails a sphere when its distance from the centre exceeds range + radius.
bool Outside(const float* pos, float range, const float* centre, float radius)
{
  float d[3];
  for (int k = 0; k < 3; ++k)
    d[k] = pos[k] - centre[k];
  // Both sides are compared squared, which saves a square root for every light and sphere.
  const float reach = range + radius;
  return Dot(d, d) > reach * reach;
}

// Sphere test against the view-space light positions: the centre through the view-stack top.
bool OutsideInView(const Light* l, const float* centre, float radius)
{
  const Xform* top = mstack_ViewTop;
  float c[3];
  Forward(c, top, centre);
  // The centre is now in view space, so the radius has to be brought to that scale as well.
  return Outside(l->viewPos, l->viewRange, c, radius * top->scale);
}

void ViewPosition(Light* l)
{
  // Worked out once per view stamp. A light moved while the stamps still match would keep its old
  // view position, so moving one has to make this stamp stale.
  if (l->viewPosStamp == view_Stamp)
    return;
  const Xform* view = &mstack_View[0];
  Forward(l->viewPos, view, l->position);
  l->viewRange = l->range * view->scale;
  l->viewPosStamp = view_Stamp;
}

void ViewDirection(Light* l)
{
  if (l->viewDirStamp == view_Stamp)
    return;
  Rotate(l->viewDir, mstack_View[0].mtx, l->direction);
  l->viewDirStamp = view_Stamp;
}

void ObjectFields(Light* l)
{
  // The stamp alone is not enough: under the same matrix stamp one caller may want world
  // coordinates and the next object coordinates, so the kind of coordinates is compared too.
  if (l->objectStamp == mstack_Stamp && l->objectWorld == uint8_t(s_worldCoords))
    return;
  if (s_worldCoords)
  {
    light_CopyVector(l->objectPos, l->position);
    l->objectRange = l->range;
    light_CopyVector(l->objectDir, l->direction);
  }
  else
  {
    const Xform* top = mstack_ViewTop;
    // The way leads from the world through the root view matrix into view space, then back through
    // the inverse of the current top into the object. The range follows with the scale of each
    // step.
    ViewPosition(l);
    Inverse(l->objectPos, top, l->viewPos);
    l->objectRange = l->viewRange * top->invScale;
    ViewDirection(l);
    Rotate(l->objectDir, top->invMtx, l->viewDir);
  }
  // The matrices may carry a scale, while the lighting uses dot products with this vector as
  // cosines, so it is brought back to length 1.
  Normalise(l->objectDir);
  if (l->flags & LIGHT_LOCAL)
  {
    l->objectRange2 = l->objectRange * l->objectRange;
    // A range of zero gives an inverse of zero, so the attenuation is 0 instead of a division by
    // zero.
    l->objectInvRange2 = l->objectRange2 > 0.0f ? 1.0f / l->objectRange2 : 0.0f;
  }
  l->objectStamp = mstack_Stamp;
  l->objectWorld = uint8_t(s_worldCoords);
}

// Lighting scratch of one point or corner.
struct Scratch
{
  // p and n point into the caller's data and are valid for the one call only. v runs from the
  // point to the eye at full length, with the reciprocal of that length in invV.
  const float* p;
  const float* n;
  float v[3];
  float invV;
  bool specular;
  bool noNormal; // the material's flag 0x0080
  float acc[4];  // blue, green, red, W
};

void AddColor(Scratch& s, const Light* l, float f)
{
  for (int k = 0; k < 3; ++k)
    s.acc[k] += f * l->litColor[k];
}

float Specular(const Scratch& s, const float* D, float nd)
{
  float r = 0.0f;
  // Reflects D about the normal, 2(n.D)n - D, and projects it on the view vector. nd has to be
  // Dot(n, D) for the same D. Neither D nor v need be of length 1; the caller divides their
  // lengths out.
  for (int k = 0; k < 3; ++k)
    r += (2.0f * nd * s.n[k] - D[k]) * s.v[k];
  return r;
}

// Step 4 of the corner lighting over the prepared lists.
void ApplyLights(Scratch& s)
{
  const int e = mesh3d_SpecularExponent(s_mat.shininess);
  auto noNormal = [&](const Light* l) { return l->noNormalCopy || s.noNormal; };
  auto local = [&](const Light* l, float* d)
  {
    for (int k = 0; k < 3; ++k)
      d[k] = l->objectPos[k] - s.p[k];
    return Dot(d, d);
  };
  auto specular = [&](const Light* l, const float* D, float nd, float divide, float att)
  {
    // divide is the length of D, or 0 when D already has length 1. With both lengths gone x is the
    // cosine between reflection and view, and its power goes into W alone, never into the three
    // colours.
    if (!s.specular)
      return;
    const float r = Specular(s, D, nd);
    if (r <= kEps)
      return;
    float x = r * s.invV;
    if (divide > 0.0f)
      x /= divide;
    s.acc[3] += l->luminance * s_mat.specular * Pow(x, e) * att;
  };
  for (int i = 0; i < s_preparedCount[LIGHT_POINT]; ++i)
  {
    const Light* l = s_prepared[LIGHT_POINT][i];
    float d[3];
    const float d2 = local(l, d);
    const float nd = Dot(s.n, d);
    // nd above the threshold also proves that d is not the zero vector, so the division by len
    // further down is defined.
    if (d2 > l->objectRange2 || nd <= kEps)
      continue;
    // A falloff above 1 turns the attenuation negative inside the range: nothing is added.
    const float att = Attenuation(l, d2);
    if (att <= 0.0f)
      continue;
    const float len = std::sqrt(d2);
    // nd was taken with the full vector, so nd / len is the cosine. Without normals only the
    // cosine is dropped; surfaces facing away were already skipped above.
    AddColor(s, l, noNormal(l) ? att : att * nd / len);
    specular(l, d, nd, len, att);
  }
  for (int i = 0; i < s_preparedCount[LIGHT_DIRECTIONAL]; ++i)
  {
    const Light* l = s_prepared[LIGHT_DIRECTIONAL][i];
    const float nl = Dot(s.n, l->objectDir);
    if (nl <= kEps)
      continue;
    AddColor(s, l, noNormal(l) ? 1.0f : nl);
    specular(l, l->objectDir, nl, 0.0f, 1.0f);
  }
  for (int i = 0; i < s_preparedCount[LIGHT_SPOT]; ++i)
  {
    const Light* l = s_prepared[LIGHT_SPOT][i];
    float d[3];
    const float d2 = local(l, d);
    const float nd = Dot(s.n, d);
    // objectDir and d both point towards the light, so a positive product means that the point
    // lies in front of the lamp, and ld / len is the cosine to the beam's axis.
    const float ld = Dot(l->objectDir, d);
    if (d2 > l->objectRange2 || nd <= kEps || ld <= kEps)
      continue;
    const float len = std::sqrt(d2);
    const float att = mesh3d_SpotFactor(l->spotCode, ld / len) * Attenuation(l, d2);
    if (att < kEps)
      continue;
    AddColor(s, l, noNormal(l) ? att : att * nd / len);
    specular(l, d, nd, len, att);
  }
  for (int i = 0; i < s_preparedCount[LIGHT_HIGHLIGHT]; ++i)
  {
    const Light* l = s_prepared[LIGHT_HIGHLIGHT][i];
    const float nl = Dot(s.n, l->objectDir);
    // A highlight leaves the three colours alone. Its first colour component serves as a strength
    // that is added to W.
    if (nl > kEps)
      s.acc[3] += l->litColor[0] * (noNormal(l) ? 1.0f : nl);
  }
}

// The eye in object coordinates.
void Eye(float* e)
{
  // The translation of the inverse view transform is where the view's origin lands in object
  // space, which is the eye.
  light_CopyVector(e, mstack_ViewTop->invTrans);
}

void ViewVector(Scratch& s)
{
  float eye[3];
  Eye(eye);
  for (int k = 0; k < 3; ++k)
    s.v[k] = eye[k] - s.p[k];
  const float l = std::sqrt(Dot(s.v, s.v));
  // Stays 0 when the point is at the eye itself, so no highlight comes out and nothing is divided
  // by zero.
  s.invV = l > 0.0f ? 1.0f / l : 0.0f;
}

// ---- drawing helpers --------------------------------------------------------------------------

uint32_t Byte(float v)
{
  // Packed colours saturate rather than wrap into the next byte.
  if (!(v > 0.0f))
    return 0;
  return v >= 255.0f ? 255u : static_cast<uint32_t>(v);
}

void DecodeMaterial(const MaterialDesc* m)
{
  s_mat.desc = m;
  s_mat.flags = m->flags;
  s_mat.texture = At<TmuTexture>(m->texture);
  // From here on the flag and the pointer agree, so code that tests MAT_TEXTURED in s_mat.flags
  // may use the texture without a null test.
  if ((s_mat.flags & MAT_TEXTURED) && !s_mat.texture)
    s_mat.flags &= uint16_t(~MAT_TEXTURED);
  s_mat.shininess = m->shininess;
  s_mat.specular = m->specular;
  s_mat.product = m->shininess * m->specular;
  const Mesh3dColorState& c = mesh3d_ColorState;
  // Slot 0 stands for no animated colour, and slots past the array are ignored likewise. Otherwise
  // the second colour, on 0-255, is multiplied by the slot's factors and packed with red in bits
  // 16-23.
  if (m->colorSlot && m->colorSlot < LIGHT_COLOR_SLOTS)
  {
    const float* slot = light_ColorSlots[m->colorSlot];
    s_mat.packedColor = c.packedAlpha | Byte(s_second[2] * slot[2]) << 16 |
                        Byte(s_second[1] * slot[1]) << 8 | Byte(s_second[0] * slot[0]);
  }
  else
    s_mat.packedColor = s_secondPacked | c.packedAlpha;
}

void ColorConstant(const MeshRecord* m)
{
  MeshColorConstant& k = mesh3d_ColorConstant;
  // Full bright leaves out the ambient and the four sources, and the alpha of the colour state
  // with them: all four values become 1.
  if (s_mat.flags & MAT_FULL_BRIGHT)
  {
    k.c[0] = k.c[1] = k.c[2] = k.c[3] = 1.0f;
    return;
  }
  float bgr[3];
  light_CopyVector(bgr, mesh3d_ColorState.ambient);
  for (int s = 0; s < 4; ++s)
    if (const float* c = SourceColor(m, s))
      for (int i = 0; i < 3; ++i)
        bgr[i] += m->weights[s] * c[i];
  k.c[0] = bgr[2] < 1.0f ? bgr[2] : 1.0f;
  k.c[1] = bgr[1] < 1.0f ? bgr[1] : 1.0f;
  k.c[2] = bgr[0] < 1.0f ? bgr[0] : 1.0f;
  k.c[3] = mesh3d_ColorState.alpha;
}

// The renderer's lists for the object block: the colour constant as ambient, the prepared
// directional lights (world directions, which the microprogram turns) and point lights (object
// space).
void HandLights()
{
  std::memcpy(mesh3d_Ambient, mesh3d_ColorConstant.c, 16);
  // At most three directional lights are handed over, and below at most four point lights. Those
  // prepared first win, so the order in which lights were added decides.
  const int dirs = s_preparedCount[LIGHT_DIRECTIONAL] < 3 ? s_preparedCount[LIGHT_DIRECTIONAL] : 3;
  for (int i = 0; i < dirs; ++i)
  {
    // The direction is copied before it is normalised, so the light keeps the vector it was given.
    const Light* l = s_prepared[LIGHT_DIRECTIONAL][i];
    light_CopyVector(mesh3d_DirLights[i].direction, l->direction);
    Normalise(mesh3d_DirLights[i].direction);
    light_CopyVector(mesh3d_DirLights[i].color, l->litColor);
  }
  mesh3d_DirLightCount = dirs;
  const int points = s_preparedCount[LIGHT_POINT] < 4 ? s_preparedCount[LIGHT_POINT] : 4;
  for (int i = 0; i < points; ++i)
  {
    const Light* l = s_prepared[LIGHT_POINT][i];
    MeshPointLight& p = mesh3d_PointLights[i];
    light_CopyVector(p.position, l->objectPos);
    light_CopyVector(p.color, l->litColor);
    // The range values are the ones ObjectFields derived, so the three numbers belong to the same
    // object space as the position.
    p.range[0] = l->objectRange2;
    p.range[1] = l->falloff;
    p.range[2] = l->objectInvRange2;
  }
  mesh3d_PointLightCount = points;
}

void StartGeneration()
{
  ++s_statGeneration;
  s_statMeshes = 0;
  s_statMaterials = 0;
}

// ---- sprites ------------------------------------------------------------------------------------

float Snap(float v)
{
  // From 2^26 up a float has no sixteenths left to snap, and a value of junk data (out of any
  // integer's range, or not a number) stays as it is rather than being converted.
  if (!(std::fabs(v) < 67108864.0f))
    return v;
  // Coordinates go to sixteenths of a pixel: 10.03 becomes 160.48, with the half added 160.98, is
  // cut to 160 and comes back as 10.0.
  return 0.0625f * static_cast<float>(static_cast<int32_t>(0.5f + 16.0f * v));
}

// Outside the clip window on one side for all three corners.
bool AllOutside(const ScreenVertex* v)
{
  // A cautious test: a triangle is dropped only if one and the same side rules out all its
  // corners. One whose corners lie beyond different sides is still drawn, even if it misses the
  // window.
  const float* w = gfx_Projection.clipWindow;
  auto all = [&](auto test) { return test(v[0]) && test(v[1]) && test(v[2]); };
  return all([&](const ScreenVertex& p) { return p.x < w[0]; }) ||
         all([&](const ScreenVertex& p) { return p.x > w[1]; }) ||
         all([&](const ScreenVertex& p) { return p.y < w[2]; }) ||
         all([&](const ScreenVertex& p) { return p.y > w[3]; });
}

struct SpriteFrame
{
  // s and c already contain the scale, w is the reciprocal depth shared by all the corners, and x
  // and y are the sprite's origin on the screen.
  float s, c, w, x, y;
};

SpriteFrame Frame(int32_t angle, float x, float y, float depth, float scale)
{
  SpriteFrame f;
  f.s = scale * math_Sin(angle);
  f.c = scale * math_Cos(angle);
  float w = 1.0f / depth;
  float lowest;
  const uint32_t bits = 0x37800400;
  std::memcpy(&lowest, &bits, 4);
  // The negated comparisons also catch a NaN. A depth of 0 gives infinity and ends at 1, while a
  // negative depth gives a negative value and ends at the lower bound.
  if (!(w <= 1.0f))
    w = 1.0f;
  if (!(w >= lowest))
    w = lowest;
  f.w = w;
  // Moves a coordinate measured from the middle of the screen to one measured from its edge: on a
  // width of 640 an x of 0 becomes 319.
  f.x = x - (1.0f - gfx_Projection.widthF / 2);
  f.y = y - (1.0f - gfx_Projection.heightF / 2);
  return f;
}

void SpriteCorner(ScreenVertex& out, const SpriteFrame& f, float vx, float vy, int unit,
                  const float* pair)
{
  // Cleared first, so a corner without a texture unit carries zeros as its coordinates and not
  // what was on the stack.
  std::memset(&out, 0, sizeof out);
  out.x = Snap(f.x + (vx * f.c - vy * f.s));
  out.y = Snap(f.y + (vx * f.s + vy * f.c));
  out.a = s_sprite.alpha;
  out.oow = f.w;
  if (unit >= 0 && pair)
  {
    // The bound unit's coordinates; the sprite writers read unit 0's, so those always.
    out.s0 = pair[0], out.t0 = pair[1], out.oow0 = f.w;
    if (unit == 1)
      out.s1 = pair[0], out.t1 = pair[1], out.oow1 = f.w;
  }
}
} // namespace

// ---- mesh objects -------------------------------------------------------------------------------

int mesh3d_SetupLODs(void* mesh, const char* name, uint32_t size)
{
  if (mesh3d_SetupHook && mesh3d_SetupHook("mesh3d_SetupLODs", name))
    return 1;
  auto* o = static_cast<Mesh3dObject*>(mesh);
  // The words of the object may be followed only after this check. A header that does not fit ends
  // the set-up here, and the object is not recorded.
  if (!CheckObject(o, name, size, false))
    return 1;
  if (ChainLength(o, 1000) >= 1000)
  {
    std::printf("MAJOR ART PROBLEM: Object %s has infinite LOD list.\n", name);
    std::printf("                   Disabling LODs for this object.\n");
    std::printf("                   FIX THIS PROBLEM ASAP.\n");
    Mesh3dObject* p = o;
    // Each link is cleared before moving on, so in a loop the walk comes back to an object whose
    // link is already 0 and stops.
    for (int i = 0; i < 1000 && p; ++i)
    {
      Mesh3dObject* next = LinkUsable(p->next) ? At<Mesh3dObject>(p->next) : nullptr;
      p->next = 0;
      p = next;
    }
    RecordSetUp(o);
    return 0;
  }
  // The next level must have gone through its own set-up before this one, so levels are set up
  // from the coarsest to the finest. The test looks the address up first and reads the object only
  // when it is found, so a junk link is not followed.
  if (o->next && !mesh3d_IsSetUp(At<Mesh3dObject>(o->next)))
  {
    std::printf(">>> Object %s: its next level of detail is no checked mesh object; cut.\n", name);
    o->next = 0;
  }
  for (uint32_t i = 0; i < o->meshCount; ++i)
  {
    MeshRecord* m = MeshAt(o, i);
    MeshMaterialEntry* entries = EntriesOf(m);
    for (uint32_t e = 0; e < m->entryCount; ++e)
    {
      // A packet word from the file means nothing in memory. It is zeroed so that BuildMissing
      // sees an entry that still needs its packet.
      entries[e].packet = 0;
      CheckEntryMaterial(o, &entries[e].material, true);
    }
  }
  auto* materials = At<MaterialDesc>(o->materials);
  for (uint32_t i = 0; i < o->materialCount; ++i)
    materials[i].scroll[0] = materials[i].scroll[1] = 0.0f;
  // Recorded only after the checks and cuts above, because the signature has to cover the header
  // as it will stay.
  RecordSetUp(o);
  if (!s_deferPackets)
    mesh3d_BuildPackets(o);
  return 1;
}

int mesh3d_CheckSceneMaterials(void* mesh, const char* name, uint32_t size)
{
  if (mesh3d_SetupHook && mesh3d_SetupHook("mesh3d_CheckSceneMaterials", name))
    return 1;
  auto* o = static_cast<Mesh3dObject*>(mesh);
  if (!CheckObject(o, name, size, true))
    return 1;
  for (uint32_t i = 0; i < o->meshCount; ++i)
  {
    auto* m = At<SceneMeshRecord>(o->meshes) + i;
    auto* entries = At<SceneMaterialEntry>(m->entries);
    // The pairs remain fractions of the texture here, unlike in mesh3d_SetupLODs; only the repeat
    // flags and the missing textures are dealt with. No packets are built for this layout.
    for (uint32_t e = 0; e < m->entryCount; ++e)
      CheckEntryMaterial(o, &entries[e].material, false);
  }
  RecordSetUp(o);
  return 1;
}

int mesh3d_IsSetUp(const void* mesh)
{
  if (!mesh)
    return 0;
  const uint32_t addr = ee::AddrOf(mesh);
  uint32_t s = SlotOf(addr);
  for (uint32_t probe = 0; probe < kSetUpSlots && s_setUp[s].addr; ++probe)
  {
    if (s_setUp[s].addr == addr)
      return s_setUp[s].signature == Signature(static_cast<const Mesh3dObject*>(mesh));
    s = (s + 1) % kSetUpSlots;
  }
  return 0;
}

int mesh3d_SetPacketDeferral(int on)
{
  // The old value is returned so that a caller can restore it when done.
  const int old = s_deferPackets;
  s_deferPackets = on;
  return old;
}

void mesh3d_BuildPackets(Mesh3dObject* mesh)
{
  for (uint32_t i = 0; i < mesh->meshCount; ++i)
    BuildMissing(mesh, MeshAt(mesh, i));
}

MaterialDesc* mesh3d_FindMaterial(Mesh3dObject* mesh, uint32_t id)
{
  // The first entry that names the id wins, and null means that there is none. The record itself
  // is returned, so a change to it shows in every entry that shares the material.
  for (uint32_t i = 0; i < mesh->meshCount; ++i)
  {
    const MeshRecord* m = MeshAt(mesh, i);
    const MeshMaterialEntry* entries = EntriesOf(m);
    for (uint32_t e = 0; e < m->entryCount; ++e)
    {
      auto* d = At<MaterialDesc>(entries[e].material);
      if (d->id == id)
      {
        s_found = {mesh, id, int(i), int(e)};
        return d;
      }
    }
  }
  return nullptr;
}

void mesh3d_ScrollTexture(Mesh3dObject* mesh, MaterialDesc* material, float du, float dv)
{
  // Nothing moves while either pause flag is set, so the textures stand still with the game.
  if (gameloop_PauseFlags[0] || gameloop_PauseFlags[1])
    return;
  if (material)
  {
    float* s = material->scroll;
    s[0] += du / 256.0f;
    s[1] += dv / 256.0f;
    for (int k = 0; k < 2; ++k)
    {
      if (s[k] > 1.0f)
        s[k] -= 1.0f;
      if (s[k] < 1.0f)
        s[k] += 1.0f;
    }
    return;
  }
  // Without a material the whole array of the object scrolls. Steps are in 256ths, so 64 moves by
  // 0.25, and the single correction per axis is enough as long as a step stays below 256.
  auto* materials = At<MaterialDesc>(mesh->materials);
  for (uint32_t i = 0; i < mesh->materialCount; ++i)
  {
    float* s = materials[i].scroll;
    s[0] += du / 256.0f;
    s[1] += dv / 256.0f;
    for (int k = 0; k < 2; ++k)
    {
      if (s[k] > 1.0f)
        s[k] -= 1.0f;
      if (s[k] < 0.0f)
        s[k] += 1.0f;
    }
  }
}

void mesh3d_GetBounds(const MeshBounds* bounds, float* max, float* min)
{
  if (bounds->cornerCount < 4)
  {
    // With fewer than four corners the box is made from the sphere alone: a cube about the origin
    // with half sides of 0.7071 times the radius, so radius 10 gives -7.07 to 7.07. The sphere's
    // centre is not added.
    const float h = bounds->radius * 0.70710677f;
    for (int k = 0; k < 3; ++k)
      max[k] = h, min[k] = -h;
    return;
  }
  // Starting at 0 means that the box always contains the object's origin, even if all the corners
  // lie to one side of it.
  for (int k = 0; k < 3; ++k)
    max[k] = min[k] = 0.0f;
  const uint32_t n = bounds->cornerCount < 8 ? bounds->cornerCount : 8;
  for (uint32_t i = 0; i < n; ++i)
    for (int k = 0; k < 3; ++k)
    {
      const float v = bounds->corners[i][k];
      if (v > max[k])
        max[k] = v;
      if (v < min[k])
        min[k] = v;
    }
}

PointTable* mesh3d_CopyPointTable(const Mesh3dObject* mesh)
{
  if (!mesh->pointTable)
    return nullptr;
  const PointTable* src = At<PointTable>(mesh->pointTable);
  // Free space is tested before each allocation, so a short level heap gives null instead of a
  // failed allocation.
  if (levelheap_BytesFree() < sizeof(PointTable))
    return nullptr;
  auto* copy = static_cast<PointTable*>(levelheap_Alloc(sizeof(PointTable), 0));
  const uint64_t bytes = uint64_t(src->count) * 16;
  if (bytes > levelheap_BytesFree())
    return nullptr;
  // The records get memory of their own, so later changes to the copy leave the mesh's table
  // alone. An empty table is copied with a records word of 0.
  void* records = bytes ? levelheap_Alloc(uint32_t(bytes), 0) : nullptr;
  if (bytes)
    std::memcpy(records, At<void>(src->records), bytes);
  copy->count = src->count;
  copy->records = records ? ee::AddrOf(records) : 0;
  return copy;
}

void mesh3d_CopyBounds(MeshBounds* dst, const MeshBounds* src)
{
  std::memcpy(dst->center, src->center, sizeof dst->center);
  dst->radius = src->radius;
  dst->cornerCount = src->cornerCount < 8 ? src->cornerCount : 8;
  // Only the corners in use are copied, so the rest of dst keeps what it held and must not be read
  // past cornerCount.
  std::memcpy(dst->corners, src->corners, dst->cornerCount * sizeof dst->corners[0]);
}

// ---- drawing ------------------------------------------------------------------------------------

int mesh3d_Init()
{
  s_caching = 1;
  if (levelheap_BytesFree() >= 928 + 64)
  {
    s_caches = levelheap_Alloc(928, 1);
    std::printf("Allocated %i bytes for mesh3d caches.\n", 928);
  }
  mesh3d_ResetLightRange();
  s_quietUntil = 0;
  ClearPrepared();
  Mesh3dColorState& c = mesh3d_ColorState;
  c.intensity = 1.0f;
  c.blue = c.green = c.red = 1.0f;
  c.alpha = 1.0f;
  c.ambient[0] = c.ambient[1] = c.ambient[2] = 1.0f;
  c.packedAlpha = 0xFF000000;
  s_second[0] = s_second[1] = s_second[2] = 255.0f;
  s_secondPacked = 0x00FFFFFF;
  s_colorW = 0.0f;
  s_ripple = 0;
  s_rippleAmplitude = 0.0f;
  s_buildOnly = 0;
  s_biased = false;
  s_deferPackets = 0;
  s_sprite = {0xFFFFFFFF, 255.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0};
  ps2draw_SpriteColor = s_sprite.packed;
  s_mat = MaterialState{};
  mesh3d_ResetStats();
  // Forgets all the set-ups, so every object has to pass through its set-up again before it can
  // serve as a level of detail.
  std::memset(s_setUp, 0, sizeof s_setUp);
  s_setUpCount = 0;
  for (int i = 0; i < 2; ++i)
  {
    MaterialDesc& d = mesh3d_DefaultMaterials[i];
    d = MaterialDesc{};
    // Blue 0, green 1, red 1, alpha 1: an opaque yellow that makes surfaces with lost texture data
    // stand out.
    d.color[0] = 0.0f, d.color[1] = 1.0f, d.color[2] = 1.0f, d.color[3] = 1.0f;
    d.flags = i ? MAT_TWO_SIDED : 0;
  }
  s_dummyObject = Mesh3dObject{};
  s_dummyMesh = MeshRecord{};
  s_dummyObject.meshCount = 1;
  // The helper object holds exactly one mesh, so the preparation treats it like any real object;
  // mesh3d_LightPoint moves the centres of both for each call.
  s_dummyObject.meshes = ee::AddrOf(&s_dummyMesh);
  s_dummyObject.bounds.radius = 1.0f;
  s_dummyMesh.bounds.radius = 1.0f;
  mesh3d_Ambient[0] = mesh3d_Ambient[1] = mesh3d_Ambient[2] = mesh3d_Ambient[3] = 1.0f;
  mesh3d_DirLightCount = mesh3d_PointLightCount = 0;
  worldob_NoPointLights = 0;
  return 1;
}

Mesh3dObject* mesh3d_SelectLOD(Mesh3dObject* mesh, int* index)
{
  // The eye in object space is measured against the object's origin, so the distance is squared
  // and in the object's own scale, as lodDistance2 has to be.
  const float* e = mstack_ViewTop->invTrans;
  const float d2 = Dot(e, e);
  int n = 0;
  while (mesh->next && n < 1000)
  {
    auto* next = At<Mesh3dObject>(mesh->next);
    // The chain runs towards the coarser levels and stops at the first whose distance is not yet
    // passed. With levels at 100 and 400 and d2 of 225 the first is taken, the second is not, and
    // the index is 1.
    if (!(next->lodDistance2 < d2))
      break;
    mesh = next;
    ++n;
  }
  if (index)
    *index = n;
  return mesh;
}

int mesh3d_ClipTest(const MeshBounds* b, int clip)
{
  const Xform* top = mstack_ViewTop;
  const float* e = top->invTrans;
  float normals[4][3];
  int kept = 0;
  for (int k = 0; k < 4; ++k)
  {
    // A plane whose bit is not set in clip was already cleared by a test of larger bounds, so it
    // costs nothing here.
    if (!(clip & (1 << k)))
      continue;
    Rotate(normals[k], top->invMtx, gfx_Projection.frustumNormals[k]);
    Normalise(normals[k]);
    float ec[3];
    for (int i = 0; i < 3; ++i)
      ec[i] = e[i] - b->center[i];
    // The four planes pass through the eye, so the vector from the centre to the eye suffices, and
    // a positive distance lies outside. With radius 5 a distance of 6 rejects, 3 keeps the plane's
    // bit and -6 drops it.
    const float d = Dot(ec, normals[k]);
    if (d > b->radius)
      return -1;
    if (d >= -b->radius)
      kept |= 1 << k;
  }
  // Returns the mask at once when the sphere is clear of all the planes, or when there are no
  // corners to refine the answer with.
  if (!kept || !b->cornerCount)
    return kept;
  const uint32_t corners = b->cornerCount < 8 ? b->cornerCount : 8;
  int result = 0;
  for (int k = 0; k < 4; ++k)
  {
    if (!(kept & (1 << k)))
      continue;
    uint32_t outside = 0;
    for (uint32_t c = 0; c < corners; ++c)
    {
      float ep[3];
      for (int i = 0; i < 3; ++i)
        ep[i] = e[i] - b->corners[c][i];
      outside += Dot(ep, normals[k]) > 0.0f;
    }
    // All the corners beyond one plane reject the whole volume. A plane with no corner beyond it
    // loses its bit, so the result names just the planes that the corners cross.
    if (outside == corners)
      return -1;
    if (outside)
      result |= 1 << k;
  }
  return result;
}

int mesh3d_SphereVisible(const float* sphere)
{
  float c[3];
  Forward(c, mstack_ViewTop, sphere);
  const float r = sphere[3];
  // The near side allows for the radius, while on the far side the centre alone decides. The
  // radius is not scaled by the matrix, so it has to be given in view units.
  if (c[2] < -r || c[2] > gfx_Projection.farZ)
    return -1;
  for (int k = 0; k < 4; ++k)
    if (Dot(c, gfx_Projection.frustumNormals[k]) < -r)
      return -1;
  return 0;
}

void mesh3d_PrebuildMesh(Mesh3dObject* mesh, MeshRecord* record)
{
  BuildMissing(mesh, record);
}

void mesh3d_SetCurrentMaterial(const MaterialDesc* material)
{
  DecodeMaterial(material);
}

void mesh3d_SetMaterialState()
{
  const uint16_t f = s_mat.flags;
  const float alpha = mesh3d_ColorState.alpha;
  if (f & MAT_DEPTH_BIASED)
  {
    // A run of biased materials raises the level only once; the first one without the flag puts it
    // back.
    if (!s_biased)
    {
      // The stored bias is the level negated: raise the level by 5.
      gfx_SetDepthBias(-s_savedBias + 5);
      s_biased = true;
    }
  }
  else if (s_biased)
  {
    gfx_SetDepthBias(-s_savedBias);
    s_biased = false;
  }
  if (f & MAT_TEXTURED)
  {
    TmuTexture* t = s_mat.texture;
    tex_Bind(t);
    tex_SetClamp(t, (f & MAT_REPEAT_U) ? 1 : 0, (f & MAT_REPEAT_V) ? 1 : 0);
    rstate_SetAlphaTestRef(alpha == 1.0f && t->info.format == 11 ? 250 : 1);
    if (t->info.format == 2)
      rstate_SetColorCombine(5, 8, 1, 0, 0);
    else
      rstate_SetColorCombine(5, 1, 0, 1, 0);
    if (!(f & MAT_CONSTANT_COLOR))
    {
      if (alpha == 1.0f)
        rstate_SetAlphaCombine(3, 8, 0, 1, 0);
      else
      {
        rstate_SetAlphaCombine(3, 4, 0, 2, 0);
        rstate_SetConstantColor(mesh3d_ColorState.packedAlpha);
      }
    }
    else
    {
      // Switched on for this kind of material only. The drawing loops switch it off again after
      // each entry, so it does not leak into the next one.
      rstate_SetAlphaControlsITRGBLighting(1);
      rstate_SetConstantColor(s_mat.packedColor);
      if (alpha == 1.0f)
        rstate_SetAlphaCombine(0, 8, 0, 1, 1);
      else
        rstate_SetAlphaCombine(3, 8, 0, 2, 0);
    }
    return;
  }
  // The path without a texture: the material's own colour is used, or the first default material's
  // when none has been decoded yet.
  const float* c = s_mat.desc ? s_mat.desc->color : mesh3d_DefaultMaterials[0].color;
  rstate_SetConstantColor(Byte(c[3] * alpha * 255.0f) << 24 | Byte(c[2] * 255.0f) << 16 |
                          Byte(c[1] * 255.0f) << 8 | Byte(c[0] * 255.0f));
  rstate_SetColorCombine(5, 1, 0, 2, 0);
  rstate_SetAlphaCombine(3, 8, 0, 2, 0);
}

int mesh3d_DrawMesh(Mesh3dObject* mesh, MeshRecord* record, int clip, uint32_t)
{
  s_worldCoords = (mesh->flags & MESH3D_WORLD_COORDS) != 0;
  const uint32_t frame = gameloop_FrameCounter;
  // A mesh that was already drawn in this frame means that a further pass has begun, so the
  // overlay's counters start again, as they do on a new frame.
  if (frame != s_statFrame || !s_caching || record->drawFrame == frame)
  {
    s_statFrame = frame;
    StartGeneration();
  }
  record->drawFrame = frame;
  ++s_statMeshes;
  s_savedBias = gfx_GetDepthBias();
  s_biased = false;
  rstate_Push();
  rstate_Reset();
  // Lights are prepared once per mesh, as they depend on its bounds and coordinates but not on the
  // material.
  mesh3d_PrepareLights(mesh, record);
  MeshMaterialEntry* entries = EntriesOf(record);
  for (uint32_t e = 0; e < record->entryCount; ++e)
  {
    MeshMaterialEntry& entry = entries[e];
    const auto* desc = At<MaterialDesc>(entry.material);
    // DecodeMaterial has to run first, since the render state and the colour constant are both
    // made from what it leaves in s_mat.
    DecodeMaterial(desc);
    mesh3d_SetMaterialState();
    ColorConstant(record);
    // The same entry is passed over by mesh3d_BakeSectorMesh and therefore has no packet. Without
    // this test the entry would get one built at its first draw.
    if (game_TrackNumber == 1 && record->entryCount == 4 && e == 0 && !desc->texture &&
        !entry.packet)
      continue;
    // The lists must be filled before ps2mesh_BeginObject, which reads them.
    HandLights();
    ps2mesh_BeginObject(s_mat.flags & MAT_UNLIT);
    if (!entry.packet)
      BuildMissing(mesh, record);
    ps2mesh_DrawMesh(&entry, reinterpret_cast<const uint8_t*>(desc));
    ++s_statMaterials;
    rstate_SetAlphaControlsITRGBLighting(0);
  }
  rstate_Pop(1);
  // Needed when the last material was a biased one, as no later entry has put the level back.
  if (s_biased)
    gfx_SetDepthBias(-s_savedBias);
  s_biased = false;
  return clip;
}

int mesh3d_DrawMeshCulled(Mesh3dObject* mesh, MeshRecord* record, int clip, uint32_t extra)
{
  // The clip mask of the whole object comes in, and the tighter one of this mesh goes on to the
  // drawing.
  const int c = mesh3d_ClipTest(&record->bounds, clip);
  if (c < 0)
    return -1;
  mesh3d_DrawMesh(mesh, record, c, extra);
  return c;
}

int mesh3d_DrawObject(Mesh3dObject* mesh, int clip, uint32_t extra)
{
  if (s_buildOnly)
  {
    for (uint32_t i = 0; i < mesh->meshCount; ++i)
    {
      MeshRecord* m = MeshAt(mesh, i);
      // Only the first entry's packet is looked at to decide, so a mesh whose first entry is built
      // counts as done.
      if (m->entryCount && !EntriesOf(m)[0].packet)
        BuildMissing(mesh, m);
    }
    return -1;
  }
  const int c = mesh3d_ClipTest(&mesh->bounds, clip);
  if (c < 0)
    return -1;
  // A lone mesh is drawn on the strength of the object's own test, without testing a second set of
  // bounds.
  if (mesh->meshCount == 1)
    mesh3d_DrawMesh(mesh, MeshAt(mesh, 0), c, extra);
  else
    for (uint32_t i = 0; i < mesh->meshCount; ++i)
      mesh3d_DrawMeshCulled(mesh, MeshAt(mesh, i), c, extra);
  return c;
}

int mesh3d_DrawObjectLODs(Mesh3dObject* mesh, int clip, uint32_t extra)
{
  if (s_buildOnly)
  {
    Mesh3dObject* levels[1001];
    int n = 0;
    // The bound keeps a looping chain from running past the array.
    for (Mesh3dObject* p = mesh; p && n < 1001; p = At<Mesh3dObject>(p->next))
      levels[n++] = p;
    // The coarser levels first, then the object itself.
    for (int i = n - 1; i >= 0; --i)
      for (uint32_t k = 0; k < levels[i]->meshCount; ++k)
        mesh3d_PrebuildMesh(levels[i], MeshAt(levels[i], k));
    return clip;
  }
  return mesh3d_DrawObject(mesh3d_SelectLOD(mesh, nullptr), clip, extra);
}

// ---- sector mesh baking
// ---------------------------------------------------------------------------

namespace
{
// On the console's main processor the addresses from 0x20000000 reach main memory without the data
// cache; the bit is put into each baked packet address.
constexpr uint32_t kUncachedView = 0x20000000;

// One triangle of the bake buffer.
struct BakeTriangle
{
  SectorVertex v[3];
};

void CopyTriangle(BakeTriangle* t, uint32_t to, uint32_t from)
{
  t[to] = t[from];
}

// The sign's quad (triangles 0 and 1) split at the middle of its top edge into two quads whose
// coordinates each start again at their own middle.
void SplitSign(BakeTriangle* t, uint32_t* count)
{
  // Appends two triangles, so the buffer must have room for them; BakeEntry reserves it for every
  // sign texture. The copies are taken before any corner moves, so both halves start from the full
  // quad.
  const uint32_t n = *count;
  SectorVertex* a = t[0].v;
  const float mx = (a[0].pos[0] + a[1].pos[0]) * 0.5f;
  const float mu = (a[0].uv[0] + a[1].uv[0]) * 0.5f;
  CopyTriangle(t, n, 0);
  CopyTriangle(t, n + 1, 1);
  SectorVertex* b = t[1].v;
  SectorVertex* c = t[n].v;
  SectorVertex* d = t[n + 1].v;
  for (SectorVertex* v : {&a[1], &b[1], &b[2], &c[0], &c[2], &d[0]})
  {
    v->pos[0] = mx;
    v->uv[0] = mu;
  }
  // These middles are taken after the split edge was set. With u from -20 to 30 the split lies at
  // 5, the halves have their middles at -7.5 and 17.5, and both end up running from -12.5 to 12.5.
  const float first = (a[0].uv[0] + a[1].uv[0]) * 0.5f;
  const float second = (c[0].uv[0] + c[1].uv[0]) * 0.5f;
  for (int k = 0; k < 3; ++k)
  {
    a[k].uv[0] -= first;
    b[k].uv[0] -= first;
    c[k].uv[0] -= second;
    d[k].uv[0] -= second;
  }
  *count = n + 2;
}

// Every triangle's coordinates moved by the whole part of their smallest (towards zero).
void Rebase(BakeTriangle* t, uint32_t count)
{
  for (uint32_t i = 0; i < count; ++i)
    for (int axis = 0; axis < 2; ++axis)
    {
      SectorVertex* v = t[i].v;
      float lo = v[0].uv[axis];
      lo = v[1].uv[axis] < lo ? v[1].uv[axis] : lo;
      lo = v[2].uv[axis] < lo ? v[2].uv[axis] : lo;
      // The same whole number leaves all three corners, so a repeating texture looks unchanged. A
      // smallest value of 17.3 loses 17 and keeps 0.3, and one of -3.6 loses -3 and keeps -0.6.
      const float whole = std::trunc(lo);
      for (int k = 0; k < 3; ++k)
        v[k].uv[axis] -= whole;
    }
}

// The art corrections of the sector's patch code for material `index`; a patch applies only
// when the material has more triangles than the highest it names.
void Patch(BakeTriangle* t, uint32_t* count, int32_t code, uint32_t index)
{
  const uint32_t n = *count;
  if (code == 2 && index == 3 && n > 15)
  {
    // With exactly 16 triangles the last two take the places of 12 and 13, and the count drops to
    // 14. The test on n keeps every index inside the buffer.
    CopyTriangle(t, 12, 14);
    CopyTriangle(t, 13, 15);
    *count = n - 2;
  }
  else if (code == 2 && index == 5 && n > 143)
  {
    CopyTriangle(t, 58, 142);
    CopyTriangle(t, 57, 143);
    *count = n - 2;
  }
  else if (code == 3 && index == 7 && n > 110)
  {
    CopyTriangle(t, 13, 109);
    CopyTriangle(t, 14, 110);
    *count = n - 2;
  }
  else if (code == 8 && index == 7 && n > 0)
    *count = n - 1;
  else if (code == 9 && index == 1 && n > 20)
  {
    CopyTriangle(t, 1, 20);
    *count = n - 1;
  }
}

bool IsSignTexture(const TmuTexture* t)
{
  // The name field need not end in a zero when it is full, so it is searched in a copy that is one
  // byte longer.
  char name[sizeof t->name + 1] = {};
  std::memcpy(name, t->name, sizeof t->name);
  return std::strstr(name, "MXTSIGN_F10") != nullptr;
}

// The divisors that undo the set-up's aspect scaling, and whether the port entry is turned.
void TextureDivisors(const TmuTexture* t, float* su, float* sv, bool* swapped)
{
  *su = *sv = 256.0f;
  const float w = static_cast<float>(t->width), h = static_cast<float>(t->height);
  // The longer side keeps 256 units and the shorter gets its share: 256 by 64 texels give su 256
  // and sv 64. The zero tests keep an empty texture from being divided by.
  if (t->width > t->height && t->width)
    *sv = 256.0f * h / w;
  else if (t->width < t->height && t->height)
    *su = 256.0f * w / h;
  const TextureEntry* e =
      t->portIndex >= 0 && t->portIndex < TEX_ENTRIES ? texGetEntry(t->portIndex) : nullptr;
  *swapped = e && (e->flags & TEX_SWAPPED);
}

// Bakes one material entry into its packet (none when the level heap or mesh memory is short).
void BakeEntry(const Mesh3dObject* o, const MeshRecord* m, MeshMaterialEntry& entry, uint32_t index)
{
  const bool textured = (s_mat.flags & MAT_TEXTURED) != 0;
  float su = 256.0f, sv = 256.0f;
  bool swapped = false;
  if (textured)
    TextureDivisors(s_mat.texture, &su, &sv, &swapped);
  mesh3d_SetMaterialState();
  const bool sign = textured && IsSignTexture(s_mat.texture);
  uint32_t count = entry.triangleCount;
  // The sign's two extra triangles are reserved up front, since the split writes them behind the
  // others.
  const uint64_t bytes = (uint64_t{count} + (sign ? 2 : 0)) * sizeof(BakeTriangle);
  if (bytes + 32 > levelheap_BytesFree())
  {
    std::printf(">>> Sector mesh bake: material %u of %u triangles does not fit the level heap "
                "(%u bytes free); it gets no packet.\n",
                index, count, levelheap_BytesFree());
    return;
  }
  // The buffer is only needed during the bake. The heap end is noted here and put back below,
  // which frees it in one step, while the packet is built in mesh memory and stays.
  void* mark = levelheap_GetEnd(0);
  auto* tris = static_cast<BakeTriangle*>(levelheap_Alloc(static_cast<uint32_t>(bytes), 0));
  const auto* triangles = At<MeshTriangle>(entry.triangles);
  const auto* vertices = At<MeshVertex>(o->vertices);
  const auto* colors = At<VertexColorRecord>(o->colorRecords);
  const auto* normals = At<MeshNormal>(o->normals);
  const auto* pairs = At<float>(o->texCoords);
  const bool fullBright = (s_mat.flags & MAT_FULL_BRIGHT) != 0;
  float minU = 99.0f, minV = 99.0f, maxU = -99.0f, maxV = -99.0f;
  for (uint32_t i = 0; i < count; ++i)
    for (int k = 0; k < 3; ++k)
    {
      const uint16_t* corner = triangles[i].corners[k];
      const MeshVertex& vertex = vertices[corner[0]];
      const VertexColorRecord& color = colors[corner[1]];
      const float* normal = normals[color.normal].n;
      SectorVertex& out = tris[i].v[k];
      std::memcpy(out.pos, vertex.position, sizeof out.pos);
      std::memcpy(out.normal, normal, sizeof out.normal);
      const float u = pairs ? pairs[2 * corner[2]] : 0.0f;
      const float v = pairs ? pairs[2 * corner[2] + 1] : 0.0f;
      // Dividing turns the scaled pairs back into fractions. For a texture stored turned, the axes
      // change places and one changes sign, so the picture comes out upright.
      out.uv[0] = swapped ? v / sv : u / su;
      out.uv[1] = swapped ? -u / su : v / sv;
      float rgb[4] = {255.0f, 255.0f, 255.0f, 0.0f};
      // mesh3d_LightVertex relies on the material decoded and the lights prepared by the caller;
      // full bright corners skip it and keep 255.
      if (!fullBright)
        mesh3d_LightVertex(m, rgb, &vertex, &color, normal);
      for (int c = 0; c < 3; ++c)
        out.rgba[c] = mesh3d_BakeColorByte(rgb[c]);
      out.rgba[3] = 127;
      minU = out.uv[0] < minU ? out.uv[0] : minU;
      maxU = out.uv[0] > maxU ? out.uv[0] : maxU;
      if (!sign)
      {
        minV = out.uv[1] < minV ? out.uv[1] : minV;
        maxV = out.uv[1] > maxV ? out.uv[1] : maxV;
      }
    }
  if (textured)
  {
    if (sign)
    {
      // An exact comparison on purpose: just the quad with these very extents is split, and any
      // other sign stays as it is.
      if (maxU == 31.11059f && minU == -20.95739f && count >= 2)
        SplitSign(tris, &count);
    }
    else if (!(maxU <= 15.0f && maxV <= 20.0f && minU >= -10.0f && minV >= -10.0f))
      Rebase(tris, count);
    // Patches come last and name triangles by position, so neither the split nor the rebase may
    // reorder the buffer.
    Patch(tris, &count, sector_PatchCode, index);
  }
  void* packet = nullptr;
  // A patch can take away the only triangle, and then no packet is built.
  if (count)
  {
    const int mode = ps2mesh_AllocMode;
    ps2mesh_AllocMode = 1;
    uint32_t words = 0;
    packet = ps2mesh_BuildSectorPackets(count * 3, tris[0].v, &words,
                                        textured ? PS2MESH_LIST : PS2MESH_LIST_UNTEXTURED);
    ps2mesh_AllocMode = mode;
  }
  levelheap_SetEnd(mark, 0);
  if (packet)
    entry.packet = ee::AddrOf(packet) | kUncachedView;
}
} // namespace

uint8_t mesh3d_BakeColorByte(float c)
{
  // Values above 100 are halved beyond that point, so 200 is stored as 150 and a full 255 as 177.
  // A NaN ends at 0.
  const float v = math_SoftLimit100(c);
  if (!(v > 0.0f))
    return 0;
  return v >= 255.0f ? 255 : static_cast<uint8_t>(v);
}

void mesh3d_BakeSectorMesh(Mesh3dObject* terrain, MeshRecord* mesh)
{
  s_worldCoords = (terrain->flags & MESH3D_WORLD_COORDS) != 0;
  mesh->drawFrame = gameloop_FrameCounter;
  s_savedBias = gfx_GetDepthBias();
  s_biased = false;
  rstate_Push();
  rstate_Reset();
  // Sector lighting is fixed at this moment: the lights prepared here go into the corner colours
  // of the packets.
  mesh3d_PrepareLights(terrain, mesh);
  // The record's own count is lowered, so the last entry also disappears for every later draw of
  // this mesh.
  if (sector_PatchCode == 1 && mesh->entryCount)
    --mesh->entryCount;
  MeshMaterialEntry* entries = EntriesOf(mesh);
  for (uint32_t e = 0; e < mesh->entryCount; ++e)
  {
    MeshMaterialEntry& entry = entries[e];
    const auto* desc = At<MaterialDesc>(entry.material);
    if (!desc)
      continue;
    DecodeMaterial(desc);
    if (game_TrackNumber == 1 && mesh->entryCount == 4 && e == 0 && !desc->texture)
      continue;
    // A second bake would leak the first packet's mesh memory.
    if (entry.packet)
      continue;
    BakeEntry(terrain, mesh, entry, e);
    rstate_SetAlphaControlsITRGBLighting(0);
  }
  rstate_Pop(1);
  if (s_biased)
    gfx_SetDepthBias(-s_savedBias);
  s_biased = false;
}

uint32_t mesh3d_SetSecondColor(float red, float green, float blue, float alpha)
{
  const uint32_t old = s_secondPacked;
  // The colour is stored already multiplied by alpha: red 1 with alpha 0.5 becomes 127.5. The
  // floats are not limited; only the packed form is held to 0-255.
  s_second[0] = blue * alpha * 255.0f;
  s_second[1] = green * alpha * 255.0f;
  s_second[2] = red * alpha * 255.0f;
  s_secondPacked = Byte(s_second[2]) << 16 | Byte(s_second[1]) << 8 | Byte(s_second[0]);
  return old;
}

uint32_t mesh3d_SetSecondColorPacked(uint32_t rgb)
{
  const uint32_t old = s_secondPacked;
  if (rgb == s_secondPacked)
    return old;
  s_second[2] = static_cast<float>((rgb >> 16) & 0xFFFF);
  s_second[1] = static_cast<float>((rgb >> 8) & 0xFF);
  s_second[0] = static_cast<float>(rgb & 0xFF);
  s_secondPacked = rgb;
  return old;
}

uint32_t mesh3d_GetSecondColorPacked()
{
  return s_secondPacked;
}

void mesh3d_SetColorW(float w)
{
  s_colorW = w;
}

float mesh3d_GetColorW()
{
  return s_colorW;
}

void mesh3d_SetRenderMode(uint32_t mode)
{
  s_renderMode = mode;
}

uint32_t mesh3d_GetRenderMode()
{
  return s_renderMode;
}

uint32_t mesh3d_SetRipple(uint32_t on, float amplitude)
{
  // Only the old switch is returned. A caller that wants to restore the amplitude as well has to
  // read it with mesh3d_GetRipple beforehand.
  const uint32_t old = s_ripple;
  s_ripple = on;
  s_rippleAmplitude = amplitude;
  return old;
}

uint32_t mesh3d_GetRipple(float* amplitude)
{
  if (amplitude)
    *amplitude = s_rippleAmplitude;
  return s_ripple;
}

uint32_t mesh3d_SetCaching(uint32_t on)
{
  const uint32_t old = s_caching;
  // With caching off, mesh3d_DrawMesh begins a new counter generation for each mesh.
  s_caching = on;
  return old;
}

uint32_t mesh3d_SetBuildOnly(uint32_t on)
{
  const uint32_t old = s_buildOnly;
  s_buildOnly = on;
  return old;
}

void mesh3d_ResetStats()
{
  s_statFrame = s_statGeneration = s_statMeshes = s_statMaterials = 0;
}

void mesh3d_GetStats(uint32_t* meshes, uint32_t* materials, uint32_t* frame, uint32_t* generation)
{
  *meshes = s_statMeshes;
  *materials = s_statMaterials;
  *frame = s_statFrame;
  *generation = s_statGeneration;
}

// ---- dynamic lighting ---------------------------------------------------------------------------

void mesh3d_ResetLightRange()
{
  s_first = 0;
  s_count = 0;
}

uint32_t mesh3d_GetLightRange()
{
  // The first slot is in the upper 16 bits and the count in the lower: first 3 with 5 lights packs
  // to 0x00030005, the form mesh3d_SetLightRange takes back.
  return s_count | s_first << 16;
}

void mesh3d_SetLightRange(uint32_t range)
{
  s_count = range & 0xFFFF;
  s_first = range >> 16;
  // A packed range from elsewhere never reaches past the array.
  if (s_first > MESH3D_LIGHT_SLOTS)
    s_first = MESH3D_LIGHT_SLOTS;
  if (s_count > MESH3D_LIGHT_SLOTS - s_first)
    s_count = MESH3D_LIGHT_SLOTS - s_first;
}

void mesh3d_NextLightRange()
{
  // The new range is empty and starts behind the current one. The old slots are left untouched, so
  // a packed range saved earlier can be set again afterwards.
  s_first += s_count;
  s_count = 0;
}

int mesh3d_AddLight(Light* light)
{
  // Adding a light twice within a range counts as success and leaves it in once, so it cannot
  // light an object with double strength.
  for (uint32_t i = 0; i < s_count; ++i)
    if (s_slots[s_first + i] == light)
      return 1;
  if (s_first + s_count >= MESH3D_LIGHT_SLOTS)
  {
    // Warns at most once in 30 frames, as an overfull scene would otherwise print for every
    // object.
    if (gameloop_FrameCounter > s_quietUntil)
    {
      std::printf("WARNING: More than %d dynamic lights\nlighting an object.\n",
                  MESH3D_LIGHT_SLOTS);
      s_quietUntil = gameloop_FrameCounter + 30;
    }
    return 0;
  }
  s_slots[s_first + s_count++] = light;
  // Both bits are worked out afresh from the type, so a light whose type has changed since it was
  // last added does not keep the old ones.
  light->flags &= uint8_t(~(LIGHT_LOCAL | LIGHT_DIRECTED));
  switch (light->type)
  {
  case LIGHT_POINT:
    light->flags |= LIGHT_LOCAL;
    break;
  case LIGHT_SPOT:
    light->flags |= LIGHT_LOCAL | LIGHT_DIRECTED;
    break;
  default:
    light->flags |= LIGHT_DIRECTED;
    break;
  }
  return 1;
}

void mesh3d_PrepareLights(const Mesh3dObject* O, const MeshRecord* M)
{
  // 1.
  if (O)
    s_worldCoords = (O->flags & MESH3D_WORLD_COORDS) != 0;
  ClearPrepared();
  if (!s_count)
    return;
  // 2.
  int active = 0, local = 0;
  for (uint32_t i = 0; i < s_count; ++i)
  {
    Light* l = s_slots[s_first + i];
    l->flags &= uint8_t(~LIGHT_ACTIVE);
    if (!(l->flags & LIGHT_ENABLED))
      continue;
    // Animated slots change from frame to frame, so these lights are rescaled once per frame. For
    // mode 1 the stored litColor is used as it is.
    if (l->colorMode != 1 && l->colorStamp != gameloop_FrameCounter)
    {
      light_GetScaledColor(l->litColor, l->colorMode, l->color, l->intensity);
      l->luminance = (l->litColor[0] + l->litColor[1] + l->litColor[2]) / 3.0f;
      l->colorStamp = gameloop_FrameCounter;
    }
    if (l->litColor[0] <= kDark && l->litColor[1] <= kDark && l->litColor[2] <= kDark)
      continue;
    l->flags |= LIGHT_ACTIVE;
    ++active;
    local += (l->flags & LIGHT_LOCAL) != 0;
  }
  // 3.
  if (!active)
    return;
  // 4.
  if (local)
  {
    // The mesh's own bounds are worth a test when the object has several meshes, and in world
    // coordinates, where the object test below is not made.
    const bool meshTest = O && M && (s_worldCoords || O->meshCount >= 2);
    for (uint32_t i = 0; i < s_count; ++i)
    {
      Light* l = s_slots[s_first + i];
      if ((l->flags & (LIGHT_ACTIVE | LIGHT_LOCAL)) != (LIGHT_ACTIVE | LIGHT_LOCAL))
        continue;
      bool out = false;
      if (!s_worldCoords)
      {
        ViewPosition(l);
        if (O)
        {
          // The point lighting's object moves with every point: its test is never kept.
          if (l->cullObject != O || l->cullStamp != mstack_Stamp || O == &s_dummyObject)
          {
            // The object test is kept with the light, so the meshes of one object drawn under the
            // same matrix share a single result.
            l->cullOut = OutsideInView(l, O->bounds.center, O->bounds.radius);
            l->cullObject = O;
            l->cullStamp = mstack_Stamp;
          }
          out = l->cullOut;
        }
      }
      if (!out && meshTest)
        out = s_worldCoords ? Outside(l->position, l->range, M->bounds.center, M->bounds.radius)
                            : OutsideInView(l, M->bounds.center, M->bounds.radius);
      if (out)
        l->flags &= uint8_t(~LIGHT_ACTIVE);
    }
  }
  // 5. and 6.
  for (uint32_t i = 0; i < s_count; ++i)
  {
    Light* l = s_slots[s_first + i];
    if (!(l->flags & LIGHT_ACTIVE))
      continue;
    ObjectFields(l);
    // Only spots carry both bits. They get one more test, against the plane through the lamp
    // across its axis.
    if (O && M && (l->flags & (LIGHT_LOCAL | LIGHT_DIRECTED)) == (LIGHT_LOCAL | LIGHT_DIRECTED))
    {
      float cp[3];
      for (int k = 0; k < 3; ++k)
        cp[k] = M->bounds.center[k] - l->objectPos[k];
      // objectDir points back along the beam, so a centre further than its radius in that
      // direction puts the whole sphere behind the lamp.
      bool drop = Dot(cp, l->objectDir) > M->bounds.radius;
      const uint32_t corners = M->bounds.cornerCount < 8 ? M->bounds.cornerCount : 8;
      if (!drop && corners)
      {
        // The corners can still rule the light out when the sphere cannot: it stays as soon as one
        // of them lies in front of the lamp.
        drop = true;
        for (uint32_t c = 0; c < corners && drop; ++c)
        {
          float q[3];
          for (int k = 0; k < 3; ++k)
            q[k] = M->bounds.corners[c][k] - l->objectPos[k];
          drop = !(Dot(q, l->objectDir) < 0.0f);
        }
      }
      if (drop)
      {
        l->flags &= uint8_t(~LIGHT_ACTIVE);
        continue;
      }
    }
    l->noNormalCopy = l->flags & LIGHT_NO_NORMAL;
    const int type = l->type <= LIGHT_HIGHLIGHT ? int(l->type) : int(LIGHT_POINT);
    // A full list drops the light from the lighting, while the total below grows all the same.
    if (s_preparedCount[type] < kPreparedMax)
      s_prepared[type][s_preparedCount[type]++] = l;
    ++s_preparedTotal;
  }
}

void mesh3d_PrepareWorldLights()
{
  // PrepareLights takes the coordinates from an object only when it gets one, so the choice has to
  // be made here. With neither object nor mesh no light is culled by distance.
  s_worldCoords = true;
  mesh3d_PrepareLights(nullptr, nullptr);
}

int mesh3d_PreparedCount(int type)
{
  // The type must be one of the four light types, as it indexes the array without a check; for
  // mesh3d_Prepared the index must also lie below this count.
  return s_preparedCount[type];
}

Light* mesh3d_Prepared(int type, int index)
{
  return s_prepared[type][index];
}

int mesh3d_PreparedTotal()
{
  return s_preparedTotal;
}

float mesh3d_SpotFactor(int code, float c)
{
  static const int kExp[7] = {3, 6, 9, 18, 27, 54, 81};
  // Codes are held to 0-6, and a higher code gives a narrower beam: at a cosine of 0.9 code 0
  // leaves 0.73 and code 2 only 0.39.
  return Pow(c, kExp[code < 0 ? 0 : code > 6 ? 6 : code]);
}

int mesh3d_SpecularExponent(float shininess)
{
  if (shininess < 0.3f)
    return 27;
  if (shininess < 0.6f)
    return 60;
  if (shininess < 0.8f)
    return 80;
  return 100;
}

void mesh3d_LightVertex(const MeshRecord* record, float* out, const MeshVertex* vertex,
                        const VertexColorRecord* color, const float* normal)
{
  Scratch s{};
  s.p = vertex->position;
  s.n = normal;
  light_CopyVector(s.acc, mesh3d_ColorState.ambient);
  s.acc[3] = s_colorW;
  for (int k = 0; k < 4; ++k)
    if (const float* c = SourceColor(record, k))
      for (int i = 0; i < 3; ++i)
        s.acc[i] += color->weights[k] * c[i];
  // Applied before the dynamic lights are added, so the brightness scales the ambient and source
  // colours but neither those lights nor W.
  if (vertex->brightness != 1.0f)
    for (int i = 0; i < 3; ++i)
      s.acc[i] *= vertex->brightness;
  if (s_preparedTotal && !(s_mat.flags & MAT_UNLIT))
  {
    s.specular = s_mat.specular != 0.0f;
    s.noNormal = (s_mat.flags & MAT_NO_NORMAL) != 0;
    // The view vector costs a square root and serves the highlights only, so a material without
    // them goes without it.
    if (s.specular)
      ViewVector(s);
    ApplyLights(s);
  }
  // Red, green, blue, W.
  const int order[4] = {2, 1, 0, 3};
  for (int k = 0; k < 4; ++k)
  {
    // The sum is kept blue first and is written red first on 0-255. Light beyond full is cut, and
    // a NaN fails both comparisons and gives 0.
    const float v = 255.0f * s.acc[order[k]];
    out[k] = v > 255.0f ? 255.0f : (v > 0.0f ? v : 0.0f);
  }
}

void mesh3d_LightPoint(const float* point, const float* normal, float* out, int worldCoords)
{
  s_worldCoords = worldCoords != 0;
  // The helper object becomes a sphere of radius 1 about the point, so the usual culling drops the
  // lights that cannot reach it.
  light_CopyVector(s_dummyObject.bounds.center, point);
  light_CopyVector(s_dummyMesh.bounds.center, point);
  s_dummyObject.flags = worldCoords ? MESH3D_WORLD_COORDS : 0;
  mesh3d_PrepareLights(&s_dummyObject, &s_dummyMesh);
  float n[3];
  light_CopyVector(n, normal);
  Normalise(n);
  Scratch s{};
  s.p = point;
  s.n = n;
  light_CopyVector(s.acc, mesh3d_ColorState.ambient);
  if (s_preparedTotal)
  {
    // This overwrites the current material's state so that no highlight is computed. A later draw
    // must decode its material again before relying on these fields.
    s_mat.specular = 0.0f;
    s_mat.product = 0.0f;
    s_mat.flags &= uint16_t(~MAT_NO_NORMAL);
    ApplyLights(s);
  }
  // The result is in the order blue, green, red, W on 0-1, unlike that of mesh3d_LightVertex,
  // which is red first on 0-255.
  for (int k = 0; k < 4; ++k)
    out[k] = Clamp01(s.acc[k]);
}

void mesh3d_LightPointNoNormal(const float* point, float* out)
{
  // Everything runs in world coordinates here, so point has to be a world position.
  mesh3d_PrepareWorldLights();
  float acc[4] = {mesh3d_ColorState.ambient[0], mesh3d_ColorState.ambient[1],
                  mesh3d_ColorState.ambient[2], 0};
  auto add = [&](const Light* l, float f)
  {
    for (int k = 0; k < 3; ++k)
      acc[k] += f * l->litColor[k];
  };
  auto dist = [&](const Light* l, float* d)
  {
    for (int k = 0; k < 3; ++k)
      d[k] = l->objectPos[k] - point[k];
    return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  };
  // A falloff above 1 turns the attenuation negative before the range: such a light adds
  // nothing there rather than taking light away.
  for (int i = 0; i < s_preparedCount[LIGHT_POINT]; ++i)
  {
    const Light* l = s_prepared[LIGHT_POINT][i];
    float d[3];
    const float d2 = dist(l, d);
    if (d2 > l->objectRange2)
      continue;
    const float att = Attenuation(l, d2);
    if (att > 0.0f)
      add(l, att);
  }
  for (int i = 0; i < s_preparedCount[LIGHT_DIRECTIONAL]; ++i)
    add(s_prepared[LIGHT_DIRECTIONAL][i], 1.0f);
  for (int i = 0; i < s_preparedCount[LIGHT_SPOT]; ++i)
  {
    const Light* l = s_prepared[LIGHT_SPOT][i];
    float d[3];
    const float d2 = dist(l, d);
    const float ld = Dot(l->objectDir, d);
    // The test on ld also excludes a point exactly at the lamp, where the division by the distance
    // would have no meaning.
    if (d2 > l->objectRange2 || ld <= kEps)
      continue;
    const float att = mesh3d_SpotFactor(l->spotCode, ld / std::sqrt(d2)) * Attenuation(l, d2);
    if (att >= kEps)
      add(l, att);
  }
  for (int i = 0; i < s_preparedCount[LIGHT_HIGHLIGHT]; ++i)
    acc[3] += s_prepared[LIGHT_HIGHLIGHT][i]->litColor[0];
  for (int k = 0; k < 4; ++k)
    out[k] = Clamp01(acc[k]);
}

// ---- screen sprites
// -------------------------------------------------------------------------------

void mesh3d_SetSpriteColor(float red, float green, float blue, float alpha, float untexturedAlpha)
{
  s_sprite.packed = Byte(alpha * 255.0f) << 24 | Byte(red * 255.0f) << 16 |
                    Byte(green * 255.0f) << 8 | Byte(blue * 255.0f);
  s_sprite.alpha = alpha * 255.0f;
  s_sprite.red = red, s_sprite.green = green, s_sprite.blue = blue;
  s_sprite.untexturedAlpha = untexturedAlpha;
  // The packed colour is mirrored into the sprite writer's global, so the two change together.
  ps2draw_SpriteColor = s_sprite.packed;
}

uint32_t mesh3d_SetSpriteWord(uint32_t word)
{
  const uint32_t old = s_sprite.word;
  s_sprite.word = word;
  return old;
}

int mesh3d_SetSpriteState(int* unit, uint16_t flags)
{
  // The texture comes from the material decoded last and only the flags from the argument, so
  // DecodeMaterial has to run first with the same material.
  const MaterialDesc* m = s_mat.desc;
  TmuTexture* t = m ? At<TmuTexture>(m->texture) : nullptr;
  if ((flags & MAT_TEXTURED) && t)
  {
    *unit = tex_Bind(t);
    rstate_SetAlphaTestRef(s_sprite.alpha == 255.0f && t->info.format == 11 ? 250 : 1);
    if (t->info.format == 2)
      rstate_SetColorCombine(5, 8, 1, 2, 0);
    else
      rstate_SetColorCombine(5, 1, 1, 1, 0);
    rstate_SetAlphaCombine(3, 4, 1, 0, 0);
    rstate_SetConstantColor(s_sprite.packed);
    tex_SetClamp(t, (flags & MAT_REPEAT_U) ? 1 : 0, (flags & MAT_REPEAT_V) ? 1 : 0);
    return flags & 1;
  }
  *unit = -1;
  // A flat sprite multiplies the material's colour by the sprite's factors; a red of 0.5 under a
  // factor of 0.5 is packed as 63.
  const float* c = m ? m->color : mesh3d_DefaultMaterials[0].color;
  rstate_SetConstantColor(Byte(c[3] * s_sprite.untexturedAlpha * 255.0f) << 24 |
                          Byte(c[2] * s_sprite.red * 255.0f) << 16 |
                          Byte(c[1] * s_sprite.green * 255.0f) << 8 |
                          Byte(c[0] * s_sprite.blue * 255.0f));
  rstate_SetColorCombine(5, 8, 1, 2, 0);
  rstate_SetAlphaCombine(3, 4, 1, 0, 0);
  return 0;
}

namespace
{
// The units a world-layout material's load scaled its pairs to: the texture's Glide extents
// (256 along its longer side), or 1 for pairs left as fractions.
void PairUnits(const MaterialDesc* m, float* u, float* v)
{
  *u = *v = 1.0f;
  const TmuTexture* t = At<TmuTexture>(m->texture);
  // Meant for the world layout only: the scene set-up sets the same flag but leaves the pairs as
  // fractions, so the flag alone does not prove that they were scaled.
  if (!t || !(m->flags & MAT_PAIRS_CHECKED))
    return;
  const int aspect = t->info.aspect < 0 ? 0 : (t->info.aspect > 6 ? 6 : t->info.aspect);
  *u = kAspectU[aspect], *v = kAspectV[aspect];
}

// The extents (x0, x1, y0, y1) of the corners a sprite's triangles use.
void SpriteExtents(const Mesh3dObject* mesh, float* box)
{
  // The limits start the wrong way round, so the first corner sets all four. An object without
  // triangles leaves them like that.
  box[0] = box[2] = 1e30f, box[1] = box[3] = -1e30f;
  for (uint32_t i = 0; i < mesh->meshCount; ++i)
  {
    const MeshRecord* m = MeshAt(mesh, i);
    const MeshMaterialEntry* entries = EntriesOf(m);
    for (uint32_t e = 0; e < m->entryCount; ++e)
    {
      const auto* tris = At<MeshTriangle>(entries[e].triangles);
      for (uint32_t t = 0; t < entries[e].triangleCount; ++t)
        for (const auto& c : tris[t].corners)
        {
          const float* p = At<MeshVertex>(mesh->vertices)[c[0]].position;
          box[0] = std::min(box[0], p[0]), box[1] = std::max(box[1], p[0]);
          box[2] = std::min(box[2], p[1]), box[3] = std::max(box[3], p[1]);
        }
    }
  }
}

void DrawSprite(Mesh3dObject* mesh, int32_t angle, float x, float y, float depth, float scale,
                const TextureWindow* window, const float* corners)
{
  const SpriteFrame f = Frame(angle, x, y, depth, scale);
  float box[4] = {};
  // The extents are needed only to find the middle that a window shrinks towards; a plain sprite
  // skips the walk over its corners.
  if (window)
    SpriteExtents(mesh, box);
  const float cx = (box[0] + box[1]) / 2, cy = (box[2] + box[3]) / 2;
  rstate_Push();
  rstate_Reset();
  for (uint32_t i = 0; i < mesh->meshCount; ++i)
  {
    const MeshRecord* m = MeshAt(mesh, i);
    const MeshMaterialEntry* entries = EntriesOf(m);
    for (uint32_t e = 0; e < m->entryCount; ++e)
    {
      const auto* desc = At<MaterialDesc>(entries[e].material);
      DecodeMaterial(desc);
      int unit = -1;
      const int textured = mesh3d_SetSpriteState(&unit, desc->flags);
      float units[2];
      PairUnits(desc, &units[0], &units[1]);
      const auto* tris = At<MeshTriangle>(entries[e].triangles);
      for (uint32_t t = 0; t < entries[e].triangleCount; ++t)
      {
        ScreenVertex v[3];
        for (int k = 0; k < 3; ++k)
        {
          const uint16_t* c = tris[t].corners[k];
          const float* p = At<MeshVertex>(mesh->vertices)[c[0]].position;
          const float* pair =
              textured && mesh->texCoords ? At<float>(mesh->texCoords) + 2 * c[2] : nullptr;
          float px = p[0], py = p[1], moved[2];
          if (window)
          {
            // Each corner is sorted by the side of the middle it lies on, which suits a
            // rectangular sprite. With explicit corners it takes their coordinate, otherwise it
            // moves in: a window from 0.25 to 0.75 brings a corner 10 out to 5.
            const bool right = px > cx, top = py > cy;
            px = corners ? corners[right ? 1 : 0] : cx + (px - cx) * (window->u1 - window->u0);
            py = corners ? corners[top ? 3 : 2] : cy + (py - cy) * (window->v1 - window->v0);
            // The window's bounds are fractions of the texture; the pairs are in its units.
            if (pair)
            {
              // For 256 units and a window from 0.25 to 0.75 a pair of 256 becomes 64 + 128 = 192,
              // three quarters of the texture. The result goes into a local array, so the mesh's
              // pairs stay as they are.
              moved[0] = units[0] * window->u0 + pair[0] * (window->u1 - window->u0);
              moved[1] = units[1] * window->v0 + pair[1] * (window->v1 - window->v0);
              pair = moved;
            }
          }
          SpriteCorner(v[k], f, px, py, unit, pair);
        }
        if (!AllOutside(v))
          ps2draw_Sprite(v);
      }
    }
  }
  rstate_Pop(1);
}
} // namespace

void mesh3d_DrawSprite(Mesh3dObject* mesh, int32_t angle, float x, float y, float depth,
                       float scale)
{
  DrawSprite(mesh, angle, x, y, depth, scale, nullptr, nullptr);
}

void mesh3d_DrawSpriteWindow(Mesh3dObject* mesh, const TextureWindow& window, const float* corners,
                             float x, float y, float depth, float scale)
{
  // corners holds left, right, bottom and top in that order, or is null to shrink the sprite about
  // its middle. Windowed sprites are drawn at angle 0.
  DrawSprite(mesh, 0, x, y, depth, scale, &window, corners);
}

void mesh3d_SpritePairUnits(const Mesh3dObject* mesh, float* u, float* v)
{
  *u = *v = 1.0f;
  for (uint32_t i = 0; i < mesh->meshCount; ++i)
  {
    const MeshRecord* m = MeshAt(mesh, i);
    const MeshMaterialEntry* entries = EntriesOf(m);
    // The first material that is not a default one decides for the whole mesh; with none, the
    // units stay 1.
    for (uint32_t e = 0; e < m->entryCount; ++e)
      if (!IsDefaultMaterial(entries[e].material))
        return PairUnits(At<MaterialDesc>(entries[e].material), u, v);
  }
}

void mesh3d_DrawMenuSprite(Mesh3dObject* mesh, int32_t angle, float x, float y, float depth,
                           float scale)
{
  const SpriteFrame f = Frame(angle, x, y, depth, scale);
  rstate_Push();
  rstate_Reset();
  for (uint32_t i = 0; i < mesh->meshCount; ++i)
  {
    // The scene layout has its own mesh, entry, triangle and vertex records, so an object checked
    // by mesh3d_CheckSceneMaterials belongs here and not in mesh3d_DrawSprite. Its pairs are
    // passed on without unit scaling.
    const auto* m = At<SceneMeshRecord>(mesh->meshes) + i;
    const auto* entries = At<SceneMaterialEntry>(m->entries);
    for (uint32_t e = 0; e < m->entryCount; ++e)
    {
      const auto* desc = At<MaterialDesc>(entries[e].material);
      DecodeMaterial(desc);
      int unit = -1;
      const int textured = mesh3d_SetSpriteState(&unit, desc->flags);
      const auto* tris = At<SceneTriangle>(entries[e].triangles);
      for (uint32_t t = 0; t < entries[e].triangleCount; ++t)
      {
        ScreenVertex v[3];
        for (int k = 0; k < 3; ++k)
        {
          const uint16_t* c = tris[t].corners[k];
          const SceneVertex& p = At<SceneVertex>(mesh->vertices)[c[0]];
          const float* pair =
              textured && mesh->texCoords ? At<float>(mesh->texCoords) + 2 * c[2] : nullptr;
          SpriteCorner(v[k], f, p.x, p.y, unit, pair);
        }
        if (!AllOutside(v))
          ps2draw_MenuSprite(v);
      }
    }
  }
  rstate_Pop(1);
}
