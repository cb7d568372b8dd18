// disc_iso_fuzz.cpp -- fuzzes the ISO 9660 reader: damaged descriptors and directory records.
//
// Inputs of image size are taken as whole images; shorter inputs are patches (offset, byte
// pairs) over a small valid image, so that most runs get past the volume descriptor and reach
// the directory records.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "console/hw/disc.h"
#include "tests/disc/iso_builder.h"
#include "tests/support/fuzz_target.h"

namespace
{
std::vector<uint8_t> Image(const uint8_t* data, size_t size)
{
  using namespace disc_test;
  if (size >= size_t(ISO_PVD + 1) * ISO_SECTOR)
    return std::vector<uint8_t>(data, data + size);
  std::vector<uint8_t> image = BuildIso({{"A.BIN;1", false, std::vector<uint8_t>(3000, 0xA5)},
                                         {"NOEXT.;1", false, {}},
                                         {"B.BIN;1", true, {1, 2, 3}}});
  // Patches land in the descriptor and the two directories (sectors 16-19).
  const size_t base = size_t(ISO_PVD) * ISO_SECTOR, span = 4 * size_t(ISO_SECTOR);
  for (size_t i = 0; i + 2 < size; i += 3)
    image[base + ((size_t(data[i]) << 8 | data[i + 1]) * 4 + i) % span] = data[i + 2];
  return image;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const std::vector<uint8_t> image = Image(data, size);
  const int fd = memfd_create("disc-fuzz", MFD_CLOEXEC);
  if (fd < 0)
    return 0;
  if (write(fd, image.data(), image.size()) == static_cast<ssize_t>(image.size()))
  {
    std::string error;
    std::unique_ptr<console::hw::Disc> disc =
        console::hw::Disc::Open("/proc/self/fd/" + std::to_string(fd), &error);
    if (disc)
    {
      std::vector<uint8_t> sector(console::hw::SECTOR_SIZE);
      for (const console::hw::DiscFile& f : disc->Files())
      {
        (void)disc->Find(f.path);
        (void)disc->ReadSectors(f.lsn, 1, sector.data());
      }
      (void)disc->Find("\\SUB\\B.BIN;1");
      (void)disc->ReadSectors(disc->SectorCount() - 1, 1, sector.data());
    }
  }
  close(fd);
  return 0;
}
