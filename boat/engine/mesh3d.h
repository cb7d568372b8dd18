// mesh3d.h -- mesh objects: their records in both layouts and their set-up after loading, the
// mesh drawing with levels of detail and the drawing colour state, the dynamic lighting (the
// shared 50-slot list of lights gathered in ranges, the prepared lists by type, corner and
// point lighting) and mesh objects drawn as screen sprites. Main thread only.
#pragma once

#include <cstdint>

#include "boat/engine/ps2mesh.h" // MeshMaterialEntry
#include "engine/mesh3d.h"

struct Light;
struct TmuTexture;

// ---- records (world layout) -------------------------------------------------------------------
// Pointer fields hold 32-bit addresses once the loader has filled them.

struct MeshBounds
{
  float center[3];
  float radius;
  uint32_t cornerCount; // 0 to 8
  float corners[8][3];
};
static_assert(sizeof(MeshBounds) == 116);

struct Mesh3dObject
{
  uint32_t flags; // bit 0: vertices in world coordinates (terrain)
  uint32_t meshCount;
  uint32_t words2_3[2];
  uint32_t materialCount;
  uint32_t words5_8[4];
  uint32_t templateCount;
  uint32_t meshes; // MeshRecord[meshCount]
  uint32_t words11_12[2];
  uint32_t materials;    // MaterialDesc[materialCount]
  uint32_t vertices;     // MeshVertex[]
  uint32_t texCoords;    // {u, v} pairs
  uint32_t colorRecords; // VertexColorRecord[]
  uint32_t normals;      // MeshNormal[]
  uint32_t templates;    // LightTemplate[templateCount]
  MeshBounds bounds;
  uint32_t pointTable; // PointTable or 0
  float lodDistance2;  // switch distance to this level, squared
  uint32_t next;       // the next coarser level or 0
};
static_assert(sizeof(Mesh3dObject) == 204);

constexpr uint32_t MESH3D_WORLD_COORDS = 0x1;

struct MeshRecord
{
  uint16_t id;
  uint16_t meshFlags;
  uint32_t entryCount;
  uint32_t entries; // MeshMaterialEntry[entryCount]
  MeshBounds bounds;
  uint32_t drawFrame;
  uint32_t colorSources[4]; // 0 none, 1 own colour, n >= 2 animated slot n
  float ownColors[4][3];    // blue, green, red
  float weights[4];
  uint32_t unused[3];
};
static_assert(sizeof(MeshRecord) == 224);

struct MeshTriangle
{
  uint32_t words[9];
  uint16_t corners[3][3]; // vertex, colour record, texture coordinate pair
  uint8_t rest[10];
};
static_assert(sizeof(MeshTriangle) == 64);

struct MeshVertex
{
  uint32_t word0;
  float position[3];
  uint32_t words4_5[2];
  float brightness; // applied to the lit colour when sector meshes are baked
  uint32_t word7;
};
static_assert(sizeof(MeshVertex) == 32);

struct VertexColorRecord
{
  uint32_t word0;
  uint16_t normal;
  uint16_t half3;
  uint32_t word2;
  float weights[4];
  uint32_t word7;
};
static_assert(sizeof(VertexColorRecord) == 32);

struct MeshNormal
{
  float n[3];
  uint32_t unused;
};

struct MaterialDesc
{
  uint16_t flags;
  uint16_t firstPair;
  uint32_t pairCount;
  uint32_t id;
  float shininess;
  float specular;
  uint32_t texture;   // TmuTexture or 0
  float color[4];     // untextured: blue, green, red, alpha
  uint32_t colorSlot; // animated slot that tints the material, 0 none
  float scroll[2];
  uint32_t unused[3];
};
static_assert(sizeof(MaterialDesc) == 64);

enum : uint16_t
{
  MAT_TEXTURED = 0x0001,
  MAT_TWO_SIDED = 0x0002,
  MAT_FULL_BRIGHT = 0x0008,
  MAT_CONSTANT_COLOR = 0x0010,
  MAT_UNLIT = 0x0020,
  MAT_DEPTH_BIASED = 0x0040,
  MAT_NO_NORMAL = 0x0080,
  MAT_PAIRS_CHECKED = 0x2000,
  MAT_REPEAT_U = 0x4000,
  MAT_REPEAT_V = 0x8000,
};

struct PointTable
{
  uint32_t count;
  uint32_t records; // count x 16 bytes
};

// The base colour handed to the VU1 pipeline with each material: red, green, blue, alpha.
struct MeshColorConstant
{
  float c[4];
};

// ---- records (scene layout, menu scene files) --------------------------------------------------

struct SceneMeshRecord
{
  uint32_t word0;
  uint32_t entryCount;
  uint32_t entries; // SceneMaterialEntry[entryCount]
  uint32_t rest[46];
};
static_assert(sizeof(SceneMeshRecord) == 196);

struct SceneMaterialEntry
{
  uint32_t triangleCount;
  uint32_t triangles; // SceneTriangle[]
  uint32_t material;  // MaterialDesc
};

struct SceneTriangle
{
  uint32_t words[7];
  uint16_t corners[3][3];
  uint16_t rest[1];
};
static_assert(sizeof(SceneTriangle) == 48);

struct SceneVertex
{
  float x, y, z;
  uint32_t unused;
};

// ---- mesh objects -------------------------------------------------------------------------------

// The two built-in materials that stand in for textured materials without texture coordinates
// (opaque yellow; the second two-sided).
extern MaterialDesc mesh3d_DefaultMaterials[2];

// Checks a freshly loaded world-layout object lying in `size` bytes of its data: the level-of-
// detail chain (1,000 links or more are cut with the "MAJOR ART PROBLEM" lines; 0), then every
// array, count and index against the data (a mesh or array that leaves it is refused with a
// ">>> " message and draws nothing), the material repairs and texture coordinate scaling, the
// scrolls, and the packets unless deferred. 1, or 0 when the chain was cut. The loader calls it
// for every 'G' object and every track's terrain.
int mesh3d_SetupLODs(void* mesh, const char* name, uint32_t size);
// The same checks on a scene-layout object, without scaling and packets; always 1.
int mesh3d_CheckSceneMaterials(void* mesh, const char* name, uint32_t size);
// 1 when `mesh` went through one of the two set-ups and its words are unchanged since.
int mesh3d_IsSetUp(const void* mesh);
// Track loading defers packet building while it loads a track's objects; returns the previous.
int mesh3d_SetPacketDeferral(int on);
// Builds the VU1 packet of every entry of every mesh that has none, in mesh memory.
void mesh3d_BuildPackets(Mesh3dObject* mesh);
// The first material with that id (meshes, then entries, in order), or null; remembered.
MaterialDesc* mesh3d_FindMaterial(Mesh3dObject* mesh, uint32_t id);
// Advances a material's (or, with null, every material's) scroll offsets by du / 256, dv / 256;
// nothing while the game is paused.
void mesh3d_ScrollTexture(Mesh3dObject* mesh, MaterialDesc* material, float du, float dv);
// Axis-aligned box of a mesh or object: the 0.7071-radius cube with fewer than 4 corners, else
// the corners' box widened to hold the origin.
void mesh3d_GetBounds(const MeshBounds* bounds, float* max, float* min);
// A copy of the object's point table in the level heap, or 0.
PointTable* mesh3d_CopyPointTable(const Mesh3dObject* mesh);
void mesh3d_CopyBounds(MeshBounds* dst, const MeshBounds* src);
// Observes every set-up call ("mesh3d_SetupLODs" or "mesh3d_CheckSceneMaterials", name): the
// recording test support hooks it; a non-zero answer keeps the object as it is (the loader's
// tests load objects that are no meshes).
extern int (*mesh3d_SetupHook)(const char* what, const char* name);

// ---- drawing
// --------------------------------------------------------------------------------------

// Module start-up: caching on, the 928 bytes of caches from the level heap's high end, the
// light list emptied, colour and sprite state to the defaults, the point lighting's dummy
// object; returns 1.
int mesh3d_Init();

// Clip mask of the object or -1 when culled; in build-only mode builds packets and returns -1.
int mesh3d_DrawObject(Mesh3dObject* mesh, int clip, uint32_t extra);
// Draws the level the squared viewer distance picks; in build-only mode prebuilds every level.
int mesh3d_DrawObjectLODs(Mesh3dObject* mesh, int clip, uint32_t extra);
// The level to draw and its index in the chain.
Mesh3dObject* mesh3d_SelectLOD(Mesh3dObject* mesh, int* index);
int mesh3d_DrawMeshCulled(Mesh3dObject* mesh, MeshRecord* record, int clip, uint32_t extra);
int mesh3d_DrawMesh(Mesh3dObject* mesh, MeshRecord* record, int clip, uint32_t extra);
// -1 when culled, else the mask of the side planes (bits 0-3) that cut the bounds.
int mesh3d_ClipTest(const MeshBounds* bounds, int clip);
// 0 when the object-space sphere may be visible, -1 when outside the view.
int mesh3d_SphereVisible(const float* sphere);
void mesh3d_PrebuildMesh(Mesh3dObject* mesh, MeshRecord* record);
// Makes a material current as the mesh drawing does (flags, texture, shininess and specular,
// packed colour): the sector bake decodes its materials through it.
void mesh3d_SetCurrentMaterial(const MaterialDesc* material);
// Depth bias, texture and render state for the current material.
void mesh3d_SetMaterialState();
// Second colour = component x alpha x 255; returns the previous packed value.
uint32_t mesh3d_SetSecondColor(float red, float green, float blue, float alpha);
uint32_t mesh3d_SetSecondColorPacked(uint32_t rgb);
uint32_t mesh3d_GetSecondColorPacked();
void mesh3d_SetColorW(float w);
float mesh3d_GetColorW();
void mesh3d_SetRenderMode(uint32_t mode);
uint32_t mesh3d_GetRenderMode();
uint32_t mesh3d_SetRipple(uint32_t on, float amplitude);
// Whether the ripple is on, and its amplitude (when asked).
uint32_t mesh3d_GetRipple(float* amplitude);
uint32_t mesh3d_SetCaching(uint32_t on);
// Build-only mode: draw calls only build missing packets; returns the previous.
uint32_t mesh3d_SetBuildOnly(uint32_t on);
void mesh3d_ResetStats();
// Drawing counters (frame overlay): meshes drawn and materials handed over this generation.
void mesh3d_GetStats(uint32_t* meshes, uint32_t* materials, uint32_t* frame, uint32_t* generation);

// The colour constant of the material last handed over.
extern MeshColorConstant mesh3d_ColorConstant;

// ---- dynamic lighting -------------------------------------------------------------------------

constexpr int MESH3D_LIGHT_SLOTS = 50;

void mesh3d_ResetLightRange();
// count | first << 16.
uint32_t mesh3d_GetLightRange();
void mesh3d_SetLightRange(uint32_t range);
// Opens an empty range behind the current one (at first + count, so a nested range never
// overwrites the lights its outer ranges gathered).
void mesh3d_NextLightRange();
// 1 when the light is (or already was) in the current range, 0 when the list is full (warned
// at most once every 30 frames).
int mesh3d_AddLight(Light* light);

// Keeps the lights of the range bright and near enough for drawing `record` of `mesh` (either
// may be null), brings them into the object's coordinates (world coordinates by the object's
// flag, without an object as the last preparation or point lighting left them) and sorts them by
// type into the prepared lists.
void mesh3d_PrepareLights(const Mesh3dObject* mesh, const MeshRecord* record);
// The preparation for lighting in world coordinates without an object to cull against.
void mesh3d_PrepareWorldLights();
// Prepared lists by type (point, directional, spot, highlight) and their counts.
int mesh3d_PreparedCount(int type);
Light* mesh3d_Prepared(int type, int index);
int mesh3d_PreparedTotal();

// Factor of a spot light's cone for cosine c by exponent code (a code above 6 takes 6).
float mesh3d_SpotFactor(int code, float c);
// Specular exponent by shininess.
int mesh3d_SpecularExponent(float shininess);

// Lights one corner of `record` (prepared lights, current material): red, green, blue, W into
// out[0..3] on a 0-255 scale.
void mesh3d_LightVertex(const MeshRecord* record, float* out, const MeshVertex* vertex,
                        const VertexColorRecord* color, const float* normal);
// Lights a point for a normal: blue, green, red, W, each within 0.0-1.0.
void mesh3d_LightPoint(const float* point, const float* normal, float* out, int worldCoords);
// Lights a point in world coordinates without a normal term: blue, green, red, W, each within
// 0.0-1.0.
void mesh3d_LightPointNoNormal(const float* point, float* out);

// ---- sector mesh baking ------------------------------------------------------------------------

// The bake's pre-lit vertex as the unlit packet builder takes it: position, normal, u, v, and
// red, green, blue, alpha bytes (alpha 127).
using SectorVertex = Ps2SourceVertex;

// Bakes every material entry of one of the terrain's sector meshes with the lights of the
// current range into an unlit packet in mesh memory (stored in the entry as its uncached view):
// corners lit on the CPU, colours softly limited, texture coordinates rebased, the sign split
// and the art patches of the sector's patch code (sector_PatchCode). An entry that already has
// a packet is left as it is; a material whose vertices the level heap cannot hold gets none,
// with a message.
void mesh3d_BakeSectorMesh(Mesh3dObject* terrain, MeshRecord* mesh);
// The byte of a lit colour component (0-255 scale): softly limited above 100, truncated.
uint8_t mesh3d_BakeColorByte(float c);

// ---- screen sprites ---------------------------------------------------------------------------

void mesh3d_SetSpriteColor(float red, float green, float blue, float alpha, float untexturedAlpha);
uint32_t mesh3d_SetSpriteWord(uint32_t word);
// Render state for the current sprite material; returns flags AND 1.
int mesh3d_SetSpriteState(int* unit, uint16_t flags);
// Draws a world-layout object flat on the screen: turned by angle, at (x, y) pixels from the
// screen centre, at depth, scaled.
void mesh3d_DrawSprite(Mesh3dObject* mesh, int32_t angle, float x, float y, float depth,
                       float scale);
// A window of a sprite's texture: each bound a fraction of the whole texture.
struct TextureWindow
{
  float u0, u1, v0, v1;
};
// Draws a world-layout sprite through a window of its texture, unturned: its pairs mapped into
// the window, its quad set to the corners (x0, x1, y0, y1) or, without corners, shrunk around
// its centre to the window's share.
void mesh3d_DrawSpriteWindow(Mesh3dObject* mesh, const TextureWindow& window, const float* corners,
                             float x, float y, float depth, float scale);
// The units of a world-layout sprite's pairs (its first material's texture extents, as its load
// scaled them), each 1 for pairs kept as fractions.
void mesh3d_SpritePairUnits(const Mesh3dObject* mesh, float* u, float* v);
// The same for a scene-layout object through the menu sprite writer.
void mesh3d_DrawMenuSprite(Mesh3dObject* mesh, int32_t angle, float x, float y, float depth,
                           float scale);
