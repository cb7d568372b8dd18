// iop_local.h -- internals shared by the I/O processor's libraries: the resets a reboot runs.
#pragma once

namespace console::iop
{
void ResetSemaphores();
void ResetIntr();
void ResetVblank();
void ResetCdvd();
// Fails every call in flight and drops every registered service.
void ResetRpc();
// Drops every module record and runs the built-in services' resets.
void ResetModules();
} // namespace console::iop

#include <condition_variable>
#include <mutex>

namespace console::sched
{
class Cpu;
}

namespace console::iop
{
// A one-shot completion that a thread of either processor (or a plain host thread) waits on
// and any thread signals. Made by the thread that will wait, which picks its processor's
// semaphore so the rest of that processor runs meanwhile.
class CrossWait
{
public:
  CrossWait();
  ~CrossWait();
  CrossWait(const CrossWait&) = delete;
  CrossWait& operator=(const CrossWait&) = delete;

  void Signal();
  void Wait();
  bool Done();

private:
  sched::Cpu* m_cpu = nullptr;
  int m_sema = 0;
  std::mutex m_mutex;
  std::condition_variable m_cv;
  bool m_done = false;
};
} // namespace console::iop
