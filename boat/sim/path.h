// path.h -- the track path: the measured course (distance to go at every edge, the track end,
// the lap length), the sector holding a point, progress through and across a sector, every
// racer's tracker, places, putting stuck or lost boats back on the course, branch choice, lane
// points and turns ahead, and the circling patterns.
#pragma once

#include <cstdint>

#include "console/ee/memory.h"

struct PathTracker;
struct PhysBoat;
struct RacerRecord;

// An edge laid across the course (48 bytes, as the track data stores it).
struct PathEdge
{
  float x, z;             // one end
  float acrossX, acrossZ; // unit direction across the course
  float width;
  float distanceToEnd;
  float bandOffset, bandWidth;       // the racing band from the end point
  float channelOffset, channelWidth; // the open channel
  uint16_t unused40;
  uint16_t heading; // of (acrossZ, acrossX)
  uint32_t unused44;
};
static_assert(sizeof(PathEdge) == 48);

constexpr uint32_t PATH_NEXT_LIST = 0x1;
constexpr uint32_t PATH_PREV_LIST = 0x2;
constexpr uint32_t PATH_BRANCH = 0x8;
constexpr uint32_t PATH_MEASURED = 0x80;
constexpr uint32_t PATH_NO_STUCK_TEST = 0x10000;
constexpr uint32_t PATH_NO_RECOVERY = 0x20000;
constexpr uint32_t PATH_PUT_BACK_AT_ENTRY = 0x40000;

// A section of water between two edges (20 bytes).
struct PathSector
{
  uint32_t flags;
  console::ee::Ptr32<PathEdge> exit;  // downstream
  console::ee::Ptr32<PathEdge> entry; // upstream
  uint32_t prev;                      // PathSector, or PathBranchList with PATH_PREV_LIST
  uint32_t next;                      // PathSector, or PathBranchList with PATH_NEXT_LIST; 0 end
};
static_assert(sizeof(PathSector) == 20);

struct PathBranchList
{
  uint32_t count;
  console::ee::Ptr32<uint8_t> masks; // route styles 1, 2, 4; 0xF8 avoided by the human style
  console::ee::Ptr32<console::ee::Ptr32<PathSector>> sectors;
};
static_assert(sizeof(PathBranchList) == 12);

// A circling object's record of the track data (28 bytes).
struct PathCircler
{
  uint32_t pattern; // 0..2
  uint32_t point;   // current point 0..19
  float scaleX, scaleZ;
  float centreX, centreZ;
  uint16_t angle;
  uint16_t unused;
};
static_assert(sizeof(PathCircler) == 28);

extern PathSector* pathSectors;
extern uint32_t pathSectorCount;
extern PathSector* trackEndSector;

// Start-up entry and race end: no path. path_Startup returns 1.
int path_Startup();
void path_Reset();
void path_ComputeHeadings(PathEdge* edges, uint32_t count);
void path_RepairLinks(PathSector* sectors, uint32_t count);
// Measures the course; finishEdge (five floats: x, z, acrossX, acrossZ, width) makes it a loop.
void path_FindTrackEnd(PathSector* sectors, uint32_t count, const float* finishEdge);
float path_GetEndDistance();
float path_GetFinishDistance();
PathSector* path_GetFirstSector();
uint32_t path_GetSectorCount();

// 1 and the sector holding (x, z), searched from the hint; 0 without a path or sector.
int path_FindSector(PathSector** out, float x, float z, PathSector* hint);
float pathsector_GetFraction(const PathSector* sector, float x, float z);
float pathsector_GetLateral(const PathSector* sector, float x, float z);
void path_GetDirectionAt(const PathSector* sector, float fraction, float* out);
void path_GetSectorDirection(const PathSector* sector, float* out);
PathSector* path_GetNextSector(const PathSector* sector, uint32_t style);
PathSector* path_ChooseBranch(const PathBranchList* list, uint32_t style);
void path_GetEntryLanePoint(float* out, const PathSector* sector, uint32_t style, float lane);
void path_GetExitLanePoint(float* out, const PathSector* sector, uint32_t style, float lane);
void path_GetLanePointAhead(float* out, const PathSector* sector, float fraction, uint32_t style,
                            float ahead, float lane);
float path_GetTurnAhead(float* narrowest, const PathSector* sector, float fraction, uint32_t style,
                        float ahead, float span);

void path_InitTracker(PathSector* sector, const float* point, PathTracker* tracker);
void path_SetStartDistance(PathTracker* tracker);
void path_InitRacers();
void path_InitTrackerAtStart(PhysBoat* boat);
// Every racer's progress, then the places.
void path_UpdateRacers();
void path_UpdateRacer(RacerRecord* racer);
int path_IsStuck(RacerRecord* racer);
// The recovery point ahead of the tracker: 1 with the sector and point, 0 when none.
int path_FindRecovery(RacerRecord* racer, PathSector** sector, float* point);
void path_PlaceAtPoint(PathSector* sector, const float* point, RacerRecord* racer, int lifted);
int path_IsRecoveryOn();

void path_GetCirclePoint(float* out, uint32_t* outIndex, uint32_t index, const PathCircler* c);
void path_GetCirclePointAt(float* out, uint32_t* outIndex, const PathCircler* c);
const PathCircler* path_FindNearestCircler(const PathCircler* circlers, uint32_t count, float x,
                                           float z);
float path_GetTurnFactor(const RacerRecord* racer, const float* point);

// The race start's path set-up from the loaded track ('H' entry, sector_Track): the record's
// words 87-93 give the path sectors, the path edges, the finish line (looped tracks) and the
// circlers; arrays outside the entry are refused with a message (no path). Then headings,
// link repairs and the measuring. 1 when a path was set up.
int path_SetUpTrack();
// The track's circler records and their count (0 without a track).
const PathCircler* path_TrackCirclers(uint32_t* count);

// The engine core's calls of the start placement, in its own types.
int path_FindSector(void** result, float x, float z, void* hint);
void path_InitTracker(void* pathSector, const float* point, void* tracker);
void path_ResetTrackerDistance(void* tracker);
