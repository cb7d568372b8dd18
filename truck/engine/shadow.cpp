// shadow.cpp -- flat textured shadows (see shadow.h).
#include "truck/engine/shadow.h"

#include <cstring>

#include "console/ee/heap.h"
#include "engine/gfx.h"
#include "engine/math.h"
#include "engine/orient.h"
#include "truck/engine/blockpool.h"
#include "truck/engine/flow.h"
#include "truck/engine/math.h"
#include "truck/engine/mesh3d.h"
#include "truck/engine/obsys.h"
#include "truck/engine/orient.h"
#include "truck/engine/path.h"
#include "truck/engine/ps2draw.h"
#include "truck/engine/tmu.h"
#include "truck/engine/worldob.h"

namespace
{
namespace ee = console::ee;

// Projects each owner's shadow texture straight down onto the ground triangles around it. Records
// live in a pool and a list, and shadow_UpdateAll refreshes their world positions. For each mesh,
// shadow_ClearCollected empties the collection, shadow_CollectForItem picks the shadows near it
// and shadow_CollectTriangles pairs them with its triangles. shadow_DrawTriangles then clips each
// pair to a square around the owner and sorts the pieces into one vertex buffer per texture.
// shadow_FlushBuffers turns those buffers into packets, and shadow_ClearBuffersInUse gives them
// back for other textures.
BlockPool* s_pool = nullptr;
List s_shadows;

// A shadow's index here is also its bit in the surfaces' 32-bit shadowMask, so the array cannot
// grow past 32 without widening the mask.
ShadowRecord* s_collected[32];
int s_collectedCount = 0;
// Surfaces that may screen the current mesh from a shadow; null turns the occlusion test off.
PathShadowLink* s_link = nullptr;

// One shadow paired with one triangle. It holds pointers only, so the mesh data and the shadow
// record must stay in place until shadow_DrawTriangles has run.
struct Collected
{
  ShadowRecord* shadow;
  const MeshTriangle* triangle;
  const PositionRecord* positions;
};
Collected s_triangles[SHADOW_MAX_TRIANGLES];
int s_triangleCount = 0;
bool s_warnedTriangles = false, s_warnedBuffers = false;

ShadowBuffer* s_buffers[SHADOW_BUFFERS] = {};
bool s_allocated = false;
// The first s_inUse entries of s_buffers are bound to textures; the rest are free to take.
int s_inUse = 0;
uint32_t s_built = 0;
uint32_t s_tested = 0; // receiving triangles met by the collection

float Radius(const ShadowRecord& r)
{
  const WorldOb* o = r.owner.get();
  return o->scale * o->localSphere[3];
}

// The circle (x, z, r) touches or overlaps the convex polygon of n (x, z) points.
bool CircleTouches(const float* c, int n, const float* p, float r)
{
  // The edge test alone would miss a circle lying wholly inside the polygon, so its centre is
  // tried first.
  if (gfx_PointInPolygon2D(n, p, c[0], c[1]))
    return true;
  return path_CircleMeetsEdges(c, n, p, r);
}

// Positive when p is on the side of the surface's plane the normal points to, negative on the
// other side, 0 on the plane.
float Side(const float* p, const PathShadowSurface& s, const float* normal)
{
  return (p[0] - s.reference[0]) * normal[0] + (p[1] - s.reference[1]) * normal[1] +
         (p[2] - s.reference[2]) * normal[2];
}

// One clipping stage against x <= c (axis 0, keepBelow) and the like: a point on the boundary
// is inside; an outside vertex gives the crossings of its edges from the previous vertex and
// to the next one.
int ClipStage(const PlainVertex* in, int n, PlainVertex* out, int axis, float c, bool keepBelow)
{
  auto inside = [&](const PlainVertex& v)
  {
    const float x = axis == 0 ? v.x : v.z;
    return keepBelow ? x <= c : x >= c;
  };
  int m = 0;
  for (int k = 0; k < n; ++k)
  {
    const PlainVertex& v = in[k];
    if (inside(v))
    {
      out[m++] = v;
      continue;
    }
    // An outside vertex between two inside ones is replaced by two crossings, so a convex polygon
    // gains at most one vertex per stage. An inside vertex lying on the boundary is not doubled,
    // because shadow_ClipEdge reports no crossing for an edge that ends there.
    const PlainVertex& prev = in[(k + n - 1) % n];
    const PlainVertex& next = in[(k + 1) % n];
    if (shadow_ClipEdge(&out[m], &prev, &v, axis, c))
      ++m;
    if (shadow_ClipEdge(&out[m], &v, &next, axis, c))
      ++m;
  }
  return m;
}

void Append(ShadowBuffer* b, const PlainVertex* tri)
{
  ++s_built;
  std::memcpy(&b->vertices[b->vertexCount], tri, 3 * sizeof(PlainVertex));
  b->vertexCount += 3;
}

// A fan triangle to the buffer bound to its texture, a full one flushed first; a texture
// without a buffer takes the next one.
void ToBuffer(TmuTexture* tex, const PlainVertex* tri)
{
  for (int i = 0; i < s_inUse; ++i)
  {
    ShadowBuffer* b = s_buffers[i];
    if (b->texture != tex)
      continue;
    // The flush sets this buffer's count back to 0, which makes room for the append below.
    if (b->vertexCount >= SHADOW_BUFFER_VERTICES)
      shadow_FlushBuffers(1, i);
    Append(b, tri);
    return;
  }
  if (s_inUse == SHADOW_BUFFERS)
  {
    if (!s_warnedBuffers)
      debug_Print("WARNING: more than %d shadow textures in a frame; the rest are not drawn.\n",
                  SHADOW_BUFFERS);
    s_warnedBuffers = true;
    return;
  }
  ShadowBuffer* b = s_buffers[s_inUse++];
  b->vertexCount = 0;
  Append(b, tri);
  b->texture = tex;
}

void DrawOne(const Collected& c)
{
  ShadowRecord& rec = *c.shadow;
  const WorldOb& o = *rec.owner.get();
  TmuTexture* tex = rec.texture.get();
  const float w = static_cast<float>(tex->width), h = static_cast<float>(tex->height);
  // Divisors that bring texture units to 0..1, the longer side spanning 256. A 128 by 64 texture
  // gets su 256 and sv 128, so a value of 128 becomes s 0.5 but t 1.0.
  float su = 256.0f, sv = 256.0f;
  if (w > h)
    sv = 256.0f / (w / h);
  else if (w < h)
    su = 256.0f / (h / w);
  tex_Bind(tex);
  tex_SetClamp(tex, 0, 0);
  // The owner's heading, from two entries of its rotation, turns the texture with it; pitch and
  // roll do not tilt the projection.
  const int32_t yaw = 65535 - math_Atan2(o.orient.rot[6], o.orient.rot[8]);
  const float sn = math_Sin(yaw), cs = math_Cos(yaw);
  PlainVertex a[8], b[8];
  for (int k = 0; k < 3; ++k)
  {
    const PositionRecord& p = c.positions[c.triangle->corner[k][0]];
    // The lift of one unit keeps the shadow out of the plane of the ground it covers.
    a[k] = PlainVertex{p.x, p.y + 1.0f, p.z, 0.0f, 0.0f};
  }
  const float* at = o.orient.pos;
  const float xmin = at[0] - SHADOW_HALF_SQUARE, xmax = at[0] + SHADOW_HALF_SQUARE;
  const float zmin = at[2] - SHADOW_HALF_SQUARE, zmax = at[2] + SHADOW_HALF_SQUARE;
  auto all = [&](auto test) { return test(a[0]) && test(a[1]) && test(a[2]); };
  // Drops a triangle only when all its corners lie beyond the same side of the square. One that
  // passes near a corner can still clip away to nothing below, and then n is 0 and neither loop
  // runs.
  if (all([&](const PlainVertex& v) { return v.x > xmax; }) ||
      all([&](const PlainVertex& v) { return v.z < zmin; }) ||
      all([&](const PlainVertex& v) { return v.x < xmin; }) ||
      all([&](const PlainVertex& v) { return v.z > zmax; }))
    return;
  // The stages swap a and b, and after four of them the result is back in a. Three vertices can
  // grow to seven, which fits the arrays of eight.
  int n = ClipStage(a, 3, b, 0, xmax, true);
  n = ClipStage(b, n, a, 2, zmin, false);
  n = ClipStage(a, n, b, 0, xmin, false);
  n = ClipStage(b, n, a, 2, zmax, true);
  for (int k = 0; k < n; ++k)
  {
    // Texture coordinates come from the clipped positions, so the clipping stages need not
    // interpolate them.
    const float dx = a[k].x - at[0], dz = a[k].z - at[2];
    a[k].s = (rec.uOffset + rec.uScale * (dx * cs + dz * sn)) / su;
    a[k].t = (rec.vOffset + rec.vScale * (dz * cs - dx * sn)) / sv;
  }
  // Fans the convex polygon out from vertex 0: five vertices give 0-1-2, 0-2-3 and 0-3-4, and
  // fewer than three give nothing.
  for (int k = 2; k < n; ++k)
  {
    const PlainVertex tri[3] = {a[0], a[k - 1], a[k]};
    ToBuffer(tex, tri);
  }
}
} // namespace

int shadow_ModuleInit()
{
  s_link = nullptr;
  return 1;
}

// Has to run before shadow_Create, which returns null while there is no pool.
void shadow_ModuleReset()
{
  s_pool = blockpool_Create(sizeof(ShadowRecord), SHADOW_POOL, 0);
  list_Init(&s_shadows, 0);
  s_link = nullptr;
  s_collectedCount = s_triangleCount = 0;
}

// Returns null when the texture does not load or the pool has no record to give. The owner must
// already have its mesh, since the height is read from it here.
ShadowRecord* shadow_Create(WorldOb* owner, const char* name, float uScale, float vScale,
                            float uOffset, float vOffset)
{
  auto* tex = static_cast<TmuTexture*>(obsys_Load(name));
  if (tex == nullptr)
  {
    debug_Print("Invalid Shadow name! %s\n", name);
    return nullptr;
  }
  auto* r = s_pool != nullptr ? static_cast<ShadowRecord*>(blockpool_Alloc(s_pool)) : nullptr;
  if (r == nullptr)
    return nullptr;
  *r = ShadowRecord{};
  // The record is cleared before it is linked, because clearing it afterwards would wipe its place
  // in the list.
  list_AddTail(&s_shadows, r);
  r->owner = owner;
  owner->flags |= WOB_HAS_SHADOW;
  r->texture = tex;
  r->uScale = uScale, r->vScale = vScale, r->uOffset = uOffset, r->vOffset = vOffset;
  // Starts at the lowest float so that any vertex raises it. The result is the highest y in the
  // mesh's own space, measured once, so it does not follow a later change of mesh.
  r->topHeight = -3.4028235e38f;
  const auto* mesh = static_cast<const Mesh*>(owner->mesh.get());
  const PositionRecord* p = mesh->positions.get();
  for (uint32_t i = 0; i < mesh->positionCount; ++i)
    r->topHeight = p[i].y > r->topHeight ? p[i].y : r->topHeight;
  return r;
}

// Accepts null. The flag is cleared through the record, so the owner must still exist when its
// shadow is freed.
void shadow_Free(ShadowRecord* r)
{
  if (r == nullptr)
    return;
  r->owner->flags &= ~WOB_HAS_SHADOW;
  list_Remove(&s_shadows, r);
  blockpool_Free(s_pool, r);
}

// Must run after the owners have moved and before triangles are collected, as
// shadow_CollectTriangles reads both results. An upright owner at height 100 with a topHeight of 8
// gets a topWorldY of 108.
void shadow_UpdateAll()
{
  for (void* n = list_First(&s_shadows); n != nullptr; n = list_Next(&s_shadows, n))
  {
    auto* r = static_cast<ShadowRecord*>(n);
    const WorldOb* o = r->owner.get();
    orient_LocalToWorld(r->worldCentre, o->localSphere, &o->orient);
    const float top[3] = {0.0f, r->topHeight, 0.0f};
    float world[3];
    orient_LocalToWorld(world, top, &o->orient);
    r->topWorldY = world[1];
  }
}

void shadow_ClearCollected()
{
  s_collectedCount = 0;
  s_triangleCount = 0;
}

// Adds to the collected shadows without emptying them first, so shadow_ClearCollected has to come
// before each mesh. Shadows beyond the 32nd are left out silently.
void shadow_CollectForItem(const MeshPart* mesh)
{
  const float mr = mesh->bounds.radius;
  for (void* n = list_First(&s_shadows); n != nullptr; n = list_Next(&s_shadows, n))
  {
    auto* r = static_cast<ShadowRecord*>(n);
    const float* at = r->owner->orient.pos;
    const float dx = mesh->bounds.centre[0] - at[0], dz = mesh->bounds.centre[2] - at[2];
    const float sr = Radius(*r);
    // Measured on the ground plane from the owner's position, height ignored. With radii of 30 and
    // 40 a shadow is taken when less than 50 away.
    if (mr * mr + sr * sr > dx * dx + dz * dz && s_collectedCount < 32)
      s_collected[s_collectedCount++] = r;
  }
  // Dropped first, so that a mesh without a link does not inherit the surfaces of the one before.
  s_link = nullptr;
  PathShadowLink* link = nullptr;
  for (uint32_t i = 0; i < path_ShadowLinkCount && link == nullptr; ++i)
    if (path_ShadowLinks[i].mesh.get() == mesh)
      link = &path_ShadowLinks[i];
  if (link == nullptr)
    return;
  // The bits refer to places in this mesh's s_collected, so marks left from another mesh would
  // mean other shadows.
  for (int32_t k = 0; k < link->count; ++k)
    link->surfaces[k]->shadowMask = 0;
  int marked = 0;
  for (int i = 0; i < s_collectedCount; ++i)
    marked += shadow_MarkSurfaces(s_collected[i]->owner->orient.pos, link, 1u << i,
                                  Radius(*s_collected[i]));
  // With no surface below any owner nothing can screen the mesh, and s_link stays null to spare
  // the per-triangle test.
  if (marked > 0)
    s_link = link;
}

// Gives a surface the shadow's bit when the owner is above it and within radius. Above both mid
// heights the whole outline counts; between them the surface slopes past the owner, so the side of
// the touched triangle's plane decides. With mid heights of 100 and 110, an owner at 120 takes the
// first way and one at 105 the second.
int shadow_MarkSurfaces(const float* p, PathShadowLink* link, uint32_t bit, float radius)
{
  int marked = 0;
  const float c[2] = {p[0], p[2]};
  for (int32_t k = 0; k < link->count; ++k)
  {
    PathShadowSurface& s = *link->surfaces[k];
    const bool overFar = p[1] > s.farMidHeight, overNear = p[1] > s.nearMidHeight;
    bool mark = false;
    if (overFar && overNear)
      mark = CircleTouches(c, 4, s.outline, radius);
    else if (overFar != overNear)
    {
      // Triangle B is tried only when A is not touched, so a circle over both is judged by A's
      // plane.
      if (CircleTouches(c, 3, s.triangleA, radius))
        mark = Side(p, s, s.normalA) > 0.0f;
      else if (CircleTouches(c, 3, s.triangleB, radius))
        mark = Side(p, s, s.normalB) > 0.0f;
    }
    if (mark)
    {
      s.shadowMask |= bit;
      ++marked;
    }
  }
  return marked;
}

// The counterpart of shadow_MarkSurfaces: a marked surface has the owner above it, so a point
// below it is screened from that shadow. With mid heights of 100 and 110 and the owner at 120,
// ground at 50 under the outline gets no shadow. It must be given the same link and bit as the
// marking.
int shadow_IsOccluded(const float* p, const PathShadowLink* link, uint32_t bit, float radius)
{
  const float c[2] = {p[0], p[2]};
  for (int32_t k = 0; k < link->count; ++k)
  {
    const PathShadowSurface& s = *link->surfaces[k];
    if (!(s.shadowMask & bit))
      continue;
    const bool underFar = p[1] < s.farMidHeight, underNear = p[1] < s.nearMidHeight;
    if (underFar && underNear)
    {
      if (CircleTouches(c, 4, s.outline, radius))
        return 1;
    }
    else if (underFar != underNear)
    {
      if (CircleTouches(c, 3, s.triangleA, radius))
      {
        if (Side(p, s, s.normalA) < 0.0f)
          return 1;
      }
      else if (CircleTouches(c, 3, s.triangleB, radius) && Side(p, s, s.normalB) < 0.0f)
        return 1;
    }
  }
  return 0;
}

// Returns how many shadows took the triangle; each one stores its own entry, so overlapping
// shadows are all drawn.
int shadow_CollectTriangles(const MeshTriangle* tri, const PositionRecord* positions)
{
  ++s_tested;
  const float y[3] = {positions[tri->corner[0][0]].y, positions[tri->corner[1][0]].y,
                      positions[tri->corner[2][0]].y};
  const float ny = tri->normal[1];
  const float cx = tri->circle[0], cz = tri->circle[1], tr = tri->circle[2];
  bool centroidMade = false;
  float centroid[3];
  int added = 0;
  for (int i = 0; i < s_collectedCount; ++i)
  {
    ShadowRecord* r = s_collected[i];
    const int above = (y[0] > r->topWorldY) + (y[1] > r->topWorldY) + (y[2] > r->topWorldY);
    // Ground wholly above the owner's top cannot receive its shadow.
    if (above == 3)
      continue;
    const float dx = cx - r->worldCentre[0], dz = cz - r->worldCentre[2];
    const float reach = tr + Radius(*r);
    // Needs the two circles to touch on the ground plane and a triangle that does not face down.
    // Radii of 20 and 30 reach up to a distance of 50.
    if (!(reach * reach >= dx * dx + dz * dz && ny >= 0.0f))
      continue;
    // A triangle partly above the top is refused if it is also nearly upright.
    if (above > 0 && ny > -0.1736f && ny < 0.1736f)
      continue;
    if (s_link != nullptr)
    {
      // The centroid is worked out for the first shadow that needs it and kept for the others.
      if (!centroidMade)
      {
        for (int k = 0; k < 3; ++k)
        {
          const PositionRecord& p = positions[tri->corner[k][0]];
          centroid[0] = (k == 0 ? 0.0f : centroid[0]) + p.x;
          centroid[1] = (k == 0 ? 0.0f : centroid[1]) + p.y;
          centroid[2] = (k == 0 ? 0.0f : centroid[2]) + p.z;
        }
        for (float& v : centroid)
          v *= 0.33333334f;
        centroidMade = true;
      }
      // Bit i matches the shadow's index in s_collected, as set by shadow_CollectForItem.
      if (shadow_IsOccluded(centroid, s_link, 1u << i, tr))
        continue;
    }
    if (s_triangleCount == SHADOW_MAX_TRIANGLES)
    {
      if (!s_warnedTriangles)
        debug_Print("WARNING: more than %d shadow triangles in a mesh; the rest are dropped.\n",
                    SHADOW_MAX_TRIANGLES);
      s_warnedTriangles = true;
      continue;
    }
    s_triangles[s_triangleCount++] = Collected{r, tri, positions};
    ++added;
  }
  return added;
}

// Allocates the buffers on first use. It leaves the collection as it is, so a second call without
// shadow_ClearCollected would add the same triangles again.
void shadow_DrawTriangles()
{
  if (!s_allocated)
  {
    for (ShadowBuffer*& b : s_buffers)
    {
      b = static_cast<ShadowBuffer*>(ee::HeapAllocAligned(64, sizeof(ShadowBuffer)));
      if (b == nullptr)
      {
        debug_Print("WARNING: no memory for the shadow buffers.\n");
        // A partial set is given back and s_allocated stays false, so this call draws nothing and
        // the next one tries again.
        for (ShadowBuffer*& taken : s_buffers)
        {
          ee::HeapFree(taken);
          taken = nullptr;
        }
        return;
      }
      *b = ShadowBuffer{};
    }
    s_allocated = true;
  }
  // The Glide-style combine and blend (1, 8, 0, 1, 0), (6, 8, 0, 1, 0), (1, 5) do nothing on
  // this platform: the deferred unlit packets carry the texture's own alpha.
  for (int i = 0; i < s_triangleCount; ++i)
    DrawOne(s_triangles[i]);
}

int shadow_ClipEdge(PlainVertex* out, const PlainVertex* a, const PlainVertex* b, int axis, float c)
{
  const float ac = axis == 0 ? a->x : a->z, bc = axis == 0 ? b->x : b->z;
  const float da = ac - c, db = bc - c;
  if ((da >= 0.0f && db >= 0.0f) || (da <= 0.0f && db <= 0.0f))
    return 0;
  // The early return leaves the ends strictly on opposite sides, so the divisor is not 0.
  const float f = (c - ac) / (bc - ac);
  *out = *a;
  if (axis == 0)
  {
    // Set to c itself rather than interpolated, so that rounding cannot put the point outside the
    // boundary.
    out->x = c;
    out->z = a->z + f * (b->z - a->z);
  }
  else
  {
    out->z = c;
    out->x = a->x + f * (b->x - a->x);
  }
  out->y = a->y + f * (b->y - a->y);
  return 1;
}

// An index of -1 means every buffer in use, otherwise just that one. Without drawNow the packets
// stay queued for a later flush.
void shadow_FlushBuffers(int drawNow, int index)
{
  if (index < -1 || index >= SHADOW_BUFFERS || s_inUse == 0 || !s_allocated)
    return;
  ps2mesh_CentreChunks = 1;
  for (int i = 0; i < s_inUse; ++i)
  {
    if (index != -1 && i != index)
      continue;
    ShadowBuffer* b = s_buffers[i];
    if (b->vertexCount == 0)
      continue;
    // Each buffer has two packet areas and switches between them, so building a packet does not
    // overwrite the one queued just before it.
    void* area = b->currentArea == b->area[0] ? b->area[1] : b->area[0];
    ps2mesh_Buffer = area;
    uint32_t words = 0;
    void* packet =
        ps2mesh_BuildPlainPackets(static_cast<uint32_t>(b->vertexCount), b->vertices, &words, 1);
    b->currentArea = packet;
    if (packet != nullptr)
      ps2draw_DeferAdd(ps2draw_UnlitContext(), b->texture, ee::AddrOf(packet) | 0x20000000u, 1);
    ps2mesh_Buffer = nullptr;
    // Emptied even when no packet was built; those triangles are dropped rather than retried.
    b->vertexCount = 0;
  }
  if (drawNow)
  {
    ps2draw_SwapBatch();
    ps2draw_FlushBins();
    ps2draw_FlushDeferred();
  }
  ps2mesh_CentreChunks = 0;
}

// Without free the buffers are kept but their waiting vertices are discarded. Clearing the
// textures stops ToBuffer from matching old texture pointers.
void gfx_ReleasePacketBuffers(int clearTextures, int free)
{
  if (free && s_allocated)
  {
    for (ShadowBuffer*& b : s_buffers)
    {
      ee::HeapFree(b);
      b = nullptr;
    }
    s_allocated = false;
    return;
  }
  if (!s_allocated)
    return;
  for (ShadowBuffer* b : s_buffers)
  {
    b->vertexCount = 0;
    if (clearTextures)
      b->texture = nullptr;
  }
}

// Flush first: ToBuffer zeroes the count of a buffer it takes anew, so vertices still waiting
// would be lost.
void shadow_ClearBuffersInUse()
{
  s_inUse = 0;
}

const List* shadow_List()
{
  return &s_shadows;
}

int shadow_CollectedShadows()
{
  return s_collectedCount;
}

int shadow_CollectedTriangles()
{
  return s_triangleCount;
}

int shadow_BuffersInUse()
{
  return s_inUse;
}

// Null for an index out of range or while the buffers are not allocated.
const ShadowBuffer* shadow_Buffer(int index)
{
  return index >= 0 && index < SHADOW_BUFFERS && s_allocated ? s_buffers[index] : nullptr;
}

// Reading resets the count. A triangle counts once per call of shadow_CollectTriangles, however
// many shadows it is tried against.
uint32_t shadow_TakeTrianglesTested()
{
  const uint32_t n = s_tested;
  s_tested = 0;
  return n;
}

// Counts the pieces put into buffers after clipping, so one ground triangle can add several;
// reading resets it.
uint32_t shadow_TakeTrianglesBuilt()
{
  const uint32_t n = s_built;
  s_built = 0;
  return n;
}
