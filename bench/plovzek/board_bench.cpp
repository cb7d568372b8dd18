// board_bench.cpp -- emulated instructions per second of the tube racer's 68010 build: the
// interpreter's register and memory loop reading ROM and writing main RAM through the board's
// page map and flat blocks.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/mc68000/m68k_loop.h"
#include "voruzid/Plovzek_Unit/include/PlovzekBoard.h"
#include "voruzid/Plovzek_Unit/include/PlovzekGsp.h"
#include "voruzid/Plovzek_Unit/include/PlovzekM68k.h"
#include "voruzid/mc68000/m68k.h"

namespace
{
// The loop reads the ROM at 0x10000 and writes main RAM at 0xFF8000.
constexpr auto PROGRAM = m68k_bench::LoopProgram(0x10000, 0xFF8000);

M68kCpu g_cpu;

void PutRom16(uint32_t a, uint16_t v)
{
  PlovzekRom()[a] = static_cast<uint8_t>(v >> 8);
  PlovzekRom()[a + 1] = static_cast<uint8_t>(v);
}

void LoadMachine()
{
  PlovzekGspResetHle();
  PlovzekAllocMemory();
  PutRom16(0, 0x00FF);
  PutRom16(2, 0xFFF0);
  PutRom16(4, 0x0000);
  PutRom16(6, 0x0400);
  for (size_t i = 0; i < std::size(PROGRAM); i++)
    PutRom16(m68k_bench::LOOP_START + 2 * static_cast<uint32_t>(i), PROGRAM[i]);
  PlovzekConnectCpu();
  PlovzekM68kReset();
}

void BM_PlovzekLoop(benchmark::State& state)
{
  m68k_bench::RunLoop(state, g_cpu, LoadMachine);
}
BENCHMARK(BM_PlovzekLoop)->MinTime(2.0);
// The same on the wall clock, as a player's frame sees it on a loaded machine.
BENCHMARK(BM_PlovzekLoop)->MinTime(2.0)->UseRealTime();
} // namespace
