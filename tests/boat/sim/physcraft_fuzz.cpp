// physcraft_fuzz.cpp -- fuzz target over object records of the ambient and circling craft
// classes through the object-id dispatch: the input gives up to 12 objects (class 14 or 13,
// any subtype, one of the eight kind hulls or a mesh of no kind, a place and an instance
// order), then frames with the two humans' distances, hits and knock-offs on the craft and
// updates, the craft drawn at the last frame, and a few frames of the circling model with raw
// steering and throttle. Nothing may crash; the radar list keeps to ten, every craft's chase
// state and light phases to their ranges.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "boat/engine/file.h"
#include "boat/engine/flow.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/obsys.h"
#include "boat/engine/r2.h"
#include "tests/support/boat/render_standins.h"
#include "boat/engine/track.h"
#include "boat/engine/worldob.h"
#include "boat/sim/circling.h"
#include "boat/sim/craftkind.h"
#include "boat/sim/physcraft.h"
#include "boat/sim/physdata.h"
#include "boat/sim/racectl.h"
#include "boat/sim/racer.h"
#include "boat/sim/startup.h"
#include "console/base/settings.h"
#include "tests/boat/support/boats_standin.h"
#include "tests/boat/support/game_standin.h"
#include "tests/support/boat/flow_fakes.h"
#include "tests/support/fuzz_bytes.h"
#include "tests/support/fuzz_seeds.h"
#include "tests/boat/sim/objframe_fixture.h"
#include "tests/support/module_state.h"
#include "tools/mkboatassets/boatassets_builder.h"

// The registry (objectid.h carries the engine's own view of the racer record).
int objectid_Dispatch(WorldOb* ob);
void objectid_ResetAll();

namespace boat_fakes
{
// The engine stand-ins' call log off (tests/support/boat/sim_fakes.h, whose racer record this
// file cannot take beside the simulation's).
void SetSimQuiet(bool on);
} // namespace boat_fakes

namespace
{
using fuzz_bytes::Reader;

const char* const kMeshes[] = {"GPXCOPBHUH0", "GVXCOPBHUH0", "GGXCOPBHUH0",
                               "GRXCOPBHUH0", "GCXCOPBHUH0", "GYXRESCHUH0",
                               "GAXCHASHUH0", "GJXJUCRHUH0", "G_FGLOWRDHA"};
constexpr int MESHES = 9;
// Craft and frames an input runs: every craft's creation, update and draw is most of an input's
// time; a dozen craft still fill the radar list past its ten.
constexpr int MAX_OBJECTS = 12;
constexpr int MAX_FRAMES = 12;

std::filesystem::path s_folder;
module_state::Snapshot s_opened;
objframe_fixture::LoadedHeaps s_heaps;

// Mesh set-up is left out (the objects stay as loaded), as the stand-ins' recordOnly leaves
// it, without the log of the calls, which nothing reads here.
int SkipSetup(const char*, const char*)
{
  return 1;
}

void ResetStandins()
{
  standins_Reset();
  mesh3d_SetupHook = SkipSetup;
  boat_game::Reset();
  boat_boats::Reset();
}

// Input layout: object count, then per object class (bit 0: 13, else 14), subtype, mesh, x, z
// (signed, tens of feet); then frame count and per frame the two humans' gaps behind the
// craft (signed, tens of feet), a hit byte (object index in bits 0-3, bit 4 a knock-off, bit 5
// none) and a steering and a throttle byte for the circling model.
std::vector<uint8_t> Seed(int objects, int subtype)
{
  std::vector<uint8_t> out = {static_cast<uint8_t>(objects)};
  for (int i = 0; i < objects; ++i)
    out.insert(out.end(),
               {static_cast<uint8_t>(i == objects - 1 ? 1 : 0), static_cast<uint8_t>(subtype),
                static_cast<uint8_t>(i % MESHES), static_cast<uint8_t>(i * 3), 0});
  out.push_back(MAX_FRAMES);
  for (int f = 0; f < MAX_FRAMES; ++f)
    out.insert(out.end(), {static_cast<uint8_t>(80 - 4 * f), 120,
                           static_cast<uint8_t>(f % 5 == 0 ? (f & 15) | 0x10 : 0x20),
                           static_cast<uint8_t>(f * 9), 60});
  return out;
}

void Check(WorldOb* ob)
{
  Physicscraft* c = physcraft_Get(ob);
  if (!c)
    return;
  if (c->chaseState > PHYSCRAFT_FINISHED || c->kind < -1 || c->kind >= CRAFT_KINDS)
    std::abort();
  if (const auto* s = static_cast<const CraftKindState*>(c->kindState.get()))
    if (c->chaseState == PHYSCRAFT_ESCORTING && (s->flagFrame > 15))
      std::abort();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(
      [&]
      {
        fuzz_seeds::Write("escorts", Seed(10, 3));
        fuzz_seeds::Write("eleven", Seed(11, 1));
        fuzz_seeds::Write("idle", Seed(4, 0));
      });
  s_folder = std::filesystem::temp_directory_path() /
             ("boat_craft_fuzz_" + std::to_string(static_cast<long>(getpid())));
  std::filesystem::create_directories(s_folder);
  console::SetSetting("CONSOLE_HOST_ROOT", s_folder.string());
  std::string error;
  if (!r2build::Write((s_folder / "craft.r2").string(), boatassets::Entries(), {}, &error))
    std::abort();
  std::atexit(
      []
      {
        std::error_code ec;
        std::filesystem::remove_all(s_folder, ec);
      });
  // The world file opened once and put back before every input (its directory's read and
  // check were a seventh of an input).
  boat_fakes::Init(8u << 20);
  boat_fakes::SetSimQuiet(true); // nothing reads the stand-ins' log here
  ResetStandins();
  file_Init();
  r2_Init();
  const module_state::Watch watch(MODULE_STATE_MAP);
  void* base = levelheap_GetEnd(0);
  void* limit = levelheap_GetEnd(1);
  if (r2_Open("craft.r2") != 1)
    std::abort();
  obsys_Init();
  // The world file's name table and the loader's per-name block table are built at their
  // first look-up: built here, they are in the snapshot instead of built again every input.
  if (obsys_FindLoaded(kMeshes[0]))
    std::abort();
  if (!s_heaps.Take(s_opened, base, limit))
    std::abort();
  const std::vector<std::string> modules = {"file.cpp.o", "r2.cpp.o", "obsys.cpp.o",
                                            "mesh3d.cpp.o"};
  s_opened.AddObjects(MODULE_STATE_MAP, modules);
  objframe_fixture::CheckWrites(watch, modules);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const objframe_fixture::LogsFreedAtEnd logs;
  Reader in{data, size};
  boat_fakes::ResetCounters();
  ResetStandins();
  s_opened.Restore();
  s_heaps.Put();
  // The start-up table as boat_game::RunStartup runs it, but the physics data file (the same
  // file every input, fuzzed by its own target) is parsed once: its parse and the release of
  // its load were half an input. Its tables are put back as that load leaves them.
  sim_RunStartup();
  static PhysData loaded[PHYSDATA_RECORDS];
  static int loadedCount = -1;
  if (loadedCount < 0)
  {
    phys_LoadData(0, 1);
    loadedCount = physdata_Count;
    std::memcpy(static_cast<void*>(loaded), physdata_Table, loadedCount * sizeof(PhysData));
  }
  else
  {
    std::memcpy(static_cast<void*>(physdata_Table), loaded, loadedCount * sizeof(PhysData));
    physdata_Difficulty = 0;
    // The load also names difficulty 0 in each craft's file name (the names are shared with
    // the built-in table, which the start-up table has just rewritten).
    for (int i = 0; i < loadedCount; ++i)
      if (char* name = physdata_Table[i].dataFileName.get(); name && std::strlen(name) == 11)
        name[10] = '0';
  }
  objectid_ResetAll();
  racectl_ClearCraftList();
  track_AmbientCraftSwitch = 1;
  track_Current = in.Byte() % 13;
  racerCount = placeCount = 2;
  for (uint32_t i = 0; i < 2; ++i)
  {
    racer_Table[i].flags = RACER_FLAG_HUMAN | (i == 0 ? RACER_FLAG_LOCAL : 0);
    racerList[i] = &racer_Table[i];
    placeOrder[i] = static_cast<uint8_t>(i);
  }
  localSlot = leadingHumanSlot = 0;

  std::vector<WorldOb*> obs;
  const int count = in.Byte() % (MAX_OBJECTS + 1);
  for (int i = 0; i < count; ++i)
  {
    auto* ob = static_cast<WorldOb*>(level_AllocClear(sizeof(WorldOb)));
    if (!ob)
      return 0;
    worldob_InitWithMesh(ob, obsys_Load(kMeshes[in.Byte() % MESHES]));
    ob->obClass = (in.Byte() & 1) ? 13 : 14;
    ob->obSubtype = in.Byte();
    ob->scale = 1.0f;
    ob->orient.pos[0] = 10.0f * static_cast<float>(static_cast<int8_t>(in.Byte()));
    ob->orient.pos[2] = 10.0f * static_cast<float>(static_cast<int8_t>(in.Byte()));
    if (objectid_Dispatch(ob) == 0)
      worldob_Add(ob);
    if (Physicscraft* c = physcraft_Get(ob))
      c->physBoat.path.distanceToGo = 5000.0f;
    obs.push_back(ob);
  }
  if (racectl_State.craftCount > RACECTL_CRAFT_MAX)
    std::abort();
  const int frames = in.Byte() % (MAX_FRAMES + 1);
  float v[3] = {0, 0, 0};
  for (int f = 0; f < frames; ++f)
  {
    for (uint32_t i = 0; i < 2; ++i)
      racer_Table[i].physBoat.path.distanceToGo =
          5000.0f + 10.0f * static_cast<float>(static_cast<int8_t>(in.Byte()));
    const uint8_t hit = in.Byte();
    if (!(hit & 0x20) && !obs.empty())
      physcraft_OnHit(obs[(hit & 15) % obs.size()], (hit >> 4) & 1, &racer_Table[hit >> 7]);
    for (WorldOb* ob : obs)
    {
      if (ob->update)
        ob->update.get()(ob);
      // The input picks the frame count, so any frame's craft can be the last's; a draw
      // changes nothing an update reads (its packets, its light range put back).
      if (ob->draw && f == frames - 1)
        ob->draw.get()(ob);
      Check(ob);
    }
    const float steer = static_cast<float>(static_cast<int8_t>(in.Byte())) / 64.0f;
    const float throttle = static_cast<float>(in.Byte()) / 255.0f;
    if (!obs.empty())
      circling_Move(obs[0], v, steer, throttle);
    if (!std::isfinite(v[0]) || !std::isfinite(v[2]))
      std::abort();
    ++gameloop_FrameCounter;
  }
  return 0;
}
