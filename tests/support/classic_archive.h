// classic_archive.h -- archives in the directory format the classic-game framework reads, made
// by tests and fuzz targets from entries they choose.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "console/base/fuzz_mark.h"
#include "console/base/settings.h"
#include "console/ee/kernel.h"
#include "framework/source/platfile.h"

namespace test_support
{
// Where an archive's parts go: its header and directory (padded with zeros to the entries' base),
// each entry's offset from the base and the archive's length.
struct ArchiveLayout
{
  std::string head;
  std::vector<size_t> offsets;
  size_t length = 0;
};

// The layout of entries of these names and sizes in the directory format the framework reads,
// each 16-byte aligned from the first. The first sits at the base, or with `end` where the last
// ends at `end` (the space before it unused), unless they do not fit: then the layout is the
// packed one, longer than `end`. With shortBy, the last entry claims that many bytes more than
// the archive holds at its end.
inline ArchiveLayout LayOutArchive(const std::vector<std::pair<std::string, size_t>>& entries,
                                   uint32_t shortBy, size_t end = 0)
{
  // Built in one string (a fuzz target lays out an archive every input).
  const size_t record = 64;
  char text[96];
  const int lead = std::snprintf(text, sizeof text, "%zu %zu ", entries.size(), record);
  const size_t base = ((static_cast<size_t>(lead) + 11 + entries.size() * record) + 15) / 16 * 16;
  ArchiveLayout layout;
  layout.head.reserve(base);
  layout.head.append(text, static_cast<size_t>(lead));
  std::snprintf(text, sizeof text, "%10zu\n", base);
  layout.head.append(text);
  layout.offsets.reserve(entries.size());
  size_t offset = 0;
  for (const auto& e : entries)
  {
    layout.offsets.push_back(offset);
    offset = (offset + e.second + 15) / 16 * 16;
  }
  const size_t packed =
      base + (entries.empty() ? 0 : layout.offsets.back() + entries.back().second);
  const size_t first = end > packed ? end - packed : 0;
  for (size_t& at : layout.offsets)
    at += first;
  for (size_t i = 0; i < entries.size(); ++i)
  {
    const size_t claimed = entries[i].second + (i + 1 == entries.size() ? shortBy : 0);
    const size_t at = layout.head.size();
    std::snprintf(text, sizeof text, "%10zu %10zu %2u %6u %2u ", layout.offsets[i], claimed, 0u, 0u,
                  0u);
    layout.head.append(text);
    layout.head.append(entries[i].first);
    layout.head.push_back(' ');
    layout.head.resize(at + record - 1, ' ');
    layout.head.push_back('\n');
  }
  layout.head.resize(base, '\0');
  layout.length = packed + first;
  return layout;
}

// An archive of these entries, written to `path`.
inline void WriteArchive(const std::filesystem::path& path,
                         const std::vector<std::pair<std::string, std::vector<uint8_t>>>& entries,
                         uint32_t shortBy)
{
  std::vector<std::pair<std::string, size_t>> sizes;
  for (const auto& e : entries)
    sizes.emplace_back(e.first, e.second.size());
  const ArchiveLayout layout = LayOutArchive(sizes, shortBy);
  // Over the bytes of the last archive there and then cut to length: a truncated file on a
  // memory file system gives up its pages and takes fresh ones at every write.
  std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
  if (!file.is_open())
    file.open(path, std::ios::binary | std::ios::out | std::ios::trunc);
  file.write(layout.head.data(), static_cast<std::streamsize>(layout.head.size()));
  static const char zeros[16] = {};
  size_t at = 0;
  for (size_t i = 0; i < entries.size(); ++i)
  {
    file.write(zeros, static_cast<std::streamsize>(layout.offsets[i] - at));
    file.write(reinterpret_cast<const char*>(entries[i].second.data()),
               static_cast<std::streamsize>(entries[i].second.size()));
    at = layout.offsets[i] + entries[i].second.size();
  }
  file.close();
  std::filesystem::resize_file(path, layout.length);
}

// Archives made one after another in one file of a fixed length, kept mapped, their entries
// filled in place by the caller: a fuzz target that writes a megabyte an input through a stream
// copies every byte once more, and a file cut to each archive's length gives up its tail's
// pages on a memory file system and faults them back in for the next longer one. An archive's
// entries end at the file's end (a short last entry still claims bytes past it), with the space
// between its directory and its first entry unused: the reader takes no byte outside an entry.
class MappedArchive
{
public:
  // `length`: the file's, at least that of the largest archive it is to hold.
  MappedArchive(std::filesystem::path path, size_t length)
      : m_path(std::move(path)), m_length(length)
  {
  }
  MappedArchive(const MappedArchive&) = delete;
  MappedArchive& operator=(const MappedArchive&) = delete;
  ~MappedArchive()
  {
    if (m_map != nullptr)
      ::munmap(m_map, m_length);
    if (m_fd >= 0)
      ::close(m_fd);
  }

  // Lays out entries of these names and sizes (as LayOutArchive, the last ending at the file's
  // end) and returns where each entry's bytes go, to be filled before the archive is read.
  std::vector<uint8_t*> Lay(const std::vector<std::pair<std::string, size_t>>& entries,
                            uint32_t shortBy)
  {
    const ArchiveLayout layout = LayOutArchive(entries, shortBy, m_length);
    if (layout.length > m_length)
      Fail("an archive longer than the file");
    if (m_map == nullptr)
      Open();
    std::memcpy(m_map, layout.head.data(), layout.head.size());
    uint8_t* const base = m_map + layout.head.size();
    std::vector<uint8_t*> where;
    for (size_t offset : layout.offsets)
      where.push_back(base + offset);
    return where;
  }

private:
  [[noreturn]] void Fail(const char* what)
  {
    std::fprintf(stderr, "MappedArchive %s: %s\n", m_path.c_str(), what);
    std::abort();
  }

  void Open()
  {
    m_fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (m_fd < 0 || ::ftruncate(m_fd, static_cast<off_t>(m_length)) != 0)
      Fail("open");
    void* map = ::mmap(nullptr, m_length, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, 0);
    if (map == MAP_FAILED)
      Fail("mmap");
    m_map = static_cast<uint8_t*>(map);
  }

  std::filesystem::path m_path;
  size_t m_length;
  int m_fd = -1;
  uint8_t* m_map = nullptr;
};

// out[k] = data[(k * step + shift) % size] for k below length (0 when size is 0). The sequence
// comes round every `size` bytes, so one round is worked out and then doubled: a byte loop over a
// whole ROM image per input cost more than the board's load of it.
FUZZ_NO_HOOKS inline void RepeatInput(uint8_t* out, size_t length, const uint8_t* data, size_t size,
                                      size_t step, size_t shift)
{
  if (size == 0)
  {
    std::memset(out, 0, length);
    return;
  }
  const size_t round = std::min(length, size);
  size_t at = shift % size;
  step %= size;
  for (size_t k = 0; k < round; ++k)
  {
    out[k] = data[at];
    at += step;
    if (at >= size)
      at -= size;
  }
  for (size_t have = round; have < length; have *= 2)
    std::memcpy(out + have, out, std::min(have, length - have));
}

// The process's own host folder, made on first use with its "classic" folder and removed at exit:
// the console's kernel started, its host root and the framework's media pointed at it.
inline const std::filesystem::path& ClassicHostRoot(const char* prefix)
{
  // Never destroyed, so the exit handler still finds it.
  static const std::filesystem::path& root = *[prefix]
  {
    console::ee::InitKernel();
    auto* at = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                         (prefix + std::to_string(::getpid())));
    std::filesystem::create_directories(*at / "classic");
    console::SetSetting("CONSOLE_HOST_ROOT", at->string());
    SetMediaMode(MEDIA_HOST);
    std::atexit([] { std::filesystem::remove_all(ClassicHostRoot(nullptr)); });
    return at;
  }();
  return root;
}
} // namespace test_support
