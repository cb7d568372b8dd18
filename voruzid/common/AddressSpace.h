// Paged emulated address space: reads straight from page memory, writes through page handlers.
#pragma once

#include <cstdint>
#include <vector>

class AddressSpace
{
public:
  // Sees every write to its page; returns nonzero when the value is to be stored in the page.
  typedef int (*WriteHandler)(uint32_t address, uint32_t value);

  AddressSpace();
  ~AddressSpace();
  AddressSpace(const AddressSpace&) = delete;
  AddressSpace& operator=(const AddressSpace&) = delete;

  // Sets the geometry: pages of pageSize bytes (a power of two, at least 2) covering size;
  // every page starts on the shared blank page (0xFF bytes) with writes ignored.
  void Create(uint32_t size, uint32_t pageSize);

  // Gives the pages from start to end one new block of 0xFF bytes and the handler; returns it.
  uint8_t* MapRegion(uint32_t start, uint32_t end, WriteHandler handler);

  // MapRegion with a stock handler: type 0 RAM, 1 ROM, 2 no-write; other types map nothing.
  uint8_t* MapMemory(uint32_t start, uint32_t end, uint32_t type);

  // Replaces the write handler of the pages from start to end, keeping their memory.
  void SetPageWriteHandler(uint32_t start, uint32_t end, WriteHandler handler);

  // Frees every block, the blank page and the tables; Create may be called again. The blocks
  // are kept (up to a few megabytes, poisoned under the address sanitizer) for the next
  // MapRegion of the same size in any space: a machine loaded again and again takes no fresh
  // pages from the system.
  void Release();

  uint32_t PageIndex(uint32_t address) const { return (address >> m_nPageShift) & m_nIndexMask; }
  uint8_t* GetPointer(uint32_t address) const
  {
    return m_ppPageTable[PageIndex(address)] + (address & m_nOffsetMask);
  }
  uint8_t ReadByte(uint32_t address) const { return *GetPointer(address); }
  // A word or long high byte first; one that runs past its page's last byte is read byte by byte
  // across the edge, as the pages of a block need not lie side by side.
  uint16_t ReadWord(uint32_t address) const
  {
    const uint8_t* p = GetPointer(address);
    if ((address & m_nOffsetMask) + 1 <= m_nOffsetMask) [[likely]]
      return static_cast<uint16_t>(p[0] << 8 | p[1]);
    return static_cast<uint16_t>(p[0] << 8 | ReadByte(address + 1));
  }
  uint32_t ReadLong(uint32_t address) const
  {
    const uint8_t* p = GetPointer(address);
    if ((address & m_nOffsetMask) + 3 <= m_nOffsetMask) [[likely]]
      return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
    return static_cast<uint32_t>(ReadWord(address)) << 16 | ReadWord(address + 2);
  }

  // The 68000 machines' write: the page's handler sees (address, 16-bit value) and, when it
  // returns nonzero, the word is stored high byte first. A word at a page's last byte has its
  // halves in two pages: each page's handler is asked for its own byte.
  void WriteWord(uint32_t address, uint32_t value);

  // The page table is rewritten in place by the memory bankers; interpreters read through it.
  uint8_t** PageTable() const { return m_ppPageTable; }
  WriteHandler* WriteHandlers() const { return m_pfnWriteHandlers; }
  uint32_t PageShift() const { return m_nPageShift; }
  uint32_t IndexMask() const { return m_nIndexMask; }
  uint32_t PageSize() const { return m_nPageSize; }
  uint32_t OffsetMask() const { return m_nOffsetMask; }
  uint32_t PageCount() const { return m_nPageCount; }
  const uint8_t* BlankPage() const { return m_pBlankPage; }
  const uint8_t* OwnerFlags() const { return m_pOwnerFlags; }

  static int StoreHandler(uint32_t address, uint32_t value);
  static int ReadOnlyHandler(uint32_t address, uint32_t value);
  static int NoWriteHandler(uint32_t address, uint32_t value);

private:
  uint8_t** m_ppPageTable;
  uint32_t m_nPageShift;
  uint32_t m_nIndexMask;
  uint32_t m_nPageSize;
  uint32_t m_nOffsetMask;
  uint32_t m_nPageCount;
  uint8_t* m_pBlankPage;
  WriteHandler* m_pfnWriteHandlers;
  uint8_t* m_pOwnerFlags;
  struct Block
  {
    uint8_t* memory;
    uint32_t bytes;
  };
  std::vector<Block> m_Blocks; // every block MapRegion allocated
};
