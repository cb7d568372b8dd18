// frame_bench.cpp -- the polygon driving game's whole machine per frame as a player runs it, on
// the generated ROM set: RunFrame (the pad, four 68010 slices with the display list, one 3D
// pipeline run and the simulation step the program triggers, the sound commands), Render and
// the mix of one frame's sound (800 samples at 48 kHz), in a race driven round the road loop
// (a new race when one ends). The goal is under 1.67 ms a frame on the real clock.
//
//   build/release/bench/tarnvelo/tarnvelo_frame_bench
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "console/base/settings.h"
#include "console/ee/kernel.h"
#include "framework/source/PersistentData.h"
#include "framework/source/platfile.h"
#include "framework/source/resfile.h"
#include "tests/kelvrin/kelvrin_fake_framework.h"
#include "voruzid/ClassicBoard/include/Adsp.h"
#include "voruzid/ClassicBoard/include/Coprocessors.h"
#include "voruzid/Tarnvelo_Unit/include/SimDsp.h"
#include "voruzid/Tarnvelo_Unit/include/SimDspModel.h"
#include "voruzid/Tarnvelo_Unit/include/TarnveloGame.h"

namespace
{
namespace fs = std::filesystem;

// The stick that keeps the car near the middle of the loop's record under wheel 0.
int Stick()
{
  const SimDspModelState& s = g_simModel.s;
  const SimDspRoadRecord& r = g_simModel.road[std::clamp(s.road[0], 1, SIM_ROAD_RECORDS - 1)];
  float p[3];
  SimDspPosition(p);
  const double nx = r.m[1] / 16384.0, ny = r.m[4] / 16384.0;
  const double inward = (p[0] - r.origin[0] / 40.0) * nx + (p[1] - r.origin[1] / 40.0) * ny;
  const double heading = s.body.f[0] * nx + s.body.f[3] * ny;
  const double turn = std::clamp(0.6 - 0.1 * inward - 2.0 * heading, -1.0, 1.0);
  return std::clamp(128 + static_cast<int>(127 * turn), 0, 255);
}

void BM_WholeFrame(benchmark::State& state)
{
  console::ee::InitKernel();
  const std::string archive = TARNVELO_ARCHIVE;
  if (archive.empty() || !fs::exists(archive))
  {
    state.SkipWithError("no generated ROM set (configure with binutils for m68k installed)");
    return;
  }
  const fs::path root =
      fs::temp_directory_path() / ("tarnvelo-bench-" + std::to_string(::getpid()));
  fs::create_directories(root / "classic");
  fs::copy_file(archive, root / "classic/tarn.sr", fs::copy_options::overwrite_existing);
  console::SetSetting("CONSOLE_HOST_ROOT", root.string());
  SetMediaMode(MEDIA_HOST);
  kelvrintest::FakeFramework fw;
  std::vector<uint8_t> block(PD_BLOCK_SIZE, 0);
  fw.LoadGameInfoFromStorage(block.data());
  gFramework = &fw;
  auto game = std::make_unique<Tarnvelo_Game>();
  game->Init();
  std::vector<int16_t> left(800), right(800);
  int frame = 0;
  int64_t raceFrames = 0, polygons = 0, steps = 0;
  const uint32_t steps0 = g_sim.steps;
  for (auto _ : state)
  {
    raceFrames += game->IsGameRunning() ? 1 : 0;
    polygons += g_adsp.run.polygons;
    if (!game->IsGameRunning())
    {
      fw.SetPad(0, (frame / 4) & 1 ? 0x10 : 0, 128); // START, released, until a race runs
    }
    else
      fw.SetPad(0, static_cast<int16_t>(g_simModel.out.speedometer) < 160 ? 0x2000000 : 0, Stick());
    game->RunFrame();
    game->Render();
    game->MixSound(left.data(), right.data(), 800, 1);
    ++frame;
  }
  // The Time column is the frame's cost; this is its rate (60 fields/s needs 60).
  state.counters["frames/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  // What the frames held: the share in a race, pipeline polygons and simulation steps a frame.
  const double n = std::max<double>(1, static_cast<double>(state.iterations()));
  steps = static_cast<int64_t>(g_sim.steps - steps0);
  state.counters["in race"] = static_cast<double>(raceFrames) / n;
  state.counters["polygons"] = static_cast<double>(polygons) / n;
  state.counters["steps"] = static_cast<double>(steps) / n;
  fw.DestroyLayers();
  gFramework = nullptr;
  UnloadResFile();
  fs::remove_all(root);
}
BENCHMARK(BM_WholeFrame)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(5.0);
} // namespace
