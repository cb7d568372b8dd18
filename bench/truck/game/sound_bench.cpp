// sound_bench.cpp -- one frame of the truck racer's sound engine: 64 area emitters in reach, each
// playing, and 192 spawned sounds, all 256 records live round the listener, the first 20 places
// on the 20 voices, their parameters sent to klvrn in process every frame. Real clock; the main
// thread's processor time is given beside it (the rest of the frame is the wait for the driver's
// replies).
#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>
#include <vector>

#include "console/ee/kernel.h"
#include "console/hw/spu2.h"
#include "console/iop/libsd.h"
#include "port/bgm_rpc_ee.h"
#include "tests/musicdrv/musicdrv_support.h"
#include "tools/mkbgs/bgs_builder.h"
#include "truck/engine/flow.h"
#include "truck/game/dsound.h"
#include "truck/game/later.h"
#include "truck/game/sample.h"
#include "truck/game/sound.h"
#include "truck/game/soundemit.h"

namespace
{
constexpr uint32_t ID = 0x7E570001;
constexpr int FRAMES = 48000;
constexpr int EMITTERS = 64;
SoundEmitter g_emitters[EMITTERS];

bool Start()
{
  static bool started = false;
  if (started)
    return true;
  musicdrv_test::InitEe();
  static console::hw::spu2::Spu2 device;
  console::iop::sd::Attach(&device);
  std::vector<int16_t> pcm(FRAMES);
  for (int i = 0; i < FRAMES; ++i)
    pcm[static_cast<size_t>(i)] = static_cast<int16_t>(9000 * std::sin(i * 0.15));
  const mkbgs::Bytes adpcm = mkbgs::EncodeSample(pcm.data(), pcm.size(), 1);
  musicdrv_test::MakeDriverDisc(
      "soundbench", KLVRN_IRX, "KLVRN", "VXGDF/KELVRIN.GDF",
      mkgdf::Build({{"ps2aud\\BENCH.bgs", mkbgs::BuildSampleBank({adpcm})}}));
  if (!musicdrv_test::BootDriver("KLVRN") || eeGdfInit(64, 64) != 1)
    return false;
  sound_InitBanks();
  sound_Init();
  sound_SetEnabled(1);
  eeBgmLoadBank(1000, 0, "BENCH");
  static Sample_t s{};
  s.id = ID;
  s.size = FRAMES * 2;
  s.rate = 24000;
  s.loopPoint = static_cast<int32_t>(adpcm.size());
  sample_Add(&s, 0, nullptr);
  // 192 endless sounds on a spiral round the listener, in 16 priorities, on all 20 voices,
  // and 64 area emitters on a wider one, each starting its sound at the first update.
  sound_GetSpawnDefaults()->voiceMask = 0xFFFFF;
  for (int i = 0; i < EMITTERS; ++i)
  {
    SoundEmitter& e = g_emitters[i];
    e.flags = EMIT_ACTIVE | 0x800;
    e.voiceMask = 0xFFFFF;
    e.entries = 1;
    e.priority = static_cast<uint8_t>(100 + (i & 15));
    e.volumeGroup = 1;
    e.radius = 200.0f;
    e.entry[0] = {ID, SOUND_POSITIONED, 255, 127, 255, 8};
    const float a = static_cast<float>(i) * 1.3f, d = 30.0f + 7.0f * static_cast<float>(i);
    e.position[0] = d * std::sin(a);
    e.position[2] = d * std::cos(a);
  }
  sound_UpdateEmitters(g_emitters, EMITTERS);
  for (int i = 0; i < SOUND_RECORDS - EMITTERS; ++i)
  {
    const float a = static_cast<float>(i) * 0.7f, d = 20.0f + 3.0f * static_cast<float>(i);
    const float at[3] = {d * std::sin(a), 0, d * std::cos(a)};
    if (!sound_Spawn(ID, 255, 127, 100 + (i & 15), 0, at))
      return false;
  }
  sound_Update();
  started = true;
  return true;
}

double ThreadSeconds()
{
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void BM_SoundFrame256With64Emitters(benchmark::State& state)
{
  if (!Start())
  {
    state.SkipWithError("the driver did not start");
    return;
  }
  int held = 0;
  for (int v = 0; v < SOUND_VOICES; ++v)
    held += sound_VoiceOwner(v) != nullptr;
  double cpu = 0;
  for (auto _ : state)
  {
    const double before = ThreadSeconds();
    sound_UpdateEmitters(g_emitters, EMITTERS);
    sound_Update();
    cpu += ThreadSeconds() - before;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["main_cpu_us"] = 1e6 * cpu / n;
  state.counters["voices"] = held;
  state.counters["live"] = SOUND_RECORDS - sound_FreeRecords();
  int emitting = 0;
  for (const SoundEmitter& e : g_emitters)
    emitting += sound_EmitterSound(&e) != nullptr;
  state.counters["emitting"] = emitting;
}
BENCHMARK(BM_SoundFrame256With64Emitters)->UseRealTime()->Unit(benchmark::kMicrosecond);
} // namespace
