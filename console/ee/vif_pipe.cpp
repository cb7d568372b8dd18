// vif_pipe.cpp -- the ring of GIF writes between VIF1 and the GS's own thread.
//
// One giver (the thread running the VIF1 transfer) and one taker. Items are a 16-byte header
// and the data, 16-byte aligned, in a ring of bytes; an item that does not fit before the end
// leaves a wrap mark and starts again at 0. Both sides spin a little before they sleep on a
// counter the other side moves: items come every few microseconds while a chain runs, far
// sooner than a sleeping thread wakes.
#include "console/ee/vif_pipe.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "console/base/log.h"
#include "console/base/scheduler.h"
#include "console/hw/gs.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VIF_PAUSE() _mm_pause()
#else
#define VIF_PAUSE() std::this_thread::yield()
#endif

namespace console::ee
{
namespace
{
constexpr size_t RING_BYTES = size_t{4} << 20;
// Spins that cover the gaps inside a chain and little more: past them the chain has ended, and
// a program that sends a few chains a field (the launcher's menu) would spend more on spinning
// after each one than the sleep and wake it saves.
constexpr auto TAKER_SPIN = std::chrono::microseconds(10);
constexpr auto GIVER_SPIN = std::chrono::microseconds(5);

enum : uint32_t
{
  ITEM_WRITE = 0, // a GIF write; `path` says where
  ITEM_KICK = 1,  // an XGKICK
  ITEM_WRAP = 2,  // the rest of the ring is empty: go on at 0
};

// Spins on `ready` for a while, then sleeps on `seq` (moved by the other side after each of
// its steps) with `sleeps` raised, so the other side knows to wake it.
template <typename Ready>
void Await(Ready ready, std::atomic<uint32_t>& seq, std::atomic<bool>& sleeps,
           std::chrono::microseconds spin)
{
  const auto until = std::chrono::steady_clock::now() + spin;
  for (unsigned i = 1; !ready(); i++)
  {
    VIF_PAUSE();
    if ((i & 63) != 0 || std::chrono::steady_clock::now() < until)
      continue;
    for (;;)
    {
      const uint32_t s = seq.load();
      sleeps.store(true);
      if (ready())
        break;
      seq.wait(s);
    }
    sleeps.store(false);
    return;
  }
}

// After the index a sleeper waits for has moved. A sleeper raises `sleeps` before its last look
// at the index, so either it sees the move or this sees it asleep.
void Wake(std::atomic<uint32_t>& seq, const std::atomic<bool>& sleeps)
{
  if (!sleeps.load())
    return;
  seq.fetch_add(1);
  seq.notify_one();
}
} // namespace

struct Vif1Pipe::Item
{
  uint32_t kind;
  uint32_t path;
  uint32_t qwc;
  uint32_t addr; // an XGKICK's data-memory address, for its message
};

Vif1Pipe::Vif1Pipe(hw::gs::Gs& gs) : m_gs(gs)
{
  static_assert(sizeof(Item) == 16, "items keep the ring's data 16-byte aligned");
}

Vif1Pipe::~Vif1Pipe()
{
  if (!m_thread.joinable())
    return;
  Drain();
  m_quit = true;
  m_head_seq.fetch_add(1);
  m_head_seq.notify_one();
  m_thread.join();
}

bool Vif1Pipe::Open()
{
  if (m_use == PipeUse::NEVER || (m_use == PipeUse::HOST && console::sched::HostCpus() < 2))
    return false;
  if (!m_ring)
    m_ring = std::make_unique<uint8_t[]>(RING_BYTES);
  if (!m_thread.joinable())
    m_thread = std::thread([this] { Run(); });
  m_open = true;
  return true;
}

void Vif1Pipe::Close()
{
  if (!m_open)
    return;
  Drain();
  m_open = false;
}

void Vif1Pipe::Drain()
{
  if (!m_thread.joinable())
    return;
  m_giver_wants.store(m_head.load(std::memory_order_relaxed));
  Await([this] { return m_tail.load() == m_head.load(std::memory_order_relaxed); }, m_tail_seq,
        m_giver_sleeps, GIVER_SPIN);
}

uint8_t* Vif1Pipe::Reserve(size_t bytes)
{
  if (bytes > RING_BYTES / 2)
    return nullptr;
  const uint64_t head = m_head.load(std::memory_order_relaxed);
  const size_t pos = static_cast<size_t>(head % RING_BYTES);
  const size_t skip = pos + bytes > RING_BYTES ? RING_BYTES - pos : 0;
  m_giver_wants.store(head + skip + bytes > RING_BYTES ? head + skip + bytes - RING_BYTES : 0);
  Await([&] { return RING_BYTES - (head - m_tail.load()) >= skip + bytes; }, m_tail_seq,
        m_giver_sleeps, GIVER_SPIN);
  if (skip)
  {
    const Item wrap{ITEM_WRAP, 0, 0, 0};
    std::memcpy(m_ring.get() + pos, &wrap, sizeof wrap);
  }
  m_reserved_at = head + skip;
  return m_ring.get() + (pos + skip) % RING_BYTES;
}

void Vif1Pipe::Publish(size_t bytes)
{
  m_head.store(m_reserved_at + bytes);
  Wake(m_head_seq, m_taker_sleeps);
}

void Vif1Pipe::Write(hw::gs::Path path, const void* data, size_t qwc)
{
  const size_t bytes = sizeof(Item) + qwc * 16;
  uint8_t* p = m_open ? Reserve(bytes) : nullptr;
  if (!p)
  {
    // Too large for the ring (a big upload): straight to the GS once it has the rest.
    Drain();
    m_gs.GifWrite(path, data, qwc);
    return;
  }
  const Item item{ITEM_WRITE, static_cast<uint32_t>(path), static_cast<uint32_t>(qwc), 0};
  std::memcpy(p, &item, sizeof item);
  std::memcpy(p + sizeof item, data, qwc * 16);
  Publish(bytes);
}

void Vif1Pipe::Kick(const void* a, size_t qa, const void* b, size_t qb, uint32_t addr)
{
  const size_t qwc = qa + qb;
  uint8_t* p = Reserve(sizeof(Item) + qwc * 16);
  const Item item{ITEM_KICK, static_cast<uint32_t>(hw::gs::Path::PATH1), static_cast<uint32_t>(qwc),
                  addr};
  std::memcpy(p, &item, sizeof item);
  std::memcpy(p + sizeof item, a, qa * 16);
  if (qb)
    std::memcpy(p + sizeof item + qa * 16, b, qb * 16);
  Publish(sizeof(Item) + qwc * 16);
}

void Vif1Pipe::Deliver(const Item& item, const uint8_t* data)
{
  if (item.kind == ITEM_WRITE)
  {
    m_gs.GifWrite(static_cast<hw::gs::Path>(item.path), data, item.qwc);
    return;
  }
  // What XGKICK does: the packet up to its end, or all of data memory without one.
  for (size_t done = 0; done < item.qwc;)
  {
    done += m_gs.GifKick(hw::gs::Path::PATH1, data + done * 16, item.qwc - done);
    if (m_gs.PathIdle(hw::gs::Path::PATH1))
      return;
  }
  Log("VU1: XGKICK at %u found no end of packet in data memory; PATH1 is reset", item.addr);
  m_gs.ResetPath(hw::gs::Path::PATH1);
}

void Vif1Pipe::Run()
{
  uint64_t tail = m_tail.load();
  for (;;)
  {
    Await([&] { return m_quit.load(std::memory_order_relaxed) || m_head.load() != tail; },
          m_head_seq, m_taker_sleeps, TAKER_SPIN);
    if (m_head.load() == tail && m_quit.load())
      return;
    const uint64_t head = m_head.load(std::memory_order_acquire);
    while (tail != head)
    {
      const size_t pos = static_cast<size_t>(tail % RING_BYTES);
      Item item;
      std::memcpy(&item, m_ring.get() + pos, sizeof item);
      if (item.kind == ITEM_WRAP)
        tail += RING_BYTES - pos;
      else
      {
        Deliver(item, m_ring.get() + pos + sizeof item);
        tail += sizeof item + size_t{item.qwc} * 16;
      }
      m_tail.store(tail);
      // Only once the giver can go on: waking it for each item while it drains a long
      // transfer's tail costs a futex call an item and, mostly, a switch to look and sleep again.
      if (tail >= m_giver_wants.load())
        Wake(m_tail_seq, m_giver_sleeps);
    }
  }
}
} // namespace console::ee
