// r2.h -- the world data file reader: header check, the on-disc directory reduced to a packed
// 16-byte index, look-ups by name, entry reads and the check value. One current file. Each
// file's index is kept in a system-heap block of its own under the file's name (up to
// R2_KEPT_INDICES names, the least recently opened given up first), so that no release of level
// memory loses it: a file opened again while still open takes it back without reading; one
// closed since is read again (a loading phase's reads stay the same whatever ran before).
#pragma once

#include <cstdint>

#include "engine/r2.h"

struct FileRecord;

constexpr int R2_KEPT_INDICES = 4;

// Closes any current file and gives up every kept index; start-up, returns 1.
int r2_Init();
// The same at shut-down.
void r2_Shutdown();
// Makes the file current: 1 when it was still open with its index kept (same file size) or its
// header was read and accepted; 0 when the file cannot be opened (the current file stays) or its
// header is refused (no file is current then). A directory that cannot be read or held leaves
// the file current without entries.
int r2_Open(const char* name);
// Closes the current file (its index is read again when it is reopened).
int r2_Close();

uint32_t r2_EntryCount();
R2IndexRecord* r2_GetIndex();
R2IndexRecord* r2_EntryAt(uint32_t i);
int32_t r2_IndexOf(const R2IndexRecord* record);
// First entry whose name equals name ignoring case; -1 / 0 when none.
int32_t r2_FindEntryIndex(const char* name);
R2IndexRecord* r2_FindEntry(const char* name);
// Changes whenever the current index does (a look-up table over it follows it).
uint32_t r2_IndexGeneration();
// Exactly count bytes from offset (or the current position for a negative offset); 1 when
// they all arrived. A count of 0 succeeds without touching the file.
int r2_ReadAt(void* destination, uint32_t count, int32_t offset);
// The entry's 16 n bytes of references.
int r2_ReadReferences(void* destination, const R2IndexRecord* record);
uint32_t r2_GetCheckValue();
// The header word at 32 of the current file.
uint32_t r2_GetHeaderWord();
// The current file's record, or 0.
FileRecord* r2_GetFile();
