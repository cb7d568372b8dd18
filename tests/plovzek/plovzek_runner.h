// plovzek_runner.h -- boots a 68010 program image assembled in the build on the tube racer's
// board and runs it in slices with a carried budget, as the frame does.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

#include "voruzid/Plovzek_Unit/include/PlovzekBoard.h"
#include "voruzid/Plovzek_Unit/include/PlovzekGsp.h"
#include "voruzid/Plovzek_Unit/include/PlovzekM68k.h"
#include "voruzid/mc68000/m68k.h"

namespace plovzek_test
{
// The folder of the assembled programs, empty when the build had no 68010 assembler.
inline std::string ProgramDir()
{
  return PLOVZEK_PROGRAM_DIR;
}

// A fresh board (and graphics program) with the processor connected; the ROM left empty.
inline void FreshBoard()
{
  PlovzekGspResetHle();
  PlovzekAllocMemory();
  PlovzekConnectCpu();
}

// A fresh board with the image in its ROM, the processor reset into it. False when missing.
inline bool BootProgram(const std::string& name)
{
  FreshBoard();
  std::ifstream in(ProgramDir() + "/" + name + ".bin", std::ios::binary);
  if (!in)
    return false;
  in.read(reinterpret_cast<char*>(PlovzekRom()), PLOVZEK_ROM_SIZE);
  PlovzekM68kReset();
  return true;
}

// One slice: the cycles added to the budget, then the run.
inline void RunSlice(int32_t cycles)
{
  g_m68k.cycles += cycles;
  PlovzekM68kRun();
}

// Slices until the main-RAM word at `done` is 1, at most `slices`.
inline bool RunUntil(uint32_t done, int slices = 200)
{
  for (int i = 0; i < slices; i++)
  {
    RunSlice(2000);
    if (M68kRead16(done) == 1)
      return true;
  }
  return false;
}

inline void PutRom16(uint32_t a, uint16_t v)
{
  PlovzekRom()[a] = static_cast<uint8_t>(v >> 8);
  PlovzekRom()[a + 1] = static_cast<uint8_t>(v);
}
} // namespace plovzek_test
