// mips3.cpp -- the interpreter. One instruction at a time: interrupts looked at first, then
// the fetch, then the instruction; a branch leaves its target for after the delay slot.
#include "board/cpu/mips3.h"

#include <cfenv>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__x86_64__) && defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace board::cpu
{
namespace
{
// Interprets guest machine code, one instruction per turn of Run's loop. Run settles m_slot and
// m_next, then Execute decodes and hands on to the Special, RegImm, LoadStore, Cop0 and Cop1
// handlers. These steer the step by writing m_next (exceptions, ERET, annulled slots) or m_delay
// and m_target (taken branches). Memory accesses pass through Translate and then go to RAM
// directly or to the bus. Faults do not unwind: Exception sets m_raised, the access returns false,
// and the caller gives up before writing its destination. Facts derived from Status are cached, so
// a change of Status has to be followed by UpdateMode.
constexpr uint32_t PRID = 0x00000B22;
constexpr uint32_t CONFIG_RESET = 0x000004B3; // 16 KB caches, 32-byte lines, kseg0 cached
constexpr uint32_t CONFIG_WRITABLE = 0x3F;
constexpr uint32_t FIR = 0x00000500;
constexpr uint32_t SR_RESET = MIPS_SR_BEV | MIPS_SR_ERL;
constexpr uint32_t NO_PAGE = 1;            // no page address: they are 4 KB aligned
constexpr uint32_t IDLE_HINT = 0x00000140; // sll $0, $0, 5

// Legacy NaNs: the top mantissa bit set marks a signalling one.
constexpr uint32_t DEFAULT_NAN_S = 0x7FBFFFFF;
// Both defaults have the top mantissa bit clear, so KindS and KindD class them as quiet.
constexpr uint64_t DEFAULT_NAN_D = 0x7FF7FFFFFFFFFFFFull;

// Registers hold 32-bit results sign-extended to 64 bits, and the 64-bit compares and branches
// depend on it: 0x80000000 becomes 0xFFFFFFFF80000000 and tests as negative.
constexpr uint64_t Sx32(uint32_t v)
{
  return uint64_t(int64_t(int32_t(v)));
}
constexpr uint64_t Sx16(uint32_t v)
{
  return uint64_t(int64_t(int16_t(v)));
}
constexpr int Rs(uint32_t w)
{
  return int((w >> 21) & 31);
}
constexpr int Rt(uint32_t w)
{
  return int((w >> 16) & 31);
}
constexpr int Rd(uint32_t w)
{
  return int((w >> 11) & 31);
}
constexpr int Sa(uint32_t w)
{
  return int((w >> 6) & 31);
}
constexpr int Fmt(uint32_t w)
{
  return Rs(w);
}
constexpr int Ft(uint32_t w)
{
  return Rt(w);
}
constexpr int Fs(uint32_t w)
{
  return Rd(w);
}
constexpr int Fd(uint32_t w)
{
  return Sa(w);
}

// A value's class for the unit's exception rules.
enum class Kind
{
  Zero,
  Normal,
  Denormal,
  Infinite,
  QuietNan,
  SignallingNan,
};

// Under the legacy rule 0x7FC00000, with mantissa bit 22 set, is signalling and 0x7FBFFFFF is
// quiet. An x86 host reads that bit the other way round, so Arith sorts out NaN operands by kind
// before the host computes with them.
Kind KindS(uint32_t bits)
{
  const uint32_t exp = (bits >> 23) & 0xFF, man = bits & 0x7FFFFF;
  if (exp == 0)
    return man ? Kind::Denormal : Kind::Zero;
  if (exp == 0xFF)
    return man == 0 ? Kind::Infinite : (man & 0x400000) ? Kind::SignallingNan : Kind::QuietNan;
  return Kind::Normal;
}

Kind KindD(uint64_t bits)
{
  const uint64_t exp = (bits >> 52) & 0x7FF, man = bits & 0xFFFFFFFFFFFFFull;
  if (exp == 0)
    return man ? Kind::Denormal : Kind::Zero;
  if (exp == 0x7FF)
    return man == 0                     ? Kind::Infinite
           : (man & 0x8000000000000ull) ? Kind::SignallingNan
                                        : Kind::QuietNan;
  return Kind::Normal;
}

bool IsNan(Kind k)
{
  return k == Kind::QuietNan || k == Kind::SignallingNan;
}

// Host rounding for the FCSR's mode, set around one operation, with the host's flags cleared
// for it. On x86-64 the operations are SSE's and MXCSR is read and written directly: the C
// library's calls cost more than the interpreter's whole instruction, and a race does
// thousands of floating-point operations a frame.
#if defined(__x86_64__) && defined(__SSE2__)
class Rounding
{
public:
  explicit Rounding(uint32_t fcsr) : m_saved(_mm_getcsr())
  {
    // FCSR's nearest, zero, up, down as MXCSR's 00, 11, 10, 01; no flush, flags clear.
    static constexpr uint32_t modes[4] = {0x0000, 0x6000, 0x4000, 0x2000};
    // With the flush bits cleared too, tiny results come back as real denormals, which the callers
    // look for. FCSR mode 1 puts 0x6000, toward zero, in the rounding bits.
    _mm_setcsr((m_saved & ~(MXCSR_ROUNDING | MXCSR_FLAGS | MXCSR_FLUSH)) | modes[fcsr & 3]);
  }
  // Restoring the whole saved word also drops the flags the operation raised, so Causes has to be
  // called while the object still lives.
  ~Rounding() { _mm_setcsr(m_saved); }
  // The host's flags as the unit's causes (underflow is judged by the caller).
  static uint32_t Causes()
  {
    const uint32_t e = _mm_getcsr();
    uint32_t c = 0;
    if (e & 0x20)
      c |= FP_INEXACT;
    // An overflowed result is also a rounded one, so the two causes go together.
    if (e & 0x08)
      c |= FP_OVERFLOW | FP_INEXACT;
    if (e & 0x04)
      c |= FP_DIVZERO;
    if (e & 0x01)
      c |= FP_INVALID;
    return c;
  }

private:
  static constexpr uint32_t MXCSR_FLAGS = 0x003F, MXCSR_ROUNDING = 0x6000, MXCSR_FLUSH = 0x8040;
  uint32_t m_saved;
};
#else
class Rounding
{
public:
  explicit Rounding(uint32_t fcsr)
  {
    static constexpr int modes[4] = {FE_TONEAREST, FE_TOWARDZERO, FE_UPWARD, FE_DOWNWARD};
    m_set = (fcsr & 3) != 0;
    if (m_set)
      std::fesetround(modes[fcsr & 3]);
    std::feclearexcept(FE_ALL_EXCEPT);
  }
  // Expects round-to-nearest to be the mode outside the scope: a changed mode is put back to that,
  // not to a saved one.
  ~Rounding()
  {
    if (m_set)
      std::fesetround(FE_TONEAREST);
  }
  // The host's flags as the unit's causes (underflow is judged by the caller).
  static uint32_t Causes()
  {
    const int e = std::fetestexcept(FE_ALL_EXCEPT);
    uint32_t c = 0;
    if (e & FE_INEXACT)
      c |= FP_INEXACT;
    if (e & FE_OVERFLOW)
      c |= FP_OVERFLOW | FP_INEXACT;
    if (e & FE_DIVBYZERO)
      c |= FP_DIVZERO;
    if (e & FE_INVALID)
      c |= FP_INVALID;
    return c;
  }

private:
  bool m_set;
};
#endif

// A single's bits come back in the low half, with the upper half zero.
template <typename F> uint64_t Bits(F f)
{
  if constexpr (sizeof(F) == 4)
  {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
  }
  else
  {
    uint64_t b;
    std::memcpy(&b, &f, 8);
    return b;
  }
}

float FloatOf(uint32_t b)
{
  float f;
  std::memcpy(&f, &b, 4);
  return f;
}

double DoubleOf(uint64_t b)
{
  double d;
  std::memcpy(&d, &b, 8);
  return d;
}
} // namespace

Mips3::Mips3(MipsBus& bus, uint8_t* ram, uint32_t ram_size)
    : m_bus(bus), m_ram(ram), m_ram_size(ram_size)
{
  Reset();
}

// Starts at the reset vector with ERL set, which holds interrupts off and lets low addresses pass
// untranslated. Of the old Status only FR survives. General registers, floating-point registers
// and the TLB are not touched. The cached mode and fetch page need no refresh here, because Run
// calls UpdateMode on entry.
void Mips3::Reset()
{
  pc = MIPS_RESET_VECTOR;
  m_delay = false;
  llbit = false;
  cp0[CP0_STATUS] = SR_RESET | (cp0[CP0_STATUS] & MIPS_SR_FR);
  cp0[CP0_PRID] = PRID;
  cp0[CP0_CONFIG] = CONFIG_RESET;
  cp0[CP0_WIRED] = 0;
  m_random_base = uint32_t(retired);
}

// ---- the main loop ----

uint64_t Mips3::Run(uint64_t n)
{
  // The state may have been changed from outside since the last run (the board, a test).
  UpdateMode();
  m_check_interrupts = true;
  waiting = false;
  const uint64_t start = retired;
  // The flag is tested after the idle instruction has finished and pc has moved past it, so the
  // next Run resumes at the following instruction. The count returned can therefore be smaller
  // than the `n` asked for.
  while (n-- > 0 && !waiting)
  {
    ++retired;
    // Count moves on every second instruction, so the compare is made only when the half-cycle
    // counter turns even. Equality latches IP7, which then stays set after Count has moved on.
    if ((++m_half_cycles & 1) == 0 && Count() == cp0[CP0_COMPARE])
    {
      cp0[CP0_CAUSE] |= MIPS_CAUSE_IP7;
      m_check_interrupts = true;
    }
    m_raised = false;
    // m_slot and m_next are settled before the interrupt check, because Exception reads m_slot to
    // choose EPC and then replaces m_next. An instruction in a delay slot is followed by m_target
    // rather than by pc + 4.
    m_slot = m_delay;
    m_delay = false;
    m_next = m_slot ? m_target : pc + 4;
    if (m_check_interrupts)
    {
      m_check_interrupts = false;
      TakeInterruptIfDue();
    }
    // A taken interrupt uses up this turn: the instruction at pc is not executed, and EPC leads
    // back to it or to the branch before it.
    if (!m_raised)
    {
      uint32_t word;
      if ((pc & ~0xFFFu) == m_fetch_page)
      {
        std::memcpy(&word, m_fetch_host + (pc & 0xFFF), 4);
        Execute(word);
        // The handlers write register 0 like any other destination; clearing it after each
        // instruction spares them the check.
        gpr[0] = 0;
      }
      else if (Fetch(pc, word))
      {
        Execute(word);
        gpr[0] = 0;
      }
    }
    // The first instruction of the handler must not be taken for a delay slot, and EXL, now set,
    // changes the mode and what interrupts may do.
    if (m_raised)
    {
      m_delay = false;
      UpdateMode();
    }
    pc = m_next;
  }
  return retired - start;
}

// Lets idle time pass without executing anything: the half-cycle counter moves, `retired` does
// not. It stops early where Count meets Compare and returns the steps really used, which can be
// fewer than `n`.
uint64_t Mips3::Wait(uint64_t n)
{
  // Count moves every second instruction; the timer line rises on the one that meets Compare.
  const uint32_t to_compare = cp0[CP0_COMPARE] - Count();
  // With Count 100, Compare 110 and an even half-cycle counter the match is 20 steps off; with an
  // odd counter it is 19, as one half is already spent. Equal values mean a full wrap of 2^32
  // counts, since the line rises when Count arrives at Compare, not while it rests there.
  const uint64_t to_match =
      2 * uint64_t(to_compare == 0 ? 1ull << 32 : to_compare) - (m_half_cycles & 1);
  if (to_match <= n)
  {
    n = to_match;
    cp0[CP0_CAUSE] |= MIPS_CAUSE_IP7;
  }
  m_half_cycles += n;
  return n;
}

// What a change of Status changes: whether kseg0 and kseg1 may be used untranslated, and
// whether an interrupt may now be due.
void Mips3::UpdateMode()
{
  const uint32_t sr = cp0[CP0_STATUS];
  // EXL or ERL gives kernel mode whatever KSU holds, so a handler runs as kernel from its first
  // instruction.
  m_kernel = (sr & (MIPS_SR_EXL | MIPS_SR_ERL)) || (sr & MIPS_SR_KSU) == 0;
  m_check_interrupts = true;
  // NO_PAGE has its low bit set and cannot equal a masked pc, so the next instruction goes through
  // Fetch and is translated afresh under the new mode.
  m_fetch_page = NO_PAGE;
}

void Mips3::TakeInterruptIfDue()
{
  const uint32_t sr = cp0[CP0_STATUS];
  // One compare tests three bits: IE has to be set, EXL and ERL both clear.
  if ((sr & (MIPS_SR_IE | MIPS_SR_EXL | MIPS_SR_ERL)) != MIPS_SR_IE)
    return;
  // The bus lines are sampled as they are now and joined to the bits latched in Cause, then masked
  // by Status bits 15:8. A line that drops before this point leaves nothing pending.
  if (((cp0[CP0_CAUSE] | m_bus.Lines()) & sr & 0xFF00) == 0)
    return;
  Exception(MIPS_EXC_INT, 0x180, false);
}

// Enters an exception by saving its state in coprocessor 0 and redirecting the current step
// through m_next and m_raised. Callers then return with their destination unwritten. The offset is
// added to 0x80000000, or to 0xBFC00200 while BEV is set, so offset 0x180 leads to 0x80000180 or
// 0xBFC00380.
void Mips3::Exception(uint32_t code, uint32_t vector_offset, bool coprocessor1)
{
  uint32_t& sr = cp0[CP0_STATUS];
  uint32_t& cause = cp0[CP0_CAUSE];
  // EPC and BD are saved only when EXL was clear, so an exception inside a handler keeps the outer
  // return address. For a fault at 0x80001004 in a delay slot, EPC becomes 0x80001000 with BD set:
  // the branch has to run again, or its target would be lost.
  if (!(sr & MIPS_SR_EXL))
  {
    cp0[CP0_EPC] = m_slot ? pc - 4 : pc;
    cause = m_slot ? cause | MIPS_CAUSE_BD : cause & ~MIPS_CAUSE_BD;
  }
  else
  {
    vector_offset = 0x180; // a refill inside a handler takes the general vector
  }
  // The mask clears the code in bits 6:2 and the coprocessor number in bits 29:28; the pending
  // bits stay as they were.
  cause = (cause & ~0x3000007Cu) | (code << 2) | (coprocessor1 ? 1u << 28 : 0);
  sr |= MIPS_SR_EXL;
  m_next = ((sr & MIPS_SR_BEV) ? 0xBFC00200u : 0x80000000u) + vector_offset;
  m_raised = true;
}

// A taken branch leaves m_next alone, so the instruction at pc + 4 still runs, and Run picks the
// target up on the next turn. A likely branch that is not taken skips the slot; a plain one that
// is not taken needs nothing done.
void Mips3::Branch(bool taken, uint32_t target, bool likely)
{
  if (taken)
  {
    m_delay = true;
    m_target = target;
  }
  else if (likely)
  {
    m_next = pc + 8; // the delay slot is annulled
  }
}

// ---- addresses ----

bool Mips3::Translate(uint32_t vaddr, Access access, uint32_t& phys)
{
  // Both kernel windows drop their top three address bits: 0x80001000 and 0xA0001000 reach
  // physical 0x1000. The cached mode makes this the short way out; the tests below work from
  // Status itself.
  if (m_kernel && (vaddr & 0xC0000000) == 0x80000000)
  {
    phys = vaddr & 0x1FFFFFFF;
    return true;
  }
  const uint32_t sr = cp0[CP0_STATUS];
  const bool kernel = (sr & (MIPS_SR_EXL | MIPS_SR_ERL)) || (sr & MIPS_SR_KSU) == 0;
  // Outside kernel mode the upper half is an address error rather than a TLB miss, so no refill is
  // attempted for it.
  if (!kernel && vaddr >= 0x80000000)
  {
    AddressError(vaddr, access);
    return false;
  }
  if ((vaddr & 0xC0000000) == 0x80000000)
  {
    phys = vaddr & 0x1FFFFFFF;
    return true;
  }
  // While ERL is set the lower half is physical, so code running after a reset can use it before
  // the TLB has been filled.
  if (vaddr < 0x80000000 && (sr & MIPS_SR_ERL))
  {
    phys = vaddr;
    return true;
  }
  const uint32_t asid = cp0[CP0_ENTRYHI] & 0xFF;
  for (const TlbEntry& e : tlb)
  {
    // An entry maps a pair of pages. With pagemask 0 the span is 0x1FFF, an 8 KB pair, and bit 12
    // picks the half: 0x00003004 matches an entry for 0x2000, takes entrylo1 and keeps offset
    // 0x004.
    const uint32_t span = e.pagemask | 0x1FFF;
    if ((e.entryhi & ~span) != (vaddr & ~span))
      continue;
    // A global entry matches under every address space number; the others need the one now in
    // EntryHi.
    const bool global = (e.entrylo0 & e.entrylo1 & 1) != 0;
    if (!global && (e.entryhi & 0xFF) != asid)
      continue;
    const uint32_t half = (span + 1) >> 1;
    const uint32_t entrylo = (vaddr & half) ? e.entrylo1 : e.entrylo0;
    // Bit 1 of the entry means valid and bit 2 writable. A matching entry that is not valid goes
    // to the general vector, unlike a miss: a refill would add a second entry for a page pair
    // already present.
    if (!(entrylo & 2))
    {
      TlbFault(vaddr, access, false, false);
      return false;
    }
    if (access == Access::Store && !(entrylo & 4))
    {
      TlbFault(vaddr, access, false, true);
      return false;
    }
    const uint32_t pfn = (entrylo >> 6) & 0xFFFFF;
    // Frame bits below the page size are dropped, so with larger pages the whole offset comes from
    // the virtual address.
    phys = ((pfn << 12) & ~(half - 1)) | (vaddr & (half - 1));
    return true;
  }
  TlbFault(vaddr, access, true, false);
  return false;
}

// Leaves the failing address where a refill handler looks for it. Context bits 22:4 receive
// address bits 31:13, and EntryHi the same page pair under the current address space number.
// Address 0x00006000 puts 0x30 in the lower part of Context, while the table base above it stays.
void Mips3::TlbFault(uint32_t vaddr, Access access, bool refill, bool modified)
{
  cp0[CP0_BADVADDR] = vaddr;
  cp0[CP0_CONTEXT] = (cp0[CP0_CONTEXT] & 0xFF800000) | ((vaddr >> 13) << 4);
  cp0[CP0_ENTRYHI] = (vaddr & 0xFFFFE000) | (cp0[CP0_ENTRYHI] & 0xFF);
  // A failed fetch shares the load's code; a handler tells them apart by comparing BadVAddr with
  // the address of the instruction.
  const uint32_t code = modified                  ? MIPS_EXC_MOD
                        : access == Access::Store ? MIPS_EXC_TLBS
                                                  : MIPS_EXC_TLBL;
  Exception(code, refill ? 0x000 : 0x180, false);
}

void Mips3::AddressError(uint32_t vaddr, Access access)
{
  cp0[CP0_BADVADDR] = vaddr;
  Exception(access == Access::Store ? MIPS_EXC_ADES : MIPS_EXC_ADEL, 0x180, false);
}

// The board latches the address of an access nothing decoded in BadVAddr, as its host build
// reports it.
void Mips3::BusError(uint32_t vaddr, uint32_t code)
{
  cp0[CP0_BADVADDR] = vaddr;
  Exception(code, 0x180, false);
}

bool Mips3::Probe(uint32_t vaddr, uint32_t& phys)
{
  // A translation without its side effects: the exception state is put back.
  uint32_t saved[32];
  std::memcpy(saved, cp0, sizeof saved);
  const uint32_t next = m_next;
  const bool raised = m_raised, slot = m_slot;
  const bool ok = Translate(vaddr, Access::Load, phys);
  std::memcpy(cp0, saved, sizeof saved);
  m_next = next;
  m_raised = raised;
  m_slot = slot;
  return ok;
}

bool Mips3::Fetch(uint32_t vaddr, uint32_t& word)
{
  if (vaddr & 3)
  {
    AddressError(vaddr, Access::Fetch);
    return false;
  }
  uint32_t phys;
  if (!Translate(vaddr, Access::Fetch, phys))
    return false;
  const uint8_t* host = nullptr;
  uint32_t left = 0;
  if (phys < m_ram_size)
  {
    host = m_ram + phys;
    left = m_ram_size - phys;
  }
  else
  {
    host = m_bus.Memory(phys, left);
  }
  // `left` is the number of host bytes from this address on. A page is kept only when it is backed
  // up to its end, because Run copies words from it without a bounds test: from offset 0xFF0 at
  // least 0x10 bytes have to remain.
  if (host && left >= 4)
  {
    // Straight-line code stays in one page: its host bytes are kept for the next fetches (Run).
    // Only unmapped kernel segments are kept: their translation changes with nothing but the
    // mode, which drops the page (UpdateMode).
    if ((vaddr & 0xC0000000) == 0x80000000 && left >= 0x1000 - (vaddr & 0xFFF))
    {
      m_fetch_page = vaddr & ~0xFFFu;
      m_fetch_host = host - (vaddr & 0xFFF);
    }
    std::memcpy(&word, host, 4);
    return true;
  }
  uint64_t v;
  if (!m_bus.Load(phys, 4, v))
  {
    BusError(vaddr, MIPS_EXC_IBE);
    return false;
  }
  word = uint32_t(v);
  return true;
}

// Fills `value` only on success; false means an exception has been raised and the caller must
// leave its destination alone. RAM is copied in host byte order, so the little-endian byte
// numbering LWL and its relatives use calls for a little-endian host.
template <typename T> bool Mips3::Read(uint32_t vaddr, T& value)
{
  if (vaddr & (sizeof(T) - 1))
  {
    AddressError(vaddr, Access::Load);
    return false;
  }
  uint32_t phys;
  if (!Translate(vaddr, Access::Load, phys))
    return false;
  if (phys < m_ram_size)
  {
    std::memcpy(&value, m_ram + phys, sizeof(T));
    return true;
  }
  uint64_t v;
  m_check_interrupts = true; // a device read may quiet a line
  if (!m_bus.Load(phys, int(sizeof(T)), v))
  {
    BusError(vaddr, MIPS_EXC_DBE);
    return false;
  }
  value = T(v);
  return true;
}

// Fails in the same way as Read. Stores to RAM do not reach the bus. A device store asks for a new
// interrupt check, because it may raise or quiet a line.
template <typename T> bool Mips3::Write(uint32_t vaddr, T value)
{
  if (vaddr & (sizeof(T) - 1))
  {
    AddressError(vaddr, Access::Store);
    return false;
  }
  uint32_t phys;
  if (!Translate(vaddr, Access::Store, phys))
    return false;
  if (phys < m_ram_size)
  {
    std::memcpy(m_ram + phys, &value, sizeof(T));
    return true;
  }
  m_check_interrupts = true;
  if (!m_bus.Store(phys, int(sizeof(T)), uint64_t(value)))
  {
    BusError(vaddr, MIPS_EXC_DBE);
    return false;
  }
  return true;
}

// ---- integer instructions ----

void Mips3::Execute(uint32_t w)
{
  const int op = int(w >> 26);
  const int rs = Rs(w), rt = Rt(w);
  // Both sources are read before any write, so an instruction that names one register as source
  // and destination works on the old value.
  const uint64_t s = gpr[rs], t = gpr[rt];
  const uint32_t imm = w & 0xFFFF;
  const uint64_t simm = Sx16(imm);
  // Branch offsets count from the delay slot: immediate 0xFFFF is -4 bytes, which makes the target
  // pc itself, a branch to its own address.
  const uint32_t btarget = pc + 4 + uint32_t(simm << 2);
  switch (op)
  {
  case 0:
    Special(w);
    return;
  case 1:
    RegImm(w);
    return;
  case 2: // J
  case 3: // JAL
    if (op == 3)
      gpr[31] = Sx32(pc + 8);
    // The upper four bits come from the delay slot's address, so the jump stays within that 256 MB
    // region.
    Branch(true, ((pc + 4) & 0xF0000000) | ((w & 0x03FFFFFF) << 2), false);
    return;
  case 4:
    Branch(s == t, btarget, false);
    return;
  case 5:
    Branch(s != t, btarget, false);
    return;
  case 6:
    Branch(int64_t(s) <= 0, btarget, false);
    return;
  case 7:
    Branch(int64_t(s) > 0, btarget, false);
    return;
  case 8: // ADDI
  {
    // Overflow is judged on the low 32 bits of the source, and the destination stays unwritten
    // when it happens.
    const int32_t a = int32_t(s), b = int32_t(simm);
    int32_t r;
    if (__builtin_add_overflow(a, b, &r))
      Exception(MIPS_EXC_OV, 0x180, false);
    else
      gpr[rt] = Sx32(uint32_t(r));
    return;
  }
  case 9:
    gpr[rt] = Sx32(uint32_t(s + simm));
    return;
  case 10:
    gpr[rt] = int64_t(s) < int64_t(simm);
    return;
  case 11:
    // The immediate is sign-extended first and compared unsigned afterwards, so 0xFFFF stands for
    // 2^64 - 1.
    gpr[rt] = s < simm;
    return;
  case 12:
    // The logical operations take their immediate zero-extended, unlike the arithmetic ones and
    // the compares.
    gpr[rt] = s & imm;
    return;
  case 13:
    gpr[rt] = s | imm;
    return;
  case 14:
    gpr[rt] = s ^ imm;
    return;
  case 15:
    gpr[rt] = Sx32(imm << 16);
    return;
  case 16:
    Cop0(w);
    return;
  case 17:
    Cop1(w);
    return;
  case 20:
    Branch(s == t, btarget, true);
    return;
  case 21:
    Branch(s != t, btarget, true);
    return;
  case 22:
    Branch(int64_t(s) <= 0, btarget, true);
    return;
  case 23:
    Branch(int64_t(s) > 0, btarget, true);
    return;
  case 24: // DADDI
  {
    int64_t r;
    if (__builtin_add_overflow(int64_t(s), int64_t(simm), &r))
      Exception(MIPS_EXC_OV, 0x180, false);
    else
      gpr[rt] = uint64_t(r);
    return;
  }
  case 25:
    gpr[rt] = s + simm;
    return;
  case 47: // CACHE: the caches are not modelled
    return;
  case 26:
  case 27:
  case 32:
  case 33:
  case 34:
  case 35:
  case 36:
  case 37:
  case 38:
  case 39:
  case 40:
  case 41:
  case 42:
  case 43:
  case 44:
  case 45:
  case 46:
  case 48:
  case 49:
  case 52:
  case 53:
  case 55:
  case 56:
  case 57:
  case 60:
  case 61:
  case 63:
    LoadStore(w, op);
    return;
  default: // COP2, COP1X and the other coprocessors' loads and stores are not here
    Exception(MIPS_EXC_RI, 0x180, false);
    return;
  }
}

void Mips3::LoadStore(uint32_t w, int op)
{
  const int rt = Rt(w);
  const uint32_t addr = uint32_t(gpr[Rs(w)] + Sx16(w & 0xFFFF));
  const uint64_t t = gpr[rt];
  switch (op)
  {
  case 32:
  {
    uint8_t v;
    if (Read(addr, v))
      gpr[rt] = uint64_t(int64_t(int8_t(v)));
    return;
  }
  case 33:
  {
    uint16_t v;
    if (Read(addr, v))
      gpr[rt] = Sx16(v);
    return;
  }
  case 35:
  case 48: // LL
  {
    uint32_t v;
    if (Read(addr, v))
    {
      gpr[rt] = Sx32(v);
      if (op == 48)
      {
        llbit = true;
        Probe(addr, cp0[CP0_LLADDR]);
        cp0[CP0_LLADDR] >>= 4;
      }
    }
    return;
  }
  case 36:
  {
    uint8_t v;
    if (Read(addr, v))
      gpr[rt] = v;
    return;
  }
  case 37:
  {
    uint16_t v;
    if (Read(addr, v))
      gpr[rt] = v;
    return;
  }
  case 39:
  {
    uint32_t v;
    if (Read(addr, v))
      gpr[rt] = v;
    return;
  }
  case 55:
  case 52: // LLD
  {
    uint64_t v;
    if (Read(addr, v))
    {
      gpr[rt] = v;
      if (op == 52)
        llbit = true;
    }
    return;
  }
  case 34: // LWL
  case 38: // LWR
  {
    // Each half of an unaligned load reads the aligned word, so no alignment error arises, and
    // merges its part into rt. With an address ending in 1, LWL moves the word up by 16 and keeps
    // the low 16 bits of rt, while LWR moves it down by 8 and keeps the top 8.
    uint32_t v;
    if (!Read(addr & ~3u, v))
      return;
    const int b = int(addr & 3);
    uint32_t r = uint32_t(t);
    if (op == 34)
    {
      const int shift = 8 * (3 - b);
      r = (r & uint32_t((1ull << shift) - 1)) | (v << shift);
    }
    else
    {
      const int shift = 8 * b;
      r = (r & ~uint32_t(0xFFFFFFFFull >> shift)) | (v >> shift);
    }
    gpr[rt] = Sx32(r);
    return;
  }
  case 26: // LDL
  case 27: // LDR
  {
    uint64_t v;
    if (!Read(addr & ~7u, v))
      return;
    const int b = int(addr & 7);
    if (op == 26)
    {
      const int shift = 8 * (7 - b);
      // At byte 7 the whole register is replaced and the shift for the mask would be 64, which C++
      // leaves undefined, hence the separate case.
      const uint64_t keep = shift ? (~0ull >> (64 - shift)) : 0;
      gpr[rt] = (t & keep) | (v << shift);
    }
    else
    {
      const int shift = 8 * b;
      const uint64_t keep = shift ? ~(~0ull >> shift) : 0;
      gpr[rt] = (t & keep) | (v >> shift);
    }
    return;
  }
  case 40:
    Write(addr, uint8_t(t));
    return;
  case 41:
    Write(addr, uint16_t(t));
    return;
  case 43:
    Write(addr, uint32_t(t));
    return;
  case 63:
    Write(addr, t);
    return;
  case 56: // SC
  case 60: // SCD
  {
    // The store is made only while llbit holds, and rt reports which it was. A store that faults
    // returns before rt changes: rt still holds the value to store, so the instruction can be run
    // again.
    const bool ok = llbit;
    if (ok && !(op == 56 ? Write(addr, uint32_t(t)) : Write(addr, t)))
      return;
    gpr[rt] = ok ? 1 : 0;
    return;
  }
  case 42: // SWL
  case 46: // SWR
  {
    // A partial store reads the aligned word, replaces some bytes and writes the whole word back.
    // With an address ending in 1, SWL puts the upper 16 bits of rt into bytes 0 and 1, and SWR
    // puts its low 24 bits into bytes 1 to 3.
    uint32_t v;
    if (!Read(addr & ~3u, v))
      return;
    const int b = int(addr & 3);
    if (op == 42)
    {
      const int shift = 8 * (3 - b);
      const uint32_t mask = uint32_t(0xFFFFFFFFull >> shift);
      v = (v & ~mask) | (uint32_t(t) >> shift);
    }
    else
    {
      const int shift = 8 * b;
      const uint32_t mask = uint32_t(0xFFFFFFFFull << shift);
      v = (v & ~mask) | (uint32_t(t) << shift);
    }
    Write(addr & ~3u, v);
    return;
  }
  case 44: // SDL
  case 45: // SDR
  {
    uint64_t v;
    if (!Read(addr & ~7u, v))
      return;
    const int b = int(addr & 7);
    if (op == 44)
    {
      const int shift = 8 * (7 - b);
      const uint64_t mask = ~0ull >> shift;
      v = (v & ~mask) | (t >> shift);
    }
    else
    {
      const int shift = 8 * b;
      const uint64_t mask = ~0ull << shift;
      v = (v & ~mask) | (t << shift);
    }
    Write(addr & ~7u, v);
    return;
  }
  case 49: // LWC1
  case 53: // LDC1
  case 57: // SWC1
  case 61: // SDC1
  {
    // Tested before the access, so with coprocessor 1 switched off the guest gets that exception
    // and not a memory fault.
    if (!FpUsable())
      return;
    const int ft = rt;
    if (op == 49)
    {
      uint32_t v;
      if (Read(addr, v))
        SetFprS(ft, v);
    }
    else if (op == 53)
    {
      uint64_t v;
      if (Read(addr, v))
        SetFprD(ft, v);
    }
    else if (op == 57)
    {
      Write(addr, FprS(ft));
    }
    else
    {
      Write(addr, FprD(ft));
    }
    return;
  }
  default:
    Exception(MIPS_EXC_RI, 0x180, false);
    return;
  }
}

void Mips3::Special(uint32_t w)
{
  const int rs = Rs(w), rt = Rt(w), rd = Rd(w), sa = Sa(w);
  const uint64_t s = gpr[rs], t = gpr[rt];
  const uint32_t s32 = uint32_t(s), t32 = uint32_t(t);
  auto trap = [&](bool cond)
  {
    if (cond)
      Exception(MIPS_EXC_TR, 0x180, false);
  };
  switch (w & 63)
  {
  case 0:
    gpr[rd] = Sx32(t32 << sa);
    // Only the exact idle word sets the flag, and any other left shift clears it. Run acts on it
    // once this instruction is complete.
    waiting = w == IDLE_HINT;
    return;
  case 2:
    // The shift works on the low half alone and the result is sign-extended even though the shift
    // is logical: 0x80000000 shifted by 0 gives a negative register.
    gpr[rd] = Sx32(t32 >> sa);
    return;
  case 3:
    gpr[rd] = Sx32(uint32_t(int32_t(t32) >> sa));
    return;
  case 4:
    gpr[rd] = Sx32(t32 << (s & 31));
    return;
  case 6:
    gpr[rd] = Sx32(t32 >> (s & 31));
    return;
  case 7:
    gpr[rd] = Sx32(uint32_t(int32_t(t32) >> (s & 31)));
    return;
  case 8: // JR
    Branch(true, s32, false);
    return;
  case 9: // JALR
    // The target was copied to s32 above, so the link may overwrite the register the jump address
    // came from.
    gpr[rd] = Sx32(pc + 8);
    Branch(true, s32, false);
    return;
  case 12:
    Exception(MIPS_EXC_SYS, 0x180, false);
    return;
  case 13:
    Exception(MIPS_EXC_BP, 0x180, false);
    return;
  case 15: // SYNC
    return;
  case 16:
    gpr[rd] = hi;
    return;
  case 17:
    hi = s;
    return;
  case 18:
    gpr[rd] = lo;
    return;
  case 19:
    lo = s;
    return;
  case 20:
    gpr[rd] = t << (s & 63);
    return;
  case 22:
    gpr[rd] = t >> (s & 63);
    return;
  case 23:
    gpr[rd] = uint64_t(int64_t(t) >> (s & 63));
    return;
  case 24: // MULT
  {
    // The halves of the product are sign-extended separately: -1 times 2 gives lo
    // 0xFFFFFFFFFFFFFFFE and hi all ones.
    const int64_t p = int64_t(int32_t(s32)) * int64_t(int32_t(t32));
    lo = Sx32(uint32_t(p));
    hi = Sx32(uint32_t(uint64_t(p) >> 32));
    return;
  }
  case 25: // MULTU
  {
    const uint64_t p = uint64_t(s32) * uint64_t(t32);
    lo = Sx32(uint32_t(p));
    hi = Sx32(uint32_t(p >> 32));
    return;
  }
  case 26: // DIV: by zero leaves what the divider's steps give; no host fault either way
  {
    const int32_t a = int32_t(s32), b = int32_t(t32);
    // The dividend comes back as the remainder: 7 by 0 gives lo all ones and hi 7, -7 by 0 gives
    // lo 1 and hi -7.
    if (b == 0)
    {
      lo = a >= 0 ? ~0ull : 1;
      hi = Sx32(uint32_t(a));
    }
    else if (a == std::numeric_limits<int32_t>::min() && b == -1)
    {
      // The true quotient, 2^31, does not fit, and the C++ division would be undefined, so both
      // results are set by hand.
      lo = Sx32(uint32_t(a));
      hi = 0;
    }
    else
    {
      lo = Sx32(uint32_t(a / b));
      hi = Sx32(uint32_t(a % b));
    }
    return;
  }
  case 27: // DIVU
    if (t32 == 0)
    {
      lo = ~0ull;
      hi = Sx32(s32);
    }
    else
    {
      lo = Sx32(s32 / t32);
      hi = Sx32(s32 % t32);
    }
    return;
  case 28: // DMULT
  {
    const __int128 p = __int128(int64_t(s)) * __int128(int64_t(t));
    lo = uint64_t(p);
    hi = uint64_t(p >> 64);
    return;
  }
  case 29: // DMULTU
  {
    const unsigned __int128 p = (unsigned __int128)s * t;
    lo = uint64_t(p);
    hi = uint64_t(p >> 64);
    return;
  }
  case 30: // DDIV
  {
    const int64_t a = int64_t(s), b = int64_t(t);
    if (b == 0)
    {
      lo = a >= 0 ? ~0ull : 1;
      hi = s;
    }
    else if (a == std::numeric_limits<int64_t>::min() && b == -1)
    {
      lo = s;
      hi = 0;
    }
    else
    {
      lo = uint64_t(a / b);
      hi = uint64_t(a % b);
    }
    return;
  }
  case 31: // DDIVU
    if (t == 0)
    {
      lo = ~0ull;
      hi = s;
    }
    else
    {
      lo = s / t;
      hi = s % t;
    }
    return;
  case 32: // ADD
  case 34: // SUB
  {
    int32_t r;
    // On overflow rd keeps its old value. The unsigned forms below wrap around and raise nothing.
    const bool ov = (w & 63) == 32 ? __builtin_add_overflow(int32_t(s32), int32_t(t32), &r)
                                   : __builtin_sub_overflow(int32_t(s32), int32_t(t32), &r);
    if (ov)
      Exception(MIPS_EXC_OV, 0x180, false);
    else
      gpr[rd] = Sx32(uint32_t(r));
    return;
  }
  case 33:
    gpr[rd] = Sx32(s32 + t32);
    return;
  case 35:
    gpr[rd] = Sx32(s32 - t32);
    return;
  case 36:
    gpr[rd] = s & t;
    return;
  case 37:
    gpr[rd] = s | t;
    return;
  case 38:
    gpr[rd] = s ^ t;
    return;
  case 39:
    gpr[rd] = ~(s | t);
    return;
  case 42:
    gpr[rd] = int64_t(s) < int64_t(t);
    return;
  case 43:
    gpr[rd] = s < t;
    return;
  case 44: // DADD
  case 46: // DSUB
  {
    int64_t r;
    const bool ov = (w & 63) == 44 ? __builtin_add_overflow(int64_t(s), int64_t(t), &r)
                                   : __builtin_sub_overflow(int64_t(s), int64_t(t), &r);
    if (ov)
      Exception(MIPS_EXC_OV, 0x180, false);
    else
      gpr[rd] = uint64_t(r);
    return;
  }
  case 45:
    gpr[rd] = s + t;
    return;
  case 47:
    gpr[rd] = s - t;
    return;
  case 48:
    trap(int64_t(s) >= int64_t(t));
    return;
  case 49:
    trap(s >= t);
    return;
  case 50:
    trap(int64_t(s) < int64_t(t));
    return;
  case 51:
    trap(s < t);
    return;
  case 52:
    trap(s == t);
    return;
  case 54:
    trap(s != t);
    return;
  case 56:
    gpr[rd] = t << sa;
    return;
  case 58:
    gpr[rd] = t >> sa;
    return;
  case 59:
    gpr[rd] = uint64_t(int64_t(t) >> sa);
    return;
  case 60:
    // The sa field holds five bits, so these forms add 32 to reach shifts of 32 to 63.
    gpr[rd] = t << (sa + 32);
    return;
  case 62:
    gpr[rd] = t >> (sa + 32);
    return;
  case 63:
    gpr[rd] = uint64_t(int64_t(t) >> (sa + 32));
    return;
  default:
    Exception(MIPS_EXC_RI, 0x180, false);
    return;
  }
}

void Mips3::RegImm(uint32_t w)
{
  const int64_t s = int64_t(gpr[Rs(w)]);
  const uint64_t simm = Sx16(w & 0xFFFF);
  const uint32_t target = pc + 4 + uint32_t(simm << 2);
  const int rt = Rt(w);
  auto trap = [&](bool cond)
  {
    if (cond)
      Exception(MIPS_EXC_TR, 0x180, false);
  };
  switch (rt)
  {
  case 0:
  case 2:
  case 16:
  case 18:
  case 1:
  case 3:
  case 17:
  case 19:
  {
    // The rt field works as flags: bit 0 picks "at least 0" over "below 0", bit 1 the likely form
    // and bit 4 the link. Thus 19 is a linking, likely branch on at least 0. The operand was read
    // before the link is written, so it may come from register 31.
    const bool taken = (rt & 1) ? s >= 0 : s < 0;
    if (rt & 16)
      gpr[31] = Sx32(pc + 8); // linked whether or not taken
    Branch(taken, target, (rt & 2) != 0);
    return;
  }
  case 8:
    trap(s >= int64_t(simm));
    return;
  case 9:
    trap(uint64_t(s) >= simm);
    return;
  case 10:
    trap(s < int64_t(simm));
    return;
  case 11:
    trap(uint64_t(s) < simm);
    return;
  case 12:
    trap(uint64_t(s) == simm);
    return;
  case 14:
    trap(uint64_t(s) != simm);
    return;
  default:
    Exception(MIPS_EXC_RI, 0x180, false);
    return;
  }
}

// ---- coprocessor 0 ----

uint32_t Mips3::Cp0Read(int reg)
{
  switch (reg)
  {
  case CP0_RANDOM:
  {
    // Random falls by one with each retired instruction and wraps back to 31 after reaching Wired.
    // With Wired 8 the span is 24 and the values run from 31 down to 8, so TLBWR leaves entries 0
    // to 7 alone.
    const uint32_t wired = cp0[CP0_WIRED] & 31, span = 32 - wired;
    return 31 - uint32_t((retired - m_random_base) % span);
  }
  case CP0_COUNT:
    return Count();
  case CP0_CAUSE: // the board's lines as they are now, the timer's IP7 as latched
    return cp0[reg] | (m_bus.Lines() & 0xFC00);
  default:
    return cp0[reg];
  }
}

void Mips3::Cp0Write(int reg, uint32_t v)
{
  switch (reg)
  {
  case CP0_INDEX:
    // Bit 31, the mark TLBP leaves for a miss, is not changed by a write.
    cp0[reg] = (cp0[reg] & 0x80000000) | (v & 0x3F);
    return;
  case CP0_ENTRYLO0:
  case CP0_ENTRYLO1:
    cp0[reg] = v & 0x3FFFFFFF;
    return;
  case CP0_CONTEXT:
    // Software owns only the table base in the top nine bits; the rest is filled in by TlbFault.
    cp0[reg] = (cp0[reg] & 0x007FFFFF) | (v & 0xFF800000);
    return;
  case CP0_PAGEMASK:
    cp0[reg] = v & 0x01FFE000;
    return;
  case CP0_WIRED:
    cp0[reg] = v & 0x3F;
    // A new lower bound starts Random again at 31.
    m_random_base = uint32_t(retired);
    return;
  case CP0_COUNT:
    // What is stored is the distance from the running half-cycle counter, not the value, so Count
    // goes on from `v` without being stepped by itself.
    m_count_base = v - uint32_t(m_half_cycles >> 1);
    return;
  case CP0_ENTRYHI:
    cp0[reg] = v & 0xFFFFE0FF;
    return;
  case CP0_COMPARE:
    cp0[reg] = v;
    // This is how the guest acknowledges the timer: its writes to Cause leave IP7 as it is.
    cp0[CP0_CAUSE] &= ~MIPS_CAUSE_IP7;
    return;
  case CP0_CAUSE:
    // Only the two software interrupt bits can be written. Setting one may make an interrupt due,
    // so a new check is asked for.
    cp0[reg] = (cp0[reg] & ~0x300u) | (v & 0x300);
    m_check_interrupts = true;
    return;
  case CP0_STATUS:
    cp0[reg] = v;
    // An interrupt that this write lets through is taken before the next instruction, and the
    // kernel windows follow the new mode from there on.
    UpdateMode();
    return;
  case CP0_BADVADDR:
  case CP0_PRID:
  case CP0_RANDOM:
    return;
  case CP0_CONFIG:
    cp0[reg] = (cp0[reg] & ~CONFIG_WRITABLE) | (v & CONFIG_WRITABLE);
    return;
  default:
    cp0[reg] = v;
    return;
  }
}

void Mips3::TlbWrite(int index)
{
  TlbEntry& e = tlb[index & 31];
  e.pagemask = cp0[CP0_PAGEMASK];
  // Address bits covered by the page mask are dropped, as matching ignores them. Global is one
  // property of the pair: it is set only when both EntryLo registers have it, and is then stored
  // in both halves.
  e.entryhi = cp0[CP0_ENTRYHI] & ~(cp0[CP0_PAGEMASK] | 0x1F00);
  const uint32_t g = cp0[CP0_ENTRYLO0] & cp0[CP0_ENTRYLO1] & 1;
  e.entrylo0 = (cp0[CP0_ENTRYLO0] & ~1u) | g;
  e.entrylo1 = (cp0[CP0_ENTRYLO1] & ~1u) | g;
}

void Mips3::Cop0(uint32_t w)
{
  const int rt = Rt(w), rd = Rd(w);
  const uint32_t sr = cp0[CP0_STATUS];
  const bool kernel = (sr & (MIPS_SR_EXL | MIPS_SR_ERL)) || (sr & MIPS_SR_KSU) == 0;
  // Status bit 28 opens coprocessor 0 to the other modes.
  if (!kernel && !(sr & (1u << 28)))
  {
    Exception(MIPS_EXC_CPU, 0x180, false);
    return;
  }
  switch (Rs(w))
  {
  case 0: // MFC0
  case 1: // DMFC0
    // These registers are kept 32 bits wide, so the doubleword moves do the same as the word
    // moves.
    gpr[rt] = Sx32(Cp0Read(rd));
    return;
  case 4: // MTC0
  case 5: // DMTC0
    Cp0Write(rd, uint32_t(gpr[rt]));
    return;
  default:
    break;
  }
  if (!(w & (1u << 25)))
  {
    Exception(MIPS_EXC_RI, 0x180, false);
    return;
  }
  switch (w & 63)
  {
  case 1: // TLBR
  {
    const TlbEntry& e = tlb[cp0[CP0_INDEX] & 31];
    cp0[CP0_PAGEMASK] = e.pagemask;
    cp0[CP0_ENTRYHI] = e.entryhi;
    cp0[CP0_ENTRYLO0] = e.entrylo0;
    cp0[CP0_ENTRYLO1] = e.entrylo1;
    return;
  }
  case 2: // TLBWI
    TlbWrite(int(cp0[CP0_INDEX] & 31));
    return;
  case 6: // TLBWR
    TlbWrite(int(Cp0Read(CP0_RANDOM)));
    return;
  case 8: // TLBP
  {
    const uint32_t probe = cp0[CP0_ENTRYHI];
    // The miss mark is set first; a hit replaces the whole register with the index and so clears
    // it.
    cp0[CP0_INDEX] = 0x80000000;
    for (int i = 0; i < MIPS_TLB_ENTRIES; ++i)
    {
      const TlbEntry& e = tlb[i];
      const uint32_t span = e.pagemask | 0x1FFF;
      const bool global = (e.entrylo0 & e.entrylo1 & 1) != 0;
      if ((e.entryhi & ~span) == (probe & ~span) &&
          (global || (e.entryhi & 0xFF) == (probe & 0xFF)))
      {
        cp0[CP0_INDEX] = uint32_t(i);
        break;
      }
    }
    return;
  }
  case 24: // ERET
    // ERL is the outer level and is left first, returning through ErrorEPC. m_next is written
    // directly because ERET has no delay slot.
    if (cp0[CP0_STATUS] & MIPS_SR_ERL)
    {
      m_next = cp0[CP0_ERROREPC];
      cp0[CP0_STATUS] &= ~MIPS_SR_ERL;
    }
    else
    {
      m_next = cp0[CP0_EPC];
      cp0[CP0_STATUS] &= ~MIPS_SR_EXL;
    }
    // A store-conditional whose load-linked ran before the exception now reports 0, so the guest's
    // retry loop starts over instead of storing a stale result.
    llbit = false;
    UpdateMode();
    return;
  case 32: // WAIT is not in this processor
  default:
    Exception(MIPS_EXC_RI, 0x180, false);
    return;
  }
}

// ---- coprocessor 1 ----

uint32_t Mips3::FprS(int r) const
{
  // With FR clear, singles live in pairs held in the even slot: single 5 is the upper half of
  // fpr[4]. With FR set each register has a slot of its own.
  if (cp0[CP0_STATUS] & MIPS_SR_FR)
    return uint32_t(fpr[r]);
  return (r & 1) ? uint32_t(fpr[r & ~1] >> 32) : uint32_t(fpr[r]);
}

void Mips3::SetFprS(int r, uint32_t v)
{
  if (cp0[CP0_STATUS] & MIPS_SR_FR)
  {
    fpr[r] = (fpr[r] & 0xFFFFFFFF00000000ull) | v;
    return;
  }
  // Only the addressed half changes; the partner register in the pair keeps its bits.
  uint64_t& pair = fpr[r & ~1];
  pair =
      (r & 1) ? (pair & 0xFFFFFFFFull) | (uint64_t(v) << 32) : (pair & 0xFFFFFFFF00000000ull) | v;
}

uint64_t Mips3::FprD(int r) const
{
  // With FR clear an odd number names the pair that contains it, so 5 reads fpr[4].
  return (cp0[CP0_STATUS] & MIPS_SR_FR) ? fpr[r] : fpr[r & ~1];
}

void Mips3::SetFprD(int r, uint64_t v)
{
  fpr[(cp0[CP0_STATUS] & MIPS_SR_FR) ? r : r & ~1] = v;
}

bool Mips3::FpUsable()
{
  if (cp0[CP0_STATUS] & MIPS_SR_CU1)
    return true;
  Exception(MIPS_EXC_CPU, 0x180, true);
  return false;
}

// Records the operation's causes. A cause that is enabled, or unimplemented, traps: the
// destination is left alone and the flags unchanged. Returns whether the result is written.
bool Mips3::FpFinish(uint32_t causes)
{
  // The cause field, bits 17:12, is replaced by each operation and written before the trap test,
  // so the handler finds it there. The flags in bits 6:2 are only added to, and only when nothing
  // trapped.
  fcsr = (fcsr & ~0x3F000u) | (causes << 12);
  const uint32_t enables = (fcsr >> 7) & 0x1F;
  if (causes & (enables | FP_UNIMPLEMENTED))
  {
    Exception(MIPS_EXC_FPE, 0x180, false);
    return false;
  }
  fcsr |= (causes & 0x1F) << 2;
  return true;
}

namespace
{
// One arithmetic operation in the host's format F, with the unit's exception rules for its
// operands and result. Returns the causes; `out` holds the bits to write.
template <typename F, typename B>
uint32_t Arith(int funct, B a_bits, B b_bits, uint32_t fcsr, B& out)
{
  constexpr bool single = sizeof(F) == 4;
  const auto kind = [](B bits)
  {
    if constexpr (single)
      return KindS(uint32_t(bits));
    else
      return KindD(uint64_t(bits));
  };
  const B default_nan = single ? B(DEFAULT_NAN_S) : B(DEFAULT_NAN_D);
  const B sign = single ? B(0x80000000u) : B(0x8000000000000000ull);
  // From function 4 up there is one operand. Classing the second as Zero keeps leftover bits in
  // its register from counting as a NaN or a denormal.
  const bool unary = funct >= 4;
  const Kind ka = kind(a_bits), kb = unary ? Kind::Zero : kind(b_bits);
  // Any NaN operand gives the default quiet NaN, whatever its own bits were, and only a signalling
  // one counts as invalid.
  if (IsNan(ka) || IsNan(kb))
  {
    out = default_nan;
    return (ka == Kind::SignallingNan || kb == Kind::SignallingNan) ? FP_INVALID : 0;
  }
  if (ka == Kind::Denormal || kb == Kind::Denormal)
    return FP_UNIMPLEMENTED;
  if (funct == 5) // abs
  {
    out = a_bits & ~sign;
    return 0;
  }
  if (funct == 7) // neg
  {
    out = a_bits ^ sign;
    return 0;
  }
  F a, b = 0;
  std::memcpy(&a, &a_bits, sizeof a);
  std::memcpy(&b, &b_bits, sizeof b);
  uint32_t causes;
  F r;
  {
    Rounding rounding(fcsr);
    // volatile keeps the compiler from folding the operation or moving it out of the scope in
    // which the rounding mode is set.
    volatile F va = a, vb = b;
    switch (funct)
    {
    case 0:
      r = va + vb;
      break;
    case 1:
      r = va - vb;
      break;
    case 2:
      r = va * vb;
      break;
    case 3:
      r = va / vb;
      break;
    default:
      r = std::sqrt(F(va));
      break;
    }
    causes = Rounding::Causes();
  }
  // Operands that are no NaN can still give one, as 0 / 0 does. The host's own NaN follows the
  // host's convention, so the default takes its place.
  if (causes & FP_INVALID)
  {
    out = default_nan;
    return FP_INVALID;
  }
  std::memcpy(&out, &r, sizeof out);
  if (causes & FP_DIVZERO)
    return FP_DIVZERO;
  // A zero that is inexact was too small even for a denormal, such as 1e-30 times 1e-20 in
  // singles. An enabled underflow comes first and traps. Flushing needs FS set and inexact not
  // enabled, and keeps only the sign. Whatever is left is unimplemented, which FpFinish traps
  // without regard to the enables.
  if (kind(out) == Kind::Denormal ||
      (r == 0 && (causes & FP_INEXACT))) // tiny: flushed, trapped, or left to software
  {
    const uint32_t enables = (fcsr >> 7) & 0x1F;
    if (enables & FP_UNDERFLOW)
      return FP_UNDERFLOW | FP_INEXACT;
    if ((fcsr & FCSR_FS) && !(enables & FP_INEXACT))
    {
      out &= sign;
      return FP_UNDERFLOW | FP_INEXACT;
    }
    return FP_UNIMPLEMENTED;
  }
  return causes;
}
} // namespace

void Mips3::FpArith(uint32_t w, bool dbl)
{
  const int funct = int(w & 63);
  uint32_t causes;
  if (dbl)
  {
    uint64_t out = 0;
    causes = Arith<double, uint64_t>(funct, FprD(Fs(w)), FprD(Ft(w)), fcsr, out);
    if (FpFinish(causes))
      SetFprD(Fd(w), out);
  }
  else
  {
    uint32_t out = 0;
    causes = Arith<float, uint32_t>(funct, FprS(Fs(w)), FprS(Ft(w)), fcsr, out);
    if (FpFinish(causes))
      SetFprS(Fd(w), out);
  }
}

void Mips3::FpCompare(uint32_t w, bool dbl)
{
  // The condition is made of bits: 1 is true when unordered, 2 when equal, 4 when less, and 8
  // makes a quiet NaN invalid as well. So 12 is a less-than that objects to any NaN.
  const int cond = int(w & 15);
  Kind ka, kb;
  double a, b;
  if (dbl)
  {
    ka = KindD(FprD(Fs(w)));
    kb = KindD(FprD(Ft(w)));
    a = DoubleOf(FprD(Fs(w)));
    b = DoubleOf(FprD(Ft(w)));
  }
  else
  {
    ka = KindS(FprS(Fs(w)));
    kb = KindS(FprS(Ft(w)));
    // Widening a single to double is exact, so one comparison serves both formats.
    a = FloatOf(FprS(Fs(w)));
    b = FloatOf(FprS(Ft(w)));
  }
  const bool unordered = IsNan(ka) || IsNan(kb);
  uint32_t causes = 0;
  if (unordered && ((cond & 8) || ka == Kind::SignallingNan || kb == Kind::SignallingNan))
    causes = FP_INVALID;
  else if (!unordered && (ka == Kind::Denormal || kb == Kind::Denormal))
    causes = FP_UNIMPLEMENTED;
  const bool result = (unordered && (cond & 1)) || (!unordered && a == b && (cond & 2)) ||
                      (!unordered && a < b && (cond & 4));
  // A compare that traps leaves the condition bit from the one before.
  if (FpFinish(causes))
    fcsr = result ? fcsr | FCSR_C : fcsr & ~FCSR_C;
}

void Mips3::FpConvert(uint32_t w, int from)
{
  // from: 16 single, 17 double, 20 word, 21 long. The operation picks the destination.
  const int funct = int(w & 63);
  const uint64_t src = from == 16 || from == 20 ? FprS(Fs(w)) : FprD(Fs(w));
  // Functions 8 to 11 convert to long and 12 to 15 to word, their low two bits naming the
  // rounding; 36 and 37 round by the FCSR's mode.
  const bool to_int = funct < 16 || funct == 36 || funct == 37;
  const bool to_long = funct == 37 || (funct >= 8 && funct <= 11);
  uint32_t causes = 0;
  uint64_t out = 0;
  if (to_int)
  {
    if (from == 20 || from == 21)
    {
      Exception(MIPS_EXC_RI, 0x180, false);
      return;
    }
    const Kind k = from == 16 ? KindS(uint32_t(src)) : KindD(src);
    const double v = from == 16 ? double(FloatOf(uint32_t(src))) : DoubleOf(src);
    double r;
    switch (funct < 16 ? funct & 3 : 4)
    {
    case 0:
      r = std::nearbyint(v); // the host rounds to nearest even here
      break;
    case 1:
      r = std::trunc(v);
      break;
    case 2:
      r = std::ceil(v);
      break;
    case 3:
      r = std::floor(v);
      break;
    default:
    {
      Rounding rounding(fcsr);
      r = std::nearbyint(v);
      break;
    }
    }
    const double limit = to_long ? 9223372036854775808.0 : 2147483648.0;
    // The limits are tested on the rounded value: 2147483647.6 rounded to nearest becomes
    // 2147483648 and is refused for a word, while -2147483648 passes. A NaN compares false with
    // both limits, so it has to be caught by its kind.
    if (k == Kind::Denormal || IsNan(k) || k == Kind::Infinite || r >= limit || r < -limit)
    {
      causes = FP_UNIMPLEMENTED;
    }
    else
    {
      // The range test has to come first, because converting a double that does not fit the
      // integer type is undefined in C++.
      out = to_long ? uint64_t(int64_t(r)) : uint64_t(uint32_t(int32_t(r)));
      // Inexact is worked out from the values rather than the host's flags: 2.5 rounded to 2 sets
      // it, 2.0 does not.
      causes = r != v ? FP_INEXACT : 0;
    }
  }
  else if (funct == 32 || funct == 33) // cvt.s, cvt.d
  {
    const bool to_single = funct == 32;
    if ((to_single && from == 16) || (!to_single && from == 17))
    {
      Exception(MIPS_EXC_RI, 0x180, false);
      return;
    }
    if (from == 20 || from == 21)
    {
      const int64_t i = from == 20 ? int64_t(int32_t(uint32_t(src))) : int64_t(src);
      Rounding rounding(fcsr);
      // Rounding matters for integers wider than the mantissa: 16777217 to single gives 16777216
      // under nearest, with inexact raised. A word always fits a double exactly.
      volatile int64_t vi = i;
      if (to_single)
      {
        const float f = float(vi);
        out = Bits(f);
      }
      else
      {
        const double d = double(vi);
        out = Bits(d);
      }
      causes = Rounding::Causes();
    }
    else if (from == 16) // single to double: exact
    {
      const Kind k = KindS(uint32_t(src));
      if (IsNan(k))
      {
        out = DEFAULT_NAN_D;
        causes = k == Kind::SignallingNan ? FP_INVALID : 0;
      }
      else if (k == Kind::Denormal)
      {
        causes = FP_UNIMPLEMENTED;
      }
      else
      {
        out = Bits(double(FloatOf(uint32_t(src))));
      }
    }
    else // double to single: rounds, may overflow or underflow
    {
      const Kind k = KindD(src);
      if (IsNan(k))
      {
        out = DEFAULT_NAN_S;
        causes = k == Kind::SignallingNan ? FP_INVALID : 0;
      }
      else if (k == Kind::Denormal)
      {
        causes = FP_UNIMPLEMENTED;
      }
      else
      {
        float f;
        {
          Rounding rounding(fcsr);
          volatile double vd = DoubleOf(src);
          f = float(vd);
          causes = Rounding::Causes();
        }
        out = Bits(f);
        // Tiny results follow the same order as at the end of Arith: trap if enabled, flush to a
        // signed zero if allowed, otherwise unimplemented.
        if (KindS(uint32_t(out)) == Kind::Denormal || (f == 0 && (causes & FP_INEXACT)))
        {
          const uint32_t enables = (fcsr >> 7) & 0x1F;
          if (enables & FP_UNDERFLOW)
            causes = FP_UNDERFLOW | FP_INEXACT;
          else if ((fcsr & FCSR_FS) && !(enables & FP_INEXACT))
          {
            out &= 0x80000000u;
            causes = FP_UNDERFLOW | FP_INEXACT;
          }
          else
            causes = FP_UNIMPLEMENTED;
        }
      }
    }
  }
  else
  {
    Exception(MIPS_EXC_RI, 0x180, false);
    return;
  }
  if (!FpFinish(causes))
    return;
  // The result decides the width written: 32 bits for a word or a single, 64 for a long or a
  // double.
  if (to_int ? !to_long : funct == 32)
    SetFprS(Fd(w), uint32_t(out));
  else
    SetFprD(Fd(w), out);
}

void Mips3::Cop1(uint32_t w)
{
  if (!FpUsable())
    return;
  const int rt = Rt(w), fs = Fs(w);
  switch (Fmt(w))
  {
  case 0: // MFC1
    gpr[rt] = Sx32(FprS(fs));
    return;
  case 1: // DMFC1
    gpr[rt] = FprD(fs);
    return;
  case 2: // CFC1
    gpr[rt] = fs == 31 ? Sx32(fcsr) : fs == 0 ? FIR : 0;
    return;
  case 4: // MTC1
    SetFprS(fs, uint32_t(gpr[rt]));
    return;
  case 5: // DMTC1
    SetFprD(fs, gpr[rt]);
    return;
  case 6: // CTC1: a cause written with its enable traps at once
    if (fs == 31)
    {
      // The mask keeps the rounding mode, flags, enables, causes, the condition bit and FS. The
      // value is stored before the trap test, so the handler reads what was written.
      fcsr = uint32_t(gpr[rt]) & 0x0183FFFF;
      const uint32_t causes = (fcsr >> 12) & 0x3F;
      if (causes & (((fcsr >> 7) & 0x1F) | FP_UNIMPLEMENTED))
        Exception(MIPS_EXC_FPE, 0x180, false);
    }
    return;
  case 8: // BC1F, BC1T, BC1FL, BC1TL
  {
    // Bit 0 of rt is the condition value that takes the branch and bit 1 selects the likely form,
    // so 3 is a likely branch on true.
    const bool c = (fcsr & FCSR_C) != 0;
    const bool want = (rt & 1) != 0;
    Branch(c == want, pc + 4 + uint32_t(Sx16(w & 0xFFFF) << 2), (rt & 2) != 0);
    return;
  }
  case 16:
  case 17:
  {
    const bool dbl = Fmt(w) == 17;
    const int funct = int(w & 63);
    if (funct <= 5 || funct == 7)
    {
      FpArith(w, dbl);
      return;
    }
    if (funct == 6) // mov: no exceptions
    {
      if (dbl)
        SetFprD(Fd(w), FprD(fs));
      else
        SetFprS(Fd(w), FprS(fs));
      return;
    }
    if (funct >= 48)
    {
      FpCompare(w, dbl);
      return;
    }
    FpConvert(w, Fmt(w));
    return;
  }
  case 20:
  case 21:
    FpConvert(w, Fmt(w));
    return;
  default:
    Exception(MIPS_EXC_RI, 0x180, false);
    return;
  }
}
} // namespace board::cpu
