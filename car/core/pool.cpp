// pool.cpp -- element pools: take from the free list, release back to it.
#include "car/core/pool.h"

using console::ee::HostPtr;

namespace
{
// Links are stored as 32-bit words, so pointers are narrowed to addresses here and Links widens
// them back.
uint32_t Addr(const void* p)
{
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}

uint32_t* Links(uint32_t element)
{
  return HostPtr<uint32_t>(element);
}
} // namespace

void pool_Init(ElementPool* pool, void* storage, uint32_t elementSize, uint32_t count,
               uint8_t doubly)
{
  pool->doubly = doubly;
  pool->count = count;
  pool->elementSize = elementSize;
  pool->storage = static_cast<uint8_t*>(storage);
  pool->used = nullptr;
  pool->free = storage;
  if (!storage || count == 0)
  {
    pool->free = nullptr;
    return;
  }
  const uint32_t base = Addr(storage);
  // Chains each element's first word to the next address; the last gets 0. Base 0x1000, size 32
  // and count 3 give 0x1020, 0x1040, 0.
  for (uint32_t i = 0; i + 1 < count; ++i)
    Links(base + i * elementSize)[0] = base + (i + 1) * elementSize;
  Links(base + (count - 1) * elementSize)[0] = 0;
}

void* pool_Take(ElementPool* pool)
{
  const uint32_t e = pool->free.addr();
  if (!e)
    return nullptr;
  uint32_t* links = Links(e);
  pool->free = console::ee::Ptr32<void>(links[0]);
  // Word 0 serves both lists, so the free link must be read before this overwrites it.
  links[0] = pool->used.addr();
  if (pool->doubly)
  {
    // A zero prev marks the head of the used list; pool_Release relies on it.
    links[1] = 0;
    if (pool->used)
      Links(pool->used.addr())[1] = e;
  }
  pool->used = console::ee::Ptr32<void>(e);
  return HostPtr<void>(e);
}

void pool_Release(ElementPool* pool, void* element)
{
  const uint32_t e = Addr(element);
  if (!e)
    return;
  uint32_t* links = Links(e);
  // Unlinks without a search, so the element must be in use.
  if (pool->doubly)
  {
    if (links[0])
      Links(links[0])[1] = links[1];
    if (links[1])
      Links(links[1])[0] = links[0];
    else
      pool->used = console::ee::Ptr32<void>(links[0]);
  }
  else
  {
    uint32_t prev = 0;
    uint32_t at = pool->used.addr();
    while (at && at != e)
    {
      prev = at;
      at = Links(at)[0];
    }
    if (!at)
      return;
    if (prev)
      Links(prev)[0] = links[0];
    else
      pool->used = console::ee::Ptr32<void>(links[0]);
  }
  // Goes to the front: the element released last is taken first.
  links[0] = pool->free.addr();
  pool->free = console::ee::Ptr32<void>(e);
}
