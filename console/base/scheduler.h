// scheduler.h -- simulated processors and the console's clock.
//
// A Cpu runs its threads one at a time: the ready thread of highest priority (lowest number)
// holds the processor, and a switch happens only inside kernel calls. Each thread is a host
// thread parked on its own condition until the Cpu hands it the processor. The main processor
// and the I/O processor are two Cpus beside each other, sharing one Clock.
//
// The Clock is real (events fire at wall-clock times) or virtual: time then moves only when no
// thread of any Cpu is ready, jumping to the next event, or by a small step at each poll, so a
// run is the same every time. Events (vertical blanks, thread delays, device completions) fire
// on the clock's interrupt thread.
//
// Both kernels (console/ee/kernel, console/iop) are thin layers over this.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace console::sched
{
// Results shared by both kernels (they map them to their own codes).
enum Result : int
{
  OK = 0,
  ERR_UNKNOWN_THREAD = -1,
  ERR_NOT_DORMANT = -2,
  ERR_DORMANT = -3,
  ERR_UNKNOWN_SEMA = -4,
  ERR_SEMA_ZERO = -5,
  ERR_SEMA_OVERFLOW = -6,
  ERR_WAIT_DELETED = -7,
  ERR_RELEASED = -8,
  ERR_ILLEGAL_PRIORITY = -9,
  ERR_NO_RESOURCE = -10,
  ERR_CAN_NOT_WAIT = -11, // a blocking call from an interrupt handler
};

class Clock;

class Cpu
{
public:
  // name: "ee" or "iop"; priorities min_priority (highest) .. max_priority (lowest).
  Cpu(const char* name, int min_priority, int max_priority);
  ~Cpu();
  Cpu(const Cpu&) = delete;
  Cpu& operator=(const Cpu&) = delete;

  // Makes the calling host thread this Cpu's running thread (the program's main thread).
  // Returns its id.
  int AdoptCurrentThread(int priority, const char* name);

  int CreateThread(std::function<void(void*)> entry, int priority, const char* name);
  int StartThread(int id, void* arg);
  [[noreturn]] void ExitThread();
  int TerminateThread(int id);
  int DeleteThread(int id);
  // Deletes the thread as soon as it is dormant (at once if it is): for a helper thread whose
  // last act is to tell its starter it is done.
  int DeleteWhenDormant(int id);
  int CurrentThread() const;                // 0 when the caller is not one of this Cpu's threads
  int ChangePriority(int id, int priority); // id 0 = caller
  int GetPriority(int id);
  int RotateReadyQueue(int priority); // priority < 0: the caller's
  // A running caller gives the processor to a ready thread of higher priority, as at the end
  // of a kernel call; anyone else returns at once.
  void CheckPreemption();
  int Sleep();
  int Wakeup(int id); // also from interrupt handlers
  int CancelWakeup(int id);
  int Delay(uint64_t microseconds);
  int ReleaseWait(int id);

  int CreateSema(int initial, int maximum);
  int DeleteSema(int id);
  int WaitSema(int id);
  int PollSema(int id);
  int SignalSema(int id); // also from interrupt handlers
  int SemaCount(int id);

  // Drops every thread but the caller's and every semaphore (I/O-processor reboot). A thread
  // that held the processor is waited for (a second at most) until it reaches its next kernel
  // call, where it unwinds; a dropped thread's kernel calls change nothing.
  void Reset();

  const std::string& name() const { return m_name; }

  struct Impl;

private:
  std::string m_name;
  Impl* m_impl;
};

// The one clock of the console.
class Clock
{
public:
  static Clock& Get();

  bool IsVirtual() const;
  // Console time in nanoseconds since start.
  uint64_t NowNanos();
  // Runs fn on the interrupt thread at console time `at_ns` (or at once if past). Returns an id.
  uint64_t Schedule(uint64_t at_ns, std::function<void()> fn);
  void Cancel(uint64_t event_id);
  // Runs fn at once on the calling host thread as an event due now would run (interrupt
  // context, one event at a time), then lets a thread it readied take the caller's processor.
  // For a device whose work is already done when it is started: on the real clock an event
  // would only add the wake-ups of the interrupt thread and of the waiter. False, with nothing
  // run, on the virtual clock (its events keep their order, so runs stay the same) and while
  // interrupts are masked: the caller schedules the event then.
  bool RunAsInterrupt(const std::function<void()>& fn);
  // A poll of device status: on the virtual clock it moves time by a small step.
  void Poll();
  // True on the interrupt thread (handlers may not block).
  static bool InInterrupt();
  // Interrupt masking (DI/EI): events that fall due while masked fire at unmasking.
  void Mask();
  void Unmask();
};

// Host processors this process may run on (taskset may pin it to one), looked at again every
// 10 ms. The scheduler and the GS row workers spin only when it is more than one.
int HostCpus();

// The two processors.
Cpu& Ee();
Cpu& Iop();
} // namespace console::sched
