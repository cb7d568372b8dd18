// ioman.h -- the I/O processor's file I/O: open, read, write, lseek, close on "host:",
// "host0:" .. "host9:" (one root, CONSOLE_HOST_ROOT) and "cdrom0:" (the disc, read-only).
//
// Results are non-negative on success and negative error numbers (IO_E*) on failure, as
// the modules expect. Thread-safe.
#pragma once

#include <cstdint>

namespace console::iop
{
enum IoFlags : int
{
  IO_RDONLY = 0x0001,
  IO_WRONLY = 0x0002,
  IO_RDWR = 0x0003,
  IO_APPEND = 0x0100,
  IO_CREAT = 0x0200,
  IO_TRUNC = 0x0400,
};

enum IoSeek : int
{
  IO_SEEK_SET = 0,
  IO_SEEK_CUR = 1,
  IO_SEEK_END = 2,
};

enum IoError : int
{
  IO_ENOENT = -2,  // no such file
  IO_EIO = -5,     // the device failed (a disc read error)
  IO_EBADF = -9,   // not an open descriptor
  IO_EACCES = -13, // writing to the disc
  IO_EINVAL = -22, // bad flags, whence or offset
  IO_EMFILE = -24, // every descriptor in use
  IO_ENODEV = -19, // unknown device prefix
};

constexpr int IO_MAX_FILES = 32;

int IoOpen(const char* path, int flags, int mode = 0644); // descriptor >= 0
int IoClose(int fd);
int IoRead(int fd, void* buffer, int size); // bytes read (0 at the end)
int IoWrite(int fd, const void* buffer, int size);
int IoLseek(int fd, int offset, int whence); // new position

// Closes every descriptor (reboot).
void IoCloseAll();
} // namespace console::iop
