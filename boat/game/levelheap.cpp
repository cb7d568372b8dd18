// levelheap.cpp -- the level heap: one block handed out from both ends, released by marks.
#include "boat/engine/flow.h"

#include "console/ee/memory.h"

namespace
{
// Console addresses: base and limit of the span, and the two ends (0 low, 1 high).
uint32_t s_base;
uint32_t s_limit;
uint32_t s_ends[2];
} // namespace

void levelheap_Init(void* base, uint32_t size)
{
  const uint32_t start = console::ee::AddrOf(base);
  s_base = (start + 31) & ~31u;
  s_limit = (start + size) & ~31u;
  if (s_limit < s_base)
    s_limit = s_base;
  s_ends[0] = s_base;
  s_ends[1] = s_limit;
}

void* levelheap_Alloc(uint32_t size, int end)
{
  // A request beyond the free space gives nothing and leaves both ends, so they never cross.
  if (size > levelheap_BytesFree())
    return nullptr;
  const uint32_t rounded = (size + 31) & ~31u;
  if (rounded > levelheap_BytesFree())
    return nullptr;
  if (end == 0)
  {
    const uint32_t block = s_ends[0];
    s_ends[0] += rounded;
    return console::ee::HostPtr<void>(block);
  }
  s_ends[1] -= rounded;
  return console::ee::HostPtr<void>(s_ends[1]);
}

void* levelheap_GetEnd(int end)
{
  return console::ee::HostPtr<void>(s_ends[end == 0 ? 0 : 1]);
}

void levelheap_SetEnd(void* address, int end)
{
  s_ends[end == 0 ? 0 : 1] = console::ee::AddrOf(address);
}

uint32_t levelheap_BytesFree()
{
  return s_ends[1] > s_ends[0] ? s_ends[1] - s_ends[0] : 0;
}
