// deform.cpp -- body deformation: the per-part records, the dent and the swap around the draw.
#include "truck/sim/deform.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "truck/engine/flow.h"
#include "truck/engine/obsys.h"

namespace
{
// Means "no index" in the 16-bit tables, so Build turns away counts that would reach it.
constexpr uint16_t NONE = 0xffff;

template <typename T> T* Low(uint32_t n)
{
  // The four spare bytes keep the request above zero even for n of 0.
  return static_cast<T*>(obsys_AllocLow(n * static_cast<uint32_t>(sizeof(T)) + 4u));
}

float Dot(const float* a, const float* b)
{
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

bool Unit(float* v)
{
  const float l = std::sqrt(Dot(v, v));
  // Written as a negated test so that a length that is not a number fails too. On failure v is
  // left as it was.
  if (!(l > 1e-6f) || !std::isfinite(l))
    return false;
  for (int i = 0; i < 3; ++i)
    v[i] /= l;
  return true;
}

uint32_t TrianglesOf(const MeshPart& part)
{
  uint32_t n = 0;
  for (uint32_t g = 0; g < part.groupCount; ++g)
    n += part.groups[g].triangleCount;
  return n;
}

template <typename F> void EachTriangle(MeshPart& part, F f)
{
  // The number t runs on across groups: with groups of 3 and 2 triangles, the second group starts
  // at 3. It indexes corners and triangleNormals, so set-up, Renormal and Exchange must all walk
  // in this order.
  uint32_t t = 0;
  for (uint32_t g = 0; g < part.groupCount; ++g)
    for (uint32_t i = 0; i < part.groups[g].triangleCount; ++i, ++t)
      f(t, part.groups[g].triangles[i]);
}

// The mesh normal a corner's vertex record uses, or NONE.
uint32_t NormalOf(const Mesh* m, const uint16_t* corner)
{
  // A corner holds a position index first and a vertex index second; the normal is reached through
  // the vertex, and both steps are range-checked.
  if (corner[1] >= m->vertexCount)
    return NONE;
  const uint32_t n = m->vertices[corner[1]].normal;
  return n < m->normalCount ? n : NONE;
}

// Which part holds each mesh position and normal (part + 1, 0 none) and its index there: the
// set-up's temporary work, in mesh memory.
struct Claims
{
  uint16_t* posOwner;
  uint16_t* posLocal;
  uint16_t* nrmOwner;
  uint16_t* nrmLocal;
};

// Works in two passes over the triangles: the first claims positions and normals and counts them,
// the second fills arrays of exactly that size. Whatever an earlier part has claimed stays with
// that part, so no mesh value belongs to two records; otherwise Exchange would swap it twice.
DeformRecord* Build(Mesh* m, uint32_t p, const Claims& c)
{
  MeshPart& part = m->parts[p];
  const auto owner = static_cast<uint16_t>(p + 1);
  uint32_t count = 0, normals = 0;
  const uint32_t triangles = TrianglesOf(part);
  bool ok = triangles <= 0xffff;
  EachTriangle(part,
               [&](uint32_t, const MeshTriangle& tri)
               {
                 for (const auto& corner : tri.corner)
                 {
                   // The count before the increment becomes the local index, so local indices run
                   // from 0 without gaps in the order of first use.
                   const uint16_t pi = corner[0];
                   if (pi < m->positionCount && c.posOwner[pi] == 0)
                     c.posOwner[pi] = owner, c.posLocal[pi] = static_cast<uint16_t>(count++);
                   const uint32_t ni = NormalOf(m, corner);
                   if (ni != NONE && c.nrmOwner[ni] == 0)
                     c.nrmOwner[ni] = owner, c.nrmLocal[ni] = static_cast<uint16_t>(normals++);
                 }
               });
  // The record's fields are 16 bits wide. A part whose positions all belong to earlier parts has a
  // count of 0 and gets no record.
  if (!ok || count == 0 || count >= NONE || normals >= NONE || part.groupCount > 0xffff)
    return nullptr;
  auto* r = Low<DeformRecord>(1);
  auto* positions = Low<uint16_t>(count);
  auto* twins = Low<uint16_t>(count);
  auto* start = Low<float>(3 * count);
  auto* copy = Low<float>(3 * count);
  auto* normalIndex = Low<uint16_t>(normals + 1);
  auto* normalCopy = Low<float>(3 * normals + 3);
  auto* corners = Low<uint16_t>(6 * triangles + 1);
  auto* triangleNormals = Low<float>(3 * triangles + 3);
  auto* refs = Low<uint16_t>(part.groupCount + 1);
  if (!r || !positions || !twins || !start || !copy || !normalIndex || !normalCopy || !corners ||
      !triangleNormals || !refs)
  {
    debug_Print(">>> deform: no room for the records of a part of %u vertices.\n", count);
    return nullptr;
  }
  *r = DeformRecord{};
  r->mesh = m;
  r->part = static_cast<uint16_t>(p);
  r->count = static_cast<uint16_t>(count);
  r->normalCount = static_cast<uint16_t>(normals);
  r->triangleCount = static_cast<uint16_t>(triangles);
  r->groupCount = static_cast<uint16_t>(part.groupCount);
  EachTriangle(part,
               [&](uint32_t t, const MeshTriangle& tri)
               {
                 for (int k = 0; k < 3; ++k)
                 {
                   const uint16_t* corner = tri.corner[k];
                   const uint16_t pi = corner[0];
                   // Positions held by another part are stored as NONE, so this record never moves
                   // them. Corners that share a vertex just write the same values again.
                   const bool mine = pi < m->positionCount && c.posOwner[pi] == owner;
                   const uint16_t local = mine ? c.posLocal[pi] : NONE;
                   if (mine)
                   {
                     positions[local] = pi;
                     const PositionRecord& v = m->positions[pi];
                     start[3 * local] = v.x, start[3 * local + 1] = v.y, start[3 * local + 2] = v.z;
                   }
                   const uint32_t ni = NormalOf(m, corner);
                   const bool own = ni != NONE && c.nrmOwner[ni] == owner;
                   const uint16_t nl = own ? c.nrmLocal[ni] : NONE;
                   if (own)
                   {
                     normalIndex[nl] = static_cast<uint16_t>(ni);
                     std::memcpy(&normalCopy[3 * nl], &m->normals[3 * ni], 12);
                   }
                   // Six entries per triangle, a position and a normal for each corner: triangle
                   // 2, corner 1 has its position at 14 and its normal at 15.
                   corners[6 * t + 2 * k] = local;
                   corners[6 * t + 2 * k + 1] = nl;
                 }
                 std::memcpy(&triangleNormals[3 * t], tri.normal, 12);
               });
  // From here start stays fixed as the undented reference for the dent limit, while copy takes the
  // dents and is swapped with the mesh.
  std::memcpy(copy, start, 12u * count);
  for (uint32_t i = 0; i < count; ++i)
  {
    // Positions with identical bytes are tied to the first of them: if 2, 5 and 7 coincide, 5 and
    // 7 both point to 2, which itself has no twin. Dent moves the first and copies it to the
    // others, so seams between coinciding vertices do not open.
    twins[i] = NONE;
    for (uint32_t j = 0; j < i; ++j)
      if (std::memcmp(&start[3 * j], &start[3 * i], 12) == 0)
      {
        twins[i] = static_cast<uint16_t>(j);
        break;
      }
  }
  // Zero means that no packet exists yet for the dented shape, which is how deform_SwapIn reads
  // it.
  std::memset(refs, 0, 2u * (part.groupCount + 1));
  r->positions = positions;
  r->twins = twins;
  r->start = start;
  r->copy = copy;
  r->normalIndex = normalIndex;
  r->normals = normalCopy;
  r->corners = corners;
  r->triangleNormals = triangleNormals;
  r->packetRefs = refs;
  r->bounds = part.bounds;
  return r;
}

void InitLevel(Mesh* m, Ptr32<void>* head, int depth)
{
  if (m == nullptr || depth <= 0 || m->parts.get() == nullptr)
    return;
  // The claims live in mesh memory only until the release below, which comes before the next level
  // of detail is set up, so the levels do not pile up their work space. The records come from
  // another allocator call and stay.
  const ObjectMark mark = obsys_GetMeshMark();
  const uint32_t positions = m->positionCount, normals = m->normalCount;
  auto* work = static_cast<uint16_t*>(obsys_AllocMeshMemLow(4u * (positions + normals) + 4u));
  if (work == nullptr)
  {
    debug_Print(">>> deform: no room to set up a mesh of %u vertices.\n", positions);
    return;
  }
  std::memset(work, 0, 4u * (positions + normals));
  // Four arrays share the block. With 100 positions and 60 normals they start at entries 0, 100,
  // 200 and 260 and fill 640 bytes. They must be zeroed, as 0 means unclaimed.
  const Claims c{work, work + positions, work + 2 * positions, work + 2 * positions + normals};
  Ptr32<void>* tail = head;
  // New records go at the end, so one list can hold several meshes and levels; lookups therefore
  // compare the mesh as well as the part.
  while (tail->get() != nullptr)
    tail = reinterpret_cast<Ptr32<void>*>(&static_cast<DeformRecord*>(tail->get())->next);
  for (uint32_t p = 0; p < m->partCount; ++p)
    if (DeformRecord* r = Build(m, p, c))
    {
      *tail = r;
      tail = reinterpret_cast<Ptr32<void>*>(&r->next);
    }
  obsys_ReleaseMeshMem(mark);
  InitLevel(m->nextLod.get(), head, depth - 1);
}

// The part's sphere: the set-up's centre, reaching every dented vertex; no corners, which a
// dent could leave behind.
void Bound(DeformRecord* r, const MeshBounds& setUp)
{
  // Starting from the set-up radius means the sphere can grow but not shrink: radius 10 with a
  // vertex pushed out to 12 becomes 12.
  float r2 = setUp.radius * setUp.radius;
  for (uint32_t i = 0; i < r->count; ++i)
  {
    const float d[3] = {r->copy[3 * i] - setUp.centre[0], r->copy[3 * i + 1] - setUp.centre[1],
                        r->copy[3 * i + 2] - setUp.centre[2]};
    r2 = std::fmax(r2, Dot(d, d));
  }
  r->bounds = setUp;
  r->bounds.radius = std::sqrt(r2);
  r->bounds.cornerCount = 0;
}

// A corner's position: the record's copy, or the mesh's for a vertex another part holds.
const float* CornerAt(const DeformRecord* r, const Mesh* m, const MeshTriangle& tri, uint32_t t,
                      int k, float* scratch)
{
  const uint16_t local = r->corners[6 * t + 2 * k];
  if (local != NONE)
    return &r->copy[3 * local];
  // The result may point into scratch, so a caller that needs several corners at once must give
  // each its own buffer.
  const PositionRecord& v = m->positions[tri.corner[k][0]];
  scratch[0] = v.x, scratch[1] = v.y, scratch[2] = v.z;
  return scratch;
}

// The normals of the triangles a moved vertex touches, and of the vertex normals they use (the
// sum of the part's triangles using each).
void Renormal(DeformRecord* r, Mesh* m, const uint8_t* moved, uint8_t* triangleFlags,
              uint8_t* normalFlags)
{
  MeshPart& part = m->parts[r->part];
  EachTriangle(part,
               [&](uint32_t t, const MeshTriangle& tri)
               {
                 bool touched = false;
                 for (int k = 0; k < 3; ++k)
                 {
                   const uint16_t local = r->corners[6 * t + 2 * k];
                   touched = touched || (local != NONE && moved[local]);
                 }
                 // A triangle with no moved corner keeps its stored normal, so only the dented
                 // area is worked out again.
                 triangleFlags[t] = touched ? 1 : 0;
                 if (!touched)
                   return;
                 float s0[3], s1[3], s2[3];
                 const float* a = CornerAt(r, m, tri, t, 0, s0);
                 const float* b = CornerAt(r, m, tri, t, 1, s1);
                 const float* c = CornerAt(r, m, tri, t, 2, s2);
                 const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
                 const float v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
                 float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                               u[0] * v[1] - u[1] * v[0]};
                 float* old = &r->triangleNormals[3 * t];
                 // A triangle flattened to nothing has no direction: its old normal stays, and it
                 // does not by itself cause its vertex normals to be redone.
                 if (!Unit(n))
                   return;
                 // The mesh's winding may face either way: keep the side it had.
                 if (Dot(n, old) < 0.0f)
                   n[0] = -n[0], n[1] = -n[1], n[2] = -n[2];
                 std::memcpy(old, n, 12);
                 for (int k = 0; k < 3; ++k)
                   if (const uint16_t nl = r->corners[6 * t + 2 * k + 1]; nl != NONE)
                     normalFlags[nl] = 1;
               });
  for (uint32_t nl = 0; nl < r->normalCount; ++nl)
  {
    if (!normalFlags[nl])
      continue;
    // The triangle normals have unit length, so each counts the same whatever its area: (1, 0, 0)
    // and (0, 1, 0) give about (0.71, 0.71, 0). The break counts a triangle once even if several
    // of its corners use the normal.
    float sum[3] = {0, 0, 0};
    for (uint32_t t = 0; t < r->triangleCount; ++t)
      for (int k = 0; k < 3; ++k)
        if (r->corners[6 * t + 2 * k + 1] == nl)
        {
          for (int i = 0; i < 3; ++i)
            sum[i] += r->triangleNormals[3 * t + i];
          break;
        }
    // If the sum cancels out, the earlier normal is kept.
    if (Unit(sum))
      std::memcpy(&r->normals[3 * nl], sum, 12);
  }
}

void Dent(DeformRecord* r, Mesh* m, const float* point, const float* direction, float strength)
{
  // Expects the mesh in its undented state: between deform_SwapIn and deform_SwapOut the part's
  // bounds are the dented ones and r->copy holds the mesh's own values.
  MeshPart& part = m->parts[r->part];
  // A strength out of a broken contact (infinite or not a number) dents nothing.
  if (!(strength > 0.0f) || !std::isfinite(strength))
    return;
  // The impact's reach is half the part's size, and so is the strength at most.
  const float radius = 0.5f * part.bounds.radius;
  const float s = std::fmin(strength, radius);
  float dir[3] = {direction[0], direction[1], direction[2]};
  if (!(s > 0.0f) || !Unit(dir) || !std::isfinite(Dot(point, point)))
    return;
  const ObjectMark mark = obsys_GetMark();
  // One block holds four flag arrays: two bytes per vertex, then one per triangle and one per
  // normal. It is given back at the end, so nothing may keep a pointer to it.
  const uint32_t bytes = 2u * r->count + r->triangleCount + r->normalCount;
  auto* flags = static_cast<uint8_t*>(obsys_AllocLow(bytes));
  if (flags == nullptr)
    return;
  std::memset(flags, 0, bytes);
  uint8_t* marked = flags;
  uint8_t* moved = flags + r->count;
  // The push is a quarter of the strength at the point and falls to zero at the radius. With
  // radius 10 and s of 4, k is 0.01: a vertex at the point moves by 1, one at distance 5 by 0.75.
  const float r2 = radius * radius, reach2 = 9.0f * r2, k = 0.25f * s / r2;
  bool any = false;
  for (uint32_t i = 0; i < r->count; ++i)
  {
    // Twins are skipped here and take their position from the first vertex afterwards.
    if (r->twins[i] != NONE)
      continue;
    float* v = &r->copy[3 * i];
    const float w[3] = {v[0] - point[0], v[1] - point[1], v[2] - point[2]};
    const float d2 = Dot(w, w);
    // Vertices behind the point, seen along the direction, stay where they are.
    marked[i] = d2 <= reach2 && Dot(w, dir) >= 0.0f ? 1 : 0;
    if (!marked[i] || d2 >= r2)
      continue;
    const float* o = &r->start[3 * i];
    for (int a = 0; a < 3; ++a)
    {
      const float to = v[a] + (r2 - d2) * dir[a] * k;
      // The clamp is around the starting position, not the current one, so repeated dents add up
      // but never carry a vertex more than DEFORM_LIMIT along an axis.
      v[a] = std::fmin(o[a] + DEFORM_LIMIT, std::fmax(o[a] - DEFORM_LIMIT, to));
    }
    moved[i] = 1;
    any = true;
  }
  if (any)
  {
    for (uint32_t i = 0; i < r->count; ++i)
      if (const uint16_t first = r->twins[i]; first != NONE)
      {
        std::memcpy(&r->copy[3 * i], &r->copy[3 * first], 12);
        // The moved flag is copied too, so triangles on the far side of a seam get new normals.
        // This must be done before Renormal reads either array.
        moved[i] = moved[first];
      }
    Renormal(r, m, moved, flags + 2 * r->count, flags + 2 * r->count + r->triangleCount);
    Bound(r, part.bounds);
    // From now on the swaps include this record, and packets already built from its earlier shape
    // count as stale.
    r->dented = 1;
    r->rebuild = 1;
  }
  obsys_Release(mark);
}

// Trades the mesh's values with the record's, so a second call undoes the first and no extra copy
// is needed. Lists that share a mesh must each be swapped out before the next is swapped in.
void Exchange(DeformRecord* r, Mesh* m)
{
  MeshPart& part = m->parts[r->part];
  for (uint32_t i = 0; i < r->count; ++i)
  {
    PositionRecord& v = m->positions[r->positions[i]];
    float* c = &r->copy[3 * i];
    std::swap(v.x, c[0]), std::swap(v.y, c[1]), std::swap(v.z, c[2]);
  }
  for (uint32_t n = 0; n < r->normalCount; ++n)
    for (int i = 0; i < 3; ++i)
      std::swap(m->normals[3u * r->normalIndex[n] + i], r->normals[3 * n + i]);
  EachTriangle(part,
               [&](uint32_t t, MeshTriangle& tri)
               {
                 for (int i = 0; i < 3; ++i)
                   std::swap(tri.normal[i], r->triangleNormals[3 * t + i]);
               });
  // The packet references change places with the shape, so the dented and undented forms each keep
  // their own packets.
  for (uint32_t g = 0; g < part.groupCount && g < r->groupCount; ++g)
    std::swap(part.groups[g].packetRef, r->packetRefs[g]);
  std::swap(part.bounds, r->bounds);
}

DeformRecord* First(void* list)
{
  return static_cast<DeformRecord*>(list);
}
} // namespace

void deform_InitTruck(Mesh* mesh, Ptr32<void>* head, int depth)
{
  if (head == nullptr)
    return;
  InitLevel(mesh, head, depth);
}

void deform_Apply(Mesh* mesh, void* list, const float* point, const float* direction,
                  float strength)
{
  // Each level of detail is a mesh of its own, so one call dents only the records of the mesh it
  // is given.
  for (DeformRecord* r = First(list); r != nullptr; r = r->next.get())
    if (r->mesh.get() == mesh && r->part < mesh->partCount)
      Dent(r, mesh, point, direction, strength);
}

uint32_t deform_SwapIn(Mesh* mesh, void* list)
{
  // One bit per part, with room for parts 0 to 31: stale packets in parts 0 and 3 give 9.
  uint32_t rebuild = 0;
  for (DeformRecord* r = First(list); r != nullptr; r = r->next.get())
    if (r->mesh.get() == mesh && r->dented)
    {
      Exchange(r, mesh);
      // Packets built before the latest dent; unbuilt ones are built from the dents anyway.
      bool built = false;
      // Read after the exchange, so these are the packets of the dented shape.
      for (uint32_t g = 0; g < r->groupCount; ++g)
        built = built || mesh->parts[r->part].groups[g].packetRef != 0;
      if (r->rebuild && built && r->part < 32)
        rebuild |= 1u << r->part;
      if (!built)
        r->rebuild = 0;
    }
  return rebuild;
}

// Must pair with a deform_SwapIn on the same mesh and list, with no dent in between: a record
// first dented after the swap in would be exchanged here for the first time, leaving its dents in
// the mesh.
void deform_SwapOut(Mesh* mesh, void* list)
{
  for (DeformRecord* r = First(list); r != nullptr; r = r->next.get())
    if (r->mesh.get() == mesh && r->dented)
      Exchange(r, mesh);
}

void deform_Rebuilt(void* list, const Mesh* mesh, uint32_t part)
{
  // To be called once a part's packets have been built again; until then deform_SwapIn keeps
  // asking for it.
  if (DeformRecord* r = deform_Find(list, mesh, part))
    r->rebuild = 0;
}

DeformRecord* deform_Find(void* list, const Mesh* mesh, uint32_t part)
{
  for (DeformRecord* r = First(list); r != nullptr; r = r->next.get())
    if (r->mesh.get() == mesh && r->part == part)
      return r;
  // Null is an ordinary result, since Build gives some parts no record.
  return nullptr;
}
