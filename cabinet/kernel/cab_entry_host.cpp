// cab_entry_host.cpp -- the exception entry of the host build, and the host's floating-point
// mode and flags.
//
// The board calls the entry as the processor enters the general vector. The host has no
// general registers to save: the frame holds the processor's control registers, the rest is
// zero. The board's traps on floating point become checks of the host's sticky flags.
#include "cabinet/kernel/cab_act.h"
#include "cabinet/kernel/cab_boot.h"
#include "cabinet/kernel/cab_exc.h"
#include "cabinet/kernel/cab_fptrap.h"

namespace
{
// MXCSR: flags in bits 0-5 (invalid, denormal, divide by zero, overflow, underflow, inexact),
// masks in 7-12, flush to zero 15, denormals as zero 6, rounding 13-14 (3: toward zero).
constexpr uint32_t MXCSR_BOARD = 0xFFC0;
constexpr uint32_t MX_INVALID = 0x01, MX_ZERO = 0x04, MX_OVERFLOW = 0x08, MX_FLAGS = 0x3F;

uint32_t ReadMxcsr()
{
#if defined(__x86_64__)
  return __builtin_ia32_stmxcsr();
#else
  return 0;
#endif
}

void WriteMxcsr(uint32_t value)
{
#if defined(__x86_64__)
  __builtin_ia32_ldmxcsr(value);
#else
  (void)value;
#endif
}

void Entry(uint32_t slot)
{
  const bool profile = g_cab_exc.nesting == 0 && g_cab_ast_level == -1;
  const uint32_t start = profile ? cab_cp0_r(CAB_CP0_COUNT) : 0;
  const uint32_t cause = cab_cp0_r(CAB_CP0_CAUSE);
  const uint32_t code = (cause >> 2) & 0x1F;
  if (const uint32_t stub = CabHeader()->stub_exception; stub && code != 0 && code != 15)
  {
    CabAt<void(uint32_t)>(stub)(slot);
    return;
  }

  CabExceptionFrame frame{};
  const uint32_t status = cab_cp0_r(CAB_CP0_STATUS);
  frame.status = status;
  frame.cause = cause;
  frame.epc = frame.epc_copy = cab_cp0_r(CAB_CP0_EPC);
  frame.badvaddr = cab_cp0_r(CAB_CP0_BADVADDR);
  frame.errorepc = cab_cp0_r(CAB_CP0_ERROREPC);
  frame.gpr[31] = frame.epc;
  cab_cp0_w(CAB_CP0_STATUS, status & ~(CAB_SR_IE | CAB_SR_EXL | CAB_SR_ERL));
  if (status & CAB_SR_ERL)
    CabFatal("Exception with ERL bit set");

  if (const CabVecFn pre = CabVecGet(CAB_VEC_PRE_HOOK))
    reinterpret_cast<CabHandler>(pre)(&frame);
  CabExceptionFrame* resume = CabExcDispatch(&frame);
  if (const CabVecFn post = CabVecGet(CAB_VEC_POST_HOOK))
  {
    CabExceptionFrame* other = reinterpret_cast<CabPostHook>(post)(resume);
    // The host's interrupted code is the host's own call: it cannot resume another frame.
    if (other && other != resume)
      cab_board_message("cabinet: the exception post-hook's other frame is refused: the host "
                        "build resumes the interrupted call");
  }

  const uint32_t live_cause = cab_cp0_r(CAB_CP0_CAUSE);
  cab_cp0_w(CAB_CP0_CAUSE, (live_cause & ~0x300u) | (uint32_t(resume->cause) & 0x300u));
  cab_cp0_w(CAB_CP0_EPC, uint32_t(resume->epc));
  cab_cp0_w(CAB_CP0_STATUS, uint32_t(resume->status) | CAB_SR_EXL);
  if (profile)
    g_cab_exc.exc_time += cab_cp0_r(CAB_CP0_COUNT) - start;
}
} // namespace

void CabExcInstall()
{
  cab_exception_set(Entry);
}

void* CabExcEntryAddr()
{
  return reinterpret_cast<void*>(Entry);
}

namespace
{
// The board's FCSR, which the trap handler reads and clears; the host's flags are MXCSR's.
uint32_t s_fcsr = 0;
} // namespace

uint32_t CabFcsrGet()
{
  return s_fcsr;
}

void CabFcsrSet(uint32_t value)
{
  s_fcsr = value;
}

void CabFpuModeSet()
{
  WriteMxcsr(MXCSR_BOARD);
}

void CabFpuCheck()
{
  const uint32_t mx = ReadMxcsr();
  const uint32_t raised = mx & (MX_INVALID | MX_ZERO | MX_OVERFLOW);
  if (!raised)
    return;
  WriteMxcsr(mx & ~MX_FLAGS);
  // The board's trap index of the highest cause: invalid 4, divide by zero 3, overflow 2.
  const uint32_t index = (raised & MX_INVALID) ? 4 : (raised & MX_ZERO) ? 3 : 2;
  g_cab_exc.fp_traps[index]++;
  if (!cab_fp_traps())
    return;
  CabExceptionFrame frame{};
  frame.status = cab_cp0_r(CAB_CP0_STATUS);
  frame.cause = 15 << 2;
  frame.epc = CabAddr(__builtin_return_address(0));
  CabCrashSave(&frame);
  CabCrash()->reason = CabAddr(CabFpTrapName(index));
  CabFatalEnd();
}
