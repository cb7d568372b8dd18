// r2.h -- the world data file's format, which both 3D racers read: a 136-byte header, a
// directory of 76-byte entries at 0x200000, each entry's record (a type word, the data, the
// reference count, the references, the name) and the 16-byte packed index record of a used
// entry (6-bit name codes, the offset in their spare bits, the size / 4 and the reference
// count).
#pragma once

#include <cstdint>

constexpr uint32_t R2_HEADER_SIZE = 136;
constexpr uint32_t R2_DIRECTORY_OFFSET = 0x200000;
constexpr uint32_t R2_DIR_ENTRY_SIZE = 76;
constexpr int R2_NAME_LENGTH = 11;
constexpr char R2_SIGNATURE[] = "Tobiq Ferneld Rules";

// On-disc layouts.
struct R2Header
{
  char signature[20];
  uint32_t headerSize; // 136
  uint32_t version;    // 0
  uint32_t word28;
  uint32_t word32; // kept with the open file
  uint8_t unused36[8];
  uint32_t entryCount; // used and unused
  uint8_t unused48[88];
};
static_assert(sizeof(R2Header) == R2_HEADER_SIZE);

struct R2DirEntry
{
  uint32_t offset;   // of the entry's record; a multiple of 4 below 2^29
  uint32_t size;     // data size S; a multiple of 4 below 2^23; 0 marks an unused entry
  uint32_t refCount; // below 16,384
  char name[11];     // ASCII 32-95, the kind letter first
  uint8_t unused23[41];
  uint32_t check;
  uint8_t unused68[8];
};
static_assert(sizeof(R2DirEntry) == R2_DIR_ENTRY_SIZE);

struct R2Reference
{
  char name[12];  // empty: a pointer into the entry's own data
  uint32_t place; // byte offset in the data of the word filled; a multiple of 4
};
static_assert(sizeof(R2Reference) == 16);

// The packed in-memory form of a used directory entry.
struct R2IndexRecord
{
  uint8_t bytes[16];
};
static_assert(sizeof(R2IndexRecord) == 16);

struct R2EntryInfo
{
  char name[12];
  uint32_t offset;
  uint32_t size;
  uint32_t refCount;
};
static_assert(sizeof(R2EntryInfo) == 24);

uint32_t r2_EntryOffset(const R2IndexRecord* record);
uint32_t r2_EntryRefCount(const R2IndexRecord* record);
uint32_t r2_EntryDataSize(const R2IndexRecord* record);
char* r2_EntryName(char* out, const R2IndexRecord* record);
void r2_GetEntryInfo(const R2IndexRecord* record, R2EntryInfo* info);
// S + 20 + 16 n.
uint32_t r2_EntrySize(const R2EntryInfo* info);
bool r2_IsTextureNameChar(char c);
bool r2_IsTextureName(const char* name);
// True when two index records hold the same name.
bool r2_SameName(const R2IndexRecord* a, const R2IndexRecord* b);
// A hash of the 11 name codes, and their comparison (the name look-up tables).
uint32_t r2_HashNameCodes(const uint8_t* codes);
bool r2_SameNameCodes(const uint8_t* a, const uint8_t* b);

// Packing (tools and tests use them).
void r2_PackIndexEntry(R2IndexRecord* out, const char* name, uint32_t offset, uint32_t size,
                       uint32_t refCount);
// True when a directory entry keeps to the rules above and its record lies inside a file of
// fileSize bytes.
bool r2_IsValidDirEntry(const R2DirEntry* entry, uint32_t fileSize);
