// worldcoll.cpp -- collision queries against the track's grid of polygons and a mesh's own.
#include "truck/engine/worldcoll.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "engine/mtx3.h"
#include "truck/engine/flow.h"
#include "truck/engine/math.h"
#include "truck/engine/mesh3d.h"
#include "truck/engine/orient.h"
#include "truck/engine/rbody.h"
#include "truck/engine/render_calls.h"
#include "truck/engine/sector.h"
#include "truck/engine/worldob.h"

// Finds contacts between spheres and polygons, taken from the track's grid or from another
// object's mesh. A sweep gathers the cells along the step, filters their polygons with Candidate,
// checks them with Test and appends contacts through Record, which also keeps the deepest one. The
// candidates stay saved, so SphereLoop can check a whole set of spheres against them. Hits pile up
// over queries until worldcoll_ClearHits, which the ground and lift queries call themselves. All
// of this is shared file state, so a query must finish before the next one starts.
CollHit worldcoll_Hits[WORLDCOLL_HITS];
int worldcoll_HitCount = 0;
CollHit* worldcoll_Nearest = nullptr;
// Penetration is negative inside a surface, so the smallest value is the deepest contact and
// FLT_MAX lets the first one in.
float worldcoll_NearestPenetration = FLT_MAX;

namespace
{
CollPolygon* s_polygons = nullptr;
const float* s_vertices = nullptr;
const uint32_t* s_filter = nullptr;
uint32_t s_filterLength = 0;
// Classes above this are rejected, so 0 admits class 0 alone.
uint8_t s_maxClass = 0;
bool s_crossing = false, s_oneHit = false;
uint32_t s_stamp = 0;

// The displacement of the step: fetched from the callback at a cell's or sphere's first
// contact test. In an object's space (CollideWithObject) it is turned into that space.
WorldCollDisplacement s_callback = nullptr;
float s_defaultDisplacement[3];
float s_displacement[3], s_previous[3];
bool s_needDisplacement = false;
const Orient* s_space = nullptr;
float s_spaceInverseScale = 1.0f;

CollPolygon* s_candidates[WORLDCOLL_CANDIDATES];
int s_candidateCount = 0, s_savedCount = 0;

// The limits are the lists' sizes: past one, the first entries are kept and one warning a
// frame says so.
uint32_t s_warned[3] = {~0u, ~0u, ~0u};
void Warn(int which, const char* what)
{
  const uint32_t frame = frame_GetCounter();
  if (s_warned[which] == frame)
    return;
  s_warned[which] = frame;
  debug_Print("worldcoll: %s full, the rest left out\n", what);
}

float Dot(const float* a, const float* b)
{
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void DefaultDisplacement(float* out, const float*, uint32_t)
{
  std::memcpy(out, s_defaultDisplacement, 12);
}

// The track's arrays for a world query; false when the track has no grid.
bool TrackArrays(uint32_t* cellsX, uint32_t* cellsZ, float* inv, float* origin, CollCell** cells)
{
  const uint8_t* t = sector_Track;
  if (t == nullptr)
  {
    s_polygons = nullptr;
    s_vertices = nullptr;
    return false;
  }
  auto word = [t](uint32_t at)
  {
    uint32_t w;
    std::memcpy(&w, t + at, 4);
    return w;
  };
  auto real = [t](uint32_t at)
  {
    float f;
    std::memcpy(&f, t + at, 4);
    return f;
  };
  // Set again for every world query, because worldcoll_CollideWithObject points both at a mesh's
  // arrays.
  s_polygons = console::ee::HostPtr<CollPolygon>(word(TRACK_COLL_POLYGONS));
  s_vertices = console::ee::HostPtr<float>(word(TRACK_COLL_VERTICES));
  *cellsX = word(TRACK_COLL_CELLS_X);
  *cellsZ = word(TRACK_COLL_CELLS_Z);
  inv[0] = real(TRACK_COLL_INV_X);
  inv[1] = real(TRACK_COLL_INV_Z);
  origin[0] = real(TRACK_COLL_ORIGIN_X);
  origin[1] = real(TRACK_COLL_ORIGIN_Z);
  *cells = console::ee::HostPtr<CollCell>(word(TRACK_COLL_CELLS));
  return s_polygons != nullptr && *cells != nullptr && *cellsX != 0 && *cellsZ != 0;
}

// Maps a coordinate to a cell and clamps it to the grid. With 32 cells, an inverse of 1/640 and an
// origin of -320, coordinate 0 falls in cell 16 and 330 in the last one, 31.
int CellOf(float coordinate, float origin, float inverse, uint32_t count)
{
  const float c = static_cast<float>(count) * inverse * (coordinate - origin);
  // Written as a negation so that a NaN also lands in cell 0 and is not cast to an integer.
  if (!(c > 0.0f))
    return 0;
  if (c >= static_cast<float>(count))
    return static_cast<int>(count) - 1;
  return static_cast<int>(c);
}

CollCell* s_cells[WORLDCOLL_CELLS];
int s_cellCount = 0;

// The cells from a to b widened by r, row by row; cells without polygons are left out.
bool GatherCells(const float* a, const float* b, float r)
{
  s_cellCount = 0;
  uint32_t counts[2];
  float inv[2], origin[2];
  CollCell* cells;
  if (!TrackArrays(&counts[0], &counts[1], inv, origin, &cells))
    return false;
  int lo[2], hi[2];
  for (int k = 0; k < 2; ++k)
  {
    const int axis = k == 0 ? 0 : 2;
    // The radius is added at the higher end and taken off at the lower, whichever way the step
    // runs: a = 10, b = 4, r = 1 covers 11 to 3. Equal ends still get the full width, so 5 and 5
    // cover 6 to 4.
    const bool aAbove = a[axis] >= b[axis];
    const float ra = aAbove ? r : -r;
    lo[k] = CellOf(a[axis] + ra, origin[k], inv[k], counts[k]); // a's end
    hi[k] = CellOf(b[axis] - ra, origin[k], inv[k], counts[k]); // b's end
  }
  const int w = std::abs(lo[0] - hi[0]), h = std::abs(lo[1] - hi[1]);
  if ((w + 1) * (h + 1) >= 31)
  {
    // Cut the far end (b's) so that about 29 cells remain. A range one cell wide counts as
    // one span in the cut, or it would divide by zero.
    const float fw = static_cast<float>(w > 0 ? w : 1), fh = static_cast<float>(h > 0 ? h : 1);
    // Solves (w * f + 1) * (h * f + 1) = 29 for f. With w = h = 9, which is 100 cells, f is 0.487
    // and each span shrinks to 4, leaving 5 x 5 = 25 cells.
    const float f =
        (math_Sqrt(114.0f * fw * fh + fw * fw + fh * fh) - (fw + fh)) / (2.0f * fw * fh);
    for (int k = 0; k < 2; ++k)
      hi[k] = lo[k] - static_cast<int>(static_cast<float>(lo[k] - hi[k]) * f);
  }
  // Ordered only now, since the cut had to know which end was a's.
  for (int k = 0; k < 2; ++k)
    if (lo[k] > hi[k])
      std::swap(lo[k], hi[k]);
  for (int z = lo[1]; z <= hi[1]; ++z)
    for (int x = lo[0]; x <= hi[0]; ++x)
    {
      CollCell* c = &cells[static_cast<uint32_t>(z) * counts[0] + static_cast<uint32_t>(x)];
      if (c->count == 0)
        continue;
      if (s_cellCount == WORLDCOLL_CELLS)
      {
        // Still a success: the query goes on with the cells gathered so far.
        Warn(0, "the cell list");
        return true;
      }
      s_cells[s_cellCount++] = c;
    }
  return true;
}

// Starts a new stamp, so that every polygon may be looked at once more, and drops the object space
// a former query may have set.
void NewQuery()
{
  ++s_stamp;
  s_space = nullptr;
  s_spaceInverseScale = 1.0f;
}

// Decides once per query whether a polygon is worth testing; a second call for the same polygon
// returns false. A polygon may be listed in several cells, and the stamp keeps it from being
// tested again in each.
bool Candidate(CollPolygon* p, const float* motion)
{
  if (p->stamp == s_stamp)
    return false;
  p->stamp = s_stamp;
  if (p->cls > s_maxClass)
    return false;
  // A class beyond the end of the table passes, so a short table restricts only the classes it
  // covers.
  if (s_filter != nullptr && p->cls < s_filterLength && s_filter[p->cls] == 0)
    return false;
  // Drops faces the motion leaves behind: falling along (0, -1, 0) keeps a floor with normal (0,
  // 1, 0) and drops a ceiling with normal (0, -1, 0). Without a motion both sides are kept.
  return motion == nullptr || Dot(p->n, motion) <= 0.0f;
}

void AddCandidate(CollPolygon* p)
{
  if (s_candidateCount == WORLDCOLL_CANDIDATES)
  {
    Warn(1, "the candidate list");
    return;
  }
  s_candidates[s_candidateCount++] = p;
}

// f is the part of the step, counted back from its end, at which the centre crossed the plane; it
// has a meaning only when crossing is set.
struct Contact
{
  float dist, prevDist, f;
  bool crossing;
};

// Runs at the first contact test that needs it, so the callback is spared for spheres that reach
// no plane. The callback works in world space; its answer is then turned and scaled into the
// object's space, where centre already is.
void FetchDisplacement(const float* centre, uint32_t tag, const float* worldCentre)
{
  s_callback(s_displacement, worldCentre, tag);
  if (s_space != nullptr)
  {
    float d[3];
    mtx3_MulVec(d, s_space->rot, s_displacement);
    for (int k = 0; k < 3; ++k)
      s_displacement[k] = d[k] * s_spaceInverseScale;
  }
  for (int k = 0; k < 3; ++k)
    s_previous[k] = centre[k] - s_displacement[k];
  s_needDisplacement = false;
}

// Drops the axis named by plane and solves for the weights of the third vertex (u) and the second
// (v). With corners (0,0), (4,0), (0,4) and invArea 1/16, the point (1,1) gives 0.25 for both.
// invArea has to carry the sign of the projected winding, or inner points would come out negative.
// Points on an edge count as inside.
bool InsideTriangle(const CollPolygon& p, const float* c)
{
  const float* a = s_vertices + 3 * p.v[0];
  const float* b = s_vertices + 3 * p.v[1];
  const float* q = s_vertices + 3 * p.v[2];
  const int s = p.plane == 0 ? 1 : 0, t = p.plane == 2 ? 1 : 2;
  const float u = p.invArea * ((c[t] - a[t]) * (b[s] - a[s]) - (c[s] - a[s]) * (b[t] - a[t]));
  const float v = p.invArea * ((c[s] - a[s]) * (q[t] - a[t]) - (c[t] - a[t]) * (q[s] - a[s]));
  return u >= 0.0f && u <= 1.0f && v >= 0.0f && u + v <= 1.0f;
}

// The sphere about the contact point against B and the edges.
bool NearEdges(const CollPolygon& p, const float* c, float r)
{
  const float r2 = r * r;
  const float* a = s_vertices + 3 * p.v[0];
  const float* b = s_vertices + 3 * p.v[1];
  float w[3] = {b[0] - c[0], b[1] - c[1], b[2] - c[2]};
  // B is checked first because two of the edges start there, and the loop skips anything behind an
  // edge's start.
  if (Dot(w, w) <= r2)
    return true;
  const float* start[3] = {b, b, a};
  const float* edge[3] = {p.ba, p.bc, p.ac};
  for (int e = 0; e < 3; ++e)
  {
    for (int k = 0; k < 3; ++k)
      w[k] = c[k] - start[e][k];
    // t is the projection on the edge times its length, so it runs from 0 to l and needs no
    // division.
    const float t = Dot(edge[e], w), l = p.len2[e];
    const float disc = t * t - l * (Dot(w, w) - r2);
    if (t < 0.0f || disc < 0.0f)
      continue;
    // Beyond the end, (t - l)^2 <= disc holds when the end vertex itself is within r. For an edge
    // of length 4 and r = 1, a point 0.5 past the end gives 4 <= 16, a hit; 1.5 past gives 36, a
    // miss. The first two edges cover A and C this way, so the third needs only its inner part.
    if (e < 2 ? (t <= l || (t - l) * (t - l) <= disc) : t <= l)
      return true;
  }
  return false;
}

// Checks one sphere against one polygon and fills k for Record. Without displaced only the present
// position counts, and a centre behind the plane passes at any depth. With it, the step decides
// whether the sphere came through from the front.
bool Test(const CollPolygon& p, const float* centre, float r, bool displaced, bool approach,
          Contact& k, uint32_t tag = 0xFF, const float* worldCentre = nullptr)
{
  const float dist = Dot(p.n, centre) + p.d;
  if (dist > r)
    return false;
  k = Contact{dist, dist, 0.0f, false};
  float c[3];
  // The foot of the perpendicular on the plane, used unless the step gives a better crossing point
  // below.
  for (int i = 0; i < 3; ++i)
    c[i] = centre[i] - dist * p.n[i];
  if (displaced)
  {
    if (s_needDisplacement)
      FetchDisplacement(centre, tag, worldCentre != nullptr ? worldCentre : centre);
    const float vd = Dot(p.n, s_displacement);
    // Leaving the surface by more than 0.1 in the step is no contact; slower separation still
    // counts.
    if (approach && vd > 0.1f)
      return false;
    k.prevDist = Dot(p.n, s_previous) + p.d;
    // Wholly behind both before and after the step means the sphere did not pass through. One that
    // ended there but began further forward goes on.
    if (dist < -r && k.prevDist <= -r)
      return false;
    if (dist < 0.0f && vd < 0.0f)
    {
      if (k.prevDist >= 0.0f && s_crossing)
      {
        k.crossing = true;
        // A centre that was 3 in front and is now 1 behind gives 1 / 4 = 0.25, so the contact
        // point lies a quarter of the step back. The divisor is positive, since prevDist >= 0 >
        // dist.
        k.f = -dist / (k.prevDist - dist);
        for (int i = 0; i < 3; ++i)
          c[i] = centre[i] - k.f * s_displacement[i];
      }
      else if (dist >= vd)
        for (int i = 0; i < 3; ++i)
          c[i] = centre[i] - (dist / vd) * s_displacement[i];
    }
  }
  return InsideTriangle(p, c) || NearEdges(p, c, r);
}

void Record(CollPolygon* p, const float* centre, float r, uint8_t tag, const Contact& k)
{
  float push[3] = {0, 0, 0};
  float pen;
  const bool crossing = s_crossing && k.crossing;
  if (crossing)
  {
    // Back along the step to the plane, then out by the radius. With f = 0.25, a step of (0, -4,
    // 0), r = 0.5 and an upward normal the push is 1.5 up, and the penetration becomes -1.5.
    for (int i = 0; i < 3; ++i)
      push[i] = r * p->n[i] - k.f * s_displacement[i];
    pen = -math_Sqrt(Dot(push, push));
  }
  else
  {
    pen = k.dist - r;
    // A sphere resting within a thousandth of the surface rests on it.
    if (pen > -0.001f && pen < 0.001f)
      pen = 0.0f;
  }
  CollHit* h = nullptr;
  // With one hit per polygon the deeper contact wins and overwrites the earlier entry in place, so
  // its tag may change to another sphere's.
  if (s_oneHit)
    for (int i = 0; i < worldcoll_HitCount; ++i)
      if (worldcoll_Hits[i].polygon.get() == p)
      {
        if (pen >= worldcoll_Hits[i].penetration)
          return;
        h = &worldcoll_Hits[i];
        break;
      }
  if (h == nullptr)
  {
    if (worldcoll_HitCount == WORLDCOLL_HITS)
    {
      Warn(2, "the hit list");
      return;
    }
    h = &worldcoll_Hits[worldcoll_HitCount++];
  }
  // Strictly less, so of two equal contacts the first stays nearest.
  if (pen < worldcoll_NearestPenetration)
  {
    worldcoll_NearestPenetration = pen;
    worldcoll_Nearest = h;
  }
  h->polygon = p;
  h->penetration = pen;
  h->cls = p->cls;
  h->tag = tag;
  for (int i = 0; i < 3; ++i)
    h->point[i] = centre[i] - r * p->n[i];
  h->crossing = crossing ? 1 : 0;
  h->pad = 0;
  // push is written for crossings only. For other hits a reader has to use -penetration times the
  // polygon's normal.
  if (crossing)
    std::memcpy(h->push, push, 12);
}

// Sweeps the sphere ending at `position` through the gathered cells.
bool SweepCells(const float* position, const float* motion, float r)
{
  bool hit = false;
  s_candidateCount = 0;
  for (int c = 0; c < s_cellCount; ++c)
  {
    // Asks the callback again for each cell, at the first contact test there.
    s_needDisplacement = true;
    const CollCell& cell = *s_cells[c];
    const uint16_t* index = cell.polygons.get();
    for (uint32_t i = 0; i < cell.count; ++i)
    {
      CollPolygon* p = &s_polygons[index[i]];
      if (!Candidate(p, motion))
        continue;
      Contact k;
      if (Test(*p, position, r, true, true, k))
      {
        Record(p, position, r, 0xFF, k);
        hit = true;
      }
      // Saved whether it was hit or not, so that worldcoll_CollideSpheres can test other spheres
      // against the same polygons.
      AddCandidate(p);
    }
  }
  s_savedCount = s_candidateCount;
  return hit;
}

// far only chooses the cells, while displacement picks the facing polygons and serves the tests
// when there is no callback. A callback replaces it in the contact tests alone.
bool Sweep(const float* position, const float* displacement, WorldCollDisplacement callback,
           const float* far, float r)
{
  NewQuery();
  s_callback = callback != nullptr ? callback : DefaultDisplacement;
  std::memcpy(s_defaultDisplacement, displacement, 12);
  if (!GatherCells(position, far, r))
    return false;
  return SweepCells(position, displacement, r);
}

// The column of cells over the position: its lowest and highest vertex heights.
bool Column(const float* position, float r, float* low, float* high)
{
  NewQuery();
  worldcoll_ClearHits();
  if (!GatherCells(position, position, r))
    return false;
  *low = 1e6f;
  *high = -1e6f;
  for (int c = 0; c < s_cellCount; ++c)
  {
    const uint16_t* index = s_cells[c]->polygons.get();
    for (uint32_t i = 0; i < s_cells[c]->count; ++i)
      for (uint16_t v : s_polygons[index[i]].v)
      {
        const float y = s_vertices[3 * v + 1];
        *low = std::fmin(*low, y);
        *high = std::fmax(*high, y);
      }
  }
  // With no cells, low and high still hold their starting values and must not be used.
  return s_cellCount > 0;
}

// Each sphere of the set against the saved candidates (last to first).
bool SphereLoop(WorldOb* ob, CollSphereSet* set, int inWorld, WorldCollDisplacement callback,
                const Orient* space, float spaceScale)
{
  bool hit = false;
  s_callback = callback;
  CollSphere* spheres = set != nullptr ? set->spheres.get() : nullptr;
  for (uint32_t i = 0; spheres != nullptr && i < set->count; ++i)
  {
    CollSphere& s = spheres[i];
    float world[3], centre[3];
    float r = s.radius;
    if (inWorld)
      std::memcpy(world, s.centre, 12);
    else
    {
      orient_LocalToWorldScaled(world, s.centre, &ob->orient, ob->scale);
      // The set's radii are in the object's own units unless the spheres are given in world space.
      r *= ob->scale;
    }
    if (space != nullptr)
    {
      orient_WorldToLocalScaled(centre, world, space, 1.0f / spaceScale);
      // The centre is in the other object's space, so the radius has to follow: 1 becomes 0.5 at
      // scale 2.
      r /= spaceScale;
    }
    else
      std::memcpy(centre, world, 12);
    // The displacement may differ for each sphere, since the callback gets its world centre and
    // its index.
    s_needDisplacement = true;
    for (int c = s_savedCount - 1; c >= 0; --c)
    {
      Contact k;
      // A null callback makes this a test at rest: neither the approach nor the crossing checks
      // run.
      if (!Test(*s_candidates[c], centre, r, callback != nullptr, true, k, static_cast<uint8_t>(i),
                world))
        continue;
      Record(s_candidates[c], centre, r, static_cast<uint8_t>(i), k);
      // Only set here, so clearing the flag between queries is up to the caller.
      s.flags |= COLL_SPHERE_HIT;
      hit = true;
    }
  }
  return hit;
}

bool IsZero(const float* v)
{
  return v == nullptr || (v[0] == 0.0f && v[1] == 0.0f && v[2] == 0.0f);
}
} // namespace

void worldcoll_ClearHits()
{
  worldcoll_HitCount = 0;
  worldcoll_Nearest = nullptr;
  worldcoll_NearestPenetration = FLT_MAX;
}

// Keeps the pointer, so the table has to live until the queries using it are done. The object
// queries drop it once their candidates are chosen, so it must be set again for the next one.
void worldcoll_SetClassFilter(const uint32_t* table, uint32_t length)
{
  s_filter = table;
  s_filterLength = table != nullptr ? length : 0;
}

uint8_t worldcoll_SetMaxClass(uint8_t cls)
{
  const uint8_t previous = s_maxClass;
  s_maxClass = cls;
  return previous;
}

void worldcoll_SetCrossingContacts(int on)
{
  s_crossing = on != 0;
}

void worldcoll_SetOneHitPerPolygon(int on)
{
  s_oneHit = on != 0;
}

// Turns the gathered cells into indices in the track's table. The caller's array needs room for
// WORLDCOLL_CELLS entries.
int worldcoll_CellRange(const float* a, const float* b, float r, uint32_t* cells)
{
  if (!GatherCells(a, b, r))
    return 0;
  uint8_t* t = sector_Track;
  uint32_t base;
  std::memcpy(&base, t + TRACK_COLL_CELLS, 4);
  for (int i = 0; i < s_cellCount; ++i)
    cells[i] = (console::ee::AddrOf(s_cells[i]) - base) / sizeof(CollCell);
  return s_cellCount;
}

bool worldcoll_SweepSphere(const float* position, const float* displacement,
                           WorldCollDisplacement callback, float radius)
{
  // position is the end of the step, so its start lies one displacement back.
  const float far[3] = {position[0] - displacement[0], position[1] - displacement[1],
                        position[2] - displacement[2]};
  return Sweep(position, displacement, callback, far, radius);
}

// The cells reach back to the mover's previous position even when another displacement is passed
// in.
bool worldcoll_SweepMover(const WorldCollMover* mover, const float* position,
                          const float* displacement, WorldCollDisplacement callback, float radius)
{
  float d[3];
  if (displacement != nullptr)
    std::memcpy(d, displacement, 12);
  else
    for (int k = 0; k < 3; ++k)
      d[k] = mover->position[k] - mover->previous[k];
  return Sweep(position, d, callback, mover->previous, radius);
}

// Puts the sphere at the column's lowest vertex as if it had dropped from the highest, so the
// deepest contact is the topmost floor. With heights 0 to 10, a flat floor at 6 and radius 1 the
// penetration is -7, and the result is 0 + (7 - 1) / 1 = 6.
bool worldcoll_FindGroundHeight(float* position, float radius)
{
  float low, high;
  if (!Column(position, radius, &low, &high))
    return false;
  // Has to follow Column, which resets this to FLT_MAX.
  worldcoll_NearestPenetration = radius;
  const float keep = position[1];
  const float d[3] = {0.0f, low - high, 0.0f};
  std::memcpy(s_defaultDisplacement, d, 12);
  s_callback = DefaultDisplacement;
  position[1] = low;
  if (!SweepCells(position, d, radius) || worldcoll_Nearest == nullptr)
  {
    // Nothing under it: the height it came with stays.
    position[1] = keep;
    return false;
  }
  const CollHit& h = *worldcoll_Nearest;
  const float ny = h.polygon.get() != nullptr ? h.polygon->n[1] : 0.0f;
  if (ny > 0.0f)
  {
    // The plane's height under the position: its depth below it is along the normal, so on a
    // slope it rises by depth / n.y (by depth * n.y it would fall short by cos^2, 12 % at 20
    // degrees), within the column's floors.
    position[1] += (-h.penetration - radius) / ny;
    position[1] = std::fmin(position[1], high);
  }
  else
  {
    position[1] += h.polygon.get() != nullptr ? -h.penetration * ny : h.push[1];
    position[1] -= radius;
  }
  return true;
}

// Treats the sphere as having come down from the column's highest vertex and lifts it by the
// smallest push that does not point down. At height 2 with a flat floor at 3 and radius 1 the push
// is 2, and the result is 2 + 2 - 1 = 3, the floor's height. From above the highest vertex the
// motion points up, and floors are rejected.
bool worldcoll_LiftSphere(float* position, float radius)
{
  float low, high;
  if (!Column(position, radius, &low, &high))
    return false;
  worldcoll_NearestPenetration = radius;
  const float d[3] = {0.0f, position[1] - high, 0.0f};
  std::memcpy(s_defaultDisplacement, d, 12);
  s_callback = DefaultDisplacement;
  if (!SweepCells(position, d, radius))
    return false;
  float best = 1e6f;
  for (int i = 0; i < worldcoll_HitCount; ++i)
  {
    const CollHit& h = worldcoll_Hits[i];
    const float push =
        h.polygon.get() != nullptr && !h.crossing ? -h.penetration * h.polygon->n[1] : h.push[1];
    if (push >= 0.0f && push < best)
      best = push;
  }
  if (best < 1e6f)
    position[1] += best;
  position[1] -= radius;
  return true;
}

bool worldcoll_CollideObject(WorldOb* ob, const float* motion, CollSphereSet* spheres,
                             int spheresInWorld, WorldCollDisplacement callback)
{
  NewQuery();
  float centre[3];
  // The cells are chosen with the object's bounding sphere, so the spheres of the set should lie
  // inside it, or polygons they touch may be left out.
  orient_LocalToWorldScaled(centre, ob->localSphere, &ob->orient, ob->scale);
  const float radius = ob->scale * ob->localSphere[3];
  const RigidBody* body = ob->body.get();
  const float* previous = body != nullptr ? body->PrevPosition : ob->orient.pos;
  s_candidateCount = s_savedCount = 0;
  if (!GatherCells(centre, previous, radius))
    return false;
  const float* m = IsZero(motion) ? nullptr : motion;
  for (int c = 0; c < s_cellCount; ++c)
  {
    const uint16_t* index = s_cells[c]->polygons.get();
    for (uint32_t i = 0; i < s_cells[c]->count; ++i)
      if (Candidate(&s_polygons[index[i]], m))
        AddCandidate(&s_polygons[index[i]]);
  }
  s_savedCount = s_candidateCount;
  // The filter has done its work in Candidate. A return before this point leaves it set.
  worldcoll_SetClassFilter(nullptr, 0);
  if (motion != nullptr)
    std::memcpy(s_defaultDisplacement, motion, 12);
  return SphereLoop(ob, spheres, spheresInWorld, callback, nullptr, 1.0f);
}

// Reuses the candidates saved by the last query. They must come from a world query, because no
// object space is passed on here.
bool worldcoll_CollideSpheres(WorldOb* ob, CollSphereSet* spheres, int spheresInWorld,
                              WorldCollDisplacement callback)
{
  return SphereLoop(ob, spheres, spheresInWorld, callback, nullptr, 1.0f);
}

bool worldcoll_CollideWithObject(WorldOb* a, const float* motion, CollSphereSet* spheres,
                                 int spheresInWorld, WorldCollDisplacement callback, WorldOb* b)
{
  const uint8_t* mesh = static_cast<const uint8_t*>(b->mesh.get());
  if (mesh == nullptr)
    return false;
  uint32_t word;
  std::memcpy(&word, mesh + MESH_COLLISION, 4);
  const auto* data = console::ee::HostPtr<MeshCollision>(word);
  if (data == nullptr || data->polygons.get() == nullptr || data->vertices.get() == nullptr ||
      data->polygonCount == 0)
    return false;
  NewQuery();
  s_polygons = data->polygons.get();
  s_vertices = data->vertices.get();
  float world[3], centre[3];
  orient_LocalToWorldScaled(world, a->localSphere, &a->orient, a->scale);
  orient_WorldToLocalScaled(centre, world, &b->orient, 1.0f / b->scale);
  const float radius = a->scale * a->localSphere[3];
  float m[3];
  const float* motionB = nullptr;
  // Only the direction matters for the facing test, so the motion is rotated and not scaled.
  if (!IsZero(motion))
    motionB = mtx3_MulVec(m, b->orient.rot, motion);
  s_candidateCount = s_savedCount = 0;
  for (uint32_t i = 0; i < data->polygonCount; ++i)
  {
    CollPolygon* p = &s_polygons[i];
    Contact k;
    if (Candidate(p, motionB) && Test(*p, centre, radius, false, false, k))
      AddCandidate(p);
  }
  s_savedCount = s_candidateCount;
  worldcoll_SetClassFilter(nullptr, 0);
  if (s_savedCount == 0)
    return false;
  // Hits before this index belong to earlier queries and are already in world space; converting
  // them again would move them.
  const int first = worldcoll_HitCount;
  s_space = &b->orient;
  s_spaceInverseScale = 1.0f / b->scale;
  const bool hit = SphereLoop(a, spheres, spheresInWorld, callback, &b->orient, b->scale);
  s_space = nullptr;
  for (int i = first; i < worldcoll_HitCount; ++i)
  {
    CollHit& h = worldcoll_Hits[i];
    float push[3], local[3];
    if (h.polygon.get() != nullptr && !h.crossing)
      for (int k = 0; k < 3; ++k)
        push[k] = -h.penetration * h.polygon->n[k];
    else
      std::memcpy(push, h.push, 12);
    // The transposed matrix undoes the rotation into b's space.
    mtx3_MulVecTransposed(h.push, b->orient.rot, push);
    std::memcpy(local, h.point, 12);
    orient_LocalToWorldScaled(h.point, local, &b->orient, b->scale);
    // The polygon's normal is in b's space and would mislead a reader in world space. Null tells
    // it to use push, which is filled for all of these hits, and keeps later queries from matching
    // the entry.
    h.polygon = nullptr;
  }
  return hit;
}

// Returns null when every index is in range, otherwise words naming the bad part. Worth running
// before a query, as the tests index the vertices unchecked.
const char* worldcoll_CheckPolygons(const CollPolygon* polygons, uint32_t count,
                                    uint32_t vertexCount)
{
  for (uint32_t i = 0; i < count; ++i)
    for (uint16_t v : polygons[i].v)
      if (v >= vertexCount)
        return "a collision polygon's vertex index";
  return nullptr;
}

// Leaves the hit list alone; worldcoll_ClearHits is for that. Until worldcoll_SetMaxClass is
// called again, only class 0 is tested.
int worldcoll_ModuleReset()
{
  s_polygons = nullptr;
  s_vertices = nullptr;
  worldcoll_SetClassFilter(nullptr, 0);
  s_crossing = s_oneHit = false;
  s_maxClass = 0;
  return 1;
}

int worldcoll_StartUp()
{
  return worldcoll_ModuleReset();
}
