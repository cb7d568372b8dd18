// scriptedboats_test.cpp -- the two boats with code-driven boosters and the pilot-flame fire,
// by frame from the generated assets: the Zizav Adado (deploy and stow scripts moving its rail
// vertices, pilot timing, exhaust) and the Der Izuriv (six-state booster, steering fins, pulse).
// Their set-up and failed loads are in the table of every boat (boatmachinery_test.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "boat/engine/flow.h"
#include "boat/engine/gfx.h"
#include "boat/engine/light.h"
#include "boat/engine/obsys.h"
#include "tests/support/boat/render_standins.h"
#include "boat/engine/worldob.h"
#include "boat/sim/boats.h"
#include "boat/sim/boattypes.h"
#include "boat/sim/cutthroat.h"
#include "boat/sim/racer.h"
#include "boat/sim/tidalblade.h"
#include "tests/boat/engine/r2_fixture.h"
#include "tests/boat/support/game_standin.h"
#include "tests/support/boat/flow_fakes.h"
#include "tools/mkboatassets/boatassets_builder.h"

namespace
{
void StartWorld(const std::vector<std::string>& leaveOut = {})
{
  static const std::vector<r2build::Entry> all = boatassets::Entries();
  r2test::Reset();
  standins_Log().recordOnly = true;
  boat_game::Reset();
  std::vector<r2build::Entry> entries;
  for (const r2build::Entry& e : all)
    if (std::find(leaveOut.begin(), leaveOut.end(), e.name) == leaveOut.end())
      entries.push_back(e);
  r2test::WriteR2("scripted.r2", entries);
  ASSERT_EQ(r2_Open("scripted.r2"), 1);
  obsys_Init();
  testing::internal::CaptureStdout();
  boat_game::RunStartup();
  boats_Init();
  boattypes_InitAll();
  testing::internal::GetCapturedStdout();
  gfx_SetProjection(10923, 5000.0f);
}

std::string Load(int boat, int kind, int slot, RacerRecord* racer)
{
  *racer = RacerRecord{};
  racer->worldOb = &boats_Slots[slot];
  worldob_Init(&boats_Slots[slot]);
  boats_Slots[slot].racer = racer;
  testing::internal::CaptureStdout();
  boatLoadFns[boat](kind, slot, racer, kind != BOAT_LOD_DRONE);
  return testing::internal::GetCapturedStdout();
}

TidalbladeState* Zizav(const RacerRecord& r)
{
  return static_cast<TidalbladeState*>(r.boatState.get());
}
CutthroatState* Izuriv(const RacerRecord& r)
{
  return static_cast<CutthroatState*>(r.boatState.get());
}
} // namespace

TEST(ZizavAdado, DeploysOver53ScriptFramesWithThePilotAfterThe46th)
{
  StartWorld();
  RacerRecord& r = racer_Table[0];
  Load(1, BOAT_LOD_PLAYER, 0, &r);
  ASSERT_EQ(r.loadStatus, 3);
  TidalbladeState* s = Zizav(r);
  WorldOb* ob = r.worldOb.get();
  r.pickupSeconds = 5.0f;
  r.controls.buttons = 2; // held: it only counts once deployed
  tidalblade_Update(ob);
  ASSERT_EQ(s->boosterState, 1);
  EXPECT_EQ(r.physBoat.boosterState, 1);
  int script = 0, pilotAfter = -1;
  while (s->boosterState == 1 && script < 100)
  {
    tidalblade_Update(ob);
    ++script;
    if (pilotAfter < 0 && s->pilotOn)
      pilotAfter = script;
    if (s->boosterState == 1)
    {
      EXPECT_EQ(s->fireOn, 0);
      EXPECT_EQ(s->boosterCount, script);
    }
  }
  // 53 script frames, deployed on the 54th.
  EXPECT_EQ(script, TIDALBLADE_DEPLOY_FRAMES + 1);
  EXPECT_EQ(pilotAfter, 46);
  EXPECT_EQ(r.physBoat.boosterState, 2);
  EXPECT_EQ(r.pickupFlags & 1u, 1u);
  EXPECT_FLOAT_EQ(s->railShift, -1.757f);
  EXPECT_FLOAT_EQ(s->flapShift, -3.0f);
  // The deployed frame's fire step sees the held button: full fire, light in colour mode 5.
  EXPECT_EQ(s->fireState, 7);
  EXPECT_EQ(s->fireOn, 1);
  EXPECT_EQ(s->engineLight.light.colorMode, 5);
  // The rail copies' moved vertices, up on one rail and down on the other.
  for (int i = 0; i < 9; ++i)
  {
    EXPECT_FLOAT_EQ(tidalblade_RailHeight(s->railA, i), tidalblade_RailBase(0, i) - 1.757f);
    EXPECT_FLOAT_EQ(tidalblade_RailHeight(s->railB, i), tidalblade_RailBase(1, i) + 1.757f);
  }
  // Stowing: 50 script frames, over on the 51st; the burning fire out within 7 frames.
  for (int i = 0; i < 20; ++i)
    tidalblade_Update(ob);
  ASSERT_EQ(s->fireState, 9);
  r.pickupSeconds = 0.0f;
  tidalblade_Update(ob);
  ASSERT_EQ(s->boosterState, 3);
  EXPECT_EQ(r.physBoat.boosterState, 3);
  int stow = 0, fireOut = -1;
  while (s->boosterState == 3 && stow < 100)
  {
    tidalblade_Update(ob);
    ++stow;
    if (fireOut < 0 && !s->fireOn)
      fireOut = stow;
  }
  EXPECT_EQ(stow, TIDALBLADE_STOW_FRAMES + 1);
  EXPECT_LE(fireOut, 7);
  EXPECT_EQ(r.physBoat.boosterState, 0);
  EXPECT_EQ(s->railShift, 0.0f);
  for (int i = 0; i < 9; ++i)
    EXPECT_FLOAT_EQ(tidalblade_RailHeight(s->railA, i), tidalblade_RailBase(0, i));
}

TEST(ZizavAdado, PilotOnlyAtTheBoosterEndFadesIn12Frames)
{
  StartWorld();
  RacerRecord& r = racer_Table[0];
  Load(1, BOAT_LOD_PLAYER, 0, &r);
  TidalbladeState* s = Zizav(r);
  WorldOb* ob = r.worldOb.get();
  r.pickupSeconds = 5.0f;
  for (int i = 0; i < 60; ++i)
    tidalblade_Update(ob);
  ASSERT_EQ(s->boosterState, 2);
  ASSERT_EQ(s->pilotOn, 1);
  EXPECT_FLOAT_EQ(s->fireIntensity, 0.35f);
  r.pickupSeconds = 0.0f;
  tidalblade_Update(ob); // the booster ends: state 3 fire step sends the pilot to fading
  EXPECT_EQ(s->fireState, 6);
  int n = 0;
  while (s->fireState == 6 && n < 50)
  {
    tidalblade_Update(ob);
    ++n;
  }
  EXPECT_EQ(n, 12);
  EXPECT_EQ(s->fireIntensity, 0.0f);
}

TEST(ZizavAdado, ExhaustFollowsTheThrottleWithoutABooster)
{
  StartWorld();
  RacerRecord& r = racer_Table[0];
  Load(1, BOAT_LOD_HIGH, 0, &r);
  ASSERT_EQ(r.loadStatus, 3);
  TidalbladeState* s = Zizav(r);
  WorldOb* ob = r.worldOb.get();
  const uint8_t start[8] = {0, 6, 2, 4, 1, 3, 5, 0};
  EXPECT_TRUE(std::equal(start, start + 8, s->pipeFrame));
  tidalblade_Update(ob);
  EXPECT_EQ(s->exhaustOn, 0);
  EXPECT_TRUE(std::equal(start, start + 8, s->pipeFrame));
  r.controls.steer = 0.0f;
  r.controls.throttle = -0.5f;
  tidalblade_Update(ob);
  EXPECT_EQ(s->exhaustOn, 1);
  EXPECT_FLOAT_EQ(s->exhaustLevel, 0.5f * 0.15f);
  const uint8_t next[8] = {1, 0, 3, 5, 2, 4, 6, 1};
  EXPECT_TRUE(std::equal(next, next + 8, s->pipeFrame));
  for (int i = 0; i < 100; ++i)
    tidalblade_Update(ob);
  EXPECT_NEAR(s->exhaustLevel, 0.5f, 0.001f);
  // Throttle closed: the level decays and drops to 0 below 0.025.
  r.controls.steer = 0.0f;
  r.controls.throttle = 0.0f;
  int frames = 0;
  while (s->exhaustOn && frames < 100)
  {
    tidalblade_Update(ob);
    ++frames;
  }
  EXPECT_EQ(s->exhaustLevel, 0.0f);
  EXPECT_GT(frames, 10);
}

TEST(DerIzuriv, OpensOver31FramesAndFoldsOver33)
{
  StartWorld();
  RacerRecord& r = racer_Table[0];
  Load(5, BOAT_LOD_PLAYER, 4, &r);
  ASSERT_EQ(r.loadStatus, 3);
  CutthroatState* s = Izuriv(r);
  WorldOb* ob = r.worldOb.get();
  r.pickupSeconds = 5.0f;
  r.controls.buttons = 2;
  int frame = 0, pilotFrame = -1, activated = -1;
  while (activated < 0 && frame < 100)
  {
    cutthroat_Update(ob);
    ++frame;
    if (pilotFrame < 0 && s->pilotOn)
      pilotFrame = frame;
    if (r.physBoat.boosterState == 2)
      activated = frame;
    // The timer running out while opening changes nothing.
    if (frame == 5)
      r.pickupSeconds = 0.0f;
    if (activated < 0)
    {
      EXPECT_EQ(s->fireOn, 0);
    }
  }
  EXPECT_EQ(activated, 31);
  EXPECT_EQ(pilotFrame, 21); // armed when the irises are fully open
  EXPECT_EQ(s->boosterState, 3);
  EXPECT_EQ(r.pickupFlags & 1u, 1u);
  EXPECT_EQ(s->irisAngle, 9648);
  EXPECT_EQ(s->topFinAngle, 9467);
  EXPECT_EQ(s->engineSlide, 0.0f);
  EXPECT_EQ(s->engineScale, 1.0f);
  EXPECT_EQ(s->fireOn, 1); // the held button counts from state 3
  // Folding (the seconds ran out): one frame to enter state 4, 11 in it, 21 in state 5.
  frame = 0;
  int physThree = -1, inFour = 0, inFive = 0;
  r.pickupSeconds = 0.0f;
  cutthroat_Update(ob);
  EXPECT_EQ(s->boosterState, 4);
  EXPECT_EQ(r.physBoat.boosterState, 2);
  r.pickupSeconds = 5.0f; // a new pickup does not stop the folding
  while (s->boosterState != 0 && frame < 100)
  {
    const int was = s->boosterState;
    cutthroat_Update(ob);
    ++frame;
    inFour += was == 4;
    inFive += was == 5;
    if (physThree < 0 && r.physBoat.boosterState == 3)
      physThree = frame;
  }
  EXPECT_EQ(inFour, 11);
  EXPECT_EQ(inFive, 21);
  EXPECT_EQ(physThree, 11);
  EXPECT_EQ(r.physBoat.boosterState, 0);
  EXPECT_EQ(s->irisAngle, 0);
  EXPECT_EQ(s->topFinAngle, 0);
  EXPECT_FLOAT_EQ(s->engineSlide, 1.85f);
  EXPECT_FLOAT_EQ(s->engineScale, 0.67f);
}

TEST(DerIzuriv, SteeringFinsForThePlayerKindOnlyAndThePulse)
{
  for (const int kind : {BOAT_LOD_PLAYER, BOAT_LOD_HIGH})
  {
    SCOPED_TRACE(kind);
    StartWorld();
    RacerRecord& r = racer_Table[0];
    Load(5, kind, 0, &r);
    CutthroatState* s = Izuriv(r);
    WorldOb* ob = r.worldOb.get();
    r.controls.steer = 1.0f;
    r.controls.throttle = 0.0f;
    for (int i = 0; i < 80; ++i)
      cutthroat_Update(ob);
    if (kind == BOAT_LOD_PLAYER)
    {
      EXPECT_NEAR(s->finRight, 10922, 8);
      EXPECT_EQ(s->finLeft, 0);
      r.controls.steer = -0.5f;
      r.controls.throttle = 0.0f;
      for (int i = 0; i < 80; ++i)
        cutthroat_Update(ob);
      EXPECT_NEAR(s->finLeft, 5461, 8);
      EXPECT_NEAR(s->finRight, 0, 8);
    }
    else
    {
      EXPECT_EQ(s->finRight, 0);
      EXPECT_EQ(s->finLeft, 0);
    }
  }
  // The pulse: 0.65 +- 0.35 with a period of 64 frames.
  StartWorld();
  RacerRecord& r = racer_Table[0];
  Load(5, BOAT_LOD_HIGH, 0, &r);
  CutthroatState* s = Izuriv(r);
  EXPECT_FLOAT_EQ(s->pulse, 0.75f);
  float lo = 2.0f, hi = -1.0f;
  std::vector<float> wave;
  for (int i = 0; i < 128; ++i)
  {
    ++gameloop_FrameCounter;
    cutthroat_Update(r.worldOb.get());
    lo = std::min(lo, s->pulse);
    hi = std::max(hi, s->pulse);
    wave.push_back(s->pulse);
  }
  EXPECT_NEAR(lo, 0.3f, 0.001f);
  EXPECT_NEAR(hi, 1.0f, 0.001f);
  for (int i = 0; i < 64; ++i)
    EXPECT_EQ(wave[i], wave[i + 64]);
}
