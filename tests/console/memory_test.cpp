// memory_test.cpp -- main memory views, address checks and the system heap.
#include "console/ee/heap.h"
#include "console/ee/memory.h"

#include <gtest/gtest.h>
#include <vector>

using namespace console::ee;

namespace
{
int s_static_word = 5;
}

TEST(EeMemory, ViewsShareBytes)
{
  InitMemory();
  auto* cached = HostPtr<uint32_t>(RAM_BASE + 0x1000);
  *cached = 0x12345678;
  EXPECT_EQ(*HostPtr<uint32_t>(UncachedAccelAddr(RAM_BASE + 0x1000)), 0x12345678u);
  EXPECT_EQ(*HostPtr<uint32_t>((RAM_BASE + 0x1000) | 0x20000000), 0x12345678u);
  EXPECT_EQ(CanonicalAddr(0x30001000), RAM_BASE + 0x1000);
}

TEST(EeMemory, TranslateChecksEveryByte)
{
  InitMemory();
  const uint32_t end = RAM_BASE + RamSize();
  struct Case
  {
    uint32_t addr, size;
    bool ok;
  } cases[] = {
      {RAM_BASE, 16, true},
      {end - 16, 16, true},
      {end - 15, 16, false},
      {end, 1, false},
      {0xFFFFFFF0, 0x20, false},
      {SPR_BASE, SPR_SIZE, true},
      {SPR_BASE + 1, SPR_SIZE, false},
      {0x08000000, 4, false},
      {0, 4, false},
      {UNCACHED_BASE + 0x100, 64, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Translate(c.addr, c.size) != nullptr, c.ok) << std::hex << c.addr << "+" << c.size;
  EXPECT_NE(Translate(AddrOf(&s_static_word), 4), nullptr) << "static image";
  EXPECT_NE(TranslateDma(DMA_SPR_FLAG | 0x100, 16), nullptr);
  EXPECT_EQ(TranslateDma(DMA_SPR_FLAG | 0x3FF0, 32), nullptr);
}

TEST(EeHeap, AllocAlignFreeCoalesce)
{
  InitHeap();
  const size_t free0 = HeapFreeTotal();
  std::vector<void*> blocks;
  for (int i = 0; i < 100; i++)
  {
    void* p = (i % 3) ? HeapAlloc(100 + i) : HeapAllocAligned(64, 1000 + i);
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(IsRamRange(AddrOf(p), 100));
    if (i % 3 == 0)
      EXPECT_EQ(AddrOf(p) % 64, 0u);
    else
      EXPECT_EQ(AddrOf(p) % 16, 0u);
    blocks.push_back(p);
  }
  EXPECT_GT(HeapUsed(), 0u);
  for (size_t i = 0; i < blocks.size(); i += 2)
    HeapFree(blocks[i]);
  for (size_t i = 1; i < blocks.size(); i += 2)
    HeapFree(blocks[i]);
  EXPECT_EQ(HeapFreeTotal(), free0);
  EXPECT_EQ(HeapLargestFree() + 16, free0) << "all blocks coalesced back into one";
  EXPECT_EQ(HeapAlloc(size_t(1) << 31), nullptr);
  int on_stack = 0;
  (void)on_stack;
  HeapFree(HostPtr<void>(RAM_BASE + 0x40)); // not from the heap: reported, ignored
  EXPECT_EQ(HeapFreeTotal(), free0);
}
