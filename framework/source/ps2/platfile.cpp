// platfile.cpp -- platform files over the console's file I/O: media mode, path rules, opens
// with retries, sector reads through an aligned bounce buffer, the one pending read.
#include "framework/source/platfile.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "console/ee/fileio.h"
#include "console/ee/heap.h"
#include "console/ee/kernel.h"
#include "console/hw/disc.h"
#include "framework/source/fwmem.h"

namespace
{
namespace ee = console::ee;

constexpr int NUM_PLATFILES = 5;
constexpr int SECTOR = 2048;
// The console retries a failed open or read for ever; a file that is gone for good would hang
// the program, so a few attempts are made, each after the disc-error hook, and then it fails.
constexpr int OPEN_ATTEMPTS = 5;
constexpr int READ_ATTEMPTS = 5;
// A disc read completes at the second completion check after it was started.
constexpr int READ_POLLS = 1;

int s_media_word = 0;
} // namespace

struct PlatFile
{
  int32_t fd = -1;
  uint32_t position = 0;
  uint32_t lsn = 0;
  uint32_t size = 0;
  int32_t busy = 0;
  int32_t count = 0;
  uint8_t* destination = nullptr;
  int32_t sectorOffset = 0;
  // Our additions: where the pending read starts, polls left before it completes, and whether
  // the last read failed.
  int32_t readStart = 0;
  int32_t pollsLeft = 0;
  int32_t failed = 0;
};

namespace
{
PlatFile s_files[NUM_PLATFILES];
uint8_t* s_bounce = nullptr;

void (*s_disc_error_hook)() = nullptr;

void DiscErrorHook()
{
  if (s_disc_error_hook)
    s_disc_error_hook();
}

std::string UpperAZ(const char* s)
{
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
  return out;
}

bool IsOpen(const PlatFile* f)
{
  return f && f >= s_files && f < s_files + NUM_PLATFILES && f->fd >= 0;
}

// Reads count bytes at offset, repeating a read the drive refuses; bytes read or -1.
int ReadAt(const PlatFile* f, int offset, void* buffer, int count)
{
  for (int attempt = 0; attempt < READ_ATTEMPTS; attempt++)
  {
    if (ee::FioLseek(f->fd, offset, ee::FIO_SEEK_SET) < 0)
      return -1;
    const int got = ee::FioRead(f->fd, buffer, count);
    if (got >= 0)
      return got;
    std::printf("platfile: read of %d bytes at %d refused (%d), retrying\n", count, offset, got);
    DiscErrorHook();
  }
  return -1;
}

// Runs the pending disc read of f: whole sectors into the bounce buffer (or straight into an
// aligned whole-sector destination), then the requested bytes to the destination.
void CompleteRead(PlatFile* f)
{
  const int first = f->readStart / SECTOR;
  const int sectors = (f->readStart + f->count - 1) / SECTOR - first + 1;
  const int bytes = sectors * SECTOR;
  uint8_t* target = s_bounce ? s_bounce : f->destination;
  const int got = ReadAt(f, first * SECTOR, target, bytes);
  if (got < 0)
    f->failed = 1;
  else
  {
    // The last sector of a file is short; bytes asked for past the file's end (a cut file
    // whose directory promises more) fail the read rather than arrive as zeros.
    f->failed = got < f->sectorOffset + f->count;
    if (got < bytes)
      std::memset(target + got, 0, static_cast<size_t>(bytes - got));
    if (s_bounce)
      std::memcpy(f->destination, s_bounce + f->sectorOffset, static_cast<size_t>(f->count));
  }
  ee::HeapFree(s_bounce);
  s_bounce = nullptr;
  f->busy = 0;
}
} // namespace

void SetMediaMode(int mode)
{
  s_media_word = (s_media_word & ~3) | (mode & 3);
}
int GetMediaMode()
{
  return s_media_word & 3;
}
bool IsHostMedia()
{
  return GetMediaMode() == MEDIA_HOST;
}
bool IsCdMedia()
{
  return GetMediaMode() == MEDIA_CD;
}
bool IsDvdMedia()
{
  return GetMediaMode() == MEDIA_DVD;
}
bool IsDiscMedia()
{
  return IsCdMedia() || IsDvdMedia();
}

PlatFile* platfileOpen(const char* name, int kind)
{
  std::string path;
  if (IsHostMedia())
    path = std::string(kind == 1 ? "host0:classic\\" : "host0:") + name;
  else
    path = std::string(kind == 1 ? "cdrom0:\\CLASSIC\\" : "cdrom0:\\") + UpperAZ(name) + ";1";
  for (int attempt = 0; attempt < OPEN_ATTEMPTS; attempt++)
  {
    for (PlatFile& f : s_files)
    {
      if (f.fd >= 0)
        continue;
      const int fd = ee::FioOpen(path.c_str(), ee::FIO_RDONLY);
      if (fd < 0)
        break;
      f = PlatFile{};
      f.fd = fd;
      if (IsHostMedia())
        return &f;
      auto disc = console::hw::CurrentDisc();
      auto found = disc ? disc->Find(path.substr(7)) : std::nullopt;
      if (found)
      {
        f.lsn = found->lsn;
        f.size = found->size;
        return &f;
      }
      std::printf("sceCdSearchFile() failed (0x%x)!\n", 0x13);
      ee::FioClose(fd);
      f.fd = -1;
      DiscErrorHook();
    }
    std::printf("Could not open %s\n", path.c_str());
    DiscErrorHook();
  }
  return nullptr;
}

int platfileRead(PlatFile* file, void* buffer, int count)
{
  if (!IsOpen(file))
    return -1;
  const int got = ReadAt(file, static_cast<int>(file->position), buffer, count);
  if (got > 0)
    file->position += static_cast<uint32_t>(got);
  return got;
}

int platfileSeek(PlatFile* file, int offset)
{
  if (!IsOpen(file))
    return -1;
  const int r = ee::FioLseek(file->fd, offset, ee::FIO_SEEK_SET);
  if (r >= 0)
    file->position = static_cast<uint32_t>(r);
  return r;
}

void platfileClose(PlatFile* file)
{
  if (!IsOpen(file))
    return;
  platfileWait(file);
  ee::FioClose(file->fd);
  *file = PlatFile{};
}

int platfileReadAsync(PlatFile* file, int offset, void* buffer, int count)
{
  if (!IsOpen(file) || count < 0 || offset < 0)
    return -1;
  platfileWait(file);
  if (IsHostMedia())
  {
    const int got = ReadAt(file, offset, buffer, count);
    file->failed = got != count;
    file->position = static_cast<uint32_t>(offset + (got > 0 ? got : 0));
    return count;
  }
  const int first = offset / SECTOR;
  const int sectors = (offset + count - 1) / SECTOR - first + 1;
  ee::HeapFree(s_bounce);
  s_bounce = nullptr;
  if ((reinterpret_cast<uintptr_t>(buffer) & 63) != 0 || count != sectors * SECTOR ||
      offset % SECTOR != 0)
  {
    s_bounce =
        static_cast<uint8_t*>(ee::HeapAllocAligned(64, static_cast<size_t>(sectors) * SECTOR));
    if (!s_bounce)
    {
      std::printf("platfileReadAsync() out of memory.\n");
      return -1;
    }
  }
  file->destination = static_cast<uint8_t*>(buffer);
  file->sectorOffset = offset % SECTOR;
  file->readStart = offset;
  file->count = count;
  file->busy = 1;
  file->failed = 0;
  file->pollsLeft = READ_POLLS;
  file->position += static_cast<uint32_t>(count);
  return count;
}

int platfileIsReadDone(PlatFile* file)
{
  if (!IsOpen(file) || !file->busy || IsHostMedia())
    return 1;
  if (file->pollsLeft > 0)
  {
    file->pollsLeft--;
    ee::PollHardware();
    return 0;
  }
  CompleteRead(file);
  return 1;
}

int platfileReadFailed(PlatFile* file)
{
  return IsOpen(file) ? file->failed : 1;
}

void platfileWait(PlatFile* file)
{
  while (!platfileIsReadDone(file))
    ee::DelayThread(100);
}

void platfileSetDiscErrorHook(void (*hook)())
{
  s_disc_error_hook = hook;
}

int platfileOpenCount()
{
  int n = 0;
  for (const PlatFile& f : s_files)
    n += f.fd >= 0;
  return n;
}

void* FwAlloc(size_t size, size_t align)
{
  return ee::HeapAllocAligned(align < 16 ? 16 : align, size);
}

void FwFree(void* p)
{
  ee::HeapFree(p);
}

size_t FwHeapFreeTotal()
{
  return ee::HeapFreeTotal();
}

size_t FwHeapLargestFree()
{
  return ee::HeapLargestFree();
}

uint32_t FwReadTimer()
{
  return ee::GetCycleCount();
}
