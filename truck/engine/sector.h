// sector.h -- world sectors: the convex four-sided pieces of ground strung along the track,
// their run-time cache (outlines, normals, bounding circles, membership lists) and the searches
// over them. The records live in the loaded track object; its words are offsets from the
// object's start until sector_LoadCache has checked them and turned them into addresses.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/ee/memory.h"
#include "engine/list.h"

using console::ee::Ptr32;

struct Sector;
struct SectorCache;

// Words of the track object (offsets from its start). The edge and connection tables' words
// are ours (docs/truck-engine.md).
constexpr uint32_t TRACK_EDGE_COUNT = 0x100;
constexpr uint32_t TRACK_EDGES = 0x104;
constexpr uint32_t TRACK_CONNECTION_COUNT = 0x108;
constexpr uint32_t TRACK_CONNECTIONS = 0x10c;
constexpr uint32_t TRACK_SECTOR_COUNT = 0x144;
constexpr uint32_t TRACK_INSTANCE_COUNT = 0x150;
constexpr uint32_t TRACK_WATERFALL_COUNT = 0x154;
constexpr uint32_t TRACK_SECTORS = 0x178;
constexpr uint32_t TRACK_INSTANCES = 0x184;
constexpr uint32_t TRACK_WATERFALLS = 0x188;
constexpr uint32_t TRACK_PARTICLE_TYPE_COUNT = 0x204;
constexpr uint32_t TRACK_PARTICLE_TYPES = 0x208;
constexpr uint32_t TRACK_WORLD = 0x22c;
constexpr uint32_t WORLD_TERRAIN_LIGHT_COUNT = 0x24;
constexpr uint32_t WORLD_TERRAIN_LIGHTS = 0x48;
constexpr uint32_t WORLD_SPHERES = 0xc0;
constexpr uint32_t WORLD_SPHERE_COUNT = 0xc4;               // ours
constexpr uint32_t TRACK_HEADER_BYTES = TRACK_WORLD + 0xdc; // the world record is a whole mesh

constexpr uint32_t TRACK_INSTANCE_BYTES = 52;
constexpr uint32_t TRACK_WATERFALL_BYTES = 44;
constexpr uint32_t TRACK_PARTICLE_TYPE_BYTES = 88;
constexpr uint32_t TRACK_LIGHT_DEF_BYTES = 60;
constexpr uint32_t TRACK_SPHERE_BYTES = 16;
constexpr uint32_t TRACK_MESH_BYTES = 196;
constexpr uint32_t TRACK_FIGURE_BYTES = 20;
constexpr uint32_t TRACK_GLOW_BYTES = 96;
constexpr uint32_t TRACK_SOUND_EMITTER_BYTES = 212;
constexpr uint32_t TRACK_TRIPWIRE_BYTES = 16;

constexpr uint32_t SECTOR_CULLED = 0x8000;
constexpr int SECTOR_VISIBLE_MAX = 256;
constexpr int SECTOR_PATH_MAX = 10;

struct SectorEdge
{
  float x, z;         // first end
  float sideX, sideZ; // unit direction across the road
  uint32_t pad10;
  uint32_t kind; // 1: the track distance wraps here
  float distance;
  uint8_t pad1c[0x3c - 0x1c];
  uint32_t flags; // 8: the fog covers the sky
  Ptr32<void> fog;
};
static_assert(sizeof(SectorEdge) == 68);

// A crossing's tripwires: a count, then that many 16-byte entries.
struct TripwireData
{
  uint32_t count;
};

struct SectorConnection
{
  Ptr32<Sector> from;
  Ptr32<Sector> to;
  uint8_t pad08[0x10];
  Ptr32<TripwireData> tripwires; // 0: none
};
static_assert(sizeof(SectorConnection) == 28);

struct SectorColour
{
  uint32_t kind;
  float intensity;
  float colour[4];
  uint32_t pad;
};
static_assert(sizeof(SectorColour) == 28);

struct LightDef
{
  float direction[3];
  float colour[3];
  float intensity;
  // A world object's lights: the id of the mesh part the light rides on, moved with the part
  // when an animation poses it. Unused by terrain and sector lights.
  uint32_t partId;
  uint8_t flags;
  uint8_t kind;
  uint8_t pad22[2];
  float position[3]; // terrain lights
  float range;
  uint8_t pad34[2];
  // Terrain and object lights: 0 or 1 their own colour, else the animation type whose colour
  // they take each frame (a lamp that flashes with the lightning).
  uint8_t colourSource;
  uint8_t pad37[5];
};
static_assert(sizeof(LightDef) == TRACK_LIGHT_DEF_BYTES);

struct Sector
{
  Ptr32<SectorEdge> nearEdge;
  Ptr32<SectorEdge> farEdge;
  float forward[2];
  uint8_t pad10[0x10];
  float outerNear[2]; // start and end parameters along the near edge
  float outerFar[2];
  float innerNear[2];
  float innerFar[2];
  uint32_t flags;
  uint8_t pad44[0xc];
  uint32_t meshCount;
  Ptr32<void> meshes;
  uint8_t pad58[8];
  Ptr32<Ptr32<Sector>> forwardList;
  uint32_t forwardCount;
  Ptr32<Ptr32<Sector>> backwardList;
  uint32_t backwardCount;
  // The field wind over the sector (x, z) and the scale the weather sets on it.
  float wind[2];
  float windScale;
  uint8_t pad7c[4];
  uint32_t prevCount;
  Ptr32<Ptr32<SectorConnection>> prev;
  uint32_t nextCount;
  Ptr32<Ptr32<SectorConnection>> next;
  uint8_t pad90[0x14];
  SectorColour ambient;
  uint32_t lightPresent;
  Ptr32<LightDef> light;
  uint8_t padc8[0x10];
  uint32_t sphereCount;
  Ptr32<uint16_t> spheres;
  uint32_t figureCount;
  Ptr32<void> figures;
  uint32_t glowCount;
  Ptr32<void> glows;
  uint32_t emitterCount;
  Ptr32<void> emitters;
  uint32_t soundCount;
  Ptr32<void> sounds;
  uint32_t spriteCount;
  Ptr32<void> sprites;
  Ptr32<SectorCache> cache;
};
static_assert(sizeof(Sector) == 268);
static_assert(offsetof(Sector, ambient) == 0xa4 && offsetof(Sector, lightPresent) == 0xc0);
static_assert(offsetof(Sector, sphereCount) == 0xd8 && offsetof(Sector, cache) == 0x108);

enum SectorList
{
  SECTOR_LIST_OBJECTS,
  SECTOR_LIST_LIGHTS,
  SECTOR_LIST_WATERFALLS,
  SECTOR_LIST_SKIDS,
  SECTOR_LIST_SPARKS,
  SECTOR_LIST_PUDDLES,
  SECTOR_LISTS
};

struct SectorCache
{
  float inner[4][2]; // P0 near/start, P1 far/start, P2 far/end, P3 near/end
  float edges[4][2];
  float normals[4][2]; // inward
  float outer[4][2];
  float outerNormals[4][2];
  float centre[2];
  float radius;
  uint32_t visitStamp;
  uint32_t testStamp;
  float nearDistance, farDistance, length;
  Ptr32<SectorColour> colour, farColour;
  Ptr32<uint32_t> light, farLight; // the sectors' light references (present flag, definition)
  uint32_t coloursEqual, lightsEqual;
  List lists[SECTOR_LISTS];
  uint8_t reserved[548 - 312];
};
static_assert(sizeof(SectorCache) == 548);

extern Sector* sector_Array;
extern uint32_t sector_Count;
extern SectorCache* sector_Cache;
extern uint8_t* sector_Track;
extern Ptr32<void>* sector_ParticleTypes;
extern uint32_t sector_ParticleTypeCount;
extern uint32_t sector_VisitStamp;
// The path sector_FindPath recorded.
extern SectorConnection* sector_Path[SECTOR_PATH_MAX];
extern int32_t sector_PathLength;

// Checks the track object's records against its bytes, turns its offsets into addresses and
// sets the cache up; 0 (with a ">>> " line, the level heap as it was) for a track it refuses.
int sector_LoadCache(void* track, uint32_t trackBytes);
void sector_UnloadCache();
int sector_Init();
void sector_BuildData();
// The world record's terrain lights, each from the level heap, filed in the sectors they reach.
void sector_CreateTerrainLights();
Sector* sector_Find(Sector* hint, float x, float z);
Sector* sector_FindNear(int32_t depth, Sector* sector, float x, float z);
int sector_ContainsPoint(const Sector* sector, float x, float z);
int sector_SphereTouches(const Sector* sector, float x, float z, float r);
int sector_IsConnected(Sector* target, Sector* from, int32_t depth);
// Walks next connections (forward) or previous ones, recording those stepped through in
// sector_Path; the caller resets it and takes a new stamp first.
int sector_FindPath(Sector* from, Sector* to, int forward, int32_t depth);
void sector_ResetPath();
uint32_t sector_NewVisitStamp();
// The sector's place in the array, -1 for none.
int32_t sector_IndexOf(const Sector* sector);
// How many sectors of the visible list the engine walks (clamped to the visible set).
uint32_t sector_VisibleCount(const Sector* sector);

// A glow record of a sector (96 bytes; our words): flag bit 0 fades it with its view distance,
// the fade it was last given, its distance factor and its owner's brightness factor, then the
// glow the light module draws.
struct LightGlow;
struct SectorGlow
{
  uint32_t flags;
  float fade;
  float distanceFactor;
  float ownerFactor;
  uint8_t glow[60]; // a LightGlow
  uint8_t pad[20];
};
static_assert(sizeof(SectorGlow) == TRACK_GLOW_BYTES);

// World drawing. The world record is the track's terrain mesh; a sector's meshes are parts of
// it. The visible list chosen this frame, the sectors that entered and left the visible set,
// and the fog scale K the back end's fog distance reads.
extern Ptr32<Sector>* sector_Visible;
extern uint32_t sector_VisibleNow;
extern Sector* sector_Entered[SECTOR_VISIBLE_MAX];
extern Sector* sector_Left[SECTOR_VISIBLE_MAX];
extern uint32_t sector_EnteredCount, sector_LeftCount;
extern float sector_FogK;
extern int sector_PrimePending;

void sector_RenderWorld(Sector* cameraSector);
void sector_DrawWhole(Sector* sector);
void sector_DrawAllOnce();
void sector_UpdateVisibleChanges(Ptr32<Sector>* list, uint32_t n);
void sector_ProcessVisibleChanges();
// The camera's fog; 1 when the sky is fogged too.
int sector_UpdateFog(Sector* sector, float x, float z);
void world_SetColorW(float w);
float sector_GetFraction(const Sector* sector, float x, float z);
void sector_ApplyColor(const SectorCache* cache, float f);
int sector_ApplyLights(const SectorCache* cache, float f);
void sector_LightObject(Sector* sector, int noLights, float x, float z);
// The sector's lights to the mesh renderer's window, but for the target's own (and, for the
// world record, those that do not light the terrain) unless they light their owner too.
void sector_AddLightsToMesh(Sector* sector, const void* target);
void sector_DrawObjects(Sector* sector);
void sector_DrawLateObjects(Sector* sector);
void sector_DrawWaterfalls(Sector* sector);
void sector_UpdateSparks(Sector* sector);
void sector_UpdateObjectSparks(Sector* sector);
void sector_FreeSparks(Sector* sector);
void waterfall_SetFade(float f);
float waterfall_GetFade();
uint8_t waterfall_GetFadeByte();
// The world record (the terrain mesh), null without a track.
void* sector_World();
