// render_test.cpp -- lights and their animations, the lightning and the glows; the translucency
// bins and their clipper; the dynamic-light window and vertex lighting; the mesh renderer's
// checks of mesh data, materials, clip masks and levels, as tables.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/truck/engine/draw_fixture.h"
#include "tests/truck/engine/mesh_fixture.h"
#include "truck/engine/gfx.h"
#include "truck/engine/light.h"
#include "truck/engine/mesh3d.h"
#include "truck/engine/mstack.h"
#include "truck/engine/ps2draw.h"
#include "truck/engine/ps2mesh.h"
#include "truck/engine/render_calls.h"
#include "truck/engine/view.h"
#include "truck/engine/worldcoll.h"
#include "truck/engine/worldlight.h"
#include "truck/engine/xform.h"
#include "truck/engine/xlucent.h"

namespace
{
using namespace truck_test;

// Puts the shared render state at a known start for each test: a view down z, an empty
// dynamic-light window, white as the base colour, no material flags, empty translucency bins and
// an empty glow area. These are globals that outlive a test, so tests that change others, such as
// mesh3d_NoPrebuild or the glow texture, set them back themselves.
class TruckRender : public TruckDraw
{
protected:
  void SetUp() override
  {
    TruckDraw::SetUp();
    LookDownZ(&m_view);
    mesh3d_ResetLightWindow();
    mesh3d_SetColor(1, 1, 1, 1);
    mesh3d_SetMaterialFlags(0, 0, 0);
    xlucent_Reset();
    light_ResetGlowBuffer();
  }
  View m_view{};
};

// Moves the frame counter on by one. The light animations, the lightning and the warning limits
// are keyed to that counter, so a test that wants a new frame has to step it.
void Step()
{
  gameloop_AdvanceFrame(1, 0);
}

// Records types 2 and 6 on every frame and compares the other six types with those histories. The
// comparison is exact, with no tolerance, so a delayed type has to give the very value its base
// had.
TEST_F(TruckRender, DelayedCopiesShowTheBaseRingsPastValues)
{
  ASSERT_EQ(light_ModuleInit(), 1);
  gameloop_ResetFrameCounter(1000);
  std::vector<std::array<float, 4>> base2, base6;
  for (int f = 0; f < 400; ++f)
  {
    light_AnimateAll();
    base2.push_back({light_AnimColor[2][0], light_AnimColor[2][1], light_AnimColor[2][2],
                     light_AnimColor[2][3]});
    base6.push_back({light_AnimColor[6][0], light_AnimColor[6][1], light_AnimColor[6][2],
                     light_AnimColor[6][3]});
    // The longest delay is 119 frames, so the history must be at least that long before it is
    // indexed. At f = 200 the oldest entry read is 200 - 119 = 81.
    if (f >= 200)
    {
      // back is the delay in frames. At f = 200, type 3 must equal entry 111 of type 2's history
      // and type 7 entry 81 of type 6's.
      const struct
      {
        int type;
        const std::vector<std::array<float, 4>>& base;
        int back;
      } cases[] = {{3, base2, 89},  {4, base2, 59},  {5, base2, 29},
                   {7, base6, 119}, {8, base6, 119}, {9, base6, 119}};
      for (const auto& c : cases)
        for (int k = 0; k < 4; ++k)
          ASSERT_EQ(light_AnimColor[c.type][k], c.base[static_cast<size_t>(f - c.back)][k])
              << "type " << c.type << " frame " << f;
    }
    // The step comes after recording and checking, so that entry f of both histories belongs to
    // frame f.
    Step();
  }
  // Type 1 is no animation, type 0 is black.
  const float colour[3] = {0.5f, 0.25f, 1.0f};
  // With type 1 the colour is just multiplied by the scale, 1.0 x 2.0 = 2.0 for the last
  // component. The single-value form does the same and hands 3.0 back as it came.
  float out[3];
  light_GetScaledColor(out, 1, colour, 2.0f);
  EXPECT_EQ(out[2], 2.0f);
  light_GetScaledColor(out, 0, colour, 2.0f);
  EXPECT_EQ(out[0] + out[1] + out[2], 0.0f);
  EXPECT_EQ(light_GetAnimScale(1, 3.0f), 3.0f);
}

TEST_F(TruckRender, LightningFlashesFirstAtFrame30OnOddFramesOnly)
{
  // Runs the same 60 frames with and without strength. The module is set up again inside the loop,
  // so the second run does not inherit a flash or a timer from the first.
  for (float strength : {1.0f, 0.0f})
  {
    ASSERT_EQ(light_ModuleInit(), 1);
    light_SetLightningStrength(strength);
    // Starting from 0 with one step ahead of each update makes the call number equal to the frame
    // counter, which the odd-frame check below relies on.
    gameloop_ResetFrameCounter(0);
    std::vector<int> lit;
    for (int call = 1; call <= 60; ++call)
    {
      Step();
      light_UpdateLightning();
      if (light_AnimColor[LIGHT_TYPE_LIGHTNING][3] > 0.0f)
        lit.push_back(call);
      // Checked on dark frames too: the first component and the fourth, the strength, move
      // together.
      EXPECT_EQ(light_AnimColor[LIGHT_TYPE_LIGHTNING][0], light_AnimColor[LIGHT_TYPE_LIGHTNING][3]);
    }
    if (strength == 0.0f)
    {
      EXPECT_TRUE(lit.empty()) << "no flash without strength";
      continue;
    }
    // Has to stop the test when nothing was lit, since front() and back() on an empty vector are
    // undefined.
    ASSERT_FALSE(lit.empty());
    EXPECT_GE(lit.front(), 30) << "the first flash starts 30 frames after start-up";
    // A flash that starts on frame 30 and lasts the full 15 frames covers 30 to 44, hence 30 + 14.
    // It also shows that no second flash falls within the 60 calls.
    EXPECT_LE(lit.back(), 30 + 14) << "and lasts 10-15 frames";
    for (int f : lit)
      EXPECT_EQ(f & 1, 1) << "lit on odd frame counters only (the counter is the call)";
  }
}

TEST_F(TruckRender, AnimationsNearTheCounterTopDoNotOverflow)
{
  // The angles k x f wrap as unsigned words (a signed product would trap here).
  ASSERT_EQ(light_ModuleInit(), 1);
  // Sixteen steps from here the counter reaches 0x80000000, the first value that does not fit a
  // signed 32-bit integer, so the 40 frames run on both sides of that border.
  gameloop_ResetFrameCounter(0x7FFFFFF0u);
  for (int f = 0; f < 40; ++f, Step())
    light_AnimateAll();
  // Looks at the values of the last frame, well past the border; the frames before it are covered
  // by the loop running through.
  for (int type = 0; type < LIGHT_ANIM_TYPES; ++type)
    for (float v : light_AnimColor[type])
      EXPECT_TRUE(std::isfinite(v)) << type;
}

TEST_F(TruckRender, SettersKeepTheScaledColourOnlyInOwnColourMode)
{
  Light l{};
  light_InitPoint(&l, 1, 2, 3, 10, 1);
  // The intensity of 0.5 multiplies red 1.0, green 0.5 and blue 0.25, giving 0.5, 0.25 and 0.125.
  // They are stored blue first, so red is at index 2. The luminance is their plain mean, 0.875 /
  // 3, about 0.29.
  light_SetIntensityColor(&l, 0.5f, 1.0f, 0.5f, 0.25f);
  EXPECT_FLOAT_EQ(l.scaledColor[2], 0.5f) << "red, stored last";
  EXPECT_FLOAT_EQ(l.scaledColor[0], 0.125f);
  EXPECT_FLOAT_EQ(l.luminance, (0.5f + 0.25f + 0.125f) / 3.0f);
  light_SetColorMode(&l, 0);
  light_SetColor(&l, 0, 0, 0);
  EXPECT_FLOAT_EQ(l.scaledColor[2], 0.5f) << "mode 0: the colour changes, not scaledColor";
  EXPECT_EQ(l.color[2], 0.0f);
  // The stamp stands one below the counter, so it does not match the current frame after the light
  // has been changed.
  EXPECT_EQ(l.frameStamp, gameloop_Clock.frameCounter - 1);
  Light spot{};
  // The direction (3, 0, 4) has a length of 5 and is stored normalised, so z becomes 4 / 5 = 0.8.
  light_InitSpot(&spot, 0, 0, 0, 3, 0, 4, 5, 1);
  EXPECT_FLOAT_EQ(spot.direction[2], 0.8f);
  EXPECT_EQ(spot.spotPower, 4);
  Light made{};
  LightTemplate t{};
  t.type = 7;
  light_InitFromTemplate(nullptr, &made, &t);
  EXPECT_EQ(made.flags, 0) << "a template of another type makes nothing";
}

TEST_F(TruckRender, TheWindowAddsRefusesTheFiftyFirstAndWarnsEvery30Frames)
{
  static Light lights[52];
  for (Light& l : lights)
    light_InitPoint(&l, 0, 0, 0, 1, 1);
  EXPECT_EQ(mesh3d_AddLight(&lights[0]), 1);
  EXPECT_EQ(mesh3d_AddLight(&lights[0]), 1) << "already in the window";
  // The window is one word with the first index in the upper 16 bits and the count in the lower
  // 16. A value of 1 means start 0 and one light, so the repeated add did not take a second place.
  EXPECT_EQ(mesh3d_GetLightWindow(), 1u);
  // Start 2 and count 3. Opening a new window moves the start past the lights of the old one, 2 +
  // 3 = 5, and sets the count to 0.
  mesh3d_SetLightWindow(2u << 16 | 3u);
  mesh3d_NewLightWindow();
  EXPECT_EQ(mesh3d_GetLightWindow(), 5u << 16);
  mesh3d_ResetLightWindow();
  for (int i = 0; i < 50; ++i)
    ASSERT_EQ(mesh3d_AddLight(&lights[i]), 1);
  EXPECT_EQ(lights[7].flags & LIGHT_KIND_MASK, 0x20) << "a point light's kind";
  gameloop_ResetFrameCounter(100);
  // Taking the log also empties it, so the checks below see just what their own call wrote.
  truck_support::TakeDebugLog();
  // A warning comes again once more than 30 frames have passed since the last one: 130 - 100 = 30
  // stays quiet, 131 - 100 = 31 warns, and 160 - 131 = 29 is quiet again. The light itself is
  // refused on all five frames.
  const struct
  {
    uint32_t frame;
    bool warns;
  } frames[] = {{100, true}, {101, false}, {130, false}, {131, true}, {160, false}};
  for (const auto& f : frames)
  {
    gameloop_ResetFrameCounter(f.frame);
    EXPECT_EQ(mesh3d_AddLight(&lights[50]), 0) << "the 51st light";
    const bool warned =
        truck_support::TakeDebugLog().find("More than 50 dynamic lights") != std::string::npos;
    EXPECT_EQ(warned, f.warns) << f.frame;
  }
  // The window is still full here, yet the call returns 1. An unknown type is reported in the log
  // and is not answered like a full window, so a result of 1 does not prove that the light was
  // taken.
  Light odd{};
  odd.type = 9;
  EXPECT_EQ(mesh3d_AddLight(&odd), 1);
  EXPECT_NE(truck_support::TakeDebugLog().find("Invalid light type 9"), std::string::npos);
  mesh3d_ResetLightWindow();
}

// One vertex lit by one point light at a distance, ambient off, flat terms.
float LitRed(float range1, float distance, bool negative, float ambient)
{
  // Lights a vertex at the origin, whose normal points along +x, with a white point light of range
  // 10 placed on the x axis. The result is the red output on a scale of 0 to 255. The window and
  // the base colour are set back before returning, so one table row cannot leak into the next.
  mesh3d_ResetLightWindow();
  mesh3d_SetColor(ambient, ambient, ambient, 1);
  mesh3d_SetMaterialFlags(MAT_FLAT, 0, 0);
  static Light l;
  // The light is static and keeps its contents between calls, so it is cleared first; otherwise
  // the 0x04 flag of a negative case would still be set in the next one.
  l = Light{};
  light_InitPoint(&l, distance, 0, 0, 10.0f, range1);
  light_SetIntensityColor(&l, 1, 1, 1, 1);
  if (negative)
    l.flags |= 0x04;
  mesh3d_AddLight(&l);
  gameloop_AdvanceFrame(1, 0);
  mesh3d_PrepareLights(nullptr, nullptr);
  PositionRecord p{};
  // The bits of the float 1.0, a colour word that leaves the lit colour unchanged.
  p.colorWord = 0x3F800000;
  VertexRecord v{};
  const float n[3] = {1, 0, 0};
  float out[8] = {};
  mesh3d_LightVertex(nullptr, out, &p, &v, n);
  mesh3d_ResetLightWindow();
  mesh3d_SetColor(1, 1, 1, 1);
  return out[3];
}

TEST_F(TruckRender, PointLightsFadeByRange1AndNegativeLightsDarken)
{
  // With range1 1 the results fit 1 - (d / R)^2: at 5 of 10 that is 1 - 0.25 = 0.75, and at 10 it
  // is 0. With range1 0 the light is full up to R, which the distances 9.99 and 10.01 bracket. A
  // negative light is subtracted from the ambient: 0.5 - 1 and 0.5 - 0.75 are both below zero and
  // come out as 0.
  const struct
  {
    float range1, distance, ambient;
    bool negative;
    float red;
    const char* what;
  } cases[] = {
      {1, 10.0f, 0, false, 0.0f, "range1 1 fades to zero at R"},
      {1, 5.0f, 0, false, 255.0f * 0.75f, "range1 1 at half the range"},
      {0, 9.99f, 0, false, 255.0f, "range1 0 flat out to R"},
      {0, 10.01f, 0, false, 0.0f, "and cut off beyond"},
      {0, 5.0f, 0.5f, true, 0.0f, "a negative light darkens; below 0 is 0"},
      {1, 5.0f, 0.5f, true, 0.0f, "half ambient less three quarters"},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(LitRed(c.range1, c.distance, c.negative, c.ambient), c.red, 0.5f) << c.what;
}

TEST_F(TruckRender, PackedAndFloatColourWordsScaleOrAdd)
{
  mesh3d_SetColor(0.5f, 0.5f, 0.5f, 1);
  // A word with the top bit set is packed, and the rest of its top byte picks the operation: 0x81
  // multiplies and 0x80 adds. Other words are read as a float intensity. The base is 0.5, or 127.5
  // of 255. Adding blue 128 gives 255.5, which is held at 255, while red has nothing added and
  // stays at 127.5.
  const struct
  {
    uint32_t word;
    float red, blue;
  } cases[] = {
      {0x3F800000u, 127.5f, 127.5f}, // 1.0 leaves it
      {0x3F000000u, 63.75f, 63.75f}, // an intensity of 0.5
      {0x81FF0000u, 127.5f, 0.0f},   // multiply by (red 1, blue 0)
      {0x80000080u, 127.5f, 255.0f}, // add blue 128/255
  };
  for (const auto& c : cases)
  {
    PositionRecord p{};
    p.colorWord = c.word;
    VertexRecord v{};
    const float n[3] = {0, 1, 0};
    float out[8] = {};
    mesh3d_PrepareLights(nullptr, nullptr);
    mesh3d_LightVertex(nullptr, out, &p, &v, n);
    // Red is at index 3 and blue at index 5 of the output.
    EXPECT_NEAR(out[3], c.red, 0.6f) << std::hex << c.word;
    EXPECT_NEAR(out[5], c.blue, 0.6f) << std::hex << c.word;
  }
  mesh3d_SetColor(1, 1, 1, 1);
}

// A view-space triangle for the clipper.
void Triangle(ClipVertex* v, const float (*p)[3])
{
  // Each vertex is reset before it is filled, because the callers reuse static arrays. The
  // positions are in view space; of the screen part just the colour is set here.
  for (int i = 0; i < 3; ++i)
  {
    v[i] = ClipVertex{};
    v[i].x = p[i][0], v[i].y = p[i][1], v[i].z = p[i][2];
    v[i].screen.r = v[i].screen.g = v[i].screen.b = v[i].screen.a = 200;
  }
}

TEST_F(TruckRender, TheClipperQueuesWholeCutAndFannedTriangles)
{
  // Queuing is switched on for the length of the test and off again at its end, since the flag
  // belongs to the global context and SetUp does not set it.
  xlucent_Context.queuing = 1;
  // Bit n of the mask asks for clipping by plane n, and -1 stands for the left and upper planes
  // together. In the last case each plane cuts off one corner, and each cut corner becomes two: 3,
  // then 4, then 5 vertices. A fan of five vertices is 5 - 2 = 3 triangles. The right plane is not
  // in the mask, so it does not cut.
  const struct
  {
    float p[3][3];
    int mask;
    int records;
    const char* what;
  } cases[] = {
      {{{-1, -1, 50}, {1, -1, 50}, {0, 1, 50}}, 15, 1, "inside every plane"},
      {{{-5000, -1, 50}, {-4000, -1, 50}, {-4500, 1, 50}}, 15, 0, "wholly outside one plane"},
      {{{-5000, -1, 50}, {-4000, -1, 50}, {-4500, 1, 50}}, 0, 1, "a mask of 0: unclipped"},
      {{{-100, 0, 50}, {100, 100, 50}, {0, -20, 50}},
       -1,
       3,
       "cut by the left and the upper plane: a five-vertex fan"},
  };
  // The side plane that cuts what lies above the view (its inward normal points down).
  const int upper =
      gfx_Projection.cullNormals[GFX_PLANE_BOTTOM][1] < 0 ? GFX_PLANE_BOTTOM : GFX_PLANE_TOP;
  for (const auto& c : cases)
  {
    // Empties the bins for each case, so that the record count belongs to one triangle.
    xlucent_Reset();
    static ClipVertex v[3]; // records point into the console's memory
    Triangle(v, c.p);
    ClipVertex* tri[3] = {&v[0], &v[1], &v[2]};
    xlucent_ClipTriangle(tri, c.mask < 0 ? 1 << GFX_PLANE_LEFT | 1 << upper : c.mask);
    EXPECT_EQ(xlucent_RecordCount(), c.records) << c.what;
  }
  xlucent_Context.queuing = 0;
  xlucent_Reset();
}

TEST_F(TruckRender, EqualDepthsDrawInQueueOrderAndStatesStopAtSixteen)
{
  xlucent_Context.queuing = 1;
  const float tri[3][3] = {{-1, -1, 40}, {1, -1, 40}, {0, 1, 40}};
  const float nearer[3][3] = {{-1, -1, 20}, {1, -1, 20}, {0, 1, 20}};
  // Four separate sets of vertices, as all four triangles stay queued together until the draw and
  // their records point at these vertices.
  static ClipVertex v[4][3];
  const float(*order[4])[3] = {tri, nearer, tri, tri};
  for (int k = 0; k < 4; ++k)
  {
    Triangle(v[k], order[k]);
    ClipVertex* t[3] = {&v[k][0], &v[k][1], &v[k][2]};
    xlucent_ClipTriangle(t, 15);
  }
  xlucent_Context.queuing = 0;
  xlucent_Draw();
  ASSERT_EQ(xlucent_DrawnCount(), 4);
  // Triangle 1 is the near one at z 20 and must come last. Triangles 0, 2 and 3 share z 40 and
  // keep the order they were queued in. A sort that is not stable would break this, and blended
  // surfaces at one depth could then change their order.
  const int want[4] = {0, 2, 3, 1};
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(xlucent_DrawnAt(i), want[i]) << "back to front, equal depths in queue order";
  xlucent_Reset();
  xlucent_ResetStates();
  // The states are alike in content, yet the first sixteen each get their own index, so equal
  // contents do not share a place. The table is emptied afterwards because it still holds the
  // addresses of these states.
  static RenderState states[17];
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(xlucent_RegisterState(&states[i]), i);
  EXPECT_EQ(xlucent_RegisterState(&states[16]), -1) << "the 17th";
  xlucent_ResetStates();
}

TEST_F(TruckRender, AGlow500FeetOutIsDrawnAt0665OfItsSize)
{
  ASSERT_EQ(light_ModuleInit(), 1);
  TmuTexture* texture = Load("TROAD_DIRAA", 64, 64);
  light_SetGlowTexture(texture, nullptr);
  xlucent_Reset();
  light_ResetGlowBuffer();
  static LightGlow glow;
  // The glow is static, so it is cleared before it is filled in.
  glow = LightGlow{};
  glow.position[2] = 500;
  glow.color[0] = glow.color[1] = glow.color[2] = 1;
  glow.alpha = 1;
  glow.size = 10;
  light_DrawGlows(&glow, 1);
  // A glow takes four corners from the glow area and queues two triangles that share them.
  ASSERT_EQ(light_GlowVerticesUsed(), 4);
  EXPECT_EQ(xlucent_RecordCount(), 2) << "two triangles";
  const TranslucentRecord* r = xlucent_Record(0);
  ASSERT_NE(r, nullptr);
  // Corner 0 lies size' from the centre, both taken by 0.91: x and y of its view position.
  const ClipVertex* c = reinterpret_cast<const ClipVertex*>(
      reinterpret_cast<const uint8_t*>(r->vertex[0].get()) - offsetof(ClipVertex, screen));
  // The record points at the screen part inside a ClipVertex, so stepping back by that member's
  // offset reaches the whole vertex. The glow sits on the view axis, where the centre has x = y =
  // 0, and the length of (x, y) is the corner's own distance: about 6.05, and 6.05 / 0.91 = 6.65.
  const float reach = std::sqrt(c->x * c->x + c->y * c->y) / 0.91f;
  EXPECT_NEAR(reach, 10.0f * 0.665f, 0.01f);
  EXPECT_EQ(r->flags, 11) << "own bias, no depth write, no fog";
  // Facing away, a directional glow is not drawn.
  glow.flags = 1;
  // The eye is at the origin and the glow at z = 500, so a direction of +z points away from the
  // eye. The vertex count stays at the 4 of the first draw.
  glow.direction[2] = 1;
  light_DrawGlows(&glow, 1);
  EXPECT_EQ(light_GlowVerticesUsed(), 4);
  // The area holds 112 glows a frame; more are dropped, one warning.
  glow.flags = 0;
  std::vector<LightGlow> many(120, glow);
  light_ResetGlowBuffer();
  truck_support::TakeDebugLog();
  xlucent_Reset();
  light_DrawGlows(many.data(), 120);
  // 112 glows x 4 corners = 448. Of the 120 offered, the last 8 find no room.
  EXPECT_EQ(light_GlowVerticesUsed(), 448);
  const std::string log = truck_support::TakeDebugLog();
  EXPECT_EQ(log.find("glow area full"), log.rfind("glow area full")) << "one warning";
  light_SetGlowTexture(nullptr, nullptr);
  xlucent_Reset();
}

TEST_F(TruckRender, ALightSpritesKindScalesItsAlphaByItsAnimation)
{
  ASSERT_EQ(light_ModuleInit(), 1);
  light_SetGlowTexture(Load("TROAD_DIRAA", 64, 64), nullptr);
  struct Case
  {
    int32_t kind;
    float strength; // the animation's w this frame
    float alpha;    // of the drawn corners, 0 for none drawn
    const char* what;
  };
  // strength is written into the animation table before drawing, and alpha is what must come out.
  // Kinds 0 and 1 are given a strength of 0 and still draw at full alpha, which shows that the
  // table is not applied to them. Kinds 45 and -3 lie outside the table and must not index it.
  const Case cases[] = {
      {0, 0.0f, 1.0f, "kind 0 is no animation, though type 0 is black"},
      {1, 0.0f, 1.0f, "type 1: its own alpha"},
      {36, 0.0f, 0.0f, "the lightning while dark: not drawn"},
      {36, 0.5f, 0.5f, "the lightning lit at 0.5"},
      {14, 0.8f, 0.8f, "the fire flicker"},
      {45, 0.0f, 1.0f, "past the animation table: as it is"},
      {-3, 0.0f, 1.0f, "negative: as it is"},
  };
  for (const Case& c : cases)
  {
    xlucent_Reset();
    light_ResetGlowBuffer();
    // The same bounds as the table itself, so that the out-of-range kinds do not make the test
    // write outside it.
    if (c.kind >= 0 && c.kind < LIGHT_ANIM_TYPES)
      light_AnimColor[c.kind][3] = c.strength;
    static LightGlow sprite;
    sprite = LightGlow{};
    sprite.kind = c.kind;
    sprite.position[2] = 300;
    sprite.color[0] = sprite.color[1] = sprite.color[2] = 1;
    sprite.alpha = 1;
    sprite.size = 10;
    light_DrawSprites(&sprite, 1);
    // The scaling must go into the drawn corners and not back into the record; otherwise a sprite
    // would lose alpha again with every frame it is drawn.
    EXPECT_EQ(sprite.alpha, 1.0f) << c.what << ": the record keeps its alpha";
    if (c.alpha == 0.0f)
    {
      EXPECT_EQ(light_GlowVerticesUsed(), 0) << c.what;
      continue;
    }
    ASSERT_EQ(xlucent_RecordCount(), 2) << c.what;
    const TranslucentRecord* r = xlucent_Record(0);
    const ClipVertex* corner = reinterpret_cast<const ClipVertex*>(
        reinterpret_cast<const uint8_t*>(r->vertex[0].get()) - offsetof(ClipVertex, screen));
    // The corner's alpha runs from 0 to 255, so the fire flicker at 0.8 gives 204.
    EXPECT_NEAR(corner->a, 255.0f * c.alpha, 0.01f) << c.what;
  }
  // The loop has overwritten entries of the global animation table, so the lights are initialised
  // again before the next test.
  light_Init();
  light_SetGlowTexture(nullptr, nullptr);
  xlucent_Reset();
}

truckmesh::MeshSpec Cube(uint16_t mode, const std::string& texture)
{
  // A small box 40 units down the view axis, in front of the eye, with a single material. An empty
  // texture name leaves it untextured.
  truckmesh::MaterialSpec m;
  m.mode = mode;
  m.texture = texture;
  return truckmesh::Box(0, 0, 40, 4, 4, 4, 1, m);
}

MeshCollision* Collision(Mesh* m)
{
  // The collision data hangs off the mesh as a 32-bit console address at a fixed byte offset, so
  // the word is copied out and then turned into a host pointer.
  uint32_t word;
  std::memcpy(&word, reinterpret_cast<uint8_t*>(m) + MESH_COLLISION, 4);
  return console::ee::HostPtr<MeshCollision>(word);
}

TEST_F(TruckRender, BadMeshDataIsRefusedBeforeItIsRead)
{
  // Without prebuilding, preparation makes no packets; they would come with the first draw. The
  // flag is global and is cleared again at the end.
  mesh3d_NoPrebuild = 1;
  struct Case
  {
    const char* what;
    void (*spoil)(Mesh* m);
  };
  // Each function damages one count, index or link of a mesh that is otherwise good, so a refusal
  // can be put down to that one field. Lowering positionCount to 3, for example, leaves the
  // positions in place and makes the faces' higher indices invalid.
  const Case cases[] = {
      {"a part count past the data", [](Mesh* m) { m->partCount = 5000; }},
      {"a position index past its table", [](Mesh* m) { m->positionCount = 3; }},
      {"a vertex record past its table", [](Mesh* m) { m->vertexCount = 2; }},
      {"a normal index past its table", [](Mesh* m) { m->normalCount = 1; }},
      {"light definitions past the data", [](Mesh* m) { m->lightCount = 5000; }},
      {"a group count past the data", [](Mesh* m) { m->parts[0].groupCount = 900; }},
      {"a material outside the object",
       [](Mesh* m) { m->parts[0].groups[0].material = Ptr32<Material>(0x100u); }},
      {"a material's coordinate range", [](Mesh* m) { m->materials[0].coordCount = 99; }},
      {"a triangle count past the data",
       [](Mesh* m) { m->parts[0].groups[0].triangleCount = 60000; }},
      {"a level link inside the object's end",
       [](Mesh* m) { m->nextLod = Ptr32<Mesh>(console::ee::AddrOf(m) + sizeof(Mesh) + 0x200); }},
      {"collision polygons past the data", [](Mesh* m) { Collision(m)->polygonCount = 5000; }},
      {"a collision vertex index past its count", [](Mesh* m) { Collision(m)->vertexCount = 7; }},
      {"collision data outside the object",
       [](Mesh* m)
       {
         const uint32_t outside = 0x100;
         std::memcpy(reinterpret_cast<uint8_t*>(m) + MESH_COLLISION, &outside, 4);
       }},
  };
  // Every case's cube carries its faces as collision polygons.
  truckmesh::MeshSpec solid = Cube(0, "");
  solid.collisionClass = 2;
  for (const Case& c : cases)
  {
    // Every case places a new mesh, because both the damage and the preparation change the data in
    // place.
    PlacedMesh p = PlaceMesh(solid);
    ASSERT_NE(p.mesh, nullptr);
    // This link depends on the size of the whole object, which the functions in the table are not
    // given, so it is set here: 8 bytes before the end, an address inside the object with too
    // little room behind it.
    if (std::string(c.what).find("level link") != std::string::npos)
    {
      // A link into the last bytes of the object, where no whole mesh fits.
      p.mesh->nextLod = Ptr32<Mesh>(console::ee::AddrOf(p.data) + p.bytes - 8);
    }
    else
      c.spoil(p.mesh);
    truck_support::TakeDebugLog();
    EXPECT_EQ(mesh3d_PrepareMesh(p.mesh, p.data, p.bytes), 0) << c.what;
    EXPECT_NE(truck_support::TakeDebugLog().find(">>> Mesh refused"), std::string::npos) << c.what;
    // The cube lies in front of the view, so -1 here comes from the refusal and not from culling.
    // A caller that ignores the result of the preparation still gets nothing drawn.
    EXPECT_EQ(mesh3d_DrawMeshCulled(p.mesh, 15, nullptr), -1) << c.what << ": draws nothing";
  }
  PlacedMesh good = PlaceMesh(Cube(0, ""));
  EXPECT_EQ(mesh3d_PrepareMesh(good.mesh, good.data, good.bytes), 1);
  PlacedMesh whole = PlaceMesh(solid);
  EXPECT_EQ(mesh3d_PrepareMesh(whole.mesh, whole.data, whole.bytes), 1);
  // Six faces of two triangles each.
  EXPECT_EQ(Collision(whole.mesh)->polygonCount, 12u);
  // The mesh has already been prepared successfully; the size is checked all the same.
  EXPECT_EQ(mesh3d_PrepareMesh(good.mesh, good.data, 16), 0) << "a mesh longer than its object";
  mesh3d_NoPrebuild = 0;
}

TEST_F(TruckRender, MaterialsGetRedFallbacksWrapBitsAndSizeClasses)
{
  mesh3d_NoPrebuild = 1;
  PlacedMesh red = PrepareMesh(Cube(MAT_TEXTURED, ""));
  const Material& m = *red.mesh->parts[0].groups[0].material;
  EXPECT_EQ(m.mode & MAT_TEXTURED, 0) << "no texture: bit 0 cleared";
  // Colours are stored with red last, so index 2 is red and index 3 is alpha.
  EXPECT_EQ(m.color[2], 1.0f);
  EXPECT_EQ(m.color[0] + m.color[1], 0.0f) << "opaque red";
  EXPECT_EQ(m.color[3], 1.0f);
  TmuTexture* wide = Load("TSKY_CLOUKA", 64, 32);
  ASSERT_NE(wide, nullptr);
  wide->info.aspect = 1; // 2 x 1
  truckmesh::MeshSpec spec = Cube(MAT_TEXTURED, "TSKY_CLOUKA");
  // Coordinate pair 2 ends up as the floats 4 and 5 of the mesh. Its u of 1.5 is past 1 and sets
  // the wrap bit for s; v stays within 0 to 1 and leaves the bit for t clear.
  spec.coords[2] = {1.5f, 0.5f};
  PlacedMesh cube = PrepareMesh(spec, {{"TSKY_CLOUKA", wide}});
  const Material& w = *cube.mesh->parts[0].groups[0].material;
  EXPECT_NE(w.mode & MAT_PREPARED, 0);
  EXPECT_NE(w.mode & MAT_S_WRAPS, 0) << "u 1.5 wraps";
  EXPECT_EQ(w.mode & MAT_T_WRAPS, 0);
  EXPECT_FLOAT_EQ(cube.mesh->coords[5], 0.5f * 64) << "class 1 scales v by 64";
  // Preparation scales the coordinates in place: u becomes 1.5 x 256 = 384 and v becomes 0.5 x 64
  // = 32. A second pass without a guard would make u 384 x 256, which is why preparing again must
  // leave it alone.
  EXPECT_FLOAT_EQ(cube.mesh->coords[4], 1.5f * 256);
  mesh3d_PrepareMesh(cube.mesh, cube.data, cube.bytes);
  EXPECT_FLOAT_EQ(cube.mesh->coords[4], 1.5f * 256) << "prepared once";
  mesh3d_NoPrebuild = 0;
}

TEST_F(TruckRender, ClipMasksCullWholeMeshesAndLevelsSwitchWithDistance)
{
  PlacedMesh near = PrepareMesh(Cube(0, ""));
  PlacedMesh far = PrepareMesh(Cube(0, ""));
  near.mesh->nextLod = far.mesh;
  // The switching distance is stored squared. Moving the mesh 200 further off gives a square of at
  // least 40,000, above the 10,000 set here, so the next level is taken.
  near.mesh->lodDistance2 = 100.0f * 100.0f;
  // Starts at a value that is not a valid answer here, so the check for 0 proves that the level
  // was written.
  uint32_t level = 9;
  EXPECT_EQ(mesh3d_SelectLOD(near.mesh, &level), near.mesh);
  EXPECT_EQ(level, 0u) << "the eye at the origin";
  Xform away;
  xform_RotYTrans(&away, 0, 0, 0, 200);
  mstack_Push(&away);
  EXPECT_EQ(mesh3d_SelectLOD(near.mesh, &level), far.mesh);
  EXPECT_EQ(level, 1u);
  mstack_Pop();
  // A loop of links ends at 1,000 steps.
  far.mesh->nextLod = near.mesh;
  // With both distances at 0 each step of the search moves on to the next mesh, so the two links
  // would be followed for ever without the limit on steps.
  far.mesh->lodDistance2 = 0;
  near.mesh->lodDistance2 = 0;
  mstack_Push(&away);
  mesh3d_SelectLOD(near.mesh, &level);
  mstack_Pop();
  EXPECT_EQ(level, static_cast<uint32_t>(MESH3D_LOD_LINKS));
  // Opens the loop again before the meshes are drawn below.
  far.mesh->nextLod = nullptr;
  MeshBounds b{};
  b.radius = 4;
  // The result is the set of planes that still need clipping, or -1 when the sphere is outside one
  // of them. At z 40 a sphere of radius 4 is inside all of them, giving 0. With a mask of 0 no
  // plane is tested, so even a sphere behind the eye gives 0.
  const struct
  {
    float x, z;
    int mask, want;
  } cases[] = {{0, 40, 15, 0}, {0, -40, 0, 0}, {-4000, 40, 15, -1}, {0, 40, 0, 0}};
  for (const auto& c : cases)
  {
    b.centre[0] = c.x, b.centre[2] = c.z;
    EXPECT_EQ(mesh3d_GetClipMask(&b, c.mask), c.want) << c.x << " " << c.z;
  }
  b.centre[0] = -4000;
  EXPECT_EQ(mesh3d_DrawMeshCulled(near.mesh, 15, nullptr), 0) << "a cube in front";
  Xform left;
  xform_RotYTrans(&left, 0, -4000, 0, 0);
  mstack_Push(&left);
  EXPECT_EQ(mesh3d_DrawMeshCulled(near.mesh, 15, nullptr), -1) << "off to the left";
  mstack_Pop();
}

TEST_F(TruckRender, GroupsBuildOncePartsDrawnTwiceAreLitAgain)
{
  PlacedMesh cube = PrepareMesh(Cube(0, ""));
  const MeshGroup& g = cube.mesh->parts[0].groups[0];
  // A reference of 0 means no packet; other values are the packet's index plus one.
  ASSERT_NE(g.packetRef, 0) << "built at preparation";
  const uint16_t ref = g.packetRef;
  const uint32_t built = mesh3d_Stats.packetsBuilt;
  // Moves to a later frame than the one the packet was built in, so the two draws cannot pass
  // merely because everything happened within one frame.
  Step();
  // Read after preparation, so vertices lit while the packet was built are not counted against the
  // draws.
  const uint32_t lit = mesh3d_Stats.verticesLit;
  mesh3d_DrawMeshCulled(cube.mesh, 15, nullptr);
  mesh3d_DrawMeshCulled(cube.mesh, 15, nullptr);
  EXPECT_EQ(g.packetRef, ref);
  EXPECT_EQ(mesh3d_Stats.packetsBuilt, built) << "reused";
  EXPECT_EQ(mesh3d_Stats.verticesLit, lit) << "drawing a built group lights nothing";
  // The no-prebuild flag: the packet comes with the first draw.
  mesh3d_NoPrebuild = 1;
  PlacedMesh late = PrepareMesh(Cube(0, ""));
  EXPECT_EQ(late.mesh->parts[0].groups[0].packetRef, 0);
  mesh3d_DrawMeshCulled(late.mesh, 15, nullptr);
  EXPECT_NE(late.mesh->parts[0].groups[0].packetRef, 0);
  mesh3d_NoPrebuild = 0;
}
// A world light whose colour follows the lightning: dropped while it is dark, handed to the back
// end at the draws of a flash frame, and kept out of a packet built during the flash (which
// would show it for good).
TEST_F(TruckRender, ALightFollowingTheLightningFlashesAtDrawsNotInItsPacket)
{
  // The light is at z 30 with a range of 20 and the cube at z 40, about 10 away. The cube is well
  // within reach, so a missing light is due to the animation and not to distance.
  WorldLight bolt{};
  bolt.position[2] = 30.0f;
  bolt.range = 20.0f;
  bolt.intensity = 1.0f;
  for (float& c : bolt.colour)
    c = 1.0f;
  bolt.colourSource = LIGHT_TYPE_LIGHTNING;
  auto flash = [](float level)
  {
    for (float& c : light_AnimColor[LIGHT_TYPE_LIGHTNING])
      c = level;
  };
  auto packet = [](const Mesh* m)
  {
    // References count from one, so one is taken off before the lookup. The first 512 bytes are
    // copied out, which lets the packets of two meshes be compared by content.
    const PacketRef* ref = pktref_At(m->parts[0].groups[0].packetRef - 1u);
    const auto* p = console::ee::HostPtr<uint8_t>(ps2draw_PacketAddress(ref->word));
    return std::vector<uint8_t>(p, p + 512);
  };
  // Dim, so that a light built into the packet would show in its colours.
  mesh3d_SetColor(0.3f, 0.3f, 0.3f, 1);
  // Both cubes are prepared without packets, so that each packet is built by its first draw in the
  // loop, when the light window holds the bolt or has just refused it.
  mesh3d_NoPrebuild = 1;
  PlacedMesh dark = PrepareMesh(Cube(0, ""));
  PlacedMesh lit = PrepareMesh(Cube(0, ""));
  mesh3d_NoPrebuild = 0;
  for (const auto& [level, mesh] : {std::pair{0.0f, dark.mesh}, std::pair{0.5f, lit.mesh}})
  {
    Step();
    // The level must be set before the light is added, because a light that is black at that
    // moment is dropped.
    flash(level);
    mesh3d_ResetLightWindow();
    mesh3d_AddDynamicLight(&bolt);
    mesh3d_DrawMeshCulled(mesh, 15, nullptr);
    const DrawContext* c = ps2draw_CurrentContext();
    if (level == 0.0f)
    {
      EXPECT_EQ(c->pointCount[0], 0u) << "black this frame: dropped";
      continue;
    }
    ASSERT_EQ(c->pointCount[0], 1u) << "the flash reaches the back end";
    // Intensity 1 x colour 1 x flash 0.5, on the back end's scale of 0 to 255, is 127.5.
    for (int i = 0; i < 3; ++i)
      EXPECT_FLOAT_EQ(c->pointColour[0][i], 0.5f * 255.0f) << i;
  }
  // The two cubes are the same in shape and material, and one was built in the dark and one during
  // the flash. Equal bytes therefore mean that the flash left no trace in the vertex colours.
  EXPECT_EQ(packet(lit.mesh), packet(dark.mesh)) << "no flash built into the packet";
  flash(0.0f);
  mesh3d_ResetLightWindow();
  mesh3d_SetColor(1, 1, 1, 1);
}
} // namespace
