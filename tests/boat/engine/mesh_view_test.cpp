// mesh_view_test.cpp -- the mesh viewer run in process: whole frames of mesh objects through the
// mesh drawing, the VU1 pipeline and the GS, against golden pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "boat/engine/glide.h"
#include "boat/engine/gfx.h"
#include "boat/engine/light.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/mstack.h"
#include "boat/engine/ps2mesh.h"
#include "boat/engine/xform.h"
#include "console/ee/memory.h"
#include "tests/boat/engine/backend_fixture.h"
#include "tests/boat/engine/mesh3d_fixture.h"

namespace ee = console::ee;
using namespace meshtest;

namespace
{
// Builds a full-bright quad stretched by size in x and y. The colour arguments come in the order
// they are stored, blue in slot 0, green in slot 1 and red in slot 2.
r2build::Mesh Colored(float blue, float green, float red, float size)
{
  r2build::Mesh m = Quad();
  for (auto& p : m.positions)
    p[0] *= size, p[1] *= size;
  // The mesh and its part each carry a radius, so both must grow with the corners: a side-2 quad
  // reaches 1.41 from its centre, inside 1.5.
  m.sphere[3] = m.parts[0].sphere[3] = 1.5f * size;
  auto& g = m.parts[0].groups[0];
  g.color[0] = blue, g.color[1] = green, g.color[2] = red, g.color[3] = 1.0f;
  g.flags = MAT_FULL_BRIGHT;
  return m;
}

// A cube of side 2 about the origin, one colour record and normal per face.
r2build::Mesh Cube(const std::string& texture)
{
  r2build::Mesh m;
  m.positions = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                 {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
  m.normals = {{0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
  // Entry f pairs colour record f with normal f, so the rows of faces below must stay in the order
  // of the normals.
  m.colorNormals = {0, 1, 2, 3, 4, 5};
  m.colorWeights.assign(6, {0, 0, 0, 0});
  m.pairs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  // In each row the cross product of the first two edges points into the cube, against the face's
  // normal. Face 0 winds towards +z while its normal is -z. A row listed the other way round would
  // face opposite to the rest.
  const int faces[6][4] = {{0, 1, 2, 3}, {5, 4, 7, 6}, {4, 0, 3, 7},
                           {1, 5, 6, 2}, {3, 2, 6, 7}, {4, 5, 1, 0}};
  r2build::MeshGroup g;
  g.texture = texture;
  g.color[0] = g.color[1] = g.color[2] = 0.8f;
  for (int f = 0; f < 6; ++f)
  {
    const uint16_t c = static_cast<uint16_t>(f);
    const auto* q = faces[f];
    // Each corner is a triple of position, colour record and texture pair. Face 1 gives 5,1,0 then
    // 4,1,1 then 7,1,2, and its second triangle reuses corners 5 and 7 with 6,1,3.
    g.triangles.push_back({uint16_t(q[0]), c, 0, uint16_t(q[1]), c, 1, uint16_t(q[2]), c, 2});
    g.triangles.push_back({uint16_t(q[0]), c, 0, uint16_t(q[2]), c, 2, uint16_t(q[3]), c, 3});
  }
  r2build::MeshPart part;
  part.groups = {g};
  // A corner lies sqrt(3), about 1.73, from the origin, so 1.8 encloses the cube.
  part.sphere[3] = 1.8f;
  m.parts = {part};
  m.sphere[3] = 1.8f;
  return m;
}

// Runs before a test sets the object colour or adds its lights; the test that renders several
// frames adds its light again after each call.
void BeginFrame()
{
  vu1_LoadMicrocode();
  FrontView();
  mesh3d_ResetLightRange();
}

// Finishes the frame, reads the pixels back and returns the result of the golden comparison, where
// an empty string means a match. The height is not handed out; callers get it as pixel count over
// width.
std::string EndFrame(const std::string& golden, std::vector<uint32_t>* pixels = nullptr,
                     uint32_t* width = nullptr)
{
  // Staged work goes out first, then opaque before translucent so that blending falls on finished
  // opaque surfaces. The swap must precede reading the frame.
  ps2mesh_FlushStaging();
  ps2mesh_FlushOpaque();
  ps2mesh_FlushTranslucent();
  grBufferSwap(1);
  uint32_t w, h;
  const std::vector<uint32_t> frame = backtest::Frame(&w, &h);
  // Copied before the comparison, so a caller can still examine the pixels when the golden does
  // not match.
  if (pixels)
    *pixels = frame;
  if (width)
    *width = w;
  return backtest::MatchGolden(golden, w, h, frame);
}

void DrawAt(Mesh3dObject* o, float x, float y, float z, int32_t yaw = 0, int32_t pitch = 0)
{
  Xform at;
  xform_FromEulerPos(&at, yaw, pitch, 0, x, y, z);
  mstack_Push(&at);
  mesh3d_DrawObjectLODs(o, 15, 0);
  mstack_Pop();
}
} // namespace

TEST(BoatMeshView, LevelsOfDetailSwitchAsTheObjectMovesAway)
{
  Start();
  // The levels differ in shape: a full quad up close, a narrower one from 10 units, a thin bar
  // from 20 (switch distances 100 and 400, squared). The back end shows untextured colours only
  // through the colour constant, so the levels are told apart by their outline.
  r2build::Mesh narrow = Colored(0, 1, 0, 1), bar = Colored(1, 0, 0, 1);
  for (auto& p : narrow.positions)
    p[0] *= 0.5f;
  for (auto& p : bar.positions)
    p[1] *= 0.2f;
  Mesh3dObject* coarse = Place(r2build::MeshEntry("GLOD_BAR___", bar), {});
  Mesh3dObject* middle = Place(r2build::MeshEntry("GLOD_NARROW", narrow), {});
  Mesh3dObject* fine = Place(r2build::MeshEntry("GLOD_FULL__", Colored(0, 0, 1, 1)), {});
  // The chain runs from finest to coarsest, and next holds an EE address rather than a host
  // pointer, hence the conversion.
  middle->next = ee::AddrOf(coarse);
  fine->next = ee::AddrOf(middle);
  middle->lodDistance2 = 100.0f;
  coarse->lodDistance2 = 400.0f;
  for (Mesh3dObject* o : {coarse, middle, fine})
    ASSERT_EQ(mesh3d_SetupLODs(o, "GLOD_______", Size(o)), 1);
  BeginFrame();
  // The squared distances are 73, 98.26, 202.25 and 706. The second sits just under the switch at
  // 100, so a small error in the distance would show.
  const struct
  {
    float x, z;
    int level;
  } places[] = {{-3.0f, 8.0f, 0}, {-0.5f, 9.9f, 0}, {2.5f, 14.0f, 1}, {9.0f, 25.0f, 2}};
  for (const auto& p : places)
  {
    Xform at;
    xform_Translation(&at, p.x, 0, p.z);
    mstack_Push(&at);
    // Starts at a value no level has, so a call that leaves it unwritten fails the check.
    int level = -1;
    mesh3d_SelectLOD(fine, &level);
    // d² = x² + z²: the level whose distance is below it.
    EXPECT_EQ(level, p.level) << p.z;
    // Popped before DrawAt pushes the same translation itself; otherwise the object would be moved
    // twice.
    mstack_Pop();
    DrawAt(fine, p.x, 0, p.z);
  }
  EXPECT_EQ(EndFrame("mesh_view_lods"), "");
}

TEST(BoatMeshView, RotatedCubeLitByAPointAndADirectionalLight)
{
  Start();
  Mesh3dObject* cube = Place(r2build::MeshEntry("GCUBE______", Cube("")), {});
  ASSERT_EQ(mesh3d_SetupLODs(cube, "GCUBE______", Size(cube)), 1);
  BeginFrame();
  mesh3d_SetColor(0.2f, 0.2f, 0.25f, 1.0f);
  // Static storage keeps both lights alive until the frame has been flushed, as mesh3d_AddLight is
  // given their addresses.
  static Light sun, lamp;
  light_InitDirectional(&sun, -0.5f, 0.6f, -0.6f);
  light_SetColor(&sun, 0.7f, 0.6f, 0.3f);
  light_InitPoint(&lamp, 2.5f, -1.5f, 4.0f, 4.0f, 1.0f);
  light_SetColor(&lamp, 0.1f, 0.4f, 1.0f);
  mesh3d_AddLight(&sun);
  mesh3d_AddLight(&lamp);
  DrawAt(cube, 0, 0, 6, 5000, 3000);
  // Read after the draw, and shows that each light was counted under its own kind.
  EXPECT_EQ(mesh3d_PreparedCount(LIGHT_DIRECTIONAL), 1);
  EXPECT_EQ(mesh3d_PreparedCount(LIGHT_POINT), 1);
  EXPECT_EQ(EndFrame("mesh_view_lit_cube"), "");
}

TEST(BoatMeshView, AScaledObjectIsLitAsItsUnscaledSelf)
{
  // The cube at a scale s and s times the distance covers the same pixels; lit by a directional
  // light alone (a point light's reach does not scale), its faces must keep their colours.
  Start();
  Mesh3dObject* cube = Place(r2build::MeshEntry("GCUBE______", Cube("")), {});
  ASSERT_EQ(mesh3d_SetupLODs(cube, "GCUBE______", Size(cube)), 1);
  static Light sun;
  light_InitDirectional(&sun, -0.5f, 0.6f, -0.6f);
  light_SetColor(&sun, 0.7f, 0.6f, 0.3f);
  // Renders one complete frame with the cube scaled about its own centre. Size and distance grow
  // together, so the projection is unchanged: at 0.25 a cube of side 0.5 stands 1.5 away.
  auto frame = [&](float scale, uint32_t* width)
  {
    BeginFrame();
    mesh3d_SetColor(0.2f, 0.2f, 0.25f, 1.0f);
    mesh3d_AddLight(&sun);
    Xform at, size;
    xform_FromEulerPos(&at, 5000, 3000, 0, 0, 0, 6.0f * scale);
    // Placement goes on first and scale second, so the scale acts on the vertices alone. Swapped,
    // the distance would be scaled twice.
    mstack_Push(&at);
    mstack_Push(xform_UniformScale(&size, scale));
    mesh3d_DrawObjectLODs(cube, 15, 0);
    mstack_PopN(2);
    ps2mesh_FlushStaging();
    ps2mesh_FlushOpaque();
    ps2mesh_FlushTranslucent();
    grBufferSwap(1);
    uint32_t h = 0;
    return backtest::Frame(width, &h);
  };
  uint32_t w = 0;
  const std::vector<uint32_t> unscaled = frame(1.0f, &w);
  // The width divides the pixel count just below.
  ASSERT_GT(w, 0u);
  // Points inside the three faces in view (centre, left-hand face, top face).
  const uint32_t cx = w / 2, cy = static_cast<uint32_t>(unscaled.size() / w / 2);
  const uint32_t points[3][2] = {{cx, cy}, {cx - 40, cy + 10}, {cx + 10, cy - 45}};
  // A sample that missed the cube would be black in every frame and the colour comparison would
  // pass without testing anything.
  for (const auto& p : points)
    ASSERT_NE(unscaled[p[1] * w + p[0]] & 0xFFFFFF, 0u) << p[0] << "," << p[1] << " off the cube";
  for (float scale : {0.25f, 0.5f, 2.0f})
  {
    const std::vector<uint32_t> scaled = frame(scale, &w);
    for (const auto& p : points)
    {
      const uint32_t a = unscaled[p[1] * w + p[0]], b = scaled[p[1] * w + p[0]];
      // Compares the three low bytes one at a time, allowing a rounding step of 1; the top byte is
      // ignored.
      for (int shift : {0, 8, 16})
        EXPECT_NEAR(static_cast<int>(a >> shift & 0xFF), static_cast<int>(b >> shift & 0xFF), 1)
            << "scale " << scale << " at " << p[0] << "," << p[1] << " shift " << shift;
    }
  }
}

TEST(BoatMeshView, TexturedUntexturedFullBrightAndTwoSidedMaterials)
{
  Start();
  TmuTexture* t = Texture("TVIEW_CHECK", 32, 32);
  // Only the part and the normals of the quad are kept; the arrays cleared below are refilled with
  // four entries per material.
  r2build::Mesh m = Quad();
  // Four quads side by side, one material each.
  m.positions.clear();
  m.colorNormals.clear();
  m.colorWeights.clear();
  m.pairs.clear();
  m.parts[0].groups.clear();
  // Left edges 2.6 apart for quads 2 wide, leaving gaps of 0.6. The farthest corner is about 5.3
  // from the origin, within the radius of 8 set below.
  const float xs[4] = {-4.6f, -2.0f, 0.6f, 3.2f};
  for (int q = 0; q < 4; ++q)
  {
    const uint16_t b = static_cast<uint16_t>(4 * q);
    for (const auto& c : {std::array<float, 2>{0, 0}, {1, 0}, {1, 1}, {0, 1}})
    {
      m.positions.push_back({xs[q] + 2.0f * c[0], -1.0f + 2.0f * c[1], 0});
      m.pairs.push_back(c);
      m.colorNormals.push_back(0);
      m.colorWeights.push_back({0, 0, 0, 0});
    }
    r2build::MeshGroup g;
    // Positions, pairs and colour records are filled in step, so one index serves all three. For q
    // = 2, b is 8 and the triangles are 8,9,10 and 8,10,11.
    g.triangles = {{b, b, b, uint16_t(b + 1), uint16_t(b + 1), uint16_t(b + 1), uint16_t(b + 2),
                    uint16_t(b + 2), uint16_t(b + 2)},
                   {b, b, b, uint16_t(b + 2), uint16_t(b + 2), uint16_t(b + 2), uint16_t(b + 3),
                    uint16_t(b + 3), uint16_t(b + 3)}};
    g.firstPair = 4 * q;
    g.pairCount = 4;
    g.color[0] = 0.1f, g.color[1] = 0.5f, g.color[2] = 0.9f;
    // Quad 1 matches none of these cases and stays the plain one: untextured, lit and one-sided.
    if (q == 0)
      g.texture = "TVIEW_CHECK";
    if (q == 2)
      g.flags = MAT_FULL_BRIGHT;
    // The commas keep all three assignments under the if; a semicolon would apply the colour to
    // every quad.
    if (q == 3)
      g.flags = MAT_TWO_SIDED, g.color[0] = 0.9f, g.color[2] = 0.1f;
    m.parts[0].groups.push_back(g);
  }
  m.sphere[3] = m.parts[0].sphere[3] = 8.0f;
  Mesh3dObject* o = Place(r2build::MeshEntry("GMATERIALS_", m), {{"TVIEW_CHECK", t}});
  ASSERT_EQ(mesh3d_SetupLODs(o, "GMATERIALS_", Size(o)), 1);
  BeginFrame();
  mesh3d_SetColor(0.5f, 0.5f, 0.5f, 1.0f);
  DrawAt(o, 0, 0, 9);
  // The two-sided one seen from behind as well.
  DrawAt(o, 0, -3.2f, 12, 32768);
  EXPECT_EQ(EndFrame("mesh_view_materials"), "");
}

TEST(BoatMeshView, SpriteTurnedByAQuarter)
{
  Start();
  // A textured bar 120 pixels long and 12 high, drawn flat and turned by 16384.
  TmuTexture* t = Texture("TSPRITE_BAR", 32, 32);
  r2build::Mesh bar = Quad();
  for (auto& p : bar.positions)
    p[0] *= 60.0f, p[1] *= 6.0f;
  bar.parts[0].groups[0].texture = "TSPRITE_BAR";
  Mesh3dObject* o = Place(r2build::MeshEntry("GSPRITE_BAR", bar), {{"TSPRITE_BAR", t}});
  ASSERT_EQ(mesh3d_SetupLODs(o, "GSPRITE_BAR", Size(o)), 1);
  BeginFrame();
  mesh3d_SetSpriteColor(1, 1, 1, 1, 1);
  // The offsets of -150 and 150 keep the two sprites in separate halves of the frame, which the
  // box measurement relies on.
  mesh3d_DrawSprite(o, 0, -150, 0, 2.0f, 1.0f);
  mesh3d_DrawSprite(o, 16384, 150, 0, 2.0f, 1.0f);
  std::vector<uint32_t> frame;
  uint32_t w = 0;
  EXPECT_EQ(EndFrame("mesh_view_sprite", &frame, &w), "");
  // Left half: wider than tall; right half: taller than wide.
  auto box = [&](uint32_t x0, uint32_t x1, int* bw, int* bh)
  {
    // The extremes start inverted so the first lit pixel replaces them. With no lit pixel the
    // maxima stay at -1 and the box is 0 by 0, which fails the comparisons below.
    int minx = 1 << 30, maxx = -1, miny = 1 << 30, maxy = -1;
    for (uint32_t y = 0; y < frame.size() / w; ++y)
      for (uint32_t x = x0; x < x1; ++x)
        if (frame[y * w + x] & 0xFFFFFF)
          minx = std::min(minx, int(x)), maxx = std::max(maxx, int(x)),
          miny = std::min(miny, int(y)), maxy = std::max(maxy, int(y));
    *bw = maxx < 0 ? 0 : maxx - minx + 1;
    *bh = maxy < 0 ? 0 : maxy - miny + 1;
  };
  int lw, lh, rw, rh;
  ASSERT_GT(w, 0u);
  box(0, w / 2, &lw, &lh);
  box(w / 2, w, &rw, &rh);
  // The bar is ten times as long as it is high, so a factor of 3 leaves room for edge pixels yet
  // still fails if the turn is lost.
  EXPECT_GT(lw, 3 * lh);
  EXPECT_GT(rh, 3 * rw);
}
