// gs_pool_test.cpp -- the row pool covers every row of a job exactly once, run at once or started
// and finished later, names each running thread by a band of its own, and survives jobs back to
// back and after its workers slept; an adaptive pool keeps the jobs of light fields on the caller
// and hands those of heavy ones to its workers.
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
      const std::function<void(int, int, unsigned)> fn = [&](int from, int to, unsigned band)
      {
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
        ASSERT_EQ(hits[i].load(), 1)
            << "threads " << threads << " job " << job << " row " << y0 + static_cast<int>(i);
      if (job % 100 == 99)
        std::this_thread::sleep_for(std::chrono::milliseconds(2)); // let the workers go to sleep
    }
  }
}

TEST(GsRowPool, AdaptivePoolGoesWideOnlyWhileFieldsDrawMoreThanOneThreadKeepsUpWith)
{
  gs::RowPool pool(4, true);
  const bool beside = console::sched::HostCpus() >= 2;
  EXPECT_FALSE(pool.RunsBeside()) << "before any field";
  // Windows of fields at the boat race's heaviest work (1,400,000 a field), then heavy ones, then
  // between the marks (kept as they were), then light: the pool settles on the caller alone, goes
  // wide (where another processor exists), stays, and comes back; every row is covered once
  // throughout.
  struct Phase
  {
    uint64_t work;
    bool want_beside;
  } const phases[] = {{1400000, false},
                      {gs::RowPool::WIDE_WORK + 1, beside},
                      {(gs::RowPool::WIDE_WORK + gs::RowPool::NARROW_WORK) / 2, beside},
                      {gs::RowPool::NARROW_WORK - 1, false},
                      {(gs::RowPool::WIDE_WORK + gs::RowPool::NARROW_WORK) / 2, false}};
  for (const Phase& phase : phases)
  {
    for (unsigned field = 0; field < 2 * gs::RowPool::WINDOW_FIELDS; field++)
    {
      std::vector<std::atomic<int>> hits(64);
      pool.Run(0, 64,
               [&](int from, int to, unsigned)
               {
                 for (int y = from; y < to; y++)
                   hits[static_cast<size_t>(y)]++;
               });
      for (size_t i = 0; i < hits.size(); i++)
        ASSERT_EQ(hits[i].load(), 1) << "row " << i << " at work " << phase.work;
      pool.EndField(phase.work);
    }
    EXPECT_EQ(pool.RunsBeside(), phase.want_beside) << "at work " << phase.work;
  }
  // A pool of a count asked for stays wide whatever the fields drew.
  gs::RowPool fixed(4);
  for (unsigned field = 0; field < 2 * gs::RowPool::WINDOW_FIELDS; field++)
    fixed.EndField(0);
  EXPECT_EQ(fixed.RunsBeside(), beside);
}
} // namespace
