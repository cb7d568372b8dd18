// draw_pool.cpp -- the drawing threads.
#include "board/video/draw_pool.h"

namespace board
{
DrawPool::DrawPool(int bands) : m_bands(bands < 1 ? 1 : bands)
{
  for (int band = 1; band < m_bands; ++band)
    m_workers.emplace_back([this, band] { Work(band); });
}

DrawPool::~DrawPool()
{
  {
    std::lock_guard lock(m_mutex);
    m_stop = true;
  }
  m_wake.notify_all();
  for (std::thread& t : m_workers)
    t.join();
}

void DrawPool::Run(const std::function<void(int band)>& job)
{
  if (m_workers.empty())
  {
    job(0);
    return;
  }
  {
    std::lock_guard lock(m_mutex);
    m_job = &job;
    m_running = int(m_workers.size());
    m_generation++;
  }
  m_wake.notify_all();
  job(0);
  std::unique_lock lock(m_mutex);
  m_done.wait(lock, [this] { return m_running == 0; });
  m_job = nullptr;
}

void DrawPool::Work(int band)
{
  uint64_t seen = 0;
  std::unique_lock lock(m_mutex);
  for (;;)
  {
    m_wake.wait(lock, [&] { return m_stop || m_generation != seen; });
    if (m_stop)
      return;
    seen = m_generation;
    const std::function<void(int)>* job = m_job;
    lock.unlock();
    (*job)(band);
    lock.lock();
    if (--m_running == 0)
      m_done.notify_one();
  }
}
} // namespace board
