// camera_world_test.cpp -- the cameras against the demo loop's road: the eye probe pushes an
// eye driven into the road back out and counts its frames in the ground, and the race camera's
// collision test pushes its eye out and holds the pull accumulator to 100 plus the pitch term.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/truck/racer_standin.h"
#include "tests/support/truck/truck_log.h"
#include "tests/support/truck/truck_track.h"
#include "tests/truck/engine/world_fixture.h"
#include "tools/mktrucktrack/track_builder.h"
#include "truck/engine/gfx.h"
#include "truck/engine/sector.h"
#include "truck/engine/worldcoll.h"
#include "truck/engine/worldob.h"
#include "truck/sim/camera.h"
#include "truck/sim/physics.h"
#include "truck/sim/racecam.h"
#include "truck/sim/racer.h"
#include "truck/sim/surface.h"

namespace
{
WorldOb s_ob;
RacerRecord s_racer;

class CameraWorld : public ::testing::Test
{
protected:
  void SetUp() override
  {
    truck_test::OpenWorld("cameraworld", truck_test::Demo());
    sector_UnloadCache();
    worldcoll_ModuleReset();
    const mktrucktrack::Track track = mktrucktrack::DemoLoop();
    ASSERT_NE(truck_support::LoadTrack(mktrucktrack::Build(track)), nullptr)
        << truck_support::TakeDebugLog();
    const auto& p = track.pathPoints[0];
    x_ = p.x + 0.5f * p.width * p.dirX;
    z_ = p.z + 0.5f * p.width * p.dirZ;
    float at[3] = {x_, 50.0f, z_};
    ASSERT_TRUE(worldcoll_FindGroundHeight(at, 1.0f));
    road_ = at[1];
    truck_support::Racers() = {};
    camera_ModuleInit();
    racecam_ModuleInit();
  }
  void TearDown() override
  {
    worldcoll_ModuleReset();
    sector_UnloadCache();
  }
  float x_ = 0, z_ = 0, road_ = 0;
};

TEST_F(CameraWorld, TheEyeProbePushesAnEyeDrivenIntoTheRoadBackOut)
{
  CameraRecord r{};
  r.flags = CAMERA_PROBE;
  r.eyeOffset[0] = x_, r.eyeOffset[1] = road_ - 30.0f, r.eyeOffset[2] = z_;
  r.targetOffset[0] = x_ + 50.0f, r.targetOffset[1] = road_, r.targetOffset[2] = z_;
  r.eyeRateXZ = r.eyeRateY = 0.5f;
  r.targetRateXZ = r.targetRateY = 1.0f;
  r.upGoal[1] = 1.0f, r.upRate = 1.0f;
  camera_SetCurrent(&r);
  const float eye[3] = {x_, road_ + 10.0f, z_}, target[3] = {x_ + 50.0f, road_, z_};
  camera_Snap(eye, target);
  camera_Update(); // halfway down: 10 ft under the road
  EXPECT_EQ(r.hitFrames, 1u);
  EXPECT_GT(camera_State.eye[1], road_ - 10.0f) << "pushed back up";
  EXPECT_NE(camera_State.probePolygon, nullptr);
  camera_Update();
  EXPECT_EQ(r.hitFrames, 2u);
  EXPECT_EQ(camera_State.hitFrames, 2u);
  // Clear of the road again: no hit.
  r.eyeOffset[1] = road_ + 40.0f;
  r.eyeRateY = 1.0f;
  camera_SetCurrent(&r);
  camera_Update();
  camera_Update();
  EXPECT_EQ(r.hitFrames, 0u);
  // Without the flag the eye goes where the record says.
  r.flags = 0;
  r.eyeOffset[1] = road_ - 30.0f;
  camera_Update();
  EXPECT_FLOAT_EQ(camera_State.eye[1], road_ - 30.0f);
}

TEST_F(CameraWorld, TheRaceCamerasPullHoldsAtAHundredAndAHalf)
{
  s_ob = WorldOb{};
  s_racer = RacerRecord{};
  s_racer.truck = &s_ob;
  for (int i = 0; i < 3; ++i)
    s_ob.orient.rot[4 * i] = 1.0f;
  s_ob.orient.rot[7] = 1.0f; // forward.y 1 for the pitch term (a matrix of the test's own)
  s_ob.orient.pos[0] = x_, s_ob.orient.pos[1] = road_, s_ob.orient.pos[2] = z_;
  racecam_SetTarget(&s_racer);
  racecam_BuildSurfaceFilter();
  racecam_State.collision = 1;
  racecam_State.pull = 100.0f;
  racecam_State.lastEye[0] = x_, racecam_State.lastEye[1] = road_ + 30.0f;
  racecam_State.lastEye[2] = z_;
  float eye[3] = {x_, road_ + 5.0f, z_}; // the 20 ft sphere well into the road
  racecam_CheckCollision(eye);
  EXPECT_EQ(racecam_State.misses, 0);
  EXPECT_GT(eye[1], road_ + 5.0f) << "pushed out";
  EXPECT_LE(racecam_State.pull, 100.5f);
  EXPECT_GE(racecam_State.pull, 100.0f);
  EXPECT_GT(racecam_State.pullIn, 0.0f);
}
} // namespace

namespace
{
// The surface flags of the demo world's table: every present type but the silent wall; a
// shake moves the view's eye and target by its offset until it stops.
TEST_F(CameraWorld, TheSurfaceFlagsAndTheShake)
{
  surface_ModuleInit();
  camera_LoadSurfaceFlags();
  int present = 0, silent = 0;
  for (int n = 0; n < 40; ++n)
  {
    const SurfaceType* t = surface_GetType(n);
    present += t != nullptr;
    silent += t != nullptr && (t->flags & SURF_WALL_SILENT);
    EXPECT_EQ(camera_State.surfaceFlags[n], t && !(t->flags & SURF_WALL_SILENT) ? 1u : 0u) << n;
  }
  ASSERT_GT(silent, 0) << "the table holds a silent wall";
  ASSERT_GT(present, silent);
  CameraRecord r{};
  r.eyeOffset[0] = x_, r.eyeOffset[1] = road_ + 20.0f, r.eyeOffset[2] = z_;
  r.targetOffset[0] = x_ + 30.0f, r.targetOffset[1] = road_, r.targetOffset[2] = z_;
  r.eyeRateXZ = r.eyeRateY = r.targetRateXZ = r.targetRateY = 1.0f;
  r.upGoal[1] = 1.0f;
  camera_SetCurrent(&r);
  camera_Update();
  const float still[3] = {camera_View.eye[0], camera_View.eye[1], camera_View.eye[2]};
  const float up[3] = {0.0f, 1.0f, 0.0f};
  camera_StartShake(2.5f, up);
  camera_Update();
  EXPECT_NEAR(camera_View.eye[1], still[1] + 2.5f, 1e-3f);
  EXPECT_NEAR(camera_View.eye[0], still[0], 1e-3f);
  camera_StopShake();
  camera_Update();
  EXPECT_NEAR(camera_View.eye[1], still[1], 1e-3f);
}
} // namespace
