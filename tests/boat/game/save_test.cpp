// Save image: checksum, store, fetch and the hand-off block's seal.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "boat/game/save.h"
#include "port/handoff.h"

namespace
{
TEST(SaveImage, StoreSealsAndFetchChecks)
{
  const std::vector<uint8_t> data(10, 0xFF);
  ASSERT_EQ(save_Store(data.data(), 10), 1);
  uint32_t sum;
  std::memcpy(&sum, g_handoffBlock.payload + 4092, 4);
  EXPECT_EQ(sum, 0xFFFFFFF6u);
  EXPECT_EQ(g_handoffBlock.payload[10], 0);
  EXPECT_EQ(save_DataValid, 1);
  EXPECT_EQ(g_handoffBlock.size, 4096u);
  EXPECT_EQ(handoffIsValid(), 1);

  uint8_t out[10] = {};
  EXPECT_EQ(save_Fetch(out, 10), 1);
  EXPECT_EQ(0, std::memcmp(out, data.data(), 10));

  // One byte changed: nothing is copied out.
  g_handoffBlock.payload[100] ^= 0x40;
  std::memset(out, 0x11, sizeof(out));
  EXPECT_EQ(save_Fetch(out, 10), 0);
  EXPECT_EQ(out[0], 0x11);
}

TEST(SaveImage, FetchWithoutValidDataTriesTheCardFirst)
{
  const uint8_t data[3] = {1, 2, 3};
  ASSERT_EQ(save_Store(data, 3), 1);
  // No card: the load leaves the block as it is, and its image still checks.
  save_DataValid = 0;
  uint8_t out[3] = {};
  EXPECT_EQ(save_Fetch(out, 3), 1);
  EXPECT_EQ(out[2], 3);
  handoff_ClearSave();
  EXPECT_EQ(save_Fetch(out, 3), 1); // an all-zero image sums to its zero checksum
  EXPECT_EQ(out[2], 0);
}

TEST(SaveImage, OversizedStoreStoresNothing)
{
  std::vector<uint8_t> big(4096, 0x5A);
  ASSERT_EQ(save_Store(big.data(), 4092), 1);
  handoff_ClearSave();
  save_DataValid = 0;
  EXPECT_EQ(save_Store(big.data(), 4093), 0);
  EXPECT_EQ(save_Store(big.data(), -1), 0);
  EXPECT_EQ(save_DataValid, 0);
  EXPECT_EQ(g_handoffBlock.payload[0], 0);
  // The cleared block is an empty sealed save, so the options beside it survive the launcher.
  EXPECT_EQ(g_handoffBlock.size, 0u);
  EXPECT_EQ(handoffIsValid(), 1);
}

TEST(SaveImage, ClearLeavesTheOptions)
{
  g_handoffBlock.options[1].vibration = 1;
  g_handoffBlock.payload[HANDOFF_PAYLOAD_MAX - 1] = 7;
  handoff_ClearSave();
  EXPECT_EQ(g_handoffBlock.options[1].vibration, 1u);
  EXPECT_EQ(g_handoffBlock.payload[HANDOFF_PAYLOAD_MAX - 1], 0);
}
} // namespace
