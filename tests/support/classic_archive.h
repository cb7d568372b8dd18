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

#include <unistd.h>

#include "console/base/settings.h"
#include "console/ee/kernel.h"
#include "framework/source/platfile.h"

namespace test_support
{
// An archive in the directory format the framework reads, 16-byte aligned. An entry marked
// short claims more bytes than the file holds at its end.
inline void WriteArchive(const std::filesystem::path& path,
                         const std::vector<std::pair<std::string, std::vector<uint8_t>>>& entries,
                         uint32_t shortBy)
{
  const size_t record = 64;
  std::string head = std::to_string(entries.size()) + " " + std::to_string(record) + " ";
  const size_t base = ((head.size() + 11 + entries.size() * record) + 15) / 16 * 16;
  char number[24];
  std::snprintf(number, sizeof number, "%10zu\n", base);
  head += number;
  std::string out = head;
  size_t offset = 0;
  std::vector<size_t> offsets;
  for (const auto& e : entries)
  {
    offsets.push_back(offset);
    offset = (offset + e.second.size() + 15) / 16 * 16;
  }
  for (size_t i = 0; i < entries.size(); ++i)
  {
    const size_t claimed = entries[i].second.size() + (i + 1 == entries.size() ? shortBy : 0);
    char rec[96];
    std::snprintf(rec, sizeof rec, "%10zu %10zu %2u %6u %2u ", offsets[i], claimed, 0u, 0u, 0u);
    std::string r = rec + entries[i].first + " ";
    r.resize(record - 1, ' ');
    out += r + "\n";
  }
  out.resize(base, '\0');
  // The entries go straight to the file (a fuzz target writes a megabyte per input), over the
  // bytes of the last archive there and then cut to length: a truncated file on a memory file
  // system gives up its pages and takes fresh ones at every write.
  std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
  if (!file.is_open())
    file.open(path, std::ios::binary | std::ios::out | std::ios::trunc);
  file.write(out.data(), static_cast<std::streamsize>(out.size()));
  static const char zeros[16] = {};
  size_t at = 0;
  for (size_t i = 0; i < entries.size(); ++i)
  {
    file.write(zeros, static_cast<std::streamsize>(offsets[i] - at));
    file.write(reinterpret_cast<const char*>(entries[i].second.data()),
               static_cast<std::streamsize>(entries[i].second.size()));
    at = offsets[i] + entries[i].second.size();
  }
  file.close();
  std::filesystem::resize_file(path, base + at);
}

// out[k] = data[(k * step + shift) % size] for k below length (0 when size is 0). The sequence
// comes round every `size` bytes, so one round is worked out and then doubled: a byte loop over a
// whole ROM image per input cost more than the board's load of it. Out of line: the fuzz build
// leaves the round's loop without coverage hooks (cmake/fuzz_coverage_ignore.txt).
[[gnu::noinline]] inline void RepeatInput(uint8_t* out, size_t length, const uint8_t* data,
                                          size_t size, size_t step, size_t shift)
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
  static const std::filesystem::path& root = *[prefix] {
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
