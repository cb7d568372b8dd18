// intrman.cpp -- interrupt lines, enables, suspension and pending delivery.
#include "console/iop/intrman.h"

#include <array>
#include <cstdint>
#include <mutex>

#include "console/base/scheduler.h"
#include "console/iop/iop_local.h"
#include "console/iop/kerror.h"

namespace console::iop
{
namespace
{
struct Line
{
  IntrHandler handler = nullptr;
  void* arg = nullptr;
  bool enabled = false;
  bool pending = false;
};

struct Intr
{
  std::mutex mutex;
  std::array<Line, IRQ_COUNT> lines;
  bool suspended = false;
};

Intr& State()
{
  // Never destroyed: the clock's interrupt thread may still call in while the process exits.
  static Intr& s = *new Intr;
  return s;
}

bool ValidLine(int line)
{
  return line >= 0 && line < IRQ_COUNT;
}

// Runs the handler of a deliverable line, on the interrupt thread.
void Deliver(int line)
{
  Intr& s = State();
  IntrHandler handler;
  void* arg;
  {
    std::lock_guard lock(s.mutex);
    Line& l = s.lines[static_cast<size_t>(line)];
    if (!l.handler || !l.enabled || s.suspended)
    {
      l.pending = true;
      return;
    }
    l.pending = false;
    handler = l.handler;
    arg = l.arg;
  }
  handler(arg);
}

void DeliverOnInterruptThread(int line)
{
  if (sched::Clock::InInterrupt())
  {
    Deliver(line);
    return;
  }
  sched::Clock& clock = sched::Clock::Get();
  clock.Schedule(clock.NowNanos(), [line] { Deliver(line); });
}

// Delivers lines that became deliverable (after a resume, an enable or a registration).
void FlushPending()
{
  Intr& s = State();
  std::array<int, IRQ_COUNT> due{};
  size_t n = 0;
  {
    std::lock_guard lock(s.mutex);
    if (s.suspended)
      return;
    for (int i = 0; i < IRQ_COUNT; ++i)
    {
      const Line& l = s.lines[static_cast<size_t>(i)];
      if (l.pending && l.enabled && l.handler)
        due[n++] = i;
    }
  }
  for (size_t i = 0; i < n; ++i)
    DeliverOnInterruptThread(due[i]);
}
} // namespace

int RegisterIntrHandler(int line, int, IntrHandler handler, void* arg)
{
  if (!ValidLine(line) || !handler)
    return KE_ILLEGAL_INTRCODE;
  Intr& s = State();
  {
    std::lock_guard lock(s.mutex);
    Line& l = s.lines[static_cast<size_t>(line)];
    if (l.handler)
      return KE_FOUND_HANDLER;
    l.handler = handler;
    l.arg = arg;
  }
  FlushPending();
  return KE_OK;
}

int ReleaseIntrHandler(int line)
{
  if (!ValidLine(line))
    return KE_ILLEGAL_INTRCODE;
  Intr& s = State();
  std::lock_guard lock(s.mutex);
  Line& l = s.lines[static_cast<size_t>(line)];
  if (!l.handler)
    return KE_NOTFOUND_HANDLER;
  l.handler = nullptr;
  l.arg = nullptr;
  return KE_OK;
}

int EnableIntr(int line)
{
  if (!ValidLine(line))
    return KE_ILLEGAL_INTRCODE;
  {
    Intr& s = State();
    std::lock_guard lock(s.mutex);
    s.lines[static_cast<size_t>(line)].enabled = true;
  }
  FlushPending();
  return KE_OK;
}

int DisableIntr(int line, int* old_state)
{
  if (!ValidLine(line))
    return KE_ILLEGAL_INTRCODE;
  Intr& s = State();
  std::lock_guard lock(s.mutex);
  Line& l = s.lines[static_cast<size_t>(line)];
  if (old_state)
    *old_state = l.enabled ? 1 : 0;
  l.enabled = false;
  return KE_OK;
}

bool IsIntrEnabled(int line)
{
  if (!ValidLine(line))
    return false;
  Intr& s = State();
  std::lock_guard lock(s.mutex);
  return s.lines[static_cast<size_t>(line)].enabled;
}

int CpuSuspendIntr(int* state)
{
  Intr& s = State();
  std::lock_guard lock(s.mutex);
  if (state)
    *state = s.suspended ? 1 : 0;
  if (s.suspended)
    return KE_CPUDI;
  s.suspended = true;
  return KE_OK;
}

int CpuResumeIntr(int state)
{
  {
    Intr& s = State();
    std::lock_guard lock(s.mutex);
    s.suspended = state != 0;
  }
  FlushPending();
  return KE_OK;
}

int QueryIntrContext()
{
  return sched::Clock::InInterrupt() ? 1 : 0;
}

void RaiseIntr(int line)
{
  if (ValidLine(line))
    DeliverOnInterruptThread(line);
}

void RaiseIntrAtOnce(int line)
{
  if (!ValidLine(line))
    return;
  if (!sched::Clock::Get().RunAsInterrupt([line] { Deliver(line); }))
    DeliverOnInterruptThread(line);
}

void ResetIntr()
{
  Intr& s = State();
  std::lock_guard lock(s.mutex);
  s.lines = {};
  s.suspended = false;
}
} // namespace console::iop
