// timer.cpp -- frame timers.
#include "boat/engine/timer.h"

#include <cstdio>

#include "boat/engine/flow.h"
#include "port/ps2Helper.h"

namespace
{
// Measures elapsed frames against one shared sample, s_now. Readings move only when timer_Sample
// runs, so timers read between two samples agree. A slot is taken with timer_Alloc, started with
// timer_Set and given back with timer_Free.
struct TimerSlot
{
  bool inUse;
  uint32_t start;
};
TimerSlot s_timers[TIMER_SLOTS];
uint32_t s_now;

bool Valid(int slot)
{
  return slot >= 0 && slot < TIMER_SLOTS;
}
} // namespace

int timer_Init()
{
  s_now = 0;
  for (TimerSlot& t : s_timers)
    t = {false, 0};
  sys_ResetTickBase();
  return 1;
}

void timer_Sample()
{
  s_now = sys_GetFrameCount();
}

int timer_Alloc()
{
  for (int i = 0; i < TIMER_SLOTS; ++i)
  {
    if (!s_timers[i].inUse)
    {
      s_timers[i].inUse = true;
      return i;
    }
  }
  // Not 0: that would hand out slot 0 a second time.
  return -1;
}

void timer_Free(int slot)
{
  if (Valid(slot))
    s_timers[slot].inUse = false;
}

void timer_Set(int slot, uint32_t value)
{
  if (!Valid(slot) || !s_timers[slot].inUse)
  {
    std::printf("ERROR: Timer %d, Is not allocated\n", slot);
    return;
  }
  // Makes the elapsed count read value at once; unsigned wrap keeps this exact even when value
  // exceeds s_now.
  s_timers[slot].start = s_now - value;
}

uint32_t timer_GetElapsed(int slot)
{
  if (!Valid(slot))
    return 0;
  return s_now - s_timers[slot].start;
}

void timer_Adjust(uint32_t amount, int slot)
{
  if (!Valid(slot))
    return;
  // A later start shortens the elapsed count: now 100, start 40 and amount 100 stop at 100, giving
  // 0.
  uint32_t start = s_timers[slot].start + amount;
  if (start > s_now)
    start = s_now;
  s_timers[slot].start = start;
}

float timer_GetSeconds()
{
  return ps2GetSeconds();
}

void timer_Update() {}
