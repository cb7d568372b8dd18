// ram.cpp -- the I/O processor's RAM arena.
#include "console/iop/ram.h"

#include <cstring>
#include <sys/mman.h>

#include "console/base/log.h"

namespace console::iop
{
uint8_t* RamBase()
{
  static uint8_t* const s_base = []
  {
    void* p = mmap(nullptr, RAM_SIZE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
      Fatal("cannot map I/O-processor RAM");
    return static_cast<uint8_t*>(p);
  }();
  return s_base;
}

void* Translate(uint32_t addr, uint32_t size)
{
  if (!IsRamRange(addr, size))
    return nullptr;
  return RamBase() + addr;
}

uint32_t AddrOf(const void* p)
{
  const auto host = reinterpret_cast<uintptr_t>(p);
  const auto base = reinterpret_cast<uintptr_t>(RamBase());
  if (host < base || host - base >= RAM_SIZE)
    return BAD_ADDR;
  return static_cast<uint32_t>(host - base);
}

bool IsRamPointer(const void* p, uint32_t size)
{
  const uint32_t addr = AddrOf(p);
  return addr != BAD_ADDR && IsRamRange(addr, size);
}

void ClearRam()
{
  std::memset(RamBase(), 0, RAM_SIZE);
}
} // namespace console::iop
