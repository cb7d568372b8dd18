// track_load_bench.cpp -- the game's whole track load (track_Load of the largest generated
// track: its four sets, the shared race sets it queues and the run-time structures built over
// them) from KESH.IMG through the car racer's port server in process (real clock), against
// plain diReadSync reads of the same files (each set and the companions its load streams), one
// request a file.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "car/core/mode.h"
#include "car/core/race.h"
#include "car/core/res.h"
#include "car/core/track.h"
#include "car/core/view.h"
#include "console/ee/heap.h"
#include "port/di_rpc_ee.h"
#include "bench/car/kesh_bench_disc.h"
#include "tools/mkkeshdata/kesh_content.h"

namespace
{
constexpr int TRACK = kesh_content::LARGEST_TRACK;

bool Setup()
{
  static bool done = false, ok = false;
  if (done)
    return ok;
  done = true;
  if (!kesh_bench::StartDisc("car_track_load_bench"))
    return false;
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
  size_t files = 0;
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
    // The files the load brought in, each set with the texture and object companions its
    // load streams, read again plainly, each in one request.
    state.PauseTiming();
    struct Read
    {
      int index;
      kesh_bench::DiscFile file;
    };
    std::vector<Read> reads;
    std::vector<int> sets;
    const std::vector<bool> after = Loaded();
    int32_t largest = 0;
    bytes = 0;
    for (int i = 0; i < RES_FILE_COUNT; ++i)
      if (after[size_t(i)] && !before[size_t(i)])
      {
        const std::vector<kesh_bench::DiscFile> found = kesh_bench::FilesOfSet(i);
        if (found.empty())
        {
          state.SkipWithError("a loaded file is not on the disc");
          return;
        }
        sets.push_back(i);
        for (const kesh_bench::DiscFile& f : found)
        {
          reads.push_back({i, f});
          bytes += uint64_t(f.size);
          largest = std::max(largest, f.size);
        }
      }
    files = reads.size();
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
      if (diReadSync(r.file.file, buffer, 0, r.file.size) != r.file.size)
      {
        state.SkipWithError("a plain read failed");
        return;
      }
    const auto t3 = Clock::now();
    state.PauseTiming();
    track_Unload(TRACK);
    for (const int i : sets)
      res_UnloadFile(i);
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
  state.counters["files"] = static_cast<double>(files);
  state.counters["rounds"] = rounds;
  state.counters["load_ms"] = 1e3 * loadSeconds / rounds;
  state.counters["plain_ms"] = 1e3 * plainSeconds / rounds;
  state.counters["load_over_plain"] = loadSeconds / plainSeconds;
}
BENCHMARK(BM_TrackLoadAgainstPlainReads)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
} // namespace
