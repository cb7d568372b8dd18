// The ring queue under the scheduler's and the RPC layer's queues, against a deque: pushes at
// both ends, pops, removals of a value from anywhere, growth while the ring has wrapped.
#include <gtest/gtest.h>

#include <deque>
#include <random>

#include "console/base/fifo.h"

TEST(Fifo, MatchesADequeThroughWrapsGrowthAndRemovals)
{
  console::Fifo<int> fifo;
  std::deque<int> model;
  std::mt19937 rng(7);
  for (int step = 0; step < 20000; step++)
  {
    // Mostly pushes early on (the ring grows while wrapped), mostly pops later (it drains).
    const int op = static_cast<int>(rng() % 10);
    const bool growing = step < 10000;
    if (op < (growing ? 4 : 2))
    {
      fifo.push_back(step);
      model.push_back(step);
    }
    else if (op < (growing ? 6 : 3))
    {
      fifo.push_front(-step);
      model.push_front(-step);
    }
    else if (op < 9 && !model.empty())
    {
      ASSERT_EQ(fifo.front(), model.front());
      fifo.pop_front();
      model.pop_front();
    }
    else if (!model.empty())
    {
      // A value that is there (pushed twice, both go) or one that is not.
      const int v = rng() % 2 ? model[rng() % model.size()] : 1 << 30;
      size_t gone = 0;
      for (auto it = model.begin(); it != model.end();)
        if (*it == v)
        {
          it = model.erase(it);
          gone++;
        }
        else
          ++it;
      ASSERT_EQ(fifo.remove(v), gone);
    }
    ASSERT_EQ(fifo.size(), model.size());
    ASSERT_EQ(fifo.empty(), model.empty());
    if (step % 97 == 0)
    {
      for (size_t i = 0; i < model.size(); i++)
        ASSERT_EQ(fifo[i], model[i]) << "step " << step << " index " << i;
    }
  }
  fifo.clear();
  EXPECT_TRUE(fifo.empty());
  fifo.push_back(5);
  EXPECT_EQ(fifo.front(), 5);
}
