// vblank.cpp -- vertical-blank handler chains and waiting threads.
#include "console/iop/vblank.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "console/base/scheduler.h"
#include "console/iop/iop_local.h"
#include "console/iop/kerror.h"
#include "console/iop/thbase.h"

namespace console::iop
{
namespace
{
struct Entry
{
  int priority;
  uint64_t order;
  VblankHandler handler;
  void* arg;
};

struct Vblank
{
  std::mutex mutex;
  std::vector<Entry> chains[2];
  std::vector<int> waiters[2]; // thread ids sleeping until the edge
  uint64_t next_order = 0;
  std::atomic<uint64_t> count{0};
};

Vblank& State()
{
  // Never destroyed: the clock's interrupt thread may still call in while the process exits.
  static Vblank& s = *new Vblank;
  return s;
}

void RunEdge(int edge)
{
  Vblank& s = State();
  std::vector<Entry> chain;
  std::vector<int> waiters;
  {
    std::lock_guard lock(s.mutex);
    chain = s.chains[edge];
    waiters.swap(s.waiters[edge]);
  }
  for (const Entry& e : chain)
    if (e.handler(e.arg) == 0)
      break;
  for (int id : waiters)
    sched::Iop().Wakeup(id);
}

int WaitEdge(int edge)
{
  const int self = GetThreadId();
  if (self == 0 || sched::Clock::InInterrupt())
    return KE_ILLEGAL_CONTEXT;
  {
    Vblank& s = State();
    std::lock_guard lock(s.mutex);
    s.waiters[edge].push_back(self);
  }
  return SleepThread();
}
} // namespace

int RegisterVblankHandler(int edge, int priority, VblankHandler handler, void* arg)
{
  if ((edge != VB_START && edge != VB_END) || !handler)
    return KE_ERROR;
  Vblank& s = State();
  std::lock_guard lock(s.mutex);
  auto& chain = s.chains[edge];
  for (const Entry& e : chain)
    if (e.handler == handler)
      return KE_FOUND_HANDLER;
  chain.push_back({priority, s.next_order++, handler, arg});
  std::stable_sort(chain.begin(), chain.end(),
                   [](const Entry& a, const Entry& b) { return a.priority < b.priority; });
  return KE_OK;
}

int ReleaseVblankHandler(int edge, VblankHandler handler)
{
  if (edge != VB_START && edge != VB_END)
    return KE_ERROR;
  Vblank& s = State();
  std::lock_guard lock(s.mutex);
  auto& chain = s.chains[edge];
  const auto it = std::find_if(chain.begin(), chain.end(),
                               [&](const Entry& e) { return e.handler == handler; });
  if (it == chain.end())
    return KE_NOTFOUND_HANDLER;
  chain.erase(it);
  return KE_OK;
}

int WaitVblankStart()
{
  return WaitEdge(VB_START);
}

int WaitVblankEnd()
{
  return WaitEdge(VB_END);
}

void OnVBlankStart()
{
  State().count++;
  RunEdge(VB_START);
}

void OnVBlankEnd()
{
  RunEdge(VB_END);
}

uint64_t VblankCount()
{
  return State().count.load();
}

void ResetVblank()
{
  Vblank& s = State();
  std::lock_guard lock(s.mutex);
  s.chains[0].clear();
  s.chains[1].clear();
  s.waiters[0].clear();
  s.waiters[1].clear();
  s.count = 0;
}
} // namespace console::iop
