// sysmem.h -- I/O-processor memory allocation (AllocSysMemory, FreeSysMemory, the free-size
// queries) over the 2 MiB RAM.
//
// Blocks are 256-byte aligned. The kernel's resident part sits at the bottom of RAM and every
// loaded module holds a block for its code, so the free figures look like a console's: about
// 1.4 MiB free once the platform modules are loaded. Thread-safe; also used by the main
// processor's heap service.
#pragma once

#include <cstdint>

namespace console::iop
{
enum AllocMode : int
{
  ALLOC_FIRST = 0,   // lowest free block that fits
  ALLOC_LAST = 1,    // highest free block that fits, taken from its top
  ALLOC_ADDRESS = 2, // exactly at addr (which must be free)
};

constexpr uint32_t SYSMEM_ALIGN = 256;
// What the kernel and its ROM modules hold from a reboot on.
constexpr uint32_t KERNEL_RESIDENT_SIZE = 0x50000;

// A host pointer into I/O-processor RAM (AddrOf gives its address), or nullptr when no free
// block holds size bytes. size 0 is refused.
void* AllocSysMemory(int mode, uint32_t size, void* addr);
// 0, or -1 for a pointer that is not the start of an allocated block (reported).
int FreeSysMemory(void* p);
uint32_t QueryMemSize();        // RAM size
uint32_t QueryMaxFreeMemSize(); // largest block AllocSysMemory would give now
uint32_t QueryTotalFreeMemSize();
// Size of the block starting at p (0 when p is no block's start).
uint32_t QueryBlockSize(const void* p);

// Stand-in internals (reboot, module loader):
// Frees everything and takes the kernel's resident part again.
void ResetSysMemory();
// Allocation by I/O-processor address: an address, or BAD_ADDR when nothing fits.
uint32_t AllocSysMemoryAddr(int mode, uint32_t size, uint32_t addr = 0);
int FreeSysMemoryAddr(uint32_t addr);
} // namespace console::iop
