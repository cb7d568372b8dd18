// Bank switching by page-table rewrites: an address range cut into equal banks, any bank's
// window able to show any other bank's memory.
#pragma once

#include <cstdint>

class AddressSpace;

class MemoryBanker
{
public:
  MemoryBanker();
  ~MemoryBanker();
  MemoryBanker(const MemoryBanker&) = delete;
  MemoryBanker& operator=(const MemoryBanker&) = delete;

  // Cuts [low, high] of the space into banks of bankPageSize bytes and remembers the page
  // table entries the range has now, which are the banks' own memory from then on.
  void CreateMemoryBanks(AddressSpace* pAddressSpace, uint32_t low, uint32_t high,
                         uint32_t bankPageSize);

  // Makes the window of bank nFrom show the memory of bank nTo; write handlers stay.
  void MapBank(uint32_t nFrom, uint32_t nTo);

  // Puts every bank's own memory back in its window.
  void ResetAllBanksToIdentity();

  // Undoes every mapping and forgets the range, so the object can be used again.
  void Release();

  uint32_t GetNumOfBanks() const { return m_nNumOfBanks; }
  bool IsInitialized() const { return m_bInitialized; }

private:
  AddressSpace* m_pAddressSpace;
  uint32_t m_nNumOfBanks;
  uint32_t m_nNumOfPages;
  uint32_t m_nBankPageSize;
  uint32_t m_nPagesPerBank;
  uint32_t m_nLowAddress;
  uint32_t m_nHighAddress;
  uint8_t** m_pOriginalPages; // owned: one page-table entry per page of the range
  uint32_t m_nFirstPage;
  bool m_bInitialized;
};
