// saveimage.h -- the game's persistent files as named entries of an in-memory save image that
// travels in the hand-off block's save part and lies on the card as "klvrn.sav"; its start-up
// paths and the memory-card checks of the exit dialog.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/ee/memory.h"
#include "port/handoff.h"

// One file of the image; the same 48 bytes are its entry in the block.
struct SaveImageEntry
{
  char name[32];                    // zero-terminated
  uint32_t size;                    // bytes of data held
  uint32_t position;                // read/write position
  console::ee::Ptr32<uint8_t> data; // the file's buffer (meaningless in the block)
  uint32_t inUse;                   // 1 when the file exists
};
static_assert(sizeof(SaveImageEntry) == 48);
static_assert(offsetof(SaveImageEntry, size) == 32);
static_assert(offsetof(SaveImageEntry, inUse) == 44);

// Open modes.
constexpr int SAVEIMAGE_READ = 0x1;
constexpr int SAVEIMAGE_WRITE = 0x2;
constexpr int SAVEIMAGE_CREATE = 0x200;

// What the block's save part may hold: "klvrn.sav" carries 32,512 bytes from offset 256, the
// size and checksum words first.
constexpr int SAVEIMAGE_PACKED_MAX = 32768 - HANDOFF_PAYLOAD_OFFSET;

// The game's copy of the option area: nine records, this game's the third.
extern GameOptionInfo g_stGameOptionInfo[HANDOFF_OPTION_RECORDS];
constexpr int SAVEIMAGE_OPTION_RECORD = 2;

extern int SaveImage_bBuilt;
extern int SaveImage_bValid;

// File operations: an entry index or -1; Write and Read answer the bytes they moved.
int saveimage_Open(const char* name, int mode);
int saveimage_Write(const void* data, int length, int entry);
int saveimage_Read(void* buffer, int length, int entry);
int saveimage_Close(int entry);
// The typed record files' view (the arguments reordered; Open refuses a read-only open until
// the image holds loaded or started data).
int savefile_Open(const char* name, int mode);
int savefile_Write(int file, const void* data, int length);
int savefile_Read(int file, void* buffer, int length);
int savefile_Close(int file);
// The entry of an open index, or null.
const SaveImageEntry* saveimage_Entry(int entry);
int saveimage_Count();

// The block: fetched from graphics memory, verified and built into the table, packed back.
void saveimage_FetchBlock();
int saveimage_Verify();
int saveimage_Build();
int saveimage_Pack();
void saveimage_SetSizeAndChecksum(int size);
int saveimage_CardKB();
// Drops the table and every buffer, and both flags (a fresh program's state).
void saveimage_Reset();

// The start-up's save data (card state, block, "-vrv", "-loader", the card's two files) and
// the option record taken from the block.
void saveimage_Start();

// The packed save into the block's save part (count, entries, data); the packed size, 0
// without a table, -1 when it would not fit (the block is left as it was).
int handoffPackSave();
// Clears the save part (0x13F00 bytes from offset 256).
void handoffClearSave();

// Memory-card checks of MEMORY CARD slot 1.
int card_IsFormatted(int slot);
int card_HasTitleDir(int slot);
int card_CheckGameSave(int slot);
int card_HasChanged();
int card_OpenFile(int slot, const char* path, int mode);
// The card layer's queries (the boat racer's names and meanings).
int mcHasRoom(int slot);
int mcIsFormatted(int slot);
int mcIsFull(int slot);
int mcIsPresent(int slot);
// Direct file access for the card layer's icon copy.
int dfile_Open(const char* name);
int dfile_Read(int file, void* buffer, int length);
int dfile_Close(int file);
