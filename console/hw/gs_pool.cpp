// gs_pool.cpp -- the row-band worker threads of the rasteriser and the read circuits.
#include "console/hw/gs_pool.h"

namespace console::hw::gs
{
RowPool::RowPool(unsigned threads)
{
  for (unsigned i = 1; i < threads; i++)
    m_workers.emplace_back([this, i] { Worker(i); });
}

RowPool::~RowPool()
{
  {
    std::lock_guard lock(m_mutex);
    m_quit = true;
  }
  m_start.notify_all();
  for (std::thread& t : m_workers)
    t.join();
}

static void Band(int y0, int y1, unsigned band, unsigned bands, int& from, int& to)
{
  const int n = y1 - y0;
  from = y0 + static_cast<int>(static_cast<long long>(n) * band / bands);
  to = y0 + static_cast<int>(static_cast<long long>(n) * (band + 1) / bands);
}

void RowPool::Run(int y0, int y1, const std::function<void(int, int, unsigned)>& fn)
{
  const unsigned bands = Bands();
  if (bands == 1 || y1 - y0 < static_cast<int>(bands))
  {
    fn(y0, y1, 0);
    return;
  }
  {
    std::lock_guard lock(m_mutex);
    m_fn = &fn;
    m_y0 = y0;
    m_y1 = y1;
    m_pending = bands - 1;
    m_generation++;
  }
  m_start.notify_all();
  int from, to;
  Band(y0, y1, 0, bands, from, to);
  fn(from, to, 0);
  std::unique_lock lock(m_mutex);
  m_done.wait(lock, [this] { return m_pending == 0; });
  m_fn = nullptr;
}

void RowPool::Worker(unsigned band)
{
  unsigned seen = 0;
  for (;;)
  {
    const std::function<void(int, int, unsigned)>* fn;
    int y0, y1;
    {
      std::unique_lock lock(m_mutex);
      m_start.wait(lock, [&] { return m_quit || m_generation != seen; });
      if (m_quit)
        return;
      seen = m_generation;
      fn = m_fn;
      y0 = m_y0;
      y1 = m_y1;
    }
    int from, to;
    Band(y0, y1, band, Bands(), from, to);
    (*fn)(from, to, band);
    {
      std::lock_guard lock(m_mutex);
      if (--m_pending == 0)
        m_done.notify_one();
    }
  }
}
} // namespace console::hw::gs
