// levelheap.h -- the two-ended level heap: one block handed out from its low end upwards and
// its high end downwards, released by setting an end back to a mark. Ends: 0 low, 1 high.
// Nothing here checks the ends against each other; the level_ and obsys_ front ends do.
#pragma once

#include <cstdint>

constexpr int LEVELHEAP_LOW = 0;
constexpr int LEVELHEAP_HIGH = 1;

// A reserve smaller than size is kept out at the bottom; the ends start at the base rounded up
// and the top rounded down to 4. Returns 1.
int levelheap_Init(void* base, uint32_t size, uint32_t reserve);
// size rounded up to 4 from the low end (the old low end) or the high end (the new high end).
void* levelheap_Alloc(uint32_t size, int fromHigh);
void* levelheap_GetEnd(int which);
void levelheap_SetEnd(void* mark, int which);
uint32_t levelheap_BytesFree();
void levelheap_ResetEnd(int which);
void levelheap_ResetBoth();
// The reserved region (base 0 when none).
void* levelheap_ReserveBase();
uint32_t levelheap_ReserveSize();
