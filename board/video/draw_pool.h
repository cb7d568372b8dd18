// draw_pool.h -- the video chip's drawing threads: one job run once per band, the first band
// on the caller's thread, the rest on workers that wait between jobs.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace board
{
class DrawPool
{
public:
  explicit DrawPool(int bands);
  ~DrawPool();
  DrawPool(const DrawPool&) = delete;
  DrawPool& operator=(const DrawPool&) = delete;

  int Bands() const { return m_bands; }
  // Runs job(band) for every band and returns when all have returned.
  void Run(const std::function<void(int band)>& job);

private:
  void Work(int band);

  int m_bands;
  std::vector<std::thread> m_workers;
  std::mutex m_mutex;
  std::condition_variable m_wake, m_done;
  const std::function<void(int)>* m_job = nullptr;
  uint64_t m_generation = 0;
  int m_running = 0;
  bool m_stop = false;
};
} // namespace board
