// memory.cpp -- mapping main memory and checking addresses programs hand to the console.
#include "console/ee/memory.h"

#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

#include "console/base/log.h"
#include "console/base/settings.h"

// Backs main memory with one memory file mapped at three fixed addresses, and turns the 32-bit
// addresses programs pass into host pointers. InitMemory must run first, because the main-memory
// checks see a size of zero until then. They fold an address into the RAM_BASE view before testing
// its bounds, so pointers to main memory come back in that view.
extern "C" char console_ee_ram_reserve[];
extern "C" char console_ee_uncached_reserve[];
extern "C" char console_ee_spr_reserve[];
extern "C" char __executable_start[];
extern "C" char _end[];

namespace console::ee
{
namespace
{
uint32_t s_ram_size = 0;

void MapView(uint32_t base, int fd, uint32_t size)
{
  // MAP_SHARED on the same descriptor makes the views show the same bytes; MAP_FIXED replaces
  // whatever is mapped there.
  void* p = mmap(HostPtr<void>(base), size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, fd, 0);
  if (p == MAP_FAILED)
    Fatal("cannot map main memory at 0x%08x", base);
}

bool InRange(uint32_t addr, uint32_t size, uint32_t base, uint32_t limit)
{
  // Subtracts instead of forming addr + size, which could wrap. For the scratchpad, 0x70003FF0
  // leaves 0x10 bytes: size 16 passes, 17 fails.
  return addr >= base && addr - base <= limit && size <= limit - (addr - base);
}
} // namespace

void InitMemory()
{
  if (s_ram_size)
    return;
  // The reservations must be where the linker was told to put them.
  if (reinterpret_cast<uintptr_t>(console_ee_ram_reserve) != RAM_BASE ||
      reinterpret_cast<uintptr_t>(console_ee_uncached_reserve) != UNCACHED_ACCEL_BASE ||
      reinterpret_cast<uintptr_t>(console_ee_spr_reserve) != SPR_BASE)
    Fatal("main memory reservations are not linked at their addresses");
  int64_t mb = GetSettingInt("CONSOLE_EE_RAM_MB");
  // The views lie 256 MiB apart, so a larger arena would run into the next one.
  if (mb < 32 || mb > 256) // refused by the settings check before a program starts
    mb = RAM_DEFAULT_SIZE >> 20;
  const uint32_t size = static_cast<uint32_t>(mb) << 20;
  const int fd = memfd_create("ee-ram", 0);
  if (fd < 0 || ftruncate(fd, size) != 0)
    Fatal("cannot create main memory of %u MiB", size >> 20);
  MapView(RAM_BASE, fd, size);
  MapView(UNCACHED_ACCEL_BASE, fd, size);
  MapView(UNCACHED_BASE, fd, size);
  close(fd);
  // A new memory file reads as zeros, so only the scratchpad needs clearing.
  std::memset(HostPtr<void>(SPR_BASE), 0, SPR_SIZE);
  s_ram_size = size;
}

uint32_t RamSize()
{
  return s_ram_size;
}

uint32_t CanonicalAddr(uint32_t addr)
{
  // With 64 MiB, 0x20001000 becomes 0x10001000, but 0x24000000 is just past the end and stays
  // unchanged.
  const uint32_t view = addr & 0xF0000000;
  if ((view == UNCACHED_ACCEL_BASE || view == UNCACHED_BASE || view == RAM_BASE) &&
      (addr & 0x0FFFFFFF) < s_ram_size)
    return RAM_BASE | (addr & 0x0FFFFFFF);
  return addr;
}

uint32_t DmaAddr(uint32_t addr)
{
  // Main memory keeps its cached-view address in DMA tags here: the host maps it at RAM_BASE.
  return CanonicalAddr(addr);
}

bool IsRamRange(uint32_t addr, uint32_t size)
{
  const uint32_t c = CanonicalAddr(addr);
  return InRange(c, size, RAM_BASE, s_ram_size);
}

void* Translate(uint32_t addr, uint32_t size)
{
  const uint32_t c = CanonicalAddr(addr);
  // Scratchpad addresses are never folded, so c equals addr for them.
  if (InRange(c, size, RAM_BASE, s_ram_size) || InRange(addr, size, SPR_BASE, SPR_SIZE))
    return HostPtr<void>(c);
  const auto image_base = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(__executable_start));
  const auto image_end = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(_end));
  if (InRange(addr, size, image_base, image_end - image_base))
    return HostPtr<void>(addr);
  return nullptr;
}

void* TranslateDma(uint32_t addr, uint32_t size)
{
  if (addr & DMA_SPR_FLAG)
  {
    // Higher bits are dropped, so 0x80004010 means 0x70000010; a range running past the
    // scratchpad's end gives null rather than wrapping.
    const uint32_t off = addr & (SPR_SIZE - 1);
    return InRange(SPR_BASE + off, size, SPR_BASE, SPR_SIZE) ? HostPtr<void>(SPR_BASE + off)
                                                             : nullptr;
  }
  return Translate(addr, size);
}

uint32_t AddrOf(const void* p)
{
  const auto v = reinterpret_cast<uintptr_t>(p);
  if (v > 0xFFFFFFFFu)
    Fatal("a 32-bit address was asked of host memory at %p", p);
  return static_cast<uint32_t>(v);
}
} // namespace console::ee
