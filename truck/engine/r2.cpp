// r2.cpp -- the truck racer's world-file reader.
#include "truck/engine/r2.h"

#include <cstdio>
#include <cstring>

#include "port/ps2File.h"
#include "truck/engine/file.h"
#include "truck/engine/flow.h"
#include "truck/engine/level.h"
#include "truck/engine/levelheap.h"
#include "truck/engine/util.h"

namespace
{
constexpr uint32_t EMPTY = 0xFFFFFFFFu;

struct R2State
{
  FileSlot* file = nullptr;
  uint32_t headerWord = 0;
  uint32_t entryCount = 0;
  uint32_t used = 0;
  R2IndexRecord* index = nullptr;
  // Open addressing over the name codes, each name holding its first entry (EMPTY: none).
  uint32_t* lookup = nullptr;
  uint32_t lookupMask = 0;
  uint32_t check = 0;
  bool opened = false;
};
R2State s_r2;

// The bytes of the world file last read through the window (file null: none).
constexpr uint32_t WINDOW_BYTES = 65536;
struct Window
{
  FileSlot* file;
  uint32_t start;
  uint32_t bytes;
  uint8_t* data;
};
uint8_t s_windowData[WINDOW_BYTES];
Window s_window{nullptr, 0, 0, s_windowData};

// The 11 characters of an entry name, terminated.
void NameOf(char* out, const char* name11)
{
  std::memcpy(out, name11, R2_NAME_LENGTH);
  out[R2_NAME_LENGTH] = 0;
}

void Printable(char* out, const char* name11)
{
  for (int c = 0; c < R2_NAME_LENGTH; ++c)
    out[c] = (name11[c] >= 32 && name11[c] <= 126) ? name11[c] : '?';
  out[R2_NAME_LENGTH] = 0;
}

// The file's size, or 0 while replay serves the reads (no size to be had without the file).
// The look-up table beside the index (from the high end, as the index); without room for it
// names are found by walking the index.
void BuildLookup()
{
  uint32_t capacity = 16;
  while (capacity < 2 * s_r2.used)
    capacity *= 2;
  s_r2.lookup = static_cast<uint32_t*>(level_AllocNoCheck(4 * capacity));
  if (!s_r2.lookup)
    return;
  s_r2.lookupMask = capacity - 1;
  std::memset(s_r2.lookup, 0xFF, 4 * size_t{capacity});
  for (uint32_t i = 0; i < s_r2.used; ++i)
  {
    const uint8_t* codes = s_r2.index[i].bytes;
    for (uint32_t at = r2_HashNameCodes(codes) & s_r2.lookupMask;; at = (at + 1) & s_r2.lookupMask)
    {
      const uint32_t slot = s_r2.lookup[at];
      if (slot == EMPTY)
      {
        s_r2.lookup[at] = i;
        break;
      }
      if (r2_SameNameCodes(s_r2.index[slot].bytes, codes))
        break; // the first entry of a name keeps it
    }
  }
}

uint32_t FileSize()
{
  if (sysfile_ShortCut() || !file_Seek(s_r2.file, 0, 2))
    return 0;
  const int32_t size = file_Tell(s_r2.file);
  return size > 0 ? static_cast<uint32_t>(size) : 0;
}
} // namespace

int r2_Init()
{
  s_r2 = R2State{};
  s_window.file = nullptr;
  return 1;
}

int r2_Open(const char* name)
{
  s_r2.check = 0;
  s_r2.file = file_Open(name, "rb");
  if (!s_r2.file)
    return 1;
  bool ok = false;
  void* mark = level_GetMark();
  auto* header = static_cast<R2Header*>(level_Alloc(sizeof(R2Header)));
  if (header && r2_Read(header, sizeof(R2Header), 0))
  {
    if (std::memcmp(header->signature, R2_SIGNATURE, sizeof(R2_SIGNATURE)) != 0)
    {
      header->signature[19] = 0;
      debug_Print(">>> Invalid R2 header signature: '%s'\n", header->signature);
    }
    else if (header->headerSize != R2_HEADER_SIZE)
      debug_Print(">>> Unsupported R2 header size: %i\n", static_cast<int>(header->headerSize));
    else if (header->version != 0)
      debug_Print(">>> Unsupported R2 version: %i\n", static_cast<int>(header->version));
    else
    {
      s_r2.headerWord = header->word32;
      s_r2.entryCount = header->entryCount;
      ok = true;
    }
  }
  level_Release(mark);
  if (ok)
    r2_ReadDirectory();
  else
    r2_Close();
  s_r2.opened = true;
  return ok ? 0 : 1;
}

void r2_Close()
{
  if (s_r2.file)
    file_Close(s_r2.file);
  s_r2 = R2State{};
  s_window.file = nullptr;
}

void r2_Shutdown()
{
  r2_Close();
}

bool r2_Seek(int32_t offset)
{
  return s_r2.file && file_Seek(s_r2.file, offset, 0);
}

bool r2_Read(void* dest, uint32_t n, int32_t offset)
{
  if (n == 0)
    return true;
  if (!s_r2.file)
    return false;
  if (sysfile_ShortCut() || offset < 0)
    return file_Read(dest, 1, n, s_r2.file) == static_cast<int32_t>(n);
  // A recording holds what the replay will read: these n bytes, not a window around them.
  if (sysfile_Recording())
    return r2_Seek(offset) && file_Read(dest, 1, n, s_r2.file) == static_cast<int32_t>(n);
  // Small reads at given places (the reference lists) come through a window of the file:
  // loads take their entries' references from places close together, and each request to the
  // driver costs more than the bytes it carries.
  Window& w = s_window;
  const auto at = static_cast<uint32_t>(offset);
  if (n <= WINDOW_BYTES / 4)
  {
    if (!(w.file == s_r2.file && at >= w.start && uint64_t(at) + n <= uint64_t(w.start) + w.bytes))
    {
      w.file = nullptr;
      if (!r2_Seek(offset))
        return false;
      const int32_t got = file_Read(w.data, 1, WINDOW_BYTES, s_r2.file);
      if (got < static_cast<int32_t>(n))
        return false;
      w = Window{s_r2.file, at, static_cast<uint32_t>(got), w.data};
    }
    std::memcpy(dest, w.data + (at - w.start), n);
    return true;
  }
  w.file = nullptr;
  return r2_Seek(offset) && file_Read(dest, 1, n, s_r2.file) == static_cast<int32_t>(n);
}

bool r2_ReadAt(void* dest, uint32_t n, int32_t offset)
{
  return r2_Read(dest, n, offset);
}

int r2_ReadDirectory()
{
  s_r2.check = 0;
  s_r2.used = 0;
  s_r2.index = nullptr;
  const uint64_t n = uint64_t(s_r2.entryCount) * R2_DIR_ENTRY_SIZE;
  if (n == 0)
    return 1;
  // The header's count is not trusted: the directory must lie inside the file (when its size
  // can be had) and its copy must fit the free level heap before anything is taken.
  const uint32_t fileSize = FileSize();
  if ((fileSize && R2_DIRECTORY_OFFSET + n > fileSize) || n > levelheap_BytesFree())
  {
    debug_Print(">>> R2 directory of %u entries does not fit the file or the level heap.\n",
                s_r2.entryCount);
    debug_Print(">>> Error reading R2 directory.\n");
    return 1;
  }
  void* lowMark = levelheap_GetEnd(LEVELHEAP_LOW);
  auto* entries = static_cast<R2DirEntry*>(levelheap_Alloc(static_cast<uint32_t>(n), 0));
  if (!r2_Read(entries, static_cast<uint32_t>(n), static_cast<int32_t>(R2_DIRECTORY_OFFSET)))
  {
    debug_Print(">>> Error reading R2 directory.\n");
    levelheap_SetEnd(lowMark, LEVELHEAP_LOW);
    return 1;
  }
  uint32_t used = 0;
  for (uint32_t i = 0; i < s_r2.entryCount; ++i)
  {
    R2DirEntry& e = entries[i];
    if (e.size == 0)
      continue;
    // The record as the file holds it must be whole; a patched entry grows only after.
    if (!r2_IsValidDirEntry(&e, fileSize ? fileSize : 0xFFFFFFFFu))
    {
      char name[12];
      Printable(name, e.name);
      debug_Print(">>> R2 entry %u '%s' is broken (offset %u, size %u, %u references); "
                  "left out.\n",
                  i, name, e.offset, e.size, e.refCount);
      e.size = 0;
      continue;
    }
    char name[12];
    NameOf(name, e.name);
    e.size += r2_PatchedBytes(name);
    ++used;
  }
  auto* index = static_cast<R2IndexRecord*>(level_AllocNoCheck(used * sizeof(R2IndexRecord)));
  if (used && !index)
  {
    levelheap_SetEnd(lowMark, LEVELHEAP_LOW);
    return 1;
  }
  for (uint32_t i = 0; i < s_r2.entryCount; ++i)
  {
    const R2DirEntry& e = entries[i];
    if (e.size == 0)
      continue;
    s_r2.check ^= e.check + e.size;
    r2_PackIndexEntry(&index[s_r2.used++], e.name, e.offset, e.size, e.refCount);
  }
  s_r2.index = index;
  levelheap_SetEnd(lowMark, LEVELHEAP_LOW);
  BuildLookup();
  return 0;
}

int32_t r2_FindEntryIndex(const char* name)
{
  char query[R2_NAME_LENGTH + 1];
  int n = 0;
  for (; n < R2_NAME_LENGTH && name[n]; ++n)
    query[n] = static_cast<char>(util_ToUpper(name[n]));
  if (n != R2_NAME_LENGTH || name[n] != 0)
    return -1;
  query[n] = 0;
  if (!s_r2.lookup)
  {
    char entry[12];
    for (uint32_t i = 0; i < s_r2.used; ++i)
      if (util_StrICmp(r2_EntryName(entry, &s_r2.index[i]), query) == 0)
        return static_cast<int32_t>(i);
    return -1;
  }
  uint8_t codes[R2_NAME_LENGTH];
  for (int k = 0; k < R2_NAME_LENGTH; ++k)
  {
    // A character the index cannot hold matches no entry.
    if (query[k] < 32 || query[k] > 95)
      return -1;
    codes[k] = static_cast<uint8_t>(query[k] - 32);
  }
  for (uint32_t at = r2_HashNameCodes(codes) & s_r2.lookupMask;; at = (at + 1) & s_r2.lookupMask)
  {
    const uint32_t slot = s_r2.lookup[at];
    if (slot == EMPTY)
      return -1;
    if (r2_SameNameCodes(s_r2.index[slot].bytes, codes))
      return static_cast<int32_t>(slot);
  }
}

R2IndexRecord* r2_FindEntry(const char* name)
{
  const int32_t i = r2_FindEntryIndex(name);
  return i < 0 ? nullptr : &s_r2.index[i];
}

int32_t r2_IndexOf(const R2IndexRecord* rec)
{
  return static_cast<int32_t>(rec - s_r2.index);
}

R2IndexRecord* r2_EntryAt(int32_t i)
{
  if (i < 0 || uint32_t(i) >= s_r2.used)
    return nullptr;
  return &s_r2.index[i];
}

uint32_t r2_EntrySizeOf(const R2IndexRecord* rec)
{
  return r2_EntryDataSize(rec);
}

bool r2_ReadReferences(void* dest, const R2IndexRecord* rec)
{
  R2EntryInfo info;
  r2_GetEntryInfo(rec, &info);
  const uint32_t n = info.refCount * 16;
  if (n == 0)
    return true;
  if (!r2_PatchedBytes(info.name))
    return r2_Read(dest, n, static_cast<int32_t>(info.offset + 8 + info.size));
  char path[32];
  std::snprintf(path, sizeof(path), "%s%s", R2_PIECE_FOLDER, info.name);
  const int slot = ps2FileOpen(path, 1);
  if (slot < 0)
    return false;
  bool ok = sysfile_Seek(slot, static_cast<int32_t>(info.size + 8), 0) >= 0;
  ok = ok && ps2FileRead(slot, dest, static_cast<int32_t>(n)) == static_cast<int32_t>(n);
  ps2FileClose(slot);
  return ok;
}

uint32_t r2_GetCheckValue()
{
  return s_r2.check;
}

uint32_t r2_GetHeaderWord()
{
  return s_r2.headerWord;
}

uint32_t r2_UsedEntries()
{
  return s_r2.used;
}

bool r2_IsOpen()
{
  return s_r2.opened;
}
