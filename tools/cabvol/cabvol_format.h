// cabvol_format.h -- the arcade disk's volume format (docs/cabinet-disk.md): sectors of 512
// bytes, little-endian words, every structure kept three times.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cabvol
{
constexpr uint32_t SECTOR = 512;
constexpr int COPIES = 3;
constexpr int EXTENTS = 20; // retrieval pointers in one copy's set
// The drive addresses 28 bits of LBA.
constexpr uint64_t MAX_SECTORS = 0x0FFFFFFF;
// The disk's last sectors hold the error log, outside the file system.
constexpr uint32_t ERROR_LOG_SECTORS = 126;

// Home block.
constexpr uint32_t HOME_MAGIC = 0xFEEDF00D;
constexpr uint32_t HOME_SECTORS = 0x04;    // the volume's sector count (ours)
constexpr uint32_t HOME_FILES = 0x08;      // file numbers in the index (ours)
constexpr uint32_t HOME_COPY = 0x0C;       // which of the three copies this is (ours)
constexpr uint32_t HOME_INDEX_LBAS = 0x44; // three words: the index file's header copies
constexpr uint32_t HOME_FIXUP = 0x1FC;     // makes the 128 words add up to 0

// File header.
constexpr uint32_t INDEX_MAGIC = 0xF00DFACE, FILE_MAGIC = 0xC0EDBABE;
constexpr uint32_t HDR_SIZE = 0x04, HDR_ALLOCATED = 0x08, HDR_GENERATION = 0x0C, HDR_TYPE = 0x0D,
                   HDR_TIME = 0x14, HDR_SETS = 0x18;
constexpr uint32_t SET_BYTES = EXTENTS * 8;
constexpr uint8_t TYPE_FILE = 1, TYPE_DIRECTORY = 2;

// Fixed file numbers.
constexpr uint32_t FID_INDEX = 0, FID_FREE_MAP = 1, FID_ROOT = 2;
constexpr uint32_t INDEX_ENTRY = 12;      // three header LBAs
constexpr uint32_t FREE_ENTRY = 8;        // {first LBA, count}
constexpr uint32_t UNUSED_LBA = 1u << 31; // the mount marks unused entries so
constexpr uint32_t MAX_FID = 0xFFFFFF;    // directory records hold 24 bits

// Directory record: FID (3 bytes), generation, name length (0: 256), the name.
constexpr uint32_t DIR_HEADER = 5;
constexpr uint32_t MAX_NAME = 256;
// Directory levels a lookup walks at most.
constexpr int MAX_DEPTH = 31;

// The checksum list: {generation << 24 | FID, the file's word sum}.
constexpr char CHECKSUMS_PATH[] = "diags/checksums";
constexpr uint32_t CHECKSUM_ENTRY = 8;

struct Extent
{
  uint32_t lba = 0, count = 0;
};

uint32_t Get32(const uint8_t* p);
void Put32(uint8_t* p, uint32_t v);
uint32_t Get24(const uint8_t* p);

// The sector where the mount looks for home-block copy k (0-2) on a drive of `sectors`.
uint64_t HomeBlockLba(uint64_t sectors, int k);
// The sum of bytes as little-endian words, a last partial word padded with zeros; `sum`
// carries on from an earlier piece of a multiple of 4 bytes.
uint32_t WordSum(const uint8_t* bytes, size_t n, uint32_t sum = 0);
// The checksum list's file word.
constexpr uint32_t FileWord(uint32_t fid, uint8_t generation)
{
  return uint32_t(generation) << 24 | (fid & MAX_FID);
}
// The first sector of the error log.
constexpr uint64_t ErrorLogStart(uint64_t sectors)
{
  return sectors > ERROR_LOG_SECTORS ? sectors - ERROR_LOG_SECTORS : 0;
}
} // namespace cabvol
