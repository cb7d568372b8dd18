// truckanim.h -- the TRUCK ANIM module: a roster truck turned into what is drawn. Its body mesh
// in a paint scheme, its shadow, one record per level of detail tying the mesh's animated parts
// (four wheels with their suspension pieces, two axles, the mud body) to their keyframe tracks,
// the mud overlay and the two tyre textures; the wheels and axles posed from the physics into
// 100 part slots shared by every truck, the truck drawn from them, mud thrown at it.
#pragma once

#include <cstdint>

#include "console/ee/memory.h"

using console::ee::Ptr32;

struct Mesh;
struct MeshPart;
struct ShadowRecord;
struct TmuTexture;
struct TruckAnimChannel;
struct WorldOb;

constexpr int TRUCKANIM_SLOTS = 100;
constexpr int TRUCKANIM_LEVELS = 5; // "PHMLX"
constexpr uint16_t TRUCKANIM_FRONT_AXLE = 400;
constexpr uint16_t TRUCKANIM_REAR_AXLE = 500;
constexpr uint16_t TRUCKANIM_MUD_BODY = 5096;
// A triangle of the mud coordinates whose first value is this carries no mud.
constexpr float TRUCKANIM_NO_MUD = 3.4028235e38f;
constexpr uint16_t TRUCKANIM_MUD_BLOCK = 0x2000;
// The mesh's extra-data list (a u32 count, then blocks of u16 id, u16 size in words, data): a
// word of the header's spare bytes (ours).
constexpr uint32_t MESH_EXTRA_DATA = 0xcc;
// Mesh flag: the mud coordinates are scaled to texels (once per mesh).
constexpr uint32_t MESH_MUD_SCALED = 0x4;

// An animated part's data: the mesh part index (filled at load from the id; -1 when the mesh
// has no such part), pivot, wheel radius, lateral offset, suspension pieces.
struct TruckPartData
{
  int32_t meshPart;
  float pivot[3];
  float radius;
  float lateral;
  int32_t pieces;
};
static_assert(sizeof(TruckPartData) == 28);

struct TruckAnimPart
{
  int16_t id;
  int16_t size; // bytes, with the id and size
  Ptr32<TruckPartData> data;
};

// A key covers frames first <= f < end: value = base + (f - first) x rate.
struct TruckAnimKey
{
  int16_t first, end;
  float base[3];
  float rate[3];
};
static_assert(sizeof(TruckAnimKey) == 28);

// A track: its header, then translation keys, then rotation keys (angles, 65536 a turn).
struct TruckAnimTrack
{
  uint32_t translationCount, rotationCount, partId;
  uint8_t spare[8];
};
static_assert(sizeof(TruckAnimTrack) == 20);

struct TruckAnimRecord
{
  int32_t steerable; // 0 for the levels L and X
  int32_t partCount;
  int32_t trackCount;
  int32_t mudPart; // mesh part index of 5096, or -1
  int32_t wheelParts[4];
  int32_t truck;
  Ptr32<TruckAnimPart> parts;
  Ptr32<float> mudCoords; // six a body triangle: s0 s1 s2 t0 t1 t2
  Ptr32<TmuTexture> mudTexture;
  Ptr32<float> mudAmounts; // three a body triangle, 0 to 255
  uint32_t mudTriangles;
  Ptr32<TmuTexture> tyres[2];
  Ptr32<Mesh> mesh;
  Ptr32<TruckAnimRecord> next;
  Ptr32<Ptr32<TruckAnimTrack>> tracks;
};

// A part's pose: angles and translation as keyed, and the matrix they make.
struct TruckPartSlot
{
  float angle[3];
  float translation[3];
  float m[16];
};

// Wheel geometry for the truck physics: the four pivots, front and rear radius, twice the
// lateral offsets of wheels 0 and 3, travels (wheel 0 and 3 fully compressed, then extended).
struct TruckWheelGeometry
{
  float pivot[4][3];
  float radius[2];
  float width[2];
  float travel[4];
};

extern TruckPartSlot truckanim_Slots[TRUCKANIM_SLOTS];

int truckanim_ModuleInit();
void truckanim_ModuleReset();
// The mesh name of a level (0 'P' to 4 'X') of the truck's animation data, or of its body in a
// paint scheme; out holds 12 characters.
void truckanim_AnimDataName(int truck, int level, char* out);
void truckanim_BodyName(int truck, int scheme, char* out);

WorldOb* truckanim_LoadTruckMesh(int truck, int scheme, WorldOb* ob, int ownCopy);
ShadowRecord* truckanim_LoadShadow(WorldOb* ob, int truck);
void truckanim_FreeShadow(ShadowRecord* shadow);
void truckanim_LoadTextures(int truck, Ptr32<TruckAnimRecord>* out, Mesh* mesh);
// One level's record from its animation data object (data, bytes): 0 when the data do not fit
// their object (the message says which), or when the heap is full.
TruckAnimRecord* truckanim_ReadAnimData(int truck, int level, const void* data, uint32_t bytes,
                                        Mesh* mesh);
// The mud coordinates from the extra data of a mesh of meshBytes: null without a block of id
// 0x2000 holding six floats for each triangle of the part, or when the list leaves the mesh.
const float* truckanim_FindMudCoords(const Mesh* mesh, uint32_t meshBytes, const MeshPart* body);
// The bytes of the object the mesh was loaded from (0 when it was not).
uint32_t truckanim_MeshBytes(const Mesh* mesh);
void truckanim_MeasureWheels(TruckAnimRecord* records, TruckWheelGeometry* out, Mesh* mesh);
// The physics' wheel layout (physics.h) from the geometry.
void truckanim_WheelLayout(const TruckWheelGeometry& g, float* layout);
void truckanim_ResetPartSlots(Mesh* level);
int truckanim_PosePart(TruckAnimRecord* records, int track, Mesh* mesh, TruckPartData** outPart,
                       float frame);
// The keyframe a suspension of -1 (compressed) to 1 (extended) poses.
float truckanim_SuspensionFrame(float suspension);
void truckanim_PoseWheel(TruckAnimRecord* records, int k, int32_t steer, int32_t spin, Mesh* mesh,
                         float* outCentre, float* outMatrix, float suspension);
void truckanim_PoseAxles(TruckAnimRecord* records, const float* c0, const float* c1,
                         const float* c2, const float* c3, Mesh* mesh);
// Draws the truck from the part slots: the parts (tyres swapped or faded by spin), the mud over
// the body, then the racer's animation channels. Until the racer record gives them, the physics
// wheels' spin speeds and the channels come with it (null: none).
void truckanim_DrawTruck(TruckAnimRecord* records, WorldOb* ob, void* deformation, int resetCombine,
                         const float* wheelSpin, TruckAnimChannel* channels);
// The tyre swap of a wheel part at a spin speed: 0 keeps the first tyre, 1 the second; between,
// the cross-fade factor (0 when the second tyre does not fade).
float truckanim_TyreBlend(const TruckAnimRecord* r, float spin, int* swap);
void truckanim_AddMud(WorldOb* ob, TruckAnimRecord* records, const float* point,
                      const float* direction, float amount, float spread, float floor);

// The draw state the flame drawing hands to its part drawing.
struct FlameDrawState
{
  uint32_t flags; // 0x10 full alpha, 0x4000 / 0x8000 s / t repeat
  Ptr32<TmuTexture> texture;
};
void flame_SetPartState(const FlameDrawState* state);
