// gs_pool.h -- worker threads that split a large primitive or frame into bands of rows.
//
// Rows are independent in the paths that use it, so the result does not depend on how the
// bands are scheduled.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace console::hw::gs
{
class RowPool
{
public:
  // Up to `threads` bands run at once (the caller runs one of them).
  explicit RowPool(unsigned threads);
  ~RowPool();
  RowPool(const RowPool&) = delete;
  RowPool& operator=(const RowPool&) = delete;

  unsigned Bands() const { return static_cast<unsigned>(m_workers.size()) + 1; }
  // Calls fn(first_row, last_row_exclusive, band) for each band of [y0, y1) and waits.
  void Run(int y0, int y1, const std::function<void(int, int, unsigned)>& fn);

private:
  void Worker(unsigned band);

  std::vector<std::thread> m_workers;
  std::mutex m_mutex;
  std::condition_variable m_start, m_done;
  const std::function<void(int, int, unsigned)>* m_fn = nullptr;
  int m_y0 = 0, m_y1 = 0;
  unsigned m_generation = 0, m_pending = 0;
  bool m_quit = false;
};
} // namespace console::hw::gs
