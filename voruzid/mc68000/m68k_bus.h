// m68k_bus.h -- the 68010's memory path: page-table dispatch with a flat-memory shortcut.
#pragma once

#include <cstdint>
#include <cstring>

#include "voruzid/mc68000/m68k.h"

namespace m68k
{
// A handler as the run loop calls it: the opcode, pc past the opcode, the counter after the
// opcode's 4 cycles, and the flat block pc runs in: words at addresses below limit are read at
// host address base + address (limit 0: no block, every fetch looks its address up).
using Threaded = void (*)(uint32_t opcode, uint32_t pc, int32_t cycles, uintptr_t base,
                          uint32_t limit);

// The table the run loop dispatches through (the handlers table holds the same instructions as
// plain functions), and the table an opcode looked up afresh is passed to: the same one, or while
// a single instruction is stepped (which runs with no block), one whose every entry gives control
// back.
extern Threaded g_threaded[0x10000];
extern Threaded* g_next;
// Where a handler chain that cannot turn its calls into jumps unwinds to the run loop.
extern uintptr_t g_stackFloor;

// Page handlers chosen by address bits 20-23.
extern const PageHandlers* g_pages;
// Flat blocks are 32 KB: fine enough that a board's RAM can go flat beside a device or a
// smaller memory in the same 64 KB.
constexpr uint32_t FLAT_BLOCK_BITS = 15;
constexpr uint32_t FLAT_BLOCK_SIZE = 1u << FLAT_BLOCK_BITS;
constexpr uint32_t FLAT_BLOCKS = 1u << (32 - FLAT_BLOCK_BITS);
// Host memory of flat blocks by address bits 15-31, the 24-bit map repeated above bit 23
// (null: go through the page handlers).
extern const uint8_t* g_fastRead[FLAT_BLOCKS];
extern uint8_t* g_fastWrite[FLAT_BLOCKS];

inline uint16_t LoadBe16(const uint8_t* p)
{
  uint16_t v;
  std::memcpy(&v, p, 2);
  return __builtin_bswap16(v);
}
inline uint32_t LoadBe32(const uint8_t* p)
{
  uint32_t v;
  std::memcpy(&v, p, 4);
  return __builtin_bswap32(v);
}
inline void StoreBe16(uint8_t* p, uint16_t v)
{
  v = __builtin_bswap16(v);
  std::memcpy(p, &v, 2);
}
inline void StoreBe32(uint8_t* p, uint32_t v)
{
  v = __builtin_bswap32(v);
  std::memcpy(p, &v, 4);
}

// The 68010 build: every access is reduced to 24 bits and served whole by the page of its first
// byte.
struct PageBus
{
  static constexpr M68kState& R = g_m68k;
  static constexpr Threaded* Table = g_threaded;
  static constexpr Threaded*& NextTable = g_next;
  static constexpr uintptr_t& StackFloor = g_stackFloor;
  // Memory goes through flat blocks and page handlers (not one paged address space).
  static constexpr bool PAGED = false;
  // The game's idle loop ends on the word ASR of memory at 0x1A714.
  static constexpr bool ASR_IDLE = true;

  static void SplitSr() { M68kSplitSr(); }
  static void AssembleSr() { M68kAssembleSr(); }
  static void CheckInterrupts() { M68kCheckInterrupts(); }
  static void DebugPrint(const char* text) { M68kDebugPrint(text); }
  static void UnassignedOpcode() { M68kUnassignedOpcode(); }

  static uint8_t Read8(uint32_t a)
  {
    if (const uint8_t* p = ReadPtr(a)) [[likely]]
      return *p;
    return g_pages[(a >> 20) & 15].read8(a & 0xFFFFFF);
  }
  static uint16_t Read16(uint32_t a)
  {
    if (const uint8_t* p = ReadPtr(a)) [[likely]]
      return LoadBe16(p);
    return g_pages[(a >> 20) & 15].read16(a & 0xFFFFFF);
  }
  static uint32_t Read32(uint32_t a)
  {
    if (const uint8_t* p = ReadPtr(a)) [[likely]]
      return LoadBe32(p);
    return g_pages[(a >> 20) & 15].read32(a & 0xFFFFFF);
  }
  static void Write8(uint32_t a, uint32_t v)
  {
    if (uint8_t* p = WritePtr(a)) [[likely]]
      *p = static_cast<uint8_t>(v);
    else
      g_pages[(a >> 20) & 15].write8(a & 0xFFFFFF, static_cast<uint8_t>(v));
  }
  static void Write16(uint32_t a, uint32_t v)
  {
    if (uint8_t* p = WritePtr(a)) [[likely]]
      StoreBe16(p, static_cast<uint16_t>(v));
    else
      g_pages[(a >> 20) & 15].write16(a & 0xFFFFFF, static_cast<uint16_t>(v));
  }
  static void Write32(uint32_t a, uint32_t v)
  {
    if (uint8_t* p = WritePtr(a)) [[likely]]
      StoreBe32(p, v);
    else
      g_pages[(a >> 20) & 15].write32(a & 0xFFFFFF, v);
  }
  // Host memory of a flat byte, or null when the page handlers must serve it.
  static const uint8_t* ReadPtr(uint32_t a)
  {
    const uint8_t* p = g_fastRead[a >> FLAT_BLOCK_BITS];
    return p ? p + (a & (FLAT_BLOCK_SIZE - 1)) : nullptr;
  }
  static uint8_t* WritePtr(uint32_t a)
  {
    uint8_t* p = g_fastWrite[a >> FLAT_BLOCK_BITS];
    return p ? p + (a & (FLAT_BLOCK_SIZE - 1)) : nullptr;
  }
  // The page handlers, with a 24-bit address.
  static uint32_t SlowRead8(uint32_t a) { return g_pages[a >> 20].read8(a); }
  static uint32_t SlowRead16(uint32_t a) { return g_pages[a >> 20].read16(a); }
  static uint32_t SlowRead32(uint32_t a) { return g_pages[a >> 20].read32(a); }
  static void SlowWrite8(uint32_t a, uint32_t v)
  {
    g_pages[a >> 20].write8(a, static_cast<uint8_t>(v));
  }
  static void SlowWrite16(uint32_t a, uint32_t v)
  {
    g_pages[a >> 20].write16(a, static_cast<uint16_t>(v));
  }
  static void SlowWrite32(uint32_t a, uint32_t v) { g_pages[a >> 20].write32(a, v); }
  // Where a hooked JSR continues.
  static uint32_t JsrHook(uint32_t callSite, uint32_t target);
  // The ASR.W slice-end check: the program's routine (M68kSetSliceEnd) or M68kEndSlice.
  static void EndSlice();
};
} // namespace m68k
