// paths_fuzz.cpp -- text of any content as a disc's SYSTEM.CNF and, line by line, as device
// paths: the BOOT2 value is trimmed and on one line; a "host:" path never resolves outside the
// host root (through "..", absolute parts or a symbolic link that points out); a "cdrom0:"
// path finds only files of the folder disc in the drive.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "console/base/settings.h"
#include "console/boot/system_cnf.h"
#include "console/hw/disc.h"
#include "console/hw/hostfs.h"
#include "tests/support/fuzz_seeds.h"

namespace
{
namespace fs = std::filesystem;
fs::path s_root, s_disc;
std::shared_ptr<console::hw::Disc> s_drive;

void Put(const fs::path& p, const std::string& text)
{
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

bool Inside(const fs::path& p, const fs::path& root)
{
  std::error_code ec;
  const std::string c = fs::weakly_canonical(p, ec).string();
  const std::string r = root.string();
  return !ec && c.compare(0, r.size(), r) == 0 && (c.size() == r.size() || c[r.size()] == '/');
}

void WriteSeeds()
{
  const std::string cnf = "BOOT2 = cdrom0:\\MAIN.ELF;1\nVER = 1.00\nVMODE = NTSC\n";
  const std::string paths =
      "BOOT2 = cdrom0:\\DATA\\X.BIN;1\r\nhost:a.txt\nhost0:sub\\b.txt\nhost9:/in/b.txt\n"
      "host:../escape\nhost:out/etc/passwd\ncdrom:\\data\\x.bin\ncdrom0:SYSTEM.CNF;1\nmc0:x\n";
  fuzz_seeds::Write("system_cnf", cnf.data(), cnf.size());
  fuzz_seeds::Write("paths", paths.data(), paths.size());
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(WriteSeeds);
  const fs::path base = fs::temp_directory_path() / ("paths_fuzz_" + std::to_string(getpid()));
  fs::remove_all(base);
  s_root = base / "host";
  s_disc = base / "disc";
  Put(s_root / "a.txt", "a");
  Put(s_root / "sub/b.txt", "b");
  fs::create_directory_symlink("/", s_root / "out");
  fs::create_directory_symlink("sub", s_root / "in");
  Put(s_disc / "SYSTEM.CNF", "BOOT2 = cdrom0:\\MAIN.ELF;1\n");
  Put(s_disc / "MAIN.ELF", "elf");
  Put(s_disc / "DATA/X.BIN", "x");
  s_root = fs::canonical(s_root);
  s_disc = fs::canonical(s_disc);
  console::SetSetting("CONSOLE_HOST_ROOT", s_root.string());
  std::string error;
  s_drive = console::hw::Disc::Open(s_disc.string(), &error);
  if (!s_drive)
    __builtin_trap();
  console::hw::SetCurrentDisc(s_drive);
  std::atexit([] { fs::remove_all(s_root.parent_path()); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string boot = console::ParseBoot2(text);
  if (boot.find_first_of("\r\n") != std::string::npos ||
      (!boot.empty() &&
       (boot.front() == ' ' || boot.back() == ' ' || boot.front() == '\t' || boot.back() == '\t')))
    __builtin_trap();
  size_t pos = 0;
  for (int line = 0; line < 16 && pos <= text.size(); line++)
  {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos)
      end = text.size();
    std::string path = text.substr(pos, end - pos);
    pos = end + 1;
    if (line == 0)
      path = boot;
    std::string_view rest;
    const console::hw::Device device = console::hw::ParseDevicePath(path, &rest);
    std::string host, error;
    if (device == console::hw::Device::Host && console::hw::ResolveHostPath(rest, &host, &error) &&
        !Inside(host, s_root))
      __builtin_trap();
    if (device == console::hw::Device::Cdrom)
      (void)s_drive->Find(rest);
    if (console::hw::DevicePathToHostFile(path, &host, &error) &&
        !Inside(host, device == console::hw::Device::Host ? s_root : s_disc))
      __builtin_trap();
  }
  return 0;
}
