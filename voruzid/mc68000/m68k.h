// m68k.h -- the 68010 interpreter: processor state, opcode table, run loop, interrupts, memory.
#pragma once

#include <cstdint>

// An instruction handler: executes the opcode in g_m68k.opcode, fetching its own extension words
// at pc and subtracting its own extra cycles.
using OpcodeHandler = void (*)();

// The one processor. The board, its devices and the ROM hooks read and write it directly.
struct M68kState
{
  uint32_t pc;    // next word to fetch; only bits 0-23 reach memory
  int32_t cycles; // cycles left in the slice; counts down, the run loop stops once negative
  uint32_t usp;   // 68010 build: a plain store reached only by MOVE USP and MOVEC, never swapped
                  // with A7; 68000 build: the user stack store (A7 of the inactive mode)
  uint32_t vbr;   // vector base; set only by MOVEC, kept across reset
  uint32_t flagC; // the five condition codes, 0 or 1 each, authoritative while running
  uint32_t flagZ;
  uint32_t flagN;
  uint32_t flagV;
  uint32_t flagX;
  OpcodeHandler* handlers; // 65,536 entries indexed by the opcode word
  uint32_t opcode;         // the opcode being executed, zero-extended (current whenever the
                           // handlers call out: devices, hooks, interrupt entry)
  uint16_t sr;             // bits 8-10 the interrupt mask; bits 0-4 refreshed only on assembly
  // D0-D7 then A0-A7, so that a 4-bit register number selects D0-A7 directly.
  union
  {
    struct
    {
      uint32_t d[8];
      uint32_t a[8];
    };
    uint32_t regs[16];
  };
  uint32_t pendingIrq[8]; // 1 while a level raised under the mask waits
  uint32_t ssp;           // the 68000 build's supervisor stack store (A7 of the inactive mode);
                          // the 68010 build keeps one A7 and never uses it
};

extern M68kState g_m68k;

// One 1 MB page's access handlers; addresses are 24-bit, values zero-extended.
struct PageHandlers
{
  uint8_t (*read8)(uint32_t address);
  void (*write8)(uint32_t address, uint8_t value);
  uint16_t (*read16)(uint32_t address);
  void (*write16)(uint32_t address, uint16_t value);
  uint32_t (*read32)(uint32_t address);
  void (*write32)(uint32_t address, uint32_t value);
};

// The interpreter handle the machine creates; it carries nothing.
struct M68kCpu
{
};

// Where a JSR continues: called by the JSR absolute-long and PC-relative handlers with the address
// of the JSR opcode and the computed target, before the return address is pushed.
using M68kJsrHook = uint32_t (*)(uint32_t callSite, uint32_t target);

// ---- machine set-up -------------------------------------------------------------------------

// Installs the 16-entry page table (indexed by address bits 20-23). The table must outlive the
// interpreter's use of it. Before any call every page reads 0 and ignores writes.
void M68kSetPageTable(const PageHandlers* pages);

// Lets plain big-endian memory bypass the page handlers. [start, end] is rounded out to 32 KB
// blocks; reads (and writes when writable) of those blocks go straight to host + offset. The
// handlers of those addresses must do exactly the same; host must stay readable and writable
// 3 bytes past the block end, because a word or long at the last byte is served whole.
void M68kMapFlat(uint32_t start, uint32_t end, uint8_t* host, bool writable);
// Removes any flat mapping of the blocks covering [start, end].
void M68kUnmapFlat(uint32_t start, uint32_t end);

// The hook that the JSR forms 0x4EB9 and 0x4EBA consult; null restores "continue at target".
void M68kSetJsrHook(M68kJsrHook hook);
// Called at the end of M68kReset so the machine can rebuild what it ties to a processor reset.
void M68kSetResetHook(void (*hook)());
// The program's slice-end routine, called by the ASR.W check at 0x1A714; null (the default)
// calls M68kEndSlice.
void M68kSetSliceEnd(void (*end)());
// Receives the texts of M68kDebugPrint; null (the default) discards them.
void M68kSetDebugSink(void (*sink)(const char* text));

// ---- opcode table ---------------------------------------------------------------------------

// Installs a handler for one opcode; the run loop then calls it as it stands, through the state.
void M68kSetOpcodeHandler(M68kCpu* cpu, OpcodeHandler handler, uint32_t opcode);
// Every opcode with (opcode & mask) == pattern.
void M68kSetOpcodeHandlers(M68kCpu* cpu, OpcodeHandler handler, uint32_t pattern, uint32_t mask);
// As above, skipping opcodes with (opcode & exceptMask) == exceptPattern.
void M68kSetOpcodeHandlersExcept(M68kCpu* cpu, OpcodeHandler handler, uint32_t pattern,
                                 uint32_t mask, uint32_t exceptPattern, uint32_t exceptMask);
// As above with the size field value 3 skipped.
void M68kSetOpcodeHandlersSized(M68kCpu* cpu, OpcodeHandler handler, uint32_t pattern,
                                uint32_t mask);
// Allocates the table once (never freed) and fills it in its fixed order. Every assigned entry
// executes just the instruction in opcode (at pc past the opcode word); the run loop itself goes
// through the same handlers built to pass pc and the counter along in registers.
void M68kBuildOpcodeTable(M68kCpu* cpu);
// The handler of every entry the build leaves unassigned: resets the processor.
void M68kUnassignedOpcode();

// ---- running --------------------------------------------------------------------------------

// Runs instructions until cycles is negative; always executes at least one.
void M68kExecute(M68kCpu* cpu);
// Asked when the counter goes negative; always answers yes.
bool M68kShouldStop();
void M68kReset();
// Raises interrupt level 0-7; taken at once when above the mask, else left pending.
void M68kInterrupt(uint32_t level);
// Takes the highest pending level above the mask, at most one.
void M68kCheckInterrupts();
void M68kTakeException(uint32_t level, uint32_t vectorLevel);
// Sets cycles to 1, so the run loop stops after the next instruction.
void M68kEndSlice();
void M68kDebugPrint(const char* text);

// Status register assembly (flags into sr bits 0-4) and splitting (sr bits 0-4 into the flags).
void M68kAssembleSr();
void M68kSplitSr();

// ---- memory and operands --------------------------------------------------------------------

uint8_t M68kRead8(uint32_t address);
uint16_t M68kRead16(uint32_t address);
uint32_t M68kRead32(uint32_t address);
void M68kWrite8(uint32_t address, uint32_t value);
void M68kWrite16(uint32_t address, uint32_t value);
void M68kWrite32(uint32_t address, uint32_t value);

uint32_t M68kReadEA8(uint32_t mode, uint32_t reg);
uint32_t M68kReadEA16(uint32_t mode, uint32_t reg);
uint32_t M68kReadEA32(uint32_t mode, uint32_t reg);
uint32_t M68kComputeEA8(uint32_t mode, uint32_t reg);
uint32_t M68kComputeEA16(uint32_t mode, uint32_t reg);
uint32_t M68kComputeEA32(uint32_t mode, uint32_t reg);
