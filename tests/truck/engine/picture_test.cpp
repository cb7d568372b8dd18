// picture_test.cpp -- whole frames drawn in process through the back end, the vector unit and
// the GS, against golden pictures: levels of detail by distance, dynamic lights on turned
// meshes, the red fallback beside translucent materials, glows scaled by distance and a figure
// cut by two side planes.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "console/ee/dma.h"
#include "console/ee/gs_lib.h"
#include "console/hw/gs.h"
#include "tests/gs/gs_test_util.h"
#include "tests/truck/engine/draw_fixture.h"
#include "tests/truck/engine/picture_fixture.h"
#include "tests/truck/engine/mesh_fixture.h"
#include "tools/mktruckdata/truck_figure.h"
#include "truck/engine/figure.h"
#include "truck/engine/level.h"
#include "truck/engine/light.h"
#include "truck/engine/mesh3d.h"
#include "truck/engine/mstack.h"
#include "truck/engine/ps2disp.h"
#include "truck/engine/ps2draw.h"
#include "truck/engine/ps2mesh.h"
#include "truck/engine/vu1prog.h"
#include "truck/engine/xform.h"
#include "truck/engine/xlucent.h"

namespace
{
using namespace truck_test;
namespace ee = console::ee;

truckmesh::MaterialSpec Colour(float blue, float green, float red, float alpha = 1.0f,
                               uint16_t mode = 0)
{
  truckmesh::MaterialSpec m;
  m.mode = mode;
  m.color[0] = blue, m.color[1] = green, m.color[2] = red, m.color[3] = alpha;
  return m;
}

void DrawAt(Mesh* mesh, float x, float y, float z, int32_t turn)
{
  Xform at;
  xform_RotYTrans(&at, turn, x, y, z);
  mstack_Push(&at);
  mesh3d_DrawObjectLODs(mesh, 15, nullptr, 0);
  mstack_Pop();
}

// Three levels told apart by colour (blue, green, yellow), switching at 60 and 120 ft: the
// same object drawn from 30 ft out to 170, just inside and just outside each switch.
TEST_F(TruckPicture, LevelsSwitchWithDistance)
{
  PlacedMesh fine = PrepareMesh(truckmesh::Box(0, 0, 0, 3, 3, 3, 1, Colour(1, 0.2f, 0.2f)));
  PlacedMesh middle = PrepareMesh(truckmesh::Box(0, 0, 0, 3, 3, 3, 1, Colour(0.2f, 1, 0.2f)));
  PlacedMesh coarse = PrepareMesh(truckmesh::Box(0, 0, 0, 3, 3, 3, 1, Colour(0.2f, 1, 1)));
  fine.mesh->nextLod = middle.mesh;
  fine.mesh->lodDistance2 = 60.0f * 60.0f;
  middle.mesh->nextLod = coarse.mesh;
  middle.mesh->lodDistance2 = 120.0f * 120.0f;
  // Each at its own bearing (x / z), at distance d from the eye.
  const struct
  {
    float bearing, d;
    uint32_t level;
  } places[] = {{-0.7f, 30, 0},  {-0.4f, 58, 0}, {-0.1f, 62, 1},
                {0.15f, 118, 1}, {0.4f, 122, 2}, {0.65f, 170, 2}};
  for (const auto& p : places)
  {
    const float z = p.d / std::sqrt(1 + p.bearing * p.bearing), x = p.bearing * z;
    Xform at;
    xform_RotYTrans(&at, 6000, x, 0, z);
    mstack_Push(&at);
    uint32_t level = 9;
    mesh3d_SelectLOD(fine.mesh, &level);
    EXPECT_EQ(level, p.level) << p.d;
    mstack_Pop();
    DrawAt(fine.mesh, x, 0, z, 6000);
  }
  EXPECT_EQ(Shot("picture_levels"), "");
}

// A grey box turned 0, 1/8 and 1/4 of a turn with a red point light to its right and in front
// (world space) and a blue one above: the lit faces stay where the lights are however the box
// is turned.
TEST_F(TruckPicture, LightsStayInPlaceOnATurnedMesh)
{
  PlacedMesh box = PrepareMesh(truckmesh::Box(0, 0, 0, 4, 4, 4, 1, Colour(0.5f, 0.5f, 0.5f)));
  mesh3d_SetColor(0.3f, 0.3f, 0.3f, 1);
  static Light red[3], blue[3];
  const float xs[3] = {-16, 0, 16};
  const int32_t turns[3] = {0, 8192, 16384};
  for (int k = 0; k < 3; ++k)
  {
    mesh3d_ResetLightWindow();
    light_InitPoint(&red[k], xs[k] + 7, 0, 32, 9, 1);
    light_SetIntensityColor(&red[k], 1, 1, 0.1f, 0.1f);
    light_InitPoint(&blue[k], xs[k], 7, 40, 8, 1);
    light_SetIntensityColor(&blue[k], 1, 0.1f, 0.1f, 1);
    mesh3d_AddLight(&red[k]);
    mesh3d_AddLight(&blue[k]);
    DrawAt(box.mesh, xs[k], 0, 40, turns[k]);
  }
  mesh3d_ResetLightWindow();
  EXPECT_EQ(Shot("picture_turned_lights"), "");
}

// Left a textured box, right one whose texture is missing (opaque red); in front of both two
// translucent materials over translucent pictures: a half-clear panel of water puffs and a
// fainter one of flames over the red box.
TEST_F(TruckPicture, RedFallbackBesideTranslucentMaterials)
{
  truckmesh::MaterialSpec dirt;
  dirt.texture = "TROAD_DIRAA";
  TmuTexture* road = Load("TROAD_DIRAA", 64, 64);
  PlacedMesh textured =
      PrepareMesh(truckmesh::Box(0, 0, 0, 5, 5, 5, 1, dirt), {{"TROAD_DIRAA", road}});
  truckmesh::MaterialSpec missing;
  missing.texture = "TNOSUCHTEXA";
  PlacedMesh red = PrepareMesh(truckmesh::Box(0, 0, 0, 5, 5, 5, 1, missing));
  auto glass = [this](const char* texture, float alpha, float hx, float hy)
  {
    truckmesh::MaterialSpec m = Colour(1, 1, 1, alpha, MAT_TEXTURED | 0x0200);
    m.texture = texture;
    return PrepareMesh(truckmesh::Box(0, 0, 0, hx, hy, 0.2f, 3, m),
                       {{texture, Load(texture, 32, 32)}});
  };
  PlacedMesh panel = glass("TPWATER_0AA", 0.5f, 12, 3);
  PlacedMesh veil = glass("TPFLAME_0AA", 0.3f, 4, 6);
  DrawAt(textured.mesh, -9, 0, 40, 4000);
  DrawAt(red.mesh, 9, 0, 40, -4000);
  DrawAt(panel.mesh, 0, -2, 30, 0);
  DrawAt(veil.mesh, 7, 3, 28, 0);
  EXPECT_EQ(Shot("picture_fallback_translucent"), "");
}

// Glows whose sizes grow with their distances (a tenth of it), so that drawn at a fixed size
// they would all look alike: under 1,000 ft they are drawn at 0.33 of their size plus the rest
// by distance (0.665 at 500 ft), beyond it at their full size.
TEST_F(TruckPicture, GlowsGrowToTheirSizeByAThousandFeet)
{
  ASSERT_EQ(light_ModuleInit(), 1);
  light_SetGlowTexture(ps2draw_WhiteTexture, nullptr);
  light_ResetGlowBuffer();
  static LightGlow glows[4];
  const float distances[4] = {100, 500, 1000, 2000};
  for (int k = 0; k < 4; ++k)
  {
    LightGlow& g = glows[k];
    g = LightGlow{};
    const float d = distances[k];
    g.position[0] = d * (-0.45f + 0.3f * static_cast<float>(k));
    g.position[2] = d;
    g.color[0] = 0.3f, g.color[1] = 0.8f, g.color[2] = 1.0f;
    g.alpha = 1;
    g.size = d / 10.0f;
  }
  light_DrawGlows(glows, 4);
  EXPECT_EQ(Shot("picture_glows"), "");
  light_SetGlowTexture(nullptr, nullptr);
}

// The demo model's tall tree placed at the upper left corner: its trunk inside, its crown
// passing out through the left and the top planes at once, cut along both.
TEST_F(TruckPicture, AFigureCutByTwoPlanes)
{
  figure_ModuleInit();
  const std::vector<uint8_t> bytes = truckfigure::Build(truckfigure::DemoTrees());
  ASSERT_NE(figure_Load(bytes.data(), static_cast<uint32_t>(bytes.size())), nullptr);
  figure_Update(nullptr);
  const FigureInstance trees[] = {{{-36, 6, 44}, 0, 0, 0, 0}, {{6, -12, 40}, 0, 1, 0, 0}};
  figure_DrawInstances(2, trees);
  EXPECT_GT(figure_TriangleCount(), 0u);
  EXPECT_EQ(Shot("picture_figure_corner"), "");
}
} // namespace
