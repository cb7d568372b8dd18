// file.cpp -- the world data reader's file layer.
#include "boat/engine/file.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "boat/engine/flow.h"
#include "boat/engine/mem.h"
#include "boat/engine/util.h"
#include "boat/engine/watchdog.h"
#include "console/ee/fileio.h"
#include "port/di_rpc_ee.h"
#include "port/ps2Helper.h"
#include "port/ps2LinearLoad.h"

namespace
{
FileRecord s_records[FILE_RECORDS];
FileRecord* s_current;
// The disk image's read windows. A load that takes turns between a few places of one file
// (a shared record and the records that refer to it) would read the same 64 KB again at every
// turn with a single window; the least recently used window is the one retagged. The first
// window comes from the game heap; the others are fixed, so the heap's layout is unchanged.
constexpr int FILE_WINDOWS = 4;
struct Window
{
  uint8_t* bytes;
  int32_t handle;
  int32_t start;
  uint32_t used; // the use count at its last use
};
Window s_windows[FILE_WINDOWS] = {
    {nullptr, -1, -1, 0}, {nullptr, -1, -1, 0}, {nullptr, -1, -1, 0}, {nullptr, -1, -1, 0}};
alignas(64) uint8_t s_spareWindows[FILE_WINDOWS - 1][FILE_WINDOW_SIZE];
uint32_t s_windowUses;
uint8_t* s_window; // the heap's window, kept over a second set-up

void ForgetWindows(int32_t handle, bool all)
{
  for (Window& w : s_windows)
    if (all || w.handle == handle)
    {
      w.handle = -1;
      w.start = -1;
      w.used = 0;
    }
}

// The window holding the byte at `at` of the file, read there when none does; nullptr when
// the read fails.
Window* WindowFor(const FileRecord* file, uint32_t at)
{
  Window* oldest = &s_windows[0];
  for (Window& w : s_windows)
  {
    if (w.handle == file->handle && w.start >= 0 && at >= static_cast<uint32_t>(w.start) &&
        at < static_cast<uint32_t>(w.start) + FILE_WINDOW_SIZE)
    {
      w.used = ++s_windowUses;
      return &w;
    }
    if (w.used < oldest->used)
      oldest = &w;
  }
  const uint32_t start = at & ~(FILE_WINDOW_SIZE - 1);
  // The last window of a file stops at its end.
  const auto want = static_cast<int32_t>(std::min<uint32_t>(FILE_WINDOW_SIZE, file->size - start));
  if (diReadSync(file->handle, oldest->bytes, static_cast<int32_t>(start), want) != want)
  {
    oldest->handle = -1;
    oldest->start = -1;
    oldest->used = 0;
    return nullptr;
  }
  oldest->handle = file->handle;
  oldest->start = static_cast<int32_t>(start);
  oldest->used = ++s_windowUses;
  return oldest;
}
int s_accessLog;
const char* const ACCESS_LOG_NAME = "r2access.txt";

constexpr uint32_t OPEN_TIMEOUT = 10000;
constexpr uint32_t READ_TIMEOUT = 20000;

void Free(FileRecord* r)
{
  r->handle = -1;
  r->size = 0;
  r->position = 0;
  r->name[0] = 0;
  r->index = nullptr;
  r->indexLength = 0;
}

std::string PathOf(const char* name)
{
  if (GSettings.bCd)
  {
    std::string path = std::string("cdrom0:\\") + name + ";1";
    for (size_t i = 7; i < path.size(); ++i)
      path[i] = util_ToUpper(path[i]);
    return path;
  }
  return std::string("host0:") + name;
}

// Fills the destination from the disk image through the 64 KB windows.
int32_t ReadThroughWindow(uint8_t* out, int32_t count, FileRecord* file)
{
  int32_t done = 0;
  while (done < count)
  {
    const uint32_t at = file->position + static_cast<uint32_t>(done);
    const Window* w = WindowFor(file, at);
    if (!w)
      break;
    const uint32_t inWindow = at - static_cast<uint32_t>(w->start);
    const auto piece = static_cast<int32_t>(
        std::min<uint32_t>(FILE_WINDOW_SIZE - inWindow, static_cast<uint32_t>(count - done)));
    std::memcpy(out + done, w->bytes + inWindow, static_cast<size_t>(piece));
    done += piece;
  }
  return done;
}
} // namespace

int file_Init()
{
  // A second set-up closes what is still open rather than forgetting the host handles. Before
  // the first one the records are zero, not free, so they are only cleared.
  const bool again = s_window != nullptr;
  for (FileRecord& r : s_records)
  {
    if (again && r.handle >= 0)
      file_Close(&r);
    Free(&r);
  }
  s_current = nullptr;
  if (!s_window)
    s_window = static_cast<uint8_t*>(mem_Alloc(FILE_WINDOW_SIZE));
  s_windows[0].bytes = s_window;
  for (int i = 1; i < FILE_WINDOWS; ++i)
    s_windows[i].bytes = s_spareWindows[i - 1];
  ForgetWindows(-1, true);
  s_windowUses = 0;
  s_accessLog = 0;
  (void)ACCESS_LOG_NAME;
  return 1;
}

FileRecord* file_Open(const char* name)
{
  if (util_StrLen(name) > FILE_NAME_MAX)
    return nullptr;
  watchdog_PushTimeout(OPEN_TIMEOUT);
  FileRecord* slot = nullptr;
  for (FileRecord& r : s_records)
  {
    if (r.handle >= 0 && util_StrCmp(r.name, name) == 0)
    {
      s_current = &r;
      watchdog_PopTimeout();
      return &r;
    }
    if (r.handle < 0 && !slot)
      slot = &r;
  }
  // A fourth file while three are open is refused: taking a record in use would lose its
  // handle and cached index.
  if (!slot)
  {
    watchdog_PopTimeout();
    return nullptr;
  }
  int32_t handle;
  int32_t size = 0;
  const bool image = diIsImageOpen();
  if (image)
    handle = diSearchFile(name, &size, nullptr, nullptr, nullptr);
  else
    handle = console::ee::FioOpen(PathOf(name).c_str(), console::ee::FIO_RDONLY);
  if (handle < 0)
  {
    watchdog_PopTimeout();
    return nullptr;
  }
  if (!image)
  {
    size = console::ee::FioLseek(handle, 0, console::ee::FIO_SEEK_END);
    console::ee::FioLseek(handle, 0, console::ee::FIO_SEEK_SET);
    if (size < 0)
    {
      console::ee::FioClose(handle);
      watchdog_PopTimeout();
      return nullptr;
    }
  }
  Free(slot);
  slot->handle = handle;
  slot->size = static_cast<uint32_t>(size);
  util_StrCpy(slot->name, name);
  s_current = slot;
  watchdog_PopTimeout();
  return slot;
}

int32_t file_Read(void* destination, int32_t, int32_t count, FileRecord* file)
{
  if (!file || file->handle < 0 || count <= 0)
    return 0;
  watchdog_PushTimeout(READ_TIMEOUT);
  int32_t delivered;
  if (llIsPlaying())
  {
    delivered = llTransfer(destination, count);
    if (delivered < count)
      llEndShortReplay(delivered, count);
  }
  else
  {
    const uint32_t left = file->position < file->size ? file->size - file->position : 0;
    const auto want = static_cast<int32_t>(std::min<uint32_t>(left, static_cast<uint32_t>(count)));
    if (diIsImageOpen())
    {
      delivered = ReadThroughWindow(static_cast<uint8_t*>(destination), want, file);
    }
    else
    {
      delivered = 0;
      if (console::ee::FioLseek(file->handle, static_cast<int32_t>(file->position),
                                console::ee::FIO_SEEK_SET) >= 0)
        delivered = std::max(0, console::ee::FioRead(file->handle, destination, want));
    }
    if (llIsRecording())
      llTransfer(destination, count);
  }
  file->position += static_cast<uint32_t>(std::max(0, delivered));
  watchdog_PopTimeout();
  return delivered;
}

int file_Seek(FileRecord* file, int32_t offset, int whence)
{
  if (!file || file->handle < 0)
    return 0;
  watchdog_PushTimeout(OPEN_TIMEOUT);
  int ok = 0;
  if (diIsImageOpen())
  {
    const int64_t to = (whence == 1 ? static_cast<int64_t>(file->position) : 0) + offset;
    if ((whence == 0 || whence == 1) && to >= 0 && to <= INT32_MAX)
    {
      file->position = static_cast<uint32_t>(to);
      ok = 1;
    }
  }
  else
  {
    const int at = console::ee::FioLseek(
        file->handle, offset, whence == 1 ? console::ee::FIO_SEEK_CUR : console::ee::FIO_SEEK_SET);
    if (at >= 0 && (whence == 0 || whence == 1))
    {
      file->position = static_cast<uint32_t>(at);
      ok = 1;
    }
  }
  watchdog_PopTimeout();
  return ok;
}

int file_Close(FileRecord* file)
{
  if (!file || file->handle < 0)
    return 1;
  watchdog_PushTimeout(OPEN_TIMEOUT);
  if (!diIsImageOpen())
    console::ee::FioClose(file->handle);
  ForgetWindows(file->handle, false);
  Free(file);
  if (s_current == file)
    s_current = nullptr;
  watchdog_PopTimeout();
  return 1;
}

int file_GetPreload(uint32_t* count, void** index)
{
  if (!s_current || !s_current->index)
    return 0;
  *count = s_current->indexLength;
  *index = s_current->index.get();
  return 1;
}

void file_SetPreload(uint32_t count, void* index)
{
  if (!s_current)
    return;
  s_current->indexLength = count;
  s_current->index = index ? console::ee::Ptr32<void>(index) : nullptr;
}

int file_SetAccessLog(int on)
{
  const int previous = s_accessLog;
  s_accessLog = on;
  return previous;
}

void file_PreOpenHook(int) {}
void file_InitHook() {}

const FileRecord* file_GetRecords()
{
  return s_records;
}
