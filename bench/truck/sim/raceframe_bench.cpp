// raceframe_bench.cpp -- a race frame as a player sees it, on the main processor: the race
// camera's motion behind this unit's truck, the scene pass (the sky's lights, dome, sun and cloud
// layer, then the demo track's sectors with twelve racers' trucks drawn by their draw callbacks:
// lamps, wheels, bodies), the racers' tags, the translucent bins, the lens flare and the fade; the
// packet then sent through VIF1, the microprogram and the GS and waited for (timed apart). The
// trucks stand in their grid; the physics' share is truck_sim_racer_bench's. Real clock.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "bench/truck/frame_start.h"
#include "tests/support/truck/racer_standin.h"
#include "tests/support/truck/truck_log.h"
#include "tests/support/truck/truck_track.h"
#include "truck/engine/gfx.h"
#include "truck/engine/mesh3d.h"
#include "truck/engine/ps2draw.h"
#include "truck/engine/shadow.h"
#include "truck/engine/xlucent.h"
#include "truck/sim/camera.h"
#include "truck/sim/flame.h"
#include "truck/sim/physdata.h"
#include "truck/sim/racecam.h"
#include "truck/sim/racer.h"
#include "truck/sim/sky.h"
#include "truck/sim/surface.h"
#include "truck/sim/truckanim.h"

namespace
{
using truck_bench::Clock;
using truck_bench::Ms;

constexpr int RACERS = 12;
RacerSetupEntry g_setup[RACERS];

bool Start()
{
  static int started = -1;
  if (started >= 0)
    return started == 1;
  started = 0;
  std::vector<mkgdf::Input> files;
  truckworld::DemoWorld(&files);
  if (!truck_bench::StartDrawing("raceframe", truckworld::DemoWorld(nullptr), files) ||
      truck_support::LoadTrackObject(truckworld::DEMO_TRACK) == nullptr)
    return false;
  truckanim_ModuleReset();
  shadow_ModuleInit();
  shadow_ModuleReset();
  surface_ModuleInit();
  physdata_ModuleInit();
  racer_ModuleInit();
  camera_ModuleInit();
  racecam_ModuleInit();
  flame_ModuleInit();
  flame_ModuleReset();
  sky_ModuleInit();
  gameloop_SetTickRate(2);
  // Two rows of six behind one another on the ring's road, facing along it.
  std::vector<RacerRecord*> racers;
  for (int i = 0; i < RACERS; ++i)
  {
    const auto flags = static_cast<uint16_t>(i == 0 ? SETUP_HUMAN | SETUP_LOCAL : 0);
    g_setup[i] =
        RacerSetupEntry{flags, 0, static_cast<uint8_t>(i), static_cast<uint8_t>(i), {}, nullptr};
    RacerRecord* r = racer_Create(&g_setup[i]);
    if (r == nullptr)
      return false;
    g_setup[i].racer = r;
    WorldOb* ob = r->truck.get();
    const float a = 1.885f - 0.006f * static_cast<float>(i / 2);
    const float rad = 6020.0f + 20.0f * static_cast<float>(i % 2);
    const float c = std::cos(a), s = std::sin(a);
    ob->orient.pos[0] = rad * c, ob->orient.pos[1] = 4.0f, ob->orient.pos[2] = rad * s;
    const float rot[9] = {c, 0, s, 0, 1, 0, -s, 0, c};
    std::memcpy(ob->orient.rot, rot, sizeof(rot));
    racer_InitWorldObject(r);
    racers.push_back(r);
  }
  camera_ModuleReset();
  racecam_ModuleReset();
  truck_support::RacerStandins& flow = truck_support::Racers();
  flow.track = 0;
  flow.race = racers;
  sky_ModuleReset();
  sky_Setup(sky_LoadSun('A'));
  racecam_BuildSurfaceFilter();
  racecam_SetTarget(racer_State.local.get());
  racecam_SelectView(1);
  racecam_SetMode(1);
  truck_support::TakeDebugLog();
  truck_support::TakeCalls();
  started = 1;
  return true;
}

void BM_RaceFrame(benchmark::State& state)
{
  if (!Start())
  {
    state.SkipWithError("the demo world, its track or the racers did not load");
    return;
  }
  double mp = 0.0, gs = 0.0;
  int frames = 0;
  const uint32_t drawnBefore = mesh3d_Stats.groupsDrawn;
  for (auto _ : state)
  {
    ps2disp_ForgetBoundTexture();
    gameloop_AdvanceFrame(1, 0);
    const auto t0 = Clock::now();
    ps2disp_FrameStart();
    racecam_Update();
    camera_Update();
    mesh3d_SetColor(0.55f, 0.55f, 0.6f, 1.0f);
    mesh3d_SetAlpha(1.0f);
    camera_DrawScene();
    racer_DrawTags();
    xlucent_Draw();
    xlucent_Reset();
    sky_Draw();
    camera_DrawFade();
    dmaPktEnd();
    const auto t1 = Clock::now();
    const Clock::duration sent = truck_bench::Send();
    dmaPktBegin();
    // The first frames build the track's and the trucks' packets: not frames of the race.
    if (++frames > 3)
    {
      mp += Ms(t1 - t0);
      gs += Ms(sent);
    }
  }
  const double n = frames > 3 ? static_cast<double>(frames - 3) : 1.0;
  state.counters["main_ms"] = mp / n;
  state.counters["through_gs_ms"] = gs / n;
  state.counters["groups_per_frame"] =
      static_cast<double>(mesh3d_Stats.groupsDrawn - drawnBefore) / static_cast<double>(frames);
  state.counters["sky_passes"] = static_cast<double>(sky_Stats.passes);
  state.counters["cloud_quads"] = static_cast<double>(sky_State.cloudQuads);
}
BENCHMARK(BM_RaceFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
} // namespace
