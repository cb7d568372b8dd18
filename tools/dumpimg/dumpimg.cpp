// dumpimg.cpp -- lists a disk image (".IMG"): names, file ids, hash buckets, sizes.
//
//   dumpimg IMAGE
//
// The image is loaded as the port server loads it (into I/O-processor memory, checked and
// relocated), so a malformed image is refused here too. After a "#" summary line, one line
// per entry:  ID BUCKET KIND SIZE STORED OFFSET PACKED NAME
// with ID in hex, BUCKET as row.column, KIND "folder" or "file", PACKED "packed" or "-", and
// the full name last. Every entry is also searched by its name; one that the search does not
// find again is reported and makes the exit status 1.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "console/iop/ram.h"
#include "console/iop/sysmem.h"
#include "iop/portserver/di_format.h"
#include "iop/portserver/di_hash.h"
#include "iop/portserver/di_main.h"
#include "tools/dumpimg/host_image_io.h"

int main(int argc, char** argv)
{
  if (argc != 2)
  {
    std::fprintf(stderr, "usage: dumpimg IMAGE\n");
    return 2;
  }
  std::ifstream file;
  diInitImageLayer(dumpimg::HostImageIo(&file));
  const uint32_t size = diLoadImage(argv[1], 0, 0);
  const uint32_t buffer = size == 0
                              ? console::iop::BAD_ADDR
                              : console::iop::AllocSysMemoryAddr(console::iop::ALLOC_FIRST, size);
  if (size == 0 || buffer == console::iop::BAD_ADDR || diLoadImage(argv[1], buffer, size) == 0)
  {
    std::fprintf(stderr, "dumpimg: %s: %s\n", argv[1],
                 size != 0 && buffer == console::iop::BAD_ADDR
                     ? "header does not fit in I/O-processor memory"
                     : "not a readable disk image");
    return 1;
  }
  const uint32_t count = diGetEntryCount();
  std::printf("# %s: %" PRIu32 " entries, header %" PRIu32 " bytes\n", argv[1], count, size);
  int status = 0;
  for (uint32_t i = 0; i < count; ++i)
  {
    const int32_t id = diFileId(i);
    char name[DI_NAME_LIMIT + 2];
    if (diGetFileName(id, name, sizeof(name)) < 0)
    {
      std::fprintf(stderr, "dumpimg: entry %" PRIu32 " has no usable name\n", i);
      status = 1;
      continue;
    }
    DiImageEntry e;
    std::memcpy(&e, console::iop::Translate(buffer + i * sizeof(e), sizeof(e)), sizeof(e));
    const char* path = name[1] != 0 ? name + 1 : name; // hashed without the leading '\\'
    const uint32_t bucket = i == 0 ? 0 : diHashName(path, static_cast<uint32_t>(std::strlen(path)));
    std::printf("0x%08" PRIX32 " %02" PRIu32 ".%02" PRIu32 " %s %" PRIu32 " %" PRIu32 " %" PRIu32
                " %s %s\n",
                static_cast<uint32_t>(id), bucket / DI_HASH_COLUMNS, bucket % DI_HASH_COLUMNS,
                e.folder ? "folder" : "file", diGetFileSize(id), diGetFileStoredSize(id),
                diGetFileOffset(id), diIsFilePacked(id) ? "packed" : "-", name);
    if (i > 0 && diSearchFile(name) != id)
    {
      std::fprintf(stderr, "dumpimg: %s is not found by its name\n", name);
      status = 1;
    }
  }
  diUnloadImage();
  return status;
}
