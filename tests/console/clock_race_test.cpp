// clock_race_test.cpp -- waits and interrupt handlers that race the field clock, a handler that
// stalls after it wakes a polling thread, and a program too slow for its frame rate. Runs on
// whichever clock CONSOLE_CLOCK names (ctest runs it on both).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "console/base/scheduler.h"
#include "console/ee/kernel.h"
#include "console/iop/sound.h"

using namespace console::ee;

namespace
{
bool VirtualClock()
{
  return console::sched::Clock::Get().IsVirtual();
}

uint64_t FieldStartMicros(uint64_t field)
{
  return field * 50050000ull / 3 / 1000;
}

// Console time passes by polling: on the virtual clock each poll moves it, on the real clock
// it moves by itself while the thread keeps its host processor busy.
void Work(uint64_t micros)
{
  const uint64_t start = ConsoleTimeMicros();
  while (ConsoleTimeMicros() - start < micros)
    GetCycleCount();
}

// A small deterministic sequence, so each waiter reaches its wait at a different place in
// the field.
uint32_t Jitter(uint32_t& state, uint32_t range)
{
  state = state * 1664525u + 1013904223u;
  return (state >> 8) % range;
}

struct RaceState
{
  int start_sema = 0;
  int end_sema = 0;
  int done_sema = 0;
  std::atomic<int> sleeper{0};
  std::atomic<int> finished{0};
  std::atomic<int> out_of_order{0};
};
RaceState* s_race = nullptr;
constexpr int RACE_ROUNDS = 16;

int RaceStartHandler(int)
{
  iSignalSema(s_race->start_sema);
  if (const int id = s_race->sleeper.load())
    iWakeupThread(id);
  return 0;
}

int RaceEndHandler(int)
{
  iSignalSema(s_race->end_sema);
  return 0;
}

void Waiter(void* arg)
{
  const auto kind = static_cast<int>(reinterpret_cast<intptr_t>(arg));
  uint32_t seed = static_cast<uint32_t>(kind) * 7919u + 1;
  uint64_t last = VBlankCount();
  for (int round = 0; round < RACE_ROUNDS; round++)
  {
    // Up to a field of work before the wait, so it meets the edges anywhere.
    Work(Jitter(seed, 17000));
    switch (kind)
    {
    case 0:
    {
      WaitVBlankStart();
      const uint64_t now = VBlankCount();
      if (now <= last)
        s_race->out_of_order++;
      last = now;
      break;
    }
    case 1:
      WaitSema(s_race->start_sema);
      break;
    case 2:
      SleepThread();
      break;
    case 3:
      while (PollSema(s_race->end_sema) < 0)
      {
      }
      break;
    default:
      DelayThread(1 + Jitter(seed, 20000));
      break;
    }
  }
  s_race->finished++;
  SignalSema(s_race->done_sema);
}

TEST(ClockRace, WaitsThatRaceTheFieldEdgesAllReturn)
{
  InitKernel();
  ChangeThreadPriority(0, 3);
  RaceState race;
  s_race = &race;
  race.start_sema = CreateSema({0, 1 << 20});
  race.end_sema = CreateSema({0, 1 << 20});
  race.done_sema = CreateSema({0, 16});
  const int start_handler = AddIntcHandler(INTC_VBLANK_START, RaceStartHandler, -1);
  const int end_handler = AddIntcHandler(INTC_VBLANK_END, RaceEndHandler, -1);
  EnableIntc(INTC_VBLANK_START);
  EnableIntc(INTC_VBLANK_END);
  constexpr int KINDS = 5;
  std::vector<int> threads;
  for (int kind = 0; kind < KINDS; kind++)
  {
    ThreadParam p;
    p.entry = Waiter;
    p.priority = 4 + kind;
    p.name = "racer";
    const int id = CreateThread(p);
    ASSERT_GT(id, 0);
    if (kind == 2)
      race.sleeper = id;
    threads.push_back(id);
  }
  for (int kind = 0; kind < KINDS; kind++)
    ASSERT_GE(
        StartThread(threads[static_cast<size_t>(kind)], reinterpret_cast<void*>(intptr_t{kind})),
        0);
  // Each round of each waiter takes at most about two fields; give them far more, then look.
  // Counted in the fields this thread is woken for: a loaded host drops some.
  for (int field = 0; race.finished.load() < KINDS && field < RACE_ROUNDS * 4 + 30; field++)
    WaitVBlankStart();
  EXPECT_EQ(race.finished.load(), KINDS) << "a wait missed its wake-up and never returned";
  EXPECT_EQ(race.out_of_order.load(), 0) << "WaitVBlankStart returned without a new field";
  race.sleeper = 0;
  RemoveIntcHandler(INTC_VBLANK_START, start_handler);
  RemoveIntcHandler(INTC_VBLANK_END, end_handler);
  for (int id : threads)
  {
    if (race.finished.load() < KINDS)
      TerminateThread(id);
    DeleteThread(id);
  }
  DeleteSema(race.start_sema);
  DeleteSema(race.end_sema);
  DeleteSema(race.done_sema);
  s_race = nullptr;
  ChangeThreadPriority(0, MAIN_THREAD_PRIORITY);
}

// A handler that wakes a thread and then holds the interrupt (the host took its processor):
// the woken thread polls meanwhile. The clock must not move under it, or the next edges fall
// due before they are scheduled and one later poll fires several fields at once.
struct StallState
{
  int sema = 0;
  std::atomic<bool> armed{false}; // by the poller before each wait, for one field
  std::atomic<bool> done{false};
  std::vector<uint64_t> fields;
  std::vector<uint64_t> seen_at;
};
StallState* s_stall = nullptr;

int StallingHandler(int)
{
  if (!s_stall || !s_stall->armed.exchange(false))
    return 0;
  iSignalSema(s_stall->sema);
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  return 0;
}

void StalledPoller(void*)
{
  for (int round = 0; round < 3; round++)
  {
    s_stall->armed = true;
    WaitSema(s_stall->sema);
    const uint64_t field = VBlankCount();
    while (VBlankCount() == field)
      GetCycleCount();
    s_stall->fields.push_back(VBlankCount() - field);
    s_stall->seen_at.push_back(ConsoleTimeMicros() - FieldStartMicros(VBlankCount()));
  }
  s_stall->done = true;
}

TEST(ClockRace, AHandlerStalledAfterAWakeUpLetsNoPollerPassTheNextEdge)
{
  if (!VirtualClock())
    GTEST_SKIP() << "on the real clock a stalled interrupt makes the fields late by design";
  InitKernel();
  ChangeThreadPriority(0, 3);
  StallState stall;
  s_stall = &stall;
  stall.sema = CreateSema({0, 1});
  const int handler = AddIntcHandler(INTC_VBLANK_START, StallingHandler, -1);
  EnableIntc(INTC_VBLANK_START);
  ThreadParam p;
  p.entry = StalledPoller;
  p.priority = 2;
  p.name = "poller";
  const int id = CreateThread(p);
  ASSERT_GT(id, 0);
  ASSERT_GE(StartThread(id, nullptr), 0);
  for (int i = 0; i < 20 && !stall.done.load(); i++)
    WaitVBlankStart();
  RemoveIntcHandler(INTC_VBLANK_START, handler);
  ASSERT_EQ(stall.fields.size(), 3u);
  for (size_t i = 0; i < stall.fields.size(); i++)
  {
    EXPECT_EQ(stall.fields[i], 1u) << "round " << i << ": several fields at one poll";
    EXPECT_LT(stall.seen_at[i], 20u) << "round " << i << ": the edge came late (us)";
  }
  DeleteThread(id);
  DeleteSema(stall.sema);
  s_stall = nullptr;
  ChangeThreadPriority(0, MAIN_THREAD_PRIORITY);
}

std::atomic<bool> s_check_fields{false};
std::atomic<int> s_hook_micros{0};
std::atomic<int> s_start_handlers{0};
std::atomic<int64_t> s_worst_sound_lag{0};
std::atomic<int64_t> s_worst_clock_lag{0};

// The field the clock is at: the last whose start has passed.
int64_t FieldNow()
{
  return static_cast<int64_t>(ConsoleTimeMicros() * 3000 / 50050000);
}

void Worst(std::atomic<int64_t>& worst, int64_t v)
{
  worst = std::max(worst.load(), v);
}

// A device's field hook, after the mixer's, so the mixer has run for the field it is given.
// While s_check_fields is set it notes how far the sound mixed trails that field and how far
// the field trails time; with s_hook_micros it takes longer than a field, so the interrupt
// thread is busy past the next edges.
void CheckingFieldHook(uint64_t field, void*)
{
  if (!s_check_fields.load())
    return;
  const auto f = static_cast<int64_t>(field);
  Worst(s_worst_sound_lag, std::abs(f - static_cast<int64_t>(console::iop::SoundFieldsMixed())));
  Worst(s_worst_clock_lag, FieldNow() - f);
  if (const int us = s_hook_micros.load())
    std::this_thread::sleep_for(std::chrono::microseconds(us));
}

// Starts the sound clock and the checks from the next field on.
void CheckFields()
{
  console::iop::StartSoundClock();
  static std::once_flag once;
  std::call_once(once, [] { AddFieldHook(CheckingFieldHook, nullptr); });
  s_worst_sound_lag = 0;
  s_worst_clock_lag = 0;
  s_check_fields = true;
}

int CountingHandler(int)
{
  s_start_handlers++;
  return 0;
}
} // namespace

// A program whose frame needs a field and a half: it draws every other field, as a console
// would, by its own frame count; the field clock and the sound mixed with it do not slow down.
TEST(ClockRace, ASlowProgramDropsFramesNotFieldsOrSound)
{
  InitKernel();
  CheckFields();
  WaitVBlankStart();
  constexpr uint64_t FRAMES = 12;
  const uint64_t first = VBlankCount();
  for (uint64_t frames = 0; frames < FRAMES; frames++)
  {
    Work(25000);
    WaitVBlankStart();
  }
  s_check_fields = false;
  const uint64_t fields = VBlankCount() - first;
  if (VirtualClock())
  {
    EXPECT_EQ(fields, 2 * FRAMES);
    EXPECT_EQ(s_worst_clock_lag.load(), 0);
  }
  else
  {
    // Two fields a frame at least; a loaded host drops more, but the count only follows time.
    EXPECT_GE(fields, 2 * FRAMES);
    EXPECT_LE(static_cast<int64_t>(VBlankCount()), FieldNow() + 1) << "the count ran ahead of time";
    EXPECT_LE(s_worst_clock_lag.load(), 6) << "the field clock fell behind time";
  }
  EXPECT_EQ(s_worst_sound_lag.load(), 0) << "sound was not mixed field for field";
}

// Field hooks slower than a field (a slow host): the edges the interrupt could not take are
// dropped, so the field count keeps pace with time, the program's handler counts fewer
// frames, the sound is mixed for every field, and once the hooks are quick again the fields
// come one per period, with no burst of old ones.
TEST(ClockRace, FieldHooksSlowerThanAFieldDropEdgesAndTheClockKeepsPace)
{
  InitKernel();
  const int handler = AddIntcHandler(INTC_VBLANK_START, CountingHandler, -1);
  EnableIntc(INTC_VBLANK_START);
  WaitVBlankStart();

  // A field and four fifths per hook, for about 36 fields of console time.
  CheckFields();
  s_hook_micros = 30000;
  const uint64_t first = VBlankCount();
  const uint64_t start_us = ConsoleTimeMicros();
  s_start_handlers = 0;
  while (ConsoleTimeMicros() - start_us < 600000)
    WaitVBlankStart();
  s_hook_micros = 0;
  s_check_fields = false;
  const uint64_t fields = VBlankCount() - first;
  const int handlers = s_start_handlers.load();
  if (VirtualClock())
  {
    // Console time does not pass while an event runs: nothing is ever late.
    EXPECT_EQ(s_worst_clock_lag.load(), 0);
    EXPECT_EQ(static_cast<uint64_t>(handlers), fields);
  }
  else
  {
    // Each hook is given the field time is at (a loaded host may hold the interrupt thread up
    // a few fields now and then); without dropping, every hook falls further behind, some 20
    // fields by the end.
    EXPECT_LE(s_worst_clock_lag.load(), 6) << "the field clock fell behind time";
    EXPECT_LT(static_cast<uint64_t>(handlers), fields) << "no frame was dropped";
  }
  EXPECT_EQ(s_worst_sound_lag.load(), 0) << "sound was not mixed for every field";

  // Quick hooks again (after the last slow one is done): twelve waits take twelve periods,
  // not a burst that catches up.
  WaitVBlankStart();
  WaitVBlankStart();
  const uint64_t again = VBlankCount();
  const uint64_t again_us = ConsoleTimeMicros();
  for (int i = 0; i < 12; i++)
    WaitVBlankStart();
  EXPECT_GE(VBlankCount() - again, 12u);
  EXPECT_GE(ConsoleTimeMicros() - again_us, 10 * 50050000ull / 3 / 1000)
      << "old fields came in a burst";
  RemoveIntcHandler(INTC_VBLANK_START, handler);
}
