// heap_check.h -- walks a game heap's chain and reports the first broken invariant.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "car/core/heap.h"

namespace car_test
{
// Empty when the chain is whole: blocks back to back from the first header to the end, links
// both ways, `last` right, sizes multiples of 32, no two free neighbours, free blocks clean.
inline std::string CheckHeapChain(const GameHeap* heap)
{
  const HeapBlock* prev = nullptr;
  uint32_t expect = heap->first.addr();
  if (expect != console::ee::AddrOf(heap) + HEAP_RECORD_SIZE)
    return "first block not 64 bytes in";
  for (const HeapBlock* b = heap->first.get(); b; b = b->next.get())
  {
    const uint32_t at = console::ee::AddrOf(b);
    if (at != expect)
      return "gap or overlap at " + std::to_string(at);
    if (b->magic != HEAP_MAGIC)
      return "magic lost at " + std::to_string(at);
    if (b->prev.get() != prev)
      return "prev link broken at " + std::to_string(at);
    if (b->size % 32)
      return "size not a multiple of 32 at " + std::to_string(at);
    if (!b->used && (b->handleSlot || b->tag || b->lockCount))
      return "free block keeps owner fields at " + std::to_string(at);
    if (prev && !prev->used && !b->used)
      return "two free neighbours at " + std::to_string(at);
    if (b->handleSlot && *b->handleSlot != at + HEAP_HEADER_SIZE)
      return "handle slot does not point back at " + std::to_string(at);
    expect = at + HEAP_HEADER_SIZE + b->size;
    prev = b;
  }
  if (prev != heap->last.get())
    return "last is not the final block";
  if (expect != heap->end)
    return "chain ends at " + std::to_string(expect) + ", heap at " + std::to_string(heap->end);
  return {};
}

// For fuzz targets: stops the run, naming the target, when a guard of `size` bytes beside what the
// code under test may write has lost its fill `v`.
inline void AbortIfGuardChanged(const char* target, const void* p, uint8_t v, uint32_t size,
                                const char* which)
{
  const auto* b = static_cast<const uint8_t*>(p);
  for (uint32_t i = 0; i < size; ++i)
    if (b[i] != v)
    {
      std::fprintf(stderr, "%s: the %s guard changed at %u\n", target, which, i);
      std::abort();
    }
}
} // namespace car_test
