// test_machine.h -- a small 68010 board for the interpreter's tests: 1 MB of RAM on page 0, an
// interrupting device on page 6, nothing elsewhere.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "voruzid/mc68000/m68k.h"

namespace m68k_test
{
constexpr uint32_t RAM_SIZE = 0x100000;

// RAM plus the guard bytes a flat mapping needs for a long at its last byte.
inline std::vector<uint8_t> g_ram(RAM_SIZE + 4);
// Words written to the device at 0x600000 (each one also raises that interrupt level).
inline std::vector<uint16_t> g_deviceWrites;

inline uint8_t RamRead8(uint32_t a)
{
  return g_ram[a & (RAM_SIZE - 1)];
}
inline uint16_t RamRead16(uint32_t a)
{
  return static_cast<uint16_t>(RamRead8(a) << 8 | RamRead8(a + 1));
}
inline uint32_t RamRead32(uint32_t a)
{
  return static_cast<uint32_t>(RamRead16(a)) << 16 | RamRead16(a + 2);
}
inline void RamWrite8(uint32_t a, uint8_t v)
{
  g_ram[a & (RAM_SIZE - 1)] = v;
}
inline void RamWrite16(uint32_t a, uint16_t v)
{
  RamWrite8(a, static_cast<uint8_t>(v >> 8));
  RamWrite8(a + 1, static_cast<uint8_t>(v));
}
inline void RamWrite32(uint32_t a, uint32_t v)
{
  RamWrite16(a, static_cast<uint16_t>(v >> 16));
  RamWrite16(a + 2, static_cast<uint16_t>(v));
}

inline uint8_t NoRead8(uint32_t)
{
  return 0;
}
inline uint16_t NoRead16(uint32_t)
{
  return 0;
}
inline uint32_t NoRead32(uint32_t)
{
  return 0;
}
inline void NoWrite8(uint32_t, uint8_t) {}
inline void NoWrite16(uint32_t, uint16_t) {}
inline void NoWrite32(uint32_t, uint32_t) {}
inline void DeviceWrite16(uint32_t a, uint16_t v)
{
  if (a == 0x600000)
  {
    g_deviceWrites.push_back(v);
    M68kInterrupt(v & 7);
  }
}

constexpr PageHandlers RAM_PAGE = {RamRead8,   RamWrite8, RamRead16,
                                   RamWrite16, RamRead32, RamWrite32};
constexpr PageHandlers NO_PAGE = {NoRead8, NoWrite8, NoRead16, NoWrite16, NoRead32, NoWrite32};
constexpr PageHandlers DEVICE_PAGE = {NoRead8,       NoWrite8, NoRead16,
                                      DeviceWrite16, NoRead32, NoWrite32};
constexpr PageHandlers PAGES[16] = {RAM_PAGE,    NO_PAGE, NO_PAGE, NO_PAGE, NO_PAGE, NO_PAGE,
                                    DEVICE_PAGE, NO_PAGE, NO_PAGE, NO_PAGE, NO_PAGE, NO_PAGE,
                                    NO_PAGE,     NO_PAGE, NO_PAGE, NO_PAGE};

inline M68kCpu g_cpu;

// Clears RAM, installs the board (RAM flat or through its handlers) and builds the table once.
inline void SetUpMachine(bool flat)
{
  std::fill(g_ram.begin(), g_ram.end(), 0);
  g_deviceWrites.clear();
  M68kSetPageTable(PAGES);
  M68kUnmapFlat(0, 0xFFFFFF);
  if (flat)
    M68kMapFlat(0, RAM_SIZE - 1, g_ram.data(), true);
  M68kSetJsrHook(nullptr);
  M68kSetDebugSink(nullptr);
  g_m68k.vbr = 0; // as at program start; a processor reset keeps it
  g_m68k.usp = 0;
  static bool built = false;
  if (!built)
  {
    M68kBuildOpcodeTable(&g_cpu);
    built = true;
  }
}

// Runs exactly one instruction (unless it ends the slice itself) and returns its cost.
inline int RunOne()
{
  g_m68k.cycles = 0;
  M68kExecute(&g_cpu);
  return -g_m68k.cycles;
}
} // namespace m68k_test
