// truck_dump.cpp -- dumpr2's truck mode: the truck racer's world file as its reader takes it:
// the header checks and their messages, the directory with the patched entries' sizes, the
// check value over the used entries, and look-ups by name ignoring case.
#include "tools/dumpr2/truck_dump.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <strings.h>
#include <vector>

#include "engine/r2.h"
#include "truck/engine/r2patch.h"

int DumpTruckWorld(const char* path, const std::vector<std::string>& names)
{
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> f((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (f.size() < sizeof(R2Header))
  {
    std::fprintf(stderr, "dumpr2: %s has no R2 header\n", path);
    return 1;
  }
  R2Header h;
  std::memcpy(&h, f.data(), sizeof(h));
  if (std::memcmp(h.signature, R2_SIGNATURE, sizeof(R2_SIGNATURE)) != 0)
  {
    h.signature[19] = 0;
    std::printf(">>> Invalid R2 header signature: '%s'\n", h.signature);
    return 1;
  }
  if (h.headerSize != R2_HEADER_SIZE)
  {
    std::printf(">>> Unsupported R2 header size: %i\n", static_cast<int>(h.headerSize));
    return 1;
  }
  if (h.version != 0)
  {
    std::printf(">>> Unsupported R2 version: %i\n", static_cast<int>(h.version));
    return 1;
  }
  const uint64_t bytes = uint64_t(h.entryCount) * R2_DIR_ENTRY_SIZE;
  if (R2_DIRECTORY_OFFSET + bytes > f.size())
  {
    std::printf(">>> R2 directory of %u entries does not fit the file.\n", h.entryCount);
    return 1;
  }
  std::vector<R2IndexRecord> index;
  uint32_t check = 0;
  for (uint32_t i = 0; i < h.entryCount; ++i)
  {
    R2DirEntry e;
    std::memcpy(&e, f.data() + R2_DIRECTORY_OFFSET + R2_DIR_ENTRY_SIZE * i, sizeof(e));
    if (e.size == 0)
      continue;
    if (!r2_IsValidDirEntry(&e, static_cast<uint32_t>(f.size())))
    {
      std::printf(">>> R2 entry %u is broken; left out.\n", i);
      continue;
    }
    char name[12] = {};
    std::memcpy(name, e.name, R2_NAME_LENGTH);
    const uint32_t added = r2_PatchedBytes(name);
    check ^= e.check + e.size + added;
    R2IndexRecord rec;
    r2_PackIndexEntry(&rec, e.name, e.offset, e.size + added, e.refCount);
    index.push_back(rec);
    std::printf("%5zu %-11s offset 0x%08X size %8u refs %u", index.size() - 1, name, e.offset,
                e.size + added, e.refCount);
    if (added)
      std::printf(" (+%u from r2piece\\%s)", added, name);
    std::printf("\n");
  }
  std::printf("%zu used entries, check value 0x%08X\n", index.size(), check);
  int missing = 0;
  for (const std::string& want : names)
  {
    int found = -1;
    for (size_t i = 0; i < index.size() && found < 0; ++i)
    {
      char name[12];
      if (strcasecmp(r2_EntryName(name, &index[i]), want.c_str()) == 0)
        found = static_cast<int>(i);
    }
    std::printf("%s: %s\n", want.c_str(), found < 0 ? "not found" : "found");
    if (found >= 0)
    {
      R2EntryInfo info;
      r2_GetEntryInfo(&index[static_cast<size_t>(found)], &info);
      std::printf("  entry %d %s size %u refs %u\n", found, info.name, info.size, info.refCount);
    }
    missing += found < 0;
  }
  return missing ? 1 : 0;
}
