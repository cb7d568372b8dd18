// fuzz_test.cpp -- random programs and memory over the top-down board's geometry (128 pages of
// 4 KB) with ROM, RAM, device and unmapped pages: the 68000 build must stay inside the address
// space's blocks (the sanitizers watch the host side), never crash and always end its slice.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "voruzid/mc68000_paged/mc68000.h"
#include "tests/support/fuzz_target.h"

namespace
{
uint8_t* g_rom;
uint8_t* g_ram;
uint8_t* g_device;
uint32_t g_deviceAnswer;

// Devices store every other word and raise the level in the value's low bits now and then.
int DeviceHandler(uint32_t address, uint32_t value)
{
  if ((address & 0xFE) == 0x10)
    Mc68000Interrupt(value & 7);
  return static_cast<int>((address >> 1 ^ g_deviceAnswer) & 1);
}

uint32_t Take32(const uint8_t*& p, const uint8_t* end)
{
  uint32_t v = 0;
  for (int i = 0; i < 4 && p < end; i++)
    v = v << 8 | *p++;
  return v;
}

// The rest repeated over the block: one copy, then doubling what is there (a copy per repeat
// of a short rest was most of an input's time).
void Fill(uint8_t* block, size_t size, const uint8_t* p, const uint8_t* end)
{
  const size_t n = static_cast<size_t>(end - p) < size ? static_cast<size_t>(end - p) : size;
  if (n == 0)
  {
    std::memset(block, 0x4E, size);
    return;
  }
  std::memcpy(block, p, n);
  for (size_t have = n; have < size; have *= 2)
    std::memcpy(block + have, block, have < size - have ? have : size - have);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static bool mapped = false;
  AddressSpace& space = Mc68000Space();
  if (!mapped)
  {
    space.Create(0x4FFFF, 0x1000);
    g_rom = space.MapMemory(0x00000, 0x3FFFF, 1);                 // pages 0-63
    g_device = space.MapRegion(0x40000, 0x41FFF, &DeviceHandler); // pages 64-65
    space.MapMemory(0x60000, 0x60FFF, 2);                         // page 96, pages 66-95 unmapped
    g_ram = space.MapMemory(0x7C000, 0x7FFFF, 0);                 // pages 124-127 (0xFFC000 up)
    mapped = true;
  }
  const uint8_t* p = data;
  const uint8_t* end = data + size;
  for (uint32_t& r : g_mc68000.regs)
    r = Take32(p, end);
  g_mc68000.sr = static_cast<uint16_t>(Take32(p, end));
  Mc68000SplitSr();
  g_mc68000.usp = Take32(p, end);
  g_mc68000.ssp = Take32(p, end);
  g_deviceAnswer = Take32(p, end);
  const uint32_t irqs = Take32(p, end);
  g_mc68000.pc = Take32(p, end);
  Fill(g_rom, 0x40000, p, end);
  Fill(g_ram, 0x4000, p, end);
  Fill(g_device, 0x2000, p, end);
  for (uint32_t& pending : g_mc68000.pendingIrq)
    pending = 0;
  for (int slice = 0; slice < 4; slice++)
  {
    Mc68000Run(488);
    if (g_mc68000.cycles >= 0)
      __builtin_trap();
    Mc68000Interrupt((irqs >> (3 * slice)) & 7);
  }
  return 0;
}
