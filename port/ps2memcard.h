// ps2memcard.h -- memory-card slots watched by a background query, and blocking reads of the
// compilation's title directory.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int MC_SLOT_RECORDS = 4;

// One record per slot index 0..3 (the card slot of pad record k, ps2pad.h).
struct McSlotRecord
{
  int32_t checked;   // 1 once a query of this slot has completed
  int32_t present;   // 1 while a card is known to be in the slot
  int32_t formatted; // 1 formatted, 0 unformatted
  int32_t wrongType; // 1 when the card is not this console's memory card (type other than 2)
  int32_t hasSave;   // icon.sys and the title's save file both exist
  int32_t hasIcon;   // icon.sys of the title directory exists
  int32_t countdown; // frames until the slot is queried again
  int32_t freeSpace; // free space the card reported (0 unformatted or removed)
};
static_assert(sizeof(McSlotRecord) == 32);
static_assert(offsetof(McSlotRecord, countdown) == 24);

extern McSlotRecord g_mcSlots[MC_SLOT_RECORDS];

// Chooses the title names by bPal, clears the records and the query, opens the card and
// multitap libraries. Called by the start-up.
void mcInit();
// Once per frame: follows the multitap, completes a pending query (waiting when wait is set)
// and starts the next one.
void mcUpdate(int wait);
// Completes a pending query; wait blocks until it is done.
void mcSync(int wait);
// Starts the query of the next slot whose countdown has run out.
void mcPollCards();
// present of the record.
int mcIsCardReady(int index);
// Read-only open of path on the index's card: a descriptor or -1.
int mcOpen(int index, const char* path);
// 1; a negative descriptor is ignored.
int mcClose(int fd);
// Reads size bytes in pieces of at most 1,024: 1 on success (a short file reads what it has),
// -1 on a card error.
int mcRead(int fd, void* buffer, int size);
// Reads name of the title directory on slot index 0: 1 read, 0 failed.
int mcReadFile(const char* name, void* buffer, int size);
// Renames a file of card 0's title directory (one of the new name is replaced): 1 or 0.
int mcRenameFile(const char* name, const char* newName);
// hasSave and hasIcon checks: the files opened and closed again.
int mcCheckIconSys(int index);
int mcCheckIconSys2(int index);
// The title directory name chosen at start-up ("BASLUS-37580" or "BESLES-48291").
const char* mcGetTitle();
