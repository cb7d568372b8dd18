// loadscr_test.cpp -- the boat racer's loading-screen thread and the starters of its screens:
// the start clears the command word and switches the missing-pad check off, the stop switches it
// on again, the thread draws the game's content for the command, a starter waits until the
// command word is 0 (for 600 fields at most), and the packet kick sends nothing while the thread
// exists.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "car/frontend/pause.h"
#include "car/portglue/loadscr.h"
#include "car/portglue/padq.h"
#include "console/base/settings.h"
#include "console/ee/dma.h"
#include "console/ee/gs_lib.h"
#include "console/ee/heap.h"
#include "console/ee/kernel.h"
#include "port/dmaPkt.h"
#include "port/ps2Helper.h"
#include "port/ps2LoadEffect.h"
#include "port/ps2pad.h"

namespace
{
namespace ee = console::ee;

// The game's content: the commands it was set up with and the frames it drew.
std::vector<int> g_setUps;
std::atomic<int> g_drawn{0};
std::atomic<int> g_clearAfter{-1}; // the content ends its screen after that many frames
} // namespace

void loadscr_Content(int command, const void*)
{
  g_setUps.push_back(command);
  loadEffectSetCommand(command);
}

// Services of the boat racer that its build of the helper calls; unused here.
void llSetMode(int) {}
void* mem_Alloc(uint32_t size)
{
  return ee::HeapAllocAligned(64, size);
}
void pause_SetPaused(int) {}
int pause_IsPaused()
{
  return 0;
}
void pause_OnPause(int) {}
void pause_RestoreAllow() {}

namespace
{
void Draw(int)
{
  const int n = ++g_drawn;
  if (g_clearAfter >= 0 && n >= g_clearAfter)
  {
    loadEffectSetCommand(0);
    g_clearAfter = -1;
  }
}

void Frames(int n)
{
  for (int i = 0; i < n; ++i)
    sceGsSyncV(0);
}

class LoadScreen : public testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    console::SetSetting("CONSOLE_CLOCK", "virtual");
    console::SetSetting("CONSOLE_VIDEO", "headless");
    ee::InitKernel();
    static char arg0[] = "loadscr", arg1[] = "-hdd";
    static char* argv[] = {arg0, arg1};
    ps2ParseArgs(2, argv);
    ee::GsResetGraph(ee::GS_INTERLACE, ee::GS_NTSC, ee::GS_FIELD);
    ee::ChangeThreadPriority(0, 3);
    loadEffectInit(0, 1, 4096, 0);
    ee::AddIntcHandler(ee::INTC_VBLANK_START, ps2VBlankHandler, 0);
    ee::EnableIntc(ee::INTC_VBLANK_START);
    loadEffectSetContentHook(Draw);
    padInit();
  }
  void TearDown() override
  {
    loadEffectStop();
    loadEffectSetCommand(0);
    g_setUps.clear();
  }
};

TEST_F(LoadScreen, StartClearsTheCommandAndTheStopRestartsThePadCheck)
{
  EXPECT_EQ(loadscr_IsIdle(), 1);
  EXPECT_EQ(padq_PortCheck(), 1);
  loadEffectSetCommand(3);
  loadEffectStart();
  EXPECT_EQ(loadEffectGetCommand(), 0);
  EXPECT_EQ(loadscr_IsIdle(), 0);
  EXPECT_EQ(padq_PortCheck(), 0);
  EXPECT_EQ(padq_PortsMask(2), 0u); // port 2 is empty, but nobody is told while loading
  loadscr_BeginGame();
  EXPECT_EQ(loadscr_IsActive(), 1);
  loadEffectStop();
  EXPECT_EQ(loadscr_IsIdle(), 1);
  EXPECT_EQ(padq_PortCheck(), 1);
  EXPECT_EQ(loadEffectGetCommand(), LOADSCR_GAME); // kept until the next start
  EXPECT_NE(padq_PortsMask(2), 0u);
}

TEST_F(LoadScreen, TheThreadDrawsTheContentOnlyWhileThereIsACommand)
{
  loadEffectStart();
  const int before = g_drawn;
  Frames(5);
  EXPECT_EQ(g_drawn, before); // command 0: nothing to draw
  loadscr_Begin();
  EXPECT_EQ(g_setUps, std::vector<int>{LOADSCR_BOOT});
  Frames(10);
  EXPECT_GE(g_drawn - before, 8);
  EXPECT_LE(g_drawn - before, 11);
}

TEST_F(LoadScreen, AStarterWaitsUntilTheScreenBeforeItEnded)
{
  loadEffectStart();
  loadscr_Begin();
  const int drawn = g_drawn;
  g_clearAfter = drawn + 6;
  loadscr_BeginGame(); // returns once the boot screen's content has cleared the command word
  EXPECT_GE(g_drawn, drawn + 6);
  EXPECT_EQ(g_setUps, (std::vector<int>{LOADSCR_BOOT, LOADSCR_GAME}));
  EXPECT_EQ(loadEffectGetCommand(), LOADSCR_GAME);
}

// A page its content never ends holds a starter for 600 fields at most; then the new page is
// not set up, with a line, and the command word keeps the old one.
TEST_F(LoadScreen, AStarterGivesUpOnAPageThatNeverEnds)
{
  loadEffectStart();
  loadscr_Begin();
  const uint64_t start = ps2GetFrameCount();
  testing::internal::CaptureStdout();
  loadscr_BeginGame();
  const std::string out = testing::internal::GetCapturedStdout();
  const uint64_t waited = ps2GetFrameCount() - start;
  EXPECT_GE(waited, 599u);
  EXPECT_LE(waited, 602u);
  EXPECT_EQ(g_setUps, std::vector<int>{LOADSCR_BOOT});
  EXPECT_EQ(loadEffectGetCommand(), LOADSCR_BOOT);
  EXPECT_NE(out.find("page 1 not shown"), std::string::npos) << out;
  EXPECT_EQ(loadscr_IsActive(), 0);
}

TEST_F(LoadScreen, PacketsAreNotSentWhileTheThreadExists)
{
  std::vector<std::string> trace;
  // The packet chains go through VIF1; the loading thread's own drawing goes through the GIF.
  ee::DmaController().SetTrace(
      [&](const std::string& line)
      {
        if (line.find("VIF1") != std::string::npos)
          trace.push_back(line);
      });
  dmaPktInit();
  loadEffectStart();
  dmaPktEnd();
  const int first = dmaPktState(0) == DMA_PKT_READY ? 0 : 1;
  dmaPktKick();
  EXPECT_EQ(dmaPktState(first), DMA_PKT_SENT);
  EXPECT_TRUE(trace.empty());
  dmaPktBegin();
  loadEffectStop();
  dmaPktEnd();
  const int second = dmaPktState(0) == DMA_PKT_READY ? 0 : 1;
  dmaPktKick();
  ee::DmaController().Wait(1);
  EXPECT_EQ(dmaPktState(second), DMA_PKT_SENT) << dmaPktState(0) << dmaPktState(1);
  EXPECT_FALSE(trace.empty());
  ee::DmaController().SetTrace(nullptr);
}
} // namespace
