// board_runner.h -- boots a 68010 program image assembled in the build on the polygon driving
// board and runs it slice by slice, as the game driver does (the inputs' slice update first).
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

#include "voruzid/ClassicBoard/include/Board.h"
#include "voruzid/ClassicBoard/include/BoardDevices.h"
#include "voruzid/Tarnvelo_Unit/include/TarnveloBoard.h"
#include "voruzid/mc68000/m68k.h"

namespace tarnvelo_test
{
inline M68kCpu g_cpu;

// The folder of the assembled programs, empty when the build had no 68010 assembler.
inline std::string ProgramDir()
{
  return TARNVELO_PROGRAM_DIR;
}

// Resets the board, loads the image into the program ROM and resets the processor into it.
// False when the image is missing.
inline bool BootProgram(const std::string& name)
{
  BoardAllocate();
  std::ifstream in(ProgramDir() + "/" + name + ".bin", std::ios::binary);
  if (!in)
    return false;
  in.read(reinterpret_cast<char*>(BoardProgramRom()), BOARD_PROGRAM_ROM_SIZE);
  BoardConnectCpu();
  M68kBuildOpcodeTable(&g_cpu);
  M68kReset();
  return true;
}

// One CPU slice of the given length, after the inputs' slice update.
inline void RunSlice(int32_t cycles)
{
  InputUpdateSlice();
  g_m68k.cycles += cycles;
  M68kExecute(&g_cpu);
}

// Slices until the program sits in a branch to itself (`bra.s *`), at most `slices`; true when
// it got there.
inline bool RunToIdle(int slices = 100)
{
  for (int i = 0; i < slices; i++)
  {
    RunSlice(200);
    if (M68kRead16(g_m68k.pc) == 0x60FE)
      return true;
  }
  return false;
}

inline uint16_t Work16(uint32_t address)
{
  const uint8_t* p = BoardWorkRam() + (address - 0x900000);
  return static_cast<uint16_t>(p[0] << 8 | p[1]);
}
inline uint32_t Work32(uint32_t address)
{
  return static_cast<uint32_t>(Work16(address)) << 16 | Work16(address + 2);
}
inline void SetWork16(uint32_t address, uint16_t v)
{
  uint8_t* p = BoardWorkRam() + (address - 0x900000);
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}
} // namespace tarnvelo_test
