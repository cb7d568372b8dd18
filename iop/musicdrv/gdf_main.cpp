// gdf_main.cpp -- raw disc files with their sector cache, and packed archives.
#include "iop/musicdrv/gdf_main.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "console/iop/cdvdman.h"
#include "console/iop/ram.h"
#include "console/iop/stdio.h"
#include "console/iop/sysmem.h"
#include "console/iop/thsemap.h"
#include "iop/musicdrv/gdf_local.h"

namespace musicdrv
{
namespace iop = console::iop;

namespace
{
constexpr uint32_t SECTOR = iop::CD_SECTOR_SIZE;
constexpr uint32_t CACHE_SECTORS = 16; // a whole archive block: one disc command per block
constexpr uint32_t CACHE_BYTES = CACHE_SECTORS * SECTOR;
constexpr uint32_t RAW_PIECE = 65536;
constexpr int OPEN_TRIES = 3;
constexpr int READ_TRIES = 16;

struct CacheEntry
{
  uint32_t first;
  uint32_t last; // first + sectors - 1
  uint32_t hits;
  bool valid;
  uint8_t* data; // CACHE_BYTES of I/O-processor RAM
};

// One mounted archive. The directory and tables live in host memory: no word of the system
// refers to them, and a large archive's directory would not fit the I/O processor's RAM.
struct Archive
{
  std::string prefix;
  std::string path;
  int32_t lastBlock = -1;
  int32_t bufferBlock[2] = {-1, -1};
  uint8_t* buffer[2] = {nullptr, nullptr};
  uint16_t hits[2] = {0, 0};
  bool bufferValid[2] = {false, false};
  int sema = 0;
  GdfTrailer trailer{};
  std::vector<GdfDirEntry> dir;
  std::vector<GdfBlockRecord> table; // block count + 1 records, the last one the end
  std::vector<uint64_t> index;       // hash << 32 | entry, sorted: the lookup
  CdfFile* raw = nullptr;
  const uint8_t* memory = nullptr; // an archive held in host memory instead of a disc file
  uint32_t memorySize = 0;
};

struct State
{
  CacheEntry cache[2]{};
  int cacheSema = 0;
  std::vector<Archive> archives;
  bool mounted = false;
  GdfHandle* handles = nullptr; // GDF_MAX_HANDLES records in I/O-processor RAM
  bool handleUsed[GDF_MAX_HANDLES]{};
};

State& S()
{
  static State& s = *new State;
  return s;
}

template <typename T> T* IopAlloc(uint32_t bytes)
{
  return static_cast<T*>(iop::AllocSysMemory(iop::ALLOC_FIRST, bytes, nullptr));
}

int NewLock()
{
  iop::SemaParam p;
  p.initial = 1;
  p.max = 1;
  return iop::CreateSema(p);
}

// ---- Sector cache ----

// Reads sectors [lsn, lsn + count) into entry e, retrying failed reads a bounded number of
// times so a damaged disc ends the read instead of hanging the driver.
bool FillEntry(CacheEntry& e, uint32_t lsn, uint32_t count)
{
  iop::sceCdRMode mode;
  mode.trycount = 255;
  mode.spindlctrl = 0;
  mode.datapattern = 0;
  for (int attempt = 0; attempt < READ_TRIES; ++attempt)
  {
    while (!iop::sceCdRead(lsn, count, e.data, &mode))
      iop::sceCdDiskReady(0);
    iop::sceCdSync(0);
    if (iop::sceCdGetError() == iop::SCECdErNO)
    {
      e = {lsn, lsn + count - 1, 0, true, e.data};
      return true;
    }
    iop::sceCdDiskReady(0);
  }
  e.valid = false;
  return false;
}

// Copies length bytes of file sectors from sector `lsn`, byte `offset` on, to dst; `end` is one
// past the file's last sector. Returns the bytes copied.
uint32_t cdfReadSectors(uint32_t lsn, uint32_t offset, uint32_t length, uint8_t* dst, uint32_t end)
{
  State& s = S();
  uint32_t done = 0;
  while (done < length && lsn < end)
  {
    CacheEntry* hit = nullptr;
    for (CacheEntry& e : s.cache)
      if (e.valid && lsn >= e.first && lsn <= e.last)
        hit = &e;
    if (hit)
      ++hit->hits;
    else
    {
      hit = s.cache[1].hits < s.cache[0].hits ? &s.cache[1] : &s.cache[0];
      if (!FillEntry(*hit, lsn, std::min(CACHE_SECTORS, end - lsn)))
        return done;
    }
    const uint32_t from = (lsn - hit->first) * SECTOR + offset;
    const uint32_t avail = (hit->last + 1 - hit->first) * SECTOR - from;
    const uint32_t n = std::min(avail, length - done);
    std::memcpy(dst + done, hit->data + from, n);
    done += n;
    lsn = hit->last + 1;
    offset = 0;
  }
  return done;
}

// ---- Archives ----

uint32_t RawReadAt(Archive& a, uint32_t offset, void* dst, uint32_t length)
{
  if (length == 0) // an empty directory has no storage to copy into
    return 0;
  if (!a.raw)
  {
    if (offset >= a.memorySize)
      return 0;
    const uint32_t n = std::min(length, a.memorySize - offset);
    std::memcpy(dst, a.memory + offset, n);
    return n;
  }
  if (!VxPs2CdfSeek(a.raw, static_cast<int32_t>(offset), GDF_SEEK_SET))
    return 0;
  return cdfRead(dst, length, a.raw);
}

uint32_t ArchiveSize(const Archive& a)
{
  return a.raw ? a.raw->size : a.memorySize;
}

// Checks the parts read at mount against each other: every block inside the block data and at
// most a block long, every entry's name terminated and its bytes inside its blocks.
bool Validate(Archive& a)
{
  const GdfTrailer& t = a.trailer;
  const uint64_t size = ArchiveSize(a);
  if (t.blockSize != GDF_BLOCK_SIZE || t.tableSize % sizeof(GdfBlockRecord) || t.tableSize == 0 ||
      static_cast<uint64_t>(t.entryCount) * sizeof(GdfDirEntry) != t.dirSize ||
      48ull + t.dirSize + t.tableSize > size)
    return false;
  const uint64_t dataEnd = size - 48 - t.dirSize - t.tableSize;
  for (size_t k = 0; k + 1 < a.table.size(); ++k)
    if (a.table[k + 1].offset < a.table[k].offset ||
        a.table[k + 1].offset - a.table[k].offset > t.blockSize)
      return false;
  if (a.table.back().offset > dataEnd)
    return false;
  const uint64_t blocks = a.table.size() - 1;
  for (const GdfDirEntry& e : a.dir)
  {
    if (!std::memchr(e.name, 0, sizeof(e.name)) || e.blockOffset >= t.blockSize)
      return false;
    if (e.size == 0)
    {
      if (e.firstBlock > blocks)
        return false;
      continue;
    }
    const uint64_t endByte = static_cast<uint64_t>(e.blockOffset) + e.size - 1;
    if (e.lastBlock >= blocks || e.firstBlock > e.lastBlock ||
        e.lastBlock - e.firstBlock != endByte / t.blockSize)
      return false;
    for (uint32_t k = e.firstBlock; k < e.lastBlock; ++k)
      if (a.table[k + 1].offset - a.table[k].offset != t.blockSize)
        return false;
    if (a.table[e.lastBlock + 1].offset - a.table[e.lastBlock].offset <= endByte % t.blockSize)
      return false;
  }
  return true;
}

bool MountOne(Archive& a)
{
  const uint32_t size = ArchiveSize(a);
  if (size < sizeof(GdfTrailer) ||
      RawReadAt(a, size - 48, &a.trailer, sizeof(a.trailer)) != sizeof(a.trailer))
    return false;
  const GdfTrailer& t = a.trailer;
  const uint64_t tail = 48ull + t.dirSize + t.tableSize;
  if (tail > size || t.tableSize % 8 || t.tableSize == 0 || t.dirSize % sizeof(GdfDirEntry))
    return false;
  const uint32_t tableAt = static_cast<uint32_t>(size - tail);
  a.table.resize(t.tableSize / sizeof(GdfBlockRecord));
  a.dir.resize(t.dirSize / sizeof(GdfDirEntry));
  if (RawReadAt(a, tableAt, a.table.data(), t.tableSize) != t.tableSize ||
      RawReadAt(a, tableAt + t.tableSize, a.dir.data(), t.dirSize) != t.dirSize || !Validate(a))
    return false;
  a.index.resize(a.dir.size());
  for (size_t i = 0; i < a.dir.size(); ++i)
    a.index[i] = static_cast<uint64_t>(a.dir[i].hash) << 32 | i;
  std::sort(a.index.begin(), a.index.end());
  for (int b = 0; b < 2; ++b)
  {
    if (!a.buffer[b] && !(a.buffer[b] = IopAlloc<uint8_t>(GDF_BLOCK_SIZE)))
      return false;
    a.bufferValid[b] = false;
    a.bufferBlock[b] = -1;
    a.hits[b] = 0;
  }
  if (!a.sema)
    a.sema = NewLock();
  return a.sema > 0;
}

// The first directory entry (in directory order) with this hash and name, or -1.
int32_t Lookup(const Archive& a, const char* name)
{
  const uint32_t hash = gdfHashName(name);
  auto it = std::lower_bound(a.index.begin(), a.index.end(), static_cast<uint64_t>(hash) << 32);
  for (; it != a.index.end() && (*it >> 32) == hash; ++it)
  {
    const GdfDirEntry& e = a.dir[static_cast<uint32_t>(*it)];
    if (std::strncmp(e.name, name, sizeof(e.name)) == 0)
      return static_cast<int32_t>(static_cast<uint32_t>(*it));
  }
  return -1;
}

// Makes one of the two block buffers hold block `block`; its index, or -1 on a failed read.
int LoadBlock(Archive& a, uint32_t block)
{
  for (int b = 0; b < 2; ++b)
    if (a.bufferValid[b] && a.bufferBlock[b] == static_cast<int32_t>(block))
    {
      if (a.hits[b] < 0xFFFF)
        ++a.hits[b];
      return b;
    }
  int b = a.hits[0] == 0 ? 0 : a.hits[1] == 0 ? 1 : (a.hits[1] < a.hits[0] ? 1 : 0);
  const uint32_t from = a.table[block].offset;
  const uint32_t length = a.table[block + 1].offset - from;
  a.bufferValid[b] = false;
  if (RawReadAt(a, from, a.buffer[b], length) != length)
    return -1;
  a.bufferValid[b] = true;
  a.bufferBlock[b] = static_cast<int32_t>(block);
  a.hits[b] = 0;
  a.lastBlock = static_cast<int32_t>(block);
  return b;
}
} // namespace

// ---- Raw disc files ----

CdfFile* VxPs2CdfOpen(const char* path, int mode)
{
  if (mode != 1)
    iop::Printf("**WARNNING** : the arg 'mode' is wrong when calling the VxPs2CdfOpen()!\n");
  iop::sceCdlFILE found;
  for (int attempt = 0;; ++attempt)
  {
    iop::sceCdDiskReady(0);
    if (iop::sceCdSearchFile(&found, path))
      break;
    iop::Printf("the file '%s' is not exsit! ErrorCode: %d\n", path, iop::sceCdGetError());
    if (attempt + 1 == OPEN_TRIES)
      return nullptr;
  }
  auto* file = new CdfFile{0, 0, found.lsn, found.size};
  return file;
}

void VxPs2CdfClose(CdfFile* file)
{
  delete file;
}

int VxPs2CdfSeek(CdfFile* file, int32_t offset, int whence)
{
  const int64_t size = file->size;
  switch (whence)
  {
  case GDF_SEEK_SET:
    if (offset < 0 || offset > size)
    {
      iop::Printf("Error : offset is < 0 when seeking in mode SEEK_SET!\n");
      return 0;
    }
    file->position = offset;
    return 1;
  case GDF_SEEK_CUR:
  {
    const int64_t to = static_cast<int64_t>(file->position) + offset;
    if (to < 0 || to > size)
    {
      iop::Printf("Error : offset is wrong when seeking in mode SEEK_CUR!\n");
      return 0;
    }
    file->position = static_cast<int32_t>(to);
    return 1;
  }
  case GDF_SEEK_END:
    if (offset > 0 || -static_cast<int64_t>(offset) > size)
    {
      iop::Printf("Error : offset is > 0 when seeking in mode SEEK_END!\n");
      return 0;
    }
    file->position = static_cast<int32_t>(size + offset);
    return 1;
  default:
    iop::Printf("Error arg 'opp_mode'(%d) when calling VxPs2CdfSeek().\n", whence);
    return 0;
  }
}

uint32_t cdfRead(void* dst, uint32_t length, CdfFile* file)
{
  State& s = S();
  const uint32_t pos = static_cast<uint32_t>(file->position);
  if (pos >= file->size)
    return 0;
  length = std::min(length, file->size - pos);
  const uint32_t end = file->firstSector + (file->size + SECTOR - 1) / SECTOR;
  iop::WaitSema(s.cacheSema);
  uint32_t done = 0;
  while (done < length)
  {
    const uint32_t at = pos + done;
    const uint32_t piece = std::min(RAW_PIECE, length - done);
    const uint32_t n = cdfReadSectors(file->firstSector + at / SECTOR, at % SECTOR, piece,
                                      static_cast<uint8_t*>(dst) + done, end);
    done += n;
    if (n < piece)
      break;
  }
  iop::SignalSema(s.cacheSema);
  file->position = static_cast<int32_t>(pos + done);
  return done;
}

// ---- Archives ----

void gdfReset()
{
  State& s = S();
  for (Archive& a : s.archives)
    if (a.raw)
      VxPs2CdfClose(a.raw);
  s.archives.clear();
  s.mounted = false;
  for (CacheEntry& e : s.cache)
    e = {0, 0, 0, false, IopAlloc<uint8_t>(CACHE_BYTES)};
  s.cacheSema = NewLock();
  s.handles = IopAlloc<GdfHandle>(sizeof(GdfHandle) * GDF_MAX_HANDLES);
  std::fill(std::begin(s.handleUsed), std::end(s.handleUsed), false);
  QueueReset();
}

void gdfRegister(const char* prefix, const char* archivePath)
{
  Archive a;
  a.prefix = prefix;
  a.path = archivePath;
  S().archives.push_back(std::move(a));
}

int gdfMountAll()
{
  State& s = S();
  if (s.mounted || s.archives.empty())
    return s.mounted ? 1 : 0;
  for (Archive& a : s.archives)
  {
    if (a.memory || a.raw)
      continue;
    a.raw = VxPs2CdfOpen((a.path + ";1").c_str(), 1);
    if (!a.raw || !MountOne(a))
      return 0;
  }
  s.mounted = true;
  return 1;
}

int gdfMountMemory(const char* prefix, const uint8_t* bytes, uint32_t size)
{
  Archive a;
  a.prefix = prefix;
  a.memory = bytes;
  a.memorySize = size;
  if (!S().cacheSema || !MountOne(a))
  {
    for (uint8_t* b : a.buffer)
      if (b)
        iop::FreeSysMemory(b);
    if (a.sema > 0)
      iop::DeleteSema(a.sema);
    return 0;
  }
  S().archives.push_back(std::move(a));
  S().mounted = true;
  return 1;
}

int32_t gdfOpen(const char* path, const char* /*mode*/)
{
  State& s = S();
  if (!s.handles)
    return -1;
  char normal[GDF_NAME_SIZE + 64];
  const size_t length = strnlen(path, sizeof(normal) - 1);
  std::memcpy(normal, path, length);
  normal[length] = 0;
  cdfNormalizePath(normal);
  const Archive* archive = nullptr;
  const char* name = normal;
  // With one archive the device prefix is cut at its own ':', whatever its length, so
  // "host0:" paths keep their first character.
  if (s.archives.size() == 1)
  {
    archive = &s.archives[0];
    const char* colon = std::strchr(normal, ':');
    if (colon)
      name = colon + 1;
  }
  else
    for (const Archive& a : s.archives)
    {
      std::string prefix = a.prefix;
      cdfNormalizePath(prefix.data());
      if (std::strncmp(normal, prefix.c_str(), prefix.size()) == 0)
      {
        archive = &a;
        name = normal + prefix.size();
        break;
      }
    }
  if (!archive || archive->index.empty())
    return -1;
  const int32_t entry = Lookup(*archive, name);
  if (entry < 0)
    return -1;
  for (int i = 0; i < GDF_MAX_HANDLES; ++i)
    if (!s.handleUsed[i])
    {
      const GdfDirEntry& e = archive->dir[static_cast<uint32_t>(entry)];
      s.handleUsed[i] = true;
      s.handles[i] = {static_cast<uint32_t>(archive - s.archives.data()),
                      e.firstBlock,
                      e.size ? e.lastBlock : e.firstBlock,
                      e.firstBlock,
                      0,
                      static_cast<int32_t>(std::min<uint32_t>(e.size, INT32_MAX)),
                      e.blockOffset};
      return static_cast<int32_t>(iop::AddrOf(&s.handles[i]));
    }
  iop::Printf("***Error*** : no free file handle for '%s'\n", path);
  return -1;
}

GdfHandle* gdfHandle(uint32_t word)
{
  State& s = S();
  if (!s.handles)
    return nullptr;
  const uint32_t base = iop::AddrOf(s.handles);
  if (word < base || (word - base) % sizeof(GdfHandle) ||
      (word - base) / sizeof(GdfHandle) >= GDF_MAX_HANDLES)
    return nullptr;
  const uint32_t i = (word - base) / sizeof(GdfHandle);
  return s.handleUsed[i] ? &s.handles[i] : nullptr;
}

uint32_t gdfRead(void* dst, uint32_t size, uint32_t count, GdfHandle* h)
{
  if (!h)
    return 0;
  State& s = S();
  Archive& a = s.archives[h->archive];
  const uint64_t asked = static_cast<uint64_t>(size) * count;
  const uint64_t left = h->position < h->size ? static_cast<uint64_t>(h->size - h->position) : 0;
  const uint32_t total = static_cast<uint32_t>(std::min(asked, left));
  auto* out = static_cast<uint8_t*>(dst);
  iop::WaitSema(a.sema);
  uint32_t done = 0;
  while (done < total)
  {
    const uint64_t at = static_cast<uint64_t>(h->position) + h->firstOffset;
    const uint32_t block = h->firstBlock + static_cast<uint32_t>(at / a.trailer.blockSize);
    const uint32_t in = static_cast<uint32_t>(at % a.trailer.blockSize);
    const int b = LoadBlock(a, block);
    if (b < 0)
      break;
    const uint32_t n = std::min(total - done, a.trailer.blockSize - in);
    std::memcpy(out + done, a.buffer[b] + in, n);
    done += n;
    h->position += static_cast<int32_t>(n);
    h->curBlock = std::min(h->lastBlock,
                           h->firstBlock + static_cast<uint32_t>((h->position + h->firstOffset) /
                                                                 a.trailer.blockSize));
  }
  iop::SignalSema(a.sema);
  return done;
}

int32_t gdfSeek(GdfHandle* h, int32_t offset, int whence)
{
  if (!h)
    return -1;
  const int32_t before = h->position;
  int64_t to;
  switch (whence)
  {
  case GDF_SEEK_SET:
    if (offset < 0)
      return -1;
    to = offset;
    break;
  case GDF_SEEK_CUR:
    to = static_cast<int64_t>(before) + offset;
    break;
  case GDF_SEEK_END:
    if (offset > 0)
      return -1;
    to = static_cast<int64_t>(h->size) + offset;
    break;
  default:
    return -1;
  }
  // Positions stay inside the file, so the current block is always one of the file's.
  h->position = static_cast<int32_t>(std::clamp<int64_t>(to, 0, h->size));
  h->curBlock =
      std::min(h->lastBlock, h->firstBlock + (static_cast<uint32_t>(h->position) + h->firstOffset) /
                                                 GDF_BLOCK_SIZE);
  if (whence == GDF_SEEK_END)
    return h->size - before;
  return offset;
}

int32_t gdfTell(GdfHandle* h)
{
  return h ? h->position : 0;
}

void gdfClose(GdfHandle* h)
{
  State& s = S();
  if (h)
    s.handleUsed[h - s.handles] = false;
}

void gdfDropArchives()
{
  State& s = S();
  for (Archive& a : s.archives)
  {
    for (uint8_t* b : a.buffer)
      if (b)
        iop::FreeSysMemory(b);
    if (a.sema > 0)
      iop::DeleteSema(a.sema);
    if (a.raw)
      VxPs2CdfClose(a.raw);
  }
  s.archives.clear();
  s.mounted = false;
  std::fill(std::begin(s.handleUsed), std::end(s.handleUsed), false);
}

uint32_t gdfArchiveEntries()
{
  return S().archives.empty() ? 0 : static_cast<uint32_t>(S().archives[0].dir.size());
}
} // namespace musicdrv
