// kernel.cpp -- the main processor's kernel over the simulated processor and the clock.
//
// Serves threads, semaphores, interrupt handlers per cause, DI/EI, the cycle counter and the
// vertical-blank clock (NTSC 59.94 Hz or PAL 50 Hz fields) that every per-field device hangs on.
#include "console/ee/kernel.h"

#include "console/ee/exception.h"

#include <sys/prctl.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "console/base/log.h"
#include "console/base/scheduler.h"
#include "console/base/settings.h"
#include "console/ee/heap.h"
#include "console/ee/memory.h"
#include "console/ee/stop_return.h"
#include "console/base/lifecycle.h"
#include "console/base/stop_handler.h"

namespace console::ee
{
namespace
{
using sched::Clock;
using sched::Ee;

struct HandlerEntry
{
  int id;
  IntcHandler handler;
};

struct IntcState
{
  std::mutex mutex;
  std::vector<HandlerEntry> handlers[INTC_COUNT];
  bool enabled[INTC_COUNT] = {};
  int next_id = 1;
};

struct FieldHookEntry
{
  FieldHook hook;
  void* context;
};

IntcState& Intc()
{
  static IntcState* s = new IntcState;
  return *s;
}

// Never destroyed: the clock thread may still run hooks while the process exits.
std::mutex& s_hook_mutex = *new std::mutex;
std::vector<FieldHookEntry>& s_start_hooks = *new std::vector<FieldHookEntry>;
std::vector<FieldHookEntry>& s_end_hooks = *new std::vector<FieldHookEntry>;

std::atomic<uint64_t> s_field{0};
std::atomic<int64_t> s_count_offset{0};
std::atomic<int> s_vsync_waiters{0};
int s_vsync_sema = 0;
bool s_pal = false;
uint64_t s_frame_limit = 0;
// Fields the earlier programs of this run took: the frame limit counts the whole run.
uint64_t s_run_fields = 0;
std::once_flag s_init_once;

int MapResult(int r)
{
  switch (r)
  {
  case sched::ERR_UNKNOWN_THREAD:
    return KE_UNKNOWN_THID;
  case sched::ERR_NOT_DORMANT:
    return KE_NOT_DORMANT;
  case sched::ERR_DORMANT:
    return KE_ERROR;
  case sched::ERR_UNKNOWN_SEMA:
    return KE_UNKNOWN_SEMID;
  case sched::ERR_SEMA_ZERO:
    return KE_SEMA_ZERO;
  case sched::ERR_SEMA_OVERFLOW:
    return KE_SEMA_OVF;
  case sched::ERR_WAIT_DELETED:
    return KE_WAIT_DELETE;
  case sched::ERR_RELEASED:
    return KE_RELEASE_WAIT;
  case sched::ERR_ILLEGAL_PRIORITY:
    return KE_ILLEGAL_PRIORITY;
  case sched::ERR_NO_RESOURCE:
    return KE_NO_MEMORY;
  case sched::ERR_CAN_NOT_WAIT:
    return KE_CAN_NOT_WAIT;
  default:
    return r;
  }
}

// Field n starts at n * period; NTSC's period is 1001/60 ms, kept exact in integer nanoseconds.
uint64_t FieldStartNanos(uint64_t n)
{
  return s_pal ? n * 20000000ull : n * 50050000ull / 3;
}
uint64_t VBlankLengthNanos()
{
  return s_pal ? 1600000ull : 1430000ull;
}

// The handlers there when the interrupt came run outside the lock (one may add or remove
// handlers), from a copy: on the stack while they are few, as they always are, so a dispatch
// allocates nothing.
void RunHandlers(int cause)
{
  IntcState& st = Intc();
  constexpr size_t kOnStack = 16;
  IntcHandler local[kOnStack];
  std::vector<IntcHandler> many;
  const IntcHandler* list = local;
  size_t n;
  {
    std::lock_guard lock(st.mutex);
    if (!st.enabled[cause])
      return;
    const std::vector<HandlerEntry>& handlers = st.handlers[cause];
    n = handlers.size();
    if (n > kOnStack)
    {
      many.reserve(n);
      for (const HandlerEntry& h : handlers)
        many.push_back(h.handler);
      list = many.data();
    }
    else
      for (size_t i = 0; i < n; i++)
        local[i] = handlers[i].handler;
  }
  for (size_t i = 0; i < n; i++)
    list[i](cause);
}

// Hooks are only ever added, so the ones there when the edge came are the first n: each is
// read under the lock (a hook may add another, which may move the list) and run outside it.
// No copy of the list: an edge allocates nothing.
void RunHooks(std::vector<FieldHookEntry>& hooks, uint64_t field)
{
  size_t n;
  {
    std::lock_guard lock(s_hook_mutex);
    n = hooks.size();
  }
  for (size_t i = 0; i < n; i++)
  {
    FieldHookEntry h;
    {
      std::lock_guard lock(s_hook_mutex);
      h = hooks[i];
    }
    h.hook(field, h.context);
  }
}

void ScheduleField(uint64_t n);

// Field n, or the latest one whose start has passed. On the real clock the host may have been
// too slow (a hook or handler longer than a field, a stalled process): the edges it missed are
// gone, as on the console, where a blank that comes while the last is still pending is merged
// with it. So the next edge is the latest one already due, never a burst of old ones: the
// field clock keeps pace with time for good, the programs' own counters drop the frames, and
// the sound hook mixes every field up to the number it is given.
uint64_t LatestDue(uint64_t n)
{
  if (Clock::Get().IsVirtual())
    return n;
  const uint64_t now = Clock::Get().NowNanos();
  uint64_t due = s_pal ? now / 20000000ull : now * 3 / 50050000ull;
  while (FieldStartNanos(due + 1) <= now)
    due++;
  while (due > 0 && FieldStartNanos(due) > now)
    due--;
  return std::max(n, due);
}

// Each edge schedules the next before it runs hooks, handlers or wakes anyone: a thread it
// wakes may poll the clock forward, and it must then meet the next edge on time, not find it
// missing and later see several fields at once.
void VBlankEnd(uint64_t n)
{
  ScheduleField(LatestDue(n + 1));
  RunHooks(s_end_hooks, n);
  RunHandlers(INTC_VBLANK_END);
}

void VBlankStart(uint64_t due)
{
  // An edge the interrupt thread came to late (its host thread was held up) is the latest one.
  const uint64_t n = LatestDue(due);
  Clock::Get().Schedule(FieldStartNanos(n) + VBlankLengthNanos(), [n] { VBlankEnd(n); });
  // Fields the host was too slow for are counted: the count follows time.
  const uint64_t field = n;
  s_field.store(field);
  RunHooks(s_start_hooks, field);
  RunHandlers(INTC_VBLANK_START);
  for (int waiting = s_vsync_waiters.exchange(0); waiting > 0; waiting--)
    Ee().SignalSema(s_vsync_sema);
  if (s_frame_limit && s_run_fields + field >= s_frame_limit)
  {
    std::fflush(stdout);
    Log("frame limit of %llu fields reached", static_cast<unsigned long long>(s_frame_limit));
    const int fault = ExceptionTaken();
    if (fault >= 0)
      Log("the program took exception cause %d: the run failed", fault);
    RunShutdownHooks();
    std::_Exit(fault >= 0 ? 3 : 0);
  }
}

void ScheduleField(uint64_t n)
{
  Clock::Get().Schedule(FieldStartNanos(n), [n] { VBlankStart(n); });
}

// The next program of the run (the hooks run before it replaces this one) goes on counting.
// The hook puts itself back: hooks run once, and a program whose exec failed may start another.
void PassRunFields()
{
  SetSetting("CONSOLE_RUN_FIELDS", std::to_string(s_run_fields + s_field.load()));
  AddShutdownHook(PassRunFields);
}

void DoInit()
{
  // A program the console booted from a disc is named after its executable's file
  // ("HUB.ELF"): it takes the console's name back, so that the process list shows "console"
  // for the whole run (the command line still names the program). Its threads, made after
  // this, take the name too.
  if (!GetSetting("CONSOLE_DISC").empty())
    prctl(PR_SET_NAME, "console", 0, 0, 0);
  RefuseBadSettings();
  InitMemory();
  InitHeap();
  s_pal = GetSetting("CONSOLE_VIDEO_MODE") == "pal";
  const int64_t limit = GetSettingInt("CONSOLE_FRAME_LIMIT");
  s_frame_limit = limit > 0 ? static_cast<uint64_t>(limit) : 0;
  const int64_t run_fields = GetSettingInt("CONSOLE_RUN_FIELDS");
  s_run_fields = run_fields > 0 ? static_cast<uint64_t>(run_fields) : 0;
  AddShutdownHook(PassRunFields);
  SetStopHandler(ReturnAfterStop);
  Ee().AdoptCurrentThread(MAIN_THREAD_PRIORITY, "main");
  s_vsync_sema = Ee().CreateSema(0, 0x7fffffff);
  // The first vertical blank comes one field after power-on.
  ScheduleField(1);
}

void Ensure()
{
  std::call_once(s_init_once, DoInit);
}
} // namespace

void InitKernel()
{
  Ensure();
}

int CreateThread(const ThreadParam& param)
{
  Ensure();
  if (!param.entry)
    return KE_ERROR;
  ThreadEntry entry = param.entry;
  return MapResult(
      Ee().CreateThread([entry](void* arg) { entry(arg); }, param.priority, param.name));
}

int StartThread(int thread_id, void* arg)
{
  Ensure();
  return MapResult(Ee().StartThread(thread_id, arg));
}

void ExitThread()
{
  Ee().ExitThread();
}

int TerminateThread(int thread_id)
{
  return MapResult(Ee().TerminateThread(thread_id));
}

int DeleteThread(int thread_id)
{
  return MapResult(Ee().DeleteThread(thread_id));
}

int GetThreadId()
{
  Ensure();
  return Ee().CurrentThread();
}

int ChangeThreadPriority(int thread_id, int priority)
{
  Ensure();
  return MapResult(Ee().ChangePriority(thread_id, priority));
}

int ReferThreadPriority(int thread_id)
{
  return MapResult(Ee().GetPriority(thread_id));
}

int RotateThreadReadyQueue(int priority)
{
  return MapResult(Ee().RotateReadyQueue(priority));
}

int SleepThread()
{
  return MapResult(Ee().Sleep());
}

int WakeupThread(int thread_id)
{
  return MapResult(Ee().Wakeup(thread_id));
}

int iWakeupThread(int thread_id)
{
  return MapResult(Ee().Wakeup(thread_id));
}

int DelayThread(uint32_t microseconds)
{
  Ensure();
  return MapResult(Ee().Delay(microseconds));
}

int CreateSema(const SemaParam& param)
{
  Ensure();
  return MapResult(Ee().CreateSema(param.init_count, param.max_count));
}

int DeleteSema(int sema_id)
{
  return MapResult(Ee().DeleteSema(sema_id));
}

int WaitSema(int sema_id)
{
  const int r = Ee().WaitSema(sema_id);
  return r < 0 ? MapResult(r) : sema_id;
}

int PollSema(int sema_id)
{
  const int r = Ee().PollSema(sema_id);
  if (r == sched::ERR_SEMA_ZERO)
    Clock::Get().Poll();
  return r < 0 ? MapResult(r) : sema_id;
}

int SignalSema(int sema_id)
{
  const int r = Ee().SignalSema(sema_id);
  return r < 0 ? MapResult(r) : sema_id;
}

int iSignalSema(int sema_id)
{
  return SignalSema(sema_id);
}

int iPollSema(int sema_id)
{
  const int r = Ee().PollSema(sema_id);
  return r < 0 ? MapResult(r) : sema_id;
}

int ReferSemaCount(int sema_id)
{
  return MapResult(Ee().SemaCount(sema_id));
}

int AddIntcHandler(int cause, IntcHandler handler, int next)
{
  Ensure();
  if (cause < 0 || cause >= INTC_COUNT || !handler)
    return KE_ERROR;
  IntcState& st = Intc();
  std::lock_guard lock(st.mutex);
  const int id = st.next_id++;
  auto& list = st.handlers[cause];
  if (next < 0)
    list.push_back({id, handler});
  else
    list.insert(list.begin(), {id, handler});
  return id;
}

int RemoveIntcHandler(int cause, int handler_id)
{
  if (cause < 0 || cause >= INTC_COUNT)
    return KE_ERROR;
  IntcState& st = Intc();
  std::lock_guard lock(st.mutex);
  auto& list = st.handlers[cause];
  for (auto it = list.begin(); it != list.end(); ++it)
    if (it->id == handler_id)
    {
      list.erase(it);
      return 0;
    }
  return KE_ERROR;
}

int EnableIntc(int cause)
{
  if (cause < 0 || cause >= INTC_COUNT)
    return KE_ERROR;
  IntcState& st = Intc();
  std::lock_guard lock(st.mutex);
  const bool was = st.enabled[cause];
  st.enabled[cause] = true;
  return was ? 0 : 1;
}

int DisableIntc(int cause)
{
  if (cause < 0 || cause >= INTC_COUNT)
    return KE_ERROR;
  IntcState& st = Intc();
  std::lock_guard lock(st.mutex);
  const bool was = st.enabled[cause];
  st.enabled[cause] = false;
  return was ? 1 : 0;
}

void DI()
{
  Clock::Get().Mask();
}

void EI()
{
  Clock::Get().Unmask();
}

uint32_t GetCycleCount()
{
  Ensure();
  Clock::Get().Poll();
  const auto cycles =
      static_cast<unsigned __int128>(Clock::Get().NowNanos()) * CPU_CLOCK_HZ / 1000000000u;
  return static_cast<uint32_t>(static_cast<uint64_t>(cycles) -
                               static_cast<uint64_t>(s_count_offset.load()));
}

void SetCycleCount(uint32_t value)
{
  const auto cycles =
      static_cast<unsigned __int128>(Clock::Get().NowNanos()) * CPU_CLOCK_HZ / 1000000000u;
  s_count_offset.store(static_cast<int64_t>(static_cast<uint64_t>(cycles) - value));
}

uint64_t VBlankCount()
{
  Ensure();
  return s_field.load();
}

bool IsPal()
{
  Ensure();
  return s_pal;
}

void WaitVBlankStart()
{
  Ensure();
  s_vsync_waiters.fetch_add(1);
  Ee().WaitSema(s_vsync_sema);
}

uint64_t ConsoleTimeMicros()
{
  Ensure();
  return Clock::Get().NowNanos() / 1000;
}

void PollHardware()
{
  Ensure();
  Clock::Get().Poll();
}

void SyncDCache(const void*, const void*) {}
void InvalidDCache(const void*, const void*) {}

void AddFieldHook(FieldHook hook, void* context)
{
  Ensure();
  std::lock_guard lock(s_hook_mutex);
  s_start_hooks.push_back({hook, context});
}

void AddFieldEndHook(FieldHook hook, void* context)
{
  Ensure();
  std::lock_guard lock(s_hook_mutex);
  s_end_hooks.push_back({hook, context});
}
} // namespace console::ee

extern "C" void FlushCache(int) {}
