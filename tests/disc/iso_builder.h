// iso_builder.h -- a tiny ISO 9660 image writer for tests that need exact or damaged records.
//
// Layout: sectors 0-15 empty, 16 the primary volume descriptor, 17 the set terminator, 18 the
// root directory, 19 the folder "SUB", then each file's data from sector 20 on.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace disc_test
{
constexpr uint32_t ISO_SECTOR = 2048;
constexpr uint32_t ISO_PVD = 16;
constexpr uint32_t ISO_ROOT = 18;
constexpr uint32_t ISO_SUB = 19;
constexpr uint32_t ISO_FIRST_DATA = 20;

struct IsoFile
{
  std::string name; // "NAME.EXT;1"
  bool in_sub;      // inside "SUB"
  std::vector<uint8_t> data;
};

inline void PutBoth32(uint8_t* p, uint32_t v)
{
  for (int i = 0; i < 4; ++i)
  {
    p[i] = static_cast<uint8_t>(v >> (8 * i));
    p[7 - i] = static_cast<uint8_t>(v >> (8 * i));
  }
}

inline void PutBoth16(uint8_t* p, uint16_t v)
{
  p[0] = p[3] = static_cast<uint8_t>(v);
  p[1] = p[2] = static_cast<uint8_t>(v >> 8);
}

// Appends one directory record at *pos of sector data; returns its offset.
inline size_t PutRecord(std::vector<uint8_t>& image, size_t pos, const std::string& name,
                        uint32_t extent, uint32_t size, bool dir)
{
  const size_t len = (33 + name.size() + 1) & ~size_t(1);
  uint8_t* r = image.data() + pos;
  r[0] = static_cast<uint8_t>(len);
  PutBoth32(r + 2, extent);
  PutBoth32(r + 10, size);
  r[25] = dir ? 0x02 : 0x00;
  PutBoth16(r + 28, 1);
  r[32] = static_cast<uint8_t>(name.size());
  std::memcpy(r + 33, name.data(), name.size());
  return len;
}

inline std::vector<uint8_t> BuildIso(const std::vector<IsoFile>& files)
{
  uint32_t sectors = ISO_FIRST_DATA;
  std::vector<uint32_t> extents;
  for (const IsoFile& f : files)
  {
    extents.push_back(sectors);
    sectors += static_cast<uint32_t>((f.data.size() + ISO_SECTOR - 1) / ISO_SECTOR);
  }
  std::vector<uint8_t> image(size_t(sectors) * ISO_SECTOR);
  uint8_t* pvd = image.data() + ISO_PVD * ISO_SECTOR;
  pvd[0] = 1;
  std::memcpy(pvd + 1, "CD001", 5);
  pvd[6] = 1;
  PutBoth32(pvd + 80, sectors);
  PutBoth16(pvd + 120, 1);
  PutBoth16(pvd + 124, 1);
  PutBoth16(pvd + 128, ISO_SECTOR);
  PutRecord(image, ISO_PVD * ISO_SECTOR + 156, std::string(1, '\0'), ISO_ROOT, ISO_SECTOR, true);
  uint8_t* term = image.data() + (ISO_PVD + 1) * ISO_SECTOR;
  term[0] = 255;
  std::memcpy(term + 1, "CD001", 5);
  term[6] = 1;

  size_t root = ISO_ROOT * ISO_SECTOR, sub = ISO_SUB * ISO_SECTOR;
  root += PutRecord(image, root, std::string(1, '\0'), ISO_ROOT, ISO_SECTOR, true);
  root += PutRecord(image, root, std::string(1, '\1'), ISO_ROOT, ISO_SECTOR, true);
  root += PutRecord(image, root, "SUB", ISO_SUB, ISO_SECTOR, true);
  sub += PutRecord(image, sub, std::string(1, '\0'), ISO_SUB, ISO_SECTOR, true);
  sub += PutRecord(image, sub, std::string(1, '\1'), ISO_ROOT, ISO_SECTOR, true);
  for (size_t i = 0; i < files.size(); ++i)
  {
    size_t& pos = files[i].in_sub ? sub : root;
    pos += PutRecord(image, pos, files[i].name, extents[i],
                     static_cast<uint32_t>(files[i].data.size()), false);
    std::copy(files[i].data.begin(), files[i].data.end(),
              image.begin() + long(extents[i]) * ISO_SECTOR);
  }
  return image;
}

// The byte offset of the first record named name in the directory at sector dir.
inline size_t FindRecord(const std::vector<uint8_t>& image, uint32_t dir, const std::string& name)
{
  size_t pos = size_t(dir) * ISO_SECTOR;
  while (image[pos] != 0)
  {
    if (image[pos + 32] == name.size() &&
        std::memcmp(&image[pos + 33], name.data(), name.size()) == 0)
      return pos;
    pos += image[pos];
  }
  return 0;
}
} // namespace disc_test
