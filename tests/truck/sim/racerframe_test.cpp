// racerframe_test.cpp -- a racer from frame to frame: the power-up slots and a nitro tap, the
// manual gearbox's selection and its turn to automatic, laps and the start line's wrap, the
// stuck and roof tests with their pickups, the game-over coast and parking. The generated
// world's trucks on the demo loop's ring path, stood still unless a case moves them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/truck/racer_standin.h"
#include "tests/support/truck/truck_log.h"
#include "tests/support/truck/truck_track.h"
#include "tests/truck/engine/world_fixture.h"
#include "tools/mktrucktrack/track_builder.h"
#include "truck/engine/gfx.h"
#include "truck/engine/mesh3d.h"
#include "truck/engine/obsys.h"
#include "truck/engine/path.h"
#include "truck/engine/rbody.h"
#include "truck/engine/sector.h"
#include "truck/engine/shadow.h"
#include "truck/engine/tws.h"
#include "truck/engine/worldcoll.h"
#include "truck/sim/physdata.h"
#include "truck/sim/racecam.h"
#include "truck/sim/carai.h"
#include "truck/sim/racer.h"
#include "truck/sim/racer_calls.h"
#include "truck/sim/surface.h"
#include "truck/sim/truckanim.h"
#include "truck/sim/trucks.h"

namespace
{
mktrucktrack::Track s_track;

// The middle of the road at the fraction f along path sector i (0 its far edge, 1 its near).
std::array<float, 3> OnPath(int i, float f)
{
  const mktrucktrack::PathSectorDef& s = s_track.pathSectors[static_cast<size_t>(i)];
  const auto& n = s_track.pathPoints[static_cast<size_t>(s.nearPoint)];
  const auto& a = s_track.pathPoints[static_cast<size_t>(s.farPoint)];
  const float nx = n.x + 0.5f * n.width * n.dirX, nz = n.z + 0.5f * n.width * n.dirZ;
  const float ax = a.x + 0.5f * a.width * a.dirX, az = a.z + 0.5f * a.width * a.dirZ;
  return {ax + f * (nx - ax), 6.0f, az + f * (nz - az)};
}

class RacerFrame : public ::testing::Test
{
protected:
  static void SetUpTestSuite() { s_track = mktrucktrack::DemoLoop(); }
  void SetUp() override
  {
    truck_test::OpenWorld("racerframe", truck_test::Demo());
    truckanim_ModuleReset();
    carAI_ModuleReset();
    shadow_ModuleInit();
    shadow_ModuleReset();
    sector_UnloadCache();
    worldcoll_ModuleReset();
    ASSERT_NE(truck_support::LoadTrack(mktrucktrack::Build(s_track)), nullptr)
        << truck_support::TakeDebugLog();
    rbody_InitPool();
    surface_ModuleInit();
    physdata_ModuleInit();
    for (int c = 0; c < 4; ++c) // the road, the verges and the walls' surfaces grip
    {
      SurfaceType* g = surface_GetType(static_cast<uint8_t>(c));
      g->peakFriction = 1.0f, g->slipFriction = 0.8f;
    }
    physics_LoadSurfaceFlags();
    racer_ModuleInit();
    gameloop_SetTickRate(2); // 30 frames a second
    gameloop_ResetFrameTiming();
    gameloop_AdvanceFrame(1, 0);
    truck_support::Racers() = truck_support::RacerStandins{};
  }
  void TearDown() override
  {
    for (RacerRecord* r : m_racers)
      tws_Clear(&r->truck->membership);
    worldcoll_ModuleReset();
    sector_UnloadCache();
  }

  // A racer standing on path sector i at fraction f, facing along the path, in the world.
  RacerRecord* Make(uint16_t flags, int i, float f)
  {
    static RacerSetupEntry entry;
    entry = RacerSetupEntry{flags, 0, 3, static_cast<uint8_t>(m_racers.size()), {}, nullptr};
    RacerRecord* r = racer_Create(&entry);
    EXPECT_NE(r, nullptr);
    m_racers.push_back(r);
    Place(r, i, f);
    racer_InitWorldObject(r);
    truck_support::TakeCalls();
    truck_support::TakeDebugLog();
    return r;
  }
  static void Place(RacerRecord* r, int i, float f)
  {
    const auto p = OnPath(i, f);
    WorldOb* ob = r->truck.get();
    std::memcpy(ob->orient.pos, p.data(), sizeof(float) * 3);
    const auto q = OnPath(i, f + 0.1f);
    float dx = q[0] - p[0], dz = q[2] - p[2];
    const float l = std::sqrt(dx * dx + dz * dz);
    dx /= l, dz /= l;
    const float rot[9] = {dz, 0, -dx, 0, 1, 0, dx, 0, dz};
    std::memcpy(ob->orient.rot, rot, sizeof(rot));
    worldob_UpdateBounds(ob, 0);
  }
  static void Frames(RacerRecord* r, int n)
  {
    for (int k = 0; k < n; ++k)
    {
      gameloop_AdvanceFrame(1, 0);
      racer_Update(r);
      physics_UpdateWheelEffects(r->physics.get()); // the race update's wheel pass
    }
  }
  std::vector<RacerRecord*> m_racers;
};

// Filled, ready, then a tap: the burn runs through the display's seven frames, then the slot
// is spent.
TEST_F(RacerFrame, ANitroTapBurnsForTheDisplaysSevenFrames)
{
  RacerRecord* r = Make(SETUP_HUMAN, 5, 0.5f);
  EXPECT_FLOAT_EQ(racer_UsePowerupSlot(&r->nitro, 20.0f), 12.0f) << "up to the capacity";
  EXPECT_EQ(r->nitro.state, POWERUP_FILLED);
  racer_UpdateSlots(r);
  EXPECT_EQ(r->nitro.state & ~POWERUP_PLAYED, POWERUP_READY);
  r->flags |= RACER_RACING;
  int burning = 0;
  for (int f = 0; f < 30; ++f)
  {
    r->controls.events = f == 0 ? 1u : 0u;
    racer_UpdateSlots(r);
    racer_UpdateNitro(r);
    burning += r->physics->nitroActive ? 1 : 0;
  }
  EXPECT_GE(burning, 7);
  EXPECT_LE(burning, 9);
  EXPECT_TRUE(r->nitro.state & POWERUP_SPENT);
  EXPECT_LT(r->nitro.amount, 12.0f);
  EXPECT_GT(r->nitro.amount, 11.0f) << "a tap's worth used";
}

// The race's catch-up factor h stretches a driven racer's nitro: by 1.25 h + (1 - h) without
// a catch-up scale of its own, by 0.8333 h' + (1 - h') with one (h' = h x scale x the race's
// boost); a drone's burns a frame's worth whatever the race says.
TEST_F(RacerFrame, TheCatchUpFactorStretchesADrivenRacersNitro)
{
  const struct
  {
    uint16_t flags;
    float h, scale, boost, want; // the frame's drain over the frame's seconds
  } cases[] = {
      {SETUP_HUMAN, 0.0f, 0.0f, 1.0f, 1.0f},
      {SETUP_HUMAN, 0.4f, 0.0f, 1.0f, 1.1f},
      {SETUP_HUMAN, 0.4f, 0.5f, 1.0f, 1.0f - 0.2f / 6.0f},
      {SETUP_HUMAN, 0.4f, 0.5f, 2.0f, 1.0f - 0.4f / 6.0f},
      {0, 0.4f, 0.0f, 1.0f, 1.0f},
  };
  for (const auto& c : cases)
  {
    RacerRecord* r = Make(c.flags, 5, 0.5f);
    truck_support::Racers().catchUpFactor = c.h;
    truck_support::Racers().catchUpBoost = c.boost;
    r->physics->catchUp = c.scale;
    racer_UsePowerupSlot(&r->nitro, 20.0f);
    racer_UpdateSlots(r); // filled, then ready
    const float before = r->nitro.amount;
    ASSERT_EQ(racer_UseNitro(r), 1);
    EXPECT_NEAR((before - r->nitro.amount) / gameloop_Clock.frameSeconds, c.want, 1e-4f)
        << c.flags << " " << c.h << " " << c.scale << " " << c.boost;
    truck_support::Racers() = truck_support::RacerStandins{};
  }
}

TEST(RacerSlots, OnlyReadyBurningOrSpentWithContentAreUsable)
{
  const struct
  {
    uint32_t state;
    float amount;
    bool usable;
  } cases[] = {{POWERUP_EMPTY, 5, false},
               {POWERUP_FILLED, 5, false},
               {POWERUP_READY, 5, true},
               {POWERUP_IGNITING, 5, true},
               {POWERUP_BURNING, 5, true},
               {POWERUP_SPENT, 5, true},
               {POWERUP_SPENT, 0, false},
               {POWERUP_LOCKED, 5, false},
               {POWERUP_READY | POWERUP_PLAYED, 5, true}};
  for (const auto& c : cases)
  {
    PowerupSlot s{0, 0, c.state, c.amount, 12.0f};
    EXPECT_EQ(racer_SlotUsable(&s), c.usable) << std::hex << c.state;
    EXPECT_EQ(racer_DrainSlot(&s, 6.0f), c.usable);
    if (c.usable)
    {
      EXPECT_EQ((s.state & POWERUP_SPENT) != 0, c.amount <= 6.0f || c.state == POWERUP_SPENT);
    }
  }
  PowerupSlot s{0, 3, POWERUP_READY, 1.0f, 12.0f};
  EXPECT_EQ(racer_SetSlotState(&s, POWERUP_READY), POWERUP_READY);
  EXPECT_EQ(s.countdown, 3) << "the same state keeps its countdown";
  EXPECT_EQ(racer_SetSlotState(&s, POWERUP_LOCKED), POWERUP_READY);
  EXPECT_EQ(s.countdown, 0);
}

// The manual gearbox: one selection bit picks the gear, two at once or bit 0x08 keep it.
TEST(RacerGears, OneSelectionBitPicksTheGear)
{
  const struct
  {
    uint32_t buttons;
    int16_t expected;
  } cases[] = {{0x10, 1}, {0x20, 2}, {0x40, 3}, {0x30, 2}, {0x60, 2},
               {0x08, 2}, {0x00, 2}, {0x11, 1}, {0x80, 2}};
  for (const auto& c : cases)
    EXPECT_EQ(racer_SelectGear(c.buttons, 2), c.expected) << std::hex << c.buttons;
}

TEST_F(RacerFrame, TheManualGearboxShiftsFromTheLinksButtonsAndMarksTheDirection)
{
  RacerRecord* r = Make(SETUP_HUMAN | SETUP_MANUAL, 5, 0.5f);
  r->flags |= RACER_RACING;
  auto& in = truck_support::Racers().input[r->slot];
  const struct
  {
    uint32_t buttons;
    int16_t gear;
    uint32_t mark;
  } steps[] = {{0x10, 1, 0}, {0x40, 3, PT_REV}, {0x20, 2, PT_ENGINE_BRAKE}, {0x30, 2, 0}};
  for (const auto& s : steps)
  {
    in.buttons = s.buttons;
    r->physics->flags &= ~(PT_REV | PT_ENGINE_BRAKE);
    racer_HumanControl(r);
    EXPECT_EQ(r->controls.gear, s.gear) << std::hex << s.buttons;
    EXPECT_EQ(r->physics->flags & (PT_REV | PT_ENGINE_BRAKE), s.mark) << std::hex << s.buttons;
  }
  // A unit that leaves hands its racer to the car AI.
  in.gone = true;
  truck_support::TakeCalls();
  racer_HumanControl(r);
  EXPECT_EQ(r->flags & RACER_HUMAN, 0u);
  EXPECT_EQ(r->activeController.get(), reinterpret_cast<void*>(&carAI_Update));
  EXPECT_EQ(truck_support::TakeCalls(), (std::vector<std::string>{"raceflow_UnitDropped"}));
  ASSERT_EQ(carAI_numDrones, 1) << "the car AI drives it as a drone";
  EXPECT_EQ(carAI_drones[0], r);
  EXPECT_EQ(carAI_numHumans, 0);
}

// Held in first at high revs: after 300 frames of over-rev the gearbox is automatic for good.
TEST_F(RacerFrame, OverRevvingForThreeHundredFramesTurnsTheGearboxAutomatic)
{
  RacerRecord* r = Make(SETUP_HUMAN | SETUP_MANUAL, 5, 0.5f);
  r->flags |= RACER_RACING;
  r->step = r->activeController = nullptr; // the truck held as it is
  PhysTruck* t = r->physics.get();
  r->controls.gear = 1;
  r->controls.throttle = 1.0f;
  t->forwardSpeed = 0.35f * t->topSpeed;
  EXPECT_GT(racer_OverRev(r), 0.6f);
  int frames = 0;
  for (; frames < 400 && (r->flags & RACER_MANUAL); ++frames)
    Frames(r, 1);
  EXPECT_EQ(frames, 301);
  EXPECT_EQ(t->flags & PT_MANUAL, 0u);
  // Without over-rev the timer starts again.
  RacerRecord* calm = Make(SETUP_HUMAN | SETUP_MANUAL, 8, 0.5f);
  calm->flags |= RACER_RACING;
  calm->step = calm->activeController = nullptr;
  calm->controls.gear = 1;
  calm->controls.throttle = 1.0f;
  Frames(calm, 400);
  EXPECT_TRUE(calm->flags & RACER_MANUAL);
  EXPECT_EQ(calm->overRevTimer, 0u);
}

// The start-line launch: pedal 2, then 1, then 2 again, each pressed inside its window of the
// countdown and held; the rewards it keeps, given at the green light.
TEST_F(RacerFrame, TheStartLineLaunchEarnsItsRewardsInsideTheWindows)
{
  struct Press
  {
    int frame;
    uint32_t pedal;
  };
  const struct
  {
    const char* what;
    std::vector<Press> presses;
    uint8_t stage, boost, powerup;
  } cases[] = {
      {"in time", {{98, 2}, {80, 1}, {50, 2}}, 5, 1, 1},
      {"late off the line", {{90, 2}, {80, 1}, {50, 2}}, 5, 1, 0},
      {"second pedal early", {{98, 2}, {85, 1}, {50, 2}}, 5, 0, 1},
      {"second pedal late", {{98, 2}, {50, 1}, {40, 2}}, 6, 0, 0},
      {"second pedal just in time", {{98, 2}, {60, 1}, {40, 2}}, 5, 1, 0},
      {"third pedal early", {{98, 2}, {80, 1}, {55, 2}}, 5, 0, 1},
      {"let go in the first window", {{98, 2}, {96, 0}, {80, 1}, {50, 2}}, 6, 0, 0},
      {"both pedals at once", {{98, 3}}, 0, 0, 0},
      {"nothing pressed", {}, 0, 0, 0},
  };
  truck_support::Racers().countdownPhase = 2;
  for (const auto& c : cases)
  {
    RacerRecord* r = Make(SETUP_HUMAN, 5, 0.5f);
    auto& in = truck_support::Racers().input[r->slot];
    in = truck_support::RacerInput{};
    size_t next = 0;
    for (int f = 100; f >= 20; --f)
    {
      truck_support::Racers().countdownFrame = f;
      if (next < c.presses.size() && c.presses[next].frame == f)
      {
        in.buttons = c.presses[next].pedal;
        in.events = c.presses[next].pedal;
        ++next;
      }
      racer_HumanControl(r);
    }
    EXPECT_EQ(r->startState, c.stage) << c.what;
    EXPECT_EQ(r->startBoost, c.boost) << c.what;
    EXPECT_EQ(r->startPowerup, c.powerup) << c.what;
    const float nitro = r->nitro.amount;
    racer_StartRace(r);
    EXPECT_EQ(r->boostFrames, c.boost ? 60 : 0) << c.what << ": two seconds of boost";
    EXPECT_FLOAT_EQ(r->nitro.amount - nitro, c.powerup ? 6.0f : 0.0f)
        << c.what << ": the reward is a large nitro";
    EXPECT_EQ(r->startBoost + r->startPowerup, 0) << "both given once";
  }
}

// The tripwire sector follows the truck along the road; a truck carried far off the chain of
// sectors is flagged and keeps its tripwire sector.
TEST_F(RacerFrame, TheTripwireSectorFollowsTheTruckWithinSixSteps)
{
  RacerRecord* r = Make(0, 20, 0.5f);
  Sector* start = r->tripwireSector.get();
  ASSERT_NE(start, nullptr);
  for (int i = 21; i <= 23; ++i)
  {
    Place(r, i, 0.5f);
    racer_UpdatePath(r);
    racer_CheckTripwires(r);
    EXPECT_EQ(r->flags & RACER_OFF_CHAIN, 0u) << i;
    EXPECT_EQ(r->tripwireSector.get(), r->truck->membership.sector.get()) << i;
  }
  EXPECT_NE(r->tripwireSector.get(), start);
  Sector* before = r->tripwireSector.get();
  Place(r, 50, 0.5f);
  racer_UpdatePath(r);
  racer_CheckTripwires(r);
  EXPECT_EQ(r->flags & RACER_OFF_CHAIN, RACER_OFF_CHAIN);
  EXPECT_EQ(r->tripwireSector.get(), before);
  racer_CheckTripwires(nullptr);
}

// The cab view hides the local truck and its shadow; a quiet change leaves the chosen view
// and its lamps; a refused view changes nothing.
TEST_F(RacerFrame, ViewsHideTheCabsTruckAndLightTheirLamps)
{
  RacerRecord* r = Make(SETUP_HUMAN | SETUP_LOCAL, 5, 0.5f);
  truck_support::Racers().lampBits = 2; // view 1's, chosen at the reset
  racer_SelectView(0, false);
  EXPECT_EQ(racer_State.chosenView, 0);
  EXPECT_EQ(racer_State.currentView, 0);
  EXPECT_EQ(truck_support::Racers().lampBits, 1u);
  EXPECT_TRUE(r->truck->flags & WOB_HIDDEN);
  EXPECT_TRUE(r->physics->flags & 0x4000000u);
  EXPECT_EQ(r->shadow.get(), nullptr);
  racer_SelectView(2, true);
  EXPECT_EQ(racer_State.chosenView, 0);
  EXPECT_EQ(racer_State.currentView, 2);
  EXPECT_EQ(truck_support::Racers().lampBits, 1u);
  EXPECT_FALSE(r->truck->flags & WOB_HIDDEN);
  EXPECT_NE(r->shadow.get(), nullptr);
  racecam_State.truckCount = 1; // the race camera refuses views past its table
  racer_SelectView(1, false);
  EXPECT_EQ(racer_State.currentView, 2);
  racecam_State.truckCount = 4;
  // In flight the cab gives way to the chase view, gliding; back on the road the chosen view
  // returns.
  racer_SelectView(0, false);
  r->step = nullptr;
  r->physics->flags |= PT_LAUNCH;
  Frames(r, 3);
  EXPECT_EQ(racer_State.currentView, 1);
  EXPECT_EQ(racer_State.chosenView, 0);
  EXPECT_NEAR(racecam_State.rollBlend, 0.6f, 1e-6f);
  EXPECT_NEAR(racecam_State.offsetScale, 0.4f, 1e-6f);
  r->physics->flags &= ~PT_LAUNCH;
  Frames(r, 1);
  EXPECT_EQ(racer_State.currentView, 0);
  EXPECT_NEAR(racecam_State.rollBlend, 0.5f, 1e-6f);
  // The view buttons: the last of 0x400000, 0x100000, 0x200000 found wins.
  racer_State.viewButtonsEnabled = 1;
  r->controls.events = 0x400000 | 0x200000;
  racer_ViewButtons();
  EXPECT_EQ(racer_State.chosenView, 1);
  EXPECT_EQ(racer_State.viewButtonPressed, 1);
}

// The view-button process makes this unit's link record of the latched pad: its steering,
// throttle, brake and buttons, its events merged with the racer's, the racer's gear and, in
// neutral, the previous gear; the pad's events are taken, a view button among them picks the
// view once (the press is taken), and the human controller reads the record back.
TEST_F(RacerFrame, TheViewButtonsMakeThisUnitsLinkRecordOfThePad)
{
  RacerRecord* r = Make(SETUP_HUMAN | SETUP_LOCAL, 5, 0.5f);
  truck_support::RacerStandins& s = truck_support::Racers();
  const struct
  {
    int16_t gear, previous, sent;
  } cases[] = {{2, 1, 2}, {0, 3, 3}};
  for (const auto& c : cases)
  {
    s.input[r->slot] = {};
    s.pad = {};
    s.pad.steering = -0.5f, s.pad.throttle = 0.75f, s.pad.brake = 0.25f;
    s.pad.buttons = 3, s.pad.events = 0x100000;
    r->controls.events = 0x2;
    r->controls.gear = c.gear, r->controls.previousGear = c.previous;
    racer_State.viewButtonsEnabled = 1;
    racer_State.chosenView = 1;
    racer_ViewButtons();
    const truck_support::RacerInput& in = s.input[r->slot];
    EXPECT_EQ(in.steering, -0.5f);
    EXPECT_EQ(in.throttle, 0.75f);
    EXPECT_EQ(in.brake, 0.25f);
    EXPECT_EQ(in.buttons, 3u);
    EXPECT_EQ(in.events, 0x2u) << "the view press taken";
    EXPECT_EQ(in.gear, c.gear);
    EXPECT_EQ(in.previousGear, c.sent) << c.gear;
    EXPECT_EQ(s.pad.events, 0u) << "the latch took the pad's presses";
    EXPECT_EQ(racer_State.chosenView, 0) << "0x100000 picks the cab";
  }
  racer_HumanControl(r);
  EXPECT_EQ(r->controls.steering, -0.5f);
  EXPECT_EQ(r->controls.throttle, 0.75f);
  EXPECT_EQ(r->controls.buttons, 3u);
  // The press read back selects nothing the next frame: another view chosen since stays.
  racer_SelectView(2, false);
  racer_ViewButtons();
  EXPECT_EQ(racer_State.chosenView, 2);
  EXPECT_EQ(racer_State.viewButtonPressed, 0);
}

// The button-sequence matcher: all of 0x1700003 held for 8 frames or more, then all released
// for 8 in a row; the frame it completes on, or none.
TEST_F(RacerFrame, TheButtonSequenceCompletesOnItsLastReleasedFrame)
{
  RacerRecord* r = Make(SETUP_HUMAN | SETUP_LOCAL, 5, 0.5f);
  constexpr uint32_t ALL = 0x1700003;
  const struct
  {
    const char* what;
    std::vector<std::pair<uint32_t, int>> runs; // buttons, frames
    int completes;                              // frame, 0 none
  } cases[] = {
      {"held 8, released 8", {{ALL, 8}, {0, 8}}, 16},
      {"held 7", {{ALL, 7}, {0, 9}}, 0},
      {"held 12, released 8", {{ALL, 12}, {0, 8}}, 20},
      {"released 7 only", {{ALL, 8}, {0, 7}, {ALL, 1}}, 0},
      {"pressed again while released", {{ALL, 8}, {0, 3}, {ALL, 2}, {0, 8}}, 21},
      {"one button short", {{ALL & ~0x2u, 8}, {0, 8}}, 0},
      {"other buttons", {{ALL | 0xf0u, 8}, {0xf0u, 8}}, 16},
  };
  for (const auto& c : cases)
  {
    r->sequenceStep = nullptr;
    int frame = 0, completed = 0;
    for (const auto& [buttons, frames] : c.runs)
      for (int k = 0; k < frames; ++k)
      {
        r->controls.buttons = buttons;
        ++frame;
        if (racer_MatchButtonSequence(r) && completed == 0)
          completed = frame;
      }
    EXPECT_EQ(completed, c.completes) << c.what;
  }
}

// Four trucks race three laps of the demo loop, each steered by its link record toward the
// road's middle 250 ft ahead at its own throttle; the race flow's part (the lap at the line, the
// places) is the test's. They finish in the order of their throttles, and a second race from a
// fresh world steps them alike.
struct RaceResult
{
  std::vector<int> finished;
  int frames = 0, pickups = 0;
  uint32_t hash = 2166136261u;
  std::vector<float> overshoot; // race distance past 3 laps less the lap distance
};

class RacerRace : public RacerFrame
{
protected:
  RaceResult Race()
  {
    RaceResult out;
    const float throttles[4] = {1.0f, 0.9f, 0.8f, 0.7f};
    std::vector<RacerRecord*> racers;
    for (int k = 0; k < 4; ++k)
    {
      RacerRecord* r = Make(SETUP_HUMAN, 1, 0.2f + 0.15f * static_cast<float>(k));
      racer_StepLap(r, 1); // counted at the line behind them
      racer_StartRace(r);
      racers.push_back(r);
    }
    const float l = path_GetLength(0);
    for (; out.frames < 40000 && out.finished.size() < 4; ++out.frames)
    {
      gameloop_AdvanceFrame(1, 0);
      for (int k = 0; k < 4; ++k)
      {
        RacerRecord* r = racers[static_cast<size_t>(k)];
        if (r->lap > 3)
          continue;
        auto& in = truck_support::Racers().input[r->slot];
        in.throttle = throttles[k];
        in.steering = 0.0f;
        if (PathSector* s = r->pathSector.get())
        {
          float p[2];
          path_GetPointAhead(p, &s, r->pathFraction, 250.0f, 0.5f);
          const float* pos = r->truck->orient.pos;
          float dx = p[0] - pos[0], dz = p[1] - pos[2];
          const float d = std::sqrt(dx * dx + dz * dz);
          if (d > 0.0f)
            dx /= d, dz /= d;
          const float* h = r->physics->heading;
          in.steering = std::clamp(-4.0f * (h[0] * dz - h[1] * dx), -1.0f, 1.0f);
        }
        const uint32_t before = r->pickupFrames;
        racer_Update(r);
        physics_UpdateWheelEffects(r->physics.get());
        racer_CheckTripwires(r);
        out.pickups += before == 0 && r->pickupFrames != 0;
        uint32_t bits[3];
        std::memcpy(bits, r->truck->orient.pos, sizeof(bits));
        for (uint32_t b : bits)
          out.hash = (out.hash ^ b) * 16777619u;
        if (r->prevLapDistance > 0.75f * l && r->lapDistance < 0.25f * l && racer_StepLap(r, 1) > 3)
          out.finished.push_back(k);
      }
    }
    for (RacerRecord* r : racers)
      out.overshoot.push_back(r->raceDistance - 3.0f * l - r->lapDistance);
    return out;
  }
};

TEST_F(RacerRace, FourScriptedTrucksRaceThreeLaps)
{
  const RaceResult first = Race();
  EXPECT_EQ(first.finished, (std::vector<int>{0, 1, 2, 3})) << first.frames << " frames";
  EXPECT_EQ(first.pickups, 0) << "no truck lost the road";
  for (float o : first.overshoot)
    EXPECT_NEAR(o, 0.0f, 1.0f) << "three track lengths raced";
  TearDown();
  m_racers.clear();
  SetUp();
  const RaceResult second = Race();
  EXPECT_EQ(second.frames, first.frames);
  EXPECT_EQ(second.hash, first.hash) << "the second race stepped the trucks differently";
}

TEST(RacerLaps, ForwardAddsALapBackwardNeverGoesBelowMinusOne)
{
  RacerRecord r{};
  r.lap = 0;
  EXPECT_EQ(racer_StepLap(&r, 1), 1);
  EXPECT_EQ(racer_StepLap(&r, 0), 0);
  EXPECT_EQ(racer_StepLap(&r, 0), -1);
  EXPECT_EQ(racer_StepLap(&r, 0), -1);
}

// Over the line forwards the race distance runs on while the lap distance starts again: a
// full track length between them at once; back over it, one taken away. The race flow counts
// the lap at the line before the update.
TEST_F(RacerFrame, TheStartLineAddsALengthForwardsAndTakesOneBackwards)
{
  const float l = path_GetLength(0);
  ASSERT_GT(l, 1000.0f);
  RacerRecord* r = Make(0, 0, 0.5f);
  racer_StepLap(r, 1);
  // Round the ring a sector at a time.
  for (int i = 1; i < 60; ++i)
  {
    if (i == 10 || i == 11)
      continue; // the fork's lanes
    Place(r, i, 0.5f);
    racer_UpdatePath(r);
    ASSERT_EQ(r->flags & RACER_ON_PATH, RACER_ON_PATH) << i;
    EXPECT_NEAR(r->raceDistance, r->lapDistance, 1e-3f * l) << i;
  }
  const float before = r->raceDistance;
  EXPECT_GT(before, 0.95f * l);
  Place(r, 0, 0.3f);
  racer_StepLap(r, 1);
  racer_UpdatePath(r);
  EXPECT_LT(r->lapDistance, 0.02f * l);
  EXPECT_NEAR(r->raceDistance - r->lapDistance, l, 1e-3f * l) << "a full length added";
  EXPECT_NEAR(r->raceDistance, before, 0.03f * l) << "the race distance runs on";
  // And back over it.
  Place(r, 59, 0.5f);
  racer_StepLap(r, 0);
  racer_UpdatePath(r);
  EXPECT_NEAR(r->raceDistance, r->lapDistance, 1e-3f * l) << "a length taken away";
  EXPECT_NEAR(r->raceDistance, before, 1.0f);
}

// Against a wall at full throttle for 60 frames the truck is lifted 800 ahead; at rest
// without throttle it is left alone.
TEST_F(RacerFrame, AStuckTruckAtFullThrottleIsLiftedEightHundredAhead)
{
  RacerRecord* held = Make(0, 20, 0.5f);
  RacerRecord* resting = Make(0, 30, 0.5f);
  for (RacerRecord* r : {held, resting})
  {
    r->flags |= RACER_RACING;
    r->step = r->activeController = nullptr;
    r->controls.gear = 1;
  }
  held->controls.throttle = 1.0f;
  for (int f = 0; f < 59; ++f)
  {
    Frames(held, 1);
    Frames(resting, 1);
  }
  EXPECT_EQ(held->pickupFrames, 0u) << "not before the 60th frame";
  Frames(held, 1);
  EXPECT_EQ(held->pickupFrames, 1u);
  EXPECT_TRUE(held->flags & RACER_PICKUP);
  Frames(resting, 120);
  EXPECT_EQ(resting->pickupFrames, 0u);
  EXPECT_GE(resting->stuckCountdown, 58) << "the test starts again each time it fails";
  // The destination: 800 ft on along the path (the drop point 150 short of it).
  const PhysTruck* t = held->physics.get();
  const PathSector* to = held->pickupPathSector.get();
  ASSERT_NE(to, nullptr);
  // The drop point lies 150 short of the destination.
  const float* drop = t->pickupTarget;
  const float dest[2] = {drop[0] + 150.0f * t->launchDir[0], drop[2] + 150.0f * t->launchDir[2]};
  const float f = pathsector_GetFraction(to, dest[0], dest[1]);
  const float l = path_GetLength(0);
  const float d1 = l - (f * to->nearEdge->distance + (1.0f - f) * to->farEdge->distance);
  float ahead = d1 - held->lapDistance;
  if (ahead < 0.0f)
    ahead += l;
  EXPECT_NEAR(ahead, 800.0f, 20.0f);
}

// More than 50 ft under its path sector's surface a truck is lost, under the road or beside
// it: refused for ten frames, then lifted 800 ahead. 33 ft under it is not.
TEST_F(RacerFrame, ATruckFarUnderTheRoadIsRefusedAndLiftedBackOntoIt)
{
  const struct
  {
    float side, y;
    bool lifted;
  } cases[] = {{0.0f, -100.0f, true},
               {0.0f, -30.0f, false},
               {300.0f, -100.0f, true},
               {300.0f, -30.0f, false}};
  for (const auto& c : cases)
  {
    RacerRecord* r = Make(0, 20, 0.5f);
    ASSERT_TRUE(r->flags & RACER_ON_PATH);
    float* p = r->truck->orient.pos;
    const float* side = r->truck->orient.rot; // its first row
    p[0] += c.side * side[0], p[2] += c.side * side[2], p[1] = c.y;
    for (int f = 0; f < 9; ++f)
      racer_UpdatePath(r);
    EXPECT_EQ(r->pickupFrames, 0u) << c.side << " " << c.y;
    EXPECT_EQ((r->flags & RACER_ON_PATH) != 0, !c.lifted) << c.side << " " << c.y;
    for (int f = 0; f < 11; ++f)
      racer_UpdatePath(r);
    EXPECT_EQ(r->pickupFrames != 0, c.lifted) << c.side << " " << c.y;
  }
}

// On its roof for more than four seconds the truck is lifted 600 ahead; the lift then carries
// it to the drop point and sets it down on the road, its step given back.
TEST_F(RacerFrame, ATruckOnItsRoofIsLiftedSixHundredAheadAndSetDown)
{
  RacerRecord* r = Make(0, 20, 0.5f);
  racer_StartRace(r); // released: the lift moves it
  r->step = nullptr;
  PhysTruck* t = r->physics.get();
  t->flags |= PT_UPSIDE_DOWN;
  Frames(r, 120);
  EXPECT_EQ(r->pickupFrames, 0u) << "four seconds are not enough";
  Frames(r, 1);
  ASSERT_EQ(r->pickupFrames, 1u);
  EXPECT_EQ(r->step.get(), reinterpret_cast<void*>(&racer_PickupStep));
  EXPECT_EQ(t->flags & PT_UPSIDE_DOWN, PT_UPSIDE_DOWN) << "the lift does not clear it";
  t->flags &= ~PT_UPSIDE_DOWN;
  const PathSector* to = r->pickupPathSector.get();
  ASSERT_NE(to, nullptr);
  int frames = 0;
  for (; frames < 600 && r->pickupFrames != 0; ++frames)
    Frames(r, 1);
  EXPECT_EQ(r->pickupFrames, 0u) << "set down within 20 s";
  EXPECT_EQ(r->step.get(), reinterpret_cast<void*>(&racer_PhysicsStep));
  EXPECT_EQ(t->flags & 0x10000000u, 0u);
  EXPECT_EQ(t->body.Flags & RB_NO_ROTATION, 0u);
  const float* p = r->truck->orient.pos;
  EXPECT_TRUE(pathsector_ContainsPoint(to, p[0], p[2]) || r->pathSector.get() == to)
      << p[0] << " " << p[2];
  EXPECT_GT(r->truck->orient.rot[4], 0.99f) << "upright";
}

// A parked racer (a drone whose wreck took its place) stays out: on its roof it is never lifted
// back into the race.
TEST_F(RacerFrame, AParkedRacerOnItsRoofIsNotLifted)
{
  RacerRecord* r = Make(0, 20, 0.5f);
  racer_StartRace(r);
  racer_Park(r);
  ASSERT_TRUE(r->flags & RACER_PARKED);
  r->physics->flags |= PT_UPSIDE_DOWN;
  Frames(r, 200);
  EXPECT_EQ(r->pickupFrames, 0u);
  EXPECT_EQ(r->step.get(), nullptr) << "no step given back";
  racer_StartPickup(r, 800.0f);
  EXPECT_EQ(r->pickupFrames, 0u);
}

TEST_F(RacerFrame, GameOverCoastsAndLocksTheNitro)
{
  RacerRecord* r = Make(SETUP_HUMAN, 5, 0.5f);
  r->flags |= RACER_RACING;
  r->nitro.state = POWERUP_READY;
  r->physics->across = 0.3f;
  racer_SetGameOver(r);
  EXPECT_TRUE(r->flags & RACER_GAME_OVER);
  EXPECT_TRUE(r->physics->flags & PT_GAME_OVER);
  EXPECT_EQ(r->coastSteerSign, 1);
  EXPECT_EQ(r->nitro.state, POWERUP_LOCKED);
  ASSERT_NE(r->activeController.get(), nullptr);
  r->physics->heading[0] = 0, r->physics->heading[1] = 1;
  r->physics->velocityDir[0] = 0, r->physics->velocityDir[1] = 1;
  reinterpret_cast<RacerCallback>(r->activeController.get())(r);
  EXPECT_EQ(r->controls.brake, 1.0f);
  EXPECT_EQ(r->controls.throttle, 0.0f);
  EXPECT_EQ(r->controls.steering, 1.0f);
  // A burning slot is spent instead.
  RacerRecord* b = Make(SETUP_HUMAN, 8, 0.5f);
  b->nitro.state = POWERUP_BURNING;
  racer_SetGameOver(b);
  EXPECT_EQ(b->nitro.state, POWERUP_BURNING | POWERUP_SPENT);
}

TEST_F(RacerFrame, ParkingTakesADroneOutButNeverTheLocalPlayer)
{
  RacerRecord* drone = Make(0, 5, 0.5f);
  RacerRecord* local = Make(SETUP_HUMAN | SETUP_LOCAL, 8, 0.5f);
  racer_Park(drone);
  racer_Park(local);
  EXPECT_TRUE(drone->flags & RACER_PARKED);
  EXPECT_TRUE(drone->truck->flags & WOB_INACTIVE);
  EXPECT_EQ(drone->step.get(), nullptr);
  EXPECT_EQ(carAI_numDrones, 0) << "the car AI no longer counts it";
  EXPECT_EQ(carAI_numHumans, 1);
  EXPECT_EQ(drone->shadow.get(), nullptr);
  EXPECT_FALSE(drone->truck->flags & WOB_HAS_SHADOW) << "its shadow freed";
  EXPECT_FALSE(local->flags & RACER_PARKED);
  EXPECT_NE(local->step.get(), nullptr);
  racer_Update(nullptr); // a failed creation's entry
}
} // namespace
