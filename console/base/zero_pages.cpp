// zero_pages.cpp -- anonymous private mappings cleared by dropping their pages.
#include "console/base/zero_pages.h"

#include <algorithm>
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
  // Either way of clearing is exact; the pages in memory only choose the cheaper. A dropped page
  // costs a fault and the kernel's zeroing at its next access, several times a memset of it, so
  // a block whose pages are mostly in memory is cleared in place. Pages cleared in place stay in
  // memory, so every sixteenth clear drops them to learn again what the runs touch.
  static unsigned s_clears = 0;
  const size_t span = PageSpan(bytes), pages = span / PageSize();
  if (++s_clears % 16 != 0)
  {
    size_t resident = 0;
    unsigned char in[512];
    for (size_t first = 0; first < pages; first += sizeof in)
    {
      const size_t n = std::min(pages - first, sizeof in);
      if (mincore(block + first * PageSize(), n * PageSize(), in) != 0)
        break;
      for (size_t i = 0; i < n; i++)
        resident += in[i] & 1;
    }
    if (resident * 4 >= pages)
    {
      std::memset(block, 0, bytes);
      return;
    }
  }
  // A private anonymous mapping's dropped pages come back as zero-fill-on-demand pages.
  if (madvise(block, span, MADV_DONTNEED) != 0)
    std::memset(block, 0, bytes);
}
} // namespace console
