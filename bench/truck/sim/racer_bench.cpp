// racer_bench.cpp -- the racers' frame: twelve racers of the generated trucks made from a set-up
// on the demo track's road, each racer_Update with its controller (the link's full throttle),
// the physics step at its worst (four sub-steps), the path, lap and stuck tests; and the frame's
// collision pass of the twelve in their pack against each other, the road and the walls, and
// again among 40 loose obstructions and 4 fences; and a whole race frame of the twelve with their
// sounds (the racer sounds and the sound engine's stand-in's frame, its mix left out). Every 15
// frames the trucks (and the objects) are put back on the start of the road (not timed). Real
// clock.
#include <benchmark/benchmark.h>

#include "bench/truck/sim/race_world.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/truck/racer_standin.h"
#include "tests/support/truck/sound_standin.h"
#include "tests/support/truck/truck_disc.h"
#include "tests/support/truck/truck_log.h"
#include "tests/support/truck/truck_main.h"
#include "tests/support/truck/truck_track.h"
#include "tools/mktruckdata/truck_world.h"
#include "tools/mktrucktrack/track_builder.h"
#include "truck/engine/actsys.h"
#include "truck/engine/gfx.h"
#include "truck/engine/level.h"
#include "truck/engine/mesh3d.h"
#include "truck/engine/objcoll.h"
#include "truck/engine/obsys.h"
#include "truck/engine/r2.h"
#include "truck/engine/rbody.h"
#include "truck/engine/sector.h"
#include "truck/engine/shadow.h"
#include "truck/engine/syscoll.h"
#include "truck/engine/tws.h"
#include "truck/engine/worldcoll.h"
#include "truck/engine/worldob.h"
#include "truck/sim/destruct.h"
#include "truck/sim/gamecoll.h"
#include "truck/sim/obstruct.h"
#include "truck/sim/physdata.h"
#include "truck/sim/racecam.h"
#include "truck/sim/racer.h"
#include "truck/sim/rsound.h"
#include "truck/sim/surface.h"
#include "truck/sim/truckanim.h"

namespace
{
constexpr int RACERS = 12;
RacerSetupEntry g_setup[RACERS];

bool Load()
{
  static bool loaded = false;
  // Racer 0 the human on this unit, the others drones driven here by the same link record.
  if (!loaded)
    loaded = truckbench::LoadRace(g_setup, RACERS, true);
  return loaded;
}

// Two rows of six across the road a third of the way round, facing along it, then the green
// light: by default 20 ft across and 300 ft along, packed 11 ft across and 25 ft along.
void Place(bool packed = false)
{
  for (int i = 0; i < RACERS; ++i)
    truckbench::PlaceOnGrid(g_setup[i].racer.get(), i, packed ? 0.0042f : 0.05f,
                            packed ? 11.0f : 20.0f);
  truck_support::TakeCalls();
}

void BM_UpdateTwelveRacers(benchmark::State& state)
{
  if (!Load())
  {
    state.SkipWithError("the demo track or the racers did not load");
    return;
  }
  int frame = 0;
  int64_t onPath = 0;
  Place();
  for (auto _ : state)
  {
    gameloop_AdvanceFrame(4, 0); // four sub-steps
    for (RacerSetupEntry& e : g_setup)
    {
      racer_Update(e.racer.get());
      physics_UpdateWheelEffects(e.racer->physics.get());
    }
    state.PauseTiming();
    for (const RacerSetupEntry& e : g_setup)
      onPath += (e.racer->flags & RACER_ON_PATH) != 0;
    if (++frame == 15)
    {
      Place();
      frame = 0;
    }
    state.ResumeTiming();
  }
  state.counters["on the path"] =
      static_cast<double>(onPath) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_UpdateTwelveRacers)->Unit(benchmark::kMicrosecond);

// The collision pass alone (objcoll_Update with the game's handlers) after the racers' update.
void BM_CollideTwelveRacers(benchmark::State& state)
{
  if (!Load())
  {
    state.SkipWithError("the demo track or the racers did not load");
    return;
  }
  gamecoll_SetHandlers();
  int frame = 0;
  int64_t hits = 0;
  Place(true);
  for (auto _ : state)
  {
    state.PauseTiming();
    gameloop_AdvanceFrame(4, 0);
    for (RacerSetupEntry& e : g_setup)
    {
      racer_Update(e.racer.get());
      physics_UpdateWheelEffects(e.racer->physics.get());
    }
    state.ResumeTiming();
    objcoll_Update();
    state.PauseTiming();
    for (const RacerSetupEntry& e : g_setup)
      hits += static_cast<const ObjColl*>(e.racer->physics->gameColl.get())->hits != 0;
    truck_support::TakeCalls();
    if (++frame == 15)
    {
      Place(true);
      frame = 0;
    }
    state.ResumeTiming();
  }
  state.counters["trucks hit"] =
      static_cast<double>(hits) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_CollideTwelveRacers)->Unit(benchmark::kMicrosecond);

// The course's objects laid among and ahead of the packed grid: 40 obstructions of the nine
// kinds in ten rows of four across the road, then four fences across it (the two fence
// descriptors in turn), each made afresh whenever the trucks are put back.
constexpr int OBSTRUCTIONS = 40, FENCES = 4;
R2Instance g_loose[OBSTRUCTIONS], g_fences[FENCES];
WorldOb* g_looseObs[OBSTRUCTIONS];

bool MakeObjectInstances()
{
  const struct
  {
    const char* mesh;
    uint16_t obstruct, type;
    float mass;
  } kinds[] = {{"ACONE____P0", 3, 24, 15.0f},  {"ABARREL__P0", 5, 23, 120.0f},
               {"ABARREL__P0", 4, 23, 120.0f}, {"AHAYBALE_P0", 0, 21, 200.0f},
               {"AHAYBALELP0", 6, 22, 500.0f}, {"AWATERWL_P0", 1, 25, 900.0f},
               {"ASPARTYREP0", 2, 26, 50.0f},  {"ACONE____P0", 3, 24, 15.0f},
               {"ACONE____P0", 3, 24, 15.0f}};
  auto at = [](R2Instance* r, float angle, float radius, int16_t yaw)
  {
    r->pos[0] = radius * std::cos(angle), r->pos[1] = 0.0f, r->pos[2] = radius * std::sin(angle);
    r->angles[0] = r->angles[2] = 0, r->angles[1] = yaw;
    r->scale = 1.0f;
  };
  for (int i = 0; i < OBSTRUCTIONS; ++i)
  {
    const auto& k = kinds[i % 9];
    R2Instance& r = g_loose[i];
    r = R2Instance{};
    at(&r, 0.002f + 0.003f * static_cast<float>(i / 4), 6004.0f + 11.0f * static_cast<float>(i % 4),
       0);
    r.flags = R2_GAME_COLLISION | R2_DYNAMIC;
    r.gameColl = static_cast<uint16_t>(k.type + 1);
    r.classType = 4;
    r.argument = k.obstruct;
    r.mass = k.mass;
    r.mesh = obsys_Load(k.mesh);
    if (!r.mesh)
      return false;
  }
  for (int i = 0; i < FENCES; ++i)
  {
    R2Instance& r = g_fences[i];
    r = R2Instance{};
    // Across the road: a quarter turn from its heading (+z here).
    at(&r, 0.033f + 0.004f * static_cast<float>(i), 6030.0f, 0);
    r.flags = R2_DYNAMIC;
    r.classType = 7;
    r.argument = static_cast<uint16_t>(i % 2);
    r.mesh = obsys_Load(i % 2 ? "AFENCEB__P0" : "AFENCE___P0");
    if (!r.mesh)
      return false;
  }
  return true;
}

void TakeOutObjects()
{
  for (WorldOb*& ob : g_looseObs)
  {
    if (ob == nullptr)
      continue;
    truck_support::RemoveObject(ob);
    ob = nullptr;
  }
  destruct_RemoveAll();
}

// Made as the race's loader makes them: a world object with its obstruction's body and its
// collision type, asleep until touched; a fence live at once.
bool PlaceObjects()
{
  TakeOutObjects();
  // The obstructions' bodies come from the level heap: each making starts from the same mark.
  static void* mark = nullptr;
  if (mark == nullptr)
    mark = level_GetMark();
  else
    level_Release(mark);
  for (int i = 0; i < OBSTRUCTIONS; ++i)
  {
    WorldOb* ob = worldob_Alloc();
    if (ob == nullptr)
      return false;
    actsys_InitWorldObject(ob, &g_loose[i], 1);
    ob->flags &= ~WOB_DYNAMIC;
    worldob_Add(ob, nullptr);
    g_looseObs[i] = ob;
    obstruct_Init(ob, &g_loose[i]);
    if (!ob->record || gamecoll_InitObject(ob, &g_loose[i], 0) == nullptr)
      return false;
    ob->update = reinterpret_cast<void*>(&obstruct_Work);
    obstruct_Work(ob);
  }
  for (R2Instance& r : g_fences)
  {
    ActsysObject* immd = destruct_InstToImmd(&r);
    if (immd == nullptr || destruct_ImmdToDwob(immd) == nullptr)
      return false;
  }
  return destruct_LiveCount() == FENCES;
}

bool LoadObjects()
{
  static int state = 0; // 1 ready, -1 failed
  if (state == 0)
  {
    state = -1;
    destruct_ModuleInit();
    destruct_ModuleReset();
    if (Load() && actsys_Init(sector_Count, truck_support::g_engineClasses) &&
        destruct_LoadDescriptorTable('A') && MakeObjectInstances() &&
        // Built once and shared, before the objects' mark.
        destruct_LoadDescriptor(static_cast<Mesh*>(g_fences[0].mesh.get()), "D_XFENCE_A0") &&
        destruct_LoadDescriptor(static_cast<Mesh*>(g_fences[1].mesh.get()), "D_XFENCE_B0"))
      state = 1;
  }
  return state == 1;
}

// The collision pass alone as above, the pack among the objects: the objects' own work runs
// with the racers' update, untimed.
void BM_CollideTwelveRacersAmongObjects(benchmark::State& state)
{
  if (!LoadObjects())
  {
    state.SkipWithError("the demo track, the racers or the course's objects did not load");
    return;
  }
  gamecoll_SetHandlers();
  int frame = 0;
  int64_t hits = 0, awake = 0;
  Place(true);
  if (!PlaceObjects())
  {
    state.SkipWithError("the course's objects could not be made");
    return;
  }
  for (auto _ : state)
  {
    state.PauseTiming();
    gameloop_AdvanceFrame(4, 0);
    for (RacerSetupEntry& e : g_setup)
    {
      racer_Update(e.racer.get());
      physics_UpdateWheelEffects(e.racer->physics.get());
    }
    for (WorldOb* ob : g_looseObs)
      if (ob != nullptr && !(ob->flags & WOB_INACTIVE))
        obstruct_Work(ob);
    for (int i = 0; i < destruct_LiveCount(); ++i)
      if (WorldOb* ob = destruct_Live(i); !(ob->flags & DESTRUCT_ASLEEP))
        destruct_Work(ob);
    state.ResumeTiming();
    objcoll_Update();
    state.PauseTiming();
    for (const RacerSetupEntry& e : g_setup)
      hits += static_cast<const ObjColl*>(e.racer->physics->gameColl.get())->hits != 0;
    for (const WorldOb* ob : g_looseObs)
      awake += ob != nullptr && !(ob->flags & OBSTRUCT_ASLEEP);
    truck_support::TakeCalls();
    truck_support::TakeDebugLog();
    if (++frame == 15)
    {
      Place(true);
      if (!PlaceObjects())
      {
        state.SkipWithError("the course's objects could not be made again");
        break;
      }
      frame = 0;
    }
    state.ResumeTiming();
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["trucks hit"] = static_cast<double>(hits) / n;
  state.counters["obstructions awake"] = static_cast<double>(awake) / n;
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_CollideTwelveRacersAmongObjects)->Unit(benchmark::kMicrosecond);

// The race frame: every racer's update, the collision pass, every racer's sounds with the camera
// (the listener) on this unit's truck, and the sound engine's frame.
void BM_RaceFrameWithSounds(benchmark::State& state)
{
  if (!Load())
  {
    state.SkipWithError("the demo track or the racers did not load");
    return;
  }
  gamecoll_SetHandlers();
  truck_support::RacerStandins& flow = truck_support::Racers();
  flow.race.clear();
  for (RacerSetupEntry& e : g_setup)
  {
    e.racer->flags |= RACER_RACING;
    flow.race.push_back(e.racer.get());
  }
  int frame = 0;
  int64_t sounds = 0;
  Place(true);
  for (auto _ : state)
  {
    gameloop_AdvanceFrame(4, 0);
    for (RacerSetupEntry& e : g_setup)
    {
      racer_Update(e.racer.get());
      physics_UpdateWheelEffects(e.racer->physics.get());
    }
    objcoll_Update();
    if (SoundListener* l = sound_GetListener())
      std::memcpy(l->position, g_setup[0].racer->truck->orient.pos, sizeof(l->position));
    for (RacerSetupEntry& e : g_setup)
      rsound_UpdateRacer(e.racer.get());
    truck_support::SoundUpdate();
    state.PauseTiming();
    sounds += static_cast<int64_t>(truck_support::LiveSounds().size());
    truck_support::TakeCalls();
    truck_support::TakeSoundJournal();
    if (++frame == 15)
    {
      Place(true);
      frame = 0;
    }
    state.ResumeTiming();
  }
  state.counters["live sounds"] =
      static_cast<double>(sounds) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_RaceFrameWithSounds)->Unit(benchmark::kMicrosecond);
} // namespace
