// fsys.h -- the disk volume "d0" on the raw drive "rd0": the mount (home blocks, headers, the
// index, the free map, every folder hashed in memory), lookups, files through queued I/O with
// the read fallback to later copies and writes to every copy, and the game's whole-file
// helpers whose failures stop on a message screen.
//
// Serves the self-test's start and disk test and the game's loader: fsys_install, fsys_mount,
// fsys_mount_once, fsys_lookup, fsys_volume, fsys_wait, open_file, RdFile, WrFile,
// read_file_section.
#pragma once

#include <cstdint>

#include "cabinet/kernel/qio.h"

// The file system's statuses (facility << 10 | code; a low byte of 0 is success).
enum : uint32_t
{
  FSYS_IO_SUCC = 0x0500,
  FSYS_IO_NOTSUPP = 0x0404,
  FSYS_IO_NOTOPEN = 0x0405,
  FSYS_IO_NOFSQ = 0x0407,
  FSYS_MOUNT_SUCC = 0x0900,
  FSYS_MOUNT_FATAL = 0x0801,
  FSYS_MOUNT_WRONGLVL = 0x0802,
  FSYS_MOUNT_NOMEM = 0x0803,
  FSYS_MOUNT_NOHBLK = 0x0805,
  FSYS_MOUNT_BUSY = 0x080C,
  FSYS_MOUNT_RDHDR = 0x080D,
  FSYS_MOUNT_RDDIR = 0x080E,
  FSYS_MOUNT_CORRUPT = 0x080F,
  FSYS_MOUNT_MOUNTED = 0x0810,
  FSYS_MOUNT_NOSUCHVOL = 0x0811,
  FSYS_MOUNT_NOIOQ = 0x0813,
  FSYS_CREATE_RDONLY = 0x1005,
  FSYS_LOOKUP_SUCC = 0x1900,
  FSYS_LOOKUP_NODIR = 0x1803,
  FSYS_LOOKUP_NOFILE = 0x1804,
  FSYS_LOOKUP_TOODEEP = 0x1805,
  FSYS_OPEN_INVARG = 0x1C01,
  FSYS_OPEN_NOMEM = 0x1C04,
  FSYS_OPEN_NOFID = 0x1C05,
  FSYS_OPEN_NOGEN = 0x1C06,
  FSYS_OPEN_NOTMNT = 0x1C07,
};

// Open mode bits beyond the access in bits 0-1.
constexpr int FSYS_O_APPEND = 0x8, FSYS_O_CREAT = 0x200, FSYS_O_COPY = 1 << 30;
constexpr int FSYS_COPIES = 3, FSYS_EXTENTS = 20, FSYS_MAX_DEPTH = 31, FSYS_BUCKETS = 31;
constexpr uint32_t FSYS_SECTOR = 512;

// What qio_openspc takes to open a file of the volume: the path (or, with a file number, the
// volume's name), then what the open fills in. `copy` is read with FSYS_O_COPY in the mode.
struct FsysOpenSpec
{
  QioOpenSpec spec;
  uint32_t fid;       // generation << 24 | file number; 0: look the path up
  uint32_t allocated; // bytes
  uint32_t size;
  uint32_t zero;
  uint32_t copies;
  uint32_t copy; // 0-2
  uint32_t directory;
  uint32_t mtime, ctime;
};

// The fstat block's words for a file of the volume.
enum : int
{
  FSYS_STAT_MODE = 0, // 0x4000 a folder, 0x8000 a file
  FSYS_STAT_SIZE = 1,
  FSYS_STAT_BLKSIZE = 2,
  FSYS_STAT_BLOCKS = 3,
  FSYS_STAT_MTIME = 4,
  FSYS_STAT_CTIME = 5,
};
constexpr uint32_t FSYS_IOCTL_INFO = 1;

struct FsysExtent
{
  uint32_t lba, count;
};

struct FsysDirNode
{
  FsysDirNode* next; // the bucket's list, in name order
  const char* name;
  uint16_t length;
  uint8_t generation;
  uint32_t fid;
};

// One file number's entry in the mounted volume's table.
struct FsysFile
{
  uint32_t allocated; // sectors
  uint32_t size;
  uint32_t time2, time;
  FsysDirNode** buckets; // folders only
  uint8_t good_copy;     // the copy that last read well
  struct
  {
    FsysExtent* list;
    uint32_t count;
  } sets[FSYS_COPIES];
  uint8_t generation;
  uint8_t valid;
  uint8_t directory;
  uint16_t step; // allocation step in sectors
  QioMutex mutex;
};

struct FsysVolume
{
  int raw;          // descriptor of "/rd0"
  uint32_t sectors; // the drive's
  FsysFile* files;  // the file table
  uint32_t count;   // file numbers
  uint32_t* index;  // the index's data
  FsysExtent* free; // the free map
  uint32_t free_entries, free_sectors;
  uint32_t used_sectors;     // headers and the extents of the copies read
  uint8_t state;             // 0 unmounted, 1 mounting, 2 mounted
  uint32_t mount_alternates; // later copies the mount read from (statistic 59's growth)
  QioMutex mutex;
};

// Installs "d0" (a second call does nothing).
void fsys_install();
// Mounts `raw` ("/rd0") as `volume` ("/d0") from the foreground: 0x0900 or the failure.
uint32_t fsys_mount(const char* raw, const char* volume);
// On the first call identifies the drive and mounts it; a failure stops on its screen.
void fsys_mount_once();
// The mounted volume (state 2), or its state while it is not.
const FsysVolume* fsys_volume();
// Looks `path` up from the root: 0x1900 and the file number, or the failure.
uint32_t fsys_lookup(const char* path, uint32_t* fid);
// Waits, feeding the watchdog, for the operation that `started` on `ioq` (a refusal returned
// at once is its status): the final status.
uint32_t fsys_wait(QioIOQ* ioq, int started);
// Counts a use of a later copy (the statistic stops at 255).
void fsys_stat_alt();

// The whole-file helpers of the game (foreground; a failure stops on its screen).
// Opens "/d0" + dir + name (anything up to a ':' in dir dropped) for `spec`'s mode into
// `ioq`; returns the path it opened (the caller frees it with open_file_free), null with the
// status in ioq when the open failed.
char* open_file(const char* dir, const char* name, QioIOQ* ioq, FsysOpenSpec* spec, int mode);
void open_file_free(char* path);
int RdFile(const char* dir, const char* name, uint32_t size, void* buffer);
int WrFile(const char* dir, const char* name, uint32_t count, const void* buffer);
int read_file_section(const char* dir, const char* name, uint32_t offset, uint32_t count,
                      void* buffer);
