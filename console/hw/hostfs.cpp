// hostfs.cpp -- device path names and confinement of "host:" paths to the host root.
#include "console/hw/hostfs.h"

#include <sys/stat.h>

#include <filesystem>

#include "console/base/settings.h"
#include "console/hw/disc.h"

namespace console::hw
{
namespace fs = std::filesystem;

Device ParseDevicePath(std::string_view path, std::string_view* rest)
{
  const size_t colon = path.find(':');
  if (colon == std::string_view::npos)
    return Device::None;
  std::string dev(path.substr(0, colon));
  for (char& c : dev)
    c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  Device device = Device::None;
  if (dev == "cdrom0" || dev == "cdrom")
    device = Device::Cdrom;
  else if (dev == "host" ||
           (dev.size() == 5 && dev.compare(0, 4, "host") == 0 && dev[4] >= '0' && dev[4] <= '9'))
    device = Device::Host;
  if (device != Device::None && rest)
    *rest = path.substr(colon + 1);
  return device;
}

namespace
{
// True when path is root or lies below it (both canonical).
bool IsInside(const fs::path& path, const fs::path& root)
{
  auto p = path.begin();
  for (auto r = root.begin(); r != root.end(); ++r, ++p)
    if (p == path.end() || *p != *r)
      return false;
  return true;
}
} // namespace

bool ResolveHostPath(std::string_view relative, std::string* host_path, std::string* error)
{
  std::string rel(relative);
  for (char& c : rel)
    if (c == '\\')
      c = '/';
  const std::string quoted = "host path \"" + std::string(relative) + "\"";
  if (!rel.empty() && rel[0] == '/')
  {
    *error = quoted + " is absolute: it would leave the host root";
    return false;
  }
  const fs::path normal = fs::path(rel).lexically_normal();
  if (!normal.empty() && *normal.begin() == "..")
  {
    *error = quoted + " climbs out of the host root";
    return false;
  }
  std::error_code ec;
  const std::string root_setting = GetSetting("CONSOLE_HOST_ROOT");
  const fs::path root = fs::canonical(root_setting, ec);
  if (ec)
  {
    *error = "host root \"" + root_setting + "\" (CONSOLE_HOST_ROOT): " + ec.message();
    return false;
  }
  const fs::path full = normal.empty() || normal == "." ? root : root / normal;
  // Existing parts are resolved through their symbolic links; the rest stays as written.
  const fs::path resolved = fs::weakly_canonical(full, ec);
  if (ec || !IsInside(resolved, root))
  {
    *error = quoted + " leads out of the host root through a symbolic link";
    return false;
  }
  // A dangling link would let a create follow it wherever it points.
  struct stat st
  {
  };
  if (lstat(resolved.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
  {
    *error = quoted + " is a symbolic link to nothing";
    return false;
  }
  *host_path = resolved.string();
  return true;
}

bool DevicePathToHostFile(std::string_view path, std::string* host_path, std::string* error)
{
  // Built by appending: "literal" + std::string trips a false -Wrestrict in g++ 12 at -O3.
  std::string quoted = "\"";
  quoted.append(path);
  quoted += '"';
  std::string_view rest;
  switch (ParseDevicePath(path, &rest))
  {
  case Device::Host:
  {
    if (!ResolveHostPath(rest, host_path, error))
      return false;
    std::error_code ec;
    if (!fs::is_regular_file(*host_path, ec))
    {
      *error = quoted + ": no such file (" + *host_path + ")";
      return false;
    }
    return true;
  }
  case Device::Cdrom:
  {
    const std::shared_ptr<Disc> disc = CurrentDisc();
    if (!disc)
    {
      *error = quoted + ": no disc in the drive (CONSOLE_DISC)";
      return false;
    }
    const std::optional<DiscFile> file = disc->Find(rest);
    if (!file)
    {
      *error = quoted + ": no such file on the disc " + disc->Source();
      return false;
    }
    *host_path = disc->HostPath(*file, error);
    return !host_path->empty();
  }
  case Device::None:
    break;
  }
  *error = quoted + ": unknown device (cdrom0: or host0: expected)";
  return false;
}
} // namespace console::hw
