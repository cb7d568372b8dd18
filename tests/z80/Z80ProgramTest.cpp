// Small assembled Z80 programs: interrupt handling, interrupt modes and bank switching as a
// program sees them.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/z80/ReportRecorder.h"
#include "voruzid/Kelvrin_Unit/include/BankManager.h"
#include "voruzid/common/AddressSpace.h"
#include "voruzid/Z80/include/Z80Processor.h"

namespace
{
// Loads an assembled program; empty when the assembler was not available to the build.
std::vector<uint8_t> Program(const char* name)
{
  const std::string dir = Z80_PROGRAM_DIR;
  if (dir.empty())
    return {};
  std::ifstream in(dir + "/" + name + ".bin", std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

#define LOAD_PROGRAM(var, name)                                                                    \
  const std::vector<uint8_t> var = Program(name);                                                  \
  if (var.empty())                                                                                 \
  GTEST_SKIP() << "z80asm was not found when the project was configured; the assembled "           \
                  "program tests are skipped (install Debian's z80asm)"

class FlatMachine
{
public:
  explicit FlatMachine(const std::vector<uint8_t>& program)
  {
    cpu.m_AddressSpace.Create(0x10000, 0x400);
    ram = cpu.m_AddressSpace.MapMemory(0x0000, 0xFFFF, 0);
    std::memset(ram, 0, 0x10000);
    std::memcpy(ram, program.data(), program.size());
    cpu.Reset();
  }
  Z80Processor cpu;
  uint8_t* ram;
};

TEST(Z80Programs, TicksAndKicksReachTheirHandlersAndHaltHoldsTheProgram)
{
  LOAD_PROGRAM(image, "interrupts");
  ScopedReportRecorder reports;
  FlatMachine m(image);
  m.cpu.Execute(1000, false, 0x38, 0, false);
  EXPECT_EQ(m.ram[0x200], 0);
  EXPECT_TRUE(m.cpu.AreInterruptsEnabled());
  for (int tick = 1; tick <= 5; ++tick)
  {
    EXPECT_EQ(m.cpu.m_bHalted, 0);
    m.cpu.Execute(1000, true, 0x38, 0, false);
    EXPECT_EQ(m.ram[0x200], tick);
  }
  ASSERT_EQ(m.cpu.m_bHalted, 1);
  const uint16_t haltAt = m.cpu.m_PC;
  EXPECT_EQ(m.ram[haltAt], 0x76);

  // Each interrupt runs its handler and comes back to the HALT, never past it.
  m.cpu.Execute(1000, true, 0x38, 0, false);
  EXPECT_EQ(m.ram[0x200], 6);
  m.cpu.Execute(1000, true, 0x66, 0, true);
  EXPECT_EQ(m.ram[0x201], 1);
  EXPECT_TRUE(m.cpu.AreInterruptsEnabled());
  m.cpu.Execute(1000, false, 0x38, 0, false);
  EXPECT_EQ(m.cpu.m_bHalted, 1);
  EXPECT_EQ(m.cpu.m_PC, haltAt);
  EXPECT_EQ(m.cpu.m_SP, 0xF000);
  EXPECT_EQ(m.ram[0x202], 0);
  EXPECT_TRUE(RecordedReports().empty());
}

TEST(Z80Programs, ModeZeroAndModeTwoInterrupts)
{
  LOAD_PROGRAM(image, "modes");
  FlatMachine m(image);
  m.cpu.Execute(500, false, 0x38, 0, false);
  EXPECT_EQ(m.cpu.m_nInterruptMode, 0);
  m.cpu.Execute(500, true, 0x38, 0xEF, false); // the device supplies RST 28h
  EXPECT_EQ(m.ram[0x200], 1);
  EXPECT_EQ(m.cpu.m_nInterruptMode, 2);
  EXPECT_EQ(m.cpu.m_I, 0x03);
  m.cpu.Execute(500, false, 0x38, 0, false);
  EXPECT_EQ(m.ram[0x201], 0);
  m.cpu.Execute(500, true, 0x38, 0x10, false); // table entry at 0310h
  EXPECT_EQ(m.ram[0x201], 1);
  EXPECT_EQ(m.cpu.m_nInterruptMode, 1);
  EXPECT_EQ(m.cpu.m_bHalted, 1);
  EXPECT_EQ(m.cpu.m_SP, 0xF000);
}

void MarkBanks(AddressSpace& space, uint32_t firstBank, uint32_t lastBank)
{
  for (uint32_t bank = firstBank; bank <= lastBank; ++bank)
  {
    *space.GetPointer(bank * 0x2000) = static_cast<uint8_t>(bank);
    *space.GetPointer(bank * 0x2000 + 0x1FFF) = static_cast<uint8_t>(bank | 0x80);
  }
}

BankManager* g_pBanks = nullptr;

int MasterPortWrite(uint8_t port, uint8_t value, uint16_t)
{
  if (port == 0xF0)
    g_pBanks->MasterBankSwitch(value);
  return 0;
}

int SlaveBankRegister(uint32_t, uint32_t value)
{
  g_pBanks->SlaveBankSwitch(static_cast<int32_t>(value));
  return 0;
}

TEST(Z80Programs, MasterProgramSwitchesRomAndRamWindows)
{
  LOAD_PROGRAM(image, "banking_master");
  BankManager::s_bForceMasterSwitch = true;
  Z80Processor cpu;
  AddressSpace& space = cpu.m_AddressSpace;
  space.Create(0x43FFF, 0x400);
  uint8_t* rom = space.MapMemory(0x0000, 0x1FFF, 1);
  space.MapMemory(0x2000, 0x9FFF, 1);
  space.MapRegion(0xA000, 0xDFFF, &AddressSpace::StoreHandler);
  space.MapMemory(0xE000, 0xEFFF, 0);
  space.MapMemory(0x10000, 0x3FFFF, 1);
  space.MapMemory(0x40000, 0x43FFF, 0);
  MarkBanks(space, 1, 33);
  std::memcpy(rom, image.data(), image.size());
  BankManager banks;
  banks.Create(&space, 0x44000, true);
  banks.RotateBankSets();
  g_pBanks = &banks;
  cpu.m_pfnPortWrite = &MasterPortWrite;
  cpu.Reset();
  cpu.Execute(2000, false, 0x38, 0, false);
  g_pBanks = nullptr;
  ASSERT_EQ(cpu.m_bHalted, 1);

  for (int k = 0; k < 8; ++k)
  {
    const int first = k <= 1 ? 1 : 4 * k + 1;
    const int last = k <= 1 ? 4 : 4 * k;
    EXPECT_EQ(space.ReadByte(0xE000 + 2 * k), first) << k;
    EXPECT_EQ(space.ReadByte(0xE001 + 2 * k), last | 0x80) << k;
  }
  EXPECT_EQ(space.ReadByte(0xE010), 29); // FFh selects set 7
  EXPECT_EQ(space.ReadByte(0x40000), 0x5A);
  EXPECT_EQ(space.ReadByte(0x43FFF), 0x5A);
  EXPECT_EQ(space.ReadByte(0xA000), 0xA5);
  EXPECT_EQ(space.ReadByte(0xDFFF), 6 | 0x80);
  EXPECT_EQ(space.ReadByte(0x2000), 9); // selection 2 was the last one made
}

TEST(Z80Programs, SlaveProgramSeesEverySetAndTheTopValuesAreIgnored)
{
  LOAD_PROGRAM(image, "banking_slave");
  BankManager::s_bForceSlaveSwitch = true;
  Z80Processor cpu;
  AddressSpace& space = cpu.m_AddressSpace;
  space.Create(0x7FFFF, 0x400);
  uint8_t* rom = space.MapMemory(0x0000, 0x1FFF, 1);
  space.MapMemory(0x4000, 0xBFFF, 1);
  space.MapRegion(0xC000, 0xC3FF, &SlaveBankRegister);
  space.MapMemory(0xE000, 0xEFFF, 0);
  space.MapMemory(0x10000, 0x7FFFF, 1);
  MarkBanks(space, 8, 63);
  std::memcpy(rom, image.data(), image.size());
  BankManager banks;
  banks.Create(&space, 0x80000, false);
  banks.RotateBankSets();
  banks.RotateBankSets();
  g_pBanks = &banks;
  cpu.Reset();
  cpu.Execute(2000, false, 0x38, 0, false);
  g_pBanks = nullptr;
  ASSERT_EQ(cpu.m_bHalted, 1);

  for (int v = 0; v < 16; ++v)
  {
    const int set = (v <= 13 ? v : 13) + 2;
    EXPECT_EQ(space.ReadByte(0xE000 + 2 * v), 4 * set + 2) << v;
    EXPECT_EQ(space.ReadByte(0xE001 + 2 * v), (4 * set + 1) | 0x80) << v;
  }
  EXPECT_EQ(space.ReadByte(0xC000), 0xFF); // the register stores nothing
}
} // namespace
