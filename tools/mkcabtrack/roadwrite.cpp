// roadwrite.cpp -- the road data's frames, corner lists and quadtree.
#include "tools/mkcabtrack/roadwrite.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace cabtrack
{
namespace
{
// Turns polygons given in feet into one byte image of road data. write_road handles each polygon
// in turn: it widens it slightly, builds a frame from its normal and first edge, stores its
// corners in that frame and records a bounding box. Builder then sorts the polygon indices into a
// quadtree by those boxes, so the boxes must be complete, and in polygon order, before Node runs.
// Last come a header and the tables, appended one after another in a fixed order.
V3 Sub(V3 a, V3 b)
{
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
double Dot(V3 a, V3 b)
{
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
V3 Cross(V3 a, V3 b)
{
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
V3 Scale(V3 a, double s)
{
  return {a.x * s, a.y * s, a.z * s};
}
// A zero vector comes back as zero instead of being divided by its length, so a corner that
// coincides with the middle is simply not moved.
V3 Unit(V3 a)
{
  const double l = std::sqrt(Dot(a, a));
  return l > 0 ? Scale(a, 1 / l) : V3{0, 0, 0};
}
int32_t Units(double ft)
{
  return int32_t(std::lround(ft * 40));
}
// Frame entries are fixed point with 1.0 stored as 16384, so 0.5 becomes 8192; the clamp stops
// rounding noise from going past one.
int16_t Q14(double v)
{
  return int16_t(std::clamp<long>(std::lround(v * 16384), -16384, 16384));
}

// Both ends are inclusive, in fortieths of a foot, which is why neighbouring quadrants end at m -
// 1 and start at m.
struct Box
{
  int32_t xmin, xmax, ymin, ymax;
};

struct Builder
{
  const RoadFile& file;
  std::vector<Box> boxes;
  std::vector<sim::RoadNode> nodes;
  std::vector<uint16_t> plist{0}; // entry 0 unused: a leaf's word -0 would read as empty

  // Appends a count and then the polygon indices, and returns the negated position of the count.
  // With polygons 3 and 7 in the first leaf, plist becomes 0, 2, 3, 7 and the word is -1; the next
  // leaf gets -4. Zero means an empty quadrant.
  int32_t Leaf(const std::vector<int>& polys)
  {
    if (polys.empty())
      return 0;
    const int32_t k = int32_t(plist.size());
    plist.push_back(uint16_t(polys.size()));
    for (int p : polys)
      plist.push_back(uint16_t(p));
    return -k;
  }

  // Makes the node for `box` and returns its index; its quadrants become leaves or nodes.
  int32_t Node(const Box& box, int32_t parent, const std::vector<int>& polys, int depth)
  {
    const int32_t index = int32_t(nodes.size());
    // The node is added before its children, so the root is index 0 and a child's index is
    // positive, distinct from a leaf's negative word. The y range is stored ahead of the x range,
    // unlike in Box.
    nodes.push_back({parent, box.ymin, box.ymax, box.xmin, box.xmax, {0, 0, 0, 0}});
    // Adding as unsigned avoids signed overflow, and the shift rounds down: -512..511 sums to -1,
    // giving -1, so the halves are -512..-2 and -1..511.
    const int32_t my = int32_t(uint32_t(box.ymin) + uint32_t(box.ymax)) >> 1;
    const int32_t mx = int32_t(uint32_t(box.xmin) + uint32_t(box.xmax)) >> 1;
    for (int q = 0; q < 4; q++)
    {
      Box c = box;
      // Bit 0 of q picks the upper y half and bit 1 the lower x half; child words must keep this
      // numbering.
      if (q & 1)
        c.ymin = my;
      else
        c.ymax = my - 1;
      if (q & 2)
        c.xmax = mx - 1;
      else
        c.xmin = mx;
      // A polygon whose box touches several quadrants is listed in each of them.
      std::vector<int> in;
      for (int p : polys)
        if (boxes[p].xmin <= c.xmax && boxes[p].xmax >= c.xmin && boxes[p].ymin <= c.ymax &&
            boxes[p].ymax >= c.ymin)
          in.push_back(p);
      // Overlapping polygons may never separate, so depth and a minimum extent of 400 units (10
      // ft) also end the splitting; such a leaf can hold more than leaf_max.
      const bool split = int(in.size()) > file.leaf_max && depth < 14 && c.xmax - c.xmin > 400 &&
                         c.ymax - c.ymin > 400;
      const int32_t word = split ? Node(c, index, in, depth + 1) : Leaf(in);
      // The recursion may reallocate nodes, so the element is looked up afresh only once the
      // child's word is known.
      nodes[index].child[q] = word;
    }
    return index;
  }
};

template <typename T> void Put(std::vector<uint8_t>& out, const T& v)
{
  const auto* b = reinterpret_cast<const uint8_t*>(&v);
  out.insert(out.end(), b, b + sizeof v);
}
} // namespace

std::vector<uint8_t> write_road(const RoadFile& file)
{
  std::vector<sim::RoadPoly> polys;
  std::vector<sim::RoadVertex> verts;
  std::vector<uint16_t> vlist;
  Builder b{file};
  const int32_t margin = Units(file.margin);
  for (const Poly& given : file.polys)
  {
    // Each corner pushed 2/40 ft out from the middle: corners rounded in each polygon's own
    // frame would otherwise leave cracks along shared edges that a wheel could fall through.
    Poly p = given;
    V3 mid{0, 0, 0};
    for (const V3& c : p.corners)
      mid = {mid.x + c.x, mid.y + c.y, mid.z + c.z};
    mid = Scale(mid, 1.0 / double(p.corners.size()));
    for (V3& c : p.corners)
    {
      const V3 out = Scale(Unit(Sub(c, mid)), 2.0 / 40);
      c = {c.x + out.x, c.y + out.y, c.z + out.z};
    }
    const V3 o = p.corners[0];
    // The plane's normal by Newell's sums, turned to the side given.
    V3 n{0, 0, 0};
    for (size_t i = 0; i < p.corners.size(); i++)
    {
      const V3 a = p.corners[i], c = p.corners[(i + 1) % p.corners.size()];
      n.x += (a.y - c.y) * (a.z + c.z);
      n.y += (a.z - c.z) * (a.x + c.x);
      n.z += (a.x - c.x) * (a.y + c.y);
    }
    n = Unit(n);
    if (Dot(n, p.into) < 0)
      n = Scale(n, -1);
    // X is the first edge with any part along the normal removed, and Y completes a right-handed
    // frame. The three become the columns of rp.frame, which turns local coordinates into world
    // ones.
    V3 e = Sub(p.corners[1], o);
    const V3 X = Unit(Sub(e, Scale(n, Dot(e, n))));
    const V3 Y = Cross(n, X);
    sim::RoadPoly rp{};
    rp.flags = p.flags;
    rp.code_a = p.code_a;
    rp.code_b = p.code_b;
    const V3 cols[3] = {X, Y, n};
    for (int j = 0; j < 3; j++)
    {
      rp.frame[0][j] = Q14(cols[j].x);
      rp.frame[1][j] = Q14(cols[j].y);
      rp.frame[2][j] = Q14(cols[j].z);
    }
    rp.vlist = int32_t(vlist.size());
    const sim::RoadVertex origin{Units(o.x), Units(o.y), Units(o.z)};
    // The other corners are measured from the origin as rounded, not from the exact one, so its
    // rounding error isn't added to theirs.
    const V3 ro{origin.x / 40.0, origin.y / 40.0, origin.z / 40.0};
    std::vector<sim::RoadVertex> plane;
    double area = 0;
    for (size_t i = 1; i < p.corners.size(); i++)
    {
      const V3 d = Sub(p.corners[i], ro);
      plane.push_back({Units(Dot(d, X)), Units(Dot(d, Y)), 0});
    }
    // Twice the signed area; corner 0 counts as (0, 0), so its terms drop out. For (40,0),
    // (40,40), (0,40) the sum is 3200, and the order is reversed while corner 0 stays first.
    for (size_t i = 0; i + 1 < plane.size(); i++)
      area += double(plane[i].x) * plane[i + 1].y - double(plane[i + 1].x) * plane[i].y;
    // The edge test keeps the inside where (l - A) x (B - A) is not negative: clockwise.
    if (area > 0)
      std::reverse(plane.begin(), plane.end());
    // A record is the corner count, that many vertex indices and, for a curved polygon, its
    // section: four words for a flat triangle, five for a curved one.
    vlist.push_back(uint16_t(p.corners.size()));
    vlist.push_back(uint16_t(verts.size()));
    verts.push_back(origin);
    for (const sim::RoadVertex& v : plane)
    {
      vlist.push_back(uint16_t(verts.size()));
      verts.push_back(v);
    }
    if (p.flags & sim::POLY_CURVED)
      vlist.push_back(uint16_t(p.section));
    polys.push_back(rp);
    Box box{INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN};
    for (const V3& c : p.corners)
    {
      box.xmin = std::min(box.xmin, Units(c.x) - margin);
      box.xmax = std::max(box.xmax, Units(c.x) + margin);
      box.ymin = std::min(box.ymin, Units(c.y) - margin);
      box.ymax = std::max(box.ymax, Units(c.y) + margin);
    }
    b.boxes.push_back(box);
  }
  // The root covers the track with room around it, a square of a power of two.
  Box all{INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN};
  for (const Box& box : b.boxes)
  {
    all.xmin = std::min(all.xmin, box.xmin);
    all.xmax = std::max(all.xmax, box.xmax);
    all.ymin = std::min(all.ymin, box.ymin);
    all.ymax = std::max(all.ymax, box.ymax);
  }
  // With no polygons the limits are still inverted and can't be subtracted; this box gives a side
  // of 2048 and a root with four empty quadrants.
  if (b.boxes.empty())
    all = {-400, 400, -400, 400};
  int32_t side = 1024;
  while (side < all.xmax - all.xmin + 800 || side < all.ymax - all.ymin + 800)
    side *= 2;
  const int32_t cx = (all.xmin + all.xmax) / 2, cy = (all.ymin + all.ymax) / 2;
  std::vector<int> every(file.polys.size());
  for (size_t i = 0; i < every.size(); i++)
    every[i] = int(i);
  b.Node({cx - side / 2, cx + side / 2 - 1, cy - side / 2, cy + side / 2 - 1}, -1, every, 0);

  std::vector<uint8_t> out(sim::ROAD_HEADER, 0);
  std::memcpy(out.data(), "RDAT", 4);
  const int32_t counts[5] = {int32_t(b.nodes.size()), int32_t(polys.size()), int32_t(verts.size()),
                             int32_t(file.sections.size()), int32_t(b.plist.size())};
  // The corner lists have no count here; they are written last.
  std::memcpy(out.data() + 4, counts, sizeof counts);
  const uint16_t path[3] = {file.path_start, file.path_end, file.path_loop};
  std::memcpy(out.data() + 58, path, sizeof path);
  for (const sim::RoadNode& n : b.nodes)
    Put(out, n);
  for (const sim::RoadPoly& p : polys)
    Put(out, p);
  for (const sim::RoadVertex& v : verts)
    Put(out, v);
  for (const sim::RoadSection& s : file.sections)
    Put(out, s);
  for (uint16_t w : b.plist)
    Put(out, w);
  for (uint16_t w : vlist)
    Put(out, w);
  return out;
}
} // namespace cabtrack
