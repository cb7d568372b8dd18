// objframe_fuzz.cpp -- fuzz target over track object records through the object-id registry: the
// showcase track is loaded once (and put back before every input) and the input places up to
// 16 of its object records, rewritten (7 bytes a record: the course record copied, class (an
// index into the scenery classes), subtype, record flags, a nudge of the position and a scale),
// then every object is dispatched, the tripwires of the table are crossed by a local racer and
// a drone, and the objects' updates, draws (building packets only) and the race flow's scrollers
// run for a few frames.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "boat/engine/coll.h"
#include "boat/engine/flow.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/objectid.h"
#include "boat/engine/obsys.h"
#include "boat/engine/particle.h"
#include "boat/engine/r2.h"
#include "boat/engine/sector.h"
#include "boat/engine/steam.h"
#include "boat/engine/track.h"
#include "boat/engine/tripwire.h"
#include "boat/engine/worldcoll.h"
#include "boat/engine/worldlight.h"
#include "boat/engine/worldob.h"
#include "boat/sim/anim.h"
#include "boat/sim/catalogue.h"
#include "boat/sim/dispgroup.h"
#include "boat/sim/objframe.h"
#include "boat/sim/racer.h"
#include "tests/boat/engine/r2_fixture.h"
#include "tests/boat/sim/objframe_fixture.h"
#include "tests/boat/support/boats_standin.h"
#include "tests/boat/support/game_standin.h"
#include "tests/support/fuzz_seeds.h"
#include "tools/mkboattrack/showcase_track.h"

namespace
{
constexpr size_t RECORD_BYTES = 7;
// Objects an input places: each costs its meshes' load and its frames, and the whole course's
// 127 made an input take a hundredth of a second.
constexpr uint32_t MAX_OBJECTS = 16;

// The showcase's records in runs of MAX_OBJECTS, each run starting half-way along the last
// (neighbours that work together meet in one), in course order or from its end.
std::vector<std::vector<uint8_t>> Seeds(bool reversed)
{
  std::vector<std::vector<uint8_t>> seeds;
  const auto& obs = showcase::Objects();
  for (size_t first = 0; first < obs.size(); first += MAX_OBJECTS / 2)
  {
    seeds.emplace_back();
    for (size_t i = first; i < std::min<size_t>(first + MAX_OBJECTS, obs.size()); ++i)
    {
      const size_t at = reversed ? obs.size() - 1 - i : i;
      const auto& o = obs[at];
      static constexpr uint8_t INDEX[18] = {12, 0, 0, 1,  2, 3, 4, 5, 6,
                                            7,  8, 9, 10, 0, 0, 0, 0, 11};
      const uint8_t index = o.obClass < 18 ? INDEX[o.obClass] : 13;
      const uint8_t subtype = static_cast<uint8_t>(o.obSubtype);
      seeds.back().insert(seeds.back().end(),
                          {static_cast<uint8_t>(at), index, subtype, 0, 0, 0x80, 0x40});
    }
  }
  return seeds;
}

WorldOb* Crosser(uint32_t flags)
{
  auto* racer = static_cast<RacerRecord*>(level_AllocClear(sizeof(RacerRecord)));
  auto* ob = static_cast<WorldOb*>(level_AllocClear(sizeof(WorldOb)));
  if (!racer || !ob)
    return nullptr;
  racer->flags = flags;
  worldob_Init(ob);
  ob->racer = racer;
  return ob;
}

objframe_fixture::LoadedCourse s_course;
TrackRecord* s_track;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(
      [&]
      {
        for (int reversed = 0; reversed < 2; ++reversed)
        {
          const std::vector<std::vector<uint8_t>> seeds = Seeds(reversed != 0);
          for (size_t i = 0; i < seeds.size(); ++i)
            fuzz_seeds::Write((reversed ? "reversed_" : "showcase_") + std::to_string(i), seeds[i]);
        }
      });
  r2test::Reset(24u << 20);
  std::string error;
  if (!r2build::Write((r2test::Folder() / "showcase.r2").string(), showcase::Entries(), {}, &error))
    std::abort();
  s_track = s_course.Load(MODULE_STATE_MAP, "showcase.r2", showcase::TRACK_NAME);
  if (!s_track)
    std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const objframe_fixture::LogsFreedAtEnd logs;
  TrackRecord* track = s_course.Reset();
  // The input's records take the places of the course's first ones: each copies the course
  // record it names (its mesh, place and the rest) and rewrites what the behaviours read.
  auto* records = console::ee::HostPtr<TrackObjectRecord>(track->objects);
  static std::vector<TrackObjectRecord> course(records, records + track->objectCount);
  uint32_t placed = 0;
  for (; placed < MAX_OBJECTS && (placed + 1) * RECORD_BYTES <= size; ++placed)
  {
    const uint8_t* in = data + placed * RECORD_BYTES;
    TrackObjectRecord& r = records[placed];
    r = course[in[0] % course.size()];
    // The classes of the scenery behaviours (2-12, 17); 0 and 99 stay plain or unknown.
    static constexpr uint16_t CLASSES[14] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 17, 0, 99};
    r.obClass = CLASSES[in[1] % 14];
    r.obSubtype = in[2];
    r.flags = static_cast<uint16_t>(in[3] | (in[4] << 8));
    r.position[0] += static_cast<float>(static_cast<int>(in[5]) - 0x80) * 50.0f;
    r.scale = static_cast<float>(in[6]) / 64.0f;
  }
  track->objectCount = placed;
  race_State.track = size > 0 ? data[0] % 13 : 0;
  tripwire_ResetAll();
  objectid_ResetAll();
  std::vector<WorldOb*>& objects = objframe_fixture::Collected();
  objects.clear();
  track_LoadObjects(objframe_fixture::Collect);
  objframe_RaceStart(race_State.track, nullptr);
  WorldOb* local = Crosser(RACER_HUMAN | RACER_LOCAL);
  WorldOb* drone = Crosser(0);
  const std::vector<uint32_t>& wires = showcase::Tripwires();
  mesh3d_SetBuildOnly(1);
  for (int frame = 0; frame < 8; ++frame)
  {
    for (size_t k = 0; k < wires.size(); ++k)
    {
      const uint8_t b = size ? data[(k + frame) % size] : 0;
      if (b & 1)
        tripwire_Dispatch((b & 2) ? local : drone, wires[k], (b & 4) ? 1 : 0);
    }
    for (WorldOb* ob : objects)
    {
      if (!(ob->flags & WORLDOB_FROZEN) && ob->update.get())
        ob->update.get()(ob);
      if (ob->draw.get())
        ob->draw.get()(ob);
    }
    objframe_RaceUpdate(race_State.track);
    objframe_RaceDraw(race_State.track);
    particle_UpdateAll();
    gameloop_FrameCounter += 1 + (size ? data[frame % size] % 5 : 0);
  }
  mesh3d_SetBuildOnly(0);
  return 0;
}
