// resfile.h -- resource archives (".sr"): a text directory of named entries and 512 read
// handles over the one open archive, read synchronously or, while a game loads, asynchronously
// with busy frames.
#pragma once

#include <cstddef>
#include <cstdint>

// The binary form written over the first 24 bytes of each directory record.
struct ResFileEntry
{
  uint32_t offset; // absolute: data base + the record's offset
  uint32_t size;
  uint32_t name; // main-memory address of the zero-terminated name inside the record
  uint32_t channels;
  uint32_t rate;
  uint32_t bits;

  const char* Name() const;
};
static_assert(sizeof(ResFileEntry) == 24);
static_assert(offsetof(ResFileEntry, name) == 8);

struct ResFileHandle
{
  uint32_t offset; // 0xFFFFFFFF: free
  uint32_t size;
  uint32_t position;
  ResFileEntry entry; // copied from its record
};

constexpr int RES_MAX_HANDLES = 512;
constexpr uint32_t RES_HANDLE_FREE = 0xFFFFFFFF;
// Loading writes a ResFileEntry over each record's start, so names begin at byte 24 or later.
constexpr int RES_ENTRY_BINARY_SIZE = 24;
// The whole header must lie in the file's first 256 bytes.
constexpr int RES_HEADER_BYTES = 256;

// Opens an archive from the classic data folder: its entry count, or -1 ("no-such-file" only
// unloads the current archive). A directory that does not parse is refused (-1).
int LoadResFile(const char* name);
void UnloadResFile();
// Opens an entry by name (a path is allowed; its last part is used): handle, or -1.
int ResFileOpen(const char* name);
// The archive and entry the last ResFileOpen asked for ("uitar.sr, entry NAME"), with a note
// when the archive did not load; named by the framework's fatal checks.
const char* ResLastFile();
// Bytes read (cut at the entry's end), or -1 when the disc could not deliver them.
int ResFileRead(int handle, void* buffer, int count);
int ResFileReadAsync(int handle, void* buffer, int count);
int ResFileIsReadDone(int handle);
int ResFileSeek(int handle, int offset, int mode);
int ResFileSize(int handle);
int ResFileGetInfo(int handle, int* channels, int* rate, int* bits);
int ResFileClose(int handle);
void ResFileSetAsync(int on);
// The framework's busy frame, run while an asynchronous read is pending, and its wait-for-swap
// flag, which is off meanwhile.
using ResBusyFrame = void (*)();
void ResFileSetBusyFrame(ResBusyFrame frame, int32_t* wait_for_swap);
// EE-timer ticks spent in the functions above (the timing display).
uint32_t ResFileTime();

// Parses an archive's header and directory held in memory, in place: the entry count, or -1
// when counts, sizes or names do not fit. header holds the file's first header_len bytes;
// directory holds count x record size bytes (the caller reads them from directory_offset).
struct ResDirectoryHeader
{
  int count;
  int record_size;
  uint32_t data_base;
  uint32_t directory_offset;
};
bool ResParseHeader(const char* header, int header_len, ResDirectoryHeader* out);
bool ResParseDirectory(char* directory, const ResDirectoryHeader& header);
// The record of name in a parsed directory: an exact match without case first, else the first
// entry whose name is a prefix of it or of which it is a prefix; nullptr when none. Records
// start at any byte (the record size is the archive's): read them with ResReadEntry.
const char* ResFindEntry(const char* directory, const ResDirectoryHeader& header, const char* name);
ResFileEntry ResReadEntry(const char* record);
