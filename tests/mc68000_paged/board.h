// board.h -- a small board for the 68000 build's tests: the top-down board's geometry (size
// 0x4FFFF, 4 KB pages), RAM at 0-0x3FFFF and 0x7C000-0x7FFFF (0xFFC000 folds there), a recording
// device page at 0x40000 that raises the interrupt level it is written, nothing elsewhere.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "voruzid/mc68000_paged/mc68000.h"

namespace mc68000_test
{
struct DeviceWrite
{
  uint32_t address, value;
};
inline std::vector<DeviceWrite> g_deviceWrites;

// Words to 0x40000 raise their low 3 bits as an interrupt level; nothing is stored.
inline int DeviceHandler(uint32_t address, uint32_t value)
{
  g_deviceWrites.push_back({address, value});
  if (address == 0x40000 && (value & 7))
    Mc68000Interrupt(value & 7);
  return 0;
}

inline void SetUpBoard()
{
  AddressSpace& space = Mc68000Space();
  space.Create(0x4FFFF, 0x1000);
  space.MapMemory(0x00000, 0x3FFFF, 0);
  space.MapRegion(0x40000, 0x40FFF, &DeviceHandler);
  space.MapMemory(0x7C000, 0x7FFFF, 0);
  g_deviceWrites.clear();
}

inline void Poke8(uint32_t address, uint32_t value)
{
  *Mc68000Space().GetPointer(address) = static_cast<uint8_t>(value);
}
inline void Poke16(uint32_t address, uint32_t value)
{
  Poke8(address, value >> 8);
  Poke8(address + 1, value);
}
inline void Poke32(uint32_t address, uint32_t value)
{
  Poke16(address, value >> 16);
  Poke16(address + 2, value);
}
inline void PokeWords(uint32_t address, std::initializer_list<uint16_t> words)
{
  for (uint16_t w : words)
  {
    Poke16(address, w);
    address += 2;
  }
}

// A processor in supervisor mode with mask 7 at pc, stacks at 0xFFFF00 (SSP) and 0xFFFE00 (USP).
inline void SetUpCpu(uint32_t pc)
{
  Poke32(0, 0xFFFF00);
  Poke32(4, pc);
  Mc68000Reset();
  g_mc68000.usp = 0xFFFE00;
}

// Runs one instruction (a budget of 0) and returns what it cost.
inline int RunOne()
{
  Mc68000Run(0);
  return -g_mc68000.cycles;
}
} // namespace mc68000_test
