// fileio.h -- the main processor's file I/O: open, read, write, seek and close on devices.
//
// Devices: "cdrom0:" (read-only, the disc in the drive: "cdrom0:\\NAME.EXT;1" and the like,
// found case-insensitively) and "host:" / "host0:" (read-write, inside CONSOLE_HOST_ROOT; a path
// that would leave the root is refused). Descriptors come from a fixed table shared by every
// thread of the program. The platform's file calls that the system names are thin entry points
// over these.
#pragma once

#include <cstdint>

namespace console::ee
{
// Open flags (values as programs pass them).
constexpr int FIO_RDONLY = 0x0001;
constexpr int FIO_WRONLY = 0x0002;
constexpr int FIO_RDWR = 0x0003;
constexpr int FIO_APPEND = 0x0100;
constexpr int FIO_CREAT = 0x0200;
constexpr int FIO_TRUNC = 0x0400;

// Seek origins.
constexpr int FIO_SEEK_SET = 0;
constexpr int FIO_SEEK_CUR = 1;
constexpr int FIO_SEEK_END = 2;

// Results: a non-negative value on success, one of these on failure.
constexpr int FIO_ENOENT = -2;      // no such file
constexpr int FIO_EIO = -5;         // a disc read failed
constexpr int FIO_EBADF = -9;       // not an open descriptor, or opened without that access
constexpr int FIO_EACCES = -13;     // refused: the path would leave the host root
constexpr int FIO_ENODEV = -19;     // unknown device
constexpr int FIO_EISDIR = -21;     // a folder
constexpr int FIO_EINVAL = -22;     // bad flags, origin or resulting offset
constexpr int FIO_EMFILE = -24;     // every descriptor is in use
constexpr int FIO_EROFS = -30;      // writing to the disc
constexpr int FIO_ENOMEDIUM = -123; // no disc in the drive

constexpr int FIO_MAX_FILES = 32; // open files at once, all devices together

// Opens a file; returns its descriptor (>= 0) or a negative FIO_E* code. The path's device
// decides where it is; FIO_CREAT, FIO_TRUNC and FIO_APPEND apply to "host" files only.
int FioOpen(const char* path, int flags);

// Closes a descriptor: 0 or FIO_EBADF.
int FioClose(int fd);

// Reads up to size bytes at the file's position: the bytes read (0 at the end) or an error.
int FioRead(int fd, void* buffer, int size);

// Writes size bytes at the file's position (the end with FIO_APPEND): the bytes written or an
// error (FIO_EBADF for a file opened read-only, the disc's files included).
int FioWrite(int fd, const void* buffer, int size);

// Moves the position: the new position or an error (a negative result position is FIO_EINVAL).
int FioLseek(int fd, int offset, int whence);

// Closes every open file (the file system's reset; tests start from it).
void FioReset();
} // namespace console::ee
