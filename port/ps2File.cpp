// ps2File.cpp -- the two-slot file facility and the picture loader.
#include "port/ps2File.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "console/ee/fileio.h"
#include "console/ee/heap.h"
#include "port/di_rpc_ee.h"
#include "port/di_stream_ee.h"
#include "port/ps2Helper.h"
#include "port/rpc_ee.h"
#if PORT_PROGRAM == PORT_PROGRAM_KLVRN_VX
#include "port/bgm_rpc_ee.h"
#endif

namespace
{
namespace ee = console::ee;
constexpr const char* MODULE = "ps2File";
constexpr int READ_ONLY = 1;

Ps2FileSlot s_slot[PS2_FILE_SLOTS];
// Free before ps2FileInit too.
[[maybe_unused]] const bool s_slotsFree = []
{
  for (Ps2FileSlot& s : s_slot)
    s.handle = -1;
  return true;
}();
char s_path[512];

bool SlotOpen(int slot)
{
  PORT_RPC_CHECK(MODULE, slot >= 0 && slot < PS2_FILE_SLOTS);
  PORT_RPC_CHECK(MODULE, s_slot[slot].handle >= 0);
  return slot >= 0 && slot < PS2_FILE_SLOTS && s_slot[slot].handle >= 0;
}

#if PORT_PROGRAM == PORT_PROGRAM_KLVRN_VX
// The size of an open file (slot checked), asked of the driver once: from the position the
// file is at, then back there.
int32_t SizeOf(Ps2FileSlot& s)
{
  if (s.size < 0)
  {
    const int32_t at = eeGdfTell(s.handle);
    const int32_t rest = eeGdfSeek(s.handle, 0, 2);
    eeGdfSeek(s.handle, at, 0);
    s.size = at >= 0 && rest >= 0 ? at + rest : 0;
  }
  return s.size;
}

// Linear-load replay serves the truck racer's reads outside its direct-access phases.
bool LinerServes()
{
  return GSettings.bLinearLoad && !sysfile_IsDirect();
}

struct Recording
{
  int fd = -1;
  int32_t bytes = 0;
};
Recording s_record;
int32_t s_linerDelivered = 0;

void Record(const void* buffer, int32_t got)
{
  if (s_record.fd < 0 || sysfile_IsDirect() || got <= 0)
    return;
  if (ee::FioWrite(s_record.fd, buffer, got) == got)
    s_record.bytes += got;
  else
  {
    std::printf("liner recording: a write failed; the recording stops\n");
    ee::FioClose(s_record.fd);
    s_record.fd = -1;
  }
}

int32_t OpenFile(const char* name, int)
{
  std::snprintf(s_path, sizeof(s_path), GSettings.bCd ? "cdrom0:%s" : "host0:%s", name);
  return eeGdfOpen(s_path, READ_ONLY);
}

int32_t ReadFile(int32_t handle, void* buffer, int32_t count)
{
  return eeGdfRead(handle, buffer, count, 32);
}

void CloseFile(int32_t handle)
{
  eeGdfClose(handle);
}
#else
int32_t OpenFile(const char* name, int mode)
{
  if (diIsImageOpen())
    return diStreamOpen(name);
  std::snprintf(s_path, sizeof(s_path), "host0:%s", name);
  return ee::FioOpen(s_path, mode);
}

int32_t FileSize(int32_t handle)
{
  if (diIsImageOpen())
    return diStreamGetSize(handle);
  const int32_t size = ee::FioLseek(handle, 0, ee::FIO_SEEK_END);
  ee::FioLseek(handle, 0, ee::FIO_SEEK_SET);
  return size;
}

int32_t ReadFile(int32_t handle, void* buffer, int32_t count)
{
  return diIsImageOpen() ? diStreamRead(handle, buffer, count) : ee::FioRead(handle, buffer, count);
}

void CloseFile(int32_t handle)
{
  if (diIsImageOpen())
    diStreamClose(handle);
  else
    ee::FioClose(handle);
}
#endif
} // namespace

void ps2FileInit()
{
#if PORT_PROGRAM == PORT_PROGRAM_KLVRN_VX
  static bool s_started = false;
  if (s_started)
    return;
  s_started = true;
  eeGdfInit(64, 64);
#endif
  for (Ps2FileSlot& s : s_slot)
    s.handle = -1;
}

int ps2FileOpen(const char* name, int mode)
{
  ps2SetDataFile(name);
#if PORT_PROGRAM == PORT_PROGRAM_KLVRN_VX
  if (LinerServes())
    return PS2_FILE_LINER_SLOT;
#endif
  PORT_RPC_CHECK(MODULE, mode == READ_ONLY);
  int slot = -1;
  for (int i = 0; i < PS2_FILE_SLOTS && slot < 0; ++i)
    if (s_slot[i].handle < 0)
      slot = i;
  PORT_RPC_CHECK(MODULE, slot >= 0);
  if (slot < 0)
    return -1;
#if PORT_PROGRAM == PORT_PROGRAM_HUB
  mode = READ_ONLY;
#endif
  const int32_t handle = OpenFile(name, mode);
  if (handle < 0)
    return -1;
  s_slot[slot].handle = handle;
#if PORT_PROGRAM == PORT_PROGRAM_HUB
  std::printf("---: %s open\n", name);
  std::snprintf(s_slot[slot].name, sizeof(s_slot[slot].name), "%s", name);
#endif
#if PORT_PROGRAM == PORT_PROGRAM_KLVRN_VX
  // Taken when first asked: most of the truck racer's files are read whole by a size they
  // know, and two requests to the driver per open would double the cost of a small file.
  s_slot[slot].size = -1;
#else
  s_slot[slot].size = FileSize(handle);
#endif
  return slot;
}

int32_t ps2FileRead(int slot, void* buffer, int32_t count)
{
#if PORT_PROGRAM == PORT_PROGRAM_KLVRN_VX
  if (slot == PS2_FILE_LINER_SLOT)
  {
    const int32_t got = eeLinerRead(buffer, count);
    s_linerDelivered += got > 0 ? got : 0;
    return got;
  }
  if (!SlotOpen(slot))
    return 0;
  const int32_t got = ReadFile(s_slot[slot].handle, buffer, count);
  Record(buffer, got);
  return got;
#else
  if (!SlotOpen(slot))
    return 0;
  return ReadFile(s_slot[slot].handle, buffer, count);
#endif
}

#if PORT_PROGRAM == PORT_PROGRAM_KLVRN_VX
bool ps2LinerRecordOpen(const char* name)
{
  ps2LinerRecordClose();
  std::snprintf(s_path, sizeof(s_path), "host0:%s", name);
  s_record.fd = ee::FioOpen(s_path, ee::FIO_WRONLY | ee::FIO_CREAT | ee::FIO_TRUNC);
  s_record.bytes = 0;
  if (s_record.fd >= 0)
    return true;
  s_record.fd = -1;
  std::printf("failed to open lin: %s\n", name);
  return false;
}

int32_t ps2LinerRecordClose()
{
  if (s_record.fd >= 0)
    ee::FioClose(s_record.fd);
  s_record.fd = -1;
  return s_record.bytes;
}

bool sysfile_Recording()
{
  return s_record.fd >= 0 && !sysfile_IsDirect();
}

int32_t ps2LinerTakeDelivered()
{
  const int32_t n = s_linerDelivered;
  s_linerDelivered = 0;
  return n;
}
#endif

#if PORT_PROGRAM == PORT_PROGRAM_KLVRN_VX
bool sysfile_ShortCut()
{
  return LinerServes();
}

int32_t sysfile_Seek(int slot, int32_t offset, int32_t whence)
{
  if (LinerServes())
    return 1;
  if (!SlotOpen(slot))
    return -1;
  return eeGdfSeek(s_slot[slot].handle, offset, whence);
}

int32_t sysfile_Tell(int slot)
{
  if (LinerServes())
    return 1;
  if (!SlotOpen(slot))
    return -1;
  return eeGdfTell(s_slot[slot].handle);
}

int32_t sysfile_GetSize(int slot)
{
  if (LinerServes() || slot == PS2_FILE_LINER_SLOT)
    return 1;
  if (!SlotOpen(slot))
    return -1;
  return SizeOf(s_slot[slot]);
}
#endif

void ps2FileClose(int slot)
{
#if PORT_PROGRAM == PORT_PROGRAM_KLVRN_VX
  if (slot == PS2_FILE_LINER_SLOT)
    return;
#endif
  if (!SlotOpen(slot))
    return;
  CloseFile(s_slot[slot].handle);
  s_slot[slot].handle = -1;
}

int32_t ps2FileGetSize(int slot)
{
#if PORT_PROGRAM == PORT_PROGRAM_KLVRN_VX
  return SlotOpen(slot) ? SizeOf(s_slot[slot]) : 0;
#else
  return SlotOpen(slot) ? s_slot[slot].size : 0;
#endif
}

void* d2dLoadFile(const char* name, void* header)
{
  ps2SetDataFile(name);
  static uint8_t s_header[64];
  std::memset(header, 0, 28);
  char path[300];
  if (GSettings.bCd)
  {
    char upper[256];
    std::snprintf(upper, sizeof(upper), "%s", name);
    for (char* p = upper; *p; ++p)
      *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    std::snprintf(path, sizeof(path), "cdrom0:\\%s;1", upper);
  }
  else
    std::snprintf(path, sizeof(path), "host0:%s", name);
  const int fd = ee::FioOpen(path, READ_ONLY);
  if (fd < 0)
    return nullptr;
  std::memset(s_header, 0, sizeof(s_header));
  ee::FioRead(fd, s_header, 64);
  std::memcpy(header, s_header, 28);
  uint32_t size;
  std::memcpy(&size, s_header + 4, 4);
  // The 2D layer's allocator is the system heap's 64-byte-aligned allocation; d2dFree gives
  // the block back there.
  void* block = ee::HeapAllocAligned(64, size ? size : 64);
  if (block)
    ee::FioRead(fd, block, static_cast<int>(size));
  ee::FioClose(fd);
  return block;
}
