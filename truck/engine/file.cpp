// file.cpp -- the ten file slots and the whole-file loader.
#include "truck/engine/file.h"

#include <cstring>

#include "port/ps2File.h"
#include "truck/engine/flow.h"
#include "truck/engine/level.h"

namespace
{
constexpr int READ_ACCESS = 1;
// The size assumed by file_LoadWhole while sysfile_ShortCut holds.
constexpr int32_t SHORT_CUT_SIZE = 262144;

// Runs parallel to s_slot: entry i says whether slot i is taken.
uint32_t s_inUse[FILE_SLOTS];
FileSlot s_slot[FILE_SLOTS];
} // namespace

int file_Init()
{
  ps2FileInit();
  for (int i = 0; i < FILE_SLOTS; ++i)
  {
    s_inUse[i] = 0;
    // -1 marks a slot with no open handle, which file_Close then won't pass to the port layer.
    s_slot[i].handle = -1;
    s_slot[i].name[0] = 0;
    s_slot[i].index = static_cast<uint32_t>(i);
  }
  return 1;
}

// Marks the slot before anything is opened in it, so the caller must give it back if the open
// fails.
FileSlot* file_AllocSlot()
{
  for (int i = 0; i < FILE_SLOTS; ++i)
    if (!s_inUse[i])
    {
      s_inUse[i] = 1;
      return &s_slot[i];
    }
  debug_Print(">>> file: all %d file slots are open.\n", FILE_SLOTS);
  return nullptr;
}

FileSlot* file_Open(const char* name, const char* mode)
{
  if (std::strcmp(mode, "rb") != 0)
  {
    debug_Print(">>> file: '%s' asked for mode '%s'; files open \"rb\" only.\n", name, mode);
    return nullptr;
  }
  FileSlot* slot = file_AllocSlot();
  if (!slot)
    return nullptr;
  slot->handle = ps2FileOpen(name, READ_ACCESS);
  if (slot->handle < 0)
  {
    // Hands the slot back, or each failed open would use up one of the ten.
    s_inUse[slot->index] = 0;
    return nullptr;
  }
  // Leaves room for the ending zero: 31 characters fit, 32 don't.
  if (std::strlen(name) < sizeof(slot->name))
    std::strcpy(slot->name, name);
  return slot;
}

int file_Close(FileSlot* slot)
{
  if (slot->handle >= 0)
    ps2FileClose(slot->handle);
  slot->handle = -1;
  s_inUse[slot->index] = 0;
  return 1;
}

// Passes on the port layer's result, a byte count rather than a count of items.
int32_t file_Read(void* buffer, uint32_t size, uint32_t count, FileSlot* slot)
{
  return ps2FileRead(slot->handle, buffer, static_cast<int32_t>(size * count));
}

bool file_Seek(FileSlot* slot, int32_t offset, int32_t whence)
{
  return sysfile_Seek(slot->handle, offset, whence) >= 0;
}

int32_t file_Tell(FileSlot* slot)
{
  return sysfile_GetSize(slot->handle);
}

// Finds the size by seeking to the end, then rewinds and reads. Each failure after the open closes
// the slot first, and bufferOut is set only on success.
int32_t file_LoadWhole(const char* name, void** bufferOut)
{
  if (!name)
    return -1;
  if (!bufferOut)
    return -2;
  FileSlot* slot = file_Open(name, "rb");
  if (!slot)
    return -3;
  if (!file_Seek(slot, 0, 2))
  {
    file_Close(slot);
    return -4;
  }
  int32_t size = file_Tell(slot);
  // The measured size gives way to a fixed 262144 bytes, and the read below must then deliver
  // exactly that many.
  if (sysfile_ShortCut())
    size = SHORT_CUT_SIZE;
  if (size < 0)
  {
    file_Close(slot);
    return -5;
  }
  if (!file_Seek(slot, 0, 0))
  {
    file_Close(slot);
    return -6;
  }
  // The spare byte makes an empty file ask for 1 byte, not 0. It isn't written here.
  void* buffer = level_Alloc(static_cast<uint32_t>(size) + 1);
  if (!buffer)
  {
    file_Close(slot);
    return -7;
  }
  if (file_Read(buffer, 1, static_cast<uint32_t>(size), slot) != size)
  {
    file_Close(slot);
    return -8;
  }
  if (!file_Close(slot))
    return -9;
  *bufferOut = buffer;
  return size;
}

int file_SlotsInUse()
{
  int n = 0;
  for (uint32_t u : s_inUse)
    n += u != 0;
  return n;
}
