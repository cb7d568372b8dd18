// resfile.cpp -- resource archives: directory parsing in place, name lookup, handles, reads.
#include "framework/source/resfile.h"

#include <cstdio>
#include <cstring>

#include "framework/source/fwmem.h"
#include "framework/source/platfile.h"

namespace
{
PlatFile* s_archive = nullptr;
char* s_directory = nullptr;
ResDirectoryHeader s_header{};
int s_async = 0;
int s_pending = -1;
bool s_handles_ready = false;
uint32_t s_time = 0;
ResBusyFrame s_busy_frame = nullptr;
int32_t* s_wait_for_swap = nullptr;
char s_archive_name[64] = "";
char s_last_file[160] = "";
ResFileHandle s_handles[RES_MAX_HANDLES];

// Adds the ticks from construction to destruction to the resource-time counter.
class TimeSpent
{
public:
  TimeSpent() : m_start(FwReadTimer()) {}
  ~TimeSpent() { s_time += FwReadTimer() - m_start; }

private:
  uint32_t m_start;
};

void FreeHandles()
{
  for (ResFileHandle& h : s_handles)
    h = {RES_HANDLE_FREE, 0, 0, {}};
  s_pending = -1;
  s_handles_ready = true;
}

bool IsBlank(char c)
{
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Skips blanks, then reads decimal digits below end. False when no digit follows or the value
// exceeds 32 bits.
bool ParseDecimal(const char*& p, const char* end, uint32_t& value)
{
  while (p < end && IsBlank(*p))
    p++;
  if (p >= end || *p < '0' || *p > '9')
    return false;
  uint64_t v = 0;
  while (p < end && *p >= '0' && *p <= '9')
  {
    v = v * 10 + static_cast<uint64_t>(*p - '0');
    if (v > 0xFFFFFFFFu)
      return false;
    p++;
  }
  value = static_cast<uint32_t>(v);
  return true;
}

char Upper(char c)
{
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool EqualNoCase(const char* a, const char* b)
{
  for (; *a && *b; a++, b++)
    if (Upper(*a) != Upper(*b))
      return false;
  return *a == *b;
}

// The archive's own comparison: equal up to the end of the shorter name.
bool PrefixNoCase(const char* a, const char* b)
{
  for (; *a && *b; a++, b++)
    if (Upper(*a) != Upper(*b))
      return false;
  return true;
}

bool ValidHandle(int handle)
{
  return handle >= 0 && handle < RES_MAX_HANDLES && s_handles[handle].offset != RES_HANDLE_FREE;
}

// Waits for the archive's pending read, keeping the screen alive with busy frames.
void WaitWithBusyFrames(int handle)
{
  const int32_t wait_for_swap = s_wait_for_swap ? *s_wait_for_swap : 0;
  if (s_wait_for_swap)
    *s_wait_for_swap = 0;
  while (!ResFileIsReadDone(handle))
    if (s_busy_frame)
      s_busy_frame();
  if (s_wait_for_swap)
    *s_wait_for_swap = wait_for_swap;
}
} // namespace

const char* ResFileEntry::Name() const
{
  return reinterpret_cast<const char*>(static_cast<uintptr_t>(name));
}

bool ResParseHeader(const char* header, int header_len, ResDirectoryHeader* out)
{
  const char* p = header;
  const char* end = header + (header_len < RES_HEADER_BYTES ? header_len : RES_HEADER_BYTES);
  uint32_t count, record_size, base;
  if (!ParseDecimal(p, end, count) || !ParseDecimal(p, end, record_size) ||
      !ParseDecimal(p, end, base))
    return false;
  // The character after the third number is the separator before the directory.
  if (p >= end)
    return false;
  // A record must hold the binary entry, a name of one character and its ending space.
  if (record_size < RES_ENTRY_BINARY_SIZE + 2 || record_size > 4096 || count > 65536)
    return false;
  out->count = static_cast<int>(count);
  out->record_size = static_cast<int>(record_size);
  out->data_base = base;
  out->directory_offset = static_cast<uint32_t>(p - header) + 1;
  return true;
}

bool ResParseDirectory(char* directory, const ResDirectoryHeader& header)
{
  // Parse every record before writing any, so a refused directory is left as it was read.
  for (int pass = 0; pass < 2; pass++)
    for (int i = 0; i < header.count; i++)
    {
      char* record = directory + static_cast<size_t>(i) * static_cast<size_t>(header.record_size);
      const char* end = record + header.record_size;
      const char* p = record;
      uint32_t v[5];
      for (uint32_t& value : v)
        if (!ParseDecimal(p, end, value))
          return false;
      char* name = record + (p - record) + 1;
      if (name - record < RES_ENTRY_BINARY_SIZE || name >= end)
        return false;
      char* stop = static_cast<char*>(std::memchr(name, ' ', static_cast<size_t>(end - name)));
      if (!stop || stop == name)
        return false;
      const uint64_t absolute = uint64_t{header.data_base} + v[0];
      if (absolute > 0xFFFFFFFFu)
        return false;
      if (pass == 0)
        continue;
      *stop = 0;
      const ResFileEntry entry{static_cast<uint32_t>(absolute),
                               v[1],
                               static_cast<uint32_t>(reinterpret_cast<uintptr_t>(name)),
                               v[2],
                               v[3],
                               v[4]};
      std::memcpy(record, &entry, sizeof entry);
    }
  return true;
}

ResFileEntry ResReadEntry(const char* record)
{
  // Records lie at any byte: the record size is the archive's, not a multiple of 4.
  ResFileEntry entry;
  std::memcpy(&entry, record, sizeof entry);
  return entry;
}

const char* ResFindEntry(const char* directory, const ResDirectoryHeader& header, const char* name)
{
  const char* prefix = nullptr;
  for (int i = 0; i < header.count; i++)
  {
    const char* record =
        directory + static_cast<size_t>(i) * static_cast<size_t>(header.record_size);
    const char* entry_name = ResReadEntry(record).Name();
    if (EqualNoCase(entry_name, name))
      return record;
    if (!prefix && PrefixNoCase(entry_name, name))
      prefix = record;
  }
  return prefix;
}

int LoadResFile(const char* name)
{
  TimeSpent spent;
  std::printf("Loaded resfile:%s\n", name);
  FreeHandles();
  UnloadResFile();
  std::snprintf(s_archive_name, sizeof s_archive_name, "%s", name);
  if (std::strcmp(name, "no-such-file") == 0)
    return -1;
  PlatFile* file = platfileOpen(name, 1);
  if (!file)
    return -1;
  char header[RES_HEADER_BYTES];
  const int got = platfileRead(file, header, RES_HEADER_BYTES);
  ResDirectoryHeader h{};
  if (got <= 0 || !ResParseHeader(header, got, &h))
  {
    std::printf("Bad resfile directory:%s\n", name);
    platfileClose(file);
    return -1;
  }
  const size_t bytes = static_cast<size_t>(h.count) * static_cast<size_t>(h.record_size);
  char* directory = static_cast<char*>(FwAlloc(bytes ? bytes : 16));
  if (!directory || platfileSeek(file, static_cast<int>(h.directory_offset)) < 0 ||
      platfileRead(file, directory, static_cast<int>(bytes)) != static_cast<int>(bytes) ||
      !ResParseDirectory(directory, h))
  {
    std::printf("Bad resfile directory:%s\n", name);
    FwFree(directory);
    platfileClose(file);
    return -1;
  }
  s_archive = file;
  s_directory = directory;
  s_header = h;
  return h.count;
}

void UnloadResFile()
{
  if (s_archive)
  {
    platfileWait(s_archive);
    platfileClose(s_archive);
  }
  FwFree(s_directory);
  s_archive = nullptr;
  s_directory = nullptr;
  s_header = {};
  FreeHandles();
}

int ResFileOpen(const char* name)
{
  TimeSpent spent;
  if (!s_handles_ready)
    FreeHandles();
  for (const char* p = name; *p; p++)
    if (*p == '/' || *p == '\\')
      name = p + 1;
  std::snprintf(s_last_file, sizeof s_last_file, "%s%s, entry %s", s_archive_name,
                s_directory ? "" : " (missing or damaged)", name);
  if (!s_directory)
    return -1;
  const char* record = ResFindEntry(s_directory, s_header, name);
  if (!record)
    return -1;
  const ResFileEntry entry = ResReadEntry(record);
  for (int i = 0; i < RES_MAX_HANDLES; i++)
    if (s_handles[i].offset == RES_HANDLE_FREE)
    {
      s_handles[i] = {entry.offset, entry.size, 0, entry};
      return i;
    }
  return -1;
}

const char* ResLastFile()
{
  return s_last_file;
}

int ResFileRead(int handle, void* buffer, int count)
{
  if (!ValidHandle(handle))
    return 0;
  ResFileHandle& h = s_handles[handle];
  const int64_t left = int64_t{h.size} - h.position;
  if (count > left)
    count = static_cast<int>(left);
  if (count <= 0)
    return 0;
  if (s_async)
  {
    if (ResFileReadAsync(handle, buffer, count) != count)
      return -1;
    WaitWithBusyFrames(handle);
    return platfileReadFailed(s_archive) ? -1 : count;
  }
  TimeSpent spent;
  if (platfileSeek(s_archive, static_cast<int>(h.offset + h.position)) < 0)
    return -1;
  const int got = platfileRead(s_archive, buffer, count);
  if (got < 0)
    return -1;
  h.position += static_cast<uint32_t>(got);
  return got;
}

int ResFileReadAsync(int handle, void* buffer, int count)
{
  TimeSpent spent;
  if (!ValidHandle(handle))
    return 0;
  ResFileHandle& h = s_handles[handle];
  const int64_t left = int64_t{h.size} - h.position;
  if (count > left)
    count = static_cast<int>(left);
  if (count <= 0)
    return 0;
  std::memset(buffer, 0, static_cast<size_t>(count));
  if (platfileReadAsync(s_archive, static_cast<int>(h.offset + h.position), buffer, count) < 0)
    return -1;
  h.position += static_cast<uint32_t>(count);
  s_pending = handle;
  return count;
}

int ResFileIsReadDone(int handle)
{
  TimeSpent spent;
  if (handle < 0 || !s_archive)
    return 0;
  const int done = platfileIsReadDone(s_archive);
  if (done)
    s_pending = -1;
  return done;
}

int ResFileSeek(int handle, int offset, int mode)
{
  TimeSpent spent;
  if (!ValidHandle(handle))
    return 0;
  ResFileHandle& h = s_handles[handle];
  int64_t pos = mode == 1 ? int64_t{offset} : int64_t{h.position} + offset;
  if (pos < 0)
    pos = 0;
  if (pos > h.size)
    pos = h.size;
  h.position = static_cast<uint32_t>(pos);
  return static_cast<int>(pos);
}

int ResFileSize(int handle)
{
  return ValidHandle(handle) ? static_cast<int>(s_handles[handle].size) : 0;
}

int ResFileGetInfo(int handle, int* channels, int* rate, int* bits)
{
  if (!ValidHandle(handle))
    return 0;
  const ResFileEntry& e = s_handles[handle].entry;
  *channels = static_cast<int>(e.channels);
  *rate = static_cast<int>(e.rate);
  *bits = static_cast<int>(e.bits);
  return 1;
}

int ResFileClose(int handle)
{
  TimeSpent spent;
  if (!ValidHandle(handle))
    return 0;
  if (handle == s_pending)
  {
    platfileWait(s_archive);
    s_pending = -1;
  }
  s_handles[handle].offset = RES_HANDLE_FREE;
  return 0;
}

void ResFileSetAsync(int on)
{
  s_async = on;
}

void ResFileSetBusyFrame(ResBusyFrame frame, int32_t* wait_for_swap)
{
  s_busy_frame = frame;
  s_wait_for_swap = wait_for_swap;
}

uint32_t ResFileTime()
{
  return s_time;
}
