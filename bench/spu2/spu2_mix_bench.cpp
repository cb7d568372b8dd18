// spu2_mix_bench.cpp -- cost of mixing the sound processor: all 48 voices looping at assorted
// pitches with envelopes, effect sends and the sound-data input running, against real time.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "console/hw/spu2.h"
#include "console/iop/libsd.h"
#include "console/iop/ram.h"
#include "tools/spu2adpcm/adpcm_encode.h"

namespace
{
namespace sd = console::iop::sd;
namespace spu2 = console::hw::spu2;

constexpr size_t SECOND = 48000;

// Keys `voices` voices per core on looping tones: pitches spread over 0x0800-0x17F0 (samples of
// 24-72 kHz, one decoded sample a frame on average), or all at the highest pitch 0x3FFF (four).
void Setup(spu2::Spu2& dev, int voices, bool input, bool top_pitch)
{
  sd::Attach(&dev);
  sd::Init(0);
  std::vector<int16_t> pcm(28 * 200);
  for (size_t i = 0; i < pcm.size(); ++i)
    pcm[i] = static_cast<int16_t>(12000 * std::sin(i * 0.05) + 3000 * std::sin(i * 0.31));
  const auto adpcm = tools::adpcm::Encode(pcm.data(), pcm.size(), true);
  for (int core = 0; core < 2; ++core)
  {
    for (int v = 0; v < voices; ++v)
    {
      const uint32_t addr = 0x10000 + static_cast<uint32_t>((core * 24 + v) * adpcm.size());
      sd::VoiceTrans(1, sd::TRANS_WRITE, adpcm.data(), addr, static_cast<uint32_t>(adpcm.size()));
      sd::SetAddr(sd::VoiceEntry(core, v, sd::SSA), addr);
      sd::SetParam(sd::VoiceEntry(core, v, sd::PITCH),
                   top_pitch ? 0x3FFF : static_cast<uint16_t>(0x0800 + (core * 24 + v) * 0x60));
      sd::SetParam(sd::VoiceEntry(core, v, sd::VOLL), 0x0800);
      sd::SetParam(sd::VoiceEntry(core, v, sd::VOLR), 0x0600);
      sd::SetParam(sd::VoiceEntry(core, v, sd::ADSR1), 0x1F4F);
      sd::SetParam(sd::VoiceEntry(core, v, sd::ADSR2), 0x1FC3);
    }
    const uint32_t mask = voices == 24 ? 0xFFFFFF : (1u << voices) - 1;
    sd::SetSwitch(sd::CoreEntry(core, sd::VMIXEL), mask);
    sd::SetSwitch(sd::CoreEntry(core, sd::VMIXER), mask);
    sd::SetCoreAttr(sd::CORE_EFFECT_ENABLE | core, 1);
    sd::SetEffectAttr(core, {sd::EFFECT_HALL, 0x2000, 0x2000, 30, 200});
    sd::SetSwitch(sd::CoreEntry(core, sd::KON), mask);
  }
  if (input)
  {
    std::memset(console::iop::RamBase() + 0x10000, 0x11, 24576);
    sd::SetParam(sd::CoreEntry(0, sd::BVOLL), 0x3FFF);
    sd::SetParam(sd::CoreEntry(0, sd::BVOLR), 0x3FFF);
    sd::BlockTrans(0, sd::TRANS_WRITE | sd::BLOCK_LOOP, 0x10000, 24576);
  }
}

// One iteration mixes one second of audio; "realtime" is seconds of audio per second.
void BM_Mix(benchmark::State& state)
{
  spu2::Spu2 dev;
  Setup(dev, static_cast<int>(state.range(0)), state.range(1) != 0, state.range(2) != 0);
  std::vector<int16_t> out(SECOND * 2);
  for (auto _ : state)
  {
    dev.Mix(out.data(), SECOND);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["realtime"] =
      benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate);
  sd::Attach(nullptr);
}
BENCHMARK(BM_Mix)
    ->ArgNames({"voices_per_core", "input", "top_pitch"})
    ->Args({24, 1, 0})
    ->Args({24, 0, 0})
    ->Args({24, 1, 1})
    ->Args({0, 0, 0})
    ->Unit(benchmark::kMillisecond);

// The field clock as the vertical blank drives it: 60 NTSC fields.
void BM_RunField(benchmark::State& state)
{
  spu2::Spu2 dev;
  Setup(dev, 24, true, false);
  for (auto _ : state)
    for (int i = 0; i < 60; ++i)
      dev.RunField(false);
  state.counters["realtime"] =
      benchmark::Counter(60 / 59.94, benchmark::Counter::kIsIterationInvariantRate);
  sd::Attach(nullptr);
}
BENCHMARK(BM_RunField)->Unit(benchmark::kMillisecond);
} // namespace
