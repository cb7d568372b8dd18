// The board's processor, instruction group by group, against hand-worked results: programs
// assembled here run from RAM at 0x80001000 in kernel mode with the FPU usable and FR set.
#include "board/cpu/mips3.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

using namespace board::cpu;

namespace
{
// ---- a small assembler ----
constexpr uint32_t R(int funct, int rs, int rt, int rd, int sa = 0)
{
  // The top six bits stay 0, the opcode whose operation is picked by funct. R(33, 1, 2, 3) gives
  // 0x00221821, addu r3, r1, r2.
  return uint32_t(rs) << 21 | uint32_t(rt) << 16 | uint32_t(rd) << 11 | uint32_t(sa) << 6 |
         uint32_t(funct);
}
constexpr uint32_t I(int op, int rs, int rt, uint32_t imm)
{
  // The mask keeps a negative immediate out of the register fields: Addiu(2, 0, -1) gives
  // 0x2402FFFF.
  return uint32_t(op) << 26 | uint32_t(rs) << 21 | uint32_t(rt) << 16 | (imm & 0xFFFF);
}
constexpr uint32_t NOP = 0;
// Offsets count instructions from the delay slot, not from the branch: off 2 in a branch at CODE
// goes to CODE + 4 + 8.
constexpr uint32_t Beq(int rs, int rt, int off)
{
  return I(4, rs, rt, uint32_t(off));
}
constexpr uint32_t Bnel(int rs, int rt, int off)
{
  return I(21, rs, rt, uint32_t(off));
}
constexpr uint32_t Addiu(int rt, int rs, int imm)
{
  return I(9, rs, rt, uint32_t(imm));
}
// Takes its operands in assembler order, target first, while I() wants the base register first.
constexpr uint32_t Lw(int rt, int base, int off)
{
  return I(35, base, rt, uint32_t(off));
}
constexpr uint32_t Sw(int rt, int base, int off)
{
  return I(43, base, rt, uint32_t(off));
}
constexpr uint32_t Mtc0(int rt, int rd)
{
  return 0x40800000u | uint32_t(rt) << 16 | uint32_t(rd) << 11;
}
constexpr uint32_t Mfc0(int rt, int rd)
{
  return 0x40000000u | uint32_t(rt) << 16 | uint32_t(rd) << 11;
}
constexpr uint32_t ERET = 0x42000018, TLBWI = 0x42000002, TLBP = 0x42000008, TLBR = 0x42000001;
constexpr uint32_t TLBWR = 0x42000006;
// FPU: fmt 16 single, 17 double.
constexpr uint32_t Fop(int fmt, int funct, int fd, int fs, int ft = 0)
{
  // Operands are given as the assembler writes them, fd, fs, ft, but are encoded the other way
  // round: Fop(16, 0, 4, 2, 3) is 0x46031100, add.s f4, f2, f3.
  return 0x44000000u | uint32_t(fmt) << 21 | uint32_t(ft) << 16 | uint32_t(fs) << 11 |
         uint32_t(fd) << 6 | uint32_t(funct);
}
constexpr uint32_t Bc1t(int off)
{
  return 0x45010000u | (uint32_t(off) & 0xFFFF);
}
constexpr uint32_t Ctc1(int rt, int fs)
{
  return 0x44C00000u | uint32_t(rt) << 16 | uint32_t(fs) << 11;
}

// An unmapped kernel address: dropping the top three bits gives physical 0x1000, so code runs with
// nothing in the TLB.
constexpr uint32_t CODE = 0x80001000;
constexpr uint32_t DATA = 0x80004000;          // physical 0x4000
constexpr uint32_t DEVICE = 0xB0000000;        // physical 0x10000000: the test bus's one register
constexpr uint32_t SR_KERNEL_FPU = 0x24000000; // CU1, FR

// Answers for a single word register and refuses any other address or size by returning false,
// which the processor has to turn into a bus error.
class TestBus : public MipsBus
{
public:
  bool Load(uint32_t phys, int size, uint64_t& value) override
  {
    if (phys != 0x10000000 || size != 4)
      return false;
    value = reg;
    return true;
  }
  bool Store(uint32_t phys, int size, uint64_t value) override
  {
    if (phys != 0x10000000 || size != 4)
      return false;
    reg = uint32_t(value);
    return true;
  }
  // The lines are given at their bit positions in Cause, so 0x0400 is IP2 and can be compared
  // directly with the mask bits in Status.
  uint32_t Lines() override { return lines; }
  uint32_t reg = 0x12345678;
  uint32_t lines = 0;
};

class Mips3Test : public ::testing::Test
{
protected:
  // The processor is handed the address of ram's storage, so ram is declared before cpu and must
  // not be resized. Status and pc are set by hand, without Reset, so a test starts outside the
  // boot vectors.
  Mips3Test() : ram(1u << 20), cpu(bus, ram.data(), uint32_t(ram.size()))
  {
    cpu.cp0[CP0_STATUS] = SR_KERNEL_FPU;
    cpu.pc = CODE;
  }
  void Load(std::initializer_list<uint32_t> words, uint32_t at = CODE)
  {
    // Works for the unmapped segments, where the low 29 bits are the physical address. Tests load
    // new words over code that has already run and expect the next step to execute them.
    uint32_t phys = at & 0x1FFFFFFF;
    for (uint32_t w : words)
    {
      std::memcpy(&ram[phys], &w, 4);
      phys += 4;
    }
  }
  // Reads RAM behind the processor's back, without the TLB, so a test can check where a mapped
  // store really landed.
  uint32_t Word(uint32_t vaddr) const
  {
    uint32_t w;
    std::memcpy(&w, &ram[vaddr & 0x1FFFFFFF], 4);
    return w;
  }
  // The exception code is bits 2 to 6 of Cause.
  uint32_t Code() const { return (cpu.cp0[CP0_CAUSE] >> 2) & 31; }
  std::vector<uint8_t> ram;
  TestBus bus;
  Mips3 cpu;
};

// ---- arithmetic, logic, shifts ----

struct AluCase
{
  const char* name;
  uint32_t word; // rd = 3, rs = 1, rt = 2
  uint64_t rs, rt;
  uint64_t rd;   // expected (unchanged 0xDEAD when it traps)
  uint32_t trap; // 0: none, else the exception code
};

TEST_F(Mips3Test, ArithmeticLogicAndShifts)
{
  // The rows sit on the edges of the 64-bit registers. 32-bit operations leave a sign-extended
  // result, so addu of 0x7FFFFFFF and 1 fills the upper half with ones. Variable shifts use the
  // low bits of the count: 33 & 31 is 1 for srav, 127 & 63 is 63 for dsrlv. An immediate of 0xFFFF
  // is -1 to daddiu and tgei, the largest unsigned value to sltiu, and plain 0xFFFF to andi.
  const AluCase cases[] = {
      {"add", R(32, 1, 2, 3), 5, 7, 12, 0},
      {"add overflows", R(32, 1, 2, 3), 0x7FFFFFFF, 1, 0xDEAD, MIPS_EXC_OV},
      {"addu wraps, sign-extended", R(33, 1, 2, 3), 0x7FFFFFFF, 1, 0xFFFFFFFF80000000ull, 0},
      {"sub overflows", R(34, 1, 2, 3), 0xFFFFFFFF80000000ull, 1, 0xDEAD, MIPS_EXC_OV},
      {"subu", R(35, 1, 2, 3), 1, 2, ~0ull, 0},
      {"dadd overflows", R(44, 1, 2, 3), 0x7FFFFFFFFFFFFFFFull, 1, 0xDEAD, MIPS_EXC_OV},
      {"daddu wraps", R(45, 1, 2, 3), 0x7FFFFFFFFFFFFFFFull, 1, 0x8000000000000000ull, 0},
      {"slt signed", R(42, 1, 2, 3), ~0ull, 1, 1, 0},
      {"sltu unsigned", R(43, 1, 2, 3), ~0ull, 1, 0, 0},
      {"nor", R(39, 1, 2, 3), 0xF0, 0x0F, ~0xFFull, 0},
      {"sll 0 sign-extends the low word", R(0, 0, 2, 3, 0), 0, 0x1234567880000000ull,
       0xFFFFFFFF80000000ull, 0},
      {"srl works on the low word", R(2, 0, 2, 3, 4), 0, 0xFFFFFFFF80000000ull, 0x08000000, 0},
      {"sra", R(3, 0, 2, 3, 4), 0, 0x80000000, 0xFFFFFFFFF8000000ull, 0},
      {"srav takes 5 bits", R(7, 1, 2, 3), 33, 0x80000000, 0xFFFFFFFFC0000000ull, 0},
      {"dsll32", R(60, 0, 2, 3, 1), 0, 1, 0x200000000ull, 0},
      {"dsra32", R(63, 0, 2, 3, 0), 0, 0x8000000000000000ull, 0xFFFFFFFF80000000ull, 0},
      {"dsrlv takes 6 bits", R(22, 1, 2, 3), 63 + 64, 0x8000000000000000ull, 1, 0},
      {"teq traps", R(52, 1, 2, 0), 4, 4, 0xDEAD, MIPS_EXC_TR},
      {"tne does not", R(54, 1, 2, 0), 4, 4, 0xDEAD, 0},
      {"addi overflows", I(8, 1, 3, 1), 0x7FFFFFFF, 0, 0xDEAD, MIPS_EXC_OV},
      {"daddiu negative", I(25, 1, 3, 0xFFFF), 0, 0, ~0ull, 0},
      {"sltiu compares sign-extended", I(11, 1, 3, 0xFFFF), 5, 0, 1, 0},
      {"andi zero-extends", I(12, 1, 3, 0xFFFF), ~0ull, 0, 0xFFFF, 0},
      {"lui sign-extends", I(15, 0, 3, 0x8000), 0, 0, 0xFFFFFFFF80000000ull, 0},
      {"tgei traps", I(1, 1, 8, 0xFFFF), 0, 0, 0xDEAD, MIPS_EXC_TR},
  };
  for (const AluCase& c : cases)
  {
    SCOPED_TRACE(c.name);
    // A trap leaves EXL set in Status, and with it set a further exception would not update EPC.
    // Each case therefore starts from a fresh Status.
    cpu.cp0[CP0_STATUS] = SR_KERNEL_FPU;
    cpu.pc = CODE;
    Load({c.word});
    cpu.gpr[1] = c.rs;
    cpu.gpr[2] = c.rt;
    // A marker in the target register: an instruction that traps must leave it as it was.
    cpu.gpr[3] = 0xDEAD;
    cpu.Step();
    EXPECT_EQ(cpu.gpr[3], c.rd);
    if (c.trap)
    {
      EXPECT_EQ(Code(), c.trap);
      EXPECT_EQ(cpu.cp0[CP0_EPC], CODE);
      // The general vector while BEV is clear, 0x180 above the base 0x80000000.
      EXPECT_EQ(cpu.pc, 0x80000180u);
    }
    else
    {
      EXPECT_EQ(cpu.pc, CODE + 4);
    }
  }
}

struct MulDivCase
{
  const char* name;
  int funct;
  uint64_t rs, rt;
  uint64_t hi, lo;
};

TEST_F(Mips3Test, MultiplyAndDivideFillHiLo)
{
  // HI takes the upper half of a product or the remainder, LO the lower half or the quotient: -7 /
  // 2 gives LO -3 and HI -1. No division raises an exception: the minimum by -1 wraps to itself
  // with remainder 0, and a zero divisor gives the dividend in HI and all ones in LO, a result the
  // architecture leaves undefined and this table pins.
  const MulDivCase cases[] = {
      {"mult", 24, uint64_t(-3), 5, ~0ull, uint64_t(-15)},
      {"multu", 25, 0xFFFFFFFF, 2, 1, 0xFFFFFFFFFFFFFFFEull},
      {"div rounds toward zero", 26, uint64_t(-7), 2, uint64_t(-1), uint64_t(-3)},
      {"divu", 27, 7, 2, 1, 3},
      {"div of the minimum by -1", 26, 0xFFFFFFFF80000000ull, ~0ull, 0, 0xFFFFFFFF80000000ull},
      {"div by zero", 26, 9, 0, 9, ~0ull},
      {"dmult", 28, 0x100000000ull, 0x100000000ull, 1, 0},
      {"dmultu", 29, ~0ull, 2, 1, ~0ull - 1},
      {"ddiv", 30, uint64_t(-9), 4, uint64_t(-1), uint64_t(-2)},
      {"ddivu by zero", 31, 9, 0, 9, ~0ull},
  };
  for (const MulDivCase& c : cases)
  {
    SCOPED_TRACE(c.name);
    cpu.pc = CODE;
    Load({R(c.funct, 1, 2, 0), R(16, 0, 0, 4), R(18, 0, 0, 5)}); // op; mfhi r4; mflo r5
    cpu.gpr[1] = c.rs;
    cpu.gpr[2] = c.rt;
    cpu.Run(3);
    EXPECT_EQ(cpu.gpr[4], c.hi);
    EXPECT_EQ(cpu.gpr[5], c.lo);
  }
}

// ---- loads and stores ----

TEST_F(Mips3Test, LoadsSignOrZeroExtendAndUnalignedPairsCompose)
{
  // Each byte differs and has its top bit set, so both a wrong byte order and a missing sign
  // extension show.
  const uint8_t bytes[8] = {0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88};
  std::memcpy(&ram[DATA & 0x1FFFFFFF], bytes, 8);
  cpu.gpr[1] = DATA;
  // In little-endian order the "left" instruction is given the address of the last byte and the
  // "right" one that of the first. For the word at 1 that is 4 and 1, and bytes 0x82 to 0x85
  // compose to 0x85848382.
  Load({I(32, 1, 2, 0),                       // lb r2, 0(r1)
        I(36, 1, 3, 1),                       // lbu r3, 1(r1)
        I(33, 1, 4, 2),                       // lh r4, 2(r1)
        I(39, 1, 5, 4),                       // lwu r5, 4(r1)
        I(34, 1, 6, 4), I(38, 1, 6, 1),       // lwl r6, 4(r1); lwr r6, 1(r1): the word at 1
        I(26, 1, 7, 7 + 2), I(27, 1, 7, 2)}); // ldl/ldr: the doubleword at 2 (bytes 2-9)
  // The doubleword at 2 runs two bytes past the table, so these must be in place before the run.
  std::memcpy(&ram[(DATA & 0x1FFFFFFF) + 8], "\x89\x8A", 2);
  cpu.Run(8);
  EXPECT_EQ(cpu.gpr[2], 0xFFFFFFFFFFFFFF81ull);
  EXPECT_EQ(cpu.gpr[3], 0x82u);
  EXPECT_EQ(cpu.gpr[4], 0xFFFFFFFFFFFF8483ull);
  EXPECT_EQ(cpu.gpr[5], 0x88878685u);
  EXPECT_EQ(cpu.gpr[6], 0xFFFFFFFF85848382ull);
  EXPECT_EQ(cpu.gpr[7], 0x8A89888786858483ull);
}

TEST_F(Mips3Test, UnalignedStorePairsWriteOnlyTheirBytes)
{
  // The fill marks the bytes no store may touch.
  std::memset(&ram[DATA & 0x1FFFFFFF], 0xEE, 16);
  cpu.gpr[1] = DATA;
  cpu.gpr[2] = 0x44332211;
  cpu.gpr[3] = 0x8877665544332211ull;
  Load({I(42, 1, 2, 4), I(46, 1, 2, 1),               // swl r2, 4(r1); swr r2, 1(r1)
        I(44, 1, 3, 8 + 3 + 7), I(45, 1, 3, 8 + 3)}); // sdl/sdr at 11
  cpu.Run(4);
  const uint8_t* m = &ram[DATA & 0x1FFFFFFF];
  // The word lands on bytes 1 to 4 and the doubleword on 11 to 18. Its last three bytes lie beyond
  // the 16 compared here, so two of them are looked at separately.
  const uint8_t want[16] = {0xEE, 0x11, 0x22, 0x33, 0x44, 0xEE, 0xEE, 0xEE,
                            0xEE, 0xEE, 0xEE, 0x11, 0x22, 0x33, 0x44, 0x55};
  EXPECT_EQ(std::memcmp(m, want, 16), 0);
  EXPECT_EQ(ram[(DATA & 0x1FFFFFFF) + 16], 0x66);
  EXPECT_EQ(ram[(DATA & 0x1FFFFFFF) + 18], 0x88);
}

TEST_F(Mips3Test, AddressAndBusErrors)
{
  struct Case
  {
    const char* name;
    uint32_t word;
    uint32_t base;
    uint32_t code;
    bool bad; // BadVAddr holds the address
  } cases[] = {
      {"misaligned load", Lw(2, 1, 2), DATA, MIPS_EXC_ADEL, true},
      {"misaligned store", Sw(2, 1, 1), DATA, MIPS_EXC_ADES, true},
      {"misaligned halfword", I(33, 1, 2, 1), DATA, MIPS_EXC_ADEL, true},
      {"nothing decodes it", Lw(2, 1, 4), DEVICE, MIPS_EXC_DBE, true},
      {"device register", Lw(2, 1, 0), DEVICE, 0, false},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    cpu.cp0[CP0_STATUS] = SR_KERNEL_FPU;
    cpu.cp0[CP0_BADVADDR] = 0;
    cpu.pc = CODE;
    Load({c.word});
    cpu.gpr[1] = c.base;
    cpu.gpr[2] = 0xDEAD;
    cpu.Step();
    if (c.code == 0)
    {
      // The value comes from the test bus: physical 0x10000000 lies beyond the 1 MiB of RAM.
      EXPECT_EQ(cpu.gpr[2], 0x12345678u);
      continue;
    }
    EXPECT_EQ(Code(), c.code);
    // Neither a load that fails nor a store may change the register.
    EXPECT_EQ(cpu.gpr[2], 0xDEADu);
    // Adding the raw immediate is enough, as the offsets in the table are not negative. For the
    // undecoded load it gives 0xB0000004.
    EXPECT_EQ(cpu.cp0[CP0_BADVADDR], c.bad ? uint32_t(cpu.gpr[1] + (c.word & 0xFFFF)) : 0u);
  }
}

// ---- branches and delay slots ----

TEST_F(Mips3Test, BranchesRunTheirDelaySlotAndLikelyOnesAnnulIt)
{
  // Six instructions reach the last addiu only if the annulled slot is not counted: beq, its slot,
  // bnel, bgezal, nop, addiu r6. The link is the address after bgezal's slot, 0x14 + 8 = 0x1C from
  // CODE, sign-extended to 64 bits.
  Load({Beq(0, 0, 2),        // taken: slot runs, goes to +12
        Addiu(2, 2, 1),      // slot
        Addiu(3, 3, 1),      // skipped
        Bnel(0, 0, 4),       // not taken, likely: slot annulled
        Addiu(4, 4, 1),      // annulled
        I(1, 0, 17, 2),      // bgezal r0: taken, links
        NOP, Addiu(5, 5, 1), // skipped
        Addiu(6, 6, 1)});
  cpu.Run(6);
  EXPECT_EQ(cpu.gpr[2], 1u);
  EXPECT_EQ(cpu.gpr[3], 0u);
  EXPECT_EQ(cpu.gpr[4], 0u);
  EXPECT_EQ(cpu.gpr[5], 0u);
  EXPECT_EQ(cpu.gpr[6], 1u);
  EXPECT_EQ(cpu.gpr[31], 0xFFFFFFFF8000101Cull);
}

TEST_F(Mips3Test, JumpsAndAnExceptionInADelaySlot)
{
  // jal holds the target as a 26-bit word index; the upper address bits come from where the jump
  // stands.
  Load({0x0C000000u | ((CODE + 0x40) >> 2 & 0x03FFFFFF), // jal +0x40
        NOP});
  Load({R(8, 31, 0, 0), // jr ra
        Lw(2, 0, 1)},   // slot: a misaligned load from 1
       CODE + 0x40);
  // jal, its slot, jr, then the load that traps. EPC has to name the jr, since returning to the
  // slot alone would lose the jump.
  cpu.Run(4);
  EXPECT_EQ(cpu.gpr[31], 0xFFFFFFFF80001008ull);
  EXPECT_EQ(Code(), MIPS_EXC_ADEL);
  EXPECT_EQ(cpu.cp0[CP0_EPC], CODE + 0x40) << "the branch, not the slot";
  EXPECT_TRUE(cpu.cp0[CP0_CAUSE] & MIPS_CAUSE_BD);
  EXPECT_EQ(cpu.pc, 0x80000180u);
}

TEST_F(Mips3Test, ReservedInstructionsRaiseAndNeverStop)
{
  // COP1X and funct 1 came with MIPS IV, so this processor must refuse them. Each word has to end
  // in the guest's own exception handler instead of halting the emulation.
  for (uint32_t word : {0x4C000000u /* COP1X */, 0x7C000000u, R(1, 0, 0, 0), 0x42000020u})
  {
    SCOPED_TRACE(word);
    cpu.cp0[CP0_STATUS] = SR_KERNEL_FPU;
    cpu.pc = CODE;
    Load({word});
    cpu.Step();
    EXPECT_EQ(Code(), MIPS_EXC_RI);
    EXPECT_EQ(cpu.pc, 0x80000180u);
  }
}

// ---- coprocessor 0: reset, interrupts, timer, ERET, TLB ----

TEST_F(Mips3Test, ResetAndBootVectors)
{
  cpu.Reset();
  EXPECT_EQ(cpu.pc, MIPS_RESET_VECTOR);
  EXPECT_TRUE(cpu.cp0[CP0_STATUS] & MIPS_SR_BEV);
  EXPECT_TRUE(cpu.cp0[CP0_STATUS] & MIPS_SR_ERL);
  // Leaves BEV set but clears ERL, so the syscall is an ordinary exception that goes to the boot
  // ROM's vector: 0xBFC00200 + 0x180.
  cpu.cp0[CP0_STATUS] = MIPS_SR_BEV;
  cpu.pc = CODE;
  Load({0x0000000Cu}); // syscall
  cpu.Step();
  EXPECT_EQ(cpu.pc, 0xBFC00380u);
  EXPECT_EQ(Code(), MIPS_EXC_SYS);
}

TEST_F(Mips3Test, InterruptsAreTakenAtInstructionBoundariesWhenEnabled)
{
  Load({Addiu(2, 2, 1), Addiu(2, 2, 1), Addiu(2, 2, 1)});
  Load({Mfc0(10, CP0_CAUSE), Addiu(9, 9, 1), ERET}, 0x80000180);
  // An interrupt needs IE set, its mask bit set, and EXL and ERL clear. Taking one sets EXL, which
  // holds off the line that is still raised while the handler runs.
  cpu.cp0[CP0_STATUS] = SR_KERNEL_FPU | 0x0400 | MIPS_SR_IE; // IP2 unmasked
  cpu.Step();
  bus.lines = 0x0800; // IP3: masked
  cpu.Step();
  EXPECT_EQ(cpu.gpr[2], 2u);
  bus.lines = 0x0400;
  // This step only enters the handler: EPC is the address of the addiu not yet run, and r2 still
  // holds 2.
  cpu.Step(); // taken before the third addiu
  EXPECT_EQ(cpu.pc, 0x80000180u);
  EXPECT_EQ(Code(), MIPS_EXC_INT);
  EXPECT_EQ(cpu.cp0[CP0_EPC], CODE + 8);
  cpu.Step();
  // The mask picks the pending bits 8 to 15 and the exception code in bits 2 to 6, leaving out the
  // rest of Cause.
  EXPECT_EQ(cpu.gpr[10] & 0xFF7C, 0x0400u) << "the line, code 0";
  bus.lines = 0; // the handler quiets the source: Cause follows at once
  // Replaces the handler's second instruction before it is reached. The rest is moved on by one
  // word, so r9 still counts a single pass through the handler.
  Load({Mfc0(11, CP0_CAUSE)}, 0x80000184);
  cpu.Step();
  EXPECT_EQ(cpu.gpr[11] & 0xFC00, 0u);
  Load({Addiu(9, 9, 1), ERET}, 0x80000188);
  cpu.Run(2); // the rest of the handler and ERET
  EXPECT_EQ(cpu.pc, CODE + 8);
  EXPECT_FALSE(cpu.cp0[CP0_STATUS] & MIPS_SR_EXL);
  cpu.Step();
  EXPECT_EQ(cpu.gpr[2], 3u);
  EXPECT_EQ(cpu.gpr[9], 1u);
}

TEST_F(Mips3Test, CompareRaisesTheTimerLineAndAWriteClearsIt)
{
  // Plain instructions for the processor to run while Count climbs; the first three are then
  // overwritten by the timer's setup.
  std::vector<uint32_t> loop(64, Addiu(2, 2, 1));
  for (size_t i = 0; i < loop.size(); ++i)
    std::memcpy(&ram[(CODE & 0x1FFFFFFF) + 4 * i], &loop[i], 4);
  Load({Mtc0(0, CP0_COUNT), Addiu(1, 0, 10), Mtc0(1, CP0_COMPARE)});
  cpu.Run(3);
  // Count moves on every second instruction, so 10 is due after about 20 steps and the limit of 40
  // merely ends a run whose timer never rises.
  for (int i = 0; i < 40 && !(cpu.cp0[CP0_CAUSE] & MIPS_CAUSE_IP7); ++i)
  {
    EXPECT_LT(cpu.Count(), 10u);
    cpu.Step();
  }
  EXPECT_TRUE(cpu.cp0[CP0_CAUSE] & MIPS_CAUSE_IP7);
  EXPECT_EQ(cpu.Count(), 10u);
  // Writes Compare's own value back: it is the write that clears the line, not a change of value.
  Load({Mfc0(4, CP0_COMPARE), Mtc0(4, CP0_COMPARE)}, cpu.pc);
  cpu.Run(2);
  EXPECT_FALSE(cpu.cp0[CP0_CAUSE] & MIPS_CAUSE_IP7);
}

// The idle hint ends a run where it stands; the time a spin would take then passes without
// instructions, and the timer still rises on the instruction that meets Compare.
TEST_F(Mips3Test, TheIdleHintEndsARunAndWaitingPassesTimeUpToCompare)
{
  // sll r0, r0, 5, which changes no register, so on a processor without the hint it is just a nop.
  const uint32_t IDLE_HINT = R(0, 0, 0, 0, 5);
  Load({Addiu(2, 0, 1), IDLE_HINT, Addiu(2, 2, 1)});
  // Ten were allowed, but the run returns after the hint with pc already past it. The next Run
  // clears waiting and carries on from there.
  EXPECT_EQ(cpu.Run(10), 2u);
  EXPECT_TRUE(cpu.waiting);
  EXPECT_EQ(cpu.pc, CODE + 8);
  EXPECT_EQ(cpu.Run(1), 1u);
  EXPECT_FALSE(cpu.waiting);
  EXPECT_EQ(cpu.gpr[2], 2u);

  // Waiting leaves Count and the timer line as running that many nops would, stopping on the
  // nop that raises the line.
  struct Case
  {
    int ran;         // instructions run first (Count moves every second one)
    int32_t compare; // Compare against Count then
    uint64_t wait;   // instructions' time asked for
  } cases[] = {
      {0, 1000, 100}, {0, 10, 100}, {1, 10, 100}, {0, 10, 20},  {0, 10, 19},
      {1, 10, 19},    {3, 1, 5},    {2, 0, 100},  {4, -2, 100},
  };
  std::vector<uint32_t> nops(256, NOP);
  for (const Case& c : cases)
  {
    auto make = [&]
    {
      auto p = std::make_unique<Mips3>(bus, ram.data(), uint32_t(ram.size()));
      p->cp0[CP0_STATUS] = SR_KERNEL_FPU;
      p->pc = CODE;
      // One instruction to zero Count, then the nops of the case.
      p->Run(uint64_t(1 + c.ran));
      // Set in the register array rather than by mtc0, so the timer line is cleared by hand on the
      // next line.
      p->cp0[CP0_COMPARE] = p->Count() + uint32_t(c.compare);
      p->cp0[CP0_CAUSE] = 0;
      return p;
    };
    // Must come before make(), which runs these words. Both processors share the RAM and the bus,
    // and nops change neither.
    Load({Mtc0(0, CP0_COUNT)});
    std::memcpy(&ram[(CODE & 0x1FFFFFFF) + 4], nops.data(), nops.size() * 4);
    auto ran = make(), waited = make();
    uint64_t steps = 0;
    // The reference: single steps until the line rises or the time is used up. Wait must return
    // this same count, so a caller can charge it as instructions run.
    while (steps < c.wait && !(ran->cp0[CP0_CAUSE] & MIPS_CAUSE_IP7))
      steps += ran->Run(1);
    const std::string at =
        std::to_string(c.ran) + " " + std::to_string(c.compare) + " " + std::to_string(c.wait);
    EXPECT_EQ(waited->Wait(c.wait), steps) << at;
    EXPECT_EQ(waited->Count(), ran->Count()) << at;
    EXPECT_EQ(waited->cp0[CP0_CAUSE] & MIPS_CAUSE_IP7, ran->cp0[CP0_CAUSE] & MIPS_CAUSE_IP7) << at;
  }
}

TEST_F(Mips3Test, EretLeavesTheErrorLevelFirst)
{
  // With both levels set ERL wins: ERET returns to ErrorEPC and clears ERL alone, leaving EXL and
  // EPC for a second ERET. It also drops the link bit, so a store-conditional begun earlier fails.
  cpu.cp0[CP0_STATUS] = SR_KERNEL_FPU | MIPS_SR_EXL | MIPS_SR_ERL;
  cpu.cp0[CP0_EPC] = 0x80002000;
  cpu.cp0[CP0_ERROREPC] = 0x80003000;
  cpu.llbit = true;
  Load({ERET});
  cpu.Step();
  EXPECT_EQ(cpu.pc, 0x80003000u);
  EXPECT_TRUE(cpu.cp0[CP0_STATUS] & MIPS_SR_EXL);
  EXPECT_FALSE(cpu.cp0[CP0_STATUS] & MIPS_SR_ERL);
  EXPECT_FALSE(cpu.llbit);
}

TEST_F(Mips3Test, TlbWriteProbeReadAndTranslate)
{
  // Map virtual 0x00400000 (even page) to physical 0x6000, writable, and the odd page to
  // 0x7000 read-only, ASID 5.
  cpu.gpr[1] = 0x00400005;
  // EntryLo holds the page number from bit 6, 0x4 for writable and 0x2 for valid: 0x6000 gives
  // 0x186. The global bit stays clear in both halves, so the ASID has to match.
  cpu.gpr[2] = (0x6000 >> 12) << 6 | 0x4 | 0x2;
  cpu.gpr[3] = (0x7000 >> 12) << 6 | 0x2;
  cpu.gpr[4] = 7;
  cpu.gpr[5] = 0xCAFE;
  // Index is put back to 0 before the probe, so the 7 read afterwards can only come from the
  // match. One entry maps a pair of 4 KiB pages, and address bit 12 chooses between them:
  // 0x00400010 goes to 0x6010, 0x00401010 to 0x7010.
  Load({Mtc0(1, CP0_ENTRYHI), Mtc0(2, CP0_ENTRYLO0), Mtc0(3, CP0_ENTRYLO1), Mtc0(0, CP0_PAGEMASK),
        Mtc0(4, CP0_INDEX), TLBWI,                    // entry 7
        Mtc0(0, CP0_INDEX), TLBP, Mfc0(6, CP0_INDEX), // probe finds 7
        I(15, 0, 7, 0x0040), Sw(5, 7, 0x10),          // store through the mapping
        Lw(8, 7, 0x1010)});                           // load from the odd page
  cpu.Run(12);
  EXPECT_EQ(cpu.gpr[6], 7u);
  EXPECT_EQ(Word(0x80006010), 0xCAFEu);
  Load({0xCAFEF00Du}, 0x80007010);
  // Repeats just the last load, the twelfth word, now that there is something to read at 0x7010.
  cpu.pc = CODE + 11 * 4;
  cpu.Step();
  EXPECT_EQ(cpu.gpr[8], 0xFFFFFFFFCAFEF00Dull);

  // A store to the read-only page: Mod. Another ASID: refill at 0x80000000.
  struct Case
  {
    const char* name;
    uint32_t asid;
    uint32_t word;
    // No matching entry is a refill and has its own vector; a match that forbids the store is a
    // Mod and takes the general one.
    uint32_t code, vector;
  } cases[] = {
      {"clean page", 5, Sw(5, 7, 0x1000), MIPS_EXC_MOD, 0x80000180},
      {"other address space", 6, Lw(8, 7, 0), MIPS_EXC_TLBL, 0x80000000},
      {"unmapped store", 5, Sw(5, 7, 0x2000), MIPS_EXC_TLBS, 0x80000000},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    // Clears the EXL left by the case before, without which the refills would go to the general
    // vector.
    cpu.cp0[CP0_STATUS] = SR_KERNEL_FPU;
    cpu.cp0[CP0_ENTRYHI] = 0x00400000 | c.asid;
    cpu.pc = CODE;
    Load({c.word});
    cpu.Step();
    EXPECT_EQ(Code(), c.code);
    EXPECT_EQ(cpu.pc, c.vector);
    EXPECT_EQ(cpu.cp0[CP0_BADVADDR], 0x00400000u + (c.word & 0xFFFF));
    // The failing address, rounded down to its 8 KiB pair, is put in EntryHi ready for the handler
    // to write an entry: 0x00401000 becomes 0x00400000.
    EXPECT_EQ(cpu.cp0[CP0_ENTRYHI] & ~0xFFu, (0x00400000u + (c.word & 0xFFFF)) & ~0x1FFFu);
  }
  // A refill while EXL is set takes the general vector.
  cpu.cp0[CP0_STATUS] = SR_KERNEL_FPU | MIPS_SR_EXL;
  cpu.pc = CODE;
  Load({Lw(8, 7, 0x3000)});
  cpu.Step();
  EXPECT_EQ(cpu.pc, 0x80000180u);

  // TLBR gives back what was written; TLBWR writes at Random, at or above Wired.
  cpu.cp0[CP0_STATUS] = SR_KERNEL_FPU;
  cpu.gpr[9] = 30;
  cpu.pc = CODE;
  // TLBR also loads EntryHi from entry 7, replacing what the last miss left there. That is the
  // value TLBWR then stores, and with Wired at 30 it can only go to entry 30 or 31.
  Load({Mtc0(4, CP0_INDEX), TLBR, Mfc0(10, CP0_ENTRYLO1), Mtc0(9, CP0_WIRED), TLBWR,
        Mfc0(11, CP0_RANDOM)});
  cpu.Run(6);
  EXPECT_EQ(cpu.gpr[10], (0x7000u >> 12) << 6 | 0x2);
  EXPECT_GE(cpu.gpr[11], 30u);
  EXPECT_LE(cpu.gpr[11], 31u);
  EXPECT_TRUE(cpu.tlb[30].entryhi == 0x00400005 || cpu.tlb[31].entryhi == 0x00400005);
}

// ---- the floating-point unit ----

uint32_t F32(float f)
{
  // Copies the bits; a conversion would change the value. Widened to a 64-bit register, a single
  // then has zeros in its upper half.
  uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}
uint64_t F64(double d)
{
  uint64_t b;
  std::memcpy(&b, &d, 8);
  return b;
}

struct FpCase
{
  const char* name;
  uint32_t fcsr;
  uint32_t word; // fd = 4, fs = 2, ft = 3
  uint64_t fs, ft;
  uint64_t fd;     // expected (0xDEAD when it traps)
  uint32_t causes; // FCSR causes afterwards
  bool traps;
  // For a single or word result only the low 32 bits are compared.
  bool wide = false; // a double or long result
};

constexpr uint32_t FCSR_BOOT = 0x01000E00; // FS, V Z O enabled, nearest
constexpr uint32_t FCSR_GAME = 0x01000F01; // and U enabled, toward zero

TEST_F(Mips3Test, FloatingPointResultsCausesAndTraps)
{
  // Results that are left to software raise the unimplemented cause and trap even with no enable
  // set: denormal operands, tiny results without FS, conversions out of range. The product 1e-30 *
  // 1e-20 is far below the smallest normal single, so FS makes it a zero of the same sign, unless
  // U is enabled. NaNs follow the older MIPS rule, opposite to the usual one: 0x7FC00000 signals
  // and 0x7FBFFFFF is quiet.
  const FpCase cases[] = {
      {"add.s", FCSR_BOOT, Fop(16, 0, 4, 2, 3), F32(1.5f), F32(2.25f), F32(3.75f), 0, false},
      {"mul.d", FCSR_BOOT, Fop(17, 2, 4, 2, 3), F64(3.0), F64(-0.5), F64(-1.5), 0, false, true},
      {"div.s inexact", 0, Fop(16, 3, 4, 2, 3), F32(1.0f), F32(3.0f), F32(1.0f / 3.0f), FP_INEXACT,
       false},
      {"div.s by zero traps", FCSR_BOOT, Fop(16, 3, 4, 2, 3), F32(1.0f), 0, 0xDEAD, FP_DIVZERO,
       true},
      {"div.s by zero, disabled", 0, Fop(16, 3, 4, 2, 3), F32(-1.0f), 0, 0xFF800000, FP_DIVZERO,
       false},
      {"overflow traps", FCSR_BOOT, Fop(16, 2, 4, 2, 3), F32(1e30f), F32(1e30f), 0xDEAD,
       FP_OVERFLOW | FP_INEXACT, true},
      {"tiny result flushed under FS", FCSR_BOOT, Fop(16, 2, 4, 2, 3), F32(-1e-30f), F32(1e-20f),
       0x80000000, FP_UNDERFLOW | FP_INEXACT, false},
      {"tiny result traps with U enabled", FCSR_GAME, Fop(16, 2, 4, 2, 3), F32(1e-30f), F32(1e-20f),
       0xDEAD, FP_UNDERFLOW | FP_INEXACT, true},
      {"tiny result without FS is software's", 0, Fop(16, 2, 4, 2, 3), F32(1e-30f), F32(1e-20f),
       0xDEAD, FP_UNIMPLEMENTED, true},
      {"denormal operand is software's", 0, Fop(16, 0, 4, 2, 3), 1, F32(1.0f), 0xDEAD,
       FP_UNIMPLEMENTED, true},
      {"0/0 invalid traps", FCSR_BOOT, Fop(16, 3, 4, 2, 3), 0, 0, 0xDEAD, FP_INVALID, true},
      {"signalling NaN, disabled", 0, Fop(16, 0, 4, 2, 3), 0x7FC00000, F32(1.0f), 0x7FBFFFFF,
       FP_INVALID, false},
      {"quiet NaN passes quietly", 0, Fop(16, 0, 4, 2, 3), 0x7FBFFFFF, F32(1.0f), 0x7FBFFFFF, 0,
       false},
      {"sqrt of -1", 0, Fop(16, 4, 4, 2), F32(-1.0f), 0, 0x7FBFFFFF, FP_INVALID, false},
      {"neg.d", 0, Fop(17, 7, 4, 2), F64(2.0), 0, F64(-2.0), 0, false, true},
      {"trunc.w.s", 0, Fop(16, 13, 4, 2), F32(-2.75f), 0, 0xFFFFFFFE, FP_INEXACT, false},
      {"round.w.d to even", 0, Fop(17, 12, 4, 2), F64(2.5), 0, 2, FP_INEXACT, false},
      {"floor.l.d", 0, Fop(17, 11, 4, 2), F64(-0.5), 0, ~0ull, FP_INEXACT, false, true},
      {"cvt.w.s toward zero", FCSR_GAME & ~0x0F80u, Fop(16, 36, 4, 2), F32(-1.9f), 0, 0xFFFFFFFF,
       FP_INEXACT, false},
      {"cvt.w.s out of range", 0, Fop(16, 36, 4, 2), F32(3e9f), 0, 0xDEAD, FP_UNIMPLEMENTED, true},
      {"cvt.d.s", 0, Fop(16, 33, 4, 2), F32(0.1f), 0, F64(double(0.1f)), 0, false, true},
      {"cvt.s.d rounds", 0, Fop(17, 32, 4, 2), F64(0.1), 0, F32(0.1f), FP_INEXACT, false},
      {"cvt.s.w", 0, Fop(20, 32, 4, 2), 0xFFFFFFF9, 0, F32(-7.0f), 0, false},
  };
  for (const FpCase& c : cases)
  {
    SCOPED_TRACE(c.name);
    cpu.cp0[CP0_STATUS] = SR_KERNEL_FPU;
    cpu.pc = CODE;
    // The flags in FCSR add up from one instruction to the next, so each case loads the register
    // afresh.
    cpu.fcsr = c.fcsr;
    cpu.fpr[2] = c.fs;
    cpu.fpr[3] = c.ft;
    cpu.fpr[4] = 0xDEAD;
    Load({c.word});
    cpu.Step();
    const uint64_t got = c.wide ? cpu.fpr[4] : uint32_t(cpu.fpr[4]);
    EXPECT_EQ(got, c.fd);
    // Six cause bits, from bit 12: the five IEEE ones and, at the top, unimplemented. They
    // describe the last operation alone.
    EXPECT_EQ((cpu.fcsr >> 12) & 0x3F, c.causes);
    EXPECT_EQ(cpu.pc, c.traps ? 0x80000180u : CODE + 4);
    if (c.traps)
    {
      EXPECT_EQ(Code(), MIPS_EXC_FPE);
      EXPECT_EQ((cpu.fcsr >> 2) & 0x1F, c.fcsr >> 2 & 0x1F) << "a trap sets no flag";
    }
    else
    {
      // Without a trap the causes are added to the flags. The mask drops unimplemented, which has
      // no flag.
      EXPECT_EQ((cpu.fcsr >> 2) & 0x1F, (c.causes & 0x1F) | (c.fcsr >> 2 & 0x1F));
    }
  }
}

TEST_F(Mips3Test, CompareAndBranchOnTheCondition)
{
  cpu.fpr[2] = F32(1.0f);
  cpu.fpr[3] = F32(2.0f);
  // 1 < 2 sets the condition, so the branch skips the addiu of r5 and the fourth instruction is
  // that of r6. The compare of 2 with 1 that follows must clear the condition again, not just
  // leave it.
  Load({Fop(16, 60, 0, 2, 3),                                                 // c.lt.s f2, f3
        Bc1t(2), NOP, Addiu(5, 5, 1), Addiu(6, 6, 1), Fop(16, 50, 0, 3, 2)}); // c.eq.s f3, f2
  cpu.Run(4);
  EXPECT_EQ(cpu.gpr[5], 0u);
  EXPECT_EQ(cpu.gpr[6], 1u);
  EXPECT_TRUE(cpu.fcsr & FCSR_C);
  cpu.Step();
  EXPECT_FALSE(cpu.fcsr & FCSR_C);
  // A signalling compare of a quiet NaN is invalid.
  cpu.fcsr = FCSR_BOOT;
  // The quiet NaN that add.s lets through in the table above. Here it raises invalid, and V is
  // enabled, so it traps.
  cpu.fpr[3] = 0x7FBFFFFF;
  cpu.pc = CODE;
  Load({Fop(16, 60, 0, 2, 3)}); // c.lt.s is a signalling compare
  cpu.Step();
  EXPECT_EQ(Code(), MIPS_EXC_FPE);
  EXPECT_EQ((cpu.fcsr >> 12) & 0x3F, FP_INVALID);
}

TEST_F(Mips3Test, AFloatingPointTrapInADelaySlotNamesTheBranch)
{
  cpu.fcsr = FCSR_BOOT;
  cpu.fpr[2] = F32(1.0f);
  cpu.fpr[3] = 0;
  Load({Beq(0, 0, 8), Fop(16, 3, 4, 2, 3)}); // beq; div.s by zero in the slot
  // The handler learns from BD that the failing instruction is the one after EPC, while a return
  // to EPC runs the branch again.
  cpu.Run(2);
  EXPECT_EQ(Code(), MIPS_EXC_FPE);
  EXPECT_EQ(cpu.cp0[CP0_EPC], CODE);
  EXPECT_TRUE(cpu.cp0[CP0_CAUSE] & MIPS_CAUSE_BD);
  EXPECT_EQ(cpu.pc, 0x80000180u);
}

TEST_F(Mips3Test, ControlWordAndRegisterModes)
{
  // Writing a cause with its enable traps at once.
  cpu.gpr[1] = 0x00008000 | 0x00000400; // Z cause, Z enabled
  // Control register 31 is FCSR. The trap comes from the write itself, with no arithmetic done.
  Load({Ctc1(1, 31)});
  cpu.Step();
  EXPECT_EQ(Code(), MIPS_EXC_FPE);
  // Without CU1 the unit is unusable (CE = 1).
  cpu.cp0[CP0_STATUS] = MIPS_SR_FR;
  cpu.pc = CODE;
  Load({Fop(16, 0, 4, 2, 3)});
  cpu.Step();
  EXPECT_EQ(Code(), MIPS_EXC_CPU);
  // CE names the coprocessor that was missing, so the handler can tell which unit to enable.
  EXPECT_EQ((cpu.cp0[CP0_CAUSE] >> 28) & 3, 1u);
  // FR clear: an odd single is the high half of its even pair.
  cpu.cp0[CP0_STATUS] = MIPS_SR_CU1;
  cpu.pc = CODE;
  cpu.gpr[1] = 0x11111111;
  cpu.gpr[2] = 0x22222222;
  // With FR set these two moves would fill two separate registers. Here both land in fpr[2], r1 in
  // the low half and r2 in the high half, and dmfc1 reads the pair as one value.
  Load({0x44811000u,   // mtc1 r1, f2
        0x44821800u,   // mtc1 r2, f3
        0x44231000u}); // dmfc1 r3, f2
  cpu.Run(3);
  EXPECT_EQ(cpu.fpr[2], 0x2222222211111111ull);
  EXPECT_EQ(cpu.gpr[3], 0x2222222211111111ull);
}
} // namespace
