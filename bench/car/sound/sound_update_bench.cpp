// sound_update_bench.cpp -- one sound_Update of the car racer at its pools' limits on the real
// clock: 128 live looping instances of equal keys (64 positioned, on 64 emitters, heard by 5
// listeners; 64 plain), 48 of them voiced, against the stand-in port server with the game's
// banks. Two figures: the whole update (the emitter pass, sequences, the priority pass, the
// volumes, the voice queue and the port step with its batch and status round trip) and the
// sound system's own part without the port step. Goal: under 0.25 ms.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "car/core/heap.h"
#include "car/sound/sndint.h"
#include "port/di_rpc_ee.h"
#include "port/ps2File.h"
#include "port/rpc_ee.h"
#include "port/sound_rpc_ee.h"
#include "tests/port/rpc/fake_server.h"
#include "bench/car/sound/race_sound.h"

namespace
{
using namespace sndint;

void Setup()
{
  static bool s_done = false;
  if (s_done)
    return;
  s_done = true;
  race_sound::Start();
  const float zero[3] = {0, 0, 0}, up[3] = {0, 1, 0}, back[3] = {0, 0, -1};
  for (int l = 0; l < 5; ++l)
  {
    const float at[3] = {static_cast<float>(l), 0, 0};
    sound_AddListener(at, zero, up, back);
  }
  for (int i = 0; i < 64; ++i)
  {
    // Near volume 1 at a distance well inside the range: every listener hears it at 1.0.
    const float at[3] = {2.0f, 0, 0};
    sound_Play3D(at, zero, 0.0f, 0.0f, 1.0f, 1.0f, 33 + i % 15, i, 0, 0);
    sound_Play(33 + i % 15, 100 + i, 0, 0);
  }
  for (int i = 0; i < 3; ++i)
    sound_Update();
  fake_server::ClearLog();
}

void BM_SoundUpdate(benchmark::State& state)
{
  Setup();
  for (auto _ : state)
    sound_Update();
  state.counters["voiced"] = g_snd.voiced.count;
  state.counters["live"] = g_snd.voiced.count + g_snd.waiting.count;
  state.counters["emitters"] = g_snd3d.activeEmitters.count;
  fake_server::ClearLog();
}
BENCHMARK(BM_SoundUpdate)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same update without the port step (its batch flush and status round trip).
void BM_SoundUpdateWithoutPort(benchmark::State& state)
{
  Setup();
  for (auto _ : state)
  {
    sound_UpdateEmitters();
    sound_UpdateSequences();
    sound_AssignVoices();
    voice_Update();
  }
  state.counters["voiced"] = g_snd.voiced.count;
  fake_server::ClearLog();
}
BENCHMARK(BM_SoundUpdateWithoutPort)->Unit(benchmark::kMicrosecond)->UseRealTime();
} // namespace
