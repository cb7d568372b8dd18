// meshmem.cpp -- the mesh memory arena. A request past the free space is refused with a message
// and null, both ends as they were.
#include "truck/game/meshmem.h"

#include <cstdio>

#include "truck/engine/flow.h"

namespace
{
// Hands out 4-byte-aligned blocks from one range, upwards from the low end or downwards from the
// high end, until the two meet. Blocks are not freed one by one: memory comes back when an end is
// set to an earlier address or reset to its initial place.
uintptr_t s_end[2] = {0, 0};
uintptr_t s_initial[2] = {0, 0};
} // namespace

int meshmem_Init(void* base, uint32_t size)
{
  const auto b = reinterpret_cast<uintptr_t>(base);
  s_initial[0] = s_end[0] = (b + 3) & ~uintptr_t{3};
  s_initial[1] = s_end[1] = (b + size) & ~uintptr_t{3};
  if (s_end[1] < s_end[0])
    s_initial[1] = s_end[1] = s_end[0];
  return 1;
}

void* meshmem_Alloc(uint32_t bytes, int end)
{
  // Whole words keep both ends aligned: 5 bytes take 8.
  const uintptr_t n = (uintptr_t{bytes} + 3) & ~uintptr_t{3};
  if (s_end[1] - s_end[0] < n)
  {
    std::printf("meshmem_Alloc: %u bytes do not fit the %u free\n", bytes, meshmem_BytesFree());
    return nullptr;
  }
  if (end != 0)
  {
    // The high end moves first because the block starts at the new end; a low block starts at the
    // old one.
    s_end[1] -= n;
    return reinterpret_cast<void*>(s_end[1]);
  }
  const uintptr_t p = s_end[0];
  s_end[0] += n;
  return reinterpret_cast<void*>(p);
}

void* meshmem_GetEnd(int end)
{
  return reinterpret_cast<void*>(s_end[end != 0 ? 1 : 0]);
}

void meshmem_SetEnd(int end, void* mark)
{
  s_end[end != 0 ? 1 : 0] = reinterpret_cast<uintptr_t>(mark);
}

uint32_t meshmem_BytesFree()
{
  return static_cast<uint32_t>(s_end[1] - s_end[0]);
}

void meshmem_ResetEnd(int end)
{
  s_end[end != 0 ? 1 : 0] = s_initial[end != 0 ? 1 : 0];
}

void meshmem_ResetBoth()
{
  s_end[0] = s_initial[0];
  s_end[1] = s_initial[1];
}
