// board_fuzz.cpp -- random 68010 code and data over the polygon driving board's page table: no
// host crash, no access outside the board's buffers (the sanitizers watch), every slice ends.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "voruzid/ClassicBoard/include/Board.h"
#include "voruzid/ClassicBoard/include/BoardDevices.h"
#include "voruzid/Tarnvelo_Unit/include/MathDevice.h"
#include "voruzid/Tarnvelo_Unit/include/RomHooks.h"
#include "voruzid/Tarnvelo_Unit/include/TarnveloBoard.h"
#include "voruzid/mc68000/m68k.h"
#include "tests/support/fuzz_target.h"

namespace
{
M68kCpu g_cpu;

uint32_t Take32(const uint8_t*& p, const uint8_t* end)
{
  uint32_t v = 0;
  for (int i = 0; i < 4 && p < end; i++)
    v = v << 8 | *p++;
  return v;
}

// Copies the bytes into dst and repeats them to fill it.
void Fill(uint8_t* dst, size_t size, const uint8_t* p, size_t n)
{
  n = std::min(n, size);
  if (n == 0)
    return;
  std::memcpy(dst, p, n);
  for (size_t have = n; have < size; have *= 2)
    std::memcpy(dst + have, dst, std::min(have, size - have));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static bool built = false;
  if (!built)
  {
    M68kBuildOpcodeTable(&g_cpu);
    // The map names the board's fixed buffers and nothing the program does changes it: made
    // once (walking the whole address space each input took most of the time).
    BoardConnectCpu();
    built = true;
  }
  BoardAllocate();
  const uint8_t* p = data;
  const uint8_t* end = data + size;
  for (uint32_t& r : g_m68k.regs)
    r = Take32(p, end);
  g_m68k.sr = static_cast<uint16_t>(Take32(p, end));
  M68kSplitSr();
  g_m68k.vbr = Take32(p, end);
  const uint32_t inputs = Take32(p, end);
  g_input.menuWheel = static_cast<int8_t>(inputs);
  g_input.gas = static_cast<uint8_t>(inputs >> 8);
  g_input.left = static_cast<uint8_t>(inputs >> 16);
  g_input.right = static_cast<uint8_t>(inputs >> 20);
  g_input.steeringEnabled = static_cast<int8_t>(inputs >> 28);
  g_input.gear = static_cast<int8_t>(static_cast<int8_t>(inputs >> 24) % 8);
  const uint32_t irqs = Take32(p, end);
  // The rest is program and data: the program ROM, work RAM and main RAM repeat it; the reset
  // PC lands in the ROM, where the hooked targets and call sites lie too.
  const size_t rest = static_cast<size_t>(end - p);
  Fill(BoardProgramRom(), BOARD_PROGRAM_ROM_SIZE, p, rest);
  Fill(BoardWorkRam(), BOARD_WORK_RAM_SIZE, p, rest);
  Fill(BoardMainRam(), BOARD_MAIN_RAM_SIZE, p, rest);
  g_m68k.pc = g_m68k.regs[0] & 0xFFFFFE;
  for (uint32_t& pending : g_m68k.pendingIrq)
    pending = 0;
  g_m68k.cycles = 0;
  for (int slice = 0; slice < 4; slice++)
  {
    InputUpdateSlice();
    InputShiftGear(slice & 1 ? 1 : -1);
    g_m68k.cycles += 2000;
    M68kExecute(&g_cpu);
    if (g_m68k.cycles >= 0)
      __builtin_trap();
    M68kInterrupt((irqs >> (3 * slice)) & 7);
  }
  return 0;
}
