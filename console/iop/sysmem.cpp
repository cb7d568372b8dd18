// sysmem.cpp -- first-fit/last-fit allocator of I/O-processor RAM.
#include "console/iop/sysmem.h"

#include <map>
#include <mutex>

#include "console/base/log.h"
#include "console/iop/ram.h"

namespace console::iop
{
namespace
{
struct SysMem
{
  std::mutex mutex;
  std::map<uint32_t, uint32_t> used; // address -> size (rounded), sorted by address
  bool ready = false;
};

SysMem& State()
{
  // Never destroyed: the clock's interrupt thread may still call in while the process exits.
  static SysMem& s = *new SysMem;
  return s;
}

constexpr uint32_t RoundUp(uint32_t size)
{
  return (size + SYSMEM_ALIGN - 1) & ~(SYSMEM_ALIGN - 1);
}

void TakeKernelLocked(SysMem& s)
{
  s.used.clear();
  s.used.emplace(0, KERNEL_RESIDENT_SIZE);
  s.ready = true;
}

// Calls fn(start, size) for every free gap, in address order; stops when fn returns true.
template <typename Fn> void ForEachGap(const SysMem& s, Fn fn)
{
  uint32_t cursor = 0;
  for (const auto& [addr, size] : s.used)
  {
    if (addr > cursor && fn(cursor, addr - cursor))
      return;
    cursor = addr + size;
  }
  if (cursor < RAM_SIZE)
    fn(cursor, RAM_SIZE - cursor);
}

uint32_t AllocLocked(SysMem& s, int mode, uint32_t size, uint32_t want)
{
  if (!s.ready)
    TakeKernelLocked(s);
  if (size == 0 || size > RAM_SIZE)
    return BAD_ADDR;
  const uint32_t need = RoundUp(size);
  uint32_t found = BAD_ADDR;
  switch (mode)
  {
  case ALLOC_FIRST:
    ForEachGap(s,
               [&](uint32_t start, uint32_t gap)
               {
                 if (gap < need)
                   return false;
                 found = start;
                 return true;
               });
    break;
  case ALLOC_LAST:
    ForEachGap(s,
               [&](uint32_t start, uint32_t gap)
               {
                 if (gap >= need)
                   found = start + gap - need;
                 return false;
               });
    break;
  case ALLOC_ADDRESS:
    if (want % SYSMEM_ALIGN != 0)
      return BAD_ADDR;
    ForEachGap(s,
               [&](uint32_t start, uint32_t gap)
               {
                 if (want >= start && want - start <= gap && need <= gap - (want - start))
                 {
                   found = want;
                   return true;
                 }
                 return false;
               });
    break;
  default:
    return BAD_ADDR;
  }
  if (found != BAD_ADDR)
    s.used.emplace(found, need);
  return found;
}
} // namespace

uint32_t AllocSysMemoryAddr(int mode, uint32_t size, uint32_t addr)
{
  SysMem& s = State();
  std::lock_guard lock(s.mutex);
  return AllocLocked(s, mode, size, addr);
}

int FreeSysMemoryAddr(uint32_t addr)
{
  SysMem& s = State();
  std::lock_guard lock(s.mutex);
  const auto it = s.used.find(addr);
  if (it == s.used.end() || addr == 0)
  {
    Log("iop: FreeSysMemory of 0x%06x, which is no allocated block", addr);
    return -1;
  }
  s.used.erase(it);
  return 0;
}

void* AllocSysMemory(int mode, uint32_t size, void* addr)
{
  uint32_t want = 0;
  if (mode == ALLOC_ADDRESS)
  {
    want = AddrOf(addr);
    if (want == BAD_ADDR)
      return nullptr;
  }
  const uint32_t got = AllocSysMemoryAddr(mode, size, want);
  return got == BAD_ADDR ? nullptr : RamBase() + got;
}

int FreeSysMemory(void* p)
{
  const uint32_t addr = AddrOf(p);
  if (addr == BAD_ADDR)
  {
    Log("iop: FreeSysMemory of %p, which is not I/O-processor memory", p);
    return -1;
  }
  return FreeSysMemoryAddr(addr);
}

uint32_t QueryMemSize()
{
  return RAM_SIZE;
}

uint32_t QueryMaxFreeMemSize()
{
  SysMem& s = State();
  std::lock_guard lock(s.mutex);
  if (!s.ready)
    TakeKernelLocked(s);
  uint32_t best = 0;
  ForEachGap(s,
             [&](uint32_t, uint32_t gap)
             {
               if (gap > best)
                 best = gap;
               return false;
             });
  return best;
}

uint32_t QueryTotalFreeMemSize()
{
  SysMem& s = State();
  std::lock_guard lock(s.mutex);
  if (!s.ready)
    TakeKernelLocked(s);
  uint32_t total = 0;
  ForEachGap(s,
             [&](uint32_t, uint32_t gap)
             {
               total += gap;
               return false;
             });
  return total;
}

uint32_t QueryBlockSize(const void* p)
{
  const uint32_t addr = AddrOf(p);
  SysMem& s = State();
  std::lock_guard lock(s.mutex);
  const auto it = s.used.find(addr);
  return it == s.used.end() ? 0 : it->second;
}

void ResetSysMemory()
{
  SysMem& s = State();
  std::lock_guard lock(s.mutex);
  TakeKernelLocked(s);
}
} // namespace console::iop
