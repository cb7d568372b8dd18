// thsemap.cpp -- I/O-processor semaphores over the simulated CPU.
#include "console/iop/thsemap.h"

#include <map>
#include <mutex>

#include "console/base/scheduler.h"
#include "console/iop/iop_local.h"
#include "console/iop/kerror.h"
#include "console/iop/thbase.h"

namespace console::iop
{
namespace
{
// Maxima by id, for ReferSemaStatus (the CPU keeps only counts). Never destroyed, like the
// other libraries' state.
std::mutex& s_mutex = *new std::mutex;
std::map<int, int>& s_max = *new std::map<int, int>;
} // namespace

int CreateSema(const SemaParam& param)
{
  if (param.initial < 0 || param.max < 1 || param.initial > param.max)
    return KE_NO_MEMORY;
  const int id = sched::Iop().CreateSema(param.initial, param.max);
  if (id > 0)
  {
    std::lock_guard lock(s_mutex);
    s_max[id] = param.max;
  }
  return KernelResult(id);
}

int DeleteSema(int sema_id)
{
  {
    std::lock_guard lock(s_mutex);
    s_max.erase(sema_id);
  }
  return KernelResult(sched::Iop().DeleteSema(sema_id));
}

int WaitSema(int sema_id)
{
  if (sched::Clock::InInterrupt())
    return KE_ILLEGAL_CONTEXT;
  return KernelResult(sched::Iop().WaitSema(sema_id));
}

int SignalSema(int sema_id)
{
  return KernelResult(sched::Iop().SignalSema(sema_id));
}

int iSignalSema(int sema_id)
{
  return KernelResult(sched::Iop().SignalSema(sema_id));
}

int PollSema(int sema_id)
{
  const int r = KernelResult(sched::Iop().PollSema(sema_id));
  PreemptionPoint();
  return r;
}

int iPollSema(int sema_id)
{
  return KernelResult(sched::Iop().PollSema(sema_id));
}

int ReferSemaStatus(int sema_id, SemaStatus* status)
{
  const int count = sched::Iop().SemaCount(sema_id);
  if (count < 0)
    return KernelResult(count);
  if (status)
  {
    std::lock_guard lock(s_mutex);
    status->count = count;
    status->max = s_max.count(sema_id) ? s_max[sema_id] : 0;
  }
  return KE_OK;
}

void ResetSemaphores()
{
  std::lock_guard lock(s_mutex);
  s_max.clear();
}
} // namespace console::iop
