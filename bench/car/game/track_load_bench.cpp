// track_load_bench.cpp -- the game's whole track load (track_Load of the largest generated
// track: its four sets, the shared race sets it queues and the run-time structures built over
// them) from KESH.IMG through the car racer's port server in process (real clock), against
// plain diReadSync reads of the same files, one request a file as res_Load makes them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "car/core/heap.h"
#include "car/core/mode.h"
#include "car/core/race.h"
#include "car/core/res.h"
#include "car/core/track.h"
#include "car/core/view.h"
#include "console/base/settings.h"
#include "console/ee/heap.h"
#include "console/ee/sif.h"
#include "port/di_rpc_ee.h"
#include "port/rpc_ee.h"
#include "tests/iop/iop_fixture.h"
#include "tools/mkkeshdata/kesh_content.h"

int rpcIopStart(int argc, char** argv);

namespace
{
constexpr int TRACK = kesh_content::LARGEST_TRACK;

bool Setup()
{
  static bool done = false, ok = false;
  if (done)
    return ok;
  done = true;
  console::SetSetting("CONSOLE_HOST_ROOT", KESH_DATA_DIR);
  iop_test::InitConsole();
  console::ee::InitHeap();
  iop_test::MakeDisc("car_track_load_bench");
  iop_test::RunOnIop([] { rpcIopStart(0, nullptr); }, 8);
  sceSifInitRpc(0);
  eeRpcInit(0);
  diInit();
  if (diOpenImage("host0:KESH.IMG") < 0)
    return false;
  heap_Init(500, 250);
  for (int held : {5, 40, 44, 45, RES_FIRST_CAR})
    res_Retain(res_Load(held, 0, 0, 0, nullptr));
  g_gameMode = MODE_RACING;
  g_gameType = 0;
  g_numViews = 1;
  g_trackIndex = TRACK;
  ok = true;
  return ok;
}

std::vector<bool> Loaded()
{
  std::vector<bool> loaded(RES_FILE_COUNT);
  for (int i = 0; i < RES_FILE_COUNT; ++i)
  {
    const int slot = res_Find(i);
    loaded[size_t(i)] = slot >= 0 && res_IsLoaded(slot);
  }
  return loaded;
}

void BM_TrackLoadAgainstPlainReads(benchmark::State& state)
{
  if (!Setup())
  {
    state.SkipWithError("KESH.IMG could not be opened");
    return;
  }
  using Clock = std::chrono::steady_clock;
  double loadSeconds = 0, plainSeconds = 0;
  uint64_t bytes = 0;
  int rounds = 0;
  void* buffer = nullptr;
  int32_t bufferSize = 0;
  const std::vector<bool> before = Loaded();
  for (auto _ : state)
  {
    const auto t0 = Clock::now();
    while (!track_Load(TRACK, 1, 0))
      if (track_Failed())
      {
        state.SkipWithError("the track did not load");
        return;
      }
    const auto t1 = Clock::now();
    // The files the load brought in, read again plainly, each in one request.
    state.PauseTiming();
    struct Read
    {
      int index;
      int32_t file, size;
    };
    std::vector<Read> reads;
    const std::vector<bool> after = Loaded();
    int32_t largest = 0;
    bytes = 0;
    for (int i = 0; i < RES_FILE_COUNT; ++i)
      if (after[size_t(i)] && !before[size_t(i)])
      {
        char path[64];
        std::snprintf(path, sizeof path, "ps2all\\%s", g_gameFileTable.name[i]);
        Read r = {i, -1, 0};
        r.file = diSearchFile(path, &r.size, nullptr, nullptr, nullptr);
        if (r.file < 0)
        {
          state.SkipWithError("a loaded file is not on the disc");
          return;
        }
        reads.push_back(r);
        bytes += uint64_t(r.size);
        largest = std::max(largest, r.size);
      }
    const bool first = largest > bufferSize;
    if (first)
    {
      console::ee::HeapFree(buffer);
      buffer = console::ee::HeapAllocAligned(64, size_t(largest) + 64);
      bufferSize = largest;
    }
    state.ResumeTiming();
    const auto t2 = Clock::now();
    for (const Read& r : reads)
      if (diReadSync(r.file, buffer, 0, r.size) != r.size)
      {
        state.SkipWithError("a plain read failed");
        return;
      }
    const auto t3 = Clock::now();
    state.PauseTiming();
    track_Unload(TRACK);
    for (const Read& r : reads)
      res_UnloadFile(r.index);
    state.ResumeTiming();
    // The first round finds the files and makes room; it is not counted.
    if (!first)
    {
      loadSeconds += std::chrono::duration<double>(t1 - t0).count();
      plainSeconds += std::chrono::duration<double>(t3 - t2).count();
      rounds++;
    }
  }
  console::ee::HeapFree(buffer);
  const double mb = static_cast<double>(bytes) / (1024.0 * 1024.0);
  state.counters["load_MB"] = mb;
  state.counters["rounds"] = rounds;
  state.counters["load_ms"] = 1e3 * loadSeconds / rounds;
  state.counters["plain_ms"] = 1e3 * plainSeconds / rounds;
  state.counters["load_over_plain"] = loadSeconds / plainSeconds;
}
BENCHMARK(BM_TrackLoadAgainstPlainReads)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
} // namespace
