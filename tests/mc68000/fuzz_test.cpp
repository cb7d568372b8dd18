// fuzz_test.cpp -- random programs, memory and interrupts: the interpreter must stay inside the
// emulated memory, never crash the host and always end its slice.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/support/fuzz_seeds.h"
#include "voruzid/mc68000/m68k.h"

namespace
{
// 64 KB mirrored over the whole address space: even 64 KB blocks flat, odd ones through handlers.
constexpr uint32_t SIZE = 0x10000;
std::vector<uint8_t> g_mem(SIZE + 4);
uint32_t g_hookXor;

uint8_t Read8(uint32_t a)
{
  return g_mem[a & (SIZE - 1)];
}
uint16_t Read16(uint32_t a)
{
  return static_cast<uint16_t>(Read8(a) << 8 | Read8(a + 1));
}
uint32_t Read32(uint32_t a)
{
  return static_cast<uint32_t>(Read16(a)) << 16 | Read16(a + 2);
}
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

uint32_t Hook(uint32_t, uint32_t target)
{
  return target ^ g_hookXor;
}

M68kCpu g_cpu;

uint32_t Take32(const uint8_t*& p, const uint8_t* end)
{
  uint32_t v = 0;
  for (int i = 0; i < 4 && p < end; i++)
    v = v << 8 | *p++;
  return v;
}
void Put32(std::vector<uint8_t>& v, size_t at, uint32_t w)
{
  if (v.size() < at + 4)
    v.resize(at + 4);
  for (int i = 0; i < 4; i++)
    v[at + i] = static_cast<uint8_t>(w >> (24 - 8 * i));
}

// An input: registers D0-D7/A0-A7 (D0 is the start address), SR, VBR, USP, the hook's XOR and
// the interrupt plan (3 bits a slice), then memory from address 0: vectors to a handler at
// 0x500 that returns, `code` at 0x400, a subroutine at 0x600 that returns.
std::vector<uint8_t> Program(const std::vector<uint16_t>& code, uint32_t sr, uint32_t d2,
                             uint32_t a0)
{
  std::vector<uint8_t> regs;
  const uint32_t values[21] = {0x400, 5,      d2, 0, 0,      0, 0,
                               0,     a0,     0,  0, 0,      0, 0,
                               0,     0x8000, sr, 0, 0x7000, 0, 1 | 2 << 3 | 7 << 6};
  for (size_t i = 0; i < 21; i++)
    Put32(regs, 4 * i, values[i]);
  std::vector<uint8_t> memory(0x602, 0);
  Put32(memory, 0, 0x8000);
  for (uint32_t vector = 1; vector < 256; vector++)
    Put32(memory, 4 * vector, vector == 1 ? 0x400 : 0x500);
  for (size_t i = 0; i < code.size(); i++)
  {
    memory[0x400 + 2 * i] = static_cast<uint8_t>(code[i] >> 8);
    memory[0x401 + 2 * i] = static_cast<uint8_t>(code[i]);
  }
  memory[0x500] = 0x4E, memory[0x501] = 0x73; // RTE
  memory[0x600] = 0x4E, memory[0x601] = 0x75; // RTS
  regs.insert(regs.end(), memory.begin(), memory.end());
  return regs;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(
      []
      {
        // Supervisor mode: a counted loop that writes the interrupt cell, a subroutine call
        // through the hook, round again; interrupts of levels 1, 2 and 7 between slices.
        fuzz_seeds::Write("loop_irq_jsr", Program({0x7005,         // MOVEQ #5,D0
                                                   0x5281,         // ADDQ.L #1,D1
                                                   0x11C0, 0xFFF1, // MOVE.B D0,$FFF1.W
                                                   0x51C8, 0xFFF8, // DBRA D0,*-6
                                                   0x4EB8, 0x0600, // JSR $600.W
                                                   0x60EE},        // BRA.S start
                                                  0x2000, 0, 0));
        // User mode: a trap, a division by zero, a word read at an odd address, a privileged
        // write of SR, round again.
        fuzz_seeds::Write("user_exceptions", Program({0x4E40,         // TRAP #0
                                                      0x80C2,         // DIVU D2,D0
                                                      0x3010,         // MOVE.W (A0),D0
                                                      0x46FC, 0x2700, // MOVE #$2700,SR
                                                      0x60F4},        // BRA.S start
                                                     0x0000, 0, 0x1001));
      });
  return 0;
}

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
