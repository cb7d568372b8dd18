// sifman.cpp -- SIF DMA between I/O-processor RAM and main memory.
#include "console/iop/sifman.h"

#include <atomic>
#include <cstring>

#include "console/base/log.h"
#include "console/base/scheduler.h"
#include "console/ee/memory.h"
#include "console/iop/ram.h"
#include "console/iop/sif_local.h"

namespace console::iop
{
namespace
{
std::atomic<unsigned> s_next_id{1};
std::atomic<bool> s_init{false};

uint32_t Units(uint32_t size)
{
  return (size + SIF_DMA_UNIT - 1) & ~(SIF_DMA_UNIT - 1);
}

struct Ranges
{
  uint8_t* ee;
  uint8_t* iop;
  uint32_t n;
};

bool Check(uint32_t ee_addr, uint32_t iop_addr, uint32_t size, const char* who, Ranges* out)
{
  const uint32_t n = Units(size);
  if (n < size)
  {
    Log("sif: %s: transfer of %u bytes is too large", who, size);
    return false;
  }
  out->n = n;
  out->ee = static_cast<uint8_t*>(ee::Translate(ee_addr, n));
  out->iop = static_cast<uint8_t*>(Translate(iop_addr, n));
  if (!out->ee)
    Log("sif: %s: main-memory range 0x%08x+%u lies outside main memory", who, ee_addr, n);
  else if (!out->iop)
    Log("sif: %s: I/O-processor range 0x%08x+%u lies outside its 2 MiB RAM", who, iop_addr, n);
  return out->ee && out->iop;
}
} // namespace

bool SifCopyToEe(uint32_t ee_dst, uint32_t iop_src, uint32_t size, const char* who)
{
  Ranges r;
  if (!Check(ee_dst, iop_src, size, who, &r))
    return false;
  std::memmove(r.ee, r.iop, r.n);
  return true;
}

bool SifCopyToIop(uint32_t iop_dst, uint32_t ee_src, uint32_t size, const char* who)
{
  Ranges r;
  if (!Check(ee_src, iop_dst, size, who, &r))
    return false;
  std::memmove(r.iop, r.ee, r.n);
  return true;
}

unsigned sceSifSetDma(const SifDmaTransfer* transfers, int count)
{
  if (!transfers || count <= 0)
    return 0;
  for (int i = 0; i < count; ++i)
  {
    const SifDmaTransfer& t = transfers[i];
    Ranges r;
    if (t.size < 0 || !Check(t.dest, t.src, static_cast<uint32_t>(t.size), "sceSifSetDma", &r))
      return 0;
  }
  for (int i = 0; i < count; ++i)
    SifCopyToEe(transfers[i].dest, transfers[i].src, static_cast<uint32_t>(transfers[i].size),
                "sceSifSetDma");
  unsigned id = s_next_id++;
  if (id == 0)
    id = s_next_id++;
  return id;
}

int sceSifDmaStat(unsigned)
{
  // The copy was made at set-up. The poll only lets virtual time move for a caller that waits;
  // on the real clock it would hand the host processor away for nothing.
  if (sched::Clock::Get().IsVirtual())
    sched::Clock::Get().Poll();
  return -1;
}

void sceSifInit()
{
  s_init = true;
}

int sceSifCheckInit()
{
  return s_init ? 1 : 0;
}
} // namespace console::iop
