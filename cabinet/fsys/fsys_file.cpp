// fsys_file.cpp -- the game's whole-file helpers over "d0" and the first mount, each failure
// kept on screen while the frames go by.
#include "cabinet/disk/hd.h"
#include "cabinet/fsys/fsys.h"
#include "cabinet/kernel/cab_status.h"
#include "cabinet/kernel/cab_video.h"
#include "cabinet/libc/cab_libc.h"
#include "cabinet/video/txt.h"

namespace
{
// Opens, reads and writes files by directory and name, waiting for each queued request before
// going on. RdFile, WrFile and read_file_section share one course: OpenOrStop takes a request and
// a path slot, the transfer runs, and CloseAndFree gives both back. A failed open or transfer in
// them does not return to the caller but ends in Stop; open_file itself hands a failed open back
// as null. The paths begin with /d0, the name fsys_mount_once mounts.
constexpr uint32_t HELPER_TIMEOUT = 5000000;
constexpr int FATAL_ROW = 24;

// Paths of the helpers' opens: a few at a time, since each is freed when its file closes.
constexpr int PATHS = 4;
constexpr uint32_t PATH_BYTES = 600;
char s_paths[PATHS][PATH_BYTES];
bool s_path_used[PATHS];

// Hands out the first free slot, or null when the four are taken; open_file turns that null into a
// stop.
char* PathAlloc()
{
  for (int i = 0; i < PATHS; i++)
    if (!s_path_used[i])
    {
      s_path_used[i] = true;
      return s_paths[i];
    }
  return nullptr;
}

[[noreturn]] void Stop(const char* line1, const char* line2, const char* line3)
{
  CabFrameModeSet(7);
  txt_print(0, FATAL_ROW, line1, TXT_LIGHT);
  txt_print(0, FATAL_ROW + 1, line2, TXT_LIGHT);
  txt_print(0, FATAL_ROW + 2, line3, TXT_LIGHT);
  for (;;)
    CabFrameWait(0);
}

[[noreturn]] void StopStatus(const char* caller, const char* path, uint32_t status)
{
  char head[80], text[80];
  libc::snprintf(head, sizeof head, "%s: Error reading file:", caller);
  CabStatusText(status, text, sizeof text);
  Stop(head, path, text);
}

// The low byte alone decides: 0x100 passes, 0x101 fails.
bool Failed(uint32_t status)
{
  return (status & 0xFF) != 0;
}

struct Opened
{
  QioIOQ* q;
  char* path;
};

// Opens for `caller`, or stops on its screen.
Opened OpenOrStop(const char* caller, const char* dir, const char* name, int mode,
                  FsysOpenSpec* spec)
{
  QioIOQ* q = qio_getioq();
  if (!q)
    StopStatus(caller, name, QIO_NOIOQ);
  // Set before the open, so that the open itself already runs under the limit.
  q->timeout = HELPER_TIMEOUT;
  char* path = open_file(dir, name, q, spec, mode);
  if (!path)
  {
    // open_file has freed its slot by now, so the path is built again here for the screen.
    char shown[PATH_BYTES];
    libc::snprintf(shown, sizeof shown, "/d0%s%s%s%s", *dir == '/' ? "" : "/", dir,
                   *name == '/' ? "" : "/", name);
    StopStatus(caller, shown, q->iostatus);
  }
  return {q, path};
}

// The path's slot is freed after the close has finished, and the request last, since the close and
// its wait still use it.
void CloseAndFree(Opened& o)
{
  fsys_wait(o.q, qio_close(o.q));
  open_file_free(o.path);
  qio_freeioq(o.q);
}

// Reads up to `count` bytes at the descriptor's position; the end of the file is no failure.
uint32_t ReadAll(const char* caller, Opened& o, void* buffer, uint32_t count)
{
  const uint32_t status = fsys_wait(o.q, qio_read(o.q, buffer, int32_t(count)));
  if (Failed(status) && status != QIO_EOF)
    StopStatus(caller, o.path, status);
  return Failed(status) ? 0 : o.q->iocount;
}
} // namespace

// The directory counts from after its last colon, so "a:b:/x" is taken as "/x". The returned path
// belongs to the caller, who gives it to open_file_free once the file is closed.
char* open_file(const char* dir, const char* name, QioIOQ* ioq, FsysOpenSpec* spec, int mode)
{
  for (const char* c = dir; *c; c++)
    if (*c == ':')
      dir = c + 1;
  char* path = PathAlloc();
  // Slashes are added where missing: "cars" and "a.bin" give "/d0/cars/a.bin". A length of
  // PATH_BYTES or more means the text was cut; no free slot gives -1, and both end in the same
  // stop.
  const int n = path ? libc::snprintf(path, PATH_BYTES, "/d0%s%s%s%s", *dir == '/' ? "" : "/", dir,
                                      *name == '/' ? "" : "/", name)
                     : -1;
  if (n < 0 || uint32_t(n) >= PATH_BYTES)
  {
    open_file_free(path);
    char shown[64];
    libc::snprintf(shown, sizeof shown, "/d0%s/%s", dir, name);
    Stop("open_file:", " Ran out of memory while trying to open:", shown);
  }
  uint32_t status;
  if (spec)
  {
    spec->spec.path = path;
    spec->spec.mode = mode;
    status = fsys_wait(ioq, qio_openspc(ioq, &spec->spec));
  }
  else
    status = fsys_wait(ioq, qio_open(ioq, path, mode));
  if (Failed(status))
  {
    open_file_free(path);
    return nullptr;
  }
  return path;
}

// Finds the slot by address, so null or a pointer from elsewhere changes nothing.
void open_file_free(char* path)
{
  for (int i = 0; i < PATHS; i++)
    if (path == s_paths[i])
      s_path_used[i] = false;
}

int RdFile(const char* dir, const char* name, uint32_t size, void* buffer)
{
  Opened o = OpenOrStop("RdFile", dir, name, 0, nullptr);
  // The size comes from the open file, so the check against the buffer has to follow the open.
  const uint32_t need = qio_fd2file(o.q->file)->size;
  // Any buffer smaller than the file is too small; a size of 0 takes the file as it is.
  if (size && size < need)
  {
    char head[PATH_BYTES + 40], sizes[64];
    libc::snprintf(head, sizeof head, "RdFile buffer too small for %s", o.path);
    libc::snprintf(sizes, sizeof sizes, "Available: %lu  Need: %lu", (unsigned long)size,
                   (unsigned long)need);
    Stop(head, sizes, "");
  }
  const uint32_t got = ReadAll("RdFile", o, buffer, need);
  CloseAndFree(o);
  return int(got);
}

int WrFile(const char* dir, const char* name, uint32_t count, const void* buffer)
{
  Opened o = OpenOrStop("WrFile", dir, name, 1, nullptr);
  const uint32_t status = fsys_wait(o.q, qio_write(o.q, buffer, int32_t(count)));
  if (Failed(status))
    StopStatus("WrFile", o.path, status);
  const uint32_t wrote = o.q->iocount;
  CloseAndFree(o);
  return int(wrote);
}

int read_file_section(const char* dir, const char* name, uint32_t offset, uint32_t count,
                      void* buffer)
{
  Opened o = OpenOrStop("read_file_section", dir, name, 0, nullptr);
  if (offset % FSYS_SECTOR)
  {
    char head[64], path[PATH_BYTES + 32];
    libc::snprintf(head, sizeof head, "RdFile - seek to non-sector aligned addr %lu",
                   (unsigned long)offset);
    libc::snprintf(path, sizeof path, "While trying to read %s", o.path);
    Stop(head, path, "");
  }
  const uint32_t size = qio_fd2file(o.q->file)->size;
  uint32_t got = 0;
  if (Failed(fsys_wait(o.q, qio_lseek(o.q, int32_t(offset), 0))))
    StopStatus("read_file_section", o.path, o.q->iostatus);
  if (offset < size)
  {
    // What is left is rounded up to whole sectors and the count down. Were a sector 512 bytes, a
    // size of 1300 at offset 512 would leave 788, rounded to 1024, and a count of 1500 would ask
    // for 1024. A count below one sector asks for 0.
    const uint32_t rest = (size - offset + FSYS_SECTOR - 1) / FSYS_SECTOR * FSYS_SECTOR;
    uint32_t ask = count / FSYS_SECTOR * FSYS_SECTOR;
    if (ask > rest)
      ask = rest;
    got = ReadAll("read_file_section", o, buffer, ask);
  }
  CloseAndFree(o);
  return int(got);
}

// Returns at once when the volume is already in state 2. Otherwise the disk is initialised before
// the mount, and "already mounted" counts as success.
void fsys_mount_once()
{
  if (fsys_volume()->state == 2)
    return;
  hd_init();
  const uint32_t status = fsys_mount("/rd0", "/d0");
  if (status != FSYS_MOUNT_SUCC && status != FSYS_MOUNT_MOUNTED)
  {
    char text[80];
    CabStatusText(status, text, sizeof text);
    CabFrameModeSet(7);
    txt_print(0, 24, "Error mounting filesystem", TXT_LIGHT);
    txt_print(0, 26, text, TXT_LIGHT);
    for (;;)
      CabFrameWait(0);
  }
}
