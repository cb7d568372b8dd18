// coll_builder.cpp -- generated collision files.
#include "tools/mkcartrack/coll_builder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "car/sim/colldata.h"
#include "tools/mkcartrack/features.h"

namespace cartrack
{
namespace
{
constexpr int SPLIT_ABOVE = 12; // a cell listing more is split while it is 16 or wider
constexpr int MIN_CELL = 16;

P3 Sub(const P3& a, const P3& b)
{
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

float Dot(const P3& a, const P3& b)
{
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

P3 Cross(const P3& a, const P3& b)
{
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

P3 Unit(const P3& a)
{
  const float l = std::sqrt(Dot(a, a));
  return {a[0] / l, a[1] / l, a[2] / l};
}

int16_t Fixed14(float v)
{
  return static_cast<int16_t>(std::clamp(std::lround(v * 16384.0f), -32768L, 32767L));
}

// 5 fractional bits, rounded to nearest.
CollPoint Point(float x, float y, float z)
{
  int32_t v[3];
  const float c[3] = {x, y, z};
  for (int k = 0; k < 3; k++)
    v[k] = static_cast<int32_t>(std::lround(32.0f * c[k]));
  CollPoint p;
  p.x = static_cast<int16_t>(v[0] >> 5);
  p.y = static_cast<int16_t>(v[1] >> 5);
  p.z = static_cast<int16_t>(v[2] >> 5);
  p.fractions = static_cast<uint16_t>((v[0] & 31) << 10 | (v[1] & 31) << 5 | (v[2] & 31));
  return p;
}

// Quadrant q of a node as the reader splits it: bit 0 the right half, bit 1 the lower z half.
void CellRect(const CollNode& n, int q, int* x0, int* x1, int* z0, int* z1)
{
  const int midX = (n.xmin + n.xmax) / 2, midZ = (n.zmin + n.zmax) / 2;
  *x0 = q & 1 ? midX : n.xmin;
  *x1 = q & 1 ? n.xmax : midX;
  *z0 = q & 2 ? n.zmin : midZ;
  *z1 = q & 2 ? midZ : n.zmax;
}

// The rows x, y, z of a polygon's frame and its outline in local x and z, wound so that the
// inside test holds for its interior.
struct Framed
{
  P3 rows[3];
  std::vector<P3> points; // world
};

Framed Frame(const CollPoly& poly)
{
  Framed f;
  f.points = poly.points;
  for (int pass = 0; pass < 2; pass++)
  {
    const P3 x = Unit(Sub(f.points[1], f.points[0]));
    const P3 n = Unit(poly.normal);
    const float along = Dot(n, x);
    const P3 y = Unit({n[0] - along * x[0], n[1] - along * x[1], n[2] - along * x[2]});
    f.rows[0] = x;
    f.rows[1] = y;
    f.rows[2] = Cross(x, y);
    float area = 0;
    for (size_t i = 0; i < f.points.size(); i++)
    {
      const P3 a = Sub(f.points[i], f.points[0]);
      const P3 b = Sub(f.points[(i + 1) % f.points.size()], f.points[0]);
      area += Dot(a, f.rows[0]) * Dot(b, f.rows[2]) - Dot(b, f.rows[0]) * Dot(a, f.rows[2]);
    }
    if (area >= 0)
      break;
    std::reverse(f.points.begin() + 1, f.points.end());
  }
  return f;
}

// Whether four corners lie in one plane (within a hundredth of a foot).
bool Planar(const P3& a, const P3& b, const P3& c, const P3& d)
{
  const P3 n = Unit(Cross(Sub(b, a), Sub(c, a)));
  return std::fabs(Dot(n, Sub(d, a))) < 0.01f;
}

struct Box
{
  float x0, x1, z0, z1;
};

Box Bounds(const CollPoly& poly)
{
  Box b = {1e9f, -1e9f, 1e9f, -1e9f};
  for (const P3& p : poly.points)
  {
    b.x0 = std::min(b.x0, p[0] - 1);
    b.x1 = std::max(b.x1, p[0] + 1);
    b.z0 = std::min(b.z0, p[2] - 1);
    b.z1 = std::max(b.z1, p[2] + 1);
  }
  return b;
}

struct TreeNode
{
  CollNode node{};
  std::vector<uint16_t> lists[4];
};

void Put(Bytes& b, const void* data, size_t size)
{
  const auto* p = static_cast<const uint8_t*>(data);
  b.insert(b.end(), p, p + size);
}

void PutBig16(Bytes& b, uint32_t v)
{
  b.push_back(static_cast<uint8_t>(v >> 8));
  b.push_back(static_cast<uint8_t>(v));
}
} // namespace

Bytes BuildCollision(const CollWorld& world, std::string* why)
{
  const auto fail = [why](const char* reason)
  {
    if (why)
      *why = reason;
    return Bytes{};
  };
  if (world.polygons.size() >= 8192)
    return fail("more than 8191 polygons");
  std::vector<CollPolygon> polygons;
  std::vector<CollPoint> points;
  std::vector<CollObjectPose> poses;
  Bytes pointLists;
  std::vector<Box> boxes;
  float extent = 64;
  for (const CollPoly& poly : world.polygons)
  {
    if (poly.points.size() < 3 || poly.points.size() > COLL_MAX_POINTS)
      return fail("a polygon of fewer than 3 or more than 15 points");
    const Framed f = Frame(poly);
    CollPolygon rec{};
    rec.flags = poly.flags;
    rec.surface = static_cast<uint16_t>((poly.surface & ~15u) | f.points.size());
    for (int r = 0; r < 3; r++)
      for (int c = 0; c < 3; c++)
        rec.frame[3 * r + c] = Fixed14(f.rows[r][c]);
    rec.pointList = static_cast<uint16_t>(pointLists.size());
    const uint32_t first = static_cast<uint32_t>(points.size());
    const P3& o = f.points[0];
    points.push_back(Point(o[0], o[1], o[2]));
    for (size_t i = 1; i < f.points.size(); i++)
    {
      const P3 d = Sub(f.points[i], o);
      points.push_back(Point(Dot(d, f.rows[0]), 0, i == 1 ? 0 : Dot(d, f.rows[2])));
    }
    if (poly.runs)
    {
      PutBig16(pointLists, first);
      pointLists.push_back(static_cast<uint8_t>(0xE0 | (f.points.size() - 1)));
    }
    else
      for (size_t i = 0; i < f.points.size(); i++)
        PutBig16(pointLists, first + uint32_t(i));
    PutBig16(pointLists, poly.section);
    if (poly.objectId >= 0)
    {
      CollObjectPose pose{};
      pose.objectId = static_cast<uint16_t>(poly.objectId);
      pose.polygon = static_cast<uint16_t>(polygons.size());
      std::memcpy(pose.frame, rec.frame, sizeof pose.frame);
      pose.originPoint = static_cast<uint16_t>(first);
      pose.origin = points[first];
      poses.push_back(pose);
    }
    polygons.push_back(rec);
    boxes.push_back(Bounds(poly));
    for (const P3& p : poly.points)
      extent = std::max({extent, std::fabs(p[0]) + 2, std::fabs(p[2]) + 2});
  }
  if (points.size() >= 0xE000 || pointLists.size() > 0xFFFF)
    return fail("the point tables pass their 16-bit limits");
  int half = 64;
  while (float(half) < extent)
    half *= 2;
  if (half > 16384)
    return fail("the world is wider than the 16-bit grid");

  // The quadtree, each node before its children.
  std::vector<TreeNode> tree;
  std::string error;
  const std::function<void(int, int16_t, int, int, int, int, const std::vector<uint16_t>&)> split =
      [&](int at, int16_t parent, int x0, int x1, int z0, int z1, const std::vector<uint16_t>& in)
  {
    tree[size_t(at)].node.parent = parent;
    tree[size_t(at)].node.xmin = int16_t(x0);
    tree[size_t(at)].node.xmax = int16_t(x1);
    tree[size_t(at)].node.zmin = int16_t(z0);
    tree[size_t(at)].node.zmax = int16_t(z1);
    for (int q = 0; q < 4; q++)
    {
      int cx0, cx1, cz0, cz1;
      CellRect(tree[size_t(at)].node, q, &cx0, &cx1, &cz0, &cz1);
      std::vector<uint16_t> cell;
      for (uint16_t i : in)
        if (boxes[i].x0 < float(cx1) && boxes[i].x1 >= float(cx0) && boxes[i].z0 < float(cz1) &&
            boxes[i].z1 >= float(cz0))
          cell.push_back(i);
      if (int(cell.size()) > SPLIT_ABOVE && cx1 - cx0 >= MIN_CELL)
      {
        const int child = int(tree.size());
        tree.emplace_back();
        tree[size_t(at)].node.quadrants |= uint8_t(1 << q);
        tree[size_t(at)].node.word[q] = uint16_t(child);
        split(child, int16_t(at), cx0, cx1, cz0, cz1, cell);
      }
      else if (cell.size() > COLL_CELL_MAX)
        error = "a cell of the smallest size lists more than 36 polygons";
      else
        tree[size_t(at)].lists[q] = cell;
    }
  };
  std::vector<uint16_t> all(polygons.size());
  for (size_t i = 0; i < all.size(); i++)
    all[i] = uint16_t(i);
  tree.emplace_back();
  split(0, -1, -half, half, -half, half, all);
  if (!error.empty())
    return fail(error.c_str());
  if (tree.size() > 0x7FFF)
    return fail("more nodes than a 16-bit index names");

  // Leaf lists after a zero byte (offset 0 is the empty cell); the later half of the cells lie
  // past 64 KiB.
  Bytes leaves(1, 0);
  int cells = 0, filled = 0;
  for (const TreeNode& t : tree)
    for (const auto& list : t.lists)
      cells += list.empty() ? 0 : 1;
  for (TreeNode& t : tree)
    for (int q = 0; q < 4; q++)
    {
      const std::vector<uint16_t>& list = t.lists[q];
      if (list.empty())
        continue;
      if (filled++ == cells / 2 && leaves.size() < 0x10000)
        leaves.resize(0x10000, 0);
      const uint32_t offset = uint32_t(leaves.size());
      t.node.word[q] = uint16_t(offset);
      t.node.quadrants |= uint8_t((offset >> 16 & 1) << (4 + q));
      leaves.push_back(uint8_t(list.size()));
      for (size_t i = 0; i < list.size();)
      {
        size_t run = 1;
        while (run < 8 && i + run < list.size() && list[i + run] == list[i] + run)
          run++;
        PutBig16(leaves, uint32_t((run - 1) << 13 | list[i]));
        i += run;
      }
    }
  if (leaves.size() > 0x1FFFF)
    return fail("the leaf lists pass 17-bit offsets");

  CollHeader h{};
  h.sectionCount = uint16_t(world.sections.size());
  h.nodeCount = uint16_t(tree.size());
  h.polygonCount = uint16_t(polygons.size());
  h.pointCount = uint16_t(points.size());
  h.poseCount = uint16_t(poses.size());
  h.pointListBytes = uint16_t(pointLists.size());
  Bytes b;
  Put(b, &h, sizeof h);
  for (const auto& s : world.sections)
    Put(b, s.data(), sizeof(float) * s.size());
  for (const TreeNode& t : tree)
    Put(b, &t.node, sizeof t.node);
  Put(b, polygons.data(), polygons.size() * sizeof(CollPolygon));
  Put(b, points.data(), points.size() * sizeof(CollPoint));
  Put(b, poses.data(), poses.size() * sizeof(CollObjectPose));
  b.insert(b.end(), pointLists.begin(), pointLists.end());
  b.insert(b.end(), leaves.begin(), leaves.end());
  return b;
}

void AddContactCourse(CollWorld* w)
{
  const auto add = [&](std::vector<P3> points, P3 normal, uint16_t flags)
  {
    CollPoly p;
    p.points = std::move(points);
    p.normal = normal;
    p.flags = flags;
    w->polygons.push_back(p);
  };
  const float h = COURSE_HALF, t = COURSE_TILE;
  for (float x = -h; x < h; x += t)
    for (float z = -h; z < h; z += t)
    {
      const bool crash = x == COURSE_CRASH_TILE[0] && z == COURSE_CRASH_TILE[1];
      add({{x, 0, z}, {x + t, 0, z}, {x + t, 0, z + t}, {x, 0, z + t}}, {0, 1, 0},
          crash ? 0x0014 : 0x0010);
    }
  // Two walls meeting in a corner, facing into the course.
  const float wx = COURSE_WALL_X, wz = COURSE_WALL_Z;
  add({{wx, -4, -16}, {wx, -4, wz}, {wx, 6, wz}, {wx, 6, -16}}, {-1, 0, 0}, 0x0020);
  add({{8, -4, wz}, {wx, -4, wz}, {wx, 6, wz}, {8, 6, wz}}, {0, 0, -1}, 0x0020);
  // A ramp up to a ledge 4 high, a step 1 high with its face, and a roof 10 up to land on.
  add({{-40, 0, -8}, {-24, 0, -8}, {-24, 4, -24}, {-40, 4, -24}}, {0, 0.970143f, 0.242536f},
      0x0010);
  add({{-40, 4, -24}, {-24, 4, -24}, {-24, 4, -40}, {-40, 4, -40}}, {0, 1, 0}, 0x0010);
  add({{-16, 1, -24}, {0, 1, -24}, {0, 1, -40}, {-16, 1, -40}}, {0, 1, 0}, 0x0010);
  add({{-16, 0, -24}, {0, 0, -24}, {0, 1, -24}, {-16, 1, -24}}, {0, 0, 1}, 0x0020);
  add({{16, COURSE_ROOF_Y, -24},
       {32, COURSE_ROOF_Y, -24},
       {32, COURSE_ROOF_Y, -40},
       {16, COURSE_ROOF_Y, -40}},
      {0, 1, 0}, 0x0010);
}

CollWorld TrackCollision(int track)
{
  CollWorld w;
  const std::vector<Station>& st = TrackCourse(track);
  const int segments = int(st.size());
  const auto station = [&](int i) -> const Station& { return st[size_t(i % segments)]; };
  // The point x feet right of the centre line at segment i's start, y above the road.
  const auto at = [&](int i, float x, float y) -> P3
  {
    const Station& s = station(i);
    return {s.centre[0] + x * s.lateral[0], s.centre[1] + y, s.centre[2] + x * s.lateral[2]};
  };
  // Track 0 banks its smooth stretch (sections 11-13 at 8 degrees, 10 and 14 flat) and runs a
  // tube over segments 30-33 (sections 30-34 carry the tube's measures).
  const bool feature = track == 0;
  const auto bank = [&](int i) { return feature && i >= 11 && i <= 13 ? 0.13962634f : 0.0f; };
  const auto tube = [&](int i) { return feature && i >= 30 && i <= 33; };
  constexpr float TUBE_BAND = 12, TUBE_RADIUS = ROAD_HALF_WIDTH - TUBE_BAND;
  // The lateral axis of section i (outward, raised by its bank) and a point across it.
  const auto lateral = [&](int i) -> P3
  {
    const P3& o = station(i).lateral;
    const float b = bank(i);
    return {std::cos(b) * o[0], std::sin(b), std::cos(b) * o[2]};
  };
  const auto across = [&](int i, float x) -> P3
  {
    const P3 c = at(i, 0, 0), l = lateral(i);
    return {c[0] + x * l[0], c[1] + x * l[1], c[2] + x * l[2]};
  };
  // A closed chain of sections, one at each segment's start: frame rows lateral, up, forward
  // (along the road, up its slope).
  for (int i = 0; i < segments; i++)
  {
    const P3 origin = at(i, 0, 0), ahead = at(i + 1, 0, 0), l = lateral(i);
    const float length = std::hypot(ahead[0] - origin[0], ahead[2] - origin[2]);
    // The station's own direction, tilted up the slope: square to the lateral axis.
    const P3& f = station(i).forward;
    const float rise = length > 0 ? (ahead[1] - origin[1]) / length : 0;
    const P3 t = Unit({f[0], rise, f[2]});
    std::array<float, 33> s{};
    const P3 rows[] = {l, Unit(Cross(t, l)), t, l, t, t};
    for (int k = 0; k < 3; k++)
      s[size_t(k)] = origin[size_t(k)];
    for (int r = 0; r < 6; r++)
      for (int k = 0; k < 3; k++)
        s[size_t(3 + 3 * r + k)] = rows[r][size_t(k)];
    if (feature && i >= 30 && i <= 34)
    {
      s[21] = TUBE_RADIUS + TUBE_BAND + 2.5f;
      s[22] = TUBE_BAND;
      s[24] = length;
    }
    else
    {
      s[21] = 2 * ROAD_HALF_WIDTH;
      s[22] = length;
      s[24] = length * station(i).curve; // the outer edge is the longer in a left bend
      s[25] = -ROAD_HALF_WIDTH;
      s[27] = ROAD_HALF_WIDTH;
    }
    w.sections.push_back(s);
  }
  const uint16_t kinds[] = {0x0010, 0x0110, 0x8310};
  // The race tracks' dead end and gap (features.h).
  const bool open = !CourseIsRing(track);
  const auto inBay = [&](int i)
  { return open && i >= DEAD_END_SEGMENT && i < DEAD_END_SEGMENT + FEATURE_SEGMENTS; };
  const auto inGap = [&](int i)
  { return open && i >= GAP_SEGMENT && i < GAP_SEGMENT + FEATURE_SEGMENTS; };
  // The covered stretch and the tube echo: their road carries the echo bit.
  const auto echo = [&](int i)
  { return tube(i) || (i >= ECHO_SEGMENT && i < ECHO_SEGMENT + ECHO_SEGMENTS); };
  uint16_t roadSurface = 0;
  const auto add = [&](std::vector<P3> points, uint16_t flags, int section)
  {
    CollPoly p;
    p.points = std::move(points);
    p.normal = Cross(Sub(p.points[1], p.points[0]), Sub(p.points[2], p.points[0]));
    p.flags = flags;
    p.surface = roadSurface;
    p.section = uint16_t(section);
    w.polygons.push_back(p);
  };
  for (int i = 0; i < segments; i++)
  {
    roadSurface = echo(i) ? ECHO_SURFACE : 0;
    uint16_t flags = kinds[i % 3];
    // Event strips along the outer verge (respawn with a sound, crash, respawn), off the lines
    // the cars race on, and a smooth stretch on every track.
    uint16_t strip = 0;
    if (i == 2)
      strip = 0x0013;
    else if (i == 4)
      strip = 0x0014;
    else if (i == 6)
      strip = 0x0017;
    else if (i >= 10 && i < 14)
      flags |= COLL_SMOOTH;
    if (tube(i))
    {
      // Floor and roof of the flat band, and the half circles either side in four pieces,
      // all facing the tube's axis.
      const auto ring = [&](int k, float x, float y) { return at(k, x, y); };
      const uint16_t t = COLL_TUBE | 0x0010;
      add({ring(i, -TUBE_BAND, 0), ring(i + 1, -TUBE_BAND, 0), ring(i + 1, TUBE_BAND, 0),
           ring(i, TUBE_BAND, 0)},
          t, i);
      add({ring(i, -TUBE_BAND, 2 * TUBE_RADIUS), ring(i, TUBE_BAND, 2 * TUBE_RADIUS),
           ring(i + 1, TUBE_BAND, 2 * TUBE_RADIUS), ring(i + 1, -TUBE_BAND, 2 * TUBE_RADIUS)},
          t, i);
      for (const float side : {-1.0f, 1.0f})
        for (int k = 0; k < 4; k++)
        {
          const float a0 = -1.5707963f + 0.7853982f * float(k), a1 = a0 + 0.7853982f;
          const float x0 = side * (TUBE_BAND + TUBE_RADIUS * std::cos(a0));
          const float x1 = side * (TUBE_BAND + TUBE_RADIUS * std::cos(a1));
          const float y0 = TUBE_RADIUS + TUBE_RADIUS * std::sin(a0);
          const float y1 = TUBE_RADIUS + TUBE_RADIUS * std::sin(a1);
          std::vector<P3> q = {ring(i, x0, y0), ring(i + 1, x0, y0), ring(i + 1, x1, y1),
                               ring(i, x1, y1)};
          if (side < 0)
            std::reverse(q.begin(), q.end());
          add(q, t, i);
        }
      continue;
    }
    const float edge = strip ? STRIP_INNER_EDGE : ROAD_HALF_WIDTH;
    const P3 a = across(i, -ROAD_HALF_WIDTH), b = across(i, edge);
    const P3 c = across(i + 1, edge), d = across(i + 1, -ROAD_HALF_WIDTH);
    if (strip)
    {
      add({a, d, c, b}, flags, i);
      add({b, c, across(i + 1, ROAD_HALF_WIDTH), across(i, ROAD_HALF_WIDTH)}, strip, i);
    }
    else if (bank(i) == bank(i + 1) && Planar(a, d, c, b))
      add({a, d, c, b}, flags, i);
    else
    {
      // Into and out of the bank, and where a slope meets a bend, the road is two triangles.
      add({a, d, c}, flags, i);
      add({a, c, b}, flags, i);
    }
    for (const float r : {-ROAD_HALF_WIDTH, ROAD_HALF_WIDTH})
    {
      if (r > 0 && (inBay(i) || inGap(i)))
        continue;
      CollPoly wall;
      wall.points = {at(i, r, -4), at(i + 1, r, -4), at(i + 1, r, 6), at(i, r, 6)};
      const P3 mid = station(i).lateral;
      wall.normal = r < 0 ? mid : P3{-mid[0], 0, -mid[2]};
      wall.flags = 0x0020;
      wall.surface = i % 2 ? 0x0010 : 0;
      wall.runs = i % 4 != 0;
      w.polygons.push_back(wall);
    }
  }
  roadSurface = 0;
  if (open)
  {
    // The bay: its floor level with the road's edge, a wall across each end and one at the back,
    // all facing in.
    const int b0 = DEAD_END_SEGMENT, b1 = DEAD_END_SEGMENT + FEATURE_SEGMENTS;
    const float in = ROAD_HALF_WIDTH, back = DEAD_END_DEPTH;
    for (int i = b0; i < b1; i++)
    {
      add({at(i, in, 0), at(i + 1, in, 0), at(i + 1, back, 0)}, 0x0010, i);
      add({at(i, in, 0), at(i + 1, back, 0), at(i, back, 0)}, 0x0010, i);
      CollPoly wall;
      wall.points = {at(i, back, -4), at(i + 1, back, -4), at(i + 1, back, 6), at(i, back, 6)};
      const P3& l = station(i).lateral;
      wall.normal = {-l[0], 0, -l[2]};
      wall.flags = 0x0020;
      w.polygons.push_back(wall);
    }
    for (const int i : {b0, b1})
    {
      CollPoly wall;
      wall.points = {at(i, in, -4), at(i, back, -4), at(i, back, 6), at(i, in, 6)};
      const P3& f = station(i).forward;
      wall.normal = i == b0 ? f : P3{-f[0], 0, -f[2]};
      wall.flags = 0x0020;
      w.polygons.push_back(wall);
    }
  }
  // Above the outer wall at segment 8 a glass pane the camera sees through (class 6); a low
  // ledge outside it (class 5); an ignored plate (15); two posed plates of track object 1.
  const float out = ROAD_HALF_WIDTH;
  CollPoly glass;
  glass.points = {at(8, out, 6), at(9, out, 6), at(9, out, 12), at(8, out, 12)};
  const P3 mid = station(8).lateral;
  glass.normal = {-mid[0], 0, -mid[2]};
  glass.flags = 6;
  w.polygons.push_back(glass);
  CollPoly ledge;
  ledge.points = {at(8, out + 2, 2), at(8, out + 8, 2), at(9, out + 8, 2), at(9, out + 2, 2)};
  ledge.normal =
      Cross(Sub(ledge.points[1], ledge.points[0]), Sub(ledge.points[2], ledge.points[0]));
  ledge.flags = 5;
  w.polygons.push_back(ledge);
  CollPoly ignored = ledge;
  ignored.points = {at(16, out + 2, 1), at(16, out + 8, 1), at(17, out + 8, 1)};
  ignored.flags = COLL_IGNORED;
  w.polygons.push_back(ignored);
  AddContactCourse(&w);
  for (int k = 0; k < 2; k++)
  {
    CollPoly plate;
    plate.points = {at(20 + k, out + 2, 0.5f), at(20 + k, out + 12, 0.5f),
                    at(21 + k, out + 12, 0.5f), at(21 + k, out + 2, 0.5f)};
    plate.normal =
        Cross(Sub(plate.points[1], plate.points[0]), Sub(plate.points[2], plate.points[0]));
    plate.objectId = 1;
    w.polygons.push_back(plate);
  }
  return w;
}

Bytes BuildRoad(int track)
{
  return BuildCollision(TrackCollision(track));
}
} // namespace cartrack
