// race_frame_bench.cpp -- one race frame of the boat racer as a player runs it, one player against
// fifteen computer boats on the demo disc's own content: the disc in the drive, its server module
// loaded, ZELVO.IMG opened through it and the program's default track and boat (those a player
// gets by confirming every front-end screen), through the race flow of the program's own
// modules: the update (race control, physics, collisions, world objects, the camera, spray, path
// progress, the HUD, lamps, engine and race sounds) and the draw of the view (sky, world, boats,
// tracking numbers, HUD) into the frame packet, on the main processor. The frame's trip through
// the console's stand-ins (the packet's DMA, VIF1 and the mesh microprogram, and the GS stand-in
// drawing it) is timed apart and reported beside it: swap_main_ms on the main thread,
// gs_threads_ms on the GS stand-in's threads; frame_cpu_ms is the whole process's CPU a frame
// (every thread: the game, the swap, the GS stand-in, the sound processor's stand-in), what the
// race costs a player, to set against bench/cost_run.sh's share of a core times the 33.4 ms of a
// frame. On the real console clock (CONSOLE_CLOCK=real) the swap waits for the vertical blank as
// the program does, outside the timing: 600 frames (twenty seconds of the race) take about that
// long.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "boat/engine/coll.h"
#include "boat/engine/file.h"
#include "boat/engine/flow.h"
#include "boat/engine/gamecoll.h"
#include "boat/engine/gfx.h"
#include "boat/engine/glide.h"
#include "boat/engine/obsys.h"
#include "boat/engine/particle.h"
#include "boat/engine/ps2mesh.h"
#include "boat/engine/r2.h"
#include "boat/engine/sector.h"
#include "boat/engine/tmu.h"
#include "boat/engine/track.h"
#include "boat/engine/vu1prog.h"
#include "boat/engine/worldcoll.h"
#include "boat/game/gameloop.h"
#include "boat/game/gameseed.h"
#include "boat/game/hud.h"
#include "boat/game/link.h"
#include "boat/game/ps2disp.h"
#include "boat/game/race.h"
#include "boat/game/race_world.h"
#include "boat/game/statemgr.h"
#include "boat/sim/boattypes.h"
#include "boat/sim/chasecam.h"
#include "boat/sim/physdata.h"
#include "boat/sim/racer.h"
#include "boat/sim/startup.h"
#include "boat/sim/water.h"
#include "console/base/scheduler.h"
#include "console/ee/heap.h"
#include "console/ee/kernel.h"
#include "console/ee/memory.h"
#include "console/ee/sif.h"
#include "console/hw/disc.h"
#include "port/di_rpc_ee.h"
#include "port/dmaPkt.h"
#include "port/ps2File.h"
#include "port/ps2Helper.h"
#include "port/rpc_ee.h"
#include "port/texture.h"

// The program's display entries, named here so that the link takes them before the libraries
// that call them.
extern void (*volatile raceFrameBenchDisplay[])();
void (*volatile raceFrameBenchDisplay[])() = {gfx_FullScreenClip, ps2disp_Flip,
                                              gameloop_ResetGrStates};

namespace
{
namespace fs = std::filesystem;

// What a player who confirms every front-end screen races: the track and boat of the fifth
// entries of the selection screens.
constexpr int DEFAULT_TRACK = 10, DEFAULT_BOAT = 8;
// A track with booster pickups, two waterfalls and seven plumes of mist and smoke; the default
// track has none of them, so a booster run there hardly touches the particle pools.
constexpr int EFFECTS_TRACK = 0;
constexpr uint32_t LEVEL_HEAP = 10485760, MESH_MEMORY = 9699328;

double CpuSeconds(clockid_t clock)
{
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// The demo disc in the drive and the program's start-up as it runs from the disc: its arguments,
// the I/O processor rebooted with the disc's update image, its server module loaded and bound, and
// ZELVO.IMG opened through it.
bool DiscUp(std::string* why)
{
  // The program's arguments as the console boots it from the disc: NTSC, 640 x 448.
  static char program[] = "cdrom0:\\ZELVO.ELF;1";
  static char* argv[] = {program, nullptr};
  ps2ParseArgs(1, argv);
  const fs::path demo = fs::path(DISCS_DIR) / "demo";
  std::string error;
  std::shared_ptr<console::hw::Disc> disc = console::hw::Disc::Open(demo.string(), &error);
  if (!disc)
  {
    *why = "no demo disc in " DISCS_DIR ": " + error;
    return false;
  }
  console::hw::SetCurrentDisc(disc);
  console::ee::InitMemory();
  console::sched::Ee().AdoptCurrentThread(1, "race");
  console::ee::InitHeap();
  if (sceSifRebootIop("cdrom0:\\MODULES2\\IOPRP280.IMG;1") != 1)
  {
    *why = "the I/O processor did not reboot";
    return false;
  }
  while (!sceSifSyncIop())
  {
  }
  if (sceSifLoadModule("cdrom0:\\MODULES2\\ZELVO_R.IRX;1", 0, nullptr) <= 0)
  {
    *why = "ZELVO_R.IRX did not load";
    return false;
  }
  sceSifInitRpc(0);
  eeRpcInit(1);
  if (eeRpcIsBound() != 1)
  {
    *why = "the port server did not bind";
    return false;
  }
  diInit();
  ps2FileInit();
  if (diOpenImage("\\ZELVO.IMG;1") < 0)
  {
    *why = "ZELVO.IMG did not open";
    return false;
  }
  return true;
}

bool RaceUnderWay(int track, std::string* why)
{
  if (!DiscUp(why))
    return false;
  *why = "the race did not get under way";
  // The display, and the port layer's count of vertical blanks that its present waits on.
  ps2disp_Init();
  console::ee::AddIntcHandler(console::ee::INTC_VBLANK_START, ps2VBlankHandler, 0);
  console::ee::EnableIntc(console::ee::INTC_VBLANK_START);
  gfx_InitScreenState();
  gfx_OpenScreen(2);
  gfx_FullScreenClip();
  // The program's level heap and mesh memory blocks, and its two fields a frame.
  gameloop_SetTickRate(2);
  static void* heap = console::ee::HeapAllocAligned(64, LEVEL_HEAP);
  levelheap_Init(heap, LEVEL_HEAP);
  static void* meshes = console::ee::HeapAllocAligned(64, MESH_MEMORY);
  meshmem_Init(meshes, MESH_MEMORY);
  sector_Init();
  file_Init();
  r2_Init();
  if (r2_Open("zq.r2") != 1)
  {
    *why = "zq.r2 did not open in ZELVO.IMG";
    return false;
  }
  obsys_Init();
  static uint8_t surfaces[256];
  for (int i = 0; i < 256; ++i)
    surfaces[i] = i >= 1 && i <= 9 ? 1 : 0;
  coll_Init();
  worldcoll_InitList();
  worldcoll_Init(gamecoll_PairFilter, gamecoll_CollideObjects, gamecoll_CollideWorld, surfaces,
                 256);
  gfx_Init();
  vu1_LoadMicrocode();
  ps2mesh_Init();
  texInit();
  sim_RunStartup();
  boattypes_InitAll();
  phys_LoadData(50, 1);
  chasecam_Startup();
  water_Init();
  hud_Init();
  track_InitTweaks();
  statemgr_Vars.chosenTrack = track;
  statemgr_Vars.chosenBoat[0] = DEFAULT_BOAT;
  netlink_PrepareGameSeed();
  netlink_SendGameSeed();
  statemgr_SetupGame();
  if (racerCount != 16 || humanCount != 1)
    return false;
  race_Start(1);
  if (!race_Flow.active)
    return false;
  // Through the countdown and a few seconds of racing before the clock runs.
  for (int f = 0; f < 200 && race_Flow.active; ++f)
  {
    racer_Table[0].controls.throttle = racer_Table[0].controls.throttleRaw = 1.0f;
    race_Update(0);
    race_DrawView(0);
    grBufferSwap(1);
    gameloop_AdvanceFrame();
  }
  return race_Flow.active && hudRacePhase == HUD_RACING;
}

void BM_RaceFrameOnePlayerFifteenComputerBoats(benchmark::State& state)
{
  std::string why;
  if (!RaceUnderWay(DEFAULT_TRACK, &why))
  {
    state.SkipWithError(why.c_str());
    return;
  }
  // The stand-ins' share: the main thread's CPU time inside the swap (the packet's DMA, VIF1
  // and the microprogram, and what the GS does on this thread) and the other threads' CPU time
  // over the whole loop (the GS stand-in's pipe and row workers).
  double swapMain = 0.0;
  const double processBefore = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
  const double threadBefore = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
  int frames = 0;
  for (auto _ : state)
  {
    // The human at full throttle, steering a slow weave; the time never runs out.
    hud_TimeLeft = 50.0f;
    racer_Table[0].controls.throttle = racer_Table[0].controls.throttleRaw = 1.0f;
    racer_Table[0].controls.steer = (frames / 90) % 2 ? 0.3f : -0.3f;
    race_Update(0);
    race_DrawView(0);
    state.PauseTiming();
    const double t0 = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    grBufferSwap(1);
    swapMain += CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - t0;
    gameloop_AdvanceFrame();
    ++frames;
    if (!race_Flow.active)
    {
      state.SkipWithError("the race ended");
      break;
    }
    state.ResumeTiming();
  }
  const double process = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processBefore;
  const double others = process - (CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - threadBefore);
  const double n = frames > 0 ? frames : 1;
  state.counters["swap_main_ms"] = 1000.0 * swapMain / n;
  state.counters["gs_threads_ms"] = 1000.0 * others / n;
  state.counters["frame_cpu_ms"] = 1000.0 * process / n;
  state.counters["racers"] = static_cast<double>(racerCount);
}
BENCHMARK(BM_RaceFrameOnePlayerFifteenComputerBoats)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(600);

// Three minutes of racing with the human's booster held on the track with the most effects: the
// particle pools must keep up (the drops of a full pool and the most particles alive at once are
// reported).
void BM_BoosterHeldThreeMinutes(benchmark::State& state)
{
  std::string why;
  if (!RaceUnderWay(EFFECTS_TRACK, &why))
  {
    state.SkipWithError(why.c_str());
    return;
  }
  int frames = 0;
  for (auto _ : state)
  {
    hud_TimeLeft = 50.0f;
    RacerRecord& human = racer_Table[0];
    human.controls.throttle = human.controls.throttleRaw = 1.0f;
    human.controls.steer = (frames / 90) % 2 ? 0.3f : -0.3f;
    human.controls.buttons |= 2u;
    human.pickupSeconds = 10.0f;
    race_Update(0);
    race_DrawView(0);
    grBufferSwap(1);
    gameloop_AdvanceFrame();
    ++frames;
    if (!race_Flow.active)
    {
      state.SkipWithError("the race ended");
      break;
    }
  }
  const RaceWorldCounts& n = race_WorldCounts;
  state.counters["most_alive"] = n.mostAlive;
  state.counters["alive_1000"] = n.aliveAt[1];
  state.counters["alive_3000"] = n.aliveAt[2];
  state.counters["emits_dropped"] = particle_EmitsDropped;
  state.counters["pool_dropped"] = particle_AllocsDropped;
  state.counters["pool_free_end"] = particle_FreeCount;
  state.counters["emitter_particles_free_end"] = particle_FreeParticles();
}
BENCHMARK(BM_BoosterHeldThreeMinutes)->Unit(benchmark::kMillisecond)->Iterations(5400);
} // namespace
