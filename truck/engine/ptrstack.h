// ptrstack.h -- a fixed-capacity stack of pointers from the level heap, used as a free pool.
#pragma once

#include <cstdint>

struct PtrStack
{
  int16_t capacity;
  int16_t top; // -1 when empty
  void** items;
};

// count slots from the level heap, filled with base, base + stride, ...; 0 when the heap
// cannot hold them (the stack then empty, of capacity 0).
int ptrstack_Create(PtrStack* stack, int32_t stride, int32_t count, void* base);
// 1 and p on top; 0 and no change when full.
int ptrstack_Push(PtrStack* stack, void* p);
// The top pointer, removed; 0 when empty.
void* ptrstack_Pop(PtrStack* stack);
