// blockpool.h -- fixed-size pools of equal records in one block from the level heap's high end:
// a 36-byte header followed by the elements, the free ones on a List (their link in their first
// 8 bytes, or behind the element when the link sits at the end).
#pragma once

#include <cstdint>

#include "console/ee/memory.h"
#include "engine/list.h"

struct BlockPool
{
  uint32_t freeCount;
  uint32_t usedCount;
  uint32_t stride; // element size, + 8 with the link at the end, rounded up to 4
  uint32_t unused;
  console::ee::Ptr32<uint8_t> first;
  List freeList;
};
static_assert(sizeof(BlockPool) == 36);

// Null when the level heap has no room.
BlockPool* blockpool_Create(uint32_t elementSize, uint32_t count, int linkAtEnd);
// The first free element, or null.
void* blockpool_Alloc(BlockPool* pool);
// Back to the head of the free list (the next allocation returns it).
void blockpool_Free(BlockPool* pool, void* element);
void* blockpool_PeekFree(const BlockPool* pool);
uint32_t blockpool_GetFreeCount(const BlockPool* pool);
// Null for an index below 0 or not below the element count.
void* blockpool_GetByIndex(const BlockPool* pool, int32_t index);
int32_t blockpool_GetIndex(const BlockPool* pool, const void* element);
