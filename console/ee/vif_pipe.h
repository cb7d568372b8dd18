// vif_pipe.h -- a VIF1 transfer's GIF traffic (XGKICK packets and DIRECT data) handed to a
// thread of its own, so that the GS unpacks and draws while VIF1 and the microprogram go on, as
// the two run side by side on the console.
//
// The GS sees the same calls with the same data in the same order as without the pipe, so what
// it draws does not change; only the thread that makes them does. While the pipe is open the
// feeding thread makes no GS call of its own: anything that does (a log line, which must come
// after the GS's own messages, PATH3 unmasking) drains the pipe first.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>

namespace console::hw::gs
{
class Gs;
enum class Path : uint8_t;
} // namespace console::hw::gs

namespace console::ee
{
// When the pipe opens: where the host has a second processor, always (even on one), never.
enum class PipeUse : uint8_t
{
  HOST,
  ALWAYS,
  NEVER,
};

class Vif1Pipe
{
public:
  explicit Vif1Pipe(hw::gs::Gs& gs);
  ~Vif1Pipe();
  Vif1Pipe(const Vif1Pipe&) = delete;
  Vif1Pipe& operator=(const Vif1Pipe&) = delete;

  // Opens the pipe as `SetUse` says (by default where the host has a second processor); false
  // leaves writes going straight to the GS. Nobody may hold the GS lock across an open pipe: the
  // thread needs it.
  bool Open();
  // Waits until the GS has taken everything, and closes the pipe.
  void Close();
  bool IsOpen() const { return m_open; }
  // Waits until the GS has taken everything handed over (the pipe stays open).
  void Drain();

  // A GIF write of qwc quadwords on a path.
  void Write(hw::gs::Path path, const void* data, size_t qwc);
  // An XGKICK of the packet at data-memory address `addr`, which lies in two runs (the second
  // after data memory wraps): the GS takes it as XGKICK hands it over.
  void Kick(const void* a, size_t qa, const void* b, size_t qb, uint32_t addr);

  void SetUse(PipeUse use) { m_use = use; }

private:
  struct Item;
  uint8_t* Reserve(size_t bytes);
  void Publish(size_t bytes);
  void Run();
  void Deliver(const Item& item, const uint8_t* data);

  hw::gs::Gs& m_gs;
  bool m_open = false;
  PipeUse m_use = PipeUse::HOST;
  std::unique_ptr<uint8_t[]> m_ring;
  // Bytes published and bytes taken since the ring was made; positions are these modulo its size.
  alignas(64) std::atomic<uint64_t> m_head{0};
  uint64_t m_reserved_at = 0; // the producer's next free position while it fills an item
  alignas(64) std::atomic<uint64_t> m_tail{0};
  // Sleepers wait on these counters; the other side moves them after it moves an index, when
  // it finds the sleeper's flag raised.
  alignas(64) std::atomic<uint32_t> m_head_seq{0};
  std::atomic<bool> m_taker_sleeps{false};
  alignas(64) std::atomic<uint32_t> m_tail_seq{0};
  std::atomic<bool> m_giver_sleeps{false};
  // The tail the giver waits for (all taken, or room for its next item), set before it sleeps.
  std::atomic<uint64_t> m_giver_wants{0};
  std::atomic<bool> m_quit{false};
  std::thread m_thread;
};
} // namespace console::ee
