// mc68000.cpp -- the 68000 build: state, paged memory path, entry points, its own handlers and
// its opcode table.
#include "voruzid/mc68000_paged/mc68000.h"

#include <cstdlib>

#include "voruzid/common/MachineAssert.h"
#include "voruzid/mc68000/m68k_ops.h"
#include "voruzid/mc68000_paged/mc68000_valid.h"

M68kState g_mc68000;

namespace mc68000
{
using m68k::Threaded;

Threaded g_threaded[0x10000];
Threaded* g_next = g_threaded;
uintptr_t g_stackFloor = 0;
AddressSpace g_space;

// The memory path over the one address space. Reads take the page pointer straight from the page
// table; only a word or long running past its page's last byte is put together byte by byte.
// Writes to RAM pages (the stock store handler) are stored in place, as the handler would have
// them stored; every other write goes through AddressSpace::WriteWord.
struct SpaceBus
{
  static constexpr M68kState& R = g_mc68000;
  static constexpr Threaded* Table = g_threaded;
  static constexpr Threaded*& NextTable = g_next;
  static constexpr uintptr_t& StackFloor = g_stackFloor;
  static constexpr bool PAGED = true;
  static constexpr bool ASR_IDLE = false;

  static void SplitSr() { Mc68000SplitSr(); }
  static void AssembleSr() { Mc68000AssembleSr(); }
  static void CheckInterrupts() { Mc68000CheckInterrupts(); }
  static void DebugPrint(const char*) {}
  static void UnassignedOpcode() { Mc68000NoHandler(); }
  static uint32_t JsrHook(uint32_t, uint32_t target) { return target; }
  static void EndSlice() {}

  template <int S> M68K_INLINE static uint32_t Read(uint32_t a)
  {
    const uint32_t offsetMask = g_space.OffsetMask();
    const uint32_t offset = a & offsetMask;
    const uint8_t* p =
        g_space.PageTable()[(a >> g_space.PageShift()) & g_space.IndexMask()] + offset;
    if constexpr (S == 1)
      return *p;
    else
    {
      if (offset + (S - 1) <= offsetMask) [[likely]]
        return S == 2 ? m68k::LoadBe16(p) : m68k::LoadBe32(p);
      return S == 2 ? g_space.ReadWord(a) : g_space.ReadLong(a);
    }
  }

  template <int S> M68K_INLINE static bool WriteStored(uint32_t a, uint32_t v)
  {
    a &= 0xFFFFFF;
    const uint32_t page = (a >> g_space.PageShift()) & g_space.IndexMask();
    const uint32_t offsetMask = g_space.OffsetMask();
    const uint32_t offset = a & offsetMask;
    if (g_space.WriteHandlers()[page] != &AddressSpace::StoreHandler ||
        offset + (S - 1) > offsetMask)
      return false;
    uint8_t* p = g_space.PageTable()[page] + offset;
    if constexpr (S == 1)
      *p = static_cast<uint8_t>(v);
    else if constexpr (S == 2)
      m68k::StoreBe16(p, static_cast<uint16_t>(v));
    else
      m68k::StoreBe32(p, v);
    return true;
  }

  template <int S> static void WriteThroughHandlers(uint32_t a, uint32_t v)
  {
    if constexpr (S == 1)
      Mc68000WriteByte(a, v);
    else if constexpr (S == 2)
      Mc68000WriteWord(a, v);
    else
      Mc68000WriteLong(a, v);
  }

  // The page of pc as a block for the threaded fetch: words below limit are read in place.
  M68K_INLINE static const uint8_t* FetchBlock(uint32_t pc, uint32_t& start, uint32_t& limit)
  {
    const uint32_t offsetMask = g_space.OffsetMask();
    const uint32_t offset = pc & offsetMask;
    start = pc - offset;
    // The page at the top of the 32-bit space is always looked up: a fetch there may carry pc
    // back to 0, below the block, where "pc < limit" would still hold.
    if (offset + 3 > offsetMask || start + offsetMask == 0xFFFFFFFFu)
      return nullptr;
    limit = start + offsetMask - 2;
    return g_space.PageTable()[(pc >> g_space.PageShift()) & g_space.IndexMask()];
  }
};

// The handlers of this build whose behaviour differs from the 68010 build's.
struct Core : m68k::Ops<SpaceBus>
{
  using Base = m68k::Ops<SpaceBus>;
  using Base::R;
  using Ctx = Base::Ctx;

  // ---- status register ----------------------------------------------------------------------

  // The whole SR written: flags reloaded, stacks exchanged, a lowered mask admits a pending level.
  static void WriteSr(Ctx& c, uint32_t value)
  {
    Mc68000AssembleSr();
    const uint16_t before = R.sr;
    R.sr = static_cast<uint16_t>(value);
    Mc68000SplitSr();
    Sync(c);
    Mc68000SwapStacks(before);
    Mc68000CheckInterrupts();
    Reload(c);
  }

  template <int EK> static void MoveToSr(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    Ctx c{o, p, k, b, l};
    const uint32_t v = ReadEA<2, EK>(c, Ry(c));
    c.cyc -= 8;
    WriteSr(c, v);
    return NextAfterJump(c);
  }

  template <int EK>
  static void MoveToCcr(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    Ctx c{o, p, k, b, l};
    const uint32_t v = ReadEA<2, EK>(c, Ry(c));
    Mc68000AssembleSr();
    R.sr = static_cast<uint16_t>((R.sr & 0xFF00u) | (v & 0xFF));
    Mc68000SplitSr();
    c.cyc -= 8;
    return Next(c);
  }

  // ORI, ANDI, EORI to SR (WHOLE) and to CCR.
  template <int OP, bool WHOLE>
  static void ImmSr(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    Ctx c{o, p, k, b, l};
    uint32_t imm = Fetch16(c);
    c.cyc -= 8;
    Mc68000AssembleSr();
    if constexpr (!WHOLE)
    {
      imm &= 0xFF;
      if constexpr (OP == m68k::OP_AND)
        imm |= 0xFF00;
    }
    uint32_t v = R.sr;
    if constexpr (OP == m68k::OP_OR)
      v |= imm;
    else if constexpr (OP == m68k::OP_AND)
      v &= imm;
    else
      v ^= imm;
    if constexpr (WHOLE)
    {
      WriteSr(c, v);
      return NextAfterJump(c);
    }
    R.sr = static_cast<uint16_t>(v);
    Mc68000SplitSr();
    return Next(c);
  }

  // RTE: SR then PC from the stack (20 cycles in all), then the rules of an SR write.
  static void Rte(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    Ctx c{o, p, k, b, l};
    const uint32_t sr = ReadRaw<2>(c, R.a[7]);
    R.a[7] += 2;
    c.pc = ReadRaw<4>(c, R.a[7]);
    R.a[7] += 4;
    c.cyc -= 12;
    WriteSr(c, sr);
    c.cyc -= 4;
    return NextAfterJump(c);
  }

  // STOP loads SR from its immediate word and goes straight on.
  static void Stop(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    Ctx c{o, p, k, b, l};
    R.sr = static_cast<uint16_t>(Fetch16(c));
    Mc68000SplitSr();
    return Next(c);
  }

  // TRAP #n: PC and SR on the supervisor stack, S set, PC from vector 32 + n.
  static void Trap(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    Ctx c{o, p, k, b, l};
    c.cyc -= 44;
    Mc68000AssembleSr();
    const uint16_t sr = R.sr;
    if (!(sr & 0x2000))
    {
      R.usp = R.a[7];
      R.a[7] = R.ssp;
    }
    const uint32_t vector = 0x80 + 4 * (c.op & 15);
    Push32(c, c.pc);
    R.a[7] -= 2;
    Write<2>(c, R.a[7], sr);
    R.sr = static_cast<uint16_t>(R.sr | 0x2000);
    c.pc = ReadRaw<4>(c, vector);
    c.cyc -= 8;
    return NextAfterJump(c);
  }

  // TAS, MOVES, TRAPV, RTR: nothing beyond the opcode fetch, no extension word taken.
  static void NoEffect(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    Ctx c{o, p, k, b, l};
    return Next(c);
  }

  // ---- the idle loop and the value patch ------------------------------------------------------

  static constexpr uint32_t IDLE_LOOP_NEXT = 0x453C; // pc after the BEQ.S -4 at 0x453A
  static constexpr uint32_t PATCHED_MOVE_NEXT = 0x1740;

  // BEQ.S -4: at 0x453A the polling loop gives up the rest of the slice, taken or not; anywhere
  // else it is the ordinary branch.
  static void IdleBeq(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    Ctx c{o, p, k, b, l};
    if (c.pc == IDLE_LOOP_NEXT)
    {
      c.cyc = -1;
      if (Flag(R.flagZ))
      {
        c.cyc = -7;
        c.pc = IDLE_LOOP_NEXT - 4;
      }
      Sync(c);
      return;
    }
    return Base::template Bcc8<7>(o, p, k, b, l);
  }

  // MOVE.B <ea>,D0; the move ending at 0x1740 always moves 0xE0.
  template <int EK>
  static void MoveByteD0(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    Ctx c{o, p, k, b, l};
    uint32_t v = ReadEA<1, EK>(c, Ry(c));
    if (c.pc == PATCHED_MOVE_NEXT) [[unlikely]]
      v = 0xE0;
    SetD<1>(0, v);
    SetLogic<1>(v);
    return Next(c);
  }

  // ---- arithmetic -------------------------------------------------------------------------------

  // Division by zero changes nothing; an overflowing quotient sets V and changes nothing else.
  template <int EK> static void Divu(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    Ctx c{o, p, k, b, l};
    const uint32_t divisor = ReadEA<2, EK>(c, Ry(c));
    const uint32_t reg = Rx(c);
    c.cyc -= 104;
    if (divisor == 0)
      return Next(c);
    const uint32_t dividend = R.d[reg];
    const uint32_t q = dividend / divisor, rem = dividend % divisor;
    if (q > 0xFFFF)
      SetFlag(R.flagV, 1);
    else
    {
      R.d[reg] = (rem << 16) | q;
      SetFlag(R.flagZ, q == 0);
      SetFlag(R.flagN, (q >> 15) & 1);
      SetFlags<&M68kState::flagV, &M68kState::flagC>(0);
    }
    return Next(c);
  }

  template <int EK> static void Divs(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    Ctx c{o, p, k, b, l};
    const int64_t divisor = static_cast<int16_t>(ReadEA<2, EK>(c, Ry(c)));
    const uint32_t reg = Rx(c);
    c.cyc -= 118;
    if (divisor == 0)
      return Next(c);
    const int64_t dividend = static_cast<int32_t>(R.d[reg]);
    const int64_t q = dividend / divisor, rem = dividend % divisor;
    if (q < -32768 || q > 32767)
      SetFlag(R.flagV, 1);
    else
    {
      const uint32_t uq = static_cast<uint32_t>(q) & 0xFFFF;
      R.d[reg] = (static_cast<uint32_t>(rem) << 16) | uq;
      SetFlag(R.flagZ, uq == 0);
      SetFlag(R.flagN, uq >> 15);
      SetFlags<&M68kState::flagV, &M68kState::flagC>(0);
    }
    return Next(c);
  }

  // ASL, ASR, LSL, LSR on a data register: counts 0-63 (an immediate count 1-8 as COUNT), C and X
  // the last bit shifted out (0 for a count of 0), V always 0.
  template <bool LEFT, bool ARITH, int S, int COUNT>
  static void Shift(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    Ctx c{o, p, k, b, l};
    constexpr uint32_t w = m68k::BITS<S>;
    const uint32_t n = COUNT ? COUNT : R.d[Rx(c)] & 63;
    const uint32_t reg = Ry(c);
    const uint64_t v = R.d[reg] & m68k::MASK<S>;
    uint64_t r;
    uint32_t out = 0;
    if (n == 0)
      r = v;
    else if constexpr (LEFT)
    {
      r = n <= w ? v << n : 0;
      out = n <= w ? static_cast<uint32_t>(v >> (w - n)) & 1 : 0;
    }
    else if constexpr (ARITH)
    {
      const int64_t sv = static_cast<int64_t>(v << (64 - w)) >> (64 - w);
      const uint32_t m = n < w ? n : w;
      r = static_cast<uint64_t>(sv >> m);
      out = static_cast<uint32_t>(sv >> (m - 1)) & 1;
    }
    else
    {
      r = n <= w ? v >> n : 0;
      out = n <= w ? static_cast<uint32_t>(v >> (n - 1)) & 1 : 0;
    }
    const uint32_t result = static_cast<uint32_t>(r) & m68k::MASK<S>;
    SetD<S>(reg, result);
    SetFlags<&M68kState::flagC, &M68kState::flagX>(out);
    SetNZ<S>(result);
    SetFlag(R.flagV, 0);
    c.cyc -= static_cast<int32_t>((S == 4 ? 4 : 2) + 2 * n);
    return Next(c);
  }

  // ASL of a memory word: V when the sign changes, as the processor sets it.
  template <int EK> static void AslMem(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    Ctx c{o, p, k, b, l};
    const uint32_t a = ComputeEA<2, EK>(c, Ry(c));
    const uint32_t v = ReadMem<2>(c, a);
    const uint32_t r = (v << 1) & 0xFFFF;
    Write<2>(c, a, r);
    SetFlags<&M68kState::flagC, &M68kState::flagX>(v >> 15);
    SetNZ<2>(r);
    SetFlag(R.flagV, ((v ^ r) >> 15) & 1);
    return Next(c);
  }

  // ---- the table ------------------------------------------------------------------------------

#define MC68000_EA_TABLE(fn)                                                                       \
  ([]<std::size_t... I>(std::index_sequence<I...>) {                                               \
    return m68k::EaTable{{&fn<static_cast<int>(I)>...}};                                           \
  }(std::make_index_sequence<m68k::EA_KINDS>{}))

  template <bool LEFT, bool ARITH, int S, int... I>
  static void SetShiftCounts(uint32_t pattern, std::integer_sequence<int, I...>)
  {
    ((Set(&Shift<LEFT, ARITH, S, I + 1>, pattern | (static_cast<uint32_t>((I + 1) & 7) << 9),
          0xFFF8)),
     ...);
  }
  template <bool LEFT, bool ARITH> static void SetShift()
  {
    const uint32_t base = 0xE000 | (LEFT ? 0x100 : 0) | (ARITH ? 0 : 0x08);
    Set(&Shift<LEFT, ARITH, 1, 0>, base | 0x20, 0xF1F8);
    Set(&Shift<LEFT, ARITH, 2, 0>, base | 0x60, 0xF1F8);
    Set(&Shift<LEFT, ARITH, 4, 0>, base | 0xA0, 0xF1F8);
    SetShiftCounts<LEFT, ARITH, 1>(base, std::make_integer_sequence<int, 8>{});
    SetShiftCounts<LEFT, ARITH, 2>(base | 0x40, std::make_integer_sequence<int, 8>{});
    SetShiftCounts<LEFT, ARITH, 4>(base | 0x80, std::make_integer_sequence<int, 8>{});
  }

  static void Build68000(Threaded* table)
  {
    Base::Build(table);
    // The family of this build over the 68010's handlers.
    SetEa(MC68000_EA_TABLE(Divu), 0x80C0, 0xF1C0);
    SetEa(MC68000_EA_TABLE(Divs), 0x81C0, 0xF1C0);
    SetShift<false, true>();
    SetShift<true, true>();
    SetShift<false, false>();
    SetShift<true, false>();
    SetEa(MC68000_EA_TABLE(AslMem), 0xE1C0, 0xFFC0);
    SetEa(MC68000_EA_TABLE(MoveToSr), 0x46C0, 0xFFC0);
    SetEa(MC68000_EA_TABLE(MoveToCcr), 0x44C0, 0xFFC0);
    Set(&ImmSr<m68k::OP_OR, false>, 0x003C, 0xFFFF);
    Set(&ImmSr<m68k::OP_OR, true>, 0x007C, 0xFFFF);
    Set(&ImmSr<m68k::OP_AND, false>, 0x023C, 0xFFFF);
    Set(&ImmSr<m68k::OP_AND, true>, 0x027C, 0xFFFF);
    Set(&ImmSr<m68k::OP_EOR, false>, 0x0A3C, 0xFFFF);
    Set(&ImmSr<m68k::OP_EOR, true>, 0x0A7C, 0xFFFF);
    Set(&Rte, 0x4E73, 0xFFFF);
    Set(&Stop, 0x4E72, 0xFFFF);
    Set(&Trap, 0x4E40, 0xFFF0);
    SetEa(MC68000_EA_TABLE(MoveByteD0), 0x1000, 0xFFC0);
    Set(&IdleBeq, 0x67FC, 0xFFFF);

    // Without a handler: what this build does not carry, and every word the 68000 does not decode.
    Set(&Unassigned, 0x4000, 0xFF00, 0xC0, 0xC0); // NEGX (0x40C0 is MOVE from SR)
    Set(&Unassigned, 0x8100, 0xF1F0);             // SBCD
    Set(&Unassigned, 0x9100, 0xF130, 0xC0, 0xC0); // SUBX (size 3 is SUBA.L)
    Set(&Unassigned, 0xC108, 0xF1F8);             // ABCD -(Ay),-(Ax)
    Set(&Unassigned, 0xD108, 0xF138, 0xC0, 0xC0); // ADDX -(Ay),-(Ax) (size 3 is ADDA.L)
    for (uint32_t op = 0; op < 0x10000; op++)
      if (!Mc68000IsInstruction(op))
        s_table[op] = &Unassigned;

    // Decided by hand whatever the decoder says.
    Set(&NoEffect, 0x4AC0, 0xFFC0);   // TAS
    Set(&Unassigned, 0x4AFC, 0xFFFF); // ILLEGAL
    Set(&NoEffect, 0x0E00, 0xFF00);   // MOVES
    Set(&NoEffect, 0x4E76, 0xFFFF);   // TRAPV
    Set(&NoEffect, 0x4E77, 0xFFFF);   // RTR
    Set(&Base::Rtd, 0x4E74, 0xFFFF);
  }
#undef MC68000_EA_TABLE
};

namespace
{
constexpr uintptr_t CHAIN_STACK = 256 * 1024;
Threaded s_stopTable[0x10000];

// Every entry of the plain handlers table: runs just the current instruction.
void StepCurrent()
{
  if (!s_stopTable[0])
    for (Threaded& entry : s_stopTable)
      entry = &Core::StopBeforeNext;
  Threaded* const next = g_next;
  g_next = s_stopTable;
  g_threaded[g_mc68000.opcode & 0xFFFF](g_mc68000.opcode, g_mc68000.pc, g_mc68000.cycles, 0, 0);
  g_next = next;
}

// The run loop's entry for an opcode whose handler was installed from outside.
void CallInstalled(uint32_t opcode, uint32_t pc, int32_t cycles, uintptr_t, uint32_t)
{
  g_mc68000.opcode = opcode;
  g_mc68000.pc = pc;
  g_mc68000.cycles = cycles;
  g_mc68000.handlers[opcode]();
}

// The table exists before anything runs.
[[maybe_unused]] const bool s_built = (Mc68000BuildOpcodeTable(), true);
} // namespace
} // namespace mc68000

using mc68000::Core;
using mc68000::g_space;

AddressSpace& Mc68000Space()
{
  return g_space;
}

// ---- table ------------------------------------------------------------------------------------

void Mc68000BuildOpcodeTable()
{
  if (!g_mc68000.handlers)
    g_mc68000.handlers = static_cast<OpcodeHandler*>(std::malloc(0x10000 * sizeof(OpcodeHandler)));
  Core::Build68000(mc68000::g_threaded);
  for (uint32_t op = 0; op < 0x10000; op++)
    g_mc68000.handlers[op] =
        mc68000::g_threaded[op] == &Core::Unassigned ? &Mc68000NoHandler : &mc68000::StepCurrent;
}

void Mc68000SetOpcodeHandler(uint32_t opcode, OpcodeHandler handler)
{
  opcode &= 0xFFFF;
  g_mc68000.handlers[opcode] = handler;
  if (handler == &Mc68000NoHandler)
    mc68000::g_threaded[opcode] = &Core::Unassigned;
  else if (handler != &mc68000::StepCurrent)
    mc68000::g_threaded[opcode] = &mc68000::CallInstalled;
}

void Mc68000SetOpcodeHandlersSized(OpcodeHandler handler, uint32_t pattern, uint32_t mask)
{
  for (uint32_t op = 0; op < 0x10000; op++)
    if ((op & mask) == pattern && (op & 0xC0) != 0xC0)
      Mc68000SetOpcodeHandler(op, handler);
}

bool Mc68000HasHandler(uint32_t opcode)
{
  return mc68000::g_threaded[opcode & 0xFFFF] != &Core::Unassigned;
}

// A stray opcode (data run as code, a jump gone wrong) is reported once and skipped over, so the
// program neither stops nor hangs on it.
void Mc68000NoHandler()
{
  MACHINE_NOTICE("Mc68000 opcode without a handler, run as a no-op.",
                 "handler != Mc68000NoHandler");
}

// ---- running ----------------------------------------------------------------------------------

void Mc68000Execute()
{
  M68kState& s = g_mc68000;
  const uintptr_t floor = mc68000::g_stackFloor;
  mc68000::g_stackFloor = m68k::StackPointer() - mc68000::CHAIN_STACK;
  do
  {
    const uint32_t word = mc68000::SpaceBus::Read<2>(s.pc);
    s.opcode = word;
    mc68000::g_threaded[word](word, s.pc + 2, s.cycles - 4, 0, 0);
  } while (s.cycles >= 0);
  mc68000::g_stackFloor = floor;
}

void Mc68000Run(int32_t budget)
{
  g_mc68000.cycles = budget;
  Mc68000Execute();
}

void Mc68000Reset()
{
  M68kState& s = g_mc68000;
  for (uint32_t& r : s.regs)
    r = 0;
  for (uint32_t& p : s.pendingIrq)
    p = 0;
  const uint32_t stack = Mc68000ReadLong(0);
  s.pc = Mc68000ReadLong(4);
  s.a[7] = s.ssp = s.usp = stack;
  s.sr = 0xFFFF;
  s.flagC = s.flagZ = s.flagN = s.flagV = s.flagX = 1;
}

void Mc68000AssembleSr()
{
  M68kState& s = g_mc68000;
  s.sr = static_cast<uint16_t>((s.sr & 0xFFE0) | (s.flagC & 1) | ((s.flagV & 1) << 1) |
                               ((s.flagZ & 1) << 2) | ((s.flagN & 1) << 3) | ((s.flagX & 1) << 4));
}

void Mc68000SplitSr()
{
  M68kState& s = g_mc68000;
  s.flagC = s.sr & 1;
  s.flagV = (s.sr >> 1) & 1;
  s.flagZ = (s.sr >> 2) & 1;
  s.flagN = (s.sr >> 3) & 1;
  s.flagX = (s.sr >> 4) & 1;
}

namespace
{
// Set while an interrupt entry writes its frame: a request that a device raises from those writes
// waits until the entry is done, so a stack on a device page cannot nest entries without end.
bool s_stacking = false;
} // namespace

void Mc68000Interrupt(uint32_t level)
{
  level &= 7;
  if (level > ((g_mc68000.sr >> 8) & 7u) && !s_stacking)
    Mc68000TakeInterrupt(level, level);
  else
    g_mc68000.pendingIrq[level] = 1;
}

void Mc68000TakeInterrupt(uint32_t level, uint32_t vectorLevel)
{
  M68kState& s = g_mc68000;
  level &= 7;
  vectorLevel &= 7;
  s.cycles -= 44;
  if (!(s.sr & 0x2000))
  {
    s.usp = s.a[7];
    s.a[7] = s.ssp;
  }
  s.pendingIrq[level] = 0;
  const bool nested = s_stacking;
  s_stacking = true;
  s.a[7] -= 4;
  Mc68000WriteLong(s.a[7], s.pc);
  Mc68000AssembleSr();
  s.a[7] -= 2;
  Mc68000WriteWord(s.a[7], s.sr);
  s_stacking = nested;
  s.sr = static_cast<uint16_t>((s.sr & ~0x0700u) | 0x2000 | (level << 8));
  s.pc = Mc68000ReadLong(0x60 + 4 * vectorLevel);
  s.cycles -= 8;
  s.ssp = s.a[7];
  // A level raised by the frame's writes above the new mask is taken now, as one raised by any
  // other write would have been (each such entry raises the mask, so this ends).
  if (!nested)
    Mc68000CheckInterrupts();
}

void Mc68000CheckInterrupts()
{
  M68kState& s = g_mc68000;
  const uint32_t mask = (s.sr >> 8) & 7;
  for (uint32_t level = 7; level > mask; level--)
    if (s.pendingIrq[level])
    {
      Mc68000TakeInterrupt(level, level);
      return;
    }
}

void Mc68000SwapStacks(uint16_t srBefore)
{
  M68kState& s = g_mc68000;
  const bool was = srBefore & 0x2000, now = s.sr & 0x2000;
  if (was && !now)
  {
    s.ssp = s.a[7];
    s.a[7] = s.usp;
  }
  else if (!was && now)
  {
    s.usp = s.a[7];
    s.a[7] = s.ssp;
  }
  else if (now)
    s.ssp = s.a[7];
  else
    s.usp = s.a[7];
}

// ---- memory -----------------------------------------------------------------------------------

void Mc68000WriteWord(uint32_t address, uint32_t value)
{
  g_space.WriteWord(address & 0xFFFFFF, value & 0xFFFF);
}

void Mc68000WriteLong(uint32_t address, uint32_t value)
{
  Mc68000WriteWord(address, value >> 16);
  Mc68000WriteWord(address + 2, value & 0xFFFF);
}

void Mc68000WriteByte(uint32_t address, uint32_t value)
{
  address &= 0xFFFFFF;
  value &= 0xFF;
  if (address & 1)
    g_space.WriteWord(address - 1,
                      static_cast<uint32_t>(g_space.ReadByte(address - 1)) << 8 | value);
  else
    g_space.WriteWord(address, value << 8 | g_space.ReadByte(address + 1));
}

uint32_t Mc68000ReadByte(uint32_t address)
{
  return g_space.ReadByte(address);
}
uint32_t Mc68000ReadWord(uint32_t address)
{
  return g_space.ReadWord(address);
}
uint32_t Mc68000ReadLong(uint32_t address)
{
  return g_space.ReadLong(address);
}

uint32_t Mc68000ReadEA8(uint32_t mode, uint32_t reg)
{
  return Core::PublicReadEA<1>(mode, reg);
}
uint32_t Mc68000ReadEA16(uint32_t mode, uint32_t reg)
{
  return Core::PublicReadEA<2>(mode, reg);
}
uint32_t Mc68000ReadEA32(uint32_t mode, uint32_t reg)
{
  return Core::PublicReadEA<4>(mode, reg);
}
uint32_t Mc68000ComputeEA8(uint32_t mode, uint32_t reg)
{
  return Core::PublicComputeEA<1>(mode, reg);
}
uint32_t Mc68000ComputeEA16(uint32_t mode, uint32_t reg)
{
  return Core::PublicComputeEA<2>(mode, reg);
}
uint32_t Mc68000ComputeEA32(uint32_t mode, uint32_t reg)
{
  return Core::PublicComputeEA<4>(mode, reg);
}
