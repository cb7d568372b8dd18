// vu1_test.cpp -- the VU1 side of the 3D scene: the per-view and per-model blocks as the main
// processor writes them (fog, projection, mirror, tint, modes), the vertex-list packets, and the
// microprogram run on a VIF1 and GS of its own over those blocks and generated mesh packets,
// with what it draws as golden GIF traces (strips, lists, each clip plane, culling across
// batches).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "car/core/gs.h"
#include "car/core/heap.h"
#include "car/core/mdraw.h"
#include "car/core/obj.h"
#include "car/core/pkt.h"
#include "car/core/view.h"
#include "car/core/vu1.h"
#include "car/core/vu1prog.h"
#include "car/core/xform.h"
#include "console/ee/memory.h"
#include "console/ee/vif.h"
#include "console/hw/gs.h"
#include "port/ps2Helper.h"
#include "tests/car/core/frame_fixture.h"
#include "tools/mkcarsets/object_builder.h"

namespace
{
namespace ee = console::ee;

float F(const uint32_t* w)
{
  float f;
  std::memcpy(&f, w, 4);
  return f;
}

const uint32_t* Words(uint64_t qword)
{
  return reinterpret_cast<const uint32_t*>(g_pktBase.get() + 16 * qword);
}

// A viewport as the layouts give one: 640 x 448, its centre, a field of view with tan 1.
Viewport View(float farZ = 4000.0f)
{
  Viewport v{};
  v.width = 640.0f;
  v.height = 448.0f;
  v.centreX = 320.0f;
  v.centreY = 224.0f;
  v.fovX = 1.5707964f;
  v.fovY = 1.2f;
  v.tanHalfFovX = 1.0f;
  v.tanHalfFovY = 0.7f;
  v.nearZ = 1.0f;
  v.farZ = farZ;
  return v;
}

Matrix33 Identity33()
{
  Matrix33 m{};
  m.at(0, 0) = m.at(1, 1) = m.at(2, 2) = 1.0f;
  return m;
}

Matrix44 Identity44()
{
  Matrix44 m{};
  for (int k = 0; k < 16; k += 5)
    m.m[k] = 1.0f;
  return m;
}

class CarVu1 : public ::testing::Test
{
protected:
  void SetUp() override
  {
    cartest::StartFrame();
    vu1prog_Upload();
    rend_Init();
    g_mirrorTrack = g_screenInverted = 0;
    rend_SetDrawTint(0);
  }
  void TearDown() override
  {
    g_mirrorTrack = g_screenInverted = 0;
    GSettings.bPal = 0;
    cartest::PresentFrame();
  }
};

TEST_F(CarVu1, VertexListPacketsCutTheirVerticesIntoBatchesOf51)
{
  struct Case
  {
    int count;
    int words;
    std::vector<uint32_t> batches;
  };
  const Case cases[] = {
      {51, 12 + 828, {51}}, {52, 12 + 828 + 28, {51, 1}}, {1, 12 + 28, {1}}, {0, 12, {}}};
  std::vector<FanVertex> v(52);
  for (size_t i = 0; i < v.size(); ++i)
    v[i] = {float(i), 1, 2, 0, 1, 0, 0.5f, 0.25f, 10, 20, 30, 40};
  for (const Case& c : cases)
    for (const bool textured : {false, true})
    {
      SCOPED_TRACE(std::to_string(c.count) + (textured ? " textured" : " flat"));
      int words = -1;
      uint32_t* p = textured ? rend_BuildTexturedFanPacket(c.count, v.data(), &words)
                             : rend_BuildFlatFanPacket(c.count, v.data(), &words);
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(words, c.words);
      EXPECT_EQ(p[0], uint32_t(c.words / 4 - 1) | 0x60000000u) << "a ret tag of the rest";
      EXPECT_EQ(p[5], textured ? 0x302EE000u : 0x3022C000u) << "the fan template";
      EXPECT_EQ(p[4], 0x8005u);
      const uint32_t* b = p + 12;
      for (uint32_t n : c.batches)
      {
        EXPECT_EQ(b[2], n | 0x8000u);
        EXPECT_EQ(b[3], textured ? 0x302E6000u : 0x30224000u);
        EXPECT_EQ(b[7], 0x6C008001u | (4 * n) << 16);
        EXPECT_EQ(F(b + 8 + 16 * (n - 1)), float(b == p + 12 ? n - 1 : 51 + n - 1)) << "x";
        EXPECT_EQ(F(b + 8 + 16 * (n - 1) + 7), 40.0f) << "alpha";
        EXPECT_EQ(b[8 + 16 * n], 0x17000000u) << "MSCNT";
        b += 8 + 16 * n + 4;
      }
      EXPECT_EQ(b, p + c.words);
      heap_Free(p);
    }
}

TEST_F(CarVu1, TheViewBlockCarriesFogAndTheProjections)
{
  struct Case
  {
    float farZ;
    bool pal;
    float fogDelta, fogFar;
    float scrz, aspect;
  };
  const Case cases[] = {
      {4000.0f, false, 36001.0f, 40000.0f, 320.0f, 0.93333f},
      {2500.0f, false, 2500.0f, 2500.0f, 320.0f, 0.93333f},
      {4000.0f, true, 36001.0f, 40000.0f, 256.0f, 1.3333334f},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::to_string(c.farZ) + (c.pal ? " pal" : " ntsc"));
    GSettings.bPal = c.pal ? 1 : 0;
    const Matrix33 rows = Identity33();
    const Vec3 at{0, 0, 0};
    rend_SetupViewCamera(&rows, &at);
    const Viewport v = View(c.farZ);
    const uint64_t from = g_pktUsed;
    rend_SetupViewVU1(&v);
    ASSERT_EQ(g_pktUsed - from, 29u);
    const uint32_t* q = Words(from);
    EXPECT_EQ(q[0], 0x1000001Cu);
    EXPECT_EQ(q[2], 0x13000000u);
    EXPECT_EQ(q[3], 0x6C1B0000u);
    EXPECT_EQ(F(Words(from + 15) + 3), 1.0f);
    EXPECT_EQ(Words(from + 28)[1], 0x0300008Du);
    EXPECT_EQ(Words(from + 28)[2], 0x02000190u);
    EXPECT_EQ(F(Words(from + 11)), 1.0f) << "ambient";
    // World-to-screen at 16-19: x scaled by scrz, y by aspect x scrz (negated: screen y is
    // down), the centre 2048 carried by w.
    EXPECT_FLOAT_EQ(F(Words(from + 16)), c.scrz);
    EXPECT_FLOAT_EQ(F(Words(from + 17) + 1), -c.aspect * c.scrz);
    EXPECT_FLOAT_EQ(F(Words(from + 18)), 2048.0f);
    // The model block takes the fog values.
    const Matrix44 m = Identity44();
    const uint64_t model = g_pktUsed;
    rend_SendModelPacket(0x100, &m, 0, 1.0f);
    EXPECT_EQ(F(Words(model + 6) + 2), c.fogDelta);
    EXPECT_EQ(F(Words(model + 6) + 3), c.fogFar);
  }
}

TEST_F(CarVu1, TheViewsFogColourIsTheNextGsSetupsFogcol)
{
  Viewport v = View(2500.0f);
  v.fogColor[0] = 150, v.fogColor[1] = 140, v.fogColor[2] = 190;
  rend_SetupViewVU1(&v);
  EXPECT_EQ(g_vuFogColor, 0xBE8C96u);
  const uint64_t from = g_pktUsed;
  gs_WriteViewSetup(&v);
  EXPECT_EQ(cartest::LastWrite(0x3D, from), 0xBE8C96) << "FOGCOL";
}

TEST_F(CarVu1, APointOnTheViewAxisProjectsToTheCentre)
{
  // A camera at (10, 5, -20) turned a quarter about y: its axis is world +x.
  Matrix33 rows{};
  rows.at(0, 2) = -1.0f;
  rows.at(1, 1) = 1.0f;
  rows.at(2, 0) = 1.0f;
  const Vec3 at{10, 5, -20};
  rend_SetupViewCamera(&rows, &at);
  const Viewport v = View();
  rend_SetupViewVU1(&v);
  float x, y, z;
  const Vec3 ahead{110, 5, -20};
  rend_ProjectPoint(&ahead, &x, &y, &z);
  EXPECT_NEAR(x, 0.0f, 1e-3f);
  EXPECT_NEAR(y, 0.0f, 1e-3f);
  EXPECT_GT(z, 0.0f);
  const Vec3 right{110, 5, -30}; // to the camera's right (row 0 is -z)
  rend_ProjectPoint(&right, &x, &y, &z);
  EXPECT_GT(x, 0.0f);
}

TEST_F(CarVu1, MirrorAndInversionTurnTheCamerasComponents)
{
  Matrix33 rows{};
  rows.at(0, 0) = 0.6f, rows.at(0, 2) = -0.8f;
  rows.at(1, 1) = 1.0f;
  rows.at(2, 0) = 0.8f, rows.at(2, 2) = 0.6f;
  const Vec3 at{1, 2, 3};
  g_mirrorTrack = 0, g_screenInverted = 1;
  rend_SetupViewCamera(&rows, &at);
  const Vu1Matrix raw = g_vu1WorldView; // nothing negated
  struct Case
  {
    uint8_t mirror, inverted;
    float sx, sy;
  };
  for (const Case& c : {Case{0, 0, 1, -1}, Case{1, 0, -1, -1}, Case{0, 1, 1, 1}, Case{1, 1, -1, 1}})
  {
    g_mirrorTrack = c.mirror;
    g_screenInverted = c.inverted;
    rend_SetupViewCamera(&rows, &at);
    for (int j = 0; j < 4; ++j)
    {
      SCOPED_TRACE(std::to_string(c.mirror) + std::to_string(c.inverted) + " q" +
                   std::to_string(j));
      EXPECT_EQ(g_vu1WorldView.q[j][0], c.sx * raw.q[j][0]);
      EXPECT_EQ(g_vu1WorldView.q[j][1], c.sy * raw.q[j][1]);
      EXPECT_EQ(g_vu1WorldView.q[j][2], raw.q[j][2]);
    }
  }
  EXPECT_FLOAT_EQ(raw.q[3][2], -(0.8f * 1 + 0.6f * 3)) << "rows dotted with -position";
}

TEST_F(CarVu1, ModelBlocksTakeTheirModeTintAndForm)
{
  const Viewport v = View();
  const Matrix33 rows = Identity33();
  const Vec3 at{0, 0, 0};
  rend_SetupViewCamera(&rows, &at);
  rend_SetupViewVU1(&v);
  Matrix44 m = Identity44();
  struct Case
  {
    uint32_t tint;
    float ambient[4];
  };
  for (const Case& c : {Case{0, {1, 1, 1, 1}}, Case{0xFF0080FF, {1.0f, 0.50196f, 0.0f, 1.0f}}})
  {
    rend_SetDrawTint(c.tint);
    const uint64_t from = g_pktUsed;
    rend_SendModelPacket(0x1000, &m, 0, 1.0f);
    ASSERT_EQ(g_pktUsed - from, 17u);
    for (int k = 0; k < 4; ++k)
      EXPECT_NEAR(F(Words(from + 11) + k), c.ambient[k], 1e-5f) << c.tint << " " << k;
    EXPECT_EQ(F(Words(from + 8)), 0.0f) << "the light colours are zero";
  }
  rend_SetDrawTint(0);
  struct Mode
  {
    uint32_t word;
    uint32_t mode;
  };
  for (const Mode& c : {Mode{0x1000, 0}, Mode{0x1000 | PKT_CLIPPED, 1},
                        Mode{0x1000 | PKT_VIEWDEP, 3}, Mode{0x1000 | PKT_VIEWDEP | PKT_CLIPPED, 1}})
  {
    const uint64_t from = g_pktUsed;
    rend_SendModelPacket(c.word, &m, 0, 1.5f);
    const uint32_t* q = Words(from);
    EXPECT_EQ(q[0], 0x50000010u) << "a call of 16 quadwords";
    EXPECT_EQ(q[1], ee::DmaAddr(ee::RAM_BASE | 0x1000));
    EXPECT_EQ(q[3], 0x6C0F0000u);
    EXPECT_EQ(Words(from + 5)[0], c.mode) << std::hex << c.word;
    EXPECT_EQ(Words(from + 5)[2], 4u);
    EXPECT_EQ(F(Words(from + 5) + 3), 1.5f);
    EXPECT_EQ(Words(from + 16)[0], 0x15000000u) << "MSCALF 0 ends the block";
  }
  // The short form: 9 quadwords, three a vertex, no light matrices.
  const uint64_t from = g_pktUsed;
  rend_SendModelPacket(0x2000 | PKT_SHORT, &m, 0, 1.0f);
  ASSERT_EQ(g_pktUsed - from, 9u);
  EXPECT_EQ(Words(from)[0], 0x50000008u);
  EXPECT_EQ(Words(from)[3], 0x6C070000u);
  EXPECT_EQ(Words(from + 5)[2], 3u);
  EXPECT_EQ(Words(from + 8)[0], 0x15000000u);
  // A short-form word with the view-dependent bit goes on the clipping path.
  const uint64_t viewDep = g_pktUsed;
  rend_SendModelPacket(0x2000 | PKT_SHORT | PKT_VIEWDEP, &m, 0, 1.0f);
  EXPECT_EQ(Words(viewDep + 5)[0], uint32_t(VU1_MODE_CLIP));
  // The eye in model space: the camera's position; a degenerate model takes (0, 200, -115).
  m.m[12] = 5.0f, m.m[13] = 6.0f, m.m[14] = 7.0f;
  uint64_t e = g_pktUsed;
  rend_SendModelPacket(0x1000, &m, 1, 1.0f);
  EXPECT_NEAR(F(Words(e + 7) + 0), -5.0f, 1e-5f);
  EXPECT_NEAR(F(Words(e + 7) + 2), -7.0f, 1e-5f);
  m.m[0] = 0.01f, m.m[1] = 0.0f, m.m[2] = 0.0f;
  e = g_pktUsed;
  rend_SendModelPacket(0x1000, &m, 1, 1.0f);
  EXPECT_EQ(F(Words(e + 7) + 1), 200.0f);
  EXPECT_EQ(F(Words(e + 7) + 2), -115.0f);
}

// ---- the microprogram on a VIF1 and GS of its own ---------------------------------------------

// VIF1, VU1 and a GS with the microprogram uploaded by its own chain, tracing what PATH1 draws.
struct Rig
{
  console::hw::gs::Gs gs;
  ee::Vif1 vif{gs};
  std::vector<std::string> trace;

  Rig()
  {
    vu1prog_Reset();
    vif.RegisterMicroprogram(vu1prog_Code(), VU1_CODE_INSTRUCTIONS * 8, vu1prog_Run, nullptr);
    const auto* chain = static_cast<const uint32_t*>(vu1prog_Chain());
    EXPECT_EQ(chain[0], 325u | 0x70000000u) << "an end tag of 325 quadwords";
    vif.FeedTag(chain + 2);
    vif.Feed(chain + 4, 325 * 4);
    gs.SetTrace([this](const std::string& line) { trace.push_back(line); });
  }
  void Piece(const uint32_t* tag, uint32_t qwc)
  {
    vif.FeedTag(tag + 2);
    vif.Feed(tag + 4, qwc * 4);
  }
  // The frame packet from `from`: cnt pieces, and calls into the mesh blocks they name.
  void Run(uint64_t from)
  {
    trace.clear();
    for (uint64_t q = from; q < g_pktUsed;)
    {
      const uint32_t* tag = Words(q);
      const uint32_t qwc = tag[0] & 0xFFFF, id = (tag[0] >> 28) & 7;
      Piece(tag, qwc);
      if (id == 5)
      {
        const auto* p = ee::HostPtr<uint32_t>(tag[1]);
        Piece(p, p[0] & 0xFFFF);
      }
      q += 1 + qwc;
    }
  }
  std::string Text() const
  {
    std::string s;
    for (const std::string& l : trace)
      s += l + "\n";
    return s;
  }
  int Count(const std::string& what) const
  {
    int n = 0;
    for (const std::string& l : trace)
      n += l.find(what) != std::string::npos;
    return n;
  }
  int CountEnding(const std::string& end) const
  {
    int n = 0;
    for (const std::string& l : trace)
      n += l.size() >= end.size() && l.compare(l.size() - end.size(), end.size(), end) == 0;
    return n;
  }
};

// A mesh block copied into main memory; its packet word.
uint32_t Block(const carset::Mesh& mesh, bool shortForm = false)
{
  const carset::Bytes b = carset::BuildMeshBlock(mesh, shortForm);
  void* at = heap_Alloc(nullptr, static_cast<int>(b.size()));
  std::memcpy(at, b.data(), b.size());
  return obj_WordOf(at) | (shortForm ? PKT_SHORT : 0);
}

carset::MeshVertex V(float x, float y, float z, float u = 0, float v = 0)
{
  carset::MeshVertex m;
  m.pos[0] = x, m.pos[1] = y, m.pos[2] = z;
  m.normal[0] = 0, m.normal[1] = 0, m.normal[2] = -1;
  m.uv[0] = u, m.uv[1] = v;
  m.colour[0] = 200, m.colour[1] = 100, m.colour[2] = 50, m.colour[3] = 128;
  return m;
}

carset::Mesh Mesh(std::vector<carset::MeshVertex> v, bool strip)
{
  carset::Mesh m;
  m.vertices = std::move(v);
  m.strip = strip;
  m.texture = "T";
  return m;
}

class CarVu1Program : public CarVu1
{
protected:
  // The camera at the origin looking along +z, then one model block for the word.
  void Draw(uint32_t word, int eye = 0, const Matrix44* model = nullptr, float farZ = 4000.0f)
  {
    const Matrix33 rows = Identity33();
    const Vec3 at{0, 0, 0};
    rend_SetupViewCamera(&rows, &at);
    const Viewport v = View(farZ);
    const uint64_t from = g_pktUsed;
    rend_SetupViewVU1(&v);
    const Matrix44 m = model ? *model : Identity44();
    rend_SendModelPacket(word, &m, eye, 1.0f);
    rig.Run(from);
  }
  std::string Golden(const std::string& name)
  {
    return cartest::MatchText("vu1_" + name + ".txt", rig.Text());
  }
  Rig rig;
};

TEST_F(CarVu1Program, StripsAndListsComeOutAsTheirBatches)
{
  const uint32_t strip = Block(Mesh(
      {V(-10, -10, 100, 0, 1), V(-10, 10, 100, 0, 0), V(10, -10, 100, 1, 1), V(10, 10, 100, 1, 0)},
      true));
  Draw(strip);
  EXPECT_EQ(Golden("strip"), "");
  EXPECT_EQ(rig.Count("PRIM=0x7c"), 1) << rig.Text();
  const uint32_t list = Block(
      Mesh({V(-10, -10, 50), V(-10, 10, 50), V(10, -10, 50), V(0, 0, 80), V(5, 5, 80), V(5, 0, 80)},
           false));
  Draw(list);
  EXPECT_EQ(Golden("list"), "");
  EXPECT_EQ(rig.Count("XYZF2 X"), 6) << rig.Text();
  // The same strip in the short form (three quadwords a vertex, no lighting).
  const uint32_t shortStrip =
      Block(Mesh({V(-10, -10, 100), V(-10, 10, 100), V(10, -10, 100)}, true), true);
  Draw(shortStrip);
  EXPECT_EQ(rig.Count("XYZF2 X"), 3) << rig.Text();
  EXPECT_EQ(rig.Count("R=0xc8 G=0x64 B=0x32"), 3) << "colours kept as they are";
}

TEST_F(CarVu1Program, EachClipPlaneCutsItsTriangleIntoAFanSentFirst)
{
  // A triangle reaching past one plane each, at depth 100 (the clip volume spans 500 pixels
  // either side of the centre and 400 above and below: |x| <= 1.5625 z, |y| <= 1.34 z).
  struct Case
  {
    const char* name;
    std::vector<carset::MeshVertex> v;
  };
  const Case cases[] = {
      {"near", {V(-10, -10, 0.1f), V(-10, 10, 10), V(10, 0, 10)}},
      {"far", {V(-10, -10, 60000), V(-10, 10, 70000), V(10, 0, 60000)}},
      {"left", {V(-300, 0, 100), V(0, 10, 100), V(0, -10, 100)}},
      {"right", {V(300, 0, 100), V(0, 10, 100), V(0, -10, 100)}},
      {"bottom", {V(0, -300, 100), V(10, 0, 100), V(-10, 0, 100)}},
      {"top", {V(0, 300, 100), V(10, 0, 100), V(-10, 0, 100)}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    Draw(Block(Mesh(c.v, false)) | PKT_CLIPPED);
    EXPECT_EQ(Golden(std::string("clip_") + c.name), "");
    ASSERT_GE(rig.Count("PRIM=0x7d"), 1) << rig.Text();
    // The fan comes before the batch's own list, whose triangle is left out (ADC: XYZF3).
    int fan = -1, list = -1;
    for (size_t i = 0; i < rig.trace.size(); ++i)
    {
      if (fan < 0 && rig.trace[i].find("PRIM=0x7d") != std::string::npos)
        fan = int(i);
      if (rig.trace[i].find("PRIM=0x7b") != std::string::npos)
        list = int(i);
    }
    EXPECT_LT(fan, list);
    EXPECT_EQ(rig.Count("XYZF3 X"), 1) << rig.Text();
  }
  // Wholly beyond one plane: no fan, the triangle left out.
  Draw(Block(Mesh({V(-10, -10, -5), V(-10, 10, -5), V(10, 0, -6)}, false)) | PKT_CLIPPED);
  EXPECT_EQ(rig.Count("PRIM=0x7d"), 0) << rig.Text();
  EXPECT_EQ(rig.Count("XYZF3 X"), 1);
  // Inside: nothing clipped, nothing left out.
  Draw(Block(Mesh({V(-10, -10, 100), V(-10, 10, 100), V(10, 0, 100)}, false)) | PKT_CLIPPED);
  EXPECT_EQ(rig.Count("PRIM=0x7d"), 0);
  EXPECT_EQ(rig.Count("XYZF3 X"), 0);
}

TEST_F(CarVu1Program, TheCullingSignRunsOnIntoTheNextBatch)
{
  // A strip of 53 vertices facing the camera (two batches: 51, then the last two again and two
  // more): with the eye test no triangle is left out; turned away, every one is.
  for (const bool away : {false, true})
  {
    SCOPED_TRACE(away ? "away" : "facing");
    std::vector<carset::MeshVertex> v;
    for (int k = 0; k < 53; ++k)
    {
      const float x = float(k / 2) * 2.0f - 26.0f;
      const float y = (k % 2 == 0) != away ? 10.0f : -10.0f;
      v.push_back(V(x, y, 200));
    }
    Draw(Block(Mesh(v, true)), 1);
    EXPECT_EQ(rig.Count("PRIM=0x7c"), 2) << "two batches";
    // Triangles end at vertices 2-50 of the first batch and 2-3 of the second.
    EXPECT_EQ(rig.Count("XYZF3 X"), away ? 49 + 2 : 0) << rig.Text();
  }
}

TEST_F(CarVu1Program, FogRunsFrom254NearToNothingAtTheFarValue)
{
  struct Case
  {
    float farZ, z;
    const char* fog;
  };
  // F 2500, N 0: fog = (2500 - z) x 255 / 2500, at most 254.
  const Case cases[] = {{2500, 2500, " F=0"},
                        {2500, 3000, " F=0"},
                        {2500, 5, " F=0xfe"},
                        {2500, 1250, " F=0x7f"},
                        {4000, 100, " F=0xfe"}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.z);
    Draw(Block(Mesh({V(0, 0, c.z), V(1, 0, c.z), V(0, 1, c.z)}, false)), 0, nullptr, c.farZ);
    EXPECT_EQ(rig.CountEnding(c.fog), 3) << rig.Text();
  }
}

TEST_F(CarVu1Program, ABatchTagAbove51DrawsOnly51)
{
  std::vector<carset::MeshVertex> v;
  for (int k = 0; k < 51; ++k)
    v.push_back(V(float(k % 3), float(k / 3), 100));
  const carset::Bytes b = carset::BuildMeshBlock(Mesh(v, false), false);
  auto* at = static_cast<uint8_t*>(heap_Alloc(nullptr, static_cast<int>(b.size())));
  std::memcpy(at, b.data(), b.size());
  uint32_t nloop = 60 | 0x8000;
  std::memcpy(at + 48 + 8, &nloop, 4);
  Draw(obj_WordOf(at));
  EXPECT_EQ(rig.Count("NLOOP=51"), 1) << rig.Text();
  EXPECT_EQ(rig.Count("XYZF2 X"), 51);
}
} // namespace
