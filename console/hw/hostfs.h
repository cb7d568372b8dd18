// hostfs.h -- device path names ("cdrom0:", "host0:") and the development host's file root.
//
// Serves both processors' file I/O and program and module loading: a "host:" path resolves
// inside CONSOLE_HOST_ROOT and is refused when it would leave it ("..", an absolute path, a
// symbolic link that points out); a "cdrom0:" path names a file of the disc in the drive.
#pragma once

#include <string>
#include <string_view>

namespace console::hw
{
enum class Device
{
  None,  // no known device prefix
  Cdrom, // "cdrom0:" (also "cdrom:")
  Host,  // "host:" or "host0:" .. "host9:", all one root
};

// The device of a path name and, in *rest, the part after its ':'.
Device ParseDevicePath(std::string_view path, std::string_view* rest);

// The host path of a path inside the host root ('\\' or '/' separators). False, with a message
// in *error, when the path would leave the root or the root does not exist.
bool ResolveHostPath(std::string_view relative, std::string* host_path, std::string* error);

// The host file behind a device path, for exec and dlopen: a disc file (extracted when the
// disc is an image) or a file in the host root. False, with a message in *error, when the
// device is unknown, there is no disc, or the file does not exist.
bool DevicePathToHostFile(std::string_view path, std::string* host_path, std::string* error);
} // namespace console::hw
