// fifo.h -- a first-in, first-out queue on a ring that only grows.
//
// The scheduler's waiting lists and ready queues and the RPC request queues see a push and a pop
// at every hand-off: a std::deque allocates a block and frees another every few dozen of those,
// so a queue in steady use kept allocating. This one allocates only when it holds more than ever
// before.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace console
{
template <typename T> class Fifo
{
public:
  bool empty() const { return count_ == 0; }
  size_t size() const { return count_; }
  // The i-th from the front.
  T& operator[](size_t i) { return ring_[(head_ + i) & (ring_.size() - 1)]; }
  T& front() { return ring_[head_]; }

  void push_back(T v)
  {
    Grow();
    (*this)[count_] = std::move(v);
    count_++;
  }
  void push_front(T v)
  {
    Grow();
    head_ = (head_ + ring_.size() - 1) & (ring_.size() - 1);
    ring_[head_] = std::move(v);
    count_++;
  }
  void pop_front()
  {
    head_ = (head_ + 1) & (ring_.size() - 1);
    count_--;
  }
  void clear() { head_ = count_ = 0; }

  // Removes every element equal to v, the rest keeping their order; returns how many went.
  size_t remove(const T& v)
  {
    size_t kept = 0;
    for (size_t i = 0; i < count_; i++)
      if (!((*this)[i] == v))
      {
        if (kept != i)
          (*this)[kept] = std::move((*this)[i]);
        kept++;
      }
    const size_t gone = count_ - kept;
    count_ = kept;
    return gone;
  }

private:
  // Room for one more; the ring's size stays a power of two.
  void Grow()
  {
    if (count_ < ring_.size())
      return;
    std::vector<T> next(ring_.empty() ? 8 : 2 * ring_.size());
    for (size_t i = 0; i < count_; i++)
      next[i] = std::move((*this)[i]);
    ring_.swap(next);
    head_ = 0;
  }

  std::vector<T> ring_;
  size_t head_ = 0, count_ = 0;
};
} // namespace console
