// heap.h -- the game heap: one block taken at start-up, carved into blocks and sub-heaps.
//
// Blocks form a doubly linked chain in address order, each behind a 32-byte header; allocation
// is first fit from the low or the high end, freeing merges with free neighbours at once.
// Blocks can be reached through handles (slots in growable tables). Every address is a 32-bit
// word of main memory, so the records keep the sizes the game's data and tools assume.
// Main thread only.
#pragma once

#include <cstdint>

#include "console/ee/memory.h"

constexpr uint32_t HEAP_MAGIC = 0xfedcba98;
constexpr uint32_t HEAP_HEADER_SIZE = 32;
constexpr uint32_t HEAP_RECORD_SIZE = 64;       // the first block header lies this far into a heap
constexpr uint32_t HEAP_PROBE_BOUND = 29007616; // stack base - program end - 102,400
constexpr uint32_t HEAP_LIBC_RESERVE = 29696;   // left to the C library's own use

struct HeapBlock
{
  uint32_t magic;
  console::ee::Ptr32<HeapBlock> next; // address order; null for the last block
  console::ee::Ptr32<HeapBlock> prev;
  uint32_t size;                           // payload bytes, a multiple of 32
  console::ee::Ptr32<uint32_t> handleSlot; // the slot that refers to this block, if any
  uint8_t used;
  int8_t tag; // 0 ordinary, 1 the heap's own blocks
  uint8_t lockCount;
  uint8_t pad[9];
};
static_assert(sizeof(HeapBlock) == HEAP_HEADER_SIZE);

struct HandleTable
{
  uint32_t count;
  console::ee::Ptr32<uint32_t> slots; // each slot holds a payload address or 0 when free
  console::ee::Ptr32<HandleTable> next;
};
static_assert(sizeof(HandleTable) == 12);

using HeapOutOfMemoryFn = int (*)(uint32_t roundedSize);

struct GameHeap
{
  uint32_t magic;
  console::ee::Ptr32<GameHeap> nextHeap;
  console::ee::Ptr32<HeapBlock> first;
  console::ee::Ptr32<HeapBlock> last;
  uint32_t end; // one past the heap's last byte, a multiple of 32
  uint16_t growStep;
  uint16_t pad;
  HandleTable handles;
  uint32_t outOfMemory; // a HeapOutOfMemoryFn (code lies below 4 GiB); nonzero asks again
};
static_assert(sizeof(GameHeap) == 40 && sizeof(GameHeap) <= HEAP_RECORD_SIZE);

// The main heap; every operation treats a null heap as this one.
extern GameHeap* g_mainHeap;

// Creates the main heap from the console's system heap (the probe bound less the C library's
// reserve). The size is fixed: no option changes it.
void heap_Init(uint16_t slots, uint16_t growStep);
// Writes a heap record at `heap` (its end already set) and one free block over the rest.
void heap_InitHeader(GameHeap* heap, uint16_t slots, uint16_t growStep);
// Carves a sub-heap of `size` bytes out of the parent and appends it to the heap list; null when
// the parent has no room.
GameHeap* heap_CreateSub(GameHeap* parent, uint32_t size, uint16_t slots, uint16_t growStep);
void heap_SetOutOfMemory(GameHeap* heap, HeapOutOfMemoryFn fn);

// Allocations answer null when no free block fits (after the out-of-memory callback, if any).
void* heap_AllocBlock(GameHeap* heap, uint32_t size, uint32_t* handleSlot, int8_t tag);
// The port layer's car build allocates through this form (port/ps2Helper.h); a negative size
// answers null.
void* heap_Alloc(void* heap, int size);
void* heap_AllocTop(GameHeap* heap, uint32_t size);
// The address of the handle slot; the data is reached by reading the slot.
uint32_t* heap_AllocHandle(GameHeap* heap, uint32_t size);

// These take a payload, any address inside a block or a handle. An address no heap holds, or
// whose block has another tag, changes nothing.
void heap_FreeTagged(const void* address, int8_t tag);
void heap_Free(const void* address);
// Shrinks or grows in place; a growth the free successor cannot hold changes nothing and
// answers false.
bool heap_ResizeTagged(const void* address, uint32_t newSize, int8_t tag);
bool heap_Resize(const void* address, uint32_t newSize);
uint32_t heap_GetSize(const void* address); // 0 when no block holds the address
void heap_Lock(const void* address, int release);
uint32_t heap_LargestFree(GameHeap* heap);
GameHeap* heap_FindHeap(const void* address);
HeapBlock* heap_FindBlock(GameHeap* heap, const void* address, int8_t tag);

// The payload address kept in a handle slot.
inline void* heap_Deref(const uint32_t* handle)
{
  return console::ee::HostPtr<void>(*handle);
}
