// PlovzekM68k.cpp -- the tube racer's build of the 68010 interpreter over the shared handlers.
#include "voruzid/Plovzek_Unit/include/PlovzekM68k.h"

#include "voruzid/Plovzek_Unit/include/PlovzekBoard.h"

namespace
{
M68kCpu s_cpu;
bool s_built = false;

// MOVES, TRAPV, RTR: the run loop has fetched the opcode and taken its 4 cycles; nothing more.
void NoEffect() {}

// JSR (An): the target from the register, the ROM hooks asked before the return address is
// pushed (a hook may change registers or the stack first, as with the other JSR forms).
void JsrIndirect()
{
  M68kState& s = g_m68k;
  const uint32_t site = s.pc - 2;
  const uint32_t target = s.a[s.opcode & 7];
  const uint32_t next = PlovzekCheckRomHook(site, target);
  s.a[7] -= 4;
  M68kWrite32(s.a[7], s.pc);
  s.pc = next;
}
} // namespace

void PlovzekSetOpcodeHandler(uint32_t opcode, OpcodeHandler handler)
{
  M68kSetOpcodeHandler(&s_cpu, handler, opcode & 0xFFFF);
}

void PlovzekBuildOpcodeTable()
{
  if (s_built)
    return;
  M68kBuildOpcodeTable(&s_cpu);
  for (uint32_t op = 0x0E00; op <= 0x0EFF; op++)
    PlovzekSetOpcodeHandler(op, &NoEffect);
  PlovzekSetOpcodeHandler(0x4E76, &NoEffect);
  PlovzekSetOpcodeHandler(0x4E77, &NoEffect);
  for (uint32_t reg = 0; reg < 8; reg++)
    PlovzekSetOpcodeHandler(0x4E90 | reg, &JsrIndirect);
  s_built = true;
}

void PlovzekConnectCpu()
{
  PlovzekBuildOpcodeTable();
  M68kUnmapFlat(0, 0xFFFFFF);
  M68kSetPageTable(g_plovzekPages);
  // The ROM page is written as it is read; main RAM's buffer carries the guard bytes a word or
  // long at its last byte needs.
  M68kMapFlat(0x000000, PLOVZEK_ROM_SIZE - 1, PlovzekRom(), true);
  M68kMapFlat(0xFF8000, 0xFFFFFF, PlovzekMainRam(), true);
  M68kSetJsrHook(&PlovzekCheckRomHook);
  M68kSetResetHook(nullptr);
  M68kSetSliceEnd(&PlovzekM68kStop);
}

void PlovzekM68kRun()
{
  M68kExecute(&s_cpu);
}

void PlovzekM68kReset()
{
  M68kReset();
}

void PlovzekM68kInterrupt(uint32_t level)
{
  M68kInterrupt(level);
}

void PlovzekM68kStop()
{
  M68kEndSlice();
}
