// zero_pages.cpp -- anonymous private mappings cleared by dropping their pages.
#include "console/base/zero_pages.h"

#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

#include "console/base/log.h"

#if defined(__SANITIZE_ADDRESS__)
#define CONSOLE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CONSOLE_ASAN 1
#endif
#endif
#ifndef CONSOLE_ASAN
#define CONSOLE_ASAN 0
#endif
#if CONSOLE_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace console
{
namespace
{
size_t PageSize()
{
  static const size_t s_page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return s_page;
}

size_t PageSpan(size_t bytes)
{
  const size_t page = PageSize();
  return (bytes + page - 1) / page * page;
}
} // namespace

uint8_t* MapZeroPages(size_t bytes)
{
  const size_t span = PageSpan(bytes), page = PageSize();
  void* p = mmap(nullptr, span + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED)
    Fatal("cannot map %zu bytes of zeroed memory", bytes);
  auto* block = static_cast<uint8_t*>(p);
  if (mprotect(block + span, page, PROT_NONE) != 0)
    Fatal("cannot protect the page after a zeroed block");
  // Huge pages would make the first write after a clear zero 2 MB instead of one page.
  madvise(block, span, MADV_NOHUGEPAGE);
#if CONSOLE_ASAN
  ASAN_POISON_MEMORY_REGION(block + bytes, span - bytes);
#endif
  return block;
}

void ClearZeroPages(uint8_t* block, size_t bytes)
{
  // A private anonymous mapping's dropped pages come back as zero-fill-on-demand pages.
  if (madvise(block, PageSpan(bytes), MADV_DONTNEED) != 0)
    std::memset(block, 0, bytes);
}
} // namespace console
