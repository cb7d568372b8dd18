// racecam_test.cpp -- the race camera over a racer of its own (no world): the default tables and
// the view's sound mix, modes, set-ups and their timed transitions, the yaw's short way round,
// the driver view's unlagged tether, the chase view's 5 ft hold, the collision test's first
// frame and the spring's start; and the request the CAMERA module follows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/truck/racer_standin.h"
#include "tests/support/truck/truck_log.h"
#include "truck/engine/gfx.h"
#include "truck/engine/worldob.h"
#include "truck/sim/camera.h"
#include "truck/sim/physics.h"
#include "truck/sim/racecam.h"
#include "truck/sim/racer.h"

namespace
{
// In the program's image: the racer's pointers are 32-bit addresses.
WorldOb s_ob;
PhysTruck s_pt;
RacerRecord s_racer;

class Racecam : public ::testing::Test
{
protected:
  void SetUp() override
  {
    console::ee::InitMemory();
    truck_support::Racers() = {};
    camera_ModuleInit();
    racecam_ModuleInit();
    racecam_MakeDefaults(3);
    truck_support::TakeCalls();
    ob_ = WorldOb{};
    pt_ = PhysTruck{};
    racer_ = RacerRecord{};
    racer_.truck = &ob_;
    racer_.physics = &pt_;
    for (int i = 0; i < 3; ++i)
      ob_.orient.rot[4 * i] = 1.0f;
    pt_.heading[1] = 1.0f; // along +z
    pt_.topSpeed = 400.0f;
    pt_.groundNormal[1] = 1.0f;
    racecam_SetTarget(&racer_);
    gameloop_Clock.frameSeconds = 1.0f / 30.0f;
  }
  void TearDown() override { truck_support::Racers() = {}; }

  WorldOb& ob_ = s_ob;
  PhysTruck& pt_ = s_pt;
  RacerRecord& racer_ = s_racer;
};

TEST_F(Racecam, TheDefaultViewsAreNamedByIndexAndPickTheirSoundMix)
{
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(std::string(racecam_State.truckTable[i].name), "DFAULT" + std::to_string(i));
  EXPECT_EQ(racecam_State.trackCount, 32);
  EXPECT_EQ(racecam_SelectView(1), 0);
  EXPECT_EQ(racecam_SelectView(3), 1);
  EXPECT_EQ(racecam_SelectView(4), -1);
  EXPECT_EQ(racecam_State.truckView, 3);
  truck_support::Racers().demo = true;
  EXPECT_EQ(racecam_SelectView(2), 3);
  EXPECT_EQ(truck_support::TakeCalls(),
            std::vector<std::string>{"sound_LoadBanks 4 Race-Overhead"});
  EXPECT_EQ(racecam_FindByName("DFAULT7"), 7);
  EXPECT_EQ(racecam_FindByName("GAMEOVER"), -1);
}

TEST_F(Racecam, ModesAboveThreeChangeNothingAndFollowRestartsTheCount)
{
  racecam_Update();
  racecam_Update();
  EXPECT_EQ(racecam_State.frameCounter, 2u);
  EXPECT_EQ(racecam_SetMode(4), 1);
  EXPECT_EQ(racecam_State.mode, 1);
  EXPECT_EQ(racecam_SetMode(0), 1);
  EXPECT_EQ(racecam_State.frameCounter, 0u);
  EXPECT_EQ(racecam_SetMode(2), 0);
  racecam_Update();
  EXPECT_EQ(racecam_State.frameCounter, 0u);
}

TEST_F(Racecam, ATimedSetUpEndsOnItsValuesAndHoldsTheDriverViewOff)
{
  racecam_SetMode(0);
  racecam_Setup(0x6AAB, 0x3554, nullptr, 0, 1.17549435e-38f);
  EXPECT_EQ(racecam_State.working.tetherLength, 55.0f); // the truck camera's
  EXPECT_EQ(racecam_State.working.workingElevation, static_cast<float>(0x3554));
  const float offset[3] = {3.0f, 6.0f, 30.0f};
  racecam_Setup(0x1555, 0x3000, offset, 30, 80.0f);
  for (int f = 0; f < 30; ++f)
  {
    racecam_Update();
    EXPECT_FALSE(racecam_State.driverView) << f;
  }
  const RaceCamera& w = racecam_State.working;
  EXPECT_NEAR(w.tetherLength, 80.0f, 1e-3f);
  EXPECT_NEAR(w.angle, static_cast<float>(0x1555), 1e-2f);
  EXPECT_NEAR(w.height, static_cast<float>(0x3000), 1e-2f);
  EXPECT_NEAR(w.localOffset[2], 30.0f, 1e-4f);
  racecam_Update();
  EXPECT_TRUE(racecam_State.driverView);
  EXPECT_EQ(camera_State.current, &racecam_State.request);
}

TEST_F(Racecam, TheYawGoesTheShortWayRound)
{
  // The heading along +z makes the goal 65535 - (angle + 16384): 100 for this angle, from a
  // working yaw of 65500 (a step of +136, not -65400).
  const struct
  {
    float interp, yaw;
  } cases[] = {{1.0f, 100.0f}, {0.5f, 32.0f}, {0.25f, 65534.0f}};
  for (const auto& k : cases)
  {
    RaceCamera c = racecam_DefaultTruck[1];
    c.racer = &racer_;
    c.angleInterp = k.interp;
    c.angle = 65535.0f - 16384.0f - 100.0f;
    c.workingYaw = 65500.0f;
    racecam_State.truckView = 1;
    float eye[3];
    racecam_ComputeEye(&c, eye);
    EXPECT_EQ(c.workingYaw, k.yaw) << k.interp;
  }
}

TEST_F(Racecam, TheDriverViewsTetherFollowsAtOnceTheChaseViewsHoldsFiveFeet)
{
  RaceCamera c = racecam_DefaultTruck[0];
  c.racer = &racer_;
  racecam_State.driverView = 1;
  racecam_State.truckView = 0;
  float eye[3];
  racecam_ComputeEye(&c, eye);
  ob_.orient.pos[2] = 40.0f;
  racecam_ComputeEye(&c, eye);
  EXPECT_EQ(racecam_State.tether[2], 40.0f);
  // Share 1: the eye is the orbit point itself.
  EXPECT_NEAR(std::hypot(eye[0], eye[1] - 0.0f, eye[2] - 40.0f), 55.0f, 1e-3f);

  racecam_ModuleReset();
  racecam_State.truckView = 1;
  racecam_State.driverView = 0;
  ob_.orient.pos[2] = 0.0f;
  racecam_ComputeEye(&c, eye);
  ob_.orient.pos[2] = 12.0f; // 7 ft past the hold: one step of 7
  racecam_ComputeEye(&c, eye);
  EXPECT_FLOAT_EQ(racecam_State.tether[2], 7.0f);
  ob_.orient.pos[2] = 9.0f; // within 5 ft now: the last step again
  racecam_ComputeEye(&c, eye);
  EXPECT_FLOAT_EQ(racecam_State.tether[2], 14.0f);
}

TEST_F(Racecam, TheCollisionTestStartsOnTheThirtyFirstEye)
{
  RaceCamera c = racecam_DefaultTruck[1];
  c.racer = &racer_;
  racecam_State.collision = 1;
  float eye[3];
  for (int i = 0; i < 30; ++i)
    racecam_ComputeEye(&c, eye);
  EXPECT_EQ(racecam_State.misses, 0);
  racecam_ComputeEye(&c, eye); // nothing in the world to meet: a miss
  EXPECT_EQ(racecam_State.misses, 1);
}

TEST_F(Racecam, TheSpringStartsOnItsTargetThenLagsBehindIt)
{
  CamSpringState s{};
  const float a[3] = {10.0f, 20.0f, 30.0f}, b[3] = {20.0f, 20.0f, 30.0f};
  camspring_Step(&s, a, 0.0f);
  EXPECT_EQ(s.position[0], 10.0f);
  camspring_Step(&s, b, 0.0f);
  EXPECT_GT(s.position[0], 10.0f);
  EXPECT_LT(s.position[0], 20.0f);
  camspring_Step(&s, a, 1.0f);
  EXPECT_EQ(s.position[0], 10.0f); // share 1 lands on the target
}
// Each update puts the listener at the followed truck, facing along its forward axis; without
// a listener nothing is written.
TEST_F(Racecam, TheListenerRidesTheFollowedTruck)
{
  SoundListener* l = sound_GetListener();
  ASSERT_NE(l, nullptr);
  *l = SoundListener{};
  ob_.orient.pos[0] = 10, ob_.orient.pos[1] = 2, ob_.orient.pos[2] = -30;
  // Turned a quarter about the vertical: forward along +x.
  const float turned[9] = {0, 0, -1, 0, 1, 0, 1, 0, 0};
  std::copy(turned, turned + 9, ob_.orient.rot);
  for (int mode : {0, 1})
  {
    *l = SoundListener{};
    racecam_SetMode(mode);
    racecam_Update();
    EXPECT_EQ(l->position[0], 10.0f) << mode;
    EXPECT_EQ(l->position[1], 2.0f) << mode;
    EXPECT_EQ(l->position[2], -30.0f) << mode;
    EXPECT_EQ(l->forward[0], 1.0f) << mode;
    EXPECT_EQ(l->forward[1], 0.0f) << mode;
  }
  truck_support::Racers().listener = false;
  racecam_Update(); // no listener: nothing to write
}

// The queue takes 2047 entries and drops the rest; the flush and every blend update empty it.
TEST_F(Racecam, TheSpriteQueueHoldsItsEntriesUntilTheFrameEmptiesIt)
{
  const float at[3] = {1, 2, 3};
  for (int k = 0; k < RACECAM_SPRITES + 5; ++k)
    racecam_QueueSprite(at, static_cast<uint32_t>(k), 2.0f);
  EXPECT_EQ(racecam_State.spriteCount, RACECAM_SPRITES);
  EXPECT_EQ(racecam_State.sprites[RACECAM_SPRITES - 1].kind, RACECAM_SPRITES - 1u);
  EXPECT_EQ(racecam_State.sprites[0].position[2], 3.0f);
  racecam_FlushSprites();
  EXPECT_EQ(racecam_State.spriteCount, 0);
  racecam_QueueSprite(at, 1, 2.0f);
  racecam_SetMode(0);
  racecam_Update();
  EXPECT_EQ(racecam_State.spriteCount, 1) << "the follow update keeps the queue";
  racecam_SetMode(1);
  racecam_Update();
  EXPECT_EQ(racecam_State.spriteCount, 0) << "the blend update empties it";
}
} // namespace
