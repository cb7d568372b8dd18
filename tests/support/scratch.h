// scratch.h -- files and folders a test process keeps under the temporary folder, named by the
// process so parallel runs do not meet, and removed when the process that made them exits.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace scratch
{
// stem + "_" + the process id + suffix, removed (with what is under it) at exit. Nothing is
// made: the caller writes the file or makes the folder. A forked child that exits leaves its
// parent's paths alone.
inline std::filesystem::path Path(const std::string& stem, const std::string& suffix = "")
{
  struct Kept
  {
    pid_t owner = getpid();
    std::vector<std::filesystem::path> paths;
  };
  // Never destroyed: the exit handler still reads it after the statics are gone.
  static Kept* const s_kept = []
  {
    auto* kept = new Kept;
    std::atexit(
        []
        {
          if (getpid() != s_kept->owner)
            return;
          std::error_code ec;
          for (const std::filesystem::path& p : s_kept->paths)
            std::filesystem::remove_all(p, ec);
        });
    return kept;
  }();
  std::filesystem::path p =
      std::filesystem::temp_directory_path() / (stem + "_" + std::to_string(getpid()) + suffix);
  s_kept->paths.push_back(p);
  return p;
}

// A folder made now (with its parents) and removed at exit.
inline std::filesystem::path Folder(const std::string& stem)
{
  std::filesystem::path p = Path(stem);
  std::filesystem::create_directories(p);
  return p;
}
} // namespace scratch
