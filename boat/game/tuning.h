// tuning.h -- the track tuning file "zq_tweak.bin": 13 records of 60 little-endian floats, one
// per track, read at start-up over the track table's race-time blocks.
#pragma once

#include <cstdint>

// The working directory of the tuning file's path, always "C:\\". A null buffer gives 0; a
// buffer too small for the text and its terminator gets an empty string (when it has a byte)
// and the needed length is returned; otherwise the text is copied and its length returned.
int32_t tweak_GetCurrentDir(char* buffer, int32_t size);

// Fills the 13 race-time blocks from the tuning file at "<working directory>\\zq_tweak.bin",
// read through the console's file I/O. "C:" names no device there, so the open fails and every
// track keeps its built-in block.
void tweak_Load();

// The same from a given path: each whole record of finite values replaces its track's block;
// a short, missing or non-finite record gives that track its built-in block. Returns how many
// tracks took the file's record.
int32_t tweak_LoadFrom(const char* path);
