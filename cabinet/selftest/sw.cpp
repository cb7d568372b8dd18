// sw.cpp -- the two switch debouncers, their events and auto-repeat, and the developer
// switches' toggles.
#include "cabinet/selftest/sw.h"

#include "cabinet/kernel/cab_exc.h"
#include "cabinet/kernel/cab_word.h"
#include "cabinet/selftest/st.h"

namespace
{
// Samples two switch words, accepts a level once two samples in a row agree, and turns new presses
// into events that wait until read. sw_service drives it all and must run regularly, or levels and
// events stand still.
constexpr uint32_t MISC = 0xB6000004, INPUTS = 0xB6000008;

struct Debouncer
{
  uint32_t last_raw, stable, events;
  uint32_t repeat_mask, repeat_count;
  uint32_t delay, period;
};

Debouncer s_diag, s_controls;
uint32_t (*s_hook)(int) = nullptr;
uint32_t s_forced = 0;
uint32_t s_toggles = 0;

uint32_t RawDiag()
{
  // The inputs read 0 when pressed, hence the inversion; filling the low half with ones leaves it
  // 0 afterwards.
  return ~(cab_io_r32(CAB_DIAG) << 16 | 0xFFFF);
}

uint32_t RawControls()
{
  return ~((cab_io_r32(MISC) << 16) | (cab_io_r32(INPUTS) & 0xFFFF)) | s_forced;
}

void Step(Debouncer& d, uint32_t raw)
{
  if (raw == d.last_raw)
  {
    d.events |= raw & ~d.stable;
    d.stable = raw;
  }
  d.last_raw = raw;
  const uint32_t held = d.stable & d.repeat_mask;
  if (!held)
  {
    d.repeat_count = 0;
    return;
  }
  d.repeat_count++;
  // With delay 30 and period 5, events recur at counts 30, 35 and 40. One count serves all held
  // repeat bits.
  if (d.repeat_count == d.delay ||
      (d.repeat_count > d.delay && d.period && (d.repeat_count - d.delay) % d.period == 0))
    d.events |= held;
}
} // namespace

void sw_service()
{
  Step(s_diag, s_hook ? s_hook(0) : RawDiag());
  Step(s_controls, s_hook ? s_hook(1) : RawControls());
  // New presses of the developer switches flip their toggles.
  s_toggles ^= s_diag.events & ~s_diag.repeat_mask;
  // Emptied each step so that one press flips its toggle once.
  s_diag.events = 0;
}

uint32_t sw_read(uint32_t mask)
{
  if (!mask)
    return s_controls.stable;
  // The frame service adds events from its interrupt.
  const uint32_t level = CabIntLevelSet(CAB_LEVEL_OFF);
  const uint32_t e = s_controls.events & mask;
  s_controls.events &= ~e;
  CabIntLevelSet(level);
  return e;
}

uint32_t sw_level()
{
  return s_controls.stable;
}

void sw_repeat(uint32_t mask, int delay, int period)
{
  s_controls.repeat_mask = mask;
  s_controls.delay = uint32_t(delay > 0 ? delay : 1);
  s_controls.period = uint32_t(period > 0 ? period : 1);
  s_controls.repeat_count = 0;
}

void sw_flush()
{
  // Masked so that the clear can't interleave with sw_service adding events.
  const uint32_t level = CabIntLevelSet(CAB_LEVEL_OFF);
  s_controls.events = 0;
  CabIntLevelSet(level);
}

void sw_hook_set(uint32_t (*hook)(int which))
{
  s_hook = hook;
}

void sw_force(uint32_t bits)
{
  s_forced = bits;
}

uint32_t sw_diag_level()
{
  return s_diag.stable;
}

uint32_t sw_debug(uint32_t mask)
{
  if (!(st_debug_flags() & 4))
    return 0;
  return (s_diag.stable & ~mask) | (s_toggles & mask);
}
