// heap.cpp -- the game heap's block chain, handle tables and sub-heaps.
#include "car/core/heap.h"

#include <cstring>

#include "console/base/lifecycle.h"
#include "console/ee/heap.h"

using console::ee::AddrOf;
using console::ee::HostPtr;
using console::ee::Ptr32;

// Each heap is one contiguous run of blocks, header then payload, linked in address order from
// first to last. Allocation splits a free block and freeing merges it with free neighbours, so no
// two free blocks stay side by side. Frees, resizes and lookups take any address inside a block,
// or a handle slot's address, and find heap and block by walking the chains. g_mainHeap stands in
// wherever a null heap is passed and heads the list of sub-heaps, so heap_Init has to run first.
GameHeap* g_mainHeap = nullptr;

namespace
{
// 0xFFFFFFE0 rounds to itself, while 0xFFFFFFE1 + 31 would wrap to 0 and pass for a tiny request.
constexpr uint32_t MAX_REQUEST = 0xFFFFFFE0u; // larger sizes would wrap when rounded

// A payload of 0 bytes would start at the next block's header, and an address lookup would then
// find that block instead: every block keeps at least 32 bytes.
uint32_t RoundUp32(uint32_t n)
{
  // 1 gives 32, 33 gives 64.
  return n == 0 ? 32u : (n + 31u) & ~31u;
}

GameHeap* Resolve(GameHeap* heap)
{
  return heap ? heap : g_mainHeap;
}

uint32_t Addr(const void* p)
{
  // Addresses are kept in 32 bits, so heap memory has to lie below 4 GB.
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}

HeapBlock* BlockAt(uint32_t addr)
{
  return HostPtr<HeapBlock>(addr);
}

void* Payload(HeapBlock* b)
{
  return HostPtr<void>(Addr(b) + HEAP_HEADER_SIZE);
}

// Links `nb` right after `b`, updating the heap's last block.
void LinkAfter(GameHeap* heap, HeapBlock* b, HeapBlock* nb)
{
  nb->prev = b;
  nb->next = b->next;
  if (b->next)
    b->next->prev = nb;
  else
    heap->last = nb;
  b->next = nb;
}

void Unlink(GameHeap* heap, HeapBlock* b)
{
  if (b->prev)
    b->prev->next = b->next;
  else
    heap->first = b->next;
  if (b->next)
    b->next->prev = b->prev;
  else
    heap->last = b->prev;
}

// Clears the links too, so a header must be written before it is linked into the chain.
void WriteHeader(HeapBlock* b, uint32_t size, bool used)
{
  *b = HeapBlock{};
  b->magic = HEAP_MAGIC;
  b->size = size;
  b->used = used ? 1 : 0;
}

// Splits a free block of `size - r - 32` bytes off behind the first r bytes of b's payload.
void SplitBehind(GameHeap* heap, HeapBlock* b, uint32_t r)
{
  HeapBlock* rest = BlockAt(Addr(b) + HEAP_HEADER_SIZE + r);
  // Uses b's old size, so b->size may shrink only afterwards. With 224 bytes and r = 128, the rest
  // gets 224 - 128 - 32 = 64.
  WriteHeader(rest, b->size - r - HEAP_HEADER_SIZE, false);
  LinkAfter(heap, b, rest);
  b->size = r;
}

// Moves b's free successor to right behind r bytes of b's payload, with `successorSize` bytes.
void MoveSuccessor(GameHeap* heap, HeapBlock* b, uint32_t r, uint32_t successorSize)
{
  // The header is copied out before the new one is written, so the old and new places may overlap.
  const HeapBlock moved = *b->next;
  HeapBlock* nb = BlockAt(Addr(b) + HEAP_HEADER_SIZE + r);
  *nb = moved;
  nb->size = successorSize;
  nb->prev = b;
  b->next = nb;
  if (nb->next)
    nb->next->prev = nb;
  else
    heap->last = nb;
  b->size = r;
}

// Asks the heap's callback to make room for r bytes, the rounded size. Non-zero makes the caller
// search the whole chain again, so the callback must answer 0 once it can release nothing more, or
// the allocation never ends.
bool Retry(GameHeap* heap, uint32_t r)
{
  if (!heap->outOfMemory)
    return false;
  auto fn = reinterpret_cast<HeapOutOfMemoryFn>(static_cast<uintptr_t>(heap->outOfMemory));
  return fn(r) != 0;
}

uint32_t* NewSlotArray(GameHeap* heap, uint32_t count)
{
  // Tag 1 marks the heap's own bookkeeping, which a plain heap_Free, looking for tag 0, does not
  // match. A zero entry means a free handle, hence the clearing.
  auto* slots = static_cast<uint32_t*>(heap_AllocBlock(heap, count * 4, nullptr, 1));
  if (slots)
    std::memset(slots, 0, count * 4);
  return slots;
}

// The block and heap of an address for the free, resize, size and lock operations.
HeapBlock* Locate(const void* address, int8_t tag, GameHeap** heapOut)
{
  GameHeap* heap = heap_FindHeap(address);
  if (!heap)
    return nullptr;
  *heapOut = heap;
  return heap_FindBlock(heap, address, tag);
}
} // namespace

void heap_Init(uint16_t slots, uint16_t growStep)
{
  // The probe walks down in 64-byte steps from the bound until the C library gives a block;
  // starting at the largest block it can give reaches the same size without the long walk.
  uint32_t s = HEAP_PROBE_BOUND;
  const size_t largest = console::ee::HeapLargestFree();
  if (largest < s)
    s = static_cast<uint32_t>(largest) + 64;
  void* probe = nullptr;
  while (s > HEAP_LIBC_RESERVE + 1024)
  {
    s = (s - 64) & ~63u;
    probe = console::ee::HeapAllocAligned(64, s);
    if (probe)
      break;
  }
  if (probe)
    console::ee::HeapFree(probe);
  // The probe block is given back and a smaller one taken, which leaves HEAP_LIBC_RESERVE bytes to
  // the C library.
  void* memory = probe ? console::ee::HeapAllocAligned(64, s - HEAP_LIBC_RESERVE) : nullptr;
  if (!memory)
    console::StopProgram("heap: no block of %u bytes", HEAP_PROBE_BOUND - HEAP_LIBC_RESERVE);
  auto* heap = static_cast<GameHeap*>(memory);
  // The end must be stored before heap_InitHeader, which reads it from the record.
  heap->end = (Addr(memory) + s - HEAP_LIBC_RESERVE) & ~31u;
  g_mainHeap = heap;
  heap_InitHeader(heap, slots, growStep);
}

void heap_InitHeader(GameHeap* heap, uint16_t slots, uint16_t growStep)
{
  // Saved across the memset, which clears the whole record, including any out-of-memory callback
  // and the link to the next heap.
  const uint32_t end = heap->end;
  std::memset(static_cast<void*>(heap), 0, HEAP_RECORD_SIZE);
  heap->magic = HEAP_MAGIC;
  heap->end = end;
  HeapBlock* first = BlockAt(Addr(heap) + HEAP_RECORD_SIZE);
  WriteHeader(first, end - Addr(first) - HEAP_HEADER_SIZE, false);
  heap->first = first;
  heap->last = first;
  heap->growStep = growStep;
  heap->handles.count = slots;
  // The slot array comes out of this same heap, so the first block must already be linked. With no
  // slots, heap_AllocHandle creates the first array on demand.
  if (slots > 0)
    heap->handles.slots = NewSlotArray(heap, slots);
}

GameHeap* heap_CreateSub(GameHeap* parent, uint32_t size, uint16_t slots, uint16_t growStep)
{
  parent = Resolve(parent);
  if (!parent || size > MAX_REQUEST - HEAP_RECORD_SIZE)
    return nullptr;
  void* memory = heap_AllocBlock(parent, size + HEAP_RECORD_SIZE, nullptr, 1);
  if (!memory)
    return nullptr;
  auto* heap = static_cast<GameHeap*>(memory);
  // The same rounding as in heap_AllocBlock. If that handed out a slightly larger block, the
  // surplus stays outside the sub-heap.
  heap->end = Addr(memory) + RoundUp32(size + HEAP_RECORD_SIZE);
  heap_InitHeader(heap, slots, growStep);
  // Appending at the tail keeps a sub-heap behind its parent in the list, which heap_FindHeap
  // relies on.
  GameHeap* tail = g_mainHeap;
  while (tail->nextHeap)
    tail = tail->nextHeap.get();
  tail->nextHeap = heap;
  return heap;
}

void heap_SetOutOfMemory(GameHeap* heap, HeapOutOfMemoryFn fn)
{
  heap = Resolve(heap);
  if (heap)
    heap->outOfMemory = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(fn));
}

// First fit from the low end; heap_AllocTop searches from the high end.
void* heap_AllocBlock(GameHeap* heap, uint32_t size, uint32_t* handleSlot, int8_t tag)
{
  heap = Resolve(heap);
  if (!heap || size > MAX_REQUEST)
    return nullptr;
  const uint32_t r = RoundUp32(size);
  for (;;)
  {
    for (HeapBlock* b = heap->first.get(); b; b = b->next.get())
    {
      if (b->used || b->size < r)
        continue;
      // A split needs 32 bytes of header and at least 32 of payload. A request of 100 rounds to
      // 128; from a free block of 160 the remaining 32 are too few, so the caller gets all 160.
      if (b->size - r >= 64)
        SplitBehind(heap, b, r);
      b->used = 1;
      b->handleSlot = handleSlot;
      b->tag = tag;
      b->lockCount = 0;
      return Payload(b);
    }
    if (!Retry(heap, r))
      return nullptr;
  }
}

void* heap_Alloc(void* heap, int size)
{
  if (size < 0)
    return nullptr;
  return heap_AllocBlock(static_cast<GameHeap*>(heap), static_cast<uint32_t>(size), nullptr, 0);
}

void* heap_AllocTop(GameHeap* heap, uint32_t size)
{
  heap = Resolve(heap);
  if (!heap || size > MAX_REQUEST)
    return nullptr;
  const uint32_t r = RoundUp32(size);
  for (;;)
  {
    for (HeapBlock* b = heap->last.get(); b; b = b->prev.get())
    {
      if (b->used || b->size < r)
        continue;
      HeapBlock* result = b;
      if (b->size - r >= 64)
      {
        // The new block takes the end of b. With b->size 512 and r = 128 its header sits at b +
        // 384 and its payload ends at b + 544, where b's ended; b keeps 512 - 128 - 32 = 352.
        result = BlockAt(Addr(b) + b->size - r);
        WriteHeader(result, r, true);
        LinkAfter(heap, b, result);
        b->size -= r + HEAP_HEADER_SIZE;
      }
      result->used = 1;
      result->tag = 0;
      result->handleSlot = nullptr;
      return Payload(result);
    }
    if (!Retry(heap, r))
      return nullptr;
  }
}

// Returns the address of a slot that holds the block's address, not the block itself. The slot
// reads 0 again once the block is freed.
uint32_t* heap_AllocHandle(GameHeap* heap, uint32_t size)
{
  heap = Resolve(heap);
  if (!heap || (!heap->growStep && !heap->handles.slots))
    return nullptr;
  HandleTable* table = &heap->handles;
  if (!table->slots)
  {
    uint32_t* slots = NewSlotArray(heap, heap->growStep);
    if (!slots)
      return nullptr;
    table->count = heap->growStep;
    table->slots = slots;
    table->next = nullptr;
  }
  uint32_t* slot = nullptr;
  while (!slot)
  {
    for (uint32_t i = 0; i < table->count; ++i)
    {
      if (table->slots[i] == 0)
      {
        slot = &table->slots[i];
        break;
      }
    }
    if (slot)
      break;
    if (!table->next)
    {
      // Without a grow step the number of handles is fixed.
      if (!heap->growStep)
        return nullptr;
      auto* added =
          static_cast<HandleTable*>(heap_AllocBlock(heap, sizeof(HandleTable), nullptr, 1));
      if (!added)
        return nullptr;
      uint32_t* slots = NewSlotArray(heap, heap->growStep);
      if (!slots)
      {
        heap_FreeTagged(added, 1);
        return nullptr;
      }
      added->count = heap->growStep;
      added->slots = slots;
      added->next = nullptr;
      table->next = added;
    }
    table = table->next.get();
  }
  // The slot is filled only after success, so a failed allocation leaves it free for the next
  // call.
  void* data = heap_AllocBlock(heap, size, slot, 0);
  if (!data)
    return nullptr;
  *slot = Addr(data);
  return slot;
}

GameHeap* heap_FindHeap(const void* address)
{
  const uint32_t a = Addr(address);
  GameHeap* found = nullptr;
  // A sub-heap's range lies inside its parent's, so the last match is the innermost heap. The
  // sub-heap's own record lies before its first block and therefore still resolves to the parent.
  for (GameHeap* h = g_mainHeap; h; h = h->nextHeap.get())
    if (h->first.addr() <= a && a < h->end)
      found = h;
  return found;
}

HeapBlock* heap_FindBlock(GameHeap* heap, const void* address, int8_t tag)
{
  heap = Resolve(heap);
  if (!heap)
    return nullptr;
  uint32_t a = Addr(address);
  for (HandleTable* t = &heap->handles; t && t->slots; t = t->next.get())
  {
    const uint32_t base = t->slots.addr();
    // An address within a slot array counts as a handle and is replaced by the block address
    // stored there. An empty slot gives 0, which matches no block.
    if (a >= base && a - base < t->count * 4u)
    {
      a = *HostPtr<uint32_t>(a & ~3u);
      break;
    }
  }
  // A block spans from its header to the next header, so interior pointers match too; a different
  // tag gives null.
  for (HeapBlock* b = heap->first.get(); b; b = b->next.get())
    if (b->tag == tag && Addr(b) <= a && (!b->next || b->next.addr() > a))
      return b;
  return nullptr;
}

void heap_FreeTagged(const void* address, int8_t tag)
{
  GameHeap* heap = nullptr;
  HeapBlock* b = Locate(address, tag, &heap);
  if (!b || !b->used)
    return;
  if (b->handleSlot)
    *b->handleSlot = 0;
  HeapBlock* next = b->next.get();
  // The successor is merged first, then the whole is merged into a free predecessor. Freeing 64
  // bytes before a free 96 gives 64 + 96 + 32 = 192.
  if (next && !next->used)
  {
    b->size += next->size + HEAP_HEADER_SIZE;
    Unlink(heap, next);
  }
  b->handleSlot = nullptr;
  b->used = 0;
  b->tag = 0;
  b->lockCount = 0;
  HeapBlock* prev = b->prev.get();
  if (prev && !prev->used)
  {
    prev->size += b->size + HEAP_HEADER_SIZE;
    Unlink(heap, b);
  }
}

void heap_Free(const void* address)
{
  heap_FreeTagged(address, 0);
}

// Resizes in place and never moves the payload; false means the block is unchanged.
bool heap_ResizeTagged(const void* address, uint32_t newSize, int8_t tag)
{
  GameHeap* heap = nullptr;
  HeapBlock* b = Locate(address, tag, &heap);
  if (!b || !b->used || newSize > MAX_REQUEST)
    return false;
  const uint32_t r = RoundUp32(newSize);
  HeapBlock* next = b->next.get();
  if (b->size >= r)
  {
    if (next && !next->used)
    {
      if (b->size == r)
        return true;
      // The freed bytes go to the free successor, whatever their number: shrinking 128 to 64
      // before a free 64 leaves a free 128.
      MoveSuccessor(heap, b, r, next->size + (b->size - r));
    }
    else if (b->size - r >= 64)
      SplitBehind(heap, b, r);
    return true;
  }
  const uint32_t growth = r - b->size;
  if (!next || next->used || next->size + HEAP_HEADER_SIZE < growth)
    return false;
  // With b at 64 and a free 128 behind it, growing to 160 leaves a successor of 32. Growing to 192
  // would leave only 32 bytes including the header, so b takes everything and ends at 224.
  if (next->size + HEAP_HEADER_SIZE - growth < HEAP_HEADER_SIZE + 32)
  {
    // Too little would be left behind a header: the successor is taken whole.
    b->size += next->size + HEAP_HEADER_SIZE;
    Unlink(heap, next);
    return true;
  }
  MoveSuccessor(heap, b, r, next->size - growth);
  return true;
}

bool heap_Resize(const void* address, uint32_t newSize)
{
  return heap_ResizeTagged(address, newSize, 0);
}

uint32_t heap_GetSize(const void* address)
{
  GameHeap* heap = nullptr;
  HeapBlock* b = Locate(address, 0, &heap);
  // The block's real size, which can exceed the size asked for; 0 when no block with tag 0 is
  // found.
  return b ? b->size : 0;
}

void heap_Lock(const void* address, int release)
{
  GameHeap* heap = nullptr;
  HeapBlock* b = Locate(address, 0, &heap);
  // Blocks owned by a handle are not counted. The count stops at 0 and at 255 instead of wrapping.
  if (!b || b->handleSlot)
    return;
  if (release)
  {
    if (b->lockCount > 0)
      --b->lockCount;
  }
  else if (b->lockCount < 255)
    ++b->lockCount;
}

uint32_t heap_LargestFree(GameHeap* heap)
{
  heap = Resolve(heap);
  uint32_t largest = 0;
  for (HeapBlock* b = heap ? heap->first.get() : nullptr; b; b = b->next.get())
    if (!b->used && b->size > largest)
      largest = b->size;
  // Rounded down to 64, so a largest block of 224 reports 192 and one of 32 reports 0.
  return largest & ~63u;
}
