// area.h -- a track's visual areas: the tree of scenery nodes in its worlds set instantiated
// as 3D instances, the per-area visibility masks over them, and each view's fog from the fog
// level and the track's fog spots.
#pragma once

#include <cstdint>

#include "car/core/inst.h"
#include "car/core/math.h"

constexpr int AREA_NAME_SIZE = 16;
constexpr int AREA_TRACKS = 19;
constexpr int AREA_MASK_WORDS = 4;

struct AreaIndexEntry
{
  uint32_t root; // offset of the root node in the set; an address after relocation
  char name[AREA_NAME_SIZE];
};
static_assert(sizeof(AreaIndexEntry) == 20);

struct AreaNode
{
  char name[AREA_NAME_SIZE];
  Transform transform;
  uint32_t flags;
  int16_t next;  // sibling index in the node array, -1 none
  int16_t child; // first child index, -1 none
  // A top-level area's light: byte 0 its light-table entry (the top five bits of a wheel's
  // ground light), bit 0 of byte 1 a covered area (a tunnel) whose roof reaches byte 2's feet
  // past its box on every side. The rest is unused.
  uint8_t light[8];
  Vec3 boxMin, boxMax; // relative to the node's position
};
static_assert(sizeof(AreaNode) == 104);

struct FogSpot
{
  float x, z, radius, fogStart;
};

extern uint32_t g_areaIndexCount;
extern AreaIndexEntry* g_areaIndex;
extern AreaNode* g_areaTree;
extern int16_t g_areaFirstInstance;
extern uint8_t g_hideAreaScenery;
extern int8_t g_fogLevel;
// Scenery instances the masks control, per track.
extern const uint8_t g_areaInstanceCount[AREA_TRACKS];

// Checks a worlds set's area index (count and entries at whdr, offsets into the set of size
// bytes at base) and every tree it names: indices inside the tree's node array, no node reached
// twice, names ending inside their 16 bytes. The reason when refused, else null.
const char* area_CheckIndex(const uint8_t* base, uint32_t size, const uint8_t* whdr,
                            uint32_t whdrBytes);
// The index the track loader found (its offsets already made addresses).
void area_SetIndex(uint32_t count, AreaIndexEntry* entries);
// Builds the tree called name under instance parent (-1 the root list); the first instance.
int16_t area_Build(const char* name, int16_t parent);
void area_Reset();
// The instance of the first top-level area holding point, -1 for none.
int16_t area_FindAt(const Vec3* point);
// Per view and frame: shows the area scenery that the mask of the camera's area allows.
void area_UpdateVisibility(int view, const Vec3* point, int showAll);
// Sets the view's fog from the fog level, the players and the track's fog spots.
void area_UpdateFog(int view, const Vec3* point);
// The best top-level area holding point: its chain position (-1 none), measure and node.
int area_FindBest(const AreaNode* node, const Vec3* point, int best, float* bestDistance,
                  int* nodeIndex, int counter);
int area_CompareNames(const void* a, const void* b);
// The track's mask for top-level area a (bit i: instance g_areaFirstInstance + i visible).
const uint32_t* area_Mask(int track, int area);

// The light a car takes from the areas: each wheel the entry of the area nearest it (shifted
// into the top five bits), the car's distance to the nearest area's box (0 inside one), and
// whether the car's centre stands under a covered area's roof. No tree: entry 0 at distance 0,
// uncovered.
struct AreaLight
{
  uint16_t groundLight[4];
  float distance;
  uint8_t covered;
};
void area_LightAt(const Vec3& centre, const Vec3 wheels[4], AreaLight* out);
