// gs_pool.cpp -- the row-band worker threads of the rasteriser, the transfers and the read
// circuits.
//
// Nobody spins: an idle worker sleeps on a futex word until a job is published, and the caller
// sleeps until the last piece is done. A spinning thread holds a host processor for nothing
// (on a quiet machine every worker's spin is CPU the player pays for; on a busy one it keeps the
// thread it waits for off the processor). Waking a thread can take longer than a band's work,
// so the pieces of a job are claimed one at a time: whoever is running takes the next, the
// caller included, and a late worker finds nothing left instead of holding the caller up.
//
// Helpers cost CPU for every job (a wake-up and a sleep each, and caches filled twice), which
// pays only when one thread could not keep up: an adaptive pool adds up the pixels and
// triangles the GS drew over each window of eight fields, and goes wide when a field's share is
// near what one thread draws in a whole field (about two million of the boat race's filtered,
// blended pixels) and back to the caller alone under 1,200,000. The window spans several
// frames of a 30-frame program, so one heavy frame does not wake the workers: the boat race
// draws 0.8-3 million a frame (up to 1.4 million a field over a window) and stays on one thread,
// which is cheaper than the pool at every load.
#include "console/hw/gs_pool.h"

#include "console/base/scheduler.h"

#include <algorithm>

namespace console::hw::gs
{
namespace
{
constexpr unsigned PIECES_PER_BAND = 4;

uint64_t Gen(uint64_t s)
{
  return s >> 32;
}
unsigned Pieces(uint64_t s)
{
  return static_cast<unsigned>((s >> 16) & 0xFFFF);
}
unsigned Next(uint64_t s)
{
  return static_cast<unsigned>(s & 0xFFFF);
}

void Piece(int y0, int y1, unsigned piece, unsigned pieces, int& from, int& to)
{
  const long long n = y1 - y0;
  from = y0 + static_cast<int>(n * piece / pieces);
  to = y0 + static_cast<int>(n * (piece + 1) / pieces);
}
} // namespace

RowPool::RowPool(unsigned threads, bool adaptive) : m_adaptive(adaptive), m_wide(!adaptive)
{
  for (unsigned i = 1; i < threads; i++)
    m_workers.emplace_back([this, i] { Worker(i); });
}

RowPool::~RowPool()
{
  m_quit = true;
  m_wake.fetch_add(1);
  m_wake.notify_all();
  for (std::thread& t : m_workers)
    t.join();
}

bool RowPool::Help(uint64_t seen, unsigned band)
{
  bool took = false;
  uint64_t s = m_state.load(std::memory_order_acquire);
  while (Gen(s) == Gen(seen) && Next(s) < Pieces(s))
  {
    if (!m_state.compare_exchange_weak(s, s + 1, std::memory_order_acq_rel,
                                       std::memory_order_acquire))
      continue;
    int from, to;
    Piece(m_y0, m_y1, Next(s), Pieces(s), from, to);
    (*m_fn)(from, to, band);
    took = true;
    if (m_done.fetch_add(1) + 1 == Pieces(s) && m_caller_sleeping.load())
      m_done.notify_one();
    s = m_state.load(std::memory_order_acquire);
  }
  return took;
}

bool RowPool::RunsBeside() const
{
  return Bands() > 1 && m_wide && console::sched::HostCpus() >= 2;
}

void RowPool::RunHere(int y0, int y1, const std::function<void(int, int, unsigned)>& fn)
{
  for (int y = y0; y < y1; y = (y + 32) & ~31)
    fn(y, std::min((y + 32) & ~31, y1), 0);
}

void RowPool::EndField(uint64_t work)
{
  if (!m_adaptive)
    return;
  m_window_work += work;
  if (++m_window_fields < WINDOW_FIELDS)
    return;
  const uint64_t per_field = m_window_work / m_window_fields;
  if (m_wide && per_field < NARROW_WORK)
    m_wide = false;
  else if (!m_wide && per_field > WIDE_WORK)
    m_wide = true;
  m_window_work = 0;
  m_window_fields = 0;
}

void RowPool::Run(int y0, int y1, const std::function<void(int, int, unsigned)>& fn)
{
  Start(y0, y1, fn);
  Finish();
}

void RowPool::Start(int y0, int y1, const std::function<void(int, int, unsigned)>& fn)
{
  const unsigned bands = Bands();
  if (!RunsBeside() || y1 - y0 < static_cast<int>(bands))
  {
    RunHere(y0, y1, fn);
    return;
  }
  const unsigned pieces = std::min<unsigned>(static_cast<unsigned>(y1 - y0),
                                             std::min(bands * PIECES_PER_BAND, 0xFFFFu));
  m_fn = &fn;
  m_y0 = y0;
  m_y1 = y1;
  m_done.store(0, std::memory_order_relaxed);
  const uint64_t job =
      ((Gen(m_state.load(std::memory_order_relaxed)) + 1) << 32) | (uint64_t{pieces} << 16);
  m_job = job;
  m_state.store(job, std::memory_order_release);
  m_wake.fetch_add(1);
  if (m_sleepers.load() != 0)
    m_wake.notify_all();
}

void RowPool::Finish()
{
  if (m_job == 0)
    return;
  const uint64_t job = m_job;
  const unsigned pieces = Pieces(job);
  Help(job, 0);
  // Pieces other threads took are under way: sleep until the last is done.
  if (m_done.load(std::memory_order_acquire) != pieces)
  {
    m_caller_sleeping.store(true);
    for (unsigned done = m_done.load(); done != pieces; done = m_done.load())
      m_done.wait(done);
    m_caller_sleeping.store(false);
  }
  m_fn = nullptr;
  m_job = 0;
}

void RowPool::Worker(unsigned band)
{
  uint64_t seen = m_state.load(std::memory_order_acquire);
  for (;;)
  {
    if (m_quit.load(std::memory_order_relaxed))
      return;
    const uint64_t s = m_state.load(std::memory_order_acquire);
    if (Gen(s) != Gen(seen))
    {
      Help(s, band);
      seen = s;
      continue;
    }
    // Registered as a sleeper before the last look at the job: a caller that publishes one
    // after it either is seen here or sees the sleeper and wakes it.
    m_sleepers.fetch_add(1);
    const uint32_t wake = m_wake.load();
    if (!m_quit.load() && Gen(m_state.load(std::memory_order_acquire)) == Gen(seen))
      m_wake.wait(wake);
    m_sleepers.fetch_sub(1);
  }
}
} // namespace console::hw::gs
