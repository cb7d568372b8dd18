// levelheap.cpp -- the two-ended level heap.
#include "truck/engine/levelheap.h"

#include "truck/engine/figure.h"

namespace
{
// Keeps one block of memory as two stacks growing towards each other, with an optional reserve cut
// off below them. Allocation just moves an end, so there are no block headers and no single frees;
// memory returns when an end is set back to a mark or to its start. Each such move of the high end
// is reported to the figure code.
struct LevelHeap
{
  uintptr_t lowEnd = 0, highEnd = 0;
  uintptr_t lowStart = 0, highStart = 0;
  uintptr_t reserveBase = 0;
  uint32_t reserveSize = 0;
};
LevelHeap s_heap;

// A size above 0xFFFFFFFC would wrap to 0 here, so callers must refuse it first, as Fits in
// level.cpp does.
uint32_t Round4(uint32_t n)
{
  return (n + 3u) & ~3u;
}
} // namespace

int levelheap_Init(void* base, uint32_t size, uint32_t reserve)
{
  auto b = reinterpret_cast<uintptr_t>(base);
  s_heap.reserveBase = 0;
  s_heap.reserveSize = 0;
  if (reserve != 0 && reserve < size)
  {
    s_heap.reserveBase = b;
    s_heap.reserveSize = reserve;
    b += reserve;
    size -= reserve;
  }
  s_heap.lowStart = (b + 3) & ~uintptr_t(3);
  s_heap.highStart = (b + size) & ~uintptr_t(3);
  s_heap.lowEnd = s_heap.lowStart;
  s_heap.highEnd = s_heap.highStart;
  figure_HeapReleased(reinterpret_cast<void*>(s_heap.highEnd));
  return 1;
}

void* levelheap_Alloc(uint32_t size, int fromHigh)
{
  const uint32_t n = Round4(size);
  if (!fromHigh)
  {
    const uintptr_t at = s_heap.lowEnd;
    s_heap.lowEnd += n;
    return reinterpret_cast<void*>(at);
  }
  s_heap.highEnd -= n;
  return reinterpret_cast<void*>(s_heap.highEnd);
}

void* levelheap_GetEnd(int which)
{
  return reinterpret_cast<void*>(which ? s_heap.highEnd : s_heap.lowEnd);
}

void levelheap_SetEnd(void* mark, int which)
{
  (which ? s_heap.highEnd : s_heap.lowEnd) = reinterpret_cast<uintptr_t>(mark);
  // The figure model lives at the high end; released, it would dangle.
  if (which)
    figure_HeapReleased(mark);
}

uint32_t levelheap_BytesFree()
{
  // Unsigned difference: it means free space only while the low end has not passed the high end.
  return static_cast<uint32_t>(s_heap.highEnd - s_heap.lowEnd);
}

void levelheap_ResetEnd(int which)
{
  if (which)
  {
    s_heap.highEnd = s_heap.highStart;
    figure_HeapReleased(reinterpret_cast<void*>(s_heap.highEnd));
  }
  else
    s_heap.lowEnd = s_heap.lowStart;
}

void levelheap_ResetBoth()
{
  levelheap_ResetEnd(LEVELHEAP_LOW);
  levelheap_ResetEnd(LEVELHEAP_HIGH);
}

void* levelheap_ReserveBase()
{
  return reinterpret_cast<void*>(s_heap.reserveBase);
}

uint32_t levelheap_ReserveSize()
{
  return s_heap.reserveSize;
}
