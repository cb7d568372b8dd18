// heap.cpp -- a boundary-tag, first-fit allocator over main memory.
//
// Each block starts with a 16-byte header {size, previous block's size, used flag}; free blocks
// are linked in address order through their first payload words, so neighbours coalesce on free.
#include "console/ee/heap.h"

#include <mutex>

#include "console/base/log.h"
#include "console/ee/memory.h"

namespace console::ee
{
namespace
{
constexpr uint32_t HEADER = 16;
constexpr uint32_t MIN_BLOCK = 32;
constexpr uint32_t USED_MAGIC = 0xA110C8ED;
constexpr uint32_t FREE_MAGIC = 0xF4EEB10C;

struct Block
{
  uint32_t size;      // whole block, header included, multiple of 16
  uint32_t prev_size; // 0 for the first block
  uint32_t magic;     // USED_MAGIC or FREE_MAGIC
  uint32_t pad;
  uint32_t next_free; // free blocks only: address of the next free block, 0 at the end
  uint32_t prev_free;
};
static_assert(sizeof(Block) == 24);

std::mutex s_mutex;
uint32_t s_begin = 0, s_end = 0, s_free_head = 0;
size_t s_used = 0;

Block* At(uint32_t addr)
{
  return HostPtr<Block>(addr);
}

uint32_t Next(uint32_t b)
{
  const uint32_t n = b + At(b)->size;
  return n < s_end ? n : 0;
}

void Unlink(uint32_t b)
{
  Block* blk = At(b);
  if (blk->prev_free)
    At(blk->prev_free)->next_free = blk->next_free;
  else
    s_free_head = blk->next_free;
  if (blk->next_free)
    At(blk->next_free)->prev_free = blk->prev_free;
}

void LinkInOrder(uint32_t b)
{
  uint32_t prev = 0, cur = s_free_head;
  while (cur && cur < b)
  {
    prev = cur;
    cur = At(cur)->next_free;
  }
  At(b)->prev_free = prev;
  At(b)->next_free = cur;
  if (prev)
    At(prev)->next_free = b;
  else
    s_free_head = b;
  if (cur)
    At(cur)->prev_free = b;
}

// Splits free block b so that it keeps `size` bytes; the rest becomes a free block after it.
void SplitFree(uint32_t b, uint32_t size)
{
  Block* blk = At(b);
  const uint32_t rest = blk->size - size;
  if (rest < MIN_BLOCK)
    return;
  const uint32_t r = b + size;
  Block* rb = At(r);
  rb->size = rest;
  rb->prev_size = size;
  rb->magic = FREE_MAGIC;
  blk->size = size;
  if (const uint32_t n = Next(r))
    At(n)->prev_size = rest;
  rb->prev_free = b;
  rb->next_free = blk->next_free;
  if (blk->next_free)
    At(blk->next_free)->prev_free = r;
  blk->next_free = r;
}

uint32_t RoundUp(uint32_t v, uint32_t a)
{
  return (v + a - 1) & ~(a - 1);
}

void* AllocLocked(size_t align, size_t size)
{
  if (size > s_end - s_begin || align > (1u << 24))
    return nullptr;
  const uint32_t need = RoundUp(static_cast<uint32_t>(size) + HEADER, 16);
  const uint32_t want = need < MIN_BLOCK ? MIN_BLOCK : need;
  for (uint32_t b = s_free_head; b; b = At(b)->next_free)
  {
    const uint32_t payload = b + HEADER;
    uint32_t aligned = RoundUp(payload, static_cast<uint32_t>(align));
    // A front gap must be big enough to stand as a free block of its own.
    if (aligned != payload && aligned - payload < MIN_BLOCK)
      aligned = RoundUp(payload + MIN_BLOCK, static_cast<uint32_t>(align));
    const uint32_t front = aligned - payload;
    if (At(b)->size < front + want)
      continue;
    uint32_t blk = b;
    if (front)
    {
      SplitFree(b, front);
      blk = b + front;
    }
    SplitFree(blk, want);
    Unlink(blk);
    At(blk)->magic = USED_MAGIC;
    s_used += At(blk)->size;
    return HostPtr<void>(blk + HEADER);
  }
  return nullptr;
}
} // namespace

void InitHeap()
{
  std::lock_guard lock(s_mutex);
  if (s_begin)
    return;
  InitMemory();
  s_begin = RAM_BASE + HEAP_START_OFFSET;
  s_end = RAM_BASE + RamSize();
  Block* b = At(s_begin);
  b->size = s_end - s_begin;
  b->prev_size = 0;
  b->magic = FREE_MAGIC;
  b->next_free = b->prev_free = 0;
  s_free_head = s_begin;
  s_used = 0;
}

void* HeapAlloc(size_t size)
{
  InitHeap();
  std::lock_guard lock(s_mutex);
  return AllocLocked(16, size);
}

void* HeapAllocAligned(size_t align, size_t size)
{
  InitHeap();
  if (align < 16)
    align = 16;
  if (align & (align - 1))
    return nullptr;
  std::lock_guard lock(s_mutex);
  return AllocLocked(align, size);
}

void HeapFree(void* p)
{
  if (!p)
    return;
  std::lock_guard lock(s_mutex);
  const uint32_t addr = AddrOf(p);
  uint32_t b = addr - HEADER;
  if (addr < s_begin + HEADER || addr >= s_end || (addr & 15) || At(b)->magic != USED_MAGIC)
  {
    Log("heap: free of 0x%08x, which the heap did not hand out (ignored)", addr);
    return;
  }
  s_used -= At(b)->size;
  At(b)->magic = FREE_MAGIC;
  LinkInOrder(b);
  // Coalesce with the following block, then with the preceding one.
  if (const uint32_t n = Next(b); n && At(n)->magic == FREE_MAGIC)
  {
    Unlink(n);
    At(b)->size += At(n)->size;
    if (const uint32_t nn = Next(b))
      At(nn)->prev_size = At(b)->size;
  }
  if (At(b)->prev_size)
  {
    const uint32_t pv = b - At(b)->prev_size;
    if (At(pv)->magic == FREE_MAGIC)
    {
      Unlink(b);
      At(pv)->size += At(b)->size;
      if (const uint32_t n = Next(pv))
        At(n)->prev_size = At(pv)->size;
    }
  }
}

size_t HeapUsed()
{
  InitHeap();
  std::lock_guard lock(s_mutex);
  return s_used;
}

size_t HeapFreeTotal()
{
  InitHeap();
  std::lock_guard lock(s_mutex);
  return (s_end - s_begin) - s_used;
}

size_t HeapLargestFree()
{
  InitHeap();
  std::lock_guard lock(s_mutex);
  uint32_t best = 0;
  for (uint32_t b = s_free_head; b; b = At(b)->next_free)
    if (At(b)->size > best)
      best = At(b)->size;
  return best > HEADER ? best - HEADER : 0;
}

size_t HeapBlockSize(const void* p)
{
  const uint32_t b = AddrOf(p) - HEADER;
  return At(b)->size - HEADER;
}
} // namespace console::ee
