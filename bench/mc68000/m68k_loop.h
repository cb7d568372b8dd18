// m68k_loop.h -- the register and memory loop the 68010 interpreter's benchmarks run, and the
// run that measures it, over whatever memory map a benchmark connects.
#pragma once

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

#include "voruzid/mc68000/m68k.h"

namespace m68k_bench
{
// The loop at 0x400, reading words from `source` and storing a long at `target`:
//   movea.l #source,a0; movea.l #target,a1
//   outer: move.l #16000,d4; movea.l #source,a0
//   loop: move.l d0,d1; add.l d1,d2; addq.l #1,d0; move.w (a0)+,d3; and.w #$ff,d3; lsl.l #2,d1
//         cmp.l d1,d2; move.l d2,(a1); lea 2(a0),a0; subq.l #1,d4; bne.s loop
//   bra.s outer
constexpr uint32_t LOOP_START = 0x400;
constexpr std::array<uint16_t, 26> LoopProgram(uint32_t source, uint32_t target)
{
  const auto hi = [](uint32_t a) { return static_cast<uint16_t>(a >> 16); };
  const auto lo = [](uint32_t a) { return static_cast<uint16_t>(a); };
  return {0x207C, hi(source), lo(source), 0x227C, hi(target), lo(target), 0x283C, 0x0000, 0x3E80,
          0x207C, hi(source), lo(source), 0x2200, 0xD481,     0x5280,     0x3618, 0x0243, 0x00FF,
          0xE589, 0xB481,     0x2282,     0x41E8, 0x0002,     0x5384,     0x66E6, 0x60D8};
}

// Runs the loop in slices of the run loop and reports emulated instructions a second (MIPS).
// `load` puts the program in place, connects the memory map, builds `cpu`'s table and resets.
// Instructions per cycle are counted first by stepping the loop one instruction at a time.
inline void RunLoop(benchmark::State& state, M68kCpu& cpu, void (*load)())
{
  load();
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
  const double perCycle = STEPS / static_cast<double>(start - g_m68k.cycles);

  load();
  constexpr int32_t SLICE = 100000;
  int64_t cycles = 0;
  for (auto _ : state)
  {
    const int32_t before = g_m68k.cycles += SLICE;
    M68kExecute(&cpu);
    cycles += before - g_m68k.cycles;
  }
  const double instructions = static_cast<double>(cycles) * perCycle;
  state.counters["MIPS"] = benchmark::Counter(instructions / 1e6, benchmark::Counter::kIsRate);
  state.counters["instructions"] = instructions;
}
} // namespace m68k_bench
