// cab_fptrap.h -- the floating-point trap handler (vector 26) and its decoding: the cause
// index, the resume address of a trap in a branch's delay slot, the class of a single's raw
// bits, and the emulation table by format and function. The same code in both builds: the
// board's trap enters it, the host build's tests drive it with frames of their own.
//
// Serves the kernel start (CabFpTrap) and the tests.
#pragma once

#include <cstdint>

#include "cabinet/kernel/cab_exc.h"

// The trapping causes plus unimplemented, (FCSR >> 12) AND ((FCSR >> 7) OR 0x20): the index
// of the highest (5 unimplemented, 4 invalid, 3 divide by zero, 2 overflow, 1 underflow, 0
// inexact), 6 when none.
uint32_t CabFpCauseIndex(uint32_t fcsr);

// Where the code goes on after the delay slot of the branch or jump `word` at `pc`: false when
// it is no branch this handler can follow. A jump or branch and link names its register in
// `link` (else -1), which gets pc + 8.
struct CabBranchResume
{
  uint32_t target;
  int link;
};
bool CabFpBranchResume(uint32_t pc, uint32_t word, const uint64_t gpr[32], uint32_t fcsr,
                       CabBranchResume& out);

enum CabFpClass : uint32_t
{
  CAB_FP_ZERO,
  CAB_FP_NORMAL,
  CAB_FP_DENORMAL,
  CAB_FP_INFINITE,
  CAB_FP_NAN,
};
CabFpClass CabFpClassify(uint32_t single_bits);

// The emulation of coprocessor-1 instruction `word` for a trap of cause index `index`:
// single-precision add, sub, mul and div (functions 0-3) of two zero or normal operands, and
// abs (5) of one, write +0.0 to the destination; an underflow of add, sub, mul or div in
// either precision writes the zero the flush would have given (the exact result's sign). False:
// not emulated (the trap is unhandled).
bool CabFpEmulate(uint32_t word, uint32_t index, uint64_t fpr[32]);

enum class CabFpOutcome
{
  Resumed,   // emulated or stepped past: EPC holds the resume address
  Unhandled, // the crash record names the trap
};
// The handler's work on `frame`, without the stop: FCSR saved with its causes cleared (and
// cleared live), the cause counted, the resume address, the emulation.
CabFpOutcome CabFpTrapHandle(CabExceptionFrame* frame, uint32_t& index);
// Vector 26: the above, and an unhandled trap's crash record and fatal end.
void CabFpTrap(CabExceptionFrame* frame);

// The live FCSR (the board's; the host build's word of its own).
uint32_t CabFcsrGet();
void CabFcsrSet(uint32_t value);
