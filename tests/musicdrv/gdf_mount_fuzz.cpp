// gdf_mount_fuzz.cpp -- fuzzes archive mounting and the file calls over whatever mounts. The
// input is a whole archive (first byte odd) or word patches over a valid one (first byte even),
// so damage reaches the trailer, the block table and the directory of a well-formed archive.
// Aborts when a read delivers more than the file holds or writes past its buffer.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "console/base/scheduler.h"
#include "console/ee/memory.h"
#include "iop/musicdrv/gdf_local.h"
#include "iop/musicdrv/gdf_main.h"
#include "tests/musicdrv/musicdrv_support.h"
#include "tests/support/fuzz_target.h"

namespace
{
using namespace musicdrv;
musicdrv_test::Bytes* g_seed = nullptr;

musicdrv_test::Bytes Patched(const uint8_t* data, size_t size)
{
  musicdrv_test::Bytes b = *g_seed;
  for (size_t at = 1; at + 6 <= size; at += 6)
  {
    const uint32_t index = data[at] | (data[at + 1] << 8);
    uint32_t value;
    std::memcpy(&value, data + at + 2, 4);
    // Mostly the tail (trailer, directory, table), sometimes anywhere.
    const size_t tail = std::min<size_t>(b.size(), 2048);
    const size_t offset = (index & 0x8000) ? (index * 4u) % (b.size() - 3)
                                           : b.size() - tail + (index * 4u) % (tail - 3);
    std::memcpy(b.data() + offset, &value, 4);
  }
  return b;
}

void Exercise()
{
  static const char* const names[] = {
      "cdrom0:a.bin", "cdrom0:SUB/B.BIN", "host0:sub\\c.bin", "cdrom0:", "x",
      "cdrom0:sub\\", "cdrom0:empty"};
  static uint8_t buffer[70000 + 64];
  for (const char* name : names)
  {
    const int32_t word = gdfOpen(name, "rb");
    GdfHandle* h = word == -1 ? nullptr : gdfHandle(static_cast<uint32_t>(word));
    if (word != -1 && !h)
      std::abort();
    if (!h)
      continue;
    const int32_t size = gdfSeek(h, 0, GDF_SEEK_END);
    gdfSeek(h, 0, GDF_SEEK_SET);
    std::memset(buffer + 70000, 0x5A, 64);
    const uint32_t n = gdfRead(buffer, 1, 70000, h);
    if (n > static_cast<uint32_t>(size) || buffer[70000] != 0x5A)
      std::abort();
    gdfSeek(h, size / 2, GDF_SEEK_SET);
    gdfRead(buffer, 7, 3000, h);
    if (gdfTell(h) < 0 || gdfTell(h) > size)
      std::abort();
    gdfClose(h);
  }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  console::ee::InitMemory();
  console::sched::Iop().AdoptCurrentThread(1, "fuzz");
  g_seed = new musicdrv_test::Bytes(mkgdf::Build({{"a.bin", musicdrv_test::Noise(70000, 1)},
                                                  {"sub\\b.bin", musicdrv_test::Noise(32768, 2)},
                                                  {"sub\\c.bin", musicdrv_test::Noise(10, 3)},
                                                  {"empty", {}}}));
  gdfReset();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size == 0)
    return 0;
  const musicdrv_test::Bytes archive =
      (data[0] & 1) ? musicdrv_test::Bytes(data + 1, data + size) : Patched(data, size);
  if (gdfMountMemory("cdrom0:", archive.data(), static_cast<uint32_t>(archive.size())))
    Exercise();
  gdfDropArchives();
  return 0;
}
