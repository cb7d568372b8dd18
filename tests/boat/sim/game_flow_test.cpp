// game_flow_test.cpp -- the game flow as the simulation's tests link and reset it: frame clock,
// floating-point mode, dead zones, moving averages, the synchronised random values and the pads'
// vibration.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "boat/engine/flow.h"
#include "boat/engine/obsys.h"
#include "boat/engine/padio.h"
#include "boat/engine/worldob.h"
#include "boat/game/race.h"
#include "boat/sim/racer.h"
#include "port/ps2pad.h"
#include "tests/boat/support/game_standin.h"
#include "tests/support/boat/flow_fakes.h"

namespace
{
void Start()
{
  boat_fakes::Init(1u << 20);
  boat_game::Reset();
}
} // namespace

TEST(BoatGameFlow, FrameClockStartsAtOneAndHoldsWhilePaused)
{
  Start();
  EXPECT_EQ(gameloop_FrameCounter, 1u);
  EXPECT_FLOAT_EQ(gameloop_FrameTime, 1.0f / 30.0f);
  gameloop_AdvanceFrame();
  gameloop_AdvanceFrame();
  EXPECT_EQ(gameloop_FrameCounter, 3u);
  EXPECT_EQ(gameloop_FrameCounterF, 3.0f);
  EXPECT_EQ(gameloop_OddFrame, 1u);
  gameloop_PauseFlags[1] = 1;
  gameloop_AdvanceFrame();
  EXPECT_EQ(gameloop_FrameCounter, 3u);
  gameloop_PauseFlags[1] = 0;
  gameloop_AdvanceFrame();
  EXPECT_EQ(gameloop_OddFrame, 0u);
}

TEST(BoatGameFlow, FpuModeThatDoesNotStickSaysSo)
{
  Start();
  std::vector<int> modes;
  static std::vector<int>* s_modes;
  s_modes = &modes;
  gameinit_SetFPUModeWatch([](int mode) { s_modes->push_back(mode); });
  gameinit_SetFPUMode(2);
  EXPECT_EQ(gameinit_GetFPUMode(), 2);
  testing::internal::CaptureStdout();
  gameinit_SetFPUMode(3);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("##### FPU Mode Change DID NOT STICK !!!!!\n"), std::string::npos);
  EXPECT_EQ(gameinit_GetFPUMode(), 2);
  // The watch sees the mode each call left, the refused one too; a reset takes the watch off.
  EXPECT_EQ(modes, (std::vector<int>{2, 2}));
  Start();
  gameinit_SetFPUMode(1);
  EXPECT_EQ(modes, (std::vector<int>{2, 2}));
  EXPECT_EQ(gameinit_GetFPUMode(), 1);
}

TEST(BoatGameFlow, DeadZones)
{
  struct Case
  {
    float steer, throttle, steerOut, throttleOut;
  } cases[] = {
      {0.075f, 0.175f, 0, 0},
      {-0.075f, -0.175f, 0, 0},
      {1, 1, (1 - 0.075f) * 1.081081f, (1 - 0.175f) * 1.212121f},
      {-1, -1, (-1 + 0.075f) * 1.081081f, (-1 + 0.175f) * 1.212121f},
      {0.5f, 0.2f, (0.5f - 0.075f) * 1.081081f, (0.2f - 0.175f) * 1.212121f},
  };
  for (const Case& c : cases)
  {
    Controls controls;
    controls.buttons = 2;
    controls_SetSteerThrottle(&controls, c.steer, c.throttle);
    EXPECT_EQ(controls.steerRaw, c.steer);
    EXPECT_EQ(controls.throttleRaw, c.throttle);
    EXPECT_EQ(controls.steer, c.steerOut) << c.steer;
    EXPECT_EQ(controls.throttle, c.throttleOut) << c.throttle;
    EXPECT_EQ(controls.buttons, 2u);
  }
  EXPECT_NEAR((1 - 0.075f) * 1.081081f, 1.0f, 1e-6f);
}

TEST(BoatGameFlow, MovingAverageOverItsCapacity)
{
  Start();
  static float buffer[3];
  MovingAverage avg;
  movavg_Init(&avg, buffer, 3);
  EXPECT_EQ(movavg_Add(&avg, 3), 3.0f);
  EXPECT_EQ(movavg_Add(&avg, 6), 4.5f);
  EXPECT_EQ(movavg_Add(&avg, 9), 6.0f);
  EXPECT_EQ(movavg_Add(&avg, 0), 5.0f); // 3 dropped
  EXPECT_EQ(avg.count, 3);
  movavg_Init(&avg, buffer, 3);
  movavg_AddBit(&avg, 1);
  movavg_AddBit(&avg, 0);
  EXPECT_EQ(movavg_AddBit(&avg, 7), 2.0f / 3.0f);
  EXPECT_EQ(movavg_Get(&avg), 2.0f / 3.0f);
}

TEST(BoatGameFlow, SyncRandomIsFromItsTableAndRepeats)
{
  Start();
  const float* table = race_RandomTable();
  for (int i = 0; i < 500; ++i)
    ASSERT_TRUE(table[i] >= 0.0f && table[i] < 1.0f) << i;
  // The draw follows the first-placed racer: racer 1 ahead of racer 0.
  auto* leader = static_cast<WorldOb*>(level_AllocClear(sizeof(WorldOb)));
  worldob_Init(leader);
  leader->orient.pos[0] = 120.7f;
  leader->orient.pos[2] = -33.2f;
  racer_Table[1].worldOb = leader;
  placeOrder[0] = 1;
  placeCount = 2;
  const float a = race_SyncRandom(5, 1), b = race_SyncRandom(5, 2);
  bool found = false;
  for (int i = 0; i < 500; ++i)
    found |= table[i] == a;
  EXPECT_TRUE(found);
  EXPECT_NE(a, b);
  // A second machine with the same leader, frame and table answers the same; the leader moved,
  // another entry.
  boat_game::Reset();
  EXPECT_EQ(race_SyncRandom(5, 1), a);
  EXPECT_EQ(race_SyncRandom(5, 2), b);
  leader->orient.pos[0] = 121.7f;
  EXPECT_NE(race_SyncRandom(5, 1), a);
  racer_Table[1].worldOb = nullptr;
  placeCount = 0;
}

// Pad vibration events go to the pad manager's record of the pad, at the strength of the level
// the pad helpers keep for the event; a reset stops them.
TEST(BoatGameFlow, PadEventsVibrateThePadsRecord)
{
  Start();
  padio_SetVibrationLevel(3, 5, 1); // strength 100
  padio_Vibrate(3, 1);
  EXPECT_EQ(g_padPorts[1].vibrationLevel, 100u);
  EXPECT_EQ(g_padPorts[1].vibrationTime, 0.5f);
  EXPECT_EQ(g_padPorts[0].vibrationTime, 0.0f);
  Start();
  EXPECT_EQ(g_padPorts[1].vibrationTime, 0.0f);
  EXPECT_EQ(padio_GetVibrationLevel(3, 1), 6u);
}

// The simulation's allocations treat a null block as an exhausted level heap.
TEST(BoatLevelHeap, NearlyFullHeapGivesNull)
{
  Start();
  const uint32_t free = levelheap_BytesFree();
  ASSERT_NE(level_Alloc(free - 64), nullptr);
  EXPECT_EQ(levelheap_BytesFree(), 64u);
  void* mark = level_GetMark();
  EXPECT_EQ(level_Alloc(65), nullptr);
  EXPECT_EQ(level_AllocClear(100), nullptr);
  EXPECT_EQ(level_Alloc(0xFFFFFFF0u), nullptr);
  EXPECT_EQ(level_GetMark(), mark);
  auto* last = static_cast<uint8_t*>(level_AllocClear(33));
  ASSERT_NE(last, nullptr);
  for (int i = 0; i < 64; ++i)
    EXPECT_EQ(last[i], 0);
  EXPECT_EQ(levelheap_BytesFree(), 0u);
  EXPECT_EQ(level_Alloc(1), nullptr);
  EXPECT_NE(level_Alloc(0), nullptr);
}
