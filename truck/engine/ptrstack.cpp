// ptrstack.cpp -- the pointer stack.
#include "truck/engine/ptrstack.h"

#include <cstdio>

#include "truck/engine/flow.h"
#include "truck/engine/level.h"

// The stack is made empty first, so a refused count or a failed allocation leaves one on which
// push and pop both return 0.
int ptrstack_Create(PtrStack* stack, int32_t stride, int32_t count, void* base)
{
  stack->capacity = 0;
  stack->top = -1;
  stack->items = nullptr;
  // The capacity and top are 16-bit.
  if (count < 0 || count > INT16_MAX)
  {
    debug_Print(">>> pointer stack of %d entries refused\n", count);
    return 0;
  }
  void* items = level_Alloc(static_cast<uint32_t>(count) * sizeof(void*));
  // A null block is a failure only if slots were asked for; a count of 0 still returns 1.
  if (items == nullptr && count > 0)
    return 0;
  stack->items = static_cast<void**>(items);
  stack->capacity = static_cast<int16_t>(count);
  // The capacity must be set by now, as ptrstack_Push tests it. The last slot pops first: with
  // count 3 and stride 16, base + 32.
  for (int32_t i = 0; i < count; ++i)
    ptrstack_Push(stack, static_cast<char*>(base) + static_cast<intptr_t>(i) * stride);
  return 1;
}

int ptrstack_Push(PtrStack* stack, void* p)
{
  if (stack->top + 1 >= stack->capacity)
    return 0;
  stack->items[++stack->top] = p;
  return 1;
}

void* ptrstack_Pop(PtrStack* stack)
{
  if (stack->top < 0)
    return nullptr;
  return stack->items[stack->top--];
}
