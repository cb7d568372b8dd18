// program_test.cpp -- a program assembled for the 68000 run whole on the test board: what single
// instructions cannot show (interrupts from device writes, pending levels, the two stacks, TRAP,
// the value patch and the idle loop).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/mc68000_paged/board.h"

using namespace mc68000_test;

namespace
{
bool LoadProgram(const std::string& name)
{
  const std::string dir = MC68000_PROGRAM_DIR;
  if (dir.empty())
    return false;
  std::ifstream in(dir + "/" + name + ".bin", std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
  if (bytes.empty())
    return false;
  SetUpBoard();
  for (size_t i = 0; i < bytes.size(); i++)
    Poke8(static_cast<uint32_t>(i), bytes[i]);
  Mc68000Reset();
  return true;
}

TEST(Mc68000Programs, InterruptsStacksTrapPatchAndIdleLoop)
{
  if (!LoadProgram("machine"))
    GTEST_SKIP() << "m68k-linux-gnu binutils were not found: the program was not assembled";
  Mc68000Run(100000);
  // The slice ended at the idle loop, long before its budget ran out.
  EXPECT_EQ(g_mc68000.pc, 0x4538u);
  EXPECT_EQ(g_mc68000.cycles, -7);
  // Levels 5 then 4 (released by ANDI to SR, then by level 5's RTE), TRAP #15, level 1.
  const uint8_t log[] = {5, 4, 15, 1};
  for (uint32_t i = 0; i < 4; i++)
    EXPECT_EQ(Mc68000ReadByte(0xFFC100 + i), log[i]) << i;
  EXPECT_EQ(Mc68000ReadByte(0xFFC180), 0xFF) << "level 5 stacked the pc past the ANDI";
  EXPECT_EQ(Mc68000ReadByte(0xFFC181), 0xFF) << "level 1 stacked the pc past the write";
  EXPECT_EQ(Mc68000ReadLong(0xFFC184), 0xFFFF00u - 6) << "level 1 ran on the supervisor stack";
  EXPECT_EQ(Mc68000ReadLong(0xFFC188), 0xFFFE00u - 4) << "TRAP kept the user stack";
  EXPECT_EQ(g_mc68000.sr & 0x2000, 0u);
  EXPECT_EQ(g_mc68000.a[7], 0xFFFE00u - 4);
  EXPECT_EQ(g_mc68000.ssp, 0xFFFF00u);
  EXPECT_EQ(g_mc68000.d[0] & 0xFF, 0xE0u);
  EXPECT_EQ(g_mc68000.d[1] & 0xFF, 0x42u);
  // Every later slice is one pass of the loop, whatever its budget.
  for (int32_t budget : {4, 488, 100000})
  {
    Mc68000Run(budget);
    EXPECT_EQ(g_mc68000.pc, 0x4538u);
    EXPECT_EQ(g_mc68000.cycles, -7);
  }
}
} // namespace
