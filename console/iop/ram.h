// ram.h -- the I/O processor's 2 MiB of RAM and its addresses.
//
// I/O-processor addresses are offsets into this arena, as on the hardware, so they fit the
// 32-bit words that cross to the main processor. Whatever such a word refers to lives here
// (allocated through sysmem), never in a module's own static data. Every address handed in
// from outside (RPC, SIF DMA, the main processor's heap service) is checked with Translate.
#pragma once

#include <cstdint>

namespace console::iop
{
constexpr uint32_t RAM_SIZE = 2u << 20;
constexpr uint32_t BAD_ADDR = 0xFFFFFFFFu; // AddrOf of a pointer outside I/O-processor RAM

// Host pointer of the first byte of I/O-processor RAM (mapped on first use).
uint8_t* RamBase();

// The host pointer of [addr, addr + size) of I/O-processor RAM; nullptr when any byte of it
// lies outside.
void* Translate(uint32_t addr, uint32_t size);

// True when [addr, addr + size) lies inside I/O-processor RAM.
constexpr bool IsRamRange(uint32_t addr, uint32_t size)
{
  return addr <= RAM_SIZE && size <= RAM_SIZE - addr;
}

// The I/O-processor address of a host pointer into its RAM; BAD_ADDR for any other pointer.
uint32_t AddrOf(const void* p);

// True when p points into I/O-processor RAM with room for size bytes.
bool IsRamPointer(const void* p, uint32_t size);

// Zeroes the whole RAM (reboot).
void ClearRam();
} // namespace console::iop
