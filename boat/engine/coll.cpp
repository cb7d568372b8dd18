// coll.cpp -- the collision primitives.
#include "boat/engine/coll.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "boat/engine/flow.h"
#include "boat/engine/sector.h"
#include "boat/engine/worldob.h"
#include "console/base/fuzz_mark.h"

// Tests one object's spheres against the track's collision polygons and keeps the deepest contact
// in coll_BestHit. coll_ObjectVsWorld has coll_GatherPolys collect the polygons near the object's
// bounding sphere from each sector it is linked to, then runs the listed spheres against each one.
// Face contacts are recorded in coll_SpheresVsPoly, edge and corner contacts in coll_SphereVsEdge,
// and both write only when they beat coll_BestDepth, where more negative is deeper. The hit list,
// motion callback and centre cache are file-wide, so one test must end before another begins.
uint32_t coll_PassStamp;
CollHit coll_BestHit;
float coll_BestDepth;

namespace
{
CollPoly* s_polys;
const float* s_verts;
const uint8_t* s_surfaces;
uint32_t s_surfaceCount;
CollMotionCallback s_motion;
CollPoly* s_hits[COLL_HIT_LIST_MAX];
uint32_t s_hitCount;
constexpr uint32_t CENTRES_MAX = 32;
float s_centres[CENTRES_MAX][4]; // x, y, z, radius
uint32_t s_centreCount;
uint32_t s_fullWarned = ~0u;
uint64_t s_queries;

FUZZ_NO_HOOKS float Dot(const float* a, const float* b)
{
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

FUZZ_NO_HOOKS const float* Vert(const CollPoly* p, int k)
{
  return s_verts + 3 * p->vert[k];
}

// Solves p = a + t(b - a) + s(c - a) in the two kept axes, so invArea must be the signed
// reciprocal of their cross product in the same u, v order. With a (0,0), b (4,0), c (0,4),
// invArea 1/16 and p (1,2), s is 0.5 and t is 0.25: inside. The border counts as inside.
int PointInTri(const float* p, const CollPoly* poly, int u, int v)
{
  const float* a = Vert(poly, 0);
  const float* b = Vert(poly, 1);
  const float* c = Vert(poly, 2);
  const float eu = p[u] - a[u], ev = p[v] - a[v];
  const float bu = b[u] - a[u], bv = b[v] - a[v];
  const float cu = c[u] - a[u], cv = c[v] - a[v];
  const float s = poly->invArea * (ev * bu - eu * bv);
  if (s < 0.0f || s > 1.0f)
    return 0;
  const float t = poly->invArea * (eu * cv - ev * cu);
  if (t < 0.0f)
    return 0;
  return s + t <= 1.0f;
}

using PointInTriFn = int (*)(const float*, const CollPoly*);
// Indexed by the polygon's axis, which is the coordinate dropped: 0 drops x, 1 drops y, 2 drops z.
const PointInTriFn POINT_IN_TRI[3] = {coll_PointInTriYZ, coll_PointInTriXZ, coll_PointInTriXY};

// Sets up the line-against-sphere test without dividing. len is the squared edge length and t is
// scaled by it, so 0 <= t <= len puts the nearest point between the ends; the line comes within
// the radius when t * t - len * g is not negative.
FUZZ_NO_HOOKS void Segment(const float* c, const float* a, const float* b, float* w, float* e,
                           float r2, float* t, float* len, float* g)
{
  for (int i = 0; i < 3; ++i)
  {
    w[i] = c[i] - a[i];
    e[i] = b[i] - a[i];
  }
  *t = Dot(e, w);
  *len = Dot(e, e);
  *g = Dot(w, w) - r2;
}

// World centre and radius of sphere i of a list.
void SphereAt(WorldOb* ob, const CollSphereList* list, int worldSpace, uint32_t i, float* out)
{
  const float* s = list->spheres.get() + 4 * i;
  if (worldSpace)
  {
    out[0] = s[1];
    out[1] = s[2];
    out[2] = s[3];
    out[3] = s[0];
    return;
  }
  // The cache is keyed by index alone, so it holds for one object and one list; coll_ObjectVsWorld
  // empties it before its sphere tests. Spheres from 32 on are worked out again for every polygon.
  if (i < s_centreCount)
  {
    std::memcpy(out, s_centres[i], sizeof(s_centres[i]));
    return;
  }
  orient_LocalToWorldScaled(out, s + 1, &ob->orient, ob->scale);
  out[3] = ob->scale * s[0];
  if (i == s_centreCount && i < CENTRES_MAX)
  {
    std::memcpy(s_centres[i], out, sizeof(s_centres[i]));
    ++s_centreCount;
  }
}
} // namespace

int coll_Init()
{
  coll_PassStamp = 0;
  s_polys = nullptr;
  s_verts = nullptr;
  s_surfaces = nullptr;
  s_surfaceCount = 0;
  return 1;
}

void coll_SetSurfaceTable(const uint8_t* table, uint32_t size)
{
  s_surfaces = table;
  s_surfaceCount = table ? size : 0;
}

void coll_SetTrack(const TrackRecord* track)
{
  s_polys = track ? track->collPolys.get() : nullptr;
  s_verts = track ? track->collVertices.get() : nullptr;
}

int coll_PointInTriXY(const float* p, const CollPoly* poly)
{
  return PointInTri(p, poly, 0, 1);
}
int coll_PointInTriXZ(const float* p, const CollPoly* poly)
{
  return PointInTri(p, poly, 0, 2);
}
int coll_PointInTriYZ(const float* p, const CollPoly* poly)
{
  return PointInTri(p, poly, 1, 2);
}

int coll_EdgeTouchesSphere(const float* c, const float* a, const float* b, float r2)
{
  float w[3], e[3], t, len, g;
  Segment(c, a, b, w, e, r2, &t, &len, &g);
  if (t < 0.0f || t * t - len * g < 0.0f)
    return 0;
  return t <= len;
}

int coll_EdgeTouchesSphereB(const float* c, const float* a, const float* b, float r2)
{
  float w[3], e[3], t, len, g;
  Segment(c, a, b, w, e, r2, &t, &len, &g);
  if (t < 0.0f || t * t - len * g < 0.0f)
    return 0;
  if (t <= len)
    return 1;
  const float d[3] = {w[0] - e[0], w[1] - e[1], w[2] - e[2]};
  return Dot(d, d) < r2;
}

int coll_EdgeTouchesSphereAB(const float* c, const float* a, const float* b, float r2)
{
  float w[3], e[3], t, len, g;
  Segment(c, a, b, w, e, r2, &t, &len, &g);
  if (g < 0.0f)
    return 1;
  return coll_EdgeTouchesSphereB(c, a, b, r2);
}

int coll_SphereVsPoly(int sphere, const float* c, const CollPoly* poly, float r)
{
  (void)sphere;
  const float h = Dot(poly->normal, c) + poly->d;
  if (h > r)
    return 0;
  const float q[3] = {c[0] - h * poly->normal[0], c[1] - h * poly->normal[1],
                      c[2] - h * poly->normal[2]};
  if (POINT_IN_TRI[poly->axis % 3](q, poly))
  {
    // A centre more than r behind the face still counts if it was not that deep before its motion,
    // which catches a sphere that crossed the face in one step. With r 1 and h -3, a move of -5
    // along the normal began at 2 and hits; a move of -1 began at -2 and does not.
    if (s_motion && h < -r)
    {
      float m[3];
      s_motion(m, c);
      const float prev[3] = {c[0] - m[0], c[1] - m[1], c[2] - m[2]};
      if (Dot(poly->normal, prev) + poly->d <= -r)
        return 0; // behind the face all along
    }
    return -1;
  }
  if (h < -r)
    return 0;
  const float r2 = r * r;
  // The three tests share out the corners: this one covers vertices 2 and 0, the next adds 1, and
  // the last needs neither end.
  if (coll_EdgeTouchesSphereAB(c, Vert(poly, 2), Vert(poly, 0), r2))
    return 1;
  if (coll_EdgeTouchesSphereB(c, Vert(poly, 0), Vert(poly, 1), r2))
    return 2;
  if (coll_EdgeTouchesSphere(c, Vert(poly, 1), Vert(poly, 2), r2))
    return 3;
  return 0;
}

void coll_SphereVsEdge(int sphere, const float* c, const float* a, const float* b,
                       const CollPoly* poly, float r)
{
  float e[3], w[3];
  for (int i = 0; i < 3; ++i)
  {
    e[i] = b[i] - a[i];
    w[i] = c[i] - a[i];
  }
  const float len = Dot(e, e);
  const float t = len > 0.0f ? Dot(e, w) / len : 0.0f;
  float p[3];
  for (int i = 0; i < 3; ++i)
    p[i] = t < 0.0f ? a[i] : (t >= 1.0f ? b[i] : a[i] + e[i] * t);
  const float d[3] = {p[0] - c[0], p[1] - c[1], p[2] - c[2]};
  const float dist = std::sqrt(Dot(d, d));
  // Negative inside the radius, zero from there on. With r 2 and distance 1.5 it is -0.5; k is
  // then 1.333 and push is 0.5 long, from the edge towards the centre.
  const float depth = std::fmin(dist, r) - r;
  if (!(depth < coll_BestDepth))
    return;
  const float k = dist < r && dist > 0.0f ? r / dist : 1.0f;
  for (int i = 0; i < 3; ++i)
  {
    coll_BestHit.point[i] = c[i] + d[i] * k;
    coll_BestHit.push[i] = d[i] - d[i] * k;
  }
  coll_BestHit.poly = nullptr;
  coll_BestHit.surface = poly->surface;
  coll_BestHit.sphere = static_cast<int8_t>(sphere);
  coll_BestHit.depth = depth;
  coll_BestDepth = depth;
}

int coll_SpheresVsPoly(WorldOb* ob, const CollSphereList* list, int worldSpace, CollPoly* poly)
{
  int touched = 0;
  for (uint32_t i = 0; i < list->count; ++i)
  {
    float s[4];
    SphereAt(ob, list, worldSpace, i, s);
    const int r = coll_SphereVsPoly(static_cast<int>(i), s, poly, s[3]);
    if (!r)
      continue;
    touched = 1;
    // Bit 0 of a surface's entry makes its edge touches count as face contacts, measured against
    // the plane.
    if (r < 0 || (poly->surface < s_surfaceCount && (s_surfaces[poly->surface] & 1)))
    {
      const float depth = Dot(poly->normal, s) + poly->d - s[3];
      if (depth < coll_BestDepth)
      {
        for (int k = 0; k < 3; ++k)
        {
          coll_BestHit.point[k] = s[k] - s[3] * poly->normal[k];
          coll_BestHit.push[k] = 0.0f;
        }
        coll_BestHit.depth = depth;
        coll_BestHit.poly = poly;
        coll_BestHit.sphere = static_cast<int8_t>(i);
        coll_BestHit.surface = poly->surface;
        coll_BestDepth = depth;
      }
      continue;
    }
    // Rows follow the codes 1 to 3 of coll_SphereVsPoly; 0 was skipped above.
    static const int EDGES[4][2] = {{0, 0}, {2, 0}, {0, 1}, {1, 2}};
    coll_SphereVsEdge(static_cast<int>(i), s, Vert(poly, EDGES[r][0]), Vert(poly, EDGES[r][1]),
                      poly, s[3]);
  }
  return touched;
}

int coll_GatherPolys(const float* dir, const float* centre, uint32_t count, const uint16_t* list,
                     float radius)
{
  int added = 0;
  for (uint32_t k = 0; k < count; ++k)
  {
    CollPoly* p = &s_polys[list[k]];
    if (p->stamp == coll_PassStamp)
      continue;
    // Stamped before the tests, so a polygon listed by several sectors is judged once per pass,
    // even when rejected.
    p->stamp = coll_PassStamp;
    if (Dot(dir, p->normal) > 0.0f || !coll_SphereVsPoly(-1, centre, p, radius))
      continue;
    if (s_hitCount == COLL_HIT_LIST_MAX)
    {
      // The first hundred are kept and tested; emptying the list would let the object through.
      if (s_fullWarned != gameloop_FrameCounter)
      {
        s_fullWarned = gameloop_FrameCounter;
        std::printf("WARNING: more than %u collision polygons near one object; the rest are not "
                    "tested.\n",
                    COLL_HIT_LIST_MAX);
      }
      return added;
    }
    s_hits[s_hitCount++] = p;
    added = 1;
  }
  return added;
}

int coll_ObjectVsWorld(WorldOb* ob, const float* dir, const CollSphereList* spheres, int worldSpace,
                       CollMotionCallback motion)
{
  ++s_queries;
  s_hitCount = 0;
  if (!s_polys || !s_verts || !spheres || !spheres->spheres)
    return 0;
  s_motion = motion;
  ++coll_PassStamp;
  float centre[3];
  // The object's own sphere is x, y, z, radius, unlike the listed spheres, which put the radius
  // first.
  orient_LocalToWorldScaled(centre, ob->sphere, &ob->orient, ob->scale);
  const float radius = ob->scale * ob->sphere[3];
  // Contact depths are zero or less, so a positive start lets the first one win. When nothing
  // touches, coll_BestHit keeps the contents of an earlier test.
  coll_BestDepth = radius;
  for (auto* l = static_cast<TwsLink*>(list_First(&ob->tws.links)); l;
       l = static_cast<TwsLink*>(list_Next(&ob->tws.links, l)))
  {
    const SectorCache* c = l->sector->cache.get();
    if (c->polyCount)
      coll_GatherPolys(dir, centre, c->polyCount, c->polys.get(), radius);
  }
  s_centreCount = 0;
  int hit = 0;
  for (uint32_t k = s_hitCount; k-- > 0;)
    hit |= coll_SpheresVsPoly(ob, spheres, worldSpace, s_hits[k]);
  return hit;
}

uint32_t coll_HitCount()
{
  return s_hitCount;
}

uint64_t coll_Queries()
{
  return s_queries;
}
