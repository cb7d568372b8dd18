// file.cpp -- whole-file reads through the disk image or the host file calls.
#include "car/core/file.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "car/core/heap.h"
#include "car/core/services.h"
#include "console/ee/fileio.h"
#include "port/di_rpc_ee.h"

// Reads a whole file into the caller's buffer or a fresh heap block, from the disk image when one
// is open and from the host folder otherwise. The size argument works both ways: it brings in the
// buffer's capacity and takes back the file's length, or 0 when the file is missing. Failures
// print a line and return null. A heap block belongs to the caller once returned.
char g_lastBaseName[FILE_NAME_MAX];
int32_t g_diStreamSearching = 0;

namespace
{
constexpr const char* IMAGE_FOLDER = "ps2all\\";
constexpr const char* HOST_FOLDER = "host0:ps2all\\";

// The destination of a read: the caller's buffer when it holds the file, else a heap block.
void* Destination(const char* name, void* buffer, uint32_t capacity, uint32_t fileSize)
{
  if (buffer)
  {
    // The caller still gets the file's length in *size, so it can tell how much room was needed.
    if (fileSize > capacity)
    {
      std::printf(">>> file: %s is %u bytes, its buffer holds %u: not read\n", name, fileSize,
                  capacity);
      return nullptr;
    }
    return buffer;
  }
  // Rounds up to 16 with at least one byte to spare: 100 and 96 both give 112, and an empty file
  // gets 16. The comparison below catches a sum that wrapped to 0.
  const uint32_t bytes = (fileSize / 16 + 1) * 16;
  void* block = bytes > fileSize ? heap_AllocBlock(nullptr, bytes, nullptr, 0) : nullptr;
  if (!block)
    std::printf("heap: no block of %u bytes\n", bytes);
  return block;
}

void* ReadImage(const char* name, const char* path, void* buffer, uint32_t* size, int preload)
{
  int32_t fileSize = 0;
  const int32_t handle = diSearchFile(path, &fileSize, nullptr, nullptr, nullptr);
  // A negative length has to stop here, before the casts to unsigned turn it into a huge one.
  if (handle < 0 || fileSize < 0)
  {
    *size = 0;
    std::printf(">>> file: %s is missing\n", path);
    return nullptr;
  }
  // Saved first, because *size is overwritten with the file's length before the read needs the
  // capacity.
  const uint32_t capacity = *size;
  void* dst = Destination(name, buffer, capacity, static_cast<uint32_t>(fileSize));
  *size = static_cast<uint32_t>(fileSize);
  if (!dst)
    return nullptr;
  if (preload && static_cast<uint32_t>(fileSize) < FILE_PRELOAD_LIMIT)
    diPreloadFile(path);
  const uint32_t room = buffer ? capacity : heap_GetSize(dst);
  // An empty file skips the read and still returns its buffer; a short read counts as a failure.
  if (fileSize > 0 &&
      diReadSyncInto(handle, dst, static_cast<int32_t>(std::min<uint32_t>(room, INT32_MAX)), 0,
                     fileSize) != fileSize)
  {
    std::printf(">>> file: %s could not be read\n", path);
    // Only a block allocated here is freed; the caller's buffer stays the caller's.
    if (!buffer)
      heap_Free(dst);
    return nullptr;
  }
  return dst;
}

void* ReadHost(const char* name, const char* path, void* buffer, uint32_t* size)
{
  using namespace console::ee;
  const int fd = FioOpen(path, FIO_RDONLY);
  if (fd < 0)
  {
    *size = 0;
    std::printf(">>> file: %s is missing\n", path);
    return nullptr;
  }
  const int fileSize = FioLseek(fd, 0, FIO_SEEK_END);
  // Seeking to the end gave the length; without the rewind the read would start there.
  FioLseek(fd, 0, FIO_SEEK_SET);
  if (fileSize < 0)
  {
    *size = 0;
    FioClose(fd);
    std::printf(">>> file: %s could not be read\n", path);
    return nullptr;
  }
  void* dst = Destination(name, buffer, *size, static_cast<uint32_t>(fileSize));
  *size = static_cast<uint32_t>(fileSize);
  if (dst && fileSize > 0 && FioRead(fd, dst, fileSize) != fileSize)
  {
    std::printf(">>> file: %s could not be read\n", path);
    if (!buffer)
      heap_Free(dst);
    // Falls through to the close below, so a failed read does not leave the file open.
    dst = nullptr;
  }
  FioClose(fd);
  return dst;
}
} // namespace

void file_Init() {}

void* file_Read(const char* name, void* buffer, uint32_t* size, int preload)
{
  std::snprintf(g_lastBaseName, sizeof g_lastBaseName, "%s", name);
  // Cuts at the first dot, so "a.b.c" is kept as "a".
  if (char* dot = std::strchr(g_lastBaseName, '.'))
    *dot = '\0';
  const bool image = diIsImageOpen();
  char path[FILE_NAME_MAX + 16];
  const int n = std::snprintf(path, sizeof path, "%s%s", image ? IMAGE_FOLDER : HOST_FOLDER, name);
  // snprintf returns the length it wanted to write, which shows a cut path; a cut path could name
  // a different file.
  if (n < 0 || n >= static_cast<int>(sizeof path))
  {
    std::printf(">>> file: the name %s is too long\n", name);
    *size = 0;
    return nullptr;
  }
  return image ? ReadImage(name, path, buffer, size, preload) : ReadHost(name, path, buffer, size);
}

void* file_Load(const char* name, void* buffer, uint32_t* size, int preload, int /*extra*/)
{
  return file_Read(name, buffer, size, preload);
}
