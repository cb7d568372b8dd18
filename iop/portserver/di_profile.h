// di_profile.h -- the disk-image read profile: a begin and an end line per read, with the
// millisecond clock, written as text to a host file (".diprofile").
#pragma once

#include <cstdint>

// Reserves the log and line buffers (size bytes each, a multiple of 4) once.
void diProfileInit(uint32_t size);
// Opens path for writing (creating or truncating it), closing a file already open.
void diProfileOpen(const char* path);
// Writes out the pending lines and closes the file.
void diProfileClose();
// A read of size bytes at imageOffset of file starts on reader request `request` / ends.
void diProfileBegin(int request, int32_t file, uint32_t imageOffset, uint32_t size);
void diProfileEnd(int request);
