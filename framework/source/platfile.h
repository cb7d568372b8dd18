// platfile.h -- platform files: the classic data folder and the disc root, on disc media or
// the development host, with one asynchronous read at a time.
#pragma once

#include <cstdint>

struct PlatFile;

// Media mode (low two bits of the mode word): disc media are DVD and CD.
constexpr int MEDIA_DVD = 0;
constexpr int MEDIA_CD = 1;
constexpr int MEDIA_HOST = 3;
void SetMediaMode(int mode);
int GetMediaMode();
bool IsHostMedia();
bool IsCdMedia();
bool IsDvdMedia();
bool IsDiscMedia();

// Opens name for reading: kind 1 in the classic data folder, other kinds at the root. A failed
// open is retried a few times after the disc-error hook, then gives nullptr.
PlatFile* platfileOpen(const char* name, int kind);
// Bytes read, or -1 for a missing or closed file or a read the drive kept refusing.
int platfileRead(PlatFile* file, void* buffer, int count);
// The new position, or -1.
int platfileSeek(PlatFile* file, int offset);
void platfileClose(PlatFile* file);
// Starts a read of count bytes at offset into buffer: count, or -1.
int platfileReadAsync(PlatFile* file, int offset, void* buffer, int count);
// 1 when no read is pending on the file.
int platfileIsReadDone(PlatFile* file);
// 1 when the file's last finished read could not deliver its data.
int platfileReadFailed(PlatFile* file);
// Waits for the file's pending read.
void platfileWait(PlatFile* file);
// The framework's disc-error hook, run after each failed open or refused read.
void platfileSetDiscErrorHook(void (*hook)());
// Files open now (tests).
int platfileOpenCount();
