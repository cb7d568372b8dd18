// server_bench.cpp -- the port server in process: read throughput through the asynchronous
// loader from a warm folder disc and from one with read latency (ten requests in flight), and
// the cost of a batch that plays 48 voices and commits them. The console runs on the real
// clock unless CONSOLE_CLOCK says otherwise.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <deque>

#include "console/hw/disc.h"

#include "iop/portserver/rpc_iop.h"
#include "tests/portserver/di_support.h"
#include "tests/portserver/server_support.h"

namespace
{
using namespace ps_test;

constexpr uint32_t FILE_BYTES = 8u << 20;
uint32_t g_file = 0;
const int s_default_clock = (setenv("CONSOLE_CLOCK", "real", 0), 0);

void Setup()
{
  static bool done = false;
  if (done)
    return;
  done = true;
  StartServer(true);
  const di_test::Bytes image =
      di_test::BuildImage({di_test::File("big.bin", di_test::Noise(FILE_BYTES, 7))});
  WriteDiscFile("BENCH.IMG", image);
  Call(0x80010002, Args().S("\\BENCH.IMG;1"), 4);
  g_file = Call(0x80010004, Args().S("big.bin"), 4)[0];
}

void BM_ReadThroughLoader(benchmark::State& state)
{
  Setup();
  const uint32_t piece = static_cast<uint32_t>(state.range(0));
  const auto disc = console::hw::CurrentDisc();
  if (!disc)
  {
    state.SkipWithError("no disc");
    return;
  }
  // Each disc read of a 16 KB block takes this much longer (0: a warm folder disc).
  disc->SetLatencyUs(static_cast<uint32_t>(state.range(1)));
  static uint8_t* dst = EeBuffer(FILE_BYTES);
  if (!dst)
  {
    state.SkipWithError("no main memory for the destination");
    return;
  }
  uint64_t polls = 0; // polls that found the front request not done yet
  for (auto _ : state)
  {
    std::deque<uint32_t> flight;
    auto finish = [&]
    {
      while (!Call(0x80010011, Args().W(flight.front()), 8)[0])
      {
        ++polls;
      }
      flight.pop_front();
    };
    for (uint32_t at = 0; at < FILE_BYTES; at += piece)
    {
      if (flight.size() == 10)
        finish();
      flight.push_back(
          Call(0x80010010, Args().W(g_file).W(EeAddress(dst + at)).W(at).W(piece).W(0), 4)[0]);
    }
    while (!flight.empty())
      finish();
  }
  disc->SetLatencyUs(0);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * FILE_BYTES);
  state.counters["polls"] =
      benchmark::Counter(static_cast<double>(polls), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ReadThroughLoader)
    ->ArgsProduct({{16384, 32768, 65536, 262144}, {0, 200}})
    ->ArgNames({"bytes", "latency_us"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_BatchCommit48Voices(benchmark::State& state)
{
  Setup();
  Args batch;
  for (int v = 0; v < 48; ++v)
    batch.W(0x00030002).W(v / 24).W(v % 24).W(0x9100).W(0x1000).W(0x2000).W(0x2000).W(v & 1);
  for (int v = 0; v < 48; ++v)
    batch.W(0x00030004).W(v / 24).W(v % 24);
  batch.W(RPC_BATCH_END);
  for (auto _ : state)
    SendBatch(batch.bytes());
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 48);
}
BENCHMARK(BM_BatchCommit48Voices)->Unit(benchmark::kMicrosecond)->UseRealTime();
} // namespace
