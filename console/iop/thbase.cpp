// thbase.cpp -- I/O-processor threads and system clock over the simulated CPU.
#include "console/iop/thbase.h"

#include "console/base/fuzz_mark.h"
#include "console/base/scheduler.h"
#include "console/iop/kerror.h"

namespace console::iop
{
int KernelResult(int r)
{
  if (r >= 0)
    return r;
  switch (r)
  {
  case sched::ERR_UNKNOWN_THREAD:
    return KE_UNKNOWN_THID;
  case sched::ERR_NOT_DORMANT:
    return KE_NOT_DORMANT;
  case sched::ERR_DORMANT:
    return KE_DORMANT;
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
    return KE_ERROR;
  }
}

void PreemptionPoint()
{
  sched::Iop().CheckPreemption();
}

int CreateThread(const ThreadParam& param)
{
  if (!param.entry)
    return KE_ILLEGAL_ENTRY;
  if (param.priority < HIGHEST_PRIORITY || param.priority > LOWEST_PRIORITY)
    return KE_ILLEGAL_PRIORITY;
  const ThreadEntry entry = param.entry;
  return KernelResult(sched::Iop().CreateThread([entry](void* arg) { entry(arg); }, param.priority,
                                                param.name ? param.name : ""));
}

int StartThread(int thread_id, void* arg)
{
  return KernelResult(sched::Iop().StartThread(thread_id, arg));
}

void ExitThread()
{
  sched::Iop().ExitThread();
}

int TerminateThread(int thread_id)
{
  return KernelResult(sched::Iop().TerminateThread(thread_id));
}

int DeleteThread(int thread_id)
{
  return KernelResult(sched::Iop().DeleteThread(thread_id));
}

int GetThreadId()
{
  return sched::Iop().CurrentThread();
}

int ChangeThreadPriority(int thread_id, int priority)
{
  if (priority < HIGHEST_PRIORITY || priority > LOWEST_PRIORITY)
    return KE_ILLEGAL_PRIORITY;
  const int r = sched::Iop().ChangePriority(thread_id, priority);
  return r < 0 ? KernelResult(r) : KE_OK;
}

int ReferThreadPriority(int thread_id)
{
  return KernelResult(sched::Iop().GetPriority(thread_id));
}

int RotateThreadReadyQueue(int priority)
{
  return KernelResult(sched::Iop().RotateReadyQueue(priority == 0 ? -1 : priority));
}

int SleepThread()
{
  if (sched::Clock::InInterrupt())
    return KE_ILLEGAL_CONTEXT;
  return KernelResult(sched::Iop().Sleep());
}

int WakeupThread(int thread_id)
{
  return KernelResult(sched::Iop().Wakeup(thread_id));
}

int iWakeupThread(int thread_id)
{
  return KernelResult(sched::Iop().Wakeup(thread_id));
}

int CancelWakeupThread(int thread_id)
{
  return KernelResult(sched::Iop().CancelWakeup(thread_id));
}

int DelayThread(uint32_t microseconds)
{
  if (sched::Clock::InInterrupt())
    return KE_ILLEGAL_CONTEXT;
  return KernelResult(sched::Iop().Delay(microseconds));
}

FUZZ_NO_HOOKS void GetSystemTime(SysClock* clock)
{
  sched::Clock& c = sched::Clock::Get();
  c.Poll();
  const unsigned __int128 ticks =
      static_cast<unsigned __int128>(c.NowNanos()) * SYSCLOCK_HZ / 1000000000u;
  if (clock)
  {
    clock->lo = static_cast<uint32_t>(ticks);
    clock->hi = static_cast<uint32_t>(ticks >> 32);
  }
  PreemptionPoint();
}

FUZZ_NO_HOOKS void SysClock2USec(const SysClock* clock, uint32_t* seconds, uint32_t* microseconds)
{
  const uint64_t ticks = (static_cast<uint64_t>(clock->hi) << 32) | clock->lo;
  const uint64_t us =
      static_cast<uint64_t>(static_cast<unsigned __int128>(ticks) * 1000000u / SYSCLOCK_HZ);
  if (seconds)
    *seconds = static_cast<uint32_t>(us / 1000000u);
  if (microseconds)
    *microseconds = static_cast<uint32_t>(us % 1000000u);
}

void USec2SysClock(uint32_t microseconds, SysClock* clock)
{
  const uint64_t ticks = static_cast<uint64_t>(microseconds) * SYSCLOCK_HZ / 1000000u;
  clock->lo = static_cast<uint32_t>(ticks);
  clock->hi = static_cast<uint32_t>(ticks >> 32);
}
} // namespace console::iop
