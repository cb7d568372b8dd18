// vector_test.cpp -- runs the per-instruction state vectors in ../shared/testdata/m68000 through
// the 68010 interpreter, with a reviewed table of the places where it deliberately differs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/mc68000/vector_costs.h"
#include "tests/mc68000/vector_file.h"
#include "tests/mc68000/hand_made_vectors.h"
#include "tests/mc68000/vector_judge.h"
#include "voruzid/mc68000/m68k.h"

namespace
{
using namespace m68k_vectors;

constexpr const char* VECTOR_DIR = "../shared/testdata/m68000";

// ---- a flat 24-bit test bus that records what the instruction writes ----------------------

std::vector<uint8_t> g_mem(0x1000000 + 4);
std::vector<uint32_t> g_written;

uint8_t TRead8(uint32_t a)
{
  return g_mem[a];
}
uint16_t TRead16(uint32_t a)
{
  return static_cast<uint16_t>(g_mem[a] << 8 | g_mem[a + 1]);
}
uint32_t TRead32(uint32_t a)
{
  return static_cast<uint32_t>(g_mem[a]) << 24 | g_mem[a + 1] << 16 | g_mem[a + 2] << 8 |
         g_mem[a + 3];
}
void TPoke(uint32_t a, uint8_t v)
{
  a &= 0xFFFFFF;
  g_mem[a] = v;
  g_written.push_back(a);
}
void TWrite8(uint32_t a, uint8_t v)
{
  TPoke(a, v);
}
void TWrite16(uint32_t a, uint16_t v)
{
  TPoke(a, static_cast<uint8_t>(v >> 8));
  TPoke(a + 1, static_cast<uint8_t>(v));
}
void TWrite32(uint32_t a, uint32_t v)
{
  TWrite16(a, static_cast<uint16_t>(v >> 16));
  TWrite16(a + 2, static_cast<uint16_t>(v));
}

constexpr PageHandlers TEST_PAGE = {TRead8, TWrite8, TRead16, TWrite16, TRead32, TWrite32};
const PageHandlers TEST_PAGES[16] = {
    TEST_PAGE, TEST_PAGE, TEST_PAGE, TEST_PAGE, TEST_PAGE, TEST_PAGE, TEST_PAGE, TEST_PAGE,
    TEST_PAGE, TEST_PAGE, TEST_PAGE, TEST_PAGE, TEST_PAGE, TEST_PAGE, TEST_PAGE, TEST_PAGE};

// ---- one instruction --------------------------------------------------------------------------

// What differs from the recorded processor after one instruction.
struct Outcome
{
  uint32_t regs = 0; // bit i: register i of D0-D7, A0-A7 (A7 is the stack of the start mode)
  bool usp = false;
  uint16_t sr = 0; // differing status bits
  bool pc = false;
  bool mem = false;
  bool Clean() const { return !regs && !usp && !sr && !pc && !mem; }
};

uint16_t g_opcode;
size_t g_loaded; // g_written entries that loading the vector made; later ones are the run's

Outcome RunOne(const Vector& v)
{
  for (uint32_t a : g_written)
    g_mem[a] = 0;
  g_written.clear();
  const CpuImage& b = v.before;
  g_mem[(b.pc - 4) & 0xFFFFFF] = static_cast<uint8_t>(b.prefetch[0] >> 8);
  g_mem[(b.pc - 3) & 0xFFFFFF] = static_cast<uint8_t>(b.prefetch[0]);
  g_mem[(b.pc - 2) & 0xFFFFFF] = static_cast<uint8_t>(b.prefetch[1] >> 8);
  g_mem[(b.pc - 1) & 0xFFFFFF] = static_cast<uint8_t>(b.prefetch[1]);
  for (const auto& [address, word] : b.ram)
  {
    g_mem[address & 0xFFFFFF] = static_cast<uint8_t>(word >> 8);
    g_mem[(address | 1) & 0xFFFFFF] = static_cast<uint8_t>(word);
  }
  for (int k = 0; k < 4; k++)
    g_written.push_back((b.pc - 4 + k) & 0xFFFFFF);
  for (const auto& [address, word] : b.ram)
  {
    g_written.push_back(address & 0xFFFFFF);
    g_written.push_back((address | 1) & 0xFFFFFF);
  }
  g_loaded = g_written.size();

  M68kState& s = g_m68k;
  for (int i = 0; i < 8; i++)
    s.d[i] = b.d[i];
  for (int i = 0; i < 7; i++)
    s.a[i] = b.a[i];
  s.a[7] = StackOf(b);
  s.usp = b.usp;
  s.vbr = 0;
  s.sr = static_cast<uint16_t>(b.sr);
  M68kSplitSr();
  for (uint32_t& p : s.pendingIrq)
    p = 0;
  s.pc = b.pc - 4;
  s.cycles = 1000;

  // One step of the run loop.
  const uint32_t word = M68kRead16(s.pc);
  s.cycles -= 4;
  s.pc += 2;
  s.opcode = word;
  g_opcode = static_cast<uint16_t>(word);
  s.handlers[word]();
  M68kAssembleSr();

  Outcome o;
  const CpuImage& e = v.after;
  for (int i = 0; i < 8; i++)
    if (s.d[i] != e.d[i])
      o.regs |= 1u << i;
  for (int i = 0; i < 7; i++)
    if (s.a[i] != e.a[i])
      o.regs |= 1u << (8 + i);
  // The interpreter's one A7 stays the stack of the mode it started in.
  if (s.a[7] != (Supervisor(b.sr) ? e.ssp : e.usp))
    o.regs |= 1u << 15;
  if (Supervisor(b.sr) && s.usp != e.usp)
    o.usp = true;
  o.sr = static_cast<uint16_t>(s.sr ^ e.sr);
  o.pc = s.pc + 4 != e.pc;
  for (const auto& [address, word16] : e.ram)
    if (g_mem[address] != (word16 >> 8) || g_mem[address | 1] != (word16 & 0xFF))
      o.mem = true;
  // A byte written outside the recorded memory is a write the processor did not make.
  for (size_t i = g_loaded; i < g_written.size(); i++)
  {
    const uint32_t a = g_written[i] & ~1u;
    const bool known = std::any_of(e.ram.begin(), e.ram.end(),
                                   [a](const auto& entry) { return entry.first == a; });
    if (!known)
      o.mem = true;
  }
  return o;
}

std::string Describe(const Vector& v, const Outcome& o)
{
  char buf[512];
  const M68kState& s = g_m68k;
  int n =
      std::snprintf(buf, sizeof buf,
                    "%s [op %04X] regs %04X usp %d sr ^%04X (ours %04X, before %04X) pc %d "
                    "mem %d",
                    v.name.c_str(), g_opcode, o.regs, o.usp, o.sr, s.sr, v.before.sr, o.pc, o.mem);
  for (int i = 0; i < 8 && n < 400; i++)
    if (o.regs & (1u << i))
      n += std::snprintf(buf + n, sizeof buf - n, " D%d %08X->%08X want %08X", i, v.before.d[i],
                         s.d[i], v.after.d[i]);
  return buf;
}

// ---- what the interpreter holds after the instruction -----------------------------------------

uint32_t Ccr()
{
  const M68kState& s = g_m68k;
  return (s.flagC & 1) | (s.flagV & 1) << 1 | (s.flagZ & 1) << 2 | (s.flagN & 1) << 3 |
         (s.flagX & 1) << 4;
}

bool WroteNothing()
{
  return g_written.size() == g_loaded;
}

// Every register is as before except those in `changed` (bit i: entry i of D0-A7), and pc is
// past `bytes` of instruction.
bool OthersUnchanged(const Vector& v, uint32_t changed, int bytes)
{
  const CpuImage& b = v.before;
  for (uint32_t r = 0; r < 16; r++)
    if (!(changed & (1u << r)) && g_m68k.regs[r] != BeforeReg(b, r))
      return false;
  return g_m68k.usp == b.usp && g_m68k.pc == b.pc - 4 + static_cast<uint32_t>(bytes);
}

// A data register after a result of width w: only its low w bits changed.
bool HoldsResult(const Vector& v, uint32_t reg, int w, uint32_t r)
{
  const uint32_t mask = WidthMask(w);
  return g_m68k.d[reg] == ((v.before.d[reg] & ~mask) | (r & mask));
}

// ---- the rules ---------------------------------------------------------------------------------

// The interpreter's reset after an unassigned opcode.
bool OursReset(const Vector& v, uint16_t)
{
  const M68kState& s = g_m68k;
  for (int i = 0; i < 15; i++)
    if (s.regs[i])
      return false;
  for (uint32_t pending : s.pendingIrq)
    if (pending)
      return false;
  // The USP store is kept across the reset.
  return s.sr == 0xFFFF && Ccr() == CCR_ && s.pc == TRead32(4) && s.a[7] == TRead32(0) &&
         s.usp == v.before.usp && s.vbr == 0 && s.cycles == 1 && WroteNothing();
}

// The instruction changed nothing but pc, which moved past its opcode word.
bool OursNothing(const Vector& v, uint16_t)
{
  return OthersUnchanged(v, 0, 2) && g_m68k.sr == v.before.sr && WroteNothing();
}

// The word an instruction stores in the status register, from the state before it.
uint32_t WrittenSr(const std::string& file, const Vector& v, uint16_t op)
{
  const CpuImage& b = v.before;
  const uint32_t imm = b.prefetch[1];
  if (file == "ANDItoSR")
    return b.sr & imm;
  if (file == "ORItoSR")
    return b.sr | imm;
  if (file == "EORItoSR")
    return b.sr ^ imm;
  if (file == "STOP")
    return imm;
  if (file == "RTE")
    return BeforeRead(v, StackOf(b), 2);
  if (file == "ORItoCCR")
    return (b.sr | imm) & 0xFF;
  if (file == "EORItoCCR")
    return (b.sr ^ imm) & 0xFF;
  return SourceWord(v, op); // MOVE to SR, MOVE to CCR
}

std::string g_file; // the instruction file of the vector being judged

bool OursSrAsWritten(const Vector& v, uint16_t op)
{
  return (g_m68k.sr & UNUSED_SR) == (WrittenSr(g_file, v, op) & UNUSED_SR);
}
bool OursCcrAsWritten(const Vector& v, uint16_t op)
{
  return (g_m68k.sr & 0xE0) == (WrittenSr(g_file, v, op) & 0xE0);
}
bool OursStopRunsOn(const Vector& v, uint16_t)
{
  return g_m68k.pc == v.before.pc;
}

// What a privileged instruction leaves when run in user mode and in supervisor mode, which
// for the interpreter differ only in status bit 13.
struct Snapshot
{
  uint32_t regs[16], usp, sr, pc;
  std::vector<std::pair<uint32_t, uint8_t>> writes;
  bool operator==(const Snapshot&) const = default;
};
Snapshot Take()
{
  Snapshot s;
  std::copy(std::begin(g_m68k.regs), std::end(g_m68k.regs), s.regs);
  s.usp = g_m68k.usp;
  s.sr = g_m68k.sr;
  s.pc = g_m68k.pc;
  for (size_t i = g_loaded; i < g_written.size(); i++)
    s.writes.emplace_back(g_written[i], g_mem[g_written[i]]);
  std::sort(s.writes.begin(), s.writes.end());
  s.writes.erase(std::unique(s.writes.begin(), s.writes.end()), s.writes.end());
  return s;
}
// Status bit 13 after the instruction, from bit 13 before it.
uint32_t PrivilegedS(const std::string& file, uint32_t s, uint32_t imm, uint32_t sr)
{
  const uint32_t i = (imm >> 13) & 1;
  if (file == "ANDItoSR")
    return s & i;
  if (file == "ORItoSR")
    return s | i;
  if (file == "EORItoSR")
    return s ^ i;
  if (file == "MOVEtoSR" || file == "STOP" || file == "RTE")
    return (sr >> 13) & 1; // the word written decides
  return s;                // RESET, MOVE USP: the status register is not touched
}
bool OursAsSupervisor(const Vector& v, uint16_t)
{
  Snapshot user = Take();
  Vector super = v;
  super.before.sr |= 0x2000;
  super.before.ssp = v.before.usp; // the same A7: the interpreter has one stack pointer
  RunOne(super);
  Snapshot sup = Take();
  RunOne(v); // leaves the user-mode run in place for the other rules and the report
  const uint32_t imm = v.before.prefetch[1];
  if (((user.sr >> 13) & 1) != PrivilegedS(g_file, 0, imm, sup.sr) ||
      ((sup.sr >> 13) & 1) != PrivilegedS(g_file, 1, imm, sup.sr))
    return false;
  user.sr &= ~0x2000u;
  sup.sr &= ~0x2000u;
  return user == sup;
}

// Decimal forms: Z is only ever set, N and V are left as they were.
bool OursDecimalFlags(const Vector& v, uint16_t op)
{
  const uint32_t r = g_m68k.d[RegDx(op)] & 0xFF;
  const uint32_t z = Bit(v.before.sr, Z_);
  return (g_m68k.flagN & 1) == Bit(v.before.sr, N_) && (g_m68k.flagV & 1) == Bit(v.before.sr, V_) &&
         (g_m68k.flagZ & 1) == (r == 0 ? 1 : z);
}
// ABCD and SBCD digit by digit, whatever the digits hold.
bool OursDecimalDigits(const Vector& v, uint16_t op)
{
  const CpuImage& b = v.before;
  const uint32_t dx = b.d[RegDx(op)] & 0xFF, dy = b.d[RegDy(op)] & 0xFF;
  const int x = static_cast<int>(Bit(b.sr, X_));
  int low, high, carry;
  if (g_file == "ABCD")
  {
    low = static_cast<int>(dx & 0xF) + static_cast<int>(dy & 0xF) + x;
    high = static_cast<int>(dx >> 4) + static_cast<int>(dy >> 4);
    if (low >= 10)
      low -= 10, high += 1;
    carry = high >= 10;
    if (carry)
      high -= 10;
  }
  else
  {
    low = static_cast<int>(dx & 0xF) - static_cast<int>(dy & 0xF) - x;
    high = static_cast<int>(dx >> 4) - static_cast<int>(dy >> 4);
    if (low < 0)
      high -= 1, low += 10;
    carry = high < 0;
    if (carry)
      high += 10;
  }
  const uint32_t r = static_cast<uint32_t>((high << 4) | low) & 0xFF;
  const uint32_t z = r == 0 ? 1 : Bit(b.sr, Z_);
  const uint32_t ccr = static_cast<uint32_t>(carry) * (X_ | C_) | z * Z_ | (b.sr & (N_ | V_));
  return HoldsResult(v, RegDx(op), 8, r) && Ccr() == ccr;
}

bool OursZFollowsResult(const Vector&, uint16_t op)
{
  const uint32_t r = g_m68k.d[RegDx(op)] & WidthMask(Width(op));
  return (g_m68k.flagZ & 1) == (r == 0);
}
bool OursSubxW(const Vector& v, uint16_t op)
{
  return !(g_m68k.flagV & 1) && OursZFollowsResult(v, op);
}
// SUBX.W -(Ay),-(Ax): Dx.W - Dy.W - X on the data registers; nothing else changes.
bool OursSubxOnDataRegs(const Vector& v, uint16_t op)
{
  const CpuImage& b = v.before;
  const uint32_t d = b.d[RegDx(op)] & 0xFFFF, s = b.d[RegDy(op)] & 0xFFFF, x = Bit(b.sr, X_);
  const uint32_t r = (d - s - x) & 0xFFFF;
  const uint32_t borrow = x ? d <= s : d < s;
  const uint32_t ccr = borrow * (X_ | C_) | (r == 0) * Z_ | (r >> 15) * N_;
  return HoldsResult(v, RegDx(op), 16, r) && Ccr() == ccr && OthersUnchanged(v, Dx(op), 2) &&
         WroteNothing();
}

bool OursVClear(const Vector&, uint16_t)
{
  return !(g_m68k.flagV & 1);
}
bool OursNegMostNegativeNClear(const Vector&, uint16_t)
{
  return !(g_m68k.flagN & 1);
}

// Register shifts and rotates by their formulas: shift amounts count modulo 32, and only a long
// operand shifted by exactly 32 becomes 0.
bool OursShiftFormula(const Vector& v, uint16_t op)
{
  const CpuImage& b = v.before;
  const int w = Width(op), c = ShiftCount(v, op);
  const bool isLong = w == 32;
  const uint32_t mask = WidthMask(w);
  const uint32_t val = b.d[RegDy(op)] & mask;
  uint32_t x = Bit(b.sr, X_), carry = 0, r = 0;
  const bool left = op & 0x100;
  switch ((op >> 3) & 3)
  {
  case 0: // ASL, ASR
  case 1: // LSL, LSR
    if (left && isLong)
    {
      r = ShiftLeft(val, c, true);
      carry = c != 0 && BitOf(val, 32 - c, true);
    }
    else if (left)
    {
      const int n = c & 31;
      r = val << n;
      carry = n != 0 && n <= w && ((val >> (w - n)) & 1);
    }
    else
    {
      const int n = c & 31;
      const bool arithmetic = !((op >> 3) & 1);
      const int32_t sv = w == 8    ? static_cast<int8_t>(val)
                         : w == 16 ? static_cast<int16_t>(val)
                                   : static_cast<int32_t>(val);
      r = arithmetic ? static_cast<uint32_t>(sv >> n) : val >> n;
      carry = n != 0 && ((val >> (n - 1)) & 1);
    }
    x = carry;
    break;
  case 2: // ROXL, ROXR
    if (left)
    {
      r = ShiftLeft(val, c, isLong) | ShiftLeft(x, c - 1, isLong) |
          ShiftRight(val, w + 1 - c, isLong);
      carry = BitOf(val, w - c, isLong);
    }
    else
    {
      r = ShiftRight(val, c, isLong) | ShiftLeft(x, w - c, isLong) |
          ShiftLeft(val, w + 1 - c, isLong);
      carry = c != 0 && BitOf(val, c - 1, isLong);
    }
    x = carry;
    break;
  default: // ROL, ROR
    if (left)
    {
      const int n = c % w;
      r = n ? (val << n) | (val >> (w - n)) : val;
      carry = r & 1;
    }
    else
    {
      r = ShiftLeft(val, w - c, isLong) | ShiftRight(val, c, isLong);
      carry = ((r & mask) >> (w - 1)) & 1;
    }
    break;
  }
  r &= mask;
  const uint32_t ccr = x * X_ | carry * C_ | (r == 0) * Z_ | (r >> (w - 1)) * N_;
  return HoldsResult(v, RegDy(op), w, r) && Ccr() == ccr;
}

// BTST with an immediate destination reads address 0 and fetches no word for it.
bool OursBtstImmediateDestination(const Vector& v, uint16_t op)
{
  const CpuImage& b = v.before;
  const bool staticNumber = (op & 0xFFC0) == 0x0800;
  const uint32_t number = (staticNumber ? b.prefetch[1] : b.d[RegDx(op)]) & 7;
  const uint32_t z = !((BeforeByte(v, 0) >> number) & 1);
  return (g_m68k.flagZ & 1) == z && g_m68k.pc == b.pc - 4 + (staticNumber ? 4 : 2);
}

// CMPM.B steps A7 by 1 like any other register: with both operands (A7)+ it compares the byte
// at A7 + 1 with the byte at A7 and ends 2 higher.
bool OursCmpmA7StepsByOne(const Vector& v, uint16_t op)
{
  const uint32_t a7 = StackOf(v.before);
  const int uses = (RegDx(op) == 7) + (RegDy(op) == 7);
  return g_m68k.a[7] == a7 + static_cast<uint32_t>(uses);
}
bool OursCmpmBothA7(const Vector& v, uint16_t op)
{
  const uint32_t a7 = StackOf(v.before);
  const uint32_t s = BeforeByte(v, a7), d = BeforeByte(v, a7 + 1);
  const uint32_t r = (d - s) & 0xFF;
  const uint32_t overflow = ((d ^ s) & (d ^ r) & 0x80) != 0;
  const uint32_t ccr =
      (v.before.sr & X_) | (d < s) * C_ | overflow * V_ | (r == 0) * Z_ | (r >> 7) * N_;
  return OursCmpmA7StepsByOne(v, op) && Ccr() == ccr;
}

// Divisions by their formulas: division by zero substitutes dividend << 12 for the quotient,
// DIVS works in wrapping 32-bit arithmetic and overflows only above 65,535.
struct Quotient
{
  bool overflow;
  uint32_t value; // the register's new value when not overflowing
  uint32_t q;
};
bool IsDivs(uint16_t op)
{
  return (op & 0xF1C0) == 0x81C0;
}
Quotient Divide(const Vector& v, uint16_t op)
{
  const uint32_t dividend = v.before.d[RegDx(op)];
  const uint32_t source = SourceWord(v, op);
  uint32_t q, r;
  if (IsDivs(op))
  {
    const int32_t divisor = static_cast<int16_t>(source);
    const int32_t n = static_cast<int32_t>(dividend);
    if (divisor == 0)
      q = dividend << 12, r = 0;
    else if (n == INT32_MIN && divisor == -1)
      q = dividend, r = 0;
    else
      q = static_cast<uint32_t>(n / divisor), r = static_cast<uint32_t>(n % divisor);
    return {static_cast<int32_t>(q) > 65535, r << 16 | (q & 0xFFFF), q};
  }
  if (source == 0)
    q = dividend << 12, r = 0;
  else
    q = dividend / source, r = dividend % source;
  return {q > 0xFFFF, r << 16 | q, q};
}
bool DivisorZero(const Vector& v, uint16_t op)
{
  return SourceWord(v, op) == 0;
}
bool DivOverflow(const Vector& v, uint16_t op)
{
  return Divide(v, op).overflow;
}
bool DivsWideQuotient(const Vector& v, uint16_t op)
{
  const int32_t q = static_cast<int32_t>(Divide(v, op).q);
  return !DivisorZero(v, op) && !DivOverflow(v, op) && (q < -32768 || q > 32767);
}
// The flags and register a division leaves.
bool OursDivision(const Vector& v, uint16_t op)
{
  const Quotient q = Divide(v, op);
  const uint32_t before = v.before.sr & CCR_;
  if (q.overflow)
    return g_m68k.d[RegDx(op)] == v.before.d[RegDx(op)] && Ccr() == (before | V_);
  const uint32_t ccr = (before & X_) | ((q.q & 0xFFFF) == 0) * Z_ | ((q.q >> 15) & 1) * N_;
  return g_m68k.d[RegDx(op)] == q.value && Ccr() == ccr;
}
bool OursOverflowKeepsFlags(const Vector& v, uint16_t op)
{
  return OursDivision(v, op);
}
// Division by zero takes no exception: only the register, the flags, an address register the
// operand steps and pc change.
bool OursDivisionByZero(const Vector& v, uint16_t op)
{
  const Operand o = BeforeOperand(v, op, 2);
  const uint32_t an = 8 + (op & 7);
  uint32_t changed = Dx(op);
  if (o.anStep)
  {
    changed |= 1u << an;
    if (g_m68k.regs[an] != BeforeReg(v.before, an) + static_cast<uint32_t>(o.anStep))
      return false;
  }
  return OursDivision(v, op) && OthersUnchanged(v, changed, 2 + o.extBytes) &&
         (g_m68k.sr & ~CCR_) == (v.before.sr & ~CCR_) && WroteNothing();
}

// ---- when a row applies -----------------------------------------------------------------------

bool Always(const Vector&, uint16_t)
{
  return true;
}
bool User(const Vector& v, uint16_t)
{
  return !Supervisor(v.before.sr);
}
bool MemForm(const Vector&, uint16_t op)
{
  return op & 8;
}
bool RegForm(const Vector&, uint16_t op)
{
  return !(op & 8);
}

bool CountZero(const Vector& v, uint16_t op)
{
  return IsRegisterShift(op) && ShiftCount(v, op) == 0;
}
bool CountWrapsLeftLong(const Vector& v, uint16_t op)
{
  return IsRegisterShift(op) &&
         (Width(op) == 32 ? ShiftCount(v, op) >= 33 : ShiftCount(v, op) >= 32);
}
bool CountAtLeast32(const Vector& v, uint16_t op)
{
  return IsRegisterShift(op) && ShiftCount(v, op) >= 32;
}
bool CountBeyondWidth(const Vector& v, uint16_t op)
{
  const int c = ShiftCount(v, op);
  return IsRegisterShift(op) && c > Width(op) && c < 32;
}
bool CountZeroOrBeyondWidth(const Vector& v, uint16_t op)
{
  const int c = ShiftCount(v, op);
  return IsRegisterShift(op) && (c == 0 || c > Width(op));
}
bool VSet(const Vector& v, uint16_t)
{
  return v.before.sr & V_;
}
// A non-decimal digit in either operand of a register-form ABCD or SBCD.
bool NonDecimalDigits(const Vector& v, uint16_t op)
{
  if (op & 8)
    return false;
  auto bad = [](uint32_t b) { return (b & 0xF) > 9 || ((b >> 4) & 0xF) > 9; };
  return bad(v.before.d[RegDy(op)]) || bad(v.before.d[RegDx(op)]);
}
bool ImmediateDestination(const Vector&, uint16_t op)
{
  return (op & 0x3F) == 0x3C;
}
bool IsCmpmB(uint16_t op)
{
  return (op & 0xF1F8) == 0xB108;
}
bool CmpmBOneA7(const Vector&, uint16_t op)
{
  return IsCmpmB(op) && ((RegDy(op) == 7) != (RegDx(op) == 7));
}
bool CmpmBBothA7(const Vector&, uint16_t op)
{
  return IsCmpmB(op) && RegDy(op) == 7 && RegDx(op) == 7;
}
bool NegMostNegative(const Vector& v, uint16_t op)
{
  const int size = (op >> 6) & 3; // 0 byte, 1 word; 2 is NEG.L, 3 MOVE to CCR
  if ((op & 0xFF00) != 0x4400 || size > 1)
    return false;
  return BeforeOperand(v, op, size + 1).value == (size == 0 ? 0x80u : 0x8000u);
}

// ---- the reviewed table of deliberate differences -------------------------------------------

// How a row relaxes the comparison with the recorded processor. Whatever it relaxes, its rule
// must hold, and holds for every vector the row covers, differing or not.
const MaskRow MASK_TABLE[] = {
    {"CHK ILLEGAL_LINEA ILLEGAL_LINEF NBCD NEGX TAS TRAP SUBX.b SUBX.l", Always, Relax::Whole, 0,
     nullptr, false, OursReset,
     "unassigned opcode: the processor is reset (pc and A7 reloaded, sr 0xFFFF), no exception"},
    {"ABCD ADDX", MemForm, Relax::Whole, 0, nullptr, false, OursReset,
     "the memory forms of ABCD and ADDX are unassigned opcodes: reset"},
    {"ANDItoSR EORItoSR ORItoSR MOVEtoSR MOVEfromUSP MOVEtoUSP RESET RTE STOP", User, Relax::Whole,
     0, nullptr, false, OursAsSupervisor,
     "no privilege checks: in user mode the instruction does what it does in supervisor mode"},
    {"ANDItoSR EORItoSR ORItoSR MOVEtoSR RTE STOP", Always, Relax::Fields, UNUSED_SR, nullptr,
     false, OursSrAsWritten, "the status register keeps every bit written to it"},
    {"EORItoCCR ORItoCCR MOVEtoCCR", Always, Relax::Fields, 0x00E0, nullptr, false,
     OursCcrAsWritten, "condition-code writes keep status bits 5-7 as written"},
    {"STOP", Always, Relax::Fields, UNUSED_SR, nullptr, true, OursStopRunsOn,
     "STOP does not stop: execution goes on after its immediate word"},
    {"ABCD SBCD", RegForm, Relax::Fields, Z_ | N_ | V_, nullptr, false, OursDecimalFlags,
     "decimal digits: Z is only ever set, N and V are left as they were"},
    {"ABCD SBCD", NonDecimalDigits, Relax::Fields, CCR_, Dx, false, OursDecimalDigits,
     "decimal arithmetic works digit by digit: non-decimal digits give the digit-wise result"},
    {"SBCD", MemForm, Relax::Whole, 0, nullptr, false, OursNothing,
     "SBCD -(Ay),-(Ax) does nothing"},
    {"ADDX", RegForm, Relax::Fields, Z_, nullptr, false, OursZFollowsResult,
     "ADDX sets or clears Z from the result"},
    {"SUBX.w", MemForm, Relax::Whole, 0, nullptr, false, OursSubxOnDataRegs,
     "SUBX.W -(Ay),-(Ax) subtracts the data registers of the same numbers"},
    {"SUBX.w", RegForm, Relax::Fields, Z_ | V_, nullptr, false, OursSubxW,
     "SUBX.W clears V and sets or clears Z from the result"},
    {"NEG.b NEG.w", NegMostNegative, Relax::Fields, N_, nullptr, false, OursNegMostNegativeNClear,
     "NEG of the most negative byte or word gives N = 0"},
    {"ASL", Always, Relax::Fields, V_, nullptr, false, OursVClear, "ASL is LSL: V is always 0"},
    {"ASL LSL ASR LSR", CountZero, Relax::Fields, X_, nullptr, false, OursShiftFormula,
     "a shift count of 0 clears X"},
    {"ASL LSL", CountWrapsLeftLong, Relax::Fields, CCR_, Dy, false, OursShiftFormula,
     "register counts count modulo 32 (a long shift by exactly 32 excepted)"},
    {"ASR LSR", CountAtLeast32, Relax::Fields, CCR_, Dy, false, OursShiftFormula,
     "register counts count modulo 32"},
    {"ASR", CountBeyondWidth, Relax::Fields, C_ | X_, nullptr, false, OursShiftFormula,
     "ASR by more than the width gives C = X = 0"},
    {"ROL", CountZero, Relax::Fields, C_, nullptr, false, OursShiftFormula,
     "ROL by a count of 0 sets C from bit 0"},
    {"ROR ROXL ROXR", CountZeroOrBeyondWidth, Relax::Fields, CCR_, Dy, false, OursShiftFormula,
     "ROR, ROXL and ROXR counts of 0 or above the width are reported and not reduced"},
    {"BTST", ImmediateDestination, Relax::Fields, Z_, nullptr, true, OursBtstImmediateDestination,
     "an immediate destination is address 0 and fetches no extension word"},
    {"CMP.b", CmpmBOneA7, Relax::Fields, 0, StackReg, false, OursCmpmA7StepsByOne,
     "CMPM steps every register, A7 included, by the operand size"},
    {"CMP.b", CmpmBBothA7, Relax::Fields, NZVC_, StackReg, false, OursCmpmBothA7,
     "CMPM.B (A7)+,(A7)+ compares the bytes at A7 + 1 and A7 and steps A7 by 2"},
    {"DIVU DIVS", DivisorZero, Relax::Whole, 0, nullptr, false, OursDivisionByZero,
     "division by zero takes no exception: the quotient is the dividend << 12"},
    {"DIVU DIVS", DivOverflow, Relax::Fields, N_ | Z_ | C_, nullptr, false, OursOverflowKeepsFlags,
     "an overflowing division sets V and changes nothing else"},
    {"DIVS", DivsWideQuotient, Relax::Fields, CCR_, Dx, false, OursDivision,
     "DIVS overflows only above 65,535: wider quotients keep their low word"},
    {"RTR", Always, Relax::Whole, 0, nullptr, false, OursNothing,
     "RTR only reports: stack, flags and pc are untouched"},
    {"TRAPV", VSet, Relax::Whole, 0, nullptr, false, OursNothing,
     "TRAPV only reports, whatever V is"},
};

Verdict Judge(const std::string& file, const Vector& v, const Outcome& o, std::vector<int>& use,
              std::string& why)
{
  g_file = file;
  return m68k_vectors::Judge(MASK_TABLE, file, v, g_opcode, o, use, why);
}

// ---- the runs ---------------------------------------------------------------------------------

void SetUpInterpreter()
{
  static M68kCpu cpu;
  static bool built = false;
  if (!built)
    M68kBuildOpcodeTable(&cpu);
  built = true;
  M68kSetPageTable(TEST_PAGES);
  M68kSetJsrHook(nullptr);
}

Tally RunAndJudge(const std::string& file, const Vector& v, std::vector<int>& rowUse,
                  std::vector<int>& costUse, bool show)
{
  const Outcome o = RunOne(v);
  std::string why;
  const Verdict verdict = Judge(file, v, o, rowUse, why);
  Tally t = Counted(verdict, show, Describe(v, o), why);
  const int cycles = 1000 - g_m68k.cycles;
  t.cyclesAgree = static_cast<uint32_t>(cycles) == v.cycles;
  JudgeCost(v, g_opcode, cycles, verdict, show, Describe(v, o), costUse, t);
  return t;
}

TEST(M68kVectors, MatchRecordedProcessorExceptForTheTable)
{
  if (!std::filesystem::is_directory(VECTOR_DIR))
    GTEST_SKIP() << "no vectors at " << VECTOR_DIR << " (relative to the project root)";
  SetUpInterpreter();

  std::vector<int> rowUse(std::size(MASK_TABLE)), costUse(std::size(COST_TABLE));
  int skipped = 0;
  Tally all = RunVectorFiles(VECTOR_DIR, true, skipped,
                             [&](const std::string& file, const Vector& v, bool show)
                             { return RunAndJudge(file, v, rowUse, costUse, show); });
  for (const HandMade& h : HandMadeVectors())
  {
    const Tally t = RunAndJudge(h.file, h.v, rowUse, costUse, true);
    std::printf("hand-made %-32s passed %d  masked %d  failed %d\n", h.v.name.c_str(), t.passed,
                t.masked, t.failed);
    all += t;
  }
  PrintRowUse(MASK_TABLE, rowUse);
  PrintCostUse(costUse);
  std::printf("cycles judged in %d of %d vectors, as recorded in %d\n", all.costsJudged, all.Run(),
              all.cyclesAgree);
  std::printf("%d masked by the table, %d skipped for address errors\n", all.masked, skipped);
  std::printf("%d passed, %d failed\n", all.passed, all.failed);
  EXPECT_EQ(all.failed, 0);
  EXPECT_EQ(UnusedRows(MASK_TABLE, rowUse), "") << "rows that masked no vector";
  EXPECT_EQ(UnusedCostRows(costUse), "") << "cost rows that judged no vector";
}

// The hand-made vectors hold the rows the public set has no vector for; they run without it.
TEST(M68kVectors, HandMadeVectorsMatchExceptForTheTable)
{
  SetUpInterpreter();
  std::vector<int> rowUse(std::size(MASK_TABLE)), costUse(std::size(COST_TABLE));
  Tally all;
  for (const HandMade& h : HandMadeVectors())
    all += RunAndJudge(h.file, h.v, rowUse, costUse, true);
  std::printf("%d passed, %d masked, %d failed\n", all.passed, all.masked, all.failed);
  EXPECT_EQ(all.failed, 0);
}

// The rules catch an interpreter that breaks them: each case runs a hand-made vector, spoils one
// thing the rule decides, and must be judged a failure naming that rule.
TEST(M68kVectors, BrokenRulesAreFailuresThatNameTheRule)
{
  SetUpInterpreter();
  struct Spoil
  {
    const char* vector;
    void (*spoil)();
    const char* rule;
  };
  const Spoil spoils[] = {
      {"TAS D0 with reset vectors", [] { g_m68k.usp ^= 4; },
       "unassigned opcode: the processor is reset (pc and A7 reloaded, sr 0xFFFF), no exception"},
      {"TAS D0 with reset vectors", [] { g_m68k.pendingIrq[3] = 1; },
       "unassigned opcode: the processor is reset (pc and A7 reloaded, sr 0xFFFF), no exception"},
      {"NEG.B D0 of 0x80", [] { g_m68k.flagN = 1; },
       "NEG of the most negative byte or word gives N = 0"},
      {"CMPM.B (A7)+,(A7)+ supervisor", [] { g_m68k.a[7] += 2; },
       "CMPM.B (A7)+,(A7)+ compares the bytes at A7 + 1 and A7 and steps A7 by 2"},
      {"CMPM.B (A7)+,(A7)+ supervisor", [] { g_m68k.flagZ = 0; },
       "CMPM.B (A7)+,(A7)+ compares the bytes at A7 + 1 and A7 and steps A7 by 2"},
      {"DIVU #0,D1 of 0xF", [] { g_m68k.d[1] = 0xF; },
       "division by zero takes no exception: the quotient is the dividend << 12"},
      {"DIVU #0,D1 of 0xF", [] { TWrite16(0x8FFE, 0x1234); },
       "division by zero takes no exception: the quotient is the dividend << 12"},
      {"DIVS #-1,D0 of 0x80000000 wraps", [] { g_m68k.flagV = 1; },
       "DIVS overflows only above 65,535: wider quotients keep their low word"},
  };
  const std::vector<HandMade> made = HandMadeVectors();
  std::vector<int> use(std::size(MASK_TABLE));
  for (const Spoil& s : spoils)
  {
    SCOPED_TRACE(std::string(s.vector) + " against \"" + s.rule + "\"");
    const auto h = std::find_if(made.begin(), made.end(),
                                [&](const HandMade& m) { return m.v.name == s.vector; });
    ASSERT_NE(h, made.end());
    Outcome o = RunOne(h->v);
    std::string why;
    ASSERT_NE(Judge(h->file, h->v, o, use, why), Verdict::Failed) << why;
    o = RunOne(h->v);
    s.spoil();
    EXPECT_EQ(Judge(h->file, h->v, o, use, why), Verdict::Failed);
    EXPECT_EQ(why, s.rule);
  }
}
} // namespace
