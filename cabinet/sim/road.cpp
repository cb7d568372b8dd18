// road.cpp -- the road data's preparation and the ground search of every car step.
#include "cabinet/sim/road.h"

#include "cabinet/libc/cab_math.h"

namespace sim
{
namespace
{
// Depths are in 1/40 ft along the polygon's own third axis: positive with the point past the
// surface, negative with it still above.
constexpr int32_t DEPTH_REACH = 120;    // 3 ft: a polygon further above the point is not it
constexpr int32_t DEPTH_START = -10000; // the choice's start
constexpr int32_t CORNER_REACH = -9;    // a corner at most 9/40 ft above its surface
constexpr float CURVE_MIN = 0.001f;     // below it the curved contact's divisions go flat

// Holds pointers into the file's bytes, not copies of the tables.
Road s_road{};

int32_t Read32(const uint8_t* p)
{
  // Put together byte by byte, low byte first, and unsigned so that the top byte's shift cannot
  // overflow a signed integer.
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                 uint32_t(p[3]) << 24);
}

uint16_t Read16(const uint8_t* p)
{
  return uint16_t(p[0] | p[1] << 8);
}

// Float to integer toward zero; the file's values may put it beyond the integers.
int32_t Trunc(float x)
{
  // Converting a float outside the integer's range is undefined, so the ends are cut off first.
  // The negated test also catches a NaN, which becomes 0.
  if (!(x > -2147483648.0f))
    return x != x ? 0 : INT32_MIN;
  if (x >= 2147483648.0f)
    return INT32_MAX;
  return int32_t(x);
}

int32_t Sub(int32_t a, int32_t b)
{
  // Wraps instead of overflowing, which signed subtraction may not do.
  return int32_t(uint32_t(a) - uint32_t(b));
}

bool Outside(const RoadNode& n, const int32_t p[3])
{
  // A point on the box's edge counts as inside.
  return p[0] < n.xmin || p[0] > n.xmax || p[1] < n.ymin || p[1] > n.ymax;
}

int Quadrant(const RoadNode& n, const int32_t p[3])
{
  // The child's number: 1 is added in the upper half of y, 2 in the lower half of x. In a box of 0
  // to 100 both ways, the point (30, 70) gives 1 + 2 = 3. A point on a middle line belongs to the
  // upper half. road_find_cell and road_choose must both use this numbering.
  const int32_t my = int32_t(uint32_t(n.ymin) + uint32_t(n.ymax)) >> 1;
  const int32_t mx = int32_t(uint32_t(n.xmin) + uint32_t(n.xmax)) >> 1;
  return (p[1] >= my ? 1 : 0) + (p[0] < mx ? 2 : 0);
}

// The point in the polygon's frame, 1/40 ft: x and y along the surface, z the depth.
void PolyCoords(const Road& road, const RoadPoly& poly, const int32_t p[3], int32_t l[3])
{
  // The list entry at poly.vlist is the corner count, so the first corner, the frame's origin, is
  // one further on.
  const RoadVertex& o = road.verts[road.vlist[poly.vlist + 1]];
  const float d[3] = {float(Sub(p[0], o.x)), float(Sub(p[1], o.y)), float(Sub(p[2], o.z))};
  for (int j = 0; j < 3; j++)
  {
    // The frame's columns are the surface's axes, with 16384 for 1, so this is the transposed
    // product, from world to surface.
    const float sum = d[0] * float(poly.frame[0][j]) + d[1] * float(poly.frame[1][j]) +
                      d[2] * float(poly.frame[2][j]);
    l[j] = Trunc(sum * (1.0f / 16384.0f));
  }
}

bool Inside(const Road& road, const RoadPoly& poly, const int32_t l[3])
{
  // Only the first corner is a world position. The others' x and y are compared directly with the
  // point's surface coordinates, as offsets from the first corner, which is why the walk starts at
  // (0, 0) and the last edge returns there.
  const uint16_t* list = road.vlist + poly.vlist;
  const int n = list[0];
  const float lx = float(l[0]), ly = float(l[1]);
  float ax = 0, ay = 0;
  for (int i = 1; i <= n; i++)
  {
    float bx = 0, by = 0;
    if (i < n)
    {
      const RoadVertex& b = road.verts[list[1 + i]];
      bx = float(b.x);
      by = float(b.y);
    }
    // The sign tells the side of the edge. For the edge (0, 0) to (40, 0) the point (10, 5) gives
    // 10 * 0 - 5 * 40 = -200 and is outside; zero, on the edge itself, is inside. The test relies
    // on convex polygons wound in this one direction.
    if ((lx - ax) * (by - ay) - (ly - ay) * (bx - ax) < 0)
      return false;
    ax = bx;
    ay = by;
  }
  return true;
}

void Identity(float m[3][3])
{
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++)
      m[i][j] = i == j ? 1.0f : 0.0f;
}

// The same change of frame as PolyCoords, but in feet and unrounded: the integer version picks the
// polygon, this one measures the contact.
void FlatContact(const Road& road, const RoadPoly& poly, const float P[3], float offset[3],
                 float frame[3][3])
{
  const RoadVertex& o = road.verts[road.vlist[poly.vlist + 1]];
  const float d[3] = {P[0] - float(o.x) / 40.0f, P[1] - float(o.y) / 40.0f,
                      P[2] - float(o.z) / 40.0f};
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++)
      frame[i][j] = float(poly.frame[i][j]) / 16384.0f;
  for (int j = 0; j < 3; j++)
    offset[j] = d[0] * frame[0][j] + d[1] * frame[1][j] + d[2] * frame[2][j];
}

float Lerp(float a, float b, float s)
{
  return (1.0f - s) * a + s * b;
}

// The smooth surface across a section and the next; false where its divisions would fail.
bool CurvedContact(const Road& road, const RoadPoly& poly, const float P[3], float offset[3],
                   float frame[3][3])
{
  const uint16_t* list = road.vlist + poly.vlist;
  // A curved polygon's list has one more entry after its corners, its section. road_prepare checks
  // that entry for curved polygons only, so this must not be called for others.
  const int a_index = list[list[0] + 1];
  const RoadSection& A = road.sections[a_index];
  // The last section is joined to the one where the path loops.
  const RoadSection& B =
      road.sections[a_index + 1 < road.section_count ? a_index + 1 : road.path_loop];
  const float d[3] = {P[0] - A.origin[0], P[1] - A.origin[1], P[2] - A.origin[2]};
  float l[3];
  for (int j = 0; j < 3; j++)
    l[j] = d[0] * A.frame[0][j] + d[1] * A.frame[1][j] + d[2] * A.frame[2][j];
  // The section's length at the point's distance from the centre line, since its ends may be
  // slanted. With a length of 40, an end slope of 0.1, a start slope of 0 and l[1] = 10 it is 41.
  const float L = A.length + (A.end_slope - A.start_slope) * l[1];
  const float edge =
      l[1] <= 0 ? A.neg_edge + A.neg_edge_d * l[0] : A.pos_edge + A.pos_edge_d * l[0];
  // Leaves before anything is written to offset or frame, so the caller can fill both from the
  // flat polygon.
  if (libc::fabsf(L) < CURVE_MIN || libc::fabsf(edge) < CURVE_MIN)
    return false;
  const float t = (l[0] - A.start_slope * l[1]) / L;
  // Across the road u is 0.5 on the centre line, 0 at the negative edge and 1 at the positive one.
  // With a negative edge of -20, l[1] = -10 gives 0.5 - 0.5 * 0.5 = 0.25.
  const float u = l[1] <= 0 ? 0.5f - 0.5f * l[1] / edge : 0.5f + 0.5f * l[1] / edge;
  float X[3], Y[3], Z[3], R[3];
  for (int i = 0; i < 3; i++)
  {
    X[i] = Lerp(Lerp(A.dir_neg[i], A.dir_pos[i], u), Lerp(B.dir_neg[i], B.dir_pos[i], u), t);
    Y[i] = Lerp(A.lateral[i], B.lateral[i], t);
  }
  Z[0] = X[1] * Y[2] - X[2] * Y[1];
  Z[1] = X[2] * Y[0] - X[0] * Y[2];
  Z[2] = X[0] * Y[1] - X[1] * Y[0];
  const float sa = Lerp(A.slope_neg, A.slope_pos, u), sb = Lerp(B.slope_neg, B.slope_pos, u);
  // A cubic that is zero at t = 0 and t = 1, so the surface meets both sections' own cross lines.
  // With L = 40, sa = 0.1 and sb = 0, halfway along it gives 40 * (0.0125 - 0.05 + 0.05) = 0.5.
  const float rise = L * (t * t * t * (sa - sb) - t * t * (2 * sa - sb) + t * sa);
  for (int i = 0; i < 3; i++)
  {
    R[i] = Lerp(A.origin[i] + (u - 0.5f) * A.width * A.lateral[i],
                B.origin[i] + (u - 0.5f) * B.width * B.lateral[i], t);
    R[i] += rise * Z[i];
  }
  // The offset is measured from the surface point R, so along X and Y it is what remains of the
  // distance, not a position within the polygon.
  const float q[3] = {P[0] - R[0], P[1] - R[1], P[2] - R[2]};
  offset[0] = q[0] * X[0] + q[1] * X[1] + q[2] * X[2];
  offset[1] = q[0] * Y[0] + q[1] * Y[1] + q[2] * Y[2];
  offset[2] = q[0] * Z[0] + q[1] * Z[1] + q[2] * Z[2];
  for (int i = 0; i < 3; i++)
  {
    frame[i][0] = X[i];
    frame[i][1] = Y[i];
    frame[i][2] = Z[i];
  }
  return true;
}

void ToInt(const float P[3], int32_t p[3])
{
  for (int i = 0; i < 3; i++)
    p[i] = Trunc(P[i] * 40.0f);
}

// The force on one body corner touching a surface, left in the car's frame. Each early return
// leaves the zero that road_ground stored.
void CornerContact(const Road& road, GroundCar& car, int w)
{
  float* force = car.corner_force[w];
  int32_t q[3];
  ToInt(car.corner[w], q);
  // The search starts from the cell of the wheel with the same number, which WheelSearch has just
  // updated; the corner's own cell is not kept.
  const int32_t node = road_find_cell(road, q, car.wheel[w].node);
  int32_t depth = 0;
  const int32_t winner = node < 0 ? -1 : road_choose(road, node, q, &depth);
  if (winner < 0 || depth < CORNER_REACH)
    return;
  const RoadPoly& poly = road.polys[winner];
  float d[3], F[3][3];
  FlatContact(road, poly, car.corner[w], d, F);
  if (!(d[2] > -0.25f))
    return;
  // The corner's velocity in world, then in the surface frame.
  const float* off = car.corner_off[w];
  const float* av = car.angular;
  // The corner's speed in the car's frame: the turning rate crossed with its offset, plus the
  // car's own velocity.
  const float vb[3] = {av[1] * off[2] - av[2] * off[1] + car.velocity[0],
                       av[2] * off[0] - av[0] * off[2] + car.velocity[1],
                       av[0] * off[1] - av[1] * off[0] + car.velocity[2]};
  float V[3], v[3];
  for (int i = 0; i < 3; i++)
    V[i] = car.orient[i][0] * vb[0] + car.orient[i][1] * vb[1] + car.orient[i][2] * vb[2];
  for (int j = 0; j < 3; j++)
    v[j] = V[0] * F[0][j] + V[1] * F[1][j] + V[2] * F[2][j];
  // Negative, so that it opposes the slide, and larger with depth: 0.25 ft deep it is -0.5 * 1.5,
  // or -0.75 of the weight.
  const float f = -(d[2] + 0.25f) * 1.5f * car.weight;
  float s = libc::sqrtf(v[0] * v[0] + v[1] * v[1]);
  // Avoids dividing by zero; a corner that does not slide still gets no friction, since v is zero
  // too.
  if (s < 0.0001f)
    s = 0.0001f;
  float n;
  if ((poly.flags & POLY_SURFACE) == SURF_WALL)
  {
    // A negative n pushes out of the surface. Deeper than 0.25 ft, the force is sized to change
    // the speed into the wall by -0.5 * (v + 1) in one step, so 3 becomes 1. Shallower, it is a
    // spring with a damper.
    n = d[2] > 0.25f ? -0.5f * (v[2] + 1.0f) * car.mass / car.dt
                     : -16000.0f * (d[2] + 0.25f) - 2000.0f * v[2];
    // A wall never pulls a corner in.
    if (n > 0)
      n = 0;
  }
  else
    n = d[2] < 0 ? -0.25f * car.weight : (-4.0f * d[2] - v[2]) * 0.25f * car.mass / car.dt;
  if (n < -1000000.0f)
    n = -1000000.0f;
  if (n > 1000000.0f)
    n = 1000000.0f;
  const float fs[3] = {f * v[0] / s, f * v[1] / s, n};
  float fw[3];
  for (int i = 0; i < 3; i++)
    fw[i] = F[i][0] * fs[0] + F[i][1] * fs[1] + F[i][2] * fs[2];
  for (int j = 0; j < 3; j++)
    force[j] = fw[0] * car.orient[0][j] + fw[1] * car.orient[1][j] + fw[2] * car.orient[2][j];
}

void WheelSearch(const Road& road, GroundCar& car, int w)
{
  WheelContact& c = car.wheel[w];
  const float* P = car.contact[w];
  int32_t p[3];
  ToInt(P, p);
  // The wheel's cell is kept between steps as the start of the next search, which is short while
  // the car stays near it.
  const int32_t node = road_find_cell(road, p, c.node);
  if (node >= 0)
    c.node = node;
  int32_t depth = 0;
  const int32_t winner = node < 0 ? -1 : road_choose(road, node, p, &depth);
  const RoadPoly* poly = winner < 0 ? nullptr : &road.polys[winner];
  bool placed = false;
  // A wall chosen under a wheel is not ground to stand on; the wheel is then treated as over
  // nothing, and only CornerContact answers to walls.
  if (poly && (poly->flags & POLY_SURFACE) != SURF_WALL)
  {
    if (!(poly->flags & POLY_CURVED) || !CurvedContact(road, *poly, P, c.offset, c.ground))
      FlatContact(road, *poly, P, c.offset, c.ground);
    c.surface = poly->flags & POLY_SURFACE;
    c.code = (poly->flags & POLY_CODE) >> 4;
    c.boost = (poly->flags & POLY_BOOST) >> 8;
    c.road_a = poly->code_a;
    c.road_b = poly->code_b;
    placed = true;
  }
  if (!placed)
  {
    // Nothing below: a level floor at a height of 200 takes the road's place. Code 1 is what
    // stuck_check reads as off the road.
    c.surface = SURF_LOOSE;
    c.code = 1;
    c.boost = 0;
    c.road_a = c.road_b = 0;
    Identity(c.ground);
    c.offset[0] = P[0];
    c.offset[1] = P[1];
    c.offset[2] = P[2] - 200.0f;
  }
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++)
      c.ground16[i][j] = int16_t(Trunc(c.ground[i][j] * 16384.0f));
  // The contact point was placed with the last compression already taken off, so that is added
  // back. With 0.5 carried and a depth of 0.1 the spring is now at 0.6; with a depth of -0.7 it is
  // at -0.2, the wheel is in the air and 0 is carried on.
  const float comp = c.carried + c.offset[2];
  float stored = comp < -3.0f ? -3.0f : comp > 3.0f ? 3.0f : comp;
  c.compression = stored;
  c.carried = stored > 0 ? stored : 0;
  // Must follow the surface's choice above, which it overrides.
  if (stored < 0)
    c.surface = c.code = SURF_NO_CONTACT;
  // Taken from the unclamped value, and before neg_c is replaced. It is negative while the spring
  // is being pressed: from 0.5 to 0.6 in 0.01 s gives -10.
  float rate = (-comp - c.neg_c) * car.inv_dt;
  c.rate = rate < -40.0f ? -40.0f : rate > 40.0f ? 40.0f : rate;
  c.neg_c = -comp;
}

// The bytes of a table from `offset`, or false past the file's end.
bool Table(uint64_t& offset, int32_t count, uint64_t size, uint64_t file)
{
  // In 64 bits, so that a huge count cannot wrap round to an offset that seems to fit.
  offset += uint64_t(count) * size;
  return offset <= file;
}
} // namespace

// Checks the indices in the file once, so that the ground search can follow them unchecked every
// step. The tables are used in place: the data must outlive the road and each copy of it.
bool road_prepare(Road& road, const void* data, size_t size, const char** why)
{
  // Cleared first, so a failure leaves a road with no nodes, for which road_find_cell returns -1.
  road = Road{};
  const char* fault = nullptr;
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  int32_t counts[5] = {};
  // The tables are read as structures straight from the data, hence the 4-byte alignment.
  if (size < ROAD_HEADER || (reinterpret_cast<uintptr_t>(data) & 3) != 0)
    fault = "roaddat.rom: shorter than its header";
  else
    for (int i = 0; i < 5; i++)
      if ((counts[i] = Read32(bytes + 4 + 4 * i)) < 0)
        fault = "roaddat.rom: a negative count";
  Road r{};
  uint64_t off = ROAD_HEADER;
  if (!fault)
  {
    r.node_count = counts[0];
    r.poly_count = counts[1];
    r.vert_count = counts[2];
    r.section_count = counts[3];
    r.plist_count = counts[4];
    r.path_start = Read16(bytes + 58);
    r.path_end = Read16(bytes + 60);
    r.path_loop = Read16(bytes + 62);
    r.nodes = reinterpret_cast<const RoadNode*>(bytes + off);
    bool fits = Table(off, r.node_count, sizeof(RoadNode), size);
    r.polys = reinterpret_cast<const RoadPoly*>(bytes + off);
    fits = fits && Table(off, r.poly_count, sizeof(RoadPoly), size);
    r.verts = reinterpret_cast<const RoadVertex*>(bytes + off);
    fits = fits && Table(off, r.vert_count, sizeof(RoadVertex), size);
    r.sections = reinterpret_cast<const RoadSection*>(bytes + off);
    fits = fits && Table(off, r.section_count, sizeof(RoadSection), size);
    r.plist = reinterpret_cast<const uint16_t*>(bytes + off);
    fits = fits && Table(off, r.plist_count, 2, size);
    if (!fits)
      fault = "roaddat.rom: the header's counts pass the file's end";
    else if (r.node_count < 1)
      fault = "roaddat.rom: no tree";
    else
    {
      r.vlist = reinterpret_cast<const uint16_t*>(bytes + off);
      // The vertex lists have no count in the header; they take what is left of the file, in
      // 16-bit entries.
      r.vlist_count = int32_t((size - off) / 2);
    }
  }
  if (!fault && r.section_count > 0 &&
      (r.path_start >= r.section_count || r.path_end >= r.section_count ||
       r.path_loop >= r.section_count))
    fault = "roaddat.rom: a path index past the sections";
  for (int32_t i = 0; !fault && i < r.node_count; i++)
  {
    const RoadNode& n = r.nodes[i];
    if (n.parent < -1 || n.parent >= r.node_count)
      fault = "roaddat.rom: a node's parent past the nodes";
    for (int q = 0; !fault && q < 4; q++)
    {
      // A positive child is a node, 0 an empty leaf, and a negative one a leaf whose polygon list
      // starts at entry -c with its length.
      const int32_t c = n.child[q];
      if (c > 0 && c >= r.node_count)
        fault = "roaddat.rom: a child past the nodes";
      else if (c < 0)
      {
        // The order matters: INT32_MIN has no negation, and the list's length may be read only
        // once its place is known to be in the table. A list at 10 with 3 polygons ends at entry
        // 13, so the table needs 14.
        if (c == INT32_MIN || -c >= r.plist_count || -c + r.plist[-c] >= r.plist_count)
          fault = "roaddat.rom: a polygon list past its table";
        else
          for (int k = 1; !fault && k <= r.plist[-c]; k++)
            if (r.plist[-c + k] >= r.poly_count)
              fault = "roaddat.rom: a polygon index past the polygons";
      }
    }
  }
  for (int32_t i = 0; !fault && i < r.poly_count; i++)
  {
    const RoadPoly& p = r.polys[i];
    const int32_t e = p.vlist;
    const bool curved = p.flags & POLY_CURVED;
    // At least a triangle, with one more entry for a curved polygon's section. The sum is in 64
    // bits so that a large start cannot overflow.
    if (e < 0 || e >= r.vlist_count || r.vlist[e] < 3 ||
        int64_t(e) + r.vlist[e] + (curved ? 1 : 0) >= r.vlist_count)
      fault = "roaddat.rom: a polygon's corners past the vertex lists";
    else
    {
      for (int k = 1; !fault && k <= r.vlist[e]; k++)
        if (r.vlist[e + k] >= r.vert_count)
          fault = "roaddat.rom: a corner past the vertices";
      if (!fault && curved && r.vlist[e + r.vlist[e] + 1] >= r.section_count)
        fault = "roaddat.rom: a curved polygon's section past the sections";
    }
  }
  if (fault)
  {
    if (why)
      *why = fault;
    return false;
  }
  road = r;
  return true;
}

const Road& road_current()
{
  return s_road;
}

void road_use(const Road& road)
{
  s_road = road;
}

int32_t road_find_cell(const Road& road, const int32_t p[3], int32_t node)
{
  if (road.node_count <= 0)
    return -1;
  // An unusable starting node only costs a search from the root.
  if (node < 0 || node >= road.node_count)
    node = 0;
  // Climbs until the box holds the point or the root is reached. Both walks are limited to the
  // node count because road_prepare checks the links' ranges but not that they form a tree; a loop
  // in them would otherwise never end.
  for (int32_t steps = 0; steps < road.node_count; steps++)
  {
    const RoadNode& n = road.nodes[node];
    if (!Outside(n, p) || n.parent < 0)
      break;
    node = n.parent;
  }
  for (int32_t steps = 0; steps < road.node_count; steps++)
  {
    const int32_t child = road.nodes[node].child[Quadrant(road.nodes[node], p)];
    if (child <= 0)
      break;
    node = child;
  }
  // This is the node above the leaf, not the leaf: road_choose picks the quadrant again to find
  // the polygon list.
  return node;
}

int32_t road_choose(const Road& road, int32_t node, const int32_t p[3], int32_t* depth)
{
  const RoadNode& n = road.nodes[node];
  const int32_t child = n.child[Quadrant(n, p)];
  if (child >= 0)
    return -1; // an empty leaf, or a walk cut short at the node count
  // The child is negative here, so this moves forward into the table.
  const uint16_t* list = road.plist - child;
  int32_t best = DEPTH_START, winner = -1;
  for (int k = 1; k <= list[0]; k++)
  {
    const RoadPoly& poly = road.polys[list[k]];
    int32_t l[3];
    PolyCoords(road, poly, p, l);
    // The greatest depth below 3 ft wins, that is the highest surface not too far over the point.
    // Of a bridge at 800, a road at 4 and a lower road at -400, the road at 4 is taken. The
    // costlier corner test comes last, and of equal depths the first listed stays.
    if (l[2] < DEPTH_REACH && l[2] > best && Inside(road, poly, l))
    {
      best = l[2];
      winner = list[k];
    }
  }
  *depth = best;
  return winner;
}

void road_ground(const Road& road, GroundCar& car)
{
  for (int w = 0; w < 4; w++)
    for (int i = 0; i < 3; i++)
      car.corner_force[w][i] = 0;
  // Collision forces set before this call are lost.
  for (int i = 0; i < 3; i++)
    car.collision_force[i] = 0;
  for (int w = 0; w < 4; w++)
  {
    // The wheel goes first, as the corner's search starts from the cell it finds.
    WheelSearch(road, car, w);
    CornerContact(road, car, w);
  }
}

int32_t road_nearest_section(const Road& road, const float pos[3], int32_t first, int32_t last)
{
  if (first < 0)
    first = 0;
  if (last >= road.section_count)
    last = road.section_count - 1;
  int32_t nearest = -1;
  float best = 0;
  for (int32_t i = first; i <= last; i++)
  {
    // Height is ignored, so where the road crosses over itself the nearest section may be on the
    // other level. An empty range gives -1, and of equal distances the first is kept.
    const float dx = pos[0] - road.sections[i].origin[0], dy = pos[1] - road.sections[i].origin[1];
    const float d2 = dx * dx + dy * dy;
    if (nearest < 0 || d2 < best)
      best = d2, nearest = i;
  }
  return nearest;
}

namespace
{
constexpr CornerModel s_models[8] = {
    {5.75f, 6.5f, 3.0f, 2.0f},  {6.75f, 7.0f, 3.0f, 2.0f}, {6.5f, 6.5f, 3.0f, 2.0f},
    {6.25f, 5.75f, 3.0f, 2.0f}, {6.25f, 6.0f, 3.0f, 2.0f}, {6.25f, 6.75f, 3.0f, 2.0f},
    {5.75f, 6.0f, 3.0f, 2.0f},  {6.25f, 5.5f, 3.0f, 2.0f},
};
} // namespace

const CornerModel& corner_model(int model)
{
  // Any number is brought into the table: 9 gives entry 1.
  return s_models[model & 7];
}

void corner_offsets(int model, float out[4][3])
{
  const CornerModel& m = corner_model(model);
  // Front before rear, and positive y before negative; CornerContact pairs each corner with the
  // wheel of the same number.
  const float corners[4][3] = {{m.front, m.half_width, -m.height},
                               {m.front, -m.half_width, -m.height},
                               {-m.rear, m.half_width, -m.height},
                               {-m.rear, -m.half_width, -m.height}};
  for (int c = 0; c < 4; c++)
    for (int i = 0; i < 3; i++)
      out[c][i] = corners[c][i];
}

float bounding_radius(int model)
{
  const CornerModel& m = corner_model(model);
  // The radius about the car's origin that reaches the furthest corner, so the longer end counts.
  // With 5 in front, 6 behind, a half width of 3 and a height of 2 it is the root of 49, or 7.
  const float longest = m.front > m.rear ? m.front : m.rear;
  return libc::sqrtf(longest * longest + m.half_width * m.half_width + m.height * m.height);
}
} // namespace sim
