// handoff_vram_test.cpp -- the hand-off block against what the start-up does to graphics
// memory: its clears keep the block, and the texture manager's palette area lies inside the
// block, so the block is read back first (the start-up's first step) and survives a palette.
#include <gtest/gtest.h>

#include <cstring>

#include "console/base/settings.h"
#include "console/ee/gs_lib.h"
#include "console/ee/kernel.h"
#include "port/d2d_mem.h"
#include "port/handoff.h"
#include "port/ps2Helper.h"
#include "port/texture.h"

namespace
{
namespace ee = console::ee;

alignas(64) uint8_t s_palette[TEX_PALETTE_ROOM];

void ParkBlock()
{
  handoffSetDefaults(1, 1);
  g_handoffBlock.options[2].vibration = 0;
  g_handoffBlock.options[2].game = 0x11223344;
  // A save as large as the block holds (the car racer's is): it reaches the last kilobyte.
  for (int i = 0; i < HANDOFF_PAYLOAD_MAX; i++)
    g_handoffBlock.payload[i] = static_cast<uint8_t>(i * 13 + 5);
  handoffSetChecksum(HANDOFF_PAYLOAD_MAX);
  handoffSaveToVram();
  std::memset(&g_handoffBlock, 0, sizeof g_handoffBlock);
}

TEST(HandoffVram, StartUpClearsKeepTheBlockAndItIsReadBeforeAnyPalette)
{
  console::SetSetting("CONSOLE_CLOCK", "virtual");
  console::SetSetting("CONSOLE_VIDEO", "headless");
  ee::InitKernel();
  static char arg0[] = "hub", arg1[] = "-nologo";
  static char* argv[] = {arg0, arg1};
  ps2ParseArgs(2, argv);
  ASSERT_EQ(ps2StartedByProgram(), 1);

  // Graphics memory's lower half is cleared twice during the start-up; the block stays.
  ParkBlock();
  d2dClearVram();
  handoffLoadFromVram();
  EXPECT_EQ(handoffIsValid(), 1);
  EXPECT_EQ(g_handoffBlock.options[2].game, 0x11223344u);

  // The start-up's read-back, then a texture's palette uploaded where the manager puts it.
  ParkBlock();
  ASSERT_EQ(handoffLoadOptions(ps2StartedByProgram()), 1);
  std::memset(s_palette, 0xAB, sizeof s_palette);
  ee::GsImageTransfer transfer;
  sceGsSetDefLoadImage(&transfer, TEX_PALETTE_BASE, 1, 0, 0, 0, 16, 16);
  sceGsExecLoadImage(&transfer, s_palette);
  sceGsSyncPath(0, 0);
  // The working copy holds the options and the save intact...
  EXPECT_EQ(handoffIsValid(), 1);
  EXPECT_EQ(g_handoffBlock.options[2].vibration, 0u);
  EXPECT_EQ(g_handoffBlock.options[2].game, 0x11223344u);
  constexpr int LAST = HANDOFF_PAYLOAD_MAX - 1;
  EXPECT_EQ(g_handoffBlock.payload[LAST], static_cast<uint8_t>(LAST * 13 + 5));
  // ...while graphics memory no longer does: read back after the palette, the save is damaged.
  handoffLoadFromVram();
  EXPECT_EQ(handoffIsValid(), 0);
}
} // namespace
