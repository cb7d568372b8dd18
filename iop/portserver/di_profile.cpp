// di_profile.cpp -- the read profile's buffers, lines and host file.
#include "iop/portserver/di_profile.h"

#include <cstdio>
#include <cstring>

#include "console/iop/ioman.h"
#include "console/iop/ram.h"
#include "console/iop/stdio.h"
#include "console/iop/sysmem.h"
#include "iop/portserver/adl_iop.h"
#include "iop/portserver/di_main.h"
#include "iop/portserver/iop_common.h"

namespace iop = console::iop;

namespace
{
constexpr const char* MODULE = "di_profile";

struct DiProfile
{
  bool active = false;
  uint32_t capacity = 0;
  uint32_t log = 0; // I/O-processor addresses
  uint32_t line = 0;
  uint32_t used = 0; // bytes pending in the log
  int file = -1;
  int32_t open_reads[ADL_REQUESTS] = {};
};

DiProfile s_profile;

void WritePending()
{
  if (s_profile.used > 0 && s_profile.file >= 0)
    iop::IoWrite(s_profile.file, iop::Translate(s_profile.log, s_profile.used),
                 static_cast<int>(s_profile.used));
  s_profile.used = 0;
}

void Append(const char* text, uint32_t length)
{
  if (s_profile.used + length >= s_profile.capacity)
    WritePending();
  if (length > s_profile.capacity)
    length = s_profile.capacity;
  std::memcpy(static_cast<char*>(iop::Translate(s_profile.log, s_profile.capacity)) +
                  s_profile.used,
              text, length);
  s_profile.used += length;
}

bool Ready(int request)
{
  return s_profile.active && s_profile.file >= 0 && request >= 0 && request < ADL_REQUESTS;
}

// The length of a line formatted into the line buffer (cut to it).
uint32_t LineLength(int n)
{
  if (n < 0)
    return 0;
  return static_cast<uint32_t>(n) < s_profile.capacity ? static_cast<uint32_t>(n)
                                                       : s_profile.capacity - 1;
}

char* Line()
{
  return static_cast<char*>(iop::Translate(s_profile.line, s_profile.capacity));
}
} // namespace

void diProfileInit(uint32_t size)
{
  if (s_profile.active)
    return;
  for (int32_t& r : s_profile.open_reads)
    r = -1;
  s_profile.file = -1;
  s_profile.capacity = size;
  DI_ASSERT(MODULE, size % 4 == 0);
  const uint32_t log = size ? iop::AllocSysMemoryAddr(iop::ALLOC_FIRST, size) : iop::BAD_ADDR;
  const uint32_t line = size ? iop::AllocSysMemoryAddr(iop::ALLOC_FIRST, size) : iop::BAD_ADDR;
  if (log == iop::BAD_ADDR || line == iop::BAD_ADDR)
  {
    iop::Printf("diProfileInit: failed to reserve memory\n");
    if (log != iop::BAD_ADDR)
      iop::FreeSysMemoryAddr(log);
    if (line != iop::BAD_ADDR)
      iop::FreeSysMemoryAddr(line);
    return;
  }
  s_profile.log = log;
  s_profile.line = line;
  s_profile.used = 0;
  s_profile.active = true;
}

void diProfileOpen(const char* path)
{
  if (!s_profile.active)
    return;
  diProfileClose();
  s_profile.file = iop::IoOpen(path, iop::IO_WRONLY | iop::IO_CREAT | iop::IO_TRUNC);
  if (s_profile.file < 0)
  {
    s_profile.file = -1;
    iop::Printf("diProfileOpen: failed to open %s\n", path);
  }
}

void diProfileClose()
{
  if (!s_profile.active || s_profile.file < 0)
    return;
  WritePending();
  iop::IoClose(s_profile.file);
  s_profile.file = -1;
}

void diProfileBegin(int request, int32_t file, uint32_t imageOffset, uint32_t size)
{
  if (!Ready(request))
    return;
  DI_ASSERT(MODULE, s_profile.open_reads[request] == -1);
  char name[128];
  if (diGetFileName(file, name, sizeof(name)) < 0)
    name[0] = '\0';
  const uint32_t n =
      LineLength(std::snprintf(Line(), s_profile.capacity, "BEGIN: %010d\t%010d\t%010d\t%s\r\n",
                               static_cast<int>(adlGetTimeMs()), static_cast<int>(imageOffset),
                               static_cast<int>(size), name));
  Append(Line(), n);
  s_profile.open_reads[request] = file;
}

void diProfileEnd(int request)
{
  if (!Ready(request) || s_profile.open_reads[request] < 0)
    return;
  char name[128];
  if (diGetFileName(s_profile.open_reads[request], name, sizeof(name)) < 0)
    name[0] = '\0';
  const uint32_t n = LineLength(std::snprintf(Line(), s_profile.capacity, "  END: %010d\t%s\r\n",
                                              static_cast<int>(adlGetTimeMs()), name));
  Append(Line(), n);
  s_profile.open_reads[request] = -1;
}
