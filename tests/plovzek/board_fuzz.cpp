// board_fuzz.cpp -- random 68010 code and data over the tube racer's page map and host
// interfaces: no host crash, no access outside the memories (the sanitizers watch), every slice
// ends. Each slice is followed by the frame's interrupt and a video readout. The seeds are the
// assembled test programs (hooks, devices, the idle shift) with the registers that boot them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/fuzz_seeds.h"

#include "voruzid/Plovzek_Unit/include/PlovzekBoard.h"
#include "voruzid/Plovzek_Unit/include/PlovzekGsp.h"
#include "voruzid/Plovzek_Unit/include/PlovzekM68k.h"
#include "voruzid/ClassicBoard/include/Board.h"
#include "voruzid/mc68000/m68k.h"

namespace
{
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

// Input layout: 16 registers (D0 also the start PC), SR, VBR, a set-up word (bits 0-7 the level,
// 8 the bank flag, 16-17 the graphics program created and halted, 20-31 DPYINT; bits 24-27 also
// lengthen the slices), the interrupt levels, then program and data.
void WriteSeeds()
{
  for (const char* name : {"hooks", "devices", "idle"})
  {
    std::ifstream in(std::string(PLOVZEK_PROGRAM_DIR) + "/" + name + ".bin", std::ios::binary);
    const std::vector<uint8_t> program{std::istreambuf_iterator<char>(in), {}};
    if (program.empty())
      continue;
    std::vector<uint8_t> head;
    const auto put = [&](uint32_t v)
    {
      for (int i = 3; i >= 0; i--)
        head.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    for (int r = 0; r < 16; r++)
      put(r == 0 ? 0x400 : r == 15 ? 0xFFFFF0 : r == 1 ? 2 : 0);
    put(0x2700);
    put(0);
    put(14 | 0x0F000000);
    put(5 | 5 << 3 | 5 << 6 | 5 << 9);
    fuzz_seeds::Write(std::string(name) + ".seed", head, program.data(), program.size());
  }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  PlovzekGspResetHle();
  PlovzekAllocMemory();
  // The processor's map and hooks point at the board's fixed memories and nothing an input runs
  // changes them: connected once (clearing the flat map is 2 MB of tables).
  static const bool connected = (PlovzekConnectCpu(), true);
  (void)connected;
  const uint8_t* p = data;
  const uint8_t* end = data + size;
  for (uint32_t& r : g_m68k.regs)
    r = Take32(p, end);
  g_m68k.sr = static_cast<uint16_t>(Take32(p, end));
  M68kSplitSr();
  g_m68k.vbr = Take32(p, end);
  const uint32_t setup = Take32(p, end);
  g_plovzek.level = static_cast<int8_t>(setup % 86);
  g_plovzek.adspBankFlag = (setup >> 8) & 1;
  // The graphics program created or not yet, halted or running, with some display line.
  if (setup & 0x10000)
  {
    PlovzekGspHleState& s = PlovzekGspHleInstance();
    s.halted = (setup >> 17) & 1;
    g_gsp.io[GSP_DPYINT] = static_cast<uint16_t>(setup >> 20);
  }
  const uint32_t irqs = Take32(p, end);
  const int32_t slice = 3000 * static_cast<int32_t>(1 + ((setup >> 24) & 15));
  // The rest is program and data: the ROM, main RAM, the zero-power RAM, the pipeline's banks
  // and GSP RAM repeat it; the reset PC lands in the ROM, where the hooked addresses lie too.
  const size_t rest = static_cast<size_t>(end - p);
  Fill(PlovzekRom(), PLOVZEK_ROM_SIZE, p, rest);
  Fill(PlovzekMainRam(), PLOVZEK_MAIN_RAM_SIZE, p, rest);
  Fill(PlovzekZpr(), PLOVZEK_ZPR_SIZE, p, rest);
  Fill(BoardAdspProgramRam(0), BOARD_ADSP_PROGRAM_RAM_SIZE, p, rest);
  Fill(BoardAdspProgramRam(1), BOARD_ADSP_PROGRAM_RAM_SIZE, p, rest);
  Fill(BoardGspRam(), BOARD_GSP_RAM_SIZE, p, rest);
  g_m68k.pc = g_m68k.regs[0] & 0xFFFFFE;
  for (uint32_t& pending : g_m68k.pendingIrq)
    pending = 0;
  g_m68k.cycles = 0;
  static std::vector<uint8_t> pixels(512 * 240);
  static uint8_t palette[1024];
  for (int n = 0; n < 4; n++)
  {
    g_m68k.cycles += slice;
    PlovzekM68kRun();
    if (g_m68k.cycles >= 0)
      __builtin_trap();
    PlovzekM68kInterrupt((irqs >> (3 * n)) & 7);
    PlovzekRenderFrame(pixels.data(), 512, palette);
  }
  return 0;
}
