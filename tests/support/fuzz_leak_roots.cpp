// fuzz_leak_roots.cpp -- linked into every fuzz target: what the leak checker scans for pointers.
// By default it scans every writable segment of the program, and programs that link the main
// processor's memory hold a 768 MiB segment for its views (memory_reserve.S): 64 MiB of main
// memory seen three times, the rest never mapped. libFuzzer checks for leaks after an input that
// allocated more than it freed, so those scans were most of the time of the server targets.
// Here the checker scans the same segments except that one, plus main memory once.
#if defined(__SANITIZE_ADDRESS__)
#define FUZZ_HAVE_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FUZZ_HAVE_LSAN 1
#endif
#endif

#ifdef FUZZ_HAVE_LSAN
#include <link.h>
#include <sanitizer/lsan_interface.h>

#include <cstdint>
#include <cstdlib>

#include "console/ee/memory.h"

extern "C" const char* __lsan_default_options();
extern "C" const char* __lsan_default_options()
{
  return "use_globals=0"; // the roots below stand for the globals
}

namespace
{
namespace ee = console::ee;

constexpr uintptr_t VIEWS_BEGIN = ee::RAM_BASE;
constexpr uintptr_t VIEWS_END = ee::UNCACHED_BASE + ee::RAM_MAX_SIZE;

int AddSegments(dl_phdr_info* info, size_t, void*)
{
  for (int i = 0; i < info->dlpi_phnum; i++)
  {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_LOAD || !(ph.p_flags & PF_W) || ph.p_memsz == 0)
      continue;
    const uintptr_t begin = info->dlpi_addr + ph.p_vaddr;
    const uintptr_t end = begin + ph.p_memsz;
    if (begin >= VIEWS_BEGIN && end <= VIEWS_END)
      continue;
    __lsan_register_root_region(reinterpret_cast<void*>(begin), end - begin);
  }
  return 0;
}

struct Roots
{
  Roots()
  {
    dl_iterate_phdr(AddSegments, nullptr);
    // Main memory once, at the size the settings give it (unmapped parts are skipped).
    uint64_t size = ee::RAM_DEFAULT_SIZE;
    if (const char* mb = std::getenv("CONSOLE_EE_RAM_MB"))
      if (const long v = std::atol(mb); v >= 32 && v <= 256)
        size = static_cast<uint64_t>(v) << 20;
    __lsan_register_root_region(reinterpret_cast<void*>(VIEWS_BEGIN), size);
  }
} g_roots;
} // namespace
#endif
