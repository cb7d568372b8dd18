// flare_test.cpp -- the lens flare: glare 0.12 with the sun at the screen centre and none from
// a tenth of the screen's squared half diagonal, sources registered by the markers (slot 1 never),
// switched by tripwires, refused without the element meshes, a sun behind the camera or in its
// plane left out, and the depth-buffer visibility test.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "boat/engine/gfx.h"
#include "boat/engine/obsys.h"
#include "boat/engine/r2.h"
#include "boat/engine/view.h"
#include "boat/engine/worldob.h"
#include "boat/engine/xform.h"
#include "boat/sim/flare.h"
#include "tests/boat/engine/r2_fixture.h"
#include "tests/boat/support/game_standin.h"
#include "tools/mkboatassets/env_assets.h"

namespace
{
Xform g_view;

class BoatFlare : public testing::Test
{
protected:
  void SetUp() override { Load(true); }
  void Load(bool withElements)
  {
    r2test::Reset(2u << 20);
    boat_game::Reset();
    std::vector<r2build::Entry> entries = {r2test::Data("GBBOTHERHP0", 64)};
    if (withElements)
      entries = boatassets::EnvironmentEntries();
    r2test::WriteR2("flare.r2", entries);
    ASSERT_EQ(r2_Open("flare.r2"), 1);
    obsys_Init();
    flare_Reset();
    flare_Visible = 1;
    // The camera at the origin looking along +z, 90 degrees across 640 x 480.
    gfx_SetProjection(16384, 10000.0f);
    xform_Identity(&g_view);
    view_SetXform(&g_view);
  }
  static float D() { return gfx_Projection.depthScale * gfx_Projection.nearZ; }
  static float R2()
  {
    return gfx_Projection.halfWidth * gfx_Projection.halfWidth +
           gfx_Projection.halfHeight * gfx_Projection.halfHeight;
  }
  // A marker of the subtype at a point; the flare drawn once; its glare.
  static WorldOb* Marker(int subtype, float x, float y, float z)
  {
    auto* ob = static_cast<WorldOb*>(level_AllocClear(sizeof(WorldOb)));
    worldob_Init(ob);
    ob->obClass = 5;
    ob->obSubtype = uint16_t(subtype);
    ob->orient.pos[0] = x, ob->orient.pos[1] = y, ob->orient.pos[2] = z;
    EXPECT_EQ(flare_OnObject(ob, 0), 0);
    EXPECT_TRUE(ob->flags & WORLDOB_FROZEN);
    return ob;
  }
  static float Glare()
  {
    flare_Draw();
    return flare_GetGlare();
  }
};
} // namespace

TEST_F(BoatFlare, GlareAtTheCentreAndNoneFromATenthOfTheSquaredHalfDiagonal)
{
  Marker(30, 0.0f, 0.0f, 1000.0f);
  EXPECT_FLOAT_EQ(Glare(), 0.12f);
  EXPECT_EQ(flare_State.sources[0].intensity, 1.0f);
  // An offset whose square is t x 0.1 R2 gives 0.12 (1 - t) inside the ring, 0 from its edge.
  struct Case
  {
    float t;
    float glare;
  };
  for (const Case& c : {Case{0.25f, 0.09f}, Case{0.5f, 0.06f}, Case{0.99f, 0.0012f},
                        Case{1.0f, 0.0f}, Case{1.5f, 0.0f}, Case{9.0f, 0.0f}})
  {
    const float offset = std::sqrt(c.t * 0.1f * R2());
    flare_AddSource(0, std::vector<float>{offset / D() * 1000.0f, 0.0f, 1000.0f}.data());
    EXPECT_NEAR(Glare(), c.glare, 2e-4f) << c.t;
  }
  // Off screen: nothing, and element 0 keeps where it was last drawn.
  flare_AddSource(0, std::vector<float>{2000.0f, 0.0f, 1000.0f}.data());
  EXPECT_EQ(Glare(), 0.0f);
}

TEST_F(BoatFlare, ElementZeroSitsOnTheSunForTheDisplaysTest)
{
  Marker(31, 100.0f / D() * 1000.0f, -50.0f / D() * 1000.0f, 1000.0f);
  Glare();
  EXPECT_EQ(flare_State.sunX, 100);
  EXPECT_EQ(flare_State.sunY, -50);
  EXPECT_EQ(flare_State.elements[0].axis, 1.0f);
  EXPECT_EQ(flare_State.elements[2].axis, 0.0f);
  for (int i = 3; i < FLARE_ELEMENTS; ++i)
    EXPECT_LT(flare_State.elements[i].axis, 0.0f) << i;
  // Hidden behind scenery: the glare still comes from the sun's place.
  flare_Visible = 0;
  flare_AddSource(0, std::vector<float>{0.0f, 0.0f, 500.0f}.data());
  EXPECT_FLOAT_EQ(Glare(), 0.12f);
}

// Both marker subtypes fill slot 0: the last one loaded wins and slot 1 stays empty.
TEST_F(BoatFlare, MarkersRegisterSlotZeroOnly)
{
  Marker(30, 5000.0f, 0.0f, 1000.0f);
  Marker(31, 0.0f, 0.0f, 1000.0f);
  EXPECT_EQ(flare_State.sources[0].flags, FLARE_PRESENT | FLARE_ENABLED);
  EXPECT_EQ(flare_State.sources[0].position[0], 0.0f);
  EXPECT_EQ(flare_State.sources[1].flags, 0u);
  EXPECT_FLOAT_EQ(Glare(), 0.12f);
}

TEST_F(BoatFlare, TripwiresSwitchTheSource)
{
  Marker(30, 0.0f, 0.0f, 1000.0f);
  struct Case
  {
    void (*handler)(WorldOb*, int, int);
    int forward;
    bool lit;
  };
  for (const Case& c : {Case{flare_OnTripwireOff, 1, false}, Case{flare_OnTripwireOff, 0, true},
                        Case{flare_OnTripwireOn, 0, false}, Case{flare_OnTripwireOn, 1, true}})
  {
    c.handler(nullptr, 0, c.forward);
    EXPECT_EQ(Glare() > 0.0f, c.lit) << c.forward;
  }
  // Slot 1's switch leaves slot 0 alone.
  flare_OnTripwireOff(nullptr, 1, 1);
  EXPECT_GT(Glare(), 0.0f);
}

// A sun behind the camera or in its own plane has no place on the screen.
TEST_F(BoatFlare, SunBehindOrBesideTheCameraIsLeftOut)
{
  for (float z : {-1000.0f, -0.001f, 0.0f})
  {
    flare_AddSource(0, std::vector<float>{1.0f, 0.0f, z}.data());
    EXPECT_EQ(Glare(), 0.0f) << z;
  }
  float sx = 7.0f, sy = 7.0f;
  EXPECT_FALSE(flare_Project(std::vector<float>{0.0f, 0.0f, 0.0f}.data(), &sx, &sy));
  // Two views: nothing drawn and the glare left as it was.
  flare_AddSource(0, std::vector<float>{0.0f, 0.0f, 1000.0f}.data());
  EXPECT_FLOAT_EQ(Glare(), 0.12f);
  race_State.twoPlayer = 1;
  flare_AddSource(0, std::vector<float>{2000.0f, 0.0f, 1000.0f}.data());
  EXPECT_FLOAT_EQ(Glare(), 0.12f);
  race_State.twoPlayer = 0;
}

TEST_F(BoatFlare, WithoutTheElementMeshesNothingRegisters)
{
  Load(false);
  auto* ob = static_cast<WorldOb*>(level_AllocClear(sizeof(WorldOb)));
  worldob_Init(ob);
  void* heap = level_GetMark();
  const ObjectMark objects = obsys_GetMark();
  testing::internal::CaptureStdout();
  EXPECT_EQ(flare_OnObject(ob, 0), 0);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(flare_State.initialised, 0);
  EXPECT_EQ(flare_State.sources[0].flags, 0u);
  EXPECT_EQ(level_GetMark(), heap);
  EXPECT_EQ(obsys_GetMark(), objects);
  EXPECT_EQ(Glare(), 0.0f);
}

namespace
{
// A 64 x 48 depth picture: everything drawn (depth 5000) but a clear square of side n at
// (x0, y0).
struct DepthPicture
{
  int x0, y0, n;
};
uint32_t DepthAt(void* context, int x, int y)
{
  const auto* p = static_cast<const DepthPicture*>(context);
  const bool clear = x >= p->x0 && x < p->x0 + p->n && y >= p->y0 && y < p->y0 + p->n;
  return clear ? 1u : 5000u;
}
} // namespace

// At least 10 of the 64 samples must be clear; the block stays 8 pixels inside the screen.
TEST_F(BoatFlare, DepthTestWantsTenClearSamples)
{
  flare_State.sunX = 0, flare_State.sunY = 0; // the block is x 24..39, y 16..31
  struct Case
  {
    DepthPicture picture;
    bool visible;
  };
  for (const Case& c : {Case{{24, 16, 16}, true}, Case{{24, 16, 6}, false}, Case{{24, 16, 7}, true},
                        Case{{0, 0, 10}, false}})
  {
    DepthPicture p = c.picture;
    EXPECT_EQ(flare_TestDepth(64, 48, DepthAt, &p), c.visible) << p.n;
  }
  // A sun far off the left edge samples the block at x 0..15.
  flare_State.sunX = -1000;
  DepthPicture edge{0, 16, 16};
  EXPECT_TRUE(flare_TestDepth(64, 48, DepthAt, &edge));
}
