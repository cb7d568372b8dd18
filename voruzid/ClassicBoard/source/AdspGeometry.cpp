// AdspGeometry.cpp -- transform, polygon walk, shading, clipping, projection, scan records and
// the depth list of the 3D pipeline. The DSP's 32-bit sums wrap: they are computed unsigned.
// Built without contraction into fused multiply-adds: the float steps' rounding is behaviour.
#include "voruzid/ClassicBoard/include/AdspGeometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "console/base/fuzz_mark.h"

namespace
{
int32_t Wrap(uint32_t v)
{
  return static_cast<int32_t>(v);
}
uint32_t U(int32_t v)
{
  return static_cast<uint32_t>(v);
}

// trunc towards zero, held inside int32 (NaN gives 0).
int32_t Trunc(float v)
{
  if (!(v == v))
    return 0;
  // 2147483520 is the largest float below 2^31. Converting a float outside the int32 range is
  // undefined in C++, so both ends are cut off before the cast.
  if (v >= 2147483520.0f)
    return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0f)
    return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

// Reciprocals for AdspSlope in two scales. Up to 64 an entry is 32768 / i; above that it is 64
// times larger, so that long edges keep their precision and still fit 16 bits: entry 65 is 32263,
// where 32768 / 65 would leave only 504. Entry 0 stays 0, which gives a flat edge slope 0.
constexpr std::array<uint16_t, 512> MakeRecip()
{
  std::array<uint16_t, 512> r{};
  for (int i = 1; i < 512; i++)
    r[i] = static_cast<uint16_t>(i <= 64 ? 32768 / i : 2097152 / i);
  return r;
}
constexpr std::array<uint16_t, 512> RECIP = MakeRecip();

// Sum of three 1.14 x 16-bit products, wrapped to 32 bits as the DSP's accumulator.
FUZZ_NO_HOOKS int32_t Dot3(const int16_t* m, int x, int y, int z)
{
  return Wrap(U(m[0] * x) + U(m[1] * y) + U(m[2] * z));
}

bool Fits16(int32_t v)
{
  return v >= -32768 && v <= 32767;
}
} // namespace

const uint16_t g_adspRecip[512] = {
#define R(i) RECIP[i]
#define R8(i) R(i), R(i + 1), R(i + 2), R(i + 3), R(i + 4), R(i + 5), R(i + 6), R(i + 7)
#define R64(i)                                                                                     \
  R8(i), R8(i + 8), R8(i + 16), R8(i + 24), R8(i + 32), R8(i + 40), R8(i + 48), R8(i + 56)
    R64(0),   R64(64),  R64(128), R64(192), R64(256),
    R64(320), R64(384), R64(448)
#undef R64
#undef R8
#undef R
};

// Multiplies the transpose of v by o, the same column order in which AdspCullObject applies the
// view matrix to a position. Two factors with 14 fraction bits make 28, and the shift brings back
// 14: 16384 times 16384 gives 16384. m must not overlap o or v, because entries are written while
// both are still being read.
void AdspMatrixMultiply(const int16_t o[9], const int16_t v[9], int16_t m[9])
{
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++)
    {
      const uint32_t sum = U(o[j] * v[i]) + U(o[3 + j] * v[3 + i]) + U(o[6 + j] * v[6 + i]);
      m[3 * i + j] = static_cast<int16_t>(Wrap(sum) >> 14);
    }
}

// Fills the table that AdspTransformAndClip indexes, from entry 1 on: first the nv vertices, then
// the nn normals. Vertices are shifted by 15, which matches the half scale of the object's
// position, and then moved by it. Normals are only rotated and keep 14 fraction bits. The result
// is the address of the model's group table.
FUZZ_NO_HOOKS int32_t AdspTransformVertices(AdspSink& sink, const AdspObject& object,
                                            AdspTable& table)
{
  const uint32_t model = U(object.model);
  const uint32_t nv = static_cast<uint16_t>(sink.Rom(model + 1));
  const uint32_t nn = static_cast<uint16_t>(sink.Rom(model + 2));
  table.named = static_cast<int32_t>(nv + nn);
  // Only the entries that fit are transformed, but named keeps the full number, since the group
  // table's position word lies behind all of them in ROM.
  table.count = std::min<int32_t>(table.named, ADSP_MAX_ENTRIES);
  const int16_t* m = object.matrix;
  uint32_t at = model + 3;
  for (int32_t e = 1; e <= table.count; e++, at += 3)
  {
    const int x = sink.Rom(at), y = sink.Rom(at + 1), z = sink.Rom(at + 2);
    int32_t* t = table.entry[e];
    if (static_cast<uint32_t>(e) <= nv)
    {
      t[0] = Wrap(U(Dot3(m, x, y, z) >> 15) + U(object.position[0]));
      t[1] = Wrap(U(Dot3(m + 3, x, y, z) >> 15) + U(object.position[1]));
      t[2] = Wrap(U(Dot3(m + 6, x, y, z) >> 15) + U(object.position[2]));
    }
    else
    {
      t[0] = static_cast<int16_t>(Dot3(m, x, y, z) >> 14);
      t[1] = static_cast<int16_t>(Dot3(m + 3, x, y, z) >> 14);
      t[2] = static_cast<int16_t>(Dot3(m + 6, x, y, z) >> 14);
    }
  }
  const uint32_t position = static_cast<uint16_t>(sink.Rom(model + 3 + 3 * (nv + nn)));
  // The position word holds 16 bits, so the group table is taken from the same 64K-word page as
  // the model.
  return static_cast<int32_t>((model & 0x30000u) | position);
}

// ---- shading -------------------------------------------------------------------------------
int32_t AdspApplyFog(const AdspView& view, int32_t s, int32_t maxZ)
{
  // Fog darkens s by one step for each 65536 units of depth past fogStart. With k 10 and fog 2000,
  // f is 10000 and an s of 16384 drops to 11383. From 256 steps on, or once f passes 32768, the
  // result is black.
  if (view.fog == 0)
    return s;
  const int64_t k = (static_cast<int64_t>(maxZ) - view.fogStart) >> 16;
  if (k < 0)
    return s;
  if (k >= 256)
    return 0;
  const int64_t f = (k * view.fog) >> 1;
  if (f > 32768)
    return 0;
  return static_cast<int32_t>((static_cast<int64_t>(s) * (32767 - f)) >> 15);
}

// Returns the colour word of a flat polygon. Colours from 31 on skip lighting and fog. For the
// others the two light products are added to a base of 11585/16384, so a polygon with both
// products 0 has s 11585; without fog that is shade 6, and colour 2 gives 48 | 6 = 54.
uint16_t AdspShadePolygon(const AdspView& view, int v, const int16_t normal[3], int32_t maxZ)
{
  if (v >= 31)
    return static_cast<uint16_t>(v & 31);
  const float nx = static_cast<float>(normal[0]) * (1.0f / 16384.0f);
  const float ny = static_cast<float>(normal[1]) * (1.0f / 16384.0f);
  const float nz = static_cast<float>(normal[2]) * (1.0f / 16384.0f);
  const float d1 = static_cast<float>(view.light1[0]) * nx +
                   static_cast<float>(view.light1[1]) * ny +
                   static_cast<float>(view.light1[2]) * nz;
  const float d2 = static_cast<float>(view.light2[0]) * nx +
                   static_cast<float>(view.light2[1]) * ny +
                   static_cast<float>(view.light2[2]) * nz;
  const float i = (d1 + d2) * (1.0f / 32768.0f) + 11585.0f * (1.0f / 16384.0f);
  int32_t s = i < 0.0f ? 0 : static_cast<int16_t>(Trunc(i * 16384.0f));
  s = AdspApplyFog(view, s, maxZ);
  const auto shade = static_cast<int16_t>(static_cast<int64_t>(s) * 18 / 32768);
  return static_cast<uint16_t>(((v << 4) + 16) | shade);
}

// ---- clipping ------------------------------------------------------------------------------
namespace
{
struct Plane
{
  int axis; // 0 x, 1 y
  int sign; // +1: outside when c > z/2; -1: outside when c < -z/2
};
// AdspClipPolygon numbers its tests by this table: 0 to 3 are these side planes and -1 is the near
// plane.
constexpr Plane SIDES[4] = {{0, 1}, {0, -1}, {1, -1}, {1, 1}};

int Coord(const AdspVertex& v, int axis)
{
  return axis == 0 ? v.x : v.y;
}

// A point exactly on a plane counts as inside, so the vertices Intersect creates pass the test
// they were cut for.
bool Inside(const AdspVertex& v, int test)
{
  if (test < 0)
    return v.z >= ADSP_NEAR_Z;
  const Plane& p = SIDES[test];
  const int c = Coord(v, p.axis), h = v.z / 2;
  return p.sign > 0 ? c <= h : c >= -h;
}

AdspVertex Intersect(const AdspVertex& a, const AdspVertex& b, int test)
{
  // The ends are ordered by side, not by their place in the list. The cut is then the same
  // whichever way the edge is walked, and two polygons sharing an edge meet at the same vertex.
  const bool aInside = Inside(a, test);
  const AdspVertex& in = aInside ? a : b;
  const AdspVertex& out = aInside ? b : a;
  AdspVertex r{};
  if (test < 0)
  {
    // From the inside end towards the outside one.
    const float t = static_cast<float>(ADSP_NEAR_Z - in.z) / static_cast<float>(out.z - in.z);
    r.x = static_cast<int16_t>(in.x + Trunc(static_cast<float>(out.x - in.x) * t));
    r.y = static_cast<int16_t>(in.y + Trunc(static_cast<float>(out.y - in.y) * t));
    r.z = ADSP_NEAR_Z;
    return r;
  }
  // From the outside end towards the inside one.
  const Plane& p = SIDES[test];
  const int oc = Coord(out, p.axis), ic = Coord(in, p.axis);
  // Solves c = z/2 (or -z/2) along the edge. From x 600 outside to x 200 inside, both at z 800, t
  // is (400 - 600) / (200 - 600) = 0.5, which gives x 400.
  const int half = out.z / 2;
  const float dz = static_cast<float>(in.z - out.z) * 0.5f;
  const float t = p.sign > 0 ? static_cast<float>(half - oc) / (static_cast<float>(ic - oc) - dz)
                             : static_cast<float>(-half - oc) / (static_cast<float>(ic - oc) + dz);
  r.x = static_cast<int16_t>(out.x + Trunc(static_cast<float>(in.x - out.x) * t));
  r.y = static_cast<int16_t>(out.y + Trunc(static_cast<float>(in.y - out.y) * t));
  // z is derived from the truncated coordinate and not interpolated, so rounding can't leave the
  // new vertex beside the plane.
  const int c = Coord(r, p.axis);
  r.z = static_cast<int16_t>(p.sign > 0 ? 2 * c : -2 * c);
  return r;
}

// One plane over the closed list; -1 when the result would not fit.
int ClipPlane(const AdspVertex* in, int n, AdspVertex* out, int test)
{
  // Each inside vertex is kept, and each edge that changes sides adds its cut point after it. A
  // triangle with one vertex outside therefore becomes a quadrilateral. The input and output
  // arrays must be different.
  int m = 0;
  for (int i = 0; i < n; i++)
  {
    const AdspVertex& a = in[i];
    const AdspVertex& b = in[i + 1 == n ? 0 : i + 1];
    const bool ai = Inside(a, test), bi = Inside(b, test);
    if (ai)
    {
      if (m == ADSP_CLIP_VERTICES)
        return -1;
      out[m++] = a;
    }
    if (ai != bi)
    {
      if (m == ADSP_CLIP_VERTICES)
        return -1;
      out[m++] = Intersect(a, b, test);
    }
  }
  return m;
}
} // namespace

bool AdspCheckImageDepth(const AdspVertex* v, int n)
{
  for (int i = 0; i < n; i++)
    if (v[i].z < 200)
      return false;
  return true;
}

// Returns the number of vertices in out, 0 when nothing is to be drawn. Image polygons are never
// cut: one vertex nearer than 200 drops the whole polygon, otherwise all vertices are copied
// unchanged. Other polygons pass the near plane first, so the side planes see only depths from
// ADSP_NEAR_Z on. A polygon that grows past ADSP_CLIP_VERTICES is dropped, not shortened.
int AdspClipPolygon(const AdspVertex* in, int n, AdspVertex* out, bool image)
{
  n = std::clamp(n, 0, ADSP_CLIP_VERTICES);
  if (image)
  {
    if (!AdspCheckImageDepth(in, n))
      return 0;
    std::copy(in, in + n, out);
    return n;
  }
  AdspVertex buffer[ADSP_CLIP_VERTICES];
  std::copy(in, in + n, out);
  for (int test = -1; test < 4 && n > 0; test++)
  {
    bool outside = false;
    for (int i = 0; i < n && !outside; i++)
      outside = !Inside(out[i], test);
    // A plane that cuts nothing is skipped, which saves copying the list.
    if (!outside)
      continue;
    std::copy(out, out + n, buffer);
    n = ClipPlane(buffer, n, out, test);
    if (n < 0)
      return 0;
  }
  return n;
}

void AdspProject(AdspSink& sink, const AdspView& view, const AdspVertex* v, int n,
                 AdspPoint* screen)
{
  for (int i = 0; i < n; i++)
  {
    const int r = sink.Rom(U(ADSP_PROJECTION_PAGE + v[i].z));
    // The ROM factors for depths up to 512 are used with 9 fewer shift bits than the rest, so this
    // limit has to agree with the table's layout.
    const int shift = v[i].z <= 512 ? 6 : 15;
    int sx = static_cast<int16_t>((v[i].x * r) >> shift) + 256;
    int sy = static_cast<int16_t>((-v[i].y * r) >> shift) + 256;
    // scaleX alone switches the scaling of both axes. A scale of 512 means unchanged: with 256, an
    // sx of 300 becomes 150. The unsigned shift is harmless for negative products because only the
    // low 16 bits of the result are kept.
    if (view.scaleX >= 1)
    {
      sx = static_cast<int>(U(sx * view.scaleX) >> 9);
      sy = static_cast<int>(U(sy * view.scaleY) >> 9);
    }
    screen[i] = {static_cast<int16_t>(sx), static_cast<int16_t>(sy)};
  }
}

// ---- emission ------------------------------------------------------------------------------
bool AdspOverflow(AdspRun& run, int words)
{
  // Must be asked before a record's first word is written, so that no record is left half
  // finished. Besides the record itself it reserves one word for each polygon and the end mark of
  // the order list that AdspEmitObjectOrder appends. Once set, the flag refuses every later
  // polygon of the run.
  if (run.overflow || run.words + run.polygons >= ADSP_MAX_WORDS ||
      run.polygons >= ADSP_MAX_POLYGONS || run.words + words + run.polygons + 3 > ADSP_BANK_WORDS)
    run.overflow = true;
  return run.overflow;
}

// Change of x per line with 16 fraction bits. For dx 10 and dy 4 it is 10 * 8192 * 2 = 163840, or
// 2.5. From dy 65 on the table is 64 times larger and the shift by 6 takes that out: dx 130 over
// 65 lines gives 131068, just under 2. An edge that goes up keeps the previous slope.
int32_t AdspSlope(const AdspPoint& a, const AdspPoint& b, int32_t previous)
{
  const int dy = b.y - a.y;
  if (dy < 0)
    return previous;
  const int32_t s = Wrap(U(b.x - a.x) * g_adspRecip[std::min(dy, 511)] * 2u);
  return dy >= 65 ? s >> 6 : s;
}

// Writes a polygon as a start line and a row of segments, each with two slopes and a line count.
// From the top, the left chain walks the points backwards and the right chain forwards. For
// (100,0), (200,0), (150,50) both chains reach the third point at once, so one segment of 51 lines
// follows the start values 100, 200, 0.
void AdspEmitPolygon(AdspSink& sink, AdspRun& run, uint16_t word, const AdspPoint* points, int n,
                     int32_t maxZ, int objectNumber)
{
  n = std::clamp(n, 0, ADSP_CLIP_VERTICES);
  // One colour word, three start words and two end words make the 6; a segment takes 5 words, and
  // room for n of them is asked for.
  if (n == 0 || AdspOverflow(run, 6 + 5 * n))
    return;
  run.polygons++;
  AdspPoint p[ADSP_CLIP_VERTICES];
  // Clamping keeps every height difference within the 512 entries of the reciprocal table.
  for (int i = 0; i < n; i++)
    p[i] = {static_cast<int16_t>(std::clamp<int>(points[i].x, 0, 511)),
            static_cast<int16_t>(std::clamp<int>(points[i].y, 0, 511))};
  const int32_t record = run.words;
  const auto put = [&](int v) { sink.Out(run.words++, v); };
  put(word);
  sink.Depth(objectNumber, record, maxZ);
  const auto pred = [n](int i) { return i == 0 ? n - 1 : i - 1; };
  const auto succ = [n](int i) { return i + 1 == n ? 0 : i + 1; };
  int l = 0, r = 0;
  for (int i = 1; i < n; i++)
  {
    if (p[i].y < p[r].y)
      l = r = i;
    else if (p[i].y == p[r].y)
    {
      if (p[i].x <= p[l].x)
        l = i;
      else if (p[i].x >= p[r].x)
        r = i;
    }
  }
  const auto same = [&](int a, int b) { return p[a].x == p[b].x && p[a].y == p[b].y; };
  // Steps over points that coincide with the start, so the first edge of either chain has a
  // length. The counter ends the loop when all points are equal.
  for (int k = 0; k < n && same(l, pred(l)) && pred(l) != l; k++)
    l = pred(l);
  for (int k = 0; k < n && same(r, succ(r)) && succ(r) != r; k++)
    r = succ(r);
  put(p[l].x);
  put(p[r].x);
  put(p[r].y);
  int cur = p[r].y;
  int nl = pred(l), nr = succ(r);
  int32_t ls = 0, rs = 0;
  const auto segment = [&](int count)
  {
    put(rs & 0xFFFF);
    put(static_cast<int>(U(rs) >> 16));
    put(ls & 0xFFFF);
    put(static_cast<int>(U(ls) >> 16));
    put(count);
  };
  if (p[nl].y >= cur && p[nr].y >= cur)
  {
    ls = AdspLeftSlope(p[l], p[nl], ls);
    rs = AdspRightSlope(p[r], p[nr], rs);
    // Each pass moves a chain one vertex on; a closed list needs at most n of them.
    for (int pass = 0; pass <= n; pass++)
    {
      const int yl = p[nl].y, yr = p[nr].y;
      // The count includes both end lines, so the line of a shared vertex is counted in the
      // segment above it and in the one below.
      segment(std::min(yl, yr) - cur + 1);
      if (nl == nr)
        break;
      // The chain whose vertex comes first moves on; the other keeps its slope for the next
      // segment.
      if (yl < yr)
      {
        cur = yl;
        l = nl;
        nl = pred(nl);
        if (p[nl].y < cur)
          break;
        ls = AdspLeftSlope(p[l], p[nl], ls);
        continue;
      }
      cur = yr;
      r = nr;
      nr = succ(nr);
      if (p[nr].y < cur || (yl == yr && nr == nl))
        break;
      rs = AdspRightSlope(p[r], p[nr], rs);
      // When both chains reach a vertex on the same line, the left one has to move on as well
      // before the next segment.
      if (yl != yr)
        continue;
      l = nl;
      nl = pred(nl);
      if (p[nl].y < cur)
        break;
      ls = AdspLeftSlope(p[l], p[nl], ls);
    }
  }
  put(0xFFFF);
  put(0xFFFF);
}

// The record is the colour word, the n points and two end words, hence 3 + 2n. The coordinates go
// out as projected, without the 0 to 511 clamp of AdspEmitPolygon.
void AdspEmitImagePolygon(AdspSink& sink, AdspRun& run, uint16_t word, const AdspPoint* points,
                          int n, int32_t maxZ, int objectNumber)
{
  n = std::clamp(n, 0, ADSP_CLIP_VERTICES);
  if (n == 0 || AdspOverflow(run, 3 + 2 * n))
    return;
  run.polygons++;
  const int32_t record = run.words;
  sink.Out(run.words++, word);
  sink.Depth(objectNumber, record, maxZ);
  for (int i = 0; i < n; i++)
  {
    sink.Out(run.words++, points[i].x);
    sink.Out(run.words++, points[i].y);
  }
  sink.Out(run.words++, 0xFFFF);
  sink.Out(run.words++, 0xFFFF);
}

void AdspSink::Image(AdspRun& run, uint16_t word, const AdspPoint* points, int n, int32_t z,
                     int objectNumber)
{
  AdspEmitImagePolygon(*this, run, word, points, n, z, objectNumber);
}

// ---- the polygon walk ----------------------------------------------------------------------
namespace
{
// A polygon's indices from ROM word `stream` of the page up to its 0xFFFF, kept while they fit;
// false when the stream leaves the page or the walk's budget runs out first. A run reads up to
// a million words here.
FUZZ_NO_HOOKS bool ReadPolygonIndices(AdspSink& sink, AdspRun& run, uint32_t page, uint32_t budget,
                                      uint32_t& stream, uint16_t* index, int& count, bool& fits)
{
  while (stream <= 0xFFFFu && run.walked < budget)
  {
    run.walked++;
    const auto w = static_cast<uint16_t>(sink.Rom(page | stream++));
    if (w == 0xFFFF)
      return true;
    // Words that don't fit are still read up to the end mark, because stream must be left at the
    // start of the group's next polygon.
    if (count <= ADSP_MAX_POLYGON_VERTICES)
      index[count++] = w;
    else
      fits = false;
  }
  return false;
}
} // namespace

// Walks the group table, whose entries are a stream position and a header word; position 0 ends
// it. Header 0x10C5 means colour 5, three polygons, image type 1. In a polygon's index list the
// first index names the normal and the rest the vertices. Each polygon is checked, tested for
// facing, shaded, clipped, projected and emitted, in that order. The table must come from
// AdspTransformVertices for the same object.
void AdspTransformAndClip(AdspSink& sink, AdspRun& run, const AdspView& view,
                          const AdspObject& object, const AdspTable& table, int32_t groupTable)
{
  const uint32_t page = U(groupTable) & ~0xFFFFu;
  // Each object gets its own allowance inside the run's total, so one endless index stream can't
  // use up the whole run unless little is left.
  const uint32_t budget = std::min(run.walked + ADSP_MAX_OBJECT_WALK, ADSP_MAX_RUN_WALK);
  const auto word = [&](uint32_t pos)
  {
    run.walked++;
    return static_cast<uint16_t>(sink.Rom(page | pos));
  };
  const int32_t usable = std::min(table.count, table.named);
  uint16_t index[ADSP_MAX_POLYGON_VERTICES + 1];
  AdspVertex vertices[ADSP_CLIP_VERTICES], clipped[ADSP_CLIP_VERTICES];
  AdspPoint screen[ADSP_CLIP_VERTICES];
  for (uint32_t g = U(groupTable) & 0xFFFFu; g + 1 <= 0xFFFFu && run.walked < budget; g += 2)
  {
    uint32_t stream = word(g);
    const uint16_t header = word(g + 1);
    if (stream == 0)
      break;
    const int colour = header & 63;
    if (colour == 0)
      continue;
    const int polygons = ((header >> 6) & 63) == 0 ? 1 : (header >> 6) & 63;
    const bool image = (header >> 12) == 1;
    for (int k = 0; k < polygons; k++)
    {
      int count = 0;
      bool fits = true;
      const bool ended = ReadPolygonIndices(sink, run, page, budget, stream, index, count, fits);
      if (!ended)
        break; // the stream ran off its page
      // Indices start at 1 and must lie in the filled part of the table. The 16-bit check comes
      // before the casts below, which would otherwise fold a far vertex back into view.
      bool ok = fits && count >= 2;
      for (int i = 0; i < count && ok; i++)
      {
        ok = index[i] >= 1 && index[i] <= usable;
        for (int c = 0; c < 3 && ok; c++)
          ok = Fits16(table.entry[index[i]][c]);
      }
      if (!ok)
        continue;
      const int32_t* nv = table.entry[index[0]];
      const int32_t* first = table.entry[index[1]];
      const float d = static_cast<float>(nv[0]) * (1.0f / 16384.0f) * static_cast<float>(first[0]) +
                      static_cast<float>(nv[1]) * (1.0f / 16384.0f) * static_cast<float>(first[1]) +
                      static_cast<float>(nv[2]) * (1.0f / 16384.0f) * static_cast<float>(first[2]);
      // The viewer sits at the origin, so a normal that doesn't point against the first vertex
      // belongs to a face turned away or seen edge-on. Normal (0, 0, -16384) with a vertex at z
      // 1000 gives -1000 and is drawn.
      if (d >= 0.0f)
        continue;
      const int n = count - 1;
      // The greatest depth before clipping, never below 0; it serves both as the fog depth and as
      // the polygon's sorting key.
      int32_t maxZ = 0;
      for (int i = 0; i < n; i++)
      {
        const int32_t* e = table.entry[index[1 + i]];
        vertices[i] = {static_cast<int16_t>(e[0]), static_cast<int16_t>(e[1]),
                       static_cast<int16_t>(e[2])};
        maxZ = std::max(maxZ, static_cast<int32_t>(vertices[i].z));
      }
      // Every polygon starts from the group's colour: a shaded word is no colour value.
      const int16_t normal[3] = {static_cast<int16_t>(nv[0]), static_cast<int16_t>(nv[1]),
                                 static_cast<int16_t>(nv[2])};
      uint16_t colourWord = image ? static_cast<uint16_t>(colour | 0x1000)
                                  : AdspShadePolygon(view, colour, normal, maxZ);
      colourWord |= object.shadeBits;
      const int m = AdspClipPolygon(vertices, n, clipped, image);
      if (m == 0)
        continue;
      AdspProject(sink, view, clipped, m, screen);
      if (image)
        sink.Image(run, colourWord, screen, m, maxZ, object.objectNumber);
      else
        AdspEmitPolygon(sink, run, colourWord, screen, m, maxZ, object.objectNumber);
      if (run.overflow)
        return;
    }
  }
}

// ---- the depth list ------------------------------------------------------------------------
namespace
{
constexpr uint16_t FAR0 = 0, FAR1 = 1, NEAR2 = 2, NEAR3 = 3, FIRST_FREE = 4;
}

// Two fixed records close each end of the list, so inserting never has to treat an empty list or
// an end specially. The remaining records form a free list through nearLink; the last one points
// to ADSP_DEPTH_RECORDS, which marks it as used up.
void AdspResetDepthList(AdspDepthList& list)
{
  for (int i = 0; i < ADSP_DEPTH_RECORDS; i++)
    list.r[i] = {0, 0, static_cast<uint16_t>(i + 1), 0, 0};
  list.r[FAR0] = {0x7FFFFFFF, FAR0, FAR1, 0, 0};
  list.r[FAR1] = {0x7FFFFFFF, FAR0, NEAR2, 0, 0};
  list.r[NEAR2] = {std::numeric_limits<int32_t>::min(), FAR1, NEAR3, 0, 0};
  list.r[NEAR3] = {std::numeric_limits<int32_t>::min(), NEAR2, NEAR3, 0, 0};
  list.freeHead = FIRST_FREE;
}

void AdspInsertDepthSorted(AdspDepthList& list, int objectNumber, int32_t recordIndex, int32_t key)
{
  // With no free record the polygon gets no place in the order, though its words are already
  // written.
  if (list.freeHead < FIRST_FREE || list.freeHead >= ADSP_DEPTH_RECORDS)
    return;
  const uint16_t n = list.freeHead;
  list.freeHead = list.r[n].nearLink;
  AdspDepthRecord& rec = list.r[n];
  rec.key = key;
  rec.object = static_cast<uint16_t>(objectNumber);
  rec.index = static_cast<uint16_t>(recordIndex);
  // Records up to 16 units nearer than the new one still count as being behind it, so polygons of
  // almost equal depth keep the order in which they arrived. A key of 1000 goes in front of an
  // existing 990 but behind a 980.
  const int32_t t = Wrap(U(key) - 16u);
  uint16_t at = list.r[NEAR2].farLink;
  uint16_t farSide, nearSide;
  if (list.r[at].key < t)
  {
    for (int step = 0; step < ADSP_DEPTH_RECORDS - 1 && at != FAR1 && list.r[at].key < t; step++)
      at = list.r[at].farLink;
    farSide = at;
    nearSide = list.r[at].nearLink;
  }
  else
  {
    for (int step = 0; step < ADSP_DEPTH_RECORDS - 1 && at != NEAR2 && list.r[at].key >= t; step++)
      at = list.r[at].nearLink;
    nearSide = at;
    farSide = list.r[at].farLink;
  }
  rec.farLink = farSide;
  rec.nearLink = nearSide;
  list.r[farSide].nearLink = n;
  list.r[nearSide].farLink = n;
}

// Appends the order list behind the polygon records, farthest first, so it has to run after the
// last polygon. Each entry is the record's word index less one. Returns the position of the
// closing 0xFFFF, not the one after it.
int32_t AdspEmitObjectOrder(AdspSink& sink, AdspRun& run, const AdspDepthList& list)
{
  uint16_t at = list.r[FAR1].nearLink;
  for (int k = 0; k < ADSP_MAX_POLYGONS && at != NEAR2 && at < ADSP_DEPTH_RECORDS; k++)
  {
    sink.Out(run.words++, list.r[at].index - 1);
    at = list.r[at].nearLink;
  }
  const int32_t end = run.words;
  sink.Out(run.words++, 0xFFFF);
  return end;
}
