// race_audio_bench.cpp -- one race frame's race audio on the real clock: six cars (one player,
// five computer cars, car type 2's rumble on one) updated twice each as a frame's catch-up
// ticks with moving rpm, slips and positions, the player's listener, track 0's ambience and the
// sound update that mixes the emitters for the listeners, against the stand-in port server with
// the game's banks. A second figure leaves out the sound update: the cars' part alone.
// Goal: under 0.2 ms for the frame.
#include <benchmark/benchmark.h>

#include "car/core/gs.h"
#include "car/core/heap.h"
#include "car/core/input.h"
#include "car/core/mode.h"
#include "car/core/race.h"
#include "car/sim/cartype.h"
#include "car/sound/carsnd.h"
#include "car/sound/raceaudio.h"
#include "car/sound/sndint.h"
#include "port/di_rpc_ee.h"
#include "port/ps2File.h"
#include "port/rpc_ee.h"
#include "port/sound_rpc_ee.h"
#include "tests/port/rpc/fake_server.h"
#include "bench/car/sound/race_sound.h"

namespace
{
int g_tick = 0;

void Setup()
{
  static bool s_done = false;
  if (s_done)
    return;
  s_done = true;
  race_sound::Start();
  g_gameMode = MODE_RACING;
  g_gameType = 0;
  g_numPlayers = 1;
  g_trackIndex = 0;
  g_ticksPerSecond = 60;
  g_playerControls[0].car = 0;
  g_playerControls[0].port = 0;
  for (int s = 0; s < CAR_SLOTS; ++s)
  {
    CarState& car = g_cars[s];
    car.slot = static_cast<int16_t>(s);
    car.driverKind = s == 0 ? CAR_DRIVER_HUMAN : CAR_DRIVER_COMPUTER;
    car.carType = static_cast<uint8_t>(s == 3 ? 2 : s);
    car.driveLevel = 0;
    car.orientation = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    car.position = {2336.0f + 8.0f * float(s), 552.0f, 1172.0f};
    car.throttle = 1.0f;
    car.engineTorque = 400.0f;
    raceaudio_StartCarSounds(s);
  }
  raceaudio_CreateListeners();
  for (int i = 0; i < 3; ++i)
    sound_Update();
  fake_server::ClearLog();
}

void CarTicks()
{
  for (int catchUp = 0; catchUp < 2; ++catchUp)
  {
    ++g_tick;
    for (int s = 0; s < CAR_SLOTS; ++s)
    {
      CarState& car = g_cars[s];
      car.displayRpm = static_cast<int16_t>(1000 + (g_tick * 37 + s * 900) % 6000);
      car.speedometer = static_cast<int16_t>(car.displayRpm / 20);
      car.speed = float(car.speedometer) / 4.0f;
      car.position.z += 0.5f;
      for (int w = 0; w < 4; ++w)
        car.wheelEffectLevel[w] = float((g_tick + w + s) % 8) / 10.0f;
      raceaudio_UpdateCar(s);
    }
  }
}

void BM_RaceAudioFrame(benchmark::State& state)
{
  Setup();
  for (auto _ : state)
  {
    CarTicks();
    raceaudio_UpdateListeners();
    raceaudio_UpdateAmbient();
    ++g_frameCounter;
    sound_Update();
  }
  state.counters["live"] = sndint::g_snd.voiced.count + sndint::g_snd.waiting.count;
  state.counters["emitters"] = sndint::g_snd3d.activeEmitters.count;
  fake_server::ClearLog();
}
BENCHMARK(BM_RaceAudioFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_RaceAudioCarsOnly(benchmark::State& state)
{
  Setup();
  for (auto _ : state)
  {
    CarTicks();
    // The commands the updates post are carried out so that the pools stay as in a race.
    if (g_tick % 64 == 0)
    {
      state.PauseTiming();
      sound_Update();
      fake_server::ClearLog();
      state.ResumeTiming();
    }
  }
  fake_server::ClearLog();
}
BENCHMARK(BM_RaceAudioCarsOnly)->Unit(benchmark::kMicrosecond)->UseRealTime();
} // namespace
