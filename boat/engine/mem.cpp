// mem.cpp -- system heap blocks.
#include "boat/engine/mem.h"

#include <cstdio>
#include <cstdlib>

#include "console/ee/heap.h"
#include "port/ps2Helper.h"

void* mem_Alloc(uint32_t size)
{
  void* block = console::ee::HeapAllocAligned(64, size);
  if (!block)
  {
    std::printf("current mem = %f\n", ps2GetMemoryUsed() / 1024.0 / 1024.0);
    std::fflush(stdout);
    std::abort();
  }
  return block;
}

void mem_Free(void* block)
{
  console::ee::HeapFree(block);
}

void mem_OnPauseEnter() {}
void mem_OnPauseLeave() {}
