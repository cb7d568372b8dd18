// draw_pool.h -- the video chip's drawing threads: a job of numbered tasks, taken one at a time
// by the caller's thread and by workers that wait between jobs.
//
// A worker the host does not run in time leaves its tasks to the others: the caller never waits
// for a thread to wake, only for the tasks already taken.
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
  // `threads` counts the caller's: 1 runs every task on it.
  explicit DrawPool(int threads);
  ~DrawPool();
  DrawPool(const DrawPool&) = delete;
  DrawPool& operator=(const DrawPool&) = delete;

  int Threads() const { return m_threads; }
  // Runs job(task) for every task in [0, tasks) and returns when all have returned.
  void Run(int tasks, const std::function<void(int task)>& job);

private:
  void Work();
  // Takes and runs the job's tasks until none is left; `lock` is held between tasks.
  void TakeTasks(std::unique_lock<std::mutex>& lock);

  int m_threads;
  std::vector<std::thread> m_workers;
  std::mutex m_mutex;
  std::condition_variable m_wake, m_done;
  const std::function<void(int)>* m_job = nullptr;
  int m_tasks = 0, m_next = 0, m_finished = 0;
  uint64_t m_generation = 0;
  bool m_stop = false;
};
} // namespace board
