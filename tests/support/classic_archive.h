// classic_archive.h -- archives in the directory format the classic-game framework reads, made
// by tests and fuzz targets from entries they choose.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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
  for (size_t i = 0; i < entries.size(); ++i)
  {
    out.resize(base + offsets[i], '\0');
    out.append(reinterpret_cast<const char*>(entries[i].second.data()), entries[i].second.size());
  }
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(out.data(), static_cast<std::streamsize>(out.size()));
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
