// qio.cpp -- request blocks, descriptors, devices, the operations, the null device, the
// descriptor calls and mutexes.
#include "cabinet/kernel/qio.h"

#include "cabinet/kernel/cab_exc.h"
#include "cabinet/kernel/cab_status.h"
#include "cabinet/libc/cab_libc.h"

namespace
{
// Carries requests from callers to device drivers and their results back. A request block (QioIOQ)
// names a file by descriptor; the qio_ calls check the block, find the device by path or
// descriptor and enter the driver through its operations table. The driver stores iostatus and
// calls qio_complete, which queues the caller's completion routine as an AST. The libc calls at
// the end wrap this into blocking ones that spin on iostatus, so zero there has to mean "still
// running". The pools, the descriptor table and the mutex lists are changed with interrupts
// masked.
alignas(8) uint8_t s_syspool[QIO_SYSPOOL_SIZE];
uint32_t s_syspool_used = 0;

// The request pool: its free list, grown 16 blocks at a time from the system pool.
struct IoqPool
{
  Ptr32<QioIOQ> free;
} s_ioq_pool;
constexpr int IOQ_GROUP = 16;

// A descriptor is the slot index plus the slot's generation in the bits above it, which is why
// QIO_FILES has to be a power of two. Free slots are chained through next_free from s_free_file,
// -1 ending the chain.
QioFile s_files[QIO_FILES];
int s_free_file = -1;
const QioDevice* s_devices[QIO_DEVICES];
int s_device_count = 0;

bool Busy(const QioIOQ* ioq)
{
  // The block's action node is linked either to an action queue or, while waiting in qio_getmutex,
  // to the mutex; both make the block busy.
  return bool(ioq->aq.queue);
}

// Finished now: the status goes in the block too.
int Done(QioIOQ* ioq, uint32_t status)
{
  // A refused request gets its status here as well, so a caller spinning on iostatus sees the
  // refusal and stops.
  ioq->iostatus = status;
  return int(status);
}

// The common checks: a block, not busy. Returns 0 when the operation may start; a refusal
// leaves a busy block's running operation alone.
int Check(QioIOQ* ioq)
{
  if (!ioq)
    return int(QIO_INVARG);
  if (Busy(ioq))
    return int(QIO_BUSY);
  ioq->iostatus = 0;
  ioq->iocount = 0;
  return 0;
}

// The device a path names and the remainder the driver gets; the disk volume takes a path
// no device claims.
const QioDevice* Resolve(const char* path, const char** remainder)
{
  // The whole first path component has to match. "/null/x" gives the null device and "x", and
  // "/null" gives it an empty remainder. "/nullx" matches nothing there and goes to d0 with its
  // path unchanged, leading slash included. The caller has already checked for that slash.
  const char* rest = path + 1;
  for (int i = 0; i < s_device_count; i++)
  {
    const QioDevice* d = s_devices[i];
    if (libc::strncmp(rest, d->name, size_t(d->name_len)) != 0)
      continue;
    const char after = rest[d->name_len];
    if (after == '/' || after == 0)
    {
      *remainder = rest + d->name_len + (after == '/' ? 1 : 0);
      return d;
    }
  }
  for (int i = 0; i < s_device_count; i++)
    if (libc::strcmp(s_devices[i]->name, "d0") == 0)
    {
      *remainder = path;
      return s_devices[i];
    }
  return nullptr;
}

// The common start of an operation on a path: the block's checks, the path, its device.
int StartPath(QioIOQ* ioq, const char* path, const QioDevice** dev, const char** rest)
{
  if (const int r = Check(ioq))
    return r;
  if (!path || path[0] != '/')
    return Done(ioq, QIO_INVARG);
  *dev = Resolve(path, rest);
  return *dev ? 0 : Done(ioq, QIO_NOSUCHDEV);
}

int AllocFile(const QioDevice* dev, int mode)
{
  const uint32_t level = CabIntLevelSet(CAB_LEVEL_OFF);
  const int index = s_free_file;
  if (index >= 0)
  {
    QioFile& f = s_files[index];
    s_free_file = f.next_free;
    f.next_free = -1;
    // Turns the open mode into access bits, 1 for read and 2 for write: mode 0 gives 1, mode 1
    // gives 2, mode 2 gives 3, and mode 3 gives 0, which permits neither.
    f.access = uint8_t(((mode & 3) + 1) & 3);
    f.size = 0;
    f.dev = dev;
    f.driver = 0;
    f.pos = 0;
    f.flags = uint32_t(mode);
    f.spec = nullptr;
  }
  CabIntLevelSet(level);
  return index < 0 ? -1 : index | s_files[index].gen;
}

void FreeFile(int fd)
{
  const uint32_t level = CabIntLevelSet(CAB_LEVEL_OFF);
  const int index = fd & (QIO_FILES - 1);
  QioFile& f = s_files[index];
  // Moving the generation on makes descriptors from the earlier open fail in qio_fd2file: slot 3,
  // first handed out as 3, comes back as 3 + QIO_FILES.
  f.gen = uint16_t(f.gen + QIO_FILES);
  f.dev = nullptr;
  f.access = 0;
  // The free list stays in index order.
  int prev = -1, cur = s_free_file;
  // Walks to the last free slot below this one, so that AllocFile hands out the lowest free index.
  // The step count bounds the walk.
  for (int n = 0; n < QIO_FILES && cur >= 0 && cur < index; n++)
  {
    prev = cur;
    cur = s_files[cur].next_free;
  }
  f.next_free = int8_t(cur);
  if (prev < 0)
    s_free_file = index;
  else
    s_files[prev].next_free = int8_t(index);
  CabIntLevelSet(level);
}

// Runs as the AST that qio_complete queued; the parameter is the block's address, and the routine
// is looked up again at this point.
void CompleteAst(uint32_t param)
{
  QioIOQ* ioq = CabAt<QioIOQ>(param);
  if (ioq->complete)
    ioq->complete.get()(ioq);
}

// ---- the null device ----

int NullOpen(QioIOQ* ioq, const char*)
{
  ioq->iostatus = QIO_SUCC;
  qio_complete(ioq);
  return 0;
}

int NullRead(QioIOQ* ioq, void*, int32_t)
{
  ioq->iocount = 0;
  // The status goes in before qio_complete, as the completion routine may read it as soon as the
  // AST runs.
  ioq->iostatus = QIO_EOF;
  qio_complete(ioq);
  return 0;
}

int NullWrite(QioIOQ* ioq, const void*, int32_t count)
{
  ioq->iocount = uint32_t(count);
  // The low byte, the error code, is zero, so this counts as success and the libc write returns
  // the full count.
  ioq->iostatus = (CAB_FAC_FSYSIO << 10) | 0x100;
  qio_complete(ioq);
  return 0;
}

int NullQuery(QioIOQ* ioq)
{
  ioq->iostatus = QIO_SUCC;
  qio_complete(ioq);
  return 0;
}

// An empty slot is refused as QIO_NOTSUPP, except close, which qio_close then does by itself.
const QioDevOps NULL_OPS = {.lseek = nullptr,
                            .read = NullRead,
                            .write = NullWrite,
                            .ioctl = nullptr,
                            .open = NullOpen,
                            .close = nullptr,
                            .remove = nullptr,
                            .driver7 = {},
                            .rename = nullptr,
                            .driver11 = {},
                            .fstat = nullptr,
                            .driver14 = nullptr,
                            .query = NullQuery,
                            .readwpos = nullptr,
                            .writewpos = nullptr};
const QioDevice NULL_DEVICE = {"null", 4, &NULL_OPS, nullptr};

// Starts an operation on an open descriptor: the checks, then the slot.
template <typename Slot, typename... Args>
int OnFile(QioIOQ* ioq, uint8_t need, uint32_t refused, Slot slot, Args... args)
{
  if (const int r = Check(ioq))
    return r;
  QioFile* f = qio_fd2file(ioq->file);
  if (!f)
    return Done(ioq, QIO_NOTOPEN);
  if (need && !(f->access & need))
    return Done(ioq, refused);
  const auto fn = f->dev->ops->*slot;
  if (!fn)
    return Done(ioq, QIO_NOTSUPP);
  return fn(ioq, args...);
}
} // namespace

// Hands out the pool from front to back, with no way to give memory back. Sizes are rounded up to
// 8, so 20 takes 24 bytes. A size near 4 GiB would round to 0, which the `need >= size` test
// catches. A full pool gives null and ERR_NOMEM.
void* qio_sysmalloc(uint32_t size)
{
  const uint32_t level = CabIntLevelSet(CAB_LEVEL_OFF);
  const uint32_t need = (size + 7) & ~7u;
  void* p = nullptr;
  if (need >= size && need <= QIO_SYSPOOL_SIZE - s_syspool_used)
  {
    p = s_syspool + s_syspool_used;
    s_syspool_used += need;
  }
  CabIntLevelSet(level);
  if (!p)
    libc::g_errno = libc::ERR_NOMEM;
  return p;
}

void qio_init()
{
  for (int i = 0; i < QIO_FILES; i++)
    s_files[i] = {.access = 0,
                  .gen = 0,
                  .size = 0,
                  .dev = nullptr,
                  .driver = 0,
                  .pos = 0,
                  .flags = 0,
                  .spec = nullptr,
                  .next_free = int8_t(i + 1 < QIO_FILES ? i + 1 : -1)};
  s_free_file = 0;
  s_device_count = 0;
  qio_install_device(&NULL_DEVICE);
  // With a fresh table these opens get descriptors 0, 1 and 2, the first for reading and the
  // others for writing. The null device has to be installed first.
  libc::open("/null", 0);
  libc::open("/null", 1);
  libc::open("/null", 1);
}

// Returns the negated status on failure. The table keeps the pointer and not a copy, so the device
// has to stay in place. name_len must match the name, since Resolve compares by it.
int qio_install_device(const QioDevice* device)
{
  for (int i = 0; i < s_device_count; i++)
    if (libc::strcmp(s_devices[i]->name, device->name) == 0)
      return -int(QIO_DEVINST);
  if (s_device_count >= QIO_DEVICES)
    return -int(QIO_DEVFULL);
  s_devices[s_device_count++] = device;
  return 0;
}

QioIOQ* qio_getioq()
{
  const uint32_t level = CabIntLevelSet(CAB_LEVEL_OFF);
  if (!s_ioq_pool.free)
  {
    auto* group = static_cast<QioIOQ*>(qio_sysmalloc(sizeof(QioIOQ) * IOQ_GROUP));
    // A failed allocation skips the loop, leaves the list empty and makes the call return null.
    for (int i = 0; group && i < IOQ_GROUP; i++)
    {
      group[i].next = s_ioq_pool.free;
      s_ioq_pool.free = &group[i];
    }
  }
  QioIOQ* ioq = s_ioq_pool.free.get();
  if (ioq)
    s_ioq_pool.free = ioq->next;
  CabIntLevelSet(level);
  if (ioq)
  {
    // The block is off the list and belongs to this caller, so it can be cleared with interrupts
    // back on. File -1 makes a descriptor call fail with QIO_NOTOPEN until a file is set.
    libc::memset(ioq, 0, sizeof *ioq);
    ioq->pool = &s_ioq_pool;
    ioq->file = -1;
  }
  return ioq;
}

int qio_freeioq(QioIOQ* ioq)
{
  // The pool pointer marks blocks that came from qio_getioq; a block the caller made itself is
  // refused with 1. The block goes straight back on the list, so free it once, after its operation
  // has ended.
  if (!ioq || ioq->pool.get() != &s_ioq_pool)
    return 1;
  const uint32_t level = CabIntLevelSet(CAB_LEVEL_OFF);
  ioq->next = s_ioq_pool.free;
  s_ioq_pool.free = ioq;
  CabIntLevelSet(level);
  return 0;
}

QioFile* qio_fd2file(int fd)
{
  if (fd < 0)
    return nullptr;
  QioFile& f = s_files[fd & (QIO_FILES - 1)];
  // The generation is compared in 16 bits, so anything above them has to be refused separately.
  if (!f.dev || f.gen != uint16_t(fd & ~(QIO_FILES - 1)) || (fd >> 16))
    return nullptr;
  return &f;
}

namespace
{
// The driver's open sees the caller's open options (the disk volume reads its file number and
// requested copy there).
int Open(QioIOQ* ioq, const char* path, int mode, const QioOpenSpec* spec)
{
  const QioDevice* dev = nullptr;
  const char* rest = nullptr;
  if (const int r = StartPath(ioq, path, &dev, &rest))
    return r;
  if (!dev->ops->open)
    return Done(ioq, QIO_NOTSUPP);
  const int fd = AllocFile(dev, mode);
  if (fd < 0)
    return Done(ioq, QIO_NOFD);
  ioq->file = fd;
  // The options are set before the driver's open because it reads them from the slot. The pointer
  // is stored as it is, so the structure must last as long as a driver may use it.
  s_files[fd & (QIO_FILES - 1)].spec = spec;
  const int r = dev->ops->open(ioq, rest);
  // A nonzero result with a zero low byte carries no error code, so the descriptor is kept. A real
  // error gives the slot back.
  if (r && (r & 0xFF))
  {
    FreeFile(fd);
    ioq->file = -1;
  }
  return r;
}
} // namespace

int qio_open(QioIOQ* ioq, const char* path, int mode)
{
  return Open(ioq, path, mode, nullptr);
}

int qio_openspc(QioIOQ* ioq, const QioOpenSpec* spec)
{
  if (!spec)
    return ioq ? Done(ioq, QIO_INVARG) : int(QIO_INVARG);
  return Open(ioq, spec->path, spec->mode, spec);
}

int qio_delete(QioIOQ* ioq, const char* path)
{
  const QioDevice* dev = nullptr;
  const char* rest = nullptr;
  if (const int r = StartPath(ioq, path, &dev, &rest))
    return r;
  if (!dev->ops->remove)
    return Done(ioq, QIO_NOTSUPP);
  return dev->ops->remove(ioq, rest);
}

int qio_rename(QioIOQ* ioq, const char* from, const char* to)
{
  const QioDevice* dev = nullptr;
  const char *rest_from = nullptr, *rest_to = nullptr;
  if (const int r = StartPath(ioq, from, &dev, &rest_from))
    return r;
  if (!to || to[0] != '/')
    return Done(ioq, QIO_INVARG);
  // A rename cannot move a file between devices. A target that resolves to no device fails here
  // too, since dev is not null by now.
  if (Resolve(to, &rest_to) != dev)
    return Done(ioq, QIO_RENAMEDEV);
  if (!dev->ops->rename)
    return Done(ioq, QIO_NOTSUPP);
  return dev->ops->rename(ioq, rest_from, rest_to);
}

int qio_read(QioIOQ* ioq, void* buffer, int32_t count)
{
  return OnFile(ioq, 1, QIO_NOTREAD, &QioDevOps::read, buffer, count);
}

int qio_write(QioIOQ* ioq, const void* buffer, int32_t count)
{
  return OnFile(ioq, 2, QIO_NOTWRITE, &QioDevOps::write, buffer, count);
}

int qio_readwpos(QioIOQ* ioq, uint32_t pos, void* buffer, int32_t count)
{
  return OnFile(ioq, 1, QIO_NOTREAD, &QioDevOps::readwpos, pos, buffer, count);
}

int qio_writewpos(QioIOQ* ioq, uint32_t pos, const void* buffer, int32_t count)
{
  return OnFile(ioq, 2, QIO_NOTWRITE, &QioDevOps::writewpos, pos, buffer, count);
}

int qio_ioctl(QioIOQ* ioq, uint32_t command, void* argument)
{
  return OnFile(ioq, 0, 0, &QioDevOps::ioctl, command, argument);
}

int qio_lseek(QioIOQ* ioq, int32_t offset, int whence)
{
  return OnFile(ioq, 0, 0, &QioDevOps::lseek, offset, whence);
}

int qio_fstat(QioIOQ* ioq, QioStat* stat)
{
  if (!stat)
    return ioq ? Done(ioq, QIO_INVARG) : int(QIO_INVARG);
  // Cleared before the descriptor checks, so a refused call leaves zeros in the caller's
  // structure.
  libc::memset(stat, 0, sizeof *stat);
  return OnFile(ioq, 0, 0, &QioDevOps::fstat, stat);
}

int qio_query(QioIOQ* ioq)
{
  return OnFile(ioq, 0, 0, &QioDevOps::query);
}

int qio_close(QioIOQ* ioq)
{
  if (const int r = Check(ioq))
    return r;
  QioFile* f = qio_fd2file(ioq->file);
  if (!f)
    return Done(ioq, QIO_NOTOPEN);
  if (!f->dev->ops->close)
  {
    FreeFile(ioq->file);
    ioq->iostatus = QIO_CLOSED;
    qio_complete(ioq);
    return 0;
  }
  const int r = f->dev->ops->close(ioq);
  // The slot is released after the driver's close, which still needs it, and whatever that close
  // returned.
  FreeFile(ioq->file);
  return r;
}

void qio_complete(QioIOQ* ioq)
{
  // Without a completion routine nothing is queued; the caller watches iostatus.
  if (!ioq->complete)
    return;
  ioq->aq.routine = CompleteAst;
  ioq->aq.param = CabAddr(ioq);
  // If the AST cannot be queued and no status was stored, QIO_FATAL keeps a caller polling
  // iostatus from waiting forever.
  if (const int r = CabAstQueue(&ioq->aq, 0); r && !ioq->iostatus)
    ioq->iostatus = QIO_FATAL;
}

// Runs `routine` with the block's address once the mutex is held, so 0 means claimed or waiting. A
// free mutex is claimed at once: inside an AST the routine runs before this returns, otherwise it
// is queued as one. If the mutex is held, the block joins the end of the wait list. The block's
// own action node serves as owner mark and list link, so the block must stay in place until the
// mutex is freed.
int qio_getmutex(QioMutex* mutex, QioMutexFn routine, QioIOQ* ioq)
{
  if (!mutex || !ioq || !routine)
    return int(MUTEX_INVARG);
  const uint32_t level = CabIntLevelSet(CAB_LEVEL_OFF);
  int result = 0;
  CabAction* node = &ioq->aq;
  if (mutex->owner.get() == node)
    result = int(MUTEX_CLAIMED);
  else if (!mutex->owner)
  {
    node->routine = routine;
    node->param = CabAddr(ioq);
    mutex->owner = node;
    if (g_cab_ast_level >= 0)
    {
      // Interrupts come back before the routine runs, so it does not run masked.
      CabIntLevelSet(level);
      routine(CabAddr(ioq));
      return 0;
    }
    if (CabAstQueue(node, 0) != 0)
    {
      mutex->owner = nullptr;
      result = int(MUTEX_FATAL);
    }
  }
  else
  {
    node->routine = routine;
    node->param = CabAddr(ioq);
    node->next = nullptr;
    // Waiting on the mutex counts as busy.
    node->queue = Ptr32<CabQueueHead>(CabAddr(mutex));
    if (mutex->tail)
      mutex->tail->next = node;
    else
      mutex->head = node;
    mutex->tail = node;
  }
  CabIntLevelSet(level);
  return result;
}

int qio_freemutex(QioMutex* mutex, QioIOQ* ioq)
{
  if (!mutex)
    return int(MUTEX_INVARG);
  const uint32_t level = CabIntLevelSet(CAB_LEVEL_OFF);
  int result = 0;
  if (!mutex->owner)
    result = int(MUTEX_NONE);
  else if (!ioq || mutex->owner.get() != &ioq->aq)
    result = int(MUTEX_NOTOWNER);
  else
  {
    CabAction* next = mutex->head.get();
    // Ownership passes straight to the first waiter, so no newcomer can claim the mutex in
    // between. With A holding and B and C waiting, A's release makes B the owner and leaves C as
    // both head and tail.
    mutex->owner = next;
    if (next)
    {
      mutex->head = next->next;
      if (!mutex->head)
        mutex->tail = nullptr;
      next->next = nullptr;
      // This still pointed at the mutex as the waiting mark; it is cleared before the node goes to
      // the AST queue.
      next->queue = nullptr;
      if (CabAstQueue(next, 0) != 0)
        result = int(MUTEX_FATAL);
    }
  }
  CabIntLevelSet(level);
  return result;
}

namespace libc
{
namespace
{
bool InAst()
{
  return g_cab_ast_level >= 0;
}

// Runs a started operation to its end: spins on the status, letting interrupts come.
int Finish(QioIOQ* ioq, int started)
{
  (void)started;
  while (ioq->iostatus == 0)
    CabIdle();
  // Both results are copied out first, because the block may be reused as soon as it is freed.
  const uint32_t status = ioq->iostatus;
  const uint32_t count = ioq->iocount;
  qio_freeioq(ioq);
  if (status & 0xFF)
  {
    g_errno = int(status);
    return -int(status);
  }
  return int(count);
}

// Takes a block, starts the operation and waits for its end. Refused inside an AST, where the wait
// could hold up the very completion it needs. Errors come back negated, with the positive status
// in g_errno; success returns iocount.
template <typename Op> int Sync(Op op)
{
  if (InAst())
  {
    g_errno = int(QIO_NOTATAST);
    return -int(QIO_NOTATAST);
  }
  QioIOQ* ioq = qio_getioq();
  if (!ioq)
  {
    g_errno = int(QIO_NOIOQ);
    return -int(QIO_NOIOQ);
  }
  return Finish(ioq, op(ioq));
}
} // namespace

int open(const char* path, int mode)
{
  int fd = -1;
  const int r = Sync(
      [&](QioIOQ* q)
      {
        const int s = qio_open(q, path, mode);
        // The descriptor has to be read here, since Finish gives the block back before Sync
        // returns.
        fd = q->file;
        return s;
      });
  return r < 0 ? r : fd;
}

int close(int fd)
{
  const int r = Sync(
      [&](QioIOQ* q)
      {
        q->file = fd;
        return qio_close(q);
      });
  // Drops the iocount that Sync returns on success, so callers see 0 or a negative status.
  return r < 0 ? r : 0;
}

int lseek(int fd, int32_t offset, int whence)
{
  return Sync(
      [&](QioIOQ* q)
      {
        q->file = fd;
        return qio_lseek(q, offset, whence);
      });
}

int read(int fd, void* buffer, int32_t count)
{
  return Sync(
      [&](QioIOQ* q)
      {
        q->file = fd;
        return qio_read(q, buffer, count);
      });
}

int write(int fd, const void* buffer, int32_t count)
{
  return Sync(
      [&](QioIOQ* q)
      {
        q->file = fd;
        return qio_write(q, buffer, count);
      });
}

int fstat(int fd, QioStat* stat)
{
  if (!stat)
  {
    g_errno = int(QIO_INVARG);
    return -int(QIO_INVARG);
  }
  const int r = Sync(
      [&](QioIOQ* q)
      {
        q->file = fd;
        return qio_fstat(q, stat);
      });
  return r < 0 ? r : 0;
}

int isatty(int fd)
{
  if (InAst())
    return 0;
  const int r = Sync(
      [&](QioIOQ* q)
      {
        q->file = fd;
        return qio_query(q);
      });
  // Says 1 for a descriptor whose driver answers the query without an error; the null device does,
  // so its descriptors count too.
  return r >= 0 ? 1 : 0;
}
} // namespace libc
