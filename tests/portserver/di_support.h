// di_support.h -- shared pieces of the disk-image tests, fuzz target and benchmark: images
// built in memory, an image "file" in host memory behind the layer's I/O hooks, a header
// buffer in I/O-processor memory with guard bytes around it, and unpacking of packed files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "iop/portserver/di_main.h"
#include "tools/mkimg/img_builder.h"

namespace di_test
{
using Bytes = std::vector<uint8_t>;

// Builds an image of the given inputs; aborts when the builder refuses them.
Bytes BuildImage(const std::vector<mkimg::Input>& inputs, const mkimg::Options& options = {});

// A file input of the given image path and bytes.
mkimg::Input File(const std::string& path, Bytes bytes);

// size bytes of a repeatable pattern: noise (incompressible) or text-like (compressible).
Bytes Noise(size_t size, uint32_t seed);
Bytes Text(size_t size, uint32_t seed);

// Image files held in host memory by path, served through the layer's I/O hooks, counting
// opens and closes.
class MemoryImages
{
public:
  void Put(const std::string& path, Bytes bytes);
  Bytes& Get(const std::string& path);
  DiImageIo Io();
  int opens = 0;
  int closes = 0;

private:
  static int32_t Open(void* user, const char* path, uint32_t* size);
  static bool Read(void* user, uint32_t offset, uint32_t dst, uint32_t size);
  static void Close(void* user, int32_t handle);
  std::vector<std::pair<std::string, Bytes>> m_files;
  int32_t m_open = -1;
};

// A header buffer in I/O-processor memory with GUARD pattern bytes on either side.
class GuardedBuffer
{
public:
  static constexpr uint32_t GUARD = 4096;
  explicit GuardedBuffer(uint32_t size);
  ~GuardedBuffer();
  GuardedBuffer(const GuardedBuffer&) = delete;
  GuardedBuffer& operator=(const GuardedBuffer&) = delete;
  uint32_t Address() const { return m_block + GUARD; }
  uint32_t Size() const { return m_size; }
  // True while nothing wrote into the guards.
  bool GuardsIntact() const;

private:
  uint32_t m_block;
  uint32_t m_size;
};

// The file's bytes as the image stores them, and unpacked (for a packed file: every block
// inflated; empty with *ok false when a block is malformed).
Bytes StoredBytes(const Bytes& image, uint32_t offset, uint32_t stored_size);
Bytes Unpack(const Bytes& stored, bool* ok);
} // namespace di_test
