// sky_test.cpp -- the SKY module over the generated world and over objects of its own: the
// definitions read or the built-in table kept, the track map, the lights' and the sun's time,
// the scroll, the dome drawn round the eye and the sun behind it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "port/dmaPkt.h"
#include "tests/support/truck/racer_standin.h"
#include "tests/support/truck/truck_log.h"
#include "tests/support/truck/truck_view.h"
#include "tests/truck/engine/draw_fixture.h"
#include "tests/truck/engine/world_fixture.h"
#include "tools/mkrecord/record_text.h"
#include "truck/engine/gfx.h"
#include "truck/engine/obsys.h"
#include "truck/engine/ps2disp.h"
#include "truck/engine/ps2draw.h"
#include "truck/engine/xlucent.h"
#include "truck/sim/camera.h"
#include "truck/sim/sky.h"

namespace
{
class Sky : public ::testing::Test
{
protected:
  void SetUp() override
  {
    truck_test::OpenWorld("sky", truck_test::Demo());
    truck_test::BeginFramePacket();
    gfx_SetProjection(16384, 100000.0f);
    truck_support::LookAt(&view_, 0, 0, 0, 0, 0, 10);
    camera_State.eye[0] = camera_State.eye[1] = camera_State.eye[2] = 0.0f;
    truck_support::TakeDebugLog();
    sky_State = SkyModule{};
    ASSERT_EQ(sky_ModuleInit(), 1);
    sky_ModuleReset();
    gameloop_Clock.framesThisStep = 1;
    gameloop_Clock.tickRate = 2;
  }
  static View view_;
};
View Sky::view_;

// The world's two definitions; the rest stay built in. Definition 0's map sends every track to
// the second; an index from the map outside the table takes the first.
TEST_F(Sky, TheWorldsDefinitionsAndTheTrackMapPickTheSky)
{
  const SkyDefinition& d0 = sky_State.definitions[0];
  const SkyDefinition& d1 = sky_State.definitions[1];
  EXPECT_STREQ(d0.name, "Dusk over the quarry");
  EXPECT_EQ(d0.skyHeight, 600.0f);
  EXPECT_EQ(d0.lights[0].power, 1);
  EXPECT_EQ(d0.lights[0].startElevation, 12000);
  EXPECT_FLOAT_EQ(d0.lights[0].colour[2], 1.0f);
  EXPECT_FLOAT_EQ(d0.sunRate, 1.0f / 120.0f);
  EXPECT_STREQ(d1.name, "Clear day");
  EXPECT_STREQ(d1.trackSkyMap, "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA") << "an empty map filled";
  EXPECT_EQ(d1.flags, SKY_FLARE | SKY_SUN | SKY_CLOUDS);
  EXPECT_STREQ(sky_State.definitions[2].name, "Sky2");
  EXPECT_STREQ(sky_State.definitions[2].domeMesh, "G_XCLWDOBP0");
  EXPECT_EQ(truck_support::TakeDebugLog().find("Unable to load sky file"), std::string::npos);

  EXPECT_EQ(sky_LoadSun('A'), 1);
  EXPECT_NE(sky_State.sun.get(), nullptr) << "TAFSUN1_A20";
  EXPECT_EQ(sky_LoadSun('C'), 1);
  EXPECT_NE(truck_support::TakeDebugLog().find("sky: Missing sun texture TCFSUN1_A20"),
            std::string::npos);
  EXPECT_EQ(sky_State.sun.get(), nullptr);
  const struct
  {
    char letter;
    int index;
  } maps[] = {{'A', 3}, {'B', 0}, {'C', 14}, {'D', 0}};
  std::strcpy(sky_State.definitions[0].trackSkyMap, "D\x7fO");
  for (const auto& c : maps)
    EXPECT_EQ(sky_LoadSun(c.letter), c.index) << c.letter;
  EXPECT_EQ(sky_Setup(1), -1) << "none current before";
  EXPECT_EQ(sky_Setup(0), 1);
  EXPECT_EQ(sky_State.current, &sky_State.definitions[0]);
}

// Without the object, or with one of more records than the table, the built-in table stands.
TEST_F(Sky, AnUnreadableObjectLeavesTheBuiltInTable)
{
  for (int records : {0, 16})
  {
    std::string text;
    for (int k = 0; k < records; ++k)
      text += "BEGIN_RECORD NO_KEY\nSKY_NAME str Mine\nSKY_HEIGHT one 9.0\n";
    std::vector<truckworld::Entry> world = truck_test::Demo();
    for (truckworld::Entry& e : world)
      if (e.name == "D_SKYDEFS01")
      {
        std::string error;
        // No sky object at all: the name taken by another record.
        if (records == 0)
          e.name = "D_NOTASKY01";
        else
          e.data = mkrecord::Parse(text, &error);
      }
    truck_test::OpenWorld("sky", world);
    truck_support::TakeDebugLog();
    sky_ModuleReset();
    EXPECT_NE(
        truck_support::TakeDebugLog().find("Unable to load sky file -- reverting to #define array"),
        std::string::npos)
        << records;
    for (int k = 0; k < SKY_DEFINITIONS; ++k)
    {
      const SkyDefinition b = sky_BuiltIn(k);
      EXPECT_STREQ(sky_State.definitions[k].name, b.name) << records;
      EXPECT_EQ(sky_State.definitions[k].skyHeight, 512.0f) << records;
    }
    EXPECT_EQ(sky_State.definitions[0].trackSkyMap[0], '\0') << "the built-in map is empty";
    EXPECT_EQ(sky_LoadSun('E'), 0) << "an empty map: the first sky";
  }
}

// A light of speed 0 is at its end at once, one of 2 s half way after a second; a sun cycle of
// 0 or 1 s leaves the sun where it starts.
TEST_F(Sky, TheLightsAndTheSunMoveOnTheirClocks)
{
  ASSERT_EQ(sky_Setup(0), -1);
  SkyDefinition& d = *sky_State.current;
  d.lights[0] = SkyLight{0, 0, 1000, 2000, 0, 0, 0, 1};
  d.lights[1] = SkyLight{0, 0, 1000, 2000, 2, 0, 0, 1};
  ASSERT_EQ(sky_Setup(0), 0);
  sky_UpdateTime();
  EXPECT_EQ(d.lights[0].angle, 2000.0f);
  EXPECT_EQ(d.lights[0].elevation, 1000.0f);
  for (int f = 1; f < 30; ++f)
    sky_UpdateTime();
  EXPECT_FLOAT_EQ(d.lights[1].angle, 1000.0f);
  EXPECT_FLOAT_EQ(d.lights[1].elevation, 500.0f);
  for (float cycle : {0.0f, 1.0f})
  {
    d.sunCycleTime = cycle;
    d.sunRate = 0.0f;
    d.sunStartAngle = 100, d.sunEndAngle = 9000;
    d.sunStartElevation = 200, d.sunEndElevation = 7000;
    sky_State.sunTimer = 50.0f;
    sky_UpdateTime();
    EXPECT_EQ(sky_State.sunAngle, 100) << cycle;
    EXPECT_EQ(sky_State.sunElevation, 200) << cycle;
  }
  d.sunCycleTime = 10.0f, d.sunRate = 0.1f, sky_State.sunTimer = 5.0f - 1.0f / 30.0f;
  sky_UpdateTime();
  EXPECT_EQ(sky_State.sunAngle, 100 + 4450);
}

// Each pass scrolls by 2 to the scroll speed, wrapping at 65536, and draws the dome round the
// eye; the sun behind the eye has no screen position.
TEST_F(Sky, APassScrollsAndDrawsTheDome)
{
  ASSERT_EQ(sky_Setup(sky_LoadSun('A')), -1);
  ASSERT_NE(sky_State.current->dome.get(), nullptr);
  sky_State.current->scrollSpeed = 2;
  sky_State.scroll = 65534;
  const uint32_t from = dmaPktCount();
  sky_ClearScreen();
  EXPECT_EQ(sky_State.scroll, 2);
  EXPECT_GT(dmaPktCount(), from) << "the dome drawn";
  sky_ClearScreen();
  EXPECT_EQ(sky_State.scroll, 6);
  EXPECT_EQ(sky_State.frames, 2u);
  // The sun stands at angle + 256 and elevation 13652 (about 75 degrees down from the zenith):
  // looking away from it there is none on the screen.
  xlucent_Reset();
  truck_support::LookAt(&view_, 0, 0, 0, 0, -10, 0);
  sky_State.sunAngle = 0;
  sky_DrawSun();
  const float* d = &sky_State.sunScreen[0];
  truck_support::LookAt(&view_, 0, 0, 0, -std::cos(6.2831853f * 256 / 65536) * 10, -2.6f,
                        -std::sin(6.2831853f * 256 / 65536) * 10);
  sky_State.sunAngle = 0;
  sky_DrawSun();
  EXPECT_EQ(d[0], -1.0f) << "behind the eye";
  EXPECT_EQ(d[1], -1.0f);
  EXPECT_EQ(xlucent_RecordCount(), 0);
  truck_support::LookAt(&view_, 0, 0, 0, std::cos(6.2831853f * 256 / 65536) * 10, 2.6f,
                        std::sin(6.2831853f * 256 / 65536) * 10);
  sky_State.sunAngle = 0;
  sky_DrawSun();
  EXPECT_GT(xlucent_RecordCount(), 0) << "in front: its square queued";
  EXPECT_GE(d[0], 0.0f);
  EXPECT_GE(d[1], 0.0f);
}
// Looking at the sun: its screen place is the screen's middle and the display's probe is handed
// it in its own pixels; the lens flare's seven pictures are drawn only while the probe finds the
// sun unhidden, and none when it is off the screen or the definition has no flare.
TEST_F(Sky, TheLensFlareFollowsTheSunWhileItIsSeen)
{
  ASSERT_EQ(sky_Setup(sky_LoadSun('A')), -1);
  ASSERT_EQ(sky_State.flareOff, 0) << "the sun and the flare's pictures are the world's";
  for (const LensFlareElement& e : sky_Flare)
    EXPECT_NE(e.object.get(), nullptr) << e.texture;
  // The drawn sun's direction: elevation 13652 from the zenith, angle 256 on from the cycle's 0.
  const float e = 6.2831853f * 13652 / 65536, a = 6.2831853f * 256 / 65536;
  const float sun[3] = {std::sin(e) * std::cos(a), std::cos(e), std::sin(e) * std::sin(a)};
  truck_support::LookAt(&view_, 0, 0, 0, 10 * sun[0], 10 * sun[1], 10 * sun[2]);
  sky_State.sunAngle = 0;
  xlucent_Reset();
  sky_DrawSun();
  EXPECT_NEAR(sky_State.sunScreen[0], 256.0f, 1.0f);
  EXPECT_NEAR(sky_State.sunScreen[1], 200.0f, 1.0f);
  EXPECT_NEAR(ps2disp_State.sunX, 320, 1);
  EXPECT_NEAR(ps2disp_State.sunY, 224, 1);
  const auto drawn = [](int visible)
  {
    ps2disp_State.sunVisible = visible;
    ps2draw_ResetBatches();
    const uint32_t from = dmaPktCount();
    sky_Draw();
    ps2draw_SwapBatch();
    ps2draw_FlushBins();
    return dmaPktCount() > from;
  };
  EXPECT_TRUE(drawn(1)) << "seen";
  EXPECT_FALSE(drawn(0)) << "hidden by the world";
  const struct
  {
    float x, y;
  } off[] = {{-1, -1}, {512, 200}, {256, 400}, {-0.5f, 200}};
  for (const auto& o : off)
  {
    sky_State.sunScreen[0] = o.x, sky_State.sunScreen[1] = o.y;
    EXPECT_FALSE(drawn(1)) << o.x << ", " << o.y;
    EXPECT_EQ(sky_State.glareStep, -0.01f);
    EXPECT_EQ(sky_State.glare, 0.0f) << "the glare never rises";
    EXPECT_EQ(sky_State.sunHalfSize, 3.0f) << "nor does the sun shrink below 3";
  }
  sky_State.sunScreen[0] = 300, sky_State.sunScreen[1] = 150;
  EXPECT_TRUE(drawn(1));
  sky_State.current->flags &= ~SKY_FLARE;
  EXPECT_FALSE(drawn(1)) << "a definition without the flare";
}

// A track letter without a sun texture has no flare either.
TEST_F(Sky, NoSunNoFlare)
{
  sky_Setup(sky_LoadSun('Q'));
  EXPECT_NE(
      truck_support::TakeDebugLog().find("sky: Missing sun texture TQFSUN1_A20, sun disabled"),
      std::string::npos);
  EXPECT_EQ(sky_State.flareOff, 1);
  sky_State.sunScreen[0] = 256, sky_State.sunScreen[1] = 200;
  ps2disp_State.sunVisible = 1;
  const uint32_t from = dmaPktCount();
  sky_Draw();
  EXPECT_EQ(dmaPktCount(), from);
}
// The clear day's cloud layer: its buffers from the level heap at the dome's load, its grid as
// wide as the view's distance needs (held to the buffers), and every vertex it took back on the
// free list after the pass.
class Clouds : public Sky
{
protected:
  void SetUp() override
  {
    Sky::SetUp();
    ASSERT_EQ(sky_Setup(sky_LoadSun('A')), -1);
    ASSERT_TRUE(sky_State.cloudsReady);
    d_ = sky_State.current;
    ASSERT_TRUE(d_->flags & SKY_CLOUDS);
    // Looking level along +z from over the track's start.
    camera_State.eye[0] = 100, camera_State.eye[1] = 20, camera_State.eye[2] = 100;
    truck_support::LookAt(&view_, 100, 20, 100, 100, 20, 200);
  }
  static int FreeRecords()
  {
    int n = 0;
    for (int k = sky_State.cloudFree; k >= 0 && n <= CLOUD_VERTICES; ++n)
      k = sky_State.cloudVertices.get()[k].next;
    return n;
  }
  SkyDefinition* d_ = nullptr;
};

TEST_F(Clouds, TheLayerSharesItsCornersAndGivesEveryRecordBack)
{
  // Block 2048 (cells of 256), distance 5200: (5200 + 8192) >> 7.
  EXPECT_EQ(sky_State.gridWidth, 104);
  const uint32_t from = dmaPktCount();
  sky_ClearScreen();
  EXPECT_GT(dmaPktCount(), from);
  EXPECT_GT(sky_State.cloudQuads, 0u);
  EXPECT_EQ(sky_State.cloudSkipped, 0u);
  EXPECT_EQ(FreeRecords(), CLOUD_VERTICES) << "all back on the free list";
  EXPECT_EQ(sky_State.cloudDrawnCount, 0);
  // The next frame draws the same layer from fresh stamps.
  const uint32_t quads = sky_State.cloudQuads;
  sky_ClearScreen();
  EXPECT_EQ(sky_State.cloudQuads, quads);
  // Too few records for the frame: the quads past them are skipped, the rest drawn, and the
  // records all come back.
  d_->blockSizeLog2 = 6; // 64-unit blocks over a 5200-unit view: more corners than records
  d_->flags &= ~SKY_LOADED;
  sky_State.current = nullptr;
  sky_Setup(1);
  ASSERT_TRUE(sky_State.cloudsReady);
  EXPECT_EQ(sky_State.gridWidth, CLOUD_GRID) << "a grid wider than its buffers is held";
  sky_ClearScreen();
  EXPECT_GT(sky_State.cloudSkipped, 0u);
  EXPECT_GT(sky_State.cloudQuads, 0u);
  EXPECT_EQ(FreeRecords(), CLOUD_VERTICES);
}

// Finest near the eye, coarse far off, finer again near a bright sky light's far place.
TEST_F(Clouds, SubdivisionAndColour)
{
  const float ex = 100, ez = 100; // the eye; scroll direction 8192 turns the layer's frame
  const float c = std::cos(6.2831853f * 8192 / 65536), s = std::sin(6.2831853f * 8192 / 65536);
  const auto layer = [&](float wx, float wz, float* x, float* z)
  { *x = c * wx - s * wz, *z = s * wx + c * wz; };
  float x, z;
  const struct
  {
    float dx, dz;
    int level;
  } cases[] = {{0, 0, 2}, {256 * 10, 0, 2}, {256 * 20, 0, 1}, {256 * 40, 0, 0}};
  for (const auto& k : cases)
  {
    layer(ex + k.dx, ez + k.dz, &x, &z);
    EXPECT_EQ(sky_GetCloudSubdivision(x, z), k.level) << k.dx;
  }
  SkyLight& l = d_->lights[0];
  l.power = 1, l.radialAttenuation = 50.0f, l.radius = 10.0f;
  l.colour[0] = 1.0f, l.colour[1] = 0.5f, l.colour[2] = 0.0f;
  l.farPosition[0] = ex + 256 * 40 + 20, l.farPosition[2] = ez;
  layer(ex + 256 * 40, ez, &x, &z); // 20 units off: v = 50 / 400
  EXPECT_EQ(sky_GetCloudSubdivision(x, z), 3);
  // Alpha: whole at the eye times density and alpha scale, none past D x sqrt 2.
  l.power = 0;
  float rgba[4];
  layer(ex, ez, &x, &z);
  sky_SetCloudDensity(0.5f);
  sky_GetCloudVertexColor(x, z, rgba);
  EXPECT_NEAR(rgba[3], 255.0f * 0.5f * d_->alphaScale, 0.01f);
  EXPECT_FLOAT_EQ(rgba[0], 32.0f);
  layer(ex + 1.5f * d_->viewableDistance, ez, &x, &z);
  sky_GetCloudVertexColor(x, z, rgba);
  EXPECT_EQ(rgba[3], 0.0f);
  // A light brightens toward its far place (clamped to 255), but not within a unit of it.
  l.power = 1;
  layer(l.farPosition[0] - 5, ez, &x, &z); // f = 100 x 100 / 25
  sky_GetCloudVertexColor(x, z, rgba);
  EXPECT_FLOAT_EQ(rgba[0], 255.0f);
  EXPECT_FLOAT_EQ(rgba[2], 32.0f);
  layer(l.farPosition[0] - 0.5f, ez, &x, &z);
  sky_GetCloudVertexColor(x, z, rgba);
  EXPECT_NEAR(rgba[0], 32.0f, 0.01f);
}

// A definition whose cloud texture is missing has no layer, with its message.
TEST_F(Sky, AMissingCloudTextureLeavesNoLayer)
{
  SkyDefinition& d = sky_State.definitions[1];
  std::strcpy(d.cloudTexture, "M_NOCLOUD20");
  sky_Setup(1);
  EXPECT_NE(truck_support::TakeDebugLog().find("sky: Missing texture M_NOCLOUD20"),
            std::string::npos);
  EXPECT_FALSE(sky_State.cloudsReady);
  sky_ClearScreen();
  EXPECT_EQ(sky_State.cloudQuads, 0u);
}
} // namespace
