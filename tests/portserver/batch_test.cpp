// batch_test.cpp -- batches through the port server: the commit's key-switch order, the walk
// bounded by the received bytes, strings and words packed without padding, batches abandoned
// at an unknown word, the music answer of a file that never opens; a wake-up given under the
// module lock arriving when the lock is let go.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "console/iop/kerror.h"
#include "console/iop/libsd.h"
#include "console/iop/thbase.h"
#include "console/iop/thsemap.h"
#include "iop/portserver/iop_common.h"
#include "iop/portserver/player_iop.h"
#include "iop/portserver/rpc_iop.h"
#include "iop/portserver/sound_rpc_iop.h"
#include "tests/portserver/server_support.h"
#include "tests/iop/iop_fixture.h"

namespace
{
using namespace ps_test;
namespace sd = console::iop::sd;

struct SwitchWrite
{
  uint16_t entry;
  uint32_t mask;
  bool operator==(const SwitchWrite&) const = default;
};

std::mutex g_log_lock;
std::vector<SwitchWrite> g_log;

void LogSwitch(uint16_t entry, uint32_t mask)
{
  std::lock_guard lock(g_log_lock);
  g_log.push_back({entry, mask});
}

std::vector<SwitchWrite> TakeLog()
{
  std::lock_guard lock(g_log_lock);
  std::vector<SwitchWrite> log;
  log.swap(g_log);
  return log;
}

SwitchWrite On(int core, uint32_t mask)
{
  return {sd::CoreEntry(core, sd::KON), mask};
}
SwitchWrite Off(int core, uint32_t mask)
{
  return {sd::CoreEntry(core, sd::KOFF), mask};
}

// Voice command records.
Args PlayVoice(int core, int voice)
{
  return Args().W(0x00030002).W(core).W(voice).W(0x9100).W(0x1000).W(0x3FFF).W(0x3FFF).W(0);
}
Args KeyOffVoice(int core, int voice)
{
  return Args().W(0x00030004).W(core).W(voice);
}

class BatchTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    StartServer(false);
    sndIopSetSwitchHook(LogSwitch);
  }
  void SetUp() override { TakeLog(); }
  static Bytes Batch(std::initializer_list<Args> entries, bool terminate = true)
  {
    Args all;
    for (const Args& a : entries)
      all.Raw(a.bytes());
    if (terminate)
      all.W(RPC_BATCH_END);
    return all.bytes();
  }
};

TEST_F(BatchTest, KeyOnIsWrittenBeforeKeyOffCoreByCoreInOneCommit)
{
  SendBatch(Batch({PlayVoice(0, 5), PlayVoice(1, 3), KeyOffVoice(0, 5), PlayVoice(0, 6),
                   Args().W(0x00030008).W(1).W(0).W(3).W(9)}));
  const std::vector<SwitchWrite> expect = {
      On(0, (1u << 5) | (1u << 6)), Off(0, (1u << 5) | (1u << 9)), On(1, 1u << 3), Off(1, 1u << 3)};
  EXPECT_EQ(TakeLog(), expect);
  // The next request commits nothing more.
  SendBatch(Batch({}));
  EXPECT_TRUE(TakeLog().empty());
}

TEST_F(BatchTest, EveryEntryStartsRightAfterThePreviousArguments)
{
  // Each voice command's record size, then a key-off that is only seen if the walk kept step.
  const Args records[] = {
      PlayVoice(0, 4),
      Args().W(0x00030003).W(0).W(4).W(0x800).W(1).W(1),
      KeyOffVoice(0, 4),
      Args().W(0x00030006).W(0).W(1).W(7).W(7).W(0x9100).W(0x9200).W(0x1000).W(1).W(1).W(0),
      Args().W(0x00030007).W(0).W(1).W(7).W(7).W(0x1000).W(1).W(1),
      Args().W(0x00030008).W(0).W(1).W(7).W(7),
      // A string of odd length followed by words read unaligned.
      Args().W(0x8003000B).S("ab").W(44100).W(0).W(0),
  };
  for (const Args& r : records)
  {
    SendBatch(Batch({r, KeyOffVoice(0, 20)}));
    bool seen = false;
    for (const SwitchWrite& w : TakeLog())
      seen = seen || (w.entry == Off(0, 0).entry && (w.mask & (1u << 20)));
    EXPECT_TRUE(seen) << "after command 0x" << std::hex << r.bytes()[0] + 0;
  }
  Call(0x8003000E);
}

TEST_F(BatchTest, TheWalkEndsAtTheReceivedBytesAndAtAnUnknownWord)
{
  // No terminator: the walk stops at the end of what arrived.
  SendBatch(Batch({PlayVoice(0, 8)}, false));
  EXPECT_EQ(TakeLog(), std::vector<SwitchWrite>{On(0, 1u << 8)});
  // A record cut short by the end: not executed.
  Bytes cut = Batch({PlayVoice(0, 9)}, false);
  cut.resize(cut.size() - 4);
  SendBatch(cut);
  EXPECT_TRUE(TakeLog().empty());
  // An unknown word, or an unknown group: the rest of the batch is dropped.
  for (uint32_t unknown : {0x00030077u, 0x00050001u, 0x00000042u})
  {
    SendBatch(Batch({PlayVoice(0, 10), Args().W(unknown), PlayVoice(0, 11)}));
    EXPECT_EQ(TakeLog(), std::vector<SwitchWrite>{On(0, 1u << 10)}) << std::hex << unknown;
  }
  // A string without its terminator inside the received bytes: nothing is read past them.
  Bytes open = Args().W(0x80010004).bytes();
  open.insert(open.end(), 64, 'A');
  SendBatch(open);
  // Just the terminator: nothing runs, the commit still happens (and writes nothing).
  SendBatch(Batch({}));
  EXPECT_TRUE(TakeLog().empty());
}

TEST_F(BatchTest, AMusicFileThatNeverOpensAnswersFailedAndStops)
{
  Call(0x8003000B, Args().S("loader\\missing.mtt").W(44100).W(1).W(0));
  EXPECT_EQ(Call(0x8003000C, {}, 4)[0], PLAYER_STATUS_FAILED);
  Call(0x8003000E);
  EXPECT_EQ(Call(0x80030012, {}, 4)[0], 1u);
}

// A thread of higher priority waits on a semaphore that the lock's owner signals through
// iopSignalUnlocked: it runs only when the lock is let go (last iopUnlock or iopUnlockAll),
// signals repeated meanwhile count once, and without the lock the signal is immediate.
TEST(ModuleLock, ASignalGivenUnderTheLockArrivesWhenTheLockIsLetGo)
{
  StartServer(false);
  namespace iop = console::iop;
  static std::atomic<int> woken{0};
  static int sema = -1;
  iop_test::RunOnIop(
      []
      {
        iop::SemaParam sp;
        sp.initial = 0;
        sp.max = 1;
        sema = iop::CreateSema(sp);
        ASSERT_GT(sema, 0);
        iop::ThreadParam tp;
        tp.priority = 10;
        tp.name = "waiter";
        tp.entry = [](void*)
        {
          for (;;)
          {
            iop::WaitSema(sema);
            ++woken;
          }
        };
        const int waiter = iop::CreateThread(tp);
        ASSERT_GT(waiter, 0);
        iop::StartThread(waiter, nullptr);

        woken = 0;
        iopLock();
        iopLock();
        iopSignalUnlocked(sema);
        iopSignalUnlocked(sema);
        EXPECT_EQ(woken, 0);
        iopUnlock();
        EXPECT_EQ(woken, 0) << "still held once";
        iopUnlock();
        EXPECT_EQ(woken, 1);
        EXPECT_EQ(iop::PollSema(sema), iop::KE_SEMA_ZERO) << "the repeated signal counted";

        iopLock();
        iopLock();
        iopSignalUnlocked(sema);
        const int depth = iopUnlockAll();
        EXPECT_EQ(woken, 2);
        iopRelockAll(depth);
        iopUnlock();
        iopUnlock();
        EXPECT_EQ(woken, 2) << "nothing left over for a later release";

        iopSignalUnlocked(sema);
        EXPECT_EQ(woken, 3);
        iop::TerminateThread(waiter);
        iop::DeleteThread(waiter);
        iop::DeleteSema(sema);
      },
      30);
}
} // namespace
