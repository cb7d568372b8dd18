// collquery.cpp -- segment, camera and ground queries and the per-polygon tests.
#include "car/sim/collquery.h"

#include <cmath>
#include <cstdint>

namespace
{
// Answers questions about the collision world: what a segment hits first, what ground lies near a
// point, and where the camera must stop. A query finds the cell under a point, gathers that cell's
// candidate polygons and tests them one by one in the polygon's own frame, where y is the height
// over its plane. The segment query walks on from cell to cell until it hits something, has tested
// the end's cell or finds no next cell. For tube and smooth polygons the flat result is then
// refined from section data. Several pointer arguments are both input and output.
Vec3 Sub(const Vec3& a, const Vec3& b)
{
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}

Vec3 Lerp(const Vec3& a, const Vec3& b, float t)
{
  return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)};
}

Vec3 Cross(const Vec3& a, const Vec3& b)
{
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Views row i in place, which needs Vec3 to be exactly three packed floats; writing through the
// pointer changes the matrix.
Vec3* Row(Matrix33* m, int i)
{
  return reinterpret_cast<Vec3*>(&m->m[3 * i]);
}

void SetRows(Matrix33* m, const Vec3& r0, const Vec3& r1, const Vec3& r2)
{
  *Row(m, 0) = r0;
  *Row(m, 1) = r1;
  *Row(m, 2) = r2;
}

// Against the outline's edges in the order closing edge, origin -> 1, 1 -> 2, ...: false at the
// first edge the point lies outside of, with the offset from the point to that edge's nearest
// point in the plane.
bool InsideOutline(const Vec3* pts, int n, float hx, float hz, float* ox, float* oz)
{
  for (int e = 0; e < n; e++)
  {
    const Vec3 a = e == 0 ? pts[n - 1] : (e == 1 ? Vec3{0, 0, 0} : pts[e - 1]);
    const Vec3 b = e == 0 ? Vec3{0, 0, 0} : pts[e];
    const float ex = b.x - a.x, ez = b.z - a.z;
    // Inside is where this cross product is not negative. For an edge from (0, 0) to (1, 0) the
    // point (0.5, -0.2) gives -0.2 and fails with the offset (0, 0.2). A point on the edge passes,
    // and a zero-length edge rejects nothing.
    if (ex * (hz - a.z) - ez * (hx - a.x) >= 0)
      continue;
    const float len2 = ex * ex + ez * ez;
    const float k = len2 > 0 ? ((hx - a.x) * ex + (hz - a.z) * ez) / len2 : 0.0f;
    float cx = a.x, cz = a.z;
    if (k > 1)
    {
      cx = b.x;
      cz = b.z;
    }
    else if (k >= 0)
    {
      cx = a.x + k * ex;
      cz = a.z + k * ez;
    }
    *ox = cx - hx;
    *oz = cz - hz;
    return false;
  }
  return true;
}

// The outline in local x and z: point 0 is the origin itself.
int Decode(const CollPolygon* poly, Vec3* pts, Matrix33* frame, uint16_t* section, Vec3* origin)
{
  const int n = coll_DecodePolygon(poly, pts, frame, section);
  *origin = pts[0];
  pts[0] = {0, 0, 0};
  return n;
}

int ClassOf(const CollPolygon* p)
{
  return p->flags & COLL_CLASS;
}

void NormalizeRows(Matrix33* m)
{
  for (int i = 0; i < 3; i++)
    math_VecNormalize(Row(m, i));
}

// The cell after the one [x0, x1) x [z0, z1) along cur -> end, with cur moved to the exit; none
// when the exit lies on no face.
CollNode* NextCell(Vec3* cur, const Vec3& end, int x0, int x1, int z0, int z1, int* q)
{
  const Vec3 d = Sub(end, *cur);
  const float cx0 = float(x0), cx1 = float(x1), cz0 = float(z0), cz1 = float(z1);
  int nx = 0, nz = 0;
  bool found = false;
  if (d.x != 0)
  {
    // Cells are half open, so x0 still belongs to this cell and leaving leftwards leads to column
    // x0 - 1, while x1 is already the neighbour's first column.
    const float face = d.x < 0 ? cx0 : cx1;
    const int column = d.x < 0 ? x0 - 1 : x1;
    const float t = (face - cur->x) / d.x;
    const Vec3 exit = {face, cur->y + t * d.y, cur->z + t * d.z};
    found = true;
    // An exit exactly on a z face while z falls belongs to the row below. In a cell covering rows
    // 4 to 8, an exit at z = 8 continues in row 7, where the plain floor would give 8, a row the
    // segment is moving away from.
    if (exit.z == cz0 && d.z < 0)
      nz = z0 - 1;
    else if (exit.z == cz1 && d.z < 0)
      nz = z1 - 1;
    else if (exit.z >= cz0 && exit.z <= cz1)
      nz = coll_CellCoord(exit.z);
    else
      found = false;
    if (found)
    {
      nx = column;
      *cur = exit;
    }
  }
  // Reached when x does not change or the exit through the x face missed the cell's z range.
  if (!found && d.z != 0)
  {
    const float face = d.z < 0 ? cz0 : cz1;
    const int row = d.z < 0 ? z0 - 1 : z1;
    const float t = (face - cur->z) / d.z;
    const Vec3 exit = {cur->x + t * d.x, cur->y + t * d.y, face};
    found = true;
    if (exit.x == cx0 && d.x < 0)
      nx = x0 - 1;
    else if (exit.x == cx1 && d.x < 0)
      nx = x1 - 1;
    else if (exit.x >= cx0 && exit.x <= cx1)
      nx = coll_CellCoord(exit.x);
    else
      found = false;
    if (found)
    {
      nz = row;
      *cur = exit;
    }
  }
  if (!found)
    return nullptr;
  return coll_FindCell(nullptr, static_cast<int16_t>(nx), static_cast<int16_t>(nz), q);
}
} // namespace

int16_t coll_CellCoord(float v)
{
  const float f = std::floor(v);
  // Written as a negated range so that NaN fails it too; converting such values to int32 would be
  // undefined.
  if (!(f > -2147483648.0f && f < 2147483648.0f))
    return 0;
  // The cut wraps instead of clamping: 40000 becomes -25536.
  return static_cast<int16_t>(static_cast<int32_t>(f));
}

// One-sided: the start must be on or above the plane and the end on or below it. The frame and
// section are handed to the decoder before any test, so they mean nothing after a return of 0;
// offset is written just for a point outside the outline with strict off.
int coll_TestPolygonSegment(const CollPolygon* poly, const Vec3* start, const Vec3* end, Vec3* hit,
                            Vec3* offset, Matrix33* frame, float marginSquared, int strict,
                            uint16_t* section)
{
  Vec3 pts[COLL_MAX_POINTS], o;
  const int n = Decode(poly, pts, frame, section, &o);
  Vec3 s, e;
  const Vec3 ds = Sub(*start, o), de = Sub(*end, o);
  math_MatMulVec(&ds, &s, frame);
  if (s.y < 0)
    return 0;
  math_MatMulVec(&de, &e, frame);
  if (e.y > 0)
    return 0;
  const Vec3 d = Sub(e, s);
  Vec3 h = s;
  // With both ends in the plane d.y is 0 and the start itself serves as the hit. Otherwise t is
  // negative, hence the minus signs: from y = 3 to y = -1, t is -0.75 and the hit lies three
  // quarters along.
  if (d.y < 0)
  {
    const float t = s.y / d.y;
    h = {s.x - d.x * t, s.y - d.y * t, s.z - d.z * t};
  }
  int result = 1;
  float ox, oz;
  if (!InsideOutline(pts, n, h.x, h.z, &ox, &oz))
  {
    if (strict > 0)
      return 0;
    *offset = {ox, 0, oz};
    if (!(ox * ox + oz * oz < marginSquared))
      return 0;
    result = -1;
  }
  Vec3 w;
  // The transpose undoes the rotation into the local frame, and adding the origin completes the
  // way back to world space.
  math_MatTMulVec(&h, &w, frame);
  *hit = {w.x + o.x, w.y + o.y, w.z + o.z};
  return result;
}

// ceiling goes in as the greatest height accepted and comes out as the height found, so a caller
// that passes it on narrows the search. floorHeight may be negative to accept points somewhat
// under the plane.
int coll_TestPolygonBelow(const CollPolygon* poly, const Vec3* point, const Vec3* second,
                          Vec3* local, float* ceiling, uint16_t* section, Matrix33* frame,
                          float floorHeight)
{
  Vec3 pts[COLL_MAX_POINTS], o;
  const int n = Decode(poly, pts, frame, section, &o);
  const Vec3 d = Sub(*point, o);
  math_MatMulVec(&d, local, frame);
  if (local->y <= floorHeight || local->y > *ceiling)
    return 0;
  int result = 1;
  float ox, oz;
  if (!InsideOutline(pts, n, local->x, local->z, &ox, &oz))
  {
    // Squared distance: a point up to 0.1 outside the outline still counts, reported as -1.
    if (!(ox * ox + oz * oz < 0.01f))
      return 0;
    result = -1;
  }
  *ceiling = local->y;
  if (second && coll_IsLedgeOrPane(poly))
  {
    Vec3 l2;
    const Vec3 d2 = Sub(*second, o);
    math_MatMulVec(&d2, &l2, frame);
    if (l2.y <= *ceiling || l2.y < -0.050000012f)
      return 0;
  }
  return result;
}

// On a hit, end and frame are overwritten with the contact; on a miss both keep their values. The
// radius is a margin around polygon outlines and does not thicken the segment along the plane's
// normal.
CollPolygon* coll_QuerySegment(const Vec3* start, Vec3* end, Matrix33* frame, float radius,
                               int smooth, int skippedClass)
{
  int q = 0, endQ = 0;
  CollNode* cell = coll_FindCell(nullptr, coll_CellCoord(start->x), coll_CellCoord(start->z), &q);
  if (!cell)
    return nullptr;
  const CollNode* endCell =
      coll_FindCell(nullptr, coll_CellCoord(end->x), coll_CellCoord(end->z), &endQ);
  Vec3 cur = *start;
  const float r2 = radius * radius;
  // A cell is left for a neighbour each round; no segment crosses more cells than the tree has.
  const uint32_t rounds = 4u * g_collHeader->nodeCount + 4u;
  for (uint32_t round = 0; round < rounds; round++)
  {
    int x0, x1, z0, z1;
    coll_CellRect(cell, q, &x0, &x1, &z0, &z1);
    uint16_t candidates[COLL_CELL_MAX];
    const int count = coll_CellCandidates(cell, q, COLL_NO_PREFERRED, candidates);
    CollPolygon* best = nullptr;
    uint16_t bestSection = 0;
    for (int i = 0; i < count; i++)
    {
      CollPolygon* poly = &g_collPolygons[candidates[i]];
      const int cls = ClassOf(poly);
      if (cls == COLL_IGNORED || cls == skippedClass)
        continue;
      Vec3 hit, offset;
      Matrix33 f;
      uint16_t section;
      if (!coll_TestPolygonSegment(poly, &cur, end, &hit, &offset, &f, r2, 0, &section))
        continue;
      // A polygon can reach beyond the cell. A hit outside the cell is left for the cell it lies
      // in, or it could win over a nearer polygon in between. Since an accepted hit becomes the
      // new end, later candidates must cross the shortened segment.
      if (hit.x >= float(x0) && hit.x < float(x1) && hit.z >= float(z0) && hit.z < float(z1))
      {
        *end = hit;
        *frame = f;
        best = poly;
        bestSection = section;
      }
    }
    if (best)
    {
      if (smooth)
      {
        Vec3 scratch;
        if (best->flags & COLL_TUBE)
          coll_TubeSurfaceFrame(bestSection, end, &scratch, frame, 250.0f);
        else if (best->flags & COLL_SMOOTH)
        {
          coll_SmoothSurfaceFrame(bestSection, end, &scratch, frame);
          NormalizeRows(frame);
        }
      }
      return best;
    }
    // The quadrant q is compared as well, because one node holds several cells.
    if (cell == endCell && q == endQ)
      return nullptr;
    cell = NextCell(&cur, *end, x0, x1, z0, z1, &q);
    if (!cell)
      return nullptr;
  }
  return nullptr;
}

// The query runs from the focus to the eye, so the eye itself is moved to the first obstacle and
// then 0.25 back towards the focus. The result is 0 in either case.
int coll_CameraClip(Vec3* eye, const Vec3* focus)
{
  Matrix33 scratch;
  if (coll_QuerySegment(focus, eye, &scratch, 0.5f, 1, 6))
  {
    Vec3 towards = Sub(*focus, *eye);
    math_VecNormalize(&towards);
    *eye = {eye->x + 0.25f * towards.x, eye->y + 0.25f * towards.y, eye->z + 0.25f * towards.z};
  }
  return 0;
}

CollPolygon* coll_FindGround(Vec3* point, Vec3* ground, Matrix33* frame)
{
  // The moves add up, so the places tried are the point itself, then +1 in x, +1 in z and -1 in z
  // from it. The caller's point keeps the shift, so pass a copy if the original is still needed.
  static const Vec3 MOVES[4] = {{0, 0, 0}, {1, 0, 0}, {-1, 0, 1}, {0, 0, -2}};
  for (const Vec3& move : MOVES)
  {
    *point = {point->x + move.x, point->y + move.y, point->z + move.z};
    int q = 0;
    CollNode* cell = coll_FindCell(nullptr, coll_CellCoord(point->x), coll_CellCoord(point->z), &q);
    if (!cell)
      continue;
    uint16_t candidates[COLL_CELL_MAX];
    const int count = coll_CellCandidates(cell, q, COLL_NO_PREFERRED, candidates);
    float best = 250.0f, bestH = 250.0f;
    CollPolygon* found = nullptr;
    uint16_t bestSection = 0;
    for (int i = 0; i < count; i++)
    {
      CollPolygon* poly = &g_collPolygons[candidates[i]];
      if (!coll_CarriesWheels(poly))
        continue;
      float h = best;
      Vec3 local;
      Matrix33 f;
      uint16_t section;
      // Heights down to -20 are accepted and compared by size, so the nearest plane wins from
      // either side: after one at 3, a plane at height -2 replaces it. The sign survives in bestH.
      if (coll_TestPolygonBelow(poly, point, nullptr, &local, &h, &section, &f, -20.0f) &&
          std::fabs(h) < best)
      {
        best = std::fabs(h);
        bestH = h;
        found = poly;
        bestSection = section;
        *ground = local;
        *frame = f;
      }
    }
    if (!found)
      continue;
    float height = bestH;
    if (found->flags & COLL_TUBE)
    {
      coll_TubeSurfaceFrame(bestSection, point, ground, frame, 250.0f);
      if (ground->y < -5.0f)
        continue;
      height = ground->y;
    }
    else if (found->flags & COLL_SMOOTH)
    {
      // ground is scratch space here; the height stays the one measured to the flat polygon.
      coll_SmoothSurfaceFrame(bestSection, point, ground, frame);
      NormalizeRows(frame);
    }
    const Vec3 up = *Row(frame, 1);
    *ground = {point->x - height * up.x, point->y - height * up.y, point->z - height * up.z};
    return found;
  }
  return nullptr;
}

// Blends this section with the next, wrapping from the last to the first. The blended rows are not
// unit length, which is why callers in this file normalize the frame afterwards.
void coll_SmoothSurfaceFrame(int section, const Vec3* point, Vec3* out, Matrix33* frame)
{
  const CollSection& s = g_collSections[section];
  const CollSection& n = g_collSections[(section + 1) % g_collHeader->sectionCount];
  Vec3 l;
  const Vec3 d = Sub(*point, s.origin);
  math_MatMulVec(&d, &l, &s.frame);
  const float x = l.x, z = l.z;
  // The start and end lines may be slanted, so the length depends on x. With length 20, startSlope
  // 0 and endSlope 0.1, x = 10 gives 21, and z = 10.5 is then u = 0.5.
  const float len = s.length + x * (s.endSlope - s.startSlope);
  const float u = (z - x * s.startSlope) / len;
  const float v = x <= 0 ? 0.5f - 0.5f * x / (s.leftEdge[0] + z * s.leftEdge[1])
                         : 0.5f + 0.5f * x / (s.rightEdge[0] + z * s.rightEdge[1]);
  const Vec3 a = Lerp(s.forwardLeft, s.forwardRight, v);
  const Vec3 b = Lerp(n.forwardLeft, n.forwardRight, v);
  const Vec3 c = Lerp(a, b, u);
  const Vec3 r = Lerp(s.lateral, n.lateral, u);
  const Vec3 up = Cross(c, r);
  SetRows(frame, r, up, c);
  const float ws = (v - 0.5f) * s.width, wn = (v - 0.5f) * n.width;
  const Vec3 q0 = {s.origin.x + s.lateral.x * ws, s.origin.y + s.lateral.y * ws,
                   s.origin.z + s.lateral.z * ws};
  const Vec3 q1 = {n.origin.x + n.lateral.x * wn, n.origin.y + n.lateral.y * wn,
                   n.origin.z + n.lateral.z * wn};
  Vec3 q = Lerp(q0, q1, u);
  const float h0 = s.tangent[0] + v * (s.tangent[1] - s.tangent[0]);
  const float h1 = -(n.tangent[0] + v * (n.tangent[1] - n.tangent[0]));
  // A cubic that is 0 at u = 0 and u = 1 with slopes h0 and h1 there. For h0 = 0.1, h1 = -0.1 and
  // len = 20 the middle is displaced by 0.5.
  const float bulge = (u * h0 + u * u * u * (h0 + h1) - u * u * (h1 + 2 * h0)) * len;
  q = {q.x - bulge * up.x, q.y - bulge * up.y, q.z - bulge * up.z};
  const Vec3 off = Sub(*point, q);
  math_MatMulVec(&off, out, frame);
}

// The cross section is flat for w to each side of the middle and round beyond, with radius a. Here
// endSlope acts as the distance along z, startSlope as a sideways shift and length as w. Of out, y
// alone is written.
void coll_TubeSurfaceFrame(int section, const Vec3* point, Vec3* out, Matrix33* frame,
                           float threshold)
{
  const CollSection& s = g_collSections[section];
  const CollSection& n = g_collSections[(section + 1) % g_collHeader->sectionCount];
  *frame = s.frame;
  Vec3 l;
  const Vec3 d = Sub(*point, s.origin);
  math_MatMulVec(&d, &l, &s.frame);
  const float t = std::fmin(std::fmax(l.z, 0.0f), s.endSlope) / s.endSlope;
  const float w = s.length + t * (n.length - s.length);
  const float a = s.width + t * (n.width - s.width) - w - 2.5f;
  float x = l.x + s.startSlope, y = l.y;
  if (frame->at(1, 1) < 0)
  {
    math_MatRotateRowsZ(frame, 0.0f, -1.0f);
    x = -x;
    y = a - y + 5.0f;
  }
  else
    y -= a;
  if (x >= -w && x <= w)
  {
    if (y <= 0)
      out->y = a + y;
    else
    {
      out->y = a - y;
      math_MatRotateRowsZ(frame, 0.0f, -1.0f);
    }
    return;
  }
  x = x < -w ? x + w : x - w;
  const float dist = std::sqrt(x * x + y * y);
  out->y = a - dist;
  // On the axis itself no wall direction exists: the frame stays as it is.
  if (dist < 0.01f || !(a - dist < threshold))
    return;
  // The frame is tilted onto the tube's axis, rolled about it and tilted back onto the wall.
  // Without a roll the two tilts cancel, leaving the section's own frame.
  const float rise = (n.width - n.length) - (s.width - s.length);
  float widen = n.length - s.length;
  const float p = std::sqrt(s.endSlope * s.endSlope + rise * rise);
  if (std::fabs(rise) > 1.0f)
    math_MatRotateRowsX(frame, -rise / p, s.endSlope / p);
  math_MatRotateRowsZ(frame, -x / dist, -y / dist);
  if (std::fabs(widen) > 1.0f)
  {
    widen = widen * std::fabs(x) / dist;
    const float qq = std::sqrt(s.endSlope * s.endSlope + widen * widen);
    math_MatRotateRowsX(frame, -widen / qq, s.endSlope / qq);
  }
  if (std::fabs(rise) > 1.0f)
    math_MatRotateRowsX(frame, rise / p, s.endSlope / p);
}
