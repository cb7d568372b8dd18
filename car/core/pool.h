// pool.h -- fixed-size element pools over caller storage, with a free and a used list.
//
// Every element begins with a `next` word, then `prev` in a doubly linked pool; the free list is
// singly linked. The pool never allocates. Main thread only.
#pragma once

#include <cstdint>

#include "console/ee/memory.h"

struct ElementPool
{
  uint8_t doubly;
  uint8_t pad[3];
  uint32_t count;
  uint32_t elementSize;
  console::ee::Ptr32<uint8_t> storage;
  console::ee::Ptr32<void> used;
  console::ee::Ptr32<void> free;
};
static_assert(sizeof(ElementPool) == 24);

void pool_Init(ElementPool* pool, void* storage, uint32_t elementSize, uint32_t count,
               uint8_t doubly);
// Null when every element is in use.
void* pool_Take(ElementPool* pool);
// An element not in use changes nothing in a singly linked pool.
void pool_Release(ElementPool* pool, void* element);
