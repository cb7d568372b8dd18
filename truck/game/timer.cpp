// timer.cpp -- the frame stopwatch over the 64-bit time base. Nothing reads its words but a
// debugger.
#include "truck/game/timer.h"

#include <cstdint>

#include "truck/game/systime.h"

namespace
{
uint64_t s_start = 0;
uint64_t s_base = 0;
uint32_t s_words[10] = {};
uint32_t s_ms = 0;
} // namespace

int timer_ModuleInit()
{
  s_ms = 0;
  for (uint32_t& w : s_words)
    w = 0;
  s_base = time_Read64();
  return 1;
}

void timer_StartFrame()
{
  s_start = time_Read64();
}

void timer_SampleMs()
{
  s_ms = 0; // the input layer's millisecond counter reads 0 on this console
}

float timer_FrameSeconds()
{
  return time_ToSeconds(time_Read64() - s_start);
}
