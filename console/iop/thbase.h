// thbase.h -- I/O-processor threads and the system clock: CreateThread, StartThread,
// DelayThread, SleepThread/WakeupThread, priorities, GetSystemTime.
//
// Threads run one at a time on the I/O processor's simulated CPU (console::sched::Iop()),
// beside the main processor's: the ready thread of highest priority (lowest number, 1-127)
// runs, and a switch happens inside kernel calls. Every call of these libraries is such a
// point, so a thread woken by an interrupt takes the CPU from a busy lower-priority thread at
// that thread's next kernel call. Interrupt handlers use only the i-prefixed calls.
#pragma once

#include <cstdint>

#include "console/base/lifecycle.h"

namespace console::iop
{
constexpr int HIGHEST_PRIORITY = 1;
constexpr int LOWEST_PRIORITY = 127;
constexpr uint32_t TH_C = 0x02000000;      // thread attribute: C code (what every module passes)
constexpr uint64_t SYSCLOCK_HZ = 36864000; // the system clock's rate

using ThreadEntry = void (*)(void* arg);

// A module stops here when it cannot go on (a failed check): the run ends with its message, a
// line on stderr and a non-zero status (console/base/lifecycle.h), rather than with a server
// that never answers again.
using console::StopProgram;

struct ThreadParam
{
  uint32_t attr = TH_C;
  uint32_t option = 0;
  ThreadEntry entry = nullptr;
  uint32_t stack_size = 0x800; // the module's figure; host stacks are larger
  int priority = 64;
  const char* name = "";
};

int CreateThread(const ThreadParam& param); // id > 0; the thread is dormant
int StartThread(int thread_id, void* arg);  // dormant -> ready; may switch to it
[[noreturn]] void ExitThread();
int TerminateThread(int thread_id);
int DeleteThread(int thread_id);
int GetThreadId(); // 0 when the caller is no I/O-processor thread
int ChangeThreadPriority(int thread_id, int priority); // 0 = the calling thread
int ReferThreadPriority(int thread_id);
int RotateThreadReadyQueue(int priority); // priority 0: the caller's
int SleepThread();
int WakeupThread(int thread_id);
int iWakeupThread(int thread_id);
int CancelWakeupThread(int thread_id);
int DelayThread(uint32_t microseconds);

// The system clock: a 64-bit count at SYSCLOCK_HZ since the console started. Reading it is a
// poll, so a loop waiting for time to pass lets the virtual clock move.
struct SysClock
{
  uint32_t lo = 0;
  uint32_t hi = 0;
};
void GetSystemTime(SysClock* clock);
void SysClock2USec(const SysClock* clock, uint32_t* seconds, uint32_t* microseconds);
void USec2SysClock(uint32_t microseconds, SysClock* clock);

// A kernel call's switch point: the caller yields when a thread of higher priority is ready.
// The other libraries of the I/O processor call it; modules need not.
void PreemptionPoint();
} // namespace console::iop
