// m68k_ops.h -- the 68010's operand decoding, instruction handlers and opcode-table build.
//
// Everything is a template on the build B (see PageBus in m68k_bus.h): its state, its dispatch
// tables and its memory path, so a machine with another address space builds the same handlers
// over its own reads and writes. Handlers are
// specialised on operand size and addressing-mode kind; register numbers are read at run time,
// except in the most frequent register forms, which have a handler per register.
#pragma once

#include <array>
#include <cstdint>
#include <utility>

#include "voruzid/mc68000/m68k.h"
#include "voruzid/mc68000/m68k_bus.h"

// Forced inlining lets a handler's Ctx stay a local whose fields can live in registers. A helper
// left out of line that takes a Ctx& may need the Ctx in memory, and then the handler needs a
// frame to hold it and its closing call is harder to turn into a jump.
#define M68K_INLINE [[gnu::always_inline]] inline

namespace m68k
{
// Handlers end in calls that an optimising build turns into jumps. A build that may not (no
// optimisation, or sanitizers that keep frames alive) also watches the stack and unwinds to the
// run loop before the chain grows deep.
#if defined(__OPTIMIZE__) && !defined(__SANITIZE_ADDRESS__)
constexpr bool GUARD_CHAIN = false;
#else
constexpr bool GUARD_CHAIN = true;
#endif

// Reads the x86-64 stack register; volatile keeps the compiler from reusing a value read earlier.
// The callers test GUARD_CHAIN first, so a build without the guard never executes this.
M68K_INLINE uintptr_t StackPointer()
{
  uintptr_t sp;
  asm volatile("mov %%rsp, %0" : "=r"(sp));
  return sp;
}

// Addressing-mode kinds: 0-6 are modes 0-6 (register from the opcode), 7-14 are mode 7 with
// register 0-7 (abs.W, abs.L, d16(PC), d8(PC,Xi), immediate, and three invalid ones).
enum EaKind : int
{
  EA_DN = 0,
  EA_AN = 1,
  EA_IND = 2,
  EA_POSTINC = 3,
  EA_PREDEC = 4,
  EA_DISP = 5,
  EA_INDEX = 6,
  EA_ABSW = 7,
  EA_ABSL = 8,
  EA_PCDISP = 9,
  EA_PCINDEX = 10,
  EA_IMM = 11,
  // Counts kinds 12-14 as well, which have no name: they are mode 7 with registers 5-7. With 15
  // entries a table can be indexed by whatever EaKindOf gives for the six mode and register bits
  // of an opcode.
  EA_KINDS = 15
};

// Folds mode and register into one index. Mode 2 with register 5 gives 2, since the register
// number does not matter to the kind, while mode 7 with register 4 gives 7 + 4 = 11, EA_IMM. The
// register is masked here but the mode is not, so callers pass mode bits already cut to 0-7.
constexpr int EaKindOf(uint32_t mode, uint32_t reg)
{
  return mode < 7 ? static_cast<int>(mode) : 7 + static_cast<int>(reg & 7);
}

// Used as template arguments, so the choice is made at compile time. OP_CMP is a subtraction whose
// result is thrown away and which leaves X alone; that is why the handlers test for it apart from
// OP_SUB.
enum AluOp : int
{
  OP_ADD,
  OP_SUB,
  OP_AND,
  OP_OR,
  OP_EOR,
  OP_CMP
};

enum BitOp : int
{
  BIT_TST,
  BIT_CHG,
  BIT_CLR,
  BIT_SET
};

// Shift families in the order of their memory-form opcodes (0xE0C0 + 0x200 * type).
enum ShiftType : int
{
  SH_AS,
  SH_LS,
  SH_ROX,
  SH_RO
};

using EaTable = std::array<Threaded, EA_KINDS>;

// S is the operand size in bytes throughout: 1, 2 or 4.
template <int S> constexpr uint32_t MASK = S == 1 ? 0xFFu : S == 2 ? 0xFFFFu : 0xFFFFFFFFu;
template <int S> constexpr int BITS = S * 8;

// Looks at the low byte only, so a whole opcode or extension word can be passed: 0x1080 gives
// 0xFFFFFF80 and 0x107F gives 0x7F. The result is unsigned so that adding it to an address wraps
// without signed overflow.
inline uint32_t Sext8(uint32_t v)
{
  return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(v)));
}
inline uint32_t Sext16(uint32_t v)
{
  return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(v)));
}

// Each handler takes the five arguments of Threaded, packs them into a Ctx, does its work on it
// and on R, and returns through Next or NextAfterJump. Keeping exactly that signature is what
// allows the last call to reuse the caller's frame. The struct holds no data of its own except the
// table pointer used during the build.
template <class B> struct Ops
{
  // The processor state and the dispatch tables of the build.
  static constexpr M68kState& R = B::R;

  // ---- fetch, memory, flags -----------------------------------------------------------------

  // pc and the cycle counter travel in registers from handler to handler; they are written back
  // to the state before anything outside the handler may look at them, and read again after.
  struct Ctx
  {
    uint32_t op;
    // Points past the opcode on entry and moves on with each extension word fetched, so at the end
    // of a handler that does not jump it is the address of the next instruction.
    uint32_t pc;
    // Cycles left in the slice, with the 4 of the opcode fetch already taken. An instruction may
    // start with 0 left and carry the count below zero; the chain stops at the next check and the
    // overrun stays in the state.
    int32_t cyc;
    // Host address minus 68010 address, so base + pc is the host address of the word at pc. It may
    // wrap as an unsigned number; the sum still comes out right.
    uintptr_t base;
    // 0 means no block: the test pc < limit then fails for any pc, and fetches go through ReadRaw.
    uint32_t limit;
  };

  // Base and limit are not saved: Reload drops the block instead of restoring it. A field of the
  // Ctx changed after Sync and before Reload is lost.
  M68K_INLINE static void Sync(const Ctx& c)
  {
    R.pc = c.pc;
    R.cycles = c.cyc;
    R.opcode = c.op;
  }
  M68K_INLINE static void Reload(Ctx& c)
  {
    // The call may have moved pc or remapped memory. Everything is taken afresh from the state,
    // so that nothing has to be kept across the call and handlers need no frame of their own.
    c.op = R.opcode;
    c.pc = R.pc;
    c.cyc = R.cycles;
    // With limit 0 the next fetch has to look its address up again. Keeping the old block would go
    // on reading the old host memory after a page handler had remapped it.
    c.base = 0;
    c.limit = 0;
  }

  // Takes no cycles. It serves fetches, whose cost is charged elsewhere, and handlers such as Rts
  // and Unlk that charge a sum of their own; ordinary operand reads go through ReadMem.
  template <int S> M68K_INLINE static uint32_t ReadRaw(Ctx& c, uint32_t a)
  {
    if constexpr (B::PAGED)
      return B::template Read<S>(a); // page memory only: no handler, nothing to sync
    else
      return ReadFlat<S>(c, a);
  }
  // The block of the first byte decides how the whole access is served, whatever its size. Page
  // handlers are reached only when that block has no host memory, and only then does the Ctx make
  // the trip through the state.
  template <int S> M68K_INLINE static uint32_t ReadFlat(Ctx& c, uint32_t a)
  {
    if (const uint8_t* p = B::ReadPtr(a)) [[likely]]
    {
      if constexpr (S == 1)
        return *p;
      else if constexpr (S == 2)
        return LoadBe16(p);
      else
        return LoadBe32(p);
    }
    Sync(c);
    // The slow routines pick the page with a >> 20 and no mask, so the address must be cut to 24
    // bits first: 0xFF123456 becomes 0x123456 and selects page 1. Uncut, it would index far beyond
    // the 16 pages.
    a &= 0xFFFFFF;
    uint32_t v;
    if constexpr (S == 1)
      v = B::SlowRead8(a);
    else if constexpr (S == 2)
      v = B::SlowRead16(a);
    else
      v = B::SlowRead32(a);
    Reload(c);
    return v;
  }
  // 4 cycles for a byte or word and 8 for a long, taken before the access so that a page handler
  // finds them already paid in R.cycles.
  template <int S> M68K_INLINE static uint32_t ReadMem(Ctx& c, uint32_t a)
  {
    c.cyc -= S == 4 ? 8 : 4;
    return ReadRaw<S>(c, a);
  }
  // Unlike ReadMem this takes no cycles. After a write that went through handlers the pc and
  // counter come from the state, so a handler should work from c again afterwards and not from
  // copies made before.
  template <int S> M68K_INLINE static void Write(Ctx& c, uint32_t a, uint32_t v)
  {
    if constexpr (B::PAGED)
    {
      if (B::template WriteStored<S>(a, v)) [[likely]]
        return;
      // A page handler may take an interrupt or remap pages: it sees the state as it stands.
      Sync(c);
      B::template WriteThroughHandlers<S>(a, v);
      Reload(c);
    }
    else
      WriteFlat<S>(c, a, v);
  }
  // The mirror of ReadFlat over the write table. The two tables are separate, so a block can be
  // flat for reads while its writes still go through the page handlers.
  template <int S> M68K_INLINE static void WriteFlat(Ctx& c, uint32_t a, uint32_t v)
  {
    if (uint8_t* p = B::WritePtr(a)) [[likely]]
    {
      if constexpr (S == 1)
        *p = static_cast<uint8_t>(v);
      else if constexpr (S == 2)
        StoreBe16(p, static_cast<uint16_t>(v));
      else
        StoreBe32(p, v);
      return;
    }
    Sync(c);
    a &= 0xFFFFFF;
    if constexpr (S == 1)
      B::SlowWrite8(a, v);
    else if constexpr (S == 2)
      B::SlowWrite16(a, v);
    else
      B::SlowWrite32(a, v);
    Reload(c);
  }

  // The opcode word at p, zero-extended in one register (flat blocks are readable 3 bytes past
  // their end).
  M68K_INLINE static uint32_t LoadOpcode(const uint8_t* p) { return LoadBe32(p) >> 16; }
  // Valid only while c.pc is below c.limit. With the block at 0x18000 held at host address H, base
  // is H - 0x18000, and pc 0x18010 gives H + 0x10.
  M68K_INLINE static const uint8_t* InBlock(const Ctx& c)
  {
    return reinterpret_cast<const uint8_t*>(c.base + c.pc);
  }
  // pc moves on after the read, so a page handler serving the fetch sees the address of the word
  // itself, and the 2 is added to whatever pc comes back from Reload.
  M68K_INLINE static uint32_t FetchRaw16(Ctx& c)
  {
    const uint32_t w = c.pc < c.limit ? LoadBe16(InBlock(c)) : ReadRaw<2>(c, c.pc);
    c.pc += 2;
    return w;
  }
  // Only the first byte is checked against limit. A long that starts 2 bytes before it is read 2
  // bytes past it, within the 3 extra readable bytes that LoadOpcode relies on too.
  M68K_INLINE static uint32_t FetchRaw32(Ctx& c)
  {
    const uint32_t v = c.pc < c.limit ? LoadBe32(InBlock(c)) : ReadRaw<4>(c, c.pc);
    c.pc += 4;
    return v;
  }
  M68K_INLINE static uint32_t Fetch16(Ctx& c)
  {
    c.cyc -= 4;
    return FetchRaw16(c);
  }
  M68K_INLINE static uint32_t Fetch32(Ctx& c)
  {
    c.cyc -= 8;
    return FetchRaw32(c);
  }
  // A byte immediate takes up a full word of the program with its value in the low byte, so pc
  // moves by 2 and the high byte is masked off.
  template <int S> M68K_INLINE static uint32_t FetchImm(Ctx& c)
  {
    if constexpr (S == 4)
      return Fetch32(c);
    else
      return Fetch16(c) & MASK<S>;
  }

  // Ends every handler: runs the next instruction while the slice lasts.
  M68K_INLINE static void Next(Ctx& c)
  {
    // The state must be written back before returning, because the run loop knows pc and the
    // counter only from there. Zero cycles is not yet the end of the slice.
    if (c.cyc < 0 || (GUARD_CHAIN && StackPointer() < B::StackFloor)) [[unlikely]]
    {
      Sync(c);
      return;
    }
    // Testing the upper end is enough: between jumps pc only moves forward, and a handler that
    // sets it elsewhere ends in NextAfterJump. A new handler that moves pc back and ended here
    // could run below its block unnoticed.
    if (c.pc >= c.limit) [[unlikely]]
      return NextOutsideBlock(c.op, c.pc, c.cyc, c.base, c.limit);
    const uint32_t w = LoadOpcode(InBlock(c));
    // The opcode's 2 bytes and 4 cycles are accounted for here, as the handler expects. The plain
    // Table is right on this path since a stepped instruction has no block and so leaves through
    // the lookups, which use NextTable.
    return B::Table[w](w, c.pc + 2, c.cyc - 4, c.base, c.limit);
  }

  // Ends the handlers that move pc elsewhere: looks up the block of pc afresh.
  M68K_INLINE static void NextAfterJump(Ctx& c)
  {
    if (c.cyc < 0 || (GUARD_CHAIN && StackPointer() < B::StackFloor)) [[unlikely]]
    {
      Sync(c);
      return;
    }
    if constexpr (B::PAGED)
    {
      // The page of pc, without its last 3 bytes: a word fetched there may run into the next page.
      uint32_t start, limit;
      const uint8_t* host = B::FetchBlock(c.pc, start, limit);
      if (!host) [[unlikely]]
        return NextThroughPages(c.op, c.pc, c.cyc);
      c.base = reinterpret_cast<uintptr_t>(host) - start;
      c.limit = limit;
    }
    else
    {
      // For pc 0x1A714 the block starts at 0x18000 and the limit is 0x20000. The start is looked
      // up, not pc itself, so that subtracting it from the host address gives the base for the
      // whole block.
      const uint32_t block = c.pc & ~(FLAT_BLOCK_SIZE - 1);
      const uint8_t* host = B::ReadPtr(block);
      if (!host) [[unlikely]]
        return NextThroughPages(c.op, c.pc, c.cyc);
      c.base = reinterpret_cast<uintptr_t>(host) - block;
      c.limit = block + FLAT_BLOCK_SIZE; // 0 for the topmost block, which is always looked up
    }
    const uint32_t w = LoadOpcode(InBlock(c));
    // NextTable and not Table: while stepping, this is where the chain is caught, since each entry
    // there stops before the instruction just fetched.
    return B::NextTable[w](w, c.pc + 2, c.cyc - 4, c.base, c.limit);
  }

  // The opcode fetch when pc has left its block, kept out of line so that handlers which make no
  // calls of their own need no frame.
  [[gnu::noinline]] static void NextOutsideBlock(uint32_t o, uint32_t p, int32_t k, uintptr_t b,
                                                 uint32_t l)
  {
    // The arguments arrive by value, so the caller's Ctx never has its address taken and can stay
    // in registers.
    Ctx c{o, p, k, b, l};
    return NextAfterJump(c);
  }
  // Runs one instruction from memory without a block. The opcode passed in is that of the
  // instruction just finished, which is what R.opcode shows while the page handler serves the
  // fetch. The next handler gets limit 0, so its extension words are looked up one by one and it
  // ends in a fresh lookup.
  [[gnu::noinline]] static void NextThroughPages(uint32_t o, uint32_t p, int32_t k)
  {
    Ctx c{o, p, k, 0, 0};
    const uint32_t w = ReadRaw<2>(c, c.pc);
    return B::NextTable[w](w, c.pc + 2, c.cyc - 4, 0, 0);
  }

  // The entry of the stepping table: undoes the fetch of the next opcode and stops.
  static void StopBeforeNext(uint32_t, uint32_t p, int32_t k, uintptr_t, uint32_t)
  {
    R.pc = p - 2;
    R.cycles = k + 4;
  }

  // Bytes and words leave the rest of the register alone: storing byte 0xAB into 0x12345678 gives
  // 0x123456AB. Excess bits of v are cut here, so callers need not mask them.
  template <int S> static void SetD(uint32_t reg, uint32_t v)
  {
    if constexpr (S == 4)
      R.d[reg] = v;
    else
      R.d[reg] = (R.d[reg] & ~MASK<S>) | (v & MASK<S>);
  }

  // Flag words hold 0 or 1 and readers test bit 0, so the handlers store only their low byte.
  M68K_INLINE static void SetFlag(uint32_t& flag, bool v)
  {
    *reinterpret_cast<uint8_t*>(&flag) = v;
  }
  // Several flags set to one value.
  template <uint32_t M68kState::*... F> M68K_INLINE static void SetFlags(bool v)
  {
    (SetFlag(R.*F, v), ...);
  }
  // A flag's bit 0, read the way the handlers store it.
  M68K_INLINE static uint32_t Flag(const uint32_t& flag)
  {
    return *reinterpret_cast<const uint8_t*>(&flag) & 1;
  }

  // Tests the value at its own width on the host, so bits above the operand are ignored: 0x180 as
  // a byte gives N = 1, Z = 0. The flags come out as conditions of the asm statement and need no
  // further compare.
  template <int S> M68K_INLINE static void SetNZ(uint32_t r)
  {
    bool n, z;
    if constexpr (S == 1)
      asm("testb %b[r], %b[r]" : "=@ccs"(n), "=@ccz"(z) : [r] "q"(r));
    else if constexpr (S == 2)
      asm("testw %w[r], %w[r]" : "=@ccs"(n), "=@ccz"(z) : [r] "r"(r));
    else
      asm("testl %k[r], %k[r]" : "=@ccs"(n), "=@ccz"(z) : [r] "r"(r));
    SetFlag(R.flagN, n);
    SetFlag(R.flagZ, z);
  }
  // The flag rule of moves and logic: N and Z from the result, V and C cleared, X left as it was.
  template <int S> M68K_INLINE static void SetLogic(uint32_t r)
  {
    SetNZ<S>(r);
    SetFlag(R.flagV, false);
    SetFlag(R.flagC, false);
  }

  // Takes the condition from the low 4 bits and ignores the rest, so an opcode shifted right by 8
  // can be passed whole: 0x67xx gives 7, true when Z is set. Comparing N with V directly works
  // because Flag returns 0 or 1.
  static bool CondRt(uint32_t c)
  {
    const uint32_t C = Flag(R.flagC), Z = Flag(R.flagZ), N = Flag(R.flagN), V = Flag(R.flagV);
    switch (c & 15)
    {
    case 0:
      return true;
    case 1:
      return false;
    case 2:
      return !C && !Z;
    case 3:
      return C || Z;
    case 4:
      return !C;
    case 5:
      return C;
    case 6:
      return !Z;
    case 7:
      return Z;
    case 8:
      return !V;
    case 9:
      return V;
    case 10:
      return !N;
    case 11:
      return N;
    case 12:
      return N == V;
    case 13:
      return N != V;
    case 14:
      return !Z && N == V;
    default:
      return Z || N != V;
    }
  }
  // With C fixed at compile time the switch can fold to the one test, unlike in Scc, which passes
  // its opcode bits at run time.
  template <int C> static bool Cond() { return CondRt(C); }

  // ---- operands -----------------------------------------------------------------------------

  // (An)+ and -(An) step by the operand size; bytes move A7 by 2 to keep the stack even.
  template <int S> M68K_INLINE static uint32_t Step(uint32_t reg)
  {
    if constexpr (S == 1)
      return reg == 7 ? 2 : 1;
    else
      return S;
  }

  // The brief index extension word: bits 12-15 the register, bit 11 long, bits 0-7 displacement.
  M68K_INLINE static uint32_t Indexed(Ctx& c, uint32_t base)
  {
    const uint32_t ext = FetchRaw16(c);
    // The 4-bit number covers both files: 0-7 are D0-D7 and 8-15 are A0-A7. For the word 0x10FE
    // the index is D1 as a sign-extended word and the displacement -2; with 0x18FE it is the whole
    // of D1.
    uint32_t index = R.regs[ext >> 12];
    if (!(ext & 0x800))
      index = Sext16(index);
    return base + Sext8(ext) + index;
  }

  // The operand's address. Reads pay 6 for d8(An,Xi); address-only uses of it pay nothing.
  template <int S, int EK, bool READ> M68K_INLINE static uint32_t Address(Ctx& c, uint32_t reg)
  {
    if constexpr (EK == EA_IND)
      return R.a[reg];
    else if constexpr (EK == EA_POSTINC)
    {
      // The register is stepped before the access itself, so a page handler that serves the
      // operand sees the new value. Calling Address twice for one operand would step it twice.
      const uint32_t a = R.a[reg];
      R.a[reg] = a + Step<S>(reg);
      return a;
    }
    else if constexpr (EK == EA_PREDEC)
    {
      R.a[reg] -= Step<S>(reg);
      return R.a[reg];
    }
    else if constexpr (EK == EA_DISP)
    {
      c.cyc -= 4;
      const uint32_t disp = Sext16(FetchRaw16(c));
      return R.a[reg] + disp;
    }
    else if constexpr (EK == EA_INDEX)
    {
      if constexpr (READ)
        c.cyc -= 6;
      return Indexed(c, R.a[reg]);
    }
    else if constexpr (EK == EA_ABSW)
    {
      c.cyc -= 4;
      // The sign extension puts the upper half of the range at the top of memory: 0x8000 becomes
      // 0xFFFF8000, which is 0xFF8000 on the 24-bit bus.
      return Sext16(FetchRaw16(c));
    }
    else if constexpr (EK == EA_ABSL)
    {
      c.cyc -= 8;
      return FetchRaw32(c);
    }
    else if constexpr (EK == EA_PCDISP)
    {
      c.cyc -= 4;
      // The base is the address of the extension word, so it has to be taken before the fetch
      // moves pc. An opcode at 0x1000 with displacement 0x0010 in the word at 0x1002 refers to
      // 0x1012.
      const uint32_t base = c.pc;
      return base + Sext16(FetchRaw16(c));
    }
    else if constexpr (EK == EA_PCINDEX)
    {
      c.cyc -= 6;
      // c.pc is copied into the parameter before Indexed fetches, so the base here too is the
      // address of the extension word.
      return Indexed(c, c.pc);
    }
    else
      return 0;
  }

  // The cost adds up from two places: Address charges for the extension words and ReadMem for the
  // data. A long at d16(An) takes 4 + 8 = 12 beyond the opcode's 4, while register operands take
  // none. The invalid kinds read as 0.
  template <int S, int EK> M68K_INLINE static uint32_t ReadEA(Ctx& c, uint32_t reg)
  {
    if constexpr (EK == EA_DN)
      return R.d[reg] & MASK<S>;
    else if constexpr (EK == EA_AN)
      return R.a[reg] & MASK<S>;
    else if constexpr (EK == EA_IMM)
      return FetchImm<S>(c);
    else if constexpr (EK > EA_IMM)
      return 0;
    else
      return ReadMem<S>(c, Address<S, EK, true>(c, reg));
  }

  // Registers, the immediate and the invalid mode-7 forms give address 0 and fetch nothing.
  template <int S, int EK> M68K_INLINE static uint32_t ComputeEA(Ctx& c, uint32_t reg)
  {
    if constexpr (EK == EA_DN || EK == EA_AN || EK >= EA_IMM)
      return 0;
    else
      return Address<S, EK, false>(c, reg);
  }

  // For callers that learn the addressing mode at run time: the table turns the kind into the
  // matching ReadEA. The mode and register are masked here, so wider values are tolerated.
  template <int S> static uint32_t ReadEARt(Ctx& c, uint32_t mode, uint32_t reg)
  {
    using Fn = uint32_t (*)(Ctx&, uint32_t);
    static constexpr Fn table[EA_KINDS] = {
        &ReadEA<S, 0>,  &ReadEA<S, 1>,  &ReadEA<S, 2>,  &ReadEA<S, 3>,  &ReadEA<S, 4>,
        &ReadEA<S, 5>,  &ReadEA<S, 6>,  &ReadEA<S, 7>,  &ReadEA<S, 8>,  &ReadEA<S, 9>,
        &ReadEA<S, 10>, &ReadEA<S, 11>, &ReadEA<S, 12>, &ReadEA<S, 13>, &ReadEA<S, 14>};
    return table[EaKindOf(mode & 7, reg)](c, reg & 7);
  }
  // Stepping modes change An here as well, by the operand size S, though nothing is read from
  // memory at the operand's address.
  template <int S> static uint32_t ComputeEARt(Ctx& c, uint32_t mode, uint32_t reg)
  {
    using Fn = uint32_t (*)(Ctx&, uint32_t);
    static constexpr Fn table[EA_KINDS] = {&ComputeEA<S, 0>,  &ComputeEA<S, 1>,  &ComputeEA<S, 2>,
                                           &ComputeEA<S, 3>,  &ComputeEA<S, 4>,  &ComputeEA<S, 5>,
                                           &ComputeEA<S, 6>,  &ComputeEA<S, 7>,  &ComputeEA<S, 8>,
                                           &ComputeEA<S, 9>,  &ComputeEA<S, 10>, &ComputeEA<S, 11>,
                                           &ComputeEA<S, 12>, &ComputeEA<S, 13>, &ComputeEA<S, 14>};
    return table[EaKindOf(mode & 7, reg)](c, reg & 7);
  }

  // Register numbers come from c.op, which a slow access restores from the state, so they can be
  // decoded after a read as well as before. In 0xD041 bits 9-11 give rx = 0 and bits 0-2 give ry =
  // 1.
  M68K_INLINE static uint32_t Rx(const Ctx& c) { return (c.op >> 9) & 7; }
  M68K_INLINE static uint32_t Ry(const Ctx& c) { return c.op & 7; }
  // The same, or fixed by a handler built for one pair of registers (RG = rx * 8 + ry).
  template <int RG> M68K_INLINE static uint32_t RegX(const Ctx& c)
  {
    // RG is -1 in the general handlers, which then decode the opcode. For 0xD041 the fixed pair is
    // 0 * 8 + 1 = 1, which splits back into rx 0 and ry 1 with no work at run time.
    if constexpr (RG >= 0)
      return static_cast<uint32_t>(RG) >> 3;
    else
      return Rx(c);
  }
  template <int RG> M68K_INLINE static uint32_t RegY(const Ctx& c)
  {
    if constexpr (RG >= 0)
      return static_cast<uint32_t>(RG) & 7;
    else
      return Ry(c);
  }

  // ---- arithmetic and logic -----------------------------------------------------------------

  template <int OP, int S> static uint32_t Calc(uint32_t s, uint32_t d)
  {
    // The result alone, with no flags touched: the handlers that write to memory need it for the
    // write first and set the flags afterwards.
    uint32_t r;
    if constexpr (OP == OP_ADD)
      r = d + s;
    else if constexpr (OP == OP_SUB || OP == OP_CMP)
      r = d - s;
    else if constexpr (OP == OP_AND)
      r = d & s;
    else if constexpr (OP == OP_OR)
      r = d | s;
    else
      r = d ^ s;
    return r & MASK<S>;
  }

  // The operation on the host's flags: d OP s at the operand width, its result reduced to the
  // width; the host's carry, overflow, sign and zero are exactly the 68000's for ADD, SUB and CMP.
  template <int OP, int S> M68K_INLINE static uint32_t Arith(uint32_t s, uint32_t d)
  {
    if constexpr (OP == OP_ADD || OP == OP_SUB || OP == OP_CMP)
    {
      bool c, x, v, n, z;
      // r starts as the destination and the instruction subtracts s from it or adds s to it in
      // place. Byte 0x80 - 0x01 gives 0x7F with V = 1, C = 0 and N = 0. The byte and word forms
      // leave the upper bits of r as they were in d, hence the mask on return.
      uint32_t r = d;
#define M68K_ARITH(insn, sz, cons)                                                                 \
  asm(insn " %" sz "[s], %" sz "[r]"                                                               \
      : [r] "+" cons(r), "=@ccc"(c), "=@ccc"(x), "=@cco"(v), "=@ccs"(n), "=@ccz"(z)                \
      : [s] cons "i"(s))
      if constexpr (OP == OP_ADD)
      {
        if constexpr (S == 1)
          M68K_ARITH("addb", "b", "q");
        else if constexpr (S == 2)
          M68K_ARITH("addw", "w", "r");
        else
          M68K_ARITH("addl", "k", "r");
      }
      else
      {
        if constexpr (S == 1)
          M68K_ARITH("subb", "b", "q");
        else if constexpr (S == 2)
          M68K_ARITH("subw", "w", "r");
        else
          M68K_ARITH("subl", "k", "r");
      }
#undef M68K_ARITH
      SetFlag(R.flagC, c);
      // A compare must leave X alone, or it would disturb a multi-word ADDX or SUBX chain around
      // it.
      if constexpr (OP != OP_CMP)
        SetFlag(R.flagX, x);
      SetFlag(R.flagV, v);
      SetFlag(R.flagN, n);
      SetFlag(R.flagZ, z);
      return r & MASK<S>;
    }
    else
    {
      const uint32_t r = Calc<OP, S>(s, d);
      SetLogic<S>(r);
      return r;
    }
  }

  // The flags of d OP s, set after the result has gone where it goes.
  template <int OP, int S> M68K_INLINE static void Flags(uint32_t s, uint32_t d, uint32_t r)
  {
    // For ADD, SUB and CMP the operation is run again on the host to get its flags, and r is not
    // used; for the logic operations r is enough. Because the callers write first, a page handler
    // serving that write still sees the flags from before the instruction.
    if constexpr (OP == OP_ADD || OP == OP_SUB || OP == OP_CMP)
      Arith<OP, S>(s, d);
    else
      SetLogic<S>(r);
  }

  // ADD, SUB, AND, OR, CMP <ea>,Dn.
  template <int EK, int OP, int S, int RG = -1>
  static void AluEaDn(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    Ctx c{o, p, k, b, l};
    const uint32_t s = ReadEA<S, EK>(c, RegY<RG>(c));
    const uint32_t reg = RegX<RG>(c);
    const uint32_t d = R.d[reg] & MASK<S>;
    const uint32_t r = Arith<OP, S>(s, d);
    if constexpr (OP != OP_CMP)
      SetD<S>(reg, r);
    // The register result of a long costs 2 more, and CMP, which stores none, does not pay it.
    // ADD.L (A0),D0 comes to 4 for the opcode, 8 for the read and 2 here, 14 in all.
    if constexpr (S == 4 && OP != OP_CMP)
      c.cyc -= 2;
    return Next(c);
  }

  // ADD, SUB, AND, OR, EOR Dn,<ea> on memory: read, operate, write back.
  template <int EK, int OP, int S>
  static void AluDnEa(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    Ctx c{o, p, k, b, l};
    // The address is computed once and used for both the read and the write. Computing it again
    // would step (An)+ or -(An) a second time and fetch the extension words twice.
    const uint32_t a = ComputeEA<S, EK>(c, Ry(c));
    const uint32_t d = ReadMem<S>(c, a);
    const uint32_t s = R.d[Rx(c)] & MASK<S>;
    const uint32_t r = Calc<OP, S>(s, d);
    Write<S>(c, a, r);
    Flags<OP, S>(s, d, r);
    return Next(c);
  }

  // EOR Dx,Dy.
  template <int S> static void EorDnDn(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    Ctx c{o, p, k, b, l};
    const uint32_t reg = Ry(c);
    const uint32_t r = (R.d[reg] ^ R.d[Rx(c)]) & MASK<S>;
    SetD<S>(reg, r);
    SetLogic<S>(r);
    if constexpr (S == 4)
      c.cyc -= 2;
    return Next(c);
  }

  // ADDA, SUBA: all 32 bits of An, word sources sign-extended; no flags.
  template <int EK, int OP, int S>
  static void AluA(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    Ctx c{o, p, k, b, l};
    uint32_t s = ReadEA<S, EK>(c, Ry(c));
    if constexpr (S == 2)
      s = Sext16(s);
    // An is read after the operand, so it includes a step made by the same instruction: ADDA.W
    // (A0)+,A0 with A0 = 0x1000 and the word 2 there gives 0x1002 + 2 = 0x1004.
    if constexpr (OP == OP_ADD)
      R.a[Rx(c)] += s;
    else
      R.a[Rx(c)] -= s;
    c.cyc -= S == 2 ? 4 : 2;
    return Next(c);
  }

  // Compares all 32 bits whatever the operand size: a word 0xFFFF counts as 0xFFFFFFFF and equals
  // an address register holding that. Flags<OP_CMP, 4> leaves X alone.
  template <int EK, int S>
  static void CmpA(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    Ctx c{o, p, k, b, l};
    uint32_t s = ReadEA<S, EK>(c, Ry(c));
    if constexpr (S == 2)
      s = Sext16(s);
    const uint32_t d = R.a[Rx(c)];
    Flags<OP_CMP, 4>(s, d, d - s);
    return Next(c);
  }

  // ORI, ANDI, SUBI, ADDI, EORI to memory; the immediate comes before the operand's words.
  template <int EK, int OP, int S>
  static void ImmEa(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    Ctx c{o, p, k, b, l};
    const uint32_t s = FetchImm<S>(c);
    const uint32_t a = ComputeEA<S, EK>(c, Ry(c));
    const uint32_t d = ReadMem<S>(c, a);
    const uint32_t r = Calc<OP, S>(s, d);
    Write<S>(c, a, r);
    Flags<OP, S>(s, d, r);
    return Next(c);
  }

  // The register form of ImmEa. With no memory write in between, Arith can give result and flags
  // in one step. CMPI is not built from this, since the result is stored here.
  template <int OP, int S, int RG = -1>
  static void ImmDn(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    Ctx c{o, p, k, b, l};
    const uint32_t s = FetchImm<S>(c);
    const uint32_t reg = RegY<RG>(c);
    const uint32_t d = R.d[reg] & MASK<S>;
    const uint32_t r = Arith<OP, S>(s, d);
    SetD<S>(reg, r);
    if constexpr (S == 4)
      c.cyc -= 2;
    return Next(c);
  }

  // Covers data registers and memory alike, as nothing is written back. The immediate must be
  // fetched before ReadEA, because it precedes the operand's own extension words in the program.
  template <int EK, int S>
  static void Cmpi(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    Ctx c{o, p, k, b, l};
    const uint32_t s = FetchImm<S>(c);
    const uint32_t d = ReadEA<S, EK>(c, Ry(c));
    Flags<OP_CMP, S>(s, d, Calc<OP_CMP, S>(s, d));
    return Next(c);
  }

  // The 3-bit field holds 1-7 as themselves and 8 as 0: for 0 the subtraction wraps to 7 under the
  // mask and gives 8, for 3 it gives 2 + 1 = 3.
  M68K_INLINE static uint32_t Quick(const Ctx& c)
  {
    return ((Rx(c) - 1) & 7) + 1;
  }

  template <int EK, int OP, int S>
  static void QuickEa(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    Ctx c{o, p, k, b, l};
    const uint32_t s = Quick(c);
    const uint32_t a = ComputeEA<S, EK>(c, Ry(c));
    const uint32_t d = ReadMem<S>(c, a);
    const uint32_t r = Calc<OP, S>(s, d);
    Write<S>(c, a, r);
    Flags<OP, S>(s, d, r);
    return Next(c);
  }

  // Q is the operand itself, 1 to 8, fixed by the table build, so the count field of the opcode is
  // not decoded here. It must match the opcodes the handler is entered for.
  template <int OP, int S, uint32_t Q, int RG = -1>
  static void QuickDn(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    Ctx c{o, p, k, b, l};
    const uint32_t s = Q;
    const uint32_t reg = RegY<RG>(c);
    const uint32_t d = R.d[reg] & MASK<S>;
    const uint32_t r = Arith<OP, S>(s, d);
    SetD<S>(reg, r);
    return Next(c);
  }

  // ADDQ and SUBQ to An change all 32 bits at either size and no flags.
  template <int OP> static void QuickAn(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    Ctx c{o, p, k, b, l};
    if constexpr (OP == OP_ADD)
      R.a[Ry(c)] += Quick(c);
    else
      R.a[Ry(c)] -= Quick(c);
    return Next(c);
  }

  // NEG: for bytes and words N is the sign of the negated, sign-extended operand, so the most
  // negative value (whose result is itself) gives N = 0.
  template <int S> static void NegFlags(uint32_t v, uint32_t r)
  {
    // Negation is 0 - v, which borrows for any v but 0. Overflow happens for one value alone, the
    // most negative, such as byte 0x80.
    SetFlags<&M68kState::flagC, &M68kState::flagX>(v != 0);
    SetFlag(R.flagV, v == (1u << (BITS<S> - 1)));
    SetFlag(R.flagZ, r == 0);
    if constexpr (S == 4)
      SetFlag(R.flagN, r >> 31);
    else
    {
      // For byte 0x01 wide is 1 and its negation -1, so N = 1. For byte 0x80 wide is -128 and its
      // negation 128, whose bit 31 is clear, so N = 0 although the stored result is 0x80.
      const int32_t wide = S == 1 ? static_cast<int8_t>(v) : static_cast<int16_t>(v);
      SetFlag(R.flagN, (static_cast<uint32_t>(-static_cast<int64_t>(wide)) >> 31) & 1);
    }
  }

  template <int EK, int S>
  static void NegEa(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    Ctx c{o, p, k, b, l};
    const uint32_t a = ComputeEA<S, EK>(c, Ry(c));
    // The operand is kept as well as the result, since NegFlags works C, X, V and the byte and
    // word N out of it.
    const uint32_t v = ReadMem<S>(c, a);
    const uint32_t r = (0 - v) & MASK<S>;
    Write<S>(c, a, r);
    NegFlags<S>(v, r);
    return Next(c);
  }

  template <int S> static void NegDn(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    Ctx c{o, p, k, b, l};
    const uint32_t reg = Ry(c);
    const uint32_t v = R.d[reg] & MASK<S>;
    const uint32_t r = (0 - v) & MASK<S>;
    SetD<S>(reg, r);
    NegFlags<S>(v, r);
    if constexpr (S == 4)
      c.cyc -= 2;
    return Next(c);
  }

  template <int EK, int S>
  static void NotEa(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    Ctx c{o, p, k, b, l};
    const uint32_t a = ComputeEA<S, EK>(c, Ry(c));
    const uint32_t r = ~ReadMem<S>(c, a) & MASK<S>;
    Write<S>(c, a, r);
    SetLogic<S>(r);
    return Next(c);
  }

  template <int S> static void NotDn(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    Ctx c{o, p, k, b, l};
    const uint32_t reg = Ry(c);
    const uint32_t r = ~R.d[reg] & MASK<S>;
    SetD<S>(reg, r);
    SetLogic<S>(r);
    if constexpr (S == 4)
      c.cyc -= 2;
    return Next(c);
  }

  // The flags are the same for any size and operand, as the result is 0; X is left alone.
  static void ClrFlags()
  {
    SetFlag(R.flagZ, 1);
    SetFlags<&M68kState::flagN, &M68kState::flagV, &M68kState::flagC>(0);
  }

  // CLR on memory writes without reading first.
  template <int EK, int S>
  static void ClrEa(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    Ctx c{o, p, k, b, l};
    Write<S>(c, ComputeEA<S, EK>(c, Ry(c)), 0);
    ClrFlags();
    return Next(c);
  }

  template <int S> static void ClrDn(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    Ctx c{o, p, k, b, l};
    SetD<S>(Ry(c), 0);
    ClrFlags();
    return Next(c);
  }

  // Works for registers, memory and the immediate kind through ReadEA. An (An)+ or -(An) operand
  // still steps its register although nothing is stored.
  template <int EK, int S>
  static void Tst(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    Ctx c{o, p, k, b, l};
    SetLogic<S>(ReadEA<S, EK>(c, Ry(c)));
    return Next(c);
  }

  static void TstAbsLByte(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    return Tst<EA_ABSL, 1>(o, p, k, b, l);
  }

  // ADDX Dy,Dx: Z follows the result, set or cleared.
  template <int S> static void Addx(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    Ctx c{o, p, k, b, l};
    const uint32_t reg = Rx(c);
    const uint32_t s = R.d[Ry(c)] & MASK<S>, d = R.d[reg] & MASK<S>;
    // The sum is formed in 64 bits so that the carry of a long survives in bit 32; for any size it
    // is the bit just above the operand. Byte 0xFF + 0x00 with X = 1 makes 0x100: result 0 and
    // carry 1.
    const uint64_t sum = static_cast<uint64_t>(s) + d + Flag(R.flagX);
    const uint32_t r = static_cast<uint32_t>(sum) & MASK<S>;
    SetD<S>(reg, r);
    SetFlags<&M68kState::flagC, &M68kState::flagX>(static_cast<uint32_t>(sum >> BITS<S>) & 1);
    // Overflow means both operands differ in sign from the result. For bytes 0x7F + 0x01 = 0x80
    // the two differences are 0x81 and 0xFF, and bit 7 is set in both.
    SetFlag(R.flagV, (((s ^ r) & (d ^ r)) >> (BITS<S> - 1)) & 1);
    SetNZ<S>(r);
    if constexpr (S == 4)
      c.cyc -= 2;
    return Next(c);
  }

  // SUBX.W: both encodings work on the data registers; V is always cleared.
  static void SubxW(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    Ctx c{o, p, k, b, l};
    const uint32_t reg = Rx(c);
    const uint32_t s = R.d[Ry(c)] & 0xFFFF, d = R.d[reg] & 0xFFFF;
    const uint32_t x = Flag(R.flagX);
    const uint32_t r = (d - s - x) & 0xFFFF;
    SetD<2>(reg, r);
    // With X set one more is taken away, so equal operands borrow too: 5 - 5 - 1 gives 0xFFFF and
    // C = 1. Without X only d below s borrows.
    SetFlags<&M68kState::flagC, &M68kState::flagX>(x ? d <= s : d < s);
    SetFlag(R.flagV, 0);
    SetNZ<2>(r);
    return Next(c);
  }

  // The Ay operand is read and its register stepped before Ax is used. If both are the same
  // register, a word compare at A0 = 0x1000 takes its source from 0x1000 and its destination from
  // 0x1002.
  template <int S> static void Cmpm(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    Ctx c{o, p, k, b, l};
    const uint32_t ry = Ry(c), rx = Rx(c);
    const uint32_t s = ReadMem<S>(c, R.a[ry]);
    R.a[ry] += S;
    const uint32_t d = ReadMem<S>(c, R.a[rx]);
    R.a[rx] += S;
    Flags<OP_CMP, S>(s, d, Calc<OP_CMP, S>(s, d));
    return Next(c);
  }

  template <int EK, bool SIGNED>
  static void Mul(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    Ctx c{o, p, k, b, l};
    const uint32_t s = ReadEA<2, EK>(c, Ry(c));
    const uint32_t reg = Rx(c);
    uint32_t r;
    // Both factors are 16 bits wide, so the product fits 32 bits either way: at most 0xFFFE0001
    // unsigned, and 0x40000000 for -32768 squared. That is why V is simply cleared. The time is a
    // fixed figure, not dependent on the operands.
    if constexpr (SIGNED)
      r = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(s)) *
                                static_cast<int32_t>(static_cast<int16_t>(R.d[reg])));
    else
      r = (R.d[reg] & 0xFFFF) * s;
    R.d[reg] = r;
    SetFlag(R.flagN, r >> 31);
    SetFlag(R.flagZ, r == 0);
    SetFlags<&M68kState::flagV, &M68kState::flagC>(0);
    c.cyc -= SIGNED ? 38 : 36;
    return Next(c);
  }

  // Division by zero substitutes dividend << 12 for the quotient and takes no exception;
  // an overflowing quotient sets V and leaves everything else.
  template <int EK> static void Divu(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    Ctx c{o, p, k, b, l};
    const uint32_t divisor = ReadEA<2, EK>(c, Ry(c));
    const uint32_t reg = Rx(c);
    const uint32_t dividend = R.d[reg];
    uint32_t q, rem;
    if (divisor != 0)
    {
      q = dividend / divisor;
      rem = dividend % divisor;
    }
    else
    {
      B::DebugPrint("div by 0");
      // Dividend 5 gives 0x5000, which is stored with remainder 0. The substitute goes through the
      // same range check as a real quotient, so dividend 0x10 gives 0x10000 and ends as an
      // overflow.
      q = dividend << 12;
      rem = 0;
    }
    if (q > 0xFFFF)
      SetFlag(R.flagV, 1);
    else
    {
      // Remainder in the high word, quotient in the low: 7 / 2 leaves 0x00010003.
      R.d[reg] = (rem << 16) | q;
      SetFlag(R.flagZ, q == 0);
      SetFlag(R.flagN, (q >> 15) & 1);
      SetFlags<&M68kState::flagV, &M68kState::flagC>(0);
    }
    c.cyc -= 104;
    return Next(c);
  }

  // DIVS accepts quotients up to 65,535 (and any negative one) and keeps their low word.
  template <int EK> static void Divs(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    Ctx c{o, p, k, b, l};
    const int32_t divisor = static_cast<int16_t>(ReadEA<2, EK>(c, Ry(c)));
    const uint32_t reg = Rx(c);
    const int32_t dividend = static_cast<int32_t>(R.d[reg]);
    int32_t q, rem;
    if (divisor != 0)
    {
      // This one quotient does not fit an int: the division is undefined in C++ and the host's
      // divide instruction traps on it, so the values are set by hand. The quotient is negative
      // and passes the range check below.
      if (dividend == INT32_MIN && divisor == -1)
      {
        q = INT32_MIN;
        rem = 0;
      }
      else
      {
        q = dividend / divisor;
        rem = dividend % divisor;
      }
    }
    else
    {
      // The shift is done unsigned to avoid signed overflow; back in signed form the result may be
      // negative.
      q = static_cast<int32_t>(static_cast<uint32_t>(dividend) << 12);
      rem = 0;
    }
    if (q > 65535)
      SetFlag(R.flagV, 1);
    else
    {
      // C++ division rounds toward zero and the remainder takes the dividend's sign, as on the
      // 68000: -7 / 2 gives -3 and -1, stored as 0xFFFFFFFD.
      const uint32_t uq = static_cast<uint32_t>(q);
      R.d[reg] = (static_cast<uint32_t>(rem) << 16) | (uq & 0xFFFF);
      SetFlag(R.flagZ, (uq & 0xFFFF) == 0);
      SetFlag(R.flagN, (uq >> 15) & 1);
      SetFlags<&M68kState::flagV, &M68kState::flagC>(0);
    }
    c.cyc -= 118;
    return Next(c);
  }

  // ABCD Dy,Dx: digit-wise; Z is only ever set, N and V stay.
  static void Abcd(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    Ctx c{o, p, k, b, l};
    const uint32_t reg = Rx(c);
    const uint32_t dx = R.d[reg], dy = R.d[Ry(c)];
    // Worked in decimal digits: 0x38 + 0x45 has low 13, which becomes 3 with a carry, and high 7 +
    // 1 = 8, giving 0x83. For 0x95 + 0x10 the high digit reaches 10, becomes 0 and sets C and X,
    // giving 0x05.
    int low = static_cast<int>((dx & 0xF) + (dy & 0xF) + Flag(R.flagX));
    int high = static_cast<int>(((dx >> 4) & 0xF) + ((dy >> 4) & 0xF));
    if (low >= 10)
    {
      low -= 10;
      high += 1;
    }
    if (high >= 10)
    {
      high -= 10;
      SetFlags<&M68kState::flagC, &M68kState::flagX>(1);
    }
    else
      SetFlags<&M68kState::flagC, &M68kState::flagX>(0);
    const uint32_t r = static_cast<uint32_t>((high << 4) | low) & 0xFF;
    SetD<1>(reg, r);
    // Leaving Z alone on a nonzero byte lets a chain over several bytes end with Z set only if it
    // was set at the start and each byte came out 0.
    if (r == 0)
      SetFlag(R.flagZ, 1);
    c.cyc -= 2;
    return Next(c);
  }

  // Takes Dy and X from Dx digit by digit, adding 10 back where a digit goes negative. 0x42 - 0x15
  // has low -3, which becomes 7 with a borrow, and gives 0x27; 0x10 - 0x20 gives 0x90 with C and X
  // set. Z is handled as in Abcd.
  static void Sbcd(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    Ctx c{o, p, k, b, l};
    const uint32_t reg = Rx(c);
    const uint32_t dx = R.d[reg], dy = R.d[Ry(c)];
    int low =
        static_cast<int>(dx & 0xF) - static_cast<int>(dy & 0xF) - static_cast<int>(Flag(R.flagX));
    int high = static_cast<int>((dx >> 4) & 0xF) - static_cast<int>((dy >> 4) & 0xF);
    if (low < 0)
    {
      high -= 1;
      low += 10;
    }
    if (high < 0)
    {
      high += 10;
      SetFlags<&M68kState::flagC, &M68kState::flagX>(1);
    }
    else
      SetFlags<&M68kState::flagC, &M68kState::flagX>(0);
    const uint32_t r = static_cast<uint32_t>((high << 4) | low) & 0xFF;
    SetD<1>(reg, r);
    if (r == 0)
      SetFlag(R.flagZ, 1);
    c.cyc -= 2;
    return Next(c);
  }

  // SBCD -(Ay),-(Ax) is carried out as nothing at all.
  static void SbcdMem(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    Ctx c{o, p, k, b, l};
    return Next(c);
  }

  // ---- data movement ------------------------------------------------------------------------

  template <int S, int MODE> M68K_INLINE static uint32_t ComputeDst(Ctx& c, uint32_t reg)
  {
    // Destination mode 7 names its form in the register field, which is known only at run time,
    // hence the switch. The mode-7 forms use no register, so 0 is passed on. Field values 4 and up
    // give address 0 and fetch nothing.
    if constexpr (MODE < 7)
      return ComputeEA<S, MODE>(c, reg);
    else
      switch (reg & 7)
      {
      case 0:
        return ComputeEA<S, EA_ABSW>(c, 0);
      case 1:
        return ComputeEA<S, EA_ABSL>(c, 0);
      case 2:
        return ComputeEA<S, EA_PCDISP>(c, 0);
      case 3:
        return ComputeEA<S, EA_PCINDEX>(c, 0);
      default:
        return 0;
      }
  }

  // MOVE: source first, then the destination's address. A byte destination in An has no
  // register form and is written at address 0.
  template <int EK, int S, int DMODE, int RG = -1>
  static void Move(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    Ctx c{o, p, k, b, l};
    const uint32_t v = ReadEA<S, EK>(c, RegY<RG>(c));
    const uint32_t reg = RegX<RG>(c);
    if constexpr (DMODE == EA_DN)
      SetD<S>(reg, v);
    else if constexpr (DMODE == EA_AN && S != 1)
    {
      // A move to an address register fills all 32 bits, so word 0x8000 becomes 0xFFFF8000, and it
      // returns here before the flags are touched.
      R.a[reg] = S == 2 ? Sext16(v) : v;
      return Next(c);
    }
    else
      Write<S>(c, ComputeDst<S, DMODE>(c, reg), v);
    // Set after the write, so a page handler serving the destination sees the flags from before
    // the MOVE.
    SetLogic<S>(v);
    return Next(c);
  }

  // The handler of the single opcode 0x3014, MOVE.W (A4),D0. Having an address of its own, it is
  // not taken for the general handler by Specialise and keeps its table entry.
  static void MoveWA4D0(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    return Move<EA_IND, 2, EA_DN>(o, p, k, b, l);
  }

  // The low byte of the opcode is the operand, extended to all 32 bits: 0x70FF sets D0 to
  // 0xFFFFFFFF. The flags are those of the long.
  static void Moveq(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    Ctx c{o, p, k, b, l};
    const uint32_t v = Sext8(c.op);
    R.d[Rx(c)] = v;
    SetLogic<4>(v);
    return Next(c);
  }

  // The condition is read from opcode bits 8-11 at run time, so one handler per addressing mode
  // serves all 16 conditions. Memory is written without being read first, and no flags change.
  template <int EK> static void Scc(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    Ctx c{o, p, k, b, l};
    const uint32_t v = CondRt(c.op >> 8) ? 0xFF : 0x00;
    if constexpr (EK == EA_DN)
      SetD<1>(Ry(c), v);
    else
      Write<1>(c, ComputeEA<1, EK>(c, Ry(c)), v);
    return Next(c);
  }

  template <int EK, int RG = -1>
  static void Lea(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    Ctx c{o, p, k, b, l};
    const uint32_t a = ComputeEA<4, EK>(c, RegY<RG>(c));
    R.a[RegX<RG>(c)] = a;
    return Next(c);
  }

  // A7 is lowered before the write, so it already points at the new entry if a page handler looks.
  // Like other writes it takes no cycles.
  M68K_INLINE static void Push32(Ctx& c, uint32_t v)
  {
    R.a[7] -= 4;
    Write<4>(c, R.a[7], v);
  }

  template <int EK> static void Pea(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    Ctx c{o, p, k, b, l};
    // The address is worked out before Push32 lowers A7, so an operand relative to A7 uses the old
    // stack pointer.
    Push32(c, ComputeEA<4, EK>(c, Ry(c)));
    return Next(c);
  }

  static void ExgDD(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    Ctx c{o, p, k, b, l};
    std::swap(R.d[Rx(c)], R.d[Ry(c)]);
    return Next(c);
  }
  static void ExgAA(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    Ctx c{o, p, k, b, l};
    std::swap(R.a[Rx(c)], R.a[Ry(c)]);
    c.cyc -= 2;
    return Next(c);
  }
  static void ExgDA(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    Ctx c{o, p, k, b, l};
    std::swap(R.d[Rx(c)], R.a[Ry(c)]);
    c.cyc -= 2;
    return Next(c);
  }

  static void Swap(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    Ctx c{o, p, k, b, l};
    uint32_t& d = R.d[Ry(c)];
    d = (d << 16) | (d >> 16);
    SetLogic<4>(d);
    return Next(c);
  }
  // Only the low word changes: 0x12340080 becomes 0x1234FF80, and the flags are those of the word
  // 0xFF80.
  static void ExtW(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    Ctx c{o, p, k, b, l};
    const uint32_t reg = Ry(c);
    const uint32_t r = Sext8(R.d[reg]) & 0xFFFF;
    SetD<2>(reg, r);
    SetLogic<2>(r);
    return Next(c);
  }
  static void ExtL(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    Ctx c{o, p, k, b, l};
    uint32_t& d = R.d[Ry(c)];
    d = Sext16(d);
    SetLogic<4>(d);
    return Next(c);
  }

  // An is copied before the push, so LINK A7 pushes the value from before. With A7 = 0x1000, LINK
  // A6,#-8 stores the old A6 at 0xFFC, sets A6 to 0xFFC and leaves A7 at 0xFF4. A negative
  // displacement reserves space.
  static void Link(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    Ctx c{o, p, k, b, l};
    const uint32_t reg = Ry(c);
    const uint32_t old = R.a[reg];
    Push32(c, old);
    R.a[reg] = R.a[7];
    R.a[7] += Sext16(Fetch16(c));
    return Next(c);
  }
  static void Unlk(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    Ctx c{o, p, k, b, l};
    const uint32_t reg = Ry(c);
    R.a[7] = R.a[reg];
    const uint32_t v = ReadRaw<4>(c, R.a[7]);
    c.cyc -= 8;
    R.a[7] += 4;
    // An is set last, so that UNLK A7 ends with the value popped and not with the stepped stack
    // pointer. Undoing the LINK above, A7 goes to 0xFFC, the old A6 is read there and A7 ends at
    // 0x1000.
    R.a[reg] = v;
    return Next(c);
  }

  // MOVEM registers to memory; the list word comes before the operand's words.
  template <int S, int MODE>
  static void MovemToMem(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    Ctx c{o, p, k, b, l};
    const uint32_t list = Fetch16(c);
    const uint32_t reg = Ry(c);
    if constexpr (MODE == EA_PREDEC)
    {
      // Bit 0 stands for A7 and bit 15 for D0; An is written with its value from before.
      uint32_t a = R.a[reg];
      for (int i = 0; i < 16; i++)
        if (list & (1u << i))
        {
          // Addresses run downwards while the list runs from A7 to D0, so the registers end up in
          // memory with D0 lowest, the order the upward forms use. Long D0 and A7 at A0 = 0x1000
          // go to 0xFF8 and 0xFFC.
          a -= S;
          Write<S>(c, a, R.regs[15 - i]);
        }
      R.a[reg] = a;
    }
    else
    {
      uint32_t a = ComputeDst<4, MODE>(c, reg);
      for (int i = 0; i < 16; i++)
        if (list & (1u << i))
        {
          Write<S>(c, a, R.regs[i]);
          a += S;
        }
    }
    return Next(c);
  }

  // MOVEM memory to registers; words are sign-extended into data and address registers alike.
  template <int S, int MODE>
  static void MovemToReg(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    Ctx c{o, p, k, b, l};
    const uint32_t list = Fetch16(c);
    const uint32_t reg = Ry(c);
    // A fixed 4 on top of the list word and the operand's words; the registers themselves are paid
    // for by ReadMem in the loop.
    c.cyc -= 4;
    uint32_t a;
    if constexpr (MODE == EA_POSTINC)
    {
      // Bit 8 + reg stands for An, so this catches a list that loads the pointer itself. The value
      // loaded is then lost, because the final address is stored into An after the loop.
      if (list & (0x100u << reg))
        B::DebugPrint("strange movem");
      a = R.a[reg];
    }
    else
      a = ComputeDst<4, MODE>(c, reg);
    for (int i = 0; i < 16; i++)
      if (list & (1u << i))
      {
        const uint32_t v = ReadMem<S>(c, a);
        // The running address is a local, so loading the base register in the middle of the list
        // does not divert the rest of the transfer.
        R.regs[i] = S == 2 ? Sext16(v) : v;
        a += S;
      }
    if constexpr (MODE == EA_POSTINC)
      R.a[reg] = a;
    return Next(c);
  }

  // MOVEP: alternate bytes from the most significant down.
  static void Movep(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    Ctx c{o, p, k, b, l};
    const uint32_t disp = Sext16(Fetch16(c));
    const uint32_t reg = Rx(c);
    uint32_t a = R.a[Ry(c)] + disp;
    // Opcode bit 6 selects four bytes or two, and bit 7 the direction, set for register to memory.
    // Storing D0 = 0x12345678 as a long puts 12, 34, 56 and 78 (hex) at a, a + 2, a + 4 and a + 6.
    const int count = (c.op & 0x40) ? 4 : 2;
    if (c.op & 0x80)
    {
      for (int i = count - 1; i >= 0; i--, a += 2)
        Write<1>(c, a, R.d[reg] >> (8 * i));
    }
    else
    {
      // Starts from the old register so that the two-byte form replaces the low word and keeps the
      // high one.
      uint32_t v = R.d[reg];
      for (int i = count - 1; i >= 0; i--, a += 2)
      {
        c.cyc -= 4;
        v = (v & ~(0xFFu << (8 * i))) | (static_cast<uint32_t>(ReadRaw<1>(c, a)) << (8 * i));
      }
      R.d[reg] = v;
    }
    return Next(c);
  }

  // ---- program control ----------------------------------------------------------------------

  template <int C> static void Bcc8(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    Ctx c{o, p, k, b, l};
    if (Cond<C>())
    {
      // The displacement counts from the address past the opcode, so 0x66FE branches back to
      // itself when taken: pc - 2. A taken branch costs 6 more; one not taken falls through to
      // Next and keeps its block.
      c.pc += Sext8(c.op);
      c.cyc -= 6;
      return NextAfterJump(c);
    }
    return Next(c);
  }

  template <int C> static void Bcc16(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    Ctx c{o, p, k, b, l};
    // The displacement counts from its own word, so the base is saved before the fetch. The cost
    // is the same whether the branch is taken or not.
    const uint32_t base = c.pc;
    const uint32_t disp = Sext16(FetchRaw16(c));
    c.cyc -= 6;
    if (Cond<C>())
    {
      c.pc = base + disp;
      return NextAfterJump(c);
    }
    return Next(c);
  }

  static void Bsr8(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    Ctx c{o, p, k, b, l};
    Push32(c, c.pc);
    c.pc += Sext8(c.op);
    return NextAfterJump(c);
  }

  static void Bsr16(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    Ctx c{o, p, k, b, l};
    const uint32_t base = c.pc;
    const uint32_t disp = Sext16(Fetch16(c));
    // After the fetch pc is past the displacement word, which makes it the return address, while
    // the target counts from that word. A BSR at 0x2000 with displacement 0x0100 pushes 0x2004 and
    // goes to 0x2102.
    Push32(c, c.pc);
    c.pc = base + disp;
    c.cyc -= 2;
    return NextAfterJump(c);
  }

  // A true condition ends the loop without touching the counter. Otherwise the low word counts
  // down, the high word stays, and the loop ends when it passes from 0 to 0xFFFF: starting at 3,
  // the branch is taken three times and the body before it runs four times.
  template <int C> static void Dbcc(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    Ctx c{o, p, k, b, l};
    const uint32_t base = c.pc;
    const uint32_t disp = Sext16(FetchRaw16(c));
    if (!Cond<C>())
    {
      const uint32_t reg = Ry(c);
      const uint32_t count = (R.d[reg] - 1) & 0xFFFF;
      SetD<2>(reg, count);
      if (count != 0xFFFF)
      {
        c.pc = base + disp;
        c.cyc -= 6;
        return NextAfterJump(c);
      }
    }
    c.cyc -= 12;
    return Next(c);
  }

  template <int EK> static void Jmp(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    Ctx c{o, p, k, b, l};
    c.pc = ComputeEA<4, EK>(c, Ry(c));
    return NextAfterJump(c);
  }

  template <int EK> static void Jsr(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    Ctx c{o, p, k, b, l};
    // The target comes first: it fetches the extension words, so that pc is the return address by
    // the time it is pushed, and it uses A7 as it was before the push.
    const uint32_t target = ComputeEA<4, EK>(c, Ry(c));
    Push32(c, c.pc);
    c.pc = target;
    return NextAfterJump(c);
  }

  // The two JSR forms that ask the ROM hooks where the call goes.
  static void JsrAbsL(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    Ctx c{o, p, k, b, l};
    // The address of the JSR opcode itself, taken before the fetch moves pc; the hook gets it
    // together with the target written in the program.
    const uint32_t site = c.pc - 2;
    const uint32_t target = Fetch32(c);
    Sync(c);
    const uint32_t next = B::JsrHook(site, target);
    Reload(c);
    // The return address is pushed after the hook, from the pc that Reload brought back, so a pc
    // changed by the hook is the one that is returned to.
    Push32(c, c.pc);
    c.pc = next;
    return NextAfterJump(c);
  }
  // As JsrAbsL, with the target worked out from the displacement word. ComputeEA fetches that
  // word, so pc is past it when the state is written back.
  static void JsrPcDisp(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    Ctx c{o, p, k, b, l};
    const uint32_t site = c.pc - 2;
    const uint32_t target = ComputeEA<4, EA_PCDISP>(c, 0);
    Sync(c);
    const uint32_t next = B::JsrHook(site, target);
    Reload(c);
    Push32(c, c.pc);
    c.pc = next;
    return NextAfterJump(c);
  }

  static void Rts(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    Ctx c{o, p, k, b, l};
    c.pc = ReadRaw<4>(c, R.a[7]);
    R.a[7] += 4;
    // The whole cost of the return at once, as ReadRaw takes none.
    c.cyc -= 12;
    return NextAfterJump(c);
  }
  static void Rtd(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    Ctx c{o, p, k, b, l};
    // The displacement has to be fetched before pc is replaced. It is added after the 4 bytes of
    // the return address: displacement 8 moves A7 up by 12 and so drops 8 bytes of arguments.
    const uint32_t disp = Sext16(Fetch16(c));
    c.pc = ReadMem<4>(c, R.a[7]);
    R.a[7] += 4 + disp;
    return NextAfterJump(c);
  }
  static void Rte(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    Ctx c{o, p, k, b, l};
    // The status word is popped first and then the long pc, 6 bytes in all.
    R.sr = static_cast<uint16_t>(ReadMem<2>(c, R.a[7]));
    R.a[7] += 2;
    c.pc = ReadMem<4>(c, R.a[7]);
    R.a[7] += 4;
    B::SplitSr();
    // The popped pc has to be in the state before CheckInterrupts, which may redirect it, and
    // Reload then continues from whatever pc it left. SplitSr comes earlier so that the check sees
    // the new status.
    Sync(c);
    B::CheckInterrupts();
    Reload(c);
    c.cyc -= 4;
    return NextAfterJump(c);
  }
  static void Rtr(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    Ctx c{o, p, k, b, l};
    B::DebugPrint("RTR instruction");
    return Next(c);
  }
  static void Trapv(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    Ctx c{o, p, k, b, l};
    B::DebugPrint("TRAPV instruction");
    return Next(c);
  }
  static void Nop(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    Ctx c{o, p, k, b, l};
    return Next(c);
  }

  static void Stop(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    Ctx c{o, p, k, b, l};
    R.sr = static_cast<uint16_t>(Fetch16(c));
    B::SplitSr();
    Sync(c);
    B::CheckInterrupts();
    Reload(c);
    B::DebugPrint("STOP instruction");
    return Next(c);
  }

  // The one path for instructions that write SR: the word is stored, split into the separate
  // flags, and interrupts are checked against the new value. Callers take their cycles afterwards,
  // from the counter that Reload brought back.
  static void SetSr(Ctx& c, uint32_t v)
  {
    R.sr = static_cast<uint16_t>(v);
    B::SplitSr();
    Sync(c);
    B::CheckInterrupts();
    Reload(c);
  }

  template <int EK> static void MoveToSr(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    Ctx c{o, p, k, b, l};
    SetSr(c, ReadEA<2, EK>(c, Ry(c)));
    c.cyc -= 8;
    return Next(c);
  }
  template <int EK>
  static void MoveToCcr(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    Ctx c{o, p, k, b, l};
    const uint32_t v = ReadEA<2, EK>(c, Ry(c));
    // The source is a word but only its low byte counts. Just the high byte of R.sr is used, so
    // the separate flags need not be gathered into it first.
    SetSr(c, (R.sr & 0xFF00u) | (v & 0xFF));
    c.cyc -= 8;
    return Next(c);
  }
  template <int EK>
  static void MoveFromSr(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    Ctx c{o, p, k, b, l};
    // The flags live in words of their own while instructions run, so R.sr has to be put together
    // before it is read.
    B::AssembleSr();
    if constexpr (EK == EA_DN)
      SetD<2>(Ry(c), R.sr);
    else
      Write<2>(c, ComputeEA<2, EK>(c, Ry(c)), R.sr);
    return Next(c);
  }

  template <int OP, bool WHOLE>
  static void ImmSr(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    Ctx c{o, p, k, b, l};
    B::AssembleSr();
    uint32_t imm = Fetch16(c);
    if constexpr (!WHOLE)
    {
      imm &= 0xFF;
      // For the condition-code forms the high byte of SR must survive. Zeros there do that for OR
      // and EOR, but AND needs ones: 0x00FE becomes 0xFFFE and clears just bit 0.
      if constexpr (OP == OP_AND)
        imm |= 0xFF00;
    }
    uint32_t v = R.sr;
    if constexpr (OP == OP_OR)
      v |= imm;
    else if constexpr (OP == OP_AND)
      v &= imm;
    else
      v ^= imm;
    SetSr(c, v);
    c.cyc -= 8;
    return Next(c);
  }

  static void MoveToUsp(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    Ctx c{o, p, k, b, l};
    R.usp = R.a[Ry(c)];
    c.cyc -= 2;
    return Next(c);
  }
  static void MoveFromUsp(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    Ctx c{o, p, k, b, l};
    R.a[Ry(c)] = R.usp;
    c.cyc -= 2;
    return Next(c);
  }

  // MOVEC knows only USP (0x800) and VBR (0x801); other control registers move nothing.
  static void Movec(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    Ctx c{o, p, k, b, l};
    const uint32_t ext = Fetch16(c);
    uint32_t* ctrl = nullptr;
    if ((ext & 0xFFF) == 0x800)
      ctrl = &R.usp;
    else if ((ext & 0xFFF) == 0x801)
      ctrl = &R.vbr;
    if (!ctrl)
      return Next(c);
    // Bits 12-15 of the extension word number the general register, D0-D7 and then A0-A7. Opcode
    // bit 0 gives the direction: 0x4E7B writes the control register and 0x4E7A reads it.
    uint32_t& gen = R.regs[ext >> 12];
    if (c.op & 1)
      *ctrl = gen;
    else
      gen = *ctrl;
    return Next(c);
  }

  // MOVES is reported only; its extension word runs next as an opcode.
  static void Moves(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    Ctx c{o, p, k, b, l};
    B::DebugPrint("moves!");
    return Next(c);
  }

  // ---- shifts and rotates -------------------------------------------------------------------

  // Shift amounts count modulo 32; only a long operand shifted by exactly 32 becomes 0.
  template <int S> static uint32_t Shl(uint32_t v, int n)
  {
    if (S == 4 && n == 32)
      return 0;
    return v << (n & 31);
  }
  template <int S> static uint32_t Shr(uint32_t v, int n)
  {
    if (S == 4 && n == 32)
      return 0;
    return v >> (n & 31);
  }
  // A long's bit 32 does not exist, and Shl gives 0 for it, so the test is false there and no
  // special case is needed in the callers.
  template <int S> static uint32_t BitAt(uint32_t v, int n)
  {
    return (v & Shl<S>(1, n)) != 0;
  }

  // One body for all register shifts. IMMCOUNT 0 means the count is in Dx, modulo 64; 1 to 8 are
  // counts fixed by the table build. C, and except for plain rotates X, get the last bit shifted
  // out.
  template <int TYPE, bool LEFT, int S, int IMMCOUNT, int RG = -1>
  static void ShiftReg(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    Ctx c{o, p, k, b, l};
    constexpr int w = BITS<S>;
    int n0;
    constexpr bool REGCOUNT = IMMCOUNT == 0;
    if constexpr (REGCOUNT)
      n0 = static_cast<int>(R.d[RegX<RG>(c)] & 63);
    else
      n0 = IMMCOUNT;
    const uint32_t reg = RegY<RG>(c);
    const uint32_t v = R.d[reg] & MASK<S>;
    uint32_t r;
    if constexpr (TYPE == SH_AS || TYPE == SH_LS)
    {
      if constexpr (LEFT)
      {
        if constexpr (S == 4)
        {
          if (REGCOUNT && n0 >= 33)
            B::DebugPrint("LSL_mule_u32");
          r = Shl<4>(v, n0);
          SetFlags<&M68kState::flagC, &M68kState::flagX>(n0 != 0 && BitAt<4>(v, 32 - n0));
        }
        else
        {
          const int n = n0 & 31;
          // Word 0x8001 by 1 gives 0x0002 with carry 1, from bit 16 - 1 = 15. A count equal to the
          // width takes its carry from bit 0; beyond it only zeros are shifted out and the carry
          // is 0.
          r = (v << n) & MASK<S>;
          SetFlags<&M68kState::flagC, &M68kState::flagX>(n != 0 && n <= w && ((v >> (w - n)) & 1));
        }
      }
      else
      {
        const int n = n0 & 31;
        if constexpr (TYPE == SH_AS)
        {
          // Widened with its sign, so the right shift brings in copies of the sign bit. Byte 0x81
          // by 1 becomes 0xC0, and the carry is the old bit 0.
          const int32_t sv = S == 1   ? static_cast<int8_t>(v)
                             : S == 2 ? static_cast<int16_t>(v)
                                      : static_cast<int32_t>(v);
          r = static_cast<uint32_t>(sv >> n) & MASK<S>;
          SetFlags<&M68kState::flagC, &M68kState::flagX>(n != 0 && n <= w && ((v >> (n - 1)) & 1));
        }
        else
        {
          r = v >> n;
          SetFlags<&M68kState::flagC, &M68kState::flagX>(n != 0 && ((v >> (n - 1)) & 1));
        }
      }
    }
    else if constexpr (TYPE == SH_RO)
    {
      if constexpr (LEFT)
      {
        // Whole turns drop out. A remainder of 0 is handled apart because v >> w would shift a
        // long by 32, which is undefined. Byte 0x81 by 1 gives 0x03, and C is bit 0, the bit that
        // came round.
        const int n = n0 % w;
        r = n ? ((v << n) | (v >> (w - n))) & MASK<S> : v;
        SetFlag(R.flagC, r & 1);
      }
      else
      {
        if (n0 == 0 || n0 > w)
          B::DebugPrint(S == 1 ? "ROR_ubyte" : S == 2 ? "ROR_uword" : "ROR_mule_u32");
        // The bits leaving at the bottom return at the top: byte 0x01 by 1 gives 0x80, and C is
        // the new top bit. X is not involved.
        r = (Shl<S>(v, w - n0) | Shr<S>(v, n0)) & MASK<S>;
        SetFlag(R.flagC, (r >> (w - 1)) & 1);
      }
    }
    else
    {
      const uint32_t x = Flag(R.flagX);
      if constexpr (LEFT)
      {
        if (n0 == 0 || n0 > w)
          B::DebugPrint(S == 1 ? "RCL_ubyte" : S == 2 ? "RCL_uword" : "RCL_mule_u32");
        // A rotation through w + 1 bits with X as the extra one. X lands at bit n0 - 1, and the
        // bits of v that passed through X follow below it. Byte 0xC0 with X = 0 by 2 gives 0x01,
        // with C and X set from the old bit 6.
        r = (Shl<S>(v, n0) | Shl<S>(x, n0 - 1) | Shr<S>(v, w + 1 - n0)) & MASK<S>;
        SetFlags<&M68kState::flagC, &M68kState::flagX>(BitAt<S>(v, w - n0));
      }
      else
      {
        if (n0 == 0 || n0 > w)
          B::DebugPrint(S == 1 ? "RCR_ubyte" : S == 2 ? "RCR_uword" : "RCR_mule_u32");
        // The same ring turned the other way: X lands at bit w - n0 and the low bits of v follow
        // above it. Byte 0x01 with X = 1 by 1 gives 0x80, with C and X set from the old bit 0.
        r = (Shr<S>(v, n0) | Shl<S>(x, w - n0) | Shl<S>(v, w + 1 - n0)) & MASK<S>;
        SetFlags<&M68kState::flagC, &M68kState::flagX>(n0 != 0 && BitAt<S>(v, n0 - 1));
      }
    }
    SetD<S>(reg, r);
    SetNZ<S>(r);
    SetFlag(R.flagV, 0);
    // The time grows with the count as given, up to 63, not with the count after reduction. A word
    // shift by 3 takes 2 + 6 on top of the opcode's 4, 12 in all.
    c.cyc -= (S == 4 ? 4 : 2) + 2 * n0;
    return Next(c);
  }

  // Memory shifts and rotates: one word, by one bit.
  template <int EK, int TYPE, bool LEFT>
  static void ShiftMem(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    Ctx c{o, p, k, b, l};
    const uint32_t a = ComputeEA<2, EK>(c, Ry(c));
    const uint32_t v = ReadMem<2>(c, a);
    uint32_t r, carry;
    // The old X is taken before the flags change, since ROXL and ROXR shift it in while the bit
    // shifted out becomes the new X.
    const uint32_t x = Flag(R.flagX);
    if constexpr (LEFT)
    {
      carry = v >> 15;
      if constexpr (TYPE == SH_RO)
        r = (v << 1) | carry;
      else if constexpr (TYPE == SH_ROX)
        r = (v << 1) | x;
      else
        r = v << 1;
    }
    else
    {
      carry = v & 1;
      if constexpr (TYPE == SH_AS)
        r = (v >> 1) | (v & 0x8000);
      else if constexpr (TYPE == SH_LS)
        r = v >> 1;
      else if constexpr (TYPE == SH_RO)
        r = (v >> 1) | (carry << 15);
      else
        r = (v >> 1) | (x << 15);
    }
    r &= 0xFFFF;
    Write<2>(c, a, r);
    SetFlag(R.flagC, carry);
    // ROL and ROR leave X alone; the other types copy the carry into it.
    if constexpr (TYPE != SH_RO)
      SetFlag(R.flagX, carry);
    SetNZ<2>(r);
    SetFlag(R.flagV, 0);
    // The game's idle loop ends the slice here when it shifts out a 0.
    if constexpr (TYPE == SH_AS && !LEFT && B::ASR_IDLE)
    {
      // pc is past the instruction by now, so the address compared is that of the instruction
      // after the shift. The result and flags are already stored, so EndSlice finds a finished
      // instruction in the state.
      if (c.pc == 0x1A714 && carry == 0)
      {
        Sync(c);
        B::EndSlice();
        Reload(c);
      }
    }
    return Next(c);
  }

  // ---- single-bit operations ----------------------------------------------------------------

  template <int OP> static uint32_t BitApply(uint32_t v, uint32_t mask)
  {
    // Z tells what the bit was before the operation, so it is taken from the old value.
    SetFlag(R.flagZ, (v & mask) == 0);
    if constexpr (OP == BIT_CHG)
      return v ^ mask;
    else if constexpr (OP == BIT_CLR)
      return v & ~mask;
    else if constexpr (OP == BIT_SET)
      return v | mask;
    else
      return v;
  }

  // The immediate form fetches its word here, so it must be called before the operand's address is
  // computed, whose extension words follow. The number is not yet in range: registers take it
  // modulo 32 and memory modulo 8, so bit 9 of a memory byte means bit 1.
  template <bool IMM> M68K_INLINE static uint32_t BitNumber(Ctx& c)
  {
    if constexpr (IMM)
      return Fetch16(c) & 0xFF;
    else
      return R.d[Rx(c)];
  }

  template <int OP, bool IMM>
  static void BitDn(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    Ctx c{o, p, k, b, l};
    const uint32_t n = BitNumber<IMM>(c) & 31;
    const uint32_t reg = Ry(c);
    R.d[reg] = BitApply<OP>(R.d[reg], 1u << n);
    c.cyc -= OP == BIT_TST ? 2 : OP == BIT_CLR ? 6 : 4;
    return Next(c);
  }

  template <int EK, int OP, bool IMM>
  static void BitMem(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    Ctx c{o, p, k, b, l};
    const uint32_t n = BitNumber<IMM>(c) & 7;
    const uint32_t a = ComputeEA<1, EK>(c, Ry(c));
    const uint32_t v = ReadMem<1>(c, a);
    const uint32_t r = BitApply<OP>(v, 1u << n);
    // BTST leaves memory unwritten, which matters for addresses served by page handlers.
    if constexpr (OP != BIT_TST)
      Write<1>(c, a, r);
    return Next(c);
  }

  // Resets the processor and runs the first instruction of the restarted program.
  static void Unassigned(uint32_t o, uint32_t p, int32_t k, uintptr_t b, uint32_t l)
  {
    Ctx c{o, p, k, b, l};
    // Puts the unknown opcode, and the pc past it, into the state for UnassignedOpcode; Reload
    // then picks up the pc where execution goes on.
    Sync(c);
    B::UnassignedOpcode();
    Reload(c);
    return Next(c);
  }

  // The operand routines as the rest of the machine calls them, on the state in memory.
  template <int S> static uint32_t PublicReadEA(uint32_t mode, uint32_t reg)
  {
    // Works on the state in memory with no block, so extension words are looked up one by one. The
    // state must be current on entry. Sync stores the pc moved past the operand's words and the
    // cycles it cost.
    Ctx c{R.opcode, R.pc, R.cycles, 0, 0};
    const uint32_t v = ReadEARt<S>(c, mode, reg);
    Sync(c);
    return v;
  }
  template <int S> static uint32_t PublicComputeEA(uint32_t mode, uint32_t reg)
  {
    Ctx c{R.opcode, R.pc, R.cycles, 0, 0};
    const uint32_t v = ComputeEARt<S>(c, mode, reg);
    Sync(c);
    return v;
  }

  // ---- table build --------------------------------------------------------------------------

  static inline Threaded* s_table = nullptr;

  // The handler goes to the opcodes equal to pattern under mask, minus those equal to
  // exceptPattern under exceptMask. The defaults except nothing, since op & 0 is never ~0. A later
  // call overwrites an earlier one, so the order of calls is part of the result.
  static void Set(Threaded h, uint32_t pattern, uint32_t mask, uint32_t exceptPattern = ~0u,
                  uint32_t exceptMask = 0)
  {
    for (uint32_t op = 0; op < 0x10000; op++)
      if ((op & mask) == pattern && (op & exceptMask) != exceptPattern)
        s_table[op] = h;
  }
  // Leaves out opcodes whose size bits 6-7 are both set, where the 68000 puts other instructions.
  // It makes a difference only where mask leaves one of those bits open.
  static void SetSized(Threaded h, uint32_t pattern, uint32_t mask)
  {
    Set(h, pattern, mask, 0xC0, 0xC0);
  }
  static void SetMem(Threaded h, uint32_t pattern, uint32_t mask)
  {
    Set(h, pattern, mask, 0, 0x30);
  }

  // As Set, with the handler chosen by each opcode's addressing mode in bits 0-5.
  static void SetEa(const EaTable& t, uint32_t pattern, uint32_t mask, uint32_t exceptPattern = ~0u,
                    uint32_t exceptMask = 0)
  {
    for (uint32_t op = 0; op < 0x10000; op++)
      if ((op & mask) == pattern && (op & exceptMask) != exceptPattern)
        s_table[op] = t[EaKindOf((op >> 3) & 7, op & 7)];
  }
  static void SetEaSized(const EaTable& t, uint32_t pattern, uint32_t mask)
  {
    SetEa(t, pattern, mask, 0xC0, 0xC0);
  }
  // Leaves out modes 0 and 1, which have bits 4-5 clear. The register forms of these patterns
  // belong to other handlers, such as ADDX, ABCD, EXG and MOVEP, and keep what is set for them.
  static void SetEaMem(const EaTable& t, uint32_t pattern, uint32_t mask)
  {
    SetEa(t, pattern, mask, 0, 0x30);
  }

// Builds the 15 handlers of fn at compile time with the kind as first template argument: (NegEa,
// 1) gives NegEa<0, 1> to NegEa<14, 1>. A handler used with it must take EK first. __VA_OPT__
// drops the comma for handlers with no other argument, such as Jmp.
#define M68K_EA_TABLE(fn, ...)                                                                     \
  ([]<std::size_t... I>(std::index_sequence<I...>) {                                               \
    return EaTable{{&fn<static_cast<int>(I) __VA_OPT__(, ) __VA_ARGS__>...}};                      \
  }(std::make_index_sequence<EA_KINDS>{}))

  template <int S>
  static void SetMove(uint32_t pattern, uint32_t mask, uint32_t exceptPattern, uint32_t exceptMask)
  {
    // Two indexes: the destination mode from bits 6-8, then the source kind from bits 0-5. Opcode
    // 0x3014 has destination mode 0 and source mode 2, so it gets Move<EA_IND, 2, EA_DN>.
    static constexpr std::array<EaTable, 8> byDest = {
        M68K_EA_TABLE(Move, S, 0), M68K_EA_TABLE(Move, S, 1), M68K_EA_TABLE(Move, S, 2),
        M68K_EA_TABLE(Move, S, 3), M68K_EA_TABLE(Move, S, 4), M68K_EA_TABLE(Move, S, 5),
        M68K_EA_TABLE(Move, S, 6), M68K_EA_TABLE(Move, S, 7)};
    for (uint32_t op = 0; op < 0x10000; op++)
      if ((op & mask) == pattern && (op & exceptMask) != exceptPattern)
        s_table[op] = byDest[(op >> 6) & 7][EaKindOf((op >> 3) & 7, op & 7)];
  }

  template <int OP> static void SetAluDnEa(uint32_t base)
  {
    SetEaMem(M68K_EA_TABLE(AluDnEa, OP, 1), base + 0x100, 0xF1C0);
    SetEaMem(M68K_EA_TABLE(AluDnEa, OP, 2), base + 0x140, 0xF1C0);
    SetEaMem(M68K_EA_TABLE(AluDnEa, OP, 4), base + 0x180, 0xF1C0);
  }
  // All addressing modes, unlike SetAluDnEa, because a register is a valid source here. Bit 8
  // clear marks this direction and bits 6-7 hold the size.
  template <int OP> static void SetAluEaDn(uint32_t base)
  {
    SetEa(M68K_EA_TABLE(AluEaDn, OP, 1), base + 0x000, 0xF1C0);
    SetEa(M68K_EA_TABLE(AluEaDn, OP, 2), base + 0x040, 0xF1C0);
    SetEa(M68K_EA_TABLE(AluEaDn, OP, 4), base + 0x080, 0xF1C0);
  }
  // Memory and data registers have different handlers; the address register forms are set by
  // neither call. Mode 7 with register 4 is filled as well, and Build later gives those opcodes to
  // the forms for CCR and SR.
  template <int OP> static void SetImm(uint32_t base)
  {
    SetEaMem(M68K_EA_TABLE(ImmEa, OP, 1), base + 0x00, 0xFFC0);
    Set(&ImmDn<OP, 1>, base + 0x00, 0xFFF8);
    SetEaMem(M68K_EA_TABLE(ImmEa, OP, 2), base + 0x40, 0xFFC0);
    Set(&ImmDn<OP, 2>, base + 0x40, 0xFFF8);
    SetEaMem(M68K_EA_TABLE(ImmEa, OP, 4), base + 0x80, 0xFFC0);
    Set(&ImmDn<OP, 4>, base + 0x80, 0xFFF8);
  }
  // Binds the eight quick values to their opcodes. The value 8 is encoded as 0 in bits 9-11, which
  // the & 7 takes care of.
  template <int OP, int S, uint32_t... Q>
  static void SetQuickEach(uint32_t pattern, std::integer_sequence<uint32_t, Q...>)
  {
    ((Set(&QuickDn<OP, S, Q + 1>, pattern | (((Q + 1) & 7) << 9), 0xFFF8)), ...);
  }
  template <int OP, int S> static void SetQuick(uint32_t pattern)
  {
    SetQuickEach<OP, S>(pattern, std::make_integer_sequence<uint32_t, 8>{});
  }
  template <int OP, bool IMM> static void SetBit(uint32_t pattern, uint32_t mask)
  {
    SetEaMem(M68K_EA_TABLE(BitMem, OP, IMM), pattern, mask);
    // The immediate form fixes bits 9-11 in its pattern, while in the other form they name Dx, so
    // the mask leaves them open.
    Set(&BitDn<OP, IMM>, pattern, IMM ? 0xFFF8 : 0xF1F8);
  }
  // Immediate counts 1-8 (field value 0 is 8) each have their own handler.
  template <int TYPE, bool LEFT, int S, int... I>
  static void SetShiftCounts(uint32_t pattern, std::integer_sequence<int, I...>)
  {
    ((Set(&ShiftReg<TYPE, LEFT, S, I + 1>, pattern | (static_cast<uint32_t>((I + 1) & 7) << 9),
          0xFFF8)),
     ...);
  }
  template <int TYPE, bool LEFT> static void SetShift()
  {
    // Register forms hold the type in bits 3-4, with bit 5 telling a register count from an
    // immediate one; memory forms hold the type in bits 9-10. LSL.W #1,D0 comes out as 0xE040 |
    // 0x100 | 0x08 | 0x200 = 0xE348.
    const uint32_t dir = LEFT ? 0x100 : 0;
    const uint32_t type = static_cast<uint32_t>(TYPE) << 3;
    SetSized(&ShiftReg<TYPE, LEFT, 1, 0>, 0xE020 | dir | type, 0xF1F8);
    SetSized(&ShiftReg<TYPE, LEFT, 2, 0>, 0xE060 | dir | type, 0xF1F8);
    SetSized(&ShiftReg<TYPE, LEFT, 4, 0>, 0xE0A0 | dir | type, 0xF1F8);
    SetShiftCounts<TYPE, LEFT, 1>(0xE000 | dir | type, std::make_integer_sequence<int, 8>{});
    SetShiftCounts<TYPE, LEFT, 2>(0xE040 | dir | type, std::make_integer_sequence<int, 8>{});
    SetShiftCounts<TYPE, LEFT, 4>(0xE080 | dir | type, std::make_integer_sequence<int, 8>{});
    SetEa(M68K_EA_TABLE(ShiftMem, TYPE, LEFT), 0xE0C0 | dir | (static_cast<uint32_t>(TYPE) << 9),
          0xFFC0);
  }
  // The order matters twice. The 16-bit branches overwrite the entries with displacement byte 0
  // that the 8-bit ones filled, and DBcc overwrites the mode-1 entries of Scc. In the branches
  // condition 1, which would never be taken, stands for BSR.
  template <int... C> static void SetConditions(std::integer_sequence<int, C...>)
  {
    ((Set(C == 1 ? &Bsr8 : &Bcc8<C>, 0x6000u | (C << 8), 0xFF00)), ...);
    ((Set(C == 1 ? &Bsr16 : &Bcc16<C>, 0x6000u | (C << 8), 0xFFFF)), ...);
    ((SetEa(M68K_EA_TABLE(Scc), 0x50C0u | (C << 8), 0xFFC0)), ...);
    ((Set(&Dbcc<C>, 0x50C8u | (C << 8), 0xFFF8)), ...);
  }

  // Fills the table in its fixed order; later groups overwrite earlier ones.
  static void Build(Threaded* table)
  {
    // The setters write through s_table, so it must point at the table first, and two tables
    // cannot be built at the same time.
    s_table = table;
    // Opcodes that no later group claims keep this entry and so reset the processor when run.
    for (uint32_t op = 0; op < 0x10000; op++)
      table[op] = &Unassigned;

    SetSized(&Cmpm<1>, 0xB108, 0xF1F8); // 1
    SetSized(&Cmpm<2>, 0xB148, 0xF1F8);
    SetSized(&Cmpm<4>, 0xB188, 0xF1F8);
    SetEaMem(M68K_EA_TABLE(NegEa, 1), 0x4400, 0xFFC0); // 2-3
    SetEaMem(M68K_EA_TABLE(NegEa, 2), 0x4440, 0xFFC0);
    SetEaMem(M68K_EA_TABLE(NegEa, 4), 0x4480, 0xFFC0);
    Set(&NegDn<1>, 0x4400, 0xFFF8);
    Set(&NegDn<2>, 0x4440, 0xFFF8);
    Set(&NegDn<4>, 0x4480, 0xFFF8);
    SetEaMem(M68K_EA_TABLE(NotEa, 1), 0x4600, 0xFFC0); // 4-5
    SetEaMem(M68K_EA_TABLE(NotEa, 2), 0x4640, 0xFFC0);
    SetEaMem(M68K_EA_TABLE(NotEa, 4), 0x4680, 0xFFC0);
    Set(&NotDn<1>, 0x4600, 0xFFF8);
    Set(&NotDn<2>, 0x4640, 0xFFF8);
    Set(&NotDn<4>, 0x4680, 0xFFF8);
    SetAluDnEa<OP_OR>(0x8000); // 6-13
    SetAluEaDn<OP_OR>(0x8000);
    SetAluDnEa<OP_SUB>(0x9000);
    SetAluEaDn<OP_SUB>(0x9000);
    SetAluDnEa<OP_AND>(0xC000);
    SetAluEaDn<OP_AND>(0xC000);
    SetAluDnEa<OP_ADD>(0xD000);
    SetAluEaDn<OP_ADD>(0xD000);
    SetEa(M68K_EA_TABLE(AluA, OP_ADD, 2), 0xD0C0, 0xF1C0); // 14
    SetEa(M68K_EA_TABLE(AluA, OP_ADD, 4), 0xD1C0, 0xF1C0);
    SetEa(M68K_EA_TABLE(AluA, OP_SUB, 2), 0x90C0, 0xF1C0);
    SetEa(M68K_EA_TABLE(AluA, OP_SUB, 4), 0x91C0, 0xF1C0);
    SetEaSized(M68K_EA_TABLE(AluEaDn, OP_CMP, 1), 0xB000, 0xF1C0); // 15
    SetEaSized(M68K_EA_TABLE(AluEaDn, OP_CMP, 2), 0xB040, 0xF1C0);
    SetEaSized(M68K_EA_TABLE(AluEaDn, OP_CMP, 4), 0xB080, 0xF1C0);
    SetAluDnEa<OP_EOR>(0xB000); // 16-17
    Set(&EorDnDn<1>, 0xB100, 0xF1F8);
    Set(&EorDnDn<2>, 0xB140, 0xF1F8);
    Set(&EorDnDn<4>, 0xB180, 0xF1F8);
    SetEa(M68K_EA_TABLE(Jsr), 0x4E80, 0xFFC0); // 18-20
    // These two overwrite entries the general JSR has just filled, so they must follow it.
    Set(&JsrAbsL, 0x4EB9, 0xFFFF);
    Set(&JsrPcDisp, 0x4EBA, 0xFFFF);
    SetEa(M68K_EA_TABLE(Jmp), 0x4EC0, 0xFFC0);
    SetEaMem(M68K_EA_TABLE(ClrEa, 1), 0x4200, 0xFFC0); // 21-22
    SetEaMem(M68K_EA_TABLE(ClrEa, 2), 0x4240, 0xFFC0);
    SetEaMem(M68K_EA_TABLE(ClrEa, 4), 0x4280, 0xFFC0);
    Set(&ClrDn<1>, 0x4200, 0xFFF8);
    Set(&ClrDn<2>, 0x4240, 0xFFF8);
    Set(&ClrDn<4>, 0x4280, 0xFFF8);
    SetEa(M68K_EA_TABLE(CmpA, 2), 0xB0C0, 0xF1C0); // 23
    SetEa(M68K_EA_TABLE(CmpA, 4), 0xB1C0, 0xF1C0);
    Set(&Moveq, 0x7000, 0xF100);                                 // 24
    SetEaMem(M68K_EA_TABLE(QuickEa, OP_ADD, 1), 0x5000, 0xF1C0); // 25-27
    SetEaMem(M68K_EA_TABLE(QuickEa, OP_ADD, 2), 0x5040, 0xF1C0);
    SetEaMem(M68K_EA_TABLE(QuickEa, OP_ADD, 4), 0x5080, 0xF1C0);
    SetQuick<OP_ADD, 1>(0x5000);
    SetQuick<OP_ADD, 2>(0x5040);
    SetQuick<OP_ADD, 4>(0x5080);
    Set(&QuickAn<OP_ADD>, 0x5048, 0xF1F8);
    Set(&QuickAn<OP_ADD>, 0x5088, 0xF1F8);
    SetEaMem(M68K_EA_TABLE(QuickEa, OP_SUB, 1), 0x5100, 0xF1C0); // 28-30
    SetEaMem(M68K_EA_TABLE(QuickEa, OP_SUB, 2), 0x5140, 0xF1C0);
    SetEaMem(M68K_EA_TABLE(QuickEa, OP_SUB, 4), 0x5180, 0xF1C0);
    SetQuick<OP_SUB, 1>(0x5100);
    SetQuick<OP_SUB, 2>(0x5140);
    SetQuick<OP_SUB, 4>(0x5180);
    Set(&QuickAn<OP_SUB>, 0x5148, 0xF1F8);
    Set(&QuickAn<OP_SUB>, 0x5188, 0xF1F8);
    SetEaSized(M68K_EA_TABLE(Tst, 1), 0x4A00, 0xFFC0); // 31-32
    SetEaSized(M68K_EA_TABLE(Tst, 2), 0x4A40, 0xFFC0);
    SetEaSized(M68K_EA_TABLE(Tst, 4), 0x4A80, 0xFFC0);
    Set(&TstAbsLByte, 0x4A39, 0xFFFF);
    SetImm<OP_OR>(0x0000); // 33-42
    SetImm<OP_AND>(0x0200);
    SetImm<OP_SUB>(0x0400);
    SetImm<OP_ADD>(0x0600);
    SetImm<OP_EOR>(0x0A00);
    SetEaSized(M68K_EA_TABLE(Cmpi, 1), 0x0C00, 0xFFC0); // 43
    SetEaSized(M68K_EA_TABLE(Cmpi, 2), 0x0C40, 0xFFC0);
    SetEaSized(M68K_EA_TABLE(Cmpi, 4), 0x0C80, 0xFFC0);
    // These opcodes look like byte or word immediates to mode 7, register 4, and were filled as
    // such by SetImm, so these lines have to come later.
    Set(&ImmSr<OP_OR, false>, 0x003C, 0xFFFF); // 44-46
    Set(&ImmSr<OP_OR, true>, 0x007C, 0xFFFF);
    Set(&ImmSr<OP_AND, false>, 0x023C, 0xFFFF);
    Set(&ImmSr<OP_AND, true>, 0x027C, 0xFFFF);
    Set(&ImmSr<OP_EOR, false>, 0x0A3C, 0xFFFF);
    Set(&ImmSr<OP_EOR, true>, 0x0A7C, 0xFFFF);
    SetBit<BIT_TST, false>(0x0100, 0xF1C0); // 47-48
    SetBit<BIT_CHG, false>(0x0140, 0xF1C0);
    SetBit<BIT_CLR, false>(0x0180, 0xF1C0);
    SetBit<BIT_SET, false>(0x01C0, 0xF1C0);
    SetBit<BIT_TST, true>(0x0800, 0xFFC0); // 49
    SetBit<BIT_CHG, true>(0x0840, 0xFFC0);
    SetBit<BIT_CLR, true>(0x0880, 0xFFC0);
    SetBit<BIT_SET, true>(0x08C0, 0xFFC0);
    // Takes the mode-1 entries of the bit operations on a Dx number, which SetBit leaves unset.
    // Bits 6-7 stay open here and are decoded by the handler as size and direction.
    Set(&Movep, 0x0108, 0xF138);           // 50
    Set(&Moves, 0x0E00, 0xFF00);           // 51
    SetMove<1>(0x1000, 0xF000, 0, 0x01C0); // 52-57
    SetMove<1>(0x1000, 0xF1C0, ~0u, 0);
    // The first call covers destination modes 2-7, since the exception matches when bits 7-8 are
    // clear; the next two fill in modes 0 and 1. For bytes the exception covers mode 0 alone.
    SetMove<2>(0x3000, 0xF000, 0, 0x0180);
    SetMove<2>(0x3000, 0xF1C0, ~0u, 0);
    SetMove<2>(0x3040, 0xF1C0, ~0u, 0);
    SetMove<4>(0x2000, 0xF000, 0, 0x0180);
    SetMove<4>(0x2000, 0xF1C0, ~0u, 0);
    SetMove<4>(0x2040, 0xF1C0, ~0u, 0);
    SetEa(M68K_EA_TABLE(MoveToSr), 0x46C0, 0xFFC0); // 58-60
    SetEaMem(M68K_EA_TABLE(MoveFromSr), 0x40C0, 0xFFC0);
    Set(&MoveFromSr<EA_DN>, 0x40C0, 0xFFF8);
    SetEa(M68K_EA_TABLE(Lea), 0x41C0, 0xF1C0);            // 61
    SetConditions(std::make_integer_sequence<int, 16>{}); // 62-65
    SetShift<SH_AS, false>();                             // 66-73
    SetShift<SH_AS, true>();
    SetShift<SH_LS, false>();
    SetShift<SH_LS, true>();
    SetShift<SH_ROX, false>();
    SetShift<SH_ROX, true>();
    SetShift<SH_RO, false>();
    SetShift<SH_RO, true>();
    SetEaMem(M68K_EA_TABLE(Pea), 0x4840, 0xFFC0); // 74
    Set(&Nop, 0x4E70, 0xFFFF);                    // 75: RESET does not reset the board
    Set(&Nop, 0x4E71, 0xFFFF);
    Set(&Stop, 0x4E72, 0xFFFF);
    Set(&Rte, 0x4E73, 0xFFFF);
    Set(&Rtd, 0x4E74, 0xFFFF);
    Set(&Rts, 0x4E75, 0xFFFF);
    Set(&Trapv, 0x4E76, 0xFFFF);
    Set(&Rtr, 0x4E77, 0xFFFF);
    // Fits into the data register forms that the PEA line above left out.
    Set(&Swap, 0x4840, 0xFFF8); // 76
    Set(&ExtW, 0x4880, 0xFFF8);
    Set(&ExtL, 0x48C0, 0xFFF8);
    SetEa(M68K_EA_TABLE(Mul, false), 0xC0C0, 0xF1C0); // 77
    SetEa(M68K_EA_TABLE(Mul, true), 0xC1C0, 0xF1C0);
    SetEa(M68K_EA_TABLE(Divu), 0x80C0, 0xF1C0);
    SetEa(M68K_EA_TABLE(Divs), 0x81C0, 0xF1C0);
    Set(&MovemToMem<2, EA_IND>, 0x4890, 0xFFF8); // 78
    Set(&MovemToMem<4, EA_IND>, 0x48D0, 0xFFF8);
    Set(&MovemToMem<2, EA_DISP>, 0x48A8, 0xFFF8);
    Set(&MovemToMem<4, EA_DISP>, 0x48E8, 0xFFF8);
    Set(&MovemToMem<2, EA_INDEX>, 0x48B0, 0xFFF8);
    Set(&MovemToMem<4, EA_INDEX>, 0x48F0, 0xFFF8);
    Set(&MovemToMem<2, 7>, 0x48B8, 0xFFF8);
    Set(&MovemToMem<4, 7>, 0x48F8, 0xFFF8);
    Set(&MovemToMem<2, EA_PREDEC>, 0x48A0, 0xFFF8);
    Set(&MovemToMem<4, EA_PREDEC>, 0x48E0, 0xFFF8);
    Set(&MovemToReg<2, EA_IND>, 0x4C90, 0xFFF8); // 79
    Set(&MovemToReg<4, EA_IND>, 0x4CD0, 0xFFF8);
    Set(&MovemToReg<2, EA_DISP>, 0x4CA8, 0xFFF8);
    Set(&MovemToReg<4, EA_DISP>, 0x4CE8, 0xFFF8);
    Set(&MovemToReg<2, EA_INDEX>, 0x4CB0, 0xFFF8);
    Set(&MovemToReg<4, EA_INDEX>, 0x4CF0, 0xFFF8);
    Set(&MovemToReg<2, 7>, 0x4CB8, 0xFFF8);
    Set(&MovemToReg<4, 7>, 0x4CF8, 0xFFF8);
    Set(&MovemToReg<2, EA_POSTINC>, 0x4C98, 0xFFF8);
    Set(&MovemToReg<4, EA_POSTINC>, 0x4CD8, 0xFFF8);
    Set(&Link, 0x4E50, 0xFFF8); // 80
    Set(&Unlk, 0x4E58, 0xFFF8);
    // EXG and ABCD use the register-mode entries of AND Dn,<ea>, which SetAluDnEa does not fill.
    Set(&ExgDD, 0xC140, 0xF1F8); // 81
    Set(&ExgAA, 0xC148, 0xF1F8);
    Set(&ExgDA, 0xC188, 0xF1F8);
    Set(&MoveToUsp, 0x4E60, 0xFFF8); // 82
    Set(&MoveFromUsp, 0x4E68, 0xFFF8);
    SetEa(M68K_EA_TABLE(MoveToCcr), 0x44C0, 0xFFC0); // 83
    Set(&Abcd, 0xC100, 0xF1F8);                      // 84
    Set(&Addx<1>, 0xD100, 0xF1F8);                   // 85
    Set(&Addx<2>, 0xD140, 0xF1F8);
    Set(&Addx<4>, 0xD180, 0xF1F8);
    Set(&Movec, 0x4E7A, 0xFFFE); // 86
    // The mask leaves bit 3 open and so covers the register and the memory form; the next line
    // then takes the memory form back.
    Set(&Sbcd, 0x8100, 0xF1F0);  // 87-88
    Set(&SbcdMem, 0x8108, 0xF1F8);
    // The mask leaves bits 3 and 7 open. Bit 3 gives both encodings to the one handler; with bit 7
    // set the size bits would both be 1, which is SUBA.L, and SetSized keeps those opcodes out.
    SetSized(&SubxW, 0x9140, 0xF170); // 89
    Set(&MoveWA4D0, 0x3014, 0xFFFF);  // 90
    // Has to run last: it replaces entries by comparing them with the general handlers, so
    // anything set after it would stay general.
    SpecialiseRegisters();
  }

  // The most frequent register forms get a handler per register pair, so that they decode
  // nothing. Only entries that still hold the general handler are replaced.
  using RegTable = std::array<Threaded, 64>;
  // Finds opcodes by the handler they hold, not by pattern, so entries that another group
  // overwrote are left alone. The index is rx * 8 + ry, the same number the handler was built with
  // as RG: ADD.W D1,D0, 0xD041, gets entry 1.
  static void Specialise(Threaded general, const RegTable& t)
  {
    for (uint32_t op = 0; op < 0x10000; op++)
      if (s_table[op] == general)
        s_table[op] = t[((op >> 9) & 7) * 8 + (op & 7)];
  }
// Adds the register pair as the last template argument, so a handler used with it must have RG at
// the end of its list, with its other arguments given in full.
#define M68K_REG_TABLE(fn, ...)                                                                    \
  ([]<std::size_t... I>(std::index_sequence<I...>) {                                               \
    return RegTable{{&fn<__VA_ARGS__, static_cast<int>(I)>...}};                                   \
  }(std::make_index_sequence<64>{}))
  // Handlers that use only ry: one per ry, repeated for every rx.
#define M68K_RY_TABLE(fn, ...)                                                                     \
  ([]<std::size_t... I>(std::index_sequence<I...>) {                                               \
    return RegTable{{&fn<__VA_ARGS__, static_cast<int>(I & 7)>...}};                               \
  }(std::make_index_sequence<64>{}))
  // The first template argument of each pair names the general handler and must match the rest of
  // the table's arguments exactly; a mismatch would put a different operation into the entries.
  template <int S> static void SpecialiseSized()
  {
    Specialise(&Move<EA_DN, S, EA_DN>, M68K_REG_TABLE(Move, EA_DN, S, EA_DN));
    Specialise(&Move<EA_AN, S, EA_DN>, M68K_REG_TABLE(Move, EA_AN, S, EA_DN));
    Specialise(&Move<EA_IND, S, EA_DN>, M68K_REG_TABLE(Move, EA_IND, S, EA_DN));
    Specialise(&Move<EA_POSTINC, S, EA_DN>, M68K_REG_TABLE(Move, EA_POSTINC, S, EA_DN));
    Specialise(&Move<EA_DN, S, EA_IND>, M68K_REG_TABLE(Move, EA_DN, S, EA_IND));
    Specialise(&AluEaDn<EA_DN, OP_ADD, S>, M68K_REG_TABLE(AluEaDn, EA_DN, OP_ADD, S));
    Specialise(&AluEaDn<EA_DN, OP_SUB, S>, M68K_REG_TABLE(AluEaDn, EA_DN, OP_SUB, S));
    Specialise(&AluEaDn<EA_DN, OP_AND, S>, M68K_REG_TABLE(AluEaDn, EA_DN, OP_AND, S));
    Specialise(&AluEaDn<EA_DN, OP_OR, S>, M68K_REG_TABLE(AluEaDn, EA_DN, OP_OR, S));
    Specialise(&AluEaDn<EA_DN, OP_CMP, S>, M68K_REG_TABLE(AluEaDn, EA_DN, OP_CMP, S));
    Specialise(&ImmDn<OP_OR, S>, M68K_RY_TABLE(ImmDn, OP_OR, S));
    Specialise(&ImmDn<OP_AND, S>, M68K_RY_TABLE(ImmDn, OP_AND, S));
    Specialise(&ImmDn<OP_SUB, S>, M68K_RY_TABLE(ImmDn, OP_SUB, S));
    Specialise(&ImmDn<OP_ADD, S>, M68K_RY_TABLE(ImmDn, OP_ADD, S));
    Specialise(&ImmDn<OP_EOR, S>, M68K_RY_TABLE(ImmDn, OP_EOR, S));
    SpecialiseQuick<S>(std::make_integer_sequence<uint32_t, 8>{});
    SpecialiseShifts<S>(std::make_integer_sequence<int, 8>{});
  }
  // Bits 9-11 hold the count in these opcodes, not a register, and the count is already part of
  // the handler. So only ry varies, and the table repeats its eight handlers for each value of
  // those bits.
  template <int S, int N> static void SpecialiseShiftOne()
  {
    Specialise(&ShiftReg<SH_AS, false, S, N>, M68K_RY_TABLE(ShiftReg, SH_AS, false, S, N));
    Specialise(&ShiftReg<SH_AS, true, S, N>, M68K_RY_TABLE(ShiftReg, SH_AS, true, S, N));
    Specialise(&ShiftReg<SH_LS, false, S, N>, M68K_RY_TABLE(ShiftReg, SH_LS, false, S, N));
    Specialise(&ShiftReg<SH_LS, true, S, N>, M68K_RY_TABLE(ShiftReg, SH_LS, true, S, N));
  }
  // Arithmetic and logical shifts by an immediate count.
  template <int S, int... N> static void SpecialiseShifts(std::integer_sequence<int, N...>)
  {
    (SpecialiseShiftOne<S, N + 1>(), ...);
  }
  // As with the shifts, bits 9-11 encode Q here, which the general handler already has fixed.
  template <int S, uint32_t Q> static void SpecialiseQuickOne()
  {
    Specialise(&QuickDn<OP_ADD, S, Q>, M68K_RY_TABLE(QuickDn, OP_ADD, S, Q));
    Specialise(&QuickDn<OP_SUB, S, Q>, M68K_RY_TABLE(QuickDn, OP_SUB, S, Q));
  }
  template <int S, uint32_t... Q> static void SpecialiseQuick(std::integer_sequence<uint32_t, Q...>)
  {
    (SpecialiseQuickOne<S, Q + 1>(), ...);
  }
  // LEA d16(An),Am has one operand size, so it is handled apart from the three sized groups.
  static void SpecialiseRegisters()
  {
    SpecialiseSized<1>();
    SpecialiseSized<2>();
    SpecialiseSized<4>();
    Specialise(&Lea<EA_DISP>, M68K_REG_TABLE(Lea, EA_DISP));
  }
#undef M68K_RY_TABLE
#undef M68K_REG_TABLE
#undef M68K_EA_TABLE
};
} // namespace m68k
