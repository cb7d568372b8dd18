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

struct ModuleLock
{
  int sema = -1;
  int owner = -1;
  uint16_t depth = 0;
};
ModuleLock s_lock;
} // namespace

void iopStop(const char* prefix, const char* module, int line)
{
  iop::Printf("%s %s[%d]\n", prefix, module, line);
  for (;;)
    iop::SleepThread();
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
  {
    s_lock.owner = -1;
    iop::SignalSema(s_lock.sema);
  }
}

int iopUnlockAll()
{
  if (s_lock.sema <= 0 || s_lock.owner != iop::GetThreadId() || s_lock.depth == 0)
    return 0;
  const int depth = s_lock.depth;
  s_lock.depth = 0;
  s_lock.owner = -1;
  iop::SignalSema(s_lock.sema);
  return depth;
}

void iopRelockAll(int depth)
{
  if (depth <= 0)
    return;
  iopLock();
  s_lock.depth = static_cast<uint16_t>(depth);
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
