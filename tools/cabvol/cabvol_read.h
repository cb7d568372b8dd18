// cabvol_read.h -- reads an arcade disk volume as the image's mount would, and checks what
// the mount does not: every copy of every file, the checksum list, the error log's sectors.
// Every field is taken as hostile: counts against the file, LBAs against the drive, records
// against their directory, and every walk bounded by the reads it may make.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/cabvol/cabvol_format.h"

namespace cabvol
{
// Sectors to read from: a file or bytes in memory.
class Disk
{
public:
  virtual ~Disk() = default;
  virtual uint64_t Sectors() const = 0;
  // One sector, lba < Sectors(); false when it cannot be read.
  virtual bool Read(uint64_t lba, uint8_t* sector) = 0;
};

class MemoryDisk final : public Disk
{
public:
  MemoryDisk(const uint8_t* bytes, size_t size) : m_bytes(bytes), m_sectors(size / SECTOR) {}
  uint64_t Sectors() const override { return m_sectors; }
  bool Read(uint64_t lba, uint8_t* sector) override;

private:
  const uint8_t* m_bytes;
  uint64_t m_sectors;
};

class FileDisk final : public Disk
{
public:
  ~FileDisk() override;
  // False with the reason naming the file when it is not a whole number of sectors.
  bool Open(const std::string& path, std::string& error);
  uint64_t Sectors() const override { return m_sectors; }
  bool Read(uint64_t lba, uint8_t* sector) override;

private:
  int m_fd = -1;
  uint64_t m_sectors = 0;
};

struct FileInfo
{
  uint32_t fid = 0;
  bool used = false; // its index entry names three header sectors on the drive
  int header = -1;   // the header copy the mount takes, -1: none has the magic
  std::array<uint32_t, COPIES> header_lba{};
  std::array<bool, COPIES> header_good{};
  uint32_t size = 0, allocated = 0, time = 0;
  uint8_t generation = 0, type = 0;
  std::array<std::vector<Extent>, COPIES> sets; // usable sets only (extents on the drive)
  std::array<bool, COPIES> set_beyond{};        // a set dropped: an extent beyond the drive
  std::array<bool, COPIES> copy_read{};         // the copy read whole
  std::array<uint32_t, COPIES> sums{};          // its word sum, when read
  std::string path;                             // "" until a directory names it
};

struct VolumeReport
{
  uint64_t sectors = 0;
  std::array<uint64_t, COPIES> home_lba{};
  std::array<bool, COPIES> home_good{};
  int64_t home_used = -1; // the home block's LBA the mount takes, -1: none
  std::array<uint32_t, COPIES> index_lba{};
  std::vector<FileInfo> files;
  std::vector<Extent> free_map;
  uint64_t free_sectors = 0;
  int checksums_listed = -1; // entries of the checksum list, -1: no list
  int checksums_matched = 0;
  bool budget_spent = false;
  // What the image's mount refuses (it would not mount), then what it would not notice.
  std::vector<std::string> refusals;
  std::vector<std::string> problems;
  bool Mountable() const { return refusals.empty(); }
};

// Reads and checks the volume, making at most `budget` bytes of sector reads (0: eight times
// the drive, at least 64 MB).
VolumeReport ReadVolume(Disk& disk, uint64_t budget = 0);
} // namespace cabvol
