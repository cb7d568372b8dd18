// attract_cycle_test.cpp -- attract mode under the state manager, frame by frame over a world
// file without the stages' data (each stage shows its debug screen): the ten stages in
// their order for the table's lengths, a start press during a demo race's load, and the credits
// roll coming to rest.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "boat/engine/gfx.h"
#include "boat/engine/r2.h"
#include "boat/game/attract.h"
#include "boat/game/attract_script.h"
#include "boat/game/credits.h"
#include "boat/game/statemgr.h"
#include "boat/sim/physdata.h"
#include "console/base/settings.h"
#include "console/ee/gs_lib.h"
#include "console/ee/kernel.h"
#include "port/ps2LoadEffect.h"
#include "port/ps2pad.h"
#include "tests/boat/game/statemgr_fixture.h"
#include "tests/support/boat/sim_fakes.h"

// The frame loop's swap, which a stage load's redraw calls; the loop itself is not linked here.
void gameloop_SwapBuffers() {}

namespace
{
struct Switch
{
  int stage;
  unsigned ticks;
  unsigned long long field;
};

// The "stage N for T ticks at field F" lines of a log.
std::vector<Switch> Switches(const std::string& log)
{
  std::vector<Switch> out;
  for (size_t at = log.find("ATTRACT: stage "); at != std::string::npos;
       at = log.find("ATTRACT: stage ", at + 1))
  {
    Switch s{};
    if (std::sscanf(log.c_str() + at, "ATTRACT: stage %d for %u ticks at field %llu", &s.stage,
                    &s.ticks, &s.field) == 3)
      out.push_back(s);
  }
  return out;
}

// The pads as the start-button interrupt reads them: port 0 holding the raw buttons, no pad
// library behind them.
void HoldPad(uint32_t raw)
{
  for (int p = 0; p < 2; ++p)
  {
    g_padPorts[p].port = 2;
    g_padPorts[p].opened = 0;
    g_padPorts[p].removed = p == 0 ? 0 : 1;
    g_padPorts[p].buttons = p == 0 ? raw : 0;
  }
}

class AttractCycle : public statemgr_fixture::Flow
{
protected:
  // The loading thread a demo or credits load starts, as the program's start-up sets it up.
  static void SetUpTestSuite()
  {
    console::SetSetting("CONSOLE_CLOCK", "virtual");
    console::SetSetting("CONSOLE_VIDEO", "headless");
    console::ee::InitKernel();
    console::ee::GsResetGraph(console::ee::GS_INTERLACE, console::ee::GS_NTSC,
                              console::ee::GS_FIELD);
    console::ee::ChangeThreadPriority(0, 3);
    loadEffectInit(0, 1, 4096, 0);
  }
  void ResetMore() override
  {
    boat_fakes::ResetSim();
    physdata_Init();
  }
  void TearDown() override
  {
    HoldPad(0);
    game_Adjustments[FREE_START_ADJUSTMENT] = 0;
    Flow::TearDown();
  }
};

TEST_F(AttractCycle, TenStagesInTheirOrderForTheirLengths)
{
  HoldPad(0);
  testing::internal::CaptureStdout();
  statemgr_Init();
  ASSERT_EQ(statemgr_GameState, STATEMGR_ATTRACT);
  // Four cycles' worth of frames at most; the run stops at stage 0's second showing.
  std::string out;
  std::vector<Switch> log;
  for (int frame = 0; frame < 15000 && log.size() < 11; ++frame)
  {
    Frame();
    if (frame % 250 == 0)
    {
      out += testing::internal::GetCapturedStdout();
      log = Switches(out);
      testing::internal::CaptureStdout();
    }
  }
  out += testing::internal::GetCapturedStdout();
  log = Switches(out);
  const int order[] = {0, 5, 1, 6, 2, 7, 3, 8, 4, 9, 0};
  ASSERT_EQ(log.size(), std::size(order));
  for (size_t i = 0; i < log.size(); ++i)
  {
    EXPECT_EQ(log[i].stage, order[i]) << i;
    EXPECT_EQ(log[i].ticks, attract_Stages[order[i]].frames) << i;
    if (i == 0)
      continue;
    // A frame is two fields: the switch comes in the first frame whose timer reached the length.
    const unsigned long long lasted = log[i].field - log[i - 1].field;
    EXPECT_GE(lasted, log[i - 1].ticks) << "stage " << log[i - 1].stage;
    EXPECT_LE(lasted, log[i - 1].ticks + 2u) << "stage " << log[i - 1].stage;
  }
}
} // namespace

namespace
{
TEST_F(AttractCycle, AStartDuringADemoLoadAbortsItAndIsTaken)
{
  // A world file with the splash texture alone: the first object the demo race loads after the
  // start press, where the object system takes the abort.
  r2test::WriteR2("attractcycle.r2", {r2test::TextureEntry("T_FSPLA_B20", 8, 8)});
  ASSERT_EQ(r2_Open("attractcycle.r2"), 1);
  HoldPad(0);
  game_Adjustments[FREE_START_ADJUSTMENT] = 1;
  Start();
  Wait(attract_Stages[0].frames);
  ASSERT_EQ(statemgr_GameState, STATEMGR_ATTRACT);
  ASSERT_EQ(attract_State.stage, 0);
  // The next frame loads the demo race of stage 5; the first action goes down as it loads.
  HoldPad(0x0040);
  testing::internal::CaptureStdout();
  Frame();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("ATTRACT: stage 5's load aborted"), std::string::npos) << out;
  EXPECT_EQ(obsys_LoadAborted(), 0); // the object system's abort ends with its load
  EXPECT_EQ(attract_State.loaded, 0);
  EXPECT_EQ(attract_State.loading, 0u);
  EXPECT_EQ(statemgr_GameState, STATEMGR_FRONTEND);
  EXPECT_EQ(statemgr_Vars.cameFromAttract, 1);
}

TEST_F(AttractCycle, TheCreditsRollComesToRestAHundredBelowTheMiddle)
{
  HoldPad(0);
  Start();
  int32_t w = 0, h = 0;
  gfx_GetScreenSize(&w, &h);
  const float rest = static_cast<float>(h) / 2.0f + 100.0f;
  // end: where the roll's end starts, relative to its resting place; then where the end and
  // the first line are after enough updates.
  const struct
  {
    int active;
    float end, speed;
    float endAfter, moved; // moved: how far the first line went up
  } cases[] = {
      {1, 700.0f, 1.2f, -0.8f, 700.8f},    // the last step overshoots by less than one step
      {1, 0.0f, 1.2f, 0.0f, 0.0f},         // at rest already
      {1, 0.5f, 50.0f, -49.5f, 50.0f},     // one step, below the middle still
      {1, 50.0f, 400.0f, -100.0f, 400.0f}, // a step past the middle leaves the end there
      {0, 700.0f, 1.2f, 700.0f, 0.0f},     // not started
  };
  for (const auto& c : cases)
  {
    attract_State.loaded = 1;
    attract_State.type = ATTRACT_CREDITS;
    attract_CreditsRoll = {c.active, 1000.0f, c.speed, rest + c.end};
    for (int i = 0; i < 1000; ++i)
      attract_Update();
    EXPECT_NEAR(attract_CreditsRoll.end, rest + c.endAfter, 0.05f) << c.end << " " << c.speed;
    EXPECT_NEAR(attract_CreditsRoll.firstLine, 1000.0f - c.moved, 0.05f) << c.end << " " << c.speed;
  }
  attract_State.loaded = 0;
}
} // namespace
