// physstep_test.cpp -- the race-start throttle games, the far-boat simple step, and the sounds,
// pad events and force feedback of the physics step, on bare boats hung on the physics list.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "boat/engine/flow.h"
#include "boat/engine/list.h"
#include "boat/engine/math.h"
#include "boat/engine/obsys.h"
#include "boat/engine/orient.h"
#include "boat/engine/padio.h"
#include "boat/engine/rbody.h"
#include "boat/engine/worldob.h"
#include "boat/sim/game.h"
#include "boat/sim/path.h"
#include "boat/sim/physboat.h"
#include "boat/sim/physdata.h"
#include "boat/sim/physstep.h"
#include "boat/sim/racer.h"
#include "tests/boat/support/boats_standin.h"
#include "tests/boat/support/game_standin.h"
#include "tests/support/boat/flow_fakes.h"
#include "port/ps2pad.h"

namespace
{
PhysData* s_data = nullptr;

void Start()
{
  boat_fakes::Init(4u << 20);
  boat_game::Reset();
  boat_boats::Reset();
  testing::internal::CaptureStdout();
  boat_game::RunStartup();
  testing::internal::GetCapturedStdout();
  s_data = static_cast<PhysData*>(level_AllocClear(sizeof(PhysData)));
  physdata_MakeDefaultRecord(s_data, 0);
  s_data->soundIds[0] = 40; // deploy
  s_data->soundIds[1] = 41; // stow
  s_data->soundIds[2] = 42; // fire
  s_data->soundIds[3] = 43; // end of fire
  boat_game::Log().clear();
}

// A bare boat on the physics list: a WorldOb at the origin facing +z, a body moving it.
PhysBoat* AddBoat(uint32_t controlFlags, int useKind = 1)
{
  auto* ob = static_cast<WorldOb*>(level_AllocClear(sizeof(WorldOb)));
  auto* rb = static_cast<RigidBody*>(level_AllocClear(sizeof(RigidBody)));
  auto* boat = static_cast<PhysBoat*>(level_AllocClear(sizeof(PhysBoat)));
  worldob_Init(ob);
  orient_Identity(&ob->orient);
  ob->scale = 1.0f;
  ob->body = rb;
  rb->OrientRef = &ob->orient;
  boat->body = rb;
  boat->worldOb = ob;
  boat->data = s_data;
  boat->controlFlags = controlFlags;
  boat->useKind = useKind;
  boat->motorVolume = 1.0f;
  boat->idleDelay = 30;
  list_AddTail(&phys_State.list, boat);
  return boat;
}

// A vibration pulse running on the pad manager's record of the pad, at this strength.
bool Pulsing(int pad, uint32_t strength)
{
  return g_padPorts[pad].vibrationTime > 0.0f && g_padPorts[pad].vibrationLevel == strength;
}

bool Logged(const std::string& line)
{
  for (const auto& l : boat_game::Log())
    if (l == line)
      return true;
  return false;
}

PhysStepValues Values()
{
  PhysStepValues v{};
  return v;
}
} // namespace

// ---- race start --------------------------------------------------------------------------------

TEST(BoatStartTiming, RhythmCheckOfSixBeats)
{
  // The countdown's six beats: released at 0.2 s, pressed at 1.1 and 1.2 s, released at 2.1 and
  // 2.2 s, pressed at 3.0 s (the final one).
  const int want[6] = {0, 1, 1, 0, 0, 1};
  const float good[6] = {0.0f, 1.0f, 0.95f, 0.05f, -1.0f, 1.0f};
  struct Case
  {
    int failAt; // -1 passes every beat
    float badThrottle;
    uint32_t flags;
    bool passed;
  };
  const Case cases[] = {
      {-1, 0, PHYS_CTRL_HUMAN, true},    {0, 0.1f, PHYS_CTRL_HUMAN, false},
      {1, 0.9f, PHYS_CTRL_HUMAN, false}, {2, 0.5f, PHYS_CTRL_HUMAN, false},
      {3, 0.5f, PHYS_CTRL_HUMAN, false}, {4, 1.0f, PHYS_CTRL_HUMAN, false},
      {5, 0.9f, PHYS_CTRL_HUMAN, false}, {-1, 0, PHYS_CTRL_COMPUTER, false},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.failAt);
    Start();
    PhysBoat* boat = AddBoat(c.flags, c.flags == PHYS_CTRL_HUMAN ? 0 : 1);
    boat->status = 0x400 | PHYS_STATUS_FINISHED;
    boat->startDistance = boat->distanceSinceStart = 7.0f;
    phys_ResetStart();
    EXPECT_EQ(boat->status, 0u);
    EXPECT_EQ(boat->startDistance, 0.0f);
    EXPECT_EQ(boat->distanceSinceStart, 0.0f);
    EXPECT_EQ(boat->startCheckPending, c.flags == PHYS_CTRL_HUMAN ? 1 : 0);
    for (int i = 0; i < 6; ++i)
    {
      boat->throttle = i == c.failAt ? c.badThrottle : good[i];
      phys_CheckStartThrottle(want[i], i == 5);
    }
    EXPECT_EQ((boat->status & 0x400) != 0, c.passed);
    EXPECT_EQ(boat->startCheckPending, 0);
  }
}

TEST(BoatStartTiming, ThrottleClassAtTwoPointOneSeconds)
{
  struct Case
  {
    float throttle;
    uint32_t flags;
    int cls;
  };
  const Case cases[] = {
      {-1.0f, PHYS_CTRL_HUMAN, 2},    {-0.76f, PHYS_CTRL_HUMAN, 2},  {-0.75f, PHYS_CTRL_HUMAN, 0},
      {-0.1f, PHYS_CTRL_HUMAN, 0},    {-0.09f, PHYS_CTRL_HUMAN, 1},  {0.0f, PHYS_CTRL_HUMAN, 1},
      {0.09f, PHYS_CTRL_HUMAN, 1},    {0.1f, PHYS_CTRL_HUMAN, 0},    {0.5f, PHYS_CTRL_HUMAN, 0},
      {-1.0f, PHYS_CTRL_COMPUTER, 0}, {0.0f, PHYS_CTRL_COMPUTER, 0},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.throttle);
    Start();
    PhysBoat* boat = AddBoat(c.flags);
    boat->startThrottleClass = 2;
    boat->throttle = c.throttle;
    phys_SampleStartThrottle();
    EXPECT_EQ(boat->startThrottleClass, c.cls);
  }
}

TEST(BoatStartTiming, ShoveAtTheSignal)
{
  struct Case
  {
    int cls;
    float throttle;
    int32_t yaw; // heading of the forward axis
    float vx, vy, vz;
  };
  const Case cases[] = {
      {1, 1.0f, 0, 0, 0, 150}, {2, 1.0f, 0, 0, 150, 150},   {1, 0.9f, 0, 0, 0, 0},
      {0, 1.0f, 0, 0, 0, 0},   {1, 1.0f, 16384, 150, 0, 0},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.cls * 100 + c.yaw);
    Start();
    PhysBoat* boat = AddBoat(PHYS_CTRL_HUMAN, 0);
    orient_SetRotationY(&boat->worldOb->orient, c.yaw);
    boat->startThrottleClass = c.cls;
    boat->throttle = c.throttle;
    phys_ApplyStartBoost();
    const float* v = boat->body->LinearVelocity_WS;
    EXPECT_NEAR(v[0], c.vx, 1e-3);
    EXPECT_NEAR(v[1], c.vy, 1e-3);
    EXPECT_NEAR(v[2], c.vz, 1e-3);
    EXPECT_EQ(boat->startThrottleClass, 0);
    // No path sector: the start distance stays 0. Not a sound boat: no pause of the announcer.
    EXPECT_EQ(boat->startDistance, 0.0f);
    EXPECT_FALSE(Logged("audio_StartCountdownPause"));
  }
  // A shoved sound boat holds the announcer; a boat on a path takes its distance to go.
  Start();
  PhysBoat* boat = AddBoat(PHYS_CTRL_HUMAN, 0);
  auto* sector = static_cast<PathSector*>(level_AllocClear(256));
  boat->path.sector = sector;
  boat->path.distanceToGo = 4321.5f;
  boat->startThrottleClass = 1;
  boat->throttle = 1.0f;
  phys_State.soundBoats[0] = boat;
  phys_ApplyStartBoost();
  EXPECT_TRUE(Logged("audio_StartCountdownPause"));
  EXPECT_EQ(boat->startDistance, 4321.5f);
}

// ---- far boats ---------------------------------------------------------------------------------

TEST(BoatFarStep, TurningAboveTheWater)
{
  // No track: the flat water is at 0. Full steering turns 500 a frame on the water, half of it
  // at 3.75 above, none above 7.5.
  struct Case
  {
    float height;
    int32_t turn;
  };
  const Case cases[] = {{0.0f, 500}, {-2.0f, 500}, {3.75f, 250}, {7.5f, 0}, {7.6f, 0}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.height);
    Start();
    race_State.phase = 3;
    PhysBoat* boat = AddBoat(PHYS_CTRL_COMPUTER | 0x800);
    boat->worldOb->orient.pos[1] = c.height;
    phys_StepSimple(boat, 1.0f, 0.0f);
    const int32_t expect = math_Atan2(0.0f, 1.0f);
    float s = 0, co = 1;
    math_SinCos(c.turn, &s, &co);
    EXPECT_EQ(boat->yaw, math_Atan2(s, co)) << expect;
    EXPECT_FLOAT_EQ(boat->viewState.forwardX, s);
    EXPECT_FLOAT_EQ(boat->viewState.forwardZ, co);
  }
}

TEST(BoatFarStep, DecayHoverAndSinkLimit)
{
  Start();
  race_State.phase = 3;
  PhysBoat* boat = AddBoat(PHYS_CTRL_COMPUTER | 0x800);
  float* v = boat->body->LinearVelocity_WS;
  v[0] = 10.0f;
  v[2] = -4.0f;
  for (int i = 0; i < 5; ++i)
  {
    const float x = v[0], z = v[2];
    phys_StepSimple(boat, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(v[0], x * 0.94f);
    EXPECT_FLOAT_EQ(v[2], z * 0.94f);
  }
  // Far under the hover height: a quarter of the way up, but never more than 10 below it.
  boat->worldOb->orient.pos[1] = -50.0f;
  v[0] = v[2] = 0.0f;
  phys_StepSimple(boat, 0.0f, 0.0f);
  EXPECT_FLOAT_EQ(boat->worldOb->orient.pos[1], -10.0f);
  EXPECT_EQ(v[1], 0.0f);
  boat->worldOb->orient.pos[1] = -8.0f;
  phys_StepSimple(boat, 0.0f, 0.0f);
  EXPECT_FLOAT_EQ(boat->worldOb->orient.pos[1], -6.0f);
  // Above it the boat falls at 0.125 a frame per frame.
  boat->worldOb->orient.pos[1] = 20.0f;
  phys_StepSimple(boat, 0.0f, 0.0f);
  phys_StepSimple(boat, 0.0f, 0.0f);
  EXPECT_FLOAT_EQ(v[1], -0.25f);
  EXPECT_FLOAT_EQ(boat->worldOb->orient.pos[1], 20.0f - 0.125f - 0.25f);
  // Full throttle at rest: 1.5 along the heading, damped; a slowed boat gets less.
  boat->worldOb->orient.pos[1] = 0.0f;
  v[1] = 0.0f;
  phys_StepSimple(boat, 0.0f, 1.0f);
  EXPECT_FLOAT_EQ(v[2], 1.5f * 0.94f);
  v[2] = 0.0f;
  boat->speedAdjust = -0.8f;
  phys_StepSimple(boat, 0.0f, 1.0f);
  EXPECT_NEAR(v[2], 1.5f * 0.5f * 0.94f, 1e-4);
}

TEST(BoatFarStep, BeforeTheStartOnlyTheHeadingAndShadow)
{
  struct Case
  {
    uint32_t obFlags;
    uint32_t visible;
  };
  const Case cases[] = {{0, 1},
                        {WORLDOB_HIDDEN, 0},
                        {WORLDOB_FROZEN, 0},
                        {WORLDOB_FROZEN | WORLDOB_HIDDEN, 0},
                        {WORLDOB_FLOATS, 1}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.obFlags);
    Start();
    race_State.phase = 2;
    PhysBoat* boat = AddBoat(PHYS_CTRL_COMPUTER | 0x800);
    boat->shadow = shadow_Alloc();
    boat->worldOb->flags = c.obFlags;
    orient_SetRotationY(&boat->worldOb->orient, 16384);
    boat->worldOb->orient.pos[0] = 5.0f;
    boat->body->LinearVelocity_WS[0] = 3.0f;
    phys_StepSimple(boat, 1.0f, 1.0f);
    EXPECT_EQ(boat->worldOb->orient.pos[0], 5.0f);
    EXPECT_EQ(boat->body->LinearVelocity_WS[0], 3.0f);
    EXPECT_EQ(boat->yaw, 16384);
    EXPECT_EQ(boat->shadow->yaw, 16384);
    EXPECT_EQ(boat->shadow->opacity, 0.75f);
    EXPECT_EQ(boat->shadow->visible, c.visible);
    shadow_Free(boat->shadow.get());
  }
}

// ---- sounds, pad events and force feedback ---------------------------------------------------

TEST(BoatSounds, LandingSplashesAndRumble)
{
  struct Case
  {
    float vy;
    int call; // -1 none
    bool rumble;
  };
  const Case cases[] = {{-450, 16, true}, {-350, 15, true}, {-250, 14, true}, {-150, 13, true},
                        {-90, -1, true},  {-70, -1, false}, {10, -1, false}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.vy);
    Start();
    PhysBoat* boat = AddBoat(PHYS_CTRL_HUMAN, 0);
    phys_SetSoundState(boat, 1);
    phys_SetFeedbackBoat(boat);
    boat_game::Log().clear();
    // The landing event's level on this boat's pad: strength 100, no other event's.
    padio_SetVibrationLevel(3, 5, 1);
    boat->status = 0x4;
    PhysStepValues v = Values();
    v.v[1] = c.vy;
    physstep_VibrationAndLandings(boat, v);
    const std::string splash = "audio_Call " + std::to_string(c.call) + " 255 51 3 0";
    EXPECT_EQ(Logged(splash), c.call != -1);
    EXPECT_EQ(Pulsing(1, 100), c.vy < 0);
    EXPECT_FALSE(Pulsing(0, 100));
    EXPECT_EQ(phys_State.landingLevel, c.rumble ? 1.0f : 0.0f);
    // Already in the water last frame: no landing.
    boat_game::Log().clear();
    g_padPorts[1].vibrationTime = 0.0f;
    boat->prevStatus = 0x4;
    physstep_VibrationAndLandings(boat, v);
    EXPECT_TRUE(boat_game::Log().empty());
    EXPECT_EQ(g_padPorts[1].vibrationTime, 0.0f);
  }
  // The landing amplitude: 0.8 a + 0.25 (1 - a) with a = -vy / 500, 1 from 500 ft/s.
  Start();
  PhysBoat* boat = AddBoat(PHYS_CTRL_HUMAN, 0);
  phys_SetFeedbackBoat(boat);
  boat->status = 0x4;
  PhysStepValues v = Values();
  v.v[1] = -250.0f;
  physstep_VibrationAndLandings(boat, v);
  EXPECT_FLOAT_EQ(phys_State.landingAmplitude, 0.8f * 0.5f + 0.25f * 0.5f);
  v.v[1] = -600.0f;
  phys_State.landingLevel = 0.5f;
  physstep_VibrationAndLandings(boat, v);
  EXPECT_FLOAT_EQ(phys_State.landingAmplitude, 1.0f);
}

TEST(BoatSounds, CollisionRumbles)
{
  struct Case
  {
    int kind;
    int frames; // frames the rumble adds to the feedback
  };
  const Case cases[] = {{3, 12}, {4, 60}, {2, 30}, {1, 0}, {0, 0}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.kind);
    Start();
    PhysBoat* boat = AddBoat(PHYS_CTRL_HUMAN, 0);
    phys_SetFeedbackBoat(boat);
    phys_NotifyCollision(boat, 1, c.kind, 0.0f);
    EXPECT_EQ(boat->status & 0x180u, 0x180u);
    int frames = 0;
    for (int i = 0; i < 100; ++i)
    {
      physstep_ForceFeedback(boat, Values());
      if (phys_State.collisionLevel > 0.0f)
        ++frames;
    }
    // The level reaches 0 (within float steps) at the rumble's last frame.
    EXPECT_GE(frames + 1, c.frames);
    EXPECT_LE(frames, c.frames);
    EXPECT_EQ(phys_State.collisionLevel, 0.0f);
  }
  // A weaker rumble never replaces a stronger running one; a finished boat gets none.
  Start();
  PhysBoat* boat = AddBoat(PHYS_CTRL_HUMAN, 0);
  phys_SetFeedbackBoat(boat);
  phys_NotifyCollision(boat, 1, 3, 0.0f);
  phys_NotifyCollision(boat, 1, 4, 0.0f);
  EXPECT_EQ(phys_State.collisionAmplitude, 1.0f);
  EXPECT_FLOAT_EQ(phys_State.collisionRate, -1.0f / 12.0f);
  phys_SetFeedbackBoat(boat);
  boat->status = PHYS_STATUS_FINISHED;
  phys_NotifyCollision(boat, 1, 3, 0.7f);
  EXPECT_EQ(phys_State.collisionLevel, 0.0f);
  EXPECT_EQ(phys_State.collisionJolt, 0.0f);
  EXPECT_EQ(boat->status & 0x180u, 0x180u);
}

TEST(BoatSounds, MotorFadesUnderASteadyThrottle)
{
  Start();
  PhysBoat* boat = AddBoat(PHYS_CTRL_HUMAN, 0);
  boat->throttle = boat->lastThrottle = 1.0f;
  boat->idleDelay = 30;
  for (int i = 0; i < 30; ++i)
    physstep_MotorVolume(boat, Values());
  EXPECT_EQ(boat->idleDelay, 0);
  EXPECT_FLOAT_EQ(boat->motorVolume, 1.0f - 0.012f);
  for (int i = 0; i < 40; ++i)
    physstep_MotorVolume(boat, Values());
  EXPECT_FLOAT_EQ(boat->motorVolume, 0.8f);
  // A change of more than 0.02 brings it back up at 0.028 a frame.
  boat->throttle = 0.97f;
  physstep_MotorVolume(boat, Values());
  EXPECT_EQ(boat->idleDelay, 30);
  EXPECT_FLOAT_EQ(boat->motorVolume, 0.828f);
  // A small wobble does not; held below 0.4 counts as active.
  boat->throttle = 0.96f;
  physstep_MotorVolume(boat, Values());
  EXPECT_EQ(boat->idleDelay, 29);
  boat->throttle = 0.3f;
  boat->lastThrottle = 0.3f;
  physstep_MotorVolume(boat, Values());
  EXPECT_EQ(boat->idleDelay, 30);
}

TEST(BoatSounds, FeedbackStaysBetweenMinusOneAndOne)
{
  struct Case
  {
    float steer, t, jolt, master;
    int b, propWet;
  };
  const Case cases[] = {
      {1, 1, -5, 5, 1, 1},    {-1, -1, 5, 5, 0, 1}, {1, 0, 0, 1, 0, 1},
      {-1, 1, 0.3f, 3, 0, 0}, {0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases)
  {
    Start();
    PhysBoat* boat = AddBoat(PHYS_CTRL_HUMAN, 0);
    boat->data->FFB_UNIT_INTENSITY_MASTER = c.master;
    phys_SetFeedbackBoat(boat);
    boat->steer = c.steer;
    boat->speedMph = 30.0f;
    PhysStepValues v = Values();
    v.t = c.t;
    v.b = c.b;
    v.propWet = c.propWet;
    v.travel[1] = 1.0f;
    for (int frame = 0; frame < 8; ++frame)
    {
      SCOPED_TRACE(frame);
      phys_State.collisionJolt = c.jolt;
      phys_NotifyCollision(boat, 0, 3, 0.0f);
      physstep_ForceFeedback(boat, v);
      const float f = phys_State.feedbackValue;
      EXPECT_GE(f, -1.0f);
      EXPECT_LE(f, 1.0f);
      // The controller's level is the game's entry of the pad helpers' vibration table.
      EXPECT_EQ(padio_GetVibrationValue(0), f);
      if (c.master == 0)
      {
        EXPECT_EQ(f, 0.0f);
      }
      gameloop_FrameCounter++;
    }
    EXPECT_EQ(phys_State.collisionJolt, 0.0f);
  }
  // Another boat than the feedback boat feels nothing.
  Start();
  PhysBoat* a = AddBoat(PHYS_CTRL_HUMAN, 0);
  PhysBoat* other = AddBoat(PHYS_CTRL_COMPUTER);
  phys_SetFeedbackBoat(a);
  boat_game::Log().clear();
  physstep_ForceFeedback(other, Values());
  EXPECT_TRUE(boat_game::Log().empty());
}

TEST(BoatSounds, NearestBoatEngineAndBoosterCalls)
{
  Start();
  PhysBoat* player = AddBoat(PHYS_CTRL_HUMAN, 0);
  PhysBoat* near = AddBoat(PHYS_CTRL_COMPUTER);
  PhysBoat* far = AddBoat(PHYS_CTRL_COMPUTER);
  player->worldOb->racer = racer_Records[0];
  ASSERT_EQ(phys_SoundSlot(player), 0);
  ASSERT_EQ(phys_SoundSlot(near), 1);
  phys_SetSoundState(player, 0);
  near->worldOb->orient.pos[0] = 300.0f;
  near->engineLoad = 0.5f;
  far->worldOb->orient.pos[2] = 401.0f;
  boat_game::Log().clear();
  physstep_NearestBoat(far);
  physstep_NearestBoat(player);
  EXPECT_EQ(phys_State.nearestBoat.get(), nullptr);
  physstep_NearestBoat(near);
  phys_UpdateEngineSound();
  // (400 - 300) x 0.0025 x 119.85 = 29.96; 0.5 x 230 = 115.
  EXPECT_EQ(boat_game::Log(), std::vector<std::string>{"audio_UpdateEngine 1 29 115 55"});
  EXPECT_EQ(phys_State.nearestDistance2, -1.0f);
  EXPECT_EQ(phys_State.capsizeDelay, 60);
  boat_game::Log().clear();
  phys_UpdateEngineSound();
  EXPECT_TRUE(boat_game::Log().empty());

  // Booster: deploy, fire, end of fire, stow with their calls and volumes on voice 2.
  boat_game::Log().clear();
  phys_SetBoosterState(player, 1);
  PhysStepValues v = Values();
  v.b = 1;
  physstep_EngineSound(player, v);
  v.b = 0;
  physstep_EngineSound(player, v);
  phys_SetBoosterState(player, 3);
  phys_PlayBoosterSound(player, 0);
  const std::vector<std::string> want = {"audio_Call 40 127 204 2 0",
                                         "audio_UpdateEngine 0 255 0 198 player 0",
                                         "audio_StopHandle 2",
                                         "audio_Call 42 204 204 2 0",
                                         "audio_UpdateEngine 0 255 0 198 player 0",
                                         "audio_StopHandle 2",
                                         "audio_Call 43 127 204 2 0",
                                         "audio_StopHandle 2",
                                         "audio_Call 41 127 204 2 0",
                                         "audio_StopHandle 2"};
  EXPECT_EQ(boat_game::Log(), want);
  // A boat that is not its slot's sound boat, or a silent one, plays nothing.
  boat_game::Log().clear();
  phys_SetBoosterState(near, 1);
  player->controlFlags |= PHYS_CTRL_SILENT;
  phys_SetBoosterState(player, 1);
  for (const auto& l : boat_game::Log())
    EXPECT_EQ(l.rfind("audio_Call", 0), std::string::npos) << l;
  EXPECT_EQ(phys_SoundLevel(2.0f), 255);
  EXPECT_EQ(phys_SoundLevel(-1.0f), 0);
  EXPECT_EQ(phys_SoundLevel(std::nanf("")), 0);
  EXPECT_EQ(phys_SoundLevel(0.5f), 127);
}

TEST(BoatSounds, EachHumansEngineNamesItsPlayer)
{
  // Two players on this machine: the first player's boat is its racer 0's, the second's another
  // racer's. Each step's engine call names the player whose engine it is; a computer boat's step
  // makes none.
  Start();
  PhysBoat* first = AddBoat(PHYS_CTRL_HUMAN, 0);
  PhysBoat* second = AddBoat(PHYS_CTRL_HUMAN, 0);
  PhysBoat* computer = AddBoat(PHYS_CTRL_COMPUTER);
  first->worldOb->racer = racer_Records[0];
  second->worldOb->racer = racer_Records[0] == &racer_Table[1] ? &racer_Table[2] : &racer_Table[1];
  second->motorVolume = 0.5f;
  boat_game::Log().clear();
  physstep_EngineSound(second, Values());
  physstep_EngineSound(computer, Values());
  physstep_EngineSound(first, Values());
  const std::vector<std::string> want = {"audio_UpdateEngine 0 127 0 198 player 1",
                                         "audio_UpdateEngine 0 255 0 198 player 0"};
  EXPECT_EQ(boat_game::Log(), want);
}

// ---- the step's parts
// ----------------------------------------------------------------------------

TEST(BoatStepParts, CapsizeOnTheTimersLastFrame)
{
  Start();
  PhysBoat* boat = AddBoat(PHYS_CTRL_COMPUTER);
  boat->hullPointCount = 8;
  phys_State.capsizeDelay = 60;
  boat->capsizeTimer = 60;
  orient_SetRotationZ(&boat->worldOb->orient, 16384); // on its side: up axis height 0
  PhysStepValues v = Values();
  v.wetCount = 3;
  for (int frame = 1; frame <= 60; ++frame)
  {
    boat->status = 0;
    physstep_Contact(boat, v);
    EXPECT_EQ((boat->status & PHYS_STATUS_CAPSIZED) != 0, frame == 60) << frame;
  }
  // Upright again: the delay starts over. Contact bits: 3 of 8 wet is only 0x4; 4 of 8 also
  // 0x8; all of them 0x10; none 0x2.
  orient_Identity(&boat->worldOb->orient);
  struct Case
  {
    int wet;
    uint32_t bits;
  };
  const Case cases[] = {{0, 0x2}, {3, 0x4}, {4, 0xc}, {8, 0x1c}};
  for (const Case& c : cases)
  {
    boat->status = PHYS_STATUS_COLLIDED;
    v.wetCount = c.wet;
    physstep_Contact(boat, v);
    EXPECT_EQ(boat->status & 0x11eu, c.bits | (c.wet ? 0u : PHYS_STATUS_COLLIDED)) << c.wet;
    EXPECT_EQ(boat->capsizeTimer, 60);
  }
}

TEST(BoatStepParts, HopForceByTheReverseDelay)
{
  struct Case
  {
    int delay; // frames between releasing full throttle and reversing
    int state;
    float factor;
  };
  const Case cases[] = {{0, 2, 1.0f}, {1, 2, 0.95f}, {10, 2, 0.5f}, {11, 0, 0.0f}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.delay);
    Start();
    PhysBoat* boat = AddBoat(PHYS_CTRL_HUMAN, 0);
    PhysStepValues v = Values();
    v.t = 1.0f;
    physstep_Hop(boat, v);
    ASSERT_EQ(boat->hopState, 1);
    gameloop_FrameCounter += 1;
    v.t = 0.5f;
    physstep_Hop(boat, v);
    gameloop_FrameCounter += static_cast<uint32_t>(c.delay);
    v.t = -1.0f;
    physstep_Hop(boat, v);
    EXPECT_EQ(boat->hopState, c.state);
    EXPECT_FLOAT_EQ(boat->hopForce, c.factor * s_data->MASS * s_data->HOVER_FORCE * 5e-5f);
    if (c.state != 2)
      continue;
    // Booster in time, then the hop: four frames of lift with the vertical speed cut.
    boat->status = 0x4;
    boat->body->LinearVelocity_WS[1] = -3.0f;
    v.b = 1;
    v.fwdRatio = 0.5f;
    physstep_Hop(boat, v);
    EXPECT_EQ(boat->hopState, 3);
    physstep_Hop(boat, v);
    EXPECT_EQ(boat->hopState, 4);
    EXPECT_EQ(boat->hopFrames, 4);
    EXPECT_EQ(boat->body->LinearVelocity_WS[1], 0.0f);
    for (int i = 0; i < 4; ++i)
      physstep_Hop(boat, v);
    EXPECT_EQ(boat->hopFrames, 0);
    EXPECT_EQ(boat->hopState, 4);
    v.b = 0;
    physstep_Hop(boat, v);
    EXPECT_EQ(boat->hopState, 0);
  }
}

TEST(BoatStepParts, CollisionRateOverThirtyTwoFrames)
{
  Start();
  PhysBoat* boat = AddBoat(PHYS_CTRL_COMPUTER);
  boat->status = PHYS_STATUS_COLLIDED_NOW;
  for (int i = 0; i < 40; ++i)
    physstep_CollisionHistory(boat);
  EXPECT_EQ(boat->collisionRate, 1.0f);
  EXPECT_EQ(boat->collisionCount, 32u);
  boat->status = 0;
  for (int i = 1; i <= 32; ++i)
  {
    physstep_CollisionHistory(boat);
    EXPECT_FLOAT_EQ(boat->collisionRate, 1.0f - static_cast<float>(i) / 32.0f) << i;
  }
}

TEST(BoatStepParts, TravelHeadingContinuous)
{
  Start();
  PhysBoat* boat = AddBoat(PHYS_CTRL_COMPUTER);
  PhysStepValues v = Values();
  v.heading[1] = 1.0f; // facing +z, sliding along +x
  v.travel[0] = 1.0f;
  auto blendAt = [&](float speed)
  {
    v.horizSpeed = speed;
    physstep_TravelHeading(boat, v);
    // The blend f from the stored direction (f, 1 - f) normalised.
    return boat->viewState.forwardX / (boat->viewState.forwardX + boat->viewState.forwardZ);
  };
  const float m = s_data->CAMERA_HEADING_TO_VEL_MIX;
  EXPECT_EQ(blendAt(14.9f), 0.0f);
  EXPECT_NEAR(blendAt(37.5f), m / 2, 1e-6);
  EXPECT_NEAR(blendAt(37.4999f), blendAt(37.5001f), 1e-5);
  EXPECT_NEAR(blendAt(60.0f), m, 1e-6);
  EXPECT_NEAR(blendAt(200.0f), m, 1e-6);
  // A zero direction stores (0, 1).
  v.heading[1] = 0.0f;
  v.horizSpeed = 0.0f;
  physstep_TravelHeading(boat, v);
  EXPECT_EQ(boat->viewState.forwardX, 0.0f);
  EXPECT_EQ(boat->viewState.forwardZ, 1.0f);
}

TEST(BoatStepParts, StuckTimersStartRecoveries)
{
  struct Case
  {
    uint32_t flags;
    float trackDot, mph;
    bool collide;
    int frameOfRecovery; // 0: none within 120 frames
  };
  // Reverse: turned round once facing backwards for more than 2 s, whatever the speed.
  // Forward: at the first collision after 2 s, not at 100 mph.
  const Case cases[] = {
      {PHYS_CTRL_RECOVER_REVERSE, -0.5f, 150.0f, false, 61},
      {PHYS_CTRL_RECOVER_REVERSE, 0.5f, 0.0f, false, 0},
      {PHYS_CTRL_RECOVER_FORWARD, 0.5f, 20.0f, true, 61},
      {PHYS_CTRL_RECOVER_FORWARD, 0.5f, 20.0f, false, 0},
      {PHYS_CTRL_RECOVER_FORWARD, 0.5f, 100.0f, true, 0},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.flags + static_cast<uint32_t>(c.mph));
    Start();
    PhysBoat* boat = AddBoat(PHYS_CTRL_COMPUTER | c.flags);
    s_data->REVERSE_DRIVE_RECOVERY_SECS = 2.0f;
    s_data->FORWARD_DRIVE_RECOVERY_SECS = 2.0f;
    boat->path.sector = static_cast<PathSector*>(level_AllocClear(256));
    boat->speedMph = c.mph;
    boat->body->LinearVelocity_WS[2] = 9.0f;
    PhysStepValues v = Values();
    v.trackDot = c.trackDot;
    int at = 0;
    for (int frame = 1; frame <= 120 && !at; ++frame)
    {
      boat->status = c.collide ? PHYS_STATUS_COLLIDED_NOW : 0;
      physstep_SpinEndAndStuck(boat, v);
      if (boat->recoverState)
        at = frame;
    }
    EXPECT_EQ(at, c.frameOfRecovery);
    if (at)
    {
      const float seconds = (c.flags == PHYS_CTRL_RECOVER_REVERSE) ? 1.5f : 1.0f;
      EXPECT_FLOAT_EQ(boat->recoverRate, 1.0f / (30.0f * seconds));
      EXPECT_EQ(boat->recoverSpeed, 9.0f);
    }
  }
}

TEST(BoatStepParts, RecoveryWithoutAPathOnlyCountsTime)
{
  Start();
  PhysBoat* boat = AddBoat(PHYS_CTRL_COMPUTER);
  boat->recoverState = 1;
  boat->recoverRate = 1.0f / 30.0f;
  boat->body->LinearVelocity_WS[0] = 4.0f;
  orient_SetRotationY(&boat->worldOb->orient, 1000);
  const Orient before = boat->worldOb->orient;
  int frames = 0;
  while (boat->recoverState != 0 && frames < 100)
  {
    phys_StepRecovery(boat);
    ++frames;
  }
  EXPECT_NEAR(frames, 30, 1); // settling past 0.67, ended once the time passes 1
  EXPECT_NE(boat->status & 0x8000u, 0u);
  EXPECT_EQ(boat->body->LinearVelocity_WS[0], 4.0f);
  EXPECT_EQ(std::memcmp(before.rot, boat->worldOb->orient.rot, sizeof before.rot), 0);
}
