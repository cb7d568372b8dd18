// sector.h -- the track record of a loaded 'H' entry (starts, sectors, edges, links, collision
// polygons), the 392-byte cache record built per sector when the track is set up, and the
// point, circle, height, normal, connection and crossing queries against the sectors.
#pragma once

#include <cstdint>

#include "boat/engine/list.h"
#include "boat/engine/tws.h"

struct FogSettings;
struct SectorCache;
struct Sector;

// A cross line of the track (68 bytes).
struct SectorEdge
{
  float x, z;   // a point of the line
  float dx, dz; // direction along it
  uint32_t w4;
  uint32_t flat; // 1: the sector after this edge is flat at its far edge's height
  float height;  // surface height at this edge
  uint32_t w7_14[8];
  uint32_t flags; // bit 3 reported by the fog lookup
  console::ee::Ptr32<FogSettings> fog;
};
static_assert(sizeof(SectorEdge) == 68);

// A link from sector A to sector B, with up to four tripwire ids crossed going from A to B.
struct SectorLink
{
  console::ee::Ptr32<Sector> a, b;
  uint32_t w2_4[3];
  uint32_t tripwire[4];
};
static_assert(sizeof(SectorLink) == 36);

// A sector's directional light definition.
struct SectorLightDef
{
  float direction[3];
  float color[3]; // blue, green, red
  float intensity;
  uint32_t w7;
  uint8_t flags;
  uint8_t colorSource;
  uint8_t pad[2];
};
static_assert(sizeof(SectorLightDef) == 36);

// A track sector (212 bytes).
struct Sector
{
  console::ee::Ptr32<SectorEdge> nearEdge, farEdge; // 0, 1
  uint32_t w2_7[6];
  float outer[4];   // 8-11: outer corners 0, 3 along the near edge, 1, 2 along the far edge
  float outline[4]; // 12-15: the same for the outline
  uint32_t w16_18[3];
  float mirror;       // 19
  uint32_t meshCount; // 20
  uint32_t meshes;    // 21
  uint32_t w22_23[2];
  console::ee::Ptr32<uint32_t> visible; // 24: sector addresses; bits 29-30 may carry marks
  uint32_t visibleCount;                // 25
  uint32_t waterList, waterCount;       // 26, 27
  uint32_t w28_31[4];
  uint32_t arriveCount;                                      // 32
  console::ee::Ptr32<console::ee::Ptr32<SectorLink>> arrive; // 33
  uint32_t leaveCount;                                       // 34
  console::ee::Ptr32<console::ee::Ptr32<SectorLink>> leave;  // 35
  uint32_t w36_40[5];
  uint32_t colorSource; // 41: 1 own colour, 2 or more an animated slot
  float colorIntensity; // 42
  float color[3];       // 43-45
  uint32_t w46_47[2];
  uint32_t lightCount;                      // 48: 0 none
  console::ee::Ptr32<SectorLightDef> light; // 49
  uint32_t w50_51[2];
  console::ee::Ptr32<SectorCache> cache; // 52
};
static_assert(sizeof(Sector) == 212);

// Marks other code keeps in visible-list entries.
constexpr uint32_t SECTOR_LIST_MARKS = 0x60000000;
inline Sector* sector_ListEntry(uint32_t entry)
{
  return console::ee::HostPtr<Sector>(entry & ~SECTOR_LIST_MARKS);
}

// A collision polygon of the track (32 bytes).
struct CollPoly
{
  uint32_t stamp;
  float normal[3]; // front side: normal . p + d > 0
  float d;
  float invArea;
  uint8_t axis; // projection plane: 0 Y-Z, 1 X-Z, 2 X-Y
  uint8_t surface;
  uint16_t vert[3];
};
static_assert(sizeof(CollPoly) == 32);

// A sector's collision polygons in the track record: {count, u16 polygon indices}.
struct SectorPolyList
{
  uint32_t count;
  console::ee::Ptr32<uint16_t> polys;
};

struct TrackStart
{
  uint32_t w0;
  float position[3];
  uint16_t heading; // 65536 = one turn
  uint16_t w18;
};
static_assert(sizeof(TrackStart) == 20);

constexpr uint32_t TRACK_STARTS_MAX = 16;
constexpr uint32_t TRACK_MESH_OFFSET = 460;

// The data of a track's 'H' entry; words 100-104 hold the collision polygons.
struct TrackRecord
{
  uint32_t startCount;                 // 0
  TrackStart starts[TRACK_STARTS_MAX]; // byte 4
  uint32_t sectorCount;                // 81
  uint32_t edgeCount;                  // 82
  uint32_t linkCount;                  // 83
  uint32_t objectCount;                // 84
  uint32_t waterfallCount;             // 85
  uint32_t effectCount;                // 86
  uint32_t w87_93[7];
  console::ee::Ptr32<Sector> sectors;             // 94
  console::ee::Ptr32<SectorEdge> edges;           // 95
  console::ee::Ptr32<SectorLink> links;           // 96
  uint32_t objects, waterfalls, effects;          // 97-99
  uint32_t collPolyCount;                         // 100
  console::ee::Ptr32<CollPoly> collPolys;         // 101
  uint32_t collVertexCount;                       // 102
  console::ee::Ptr32<float> collVertices;         // 103: three floats a vertex
  console::ee::Ptr32<SectorPolyList> sectorPolys; // 104: one per sector
  uint32_t w105_114[10];
  // byte 460: the terrain mesh
};
static_assert(sizeof(TrackRecord) == TRACK_MESH_OFFSET);

struct SectorCache
{
  float c[8];                                    // 0-7 outline corners C0-C3 (x, z)
  float e[8];                                    // 8-15 edge vectors
  float n[8];                                    // 16-23 edge normals
  float outer[8];                                // 24-31 outer outline corners
  float outerN[8];                               // 32-39
  float bounds[24];                              // 40-63 filled by the water system
  float circle[3];                               // 64-66 centre x, z, radius
  uint32_t entered, tested;                      // 67, 68
  float base, farHeight, slope;                  // 69-71
  console::ee::Ptr32<const void> colorA, colorB; // 72, 73
  console::ee::Ptr32<const void> lightA, lightB; // 74, 75
  uint32_t sameColor, sameLight;                 // 76, 77
  List objects, lights, waterfalls;              // 78-89: sector-touch links by kind
  uint32_t polyCount;                            // 90
  console::ee::Ptr32<uint16_t> polys;            // 91
  uint32_t w92, w93;
  List particles; // 94-97, link offset 28
};
static_assert(sizeof(SectorCache) == 392);

// The loaded track (null before set-up), its arrays and the cache array.
extern TrackRecord* sector_Track;
extern Sector* sector_Sectors;
extern uint32_t sector_Count;
extern SectorCache* sector_Caches;
extern void* sector_TerrainMesh;
// 0 after a track's set-up: the next world drawing bakes its sector meshes and sets it.
extern int sector_Baked;
// The art patch in force while one particular sector is baked (0 otherwise).
extern int32_t sector_PatchCode;
// The patch code of a track's sector (track number of the game flow, index from 0), or 0.
int32_t sector_PatchCodeFor(int32_t track, uint32_t index);

using TripwireCallback = void (*)(uint32_t id, int forward);

int sector_Init();
// Sets up a loaded track: checks it, builds the caches and the pools; 1, or 0 with a ">>> "
// message when the track is refused (nothing is then taken or set up).
int sector_LoadCache(TrackRecord* track, int waterArgument);
void sector_UnloadCache();
Sector* sector_Find(Sector* hint, float x, float z);
Sector* sector_FindNear(int depth, Sector* sector, float x, float z);
int sector_PointInside(const Sector* sector, float x, float z);
int sector_SphereTouches(const Sector* sector, float x, float z, float r);
float sector_GetFraction(const Sector* sector, float x, float z);
float sector_GetSurfaceHeight(const Sector* sector, float x, float z);
float* sector_GetSurfaceNormal(float* out, const Sector* sector, float x, float z);
// Depth-first search for to from from along links (forwards 1 leaving, 0 arriving); the path
// holds the links taken (at most SECTOR_PATH_MAX: a longer path is not followed).
int sector_IsConnected(Sector* from, Sector* to, int forward);
constexpr uint32_t SECTOR_PATH_MAX = 300;
const SectorLink* const* sector_Path(uint32_t* count);
SectorEdge* sector_FindTripwireEdge(uint32_t id);
void sector_CrossLinks(Sector* from, Sector* to, TripwireCallback callback);
void sector_MergeLights();
void sector_SetFade(float value);
float sector_GetFade();
int sector_UpdateMembership(TwsRecord* record, Sector* hint);
int sector_UpdateWaterMembership(TwsRecord* record);
// ---- drawing, lighting and fog ----------------------------------------------------------------

// The view of the world drawing under way: the camera's sector, its visible list (sector
// addresses with marks) and count; cleared by a drawing without a sector.
extern Sector* sector_ViewSector;
extern const uint32_t* sector_ViewList;
extern uint32_t sector_ViewCount;
// Raised on track 5 while the camera is in sectors 30 to 63: objects are then drawn without
// point lights.
extern int32_t sector_AreaFlag;

// Draws the world for the camera's sector (null: nothing, the view forgotten): the bake first
// when the track is new, terrain, mirror images, both object passes, water, particles and,
// outside a race, waterfalls and spray; the pipeline's queues are flushed after each pass.
void sector_RenderWorld(Sector* camera);
// Bakes every sector of the track from the current camera's view, with its patch code.
void sector_BakeAll();
void sector_BakeOne(Sector* sector);
// The sector's colour (blended towards the next sector by f unless both settings are equal) as
// the mesh drawing colour.
void sector_ApplyColor(const SectorCache* cache, float f);
// The sector's directional light (blended by f) added to the light range; 1 when one was added.
// The light is one scratch record, valid until the next sector light is applied.
int sector_ApplyLights(const SectorCache* cache, float f);
// Colour and, unless noLights, directional light of the sector at (x, z).
void sector_LightObject(const Sector* sector, int noLights, float x, float z);
// Lights a spray point with the sector's colour, light and the lights in range of it.
void sector_LightWaterSpray(const Sector* sector, const float* point, float* out);
// The fog of the sector's edges blended for (x, z), or off; 1 when a fogged edge has flag bit 3.
int sector_ApplyFog(const Sector* sector, float x, float z);

inline uint32_t sector_Index(const Sector* s)
{
  return static_cast<uint32_t>(s - sector_Sectors);
}
