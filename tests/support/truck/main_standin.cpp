// main_standin.cpp -- main's blocks and start-up until the game flow lands.
#include "console/base/log.h"
#include "console/ee/heap.h"
#include "tests/support/truck/truck_main.h"
#include "truck/engine/fog.h"
#include "truck/engine/gfx.h"
#include "truck/engine/ps2disp.h"
#include "truck/engine/ps2mesh.h"
#include "truck/engine/sys.h"
#include "truck/engine/tmu.h"
#include "truck/engine/view.h"
#include "truck/engine/vu1prog.h"

namespace truck_support
{
MainBlocks AllocateMainBlocks(uint32_t levelHeapBytes, uint32_t sampleBytes)
{
  static MainBlocks blocks{};
  // The level heap only grows: after 2000 bytes, a request for 1000 keeps the block, while 3000
  // frees it and allocates anew, which ends the life of pointers into the old one.
  if (blocks.levelHeapBytes < levelHeapBytes)
  {
    if (blocks.levelHeap)
      console::ee::HeapFree(blocks.levelHeap);
    blocks.levelHeap = console::ee::HeapAllocAligned(64, levelHeapBytes);
    blocks.levelHeapBytes = levelHeapBytes;
  }
  // The sample block is made once; later calls get the first size back whatever sampleBytes they
  // pass.
  if (!blocks.samples)
  {
    blocks.samples = console::ee::HeapAllocAligned(64, sampleBytes);
    blocks.sampleBytes = sampleBytes;
  }
  if (!blocks.levelHeap || !blocks.samples)
    console::Fatal("truck support: main's blocks do not fit main memory");
  // The caller gets a copy with the size it asked for, so a test sees the same level heap limit
  // even when an earlier test left a larger block.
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

void StartDrawing()
{
  ps2disp_Init();
  vu1_LoadMicrocode();
  ps2mesh_Init();
  gfx_Init();
  fog_Init();
  tex_Init();
  gfx_SetProjection(16384, 100000.0f);
  gameloop_ResetFrameTiming();
  gameloop_SetTickRate(2);
}
} // namespace truck_support
