// storm_test.cpp -- the storm's rumble after a flash, its lights and switch, lightning arcs,
// lanterns and light-synchronised glows following their colour slots.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "boat/engine/collpart.h"
#include "boat/engine/flow.h"
#include "boat/engine/light.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/obsys.h"
#include "boat/engine/worldob.h"
#include "boat/sim/dispgroup.h"
#include "boat/sim/storm.h"
#include "tests/boat/support/game_standin.h"
#include "tests/support/boat/flow_fakes.h"

namespace
{
class BoatStorm : public testing::Test
{
protected:
  void SetUp() override
  {
    boat_fakes::Init(1u << 20);
    boat_game::Reset();
    light_Init();
    collpart_Reset();
    mesh3d_ResetLightRange();
    race_State.track = 1;
    storm_Reset();
  }
  static WorldOb* NewOb(uint16_t cls, uint16_t sub)
  {
    auto* ob = static_cast<WorldOb*>(level_AllocClear(sizeof(WorldOb)));
    worldob_Init(ob);
    ob->obClass = cls;
    ob->obSubtype = sub;
    ob->scale = 1.0f;
    return ob;
  }
  static void SetRed(int slot, float v) { light_ColorSlots[slot][2] = v; }
  static int Sparks()
  {
    int n = 0;
    for (const CollSource& s : collpart_Pools[4].sources)
      n += (s.flags & COLLSOURCE_ACTIVE) != 0;
    return n;
  }
  static int Rumbles()
  {
    int n = 0;
    for (const std::string& l : boat_game::Log())
      n += l == "audio_Call 43 255 127 17 112";
    return n;
  }
};
} // namespace

// Flashes on slot 14 by frame; the rumble comes 11 frames after an accepted flash, and a flash
// while one is pending or within 31 frames of the last rumble is ignored.
TEST_F(BoatStorm, RumbleElevenFramesAfterAFlashNeverWithin31OfTheLast)
{
  storm_OnTripwire(nullptr, 0, 1);
  const std::vector<int> flashes = {10, 40, 45, 60, 83, 200, 205};
  const std::vector<int> want = {51, 94, 211};
  std::vector<int> got;
  for (int frame = 0; frame < 260; ++frame)
  {
    bool flash = false;
    for (int f : flashes)
      flash |= f == frame;
    SetRed(14, flash ? 1.0f : 0.0f);
    const int before = Rumbles();
    storm_Update();
    if (Rumbles() != before)
      got.push_back(frame);
  }
  EXPECT_EQ(got, want);
}

TEST_F(BoatStorm, SwitchLightsAndTheStormOff)
{
  struct Case
  {
    int argument, forward, active;
  };
  for (const Case& c : {Case{0, 1, 1}, Case{0, 0, 0}, Case{1, 1, 0}, Case{1, 0, 1}})
  {
    storm_OnTripwire(nullptr, c.argument, c.forward);
    EXPECT_EQ(storm_State.active, c.active) << c.argument << c.forward;
    for (const Light& l : storm_State.lights)
      EXPECT_EQ((l.flags & LIGHT_ENABLED) != 0, c.active != 0);
  }
  // Off: flashes start no rumble and the lights stay out of the frame's lights.
  storm_OnTripwire(nullptr, 0, 0);
  mesh3d_ResetLightRange();
  for (int frame = 0; frame < 100; ++frame)
  {
    SetRed(14, 1.0f);
    storm_Update();
  }
  EXPECT_EQ(Rumbles(), 0);
  EXPECT_EQ(mesh3d_GetLightRange() & 0xFFFF, 0u);
  storm_OnTripwire(nullptr, 0, 1);
  storm_Update();
  EXPECT_EQ(mesh3d_GetLightRange() & 0xFFFF, 3u);
}

TEST_F(BoatStorm, ResetSetsUpTheTracksLightsAndEmptiesTheSparkles)
{
  sparkle_AddToList(NewOb(5, 53));
  storm_OnTripwire(nullptr, 0, 1);
  race_State.track = 5;
  storm_Reset();
  EXPECT_EQ(worldfx_State.sparkleCount, 0);
  EXPECT_EQ(worldfx_State.sparkles[0], nullptr);
  EXPECT_EQ(storm_State.active, 0);
  const float nile[3][3] = {{-1, -1, -1}, {1, -1, 1}, {1, -0.25f, -1}};
  for (int i = 0; i < 3; ++i)
  {
    const Light& l = storm_State.lights[i];
    EXPECT_EQ(l.flags & LIGHT_ENABLED, 0);
    EXPECT_EQ(l.type, LIGHT_HIGHLIGHT);
    EXPECT_EQ(l.colorMode, 19 + i);
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(l.direction[k], nile[i][k]);
  }
  race_State.track = 2;
  storm_Reset();
  EXPECT_EQ(storm_State.lights[1].direction[0], -1.0f);
  EXPECT_EQ(storm_State.lights[1].direction[1], 1.0f);
}

// Light-synchronised lanterns and glows: dark at 0.3 or below, lit above, sparks above 0.6.
TEST_F(BoatStorm, LanternsAndGlowsFollowTheirSlot)
{
  WorldOb* lantern = NewOb(5, 66); // slot 24
  WorldOb* glow = NewOb(6, 21);    // slot 24
  ASSERT_EQ(lantern_Create(lantern, 3), 0);
  ASSERT_EQ(syncglow_Create(glow, 0), 0);
  auto* l = reinterpret_cast<LanternRecord*>(lantern->racer.get());
  EXPECT_EQ(l->mode, 1);
  EXPECT_EQ(l->slot, 24);
  EXPECT_FLOAT_EQ(l->amplitude, 7281.667f);
  EXPECT_EQ(l->phase, 39);
  EXPECT_TRUE(glow->flags & WORLDOB_HIDDEN);
  struct Case
  {
    float red;
    float brightness;
    bool spark;
  };
  for (const Case& c : {Case{0.0f, 0.0f, false}, Case{0.3f, 0.0f, false}, Case{0.31f, 0.31f, false},
                        Case{0.6f, 0.6f, false}, Case{0.61f, 0.61f, true}, Case{1.0f, 1.0f, true}})
  {
    collpart_Reset();
    SetRed(24, c.red);
    lantern_Update(lantern);
    EXPECT_FLOAT_EQ(l->brightness, c.brightness) << c.red;
    EXPECT_EQ(Sparks(), c.spark ? 1 : 0) << c.red;
    syncglow_Update(glow);
    EXPECT_EQ((glow->flags & WORLDOB_HIDDEN) == 0, c.brightness > 0.0f) << c.red;
    EXPECT_EQ(Sparks(), c.spark ? 2 : 0) << c.red;
  }
  // The glow hangs 6.5 below the lantern; at frame 25 this lantern's swing is at its middle.
  gameloop_FrameCounter = 25;
  lantern->orient.pos[1] = 20.0f;
  lantern_Update(lantern);
  EXPECT_FLOAT_EQ(l->glowPos[1], 13.5f);
  // Flickering lanterns (60-62) keep 0.65..1 whatever the slots do.
  WorldOb* flicker = NewOb(5, 62);
  lantern_Create(flicker, 0);
  auto* f = reinterpret_cast<LanternRecord*>(flicker->racer.get());
  EXPECT_EQ(f->mode, 0);
  EXPECT_FLOAT_EQ(f->amplitude, 1820.417f);
  for (int i = 0; i < 50; ++i)
  {
    lantern_Update(flicker);
    EXPECT_GE(f->brightness, 0.65f);
    EXPECT_LE(f->brightness, 1.0f);
  }
  EXPECT_EQ(syncglow_Create(NewOb(6, 24), 0), 2);
}

// A flash that outlasts the ten steps restarts the bolt after the arc has hidden.
TEST_F(BoatStorm, ArcRunsItsTenStepsOncePerFlash)
{
  WorldOb* arc = NewOb(5, 43); // slot 21
  ASSERT_EQ(arc_Create(arc, 0), 0);
  auto* a = reinterpret_cast<ArcRecord*>(arc->racer.get());
  EXPECT_EQ(a->slot, 21);
  EXPECT_TRUE(arc->flags & WORLDOB_HIDDEN);
  SetRed(21, 0.0f);
  arc_Update(arc);
  EXPECT_TRUE(arc->flags & WORLDOB_HIDDEN);
  SetRed(21, 0.8f);
  arc_Update(arc); // the flash shows the arc
  EXPECT_FALSE(arc->flags & WORLDOB_HIDDEN);
  EXPECT_EQ(a->baseFlash, 1);
  EXPECT_FLOAT_EQ(a->brightness, 0.8f);
  // Pieces visible after each step: segment 0 both, 1 both, 2 both; then they go.
  const int want[10][6] = {{1, 1, 0, 0, 0, 0}, {1, 1, 1, 1, 0, 0}, {1, 1, 1, 1, 1, 1},
                           {1, 1, 1, 1, 1, 1}, {0, 0, 1, 1, 1, 1}, {0, 0, 1, 0, 1, 1},
                           {0, 0, 0, 0, 1, 1}, {0, 0, 0, 0, 1, 0}, {0, 0, 0, 0, 0, 0},
                           {0, 0, 0, 0, 0, 0}};
  for (int step = 0; step < 10; ++step)
  {
    arc_Update(arc);
    EXPECT_EQ(a->step, step + 1);
    for (int s = 0; s < 3; ++s)
      for (int p = 0; p < 2; ++p)
        EXPECT_EQ(a->segments[s].visible[p], want[step][2 * s + p]) << step << s << p;
    EXPECT_EQ(a->baseFlash, step < 3 ? 1 : 0) << step;
    EXPECT_EQ((arc->flags & WORLDOB_HIDDEN) != 0, step == 9) << step;
  }
  EXPECT_EQ(a->segments[2].selector, -1);
  for (int s = 0; s < 3; ++s)
    for (int i = 0; i < 4; ++i)
      EXPECT_LE(std::abs(a->segments[s].angles[i]), 7280);
  arc_Update(arc); // still flashing: a new bolt
  EXPECT_FALSE(arc->flags & WORLDOB_HIDDEN);
  EXPECT_EQ(a->step, 0);
}
