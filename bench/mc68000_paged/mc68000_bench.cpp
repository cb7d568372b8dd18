// mc68000_bench.cpp -- emulated instructions per second of the 68000 build on the 68010
// benchmark's loop, over the top-down board's address space: size 0x4FFFF in 4 KB pages, ROM from
// 0 holding the program and the data it reads, RAM at 0xFFC000 (folded onto pages 124-127) where
// it writes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <iterator>

#include "voruzid/mc68000_paged/mc68000.h"

namespace
{
// The loop at 0x400:
//   movea.l #$10000,a0; movea.l #$FFC000,a1
//   outer: move.l #16000,d4; movea.l #$10000,a0
//   loop: move.l d0,d1; add.l d1,d2; addq.l #1,d0; move.w (a0)+,d3; and.w #$ff,d3; lsl.l #2,d1
//         cmp.l d1,d2; move.l d2,(a1); lea 2(a0),a0; subq.l #1,d4; bne.s loop
//   bra.s outer
constexpr uint16_t PROGRAM[] = {0x207C, 0x0001, 0x0000, 0x227C, 0x00FF, 0xC000, 0x283C,
                                0x0000, 0x3E80, 0x207C, 0x0001, 0x0000, 0x2200, 0xD481,
                                0x5280, 0x3618, 0x0243, 0x00FF, 0xE589, 0xB481, 0x2282,
                                0x41E8, 0x0002, 0x5384, 0x66E6, 0x60D8};

void LoadMachine()
{
  AddressSpace& space = Mc68000Space();
  space.Create(0x4FFFF, 0x1000);
  uint8_t* rom = space.MapMemory(0x00000, 0x3FFFF, 1);
  space.MapMemory(0x7C000, 0x7FFFF, 0);
  for (uint32_t i = 0; i < 0x40000; i++)
    rom[i] = 0;
  auto put16 = [rom](uint32_t a, uint32_t v)
  {
    rom[a] = static_cast<uint8_t>(v >> 8);
    rom[a + 1] = static_cast<uint8_t>(v);
  };
  put16(0, 0x00FF); // SSP 0xFFFF00
  put16(2, 0xFF00);
  put16(4, 0x0000); // PC 0x400
  put16(6, 0x0400);
  for (size_t i = 0; i < std::size(PROGRAM); i++)
    put16(0x400 + 2 * static_cast<uint32_t>(i), PROGRAM[i]);
  Mc68000Reset();
}

// Instructions per cycle of the loop, counted by stepping one instruction at a time.
double InstructionsPerCycle()
{
  LoadMachine();
  int64_t cycles = 0;
  constexpr int STEPS = 1000000;
  for (int i = 0; i < STEPS; i++)
  {
    Mc68000Run(0);
    cycles += 0 - g_mc68000.cycles;
  }
  return STEPS / static_cast<double>(cycles);
}

void BM_Mc68000Loop(benchmark::State& state)
{
  const double perCycle = InstructionsPerCycle();
  LoadMachine();
  constexpr int32_t SLICE = 100000;
  int64_t cycles = 0;
  for (auto _ : state)
  {
    Mc68000Run(SLICE);
    cycles += SLICE - g_mc68000.cycles;
  }
  const double instructions = static_cast<double>(cycles) * perCycle;
  state.counters["MIPS"] = benchmark::Counter(instructions / 1e6, benchmark::Counter::kIsRate);
  state.counters["instructions"] = instructions;
}
BENCHMARK(BM_Mc68000Loop)->MinTime(2.0);
// The same on the wall clock, as a player's frame sees it on a loaded machine.
BENCHMARK(BM_Mc68000Loop)->MinTime(2.0)->UseRealTime();
} // namespace
