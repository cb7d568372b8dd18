// level.h -- the level heap's high end as every loader allocates from it. Blocks are rounded up
// to 4 bytes. No form ever lets the high end pass the low end: the checked forms answer 0
// quietly, the unchecked ones (whose callers never expect a failure) answer 0 with a message.
#pragma once

#include <cstdint>

void* level_Alloc(uint32_t n);
void* level_AllocClearChecked(uint32_t n);
void* level_AllocClear(uint32_t n);
void* level_AllocNoCheck(uint32_t n);
void* level_GetMark();
void level_Release(void* mark);
uint32_t level_BytesFree();
