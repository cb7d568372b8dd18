// r2.cpp -- the world data file reader.
#include "boat/engine/r2.h"

#include <cstdio>
#include <cstring>

#include "boat/engine/file.h"
#include "boat/engine/flow.h"
#include "boat/engine/mem.h"
#include "boat/engine/util.h"
#include "console/ee/heap.h"

namespace
{
struct R2State
{
  FileRecord* file;
  R2IndexRecord* index;
  uint32_t used;
  uint32_t entryCount;
  uint32_t headerWord;
  uint32_t check;
};
R2State s_r2;
// Bumped whenever the current index changes, so that the look-up table follows it.
uint32_t s_generation = 1;

// Directories kept under their file's name, in system-heap blocks of their own: level memory is
// released to marks taken before a file was (re)opened, so an index kept there would be lost to
// the next load. A file opened again while still open takes its kept index back.
struct KeptIndex
{
  char name[FILE_NAME_MAX + 1];
  uint32_t fileSize;
  uint32_t entryCount;
  uint32_t headerWord;
  uint32_t check;
  uint32_t used;
  R2IndexRecord* index; // null when the slot is free
  uint32_t opened;      // the open count at its last use
};
KeptIndex s_kept[R2_KEPT_INDICES];
uint32_t s_opens;

// Name look-up table over the current index: open addressing on the packed 6-bit name codes,
// each name holding the index of its first entry. Rebuilt when the index changes; a hit is
// checked against the index itself.
struct Lookup
{
  uint32_t generation;
  uint32_t* slots;
  uint32_t capacity;
};
Lookup s_lookup;
constexpr uint32_t EMPTY_SLOT = 0xFFFFFFFF;

void FreeKept(KeptIndex& k)
{
  if (k.index)
    console::ee::HeapFree(k.index);
  k = KeptIndex{};
}

KeptIndex* FindKept(const char* name)
{
  for (KeptIndex& k : s_kept)
    if (k.index && util_StrCmp(k.name, name) == 0)
      return &k;
  return nullptr;
}

// The slot for a directory about to be read: the name's own, else a free one, else the least
// recently used (its index is not the current one: the current file is the one being read).
KeptIndex& SlotFor(const char* name)
{
  if (KeptIndex* k = FindKept(name))
  {
    FreeKept(*k);
    return *k;
  }
  KeptIndex* oldest = &s_kept[0];
  for (KeptIndex& k : s_kept)
  {
    if (!k.index)
      return k;
    if (k.opened < oldest->opened)
      oldest = &k;
  }
  FreeKept(*oldest);
  return *oldest;
}

void MakeCurrent(FileRecord* file, const KeptIndex& k)
{
  s_r2.file = file;
  s_r2.index = k.index;
  s_r2.used = k.used;
  s_r2.entryCount = k.entryCount;
  s_r2.headerWord = k.headerWord;
  s_r2.check = k.check;
  ++s_generation;
  file_SetPreload(k.used, k.index);
}

void Clear()
{
  s_r2 = R2State{};
  ++s_generation;
}

void BuildLookup()
{
  if (s_lookup.generation == s_generation && s_lookup.slots)
    return;
  uint32_t capacity = 16;
  while (capacity < 2 * s_r2.used)
    capacity *= 2;
  if (capacity > s_lookup.capacity)
  {
    if (s_lookup.slots)
      mem_Free(s_lookup.slots);
    s_lookup.slots = static_cast<uint32_t*>(mem_Alloc(4 * capacity));
    s_lookup.capacity = capacity;
  }
  std::memset(s_lookup.slots, 0xFF, 4 * static_cast<size_t>(s_lookup.capacity));
  const uint32_t mask = s_lookup.capacity - 1;
  for (uint32_t i = 0; i < s_r2.used; ++i)
  {
    const uint8_t* codes = s_r2.index[i].bytes;
    for (uint32_t at = r2_HashNameCodes(codes) & mask;; at = (at + 1) & mask)
    {
      const uint32_t slot = s_lookup.slots[at];
      if (slot == EMPTY_SLOT)
      {
        s_lookup.slots[at] = i;
        break;
      }
      if (r2_SameNameCodes(s_r2.index[slot].bytes, codes))
        break; // the first entry of a name keeps it
    }
  }
  s_lookup.generation = s_generation;
}

// Reads the current file's directory into the kept slot k: the used entries that keep to the
// rules, packed. A directory that cannot be read leaves the file without entries.
void ReadDirectory(KeptIndex& k)
{
  k.check = 0;
  k.used = 0;
  const uint32_t count = k.entryCount;
  if (count == 0)
    return;
  const uint32_t fileSize = s_r2.file->size;
  // The header's count is not trusted: the directory must lie inside the file and its
  // scratch copy must fit the free level heap.
  const uint64_t bytes = static_cast<uint64_t>(count) * R2_DIR_ENTRY_SIZE;
  if (R2_DIRECTORY_OFFSET + bytes > fileSize || bytes > levelheap_BytesFree())
  {
    std::printf(">>> R2 directory of %u entries does not fit the file or the level heap.\n", count);
    std::printf(">>> Error reading R2 directory.\n");
    return;
  }
  void* lowMark = levelheap_GetEnd(0);
  auto* entries = static_cast<R2DirEntry*>(levelheap_Alloc(static_cast<uint32_t>(bytes), 0));
  if (r2_ReadAt(entries, static_cast<uint32_t>(bytes), static_cast<int32_t>(R2_DIRECTORY_OFFSET)))
  {
    uint32_t inUse = 0;
    for (uint32_t i = 0; i < count; ++i)
      if (entries[i].size != 0)
        ++inUse;
    auto* index = static_cast<R2IndexRecord*>(
        console::ee::HeapAllocAligned(16, sizeof(R2IndexRecord) * (inUse ? inUse : 1)));
    if (!index)
      std::printf(">>> No memory for the R2 index of %u entries.\n", inUse);
    for (uint32_t i = 0; index && i < count; ++i)
    {
      const R2DirEntry& e = entries[i];
      if (e.size == 0)
        continue;
      if (!r2_IsValidDirEntry(&e, fileSize))
      {
        char name[12] = {};
        for (int c = 0; c < R2_NAME_LENGTH; ++c)
          name[c] = (e.name[c] >= 32 && e.name[c] <= 126) ? e.name[c] : '?';
        std::printf(">>> R2 entry %u '%s' is broken (offset %u, size %u, %u references); "
                    "left out.\n",
                    i, name, e.offset, e.size, e.refCount);
        continue;
      }
      k.check ^= e.check + e.size;
      r2_PackIndexEntry(&index[k.used++], e.name, e.offset, e.size, e.refCount);
    }
    k.index = index;
  }
  else
  {
    std::printf(">>> Error reading R2 directory.\n");
  }
  levelheap_SetEnd(lowMark, 0);
}

} // namespace

int r2_Init()
{
  if (s_r2.file)
    file_Close(s_r2.file);
  for (KeptIndex& k : s_kept)
    FreeKept(k);
  Clear();
  return 1;
}

void r2_Shutdown()
{
  r2_Init();
}

int r2_Open(const char* name)
{
  // Only a file still open takes its kept index without reading: a reopen after a close reads
  // the header and the directory again, so that a loading phase's reads, which a load stream
  // records and replays, do not depend on what ran before it.
  bool stillOpen = false;
  const FileRecord* records = file_GetRecords();
  for (int i = 0; i < FILE_RECORDS; ++i)
    stillOpen |= records[i].handle >= 0 && util_StrCmp(records[i].name, name) == 0;
  FileRecord* file = file_Open(name);
  if (!file)
    return 0;
  ++s_opens;
  if (KeptIndex* k = FindKept(name); stillOpen && k && k->fileSize == file->size)
  {
    k->opened = s_opens;
    MakeCurrent(file, *k);
    return 1;
  }
  s_r2 = R2State{};
  s_r2.file = file;
  KeptIndex read{};
  read.fileSize = file->size;
  void* highMark = levelheap_GetEnd(1);
  auto* header = static_cast<R2Header*>(levelheap_Alloc(R2_HEADER_SIZE, 1));
  bool ok = false;
  if (header)
  {
    std::memset(header, 0, R2_HEADER_SIZE);
    if (r2_ReadAt(header, R2_HEADER_SIZE, 0))
    {
      if (std::strncmp(header->signature, R2_SIGNATURE, sizeof(R2_SIGNATURE)) != 0)
      {
        char cut[22];
        std::memcpy(cut, header->signature, 21);
        cut[21] = 0;
        std::printf(">>> Invalid R2 header signature: '%s'\n", cut);
      }
      else if (header->headerSize != R2_HEADER_SIZE)
        std::printf(">>> Unsupported R2 header size: %i\n", static_cast<int>(header->headerSize));
      else if (header->version != 0)
        std::printf(">>> Unsupported R2 version: %i\n", static_cast<int>(header->version));
      else
      {
        read.headerWord = header->word32;
        read.entryCount = header->entryCount;
        ok = true;
      }
    }
  }
  levelheap_SetEnd(highMark, 1);
  if (!ok)
  {
    if (KeptIndex* stale = FindKept(name))
      FreeKept(*stale);
    file_Close(file);
    Clear();
    return 0;
  }
  ReadDirectory(read);
  if (!read.index)
  {
    // Nothing kept: the file stays open without entries, and a reopen tries again.
    if (KeptIndex* stale = FindKept(name))
      FreeKept(*stale);
    MakeCurrent(file, read);
    return 1;
  }
  KeptIndex& slot = SlotFor(name);
  slot = read;
  util_StrCpy(slot.name, name);
  slot.opened = s_opens;
  MakeCurrent(file, slot);
  return 1;
}

int r2_Close()
{
  const int result = s_r2.file ? file_Close(s_r2.file) : 1;
  Clear();
  return result;
}

uint32_t r2_EntryCount()
{
  return s_r2.used;
}

R2IndexRecord* r2_GetIndex()
{
  return s_r2.index;
}

R2IndexRecord* r2_EntryAt(uint32_t i)
{
  return s_r2.index + i;
}

int32_t r2_IndexOf(const R2IndexRecord* record)
{
  return static_cast<int32_t>(record - s_r2.index);
}

int32_t r2_FindEntryIndex(const char* name)
{
  char query[R2_NAME_LENGTH];
  uint8_t codes[R2_NAME_LENGTH];
  int n = 0;
  for (; n < R2_NAME_LENGTH && name[n]; ++n)
  {
    query[n] = util_ToUpper(name[n]);
    // A character that packing cannot hold matches no entry.
    if (query[n] < 32 || query[n] > 95)
      return -1;
    codes[n] = static_cast<uint8_t>(query[n] - 32);
  }
  if (n != R2_NAME_LENGTH || name[n] != 0 || s_r2.used == 0)
    return -1;
  BuildLookup();
  const uint32_t mask = s_lookup.capacity - 1;
  for (uint32_t at = r2_HashNameCodes(codes) & mask;; at = (at + 1) & mask)
  {
    const uint32_t slot = s_lookup.slots[at];
    if (slot == EMPTY_SLOT)
      return -1;
    if (slot < s_r2.used && r2_SameNameCodes(s_r2.index[slot].bytes, codes))
      return static_cast<int32_t>(slot);
  }
}

R2IndexRecord* r2_FindEntry(const char* name)
{
  const int32_t i = r2_FindEntryIndex(name);
  return i < 0 ? nullptr : s_r2.index + i;
}

int r2_ReadAt(void* destination, uint32_t count, int32_t offset)
{
  if (count == 0)
    return 1;
  if (!s_r2.file)
    return 0;
  if (offset >= 0 && !file_Seek(s_r2.file, offset, 0))
    return 0;
  return file_Read(destination, 1, static_cast<int32_t>(count), s_r2.file) ==
         static_cast<int32_t>(count);
}

int r2_ReadReferences(void* destination, const R2IndexRecord* record)
{
  const uint32_t n = r2_EntryRefCount(record);
  if (n == 0)
    return 1;
  return r2_ReadAt(destination, 16 * n,
                   static_cast<int32_t>(r2_EntryOffset(record) + 8 + r2_EntryDataSize(record)));
}

uint32_t r2_IndexGeneration()
{
  return s_generation;
}

uint32_t r2_GetCheckValue()
{
  return s_r2.check;
}

uint32_t r2_GetHeaderWord()
{
  return s_r2.headerWord;
}

FileRecord* r2_GetFile()
{
  return s_r2.file;
}
