// weather_bench.cpp -- the weather's frame in a full storm on the demo track's sectors: the
// update (gusts, the storm light, the lightning animation, the rain and the litter's flight)
// with twelve racers' swirl sources and 52 more, the wind looked up at 100 trees' places, six
// strobe lamps' work and draw of their lights, and the rain's streaks queued under a camera
// on the road (the litter's and the lamps' mesh draws left out). Real clock.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "tests/support/truck/truck_log.h"
#include "tests/support/truck/truck_track.h"
#include "tests/support/truck/truck_view.h"
#include "tools/mktrucktrack/track_builder.h"
#include "truck/engine/actsys.h"
#include "truck/engine/genanim.h"
#include "truck/engine/gfx.h"
#include "truck/engine/levelheap.h"
#include "truck/engine/light.h"
#include "truck/engine/mesh3d.h"
#include "truck/engine/particle.h"
#include "truck/engine/sector.h"
#include "truck/engine/worldlight.h"
#include "truck/engine/worldob.h"
#include "truck/engine/xlucent.h"
#include "truck/sim/camera.h"
#include "truck/sim/strobe.h"
#include "truck/sim/weather.h"
#include "truck/sim/weatherfx.h"

namespace
{
uint8_t g_heap[1 << 22];
WorldOb g_sources[WEATHER_SOURCES];
WorldOb g_strobes[6];
R2Instance g_instance;
Mesh g_lamp;
LightDef g_lampLight;
WorldLight g_lights[6];
float g_trees[100][3];
Mesh g_litter[17];
View g_view;

bool Start()
{
  sector_UnloadCache();
  levelheap_Init(g_heap, sizeof(g_heap), 0);
  if (truck_support::LoadTrack(mktrucktrack::Build(mktrucktrack::DemoLoop())) == nullptr)
    return false;
  light_Init();
  genanim_ModuleInit();
  particle_Init();
  weather_ModuleInit();
  camera_State.current = &camera_State.defaultRecord;
  camera_State.speed = 14.0f; // a truck at 420 ft/s
  constexpr float RING = 6030.0f;
  gfx_SetProjection(16384, 100000.0f);
  truck_support::LookAt(&g_view, RING, 6.0f, 0.0f, RING - 5.0f, 5.0f, 100.0f);
  for (Mesh& m : g_litter)
    weather_AddDebrisMesh(&m, nullptr);
  for (int k = 0; k < WEATHER_SOURCES; ++k)
  {
    // Twelve racers' generators bunched along the road, the rest spread round the ring.
    const float a = k < 12 ? 0.01f * static_cast<float>(k) : 0.1f * static_cast<float>(k);
    g_sources[k] = WorldOb{};
    g_sources[k].orient.pos[0] = RING * std::cos(a), g_sources[k].orient.pos[1] = 3.0f;
    g_sources[k].orient.pos[2] = RING * std::sin(a);
    g_sources[k].membership.sector =
        sector_Find(nullptr, g_sources[k].orient.pos[0], g_sources[k].orient.pos[2]);
    weather_AddWindSource(&g_sources[k], static_cast<uint16_t>(k % 3), nullptr, 50.0f, 2.0f);
  }
  for (int t = 0; t < 100; ++t)
  {
    const float a = 0.005f * static_cast<float>(t);
    g_trees[t][0] = RING * std::cos(a), g_trees[t][1] = 5.0f, g_trees[t][2] = RING * std::sin(a);
  }
  g_lamp = Mesh{};
  g_lamp.lightCount = 1;
  g_lamp.lights = &g_lampLight;
  g_lampLight = LightDef{};
  g_lampLight.intensity = 3.0f, g_lampLight.range = 60.0f;
  for (int k = 0; k < 6; ++k)
  {
    g_strobes[k] = WorldOb{};
    list_Init(&g_strobes[k].lights, WORLDLIGHT_LINK);
    g_lights[k] = WorldLight{};
    list_AddTail(&g_strobes[k].lights, &g_lights[k]);
    g_instance.value = 6u | 18u << 8 | static_cast<uint32_t>(k) << 16 | 3u << 21;
    Strobe_Init(&g_strobes[k], &g_instance);
  }
  weather_SetCloudCover(1.0f), weather_SetGust(1.0f), weather_SetRain(1.0f);
  weather_SetDebrisLevel(1.0f), weather_Setup(1.0f);
  truck_support::TakeDebugLog();
  return true;
}

void BM_WeatherFrame(benchmark::State& state)
{
  if (!Start())
  {
    state.SkipWithError("the demo track did not load");
    return;
  }
  float sum = 0.0f;
  for (auto _ : state)
  {
    ++gameloop_Clock.frameCounter;
    light_AnimateAll();
    weather_Update();
    for (const auto& p : g_trees)
    {
      float w[3];
      weather_GetWind(w, p);
      sum += w[0];
    }
    for (WorldOb& ob : g_strobes)
    {
      strobe_Work(&ob);
      sum += static_cast<const StrobeData*>(ob.record.get())->intensity;
    }
    weather_DrawRain();
    sum += static_cast<float>(xlucent_RecordCount() + weather_PieceCount());
    xlucent_Reset();
    particle_FreeFrameSlots();
  }
  benchmark::DoNotOptimize(sum);
  camera_State.current = nullptr;
}
BENCHMARK(BM_WeatherFrame)->Unit(benchmark::kMicrosecond);
} // namespace
