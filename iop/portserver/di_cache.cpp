// di_cache.cpp -- the file cache table and its reads.
#include "iop/portserver/di_cache.h"

#include <new>

#include "console/iop/ram.h"
#include "console/iop/stdio.h"
#include "console/iop/sysmem.h"
#include "iop/portserver/adl_iop.h"
#include "iop/portserver/di_main.h"
#include "iop/portserver/di_profile.h"
#include "iop/portserver/iop_common.h"

namespace iop = console::iop;

namespace
{
constexpr const char* MODULE = "di_cache";

struct DiCacheEntry
{
  int32_t file;
  int32_t size;
  uint32_t buffer;
};
static_assert(sizeof(DiCacheEntry) == 12);

DiCacheEntry* s_table = nullptr;

bool Table()
{
  if (!s_table)
  {
    void* block =
        iop::AllocSysMemory(iop::ALLOC_FIRST, sizeof(DiCacheEntry) * DI_CACHE_ENTRIES, nullptr);
    if (!block)
      return false;
    s_table = static_cast<DiCacheEntry*>(block);
    for (int i = 0; i < DI_CACHE_ENTRIES; ++i)
      s_table[i] = {-1, 0, 0};
  }
  return true;
}

DiCacheEntry* Find(int32_t file)
{
  if (!Table() || file < 0)
    return nullptr;
  for (int i = 0; i < DI_CACHE_ENTRIES; ++i)
    if (s_table[i].file == file)
      return &s_table[i];
  return nullptr;
}
} // namespace

void diCacheClear()
{
  if (!Table())
    return;
  // A file still cached from the image before gives its memory back: the table forgetting it
  // would lose that memory for good, image after image.
  for (int i = 0; i < DI_CACHE_ENTRIES; ++i)
  {
    if (s_table[i].file >= 0)
      iop::FreeSysMemoryAddr(s_table[i].buffer);
    s_table[i] = {-1, 0, 0};
  }
}

void diCacheDrop()
{
  if (!Table())
    return;
  for (int i = 0; i < DI_CACHE_ENTRIES; ++i)
    if (s_table[i].file >= 0)
    {
      iop::FreeSysMemoryAddr(s_table[i].buffer);
      s_table[i] = {-1, 0, 0};
    }
  iopPrintMemory();
}

void diLoadToFileCache(int32_t file)
{
  if (!Table() || !diIsValidFile(file))
    return;
  DiCacheEntry* free_entry = nullptr;
  for (int i = 0; i < DI_CACHE_ENTRIES; ++i)
  {
    if (s_table[i].file == file)
      return;
    if (s_table[i].file < 0)
      free_entry = &s_table[i];
  }
  const uint32_t size = (diGetFileStoredSize(file) + 15) & ~15u;
  const uint32_t buffer =
      free_entry && size > 0 ? iop::AllocSysMemoryAddr(iop::ALLOC_FIRST, size) : iop::BAD_ADDR;
  if (buffer == iop::BAD_ADDR)
  {
    iop::Printf("!!!diLoadToFileCache: No more room in file cache!!!\n");
    return;
  }
  IOP_ASSERT(MODULE, buffer % 4 == 0);
  *free_entry = {file, static_cast<int32_t>(size), buffer};
  iopLock();
  const uint32_t offset = diGetFileOffset(file);
  const int r = adlPrepare(buffer, offset, static_cast<int32_t>(size), nullptr, nullptr,
                           ADL_MODE_COPY, 98, nullptr, 0);
  diProfileBegin(r, file, offset, size);
  adlSubmit(r, 0);
  adlWait(r);
  adlRelease(r);
  diProfileEnd(r);
  iopUnlock();
  char name[128];
  if (diGetFileName(file, name, sizeof(name)) < 0)
    name[0] = '\0';
  iop::Printf("--- file cached on IOP: %s, free memory: %d[%d]\n", name,
              static_cast<int>(iop::QueryTotalFreeMemSize()),
              static_cast<int>(iop::QueryMaxFreeMemSize()));
}

int32_t diCacheRead(int32_t file, uint32_t eeDst, uint32_t offset, uint32_t size)
{
  const DiCacheEntry* e = Find(file);
  if (!e)
    return -1;
  const uint32_t cached = static_cast<uint32_t>(e->size);
  const uint32_t n = offset >= cached ? 0 : (size < cached - offset ? size : cached - offset);
  if (n > 0)
    iopSendToEe(eeDst, e->buffer + offset, (n + 15) & ~15u);
  return DI_CACHE_SERVED;
}
