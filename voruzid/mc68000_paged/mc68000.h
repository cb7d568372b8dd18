// mc68000.h -- the 68000 build of the interpreter: its whole memory is one paged AddressSpace.
//
// It shares M68kState and most opcode handlers with the 68010 build (voruzid/mc68000), and has
// its own state object, memory path, exception entry, stack-pointer exchange and opcode table.
#pragma once

#include <cstdint>

#include "voruzid/common/AddressSpace.h"
#include "voruzid/mc68000/m68k.h"

// The one 68000. A7 is the stack of the active mode; usp and ssp hold the other one.
extern M68kState g_mc68000;

// The core's memory, constructed empty at program start; the machine creates and maps it.
// Reads come straight from its pages; writes go through Mc68000WriteByte/Word/Long.
AddressSpace& Mc68000Space();

// ---- what the machine calls ------------------------------------------------------------------

// D0-D7, A0-A7 and the pending levels cleared; A7, the SSP and USP stores from the long at 0, PC
// from the long at 4, SR 0xFFFF and every flag 1. The counter is left to the next run.
void Mc68000Reset();
// Sets the counter to the budget (whatever the last slice left is dropped) and runs instructions
// until it is negative: a budget of 0 runs exactly one.
void Mc68000Run(int32_t budget);
// The run loop on the counter as it stands.
void Mc68000Execute();
// Requests autovectored level 1-7: taken at once above the SR mask (level 7 included), else
// left pending until an SR write or RTE lowers the mask.
void Mc68000Interrupt(uint32_t level);

// ---- what the handlers use -------------------------------------------------------------------

// The interrupt entry: 52 cycles, the stack exchange from user mode, PC and SR stacked, S set,
// mask = level, PC from the autovector of vectorLevel.
void Mc68000TakeInterrupt(uint32_t level, uint32_t vectorLevel);
// Takes the highest pending level above the mask, at most one.
void Mc68000CheckInterrupts();
// After a write of the whole SR: exchanges A7 with the other mode's store when S changed, else
// refreshes the active mode's store from A7.
void Mc68000SwapStacks(uint16_t srBefore);
// SR bits 0-4 from the flag words, and the flag words from SR.
void Mc68000AssembleSr();
void Mc68000SplitSr();

// Writes mask the address to 24 bits. A byte is written as the word holding it, the other half
// taken from page memory; a long is two words, the high one first.
void Mc68000WriteByte(uint32_t address, uint32_t value);
void Mc68000WriteWord(uint32_t address, uint32_t value);
void Mc68000WriteLong(uint32_t address, uint32_t value);
// Reads straight from page memory (no handler, no mask; the index mask folds the address).
uint32_t Mc68000ReadByte(uint32_t address);
uint32_t Mc68000ReadWord(uint32_t address);
uint32_t Mc68000ReadLong(uint32_t address);

// Operands by mode and register field, with their side effects and cycle charges, on the state.
uint32_t Mc68000ReadEA8(uint32_t mode, uint32_t reg);
uint32_t Mc68000ReadEA16(uint32_t mode, uint32_t reg);
uint32_t Mc68000ReadEA32(uint32_t mode, uint32_t reg);
uint32_t Mc68000ComputeEA8(uint32_t mode, uint32_t reg);
uint32_t Mc68000ComputeEA16(uint32_t mode, uint32_t reg);
uint32_t Mc68000ComputeEA32(uint32_t mode, uint32_t reg);

// ---- the opcode table ------------------------------------------------------------------------

// Builds the table (done once by a static initialiser; calling it again rebuilds it).
void Mc68000BuildOpcodeTable();
// Installs a handler for one opcode; it runs on the state with the opcode fetched and PC past it.
void Mc68000SetOpcodeHandler(uint32_t opcode, OpcodeHandler handler);
// Every opcode with (opcode & mask) == pattern except those with size field (bits 6-7) 3.
void Mc68000SetOpcodeHandlersSized(OpcodeHandler handler, uint32_t pattern, uint32_t mask);
// The entry of every opcode without a handler (reported once, then run as a 4-cycle no-op).
void Mc68000NoHandler();
// Whether the table gives the opcode a handler.
bool Mc68000HasHandler(uint32_t opcode);
