// main_standin.cpp -- main's blocks and start-up until the game flow lands.
#include "console/base/log.h"
#include "console/ee/heap.h"
#include "tests/support/truck/truck_main.h"
#include "truck/engine/sys.h"

namespace truck_support
{
MainBlocks AllocateMainBlocks(uint32_t levelHeapBytes, uint32_t sampleBytes)
{
  static MainBlocks blocks{};
  if (blocks.levelHeapBytes < levelHeapBytes)
  {
    if (blocks.levelHeap)
      console::ee::HeapFree(blocks.levelHeap);
    blocks.levelHeap = console::ee::HeapAllocAligned(64, levelHeapBytes);
    blocks.levelHeapBytes = levelHeapBytes;
  }
  if (!blocks.samples)
  {
    blocks.samples = console::ee::HeapAllocAligned(64, sampleBytes);
    blocks.sampleBytes = sampleBytes;
  }
  if (!blocks.levelHeap || !blocks.samples)
    console::Fatal("truck support: main's blocks do not fit main memory");
  MainBlocks out = blocks;
  out.levelHeapBytes = levelHeapBytes;
  return out;
}

int StartEngine(uint32_t levelHeapBytes)
{
  const MainBlocks b = AllocateMainBlocks(levelHeapBytes);
  InitMeshMemory();
  return sys_Init(b.levelHeap, b.levelHeapBytes, b.samples, b.sampleBytes);
}
} // namespace truck_support
