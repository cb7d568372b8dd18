// di_support.cpp -- shared pieces of the disk-image tests.
#include "tests/portserver/di_support.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <sstream>

#include "console/iop/ram.h"
#include "console/iop/sysmem.h"
#include "iop/portserver/di_format.h"

namespace di_test
{
namespace
{
constexpr uint8_t GUARD_BYTE = 0xA5;

uint32_t Next(uint32_t& state)
{
  state = state * 1664525u + 1013904223u;
  return state >> 8;
}

uint32_t Word(const Bytes& b, size_t at)
{
  uint32_t w;
  std::memcpy(&w, b.data() + at, 4);
  return w;
}
} // namespace

Bytes BuildImage(const std::vector<mkimg::Input>& inputs, const mkimg::Options& options)
{
  std::stringstream out(std::ios::in | std::ios::out | std::ios::binary);
  std::string error;
  if (!mkimg::BuildImage(inputs, options, out, &error))
    std::abort();
  const std::string s = out.str();
  return Bytes(s.begin(), s.end());
}

mkimg::Input File(const std::string& path, Bytes bytes)
{
  mkimg::Input input;
  input.path = path;
  input.bytes = std::move(bytes);
  return input;
}

Bytes Noise(size_t size, uint32_t seed)
{
  Bytes b(size);
  for (auto& x : b)
    x = static_cast<uint8_t>(Next(seed));
  return b;
}

Bytes Text(size_t size, uint32_t seed)
{
  static const char* const words[] = {"track ", "boat ", "wave ", "sector ", "light ", "\n"};
  Bytes b;
  while (b.size() < size)
  {
    const char* w = words[Next(seed) % 6];
    b.insert(b.end(), w, w + std::strlen(w));
  }
  b.resize(size);
  return b;
}

void MemoryImages::Put(const std::string& path, Bytes bytes)
{
  for (auto& f : m_files)
    if (f.first == path)
    {
      f.second = std::move(bytes);
      return;
    }
  m_files.emplace_back(path, std::move(bytes));
}

Bytes& MemoryImages::Get(const std::string& path)
{
  for (auto& f : m_files)
    if (f.first == path)
      return f.second;
  std::abort();
}

DiImageIo MemoryImages::Io()
{
  return DiImageIo{Open, Read, Close, this};
}

int32_t MemoryImages::Open(void* user, const char* path, uint32_t* size)
{
  auto* self = static_cast<MemoryImages*>(user);
  for (size_t i = 0; i < self->m_files.size(); ++i)
    if (self->m_files[i].first == path)
    {
      ++self->opens;
      self->m_open = static_cast<int32_t>(i);
      *size = static_cast<uint32_t>(self->m_files[i].second.size());
      return static_cast<int32_t>(i) + 3; // as a host descriptor would be
    }
  return -1;
}

bool MemoryImages::Read(void* user, uint32_t offset, uint32_t dst, uint32_t size)
{
  auto* self = static_cast<MemoryImages*>(user);
  if (self->m_open < 0)
    return false;
  const Bytes& b = self->m_files[static_cast<size_t>(self->m_open)].second;
  void* to = console::iop::Translate(dst, size);
  if (to == nullptr || offset > b.size() || size > b.size() - offset)
    return false;
  std::memcpy(to, b.data() + offset, size);
  return true;
}

void MemoryImages::Close(void* user, int32_t)
{
  auto* self = static_cast<MemoryImages*>(user);
  ++self->closes;
  self->m_open = -1;
}

GuardedBuffer::GuardedBuffer(uint32_t size) : m_size(size)
{
  m_block = console::iop::AllocSysMemoryAddr(console::iop::ALLOC_FIRST, size + 2 * GUARD);
  if (m_block == console::iop::BAD_ADDR)
    std::abort();
  std::memset(console::iop::Translate(m_block, size + 2 * GUARD), GUARD_BYTE, size + 2 * GUARD);
}

GuardedBuffer::~GuardedBuffer()
{
  console::iop::FreeSysMemoryAddr(m_block);
}

bool GuardedBuffer::GuardsIntact() const
{
  const auto* before = static_cast<const uint8_t*>(console::iop::Translate(m_block, GUARD));
  const auto* after =
      static_cast<const uint8_t*>(console::iop::Translate(m_block + GUARD + m_size, GUARD));
  static const std::vector<uint8_t> pattern(GUARD, GUARD_BYTE);
  return std::memcmp(before, pattern.data(), GUARD) == 0 &&
         std::memcmp(after, pattern.data(), GUARD) == 0;
}

Bytes StoredBytes(const Bytes& image, uint32_t offset, uint32_t stored_size)
{
  if (offset > image.size() || stored_size > image.size() - offset)
    return {};
  return Bytes(image.begin() + offset, image.begin() + offset + stored_size);
}

Bytes Unpack(const Bytes& stored, bool* ok)
{
  Bytes out;
  *ok = false;
  size_t at = 0;
  while (at < stored.size())
  {
    if (stored.size() - at < sizeof(DiPackBlock))
      return {};
    const uint32_t length = Word(stored, at);
    const uint32_t unpacked = Word(stored, at + 4);
    at += sizeof(DiPackBlock);
    const uint32_t padded = (length + 3) / 4 * 4;
    if (unpacked > DI_PACK_BLOCK_MAX || padded > DI_PACK_BLOCK_MAX || padded > stored.size() - at)
      return {};
    if (length == unpacked)
    {
      if (length % 4 != 0)
        return {};
      out.insert(out.end(), stored.begin() + static_cast<long>(at),
                 stored.begin() + static_cast<long>(at + length));
    }
    else
    {
      Bytes block(unpacked);
      z_stream z{};
      if (inflateInit2(&z, -15) != Z_OK)
        return {};
      z.next_in = const_cast<Bytef*>(stored.data() + at);
      z.avail_in = length;
      z.next_out = block.data();
      z.avail_out = unpacked;
      const int result = inflate(&z, Z_FINISH);
      const bool whole = result == Z_STREAM_END && z.total_out == unpacked && z.avail_in == 0;
      inflateEnd(&z);
      if (!whole)
        return {};
      out.insert(out.end(), block.begin(), block.end());
    }
    at += padded;
  }
  *ok = true;
  return out;
}
} // namespace di_test
