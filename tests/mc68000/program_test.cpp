// program_test.cpp -- 68010 programs assembled in the build, run on the test board: interrupt
// entry and timing, the JSR hooks, the slice end, reset and unassigned opcodes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/mc68000/test_machine.h"

using namespace m68k_test;

namespace
{
class M68kProgram : public ::testing::TestWithParam<bool>
{
protected:
  // Loads a program image at address 0 and resets the processor into it.
  void Load(const std::string& name)
  {
    const std::string dir = M68K_PROGRAM_DIR;
    if (dir.empty())
      GTEST_SKIP() << "no m68k-linux-gnu-as in this build: the assembled 68010 programs are absent";
    SetUpMachine(GetParam());
    std::ifstream in(dir + "/" + name + ".bin", std::ios::binary);
    ASSERT_TRUE(in) << "missing program image " << name;
    in.read(reinterpret_cast<char*>(g_ram.data()), RAM_SIZE);
    M68kReset();
    ASSERT_EQ(g_m68k.pc, 0x400u);
  }
  static uint32_t Stacked32(uint32_t offset) { return RamRead32(g_m68k.a[7] + offset); }
  static uint16_t Stacked16(uint32_t offset) { return RamRead16(g_m68k.a[7] + offset); }
};

TEST_P(M68kProgram, InterruptWaitsUnderTheMaskAndIsTakenInsideTheUnmaskingMove)
{
  Load("interrupts");
  RunOne(); // lea
  RunOne(); // move #$2500,sr
  EXPECT_EQ((g_m68k.sr >> 8) & 7, 5u);
  const uint32_t sp = g_m68k.a[7], pc = g_m68k.pc;
  M68kInterrupt(5);
  EXPECT_EQ(g_m68k.pendingIrq[5], 1u);
  EXPECT_EQ(g_m68k.a[7], sp);
  EXPECT_EQ(g_m68k.pc, pc);
  RunOne(); // nop: the run loop does not poll
  EXPECT_EQ(g_m68k.pendingIrq[5], 1u);

  const int cost = RunOne(); // move #$2400,sr takes level 5
  EXPECT_EQ(g_m68k.pc, 0x500u);
  EXPECT_EQ(g_m68k.a[7], sp - 6);
  EXPECT_EQ(Stacked32(2), 0x410u) << "return address: the instruction after the MOVE";
  EXPECT_EQ((Stacked16(0) >> 8) & 7, 4u) << "stacked status carries the new mask 4";
  EXPECT_EQ((g_m68k.sr >> 8) & 7, 5u);
  EXPECT_EQ(g_m68k.pendingIrq[5], 0u);
  EXPECT_EQ(cost, 4 + 4 + 46 + 8 + 8) << "opcode, immediate, entry, vector, MOVE to SR";

  RunOne(); // handler: log
  RunOne(); // rte
  EXPECT_EQ(g_m68k.pc, 0x410u);
  EXPECT_EQ(g_m68k.a[7], sp);
  EXPECT_EQ((g_m68k.sr >> 8) & 7, 4u);
  EXPECT_EQ(g_ram[0x9000], 5);
}

TEST_P(M68kProgram, PendingLevelsAreTakenHighestFirstOnePerCheck)
{
  Load("interrupts");
  g_m68k.pc = 0x412; // move #$2700,sr
  g_m68k.a[0] = 0x9000;
  RunOne();
  M68kInterrupt(3);
  M68kInterrupt(6);
  M68kInterrupt(7); // level 7 is masked by mask 7 like any other
  EXPECT_EQ(g_m68k.pendingIrq[3] + g_m68k.pendingIrq[6] + g_m68k.pendingIrq[7], 3u);
  g_m68k.pendingIrq[7] = 0;
  RunOne(); // nop
  RunOne(); // move #$2000,sr: level 6 only
  EXPECT_EQ(g_m68k.pc, 0x506u);
  EXPECT_EQ(g_m68k.pendingIrq[3], 1u);
  RunOne(); // level 6 logs
  RunOne(); // rte to mask 0 lets level 3 in at once
  EXPECT_EQ(g_m68k.pc, 0x50Cu);
  EXPECT_EQ(g_m68k.pendingIrq[3], 0u);
  RunOne();
  RunOne();
  EXPECT_EQ(g_m68k.pc, 0x41Cu);
  EXPECT_EQ(g_ram[0x9000], 6);
  EXPECT_EQ(g_ram[0x9001], 3);
}

TEST_P(M68kProgram, VectorBaseMovesTheAutovectors)
{
  Load("vbr");
  for (int i = 0; i < 4; i++)
    RunOne();
  EXPECT_EQ(g_m68k.vbr, 0x1000u);
  EXPECT_EQ(g_m68k.a[1], 0x1000u);
  M68kInterrupt(2);
  EXPECT_EQ(g_m68k.pc, 0x1100u) << "pc from 0x1000 + 0x60 + 4 * 2";
  RunOne();
  EXPECT_EQ(g_m68k.d[2], 2u);
  M68kReset();
  EXPECT_EQ(g_m68k.vbr, 0x1000u) << "reset keeps vbr";
}

TEST_P(M68kProgram, DeviceInterruptInsideAWriteStacksTheFlagsFromBeforeTheInstruction)
{
  Load("device_irq");
  RunOne(); // move #$2000,sr
  RunOne(); // moveq #0,d0: Z = 1
  const uint32_t sp = g_m68k.a[7];
  RunOne(); // move.w #5,$600000
  ASSERT_EQ(g_deviceWrites.size(), 1u);
  EXPECT_EQ(g_m68k.pc, 0x500u);
  EXPECT_EQ(g_m68k.a[7], sp - 6);
  EXPECT_EQ(Stacked32(2), 0x40Eu) << "pc of the access, past every extension word";
  EXPECT_TRUE(Stacked16(0) & 0x04) << "stacked Z is the one from before the MOVE";
  EXPECT_EQ(g_m68k.flagZ, 0u) << "the MOVE's own flag update ran after the entry";
}

uint32_t s_hookSite, s_hookTarget;
int s_hookCalls;
uint32_t RedirectOne(uint32_t site, uint32_t target)
{
  s_hookCalls++;
  s_hookSite = site;
  s_hookTarget = target;
  return target == 0x21582 ? 0x21628 : target;
}

TEST_P(M68kProgram, AbsoluteAndPcRelativeJsrAskTheHookOthersDoNot)
{
  Load("hooks");
  M68kSetJsrHook(RedirectOne);
  s_hookCalls = 0;
  const uint32_t sp = g_m68k.a[7];
  RunOne(); // jsr $21582
  EXPECT_EQ(s_hookCalls, 1);
  EXPECT_EQ(s_hookSite, 0x400u);
  EXPECT_EQ(s_hookTarget, 0x21582u);
  EXPECT_EQ(g_m68k.pc, 0x21628u);
  EXPECT_EQ(Stacked32(0), 0x406u) << "a redirected call still returns after the JSR";
  RunOne(); // moveq #2,d1
  RunOne(); // rts
  EXPECT_EQ(g_m68k.d[1], 2u);
  EXPECT_EQ(g_m68k.a[7], sp);

  RunOne(); // lea
  RunOne(); // jsr (a0)
  EXPECT_EQ(s_hookCalls, 1);
  EXPECT_EQ(g_m68k.pc, 0x21582u);
  RunOne();
  RunOne();
  EXPECT_EQ(g_m68k.d[1], 1u);

  RunOne(); // jsr near(pc)
  EXPECT_EQ(s_hookCalls, 2);
  EXPECT_EQ(s_hookSite, 0x40Eu);
  EXPECT_EQ(s_hookTarget, 0x414u);
  EXPECT_EQ(g_m68k.pc, 0x414u);
  EXPECT_EQ(Stacked32(0), 0x412u);
}

TEST_P(M68kProgram, IdleShiftEndsTheSliceOnlyWhenItShiftsOutAZero)
{
  Load("slice_end");
  RamWrite16(0x9000, 0x0002);
  g_m68k.cycles = 1000;
  M68kExecute(&g_cpu);
  EXPECT_EQ(g_m68k.pc, 0x1A716u) << "one more instruction after the shift";
  EXPECT_EQ(g_m68k.cycles, 1 - 4);

  Load("slice_end");
  RamWrite16(0x9000, 0x4001); // shifts out a 1 first
  g_m68k.cycles = 1000;
  M68kExecute(&g_cpu);
  EXPECT_EQ(g_m68k.cycles, -3) << "the next pass shifts out a 0 and ends the slice";
  EXPECT_EQ(RamRead16(0x9000), 0x1000u);
  EXPECT_EQ(g_m68k.pc, 0x1A716u);
}

TEST_P(M68kProgram, ShiftAtAnotherAddressDoesNotEndTheSlice)
{
  Load("slice_end");
  g_m68k.a[0] = 0x9000;
  g_m68k.pc = 0x1A712;
  RamWrite16(0x1A712, 0x4E71); // nop over the shift
  RamWrite16(0x1A716, 0xE0D0); // the same shift one word later, ending at 0x1A718
  g_m68k.cycles = 200;
  M68kExecute(&g_cpu);
  EXPECT_LT(g_m68k.cycles, 0);
  EXPECT_GT(g_m68k.cycles, -20) << "the budget ran out on its own";
}

TEST_P(M68kProgram, UnassignedOpcodeResetsAndEndsTheSliceAfterOneMoreInstruction)
{
  Load("reset");
  EXPECT_EQ(g_m68k.cycles, -15);
  EXPECT_EQ(g_m68k.sr, 0xFFFF);
  EXPECT_EQ(g_m68k.flagC & g_m68k.flagV & g_m68k.flagZ & g_m68k.flagN & g_m68k.flagX, 1u);
  EXPECT_EQ(g_m68k.a[7], 0x8000u);
  g_m68k.cycles = 100;
  g_m68k.d[5] = 0x55;
  M68kExecute(&g_cpu); // moveq, addq, trap #0 (reset), moveq
  EXPECT_EQ(g_m68k.pc, 0x402u);
  EXPECT_EQ(g_m68k.d[0], 7u);
  EXPECT_EQ(g_m68k.d[1], 0u) << "registers cleared by the reset";
  EXPECT_EQ(g_m68k.d[5], 0u);
  EXPECT_EQ(g_m68k.a[7], 0x8000u);
  EXPECT_EQ(g_m68k.cycles, 1 - 4);
}

INSTANTIATE_TEST_SUITE_P(FlatAndPaged, M68kProgram, ::testing::Values(true, false),
                         [](const auto& param)
                         { return param.param ? "FlatRam" : "PageHandlers"; });
} // namespace
