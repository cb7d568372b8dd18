// r2patch.h -- the eleven world-file entries that piece files supersede ("r2piece\" + name):
// the bytes each one's size grows by. The reader, the world builder and dumpr2 share it.
#pragma once

#include <cstdint>

constexpr int R2_PATCHED_ENTRIES = 11;

// The bytes a patched entry's size grows by (case-sensitive name), 0 for any other.
uint32_t r2_PatchedBytes(const char* name);
// The patched entries' names, in table order; null past the last.
const char* r2_PatchedName(int i);
