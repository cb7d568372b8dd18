// Paged emulated address space.
#include "voruzid/common/AddressSpace.h"

#include <cstddef>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "console/base/fuzz_mark.h"
#include "voruzid/common/MachineAssert.h"

#if defined(__has_include)
#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#endif
#endif
#ifndef ASAN_POISON_MEMORY_REGION
#define ASAN_POISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#endif

namespace
{
// Blocks of released spaces, shared by every space (and thread) of the program.
struct SpareBlocks
{
  static constexpr size_t kLimit = size_t{4} << 20;
  std::mutex lock;
  std::vector<std::pair<uint8_t*, uint32_t>> blocks;
  size_t bytes = 0;
};

SpareBlocks& Spares()
{
  // Never destroyed: spaces may be released by other statics' destructors at exit.
  static SpareBlocks* spares = new SpareBlocks;
  return *spares;
}

uint8_t* TakeBlock(uint32_t bytes)
{
  SpareBlocks& s = Spares();
  {
    std::lock_guard<std::mutex> hold(s.lock);
    for (size_t i = 0; i < s.blocks.size(); ++i)
      if (s.blocks[i].second == bytes)
      {
        uint8_t* block = s.blocks[i].first;
        s.blocks[i] = s.blocks.back();
        s.blocks.pop_back();
        s.bytes -= bytes;
        ASAN_UNPOISON_MEMORY_REGION(block, bytes);
        return block;
      }
  }
  return new uint8_t[bytes];
}

void GiveBlock(uint8_t* block, uint32_t bytes)
{
  SpareBlocks& s = Spares();
  {
    std::lock_guard<std::mutex> hold(s.lock);
    if (s.bytes + bytes <= SpareBlocks::kLimit)
    {
      // A stale pointer into a released space still faults under the address sanitizer.
      ASAN_POISON_MEMORY_REGION(block, bytes);
      s.blocks.emplace_back(block, bytes);
      s.bytes += bytes;
      return;
    }
  }
  delete[] block;
}

// Points `count` page entries at memory + k * step (step 0: all at memory) with one handler.
// A loop over a space's hundreds of pages, run at every machine load, that takes no branch but
// its count.
FUZZ_NO_HOOKS void AddressSpacePointPages(uint8_t** table, AddressSpace::WriteHandler* handlers,
                                          uint32_t count, uint8_t* memory, uint32_t step,
                                          AddressSpace::WriteHandler handler)
{
  for (uint32_t k = 0; k < count; ++k)
  {
    table[k] = memory + k * step;
    handlers[k] = handler;
  }
}
} // namespace

AddressSpace::AddressSpace()
    : m_ppPageTable(nullptr), m_nPageShift(0), m_nIndexMask(0), m_nPageSize(0), m_nOffsetMask(0),
      m_nPageCount(0), m_pBlankPage(nullptr), m_pfnWriteHandlers(nullptr), m_pOwnerFlags(nullptr)
{
}

AddressSpace::~AddressSpace()
{
  Release();
}

int AddressSpace::StoreHandler(uint32_t, uint32_t)
{
  return 1;
}

int AddressSpace::ReadOnlyHandler(uint32_t, uint32_t)
{
  return 0;
}

int AddressSpace::NoWriteHandler(uint32_t, uint32_t)
{
  return 0;
}

void AddressSpace::Create(uint32_t size, uint32_t pageSize)
{
  Release();

  uint32_t addrShift = 1;
  while (addrShift < 32 && (1u << addrShift) != pageSize)
    ++addrShift;
  if (addrShift == 32)
  {
    MACHINE_REPORT("AddressSpace pageSize must be a power of 2.", "addrShift != 32");
    return; // no geometry can be built from it; the space stays empty
  }

  const uint32_t pages = size >> addrShift;
  uint32_t m = 1;
  if (pages > 1)
  {
    m = 2;
    while (m < 32 && ((1u << m) - 1) < pages)
      ++m;
  }
  if (m == 32)
  {
    MACHINE_REPORT("AddressSpace size is too big.", "m != 32");
    return;
  }

  m_nPageShift = addrShift;
  m_nPageSize = 1u << addrShift;
  m_nOffsetMask = m_nPageSize - 1;
  m_nIndexMask = (1u << m) - 1;
  m_nPageCount = m_nIndexMask + 1;

  m_ppPageTable = new uint8_t*[m_nPageCount];
  m_pOwnerFlags = new uint8_t[m_nPageCount];
  m_pfnWriteHandlers = new WriteHandler[m_nPageCount];
  m_pBlankPage = new uint8_t[m_nPageSize];
  std::memset(m_pBlankPage, 0xFF, m_nPageSize);
  AddressSpacePointPages(m_ppPageTable, m_pfnWriteHandlers, m_nPageCount, m_pBlankPage, 0,
                         &NoWriteHandler);
  std::memset(m_pOwnerFlags, 0, m_nPageCount);
}

uint8_t* AddressSpace::MapRegion(uint32_t start, uint32_t end, WriteHandler handler)
{
  if (m_ppPageTable == nullptr)
    return nullptr;
  const uint32_t startPage = PageIndex(start);
  const uint32_t endPage = PageIndex(end);
  if (endPage < startPage)
    return nullptr; // the folded range is empty

  const uint32_t bytes = (endPage - startPage + 1) * m_nPageSize;
  uint8_t* block = TakeBlock(bytes);
  std::memset(block, 0xFF, bytes);
  m_Blocks.push_back({block, bytes});
  const uint32_t pages = endPage - startPage + 1;
  AddressSpacePointPages(m_ppPageTable + startPage, m_pfnWriteHandlers + startPage, pages, block,
                         m_nPageSize, handler);
  std::memset(m_pOwnerFlags + startPage, 0, pages);
  m_pOwnerFlags[startPage] = 1;
  return block;
}

uint8_t* AddressSpace::MapMemory(uint32_t start, uint32_t end, uint32_t type)
{
  switch (type)
  {
  case 0:
    return MapRegion(start, end, &StoreHandler);
  case 1:
    return MapRegion(start, end, &ReadOnlyHandler);
  case 2:
    return MapRegion(start, end, &NoWriteHandler);
  default:
    return nullptr;
  }
}

void AddressSpace::SetPageWriteHandler(uint32_t start, uint32_t end, WriteHandler handler)
{
  if (m_ppPageTable == nullptr)
    return;
  const uint32_t startPage = PageIndex(start);
  const uint32_t endPage = PageIndex(end);
  for (uint32_t page = startPage; page <= endPage && endPage >= startPage; ++page)
    m_pfnWriteHandlers[page] = handler;
}

void AddressSpace::WriteWord(uint32_t address, uint32_t value)
{
  const uint8_t high = static_cast<uint8_t>(value >> 8);
  const uint8_t low = static_cast<uint8_t>(value);
  if ((address & m_nOffsetMask) != m_nOffsetMask)
  {
    if (m_pfnWriteHandlers[PageIndex(address)](address, value & 0xFFFF))
    {
      uint8_t* p = GetPointer(address);
      p[0] = high;
      p[1] = low;
    }
    return;
  }
  if (m_pfnWriteHandlers[PageIndex(address)](address, value & 0xFFFF))
    *GetPointer(address) = high;
  if (m_pfnWriteHandlers[PageIndex(address + 1)](address + 1, value & 0xFFFF))
    *GetPointer(address + 1) = low;
}

void AddressSpace::Release()
{
  // Blocks are freed from the list of allocations rather than from the owner flags alone, so a
  // page mapped twice can neither leak its first block nor free it twice.
  for (const Block& block : m_Blocks)
    GiveBlock(block.memory, block.bytes);
  m_Blocks.clear();
  delete[] m_pOwnerFlags;
  delete[] m_pBlankPage;
  delete[] m_pfnWriteHandlers;
  delete[] m_ppPageTable;
  m_pOwnerFlags = nullptr;
  m_pBlankPage = nullptr;
  m_pfnWriteHandlers = nullptr;
  m_ppPageTable = nullptr;
  m_nPageShift = m_nIndexMask = m_nPageSize = m_nOffsetMask = m_nPageCount = 0;
}
