// track.cpp -- the track loader's steps.
#include "car/core/track.h"

#include <cstdio>
#include <cstring>

#include "car/core/area.h"
#include "car/core/chunk.h"
#include "car/core/flow.h"
#include "car/core/mode.h"
#include "car/core/race.h"
#include "car/core/res.h"
#include "car/core/view.h"
#include "car/sim/colldata.h"
#include "car/sim/route.h"

TrackLoad g_trackLoad = {};
void* g_trackObjectData = nullptr;
uint32_t g_trackObjectBytes = 0;
void* g_trackObjectLayout = nullptr;
uint32_t g_trackObjectLayoutBytes = 0;

namespace
{
constexpr uint32_t CHUNK_WHDR = ChunkId("WHDR");
constexpr uint32_t CHUNK_GDAT = ChunkId("GDAT");
constexpr uint32_t CHUNK_GTLD = ChunkId("GTLD");

const char* const AREA_NAMES[] = {"TRACK1", "TRACK2", "TRACK3", "TRACK4",   "TRACK5",
                                  "TRACK6", "DM1",    "DM2",    "DM3",      "DM4",
                                  "DM5",    "DM6",    "DM7",    "DM8",      "STUNT1",
                                  "STUNT2", "STUNT3", "STUNT4", "OBSTACLE1"};

ChunkIndex s_worldsIndex = {};

void Fail(int track, int fileIndex, const char* why)
{
  if (g_trackLoad.failed)
    return;
  g_trackLoad.failed = 1;
  std::printf(">>> track %d: %s did not load%s%s\n", track, g_gameFileTable.name[fileIndex],
              why ? ": " : "", why ? why : "");
}

// A kept slot is trusted only while it still holds the file: a set unloaded behind the loader's
// back (res_UnloadAll) is requested again.
bool Ensure(TrackSetMarks& marks, int track, int fileIndex)
{
  if (marks.requested &&
      (marks.slot < 0 || !res_IsLoaded(marks.slot) || res_GetFileIndex(marks.slot) != fileIndex))
  {
    if (!g_trackLoad.failed)
      marks = {};
  }
  if (!marks.requested)
  {
    marks.slot = res_Load(fileIndex, 0, 0, 0, nullptr);
    marks.requested = 1;
  }
  if (marks.slot < 0 || !res_IsLoaded(marks.slot))
  {
    Fail(track, fileIndex, nullptr);
    return false;
  }
  marks.loaded = 1;
  return true;
}

// The worlds set's chunks count bytes.
uint32_t WorldsRecordSize(uint32_t id)
{
  return id == CHUNK_WHDR || id == CHUNK_GDAT || id == CHUNK_GTLD ? 1 : 0;
}

bool WorldsStep(int track, int fileIndex)
{
  TrackSetMarks& w = g_trackLoad.worlds;
  if (!Ensure(w, track, fileIndex))
    return false;
  if (w.done)
    return true;
  if (const char* why =
          track_BindWorlds(static_cast<uint8_t*>(res_Buffer(w.slot)), g_dataSetSlots[w.slot].size))
  {
    Fail(track, fileIndex, why);
    return false;
  }
  w.done = w.found = 1;
  return true;
}

void QueueSharedSets(int track)
{
  const auto load = [](int index) { res_Load(index, 0, 0, 0, nullptr); };
  if (g_gameType == 6 || (track >= 6 && track <= 13))
    load(55);
  load(53);
  if (track == 18)
    load(57);
  if (track >= 0 && track <= 5)
  {
    load(57);
    load(58 + track);
  }
  load(56);
  load(47);
  load(49);
  if (g_numViews >= 2)
  {
    load(51);
    load(50);
  }
  if (g_gameType == 6)
    load(48);
  if (g_gameType == 4)
    load(52);
}
} // namespace

const char* track_BindWorlds(uint8_t* base, uint32_t size)
{
  const char* why = nullptr;
  if (!chunk_Validate(base, size, WorldsRecordSize, &why))
    return why;
  s_worldsIndex = {};
  chunk_Attach(&s_worldsIndex, base);
  uint32_t whdrBytes = 0;
  auto* whdr = static_cast<uint8_t*>(chunk_FindEntry(&s_worldsIndex, CHUNK_WHDR, &whdrBytes));
  if ((why = area_CheckIndex(base, size, whdr, whdrBytes)))
    return why;
  uint32_t count;
  std::memcpy(&count, whdr, 4);
  auto* entries = reinterpret_cast<AreaIndexEntry*>(whdr + 4);
  const uint32_t address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(base));
  for (uint32_t e = 0; e < count; e++)
    entries[e].root += address;
  area_SetIndex(count, entries);
  g_trackObjectData = chunk_FindEntry(&s_worldsIndex, CHUNK_GDAT, &g_trackObjectBytes);
  g_trackObjectLayout = chunk_FindEntry(&s_worldsIndex, CHUNK_GTLD, &g_trackObjectLayoutBytes);
  return nullptr;
}

const char* track_AreaName(int track)
{
  return track >= 0 && track < 19 ? AREA_NAMES[track] : "";
}

int track_Failed()
{
  return g_trackLoad.failed;
}

int track_Load(int track, int, int keepCarModels)
{
  if (track < 0 || track >= 19)
    return 0;
  if (g_trackLoad.failed)
    return 0;
  const bool selecting = (g_gameMode & MODE_CARSEL) != 0;
  if (!Ensure(g_trackLoad.scene, track, TRACK_FIRST_SCENE + track))
    return 0;
  if (!WorldsStep(track, TRACK_FIRST_WORLDS + track))
    return 0;
  TrackSetMarks& road = g_trackLoad.road;
  if (!Ensure(road, track, TRACK_FIRST_ROAD + track))
    return 0;
  if (!road.done)
  {
    // The collision file is walked by index and offset everywhere: one that does not hold
    // together keeps the track from loading.
    auto* file = static_cast<uint8_t*>(res_Buffer(road.slot));
    const uint32_t bytes = g_dataSetSlots[road.slot].size;
    if (const char* why = coll_CheckData(file, bytes))
    {
      Fail(track, TRACK_FIRST_ROAD + track, why);
      return 0;
    }
    g_collisionData = file;
    g_collisionBytes = bytes;
    road.done = 1;
  }
  const int pathIndex =
      (g_trackBackward && track <= 5 ? TRACK_FIRST_PATH_BACK : TRACK_FIRST_PATH) + track;
  TrackSetMarks& path = g_trackLoad.path;
  if (!Ensure(path, track, pathIndex))
    return 0;
  if (!path.done)
  {
    // The route block is walked by its counts and offsets: one that does not hold together
    // keeps the track from loading. A block kept converted from an earlier load is not read as
    // it lay on disc.
    auto* block = static_cast<uint8_t*>(res_Buffer(path.slot));
    if (!g_dataSetSlots[path.slot].converted)
      if (const char* why = route_CheckData(block, g_dataSetSlots[path.slot].size))
      {
        Fail(track, pathIndex, why);
        return 0;
      }
    g_routeData = block;
    g_routeConvertedMark = &g_dataSetSlots[path.slot].converted;
    path.done = 1;
  }
  if (!g_trackLoad.sharedQueued)
  {
    if (!selecting)
      QueueSharedSets(track);
    g_trackLoad.sharedQueued = 1;
  }
  if (g_trackLoad.built)
    return 1;
  g_trackLoad.built = 1;
  tobj_Init(track);
  sky_Build();
  area_Build(track_AreaName(track), -1);
  fx_InitAttachments();
  carmodel_ResolveWeaponModels();
  if (!selecting && !keepCarModels)
    carsel_ResetCarModels(0);
  carmodel_ResolveModels(selecting ? 0 : 1);
  race_ResetRoutes();
  ai_ResetForTrack();
  if (track <= 5)
    track_CycleVariant();
  trail_Init();
  fire_Init();
  fx_InitForTrack();
  scorch_Init();
  return 1;
}

void track_BeginLoad()
{
  g_trackLoad.built = 0;
  track_Load(g_trackIndex, 0, 1);
}

void track_Unload(int)
{
  area_Reset();
  sky_Reset();
  trail_FreeAll();
  res_Unload(g_trackLoad.scene.slot, 1);
  res_Unload(g_trackLoad.worlds.slot, 1);
  res_Unload(g_trackLoad.road.slot, 1);
  coll_Unmap();
  g_collisionData = nullptr;
  g_collisionBytes = 0;
  g_trackLoad = {};
  s_worldsIndex = {};
  tobj_Free();
  carmodel_FreeAll();
}
