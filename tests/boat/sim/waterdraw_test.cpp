// waterdraw_test.cpp -- the water surface drawing over small generated tracks: rows by length and
// distance, vertex counts by distance from the nearest row, the strip patterns, chain ends, colour
// and alpha bytes, the packet buffers in turn, the limits and both waterfall passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "boat/engine/flow.h"
#include "boat/engine/gfx.h"
#include "boat/engine/view.h"
#include "boat/engine/light.h"
#include "boat/engine/worldlight.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/obsys.h"
#include "boat/engine/ps2mesh.h"
#include "boat/engine/sector.h"
#include "boat/sim/water.h"
#include "boat/sim/waterdraw.h"
#include "boat/sim/waterfall.h"
#include "console/ee/heap.h"
#include "tests/boat/support/game_standin.h"
#include "tests/support/boat/track_fixture.h"
#include "tools/mkr2/r2_track.h"

namespace
{
// Sectors along +z between edges at the given z, 200 wide, flat at height 0; linked in a chain
// unless `unlinked` names a sector that does not follow the one before it; every sector sees
// every sector.
struct Course
{
  std::vector<float> edgeZ;
  std::vector<float> opacity; // per sector, default 0.4
  std::vector<int> unlinked;
  std::vector<int> light; // per sector: index of a sector light of intensity 0.3, or -1
  int endFalls = -1;      // the sector whose end edge is a waterfall edge
  float amplitude = 0.5f;
  float grey = 1.0f; // the sectors' colour
};

uint8_t* s_meshBlock;

TrackRecord* Load(const Course& c, bool on = true)
{
  boat_fakes::Init(8u << 20);
  boat_fakes::ResetSim();
  boat_game::Reset();
  if (!s_meshBlock)
    s_meshBlock = static_cast<uint8_t*>(console::ee::HeapAllocAligned(64, 1u << 20));
  meshmem_Init(s_meshBlock, 1u << 20);
  obsys_Init();
  mesh3d_ResetLightRange();
  sector_Init();
  water_Init();
  waterfall_Startup();
  r2build::Track t;
  const int n = static_cast<int>(c.edgeZ.size()) - 1;
  for (float z : c.edgeZ)
  {
    r2build::TrackEdge e;
    e.x = -100;
    e.z = z;
    e.dx = 200;
    e.dz = 0;
    t.edges.push_back(e);
  }
  r2build::TrackLightDef grey;
  grey.intensity = 0.3f;
  t.lights.push_back(grey);
  for (int i = 0; i < n; ++i)
  {
    r2build::TrackSector s;
    s.nearEdge = i;
    s.farEdge = i + 1;
    for (int k = 0; k < n; ++k)
      s.visible.push_back(k);
    s.color[0] = s.color[1] = s.color[2] = c.grey;
    if (static_cast<size_t>(i) < c.light.size())
      s.light = c.light[static_cast<size_t>(i)];
    t.sectors.push_back(s);
  }
  for (int i = 0; i + 1 < n; ++i)
    if (std::find(c.unlinked.begin(), c.unlinked.end(), i + 1) == c.unlinked.end())
      t.links.push_back({i, i + 1, {}});
  TrackRecord* track = boat_fakes::PlaceTrack(r2build::TrackEntry("HWATERDRAW_", t));
  EXPECT_NE(track, nullptr);
  if (!track)
    return nullptr;
  for (int i = 0; i < n; ++i)
  {
    auto* w = reinterpret_cast<float*>(&track->sectors.get()[i]);
    w[2] = c.amplitude;
    w[3] = static_cast<size_t>(i) < c.opacity.size() ? c.opacity[static_cast<size_t>(i)] : 0.4f;
  }
  if (c.endFalls >= 0)
  {
    auto* e = reinterpret_cast<int32_t*>(&track->edges.get()[c.endFalls + 1]);
    e[4] = 1;
    e[14] = 1; // no waterfall object
  }
  testing::internal::CaptureStdout();
  EXPECT_EQ(sector_LoadCache(track, 0), 1);
  testing::internal::GetCapturedStdout();
  water_AllowReflections(1);
  water_SetReflections(on);
  gameloop_FrameCounter = 7;
  return track;
}

// One frame's water from sector `camera`, what it printed in *said.
const WaterFrame& Draw(int camera, std::string* said = nullptr)
{
  testing::internal::CaptureStdout();
  water_DrawVisible(0, 0, &sector_Sectors[camera]);
  const std::string out = testing::internal::GetCapturedStdout();
  if (said)
    *said = out;
  return water_DrawnFrame();
}

// Rows of each sector in the frame.
std::vector<int> RowsPerSector(const WaterFrame& f)
{
  std::vector<int> rows(sector_Count, 0);
  for (int i = 0; i < f.rowCount; ++i)
    ++rows[sector_Index(f.rows[i].sector)];
  return rows;
}

int Count(const std::string& text, const std::string& what)
{
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    ++n;
  return n;
}
} // namespace

TEST(WaterRows, ByLengthAndDistance)
{
  const struct
  {
    float length, distance;
    int twoPlayer, rows;
  } cases[] = {
      {80, 0, 0, 1},     {79, 0, 0, 1},     {1000, 0, 0, 12}, {1000, 999, 0, 12},
      {1000, 0, 1, 5},   {800, 1500, 0, 7}, {2000, 0, 0, 15}, {1200, 0, 0, 15},
      {160, 5000, 0, 1}, {800, 3000, 0, 1}, {0, 0, 0, 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(water_RowCount(c.length, c.distance, c.twoPlayer), c.rows)
        << c.length << " long, " << c.distance << " away, two players " << c.twoPlayer;
}

TEST(WaterRows, ASectorGivesItsRowsAndTheClosingRows)
{
  // 80 long: one row and the closing row; 1000 long seen from itself: 12 rows.
  ASSERT_NE(Load({{0, 80}}), nullptr);
  const WaterFrame& one = Draw(0);
  ASSERT_EQ(one.rowCount, 2);
  EXPECT_EQ(one.rows[0].start[2], 0.0f);
  EXPECT_EQ(one.rows[1].start[2], 80.0f);
  // The nearest row to the chase camera's origin is the first: 16 and 14 vertices, 28 triangles.
  EXPECT_EQ(one.nearest, 0);
  EXPECT_EQ(one.rowVertices[0], 16);
  EXPECT_EQ(one.rowVertices[1], 14);
  EXPECT_EQ(one.triangleCount, 16 + 14 - 2);
  // Each triangle is the pattern's vertices in its order.
  const uint8_t(*tri)[3] = nullptr;
  ASSERT_EQ(water_StripPattern(16, 14, &tri), one.triangleCount);
  for (int t = 0; t < one.triangleCount; ++t)
    for (int e = 0; e < 3; ++e)
      EXPECT_EQ(
          std::memcmp(&one.triangles[3 * t + e], &one.vertices[tri[t][e]], sizeof(WaterVertex)), 0)
          << "triangle " << t << " corner " << e;

  ASSERT_NE(Load({{0, 1000, 1080}}), nullptr);
  const WaterFrame& f = Draw(0);
  const std::vector<int> rows = RowsPerSector(f);
  EXPECT_EQ(rows[0], 12);
  EXPECT_EQ(rows[1], 1 + 1) << "the last sector of the range closes the strip";
  for (int k = 0; k < 12; ++k)
    EXPECT_FLOAT_EQ(f.rows[k].start[2], 1000.0f * static_cast<float>(k) / 12.0f);

  game_TwoPlayer = 1;
  EXPECT_EQ(RowsPerSector(Draw(0))[0], 5);
  game_TwoPlayer = 0;
}

TEST(WaterRows, ThinnedFarFromTheCameraSector)
{
  // Sector 1 is 800 long (10 rows of its own); its centre is 1500 from sector 0's centre when
  // sector 0 is 2200 long (1100 + 400 = 1500).
  ASSERT_NE(Load({{0, 2200, 3000}}), nullptr);
  EXPECT_EQ(RowsPerSector(Draw(0))[1], 7 + 1);
}

TEST(WaterRange, SectorsBehindTheViewAreLeftOutAtBothEnds)
{
  // Ten sectors of 100 along +z; the eye at z 550 looks along +z, so sectors 0-3 (their
  // bounding points reach z 470) lie behind it. The list is searched from both ends only: the
  // range is 4 to 9.
  Course c;
  for (int i = 0; i <= 10; ++i)
    c.edgeZ.push_back(100.0f * static_cast<float>(i));
  ASSERT_NE(Load(c), nullptr);
  gfx_InitScreenState();
  gfx_OpenScreen(2);
  gfx_SetProjection(16384, 2000.0f);
  static View view;
  const float eye[3] = {0, 20, 550}, target[3] = {0, 0, 1000};
  view_SetLookAt(&view, eye, target);
  view_Build(&view);
  view_Set(&view);
  const WaterFrame& f = Draw(5);
  EXPECT_EQ(f.rangeCount, 6);
  ASSERT_GT(f.rowCount, 0);
  EXPECT_EQ(sector_Index(f.rows[0].sector), 4u);
  // Turned round, the eye sees sectors 0-6 (sector 6's points reach back to z 530).
  const float back[3] = {0, 0, 0};
  view_SetLookAt(&view, eye, back);
  view_Build(&view);
  view_Set(&view);
  EXPECT_EQ(Draw(5).rangeCount, 7);
  EXPECT_EQ(sector_Index(water_DrawnFrame().rows[0].sector), 0u);
  view_Current = nullptr;
}

TEST(WaterVertices, CountsFallByTwoAwayFromTheNearestRow)
{
  const int expected[] = {16, 14, 12, 10, 8, 6, 4, 2, 2, 2};
  for (int away = 0; away < 10; ++away)
  {
    EXPECT_EQ(water_RowVertexCount(20 + away, 20), expected[away]) << away;
    EXPECT_EQ(water_RowVertexCount(20 - away, 20), expected[away]) << -away;
  }
  // Without a nearest row the nearest index counts as -1.
  EXPECT_EQ(water_RowVertexCount(0, -1), 14);
  EXPECT_EQ(water_RowVertexCount(7, -1), 2);
}

TEST(WaterStrips, PatternsJoinTwoRows)
{
  water_InitDraw();
  auto pattern = [](int n, int m)
  {
    const uint8_t(*tri)[3] = nullptr;
    const int k = water_StripPattern(n, m, &tri);
    std::vector<std::vector<int>> out;
    for (int t = 0; t < k; ++t)
      out.push_back({tri[t][0], tri[t][1], tri[t][2]});
    return out;
  };
  using T = std::vector<std::vector<int>>;
  EXPECT_EQ(pattern(2, 2), (T{{2, 3, 1}, {1, 0, 2}}));
  EXPECT_EQ(
      pattern(6, 4),
      (T{{6, 1, 0}, {6, 7, 1}, {7, 2, 1}, {7, 3, 2}, {7, 8, 3}, {8, 4, 3}, {8, 9, 4}, {9, 5, 4}}));
  EXPECT_EQ(
      pattern(4, 6),
      (T{{4, 5, 0}, {5, 1, 0}, {5, 6, 1}, {6, 2, 1}, {6, 7, 2}, {7, 8, 2}, {8, 3, 2}, {8, 9, 3}}));
  // Every pair that occurs: n + m - 2 triangles over every vertex of both rows, each triangle
  // touching both rows; pairs that never occur have none.
  for (int n = 2; n <= 16; n += 2)
    for (int m = n - 2; m <= n + 2; m += 2)
    {
      if (m < 2 || m > 16 || (m == n && n != 2))
        continue;
      const T p = pattern(n, m);
      ASSERT_EQ(static_cast<int>(p.size()), n + m - 2) << n << " over " << m;
      std::vector<int> used(static_cast<size_t>(n + m), 0);
      for (const auto& t : p)
      {
        int first = 0;
        for (int v : t)
        {
          ASSERT_LT(v, n + m);
          ++used[static_cast<size_t>(v)];
          first += v < n;
        }
        EXPECT_TRUE(first == 1 || first == 2) << n << " over " << m;
      }
      for (int v = 0; v < n + m; ++v)
        EXPECT_GT(used[static_cast<size_t>(v)], 0) << n << " over " << m << " vertex " << v;
    }
  EXPECT_EQ(water_StripPattern(4, 4, nullptr), 0);
  EXPECT_EQ(water_StripPattern(4, 8, nullptr), 0);
  EXPECT_EQ(water_StripPattern(18, 16, nullptr), 0);
}

TEST(WaterStrips, AChainEndStopsTheStrip)
{
  // Sectors 0 and 1 are not linked: the visible list is ordered [0 (end), 1 (start), 2 (end)].
  Course c{{0, 80, 160, 240}};
  c.unlinked = {1};
  ASSERT_NE(Load(c), nullptr);
  const WaterFrame& f = Draw(0);
  ASSERT_EQ(f.rowCount, 5);
  EXPECT_EQ(f.rows[1].chainEnd, 1) << "sector 0's closing row";
  EXPECT_EQ(f.rows[2].chainStart, 1);
  int expected = 0;
  for (int i = 0; i + 1 < f.rowCount; ++i)
    if (!f.rows[i].chainEnd)
      expected += f.rowVertices[i] + f.rowVertices[i + 1] - 2;
  EXPECT_EQ(f.triangleCount, expected);
  // Rows with a chain mark carry no waves.
  for (int v = f.rowVertices[0]; v < f.rowVertices[0] + f.rowVertices[1]; ++v)
    EXPECT_EQ(f.vertices[v].pos[1], 0.0f);
}

TEST(WaterColour, AlphaAndColourBytes)
{
  Course c{{0, 80, 160, 240}};
  c.opacity = {1.0f, 0.0f, 0.0f};
  c.amplitude = 0.0f;
  ASSERT_NE(Load(c), nullptr);
  const WaterFrame& f = Draw(0);
  ASSERT_EQ(f.rowCount, 4);
  EXPECT_EQ(f.rows[0].alpha, 255);
  EXPECT_EQ(f.vertices[0].rgba[3], 127) << "full opacity";
  EXPECT_EQ(f.rows[2].alpha, 0);
  const int third = f.rowVertices[0] + f.rowVertices[1];
  EXPECT_EQ(f.vertices[third].rgba[3], 0) << "opacity 0";
  // White sector colour: red and green 255 -> 177, blue 190 -> 145.
  EXPECT_EQ(f.vertices[0].rgba[0], 177);
  EXPECT_EQ(f.vertices[0].rgba[1], 177);
  EXPECT_EQ(f.vertices[0].rgba[2], 145);
  const struct
  {
    float in;
    uint8_t out;
  } bytes[] = {{0, 0}, {-3, 0}, {99.9f, 99}, {100, 100}, {102, 101}, {255, 177}, {600, 255}};
  for (const auto& b : bytes)
    EXPECT_EQ(water_ColorByte(b.in), b.out) << b.in;
}

TEST(WaterColour, TheSectorLightIsAGreyLevel)
{
  Course c{{0, 80}};
  c.light = {0};
  ASSERT_NE(Load(c), nullptr);
  const WaterFrame& f = Draw(0);
  ASSERT_GT(f.vertexCount, 0);
  EXPECT_EQ(f.vertices[0].rgba[0], 76);
  EXPECT_EQ(f.vertices[0].rgba[1], 76);
  EXPECT_EQ(f.vertices[0].rgba[2], 57);
}

TEST(WaterColour, ASpotLightAddsItsColourBelowIt)
{
  Course c{{0, 80}};
  c.grey = 0.4f;
  c.amplitude = 0.0f;
  ASSERT_NE(Load(c), nullptr);
  // White, range 100 and falloff 1, 50 above the middle of the first row, shining down.
  WorldLight* spot = worldlight_Alloc();
  ASSERT_NE(spot, nullptr);
  light_InitSpot(&spot->light, 0, 50, 0, 0, 1, 0, 100, 1);
  light_SetColor(&spot->light, 1, 1, 1);
  worldlight_Attach(spot, nullptr);
  worldlight_UpdateSectors(spot);
  // Grey 0.4 is 102 -> 101; under the spot 0.4 + (10000 - 2500) / 10000 = 1.15 -> clamped to 1.
  const WaterFrame& f = Draw(0);
  ASSERT_EQ(f.rowVertices[0], 16);
  const WaterVertex& middle = f.vertices[7];
  EXPECT_NEAR(middle.pos[0], -100.0f / 15.0f, 1e-4f);
  EXPECT_GT(middle.rgba[0], 170);
  EXPECT_EQ(f.vertices[0].rgba[0], 101) << "the bank, 100 away, is out of its range";
  EXPECT_EQ(f.vertices[f.rowVertices[0]].rgba[0], 101) << "the far row, 94 away, outside its cone";
  // Render mode 1 draws unlit.
  mesh3d_SetRenderMode(1);
  EXPECT_EQ(Draw(0).vertices[7].rgba[0], 101);
  mesh3d_SetRenderMode(0);
}

TEST(WaterPackets, FourBuffersInTurnAndTheWaterBlend)
{
  ASSERT_NE(Load({{0, 80, 160}}), nullptr);
  std::vector<uint32_t> packets;
  for (int frame = 0; frame < 6; ++frame)
  {
    ++gameloop_FrameCounter;
    packets.push_back(Draw(0).packet);
  }
  for (int i = 0; i < 4; ++i)
    EXPECT_NE(packets[static_cast<size_t>(i)], 0u);
  EXPECT_NE(packets[0], packets[1]);
  EXPECT_NE(packets[1], packets[2]);
  EXPECT_NE(packets[2], packets[3]);
  EXPECT_EQ(packets[4], packets[0]);
  EXPECT_EQ(packets[5], packets[1]);
  EXPECT_NE(packets[0] & PS2MESH_UNLIT, 0u);
  // The unload gives the buffers back to the mark taken before them; the next draw takes them
  // again from the same place.
  water_UnloadDraw();
  ++gameloop_FrameCounter;
  EXPECT_EQ(Draw(0).packet, packets[0]);
}

TEST(WaterPackets, SwitchedOffDrawsNothingButTheFirstPass)
{
  Course c{{0, 80, 160}};
  ASSERT_NE(Load(c, false), nullptr);
  const float lip[3] = {0, 0, 40}, dir[3] = {0, -0.2f, 1};
  Waterfall* w = waterfall_Add(lip, dir, 0, 100, 50);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(Draw(0).rowCount, 0);
  EXPECT_EQ(w->sheetDrawn, 0u) << "no second pass";
  gameloop_DrawCounter = 40;
  const uint32_t list[1] = {console::ee::AddrOf(&sector_Sectors[0])};
  water_DrawSectorList(list, 1, &sector_Sectors[0]);
  EXPECT_EQ(w->drawStamp, 40u) << "the first pass stamps it";
  // Switched on only while allowed.
  water_AllowReflections(0);
  water_SetReflections(1);
  EXPECT_EQ(water_ReflectionsOn(), 0);
  water_AllowReflections(1);
  water_SetReflections(1);
  EXPECT_EQ(water_ReflectionsOn(), 1);
  gameloop_DrawCounter = 42;
  EXPECT_GT(Draw(0).rowCount, 0);
  EXPECT_EQ(w->sheetDrawn, 1u) << "the second pass";
}

TEST(WaterLimits, StopAddingAndWarnOnce)
{
  // 120 sectors of 80 in view: the range stops at 100.
  Course many;
  for (int i = 0; i <= 120; ++i)
    many.edgeZ.push_back(80.0f * static_cast<float>(i));
  ASSERT_NE(Load(many), nullptr);
  std::string said;
  const WaterFrame& f = Draw(0, &said);
  EXPECT_EQ(f.rangeCount, WATERDRAW_MAX_SECTORS);
  EXPECT_EQ(Count(said, "More than 100 water sectors"), 1);
  Draw(0, &said);
  EXPECT_EQ(Count(said, "WARNING"), 0) << "once";

  // 20 sectors of 15 rows over the same ground (none thinned): the rows stop at 255.
  Course rows;
  for (int i = 0; i <= 20; ++i)
    rows.edgeZ.push_back((i & 1) ? 1200.0f : 0.0f);
  ASSERT_NE(Load(rows), nullptr);
  const WaterFrame& g = Draw(0, &said);
  EXPECT_EQ(g.rowCount, WATERDRAW_MAX_ROWS);
  EXPECT_EQ(Count(said, "More than 255 rows"), 1);
  // At most 16 + 2 (14 + 12 + ... + 4) + 2 per further row: the vertices stay far below their
  // limit, the triangles reach theirs.
  EXPECT_LE(g.vertexCount, WATERDRAW_MAX_VERTICES);
  EXPECT_GE(g.triangleCount, WATERDRAW_MAX_TRIANGLES - 30);
  EXPECT_LE(g.triangleCount, WATERDRAW_MAX_TRIANGLES);
  EXPECT_EQ(Count(said, "More than 499 water triangles"), 1);
  Draw(0, &said);
  EXPECT_EQ(Count(said, "WARNING"), 0) << "once";
}
