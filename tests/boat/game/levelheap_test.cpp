// Level heap: both ends, rounding, marks and requests beyond the free space.
#include <gtest/gtest.h>

#include <cstdint>

#include "boat/engine/flow.h"
#include "console/ee/heap.h"
#include "console/ee/memory.h"

namespace
{
using console::ee::AddrOf;

// These tests lay a level heap over a 4096-byte span and compare addresses and free bytes as its
// low end (0) and high end (1) move towards each other. Setup brings up console memory and then
// its heap before taking the backing block, which teardown hands back. The block is 64 bytes
// longer than the span, so a test can start the span off alignment and still stay inside it.
class LevelHeap : public ::testing::Test
{
protected:
  void SetUp() override
  {
    console::ee::InitMemory();
    console::ee::InitHeap();
    m_block = static_cast<uint8_t*>(console::ee::HeapAllocAligned(64, 4096 + 64));
    ASSERT_NE(m_block, nullptr);
  }
  void TearDown() override { console::ee::HeapFree(m_block); }
  uint8_t* m_block = nullptr;
};

TEST_F(LevelHeap, EndsMoveByWholeGranules)
{
  levelheap_Init(m_block, 4096);
  const uint32_t low = AddrOf(levelheap_GetEnd(0));
  const uint32_t high = AddrOf(levelheap_GetEnd(1));
  EXPECT_EQ(high - low, 4096u);

  struct Case
  {
    uint32_t size;
    int end;
    uint32_t lowMove, highMove;
  };
  const Case cases[] = {
      {1, 0, 32, 0}, {33, 1, 0, 64}, {32, 0, 32, 0}, {0, 1, 0, 0}, {64, 1, 0, 64}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.size);
    const uint32_t l = AddrOf(levelheap_GetEnd(0)), h = AddrOf(levelheap_GetEnd(1));
    const uint32_t got = AddrOf(levelheap_Alloc(c.size, c.end));
    EXPECT_EQ(got % 32, 0u);
    // A low allocation starts at the old low end, a high one at the new high end. Size 33 from the
    // top returns the old end minus 64; size 0 returns the end unmoved.
    EXPECT_EQ(got, c.end == 0 ? l : h - c.highMove);
    EXPECT_EQ(AddrOf(levelheap_GetEnd(0)) - l, c.lowMove);
    EXPECT_EQ(h - AddrOf(levelheap_GetEnd(1)), c.highMove);
  }
  EXPECT_EQ(levelheap_BytesFree(), 4096u - 64 - 128);
}

TEST_F(LevelHeap, UnalignedBaseLosesTheEdges)
{
  // The span covers block offsets 5 to 4101. Its start rounds up to 32 and its end down to 4096,
  // which costs 27 + 5 = 32 bytes.
  levelheap_Init(m_block + 5, 4096);
  EXPECT_EQ(AddrOf(levelheap_GetEnd(0)), AddrOf(m_block) + 32);
  EXPECT_EQ(AddrOf(levelheap_GetEnd(1)), AddrOf(m_block) + 4096);
  EXPECT_EQ(levelheap_BytesFree(), 4096u - 32);
}

TEST_F(LevelHeap, MarkReleasesWhatFollows)
{
  levelheap_Init(m_block, 4096);
  void* mark = levelheap_GetEnd(1);
  void* first = levelheap_Alloc(1000, 1);
  levelheap_Alloc(500, 1);
  // The two requests took 1024 and 512 bytes. Putting the end back releases both at once, so the
  // next 1000 lands on the first address again.
  levelheap_SetEnd(mark, 1);
  EXPECT_EQ(levelheap_BytesFree(), 4096u);
  EXPECT_EQ(levelheap_Alloc(1000, 1), first);
}

TEST_F(LevelHeap, RequestBeyondTheFreeSpaceGivesNothing)
{
  levelheap_Init(m_block, 4096);
  levelheap_Alloc(4000, 0); // 4000 rounds to 4000 (125 granules), leaving 96
  const uint32_t free = levelheap_BytesFree();
  void* low = levelheap_GetEnd(0);
  void* high = levelheap_GetEnd(1);
  // With 96 bytes free, 97 already rounds to 128. Adding 31 to either of the last two sizes wraps
  // in 32 bits and would round to 0, a size that fits.
  for (uint32_t size : {free + 1, free + 32, 0xFFFFFFFFu, 0xFFFFFFE1u})
  {
    for (int end : {0, 1})
    {
      EXPECT_EQ(levelheap_Alloc(size, end), nullptr) << size;
      EXPECT_EQ(levelheap_GetEnd(0), low);
      EXPECT_EQ(levelheap_GetEnd(1), high);
    }
  }
  // Exactly the rest still fits, and the ends then meet.
  EXPECT_NE(levelheap_Alloc(free, 1), nullptr);
  EXPECT_EQ(levelheap_BytesFree(), 0u);
  EXPECT_EQ(levelheap_GetEnd(0), levelheap_GetEnd(1));
  EXPECT_EQ(levelheap_Alloc(1, 0), nullptr);
}
} // namespace
