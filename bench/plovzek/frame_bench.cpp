// frame_bench.cpp -- the tube racer's whole machine per frame on the generated ROM set, as the
// framework runs it: the 95,996 cycles with their hooks, one pipeline run, one display list,
// Render and MixSound (800 samples), during a race with the stick moving. Beside it the
// pipeline run alone and the list alone, from the same frame's state.
//
//   build/release/bench/plovzek/plovzek_frame_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "console/base/settings.h"
#include "console/ee/kernel.h"
#include "framework/source/platfile.h"
#include "framework/source/resfile.h"
#include "tests/kelvrin/kelvrin_fake_framework.h"
#include "voruzid/Plovzek_Unit/include/PlovzekAdsp.h"
#include "voruzid/Plovzek_Unit/include/PlovzekBoard.h"
#include "voruzid/ClassicBoard/include/Adsp.h"
#include "voruzid/Plovzek_Unit/include/PlovzekGame.h"
#include "voruzid/Plovzek_Unit/include/PlovzekGsp.h"

namespace
{
namespace fs = std::filesystem;

struct Machine
{
  kelvrintest::FakeFramework fw;
  std::unique_ptr<Plovzek_Game> game;
  bool ok = false;

  Machine()
  {
    console::ee::InitKernel();
    const fs::path root =
        fs::temp_directory_path() / ("plovzek-bench-" + std::to_string(::getpid()));
    if (!fs::exists(PLOVZEK_ARCHIVE))
      return;
    fs::create_directories(root / "classic");
    fs::copy_file(PLOVZEK_ARCHIVE, root / "classic/plov.sr", fs::copy_options::overwrite_existing);
    console::SetSetting("CONSOLE_HOST_ROOT", root.string());
    SetMediaMode(MEDIA_HOST);
    gFramework = &fw;
    game = std::make_unique<Plovzek_Game>();
    game->Init();
    UnloadResFile();
    fs::remove_all(root);
    // Into a race.
    fw.SetPad(0, 0x40000, 128);
    for (int i = 0; i < 4; i++)
      game->RunFrame();
    fw.SetPad(0, 0, 128);
    ok = true;
  }
};
Machine& M()
{
  static Machine m;
  return m;
}

void BM_WholeFrame(benchmark::State& state)
{
  Machine& m = M();
  if (!m.ok)
  {
    state.SkipWithError("no generated ROM set");
    return;
  }
  std::vector<int16_t> left(800), right(800);
  int frame = 0;
  for (auto _ : state)
  {
    // The stick sweeps across every 2 s so the camera keeps crossing the tube.
    m.fw.SetPad(0, 0, (frame / 30) % 4 < 2 ? 40 : 220);
    m.game->RunFrame();
    m.game->Render();
    m.game->MixSound(left.data(), right.data(), 800, 1);
    frame++;
  }
  state.counters["polygons"] = g_plovzekAdsp.run.polygons;
}
BENCHMARK(BM_WholeFrame)->Unit(benchmark::kMicrosecond);

void BM_PipelineRun(benchmark::State& state)
{
  Machine& m = M();
  if (!m.ok)
  {
    state.SkipWithError("no generated ROM set");
    return;
  }
  for (auto _ : state)
  {
    AdspDataWrite(PLOVZEK_ADSP_RUN_WORD, 0);
    PlovzekAdspStart();
  }
  state.counters["polygons"] = g_plovzekAdsp.run.polygons;
}
BENCHMARK(BM_PipelineRun)->Unit(benchmark::kMicrosecond);

void BM_DisplayList(benchmark::State& state)
{
  Machine& m = M();
  if (!m.ok)
  {
    state.SkipWithError("no generated ROM set");
    return;
  }
  const uint32_t first = ((PLOVZEK_LIST0 + 0x400000u) >> 3) + PLOVZEK_FIRST_COMMAND_BYTES;
  for (auto _ : state)
    PlovzekGspRunDisplayList(first);
}
BENCHMARK(BM_DisplayList)->Unit(benchmark::kMicrosecond);
} // namespace
