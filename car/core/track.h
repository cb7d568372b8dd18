// track.h -- track loading: the track's four data sets, the shared race sets, and the
// run-time structures built over them, as a step function called once per frame.
#pragma once

#include <cstdint>

struct TrackSetMarks
{
  uint8_t requested;
  uint8_t loaded;
  uint8_t done; // the set's once-only step (relocation, data taken)
  uint8_t found;
  int32_t slot;
};

struct TrackLoad
{
  uint8_t built;
  TrackSetMarks scene, worlds, road, path;
  uint8_t sharedQueued;
  uint8_t failed; // a set did not load; told once
};

extern TrackLoad g_trackLoad;
// What the loader found for other modules: the worlds set's track-object blocks and the route
// data (the collision file: car/sim/colldata.h).
extern void* g_trackObjectData;
extern uint32_t g_trackObjectBytes;
extern void* g_trackObjectLayout;
extern uint32_t g_trackObjectLayoutBytes;
extern void* g_routeData; // car/sim/route.cpp

constexpr int TRACK_FIRST_SCENE = 233;
constexpr int TRACK_FIRST_WORLDS = 252;
constexpr int TRACK_FIRST_ROAD = 271;
constexpr int TRACK_FIRST_PATH = 290;
constexpr int TRACK_FIRST_PATH_BACK = 309;

// 1 once the track is built, 0 while a set is not linked.
int track_Load(int track, int request, int keepCarModels);
// 1 once a set of the load has failed (told once with ">>> track ..."): the race cannot start.
int track_Failed();
// Rebuilds the run-time structures over the loaded sets (a race restart).
void track_BeginLoad();
void track_Unload(int track);
// Checks and binds a worlds set of size bytes at base once: its chunk index, the area index and
// trees (area_CheckIndex); then the index's offsets become addresses and the track objects'
// blocks are found. The reason when refused (nothing changed), else null.
const char* track_BindWorlds(uint8_t* base, uint32_t size);
// The upper-case name of track t's area tree ("TRACK1" .. "OBSTACLE1").
const char* track_AreaName(int track);
