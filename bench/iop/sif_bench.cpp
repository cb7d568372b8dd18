// sif_bench.cpp -- a synchronous RPC round trip to the echo server from a main-processor
// thread (free, pinned to one host processor, under a parallel load, both; beside a futex
// semaphore's round trip in the same run), and SIF DMA of 64 KiB in both directions.
#include <benchmark/benchmark.h>

#include "bench/console/host_conditions.h"

#include <cstdlib>
#include <cstring>

#include "console/base/scheduler.h"
#include "console/ee/heap.h"
#include "console/ee/memory.h"
#include "console/ee/sif.h"
#include "console/iop/iop_local.h"
#include "console/iop/sysmem.h"
#include "tests/iop/echo/echo_server.h"

namespace
{
struct Console
{
  sceSifClientData client;
  uint8_t* send = nullptr;
  uint8_t* recv = nullptr;
  uint32_t iop_block = 0;

  Console()
  {
    console::ee::InitMemory();
    console::ee::InitHeap();
    console::sched::Ee().AdoptCurrentThread(1, "bench");
    console::iop::CrossWait done;
    console::sched::Cpu& iop = console::sched::Iop();
    const int id = iop.CreateThread(
        [&](void*)
        {
          char name[] = "echo";
          char* argv[] = {name, nullptr};
          if (echo::EchoStart(1, argv) != 0)
            std::abort();
          done.Signal();
        },
        8, "start");
    iop.StartThread(id, nullptr);
    done.Wait();
    if (sceSifBindRpc(&client, echo::ECHO_SID, 0) != 0 || !client.server)
      std::abort();
    send = static_cast<uint8_t*>(console::ee::HeapAllocAligned(64, 65536));
    recv = static_cast<uint8_t*>(console::ee::HeapAllocAligned(64, 65536));
    iop_block = console::iop::AllocSysMemoryAddr(console::iop::ALLOC_FIRST, 65536);
    std::memset(send, 0x5A, 65536);
  }
};

Console& Get()
{
  static Console c;
  return c;
}

void BM_RpcRoundTrip(benchmark::State& state)
{
  Console& c = Get();
  const int size = static_cast<int>(state.range(0));
  bench_host::UnderCondition(state, 1,
                             [&]
                             {
                               for (auto _ : state)
                               {
                                 if (sceSifCallRpc(&c.client, echo::ECHO_FN_ECHO, 0, c.send, size,
                                                   c.recv, size, nullptr, nullptr) != 0)
                                   state.SkipWithError("call failed");
                               }
                             });
}
BENCHMARK(BM_RpcRoundTrip)
    ->ArgsProduct({{16, 4096}, {0, 1, 2, 3}})
    ->ArgNames({"bytes", "host"})
    ->UseRealTime();

void BM_FutexSemaphoreRoundTrip(benchmark::State& state)
{
  bench_host::UnderCondition(state, 0, [&] { bench_host::FutexRoundTrips(state); });
}
BENCHMARK(BM_FutexSemaphoreRoundTrip)->DenseRange(0, 3)->ArgName("host")->UseRealTime();

void BM_SifDmaToIop(benchmark::State& state)
{
  Console& c = Get();
  for (auto _ : state)
    console::ee::IopWrite(c.iop_block, c.send, 65536);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 65536);
}
BENCHMARK(BM_SifDmaToIop);

void BM_SifDmaToEe(benchmark::State& state)
{
  Console& c = Get();
  for (auto _ : state)
    console::ee::IopRead(c.recv, c.iop_block, 65536);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 65536);
}
BENCHMARK(BM_SifDmaToEe);
} // namespace
