// adl_iop.cpp -- the asynchronous disk loader: request records, queue order, the reader thread
// and its two block buffers, and the image layer's I/O through it.
#include "iop/portserver/adl_iop.h"

#include <cstring>
#include <new>

#include "console/iop/cdvdman.h"
#include "console/iop/ioman.h"
#include "console/iop/ram.h"
#include "console/iop/stdio.h"
#include "console/iop/sysmem.h"
#include "console/iop/thbase.h"
#include "console/iop/thsemap.h"
#include "iop/portserver/asd_iop.h"
#include "iop/portserver/iop_common.h"

namespace iop = console::iop;

namespace
{
constexpr const char* MODULE = "adl_iop";
constexpr uint32_t NO_BLOCK = 0xFFFFFFFFu;
constexpr uint32_t FLAG_STOP = 1;
constexpr uint32_t FLAG_NO_READ = 2;
constexpr uint32_t FLAG_DISC = 4;

struct AdlRequest
{
  uint8_t state;
  uint8_t priority;
  uint8_t mode;
  uint8_t autoRelease;
  uint32_t cacheBlocks;
  uint32_t dst;
  uint32_t startOffset;
  int32_t total;
  AdlUnitFunc unit;
  AdlDoneFunc done;
  void* user;
  uint32_t submitSeconds;
  uint32_t submitMicros;
  uint32_t offset;
  int32_t remaining;
  bool pausing;
  AdlRequest* next;
};

struct AdlState
{
  int state = 0; // 0 not started, 1 idle, 2 a disc read in flight
  uint32_t flags = 0;
  AdlRequest* free = nullptr;
  AdlRequest* queue = nullptr;
  AdlRequest* paused = nullptr;
  int order = 0;
  uint32_t block[2] = {};        // I/O-processor addresses of the block buffers
  uint32_t block_offset[2] = {}; // image offset each holds, NO_BLOCK = none
  int current = 0;
  uint32_t staging = 0;
  uint32_t base_sector = 0;
  int host_file = -1;
  uint32_t image_size = 0; // 0: not known
  iop::sceCdRMode read_mode{};
  int read_error = 0;
  int wake_sema = -1;
  int disc_sema = -1;
  int staging_sema = -1;
  int busy_sema = -1;
  int thread = -1;
  AdlRequest requests[ADL_REQUESTS];
};

AdlState* s_adl = nullptr;

int MakeSema(int initial)
{
  iop::SemaParam param;
  param.initial = initial;
  param.max = 1;
  return iop::CreateSema(param);
}

AdlRequest* Request(int index)
{
  if (!s_adl || index < 0 || index >= ADL_REQUESTS)
    return nullptr;
  return &s_adl->requests[index];
}

// Queue order: by submission time; equal times keep their arrival order.
bool SubmittedLater(const AdlRequest* a, const AdlRequest* b)
{
  if (a->submitSeconds != b->submitSeconds)
    return a->submitSeconds > b->submitSeconds;
  return a->submitMicros > b->submitMicros;
}

void InsertQueue(AdlRequest* r)
{
  IOP_ASSERT(MODULE, r->next == nullptr && r != s_adl->queue);
  AdlRequest** at = &s_adl->queue;
  while (*at && !SubmittedLater(*at, r))
    at = &(*at)->next;
  r->next = *at;
  *at = r;
  r->state = ADL_QUEUED;
  IOP_ASSERT(MODULE, s_adl->queue != s_adl->free);
}

bool Unlink(AdlRequest** list, AdlRequest* r)
{
  for (AdlRequest** at = list; *at; at = &(*at)->next)
    if (*at == r)
    {
      *at = r->next;
      r->next = nullptr;
      return true;
    }
  return false;
}

void FreeRecord(AdlRequest* r)
{
  r->state = ADL_FREE;
  r->next = s_adl->free;
  s_adl->free = r;
}

void InvalidateBlocks()
{
  s_adl->block_offset[0] = NO_BLOCK;
  s_adl->block_offset[1] = NO_BLOCK;
}

void CdDone(int reason)
{
  if (reason == iop::SCECdFuncRead)
    iop::iSignalSema(s_adl->disc_sema);
}

void StagingDone(void*)
{
  iop::SignalSema(s_adl->staging_sema);
}

// Bytes of the block at block_offset that lie inside the image (all of them when its length
// is not known).
uint32_t BlockBytes(uint32_t block_offset)
{
  if (s_adl->image_size == 0)
    return ADL_BLOCK;
  if (block_offset >= s_adl->image_size)
    return 0;
  const uint32_t left = s_adl->image_size - block_offset;
  return left < ADL_BLOCK ? left : ADL_BLOCK;
}

// Reads the block at block_offset into buffer. Nothing past the image's end is read: that part
// is zero, and a read there is never retried. Returns the drive's error (0 none).
int ReadBlock(uint32_t block_offset, uint32_t buffer)
{
  uint8_t* dst = static_cast<uint8_t*>(iop::Translate(buffer, ADL_BLOCK));
  const uint32_t want = BlockBytes(block_offset);
  if (s_adl->flags & FLAG_DISC)
  {
    if (want == 0)
    {
      std::memset(dst, 0, ADL_BLOCK);
      return 0;
    }
    const uint32_t sectors = (want + iop::CD_SECTOR_SIZE - 1) / iop::CD_SECTOR_SIZE;
    iop::sceCdCallback(CdDone);
    s_adl->state = 2;
    while (!iop::sceCdRead(s_adl->base_sector + block_offset / iop::CD_SECTOR_SIZE, sectors, dst,
                           &s_adl->read_mode))
    {
      const int depth = iopUnlockAll();
      iop::sceCdDiskReady(0);
      iopRelockAll(depth);
    }
    const int depth = iopUnlockAll();
    iop::WaitSema(s_adl->disc_sema);
    iopRelockAll(depth);
    iop::sceCdCallback(nullptr);
    s_adl->state = 1;
    if (sectors * iop::CD_SECTOR_SIZE < ADL_BLOCK)
      std::memset(dst + sectors * iop::CD_SECTOR_SIZE, 0,
                  ADL_BLOCK - sectors * iop::CD_SECTOR_SIZE);
    return iop::sceCdGetError();
  }
  const int fd = s_adl->host_file;
  const int depth = iopUnlockAll();
  int got = 0;
  if (fd >= 0 && want > 0 &&
      iop::IoLseek(fd, static_cast<int>(block_offset), iop::IO_SEEK_SET) >= 0)
    got = iop::IoRead(fd, dst, static_cast<int>(want));
  iopRelockAll(depth);
  if (got < 0)
    got = 0;
  if (static_cast<uint32_t>(got) < ADL_BLOCK)
  {
    if (static_cast<uint32_t>(got) < want || want == 0)
      iop::Printf("adl_read: reading offset exeeds the end of the file!\n");
    std::memset(dst + got, 0, ADL_BLOCK - static_cast<uint32_t>(got));
  }
  return 0;
}

int ErrorCode(int drive)
{
  if (drive == iop::SCECdErNO)
    return 0;
  if (drive == iop::SCECdErREAD)
    return 2;
  if (drive == iop::SCECdErTRAY)
    return 1;
  return 3;
}

// Step 8: hands the piece to its destination.
void Deliver(AdlRequest* r, const uint8_t* src, uint32_t src_addr, uint32_t n, uint32_t dst)
{
  switch (r->mode)
  {
  case ADL_MODE_EE:
    IOP_ASSERT(MODULE, src_addr % 4 == 0 && dst % 16 == 0 && n % 16 == 0);
    iopSendToEe(dst, src_addr, (n + 15) & ~15u);
    break;
  case ADL_MODE_COPY:
    if (void* to = iop::Translate(dst, n))
      std::memmove(to, src, n);
    break;
  case ADL_MODE_SPU:
  {
    IOP_ASSERT(MODULE, n % 16 == 0);
    iop::WaitSema(s_adl->staging_sema);
    std::memcpy(iop::Translate(s_adl->staging, ADL_BLOCK), src, n);
    if (asdRequestTransfer(s_adl->staging, 0, dst, 0, static_cast<int32_t>(n), 0, 255, StagingDone,
                           nullptr) < 0)
      iop::SignalSema(s_adl->staging_sema);
    break;
  }
  case ADL_MODE_NONE:
    break;
  default:
    IOP_ASSERT(MODULE, false);
    break;
  }
}

// Steps 4-9 for the request just taken off the queue. False when a read error put it back.
bool ServePiece(AdlRequest* r)
{
  iop::WaitSema(s_adl->busy_sema);
  const uint32_t block_offset = r->offset & ~(ADL_BLOCK - 1);
  int use = -1;
  for (int i = 0; i < 2; ++i)
    if (s_adl->block_offset[i] == block_offset)
      use = i;
  if (use >= 0)
  {
    s_adl->current = use;
    s_adl->flags |= FLAG_NO_READ;
  }
  else
  {
    s_adl->flags &= ~FLAG_NO_READ;
    use = s_adl->current;
    s_adl->block_offset[use] = NO_BLOCK;
    const int drive = ReadBlock(block_offset, s_adl->block[use]);
    const int error = ErrorCode(drive);
    if (error != 0)
    {
      s_adl->read_error = error;
      if (r->state == ADL_READING)
        InsertQueue(r);
      iop::Printf("on_read_error: %d\n", error);
      iop::SignalSema(s_adl->busy_sema);
      const int depth = iopUnlockAll();
      iop::DelayThread(1000);
      iopRelockAll(depth);
      return false;
    }
    s_adl->block_offset[use] = block_offset;
    s_adl->current = use ^ 1;
  }
  if (r->state != ADL_READING || (s_adl->flags & FLAG_STOP))
  {
    iop::SignalSema(s_adl->busy_sema); // released by its owner meanwhile: the piece is dropped
    return true;
  }
  const uint32_t diff = r->offset - block_offset;
  IOP_ASSERT(MODULE, r->remaining > 0);
  const uint32_t remaining = r->remaining > 0 ? static_cast<uint32_t>(r->remaining) : 0;
  const uint32_t n = ADL_BLOCK - diff < remaining ? ADL_BLOCK - diff : remaining;
  const uint32_t dst = r->dst + static_cast<uint32_t>(r->total) - remaining;
  const uint32_t src_addr = s_adl->block[use] + diff;
  const uint8_t* src = static_cast<const uint8_t*>(iop::Translate(src_addr, n));
  if (!r->unit)
    r->remaining -= static_cast<int32_t>(n);
  r->offset += n;
  r->pausing = false;
  if (r->unit)
  {
    const int code = r->unit(src, n, r->offset - n, &r->offset, r->user);
    if (code == ADL_UNIT_COMPLETE)
      r->remaining = 0;
    else if (code == ADL_UNIT_PAUSE)
      r->pausing = true;
    else if (code != ADL_UNIT_CONTINUE)
    {
#if PORTSERVER_DEBUG
      iop::Printf("iopAssert failed: %s[%d], %s\n", MODULE, __LINE__,
                  "Unknown return code from unit callback");
      for (;;)
        iop::SleepThread();
#endif
    }
  }
  else
    Deliver(r, src, src_addr, n, dst);
  // Step 9. The owner may have released the request inside its callback.
  if (r->state == ADL_READING)
  {
    if (r->remaining == 0)
    {
      iop::WaitSema(s_adl->staging_sema);
      iop::SignalSema(s_adl->staging_sema);
      if (r->done)
        r->done(r->user);
      if (r->autoRelease)
        FreeRecord(r);
      else
        r->state = ADL_IDLE;
    }
    else if (r->pausing)
    {
      r->state = ADL_PAUSED;
      r->next = s_adl->paused;
      s_adl->paused = r;
    }
    else
      InsertQueue(r);
  }
  iop::SignalSema(s_adl->busy_sema);
  return true;
}

void ReaderThread(void*)
{
  while (!(s_adl->flags & FLAG_STOP))
  {
    iop::WaitSema(s_adl->wake_sema);
    iopLock();
    for (;;)
    {
      if (s_adl->read_error)
      {
        if (s_adl->flags & FLAG_DISC)
        {
          const int depth = iopUnlockAll();
          iop::sceCdDiskReady(0);
          iopRelockAll(depth);
        }
        s_adl->read_error = 0;
      }
      if (s_adl->state != 1 || !s_adl->queue || (s_adl->flags & FLAG_STOP))
        break;
      AdlRequest* r = s_adl->queue;
      s_adl->queue = r->next;
      r->next = nullptr;
      r->state = ADL_READING;
      ServePiece(r);
      // Let commands and the tick in between pieces.
      iopUnlock();
      iopLock();
    }
    iop::SignalSema(s_adl->busy_sema);
    iopUnlock();
  }
}

int Prepare(bool wait, uint32_t dst, uint32_t offset, int32_t size, AdlDoneFunc done,
            AdlUnitFunc unit, int mode, int priority, void* user, uint32_t cacheBlocks)
{
  IOP_ASSERT(MODULE, s_adl != nullptr && size >= 0);
  if (!s_adl)
    return -1;
  while (!s_adl->free)
  {
    if (!wait)
      return -1;
    const int depth = iopUnlockAll();
    iop::DelayThread(1000);
    iopRelockAll(depth);
  }
  AdlRequest* r = s_adl->free;
  s_adl->free = r->next;
  if (unit)
    size = static_cast<int32_t>(ADL_BLOCK);
  if (size < 0)
    size = 0;
  iop::SysClock clock;
  iop::GetSystemTime(&clock);
  AdlRequest fresh{};
  fresh.priority = static_cast<uint8_t>(priority);
  fresh.mode = static_cast<uint8_t>(mode);
  fresh.cacheBlocks = cacheBlocks;
  fresh.dst = dst;
  fresh.startOffset = offset;
  fresh.offset = offset;
  fresh.total = size;
  fresh.remaining = size;
  fresh.unit = unit;
  fresh.done = done;
  fresh.user = user;
  iop::SysClock2USec(&clock, &fresh.submitSeconds, &fresh.submitMicros);
  fresh.state = ADL_IDLE;
  *r = fresh;
  return static_cast<int>(r - s_adl->requests);
}

bool IsLinked(const AdlRequest* r)
{
  for (const AdlRequest* list : {s_adl->queue, s_adl->paused})
    for (const AdlRequest* at = list; at; at = at->next)
      if (at == r)
        return true;
  return false;
}

// The image layer's I/O.
int32_t ImageOpen(void*, const char* path, uint32_t* size)
{
  *size = 0;
  if (s_adl->flags & FLAG_DISC)
  {
    iop::sceCdDiskReady(0);
    iop::sceCdlFILE file;
    while (!iop::sceCdSearchFile(&file, path))
    {
      iop::Printf("sceCdSearchFile failed: %s\n", path);
      // A drive that is fine and a file that is not there would fail for ever.
      if (iop::sceCdGetError() == iop::SCECdErNO)
        return -1;
      iop::sceCdDiskReady(0);
    }
    iopLock();
    adlSetDiscBase(file.lsn);
    adlSetImageSize(file.size);
    iopUnlock();
    *size = file.size;
    return static_cast<int32_t>(file.lsn);
  }
  const int fd = iop::IoOpen(path, iop::IO_RDONLY);
  if (fd < 0)
    return -1;
  const int end = iop::IoLseek(fd, 0, iop::IO_SEEK_END);
  iop::IoLseek(fd, 0, iop::IO_SEEK_SET);
  iopLock();
  adlSetHostFile(fd);
  adlSetImageSize(end > 0 ? static_cast<uint32_t>(end) : 0);
  iopUnlock();
  *size = end > 0 ? static_cast<uint32_t>(end) : 0;
  return fd;
}

bool ImageRead(void*, uint32_t offset, uint32_t dst, uint32_t size)
{
  if (!iop::IsRamRange(dst, size))
    return false;
  iopLock();
  const int r = adlPrepare(dst, offset, static_cast<int32_t>(size), nullptr, nullptr, ADL_MODE_COPY,
                           100, nullptr, 0);
  adlSubmit(r, 0);
  adlWait(r);
  int done = 0;
  int32_t bytes = 0;
  adlPoll(r, &done, &bytes);
  adlRelease(r);
  iopUnlock();
  return done && static_cast<uint32_t>(bytes) == size;
}

void ImageClose(void*, int32_t handle)
{
  if (s_adl->flags & FLAG_DISC)
    return;
  iopLock();
  adlCloseHostFile();
  iopUnlock();
  iop::IoClose(handle);
}
} // namespace

void ADL_Init(int threadPriority, int bootFromDisc)
{
  if (s_adl && s_adl->state != 0)
    return;
  if (!asdIsInitialised())
  {
    iop::Printf("ADL_Init: asd is not initialized!\n");
    IOP_ASSERT(MODULE, false);
  }
  void* block = iop::AllocSysMemory(iop::ALLOC_FIRST, sizeof(AdlState), nullptr);
  const uint32_t buffers = iop::AllocSysMemoryAddr(iop::ALLOC_FIRST, 3 * ADL_BLOCK);
  IOP_ASSERT(MODULE, block != nullptr && buffers != iop::BAD_ADDR);
  if (!block || buffers == iop::BAD_ADDR)
    return;
  s_adl = new (block) AdlState{};
  s_adl->order = 0;
  s_adl->flags = bootFromDisc ? FLAG_DISC : 0;
  s_adl->host_file = -1;
  s_adl->read_mode.trycount = 255;
  s_adl->read_mode.spindlctrl = 0;
  s_adl->read_mode.datapattern = 0;
  s_adl->block[0] = buffers;
  s_adl->block[1] = buffers + ADL_BLOCK;
  s_adl->staging = buffers + 2 * ADL_BLOCK;
  InvalidateBlocks();
  s_adl->wake_sema = MakeSema(0);
  s_adl->disc_sema = MakeSema(0);
  s_adl->staging_sema = MakeSema(1);
  s_adl->busy_sema = MakeSema(1);
  for (int i = ADL_REQUESTS - 1; i >= 0; --i)
  {
    s_adl->requests[i] = AdlRequest{};
    FreeRecord(&s_adl->requests[i]);
  }
  s_adl->state = 1;
  iop::ThreadParam param;
  param.entry = ReaderThread;
  param.priority = threadPriority;
  param.stack_size = 2048;
  param.name = "adl_read";
  s_adl->thread = iop::CreateThread(param);
  IOP_ASSERT(MODULE, s_adl->thread > 0);
  iop::StartThread(s_adl->thread, nullptr);
}

int adlPrepare(uint32_t dst, uint32_t offset, int32_t size, AdlDoneFunc done, AdlUnitFunc unit,
               int mode, int priority, void* user, uint32_t cacheBlocks)
{
  return Prepare(true, dst, offset, size, done, unit, mode, priority, user, cacheBlocks);
}

int adlTryPrepare(uint32_t dst, uint32_t offset, int32_t size, AdlDoneFunc done, AdlUnitFunc unit,
                  int mode, int priority, void* user, uint32_t cacheBlocks)
{
  return Prepare(false, dst, offset, size, done, unit, mode, priority, user, cacheBlocks);
}

void adlSubmit(int request, int autoRelease)
{
  AdlRequest* r = Request(request);
  IOP_ASSERT(MODULE, r && r->state == ADL_IDLE && !IsLinked(r));
  if (!r || r->state != ADL_IDLE || IsLinked(r))
    return;
  r->autoRelease = static_cast<uint8_t>(autoRelease != 0);
  if (r->total != 0)
  {
    InsertQueue(r);
    iopSignalUnlocked(s_adl->wake_sema);
    return;
  }
  if (r->done)
    r->done(r->user);
  if (autoRelease)
    FreeRecord(r);
}

void adlPoll(int request, int* done, int32_t* bytes)
{
  const AdlRequest* r = Request(request);
  *done = !r || r->state == ADL_FREE || r->remaining == 0;
  *bytes = r ? r->total - r->remaining : 0;
}

void adlWait(int request)
{
  AdlRequest* r = Request(request);
  while (r && (r->state == ADL_QUEUED || r->state == ADL_READING) && r->remaining != 0)
  {
    const int depth = iopUnlockAll();
    iop::SignalSema(s_adl->wake_sema);
    iop::DelayThread(1000);
    iop::WaitSema(s_adl->busy_sema);
    iop::SignalSema(s_adl->busy_sema);
    iopRelockAll(depth);
  }
}

void adlRelease(int request)
{
  AdlRequest* r = Request(request);
  IOP_ASSERT(MODULE, r && r->state <= ADL_IDLE);
  if (!r || r->state == ADL_FREE || r->state > ADL_IDLE)
    return;
  if (r->state == ADL_QUEUED)
    Unlink(&s_adl->queue, r);
  else if (r->state == ADL_PAUSED)
    Unlink(&s_adl->paused, r);
  r->next = nullptr;
  FreeRecord(r);
}

void adlResume(int request, int setOffset, uint32_t offset)
{
  AdlRequest* r = Request(request);
  if (!r || r->state != ADL_PAUSED)
    return;
  Unlink(&s_adl->paused, r);
  if (setOffset && r->unit)
    r->offset = offset;
  InsertQueue(r);
  iopSignalUnlocked(s_adl->wake_sema);
}

void adlWake()
{
  if (s_adl && s_adl->state != 0)
    iopSignalUnlocked(s_adl->wake_sema);
}

void adlSetOrder(int order)
{
  if (!s_adl)
    return;
  s_adl->order = order;
  AdlRequest* list = s_adl->queue;
  s_adl->queue = nullptr;
  while (list)
  {
    AdlRequest* r = list;
    list = r->next;
    r->next = nullptr;
    InsertQueue(r);
  }
}

void adlSetDiscBase(uint32_t sector)
{
  s_adl->base_sector = sector;
  InvalidateBlocks();
}

void adlSetHostFile(int fd)
{
  s_adl->host_file = fd;
  InvalidateBlocks();
}

void adlCloseHostFile()
{
  s_adl->host_file = -1;
  s_adl->image_size = 0;
  InvalidateBlocks();
}

void adlSetImageSize(uint32_t bytes)
{
  s_adl->image_size = bytes;
  InvalidateBlocks();
}

int adlIsDisc()
{
  return s_adl && (s_adl->flags & FLAG_DISC) ? 1 : 0;
}

uint32_t adlGetTimeMs()
{
  return iopTimeMillis();
}

DiImageIo adlImageIo()
{
  DiImageIo io{};
  io.open = ImageOpen;
  io.read = ImageRead;
  io.close = ImageClose;
  io.user = nullptr;
  return io;
}
