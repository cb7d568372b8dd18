// fileio.cpp -- main-processor file I/O over the disc in the drive and the host root.
#include "console/ee/fileio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "console/base/log.h"
#include "console/hw/disc.h"
#include "console/hw/hostfs.h"

namespace console::ee
{
namespace
{
struct OpenFile
{
  std::mutex mutex; // one operation at a time on a descriptor
  // A host file...
  int host_fd = -1;
  bool readable = false;
  bool writable = false;
  // ...or a disc file, read through the drive by sector.
  std::shared_ptr<hw::Disc> disc;
  hw::DiscFile file;
  int64_t position = 0;

  ~OpenFile()
  {
    if (host_fd >= 0)
      close(host_fd);
  }
};

// Descriptors start at 1: records cleared to zero never name an open file.
constexpr int FIRST_FD = 1;

std::mutex s_table_mutex;
std::array<std::shared_ptr<OpenFile>, FIO_MAX_FILES> s_table;

std::shared_ptr<OpenFile> Lookup(int fd)
{
  const int index = fd - FIRST_FD;
  if (index < 0 || index >= FIO_MAX_FILES)
    return nullptr;
  std::lock_guard lock(s_table_mutex);
  return s_table[static_cast<size_t>(index)];
}

int Install(std::shared_ptr<OpenFile> file)
{
  std::lock_guard lock(s_table_mutex);
  for (size_t i = 0; i < s_table.size(); ++i)
    if (!s_table[i])
    {
      s_table[i] = std::move(file);
      return static_cast<int>(i) + FIRST_FD;
    }
  return FIO_EMFILE;
}

int OpenHost(const char* path, std::string_view rest, int flags)
{
  std::string host_path, error;
  if (!hw::ResolveHostPath(rest, &host_path, &error))
  {
    Log("fileio: %s: %s", path, error.c_str());
    return FIO_EACCES;
  }
  int host_flags = O_CLOEXEC;
  switch (flags & FIO_RDWR)
  {
  case FIO_RDONLY:
    host_flags |= O_RDONLY;
    break;
  case FIO_WRONLY:
    host_flags |= O_WRONLY;
    break;
  default:
    host_flags |= O_RDWR;
    break;
  }
  if (flags & FIO_CREAT)
    host_flags |= O_CREAT;
  if (flags & FIO_TRUNC)
    host_flags |= O_TRUNC;
  if (flags & FIO_APPEND)
    host_flags |= O_APPEND;
  const int host_fd = open(host_path.c_str(), host_flags, 0644);
  if (host_fd < 0)
    return -errno;
  auto file = std::make_shared<OpenFile>();
  file->host_fd = host_fd;
  struct stat st
  {
  };
  if (fstat(host_fd, &st) == 0 && S_ISDIR(st.st_mode))
    return FIO_EISDIR; // file's destructor closes it
  file->readable = (flags & FIO_RDONLY) != 0;
  file->writable = (flags & FIO_WRONLY) != 0;
  return Install(std::move(file));
}

int OpenDisc(std::string_view rest, int flags)
{
  if ((flags & FIO_WRONLY) || (flags & (FIO_CREAT | FIO_TRUNC | FIO_APPEND)))
    return FIO_EROFS;
  std::shared_ptr<hw::Disc> disc = hw::CurrentDisc();
  if (!disc || disc->Type() == hw::DISC_TYPE_NONE)
    return FIO_ENOMEDIUM;
  std::optional<hw::DiscFile> found = disc->Find(rest);
  if (!found)
    return FIO_ENOENT;
  auto file = std::make_shared<OpenFile>();
  file->disc = std::move(disc);
  file->file = *found;
  file->readable = true;
  return Install(std::move(file));
}

int ReadDisc(OpenFile& f, uint8_t* dst, int size)
{
  const int64_t end = std::min<int64_t>(f.file.size, f.position + size);
  constexpr uint32_t CHUNK_SECTORS = 32;
  std::vector<uint8_t> chunk(CHUNK_SECTORS * hw::SECTOR_SIZE);
  int done = 0;
  while (f.position < end)
  {
    const uint64_t offset = static_cast<uint64_t>(f.position);
    const uint32_t sector = static_cast<uint32_t>(offset / hw::SECTOR_SIZE);
    const uint32_t skip = static_cast<uint32_t>(offset % hw::SECTOR_SIZE);
    const uint64_t want = static_cast<uint64_t>(end - f.position);
    const uint32_t sectors = static_cast<uint32_t>(
        std::min<uint64_t>(CHUNK_SECTORS, (skip + want + hw::SECTOR_SIZE - 1) / hw::SECTOR_SIZE));
    const int result = f.disc->ReadSectors(f.file.lsn + sector, sectors, chunk.data());
    if (result != hw::DISC_OK)
    {
      Log("fileio: cdrom0:%s: disc read error 0x%02x at sector %u", f.file.path.c_str(), result,
          f.file.lsn + sector);
      return done > 0 ? done : FIO_EIO;
    }
    const uint32_t n =
        static_cast<uint32_t>(std::min<uint64_t>(want, uint64_t(sectors) * hw::SECTOR_SIZE - skip));
    std::copy_n(chunk.data() + skip, n, dst + done);
    done += static_cast<int>(n);
    f.position += n;
  }
  return done;
}
} // namespace

int FioOpen(const char* path, int flags)
{
  if (!path)
    return FIO_EINVAL;
  if ((flags & FIO_RDWR) == 0 || (flags & ~(FIO_RDWR | FIO_APPEND | FIO_CREAT | FIO_TRUNC)))
    return FIO_EINVAL;
  std::string_view rest;
  switch (hw::ParseDevicePath(path, &rest))
  {
  case hw::Device::Host:
    return OpenHost(path, rest, flags);
  case hw::Device::Cdrom:
    return OpenDisc(rest, flags);
  case hw::Device::None:
    break;
  }
  Log("fileio: %s: unknown device", path);
  return FIO_ENODEV;
}

int FioClose(int fd)
{
  const int index = fd - FIRST_FD;
  if (index < 0 || index >= FIO_MAX_FILES)
    return FIO_EBADF;
  std::shared_ptr<OpenFile> file;
  {
    std::lock_guard lock(s_table_mutex);
    file = std::move(s_table[static_cast<size_t>(index)]);
  }
  return file ? 0 : FIO_EBADF;
}

int FioRead(int fd, void* buffer, int size)
{
  std::shared_ptr<OpenFile> f = Lookup(fd);
  if (!f || !f->readable)
    return FIO_EBADF;
  if (size < 0 || (size > 0 && !buffer))
    return FIO_EINVAL;
  std::lock_guard lock(f->mutex);
  if (f->disc)
    return ReadDisc(*f, static_cast<uint8_t*>(buffer), size);
  size_t done = 0;
  while (done < static_cast<size_t>(size))
  {
    const ssize_t n = read(f->host_fd, static_cast<uint8_t*>(buffer) + done, size_t(size) - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      return done > 0 ? static_cast<int>(done) : -errno;
    if (n == 0)
      break;
    done += static_cast<size_t>(n);
  }
  return static_cast<int>(done);
}

int FioWrite(int fd, const void* buffer, int size)
{
  std::shared_ptr<OpenFile> f = Lookup(fd);
  if (!f || !f->writable)
    return FIO_EBADF;
  if (size < 0 || (size > 0 && !buffer))
    return FIO_EINVAL;
  std::lock_guard lock(f->mutex);
  size_t done = 0;
  while (done < static_cast<size_t>(size))
  {
    const ssize_t n =
        write(f->host_fd, static_cast<const uint8_t*>(buffer) + done, size_t(size) - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return done > 0 ? static_cast<int>(done) : (n < 0 ? -errno : FIO_EIO);
    done += static_cast<size_t>(n);
  }
  return static_cast<int>(done);
}

int FioLseek(int fd, int offset, int whence)
{
  std::shared_ptr<OpenFile> f = Lookup(fd);
  if (!f)
    return FIO_EBADF;
  std::lock_guard lock(f->mutex);
  int64_t base = 0;
  switch (whence)
  {
  case FIO_SEEK_SET:
    base = 0;
    break;
  case FIO_SEEK_CUR:
    base = f->disc ? f->position : lseek(f->host_fd, 0, SEEK_CUR);
    break;
  case FIO_SEEK_END:
  {
    struct stat st
    {
    };
    base = f->disc ? int64_t(f->file.size) : (fstat(f->host_fd, &st) == 0 ? st.st_size : -1);
    break;
  }
  default:
    return FIO_EINVAL;
  }
  if (base < 0)
    return -errno;
  const int64_t target = base + offset;
  if (target < 0 || target > INT_MAX)
    return FIO_EINVAL;
  if (f->disc)
    f->position = target;
  else if (lseek(f->host_fd, static_cast<off_t>(target), SEEK_SET) < 0)
    return -errno;
  return static_cast<int>(target);
}

void FioReset()
{
  std::array<std::shared_ptr<OpenFile>, FIO_MAX_FILES> closing;
  {
    std::lock_guard lock(s_table_mutex);
    closing.swap(s_table);
  }
}
} // namespace console::ee
