// host_image_io.h -- the disk-image layer's way to an image file on the host, for the tools that
// load an image as the port server does: the file, read into I/O-processor memory.
#pragma once

#include <cstdint>
#include <fstream>

#include "console/iop/ram.h"
#include "iop/portserver/di_main.h"

namespace dumpimg
{
inline int32_t OpenHostImage(void* user, const char* path, uint32_t* size)
{
  auto* file = static_cast<std::ifstream*>(user);
  file->open(path, std::ios::binary);
  if (!*file)
    return -1;
  file->seekg(0, std::ios::end);
  const auto length = static_cast<uint64_t>(file->tellg());
  *size = length > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(length);
  return 0;
}

inline bool ReadHostImage(void* user, uint32_t offset, uint32_t dst, uint32_t size)
{
  auto* file = static_cast<std::ifstream*>(user);
  void* to = console::iop::Translate(dst, size);
  if (to == nullptr)
    return false;
  file->clear();
  file->seekg(offset);
  file->read(static_cast<char*>(to), size);
  return file->gcount() == static_cast<std::streamsize>(size);
}

inline void CloseHostImage(void* user, int32_t)
{
  static_cast<std::ifstream*>(user)->close();
}

// The layer's way to the image file *file opens.
inline DiImageIo HostImageIo(std::ifstream* file)
{
  return DiImageIo{OpenHostImage, ReadHostImage, CloseHostImage, file};
}
} // namespace dumpimg
