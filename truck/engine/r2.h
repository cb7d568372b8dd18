// r2.h -- the truck racer's world file "gd3.r2": header checks, the directory packed into an
// index at the level heap's high end, name look-ups, reads and the check value. Eleven entries
// are superseded by piece files ("r2piece\" + name): their sizes are enlarged and their
// reference lists come from those files. While linear-load replay serves the reads ("-ll"
// outside a direct-access phase) nothing seeks: reads follow one another. The format is
// engine/r2.h.
#pragma once

#include <cstdint>

#include "engine/r2.h"
#include "truck/engine/r2patch.h"

constexpr const char* R2_PIECE_FOLDER = "r2piece\\";
constexpr const char* R2_TEXTURE_FOLDER = "r2tex\\";

// Clears the state; returns 1.
int r2_Init();
// 0 on success, 1 on failure (a missing file, a refused header). A directory that cannot be
// read or held leaves the file open without entries.
int r2_Open(const char* name);
void r2_Close();
void r2_Shutdown();
// From the file start; true when it worked.
bool r2_Seek(int32_t offset);
// n bytes at offset (at the current position for a negative offset, or whenever replay serves
// the reads); n = 0 succeeds at once.
bool r2_Read(void* dest, uint32_t n, int32_t offset);
bool r2_ReadAt(void* dest, uint32_t n, int32_t offset);
// 0 on success, 1 on failure.
int r2_ReadDirectory();
R2IndexRecord* r2_FindEntry(const char* name);
int32_t r2_FindEntryIndex(const char* name);
int32_t r2_IndexOf(const R2IndexRecord* rec);
// Null at or beyond the number of used entries.
R2IndexRecord* r2_EntryAt(int32_t i);
uint32_t r2_EntrySizeOf(const R2IndexRecord* rec);
// The reference list (16 bytes a reference) into dest; true when complete.
bool r2_ReadReferences(void* dest, const R2IndexRecord* rec);
uint32_t r2_GetCheckValue();
uint32_t r2_GetHeaderWord();
uint32_t r2_UsedEntries();
bool r2_IsOpen();
