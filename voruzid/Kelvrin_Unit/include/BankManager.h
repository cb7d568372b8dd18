// The off-road board's bank registers: 8 KB banks in sets of four, one manager per processor.
#pragma once

#include <cstddef>
#include <cstdint>

#include "voruzid/Z80/include/MemoryBanker.h"

class AddressSpace;

class BankManager
{
public:
  static constexpr int kMaxBanks = 64;
  static constexpr uint32_t kBankSize = 0x2000;

  BankManager();

  // Banks the whole space [0, size - 1]; the master keeps its top two banks (its battery RAM)
  // outside the sets.
  void Create(AddressSpace* pAddressSpace, uint32_t size, bool master);

  // Rotates the four map entries of every set from set 2 up by one place, the order the ROM
  // images hold them in, then applies the current selection again.
  void RotateBankSets();

  // Master bank register: ROM banks at 0x2000-0x9FFF; selection 1 also puts the battery RAM
  // at 0xA000-0xDFFF. -1 re-applies the current selection.
  void MasterBankSwitch(int32_t value);

  // Slave bank register: value v shows set v + 2 at 0x4000-0xBFFF. -1 re-applies.
  void SlaveBankSwitch(int32_t value);

  // Diagnostic text naming the bank and ROM file offset behind an address.
  void DescribeAddress(uint16_t address, char* text, size_t textSize) const;

  MemoryBanker& GetBanker() { return m_Banker; }
  int32_t GetBankMapEntry(int index) const { return m_BankMap[index]; }
  int32_t GetNumOfBanks() const { return m_nNumOfBanks; }
  int32_t GetNumOfBankSets() const { return m_nNumOfBankSets; }
  int32_t GetCurrentBank() const { return m_nCurrentBank; }

  // Force the next switch of each kind to rewrite the pages; set at program start.
  static bool s_bForceMasterSwitch;
  static bool s_bForceSlaveSwitch;

private:
  int32_t MappedBank(int32_t bank) const;

  AddressSpace* m_pAddressSpace;
  MemoryBanker m_Banker;
  int32_t m_BankMap[kMaxBanks];
  int32_t m_nNumOfBanks;
  int32_t m_nNumOfBankSets;
  int32_t m_nCurrentBank;
  bool m_bMaster;
};
