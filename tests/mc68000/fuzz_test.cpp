// fuzz_test.cpp -- random programs, memory and interrupts: the interpreter must stay inside the
// emulated memory, never crash the host and always end its slice.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "voruzid/mc68000/m68k.h"

namespace
{
// 64 KB mirrored over the whole address space: even 64 KB blocks flat, odd ones through handlers.
constexpr uint32_t SIZE = 0x10000;
std::vector<uint8_t> g_mem(SIZE + 4);
uint32_t g_hookXor;

uint8_t Read8(uint32_t a) { return g_mem[a & (SIZE - 1)]; }
uint16_t Read16(uint32_t a) { return static_cast<uint16_t>(Read8(a) << 8 | Read8(a + 1)); }
uint32_t Read32(uint32_t a) { return static_cast<uint32_t>(Read16(a)) << 16 | Read16(a + 2); }
void Write8(uint32_t a, uint8_t v)
{
  g_mem[a & (SIZE - 1)] = v;
  // A device cell that raises an interrupt while the program writes to it.
  if ((a & (SIZE - 1)) == 0xFFF1)
    M68kInterrupt(v & 7);
}
void Write16(uint32_t a, uint16_t v)
{
  Write8(a, static_cast<uint8_t>(v >> 8));
  Write8(a + 1, static_cast<uint8_t>(v));
}
void Write32(uint32_t a, uint32_t v)
{
  Write16(a, static_cast<uint16_t>(v >> 16));
  Write16(a + 2, static_cast<uint16_t>(v));
}

constexpr PageHandlers PAGE = {Read8, Write8, Read16, Write16, Read32, Write32};
const PageHandlers PAGES[16] = {PAGE, PAGE, PAGE, PAGE, PAGE, PAGE, PAGE, PAGE,
                                PAGE, PAGE, PAGE, PAGE, PAGE, PAGE, PAGE, PAGE};

uint32_t Hook(uint32_t, uint32_t target) { return target ^ g_hookXor; }

M68kCpu g_cpu;

uint32_t Take32(const uint8_t*& p, const uint8_t* end)
{
  uint32_t v = 0;
  for (int i = 0; i < 4 && p < end; i++)
    v = v << 8 | *p++;
  return v;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static bool built = false;
  if (!built)
  {
    M68kSetPageTable(PAGES);
    for (uint32_t block = 0; block < 256; block += 2)
      M68kMapFlat(block << 16, (block << 16) | 0xFFFF, g_mem.data(), true);
    M68kSetJsrHook(Hook);
    M68kBuildOpcodeTable(&g_cpu);
    built = true;
  }
  const uint8_t* p = data;
  const uint8_t* end = data + size;
  for (uint32_t& r : g_m68k.regs)
    r = Take32(p, end);
  g_m68k.sr = static_cast<uint16_t>(Take32(p, end));
  M68kSplitSr();
  g_m68k.vbr = Take32(p, end);
  g_m68k.usp = Take32(p, end);
  g_hookXor = Take32(p, end) & 0xFFFFFE;
  const uint32_t irqs = Take32(p, end);
  // The rest fills memory, repeated.
  if (p < end)
  {
    // Whole copies of the rest, then doubling what is there (a byte loop costs more than the
    // run it prepares).
    const size_t n = std::min<size_t>(static_cast<size_t>(end - p), g_mem.size());
    std::memcpy(g_mem.data(), p, n);
    for (size_t have = n; have < g_mem.size(); have *= 2)
      std::memcpy(g_mem.data() + have, g_mem.data(), std::min(have, g_mem.size() - have));
  }
  else
    std::memset(g_mem.data(), 0, g_mem.size());
  g_m68k.pc = g_m68k.regs[0] & 0xFFFFFE;
  for (uint32_t& pending : g_m68k.pendingIrq)
    pending = 0;
  g_m68k.cycles = 0;
  for (int slice = 0; slice < 4; slice++)
  {
    g_m68k.cycles += 2000;
    M68kExecute(&g_cpu);
    if (g_m68k.cycles >= 0)
      __builtin_trap();
    M68kInterrupt((irqs >> (3 * slice)) & 7);
  }
  return 0;
}
