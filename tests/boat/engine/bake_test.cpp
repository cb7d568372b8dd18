// bake_test.cpp -- sector meshes baked into unlit packets: colour bytes, texture coordinates
// (divisors, turned textures, rebasing, the sign split), the art patches by code, and the
// bake's own limits (a level heap too small, an entry that already has its packet).
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "boat/engine/flow.h"
#include "boat/engine/light.h"
#include "boat/engine/math.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/ps2mesh.h"
#include "boat/engine/sector.h"
#include "boat/engine/tmu.h"
#include "console/ee/memory.h"
#include "port/texture.h"
#include "tests/boat/engine/mesh3d_fixture.h"
#include "tests/support/boat/flow_fakes.h"
#include "tools/mkr2/r2_builder.h"

namespace ee = console::ee;
using namespace meshtest;

namespace
{
// A corner: x and the texture coordinate pair (u, v) as the mesh stores it.
struct Corner
{
  float x, u, v;
};
using Tri = std::array<Corner, 3>;

struct BakeMat
{
  std::string texture; // empty: untextured
  std::vector<Tri> tris;
  uint16_t flags = 0;
};

// A terrain mesh (world coordinates) with one mesh of these materials; every corner has its own
// vertex, pair and colour record.
Mesh3dObject* Terrain(const std::vector<BakeMat>& materials,
                      const std::map<std::string, const void*>& textures = {})
{
  r2build::Mesh m;
  m.flags = MESH3D_WORLD_COORDS;
  m.normals = {{0, 1, 0}};
  r2build::MeshPart part;
  part.sphere[3] = 100.0f;
  for (const BakeMat& mat : materials)
  {
    r2build::MeshGroup g;
    g.texture = mat.texture;
    g.flags = mat.flags;
    for (const Tri& t : mat.tris)
    {
      std::array<uint16_t, 9> tri{};
      for (int k = 0; k < 3; ++k)
      {
        const auto i = static_cast<uint16_t>(m.positions.size());
        m.positions.push_back({t[k].x, 0.0f, static_cast<float>(k)});
        m.pairs.push_back({t[k].u, t[k].v});
        m.colorNormals.push_back(0);
        m.colorWeights.push_back({0, 0, 0, 0});
        tri[3 * k] = tri[3 * k + 1] = tri[3 * k + 2] = i;
      }
      g.triangles.push_back(tri);
    }
    part.groups.push_back(g);
  }
  m.parts = {part};
  m.sphere[3] = 100.0f;
  return Place(r2build::MeshEntry("GTERRAIN___", m), textures);
}

// A triangle whose corners have these u (v 0) at x 0, 1, 2.
Tri U(float a, float b, float c)
{
  return {{{0, a, 0}, {1, b, 0}, {2, c, 0}}};
}

struct BakedVertex
{
  float x, u, v;
  float rgba[4];
};

// The vertices of an entry's packet, read back from its batches.
std::vector<BakedVertex> Baked(const MeshMaterialEntry& e)
{
  std::vector<BakedVertex> out;
  if (!e.packet)
    return out;
  EXPECT_TRUE(e.packet & PS2MESH_UNLIT) << "stored as the uncached view";
  const auto* w = ee::HostPtr<const uint32_t>(e.packet & ~PS2MESH_UNLIT);
  const uint32_t quadwords = (w[0] & 0xFFFF) + 1;
  const uint32_t* end = w + 4 * quadwords;
  w += 12;
  while (w < end)
  {
    const uint32_t count = (w[7] >> 16) & 0xFF; // unpack count: 3 quadwords a vertex
    w += 8;
    for (uint32_t i = 0; i < count / 3; ++i, w += 12)
    {
      BakedVertex v;
      std::memcpy(&v.x, w, 4);
      std::memcpy(v.rgba, w + 4, 16);
      std::memcpy(&v.u, w + 8, 4);
      std::memcpy(&v.v, w + 9, 4);
      out.push_back(v);
    }
    w += 4;
  }
  return out;
}

std::vector<float> Us(const std::vector<BakedVertex>& vs)
{
  std::vector<float> u;
  for (const BakedVertex& v : vs)
    u.push_back(v.u);
  return u;
}

void StartBake()
{
  Start();
  FrontView();
  mesh3d_ResetLightRange();
  mesh3d_SetColor(1.0f, 1.0f, 1.0f, 1.0f);
  sector_PatchCode = 0;
  game_TrackNumber = 0;
}

std::string Capture(Mesh3dObject* o)
{
  testing::internal::CaptureStdout();
  mesh3d_BakeSectorMesh(o, Mesh(o, 0));
  return testing::internal::GetCapturedStdout();
}
} // namespace

TEST(BoatSectorBake, ColourBytesAreSoftlyLimitedAndTruncated)
{
  const struct
  {
    float lit;
    int byte;
  } cases[] = {{0, 0}, {99.9f, 99}, {100, 100}, {101, 100}, {180, 140}, {255, 177}, {-3, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(mesh3d_BakeColorByte(c.lit), c.byte) << c.lit;
  EXPECT_EQ(math_SoftLimit100(100.0f), 100.0f);
  EXPECT_EQ(math_SoftLimit100(300.0f), 200.0f);

  // Through the bake: a full-bright corner is (177, 177, 177, 127) whatever the lights; a lit
  // one at drawing colour 0.5 is 127.5 -> 100 + 13.75 -> 113.
  StartBake();
  BakeMat bright{"", {U(0, 0, 0)}, MAT_FULL_BRIGHT}, lit{"", {U(0, 0, 0)}};
  Mesh3dObject* o = Terrain({bright, lit});
  mesh3d_SetColor(0.5f, 0.5f, 0.5f, 1.0f);
  Capture(o);
  for (const BakedVertex& v : Baked(Entries(o, 0)[0]))
    EXPECT_EQ(std::vector<float>(v.rgba, v.rgba + 4), (std::vector<float>{177, 177, 177, 127}));
  const auto litVertices = Baked(Entries(o, 0)[1]);
  ASSERT_EQ(litVertices.size(), 3u);
  EXPECT_EQ(std::vector<float>(litVertices[0].rgba, litVertices[0].rgba + 4),
            (std::vector<float>{113, 113, 113, 127}));
}

TEST(BoatSectorBake, TextureCoordinatesRebasedOnlyOutsideTheirRange)
{
  StartBake();
  TmuTexture* square = Texture("TSQUARE", 64, 64);
  // The set-up's scaling is not run here: pairs / 256 are the coordinates.
  auto s = [](float u) { return u * 256.0f; };
  const struct
  {
    const char* what;
    std::vector<Tri> tris;
    std::vector<float> u;
  } cases[] = {
      {"u -10..15, v -10..20 kept",
       {{{{0, s(-10), s(-10)}, {1, s(15), s(20)}, {2, s(3.5f), 0}}}},
       {-10, 15, 3.5f}},
      {"u 15.5 anywhere rebases every triangle",
       {U(s(3.7f), s(4.2f), s(5.0f)), U(s(-2.5f), s(-1.0f), s(0.5f)), U(s(15.5f), s(16), s(17))},
       {0.7f, 1.2f, 2.0f, -0.5f, 1.0f, 2.5f, 0.5f, 1.0f, 2.0f}},
      {"v below -10 rebases too",
       {{{{0, s(3.7f), s(-10.5f)}, {1, s(4.2f), 0}, {2, s(5.0f), 0}}}},
       {0.7f, 1.2f, 2.0f}},
  };
  for (const auto& c : cases)
  {
    Mesh3dObject* o = Terrain({{"TSQUARE", c.tris}}, {{"TSQUARE", square}});
    Capture(o);
    const auto u = Us(Baked(Entries(o, 0)[0]));
    ASSERT_EQ(u.size(), c.u.size()) << c.what;
    for (size_t i = 0; i < u.size(); ++i)
      EXPECT_NEAR(u[i], c.u[i], 1e-5f) << c.what << " corner " << i;
  }
  // An untextured material is never rebased.
  Mesh3dObject* bare = Terrain({{"", {U(s(15.5f), s(16), s(3.7f))}}});
  Capture(bare);
  EXPECT_NEAR(Us(Baked(Entries(bare, 0)[0]))[2], 3.7f, 1e-5f);

  // Divisors undo the aspect: 64 x 32 divides v by 128; a turned port entry takes (v, -u).
  TmuTexture* wide = Texture("TWIDE", 64, 32);
  Mesh3dObject* o =
      Terrain({{"TWIDE", {{{{0, 64, 64}, {1, 128, 32}, {2, 0, 0}}}}}}, {{"TWIDE", wide}});
  Capture(o);
  auto v = Baked(Entries(o, 0)[0]);
  ASSERT_EQ(v.size(), 3u);
  EXPECT_FLOAT_EQ(v[0].u, 0.25f);
  EXPECT_FLOAT_EQ(v[0].v, 0.5f);
  texGetEntry(wide->portIndex)->flags |= TEX_SWAPPED;
  o = Terrain({{"TWIDE", {{{{0, 64, 64}, {1, 128, 32}, {2, 0, 0}}}}}}, {{"TWIDE", wide}});
  Capture(o);
  v = Baked(Entries(o, 0)[0]);
  EXPECT_FLOAT_EQ(v[0].u, 0.5f);
  EXPECT_FLOAT_EQ(v[0].v, -0.25f);
  EXPECT_FLOAT_EQ(v[1].u, 0.25f);
  EXPECT_FLOAT_EQ(v[1].v, -0.5f);
}

TEST(BoatSectorBake, TheSignQuadIsSplitOnlyForItsOwnRange)
{
  StartBake();
  TmuTexture* sign = Texture("MXTSIGN_F10", 64, 64);
  const float hi = 31.11059f * 256.0f, lo = -20.95739f * 256.0f;
  ASSERT_EQ(hi / 256.0f, 31.11059f);
  ASSERT_EQ(lo / 256.0f, -20.95739f);
  // The quad: top edge x 0..10 (corners 0 and 1 of triangle 0), u lo..hi.
  const Tri t0{{{0, lo, 0}, {10, hi, 0}, {10, hi, 256}}};
  const Tri t1{{{0, lo, 0}, {10, hi, 256}, {0, lo, 256}}};
  Mesh3dObject* o = Terrain({{"MXTSIGN_F10", {t0, t1}}}, {{"MXTSIGN_F10", sign}});
  Capture(o);
  const auto v = Baked(Entries(o, 0)[0]);
  ASSERT_EQ(v.size(), 12u) << "the material grows by two triangles";
  const float mu = (31.11059f + -20.95739f) * 0.5f;
  // Triangles 0 and 1: corner 1 of 0 and corners 1, 2 of 1 moved to the middle (x 5, u mu),
  // then every u less the mean of triangle 0's first two corners ((lo + mu) / 2).
  const float first = (-20.95739f + mu) * 0.5f;
  const float expectX[12] = {0, 5, 10, 0, 5, 5, 5, 10, 5, 5, 10, 0};
  for (int i = 0; i < 12; ++i)
    EXPECT_FLOAT_EQ(v[i].x, expectX[i]) << i;
  EXPECT_NEAR(v[0].u, -20.95739f - first, 1e-4f);
  EXPECT_NEAR(v[1].u, mu - first, 1e-4f);
  // The copies: corners 0 and 2 of the first and corner 0 of the second moved; their u less
  // the mean of the first copy's first two corners ((mu + hi) / 2).
  const float second = (mu + 31.11059f) * 0.5f;
  EXPECT_NEAR(v[6].u, mu - second, 1e-4f);
  EXPECT_NEAR(v[7].u, 31.11059f - second, 1e-4f);
  EXPECT_NEAR(v[11].u, -20.95739f - second, 1e-4f);

  // Any other range: neither split nor rebased, though u passes 15.
  Mesh3dObject* other =
      Terrain({{"MXTSIGN_F10", {U(256 * 16.0f, 256 * 17.0f, 256 * 3.7f), U(0, 0, 0)}}},
              {{"MXTSIGN_F10", sign}});
  Capture(other);
  const auto w = Baked(Entries(other, 0)[0]);
  ASSERT_EQ(w.size(), 6u);
  EXPECT_NEAR(w[2].u, 3.7f, 1e-5f);
}

TEST(BoatSectorBake, PatchCodesChangeTheirMaterialOnly)
{
  StartBake();
  TmuTexture* tex = Texture("TPATCH", 64, 64);
  // Triangle i has x = i at every corner, so a copy shows as its x.
  auto tris = [](int n)
  {
    std::vector<Tri> t;
    for (int i = 0; i < n; ++i)
      t.push_back({{{float(i), 0, 0}, {float(i), 0, 0}, {float(i), 0, 0}}});
    return t;
  };
  auto xs = [](const MeshMaterialEntry& e)
  {
    std::vector<int> x;
    const auto v = Baked(e);
    for (size_t i = 0; i < v.size(); i += 3)
      x.push_back(static_cast<int>(v[i].x));
    return x;
  };
  const struct
  {
    int code;
    uint32_t material;
    int triangles;
    std::map<int, int> copied; // triangle -> the x it shows
    int left;
  } cases[] = {
      {2, 3, 16, {{12, 14}, {13, 15}}, 14},
      {2, 3, 15, {}, 15}, // too few: no triangle 15
      {2, 5, 144, {{58, 142}, {57, 143}}, 142},
      {3, 7, 111, {{13, 109}, {14, 110}}, 109},
      {8, 7, 5, {}, 4},
      {9, 1, 21, {{1, 20}}, 20},
      {9, 2, 21, {}, 21}, // another material
      {0, 1, 21, {}, 21},
  };
  for (const auto& c : cases)
  {
    std::vector<BakeMat> mats(c.material + 1, BakeMat{"TPATCH", tris(3)});
    mats[c.material].tris = tris(c.triangles);
    Mesh3dObject* o = Terrain(mats, {{"TPATCH", tex}});
    sector_PatchCode = c.code;
    Capture(o);
    sector_PatchCode = 0;
    const std::vector<int> x = xs(Entries(o, 0)[c.material]);
    ASSERT_EQ(static_cast<int>(x.size()), c.left) << "code " << c.code;
    for (int i = 0; i < c.left; ++i)
    {
      const auto it = c.copied.find(i);
      EXPECT_EQ(x[i], it == c.copied.end() ? i : it->second) << "code " << c.code << " tri " << i;
    }
    if (c.material)
    {
      EXPECT_EQ(xs(Entries(o, 0)[0]).size(), 3u) << "material 0 untouched";
    }
  }
  // Untextured materials are never patched.
  Mesh3dObject* bare = Terrain({{"", tris(3)}, {"", tris(21)}});
  sector_PatchCode = 9;
  Capture(bare);
  EXPECT_EQ(xs(Entries(bare, 0)[1]).size(), 21u);
  // Code 1 drops the mesh's last material for good.
  Mesh3dObject* dropped = Terrain({{"", tris(1)}, {"", tris(1)}, {"", tris(1)}});
  sector_PatchCode = 1;
  Capture(dropped);
  sector_PatchCode = 0;
  EXPECT_EQ(Mesh(dropped, 0)->entryCount, 2u);
  EXPECT_EQ(Entries(dropped, 0)[2].packet, 0u);
  EXPECT_NE(Entries(dropped, 0)[1].packet, 0u);
}

TEST(BoatSectorBake, ShortHeapBakedEntriesAndTrackOne)
{
  StartBake();
  std::vector<Tri> many(400, U(0, 0, 0));
  Mesh3dObject* o = Terrain({{"", {U(0, 0, 0)}}, {"", many}, {"", {U(0, 0, 0)}}});
  // Room for one small material's buffer but not for 400 triangles' 43,200 bytes.
  const uint32_t keep = 4096;
  void* high = levelheap_GetEnd(1);
  levelheap_Alloc(levelheap_BytesFree() - keep, 1);
  const std::string out = Capture(o);
  levelheap_SetEnd(high, 1);
  EXPECT_NE(out.find("material 1 of 400 triangles does not fit the level heap"), std::string::npos)
      << out;
  EXPECT_NE(Entries(o, 0)[0].packet, 0u);
  EXPECT_EQ(Entries(o, 0)[1].packet, 0u);
  EXPECT_NE(Entries(o, 0)[2].packet, 0u) << "the materials after it still baked";
  EXPECT_TRUE(boat_fakes::GuardsIntact());

  // A second bake leaves entries with packets alone and takes no mesh memory for them.
  const uint32_t packets[3] = {Entries(o, 0)[0].packet, Entries(o, 0)[1].packet,
                               Entries(o, 0)[2].packet};
  void* low = meshmem_GetEnd(0);
  Capture(o);
  EXPECT_EQ(Entries(o, 0)[0].packet, packets[0]);
  EXPECT_EQ(Entries(o, 0)[2].packet, packets[2]);
  EXPECT_NE(Entries(o, 0)[1].packet, 0u) << "the one without a packet baked now";
  const uint32_t taken =
      static_cast<uint32_t>(static_cast<uint8_t*>(meshmem_GetEnd(0)) - static_cast<uint8_t*>(low));
  EXPECT_EQ(taken, (ps2mesh_PacketWords(1200, false) * 4 + 31) / 32 * 32);

  // Track 1: of exactly four materials the first is skipped when it has no texture.
  TmuTexture* tex = Texture("TONE", 64, 64);
  game_TrackNumber = 1;
  Mesh3dObject* four =
      Terrain({{"", {U(0, 0, 0)}}, {"", {U(0, 0, 0)}}, {"", {U(0, 0, 0)}}, {"", {U(0, 0, 0)}}});
  Capture(four);
  EXPECT_EQ(Entries(four, 0)[0].packet, 0u);
  EXPECT_NE(Entries(four, 0)[1].packet, 0u);
  Mesh3dObject* textured =
      Terrain({{"TONE", {U(0, 0, 0)}}, {"", {U(0, 0, 0)}}, {"", {U(0, 0, 0)}}, {"", {U(0, 0, 0)}}},
              {{"TONE", tex}});
  Capture(textured);
  EXPECT_NE(Entries(textured, 0)[0].packet, 0u);
  game_TrackNumber = 2;
  Mesh3dObject* other =
      Terrain({{"", {U(0, 0, 0)}}, {"", {U(0, 0, 0)}}, {"", {U(0, 0, 0)}}, {"", {U(0, 0, 0)}}});
  Capture(other);
  EXPECT_NE(Entries(other, 0)[0].packet, 0u);
  game_TrackNumber = 0;
}
