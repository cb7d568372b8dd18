// lava_test.cpp -- the lava vent: stones launched from a synchronised start slot that is never
// the last, every slot reached by wrapping, none when all fly, reuse after the splash, the
// flight time held for water above the vent's reach, and the drop emitters' bursts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "boat/engine/flow.h"
#include "boat/engine/obsys.h"
#include "boat/engine/r2.h"
#include "boat/engine/worldob.h"
#include "boat/sim/lava.h"
#include "boat/sim/racer.h"
#include "tests/boat/engine/r2_fixture.h"
#include "tests/boat/support/game_standin.h"

namespace
{
class BoatLava : public testing::Test
{
protected:
  void SetUp() override
  {
    r2test::Reset(2u << 20);
    boat_game::Reset();
    std::vector<r2build::Entry> entries = {r2build::MeshEntry("GJXROCK_1H0", r2build::Mesh{})};
    r2test::WriteR2("lava.r2", entries);
    ASSERT_EQ(r2_Open("lava.r2"), 1);
    obsys_Init();
    vent_ = static_cast<WorldOb*>(level_AllocClear(sizeof(WorldOb)));
    worldob_Init(vent_);
    vent_->obClass = 6;
    vent_->obSubtype = 11;
    vent_->orient.pos[0] = 5000.0f;
    vent_->orient.pos[1] = 40.0f;
    vent_->orient.pos[2] = 20300.0f;
  }
  LavaVent* Vent() { return reinterpret_cast<LavaVent*>(vent_->racer.get()); }
  int Flying()
  {
    int n = 0;
    for (const WorldOb& s : Vent()->stones)
      n += !(s.flags & WORLDOB_FROZEN);
    return n;
  }
  WorldOb* vent_ = nullptr;
};
} // namespace

TEST_F(BoatLava, CreatedWithTwentyWaitingStones)
{
  EXPECT_EQ(lava_Create(vent_, 0), 0);
  ASSERT_NE(Vent(), nullptr);
  EXPECT_EQ(vent_->update.get(), &lava_UpdateVent);
  EXPECT_EQ(lava_Centre[1], 40.0f);
  for (const WorldOb& s : Vent()->stones)
  {
    EXPECT_EQ(s.flags & (WORLDOB_FROZEN | WORLDOB_FACE_CAMERA),
              WORLDOB_FROZEN | WORLDOB_FACE_CAMERA);
    EXPECT_EQ(s.update.get(), &lava_UpdateStone);
  }
}

TEST_F(BoatLava, WithoutTheStoneMeshTheVentStaysPlain)
{
  r2test::WriteR2("empty.r2", {r2test::Data("GBBOTHERHP0", 64)});
  ASSERT_EQ(r2_Open("empty.r2"), 1);
  obsys_Init();
  void* mark = level_GetMark();
  testing::internal::CaptureStdout();
  EXPECT_EQ(lava_Create(vent_, 0), 0);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(vent_->racer.get(), nullptr);
  EXPECT_EQ(vent_->update.get(), nullptr);
  EXPECT_EQ(level_GetMark(), mark);
}

// The start slot comes from 19 x a value below 1: over every frame of a long race the first
// stone launched is never slot 19; slot 19 flies only after a wrap from a lower start.
TEST_F(BoatLava, StartSlotIsNeverNineteen)
{
  ASSERT_EQ(lava_Create(vent_, 0), 0);
  for (uint32_t frame = 0; frame < 1500; ++frame)
  {
    // The synchronised draw's inputs move: the frame and the first-placed racer's controls.
    gameloop_FrameCounter = frame;
    gameloop_FrameCounterF = static_cast<float>(frame);
    racer_Table[0].controls.steerRaw = static_cast<float>(frame % 37) / 37.0f;
    racer_Table[0].controls.throttleRaw = static_cast<float>(frame % 53) / 53.0f;
    for (WorldOb& s : Vent()->stones)
      s.flags |= WORLDOB_FROZEN;
    ASSERT_EQ(lava_LaunchStones(vent_, Vent(), 1), 1);
    ASSERT_TRUE(Vent()->stones[19].flags & WORLDOB_FROZEN) << frame;
  }
  controls_Clear(&racer_Table[0].controls);
  // Every other slot busy: the visit wraps round to 19.
  for (int k = 0; k < LAVA_STONES; ++k)
    Vent()->stones[k].flags = k == 19 ? (Vent()->stones[k].flags | WORLDOB_FROZEN)
                                      : (Vent()->stones[k].flags & ~WORLDOB_FROZEN);
  EXPECT_EQ(lava_LaunchStones(vent_, Vent(), 1), 1);
  EXPECT_FALSE(Vent()->stones[19].flags & WORLDOB_FROZEN);
  // All twenty in the air: nothing to launch.
  EXPECT_EQ(lava_LaunchStones(vent_, Vent(), 5), 0);
}

// One stone every twelve frames; a stone that falls below the water is reused.
TEST_F(BoatLava, AStoneEveryTwelveFramesAndReusedAfterTheSplash)
{
  ASSERT_EQ(lava_Create(vent_, 0), 0);
  std::vector<int> launches;
  std::vector<WorldOb*> flown;
  for (int frame = 0; frame < 40; ++frame)
  {
    const int before = Flying();
    lava_UpdateVent(vent_);
    if (Flying() > before)
      launches.push_back(frame);
    for (WorldOb& s : Vent()->stones)
      if (!(s.flags & WORLDOB_FROZEN) && std::find(flown.begin(), flown.end(), &s) == flown.end())
        flown.push_back(&s);
  }
  EXPECT_EQ(launches, (std::vector<int>{12, 25, 38}));
  ASSERT_EQ(flown.size(), 3u);
  // The stones' arcs end in the water (flat at 0 here) and free their slots.
  for (int frame = 0; frame < 200; ++frame)
    for (WorldOb& s : Vent()->stones)
      if (!(s.flags & WORLDOB_FROZEN))
        lava_UpdateStone(&s);
  EXPECT_EQ(Flying(), 0);
  for (const WorldOb* s : flown)
  {
    EXPECT_LT(s->orient.pos[1], -10.0f);
    EXPECT_GT(s->scale, 2.75f * 0.5f - 1e-4f);
  }
}

TEST_F(BoatLava, FlightTimeShorterForHigherWaterAndHeldAtItsReach)
{
  const float v = 20.0f, y0 = 40.0f;
  EXPECT_FLOAT_EQ(lava_FlightTime(v, 0.0f, y0),
                  18.0f * (v + std::sqrt(v * v + 64.0f * y0)) / 32.0f);
  EXPECT_LT(lava_FlightTime(v, 30.0f, y0), lava_FlightTime(v, 0.0f, y0));
  EXPECT_GT(lava_FlightTime(v + 2.0f, 0.0f, y0), lava_FlightTime(v, 0.0f, y0));
  // Water more than v^2 / 64 above the vent: the root's argument is held at 0.
  const float reach = y0 + v * v / 64.0f;
  for (float h : {reach, reach + 1.0f, reach + 500.0f})
    EXPECT_FLOAT_EQ(lava_FlightTime(v, h, y0), 18.0f * v / 32.0f) << h;
}

// The two modes share one counter: 2 drops every 10th frame, 9 every 5th while the value is
// above 0.84; at most one burst a frame.
TEST_F(BoatLava, BurstsOfTwoEveryTenthFrameAndNineEveryFifth)
{
  struct Case
  {
    float q;
    std::vector<int> frames; // frames with a burst, from a fresh counter of 4
    int drops;
  };
  for (const Case& c : {Case{0.5f, {5, 15, 25, 35}, 2}, Case{0.84f, {5, 15, 25, 35}, 2},
                        Case{0.9f, {0, 5, 10, 15, 20, 25, 30, 35}, 9}})
  {
    LavaEmitterState s{4, 94};
    std::vector<int> got;
    for (int frame = 0; frame < 40; ++frame)
    {
      const int n = lava_BurstSize(&s.burstCounter, c.q);
      if (n)
      {
        got.push_back(frame);
        EXPECT_EQ(n, c.drops) << c.q;
      }
    }
    EXPECT_EQ(got, c.frames) << c.q;
  }
  // Mixed: a counter at 6 bursts nine at once when the value rises above 0.84.
  int32_t counter = 6;
  EXPECT_EQ(lava_BurstSize(&counter, 0.95f), 9);
  EXPECT_EQ(counter, 0);
}
