// exception.h -- the kernel library's per-cause exception hooks.
//
// A program installs a handler for a processor exception cause; when the cause is taken, the
// handler runs on a stack of its own with the faulting context. On the host the faults are
// signals of the thread that installed the hooks, mapped to causes: SIGSEGV to the TLB causes
// (1 a write to a page it may not write, 2 a load and 3 a store on an unmapped page), SIGBUS
// to 7 (4 for a misaligned access), SIGILL to 10 and SIGFPE to 12 (13, the trap, for a divide
// by zero). A cause without a handler keeps the host's own handling (the run ends with the
// signal).
#pragma once

#include <cstdint>

namespace console::ee
{
enum ExceptionCause : int
{
  EXC_INTERRUPT = 0,
  EXC_TLB_MODIFIED = 1,
  EXC_TLB_LOAD = 2,
  EXC_TLB_STORE = 3,
  EXC_ADDRESS_LOAD = 4,
  EXC_ADDRESS_STORE = 5,
  EXC_BUS_FETCH = 6,
  EXC_BUS_DATA = 7,
  EXC_SYSCALL = 8,
  EXC_BREAKPOINT = 9,
  EXC_RESERVED_INSTRUCTION = 10,
  EXC_COPROCESSOR = 11,
  EXC_OVERFLOW = 12,
  EXC_TRAP = 13,
  EXC_CAUSES = 14,
};

// What a handler gets. The registers are host-sized: the program counter and the stack
// pointer are the host's, and as the host keeps no return-address register, register 31 holds
// the faulting function's return address from the host's frame chain. frames are the return
// addresses of that chain, the faulting function's caller first.
struct ExceptionContext
{
  uint32_t status = 0;
  uint32_t cause = 0; // the cause code, in bits 2-6 as the cause register holds it
  uint64_t epc = 0;
  uint64_t badvaddr = 0;
  const uint64_t (*regs)[2] = nullptr; // 32 slots of 128 bits: 29 the stack pointer, 31 ra
  const uint64_t* frames = nullptr;
  int frameCount = 0;
};
constexpr int EXC_MAX_FRAMES = 64;

// Never returns, in the programs that use it (a return ends the run with the signal).
using ExceptionHandler = void (*)(const ExceptionContext& context);

// Installs handler for cause (nullptr: the host's handling again) and returns the old one.
// Causes 0, 8 and 9 are not taken from the host: their handlers are kept but never run.
ExceptionHandler SetExceptionHandler(int cause, ExceptionHandler handler);
// The cause of the last fault a handler was given, or -1: a run that faulted has failed, even
// when its handler never returns and the frame limit ends it.
int ExceptionTaken();

// The cause code of a host signal and its fault detail, -1 for a signal that is not one.
int ExceptionCauseOfSignal(int signal, int code, bool write);
} // namespace console::ee
