// chasecam_test.cpp -- the chase camera on a generated course: the in-boat view while upside
// down, drops, the launch swing, which views draw the boat, the water floor, shakes, the
// waterfall sound, snapping after a placement, and the per-boat update from both steps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "boat/engine/flow.h"
#include "boat/engine/list.h"
#include "boat/engine/math.h"
#include "boat/engine/obsys.h"
#include "boat/engine/orient.h"
#include "boat/engine/rbody.h"
#include "boat/engine/sector.h"
#include "boat/engine/track.h"
#include "boat/engine/worldob.h"
#include "boat/sim/chasecam.h"
#include "boat/sim/game.h"
#include "boat/sim/path.h"
#include "boat/sim/physboat.h"
#include "boat/sim/physdata.h"
#include "boat/sim/physstep.h"
#include "boat/sim/racer.h"
#include "boat/sim/water.h"
#include "tests/boat/support/boats_standin.h"
#include "tests/boat/support/camera_course.h"
#include "tests/boat/support/game_standin.h"
#include "tests/support/boat/flow_fakes.h"
#include "tests/support/boat/place_track.h"
#include "tools/mkboattrack/boattrack_builder.h"

namespace
{
// Call counts of the two functions below. The sound test clears them again right before the call
// it measures.
int s_soundUpdates = 0;
int s_soundStops = 0;
} // namespace

// Defined outside the unnamed namespace so it has external linkage: the camera's calls land here
// and are counted instead of making sound.
void waterfall_UpdateSound(float, float, float)
{
  ++s_soundUpdates;
}
void waterfall_StopSound()
{
  ++s_soundStops;
}

namespace
{
using namespace camera_course;

// Clears the counts after the course setup, so a sound call made during setup is not charged to
// the test.
void StartCamera()
{
  camera_course::Start();
  s_soundUpdates = s_soundStops = 0;
}

void SetUpsideDown(PhysBoat* boat, bool down)
{
  // Only one element of the matrix changes sign; the other axes stay as they were. It marks the
  // boat as upside down and is not a real half turn, so don't use it where the full rotation
  // matters.
  boat->worldOb.get()->orient.rot[4] = down ? -1.0f : 1.0f;
}
} // namespace

// Two calls share the work: chasecam_UpdateBoatState keeps the countdown and chasecam_Update moves
// the offset. The test runs them separately, so it can hold the countdown at a chosen value while
// the offset settles.
TEST(BoatChaseCamera, InBoatViewMovesHighWhileUpsideDownAndSixtyFramesAfter)
{
  StartCamera();
  PhysBoat* boat = AddBoat();
  chasecam_SetMode(0);
  chasecam_Follow(boat);
  EXPECT_FLOAT_EQ(chasecam_State.offsetZ, NOBOAT_Z);

  SetUpsideDown(boat, true);
  chasecam_UpdateBoatState(boat);
  EXPECT_EQ(boat->viewState.uprightCountdown, 60);
  // The offset eases towards its target over several updates, so the test gives it forty and then
  // allows 0.001 of error.
  for (int i = 0; i < 40; ++i)
    chasecam_Update();
  EXPECT_NEAR(chasecam_State.offsetZ, HIGH_Z, 1e-3f);
  EXPECT_NEAR(chasecam_State.offsetY, HIGH_Y, 1e-3f);

  // Upright again but still in the air: the countdown waits for the hull to touch.
  SetUpsideDown(boat, false);
  boat->status = 0;
  for (int i = 0; i < 5; ++i)
    chasecam_UpdateBoatState(boat);
  EXPECT_EQ(boat->viewState.uprightCountdown, 60);
  boat->status = 0x4;
  // 59 calls take the countdown from 60 to 1, the last value at which the camera must still be
  // high.
  for (int i = 0; i < 59; ++i)
    chasecam_UpdateBoatState(boat);
  EXPECT_EQ(boat->viewState.uprightCountdown, 1);
  chasecam_Update();
  EXPECT_NEAR(chasecam_State.offsetZ, HIGH_Z, 1e-3f);
  // The first call takes the countdown from 1 to 0, the second shows that it stops there and does
  // not go below zero.
  chasecam_UpdateBoatState(boat);
  chasecam_UpdateBoatState(boat);
  EXPECT_EQ(boat->viewState.uprightCountdown, 0);
  for (int i = 0; i < 40; ++i)
    chasecam_Update();
  EXPECT_NEAR(chasecam_State.offsetZ, NOBOAT_Z, 1e-3f);

  // Snapping clears the countdown of an upright boat in the in-boat view.
  boat->viewState.uprightCountdown = 30;
  chasecam_SnapToBoat();
  EXPECT_EQ(boat->viewState.uprightCountdown, 0);
  // Compared without the wider tolerance used above: a snap sets the offset at once, with no
  // easing frames.
  EXPECT_FLOAT_EQ(chasecam_State.offsetZ, NOBOAT_Z);
}

// A boat whose physics never started (its record missing from damaged world data) is followed
// without a physics record: the camera stays where it was and nothing reads the record.
TEST(BoatChaseCamera, BoatWithoutAPhysicsRecordLeavesTheCameraStill)
{
  StartCamera();
  PhysBoat* boat = AddBoat();
  // Cleared before the follow, so chasecam_Follow itself also has to cope with the null record.
  boat->data = nullptr;
  chasecam_Follow(boat);
  const float pos[3] = {chasecam_State.pos[0], chasecam_State.pos[1], chasecam_State.pos[2]};
  for (int i = 0; i < 3; ++i)
    chasecam_Update();
  chasecam_SnapToBoat();
  EXPECT_EQ(chasecam_ShowsBoat(), 1);
  EXPECT_EQ(chasecam_State.pos[0], pos[0]);
  EXPECT_EQ(chasecam_State.pos[2], pos[2]);
  chasecam_Release();
}

TEST(BoatChaseCamera, DropOfFiftyStartsTheFallUntilEveryPointIsWet)
{
  struct Case
  {
    float rise;
    int falling;
  };
  // 49.99 and 50 bracket the limit: a rise of exactly 50 already starts the fall.
  const Case cases[] = {{0.0f, 0}, {49.0f, 0}, {49.99f, 0}, {50.0f, 1}, {80.0f, 1}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.rise);
    StartCamera();
    PhysBoat* boat = AddBoat();
    chasecam_Follow(boat);
    float* p = boat->worldOb.get()->orient.pos;
    const Sector* sector = boat->path.worldSector.get();
    const float surface = sector_GetSurfaceHeight(sector, p[0], p[2]);
    // The first update sees the boat level with the water and gives the state its starting height;
    // the rise is then made in a single step.
    p[1] = surface;
    chasecam_UpdateBoatState(boat);
    EXPECT_EQ(boat->viewState.falling, 0);
    p[1] = surface + c.rise;
    chasecam_UpdateBoatState(boat);
    EXPECT_EQ(boat->viewState.falling, c.falling);
    if (!c.falling)
      continue;
    // Touching is not enough: the fall goes on until every test point is in the water.
    boat->status = 0x4;
    for (int i = 0; i < 10; ++i)
      chasecam_UpdateBoatState(boat);
    EXPECT_EQ(boat->viewState.falling, 1);
    // Each call closes a tenth of the gap to 1, so ten calls give 1 - 0.9^10, about 0.651. The
    // call that started the fall adds nothing to the blend.
    EXPECT_NEAR(boat->viewState.fallBlend, 1.0f - std::pow(0.9f, 10.0f), 1e-4f);
    boat->status = 0x4 | 0x10;
    chasecam_UpdateBoatState(boat);
    EXPECT_EQ(boat->viewState.falling, 0);
    const float blend = boat->viewState.fallBlend;
    p[1] = surface + c.rise; // no new rise
    chasecam_UpdateBoatState(boat);
    // With the fall over, the blend is not dropped at once but shrinks to nine tenths per call.
    EXPECT_NEAR(boat->viewState.fallBlend, blend * 0.9f, 1e-5f);
  }
}

TEST(BoatChaseCamera, OtherBoatsKeepNoLaunchOrFallBlend)
{
  StartCamera();
  PhysBoat* followed = AddBoat();
  PhysBoat* other = AddBoat();
  chasecam_Follow(followed);
  // Both boats carry the launched flag, so the different results can only come from which one is
  // followed. The other boat's blends go from 0.5 straight to zero, without fading.
  other->viewState.flags = CHASECAM_FLAG_LAUNCHED;
  other->viewState.launchBlend = 0.5f;
  other->viewState.fallBlend = 0.5f;
  followed->viewState.flags = CHASECAM_FLAG_LAUNCHED;
  chasecam_UpdateBoatState(other);
  chasecam_UpdateBoatState(followed);
  EXPECT_EQ(other->viewState.launchBlend, 0.0f);
  EXPECT_EQ(other->viewState.fallBlend, 0.0f);
  EXPECT_FLOAT_EQ(followed->viewState.launchBlend, 0.4f);
}

TEST(BoatChaseCamera, LaunchSwingsBehindTheTravelLooksDownAndLosesTheRoll)
{
  StartCamera();
  PhysBoat* boat = AddBoat();
  chasecam_SetMode(1);
  chasecam_Follow(boat);
  float* p = boat->worldOb.get()->orient.pos;
  // Facing +z but drifting along +x for more than the ring's 30 frames.
  for (int i = 0; i < 40; ++i)
  {
    p[0] += 1.0f;
    chasecam_Update();
  }
  boat->viewState.flags = CHASECAM_FLAG_LAUNCHED;
  // A roll other than zero, so that the zero camera roll checked below proves the swing removes
  // it.
  boat->roll = 4000;
  for (int i = 0; i < 40; ++i)
    chasecam_UpdateBoatState(boat);
  // The exact checks that follow hold only when the swing has fully taken over from the chase, so
  // the test stops here if the blend is short of 1.
  ASSERT_EQ(boat->viewState.launchBlend, 1.0f);
  chasecam_Update();
  EXPECT_EQ(chasecam_State.yaw, math_Atan2(1.0f, 0.0f));
  EXPECT_EQ(chasecam_State.pitch, 3000);
  EXPECT_EQ(chasecam_State.roll, 0);
  // The travel is along +x, so the distance that normally lies along z now lies along x, and the
  // camera's z equals the boat's.
  EXPECT_FLOAT_EQ(chasecam_State.pos[0], p[0] + HIGH_Z);
  EXPECT_FLOAT_EQ(chasecam_State.pos[2], p[2]);
  EXPECT_GE(chasecam_State.pos[1], p[1] + HIGH_Y - 1e-3f);

  // Half way back the camera is between the swing and the chase.
  boat->viewState.flags = 0;
  for (int i = 0; i < 23; ++i) // 0.97^23 = 0.496
    chasecam_UpdateBoatState(boat);
  chasecam_Update();
  // The swing's share is 3000 * 0.496, about 1490; the wide range leaves room for the chase's own
  // pitch in the other half.
  EXPECT_GT(chasecam_State.pitch, 1000);
  EXPECT_LT(chasecam_State.pitch, 2000);
}

TEST(BoatChaseCamera, InBoatViewHidesTheBoatUnlessTheLaunchSwingIsAlong)
{
  struct Case
  {
    bool follow;
    int mode;
    uint32_t flags;
    float launchBlend;
    int shows;
  };
  // In mode 0 a followed boat is drawn only with the launched flag set and a blend above 0.1. The
  // last row shows that a blend left over without the flag is not enough.
  const Case cases[] = {
      {false, 0, 0, 0.0f, 1},
      {true, 1, 0, 0.0f, 1},
      {true, 2, 0, 0.0f, 1},
      {true, 0, 0, 0.0f, 0},
      {true, 0, CHASECAM_FLAG_LAUNCHED, 0.1f, 0},
      {true, 0, CHASECAM_FLAG_LAUNCHED, 0.11f, 1},
      {true, 0, 0, 0.5f, 0},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.mode);
    SCOPED_TRACE(c.launchBlend);
    StartCamera();
    PhysBoat* boat = AddBoat();
    chasecam_SetMode(c.mode);
    if (c.follow)
      chasecam_Follow(boat);
    // Set after the follow, so nothing the follow does to the view state can overwrite the case's
    // values.
    boat->viewState.flags = c.flags;
    boat->viewState.launchBlend = c.launchBlend;
    EXPECT_EQ(chasecam_ShowsBoat(), c.shows);
  }
}

TEST(BoatChaseCamera, KeepsAboveTheWavesWhenAsked)
{
  // The run with keep at 0 proves that this camera really does go under; without it the other run
  // could pass with the setting doing nothing.
  for (int keep = 0; keep <= 1; ++keep)
  {
    SCOPED_TRACE(keep);
    StartCamera();
    PhysBoat* boat = AddBoat();
    data->CAMERA_LOW_COORD_Y = -40.0f; // a camera that would sit deep under the boat
    chasecam_SetKeepAboveWater(keep);
    chasecam_Follow(boat);
    float* p = boat->worldOb.get()->orient.pos;
    float lowest = 1e9f;
    for (int i = 0; i < 60; ++i)
    {
      // Advanced before the camera update, so the camera and the water height read after it belong
      // to the same frame.
      gameloop_FrameCounter += 1;
      p[2] += 2.0f;
      chasecam_Update();
      const float water =
          water_GetHeight(chasecam_State.sector, chasecam_State.pos[0], chasecam_State.pos[2]);
      lowest = std::fmin(lowest, chasecam_State.pos[1] - water);
    }
    if (keep)
      EXPECT_GE(lowest, 1.5f - 1e-4f);
    else
      EXPECT_LT(lowest, -30.0f);
  }
}

TEST(BoatChaseCamera, ShakesPendingIgnoreASecondPost)
{
  StartCamera();
  PhysBoat* boat = AddBoat();
  // Start at 1 so that a call leaving its outputs untouched would fail: with no boat followed it
  // must write zeros.
  float x = 1.0f, y = 1.0f;
  chasecam_GetShake(&x, &y);
  EXPECT_EQ(x, 0.0f);
  EXPECT_EQ(y, 0.0f);
  chasecam_Follow(boat);
  BoatCamState* cam = &boat->viewState;
  EXPECT_EQ(chasecam_IsShakePending(cam), 0);
  chasecam_PostShake(cam, 2.0f, 3.0f);
  EXPECT_EQ(chasecam_IsShakePending(cam), 1);
  chasecam_PostShake(cam, 9.0f, 9.0f);
  EXPECT_EQ(cam->shakeX, 2.0f);
  EXPECT_EQ(cam->shakeY, 3.0f);
  EXPECT_EQ(cam->shakeLeft, 1.0f);
  chasecam_UpdateBoatState(boat);
  EXPECT_FLOAT_EQ(cam->shakeLeft, 1.0f - 1.0f / 30.0f);
  chasecam_GetShake(&x, &y);
  // After one update shakeLeft is 29/30, so the angle is 200000 / 30, about 6666, and the swing is
  // scaled by the 29/30 still left.
  EXPECT_FLOAT_EQ(x, 2.0f * math_Sin(static_cast<int32_t>(200000.0f * (1.0f - cam->shakeLeft))) *
                         cam->shakeLeft);
  // More calls than the 29 still needed, to show that shakeLeft stops at exactly zero. Only then
  // is a new post accepted.
  for (int i = 0; i < 40; ++i)
    chasecam_UpdateBoatState(boat);
  EXPECT_EQ(cam->shakeLeft, 0.0f);
  chasecam_PostShake(cam, 9.0f, 9.0f);
  EXPECT_EQ(cam->shakeX, 9.0f);
}

TEST(BoatChaseCamera, WaterfallSoundByRaceAndBoat)
{
  struct Case
  {
    bool follow;
    int twoPlayer;
    uint32_t controlFlags;
    int updates, stops;
  };
  // The silent flag or having no followed boat stops the sound, whatever the number of players. A
  // two-player race with an audible boat neither updates nor stops it.
  const Case cases[] = {
      {true, 0, 0, 1, 0},
      {true, 1, 0, 0, 0},
      {true, 0, PHYS_CTRL_SILENT, 0, 1},
      {true, 1, PHYS_CTRL_SILENT, 0, 1},
      {false, 0, 0, 0, 1},
      {false, 1, 0, 0, 1},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.twoPlayer);
    SCOPED_TRACE(c.controlFlags);
    StartCamera();
    PhysBoat* boat = AddBoat();
    boat->controlFlags = c.controlFlags;
    if (c.follow)
      chasecam_Follow(boat);
    race_State.twoPlayer = c.twoPlayer;
    s_soundUpdates = s_soundStops = 0;
    chasecam_Update();
    EXPECT_EQ(s_soundUpdates, c.updates);
    EXPECT_EQ(s_soundStops, c.stops);
  }
  StartCamera();
  chasecam_Follow(AddBoat());
  // Cleared after the follow, so the one stop counted comes from chasecam_Release alone.
  s_soundStops = 0;
  EXPECT_NE(chasecam_Release(), nullptr);
  EXPECT_EQ(s_soundStops, 1);
  EXPECT_EQ(chasecam_State.sector, nullptr);
}

TEST(BoatChaseCamera, LagsBehindUntilSnappedAfterAPlacement)
{
  StartCamera();
  PhysBoat* boat = AddBoat();
  chasecam_SetMode(1);
  chasecam_Follow(boat);
  chasecam_Update();
  float* p = boat->worldOb.get()->orient.pos;
  p[2] += 40.0f;
  chasecam_Update();
  // Half the way (lag 0.5) towards the point 20 behind and 8 over the boat.
  EXPECT_LT(chasecam_State.pos[2], p[2] + LOW_Z - 10.0f);
  chasecam_SnapToBoat();
  EXPECT_FLOAT_EQ(chasecam_State.follow[0], p[0]);
  EXPECT_FLOAT_EQ(chasecam_State.follow[1], p[1] + LOW_Y);
  EXPECT_FLOAT_EQ(chasecam_State.follow[2], p[2] + LOW_Z);
  EXPECT_EQ(chasecam_State.heightOverDesired, 0.0f);

  // A saved view comes back whole after another view used the camera.
  chasecam_SaveSlot(0);
  const float z = chasecam_State.pos[2];
  // Mode and position both change before the restore, so the old values can only come from the
  // slot.
  chasecam_SetMode(2);
  p[2] += 100.0f;
  chasecam_SnapToBoat();
  chasecam_RestoreSlot(0);
  EXPECT_EQ(chasecam_GetMode(), 1);
  EXPECT_EQ(chasecam_State.pos[2], z);
  float gx = 0, gy = 0, gz = 0;
  chasecam_GetPosition(&gx, &gy, &gz);
  EXPECT_EQ(gz, z);
}

// No boat is followed here: shake and sway must advance for a boat the camera ignores. The exact
// amounts also show that each step runs the update once, not twice.
TEST(BoatChaseCamera, BothStepsRunTheBoatsCameraUpdate)
{
  StartCamera();
  PhysBoat* far = AddBoat();
  chasecam_PostShake(&far->viewState, 1.0f, 1.0f);
  phys_StepSimple(far, 0.0f, 0.0f);
  EXPECT_FLOAT_EQ(far->viewState.shakeLeft, 1.0f - 1.0f / 30.0f);

  // The full step: a body and eight hull points 1 ft under the origin.
  PhysBoat* boat = AddBoat();
  WorldOb* ob = boat->worldOb.get();
  auto* pts = static_cast<float*>(level_AllocClear(8 * 3 * sizeof(float)));
  const float p[8][3] = {{3, -1, 8},  {-3, -1, 8},  {3, -1, 3},  {-3, -1, 3},
                         {3, -1, -3}, {-3, -1, -3}, {3, -1, -8}, {-3, -1, -8}};
  std::memcpy(pts, p, sizeof p);
  const float lo[3] = {-3, -1, -8}, hi[3] = {3, 1, 8};
  float inv[9];
  rbody_CalcInertiaTensor(inv, lo, hi, 2 * data->MASS * 0.6f, 2 * data->MASS * 0.4f);
  rbody_Init(boat->body.get(), &ob->orient, inv, 0, data->MASS, 0.0f);
  boat->dataChangeCount = data->changeCount;
  boat->hullPoints = pts;
  boat->hullPointCount = 8;
  // One eighth for each of the eight points, so the weights add up to 1.
  boat->hullPointWeight = 0.125f;
  boat->useKind = 1;
  boat->motorVolume = boat->forwardLevel = boat->gravityScale = 1.0f;
  boat->capsizeTimer = 60;
  boat->viewState.flags = CHASECAM_FLAG_SWAY;
  chasecam_PostShake(&boat->viewState, 1.0f, 1.0f);
  phys_StepBoat(boat);
  EXPECT_FLOAT_EQ(boat->viewState.shakeLeft, 1.0f - 1.0f / 30.0f);
  EXPECT_FLOAT_EQ(boat->viewState.swayBlend, 1.0f / 150.0f);
}

TEST(BoatChaseCamera, SwayZonesByCrossingDirection)
{
  struct Case
  {
    bool in;
    int forward;
    uint32_t flagsBefore;
    uint32_t flagsAfter;
    int style;
  };
  // Entering means crossing the in-wire forward or the out-wire backward, and stores the style
  // passed in; leaving resets the style to 0. The second row checks that the launched flag
  // survives.
  const Case cases[] = {
      {true, 1, 0, CHASECAM_FLAG_SWAY, 2},
      {true, 0, CHASECAM_FLAG_SWAY | CHASECAM_FLAG_LAUNCHED, CHASECAM_FLAG_LAUNCHED, 0},
      {false, 1, CHASECAM_FLAG_SWAY, 0, 0},
      {false, 0, 0, CHASECAM_FLAG_SWAY, 2},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.in);
    SCOPED_TRACE(c.forward);
    StartCamera();
    auto* racer = static_cast<RacerRecord*>(level_AllocClear(sizeof(RacerRecord)));
    auto* ob = static_cast<WorldOb*>(level_AllocClear(sizeof(WorldOb)));
    worldob_Init(ob);
    // The tripwire is given only the world object and reaches the camera state through its racer,
    // so this link is required.
    ob->racer = racer;
    BoatCamState& cam = racer->physBoat.viewState;
    cam.flags = c.flagsBefore;
    if (c.in)
      chasecam_SwayTripwireIn(ob, 2, c.forward);
    else
      chasecam_SwayTripwireOut(ob, 2, c.forward);
    EXPECT_EQ(cam.flags, c.flagsAfter);
    EXPECT_EQ(cam.swayStyle, c.style);
  }
  // The blend follows the zone at 1/150 a frame.
  StartCamera();
  PhysBoat* boat = AddBoat();
  boat->viewState.flags = CHASECAM_FLAG_SWAY;
  for (int i = 0; i < 75; ++i)
    chasecam_UpdateBoatState(boat);
  EXPECT_NEAR(boat->viewState.swayBlend, 0.5f, 1e-4f);
  // 75 and 100 calls make 175, past the 150 needed, so the blend must be held at exactly 1.
  for (int i = 0; i < 100; ++i)
    chasecam_UpdateBoatState(boat);
  EXPECT_EQ(boat->viewState.swayBlend, 1.0f);
  chasecam_SwayTripwireIn(nullptr, 2, 1); // no crosser: nothing to switch
}

TEST(BoatChaseCamera, InBoatAndLowDistancesEqualStayFinite)
{
  StartCamera();
  // Makes the two distances equal, so their difference is zero; anything the camera scales by that
  // difference must still come out finite.
  data->CAMERA_LOW_COORD_Z = NOBOAT_Z;
  PhysBoat* boat = AddBoat();
  chasecam_SetMode(1);
  chasecam_Follow(boat);
  float* p = boat->worldOb.get()->orient.pos;
  p[0] += 30.0f;
  chasecam_Update();
  // At exactly the in-boat distance the camera rides in the boat: no lag.
  EXPECT_FLOAT_EQ(chasecam_State.follow[0], p[0]);
  EXPECT_TRUE(std::isfinite(chasecam_State.pos[1]));
  chasecam_SetMode(2);
  chasecam_SnapToBoat();
  p[0] += 30.0f;
  chasecam_Update();
  // Mode 2 must still lag with the same data: after a jump of 30 the follow point trails by more
  // than 1.
  EXPECT_LT(chasecam_State.follow[0], p[0] - 1.0f);
  EXPECT_TRUE(std::isfinite(chasecam_State.pos[0]));
}
