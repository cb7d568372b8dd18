// gs_pool_test.cpp -- the row pool covers every row of a job exactly once, run at once or started
// and finished later, names each running thread by a band of its own, and survives jobs back to
// back and after its workers slept; an adaptive pool keeps light jobs on the caller and hands
// heavy ones to its workers.
#include <atomic>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "console/base/scheduler.h"
#include "console/hw/gs_pool.h"

namespace
{
namespace gs = console::hw::gs;

TEST(GsRowPool, EveryRowOnceAndBandsAreThreads)
{
  for (unsigned threads : {1u, 2u, 5u, 8u})
  {
    gs::RowPool pool(threads);
    std::mt19937 rng(threads);
    for (int job = 0; job < 300; job++)
    {
      const int y0 = static_cast<int>(rng() % 50) - 10;
      const int y1 = y0 + static_cast<int>(rng() % 700);
      std::vector<std::atomic<int>> hits(static_cast<size_t>(y1 - y0));
      std::vector<std::atomic<int>> busy(pool.Bands());
      std::atomic<bool> shared_band{false}, bad_band{false};
      const std::function<void(int, int, unsigned)> fn = [&](int from, int to, unsigned band) {
        if (band >= pool.Bands())
        {
          bad_band = true;
          return;
        }
        if (busy[band].fetch_add(1) != 0)
          shared_band = true; // two threads with the same band at once
        for (int y = from; y < to; y++)
          hits[static_cast<size_t>(y - y0)]++;
        busy[band].fetch_sub(1);
      };
      // Every other job started, then finished once the caller did something else.
      if (job % 2)
        pool.Run(y0, y1, fn);
      else
      {
        pool.Start(y0, y1, fn);
        std::this_thread::sleep_for(std::chrono::microseconds(job % 7 * 20));
        pool.Finish();
      }
      ASSERT_FALSE(bad_band) << threads;
      ASSERT_FALSE(shared_band) << threads;
      for (size_t i = 0; i < hits.size(); i++)
        ASSERT_EQ(hits[i].load(), 1) << "threads " << threads << " job " << job << " row " << y0 + static_cast<int>(i);
      if (job % 100 == 99)
        std::this_thread::sleep_for(std::chrono::milliseconds(2)); // let the workers go to sleep
    }
  }
}

TEST(GsRowPool, AdaptivePoolGoesWideOnlyWhileJobsFillTheCallersTime)
{
  using Clock = std::chrono::steady_clock;
  gs::RowPool pool(4, true);
  const bool beside = console::sched::HostCpus() >= 2;
  // Light jobs with long gaps, then jobs back to back that each keep a thread busy for some
  // 200 us, then light again: the pool must settle on the caller alone, then go wide (where
  // another processor exists), then back, and cover every row once throughout.
  struct Phase
  {
    bool heavy;
    bool want_beside;
  } const phases[] = {{false, false}, {true, beside}, {false, false}};
  for (const Phase& phase : phases)
  {
    const auto give_up = Clock::now() + std::chrono::seconds(5);
    int jobs = 0;
    while (pool.RunsBeside() != phase.want_beside && Clock::now() < give_up)
    {
      std::vector<std::atomic<int>> hits(64);
      const std::function<void(int, int, unsigned)> fn = [&](int from, int to, unsigned) {
        for (int y = from; y < to; y++)
        {
          hits[static_cast<size_t>(y)]++;
          if (phase.heavy)
            for (const auto until = Clock::now() + std::chrono::microseconds(3); Clock::now() < until;)
            {
            }
        }
      };
      pool.Run(0, 64, fn);
      for (size_t i = 0; i < hits.size(); i++)
        ASSERT_EQ(hits[i].load(), 1) << "row " << i << (phase.heavy ? " heavy" : " light");
      if (!phase.heavy)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      jobs++;
    }
    EXPECT_EQ(pool.RunsBeside(), phase.want_beside) << (phase.heavy ? "heavy" : "light") << " after " << jobs << " jobs";
  }
}
} // namespace
