// raceframe_bench.cpp -- a race frame as a player sees it, on the main processor: the race
// camera's motion behind this unit's truck, the scene pass (the sky's lights, dome, sun and cloud
// layer, then the demo track's sectors with twelve racers' trucks drawn by their draw callbacks:
// lamps, wheels, bodies), the racers' tags, the translucent bins, the lens flare and the fade; the
// packet then sent through VIF1, the microprogram and the GS and waited for (timed apart). The
// trucks race: launched from the grid with the start boost, they lay flame trails, then weave
// along the road and leave their tyres' marks; every run they go back to the grid. Their physics,
// the collision pass and the wheels' pass that lays the trails run outside the timed part
// (truck_sim_racer_bench times them); the trails' drawing is timed. Real clock.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "bench/truck/frame_start.h"
#include "tests/support/truck/race_grid.h"
#include "tests/support/truck/racer_standin.h"
#include "tests/support/truck/truck_log.h"
#include "tests/support/truck/truck_track.h"
#include "truck/engine/gfx.h"
#include "truck/engine/mesh3d.h"
#include "truck/engine/objcoll.h"
#include "truck/engine/path.h"
#include "truck/engine/ps2draw.h"
#include "truck/engine/rbody.h"
#include "truck/engine/sector.h"
#include "truck/engine/shadow.h"
#include "truck/engine/skid.h"
#include "truck/engine/tws.h"
#include "truck/engine/worldcoll.h"
#include "truck/engine/worldob.h"
#include "truck/engine/xlucent.h"
#include "truck/sim/camera.h"
#include "truck/sim/flame.h"
#include "truck/sim/gamecoll.h"
#include "truck/sim/physdata.h"
#include "truck/sim/physics.h"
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
// A run from the grid: the boosted launch, then the weave from WEAVE_FROM, a change of lock
// every WEAVE_FRAMES.
constexpr int RUN_FRAMES = 150, WEAVE_FROM = 60, WEAVE_FRAMES = 12;
RacerSetupEntry g_setup[RACERS];

// Two rows of six from 30 ft past the start line, 50 ft between rows, a third of the road in
// from either side, facing along the path, at rest; then the green light with the start boost a
// rewarded launch gives.
void Grid(int k, RacerRecord* r)
{
  tws_Clear(&r->truck->membership);
  truck_support::PlaceOnGrid(k, r);
  PhysTruck* t = r->physics.get();
  const float zero[3] = {0, 0, 0};
  rbody_SetVelocities(&t->body, zero, zero);
  r->pathSector = nullptr;
  r->lap = 0, r->raceDistance = r->lapDistance = 0.0f;
  r->flags &= ~RACER_RACING;
  racer_InitWorldObject(r);
  r->startBoost = 1;
  racer_StartRace(r);
}

void PlaceAll()
{
  for (int i = 0; i < RACERS; ++i)
    Grid(i, g_setup[i].racer.get());
  truck_support::TakeCalls();
}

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
  // The demo track has no surface table of its own: the default table's trail textures.
  surface_ModuleInit();
  surface_LoadSkidTextures();
  physdata_ModuleInit();
  physics_ModuleReset();
  physics_LoadSurfaceFlags();
  physics_LoadFlameTextures();
  racer_ModuleInit();
  gamecoll_SetHandlers();
  camera_ModuleInit();
  racecam_ModuleInit();
  flame_ModuleInit();
  flame_ModuleReset();
  sky_ModuleInit();
  gameloop_SetTickRate(2);
  // This unit's human and eleven linked ones, all driven here through their link records.
  std::vector<RacerRecord*> racers;
  for (int i = 0; i < RACERS; ++i)
  {
    const auto flags = static_cast<uint16_t>(SETUP_HUMAN | (i == 0 ? SETUP_LOCAL : SETUP_LINKED));
    g_setup[i] =
        RacerSetupEntry{flags, 0, static_cast<uint8_t>(i), static_cast<uint8_t>(i), {}, nullptr};
    RacerRecord* r = racer_Create(&g_setup[i]);
    if (r == nullptr)
      return false;
    g_setup[i].racer = r;
    racers.push_back(r);
  }
  worldcoll_SetClassFilter(nullptr, 0);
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
  PlaceAll();
  truck_support::TakeDebugLog();
  truck_support::TakeCalls();
  started = 1;
  return true;
}

// A frame of the race's simulation for run frame `f`: the controls, every racer's update, the
// collision pass and the wheels' trails; the game loop's order.
void Simulate(int f)
{
  truck_support::RacerStandins& links = truck_support::Racers();
  for (int k = 0; k < RACERS; ++k)
  {
    RacerRecord* r = g_setup[k].racer.get();
    truck_support::RacerInput& in = links.input[r->slot & 15];
    float steer = truck_support::PilotSteer(r);
    if (f >= WEAVE_FROM)
      steer = std::clamp(steer + (((f - WEAVE_FROM) / WEAVE_FRAMES + k) % 2 ? 0.8f : -0.8f), -1.0f,
                         1.0f);
    in.steering = steer;
    in.throttle = 1.0f - 0.05f * static_cast<float>(k % 4), in.brake = 0.0f;
    if (k == 0)
      links.pad = in;
    racer_Update(r);
  }
  worldcoll_SetClassFilter(nullptr, 0);
  objcoll_Update();
  physics_AnimateFlameTexture();
  for (RacerSetupEntry& e : g_setup)
    physics_UpdateWheelEffects(e.racer->physics.get());
  shadow_UpdateAll();
  truck_support::TakeCalls();
  truck_support::TakeDebugLog();
}

void BM_RaceFrame(benchmark::State& state)
{
  if (!Start())
  {
    state.SkipWithError("the demo world, its track or the racers did not load");
    return;
  }
  double mp = 0.0, gs = 0.0, trails = 0.0, onPath = 0.0;
  uint32_t peak = 0;
  int frames = 0, run = RUN_FRAMES; // from the grid
  const uint32_t drawnBefore = mesh3d_Stats.groupsDrawn;
  for (auto _ : state)
  {
    ps2disp_ForgetBoundTexture();
    gameloop_AdvanceFrame(1, 0);
    if (run == RUN_FRAMES)
      PlaceAll(), run = 0;
    Simulate(run++);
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
      trails += skid_TrianglesDrawn();
      peak = std::max(peak, skid_TrianglesDrawn());
      for (const RacerSetupEntry& e : g_setup)
        onPath += (e.racer->flags & RACER_ON_PATH) != 0;
    }
  }
  const double n = frames > 3 ? static_cast<double>(frames - 3) : 1.0;
  state.counters["main_ms"] = mp / n;
  state.counters["through_gs_ms"] = gs / n;
  state.counters["trail_triangles"] = trails / n;
  state.counters["trail_triangles_peak"] = peak;
  state.counters["on_path"] = onPath / n;
  state.counters["groups_per_frame"] =
      static_cast<double>(mesh3d_Stats.groupsDrawn - drawnBefore) / static_cast<double>(frames);
  state.counters["sky_passes"] = static_cast<double>(sky_Stats.passes);
  state.counters["cloud_quads"] = static_cast<double>(sky_State.cloudQuads);
}
BENCHMARK(BM_RaceFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(4.0);
} // namespace
