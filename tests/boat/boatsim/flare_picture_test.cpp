// flare_picture_test.cpp -- the lens flare through the render back end on the headless GS: a
// sun up and left of the screen centre throws its eight sprites along the line through the
// centre once the display's depth test has found its neighbourhood clear (one frame late); a
// wall drawn over the sun hides them from the frame after. Against a golden picture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "boat/engine/file.h"
#include "boat/engine/glide.h"
#include "boat/engine/gfx.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/mstack.h"
#include "boat/engine/obsys.h"
#include "boat/engine/ps2mesh.h"
#include "boat/engine/r2.h"
#include "boat/engine/xform.h"
#include "boat/sim/flare.h"
#include "tests/boat/boatsim/display.h"
#include "tests/boat/engine/backend_fixture.h"
#include "tests/boat/engine/mesh3d_fixture.h"
#include "tests/boat/support/game_standin.h"
#include "tools/mkboatassets/env_assets.h"

namespace
{
// The sun's screen offset from the centre and its distance.
constexpr float SUN_X = -150.0f, SUN_Y = -90.0f, SUN_Z = 1500.0f;

r2build::Texture s_texture;

uint32_t Texel(uint32_t x, uint32_t y)
{
  const uint8_t* p = &s_texture.pixels[4 * (y * s_texture.width + x)];
  return uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
}

// The sprites' pictures where the texture loader finds them.
void WriteFlareTextures()
{
  for (int k = 0; k < 4; ++k)
  {
    s_texture = boatassets::FlareTexture(k);
    backtest::WriteTexture(boatassets::kFlareTextures[k], s_texture.width, s_texture.height, Texel,
                           true);
  }
}

float D()
{
  return gfx_Projection.depthScale * gfx_Projection.nearZ;
}

// A grey wall 60 wide and high, facing the camera at 100 in front of the sun's place.
Mesh3dObject* Wall()
{
  r2build::Mesh m = meshtest::Quad();
  for (auto& p : m.positions)
    p[0] *= 30.0f, p[1] *= 30.0f;
  m.sphere[3] = m.parts[0].sphere[3] = 45.0f;
  auto& g = m.parts[0].groups[0];
  g.color[0] = g.color[1] = g.color[2] = 0.5f;
  g.color[3] = 1.0f;
  g.flags = MAT_FULL_BRIGHT;
  Mesh3dObject* o = meshtest::Place(r2build::MeshEntry("GFLAREWALL_", m), {});
  EXPECT_EQ(mesh3d_SetupLODs(o, "GFLAREWALL_", meshtest::Size(o)), 1);
  return o;
}

// One frame: the wall (when given), the flare after the 3D scene, the present, then the
// display's depth test. The frame's pixels and the flag for the next frame.
std::vector<uint32_t> Frame(Mesh3dObject* wall, bool* visible, uint32_t* width, uint32_t* height)
{
  vu1_LoadMicrocode();
  meshtest::FrontView();
  mesh3d_ResetLightRange();
  if (wall)
  {
    Xform at;
    xform_Translation(&at, SUN_X / D() * 100.0f, SUN_Y / D() * 100.0f, 100.0f);
    mstack_Push(&at);
    mesh3d_DrawObjectLODs(wall, 15, 0);
    mstack_Pop();
  }
  ps2mesh_FlushStaging();
  ps2mesh_FlushOpaque();
  ps2mesh_FlushTranslucent();
  flare_Draw();
  grBufferSwap(1);
  *visible = boatsim::TestFlareVisibility();
  return backtest::Frame(width, height);
}
} // namespace

TEST(FlarePicture, SpritesOnceTheSunIsSeenClearAndGoneBehindAWall)
{
  meshtest::Start();
  boat_game::Reset();
  WriteFlareTextures();
  std::string error;
  ASSERT_TRUE(meshtest::WriteWorld("flaregolden.r2", boatassets::EnvironmentEntries(), &error))
      << error;
  file_Init();
  r2_Init();
  ASSERT_EQ(r2_Open("flaregolden.r2"), 1);
  obsys_Init();
  flare_Reset();
  flare_Visible = 0;
  const float sun[3] = {SUN_X / D() * SUN_Z, SUN_Y / D() * SUN_Z, SUN_Z};
  flare_AddSource(0, sun);
  ASSERT_EQ(flare_State.initialised, 1);
  Mesh3dObject* wall = Wall();

  uint32_t w = 0, h = 0;
  bool visible = false;
  // The first frame draws no sprite (nothing was tested yet) but finds the sun clear.
  std::vector<uint32_t> first = Frame(nullptr, &visible, &w, &h);
  EXPECT_TRUE(visible);
  EXPECT_EQ(flare_State.sunX, static_cast<int32_t>(SUN_X));
  EXPECT_EQ(flare_State.sunY, static_cast<int32_t>(SUN_Y));
  size_t lit = 0;
  for (uint32_t p : first)
    lit += (p & 0xFFFFFF) != 0;
  EXPECT_EQ(lit, 0u) << "no sprite before the first test";
  // The second draws them.
  std::vector<uint32_t> second = Frame(nullptr, &visible, &w, &h);
  EXPECT_TRUE(visible);
  EXPECT_EQ(backtest::MatchGolden("flare_sun_up_left", w, h, second), "");
  EXPECT_FLOAT_EQ(flare_GetGlare(), 0.0f) << "the sun is too far off the centre to glare";
  // The wall over the sun: its frame still shows the sprites (the last test was clear), the
  // test after it finds the sun hidden, and the next frame has only the wall.
  std::vector<uint32_t> walled = Frame(wall, &visible, &w, &h);
  EXPECT_FALSE(visible);
  std::vector<uint32_t> hidden = Frame(wall, &visible, &w, &h);
  EXPECT_FALSE(visible);
  size_t differ = 0, hiddenLit = 0;
  for (size_t i = 0; i < hidden.size(); ++i)
  {
    differ += hidden[i] != walled[i];
    hiddenLit += (hidden[i] & 0xFFFFFF) != 0;
  }
  EXPECT_GT(differ, 1000u) << "the sprites are gone";
  EXPECT_GT(hiddenLit, 0u) << "the wall is drawn";
}
