// fwmem.h -- the framework's allocations: every block lies in main memory, so the 32-bit
// addresses that records keep (directory names, DMA references) fit.
#pragma once

#include <cstddef>
#include <cstdint>

// A block of size bytes aligned to align (a power of two); nullptr when none is free.
void* FwAlloc(size_t size, size_t align = 16);
// Frees a block of FwAlloc; nullptr is ignored.
void FwFree(void* p);
// Bytes the heap holds free in all, and in its largest block.
size_t FwHeapFreeTotal();
size_t FwHeapLargestFree();

// A free-running tick counter (the EE timer the resource and timing figures use).
uint32_t FwReadTimer();
