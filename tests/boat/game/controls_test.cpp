// Controls: dead zones, the three button maps, the view latch, pad words and latched edges.
#include <gtest/gtest.h>

#include <cstring>

#include "boat/engine/flow.h"
#include "boat/engine/padio.h"
#include "boat/game/controls.h"
#include "tests/support/boat/standins_screens.h"
#include "car/portglue/padq.h"
#include "port/ps2Helper.h"
#include "port/ps2pad.h"

// The linear-load mode the argument parser sets and the file reader's short-replay report belong
// to the stream layer, not linked here.
void llSetMode(int) {}
void llEndShortReplay(int32_t, int32_t) {}

// The credits module's start-button handler: counts its calls.
int g_startButtonCalls = 0;
int credits_OnStartButton()
{
  g_startButtonCalls++;
  return 0;
}

namespace
{
TEST(Controls, DeadZones)
{
  struct Case
  {
    float in, steer, throttle;
  };
  const Case cases[] = {{0.075f, 0.0f, 0.0f},
                        {-0.075f, 0.0f, 0.0f},
                        {1.0f, 1.0f, 1.0f},
                        {-1.0f, -1.0f, -1.0f},
                        {-0.5f, -0.4594595f, -0.3939394f},
                        {0.175f, 0.1081081f, 0.0f}};
  for (const Case& c : cases)
  {
    Controls r{};
    controls_SetSteerThrottle(&r, c.in, c.in);
    EXPECT_NEAR(r.steer, c.steer, 1e-6f) << c.in;
    EXPECT_NEAR(r.throttle, c.throttle, 1e-6f) << c.in;
    EXPECT_EQ(r.steerRaw, c.in);
    EXPECT_EQ(r.throttleRaw, c.in);
  }
}

TEST(Controls, ThreeMapsByConfiguration)
{
  controls_Init();
  controls_CurrentPlayer = 0;
  struct Case
  {
    uint32_t word;
    uint32_t menu, race0, other;
  };
  const Case cases[] = {{PADWORD_START, 0x1, 0x1, 0x1},
                        {PADWORD_CROSS, 0x2, 0x2, 0x1000},
                        {PADWORD_TRIANGLE, 0x800, 0, 0},
                        {PADWORD_SELECT, 0x4, 0x4, 0x4},
                        {0x20 | 0x40 | 0x80 | 0x100, 0x1e0, 0x1e0, 0x1e0},
                        {PADWORD_SQUARE, 0, 0, 0},
                        {PADWORD_CIRCLE, 0, 0x800, 0x2800},
                        {PADWORD_R1, 0, 0x1000, 0x2},
                        {PADWORD_L1, 0, 0x2000, 0}};
  const int configs[] = {10, 0, 3};
  for (int k = 0; k < 3; ++k)
  {
    padio_Reset();
    padio_SetPadConfig(0, configs[k]);
    padio_UseRaceConfig();
    if (configs[k] == 10)
      padio_UseMenuConfig();
    ASSERT_EQ(padio_GetActiveConfig(0), configs[k]);
    for (const Case& c : cases)
    {
      const uint32_t want[] = {c.menu, c.race0, c.other};
      EXPECT_EQ(controls_MapButtons(c.word, 0), want[k]) << configs[k] << " " << c.word;
    }
  }
}

TEST(Controls, ViewLatchGivesOneEdgePerPress)
{
  controls_Init();
  controls_CurrentPlayer = 1;
  padio_Reset();
  padio_SetPadConfig(1, 0);
  padio_UseRaceConfig();
  ASSERT_EQ(padio_GetActiveConfig(1), 0);
  // Held for three frames: one edge; released: the view steps; three presses wrap to 0.
  EXPECT_EQ(controls_MapButtons(PADWORD_TRIANGLE, 1) & CONTROLS_VIEW, CONTROLS_VIEW);
  EXPECT_EQ(controls_MapButtons(PADWORD_TRIANGLE, 1) & CONTROLS_VIEW, 0u);
  EXPECT_EQ(controls_MapButtons(PADWORD_TRIANGLE, 1) & CONTROLS_VIEW, 0u);
  EXPECT_EQ(controls_ViewState(1), 0);
  EXPECT_EQ(controls_MapButtons(0, 1), 0u);
  EXPECT_EQ(controls_ViewState(1), 1);
  for (int press = 0; press < 2; ++press)
  {
    EXPECT_EQ(controls_MapButtons(PADWORD_TRIANGLE, 1), CONTROLS_VIEW);
    controls_MapButtons(0, 1);
  }
  EXPECT_EQ(controls_ViewState(1), 0);
  EXPECT_EQ(controls_ViewState(0), 0); // the other player's latch is its own
  // Without checkView nothing latches.
  EXPECT_EQ(controls_MapButtons(PADWORD_TRIANGLE, 0), 0u);
  EXPECT_EQ(controls_MapButtons(0, 0), 0u);
  EXPECT_EQ(controls_ViewState(1), 0);
  controls_CurrentPlayer = 0;
}

TEST(Controls, PadWordFromButtons)
{
  // Held bits of the pad library's two bytes: L2 1, R1 8, CROSS 0x40, SQUARE 0x80, START 0x800.
  EXPECT_EQ(controls_PadWordFromButtons(0x0800 | 0x0040 | 0x0080, 3),
            PADWORD_START | PADWORD_CROSS | PADWORD_SQUARE);
  EXPECT_EQ(controls_PadWordFromButtons(0x0008, 3), PADWORD_R1);
  EXPECT_EQ(controls_PadWordFromButtons(0x0008 | 0x0001, 3), PADWORD_R1);
  EXPECT_EQ(controls_PadWordFromButtons(0x0008 | 0x0001, 0), 0u); // R1 with L2 in configuration 0
  EXPECT_EQ(controls_PadWordFromButtons(0x1000 | 0x2000 | 0x4000 | 0x8000, 0), 0x1e0u);
}

TEST(Controls, DisconnectedPadsGiveNothing)
{
  controls_Init();
  padio_Reset();
  std::memset(g_padPorts, 0, sizeof(g_padPorts));
  for (PadPort& p : g_padPorts)
    p.removed = 1;
  controls_Pads[0].word = PADWORD_START;
  controls_ReadPads();
  for (int p = 0; p < 2; ++p)
  {
    EXPECT_EQ(controls_Pads[p].word, 0u);
    EXPECT_EQ(controls_Pads[p].released, 0u);
    EXPECT_EQ(controls_Players[p].buttons, 0u);
    EXPECT_EQ(controls_StickStep(p), 0);
  }
  EXPECT_EQ(controls_StartReleased(), 0);
}

TEST(Controls, LatchedEdges)
{
  controls_Init();
  controls_Latched[0].notHeld = ~0u;
  controls_Players[0].buttons = 0x3;
  controls_LatchPrevious();
  EXPECT_EQ(controls_GetPressed(0, 0), 0x3u);
  controls_LatchPrevious();
  EXPECT_EQ(controls_GetPressed(0, 0), 0u); // still held: no new edge
  controls_Players[0].buttons = 0x0;
  controls_LatchPrevious();
  controls_Players[0].buttons = 0x3;
  controls_LatchPrevious();
  controls_ConsumePressedP0(0x1);
  EXPECT_EQ(controls_GetPressed(0, 0), 0x2u);
  // Consumed bits cannot fire again until released.
  controls_Players[0].buttons = 0x1;
  controls_LatchPrevious();
  controls_Players[0].buttons = 0x1;
  controls_LatchPrevious();
  EXPECT_EQ(controls_GetPressed(0, 0), 0u);
  EXPECT_EQ(controls_GetPressed(0, 2), 0u);
}
} // namespace

namespace
{
TEST(Controls, ButtonInterruptMasks)
{
  struct Step
  {
    int enable;
    uint32_t game, mask;
  };
  // Game bits 0x2, 0x1, 0x10 and 0x20 select interrupt bits 0x2, 0x1, 0x10 and 0x8; the last
  // bit removed takes the handler with it.
  const Step steps[] = {{1, 0x1, 0x1},  {1, 0x20, 0x9},  {1, 0x2 | 0x10, 0x1b},
                        {0, 0x1, 0x1a}, {0, 0x12, 0x8},  {0, 0x20, 0},
                        {1, 0x4, 0},    {1, 0x10, 0x10}, {0, 0x10, 0}};
  for (const Step& s : steps)
  {
    controls_SetButtonInterrupt(s.enable, s.game);
    EXPECT_EQ(controls_InterruptMask(), s.mask) << s.enable << " " << s.game;
  }
}
} // namespace

namespace
{
TEST(Controls, NothingWhilePadQueriesAreOff)
{
  controls_Init();
  controls_Pads[0].connected = 1;
  controls_Pads[0].released = PADWORD_START;
  controls_Pads[0].rightY = 0.1f;
  EXPECT_EQ(controls_StartReleased(), 1);
  EXPECT_EQ(controls_StickStep(0), -1);
  padq_enabled = 0; // the controller-removed screen is up
  EXPECT_EQ(controls_StartReleased(), 0);
  EXPECT_EQ(controls_StickStep(0), 0);
  padq_enabled = 1;
  controls_Pads[0] = {};
}
} // namespace
