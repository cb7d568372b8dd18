// camera_test.cpp -- the camera module: fades and their bounds, the overlay lists, the sky pass
// of a new track, the eye and target following the current record, and the sector activations
// of a race's racers.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/support/truck/racer_standin.h"
#include "tests/support/truck/truck_log.h"
#include "truck/engine/gfx.h"
#include "truck/engine/glide.h"
#include "truck/engine/mesh3d.h"
#include "truck/engine/xlucent.h"
#include "truck/sim/camera.h"
#include "truck/sim/sky.h"

namespace
{
class Camera : public ::testing::Test
{
protected:
  void SetUp() override
  {
    truck_support::Racers() = {};
    camera_ModuleInit();
    truck_support::TakeCalls();
  }
  void TearDown() override { truck_support::Racers() = {}; }
};

// The level after each of n frames of a fade.
std::vector<int> FadeFrames(int frames)
{
  std::vector<int> levels;
  for (int i = 0; i < frames; ++i)
  {
    // Drawing is what moves a fade on by one step, so the level is read after it and the first
    // entry is already one step in.
    camera_DrawFade();
    levels.push_back(camera_GetFadeLevel());
  }
  return levels;
}

TEST_F(Camera, FadesReachTheirLevelAndStopAtIt)
{
  // The length of the levels list also sets how many frames are drawn; the last entry repeats the
  // one before to show that the fade has stopped. To 100 in four frames moves by 25 a frame, and
  // from 250 to 50 in two by -100.
  struct Case
  {
    const char* what;
    int start;
    int op; // 0 FadeTo(level, frames), 1 FadeOut(frames), 2 FadeIn(frames)
    int level, frames;
    std::vector<int> levels;
  };
  const Case cases[] = {
      {"to 200 in no frames is one frame", 0, 0, 200, 0, {200, 200}},
      {"to 100 in four", 0, 0, 100, 4, {25, 50, 75, 100, 100}},
      {"down to 50 stops there", 250, 0, 50, 2, {150, 50, 50}},
      {"out in two", 55, 1, 0, 2, {155, 255, 255}},
      {"out in no frames is one frame", 0, 1, 0, 0, {255, 255}},
      {"in in no frames is one frame", 200, 2, 0, 0, {0, 0}},
      {"in from clear in no frames stays clear", 0, 2, 0, 0, {0, 0}},
      {"out from opaque in no frames stays opaque", 255, 1, 0, 0, {255, 255}},
      {"in in four", 200, 2, 0, 4, {150, 100, 50, 0, 0}},
  };
  for (const Case& c : cases)
  {
    camera_ModuleReset();
    camera_SetFadeLevel(c.start);
    if (c.op == 0)
      camera_FadeTo(c.level, c.frames);
    else if (c.op == 1)
      camera_FadeOut(c.frames);
    else
      camera_FadeIn(c.frames);
    EXPECT_EQ(FadeFrames(static_cast<int>(c.levels.size())), c.levels) << c.what;
    // Fading in no frames from a level to itself is 0 / 0 if the step is divided out plainly. The
    // NaN could go unnoticed in the whole-number levels above, so the stored level is checked too.
    EXPECT_TRUE(std::isfinite(camera_State.fade.level)) << c.what;
  }
}

TEST_F(Camera, SetFadeLevelAndColourGiveThePreviousOnes)
{
  // Each call returns the level before it, so the bounds show one call late: 300 is seen as 255 by
  // the second call, and -5 as 0 by the third.
  EXPECT_EQ(camera_SetFadeLevel(300), 0);
  EXPECT_EQ(camera_SetFadeLevel(-5), 255); // truncated to 0-255
  EXPECT_EQ(camera_SetFadeLevel(0), 0);
  EXPECT_FALSE(camera_State.fade.active);
  uint8_t previous[3] = {9, 9, 9};
  camera_SetFadeColor(previous, 10, 20, 30);
  EXPECT_EQ(previous[0], 0);
  // The colour goes in as red, green, blue but comes back reversed: 10, 20, 30 is returned as 30,
  // 20, 10. Handing the array back in its own order would swap red and blue.
  camera_SetFadeColor(previous, 1, 2, 3);
  EXPECT_EQ(previous[0], 30); // blue, green, red
  EXPECT_EQ(previous[1], 20);
  EXPECT_EQ(previous[2], 10);
}

// Kept outside the tests because the overlay callbacks capture nothing and can reach only static
// storage.
std::vector<std::string> s_drawn;

TEST_F(Camera, AFadeOfLevelZeroFillsNothingButTheOverlaysStillDraw)
{
  s_drawn.clear();
  CameraOverlay* a = camera_NewOverlay([] { s_drawn.push_back("a"); });
  ASSERT_NE(camera_NewOverlay([] { s_drawn.push_back("b"); }), nullptr);
  // A mark no fade would write: if it is still there after the draw, the fill did not touch this
  // vertex.
  gfx_FillVertices[0].a = -1.0f;
  camera_DrawFade();
  EXPECT_EQ(gfx_FillVertices[0].a, -1.0f);
  EXPECT_EQ(s_drawn, (std::vector<std::string>{"a", "b"}));

  camera_SetFadeColor(nullptr, 40, 50, 60);
  camera_SetFadeLevel(128);
  camera_RemoveOverlay(a);
  camera_RemoveOverlay(nullptr);
  s_drawn.clear();
  camera_DrawFade();
  EXPECT_EQ(s_drawn, (std::vector<std::string>{"b"}));
  for (const GrVertex& v : gfx_FillVertices)
  {
    EXPECT_EQ(v.a, 128.0f);
    EXPECT_EQ(v.r, 40.0f);
    EXPECT_EQ(v.b, 60.0f);
  }
  EXPECT_EQ(gfx_FillVertices[2].x, 639.5f); // the whole screen
  EXPECT_EQ(gfx_FillVertices[2].y, 447.5f);
}

TEST_F(Camera, TheEleventhOverlayIsRefusedUntilOneIsRemoved)
{
  CameraOverlay* taken[10];
  for (CameraOverlay*& o : taken)
  {
    o = camera_NewOverlay([] {});
    ASSERT_NE(o, nullptr);
  }
  EXPECT_EQ(camera_NewOverlay([] {}), nullptr);
  camera_RemoveOverlay(taken[4]);
  // The freed slot itself is handed out again, so a pointer kept after removal may name somebody
  // else's overlay.
  EXPECT_EQ(camera_NewOverlay([] {}), taken[4]);
  camera_ModuleReset();
  EXPECT_NE(camera_NewOverlay([] {}), nullptr);
}

TEST_F(Camera, OnlyANewTracksFirstScenePassesTheSkyWithTheReloadFlag)
{
  sky_Stats = SkyStats{};
  camera_DrawScene();
  EXPECT_EQ(sky_Stats.passes, 0u) << "no race set up: no sky";
  truck_support::Racers().track = 0;
  camera_DrawScene();
  camera_DrawScene();
  truck_support::Racers().track = 3;
  camera_DrawScene();
  // Two scenes on track 0 and one on track 3 pass the sky; the scene drawn before a track was set
  // does not count.
  EXPECT_EQ(sky_Stats.passes, 3u);
  EXPECT_EQ(sky_Stats.buildPasses, 2u) << "each new track's first";
  EXPECT_EQ(camera_BuildPass, 0);
  EXPECT_EQ(camera_TrackNumber, 3);
}

TEST_F(Camera, TheEyeAndTargetCloseOnTheRecordByItsRates)
{
  // Anchor plus offset puts the eye's goal at (100, 10, -70). From the origin, rates of 0.5 and
  // 0.25 move it to (50, 2.5, -35), and the second update covers half of the remaining 50 in x to
  // reach 75.
  const float anchor[3] = {100.0f, 10.0f, -50.0f};
  CameraRecord r{};
  r.eyeAnchor = anchor;
  r.eyeOffset[2] = -20.0f;
  r.targetOffset[0] = 8.0f; // no anchor: the target itself
  r.eyeRateXZ = 0.5f, r.eyeRateY = 0.25f;
  r.targetRateXZ = 1.0f, r.targetRateY = 1.0f;
  r.upGoal[1] = 1.0f, r.upRate = 1.0f;
  EXPECT_EQ(camera_SetCurrent(&r), &camera_State.defaultRecord);
  const float eye[3] = {0, 0, 0}, target[3] = {0, 0, 0};
  camera_Snap(eye, target);
  camera_Update();
  EXPECT_FLOAT_EQ(camera_State.eye[0], 50.0f);
  EXPECT_FLOAT_EQ(camera_State.eye[1], 2.5f);
  EXPECT_FLOAT_EQ(camera_State.eye[2], -35.0f);
  EXPECT_FLOAT_EQ(camera_State.target[0], 8.0f);
  EXPECT_FLOAT_EQ(camera_State.speed, std::sqrt(50.0f * 50.0f + 2.5f * 2.5f + 35.0f * 35.0f));
  // The distance runs from eye to target after both have moved: 50 - 8 = 42 in x, with the target
  // at height and depth 0.
  EXPECT_FLOAT_EQ(r.distance, std::sqrt(42.0f * 42.0f + 2.5f * 2.5f + 35.0f * 35.0f));
  EXPECT_FLOAT_EQ(camera_View.eye[2], -35.0f);
  camera_Update();
  EXPECT_FLOAT_EQ(camera_State.eye[0], 75.0f);
  EXPECT_FLOAT_EQ(camera_State.eyeVelocity[0], 25.0f);
  // The record lives on this test's stack, so it must stop being the current one before the
  // function returns.
  EXPECT_EQ(camera_SetCurrent(nullptr), &r);
}
} // namespace
