// init_boot_test.cpp -- the launcher's start-up booted from a test disc and from the host: its
// steps in order, the module paths of both, the commands the port server receives, retried
// module loads, and the disk image and profile options.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/boot_run.h"

namespace
{
namespace fs = std::filesystem;

using bootrun::ExpectInOrder;

std::string Boot(const std::string& args, const std::string& env = "")
{
  return bootrun::Run({.disc = "initprobe", .args = args, .frames = 2000, .env = env}).out;
}

const std::vector<std::string> STEPS = {
    "init: 1 arguments parsed",
    "init: 1 hand-off block read back: defaults",
    "init: 2 DMA, VIF0 and VU0 reset",
    "init: 3 video output off",
    "init: 4 I/O processor rebooted",
    "init: 5 serial driver loaded",
    "init: 6 GS path reset, graphics memory cleared",
    "init: 7 GS reset: interlaced field mode, NTSC",
    "init: 8 video output off",
    "init: 9 double buffer 640 x 448 set up",
    "init: 10 main thread priority 3",
    "init: 11 graphics memory cleared",
    "init: 12 loading screen initialised",
    "init: 13 vertical-blank handler installed",
    "init: 14 SIF RPC initialised",
    "init: 15 modules loaded",
    "init: 16 video output on",
    "init: 17 I/O-processor heap: nothing reserved",
    "init: 18 pads, key combinations and memory card started",
    "init: 19 remote sound initialised",
    "init: 20 RPC client and disk-image client started",
};

TEST(InitBoot, FromTheDiscInTheFixedOrder)
{
  const std::string out = Boot("");
  std::vector<std::string> lines = {
      "init: 1 arguments parsed: from the disc",
      "init: reboot the I/O processor with cdrom0:\\MODULES2\\IOPRP280.IMG;1",
      "init: disc type 0x14, media mode 2",
      "init: load module cdrom0:\\MODULES2\\SIO2MAN.IRX;1",
      "init: 13 vertical-blank handler installed",
      "init: load module cdrom0:\\MODULES2\\MTAPMAN.IRX;1",
      "init: load module cdrom0:\\MODULES2\\PADMAN.IRX;1",
      "init: load module cdrom0:\\MODULES2\\LIBSD.IRX;1",
      "init: load module cdrom0:\\MODULES2\\SDRDRV.IRX;1",
      "init: load module cdrom0:\\MODULES2\\MCMAN.IRX;1",
      "init: load module cdrom0:\\MODULES2\\MCSERV.IRX;1",
      "init: load module cdrom0:\\MODULES2\\HUB_D.IRX;1",
      "init: 15 modules loaded",
      "hub_d: command 0x80000001",
      "init: 20 RPC client and disk-image client started",
      "hub_d: command 0x80010002",
      "init: 21 disk image \\LOADER.IMG;1 open",
      "hub_d: command 0x80030009",
      "init: 22 sound, music, packets, textures and files started",
      "init: 23 disk image open: 1",
      "hub_d: command 0x8003000a",
      "hub_d: command 0x80000003",
      "init: 24 sound volume restored, start-up done",
      "probe: start-up done, disk image open 1",
  };
  ExpectInOrder(out, STEPS);
  ExpectInOrder(out, lines);
  EXPECT_EQ(out.find("Can't load"), std::string::npos) << out;
}

TEST(InitBoot, FromTheHostModulePathsKeepTheirCase)
{
  const fs::path root = fs::temp_directory_path() / ("init_boot_host_" + std::to_string(getpid()));
  fs::create_directories(root / "modules2");
  for (const char* name : {"ioprp280.img", "sio2man.irx", "mtapman.irx", "padman.irx", "libsd.irx",
                           "sdrdrv.irx", "mcman.irx", "mcserv.irx", "hub_d.irx"})
    std::ofstream(root / "modules2" / name) << "CONSOLE STAND-IN MODULE\n";
  const std::string out = Boot("-hdd -nodi -diprof", "CONSOLE_HOST_ROOT=" + root.string());
  ExpectInOrder(out, STEPS);
  ExpectInOrder(out,
                {"init: 1 arguments parsed: from the host",
                 "init: reboot the I/O processor with host0:modules2\\ioprp280.img",
                 "init: load module host0:modules2\\sio2man.irx",
                 "init: load module host0:modules2\\hub_d.irx", "init: 21 no disk image",
                 "init: 23 disk image open: 0", "init: 24 sound volume restored, start-up done"});
  // From the host the drive is never asked; without the image no profile file is named.
  EXPECT_EQ(out.find("disc type"), std::string::npos) << out;
  EXPECT_EQ(out.find("read profile"), std::string::npos) << out;
  EXPECT_EQ(out.find("0x80010021"), std::string::npos) << out;
  fs::remove_all(root);
}

// The first sector of a file on a folder disc: files lie in the order of their upper-case
// paths from sector 23, each from a fresh sector.
uint32_t FirstSector(const fs::path& disc, const std::string& wanted)
{
  std::vector<std::pair<std::string, uintmax_t>> files;
  for (const auto& entry : fs::recursive_directory_iterator(disc))
  {
    if (!entry.is_regular_file())
      continue;
    std::string name = fs::relative(entry.path(), disc).generic_string();
    for (char& c : name)
      c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    files.emplace_back(name, entry.file_size());
  }
  std::sort(files.begin(), files.end());
  uint32_t lsn = 23;
  for (const auto& [name, size] : files)
  {
    if (name == wanted)
      return lsn;
    lsn += static_cast<uint32_t>((size + 2047) / 2048);
  }
  return 0;
}

TEST(InitBoot, FailedLoadsAreRetriedWithTheirMessage)
{
  // A read error on a module's sector fails its load once; the start-up tries again with the
  // message and goes on.
  const fs::path disc = fs::path(DISCS_DIR) / "initprobe";
  const uint32_t hub = FirstSector(disc, "MODULES2/HUB_D.IRX");
  const uint32_t mcman = FirstSector(disc, "MODULES2/MCMAN.IRX");
  ASSERT_NE(hub, 0u);
  const std::string out = Boot("", "CONSOLE_FAULTS=disc-read-error=" + std::to_string(mcman) +
                                       ",disc-read-error=" + std::to_string(hub));
  ExpectInOrder(out, {"init: load module cdrom0:\\MODULES2\\MCMAN.IRX;1",
                      "Can't load irx: cdrom0:\\MODULES2\\MCMAN.IRX;1",
                      "init: load module cdrom0:\\MODULES2\\HUB_D.IRX;1",
                      "Can't load irx: cdrom0:\\MODULES2\\HUB_D.IRX;1", "init: 15 modules loaded",
                      "probe: start-up done"});
}
} // namespace
