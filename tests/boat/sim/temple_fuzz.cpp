// temple_fuzz.cpp -- fuzz target over class-16 object records through the object-id registry:
// the temple course (track 5) is loaded once (and put back before every input) and the input
// places up to a dozen of its object records, rewritten (a count, then 6 bytes a record: the
// course record copied, a mode (0 a class-16 subtype from the list of them, 1 class 16 with the
// raw subtype, 2 the record as the course has it), the subtype byte, the record flags and a
// nudge along the course), then every object is dispatched, the race start runs, and for a few
// dozen frames the course's tripwires are crossed by the local human or a computer racer either
// way, objects are hit as triggers, the viewed boat moves down the course, and the world's
// update, the objects' draws (building packets only) and the race flow run.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "boat/engine/coll.h"
#include "boat/engine/flow.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/obsys.h"
#include "boat/engine/particle.h"
#include "boat/engine/r2.h"
#include "boat/engine/sector.h"
#include "boat/engine/steam.h"
#include "boat/engine/track.h"
#include "boat/engine/worldcoll.h"
#include "boat/engine/worldlight.h"
#include "boat/engine/worldob.h"
#include "boat/sim/anim.h"
#include "boat/sim/catalogue.h"
#include "boat/sim/dispgroup.h"
#include "boat/sim/niletraps.h"
#include "boat/sim/objframe.h"
#include "boat/sim/racer.h"
#include "tests/boat/engine/r2_fixture.h"
#include "tests/boat/sim/objframe_fixture.h"
#include "tests/boat/support/boats_standin.h"
#include "tests/boat/support/game_standin.h"
#include "tests/support/fuzz_seeds.h"
#include "tools/mkboattrack/temple_track.h"

// The registries' entries (their headers carry the engine's own view of the racer record).
void tripwire_Dispatch(WorldOb* ob, uint32_t id, int forward);
void tripwire_ResetAll();
int objectid_Dispatch(WorldOb* ob);
void objectid_ResetAll();

namespace
{
constexpr size_t RECORD_BYTES = 6;
// Objects an input places: each costs its load and its bounds and sectors every frame (the
// whole course's 36 for 40 frames were three quarters of an input's time).
constexpr size_t MAX_OBJECTS = 12;
constexpr int FRAMES = 40;
// Every class-16 subtype with a handler, and a few without.
constexpr uint8_t SUBTYPES[] = {1,  2,  3,  10, 11, 12, 20, 25, 26, 27, 30, 35, 40,
                                41, 42, 43, 44, 45, 46, 47, 48, 50, 51, 52, 53, 54,
                                55, 56, 57, 60, 61, 62, 63, 0,  4,  21, 49, 64, 99};
constexpr size_t SUBTYPE_COUNT = sizeof(SUBTYPES);
// The course's tripwire ids.
constexpr uint32_t WIRES[] = {190, 191, 192, 193, 194, 195, 196, 197, 198, 199,
                              200, 201, 202, 203, 204, 205, 206, 60,  61};

uint8_t IndexOf(uint16_t subtype)
{
  for (size_t i = 0; i < SUBTYPE_COUNT; ++i)
    if (SUBTYPES[i] == subtype)
      return static_cast<uint8_t>(i);
  return 0;
}

// The course's own records in runs of MAX_OBJECTS, each run starting half-way along the last
// (neighbours that work together meet in one), mirrored: each record given the subtype of its
// mirror's place.
std::vector<std::vector<uint8_t>> Seeds(bool mirrored)
{
  std::vector<std::vector<uint8_t>> seeds;
  const std::vector<r2build::TrackObject> obs = temple::Course().objects;
  for (size_t first = 0; first < obs.size(); first += MAX_OBJECTS / 2)
  {
    const size_t n = std::min<size_t>(MAX_OBJECTS, obs.size() - first);
    std::vector<uint8_t> out = {static_cast<uint8_t>(n)};
    for (size_t i = first; i < first + n; ++i)
    {
      const r2build::TrackObject& o = obs[mirrored ? obs.size() - 1 - i : i];
      const bool nile = o.obClass == 16;
      out.insert(out.end(), {static_cast<uint8_t>(i), static_cast<uint8_t>(nile ? 0 : 2),
                             static_cast<uint8_t>(nile ? IndexOf(o.obSubtype) : 0), 0, 0, 0x80});
    }
    // Frame bytes: crossings and hits.
    for (int k = 0; k < 64; ++k)
      out.push_back(static_cast<uint8_t>(0x37 * k + 5));
    seeds.push_back(std::move(out));
  }
  return seeds;
}

WorldOb* Crosser(RacerRecord* racer, uint32_t flags)
{
  auto* ob = static_cast<WorldOb*>(level_AllocClear(sizeof(WorldOb)));
  if (!ob)
    return nullptr;
  racer->flags = flags;
  worldob_Init(ob);
  ob->racer = racer;
  racer->worldOb = ob;
  return ob;
}
void SetRace()
{
  race_State.track = temple::TRACK_NUMBER;
  race_State.looped = 0;
}

objframe_fixture::LoadedCourse s_course;
TrackRecord* s_track;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(
      [&]
      {
        for (int mirrored = 0; mirrored < 2; ++mirrored)
        {
          const std::vector<std::vector<uint8_t>> seeds = Seeds(mirrored != 0);
          for (size_t i = 0; i < seeds.size(); ++i)
            fuzz_seeds::Write((mirrored ? "mirrored_" : "temple_") + std::to_string(i), seeds[i]);
        }
      });
  r2test::Reset(24u << 20);
  std::string error;
  if (!r2build::Write((r2test::Folder() / "temple.r2").string(), temple::Entries(), {}, &error))
    std::abort();
  s_track = s_course.Load(MODULE_STATE_MAP, "temple.r2", temple::TRACK_NAME, SetRace);
  if (!s_track)
    std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const objframe_fixture::LogsFreedAtEnd logs;
  TrackRecord* track = s_course.Reset();
  SetRace();
  // The input's records take the places of the course's first ones: each copies the course
  // record it names and rewrites its class, subtype, flags and place.
  auto* records = console::ee::HostPtr<TrackObjectRecord>(track->objects);
  static std::vector<TrackObjectRecord> course(records, records + track->objectCount);
  const size_t placed =
      size ? std::min<size_t>(data[0] % (MAX_OBJECTS + 1), (size - 1) / RECORD_BYTES) : 0;
  size_t at = 1;
  for (size_t i = 0; i < placed; ++i, at += RECORD_BYTES)
  {
    const uint8_t* in = data + at;
    TrackObjectRecord& r = records[i];
    r = course[in[0] % course.size()];
    switch (in[1] % 3)
    {
    case 0:
      r.obClass = 16;
      r.obSubtype = SUBTYPES[in[2] % SUBTYPE_COUNT];
      break;
    case 1:
      r.obClass = 16;
      r.obSubtype = in[2];
      break;
    default:
      break;
    }
    r.flags = static_cast<uint16_t>(in[3] | (in[4] << 8));
    r.position[2] += static_cast<float>(static_cast<int>(in[5]) - 0x80) * 100.0f;
  }
  track->objectCount = static_cast<uint32_t>(placed);
  at = std::min(at, size);
  // The frames' bytes follow the records.
  const uint8_t* frames = data + at;
  const size_t frameBytes = size - at;
  auto byte = [&](size_t k) -> uint8_t { return frameBytes ? frames[k % frameBytes] : 0; };

  for (RacerRecord& r : racer_Table)
    r = RacerRecord{};
  humanCount = 1;
  race_State.viewedHuman = 0;
  WorldOb* local = Crosser(&racer_Table[0], RACER_FLAG_HUMAN | RACER_FLAG_LOCAL);
  WorldOb* drone = Crosser(&racer_Table[1], 0);
  if (!local || !drone)
    return 0;
  tripwire_ResetAll();
  objectid_ResetAll();
  std::vector<WorldOb*>& objects = objframe_fixture::Collected();
  objects.clear();
  track_LoadObjects(objframe_fixture::Collect);
  objframe_RaceStart(temple::TRACK_NUMBER, static_cast<Mesh3dObject*>(sector_TerrainMesh));
  mesh3d_SetBuildOnly(1);
  float z = 0.0f;
  for (int frame = 0; frame < FRAMES; ++frame)
  {
    // The viewed boat goes down the course at up to 2550 a frame.
    z += static_cast<float>(byte(frame)) * 10.0f;
    local->orient.pos[0] = temple::CentreX(z);
    local->orient.pos[1] = temple::WaterHeight(z);
    local->orient.pos[2] = z;
    worldob_UpdateBounds(local, 1);
    for (size_t k = 0; k < sizeof(WIRES) / sizeof(WIRES[0]); ++k)
    {
      const uint8_t b = byte(k * 7 + static_cast<size_t>(frame));
      if ((b & 0x19) == 0x19)
        tripwire_Dispatch((b & 2) ? local : drone, WIRES[k], (b & 4) ? 1 : 0);
    }
    for (size_t k = 0; k < objects.size(); ++k)
      if ((byte(k * 3 + static_cast<size_t>(frame) * 5) & 0x61) == 0x61)
        nile_OnTriggerCollision(&racer_Table[(byte(k) & 1) ? 0 : 1], objects[k]);
    worldob_UpdateAll(1);
    for (WorldOb* ob : objects)
      if (ob->draw.get() && !(ob->flags & (WORLDOB_FROZEN | WORLDOB_HIDDEN)))
        ob->draw.get()(ob);
    objframe_RaceUpdate(temple::TRACK_NUMBER);
    objframe_RaceDraw(temple::TRACK_NUMBER);
    particle_UpdateAll();
    gameloop_FrameCounter += 1 + byte(frame + 3) % 3;
  }
  mesh3d_SetBuildOnly(0);
  worldob_RemoveAll();
  return 0;
}
