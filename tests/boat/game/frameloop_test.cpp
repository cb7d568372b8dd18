// The frame loop's staged pair through whole frames: an update that stages a new mode ends its
// frame before the pause overlay, the draw, the present and the clock; the next frame starts
// with the new pair and runs its update first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "boat/game/gameinit.h"
#include "boat/game/gameloop.h"
#include "console/ee/heap.h"
#include "console/ee/kernel.h"
#include "console/ee/memory.h"

namespace
{
std::vector<std::string> g_calls;

void DrawNever(int32_t)
{
  g_calls.push_back("draw");
}
void UpdateC(int32_t arg)
{
  g_calls.push_back("C " + std::to_string(arg));
  gameloop_SetUpdateMode(UpdateC, arg + 1); // keeps staging: no frame of this test draws
}
void UpdateB(int32_t arg)
{
  g_calls.push_back("B " + std::to_string(arg));
  gameloop_SetUpdateMode(UpdateC, 30);
  gameloop_SetDrawMode(DrawNever, 0);
}
void UpdateA(int32_t arg)
{
  g_calls.push_back("A " + std::to_string(arg));
  gameloop_SetUpdateMode(UpdateB, 20);
  gameloop_SetDrawMode(DrawNever, 21);
}

TEST(FrameLoop, AFrameThatStagesAnUpdateDrawsNothingAndTheNextRunsTheNewUpdateFirst)
{
  console::ee::InitKernel();
  console::ee::InitMemory();
  console::ee::InitHeap();
  gameloop_PauseFlags[GAMELOOP_PAUSED] = gameloop_PauseFlags[GAMELOOP_FROZEN] = 0;
  // Linked as the program is: the start-up table brings in the modules the loop's frame calls.
  // Through a volatile, since a compiler may fold a plain address test and drop the reference.
  decltype(&gameinit_Init) const volatile init = gameinit_Init;
  ASSERT_NE(init, nullptr);
  gameloop_ResetFrameTiming();
  gameloop_InstallPair(UpdateA, DrawNever);
  for (int frame = 0; frame < 3; ++frame)
    EXPECT_EQ(gameloop_RunFrame(), 0);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"A 0", "B 20", "C 30"}));
  // No frame was presented, so the clock never moved; the pair of the last staging waits.
  EXPECT_EQ(gameloop_FrameCounter, 1u);
  EXPECT_EQ(gameloop_ActivePair().update, &UpdateC);
  EXPECT_EQ(gameloop_ActivePair().draw, &DrawNever);
  EXPECT_EQ(gameloop_StagedPair().updateArgument, 31);
  EXPECT_EQ(gameloop_SwitchRequested(), 0); // taken by the frame that ended on it
}
} // namespace
