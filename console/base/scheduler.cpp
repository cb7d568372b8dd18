// scheduler.cpp -- simulated processors (threads run one at a time, by priority) and the clock.
//
// All scheduler state of both processors and the clock sits under one mutex. A thread owns its
// processor while Impl::current points at it; every other thread of that processor is parked on
// its own futex word. Events run on the clock's interrupt thread (or inline in a poll on the
// virtual clock) without the mutex held, so handlers call the kernels like anyone else.
//
// A parking thread spins briefly before it sleeps, and only where that can pay: when the
// process may use more than one host processor and another thread of ours really runs (holds a
// processor and is not asleep, or fires an event), since only such a thread can hand this one
// its processor back within microseconds. The spin is bounded in time and adapts per thread.
#include "console/base/scheduler.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <map>
#include <mutex>
#include <queue>
#include <thread>
#include <vector>

#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "console/base/fifo.h"
#include "console/base/log.h"
#include "console/base/settings.h"

namespace console::sched
{
namespace
{
// Never destroyed: parked threads still wait on them while the process exits.
std::mutex& g_mutex = *new std::mutex;
std::condition_variable& g_clock_cv =
    *new std::condition_variable; // the interrupt thread waits here
// A reset waits here for the thread that held the processor to stop running (Cpu::Reset).
std::condition_variable& g_drain_cv = *new std::condition_variable;
// How long a reset waits for that thread to reach a kernel call.
constexpr auto DRAIN_LIMIT = std::chrono::seconds(1);

// Unwinds a host thread whose console thread ended (ExitThread, TerminateThread).
struct ThreadExitSignal
{
};

constexpr uint64_t POLL_STEP_NS = 1000;
// A parking thread's spin: at most this long, halved after each spin that came to nothing.
constexpr int64_t SPIN_MAX_NS = 20000;
constexpr int64_t SPIN_MIN_NS = 1000;

int64_t MonoNanos()
{
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void FutexWait(std::atomic<uint32_t>& word, uint32_t expected)
{
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAIT_PRIVATE, expected, nullptr,
          nullptr, 0);
}

void FutexWake(std::atomic<uint32_t>& word)
{
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr,
          0);
}

enum class State
{
  Dormant,
  Ready,
  Running,
  Waiting,
};

enum class WaitKind
{
  None,
  Sema,
  Sleep,
  Delay,
};

struct Thread
{
  int id = 0;
  int priority = 0;
  int init_priority = 0;
  std::string name;
  State state = State::Dormant;
  // Bumped whenever the thread is handed its processor or told to end; a parked host thread
  // sleeps on it. `sleeping` is set while it does (or is about to), so a hand-off to a thread
  // that spins costs no system call; the waker clears it, so the woken thread counts as
  // running at once.
  std::atomic<uint32_t> futex{0};
  std::atomic<bool> sleeping{false};
  int64_t spin_ns = SPIN_MAX_NS;
  std::function<void(void*)> entry;
  bool adopted = false;                // the program's main thread: not a host thread of ours
  std::atomic<bool> terminated{false}; // set when the host thread must unwind
  std::atomic<uint64_t> generation{0}; // bumped per start, so a stale host thread knows it is stale
  WaitKind wait = WaitKind::None;
  int wait_sema = 0;
  int wait_result = 0;
  int wakeups = 0;
  uint64_t delay_event = 0;
  bool delete_when_dormant = false;
};

struct Sema
{
  int count = 0;
  int max = 1;
  Fifo<Thread*> waiters;
};

thread_local Thread* tl_thread = nullptr;
thread_local Cpu::Impl* tl_cpu = nullptr;
thread_local bool tl_in_interrupt = false;
thread_local uint64_t tl_generation = 0; // the start of tl_thread this host thread runs

// Whether the calling host thread runs a console thread that has been ended under it (a reset,
// or TerminateThread from elsewhere, while it held its processor): it runs on until its next
// kernel call, and that call must change nothing, since the processor and the semaphores now
// belong to other threads. It unwinds instead; a call made while it already unwinds (from a
// destructor) does nothing and fails. Called with g_mutex held, or for a first look without.
bool Dropped()
{
  const Thread* t = tl_thread;
  if (!t || tl_in_interrupt || (!t->terminated.load() && t->generation == tl_generation))
    return false;
  if (std::uncaught_exceptions() == 0)
    throw ThreadExitSignal{};
  return true;
}

// The processors, for a spinning thread's look at who runs (read without the mutex).
constexpr int MAX_CPUS = 4;
std::atomic<Cpu::Impl*> g_cpu_list[MAX_CPUS];
// Events being run right now (on the interrupt thread or in a poll).
std::atomic<int> g_firing{0};

// Hands a parked thread its processor (or its end): the caller has set `current` already.
void Wake(Thread* t)
{
  t->futex.fetch_add(1);
  if (t->sleeping.exchange(false))
    FutexWake(t->futex);
}

// Called with g_mutex held when a processor goes idle: the virtual clock may move now.
void NoticeIdle();
} // namespace

// Host processors this process may run on (taskset may pin it to one), looked at again now and
// then: with one, a spin only keeps the thread it waits for off the processor.
int HostCpus()
{
  static std::atomic<int64_t> s_checked{0};
  static std::atomic<int> s_count{1};
  const int64_t now = MonoNanos();
  const int64_t checked = s_checked.load(std::memory_order_relaxed);
  if (checked == 0 || now - checked > 10000000)
  {
    s_checked.store(now, std::memory_order_relaxed);
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
      s_count.store(CPU_COUNT(&set), std::memory_order_relaxed);
  }
  return s_count.load(std::memory_order_relaxed);
}

struct Cpu::Impl
{
  std::string name;
  int min_priority = 0, max_priority = 127;
  std::map<int, Thread*> threads;
  std::vector<Thread*> retired; // deleted threads' records: a host thread may still unwind them
  std::vector<Fifo<Thread*>> ready;
  std::map<int, Sema> semas;
  std::atomic<Thread*> current{nullptr}; // read without the mutex only by a parking thread's spin
  std::atomic<int> ready_count{0};       // threads in the ready queues, read without the mutex
  Thread* draining = nullptr;            // held the processor at a reset and has not stopped yet
  int next_thread_id = 1;
  int next_sema_id = 1;

  bool Member() const { return tl_cpu == this && tl_thread && !tl_in_interrupt; }

  Thread* Find(int id)
  {
    auto it = threads.find(id);
    return it == threads.end() ? nullptr : it->second;
  }

  void PushReady(Thread* t, bool front)
  {
    t->state = State::Ready;
    auto& q = ready[static_cast<size_t>(t->priority - min_priority)];
    if (front)
      q.push_front(t);
    else
      q.push_back(t);
    ready_count++;
  }

  void RemoveReady(Thread* t)
  {
    auto& q = ready[static_cast<size_t>(t->priority - min_priority)];
    ready_count -= static_cast<int>(q.remove(t));
  }

  Thread* BestReady()
  {
    for (auto& q : ready)
      if (!q.empty())
        return q.front();
    return nullptr;
  }

  // The best ready thread that outranks `priority`: a poll asks this on every spin, so only
  // the queues above it are looked at.
  Thread* ReadyAbove(int priority)
  {
    const auto end =
        static_cast<size_t>(std::clamp(priority - min_priority, 0, static_cast<int>(ready.size())));
    for (size_t i = 0; i < end; i++)
      if (!ready[i].empty())
        return ready[i].front();
    return nullptr;
  }

  // Hands the processor to the best ready thread, or leaves it idle.
  void Dispatch()
  {
    Thread* next = BestReady();
    if (!next)
    {
      current = nullptr;
      NoticeIdle();
      return;
    }
    RemoveReady(next);
    next->state = State::Running;
    current = next;
    Wake(next);
  }

  // After a state change made by a thread that is not running here (an interrupt handler,
  // another processor): an idle processor picks up the work at once; a busy one switches at
  // its running thread's next kernel call.
  void Kick()
  {
    if (!current)
      Dispatch();
  }

  // Parks the calling thread until it holds the processor again (or must end). Entered with
  // the lock held, left with it released: what the thread reads afterwards (its wait's result)
  // was written before its processor was handed to it.
  void Park(std::unique_lock<std::mutex>& lock, Thread* self)
  {
    lock.unlock();
    if (current.load() != self && !self->terminated.load())
      Spin(self);
    for (;;)
    {
      const uint32_t seen = self->futex.load();
      if (current.load() == self || self->terminated.load())
        break;
      self->sleeping.store(true);
      if (current.load() == self || self->terminated.load())
      {
        self->sleeping.store(false);
        break;
      }
      FutexWait(self->futex, seen);
      self->sleeping.store(false);
    }
    if (self->terminated.load())
      throw ThreadExitSignal{};
  }

  // A hand-off between two threads (a semaphore ping-pong, an RPC reply) usually comes back
  // within microseconds when the other side really runs; sleeping costs a system call each
  // way and a wake-up that may take far longer.
  void Spin(Thread* self)
  {
    if (HostCpus() < 2 || !SomeoneElseRuns(self))
      return;
    const int64_t start = MonoNanos();
    for (unsigned i = 1;; i++)
    {
      if (current.load(std::memory_order_acquire) == self ||
          self->terminated.load(std::memory_order_relaxed))
      {
        self->spin_ns = std::min(SPIN_MAX_NS, self->spin_ns * 2);
        return;
      }
      __builtin_ia32_pause();
      if ((i & 15) == 0)
      {
        if (MonoNanos() - start > self->spin_ns)
        {
          self->spin_ns = std::max(SPIN_MIN_NS, self->spin_ns / 2);
          return;
        }
        if (!SomeoneElseRuns(self))
          return;
      }
    }
  }

  // Whether a thread of ours other than self holds a processor and is not asleep, or an
  // event is being run: only they can hand self its processor soon.
  static bool SomeoneElseRuns(const Thread* self)
  {
    if (g_firing.load(std::memory_order_relaxed) > 0)
      return true;
    for (const auto& slot : g_cpu_list)
    {
      const Impl* cpu = slot.load(std::memory_order_acquire);
      if (!cpu)
        continue;
      const Thread* t = cpu->current.load(std::memory_order_acquire);
      if (t && t != self && !t->sleeping.load(std::memory_order_relaxed))
        return true;
    }
    return false;
  }

  // The end of every kernel call of a running thread: it keeps the processor unless it no
  // longer runs or a thread of higher priority is ready.
  void Reschedule(std::unique_lock<std::mutex>& lock, Thread* self)
  {
    if (self->state == State::Running)
    {
      if (!ReadyAbove(self->priority))
        return;
      PushReady(self, true);
    }
    Dispatch();
    Park(lock, self);
  }

  // The end of a call that may have readied a thread: a running caller may be preempted; a
  // caller from outside (interrupt, other processor) wakes an idle processor.
  void Settle(std::unique_lock<std::mutex>& lock)
  {
    if (Member())
      Reschedule(lock, tl_thread);
    else
      Kick();
  }

  void MakeReady(Thread* t)
  {
    t->wait = WaitKind::None;
    PushReady(t, false);
  }

  // Ends a waiting or ready thread's wait so it can be made dormant or re-queued.
  void Unwait(Thread* t)
  {
    if (t->state == State::Ready)
      RemoveReady(t);
    if (t->state == State::Waiting && t->wait == WaitKind::Sema)
    {
      auto it = semas.find(t->wait_sema);
      if (it != semas.end())
      {
        it->second.waiters.remove(t);
      }
    }
    if (t->state == State::Waiting && t->wait == WaitKind::Delay && t->delay_event)
      cancel_event(t->delay_event);
    t->wait = WaitKind::None;
  }

  // The thread ends (returns, exits or is terminated); its record goes if that was asked.
  void MakeDormant(Thread* t)
  {
    t->state = State::Dormant;
    if (!t->delete_when_dormant)
      return;
    retired.push_back(t);
    threads.erase(t->id);
  }

  void (*cancel_event)(uint64_t) = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Clock
// ---------------------------------------------------------------------------------------------
namespace
{
struct Event
{
  uint64_t at;
  uint64_t seq;
  std::function<void()> fn;
};
struct EventLater
{
  bool operator()(const Event& a, const Event& b) const
  {
    return a.at != b.at ? a.at > b.at : a.seq > b.seq;
  }
};

struct ClockState
{
  bool is_virtual = true;
  std::atomic<uint64_t> now{0}; // virtual time
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  std::priority_queue<Event, std::vector<Event>, EventLater> events;
  std::vector<uint64_t> cancelled; // sorted ids of cancelled events still queued
  uint64_t next_seq = 1;
  int mask = 0;
  std::vector<Cpu::Impl*> cpus;
  bool thread_started = false;
  std::mutex fire_mutex; // one event runs at a time, on whichever thread fires it
};

ClockState& CS()
{
  static ClockState* s = []
  {
    auto* c = new ClockState;
    c->is_virtual = GetSetting("CONSOLE_CLOCK") == "virtual";
    return c;
  }();
  return *s;
}

uint64_t NowLocked(ClockState& c)
{
  if (c.is_virtual)
    return c.now.load();
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now() - c.start)
                                   .count());
}

bool AllIdle(ClockState& c)
{
  for (Cpu::Impl* cpu : c.cpus)
    if (cpu->current)
      return false;
  return true;
}

// The virtual clock's interrupt thread waits for every processor to be idle; the real one
// waits only for the time of its earliest event, so an idle processor is no news to it.
void NoticeIdle()
{
  ClockState& c = CS();
  if (c.is_virtual && AllIdle(c))
    g_clock_cv.notify_all();
}

bool IsCancelled(ClockState& c, uint64_t seq)
{
  auto it = std::lower_bound(c.cancelled.begin(), c.cancelled.end(), seq);
  if (it == c.cancelled.end() || *it != seq)
    return false;
  c.cancelled.erase(it);
  return true;
}

// Pops the earliest event if it is due at `limit` or before. Called with g_mutex held.
bool PopDue(ClockState& c, uint64_t limit, Event& out)
{
  while (!c.events.empty())
  {
    const Event& top = c.events.top();
    if (top.at > limit)
      return false;
    Event e = top;
    c.events.pop();
    if (IsCancelled(c, e.seq))
      continue;
    out = std::move(e);
    return true;
  }
  return false;
}

// Set once the process has begun to exit: events would reach devices being destroyed.
std::atomic<bool> s_exiting{false};

void RunEvent(Event& e)
{
  if (s_exiting.load())
    return;
  tl_in_interrupt = true;
  e.fn();
  tl_in_interrupt = false;
}

// At exit no further event runs, and the one in flight (if any) finishes first.
void StopEventsAtExit()
{
  s_exiting.store(true);
  std::lock_guard fire(CS().fire_mutex);
}

void InterruptThread()
{
  ClockState& c = CS();
  std::unique_lock lock(g_mutex);
  for (;;)
  {
    if (c.is_virtual)
    {
      // Time moves only when nothing of either processor can run.
      g_clock_cv.wait(lock, [&] { return c.mask == 0 && AllIdle(c) && !c.events.empty(); });
      Event e;
      const uint64_t next = c.events.top().at;
      if (!PopDue(c, std::max(next, c.now.load()), e))
        continue;
      if (e.at > c.now.load())
        c.now.store(e.at);
      g_firing++;
      lock.unlock();
      {
        std::lock_guard fire(c.fire_mutex);
        RunEvent(e);
      }
      lock.lock();
      g_firing--;
    }
    else
    {
      if (c.events.empty() || c.mask)
      {
        g_clock_cv.wait(lock);
        continue;
      }
      const uint64_t at = c.events.top().at;
      const uint64_t now = NowLocked(c);
      if (at > now)
      {
        g_clock_cv.wait_for(lock, std::chrono::nanoseconds(at - now));
        continue;
      }
      Event e;
      if (!PopDue(c, now, e))
        continue;
      g_firing++;
      lock.unlock();
      {
        std::lock_guard fire(c.fire_mutex);
        RunEvent(e);
      }
      lock.lock();
      g_firing--;
    }
  }
}

void EnsureClockThread(ClockState& c)
{
  if (c.thread_started)
    return;
  c.thread_started = true;
  std::atexit(StopEventsAtExit);
  std::thread(InterruptThread).detach();
}

// Host thread body of a console thread.
void HostThreadMain(Cpu::Impl* cpu, Thread* t, uint64_t generation, void* arg)
{
  tl_thread = t;
  tl_cpu = cpu;
  tl_generation = generation;
  // However the host thread ends, a reset waiting for it to stop learns that it has.
  struct Stopped
  {
    Cpu::Impl* cpu;
    Thread* t;
    ~Stopped()
    {
      std::lock_guard lock(g_mutex);
      if (cpu->draining == t)
      {
        cpu->draining = nullptr;
        g_drain_cv.notify_all();
      }
    }
  } stopped{cpu, t};
  {
    std::unique_lock lock(g_mutex);
    try
    {
      cpu->Park(lock, t);
    }
    catch (const ThreadExitSignal&)
    {
      return;
    }
  }
  try
  {
    t->entry(arg);
  }
  catch (const ThreadExitSignal&)
  {
    // ExitThread or TerminateThread already made the thread dormant and passed the processor.
    return;
  }
  std::unique_lock lock(g_mutex);
  if (t->generation != generation || t->terminated)
    return;
  // Returning from the entry is ExitThread.
  cpu->MakeDormant(t);
  if (cpu->current == t)
    cpu->Dispatch();
}
} // namespace

Clock& Clock::Get()
{
  static Clock clock;
  return clock;
}

bool Clock::IsVirtual() const
{
  return CS().is_virtual;
}

uint64_t Clock::NowNanos()
{
  ClockState& c = CS();
  if (c.is_virtual)
    return c.now.load();
  return NowLocked(c);
}

uint64_t Clock::Schedule(uint64_t at_ns, std::function<void()> fn)
{
  ClockState& c = CS();
  std::lock_guard lock(g_mutex);
  EnsureClockThread(c);
  const uint64_t seq = c.next_seq++;
  c.events.push(Event{at_ns, seq, std::move(fn)});
  // The interrupt thread needs telling only when this changes what it waits for.
  if (c.is_virtual ? AllIdle(c) : c.events.top().seq == seq)
    g_clock_cv.notify_all();
  return seq;
}

void Clock::Cancel(uint64_t event_id)
{
  ClockState& c = CS();
  std::lock_guard lock(g_mutex);
  c.cancelled.insert(std::lower_bound(c.cancelled.begin(), c.cancelled.end(), event_id), event_id);
}

namespace
{
// On the real clock a poll costs nothing by itself. A thread that keeps polling (a streak of
// polls close together) is waiting for something: time (a gap it measures), another thread of
// ours, or an event. Only where the process has a single host processor does it give that
// processor away, since the thread it waits for may need it; elsewhere a yield would hand the
// processor to another process for a whole time slice and the wait would overshoot by that.
constexpr int POLL_STREAK = 32;
constexpr int64_t POLL_STREAK_GAP_NS = 50000;
thread_local int64_t tl_last_poll = 0;
thread_local int tl_poll_streak = 0;

void PollRealClock()
{
  const int64_t now = MonoNanos();
  tl_poll_streak = now - tl_last_poll < POLL_STREAK_GAP_NS ? tl_poll_streak + 1 : 0;
  tl_last_poll = now;
  if (tl_poll_streak < POLL_STREAK || tl_in_interrupt)
    return;
  if (HostCpus() < 2)
    std::this_thread::yield();
  else
    __builtin_ia32_pause();
}
} // namespace

void Clock::Poll()
{
  Dropped(); // a thread a reset dropped, polling in a loop, ends here
  ClockState& c = CS();
  if (!c.is_virtual)
  {
    PollRealClock();
    return;
  }
  if (tl_in_interrupt)
    return;
  bool moved = false;
  {
    // Time stands still while an event runs: a thread it woke must not poll the clock past
    // the events the handler has yet to schedule.
    std::lock_guard lock(g_mutex);
    if (g_firing.load() == 0)
    {
      c.now.fetch_add(POLL_STEP_NS);
      moved = true;
    }
  }
  if (!moved)
  {
    std::this_thread::yield();
    return;
  }
  // Events that fell due run here, as the interrupt would have taken them.
  for (;;)
  {
    Event e;
    {
      std::lock_guard lock(g_mutex);
      if (c.mask || !PopDue(c, c.now.load(), e))
        break;
      g_firing++;
    }
    {
      std::lock_guard fire(c.fire_mutex);
      RunEvent(e);
    }
    std::lock_guard lock(g_mutex);
    g_firing--;
  }
  // A thread the events woke may outrank the poller.
  if (tl_cpu && tl_thread)
  {
    std::unique_lock lock(g_mutex);
    if (tl_cpu->current == tl_thread)
      tl_cpu->Reschedule(lock, tl_thread);
  }
}

bool Clock::RunAsInterrupt(const std::function<void()>& fn)
{
  ClockState& c = CS();
  if (c.is_virtual)
    return false;
  if (tl_in_interrupt)
  {
    fn(); // already inside an event, which holds the firing lock
    return true;
  }
  Dropped();
  {
    std::lock_guard lock(g_mutex);
    if (c.mask || s_exiting.load())
      return false;
    g_firing++;
  }
  {
    std::lock_guard fire(c.fire_mutex);
    tl_in_interrupt = true;
    fn();
    tl_in_interrupt = false;
  }
  std::unique_lock lock(g_mutex);
  g_firing--;
  if (tl_cpu && tl_thread && tl_cpu->current == tl_thread)
    tl_cpu->Reschedule(lock, tl_thread);
  return true;
}

bool Clock::InInterrupt()
{
  return tl_in_interrupt;
}

void Clock::Mask()
{
  std::lock_guard lock(g_mutex);
  CS().mask++;
}

void Clock::Unmask()
{
  std::lock_guard lock(g_mutex);
  ClockState& c = CS();
  if (c.mask > 0 && --c.mask == 0)
    g_clock_cv.notify_all();
}

// ---------------------------------------------------------------------------------------------
// Cpu
// ---------------------------------------------------------------------------------------------
Cpu::Cpu(const char* name, int min_priority, int max_priority) : m_name(name), m_impl(new Impl)
{
  m_impl->name = name;
  m_impl->min_priority = min_priority;
  m_impl->max_priority = max_priority;
  m_impl->ready.resize(static_cast<size_t>(max_priority - min_priority + 1));
  // Called with g_mutex held, so it marks the event without Clock::Cancel's locking.
  m_impl->cancel_event = [](uint64_t id)
  {
    ClockState& c = CS();
    c.cancelled.insert(std::lower_bound(c.cancelled.begin(), c.cancelled.end(), id), id);
  };
  std::lock_guard lock(g_mutex);
  CS().cpus.push_back(m_impl);
  for (auto& slot : g_cpu_list)
    if (!slot.load())
    {
      slot.store(m_impl);
      break;
    }
}

Cpu::~Cpu() = default; // processors live for the whole process; threads may still be parked

int Cpu::AdoptCurrentThread(int priority, const char* name)
{
  std::unique_lock lock(g_mutex);
  Impl& p = *m_impl;
  if (tl_cpu == m_impl && tl_thread)
    return tl_thread->id;
  auto* t = new Thread;
  t->id = p.next_thread_id++;
  t->priority = t->init_priority = std::clamp(priority, p.min_priority, p.max_priority);
  t->name = name;
  t->adopted = true;
  p.threads[t->id] = t;
  tl_thread = t;
  tl_cpu = m_impl;
  // The adopting thread takes the processor as soon as it is free.
  p.PushReady(t, false);
  p.Kick();
  p.Park(lock, t);
  return t->id;
}

int Cpu::CreateThread(std::function<void(void*)> entry, int priority, const char* name)
{
  std::lock_guard lock(g_mutex);
  if (Dropped())
    return ERR_UNKNOWN_THREAD;
  Impl& p = *m_impl;
  if (priority < p.min_priority || priority > p.max_priority)
    return ERR_ILLEGAL_PRIORITY;
  if (p.threads.size() >= 1024)
    return ERR_NO_RESOURCE;
  auto* t = new Thread;
  t->id = p.next_thread_id++;
  t->priority = t->init_priority = priority;
  t->name = name ? name : "";
  t->entry = std::move(entry);
  p.threads[t->id] = t;
  return t->id;
}

int Cpu::StartThread(int id, void* arg)
{
  std::unique_lock lock(g_mutex);
  if (Dropped())
    return ERR_UNKNOWN_THREAD;
  Impl& p = *m_impl;
  Thread* t = p.Find(id);
  if (!t)
    return ERR_UNKNOWN_THREAD;
  if (t->state != State::Dormant || t->adopted)
    return ERR_NOT_DORMANT;
  t->terminated = false;
  t->wakeups = 0;
  t->priority = t->init_priority;
  const uint64_t generation = ++t->generation;
  std::thread(HostThreadMain, m_impl, t, generation, arg).detach();
  p.PushReady(t, false);
  p.Settle(lock);
  return OK;
}

void Cpu::ExitThread()
{
  std::unique_lock lock(g_mutex);
  Impl& p = *m_impl;
  if (Dropped())
    throw ThreadExitSignal{}; // already dormant, and the processor is another's
  Thread* self = p.Member() ? tl_thread : nullptr;
  if (!self)
    Fatal("%s: ExitThread outside a thread of this processor", m_name.c_str());
  p.MakeDormant(self);
  p.Dispatch();
  if (self->adopted)
  {
    // The program's main thread has no host thread of ours to end: it stays parked.
    lock.unlock();
    std::atomic<uint32_t> never{0};
    for (;;)
      FutexWait(never, 0);
  }
  lock.unlock();
  throw ThreadExitSignal{};
}

int Cpu::TerminateThread(int id)
{
  std::unique_lock lock(g_mutex);
  if (Dropped())
    return ERR_UNKNOWN_THREAD;
  Impl& p = *m_impl;
  Thread* t = p.Find(id);
  if (!t)
    return ERR_UNKNOWN_THREAD;
  if (t->state == State::Dormant)
    return ERR_DORMANT;
  if (p.Member() && t == tl_thread)
    return ERR_UNKNOWN_THREAD; // a thread ends itself with ExitThread
  if (t->adopted)
    return ERR_UNKNOWN_THREAD;
  const bool was_running = p.current == t;
  p.Unwait(t);
  p.MakeDormant(t);
  t->terminated = true;
  Wake(t);
  if (was_running)
    p.Dispatch();
  return OK;
}

int Cpu::DeleteThread(int id)
{
  std::lock_guard lock(g_mutex);
  if (Dropped())
    return ERR_UNKNOWN_THREAD;
  Impl& p = *m_impl;
  Thread* t = p.Find(id);
  if (!t)
    return ERR_UNKNOWN_THREAD;
  if (t->state != State::Dormant || t->adopted)
    return ERR_NOT_DORMANT;
  p.retired.push_back(t);
  p.threads.erase(id);
  return OK;
}

int Cpu::DeleteWhenDormant(int id)
{
  std::lock_guard lock(g_mutex);
  if (Dropped())
    return ERR_UNKNOWN_THREAD;
  Impl& p = *m_impl;
  Thread* t = p.Find(id);
  if (!t || t->adopted)
    return ERR_UNKNOWN_THREAD;
  t->delete_when_dormant = true;
  if (t->state == State::Dormant)
    p.MakeDormant(t);
  return OK;
}

int Cpu::CurrentThread() const
{
  return (tl_cpu == m_impl && tl_thread) ? tl_thread->id : 0;
}

int Cpu::ChangePriority(int id, int priority)
{
  std::unique_lock lock(g_mutex);
  if (Dropped())
    return ERR_UNKNOWN_THREAD;
  Impl& p = *m_impl;
  if (priority < p.min_priority || priority > p.max_priority)
    return ERR_ILLEGAL_PRIORITY;
  Thread* t = id == 0 ? (p.Member() ? tl_thread : nullptr) : p.Find(id);
  if (!t)
    return ERR_UNKNOWN_THREAD;
  if (t->state == State::Dormant)
    return ERR_DORMANT;
  const int old = t->priority;
  if (t->state == State::Ready)
  {
    p.RemoveReady(t);
    t->priority = priority;
    p.PushReady(t, false);
  }
  else
    t->priority = priority;
  if (p.Member())
    p.Reschedule(lock, tl_thread);
  return old;
}

int Cpu::GetPriority(int id)
{
  std::lock_guard lock(g_mutex);
  if (Dropped())
    return ERR_UNKNOWN_THREAD;
  Impl& p = *m_impl;
  Thread* t = id == 0 ? (p.Member() ? tl_thread : nullptr) : p.Find(id);
  return t ? t->priority : ERR_UNKNOWN_THREAD;
}

void Cpu::CheckPreemption()
{
  // Called in busy loops (a poll of the system time): nothing to do costs no lock.
  if (m_impl->ready_count.load(std::memory_order_relaxed) == 0)
  {
    Dropped(); // a busy loop of a thread a reset dropped ends here
    return;
  }
  std::unique_lock lock(g_mutex);
  if (Dropped())
    return;
  Impl& p = *m_impl;
  if (p.Member() && p.current == tl_thread)
    p.Reschedule(lock, tl_thread);
}

int Cpu::RotateReadyQueue(int priority)
{
  std::unique_lock lock(g_mutex);
  if (Dropped())
    return ERR_UNKNOWN_THREAD;
  Impl& p = *m_impl;
  Thread* self = p.Member() ? tl_thread : nullptr;
  if (priority < 0 && self)
    priority = self->priority;
  if (priority < p.min_priority || priority > p.max_priority)
    return ERR_ILLEGAL_PRIORITY;
  auto& q = p.ready[static_cast<size_t>(priority - p.min_priority)];
  if (self && self->priority == priority)
  {
    if (q.empty())
      return OK;
    p.PushReady(self, false);
    p.Dispatch();
    p.Park(lock, self);
    return OK;
  }
  if (!q.empty())
  {
    q.push_back(q.front());
    q.pop_front();
  }
  return OK;
}

int Cpu::Sleep()
{
  std::unique_lock lock(g_mutex);
  if (Dropped())
    return ERR_UNKNOWN_THREAD;
  Impl& p = *m_impl;
  if (!p.Member())
    return ERR_CAN_NOT_WAIT;
  Thread* self = tl_thread;
  if (self->wakeups > 0)
  {
    self->wakeups--;
    p.Reschedule(lock, self);
    return OK;
  }
  self->state = State::Waiting;
  self->wait = WaitKind::Sleep;
  self->wait_result = OK;
  p.Reschedule(lock, self);
  return self->wait_result;
}

int Cpu::Wakeup(int id)
{
  std::unique_lock lock(g_mutex);
  if (Dropped())
    return ERR_UNKNOWN_THREAD;
  Impl& p = *m_impl;
  Thread* t = p.Find(id);
  if (!t)
    return ERR_UNKNOWN_THREAD;
  if (t->state == State::Dormant)
    return ERR_DORMANT;
  if (t->state == State::Waiting && t->wait == WaitKind::Sleep)
    p.MakeReady(t);
  else
    t->wakeups++;
  p.Settle(lock);
  return OK;
}

int Cpu::CancelWakeup(int id)
{
  std::lock_guard lock(g_mutex);
  if (Dropped())
    return ERR_UNKNOWN_THREAD;
  Impl& p = *m_impl;
  Thread* t = id == 0 ? (p.Member() ? tl_thread : nullptr) : p.Find(id);
  if (!t)
    return ERR_UNKNOWN_THREAD;
  const int n = t->wakeups;
  t->wakeups = 0;
  return n;
}

int Cpu::Delay(uint64_t microseconds)
{
  Impl* impl = m_impl;
  Thread* self = nullptr;
  {
    std::lock_guard lock(g_mutex);
    if (Dropped())
      return ERR_UNKNOWN_THREAD;
    if (!impl->Member())
      return ERR_CAN_NOT_WAIT;
    self = tl_thread;
    self->state = State::Waiting;
    self->wait = WaitKind::Delay;
    self->wait_result = OK;
  }
  const uint64_t at = Clock::Get().NowNanos() + microseconds * 1000;
  const uint64_t generation = self->generation;
  const uint64_t ev =
      Clock::Get().Schedule(at,
                            [impl, self, generation]
                            {
                              std::lock_guard lock(g_mutex);
                              if (self->generation == generation && self->state == State::Waiting &&
                                  self->wait == WaitKind::Delay)
                              {
                                impl->MakeReady(self);
                                impl->Kick();
                              }
                            });
  std::unique_lock lock(g_mutex);
  if (Dropped())
    return ERR_UNKNOWN_THREAD;
  self->delay_event = ev;
  impl->Reschedule(lock, self);
  return self->wait_result;
}

int Cpu::ReleaseWait(int id)
{
  std::unique_lock lock(g_mutex);
  if (Dropped())
    return ERR_UNKNOWN_THREAD;
  Impl& p = *m_impl;
  Thread* t = p.Find(id);
  if (!t)
    return ERR_UNKNOWN_THREAD;
  if (t->state != State::Waiting)
    return ERR_DORMANT;
  p.Unwait(t);
  t->wait_result = ERR_RELEASED;
  p.MakeReady(t);
  p.Settle(lock);
  return OK;
}

int Cpu::CreateSema(int initial, int maximum)
{
  std::lock_guard lock(g_mutex);
  if (Dropped())
    return ERR_UNKNOWN_THREAD;
  Impl& p = *m_impl;
  if (initial < 0 || maximum < 1 || initial > maximum)
    return ERR_NO_RESOURCE;
  if (p.semas.size() >= 1024)
    return ERR_NO_RESOURCE;
  const int id = p.next_sema_id++;
  Sema& s = p.semas[id];
  s.count = initial;
  s.max = maximum;
  return id;
}

int Cpu::DeleteSema(int id)
{
  std::unique_lock lock(g_mutex);
  if (Dropped())
    return ERR_UNKNOWN_THREAD;
  Impl& p = *m_impl;
  auto it = p.semas.find(id);
  if (it == p.semas.end())
    return ERR_UNKNOWN_SEMA;
  Fifo<Thread*>& waiters = it->second.waiters;
  for (size_t i = 0; i < waiters.size(); i++)
  {
    Thread* t = waiters[i];
    t->wait_result = ERR_WAIT_DELETED;
    p.MakeReady(t);
  }
  p.semas.erase(it);
  p.Settle(lock);
  return OK;
}

int Cpu::WaitSema(int id)
{
  std::unique_lock lock(g_mutex);
  if (Dropped())
    return ERR_UNKNOWN_THREAD;
  Impl& p = *m_impl;
  auto it = p.semas.find(id);
  if (it == p.semas.end())
    return ERR_UNKNOWN_SEMA;
  if (!p.Member())
    return ERR_CAN_NOT_WAIT;
  Thread* self = tl_thread;
  Sema& s = it->second;
  if (s.count > 0)
  {
    s.count--;
    p.Reschedule(lock, self);
    return OK;
  }
  self->state = State::Waiting;
  self->wait = WaitKind::Sema;
  self->wait_sema = id;
  self->wait_result = OK;
  s.waiters.push_back(self);
  p.Reschedule(lock, self);
  return self->wait_result;
}

int Cpu::PollSema(int id)
{
  std::unique_lock lock(g_mutex);
  if (Dropped())
    return ERR_UNKNOWN_THREAD;
  Impl& p = *m_impl;
  auto it = p.semas.find(id);
  if (it == p.semas.end())
    return ERR_UNKNOWN_SEMA;
  if (it->second.count > 0)
  {
    it->second.count--;
    return OK;
  }
  return ERR_SEMA_ZERO;
}

int Cpu::SignalSema(int id)
{
  std::unique_lock lock(g_mutex);
  if (Dropped())
    return ERR_UNKNOWN_THREAD;
  Impl& p = *m_impl;
  auto it = p.semas.find(id);
  if (it == p.semas.end())
    return ERR_UNKNOWN_SEMA;
  Sema& s = it->second;
  if (!s.waiters.empty())
  {
    Thread* t = s.waiters.front();
    s.waiters.pop_front();
    t->wait_result = OK;
    p.MakeReady(t);
  }
  else if (s.count >= s.max)
    return ERR_SEMA_OVERFLOW;
  else
    s.count++;
  p.Settle(lock);
  return OK;
}

int Cpu::SemaCount(int id)
{
  std::lock_guard lock(g_mutex);
  if (Dropped())
    return ERR_UNKNOWN_THREAD;
  auto it = m_impl->semas.find(id);
  return it == m_impl->semas.end() ? ERR_UNKNOWN_SEMA : it->second.count;
}

void Cpu::Reset()
{
  std::unique_lock lock(g_mutex);
  if (Dropped())
    return;
  Impl& p = *m_impl;
  Thread* keep = p.Member() ? tl_thread : nullptr;
  // The thread that holds the processor may be running its own code, which the reset cannot
  // stop: it is waited for below, so that none of the old threads' code runs beside what
  // starts after the reset.
  Thread* running = p.current.load();
  if (running && (running == keep || running->adopted))
    running = nullptr;
  for (auto& [id, t] : p.threads)
  {
    if (t == keep || t->state == State::Dormant)
      continue;
    p.Unwait(t);
    t->state = State::Dormant;
    t->terminated = !t->adopted;
    Wake(t);
  }
  for (auto it = p.threads.begin(); it != p.threads.end();)
  {
    if (it->second == keep)
    {
      ++it;
      continue;
    }
    p.retired.push_back(it->second);
    it = p.threads.erase(it);
  }
  p.semas.clear();
  for (auto& q : p.ready)
    q.clear();
  p.ready_count = 0;
  if (keep)
    p.current = keep;
  else
  {
    p.current = nullptr;
    NoticeIdle();
  }
  if (!running)
    return;
  // It stops at its next kernel call (Dropped) or where its host thread ends.
  p.draining = running;
  if (!g_drain_cv.wait_for(lock, DRAIN_LIMIT, [&] { return p.draining != running; }))
  {
    p.draining = nullptr;
    Log("%s: thread %s still runs its own code a second after the reset", m_name.c_str(),
        running->name.c_str());
  }
}

Cpu& Ee()
{
  static Cpu* cpu = new Cpu("ee", 0, 127);
  return *cpu;
}

Cpu& Iop()
{
  static Cpu* cpu = new Cpu("iop", 1, 127);
  return *cpu;
}
} // namespace console::sched
