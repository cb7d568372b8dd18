// Z80 interpreter: budget, interrupts, flags held as sources, ports, writes and the groups'
// departures from the chip.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "tests/z80/ReportRecorder.h"
#include "voruzid/Z80/include/Z80Processor.h"

namespace
{
class Z80Test : public ::testing::Test
{
protected:
  void SetUp() override
  {
    cpu.m_AddressSpace.Create(0x10000, 0x400);
    ram = cpu.m_AddressSpace.MapMemory(0x0000, 0xFFFF, 0);
    std::memset(ram, 0, 0x10000);
    cpu.Reset();
    cpu.m_SP = 0xF000;
    cpu.m_pfnPortRead = nullptr;
    cpu.m_pfnPortWrite = nullptr;
  }
  void Load(uint16_t at, std::initializer_list<uint8_t> bytes)
  {
    std::copy(bytes.begin(), bytes.end(), ram + at);
  }
  // Runs exactly one instruction of nonzero cost and answers its cycles.
  int32_t Step()
  {
    cpu.m_nCycles = 0;
    cpu.Execute(0, false, 0x38, 0, false);
    return -cpu.m_nCycles;
  }
  uint16_t Stacked() const
  {
    return static_cast<uint16_t>(ram[cpu.m_SP] | (ram[cpu.m_SP + 1] << 8));
  }

  ScopedReportRecorder reports;
  Z80Processor cpu;
  uint8_t* ram = nullptr;
};

TEST_F(Z80Test, ResetSetsOnlyItsRegisters)
{
  cpu.m_A = 0x12;
  cpu.m_SP = 0x4321;
  cpu.m_PC = 0x1000;
  cpu.m_nInterruptEnable = 3;
  cpu.m_nInterruptMode = 2;
  cpu.m_bHalted = 1;
  cpu.Reset();
  EXPECT_EQ(cpu.m_PC, 0);
  EXPECT_EQ(cpu.m_IX, 0xFFFF);
  EXPECT_EQ(cpu.m_nInterruptMode, 1);
  EXPECT_EQ(cpu.m_nInterruptEnable, 0);
  EXPECT_EQ(cpu.m_bHalted, 0);
  EXPECT_EQ(cpu.m_nCycles, 0);
  EXPECT_EQ(cpu.m_A, 0x12);
  EXPECT_EQ(cpu.m_SP, 0x4321);
  EXPECT_EQ(GetCurrentZ80(), &cpu);
  EXPECT_EQ(cpu.m_ParityTable[0x00], 4);
  EXPECT_EQ(cpu.m_ParityTable[0x01], 0);
  EXPECT_EQ(cpu.m_ParityTable[0xFF], 4);
}

TEST_F(Z80Test, BudgetPaysTheLastOvershootAndNeverSplitsAnInstruction)
{
  cpu.m_nCycles = -3;
  cpu.Execute(10, false, 0x38, 0, false); // 7 left: NOP to 3, NOP to -1
  EXPECT_EQ(cpu.m_PC, 2);
  EXPECT_EQ(cpu.m_nCycles, -1);

  Load(2, {0x21, 0x34, 0x12}); // LD HL,nn costs 10 with 1 cycle left
  cpu.Execute(2, false, 0x38, 0, false);
  EXPECT_EQ(cpu.m_HL, 0x1234);
  EXPECT_EQ(cpu.m_nCycles, -9);
}

TEST_F(Z80Test, HaltWaitsOnItsOwnOpcodeAndAnInterruptReturnsToIt)
{
  Load(0x0100, {0x76});
  Load(0x0038, {0xC9}); // RET
  cpu.m_PC = 0x0100;
  cpu.m_nInterruptEnable = 3;
  cpu.Execute(500, false, 0x38, 0, false);
  EXPECT_EQ(cpu.m_bHalted, 1);
  EXPECT_EQ(cpu.m_PC, 0x0100);
  EXPECT_EQ(cpu.m_nCycles, -1);

  cpu.Execute(500, false, 0x38, 0, false); // the rest of the budget is dropped
  EXPECT_EQ(cpu.m_nCycles, -1);
  EXPECT_EQ(cpu.m_PC, 0x0100);

  cpu.Execute(0, true, 0x38, 0, false); // the counter stays at -1: only the call
  EXPECT_EQ(cpu.m_bHalted, 0);
  EXPECT_EQ(cpu.m_PC, 0x0038);
  EXPECT_EQ(cpu.m_SP, 0xEFFE);
  EXPECT_EQ(Stacked(), 0x0100); // the HALT opcode itself

  cpu.Execute(20, false, 0x38, 0, false); // RET, then HALT again
  EXPECT_EQ(cpu.m_SP, 0xF000);
  EXPECT_EQ(cpu.m_PC, 0x0100);
  EXPECT_EQ(cpu.m_bHalted, 1);
  EXPECT_TRUE(RecordedReports().empty());
}

TEST_F(Z80Test, AHaltedProcessorKeepsHaltingUntilItsHaltIsReplaced)
{
  Load(0x0100, {0x76});
  cpu.m_PC = 0x0100;
  cpu.Execute(10, false, 0x38, 0, false);
  ASSERT_EQ(cpu.m_bHalted, 1);
  cpu.m_F = 0xFF; // bits 3 and 5 never survive a call
  cpu.Execute(390, false, 0x38, 0, false);
  EXPECT_EQ(cpu.m_F, 0xD7);
  EXPECT_EQ(cpu.m_nCycles, -1);
  cpu.m_nCycles = -50;
  cpu.Execute(20, false, 0x38, 0, false); // too little to run the HALT: the debt stays
  EXPECT_EQ(cpu.m_nCycles, -30);
  // Other memory under the program counter (a bank switched in) runs as it is.
  Load(0x0100, {0x3C, 0x76}); // INC A; HALT
  cpu.m_A = 1;
  cpu.Execute(30, false, 0x38, 0, false);
  EXPECT_EQ(cpu.m_A, 2);
  EXPECT_EQ(cpu.m_PC, 0x0101);
  EXPECT_EQ(cpu.m_bHalted, 1);
}

TEST_F(Z80Test, RequestWithInterruptsDisabledOnlyEndsTheHalt)
{
  Load(0x0100, {0x76});
  cpu.m_PC = 0x0100;
  cpu.Execute(10, false, 0x38, 0, false);
  ASSERT_EQ(cpu.m_bHalted, 1);
  cpu.m_nCycles = -1;
  cpu.Execute(0, true, 0x38, 0, false);
  EXPECT_EQ(cpu.m_bHalted, 0);
  EXPECT_EQ(cpu.m_PC, 0x0100);
  EXPECT_EQ(cpu.m_SP, 0xF000);
  EXPECT_TRUE(reports.Saw("Error! We've halted and interrupts are disabled!"));
}

TEST_F(Z80Test, ForcedRequestIsTakenAndLeavesInterruptsDisabled)
{
  cpu.m_PC = 0x0200;
  cpu.m_nCycles = -1;
  cpu.Execute(0, true, 0x66, 0, true);
  EXPECT_EQ(cpu.m_PC, 0x0066);
  EXPECT_EQ(Stacked(), 0x0200);
  EXPECT_EQ(cpu.m_nInterruptEnable, 0);
  EXPECT_TRUE(RecordedReports().empty());
}

TEST_F(Z80Test, AcceptanceKeepsInterruptsEnabledAndCostsNothing)
{
  cpu.m_PC = 0x0200;
  cpu.m_nInterruptEnable = 3;
  cpu.m_nCycles = -1;
  cpu.Execute(0, true, 0x38, 0, false);
  EXPECT_EQ(cpu.m_PC, 0x0038);
  EXPECT_EQ(cpu.m_nInterruptEnable, 3);
  EXPECT_EQ(cpu.m_nCycles, -1);
}

TEST_F(Z80Test, ModeZeroRunsTheDataByteWithoutAdvancingPC)
{
  cpu.m_nInterruptMode = 0;
  cpu.m_nInterruptEnable = 1;
  cpu.m_PC = 0x0300;
  EXPECT_EQ(0,
            [&]
            {
              cpu.m_nCycles = 0;
              cpu.Execute(0, true, 0x38, 0xFF, false); // RST 38h
              return 0;
            }());
  EXPECT_EQ(cpu.m_nCycles, -11);
  EXPECT_EQ(cpu.m_PC, 0x0038);
  EXPECT_EQ(Stacked(), 0x0300);

  // Operand bytes of the supplied opcode come from memory at PC.
  SetUp();
  cpu.m_nInterruptMode = 0;
  cpu.m_nInterruptEnable = 1;
  cpu.m_PC = 0x0300;
  Load(0x0300, {0x00, 0x40});
  cpu.Execute(0, true, 0x38, 0xCD, false); // CALL 4000h
  EXPECT_EQ(cpu.m_PC, 0x4000);
  EXPECT_EQ(Stacked(), 0x0302);
}

TEST_F(Z80Test, ModeTwoCallsThroughTheVectorTable)
{
  cpu.m_nInterruptMode = 2;
  cpu.m_nInterruptEnable = 1;
  cpu.m_I = 0x12;
  cpu.m_PC = 0x0300;
  Load(0x1234, {0x78, 0x56});
  cpu.m_nCycles = -1;
  cpu.Execute(0, true, 0x38, 0x34, false);
  EXPECT_EQ(cpu.m_PC, 0x5678);
  EXPECT_EQ(Stacked(), 0x0300);

  cpu.m_I = 0;
  cpu.m_PC = 0x0300;
  cpu.m_SP = 0xF000;
  cpu.m_nCycles = -1;
  cpu.Execute(0, true, 0x38, 0x00, false); // table address 0: nothing happens
  EXPECT_EQ(cpu.m_PC, 0x0300);
  EXPECT_EQ(cpu.m_SP, 0xF000);
}

TEST_F(Z80Test, CorruptInterruptModeIsReported)
{
  cpu.m_nInterruptMode = 3;
  cpu.m_nInterruptEnable = 1;
  cpu.m_nCycles = -1;
  cpu.Execute(0, true, 0x38, 0, false);
  EXPECT_TRUE(reports.Saw("Interrupt Mode should never be greater than two!"));
  EXPECT_EQ(cpu.m_PC, 0);
}

TEST_F(Z80Test, EiTakesEffectAtOnceAndDiClearsOnlyBitZero)
{
  Load(0, {0xFB});
  Step();
  EXPECT_EQ(cpu.m_nInterruptEnable, 3);
  EXPECT_TRUE(cpu.AreInterruptsEnabled());
  Load(1, {0xF3});
  Step();
  EXPECT_EQ(cpu.m_nInterruptEnable, 2);
  EXPECT_FALSE(cpu.AreInterruptsEnabled());
}

TEST_F(Z80Test, PushedFlagsNeverCarryBitsThreeAndFive)
{
  // ADD giving 0x28 would copy bits 3 and 5 into F on the chip.
  Load(0, {0x3E, 0x20, 0xC6, 0x08, 0xF5});
  cpu.Execute(7 + 7 + 11 - 1, false, 0x38, 0, false);
  EXPECT_EQ(cpu.m_A, 0x28);
  EXPECT_EQ(ram[cpu.m_SP] & 0x28, 0);
  EXPECT_EQ(ram[cpu.m_SP], 0x00); // no S, Z, H, V, N or C
  EXPECT_EQ(cpu.m_F & 0x28, 0);
}

TEST_F(Z80Test, AlternateFlagsSurviveBetweenCalls)
{
  // XOR A (Z, parity even), SCF (C), EX AF,AF'; next call: OR 1, EX AF,AF', PUSH AF.
  Load(0, {0xAF, 0x37, 0x08, 0xF6, 0x01, 0x08, 0xF5});
  cpu.Execute(4 + 4 + 4 - 1, false, 0x38, 0, false);
  EXPECT_EQ(cpu.m_PC, 3);
  cpu.Execute(7 + 4 + 11, false, 0x38, 0, false);
  EXPECT_EQ(cpu.m_PC, 7);
  EXPECT_EQ(ram[cpu.m_SP], 0x45);       // Z, P/V, C
  EXPECT_EQ(cpu.GetAlternateF(), 0x00); // OR 1 leaves no flag set
  EXPECT_EQ(cpu.m_AltA, 0x01);
}

TEST_F(Z80Test, LdAFromRAndIFollowTheCounterAndTheEnableBit)
{
  Load(0, {0xED, 0x5F});
  cpu.m_nCycles = 0;
  cpu.Execute(0x1234, false, 0x38, 0, false);
  EXPECT_EQ(cpu.m_A, 0x34); // low 7 bits of the counter before the instruction
  cpu.m_PC = 0;
  cpu.m_R7 = 0x80;
  cpu.m_nInterruptEnable = 1;
  cpu.m_nCycles = 0;
  cpu.Execute(0x05, false, 0x38, 0, false);
  EXPECT_EQ(cpu.m_A, 0x85);
  EXPECT_EQ(cpu.m_F & 0x04, 0x04);

  Load(2, {0xED, 0x57});
  cpu.m_I = 0x00;
  cpu.m_nInterruptEnable = 0;
  cpu.m_PC = 2;
  Step();
  EXPECT_EQ(cpu.m_A, 0);
  EXPECT_EQ(cpu.m_F & 0x44, 0x40); // Z set, P/V clear

  Load(4, {0x3E, 0xFF, 0xED, 0x4F}); // LD R,A keeps only bit 7
  cpu.m_PC = 4;
  Step();
  Step();
  EXPECT_EQ(cpu.m_R7, 0x80);
}

int LatchingWrite(uint8_t port, uint8_t, uint16_t)
{
  return port == 0x10 ? 1 : 0;
}
int UnhandledRead(uint8_t, uint16_t)
{
  return -1;
}
int FixedRead(uint8_t port, uint16_t pc)
{
  return port == 0x20 ? 0x1A5 : static_cast<int>(pc & 0xFF);
}

TEST_F(Z80Test, PortsFallBackToTheirLatches)
{
  // OUT (10h),A latched by the callback's answer 1; OUT (11h),A not latched; reads unhandled.
  cpu.m_pfnPortWrite = &LatchingWrite;
  cpu.m_pfnPortRead = &UnhandledRead;
  Load(0, {0x3E, 0x77, 0xD3, 0x10, 0xD3, 0x11, 0xDB, 0x10, 0x47, 0xDB, 0x11});
  cpu.Execute(7 + 11 + 11 + 11 + 4 + 11 - 1, false, 0x38, 0, false);
  EXPECT_EQ(cpu.m_B, 0x77);
  EXPECT_EQ(cpu.m_A, 0x00);
  EXPECT_EQ(cpu.m_PortLatch[0x11], 0x00);

  // Without callbacks every write is latched.
  SetUp();
  Load(0, {0x3E, 0x42, 0xD3, 0x99, 0x3E, 0x00, 0xDB, 0x99});
  cpu.Execute(7 + 11 + 7 + 11 - 1, false, 0x38, 0, false);
  EXPECT_EQ(cpu.m_A, 0x42);
}

TEST_F(Z80Test, PortReadGetsEightBitPortAndPCAfterOperands)
{
  cpu.m_pfnPortRead = &FixedRead;
  Load(0x0100, {0x3E, 0xAB, 0xDB, 0x20, 0x01, 0x33, 0x12, 0xED, 0x78});
  cpu.m_PC = 0x0100;
  cpu.Execute(7 + 11 - 1, false, 0x38, 0, false);
  EXPECT_EQ(cpu.m_A, 0xA5); // low byte of the answer; A's 0xAB is not part of the port
  cpu.Execute(10 + 12, false, 0x38, 0, false); // LD BC,1233h; IN A,(C): port 33h
  EXPECT_EQ(cpu.m_A, 0x09);                    // PC after ED 78
}

int RefuseWrite(uint32_t, uint32_t)
{
  return 0;
}

TEST_F(Z80Test, WriteRefusedByItsPageHandlerLeavesMemory)
{
  cpu.m_AddressSpace.SetPageWriteHandler(0x8000, 0x83FF, &RefuseWrite);
  ram[0x8000] = 0x11;
  Load(0, {0x3E, 0x99, 0x32, 0x00, 0x80, 0x3A, 0x00, 0x80, 0x32, 0x00, 0x84});
  cpu.Execute(7 + 13 + 13 + 13 - 1, false, 0x38, 0, false);
  EXPECT_EQ(ram[0x8000], 0x11);
  EXPECT_EQ(cpu.m_A, 0x11);
  EXPECT_EQ(ram[0x8400], 0x11);
}

Z80Processor* g_pRemapped = nullptr;
int RemappingWrite(uint8_t, uint8_t, uint16_t)
{
  // A bank switch seen from the processor: 8000h-83FFh becomes fresh memory.
  g_pRemapped->m_AddressSpace.MapMemory(0x8000, 0x83FF, 0);
  return 0;
}

TEST_F(Z80Test, PortCallbackRemappingMemoryIsSeenByTheNextInstruction)
{
  // On plain RAM the interpreter reads memory without the page table; a port instruction must
  // not let it keep using a mapping the callback replaced.
  ram[0x8000] = 0x12;
  g_pRemapped = &cpu;
  cpu.m_pfnPortWrite = &RemappingWrite;
  Load(0, {0x3A, 0x00, 0x80, 0x47, 0xD3, 0x01, 0x3A, 0x00, 0x80, 0x3E, 0x34, 0x32, 0x00, 0x80, 0x3A,
           0x00, 0x80, 0x76});
  cpu.Execute(1000, false, 0x38, 0, false);
  g_pRemapped = nullptr;
  EXPECT_EQ(cpu.m_bHalted, 1);
  EXPECT_EQ(cpu.m_B, 0x12);
  EXPECT_EQ(cpu.m_A, 0x34);
  EXPECT_EQ(ram[0x8000], 0x12); // the old memory kept its byte
  EXPECT_EQ(cpu.m_AddressSpace.ReadByte(0x8000), 0x34);
  EXPECT_EQ(cpu.m_nCycles, -1);
}

struct CycleCase
{
  const char* what;
  std::vector<uint8_t> bytes;
  int32_t cycles;
};

TEST_F(Z80Test, InstructionCyclesIncludingPrefixes)
{
  const CycleCase cases[] = {
      {"DJNZ taken", {0x06, 0x02, 0x10, 0x00}, 13},
      {"DJNZ not taken", {0x06, 0x01, 0x10, 0x00}, 8},
      {"JR NZ taken", {0xAF, 0x3C, 0x20, 0x00}, 12},
      {"JR Z not taken", {0xAF, 0x3C, 0x28, 0x00}, 7},
      {"RET NZ taken", {0xAF, 0x3C, 0xC0}, 11},
      {"RET Z not taken", {0xAF, 0x3C, 0xC8}, 5},
      {"CALL NZ taken", {0xAF, 0x3C, 0xC4, 0, 0}, 17},
      {"CALL Z not taken", {0xAF, 0x3C, 0xCC, 0, 0}, 10},
      {"JP Z not taken", {0xAF, 0x3C, 0xCA, 0, 0}, 10},
      {"DD 00: free prefix, NOP", {0xDD, 0x00}, 4},
      {"DD DD 21: LD IX,nn", {0xDD, 0xDD, 0x21, 0x34, 0x12}, 14},
      {"ADD IX,BC", {0xDD, 0x09}, 15},
      {"LD (nn),IX", {0xDD, 0x22, 0, 0x80}, 20},
      {"INC IX", {0xDD, 0x23}, 10},
      {"INC IXH", {0xDD, 0x24}, 8},
      {"LD IXL,n", {0xDD, 0x2E, 1}, 11},
      {"INC (IX+d)", {0xDD, 0x34, 1}, 23},
      {"LD (IX+d),n", {0xDD, 0x36, 1, 2}, 19},
      {"LD A,(IY+d)", {0xFD, 0x7E, 1}, 19},
      {"SUB (IX+d)", {0xDD, 0x96, 1}, 19},
      {"ADD A,IXL", {0xDD, 0x85}, 8},
      {"POP IX", {0xDD, 0xE1}, 14},
      {"PUSH IY", {0xFD, 0xE5}, 15},
      {"EX (SP),IX", {0xDD, 0xE3}, 23},
      {"JP (IX)", {0xDD, 0xE9}, 8},
      {"LD SP,IY", {0xFD, 0xF9}, 10},
      {"EX DE,IX", {0xDD, 0xEB}, 8},
      {"RLC (IX+d)", {0xDD, 0xCB, 1, 0x06}, 23},
      {"BIT 0,(IX+d)", {0xDD, 0xCB, 1, 0x46}, 20},
      {"RLC IXH", {0xDD, 0xCB, 1, 0x04}, 12},
      {"BIT 0,IXL", {0xFD, 0xCB, 1, 0x45}, 12},
      {"RLC B under DD CB", {0xDD, 0xCB, 1, 0x00}, 8},
      {"SBC IX,BC", {0xDD, 0xED, 0x42}, 19},
      {"IN IXH,(C)", {0xDD, 0xED, 0x60}, 16},
      {"LD (nn),IY", {0xFD, 0xED, 0x63, 0, 0x80}, 24},
      {"NEG under DD ED", {0xDD, 0xED, 0x44}, 8},
      {"SBC HL,BC", {0xED, 0x42}, 15},
      {"LD (nn),DE", {0xED, 0x53, 0, 0x80}, 20},
      {"NEG", {0xED, 0x44}, 8},
      {"RETN", {0xED, 0x45}, 11},
      {"RETI", {0xED, 0x4D}, 11},
      {"IM 2", {0xED, 0x5E}, 8},
      {"LD I,A", {0xED, 0x47}, 9},
      {"RLD", {0xED, 0x6F}, 18},
      {"IN B,(C)", {0xED, 0x40}, 12},
      {"LDI", {0xED, 0xA0}, 16},
      {"RLC (HL)", {0xCB, 0x06}, 15},
      {"BIT 7,(HL)", {0xCB, 0x7E}, 12},
      {"SET 1,A", {0xCB, 0xCF}, 8},
  };
  for (const CycleCase& c : cases)
  {
    SetUp();
    cpu.m_IX = cpu.m_IY = 0x8000;
    std::copy(c.bytes.begin(), c.bytes.end(), ram + 0x1000);
    cpu.m_PC = 0x1000;
    // Set-up instructions of the case (XOR A; INC A or LD B,n) run first.
    const size_t setup = (c.bytes[0] == 0xAF) ? 2 : (c.bytes[0] == 0x06 ? 1 : 0);
    for (size_t i = 0; i < setup; ++i)
      Step();
    EXPECT_EQ(Step(), c.cycles) << c.what;
  }
}

TEST_F(Z80Test, UndefinedEdOpcodesAreFreeTwoByteNoOps)
{
  Load(0, {0xED, 0x70, 0xED, 0x77, 0xDD, 0xED, 0x71, 0x00});
  cpu.m_A = 0x12;
  cpu.m_B = 0x34;
  cpu.m_F = 0xD7;
  cpu.Execute(0, false, 0x38, 0, false);
  EXPECT_EQ(cpu.m_PC, 8);
  EXPECT_EQ(cpu.m_nCycles, -4); // only the NOP cost anything
  EXPECT_EQ(cpu.m_A, 0x12);
  EXPECT_EQ(cpu.m_B, 0x34);
  EXPECT_EQ(cpu.m_F, 0xD7);
}

TEST_F(Z80Test, MemoryOfCostFreeOperationsStillEndsTheSlice)
{
  // Undefined ED pairs, a chain of dropped prefixes, and the two mixed, over the whole of memory.
  const std::vector<std::vector<uint8_t>> patterns = {
      {0xED, 0x77}, {0xDD}, {0xFD, 0xDD, 0xED, 0x00}};
  for (const auto& pattern : patterns)
  {
    for (size_t i = 0; i < 0x10000; i++)
      ram[i] = pattern[i % pattern.size()];
    cpu.m_PC = 0;
    cpu.m_nCycles = 0;
    cpu.Execute(1000, false, 0x38, 0, false);
    EXPECT_LT(cpu.m_nCycles, 0) << "pattern of " << pattern.size() << " bytes";
    // And so does the next one.
    cpu.Execute(1000, false, 0x38, 0, false);
    EXPECT_LT(cpu.m_nCycles, 0);
  }
}

TEST_F(Z80Test, ALoopMadeMostlyOfCostFreeOperationsEndsItsSliceEarly)
{
  // INC A, 2,000 undefined ED pairs, JP 0: 14 cycles a round, so a 70-cycle slice would run
  // six rounds (12,000 free pairs) if only its cycles ended it.
  ram[0] = 0x3C;
  for (size_t i = 1; i < 4001; i += 2)
    ram[i] = 0xED, ram[i + 1] = 0x77;
  Load(4001, {0xC3, 0x00, 0x00});
  cpu.m_A = 0;
  cpu.m_PC = 0;
  cpu.m_nCycles = 0;
  cpu.Execute(70, false, 0x38, 0, false);
  EXPECT_LT(cpu.m_nCycles, 0);
  EXPECT_EQ(cpu.m_A, 1); // the slice ended inside the first round
  EXPECT_LT(cpu.m_PC, 4001);
}

TEST_F(Z80Test, IndexCbFormsActOnIndexHalvesAndPlainRegisters)
{
  cpu.m_IX = 0x8100;
  ram[0x8105] = 0x81;
  Load(0, {0xDD, 0xCB, 0x05, 0x06}); // RLC (IX+5)
  EXPECT_EQ(Step(), 23);
  EXPECT_EQ(ram[0x8105], 0x03);
  EXPECT_EQ(cpu.m_F & 0x01, 0x01);

  cpu.m_B = 0x40;
  Load(4, {0xDD, 0xCB, 0x05, 0x00}); // RLC B, displacement ignored
  EXPECT_EQ(Step(), 8);
  EXPECT_EQ(cpu.m_B, 0x80);
  EXPECT_EQ(ram[0x8105], 0x03);

  Load(8, {0xDD, 0xCB, 0x05, 0x04}); // RLC IXH
  EXPECT_EQ(Step(), 12);
  EXPECT_EQ(cpu.m_IX, 0x0300);
  EXPECT_EQ(cpu.m_HL, 0x0000);

  cpu.m_IY = 0x00FF;
  Load(12, {0xFD, 0xCB, 0x7F, 0xC5}); // SET 0,IYL: already set
  Load(16, {0xFD, 0xCB, 0x7F, 0x85}); // RES 0,IYL
  Step();
  Step();
  EXPECT_EQ(cpu.m_IY, 0x00FE);
}

TEST_F(Z80Test, IndexPrefixedEdAndExchange)
{
  cpu.m_IX = 0x1000;
  cpu.m_HL = 0x5000;
  cpu.m_B = 0x00;
  cpu.m_C = 0x01;
  cpu.m_F = 0x01;              // carry
  Load(0, {0xDD, 0xED, 0x42}); // SBC IX,BC
  EXPECT_EQ(Step(), 19);
  EXPECT_EQ(cpu.m_IX, 0x0FFE);
  EXPECT_EQ(cpu.m_HL, 0x5000);

  cpu.m_F = 0x00;
  Load(3, {0xED, 0x42}); // SBC HL,BC
  EXPECT_EQ(Step(), 15);
  EXPECT_EQ(cpu.m_HL, 0x4FFF);

  cpu.m_D = 0x12;
  cpu.m_E = 0x34;
  Load(5, {0xDD, 0xEB});
  Step();
  EXPECT_EQ(cpu.m_IX, 0x1234);
  EXPECT_EQ(cpu.m_D, 0x0F);
  EXPECT_EQ(cpu.m_E, 0xFE);
  EXPECT_EQ(cpu.m_HL, 0x4FFF);
}

TEST_F(Z80Test, LdirStopsAtTheBudgetAndCarriesOn)
{
  for (int i = 0; i < 100; ++i)
    ram[0x4000 + i] = static_cast<uint8_t>(i + 1);
  Load(0x0100, {0xED, 0xB0});
  cpu.m_PC = 0x0100;
  cpu.m_HL = 0x4000;
  cpu.m_D = 0x50;
  cpu.m_E = 0x00;
  cpu.m_B = 0;
  cpu.m_C = 100;
  cpu.Execute(30 * 21 - 1, false, 0x38, 0, false);
  EXPECT_EQ(cpu.m_PC, 0x0100);
  EXPECT_EQ(cpu.m_C, 70);
  EXPECT_EQ(ram[0x501D], 30);
  EXPECT_EQ(ram[0x501E], 0);
  EXPECT_EQ(cpu.m_F & 0x04, 0x04); // BC not yet 0

  cpu.Execute(10000, false, 0x38, 0, false);
  EXPECT_EQ(cpu.m_C, 0);
  EXPECT_EQ(cpu.m_B, 0);
  EXPECT_EQ(ram[0x5063], 100);
  EXPECT_EQ(cpu.m_F & 0x16, 0); // H, P/V, N clear
  EXPECT_GE(cpu.m_PC, 0x0102);
}

TEST_F(Z80Test, LddrFinishesInOneInstructionForSixteenCycles)
{
  for (int i = 0; i < 100; ++i)
    ram[0x4000 + i] = static_cast<uint8_t>(i + 1);
  Load(0, {0xED, 0xB8});
  cpu.m_HL = 0x4063;
  cpu.m_D = 0x50;
  cpu.m_E = 0x63;
  cpu.m_B = 0;
  cpu.m_C = 100;
  EXPECT_EQ(Step(), 16);
  EXPECT_EQ(cpu.m_C, 0);
  EXPECT_EQ(cpu.m_PC, 2);
  EXPECT_EQ(ram[0x5000], 1);
  EXPECT_EQ(ram[0x5063], 100);
  EXPECT_EQ(cpu.m_HL, 0x3FFF);
}

int OddWritesDropped(uint32_t address, uint32_t)
{
  return (address & 1) == 0;
}

TEST_F(Z80Test, LddrCopiesAsByteAfterByteStepsWouldOverAnyOverlap)
{
  // Destinations just above and just below the source (bytes written are read again), far from
  // it, across page ends and the top of memory, BC = 0 among them; in a flat window, then with
  // a page whose handler drops odd bytes and a read-only page (the paged run).
  std::mt19937 rng(54);
  const int deltas[] = {-1, -2, -3, 1, 2, 3, 0, 0x400, -0x400, 0x3FF, 0x8000};
  for (bool handled : {false, true})
  {
    if (handled)
    {
      cpu.m_AddressSpace.SetPageWriteHandler(0x7000, 0x73FF, &OddWritesDropped);
      cpu.m_AddressSpace.SetPageWriteHandler(0x9000, 0x97FF, &AddressSpace::ReadOnlyHandler);
    }
    for (int n = 0; n < 120; ++n)
    {
      std::vector<uint8_t> model(0x10000);
      for (uint8_t& b : model)
        b = static_cast<uint8_t>(rng());
      const uint32_t pc = 0xFFFE;
      model[pc] = 0xED;
      model[pc + 1] = 0xB8;
      const uint32_t hl = n % 5 == 0   ? 0x73F0 + n % 32
                          : n % 5 == 1 ? 0x97F8 + n % 16
                                       : rng() & 0xFFFF;
      const int delta = n % 2 ? deltas[n / 2 % (sizeof deltas / sizeof deltas[0])]
                              : static_cast<int>(rng() & 0xFFFF);
      const uint32_t de = (hl + static_cast<uint32_t>(delta)) & 0xFFFF;
      const uint32_t bc = n % 7 == 0 ? 0 : n % 3 == 0 ? rng() & 0xFFFF : rng() & 0x7FF;
      std::memcpy(ram, model.data(), model.size());
      for (uint32_t k = 0, h = hl, d = de; k < (bc ? bc : 0x10000u); ++k)
      {
        if (!handled || ((d < 0x7000 || d > 0x73FF || (d & 1) == 0) && (d < 0x9000 || d > 0x97FF)))
          model[d] = model[h];
        h = (h - 1) & 0xFFFF;
        d = (d - 1) & 0xFFFF;
      }
      cpu.m_PC = static_cast<uint16_t>(pc);
      cpu.m_HL = static_cast<uint16_t>(hl);
      cpu.m_D = static_cast<uint8_t>(de >> 8);
      cpu.m_E = static_cast<uint8_t>(de);
      cpu.m_B = static_cast<uint8_t>(bc >> 8);
      cpu.m_C = static_cast<uint8_t>(bc);
      ASSERT_EQ(Step(), 16);
      const uint32_t count = bc ? bc : 0x10000u;
      EXPECT_EQ(cpu.m_HL, (hl - count) & 0xFFFF);
      EXPECT_EQ(cpu.m_D << 8 | cpu.m_E, static_cast<int>((de - count) & 0xFFFF));
      EXPECT_EQ(cpu.m_B | cpu.m_C, 0);
      EXPECT_EQ(cpu.m_F & 0x16, 0);
      ASSERT_EQ(std::memcmp(ram, model.data(), model.size()), 0)
          << "HL 0x" << std::hex << hl << " DE 0x" << de << " BC 0x" << bc
          << (handled ? " handled" : "");
    }
  }
}

TEST_F(Z80Test, CpirEndsOnAMatch)
{
  const uint8_t text[] = {1, 2, 3, 9, 5};
  std::memcpy(ram + 0x4000, text, sizeof text);
  Load(0, {0xED, 0xB1});
  cpu.m_A = 9;
  cpu.m_HL = 0x4000;
  cpu.m_B = 0;
  cpu.m_C = 5;
  cpu.Execute(1000, false, 0x38, 0, false);
  EXPECT_EQ(cpu.m_HL, 0x4004);
  EXPECT_EQ(cpu.m_C, 1);
  EXPECT_EQ(cpu.m_F & 0x46, 0x46); // Z, P/V (BC not 0), N
}

TEST_F(Z80Test, OtirSendsEveryByte)
{
  static std::vector<std::pair<int, int>> sent;
  sent.clear();
  cpu.m_pfnPortWrite = [](uint8_t port, uint8_t value, uint16_t)
  {
    sent.emplace_back(port, value);
    return 0;
  };
  ram[0x4000] = 0xA1;
  ram[0x4001] = 0xA2;
  ram[0x4002] = 0xA3;
  Load(0, {0xED, 0xB3});
  cpu.m_HL = 0x4000;
  cpu.m_B = 3;
  cpu.m_C = 0x55;
  cpu.Execute(1000, false, 0x38, 0, false);
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[2], std::make_pair(0x55, 0xA3));
  EXPECT_EQ(cpu.m_B, 0);
  EXPECT_EQ(cpu.m_F & 0x40, 0x40);
}

TEST_F(Z80Test, FlagRulesOfTheGroups)
{
  // SLL: CB 30 on B = 0x80 gives 0x01 with carry.
  cpu.m_B = 0x80;
  Load(0, {0xCB, 0x30});
  Step();
  EXPECT_EQ(cpu.m_B, 0x01);
  EXPECT_EQ(cpu.m_F & 0x01, 0x01);

  // AND 0Fh on 3Ch: 0Ch with H, N and C clear and even parity.
  cpu.m_A = 0x3C;
  Load(2, {0xE6, 0x0F});
  Step();
  EXPECT_EQ(cpu.m_A, 0x0C);
  EXPECT_EQ(cpu.m_F, 0x04);

  // BIT keeps S and P/V: after AND 80h (S set, parity odd), BIT 0,A sets Z only.
  cpu.m_A = 0x80;
  Load(4, {0xE6, 0x80, 0xCB, 0x47});
  Step();
  Step();
  EXPECT_EQ(cpu.m_F, 0x80 | 0x40 | 0x10);

  // RETI and RETN pop PC and leave the interrupt enable.
  cpu.m_nInterruptEnable = 2;
  cpu.m_SP = 0xE000;
  ram[0xE000] = 0x34;
  ram[0xE001] = 0x12;
  Load(8, {0xED, 0x45});
  EXPECT_EQ(Step(), 11);
  EXPECT_EQ(cpu.m_PC, 0x1234);
  EXPECT_EQ(cpu.m_nInterruptEnable, 2);
}

TEST_F(Z80Test, DaaAfterAdditionAndSubtraction)
{
  struct Case
  {
    uint8_t a, b;
    uint8_t op; // ADD A,B (0x80) or SUB B (0x90)
    uint8_t result;
    bool carry;
  };
  const Case cases[] = {
      {0x15, 0x27, 0x80, 0x42, false}, {0x99, 0x01, 0x80, 0x00, true},
      {0x50, 0x50, 0x80, 0x00, true},  {0x42, 0x15, 0x90, 0x27, false},
      {0x10, 0x20, 0x90, 0x90, true},  {0x00, 0x01, 0x90, 0x99, true},
  };
  for (const Case& c : cases)
  {
    SetUp();
    Load(0, {c.op, 0x27});
    cpu.m_A = c.a;
    cpu.m_B = c.b;
    Step();
    Step();
    EXPECT_EQ(cpu.m_A, c.result) << std::hex << int(c.a) << " " << int(c.b);
    EXPECT_EQ((cpu.m_F & 1) != 0, c.carry) << std::hex << int(c.a) << " " << int(c.b);
  }
}
} // namespace
