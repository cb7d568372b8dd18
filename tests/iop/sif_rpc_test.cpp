// sif_rpc_test.cpp -- RPC between a main-processor thread and the echo module, SIF DMA, the
// I/O-processor heap service, and the errors of bad requests.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "console/base/scheduler.h"
#include "console/ee/heap.h"
#include "console/ee/sif.h"
#include "console/iop/iop_local.h"
#include "console/iop/ram.h"
#include "console/iop/sifrpc.h"
#include "console/iop/sysmem.h"
#include "console/iop/thbase.h"
#include "tests/iop/echo/echo_server.h"
#include "tests/iop/iop_fixture.h"

namespace
{
using namespace iop_test;

// Main-memory buffers: the SIF moves only what 32-bit words can address.
template <typename T = uint8_t> T* EeAlloc(size_t n)
{
  return static_cast<T*>(console::ee::HeapAllocAligned(64, n * sizeof(T)));
}

class SifRpcTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    InitConsole();
    console::ee::InitHeap();
    MakeDisc("rpc");
    RebootWithImage();
    ASSERT_GT(sceSifLoadModule(ECHO_PATH, 0, nullptr), 0);
    sceSifInitRpc(0);
    ASSERT_EQ(sceSifBindRpc(&m_client, echo::ECHO_SID, 0), 0);
    ASSERT_NE(m_client.server, nullptr);
    m_send = EeAlloc(8192);
    m_recv = EeAlloc(8192);
  }
  void TearDown() override
  {
    console::ee::HeapFree(m_send);
    console::ee::HeapFree(m_recv);
  }

  echo::EchoInfo Info()
  {
    auto* info = EeAlloc<echo::EchoInfo>(1);
    EXPECT_EQ(
        sceSifCallRpc(&m_client, echo::ECHO_FN_INFO, 0, nullptr, 0, info, 16, nullptr, nullptr), 0);
    const echo::EchoInfo copy = *info;
    console::ee::HeapFree(info);
    return copy;
  }

  sceSifClientData m_client;
  uint8_t* m_send = nullptr;
  uint8_t* m_recv = nullptr;
};

TEST_F(SifRpcTest, EchoesTheBatchSizedSendBothWays)
{
  for (int i = 0; i < 4096; ++i)
    m_send[i] = static_cast<uint8_t>(i * 7 + 1);
  std::memset(m_recv, 0xEE, 8192);
  ASSERT_EQ(
      sceSifCallRpc(&m_client, echo::ECHO_FN_ECHO, 0, m_send, 4096, m_recv, 4096, nullptr, nullptr),
      0);
  EXPECT_EQ(std::memcmp(m_send, m_recv, 4096), 0);
  EXPECT_EQ(m_recv[4096], 0xEE) << "the reply overran the asked size";
  const echo::EchoInfo info = Info();
  EXPECT_EQ(info.function, echo::ECHO_FN_ECHO);
  EXPECT_EQ(info.size, 4096);
}

TEST_F(SifRpcTest, SizesTheCallersUseArriveAsSentAndReplyExactly)
{
  struct Case
  {
    int ssize;
    int rsize;
    const char* what;
  };
  const Case cases[] = {
      {4093, 0, "a batch sent with its exact size"},
      {16, 56, "a status request and its 56-byte reply"},
      {64, 64, "a 64-byte packet and its 64-byte receive area"},
      {(21 + 15) & ~15, 32, "arguments rounded up to 16 bytes by the client"},
      {0, 16, "no arguments"},
  };
  for (const Case& c : cases)
  {
    for (int i = 0; i < c.ssize; ++i)
      m_send[i] = static_cast<uint8_t>(i ^ c.ssize);
    std::memset(m_recv, 0xEE, 8192);
    ASSERT_EQ(sceSifCallRpc(&m_client, echo::ECHO_FN_ECHO, 0, m_send, c.ssize,
                            c.rsize ? m_recv : nullptr, c.rsize, nullptr, nullptr),
              0)
        << c.what;
    EXPECT_EQ(Info().size, c.ssize) << c.what;
    const int echoed = std::min(c.ssize, c.rsize);
    EXPECT_EQ(std::memcmp(m_send, m_recv, static_cast<size_t>(echoed)), 0) << c.what;
    EXPECT_EQ(m_recv[c.rsize], 0xEE) << c.what << ": the reply overran the asked size";
  }
}

std::atomic<int> g_end_calls{0};

TEST_F(SifRpcTest, NoWaitCallPolledToCompletion)
{
  for (int i = 0; i < 64; ++i)
    m_send[i] = static_cast<uint8_t>(0xA0 + i);
  std::memset(m_recv, 0, 64);
  const int ends = g_end_calls;
  ASSERT_EQ(sceSifCallRpc(
                &m_client, echo::ECHO_FN_ECHO, SIF_RPC_M_NOWAIT, m_send, 64, m_recv, 64,
                [](void*) { g_end_calls++; }, nullptr),
            0);
  int polls = 0;
  while (sceSifCheckStatRpc(&m_client) || g_end_calls == ends)
    ASSERT_LT(++polls, 10000000);
  EXPECT_EQ(std::memcmp(m_send, m_recv, 64), 0);
  EXPECT_EQ(g_end_calls, ends + 1);
  EXPECT_EQ(Info().size, 64);
}

TEST_F(SifRpcTest, RebootDropsACallTheServerIsStillWorkingOn)
{
  const uint32_t hold_us = 1000000;
  std::memcpy(m_send, &hold_us, 4);
  std::memset(m_recv, 0x11, 16);
  const int ends = g_end_calls;
  ASSERT_EQ(sceSifCallRpc(
                &m_client, echo::ECHO_FN_HOLD, SIF_RPC_M_NOWAIT, m_send, 16, m_recv, 16,
                [](void*) { g_end_calls++; }, nullptr),
            0);
  console::sched::Ee().Delay(2000); // the server takes the call and waits inside it
  EXPECT_EQ(sceSifCheckStatRpc(&m_client), 1);
  RebootWithImage();
  EXPECT_EQ(sceSifCheckStatRpc(&m_client), 0);
  console::sched::Ee().Delay(2 * hold_us); // long past the server's wait
  EXPECT_EQ(g_end_calls, ends) << "a dropped call has no end";
  EXPECT_EQ(m_recv[0], 0x11) << "no reply arrives after the reboot";
  EXPECT_EQ(
      sceSifCallRpc(&m_client, echo::ECHO_FN_ECHO, 0, m_send, 16, m_recv, 16, nullptr, nullptr),
      SIF_RPCE_STALE);
}

TEST_F(SifRpcTest, BadRequestsAreRefusedWithClearErrors)
{
  // Sizes beyond the server's receive buffer, or negative.
  EXPECT_EQ(sceSifCallRpc(&m_client, 1, 0, m_send, 4097, m_recv, 16, nullptr, nullptr),
            SIF_RPCE_SIZE);
  EXPECT_EQ(sceSifCallRpc(&m_client, 1, 0, m_send, -1, m_recv, 16, nullptr, nullptr),
            SIF_RPCE_SIZE);
  // Buffers outside main memory (the host stack).
  uint8_t stack[64] = {};
  EXPECT_EQ(sceSifCallRpc(&m_client, 1, 0, stack, 16, m_recv, 16, nullptr, nullptr),
            SIF_RPCE_ADDRESS);
  EXPECT_EQ(sceSifCallRpc(&m_client, 1, 0, m_send, 16, stack, 16, nullptr, nullptr),
            SIF_RPCE_ADDRESS);
  // An unknown service: bound without a server, then every call says so.
  sceSifClientData unknown;
  EXPECT_EQ(sceSifBindRpc(&unknown, 0x7777, SIF_RPC_M_NOWAIT), 0);
  EXPECT_EQ(unknown.server, nullptr);
  EXPECT_EQ(sceSifCallRpc(&unknown, 1, 0, m_send, 16, m_recv, 16, nullptr, nullptr),
            SIF_RPCE_NOSERVER);
  EXPECT_EQ(sceSifCallRpc(nullptr, 1, 0, m_send, 16, m_recv, 16, nullptr, nullptr),
            SIF_RPCE_NOSERVER);
  // The client still works after all that.
  m_send[0] = 42;
  ASSERT_EQ(
      sceSifCallRpc(&m_client, echo::ECHO_FN_ECHO, 0, m_send, 16, m_recv, 16, nullptr, nullptr), 0);
  EXPECT_EQ(m_recv[0], 42);
}

TEST_F(SifRpcTest, SifDmaAndHeapServiceMoveDataBothWays)
{
  ASSERT_EQ(sceSifInitIopHeap(), 0);
  const unsigned max_before = sceSifQueryMaxFreeMemSize();
  // A console's I/O processor never has the 2 MB free that would make start-up reserve 6 MB.
  EXPECT_LT(max_before, 2097152u);
  EXPECT_GT(max_before, 1200u * 1024);
  void* block = sceSifAllocIopHeap(24576);
  ASSERT_NE(block, nullptr);
  const auto iop_addr = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(block));
  EXPECT_LT(sceSifQueryMaxFreeMemSize(), max_before + 1);

  for (int i = 0; i < 24576; ++i)
    m_send[i % 8192] = static_cast<uint8_t>(i);
  std::vector<uint8_t> expect(m_send, m_send + 8192);
  ASSERT_EQ(console::ee::IopWrite(iop_addr + 2048, m_send, 8192), 0);
  EXPECT_EQ(std::memcmp(console::iop::Translate(iop_addr + 2048, 8192), expect.data(), 8192), 0);
  std::memset(m_recv, 0, 8192);
  ASSERT_EQ(console::ee::IopRead(m_recv, iop_addr + 2048, 8192), 0);
  EXPECT_EQ(std::memcmp(m_recv, expect.data(), 8192), 0);

  // The raw SIF DMA: queued, then polled until finished.
  sceSifDmaData t;
  t.data = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(m_send));
  t.addr = iop_addr;
  t.size = 64;
  const unsigned id = sceSifSetDma(&t, 1);
  ASSERT_NE(id, 0u);
  while (sceSifDmaStat(id) >= 0)
  {
  }

  // Ranges outside either memory are refused whole.
  t.addr = console::iop::RAM_SIZE - 32;
  EXPECT_EQ(sceSifSetDma(&t, 1), 0u);
  t.addr = iop_addr;
  t.data = 0x0F000000; // far past the end of main memory
  EXPECT_EQ(sceSifSetDma(&t, 1), 0u);
  EXPECT_LT(console::ee::IopWrite(console::iop::RAM_SIZE, m_send, 16), 0);

  EXPECT_EQ(sceSifFreeIopHeap(block), 0);
  EXPECT_EQ(sceSifFreeIopHeap(block), -1);
  EXPECT_EQ(sceSifFreeIopHeap(reinterpret_cast<void*>(uintptr_t{0x900000})), -1);
  EXPECT_EQ(sceSifQueryMaxFreeMemSize(), max_before);
}
} // namespace

namespace
{
namespace iop = console::iop;

// A service that registers late, from its own I/O-processor thread.
struct LateService
{
  iop::SifRpcDataQueue queue;
  iop::SifRpcServerData server;
};

void* Nothing(int, void* data, int)
{
  return data;
}
} // namespace

// A blocking bind waits for the registration itself, whatever thread binds and however late
// the server comes; a service that never registers fails it after a second of console time.
TEST_F(SifRpcTest, BindWaitsForALateRegistrationFromAnyThreadAndGivesUpInTime)
{
  constexpr uint32_t LATE_SID = 0x7778;
  static LateService late;
  void* buffer = iop::AllocSysMemory(iop::ALLOC_FIRST, iop::RPC_BUFFER_SIZE, nullptr);
  ASSERT_NE(buffer, nullptr);
  console::sched::Cpu& cpu = console::sched::Iop();
  const int server = cpu.CreateThread(
      [buffer](void*)
      {
        iop::DelayThread(20000);
        iop::sceSifSetRpcQueue(&late.queue, iop::GetThreadId());
        iop::sceSifRegisterRpc(&late.server, static_cast<int>(LATE_SID), Nothing, buffer, nullptr,
                               nullptr, &late.queue);
      },
      30, "late");
  ASSERT_GT(server, 0);
  // The binder is a plain host thread, of neither processor; this one waits on its own.
  sceSifClientData client{};
  console::iop::CrossWait bound;
  std::thread binder(
      [&]
      {
        sceSifBindRpc(&client, LATE_SID, 0);
        bound.Signal();
      });
  ASSERT_GE(cpu.StartThread(server, nullptr), 0);
  bound.Wait();
  binder.join();
  EXPECT_EQ(client.server, &late.server);

  sceSifClientData missing{};
  const uint64_t before = console::sched::Clock::Get().NowNanos();
  EXPECT_EQ(sceSifBindRpc(&missing, 0x7779, 0), 0);
  EXPECT_EQ(missing.server, nullptr);
  EXPECT_GE(console::sched::Clock::Get().NowNanos() - before, 1000000000u);
}
