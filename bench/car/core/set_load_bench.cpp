// set_load_bench.cpp -- the four sets of the largest generated track (track, worlds, road,
// path: about 4.4 MB) loaded and linked by res_Load from KESH.IMG through the port server in
// process (real clock), with their texture and object pairs, against plain diReadSync reads of
// the same files in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "car/core/res.h"
#include "console/ee/heap.h"
#include "port/di_rpc_ee.h"
#include "bench/car/kesh_bench_disc.h"
#include "tools/mkkeshdata/kesh_content.h"

namespace
{
constexpr int TRACK = kesh_content::LARGEST_TRACK;
// Both sides of the comparison use these four indices: res_Load takes them directly, and Setup
// passes them to FilesOfSet to find the plain reads.
const int FILES[4] = {RES_FIRST_TRACK + TRACK, RES_FIRST_WORLDS + TRACK, RES_FIRST_ROAD + TRACK,
                      RES_FIRST_PATH + TRACK};

std::vector<kesh_bench::DiscFile> g_plain;
void* g_plainBuffer = nullptr;
uint64_t g_bytes = 0;

bool Setup()
{
  // The benchmark library may call the benchmark function several times while it settles the
  // iteration count, so the disc start and the file list must happen once. A failure is remembered
  // too, and is not retried.
  static bool done = false, ok = false;
  if (done)
    return ok;
  done = true;
  if (!kesh_bench::StartDisc("car_set_load_bench"))
    return false;
  int32_t largest = 0;
  for (int index : FILES)
  {
    const std::vector<kesh_bench::DiscFile> files = kesh_bench::FilesOfSet(index);
    // Empty means the set file itself was not found; a missing companion only shortens the list.
    if (files.empty())
      return false;
    g_plain.insert(g_plain.end(), files.begin(), files.end());
  }
  for (const kesh_bench::DiscFile& f : g_plain)
  {
    largest = std::max(largest, f.size);
    g_bytes += static_cast<uint64_t>(f.size);
  }
  // One buffer, sized for the largest file, serves every plain read, each overwriting the last.
  g_plainBuffer = console::ee::HeapAllocAligned(64, static_cast<size_t>(largest) + 64);
  ok = g_plainBuffer != nullptr;
  return ok;
}

void BM_TrackSetsAgainstPlainReads(benchmark::State& state)
{
  if (!Setup())
  {
    state.SkipWithError("KESH.IMG could not be opened");
    return;
  }
  using Clock = std::chrono::steady_clock;
  double loadSeconds = 0, plainSeconds = 0, allocSeconds = 0;
  for (auto _ : state)
  {
    int slots[4];
    const auto t0 = Clock::now();
    for (int i = 0; i < 4; ++i)
    {
      slots[i] = res_Load(FILES[i], 0, 0, 0, nullptr);
      if (slots[i] < 0 || !res_IsLoaded(slots[i]))
      {
        state.SkipWithError("a track set did not load");
        return;
      }
    }
    const auto t1 = Clock::now();
    for (const kesh_bench::DiscFile& p : g_plain)
      if (diReadSync(p.file, g_plainBuffer, 0, p.size) != p.size)
      {
        state.SkipWithError("a plain read failed");
        return;
      }
    const auto t2 = Clock::now();
    // The sets must go before the next round, or res_Load would not start from the same state.
    // This falls between t2 and t3, so no counter includes it.
    for (int slot : slots)
      res_Unload(slot, 0);
    // The allocations alone: the four buffers taken and given back.
    const auto t3 = Clock::now();
    for (int i = 0; i < 4; ++i)
      slots[i] = res_AllocSlot(FILES[i], 0, nullptr);
    const auto t4 = Clock::now();
    for (int slot : slots)
      res_Unload(slot, 0);
    loadSeconds += std::chrono::duration<double>(t1 - t0).count();
    plainSeconds += std::chrono::duration<double>(t2 - t1).count();
    allocSeconds += std::chrono::duration<double>(t4 - t3).count();
  }
  // The counters use the summed spans, whereas the benchmark's own time per iteration also covers
  // the unloading and the allocation pass.
  const double n = static_cast<double>(state.iterations());
  const double mb = static_cast<double>(g_bytes) / (1024.0 * 1024.0);
  state.counters["set_MB"] = mb;
  state.counters["files"] = static_cast<double>(g_plain.size());
  state.counters["load_MBps"] = mb * n / loadSeconds;
  state.counters["plain_MBps"] = mb * n / plainSeconds;
  // Above 1 the linked load beats the plain reads: 0.3 s plain against 0.4 s loading gives 0.75.
  state.counters["ratio"] = plainSeconds / loadSeconds;
  // Mean microseconds for all four slots together, not for each.
  state.counters["alloc_us"] = 1e6 * allocSeconds / n;
}
BENCHMARK(BM_TrackSetsAgainstPlainReads)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
} // namespace
