// cab_video.h -- the video timing, the once-per-frame system work and the frame waits.
//
// Serves the self-test start and the game loop: CabVideoTimingInit, CabFrameWait,
// CabFrameDivSet, CabFrameModeSet, CabSwapTargetSet, CabVideoTimingGet, CabFrameService,
// CabHookSet, CabFrameGfxSet.
#pragma once

#include <cstdint>

struct CabVideoTiming
{
  uint32_t last_line;
  uint32_t ticks_since_frame;
  uint32_t vsyncs;
  uint32_t countdown, countdown_reload;
  uint32_t frame_div, frames_since_swap;
  uint32_t swaps_pending;
  int32_t poll_mode; // -1 start-up, 0 the vertical-sync interrupt, 1 the tick polls the line
  uint32_t ticks_per_line;
  uint32_t lines_per_frame;
  uint32_t ticks_per_frame;
  uint32_t frames_per_second;
  uint32_t frame_start_line;
  uint32_t frames;      // frames the frame service ran
  uint32_t frame_waits; // frames the default frame wait saw
};

// Measures the frame and the clock, then aligns sixteen ticks to each frame and starts the
// frame service; says "No VSYNC interrupts detected" and polls the line counter without them.
void CabVideoTimingInit();
CabVideoTiming* CabVideoTimingGet();
// Waits for n + 1 frames, restarting the watchdog before each (vector 2 when installed).
void CabFrameWait(int n);
// The default frame wait (vector 2).
void CabFrameWaitDefault(int n);
uint32_t CabFrameDivSet(uint32_t n);
uint32_t CabFrameModeSet(uint32_t bits);
uint32_t CabSwapTargetSet(uint32_t v);
// The frame service, from the vertical-sync interrupt (1) or the tick's poller (0).
void CabFrameService(int from_interrupt);
// The battery RAM writer's step the frame service queues each frame (the records install it).
void CabFrameEeSet(void (*step)());

// Work of the modules above the kernel: the switch debouncing of every frame service, and
// the sampling of every fourth tick.
enum CabHook : int
{
  CAB_HOOK_SWITCHES = 0,
  CAB_HOOK_SAMPLE = 1,
  CAB_HOOKS = 2,
};
void CabHookSet(int hook, void (*routine)());
// The default frame wait's drawing by the frame mode (bit 0 the text over the picture, bit 1
// the swap with its interval, bit 2 the clear), and what runs once a swap has been shown.
void CabFrameGfxSet(void (*gfx)(uint32_t mode, uint32_t interval), void (*swapped)());

// The test switch: frames released and held, and the reboot flag it raised (kept across the
// reboot in the crash record's selftest_reboot).
struct CabTestSwitch
{
  uint32_t released, held;
  bool reboot;
};
extern CabTestSwitch g_cab_test_switch;
