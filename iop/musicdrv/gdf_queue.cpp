// gdf_queue.cpp -- the read queue, its FileRead thread, synchronous reads to main memory, the
// archive set-up command and the liner file.
#include <algorithm>
#include <cstring>
#include <string>

#include "console/iop/ram.h"
#include "console/iop/sifman.h"
#include "console/iop/stdio.h"
#include "console/iop/sysmem.h"
#include "console/iop/thbase.h"
#include "console/iop/thsemap.h"
#include "iop/musicdrv/gdf_local.h"
#include "iop/musicdrv/gdf_main.h"
#include "iop/musicdrv/musicdrv_build.h"

namespace musicdrv
{
namespace iop = console::iop;

namespace
{
constexpr uint32_t PIECE = 32768;
constexpr uint32_t DMA_ROUND = 64;
constexpr uint32_t KLVRN_PIECE = 131072;
constexpr const char* LINER_PREFIX = "cdrom0:CDDATA\\";

struct Queue
{
  uint32_t globalMode = 0;
  bool ready = false;
  GdfQueueEntry* entries = nullptr; // in I/O-processor RAM
  uint32_t size = 0;
  uint32_t head = 0;
  uint32_t tail = 0;
  uint32_t count = 0;
  int sema = 0;
  int syncLock = 0;
  int thread = 0;
  uint8_t* syncBuffer = nullptr;   // PIECE bytes
  uint8_t* threadBuffer = nullptr; // the FileRead thread's
  bool initDone = false;
  uint32_t linerMode = 0;
  uint32_t linerHandle = 0;
};

Queue& Q()
{
  static Queue& q = *new Queue;
  return q;
}

uint32_t Round(uint32_t n, uint32_t unit)
{
  return (n + unit - 1) / unit * unit;
}

// Sends n bytes of I/O-processor RAM to main memory and waits. As the SIF moves whole 64-byte
// units here, up to 63 bytes behind the destination change too: main-processor callers hand
// in buffers with that room. False when the transfer is refused (a bad destination).
bool SendToEe(const uint8_t* src, uint32_t dst, uint32_t n, uint32_t round)
{
  iop::SifDmaTransfer t;
  t.src = iop::AddrOf(src);
  t.dest = dst;
  t.size = static_cast<int32_t>(round ? Round(n, round) : n);
  t.attr = 0;
  const unsigned id = iop::sceSifSetDma(&t, 1);
  if (!id)
    return false;
  while (iop::sceSifDmaStat(id) >= 0)
  {
  }
  return true;
}

// Reads bytes of the file to dst by mode (copy or DMA) through buffer; the bytes delivered.
// The truck racer's FileRead thread (exact) reports DMA pieces the SIF cannot move as they
// are and sends them unrounded.
uint32_t ReadTo(uint32_t dst, uint32_t bytes, GdfHandle* h, uint32_t mode, uint8_t* buffer,
                uint32_t piece, bool exact = false)
{
  if (!(mode & GDF_MODE_DMA))
  {
    void* out = iop::Translate(dst, bytes);
    return out ? gdfRead(out, 1, bytes, h) : 0;
  }
  uint32_t done = 0;
  while (done < bytes)
  {
    const uint32_t n = gdfRead(buffer, 1, std::min(piece, bytes - done), h);
    if (n == 0)
      break;
    if (exact)
    {
      if ((dst + done) % 4)
        iop::Printf("DMA Error!\n");
      if ((dst + done) % 16)
        iop::Printf("DMA Error!\n");
      if (n % 16)
        iop::Printf("DMA Error!\n");
    }
    if (!SendToEe(buffer, dst + done, n, exact ? 0 : DMA_ROUND))
      break;
    done += n;
    if (n < std::min(piece, bytes - done + n))
      break;
  }
  return done;
}

void FinishHead()
{
  Queue& q = Q();
  q.entries[q.head].mode = 0;
  q.head = (q.head + 1) % q.size;
  --q.count;
}

void FileReadThread(void*)
{
  Queue& q = Q();
  for (;;)
  {
    if (q.count == 0)
    {
      iop::DelayThread(20000);
      continue;
    }
    const GdfQueueEntry e = q.entries[q.head];
    if (e.mode & GDF_MODE_DMA)
      iop::WaitSema(q.sema);
    ReadTo(e.dst, e.bytes, gdfHandle(e.handle), e.mode, q.threadBuffer, PIECE);
    FinishHead();
    if (!(e.mode & GDF_MODE_DMA))
      iop::SignalSema(q.sema);
  }
}

// The truck racer's build: woken through the semaphore, with a large buffer held while reads
// are waiting and paced between reads.
void KlvrnFileReadThread(void*)
{
  Queue& q = Q();
  for (;;)
  {
    iop::WaitSema(q.sema);
    if (q.count == 0)
    {
      if (q.threadBuffer)
        iop::FreeSysMemory(q.threadBuffer);
      q.threadBuffer = nullptr;
      iop::DelayThread(50000);
      continue;
    }
    if (!q.threadBuffer)
      q.threadBuffer =
          static_cast<uint8_t*>(iop::AllocSysMemory(iop::ALLOC_FIRST, KLVRN_PIECE, nullptr));
    const GdfQueueEntry e = q.entries[q.head];
    if (q.threadBuffer)
      ReadTo(e.dst, e.bytes, gdfHandle(e.handle), e.mode, q.threadBuffer, KLVRN_PIECE, true);
    FinishHead();
    if (q.count > 0)
      iop::SignalSema(q.sema);
    iop::DelayThread(40000);
  }
}
} // namespace

void QueueReset()
{
  Q() = Queue{};
}

int gdfQueueInit(uint32_t count, uint32_t globalMode)
{
  Queue& q = Q();
  q.globalMode = globalMode;
  if (globalMode & GDF_MODE_SYNC)
  {
    if (!q.syncBuffer)
      q.syncBuffer = static_cast<uint8_t*>(iop::AllocSysMemory(iop::ALLOC_FIRST, PIECE, nullptr));
    q.syncLock = q.syncLock ? q.syncLock : iop::CreateSema({0, 0, 1, 1});
    q.ready = q.syncBuffer != nullptr;
    return q.ready ? 1 : 0;
  }
  if (count > GDF_MAX_QUEUE)
  {
    iop::Printf("***Error*** : the size of Queue is too large.");
    return 0;
  }
  if (count == 0 || q.entries)
    return q.entries ? 1 : 0;
  q.entries = static_cast<GdfQueueEntry*>(
      iop::AllocSysMemory(iop::ALLOC_FIRST, count * sizeof(GdfQueueEntry), nullptr));
  q.syncBuffer = static_cast<uint8_t*>(iop::AllocSysMemory(iop::ALLOC_FIRST, PIECE, nullptr));
  if (!MUSICDRV_KLVRN)
    q.threadBuffer = static_cast<uint8_t*>(iop::AllocSysMemory(iop::ALLOC_FIRST, PIECE, nullptr));
  if (!q.entries || !q.syncBuffer || (!MUSICDRV_KLVRN && !q.threadBuffer))
    return 0;
  std::memset(q.entries, 0, count * sizeof(GdfQueueEntry));
  q.size = count;
  q.sema = iop::CreateSema({0, 0, 0, static_cast<int>(GDF_MAX_QUEUE) * 2});
  q.syncLock = iop::CreateSema({0, 0, 1, 1});
  iop::ThreadParam p;
  p.entry = MUSICDRV_KLVRN ? KlvrnFileReadThread : FileReadThread;
  p.priority = 32;
  p.stack_size = 2048;
  p.name = "FileRead";
  q.thread = iop::CreateThread(p);
  if (q.thread <= 0 || iop::StartThread(q.thread, nullptr) < 0)
    return 0;
  iop::Printf("Started the FileRead Thread : %d", q.thread);
  q.ready = true;
  return 1;
}

uint32_t asyfread(uint32_t dst, uint32_t size, uint32_t count, GdfHandle* h, uint32_t mode)
{
  Queue& q = Q();
  const uint32_t g = q.globalMode;
  const bool any = (g | mode) & (GDF_MODE_QUEUE | GDF_MODE_SYNC);
  if (!any)
  {
    iop::Printf("***ERROR*** : The arg 'mode' is wrong when call asyfread()");
    return 0;
  }
  if (!h || !q.ready)
    return 0;
  const uint64_t asked = static_cast<uint64_t>(size) * count;
  const uint32_t bytes = static_cast<uint32_t>(std::min<uint64_t>(asked, INT32_MAX));
  const bool sync = (g & GDF_MODE_SYNC) || (!(g & GDF_MODE_QUEUE) && (mode & GDF_MODE_SYNC));
  if (sync || !q.entries)
  {
    iop::WaitSema(q.syncLock);
    const uint32_t n = ReadTo(dst, bytes, h, mode, q.syncBuffer, PIECE);
    iop::SignalSema(q.syncLock);
    return n;
  }
  if (!(mode & GDF_MODE_DMA) && !iop::IsRamRange(dst, bytes))
    return 0;
  GdfQueueEntry& e = q.entries[q.tail];
  if (e.mode != 0)
  {
    iop::Printf("***ERROR*** : the Queue is overflaw!!\n");
    return 0;
  }
  const uint32_t slot = q.tail;
  e = {dst, bytes, iop::AddrOf(h), mode | GDF_MODE_QUEUE};
  q.tail = (q.tail + 1) % q.size;
  ++q.count;
  iop::SignalSema(q.sema);
  return (mode & GDF_MODE_DMA) ? slot : bytes;
}

uint32_t gdfQueueCount()
{
  return Q().count;
}

int32_t gdfQueueSlotFree(uint32_t slot)
{
  const Queue& q = Q();
  if (!q.entries || slot >= q.size)
    return -1;
  return q.entries[slot].mode == 0 ? 1 : 0;
}

void gdfQueueDrain()
{
  while (Q().count > 0)
    iop::DelayThread(1000);
}

void gdfQueueKick()
{
  if (Q().thread > 0)
    iop::WakeupThread(Q().thread);
}

int gdfInit(uint32_t globalMode, uint32_t queueSize)
{
  Queue& q = Q();
  if (q.initDone)
    return 1;
  if (!gdfQueueInit(queueSize, globalMode))
    return 0;
  gdfRegister("cdrom0:", MUSICDRV_ARCHIVE);
  const int mounted = gdfMountAll();
  q.initDone = mounted == 1;
  return mounted;
}

int32_t linerEnable()
{
  Q().linerMode = 3;
  return 1;
}

int32_t linerOpen(const char* name)
{
  Queue& q = Q();
  if (!(q.linerMode & 1))
    return 0;
  const std::string path = LINER_PREFIX + std::string(name);
  const int32_t h = gdfOpen(path.c_str(), "rb");
  if (h == -1)
    return 0;
  if (GdfHandle* old = gdfHandle(q.linerHandle))
    gdfClose(old);
  q.linerHandle = static_cast<uint32_t>(h);
  return h;
}

uint32_t linerRead(uint32_t dst, uint32_t size)
{
  Queue& q = Q();
  GdfHandle* h = gdfHandle(q.linerHandle);
  if (!(q.linerMode & 1) || !h)
    return 0;
  return asyfread(dst, 1, size, h, GDF_MODE_SYNC | GDF_MODE_DMA);
}

int32_t linerClose()
{
  Queue& q = Q();
  GdfHandle* h = gdfHandle(q.linerHandle);
  if (!h)
    return 0;
  gdfClose(h);
  q.linerHandle = 0;
  return 1;
}
} // namespace musicdrv
