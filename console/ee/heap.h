// heap.h -- the system heap: the C library's allocator of the console, carved from main memory.
//
// Serves malloc, memalign and free for the programs (every block lies in main memory, so its
// address fits a 32-bit word) and reports used and free totals. Thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>

namespace console::ee
{
// Sets up the heap over main memory from HEAP_START_OFFSET to its end (InitMemory first).
// Called by the program start-up; idempotent.
void InitHeap();
constexpr uint32_t HEAP_START_OFFSET =
    0x100000; // the first MiB stays the kernel's, as on the console

// malloc: 16-byte aligned; nullptr when no block is large enough.
void* HeapAlloc(size_t size);
// memalign: align is a power of two (64 for DMA buffers).
void* HeapAllocAligned(size_t align, size_t size);
// free: nullptr is ignored; a pointer the heap did not hand out is reported and ignored.
void HeapFree(void* p);
// realloc-free helpers a program uses for its memory report.
size_t HeapUsed();        // bytes in allocated blocks, headers included
size_t HeapFreeTotal();   // bytes in free blocks
size_t HeapLargestFree(); // the largest single allocation that would succeed now
// Usable size of an allocated block.
size_t HeapBlockSize(const void* p);
} // namespace console::ee
