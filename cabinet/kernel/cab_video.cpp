// cab_video.cpp -- the video timing's measure, the vertical-sync handler, the tick's poller,
// the frame service and the frame waits.
#include "cabinet/kernel/cab_video.h"

#include "cabinet/kernel/cab_act.h"
#include "cabinet/kernel/cab_boot.h"
#include "cabinet/kernel/cab_exc.h"
#include "cabinet/kernel/cab_word.h"

// Times the frame, the line and the processor clock, then keeps the once-per-frame work going from
// the vertical-sync interrupt or, without it, from the tick's look at the line counter.
// CabVideoTimingInit fills s_vt, starts the tick and installs both handlers, which meet in
// CabFrameService. That service queues the battery step, runs the hooks and retires the swaps the
// chip has shown. On the foreground side CabFrameWait draws and adds to the same
// s_vt.swaps_pending count.
CabTestSwitch g_cab_test_switch;

namespace
{
CabVideoTiming s_vt = {.frame_div = 1, .poll_mode = -1};
uint32_t s_frame_mode = 0;
uint32_t s_swap_target = 0;
CabAction s_ee_action;
void (*s_ee_step)() = nullptr;
void (*s_hooks[CAB_HOOKS])() = {};
uint32_t s_sample_ticks = 0;
void (*s_gfx)(uint32_t, uint32_t) = nullptr;
void (*s_swapped)() = nullptr;

constexpr uint32_t BUSY = 0x80;
constexpr uint32_t LINE_MASK = 0x7FF;
// A bound on every wait for the video chip: as the reboot's wait for a blank.
constexpr int32_t POLL_BUDGET = 20000000, POLL_COST = 300;
// The nominal timing when the chip shows no edge: 60 frames of 416 lines.
constexpr uint32_t NOMINAL_TICKS_PER_FRAME = 833333, NOMINAL_LINES = 416;

uint32_t Line()
{
  return cab_io_r32(CAB_VIDEO_LINE) & LINE_MASK;
}

bool WaitLineChange(uint32_t& line)
{
  const uint32_t from = Line();
  // The budget ends the wait on a stuck counter: 20000000 in steps of 300 allows 66666 reads, then
  // the result is false.
  for (int32_t budget = POLL_BUDGET; (budget -= POLL_COST) > 0;)
  {
    line = Line();
    if (line != from)
      return true;
  }
  return false;
}

uint32_t Timer2()
{
  return cab_io_r32(CAB_SC_TIMER2) & 0x00FFFFFF;
}

// Brings the software count down to the chip's, one callback round for each swap shown: with 3
// pending here and 1 in the chip, s_swapped and the swap vector run twice.
void SwapCheck()
{
  const uint32_t chip = (cab_io_r32(CAB_VIDEO_SWAPS) >> 28) & 7;
  while (s_vt.swaps_pending > chip)
  {
    s_vt.swaps_pending--;
    if (s_swapped)
      s_swapped();
    if (const CabVecFn f = CabVecGet(CAB_VEC_SWAP))
      f();
    s_vt.frames_since_swap = 0;
  }
}

// Reboots on the 31st frame in a row with the switch on, but counts a press only after 31 released
// frames. A switch already on at start therefore does nothing until it has been let go that long.
void TestSwitch()
{
  CabTestSwitch& ts = g_cab_test_switch;
  const bool active = !(cab_io_r32(CAB_DIAG) & 1);
  if (!active)
  {
    if (ts.released < 4096)
      ts.released++;
    ts.held = 0;
    return;
  }
  if (ts.released < 31)
  {
    ts.released = 0;
    return;
  }
  if (++ts.held > 30 && !ts.reboot)
  {
    ts.reboot = true;
    CabCrash()->selftest_reboot = 1;
    CabReboot();
  }
}

void VsyncInterrupt()
{
  if (!(cab_io_r32(CAB_INT_PENDING) & 0x80))
    return;
  cab_io_w32(CAB_VSYNC_ACK, 0);
  s_vt.vsyncs++;
  // Start-up mode -1 is served here too, so frames run while CabVideoTimingInit is still finding
  // out whether interrupts arrive.
  if (s_vt.poll_mode <= 0)
    CabFrameService(1);
}

void TickPoller()
{
  s_vt.ticks_since_frame++;
  // The coin inputs are sampled every fourth tick whatever drives the frames.
  if ((++s_sample_ticks & 3) == 0 && s_hooks[CAB_HOOK_SAMPLE])
    s_hooks[CAB_HOOK_SAMPLE]();
  // With interrupts driving the frames (mode 0) the countdown stands still until the 17th tick
  // since a frame, when the next one is overdue. In the other modes it moves on each tick, so a
  // reload of 4 runs the rate hook every fourth tick.
  if (!(s_vt.poll_mode == 0 && s_vt.ticks_since_frame < 17))
  {
    if (s_vt.countdown && --s_vt.countdown == 0)
    {
      if (const CabVecFn f = CabVecGet(CAB_VEC_RATE_HOOK))
        f();
      s_vt.countdown = s_vt.countdown_reload;
    }
  }
  if (s_vt.poll_mode > 0)
  {
    // The counter may change during a read, so a value counts once two reads in a row agree.
    uint32_t line = Line(), again;
    while ((again = Line()) != line)
      line = again;
    // Fires on the crossing of the start line: with start 400, going from 380 to 405 runs the
    // service and 405 to 410 does not. The five-tick minimum stops a second run close behind the
    // first.
    if (s_vt.ticks_since_frame >= 5 && line >= s_vt.frame_start_line &&
        s_vt.last_line < s_vt.frame_start_line)
      CabFrameService(0);
    s_vt.last_line = line;
  }
}

void StartTick(uint32_t counts)
{
  cab_io_w32(CAB_SC_TIMER3, counts ? counts : 1);
  CabRegSet(CAB_SC_TIMER_CTL, 0xC0);
}
} // namespace

namespace
{
void EeStepAction(uint32_t)
{
  s_ee_step();
}
} // namespace

void CabFrameEeSet(void (*step)())
{
  s_ee_step = step;
  s_ee_action.routine = step ? EeStepAction : nullptr;
}

void CabHookSet(int hook, void (*routine)())
{
  if (hook >= 0 && hook < CAB_HOOKS)
    s_hooks[hook] = routine;
}

void CabFrameGfxSet(void (*gfx)(uint32_t mode, uint32_t interval), void (*swapped)())
{
  s_gfx = gfx;
  s_swapped = swapped;
}

CabVideoTiming* CabVideoTimingGet()
{
  return &s_vt;
}

uint32_t CabFrameDivSet(uint32_t n)
{
  const uint32_t old = s_vt.frame_div;
  s_vt.frame_div = n ? n : 1;
  s_vt.frames_since_swap = 0;
  return old;
}

uint32_t CabFrameModeSet(uint32_t bits)
{
  const uint32_t old = s_frame_mode;
  s_frame_mode = bits;
  return old;
}

uint32_t CabSwapTargetSet(uint32_t v)
{
  const uint32_t old = s_swap_target;
  s_swap_target = v;
  return old;
}

void CabFrameService(int from_interrupt)
{
  // 1.
  s_vt.ticks_since_frame = 0;
  if (from_interrupt)
  {
    // Restarting timer 3 here keeps the sixteen ticks in step with the picture. A polled call
    // comes from the tick itself and leaves the timer alone.
    StartTick(s_vt.ticks_per_frame / 16);
    CabTick(0);
    s_vt.countdown = s_vt.countdown_reload;
  }
  // 2.
  if (s_ee_action.routine)
    CabActQueue(&s_ee_action);
  if (s_hooks[CAB_HOOK_SWITCHES])
    s_hooks[CAB_HOOK_SWITCHES]();
  // 3-4.
  TestSwitch();
  if (const CabVecFn f = CabVecGet(CAB_VEC_FRAME_HOOK))
    f();
  // 5.
  s_vt.frames++;
  if ((s_vt.frames & 15) == 0)
  {
    if (s_vt.frames & 16)
      CabRegSet(CAB_LAMPS, 4);
    else
      CabRegClear(CAB_LAMPS, 4);
  }
  // 6.
  if (++s_vt.frames_since_swap >= s_vt.frame_div)
    SwapCheck();
  CabFpuCheck();
}

void CabFrameWaitDefault(int)
{
  CabVblankWait();
  // A step still sitting in the action queue is left to run from there.
  if (s_ee_step && !s_ee_action.queue)
    s_ee_step();
  s_vt.frame_waits++;
  for (int32_t budget = POLL_BUDGET;
       (cab_io_r32(CAB_VIDEO_STATUS) & BUSY) && (budget -= POLL_COST) > 0;)
    CabIdle();
  // Mode bits 1 (text over the picture), 2 (swap) and 4 (clear) go to the graphics library.
  if (s_gfx)
  {
    const uint32_t since = s_vt.frames_since_swap;
    // The frames left until the swap is due, at least 1: a divisor of 3 with 1 frame gone gives 2.
    // The test comes before the subtraction because these are unsigned and a late frame would
    // wrap.
    const uint32_t interval = s_vt.frame_div > since + 1 ? s_vt.frame_div - since : 1;
    s_gfx(s_frame_mode, interval);
  }
  if (s_frame_mode & 2)
    s_vt.swaps_pending++;
  CabFpuCheck();
}

void CabFrameWait(int n)
{
  const CabVecFn wait = CabVecGet(CAB_VEC_FRAME_WAIT);
  for (int i = 0; i <= n; i++)
  {
    cab_io_w32(CAB_WATCHDOG, 0);
    if (wait)
      reinterpret_cast<void (*)(int)>(wait)(0);
    else
      CabFrameWaitDefault(0);
  }
}

void CabVideoTimingInit()
{
  // 1.
  cab_io_w32(CAB_SC_TIMER2, 0x00FFFFFC);
  CabRegClear(CAB_SC_TIMER_CTL, 0x30);
  CabRegSet(CAB_SC_TIMER_CTL, 0x30);
  const uint32_t level = CabIntLevelSet(CAB_LEVEL_OFF);
  // 2.
  bool edges = CabVblankWait();
  const uint32_t t0 = Timer2();
  const uint32_t c0 = cab_cp0_r(CAB_CP0_COUNT);
  edges = edges && CabVblankWait();
  const uint32_t t1 = Timer2();
  // Timer 2 counts down, so the earlier reading comes first; the 24-bit mask absorbs a wrap
  // between the two.
  uint32_t ticks_per_frame = ((t0 - t1) & 0x00FFFFFF);
  // 3.
  uint32_t line = 0, ticks_per_line = 0;
  if (WaitLineChange(line))
  {
    const uint32_t l0 = Timer2();
    bool ok = true;
    for (int i = 0; i < 16 && ok; i++)
      ok = WaitLineChange(line);
    // Sixteen lines are timed from a line edge and rounded to nearest: 32060 counts give 2004 per
    // line.
    if (ok)
      ticks_per_line = (((l0 - Timer2()) & 0x00FFFFFF) + 8) / 16;
  }
  CabIntLevelSet(level);
  if (!edges || ticks_per_frame == 0)
    ticks_per_frame = NOMINAL_TICKS_PER_FRAME;
  if (ticks_per_line == 0)
    ticks_per_line = ticks_per_frame / NOMINAL_LINES;
  // Keeps the division for lines_per_frame below from dividing by zero.
  if (ticks_per_line == 0)
    ticks_per_line = 1;
  // 4.
  s_vt.ticks_per_frame = ticks_per_frame;
  s_vt.ticks_per_line = ticks_per_line;
  s_vt.lines_per_frame = ticks_per_frame / ticks_per_line;
  s_vt.frames_per_second = (ticks_per_frame / 2 + 49999999) / ticks_per_frame;
  s_vt.frame_start_line = cab_io_r32(CAB_VIDEO_START) >> 16;
  CabRegClear(CAB_SC_TIMER_CTL, 0x30);
  // 5.
  const bool third = edges && CabVblankWait();
  const uint32_t c2 = cab_cp0_r(CAB_CP0_COUNT);
  uint32_t hz = 100000000;
  if (third)
  {
    // The count register runs at half the processor clock, so two frames of counts times the frame
    // rate give hertz, rounded to whole MHz: 3333333 * 60 becomes 200000000.
    const uint64_t x = uint64_t(c2 - c0) * s_vt.frames_per_second;
    hz = uint32_t((x / 100000 + 5) / 10 * 1000000);
  }
  CabClockSet(hz);
  // 6.
  uint32_t start = s_vt.frame_start_line + 4;
  // Without the clamp the wait could aim at a line that does not exist: 416 lines and a start line
  // of 414 would give 418 instead of 415.
  if (s_vt.lines_per_frame && s_vt.lines_per_frame - 1 < start)
    start = s_vt.lines_per_frame - 1;
  for (int32_t budget = POLL_BUDGET; Line() < start && (budget -= POLL_COST) > 0;)
    CabIdle();
  StartTick(ticks_per_frame / 16);
  // 7.
  s_vt.ticks_since_frame = s_vt.vsyncs = s_vt.swaps_pending = 0;
  s_vt.countdown = s_vt.countdown_reload = 4;
  s_vt.poll_mode = -1;
  CabVecSet(CAB_VEC_TICK2, TickPoller);
  CabVecSet(CAB_VEC_VSYNC, VsyncInterrupt);
  cab_io_w32(CAB_VSYNC_ACK, 0);
  // 8.
  CabFrameWait(10);
  // Eleven frames have passed by now. If none raised the interrupt, its enable bit and vector are
  // withdrawn before polling takes over.
  if (s_vt.vsyncs == 0)
  {
    CabRegClear(CAB_INT_ENABLE, 0x80);
    CabVecSet(CAB_VEC_VSYNC, nullptr);
    const uint32_t mode = CabFrameModeSet(7);
    CabTextPrint(0, 24, "No VSYNC interrupts detected");
    CabFrameWait(240);
    CabTextPrint(0, 24, "");
    CabFrameModeSet(mode);
    s_vt.poll_mode = 1;
  }
  else
    s_vt.poll_mode = 0;
}
