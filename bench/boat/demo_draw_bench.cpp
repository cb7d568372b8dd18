// demo_draw_bench.cpp -- one frame of the demo track as a player sees it: ZELVO.IMG read through
// the port server in process, "zq.r2" opened, the demo track loaded, set up and its objects
// instanced, baked, then drawn from its busiest sector (the most terrain triangles in its
// visible list, mirror images and objects) with the camera along the course. Timed apart on the
// real clock: the world drawing's main-processor side (`sector_RenderWorld` up to the frame
// packet's end) and the frame through VIF1, the microprogram and the GS; the track's load (with
// set-up and instancing) and its bake are measured once and reported beside them.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "boat/engine/file.h"
#include "boat/engine/flow.h"
#include "boat/engine/light.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/objectid.h"
#include "boat/engine/obsys.h"
#include "boat/engine/ps2mesh.h"
#include "boat/engine/r2.h"
#include "tests/support/boat/render_standins.h"
#include "boat/engine/sector.h"
#include "boat/engine/track.h"
#include "boat/engine/view.h"
#include "boat/engine/worldob.h"
#include "boat/engine/xform.h"
#include "console/ee/dma.h"
#include "console/ee/gs_lib.h"
#include "console/ee/heap.h"
#include "console/ee/memory.h"
#include "console/ee/sif.h"
#include "console/hw/spu2.h"
#include "console/iop/libsd.h"
#include "port/di_rpc_ee.h"
#include "port/dmaPkt.h"
#include "port/ps2File.h"
#include "port/rpc_ee.h"
#include "tests/boat/engine/backend_fixture.h"
#include "tests/iop/iop_fixture.h"
#include "tests/support/boat/flow_fakes.h"
#include "tests/support/boat/sim_fakes.h"
#include "tests/support/boat/track_fixture.h"
#include "tools/mkboatdata/boat_demo.h"

// Declared outside the unnamed namespace, because inside it the name would mean a different
// function, local to this file.
int rpcIopStart(int argc, char** argv);

namespace
{
namespace fs = std::filesystem;
namespace ee = console::ee;
using Clock = std::chrono::steady_clock;

// Built once and shared by both benchmarks. A null camera means that it is not built yet. The
// triangle and listed-object counts cover the camera sector's visible list, while objects counts
// the whole active list.
struct World
{
  Sector* camera = nullptr;
  View view;
  double loadMs = 0, bakeMs = 0;
  uint32_t triangles = 0, mirrorTriangles = 0, objectsListed = 0, objects = 0;
};

// Sums the triangles over every material entry of the sector's meshes, each counted once; callers
// add the mirror images themselves. A sector with no mesh table gives 0.
uint32_t Triangles(const Sector& s)
{
  uint32_t n = 0;
  const auto* meshes = ee::HostPtr<const MeshRecord>(s.meshes);
  for (uint32_t k = 0; meshes && k < s.meshCount; ++k)
  {
    const auto* e = ee::HostPtr<const MeshMaterialEntry>(meshes[k].entries);
    for (uint32_t j = 0; j < meshes[k].entryCount; ++j)
      n += e[j].triangleCount;
  }
  return n;
}

// The inversion works in place, so it is done on a copy: w.view.xform has to stay as it was,
// because every frame starts from it again.
void SetView(World& w)
{
  view_Set(&w.view);
  Xform toWorld;
  xform_Copy(&toWorld, &w.view.xform);
  xform_Invert(&toWorld);
  ps2view_SetCamera(&toWorld);
  ps2view_Load();
}

bool StartPortServer()
{
  // The process id in the name keeps two runs at once out of each other's directory. The path is
  // static so that the exit handler can use it without a capture; it is built before the handler
  // is registered, so it is destroyed only after the handler has run.
  static const fs::path host =
      fs::temp_directory_path() / ("boat_demo_bench_" + std::to_string(getpid()));
  fs::create_directories(host);
  std::atexit(
      []
      {
        // With an error code, a failed removal at exit is ignored instead of throwing.
        std::error_code ec;
        fs::remove_all(host, ec);
      });
  fs::copy_file(BOAT_DATA_IMAGE, host / "ZELVO.IMG", fs::copy_options::overwrite_existing);
  // Both settings go into the environment before the console is brought up, so that they are in
  // place when it starts.
  setenv("CONSOLE_HOST_ROOT", host.c_str(), 1);
  setenv("CONSOLE_EE_RAM_MB", "96", 1);
  iop_test::InitConsole();
  ee::InitHeap();
  iop_test::MakeDisc("boat_demo_bench");
  // Static because Attach is handed its address, and the sound unit has to outlive this function.
  static console::hw::spu2::Spu2 spu;
  console::iop::sd::Attach(&spu);
  // The server side is started on the IOP first, then the main processor's RPC and file layers,
  // and only then can the image be opened through them.
  iop_test::RunOnIop([] { rpcIopStart(0, nullptr); }, 8);
  sceSifInitRpc(0);
  eeRpcInit(0);
  diInit();
  ps2FileInit();
  return diOpenImage("host:ZELVO.IMG") >= 0;
}

World& Build()
{
  static World w;
  // The library may call a benchmark function several times to settle its iteration count, and
  // there are two of them, so later calls return the finished world.
  if (w.camera)
    return w;
  if (!StartPortServer())
  {
    std::fprintf(stderr, "ZELVO.IMG did not open\n");
    std::abort();
  }
  backtest::Reset();
  boat_fakes::StartCollisionEngine(32u << 20);
  boat_fakes::SetSimQuiet(true);
  static void* meshMemory = ee::HeapAllocAligned(64, 8u << 20);
  meshmem_Init(meshMemory, 8u << 20);
  gfx_InitScreenState();
  gfx_OpenScreen(2);
  gfx_FullScreenClip();
  gfx_Init();
  view_InitCounters();
  mesh3d_Init();
  light_Init();
  worldob_InitDraw();
  worldob_InitList();
  track_Init();
  file_Init();
  r2_Init();
  if (r2_Open("zq.r2") != 1)
  {
    std::fprintf(stderr, "zq.r2 did not open\n");
    std::abort();
  }
  obsys_Init();
  track_InitMarks();
  track_SetDefaultProjection();
  game_TrackNumber = boatdemo::TRACK_NUMBER;
  gameloop_FrameCounter = 100;

  // The load time runs from here through the sectors, objects, waterfalls and effects. Counting
  // the active objects comes after the clock is read.
  const auto t0 = Clock::now();
  TrackRecord* track = nullptr;
  track_Load(boatdemo::TRACK_NAME, &track);
  if (!track)
  {
    std::fprintf(stderr, "the demo track did not load\n");
    std::abort();
  }
  track_LoadSectors(&track);
  track_LoadObjects(objectid_Dispatch);
  track_AddWaterfalls();
  track_StartEffects();
  w.loadMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  for (void* n = list_First(&worldob_Active); n; n = list_Next(&worldob_Active, n))
    ++w.objects;

  // The busiest sector: the most terrain triangles in its visible list, mirror images counted
  // again, and an object counted as its 20-odd triangles.
  uint32_t best = 0, bestScore = 0;
  for (uint32_t i = 0; i < sector_Count; ++i)
  {
    const Sector& s = sector_Sectors[i];
    // For example, a mirrored sector of 100 triangles listing 3 objects adds 100 x 2 + 20 x 3 =
    // 260 to the score of each sector that sees it. On a tie the earlier sector stays.
    uint32_t n = 0;
    for (uint32_t k = 0; k < s.visibleCount; ++k)
    {
      const Sector& v = *sector_ListEntry(s.visible.get()[k]);
      n += Triangles(v) * (v.mirror != 0.0f ? 2 : 1) + 20 * v.cache->objects.count;
    }
    if (n > bestScore)
      best = i, bestScore = n;
  }
  w.camera = &sector_Sectors[best];
  const SectorCache* c = w.camera->cache.get();
  // Follows the first leaving link up to three times to find a point further along the course, and
  // stops early at a sector that has none.
  const Sector* ahead = w.camera;
  for (int k = 0; k < 3 && ahead->leaveCount; ++k)
    ahead = ahead->leave.get()[0]->b.get();
  // The eye stands over the centre of the sector's circle, 25 above its base. The circle's first
  // two values serve as x and z, with the height between them.
  const float eye[3] = {c->circle[0], c->base + 25.0f, c->circle[1]};
  const float target[3] = {ahead->cache->circle[0], ahead->cache->base, ahead->cache->circle[1]};
  view_SetLookAt(&w.view, eye, target);
  SetView(w);
  vu1_LoadMicrocode();
  // Mirrored triangles are counted in both totals, so the terrain submitted with its mirror images
  // is the sum of the two.
  for (uint32_t k = 0; k < w.camera->visibleCount; ++k)
  {
    const Sector& s = *sector_ListEntry(w.camera->visible.get()[k]);
    w.triangles += Triangles(s);
    if (s.mirror != 0.0f)
      w.mirrorTriangles += Triangles(s);
    w.objectsListed += s.cache->objects.count;
  }

  // The bake is timed apart from the load, and the flag is raised only after it has finished,
  // before any frame is drawn.
  const auto t1 = Clock::now();
  sector_BakeAll();
  sector_Baked = 1;
  w.bakeMs = std::chrono::duration<double, std::milli>(Clock::now() - t1).count();
  std::printf("Demo track: busiest sector %u, %u visible sectors, %u terrain triangles (%u of them "
              "mirrored too), %u objects listed of %u; load %.1f ms, bake %.1f ms\n",
              best, w.camera->visibleCount, w.triangles, w.mirrorTriangles, w.objectsListed,
              w.objects, w.loadMs, w.bakeMs);
  return w;
}

// Size of the latest frame's packet, left here by Frame for Report to publish.
uint32_t s_packetQw;

// Builds one whole frame's packet and closes it but does not send it. The caller must then either
// kick it or drop it, and call dmaPktBegin before the next frame.
void Frame(World& w)
{
  ++gameloop_FrameCounter;
  gameloop_DrawCounter += 2;
  ps2disp_BeginFrame();
  SetView(w);
  mesh3d_ResetLightRange();
  sector_SetFade(1.0f);
  sector_RenderWorld(w.camera);
  // Read while the packet is still open, before dmaPktEnd closes it.
  s_packetQw = dmaPktCount();
  dmaPktEnd();
}

// Takes the seconds summed over all iterations and gives the mean. With a goal of 1.7 ms, a mean
// of 0.85 ms shows as a share of 0.5, and a share above 1 misses the goal. The load and bake times
// are the single measurements made by Build.
void Report(benchmark::State& state, double seconds, const World& w, double goal)
{
  const double ms = seconds * 1000.0 / static_cast<double>(state.iterations());
  state.counters["ms_per_frame"] = ms;
  state.counters["share_of_goal"] = ms / goal;
  state.counters["visible_sectors"] = w.camera->visibleCount;
  state.counters["terrain_triangles"] = w.triangles;
  state.counters["mirror_triangles"] = w.mirrorTriangles;
  state.counters["objects_listed"] = w.objectsListed;
  state.counters["packet_qw"] = s_packetQw;
  state.counters["track_load_ms"] = w.loadMs;
  state.counters["track_bake_ms"] = w.bakeMs;
}

void BM_DemoWorldDrawingMainProcessor(benchmark::State& state)
{
  World& w = Build();
  // Summed with a clock of its own, read right around the work, so the cost of pausing and
  // resuming the library's timer stays out of ms_per_frame.
  double total = 0;
  for (auto _ : state)
  {
    const auto t0 = Clock::now();
    Frame(w);
    total += std::chrono::duration<double>(Clock::now() - t0).count();
    state.PauseTiming();
    dmaPktBegin(); // not sent: the next frame takes the other buffer
    state.ResumeTiming();
  }
  Report(state, total, w, 1.7);
}
BENCHMARK(BM_DemoWorldDrawingMainProcessor)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DemoFrameThroughVif1Vu1AndGs(benchmark::State& state)
{
  World& w = Build();
  double total = 0;
  for (auto _ : state)
  {
    // Building the packet is kept out of the time here, since the other benchmark measures it.
    state.PauseTiming();
    Frame(w);
    state.ResumeTiming();
    const auto t0 = Clock::now();
    dmaPktKick();
    // The end of the DMA transfer only means that the data has been handed over. The sync call
    // after it waits for the drawing paths to finish, so the time covers the drawing too.
    ee::DmaWait(ee::DMA_VIF1);
    sceGsSyncPath(0, 0);
    total += std::chrono::duration<double>(Clock::now() - t0).count();
    state.PauseTiming();
    dmaPktBegin();
    state.ResumeTiming();
  }
  // The goal of 16.7 ms is one frame at 60 Hz.
  Report(state, total, w, 16.7);
}
BENCHMARK(BM_DemoFrameThroughVif1Vu1AndGs)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
