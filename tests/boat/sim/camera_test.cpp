// camera_test.cpp -- the camera modes on a generated course: reset, the camera points and the
// registry, the player views over the chase camera, the victory orbit, the moves, rides and
// orbits, the water floor, pausing, and the attract script's camera commands through the
// script player's stand-in.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "boat/engine/flow.h"
#include "boat/engine/gfx.h"
#include "boat/engine/math.h"
#include "boat/engine/mtx3.h"
#include "boat/engine/orient.h"
#include "boat/engine/rbody.h"
#include "boat/engine/sector.h"
#include "boat/engine/track.h"
#include "boat/engine/worldob.h"
#include "boat/sim/camera.h"
#include "boat/sim/chasecam.h"
#include "boat/sim/game.h"
#include "boat/sim/path.h"
#include "boat/sim/physboat.h"
#include "boat/sim/physdata.h"
#include "boat/sim/racer.h"
#include "boat/sim/water.h"
#include "tests/boat/support/attract_standin.h"
#include "tests/boat/support/boats_standin.h"
#include "tests/boat/support/camera_course.h"
#include "tests/boat/support/game_standin.h"
#include "tests/support/boat/flow_fakes.h"
#include "tests/support/boat/place_track.h"
#include "tools/mkboattrack/boattrack_builder.h"

// The object-id registry's dispatch (boat/engine/objectid.h, whose engine view of the racer
// record this file cannot see beside the simulation's).
int objectid_Dispatch(WorldOb* ob);
void objectid_ResetAll();

namespace
{
using namespace camera_course;

void StartCamera()
{
  camera_course::Start();
  camera_Startup();
  boat_game::Log().clear();
}

// The racer in slot on the course's band 2 (a few feet apart by slot), at the water, facing
// along heading; its world centre where it is.
PhysBoat* AddRacer(uint32_t slot, int32_t heading = 0)
{
  RacerRecord& r = racer_Table[slot];
  auto* ob = static_cast<WorldOb*>(level_AllocClear(sizeof(WorldOb)));
  auto* rb = static_cast<RigidBody*>(level_AllocClear(sizeof(RigidBody)));
  worldob_Init(ob);
  orient_SetRotationY(&ob->orient, heading);
  ob->scale = 1.0f;
  float x = 0.0f, z = 0.0f;
  boattrack::BandCentre(course, 2, &x, &z);
  x += 3.0f * static_cast<float>(slot);
  ob->orient.pos[0] = x;
  ob->orient.pos[2] = z;
  ob->tws.x = x;
  ob->tws.z = z;
  ob->body = rb;
  ob->racer = &r;
  rb->OrientRef = &ob->orient;
  PhysBoat* boat = &r.physBoat;
  boat->body = rb;
  boat->worldOb = ob;
  boat->data = data;
  boat->yaw = heading & 0xffff;
  boat->path.worldSector = sector_Find(nullptr, x, z);
  ob->orient.pos[1] = water_GetHeight(boat->path.worldSector.get(), x, z);
  chasecam_InitBoatState(&boat->viewState);
  r.worldOb = ob;
  return boat;
}

float* Pos(uint32_t slot)
{
  return racer_Table[slot].worldOb.get()->orient.pos;
}

void MoveRacer(uint32_t slot, float dx, float dz)
{
  WorldOb* ob = racer_Table[slot].worldOb.get();
  ob->orient.pos[0] += dx;
  ob->orient.pos[2] += dz;
  ob->tws.x += dx;
  ob->tws.z += dz;
}

bool Hidden(uint32_t slot)
{
  return (racer_Table[slot].flags & RACER_FLAG_HIDDEN) != 0;
}

int Count(const std::string& line)
{
  int n = 0;
  for (const std::string& l : boat_game::Log())
    n += l == line;
  return n;
}

std::string LastSky()
{
  std::string last;
  for (const std::string& l : boat_game::Log())
    if (l.rfind("sky_SetViewAngles", 0) == 0)
      last = l;
  return last;
}

void SetSlot(uint32_t n, float x, float y, float z, uint32_t yaw = 0, uint32_t pitch = 0,
             uint32_t roll = 0)
{
  camera_State.shotSlots[n] = ShotSlot{x, y, z, yaw, pitch, roll};
}

// A script line's numbers.
int Command(int command, std::initializer_list<float> numbers)
{
  float n[boat_attract::SCRIPT_NUMBERS] = {};
  int i = 0;
  for (float v : numbers)
    n[i++] = v;
  return boat_attract::RunCommand(command, n);
}

float Horizontal(const float* a, float x, float z)
{
  return std::hypot(a[0] - x, a[2] - z);
}
} // namespace

TEST(BoatCamera, ResetClearsEverythingAndTheUpdateThenDoesNothing)
{
  StartCamera();
  PhysBoat* boat = AddRacer(0);
  camera_ScriptFollowBoat(0, 1);
  SetSlot(3, 1, 2, 3, 4, 5, 6);
  SetSlot(22, 7, 8, 9);
  camera_State.eye[1] = 77.0f;
  gfx_SetProjection(8000, 500.0f);
  boat_game::Log().clear();

  camera_Reset();
  EXPECT_EQ(camera_State.cameraMode, CAMERA_OFF);
  EXPECT_EQ(camera_State.cameraSector, nullptr);
  const ShotSlot zero{};
  for (const ShotSlot& s : camera_State.shotSlots)
    EXPECT_EQ(std::memcmp(&s, &zero, sizeof(zero)), 0);
  EXPECT_EQ(chasecam_GetBoat(), nullptr);
  EXPECT_EQ(gfx_Projection.farZ, 12000.0f);
  EXPECT_EQ(Count("sky_SetTrackHeight"), 1);

  boat_game::Log().clear();
  const Xform* current = view_Current;
  MoveRacer(0, 10.0f, 0.0f);
  camera_Update();
  camera_ApplyView();
  EXPECT_EQ(camera_State.cameraMode, CAMERA_OFF);
  const float origin[3] = {};
  EXPECT_EQ(std::memcmp(camera_State.eye, origin, sizeof(origin)), 0);
  EXPECT_EQ(std::memcmp(camera_State.target, origin, sizeof(origin)), 0);
  EXPECT_EQ(view_Current, current);
  EXPECT_TRUE(boat_game::Log().empty());
  EXPECT_EQ(boat->viewState.launchBlend, 0.0f);
}

TEST(BoatCamera, CameraPointsFillTheirSlotsThroughTheRegistry)
{
  StartCamera();
  objectid_ResetAll();
  struct Case
  {
    uint16_t subtype;
    int slot; // -1: none
  };
  // The registry hands subtypes 1..20 to the handler; the handler itself takes up to 25.
  const Case viaRegistry[] = {{1, 0}, {7, 6}, {20, 19}, {21, -1}, {0, -1}};
  for (const Case& c : viaRegistry)
  {
    SCOPED_TRACE(c.subtype);
    camera_Reset();
    WorldOb& ob = *static_cast<WorldOb*>(level_AllocClear(sizeof(WorldOb)));
    worldob_Init(&ob);
    ob.obClass = 15;
    ob.obSubtype = c.subtype;
    orient_SetEuler(&ob.orient, 12000, 0, 0);
    ob.orient.pos[0] = 100.0f + c.subtype;
    ob.orient.pos[1] = 20.0f;
    ob.orient.pos[2] = -5.0f;
    testing::internal::CaptureStdout();
    const int result = objectid_Dispatch(&ob);
    const std::string out = testing::internal::GetCapturedStdout();
    for (int n = 0; n < CAMERA_SHOT_SLOTS; ++n)
    {
      const ShotSlot& s = camera_State.shotSlots[n];
      if (n == c.slot)
      {
        EXPECT_EQ(result, 2);
        EXPECT_EQ(s.x, 100.0f + c.subtype);
        EXPECT_EQ(s.y, 20.0f);
        EXPECT_EQ(s.z, -5.0f);
        EXPECT_EQ(s.yaw, static_cast<uint32_t>(mtx3_GetYaw(ob.orient.rot)));
        EXPECT_NEAR(static_cast<double>(s.yaw), 12000.0, 2.0);
      }
      else
        EXPECT_EQ(s.x, 0.0f) << n;
    }
    if (c.slot < 0)
    {
      EXPECT_EQ(result, 0);
    }
    if (c.subtype == 21)
    {
      EXPECT_NE(out.find("OBJECTID: Unknown worldob id or arg field 15 21"), std::string::npos);
    }
  }
  const Case direct[] = {{25, 24}, {26, -1}, {0, -1}, {21, 20}};
  for (const Case& c : direct)
  {
    SCOPED_TRACE(c.subtype);
    camera_Reset();
    WorldOb& ob = *static_cast<WorldOb*>(level_AllocClear(sizeof(WorldOb)));
    worldob_Init(&ob);
    ob.obSubtype = c.subtype;
    ob.orient.pos[0] = 3.0f;
    EXPECT_EQ(camera_PointHandler(&ob), 2);
    for (int n = 0; n < CAMERA_SHOT_SLOTS; ++n)
      EXPECT_EQ(camera_State.shotSlots[n].x, n == c.slot ? 3.0f : 0.0f) << n;
  }
}

// The player views: the chase camera's eye, and the in-boat view hides the boat except while
// the boat is upside down (and for the 60 frames after) or the launch swing is along.
TEST(BoatCamera, PlayerViewsRideTheChaseCameraAndHideTheBoatInside)
{
  StartCamera();
  PhysBoat* boat = AddRacer(2);
  Command(1, {2}); // in the boat: the camera glides in from the low offsets
  EXPECT_EQ(camera_State.cameraMode, CAMERA_CHASE_IN_BOAT);
  EXPECT_EQ(chasecam_GetBoat(), boat);
  EXPECT_EQ(chasecam_GetMode(), 0);
  for (int i = 0; i < 30; ++i)
    camera_Update();
  EXPECT_TRUE(Hidden(2));
  float chase[3];
  chasecam_GetPosition(&chase[0], &chase[1], &chase[2]);
  EXPECT_EQ(std::memcmp(chase, camera_State.eye, sizeof(chase)), 0);

  // Upside down: the chase camera moves out to the high offsets and the boat is drawn.
  boat->worldOb.get()->orient.rot[4] = -1.0f;
  chasecam_UpdateBoatState(boat);
  for (int i = 0; i < 30; ++i)
    camera_Update();
  EXPECT_FALSE(Hidden(2));
  // Upright and touching: 60 frames later the camera is back inside and the boat hidden.
  boat->worldOb.get()->orient.rot[4] = 1.0f;
  boat->status = 0x4;
  for (int i = 0; i < 59; ++i)
  {
    chasecam_UpdateBoatState(boat);
    camera_Update();
  }
  EXPECT_EQ(boat->viewState.uprightCountdown, 1);
  EXPECT_FALSE(Hidden(2));
  chasecam_UpdateBoatState(boat);
  for (int i = 0; i < 30; ++i)
    camera_Update();
  EXPECT_TRUE(Hidden(2));
  // A launch swing more than 0.1 along shows it.
  boat->viewState.flags = CHASECAM_FLAG_LAUNCHED;
  chasecam_UpdateBoatState(boat);
  camera_Update();
  EXPECT_FALSE(Hidden(2));

  // The high view; back inside; a scripted shot releases the chase camera and shows the boat.
  boat->viewState.flags = 0;
  boat->viewState.launchBlend = 0.0f;
  Command(3, {2});
  EXPECT_EQ(camera_State.cameraMode, CAMERA_CHASE_HIGH);
  EXPECT_EQ(chasecam_GetMode(), 2);
  EXPECT_FALSE(Hidden(2));
  Command(1, {2});
  for (int i = 0; i < 30; ++i)
    camera_Update();
  EXPECT_TRUE(Hidden(2));
  Command(5, {1, 90});
  EXPECT_EQ(chasecam_GetBoat(), nullptr);
  EXPECT_FALSE(Hidden(2));
}

// The listener's direction is the way the applied view looks, whatever the boat's heading.
TEST(BoatCamera, ViewDirectionsAreWhereTheViewsLook)
{
  StartCamera();
  struct Case
  {
    int32_t heading;
    float x, z;
  };
  const Case cases[] = {
      {0, 0, 1}, {16384, 1, 0}, {-16384, -1, 0}, {32768, 0, -1}, {8192, 0.7071f, 0.7071f}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.heading);
    PhysBoat* boat = AddRacer(0, c.heading);
    boat->viewState.forwardX = c.x; // the heading the physics step keeps for the camera
    boat->viewState.forwardZ = c.z;
    chasecam_State.sway = 0;
    Command(3, {0});
    chasecam_ApplyView();
    float d[3];
    chasecam_GetViewDirection(d);
    EXPECT_NEAR(d[0], c.x, 1e-3f);
    EXPECT_NEAR(d[2], c.z, 1e-3f);
    // A fixed shot looking along the same heading (command 7's yaw) has the same forward row.
    Command(7, {0, 180, 10, 6, static_cast<float>(c.heading) / 182.04167f, 0, 0, 90});
    camera_ApplyView();
    const float* m = camera_State.cameraView.xform.invMtx;
    EXPECT_NEAR(m[6], c.x, 2e-3f);
    EXPECT_NEAR(m[8], c.z, 2e-3f);
    camera_Reset();
  }
}

TEST(BoatCamera, FollowingTheFollowedRacerAgainDoesNotRestartIt)
{
  StartCamera();
  AddRacer(1);
  Command(3, {1});
  const float behind = chasecam_State.follow[0];
  MoveRacer(1, 30.0f, 0.0f);
  Command(3, {1}); // no snap: the follow point lags behind the boat
  EXPECT_GT(chasecam_State.follow[0], behind);
  EXPECT_LT(chasecam_State.follow[0], Pos(1)[0] - 1.0f);
  AddRacer(4);
  Command(3, {4}); // a new racer: snapped onto it
  EXPECT_FLOAT_EQ(chasecam_State.follow[0], Pos(4)[0]);
}

TEST(BoatCamera, VictoryOrbitClosesInToTwentyFiveAndFourteen)
{
  struct Case
  {
    float dx, dy, dz; // the chase camera's place from the boat
  };
  const Case cases[] = {{0, 0, 0}, {0.5f, 0, 0}, {3, 1, 4}, {-30, 10, -30}, {120, 60, -80}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.dx);
    SCOPED_TRACE(c.dz);
    StartCamera();
    PhysBoat* boat = AddRacer(5);
    Command(2, {5});
    const float* p = Pos(5);
    chasecam_State.pos[0] = p[0] + c.dx;
    chasecam_State.pos[1] = p[1] + c.dy + 3.0f; // above the waves
    chasecam_State.pos[2] = p[2] + c.dz;
    racer_SetHidden(&racer_Table[5], 1);
    boat_game::Log().clear();
    camera_StartVictoryOrbit(5, CAMERA_FOV_90);
    EXPECT_EQ(camera_State.cameraMode, CAMERA_VICTORY);
    EXPECT_EQ(camera_State.orbitRate, 550u);
    EXPECT_EQ(chasecam_GetBoat(), nullptr);
    EXPECT_FALSE(Hidden(5));
    EXPECT_EQ(Count("sky_SetTrackHeight"), 1);
    // No jump: the orbit starts where the chase camera was.
    EXPECT_NEAR(camera_State.eye[0], p[0] + c.dx, 1e-3f);
    EXPECT_NEAR(camera_State.eye[2], p[2] + c.dz, 1e-3f);
    EXPECT_EQ(camera_State.target[0], p[0]);

    float lowest = 1e9f;
    for (int i = 0; i < 400; ++i)
    {
      camera_Update();
      const float r = Horizontal(camera_State.eye, p[0], p[2]);
      if (i > 300)
        lowest = std::fmin(lowest, r);
    }
    EXPECT_NEAR(std::hypot(camera_State.offset[0], camera_State.offset[2]), 25.0f, 1e-2f);
    EXPECT_NEAR(camera_State.offset[1], 14.0f, 1e-2f);
    // A circle: the eye is 25 out at every angle of the turn, looking at the boat.
    EXPECT_NEAR(lowest, 25.0f, 2e-2f);
    EXPECT_NEAR(camera_State.eye[1], p[1] + 14.0f, 2e-2f);
    EXPECT_EQ(camera_State.orbitAngle, 550u * 400u);
    (void)boat;
  }
}

TEST(BoatCamera, MovesStopAtTheDestinationSlot)
{
  StartCamera();
  AddRacer(0);
  const float* p = Pos(0);
  SetSlot(2, p[0], p[1] + 30, p[2] - 50, 1000, 200, 0);
  SetSlot(6, p[0] + 40, p[1] + 40, p[2] - 50, 65000, 600, 300);
  Command(13, {3, 7, 4, 90});
  EXPECT_EQ(camera_State.cameraMode, CAMERA_MOVE);
  EXPECT_EQ(camera_State.eye[0], p[0]);
  for (int i = 0; i < 2; ++i)
    camera_Update();
  EXPECT_FLOAT_EQ(camera_State.moveProgress, 0.5f);
  EXPECT_FLOAT_EQ(camera_State.eye[0], p[0] + 20);
  EXPECT_EQ(camera_State.yaw, static_cast<uint32_t>(math_LerpAngle(1000, 65000, 0.5f)));
  EXPECT_EQ(static_cast<int32_t>(camera_State.yaw), 1000 - 768); // the short way round
  for (int i = 0; i < 6; ++i)
    camera_Update();
  EXPECT_EQ(camera_State.moveProgress, 1.0f);
  EXPECT_FLOAT_EQ(camera_State.eye[0], p[0] + 40);
  EXPECT_FLOAT_EQ(camera_State.eye[1], p[1] + 40);
  EXPECT_EQ(static_cast<int32_t>(camera_State.yaw), 1000 - 1536);
  EXPECT_EQ(camera_State.pitch, 600u);
  camera_ApplyView();
  EXPECT_EQ(view_Current, &camera_State.cameraView.xform);
  EXPECT_EQ(camera_State.cameraView.mode, 1);

  // The looking move watches the racer 5 above its position; no frames arrive at once.
  Command(14, {3, 7, 0, 0, 90});
  EXPECT_EQ(camera_State.cameraMode, CAMERA_MOVE_LOOK);
  EXPECT_EQ(camera_State.target[1], p[1] + 5.0f);
  camera_Update();
  EXPECT_EQ(camera_State.moveProgress, 1.0f);
  EXPECT_FLOAT_EQ(camera_State.eye[0], p[0] + 40);
  EXPECT_EQ(camera_State.cameraView.mode, 0);
}

TEST(BoatCamera, RidesOrbitsAndTheLaggingChase)
{
  StartCamera();
  const int32_t heading = 16384; // facing +x
  AddRacer(0, heading);
  AddRacer(3);
  const float* p = Pos(0);

  // Command 6, 10 ft at 180 degrees and 6 up: behind the boat whatever its heading.
  Command(6, {0, 180, 10, 6, 5, 0, 0, 90});
  EXPECT_EQ(camera_State.cameraMode, CAMERA_RIDE_TURNED);
  EXPECT_NEAR(camera_State.eye[0], p[0] - 10.0f, 1e-3f);
  EXPECT_NEAR(camera_State.eye[2], p[2], 1e-3f);
  EXPECT_EQ(camera_State.yaw, boat_attract::ToAngle(5, boat_attract::VIEW_UNITS_PER_DEGREE));
  EXPECT_EQ(LastSky(), "sky_SetViewAngles " + std::to_string(910 + heading) + " 0 0");
  MoveRacer(0, 0.0f, 12.0f);
  camera_Update();
  EXPECT_NEAR(camera_State.eye[2], p[2], 1e-3f);
  camera_ApplyView();
  EXPECT_EQ(camera_State.cameraView.angles[0], 910 + heading);

  // Facing +z, behind is -z.
  Command(6, {3, 180, 10, 6, 0, 0, 0, 90});
  EXPECT_NEAR(camera_State.eye[0], Pos(3)[0], 1e-3f);
  EXPECT_NEAR(camera_State.eye[2], Pos(3)[2] - 10.0f, 1e-3f);

  // Command 7: the offset is not turned.
  Command(7, {0, 180, 10, 6, 0, 0, 0, 90});
  EXPECT_NEAR(camera_State.eye[0], p[0], 1e-3f);
  EXPECT_NEAR(camera_State.eye[2], p[2] - 10.0f, 1e-3f);

  // Command 8 looks at another racer, its height followed by a tenth.
  Command(8, {0, 180, 10, 6, 3, 90});
  EXPECT_EQ(camera_State.cameraMode, CAMERA_RIDE_TURNED_LOOK);
  EXPECT_EQ(camera_State.target[0], Pos(3)[0]);
  EXPECT_FLOAT_EQ(camera_State.target[1],
                  camera_State.eye[1] + (Pos(3)[1] - camera_State.eye[1]) * 0.1f);

  // Command 10 orbits at 2 degrees a frame, 20 out and 8 up, round the boat's centre.
  Command(10, {3, 0, 20, 8, 2, 0, 90});
  EXPECT_EQ(camera_State.cameraMode, CAMERA_ORBIT);
  EXPECT_EQ(camera_State.orbitRate, 364u);
  for (int i = 0; i < 45; ++i)
  {
    camera_Update();
    ASSERT_NEAR(Horizontal(camera_State.eye, Pos(3)[0], Pos(3)[2]), 20.0f, 1e-3f);
  }
  EXPECT_FLOAT_EQ(camera_State.eye[1], Pos(3)[1] + 8.0f);
  EXPECT_EQ(camera_State.target[1], Pos(3)[1]);
  // Relative to the heading, and round the turn once the angle has grown past the int range.
  Command(10, {0, 0, 20, 8, 2, 1, 90});
  EXPECT_NEAR(camera_State.eye[0], p[0] + 20.0f, 1e-3f); // ahead of a boat facing +x
  camera_State.orbitAngle = 0x7fffff00u - 364u;          // then + the rate, + the heading
  camera_Update();
  EXPECT_NEAR(Horizontal(camera_State.eye, p[0], p[2]), 20.0f, 1e-3f);

  // Command 11: from slot 1 the eye closes on the racer's point 15 up by the lag.
  SetSlot(0, Pos(3)[0], Pos(3)[1] + 15.0f, Pos(3)[2] - 100.0f);
  Command(11, {1, 3, 0.1f, 0.5f, 2.0f, 90}); // a blend above 1 counts as 1
  EXPECT_EQ(camera_State.lagBlend, 1.0f);
  camera_Update();
  EXPECT_EQ(camera_State.lag, 0.5f);
  EXPECT_FLOAT_EQ(camera_State.eye[2], Pos(3)[2] - 50.0f);
}

TEST(BoatCamera, EyesUnderTheWaterAreLiftedToTwoAbove)
{
  StartCamera();
  AddRacer(0);
  const float* p = Pos(0);
  Command(7, {0, 0, 0, -20, 0, 0, 0, 90}); // 20 under the boat
  ASSERT_NE(camera_State.cameraSector, nullptr);
  const float surface =
      water_GetHeight(camera_State.cameraSector, camera_State.eye[0], camera_State.eye[2]);
  EXPECT_FLOAT_EQ(camera_State.eye[1], surface + 2.0f);
  for (int i = 0; i < 30; ++i)
  {
    gameloop_FrameCounter += 1;
    camera_Update();
    const float s =
        water_GetHeight(camera_State.cameraSector, camera_State.eye[0], camera_State.eye[2]);
    EXPECT_FLOAT_EQ(camera_State.eye[1], s + 2.0f);
  }
  // A little above the water stays where it is.
  Command(7, {0, 0, 0, 1.5f, 0, 0, 0, 90});
  EXPECT_FLOAT_EQ(camera_State.eye[1], p[1] + 1.5f);
  // The fixed shot of mode 4 does not lift its eye, but its first frame does.
  SetSlot(4, p[0] + 5.0f, p[1] - 30.0f, p[2]);
  Command(4, {5, 0, 90});
  EXPECT_GT(camera_State.eye[1], p[1] - 30.0f);
  camera_State.eye[1] = p[1] - 30.0f;
  camera_Update();
  EXPECT_EQ(camera_State.eye[1], p[1] - 30.0f);
  EXPECT_FLOAT_EQ(camera_State.target[1],
                  camera_State.eye[1] + (p[1] - camera_State.eye[1]) * 0.15f);
}

TEST(BoatCamera, PausedModesKeepTheirEyeButStillOrientTheSky)
{
  StartCamera();
  AddRacer(0);
  Command(10, {0, 0, 20, 8, 2, 0, 90});
  camera_Update();
  const CameraState before = camera_State;
  gameloop_PauseFlags[0] = 1;
  MoveRacer(0, 5.0f, 5.0f);
  boat_game::Log().clear();
  camera_Update();
  EXPECT_EQ(std::memcmp(camera_State.eye, before.eye, sizeof(before.eye)), 0);
  EXPECT_EQ(std::memcmp(camera_State.target, before.target, sizeof(before.target)), 0);
  EXPECT_EQ(camera_State.orbitAngle, before.orbitAngle);
  EXPECT_EQ(Count(LastSky()), 1);
  // The player view too: the chase camera does not move.
  Command(2, {0});
  const ChaseCamState chase = chasecam_State;
  MoveRacer(0, 5.0f, 5.0f);
  boat_game::Log().clear();
  camera_Update();
  EXPECT_EQ(std::memcmp(chasecam_State.pos, chase.pos, sizeof(chase.pos)), 0);
  EXPECT_EQ(LastSky(), "sky_SetViewAngles " + std::to_string(chase.yaw) + " " +
                           std::to_string(chase.pitch) + " " + std::to_string(chase.roll));
  gameloop_PauseFlags[0] = 0;
}

TEST(BoatCamera, ScriptSlotsAreLimitedAndCommandTwentyFiveSavesSlotTwentyOne)
{
  StartCamera();
  AddRacer(0);
  const float* p = Pos(0);
  SetSlot(24, p[0] + 1, p[1] + 20, p[2] + 3, 4000, 100, 0);
  // Slot 30 of the script (29 from 0) addresses slot 24 in every command.
  Command(5, {30, 90});
  EXPECT_EQ(camera_State.eye[0], p[0] + 1);
  EXPECT_EQ(camera_State.yaw, 4000u);
  Command(4, {30, 0, 90});
  EXPECT_EQ(camera_State.eye[2], p[2] + 3);
  Command(13, {30, 31, 10, 90});
  EXPECT_EQ(camera_State.moveFrom, 24u);
  EXPECT_EQ(camera_State.moveTo, 24u);
  Command(11, {30, 0, 0, 0, 0, 90});
  EXPECT_EQ(camera_State.eye[0], p[0] + 1);
  EXPECT_EQ(boat_attract::ToSlot(30), 29u);
  EXPECT_EQ(boat_attract::ToSlot(1), 0u);

  // Command 25 stores the current view in slot 21 and holds it, each time anew.
  Command(6, {0, 180, 10, 6, 0, 0, 0, 60});
  camera_Update();
  const float first[3] = {camera_State.eye[0], camera_State.eye[1], camera_State.eye[2]};
  Command(25, {90});
  EXPECT_EQ(camera_State.cameraMode, CAMERA_FIXED);
  EXPECT_EQ(camera_State.shotSlots[21].x, first[0]);
  EXPECT_EQ(camera_State.shotSlots[21].yaw,
            static_cast<uint32_t>(camera_State.cameraView.angles[0]));
  EXPECT_EQ(camera_State.eye[0], first[0]);
  Command(10, {0, 90, 30, 10, 3, 0, 90});
  for (int i = 0; i < 10; ++i)
    camera_Update();
  const float second[3] = {camera_State.eye[0], camera_State.eye[1], camera_State.eye[2]};
  const uint32_t lookYaw = static_cast<uint32_t>(view_GetYaw(&camera_State.cameraView.xform));
  Command(25, {90});
  EXPECT_EQ(camera_State.shotSlots[21].x, second[0]);
  EXPECT_EQ(camera_State.shotSlots[21].z, second[2]);
  EXPECT_EQ(camera_State.shotSlots[21].yaw, lookYaw);
  EXPECT_EQ(camera_State.yaw, lookYaw);
  EXPECT_NE(second[0], first[0]);
  for (int n = 20; n < 24; ++n)
  {
    if (n != 21)
    {
      EXPECT_EQ(camera_State.shotSlots[n].x, 0.0f) << n;
    }
  }
  EXPECT_EQ(camera_SaveShot(9), 24u);
}

TEST(BoatCamera, CommandTwelveOnlyChangesTheFieldOfView)
{
  StartCamera();
  AddRacer(0);
  for (int first : {5, 2})
  {
    SCOPED_TRACE(first);
    SetSlot(0, Pos(0)[0], Pos(0)[1] + 20, Pos(0)[2] - 30, 3000, 200, 10);
    if (first == 5)
      Command(5, {1, 90});
    else
      Command(2, {0});
    camera_Update();
    const CameraState before = camera_State;
    EXPECT_EQ(Command(12, {0, 45}), 1);
    EXPECT_EQ(camera_State.cameraMode, before.cameraMode);
    EXPECT_EQ(std::memcmp(camera_State.eye, before.eye, sizeof(before.eye)), 0);
    EXPECT_EQ(camera_State.yaw, before.yaw);
    EXPECT_EQ(camera_State.pitch, before.pitch);
    EXPECT_EQ(chasecam_GetBoat(), first == 2 ? &racer_Table[0].physBoat : nullptr);
    gfx_SetProjection(CAMERA_FOV_90, 12000.0f);
    const float wide = gfx_Projection.depthScale;
    Command(12, {0, 45});
    EXPECT_GT(gfx_Projection.depthScale, wide); // narrower: a longer focal length
  }
}

TEST(BoatCamera, ScriptPlayerConversionsAndTiming)
{
  EXPECT_EQ(boat_attract::ToAngle(90, boat_attract::UNITS_PER_DEGREE), 16384u);
  EXPECT_EQ(boat_attract::ToAngle(360, boat_attract::UNITS_PER_DEGREE), 0u);
  EXPECT_EQ(boat_attract::ToAngle(-90, boat_attract::UNITS_PER_DEGREE), 49152u);
  EXPECT_EQ(boat_attract::ToAngle(90, boat_attract::VIEW_UNITS_PER_DEGREE), 16383u);
  EXPECT_EQ(boat_attract::ToUnsigned(3.9f), 3u);
  EXPECT_EQ(boat_attract::ToUnsigned(-2.0f), 0u);
  EXPECT_EQ(boat_attract::ToUnsigned(std::nanf("")), 0u);

  StartCamera();
  AddRacer(0);
  SetSlot(0, Pos(0)[0], Pos(0)[1] + 20, Pos(0)[2] - 30);
  const boat_attract::ScriptLine lines[] = {
      {0.0f, 5, {1, 90}},
      {1.0f, 26, {}}, // the demo's own command: no shot
      {2.0f, 3, {0}},
  };
  boat_attract::Script script{lines, 3, 0};
  boat_game::Log().clear();
  boat_attract::RunScript(&script, 0.0f);
  EXPECT_EQ(camera_State.cameraMode, CAMERA_FIXED);
  EXPECT_EQ(Count("sky_SetViewAngles 0 0 0"), 1); // the shot's frame: no update as well
  boat_attract::RunScript(&script, 1.0f);
  EXPECT_EQ(Count("sky_SetViewAngles 0 0 0"), 2); // updated
  boat_attract::RunScript(&script, 2.5f);
  EXPECT_EQ(camera_State.cameraMode, CAMERA_CHASE_HIGH);
  EXPECT_EQ(script.next, 3);
}

TEST(BoatCamera, DemoScriptRunsEveryShotWithMovingBoats)
{
  StartCamera();
  for (uint32_t r = 0; r < 5; ++r)
    AddRacer(r);
  int count = 0;
  const boat_attract::ScriptLine* lines = boat_attract::DemoScript(&count);
  boat_attract::Script script{lines, count, 0};
  std::vector<int> modes;
  for (int frame = 0; frame < 23 * 30; ++frame)
  {
    gameloop_FrameCounter += 1;
    for (uint32_t r = 0; r < 5; ++r)
      MoveRacer(r, 0.0f, 0.3f);
    boat_attract::RunScript(&script, static_cast<float>(frame) / 30.0f);
    camera_ApplyView();
    for (float v : camera_State.eye)
      ASSERT_TRUE(std::isfinite(v)) << frame;
    if (modes.empty() || modes.back() != camera_State.cameraMode)
      modes.push_back(camera_State.cameraMode);
  }
  EXPECT_EQ(script.next, count);
  EXPECT_EQ(modes, (std::vector<int>{3, 10, 6, 8, 4, 5, 1, 2}));
}

// The in-boat weight w = 1 - min(1, (NOBOAT_Z - Z) / (NOBOAT_Z - LOW_Z)) pulls the follow point
// onto the boat: moved by D across, the follow point goes D (0.5 + 0.5 w) with the default lag.
// With both distances equal there is no span to divide by: w is 1 at that distance, else 0.
TEST(BoatCamera, InBoatWeightByDistanceWithEqualDistancesToo)
{
  struct Case
  {
    float noboatZ, lowZ, z, w;
  };
  const Case cases[] = {
      {NOBOAT_Z, LOW_Z, NOBOAT_Z, 1.0f},
      {NOBOAT_Z, LOW_Z, (NOBOAT_Z + LOW_Z) / 2, 0.5f},
      {NOBOAT_Z, LOW_Z, LOW_Z, 0.0f},
      {NOBOAT_Z, LOW_Z, HIGH_Z, 0.0f},
      {NOBOAT_Z, NOBOAT_Z, NOBOAT_Z, 1.0f},
      {NOBOAT_Z, NOBOAT_Z, (NOBOAT_Z + LOW_Z) / 2, 0.0f},
      {NOBOAT_Z, NOBOAT_Z, NOBOAT_Z + 5.0f, 0.0f},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.lowZ);
    SCOPED_TRACE(c.z);
    StartCamera();
    data->CAMERA_NOBOAT_COORD_Z = c.noboatZ;
    data->CAMERA_LOW_COORD_Z = c.lowZ;
    AddRacer(0);
    Command(2, {0}); // the low view
    ASSERT_EQ(chasecam_GetMode(), 1);
    // The offset that this update's 40 % step brings to z.
    chasecam_State.offsetZ = c.z == c.lowZ ? c.lowZ : (c.z - 0.4f * c.lowZ) / 0.6f;
    const float start = Pos(0)[0];
    chasecam_State.follow[0] = start;
    const float D = 10.0f;
    MoveRacer(0, D, 0.0f);
    camera_Update();
    EXPECT_NEAR((chasecam_State.follow[0] - start) / D, 0.5f + 0.5f * c.w, 1e-4f);
    for (float v : camera_State.eye)
      EXPECT_TRUE(std::isfinite(v));
  }
}
