// iop_common.cpp -- the port server's lock, checks, SIF DMA helper and memory report.
#include "iop/portserver/iop_common.h"

#include <cstring>

#include "console/iop/intrman.h"
#include "console/iop/sifman.h"
#include "console/iop/stdio.h"
#include "console/iop/sysmem.h"
#include "console/iop/thbase.h"
#include "console/iop/thsemap.h"

namespace iop = console::iop;

namespace
{
constexpr const char* MODULE = "iop_common";

constexpr int MAX_DEFERRED = 4;

struct ModuleLock
{
  int sema = -1;
  int owner = -1;
  uint16_t depth = 0;
  int deferred[MAX_DEFERRED] = {}; // semaphores to signal when the owner lets go
  int deferred_count = 0;
};
ModuleLock s_lock;

// Releases the lock, then signals what the owner deferred to this point.
void Release()
{
  int deferred[MAX_DEFERRED];
  const int count = s_lock.deferred_count;
  std::memcpy(deferred, s_lock.deferred, sizeof(deferred));
  s_lock.deferred_count = 0;
  s_lock.owner = -1;
  iop::SignalSema(s_lock.sema);
  for (int i = 0; i < count; ++i)
    iop::SignalSema(deferred[i]);
}
} // namespace

void iopStop(const char* prefix, const char* module, int line)
{
  iop::Printf("%s %s[%d]\n", prefix, module, line);
  // A server that never answers again would leave the main processor waiting for ever.
  iop::StopProgram("the I/O processor's port server stopped: %s %s[%d]", prefix, module, line);
}

void iopCreateLock()
{
  if (s_lock.sema > 0)
    return;
  iop::SemaParam param;
  param.initial = 1;
  param.max = 1;
  s_lock.sema = iop::CreateSema(param);
  s_lock.owner = -1;
  s_lock.depth = 0;
}

void iopLock()
{
  IOP_ASSERT(MODULE, s_lock.sema > 0);
  if (s_lock.sema <= 0)
    return;
  const int self = iop::GetThreadId();
  if (s_lock.owner == self && s_lock.depth > 0)
  {
    ++s_lock.depth;
    return;
  }
  iop::WaitSema(s_lock.sema);
  s_lock.owner = self;
  s_lock.depth = 1;
}

void iopUnlock()
{
  if (s_lock.sema <= 0 || s_lock.owner != iop::GetThreadId() || s_lock.depth == 0)
    return;
  if (--s_lock.depth == 0)
    Release();
}

int iopUnlockAll()
{
  if (s_lock.sema <= 0 || s_lock.owner != iop::GetThreadId() || s_lock.depth == 0)
    return 0;
  const int depth = s_lock.depth;
  s_lock.depth = 0;
  Release();
  return depth;
}

void iopRelockAll(int depth)
{
  if (depth <= 0)
    return;
  iopLock();
  s_lock.depth = static_cast<uint16_t>(depth);
}

void iopSignalUnlocked(int sema)
{
  if (s_lock.sema > 0 && s_lock.depth > 0 && s_lock.owner == iop::GetThreadId())
  {
    for (int i = 0; i < s_lock.deferred_count; ++i)
      if (s_lock.deferred[i] == sema)
        return; // the semaphores deferred here count to 1
    if (s_lock.deferred_count < MAX_DEFERRED)
    {
      s_lock.deferred[s_lock.deferred_count++] = sema;
      return;
    }
  }
  iop::SignalSema(sema);
}

bool iopSendToEe(uint32_t eeDst, uint32_t iopSrc, uint32_t size)
{
  IOP_ASSERT(MODULE, eeDst % 16 == 0 && iopSrc % 4 == 0 && size % 16 == 0);
  if (size == 0)
    return true;
  iop::SifDmaTransfer transfer;
  transfer.src = iopSrc;
  transfer.dest = eeDst;
  transfer.size = static_cast<int32_t>(size);
  transfer.attr = 0;
  // The SIF refuses only a bad range, and it would refuse it again: one attempt.
  int state = 0;
  iop::CpuSuspendIntr(&state);
  const unsigned id = iop::sceSifSetDma(&transfer, 1);
  iop::CpuResumeIntr(state);
  if (id == 0)
    return false;
  while (iop::sceSifDmaStat(id) >= 0)
  {
  }
  return true;
}

void iopPrintMemory()
{
  iop::Printf("-- IOP Memory Info -------------------\n");
  iop::Printf("  Total free memory: %d\n", static_cast<int>(iop::QueryTotalFreeMemSize()));
  iop::Printf("  Max free memory: %d\n", static_cast<int>(iop::QueryMaxFreeMemSize()));
  iop::Printf("---------------------------------\n");
}

uint32_t iopReadWord(const uint8_t* p)
{
  uint32_t w;
  std::memcpy(&w, p, 4);
  return w;
}

void iopWriteWord(uint8_t* p, uint32_t w)
{
  std::memcpy(p, &w, 4);
}

uint32_t iopTimeMicros()
{
  iop::SysClock clock;
  iop::GetSystemTime(&clock);
  uint32_t seconds = 0;
  uint32_t micros = 0;
  iop::SysClock2USec(&clock, &seconds, &micros);
  return seconds * 1000000u + micros;
}

uint32_t iopTimeMillis()
{
  iop::SysClock clock;
  iop::GetSystemTime(&clock);
  uint32_t seconds = 0;
  uint32_t micros = 0;
  iop::SysClock2USec(&clock, &seconds, &micros);
  return seconds * 1000u + micros / 1000u;
}
