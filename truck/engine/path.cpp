// path.cpp -- the track path (see path.h).
#include "truck/engine/path.h"

#include <algorithm>
#include <cstddef>
#include <cmath>
#include <utility>
#include <vector>

#include "engine/pathlinks.h"
#include "truck/engine/flow.h"
#include "truck/engine/gfx.h"
#include "truck/engine/level.h"
#include "truck/engine/math.h"
#include "truck/engine/mesh3d.h"
#include "truck/engine/sector.h"
#include "truck/engine/vec3.h"

using console::ee::AddrOf;
using console::ee::HostPtr;

// These tables are built by path_Setup for path 0 alone. Their memory comes from the level heap,
// so they are dropped by setting them to null and not freed one by one.
PathShadowSurface* path_ShadowSurfaces = nullptr;
uint32_t path_ShadowSurfaceCount = 0;
PathShadowLink* path_ShadowLinks = nullptr;
uint32_t path_ShadowLinkCount = 0;
PathSurface* path_Surfaces = nullptr;
uint32_t path_SurfaceCount = 0;
// Copies of the sectors that follow a PATH_BRIDGE sector, linked in between the two. They lie
// outside the path's own array, so code that goes over all sectors has to take them in as well.
PathSector* path_Bridges = nullptr;
uint32_t path_BridgeCount = 0;

namespace
{
// One path that is set up. A null first marks the slot as not set up, and centreLines is indexed
// in set-up order: the array's sectors, then for path 0 the bridging ones.
struct PathSlot
{
  uint32_t count;
  PathSector* first;
  PathSector* trackEnd;
  PathCentreLine* centreLines;
};

PathSlot s_slots[PATH_SLOTS];
// The choosers are shared by all paths, and path_Setup sets both back to null whichever path it is
// given.
PathChooser s_nextChooser = nullptr, s_prevChooser = nullptr;
// Per sector of path 0 (array order, then the bridging sectors): its surface or null.
Ptr32<const PathSurface>* s_surfaceOf = nullptr;

// pNext and pPrev hold either a sector's address or a list's, and only PATH_NEXT_LIST and
// PATH_PREV_LIST tell which. Test the flag before choosing between this and AsList.
PathSector* AsSector(uint32_t a)
{
  return HostPtr<PathSector>(a);
}

PathSectorList* AsList(uint32_t a)
{
  return HostPtr<PathSectorList>(a);
}

// A walk along the links never takes more steps than there are sectors (the path's and the
// bridging ones): a longer one is going round looped links.
uint32_t WalkBound()
{
  uint32_t n = path_BridgeCount + 1;
  for (const PathSlot& s : s_slots)
    n += s.count;
  return n;
}

PathSector* Arm(PathSectorList* list, PathChooser chooser, PathSector* sector, void* arg)
{
  // Null comes back for a list without arms, and also when the chosen entry is itself empty, so
  // callers have to test the result.
  if (list == nullptr || list->count <= 0 || list->arms.addr() == 0)
    return nullptr;
  int arm = 0;
  if (chooser != nullptr)
  {
    arm = chooser(list, sector, arg);
    // A chooser's arm outside the list takes the default.
    if (arm < 0 || arm >= list->count)
      arm = 0;
  }
  return list->arms.get()[arm].get();
}

bool Valid(int path)
{
  return path >= 0 && path < PATH_SLOTS && s_slots[path].first != nullptr;
}

void Midpoint(float* out, const PathPoint* e)
{
  // The middle of the point's offset range, which need not be the middle of its full width.
  pathpoint_GetOffsetPoint(out, e, 0.5f);
}

float D(const PathPoint* a, const PathPoint* b)
{
  // Measured on the ground plane between the two midpoints; height plays no part, so a steep
  // sector counts as its flat length.
  float p[2], q[2];
  Midpoint(p, a);
  Midpoint(q, b);
  const float dx = p[0] - q[0], dz = p[1] - q[1];
  return math_Sqrt(dx * dx + dz * dz);
}

// The distances, from the track end backwards; false when an arm of a branch follows no
// branch or the links go round more sectors than there are.
bool ComputeDistances(PathSector* end, uint32_t bound)
{
  // Distances count what is left to the track end, so a sector's far edge, where it is entered,
  // has the larger one. The end's near edge is 0, and each step back adds the length of a sector.
  PathSector* s0 = end;
  s0->nearEdge->distance = 0.0f;
  s0->farEdge->distance = s0->nearEdge->distance + D(s0->farEdge.get(), s0->nearEdge.get());
  // The walks still to be followed back; a sector entered from several arms adds one for each arm.
  std::vector<PathSector*> walks{s0};
  uint32_t steps = 0;
  auto measure = [](PathSector* p, PathSector* s)
  {
    // With s ending at 0 and 10 long, p's near edge gets 10; if p is 12 long, its far edge gets
    // 22.
    p->nearEdge->distance = D(p->nearEdge.get(), s->nearEdge.get()) + s->nearEdge->distance;
    p->farEdge->distance = p->nearEdge->distance + D(p->farEdge.get(), p->nearEdge.get());
  };
  while (!walks.empty())
  {
    PathSector* s = walks.back();
    walks.pop_back();
    for (;;)
    {
      // Steps are counted over all walks together, so looped links end the whole computation.
      if (++steps > bound)
        return false;
      // Set when a walk reaches the sector, after its distances were written. The branch test
      // below relies on that order when it reads an arm's far edge.
      s->flags |= PATH_MEASURED;
      if (s->pPrev == 0)
        break;
      // Several arms lead into s. Each one is measured from s and goes back on its own walk, so
      // this walk ends here.
      if (s->flags & PATH_PREV_LIST)
      {
        PathSectorList* list = AsList(s->pPrev);
        for (int32_t i = 0; list->arms.addr() != 0 && i < list->count; ++i)
        {
          PathSector* p = list->arms.get()[i].get();
          if (p == nullptr)
            continue;
          measure(p, s);
          walks.push_back(p);
        }
        break;
      }
      PathSector* p = AsSector(s->pPrev);
      // s is one arm of a branch, and p, the sector before the branch, needs the distances of all
      // its arms. A walk that comes too early stops, and a later one goes on from p.
      if (s->flags & PATH_BRANCH_ARM)
      {
        if (!(p->flags & PATH_NEXT_LIST))
          return false;
        PathSectorList* list = AsList(p->pNext);
        float longest = -HUGE_VALF;
        bool all = true;
        for (int32_t i = 0; list->arms.addr() != 0 && i < list->count; ++i)
        {
          const PathSector* arm = list->arms.get()[i].get();
          if (arm == nullptr)
            continue;
          if (!(arm->flags & PATH_MEASURED))
            all = false;
          else if (arm->farEdge->distance > longest)
            longest = arm->farEdge->distance;
        }
        // The walk that arrives through the last arm completes the branch.
        if (!all || (p->flags & PATH_MEASURED))
          break;
        // The longest arm counts: with arms of 30 and 42 left at their far edges, p's near edge
        // gets 42. Distances along the shorter arm therefore jump at the branch.
        p->nearEdge->distance = longest;
        p->farEdge->distance = p->nearEdge->distance + D(p->farEdge.get(), p->nearEdge.get());
        s = p;
        continue;
      }
      measure(p, s);
      s = p;
    }
  }
  return true;
}

void CentreLine(PathCentreLine* c, const PathSector* s)
{
  // The line runs in the direction of travel, from the middle of the far edge to the middle of the
  // near edge, heights included.
  float f0[3], f1[3], n0[3], n1[3];
  pathpoint_Get3DPoint(f0, s->farEdge.get(), 0.0f);
  pathpoint_Get3DPoint(f1, s->farEdge.get(), 1.0f);
  pathpoint_Get3DPoint(n0, s->nearEdge.get(), 0.0f);
  pathpoint_Get3DPoint(n1, s->nearEdge.get(), 1.0f);
  for (int k = 0; k < 3; ++k)
  {
    c->start[k] = 0.5f * (f0[k] + f1[k]);
    c->end[k] = 0.5f * (n0[k] + n1[k]);
  }
  vec3_Sub(c->direction, c->end, c->start);
  // The length has to be taken before the direction is made a unit vector.
  // pathsector_SurfaceDistance compares a projection on that unit vector with this length.
  c->length = vec3_Length(c->direction);
  vec3_NormalizeLength(c->direction);
}

void UpNormal(float* out, const float* a, const float* b, const float* origin)
{
  float u[3], v[3];
  vec3_Sub(u, a, origin);
  vec3_Sub(v, b, origin);
  vec3_Cross(out, u, v);
  // Turning the normal upwards makes the order of a and b unimportant, and lets a positive height
  // mean above the surface.
  if (out[1] < 0.0f)
    vec3_Negate(out);
  vec3_Normalize(out);
}

void XZ(float* out, const float* p)
{
  out[0] = p[0];
  out[1] = p[2];
}

// The corners, triangles, heights and normals a surface and a shadow surface share.
template <typename T> void FillSurface(T* r, const PathSector* s)
{
  float f0[3], f1[3], n0[3], n1[3];
  pathpoint_Get3DPoint(f0, s->farEdge.get(), 0.0f);
  pathpoint_Get3DPoint(f1, s->farEdge.get(), 1.0f);
  pathpoint_Get3DPoint(n0, s->nearEdge.get(), 0.0f);
  pathpoint_Get3DPoint(n1, s->nearEdge.get(), 1.0f);
  r->farMidHeight = 0.5f * (f0[1] + f1[1]);
  r->nearMidHeight = 0.5f * (n0[1] + n1[1]);
  // The four corners are split along the diagonal from f1 to n0: triangle A takes f0 as its third
  // corner, triangle B takes n1.
  XZ(r->triangleA + 0, n0);
  XZ(r->triangleA + 2, f1);
  XZ(r->triangleA + 4, f0);
  XZ(r->triangleB + 0, f1);
  XZ(r->triangleB + 2, n0);
  XZ(r->triangleB + 4, n1);
  // f1 lies on the shared diagonal and so in both planes, which lets one reference point serve
  // both normals.
  vec3_Copy(r->reference, f1);
  UpNormal(r->normalA, f1, n0, f0);
  UpNormal(r->normalB, f1, n0, n1);
  r->sector = const_cast<PathSector*>(s);
}

void Outline(float* out, const float* const* corners)
{
  for (int k = 0; k < 4; ++k)
    XZ(out + 2 * k, corners[k]);
}

// The circle (centre, radius) touches or overlaps the convex polygon of n (x, z) points.
bool CircleTouchesPolygon(const float* c, int n, const float* p, float r)
{
  if (n < 1)
    return true;
  // A circle lying wholly inside the quad meets no edge, so its centre is tested as well as the
  // edges.
  if (gfx_PointInQuad2D(p, c[0], c[1]) && n == 4)
    return true;
  return path_CircleMeetsEdges(c, n, p, r);
}

void ShadowQuad(float* q, const PathSector* s)
{
  // The corners go round the quad, near edge first and then the far edge backwards; taken in
  // another order the sides would cross.
  pathpoint_GetLateralPoint(q + 0, s->nearEdge.get(), 0.0f);
  pathpoint_GetLateralPoint(q + 2, s->nearEdge.get(), 1.0f);
  pathpoint_GetLateralPoint(q + 4, s->farEdge.get(), 1.0f);
  pathpoint_GetLateralPoint(q + 6, s->farEdge.get(), 0.0f);
}

// Sector i of path 0 in set-up order: the array's, then the bridging ones.
PathSector* SetupSector(uint32_t i)
{
  const PathSlot& s = s_slots[0];
  return i < s.count ? &s.first[i] : &path_Bridges[i - s.count];
}

// The index of a sector of the path in set-up order, or -1.
int64_t IndexOf(int path, const PathSector* sector)
{
  // Found from the address alone, without a search. The result indexes s_surfaceOf and a slot's
  // centreLines, so both tables must keep the set-up order.
  const PathSlot& s = s_slots[path];
  if (sector >= s.first && sector < s.first + s.count)
    return sector - s.first;
  if (path_Bridges != nullptr && sector >= path_Bridges && sector < path_Bridges + path_BridgeCount)
    return s.count + (sector - path_Bridges);
  return -1;
}

bool BuildShadows()
{
  const uint32_t total = s_slots[0].count + path_BridgeCount;
  uint32_t n = 0;
  for (uint32_t i = 0; i < total; ++i)
    if ((SetupSector(i)->flags & (PATH_HAS_SURFACE | PATH_SHADOWS)) ==
        (PATH_HAS_SURFACE | PATH_SHADOWS))
      ++n;
  // No sector that takes shadows is no failure: the tables stay null and set-up goes on.
  if (n == 0)
    return true;
  auto* surfaces = static_cast<PathShadowSurface*>(level_Alloc(n * sizeof(PathShadowSurface)));
  if (surfaces == nullptr)
    return false;
  path_ShadowSurfaces = surfaces;
  path_ShadowSurfaceCount = n;
  for (uint32_t i = 0, k = 0; i < total; ++i)
  {
    PathSector* s = SetupSector(i);
    if ((s->flags & (PATH_HAS_SURFACE | PATH_SHADOWS)) == (PATH_HAS_SURFACE | PATH_SHADOWS))
      surfaces[k++].sector = s;
  }
  // Mesh records of the world's sectors that overlap a surface: counted, then linked.
  auto overlaps = [&](const MeshPart* m, const PathShadowSurface& surface)
  {
    float q[8];
    ShadowQuad(q, surface.sector.get());
    // The mesh's bounding sphere is seen from above as a circle, with its radius enlarged by a
    // twentieth: 20 is tested as 21.
    const float c[2] = {m->bounds.centre[0], m->bounds.centre[2]};
    return CircleTouchesPolygon(c, 4, q, m->bounds.radius * 1.05f);
  };
  // The first pass only counts the meshes, so that the link array can be taken in one piece; the
  // second fills it. Both passes must skip the same meshes, or the links would overrun the array
  // or leave gaps.
  for (int pass = 0; pass < 2; ++pass)
  {
    uint32_t links = 0;
    for (uint32_t w = 0; w < sector_Count; ++w)
    {
      const Sector& ws = sector_Array[w];
      auto* meshes = static_cast<MeshPart*>(ws.meshes.get());
      for (uint32_t m = 0; meshes != nullptr && m < ws.meshCount; ++m)
      {
        const MeshPart* mesh = &meshes[m];
        if (mesh->bounds.radius == 0.0f)
          continue;
        int32_t hits = 0;
        for (uint32_t k = 0; k < n; ++k)
          if (overlaps(mesh, surfaces[k]))
            ++hits;
        if (hits == 0)
          continue;
        if (pass == 1)
        {
          PathShadowLink& l = path_ShadowLinks[links];
          // One 32-bit pointer for each surface this mesh overlaps; hits was counted with the same
          // test that fills the list below.
          auto* list = static_cast<Ptr32<PathShadowSurface>*>(level_Alloc(4u * hits));
          if (list == nullptr)
            return false;
          l.count = hits;
          l.mesh = const_cast<MeshPart*>(mesh);
          l.surfaces = list;
          for (uint32_t k = 0, j = 0; k < n; ++k)
            if (overlaps(mesh, surfaces[k]))
              list[j++] = &surfaces[k];
        }
        ++links;
      }
    }
    if (pass == 0)
    {
      if (links == 0)
        break;
      path_ShadowLinks = static_cast<PathShadowLink*>(level_Alloc(links * sizeof(PathShadowLink)));
      if (path_ShadowLinks == nullptr)
        return false;
    }
    path_ShadowLinkCount = links;
  }
  // The geometry can be filled in last because the overlap test works from the sector's edges and
  // not from these records.
  for (uint32_t k = 0; k < n; ++k)
  {
    PathShadowSurface* r = &surfaces[k];
    const PathSector* s = r->sector.get();
    FillSurface(r, s);
    float f0[3], f1[3], n0[3], n1[3];
    pathpoint_Get3DPoint(f0, s->farEdge.get(), 0.0f);
    pathpoint_Get3DPoint(f1, s->farEdge.get(), 1.0f);
    pathpoint_Get3DPoint(n0, s->nearEdge.get(), 0.0f);
    pathpoint_Get3DPoint(n1, s->nearEdge.get(), 1.0f);
    const float* corners[4] = {n0, n1, f1, f0};
    Outline(r->outline, corners);
  }
  return true;
}

bool BuildSurfaces()
{
  const uint32_t total = s_slots[0].count + path_BridgeCount;
  uint32_t n = 0;
  for (uint32_t i = 0; i < total; ++i)
    if (SetupSector(i)->flags & PATH_HAS_SURFACE)
      ++n;
  // Cleared, so that a sector without a surface reads as null. It has an entry for every sector,
  // while path_Surfaces holds only those with a surface.
  s_surfaceOf = static_cast<Ptr32<const PathSurface>*>(level_AllocClearChecked(4u * total));
  path_Surfaces = n > 0 ? static_cast<PathSurface*>(level_Alloc(n * sizeof(PathSurface))) : nullptr;
  if (s_surfaceOf == nullptr || (n > 0 && path_Surfaces == nullptr))
    return false;
  for (uint32_t i = 0, k = 0; i < total; ++i)
  {
    PathSector* s = SetupSector(i);
    if (!(s->flags & PATH_HAS_SURFACE))
      continue;
    PathSurface* r = &path_Surfaces[k++];
    FillSurface(r, s);
    float f0[3], f1[3], n0[3], n1[3];
    pathpoint_Get3DPoint(f0, s->farEdge.get(), 0.0f);
    pathpoint_Get3DPoint(f1, s->farEdge.get(), 1.0f);
    pathpoint_Get3DPoint(n0, s->nearEdge.get(), 0.0f);
    pathpoint_Get3DPoint(n1, s->nearEdge.get(), 1.0f);
    // This outline starts at the far edge; the one of a shadow surface starts at the near edge.
    const float* corners[4] = {f0, f1, n1, n0};
    Outline(r->outline, corners);
    s_surfaceOf[i] = r;
  }
  path_SurfaceCount = n;
  return true;
}

void ClearShared()
{
  // Only the pointers are forgotten here. The bridging array is not included, so callers reset
  // path_Bridges and its count themselves.
  path_ShadowSurfaces = nullptr;
  path_ShadowSurfaceCount = 0;
  path_ShadowLinks = nullptr;
  path_ShadowLinkCount = 0;
  path_Surfaces = nullptr;
  path_SurfaceCount = 0;
  s_surfaceOf = nullptr;
}

void Lerp2(float* out, const float* a, const float* b, float f)
{
  out[0] = a[0] + (b[0] - a[0]) * f;
  out[1] = a[1] + (b[1] - a[1]) * f;
}

// How far into the reached sector the point lies, 0 at the far edge and 1 at the near edge.
// remaining runs from the start of the walk to that sector's end: length 10, remaining 25 and
// distance 18 leave 7 to go, so 0.3.
float Fraction(float length, float remaining, float distance)
{
  // A sector of no length is crossed at once.
  return length > 0.0f ? (length - (remaining - distance)) / length : 1.0f;
}

// The walk ahead: the sector holding the point distance on and its fraction; null when a step
// gives none (last: the sector last reached). Steps counts the sectors stepped.
PathSector* WalkAhead(PathSector* sector, float fraction, float distance, float* fOut,
                      PathSector** last, int* steps, bool stayOnEqual)
{
  float length = pathsector_GetLength(sector);
  float remaining = length * (1.0f - fraction);
  *steps = 0;
  *last = sector;
  // stayOnEqual settles a point exactly on an edge: true keeps it in this sector with fraction 1,
  // false moves it into the next one with fraction 0.
  if (stayOnEqual ? remaining >= distance : remaining > distance)
  {
    *fOut = Fraction(length, remaining, distance);
    return sector;
  }
  const uint32_t bound = 2 * WalkBound();
  PathSector* s = sector;
  // From halfway through a sector of 10, a distance of 12 finds 5 left, steps into another sector
  // of 10 and has 15, which is enough. The fraction there is (10 - 3) / 10 = 0.7.
  while (stayOnEqual ? remaining < distance : remaining <= distance)
  {
    PathSector* next = nullptr;
    pathsector_GetNext(&next, s, nullptr);
    // On failure last and steps still tell how far the walk came; PointAhead uses last for its
    // fallback point.
    if (next == nullptr || static_cast<uint32_t>(*steps) >= bound)
      return nullptr;
    s = next;
    *last = s;
    ++*steps;
    length = pathsector_GetLength(s);
    remaining += length;
  }
  *fOut = Fraction(length, remaining, distance);
  return s;
}

template <bool Offset>
void PointAhead(float* out, PathSector** sectorInOut, float fraction, float distance, float t)
{
  PathSector* last = nullptr;
  int steps = 0;
  float f = 0.0f;
  PathSector* s = WalkAhead(*sectorInOut, fraction, distance, &f, &last, &steps, true);
  float a[2], b[2];
  // The walk found no further sector: the caller gets the end of the last one reached, and a null
  // sector as the sign that the point falls short of the distance.
  if (s == nullptr)
  {
    *sectorInOut = nullptr;
    if (Offset)
      pathsector_GetNearEdgePoint(out, last, t);
    else
      pathpoint_GetLateralPoint(out, last->nearEdge.get(), t);
    return;
  }
  // Offset takes t over the points' offset range and looks at the arms at a branch; without it t
  // runs over the full width of the sector's own edges.
  if (Offset)
  {
    pathsector_GetFarEdgePoint(a, s, t);
    pathsector_GetNearEdgePoint(b, s, t);
  }
  else
  {
    pathpoint_GetLateralPoint(a, s->farEdge.get(), t);
    pathpoint_GetLateralPoint(b, s->nearEdge.get(), t);
  }
  Lerp2(out, a, b, f);
  *sectorInOut = s;
}

int32_t Signed16(int32_t a)
{
  // Brings a difference of headings to the short way round: from 65500 to 300 is -65200, which
  // becomes 336.
  return static_cast<int16_t>(static_cast<uint16_t>(a & 0xFFFF));
}

int32_t HeadingAt(const PathSector* s, float f)
{
  return math_LerpAngle(s->farEdge->heading, s->nearEdge->heading, f);
}

void Unit2(float* out, float x, float z)
{
  const float l2 = x * x + z * z;
  // Two points that coincide give a fixed direction instead of a division by zero.
  if (l2 == 0.0f)
  {
    out[0] = 0.0f;
    out[1] = 1.0f;
    return;
  }
  const float l = math_Sqrt(l2);
  out[0] = x / l;
  out[1] = z / l;
}

float Clamp01(float v)
{
  return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

// Better than the best so far: the closest surface below the point, else the closest above.
bool Better(bool haveBest, float best, float h)
{
  // Heights are those of the point over a surface. Offered -3, -1, 5 and 2 in turn, each replaces
  // the one before and 2 is kept; a later -1 would be refused.
  if (!haveBest)
    return true;
  if (best < 0.0f)
    return h > best;
  return h >= 0.0f && h < best;
}
} // namespace

bool path_CircleMeetsEdges(const float* c, int n, const float* p, float r)
{
  for (int i = 0; i < n; ++i)
  {
    const float* a = p + 2 * i;
    const float* b = p + 2 * ((i + 1) % n);
    const float ex = b[0] - a[0], ez = b[1] - a[1];
    const float l2 = ex * ex + ez * ez;
    // t is the place on the edge nearest to the centre, held between its two ends. An edge of no
    // length counts as its first point.
    float t = l2 > 0.0f ? ((c[0] - a[0]) * ex + (c[1] - a[1]) * ez) / l2 : 0.0f;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    const float dx = a[0] + ex * t - c[0], dz = a[1] + ez * t - c[1];
    if (dx * dx + dz * dz <= r * r)
      return true;
  }
  // A circle wholly inside or wholly outside the polygon both end here, so a caller who needs to
  // tell them apart has to test the centre too.
  return false;
}

void path_Reset()
{
  for (PathSlot& s : s_slots)
    s = PathSlot{};
  // The records themselves are left to the level heap, and the choosers stay as they were.
  ClearShared();
  path_Bridges = nullptr;
  path_BridgeCount = 0;
}

void path_ComputeHeadings(PathPoint* points, uint32_t count)
{
  // dirX and dirZ point across the track, along the edge. The cast wraps negative angles into the
  // 16-bit range, as math_LerpAngle and Signed16 later take them.
  for (uint32_t i = 0; points != nullptr && i < count; ++i)
    points[i].heading = static_cast<uint16_t>(-math_Atan2(points[i].dirZ, points[i].dirX));
}

void path_RepairLinks(PathSector* sectors, uint32_t count)
{
  // Tells the repair code the size of a sector, where its two links lie and which flags mark a
  // link as a list.
  static constexpr PathLinkLayout LAYOUT{sizeof(PathSector), offsetof(PathSector, pPrev),
                                         offsetof(PathSector, pNext), PATH_PREV_LIST,
                                         PATH_NEXT_LIST};
  pathlinks_Repair(sectors, count, LAYOUT, [](const char* m) { debug_Print("%s", m); });
}

PathSector* path_FindTrackEnd(PathSector* sector)
{
  // The bound has room to spare because a sector passed in need not belong to a path that is set
  // up and counted yet.
  const uint32_t bound = WalkBound() + 0x10000;
  for (uint32_t steps = 0; sector != nullptr && steps <= bound; ++steps)
  {
    if (sector->pNext == 0)
      return sector;
    // Always the first arm, whatever chooser is set, so the result does not depend on the state of
    // the game.
    sector = (sector->flags & PATH_NEXT_LIST) ? Arm(AsList(sector->pNext), nullptr, sector, nullptr)
                                              : AsSector(sector->pNext);
  }
  return nullptr;
}

void path_Setup(PathSector* firstSector, uint32_t sectorCount, int path)
{
  // Set-up goes in a fixed order: find the end, close the lap, measure the distances, take the
  // memory, fill the slot, put in the bridging sectors, and then build the surfaces. Later steps
  // use what earlier ones wrote; the surface builders, for one, read slot 0 and path_Bridges.
  if (firstSector == nullptr || sectorCount == 0 || path < 0 || path >= PATH_SLOTS)
    return;
  const uint32_t c = sectorCount;
  s_nextChooser = s_prevChooser = nullptr;
  // Cleared first, so that an early return leaves the path not set up and not with its former
  // records.
  s_slots[path] = PathSlot{};
  if (path == 0)
  {
    ClearShared();
    path_Bridges = nullptr;
    path_BridgeCount = 0;
  }
  // Links that loop never reach an end: bounded by the sectors of the array.
  PathSector* end = nullptr;
  {
    PathSector* s = firstSector;
    for (uint32_t steps = 0; s != nullptr && steps <= c; ++steps)
    {
      if (s->pNext == 0)
      {
        end = s;
        break;
      }
      s = (s->flags & PATH_NEXT_LIST) ? Arm(AsList(s->pNext), nullptr, s, nullptr)
                                      : AsSector(s->pNext);
    }
  }
  if (end == nullptr)
  {
    debug_Print("!! Could not find TrackEndPathSector !!\n");
    return;
  }
  // Close the lap: the track end's near edge is the first sector's far edge.
  {
    // The whole edge is copied, save for the four values put back afterwards. It must happen
    // before the measuring, which uses the edge's position. The distance stays the end's own,
    // since the same line is 0 at the end of the lap and the full length at its start.
    PathPoint* to = end->nearEdge.get();
    const PathPoint* from = firstSector->farEdge.get();
    const float width = to->width, distance = to->distance;
    const uint8_t data40 = to->trackData40;
    const uint32_t data44 = to->trackData44;
    *to = *from;
    to->width = width;
    to->distance = distance;
    to->trackData40 = data40;
    to->trackData44 = data44;
  }
  // A failure is only reported: set-up goes on with the distances measured so far.
  if (!ComputeDistances(end, 4 * c + 4))
    debug_Print(">>> Path %d: its distances could not be measured (a branch arm after no branch, "
                "or looped links); the rest left unset.\n",
                path);

  // Every set-up record is taken from the level heap before the links change; when it cannot
  // hold them the path stays not set up.
  void* mark = level_GetMark();
  PathSector* bridges = nullptr;
  if (path == 0)
  {
    // Room for the largest case, in which every sector has a bridging one after it.
    bridges = static_cast<PathSector*>(level_Alloc(c * sizeof(PathSector)));
  }
  uint32_t bridgeCount = 0;
  // The same test as in the loop that makes the copies below; if the two differed, the centre
  // lines would not match the number of bridging sectors.
  for (uint32_t i = 0; i < c; ++i)
    if ((firstSector[i].flags & PATH_BRIDGE) && !(firstSector[i].flags & PATH_NEXT_LIST) &&
        firstSector[i].pNext != 0)
      ++bridgeCount;
  if (path != 0)
    bridgeCount = 0; // the bridging array is path 0's
  auto* lines = static_cast<PathCentreLine*>(
      level_AllocClearChecked((c + bridgeCount) * sizeof(PathCentreLine)));
  if ((path == 0 && bridges == nullptr) || lines == nullptr)
  {
    level_Release(mark);
    debug_Print(">>> Path %d: the level heap cannot hold its set-up records; no path.\n", path);
    return;
  }
  // From here on the path counts as set up. SetupSector depends on it, so a later failure has to
  // clear the slot again.
  PathSlot& slot = s_slots[path];
  slot.count = c;
  slot.first = firstSector;
  slot.trackEnd = end;
  slot.centreLines = lines;

  std::vector<std::pair<PathSector*, uint32_t>> rewired;
  if (path == 0)
  {
    path_Bridges = bridges;
    for (uint32_t i = 0; i < c; ++i)
    {
      PathSector* s = &firstSector[i];
      if (!(s->flags & PATH_BRIDGE) || (s->flags & PATH_NEXT_LIST) || s->pNext == 0)
        continue;
      // The copy stands in for the sector after s but starts at s's near edge, so it spans any gap
      // between the two. It keeps the copied pNext, so a walk goes from s through the copy to the
      // sector after the original.
      PathSector* copy = &bridges[path_BridgeCount++];
      *copy = *AsSector(s->pNext);
      copy->farEdge = s->nearEdge;
      // The old link is noted before it is overwritten, because undoing a failed set-up needs it.
      rewired.emplace_back(s, s->pNext);
      s->pNext = AddrOf(copy);
    }
  }
  const uint32_t total = c + (path == 0 ? path_BridgeCount : 0);
  for (uint32_t i = 0; i < total; ++i)
  {
    PathSector* s = i < c ? &firstSector[i] : &path_Bridges[i - c];
    // Both edges must carry the surface flag. For other sectors the centre line stays zero, and
    // path_CentreLineOf gives null for them.
    if ((s->nearEdge->flags & PATHPOINT_SURFACE) && (s->farEdge->flags & PATHPOINT_SURFACE))
    {
      s->flags |= PATH_HAS_SURFACE;
      CentreLine(&lines[i], s);
    }
  }
  // Only path 0 gets surfaces. If either builder runs out of memory, everything taken since the
  // mark goes back at once, so no link or table may go on pointing there.
  if (path == 0 && !(BuildShadows() && BuildSurfaces()))
  {
    // The links go back to the sectors they named: the bridging records are released.
    for (const auto& [s, next] : rewired)
      s->pNext = next;
    level_Release(mark);
    s_slots[0] = PathSlot{};
    ClearShared();
    path_Bridges = nullptr;
    path_BridgeCount = 0;
    debug_Print(">>> Path 0: the level heap cannot hold its surfaces; no path.\n");
  }
}

PathSector* path_GetFirstSector(int path)
{
  return Valid(path) ? s_slots[path].first : nullptr;
}

PathSector* path_GetTrackEnd(int path)
{
  return Valid(path) ? s_slots[path].trackEnd : nullptr;
}

uint32_t path_GetSectorCount(int path)
{
  return Valid(path) ? s_slots[path].count : 0;
}

float path_GetLength(int path)
{
  // The first sector's far edge holds the distance of the whole lap. A path not set up gives a
  // very large length and not 0.
  return Valid(path) ? s_slots[path].first->farEdge->distance : 1e9f;
}

void pathsector_GetNext(PathSector** out, PathSector* sector, void* arg)
{
  // At a branch the chooser decides and arg is handed on to it. The result can be null, for an
  // empty list or when path 0 is not set up.
  if (sector->flags & PATH_NEXT_LIST)
  {
    *out = Arm(AsList(sector->pNext), s_nextChooser, sector, arg);
    return;
  }
  // Across the start line.
  *out = sector->pNext != 0 ? AsSector(sector->pNext) : s_slots[0].first;
}

void pathsector_GetPrev(PathSector** out, PathSector* sector, void* arg)
{
  if (sector->flags & PATH_PREV_LIST)
  {
    *out = Arm(AsList(sector->pPrev), s_prevChooser, sector, arg);
    return;
  }
  *out = sector->pPrev != 0 ? AsSector(sector->pPrev) : s_slots[0].trackEnd;
}

PathChooser path_SetNextChooser(PathChooser chooser)
{
  // The chooser before is returned so that a caller can set one for a single walk and put the old
  // one back.
  const PathChooser before = s_nextChooser;
  s_nextChooser = chooser;
  return before;
}

PathChooser path_SetPrevChooser(PathChooser chooser)
{
  const PathChooser before = s_prevChooser;
  s_prevChooser = chooser;
  return before;
}

float pathsector_GetLength(const PathSector* sector)
{
  // Taken from the measured distances, so it has a meaning only after path_Setup has measured the
  // path.
  return sector->farEdge->distance - sector->nearEdge->distance;
}

float pathsector_GetMinWidth(const PathSector* sector)
{
  return std::fmin(sector->nearEdge->width, sector->farEdge->width);
}

int pathsector_ContainsPoint(const PathSector* sector, float x, float z)
{
  // The corners go round the sector at full width, seen from above; a point at any height over or
  // under it counts as inside.
  float q[8];
  pathpoint_GetLateralPoint(q + 0, sector->nearEdge.get(), 0.0f);
  pathpoint_GetSecondEnd(q + 2, sector->nearEdge.get());
  pathpoint_GetSecondEnd(q + 4, sector->farEdge.get());
  pathpoint_GetLateralPoint(q + 6, sector->farEdge.get(), 0.0f);
  return gfx_PointInQuad2D(q, x, z) ? 1 : 0;
}

float pathsector_MidpointDistance(const PathSector* sector, float x, float z)
{
  float a[2], b[2];
  pathpoint_GetLateralPoint(a, sector->nearEdge.get(), 0.5f);
  pathpoint_GetLateralPoint(b, sector->farEdge.get(), 0.5f);
  const float ax = x - a[0], az = z - a[1], bx = x - b[0], bz = z - b[1];
  // The mean of the two squared distances, fit only for comparing sectors: 3 and 5 away give (9 +
  // 25) / 2 = 17.
  return 0.5f * ((ax * ax + az * az) + (bx * bx + bz * bz));
}

void pathpoint_GetLateralPoint(float* out, const PathPoint* p, float t)
{
  out[0] = p->x + p->dirX * (p->width * t);
  out[1] = p->z + p->dirZ * (p->width * t);
}

void pathpoint_GetOffsetPoint(float* out, const PathPoint* p, float t)
{
  // t runs over the part of the width given by the range: an offset of 2 and a range of 6 put t
  // 0.5 at 5 along the edge.
  const float along = p->rangeOffset + p->rangeWidth * t;
  out[0] = p->x + p->dirX * along;
  out[1] = p->z + p->dirZ * along;
}

void pathpoint_GetLowLimitPoint(float* out, const PathPoint* p)
{
  out[0] = p->x + p->dirX * p->limitLow;
  out[1] = p->z + p->dirZ * p->limitLow;
}

void pathpoint_GetHighLimitPoint(float* out, const PathPoint* p)
{
  out[0] = p->x + p->dirX * p->limitHigh;
  out[1] = p->z + p->dirZ * p->limitHigh;
}

void pathpoint_GetSecondEnd(float* out, const PathPoint* p)
{
  out[0] = p->x + p->dirX * p->width;
  out[1] = p->z + p->dirZ * p->width;
}

void pathpoint_Get3DPoint(float* out, const PathPoint* p, float t)
{
  // length3D scales the flat width to the length along the sloping edge: width 10 and length3D
  // 1.05 put t 1 at 10.5 along dir3.
  const float along = p->length3D * p->width * t;
  out[0] = p->x + p->dir3[0] * along;
  out[1] = p->y + p->dir3[1] * along;
  out[2] = p->z + p->dir3[2] * along;
}

void pathsector_GetNearEdgePoint(float* out, PathSector* sector, float t)
{
  // At a branch the offset range is taken from the far edge of the arm the chooser picks, so the
  // point leads into that arm. Without an arm the sector's own edge serves.
  if (sector->flags & PATH_NEXT_LIST)
  {
    PathSector* arm = nullptr;
    pathsector_GetNext(&arm, sector, nullptr);
    if (arm != nullptr)
    {
      pathpoint_GetOffsetPoint(out, arm->farEdge.get(), t);
      return;
    }
  }
  pathpoint_GetOffsetPoint(out, sector->nearEdge.get(), t);
}

void pathsector_GetFarEdgePoint(float* out, PathSector* sector, float t)
{
  if (sector->flags & PATH_PREV_LIST)
  {
    PathSector* arm = nullptr;
    pathsector_GetPrev(&arm, sector, nullptr);
    if (arm != nullptr)
    {
      pathpoint_GetOffsetPoint(out, arm->nearEdge.get(), t);
      return;
    }
  }
  pathpoint_GetOffsetPoint(out, sector->farEdge.get(), t);
}

void pathsector_GetDirection(float* out, PathSector* sector, float t)
{
  float a[2], b[2];
  pathsector_GetNearEdgePoint(b, sector, t);
  pathsector_GetFarEdgePoint(a, sector, t);
  // From the far edge to the near one, the way of travel, and not brought to unit length.
  out[0] = b[0] - a[0];
  out[1] = b[1] - a[1];
}

void pathsector_GetFullDirection(float* out, const PathSector* sector, float t)
{
  float a[2], b[2];
  pathpoint_GetLateralPoint(b, sector->nearEdge.get(), t);
  pathpoint_GetLateralPoint(a, sector->farEdge.get(), t);
  out[0] = b[0] - a[0];
  out[1] = b[1] - a[1];
}

namespace
{
// The arms of a list, first and last; false when it has none.
bool EndArms(uint32_t listAddr, PathSector** first, PathSector** last)
{
  const PathSectorList* list = AsList(listAddr);
  if (list == nullptr || list->count <= 0 || list->arms.addr() == 0)
    return false;
  *first = list->arms.get()[0].get();
  *last = list->arms.get()[list->count - 1].get();
  // Only the two outer arms are looked at; an empty entry between them makes no difference.
  return *first != nullptr && *last != nullptr;
}
} // namespace

void pathsector_GetNearLimits(float* outLow, float* outHigh, const PathSector* sector)
{
  PathSector *first = nullptr, *last = nullptr;
  if ((sector->flags & PATH_NEXT_LIST) && EndArms(sector->pNext, &first, &last))
  {
    // The low limit comes from the first arm and the high limit from the last, so the pair spans
    // all the arms. This relies on the list being in order across the track.
    pathpoint_GetLowLimitPoint(outLow, first->farEdge.get());
    pathpoint_GetHighLimitPoint(outHigh, last->farEdge.get());
    return;
  }
  pathpoint_GetLowLimitPoint(outLow, sector->nearEdge.get());
  pathpoint_GetHighLimitPoint(outHigh, sector->nearEdge.get());
}

void pathsector_GetFarLimits(float* outLow, float* outHigh, const PathSector* sector)
{
  PathSector *first = nullptr, *last = nullptr;
  if ((sector->flags & PATH_PREV_LIST) && EndArms(sector->pPrev, &first, &last))
  {
    pathpoint_GetLowLimitPoint(outLow, first->nearEdge.get());
    pathpoint_GetHighLimitPoint(outHigh, last->nearEdge.get());
    return;
  }
  pathpoint_GetLowLimitPoint(outLow, sector->farEdge.get());
  pathpoint_GetHighLimitPoint(outHigh, sector->farEdge.get());
}

void pathsector_GetSideNormals(float* outA, float* outB, const PathSector* sector)
{
  float f0[2], n0[2], f1[2], n1[2], e1[2], e2[2];
  pathpoint_GetLateralPoint(f0, sector->farEdge.get(), 0.0f);
  pathpoint_GetLateralPoint(n0, sector->nearEdge.get(), 0.0f);
  pathpoint_GetSecondEnd(f1, sector->farEdge.get());
  pathpoint_GetSecondEnd(n1, sector->nearEdge.get());
  Unit2(e1, n0[0] - f0[0], n0[1] - f0[1]);
  Unit2(e2, n1[0] - f1[0], n1[1] - f1[1]);
  // Each side's direction turned by a quarter, in opposite senses. For side 0 along x = 0 and side
  // 1 along x = 8, both running towards larger z, the normals are (1, 0) and (-1, 0), facing each
  // other.
  outA[0] = e1[1];
  outA[1] = -e1[0];
  outB[0] = -e2[1];
  outB[1] = e2[0];
}

float pathsector_GetLateralFraction(const PathSector* sector, float x, float z)
{
  float nA[2], nB[2], n0[2], n1[2];
  pathsector_GetSideNormals(nA, nB, sector);
  pathpoint_GetLateralPoint(n0, sector->nearEdge.get(), 0.0f);
  pathpoint_GetSecondEnd(n1, sector->nearEdge.get());
  // a is the distance from side 0, and b adds the distance from side 1. At x = 2 between sides at
  // 0 and 8 that is 2 / (2 + 6) = 0.25, and it also holds where the sides are not parallel.
  const float a = (x - n0[0]) * nA[0] + (z - n0[1]) * nA[1];
  const float b = a + (x - n1[0]) * nB[0] + (z - n1[1]) * nB[1];
  return b == 0.0f ? 0.0f : Clamp01(a / b);
}

float pathsector_GetLimitFraction(const PathSector* sector, float x, float z)
{
  float lf[2], hf[2], ln[2], hn[2], e1[2], e2[2];
  pathsector_GetFarLimits(lf, hf, sector);
  pathsector_GetNearLimits(ln, hn, sector);
  // The directions run from near to far here, against those in pathsector_GetSideNormals. Both
  // distances change sign with that, so their ratio stays the same.
  Unit2(e1, lf[0] - ln[0], lf[1] - ln[1]);
  Unit2(e2, hf[0] - hn[0], hf[1] - hn[1]);
  const float a = (x - ln[0]) * e1[1] - (z - ln[1]) * e1[0];
  const float b = a + (x - hn[0]) * -e2[1] + (z - hn[1]) * e2[0];
  return b == 0.0f ? 0.0f : Clamp01(a / b);
}

float pathsector_GetFraction(const PathSector* sector, float x, float z)
{
  const PathPoint* f = sector->farEdge.get();
  const PathPoint* n = sector->nearEdge.get();
  // Signed distances from the lines of the far and near edge, combined as for the lateral
  // fraction: 4 past the far edge and 6 before the near one gives 0.4.
  const float a = (x - f->x) * f->dirZ - (z - f->z) * f->dirX;
  const float b = a - ((x - n->x) * n->dirZ - (z - n->z) * n->dirX);
  // Hardly any distance between the two edge lines at this point would make the division
  // meaningless.
  if (std::fabs(b) <= 1e-13f)
    return 0.0f;
  return Clamp01(a / b);
}

void path_GetPointAhead(float* out, PathSector** sectorInOut, float fraction, float distance,
                        float t)
{
  PointAhead<false>(out, sectorInOut, fraction, distance, t);
}

void path_GetOffsetPointAhead(float* out, PathSector** sectorInOut, float fraction, float distance,
                              float t)
{
  PointAhead<true>(out, sectorInOut, fraction, distance, t);
}

PathSector* path_GetSectorAhead(PathSector* sector, float fraction, float distance, int* steppedOut)
{
  PathSector* last = nullptr;
  int steps = 0;
  float f = 0.0f;
  PathSector* s = WalkAhead(sector, fraction, distance, &f, &last, &steps, true);
  // The steps are reported even when the walk fails and null is returned.
  if (steppedOut != nullptr)
    *steppedOut = steps;
  return s;
}

float path_GetTurnAhead(float* minWidthOut, PathSector* sector, float fraction, float d1, float d2)
{
  *minWidthOut = 1000.0f;
  PathSector* last = nullptr;
  int steps = 0;
  float f1 = 0.0f;
  // d1 is measured from the given point, and d2 onwards from the point at d1. If either walk
  // fails, the turn is 0 and the width stays 1000.
  PathSector* s1 = WalkAhead(sector, fraction, d1, &f1, &last, &steps, false);
  if (s1 == nullptr)
    return 0.0f;
  const int32_t h1 = HeadingAt(s1, f1);
  const float l1 = pathsector_GetLength(s1);
  // Both points lie in one sector, so a single difference of headings is enough.
  if (l1 * (1.0f - f1) > d2)
  {
    const float f2 = l1 > 0.0f ? f1 + d2 / l1 : 1.0f;
    *minWidthOut = pathsector_GetMinWidth(s1);
    return static_cast<float>(Signed16(HeadingAt(s1, f2) - h1));
  }
  float minWidth = pathsector_GetMinWidth(s1);
  float remaining = l1 * (1.0f - f1);
  int32_t total = 0;
  int32_t previous = h1;
  PathSector* s = s1;
  const uint32_t bound = 2 * WalkBound();
  for (uint32_t n = 0; remaining <= d2; ++n)
  {
    PathSector* next = nullptr;
    pathsector_GetNext(&next, s, nullptr);
    if (next == nullptr || n >= bound)
      return 0.0f;
    // Turns are added up sector by sector, so a long bend is not folded back: two turns of 20000
    // give 40000, where one 16-bit difference would give -25536.
    total += Signed16(s->nearEdge->heading - previous);
    // Starting again from the next sector's far edge leaves a jump of heading between two sectors
    // out of the sum.
    previous = next->farEdge->heading;
    s = next;
    minWidth = std::fmin(minWidth, pathsector_GetMinWidth(s));
    remaining += pathsector_GetLength(s);
  }
  const float f2 = Fraction(pathsector_GetLength(s), remaining, d2);
  *minWidthOut = minWidth;
  return static_cast<float>(total + Signed16(HeadingAt(s, f2) - previous));
}

int path_FindSector(PathSector** out, const float* p, PathSector* hint, int path)
{
  if (!Valid(path))
    return 0;
  const PathSlot& slot = s_slots[path];
  // p is an (x, z) pair here, unlike the three coordinates that path_FindSurface takes.
  const float x = p[0], z = p[1];
  // The search goes outwards from the hint: the hint itself, five sectors ahead, then five back.
  // Only if none holds the point is the whole array gone through.
  if (hint != nullptr)
  {
    if (pathsector_ContainsPoint(hint, x, z))
    {
      *out = hint;
      return 1;
    }
    PathSector* s = hint;
    for (int i = 0; i < 5; ++i)
    {
      pathsector_GetNext(&s, s, nullptr);
      if (s == nullptr)
        break;
      if (pathsector_ContainsPoint(s, x, z))
      {
        *out = s;
        return 1;
      }
    }
    s = hint;
    for (int i = 0; i < 5; ++i)
    {
      pathsector_GetPrev(&s, s, nullptr);
      if (s == nullptr)
        break;
      if (pathsector_ContainsPoint(s, x, z))
      {
        *out = s;
        return 1;
      }
    }
  }
  for (uint32_t i = 0; i < slot.count; ++i)
    if (pathsector_ContainsPoint(&slot.first[i], x, z))
    {
      *out = &slot.first[i];
      return 1;
    }
  // No sector holds the point, so the nearest one by midpoints is given with a result of 0. With a
  // hint only the hint and up to five sectors ahead are compared.
  PathSector* s = hint != nullptr ? hint : slot.first;
  const uint32_t limit = hint != nullptr ? 5 : slot.count;
  PathSector* best = s;
  float bestDistance = pathsector_MidpointDistance(s, x, z);
  for (uint32_t i = 0; i < limit; ++i)
  {
    pathsector_GetNext(&s, s, nullptr);
    if (s == nullptr)
      break;
    const float d = pathsector_MidpointDistance(s, x, z);
    if (d < bestDistance)
    {
      bestDistance = d;
      best = s;
    }
  }
  *out = best;
  return 0;
}

const PathSurface* path_SurfaceOf(const PathSector* sector)
{
  if (s_surfaceOf == nullptr || !Valid(0))
    return nullptr;
  // The table covers path 0 and its bridging sectors; a sector from elsewhere has no index and
  // gives null.
  const int64_t i = IndexOf(0, sector);
  return i < 0 ? nullptr : s_surfaceOf[i].get();
}

const PathCentreLine* path_CentreLineOf(int path, const PathSector* sector)
{
  if (!Valid(path) || !(sector->flags & PATH_HAS_SURFACE))
    return nullptr;
  const int64_t i = IndexOf(path, sector);
  return i < 0 ? nullptr : &s_slots[path].centreLines[i];
}

float pathsector_SurfaceDistance(const PathSector* sector, const float* p,
                                 const PathCentreLine* line, float* heightOut,
                                 const PathSurface* surface)
{
  (void)sector;
  // With a surface the result is the squared distance from its plane, and the height is signed
  // along the normal. Without one, line must not be null: the distance goes to the centre line and
  // the height is the plain difference in y.
  if (surface != nullptr)
  {
    const float* n =
        gfx_PointInTriangle2D(surface->triangleA, p[0], p[2]) ? surface->normalA : surface->normalB;
    float d[3];
    vec3_Sub(d, p, surface->reference);
    const float h = d[0] * n[0] + d[1] * n[1] + d[2] * n[2];
    *heightOut = h;
    return h * h;
  }
  float d[3];
  vec3_Sub(d, p, line->start);
  // How far along the line the point lies. On a line of length 10, -2 is measured from the start,
  // 4 from the place 4 along it and 13 from the end.
  const float u = d[0] * line->direction[0] + d[1] * line->direction[1] + d[2] * line->direction[2];
  if (u < 0.0f)
  {
    *heightOut = p[1] - line->start[1];
    return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  }
  if (u <= line->length)
  {
    float q[3];
    for (int k = 0; k < 3; ++k)
      q[k] = line->start[k] + line->direction[k] * u;
    *heightOut = p[1] - q[1];
    vec3_Sub(d, p, q);
    return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  }
  *heightOut = p[1] - line->end[1];
  vec3_Sub(d, p, line->end);
  return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
}

float pathsector_GetSurfaceHeight(int path, const PathSector* sector, const float* p)
{
  (void)path;
  const PathSurface* s = (sector->flags & PATH_HAS_SURFACE) ? path_SurfaceOf(sector) : nullptr;
  // A height of 0 can also mean that the sector has no surface.
  if (s == nullptr)
    return 0.0f;
  float d[3];
  vec3_Sub(d, p, s->reference);
  return d[0] * s->normalA[0] + d[1] * s->normalA[1] + d[2] * s->normalA[2];
}

int path_FindSurface(PathSector** outSector, const float* p, PathSector* hint, int path,
                     int maxSteps, float* outDistanceSq, float* outHeight,
                     float* outMidpointDistance)
{
  // Here and when nothing at all is found, only outSector is written. The result is 1 for a
  // surface near the hint, 2 for one found among all, and 0 otherwise, where outSector may still
  // name a sector.
  if (!Valid(path))
  {
    *outSector = nullptr;
    return 0;
  }
  const int count = static_cast<int>(s_slots[path].count);
  // Fewer than half the sectors each way, so that on a plain loop the two walks do not meet: with
  // 20 sectors a maxSteps of 15 becomes 9. A negative maxSteps asks for 5.
  const int steps = maxSteps >= 0 ? std::min(maxSteps, count / 2 - 1) : 5;
  bool have = false;
  PathSector* best = nullptr;
  float bestHeight = 0.0f, bestDistance = 0.0f;
  // Weighs one sector against the best so far. With contain it must hold the point and is measured
  // by its surface; without it, by its centre line only.
  auto judge = [&](PathSector* s, bool contain)
  {
    if (s == nullptr || !(s->flags & PATH_HAS_SURFACE))
      return;
    if (contain && !pathsector_ContainsPoint(s, p[0], p[2]))
      return;
    const PathSurface* surface = contain ? path_SurfaceOf(s) : nullptr;
    const PathCentreLine* line = path_CentreLineOf(path, s);
    if (surface == nullptr && line == nullptr)
      return;
    float h = 0.0f;
    const float d2 = pathsector_SurfaceDistance(s, p, line, &h, surface);
    // The height alone decides; the squared distance is only kept to be reported with the winner.
    if (Better(have, bestHeight, h))
    {
      have = true;
      best = s;
      bestHeight = h;
      bestDistance = d2;
    }
  };
  auto write = [&](int result)
  {
    *outSector = best;
    *outDistanceSq = bestDistance;
    *outHeight = bestHeight;
    return result;
  };
  if (hint != nullptr)
  {
    judge(hint, true);
    PathSector* s = hint;
    for (int i = 0; i < steps && s != nullptr; ++i)
    {
      pathsector_GetNext(&s, s, nullptr);
      judge(s, true);
    }
    s = hint;
    for (int i = 0; i < steps && s != nullptr; ++i)
    {
      pathsector_GetPrev(&s, s, nullptr);
      judge(s, true);
    }
    if (have)
      return write(1);
  }
  // The surface records include the bridging sectors, which lie outside the path's array.
  for (uint32_t i = 0; i < path_SurfaceCount; ++i)
    judge(path_Surfaces[i].sector.get(), true);
  if (have)
    return write(2);
  for (uint32_t i = 0; i < path_SurfaceCount; ++i)
    judge(path_Surfaces[i].sector.get(), false);
  if (!have)
  {
    *outSector = nullptr;
    return 0;
  }
  write(0);
  // Filled in only for this last result, where the point lies over none of the surfaces.
  if (outMidpointDistance != nullptr)
    *outMidpointDistance = pathsector_MidpointDistance(best, p[0], p[2]);
  return 0;
}
