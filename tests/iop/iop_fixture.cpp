// iop_fixture.cpp -- shared set-up of the I/O-processor tests.
#include "tests/iop/iop_fixture.h"

#include <cstdlib>
#include <fstream>
#include <vector>
#include <unistd.h>

#include "console/base/scheduler.h"
#include "console/ee/memory.h"
#include "console/ee/sif.h"
#include "console/iop/iop_local.h"
#include "console/iop/modload.h"

namespace iop_test
{
namespace fs = std::filesystem;

void InitConsole()
{
  console::ee::InitMemory();
  console::sched::Ee().AdoptCurrentThread(1, "test");
}

uint8_t PatternByte(size_t i)
{
  return static_cast<uint8_t>((i * 131 + (i >> 11) * 7) & 0xFF);
}

namespace
{
void WriteFile(const fs::path& path, const std::string& bytes)
{
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
} // namespace

std::shared_ptr<console::hw::Disc> InsertDisc(const fs::path& folder)
{
  std::string error;
  std::shared_ptr<console::hw::Disc> disc = console::hw::Disc::Open(folder.string(), &error);
  EXPECT_TRUE(disc) << error;
  console::hw::SetCurrentDisc(disc);
  return disc;
}

namespace
{
// Disc folders made by this process, removed when it exits.
std::vector<fs::path>& MadeFolders()
{
  static std::vector<fs::path>& folders = *new std::vector<fs::path>;
  return folders;
}

void RemoveMadeFolders()
{
  std::error_code ec;
  for (const fs::path& f : MadeFolders())
    fs::remove_all(f, ec);
}
} // namespace

fs::path MakeDisc(const std::string& name, size_t data_bytes)
{
  const fs::path folder =
      fs::temp_directory_path() / ("iop_test_" + name + "_" + std::to_string(getpid()));
  if (MadeFolders().empty())
    std::atexit(RemoveMadeFolders);
  MadeFolders().push_back(folder);
  fs::remove_all(folder);
  fs::create_directories(folder / "MODULES2");
  const std::string marker = std::string(console::iop::STANDIN_MARKER) + "\n";
  WriteFile(folder / "MODULES2" / "IOPRP280.IMG", marker);
  WriteFile(folder / "MODULES2" / "SIO2MAN.IRX", marker);
  WriteFile(folder / "MODULES2" / "PADMAN.IRX", marker);
  WriteFile(folder / "MODULES2" / "BROKEN.IRX", "not a module at all");
  fs::copy_file(ECHO_IRX_FILE, folder / "MODULES2" / "ECHO.IRX");
  // The echo module cut to its first 4 KiB: its header holds, its segments lie past the end.
  fs::copy_file(ECHO_IRX_FILE, folder / "MODULES2" / "CUT.IRX");
  fs::resize_file(folder / "MODULES2" / "CUT.IRX", 4096);
  if (data_bytes)
  {
    std::string data(data_bytes, '\0');
    for (size_t i = 0; i < data_bytes; ++i)
      data[i] = static_cast<char>(PatternByte(i));
    WriteFile(folder / "DATA.BIN", data);
  }
  InsertDisc(folder);
  return folder;
}

void RunOnIop(std::function<void()> fn, int priority)
{
  console::iop::CrossWait done;
  console::sched::Cpu& iop = console::sched::Iop();
  const int id = iop.CreateThread(
      [&](void*)
      {
        fn();
        done.Signal();
      },
      priority, "test");
  ASSERT_GT(id, 0);
  ASSERT_EQ(iop.StartThread(id, nullptr), 0);
  done.Wait();
  // The thread signals just before it returns; its record goes once it is dormant.
  iop.DeleteWhenDormant(id);
}

void RebootWithImage()
{
  ASSERT_EQ(sceSifRebootIop(IMAGE_PATH), 1);
  while (!sceSifSyncIop())
  {
  }
}
} // namespace iop_test
