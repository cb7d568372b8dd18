// meshmem.h -- the two-ended mesh memory arena (end 0 low, end 1 high) the object loader and
// the mesh packets take their memory from; the allocation, end and mark entries are in
// truck/engine/flow.h.
#pragma once

#include <cstdint>

// Both ends at the range's edges, rounded inwards to 4 bytes; 1.
int meshmem_Init(void* base, uint32_t size);
uint32_t meshmem_BytesFree();
void meshmem_ResetEnd(int end);
void meshmem_ResetBoth();
