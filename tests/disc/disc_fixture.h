// disc_fixture.h -- temporary folders, files and a sample disc (folder and image) for disc tests.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace disc_test
{
namespace fs = std::filesystem;

// A folder under TMPDIR removed with its contents at the end of the test.
class TempDir
{
public:
  TempDir()
  {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/disc-test-XXXXXX";
    if (mkdtemp(pattern.data()))
      m_path = pattern;
  }
  ~TempDir()
  {
    std::error_code ec;
    if (!m_path.empty())
      fs::remove_all(m_path, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return m_path; }

private:
  fs::path m_path;
};

inline std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed)
{
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (uint8_t& b : v)
    b = static_cast<uint8_t>(rng());
  return v;
}

inline void WriteFile(const fs::path& p, const std::vector<uint8_t>& data)
{
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

inline void WriteFile(const fs::path& p, const std::string& text)
{
  WriteFile(p, std::vector<uint8_t>(text.begin(), text.end()));
}

inline std::vector<uint8_t> ReadFile(const fs::path& p)
{
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline bool HaveXorriso()
{
  return std::system("command -v xorriso >/dev/null 2>&1") == 0;
}

// Makes an ISO 9660 image of a folder with xorriso, as mkdisc does.
inline bool MakeIso(const fs::path& folder, const fs::path& image)
{
  const std::string cmd = "xorriso -as mkisofs -quiet --norock -iso-level 3 -l -V TEST -o '" +
                          image.string() + "' '" + folder.string() + "' >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// The sample disc's files: disc path and content.
struct SampleFile
{
  std::string path;
  std::vector<uint8_t> data;
};

inline std::vector<SampleFile> SampleFiles()
{
  const std::string cnf = "BOOT2 = cdrom0:\\PROBE1.ELF;1\nVER = 1.00\n";
  return {
      {"SYSTEM.CNF", std::vector<uint8_t>(cnf.begin(), cnf.end())},
      {"PROBE1.ELF", RandomBytes(10000, 1)},
      {"MODULES2/HUB_D.IRX", RandomBytes(2048, 2)},            // exactly one sector
      {"DATA/BIG.BIN", RandomBytes(3 * 1024 * 1024 + 123, 3)}, // ends inside a sector
      {"DATA/EMPTY.DAT", {}},
      {"NOEXT", RandomBytes(5, 4)},
  };
}

inline void WriteSample(const fs::path& folder)
{
  for (const SampleFile& f : SampleFiles())
    WriteFile(folder / f.path, f.data);
}
} // namespace disc_test
