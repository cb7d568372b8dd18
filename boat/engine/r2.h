// r2.h -- the world data file reader: header check, the on-disc directory reduced to a packed
// 16-byte index, look-ups by name, entry reads and the check value. One current file. Each
// file's index is kept in a system-heap block of its own under the file's name (up to
// R2_KEPT_INDICES names, the least recently opened given up first), so that no release of level
// memory loses it: a file opened again while still open takes it back without reading; one
// closed since is read again (a loading phase's reads stay the same whatever ran before).
#pragma once

#include <cstdint>

struct FileRecord;

constexpr uint32_t R2_HEADER_SIZE = 136;
constexpr uint32_t R2_DIRECTORY_OFFSET = 0x200000;
constexpr uint32_t R2_DIR_ENTRY_SIZE = 76;
constexpr int R2_NAME_LENGTH = 11;
constexpr char R2_SIGNATURE[] = "Tobiq Ferneld Rules";
constexpr int R2_KEPT_INDICES = 4;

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
  char name[12]; // empty: a pointer into the entry's own data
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

// Closes any current file and gives up every kept index; start-up, returns 1.
int r2_Init();
// The same at shut-down.
void r2_Shutdown();
// Makes the file current: 1 when it was still open with its index kept (same file size) or its
// header was read and accepted; 0 when the file cannot be opened (the current file stays) or its
// header is refused (no file is current then). A directory that cannot be read or held leaves
// the file current without entries.
int r2_Open(const char* name);
// Closes the current file (its index is read again when it is reopened).
int r2_Close();

uint32_t r2_EntryCount();
R2IndexRecord* r2_GetIndex();
R2IndexRecord* r2_EntryAt(uint32_t i);
int32_t r2_IndexOf(const R2IndexRecord* record);
// First entry whose name equals name ignoring case; -1 / 0 when none.
int32_t r2_FindEntryIndex(const char* name);
R2IndexRecord* r2_FindEntry(const char* name);
void r2_GetEntryInfo(const R2IndexRecord* record, R2EntryInfo* info);
char* r2_EntryName(char* out, const R2IndexRecord* record);
uint32_t r2_EntryOffset(const R2IndexRecord* record);
uint32_t r2_EntryRefCount(const R2IndexRecord* record);
uint32_t r2_EntryDataSize(const R2IndexRecord* record);
// Changes whenever the current index does (a look-up table over it follows it).
uint32_t r2_IndexGeneration();
// True when two index records hold the same name.
bool r2_SameName(const R2IndexRecord* a, const R2IndexRecord* b);
// S + 20 + 16 n.
uint32_t r2_EntrySize(const R2EntryInfo* info);
bool r2_IsTextureNameChar(char c);
bool r2_IsTextureName(const char* name);
// Exactly count bytes from offset (or the current position for a negative offset); 1 when
// they all arrived. A count of 0 succeeds without touching the file.
int r2_ReadAt(void* destination, uint32_t count, int32_t offset);
// The entry's 16 n bytes of references.
int r2_ReadReferences(void* destination, const R2IndexRecord* record);
uint32_t r2_GetCheckValue();
// The header word at 32 of the current file.
uint32_t r2_GetHeaderWord();
// The current file's record, or 0.
FileRecord* r2_GetFile();

// Packing (tools and tests use them).
void r2_PackIndexEntry(R2IndexRecord* out, const char* name, uint32_t offset, uint32_t size,
                       uint32_t refCount);
// True when a directory entry keeps to the rules above and its record lies inside a file of
// fileSize bytes.
bool r2_IsValidDirEntry(const R2DirEntry* entry, uint32_t fileSize);
