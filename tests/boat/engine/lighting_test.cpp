// lighting_test.cpp -- the dynamic light list, its ranges and the lighting of points.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "boat/engine/flow.h"
#include "boat/engine/light.h"
#include "boat/engine/mesh3d.h"

namespace
{
void Start()
{
  mesh3d_Init();
  light_Init();
  gameloop_FrameCounter = 1000;
  mesh3d_AmbientProducts[0] = mesh3d_AmbientProducts[1] = mesh3d_AmbientProducts[2] = 0.0f;
}
} // namespace

TEST(BoatLightList, RangesAndAdding)
{
  Start();
  Light lights[60];
  for (Light& l : lights)
    light_InitPoint(&l, 0, 0, 0, 1, 1);
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(mesh3d_AddLight(&lights[i]), 1);
  EXPECT_EQ(mesh3d_AddLight(&lights[2]), 1) << "already in the range";
  EXPECT_EQ(mesh3d_GetLightRange(), 5u);
  const uint32_t saved = mesh3d_GetLightRange();
  mesh3d_NextLightRange();
  EXPECT_EQ(mesh3d_GetLightRange(), 5u << 16);
  mesh3d_AddLight(&lights[10]);
  mesh3d_AddLight(&lights[11]);
  // A range nested in one that does not start at 0 opens behind it.
  const uint32_t inner = mesh3d_GetLightRange();
  mesh3d_NextLightRange();
  EXPECT_EQ(mesh3d_GetLightRange(), 7u << 16);
  mesh3d_AddLight(&lights[12]);
  mesh3d_SetLightRange(inner);
  mesh3d_PrepareWorldLights();
  EXPECT_EQ(mesh3d_PreparedTotal(), 2);
  EXPECT_EQ(mesh3d_Prepared(LIGHT_POINT, 0), &lights[10]);
  EXPECT_EQ(mesh3d_Prepared(LIGHT_POINT, 1), &lights[11]) << "the nested range overwrote nothing";
  mesh3d_SetLightRange(saved);
  EXPECT_EQ(mesh3d_GetLightRange(), 5u);
  mesh3d_PrepareWorldLights();
  ASSERT_EQ(mesh3d_PreparedCount(LIGHT_POINT), 5);
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(mesh3d_Prepared(LIGHT_POINT, i), &lights[i]) << "outer slot " << i;
  // Flags by type.
  const struct
  {
    uint8_t type, flags;
  } kinds[] = {{LIGHT_POINT, LIGHT_LOCAL}, {LIGHT_DIRECTIONAL, LIGHT_DIRECTED},
               {LIGHT_SPOT, LIGHT_LOCAL | LIGHT_DIRECTED}, {LIGHT_HIGHLIGHT, LIGHT_DIRECTED}};
  for (const auto& k : kinds)
  {
    Light& l = lights[20 + k.type];
    l.type = k.type;
    l.flags = LIGHT_ENABLED | LIGHT_LOCAL | LIGHT_DIRECTED;
    mesh3d_AddLight(&l);
    EXPECT_EQ(l.flags & (LIGHT_LOCAL | LIGHT_DIRECTED), k.flags) << int(k.type);
  }
  // Full at 50 slots: refused, warned once, quiet for 30 frames.
  mesh3d_ResetLightRange();
  for (int i = 0; i < MESH3D_LIGHT_SLOTS; ++i)
    ASSERT_EQ(mesh3d_AddLight(&lights[i]), 1);
  const struct
  {
    uint32_t frame;
    bool warns;
  } frames[] = {{1000, true}, {1001, false}, {1030, false}, {1031, true}};
  for (const auto& f : frames)
  {
    gameloop_FrameCounter = f.frame;
    testing::internal::CaptureStdout();
    EXPECT_EQ(mesh3d_AddLight(&lights[55]), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out == "WARNING: More than 50 dynamic lights\nlighting an object.\n", f.warns) << f.frame;
  }
  EXPECT_EQ(mesh3d_AddLight(&lights[3]), 1) << "a light already in stays accepted";
}

TEST(BoatLightList, TablesForSpotsAndShine)
{
  EXPECT_FLOAT_EQ(mesh3d_SpotFactor(4, 0.5f), std::pow(0.5f, 27.0f));
  EXPECT_FLOAT_EQ(mesh3d_SpotFactor(9, 0.9f), std::pow(0.9f, 81.0f)) << "above 6 takes 6";
  EXPECT_FLOAT_EQ(mesh3d_SpotFactor(0, 0.5f), 0.125f);
  const struct
  {
    float shine;
    int e;
  } shines[] = {{0.0f, 27}, {0.29f, 27}, {0.3f, 60}, {0.6f, 80}, {0.8f, 100}, {2.0f, 100}};
  for (const auto& s : shines)
    EXPECT_EQ(mesh3d_SpecularExponent(s.shine), s.e) << s.shine;
}

TEST(BoatLightPoint, WithoutANormal)
{
  const float p[3] = {0, 0, 0};
  const struct
  {
    const char* what;
    float distance, falloff;
    float ambient;
    float want; // blue = green = red
  } cases[] = {
      {"at the light", 0.0f, 1.0f, 0.0f, 1.0f},
      {"half way, falloff 1", 5.0f, 1.0f, 0.0f, 0.75f},
      {"exactly at its range", 10.0f, 1.0f, 0.0f, 0.0f},
      {"beyond its range", 10.5f, 1.0f, 0.25f, 0.25f},
      // falloff 2: attenuation is negative past 10 / sqrt 2; it takes nothing away
      {"past range / sqrt falloff", 9.0f, 2.0f, 0.25f, 0.25f},
      {"inside range / sqrt falloff", 5.0f, 2.0f, 0.25f, 0.75f},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    Start();
    mesh3d_AmbientProducts[0] = mesh3d_AmbientProducts[1] = mesh3d_AmbientProducts[2] = c.ambient;
    Light l;
    std::memset(&l, 0, sizeof l);
    light_InitPoint(&l, c.distance, 0, 0, 10, c.falloff);
    mesh3d_AddLight(&l);
    float out[4];
    mesh3d_LightPointNoNormal(p, out);
    EXPECT_NEAR(out[0], c.want, 1e-6f);
    EXPECT_NEAR(out[2], c.want, 1e-6f);
    EXPECT_EQ(out[3], 0.0f);
  }
}

TEST(BoatLightPoint, DirectionalSpotHighlightAndDarkSlots)
{
  Start();
  const float p[3] = {0, 0, 0};
  Light dir, spot, high, slotted;
  std::memset(&dir, 0, sizeof dir);
  std::memset(&spot, 0, sizeof spot);
  std::memset(&high, 0, sizeof high);
  std::memset(&slotted, 0, sizeof slotted);
  light_InitDirectional(&dir, 0, 1, 0);
  light_SetIntensityColor(&dir, 0.25f, 1.0f, 0.0f, 0.0f); // red only
  // A spot 2 above the point, its direction towards the light, in its cone.
  light_InitSpot(&spot, 0, 2, 0, 0, 1, 0, 4, 1);
  light_SetIntensityColor(&spot, 1.0f, 0.0f, 1.0f, 0.0f); // green only
  light_InitDirectionalType3(&high, 0, 1, 0, 0.5f);
  // Follows slot 19 (the flash), black at start-up: skipped.
  light_InitPoint(&slotted, 0, 0, 0, 100, 1);
  light_SetColorMode(&slotted, 19);
  for (Light* l : {&dir, &spot, &high, &slotted})
    mesh3d_AddLight(l);
  float out[4];
  mesh3d_LightPointNoNormal(p, out);
  EXPECT_EQ(mesh3d_PreparedTotal(), 3);
  EXPECT_EQ(slotted.flags & LIGHT_ACTIVE, 0);
  EXPECT_NEAR(out[2], 0.25f, 1e-6f); // red: the directional light in full
  EXPECT_NEAR(out[1], 0.75f, 1e-6f); // green: spot att (16 - 4) / 16, c = 1
  EXPECT_NEAR(out[0], 0.0f, 1e-6f);
  EXPECT_NEAR(out[3], 0.5f, 1e-6f); // W: the highlight's blue
  // The spot turned away leaves the point out of its cone.
  light_SetDirection(&spot, 0, -1, 0);
  mesh3d_LightPointNoNormal(p, out);
  EXPECT_NEAR(out[1], 0.0f, 1e-6f);
  // The slot lit this frame: the light counts.
  light_ColorSlots[19][0] = light_ColorSlots[19][1] = light_ColorSlots[19][2] = 1.0f;
  ++gameloop_FrameCounter;
  mesh3d_LightPointNoNormal(p, out);
  EXPECT_EQ(mesh3d_PreparedTotal(), 4);
  EXPECT_EQ(out[0], 1.0f) << "clamped at 1";
}
