// kernel_test.cpp -- main-processor threads, semaphores, interrupts and the virtual clock.
#include "console/ee/kernel.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace console::ee;

namespace
{
const int s_force_virtual = (setenv("CONSOLE_CLOCK", "virtual", 0), 0);

std::vector<std::string> s_log;
int s_sema = 0;
int s_rounds = 0;

int VBlankHandler(int)
{
  iSignalSema(s_sema);
  return 1;
}

void WokenByVBlank(void*)
{
  for (int i = 0; i < s_rounds; i++)
  {
    WaitSema(s_sema);
    s_log.push_back("T" + std::to_string(VBlankCount()));
  }
}
} // namespace

TEST(EeKernel, VBlankWokenThreadRunsBeforeLowerPriorityMain)
{
  InitKernel();
  ASSERT_GE(ChangeThreadPriority(0, 3), 0);
  s_sema = CreateSema({0, 1});
  s_rounds = 4;
  const int handler = AddIntcHandler(INTC_VBLANK_START, VBlankHandler, -1);
  EnableIntc(INTC_VBLANK_START);
  ThreadParam p;
  p.entry = WokenByVBlank;
  p.priority = 2;
  p.name = "vblank-waiter";
  const int tid = CreateThread(p);
  ASSERT_GT(tid, 0);
  ASSERT_GE(StartThread(tid, nullptr), 0);
  for (int i = 0; i < 4; i++)
  {
    WaitVBlankStart();
    s_log.push_back("M" + std::to_string(VBlankCount()));
  }
  RemoveIntcHandler(INTC_VBLANK_START, handler);
  DisableIntc(INTC_VBLANK_START);
  ASSERT_EQ(s_log.size(), 8u);
  for (size_t i = 0; i < s_log.size(); i += 2)
  {
    EXPECT_EQ(s_log[i][0], 'T') << "field " << i / 2;
    EXPECT_EQ(s_log[i].substr(1), s_log[i + 1].substr(1)) << "same field";
  }
  EXPECT_EQ(DeleteThread(tid), 0) << "the thread returned from its entry: dormant";
  DeleteSema(s_sema);
  ChangeThreadPriority(0, MAIN_THREAD_PRIORITY);
}

TEST(EeKernel, SixHundredFieldsAreTenSecondsNtsc)
{
  InitKernel();
  ASSERT_FALSE(IsPal());
  const uint64_t f0 = VBlankCount();
  const uint64_t t0 = ConsoleTimeMicros();
  SetCycleCount(0);
  uint64_t timebase = 0;
  uint32_t last = GetCycleCount();
  for (int i = 0; i < 600; i++)
  {
    WaitVBlankStart();
    const uint32_t now = GetCycleCount();
    timebase += static_cast<uint32_t>(now - last); // wraps every 14.6 s at 294.912 MHz
    last = now;
  }
  EXPECT_EQ(VBlankCount() - f0, 600u);
  const double seconds = static_cast<double>(ConsoleTimeMicros() - t0) / 1e6;
  const double frame = 1001.0 / 60000.0;
  EXPECT_NEAR(seconds, 10.0, frame);
  EXPECT_NEAR(static_cast<double>(timebase) / CPU_CLOCK_HZ, 10.0, frame);
}

TEST(EeKernel, SemaphoreResults)
{
  InitKernel();
  const int s = CreateSema({1, 2});
  ASSERT_GT(s, 0);
  EXPECT_EQ(PollSema(s), s);
  EXPECT_EQ(PollSema(s), KE_SEMA_ZERO);
  EXPECT_EQ(SignalSema(s), s);
  EXPECT_EQ(SignalSema(s), s);
  EXPECT_EQ(SignalSema(s), KE_SEMA_OVF);
  EXPECT_EQ(ReferSemaCount(s), 2);
  EXPECT_EQ(DeleteSema(s), 0);
  EXPECT_EQ(WaitSema(s), KE_UNKNOWN_SEMID);
  EXPECT_EQ(SignalSema(12345), KE_UNKNOWN_SEMID);
}

namespace
{
std::vector<int> s_order;
void Record(void* arg)
{
  s_order.push_back(static_cast<int>(reinterpret_cast<intptr_t>(arg)));
}
void DelayThenRecord(void* arg)
{
  DelayThread(static_cast<uint32_t>(reinterpret_cast<intptr_t>(arg)));
  s_order.push_back(static_cast<int>(reinterpret_cast<intptr_t>(arg)));
}
void SleepTwice(void*)
{
  SleepThread();
  s_order.push_back(1);
  SleepThread();
  s_order.push_back(2);
}
int StartWith(ThreadEntry entry, int priority, intptr_t arg)
{
  ThreadParam p;
  p.entry = entry;
  p.priority = priority;
  const int id = CreateThread(p);
  StartThread(id, reinterpret_cast<void*>(arg));
  return id;
}
} // namespace

TEST(EeKernel, PriorityOrderDelaysAndWakeups)
{
  InitKernel();
  // Lower-priority threads run only when main waits; higher ones at once.
  s_order.clear();
  const int low = StartWith(Record, 10, 10);
  const int high = StartWith(Record, 0, 0);
  EXPECT_EQ(s_order, std::vector<int>({0})) << "priority 0 preempted main at StartThread";
  DelayThread(100);
  EXPECT_EQ(s_order, std::vector<int>({0, 10}));

  // Delays end in the order of their deadlines.
  s_order.clear();
  const int d3 = StartWith(DelayThenRecord, 5, 3000);
  const int d1 = StartWith(DelayThenRecord, 5, 1000);
  const int d2 = StartWith(DelayThenRecord, 5, 2000);
  const uint64_t t0 = ConsoleTimeMicros();
  DelayThread(5000);
  EXPECT_EQ(s_order, std::vector<int>({1000, 2000, 3000}));
  EXPECT_GE(ConsoleTimeMicros() - t0, 5000u);

  // Wake-ups are counted: two wake-ups before the sleeps let both pass.
  s_order.clear();
  const int sleeper = StartWith(SleepTwice, 50, 0);
  EXPECT_EQ(WakeupThread(sleeper), 0);
  EXPECT_EQ(WakeupThread(sleeper), 0);
  DelayThread(10);
  EXPECT_EQ(s_order, std::vector<int>({1, 2}));
  for (int id : {low, high, d1, d2, d3, sleeper})
    EXPECT_EQ(DeleteThread(id), 0);
  EXPECT_EQ(StartThread(9999, nullptr), KE_UNKNOWN_THID);
  EXPECT_EQ(ChangeThreadPriority(0, 500), KE_ILLEGAL_PRIORITY);
}

namespace
{
int s_blocker_sema = 0;
void BlockForever(void*)
{
  WaitSema(s_blocker_sema);
  s_order.push_back(99); // never reached: the thread is terminated while waiting
}
} // namespace

TEST(EeKernel, TerminateAndDeleteSemaphoreReleaseWaiters)
{
  InitKernel();
  s_order.clear();
  s_blocker_sema = CreateSema({0, 1});
  const int t = StartWith(BlockForever, 20, 0);
  DelayThread(10);
  EXPECT_EQ(TerminateThread(t), 0);
  EXPECT_EQ(DeleteThread(t), 0);
  EXPECT_EQ(SignalSema(s_blocker_sema), s_blocker_sema) << "no waiter left: the count rises";
  EXPECT_EQ(ReferSemaCount(s_blocker_sema), 1);
  DelayThread(10);
  EXPECT_TRUE(s_order.empty());
  DeleteSema(s_blocker_sema);
}
