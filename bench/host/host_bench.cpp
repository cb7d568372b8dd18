// host_bench.cpp -- the host backends' hot paths: presenting a field headless, encoding a
// 640x448 PNG, appending a field's sound to the WAV.
#include "console/base/settings.h"
#include "console/host/backend.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

using namespace console::host;

namespace
{
constexpr uint32_t WIDTH = 640, HEIGHT = 448;

// Something like a drawn frame: shaded background and flat boxes (pattern 0), or noise, the
// worst case for the encoder (pattern 1).
std::vector<uint32_t> TestFrame(int pattern)
{
  std::vector<uint32_t> pixels(size_t(WIDTH) * HEIGHT);
  std::mt19937 rng(1);
  for (uint32_t y = 0; y < HEIGHT; ++y)
    for (uint32_t x = 0; x < WIDTH; ++x)
    {
      uint32_t p = 0x80000000u | (y * 255 / HEIGHT) << 16 | (x * 255 / WIDTH) << 8 | 0x40;
      if ((x / 80 + y / 64) % 5 == 0)
        p = 0x80204060u;
      pixels[size_t(y) * WIDTH + x] = pattern ? rng() : p;
    }
  return pixels;
}

std::string TempPath(const char* name)
{
  return (std::filesystem::temp_directory_path() /
          (std::string("host-bench-") + std::to_string(getpid()) + "-" + name))
      .string();
}

void BM_PresentFrameHeadless(benchmark::State& state)
{
  console::SetSetting("CONSOLE_VIDEO", "headless");
  console::SetSetting("CONSOLE_SCREENSHOTS", "");
  const std::vector<uint32_t> pixels = TestFrame(0);
  uint64_t field = 0;
  for (auto _ : state)
    PresentFrame(Frame{WIDTH, HEIGHT, pixels.data(), field++});
  ShutdownBackends();
}
BENCHMARK(BM_PresentFrameHeadless);

void BM_WritePng640x448(benchmark::State& state)
{
  const std::vector<uint32_t> pixels = TestFrame(int(state.range(0)));
  const std::string path = TempPath("frame.png");
  for (auto _ : state)
    benchmark::DoNotOptimize(WritePng(path, Frame{WIDTH, HEIGHT, pixels.data(), 0}));
  state.counters["bytes"] = double(std::filesystem::file_size(path));
  std::remove(path.c_str());
  state.SetLabel(state.range(0) ? "noise" : "drawn");
}
BENCHMARK(BM_WritePng640x448)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_QueueAudioWavField(benchmark::State& state)
{
  const std::string path = TempPath("sound.wav");
  console::SetSetting("CONSOLE_AUDIO", "headless");
  console::SetSetting("CONSOLE_WAV", path);
  const std::vector<int16_t> field(800 * 2, 1000); // one NTSC field of 48 kHz stereo
  for (auto _ : state)
    QueueAudio(field.data(), 800);
  ShutdownBackends();
  std::remove(path.c_str());
  console::SetSetting("CONSOLE_WAV", "");
}
BENCHMARK(BM_QueueAudioWavField);
} // namespace
