// client_bench.cpp -- sequential reads of a 16 MB file through the main processor's client:
// each 16 KB piece one RPC to the driver module, read from a folder disc through the sector
// cache and block buffers, sent by SIF DMA into the bounce buffer and copied out.
#include <benchmark/benchmark.h>

#include <vector>

#include "console/ee/heap.h"
#include "port/bgm_rpc_ee.h"
#include "tests/musicdrv/musicdrv_support.h"

namespace
{
using namespace musicdrv_test;

void BM_ClientSequentialRead(benchmark::State& state)
{
  constexpr uint32_t SIZE = 16u << 20;
  static int32_t handle = 0;
  if (!handle)
  {
    InitEe();
    MakeDriverDisc("bench", MUSICDRV_IRX, "MUSICDRV", "VXGDF/VTQUARN.GDF",
                   mkgdf::Build({{"big.bin", Noise(SIZE, 7)}}));
    if (!BootDriver("MUSICDRV") || eeGdfInit(64, 64) != 1)
    {
      state.SkipWithError("driver did not start");
      return;
    }
    handle = eeGdfOpen("cdrom0:big.bin", 1);
  }
  auto* buffer =
      static_cast<uint8_t*>(console::ee::HeapAllocAligned(64, static_cast<size_t>(state.range(0))));
  uint64_t bytes = 0;
  for (auto _ : state)
  {
    const int32_t n = eeGdfRead(handle, buffer, static_cast<int32_t>(state.range(0)), 0x20);
    bytes += static_cast<uint64_t>(n);
    if (n < state.range(0))
      eeGdfSeek(handle, 0, 0);
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  console::ee::HeapFree(buffer);
}
// Wall time: the work is spread over both processors' threads.
BENCHMARK(BM_ClientSequentialRead)->Arg(16384)->Arg(1 << 20)->UseRealTime();
} // namespace
