// draw_pool.cpp -- the drawing threads.
#include "board/video/draw_pool.h"

namespace board
{
DrawPool::DrawPool(int threads) : m_threads(threads < 1 ? 1 : threads)
{
  // Counts from 1 because the caller draws too: 4 threads start three workers.
  for (int n = 1; n < m_threads; ++n)
    m_workers.emplace_back([this] { Work(); });
}

DrawPool::~DrawPool()
{
  {
    // Set under the lock, so no worker can miss the wake between testing m_stop and going to
    // sleep.
    std::lock_guard lock(m_mutex);
    m_stop = true;
  }
  m_wake.notify_all();
  for (std::thread& t : m_workers)
    t.join();
}

void DrawPool::Run(int tasks, const std::function<void(int task)>& job)
{
  if (m_workers.empty() || tasks <= 1)
  {
    for (int task = 0; task < tasks; ++task)
      job(task);
    return;
  }
  std::unique_lock lock(m_mutex);
  m_job = &job;
  m_tasks = tasks;
  m_next = 0;
  m_finished = 0;
  m_generation++;
  lock.unlock();
  m_wake.notify_all();
  lock.lock();
  TakeTasks(lock);
  // Only tasks a worker has taken are waited for; one still asleep finds none left.
  m_done.wait(lock, [this] { return m_finished == m_tasks; });
  // A worker waking late then finds no job, and never touches one whose lifetime may end with this
  // call.
  m_job = nullptr;
}

void DrawPool::TakeTasks(std::unique_lock<std::mutex>& lock)
{
  while (m_job && m_next < m_tasks)
  {
    const int task = m_next++;
    const std::function<void(int)>* job = m_job;
    // Unlocked while drawing, so other threads can take the next numbers meanwhile.
    lock.unlock();
    (*job)(task);
    lock.lock();
    if (++m_finished == m_tasks)
      m_done.notify_one();
  }
}

void DrawPool::Work()
{
  uint64_t seen = 0;
  std::unique_lock lock(m_mutex);
  for (;;)
  {
    m_wake.wait(lock, [&] { return m_stop || m_generation != seen; });
    if (m_stop)
      return;
    // Jobs missed while asleep are skipped: from 3 to 5, only the current one is joined.
    seen = m_generation;
    TakeTasks(lock);
  }
}
} // namespace board
