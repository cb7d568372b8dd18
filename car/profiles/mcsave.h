// mcsave.h -- the program's side of the compilation's title directory on the memory card: the
// card status refresh that the controls read and the pause overlay ask for, and the check
// whether the card in slot 1 changed since this program last saw its title directory.
#pragma once

#include <cstdint>

#include "port/port_program.h"

// 1 while a multitap is connected to port 1 (chooses the "1-A" or "1" slot names in texts).
extern int32_t mcMultitap;

// Refreshes the multitap flag and polls the cards without waiting (the port layer's card
// records), keeps each slot's changed flag, and reads the title directory's entry of card 0
// once (the entry mcCardChanged compares with).
void mcRefreshStatus();
// 1 once the slot's card was pulled or another card was put in since the first answer.
int mcSlotChanged(int slot);
// 1 when card's title-directory entry cannot be listed or differs from the one kept (prints
// "sceMcGetDir RET : %d %d\n" with the listing's and the synchronisation's results).
int mcCardChanged(int card);
// Lists card 0's title directory into the kept entry: 1, or 0 when the listing failed.
int mcRememberTitleEntry();
// 1 once the kept entry was read.
int mcTitleEntryKept();

// ---------------------------------------------------------------------------------------------
// Writing and reading the shared save files of card 0's title directory.
// ---------------------------------------------------------------------------------------------
struct SaveFileEntry;

// Each ASCII character 0x20-0x7E as one full-width two-byte code ("bad ASCII code 0x%x\n" and
// 0 for others); the text as codes high byte first, ended by two zero bytes.
int mcAsciiCharToSjis(int c);
void mcAsciiToSjis(const char* text, uint8_t* out);
// Writes size bytes in chunks of at most 1,024; 0 (and the transfer error set) on a failed one.
int mcWriteChunks(int fd, const void* data, int size);
// The title directory with its marker, icon, placeholders and icon description: 1 or 0.
int mcCreateTitleDir(int card);
// Copies the disc's "ps2data\\<icon>" to the card path dest: 1 or 0.
int mcCopyIcon(int card, const char* icon, const char* dest);
// The save-file table's placeholders. A file already there is left as it is.
void mcCreatePlaceholders(int card);
// Replaces the entry's file of card 0's title directory with size bytes: 1 or 0.
int mcWriteSaveFile(const SaveFileEntry& entry, const void* data, int size);
// Reads size bytes of name from card 0's title directory: 1 or 0.
int mcLoadSaveFile(const char* name, void* buffer, int size);
// Writes the hand-off block's option area (file 0, "option.sav") or this program's save
// (file 1, "zelvo.sav", or in the truck racer file 3, "klvrn.sav": the block from its size
// word, the table's size less 256 bytes): 1, or -1 when the card write failed. Other files are
// refused with -1.
int handoffSaveToCard(int file);
// Formats card: 1 when the format succeeded. The card's free space then reads 8,000 KB.
int mcFormatCard(int card);
#if PORT_PROGRAM == PORT_PROGRAM_KLVRN_VX
// The truck racer's name for the same: formats and answers the slot's formatted flag.
int mcCheckFormatted(int card);
#endif
