// mesh3d.h -- the truck racer's mesh renderer: meshes of parts, parts of groups that share a
// material, each group built once into a GS packet with baked vertex colours and drawn through
// the back end's batches with the dynamic lights in force; levels of detail by distance, clip
// masks against the side planes, translucent groups through the translucency bins. Also the
// vertex lighting: the 50-light dynamic window, the preparation of its lights for one object,
// one vertex's colour and the single-point helpers.
#pragma once

#include <cstdint>

#include "console/ee/memory.h"
#include "engine/mesh3d.h"

using console::ee::Ptr32;

struct Light;
struct LightDef;
struct TmuTexture;

struct MeshBounds
{
  float centre[3];
  float radius;
  uint32_t cornerCount; // 0 or 8
  float corners[8][3];
};
static_assert(sizeof(MeshBounds) == 116);

// Material mode bits.
constexpr uint16_t MAT_TEXTURED = 0x0001;
constexpr uint16_t MAT_SECOND_FALLBACK = 0x0002;
constexpr uint16_t MAT_FULL_BRIGHT = 0x0008;
constexpr uint16_t MAT_SHADED = 0x0010;
constexpr uint16_t MAT_NO_DYNAMIC = 0x0020;
constexpr uint16_t MAT_RAISED_BIAS = 0x0040;
constexpr uint16_t MAT_FLAT = 0x0080;
constexpr uint16_t MAT_TRANSLUCENT = 0x0600;
constexpr uint16_t MAT_PREPARED = 0x2000;
constexpr uint16_t MAT_S_WRAPS = 0x4000;
constexpr uint16_t MAT_T_WRAPS = 0x8000;

struct Material
{
  uint16_t mode;
  uint16_t firstCoord;
  uint32_t coordCount;
  uint32_t shade;
  float gloss;
  float specular;
  Ptr32<TmuTexture> texture;
  float color[4]; // blue, green, red, alpha
  uint32_t pad;
};
static_assert(sizeof(Material) == 44);

struct MeshTriangle
{
  float normal[3];
  float circle[3]; // the corners' bounding circle in x-z: centre x, z and radius
  uint8_t pad[4];
  uint16_t corner[3][3]; // position, vertex record, texture coordinate
  uint16_t pad2;
};
static_assert(sizeof(MeshTriangle) == 48);

// packetRef: the packet reference's index + 1, 0 while the group has no packet.
struct MeshGroup
{
  uint16_t triangleCount;
  uint16_t packetRef;
  Ptr32<MeshTriangle> triangles;
  Ptr32<Material> material;
};
static_assert(sizeof(MeshGroup) == 12);

struct MeshPart
{
  uint16_t id;
  uint16_t pad;
  uint32_t groupCount;
  Ptr32<MeshGroup> groups;
  MeshBounds bounds;
  uint32_t drawnFrame;
  uint32_t bakedType[4]; // 0 none, 1 the part's own colour, else an animation type
  float bakedColor[4][3];
};
static_assert(sizeof(MeshPart) == 196);

// The vertex colour word (+20): top bit clear, a float intensity (1.0 leaves the colour
// alone); top bit set, packed bytes: byte 3 bit 0 multiply (set) or add (clear), byte 2 red,
// byte 1 green, byte 0 blue, each over 255.
struct PositionRecord
{
  float x, y, z;
  uint32_t stamp;
  uint16_t slot;
  uint16_t reserved;
  uint32_t colorWord;
};
static_assert(sizeof(PositionRecord) == 24);

struct VertexRecord
{
  uint16_t normal;
  uint16_t slot;
  uint32_t stamp;
  float weight[4];
};
static_assert(sizeof(VertexRecord) == 24);

constexpr uint32_t MESH_WORLD_LIGHTS = 0x1;

struct Mesh
{
  uint32_t flags;
  uint32_t partCount, groupCount, triangleCount, materialCount;
  uint32_t positionCount, coordCount, vertexCount, normalCount;
  uint32_t lightCount; // light definitions a world object carries (the world record's: terrain)
  Ptr32<MeshPart> parts;
  Ptr32<MeshGroup> groups;
  Ptr32<MeshTriangle> triangles;
  Ptr32<Material> materials;
  Ptr32<PositionRecord> positions;
  Ptr32<float> coords; // (u, v) pairs
  Ptr32<VertexRecord> vertices;
  Ptr32<float> normals;   // (x, y, z)
  Ptr32<LightDef> lights; // 60 bytes each
  MeshBounds bounds;
  Ptr32<void> attachments;
  uint8_t padc4[0x10];
  float lodDistance2; // beyond it the next level is drawn
  Ptr32<Mesh> nextLod;
};
static_assert(sizeof(Mesh) == 0xdc);

constexpr int MESH3D_WINDOW = 50;
constexpr int MESH3D_TYPE_LIST = 52;
constexpr uint32_t MESH3D_CACHE_ENTRIES = 13000;
constexpr uint32_t MESH3D_CACHE_BYTES = MESH3D_CACHE_ENTRIES * 16;
constexpr int MESH3D_LOD_LINKS = 1000;
constexpr uint32_t MESH_LIGHT_DEF_BYTES = 60;

// Start-up and resets.
int mesh3d_Init();
void mesh3d_ModuleReset();
// Checks the mesh against its object's bytes (data, bytes) before anything is read: 1 prepared, 0
// refused (a ">>> " line; a refused mesh draws nothing).
int mesh3d_PrepareMesh(void* mesh, const void* data, uint32_t bytes);
int mesh3d_IsRefused(const Mesh* mesh);
// Prepared and not refused: what the draws will draw.
int mesh3d_IsPrepared(const Mesh* mesh);

// Drawing.
int mesh3d_DrawObjectLODs(Mesh* mesh, int mask, void* extra, int receivesShadows);
Mesh* mesh3d_SelectLOD(Mesh* m, uint32_t* level);
int mesh3d_DrawMeshCulled(Mesh* m, int mask, void* extra);
int mesh3d_DrawMeshCulledFx(Mesh* m, int mask, void* extra);
int mesh3d_BuildMeshPackets(Mesh* m, int a, void* extra);
void mesh3d_BuildAllLODs(Mesh* m);
int mesh3d_DrawPartLit(Mesh* m, MeshPart* part, int mask, void* extra);
// As mesh3d_DrawPartLit, building the part's packets again first, in their own memory, from
// vertices that have moved since (a dented truck's own copy).
int mesh3d_DrawPartRebuilt(Mesh* m, MeshPart* part, int mask);
int mesh3d_DrawPartFx(Mesh* m, MeshPart* part, int mask, void* extra);
void mesh3d_BuildPartPackets(Mesh* m, MeshPart* part);
int mesh3d_DrawSectorMesh(Mesh* m, MeshPart* part);
int mesh3d_DrawSectorMeshCulled(Mesh* m, MeshPart* part, int mask, void* extra);
int mesh3d_GetClipMask(const MeshBounds* b, int mask);
void mesh3d_SetColorW(float w);
float mesh3d_GetColorW();
void mesh3d_SetSecondColor(float r, float g, float b, float a);
// The vertex cache's current stamp (a record stamped otherwise is lit afresh).
uint32_t mesh3d_CacheStamp();

// Module flags: the packet-build pass lives in xlucent.h (camera_BuildPass); the shadow
// receiver, the no-prebuild flag set around the track's set-up, and the draw-all-levels flag of
// the prime pass.
extern int mesh3d_ShadowReceiver;
extern int mesh3d_NoPrebuild;
extern int mesh3d_DrawAllLevels;
// The sky set-up's special mesh: its sector draws turn the shadow-receiver flag on.
extern Mesh* sky_SpecialMesh;
// The track number the scene driver last drew (untextured groups skipped on 6 and 15).
extern int camera_TrackNumber;
// The road-texture counter; the race's end resets it.
extern int mesh3d_RoadCounter;

// Vertex lighting: the window.
int mesh3d_AddLight(Light* l);
uint32_t mesh3d_GetLightWindow();
void mesh3d_SetLightWindow(uint32_t w);
void mesh3d_NewLightWindow();
void mesh3d_ResetLightWindow();

void mesh3d_PrepareLights(Mesh* mesh, MeshPart* part);
void mesh3d_LightReach(Mesh* mesh, const float bounds[4], int force);
void mesh3d_LightVertex(MeshPart* part, float out[8], const PositionRecord* pos,
                        const VertexRecord* v, const float normal[3]);
void mesh3d_LightPoint(const float pos[3], float out[4]);
void mesh3d_LightPointNormal(const float pos[3], const float normal[3], float out[4],
                             int worldSpace);
void mesh3d_LightPointUnitNormal(const float pos[3], const float normal[3], float out[4],
                                 int worldSpace);
void mesh3d_SetSpotScale(float s);
float mesh3d_GetSpotScale();
// The material decoded for lighting (mesh3d_DrawPartFx sets them from each material).
void mesh3d_SetMaterialFlags(uint16_t mode, float gloss, float strength);
// The prepared lists' sizes (point, directional, spot, white) and total.
int mesh3d_PreparedCount(int type);
// The point range mesh3d_LightPoint* use for the light range value (the figures set 10).
extern float mesh3d_PointRange;

// Frame statistics the probe and benchmark read.
struct Mesh3dStats
{
  uint32_t meshesDrawn, partsDrawn, groupsDrawn, packetsBuilt, verticesLit, cacheDropped;
  uint32_t culled, refused;
};
extern Mesh3dStats mesh3d_Stats;
