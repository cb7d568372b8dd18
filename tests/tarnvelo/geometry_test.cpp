// geometry_test.cpp -- the 3D pipeline's geometry on a sink of its own: matrix product and
// transform, the polygon walk's tests and bounds, shading and fog, the five-plane clip, the
// projection, scan records with their slopes and clamps, the caps, and the depth list's order.
#include <gtest/gtest.h>

#include <vector>

#include "voruzid/ClassicBoard/include/AdspGeometry.h"
#include "voruzid/ClassicBoard/include/AdspSceneGen.h"

namespace
{
struct Sink : AdspSink
{
  std::vector<uint16_t> rom = std::vector<uint16_t>(0x20000, 0);
  std::vector<uint16_t> out = std::vector<uint16_t>(ADSP_BANK_WORDS, 0);
  struct Record
  {
    int object;
    int32_t index, z;
  };
  std::vector<Record> depth;
  int16_t Rom(uint32_t i) override { return static_cast<int16_t>(rom[i & 0x1FFFF]); }
  void Out(int32_t i, int v) override
  {
    out[static_cast<size_t>(i) & 0x1FFF] = static_cast<uint16_t>(v);
  }
  void Depth(int object, int32_t index, int32_t z) override { depth.push_back({object, index, z}); }
  int32_t Word32(int i) const
  {
    return static_cast<int32_t>(out[i] | static_cast<uint32_t>(out[i + 1]) << 16);
  }
};

constexpr int16_t ID[9] = {0x4000, 0, 0, 0, 0x4000, 0, 0, 0, 0x4000};

// A sink whose page 1 holds the generated projection factors.
Sink WithProjection()
{
  Sink s;
  for (int z = 0; z < 0x10000; z++)
    s.rom[0x10000 + z] = static_cast<uint16_t>(tarn_scene::Projection(z));
  return s;
}

// A model at word 16 of nv vertices and nn normals, then the group table at word 1000.
void PutModel(Sink& s, const std::vector<std::array<int, 3>>& vertices,
              const std::vector<std::array<int, 3>>& normals)
{
  uint32_t at = 16;
  s.rom[at + 1] = static_cast<uint16_t>(vertices.size());
  s.rom[at + 2] = static_cast<uint16_t>(normals.size());
  at += 3;
  for (const auto& v : vertices)
    for (int c : v)
      s.rom[at++] = static_cast<uint16_t>(2 * c);
  for (const auto& n : normals)
    for (int c : n)
      s.rom[at++] = static_cast<uint16_t>(c);
  s.rom[at] = 1000;
}
void PutWords(Sink& s, uint32_t at, const std::vector<uint16_t>& words)
{
  for (uint16_t w : words)
    s.rom[at++] = w;
}

AdspObject ObjectAt(int x, int y, int z)
{
  AdspObject o{};
  std::copy(std::begin(ID), std::end(ID), o.matrix);
  o.position[0] = x;
  o.position[1] = y;
  o.position[2] = z;
  o.model = 16;
  return o;
}

// Runs the walk of the model in `s` and returns the polygons emitted.
int Walk(Sink& s, const AdspObject& o, AdspRun& run, const AdspView& view = {})
{
  static AdspTable table;
  const int32_t groups = AdspTransformVertices(s, o, table);
  const int before = run.polygons;
  AdspTransformAndClip(s, run, view, o, table, groups);
  return run.polygons - before;
}

TEST(AdspGeometry, MatrixProductAndTransform)
{
  // A quarter turn about y as the view, the identity object: M = V^T.
  const int16_t v[9] = {0, 0, 0x4000, 0, 0x4000, 0, -0x4000, 0, 0};
  int16_t m[9];
  AdspMatrixMultiply(ID, v, m);
  const int16_t expected[9] = {0, 0, -0x4000, 0, 0x4000, 0, 0x4000, 0, 0};
  for (int i = 0; i < 9; i++)
    EXPECT_EQ(m[i], expected[i]) << i;
  // Vertices are stored at twice their size; normals come out in 1.14 as 16-bit values.
  Sink s;
  PutModel(s, {{10, -20, 30}, {-16383, 16383, 0}}, {{0, 0, -16384}});
  AdspObject o = ObjectAt(100, 200, 0x7FFFFFF0);
  std::copy(m, m + 9, o.matrix);
  static AdspTable t;
  EXPECT_EQ(AdspTransformVertices(s, o, t), 1000);
  EXPECT_EQ(t.named, 3);
  EXPECT_EQ(t.entry[1][0], 100 - 30);
  EXPECT_EQ(t.entry[1][1], 200 - 20);
  EXPECT_EQ(t.entry[1][2], static_cast<int32_t>(0x7FFFFFF0u + 10u)) << "32-bit positions wrap";
  EXPECT_EQ(t.entry[2][2], static_cast<int32_t>(0x7FFFFFF0u - 16383u));
  EXPECT_EQ(t.entry[3][0], 16384);
  EXPECT_EQ(t.entry[3][2], 0);
  // More vertices and normals than the table holds: only the first ones are transformed.
  s.rom[17] = 0xFFFF;
  s.rom[18] = 0xFFFF;
  EXPECT_EQ(AdspTransformVertices(s, o, t), 0)
      << "the group table word lies where 3 (nv + nn) says";
  EXPECT_EQ(t.named, 0x1FFFE);
  EXPECT_EQ(t.count, ADSP_MAX_ENTRIES);
}

TEST(AdspGeometry, RecipTableAndSlopes)
{
  EXPECT_EQ(g_adspRecip[0], 0);
  EXPECT_EQ(g_adspRecip[1], 32768);
  EXPECT_EQ(g_adspRecip[64], 512);
  EXPECT_EQ(g_adspRecip[65], 32263);
  EXPECT_EQ(g_adspRecip[511], 2097152 / 511);
  const struct
  {
    AdspPoint a, b;
    int32_t slope;
  } cases[] = {
      {{0, 0}, {10, 65}, 10082},           // (10 x 32263 x 2) >> 6
      {{0, 0}, {10, 64}, 10 * 512 * 2},    // 10/64 in 16.16
      {{20, 0}, {10, 10}, -10 * 3276 * 2}, // about one pixel left a row
      {{5, 7}, {9, 7}, 0},                 // a flat edge: recip[0]
      {{0, 10}, {50, 0}, 777},             // upwards: the slope kept
      {{0, 0}, {511, 1}, 511 * 65536},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AdspSlope(c.a, c.b, 777), c.slope) << c.b.x << "," << c.b.y;
}

TEST(AdspGeometry, ClipPlanes)
{
  const auto allInside = [](const AdspVertex* v, int n)
  {
    for (int i = 0; i < n; i++)
      if (v[i].z < 100 || v[i].x > v[i].z / 2 || v[i].x < -(v[i].z / 2) || v[i].y > v[i].z / 2 ||
          v[i].y < -(v[i].z / 2))
        return false;
    return true;
  };
  const struct
  {
    const char* what;
    std::vector<AdspVertex> in;
    int count;
  } cases[] = {
      {"all nearer than 100", {{0, 0, 50}, {10, 0, 99}, {0, 10, 20}}, 0},
      {"inside", {{0, 0, 200}, {50, 0, 200}, {0, 50, 200}}, 3},
      {"one vertex at z 50", {{0, 0, 50}, {10, 0, 200}, {-10, 10, 200}}, 4},
      {"right", {{0, 0, 400}, {300, 0, 400}, {0, 100, 400}}, 4},
      {"left", {{0, 0, 400}, {-300, 0, 400}, {0, 100, 400}}, 4},
      {"bottom", {{0, 0, 400}, {100, 0, 400}, {0, -300, 400}}, 4},
      {"top", {{0, 0, 400}, {100, 0, 400}, {0, 300, 400}}, 4},
      {"across near, right and top", {{0, 0, 50}, {900, 0, 1000}, {0, 900, 1000}}, 6},
      {"wholly right", {{300, 0, 400}, {400, 0, 400}, {350, 50, 400}}, 0},
  };
  for (const auto& c : cases)
  {
    AdspVertex out[ADSP_CLIP_VERTICES];
    const int n = AdspClipPolygon(c.in.data(), static_cast<int>(c.in.size()), out, false);
    EXPECT_EQ(n, c.count) << c.what;
    EXPECT_TRUE(allInside(out, n)) << c.what;
  }
  // The near plane: two new vertices at z = 100, each on its edge (t truncated towards 0).
  const AdspVertex near[3] = {{0, 0, 50}, {10, 0, 200}, {-10, 10, 200}};
  AdspVertex out[ADSP_CLIP_VERTICES];
  ASSERT_EQ(AdspClipPolygon(near, 3, out, false), 4);
  EXPECT_EQ(out[0].z, 100);
  EXPECT_EQ(out[0].x, 4); // from (10, 0, 200): 10 - trunc(10 x 2/3)
  EXPECT_EQ(out[1].x, 10);
  EXPECT_EQ(out[3].z, 100);
  EXPECT_EQ(out[3].x, -4);
  EXPECT_EQ(out[3].y, 4);
  // The right plane: the new vertices sit on x = z / 2, z = 2x.
  const AdspVertex right[3] = {{0, 0, 400}, {300, 0, 400}, {0, 100, 400}};
  ASSERT_EQ(AdspClipPolygon(right, 3, out, false), 4);
  EXPECT_EQ(out[1].x, 200);
  EXPECT_EQ(out[1].z, 400);
  EXPECT_EQ(out[2].z, 2 * out[2].x);
  // Image polygons: dropped whole for a vertex nearer than 200, never cut.
  const AdspVertex sign[4] = {{-900, 10, 300}, {900, 10, 300}, {900, -10, 300}, {-900, -10, 199}};
  EXPECT_EQ(AdspClipPolygon(sign, 4, out, true), 0);
  EXPECT_EQ(AdspClipPolygon(sign, 3, out, true), 3);
  EXPECT_EQ(out[0].x, -900);
  // A zigzag of 32 vertices in and out of the right plane needs more than 37 vertices: dropped.
  AdspVertex zigzag[32];
  for (int i = 0; i < 32; i++)
    zigzag[i] = {static_cast<int16_t>(i % 2 ? 700 : 0), static_cast<int16_t>(i * 10), 1000};
  EXPECT_EQ(AdspClipPolygon(zigzag, 32, out, false), 0);
}

TEST(AdspGeometry, Projection)
{
  Sink s = WithProjection();
  EXPECT_EQ(tarn_scene::Projection(100), 328);
  EXPECT_EQ(tarn_scene::Projection(1024), 16384);
  const AdspVertex v[4] = {{50, 50, 100}, {0, 0, 300}, {512, -256, 1024}, {-512, 0, 1024}};
  AdspPoint p[4];
  AdspView view{};
  AdspProject(s, view, v, 4, p);
  EXPECT_EQ(p[0].x, 256 + ((50 * 328) >> 6));
  EXPECT_EQ(p[0].y, 256 + ((-50 * 328) >> 6));
  EXPECT_EQ(p[1].x, 256);
  EXPECT_EQ(p[2].x, 256 + 256);
  EXPECT_EQ(p[2].y, 256 + 128);
  EXPECT_EQ(p[3].x, 0);
  // Screen scales of 1 and more scale the whole coordinate, by 1/512.
  view.scaleX = 256;
  view.scaleY = 1024;
  AdspProject(s, view, v + 2, 1, p);
  EXPECT_EQ(p[0].x, 256);
  EXPECT_EQ(p[0].y, 768);
}

TEST(AdspGeometry, ScanRecordsClampsAndSegments)
{
  Sink s;
  AdspRun run;
  // A triangle whose right vertex projects to 700: written as 511.
  const AdspPoint tri[3] = {{100, 10}, {700, 40}, {50, 80}};
  AdspEmitPolygon(s, run, 0x0123, tri, 3, 900, 7);
  ASSERT_EQ(s.depth.size(), 1u);
  EXPECT_EQ(s.depth[0].object, 7);
  EXPECT_EQ(s.depth[0].index, 2);
  EXPECT_EQ(s.depth[0].z, 900);
  EXPECT_EQ(s.out[2], 0x0123);
  EXPECT_EQ(s.out[3], 100);
  EXPECT_EQ(s.out[4], 100);
  EXPECT_EQ(s.out[5], 10);
  // Right edge first to (511, 40), then on to (50, 80); the left edge straight to (50, 80).
  EXPECT_EQ(s.Word32(6), AdspSlope({100, 10}, {511, 40}, 0));
  EXPECT_EQ(s.Word32(8), AdspSlope({100, 10}, {50, 80}, 0));
  EXPECT_EQ(s.out[10], 31);
  EXPECT_EQ(s.Word32(11), AdspSlope({511, 40}, {50, 80}, 0));
  EXPECT_EQ(s.out[15], 41);
  EXPECT_EQ(s.out[16], 0xFFFF);
  EXPECT_EQ(s.out[17], 0xFFFF);
  EXPECT_EQ(run.words, 18);
  EXPECT_EQ(run.polygons, 1);
  // A flat-topped square: the top from the left vertex to the right one, one segment, the
  // negative coordinates clamped to 0.
  const AdspPoint square[4] = {{-5, -5}, {30, -5}, {30, 20}, {-5, 20}};
  AdspEmitPolygon(s, run, 0x0004, square, 4, 10, 0);
  EXPECT_EQ(s.out[19], 0);
  EXPECT_EQ(s.out[20], 30);
  EXPECT_EQ(s.out[21], 0);
  EXPECT_EQ(s.Word32(22), 0);
  EXPECT_EQ(s.Word32(24), 0);
  EXPECT_EQ(s.out[26], 21);
  EXPECT_EQ(s.out[27], 0xFFFF);
  // An image polygon: its points as they are.
  AdspEmitImagePolygon(s, run, 0x1001, square, 4, 10, 0);
  EXPECT_EQ(s.out[29], 0x1001);
  EXPECT_EQ(static_cast<int16_t>(s.out[30]), -5);
  EXPECT_EQ(s.out[37], 20);
  EXPECT_EQ(s.out[38], 0xFFFF);
  EXPECT_EQ(s.out[39], 0xFFFF);
  EXPECT_EQ(run.words, 40);
}

TEST(AdspGeometry, CapsSetTheOverflowFlag)
{
  const AdspPoint tri[3] = {{0, 0}, {10, 10}, {0, 10}};
  const struct
  {
    int32_t words, polygons;
    bool emitted;
  } cases[] = {
      {2, 489, true},                      // the 490th polygon
      {2, 490, false},                     // the 491st
      {7610, 489, true},                   // 8099 before it
      {7611, 489, false}, {8099, 0, true}, // a record that still fits with the order list behind it
      {8100, 0, false},
  };
  for (const auto& c : cases)
  {
    Sink s;
    AdspRun run{c.words, c.polygons, false};
    AdspEmitPolygon(s, run, 1, tri, 3, 0, 0);
    EXPECT_EQ(run.overflow, !c.emitted) << c.words << " " << c.polygons;
    EXPECT_EQ(s.depth.size(), c.emitted ? 1u : 0u);
    // Once set, nothing more is emitted, image polygons neither.
    run.overflow = true;
    const int32_t words = run.words;
    AdspEmitImagePolygon(s, run, 0x1001, tri, 3, 0, 0);
    AdspEmitPolygon(s, run, 1, tri, 3, 0, 0);
    EXPECT_EQ(run.words, words);
  }
  // A record too long to leave room for the drawing order before the bank's end.
  Sink s;
  AdspRun run{8060, 20, false};
  AdspPoint many[ADSP_CLIP_VERTICES];
  for (int i = 0; i < ADSP_CLIP_VERTICES; i++)
    many[i] = {static_cast<int16_t>(i),
               static_cast<int16_t>(i < ADSP_CLIP_VERTICES / 2 ? i : ADSP_CLIP_VERTICES - i)};
  AdspEmitPolygon(s, run, 1, many, ADSP_CLIP_VERTICES, 0, 0);
  EXPECT_TRUE(run.overflow);
}

TEST(AdspGeometry, ShadingAndFog)
{
  AdspView view{};
  const int16_t n[3] = {0, 0, -16384};
  // No light: 11585/16384 gives s = 11585 and shade 6.
  EXPECT_EQ(AdspShadePolygon(view, 3, n, 500), (3 << 4) + 16 + 6);
  EXPECT_EQ(AdspShadePolygon(view, 31, n, 500), 31);
  EXPECT_EQ(AdspShadePolygon(view, 40, n, 500), 8) << "flat: the low five bits";
  // Both lights along -z: full light gives s = 11585 + 16384.
  view.light1[2] = -16384;
  view.light2[2] = -16384;
  EXPECT_EQ(AdspShadePolygon(view, 1, n, 500), ((1 << 4) + 16) | ((11585 + 16384) * 18 / 32768));
  // Lights from behind: i < 0 gives s = 0.
  view.light1[2] = view.light2[2] = 16384;
  EXPECT_EQ(AdspShadePolygon(view, 1, n, 500), 32);
  // Fog: k = (z - start) >> 16.
  view.fog = 100;
  view.fogStart = -0x100000; // k = 16 at z 0
  const struct
  {
    int32_t z;
    int32_t s;
  } fog[] = {
      {0, (10000 * (32767 - 800)) >> 15}, {0x7FFFFFFF, 0}, // k >= 256
  };
  for (const auto& c : fog)
    EXPECT_EQ(AdspApplyFog(view, 10000, c.z), c.s) << c.z;
  view.fogStart = 0x10000;
  EXPECT_EQ(AdspApplyFog(view, 10000, 5), 10000) << "k < 0";
  view.fog = 5000;
  view.fogStart = -0x100000;
  EXPECT_EQ(AdspApplyFog(view, 10000, 0), 0) << "f above 32768";
  view.fog = 0;
  EXPECT_EQ(AdspApplyFog(view, 10000, 0), 10000);
}

// A model of one quad facing -z (and a second one at z + 5), its polygon streams in `streams`.
class Walks : public ::testing::Test
{
protected:
  void SetUp() override
  {
    s = WithProjection();
    PutModel(s, {{-50, 50, 0}, {50, 50, 0}, {50, -50, 0}, {-50, -50, 0}},
             {{0, 0, -16384}, {16384, 0, 0}});
  }
  Sink s;
  AdspRun run;
};

TEST_F(Walks, GroupsPolygonsAndTheirTests)
{
  // Group 1 shaded (value 3) with two polygons; group 2 of colour 0; group 3 flat (57, colour 25)
  // with a back-facing polygon (normal 6: n.v = 0 at its first vertex) and a front one.
  PutWords(s, 1000, {2000, 3 | 2 << 6, 2100, 0 | 1 << 6, 2200, 57 | 2 << 6, 0, 0});
  PutWords(s, 2000, {5, 1, 2, 3, 4, 0xFFFF, 5, 1, 2, 3, 0xFFFF});
  PutWords(s, 2100, {5, 1, 2, 3, 4, 0xFFFF});
  PutWords(s, 2200, {6, 1, 2, 3, 4, 0xFFFF, 5, 4, 1, 2, 0xFFFF});
  AdspObject o = ObjectAt(50, 0, 1000);
  o.shadeBits = 0x0300;
  o.objectNumber = 4;
  EXPECT_EQ(Walk(s, o, run), 3);
  ASSERT_EQ(s.depth.size(), 3u);
  // Both polygons of the shaded group start from its colour value.
  EXPECT_EQ(s.out[s.depth[0].index], 0x0300 | ((3 << 4) + 16 + 6));
  EXPECT_EQ(s.out[s.depth[1].index], 0x0300 | ((3 << 4) + 16 + 6));
  EXPECT_EQ(s.out[s.depth[2].index], 0x0300 | 25);
  EXPECT_EQ(s.depth[2].object, 4);
  EXPECT_EQ(s.depth[2].z, 1000);
}

TEST_F(Walks, BadIndicesCountsAndUnendedStreamsAreBounded)
{
  AdspObject o = ObjectAt(0, 0, 1000);
  const struct
  {
    const char* what;
    std::vector<uint16_t> stream;
    int emitted;
  } cases[] = {
      {"good", {5, 1, 2, 3, 4, 0xFFFF}, 1},
      {"index 0", {5, 1, 2, 0, 4, 0xFFFF}, 0},
      {"index nv + nn + 1", {5, 1, 2, 7, 4, 0xFFFF}, 0},
      {"normal index 0", {0, 1, 2, 3, 0xFFFF}, 0},
      {"no vertex", {5, 0xFFFF}, 0},
  };
  for (const auto& c : cases)
  {
    Sink t = s;
    PutWords(t, 1000, {2000, 20 | 1 << 6, 0, 0});
    PutWords(t, 2000, c.stream);
    AdspRun r;
    EXPECT_EQ(Walk(t, o, r), c.emitted) << c.what;
  }
  // More vertices than a polygon may have: dropped, the next polygon still read.
  {
    Sink t = s;
    PutWords(t, 1000, {2000, 20 | 2 << 6, 0, 0});
    std::vector<uint16_t> w = {5};
    for (int i = 0; i < ADSP_MAX_POLYGON_VERTICES + 1; i++)
      w.push_back(static_cast<uint16_t>(1 + i % 4));
    w.push_back(0xFFFF);
    for (uint16_t x : {5, 1, 2, 3, 4, 0xFFFF})
      w.push_back(x);
    PutWords(t, 2000, w);
    AdspRun r;
    EXPECT_EQ(Walk(t, o, r), 1);
  }
  // A group table with no end word and streams with none: the walks stop at the page's end.
  {
    Sink t = s;
    for (uint32_t i = 1000; i < 0x10000; i += 2)
      PutWords(t, i, {0xFFF0, 20 | 1 << 6});
    for (uint32_t i = 0xFFF0; i < 0x10000; i++)
      t.rom[i] = 1;
    AdspRun r;
    EXPECT_EQ(Walk(t, o, r), 0);
  }
  // Entries past the table's capacity are not there: a polygon naming one is dropped.
  {
    Sink t = s;
    t.rom[17] = ADSP_MAX_ENTRIES + 10; // nv
    t.rom[18] = 0;
    t.rom[19 + 3 * (ADSP_MAX_ENTRIES + 10)] = 1000;
    PutWords(t, 1000, {2000, 20 | 1 << 6, 0, 0});
    PutWords(t, 2000, {1, 2, 3, ADSP_MAX_ENTRIES + 5, 0xFFFF});
    AdspRun r;
    EXPECT_EQ(Walk(t, o, r), 0);
  }
}

TEST_F(Walks, RangeNearClipAndOverflowStopTheObject)
{
  PutWords(s, 1000, {2000, 20 | 3 << 6, 0, 0});
  PutWords(s, 2000, {5, 1, 2, 3, 4, 0xFFFF, 5, 1, 2, 3, 4, 0xFFFF, 5, 1, 2, 3, 4, 0xFFFF});
  // Coordinates outside 16 bits: rejected before any test.
  EXPECT_EQ(Walk(s, ObjectAt(0, 0, 40000), run), 0);
  // Entirely nearer than 100: dropped by the near clip.
  EXPECT_EQ(Walk(s, ObjectAt(0, 0, 60), run), 0);
  // The overflow: one more polygon fits, then the object stops.
  run.polygons = ADSP_MAX_POLYGONS - 1;
  EXPECT_EQ(Walk(s, ObjectAt(0, 0, 1000), run), 1);
  EXPECT_TRUE(run.overflow);
  EXPECT_EQ(run.polygons, ADSP_MAX_POLYGONS);
}

TEST(AdspGeometry, DepthListOrdersFarToNear)
{
  Sink s;
  const struct
  {
    std::vector<int32_t> keys;
    std::vector<int> order; // emission numbers, far to near
  } cases[] = {
      {{}, {}},
      {{1000, 1010}, {0, 1}}, // within 16: the later one on the near side
      {{1010, 1000}, {0, 1}},
      {{500, 800, 650}, {1, 2, 0}},
      {{1000, 2000, 1000, 3000, 10}, {3, 1, 0, 2, 4}},
      {{-5, 0x7FFFFFF0, static_cast<int32_t>(0x80000010u)}, {1, 0, 2}},
  };
  for (const auto& c : cases)
  {
    AdspDepthList list;
    AdspResetDepthList(list);
    for (size_t i = 0; i < c.keys.size(); i++)
      AdspInsertDepthSorted(list, 0, static_cast<int32_t>(10 * (i + 1)), c.keys[i]);
    AdspRun run{100, 0, false};
    const int32_t end = AdspEmitObjectOrder(s, run, list);
    EXPECT_EQ(end, 100 + static_cast<int32_t>(c.order.size()));
    EXPECT_EQ(s.out[end], 0xFFFF);
    for (size_t i = 0; i < c.order.size(); i++)
      EXPECT_EQ(s.out[100 + i], 10 * (c.order[i] + 1) - 1) << i;
  }
  // At most 490 entries; records past the 540 free ones are not taken.
  AdspDepthList list;
  AdspResetDepthList(list);
  for (int i = 0; i < 600; i++)
    AdspInsertDepthSorted(list, 0, i + 2, 600 - i);
  AdspRun run{2, 0, false};
  EXPECT_EQ(AdspEmitObjectOrder(s, run, list), 2 + ADSP_MAX_POLYGONS);
}
} // namespace
