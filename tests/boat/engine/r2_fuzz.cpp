// r2_fuzz.cpp -- fuzz target over world data files and scene files. The input is laid out as
// a header, a directory at 2 MB and records; the reader opens it and the loader loads every
// entry (or the whole scene), then every raw picture. Nothing may be written outside the
// level heap, whose neighbours are guarded.
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "boat/engine/file.h"
#include "boat/engine/obsys.h"
#include "boat/engine/r2.h"
#include "tests/support/boat/render_standins.h"
#include "console/base/settings.h"
#include "tests/support/boat/flow_fakes.h"
#include "tests/support/fuzz_target.h"

namespace
{
std::filesystem::path g_folder;

uint32_t Get32(const uint8_t* p)
{
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// Lays the input out: byte 0 flags (bit 0 scene layout, bit 1 keep the signature as given,
// bit 2 offsets as given), byte 1 the entry count, then 76 bytes per entry, then the records.
void WriteFile(const uint8_t* data, size_t size, bool* scene)
{
  const uint8_t flags = size > 0 ? data[0] : 0;
  *scene = flags & 1;
  const uint32_t count = size > 1 ? data[1] % 24 : 0;
  size_t at = 2;
  uint8_t header[136] = {};
  std::memcpy(header, "Tobiq Ferneld Rules", 20);
  header[20] = 136;
  if (flags & 2)
  {
    const size_t n = std::min<size_t>(48, size > at ? size - at : 0);
    std::memcpy(header, data + at, n);
    at += n;
  }
  std::memcpy(header + 44, &count, 4);
  std::vector<uint8_t> dir(76 * count, 0);
  const size_t n = std::min(dir.size(), size > at ? size - at : 0);
  if (n)
    std::memcpy(dir.data(), data + at, n);
  at += n;
  const std::vector<uint8_t> records(data + std::min(at, size), data + size);
  const uint32_t recordsAt = 0x200000 + 76 * count;
  for (uint32_t i = 0; i < count && !(flags & 4); ++i)
  {
    // Point offsets into the records and keep names readable, so that most entries load.
    uint8_t* e = &dir[76 * i];
    const uint32_t span = static_cast<uint32_t>(records.size()) + 1;
    const uint32_t offset = recordsAt + ((Get32(e) % span) & ~3u);
    const uint32_t sz = (Get32(e + 4) % 4096) & ~3u;
    const uint32_t refs = Get32(e + 8) % 8;
    std::memcpy(e, &offset, 4);
    std::memcpy(e + 4, &sz, 4);
    std::memcpy(e + 8, &refs, 4);
    for (int k = 12; k < 23; ++k)
      e[k] = static_cast<uint8_t>(32 + e[k] % 64);
  }
  const std::string path = (g_folder / "fz.r2").string();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0)
    std::abort();
  bool ok = ::pwrite(fd, header, sizeof(header), 0) == static_cast<ssize_t>(sizeof(header));
  ok = ok && ::pwrite(fd, dir.data(), dir.size(), 0x200000) == static_cast<ssize_t>(dir.size());
  ok = ok && ::pwrite(fd, records.data(), records.size(), recordsAt) ==
                 static_cast<ssize_t>(records.size());
  if (::ftruncate(fd, recordsAt + static_cast<off_t>(records.size())) != 0 || !ok)
    std::abort();
  ::close(fd);
}

void Check(const char* where)
{
  if (!boat_fakes::GuardsIntact())
  {
    std::printf("r2_fuzz: written outside the level heap (%s)\n", where);
    std::abort();
  }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  const std::filesystem::path temp = std::filesystem::temp_directory_path();
  // Folders of earlier runs that ended without their exit handlers (a crash, a kill): removed
  // when the process that made one is gone.
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(temp, ec))
  {
    const std::string name = entry.path().filename().string();
    const std::string prefix = "boat_r2_fuzz_";
    if (name.rfind(prefix, 0) != 0 || name.size() == prefix.size() ||
        name.find_first_not_of("0123456789", prefix.size()) != std::string::npos)
      continue;
    const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
    if (pid > 0 && pid != static_cast<long>(getpid()) && ::kill(static_cast<pid_t>(pid), 0) != 0 &&
        errno == ESRCH)
      std::filesystem::remove_all(entry.path(), ec);
  }
  g_folder = temp / ("boat_r2_fuzz_" + std::to_string(getpid()));
  std::filesystem::create_directories(g_folder);
  console::SetSetting("CONSOLE_HOST_ROOT", g_folder.string());
  // A run that ends on its time or run limit leaves nothing behind.
  std::atexit(
      []
      {
        std::error_code e;
        std::filesystem::remove_all(g_folder, e);
      });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (g_folder.empty())
    LLVMFuzzerInitialize(nullptr, nullptr);
  bool scene = false;
  WriteFile(data, size, &scene);
  boat_fakes::Init(1u << 20);
  standins_Reset();
  file_Init();
  r2_Init();
  if (scene)
  {
    obsys_Init();
    obsys_LoadScene("fz.r2");
    Check("scene");
  }
  else if (r2_Open("fz.r2"))
  {
    obsys_Init();
    const ObjectMark mark = obsys_GetMark();
    void* high = level_GetMark();
    obsys_SetLoadFilter(size > 2 && (data[2] & 1), size > 2 && (data[2] & 2));
    for (uint32_t i = 0; i < r2_EntryCount(); ++i)
    {
      char name[12];
      r2_EntryName(name, r2_EntryAt(i));
      obsys_Load(name);
      Check(name);
      obsys_LoadRaw(name, nullptr, nullptr);
      Check(name);
      level_Release(high);
      if (i % 4 == 3)
        obsys_Release(mark);
    }
  }
  r2_Shutdown();
  Check("end");
  return 0;
}
