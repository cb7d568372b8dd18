// Memory banking: the banker's page rewrites and the off-road board's bank registers, checked
// through what the processor's reads and writes reach.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/z80/ReportRecorder.h"
#include "voruzid/Kelvrin_Unit/include/BankManager.h"
#include "voruzid/common/AddressSpace.h"
#include "voruzid/Z80/include/MemoryBanker.h"
#include "voruzid/Z80/include/Z80Processor.h"

namespace
{
// Marks each 8 KB bank of a space: first byte = bank number, last byte = bank number | 0x80.
void MarkBanks(AddressSpace& space, uint32_t firstBank, uint32_t lastBank)
{
  for (uint32_t bank = firstBank; bank <= lastBank; ++bank)
  {
    *space.GetPointer(bank * 0x2000) = static_cast<uint8_t>(bank);
    *space.GetPointer(bank * 0x2000 + 0x1FFF) = static_cast<uint8_t>(bank | 0x80);
  }
}

// The master's map: ROM, banked ROM window, banked RAM window, RAM, device page, bank images
// and battery RAM.
void MapMaster(AddressSpace& space)
{
  space.Create(0x43FFF, 0x400);
  space.MapMemory(0x0000, 0x1FFF, 1);
  space.MapMemory(0x2000, 0x9FFF, 1);
  space.MapRegion(0xA000, 0xDFFF, &AddressSpace::StoreHandler);
  space.MapMemory(0xE000, 0xEFFF, 0);
  space.MapMemory(0xF000, 0xFFFF, 2);
  space.MapMemory(0x10000, 0x3FFFF, 1);
  space.MapMemory(0x40000, 0x43FFF, 0);
  MarkBanks(space, 1, 33);
}

void MapSlave(AddressSpace& space)
{
  space.Create(0x7FFFF, 0x400);
  space.MapMemory(0x0000, 0x1FFF, 1);
  space.MapMemory(0x4000, 0xBFFF, 1);
  space.MapMemory(0xE000, 0xEFFF, 0);
  space.MapMemory(0x10000, 0x7FFFF, 1);
  MarkBanks(space, 2, 5);
  MarkBanks(space, 8, 63);
}

class BankingTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    BankManager::s_bForceMasterSwitch = true;
    BankManager::s_bForceSlaveSwitch = true;
  }
  ScopedReportRecorder reports;
};

TEST_F(BankingTest, MasterGeometryKeepsTheBatteryRamOutsideTheSets)
{
  AddressSpace space;
  MapMaster(space);
  BankManager master;
  master.Create(&space, 0x44000, true);
  EXPECT_EQ(master.GetBanker().GetNumOfBanks(), 34u);
  EXPECT_EQ(master.GetNumOfBanks(), 32);
  EXPECT_EQ(master.GetNumOfBankSets(), 8);
  EXPECT_TRUE(RecordedReports().empty());
}

TEST_F(BankingTest, SlaveGeometryAndTooManyBanks)
{
  AddressSpace space;
  MapSlave(space);
  BankManager slave;
  slave.Create(&space, 0x80000, false);
  EXPECT_EQ(slave.GetNumOfBanks(), 64);
  EXPECT_EQ(slave.GetNumOfBankSets(), 16);

  AddressSpace big;
  big.Create(0x81FFF, 0x400);
  BankManager tooMany;
  tooMany.Create(&big, 0x82000, false);
  EXPECT_TRUE(reports.Saw("BankManager::Create -- Too many banks!"));
  tooMany.SlaveBankSwitch(3); // a manager without sets switches soundly
}

TEST_F(BankingTest, RotationGivesTheRomImagesBankOrder)
{
  AddressSpace ms, ss;
  MapMaster(ms);
  MapSlave(ss);
  BankManager master, slave;
  master.Create(&ms, 0x44000, true);
  slave.Create(&ss, 0x80000, false);
  master.RotateBankSets();
  slave.RotateBankSets();
  slave.RotateBankSets();
  const int masterSet2[] = {9, 10, 11, 8};
  const int slaveSet2[] = {10, 11, 8, 9};
  for (int i = 0; i < 4; ++i)
  {
    EXPECT_EQ(master.GetBankMapEntry(8 + i), masterSet2[i]);
    EXPECT_EQ(slave.GetBankMapEntry(8 + i), slaveSet2[i]);
  }
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(master.GetBankMapEntry(i), i);
  EXPECT_EQ(master.GetBankMapEntry(31), 28);
  EXPECT_EQ(slave.GetBankMapEntry(63), 61);
}

TEST_F(BankingTest, MasterSelectionsShowTheirBanks)
{
  AddressSpace space;
  MapMaster(space);
  BankManager master;
  master.Create(&space, 0x44000, true);
  master.RotateBankSets(); // applies selection 0

  struct Case
  {
    int32_t value;
    uint8_t first, last; // bytes at 0x2000 and 0x9FFF
    uint8_t ram;         // byte at 0xA000
  };
  const Case cases[] = {
      {0, 1, 4 | 0x80, 5},      {1, 1, 4 | 0x80, 32}, {2, 9, 8 | 0x80, 5},
      {7, 29, 28 | 0x80, 5},    {8, 1, 4 | 0x80, 5}, // bit 3 selects nothing
      {0xFF, 29, 28 | 0x80, 5}, {9, 1, 4 | 0x80, 32}, {-1, 1, 4 | 0x80, 32},
  };
  for (const Case& c : cases)
  {
    master.MasterBankSwitch(c.value);
    EXPECT_EQ(space.ReadByte(0x2000), c.first) << c.value;
    EXPECT_EQ(space.ReadByte(0x9FFF), c.last) << c.value;
    EXPECT_EQ(space.ReadByte(0xA000), c.ram) << c.value;
    EXPECT_EQ(space.ReadByte(0xC000), c.ram + 1) << c.value;
  }
  EXPECT_TRUE(RecordedReports().empty());
}

TEST_F(BankingTest, SlaveSelectionsShowTheirSetsAndIgnoreValuesPastTheMap)
{
  AddressSpace space;
  MapSlave(space);
  BankManager slave;
  slave.Create(&space, 0x80000, false);
  slave.SlaveBankSwitch(3);              // before any rotation the map is the identity
  EXPECT_EQ(space.ReadByte(0x4000), 20); // 0x28000 is bank 20
  EXPECT_EQ(space.ReadByte(0xBFFF), 23 | 0x80);

  slave.RotateBankSets();
  slave.RotateBankSets();
  BankManager::s_bForceSlaveSwitch = true;
  slave.SlaveBankSwitch(3);
  EXPECT_EQ(space.ReadByte(0x4000), 22);
  EXPECT_EQ(space.ReadByte(0x6000), 23);
  EXPECT_EQ(space.ReadByte(0x8000), 20);
  EXPECT_EQ(space.ReadByte(0xA000), 21);

  slave.SlaveBankSwitch(13); // the last set: 0x78000-0x7FFFF
  EXPECT_EQ(slave.GetCurrentBank(), 60);
  EXPECT_EQ(space.ReadByte(0x4000), 62);
  for (int32_t value : {14, 15, 0x3E, 0x7F})
  {
    slave.SlaveBankSwitch(value);
    EXPECT_EQ(slave.GetCurrentBank(), 60) << value;
    EXPECT_EQ(space.ReadByte(0x4000), 62) << value;
  }
  slave.SlaveBankSwitch(0x10); // only the low four bits count: set 2
  EXPECT_EQ(space.ReadByte(0x4000), 10);
  EXPECT_EQ(space.ReadByte(0x0000), 0xFF); // the fixed windows never move
  EXPECT_EQ(space.ReadByte(0x2000), 0xFF);
  EXPECT_TRUE(RecordedReports().empty());
}

TEST_F(BankingTest, OnlyChangedOrFirstSwitchesRewritePages)
{
  AddressSpace space;
  MapMaster(space);
  BankManager master;
  master.Create(&space, 0x44000, true);
  uint8_t** table = space.PageTable();
  uint8_t* const bank1Page = table[0x2000 >> 10];

  table[0x2000 >> 10] = table[0]; // disturb the window
  master.MasterBankSwitch(0);     // unchanged selection, but the first switch: rewritten
  EXPECT_EQ(table[0x2000 >> 10], bank1Page);

  master.MasterBankSwitch(2);
  uint8_t* const set2Page = table[0x2000 >> 10];
  table[0x2000 >> 10] = table[0];
  master.MasterBankSwitch(2); // unchanged: nothing rewritten
  EXPECT_EQ(table[0x2000 >> 10], table[0]);
  master.MasterBankSwitch(3);
  master.MasterBankSwitch(2);
  EXPECT_EQ(table[0x2000 >> 10], set2Page);
}

TEST_F(BankingTest, WrongProcessorAndRangeChecksAreReported)
{
  AddressSpace space;
  MapSlave(space);
  BankManager slave;
  slave.Create(&space, 0x80000, false);
  slave.MasterBankSwitch(2);
  EXPECT_TRUE(reports.Saw("MasterBankSwitch should never be called on slave processor!"));

  MemoryBanker& banker = slave.GetBanker();
  banker.MapBank(2, 64);
  EXPECT_TRUE(reports.Saw(
      "MemoryBanker::MapBank() - nTo parameter is not RAM banked in this MemoryBanker!"));
  banker.MapBank(64, 2);
  EXPECT_TRUE(reports.Saw(
      "MemoryBanker::MapBank() - nFrom parameter is not RAM banked in this MemoryBanker!"));

  MemoryBanker unused;
  unused.MapBank(0, 0);
  EXPECT_TRUE(reports.Saw("You can't call MapBank() on an uninitialized MemoryBanker object!"));
}

TEST_F(BankingTest, CreateMemoryBanksChecksItsArguments)
{
  AddressSpace space;
  space.Create(0xFFFF, 0x400);
  struct Case
  {
    uint32_t low, high, bank;
    const char* report;
  };
  const Case cases[] = {
      {0x2000, 0x1FFF, 0x2000,
       "MemoryBanker::CreateMemoryBanks() - Please pass in a valid address range!"},
      {0, 0x3FFF, 0x600,
       "MemoryBanker::CreateMemoryBanks() - BankPageSize must be an even multiple of the page "
       "size used by the AddressSpace!"},
      {0, 0x3FFF, 0,
       "MemoryBanker::CreateMemoryBanks() - How the heck did you get a negative or zero number "
       "of PagesPerBank!"},
      {0x100, 0x3FFF, 0x400,
       "MemoryBanker::CreateMemoryBanks() - The low memory address must "
       "start a page."},
      {0, 0x3FFE, 0x400,
       "MemoryBanker::CreateMemoryBanks() - The high memory address must be "
       "the last address on a page."},
      {0, 0x2FFF, 0x2000,
       "MemoryBanker::CreateMemoryBanks() - The current implementation requires the address "
       "range to be divisible into a whole number of banks.  Please increase your address range "
       "or decrease the bank size."},
      {0, 0x1FFFF, 0x2000,
       "MemoryBanker::CreateMemoryBanks() - The address range runs past the "
       "end of the AddressSpace!"},
  };
  for (const Case& c : cases)
  {
    MemoryBanker banker;
    RecordedReports().clear();
    banker.CreateMemoryBanks(&space, c.low, c.high, c.bank);
    EXPECT_TRUE(reports.Saw(c.report)) << c.report;
    EXPECT_FALSE(banker.IsInitialized());
  }
  MemoryBanker banker;
  banker.CreateMemoryBanks(nullptr, 0, 0x3FFF, 0x2000);
  EXPECT_TRUE(reports.Saw(
      "MemoryBanker::CreateMemoryBanks() - You must pass in a valid AddressSpace object!"));
  banker.CreateMemoryBanks(&space, 0, 0x3FFF, 0x2000);
  EXPECT_TRUE(banker.IsInitialized());
  banker.CreateMemoryBanks(&space, 0, 0x3FFF, 0x2000);
  EXPECT_TRUE(reports.Saw("MemoryBanker::CreateMemoryBanks() - This MemoryBank object is "
                          "already in use! Clean it up or use a different one."));
}

TEST_F(BankingTest, ReleaseRestoresEveryWindow)
{
  AddressSpace space;
  MapMaster(space);
  BankManager master;
  master.Create(&space, 0x44000, true);
  master.RotateBankSets();
  master.MasterBankSwitch(1);
  master.MasterBankSwitch(5);
  EXPECT_EQ(space.ReadByte(0x2000), 21);
  master.GetBanker().Release();
  EXPECT_EQ(space.ReadByte(0x2000), 1);
  EXPECT_EQ(space.ReadByte(0xA000), 5);
  EXPECT_FALSE(master.GetBanker().IsInitialized());
  master.GetBanker().CreateMemoryBanks(&space, 0, 0x43FFF, 0x2000); // usable again
  EXPECT_TRUE(master.GetBanker().IsInitialized());
}

int SwitchingPortWrite(uint8_t port, uint8_t value, uint16_t);
BankManager* g_pMasterBanks = nullptr;
int SwitchingPortWrite(uint8_t port, uint8_t value, uint16_t)
{
  if (port == 0xF0)
    g_pMasterBanks->MasterBankSwitch(value);
  return 0;
}

TEST_F(BankingTest, ProcessorWritesLandInTheSelectedRamBank)
{
  Z80Processor cpu;
  MapMaster(cpu.m_AddressSpace);
  BankManager master;
  master.Create(&cpu.m_AddressSpace, 0x44000, true);
  master.RotateBankSets();
  g_pMasterBanks = &master;
  cpu.m_pfnPortWrite = &SwitchingPortWrite;
  // LD A,1; OUT (F0h),A; LD A,5Ah; LD (A000h),A; LD A,2; OUT (F0h),A; LD A,0A5h;
  // LD (A000h),A; LD A,(2000h); LD (E000h),A; HALT
  const uint8_t program[] = {0x3E, 0x01, 0xD3, 0xF0, 0x3E, 0x5A, 0x32, 0x00, 0xA0,
                             0x3E, 0x02, 0xD3, 0xF0, 0x3E, 0xA5, 0x32, 0x00, 0xA0,
                             0x3A, 0x00, 0x20, 0x32, 0x00, 0xE0, 0x76};
  std::memcpy(cpu.m_AddressSpace.GetPointer(0), program, sizeof program);
  cpu.Reset();
  cpu.Execute(1000, false, 0x38, 0, false);
  EXPECT_EQ(cpu.m_bHalted, 1);
  EXPECT_EQ(cpu.m_AddressSpace.ReadByte(0x40000), 0x5A); // battery RAM
  EXPECT_EQ(cpu.m_AddressSpace.ReadByte(0xA000), 0xA5);  // the window's own RAM
  EXPECT_EQ(cpu.m_AddressSpace.ReadByte(0xE000), 9);     // selection 2, first bank of set 2
  g_pMasterBanks = nullptr;
}

TEST_F(BankingTest, DescribeAddressNamesTheRomFileAndOffset)
{
  AddressSpace space;
  MapMaster(space);
  BankManager master;
  master.Create(&space, 0x44000, true);
  master.RotateBankSets();
  master.MasterBankSwitch(2);
  char text[256];
  master.DescribeAddress(0x2000, text, sizeof text);
  EXPECT_EQ(std::string(text), "\nMaster CPU:\nProgram Counter = 2000: Data 09 FF FF\n"
                               "Bank 1 -> RealBank 9\nFile: cpu1_2dis.txt Addr: 2000\n");

  AddressSpace ss;
  MapSlave(ss);
  BankManager slave;
  slave.Create(&ss, 0x80000, false);
  slave.SlaveBankSwitch(0);
  slave.DescribeAddress(0x4001, text, sizeof text);
  EXPECT_EQ(std::string(text), "\n\t\t\t\t\t\t\t\t\tSlave CPU:\n"
                               "\t\t\t\t\t\t\t\t\tProgram Counter = 4001: Data FF FF FF\n"
                               "\t\t\t\t\t\t\t\t\tBank 2 -> RealBank 8\n"
                               "\t\t\t\t\t\t\t\t\tFile: cpu2_2dis.txt Addr: 0001\n");
}
} // namespace
