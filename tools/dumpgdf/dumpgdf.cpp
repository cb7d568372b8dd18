// dumpgdf.cpp -- lists a packed archive's directory: name, size, hash, blocks.
//
//   dumpgdf ARCHIVE
//
// Says what is wrong with a trailer, block table or entry that does not fit the file.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "iop/musicdrv/gdf_format.h"

namespace
{
using namespace musicdrv;

int Fail(const char* what)
{
  std::fprintf(stderr, "dumpgdf: %s\n", what);
  return 1;
}
} // namespace

int main(int argc, char** argv)
{
  if (argc != 2)
  {
    std::fprintf(stderr, "usage: dumpgdf ARCHIVE\n");
    return 2;
  }
  std::ifstream f(argv[1], std::ios::binary);
  const std::vector<uint8_t> b((std::istreambuf_iterator<char>(f)),
                               std::istreambuf_iterator<char>());
  if (b.size() < sizeof(GdfTrailer))
    return Fail("shorter than a trailer");
  GdfTrailer t;
  std::memcpy(&t, b.data() + b.size() - sizeof(t), sizeof(t));
  const uint64_t tail = sizeof(t) + static_cast<uint64_t>(t.dirSize) + t.tableSize;
  if (tail > b.size() || t.tableSize % sizeof(GdfBlockRecord) || t.tableSize == 0 ||
      t.dirSize != static_cast<uint64_t>(t.entryCount) * sizeof(GdfDirEntry))
    return Fail("trailer sizes do not fit the file");
  const size_t tableAt = b.size() - tail;
  std::vector<GdfBlockRecord> table(t.tableSize / sizeof(GdfBlockRecord));
  std::memcpy(table.data(), b.data() + tableAt, t.tableSize);
  std::printf("block size %u, %zu blocks, %u entries\n", t.blockSize, table.size() - 1,
              t.entryCount);
  int bad = 0;
  for (uint32_t i = 0; i < t.entryCount; ++i)
  {
    GdfDirEntry e;
    std::memcpy(&e, b.data() + tableAt + t.tableSize + i * sizeof(e), sizeof(e));
    e.name[sizeof(e.name) - 1] = 0;
    const bool hashOk = e.hash == gdfHashName(e.name);
    const bool blocksOk = e.lastBlock < table.size() - 1 || e.size == 0;
    std::printf("%08X %10u  blocks %u..%u +%u  %s%s%s\n", e.hash, e.size, e.firstBlock, e.lastBlock,
                e.blockOffset, e.name, hashOk ? "" : "  (hash differs)",
                blocksOk ? "" : "  (blocks out of range)");
    bad += !hashOk || !blocksOk;
  }
  return bad ? 1 : 0;
}
