// vector_test.cpp -- runs the per-instruction state vectors in ../shared/testdata/m68000 through
// the 68000 build over an address space of 4096 RAM pages of 4 KB, with a reviewed table of the
// places where the build deliberately differs from the recorded processor.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/mc68000/hand_made_vectors.h"
#include "tests/mc68000/vector_costs.h"
#include "tests/mc68000/vector_file.h"
#include "tests/mc68000/vector_judge.h"
#include "voruzid/common/MachineAssert.h"
#include "voruzid/mc68000_paged/mc68000.h"

namespace
{
using namespace m68k_vectors;

// The path is relative to the working directory. The tests that read recorded files skip
// themselves when it is not there; the hand-made division and departure tests run without it.
constexpr const char* VECTOR_DIR = "../shared/testdata/m68000";

// ---- the address space: 16 MB of RAM pages whose handler records every word written ----------

std::vector<uint32_t> g_written; // byte addresses loaded or written (words: both bytes)
// An index into g_written: entries below it come from Load, entries from it on are writes the
// instruction made. RunOne and WroteNothing both depend on that split.
size_t g_loaded;                 // entries that loading the vector made; later ones the run's

// Called for each word the build writes. Returning 1 lets the page keep the word, which the later
// memory comparison needs. The second address wraps from 0xFFFFFF to 0.
int RecordingStore(uint32_t address, uint32_t)
{
  g_written.push_back(address & 0xFFFFFF);
  g_written.push_back((address + 1) & 0xFFFFFF);
  return 1;
}

// The 16 MB block is mapped and zeroed once per process, so each test may call this. Between
// vectors Load clears just the bytes that were touched.
void SetUpSpace()
{
  static bool done = false;
  if (done)
    return;
  done = true;
  AddressSpace& space = Mc68000Space();
  space.Create(0xFFFFFF, 0x1000);
  // The vectors take every byte they do not list as 0.
  uint8_t* block = space.MapRegion(0, 0xFFFFFF, &RecordingStore);
  std::fill(block, block + 0x1000000, 0);
}

// Goes straight to the block and past RecordingStore, so peeks and pokes made through it do not
// count as writes of the instruction.
uint8_t& Mem(uint32_t address)
{
  return *Mc68000Space().GetPointer(address & 0xFFFFFF);
}

// ---- one instruction --------------------------------------------------------------------------

struct Outcome
{
  // Outcome holds differences from the recorded state, not values: a set bit in regs is a register
  // that does not match, with A7 at bit 15.
  uint32_t regs = 0;       // bit i: register i of D0-D7, A0-A7 (A7: the stack of the final mode)
  bool otherStack = false; // the store of the mode not active at the end
  // The bits in which the two status registers differ. Ours 0x2704 against a recorded 0x2700 gives
  // 0x0004.
  uint16_t sr = 0;
  bool pc = false;
  // Set by a wrong byte at a recorded address, and also by a write to an address the vector does
  // not list.
  bool mem = false;
  bool Clean() const { return !regs && !otherStack && !sr && !pc && !mem; }
};

// RunOne sets both globals. The rules read them together with g_mc68000, so a vector has to be
// judged before the next one runs.
uint16_t g_opcode;
int g_cycles; // what the instruction cost in this build

void Load(const Vector& v)
{
  // Zeroes what the previous vector loaded or wrote, which brings memory back to all zero without
  // a pass over 16 MB. It has to run before the list is cleared.
  for (uint32_t a : g_written)
    Mem(a) = 0;
  g_written.clear();
  const CpuImage& b = v.before;
  // Records each address as well, so that the next Load can clear it.
  auto poke = [](uint32_t a, uint8_t value)
  {
    Mem(a) = value;
    g_written.push_back(a & 0xFFFFFF);
  };
  // The recorded pc is 4 bytes ahead of the instruction, because two words are already prefetched.
  // With pc at 0x1004 the opcode goes to 0x1000 and the next word to 0x1002.
  poke(b.pc - 4, static_cast<uint8_t>(b.prefetch[0] >> 8));
  poke(b.pc - 3, static_cast<uint8_t>(b.prefetch[0]));
  poke(b.pc - 2, static_cast<uint8_t>(b.prefetch[1] >> 8));
  poke(b.pc - 1, static_cast<uint8_t>(b.prefetch[1]));
  // The listed words are poked after the prefetch words, so a listed word wins where the two
  // overlap.
  for (const auto& [address, word] : b.ram)
  {
    poke(address, static_cast<uint8_t>(word >> 8));
    poke(address | 1, static_cast<uint8_t>(word));
  }
  g_loaded = g_written.size();
}

// Runs the vector's instruction and compares the result with the recorded one. The build's state
// stays in g_mc68000 and memory, where Describe, the rules and the spoils of the later tests use
// it.
Outcome RunOne(const Vector& v)
{
  Load(v);
  const CpuImage& b = v.before;
  M68kState& s = g_mc68000;
  for (int i = 0; i < 8; i++)
    s.d[i] = b.d[i];
  for (int i = 0; i < 7; i++)
    s.a[i] = b.a[i];
  s.a[7] = StackOf(b);
  s.usp = b.usp;
  s.ssp = b.ssp;
  s.sr = static_cast<uint16_t>(b.sr);
  // The handlers work on the separate flag fields, so the SR loaded above has to be split before
  // one runs.
  Mc68000SplitSr();
  // A level left pending by earlier code could be taken as soon as the instruction lowers the
  // mask.
  for (uint32_t& p : s.pendingIrq)
    p = 0;
  s.pc = b.pc - 4;
  // Any start value would do as long as the cost below is taken from the same number.
  s.cycles = 1000;

  // One step of the run loop through the plain handlers table.
  const uint32_t word = Mc68000ReadWord(s.pc);
  s.cycles -= 4;
  s.pc += 2;
  s.opcode = word;
  g_opcode = static_cast<uint16_t>(word);
  s.handlers[word]();
  // Puts the flag fields back into sr. Without this the comparison would see the flags from before
  // the instruction.
  Mc68000AssembleSr();
  g_cycles = 1000 - s.cycles;

  Outcome o;
  const CpuImage& e = v.after;
  for (int i = 0; i < 8; i++)
    if (s.d[i] != e.d[i])
      o.regs |= 1u << i;
  for (int i = 0; i < 7; i++)
    if (s.a[i] != e.a[i])
      o.regs |= 1u << (8 + i);
  const bool super = Supervisor(s.sr);
  // A7 is compared with the recorded stack of the mode the build ended in, since the instruction
  // may have changed S.
  if (s.a[7] != (super ? e.ssp : e.usp))
    o.regs |= 1u << 15;
  // The store of the active mode is only refreshed when SR is written; the other one must hold.
  if (super ? s.usp != e.usp : s.ssp != e.ssp)
    o.otherStack = true;
  o.sr = static_cast<uint16_t>(s.sr ^ e.sr);
  // Our pc points at the next instruction and the recorded one 4 bytes past it, so 4 is added
  // before they are compared.
  o.pc = s.pc + 4 != e.pc;
  for (const auto& [address, word16] : e.ram)
    if (Mem(address) != (word16 >> 8) || Mem(address | 1) != (word16 & 0xFF))
      o.mem = true;
  // Looks at the run's own writes. A write to an unlisted word counts even when it leaves the
  // value as it was; addresses are rounded down to even because the entries are words.
  for (size_t i = g_loaded; i < g_written.size(); i++)
  {
    const uint32_t a = g_written[i] & ~1u;
    const bool known = std::any_of(e.ram.begin(), e.ram.end(),
                                   [a](const auto& entry) { return (entry.first & ~1u) == a; });
    if (!known)
      o.mem = true;
  }
  return o;
}

// Reads the live registers and memory, so it has to be called before the next RunOne replaces
// them.
std::string Describe(const Vector& v, const Outcome& o)
{
  char buf[512];
  const M68kState& s = g_mc68000;
  int n = std::snprintf(buf, sizeof buf,
                        "%s [op %04X] regs %04X other-stack %d sr ^%04X (ours %04X, before %04X) "
                        "pc %d (ours %08X want %08X) mem %d",
                        v.name.c_str(), g_opcode, o.regs, o.otherStack, o.sr, s.sr, v.before.sr,
                        o.pc, s.pc + 4, v.after.pc, o.mem);
  // snprintf returns the length it wanted, which a long name can push past 512. The limits on n
  // then stop the appends before buf + n leaves the buffer.
  for (int i = 0; i < 16 && n < 400; i++)
    if (o.regs & (1u << i))
      n += std::snprintf(buf + n, sizeof buf - n, " R%d ->%08X", i, s.regs[i]);
  for (const auto& [address, word16] : v.after.ram)
    if (n < 440 && (Mem(address) != (word16 >> 8) || Mem(address | 1) != (word16 & 0xFF)))
      n += std::snprintf(buf + n, sizeof buf - n, " [%06X] %02X%02X want %04X", address,
                         Mem(address), Mem(address | 1), word16);
  return buf;
}

// ---- what the build holds after the instruction ------------------------------------------------

uint32_t Ccr()
{
  // Reads the flag fields and not sr. After RunOne the two agree, but a spoil that changes flagV
  // or flagZ alone shows up here.
  const M68kState& s = g_mc68000;
  return (s.flagC & 1) | (s.flagV & 1) << 1 | (s.flagZ & 1) << 2 | (s.flagN & 1) << 3 |
         (s.flagX & 1) << 4;
}
bool WroteNothing()
{
  // Each word written adds two entries through RecordingStore, so a single write makes the sizes
  // differ.
  return g_written.size() == g_loaded;
}

// Every register, both stack stores and pc as before, except the registers in `changed` and pc
// past `bytes` of instruction.
bool OthersUnchanged(const Vector& v, uint32_t changed, int bytes)
{
  // A register named in `changed` is skipped, not checked, so the caller has to test its value
  // itself.
  const CpuImage& b = v.before;
  for (uint32_t r = 0; r < 16; r++)
    if (!(changed & (1u << r)) && g_mc68000.regs[r] != BeforeReg(b, r))
      return false;
  return g_mc68000.usp == b.usp && g_mc68000.ssp == b.ssp &&
         g_mc68000.pc == b.pc - 4 + static_cast<uint32_t>(bytes);
}

bool HoldsResult(const Vector& v, uint32_t reg, int w, uint32_t r)
{
  // The bits above the operand width have to stay as they were: a byte result 0xE0 in a register
  // that held 0x12345678 gives 0x123456E0.
  const uint32_t mask = WidthMask(w);
  return g_mc68000.d[reg] == ((v.before.d[reg] & ~mask) | (r & mask));
}

// ---- the rules ---------------------------------------------------------------------------------

std::string g_file;

// The instruction changed nothing but pc, which moved past its opcode word, and cost 4 cycles.
bool OursNoOp(const Vector& v, uint16_t)
{
  // The 4 cycles are the fetch charge that RunOne makes itself, so the handler may add nothing.
  return OthersUnchanged(v, 0, 2) && g_mc68000.sr == v.before.sr && WroteNothing() && g_cycles == 4;
}

// The word an instruction writes to the status register, from the state before it.
uint32_t WrittenSr(const Vector& v, uint16_t op)
{
  // Chooses by g_file, which Judge sets before a rule runs. The file name tells the instructions
  // apart, so the opcode is needed just for the MOVE source operand.
  const CpuImage& b = v.before;
  // The word after the opcode, which the recorded processor had already prefetched.
  const uint32_t imm = b.prefetch[1];
  if (g_file == "ANDItoSR")
    return b.sr & imm;
  if (g_file == "ORItoSR")
    return b.sr | imm;
  if (g_file == "EORItoSR")
    return b.sr ^ imm;
  if (g_file == "STOP")
    return imm;
  if (g_file == "RTE")
    return BeforeRead(v, StackOf(b), 2);
  // The CCR forms keep the high byte and take all eight low bits: 0x2700 with an immediate of 0xE0
  // gives 0x27E0, bits 5 to 7 included.
  if (g_file == "ORItoCCR")
    return (b.sr & 0xFF00) | ((b.sr | imm) & 0xFF);
  if (g_file == "ANDItoCCR")
    return (b.sr & 0xFF00) | ((b.sr & imm) & 0xFF);
  if (g_file == "EORItoCCR")
    return (b.sr & 0xFF00) | ((b.sr ^ imm) & 0xFF);
  if (g_file == "MOVEtoCCR")
    return (b.sr & 0xFF00) | (SourceWord(v, op) & 0xFF);
  return SourceWord(v, op); // MOVE to SR
}

// A7 and the two stores after an SR write from `before` to `after` with the stack exchange.
struct Stacks
{
  uint32_t a7, usp, ssp;
};
Stacks Exchanged(uint32_t a7, uint32_t usp, uint32_t ssp, uint32_t before, uint32_t after)
{
  // With A7 at 0xFFFF80 and usp at 0xFFFE00, going to user mode gives A7 0xFFFE00, usp 0xFFFE00
  // and ssp 0xFFFF80.
  const bool was = Supervisor(before), now = Supervisor(after);
  if (was && !now)
    return {usp, usp, a7};
  if (!was && now)
    return {ssp, a7, ssp};
  // The mode stays the same, so A7 does too, and the store of the active mode is brought up to
  // date with it.
  return now ? Stacks{a7, usp, a7} : Stacks{a7, a7, ssp};
}

// MOVE to SR, ORI/ANDI/EORI to SR and RTE in any mode: SR as written (every bit kept), the stack
// exchange when S changed, pc past the instruction or from the frame; no privilege check.
bool OursSrWrite(const Vector& v, uint16_t op)
{
  const CpuImage& b = v.before;
  const uint32_t sr = WrittenSr(v, op);
  uint32_t a7 = StackOf(b), pc;
  int changedA = 0;
  if (g_file == "RTE")
  {
    // The frame has SR at A7 and pc 2 bytes above. The 6 bytes are popped before the exchange, so
    // the store of the old mode gets the stepped value.
    pc = BeforeRead(v, a7 + 2, 4);
    a7 += 6;
  }
  else
  {
    const Operand o = BeforeOperand(v, op, 2);
    pc = b.pc - 4 + 2 + static_cast<uint32_t>(g_file == "MOVEtoSR" ? o.extBytes : 2);
    // MOVE to SR may step its address register through (An)+ or -(An). A7 is stepped before the
    // exchange below; another register is checked here and then left out of the loop.
    if (g_file == "MOVEtoSR" && o.anStep)
    {
      const uint32_t an = op & 7;
      if (an == 7)
        a7 += static_cast<uint32_t>(o.anStep);
      else if (g_mc68000.a[an] != b.a[an] + static_cast<uint32_t>(o.anStep))
        return false;
      else
        changedA = 1 << (8 + an);
    }
  }
  const Stacks st = Exchanged(a7, b.usp, b.ssp, b.sr, sr);
  // Stops before register 15, because A7 depends on the exchange and is compared with st below.
  for (uint32_t r = 0; r < 15; r++)
    if (!(changedA & (1 << r)) && g_mc68000.regs[r] != BeforeReg(b, r))
      return false;
  return g_mc68000.sr == sr && g_mc68000.a[7] == st.a7 && g_mc68000.usp == st.usp &&
         g_mc68000.ssp == st.ssp && g_mc68000.pc == pc && WroteNothing();
}

bool OursCcrAsWritten(const Vector& v, uint16_t op)
{
  // Compares the whole SR, so the high byte has to be unchanged as well.
  return g_mc68000.sr == WrittenSr(v, op);
}

// STOP loads SR from its immediate word, exchanges no stacks and goes on after it.
bool OursStopRunsOn(const Vector& v, uint16_t)
{
  const CpuImage& b = v.before;
  // OthersUnchanged covers A7 and both stores. A STOP that clears S therefore has to leave A7 on
  // the supervisor stack.
  return g_mc68000.sr == (b.prefetch[1] & 0xFFFF) && OthersUnchanged(v, 0, 4) && WroteNothing();
}

// MOVE An,USP and MOVE USP,An in user mode work on the USP store as in supervisor mode; nothing
// else changes.
bool OursUspMove(const Vector& v, uint16_t op)
{
  const CpuImage& b = v.before;
  const uint32_t an = op & 7;
  if (g_mc68000.sr != b.sr || !WroteNothing())
    return false;
  // Bit 3 of the opcode gives the direction: set, the store goes to An; clear, An goes to the
  // store.
  if (op & 8) // MOVE USP,An
    return g_mc68000.a[an] == b.usp && OthersUnchanged(v, 1u << (8 + an), 2);
  // OthersUnchanged would demand the old usp, which this direction replaces, so the registers are
  // compared here one by one.
  for (uint32_t r = 0; r < 16; r++)
    if (g_mc68000.regs[r] != BeforeReg(b, r))
      return false;
  return g_mc68000.usp == BeforeReg(b, 8 + an) && g_mc68000.ssp == b.ssp &&
         g_mc68000.pc == b.pc - 2;
}

// TRAP: the frame and vector of the processor, but the trace bit is left alone.
bool OursTrapKeepsT(const Vector& v, uint16_t)
{
  return (g_mc68000.sr & T_) == (v.before.sr & T_);
}

// Decimal forms (ABCD Dy,Dx): Z is only ever set, N and V are left as they were.
bool OursDecimalFlags(const Vector& v, uint16_t op)
{
  const uint32_t r = g_mc68000.d[RegDx(op)] & 0xFF;
  const uint32_t z = Bit(v.before.sr, Z_);
  // A zero result sets Z and any other result leaves the earlier Z, so Z after a chain of
  // additions speaks for all the bytes if it started clear.
  return (g_mc68000.flagN & 1) == Bit(v.before.sr, N_) &&
         (g_mc68000.flagV & 1) == Bit(v.before.sr, V_) && (g_mc68000.flagZ & 1) == (r == 0 ? 1 : z);
}
bool OursDecimalDigits(const Vector& v, uint16_t op)
{
  const CpuImage& b = v.before;
  const uint32_t dx = b.d[RegDx(op)] & 0xFF, dy = b.d[RegDy(op)] & 0xFF;
  int low =
      static_cast<int>(dx & 0xF) + static_cast<int>(dy & 0xF) + static_cast<int>(Bit(b.sr, X_));
  int high = static_cast<int>(dx >> 4) + static_cast<int>(dy >> 4);
  // Takes 10 off a digit once at most. For 0x0A + 0x05 the low sum 15 becomes 5 with a carry,
  // giving 0x15; for 0xFF + 0xFF with X set both digits reach 31 and leave 21, giving 0x55.
  if (low >= 10)
    low -= 10, high += 1;
  const int carry = high >= 10;
  if (carry)
    high -= 10;
  const uint32_t r = static_cast<uint32_t>((high << 4) | low) & 0xFF;
  const uint32_t z = r == 0 ? 1 : Bit(b.sr, Z_);
  // A carry out of the high digit sets X and C together; N and V come from the state before.
  const uint32_t ccr = static_cast<uint32_t>(carry) * (X_ | C_) | z * Z_ | (b.sr & (N_ | V_));
  return HoldsResult(v, RegDx(op), 8, r) && Ccr() == ccr;
}
bool OursZFollowsResult(const Vector&, uint16_t op)
{
  const uint32_t r = g_mc68000.d[RegDx(op)] & WidthMask(Width(op));
  // A zero result sets Z here even when Z was clear before, whereas the recorded processor's ADDX
  // can clear Z but not set it.
  return (g_mc68000.flagZ & 1) == (r == 0);
}
bool OursNegMostNegativeNClear(const Vector&, uint16_t)
{
  // Negating 0x80 gives 0x80 again, whose top bit would normally set N.
  return !(g_mc68000.flagN & 1);
}

// Register shifts: ASL/ASR/LSL/LSR by this build's rule (counts modulo 64, C and X the last bit
// out and 0 for a count of 0, V 0); ROL/ROR/ROXL/ROXR by the shared handlers' formulas.
bool OursShiftFormula(const Vector& v, uint16_t op)
{
  const CpuImage& b = v.before;
  const int w = Width(op), c = ShiftCount(v, op);
  const bool isLong = w == 32;
  const uint32_t mask = WidthMask(w);
  // Held in 64 bits, so that a long shifted by its full width of 32 is still a defined shift.
  const uint64_t val = b.d[RegDy(op)] & mask;
  // X starts as it was, because ROL and ROR leave it alone; the other shifts overwrite it with the
  // carry.
  uint32_t x = Bit(b.sr, X_), carry = 0;
  uint64_t r = 0;
  const bool left = op & 0x100;
  switch ((op >> 3) & 3)
  {
  case 0: // ASL, ASR
  case 1: // LSL, LSR
  {
    const bool arithmetic = !((op >> 3) & 1);
    // The carry stays 0 here and x takes it below, so a count of 0 clears both C and X.
    if (c == 0)
      r = val;
    else if (left)
    {
      // At c == w the carry is bit 0: LSL.L of 1 by 32 gives 0 with C and X set. Beyond the width
      // both result and carry are 0.
      r = c <= w ? val << c : 0;
      carry = c <= w ? static_cast<uint32_t>(val >> (w - c)) & 1 : 0;
    }
    else if (arithmetic)
    {
      // Moves the operand to the top of 64 bits and back to copy its sign downwards: the word
      // 0x8000 becomes -32768.
      const int64_t sv = static_cast<int64_t>(val << (64 - w)) >> (64 - w);
      // Counts above the width act as the width. ASR.W of 0x8000 by 40 uses 16, so the sign fills
      // the result, 0xFFFF, and the carry is the sign too.
      const int m = c < w ? c : w;
      r = static_cast<uint64_t>(sv >> m);
      carry = static_cast<uint32_t>(sv >> (m - 1)) & 1;
    }
    else
    {
      r = c <= w ? val >> c : 0;
      carry = c <= w ? static_cast<uint32_t>(val >> (c - 1)) & 1 : 0;
    }
    x = carry;
    break;
  }
  case 2: // ROXL, ROXR
  {
    const uint32_t v32 = static_cast<uint32_t>(val);
    if (left)
    {
      // A rotation through X, w + 1 bits long. For a byte and a count of 1 the value moves up one,
      // the old X enters at bit 0 and bit 7 becomes the carry.
      r = ShiftLeft(v32, c, isLong) | ShiftLeft(x, c - 1, isLong) |
          ShiftRight(v32, w + 1 - c, isLong);
      carry = BitOf(v32, w - c, isLong);
    }
    else
    {
      // The mirror of the case above: for a byte and a count of 1, X enters at bit 7 and bit 0 is
      // the carry.
      r = ShiftRight(v32, c, isLong) | ShiftLeft(x, w - c, isLong) |
          ShiftLeft(v32, w + 1 - c, isLong);
      carry = c != 0 && BitOf(v32, c - 1, isLong);
    }
    x = carry;
    break;
  }
  default: // ROL, ROR
  {
    const uint32_t v32 = static_cast<uint32_t>(val);
    if (left)
    {
      // The count is reduced first, and 0 is handled apart because v32 >> (w - 0) would shift a
      // long by 32, which C++ leaves undefined.
      const int n = c % w;
      r = n ? (v32 << n) | (v32 >> (w - n)) : v32;
      // The last bit rotated out lands in bit 0 of the result. Taking C from there also gives C a
      // value for a count of 0.
      carry = static_cast<uint32_t>(r) & 1;
    }
    else
    {
      r = ShiftLeft(v32, w - c, isLong) | ShiftRight(v32, c, isLong);
      carry = ((static_cast<uint32_t>(r) & mask) >> (w - 1)) & 1;
    }
    break;
  }
  }
  const uint32_t res = static_cast<uint32_t>(r) & mask;
  // res is already masked, so its shift by w - 1 is 0 or 1 and serves directly as N. V does not
  // appear, so it has to be 0.
  const uint32_t ccr = x * X_ | carry * C_ | (res == 0) * Z_ | (res >> (w - 1)) * N_;
  return HoldsResult(v, RegDy(op), w, res) && Ccr() == ccr;
}

bool OursBtstImmediateDestination(const Vector& v, uint16_t op)
{
  const CpuImage& b = v.before;
  const bool staticNumber = (op & 0xFFC0) == 0x0800;
  // A byte operand has bits 0 to 7, so the number is taken modulo 8 whether it comes from the
  // immediate word or from Dx.
  const uint32_t number = (staticNumber ? b.prefetch[1] : b.d[RegDx(op)]) & 7;
  const uint32_t z = !((BeforeByte(v, 0) >> number) & 1);
  // The static form is 4 bytes with its bit number and the register form 2; neither steps over a
  // word for the destination.
  return (g_mc68000.flagZ & 1) == z && g_mc68000.pc == b.pc - 4 + (staticNumber ? 4 : 2);
}

bool OursCmpmA7StepsByOne(const Vector& v, uint16_t op)
{
  const uint32_t a7 = StackOf(v.before);
  // Counts how many of the two operands use A7. The recorded processor moves A7 by 2 for a byte to
  // keep it even; this build moves it by 1 for each use.
  const int uses = (RegDx(op) == 7) + (RegDy(op) == 7);
  return g_mc68000.a[7] == a7 + static_cast<uint32_t>(uses);
}
bool OursCmpmBothA7(const Vector& v, uint16_t op)
{
  const uint32_t a7 = StackOf(v.before);
  // The source is read first and steps A7, so the destination byte is the next one up. With 0x20
  // at A7 and 0x10 above it, 0x10 - 0x20 leaves 0xF0 and sets C and N.
  const uint32_t s = BeforeByte(v, a7), d = BeforeByte(v, a7 + 1);
  const uint32_t r = (d - s) & 0xFF;
  const uint32_t overflow = ((d ^ s) & (d ^ r) & 0x80) != 0;
  const uint32_t ccr =
      (v.before.sr & X_) | (d < s) * C_ | overflow * V_ | (r == 0) * Z_ | (r >> 7) * N_;
  return OursCmpmA7StepsByOne(v, op) && Ccr() == ccr;
}

// Divisions: by zero nothing changes; an overflowing quotient sets V and changes nothing else.
bool IsDivs(uint16_t op)
{
  return (op & 0xF1C0) == 0x81C0;
}
bool DivisorZero(const Vector& v, uint16_t op)
{
  return SourceWord(v, op) == 0;
}
bool DivOverflow(const Vector& v, uint16_t op)
{
  const uint32_t dividend = v.before.d[RegDx(op)];
  const uint32_t source = SourceWord(v, op);
  // A zero divisor belongs to the division-by-zero row, and dividing by it here would be
  // undefined.
  if (source == 0)
    return false;
  if (IsDivs(op))
  {
    // Done in 64 bits because -2147483648 / -1 is 2147483648, which does not fit in 32.
    const int64_t q =
        static_cast<int64_t>(static_cast<int32_t>(dividend)) / static_cast<int16_t>(source);
    return q < -32768 || q > 32767;
  }
  return dividend / source > 0xFFFF;
}
bool OursOverflowKeepsFlags(const Vector& v, uint16_t op)
{
  return g_mc68000.d[RegDx(op)] == v.before.d[RegDx(op)] && Ccr() == ((v.before.sr & CCR_) | V_);
}
bool OursDivisionByZero(const Vector& v, uint16_t op)
{
  const Operand o = BeforeOperand(v, op, 2);
  const uint32_t an = 8 + (op & 7);
  uint32_t changed = 0;
  // The operand is read before the divisor is known to be 0, so (An)+ or -(An) still steps its
  // register. The step is checked here and the register then exempted below.
  if (o.anStep)
  {
    changed |= 1u << an;
    if (g_mc68000.regs[an] != BeforeReg(v.before, an) + static_cast<uint32_t>(o.anStep))
      return false;
  }
  return OthersUnchanged(v, changed, 2 + o.extBytes) && g_mc68000.sr == v.before.sr &&
         WroteNothing();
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
bool Super(const Vector& v, uint16_t)
{
  return Supervisor(v.before.sr);
}
bool MemForm(const Vector&, uint16_t op)
{
  // In ABCD and ADDX bit 3 selects the -(Ay),-(Ax) form; clear, both operands are data registers.
  return op & 8;
}
bool RegForm(const Vector&, uint16_t op)
{
  return !(op & 8);
}
bool VSet(const Vector& v, uint16_t)
{
  return v.before.sr & V_;
}
bool TSet(const Vector& v, uint16_t)
{
  return v.before.sr & T_;
}
bool CountZero(const Vector& v, uint16_t op)
{
  return IsRegisterShift(op) && ShiftCount(v, op) == 0;
}
bool AslChangesSign(const Vector& v, uint16_t op)
{
  if (!IsRegisterShift(op))
    return false;
  // Follows the top bit through each step of the shift. The byte 0x40 shifted by 1 becomes 0x80
  // and changes sign; 0xC0 shifted by 1 also becomes 0x80 but keeps it.
  const int w = Width(op), c = ShiftCount(v, op);
  const uint64_t val = v.before.d[RegDy(op)] & WidthMask(w);
  // V on the processor: the sign bit changed at any point of the shift.
  for (int k = 1; k <= c && k <= w; k++)
    if (((val << k) >> (w - 1) & 1) != (val >> (w - 1) & 1))
      return true;
  return c > w && val != 0;
}
bool CountZeroOrBeyondWidth(const Vector& v, uint16_t op)
{
  const int c = ShiftCount(v, op);
  return IsRegisterShift(op) && (c == 0 || c > Width(op));
}
bool NonDecimalDigits(const Vector& v, uint16_t op)
{
  if (op & 8)
    return false;
  auto bad = [](uint32_t b) { return (b & 0xF) > 9 || ((b >> 4) & 0xF) > 9; };
  return bad(v.before.d[RegDy(op)]) || bad(v.before.d[RegDx(op)]);
}
bool ImmediateDestination(const Vector&, uint16_t op)
{
  // Mode 7 with register 4, the immediate operand.
  return (op & 0x3F) == 0x3C;
}
bool IsCmpmB(uint16_t op)
{
  return (op & 0xF1F8) == 0xB108;
}
bool CmpmBOneA7(const Vector&, uint16_t op)
{
  // Exactly one of the two registers is A7. The bytes compared are then the recorded ones and just
  // the step differs, while with A7 on both sides the second byte differs too, so the flags need a
  // row of their own.
  return IsCmpmB(op) && ((RegDy(op) == 7) != (RegDx(op) == 7));
}
bool CmpmBBothA7(const Vector&, uint16_t op)
{
  return IsCmpmB(op) && RegDy(op) == 7 && RegDx(op) == 7;
}
bool NegMostNegative(const Vector& v, uint16_t op)
{
  const int size = (op >> 6) & 3;
  // Long operands are left out: a size of 2 or 3 does not match.
  if ((op & 0xFF00) != 0x4400 || size > 1)
    return false;
  return BeforeOperand(v, op, size + 1).value == (size == 0 ? 0x80u : 0x8000u);
}

// ---- the reviewed table of deliberate differences -------------------------------------------

const MaskRow MASK_TABLE[] = {
    {"CHK ILLEGAL_LINEA ILLEGAL_LINEF NBCD NEGX SBCD SUBX", Always, Relax::Whole, 0, nullptr, false,
     OursNoOp,
     "opcodes without a handler (no illegal, line A/F or CHK exception): a 4-cycle no-op"},
    {"ABCD ADDX", MemForm, Relax::Whole, 0, nullptr, false, OursNoOp,
     "ABCD and ADDX -(Ay),-(Ax) have no handler: a 4-cycle no-op"},
    {"TAS", Always, Relax::Whole, 0, nullptr, false, OursNoOp, "TAS does nothing"},
    {"TRAPV", VSet, Relax::Whole, 0, nullptr, false, OursNoOp, "TRAPV does nothing, whatever V is"},
    {"RTR", Always, Relax::Whole, 0, nullptr, false, OursNoOp, "RTR does nothing"},
    {"RESET", User, Relax::Whole, 0, nullptr, false, OursNoOp,
     "no privilege violation: RESET in user mode does nothing, as in supervisor mode"},
    {"ANDItoSR EORItoSR ORItoSR MOVEtoSR RTE", User, Relax::Whole, 0, nullptr, false, OursSrWrite,
     "no privilege violation: a user-mode SR write is done, with its stack exchange"},
    {"ANDItoSR EORItoSR ORItoSR MOVEtoSR RTE", Super, Relax::Fields, UNUSED_SR, nullptr, false,
     OursSrWrite, "the status register keeps every bit written to it"},
    {"MOVEfromUSP MOVEtoUSP", User, Relax::Whole, 0, nullptr, false, OursUspMove,
     "no privilege violation: MOVE USP in user mode moves the USP store"},
    {"STOP", Always, Relax::Whole, 0, nullptr, false, OursStopRunsOn,
     "STOP loads SR from its word (any mode, every bit kept, no stack exchange) and does not wait"},
    {"EORItoCCR ORItoCCR ANDItoCCR MOVEtoCCR", Always, Relax::Fields, 0x00E0, nullptr, false,
     OursCcrAsWritten, "condition-code writes keep status bits 5-7 as written"},
    {"TRAP", TSet, Relax::Fields, T_, nullptr, false, OursTrapKeepsT,
     "tracing is not modelled: TRAP leaves the trace bit set"},
    {"ABCD", RegForm, Relax::Fields, Z_ | N_ | V_, nullptr, false, OursDecimalFlags,
     "ABCD: Z is only ever set, N and V are left as they were"},
    {"ABCD", NonDecimalDigits, Relax::Fields, CCR_, Dx, false, OursDecimalDigits,
     "ABCD works digit by digit: non-decimal digits give the digit-wise result"},
    {"ADDX", RegForm, Relax::Fields, Z_, nullptr, false, OursZFollowsResult,
     "ADDX sets or clears Z from the result"},
    {"NEG.b NEG.w", NegMostNegative, Relax::Fields, N_, nullptr, false, OursNegMostNegativeNClear,
     "NEG of the most negative byte or word gives N = 0"},
    {"ASL", AslChangesSign, Relax::Fields, V_, nullptr, false, OursShiftFormula,
     "ASL clears V, also when the sign changes"},
    {"ASL LSL ASR LSR", CountZero, Relax::Fields, X_, nullptr, false, OursShiftFormula,
     "a shift count of 0 clears X as well as C"},
    {"ROL", CountZero, Relax::Fields, C_, nullptr, false, OursShiftFormula,
     "ROL by a count of 0 sets C from bit 0"},
    {"ROR ROXL ROXR", CountZeroOrBeyondWidth, Relax::Fields, CCR_, Dy, false, OursShiftFormula,
     "ROR, ROXL and ROXR counts of 0 or above the width are not reduced"},
    {"BTST", ImmediateDestination, Relax::Fields, Z_, nullptr, true, OursBtstImmediateDestination,
     "an immediate destination is address 0 and fetches no extension word"},
    {"CMP.b", CmpmBOneA7, Relax::Fields, 0, StackReg, false, OursCmpmA7StepsByOne,
     "CMPM steps every register, A7 included, by the operand size"},
    {"CMP.b", CmpmBBothA7, Relax::Fields, NZVC_, StackReg, false, OursCmpmBothA7,
     "CMPM.B (A7)+,(A7)+ compares the bytes at A7 + 1 and A7 and steps A7 by 2"},
    {"DIVU DIVS", DivisorZero, Relax::Whole, 0, nullptr, false, OursDivisionByZero,
     "division by zero takes no exception and changes neither the register nor the flags"},
    {"DIVU DIVS", DivOverflow, Relax::Fields, N_ | Z_ | C_, nullptr, false, OursOverflowKeepsFlags,
     "an overflowing division sets V and changes nothing else"},
};

Verdict Judge(const std::string& file, const Vector& v, const Outcome& o, std::vector<int>& use,
              std::string& why)
{
  // The rules get just the vector and the opcode, so the file name reaches them through this
  // global.
  g_file = file;
  return m68k_vectors::Judge(MASK_TABLE, file, v, g_opcode, o, use, why);
}

Tally RunAndJudge(const std::string& file, const Vector& v, std::vector<int>& rowUse,
                  std::vector<int>& costUse, bool show)
{
  // RunOne comes first and Describe is called straight after judging, while the registers and
  // memory still belong to this vector.
  const Outcome o = RunOne(v);
  std::string why;
  const Verdict verdict = Judge(file, v, o, rowUse, why);
  Tally t = Counted(verdict, show, Describe(v, o), why);
  t.cyclesAgree = static_cast<uint32_t>(g_cycles) == v.cycles;
  JudgeCost(v, g_opcode, g_cycles, verdict, show, Describe(v, o), costUse, t);
  return t;
}

// Declared here because the definition follows in the second unnamed namespace block, which is the
// same namespace within this file.
std::vector<HandMade> DivisionByZeroVectors();

TEST(Mc68000Vectors, MatchRecordedProcessorExceptForTheTable)
{
  if (!std::filesystem::is_directory(VECTOR_DIR))
    GTEST_SKIP() << "no vectors at " << VECTOR_DIR << " (relative to the project root)";
  SetUpSpace();
  // The one notice of the opcodes without a handler is expected here: keep it off the output.
  SetMachineNoticeHandler([](const char*, const char*, bool*, const char*, int) {});

  // One counter per table row. A row that ends at 0 fails the test below, so a departure the build
  // no longer shows cannot stay in the table unnoticed.
  std::vector<int> rowUse(std::size(MASK_TABLE)), costUse(std::size(COST_TABLE));
  int skipped = 0;
  Tally all = RunVectorFiles(VECTOR_DIR, true, skipped,
                             [&](const std::string& file, const Vector& v, bool show)
                             { return RunAndJudge(file, v, rowUse, costUse, show); });
  std::vector<HandMade> made = HandMadeVectors();
  for (HandMade& h : DivisionByZeroVectors())
    made.push_back(std::move(h));
  for (const HandMade& h : made)
  {
    const Tally t = RunAndJudge(h.file, h.v, rowUse, costUse, true);
    std::printf("hand-made %-32s passed %d  masked %d  failed %d\n", h.v.name.c_str(), t.passed,
                t.masked, t.failed);
    // Hand-made vectors go into the same total, so a failure among them fails the test like a
    // recorded one.
    all += t;
  }
  PrintRowUse(MASK_TABLE, rowUse);
  PrintCostUse(costUse);
  // Costs the table does not judge (the status-register, privileged and exception instructions,
  // and the forms the mask table holds as departures) are reported.
  std::printf("cycles judged in %d of %d vectors, as recorded in %d\n", all.costsJudged, all.Run(),
              all.cyclesAgree);
  std::printf("%d masked by the table, %d skipped for address errors\n", all.masked, skipped);
  std::printf("%d passed, %d failed\n", all.passed, all.failed);
  EXPECT_EQ(all.failed, 0);
  EXPECT_EQ(UnusedRows(MASK_TABLE, rowUse), "") << "rows that masked no vector";
  EXPECT_EQ(UnusedCostRows(costUse), "") << "cost rows that judged no vector";
}
} // namespace

namespace
{
// The rules catch a build that breaks them: each case takes the first recorded vector a row
// covers, spoils one thing the row's rule decides, and must be judged a failure naming the rule.
TEST(Mc68000Vectors, BrokenRulesAreFailuresThatNameTheRule)
{
  if (!std::filesystem::is_directory(VECTOR_DIR))
    GTEST_SKIP() << "no vectors at " << VECTOR_DIR << " (relative to the project root)";
  SetUpSpace();
  SetMachineNoticeHandler([](const char*, const char*, bool*, const char*, int) {});
  // One way to break the build's state after an instruction, with the vector file to take it from
  // and the rule that has to notice.
  struct Spoil
  {
    const char* file;
    void (*spoil)();
    const char* rule;
  };
  const Spoil spoils[] = {
      {"CHK", [] { g_cycles = 8; },
       "opcodes without a handler (no illegal, line A/F or CHK exception): a 4-cycle no-op"},
      {"TAS",
       []
       {
         g_mc68000.d[0] ^= 1;
         g_mc68000.d[1] ^= 1;
       },
       "TAS does nothing"},
      {"MOVEtoSR", [] { g_mc68000.a[7] += 2; },
       "no privilege violation: a user-mode SR write is done, with its stack exchange"},
      {"ORItoSR", [] { g_mc68000.sr ^= 0x0800; },
       "the status register keeps every bit written to it"},
      {"STOP", [] { g_mc68000.pc += 2; },
       "STOP loads SR from its word (any mode, every bit kept, no stack exchange) and does not "
       "wait"},
      {"TRAP", [] { g_mc68000.sr &= 0x7FFF; },
       "tracing is not modelled: TRAP leaves the trace bit set"},
      {"MOVEtoUSP", [] { g_mc68000.d[3] ^= 1; },
       "no privilege violation: MOVE USP in user mode moves the USP store"},
      {"MOVEfromUSP", [] { g_mc68000.sr ^= C_; },
       "no privilege violation: MOVE USP in user mode moves the USP store"},
      {"ASL.l", [] { g_mc68000.flagV = 1; }, "ASL clears V, also when the sign changes"},
      {"DIVU", [] { g_mc68000.flagZ ^= 1; },
       "an overflowing division sets V and changes nothing else"},
  };
  std::vector<int> use(std::size(MASK_TABLE));
  for (const Spoil& s : spoils)
  {
    SCOPED_TRACE(std::string(s.file) + " against \"" + s.rule + "\"");
    const MaskRow* row = nullptr;
    // Rows are found by their exact text, so a changed wording in MASK_TABLE has to be repeated in
    // spoils, or the ASSERT below stops the test.
    for (const MaskRow& r : MASK_TABLE)
      if (std::string(r.rule) == s.rule)
        row = &r;
    ASSERT_NE(row, nullptr);
    const std::vector<Vector> vectors =
        ReadVectors(std::filesystem::path(VECTOR_DIR) / (std::string(s.file) + ".json.bin"));
    const Vector* chosen = nullptr;
    for (const Vector& v : vectors)
    {
      // This build raises no address error, so there is nothing in such a vector to hold it to.
      if (v.addressError)
        continue;
      // Run before applies is asked, because RunOne is what sets g_opcode.
      RunOne(v);
      if (row->applies(v, g_opcode))
      {
        chosen = &v;
        break;
      }
    }
    ASSERT_NE(chosen, nullptr);
    Outcome o = RunOne(*chosen);
    std::string why;
    // The untouched result has to be accepted first; otherwise the failure expected below would
    // say nothing about the spoil.
    ASSERT_NE(Judge(s.file, *chosen, o, use, why), Verdict::Failed) << why;
    // Runs the vector again so that the spoil starts from a fresh result. The Outcome is taken
    // before the spoil, so just the rule, which reads the live state, can notice it.
    o = RunOne(*chosen);
    s.spoil();
    EXPECT_EQ(Judge(s.file, *chosen, o, use, why), Verdict::Failed);
    EXPECT_EQ(why, s.rule);
  }
}

// The recorded processor traps a division by zero, so the public vectors hold none: these
// stand in for them, with the processor's trap as their state after.
std::vector<HandMade> DivisionByZeroVectors()
{
  // The address given to ZeroDivideTrap is the one past the instruction: 0x1004 for DIVU with its
  // immediate word, 0x1002 for the one-word forms.
  return {
      Make(
          "DIVU", "DIVU #0,D1 of 0xF", {0x82FC, 0x0000},
          [](CpuImage& s)
          {
            s.d[1] = 0xF;
            WithTrapVector(s);
          },
          [](CpuImage& s) { ZeroDivideTrap(s, 0x1004); }),
      Make(
          "DIVU", "DIVU (A0)+,D5 by a zero word", {0x8AD8},
          [](CpuImage& s)
          {
            s.d[5] = 3;
            SetByte(s, 0x3000, 0);
            SetByte(s, 0x3001, 0);
            WithTrapVector(s);
          },
          [](CpuImage& s)
          {
            // The address register has moved on by the time the trap is taken, and the build's
            // rule expects the same step.
            s.a[0] += 2;
            ZeroDivideTrap(s, 0x1002);
          }),
      Make(
          "DIVS", "DIVS D3,D2 of -1 by 0", {0x85C3},
          [](CpuImage& s)
          {
            s.d[2] = 0xFFFFFFFF;
            // The divisor is the low word of D3, so it is 0 although the register is not.
            s.d[3] = 0x12340000;
            WithTrapVector(s);
          },
          [](CpuImage& s) { ZeroDivideTrap(s, 0x1002); }),
      Make(
          "DIVS", "DIVS -(A3),D6 by zero, user mode", {0x8DE3},
          [](CpuImage& s)
          {
            // S is clear, so this vector takes the division through user mode.
            s.sr = 0x0000;
            s.d[6] = 0x00100000;
            SetByte(s, 0x32FE, 0);
            SetByte(s, 0x32FF, 0);
            WithTrapVector(s);
          },
          [](CpuImage& s)
          {
            s.a[3] -= 2;
            ZeroDivideTrap(s, 0x1002);
          }),
  };
}

// Each is masked by the division-by-zero row, and fails naming it once the register, the flags
// or memory are spoiled.
TEST(Mc68000Vectors, DivisionByZeroVectorsFollowTheirRule)
{
  SetUpSpace();
  const char* const rule =
      "division by zero takes no exception and changes neither the register nor the flags";
  void (*const spoils[])() = {
      []
      {
        // D1, D2, D5 and D6 are the destinations of the four vectors, so one spoil serves them
        // all. Bit 16 lies in the remainder half.
        g_mc68000.d[1] ^= 0x10000;
        g_mc68000.d[2] ^= 0x10000;
        g_mc68000.d[5] ^= 0x10000;
        g_mc68000.d[6] ^= 0x10000;
      },
      [] { g_mc68000.sr ^= V_; },
      [] { g_mc68000.a[1] += 2; },
      [] { Mc68000WriteWord(0x4000, 0x1234); },
  };
  std::vector<int> use(std::size(MASK_TABLE));
  for (const HandMade& h : DivisionByZeroVectors())
  {
    SCOPED_TRACE(h.v.name);
    Outcome o = RunOne(h.v);
    std::string why;
    EXPECT_EQ(Judge(h.file, h.v, o, use, why), Verdict::Masked) << why;
    for (auto spoil : spoils)
    {
      // Each spoil starts from a fresh run. The word that the last spoil writes was recorded by
      // RecordingStore, so the next Load clears it.
      o = RunOne(h.v);
      spoil();
      EXPECT_EQ(Judge(h.file, h.v, o, use, why), Verdict::Failed);
      EXPECT_EQ(why, rule);
    }
  }
}

// Departures the per-instruction vectors cannot show, each with the processor's behaviour in its
// text and this build's rule computed and checked.
TEST(Mc68000Vectors, DeparturesOutsideTheVectors)
{
  SetUpSpace();
  auto clear = []
  {
    for (uint32_t a : g_written)
      Mem(a) = 0;
    g_written.clear();
  };
  struct Row
  {
    const char* rule;
    bool (*holds)();
  };
  // Static, so that the lambdas in rows can use it without a capture; with one they would not
  // convert to the plain function pointer in Row.
  static auto poke32 = [](uint32_t a, uint32_t v)
  {
    for (int k = 0; k < 4; k++)
    {
      // The highest byte goes to the lowest address: 0x00FFFF00 is stored as 00, FF, FF, 00.
      Mem(a + k) = static_cast<uint8_t>(v >> (24 - 8 * k));
      g_written.push_back((a + k) & 0xFFFFFF);
    }
  };
  const Row rows[] = {
      {"reset: SR 0xFFFF and all five flags 1 (the processor: 0x2700, flags kept); A7, SSP and "
       "USP stores all from the long at 0",
       []
       {
         poke32(0, 0x00FFFF00);
         poke32(4, 0x00000400);
         // All flags are cleared first, so the five ones found afterwards come from the reset.
         g_mc68000.sr = 0;
         Mc68000SplitSr();
         Mc68000Reset();
         return g_mc68000.sr == 0xFFFF && Ccr() == CCR_ && g_mc68000.a[7] == 0xFFFF00 &&
                g_mc68000.usp == 0xFFFF00 && g_mc68000.ssp == 0xFFFF00 && g_mc68000.pc == 0x400;
       }},
      {"interrupt entry: 52 cycles (the processor: 44) with the 6-byte frame",
       []
       {
         poke32(0x70, 0x2000);
         g_mc68000.sr = 0x2300;
         g_mc68000.a[7] = 0x8000;
         g_mc68000.cycles = 0;
         Mc68000Interrupt(4);
         return g_mc68000.cycles == -52 && g_mc68000.a[7] == 0x8000 - 6 && g_mc68000.pc == 0x2000;
       }},
      {"level 7 is masked like the others (the processor: not maskable): pending under mask 7",
       []
       {
         g_mc68000.sr = 0x2700;
         // An entry left at 1 by earlier code would make the check below pass without the call
         // doing anything.
         g_mc68000.pendingIrq[7] = 0;
         g_mc68000.cycles = 0;
         Mc68000Interrupt(7);
         return g_mc68000.cycles == 0 && g_mc68000.pendingIrq[7] == 1;
       }},
      {"no address error (the processor: exception 3): a word at an odd address is read as it "
       "falls; such vectors are skipped",
       []
       {
         Mem(0x3001) = 0x12;
         Mem(0x3002) = 0x34;
         g_written.push_back(0x3001);
         g_written.push_back(0x3002);
         // Mode 2 with register 0 reads the word at (A0): 0x12 from 0x3001 and 0x34 from 0x3002,
         // across two aligned words.
         g_mc68000.a[0] = 0x3001;
         return Mc68000ReadEA16(2, 0) == 0x1234;
       }},
  };
  for (const Row& r : rows)
  {
    // Each row starts from zeroed memory, so the vectors and frames of the row before it do not
    // carry over.
    clear();
    const bool held = r.holds();
    std::printf("mask  ---  (no vector)                  %s: %s\n", r.rule,
                held ? "holds" : "BROKEN");
    EXPECT_TRUE(held) << r.rule;
  }
  clear();
}
} // namespace
