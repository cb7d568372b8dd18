// dumpr2 -- lists a world data file as the engine's reader sees it: dumpr2 FILE. Prints the
// reader's own messages, every used entry (index, name, offset, data size, references with
// their targets) and the check value; exit 1 when the reader refuses the file.
//   dumpr2 --truck FILE [NAME...] lists the truck racer's "gd3.r2" with its patched sizes and
// looks the names up.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "boat/engine/file.h"
#include "boat/engine/flow.h"
#include "boat/engine/r2.h"
#include "console/ee/heap.h"
#include "console/ee/memory.h"
#include "tools/dumpr2/truck_dump.h"

int main(int argc, char** argv)
{
  if (argc >= 3 && std::string(argv[1]) == "--truck")
    return DumpTruckWorld(argv[2], std::vector<std::string>(argv + 3, argv + argc));
  if (argc != 2)
  {
    std::fprintf(stderr, "usage: dumpr2 FILE | dumpr2 --truck FILE [NAME...]\n");
    return 2;
  }
  // The reader opens "host0:" names: the file's folder becomes the host root.
  const std::filesystem::path path = std::filesystem::absolute(argv[1]);
  setenv("CONSOLE_HOST_ROOT", path.parent_path().c_str(), 1);
  const std::string name = path.filename().string();
  if (name.size() > FILE_NAME_MAX)
  {
    std::fprintf(stderr, "dumpr2: the reader takes file names of at most %d characters\n",
                 FILE_NAME_MAX);
    return 1;
  }
  // The reader's buffers come from the game's level heap, over main memory.
  constexpr uint32_t LEVEL_HEAP = 32u << 20;
  console::ee::InitMemory();
  console::ee::InitHeap();
  void* heap = console::ee::HeapAllocAligned(64, LEVEL_HEAP);
  if (!heap)
  {
    std::fprintf(stderr, "dumpr2: no room for the level heap\n");
    return 1;
  }
  levelheap_Init(heap, LEVEL_HEAP);
  file_Init();
  r2_Init();
  if (!r2_Open(name.c_str()))
  {
    std::fflush(stdout);
    std::fprintf(stderr, "dumpr2: the reader refuses %s\n", argv[1]);
    return 1;
  }
  const uint32_t n = r2_EntryCount();
  std::printf("%s: %u entries, check value 0x%08X, header word 0x%08X\n", name.c_str(), n,
              r2_GetCheckValue(), r2_GetHeaderWord());
  std::vector<R2Reference> refs;
  for (uint32_t i = 0; i < n; ++i)
  {
    R2EntryInfo info;
    r2_GetEntryInfo(r2_EntryAt(i), &info);
    std::printf("%5u %-11s offset 0x%08X size %8u refs %u\n", i, info.name, info.offset, info.size,
                info.refCount);
    refs.resize(info.refCount);
    if (!r2_ReadReferences(refs.data(), r2_EntryAt(i)))
    {
      std::printf("      references unreadable\n");
      continue;
    }
    for (const R2Reference& r : refs)
    {
      char target[13] = {};
      std::snprintf(target, sizeof(target), "%.12s", r.name);
      if (target[0] == 0)
        std::printf("      @%u -> own data\n", r.place);
      else if (const int32_t at = r2_FindEntryIndex(target); at >= 0)
        std::printf("      @%u -> %s (entry %d)\n", r.place, target, at);
      else
        std::printf("      @%u -> %s (missing)\n", r.place, target);
    }
  }
  r2_Shutdown();
  return 0;
}
