// colldata.cpp -- mapping, checking and decoding the collision file, and the object-polygon
// edits.
#include "car/sim/colldata.h"

#include <cstdio>
#include <cstring>

// Keeps one collision file usable in place: a check walks the counts, links and lists before
// pointers are set into the loaded buffer, and the queries and object edits then follow those
// pointers without testing them again. A query goes from a ground position to a quadtree leaf,
// from there to candidate polygons, and from a polygon to decoded points and a frame. The object
// edits write into the same buffer, so later queries see moved or disabled polygons. Mapping has
// to come first, and the buffer has to stay in place until the mapping is dropped.
void* g_collisionData = nullptr;
uint32_t g_collisionBytes = 0;
CollHeader* g_collHeader = nullptr;
CollSection* g_collSections = nullptr;
CollNode* g_collNodes = nullptr;
CollPolygon* g_collPolygons = nullptr;
CollPoint* g_collPoints = nullptr;
CollObjectPose* g_collPoses = nullptr;
uint8_t* g_collPointLists = nullptr;
uint8_t* g_collLeafLists = nullptr;
uint32_t g_collLeafBytes = 0;
uint16_t g_collPoseCount = 0;

namespace
{
// Reads byte by byte, because the one-byte counts and run markers in the lists can leave a word at
// an odd address.
uint16_t Big16(const uint8_t* p)
{
  return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

// The tables' offsets from the header's counts; false when they pass the file's end.
struct Layout
{
  uint32_t sections, nodes, polygons, points, poses, pointLists, leafLists;
};

// The tables lie back to back in this order, so each offset is the sum of the sizes before it.
// With two sections the nodes start at 16 + 2 * 132 = 280.
bool Lay(const CollHeader& h, uint32_t size, Layout* out)
{
  uint64_t at = sizeof(CollHeader);
  out->sections = static_cast<uint32_t>(at);
  at += uint64_t{h.sectionCount} * sizeof(CollSection);
  out->nodes = static_cast<uint32_t>(at);
  at += uint64_t{h.nodeCount} * sizeof(CollNode);
  out->polygons = static_cast<uint32_t>(at);
  at += uint64_t{h.polygonCount} * sizeof(CollPolygon);
  out->points = static_cast<uint32_t>(at);
  at += uint64_t{h.pointCount} * sizeof(CollPoint);
  out->poses = static_cast<uint32_t>(at);
  at += uint64_t{h.poseCount} * sizeof(CollObjectPose);
  out->pointLists = static_cast<uint32_t>(at);
  at += h.pointListBytes;
  out->leafLists = static_cast<uint32_t>(at);
  // The leaf lists have no size in the header: they take whatever is left, which may be nothing
  // when the sum equals the file size.
  return at <= size;
}

const char* CheckNodes(const CollNode* nodes, uint16_t count)
{
  if (count == 0)
    return "no quadtree root";
  if (nodes[0].parent != -1)
    return "the root has a parent";
  for (uint32_t i = 1; i < count; i++)
  {
    // Every climb reaches the root within the node count.
    int at = static_cast<int>(i);
    uint32_t steps = 0;
    // A climb without a loop visits each node at most once, so one still going after this many
    // steps must be in a cycle.
    while (at != -1 && steps++ <= count)
    {
      if (at < -1 || at >= count)
        return "a node's parent lies outside the node table";
      at = nodes[at].parent;
    }
    if (at != -1)
      return "the node parents form a cycle";
  }
  // Only the range of child links is tested here; a loop among them is caught by the step limit in
  // coll_FindLeaf.
  for (uint32_t i = 0; i < count; i++)
    for (int q = 0; q < 4; q++)
      if ((nodes[i].quadrants >> q & 1) && nodes[i].word[q] >= count)
        return "a node's child lies outside the node table";
  return nullptr;
}

const char* CheckLeaf(const uint8_t* leaf, uint32_t bytes, uint32_t offset, uint16_t polygons)
{
  if (offset >= bytes)
    return "a leaf list lies outside the file";
  const uint32_t count = leaf[offset];
  // Callers of coll_CellCandidates provide room for this many indices, and that function does not
  // test the count itself.
  if (count > COLL_CELL_MAX)
    return "a cell lists more than 36 polygons";
  uint32_t at = offset + 1, named = 0;
  while (named < count)
  {
    if (at + 2 > bytes)
      return "a leaf list runs past the file's end";
    const uint16_t w = Big16(leaf + at);
    at += 2;
    // The top three bits hold the run length less one, the low 13 the first polygon: 0x4005 gives
    // a run of 3 starting at 5, so polygons 5, 6 and 7.
    const uint32_t run = (w >> 13) + 1u, first = w & 0x1FFFu;
    if (named + run > count)
      return "a leaf run names more polygons than its count";
    if (first + run > polygons)
      return "a leaf list names a polygon outside the table";
    named += run;
  }
  return nullptr;
}

const char* CheckPolygon(const CollPolygon& poly, const CollHeader& h, const uint8_t* lists)
{
  // Four bits cap the count at 15, which is also COLL_MAX_POINTS, so only the lower limit needs a
  // test.
  const int n = poly.surface & 15;
  if (n < 3)
    return "a polygon has fewer than three points";
  uint32_t at = poly.pointList;
  int got = 0;
  while (got < n)
  {
    if (at + 2 > h.pointListBytes)
      return "a point list runs past its area";
    const uint32_t index = Big16(lists + at);
    at += 2;
    got++;
    uint32_t run = 0;
    // After an index, a byte of 0xE0 or more is a run marker whose low five bits count the
    // consecutive points that follow. Index 10 and then 0xE2 names points 10, 11 and 12. This walk
    // must stay in step with coll_DecodePolygon.
    if (got < n && at < h.pointListBytes && lists[at] >= 0xE0)
    {
      run = lists[at++] & 31u;
      if (got + static_cast<int>(run) > n)
        return "a point run names more points than the polygon has";
      got += static_cast<int>(run);
    }
    // The last point of the run has the highest index, so testing it covers the whole run.
    if (index + run >= h.pointCount)
      return "a point list names a point outside the table";
  }
  // The section word follows the points of flat polygons too, since coll_DecodePolygon reads it
  // for every polygon; its value matters only for smooth and tube ones.
  if (at + 2 > h.pointListBytes)
    return "a point list's section index lies past its area";
  if ((poly.flags & (COLL_SMOOTH | COLL_TUBE)) && Big16(lists + at) >= h.sectionCount)
    return "a curved polygon names a section outside the chain";
  return nullptr;
}
} // namespace

// The order matters: the layout must fit the file before any table is read, and the node links are
// tested before the leaf words of the same nodes.
const char* coll_CheckData(const uint8_t* file, uint32_t size)
{
  if (!file || size < sizeof(CollHeader))
    return "the collision file is shorter than its header";
  CollHeader h;
  std::memcpy(&h, file, sizeof h);
  Layout lay;
  if (!Lay(h, size, &lay))
    return "the collision file's tables run past its end";
  const auto* nodes = reinterpret_cast<const CollNode*>(file + lay.nodes);
  if (const char* why = CheckNodes(nodes, h.nodeCount))
    return why;
  const auto* polygons = reinterpret_cast<const CollPolygon*>(file + lay.polygons);
  for (uint32_t i = 0; i < h.polygonCount; i++)
    if (const char* why = CheckPolygon(polygons[i], h, file + lay.pointLists))
      return why;
  const uint32_t leafBytes = size - lay.leafLists;
  for (uint32_t i = 0; i < h.nodeCount; i++)
    for (int q = 0; q < 4; q++)
    {
      if (nodes[i].quadrants >> q & 1)
        continue;
      // A leaf offset has 17 bits, the top one kept in the quadrants byte: word 0x0010 with its
      // bit set means 65536 + 16 = 65552. Offset 0 stands for an empty cell, so no list can start
      // at the first byte of the area.
      const uint32_t offset = nodes[i].word[q] | (nodes[i].quadrants >> (4 + q) & 1u) << 16;
      if (offset == 0)
        continue;
      if (const char* why = CheckLeaf(file + lay.leafLists, leafBytes, offset, h.polygonCount))
        return why;
    }
  const auto* poses = reinterpret_cast<const CollObjectPose*>(file + lay.poses);
  // The object edits use both indices to write into the tables, so they have to be in range here.
  for (uint32_t i = 0; i < h.poseCount; i++)
    if (poses[i].polygon >= h.polygonCount || poses[i].originPoint >= h.pointCount)
      return "an object pose names a polygon or point outside its table";
  return nullptr;
}

// Frees nothing and leaves g_collisionData and its size alone. With the nodes null and the pose
// count zero, cell searches find nothing and the object edits loop over no entries.
void coll_Unmap()
{
  g_collHeader = nullptr;
  g_collSections = nullptr;
  g_collNodes = nullptr;
  g_collPolygons = nullptr;
  g_collPoints = nullptr;
  g_collPoses = nullptr;
  g_collPointLists = nullptr;
  g_collLeafLists = nullptr;
  g_collLeafBytes = 0;
  g_collPoseCount = 0;
}

void coll_MapData()
{
  // Dropping the old mapping first means that a missing or refused file leaves no pointers into an
  // earlier buffer.
  coll_Unmap();
  auto* file = static_cast<uint8_t*>(g_collisionData);
  if (!file)
    return;
  if (const char* why = coll_CheckData(file, g_collisionBytes))
  {
    std::printf(">>> collision data refused: %s\n", why);
    return;
  }
  Layout lay;
  g_collHeader = reinterpret_cast<CollHeader*>(file);
  // The result can be ignored, as the check has just laid out the same header against the same
  // size.
  Lay(*g_collHeader, g_collisionBytes, &lay);
  g_collSections = reinterpret_cast<CollSection*>(file + lay.sections);
  g_collNodes = reinterpret_cast<CollNode*>(file + lay.nodes);
  g_collPolygons = reinterpret_cast<CollPolygon*>(file + lay.polygons);
  g_collPoints = reinterpret_cast<CollPoint*>(file + lay.points);
  g_collPoses = reinterpret_cast<CollObjectPose*>(file + lay.poses);
  g_collPointLists = file + lay.pointLists;
  g_collLeafLists = file + lay.leafLists;
  g_collLeafBytes = g_collisionBytes - lay.leafLists;
  g_collPoseCount = g_collHeader->poseCount;
}

float coll_DecodeCoord(int16_t whole, int fraction)
{
  // The fraction always adds upward, even below zero: whole -3 with fraction 8 gives (-96 + 8) /
  // 32 = -2.75.
  return static_cast<float>(whole * 32 + fraction) / 32.0f;
}

void coll_DecodePoint(const CollPoint* p, Vec3* out)
{
  out->x = coll_DecodeCoord(p->x, p->fractions >> 10 & 31);
  out->y = coll_DecodeCoord(p->y, p->fractions >> 5 & 31);
  out->z = coll_DecodeCoord(p->z, p->fractions & 31);
}

namespace
{
void Encode(float c, bool round, int16_t* whole, uint16_t* fraction)
{
  const float s = 32.0f * c;
  // Rounding takes halves away from zero. The shift then floors and the mask yields 0 to 31,
  // matching coll_DecodeCoord: -2.75 becomes -88, stored as whole -3 and fraction 8. The whole
  // part must fit 16 bits, or the cast drops its high bits.
  const auto v = static_cast<int32_t>(round ? (s >= 0 ? s + 0.5f : s - 0.5f) : s);
  *whole = static_cast<int16_t>(v >> 5);
  *fraction = static_cast<uint16_t>(v & 31);
}
} // namespace

void coll_EncodePoint(const Vec3* v, CollPoint* out, bool round)
{
  uint16_t fx, fy, fz;
  Encode(v->x, round, &out->x, &fx);
  Encode(v->y, round, &out->y, &fy);
  Encode(v->z, round, &out->z, &fz);
  out->fractions = static_cast<uint16_t>(fx << 10 | fy << 5 | fz);
}

void coll_DecodeFrame(const int16_t* frame, Matrix33* out)
{
  // 16384 stands for 1.0, so 8192 decodes to 0.5.
  for (int i = 0; i < 9; i++)
    out->m[i] = static_cast<float>(frame[i]) * (1.0f / 16384.0f);
}

int coll_Quadrant(const CollNode* node, int x, int z)
{
  // The midpoints must be computed exactly as in coll_CellRect, or a point near a dividing line
  // could fall outside the rectangle of its own quadrant. In a square from 0 to 100, the point
  // (70, 20) gives 1 + 2 = 3.
  const int midX = (node->xmin + node->xmax) / 2, midZ = (node->zmin + node->zmax) / 2;
  return (x >= midX ? 1 : 0) + (z < midZ ? 2 : 0);
}

void coll_CellRect(const CollNode* node, int q, int* x0, int* x1, int* z0, int* z1)
{
  const int midX = (node->xmin + node->xmax) / 2, midZ = (node->zmin + node->zmax) / 2;
  *x0 = q & 1 ? midX : node->xmin;
  *x1 = q & 1 ? node->xmax : midX;
  *z0 = q & 2 ? node->zmin : midZ;
  *z1 = q & 2 ? midZ : node->zmax;
}

// Does not test that the point lies inside the start node; coll_FindCell sees to that. The
// quadrant is written only when a leaf is found.
CollNode* coll_FindLeaf(CollNode* node, int16_t x, int16_t z, int* quadrant)
{
  if (!node || !g_collHeader)
    return nullptr;
  // The file's children may still form a loop below the root: the descent ends after as many
  // steps as there are nodes.
  for (uint32_t steps = 0; steps <= g_collHeader->nodeCount; steps++)
  {
    const int q = coll_Quadrant(node, x, z);
    if (!(node->quadrants >> q & 1))
    {
      *quadrant = q;
      return node;
    }
    // Index 0 is the root, which cannot be a child, so here it marks a quadrant with nothing in
    // it.
    if (node->word[q] == 0)
      return nullptr;
    node = &g_collNodes[node->word[q]];
  }
  return nullptr;
}

CollNode* coll_FindCell(CollNode* hint, int16_t x, int16_t z, int* quadrant)
{
  if (!g_collNodes)
    return nullptr;
  // A hint from an earlier search shortens the climb when the point has moved little; without one
  // the search starts at the root.
  CollNode* node = hint ? hint : g_collNodes;
  // The upper bounds are exclusive, so a point on an edge shared by two neighbours belongs to just
  // one of them.
  while (x < node->xmin || x >= node->xmax || z < node->zmin || z >= node->zmax)
  {
    if (node->parent == -1)
      return nullptr;
    node = &g_collNodes[node->parent]; // parents reach the root: checked at mapping
  }
  return coll_FindLeaf(node, x, z, quadrant);
}

int coll_CellCandidates(const CollNode* node, int q, uint16_t preferred, uint16_t* out)
{
  const uint32_t offset = node->word[q] | (node->quadrants >> (4 + q) & 1u) << 16;
  if (offset == 0 || (node->quadrants >> q & 1))
    return 0;
  const uint8_t* p = g_collLeafLists + offset;
  const int count = *p++;
  int named = 0;
  while (named < count)
  {
    const uint16_t w = Big16(p);
    p += 2;
    const int run = (w >> 13) + 1;
    // Filling from the back reverses the stored order: stored 5, 6, 7 comes out as 7, 6, 5.
    for (int k = 0; k < run && named < count; k++)
      out[count - 1 - named++] = static_cast<uint16_t>((w & 0x1FFF) + k);
  }
  for (int i = 0; i < count; i++)
    if (out[i] == preferred)
    {
      // Shifts the entries ahead of the preferred one back by one place, keeping their order: 7,
      // 6, 5 with 5 preferred becomes 5, 7, 6. COLL_NO_PREFERRED matches nothing, as a stored
      // index cannot exceed 0x1FFF + 7.
      for (int k = i; k > 0; k--)
        out[k] = out[k - 1];
      out[0] = preferred;
      break;
    }
  return count;
}

// The caller's array needs room for up to COLL_MAX_POINTS entries. The list is read without bounds
// tests, relying on CheckPolygon having passed it.
int coll_DecodePolygon(const CollPolygon* poly, Vec3* points, Matrix33* frame, uint16_t* section)
{
  const int n = poly->surface & 15;
  const uint8_t* p = g_collPointLists + poly->pointList;
  int got = 0;
  while (got < n)
  {
    const int index = Big16(p);
    p += 2;
    coll_DecodePoint(&g_collPoints[index], &points[got++]);
    if (got < n && *p >= 0xE0)
    {
      const int run = *p++ & 31;
      for (int k = 1; k <= run; k++)
        coll_DecodePoint(&g_collPoints[index + k], &points[got++]);
    }
  }
  *section = Big16(p);
  coll_DecodeFrame(poly->frame, frame);
  return n;
}

// Replaces the whole flags word, dropping the smooth and tube bits with the class. The rest pose
// holds no flags, so coll_ResetObjectPolygons does not bring them back.
void coll_DisableObjectPolygons(uint16_t objectId)
{
  for (uint32_t i = 0; i < g_collPoseCount; i++)
    if (g_collPoses[i].objectId == objectId)
      g_collPolygons[g_collPoses[i].polygon].flags = COLL_IGNORED;
}

void coll_ResetObjectPolygons(uint16_t objectId)
{
  for (uint32_t i = 0; i < g_collPoseCount; i++)
  {
    const CollObjectPose& pose = g_collPoses[i];
    if (pose.objectId != objectId)
      continue;
    std::memcpy(g_collPolygons[pose.polygon].frame, pose.frame, sizeof pose.frame);
    g_collPoints[pose.originPoint] = pose.origin;
  }
}

// Works from the rest pose, not the current one, so repeated calls do not add up and any earlier
// translation is replaced. The first matrix is applied before the second, to the frame and to the
// origin's offset from the pivot alike.
void coll_RotateObjectPolygons(uint16_t objectId, const Vec3* pivot, const Matrix33* first,
                               const Matrix33* second)
{
  for (uint32_t i = 0; i < g_collPoseCount; i++)
  {
    const CollObjectPose& pose = g_collPoses[i];
    if (pose.objectId != objectId)
      continue;
    Matrix33 rest, turned, frame;
    coll_DecodeFrame(pose.frame, &rest);
    math_MatMul(first, &rest, &turned);
    math_MatMul(second, &turned, &frame);
    for (int k = 0; k < 9; k++)
      g_collPolygons[pose.polygon].frame[k] = math_ToI16(16384.0f * frame.m[k]);
    Vec3 o, d, a, b;
    coll_DecodePoint(&pose.origin, &o);
    d = {o.x - pivot->x, o.y - pivot->y, o.z - pivot->z};
    math_MatTMulVec(&d, &a, first);
    math_MatTMulVec(&a, &b, second);
    const Vec3 moved = {pivot->x + b.x, pivot->y + b.y, pivot->z + b.z};
    coll_EncodePoint(&moved, &g_collPoints[pose.originPoint], false);
  }
}

// Starts from the current origin, so successive calls add up, and leaves the frame alone. To
// combine it with a rotation, rotate first. Entries of one object need separate origin points,
// since a shared one would move once per entry.
void coll_TranslateObjectPoints(uint16_t objectId, const Vec3* offset)
{
  for (uint32_t i = 0; i < g_collPoseCount; i++)
  {
    const CollObjectPose& pose = g_collPoses[i];
    if (pose.objectId != objectId)
      continue;
    Vec3 p;
    coll_DecodePoint(&g_collPoints[pose.originPoint], &p);
    p = {p.x + offset->x, p.y + offset->y, p.z + offset->z};
    // Rounds to the nearest 1/32, because truncation would pull the point toward zero at each call
    // and the error would build up.
    coll_EncodePoint(&p, &g_collPoints[pose.originPoint], true);
  }
}
