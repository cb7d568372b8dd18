// gs_pool.h -- worker threads that split a large primitive, transfer or frame into bands of rows.
//
// Rows are independent in the paths that use it, so the result does not depend on how the
// bands are scheduled.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

namespace console::hw::gs
{
class RowPool
{
public:
  // Up to `threads` bands run at once (the caller runs one of them). An adaptive pool hands
  // jobs to its workers only while the fields' drawing is more than one thread keeps up with
  // (EndField); otherwise the caller runs them alone, as waking workers costs more CPU than it
  // saves (a program that holds its frame rate on one thread needs no helpers).
  explicit RowPool(unsigned threads, bool adaptive = false);
  ~RowPool();
  RowPool(const RowPool&) = delete;
  RowPool& operator=(const RowPool&) = delete;

  unsigned Bands() const { return static_cast<unsigned>(m_workers.size()) + 1; }
  // Calls fn(first_row, last_row_exclusive, band) over pieces of [y0, y1) and waits. `band`
  // names the thread (0 the caller, below Bands()), so it may index per-thread scratch; one
  // thread may get several pieces.
  void Run(int y0, int y1, const std::function<void(int, int, unsigned)>& fn);
  // Run in two halves: Start hands the pieces to the workers and returns (fn must live until
  // Finish), Finish takes the pieces still waiting and waits for the rest. Where the pool
  // cannot run a job beside the caller, Start runs all of it. One job at a time.
  void Start(int y0, int y1, const std::function<void(int, int, unsigned)>& fn);
  void Finish();
  // Whether Start would leave the work to the workers.
  bool RunsBeside() const;
  // The work of the field that ended (pixels, a triangle counted as TRIANGLE_WORK): an adaptive
  // pool goes wide over a window of fields that drew more than WIDE_WORK a field and back to the
  // caller alone under NARROW_WORK. Counts, not times, so the choice does not follow the load of
  // the machine (on a busy one every job takes longer). It starts on the caller alone.
  void EndField(uint64_t work);
  static constexpr uint64_t TRIANGLE_WORK = 16;
  static constexpr uint64_t WIDE_WORK = 1800000, NARROW_WORK = 1200000;
  static constexpr unsigned WINDOW_FIELDS = 8;

private:
  void Worker(unsigned band);
  // The caller alone, a page row (32 rows) at a time so a batch's buffers stay in cache.
  void RunHere(int y0, int y1, const std::function<void(int, int, unsigned)>& fn);
  // Runs pieces of the current job while any are left; false when none was taken.
  bool Help(uint64_t seen, unsigned band);

  // The job: generation (high 32 bits), piece count (16 bits) and next piece (low 16 bits) in
  // one word, so a thread claims a piece of exactly the job it read. The job's fields stay put
  // until every piece is done.
  std::atomic<uint64_t> m_state{0};
  std::atomic<unsigned> m_done{0};
  std::atomic<bool> m_caller_sleeping{false}; // the caller waits on m_done for the last piece
  const std::function<void(int, int, unsigned)>* m_fn = nullptr;
  int m_y0 = 0, m_y1 = 0;
  uint64_t m_job = 0; // the started job's state word, 0 when none is running

  const bool m_adaptive;
  bool m_wide;                // jobs go to the workers (adaptive pools start without)
  uint64_t m_window_work = 0; // work of the window's fields so far
  unsigned m_window_fields = 0;

  std::vector<std::thread> m_workers;
  // Sleeping workers wait for m_wake to change; a broadcast on a condition variable can block
  // the caller until the woken threads run, a futex wake does not.
  std::atomic<uint32_t> m_wake{0};
  std::atomic<unsigned> m_sleepers{0};
  std::atomic<bool> m_quit{false};
};
} // namespace console::hw::gs
