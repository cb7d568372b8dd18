// standin_levelheap.cpp -- STAND-IN of the level heap (boat/game/levelheap.cpp) for programs
// without it: two ends of 32-byte blocks over the block boat_fakes::Init sets aside, with the
// allocation log and the overrun refusal of flow_fakes.h.
#include "boat/engine/flow.h"
#include "console/ee/memory.h"
#include "tests/support/boat/flow_knobs.h"

namespace
{
uint8_t* s_low;
uint8_t* s_high;

uint8_t* RoundUp(uint8_t* p)
{
  return console::ee::HostPtr<uint8_t>((console::ee::AddrOf(p) + 31) & ~31u);
}
uint8_t* RoundDown(uint8_t* p)
{
  return console::ee::HostPtr<uint8_t>(console::ee::AddrOf(p) & ~31u);
}
} // namespace

void levelheap_Init(void* base, uint32_t size)
{
  auto* b = static_cast<uint8_t*>(base);
  s_low = RoundUp(b);
  s_high = RoundDown(b + size);
}

void* levelheap_Alloc(uint32_t size, int end)
{
  size = (size + 31) & ~31u;
  if (boat_fakes::knobs::allocLog)
    boat_fakes::knobs::allocLog->push_back({static_cast<uint32_t>(s_high - s_low), size});
  if (boat_fakes::knobs::refuseOverrun && size > levelheap_BytesFree())
    return nullptr;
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
