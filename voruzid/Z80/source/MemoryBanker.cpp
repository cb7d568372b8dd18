// Bank switching by page-table rewrites.
#include "voruzid/Z80/include/MemoryBanker.h"

#include <cstring>

#include "voruzid/common/AddressSpace.h"
#include "voruzid/common/MachineAssert.h"

MemoryBanker::MemoryBanker()
    : m_pAddressSpace(nullptr), m_nNumOfBanks(0), m_nNumOfPages(0), m_nBankPageSize(0),
      m_nPagesPerBank(0), m_nLowAddress(0), m_nHighAddress(0), m_pOriginalPages(nullptr),
      m_nFirstPage(0), m_bInitialized(false)
{
}

MemoryBanker::~MemoryBanker()
{
  delete[] m_pOriginalPages;
}

void MemoryBanker::CreateMemoryBanks(AddressSpace* pAddressSpace, uint32_t low, uint32_t high,
                                     uint32_t bankPageSize)
{
  // A failed check leaves the object as it was: none of them describes a range that could be
  // banked safely.
  if (m_pAddressSpace != nullptr)
  {
    MACHINE_REPORT("MemoryBanker::CreateMemoryBanks() - This MemoryBank object is already in "
                   "use! Clean it up or use a different one.",
                   "m_pAddressSpace == 0");
    return;
  }
  if (pAddressSpace == nullptr)
  {
    MACHINE_REPORT("MemoryBanker::CreateMemoryBanks() - You must pass in a valid AddressSpace "
                   "object!",
                   "pAddressSpace != 0");
    return;
  }
  if (high < low)
  {
    MACHINE_REPORT("MemoryBanker::CreateMemoryBanks() - Please pass in a valid address range!",
                   "high >= low");
    return;
  }
  const uint32_t pageSize = pAddressSpace->PageSize();
  if (pageSize == 0 || bankPageSize % pageSize != 0)
  {
    MACHINE_REPORT("MemoryBanker::CreateMemoryBanks() - BankPageSize must be an even multiple "
                   "of the page size used by the AddressSpace!",
                   "bankPageSize % pageSize == 0");
    return;
  }
  const uint32_t pagesPerBank = bankPageSize / pageSize;
  if (pagesPerBank == 0)
  {
    MACHINE_REPORT("MemoryBanker::CreateMemoryBanks() - How the heck did you get a negative or "
                   "zero number of PagesPerBank!",
                   "pagesPerBank > 0");
    return;
  }
  if (low % pageSize != 0)
  {
    MACHINE_REPORT("MemoryBanker::CreateMemoryBanks() - The low memory address must start a "
                   "page.",
                   "low % pageSize == 0");
    return;
  }
  const uint64_t end = static_cast<uint64_t>(high) + 1;
  if (end % pageSize != 0)
  {
    MACHINE_REPORT("MemoryBanker::CreateMemoryBanks() - The high memory address must be the "
                   "last address on a page.",
                   "(high + 1) % pageSize == 0");
    return;
  }
  const uint64_t bytes = end - low;
  if (bytes % pageSize != 0)
  {
    MACHINE_REPORT("MemoryBanker::CreateMemoryBanks() - The number of pages spanned by the "
                   "addresses you passed in should be a whole number!",
                   "bytes % pageSize == 0");
    return;
  }
  if (bytes % bankPageSize != 0)
  {
    MACHINE_REPORT("MemoryBanker::CreateMemoryBanks() - The current implementation requires "
                   "the address range to be divisible into a whole number of banks.  Please "
                   "increase your address range or decrease the bank size.",
                   "bytes % bankPageSize == 0");
    return;
  }
  const uint32_t banks = static_cast<uint32_t>(bytes / bankPageSize);
  if (banks == 0)
  {
    MACHINE_REPORT("MemoryBanker::CreateMemoryBanks() - There must be at least one bank of "
                   "memory!",
                   "numOfBanks > 0");
    return;
  }
  const uint32_t pages = static_cast<uint32_t>(bytes / pageSize);
  const uint32_t firstPage = low / pageSize;
  if (static_cast<uint64_t>(firstPage) + pages > pAddressSpace->PageCount())
  {
    // The range is taken unfolded, so it must lie inside the page table.
    MACHINE_REPORT("MemoryBanker::CreateMemoryBanks() - The address range runs past the end "
                   "of the AddressSpace!",
                   "firstPage + numOfPages <= pageCount");
    return;
  }

  m_pAddressSpace = pAddressSpace;
  m_nNumOfBanks = banks;
  m_nNumOfPages = pages;
  m_nBankPageSize = bankPageSize;
  m_nPagesPerBank = pagesPerBank;
  m_nLowAddress = low;
  m_nHighAddress = high;
  m_nFirstPage = firstPage;
  m_pOriginalPages = new uint8_t*[pages];
  uint8_t** const table = pAddressSpace->PageTable();
  std::memcpy(m_pOriginalPages, table + m_nFirstPage, pages * sizeof *table);
  m_bInitialized = true;
}

void MemoryBanker::MapBank(uint32_t nFrom, uint32_t nTo)
{
  if (!m_bInitialized)
  {
    MACHINE_REPORT("You can't call MapBank() on an uninitialized MemoryBanker object!",
                   "m_bInitialized");
    return;
  }
  if (nFrom >= m_nNumOfBanks)
  {
    MACHINE_REPORT("MemoryBanker::MapBank() - nFrom parameter is not RAM banked in this "
                   "MemoryBanker!",
                   "nFrom < m_nNumOfBanks");
    return;
  }
  if (nTo >= m_nNumOfBanks)
  {
    MACHINE_REPORT("MemoryBanker::MapBank() - nTo parameter is not RAM banked in this "
                   "MemoryBanker!",
                   "nTo < m_nNumOfBanks");
    return;
  }
  uint8_t** const window = m_pAddressSpace->PageTable() + m_nFirstPage + nFrom * m_nPagesPerBank;
  uint8_t* const* const source = m_pOriginalPages + nTo * m_nPagesPerBank;
  std::memcpy(window, source, m_nPagesPerBank * sizeof *window);
}

void MemoryBanker::ResetAllBanksToIdentity()
{
  if (!m_bInitialized)
  {
    MACHINE_REPORT("You can't call ResetAllBanksToIdentity() on an uninitialized MemoryBanker "
                   "object!",
                   "m_bInitialized");
    return;
  }
  uint8_t** const table = m_pAddressSpace->PageTable();
  std::memcpy(table + m_nFirstPage, m_pOriginalPages, m_nNumOfPages * sizeof *table);
}

void MemoryBanker::Release()
{
  if (m_bInitialized)
  {
    ResetAllBanksToIdentity();
    delete[] m_pOriginalPages;
    m_pOriginalPages = nullptr;
  }
  m_pAddressSpace = nullptr;
  m_bInitialized = false;
}
