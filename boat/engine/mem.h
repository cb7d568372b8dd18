// mem.h -- 64-byte-aligned blocks of the system heap, and the pause hooks.
#pragma once

#include <cstdint>

// A 64-byte-aligned block; when none is available prints the memory in use and stops.
void* mem_Alloc(uint32_t size);
void mem_Free(void* block);
void mem_OnPauseEnter();
void mem_OnPauseLeave();
