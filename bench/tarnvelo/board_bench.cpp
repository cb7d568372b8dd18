// board_bench.cpp -- emulated instructions per second of the 68010 interpreter on the polygon
// driving board: the interpreter's register and memory loop reading work RAM and writing main
// RAM through the board's page table and flat blocks.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/mc68000/m68k_loop.h"
#include "voruzid/ClassicBoard/include/Board.h"
#include "voruzid/Tarnvelo_Unit/include/TarnveloBoard.h"
#include "voruzid/mc68000/m68k.h"

namespace
{
// The loop reads work RAM and writes main RAM.
constexpr auto PROGRAM = m68k_bench::LoopProgram(0x900000, 0xFF8000);

M68kCpu g_cpu;

void PutRom16(uint32_t a, uint16_t v)
{
  BoardProgramRom()[a] = static_cast<uint8_t>(v >> 8);
  BoardProgramRom()[a + 1] = static_cast<uint8_t>(v);
}

void LoadMachine()
{
  BoardAllocate();
  PutRom16(0, 0x00FF);
  PutRom16(2, 0xFFF0);
  PutRom16(4, 0x0000);
  PutRom16(6, 0x0400);
  for (size_t i = 0; i < std::size(PROGRAM); i++)
    PutRom16(m68k_bench::LOOP_START + 2 * static_cast<uint32_t>(i), PROGRAM[i]);
  BoardConnectCpu();
  M68kBuildOpcodeTable(&g_cpu);
  M68kReset();
}

void BM_BoardLoop(benchmark::State& state)
{
  m68k_bench::RunLoop(state, g_cpu, LoadMachine);
}
BENCHMARK(BM_BoardLoop)->MinTime(2.0);
} // namespace
