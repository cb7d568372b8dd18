// file.h -- data files read whole, from "ps2all\\" of the disk image or of the host root.
//
// Main thread only; a read blocks until the file is in memory.
#pragma once

#include <cstdint>

constexpr uint32_t FILE_PRELOAD_LIMIT = 5120; // smaller files go to the I/O processor's cache first
constexpr int FILE_NAME_MAX = 64;

// The name of the file last passed to file_Read, cut at its first ".".
extern char g_lastBaseName[FILE_NAME_MAX];
// Set while the port layer's streamed files search the disk image's directory.
extern int32_t g_diStreamSearching;

void file_Init();
// Reads `name` (relative to "ps2all") whole. With a buffer, *size is its capacity on entry;
// without one, (size / 16 + 1) x 16 bytes come from the main heap. On return *size is the
// file's size (0 when it is missing). Null, with a message, when the file is missing, larger
// than the buffer, unreadable or the heap has no block for it: nothing is read then.
void* file_Read(const char* name, void* buffer, uint32_t* size, int preload);
void* file_Load(const char* name, void* buffer, uint32_t* size, int preload, int extra);
