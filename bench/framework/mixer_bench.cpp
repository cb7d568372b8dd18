// mixer_bench.cpp -- the sound layer's mixer with all 12 voices playing: one field of output
// (800 samples at 48 kHz) per iteration, so items per second / 60 is the speed in real time.
#include "framework/source/MC_DFSound.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

namespace
{
void BM_Mix12Voices(benchmark::State& state)
{
  MC::DFSound_ResetEvents();
  MC::DFSound_Init();
  std::vector<MC::DIRECTSOUNDBUFFER*> buffers;
  const uint32_t rates[3] = {22050, 44100, 11025};
  for (int v = 0; v < 12; v++)
  {
    MC::WAVEFORMATEX f{};
    f.wFormatTag = 1;
    f.nChannels = uint16_t(v % 2 + 1);
    f.nSamplesPerSec = rates[v % 3];
    f.nBlockAlign = uint16_t(2 * f.nChannels);
    f.wBitsPerSample = 16;
    auto* b = MC::CreateSoundBufferFromFormat(&f, 2 * 65536, nullptr);
    for (uint32_t i = 0; i < 65536; i++)
      b->memory[i] = int16_t(8000 * std::sin(0.01 * (v + 1) * i));
    b->SetFrequency(f.nSamplesPerSec);
    b->SetVolume(-100 * v);
    b->Play(0, 0, MC::DSBPLAY_LOOPING);
    buffers.push_back(b);
  }
  std::vector<int16_t> left(800), right(800);
  for (auto _ : state)
  {
    MC::DFSound_Mix(left.data(), right.data(), 800, 1);
    benchmark::DoNotOptimize(left.data());
    benchmark::DoNotOptimize(right.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 800);
  state.counters["x_realtime"] =
      benchmark::Counter(double(state.iterations()) * 800 / 48000.0, benchmark::Counter::kIsRate);
  for (auto* b : buffers)
    MC::Release(b);
  MC::DFSound_ResetEvents();
  MC::DFSound_Deinit();
}
BENCHMARK(BM_Mix12Voices);
} // namespace
