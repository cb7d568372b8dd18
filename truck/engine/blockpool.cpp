// blockpool.cpp -- fixed-size pools.
#include "truck/engine/blockpool.h"

#include "truck/engine/level.h"

using console::ee::HostPtr;

// Carves one level-heap block into a header and equal elements, and hands them out through a free
// list. Create fills the list, Alloc takes its head, and Free puts an element back at the head.
// The two counters follow these calls, and GetByIndex takes their sum as the element count.
BlockPool* blockpool_Create(uint32_t elementSize, uint32_t count, int linkAtEnd)
{
  // Worked out in 64 bits so that a huge request cannot wrap before the size test. A 42-byte
  // element with its link at the end takes 52 bytes.
  const uint64_t stride = (uint64_t(elementSize) + (linkAtEnd ? 8 : 0) + 3) & ~uint64_t(3);
  const uint64_t bytes = sizeof(BlockPool) + stride * count;
  // A free element must hold the 8-byte list link.
  if (stride < 8 || bytes > 0xFFFFFFFFu)
    return nullptr;
  auto* pool = static_cast<BlockPool*>(level_Alloc(static_cast<uint32_t>(bytes)));
  if (!pool)
    return nullptr;
  pool->freeCount = count;
  pool->usedCount = 0;
  pool->stride = static_cast<uint32_t>(stride);
  pool->unused = 0;
  auto* first = reinterpret_cast<uint8_t*>(pool + 1);
  pool->first = first;
  list_Init(&pool->freeList, linkAtEnd ? pool->stride - 8 : 0);
  list_AddBlock(&pool->freeList, first, pool->stride, count);
  return pool;
}

void* blockpool_Alloc(BlockPool* pool)
{
  if (pool->freeCount < 1)
    return nullptr;
  --pool->freeCount;
  ++pool->usedCount;
  return list_RemoveHead(&pool->freeList);
}

void blockpool_Free(BlockPool* pool, void* element)
{
  ++pool->freeCount;
  if (pool->usedCount > 0)
    --pool->usedCount;
  list_AddHead(&pool->freeList, element);
}

void* blockpool_PeekFree(const BlockPool* pool)
{
  return list_GetHead(&pool->freeList);
}

uint32_t blockpool_GetFreeCount(const BlockPool* pool)
{
  return pool->freeCount;
}

void* blockpool_GetByIndex(const BlockPool* pool, int32_t index)
{
  if (index < 0 || uint32_t(index) >= pool->freeCount + pool->usedCount)
    return nullptr;
  return pool->first.get() + uint32_t(index) * pool->stride;
}

int32_t blockpool_GetIndex(const BlockPool* pool, const void* element)
{
  return static_cast<int32_t>((static_cast<const uint8_t*>(element) - pool->first.get()) /
                              static_cast<int32_t>(pool->stride));
}
