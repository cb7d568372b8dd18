// di_main.cpp -- the disk-image layer: header load and relocation, validation, name search,
// file attributes.
#include "iop/portserver/di_main.h"

#include <cstdarg>
#include <cstddef>
#include <cstring>
#include <vector>

#include "console/iop/ram.h"
#include "console/iop/stdio.h"
#include "console/iop/sysmem.h"
#include "iop/portserver/di_format.h"
#include "iop/portserver/di_hash.h"

namespace
{
constexpr uint32_t ENTRY_SIZE = sizeof(DiImageEntry);

struct DiLayer
{
  int state = DI_STATE_NONE;
  DiImageIo io{};
  bool verbose = false;
  char path[DI_PATH_LIMIT + 1] = {};
  // Section words 1-4 and 8 less 2,048 (offsets from the header's start), 6 and 7 as they are.
  uint32_t header_size = 0;
  uint32_t entries_end_offset = 0;
  uint32_t names_offset = 0;
  uint32_t hash_offset = 0;
  bool flat = false;
  bool ext_folder = false;
  uint32_t image_size = 0; // 0: not known
  uint32_t entry_count = 0;
  // Loaded: I/O-processor addresses.
  uint32_t header = 0; // entry 0
  uint32_t entries_end = 0;
  int32_t handle = -1;
};

DiLayer s_di;

// The layer's messages print only when verbose is on.
__attribute__((format(printf, 1, 2))) void Say(const char* fmt, ...)
{
  if (!s_di.verbose)
    return;
  va_list args;
  va_start(args, fmt);
  console::iop::Vprintf(fmt, args);
  va_end(args);
}

void CloseImage()
{
  if (s_di.handle >= 0 && s_di.io.close)
    s_di.io.close(s_di.io.user, s_di.handle);
  s_di.handle = -1;
}

void ClearLayer()
{
  CloseImage();
  const DiImageIo io = s_di.io;
  const bool verbose = s_di.verbose;
  s_di = DiLayer{};
  s_di.io = io;
  s_di.verbose = verbose;
  s_di.state = DI_STATE_READY;
}

// The section table must describe a header that starts with the entry table and holds the
// names and the whole hash table, all inside the image.
bool StoreSections(const DiImageHeader& words)
{
  if (words.entries != DI_HEADER_START || words.headerEnd <= DI_HEADER_START)
    return false;
  if (s_di.image_size != 0 && words.headerEnd > s_di.image_size)
    return false;
  const uint32_t size = words.headerEnd - DI_HEADER_START;
  if (words.entriesEnd < words.entries || words.entriesEnd > words.headerEnd)
    return false;
  const uint32_t entries_bytes = words.entriesEnd - words.entries;
  if (entries_bytes < ENTRY_SIZE || entries_bytes % ENTRY_SIZE != 0)
    return false;
  if (words.names < words.entries || words.names > words.headerEnd)
    return false;
  if (words.hashTable < words.entries || (words.hashTable - words.entries) % 4 != 0 ||
      words.hashTable - words.entries > size ||
      size - (words.hashTable - words.entries) < DI_HASH_TABLE_BYTES)
    return false;
  s_di.header_size = size;
  s_di.entries_end_offset = entries_bytes;
  s_di.names_offset = words.names - DI_HEADER_START;
  s_di.hash_offset = words.hashTable - DI_HEADER_START;
  s_di.flat = words.flat != 0;
  s_di.ext_folder = words.extFolder != 0;
  s_di.entry_count = entries_bytes / ENTRY_SIZE;
  return true;
}

DiImageEntry EntryAt(const uint8_t* header, uint32_t offset)
{
  DiImageEntry e;
  std::memcpy(&e, header + offset, sizeof(e));
  return e;
}

uint32_t WordAt(const uint8_t* p)
{
  uint32_t w;
  std::memcpy(&w, p, sizeof(w));
  return w;
}

void PutWord(uint8_t* p, uint32_t w)
{
  std::memcpy(p, &w, sizeof(w));
}

// An entry link as stored in the file: a byte offset of an entry other than the root.
bool IsEntryLink(uint32_t offset)
{
  return offset != 0 && offset % ENTRY_SIZE == 0 && offset < s_di.entries_end_offset;
}

// Every parent chain must reach the root; otherwise naming an entry would never end.
bool CheckParents(const uint8_t* header)
{
  enum : uint8_t
  {
    UNKNOWN,
    WALKING,
    ROOTED
  };
  std::vector<uint8_t> mark(s_di.entry_count, UNKNOWN);
  std::vector<uint32_t> path;
  mark[0] = ROOTED;
  for (uint32_t i = 1; i < s_di.entry_count; ++i)
  {
    uint32_t at = i;
    while (mark[at] == UNKNOWN)
    {
      mark[at] = WALKING;
      path.push_back(at);
      at = EntryAt(header, at * ENTRY_SIZE).parent / ENTRY_SIZE;
    }
    if (mark[at] == WALKING)
      return false;
    for (const uint32_t p : path)
      mark[p] = ROOTED;
    path.clear();
  }
  return true;
}

// Each bucket's chain holds distinct entries and no entry is in two chains: a repeat is a loop
// or two chains run together.
bool CheckHashChains(const uint8_t* header)
{
  std::vector<bool> seen(s_di.entry_count, false);
  for (uint32_t b = 0; b < DI_HASH_BUCKETS; ++b)
  {
    uint32_t link = WordAt(header + s_di.hash_offset + b * 4);
    if (link == DI_HASH_EMPTY)
      continue;
    if (link == 0)
      return false; // the root is in no bucket
    while (link != 0)
    {
      if (!IsEntryLink(link) || seen[link / ENTRY_SIZE])
        return false;
      seen[link / ENTRY_SIZE] = true;
      link = EntryAt(header, link).hashNext;
    }
  }
  return true;
}

// Checks the raw header: every link names an entry; every name lies in the names area, ends
// inside the header and holds no '\\' (the search splits full names there); every file lies
// inside the image; the parent and hash chains end.
bool CheckDirectory(const uint8_t* header)
{
  const uint32_t size = s_di.header_size;
  const DiImageEntry root = EntryAt(header, 0);
  if (root.child != 0 && !IsEntryLink(root.child))
    return false;
  for (uint32_t i = 1; i < s_di.entry_count; ++i)
  {
    const DiImageEntry e = EntryAt(header, i * ENTRY_SIZE);
    if ((e.next != 0 && !IsEntryLink(e.next)) || (e.child != 0 && !IsEntryLink(e.child)) ||
        (e.hashNext != 0 && !IsEntryLink(e.hashNext)))
      return false;
    if (e.parent != 0 && !IsEntryLink(e.parent))
      return false;
    if (e.name >= size - s_di.names_offset)
      return false;
    const uint32_t name_at = s_di.names_offset + e.name;
    const void* name_end = std::memchr(header + name_at, 0, size - name_at);
    if (name_end == nullptr ||
        std::memchr(
            header + name_at, '\\',
            static_cast<size_t>(static_cast<const uint8_t*>(name_end) - (header + name_at))))
      return false;
    if (s_di.image_size != 0 && (uint64_t{e.offset} + e.storedSize > s_di.image_size))
      return false;
  }
  return CheckParents(header) && CheckHashChains(header);
}

// Turns the header's offsets into I/O-processor addresses.
void Relocate(uint8_t* header, uint32_t base)
{
  auto add = [base](uint32_t w) { return w != 0 ? w + base : 0; };
  DiImageEntry root = EntryAt(header, 0);
  root.child = add(root.child);
  std::memcpy(header, &root, sizeof(root));
  for (uint32_t i = 1; i < s_di.entry_count; ++i)
  {
    DiImageEntry e = EntryAt(header, i * ENTRY_SIZE);
    e.child = add(e.child);
    e.next = add(e.next);
    e.hashNext = add(e.hashNext);
    e.parent += base;
    e.name += base + s_di.names_offset;
    std::memcpy(header + i * ENTRY_SIZE, &e, sizeof(e));
  }
  for (uint32_t b = 0; b < DI_HASH_BUCKETS; ++b)
  {
    uint8_t* slot = header + s_di.hash_offset + b * 4;
    const uint32_t w = WordAt(slot);
    PutWord(slot, w == DI_HASH_EMPTY ? 0 : w + base);
  }
}

// Step 4 of a load from the ready state: open the image and read its section table.
bool OpenImage(const char* path)
{
  const size_t length = std::strlen(path);
  uint32_t image_size = 0;
  const int32_t handle = length <= DI_PATH_LIMIT && s_di.io.open && s_di.io.read
                             ? s_di.io.open(s_di.io.user, path, &image_size)
                             : -1;
  if (handle < 0)
  {
    Say("diLoadImage: failed to open image file, %s\n", path);
    return false;
  }
  s_di.handle = handle;
  s_di.image_size = image_size;
  std::memcpy(s_di.path, path, length + 1);

  const uint32_t sector =
      console::iop::AllocSysMemoryAddr(console::iop::ALLOC_FIRST, DI_SECTOR_SIZE);
  DiImageHeader words{};
  const bool read =
      sector != console::iop::BAD_ADDR && s_di.io.read(s_di.io.user, 0, sector, DI_SECTOR_SIZE);
  if (read)
    std::memcpy(&words, console::iop::Translate(sector, sizeof(words)), sizeof(words));
  if (sector != console::iop::BAD_ADDR)
    console::iop::FreeSysMemoryAddr(sector);
  if (!read)
  {
    Say("diLoadImage: failed to read image file, %s\n", path);
    ClearLayer();
    return false;
  }
  if (!StoreSections(words))
  {
    Say("diLoadImage: bad section table, file=%s\n", path);
    ClearLayer();
    return false;
  }
  s_di.state = DI_STATE_OPENED;
  return true;
}

// Normalises a looked-up name into out (DI_NAME_LIMIT bytes): '/' to '\\', a-z to upper case,
// the flat image's folder rules. False when the result would be DI_NAME_LIMIT or longer.
bool Normalise(const char* name, char* out, uint32_t* out_length)
{
  auto convert = [](char c) -> char
  {
    if (c == '/')
      return '\\';
    if (c >= 'a' && c <= 'z')
      return static_cast<char>(c - 'a' + 'A');
    return c;
  };
  if (!s_di.flat)
  {
    const size_t length = strnlen(name, DI_NAME_LIMIT);
    if (length >= DI_NAME_LIMIT)
      return false;
    for (size_t i = 0; i < length; ++i)
      out[i] = convert(name[i]);
    *out_length = static_cast<uint32_t>(length);
    return true;
  }
  // Flat: only the last part counts, however long the folders before it are.
  const size_t length = std::strlen(name);
  size_t part = length;
  while (part > 0 && name[part - 1] != '/' && name[part - 1] != '\\')
    --part;
  const size_t part_length = length - part;
  size_t dot = length;
  if (s_di.ext_folder)
    for (size_t i = length; i > part; --i)
      if (name[i - 1] == '.')
      {
        dot = i - 1;
        break;
      }
  const size_t ext_length = dot < length ? length - dot - 1 : 0;
  const size_t total = dot < length ? part_length + ext_length + 1 : part_length;
  if (total >= DI_NAME_LIMIT)
    return false;
  size_t at = 0;
  if (dot < length)
  {
    for (size_t i = dot + 1; i < length; ++i)
      out[at++] = convert(name[i]);
    out[at++] = '\\';
  }
  for (size_t i = part; i < length; ++i)
    out[at++] = convert(name[i]);
  *out_length = static_cast<uint32_t>(at);
  return true;
}

// The loaded header as host memory, for reading during one call.
const uint8_t* LoadedHeader()
{
  return static_cast<const uint8_t*>(console::iop::Translate(s_di.header, s_di.header_size));
}

// True when addr is a loaded entry other than the root.
bool IsLoadedEntry(uint32_t addr)
{
  return addr > s_di.header && addr < s_di.entries_end && (addr - s_di.header) % ENTRY_SIZE == 0;
}

// Length of the loaded name at addr, at most limit + 1 (any longer name is no match), or -1
// when it does not lie inside the header.
int32_t NameLength(const uint8_t* header, uint32_t addr, uint32_t limit)
{
  if (addr < s_di.header || addr - s_di.header >= s_di.header_size)
    return -1;
  const uint32_t at = addr - s_di.header;
  const uint32_t room = s_di.header_size - at;
  const uint32_t scan = room < limit + 1 ? room : limit + 1;
  const void* end = std::memchr(header + at, 0, scan);
  if (end == nullptr)
    return scan == room ? -1 : static_cast<int32_t>(scan);
  return static_cast<int32_t>(static_cast<const uint8_t*>(end) - (header + at));
}

// Whether the loaded name at addr is exactly the length bytes at part.
bool NameIs(const uint8_t* header, uint32_t addr, const char* part, uint32_t length)
{
  if (addr < s_di.header || addr - s_di.header >= s_di.header_size ||
      s_di.header_size - (addr - s_di.header) <= length)
    return false;
  const uint8_t* name = header + (addr - s_di.header);
  return name[length] == 0 && std::memcmp(name, part, length) == 0;
}

// Whether the entry at addr has the full name key (its ancestors below the root and its own
// name joined by '\'; no stored name holds a '\', checked at load), matched from the last
// part up; last is where the key's last part starts. Each step consumes at least one
// character of the key, so the walk ends within its length.
bool FullNameIs(const uint8_t* header, uint32_t addr, const char* key, uint32_t key_length,
                uint32_t last)
{
  uint32_t end = key_length;
  uint32_t start = last;
  for (;;)
  {
    const uint8_t* e = header + (addr - s_di.header);
    if (!NameIs(header, WordAt(e + offsetof(DiImageEntry, name)), key + start, end - start))
      return false;
    const uint32_t parent = WordAt(e + offsetof(DiImageEntry, parent));
    if (parent == s_di.header)
      return start == 0;
    if (start == 0 || !IsLoadedEntry(parent))
      return false;
    end = start - 1;
    start = end;
    while (start > 0 && key[start - 1] != '\\')
      --start;
    addr = parent;
  }
}

// The loaded entry of a file id; false when the id is not valid.
bool LoadedEntry(int32_t file, DiImageEntry* e)
{
  if (!diIsValidFile(file))
    return false;
  const uint8_t* header = LoadedHeader();
  if (header == nullptr)
    return false;
  *e = EntryAt(header, static_cast<uint32_t>(file & DI_FILE_INDEX_MASK) * ENTRY_SIZE);
  return true;
}
} // namespace

void diInitImageLayer(const DiImageIo& io)
{
  CloseImage();
  s_di.io = io;
  ClearLayer();
}

void diSetVerbose(int flag)
{
  s_di.verbose = flag != 0;
  console::iop::Printf("diSetVerbose: %s\n", s_di.verbose ? "on" : "off");
}

uint32_t diLoadImage(const char* path, uint32_t buffer, uint32_t bufferSize)
{
  if (s_di.state == DI_STATE_NONE)
  {
    Say("diLoadImage: not initialized!\n");
    return 0;
  }
  if (path == nullptr)
    return 0;
  if (s_di.state == DI_STATE_READY)
    ClearLayer();
  else if (std::strcmp(path, s_di.path) != 0)
  {
    if (s_di.state == DI_STATE_LOADED)
    {
      Say("diLoadImage: failed, previous one is not unloaded!\n");
      return 0;
    }
    ClearLayer(); // an image only queried is given up for the new one
  }
  if (s_di.state == DI_STATE_READY && !OpenImage(path))
    return 0;
  if (buffer == 0)
  {
    Say("diLoadImage: query, file=%s, header_size=%d\n", path, static_cast<int>(s_di.header_size));
    return s_di.header_size;
  }
  if (bufferSize < s_di.header_size)
  {
    Say("diLoadImage: insuffient buffer size\n");
    return 0;
  }
  // The relocated links are 32-bit words in I/O-processor memory: aligned, and all inside it.
  auto* header = static_cast<uint8_t*>(console::iop::Translate(buffer, s_di.header_size));
  if (header == nullptr || buffer % 4 != 0)
  {
    Say("diLoadImage: bad buffer address 0x%x\n", buffer);
    return 0;
  }
  if (!s_di.io.read(s_di.io.user, DI_HEADER_START, buffer, s_di.header_size))
  {
    Say("diLoadImage: failed to read image file, %s\n", path);
    return 0;
  }
  if (!CheckDirectory(header))
  {
    Say("diLoadImage: bad directory, file=%s\n", path);
    ClearLayer();
    return 0;
  }
  Relocate(header, buffer);
  s_di.header = buffer;
  s_di.entries_end = buffer + s_di.entries_end_offset;
  s_di.state = DI_STATE_LOADED;
  Say("diLoadImage: loaded, file=%s\n", path);
  return s_di.header_size;
}

void diUnloadImage()
{
  if (s_di.state < DI_STATE_OPENED)
    return;
  // An image only queried is closed as well, so its host descriptor is not left open.
  char path[DI_PATH_LIMIT + 1];
  std::memcpy(path, s_di.path, sizeof(path));
  ClearLayer();
  Say("diUnloadImage: unloaded, file=%s\n", path);
}

int32_t diSearchFile(const char* name)
{
  if (s_di.state != DI_STATE_LOADED || name == nullptr)
    return -1;
  char normal[DI_NAME_LIMIT];
  uint32_t length = 0;
  const uint8_t* header = LoadedHeader();
  if (header != nullptr && Normalise(name, normal, &length))
  {
    const char* key = normal;
    if (length > 0 && key[0] == '\\')
    {
      ++key;
      --length;
    }
    const uint32_t bucket = diHashName(key, length);
    uint32_t last = length;
    while (last > 0 && key[last - 1] != '\\')
      --last;
    uint32_t addr = WordAt(header + s_di.hash_offset + bucket * 4);
    // A chain visits each entry at most once (checked at load); the count bounds it anyway.
    for (uint32_t steps = 0; addr != 0 && steps < s_di.entry_count; ++steps)
    {
      if (!IsLoadedEntry(addr))
        break;
      if (FullNameIs(header, addr, key, length, last))
      {
        const DiImageEntry e = EntryAt(header, addr - s_di.header);
        Say("diSearchFile: %s\n    offset=%d\n    size=%d\n", name, static_cast<int>(e.offset),
            static_cast<int>(e.storedSize));
        return diFileId((addr - s_di.header) / ENTRY_SIZE);
      }
      addr = WordAt(header + (addr - s_di.header) + offsetof(DiImageEntry, hashNext));
    }
  }
  Say("diSearchFile: not found, %s\n", name);
  return -1;
}

int diGetState()
{
  return s_di.state;
}

int32_t diGetImageHandle()
{
  return s_di.handle;
}

bool diIsValidFile(int32_t file)
{
  return s_di.state == DI_STATE_LOADED && (file & ~DI_FILE_INDEX_MASK) == DI_FILE_ID_TAG &&
         static_cast<uint32_t>(file & DI_FILE_INDEX_MASK) < s_di.entry_count;
}

uint32_t diGetFileSize(int32_t file)
{
  DiImageEntry e;
  return LoadedEntry(file, &e) ? e.size : 0;
}

uint32_t diGetFileOffset(int32_t file)
{
  DiImageEntry e;
  return LoadedEntry(file, &e) ? e.offset : 0;
}

uint32_t diGetFileStoredSize(int32_t file)
{
  DiImageEntry e;
  return LoadedEntry(file, &e) ? e.storedSize : 0;
}

uint32_t diGetFileFlags(int32_t file)
{
  DiImageEntry e;
  return LoadedEntry(file, &e) ? e.flags : 0;
}

bool diIsFilePacked(int32_t file)
{
  return (diGetFileFlags(file) & DI_FLAG_PACKED) != 0;
}

int32_t diGetFileName(int32_t file, char* out, uint32_t outSize)
{
  DiImageEntry e;
  if (out == nullptr || !LoadedEntry(file, &e))
    return -1;
  if ((file & DI_FILE_INDEX_MASK) == 0)
  {
    // The root: the bare separator.
    if (outSize < 2)
      return -1;
    out[0] = '\\';
    out[1] = 0;
    return 1;
  }
  const uint8_t* header = LoadedHeader();
  // Length first: a '\\' before each part, up to the root (parent chains end, checked at load).
  uint32_t total = 0;
  DiImageEntry at = e;
  for (uint32_t steps = 0;; ++steps)
  {
    const int32_t n = NameLength(header, at.name, outSize);
    if (n < 0 || steps == s_di.entry_count)
      return -1;
    total += static_cast<uint32_t>(n) + 1;
    if (total >= outSize)
      return -1;
    if (at.parent == s_di.header)
      break;
    if (!IsLoadedEntry(at.parent))
      return -1;
    at = EntryAt(header, at.parent - s_di.header);
  }
  out[total] = 0;
  uint32_t end = total;
  at = e;
  while (end > 0)
  {
    const auto n = static_cast<uint32_t>(NameLength(header, at.name, outSize));
    std::memcpy(out + end - n, header + (at.name - s_di.header), n);
    end -= n + 1;
    out[end] = '\\';
    if (end > 0)
      at = EntryAt(header, at.parent - s_di.header);
  }
  return static_cast<int32_t>(total);
}

uint32_t diGetEntryCount()
{
  return s_di.state == DI_STATE_LOADED ? s_di.entry_count : 0;
}
