// hier.cpp -- mesh split, hull directions and hierarchy nodes (see hier.h).
#include "truck/engine/hier.h"

#include <cstddef>
#include <cstring>

#include "truck/engine/flow.h"
#include "truck/engine/level.h"
#include "truck/engine/mesh3d.h"
#include "truck/engine/vec3.h"

namespace
{
// Cuts single parts out of a mesh, finds the main directions of a mesh's hull, and keeps parent
// and child links between hierarchy nodes. An extraction first counts and renumbers the entries a
// part uses, sizes one block from those counts, then carves the block into tables and copies the
// part in, moved so that its bounds centre is the origin. The counts live in static tables and the
// hull groups in a static array, so neither job may run twice at once. Results come from the level
// allocator, and nothing here frees them.
struct Attachment
{
  uint16_t unused;
  uint16_t id;
  float value;
  float pos[3];
};
static_assert(sizeof(Attachment) == 20);

// The layout behind a mesh's attachments pointer, both as read from the source and as written for
// a piece.
struct AttachmentTable
{
  uint32_t count;
  Ptr32<Attachment> entries;
};
static_assert(sizeof(AttachmentTable) == 8);

// Per kind: whether the part uses an entry and the entry's index in the piece.
struct Usage
{
  uint32_t uses[MESH3D_EXTRACT_ENTRIES];
  uint32_t index[MESH3D_EXTRACT_ENTRIES];
  uint32_t distinct;

  void Clear()
  {
    std::memset(uses, 0, sizeof(uses));
    distinct = 0;
  }
  void Count(uint32_t i) { ++uses[i]; }
  // New indices in the source order.
  void Number(uint32_t n)
  {
    // Index is filled only where uses is non-zero and holds stale values elsewhere, so test uses
    // first. With uses 0, 3, 1 the entries 1 and 2 become 0 and 1, and distinct is 2.
    distinct = 0;
    for (uint32_t i = 0; i < n; ++i)
      if (uses[i])
        index[i] = distinct++;
  }
};

struct Tables
{
  Usage positions, records, normals, materials, coords;
};
// Holds the counts of the latest extraction only; the next CountUses overwrites them.
Tables s_tables;

// Faces whose normals agree within the tolerance. The normal is that of the first face found, not
// an average; kept is 0 or 1, so that it can be summed.
struct HullGroup
{
  float normal[3];
  float area;
  uint16_t faces;
  uint16_t kept;
};
HullGroup s_hull[MESH3D_HULL_GROUPS];

const float* At(const Mesh* m, uint16_t position)
{
  return &m->positions[position].x;
}

float Dot(const float* a, const float* b)
{
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void Cross(float* out, const float* a, const float* b)
{
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

// Returns the first part with the id, or null.
const MeshPart* FindPart(const Mesh* m, uint16_t id)
{
  for (uint32_t p = 0; p < m->partCount; ++p)
    if (m->parts[p].id == id)
      return &m->parts[p];
  return nullptr;
}

// Must pass before CountUses runs: that function checks indices against the mesh's own counts
// only, and these counts have to fit the fixed arrays.
bool WithinTables(const Mesh* m)
{
  return m->positionCount <= MESH3D_EXTRACT_ENTRIES && m->vertexCount <= MESH3D_EXTRACT_ENTRIES &&
         m->normalCount <= MESH3D_EXTRACT_ENTRIES && m->materialCount <= MESH3D_EXTRACT_ENTRIES &&
         m->coordCount <= MESH3D_EXTRACT_ENTRIES;
}

// Counts what the part uses; false when an index lies past its table.
bool CountUses(const Mesh* m, const MeshPart* part, uint32_t* triangles)
{
  Tables& t = s_tables;
  t.positions.Clear(), t.records.Clear(), t.normals.Clear(), t.materials.Clear(), t.coords.Clear();
  // A table counts as present only with both a count and a pointer. For an absent one distinct
  // stays 0, which the copy loops take as the sign to leave its indices alone.
  const bool records = m->vertexCount != 0 && m->vertices.get() != nullptr;
  const bool normals = m->normalCount != 0 && m->normals.get() != nullptr;
  const bool coords = m->coordCount != 0 && m->coords.get() != nullptr;
  *triangles = 0;
  for (uint32_t gi = 0; gi < part->groupCount; ++gi)
  {
    const MeshGroup& g = part->groups[gi];
    // The material's index is recovered from its address. A pointer below the table turns into a
    // huge unsigned value and fails the same range check.
    const auto material = static_cast<uint32_t>(g.material.get() - m->materials.get());
    if (material >= m->materialCount)
      return false;
    t.materials.Count(material);
    *triangles += g.triangleCount;
    for (uint32_t k = 0; k < g.triangleCount; ++k)
      for (const auto& c : g.triangles[k].corner)
      {
        // A corner holds a position, a vertex record and a coordinate index, in that order.
        // Normals are reached through the record, so they are checked after it.
        if (c[0] >= m->positionCount || (records && c[1] >= m->vertexCount) ||
            (coords && c[2] >= m->coordCount))
          return false;
        t.positions.Count(c[0]);
        if (records)
        {
          t.records.Count(c[1]);
          const uint16_t n = m->vertices[c[1]].normal;
          if (normals && n >= m->normalCount)
            return false;
          if (normals)
            t.normals.Count(n);
        }
        if (coords)
          t.coords.Count(c[2]);
      }
  }
  t.positions.Number(m->positionCount);
  t.records.Number(records ? m->vertexCount : 0);
  t.normals.Number(normals ? m->normalCount : 0);
  t.materials.Number(m->materialCount);
  t.coords.Number(coords ? m->coordCount : 0);
  return true;
}

// Shifts the centre and every corner alike. Given the bounds' own centre, it leaves the centre at
// 0.
void MoveBounds(MeshBounds* b, const float* c)
{
  for (int k = 0; k < 3; ++k)
    b->centre[k] -= c[k];
  for (auto& corner : b->corners)
    for (int k = 0; k < 3; ++k)
      corner[k] -= c[k];
}

// Takes n elements at the cursor and moves it past them, without padding or a bounds check. The
// block must already be large enough. An empty table yields null.
template <typename T> T* Carve(uint8_t*& at, uint32_t n)
{
  T* p = reinterpret_cast<T*>(at);
  at += sizeof(T) * n;
  return n ? p : nullptr;
}
} // namespace

// Only clears the parent link; it does not take the node out of a list it may already be in. Use
// hier_Detach for that.
HierNode* hier_InitNode(HierNode* node)
{
  node->parent = nullptr;
  node->childCount = 0;
  node->marker = HIER_MARKER;
  list_Init(&node->children, offsetof(HierNode, link));
  return node;
}

// Does nothing for a node without a parent. The node must be initialised, since its parent field
// is read at once.
void hier_Detach(HierNode* child)
{
  HierNode* parent = child->parent.get();
  if (parent == nullptr)
    return;
  list_Remove(&parent->children, child);
  --parent->childCount;
  child->parent = nullptr;
}

// Nodes without the marker are initialised on first use, so a zeroed node can be passed directly.
HierNode* hier_AddChild(HierNode* parent, HierNode* child)
{
  if (parent->marker != HIER_MARKER)
    hier_InitNode(parent);
  if (child->marker != HIER_MARKER)
    hier_InitNode(child);
  // A node has one link and can be in one list only, so it leaves its old parent first. Adding it
  // again to the same parent moves it to the tail and leaves the count unchanged.
  hier_Detach(child);
  list_AddTail(&parent->children, child);
  ++parent->childCount;
  child->parent = parent;
  return child;
}

uint16_t hier_GetChildCount(HierNode* node)
{
  return node->childCount;
}

int32_t util_ReadWord(const void* p)
{
  int32_t w;
  // The copy lets p have any alignment.
  std::memcpy(&w, p, 4);
  return w;
}

// A face is on the hull when it looks away from the origin and no other position lies in front of
// its plane. This presumes an origin inside the mesh. Positions exactly on the plane are accepted.
int mesh3d_IsHullFace(const Mesh* m, const MeshTriangle* t)
{
  const float* a = At(m, t->corner[0][0]);
  const float* b = At(m, t->corner[1][0]);
  const float* c = At(m, t->corner[2][0]);
  // The rounded third does no harm, as only the sign of the product below is used.
  const float mid[3] = {(a[0] + b[0] + c[0]) * 0.333f, (a[1] + b[1] + c[1]) * 0.333f,
                        (a[2] + b[2] + c[2]) * 0.333f};
  if (Dot(mid, t->normal) < 0)
    return 0;
  for (uint32_t i = 0; i < m->positionCount; ++i)
  {
    // The face's own corners are skipped, since rounding could place them slightly in front of
    // their own plane.
    if (i == t->corner[0][0] || i == t->corner[1][0] || i == t->corner[2][0])
      continue;
    const float* p = At(m, static_cast<uint16_t>(i));
    const float d[3] = {p[0] - a[0], p[1] - a[1], p[2] - a[2]};
    if (Dot(d, t->normal) > 0)
      return 0;
  }
  return 1;
}

// The three cross products add up to a vector twice the area long, which is projected on the
// normal, so the normal must have unit length. Corners (0,0,0), (4,0,0), (0,3,0) with normal
// (0,0,1) give 12, hence 6. The winding does not matter.
float mesh3d_FaceArea(const Mesh* m, const MeshTriangle* t)
{
  const float* a = At(m, t->corner[0][0]);
  const float* b = At(m, t->corner[1][0]);
  const float* c = At(m, t->corner[2][0]);
  float ab[3], bc[3], ca[3];
  Cross(ab, a, b), Cross(bc, b, c), Cross(ca, c, a);
  const float sum[3] = {ab[0] + bc[0] + ca[0], ab[1] + bc[1] + ca[1], ab[2] + bc[2] + ca[2]};
  const float d = Dot(sum, t->normal);
  return 0.5f * (d < 0 ? -d : d);
}

float (*mesh3d_FindHullNormals(Mesh* m, uint16_t* count, float tolerance, float minShare))[3]
{
  *count = 0;
  uint32_t groups = 0;
  float total = 0;
  // Each triangle is tested against all positions, so the cost grows with triangles times
  // positions.
  for (uint32_t i = 0; i < m->triangleCount; ++i)
  {
    const MeshTriangle* t = &m->triangles[i];
    if (!mesh3d_IsHullFace(m, t))
      continue;
    const float area = mesh3d_FaceArea(m, t);
    total += area;
    uint32_t g = 0;
    // Compared with each group's first normal, so the grouping can depend on the order of the
    // triangles.
    while (g < groups && !vec3_NearlyEqual(t->normal, s_hull[g].normal, tolerance))
      ++g;
    if (g == groups)
    {
      if (groups == MESH3D_HULL_GROUPS)
      {
        debug_Print(">>> mesh3d_FindHullNormals: more than %u directions; refused.\n",
                    MESH3D_HULL_GROUPS);
        return nullptr;
      }
      std::memcpy(s_hull[groups].normal, t->normal, 12);
      s_hull[groups].area = 0;
      s_hull[groups].faces = 0;
      ++groups;
    }
    s_hull[g].area += area;
    ++s_hull[g].faces;
  }
  uint32_t kept = 0;
  for (uint32_t g = 0; g < groups; ++g)
  {
    // Keeps a direction holding at least minShare of the hull area: with 0.1 and a total of 50, a
    // group of 5 stays and one of 4 goes. The test on total avoids dividing 0 by 0.
    s_hull[g].kept = total > 0 && s_hull[g].area / total >= minShare;
    kept += s_hull[g].kept;
  }
  // The count is still 0 on this and every other null return.
  if (kept == 0 || level_BytesFree() < 12 * kept)
    return nullptr;
  auto* out = static_cast<float(*)[3]>(level_Alloc(12 * kept));
  if (out == nullptr)
    return nullptr;
  uint32_t k = 0;
  for (uint32_t g = 0; g < groups; ++g)
    if (s_hull[g].kept)
      std::memcpy(out[k++], s_hull[g].normal, 12);
  *count = static_cast<uint16_t>(kept);
  return out;
}

Mesh* mesh3d_ExtractPart(Mesh* m, uint16_t partId, int withLODs, float centre[3],
                         const uint16_t* attachIds)
{
  // A null mesh and an unknown part id both give null.
  const MeshPart* part = m ? FindPart(m, partId) : nullptr;
  if (part == nullptr)
    return nullptr;
  uint32_t triangles = 0;
  // The order matters: CountUses may write to the tables only after WithinTables has accepted the
  // counts.
  if (!WithinTables(m) || !CountUses(m, part, &triangles))
  {
    debug_Print(">>> mesh3d_ExtractPart: the mesh is past the %u-entry tables; refused.\n",
                MESH3D_EXTRACT_ENTRIES);
    return nullptr;
  }
  const Tables& t = s_tables;
  // The list starts with its length: {2, 7, 9} asks for attachments 7 and 9.
  const uint32_t attachments = attachIds ? attachIds[0] : 0;
  // These sizes must match the Carve calls below. Four positions, records and coordinates, one
  // normal, material and group, and two triangles need 804 bytes. The 64-bit sum cannot wrap
  // before it is compared with the free space.
  const uint64_t size = 416 + 24ull * t.positions.distinct + 24ull * t.records.distinct +
                        12ull * t.normals.distinct + 44ull * t.materials.distinct +
                        8ull * t.coords.distinct + 48ull * triangles + 12ull * part->groupCount +
                        (attachIds ? 20ull * attachments + 8 : 0);
  if (size > level_BytesFree())
    return nullptr;
  // Cleared memory leaves nextLod and attachments null unless they are set further down.
  auto* block = static_cast<uint8_t*>(level_AllocClear(static_cast<uint32_t>(size)));
  if (block == nullptr)
    return nullptr;
  uint8_t* at = block;
  Mesh* out = Carve<Mesh>(at, 1);
  MeshPart* piece = Carve<MeshPart>(at, 1);
  auto* positions = Carve<PositionRecord>(at, t.positions.distinct);
  auto* records = Carve<VertexRecord>(at, t.records.distinct);
  auto* normals = Carve<float>(at, 3 * t.normals.distinct);
  auto* materials = Carve<Material>(at, t.materials.distinct);
  auto* coords = Carve<float>(at, 2 * t.coords.distinct);
  auto* tris = Carve<MeshTriangle>(at, triangles);
  auto* groups = Carve<MeshGroup>(at, part->groupCount);

  const float* c = part->bounds.centre;
  // Copied by value, and the source part keeps its own position.
  const float shift[3] = {c[0], c[1], c[2]};
  if (centre)
    std::memcpy(centre, shift, 12);
  out->flags = m->flags;
  out->lodDistance2 = m->lodDistance2;
  out->lightCount = m->lightCount;
  out->lights = m->lights;
  out->partCount = 1;
  out->groupCount = part->groupCount;
  out->triangleCount = triangles;
  out->materialCount = t.materials.distinct;
  out->positionCount = t.positions.distinct;
  out->coordCount = t.coords.distinct;
  out->vertexCount = t.records.distinct;
  out->normalCount = t.normals.distinct;
  out->parts = piece;
  out->groups = groups;
  out->triangles = tris;
  out->materials = materials;
  out->positions = positions;
  out->coords = coords;
  out->vertices = records;
  out->normals = normals;
  out->bounds = part->bounds;
  // Has to come before the piece's bounds are copied from here.
  MoveBounds(&out->bounds, shift);
  // The piece's only part is always 0, not the id it had in the source.
  piece->id = 0;
  piece->pad = part->pad;
  piece->groupCount = part->groupCount;
  piece->groups = groups;
  piece->bounds = out->bounds;
  piece->drawnFrame = part->drawnFrame;
  std::memcpy(piece->bakedType, part->bakedType, sizeof(piece->bakedType));
  std::memcpy(piece->bakedColor, part->bakedColor, sizeof(piece->bakedColor));

  // A stamp other than the current one, so no copied slot can pass for a cached result.
  const uint32_t stamp = mesh3d_CacheStamp() - 1;
  for (uint32_t i = 0; i < m->positionCount; ++i)
    if (t.positions.uses[i])
    {
      PositionRecord p = m->positions[i];
      p.x -= shift[0], p.y -= shift[1], p.z -= shift[2];
      p.stamp = stamp;
      p.slot = 0;
      positions[t.positions.index[i]] = p;
    }
  for (uint32_t i = 0, n = t.records.distinct ? m->vertexCount : 0; i < n; ++i)
    if (t.records.uses[i])
    {
      VertexRecord v = m->vertices[i];
      // The old normal index is valid only in the source table, so it is translated while the
      // record is copied.
      if (t.normals.distinct)
        v.normal = static_cast<uint16_t>(t.normals.index[v.normal]);
      v.slot = 0;
      v.stamp = stamp;
      records[t.records.index[i]] = v;
    }
  for (uint32_t i = 0, n = t.normals.distinct ? m->normalCount : 0; i < n; ++i)
    if (t.normals.uses[i])
      std::memcpy(normals + 3 * t.normals.index[i], m->normals.get() + 3 * i, 12);
  for (uint32_t i = 0, n = t.coords.distinct ? m->coordCount : 0; i < n; ++i)
    if (t.coords.uses[i])
      std::memcpy(coords + 2 * t.coords.index[i], m->coords.get() + 2 * i, 8);
  for (uint32_t i = 0; i < m->materialCount; ++i)
    if (t.materials.uses[i])
    {
      Material mat = m->materials[i];
      // The first coordinate the piece keeps at or after the material's own first one.
      uint32_t first = mat.firstCoord;
      // If the piece keeps coordinates 2, 6 and 7, a first coordinate of 4 moves on to 6, which is
      // index 1 in the piece. When none follows, it becomes 0.
      while (first < m->coordCount && t.coords.distinct && !t.coords.uses[first])
        ++first;
      mat.firstCoord = static_cast<uint16_t>(
          t.coords.distinct && first < m->coordCount ? t.coords.index[first] : 0);
      materials[t.materials.index[i]] = mat;
    }
  MeshTriangle* next = tris;
  for (uint32_t gi = 0; gi < part->groupCount; ++gi)
  {
    const MeshGroup& g = part->groups[gi];
    MeshGroup& ng = groups[gi];
    ng.triangleCount = g.triangleCount;
    // Unbuilt: the piece builds its own packet from its centred positions.
    ng.packetRef = 0;
    ng.triangles = next;
    ng.material = &materials[t.materials.index[g.material.get() - m->materials.get()]];
    for (uint32_t k = 0; k < g.triangleCount; ++k, ++next)
    {
      MeshTriangle tri = g.triangles[k];
      // The circle lies in the x-z plane, so it takes the x and z shifts. The normal needs no
      // change under a pure move.
      tri.circle[0] -= shift[0];
      tri.circle[1] -= shift[2];
      for (auto& corner : tri.corner)
      {
        corner[0] = static_cast<uint16_t>(t.positions.index[corner[0]]);
        if (t.records.distinct)
          corner[1] = static_cast<uint16_t>(t.records.index[corner[1]]);
        if (t.coords.distinct)
          corner[2] = static_cast<uint16_t>(t.coords.index[corner[2]]);
      }
      *next = tri;
    }
  }
  if (attachIds)
  {
    auto* table = Carve<AttachmentTable>(at, 1);
    // The entries are the last thing in the block, so the cursor is not advanced past them.
    auto* entries = reinterpret_cast<Attachment*>(at);
    table->count = attachments;
    table->entries = attachments ? entries : nullptr;
    const auto* source = static_cast<const AttachmentTable*>(m->attachments.get());
    for (uint32_t i = 0; i < attachments; ++i)
    {
      const uint16_t id = attachIds[1 + i];
      // An id the source lacks keeps its identifier, at the piece's centre.
      entries[i] = Attachment{0, id, 0, {0, 0, 0}};
      for (uint32_t k = 0; source && k < source->count; ++k)
        if (source->entries[k].id == id)
        {
          const Attachment& a = source->entries[k];
          entries[i] = Attachment{
              0, id, a.value, {a.pos[0] - shift[0], a.pos[1] - shift[1], a.pos[2] - shift[2]}};
          break;
        }
    }
    out->attachments = table;
  }
  // Comes last because the nested call overwrites s_tables. Each level is centred on its own
  // part's bounds and gets no attachments. If a level fails, the piece is still returned, with its
  // chain ending there.
  if (withLODs && m->nextLod.get() != nullptr)
    out->nextLod = mesh3d_ExtractPart(m->nextLod.get(), partId, 1, nullptr, nullptr);
  return out;
}
