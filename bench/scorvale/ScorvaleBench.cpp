// The top-down racer's whole machine per frame as a player runs it: RunFrame, Render and the
// mix of one frame's sound (735 samples at 44.1 kHz), on the generated archive, in a race with
// the wheel turning and the pedal held. The goal is under 1.67 ms a frame on the real clock.
//
//   build/release/bench/scorvale/scorvale_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "console/base/settings.h"
#include "console/ee/kernel.h"
#include "framework/source/PersistentData.h"
#include "framework/source/layer.h"
#include "framework/source/platfile.h"
#include "framework/source/resfile.h"
#include "tests/kelvrin/kelvrin_fake_framework.h"
#include "voruzid/Scorvale_Unit/include/GameScorvale.h"
#include "voruzid/common/MachineAssert.h"

namespace
{
namespace fs = std::filesystem;

void IgnoreReport(const char*, const char*, bool*, const char*, int) {}

void BM_WholeFrame(benchmark::State& state)
{
  console::ee::InitKernel();
  SetMachineAssertHandler(&IgnoreReport);
  const std::string dir = SCORVALE_CONTENT_DIR;
  if (dir.empty() || !fs::exists(fs::path(dir) / "scorvale.sr"))
  {
    state.SkipWithError("no generated archive (configure with binutils for m68k installed)");
    return;
  }
  const fs::path root =
      fs::temp_directory_path() / ("scorvale-bench-" + std::to_string(::getpid()));
  fs::create_directories(root / "classic");
  fs::copy_file(fs::path(dir) / "scorvale.sr", root / "classic/scorvale.sr",
                fs::copy_options::overwrite_existing);
  console::SetSetting("CONSOLE_HOST_ROOT", root.string());
  SetMediaMode(MEDIA_HOST);
  kelvrintest::FakeFramework fw;
  std::vector<uint8_t> block(PD_BLOCK_SIZE, 0);
  fw.LoadGameInfoFromStorage(block.data());
  gFramework = &fw;
  auto game = std::make_unique<GameScorvale>();
  game->Init();
  fw.SetPad(0, 0x10);
  game->RunFrame();
  std::vector<int16_t> left(735), right(735);
  int frame = 0;
  for (auto _ : state)
  {
    fw.SetPad(0, 0x2000000 | ((frame / 60) & 1 ? 0x2000 : 0x1000));
    game->RunFrame();
    game->Render();
    game->MixSound(left.data(), right.data(), 735, 1);
    ++frame;
  }
  // The Time column is the frame's cost; this is its rate (60 fields/s needs 60).
  state.counters["frames/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  fw.DestroyLayers();
  gFramework = nullptr;
  UnloadResFile();
  fs::remove_all(root);
}
BENCHMARK(BM_WholeFrame)->UseRealTime()->Unit(benchmark::kMillisecond);
} // namespace
