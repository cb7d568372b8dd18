// watchdog.cpp -- time-out stack.
#include "boat/engine/watchdog.h"

namespace
{
// Keeps the time-out in force apart from the stack, which holds only the values it replaced. A
// push on a full stack or a pop on an empty one leaves time-out and counter unchanged.
uint32_t s_timeout;
uint32_t s_counter;
uint32_t s_saved[WATCHDOG_DEPTH];
int s_depth;
} // namespace

void watchdog_PushTimeout(uint32_t value)
{
  if (s_depth >= WATCHDOG_DEPTH)
    return;
  s_saved[s_depth++] = s_timeout;
  s_timeout = value;
  s_counter = 0;
}

void watchdog_PopTimeout()
{
  if (s_depth == 0)
    return;
  s_timeout = s_saved[--s_depth];
  s_counter = 0;
}

uint32_t watchdog_SetTimeout(uint32_t value)
{
  const uint32_t previous = s_timeout;
  s_timeout = value;
  s_counter = 0;
  return previous;
}

uint32_t watchdog_GetTimeout()
{
  return s_timeout;
}

int watchdog_Depth()
{
  return s_depth;
}
