// lighting_test.cpp -- the dynamic light list, its ranges and the lighting of points.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "boat/engine/flow.h"
#include "boat/engine/light.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/mstack.h"
#include "boat/engine/view.h"
#include "boat/engine/xform.h"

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
  } kinds[] = {{LIGHT_POINT, LIGHT_LOCAL},
               {LIGHT_DIRECTIONAL, LIGHT_DIRECTED},
               {LIGHT_SPOT, LIGHT_LOCAL | LIGHT_DIRECTED},
               {LIGHT_HIGHLIGHT, LIGHT_DIRECTED}};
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
    EXPECT_EQ(out == "WARNING: More than 50 dynamic lights\nlighting an object.\n", f.warns)
        << f.frame;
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

TEST(BoatLightPoint, WithANormal)
{
  const float p[3] = {0, 0, 0}, up[3] = {0, 5, 0};
  const struct
  {
    const char* what;
    uint8_t type;
    float pos[3]; // point and spot lights
    float dir[3]; // towards the light
    float falloff;
    bool noNormal; // the light's own flag
    float want;    // blue = green = red
  } cases[] = {
      {"directional in full", LIGHT_DIRECTIONAL, {0, 0, 0}, {0, 1, 0}, 1, false, 1.0f},
      {"directional at an angle", LIGHT_DIRECTIONAL, {0, 0, 0}, {0, 3, 4}, 1, false, 0.6f},
      {"directional from behind", LIGHT_DIRECTIONAL, {0, 0, 0}, {0, -1, 0}, 1, false, 0.0f},
      {"from behind without the normal term",
       LIGHT_DIRECTIONAL,
       {0, 0, 0},
       {0, -1, 0},
       1,
       true,
       0.0f},
      {"side-on without the normal term", LIGHT_DIRECTIONAL, {0, 0, 0}, {0, 3, 4}, 1, true, 1.0f},
      {"point straight above, half way", LIGHT_POINT, {0, 5, 0}, {1, 0, 0}, 1, false, 0.75f},
      {"point at 45 degrees", LIGHT_POINT, {3, 3, 0}, {1, 0, 0}, 1, false, 0.82f * 0.70710677f},
      {"point exactly at its range", LIGHT_POINT, {0, 10, 0}, {1, 0, 0}, 1, false, 0.0f},
      {"point falloff 2 past range / sqrt 2", LIGHT_POINT, {0, 9, 0}, {1, 0, 0}, 2, false, 0.0f},
      {"point below the surface", LIGHT_POINT, {0, -2, 0}, {1, 0, 0}, 1, false, 0.0f},
      {"spot above, pointing at the point", LIGHT_SPOT, {0, 2, 0}, {0, 1, 0}, 1, false, 0.96f},
      {"spot turned away", LIGHT_SPOT, {0, 2, 0}, {0, -1, 0}, 1, false, 0.0f},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    Start();
    Light l;
    std::memset(&l, 0, sizeof l);
    if (c.type == LIGHT_DIRECTIONAL)
      light_InitDirectional(&l, c.dir[0], c.dir[1], c.dir[2]);
    else if (c.type == LIGHT_POINT)
      light_InitPoint(&l, c.pos[0], c.pos[1], c.pos[2], 10, c.falloff);
    else
      light_InitSpot(&l, c.pos[0], c.pos[1], c.pos[2], c.dir[0], c.dir[1], c.dir[2], 10, c.falloff);
    if (c.noNormal)
      l.flags |= LIGHT_NO_NORMAL;
    mesh3d_AddLight(&l);
    float out[4];
    mesh3d_LightPoint(p, up, out, 1);
    EXPECT_NEAR(out[0], c.want, 1e-5f);
    EXPECT_NEAR(out[2], c.want, 1e-5f);
    EXPECT_EQ(out[3], 0.0f) << "no specular for points";
  }
}

TEST(BoatLightPoint, CulledByTheUnitSphereAndClamped)
{
  Start();
  const float p[3] = {0, 0, 0}, up[3] = {0, 1, 0}, none[3] = {0, 0, 0};
  Light far, near, sun;
  std::memset(&far, 0, sizeof far);
  std::memset(&near, 0, sizeof near);
  std::memset(&sun, 0, sizeof sun);
  light_InitPoint(&far, 0, 11.5f, 0, 10, 1);  // 11.5 > 10 + 1: never reaches the point's sphere
  light_InitPoint(&near, 0, 10.5f, 0, 10, 1); // reaches the sphere, not the point
  light_InitDirectional(&sun, 0, 1, 0);
  light_SetIntensity(&sun, 3.0f);
  mesh3d_AddLight(&far);
  mesh3d_AddLight(&near);
  float out[4];
  mesh3d_LightPoint(p, up, out, 1);
  EXPECT_EQ(mesh3d_PreparedCount(LIGHT_POINT), 1);
  EXPECT_EQ(mesh3d_Prepared(LIGHT_POINT, 0), &near);
  EXPECT_EQ(out[0], 0.0f);
  mesh3d_AddLight(&sun);
  mesh3d_LightPoint(p, none, out, 1);
  EXPECT_EQ(out[0], 0.0f) << "a zero normal reads as (1, 0, 0): side-on to the sun";
  mesh3d_LightPoint(p, up, out, 1);
  EXPECT_EQ(out[0], 1.0f) << "clamped at 1";
  EXPECT_EQ(out[2], 1.0f);
}

TEST(BoatLightVertex, SourcesBrightnessSpecularOnAByteScale)
{
  Start();
  // The view: camera at the origin, identity; the object at the origin too.
  Xform eye;
  xform_Identity(&eye);
  view_SetXform(&eye);
  mesh3d_AmbientProducts[0] = mesh3d_AmbientProducts[1] = mesh3d_AmbientProducts[2] = 0.1f;
  MeshRecord m{};
  m.colorSources[0] = 1;
  m.ownColors[0][0] = 0.2f, m.ownColors[0][1] = 0.4f, m.ownColors[0][2] = 0.6f;
  m.colorSources[1] = 6; // an animated slot
  light_ColorSlots[6][2] = 1.0f;
  m.bounds.radius = 100.0f;
  MeshVertex v{};
  v.position[0] = 0, v.position[1] = 0, v.position[2] = 5;
  v.brightness = 1.0f;
  VertexColorRecord c{};
  c.weights[0] = 0.5f, c.weights[1] = 0.25f;
  const float n[3] = {0, 0, -1}; // facing the camera
  MaterialDesc mat{};
  mesh3d_SetCurrentMaterial(&mat);
  float out[4];
  // No lights: ambient + 0.5 own + 0.25 slot 6, as red, green, blue, W on 0-255.
  mesh3d_LightVertex(&m, out, &v, &c, n);
  EXPECT_NEAR(out[0], 255.0f * (0.1f + 0.3f + 0.25f), 1e-3f);
  EXPECT_NEAR(out[1], 255.0f * (0.1f + 0.2f), 1e-3f);
  EXPECT_NEAR(out[2], 255.0f * (0.1f + 0.1f), 1e-3f);
  EXPECT_EQ(out[3], 0.0f);
  v.brightness = 0.5f;
  mesh3d_LightVertex(&m, out, &v, &c, n);
  EXPECT_NEAR(out[1], 255.0f * 0.15f, 1e-3f) << "the brightness factor";
  v.brightness = 1.0f;
  // A directional light behind the camera, straight onto the corner, with specular: the
  // reflection runs back to the eye, s = 1.
  Light sun;
  std::memset(&sun, 0, sizeof sun);
  light_InitDirectional(&sun, 0, 0, -1);
  mesh3d_AddLight(&sun);
  mat.shininess = 0.3f;
  mat.specular = 0.5f;
  mesh3d_SetCurrentMaterial(&mat);
  mesh3d_PrepareLights(nullptr, nullptr);
  mesh3d_LightVertex(&m, out, &v, &c, n);
  EXPECT_EQ(out[0], 255.0f) << "clamped at 255";
  EXPECT_NEAR(out[3], 255.0f * 1.0f * 0.5f, 1e-2f) << "W: luminance x strength x 1^60";
  // Not lit by dynamic lights.
  mat.flags = MAT_UNLIT;
  mesh3d_SetCurrentMaterial(&mat);
  mesh3d_LightVertex(&m, out, &v, &c, n);
  EXPECT_EQ(out[3], 0.0f);
  EXPECT_NEAR(out[2], 255.0f * 0.2f, 1e-3f);
}

TEST(BoatPrepareLights, SpheresStampsAndSpotCones)
{
  Start();
  Xform eye;
  xform_Identity(&eye);
  view_SetXform(&eye);
  Mesh3dObject o{};
  o.meshCount = 2;
  o.bounds.radius = 2.0f; // object space, about the origin
  MeshRecord m{};
  m.bounds.radius = 1.0f; // the object is pushed to z = 20
  Light reach, miss, meshMiss, spotIn, spotOut;
  for (Light* l : {&reach, &miss, &meshMiss, &spotIn, &spotOut})
    std::memset(l, 0, sizeof *l);
  light_InitPoint(&reach, 0, 0, 25, 4, 1);           // object sphere: 5 <= 4 + 2; mesh: 5 <= 4 + 1
  light_InitPoint(&miss, 0, 0, 30, 4, 1);            // 10 > 4 + 2
  light_InitPoint(&meshMiss, 0, 5.5f, 20, 4, 1);     // object: 5.5 <= 6; mesh: 5.5 > 5
  light_InitSpot(&spotIn, 0, 3, 20, 0, 1, 0, 10, 1); // above, facing down onto the mesh
  light_InitSpot(&spotOut, 0, 3, 20, 0, -1, 0, 10, 1); // above, facing away
  for (Light* l : {&reach, &miss, &meshMiss, &spotIn, &spotOut})
    mesh3d_AddLight(l);
  Xform at;
  xform_Translation(&at, 0, 0, 20);
  mstack_Push(&at);
  mesh3d_PrepareLights(&o, &m);
  EXPECT_EQ(mesh3d_PreparedCount(LIGHT_POINT), 1);
  EXPECT_EQ(mesh3d_Prepared(LIGHT_POINT, 0), &reach);
  ASSERT_EQ(mesh3d_PreparedCount(LIGHT_SPOT), 1);
  EXPECT_EQ(mesh3d_Prepared(LIGHT_SPOT, 0), &spotIn);
  EXPECT_NEAR(reach.objectPos[2], 5.0f, 1e-5f) << "object space";
  EXPECT_EQ(miss.cullObject, &o);
  EXPECT_EQ(reach.objectStamp, mstack_Stamp);
  // The mesh's corners all behind the spot that faces down: one corner below it keeps it.
  m.bounds.cornerCount = 2;
  m.bounds.corners[0][1] = 4.0f, m.bounds.corners[1][1] = 3.5f;
  mesh3d_PrepareLights(&o, &m);
  EXPECT_EQ(mesh3d_PreparedCount(LIGHT_SPOT), 0) << "every corner above the spot";
  m.bounds.corners[1][1] = -1.0f;
  mesh3d_PrepareLights(&o, &m);
  EXPECT_EQ(mesh3d_PreparedCount(LIGHT_SPOT), 1);
  // A black animated slot: skipped before any transform.
  Light slotted;
  std::memset(&slotted, 0, sizeof slotted);
  light_InitPoint(&slotted, 0, 0, 20, 10, 1);
  light_SetColorMode(&slotted, 19);
  mesh3d_ResetLightRange();
  mesh3d_AddLight(&slotted);
  const uint32_t before = slotted.objectStamp;
  mesh3d_PrepareLights(&o, &m);
  EXPECT_EQ(mesh3d_PreparedTotal(), 0);
  EXPECT_EQ(slotted.objectStamp, before) << "not transformed";
  mstack_Pop();
}

TEST(BoatLightPoint, EachPointIsCulledOnItsOwn)
{
  // In view coordinates the object test is kept per object and transform; the point lighting's
  // object moves with every point, so a second point under the same transform is tested anew.
  Start();
  Xform eye;
  xform_Identity(&eye);
  view_SetXform(&eye);
  Light lamp;
  std::memset(&lamp, 0, sizeof lamp);
  light_InitPoint(&lamp, 0, 0, 10, 3, 1);
  mesh3d_AddLight(&lamp);
  const float near[3] = {0, 0, 9}, far[3] = {0, 0, 30}, n[3] = {0, 0, 1};
  float out[4];
  mesh3d_LightPoint(near, n, out, 0);
  EXPECT_EQ(mesh3d_PreparedCount(LIGHT_POINT), 1);
  EXPECT_GT(out[0], 0.0f);
  mesh3d_LightPoint(far, n, out, 0);
  EXPECT_EQ(mesh3d_PreparedCount(LIGHT_POINT), 0) << "20 units away: out of 3 + 1";
  mesh3d_LightPoint(near, n, out, 0);
  EXPECT_EQ(mesh3d_PreparedCount(LIGHT_POINT), 1);
}
