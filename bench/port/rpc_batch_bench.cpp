// rpc_batch_bench.cpp -- cost of one frame's batch on the RPC client: N voice commands built
// into the batch buffer, then the flush (batch call and status call) to an in-process
// stand-in server; and the build alone.
#include <benchmark/benchmark.h>

#include "port/rpc_ee.h"
#include "port/sound_rpc_ee.h"
#include "tests/port/rpc/fake_server.h"

namespace
{
void Start()
{
  static bool s_started = false;
  if (s_started)
    return;
  s_started = true;
  fake_server::Start();
  eeRpcInit(0);
}

void Build(int64_t commands)
{
  for (int64_t i = 0; i < commands; ++i)
  {
    const SndVoicePlay r{static_cast<uint32_t>(i & 1),
                         static_cast<uint32_t>(i % 24),
                         0x9100,
                         0x1000,
                         0x3FFF,
                         0x3FFF,
                         0};
    eeRpcSendCommand(SND_CMD_PLAY | RPC_CMD_BATCH, &r);
  }
}

void BM_BatchBuildAndFlush(benchmark::State& state)
{
  Start();
  for (auto _ : state)
  {
    Build(state.range(0));
    eeRpcFlushBatch();
    fake_server::Get().log.clear();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BatchBuildAndFlush)->Arg(0)->Arg(4)->Arg(16)->Arg(48)->Arg(127);

void BM_BatchBuildOnly(benchmark::State& state)
{
  Start();
  for (auto _ : state)
  {
    Build(state.range(0));
    benchmark::DoNotOptimize(eeRpcBatchBytes());
    state.PauseTiming();
    eeRpcFlushBatch();
    fake_server::Get().log.clear();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BatchBuildOnly)->Arg(16)->Arg(127);
} // namespace
