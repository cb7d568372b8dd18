// m68k_bench.cpp -- emulated instructions per second of the 68010 interpreter on a tight loop.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/mc68000/m68k_loop.h"
#include "voruzid/mc68000/m68k.h"

namespace
{
// 1 MB of RAM on page 0 (plus the guard bytes a flat mapping needs); other pages read 0.
std::vector<uint8_t> g_ram(0x100000 + 4);

uint8_t Read8(uint32_t a)
{
  return a < 0x100000 ? g_ram[a] : 0;
}
uint16_t Read16(uint32_t a)
{
  return a < 0x100000 ? static_cast<uint16_t>(g_ram[a] << 8 | g_ram[a + 1]) : 0;
}
uint32_t Read32(uint32_t a)
{
  return static_cast<uint32_t>(Read16(a)) << 16 | Read16(a + 2);
}
void Write8(uint32_t a, uint8_t v)
{
  if (a < 0x100000)
    g_ram[a] = v;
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

constexpr PageHandlers RAM = {Read8, Write8, Read16, Write16, Read32, Write32};
const PageHandlers PAGES[16] = {RAM, RAM, RAM, RAM, RAM, RAM, RAM, RAM,
                                RAM, RAM, RAM, RAM, RAM, RAM, RAM, RAM};

constexpr auto PROGRAM = m68k_bench::LoopProgram(0x10000, 0x80000);

M68kCpu g_cpu;

void LoadMachine()
{
  for (uint8_t& b : g_ram)
    b = 0;
  Write32(0, 0x8000);
  Write32(4, m68k_bench::LOOP_START);
  for (size_t i = 0; i < std::size(PROGRAM); i++)
    Write16(m68k_bench::LOOP_START + 2 * static_cast<uint32_t>(i), PROGRAM[i]);
  M68kSetPageTable(PAGES);
  M68kMapFlat(0, 0x0FFFFF, g_ram.data(), true);
  M68kBuildOpcodeTable(&g_cpu);
  M68kReset();
}

void BM_M68kLoop(benchmark::State& state)
{
  m68k_bench::RunLoop(state, g_cpu, LoadMachine);
}
BENCHMARK(BM_M68kLoop)->MinTime(2.0);
} // namespace
