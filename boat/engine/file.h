// file.h -- the world data reader's file layer: three open-file records shared by every file,
// disc ("cdrom0:") or host ("host0:") paths, the disk image through one 64 KB read window, and
// the recording or replaying of reads for linear loading. Main thread only.
#pragma once

#include <cstdint>

#include "console/ee/memory.h"

constexpr int FILE_RECORDS = 3;
constexpr int FILE_NAME_MAX = 15;
constexpr uint32_t FILE_WINDOW_SIZE = 0x10000;

struct FileRecord
{
  int32_t handle; // -1 when the record is free
  uint32_t size;
  uint32_t position;
  char name[16];
  console::ee::Ptr32<void> index; // an index cached for this file
  uint32_t indexLength;
};
static_assert(sizeof(FileRecord) == 36);

// All records free, the read window untagged, no access log. Start-up, returns 1.
int file_Init();
// The record of an open file: a file already open under the same name is made current and
// returned as it is. 0 when the file cannot be opened, the name is longer than 15 characters,
// or all three records hold other files.
FileRecord* file_Open(const char* name);
// Bytes delivered (size is always 1).
int32_t file_Read(void* destination, int32_t size, int32_t count, FileRecord* file);
// whence 0 sets the position, 1 adds to it. 1 on success.
int file_Seek(FileRecord* file, int32_t offset, int whence);
int file_Close(FileRecord* file);
// The cached index of the most recently opened or selected record: 1 when it holds one.
int file_GetPreload(uint32_t* count, void** index);
void file_SetPreload(uint32_t count, void* index);
// Records the request for an access log (none is written); returns the previous request.
int file_SetAccessLog(int on);
// Empty hooks of the start-up and the main program.
void file_PreOpenHook(int);
void file_InitHook();

// The records (tests and tools look at them).
const FileRecord* file_GetRecords();
