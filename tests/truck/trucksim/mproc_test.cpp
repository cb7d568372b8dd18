// mproc_test.cpp -- the process lists the harness's race runs on: a new process first runs on
// its list's next run, a sleep skips runs, the killer is never killed, a protected process is
// asked to end and runs on, a killed one held on its list stays, and the pool of 50 runs dry.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/truck/mproc_standin.h"

namespace
{
std::string s_ran;

void A()
{
  s_ran += 'a';
}
void B()
{
  s_ran += 'b';
}
void Sleeper()
{
  s_ran += 's';
  mproc_Sleep(&Sleeper, 3);
}
void Killer()
{
  s_ran += 'k';
  mproc_KillAll(0x100, 0xff00);
}
void Adder()
{
  s_ran += '+';
  mproc_Add(&mproc_GameList, &A, 0);
  mproc_KillSelf();
}

class Mproc : public ::testing::Test
{
protected:
  void SetUp() override
  {
    mproc_ModuleInit();
    s_ran.clear();
  }
  static std::string Runs(int n)
  {
    std::string out;
    for (int k = 0; k < n; ++k)
    {
      s_ran.clear();
      mproc_Run(&mproc_GameList);
      out += s_ran + '|';
    }
    return out;
  }
};

TEST_F(Mproc, ProcessesRunHeadFirstAndOneAddedRunsFromTheNextRun)
{
  mproc_Add(&mproc_GameList, &B, 0);
  mproc_Add(&mproc_GameList, &A, 0);
  mproc_Add(&mproc_GameList, &Adder, 0);
  EXPECT_EQ(Runs(3), "+ab|aab|aab|") << "the adder's process at the head, the adder gone";
  EXPECT_EQ(mproc_InUse(), 3);
}

TEST_F(Mproc, ASleepOfThreeSkipsTwoRuns)
{
  mproc_Add(&mproc_GameList, &Sleeper, 0);
  EXPECT_EQ(Runs(7), "s|||s|||s|");
}

TEST_F(Mproc, KillAllEndsTheMatchingButTheCallerAndAsksTheProtectedToEnd)
{
  mproc_Add(&mproc_GameList, &A, 0x200);                      // another owner's
  MprocRecord* guard = mproc_Add(&mproc_GameList, &B, 0x100); // protected
  guard->key |= MPROC_PROTECTED;
  MprocRecord* held = mproc_Add(&mproc_MasterList, &A, 0x100);
  held->hold = 1;
  mproc_Add(&mproc_GameList, &Killer, 0x100);
  EXPECT_EQ(Runs(2), "kba|kba|");
  EXPECT_EQ(guard->key & MPROC_END_REQUESTED, MPROC_END_REQUESTED);
  EXPECT_EQ(held->key & MPROC_KILLED, MPROC_KILLED);
  mproc_Run(&mproc_MasterList);
  EXPECT_EQ(mproc_MasterList, held) << "held on its list";
  EXPECT_EQ(mproc_InUse(), 4);
}

TEST_F(Mproc, TheFiftyFirstProcessIsNotStarted)
{
  for (int k = 0; k < MPROC_POOL; ++k)
    ASSERT_NE(mproc_Add(&mproc_DrawList, &A, 0), nullptr) << k;
  EXPECT_EQ(mproc_Add(&mproc_DrawList, &A, 0), nullptr);
  mproc_KillAll(0, 0);
  mproc_Run(&mproc_DrawList);
  EXPECT_EQ(mproc_InUse(), 0);
  EXPECT_NE(mproc_Add(&mproc_DrawList, &A, 0), nullptr) << "the killed are back in the pool";
}
} // namespace
