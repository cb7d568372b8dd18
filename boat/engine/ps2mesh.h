// ps2mesh.h -- the VU1 mesh pipeline's main-processor side: mesh memory, prepared packets
// (vertex batches for the microprogram), object blocks, the opaque and translucent draw queues,
// call packets, the view block and the microprogram upload.
#pragma once

#include <cstdint>

struct Xform;

// ---- mesh memory: a two-ended arena -----------------------------------------------------------

int meshmem_Init(void* start, uint32_t size);
// size raised to 32 from the low (0) or high (1) end; null with a message when the ends would
// cross.
void* meshmem_Alloc(uint32_t size, int end);
void meshmem_SetEnd(void* address, int end);
void* meshmem_GetEnd(int end);

// ---- prepared packets -------------------------------------------------------------------------

// A vertex as the packet builders take it.
struct Ps2SourceVertex
{
  float pos[3];
  float normal[3];
  float uv[2];     // 0..1 across the texture
  uint8_t rgba[4]; // 127 is full intensity
};
static_assert(sizeof(Ps2SourceVertex) == 36);

// Primitive modes: 0 strip (PRIM 0x5C), 1 textured list (0x5B), 2 untextured list (0x0B).
constexpr int PS2MESH_STRIP = 0;
constexpr int PS2MESH_LIST = 1;
constexpr int PS2MESH_LIST_UNTEXTURED = 2;
// Bit of a packet word that marks an unlit packet (the top four bits are not part of the address).
constexpr uint32_t PS2MESH_UNLIT = 0x20000000;

// Where the builders take their space: 0 system heap, 1 low end of mesh memory, 2 its high end,
// 3 the caller's buffer (lit builder). Callers set it around a build and leave it at 0.
extern int ps2mesh_AllocMode;

// Packet size in 32-bit words for n vertices.
uint32_t ps2mesh_PacketWords(uint32_t n, bool lit);
// Unlit packet (3 quadwords per vertex); its size in words stored at *sizeWords; null when
// refused.
void* ps2mesh_BuildSectorPackets(uint32_t n, const Ps2SourceVertex* vertices, uint32_t* sizeWords,
                                 int mode);
// Lit packet (4 quadwords per vertex). Without vertices only the space is taken. In mode 3
// bufferOrSize is the buffer; otherwise, when not null, the size word.
void* ps2mesh_BuildLitPackets(uint32_t n, const Ps2SourceVertex* vertices, void* bufferOrSize,
                              int mode);

// Triangle lists (three vertices a triangle) of the water and the waterfall sheets: an unlit
// packet of textured, blended triangles (mode 1, or 2 untextured). Without vertices only the space
// for n vertices is taken, by ps2mesh_AllocMode; with a buffer (one that held n or more vertices'
// packet) the packet is built in place there. Null when refused (no space, or n not a whole number
// of triangles). The packet word of what it answers: ps2mesh_UnlitWord.
void* ps2mesh_BuildStripPackets(uint32_t n, const Ps2SourceVertex* vertices, void* buffer,
                                int mode = PS2MESH_LIST);
uint32_t ps2mesh_UnlitWord(const void* packet);

// A loaded mesh's arrays and one sub-mesh (material entry) list, as the mesh objects hold them.
struct Ps2MeshGeometry
{
  const uint8_t* positions;  // 32-byte records, x y z at byte 4
  const float* texCoords;    // pairs
  const uint8_t* attributes; // 32-byte records: normal index (u16) at 4, four floats at 12
  const float* normals;      // 16-byte vectors
};
// A sub-mesh: {triangle count, triangles (64 bytes, corners at 36), material, packet word}.
struct MeshMaterialEntry
{
  uint32_t triangleCount;
  uint32_t triangles;
  uint32_t material; // MaterialDesc: texture (TmuTexture) at byte 20, scroll u, v at byte 44
  uint32_t packet;
};
// Converts each sub-mesh into a lit packet; stores the four averaged attribute floats.
void ps2mesh_BuildPackets(const Ps2MeshGeometry& geometry, MeshMaterialEntry* entries,
                          uint32_t entryCount, float averageColor[4]);

// ---- object blocks and draws ------------------------------------------------------------------

constexpr uint32_t PS2MESH_MAX_OBJECTS = 700;
constexpr uint32_t PS2MESH_MAX_OPAQUE = 9000;
constexpr uint32_t PS2MESH_MAX_TRANSLUCENT = 1000;
constexpr uint32_t PS2MESH_BUCKETS = 800;

// The object block: model matrix, directional lights, ambient, point lights (24 quadwords).
struct alignas(16) Ps2ObjectBlock
{
  float model[4][4];
  float dirs[3][4];
  float colors[3][4];
  float ambient[4];
  uint32_t pointCount[4];
  float pointPos[4][4];
  float pointColor[4][4];
  float pointParam[4][4];
};
static_assert(sizeof(Ps2ObjectBlock) == 384);

// The renderer's lights for the object being drawn (the mesh drawing fills them).
struct MeshDirLight
{
  float direction[3]; // world space
  float color[3];     // blue, green, red
};
struct MeshPointLight
{
  float position[3]; // object space
  float color[3];    // blue, green, red
  float range[3];    // range squared, falloff, 1 / range squared
};
extern float mesh3d_Ambient[4];
extern int32_t mesh3d_DirLightCount;
extern MeshDirLight mesh3d_DirLights[4];
extern int32_t mesh3d_PointLightCount;
extern MeshPointLight mesh3d_PointLights[4];
// Set while the world-object drawing draws an object without point lights.
extern int32_t worldob_NoPointLights;

// Drawing key of the translucent queue (+1 per insertion; callers may lower it).
extern float ps2mesh_DrawingKey;

void ps2mesh_Init();
// Fills the next object block from the current model transform and lights.
void ps2mesh_BeginObject(int unlit);
Ps2ObjectBlock* ps2mesh_CurrentBlock();
// Draws the sub-mesh now (untextured) or queues it (opaque by texture, translucent by key).
void ps2mesh_DrawMesh(MeshMaterialEntry* entry, const uint8_t* material);
void ps2mesh_DrawWater(uint32_t packet);
void ps2mesh_DrawWaterSheet(uint32_t packet, float uScroll, float vScroll);
// Appends the call packet of a prepared packet with an object block and scroll.
void ps2mesh_DrawPacket(uint32_t packet, const Ps2ObjectBlock* block, float uScroll = 0.0f,
                        float vScroll = 0.0f);
void ps2mesh_QueueOpaque(Ps2ObjectBlock* block, MeshMaterialEntry* entry, uint32_t packet,
                         int bucket);
void ps2mesh_QueueTranslucent(Ps2ObjectBlock* block, MeshMaterialEntry* entry, uint32_t packet);
void ps2mesh_FlushStaging();
void ps2mesh_FlushOpaque();
void ps2mesh_FlushTranslucent();
void ps2mesh_ClearTranslucent();
void ps2mesh_ResetBuffers();
// Queue sizes (tests and the overlay).
uint32_t ps2mesh_ObjectCount();
uint32_t ps2mesh_OpaqueCount();
uint32_t ps2mesh_TranslucentCount();

// ---- view and microprogram --------------------------------------------------------------------

void ps2view_SetCamera(const Xform* cameraToWorld);
// The camera matrix SetCamera built (world to camera, y negated).
const float (*ps2view_CameraMatrix())[4];
void ps2view_Load();
void ps2view_SetProjection(float viewScreen[4][4], float viewClip[4][4], float clipGs[4][4],
                           float screenDistance, float xAspect, float yAspect, float centreX,
                           float centreY, float zMin, float zMax, float nearZ, float farZ);
// Sends the microprogram on the VIF1 channel and waits for it.
void vu1_LoadMicrocode();
