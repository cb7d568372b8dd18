// clock.cpp -- game clock, countdown timer, frame hooks.
#include "car/core/clock.h"

#include "car/core/gs.h"
#include "car/core/services.h"
#include "port/ps2Helper.h"

namespace
{
// Derives frame time and a countdown from the displayed-frame counter, and keeps a small table of
// hooks. One update per game frame measures the frames passed and either refreshes the elapsed
// time or, while paused, shifts the timer's marks. Timer queries read the live counter, not the
// value stored by the last update.
constexpr int CLOCK_MAX_FRAMES = 5;
constexpr int HOOK_SLOTS = 10;
constexpr int MODE_RACE_START = 0x100000;

void (*s_hooks[HOOK_SLOTS])() = {};
bool s_hooksReady = false;

uint32_t Frame()
{
  return static_cast<uint32_t>(g_frameCounter);
}

void HooksReady()
{
  if (s_hooksReady)
    return;
  for (auto& hook : s_hooks)
    hook = nullptr;
  s_hooksReady = true;
}
} // namespace

bool g_clockStarted = false;
uint32_t g_clockLastFrame = 0;
int32_t g_clockFrames = 0;
float g_frameSeconds = 0.0f;
uint32_t g_timerStartFrame = 0;
uint32_t g_timerEndFrame = 0;
float g_timerElapsed = 0.0f;
bool g_clockPaused = false;
int16_t g_timerSecondsLeft = 0;

void clock_Init()
{
  if (!g_clockStarted)
  {
    g_frameCounter = 0;
    g_clockStarted = true;
  }
  g_clockLastFrame = Frame();
  // One tick, not 0, stands in until the first update measures a real frame.
  g_frameSeconds = g_secondsPerTick;
  g_timerElapsed = g_secondsPerTick;
}

void clock_Update()
{
  // Unsigned subtraction survives a counter wrap: from 0xFFFFFFFE to 1 is 3 frames.
  g_clockFrames = static_cast<int32_t>(Frame() - g_clockLastFrame);
  g_clockLastFrame = Frame();
  if (g_clockPaused)
  {
    // A paused timer neither runs out nor advances: both marks move with the frames.
    g_timerStartFrame += static_cast<uint32_t>(g_clockFrames);
    // Uses the count before the cap below; after a paused stall of 30 frames the marks must move
    // by 30, not 5.
    g_timerEndFrame += static_cast<uint32_t>(g_clockFrames);
  }
  else
    g_timerElapsed =
        g_secondsPerTick * static_cast<float>(static_cast<int32_t>(Frame() - g_timerStartFrame));
  // After a stall (a loading screen that flipped no frames) report at most five frames.
  if (g_clockFrames > CLOCK_MAX_FRAMES)
    g_clockFrames = CLOCK_MAX_FRAMES;
  g_frameSeconds = static_cast<float>(g_clockFrames) * g_secondsPerTick;
}

void clock_Pause()
{
  g_clockPaused = true;
}

void clock_Resume()
{
  g_clockPaused = false;
}

void clock_TimerStart(float seconds)
{
  g_timerStartFrame = Frame();
  g_timerEndFrame =
      Frame() +
      static_cast<uint32_t>(static_cast<int32_t>(seconds * static_cast<float>(g_ticksPerSecond)));
}

void clock_TimerAdd(float seconds)
{
  // The step through a signed integer lets negative seconds shorten the timer.
  g_timerEndFrame +=
      static_cast<uint32_t>(static_cast<int32_t>(seconds * static_cast<float>(g_ticksPerSecond)));
}

bool clock_TimerExpired()
{
  // The signed difference stays right across a counter wrap and is 0 on the end frame itself.
  return static_cast<int32_t>(g_timerEndFrame - Frame()) < 1;
}

float clock_TimerRemaining()
{
  return g_secondsPerTick * static_cast<float>(static_cast<int32_t>(g_timerEndFrame - Frame()));
}

int32_t clock_Milliseconds()
{
  return static_cast<int32_t>(1000.0 * static_cast<double>(ps2GetSeconds()));
}

void hook_Add(void (*hook)())
{
  HooksReady();
  for (auto& slot : s_hooks)
    if (!slot)
    {
      slot = hook;
      return;
    }
}

void hook_RunAll()
{
  HooksReady();
  // A hook added by a running hook lands in this same pass if its slot comes later.
  for (auto* hook : s_hooks)
    if (hook)
      hook();
}

void raceaudio_CheckTimeUp()
{
  // Adding 0.999 before truncating rounds up: 2.5 seconds left shows 3, 0.02 shows 1 and 0 shows
  // 0. Once at 0, each further call requests the mode again.
  g_timerSecondsLeft = static_cast<int16_t>(static_cast<int32_t>(clock_TimerRemaining() + 0.999f));
  if (g_timerSecondsLeft <= 0)
    mode_Request(MODE_RACE_START);
}
