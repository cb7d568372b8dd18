// objframe_fixture.h -- the world set-up shared by the object-frame and temple tests and fuzz
// targets: every subsystem a course's objects touch reset to its start, and a dispatch collector
// that keeps the objects the registry accepted.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "boat/engine/coll.h"
#include "boat/engine/obsys.h"
#include "boat/engine/particle.h"
#include "boat/engine/r2.h"
#include "tests/support/boat/render_standins.h"
#include "boat/engine/sector.h"
#include "boat/engine/steam.h"
#include "boat/engine/track.h"
#include "boat/engine/worldcoll.h"
#include "boat/engine/worldlight.h"
#include "boat/engine/worldob.h"
#include "boat/sim/anim.h"
#include "boat/sim/catalogue.h"
#include "boat/sim/dispgroup.h"
#include "console/ee/heap.h"
#include "console/ee/memory.h"
#include "tests/boat/engine/r2_fixture.h"
#include "tests/boat/support/boats_standin.h"
#include "tests/boat/support/game_standin.h"
#include "tests/support/module_state.h"

// Declared here rather than through its header, which carries the engine's own view of the
// racer record that the sim's racer header also defines.
int objectid_Dispatch(WorldOb* ob);

namespace boat_fakes
{
// The engine stand-ins' call log (tests/support/boat/sim_fakes.h, whose racer record this
// header cannot take beside the simulation's).
std::vector<std::string>& SimLog();
} // namespace boat_fakes

namespace objframe_fixture
{
// The world subsystems a course's load leaves alone back at their start: the host folder, the
// level heap, the file layer, the world file reader and the sectors keep what they hold.
inline void ResetObjectWorld()
{
  standins_Reset();
  standins_Log().recordOnly = false;
  boat_fakes::ResetCounters();
  boat_game::Reset();
  boat_boats::Reset();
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
}

// The host folder, the stand-ins and every world subsystem back at their start; the course's
// world file is opened next.
inline void ResetWorld()
{
  r2test::Reset(24u << 20);
  sector_Init();
  ResetObjectWorld();
}

// What a load left in the level heap (from `base` up and from `limit` down, the heap's ends
// when it began) and in the system heap's blocks either side of it (a world file's directory
// and look-up table, the file layer's window, which an input's reads refill), taken into a
// snapshot; Put sets the level heap's ends back.
struct LoadedHeaps
{
  bool Take(module_state::Snapshot& state, void* base, void* limit)
  {
    low = levelheap_GetEnd(0);
    high = levelheap_GetEnd(1);
    state.AddMemory(base, static_cast<uint8_t*>(low) - static_cast<uint8_t*>(base));
    state.AddMemory(high, static_cast<uint8_t*>(limit) - static_cast<uint8_t*>(high));
    namespace ee = console::ee;
    auto* heap = ee::HostPtr<uint8_t>(ee::RAM_BASE + ee::HEAP_START_OFFSET);
    void* tail = ee::HeapAlloc(ee::HeapLargestFree() - 64);
    if (!tail)
      return false;
    ee::HeapFree(tail);
    state.AddMemory(heap, static_cast<uint8_t*>(base) - heap);
    state.AddMemory(limit, static_cast<uint8_t*>(tail) - static_cast<uint8_t*>(limit));
    return true;
  }

  void Put() const
  {
    levelheap_SetEnd(low, 0);
    levelheap_SetEnd(high, 1);
  }

  void* low = nullptr;
  void* high = nullptr;
};

// Stops the program when a load wrote the static data of a library module that is neither in
// `restored` nor reset or kept by design: a snapshot would leave that module as the last input
// left it. Kept by design: the stand-ins' log and mesh memory (standins_Reset), the level
// heap's ends (LoadedHeaps), the system heap (its blocks are in the snapshot), the
// open host file and the race state (set by the target).
inline void CheckWrites(const module_state::Watch& watch, const std::vector<std::string>& restored)
{
  static const char* const kept[] = {"render_standins.cpp.o", "flow_fakes.cpp.o",
                                     "levelheap.cpp.o",       "heap.cpp.o",
                                     "fileio.cpp.o",          "racestate.cpp.o"};
  for (const std::string& object : watch.Changed())
  {
    bool known = false;
    for (const std::string& name : restored)
      known |= module_state::IsObject(object, name);
    for (const char* name : kept)
      known |= module_state::IsObject(object, name);
    if (!known)
    {
      std::fprintf(stderr, "objframe_fixture: the load wrote %s, which the snapshot leaves out\n",
                   object.c_str());
      std::abort();
    }
  }
}

// A course loaded once and put back before every input instead of loaded again (its load was
// most of an input's time). The load writes the level heap, the system heap's blocks beside it
// and the static data of the modules named here, nothing else: the rest of the world is reset by
// its own set-up as for a fresh load (ResetObjectWorld).
class LoadedCourse
{
public:
  // The world file's course `track`, loaded through the track loader and its sectors; null when
  // either fails. `map` is the program's link map; `prepare` runs just before the track's load
  // (the race state a course reads).
  TrackRecord* Load(const char* map, const char* file, const char* track,
                    void (*prepare)() = nullptr)
  {
    ResetWorld();
    const module_state::Watch watch(map);
    void* base = levelheap_GetEnd(0);
    void* limit = levelheap_GetEnd(1);
    if (r2_Open(file) != 1)
      return nullptr;
    obsys_Init();
    track_InitMarks();
    if (prepare)
      prepare();
    track_Load(track, &m_track);
    if (!m_track)
      return nullptr;
    track_LoadSectors(&m_track);
    if (!m_heaps.Take(m_state, base, limit))
      return nullptr;
    // The file layer and the reader keep the open file and its directory; obsys, mesh3d and the
    // track their load lists and set-up tables; the sectors, their tripwire pool and the lights
    // their caches and colour slots; the waterfalls the course's records.
    const std::vector<std::string> modules = {
        "file.cpp.o",   "r2.cpp.o",  "obsys.cpp.o",      "mesh3d.cpp.o", "track.cpp.o",
        "sector.cpp.o", "tws.cpp.o", "worldlight.cpp.o", "light.cpp.o",  "waterfall.cpp.o"};
    m_state.AddObjects(map, modules);
    CheckWrites(watch, modules);
    return m_track;
  }

  // The course as Load left it, every other subsystem at its start.
  TrackRecord* Reset()
  {
    ResetObjectWorld();
    m_state.Restore();
    m_heaps.Put();
    return m_track;
  }

private:
  module_state::Snapshot m_state;
  LoadedHeaps m_heaps;
  TrackRecord* m_track = nullptr;
};

// Frees the stand-ins' call logs when it goes out of scope. A fuzz input holds one, so that
// its log lines and the logs' buffers are freed within it: an input that ends with more heap
// blocks than it began with costs libFuzzer a second run and a heap scan.
struct LogsFreedAtEnd
{
  template <class Log> static void Free(Log& log) { Log().swap(log); }
  ~LogsFreedAtEnd()
  {
    Free(standins_Log().calls);
    Free(boat_fakes::SimLog());
    Free(boat_game::Log());
  }
};

// The objects the registry accepted (dispatch result 0), in load order; cleared by the caller.
inline std::vector<WorldOb*>& Collected()
{
  static std::vector<WorldOb*> objects;
  return objects;
}

// A track_LoadObjects dispatcher: dispatches through the registry and keeps the accepted objects.
inline int Collect(WorldOb* ob)
{
  const int r = objectid_Dispatch(ob);
  if (r == 0)
    Collected().push_back(ob);
  return r;
}
} // namespace objframe_fixture
