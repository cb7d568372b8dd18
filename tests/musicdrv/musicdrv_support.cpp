// musicdrv_support.cpp -- shared pieces of the driver's tests.
#include "tests/musicdrv/musicdrv_support.h"

#include <cstdlib>
#include <fstream>
#include <unistd.h>

#include "console/ee/heap.h"
#include "console/ee/sif.h"
#include "console/iop/modload.h"
#include "tests/iop/iop_fixture.h"

namespace musicdrv_test
{
namespace fs = std::filesystem;

Bytes Noise(size_t size, uint32_t seed)
{
  Bytes b(size);
  uint32_t x = seed * 2654435761u + 1;
  for (size_t i = 0; i < size; ++i)
  {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b[i] = static_cast<uint8_t>(x >> 24);
  }
  return b;
}

namespace
{
std::vector<fs::path>& Folders()
{
  static std::vector<fs::path>& f = *new std::vector<fs::path>;
  return f;
}

void RemoveFolders()
{
  std::error_code ec;
  for (const fs::path& f : Folders())
    fs::remove_all(f, ec);
}

void Write(const fs::path& path, const void* data, size_t size)
{
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}
} // namespace

fs::path MakeDriverDisc(const std::string& name, const std::string& module_file,
                        const std::string& module_disc_name, const std::string& archivePath,
                        const Bytes& archive)
{
  const fs::path folder =
      fs::temp_directory_path() / ("musicdrv_test_" + name + "_" + std::to_string(getpid()));
  if (Folders().empty())
    std::atexit(RemoveFolders);
  Folders().push_back(folder);
  fs::remove_all(folder);
  const std::string marker = std::string(console::iop::STANDIN_MARKER) + "\n";
  Write(folder / "MODULES2" / "IOPRP280.IMG", marker.data(), marker.size());
  fs::copy_file(module_file, folder / "MODULES2" / (module_disc_name + ".IRX"));
  Write(folder / archivePath, archive.data(), archive.size());
  iop_test::InsertDisc(folder);
  return folder;
}

void InitEe()
{
  static bool done = false;
  if (done)
    return;
  done = true;
  iop_test::InitConsole();
  console::ee::InitHeap();
}

bool BootDriver(const std::string& module_disc_name)
{
  if (sceSifRebootIop(iop_test::IMAGE_PATH) != 1)
    return false;
  while (!sceSifSyncIop())
  {
  }
  const std::string path = "cdrom0:\\MODULES2\\" + module_disc_name + ".IRX;1";
  return sceSifLoadModule(path.c_str(), 0, nullptr) > 0;
}
} // namespace musicdrv_test
