// board_bench.cpp -- emulated instructions per second of the 68010 interpreter on the polygon
// driving board: the interpreter's register and memory loop reading work RAM and writing main
// RAM through the board's page table and flat blocks.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "voruzid/Tarnvelo_Unit/include/Board.h"
#include "voruzid/mc68000/m68k.h"

namespace
{
// The loop at 0x400 of the program ROM:
//   movea.l #$900000,a0; movea.l #$FF8000,a1
//   outer: move.l #16000,d4; movea.l #$900000,a0
//   loop: move.l d0,d1; add.l d1,d2; addq.l #1,d0; move.w (a0)+,d3; and.w #$ff,d3; lsl.l #2,d1
//         cmp.l d1,d2; move.l d2,(a1); lea 2(a0),a0; subq.l #1,d4; bne.s loop
//   bra.s outer
constexpr uint16_t PROGRAM[] = {0x207C, 0x0090, 0x0000, 0x227C, 0x00FF, 0x8000, 0x283C, 0x0000,
                                0x3E80, 0x207C, 0x0090, 0x0000, 0x2200, 0xD481, 0x5280, 0x3618,
                                0x0243, 0x00FF, 0xE589, 0xB481, 0x2282, 0x41E8, 0x0002, 0x5384,
                                0x66E6, 0x60D8};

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
    PutRom16(0x400 + 2 * static_cast<uint32_t>(i), PROGRAM[i]);
  BoardConnectCpu();
  M68kBuildOpcodeTable(&g_cpu);
  M68kReset();
}

// Instructions per cycle of the loop, counted by stepping the run loop one instruction at a time.
double InstructionsPerCycle()
{
  LoadMachine();
  const int32_t start = g_m68k.cycles = 0x40000000;
  constexpr int STEPS = 1000000;
  for (int i = 0; i < STEPS; i++)
  {
    const uint32_t word = M68kRead16(g_m68k.pc);
    g_m68k.cycles -= 4;
    g_m68k.pc += 2;
    g_m68k.opcode = word;
    g_m68k.handlers[word]();
  }
  return STEPS / static_cast<double>(start - g_m68k.cycles);
}

void BM_BoardLoop(benchmark::State& state)
{
  const double perCycle = InstructionsPerCycle();
  LoadMachine();
  constexpr int32_t SLICE = 100000;
  int64_t cycles = 0;
  for (auto _ : state)
  {
    const int32_t before = g_m68k.cycles += SLICE;
    M68kExecute(&g_cpu);
    cycles += before - g_m68k.cycles;
  }
  const double instructions = static_cast<double>(cycles) * perCycle;
  state.counters["MIPS"] = benchmark::Counter(instructions / 1e6, benchmark::Counter::kIsRate);
  state.counters["instructions"] = instructions;
}
BENCHMARK(BM_BoardLoop)->MinTime(2.0);
}  // namespace
