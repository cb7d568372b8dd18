// mem.cpp -- system heap blocks.
#include "boat/engine/mem.h"

#include <cstdio>

#include "console/base/lifecycle.h"
#include "console/base/settings.h"
#include "console/ee/heap.h"
#include "port/ps2Helper.h"

void* mem_Alloc(uint32_t size)
{
  void* block = console::ee::HeapAllocAligned(64, size);
  // Out of memory the game cannot go on: the run stops with the reason (a main memory set
  // smaller than the game needs, CONSOLE_EE_RAM_MB) and the stop status, never a signal.
  if (!block)
  {
    std::printf("current mem = %f\n", ps2GetMemoryUsed() / 1024.0 / 1024.0);
    console::StopProgram("main memory is exhausted: no block of %u bytes is left (%s MiB of "
                         "main memory, CONSOLE_EE_RAM_MB)",
                         size, console::GetSetting("CONSOLE_EE_RAM_MB").c_str());
  }
  return block;
}

void mem_Free(void* block)
{
  console::ee::HeapFree(block);
}

void mem_OnPauseEnter() {}
void mem_OnPauseLeave() {}
