// shadow.h -- flat textured shadows of world objects, laid from straight above onto the
// triangles of the meshes drawn with shadows received: each triangle near an owner is clipped
// to a 100 x 100 square about it, lifted by 1.0, mapped by the owner's heading and batched per
// texture into vertex buffers drawn as deferred unlit packets. The path's shadow surfaces keep
// a shadow from falling through a road onto a mesh beneath it. Main thread only.
#pragma once

#include <cstdint>

#include "console/ee/memory.h"
#include "engine/list.h"
#include "truck/engine/ps2mesh.h"

using console::ee::Ptr32;

struct MeshPart;
struct MeshTriangle;
struct PathShadowLink;
struct PositionRecord;
struct TmuTexture;
struct WorldOb;

struct ShadowRecord
{
  ListLink link;
  Ptr32<WorldOb> owner;
  float uScale, vScale, uOffset, vOffset;
  float topHeight; // the largest y of the owner's mesh, object space
  float topWorldY;
  Ptr32<TmuTexture> texture;
  float worldCentre[3]; // the owner's local-sphere centre
};

constexpr uint32_t SHADOW_POOL = 31;
constexpr int SHADOW_BUFFERS = 12;
constexpr int SHADOW_MAX_TRIANGLES = 502;
constexpr int SHADOW_BUFFER_VERTICES = 198; // 66 triangles
constexpr uint32_t SHADOW_AREA_BYTES = 16000;
constexpr float SHADOW_HALF_SQUARE = 50.0f;
constexpr uint32_t WOB_HAS_SHADOW = 0x800;

struct ShadowBuffer
{
  uint8_t area[2][SHADOW_AREA_BYTES];
  int32_t vertexCount;
  PlainVertex vertices[SHADOW_BUFFER_VERTICES];
  void* currentArea;
  TmuTexture* texture;
};

int shadow_ModuleInit();
void shadow_ModuleReset();
ShadowRecord* shadow_Create(WorldOb* owner, const char* textureName, float uScale, float vScale,
                            float uOffset, float vOffset);
void shadow_Free(ShadowRecord* shadow);
void shadow_UpdateAll();

// The mesh renderer's receiver steps for one mesh record: clear, collect the shadows near it,
// each of its triangles, then draw.
void shadow_ClearCollected();
void shadow_CollectForItem(const MeshPart* mesh);
int shadow_CollectTriangles(const MeshTriangle* triangle, const PositionRecord* positions);
void shadow_DrawTriangles();

// drawNow: the back end's bins and deferred list flushed after; index -1 every buffer in use.
void shadow_FlushBuffers(int drawNow, int index);
void gfx_ReleasePacketBuffers(int clearTextures, int free);
// The callers of gfx_ReleasePacketBuffers then forget the buffers' bindings.
void shadow_ClearBuffersInUse();

int shadow_MarkSurfaces(const float* point, PathShadowLink* link, uint32_t bit, float radius);
int shadow_IsOccluded(const float* point, const PathShadowLink* link, uint32_t bit, float radius);
// 1 when the edge a-b crosses the plane x = c (axis 0) or z = c: the crossing into out.
int shadow_ClipEdge(PlainVertex* out, const PlainVertex* a, const PlainVertex* b, int axis,
                    float c);

// What the tests and the probe read.
const List* shadow_List();
int shadow_CollectedShadows();
int shadow_CollectedTriangles();
int shadow_BuffersInUse();
const ShadowBuffer* shadow_Buffer(int index);
// The fan triangles put into the buffers since the last call.
uint32_t shadow_TakeTrianglesBuilt();
// The receiving triangles the collection met since the last call.
uint32_t shadow_TakeTrianglesTested();
