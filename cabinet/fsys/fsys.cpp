// fsys.cpp -- the volume's mount, its in-memory folders and lookups, and "d0": opens, the
// transfer by extents with the fallback to later copies, writes to every copy, seek, stat and
// the information ioctl.
#include "cabinet/fsys/fsys.h"

#include "cabinet/disk/hd.h"
#include "cabinet/kernel/cab_act.h"
#include "cabinet/kernel/cab_exc.h"
#include "cabinet/libc/cab_libc.h"
#include "cabinet/nvram/ee.h"

namespace
{
constexpr uint32_t HOME_MAGIC = 0xFEEDF00D, INDEX_MAGIC = 0xF00DFACE, FILE_MAGIC = 0xC0EDBABE;
constexpr uint32_t HOME_INDEX_LBAS = 0x44;
constexpr uint32_t HDR_SIZE = 0x04, HDR_ALLOCATED = 0x08, HDR_GENERATION = 0x0C, HDR_TYPE = 0x0D,
                   HDR_TIME = 0x14, HDR_SETS = 0x18;
constexpr uint8_t TYPE_DIRECTORY = 2;
constexpr uint32_t UNUSED = 1u << 31;
constexpr uint32_t VOLUME_TAG = 0x564F4C4D;
constexpr uint32_t RAW_OPEN_TIMEOUT = 5000000, RAW_TIMEOUT = 10000000;
// Half the watchdog's second: the mount's timer restarts it however long the mount's own
// work between reads takes (a folder of thousands of names hashed in one go).
constexpr uint32_t MOUNT_KEEPALIVE = 500000;
constexpr int STAT_ALT = 59;
constexpr int FSQ_POOL = 16;

// The mount's memory: the tables from the bottom, the work buffer from the top. A failed
// mount goes back to where it started.
constexpr uint32_t ARENA_BYTES = 0x100000;
alignas(8) uint8_t s_arena[ARENA_BYTES];
uint32_t s_bottom = 0, s_top = ARENA_BYTES;

void* Alloc(uint32_t bytes)
{
  const uint64_t need = (uint64_t(bytes) + 7) & ~uint64_t(7);
  if (need > s_top - s_bottom)
    return nullptr;
  void* p = s_arena + s_bottom;
  s_bottom += uint32_t(need);
  libc::memset(p, 0, size_t(need));
  return p;
}

// The work buffer: at least `bytes`, kept from one read to the next.
uint8_t* Work(uint32_t bytes)
{
  const uint64_t need = (uint64_t(bytes) + 7) & ~uint64_t(7);
  if (ARENA_BYTES - s_top >= need)
    return s_arena + s_top;
  if (need > ARENA_BYTES - s_bottom)
    return nullptr;
  s_top = ARENA_BYTES - uint32_t(need);
  return s_arena + s_top;
}

FsysVolume s_vol;
const char* const VOLUME_NAME = "/d0";

uint32_t Get32(const uint8_t* p)
{
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// ---- the mount: raw reads from the foreground ----

QioIOQ* s_mount_ioq = nullptr;
CabTimer s_mount_timer;

void MountKeepAlive(uint32_t)
{
  cab_io_w32(CAB_WATCHDOG, 0);
  if (s_vol.state == 1)
  {
    s_mount_timer.delta = MOUNT_KEEPALIVE;
    CabTimerStart(&s_mount_timer);
  }
}

// Reads `bytes` at `lba` and waits: the status.
uint32_t RawRead(uint32_t lba, void* buffer, uint32_t bytes)
{
  QioIOQ* q = s_mount_ioq;
  q->file = s_vol.raw;
  q->timeout = RAW_TIMEOUT;
  q->complete = nullptr;
  return fsys_wait(q, qio_readwpos(q, lba, buffer, int32_t(bytes)));
}

bool Failed(uint32_t status)
{
  return (status & 0xFF) != 0;
}

// The sectors of a set from its header: up to 20 pointers, ending at an LBA of 0. A pointer
// reaching past the drive makes the copy unusable (no extents).
uint32_t ParseSet(const uint8_t* set, FsysExtent* out)
{
  uint32_t n = 0;
  for (; n < FSYS_EXTENTS; n++)
  {
    const uint32_t lba = Get32(set + 8 * n), count = Get32(set + 8 * n + 4);
    if (!lba)
      break;
    if (uint64_t(lba) + count > s_vol.sectors || !count)
      return 0;
    out[n] = {lba, count};
  }
  return n;
}

uint32_t SetSectors(const FsysFile& f, int set)
{
  uint64_t n = 0;
  for (uint32_t i = 0; i < f.sets[set].count; i++)
    n += f.sets[set].list[i].count;
  return n > 0xFFFFFFFF ? 0xFFFFFFFF : uint32_t(n);
}

// Reads `bytes` (whole sectors) of set `set` of `f` into `buffer`.
uint32_t ReadSet(const FsysFile& f, int set, uint8_t* buffer, uint32_t bytes)
{
  uint32_t done = 0;
  for (uint32_t i = 0; i < f.sets[set].count && done < bytes; i++)
  {
    const FsysExtent& e = f.sets[set].list[i];
    const uint64_t have = uint64_t(e.count) * FSYS_SECTOR;
    const uint32_t n = uint32_t(bytes - done < have ? bytes - done : have);
    const uint32_t status = RawRead(e.lba, buffer + done, n);
    if (Failed(status))
      return status;
    done += n;
  }
  return done < bytes ? uint32_t(QIO_EOF) : uint32_t(FSYS_IO_SUCC);
}

int32_t HashOf(const char* name, uint32_t length)
{
  uint32_t h = 0;
  for (uint32_t i = 0; i < length; i++)
    h = h * 11 + uint8_t(name[i]);
  const int32_t m = int32_t(h) % FSYS_BUCKETS;
  return m < 0 ? m + FSYS_BUCKETS : m;
}

int NameCompare(const char* a, uint32_t na, const char* b, uint32_t nb)
{
  const uint32_t n = na < nb ? na : nb;
  for (uint32_t i = 0; i < n; i++)
    if (a[i] != b[i])
      return uint8_t(a[i]) < uint8_t(b[i]) ? -1 : 1;
  return na == nb ? 0 : na < nb ? -1 : 1;
}

// Parses a folder's records into its buckets: FSYS_MOUNT_SUCC, 0x080F for a record whose name
// runs past the folder, 0x0803 out of memory.
uint32_t ParseFolder(FsysFile& f, const uint8_t* data, uint32_t size)
{
  f.buckets = static_cast<FsysDirNode**>(Alloc(sizeof(FsysDirNode*) * FSYS_BUCKETS));
  if (!f.buckets)
    return FSYS_MOUNT_NOMEM;
  // The names first, so the check of every record comes before any node.
  uint32_t names = 0, records = 0;
  for (uint32_t at = 0; at + 5 <= size;)
  {
    const uint32_t fid =
        uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 | uint32_t(data[at + 2]) << 16;
    if (!fid)
      break;
    const uint32_t length = data[at + 4] ? data[at + 4] : 256;
    if (at + 5 + length > size)
      return FSYS_MOUNT_CORRUPT;
    names += length;
    records++;
    at += 5 + length;
  }
  char* text = static_cast<char*>(Alloc(names));
  FsysDirNode* nodes = static_cast<FsysDirNode*>(Alloc(sizeof(FsysDirNode) * records));
  if ((names && !text) || (records && !nodes))
    return FSYS_MOUNT_NOMEM;
  uint32_t at = 0;
  for (uint32_t r = 0; r < records; r++)
  {
    const uint32_t length = data[at + 4] ? data[at + 4] : 256;
    FsysDirNode& node = nodes[r];
    node.fid = uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 | uint32_t(data[at + 2]) << 16;
    node.generation = data[at + 3];
    node.length = uint16_t(length);
    libc::memcpy(text, data + at + 5, length);
    node.name = text;
    text += length;
    at += 5 + length;
    FsysDirNode** link = &f.buckets[HashOf(node.name, length)];
    while (*link && NameCompare((*link)->name, (*link)->length, node.name, length) <= 0)
      link = &(*link)->next;
    node.next = *link;
    *link = &node;
  }
  return FSYS_MOUNT_SUCC;
}

// Reads file n's header into `header` from the first copy that reads with the right magic.
uint32_t ReadHeader(uint32_t n, const uint32_t lbas[3], uint8_t* header)
{
  const uint32_t magic = n == 0 ? INDEX_MAGIC : FILE_MAGIC;
  for (int c = 0; c < FSYS_COPIES; c++)
  {
    if (!lbas[c] || lbas[c] >= s_vol.sectors)
      continue;
    if (!Failed(RawRead(lbas[c], header, FSYS_SECTOR)) && Get32(header) == magic)
      return FSYS_MOUNT_SUCC;
  }
  return FSYS_MOUNT_RDHDR;
}

// Reads a whole file (files 0 and 1 and every folder) through the first set that reads and,
// for the index, holds its own header LBAs first; folders are parsed from it.
uint32_t ReadWhole(uint32_t n, FsysFile& f, const uint32_t home_lbas[3])
{
  const uint32_t bytes = (f.size + FSYS_SECTOR - 1) / FSYS_SECTOR * FSYS_SECTOR;
  if (f.size > bytes)
    return FSYS_MOUNT_NOMEM;
  uint8_t* into = nullptr;
  if (n == 0)
    into = reinterpret_cast<uint8_t*>(s_vol.index);
  else if (n == 1)
    into = reinterpret_cast<uint8_t*>(s_vol.free);
  else
    into = Work(bytes ? bytes : 8);
  if (!into)
    return FSYS_MOUNT_NOMEM;
  uint32_t failure = FSYS_MOUNT_RDDIR;
  for (int set = 0; set < FSYS_COPIES; set++)
  {
    if (!f.sets[set].count)
      continue;
    if (Failed(ReadSet(f, set, into, bytes)))
      continue;
    if (n == 0 && (f.size < 12 || Get32(into) != home_lbas[0] || Get32(into + 4) != home_lbas[1] ||
                   Get32(into + 8) != home_lbas[2]))
      continue;
    if (f.directory)
    {
      const uint32_t mark = s_bottom;
      const uint32_t r = ParseFolder(f, into, f.size);
      if (r == FSYS_MOUNT_NOMEM)
        return r;
      if (r != FSYS_MOUNT_SUCC)
      {
        // This copy's records are damaged: the next copy may hold good ones.
        s_bottom = mark;
        f.buckets = nullptr;
        failure = r;
        continue;
      }
    }
    if (set)
      fsys_stat_alt();
    f.good_copy = uint8_t(set);
    s_vol.used_sectors += SetSectors(f, set);
    return FSYS_MOUNT_SUCC;
  }
  return failure;
}

// ---- the mount's steps ----

alignas(4) uint8_t s_header[FSYS_SECTOR];

bool HomeBlockAt(uint32_t lba, uint8_t* block, uint32_t lbas[3])
{
  if (lba >= s_vol.sectors || Failed(RawRead(lba, block, FSYS_SECTOR)))
    return false;
  uint32_t sum = 0;
  for (uint32_t i = 0; i < FSYS_SECTOR; i += 4)
    sum += Get32(block + i);
  if (sum || Get32(block) != HOME_MAGIC)
    return false;
  for (int c = 0; c < 3; c++)
    lbas[c] = Get32(block + HOME_INDEX_LBAS + 4 * c);
  return true;
}

// The three candidates where copies are laid, then every 256th sector plus 1.
uint32_t FindHomeBlock(uint32_t lbas[3])
{
  const uint64_t s = s_vol.sectors / 3 * 3;
  for (uint32_t k = 0; k < 3; k++)
    if (HomeBlockAt(uint32_t((s * k / 3) & ~uint64_t(255)) + 1, s_header, lbas))
    {
      if (k)
        fsys_stat_alt();
      return FSYS_MOUNT_SUCC;
    }
  for (uint32_t lba = 1; lba < s_vol.sectors; lba += 256)
  {
    if (HomeBlockAt(lba, s_header, lbas))
    {
      fsys_stat_alt();
      return FSYS_MOUNT_SUCC;
    }
    if ((lba & 0x3FFF) == 1)
      cab_io_w32(CAB_WATCHDOG, 0);
  }
  return FSYS_MOUNT_NOHBLK;
}

// File n's entry from its header in s_header.
uint32_t BuildEntry(uint32_t n, FsysFile& f)
{
  f.size = Get32(s_header + HDR_SIZE);
  f.allocated = Get32(s_header + HDR_ALLOCATED);
  f.generation = s_header[HDR_GENERATION];
  f.directory = s_header[HDR_TYPE] == TYPE_DIRECTORY;
  f.time = f.time2 = Get32(s_header + HDR_TIME);
  f.step = n < 2 || f.directory ? 50 : 10;
  for (int c = 0; c < FSYS_COPIES; c++)
  {
    FsysExtent set[FSYS_EXTENTS];
    const uint32_t count = ParseSet(s_header + HDR_SETS + c * 8 * FSYS_EXTENTS, set);
    f.sets[c] = {nullptr, 0};
    if (!count)
      continue;
    f.sets[c].list = static_cast<FsysExtent*>(Alloc(count * sizeof(FsysExtent)));
    if (!f.sets[c].list)
      return FSYS_MOUNT_NOMEM;
    libc::memcpy(f.sets[c].list, set, count * sizeof(FsysExtent));
    f.sets[c].count = count;
  }
  f.valid = 1;
  return FSYS_MOUNT_SUCC;
}

uint32_t MountSteps()
{
  uint32_t home[3];
  if (const uint32_t r = FindHomeBlock(home); r != FSYS_MOUNT_SUCC)
    return r;
  FsysFile first{};
  for (uint32_t n = 0; n == 0 || n < s_vol.count; n++)
  {
    uint32_t lbas[3];
    if (n == 0)
      libc::memcpy(lbas, home, sizeof lbas);
    else
    {
      uint32_t* entry = s_vol.index + 3 * n;
      bool unused = false;
      for (int c = 0; c < 3; c++)
        unused |= !entry[c] || entry[c] >= s_vol.sectors || (entry[c] & UNUSED);
      if (unused)
      {
        for (int c = 0; c < 3; c++)
          entry[c] |= UNUSED;
        continue;
      }
      libc::memcpy(lbas, entry, sizeof lbas);
    }
    if (ReadHeader(n, lbas, s_header) != FSYS_MOUNT_SUCC)
      return FSYS_MOUNT_RDHDR;
    s_vol.used_sectors += 3;
    FsysFile& f = n == 0 ? first : s_vol.files[n];
    if (const uint32_t r = BuildEntry(n, f); r != FSYS_MOUNT_SUCC)
      return r;
    const uint32_t rounded = (f.size + FSYS_SECTOR - 1) / FSYS_SECTOR * FSYS_SECTOR;
    if (n == 0)
    {
      // The index names every file number; the first three are the volume's own.
      if (f.size / 12 < 3 || rounded < f.size)
        return FSYS_MOUNT_RDDIR;
      s_vol.count = f.size / 12;
      const uint64_t table = uint64_t(s_vol.count) * sizeof(FsysFile);
      if (table > ARENA_BYTES)
        return FSYS_MOUNT_NOMEM;
      s_vol.files = static_cast<FsysFile*>(Alloc(uint32_t(table)));
      s_vol.index = static_cast<uint32_t*>(Alloc(rounded));
      if (!s_vol.files || !s_vol.index)
        return FSYS_MOUNT_NOMEM;
    }
    else if (n == 1)
    {
      s_vol.free = static_cast<FsysExtent*>(Alloc(rounded ? rounded : 8));
      if (!s_vol.free || rounded < f.size)
        return FSYS_MOUNT_NOMEM;
    }
    if (n < 2 || f.directory)
      if (const uint32_t r = ReadWhole(n, f, home); r != FSYS_MOUNT_SUCC)
        return r;
    if (n == 0)
      s_vol.files[0] = first;
  }
  // 6. The free map, while it ascends and stays within its file.
  const FsysFile& map = s_vol.files[1];
  uint32_t entries = 0, end = 0;
  if (map.valid)
    for (; entries < map.size / 8; entries++)
    {
      const FsysExtent& e = s_vol.free[entries];
      if (!e.lba || e.lba < end)
        break;
      s_vol.free_sectors += e.count;
      end = e.lba + e.count;
    }
  s_vol.free_entries = entries;
  s_vol.files[1].size = (entries * 8 + FSYS_SECTOR - 1) / FSYS_SECTOR * FSYS_SECTOR;
  return FSYS_MOUNT_SUCC;
}

volatile bool s_mutex_held = false;
void MutexHeld(uint32_t)
{
  s_mutex_held = true;
}

void Unmounted()
{
  s_vol.files = nullptr;
  s_vol.index = nullptr;
  s_vol.free = nullptr;
  s_vol.count = s_vol.free_entries = s_vol.free_sectors = s_vol.used_sectors = 0;
  s_bottom = 0;
  s_top = ARENA_BYTES;
}
} // namespace

uint32_t fsys_wait(QioIOQ* ioq, int started)
{
  if (started && !ioq->iostatus)
    return uint32_t(started);
  // A request may take its whole timeout; the watchdog must outlast it.
  while (!ioq->iostatus)
  {
    cab_io_w32(CAB_WATCHDOG, 0);
    CabIdle();
  }
  return ioq->iostatus;
}

void fsys_stat_alt()
{
  // Counted apart as well, since the statistic stops at 255.
  if (s_vol.state == 1)
    s_vol.mount_alternates++;
  hd_stat(STAT_ALT);
}

const FsysVolume* fsys_volume()
{
  return &s_vol;
}

uint32_t fsys_mount(const char* raw, const char* volume)
{
  if (g_cab_ast_level >= 0)
    return FSYS_MOUNT_WRONGLVL;
  if (!volume || libc::strcmp(volume, VOLUME_NAME) != 0)
    return FSYS_MOUNT_NOSUCHVOL;
  if (s_vol.state == 1)
    return FSYS_MOUNT_BUSY;
  if (s_vol.state == 2)
    return FSYS_MOUNT_MOUNTED;
  QioIOQ* lock = qio_getioq();
  s_mount_ioq = qio_getioq();
  if (!lock || !s_mount_ioq)
  {
    qio_freeioq(lock);
    qio_freeioq(s_mount_ioq);
    return FSYS_MOUNT_NOIOQ;
  }
  s_vol.state = 1;
  s_vol.mount_alternates = 0;
  s_mount_timer.action.routine = MountKeepAlive;
  s_mount_timer.delta = MOUNT_KEEPALIVE;
  CabTimerStart(&s_mount_timer);
  Unmounted();
  QioIOQ* q = s_mount_ioq;
  q->timeout = RAW_OPEN_TIMEOUT;
  uint32_t status = fsys_wait(q, qio_open(q, raw, 2));
  if (!Failed(status))
  {
    s_vol.raw = q->file;
    QioStat stat;
    status = fsys_wait(q, qio_fstat(q, &stat));
    s_vol.sectors = stat.words[2];
    if (Failed(status) || !s_vol.sectors)
      status = 0x0812;
  }
  if (!Failed(status))
  {
    s_mutex_held = false;
    status = uint32_t(qio_getmutex(&s_vol.mutex, MutexHeld, lock));
    if (!status)
    {
      while (!s_mutex_held)
        CabIdle();
      status = MountSteps();
      qio_freemutex(&s_vol.mutex, lock);
    }
  }
  if (status != FSYS_MOUNT_SUCC)
  {
    if (s_vol.raw > 0 && qio_fd2file(s_vol.raw))
    {
      q->file = s_vol.raw;
      fsys_wait(q, qio_close(q));
    }
    s_vol.raw = -1;
    Unmounted();
    s_vol.state = 0;
  }
  else
  {
    s_top = ARENA_BYTES;
    s_vol.state = 2;
  }
  CabTimerCancel(&s_mount_timer);
  qio_freeioq(lock);
  qio_freeioq(q);
  s_mount_ioq = nullptr;
  return status;
}

// ---- lookups ----

namespace
{
const FsysDirNode* Find(const FsysFile& dir, const char* name, uint32_t length)
{
  if (!dir.valid || !dir.directory || !dir.buckets)
    return nullptr;
  for (const FsysDirNode* n = dir.buckets[HashOf(name, length)]; n; n = n->next)
  {
    const int c = NameCompare(n->name, n->length, name, length);
    if (c == 0)
      return n;
    if (c > 0)
      break;
  }
  return nullptr;
}

// The file a node names, when it is still that file.
const FsysFile* Named(const FsysDirNode* n)
{
  if (!n || !n->fid || n->fid >= s_vol.count)
    return nullptr;
  const FsysFile& f = s_vol.files[n->fid];
  return f.valid && f.generation == n->generation ? &f : nullptr;
}
} // namespace

uint32_t fsys_lookup(const char* path, uint32_t* fid)
{
  if (s_vol.state != 2 || !path)
    return FSYS_LOOKUP_NODIR;
  if (*path == '/')
    path++;
  const FsysFile* dir = &s_vol.files[2];
  int levels = 0;
  for (;;)
  {
    const char* slash = path;
    while (*slash && *slash != '/')
      slash++;
    const uint32_t length = uint32_t(slash - path);
    const FsysDirNode* node = length <= 256 ? Find(*dir, path, length) : nullptr;
    const FsysFile* f = Named(node);
    if (!*slash)
    {
      if (!f)
        return FSYS_LOOKUP_NOFILE;
      *fid = node->fid | uint32_t(node->generation) << 24;
      return FSYS_LOOKUP_SUCC;
    }
    if (++levels > FSYS_MAX_DEPTH)
      return FSYS_LOOKUP_TOODEEP;
    if (!f || !f->directory)
      return FSYS_LOOKUP_NODIR;
    dir = f;
    path = slash + 1;
  }
}

// ---- "d0" ----

namespace
{
int Done(QioIOQ* ioq, uint32_t status)
{
  ioq->iostatus = status;
  return int(status);
}

// Finished now, successfully: the completion runs as for a queued operation.
int Completed(QioIOQ* ioq, uint32_t status, uint32_t count)
{
  ioq->iocount = count;
  ioq->iostatus = status;
  qio_complete(ioq);
  return 0;
}

// The open descriptor's file, when the table still holds that file.
FsysFile* FileOf(const QioFile* f)
{
  if (!f || s_vol.state != 2)
    return nullptr;
  const uint32_t n = f->driver & 0xFFFFFF;
  if (n >= s_vol.count)
    return nullptr;
  FsysFile& file = s_vol.files[n];
  return file.valid && file.generation == f->driver >> 24 ? &file : nullptr;
}

uint32_t Copies(const FsysFile& f)
{
  uint32_t n = 0;
  for (const auto& s : f.sets)
    n += s.count != 0;
  return n;
}

// The table is fixed once mounted, so an open needs no queue: it is done at once, and a
// refusal frees the descriptor.
int FsysOpen(QioIOQ* ioq, const char* rest)
{
  QioFile* d = qio_fd2file(ioq->file);
  const auto* spec = reinterpret_cast<const FsysOpenSpec*>(d->spec);
  const int mode = spec ? spec->spec.mode : int(d->flags);
  if (mode & FSYS_O_CREAT)
    return Done(ioq, FSYS_CREATE_RDONLY);
  const bool by_number = spec && spec->fid;
  if (!by_number && (!rest || !*rest))
    return Done(ioq, FSYS_OPEN_INVARG);
  if (s_vol.state != 2)
    return Done(ioq, FSYS_OPEN_NOTMNT);
  uint32_t word = 0;
  if (by_number)
  {
    word = spec->fid;
    const uint32_t n = word & 0xFFFFFF;
    if (n >= s_vol.count || !s_vol.files[n].valid)
      return Done(ioq, FSYS_OPEN_NOFID);
    if (s_vol.files[n].generation != word >> 24)
      return Done(ioq, FSYS_OPEN_NOGEN);
  }
  else if (const uint32_t r = fsys_lookup(rest, &word); r != FSYS_LOOKUP_SUCC)
    return Done(ioq, r);
  FsysFile& f = s_vol.files[word & 0xFFFFFF];
  uint32_t forced = 0;
  if (mode & FSYS_O_COPY)
  {
    if (spec->copy >= Copies(f) || !f.sets[spec->copy].count)
      return Done(ioq, FSYS_LOOKUP_NOFILE);
    forced = spec->copy + 1;
  }
  // A write-only open writes the file afresh; with append it goes on from the end instead.
  if ((mode & 3) == 1 && !(mode & FSYS_O_APPEND))
    f.size = 0;
  d->driver = word;
  d->size = f.size;
  d->pos = (mode & FSYS_O_APPEND) ? f.size : 0;
  d->flags = uint32_t(mode & 3) | uint32_t(mode & FSYS_O_APPEND) | forced << 30;
  if (spec)
  {
    auto* out = const_cast<FsysOpenSpec*>(spec);
    out->fid = word;
    out->allocated = f.allocated * FSYS_SECTOR;
    out->size = f.size;
    out->zero = 0;
    out->copies = Copies(f);
    out->directory = f.directory;
    out->mtime = f.time;
    out->ctime = f.time2;
  }
  return Completed(ioq, FSYS_IO_SUCC, 0);
}

// A transfer: the caller's request, where it stands in which copy, and the raw request that
// moves its sectors.
struct FsysQio
{
  QioIOQ* caller;
  FsysFile* file;
  bool in_use, write, positional;
  uint8_t forced; // 1-3, or 0
  int set;
  uint32_t start, total; // byte position and count asked
  uint8_t* start_buffer;
  uint32_t pos, left;
  uint8_t* buffer;
  uint32_t moved;  // by the copy being worked on
  uint32_t result; // bytes reported: the first copy's
  uint32_t error;  // the first failure of a write
  uint32_t copies_done;
  uint8_t phase;
  uint32_t piece, lba;
  QioIOQ raw;
  alignas(4) uint8_t sector[FSYS_SECTOR];
};
enum : uint8_t
{
  DIRECT,
  PART_READ,
  MERGE_READ,
  MERGE_WRITE,
};
FsysQio s_fsq[FSQ_POOL];

void Step(FsysQio& q);

void Finish(FsysQio& q, uint32_t status)
{
  QioIOQ* ioq = q.caller;
  QioFile* d = qio_fd2file(ioq->file);
  const uint32_t end = q.start + q.result;
  if (q.write && end > q.file->size)
    q.file->size = end;
  if (d)
  {
    if (!q.positional)
      d->pos = end;
    d->size = q.file->size;
  }
  FsysFile* file = q.file;
  q.in_use = false;
  qio_freemutex(&file->mutex, ioq);
  Completed(ioq, status, q.result);
}

// The next copy of a write, or the end of it; the first failure is the result, and the
// bytes reported are the first copy's.
void CopyDone(FsysQio& q, uint32_t status)
{
  if (q.copies_done++ == 0)
    q.result = q.moved;
  if (Failed(status) && !q.error)
    q.error = status;
  if (q.write && !q.forced)
    for (int s = q.set + 1; s < FSYS_COPIES; s++)
      if (q.file->sets[s].count)
      {
        q.set = s;
        q.pos = q.start;
        q.left = q.total;
        q.buffer = q.start_buffer;
        q.moved = 0;
        Step(q);
        return;
      }
  Finish(q, q.error ? q.error : status);
}

// A read's failure moves to the next copy that has extents, from where it failed.
void ReadFailed(FsysQio& q, uint32_t status)
{
  if (!q.forced)
    for (int s = q.set + 1; s < FSYS_COPIES; s++)
      if (q.file->sets[s].count)
      {
        fsys_stat_alt();
        q.set = s;
        q.file->good_copy = uint8_t(s);
        Step(q);
        return;
      }
  CopyDone(q, status);
}

void Advance(FsysQio& q, uint32_t n)
{
  q.pos += n;
  q.buffer += n;
  q.left -= n;
  q.moved += n;
}

void RawDone(QioIOQ* raw)
{
  FsysQio& q = s_fsq[raw->user[0]];
  const uint32_t status = raw->iostatus;
  if (q.phase == DIRECT)
    Advance(q, raw->iocount < q.piece ? raw->iocount : q.piece);
  if (Failed(status))
  {
    if (q.write)
      CopyDone(q, status);
    else
      ReadFailed(q, status);
    return;
  }
  const uint32_t off = q.pos % FSYS_SECTOR;
  switch (q.phase)
  {
  case PART_READ:
    libc::memcpy(q.buffer, q.sector + off, q.piece);
    Advance(q, q.piece);
    break;
  case MERGE_READ:
  {
    libc::memcpy(q.sector + off, q.buffer, q.piece);
    q.phase = MERGE_WRITE;
    const int r = qio_writewpos(&q.raw, q.lba, q.sector, int32_t(FSYS_SECTOR));
    if (r && (r & 0xFF))
      CopyDone(q, uint32_t(r));
    return;
  }
  case MERGE_WRITE:
    Advance(q, q.piece);
    break;
  default:
    break;
  }
  Step(q);
}

// The extent holding `sector` of set `set`: its LBA and the sectors left in it.
bool Locate(const FsysFile& f, int set, uint32_t sector, uint32_t* lba, uint32_t* left)
{
  uint32_t base = 0;
  for (uint32_t i = 0; i < f.sets[set].count; i++)
  {
    const FsysExtent& e = f.sets[set].list[i];
    if (sector - base < e.count)
    {
      *lba = e.lba + (sector - base);
      *left = e.count - (sector - base);
      return true;
    }
    base += e.count;
  }
  return false;
}

void Step(FsysQio& q)
{
  if (!q.left)
  {
    CopyDone(q, FSYS_IO_SUCC);
    return;
  }
  uint32_t lba = 0, sectors = 0;
  if (!Locate(*q.file, q.set, q.pos / FSYS_SECTOR, &lba, &sectors))
  {
    // Past the extents: the end of the file when nothing moved, else what did.
    CopyDone(q, q.moved ? uint32_t(FSYS_IO_SUCC) : uint32_t(QIO_EOF));
    return;
  }
  const uint32_t off = q.pos % FSYS_SECTOR;
  q.lba = lba;
  int r;
  if (off || q.left < FSYS_SECTOR)
  {
    // Part of a sector: a write keeps the rest of it.
    q.piece = FSYS_SECTOR - off < q.left ? FSYS_SECTOR - off : q.left;
    q.phase = q.write ? MERGE_READ : PART_READ;
    r = qio_readwpos(&q.raw, lba, q.sector, int32_t(FSYS_SECTOR));
  }
  else
  {
    const uint64_t room = uint64_t(sectors) * FSYS_SECTOR;
    q.piece = uint32_t(q.left < room ? q.left : room) / FSYS_SECTOR * FSYS_SECTOR;
    q.phase = DIRECT;
    r = q.write ? qio_writewpos(&q.raw, lba, q.buffer, int32_t(q.piece))
                : qio_readwpos(&q.raw, lba, q.buffer, int32_t(q.piece));
  }
  if (r && (r & 0xFF))
  {
    // Refused before it started: no completion will come.
    q.raw.iostatus = uint32_t(r);
    q.raw.iocount = 0;
    RawDone(&q.raw);
  }
}

// The file's mutex is this request's: start in the copy it reads from.
void XferOwner(uint32_t param)
{
  QioIOQ* ioq = CabAt<QioIOQ>(param);
  uint32_t index;
  libc::memcpy(&index, ioq->driver, sizeof index);
  FsysQio& q = s_fsq[index];
  const QioFile* d = qio_fd2file(ioq->file);
  if (!q.positional)
    q.start = d ? d->pos : 0;
  if (!q.write)
  {
    if (q.start >= q.file->size)
    {
      Finish(q, QIO_EOF);
      return;
    }
    if (q.total > q.file->size - q.start)
      q.total = q.file->size - q.start;
  }
  q.forced = uint8_t(d ? d->flags >> 30 : 0);
  q.set = q.forced ? q.forced - 1 : q.write ? 0 : q.file->good_copy;
  if (!q.forced)
    while (q.set < FSYS_COPIES - 1 && !q.file->sets[q.set].count)
      q.set++;
  q.pos = q.start;
  q.left = q.total;
  q.buffer = q.start_buffer;
  q.raw.file = s_vol.raw;
  q.raw.timeout = RAW_TIMEOUT;
  Step(q);
}

int Transfer(QioIOQ* ioq, bool write, bool positional, uint32_t pos, const void* buffer,
             int32_t count)
{
  FsysFile* file = FileOf(qio_fd2file(ioq->file));
  if (!file)
    return Done(ioq, FSYS_IO_NOTOPEN);
  if (count < 0 || (count && !buffer))
    return Done(ioq, QIO_INVARG);
  const uint32_t level = CabIntLevelSet(CAB_LEVEL_OFF);
  int index = -1;
  for (int i = 0; i < FSQ_POOL && index < 0; i++)
    if (!s_fsq[i].in_use)
      index = i;
  if (index >= 0)
    s_fsq[index].in_use = true;
  CabIntLevelSet(level);
  if (index < 0)
    return Done(ioq, FSYS_IO_NOFSQ);
  FsysQio& q = s_fsq[index];
  q.caller = ioq;
  q.file = file;
  q.write = write;
  q.positional = positional;
  q.start = pos;
  q.total = uint32_t(count);
  q.start_buffer = static_cast<uint8_t*>(const_cast<void*>(buffer));
  q.moved = q.result = q.error = q.copies_done = 0;
  q.raw = {};
  q.raw.file = -1;
  q.raw.complete = RawDone;
  q.raw.user[0] = uint32_t(index);
  const uint32_t id = uint32_t(index);
  libc::memcpy(ioq->driver, &id, sizeof id);
  if (const int m = qio_getmutex(&file->mutex, XferOwner, ioq))
  {
    q.in_use = false;
    return Done(ioq, uint32_t(m));
  }
  return 0;
}

int FsysRead(QioIOQ* ioq, void* buffer, int32_t count)
{
  return Transfer(ioq, false, false, 0, buffer, count);
}
int FsysWrite(QioIOQ* ioq, const void* buffer, int32_t count)
{
  return Transfer(ioq, true, false, 0, buffer, count);
}
int FsysReadPos(QioIOQ* ioq, uint32_t pos, void* buffer, int32_t count)
{
  return Transfer(ioq, false, true, pos, buffer, count);
}
int FsysWritePos(QioIOQ* ioq, uint32_t pos, const void* buffer, int32_t count)
{
  return Transfer(ioq, true, true, pos, buffer, count);
}

int FsysLseek(QioIOQ* ioq, int32_t offset, int whence)
{
  QioFile* d = qio_fd2file(ioq->file);
  const FsysFile* f = FileOf(d);
  if (!f)
    return Done(ioq, FSYS_IO_NOTOPEN);
  int64_t base = whence == 0 ? 0 : whence == 1 ? d->pos : f->size;
  if (whence < 0 || whence > 2)
    return Done(ioq, QIO_INVARG);
  int64_t to = base + offset;
  to = to < 0 ? 0 : to > f->size ? f->size : to;
  d->pos = uint32_t(to);
  return Completed(ioq, FSYS_IO_SUCC, d->pos);
}

int FsysFstat(QioIOQ* ioq, QioStat* stat)
{
  const FsysFile* f = FileOf(qio_fd2file(ioq->file));
  if (!f)
    return Done(ioq, FSYS_IO_NOTOPEN);
  stat->words[FSYS_STAT_MODE] = f->directory ? 0x4000 : 0x8000;
  stat->words[FSYS_STAT_SIZE] = f->size;
  stat->words[FSYS_STAT_BLKSIZE] = FSYS_SECTOR;
  stat->words[FSYS_STAT_BLOCKS] = uint32_t((uint64_t(f->size) + 511) / 512);
  stat->words[FSYS_STAT_MTIME] = f->time;
  stat->words[FSYS_STAT_CTIME] = f->time2;
  return Completed(ioq, FSYS_IO_SUCC, 0);
}

int FsysIoctl(QioIOQ* ioq, uint32_t command, void* argument)
{
  const QioFile* d = qio_fd2file(ioq->file);
  const FsysFile* f = FileOf(d);
  if (!f)
    return Done(ioq, FSYS_IO_NOTOPEN);
  if (command != FSYS_IOCTL_INFO)
    return Done(ioq, FSYS_IO_NOTSUPP);
  if (!argument)
    return Done(ioq, QIO_INVARG);
  const uint32_t info[12] = {0xF3,       f->time2,  f->time,
                             0,          0,         f->allocated * FSYS_SECTOR,
                             f->size,    d->pos,    uint32_t(f->step) * FSYS_SECTOR,
                             Copies(*f), d->driver, f->directory ? 1u : 0u};
  libc::memcpy(argument, info, sizeof info);
  return Completed(ioq, FSYS_IO_SUCC, 0);
}

int FsysClose(QioIOQ* ioq)
{
  return Completed(ioq, FSYS_IO_SUCC, 0);
}

const QioDevOps FSYS_OPS = {.lseek = FsysLseek,
                            .read = FsysRead,
                            .write = FsysWrite,
                            .ioctl = FsysIoctl,
                            .open = FsysOpen,
                            .close = FsysClose,
                            .remove = nullptr,
                            .driver7 = {},
                            .rename = nullptr,
                            .driver11 = {},
                            .fstat = FsysFstat,
                            .driver14 = nullptr,
                            .query = nullptr,
                            .readwpos = FsysReadPos,
                            .writewpos = FsysWritePos};
uint32_t s_volume_tag = VOLUME_TAG;
const QioDevice FSYS_DEVICE = {"d0", 2, &FSYS_OPS, &s_volume_tag};
} // namespace

void fsys_install()
{
  // Once for each start of queued I/O.
  if (qio_install_device(&FSYS_DEVICE) != 0)
    return;
  s_vol = {};
  s_vol.raw = -1;
  for (FsysQio& q : s_fsq)
    q.in_use = false;
  Unmounted();
}
