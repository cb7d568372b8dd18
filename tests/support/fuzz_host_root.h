// fuzz_host_root.h -- a fuzz target's own "host0:" folder: under the temporary folder, named by
// the target and its process, set as CONSOLE_HOST_ROOT, and removed when the run ends on its
// time or run limit.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "console/base/settings.h"

namespace fuzz_host_root
{
// Made once a process, from LLVMFuzzerInitialize; the folder's path.
inline const std::filesystem::path& Make(const std::string& stem)
{
  static std::filesystem::path s_folder;
  s_folder = std::filesystem::temp_directory_path() / (stem + "_" + std::to_string(getpid()));
  std::filesystem::create_directories(s_folder);
  console::SetSetting("CONSOLE_HOST_ROOT", s_folder.string());
  std::atexit(
      []
      {
        std::error_code ec;
        std::filesystem::remove_all(s_folder, ec);
      });
  return s_folder;
}
} // namespace fuzz_host_root
