// gdf_format.h -- the packed archive (".GDF") layout: trailer, block table, directory entries,
// and the path normalisation and name hash its directory is keyed by.
//
// Shared by the driver (which reads archives) and the tools (which build and list them).
#pragma once

#include <cstddef>
#include <cstdint>

namespace musicdrv
{
constexpr uint32_t GDF_BLOCK_SIZE = 32768; // the block size every archive in use has
constexpr uint32_t GDF_NAME_SIZE = 128;

// The last 48 bytes of an archive; words not listed are not read by the driver.
struct GdfTrailer
{
  uint32_t words0[6];
  uint32_t blockSize;  // 24
  uint32_t entryCount; // 28
  uint32_t word8;
  uint32_t dirSize; // 36: bytes of the directory
  uint32_t word10;
  uint32_t tableSize; // 44: bytes of the block table
};
static_assert(sizeof(GdfTrailer) == 48);
static_assert(offsetof(GdfTrailer, blockSize) == 24 && offsetof(GdfTrailer, entryCount) == 28);
static_assert(offsetof(GdfTrailer, dirSize) == 36 && offsetof(GdfTrailer, tableSize) == 44);

// One record of the block table: block k holds the archive's bytes [offset(k), offset(k + 1)).
struct GdfBlockRecord
{
  uint32_t word0;
  uint32_t offset;
};
static_assert(sizeof(GdfBlockRecord) == 8 && offsetof(GdfBlockRecord, offset) == 4);

struct GdfDirEntry
{
  char name[GDF_NAME_SIZE]; // path inside the archive, lower case, '\\' separators
  uint32_t hash;            // 128: gdfHashName(name)
  uint32_t size;            // 132: bytes
  uint32_t words1[4];
  uint32_t firstBlock;  // 152: block holding the first byte
  uint32_t blockOffset; // 156: offset of the first byte in that block
  uint32_t lastBlock;   // 160: block holding the last byte
  uint32_t words2[9];
};
static_assert(sizeof(GdfDirEntry) == 200);
static_assert(offsetof(GdfDirEntry, hash) == 128 && offsetof(GdfDirEntry, size) == 132);
static_assert(offsetof(GdfDirEntry, firstBlock) == 152 &&
              offsetof(GdfDirEntry, blockOffset) == 156);
static_assert(offsetof(GdfDirEntry, lastBlock) == 160);

// Lower-cases 'A'-'Z' and turns every '/' after the first character into '\\', in place.
void cdfNormalizePath(char* path);

// The directory hash of a normalised path: the high half mixes the separators with the
// characters around them, the low half weighs the last component's characters by position.
uint32_t gdfHashName(const char* path);
} // namespace musicdrv
