// core_test.cpp -- the 68000 build's entry points, write path, charges and table decisions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/mc68000_paged/board.h"
#include "tests/z80/ReportRecorder.h"
#include "voruzid/mc68000_paged/mc68000.h"

using namespace mc68000_test;

namespace
{
// Programs start here, in the RAM mapped at 0 to 0x3FFFF and clear of the vectors the tests poke
// at 0, 4, 0x70, 0x74 and 0xBC.
constexpr uint32_t CODE = 0x1000;
// The supervisor bit of SR. The interrupt mask sits below it in bits 8 to 10, so S_BIT | 4 << 8 is
// 0x2400: supervisor mode with mask 4.
constexpr uint32_t S_BIT = 0x2000;

// Packs the separate flag fields in the order of the SR's low byte: C, V, Z, N, X from bit 0 up.
// Just bit 0 of a field counts. C and Z set give 0x05, all five give 0x1F.
uint32_t Ccr()
{
  const M68kState& s = g_mc68000;
  return (s.flagC & 1) | (s.flagV & 1) << 1 | (s.flagZ & 1) << 2 | (s.flagN & 1) << 3 |
         (s.flagX & 1) << 4;
}
// Storing sr alone would leave the flag fields at their old values, so the split has to follow.
// The tests that enter user mode this way set a[7] and ssp by hand afterwards.
void SetSr(uint32_t sr)
{
  g_mc68000.sr = static_cast<uint16_t>(sr);
  Mc68000SplitSr();
}

// SetUp runs once per test, not once per case: the loops below call SetUpCpu again for a fresh
// processor, while memory and g_deviceWrites carry over from case to case.
class Mc68000Core : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // The board comes first because SetUpCpu pokes the reset vectors into memory that has to be
    // mapped by then.
    SetUpBoard();
    SetUpCpu(CODE);
  }
};

TEST_F(Mc68000Core, ResetLoadsBothStacksPcAndAllFlags)
{
  Poke32(0, 0xFFFF00);
  // A start address other than CODE, so that the pc check shows this reset reading its vector and
  // not the one SetUp did.
  Poke32(4, 0x400);
  // The register, the pending level and the counter get values other than 0, so the checks can
  // tell what the reset clears from what it leaves alone.
  g_mc68000.d[3] = 7;
  g_mc68000.pendingIrq[2] = 1;
  g_mc68000.cycles = 123;
  Mc68000Reset();
  const M68kState& s = g_mc68000;
  EXPECT_EQ(s.a[7], 0xFFFF00u);
  EXPECT_EQ(s.ssp, 0xFFFF00u);
  EXPECT_EQ(s.usp, 0xFFFF00u);
  EXPECT_EQ(s.pc, 0x400u);
  EXPECT_EQ(s.sr, 0xFFFF);
  EXPECT_EQ(Ccr(), 0x1Fu);
  EXPECT_EQ(s.d[3], 0u);
  EXPECT_EQ(s.pendingIrq[2], 0u);
  EXPECT_EQ(s.cycles, 123); // the next run sets it
}

// The loop goes on while the counter is not negative. A budget of 0 therefore runs one
// instruction, and the negated counter is its cost; RunOne in board.h depends on both.
TEST_F(Mc68000Core, RunSetsTheCounterAndABudgetOfZeroRunsOneInstruction)
{
  PokeWords(CODE, {0x4E71, 0x4E71, 0x4E71}); // NOP NOP NOP
  g_mc68000.cycles = 1000;                   // left over: dropped, not added
  Mc68000Run(0);
  EXPECT_EQ(g_mc68000.pc, CODE + 2);
  EXPECT_EQ(g_mc68000.cycles, -4);
  Mc68000Run(5); // 5 - 4 = 1, then 1 - 4 < 0
  EXPECT_EQ(g_mc68000.pc, CODE + 6);
}

TEST_F(Mc68000Core, InterruptAboveTheMaskIsTakenWithItsFrameAndCharge)
{
  Poke32(0x70, 0x2000); // level 4 autovector
  // Supervisor mode, mask 3, and the flags X, Z and C (0x15). Level 4 is above the mask, so it is
  // taken inside the Mc68000Interrupt call.
  SetSr(0x2300 | 0x15);
  g_mc68000.pc = 0x1234;
  g_mc68000.cycles = 100;
  Mc68000Interrupt(4);
  const M68kState& s = g_mc68000;
  EXPECT_EQ(s.cycles, 100 - 52);
  EXPECT_EQ(s.a[7], 0xFFFF00u - 6);
  // The frame is 6 bytes: the SR word at the new stack top, the pc long 2 bytes above it. The
  // stacked SR still has mask 3.
  EXPECT_EQ(Mc68000ReadWord(s.a[7]), 0x2315u);
  EXPECT_EQ(Mc68000ReadLong(s.a[7] + 2), 0x1234u);
  EXPECT_EQ(s.pc, 0x2000u);
  // Entry raises the mask to the level taken, 3 to 4, and leaves the flags as they were: 0x2315
  // becomes 0x2415.
  EXPECT_EQ(s.sr, 0x2415);
  EXPECT_EQ(s.ssp, s.a[7]);
  EXPECT_EQ(s.pendingIrq[4], 0u);
}

TEST_F(Mc68000Core, InterruptsAtOrBelowTheMaskWaitLevelSevenIncluded)
{
  struct Case
  {
    uint32_t mask, level;
  };
  for (const Case c : {Case{4, 4}, Case{7, 7}, Case{5, 2}})
  {
    SCOPED_TRACE(c.level);
    // The reset empties pendingIrq, so each case starts with no level waiting from the one before.
    SetUpCpu(CODE);
    // Mask 5 gives 0x2500, for example. Taking a level needs it to be strictly greater than the
    // mask, so 4 under 4 waits just as 2 under 5 does.
    SetSr(S_BIT | c.mask << 8);
    g_mc68000.cycles = 100;
    Mc68000Interrupt(c.level);
    // A level that waits costs nothing and pushes nothing; its pendingIrq entry is the one trace
    // it leaves here.
    EXPECT_EQ(g_mc68000.pendingIrq[c.level], 1u);
    EXPECT_EQ(g_mc68000.cycles, 100);
    EXPECT_EQ(g_mc68000.a[7], 0xFFFF00u);
  }
}

TEST_F(Mc68000Core, InterruptInUserModeExchangesStacksAndRteExchangesBack)
{
  Poke32(0x70, 0x2000);
  PokeWords(0x2000, {0x4E73}); // RTE
  SetSr(0x0000);
  g_mc68000.a[7] = 0xFFFE00; // the user stack is active
  g_mc68000.ssp = 0xFFFF00;
  g_mc68000.pc = CODE;
  Mc68000Interrupt(4);
  // Entry from user mode first stores A7 in usp and loads it from ssp, and then pushes, so the
  // 6-byte frame lies below 0xFFFF00 and the user stack is untouched.
  EXPECT_EQ(g_mc68000.usp, 0xFFFE00u);
  EXPECT_EQ(g_mc68000.a[7], 0xFFFF00u - 6);
  EXPECT_EQ(g_mc68000.sr & (S_BIT | 0x700), S_BIT | 0x400u);
  // RTE pops SR 0x0000 and pc from the frame, which brings A7 back to 0xFFFF00. As S is now clear,
  // that value goes to ssp and usp returns to A7.
  EXPECT_EQ(RunOne(), 20); // RTE
  EXPECT_EQ(g_mc68000.pc, CODE);
  EXPECT_EQ(g_mc68000.sr, 0x0000);
  EXPECT_EQ(g_mc68000.a[7], 0xFFFE00u);
  EXPECT_EQ(g_mc68000.ssp, 0xFFFF00u);
}

TEST_F(Mc68000Core, LoweringTheMaskTakesThePendingLevelAtOnce)
{
  struct Case
  {
    const char* name;
    std::vector<uint16_t> code;
    bool taken;
  };
  const Case cases[] = {
      {"ORI #0x0700,SR keeps it waiting", {0x007C, 0x0700}, false},
      {"ANDI #0xF8FF,SR takes it", {0x027C, 0xF8FF}, true},
      {"EORI #0x0400,SR takes it (mask 4 to 0)", {0x0A7C, 0x0400}, true},
      {"MOVE.W D0,SR with mask 3 takes it", {0x46C0}, true},
      {"MOVE.W D0,CCR never looks", {0x44C0}, false},
      {"RTE to mask 0 takes it", {0x4E73}, true},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    SetUpCpu(CODE);
    Poke32(0x70, 0x3000);
    for (size_t i = 0; i < c.code.size(); i++)
      Poke16(CODE + 2 * static_cast<uint32_t>(i), c.code[i]);
    // Mask 4 equals the level raised below, so the level waits until the instruction under test
    // changes the mask.
    SetSr(0x2400);
    // Mask 3 in the high byte. MOVE to SR loads it and lets level 4 through; MOVE to CCR writes
    // the low byte alone, so the mask stays 4.
    g_mc68000.d[0] = 0x2300;
    g_mc68000.a[7] = 0xFFFF00 - 6; // an RTE frame: SR 0x2000, pc 0x1800
    Poke16(0xFFFF00 - 6, 0x2000);
    Poke32(0xFFFF00 - 4, 0x1800);
    Mc68000Interrupt(4);
    // Without this check a level taken too early would pass for one released by the instruction.
    ASSERT_EQ(g_mc68000.pendingIrq[4], 1u);
    RunOne();
    // 0x3000 is the level 4 handler. In the RTE case pc first becomes 0x1800 from the frame, and
    // the interrupt then replaces it before RunOne returns.
    EXPECT_EQ(g_mc68000.pc == 0x3000, c.taken);
    EXPECT_EQ(g_mc68000.pendingIrq[4] == 0, c.taken);
  }
}

TEST_F(Mc68000Core, SrWritesExchangeTheStacksWhenSChanges)
{
  PokeWords(CODE, {0x46C0, 0x46C1}); // MOVE.W D0,SR; MOVE.W D1,SR
  g_mc68000.d[0] = 0x0000;           // to user mode
  g_mc68000.d[1] = 0x2700;           // back (no privilege check)
  g_mc68000.a[7] = 0xFFFF80;
  // Leaving supervisor mode stores 0xFFFF80 in ssp and loads A7 with 0xFFFE00, the usp that
  // SetUpCpu set.
  RunOne();
  EXPECT_EQ(g_mc68000.ssp, 0xFFFF80u);
  EXPECT_EQ(g_mc68000.a[7], 0xFFFE00u);
  // A7 moves while the user stack is active, so the second exchange has to store the live value
  // and not the one loaded earlier.
  g_mc68000.a[7] = 0xFFFE40;
  RunOne();
  EXPECT_EQ(g_mc68000.usp, 0xFFFE40u);
  EXPECT_EQ(g_mc68000.a[7], 0xFFFF80u);
}

TEST_F(Mc68000Core, ByteAndLongWritesReachDevicesAsWordsAtEvenAddresses)
{
  AddressSpace& space = Mc68000Space();
  *space.GetPointer(0x40101) = 0x34;
  *space.GetPointer(0x40200) = 0x56;
  // Page 0xF40 keeps its low seven bits on this 128-page board, which gives page 0x40. The other
  // half of the word comes from the page: 0x12 joins 0x34 at 0x40101 to make 0x1234.
  Mc68000WriteByte(0xF40100, 0x12); // the 24-bit address folds onto the device page
  Mc68000WriteByte(0x40201, 0x12);
  Mc68000WriteLong(0x40300, 0xAABBCCDD);
  Mc68000WriteWord(0x3F040400, 0x1111); // bits above 23 are dropped
  // One word for each of the two byte writes, two for the long with its high half first, one for
  // the word write.
  ASSERT_EQ(g_deviceWrites.size(), 5u);
  // The handler gets the address cut to 24 bits but not folded onto the board, so 0xF40100 arrives
  // as it is, while 0x3F040400 arrives as 0x040400.
  EXPECT_EQ(g_deviceWrites[0].address, 0xF40100u);
  EXPECT_EQ(g_deviceWrites[0].value, 0x1234u);
  EXPECT_EQ(g_deviceWrites[1].address, 0x40200u);
  EXPECT_EQ(g_deviceWrites[1].value, 0x5612u);
  EXPECT_EQ(g_deviceWrites[2].address, 0x40300u);
  EXPECT_EQ(g_deviceWrites[2].value, 0xAABBu);
  EXPECT_EQ(g_deviceWrites[3].address, 0x40302u);
  EXPECT_EQ(g_deviceWrites[3].value, 0xCCDDu);
  EXPECT_EQ(g_deviceWrites[4].address, 0x040400u);
  EXPECT_EQ(*space.GetPointer(0x40100), 0xFF); // the device stored nothing
}

TEST_F(Mc68000Core, AnInterruptRaisedByAWriteIsTakenInsideTheWritingInstruction)
{
  Poke32(0x74, 0x3000); // level 5
  // MOVE.W #0x0005,(0x40000).L ; NOP
  PokeWords(CODE, {0x33FC, 0x0005, 0x0004, 0x0000, 0x4E71});
  SetSr(0x2000 | 0x04); // mask 0, Z set: MOVE clears it after its write
  // The device handler calls Mc68000Interrupt(5) in the middle of the MOVE. By then pc is past all
  // four words, and that is the address stacked.
  Mc68000Run(0);
  EXPECT_EQ(g_mc68000.pc, 0x3000u);
  EXPECT_EQ(Mc68000ReadLong(g_mc68000.a[7] + 2), CODE + 8); // past the instruction
  EXPECT_EQ(Mc68000ReadWord(g_mc68000.a[7]) & 0x04, 0x04u); // the flags from before
  EXPECT_EQ(Ccr() & 0x04, 0u);                              // the MOVE's own flags after
  // The fetch costs 4, the immediate word 4, the absolute long address 8 and the interrupt entry
  // 52, so 68 in all.
  EXPECT_EQ(g_mc68000.cycles, -(4 + 4 + 8 + 52));
}

TEST_F(Mc68000Core, ALevelRaisedByTheEntrysOwnFrameWaitsForTheEntry)
{
  // The supervisor stack on the device page: the SR word of the frame lands on 0x40000 and,
  // with C and Z set (5), raises level 5 while level 4 is being entered.
  Poke32(0x70, 0x2000);
  Poke32(0x74, 0x3000);
  SetSr(0x2300 | 0x05);
  // The frame takes 0x40000 to 0x40005. The level 5 frame that follows goes to 0x3FFFA, which is
  // RAM, so it raises nothing more.
  g_mc68000.a[7] = 0x40006;
  g_mc68000.cycles = 200;
  Mc68000Interrupt(4);
  // Level 4 entered, then level 5 taken on top of it, once.
  EXPECT_EQ(g_mc68000.pc, 0x3000u);
  EXPECT_EQ(g_mc68000.sr & 0x0700, 0x0500u);
  EXPECT_EQ(g_mc68000.cycles, 200 - 2 * 52);
  EXPECT_EQ(g_mc68000.pendingIrq[5], 0u);
}

// Instruction charges: the 4-cycle fetch, the operand routines and the instruction's own.
TEST_F(Mc68000Core, InstructionChargesFollowTheCycleModel)
{
  // A row is one instruction run from CODE with the given SR, D0 and D1. An SR of 0x2704 sets Z,
  // which makes BNE fall through.
  struct Case
  {
    const char* name;
    std::vector<uint16_t> code;
    uint32_t sr, d0, d1;
    int cycles;
    uint32_t pc; // where execution goes on
  };
  // Displacements count from the word after the opcode: 8 leads to CODE + 2 + 8, and DBF's 0xFFFE
  // is -2 and leads back to CODE. A register shift adds 2 cycles per bit, 80 for a count of 40.
  const Case cases[] = {
      {"BNE.W taken", {0x6600, 0x0008}, 0x2700, 0, 0, 10, CODE + 2 + 8},
      {"BNE.W not taken", {0x6600, 0x0008}, 0x2704, 0, 0, 10, CODE + 4},
      {"BNE.S taken", {0x6608}, 0x2700, 0, 0, 10, CODE + 2 + 8},
      {"BNE.S not taken", {0x6608}, 0x2704, 0, 0, 4, CODE + 2},
      {"DBF D0 = 0 runs out", {0x51C8, 0xFFFE}, 0x2700, 0, 0, 16, CODE + 4},
      {"DBF D0 = 3 branches", {0x51C8, 0xFFFE}, 0x2700, 3, 0, 10, CODE},
      {"ADDQ.B #8,(A0)", {0x5010}, 0x2700, 0, 0, 8, CODE + 2},
      {"DIVU D1,D0", {0x80C1}, 0x2700, 100, 7, 108, CODE + 2},
      {"DIVS D1,D0", {0x81C1}, 0x2700, 100, 7, 122, CODE + 2},
      {"LSL.L D1,D0 by 40", {0xE3A8}, 0x2700, 1, 40, 4 + 4 + 80, CODE + 2},
      {"MOVE.L #imm,D0", {0x203C, 0x1234, 0x5678}, 0x2700, 0, 0, 12, CODE + 6},
      {"MOVE.W D0,SR", {0x46C0}, 0x2700, 0x2700, 0, 12, CODE + 2},
      {"ORI #0,SR", {0x007C, 0x0000}, 0x2700, 0, 0, 16, CODE + 4},
      {"ORI #0,CCR", {0x003C, 0x0000}, 0x2700, 0, 0, 16, CODE + 4},
      {"STOP #0x2700", {0x4E72, 0x2700}, 0x2700, 0, 0, 8, CODE + 4},
      {"RESET", {0x4E70}, 0x2700, 0, 0, 4, CODE + 2},
      {"TAS D0", {0x4AC0}, 0x2700, 0x80, 0, 4, CODE + 2},
      {"MOVES (no extension word taken)", {0x0E90, 0x0000}, 0x2700, 0, 0, 4, CODE + 2},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    SetUpCpu(CODE);
    for (size_t i = 0; i < c.code.size(); i++)
      Poke16(CODE + 2 * static_cast<uint32_t>(i), c.code[i]);
    SetSr(c.sr);
    g_mc68000.d[0] = c.d0;
    g_mc68000.d[1] = c.d1;
    g_mc68000.a[0] = 0x2000;
    EXPECT_EQ(RunOne(), c.cycles);
    EXPECT_EQ(g_mc68000.pc, c.pc);
  }
}

TEST_F(Mc68000Core, AddqToMemoryGoesThroughThePage)
{
  PokeWords(CODE, {0x5010}); // ADDQ.B #8,(A0)
  // An odd address, so the byte is the low half of the device word and its even neighbour 0x77 is
  // sent along with it.
  g_mc68000.a[0] = 0x40011;
  *Mc68000Space().GetPointer(0x40010) = 0x77;
  *Mc68000Space().GetPointer(0x40011) = 0xFC;
  EXPECT_EQ(RunOne(), 8);
  ASSERT_EQ(g_deviceWrites.size(), 1u);
  EXPECT_EQ(g_deviceWrites[0].address, 0x40010u);
  // A count field of 0 in ADDQ means 8: 0xFC + 8 is 0x104, which leaves 0x04 in the byte and a
  // carry.
  EXPECT_EQ(g_deviceWrites[0].value, 0x7704u);
  EXPECT_EQ(Ccr(), 0x11u); // X and C from the carry
}

TEST_F(Mc68000Core, DivisionByZeroAndOverflowLeaveTheRegister)
{
  // A result holds the remainder in its high word and the quotient in its low word: 7 / 2 gives
  // 0x00010003. ccrBefore shows which flags an instruction leaves alone.
  struct Case
  {
    uint16_t op;
    uint32_t dividend, divisor, ccrBefore, result, ccr;
  };
  const Case cases[] = {
      {0x80C1, 0x12345678, 0, 0x1F, 0x12345678, 0x1F},    // DIVU by zero: nothing changes
      {0x81C1, 0x12345678, 0, 0x00, 0x12345678, 0x00},    // DIVS by zero
      {0x80C1, 0x00100000, 0x10, 0x00, 0x00100000, 0x02}, // DIVU quotient 0x10000: V
      {0x81C1, 0x00008000, 1, 0x00, 0x00008000, 0x02},    // DIVS quotient 32768: V
      {0x81C1, 0xFFFF8000, 1, 0x00, 0x00008000, 0x08},    // DIVS quotient -32768 fits
      {0x81C1, 0xFFFFFFF9, 2, 0x10, 0xFFFFFFFD, 0x18},    // -7 / 2: -3 remainder -1
      {0x80C1, 0x00000007, 2, 0x13, 0x00010003, 0x10},    // 7 / 2: X kept, V and C cleared
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.dividend);
    SetUpCpu(CODE);
    Poke16(CODE, c.op);
    SetSr(0x2700 | c.ccrBefore);
    g_mc68000.d[0] = c.dividend;
    g_mc68000.d[1] = c.divisor;
    RunOne();
    EXPECT_EQ(g_mc68000.d[0], c.result);
    EXPECT_EQ(Ccr(), c.ccr);
  }
}

TEST_F(Mc68000Core, RegisterShiftsTakeCountsModulo64AndClearV)
{
  struct Case
  {
    const char* name;
    uint16_t op; // shifts D0 by D1
    uint32_t value, count, ccrBefore, result, ccr;
  };
  const Case cases[] = {
      {"ASL.B by 1 changing the sign: V stays 0", 0xE320, 0x40, 1, 0x00, 0x80, 0x08},
      {"LSL.L by 0: C and X cleared", 0xE3A8, 0x80000001, 0, 0x11, 0x80000001, 0x08},
      {"LSL.L by 32: the last bit out is bit 0", 0xE3A8, 0x00000001, 32, 0x00, 0, 0x15},
      {"LSL.L by 33: everything out", 0xE3A8, 0xFFFFFFFF, 33, 0x00, 0, 0x04},
      {"LSL.L by 64 counts as 0", 0xE3A8, 0x00000003, 64, 0x11, 0x00000003, 0x00},
      {"LSR.W by 16: bit 15 out last", 0xE268, 0x00008000, 16, 0x00, 0, 0x15},
      {"LSR.B by 20: nothing left", 0xE228, 0xFF, 20, 0x11, 0, 0x04},
      {"ASR.W by 40: the sign everywhere", 0xE260, 0x00008000, 40, 0x00, 0xFFFF, 0x19},
      {"ASR.L by 63 of a positive value", 0xE2A0, 0x7FFFFFFF, 63, 0x11, 0, 0x04},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    SetUpCpu(CODE);
    Poke16(CODE, c.op);
    SetSr(0x2700 | c.ccrBefore);
    g_mc68000.d[0] = c.value;
    g_mc68000.d[1] = c.count;
    RunOne();
    // Bits 6 and 7 of the opcode give the operand size: 0 is byte, 1 word, 2 long. D0 is compared
    // over that width.
    const uint32_t mask = c.op & 0x80 ? 0xFFFFFFFF : c.op & 0x40 ? 0xFFFF : 0xFF;
    EXPECT_EQ(g_mc68000.d[0] & mask, c.result);
    EXPECT_EQ(Ccr(), c.ccr);
  }
}

TEST_F(Mc68000Core, TrapEntersThroughItsVectorOnTheSupervisorStack)
{
  // TRAP #15 uses vector 32 + 15 = 47, and 47 * 4 is 0xBC.
  Poke32(0xBC, 0x5000);
  PokeWords(CODE, {0x4E4F}); // TRAP #15
  SetSr(0x0005);
  g_mc68000.a[7] = 0xFFFE00;
  g_mc68000.ssp = 0xFFFF00;
  EXPECT_EQ(RunOne(), 56);
  EXPECT_EQ(g_mc68000.pc, 0x5000u);
  EXPECT_EQ(g_mc68000.usp, 0xFFFE00u);
  EXPECT_EQ(g_mc68000.a[7], 0xFFFF00u - 6);
  EXPECT_EQ(Mc68000ReadWord(0xFFFF00 - 6), 0x0005u);
  EXPECT_EQ(Mc68000ReadLong(0xFFFF00 - 4), CODE + 2);
  // Entry sets S but, unlike an interrupt, leaves the mask at 0.
  EXPECT_EQ(g_mc68000.sr, 0x2005);
}

TEST_F(Mc68000Core, IdleLoopAt453AEndsTheSliceAndTheSameBranchElsewhereIsBeqS)
{
  struct Case
  {
    const char* name;
    uint32_t at;
    bool z;
    int32_t cycles;
    uint32_t pc;
  };
  // At 0x453A the counter ends at -7 or -1 although it started from 1000, so it is set and not
  // charged. Elsewhere the fetch costs 4 and a taken branch 6 more.
  const Case cases[] = {
      {"at 0x453A with Z: back to 0x4538", 0x453A, true, -7, 0x4538},
      {"at 0x453A without Z: falls through", 0x453A, false, -1, 0x453C},
      {"elsewhere with Z: BEQ.S -4", 0x2002, true, 1000 - 4 - 6, 0x2000},
      {"elsewhere without Z: not taken", 0x2002, false, 1000 - 4, 0x2004},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    SetUpCpu(c.at);
    Poke16(c.at, 0x67FC);
    Poke16(c.at - 2, 0x4E71);
    Poke16(c.at + 2, 0x4E71);
    SetSr(0x2700 | (c.z ? 4 : 0));
    g_mc68000.cycles = 1000;
    // One instruction through the plain handlers table, as a stepping debugger does it.
    const uint32_t word = Mc68000ReadWord(g_mc68000.pc);
    // The charge, the pc step and the opcode have to be in place before the handler runs: the
    // branch counts from the stepped pc, 0x453C - 4 = 0x4538.
    g_mc68000.cycles -= 4;
    g_mc68000.pc += 2;
    g_mc68000.opcode = word;
    g_mc68000.handlers[word]();
    EXPECT_EQ(g_mc68000.cycles, c.cycles);
    EXPECT_EQ(g_mc68000.pc, c.pc);
  }
  // In the run loop the slice ends at the idle loop whatever the budget.
  SetUpCpu(0x4538);
  PokeWords(0x4538, {0x4A40, 0x67FC}); // TST.W D0; BEQ.S -4
  // With D0 at 0, TST.W sets Z, and the branch after it ends the slice on the first pass.
  g_mc68000.d[0] = 0;
  Mc68000Run(100000);
  EXPECT_EQ(g_mc68000.pc, 0x4538u);
  EXPECT_EQ(g_mc68000.cycles, -7);
}

TEST_F(Mc68000Core, MoveByteToD0EndingAt1740MovesE0)
{
  struct Case
  {
    uint32_t at;
    uint16_t op;
    uint32_t d0;
  };
  // MOVE.B (A1),D0 ending at 0x1740 and elsewhere; MOVE.B (A1),D1 ending at 0x1740.
  for (const Case c : {Case{0x173E, 0x1011, 0x123456E0}, Case{0x1800, 0x1011, 0x12345642},
                       Case{0x173E, 0x1211, 0x12345678}})
  {
    SCOPED_TRACE(c.at);
    // The instruction is one word, so starting at 0x173E it ends at 0x1740. The byte move replaces
    // the low 8 bits of D0 and keeps the rest.
    SetUpCpu(c.at);
    Poke16(c.at, c.op);
    g_mc68000.a[1] = 0x3000;
    Poke8(0x3000, 0x42);
    g_mc68000.d[0] = 0x12345678;
    RunOne();
    EXPECT_EQ(g_mc68000.d[0], c.d0);
  }
  EXPECT_EQ(Ccr() & 0x0C, 0u); // the last one moved 0x42 into D1
}

TEST_F(Mc68000Core, OpcodesWithoutAHandlerAreReportedOnceAndSkipped)
{
  struct Case
  {
    const char* name;
    uint16_t op;
  };
  const Case cases[] = {
      {"NEGX.B D0", 0x4000},
      {"CHK.W D1,D0", 0x4181},
      {"NBCD D0", 0x4800},
      {"SBCD D1,D0", 0x8101},
      {"SUBX.W D1,D0", 0x9141},
      {"SUBX.L -(A1),-(A0)", 0x9189},
      {"ABCD -(A1),-(A0)", 0xC109},
      {"ADDX.W -(A1),-(A0)", 0xD149},
      {"ILLEGAL", 0x4AFC},
      {"line A", 0xA123},
      {"line F", 0xF000},
      {"MOVEC", 0x4E7A},
      {"MOVE from CCR", 0x42C0},
      {"MOVE.B A0,D1", 0x1208},
      {"LEA D0,A0", 0x41C0},
      {"MOVE.W D0,(d16,PC)", 0x35C0},
      {"JMP (A0)+", 0x4ED8},
      {"ADDQ.B #1,A0", 0x5208},
      {"CMPI.B #1,(d16,PC)", 0x0C3A},
      {"TST.W A0", 0x4A48},
      {"MOVEQ with bit 8 set", 0x7100},
  };
  ScopedReportRecorder reports;
  std::vector<std::string> notices;
  static std::vector<std::string>* s_notices;
  // The notice handler is a lambda without captures, so it reaches the local list through a static
  // pointer.
  s_notices = &notices;
  SetMachineNoticeHandler([](const char* description, const char*, bool*, const char*, int)
                          { s_notices->push_back(description); });
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(Mc68000HasHandler(c.op));
    SetUpCpu(CODE);
    PokeWords(CODE, {c.op, 0x4E71});
    g_mc68000.d[0] = 0x11;
    g_mc68000.d[1] = 0x22;
    const uint32_t sr = g_mc68000.sr;
    EXPECT_EQ(RunOne(), 4);
    EXPECT_EQ(g_mc68000.pc, CODE + 2);
    EXPECT_EQ(g_mc68000.d[0], 0x11u);
    EXPECT_EQ(g_mc68000.d[1], 0x22u);
    EXPECT_EQ(g_mc68000.sr, sr);
  }
  // The handler has to go before notices does, or a later notice would be pushed into a vector
  // that no longer exists.
  SetMachineNoticeHandler(nullptr);
  // Through the notice path, not the fatal one, and once for all of them (no test before this
  // one runs a stray opcode).
  EXPECT_TRUE(RecordedReports().empty());
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0], "Mc68000 opcode without a handler, run as a no-op.");
}

TEST_F(Mc68000Core, EveryDecodedOpcodeHasAHandlerAndTheKeptFormsToo)
{
  // The register forms of ABCD (0xC101) and ADDX (0xD141) have handlers, while their memory forms
  // are among the stray opcodes above. TAS and TRAPV have handlers that do nothing.
  for (uint16_t op : {0x4AC0, 0x4AD0, 0x0E90, 0x4E76, 0x4E77, 0x4E74, 0xC101, 0xD141, 0x40C0,
                      0x91C8, 0xD1C8, 0x4E68, 0x4E60, 0x0A3C, 0x0A7C, 0x67FC, 0x1010})
    EXPECT_TRUE(Mc68000HasHandler(op)) << std::hex << op;
}

// The operand routines' charges, on top of the fetch and the instruction's own.
TEST_F(Mc68000Core, OperandRoutinesChargeByTheTable)
{
  struct Case
  {
    uint32_t mode, reg;
    int word, longword, address;
  };
  // The columns are mode, register, then the charges for a word read, a long read and the address
  // alone; -1 marks a combination that is not called. Mode 5 costs 8, 12 and 4.
  const Case cases[] = {
      {0, 0, 0, 0, -1},  {1, 0, 0, 0, -1},  {2, 0, 4, 8, 0},  {3, 0, 4, 8, 0},   {4, 0, 4, 8, 0},
      {5, 0, 8, 12, 4},  {6, 0, 10, 14, 0}, {7, 0, 8, 12, 4}, {7, 1, 12, 16, 8}, {7, 2, 8, 12, 4},
      {7, 3, 10, 14, 6}, {7, 4, 4, 8, -1},  {7, 5, 0, 0, 0},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.mode * 8 + c.reg);
    for (int kind = 0; kind < 3; kind++)
    {
      const int want = kind == 0 ? c.word : kind == 1 ? c.longword : c.address;
      if (want < 0)
        continue;
      SetUpCpu(CODE);
      // Zeroed extension words make a displacement, absolute address or immediate 0, so the reads
      // stay in mapped RAM.
      PokeWords(CODE, {0x0000, 0x0000, 0x0000});
      g_mc68000.a[0] = 0x2000;
      g_mc68000.cycles = 0;
      if (kind == 0)
        Mc68000ReadEA16(c.mode, c.reg);
      else if (kind == 1)
        Mc68000ReadEA32(c.mode, c.reg);
      else
        Mc68000ComputeEA16(c.mode, c.reg);
      EXPECT_EQ(-g_mc68000.cycles, want) << kind;
    }
  }
}

TEST_F(Mc68000Core, InstructionsAcrossAPageEdgeReadBothPages)
{
  // Pages 3 and 4 in separate blocks: the long immediate runs from one into the other.
  AddressSpace& space = Mc68000Space();
  space.MapMemory(0x3000, 0x3FFF, 0);
  space.MapMemory(0x4000, 0x4FFF, 0);
  // The MOVE.L opcode is the last word of page 3, its immediate fills 0x4000 to 0x4003, and the
  // second NOP is at 0x4004.
  PokeWords(0x3FFC, {0x4E71, 0x203C, 0x1234, 0x5678, 0x4E71}); // NOP; MOVE.L #imm,D0; NOP
  SetUpCpu(0x3FFC);
  // The two instructions bring the counter to exactly 0, which is not negative, so the NOP at
  // 0x4004 runs too and pc ends at 0x4006.
  Mc68000Run(4 + 12);
  EXPECT_EQ(g_mc68000.d[0], 0x12345678u);
  EXPECT_EQ(g_mc68000.pc, 0x4006u);
  // A long immediate at the top of the 32-bit space: pc wraps to 0 (the folded page 0).
  space.MapMemory(0x7F000, 0x7FFFF, 0);
  SetUpCpu(0xFFFFFFF8);
  PokeWords(0xFFFFFFF8, {0x4E71, 0x203C, 0x8765, 0x4321}); // folds onto 0x7FFF8
  // This NOP overwrites the stack vector at 0, so it has to come after SetUpCpu, whose reset reads
  // it.
  PokeWords(0, {0x4E71});
  Mc68000Run(4 + 12); // NOP, MOVE.L, then the NOP at 0 with the counter at 0
  EXPECT_EQ(g_mc68000.d[0], 0x87654321u);
  EXPECT_EQ(g_mc68000.pc, 2u);
  // A word read at a page's last byte.
  Poke8(0x3FFF, 0xAB);
  Poke8(0x4000, 0xCD);
  EXPECT_EQ(Mc68000ReadWord(0x3FFF), 0xABCDu);
}
} // namespace
