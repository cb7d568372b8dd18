// world_fixture.h -- the game's world file "zq.r2" under a test's host root. The start-up, the
// menus and the high-score mode open it again and stop the run when it will not open or holds
// no entries, so a test of those screens needs one, even where its own files are elsewhere.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "boat/engine/file.h"
#include "boat/engine/flow.h"
#include "boat/engine/r2.h"
#include "console/base/settings.h"
#include "console/ee/heap.h"
#include "console/ee/memory.h"
#include "tools/mkr2/r2_builder.h"

namespace boat_world_fixture
{
// Writes into `folder` a "zq.r2" of one entry that no screen asks for: the screens find none of
// their objects in it and take their fallbacks, as with a world that lacks them.
inline bool WriteWorld(const std::filesystem::path& folder, std::string* error)
{
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const r2build::Entry filler{"_FIXTURE___", r2build::Bytes(16, 0), {}};
  return r2build::Write((folder / "zq.r2").string(), {filler}, {}, error);
}

// Points the host root at a folder of this process's that holds that "zq.r2" alone, for tests
// with no files of their own there, and readies the level memory and the file records that
// opening it takes; the folder goes when the process ends.
inline bool UseWorldRoot(std::string* error)
{
  constexpr uint32_t kHeapBytes = 1u << 20;
  console::ee::InitMemory();
  console::ee::InitHeap();
  static void* heap = console::ee::HeapAllocAligned(64, kHeapBytes);
  levelheap_Init(heap, kHeapBytes);
  file_Init();
  r2_Init();
  static const struct Folder
  {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("boat_world_" + std::to_string(getpid()));
    ~Folder()
    {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
  } folder;
  console::SetSetting("CONSOLE_HOST_ROOT", folder.path.string());
  return WriteWorld(folder.path, error);
}

// Makes `folder` a host root that holds the world file `world` of `root`, also as "zq.r2", and
// `root`'s "ps2data" tree: a race on another world reopens the game's own. The host refuses a
// symbolic link that leads out of its root, so the files are hard links (copies across devices).
inline bool LinkRoot(const std::filesystem::path& folder, const std::filesystem::path& root,
                     const char* world, std::string* error)
{
  namespace fs = std::filesystem;
  const auto place = [](const fs::path& from, const fs::path& to)
  {
    std::error_code ec;
    const auto recursive = fs::copy_options::recursive;
    fs::copy(from, to, recursive | fs::copy_options::create_hard_links, ec);
    if (ec)
      fs::copy(from, to, recursive | fs::copy_options::overwrite_existing, ec);
    return !ec;
  };
  std::error_code ec;
  fs::remove_all(folder, ec);
  fs::create_directories(folder, ec);
  bool ok = place(root / world, folder / world) && place(root / world, folder / "zq.r2");
  if (ok && fs::exists(root / "ps2data"))
    ok = place(root / "ps2data", folder / "ps2data");
  if (!ok)
    *error = "cannot place " + (root / world).string() + " and its data in " + folder.string();
  return ok;
}
} // namespace boat_world_fixture
