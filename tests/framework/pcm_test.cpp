// pcm_test.cpp -- the PCM output's per-frame flow against a recording sound-chip side: free space
// behind the chip's read position, mixing ahead, packed blocks, a full ring, pause and resume.
#include "framework/source/ps2/DirectPCM.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace
{
class FakeChip final : public PcmTransport
{
public:
  bool Allocate(uint32_t bytes) override
  {
    memory.assign(bytes, 0);
    return true;
  }
  void Free() override { memory.clear(); }
  uint32_t ReadOffset() override { return read; }
  void Write(uint32_t offset, const uint8_t* data, uint32_t bytes) override
  {
    ASSERT_LE(offset + bytes, memory.size());
    std::memcpy(memory.data() + offset, data, bytes);
    writes++;
  }
  void Start(uint32_t size, uint32_t resume) override
  {
    started_size = size;
    started_at = resume;
  }
  uint32_t Stop() override { return read; }

  std::vector<uint8_t> memory;
  uint32_t read = 0;
  uint32_t started_size = 0, started_at = 0;
  int writes = 0;
};

int g_mixed = 0;
int16_t g_next = 0;
void Fill(int16_t* left, int16_t* right, int count, int)
{
  g_mixed += count;
  for (int i = 0; i < count; i++)
  {
    left[i] = g_next;
    right[i] = int16_t(-g_next);
    g_next++;
  }
}

TEST(DirectPcmTest, FirstUpdateAndBlockFormat)
{
  FakeChip chip;
  DIRECT_PCM pcm(chip, Fill);
  g_mixed = 0;
  g_next = 0;
  pcm.Init(0x6000, 0xC000);
  pcm.Play();
  EXPECT_EQ(chip.started_size, 0x6000u);
  EXPECT_EQ(chip.started_at, 0u);
  EXPECT_EQ(pcm.Update(), 5120u); // 23,552 free: 3,072 mixed, 5 blocks packed and sent
  EXPECT_EQ(g_mixed, 3072);
  EXPECT_EQ(pcm.Pending(), 1792);
  EXPECT_EQ(pcm.WriteOffset(), 5120u);
  // Block 1: 256 left samples, then the same 256 right samples.
  int16_t left, right;
  std::memcpy(&left, chip.memory.data() + 1024 + 2 * 10, 2);
  std::memcpy(&right, chip.memory.data() + 1024 + 512 + 2 * 10, 2);
  EXPECT_EQ(left, 266);
  EXPECT_EQ(right, -266);

  // The chip reads at the write offset: one kilobyte less than the whole buffer is free.
  chip.read = pcm.WriteOffset();
  const uint32_t sent = pcm.Update();
  EXPECT_EQ(sent, 5120u);
  EXPECT_EQ(g_mixed, 3072 + 1280); // topped up to the 3,072 the mix buffers hold
}

TEST(DirectPcmTest, FullRingKeepsSamplesPending)
{
  FakeChip chip;
  DIRECT_PCM pcm(chip, Fill);
  pcm.Init(0x6000, 2048); // a ring of two blocks
  pcm.Play();
  pcm.Update();
  EXPECT_EQ(pcm.Pending(), 3072); // five blocks do not fit: nothing appended, nothing lost
  EXPECT_EQ(pcm.RingFill(), 0u);
}

TEST(DirectPcmTest, PauseResumesWhereItStopped)
{
  FakeChip chip;
  DIRECT_PCM pcm(chip, Fill);
  pcm.Init(0x6000, 0xC000);
  pcm.Play();
  chip.read = 4096;
  pcm.Pause();
  EXPECT_FALSE(pcm.Running());
  EXPECT_EQ(pcm.Update(), 0u);
  pcm.Start();
  EXPECT_EQ(chip.started_at, 4096u);
  pcm.Stop();
  pcm.Play();
  EXPECT_EQ(chip.started_at, 0u);
}
} // namespace
