// path.h -- the track path: path sectors (four-cornered patches of road between two edges laid
// across the track) linked forwards and backwards with branches and merges, measured in track
// distance counting down to the track end; the bridging sectors, centre lines, road surfaces
// and shadow receivers made at set-up; and the queries every racer, drone and camera asks.
// Ten path slots; the track loader sets up path 0. Main thread only.
#pragma once

#include <cstdint>

#include "console/ee/memory.h"

using console::ee::Ptr32;

struct MeshPart;

constexpr int PATH_SLOTS = 10;

// Our words of the track object: the path network of path 0, offsets until sector_LoadCache
// has checked them and turned them into addresses.
constexpr uint32_t TRACK_PATH_POINT_COUNT = 0x18c;
constexpr uint32_t TRACK_PATH_POINTS = 0x190;
constexpr uint32_t TRACK_PATH_SECTOR_COUNT = 0x194;
constexpr uint32_t TRACK_PATH_SECTORS = 0x198;
constexpr uint32_t TRACK_PATH_LIST_COUNT = 0x19c;
constexpr uint32_t TRACK_PATH_LISTS = 0x1a0;

// An edge across the track (68 bytes, as the track data delivers it).
struct PathPoint
{
  float x, z;       // first end
  float dirX, dirZ; // unit side direction across the road
  float width;
  float distance; // to the track end (set-up)
  float rangeOffset, rangeWidth;
  float limitLow, limitHigh;
  uint8_t trackData40;
  uint8_t flags; // PATHPOINT_SURFACE
  uint16_t heading;
  uint32_t trackData44;
  float y;
  float dir3[3];
  float length3D; // the edge's 3D length is width x length3D
};
static_assert(sizeof(PathPoint) == 68);

constexpr uint8_t PATHPOINT_SURFACE = 0x80;

constexpr uint32_t PATH_NEXT_LIST = 0x1;
constexpr uint32_t PATH_PREV_LIST = 0x2;
constexpr uint32_t PATH_BRIDGE = 0x4;
constexpr uint32_t PATH_BRANCH_ARM = 0x8;
constexpr uint32_t PATH_MEASURED = 0x1000;
constexpr uint32_t PATH_HAS_SURFACE = 0x400000;
constexpr uint32_t PATH_SHADOWS = 0x800000;

struct PathSector
{
  uint32_t flags;
  uint32_t driveHints[16];
  uint32_t trackData68;
  Ptr32<PathPoint> nearEdge; // towards the track end
  Ptr32<PathPoint> farEdge;
  uint32_t pPrev; // PathSector, or PathSectorList with PATH_PREV_LIST
  uint32_t pNext; // PathSector, or PathSectorList with PATH_NEXT_LIST
};
static_assert(sizeof(PathSector) == 88);

struct PathSectorList
{
  int32_t count;
  uint32_t trackData[2];
  Ptr32<Ptr32<PathSector>> arms; // arm 0 the default
};
static_assert(sizeof(PathSectorList) == 16);

struct PathCentreLine
{
  float length;
  float start[3]; // the far edge's 3D midpoint
  float end[3];   // the near edge's
  float direction[3];
};

struct PathSurface
{
  float farMidHeight, nearMidHeight;
  float triangleA[6]; // (x, z): N0, F1, F0
  float triangleB[6]; // F1, N0, N1
  float outline[8];   // F0, F1, N1, N0
  float reference[3]; // F1
  float normalA[3], normalB[3];
  Ptr32<PathSector> sector;
};

struct PathShadowSurface
{
  float farMidHeight, nearMidHeight;
  uint32_t shadowMask; // the shadow code's, each frame
  float triangleA[6], triangleB[6];
  float outline[8]; // N0, N1, F1, F0
  float reference[3];
  float normalA[3], normalB[3];
  Ptr32<PathSector> sector;
};

struct PathShadowLink
{
  int32_t count;
  Ptr32<MeshPart> mesh; // a world sector's mesh record
  Ptr32<Ptr32<PathShadowSurface>> surfaces;
};

// (list, sector, arg): the index of the arm to take.
using PathChooser = int (*)(PathSectorList* list, PathSector* sector, void* arg);

extern PathShadowSurface* path_ShadowSurfaces;
extern uint32_t path_ShadowSurfaceCount;
extern PathShadowLink* path_ShadowLinks;
extern uint32_t path_ShadowLinkCount;
extern PathSurface* path_Surfaces;
extern uint32_t path_SurfaceCount;
extern PathSector* path_Bridges;
extern uint32_t path_BridgeCount;

void path_Reset();
void path_ComputeHeadings(PathPoint* points, uint32_t count);
// A sector whose previous sector has no next (or next sector no previous) gets the link back.
void path_RepairLinks(PathSector* sectors, uint32_t count);
void path_Setup(PathSector* firstSector, uint32_t sectorCount, int path);

PathSector* path_GetFirstSector(int path);
PathSector* path_GetTrackEnd(int path);
uint32_t path_GetSectorCount(int path);
float path_GetLength(int path);
// Following pNext (arm 0 at branches); none when the links loop.
PathSector* path_FindTrackEnd(PathSector* sector);

void pathsector_GetNext(PathSector** out, PathSector* sector, void* arg);
void pathsector_GetPrev(PathSector** out, PathSector* sector, void* arg);
PathChooser path_SetNextChooser(PathChooser chooser);
PathChooser path_SetPrevChooser(PathChooser chooser);

float pathsector_GetLength(const PathSector* sector);
float pathsector_GetMinWidth(const PathSector* sector);
int pathsector_ContainsPoint(const PathSector* sector, float x, float z);
float pathsector_MidpointDistance(const PathSector* sector, float x, float z);
void pathpoint_GetLateralPoint(float* out, const PathPoint* point, float t);
void pathpoint_GetOffsetPoint(float* out, const PathPoint* point, float t);
void pathpoint_GetLowLimitPoint(float* out, const PathPoint* point);
void pathpoint_GetHighLimitPoint(float* out, const PathPoint* point);
void pathpoint_GetSecondEnd(float* out, const PathPoint* point);
void pathpoint_Get3DPoint(float* out, const PathPoint* point, float t);
void pathsector_GetNearEdgePoint(float* out, PathSector* sector, float t);
void pathsector_GetFarEdgePoint(float* out, PathSector* sector, float t);
void pathsector_GetDirection(float* out, PathSector* sector, float t);
void pathsector_GetFullDirection(float* out, const PathSector* sector, float t);
void pathsector_GetNearLimits(float* outLow, float* outHigh, const PathSector* sector);
void pathsector_GetFarLimits(float* outLow, float* outHigh, const PathSector* sector);
void pathsector_GetSideNormals(float* outA, float* outB, const PathSector* sector);
float pathsector_GetLateralFraction(const PathSector* sector, float x, float z);
float pathsector_GetLimitFraction(const PathSector* sector, float x, float z);
// Along the sector: 0 on the far edge, 1 on the near edge.
float pathsector_GetFraction(const PathSector* sector, float x, float z);

void path_GetPointAhead(float* out, PathSector** sectorInOut, float fraction, float distance,
                        float t);
void path_GetOffsetPointAhead(float* out, PathSector** sectorInOut, float fraction, float distance,
                              float t);
PathSector* path_GetSectorAhead(PathSector* sector, float fraction, float distance,
                                int* steppedOut);
float path_GetTurnAhead(float* minWidthOut, PathSector* sector, float fraction, float fromDistance,
                        float toDistance);

// point2 is (x, z).
int path_FindSector(PathSector** out, const float* point2, PathSector* hint, int path);
// point3 is (x, y, z). 1 found near the hint, 2 among all surfaces, 0 by centre lines or none.
int path_FindSurface(PathSector** outSector, const float* point3, PathSector* hint, int path,
                     int maxSteps, float* outDistanceSq, float* outHeight,
                     float* outMidpointDistance);
float pathsector_SurfaceDistance(const PathSector* sector, const float* point3,
                                 const PathCentreLine* centreLine, float* heightOut,
                                 const PathSurface* surface);
float pathsector_GetSurfaceHeight(int path, const PathSector* sector, const float* point3);

// Whether the circle (x, z centre c, radius r) reaches an edge of the closed polygon of n (x, z)
// points; the caller tests the centre inside.
bool path_CircleMeetsEdges(const float* c, int n, const float* p, float r);

// The set-up records of a sector of a set-up path: null when it has none.
const PathSurface* path_SurfaceOf(const PathSector* sector);
const PathCentreLine* path_CentreLineOf(int path, const PathSector* sector);
