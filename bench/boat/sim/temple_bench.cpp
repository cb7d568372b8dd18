// temple_bench.cpp -- the world-object frame of the generated temple course (track 5) with the
// finale running (figure, limbs, water fade, tint, eye beams), the storm on, the slab swinging
// and the circling light circling with their falling bricks, swaying sarcophagi, stampers
// re-armed as they rise, and ten ambient craft escorting the human: the race flow's track-5
// update, every world object's update, the physics step, the storm, every object's draw and the
// beams' draw into the frame's packet, as a race frame runs them (the packet is not sent). The
// craft are put back every 30 frames.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "boat/engine/coll.h"
#include "boat/engine/file.h"
#include "boat/engine/flow.h"
#include "boat/engine/list.h"
#include "boat/engine/math.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/mstack.h"
#include "boat/engine/obsys.h"
#include "boat/engine/orient.h"
#include "boat/engine/particle.h"
#include "boat/engine/ps2mesh.h"
#include "boat/engine/r2.h"
#include "tests/support/boat/render_standins.h"
#include "boat/engine/sector.h"
#include "boat/engine/steam.h"
#include "boat/engine/track.h"
#include "boat/engine/view.h"
#include "boat/engine/worldcoll.h"
#include "boat/engine/worldlight.h"
#include "boat/engine/worldob.h"
#include "boat/engine/xform.h"
#include "boat/sim/anim.h"
#include "boat/sim/catalogue.h"
#include "boat/sim/dispgroup.h"
#include "boat/sim/finale.h"
#include "boat/sim/nileslab.h"
#include "boat/sim/niletraps.h"
#include "boat/sim/objframe.h"
#include "boat/sim/path.h"
#include "boat/sim/physboat.h"
#include "boat/sim/physcraft.h"
#include "boat/sim/physstep.h"
#include "boat/sim/racer.h"
#include "boat/sim/storm.h"
#include "boat/sim/water.h"
#include "console/base/settings.h"
#include "port/dmaPkt.h"
#include "tests/boat/support/boats_standin.h"
#include "tests/boat/support/game_standin.h"
#include "tests/support/boat/flow_fakes.h"
#include "tools/mkboatassets/boatassets_builder.h"
#include "tools/mkboattrack/temple_track.h"

// The registries' entries (their headers carry the engine's own view of the racer record).
void tripwire_Dispatch(WorldOb* ob, uint32_t id, int forward);
void tripwire_ResetAll();
int objectid_Dispatch(WorldOb* ob);
void objectid_ResetAll();

namespace
{
constexpr int CRAFT = 10;
const char* const kHulls[8] = {"GPXCOPBHUH0", "GVXCOPBHUH0", "GGXCOPBHUH0", "GRXCOPBHUH0",
                               "GCXCOPBHUH0", "GYXRESCHUH0", "GAXCHASHUH0", "GJXJUCRHUH0"};
WorldOb* g_craft[CRAFT];
Orient g_start[CRAFT];
WorldOb* g_boat = nullptr;
std::filesystem::path g_root;
bool g_ready = false;
Xform g_view;

int Dispatch(WorldOb* ob)
{
  return objectid_Dispatch(ob);
}

void Place(float x, float z)
{
  g_boat->orient.pos[0] = x;
  g_boat->orient.pos[1] = temple::WaterHeight(z);
  g_boat->orient.pos[2] = z;
  worldob_UpdateBounds(g_boat, 1);
}

void Frames(int n)
{
  for (int i = 0; i < n; ++i)
  {
    ++gameloop_FrameCounter;
    objframe_RaceUpdate(temple::TRACK_NUMBER);
    worldob_UpdateAll(2);
  }
}

bool SetUp()
{
  if (g_ready)
    return true;
  g_root = std::filesystem::temp_directory_path() /
           ("boat_temple_bench_" + std::to_string(static_cast<long>(getpid())));
  std::filesystem::create_directories(g_root);
  console::SetSetting("CONSOLE_HOST_ROOT", g_root.string());
  // One world: the temple course with its objects, and the craft with their physics data.
  std::vector<r2build::Entry> entries = temple::Entries();
  for (const r2build::Entry& e : boatassets::Entries())
    entries.push_back(e);
  std::string error;
  if (!r2build::Write((g_root / "temple.r2").string(), entries, {}, &error))
  {
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
  }
  boat_fakes::Init(24u << 20);
  standins_Reset();
  standins_Log().recordOnly = false;
  file_Init();
  r2_Init();
  boat_game::Reset();
  boat_boats::Reset();
  boat_game::Log().clear();
  if (r2_Open("temple.r2") != 1)
    return false;
  obsys_Init();
  sector_Init();
  coll_Init();
  worldcoll_InitList();
  worldlight_InitHook();
  worldob_InitList();
  particle_Init();
  steam_Init();
  anim_Init();
  scenery_InitGlowOffsets();
  worldfx_Init();
  latedraw_Init();
  boat_game::RunStartup();
  water_Init();
  path_Startup();
  track_InitMarks();
  race_State.track = temple::TRACK_NUMBER;
  race_State.phase = 4;
  TrackRecord* track = nullptr;
  track_Load(temple::TRACK_NAME, &track);
  if (!track)
    return false;
  track_LoadSectors(&track);
  path_SetUpTrack();
  tripwire_ResetAll();
  objectid_ResetAll();
  track_LoadObjects(Dispatch);
  objframe_RaceStart(temple::TRACK_NUMBER, static_cast<Mesh3dObject*>(sector_TerrainMesh));
  if (!finale_State.enabled || !nile_Slab || !nile_Light)
  {
    std::fprintf(stderr, "temple: the figure or the scenery did not load\n");
    return false;
  }

  // The human, viewed and driven here.
  racerCount = placeCount = 1;
  humanCount = 1;
  racer_Table[0] = RacerRecord{};
  racer_Table[0].flags = RACER_FLAG_HUMAN | RACER_FLAG_LOCAL;
  racerList[0] = &racer_Table[0];
  placeOrder[0] = 0;
  localSlot = leadingHumanSlot = 0;
  race_State.viewedHuman = 0;
  g_boat = static_cast<WorldOb*>(level_AllocClear(sizeof(WorldOb)));
  worldob_Init(g_boat);
  racer_Table[0].worldOb = g_boat;
  g_boat->racer = &racer_Table[0];

  // The slab swinging, then the light circling, each started by the boat coming close.
  tripwire_Dispatch(g_boat, 196, 1);
  Place(temple::CentreX(13645.0f), 13645.0f - 600.0f);
  Frames(60);
  tripwire_Dispatch(g_boat, 197, 1);
  Place(temple::CentreX(1550.0f), 1550.0f + 400.0f);
  Frames(60);
  if (nile_Slab->state != 3 || nile_Light->state != 4)
  {
    std::fprintf(stderr, "temple: slab %d, light %d\n", nile_Slab->state, nile_Light->state);
    return false;
  }

  // On the last reach: sarcophagi swaying, the storm and the finale under way.
  const float z = 44000.0f, x = temple::CentreX(z);
  Place(x, z);
  tripwire_Dispatch(g_boat, 194, 1);
  tripwire_Dispatch(g_boat, 203, 1);
  tripwire_Dispatch(g_boat, 200, 1);
  Frames(130);
  if (!storm_State.active || !finale_State.beam)
  {
    std::fprintf(stderr, "temple: storm %d, beam %d\n", storm_State.active, finale_State.beam);
    return false;
  }

  // Ten craft ahead of the human, of every kind, escort subtypes 2-6.
  track_AmbientCraftSwitch = 1;
  for (int i = 0; i < CRAFT; ++i)
  {
    auto* ob = static_cast<WorldOb*>(level_AllocClear(sizeof(WorldOb)));
    worldob_InitWithMesh(ob, obsys_Load(kHulls[i % 8]));
    ob->obClass = 14;
    ob->obSubtype = static_cast<uint16_t>(2 + i % 5);
    ob->scale = 1.0f;
    ob->orient.pos[0] = x + 60.0f * static_cast<float>(i % 4) - 90.0f;
    ob->orient.pos[2] = z + 150.0f + 60.0f * static_cast<float>(i / 4);
    ob->orient.pos[1] = temple::WaterHeight(ob->orient.pos[2]);
    ob->tws.sector = sector_Find(nullptr, ob->orient.pos[0], ob->orient.pos[2]);
    physcraft_Create(ob, i);
    g_craft[i] = ob;
    g_start[i] = ob->orient;
  }
  // Behind the boat and above it, looking along the course.
  xform_Translation(&g_view, -(x + 40.0f), -(temple::WaterHeight(z) + 45.0f), -(z - 180.0f));
  view_SetXform(&g_view);
  dmaPktInit();
  g_ready = true;
  return true;
}

float CraftDistance()
{
  const Physicscraft* c = physcraft_Get(g_craft[0]);
  return c ? c->physBoat.path.distanceToGo : 0.0f;
}

void DrawAll()
{
  for (auto* ob = static_cast<WorldOb*>(list_First(&worldob_Active)); ob;
       ob = static_cast<WorldOb*>(list_Next(&worldob_Active, ob)))
  {
    if (ob->flags & (WORLDOB_FROZEN | WORLDOB_HIDDEN))
      continue;
    Xform at;
    orient_ToXform(&at, &ob->orient);
    mstack_Push(&at);
    if (ob->draw)
      ob->draw.get()(ob);
    else if (ob->mesh)
      mesh3d_DrawObjectLODs(static_cast<Mesh3dObject*>(ob->mesh.get()), 15, 1);
    mstack_Pop();
  }
}

void BM_TempleFinaleFrame(benchmark::State& state)
{
  if (!SetUp())
  {
    state.SkipWithError("the temple course did not set up");
    return;
  }
  // Woken while the human is still far behind (a craft that starts escorting asleep never
  // moves), then escorting.
  racer_Table[0].physBoat.path.distanceToGo = CraftDistance() + 4500.0f;
  for (WorldOb* ob : g_craft)
    physcraft_Update(ob);
  int frame = 0, beams = 0;
  uint32_t quadwords = 0;
  for (auto _ : state)
  {
    ++gameloop_FrameCounter;
    racer_Table[0].physBoat.path.distanceToGo = CraftDistance() + 150.0f;
    objframe_RaceUpdate(temple::TRACK_NUMBER);
    worldob_UpdateAll(2);
    phys_UpdateAll();
    storm_Update();
    // The frame's packet built as the display would take it (nothing is sent).
    dmaPktBegin();
    ps2mesh_ResetBuffers();
    view_SetXform(&g_view);
    mesh3d_ResetLightRange();
    DrawAll();
    objframe_RaceDraw(temple::TRACK_NUMBER);
    ps2mesh_FlushStaging();
    ps2mesh_FlushOpaque();
    ps2mesh_FlushTranslucent();
    quadwords = dmaPktCount();
    dmaPktEnd();
    beams += finale_State.beam;
    if (++frame % 30 == 0)
      for (int i = 0; i < CRAFT; ++i)
        if (Physicscraft* c = physcraft_Get(g_craft[i]))
        {
          phys_PlaceBoat(&c->physBoat, &g_start[i]);
          c->chaseStartDistance = c->physBoat.path.distanceToGo;
        }
    // The stampers again once they have risen.
    if (frame % 150 == 0)
      for (uint32_t id : {190u, 191u, 192u, 193u})
        tripwire_Dispatch(g_boat, id, 1);
  }
  int escorting = 0, onWater = 0;
  float mph = 0.0f;
  for (WorldOb* ob : g_craft)
    if (const Physicscraft* c = physcraft_Get(ob))
    {
      escorting += c->chaseState == PHYSCRAFT_ESCORTING;
      onWater += c->physBoat.path.worldSector.get() != nullptr;
      mph += c->physBoat.speedMph / CRAFT;
    }
  state.counters["on_water"] = onWater;
  state.counters["craft_mph"] = mph;
  state.counters["escorting"] = escorting;
  state.counters["beam_frames"] = benchmark::Counter(beams, benchmark::Counter::kAvgIterations);
  int objects = 0;
  for (auto* ob = static_cast<WorldOb*>(list_First(&worldob_Active)); ob;
       ob = static_cast<WorldOb*>(list_Next(&worldob_Active, ob)))
    ++objects;
  state.counters["objects"] = objects;
  state.counters["packet_qw"] = quadwords;
}
BENCHMARK(BM_TempleFinaleFrame)->Unit(benchmark::kMicrosecond);

struct Cleanup
{
  ~Cleanup()
  {
    std::error_code ec;
    if (!g_root.empty())
      std::filesystem::remove_all(g_root, ec);
  }
} g_cleanup;
} // namespace
