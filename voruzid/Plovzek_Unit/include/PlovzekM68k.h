// PlovzekM68k.h -- the tube racer's build of the 68010 interpreter (voruzid/mc68000): its run
// loop with a carried budget, reset, interrupt entry and table store over the shared state
// g_m68k, the board's page table and its ROM hooks.
//
// What differs from the shared build is installed through PlovzekSetOpcodeHandler: MOVES, TRAPV
// and RTR do nothing beyond their opcode fetch (no extension word, no exception, no register),
// and JSR (An) asks the ROM hooks as the absolute and PC-relative forms do. The idle skip of the
// word ASR of memory at 0x1A712 is the shared handler's, which calls PlovzekM68kStop.
#pragma once

#include <cstdint>

#include "voruzid/mc68000/m68k.h"

// Builds the opcode table once (the shared build, then this build's entries).
void PlovzekBuildOpcodeTable();
// Page table, flat blocks (ROM and main RAM), JSR hook, slice-end routine; no reset hook.
void PlovzekConnectCpu();
// Runs instructions until the budget is negative; the caller adds each slice's cycles first, so
// an overshoot is carried into the next slice.
void PlovzekM68kRun();
// D0-A7 and the pending levels cleared, PC and A7 from the longs at 4 and 0, SR 0xFFFF, every flag
// 1, a pending-level check. The graphics program's state is left alone.
void PlovzekM68kReset();
void PlovzekM68kInterrupt(uint32_t level);
void PlovzekSetOpcodeHandler(uint32_t opcode, OpcodeHandler handler);
// The budget to 1: the slice ends after the next instruction.
void PlovzekM68kStop();
