// esvc.cpp -- the arena and the game clock.
#include "cabinet/engine/esvc.h"

#include "board/bus/cab_io.h"
#include "cabinet/engine/emsg.h"
#include "cabinet/fsys/fsys.h"
#include "cabinet/kernel/cab_act.h"
#include "cabinet/kernel/cab_word.h"

namespace eng
{
namespace
{
// Hands out memory by moving one offset, s_used, up a single block, and keeps the game's time from
// a kernel timer. Memory is given back only by returning to the one saved mark or to the start.
// Each expiry runs clock_tick, which advances s_time; once a frame TimerCalc takes that time and
// derives the milliseconds and the frame time.
constexpr uint32_t STACK_TOP = 0x807FFFFC;
uint32_t s_base = 0, s_size = 0, s_used = 0, s_mark = 0;

CabTimer s_timer;
volatile float s_time = 0.001f;
float s_prev = 0, s_last = 0, s_spf = 0;
uint32_t s_ms = 0;
volatile uint32_t s_ticks = 0;
uint32_t s_cycles = 0;
bool s_running = false;

void Expired(uint32_t)
{
  clock_tick(cab_cp0_r(CAB_CP0_COUNT));
  s_timer.delta = 1000;
  CabTimerStart(&s_timer);
}
} // namespace

void arena_setup(uint32_t base, uint32_t reserve)
{
  s_base = base;
  s_size = STACK_TOP - reserve - base;
  s_used = s_mark = 0;
}

void* AllocMem(uint32_t bytes)
{
  const uint32_t rounded = (bytes + 7) & ~7u;
  // A request near 2^32 rounds up to 0, which the second test catches. One that would exactly fill
  // the rest is refused too.
  if (rounded >= s_size - s_used || rounded < bytes)
    fatal_halt("AllocMem: failed (%d) bytes", int(bytes));
  const uint32_t at = (s_base + s_used) & ~3u;
  s_used += rounded;
  return CabAt<void>(at);
}

uint32_t arena_free_address()
{
  return (s_base + s_used) & ~3u;
}
uint32_t arena_free_bytes()
{
  return s_size - s_used;
}
uint32_t arena_size()
{
  return s_size;
}
void arena_reset()
{
  s_used = s_mark = 0;
}
void arena_mark()
{
  s_mark = s_used;
}
void arena_release()
{
  s_used = s_mark;
}

void* arena_load_file(const char* dir, const char* name, uint32_t* size)
{
  void* at = CabAt<void>(arena_free_address());
  // The 8 bytes held back let the rounded size pass AllocMem's test: 96 free allows 88, and 88 <
  // 96. AllocMem then returns this same address, as s_used has not moved.
  const int got = read_file_section(dir, name, 0, arena_free_bytes() - 8, at);
  if (got <= 0)
  {
    *size = 0;
    return nullptr;
  }
  *size = uint32_t(got);
  return AllocMem(uint32_t(got));
}

void clock_start()
{
  s_time = 0.001f;
  s_prev = s_last = 0;
  s_ticks = 0;
  s_cycles = cab_cp0_r(CAB_CP0_COUNT);
  // When already running, only the values start over; the timer is not started a second time.
  if (s_running)
    return;
  s_running = true;
  s_timer.action.routine = Expired;
  s_timer.delta = 1000;
  CabTimerStart(&s_timer);
}

void clock_stop()
{
  if (s_running)
    CabTimerCancel(&s_timer);
  s_running = false;
}

void clock_tick(uint32_t count)
{
  const uint32_t hz = CabClockHz() ? CabClockHz() : 100000000;
  // The unsigned difference survives a wrap of the count. At 100 MHz, 50000 counts make 0.001 s.
  const float step = float(count - s_cycles) * 2.0f / float(hz);
  // Updated even when the step is dropped, so a long pause is not added later.
  s_cycles = count;
  if (step <= CLOCK_JUMP)
    s_time = s_time + step;
  s_ticks = s_ticks + 1;
}

float game_time()
{
  return s_time;
}
float game_spf()
{
  return s_spf;
}
uint32_t game_ms()
{
  return s_ms;
}
uint32_t clock_ticks()
{
  return s_ticks;
}

void WaitOnTimer()
{
  for (int polls = 0; s_time == s_prev; polls++)
  {
    if (polls >= 20000)
    {
      msg(4, "WaitOnTimer: Timed Out!");
      return;
    }
    CabIdle();
  }
}

void TimerCalc(bool show)
{
  if (s_time == s_prev)
    WaitOnTimer();
  // Read once, as an expiry may move s_time during the calculation.
  const float now = s_time;
  s_prev = now;
  // Past 2^31 the milliseconds keep bit 31 set rather than wrap through a signed value.
  const float ms = now * 1000.0f;
  s_ms = ms >= 2147483648.0f ? uint32_t(ms - 2147483648.0f) | 0x80000000u : uint32_t(ms);
  s_spf = now - s_last;
  s_last = now;
  // The time did not move even after the wait. The clock restarts, and the nonzero frame time
  // keeps 1 / s_spf finite.
  if (s_spf == 0)
  {
    s_time = s_prev = s_last = 0.001f;
    s_ms = 1;
    s_spf = 0.0033333334f;
    s_cycles = cab_cp0_r(CAB_CP0_COUNT);
    msg(4, "TimerCalc: SPF unchanged. Reset Timer.");
  }
  if (show)
    note("TIME=%.2f SPF=%.4f FPS=%.2f", double(now), double(s_spf), double(1.0f / s_spf));
}

bool clock_long_run()
{
  return s_time > 14584.0f;
}
} // namespace eng
