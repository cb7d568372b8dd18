// file.h -- the engine's ten file slots over the port layer's files, all read-only, and the
// whole-file loader into the level heap. A failed open, a full table or a mode other than "rb"
// gives no slot (with a message for the last two); every open handle is closed.
#pragma once

#include <cstdint>

constexpr int FILE_SLOTS = 10;

struct FileSlot
{
  int32_t handle; // the port layer's
  char name[32];  // set only for names shorter than 32 characters
  uint32_t index;
};

// Starts the port layer's files, frees and numbers the slots; returns 1.
int file_Init();
// The lowest free slot, taken; null (and a message) when all ten are.
FileSlot* file_AllocSlot();
FileSlot* file_Open(const char* name, const char* mode);
// Closes the handle when it is not negative, frees the slot; returns 1.
int file_Close(FileSlot* slot);
int32_t file_Read(void* buffer, uint32_t size, uint32_t count, FileSlot* slot);
// Whence 0 from the start, 2 from the end; true when the result is not negative.
bool file_Seek(FileSlot* slot, int32_t offset, int32_t whence);
// The file layer's size query.
int32_t file_Tell(FileSlot* slot);
// The size read into a fresh level-heap buffer of size + 1 bytes, or -1 no name, -2 no
// buffer pointer, -3 no slot, -4 seek to the end, -5 negative size, -6 seek to the start,
// -7 no room, -8 short read, -9 close.
int32_t file_LoadWhole(const char* name, void** bufferOut);
// Slots taken now (for tests and leak checks).
int file_SlotsInUse();
