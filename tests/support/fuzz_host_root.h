// fuzz_host_root.h -- a fuzz target's own "host0:" folder: under the temporary folder, named by
// the target and its process, set as CONSOLE_HOST_ROOT, and removed when the run ends on its
// time or run limit.
#pragma once

#include <filesystem>
#include <string>

#include "console/base/settings.h"
#include "tests/support/scratch.h"

namespace fuzz_host_root
{
// Made once a process, from LLVMFuzzerInitialize; the folder's path.
inline const std::filesystem::path& Make(const std::string& stem)
{
  static std::filesystem::path s_folder;
  s_folder = scratch::Folder(stem);
  console::SetSetting("CONSOLE_HOST_ROOT", s_folder.string());
  return s_folder;
}
} // namespace fuzz_host_root
