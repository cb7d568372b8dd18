// gdf_main.h -- the music and archive driver's file side: raw disc files through a two-way
// sector cache, packed archives (mount, open, read, seek, tell, close), the read queue with
// its FileRead thread, and the liner file.
//
// Called by the driver's RPC service (bgm_main) and its bank loader (bgm_sound). Every entry
// that takes a handle, slot or address from the main processor checks it first.
#pragma once

#include <cstdint>

#include "iop/musicdrv/gdf_format.h"

namespace musicdrv
{
// ---- Raw disc files ----
struct CdfFile
{
  int32_t position;
  uint32_t unused;
  uint32_t firstSector;
  uint32_t size;
};
static_assert(sizeof(CdfFile) == 16);

// Opens a disc file (mode 1); nullptr when the drive does not find it after a few tries.
CdfFile* VxPs2CdfOpen(const char* path, int mode);
// 1, or 0 with the position held for an offset outside the file or an unknown whence.
int VxPs2CdfSeek(CdfFile* file, int32_t offset, int whence);
// Reads from the position, advancing it; the bytes really read (short at the file's end or
// on a disc that keeps failing).
uint32_t cdfRead(void* dst, uint32_t length, CdfFile* file);
void VxPs2CdfClose(CdfFile* file);

// ---- Archives ----
constexpr int GDF_SEEK_SET = 0;
constexpr int GDF_SEEK_CUR = 1;
constexpr int GDF_SEEK_END = 2;
constexpr int GDF_MAX_HANDLES = 32;

// The handle record the main processor holds by its I/O-processor address.
struct GdfHandle
{
  uint32_t archive;
  uint32_t firstBlock;
  uint32_t lastBlock;
  uint32_t curBlock;
  int32_t position;
  int32_t size;
  uint32_t firstOffset; // offset of the file's first byte in its first block
};
static_assert(sizeof(GdfHandle) == 28);

// Resets the file side (module start): no archives, handles, queue or liner.
void gdfReset();
// Registers an archive under a device prefix ("cdrom0:"); mounted by gdfMountAll.
void gdfRegister(const char* prefix, const char* archivePath);
// Mounts every registered archive once; 1, or 0 when one cannot be read or is damaged.
int gdfMountAll();
// Mounts an archive held in host memory (tools, tests) under prefix; 1 or 0 as above.
int gdfMountMemory(const char* prefix, const uint8_t* bytes, uint32_t size);

// Handle (the record's I/O-processor address), or -1 when the file is not in the archive.
int32_t gdfOpen(const char* path, const char* mode);
// The handle record of a word from the main processor; nullptr when it is no open handle.
GdfHandle* gdfHandle(uint32_t word);
// Reads size * count bytes into host memory at dst; the bytes really read.
uint32_t gdfRead(void* dst, uint32_t size, uint32_t count, GdfHandle* handle);
int32_t gdfSeek(GdfHandle* handle, int32_t offset, int whence);
int32_t gdfTell(GdfHandle* handle);
void gdfClose(GdfHandle* handle);

// ---- Read queue ----
constexpr uint32_t GDF_MODE_COPY = 0x01;  // into I/O-processor memory
constexpr uint32_t GDF_MODE_DMA = 0x02;   // to main memory by SIF DMA
constexpr uint32_t GDF_MODE_QUEUE = 0x10; // the FileRead thread reads it
constexpr uint32_t GDF_MODE_SYNC = 0x20;  // the caller reads it
constexpr uint32_t GDF_MAX_QUEUE = 256;

struct GdfQueueEntry
{
  uint32_t dst;
  uint32_t bytes;
  uint32_t handle;
  uint32_t mode; // 0: free
};
static_assert(sizeof(GdfQueueEntry) == 16);

// 1, or 0 for a count above 256 (with its message) or no memory for the entries.
int gdfQueueInit(uint32_t count, uint32_t globalMode);
// Reads size * count bytes of a file to dst (an I/O-processor address for copies, a main-memory
// address for DMA): synchronous reads give the bytes, queued ones the slot (DMA) or the byte
// count; 0 for a bad mode, a full queue or a bad destination.
uint32_t asyfread(uint32_t dst, uint32_t size, uint32_t count, GdfHandle* handle, uint32_t mode);
uint32_t gdfQueueCount();
// 1 when queue slot `slot` is free (its read is done), 0 while queued, -1 for a bad slot.
int32_t gdfQueueSlotFree(uint32_t slot);
// Waits until the FileRead thread has done every queued read.
void gdfQueueDrain();
// Wakes the FileRead thread.
void gdfQueueKick();

// Command 0x501: queue set-up, registration of the program's archive and mounting (once).
int gdfInit(uint32_t globalMode, uint32_t queueSize);

// ---- Liner file ----
int32_t linerEnable();
int32_t linerOpen(const char* name);
uint32_t linerRead(uint32_t dst, uint32_t size);
int32_t linerClose();
} // namespace musicdrv
