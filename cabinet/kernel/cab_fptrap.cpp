// cab_fptrap.cpp -- the floating-point trap handler and its decoding.
#include "cabinet/kernel/cab_fptrap.h"

#include "cabinet/kernel/cab_boot.h"

namespace
{
// Handles a floating-point trap by working out which instruction trapped, writing the result it
// should leave, and moving the frame's resume address past it. CabFpTrap runs CabFpTrapHandle,
// which takes the cause from the live FCSR, follows the branch when the trap sits in a delay slot,
// then asks CabFpEmulate for the result. Registers are read and written in the exception frame, so
// changes count once the frame is resumed. Whatever cannot be followed or emulated ends in the
// crash record and a fatal stop.
constexpr uint32_t FCSR_CAUSES = 0x0003F000;
constexpr uint32_t FCSR_CONDITION = 1u << 23;
constexpr uint32_t CAUSE_BD = 0x80000000;
constexpr uint32_t OP_SPECIAL = 0x00, OP_REGIMM = 0x01, OP_J = 0x02, OP_JAL = 0x03, OP_BEQ = 0x04,
                   OP_BNE = 0x05, OP_BLEZ = 0x06, OP_BGTZ = 0x07, OP_COP1 = 0x11, OP_BEQL = 0x14,
                   OP_BNEL = 0x15, OP_BLEZL = 0x16, OP_BGTZL = 0x17;
constexpr uint32_t FN_JR = 0x08, FN_JALR = 0x09;
constexpr uint32_t COP1_BC = 0x08, FMT_S = 0x10, FMT_D = 0x11;
constexpr uint32_t FN_ADD = 0, FN_SUB = 1, FN_MUL = 2, FN_DIV = 3, FN_ABS = 5;
constexpr uint32_t INDEX_UNDERFLOW = 1, INDEX_INVALID = 4, INDEX_UNIMPLEMENTED = 5;
constexpr uint32_t FCSR_ENABLES = 0x00000F80;

uint32_t Field(uint32_t word, int at, int bits)
{
  return (word >> at) & ((1u << bits) - 1);
}

int32_t Reg(const uint64_t gpr[32], uint32_t n)
{
  // The low word is taken as signed, so 0xFFFFFFFF compares as -1 in the blez, bgtz, bltz and bgez
  // tests.
  return n == 0 ? 0 : int32_t(uint32_t(gpr[n]));
}

bool ZeroOrNormal(uint32_t bits)
{
  const CabFpClass c = CabFpClassify(bits);
  return c == CAB_FP_ZERO || c == CAB_FP_NORMAL;
}
} // namespace

uint32_t CabFpCauseIndex(uint32_t fcsr)
{
  // Unimplemented has no enable bit, hence the OR with 0x20. FCSR 0x00010800 has invalid raised
  // and enabled: 0x10 survives the mask and the index is 4. With 0x00010000 the enable is off and
  // the result is 6.
  const uint32_t causes = (fcsr >> 12) & ((fcsr >> 7) | 0x20) & 0x3F;
  for (int bit = 5; bit >= 0; bit--)
    if (causes & (1u << bit))
      return uint32_t(bit);
  return 6;
}

bool CabFpBranchResume(uint32_t pc, uint32_t word, const uint64_t gpr[32], uint32_t fcsr,
                       CabBranchResume& out)
{
  const uint32_t op = Field(word, 26, 6), rs = Field(word, 21, 5), rt = Field(word, 16, 5);
  // The offset counts instructions from the delay slot and is signed: 0xFFFE at pc 0x80001000
  // gives 0x80001004 - 8 = 0x80000FFC.
  const uint32_t branch = pc + 4 + (uint32_t(int32_t(int16_t(word & 0xFFFF))) << 2);
  const uint32_t fall = pc + 8;
  out.link = -1;
  bool taken = false;
  switch (op)
  {
  case OP_J:
  case OP_JAL:
    out.target = ((pc + 4) & 0xF0000000) | (Field(word, 0, 26) << 2);
    out.link = op == OP_JAL ? 31 : -1;
    return true;
  case OP_SPECIAL:
    if (Field(word, 0, 6) == FN_JR || Field(word, 0, 6) == FN_JALR)
    {
      out.target = uint32_t(Reg(gpr, rs));
      out.link = Field(word, 0, 6) == FN_JALR ? int(Field(word, 11, 5)) : -1;
      return true;
    }
    return false;
  case OP_BEQ:
  case OP_BEQL:
    taken = Reg(gpr, rs) == Reg(gpr, rt);
    break;
  case OP_BNE:
  case OP_BNEL:
    taken = Reg(gpr, rs) != Reg(gpr, rt);
    break;
  case OP_BLEZ:
  case OP_BLEZL:
    taken = Reg(gpr, rs) <= 0;
    break;
  case OP_BGTZ:
  case OP_BGTZL:
    taken = Reg(gpr, rs) > 0;
    break;
  case OP_REGIMM:
    // bltz, bgez, their likely forms (2, 3) and the and-link forms (0x10-0x13).
    if ((rt & 0x0C) != 0)
      return false;
    taken = (rt & 1) ? Reg(gpr, rs) >= 0 : Reg(gpr, rs) < 0;
    // The link is named whether or not the branch is taken, as the and-link forms write r31 either
    // way.
    out.link = (rt & 0x10) ? 31 : -1;
    break;
  case OP_COP1:
    if (rs != COP1_BC)
      return false;
    // bc1f, bc1t and their likely forms, on the condition bit.
    taken = ((fcsr & FCSR_CONDITION) != 0) == ((rt & 1) != 0);
    break;
  default:
    return false;
  }
  out.target = taken ? branch : fall;
  return true;
}

CabFpClass CabFpClassify(uint32_t bits)
{
  // The sign bit is left out, so -0.0 (0x80000000) counts as zero. 0x3F800000 has exponent 127 and
  // is normal, 0x00000001 is denormal.
  const uint32_t exponent = (bits >> 23) & 0xFF, mantissa = bits & 0x7FFFFF;
  if (exponent == 0xFF)
    return mantissa ? CAB_FP_NAN : CAB_FP_INFINITE;
  if (exponent == 0)
    return mantissa ? CAB_FP_DENORMAL : CAB_FP_ZERO;
  return CAB_FP_NORMAL;
}

namespace
{
template <typename F> F Operate(uint32_t function, F a, F b)
{
  // Volatile operands are loaded at run time, after the caller has switched the traps off.
  volatile F va = a, vb = b;
  switch (function)
  {
  case FN_ADD:
    return va + vb;
  case FN_SUB:
    return va - vb;
  case FN_MUL:
    return va * vb;
  default:
    return va / vb;
  }
}

// A tiny result of add, sub, mul or div: the zero that flushing gives it, its sign the exact
// result's. Reckoned with the unit's traps off (the flush then happens without one), the
// live FCSR put back after.
bool FlushUnderflow(uint32_t word, uint32_t function, uint64_t fpr[32])
{
  const uint32_t format = Field(word, 21, 5);
  if (function > FN_DIV || (format != FMT_S && format != FMT_D))
    return false;
  const uint32_t ft = Field(word, 16, 5), fs = Field(word, 11, 5), fd = Field(word, 6, 5);
  const uint32_t live = CabFcsrGet();
  // With the enables left on, repeating the operation on the board would raise the same underflow
  // trap inside the handler.
  CabFcsrSet(live & ~FCSR_ENABLES);
  bool negative;
  if (format == FMT_S)
  {
    float a, b;
    const uint32_t sa = uint32_t(fpr[fs]), sb = uint32_t(fpr[ft]);
    __builtin_memcpy(&a, &sa, 4);
    __builtin_memcpy(&b, &sb, 4);
    negative = __builtin_signbit(Operate(function, a, b));
  }
  else
  {
    double a, b;
    __builtin_memcpy(&a, &fpr[fs], 8);
    __builtin_memcpy(&b, &fpr[ft], 8);
    negative = __builtin_signbit(Operate(function, a, b));
  }
  // This restores the enables and drops any cause or flag bits the repeated operation left behind.
  CabFcsrSet(live);
  if (format == FMT_S)
    fpr[fd] = negative ? 0x80000000u : 0;
  else
    fpr[fd] = negative ? 0x8000000000000000ull : 0;
  return true;
}
} // namespace

bool CabFpEmulate(uint32_t word, uint32_t index, uint64_t fpr[32])
{
  // The unit traps a tiny result whenever underflow is enabled, flushing or not.
  if (Field(word, 26, 6) == OP_COP1 && index == INDEX_UNDERFLOW)
    return FlushUnderflow(word, Field(word, 0, 6), fpr);
  if (Field(word, 26, 6) != OP_COP1 || Field(word, 21, 5) != FMT_S ||
      (index != INDEX_INVALID && index != INDEX_UNIMPLEMENTED))
    return false;
  const uint32_t ft = Field(word, 16, 5), fs = Field(word, 11, 5), fd = Field(word, 6, 5);
  const uint32_t function = Field(word, 0, 6);
  // Singles sit in the low word of their register (Status FR is set).
  const uint32_t s = uint32_t(fpr[fs]), t = uint32_t(fpr[ft]);
  bool emulated = false;
  switch (function)
  {
  case FN_ADD:
  case FN_SUB:
  case FN_MUL:
  case FN_DIV:
    // 0.0 / 0.0 passes here and yields +0.0, while infinity minus infinity is refused and stays
    // unhandled.
    emulated = ZeroOrNormal(s) && ZeroOrNormal(t);
    break;
  case FN_ABS:
    emulated = ZeroOrNormal(s);
    break;
  default:
    break;
  }
  // What the board's code is kept with: an invalid operation on such operands gives +0.0.
  if (emulated)
    fpr[fd] = 0;
  return emulated;
}

CabFpOutcome CabFpTrapHandle(CabExceptionFrame* frame, uint32_t& index)
{
  // 1-2.
  const uint32_t fcsr = CabFcsrGet();
  // The causes go from both copies because writing an FCSR with a cause and its enable both set
  // traps again. The local value keeps them for the index below.
  frame->fcsr = fcsr & ~FCSR_CAUSES;
  CabFcsrSet(fcsr & ~FCSR_CAUSES);
  index = CabFpCauseIndex(fcsr);
  g_cab_exc.fp_traps[index]++;
  // 3.
  const uint32_t epc = uint32_t(frame->epc);
  uint32_t resume = epc + 4, at = epc;
  // In a delay slot EPC names the branch, so the trapped instruction is at EPC + 4 and execution
  // goes on wherever the branch leads.
  if (uint32_t(frame->cause) & CAUSE_BD)
  {
    CabBranchResume branch{};
    if (!CabFpBranchResume(epc, *CabAt<uint32_t>(epc), frame->gpr, fcsr, branch))
      return CabFpOutcome::Unhandled;
    resume = branch.target;
    at = epc + 4;
    // Link 0 is skipped since r0 stays zero. The address is sign-extended as 32-bit addresses are
    // in 64-bit registers: 0x80001008 becomes 0xFFFFFFFF80001008.
    if (branch.link > 0)
      frame->gpr[branch.link] = uint64_t(int64_t(int32_t(epc + 8)));
  }
  // 4.
  if (!CabFpEmulate(*CabAt<uint32_t>(at), index, frame->fpr))
    return CabFpOutcome::Unhandled;
  // 6.
  if (uint32_t(frame->status) & CAB_SR_ERL)
    frame->errorepc = resume;
  else
    frame->epc = resume;
  return CabFpOutcome::Resumed;
}

void CabFpTrap(CabExceptionFrame* frame)
{
  uint32_t index = 6;
  if (CabFpTrapHandle(frame, index) == CabFpOutcome::Resumed)
    return;
  // 5. No debug stub's entry is consulted: an image built without it leaves that word zero.
  CabCrashSave(frame);
  // Must follow CabCrashSave, which fills the reason with the exception's general name.
  CabCrash()->reason = CabAddr(CabFpTrapName(index));
  CabFatalEnd();
}
