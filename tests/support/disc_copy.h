// disc_copy.h -- a copy of a built disc for the boot tests that damage its files: hard links
// where a file stays as it was, a file of its own where the test changes one. The test target
// defines DISCS_DIR.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace bootrun
{
// A copy of a built disc in a folder of its own (hard links where the file stays as it was),
// removed with the object; damage then changes its files.
class DiscCopy
{
public:
  explicit DiscCopy(const std::string& disc)
  {
    static std::atomic<int> s_serial{0};
    m_name = "damaged-" + std::to_string(getpid()) + "-" + std::to_string(s_serial++);
    m_path = std::filesystem::path(DISCS_DIR) / m_name;
    std::filesystem::remove_all(m_path);
    for (const std::filesystem::directory_entry& e :
         std::filesystem::recursive_directory_iterator(std::filesystem::path(DISCS_DIR) / disc))
    {
      const std::filesystem::path to =
          m_path / std::filesystem::relative(e.path(), std::filesystem::path(DISCS_DIR) / disc);
      std::error_code ec;
      if (e.is_directory())
        std::filesystem::create_directories(to);
      else if (std::filesystem::create_directories(to.parent_path()),
               std::filesystem::create_hard_link(e.path(), to, ec);
               ec)
        std::filesystem::copy_file(e.path(), to);
    }
  }
  ~DiscCopy()
  {
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
  }
  DiscCopy(const DiscCopy&) = delete;
  DiscCopy& operator=(const DiscCopy&) = delete;
  const std::string& Name() const { return m_name; }
  // Replaces a file by what `change` makes of its bytes (never writing through a link to the
  // built disc).
  void Rewrite(const std::string& file, const std::function<void(std::vector<char>&)>& change) const
  {
    const std::filesystem::path p = m_path / file;
    std::vector<char> bytes(std::filesystem::file_size(p));
    std::ifstream(p, std::ios::binary)
        .read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    change(bytes);
    std::filesystem::remove(p);
    std::ofstream(p, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  void Cut(const std::string& file, uintmax_t size) const
  {
    Rewrite(file, [size](std::vector<char>& b) { b.resize(size); });
  }
  void Zero(const std::string& file) const
  {
    Rewrite(file, [](std::vector<char>& b) { std::fill(b.begin(), b.end(), 0); });
  }
  uintmax_t Size(const std::string& file) const
  {
    return std::filesystem::file_size(m_path / file);
  }

private:
  std::string m_name;
  std::filesystem::path m_path;
};
} // namespace bootrun
