// Interpreter speed on a copy-and-mix loop at address 0 over flat 64 KiB RAM.
#include <benchmark/benchmark.h>

#include <cstring>

#include "voruzid/Z80/include/Z80Processor.h"

namespace
{
// ld hl,$8000; ld de,$C000; ld bc,$1000
// loop: ld a,(hl); add a,b; inc hl; ld (de),a; inc de; and $0f; rlca; dec bc; ld a,b; or c;
//       jr nz,loop; jp 0
const uint8_t kProgram[] = {0x21, 0x00, 0x80, 0x11, 0x00, 0xC0, 0x01, 0x00, 0x10,
                            0x7E, 0x80, 0x23, 0x12, 0x13, 0xE6, 0x0F, 0x07, 0x0B,
                            0x78, 0xB1, 0x20, 0xF3, 0xC3, 0x00, 0x00};
// One pass from address 0 back to it: 3 set-up loads, 4096 rounds of 11, the jump.
constexpr int64_t kInstructionsPerPass = 3 + 4096 * 11 + 1;
constexpr int32_t kCyclesPerPass = 30 + 4095 * 67 + 62 + 10;
constexpr int kPassesPerCall = 16;

// Stores like the stock RAM handler without being it, which keeps the interpreter on its
// paged path, the one the banked machines use.
int StoringHandler(uint32_t, uint32_t)
{
  return 1;
}

// state.range(0): 0 for plain RAM (flat path), 1 with one page behind a handler (paged path).
void BM_Z80CopyLoop(benchmark::State& state)
{
  static Z80Processor cpu;
  cpu.m_AddressSpace.Create(0x10000, 0x400);
  uint8_t* ram = cpu.m_AddressSpace.MapMemory(0x0000, 0xFFFF, 0);
  if (state.range(0) != 0)
    cpu.m_AddressSpace.SetPageWriteHandler(0xFC00, 0xFFFF, &StoringHandler);
  std::memcpy(ram, kProgram, sizeof kProgram);
  cpu.Reset();
  for (auto _ : state)
  {
    cpu.m_nCycles = 0;
    cpu.m_PC = 0;
    // The last instruction of the final pass leaves the counter at -1, back at address 0.
    cpu.Execute(kCyclesPerPass * kPassesPerCall - 1, false, 0, 0, false);
  }
  if (cpu.m_PC != 0 || cpu.m_nCycles != -1)
    state.SkipWithError("the loop did not end where expected");
  const int64_t instructions = state.iterations() * kPassesPerCall * kInstructionsPerPass;
  state.SetItemsProcessed(instructions);
  state.counters["MIPS"] =
      benchmark::Counter(static_cast<double>(instructions) / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Z80CopyLoop)->ArgName("paged")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
} // namespace
