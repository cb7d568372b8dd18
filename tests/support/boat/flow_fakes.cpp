// flow_fakes.cpp -- game-flow services for the engine core's tests.
#include "tests/support/boat/flow_fakes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "boat/engine/obsys.h"
#include "console/ee/fileio.h"
#include "console/ee/heap.h"
#include "console/ee/memory.h"
#include "port/ps2File.h"
#include "port/ps2LinearLoad.h"

uint32_t gameloop_FrameCounter;
uint32_t game_Adjustments[NVRAM_ADJUSTMENTS];

namespace
{
constexpr uint32_t GUARD = 4096;
constexpr uint8_t GUARD_BYTE = 0xA5;
uint8_t* s_block;
uint32_t s_size;
uint8_t* s_base;
uint8_t* s_top;
uint8_t* s_low;
uint8_t* s_high;
uint32_t s_frames;
uint32_t s_operator[NVRAM_ADJUSTMENTS];
uint32_t s_waits;
int s_credits;
int s_needed = 1;
bool s_abortRaised;

uint8_t* RoundUp(uint8_t* p)
{
  return console::ee::HostPtr<uint8_t>((console::ee::AddrOf(p) + 31) & ~31u);
}
uint8_t* RoundDown(uint8_t* p)
{
  return console::ee::HostPtr<uint8_t>(console::ee::AddrOf(p) & ~31u);
}
} // namespace

namespace boat_fakes
{
void Init(uint32_t levelHeapSize)
{
  console::ee::InitMemory();
  console::ee::InitHeap();
  if (s_block)
    console::ee::HeapFree(s_block);
  s_block = static_cast<uint8_t*>(console::ee::HeapAllocAligned(64, levelHeapSize + 2 * GUARD));
  if (!s_block)
  {
    std::printf("boat_fakes: no %u bytes for the level heap\n", levelHeapSize);
    std::abort();
  }
  std::memset(s_block, GUARD_BYTE, GUARD);
  std::memset(s_block + GUARD + levelHeapSize, GUARD_BYTE, GUARD);
  s_size = levelHeapSize;
  levelheap_Init(s_block + GUARD, levelHeapSize);
  s_frames = 0;
  gameloop_FrameCounter = 0;
  s_waits = 0;
  s_credits = 0;
  s_needed = 1;
  s_abortRaised = false;
  std::memset(s_operator, 0, sizeof(s_operator));
  std::memset(game_Adjustments, 0, sizeof(game_Adjustments));
}

bool GuardsIntact()
{
  for (uint32_t i = 0; i < GUARD; ++i)
    if (s_block[i] != GUARD_BYTE || s_block[GUARD + s_size + i] != GUARD_BYTE)
      return false;
  return true;
}

uint8_t* LevelBase()
{
  return s_base;
}
uint8_t* LevelTop()
{
  return s_top;
}
void SetFrameCount(uint32_t count)
{
  s_frames = count;
}
uint32_t* OperatorAdjustments()
{
  return s_operator;
}
uint32_t WaitDrawingCalls()
{
  return s_waits;
}
void SetCredits(int credits, int needed)
{
  s_credits = credits;
  s_needed = needed;
  s_abortRaised = false;
}
} // namespace boat_fakes

void levelheap_Init(void* base, uint32_t size)
{
  auto* b = static_cast<uint8_t*>(base);
  s_base = RoundUp(b);
  s_top = RoundDown(b + size);
  s_low = s_base;
  s_high = s_top;
}

void* levelheap_Alloc(uint32_t size, int end)
{
  size = (size + 31) & ~31u;
  if (end == 0)
  {
    uint8_t* p = s_low;
    s_low += size;
    return p;
  }
  s_high -= size;
  return s_high;
}

void* levelheap_GetEnd(int end)
{
  return end == 0 ? s_low : s_high;
}

void levelheap_SetEnd(void* address, int end)
{
  (end == 0 ? s_low : s_high) = static_cast<uint8_t*>(address);
}

uint32_t levelheap_BytesFree()
{
  return s_high > s_low ? static_cast<uint32_t>(s_high - s_low) : 0;
}

uint32_t sys_GetFrameCount()
{
  return s_frames;
}

void sys_ResetTickBase() {}

void nvram_GetAdjustments(uint32_t* buffer)
{
  std::memcpy(buffer, s_operator, sizeof(s_operator));
}

int ps2disp_WaitDrawing()
{
  ++s_waits;
  return 0;
}

void llSetMode(int mode)
{
  s_ll.mode = static_cast<uint8_t>(mode);
}

void llOpen(const char* name)
{
  if (s_ll.mode == 1)
  {
    const std::string path = std::string("host0:") + name;
    s_ll._fd = console::ee::FioOpen(path.c_str(),
                                    console::ee::FIO_WRONLY | console::ee::FIO_CREAT |
                                        console::ee::FIO_TRUNC);
  }
  else if (s_ll.mode == 2)
  {
    const std::string path = std::string("lins\\") + name;
    s_ll._fd = ps2FileOpen(path.c_str(), 1);
  }
  if ((s_ll.mode == 1 || s_ll.mode == 2) && s_ll._fd < 0)
    std::printf("failed to open lin: %s\n", name);
  s_ll.suspended = 0;
}

void llClose()
{
  if (s_ll._fd < 0)
    return;
  if (s_ll.mode == 1)
    console::ee::FioClose(s_ll._fd);
  else if (s_ll.mode == 2)
    ps2FileClose(s_ll._fd);
  s_ll._fd = -1;
}

void llSuspend()
{
  s_ll.suspended = 1;
}

void llResume()
{
  s_ll.suspended = 0;
}

void attract_CheckAbortLoad()
{
  if (s_credits >= s_needed && !s_abortRaised)
  {
    s_abortRaised = true;
    obsys_RequestAbort();
  }
}
