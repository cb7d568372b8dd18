// objframe_fuzz.cpp -- fuzz target over track object records through the object-id registry: the
// showcase track is loaded and the input rewrites its object records (6 bytes a record, in
// order: class (an index into the scenery classes), subtype, record flags, a nudge of the
// position and a scale), then every object
// is dispatched, the tripwires of the table are crossed by a local racer and a drone, and the
// objects' updates, draws (building packets only) and the race flow's scrollers run for a few
// frames.
#include <cstdint>
#include <cstdlib>
#include <cstring>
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
#include "tests/boat/engine/r2_fixture.h"
#include "tests/boat/sim/objframe_fixture.h"
#include "tests/boat/support/boats_standin.h"
#include "tests/boat/support/game_standin.h"
#include "tests/support/fuzz_seeds.h"
#include "tools/mkboattrack/showcase_track.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
constexpr size_t RECORD_BYTES = 6;

std::vector<uint8_t> Seed(bool shuffle)
{
  std::vector<uint8_t> out;
  const auto& obs = showcase::Objects();
  for (size_t i = 0; i < obs.size(); ++i)
  {
    const auto& o = obs[shuffle ? obs.size() - 1 - i : i];
    static constexpr uint8_t INDEX[18] = {12, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 0, 0, 0, 11};
    out.push_back(o.obClass < 18 ? INDEX[o.obClass] : 13);
    out.push_back(static_cast<uint8_t>(o.obSubtype));
    out.push_back(0);
    out.push_back(0);
    out.push_back(0x80);
    out.push_back(0x40);
  }
  return out;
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
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  if (fuzz_seeds::Folder())
  {
    fuzz_seeds::Write("showcase", Seed(false));
    fuzz_seeds::Write("reversed", Seed(true));
    std::exit(0);
  }
  r2test::Reset(24u << 20);
  std::string error;
  if (!r2build::Write((r2test::Folder() / "showcase.r2").string(), showcase::Entries(), {}, &error))
    std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const objframe_fixture::LogsFreedAtEnd logs;
  objframe_fixture::ResetWorld();
  if (r2_Open("showcase.r2") != 1)
    return 0;
  obsys_Init();
  track_InitMarks();
  TrackRecord* track = nullptr;
  track_Load(showcase::TRACK_NAME, &track);
  if (!track)
    return 0;
  track_LoadSectors(&track);
  auto* records = console::ee::HostPtr<TrackObjectRecord>(track->objects);
  const uint32_t count = track->objectCount;
  for (uint32_t i = 0; i < count && (i + 1) * RECORD_BYTES <= size; ++i)
  {
    const uint8_t* in = data + i * RECORD_BYTES;
    TrackObjectRecord& r = records[i];
    // The classes of the scenery behaviours (2-12, 17); 0 and 99 stay plain or unknown.
    static constexpr uint16_t CLASSES[14] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 17, 0, 99};
    r.obClass = CLASSES[in[0] % 14];
    r.obSubtype = in[1];
    r.flags = static_cast<uint16_t>(in[2] | (in[3] << 8));
    r.position[0] += static_cast<float>(static_cast<int>(in[4]) - 0x80) * 50.0f;
    r.scale = static_cast<float>(in[5]) / 64.0f;
  }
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
