// water_bench.cpp -- one frame of the probe's world on the real clock where the demo track's
// effects are: the camera at place 56.9 looking along the road past the two puddles and the
// pond to the waterfall, the track's cards, generic animations, puddles, pond and waterfall
// made as the probe makes them (classes 3, 5 and 8, the loader's waterfalls), and 11 markers
// on the road ahead casting shadows on it. The bench's demo track carries 35 more cards and 19
// more swaying trees along the road's edges there (40 cards and 20 generic animations in all),
// and its terrain is cut three times finer (the shadows receive over 300 triangles). The frame
// as the probe runs it: the activity pass, the particle driver (the cards' slots), the object and
// shadow passes, the world draw with its mist, the markers, the translucent pass. Figure: the main
// processor's side (`main_ms`, goal under 1 ms for the effects); the packet through VIF1, the
// microprogram and the GS beside it, and the counts of what the frame held.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "bench/truck/frame_start.h"
#include "console/ee/dma.h"
#include "console/ee/gs_lib.h"
#include "port/dmaPkt.h"
#include "port/ps2Helper.h"
#include "port/texture.h"
#include "tests/support/truck/truck_disc.h"
#include "tests/support/truck/truck_main.h"
#include "tests/support/truck/truck_track.h"
#include "tools/mktruckdata/truck_world.h"
#include "tools/mktrucktrack/track_builder.h"
#include "truck/engine/actsys.h"
#include "truck/engine/cardanim.h"
#include "truck/engine/genanim.h"
#include "truck/engine/gfx.h"
#include "truck/engine/light.h"
#include "truck/engine/mesh3d.h"
#include "truck/engine/obsys.h"
#include "truck/engine/particle.h"
#include "truck/engine/ps2disp.h"
#include "truck/engine/ps2draw.h"
#include "truck/engine/ps2mesh.h"
#include "truck/engine/puddle.h"
#include "truck/engine/r2.h"
#include "truck/engine/r2patch.h"
#include "truck/engine/sector.h"
#include "truck/engine/shadow.h"
#include "truck/engine/tmu.h"
#include "truck/engine/view.h"
#include "truck/engine/vu1prog.h"
#include "truck/engine/waterfall.h"
#include "truck/engine/worldob.h"
#include "truck/engine/xlucent.h"

namespace
{
namespace ee = console::ee;
using truck_bench::Clock;
using truck_bench::Ms;
using truck_bench::Send;

constexpr int MARKERS = 11;
constexpr float RING = 6030.0f, PLACES = 60.0f, TWO_PI = 6.2831853f;

// In the static image: the records hold 32-bit addresses.
WorldOb g_markers[MARKERS];
int g_shadows = 0;

// The point `ahead` ft along the ring from place p, `out` ft outward of the middle line.
void OnRing(float p, float ahead, float out, float xz[2])
{
  const float a = TWO_PI * p / PLACES + ahead / RING;
  xz[0] = (RING + out) * std::cos(a);
  xz[1] = (RING + out) * std::sin(a);
}

// The demo track with the bench's extra cards and trees between places 56.95 and 57.6.
truckworld::Entry BusyTrack()
{
  mktrucktrack::Track t = mktrucktrack::DemoLoop();
  // The terrain cut three times finer along each sector: the shadows receive over 300 triangles.
  t.terrainSteps = 15;
  auto place = [&](float p, float out, uint16_t classType, uint16_t argument, uint32_t value,
                   const char* mesh)
  {
    float xz[2];
    OnRing(p, 0.0f, out, xz);
    t.placed.push_back({{xz[0], 0, xz[1]}, classType, argument, value, mesh});
  };
  // On the road's edges: an object whose sphere touches no sector is never drawn (the road's
  // edges are chords, inside the ring's arc), and the sectors cover only the road.
  for (int i = 0; i < 35; ++i)
    place(56.95f + 0.018f * static_cast<float>(i), (i % 2) ? 24.0f : -24.0f, 3, 0,
          (i % 3 == 0 ? 1u << 5 : 0u) | static_cast<uint32_t>(2 + i % 4) << 11, "GCARDFLIP_5");
  for (int i = 0; i < 19; ++i)
    place(57.0f + 0.03f * static_cast<float>(i), (i % 2) ? 24.0f : -24.0f, 8, 1, 1u | 100u << 1,
          "ATRESWAY_P0");
  std::vector<std::pair<std::string, uint32_t>> named;
  truckworld::Entry demo{
      truckworld::DEMO_TRACK, mktrucktrack::Build(t, &named), {{"FDEMOTREES0", 504}}};
  demo.data.resize(demo.data.size() + r2_PatchedBytes(truckworld::DEMO_TRACK));
  for (const auto& [name, at] : named)
    demo.refs.push_back({name, at});
  return demo;
}

bool Start()
{
  static int started = -1;
  if (started >= 0)
    return started == 1;
  started = 0;
  std::vector<mkgdf::Input> files;
  std::vector<truckworld::Entry> world = truckworld::DemoWorld(&files);
  for (truckworld::Entry& e : world)
    if (e.name == truckworld::DEMO_TRACK)
      e = BusyTrack();
  if (!truck_bench::StartDrawing("water", world, files))
    return false;
  truck_support::UseAnimationClasses();
  truck_support::g_objectClasses[5] = {nullptr, puddle_Init};
  if (truck_support::LoadTrackObject(truckworld::DEMO_TRACK) == nullptr)
    return false;
  shadow_ModuleInit();
  shadow_ModuleReset();
  sky_SpecialMesh = static_cast<Mesh*>(sector_World());
  // The markers on the road ahead of the camera, in two lanes, each with its shadow.
  auto* mesh = static_cast<Mesh*>(obsys_Load("AMARKER_LT0"));
  if (mesh == nullptr || mesh3d_IsRefused(mesh))
    return false;
  for (int i = 0; i < MARKERS; ++i)
  {
    WorldOb& m = g_markers[i];
    worldob_Init(&m);
    m.mesh = mesh;
    std::memcpy(m.localSphere, mesh->bounds.centre, 12);
    m.localSphere[3] = mesh->bounds.radius;
    float xz[2];
    OnRing(56.9f, 30.0f + 12.0f * static_cast<float>(i), (i % 2) ? 12.0f : -12.0f, xz);
    m.orient.pos[0] = xz[0], m.orient.pos[2] = xz[1];
    worldob_UpdateBounds(&m, 0);
    g_shadows += shadow_Create(&m, "TSHADOWMRK0", 2.56f, 2.56f, 128.0f, 128.0f) != nullptr;
  }
  started = 1;
  return true;
}

// The objects of a class with their records, and of them those a sector takes (drawn when it is
// in view).
int Count(int classType, bool filedOnly = false)
{
  int n = 0;
  for (void* o = list_First(&worldob_Active); o != nullptr; o = list_Next(&worldob_Active, o))
  {
    const auto* ob = static_cast<const WorldOb*>(o);
    n += ob->classType == classType && ob->record.get() != nullptr &&
         (!filedOnly || ob->membership.links.count != 0);
  }
  return n;
}

void BM_TruckWaterFrame(benchmark::State& state)
{
  if (!Start())
  {
    state.SkipWithError("the demo archive, the engine or the demo track did not start");
    return;
  }
  float eye[2], at[2];
  OnRing(56.9f, 0.0f, 0.0f, eye);
  OnRing(56.9f, 30.0f, 0.0f, at);
  View view{};
  view_SetLookAt(&view, eye[0], 7.0f, eye[1], at[0], 3.0f, at[1]);
  const float up[3] = {0, 1, 0};
  view_BuildLookAt(&view.xform, view.eye, view.target, up);
  Sector* camera = sector_Find(nullptr, eye[0], eye[1]);
  double mp = 0.0, gs = 0.0;
  uint32_t receiving = 0, shadowTriangles = 0, sheet = waterfall_SheetTriangles(),
           mist = waterfall_MistTriangles();
  int frames = 0;
  uint32_t groups = 0;
  for (auto _ : state)
  {
    ps2disp_ForgetBoundTexture();
    gameloop_AdvanceFrame(1, 0);
    const auto t0 = Clock::now();
    ps2disp_FrameStart();
    view_SetXform(&view);
    actsys_NextFrame();
    if (camera != nullptr)
      actsys_ActivateSector(camera, 1); // the camera's sector
    actsys_Work();
    particle_UpdateAll();
    worldob_UpdateAll(1);
    shadow_UpdateAll();
    sector_UpdateFog(camera, eye[0], eye[1]);
    ps2draw_ResetBatches();
    ps2draw_ResetDeferred();
    light_AnimateAll();
    light_ResetGlowBuffer();
    const uint32_t before = mesh3d_Stats.groupsDrawn;
    sector_RenderWorld(camera);
    groups = mesh3d_Stats.groupsDrawn - before;
    for (WorldOb& m : g_markers)
      worldob_Draw(&m);
    xlucent_Draw();
    xlucent_Reset();
    shadowTriangles += shadow_TakeTrianglesBuilt();
    receiving += shadow_TakeTrianglesTested();
    particle_FreeFrameSlots();
    dmaPktEnd();
    const auto t1 = Clock::now();
    const Clock::duration sent = Send();
    dmaPktBegin();
    mp += Ms(t1 - t0);
    gs += Ms(sent);
    ++frames;
  }
  const double n = frames > 0 ? frames : 1;
  state.counters["main_ms"] = mp / n;
  state.counters["through_gs_ms"] = gs / n;
  state.counters["groups"] = groups;
  state.counters["sector"] = sector_IndexOf(camera);
  state.counters["shadows"] = g_shadows;
  state.counters["shadow_triangles"] = shadowTriangles / n;
  state.counters["receiving_triangles"] = receiving / n;
  state.counters["cards"] = Count(3);
  state.counters["cards_filed"] = Count(3, true);
  state.counters["genanims"] = Count(8);
  state.counters["genanims_filed"] = Count(8, true);
  state.counters["puddles"] = Count(5);
  state.counters["sheet_triangles"] = (waterfall_SheetTriangles() - sheet) / n;
  state.counters["mist_triangles"] = (waterfall_MistTriangles() - mist) / n;
}

BENCHMARK(BM_TruckWaterFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace
