// core_test.cpp -- the 68010 interpreter's opcode table, reset, cycle model and the instruction
// rules that the recorded vectors cannot show, one instruction at a time on the test board.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/mc68000/test_machine.h"

using namespace m68k_test;

namespace
{
// Texts the interpreter sent to its debug sink since the last Load. The cases read it to tell an
// instruction that ran silently from one that was only reported.
std::vector<std::string> g_reports;
void Collect(const char* text)
{
  g_reports.emplace_back(text);
}

// Puts the words at 0x400, resets into them with A7 = 0x8000 and lets the test set registers.
void Load(std::initializer_list<uint16_t> words, bool flat = true)
{
  SetUpMachine(flat);
  // Reset takes A7 from address 0 and the program counter from address 4, so both vectors must be
  // in RAM before M68kReset runs.
  RamWrite32(0, 0x8000);
  RamWrite32(4, 0x400);
  uint32_t a = 0x400;
  for (uint16_t w : words)
  {
    RamWrite16(a, w);
    a += 2;
  }
  M68kReset();
  // Reset leaves SR at 0xFFFF with all five flags set, so a known state is put in by hand:
  // supervisor mode, interrupt mask 7 and no flags. M68kSplitSr carries the SR value over to the
  // separate fields the interpreter works with.
  g_m68k.sr = 0x2700;
  M68kSplitSr();
  g_m68k.flagX = g_m68k.flagN = g_m68k.flagZ = g_m68k.flagV = g_m68k.flagC = 0;
  g_reports.clear();
  M68kSetDebugSink(Collect);
}

// The condition codes live in separate fields while instructions run, so SR has to be assembled
// before its low five bits mean anything. The result compares directly with the C, V, Z, N and X
// constants.
uint32_t Flags()
{
  M68kAssembleSr();
  return g_m68k.sr & 0x1F;
}
constexpr uint32_t C = 1, V = 2, Z = 4, N = 8, X = 16;

TEST(M68kTable, LeavesExactlyTheUnassignedEncodingsToReset)
{
  SetUpMachine(true);
  int unassigned = 0;
  for (uint32_t op = 0; op < 0x10000; op++)
    unassigned += g_m68k.handlers[op] == &M68kUnassignedOpcode;
  // The exact count catches a change in either direction: a handler lost from the table as well as
  // one that spread over encodings it should not take.
  EXPECT_EQ(unassigned, 14550);
  // The list holds more than illegal encodings. TRAP (0x4E40), CHK (0x4180), TAS (0x4AC0) and NBCD
  // (0x4800) exist on a 68010, but this table gives them no handler of their own.
  for (uint32_t op : {0x4E40u, 0x4E4Fu, 0x4AFCu, 0x4180u, 0xA000u, 0xF000u, 0x4AC0u, 0x4800u,
                      0x4000u, 0xC108u, 0xD108u, 0x9100u, 0x9180u, 0x7100u, 0x5008u})
    EXPECT_EQ(g_m68k.handlers[op], &M68kUnassignedOpcode) << std::hex << op;
  // These must have a handler, though having one does not promise the full instruction: the SUBX
  // and SBCD memory forms (0x9148, 0x8108) have their reduced behaviour pinned down in the
  // arithmetic cases.
  for (uint32_t op : {0x023Cu, 0x027Cu, 0x0A3Cu, 0x0A7Cu, 0x4E68u, 0x4E6Fu, 0x3014u, 0x4E7Au,
                      0x4E7Bu, 0x0E00u, 0x9148u, 0x8108u})
    EXPECT_NE(g_m68k.handlers[op], &M68kUnassignedOpcode) << std::hex << op;
}

TEST(M68kTable, ExecuteRunsOneInstructionEvenWithTheCounterNegative)
{
  Load({0x7001, 0x7002});
  // The budget is already spent, yet the first MOVEQ still runs and takes 4 cycles, from -50 to
  // -54. The second must not run, so D0 stays 1 and the program counter stops at 0x402.
  g_m68k.cycles = -50;
  M68kExecute(&g_cpu);
  EXPECT_EQ(g_m68k.d[0], 1u);
  EXPECT_EQ(g_m68k.pc, 0x402u);
  EXPECT_EQ(g_m68k.cycles, -54);
}

TEST(M68kTable, UnassignedEntryPointStillEndsTheSlice)
{
  Load({0x4AFC}); // the reset entry itself is unassigned
  // The unassigned opcode resets the processor, which leads straight back to the same opcode at
  // 0x400. Only the -15 that reset leaves in the counter ends the slice; with the remaining budget
  // of 100 it would go round again.
  g_m68k.cycles = 100;
  M68kExecute(&g_cpu);
  EXPECT_EQ(g_m68k.pc, 0x400u);
  EXPECT_EQ(g_m68k.cycles, -15);
}

TEST(M68kTable, ResetLoadsVectorsAndLeavesTheCounterAtMinus15)
{
  Load({0x4E71});
  // A data register and a pending interrupt are dirtied first, so the checks below prove that
  // reset clears them and not that they happened to be zero.
  g_m68k.d[3] = 9;
  g_m68k.pendingIrq[4] = 1;
  M68kReset();
  EXPECT_EQ(g_m68k.cycles, -15);
  EXPECT_EQ(g_m68k.pc, 0x400u);
  EXPECT_EQ(g_m68k.a[7], 0x8000u);
  EXPECT_EQ(g_m68k.d[3], 0u);
  EXPECT_EQ(g_m68k.pendingIrq[4], 0u);
  EXPECT_EQ(g_m68k.sr, 0xFFFF);
  // Each flag field holds exactly 1 after reset, in step with SR at 0xFFFF, so the five add up to
  // 5.
  EXPECT_EQ(g_m68k.flagC + g_m68k.flagV + g_m68k.flagZ + g_m68k.flagN + g_m68k.flagX, 5u);
}

// One instruction: its words, the registers before, what must hold after and what it costs.
struct Case
{
  const char* name;
  std::initializer_list<uint16_t> words;
  // Runs after Load and may be null, in which case the registers stay as Load left them. What it
  // sets therefore overrides the reset state.
  std::function<void()> before;
  // Must be given, since RunCases calls it without a null check.
  std::function<void()> after;
  // A positive cost, compared with what RunOne returns.
  int cycles;
};

void RunCases(const std::vector<Case>& cases)
{
  for (const Case& c : cases)
  {
    // Every case runs over flat RAM and again through the page handlers; results, flags and cycle
    // counts must not depend on the way memory is reached.
    for (bool flat : {true, false})
    {
      SCOPED_TRACE(std::string(c.name) + (flat ? " (flat RAM)" : " (page handlers)"));
      Load(c.words, flat);
      if (c.before)
        c.before();
      EXPECT_EQ(RunOne(), c.cycles);
      c.after();
    }
  }
}

// References into the live processor state, so a case that writes D[0] sets the register itself
// and later reads see what the instruction left.
auto& D = g_m68k.d;
auto& A = g_m68k.a;

TEST(M68kInstructions, DataMovementAndProgramControl)
{
  RunCases({
      {"MOVE.W #$8000,D3 keeps the high word and X",
       {0x363C, 0x8000},
       []
       {
         // Z is set beforehand to show that MOVE clears it, and X to show that MOVE leaves it
         // alone.
         D[3] = 0x12345678;
         g_m68k.flagX = 1;
         g_m68k.flagZ = 1;
       },
       []
       {
         EXPECT_EQ(D[3], 0x12348000u);
         EXPECT_EQ(Flags(), N | X);
       },
       8},
      {"MOVEA.W #$FFFE,A2 sign-extends, no flags",
       {0x347C, 0xFFFE},
       [] { g_m68k.flagZ = 1; },
       []
       {
         EXPECT_EQ(A[2], 0xFFFFFFFEu);
         EXPECT_EQ(Flags(), Z);
       },
       8},
      {"MOVEQ #-1,D0",
       {0x70FF},
       nullptr,
       []
       {
         EXPECT_EQ(D[0], 0xFFFFFFFFu);
         EXPECT_EQ(Flags(), N);
       },
       4},
      {"MOVE.W (A4),D0 dedicated handler",
       {0x3014},
       []
       {
         A[4] = 0x9000;
         RamWrite16(0x9000, 0x8001);
       },
       []
       {
         EXPECT_EQ(D[0] & 0xFFFF, 0x8001u);
         EXPECT_EQ(Flags(), N);
       },
       8},
      {"MOVE.B D0,-(A7) keeps the stack even",
       {0x1F00},
       [] { D[0] = 0xAB; },
       []
       {
         // A byte push moves A7 by two, from 0x8000 to 0x7FFE, because the stack pointer must stay
         // even.
         EXPECT_EQ(A[7], 0x7FFEu);
         EXPECT_EQ(g_ram[0x7FFE], 0xAB);
       },
       4},
      {"MOVE.B (A7)+,D1",
       {0x121F},
       []
       {
         A[7] = 0x7FFE;
         g_ram[0x7FFE] = 0x5A;
       },
       []
       {
         EXPECT_EQ(A[7], 0x8000u);
         EXPECT_EQ(D[1] & 0xFF, 0x5Au);
       },
       8},
      {"BNE.S not taken",
       {0x6602},
       [] { g_m68k.flagZ = 1; },
       [] { EXPECT_EQ(g_m68k.pc, 0x402u); },
       4},
      {"BNE.S taken", {0x6602}, nullptr, [] { EXPECT_EQ(g_m68k.pc, 0x404u); }, 10},
      {"BNE.W not taken",
       {0x6600, 0x0010},
       [] { g_m68k.flagZ = 1; },
       [] { EXPECT_EQ(g_m68k.pc, 0x404u); },
       10},
      {"BNE.W taken", {0x6600, 0x0010}, nullptr, [] { EXPECT_EQ(g_m68k.pc, 0x412u); }, 10},
      {"DBF falls through at 0",
       {0x51C8, 0xFFFE},
       [] { D[0] = 0x10000; },
       []
       {
         // DBF counts in the low word only: 0x0000 becomes 0xFFFF, which ends the loop, and the 1
         // in the high word stays, giving 0x1FFFF.
         EXPECT_EQ(D[0], 0x1FFFFu);
         EXPECT_EQ(g_m68k.pc, 0x404u);
       },
       16},
      {"DBF loops",
       {0x51C8, 0xFFFE},
       [] { D[0] = 3; },
       []
       {
         EXPECT_EQ(D[0], 2u);
         // The displacement counts from the word after the opcode: 0x402 - 2 = 0x400.
         EXPECT_EQ(g_m68k.pc, 0x400u);
       },
       10},
      {"BSR.W pushes the address after its displacement",
       {0x6100, 0x0010},
       nullptr,
       []
       {
         // The target is 0x402 + 0x10 = 0x412, while the return address is 0x404, past the
         // displacement word.
         EXPECT_EQ(g_m68k.pc, 0x412u);
         EXPECT_EQ(RamRead32(A[7]), 0x404u);
       },
       10},
      {"MOVEM.L D0-D1/A6,-(A7)",
       {0x48E7, 0xC002},
       []
       {
         D[0] = 0xD0;
         D[1] = 0xD1;
         A[6] = 0xA6;
       },
       []
       {
         // The predecrement form reads its mask in reverse, so 0xC002 names D0, D1 and A6. A6 is
         // stored first, at the highest address, and D0 ends up lowest, the order in which the
         // postincrement form loads them back.
         EXPECT_EQ(A[7], 0x8000u - 12);
         EXPECT_EQ(RamRead32(0x8000 - 4), 0xA6u);
         EXPECT_EQ(RamRead32(0x8000 - 8), 0xD1u);
         EXPECT_EQ(RamRead32(0x8000 - 12), 0xD0u);
       },
       8},
      {"MOVEM.L (A7)+,D0-D1/A6",
       {0x4CDF, 0x4003},
       []
       {
         A[7] = 0x7FF4;
         RamWrite32(0x7FF4, 0xD0);
         RamWrite32(0x7FF8, 0xD1);
         RamWrite32(0x7FFC, 0xA6);
       },
       []
       {
         EXPECT_EQ(D[0], 0xD0u);
         EXPECT_EQ(D[1], 0xD1u);
         EXPECT_EQ(A[6], 0xA6u);
         EXPECT_EQ(A[7], 0x8000u);
       },
       36},
      {"MOVEM.W (A0)+,D0/A1 sign-extends both",
       {0x4C98, 0x0201},
       []
       {
         A[0] = 0x9000;
         RamWrite16(0x9000, 0x8000);
         RamWrite16(0x9002, 0xFFFF);
       },
       []
       {
         // A word load fills the whole register for data registers too: 0x8000 becomes 0xFFFF8000
         // in D0.
         EXPECT_EQ(D[0], 0xFFFF8000u);
         EXPECT_EQ(A[1], 0xFFFFFFFFu);
         EXPECT_EQ(A[0], 0x9004u);
       },
       4 + 4 + 4 + 8},
      {"MOVEM.L (A0)+,D0/A0 reports and leaves A0 past the block",
       {0x4CD8, 0x0101},
       [] { A[0] = 0x9000; },
       []
       {
         // A0 is both pointer and load target. The final address, 0x9000 plus two long words, wins
         // over the value read from memory.
         EXPECT_EQ(A[0], 0x9008u);
         ASSERT_EQ(g_reports.size(), 1u);
         EXPECT_EQ(g_reports[0], "strange movem");
       },
       4 + 4 + 4 + 16},
      {"LINK A6,#-8",
       {0x4E56, 0xFFF8},
       [] { A[6] = 0x1234; },
       []
       {
         // The old A6 goes to 0x7FFC, A6 then points at it, and A7 drops eight more bytes to
         // 0x7FF4.
         EXPECT_EQ(RamRead32(0x7FFC), 0x1234u);
         EXPECT_EQ(A[6], 0x7FFCu);
         EXPECT_EQ(A[7], 0x7FF4u);
       },
       8},
      {"UNLK A6",
       {0x4E5E},
       []
       {
         A[6] = 0x7FFC;
         A[7] = 0x7FF4;
         RamWrite32(0x7FFC, 0x1234);
       },
       []
       {
         EXPECT_EQ(A[6], 0x1234u);
         EXPECT_EQ(A[7], 0x8000u);
       },
       12},
      {"ANDI #$00FB,CCR clears Z only",
       {0x023C, 0x00FB},
       [] { g_m68k.flagZ = g_m68k.flagN = 1; },
       []
       {
         // 0xFB lacks only bit 2, which is Z. The interrupt mask must survive although the
         // immediate's high byte is 0, because the CCR form touches only the low byte of SR.
         EXPECT_EQ(Flags(), N);
         EXPECT_EQ((g_m68k.sr >> 8) & 7, 7u);
       },
       16},
      {"ANDI #$F8FF,SR clears the mask",
       {0x027C, 0xF8FF},
       nullptr,
       [] { EXPECT_EQ((g_m68k.sr >> 8) & 7, 0u); },
       16},
      {"EORI #4,CCR toggles Z", {0x0A3C, 0x0004}, nullptr, [] { EXPECT_EQ(Flags(), Z); }, 16},
      {"MOVEC D0,VBR",
       {0x4E7B, 0x0801},
       []
       {
         D[0] = 0x2000;
         g_m68k.vbr = 0;
       },
       [] { EXPECT_EQ(g_m68k.vbr, 0x2000u); },
       8},
      {"MOVEC VBR,A1",
       {0x4E7A, 0x9801},
       [] { g_m68k.vbr = 0x3000; },
       []
       {
         EXPECT_EQ(A[1], 0x3000u);
         // The SFC case that follows expects VBR to be 0 without setting it, so the value is put
         // back here.
         g_m68k.vbr = 0;
       },
       8},
      {"MOVEC D2,SFC moves nothing",
       {0x4E7B, 0x2000},
       [] { D[2] = 5; },
       []
       {
         EXPECT_EQ(D[2], 5u);
         EXPECT_EQ(g_m68k.vbr, 0u);
       },
       8},
      {"STOP #$2000 runs on",
       {0x4E72, 0x2000},
       nullptr,
       []
       {
         // Execution goes on after the immediate instead of halting. The immediate is still loaded
         // into SR, which opens the interrupt mask from 7 to 0.
         EXPECT_EQ(g_m68k.pc, 0x404u);
         EXPECT_EQ((g_m68k.sr >> 8) & 7, 0u);
         ASSERT_EQ(g_reports.size(), 1u);
         EXPECT_EQ(g_reports[0], "STOP instruction");
       },
       8},
      {"MOVES only reports; its extension word runs next",
       {0x0E50, 0x7005},
       nullptr,
       []
       {
         // The program counter stops at the extension word, so 0x7005 would be executed next as
         // MOVEQ #5,D0.
         EXPECT_EQ(g_m68k.pc, 0x402u);
         ASSERT_EQ(g_reports.size(), 1u);
         EXPECT_EQ(g_reports[0], "moves!");
       },
       4},
      {"RTR only reports",
       {0x4E77},
       [] { A[7] = 0x7000; },
       []
       {
         EXPECT_EQ(g_m68k.pc, 0x402u);
         // Nothing is popped: A7 keeps its value and execution goes on with the next word.
         EXPECT_EQ(A[7], 0x7000u);
         EXPECT_EQ(g_reports.at(0), "RTR instruction");
       },
       4},
      {"TRAPV does not trap",
       {0x4E76},
       [] { g_m68k.flagV = 1; },
       []
       {
         EXPECT_EQ(g_m68k.pc, 0x402u);
         EXPECT_EQ(g_reports.at(0), "TRAPV instruction");
       },
       4},
      {"LEA (-2,A0,A1.L)",
       {0x41F0, 0x98FE},
       [] { A[1] = 0x10000; },
       [] { EXPECT_EQ(A[0], 0xFFFEu); },
       4},
      {"LEA (2,A0,D1.W)",
       {0x41F0, 0x1002},
       []
       {
         // Only the low word of D1 counts as the index: 0xFFF0 is -16, so 0x5000 - 16 + 2 =
         // 0x4FF2.
         A[0] = 0x5000;
         D[1] = 0x1234FFF0;
       },
       [] { EXPECT_EQ(A[0], 0x4FF2u); },
       4},
      {"MOVE.B to An writes its byte at address 0",
       {0x1240},
       [] { D[0] = 0x77; },
       []
       {
         // The byte lands on the stack vector at address 0; Load writes the vectors anew before
         // the next run.
         EXPECT_EQ(g_ram[0], 0x77);
         EXPECT_EQ(A[1], 0u);
       },
       4},
  });
}

TEST(M68kInstructions, ArithmeticAndLogic)
{
  RunCases({
      {"ADD.B #$7F to $01",
       {0xD03C, 0x007F},
       [] { D[0] = 0xAABBCC01; },
       []
       {
         EXPECT_EQ(D[0], 0xAABBCC80u);
         // 0x7F + 0x01 = 0x80 leaves the signed byte range, hence V, but carries nothing out,
         // hence neither C nor X.
         EXPECT_EQ(Flags(), V | N);
       },
       8},
      {"SUB.W D1,D0: 0 - 1",
       {0x9041},
       [] { D[1] = 1; },
       []
       {
         EXPECT_EQ(D[0], 0xFFFFu);
         EXPECT_EQ(Flags(), C | X | N);
       },
       4},
      {"CMP.L equal keeps X",
       {0xB081},
       []
       {
         D[0] = D[1] = 7;
         g_m68k.flagX = 1;
         g_m68k.flagC = 1;
       },
       [] { EXPECT_EQ(Flags(), Z | X); },
       4},
      {"NEG.B of $80",
       {0x4400},
       [] { D[0] = 0x80; },
       []
       {
         EXPECT_EQ(D[0], 0x80u);
         // The byte form leaves N clear although bit 7 of the result is set; the long form in the
         // next case sets it.
         EXPECT_EQ(Flags(), V | C | X);
       },
       4},
      {"NEG.L of $80000000",
       {0x4480},
       [] { D[0] = 0x80000000; },
       []
       {
         EXPECT_EQ(D[0], 0x80000000u);
         EXPECT_EQ(Flags(), N | V | C | X);
       },
       6},
      {"ADDX.L sets Z",
       {0xD181},
       []
       {
         // 0xFFFFFFFF + 0 + X wraps to 0. Z was clear beforehand, so the zero result itself must
         // set it.
         D[0] = 0xFFFFFFFF;
         g_m68k.flagX = 1;
       },
       []
       {
         EXPECT_EQ(D[0], 0u);
         EXPECT_EQ(Flags(), C | X | Z);
       },
       6},
      {"ADDX.B overflow",
       {0xD101},
       []
       {
         D[0] = 0x7F;
         g_m68k.flagX = 1;
         g_m68k.flagZ = 1;
       },
       []
       {
         EXPECT_EQ(D[0], 0x80u);
         EXPECT_EQ(Flags(), V | N);
       },
       4},
      {"SUBX.W -(A1),-(A0) works on D0 and D1",
       {0x9149},
       []
       {
         D[0] = 5;
         D[1] = 2;
         g_m68k.flagX = 1;
         A[0] = A[1] = 0x9000;
       },
       []
       {
         // 5 - 2 - X = 2, taken from the data registers. The address registers do not move and
         // memory plays no part.
         EXPECT_EQ(D[0], 2u);
         EXPECT_EQ(A[0], 0x9000u);
         EXPECT_EQ(Flags(), 0u);
       },
       4},
      {"MULU #$FFFF,D0",
       {0xC0FC, 0xFFFF},
       [] { D[0] = 0xFFFF; },
       []
       {
         EXPECT_EQ(D[0], 0xFFFE0001u);
         EXPECT_EQ(Flags(), N);
       },
       44},
      {"DIVU #0 substitutes dividend << 12",
       {0x80FC, 0x0000},
       [] { D[0] = 0xF; },
       []
       {
         // Dividing by zero yields the dividend shifted left by 12 as the quotient: 0xF becomes
         // 0xF000, which fits 16 bits, and its bit 15 sets N.
         EXPECT_EQ(D[0], 0xF000u);
         EXPECT_EQ(Flags(), N);
         EXPECT_EQ(g_reports.at(0), "div by 0");
       },
       112},
      {"DIVU #0 overflowing",
       {0x80FC, 0x0000},
       [] { D[0] = 0x10; },
       []
       {
         // 0x10 shifted left by 12 is 0x10000, one more than 16 bits hold, so D0 stays and V is
         // set.
         EXPECT_EQ(D[0], 0x10u);
         EXPECT_EQ(Flags(), V);
       },
       112},
      {"DIVU #2 overflow",
       {0x80FC, 0x0002},
       []
       {
         D[0] = 0x20000;
         g_m68k.flagC = 1;
       },
       []
       {
         // 0x20000 / 2 = 0x10000 does not fit the quotient word. The dividend is kept, and so is
         // the carry set beforehand.
         EXPECT_EQ(D[0], 0x20000u);
         EXPECT_EQ(Flags(), V | C);
       },
       112},
      {"DIVS #1 keeps a quotient up to 65,535",
       {0x81FC, 0x0001},
       [] { D[0] = 40000; },
       []
       {
         // 40000 is above the signed 16-bit limit of 32,767 but is still stored, as 0x9C40 with
         // remainder 0. N follows bit 15 of that word.
         EXPECT_EQ(D[0], 0x9C40u);
         EXPECT_EQ(Flags(), N);
       },
       126},
      {"DIVS #-1 of $80000000",
       {0x81FC, 0xFFFF},
       [] { D[0] = 0x80000000; },
       []
       {
         // The true quotient, 2^31, fits no signed 32-bit integer, so a plain C++ division would
         // be undefined here; the expected outcome is 0 with Z.
         EXPECT_EQ(D[0], 0u);
         EXPECT_EQ(Flags(), Z);
       },
       126},
      {"ABCD $19 + $01",
       {0xC101},
       []
       {
         D[0] = 0x19;
         D[1] = 0x01;
         g_m68k.flagZ = 1;
       },
       []
       {
         EXPECT_EQ(D[0], 0x20u);
         // Z was set beforehand and survives the nonzero result 0x20; the next case starts with Z
         // clear and has it set by a zero result.
         EXPECT_EQ(Flags(), Z);
       },
       6},
      {"ABCD $99 + $01",
       {0xC101},
       []
       {
         D[0] = 0x99;
         D[1] = 0x01;
       },
       []
       {
         EXPECT_EQ(D[0], 0x00u);
         EXPECT_EQ(Flags(), C | X | Z);
       },
       6},
      {"SBCD -(A1),-(A0) does nothing",
       {0x8109},
       []
       {
         A[0] = A[1] = 0x9000;
         D[0] = 0x42;
         g_ram[0x8FFF] = 0x55;
       },
       []
       {
         // Registers and the byte below 0x9000 all keep their values, which shows that neither
         // predecrement nor subtraction takes place.
         EXPECT_EQ(A[0], 0x9000u);
         EXPECT_EQ(D[0], 0x42u);
         EXPECT_EQ(g_ram[0x8FFF], 0x55);
         EXPECT_EQ(Flags(), 0u);
       },
       4},
      {"ADD.L D1,(A0) on memory",
       {0xD390},
       []
       {
         A[0] = 0x9000;
         RamWrite32(0x9000, 0xFFFFFFFF);
         D[1] = 1;
       },
       []
       {
         EXPECT_EQ(RamRead32(0x9000), 0u);
         EXPECT_EQ(Flags(), Z | C | X);
       },
       12},
  });
}

TEST(M68kInstructions, ShiftsRotatesAndBits)
{
  RunCases({
      {"LSL.W #1 of $8001",
       {0xE348},
       [] { D[0] = 0x8001; },
       []
       {
         EXPECT_EQ(D[0], 0x0002u);
         EXPECT_EQ(Flags(), C | X);
       },
       8},
      {"ASL.W #1 of $4000 never sets V",
       {0xE340},
       [] { D[0] = 0x4000; },
       []
       {
         // The sign changes from 0x4000 to 0x8000, yet only N is expected.
         EXPECT_EQ(D[0], 0x8000u);
         EXPECT_EQ(Flags(), N);
       },
       8},
      {"ASR.B #1 of $81",
       {0xE200},
       [] { D[0] = 0x81; },
       []
       {
         EXPECT_EQ(D[0], 0xC0u);
         EXPECT_EQ(Flags(), C | X | N);
       },
       8},
      {"LSR.L by 0 clears C and X",
       {0xE2A8},
       []
       {
         D[0] = 0x80000000;
         D[1] = 0;
         g_m68k.flagX = 1;
       },
       []
       {
         // A count of 0 leaves the value but still clears X, which was set beforehand.
         EXPECT_EQ(D[0], 0x80000000u);
         EXPECT_EQ(Flags(), N);
       },
       8},
      {"LSR.L by 32 leaves the operand",
       {0xE2A8},
       []
       {
         D[0] = 0x80000001;
         D[1] = 32;
       },
       []
       {
         // A count of 32 leaves the operand and clears C and X, but is charged in full: 8 + 2 * 32
         // cycles.
         EXPECT_EQ(D[0], 0x80000001u);
         EXPECT_EQ(Flags(), N);
       },
       8 + 64},
      {"ASR.W D1,D0 by 0",
       {0xE260},
       []
       {
         D[0] = 0x8000;
         D[1] = 0;
         g_m68k.flagX = 1;
       },
       []
       {
         EXPECT_EQ(D[0], 0x8000u);
         EXPECT_EQ(Flags(), N);
       },
       6},
      {"LSL.L by 32",
       {0xE3A8},
       []
       {
         D[0] = 0x00000003;
         D[1] = 32;
       },
       []
       {
         // Unlike LSR, LSL by 32 empties the register. C and X take the last bit pushed out, bit 0
         // of the 3.
         EXPECT_EQ(D[0], 0u);
         EXPECT_EQ(Flags(), Z | C | X);
         EXPECT_TRUE(g_reports.empty());
       },
       72},
      {"LSL.L by 40 reports and shifts by 8",
       {0xE3A8},
       []
       {
         D[0] = 0x00000003;
         D[1] = 40;
       },
       []
       {
         // The shift uses the count modulo 32, so 40 shifts by 8 and 3 becomes 0x300, while the
         // cost of 8 + 2 * 40 = 88 counts all 40.
         EXPECT_EQ(D[0], 0x300u);
         EXPECT_EQ(g_reports.at(0), "LSL_mule_u32");
       },
       88},
      {"ROL.B by 9 rotates by 1",
       {0xE338},
       []
       {
         D[0] = 0x81;
         D[1] = 9;
       },
       []
       {
         // 9 modulo 8 is 1, so 0x81 becomes 0x03 and the bit that wraps round is copied to C. The
         // cost counts all nine steps: 6 + 2 * 9 = 24.
         EXPECT_EQ(D[0], 0x03u);
         EXPECT_EQ(Flags(), C);
         EXPECT_TRUE(g_reports.empty());
       },
       24},
      {"ROR.B by 9 reports",
       {0xE238},
       []
       {
         D[0] = 0x81;
         D[1] = 9;
       },
       [] { EXPECT_EQ(g_reports.at(0), "ROR_ubyte"); },
       24},
      {"ROR.B #1 of $01",
       {0xE218},
       [] { D[0] = 0x01; },
       []
       {
         EXPECT_EQ(D[0], 0x80u);
         EXPECT_EQ(Flags(), C | N);
       },
       8},
      {"ROR.B #2 of $02",
       {0xE418},
       [] { D[0] = 0x02; },
       []
       {
         // The set bit moves to bit 0 and then wraps round to bit 7, where it sets N as well as C.
         EXPECT_EQ(D[0], 0x80u);
         EXPECT_EQ(Flags(), C | N);
       },
       10},
      {"ROXR.L #1 of 1 with X",
       {0xE290},
       []
       {
         D[0] = 1;
         g_m68k.flagX = 1;
       },
       []
       {
         // The old X enters at bit 31 while bit 0 leaves into C and X, so the two ones change
         // places.
         EXPECT_EQ(D[0], 0x80000000u);
         EXPECT_EQ(Flags(), C | X | N);
       },
       10},
      {"ROXL.L #1 of $80000000",
       {0xE390},
       [] { D[0] = 0x80000000; },
       []
       {
         EXPECT_EQ(D[0], 0u);
         EXPECT_EQ(Flags(), C | X | Z);
       },
       10},
      {"ROXL.B #1 of $80 with X",
       {0xE310},
       []
       {
         D[0] = 0x80;
         g_m68k.flagX = 1;
       },
       []
       {
         EXPECT_EQ(D[0], 0x01u);
         EXPECT_EQ(Flags(), C | X);
       },
       8},
      {"BSET D1,D0 with 35",
       {0x03C0},
       [] { D[1] = 35; },
       []
       {
         // For a register the bit number is taken modulo 32: 35 selects bit 3, value 8. Z reports
         // the bit as it was before, which was clear.
         EXPECT_EQ(D[0], 8u);
         EXPECT_EQ(Flags(), Z);
       },
       8},
      {"BSET D1,(A0) with 35",
       {0x03D0},
       []
       {
         D[1] = 35;
         A[0] = 0x9000;
       },
       []
       {
         // In memory the operand is one byte and the number is taken modulo 8; 35 selects bit 3
         // here too.
         EXPECT_EQ(g_ram[0x9000], 8);
         EXPECT_EQ(Flags(), Z);
       },
       8},
      {"BTST #3,D0 of a set bit",
       {0x0800, 0x0003},
       []
       {
         D[0] = 8;
         g_m68k.flagZ = 1;
       },
       [] { EXPECT_EQ(Flags(), 0u); },
       10},
      {"ASR.W (A0) elsewhere than the idle loop",
       {0xE0D0},
       []
       {
         A[0] = 0x9000;
         RamWrite16(0x9000, 0x8002);
       },
       []
       {
         EXPECT_EQ(RamRead16(0x9000), 0xC001u);
         EXPECT_EQ(Flags(), N);
       },
       8},
  });
}

TEST(M68kOperands, ExportedOperandRoutinesDecodeAndCharge)
{
  Load({0x1234, 0xFFFE});
  g_m68k.pc = 0x400;
  // Load leaves the counter at -15 from the reset; zeroing it lets the checks below read the
  // charges directly.
  g_m68k.cycles = 0;
  g_m68k.a[1] = 0x9000;
  RamWrite16(0x9000 + 0x1234, 0xBEEF);
  // The first word is the displacement: 0x9000 + 0x1234 holds 0xBEEF. Reading it moves the program
  // counter on, so the next call finds 0xFFFE.
  EXPECT_EQ(M68kReadEA16(5, 1), 0xBEEFu); // d16(A1)
  EXPECT_EQ(g_m68k.cycles, -8);
  EXPECT_EQ(M68kComputeEA32(7, 0), 0xFFFFFFFEu); // abs.W, sign-extended
  // The counter runs on from the previous check, so the absolute address costs 4 more.
  EXPECT_EQ(g_m68k.cycles, -12);
  EXPECT_EQ(g_m68k.pc, 0x404u);
  EXPECT_EQ(M68kComputeEA8(7, 4), 0u) << "immediate: address 0, nothing fetched";
  EXPECT_EQ(g_m68k.pc, 0x404u);
  g_m68k.a[7] = 0x8000;
  M68kComputeEA8(4, 7);
  // The byte predecrement through A7 also steps by two when the routine is called directly.
  EXPECT_EQ(g_m68k.a[7], 0x7FFEu);
}
} // namespace
