// craft_bench.cpp -- ten ambient craft escorting a human on the generated loop course: every
// craft's update (path progress, the escort controller, its parts and its kind's lights,
// siren and calls), the physics step of the ten hulls and their draw callbacks, as a race frame
// runs them. The craft are put back at their places every 30 frames.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "boat/engine/file.h"
#include "boat/engine/flow.h"
#include "boat/engine/math.h"
#include "boat/engine/obsys.h"
#include "boat/engine/orient.h"
#include "boat/engine/r2.h"
#include "tests/support/boat/render_standins.h"
#include "boat/engine/sector.h"
#include "boat/engine/track.h"
#include "boat/engine/worldob.h"
#include "boat/sim/craftkind.h"
#include "boat/sim/path.h"
#include "boat/sim/physcraft.h"
#include "boat/sim/physstep.h"
#include "boat/sim/racer.h"
#include "boat/sim/water.h"
#include "console/base/settings.h"
#include "tests/boat/support/boats_standin.h"
#include "tests/boat/support/game_standin.h"
#include "tests/support/boat/flow_fakes.h"
#include "tests/support/boat/place_track.h"
#include "tools/mkboatassets/boatassets_builder.h"
#include "tools/mkboattrack/boattrack_builder.h"

namespace
{
// Times one frame of ten craft: their updates, one shared physics step, then their draws. An
// untimed setup builds the world once and leaves the craft and their starting orientations in
// file-level arrays, which the timed loop reads. The human is only a racer record whose remaining
// distance is rewritten every frame from the first craft's. Because the benchmark library may call
// the benchmark function several times, craft state carries over from one call to the next.
constexpr int CRAFT = 10;
const char* const kHulls[8] = {"GPXCOPBHUH0", "GVXCOPBHUH0", "GGXCOPBHUH0", "GRXCOPBHUH0",
                               "GCXCOPBHUH0", "GYXRESCHUH0", "GAXCHASHUH0", "GJXJUCRHUH0"};
WorldOb* g_craft[CRAFT];
Orient g_start[CRAFT];
bool g_ready = false;

// The flag makes repeat calls return at once, so the craft are allocated and created a single time
// per process.
void SetUp()
{
  if (g_ready)
    return;
  g_ready = true;
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() /
      ("boat_craft_bench_" + std::to_string(static_cast<long>(getpid())));
  std::filesystem::create_directories(folder);
  console::SetSetting("CONSOLE_HOST_ROOT", folder.string());
  std::string error;
  r2build::Write((folder / "craft.r2").string(), boatassets::Entries(), {}, &error);
  boat_fakes::Init(16u << 20);
  standins_Reset();
  standins_Log().recordOnly = true;
  file_Init();
  r2_Init();
  boat_game::Reset();
  boat_boats::Reset();
  r2_Open("craft.r2");
  obsys_Init();
  sector_Init();
  boat_game::RunStartup();
  water_Init();
  path_Startup();
  const boattrack::Course course = boattrack::LoopCourse();
  race_State.looped = 1;
  race_State.laps = 3;
  race_State.phase = 4;
  sector_LoadCache(boat_fakes::PlaceTrack(boattrack::TrackEntry(course)), 0);
  path_SetUpTrack();
  track_AmbientCraftSwitch = 1;
  float x0, z0, x1, z1;
  boattrack::BandCentre(course, 2, &x0, &z0);
  boattrack::BandCentre(course, 3, &x1, &z1);
  for (int i = 0; i < CRAFT; ++i)
  {
    auto* ob = static_cast<WorldOb*>(level_AllocClear(sizeof(WorldOb)));
    // Eight hulls serve ten craft, so craft 8 and 9 reuse hulls 0 and 1.
    worldob_InitWithMesh(ob, obsys_Load(kHulls[i % 8]));
    ob->obClass = 14;
    ob->obSubtype = static_cast<uint16_t>(2 + i % 5);
    ob->scale = 1.0f;
    orient_SetRotationY(&ob->orient, math_Atan2(x1 - x0, z1 - z0));
    // Rows of four, 14 apart across and 30 apart along z: craft 9 gets x0 - 7 and z0 + 60. The
    // position must be set before the sector lookup below, which reads it.
    ob->orient.pos[0] = x0 + 14.0f * static_cast<float>(i % 4) - 21.0f;
    ob->orient.pos[2] = z0 + 30.0f * static_cast<float>(i / 4);
    ob->tws.sector = sector_Find(nullptr, ob->orient.pos[0], ob->orient.pos[2]);
    physcraft_Create(ob, i);
    g_craft[i] = ob;
    // Copied after creation, as the pose the periodic reset returns to.
    g_start[i] = ob->orient;
  }
  // One human just behind the craft: the craft wake and start escorting it.
  racerCount = placeCount = 1;
  racer_Table[0].flags = RACER_FLAG_HUMAN | RACER_FLAG_LOCAL;
  racerList[0] = &racer_Table[0];
  placeOrder[0] = 0;
  localSlot = leadingHumanSlot = 0;
}

// Falls back to 0 if the first craft has no physics record, so callers need no null check.
float CraftDistance()
{
  const Physicscraft* c = physcraft_Get(g_craft[0]);
  return c ? c->physBoat.path.distanceToGo : 0.0f;
}

void BM_TenEscortingCraftFrame(benchmark::State& state)
{
  SetUp();
  racer_Table[0].physBoat.path.distanceToGo = CraftDistance() + 4500.0f;
  for (WorldOb* ob : g_craft)
    physcraft_Update(ob);
  int frame = 0, escorting = 0;
  for (auto _ : state)
  {
    // More distance to go means further behind: with 2000 left for the first craft, the human gets
    // 2150. Rewriting it each frame holds that gap as the craft advance.
    racer_Table[0].physBoat.path.distanceToGo = CraftDistance() + 150.0f;
    for (WorldOb* ob : g_craft)
      physcraft_Update(ob);
    phys_UpdateAll();
    for (WorldOb* ob : g_craft)
      physcraft_Draw(ob);
    ++gameloop_FrameCounter;
    // Runs inside the timed region, so its cost is spread over the frames. The count restarts with
    // each call: after a 45-frame run the craft begin the next call 15 frames past their last
    // reset.
    if (++frame % 30 == 0)
      for (int i = 0; i < CRAFT; ++i)
        if (Physicscraft* c = physcraft_Get(g_craft[i]))
        {
          phys_PlaceBoat(&c->physBoat, &g_start[i]);
          // Read after the boat has been put back, so the chase start matches the record as
          // placement left it.
          c->chaseStartDistance = c->physBoat.path.distanceToGo;
        }
  }
  // A snapshot after the last frame, not an average; 10 means every craft was escorting then.
  for (WorldOb* ob : g_craft)
    if (const Physicscraft* c = physcraft_Get(ob))
      escorting += c->chaseState == PHYSCRAFT_ESCORTING;
  state.counters["escorting"] = escorting;
}
BENCHMARK(BM_TenEscortingCraftFrame);
} // namespace
