// The off-road board's bank registers over the memory banker.
#include "voruzid/Kelvrin_Unit/include/BankManager.h"

#include <cstdio>

#include "voruzid/common/AddressSpace.h"
#include "voruzid/common/MachineAssert.h"

// Turns the values the two processors write to their bank registers into 8 KB bank mappings.
// Create lays the banker over an address space and resets the map, RotateBankSets reorders the map
// and applies it, and the two switch methods then map four consecutive map entries into the
// processor's window. MappedBank repeats the same arithmetic without mapping, for DescribeAddress.
// The force flags are static, so they are shared by all instances and must be set again before a
// new board's first switch.
bool BankManager::s_bForceMasterSwitch = true;
bool BankManager::s_bForceSlaveSwitch = true;

BankManager::BankManager()
    : m_pAddressSpace(nullptr), m_nNumOfBanks(0), m_nNumOfBankSets(0), m_nCurrentBank(0),
      m_bMaster(false)
{
  for (int i = 0; i < kMaxBanks; ++i)
    m_BankMap[i] = i;
}

void BankManager::Create(AddressSpace* pAddressSpace, uint32_t size, bool master)
{
  m_pAddressSpace = pAddressSpace;
  m_bMaster = master;
  m_nCurrentBank = 0;
  m_Banker.CreateMemoryBanks(pAddressSpace, 0, size - 1, kBankSize);
  const uint32_t banks = size / kBankSize;
  if (banks > static_cast<uint32_t>(kMaxBanks))
  {
    MACHINE_REPORT("BankManager::Create -- Too many banks!", "m_nNumOfBanks <= kMaxBanks");
    m_nNumOfBanks = 0; // no sets: the map holds only kMaxBanks entries
    m_nNumOfBankSets = 0;
    return;
  }
  m_nNumOfBanks = static_cast<int32_t>(banks);
  // The master's last two banks belong to no set; MasterBankSwitch reaches them by the fixed
  // numbers 32 and 33.
  if (master)
    m_nNumOfBanks -= 2;
  if (m_nNumOfBanks < 0 || m_nNumOfBanks % 4 != 0)
    MACHINE_REPORT("BankManager::Create -- The number of banks must divide evenly into bank "
                   "sets (ie. must be divisible by four!)",
                   "(m_nNumOfBanks % 4) == 0");
  if (m_nNumOfBanks < 0)
    m_nNumOfBanks = 0;
  m_nNumOfBankSets = m_nNumOfBanks / 4;
  for (int i = 0; i < m_nNumOfBanks; ++i)
    m_BankMap[i] = i;
}

void BankManager::RotateBankSets()
{
  // Sets 0 and 1 are the directly addressed first 64 KB and keep their order. From set 2 on, each
  // call moves the entries one place left: 8, 9, 10, 11 becomes 9, 10, 11, 8, and a second call
  // gives 10, 11, 8, 9.
  for (int set = 2; set < m_nNumOfBankSets; ++set)
  {
    int32_t* entry = m_BankMap + set * 4;
    const int32_t first = entry[0];
    entry[0] = entry[1];
    entry[1] = entry[2];
    entry[2] = entry[3];
    entry[3] = first;
  }
  // A negative value keeps the selection, so this maps anything only while the force flag is still
  // set.
  if (m_bMaster)
    MasterBankSwitch(-1);
  else
    SlaveBankSwitch(-1);
}

void BankManager::MasterBankSwitch(int32_t value)
{
  if (!m_bMaster)
    MACHINE_REPORT("MasterBankSwitch should never be called on slave processor!", "m_bMaster");
  const int32_t previous = m_nCurrentBank;
  if (value >= 0)
    m_nCurrentBank = value & 15;
  if (m_nCurrentBank == previous && !s_bForceMasterSwitch)
    return;
  s_bForceMasterSwitch = false;

  const int32_t k = m_nCurrentBank & 7; // bit 3 is kept but selects nothing
  // Selections 0 and 1 both show banks 1 to 4 in slots 1 to 4; selection 2 takes map entries 8 to
  // 11 and selection 7 entries 28 to 31.
  const int32_t base = k <= 1 ? 1 : 4 * k;
  for (int32_t i = 0; i < 4; ++i)
    m_Banker.MapBank(static_cast<uint32_t>(1 + i), static_cast<uint32_t>(m_BankMap[base + i]));
  if (k == 1)
  {
    m_Banker.MapBank(5, 32);
    m_Banker.MapBank(6, 33);
  }
  else
  {
    m_Banker.MapBank(5, 5);
    m_Banker.MapBank(6, 6);
  }
}

void BankManager::SlaveBankSwitch(int32_t value)
{
  if (m_bMaster)
    MACHINE_REPORT("SlaveBankSwitch should never be called on master processor!", "!m_bMaster");
  const int32_t previous = m_nCurrentBank;
  if (value >= 0)
  {
    // Value 0 selects entries 8 to 11 and value 13 entries 60 to 63. Entry 0, the state after
    // Create, can't be selected again through the register.
    const int32_t selection = (value & 15) * 4 + 8;
    // Values 14 and 15 would select sets past the end of the map: the register ignores them.
    if (selection + 3 >= kMaxBanks)
      return;
    m_nCurrentBank = selection;
  }
  if (m_nCurrentBank == previous && !s_bForceSlaveSwitch)
    return;
  s_bForceSlaveSwitch = false;

  for (int32_t i = 0; i < 4; ++i)
    m_Banker.MapBank(static_cast<uint32_t>(2 + i),
                     static_cast<uint32_t>(m_BankMap[m_nCurrentBank + i]));
}

int32_t BankManager::MappedBank(int32_t bank) const
{
  if (m_bMaster)
  {
    const int32_t k = m_nCurrentBank & 7;
    const int32_t base = k <= 1 ? 1 : 4 * k;
    if (bank >= 1 && bank <= 4)
      return m_BankMap[base + bank - 1];
    // Must agree with MasterBankSwitch: slot 5 gives bank 32 and slot 6 bank 33.
    if (k == 1 && (bank == 5 || bank == 6))
      return bank + 27;
    return bank;
  }
  if (bank >= 2 && bank <= 5)
    return m_BankMap[m_nCurrentBank + bank - 2];
  return bank;
}

void BankManager::DescribeAddress(uint16_t address, char* text, size_t textSize) const
{
  if (m_pAddressSpace == nullptr || text == nullptr || textSize == 0)
    return;
  const unsigned d0 = m_pAddressSpace->ReadByte(address);
  const unsigned d1 = m_pAddressSpace->ReadByte(static_cast<uint16_t>(address + 1));
  const unsigned d2 = m_pAddressSpace->ReadByte(static_cast<uint16_t>(address + 2));
  const int bank = address >> 13;
  const int m = MappedBank(bank);
  // One listing file covers eight banks. With master selection 2 after one rotation, address 8123
  // lies in slot 4, which shows bank 8: file 2, offset 0123.
  const unsigned offset = static_cast<unsigned>((m % 8) * 0x2000 + (address & 0x1FFF));
  if (m_bMaster)
    std::snprintf(text, textSize,
                  "\nMaster CPU:\nProgram Counter = %04X: Data %02X %02X %02X\n"
                  "Bank %d -> RealBank %d\nFile: cpu1_%ddis.txt Addr: %04X\n",
                  address, d0, d1, d2, bank, m, m / 8 + 1, offset);
  else
    std::snprintf(text, textSize,
                  "\n\t\t\t\t\t\t\t\t\tSlave CPU:\n"
                  "\t\t\t\t\t\t\t\t\tProgram Counter = %04X: Data %02X %02X %02X\n"
                  "\t\t\t\t\t\t\t\t\tBank %d -> RealBank %d\n"
                  "\t\t\t\t\t\t\t\t\tFile: cpu2_%ddis.txt Addr: %04X\n",
                  address, d0, d1, d2, bank, m, m / 8 + 1, offset);
}
