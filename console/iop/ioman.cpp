// ioman.cpp -- descriptors over host files and disc files.
#include "console/iop/ioman.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <string>
#include <unistd.h>

#include "console/base/log.h"
#include "console/hw/disc.h"
#include "console/hw/hostfs.h"

namespace console::iop
{
namespace
{
struct OpenFile
{
  bool used = false;
  hw::Device device = hw::Device::None;
  int host_fd = -1;
  std::shared_ptr<hw::Disc> disc;
  hw::DiscFile file;
  uint32_t position = 0;
};

struct Files
{
  std::mutex mutex;
  std::array<OpenFile, IO_MAX_FILES> table;
};

Files& State()
{
  // Never destroyed: the clock's interrupt thread may still call in while the process exits.
  static Files& f = *new Files;
  return f;
}

int HostFlags(int flags)
{
  int host = 0;
  switch (flags & IO_RDWR)
  {
  case IO_RDONLY:
    host = O_RDONLY;
    break;
  case IO_WRONLY:
    host = O_WRONLY;
    break;
  case IO_RDWR:
    host = O_RDWR;
    break;
  default:
    return -1;
  }
  if (flags & IO_APPEND)
    host |= O_APPEND;
  if (flags & IO_CREAT)
    host |= O_CREAT;
  if (flags & IO_TRUNC)
    host |= O_TRUNC;
  return host | O_CLOEXEC;
}

OpenFile* Lookup(Files& f, int fd)
{
  if (fd < 0 || fd >= IO_MAX_FILES || !f.table[fd].used)
    return nullptr;
  return &f.table[fd];
}

// Reads from a disc file at its position; whole sectors go straight to the buffer.
int ReadDisc(OpenFile& of, uint8_t* out, int size)
{
  const uint32_t left = of.file.size > of.position ? of.file.size - of.position : 0;
  uint32_t want = std::min<uint32_t>(static_cast<uint32_t>(size), left);
  uint32_t done = 0;
  uint8_t sector[hw::SECTOR_SIZE];
  while (done < want)
  {
    const uint32_t pos = of.position + done;
    const uint32_t lsn = of.file.lsn + pos / hw::SECTOR_SIZE;
    const uint32_t skip = pos % hw::SECTOR_SIZE;
    const uint32_t n = std::min(want - done, hw::SECTOR_SIZE - skip);
    int rc;
    if (skip == 0 && n == hw::SECTOR_SIZE)
    {
      const uint32_t whole = (want - done) / hw::SECTOR_SIZE;
      rc = of.disc->ReadSectors(lsn, whole, out + done);
      if (rc == hw::DISC_OK)
      {
        done += whole * hw::SECTOR_SIZE;
        continue;
      }
    }
    else
    {
      rc = of.disc->ReadSectors(lsn, 1, sector);
      if (rc == hw::DISC_OK)
      {
        std::memcpy(out + done, sector + skip, n);
        done += n;
        continue;
      }
    }
    if (done > 0)
      break;
    return IO_EIO;
  }
  of.position += done;
  return static_cast<int>(done);
}
} // namespace

int IoOpen(const char* path, int flags, int mode)
{
  if (!path)
    return IO_EINVAL;
  std::string_view rest;
  const hw::Device device = hw::ParseDevicePath(path, &rest);
  if (device == hw::Device::None)
    return IO_ENODEV;
  OpenFile of;
  of.used = true;
  of.device = device;
  if (device == hw::Device::Cdrom)
  {
    if ((flags & IO_RDWR) != IO_RDONLY || (flags & (IO_CREAT | IO_TRUNC | IO_APPEND)))
      return IO_EACCES;
    of.disc = hw::CurrentDisc();
    if (!of.disc)
      return IO_ENOENT;
    auto found = of.disc->Find(rest);
    if (!found)
      return IO_ENOENT;
    of.file = *found;
  }
  else
  {
    const int host_flags = HostFlags(flags);
    if (host_flags < 0)
      return IO_EINVAL;
    std::string host_path, error;
    if (!hw::ResolveHostPath(rest, &host_path, &error))
    {
      Log("iop: open %s: %s", path, error.c_str());
      return IO_ENOENT;
    }
    of.host_fd = open(host_path.c_str(), host_flags, mode);
    if (of.host_fd < 0)
      return IO_ENOENT;
  }
  Files& f = State();
  std::lock_guard lock(f.mutex);
  for (int fd = 0; fd < IO_MAX_FILES; ++fd)
  {
    if (!f.table[fd].used)
    {
      f.table[fd] = std::move(of);
      return fd;
    }
  }
  if (of.host_fd >= 0)
    close(of.host_fd);
  return IO_EMFILE;
}

int IoClose(int fd)
{
  Files& f = State();
  std::lock_guard lock(f.mutex);
  OpenFile* of = Lookup(f, fd);
  if (!of)
    return IO_EBADF;
  if (of->host_fd >= 0)
    close(of->host_fd);
  *of = OpenFile{};
  return 0;
}

int IoRead(int fd, void* buffer, int size)
{
  if (size < 0 || (!buffer && size > 0))
    return IO_EINVAL;
  Files& f = State();
  std::lock_guard lock(f.mutex);
  OpenFile* of = Lookup(f, fd);
  if (!of)
    return IO_EBADF;
  if (of->device == hw::Device::Cdrom)
    return ReadDisc(*of, static_cast<uint8_t*>(buffer), size);
  const ssize_t n = read(of->host_fd, buffer, static_cast<size_t>(size));
  return n < 0 ? IO_EIO : static_cast<int>(n);
}

int IoWrite(int fd, const void* buffer, int size)
{
  if (size < 0 || (!buffer && size > 0))
    return IO_EINVAL;
  Files& f = State();
  std::lock_guard lock(f.mutex);
  OpenFile* of = Lookup(f, fd);
  if (!of)
    return IO_EBADF;
  if (of->device == hw::Device::Cdrom)
    return IO_EACCES;
  const ssize_t n = write(of->host_fd, buffer, static_cast<size_t>(size));
  return n < 0 ? IO_EIO : static_cast<int>(n);
}

int IoLseek(int fd, int offset, int whence)
{
  Files& f = State();
  std::lock_guard lock(f.mutex);
  OpenFile* of = Lookup(f, fd);
  if (!of)
    return IO_EBADF;
  if (of->device != hw::Device::Cdrom)
  {
    const int host_whence = whence == IO_SEEK_SET   ? SEEK_SET
                            : whence == IO_SEEK_CUR ? SEEK_CUR
                            : whence == IO_SEEK_END ? SEEK_END
                                                    : -1;
    if (host_whence < 0)
      return IO_EINVAL;
    const off_t pos = lseek(of->host_fd, offset, host_whence);
    return pos < 0 ? IO_EINVAL : static_cast<int>(pos);
  }
  int64_t base;
  switch (whence)
  {
  case IO_SEEK_SET:
    base = 0;
    break;
  case IO_SEEK_CUR:
    base = of->position;
    break;
  case IO_SEEK_END:
    base = of->file.size;
    break;
  default:
    return IO_EINVAL;
  }
  const int64_t pos = base + offset;
  if (pos < 0 || pos > INT32_MAX)
    return IO_EINVAL;
  of->position = static_cast<uint32_t>(pos);
  return static_cast<int>(pos);
}

void IoCloseAll()
{
  Files& f = State();
  std::lock_guard lock(f.mutex);
  for (OpenFile& of : f.table)
  {
    if (of.used && of.host_fd >= 0)
      close(of.host_fd);
    of = OpenFile{};
  }
}
} // namespace console::iop
