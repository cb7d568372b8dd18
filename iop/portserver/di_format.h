// di_format.h -- the disk-image file (".IMG"): section table, directory entries, hash table
// and file ids, as the server loads them and the image tools write them.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little,
              "image records are read in place as little-endian words");

constexpr uint32_t DI_SECTOR_SIZE = 2048;
constexpr uint32_t DI_HEADER_START = 2048; // file offset of the header (= entry 0)
constexpr uint32_t DI_HASH_ROWS = 64;
constexpr uint32_t DI_HASH_COLUMNS = 64;
constexpr uint32_t DI_HASH_BUCKETS = DI_HASH_ROWS * DI_HASH_COLUMNS;
constexpr uint32_t DI_HASH_TABLE_BYTES = DI_HASH_BUCKETS * 4;
constexpr uint32_t DI_HASH_EMPTY = 0xFFFFFFFFu; // an empty bucket in the file
constexpr uint32_t DI_FLAG_PACKED = 1u;         // entry flags bit 0: stored as packed blocks
constexpr uint32_t DI_NAME_LIMIT = 80;          // a looked-up name must be shorter than this
constexpr uint32_t DI_PATH_LIMIT = 558;         // longest image path the layer keeps

// File ids: entry index OR 0x04000000.
constexpr int32_t DI_FILE_ID_TAG = 0x04000000;
constexpr int32_t DI_FILE_INDEX_MASK = 0x03FFFFFF;

// Packed files: a sequence of blocks {stored length, unpacked length, data padded to 4}.
constexpr uint32_t DI_PACK_BLOCK_MAX = 16384; // unpacked bytes per block, and data bytes

// The section table: words 0-8 of sector 0 (the rest of the sector is zero).
struct DiImageHeader
{
  uint32_t entryCount; // word 0: not read by the server; the tools write the entry count
  uint32_t headerEnd;  // word 1: file offset of the end of the header
  uint32_t entries;    // word 2: file offset of the entry table (2,048)
  uint32_t entriesEnd; // word 3: file offset of the end of the entry table
  uint32_t names;      // word 4: file offset of the names area
  uint32_t namesEnd;   // word 5: not read by the server; the tools write the names' end
  uint32_t flat;       // word 6: names are looked up without their folders
  uint32_t extFolder;  // word 7: with flat, a name is looked up under its extension
  uint32_t hashTable;  // word 8: file offset of the hash table
};
static_assert(sizeof(DiImageHeader) == 36);
static_assert(offsetof(DiImageHeader, headerEnd) == 4);
static_assert(offsetof(DiImageHeader, names) == 16);
static_assert(offsetof(DiImageHeader, flat) == 24);
static_assert(offsetof(DiImageHeader, hashTable) == 32);

// One directory entry; entry 0 is the root folder. In the file, entry links are byte offsets
// from the header's start and `name` is an offset into the names area; once loaded they are
// I/O-processor addresses (0 for none).
struct DiImageEntry
{
  uint32_t name;       // zero-terminated name
  uint32_t next;       // next entry of the same folder, 0 = none
  uint32_t parent;     // the containing folder
  uint32_t child;      // first entry of a folder, 0 = none
  uint32_t flags;      // DI_FLAG_PACKED
  uint32_t folder;     // not read by the server; the tools write 1 for a folder
  uint32_t storedSize; // bytes the file occupies in the image
  uint32_t size;       // the file's unpacked size
  uint32_t offset;     // file offset of the file's first byte
  uint32_t unused36;
  uint32_t unused40;
  uint32_t hashNext; // next entry of the same hash bucket, 0 = none
};
static_assert(sizeof(DiImageEntry) == 48);
static_assert(offsetof(DiImageEntry, flags) == 16);
static_assert(offsetof(DiImageEntry, storedSize) == 24);
static_assert(offsetof(DiImageEntry, size) == 28);
static_assert(offsetof(DiImageEntry, offset) == 32);
static_assert(offsetof(DiImageEntry, hashNext) == 44);

// Header of one packed block; its data follows, padded to a multiple of 4. Equal lengths mean
// the data is stored as it is, otherwise it is raw DEFLATE.
struct DiPackBlock
{
  uint32_t storedLength;
  uint32_t unpackedLength;
};
static_assert(sizeof(DiPackBlock) == 8);

constexpr int32_t diFileId(uint32_t index)
{
  return static_cast<int32_t>(index) | DI_FILE_ID_TAG;
}
