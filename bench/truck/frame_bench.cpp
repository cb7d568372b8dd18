// frame_bench.cpp -- one frame of the truck racer's back end on the real clock: 1,500 part draws
// of 40 vertices (60,000 vertices) from 150 objects in 40 texture bins, 300 of them deferred, a
// tenth of the objects across the near plane or the left edge (their triangles clipped), and
// 2,000 immediate triangles. Two figures: the main processor's side (contexts, batches, flushes,
// uploads and immediate pieces written into the packets) and the frame through VIF1, the
// microprogram and the GS (the packets sent until the paths are idle). Goals: under 1.5 ms, and
// within the frame's two fields (33.4 ms).
//
// The frame needs 1,500 x 29 + 2,000 x 11 = 65,500 quadwords, more than one packet's 57,344: the
// mesh draws and the immediate triangles go as two packets.
//
// BM_TruckWorldFrame: one frame of the world draw on the demo track (HMTTUNNELH0) from its
// busiest sector (the most terrain triangles in its visible list), the same two figures
// (goal: the main processor's side under 2 ms), and the track's load through the object system
// and the sector cache beside them. BM_TruckWorldFrameFlat: that frame with the terrain's
// textured materials drawn flat, for the textures' cost.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/truck/frame_start.h"
#include "console/ee/dma.h"
#include "console/ee/gs_lib.h"
#include "console/ee/memory.h"
#include "port/dmaPkt.h"
#include "port/ps2Helper.h"
#include "port/texture.h"
#include "tests/support/truck/truck_disc.h"
#include "tests/support/truck/truck_main.h"
#include "tests/support/truck/truck_track.h"
#include "tools/mktruckdata/truck_world.h"
#include "truck/engine/fog.h"
#include "truck/engine/gfx.h"
#include "truck/engine/glide.h"
#include "truck/engine/light.h"
#include "truck/engine/mesh3d.h"
#include "truck/engine/mstack.h"
#include "truck/engine/ps2disp.h"
#include "truck/engine/ps2draw.h"
#include "truck/engine/ps2mesh.h"
#include "truck/engine/r2.h"
#include "truck/engine/sector.h"
#include "truck/engine/tmu.h"
#include "truck/engine/view.h"
#include "truck/engine/vu1prog.h"
#include "truck/engine/xform.h"

namespace
{
namespace ee = console::ee;
using truck_bench::Clock;
using truck_bench::Ms;
using truck_bench::Send;

constexpr int OBJECTS = 150;
constexpr int PARTS = 10; // per object: 8 opaque, 2 deferred
constexpr int VERTICES = 40;
constexpr int BINS = 40;
constexpr int IMMEDIATE = 2000;

struct Setup
{
  TmuTexture* bins[BINS];
  TmuTexture* glass;
  uint32_t packets[OBJECTS * PARTS];
  Xform places[OBJECTS];
  View view;
};
Setup s;

// A part: a fan of thin triangles as a list, 40 vertices (13 triangles and one left over).
uint32_t Part(int seed)
{
  std::vector<StripVertex> v(VERTICES);
  for (int i = 0; i < VERTICES; ++i)
  {
    const float a = 0.3f * static_cast<float>(i + seed);
    v[static_cast<size_t>(i)] = StripVertex{std::cos(a) * 3.0f,
                                            std::sin(a) * 3.0f + 1.0f,
                                            static_cast<float>(i % 3),
                                            0,
                                            1,
                                            0,
                                            static_cast<float>(i % 2),
                                            static_cast<float>(i % 3),
                                            127,
                                            120,
                                            110,
                                            127};
  }
  void* p = ps2mesh_BuildStripPackets(VERTICES, v.data(), nullptr, PS2MESH_LIST);
  return p ? ee::AddrOf(p) | PS2MESH_PART_BIT : 0;
}

bool Start()
{
  static int started = -1;
  if (started >= 0)
    return started == 1;
  started = 0;
  std::vector<mkgdf::Input> files;
  const std::vector<truckworld::Entry> world = truckworld::DemoWorld(&files);
  if (!truck_bench::StartDrawing("frame", world, files))
    return false;
  static const uint32_t image[4] = {};
  for (TmuTexture*& t : s.bins)
    if (!(t = tex_LoadTexture("TROAD_DIRAA", 64, 64, 0, image, 0, nullptr)))
      return false;
  s.glass = tex_LoadTexture("opbar", 256, 64, 0, image, 0, nullptr);
  for (int i = 0; i < OBJECTS * PARTS; ++i)
    if (!(s.packets[i] = Part(i)))
      return false;
  // Objects in rows ahead of the camera; every tenth across the near plane or the left edge.
  for (int o = 0; o < OBJECTS; ++o)
  {
    float x = -40.0f + 8.0f * static_cast<float>(o % 10),
          z = 20.0f + 10.0f * static_cast<float>(o / 10);
    if (o % 10 == 3)
      z = 1.5f;
    else if (o % 10 == 7)
      x = -z;
    xform_RotYTrans(&s.places[o], o * 900, x, 0.0f, z);
  }
  view_SetLookAt(&s.view, 0, 4, -5, 0, 3, 40);
  const float up[3] = {0, 1, 0};
  view_BuildLookAt(&s.view.xform, s.view.eye, s.view.target, up);
  started = 1;
  return true;
}

void BM_TruckFrame(benchmark::State& state)
{
  if (!Start())
  {
    state.SkipWithError("the demo archive or the engine did not start");
    return;
  }
  GrVertex tri[3]{};
  for (int i = 0; i < 3; ++i)
  {
    tri[i].x = 100.0f + 20.0f * static_cast<float>(i),
    tri[i].y = 100.0f + 15.0f * static_cast<float>(i % 2);
    tri[i].z = 1000.0f;
    tri[i].r = tri[i].g = tri[i].b = tri[i].a = 255.0f;
    tri[i].s0 = 64.0f * static_cast<float>(i), tri[i].t0 = 32.0f;
  }
  double mp = 0.0, gs = 0.0;
  uint32_t dropped = dmaPktDropped();
  for (auto _ : state)
  {
    ps2disp_ForgetBoundTexture();
    const auto t0 = Clock::now();
    ps2disp_FrameStart();
    view_SetXform(&s.view);
    ps2draw_ResetBatches();
    ps2draw_ResetDeferred();
    for (int o = 0; o < OBJECTS; ++o)
    {
      mstack_Push(&s.places[o]);
      ps2draw_NewContext();
      DrawContext* c = ps2draw_CurrentContext();
      for (int p = 0; p < PARTS; ++p)
      {
        const int i = o * PARTS + p;
        if (p >= PARTS - 2)
          ps2draw_DeferAdd(c, s.glass, s.packets[i], 1);
        else
          ps2draw_BatchAdd(c, s.bins[i % BINS], s.packets[i], 1);
      }
      mstack_Pop();
    }
    ps2draw_Flush();
    dmaPktEnd();
    const auto t1 = Clock::now();
    const Clock::duration meshes = Send();
    dmaPktBegin();
    const auto t2 = Clock::now();
    tex_Bind(s.bins[0]);
    for (int i = 0; i < IMMEDIATE; ++i)
      grDrawTriangle(&tri[0], &tri[1], &tri[2]);
    dmaPktEnd();
    const auto t3 = Clock::now();
    gs += Ms(meshes + Send());
    mp += Ms((t1 - t0) + (t3 - t2));
    dmaPktBegin();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["main_ms"] = mp / n;
  state.counters["through_gs_ms"] = gs / n;
  state.counters["dropped"] = static_cast<double>(dmaPktDropped() - dropped);
}
BENCHMARK(BM_TruckFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The sector whose visible list holds the most terrain triangles, and that count.
Sector* Busiest(uint32_t* triangles)
{
  Sector* best = nullptr;
  *triangles = 0;
  for (uint32_t i = 0; i < sector_Count; ++i)
  {
    Sector& here = sector_Array[i];
    uint32_t n = 0;
    for (uint32_t v = 0; v < here.forwardCount; ++v)
    {
      Sector& o = *here.forwardList[v];
      auto* parts = static_cast<MeshPart*>(o.meshes.get());
      for (uint32_t m = 0; m < o.meshCount; ++m)
        for (uint32_t g = 0; g < parts[m].groupCount; ++g)
          n += parts[m].groups[g].triangleCount;
    }
    if (n > *triangles)
    {
      *triangles = n;
      best = &here;
    }
  }
  return best;
}

void WorldFrame(benchmark::State& state, bool flat)
{
  if (!Start())
  {
    state.SkipWithError("the demo archive or the engine did not start");
    return;
  }
  static double loadMs = 0.0;
  if (sector_Track == nullptr)
  {
    const auto t = Clock::now();
    if (truck_support::LoadTrackObject(truckworld::DEMO_TRACK) == nullptr)
    {
      state.SkipWithError("the demo track did not load");
      return;
    }
    loadMs = Ms(Clock::now() - t);
  }
  static bool flattened = false;
  if (flat && !flattened)
  {
    flattened = true;
    // The terrain's textured materials drawn flat: their packets are built again without the
    // texture, so the difference from the textured frame is what the textures cost.
    auto* world = static_cast<Mesh*>(sector_World());
    for (uint32_t m = 0; m < world->materialCount; ++m)
      world->materials[m].mode &= static_cast<uint16_t>(~MAT_TEXTURED);
    for (uint32_t p = 0; p < world->partCount; ++p)
      for (uint32_t g = 0; g < world->parts[p].groupCount; ++g)
        world->parts[p].groups[g].packetRef = 0;
    sector_PrimePending = 1;
  }
  uint32_t triangles = 0;
  Sector* camera = Busiest(&triangles);
  const float* c = camera->cache->centre;
  View view{};
  view_SetLookAt(&view, c[0], 7.0f, c[1], c[0] + 30.0f * camera->forward[0], 3.0f,
                 c[1] + 30.0f * camera->forward[1]);
  const float up[3] = {0, 1, 0};
  view_BuildLookAt(&view.xform, view.eye, view.target, up);
  double mp = 0.0, gs = 0.0;
  uint32_t groups = 0;
  const uint32_t dropped = dmaPktDropped();
  bool primed = false;
  for (auto _ : state)
  {
    ps2disp_ForgetBoundTexture();
    gameloop_AdvanceFrame(1, 0);
    const auto t0 = Clock::now();
    ps2disp_FrameStart();
    view_SetXform(&view);
    sector_UpdateFog(camera, c[0], c[1]);
    ps2draw_ResetBatches();
    ps2draw_ResetDeferred();
    light_AnimateAll();
    const uint32_t before = mesh3d_Stats.groupsDrawn;
    sector_RenderWorld(camera);
    groups = mesh3d_Stats.groupsDrawn - before;
    dmaPktEnd();
    const auto t1 = Clock::now();
    const Clock::duration sent = Send();
    dmaPktBegin();
    // The first frame after the load primes every sector: not a frame of the race.
    if (primed)
    {
      mp += Ms(t1 - t0);
      gs += Ms(sent);
    }
    primed = true;
  }
  const double n = static_cast<double>(state.iterations() > 1 ? state.iterations() - 1 : 1);
  state.counters["main_ms"] = mp / n;
  state.counters["through_gs_ms"] = gs / n;
  state.counters["load_ms"] = loadMs;
  state.counters["sector"] = sector_IndexOf(camera);
  state.counters["visible"] = camera->forwardCount;
  state.counters["triangles"] = triangles;
  state.counters["groups"] = groups;
  state.counters["dropped"] = static_cast<double>(dmaPktDropped() - dropped);
}
void BM_TruckWorldFrame(benchmark::State& state)
{
  WorldFrame(state, false);
}
BENCHMARK(BM_TruckWorldFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The same frame with the terrain untextured (after the textured one: it changes the track).
void BM_TruckWorldFrameFlat(benchmark::State& state)
{
  WorldFrame(state, true);
}
BENCHMARK(BM_TruckWorldFrameFlat)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
} // namespace
